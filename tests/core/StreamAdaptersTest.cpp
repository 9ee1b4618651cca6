/*
 * Checks the stream wrappers: a coding stream that XORs bytes with a key repeated by position, a
 * cover that views another stream from where it stood, a partial stream limited to a number of
 * bytes, and an aggregate that keeps further streams alive beside its main one. The coding tests
 * recompute the expected bytes independently and look into the wrapped stream through a raw
 * pointer. The ownership tests let streams log their destruction, so that both the fact and the
 * order of freeing can be compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Hashes.h"
#include "core/StreamAdapters.h"
#include "core/SysUtils.h"

namespace {

std::string Sample(std::size_t ASize) {
  std::string data(ASize, '\0');
  // The pattern repeats only after 251 bytes, as 131 and 251 share no factor, and 251 is no
  // multiple of the 16-byte key. A read from a slightly wrong offset therefore gives different
  // bytes.
  for (std::size_t i = 0; i < ASize; ++i) data[i] = static_cast<char>((i * 131 + 7) % 251);
  return data;
}

std::string Key(std::string_view ASecret) {
  // The secret comes first and the salt after it; the 16 raw digest bytes are the key.
  const TMD5Digest digest = MD5(std::string(ASecret) + std::string(kCodingStreamSalt));
  return std::string(digest.begin(), digest.end());
}

// The coding of AData stored from position AStart on, byte by byte.
std::string CodeAt(const std::string& AData, std::string_view ASecret, std::size_t AStart = 0) {
  const std::string key = Key(ASecret);
  std::string coded = AData;
  // The key byte depends on the absolute position: position 4100 uses key byte 4. XOR undoes
  // itself, so the same function gives both the stored and the plain bytes.
  for (std::size_t i = 0; i < coded.size(); ++i) coded[i] = static_cast<char>(coded[i] ^ key[(AStart + i) % 16]);
  return coded;
}

// A memory stream that records its writes, takes at most Room bytes in all, and logs when
// it is freed.
class TProbeStream : public TMemoryStream {
public:
  // The log is borrowed and must outlive the stream, because the destructor appends to it.
  explicit TProbeStream(std::vector<std::string>* AFreed = nullptr, std::string AName = {})
      : FFreed(AFreed), FName(std::move(AName)) {}
  ~TProbeStream() override {
    if (FFreed) FFreed->push_back(FName);
  }
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override {
    // Records the count asked for, not the count taken, so a short write still shows its full
    // request.
    Writes.push_back(ACount);
    const std::int64_t taken = std::min(ACount, Room);
    Room -= taken;
    return TMemoryStream::Write(ABuffer, taken);
  }
  std::vector<std::int64_t> Writes;
  std::int64_t Room = INT64_MAX;

private:
  std::vector<std::string>* FFreed;
  std::string FName;
};

TEST(CodingStream, EmptySecretPassesBytesUnchanged) {
  auto memory = std::make_unique<TMemoryStream>();
  // The coding stream takes over ownership; this pointer is for inspecting the stored bytes and is
  // valid only while the coding stream lives.
  TMemoryStream* raw = memory.get();
  TCodingStream coding(std::move(memory), "");
  const std::string data = Sample(5000);
  coding.WriteBuffer(data.data(), 5000);
  EXPECT_EQ(raw->DataString(), data);
  coding.SetPosition(100);
  std::string back(50, '\0');
  coding.ReadBuffer(back.data(), 50);
  EXPECT_EQ(back, data.substr(100, 50));
}

TEST(CodingStream, KeyIsTheDigestOfTheSaltedSecret) {
  auto memory = std::make_unique<TMemoryStream>();
  TMemoryStream* raw = memory.get();
  TCodingStream coding(std::move(memory), "пароль");
  // Zero bytes XORed with the key leave the key itself, so 32 of them store the 16-byte key twice.
  const std::string zeros(32, '\0');
  coding.WriteBuffer(zeros.data(), 32);
  EXPECT_EQ(raw->DataString(), Key("пароль") + Key("пароль"));
  EXPECT_NE(Key("пароль"), Key("парол"));
}

TEST(CodingStream, CodesInPiecesOfAWorkBufferLikeCodingAtOnce) {
  auto memory = std::make_unique<TProbeStream>();
  TProbeStream* raw = memory.get();
  TCodingStream coding(std::move(memory), "secret");
  const std::string data = Sample(10000);
  const std::string untouched = data;
  EXPECT_EQ(coding.Write(data.data(), 10000), 10000);
  // 10000 bytes go out as 4096 + 4096 + 1808, one write for each filling of the work buffer.
  EXPECT_EQ(raw->Writes, (std::vector<std::int64_t>{4096, 4096, 1808}));
  EXPECT_EQ(raw->DataString(), CodeAt(data, "secret"));
  EXPECT_EQ(data, untouched);  // the caller's buffer is never coded in place
}

TEST(CodingStream, ReadsFromAnyPositionAfterASeek) {
  const std::string data = Sample(300);
  auto stored = std::make_unique<TMemoryStream>(CodeAt(data, "k"));
  stored->SetPosition(123);  // the coding stream rewinds what it is given
  TCodingStream coding(std::move(stored), "k");
  EXPECT_EQ(coding.Size(), 300);
  // The offsets jump back and forth, so the key index has to come from the seek target and not
  // from the bytes read so far. At 299 only one byte is left, and the piece is shortened to 1.
  for (std::int64_t at : {37, 0, 250, 16, 299}) {
    EXPECT_EQ(coding.Seek(at, TSeekOrigin::soBeginning), at);
    std::string piece(static_cast<std::size_t>(std::min<std::int64_t>(20, 300 - at)), '\0');
    coding.ReadBuffer(piece.data(), static_cast<std::int64_t>(piece.size()));
    EXPECT_EQ(piece, data.substr(static_cast<std::size_t>(at), piece.size())) << at;
  }
}

TEST(CodingStream, ShortWriteKeepsTheKeyIndexWithThePosition) {
  auto memory = std::make_unique<TProbeStream>();
  TProbeStream* raw = memory.get();
  TCodingStream coding(std::move(memory), "secret");
  const std::string data = Sample(5000);
  raw->Room = 4100;  // the whole first piece, then 4 bytes of the second
  EXPECT_EQ(coding.Write(data.data(), 5000), 4100);
  raw->Room = INT64_MAX;
  // Position 4100 needs key byte 4. Had the index moved on by all 5000 bytes offered, it would
  // stand at 8 and the rest would be coded wrongly.
  coding.WriteBuffer(data.data() + 4100, 900);
  EXPECT_EQ(raw->DataString(), CodeAt(data, "secret"));
}

TEST(CodingStream, SetSizeMovesTheKeyIndexWithThePosition) {
  auto memory = std::make_unique<TMemoryStream>();
  TMemoryStream* raw = memory.get();
  TCodingStream coding(std::move(memory), "s");
  const std::string data = Sample(40);
  coding.WriteBuffer(data.data(), 40);
  // After 40 bytes the key index is 8; at position 21 it has to be 5 before the tail is written.
  coding.SetSize(21);  // the position falls back to 21
  coding.WriteBuffer("tail", 4);
  EXPECT_EQ(raw->DataString(), CodeAt(data.substr(0, 21) + "tail", "s"));
}

TEST(StreamCover, ViewsTheStreamFromWhereItStood) {
  TMemoryStream source(Sample(100));
  source.SetPosition(30);
  TStreamCover cover(&source, false);
  EXPECT_EQ(cover.BeginPosition(), 30);
  // 100 bytes less the 30 before the cover's beginning.
  EXPECT_EQ(cover.Size(), 70);
  std::string piece(10, '\0');
  cover.ReadBuffer(piece.data(), 10);
  EXPECT_EQ(piece, Sample(100).substr(30, 10));

  source.SetPosition(0);  // someone else moved the stream: the view reads on from its own place
  cover.ReadBuffer(piece.data(), 10);
  EXPECT_EQ(piece, Sample(100).substr(40, 10));
  EXPECT_THROW(cover.Write("x", 1), ENotSupportedException);
}

// A seek before the beginning is clamped to 0 instead of failing: with 70 visible bytes, -90 from
// the end would be -20 and gives 0.
TEST(StreamCover, SeekRules) {
  struct TCase {
    const char* Name;
    std::int64_t From;
    std::int64_t Offset;
    TSeekOrigin Origin;
    std::int64_t Expected;
  };
  const TCase cases[] = {
      {"from the beginning", 10, 25, TSeekOrigin::soBeginning, 25},
      {"before the beginning", 10, -5, TSeekOrigin::soBeginning, 0},
      {"back from here", 10, -4, TSeekOrigin::soCurrent, 6},
      {"back past the beginning", 10, -40, TSeekOrigin::soCurrent, 0},
      {"forward from here", 10, 15, TSeekOrigin::soCurrent, 25},
      {"from the end", 10, -10, TSeekOrigin::soEnd, 60},
      {"from the end past the beginning", 10, -90, TSeekOrigin::soEnd, 0},
  };
  const std::string data = Sample(100);
  for (const TCase& c : cases) {
    TMemoryStream source(data);
    source.SetPosition(30);
    TStreamCover cover(&source, false);
    cover.Seek(c.From, TSeekOrigin::soBeginning);
    EXPECT_EQ(cover.Seek(c.Offset, c.Origin), c.Expected) << c.Name;
    char byte = 0;
    if (c.Expected < 70) {
      ASSERT_EQ(cover.Read(&byte, 1), 1) << c.Name;
      // A position in the view lies 30 bytes further on in the source, so 25 in the view is byte
      // 55.
      EXPECT_EQ(byte, data[30 + c.Expected]) << c.Name;
    }
  }
}

TEST(StreamCover, OwnershipAndAssign) {
  std::vector<std::string> freed;
  {
    TStreamCover owner(new TProbeStream(&freed, "owned"), true);
    TStreamCover view(new TProbeStream(&freed, "replaced"), true);
    view.Assign(owner);  // the stream it owned goes; the assigned one stays the owner's
    EXPECT_EQ(freed, (std::vector<std::string>{"replaced"}));
    EXPECT_EQ(view.OwnStream(), owner.OwnStream());
    TProbeStream borrowed;
    TStreamCover plain(&borrowed, false);
    // The borrowed stream is only let go, not freed, since plain never owned it; the new one is
    // owned from here on.
    plain.ReconectStream(new TProbeStream(&freed, "reconnected"), true);
  }
  // Locals die in reverse order: plain frees "reconnected", view no longer owns anything, and
  // owner frees "owned" last.
  EXPECT_EQ(freed, (std::vector<std::string>{"replaced", "reconnected", "owned"}));
}

TEST(PartialStream, ReadsAndSeeksWithinItsBound) {
  const std::string data = Sample(100);
  TMemoryStream source(data);
  source.SetPosition(5);
  // The bound covers source positions 5 to 14, counted from where the source stood.
  TPartialStream partial(&source, 10, false);
  EXPECT_EQ(partial.Size(), 10);
  std::string buffer(100, '\0');
  EXPECT_EQ(partial.Read(buffer.data(), 100), 10);
  EXPECT_EQ(buffer.substr(0, 10), data.substr(5, 10));
  EXPECT_EQ(partial.Read(buffer.data(), 100), 0);

  EXPECT_EQ(partial.Seek(3, TSeekOrigin::soBeginning), 3);
  EXPECT_EQ(partial.Seek(11, TSeekOrigin::soBeginning), 3);  // beyond the bound: stays
  EXPECT_EQ(partial.Seek(-4, TSeekOrigin::soCurrent), 3);    // before 0: stays
  EXPECT_EQ(partial.Seek(-1, TSeekOrigin::soEnd), 9);
  EXPECT_EQ(partial.Seek(0, TSeekOrigin::soEnd), 10);
  EXPECT_EQ(partial.Seek(-1, TSeekOrigin::soCurrent), 9);
  EXPECT_EQ(source.Position(), 15);  // moved only at the next read
  // From position 9 of 10 a single byte is left, at source position 5 + 9 = 14. This read first
  // moves the source back there from 15.
  EXPECT_EQ(partial.Read(buffer.data(), 100), 1);
  EXPECT_EQ(buffer[0], data[14]);
}

// An archive member's stream that logs when it is freed.
class TLoggedMember : public TPartialStream {
public:
  // Passes false because the member only borrows the archive, which must therefore outlive it.
  TLoggedMember(TStream* AArchive, std::int64_t ASize, std::vector<std::string>* AFreed)
      : TPartialStream(AArchive, ASize, false), FFreed(AFreed) {}
  ~TLoggedMember() override { FFreed->push_back("member"); }

private:
  std::vector<std::string>* FFreed;
};

TEST(StreamAgregator, ForwardsToTheMainStreamAndFreesAllInOrder) {
  std::vector<std::string> freed;
  {
    auto archive = std::make_unique<TProbeStream>(&freed, "archive");
    archive->WriteString(Sample(50));
    // The member begins where the archive stands at its construction, so this has to come first.
    archive->SetPosition(20);
    // Takes the archive's address before the pointer is moved into the vector; the move passes on
    // ownership and leaves the object where it is.
    auto member = std::make_unique<TLoggedMember>(archive.get(), 8, &freed);
    std::vector<std::unique_ptr<TStream>> further;
    further.push_back(std::move(archive));
    further.push_back(std::make_unique<TProbeStream>(&freed, "second"));
    TStreamAgregator handedOut(std::move(member), std::move(further));
    EXPECT_EQ(handedOut.Size(), 8);
    EXPECT_EQ(handedOut.ReadAll(), Sample(50).substr(20, 8));
    EXPECT_EQ(handedOut.Seek(2, TSeekOrigin::soBeginning), 2);
  }
  // The member goes first because it refers to the archive; the further streams follow in the
  // order they were given.
  EXPECT_EQ(freed, (std::vector<std::string>{"member", "archive", "second"}));
}

}  // namespace

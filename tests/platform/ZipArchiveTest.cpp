/*
 * Writes archives with TZipWriter and reads them back through ReadZipDirectory and OpenZipMember,
 * then feeds the reader damaged or dishonest ones made by BuildRawZip. Reading has two stages, and
 * the tests keep them apart: the directory stage checks structure and limits, the member stage
 * checks the content against the size and CRC the directory gave. Failures of the archive itself
 * must be EZipException, while failures of the underlying streams keep their own type.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/ZipArchive.h"
#include "core/Streams.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipFixtures.h"

namespace {

using TMembers = std::vector<std::pair<std::string, std::string>>;

std::string WriteZip(const TMembers& AMembers) {
  TMemoryStream out;
  TZipWriter writer(out);
  for (const auto& [name, data] : AMembers)
    writer.Add(name, static_cast<std::int64_t>(data.size()), [data] { return std::make_unique<TMemoryStream>(data); });
  // Close finishes the archive, and errors of the source or the target come out of it, so the
  // bytes are taken only afterwards.
  writer.Close();
  return out.DataString();
}

std::string ReadMemberOf(const std::string& AArchive, const TZipEntry& AEntry) {
  TMemoryStream archive(AArchive);
  // The member reads from the local archive stream, so it is read to its end before this function
  // returns.
  return OpenZipMember(archive, AEntry)->ReadAll();
}

// The entries stay usable after the stream is gone, so a test can open a member over other bytes
// than those the directory came from.
std::vector<TZipEntry> DirectoryOf(const std::string& AArchive, const TZipLimits& ALimits = {}) {
  TMemoryStream archive(AArchive);
  return ReadZipDirectory(archive, ALimits);
}

// Some text deflate can shrink and some bytes it cannot.
std::string MixedBytes(std::size_t ASize) {
  std::string data;
  // The fixed seed makes every call with the same size return the same bytes, so a test can call
  // this again instead of keeping a copy.
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < ASize; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Every third byte is the top byte of the generator's state, the others follow a cycle of
    // seven letters: indexes 1 and 2 give b and c, index 3 is noise again.
    data += i % 3 == 0 ? static_cast<char>(seed >> 24) : static_cast<char>('a' + i % 7);
  }
  return data;
}

// A stream that takes or gives only its first ALimit bytes and then fails.
class TFailingStream : public TMemoryStream {
public:
  TFailingStream(std::string AData, std::int64_t ALimit) : TMemoryStream(AData), FLimit(ALimit) {}
  std::int64_t Read(void* ABuffer, std::int64_t ACount) override {
    // A read that would cross the limit fails as a whole: with a limit of 1000, asking for 20
    // bytes at 990 throws instead of giving 10.
    if (Position() + ACount > FLimit) throw EReadError();
    return TMemoryStream::Read(ABuffer, ACount);
  }
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override {
    // Writing reports a short count instead of throwing: with a limit of 100, 30 bytes at 90 store
    // 10, and later writes store 0. The caller has to turn that into EWriteError.
    return TMemoryStream::Write(ABuffer, std::max<std::int64_t>(0, std::min(ACount, FLimit - Position())));
  }

private:
  std::int64_t FLimit;
};

}  // namespace

TEST(ZipArchiveTest, WrittenArchivesReadBackAndPassTheSystemTools) {
  const TMembers members = {{"readme.txt", "hello"}, {"папка/файл.txt", "Привет, мир"}, {"big.bin", MixedBytes(200000)}, {"empty", ""}};
  const std::string bytes = WriteZip(members);

  const auto entries = DirectoryOf(bytes);
  ASSERT_EQ(entries.size(), members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(entries[i].Name, members[i].first);
    EXPECT_EQ(entries[i].Size, static_cast<std::int64_t>(members[i].second.size()));
    EXPECT_EQ(ReadMemberOf(bytes, entries[i]), members[i].second) << members[i].first;
  }

  TTempDir dir;
  dir.WriteFile("out.zip", bytes);
  int status = 0;
  // The slash binds tighter than the plus, so the path is joined first and then appended to the
  // command.
  const std::string tested = RunTool("unzip -t " + dir / "out.zip", status);
  EXPECT_EQ(status, 0) << tested;
  // Names carry the UTF-8 flag and every member is deflated.
  const std::string listed = RunTool("python3 -c \"import zipfile,sys; [print(i.filename, i.compress_type) for i in zipfile.ZipFile(sys.argv[1]).infolist()]\" " +
                                         dir / "out.zip",
                                     status);
  EXPECT_EQ(status, 0) << listed;
  // 8 is the zip method number of deflate, used even for the empty member.
  EXPECT_EQ(listed, "readme.txt 8\nпапка/файл.txt 8\nbig.bin 8\nempty 8\n");
}

TEST(ZipArchiveTest, AnArchiveWithoutMembersIsTheBareEndRecord) {
  const std::string bytes = WriteZip({});
  EXPECT_EQ(bytes.size(), 22u);
  EXPECT_TRUE(DirectoryOf(bytes).empty());
}

TEST(ZipArchiveTest, MembersSeekForwardAndBack) {
  const std::string data = MixedBytes(50000);
  const std::string bytes = WriteZip({{"m", data}});
  TMemoryStream archive(bytes);
  // The entry is a temporary that dies with this statement, so the member must not depend on it
  // later; the archive stream has to outlive the member.
  const auto member = OpenZipMember(archive, DirectoryOf(bytes)[0]);
  EXPECT_EQ(member->Seek(40000, TSeekOrigin::soBeginning), 40000);
  std::string piece(10, '\0');
  member->ReadBuffer(piece.data(), 10);
  EXPECT_EQ(piece, data.substr(40000, 10));
  EXPECT_EQ(member->Seek(-5, TSeekOrigin::soEnd), 49995);
  EXPECT_EQ(member->ReadAll(), data.substr(49995));
  // Deflated data can be unpacked only from its start, so going back after the end was reached is
  // the hard case for a member.
  member->SetPosition(3);
  member->ReadBuffer(piece.data(), 10);
  EXPECT_EQ(piece, data.substr(3, 10));
}

TEST(ZipArchiveTest, BrokenArchivesRaiseWhenTheDirectoryIsRead) {
  const std::string good = BuildRawZip({{"a.txt", "alpha"}, {"b.txt", "beta", true}});
  TZipLimits two;
  // Each limit is set just under what the good archive holds: 2 members against 1, names of 5
  // characters against 4, the 5 bytes of alpha against 4, and 5 + 4 = 9 bytes in all against 8.
  two.MaxEntries = 1;
  TZipLimits shortNames;
  shortNames.MaxNameLength = 4;
  TZipLimits smallMembers;
  smallMembers.MaxMemberSize = 4;
  TZipLimits smallTotal;
  smallTotal.MaxTotalSize = 8;
  TZipLimits tenToOne;
  tenToOne.MaxRatio = 10;
  tenToOne.RatioFreeSize = 1000;
  // Two runs of one letter, 10000 bytes together, shrink to far less than a tenth of that, and the
  // total is above the 1000 bytes that are free of the ratio check.
  const std::string tight = BuildRawZip({{"a.ini", std::string(5000, 'a'), true}, {"b.ini", std::string(5000, 'b'), true}});
  const struct {
    const char* Case;
    std::string Bytes;
    TZipLimits Limits;
    std::string Message;  // a part of the error's text
  } cases[] = {
      {"not a zip", "hello, world, this is no archive", {}, "Not a zip archive"},
      {"cut in the end record", good.substr(0, good.size() - 5), {}, ""},
      {"cut in the directory", good.substr(0, good.size() - 30), {}, ""},
      {"only the first member", good.substr(0, 40), {}, ""},
      {"local header beyond the end", BuildRawZip({TRawZipMember("a", "x").WithLocalOffset(100000)}), {}, ""},
      {"local header of another name", BuildRawZip({TRawZipMember("a", "x").WithLocalName("b")}), {}, ""},
      {"encrypted", BuildRawZip({TRawZipMember("a", "x").WithFlags(1)}), {}, "encrypted"},
      {"unknown method", BuildRawZip({TRawZipMember("a", "x").WithMethod(77)}), {}, "unsupported compression method"},
      {"too many members", good, two, "too many members"},
      {"name too long", good, shortNames, "name is too long"},
      {"member too large", good, smallMembers, "too large"},
      {"members too large together", good, smallTotal, "more than 8 bytes in all"},
      {"packed too tight", tight, tenToOne, "unpack to 10000 bytes, more than 10 times the archive's"},
  };
  // Tight packing is fine below the size where it starts to matter.
  TZipLimits freeAbove;
  freeAbove.MaxRatio = 10;
  // The total is exactly 10000, so a size equal to the free size still passes.
  freeAbove.RatioFreeSize = 10000;
  EXPECT_EQ(DirectoryOf(tight, freeAbove).size(), 2u);
  for (const auto& c : cases) {
    try {
      DirectoryOf(c.Bytes, c.Limits);
      // Records the failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << c.Case << ": no error";
    } catch (const EZipException& e) {
      EXPECT_FALSE(e.Message().empty()) << c.Case;
      EXPECT_NE(e.Message().find(c.Message), std::string::npos) << c.Case << ": " << e.Message();
    }
  }
}

TEST(ZipArchiveTest, MembersThatLieRaiseWhenRead) {
  const std::string data = "the true content of the member";
  // The row with size 5 carries the CRC of those first 5 bytes, so only the surplus data can give
  // it away, not the checksum.
  const struct {
    const char* Case;
    TRawZipMember Member;
    const char* Message;
  } cases[] = {
      {"stored, wrong CRC", TRawZipMember("m", data).WithCrc(1234), "CRC error"},
      {"deflated, wrong CRC", TRawZipMember("m", data, true).WithCrc(1234), "CRC error"},
      {"deflated, longer than its size", TRawZipMember("m", data, true).WithCrc(Crc32Of(data.substr(0, 5))).WithSize(5),
       "larger than its size"},
      {"deflated, shorter than its size", TRawZipMember("m", data, true).WithSize(100), "ends before its size"},
  };
  for (const auto& c : cases) {
    const std::string bytes = BuildRawZip({c.Member});
    // The directory must read without error here: the lie shows only once the content is unpacked.
    const auto entries = DirectoryOf(bytes);
    ASSERT_EQ(entries.size(), 1u) << c.Case;
    try {
      ReadMemberOf(bytes, entries[0]);
      ADD_FAILURE() << c.Case << ": no error";
    } catch (const EZipException& e) {
      EXPECT_NE(e.Message().find(c.Message), std::string::npos) << c.Case << ": " << e.Message();
    }
  }
}

TEST(ZipArchiveTest, AMemberThatChangedSinceTheDirectoryRaises) {
  const std::string before = BuildRawZip({{"m", "first"}});
  // Same name and same length as before, so the two archives differ in content and CRC, not in
  // layout.
  const std::string after = BuildRawZip({{"m", "other"}});
  EXPECT_THROW(ReadMemberOf(after, DirectoryOf(before)[0]), EZipException);
}

TEST(ZipArchiveTest, ErrorsOfTheStreamsPassUnchanged) {
  const std::string bytes = WriteZip({{"m", MixedBytes(5000)}});
  // The end record takes the last 22 bytes, so reading it crosses a limit set 10 bytes before the
  // end.
  TFailingStream cut(bytes, static_cast<std::int64_t>(bytes.size()) - 10);
  EXPECT_THROW(ReadZipDirectory(cut), EReadError);

  TFailingStream full(std::string(), 100);
  TZipWriter writer(full);
  // Add itself must succeed, as only Close is expected to throw. A third of the data is noise, so
  // it cannot be packed into the 100 bytes the target takes.
  writer.Add("m", 5000, [] { return std::make_unique<TMemoryStream>(MixedBytes(5000)); });
  EXPECT_THROW(writer.Close(), EWriteError);

  TMemoryStream out;
  TZipWriter failingSource(out);
  // The source breaks off after at most 1000 of the 5000 bytes announced, and its EReadError must
  // reach the caller as it is.
  failingSource.Add("m", 5000, [] { return std::make_unique<TFailingStream>(MixedBytes(5000), 1000); });
  EXPECT_THROW(failingSource.Close(), EReadError);
}

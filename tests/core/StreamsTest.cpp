/*
 * Checks memory and file streams, zlib packing and unpacking, digests and Base64, the start and
 * stop order of modules, and what exceptions carry. Most stream tests write known data, read it
 * back and then try the failing cases, where the exception type matters as much as the failure.
 * The module tests record their steps in a global trace that each of them clears first.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "core/Hashes.h"
#include "core/Modules.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace {

std::string RandomBytes(std::size_t ASize, unsigned ASeed) {
  // The seed fixes the sequence, so a test gets the same bytes in every run. Only the values 0 to
  // 6 occur, less than 3 bits of information in each byte, which is why packing below half the
  // size can be expected.
  std::mt19937 random(ASeed);
  std::string data(ASize, '\0');
  for (char& ch : data) ch = static_cast<char>(random() % 7);  // compressible
  return data;
}

TEST(MemoryStream, ReadWriteSeekAndSize) {
  TMemoryStream stream;
  stream.WriteString("hello world");
  EXPECT_EQ(stream.Size(), 11);
  EXPECT_EQ(stream.Seek(-5, TSeekOrigin::soEnd), 6);
  char buffer[5];
  stream.ReadBuffer(buffer, 5);
  EXPECT_EQ(std::string(buffer, 5), "world");
  // At the end Read reports 0 bytes, while ReadBuffer demands the full count and throws.
  EXPECT_EQ(stream.Read(buffer, 5), 0);
  EXPECT_THROW(stream.ReadBuffer(buffer, 1), EReadError);
  EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
  // The position stood at 11, past the new end, and is pulled back to 5.
  stream.SetSize(5);
  EXPECT_EQ(stream.Position(), 5);
  EXPECT_EQ(stream.DataString(), "hello");
}

TEST(FileStream, CreateReopenAndErrors) {
  TTempDir dir;
  {
    TFileStream file(dir / "a.bin", TFileMode::fmCreate);
    file.WriteString("abc");
  }
  TFileStream file(dir / "a.bin", TFileMode::fmOpenRead);
  EXPECT_EQ(file.Size(), 3);
  EXPECT_EQ(file.ReadAll(), "abc");
  EXPECT_THROW(TFileStream(dir / "missing.bin", TFileMode::fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(dir / "no/such/dir/x", TFileMode::fmCreate), EFCreateError);
  // A directory can be opened for reading on POSIX systems, so it has to be refused explicitly.
  EXPECT_THROW(TFileStream(dir.Path().string(), TFileMode::fmOpenRead), EFOpenError);
}

TEST(ZLib, RoundTripAndBackwardSeek) {
  const std::string data = RandomBytes(300000, 1);
  const std::string packed = Deflate(data);
  EXPECT_LT(packed.size(), data.size() / 2);
  TZDecompressionStream z(new TMemoryStream(packed), true);
  std::string first(1000, '\0');
  z.ReadBuffer(first.data(), 1000);
  EXPECT_EQ(first, data.substr(0, 1000));
  EXPECT_EQ(z.Seek(200000, TSeekOrigin::soBeginning), 200000);
  // 200000 - 199990 = 10. Deflate data can only be unpacked forwards, hence the restart.
  EXPECT_EQ(z.Seek(-199990, TSeekOrigin::soCurrent), 10);  // backward: restarts and skips
  std::string rest = z.ReadAll();
  EXPECT_EQ(rest, data.substr(10));
  EXPECT_TRUE(z.AtEnd());
  EXPECT_THROW(z.Seek(0, TSeekOrigin::soEnd), EZDecompressionError);
}

TEST(ZLib, CorruptAndTruncatedInput) {
  std::string packed = Deflate(RandomBytes(5000, 2));
  std::string corrupt = packed;
  // The zlib header takes the first two bytes, so this damages the packed data behind it.
  corrupt[10] ^= 0x55;
  corrupt[11] ^= 0x55;
  TZDecompressionStream bad(new TMemoryStream(corrupt), true);
  EXPECT_THROW(bad.ReadAll(), EZDecompressionError);

  TZDecompressionStream truncated(new TMemoryStream(packed.substr(0, packed.size() / 2)), true);
  std::string all(5000, '\0');
  // Input that merely ends too early shows as too few bytes, an EReadError, unlike the damaged
  // data above.
  EXPECT_THROW(truncated.ReadBuffer(all.data(), 5000), EReadError);
}

TEST(ZLib, EmptyInputGivesHeaderAndEndOnly) {
  const std::string packed = Deflate("");
  EXPECT_EQ(packed.size(), 8u);  // 2 header bytes, empty final block, Adler-32
  TZDecompressionStream z(new TMemoryStream(packed), true);
  EXPECT_EQ(z.ReadAll(), "");
}

// A thread keeps its last compressor for the next stream: whatever the last one left (an
// unfinished stream, other parameters), the next writes what a new compressor would.
TEST(ZLib, AReusedCompressorWritesWhatANewOneWould) {
  const auto pack = [](const std::string& AData, int ALevel, bool AFinish = true) {
    TMemoryStream out;
    TZCompressionStream z(out, ALevel);
    z.WriteString(AData);
    if (AFinish) z.Finish();
    // The result is copied before z is destroyed, so without Finish it is whatever had been
    // written up to then.
    return out.DataString();
  };
  const std::string data = RandomBytes(100000, 3);
  std::string fresh;
  // A new thread has no compressor to reuse yet, which makes its output the reference for the
  // packs on the test's own thread.
  std::thread([&] { fresh = pack(data, 9); }).join();
  // The output is dropped; the call is there to leave an unfinished compressor behind.
  pack(RandomBytes(70000, 4), 9, false);
  EXPECT_EQ(pack(data, 9), fresh) << "after an unfinished stream";
  const std::string fast = pack(data, 1);
  // Shows that the level really changes the output; otherwise the comparison after other
  // parameters would prove nothing.
  EXPECT_NE(fast, fresh);
  TZDecompressionStream unpacked(new TMemoryStream(fast), true);
  EXPECT_EQ(unpacked.ReadAll(), data);
  EXPECT_EQ(pack(data, 9), fresh) << "after other parameters";
  EXPECT_EQ(pack(data, 9), fresh) << "twice in a row";
}

TEST(Hashes, KnownDigestsAndBase64) {
  EXPECT_EQ(DigestToHex(MD5("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(DigestToHex(MD5("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(DigestToHex(SHA1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  struct {
    const char* Plain;
    const char* Encoded;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.Plain), c.Encoded);
    EXPECT_EQ(Base64Decode(c.Encoded), c.Plain);
  }
  EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy"), "foobar");
  std::string out;
  // In turn: one padding sign missing, too much padding, a character outside the alphabet, data
  // after the padding, and padding at the start.
  for (const char* bad : {"Zg=", "Z===", "Zm9v!", "Zg==Zg==", "=Zg="}) EXPECT_FALSE(TryBase64Decode(bad, out)) << bad;
  // 60 bytes give 80 characters, so one break falls after the 76th and 4 follow it.
  EXPECT_EQ(Base64Encode(std::string(60, 'a'), 76).find("\r\n"), 76u);
}

// Global because the module callbacks are lambdas without captures and can reach no local of the
// test.
std::vector<std::string> gTrace;

TEST(Modules, FinalizeInReverseAlsoWhenAnInitializationFails) {
  gTrace.clear();
  TModuleList modules({{"a", [] { gTrace.push_back("+a"); }, [] { gTrace.push_back("-a"); }},
                       {"b", nullptr, [] { gTrace.push_back("-b"); }},
                       {"c", [] { throw EInvalidOperation("c failed"); }, [] { gTrace.push_back("-c"); }},
                       {"d", [] { gTrace.push_back("+d"); }, nullptr}});
  EXPECT_THROW(modules.Initialize(), EInvalidOperation);
  // Module b has no initializer but counts as initialized, so it is finalized. c failed and is
  // not, and d was never started.
  EXPECT_EQ(gTrace, (std::vector<std::string>{"+a", "-b", "-a"}));
  EXPECT_EQ(modules.InitializedCount(), 0u);
}

// Finalizing runs c, b, a. Both c and b throw, a still runs, and the error raised at the end is
// c's, the first one met.
TEST(Modules, EveryFinalizerRunsAndTheFirstErrorIsRaised) {
  gTrace.clear();
  TModuleList modules({{"a", nullptr, [] { gTrace.push_back("-a"); }},
                       {"b", nullptr, [] { throw EInvalidOperation("b"); }},
                       {"c", nullptr, [] { throw EInvalidOperation("c"); }}});
  modules.Initialize();
  try {
    modules.Finalize();
    FAIL();
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "c");
  }
  EXPECT_EQ(gTrace, std::vector<std::string>{"-a"});
}

TEST(Exceptions, CarryClassNameInnerErrorAndStack) {
  try {
    try {
      throw EReadError();
    } catch (...) {
      // std::current_exception has to be called inside the handler, while the read error is still
      // being handled; the wrapper then carries it on.
      throw EWrapper("Exception from: TWorker", std::current_exception());
    }
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EWrapper");
    EXPECT_FALSE(e.StackTrace().empty());
    const TExceptionInfo inner = DescribeException(e.InnerException());
    EXPECT_EQ(inner.ClassName, "EReadError");
    EXPECT_EQ(inner.Message, "Stream read error");
  }
  EXPECT_THROW(TV_ASSERT(1 == 2, "Expected one"), EAssertionFailed);
}

}  // namespace

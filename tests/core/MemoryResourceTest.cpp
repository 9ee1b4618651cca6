/*
 * Checks the compact binary form that TMemoryResourceWriter produces and TMemoryResourceReader
 * consumes: values packed one after another without their names, compressed with zlib, behind an
 * optional uncompressed prefix. Because names are not stored, reads must follow the order and
 * types of the writes. The first tests fix exact bytes, the next ones round-trip values, and the
 * rest feed malformed, truncated, oversized or lying data and expect an exception. Helpers inflate
 * a writer's output or compress a hand-made payload, so either side can be tested without the
 * other.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

std::string Inflate(const std::string& APacked) {
  TZDecompressionStream z(new TMemoryStream(APacked), true);
  return z.ReadAll();
}

// Built from iterators, so zero bytes are kept; a conversion from a C string would stop at the
// first one.
std::string Bytes(const TBytes& AValues) { return std::string(AValues.begin(), AValues.end()); }

// The decompressed bytes a writer produced.
template <class TWrite>
std::string Written(TWrite AWrite) {
  // GetMemory also finishes the compressed stream, so it is called after the values are written.
  TMemoryResourceWriter writer;
  AWrite(writer);
  return Inflate(writer.GetMemory().DataString());
}

// A reader over the compression of exactly APayload, for hand-made (also malformed) values.
struct TPayloadReader {
  // Members are initialised in declaration order, and Reader takes its pointer and size from
  // Packed. Packed must therefore stay declared before Reader.
  explicit TPayloadReader(const std::string& APayload) : Packed(Deflate(APayload)), Reader(Packed.data(), Size()) {}
  std::int64_t Size() const { return static_cast<std::int64_t>(Packed.size()); }
  std::string Packed;
  TMemoryResourceReader Reader;
};

// In the first byte, bit 7 says more bytes follow, bit 6 is the sign and six bits hold the value;
// later bytes carry seven bits, highest group first. So 300 = 2 * 128 + 44 gives 82 2C. A negative
// v is stored as -v - 1: -5 becomes 4 with the sign bit, 44, and -300 becomes 299, C2 2B. This
// gives zero one form and lets the smallest int64 fit.
TEST(MemoryResource, IntegerEncodingVectors) {
  struct TCase {
    std::int64_t Value;
    TBytes Encoded;
  };
  const TCase cases[] = {
      {0, {0x00}},
      {63, {0x3F}},
      {64, {0x80, 0x40}},
      {127, {0x80, 0x7F}},
      {128, {0x81, 0x00}},
      {300, {0x82, 0x2C}},
      {-1, {0x40}},
      {-5, {0x44}},
      {-64, {0x7F}},
      {-65, {0xC0, 0x40}},
      {-300, {0xC2, 0x2B}},
      {2147483647, {0x87, 0xFF, 0xFF, 0xFF, 0x7F}},
      {-2147483648LL, {0xC7, 0xFF, 0xFF, 0xFF, 0x7F}},
      {std::numeric_limits<std::int64_t>::max(), {0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {std::numeric_limits<std::int64_t>::min(), {0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Written([&](TGameStream& AStream) { AStream.WriteValue("Value", c.Value); }), Bytes(c.Encoded))
        << c.Value;
    TPayloadReader payload(Bytes(c.Encoded));
    EXPECT_EQ(payload.Reader.ReadInt64("Value"), c.Value);
  }
}

TEST(MemoryResource, IntegersAtEveryLengthBoundaryRoundTrip) {
  std::vector<std::int64_t> values = {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
  // Takes the values on both sides of each power of two. For bits = 6 these are 63, 64, -64 and
  // -65, where one byte becomes two. The loop stops before 63 because the shifted value would no
  // longer fit; the two extremes are listed separately above.
  for (int bits = 0; bits < 63; ++bits) {
    const std::int64_t top = (std::int64_t{1} << bits) - 1;
    values.insert(values.end(), {top, top + 1, -top - 1, -top - 2});
  }
  TMemoryResourceWriter writer;
  for (std::int64_t v : values) writer.WriteValue("V", v);
  const std::string packed = writer.GetMemory().DataString();
  TMemoryResourceReader reader(packed.data(), static_cast<std::int64_t>(packed.size()));
  for (std::int64_t v : values) ASSERT_EQ(reader.ReadInt64("V"), v);
}

// Small and large integers share one encoding, so a value written as 32 bits can be read as 64.
// The other way round, the reader must check the range.
TEST(MemoryResource, ThirtyTwoBitValuesAreSignExtendedAndRangeChecked) {
  std::int32_t value = -5;
  TMemoryResourceWriter writer;
  writer.ProcessValue("Value", value, false);
  writer.WriteValue("Big", std::int64_t{4294967296});
  // Written twice because the failing ReadInt below uses up the first copy; ReadInt64 then reads
  // the second.
  writer.WriteValue("Big", std::int64_t{4294967296});
  const std::string packed = writer.GetMemory().DataString();
  EXPECT_EQ(Inflate(packed).substr(0, 1), "\x44");  // -5 as the 64-bit value
  TMemoryResourceReader reader(packed.data(), static_cast<std::int64_t>(packed.size()));
  std::int32_t back = 0;
  reader.ProcessValue("Value", back, true);
  EXPECT_EQ(back, -5);
  // 4294967296 is 2^32, whose low 32 bits are zero, so plain truncation would return 0 without any
  // sign of trouble.
  EXPECT_THROW(reader.ReadInt("Big"), ERangeError);
  EXPECT_EQ(reader.ReadInt64("Big"), 4294967296);
}

// The count is in bytes, not characters: six Cyrillic letters of two bytes each give 0C. A list is
// an item count followed by counted strings, and a real is its four IEEE bytes, lowest first.
TEST(MemoryResource, StringsAreCountedUTF8) {
  EXPECT_EQ(Written([](TGameStream& AStream) { AStream.WriteValue("Name", "Кордон"); }),
            "\x0C" "Кордон");
  // The explicit length is needed: a literal "\0" converted to std::string would be empty and
  // would not match the count byte.
  EXPECT_EQ(Written([](TGameStream& AStream) { AStream.WriteValue("Name", ""); }), std::string(1, '\0'));
  // The literals are split because a hex escape takes all hex digits after it; "\x02bc" would be
  // read as one escape.
  EXPECT_EQ(Written([](TGameStream& AStream) { AStream.WriteValue("List", {"a", "bc"}); }), "\x02\x01" "a\x02" "bc");
  EXPECT_EQ(Written([](TGameStream& AStream) { AStream.WriteValue("Real", 1.5f); }), Bytes({0x00, 0x00, 0xC0, 0x3F}));
  EXPECT_EQ(Written([](TGameStream& AStream) { AStream.WriteValue("Done", true); }), "\x01");
}

TEST(MemoryResource, EmptyWriterGivesThePrefixAndAnEmptyZlibStream) {
  const std::string prefix = "HEAD";
  TMemoryResourceWriter writer(prefix.data(), static_cast<std::int64_t>(prefix.size()));
  // zlib header for level 9, an empty final block, the Adler-32 of nothing.
  EXPECT_EQ(writer.GetMemory().DataString(), prefix + Bytes({0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
  // Four prefix bytes and eight zlib bytes.
  EXPECT_EQ(writer.GetMemory().Size(), 12);  // a second call ends nothing more
}

// Holds the value kinds and their extremes for one round trip. The order of calls in Process is
// the data format itself, so a field added or moved must change in both directions at once;
// sharing the routine ensures that for everything but the two lists.
struct TEveryValue {
  std::string Text, Empty, Long;
  bool Flag = false, Other = false;
  std::int32_t Small = 0, Min32 = 0;
  std::int64_t Min64 = 0, Max64 = 0;
  float Real = 0, Tiny = 0, Infinite = 0;
  std::vector<std::string> List, NoItems;

  void Process(TGameStream& AStream, bool ADoRead) {
    AStream.ProcessValue("Text", Text, ADoRead);
    AStream.ProcessValue("Flag", Flag, ADoRead);
    AStream.ProcessValue("Small", Small, ADoRead);
    AStream.ProcessValue("Empty", Empty, ADoRead);
    AStream.ProcessValue("Min32", Min32, ADoRead);
    AStream.ProcessValue("Other", Other, ADoRead);
    AStream.ProcessValue("Min64", Min64, ADoRead);
    AStream.ProcessValue("Max64", Max64, ADoRead);
    AStream.ProcessValue("Real", Real, ADoRead);
    AStream.ProcessValue("Tiny", Tiny, ADoRead);
    AStream.ProcessValue("Infinite", Infinite, ADoRead);
    AStream.ProcessValue("Long", Long, ADoRead);
    // The lists have separate read and write calls, which must keep the same order and stay last
    // in both branches.
    if (ADoRead) {
      List = AStream.ReadStrArray("List");
      NoItems = AStream.ReadStrArray("NoItems");
    } else {
      AStream.WriteValue("List", List);
      AStream.WriteValue("NoItems", NoItems);
    }
  }
};

TEST(MemoryResource, EveryValueTypeRoundTripsBehindAPrefix) {
  TEveryValue saved;
  saved.Text = "Зона №7 — \xF0\x9F\x98\x80";
  saved.Long = std::string(200000, 'x') + "end";  // longer than one read piece
  saved.Flag = true;
  saved.Small = 42;
  saved.Min32 = std::numeric_limits<std::int32_t>::min();
  saved.Min64 = std::numeric_limits<std::int64_t>::min();
  saved.Max64 = std::numeric_limits<std::int64_t>::max();
  saved.Real = -1234.5f;
  saved.Tiny = std::numeric_limits<float>::denorm_min();
  saved.Infinite = std::numeric_limits<float>::infinity();
  // The comma inside "a,b" and the empty item survive because items are counted here, not joined
  // with commas as in the text streams.
  saved.List = {"a,b", "", "Кордон"};

  const std::string prefix = "\x01\x02\x03\x04\x05\x06\x07\x08";
  TMemoryResourceWriter writer(prefix.data(), static_cast<std::int64_t>(prefix.size()));
  saved.Process(writer, false);
  const std::string message = writer.GetMemory().DataString();
  ASSERT_EQ(message.substr(0, 8), prefix);

  // The receiver strips the prefix and hands the rest over as a stream.
  auto memory = std::make_unique<TMemoryStream>(message);
  // Reading starts at the stream's current position, so skipping eight bytes is enough to pass
  // over the uncompressed prefix.
  memory->SetPosition(8);
  TMemoryResourceReader reader(std::move(memory));
  TEveryValue loaded;
  loaded.Process(reader, true);
  EXPECT_EQ(loaded.Text, saved.Text);
  EXPECT_EQ(loaded.Empty, "");
  EXPECT_EQ(loaded.Long, saved.Long);
  EXPECT_TRUE(loaded.Flag);
  EXPECT_FALSE(loaded.Other);
  EXPECT_EQ(loaded.Small, 42);
  EXPECT_EQ(loaded.Min32, saved.Min32);
  EXPECT_EQ(loaded.Min64, saved.Min64);
  EXPECT_EQ(loaded.Max64, saved.Max64);
  EXPECT_EQ(loaded.Real, saved.Real);
  EXPECT_EQ(loaded.Tiny, saved.Tiny);
  EXPECT_EQ(loaded.Infinite, saved.Infinite);
  EXPECT_EQ(loaded.List, saved.List);
  EXPECT_TRUE(loaded.NoItems.empty());
  // Shows that the reads above used up all the data; one more finds nothing and raises instead of
  // returning false.
  EXPECT_THROW(reader.ReadBool("After the end"), EReadError);
}

// A default does not soften a read from a writer, and a reader refuses to write whatever the type
// is.
TEST(MemoryResource, WrongDirectionRaises) {
  TMemoryResourceWriter writer;
  EXPECT_RAISES_MSG(writer.ReadInt("A", 0), ENotSupportedException, "Read");
  EXPECT_RAISES_MSG(writer.ReadStr("A"), ENotSupportedException, "Read");
  EXPECT_RAISES_MSG(writer.ReadStrArray("A"), ENotSupportedException, "Read");
  EXPECT_RAISES_MSG(writer.ReadReal("A", 0.0f), ENotSupportedException, "Read");
  const std::string packed = writer.GetMemory().DataString();
  TMemoryResourceReader reader(packed.data(), static_cast<std::int64_t>(packed.size()));
  EXPECT_RAISES_MSG(reader.WriteValue("A", 1), ENotSupportedException, "Write");
  EXPECT_RAISES_MSG(reader.WriteValue("A", "text"), ENotSupportedException, "Write");
  EXPECT_RAISES_MSG(reader.WriteValue("A", false), ENotSupportedException, "Write");
  EXPECT_RAISES_MSG(reader.WriteValue("A", 1.0f), ENotSupportedException, "Write");
  EXPECT_RAISES_MSG(reader.WriteValue("A", std::initializer_list<std::string_view>{"x"}), ENotSupportedException, "Write");
  // The data holds no names to search, so the reader answers yes to any name.
  EXPECT_TRUE(reader.HasValue("anything"));
  EXPECT_TRUE(reader.HasBlock("anything"));
}

enum class TRead { Int, Int64, Str, Bool, Real, StrArray };

// Uses the forms with a default where there is one, so the malformed cases also prove that a
// default is not returned in place of an error.
void ReadOne(TGameStream& AStream, TRead AWhat) {
  switch (AWhat) {
    case TRead::Int: AStream.ReadInt("V", 0); break;
    case TRead::Int64: AStream.ReadInt64("V", 0); break;
    case TRead::Str: AStream.ReadStrWithDefault("V", ""); break;
    case TRead::Bool: AStream.ReadBool("V", false); break;
    case TRead::Real: AStream.ReadReal("V", 0.0f); break;
    case TRead::StrArray: AStream.ReadStrArray("V"); break;
  }
}

TEST(MemoryResource, MalformedValuesRaiseReadErrors) {
  struct TCase {
    const char* Name;
    TBytes Payload;
    TRead What;
  };
  // Two integer cases differ from valid ones by little: a first byte of 81 instead of 80 before
  // nine more bytes sets the bit worth 2^63, one more than an int64 can hold. 40 decodes to -1 and
  // 41 to -2, so both are negative counts. The text cases are a broken sequence, C0 AF as a
  // two-byte form of "/", and ED A0 80 for the surrogate D800.
  const TCase cases[] = {
      {"nothing left", {}, TRead::Int64},
      {"integer ends inside", {0x87, 0xFF}, TRead::Int64},
      {"integer of 11 bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, TRead::Int64},
      {"integer beyond 64 bits", {0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, TRead::Int64},
      {"negative beyond 64 bits", {0xC1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, TRead::Int64},
      {"string shorter than its count", {0x05, 'a', 'b'}, TRead::Str},
      {"negative string count", {0x40}, TRead::Str},
      {"string not UTF-8", {0x02, 0xC3, 0x28}, TRead::Str},
      {"string with an overlong form", {0x02, 0xC0, 0xAF}, TRead::Str},
      {"string with a surrogate", {0x03, 0xED, 0xA0, 0x80}, TRead::Str},
      {"Boolean other than 0 or 1", {0x02}, TRead::Bool},
      {"real cut short", {0x00, 0x00, 0xC0}, TRead::Real},
      {"negative item count", {0x41}, TRead::StrArray},
      {"fewer items than counted", {0x03, 0x01, 'a'}, TRead::StrArray},
      {"bad text in an item", {0x01, 0x01, 0xFF}, TRead::StrArray},
  };
  for (const TCase& c : cases) {
    TPayloadReader payload(Bytes(c.Payload));
    EXPECT_THROW(ReadOne(payload.Reader, c.What), EReadError) << c.Name;
  }
}

TEST(MemoryResource, CountsAndIntegersOutsideThirtyTwoBitsRaiseRangeErrors) {
  // 8 * 2^28 = 2^31, one more than the largest int32. The encoding itself is well formed, so the
  // error is a range error and not a read error.
  const TBytes twoToThe31 = {0x88, 0x80, 0x80, 0x80, 0x00};
  for (TRead what : {TRead::Str, TRead::StrArray, TRead::Int}) {
    TPayloadReader payload(Bytes(twoToThe31));
    EXPECT_THROW(ReadOne(payload.Reader, what), ERangeError);
  }
  // The counterpart of the case with first byte 81 above: with 80 the same tail is exactly the
  // largest int64 and must be accepted.
  TPayloadReader valid(Bytes({0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_EQ(valid.Reader.ReadInt64("V"), std::numeric_limits<std::int64_t>::max());
}

// The two failures differ in type: data that simply ends raises EReadError, while bytes that zlib
// rejects raise EZDecompressionError.
TEST(MemoryResource, TruncatedOrCorruptCompressedDataRaises) {
  TMemoryResourceWriter writer;
  for (int i = 0; i < 200; ++i) writer.WriteValue("V", "value number " + std::to_string(i * 7919));
  const std::string packed = writer.GetMemory().DataString();

  const auto readAll = [](const std::string& AData) {
    TMemoryResourceReader reader(AData.data(), static_cast<std::int64_t>(AData.size()));
    for (int i = 0; i < 200; ++i) reader.ReadStr("V");
  };
  // The whole data must read without an exception first, or the failures below would prove
  // nothing.
  readAll(packed);
  EXPECT_THROW(readAll(packed.substr(0, packed.size() / 2)), EReadError);

  std::string corrupt = packed;
  // Starts at 2 to leave the two-byte zlib header intact, so the damage is met in the compressed
  // data and not at once in the header.
  for (std::size_t i = 2; i < corrupt.size(); i += 3) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
  EXPECT_THROW(readAll(corrupt), EZDecompressionError);

  const std::string garbage = "not compressed at all";
  // Creating the reader over garbage does not raise; the header is examined at the first read.
  TMemoryResourceReader notZlib(garbage.data(), static_cast<std::int64_t>(garbage.size()));
  EXPECT_THROW(notZlib.ReadInt("V"), EZDecompressionError);
}

TEST(MemoryResource, LimitsBoundTheInflatedBytesAndEachString) {
  // Three strings of 100, 200 and 50 bytes: 355 bytes with their counts (2, 2 and 1).
  TMemoryResourceWriter writer;
  // Counts up to 63 fit in one byte, so 100 and 200 take two and 50 takes one: 350 + 5 = 355.
  for (const std::size_t length : {100u, 200u, 50u}) writer.WriteValue("V", std::string(length, 'x'));
  const std::string packed = writer.GetMemory().DataString();
  struct TCase {
    const char* Name;
    TResourceReadLimits Limits;
    bool Reads;
  };
  const TCase cases[] = {
      {"no limits", {}, true},
      {"exactly the bytes and the longest string", {355, 200}, true},
      {"one byte too few", {354, 200}, false},
      {"a string one byte too long", {355, 199}, false},
  };
  for (const TCase& c : cases) {
    TMemoryResourceReader reader(packed.data(), static_cast<std::int64_t>(packed.size()));
    reader.SetLimits(c.Limits);
    const auto readAll = [&] {
      for (int i = 0; i < 3; ++i) reader.ReadStr("V");
    };
    if (c.Reads) {
      EXPECT_NO_THROW(readAll()) << c.Name;
    } else {
      EXPECT_THROW(readAll(), EReadError) << c.Name;
    }
    // Holds after a failure as well: the reader stops at the limit and does not notice the excess
    // only after inflating it.
    EXPECT_LE(reader.Inflated(), c.Limits.Total) << c.Name;
  }

  // A message of a few kilobytes that claims and holds 64 MiB is never inflated past the limit.
  TMemoryResourceWriter bomb;
  // A run of one letter compresses extremely well, which makes the packed form tiny beside its
  // content.
  bomb.WriteValue("V", std::string(64u << 20, 'a'));
  const std::string bombPacked = bomb.GetMemory().DataString();
  ASSERT_LT(bombPacked.size(), 256u * 1024);
  // Either limit must be enough by itself. The first caps the total at 1 MiB and leaves string
  // length open; the second leaves the total open and refuses the string by its claimed length,
  // before its 64 MiB are inflated.
  for (const TResourceReadLimits limits : {TResourceReadLimits{1 << 20, INT32_MAX}, TResourceReadLimits{INT64_MAX, 4096}}) {
    TMemoryResourceReader reader(bombPacked.data(), static_cast<std::int64_t>(bombPacked.size()));
    reader.SetLimits(limits);
    EXPECT_THROW(reader.ReadStr("V"), EReadError);
    EXPECT_LE(reader.Inflated(), 1 << 20);
  }
}

// Runs in a child process whose address space may grow by only 32 MiB: reading values that
// claim 2^31 - 1 bytes or items over a little real data must fail with a read error instead
// of allocating what they claim.
[[noreturn]] void ReadLyingCountsUnderAMemoryLimit() {
  // Both payloads are built and compressed before the limit is set, so that work does not count
  // against the 32 MiB.
  std::string payload = Bytes({0x87, 0xFF, 0xFF, 0xFF, 0x7F}) + std::string(1 << 20, 'a');  // 2^31 - 1 bytes
  const std::string packedText = Deflate(payload);
  const std::string packedList = Deflate(Bytes({0x87, 0xFF, 0xFF, 0xFF, 0x7F}) + std::string(1000, '\0'));

  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    // The first number in statm is the total size of the address space in pages, the same quantity
    // that RLIMIT_AS bounds.
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  // Code 3 marks a failed setup, apart from 1 for a wrong result, so a limit that was not applied
  // cannot pass as success.
  if (pages == 0) _exit(3);
  // Current size plus 32 MiB: room for the 1 MiB of real data, far too little for the 2 GiB
  // claimed.
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (32u << 20);
  const rlimit bound{limit, limit};
  if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(3);

  int failures = 0;
  // Only EReadError counts. If the reader tried to allocate the claimed size, the allocation would
  // fail with a different exception, and the child would not end with code 0.
  try {
    TMemoryResourceReader reader(packedText.data(), static_cast<std::int64_t>(packedText.size()));
    reader.ReadStr("Name");
  } catch (const EReadError&) {
    ++failures;
  }
  try {
    TMemoryResourceReader reader(packedList.data(), static_cast<std::int64_t>(packedList.size()));
    reader.ReadStrArray("Names");  // a thousand empty items, then the data ends
  } catch (const EReadError&) {
    ++failures;
  }
  // Leaves at once, without running destructors of static objects or exit handlers, which would
  // otherwise have to work under the tight limit.
  _exit(failures == 2 ? 0 : 1);
}

TEST(MemoryResourceDeathTest, LyingCountsFailWithoutAllocatingWhatTheyClaim) {
  // This style runs the test binary anew for the child instead of only forking, so the child does
  // not carry over threads or memory from earlier tests. The limit applies to the child alone, and
  // the other tests keep their full address space.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReadLyingCountsUnderAMemoryLimit(), testing::ExitedWithCode(0), "");
}

}  // namespace

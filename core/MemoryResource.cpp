/*
 * Packs values one after another into a zlib stream and unpacks them in the same order, ignoring
 * the names. On the writing side each value becomes a few bytes that pass through Put into the
 * compressor, until GetMemory closes it. On the reading side every value is drawn through Take,
 * which refills one buffer from the decompressor and enforces the inflation limit. Counts and
 * strings are built on the integer encoding, so EncodeInteger and TakeInt64 must stay exact
 * mirrors.
 */
#include "core/MemoryResource.h"

#include <algorithm>
#include <bit>

#include "core/Checked.h"
#include "core/Streams.h"
#include "core/StrUtils.h"

namespace {
// zlib parameters of the format: best compression, 32 KiB window, default memory level.
constexpr int kZLevel = 9;
// Shared by writer and reader: inflating needs a window at least as large as the one used to
// compress.
constexpr int kZWindowBits = 15;
constexpr int kZMemLevel = 8;

// Strings are read and decompressed in pieces of this size, so a count never allocates more
// than the data really holds.
constexpr std::int64_t kPieceSize = 64 * 1024;

// Most significant first: 6 bits in the first byte (after the "more" and sign bits), 7 in each
// following one; a negative value stores its complement.
std::int32_t EncodeInteger(std::int64_t AValue, std::uint8_t (&ADest)[10]) {
  // The complement avoids negating the smallest 64-bit value, which would overflow, and keeps the
  // magnitude within 63 bits. Thus -1 has magnitude 0 and is stored as the single byte 0x40.
  const bool negative = AValue < 0;
  const std::uint64_t magnitude = static_cast<std::uint64_t>(negative ? ~AValue : AValue);
  const int bits = 64 - std::countl_zero(magnitude);
  // One byte holds 6 bits and each further byte 7, rounded up. 300 needs 9 bits, so 2 bytes: 0x82
  // (more follows, upper part 2) and 0x2C (lower part 44). The full 63 bits need 10 bytes, the
  // size of ADest.
  const int count = bits <= 6 ? 1 : 1 + (bits - 6 + 6) / 7;
  int shift = 7 * (count - 1);
  ADest[0] = static_cast<std::uint8_t>((count > 1 ? 0x80 : 0) | (negative ? 0x40 : 0) | ((magnitude >> shift) & 0x3F));
  for (int i = 1; i < count; ++i) {
    shift -= 7;
    ADest[i] = static_cast<std::uint8_t>((i + 1 < count ? 0x80 : 0) | ((magnitude >> shift) & 0x7F));
  }
  return count;
}

[[noreturn]] void RaiseWrite() { throw ENotSupportedException("Write"); }
}  // namespace

// ---------------------------------------------------------------------------------------
TMemoryResourceWriter::TMemoryResourceWriter() : TMemoryResourceWriter(nullptr, 0) {}

TMemoryResourceWriter::TMemoryResourceWriter(const void* AData, std::int64_t ASize)
    : FMemory(std::make_unique<TMemoryStream>()) {
  // The prefix is stored before the compressor exists, so it stays raw and comes ahead of all
  // compressed bytes.
  if (ASize > 0) FMemory->WriteBuffer(AData, ASize);
  FZip = std::make_unique<TZCompressionStream>(*FMemory, kZLevel, kZWindowBits, kZMemLevel);
}

// Defined here, where the stream types are complete. FZip is declared after FMemory and so is
// destroyed first, while the stream it writes to still exists.
TMemoryResourceWriter::~TMemoryResourceWriter() = default;

TMemoryStream& TMemoryResourceWriter::GetMemory() {
  // A null FZip marks the data as finished: Put checks for it, and a second call returns the same
  // stream without finishing again.
  if (FZip) {
    FZip->Finish();
    FZip.reset();
  }
  return *FMemory;
}

void TMemoryResourceWriter::Put(const void* AData, std::int64_t ASize) {
  TV_ASSERT(FZip, "Value written after GetMemory");
  FZip->WriteBuffer(AData, ASize);
}

void TMemoryResourceWriter::DoWriteString(std::string_view AName, std::string_view AValue) {
  // The count is in bytes, not characters, and an empty text is just a count of 0. AValue must be
  // UTF-8, since TakeString refuses anything else.
  DoWriteInt64({}, static_cast<std::int64_t>(AValue.size()));
  if (!AValue.empty()) Put(AValue.data(), static_cast<std::int64_t>(AValue.size()));
}

void TMemoryResourceWriter::DoWriteBool(std::string_view AName, bool AValue) {
  const std::uint8_t byte = AValue ? 1 : 0;
  Put(&byte, 1);
}

void TMemoryResourceWriter::DoWriteInt64(std::string_view AName, std::int64_t AValue) {
  std::uint8_t bytes[10];
  Put(bytes, EncodeInteger(AValue, bytes));
}

void TMemoryResourceWriter::DoWriteReal(std::string_view AName, float AValue) {
  const auto bits = std::bit_cast<std::uint32_t>(AValue);
  // Split by shifts, low byte first, so the result does not depend on the machine's byte order:
  // 1.0 is 0x3F800000 and is stored as 00 00 80 3F.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                 static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  Put(bytes, 4);
}

void TMemoryResourceWriter::DoWriteStrArray(std::string_view AName, std::span<const std::string> AValue) {
  // Replaces the inherited joining with ",", so items that contain commas or are empty come back
  // unchanged.
  DoWriteInt64({}, static_cast<std::int64_t>(AValue.size()));
  for (const std::string& item : AValue) DoWriteString({}, item);
}

// ---------------------------------------------------------------------------------------
TMemoryResourceReader::TMemoryResourceReader(const void* AData, std::int64_t ASize) {
  // A null AData is accepted only together with a size of 0.
  if (ASize < 0 || (!AData && ASize > 0)) throw EArgumentOutOfRangeException();
  FMemory = std::make_unique<TMemoryViewStream>(AData, ASize);
  FZip = std::make_unique<TZDecompressionStream>(FMemory.get(), false, kZWindowBits);
}

TMemoryResourceReader::TMemoryResourceReader(std::unique_ptr<TStream> AMemory) : FMemory(std::move(AMemory)) {
  FZip = std::make_unique<TZDecompressionStream>(FMemory.get(), false, kZWindowBits);
}

TMemoryResourceReader::~TMemoryResourceReader() = default;

// Fills ABuffer completely or raises; a request may span several refills, and a short read from
// the decompressor just leads to another one.
void TMemoryResourceReader::Take(void* ABuffer, std::int64_t ACount) {
  auto* at = static_cast<std::uint8_t*>(ABuffer);
  while (ACount > 0) {
    if (FBufferPos == FBufferSize) {
      // Never inflated past the limit: a small message may unpack to gigabytes.
      const std::int64_t room = FLimits.Total - FInflated;
      // Raised only when more bytes are needed, so data of exactly Total bytes can still be read
      // to its end.
      if (room <= 0) throw EReadError("The stream is larger than allowed");
      const std::int64_t want = std::min(kPieceSize, room);
      if (!FBuffer) FBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(kPieceSize));
      const std::int64_t got = FZip->Read(FBuffer.get(), want);
      // The buffer is marked empty before the error below is raised, so a later call cannot hand
      // out old bytes.
      FBufferSize = static_cast<std::size_t>(std::max<std::int64_t>(got, 0));
      FBufferPos = 0;
      if (got <= 0) throw EReadError();
      // Counts bytes as they enter the buffer, so Inflated can run ahead of what the values have
      // used.
      FInflated += got;
    }
    const std::size_t piece = std::min(static_cast<std::size_t>(ACount), FBufferSize - FBufferPos);
    std::copy_n(FBuffer.get() + FBufferPos, piece, at);
    FBufferPos += piece;
    at += piece;
    ACount -= static_cast<std::int64_t>(piece);
  }
}

std::uint8_t TMemoryResourceReader::TakeByte() {
  std::uint8_t byte;
  Take(&byte, 1);
  return byte;
}

std::int64_t TMemoryResourceReader::TakeInt64() {
  std::uint8_t byte = TakeByte();
  const bool negative = (byte & 0x40) != 0;
  std::uint64_t magnitude = byte & 0x3F;
  // Here count is the number of bytes read so far. The bytes 0x82 0x2C give 2, then 2 * 128 + 44 =
  // 300.
  for (int count = 1; byte & 0x80; ++count) {
    // Ten bytes at most, and the magnitude must stay within 63 bits.
    if (count == 10 || (magnitude >> 56) != 0) throw EReadError("Invalid integer in the stream");
    byte = TakeByte();
    magnitude = (magnitude << 7) | (byte & 0x7F);
  }
  const auto value = static_cast<std::int64_t>(magnitude);
  return negative ? ~value : value;
}

std::int32_t TMemoryResourceReader::TakeCount() {
  const std::int32_t count = RangeChecked32(TakeInt64());
  if (count < 0) throw EReadError("Negative count in the stream");
  return count;
}

std::string TMemoryResourceReader::TakeString() {
  const std::int32_t count = TakeCount();
  // Checked before anything is allocated; a string of exactly the limit passes.
  if (count > FLimits.String) throw EReadError("A string in the stream is longer than allowed");
  std::string result;
  // Grows only as data arrives: 100000 bytes are taken as 65536 and then 34464, so a false count
  // fails after at most one piece too many.
  while (static_cast<std::int64_t>(result.size()) < count) {
    const std::size_t done = result.size();
    const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(kPieceSize, count - static_cast<std::int64_t>(done)));
    result.resize(done + piece);
    Take(result.data() + done, static_cast<std::int64_t>(piece));
  }
  // Checked on the whole text, because a character of several bytes may straddle two pieces.
  if (!IsValidUTF8(result)) throw EReadError("Invalid UTF-8 text in the stream");
  return result;
}

std::string TMemoryResourceReader::ReadStrWithDefault(std::string_view, std::string_view) { return TakeString(); }

std::vector<std::string> TMemoryResourceReader::ReadStrArray(std::string_view) {
  const std::int32_t count = TakeCount();
  std::vector<std::string> result;  // grows with the items really present
  for (std::int32_t i = 0; i < count; ++i) result.push_back(TakeString());
  return result;
}

std::int32_t TMemoryResourceReader::DoReadInt(std::string_view, std::int32_t) { return RangeChecked32(TakeInt64()); }
std::int64_t TMemoryResourceReader::DoReadInt64(std::string_view, std::int64_t) { return TakeInt64(); }

bool TMemoryResourceReader::DoReadBool(std::string_view, bool) {
  const std::uint8_t byte = TakeByte();
  if (byte > 1) throw EReadError("Invalid Boolean in the stream");
  return byte == 1;
}

float TMemoryResourceReader::DoReadReal(std::string_view, float) {
  std::uint8_t bytes[4];
  Take(bytes, 4);
  return std::bit_cast<float>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                              static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Writing through a reader raises, so ProcessValue called with ADoRead false fails here instead of
// losing the value.
void TMemoryResourceReader::DoWriteString(std::string_view, std::string_view) { RaiseWrite(); }
void TMemoryResourceReader::DoWriteBool(std::string_view, bool) { RaiseWrite(); }
void TMemoryResourceReader::DoWriteInt64(std::string_view, std::int64_t) { RaiseWrite(); }
void TMemoryResourceReader::DoWriteReal(std::string_view, float) { RaiseWrite(); }

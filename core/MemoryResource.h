#pragma once
// The compressed binary form of the named-value stream: values without names, in write
// order, in one zlib stream (level 9, window 15), after an optional raw prefix. It carries
// game events and game states between the machines of a network game, so writer and reader
// must make the same sequence of calls.
//
// Encodings: Boolean 1 byte; every integer 1 to 10 bytes (most significant first; first byte:
// bit 7 more follows, bit 6 negative, 6 bits of the magnitude; then 7 bits a byte, bit 7 more
// follows; a negative value stores its complement); real 4 bytes IEEE little-endian; string a
// byte count then its UTF-8 bytes; list of strings a count then each string.

#include <climits>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameStream.h"

class TStream;
class TMemoryStream;
class TZCompressionStream;
class TZDecompressionStream;

class TMemoryResourceWriter : public TWriteOnlyValues {
public:
  TMemoryResourceWriter();
  // The ASize bytes at AData go first, uncompressed.
  TMemoryResourceWriter(const void* AData, std::int64_t ASize);
  ~TMemoryResourceWriter() override;

  // Ends the compressed data and returns the prefix and it together; the writer keeps owning
  // the stream and nothing may be written afterwards.
  TMemoryStream& GetMemory();

protected:
  void DoWriteString(std::string_view AName, std::string_view AValue) override;
  void DoWriteBool(std::string_view AName, bool AValue) override;
  void DoWriteInt64(std::string_view AName, std::int64_t AValue) override;
  void DoWriteReal(std::string_view AName, float AValue) override;
  void DoWriteStrArray(std::string_view AName, std::span<const std::string> AValue) override;

private:
  void Put(const void* AData, std::int64_t ASize);
  std::unique_ptr<TMemoryStream> FMemory;
  std::unique_ptr<TZCompressionStream> FZip;
};

// Bounds a reader of outside input keeps: the most bytes the data may inflate to and the
// longest string. What would pass one raises EReadError before it is allocated.
struct TResourceReadLimits {
  std::int64_t Total = INT64_MAX;
  std::int32_t String = INT32_MAX;
};

// Reads the values back in the order they were written; the defaults given to the read
// slots are ignored. Malformed data raises: EReadError (data ends early, an integer longer
// than 10 bytes or beyond 64 bits, a negative count, text that is not UTF-8, a Boolean byte
// other than 0 or 1, data beyond the limits), ERangeError (a 32-bit value or count out of
// range), EZDecompressionError (corrupt compressed data). A count never allocates ahead of
// the data.
class TMemoryResourceReader : public THasAllValues {
public:
  // A view of ASize bytes at AData, which the caller keeps alive for the reader's lifetime.
  TMemoryResourceReader(const void* AData, std::int64_t ASize);
  // Takes AMemory over (CreateByStream) and reads from its current position.
  explicit TMemoryResourceReader(std::unique_ptr<TStream> AMemory);
  ~TMemoryResourceReader() override;

  // Set before the first read.
  void SetLimits(const TResourceReadLimits& ALimits) { FLimits = ALimits; }
  // The bytes inflated so far.
  std::int64_t Inflated() const { return FInflated; }

  std::vector<std::string> ReadStrArray(std::string_view AName) override;
  std::string ReadStrWithDefault(std::string_view AName, std::string_view ADefault) override;
  void BeginBlock(std::string_view ABlockName) override {}
  void EndBlock() override {}

protected:
  void DoWriteString(std::string_view AName, std::string_view AValue) override;
  void DoWriteBool(std::string_view AName, bool AValue) override;
  void DoWriteInt64(std::string_view AName, std::int64_t AValue) override;
  void DoWriteReal(std::string_view AName, float AValue) override;
  std::int32_t DoReadInt(std::string_view AName, std::int32_t ADefault) override;
  std::int64_t DoReadInt64(std::string_view AName, std::int64_t ADefault) override;
  bool DoReadBool(std::string_view AName, bool ADefault) override;
  float DoReadReal(std::string_view AName, float ADefault) override;

private:
  std::uint8_t TakeByte();
  void Take(void* ABuffer, std::int64_t ACount);
  std::int64_t TakeInt64();
  // A count of items or bytes: 32-bit (ERangeError) and not negative (EReadError).
  std::int32_t TakeCount();
  std::string TakeString();

  std::unique_ptr<TStream> FMemory;
  std::unique_ptr<TZDecompressionStream> FZip;
  // Decompressed bytes, FBufferPos up to FBufferSize not yet taken; one piece, made at the
  // first read and never zeroed (a small record would clear a whole piece for nothing).
  std::unique_ptr<std::uint8_t[]> FBuffer;
  std::size_t FBufferSize = 0;
  std::size_t FBufferPos = 0;
  TResourceReadLimits FLimits;
  std::int64_t FInflated = 0;
};

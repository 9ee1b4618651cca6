#pragma once
// Streams over other streams: the position-keyed coding of network saves, a read-only view
// from a position on, its bounded form, and a stream that closes further streams with it.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/Streams.h"

// The fixed text appended to a secret before it is digested into the coding key.
inline constexpr std::string_view kCodingStreamSalt = "TessvarCoding";
static_assert(kCodingStreamSalt.size() == 13);

// XOR of every byte with the key byte of its position modulo 16, so a coded stream can be
// read from any position and coding and decoding are one operation. The key is the MD5 of
// the secret's UTF-8 followed by kCodingStreamSalt; an empty secret codes nothing.
class TCodingStream : public TStream {
public:
  // Owns AStream and rewinds it to 0.
  TCodingStream(std::unique_ptr<TStream> AStream, std::string_view ASecret);

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  // Codes in pieces of 4096 bytes through a work buffer (the caller's buffer is never
  // changed); stops at the first piece the wrapped stream takes only in part and returns the
  // count taken.
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t GetSize() override;
  void SetSize(std::int64_t ANewSize) override;

private:
  static constexpr std::int64_t kPieceSize = 4096;
  void Code(std::uint8_t* AData, std::int64_t ACount, std::int32_t AOffset) const;

  std::vector<std::uint8_t> FSecret;  // the key; empty: no coding
  std::int32_t FOffset = 0;           // key index of the byte at the current position
  std::unique_ptr<TStream> FStream;
  std::array<std::uint8_t, kPieceSize> FWork;
};

// A read-only view of another stream from the position it had when the view was made.
class TStreamCover : public TStream {
public:
  TStreamCover(TStream* AStream, bool AOwned);
  ~TStreamCover() override;

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t GetSize() override;

  // Views the same stream from the same place as ACover; the view never takes ownership.
  virtual void Assign(const TStreamCover& ACover);
  // Views AStream from its current position (a stream owned before is freed).
  virtual void ReconectStream(TStream* AStream, bool AOwned);

  std::int64_t BeginPosition() const { return FBeginPosition; }
  TStream* OwnStream() const { return FOwnStream; }

protected:
  // Moves the viewed stream to where this view stands.
  void FixPosition();

  TStream* FOwnStream = nullptr;
  bool FOwned = false;
  std::int64_t FBeginPosition = 0;
  std::int64_t FCurrentOffset = 0;  // relative to FBeginPosition
};

// The first FBoundSize bytes of a view; a seek outside them leaves the position.
class TPartialStream : public TStreamCover {
public:
  TPartialStream(TStream* AMainStream, std::int64_t ASize, bool AOwned);

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t GetSize() override { return FBoundSize; }

private:
  std::int64_t FBoundSize;
};

// Forwards everything to its main stream and frees, with it, the further streams whose
// lifetime must end with it (first the main stream, then the others in order).
class TStreamAgregator : public TStream {
public:
  TStreamAgregator(std::unique_ptr<TStream> AMainStream, std::vector<std::unique_ptr<TStream>> AStreams);
  ~TStreamAgregator() override;

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override { return FMainStream->Read(ABuffer, ACount); }
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override { return FMainStream->Write(ABuffer, ACount); }
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override { return FMainStream->Seek(AOffset, AOrigin); }
  std::int64_t GetSize() override { return FMainStream->GetSize(); }
  void SetSize(std::int64_t ANewSize) override { FMainStream->SetSize(ANewSize); }

private:
  std::vector<std::unique_ptr<TStream>> FStreams;
  std::unique_ptr<TStream> FMainStream;
};

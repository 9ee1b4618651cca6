/*
 * Wraps streams in other streams. TCodingStream XORs what passes through with a repeating key tied
 * to the position. TStreamCover shows a stream read-only from the position it had when attached,
 * and TPartialStream limits that view to a fixed size; both keep their own offset and move the
 * wrapped stream only when needed. TStreamAgregator holds a main stream together with others and
 * controls the order in which they are destroyed.
 */
#include "core/StreamAdapters.h"

#include <algorithm>
#include <string>

#include "core/Hashes.h"
#include "core/SysUtils.h"

namespace {
constexpr std::int32_t kKeySize = 16;

// The key byte depends on the absolute position alone: position 35 uses key byte 3. That is why
// any part can be decoded without reading what precedes it.
std::int32_t KeyIndex(std::int64_t APosition) { return static_cast<std::int32_t>(APosition % kKeySize); }
}  // namespace

TCodingStream::TCodingStream(std::unique_ptr<TStream> AStream, std::string_view ASecret) : FStream(std::move(AStream)) {
  // Coding counts from the wrapped stream's first byte, so the position it arrives with is
  // dropped.
  FStream->SetPosition(0);
  // With an empty secret FSecret stays empty, and Read and Write pass the data through unchanged.
  if (!ASecret.empty()) {
    std::string salted(ASecret);
    salted.append(kCodingStreamSalt);
    const TMD5Digest key = MD5(salted);
    FSecret.assign(key.begin(), key.end());
  }
}

// XOR is its own inverse, so the same routine encodes and decodes. FSecret must not be empty here;
// both callers check that.
void TCodingStream::Code(std::uint8_t* AData, std::int64_t ACount, std::int32_t AOffset) const {
  for (std::int64_t i = 0; i < ACount; ++i) {
    AData[i] ^= FSecret[AOffset];
    AOffset = (AOffset + 1) % kKeySize;
  }
}

std::int64_t TCodingStream::Read(void* ABuffer, std::int64_t ACount) {
  const std::int64_t got = FStream->Read(ABuffer, ACount);
  if (!FSecret.empty() && got > 0) {
    Code(static_cast<std::uint8_t*>(ABuffer), got, FOffset);
    // Advances by the bytes really read: from index 10, 20 bytes lead to 30 % 16 = 14.
    FOffset = static_cast<std::int32_t>((FOffset + got) % kKeySize);
  }
  return got;
}

std::int64_t TCodingStream::Write(const void* ABuffer, std::int64_t ACount) {
  if (FSecret.empty()) return FStream->Write(ABuffer, ACount);
  const auto* source = static_cast<const std::uint8_t*>(ABuffer);
  std::int64_t total = 0;
  while (total < ACount) {
    // The caller's buffer is const, so each piece is coded in FWork, which must hold kPieceSize
    // bytes.
    const std::int64_t piece = std::min(kPieceSize, ACount - total);
    std::copy_n(source + total, piece, FWork.data());
    Code(FWork.data(), piece, FOffset);
    const std::int64_t put = std::max<std::int64_t>(FStream->Write(FWork.data(), piece), 0);
    // Only what the wrapped stream took moves the key index on.
    FOffset = static_cast<std::int32_t>((FOffset + put) % kKeySize);
    total += put;
    // A short or failed write ends the loop, and the caller sees it as a total below ACount.
    if (put < piece) break;
  }
  return total;
}

std::int64_t TCodingStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  const std::int64_t position = FStream->Seek(AOffset, AOrigin);
  // Taken from the position the stream reports, which need not be the one asked for.
  FOffset = KeyIndex(position);
  return position;
}

std::int64_t TCodingStream::GetSize() { return FStream->GetSize(); }

void TCodingStream::SetSize(std::int64_t ANewSize) {
  FStream->SetSize(ANewSize);
  // Resizing may move the wrapped stream's position, so the key index is taken afresh.
  FOffset = KeyIndex(FStream->Position());
}

// ---------------------------------------------------------------------------------------
TStreamCover::TStreamCover(TStream* AStream, bool AOwned) { ReconectStream(AStream, AOwned); }

TStreamCover::~TStreamCover() {
  if (FOwned) delete FOwnStream;
}

void TStreamCover::ReconectStream(TStream* AStream, bool AOwned) {
  // Read before anything is deleted or changed, so an exception here leaves the view as it was.
  const std::int64_t begin = AStream->Position();
  if (FOwned && FOwnStream != AStream) delete FOwnStream;
  FOwnStream = AStream;
  FOwned = AOwned;
  FBeginPosition = begin;
  FCurrentOffset = 0;
}

void TStreamCover::Assign(const TStreamCover& ACover) {
  if (&ACover == this) return;
  if (FOwned && FOwnStream != ACover.FOwnStream) delete FOwnStream;
  FOwnStream = ACover.FOwnStream;
  // The stream is shared but not owned by this view, so its owner must keep it alive as long as
  // this view uses it.
  FOwned = false;
  FBeginPosition = ACover.FBeginPosition;
  FCurrentOffset = ACover.FCurrentOffset;
}

// Others may move the shared stream between calls, so the view's own offset decides where to read.
void TStreamCover::FixPosition() {
  const std::int64_t wanted = FBeginPosition + FCurrentOffset;
  if (FOwnStream->Position() != wanted) FOwnStream->Seek(wanted, TSeekOrigin::soBeginning);
}

std::int64_t TStreamCover::Read(void* ABuffer, std::int64_t ACount) {
  FixPosition();
  const std::int64_t got = FOwnStream->Read(ABuffer, ACount);
  if (got > 0) FCurrentOffset += got;
  return got;
}

std::int64_t TStreamCover::Write(const void*, std::int64_t) { throw ENotSupportedException("Write"); }

std::int64_t TStreamCover::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  switch (AOrigin) {
    case TSeekOrigin::soBeginning:
      FCurrentOffset = std::max<std::int64_t>(AOffset, 0);
      break;
    case TSeekOrigin::soCurrent:
      // Moving back is plain arithmetic, stopped at the view's start. Moving forward asks the
      // wrapped stream, so its own rule for seeking past the end applies.
      if (AOffset <= 0) {
        FCurrentOffset = std::max<std::int64_t>(FCurrentOffset + AOffset, 0);
      } else {
        FixPosition();
        FCurrentOffset = FOwnStream->Seek(AOffset, TSeekOrigin::soCurrent) - FBeginPosition;
      }
      break;
    case TSeekOrigin::soEnd:
      // Never before the view's beginning.
      FCurrentOffset = std::max<std::int64_t>(FOwnStream->Seek(AOffset, TSeekOrigin::soEnd) - FBeginPosition, 0);
      break;
  }
  return FCurrentOffset;
}

std::int64_t TStreamCover::GetSize() { return FOwnStream->GetSize() - FBeginPosition; }

// ---------------------------------------------------------------------------------------
TPartialStream::TPartialStream(TStream* AMainStream, std::int64_t ASize, bool AOwned)
    : TStreamCover(AMainStream, AOwned), FBoundSize(ASize) {}

std::int64_t TPartialStream::Read(void* ABuffer, std::int64_t ACount) {
  // With a bound of 10 and an offset of 8, a request for 5 bytes is cut to 2; at the bound it
  // becomes 0.
  const std::int64_t left = std::max<std::int64_t>(FBoundSize - FCurrentOffset, 0);
  return TStreamCover::Read(ABuffer, std::min(ACount, left));
}

std::int64_t TPartialStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  std::int64_t target = AOffset;
  if (AOrigin == TSeekOrigin::soCurrent) target = FCurrentOffset + AOffset;
  if (AOrigin == TSeekOrigin::soEnd) target = FBoundSize + AOffset;
  // A target outside the bounds is ignored, not clamped: at offset 4 of 10, seeking to 11 returns
  // 4. The bound itself is allowed, as the end position.
  if (target >= 0 && target <= FBoundSize) FCurrentOffset = target;
  return FCurrentOffset;
}

// ---------------------------------------------------------------------------------------
TStreamAgregator::TStreamAgregator(std::unique_ptr<TStream> AMainStream, std::vector<std::unique_ptr<TStream>> AStreams)
    : FStreams(std::move(AStreams)), FMainStream(std::move(AMainStream)) {}

TStreamAgregator::~TStreamAgregator() {
  // The main stream goes first, so the streams in FStreams still exist while its destructor runs.
  // The others follow in list order.
  FMainStream.reset();
  for (auto& stream : FStreams) stream.reset();
}

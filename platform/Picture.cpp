// Picture records, the choice of decoder and the frame walk of animations.
#include "platform/Picture.h"

#include <numeric>

#include "platform/PictureDecoders.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/Streams.h"

int PixelSizeOf(TPixelForm AForm) {
  switch (AForm) {
    case TPixelForm::pfGrey: return 1;
    case TPixelForm::pfGreyAlpha: return 2;
    case TPixelForm::pfRGB: return 3;
    case TPixelForm::pfRGBA: return 4;
  }
  return 0;
}

TPicture::TPicture(std::int32_t AWidth, std::int32_t AHeight, TPixelForm AForm)
    : FWidth(AWidth), FHeight(AHeight), FPixelForm(AForm) {
  TV_ASSERT(AWidth > 0 && AHeight > 0, "TPicture: empty size");
  FPixels.resize(static_cast<std::size_t>(AHeight) * RowSize());
}

std::vector<std::uint8_t> TPicture::TakePixels() {
  std::vector<std::uint8_t> pixels = std::move(FPixels);
  FPixels.clear();
  FWidth = FHeight = 0;
  return pixels;
}

std::int64_t CheckPictureSize(std::int64_t AWidth, std::int64_t AHeight, int APixelSize,
                              const TPictureLimits& ALimits, std::int64_t AUsedBytes) {
  if (AWidth <= 0 || AHeight <= 0) throw EInvalidGraphic(Format("Picture has no pixels (%d x %d)", AWidth, AHeight));
  if (AWidth > ALimits.MaxSide || AHeight > ALimits.MaxSide)
    throw EInvalidGraphic(
        Format("Picture of %d x %d is larger than the limit of %d", AWidth, AHeight, ALimits.MaxSide));
  // Both sides are below 2^31 here, so their product fits 64 bits; the bytes are compared by
  // division so that no product can wrap.
  const std::int64_t pixels = AWidth * AHeight;
  if (pixels > (ALimits.MaxBytes - AUsedBytes) / APixelSize)
    throw EInvalidGraphic(
        Format("Picture needs more than the limit of %d bytes of pixels", ALimits.MaxBytes));
  return pixels * APixelSize;
}

TPictureFile StillPictureFile(TPicture APicture) {
  TPictureFile file;
  file.Frames.push_back(std::move(APicture));
  file.Delays.push_back(0);
  return file;
}

TPictureKind PictureKindByExt(std::string_view AExt) {
  const std::string ext = LowerCase(AExt);
  if (ext == "bmp") return TPictureKind::pkBitmap;
  if (ext == "png") return TPictureKind::pkPNG;
  if (ext == "jpg" || ext == "jpeg") return TPictureKind::pkJPEG;
  if (ext == "gif") return TPictureKind::pkGIF;
  throw EInvalidGraphic(Format("Unknown picture file extension (.%s)", AExt));
}

TPictureFile DecodePicture(std::string_view AData, TPictureKind AKind, const TPictureLimits& ALimits) {
  switch (AKind) {
    case TPictureKind::pkBitmap: return DecodeBitmap(AData, ALimits);
    case TPictureKind::pkPNG: return DecodePng(AData, ALimits);
    case TPictureKind::pkJPEG: return DecodeJpeg(AData, ALimits);
    case TPictureKind::pkGIF: return DecodeGif(AData, ALimits);
  }
  throw EInvalidGraphic("Unsupported image format");
}

TPictureFile LoadPicture(TStream& AStream, TPictureKind AKind, const TPictureLimits& ALimits) {
  return DecodePicture(ReadPictureData(AStream, ALimits), AKind, ALimits);
}

std::string ReadPictureData(TStream& AStream, const TPictureLimits& ALimits) {
  // A file larger than every pixel it may hold is refused; the size of a packed stream is not
  // known in advance, so the bound is kept while reading.
  std::string data;
  std::vector<char> buffer(64 * 1024);
  for (std::int64_t got; (got = AStream.Read(buffer.data(), static_cast<std::int64_t>(buffer.size()))) > 0;) {
    data.append(buffer.data(), static_cast<std::size_t>(got));
    if (static_cast<std::int64_t>(data.size()) > ALimits.MaxBytes)
      throw EInvalidGraphic(Format("Picture file is larger than the limit of %d bytes", ALimits.MaxBytes));
  }
  return data;
}

std::int32_t ActualFrameIndex(const std::vector<std::uint32_t>& ADelays, std::int32_t ALastFrame,
                              std::uint32_t& ALastTime, std::uint32_t ACurrentTime) {
  const auto count = static_cast<std::int32_t>(ADelays.size());
  if (count == 0) return 0;
  const std::uint64_t cycle = std::accumulate(ADelays.begin(), ADelays.end(), std::uint64_t{0});
  if (cycle == 0) {  // no frame ever ends: show the first one
    ALastTime = ACurrentTime;
    return 0;
  }
  std::int32_t frame = ALastFrame >= 0 ? ALastFrame % count : 0;
  // A whole cycle ends on the frame it started from, so whole cycles are skipped at once.
  std::uint64_t elapsed = static_cast<std::uint32_t>(ACurrentTime - ALastTime) % cycle;
  while (elapsed >= ADelays[frame]) {
    elapsed -= ADelays[frame];
    frame = frame + 1 == count ? 0 : frame + 1;
  }
  ALastTime = ACurrentTime - static_cast<std::uint32_t>(elapsed);
  return frame;
}

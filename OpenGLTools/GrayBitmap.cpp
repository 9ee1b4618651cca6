#include "OpenGLTools/GrayBitmap.h"

#include <algorithm>

#include "core/Format.h"

TFontFace TFontData::Face() const {
  return TFontFace{FFont.Name(), FFont.Height(), FFont.Style().Contains(fsBold),
                   FFont.Style().Contains(fsItalic)};
}

void TGrayBitmap::Initialize() {
  FInitialized = true;
  FWidth = FHeight = 0;
  FPixels.clear();
}

void TGrayBitmap::Destroy() {
  FInitialized = false;
  FWidth = FHeight = 0;
  FPixels = {};
}

void TGrayBitmap::SetBound(std::int32_t AWidth, std::int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == FWidth) {
    FPixels.resize(static_cast<std::size_t>(AWidth) * AHeight, 0);
  } else {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(AWidth) * AHeight, 0);
    const std::int32_t width = std::min(AWidth, FWidth);
    for (std::int32_t y = 0; y < std::min(AHeight, FHeight); ++y)
      std::copy_n(FPixels.begin() + static_cast<std::ptrdiff_t>(y) * FWidth, width,
                  pixels.begin() + static_cast<std::ptrdiff_t>(y) * AWidth);
    FPixels = std::move(pixels);
  }
  FWidth = AWidth;
  FHeight = AHeight;
}

void TGrayBitmap::TextOut(char32_t ACode, std::int32_t X, std::int32_t Y) {
  if (!FFont) return;
  const TGlyphCoverage glyph = FFont->Render(ACode);
  const std::int32_t left = X + glyph.Left;
  const std::int32_t top = Y + glyph.Top;
  for (std::int32_t row = std::max(0, -top); row < glyph.Height && top + row < FHeight; ++row) {
    const std::uint8_t* source = glyph.Pixels.data() + static_cast<std::ptrdiff_t>(row) * glyph.Width;
    std::uint8_t* target = FPixels.data() + static_cast<std::ptrdiff_t>(top + row) * FWidth;
    for (std::int32_t column = std::max(0, -left); column < glyph.Width && left + column < FWidth;
         ++column)
      target[left + column] = std::max(target[left + column], source[column]);
  }
}

std::int32_t TGrayBitmap::GetPixelsCount(std::int32_t OffsetY) const {
  return std::max(FHeight - std::max(OffsetY, 0), 0) * FWidth;
}

std::int32_t TGrayBitmap::GetGrayscalePixels(std::span<std::uint8_t> Pixels,
                                             std::int32_t OffsetY) const {
  if (OffsetY >= FHeight) return 0;
  OffsetY = std::max(OffsetY, 0);
  const std::int32_t count = GetPixelsCount(OffsetY);
  if (Pixels.size() < static_cast<std::size_t>(count))
    throw EOutOfMemory(Format("Wrong buffer size. expected: %d, actual: %d", count,
                              static_cast<std::int64_t>(Pixels.size())));
  std::copy_n(FPixels.begin() + static_cast<std::ptrdiff_t>(OffsetY) * FWidth, count,
              Pixels.begin());
  return count;
}

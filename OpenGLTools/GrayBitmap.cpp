/*
 * Builds a picture of glyphs in memory: TextOut has the rasterizer render a character and merges
 * its coverage into the canvas, and GetGrayscalePixels hands out the rows from a given one down.
 * FInkedRows and FInkEnd record how far the canvas has been drawn on; SetBound and TextOut rely on
 * them to leave black memory untouched. No method here takes the lock itself, so the caller holds
 * it around them.
 */
#include "OpenGLTools/GrayBitmap.h"

#include <algorithm>
#include <cstring>

#include "core/Format.h"
#include "core/SysUtils.h"

TFontFace TFontData::Face() const {
  return TFontFace{FFont.Name(), FFont.Height(), FFont.Style().Contains(fsBold),
                   FFont.Style().Contains(fsItalic)};
}

void TGrayBitmap::Initialize() {
  FInitialized = true;
  FWidth = FHeight = FInkedRows = 0;
  FPixels.reset();
  FInkEnd.clear();
}

void TGrayBitmap::Destroy() {
  FInitialized = false;
  FWidth = FHeight = FInkedRows = 0;
  FPixels.reset();
  FInkEnd.clear();
}

void TGrayBitmap::SetBound(std::int32_t AWidth, std::int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  const std::size_t count = static_cast<std::size_t>(AWidth) * AHeight;
  std::unique_ptr<std::uint8_t[], TFree> pixels;
  if (count > 0) {
    // The old picture is released only after this succeeds, so a failed allocation leaves the
    // canvas as it was.
    pixels.reset(static_cast<std::uint8_t*>(std::calloc(count, 1)));
    if (!pixels) throw EOutOfMemory(Format("No memory for a glyph atlas of %d x %d pixels", AWidth, AHeight));
  }
  // Only rows that were drawn on are copied, so the black rest stays untouched.
  const std::int32_t width = std::min(AWidth, FWidth);
  const std::int32_t rows = std::min(AHeight, FInkedRows);
  // Row by row, since the old and new row widths may differ.
  for (std::int32_t y = 0; y < rows && width > 0; ++y)
    std::memcpy(pixels.get() + static_cast<std::ptrdiff_t>(y) * AWidth,
                FPixels.get() + static_cast<std::ptrdiff_t>(y) * FWidth, static_cast<std::size_t>(width));
  FPixels = std::move(pixels);
  FWidth = AWidth;
  FHeight = AHeight;
  FInkedRows = rows;
  FInkEnd.resize(static_cast<std::size_t>(AHeight));
}

void TGrayBitmap::TextOut(char32_t ACode, std::int32_t X, std::int32_t Y) {
  if (!FFont) return;
  const TGlyphCoverage glyph = FFont->Render(ACode);
  const std::int32_t left = X + glyph.Left;
  const std::int32_t top = Y + glyph.Top;
  const std::int32_t first = std::max(0, -left);
  const std::int32_t end = std::min(glyph.Width, FWidth - left);
  // Nothing would show: the glyph is empty or lies wholly left or right of the canvas. The clamp
  // below also needs first <= end.
  if (first >= end) return;
  for (std::int32_t row = std::max(0, -top); row < glyph.Height && top + row < FHeight; ++row) {
    const std::uint8_t* source = glyph.Pixels.data() + static_cast<std::ptrdiff_t>(row) * glyph.Width;
    std::uint8_t* target = FPixels.get() + static_cast<std::ptrdiff_t>(top + row) * FWidth;
    FInkedRows = std::max(FInkedRows, top + row + 1);
    // Black never drawn on is written without being read: reading memory the system has not
    // handed out yet maps its shared zero page, and the write after it then copies that page
    // and flushes every processor's address cache: a quarter of the time of a font's first pages.
    std::int32_t& inkEnd = FInkEnd[static_cast<std::size_t>(top + row)];
    // Columns before fresh may hold ink and keep the brighter value; the rest are plainly copied.
    // With inkEnd 10, left 8 and a glyph 6 wide, fresh is 2: columns 0 and 1 are merged, 2 to 5
    // copied, and inkEnd becomes 14.
    const std::int32_t fresh = std::clamp(inkEnd - left, first, end);
    for (std::int32_t column = first; column < fresh; ++column)
      target[left + column] = std::max(target[left + column], source[column]);
    std::copy(source + fresh, source + end, target + left + fresh);
    inkEnd = std::max(inkEnd, left + end);
  }
}

std::int32_t TGrayBitmap::GetPixelsCount(std::int32_t OffsetY) const {
  // A negative OffsetY counts as 0. A canvas 512 wide and 100 high has 10 * 512 = 5120 pixels from
  // row 90 on.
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
  std::copy_n(FPixels.get() + static_cast<std::ptrdiff_t>(OffsetY) * FWidth, count, Pixels.begin());
  return count;
}

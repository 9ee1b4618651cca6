#pragma once
// The font of a glyph atlas and the 8-bit canvas its glyphs are drawn on.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "CustomGraphicVCL/Graphics.h"
#include "platform/FontRasterizer.h"

// An owned copy of a font description.
class TFontData {
public:
  TFontData() = default;
  explicit TFontData(const TFont& AFont) { FFont.Assign(AFont); }
  TFontData(const TFontData& AFont) { FFont.Assign(AFont.FFont); }
  TFontData& operator=(const TFontData& AFont) {
    FFont.Assign(AFont.FFont);
    return *this;
  }

  const TFont& Font() const { return FFont; }
  TColor Color() const { return FFont.Color(); }
  void SetColor(TColor Value) { FFont.SetColor(Value); }
  std::int32_t Size() const { return FFont.Size(); }
  // What the rasterizer is asked for (underline and strike-out are not drawn into glyphs).
  TFontFace Face() const;

private:
  TFont FFont;
};

// A grey canvas, one byte per pixel, rows top first. Drawn, resized and read only under its
// lock (lock()/unlock(), so std::lock_guard works).
class TGrayBitmap {
public:
  void Initialize();
  bool IsInitialized() const { return FInitialized; }
  void Destroy();

  // The new size; the old picture stays in the top-left corner, new area is black.
  void SetBound(std::int32_t AWidth, std::int32_t AHeight);
  // The rasterizer TextOut draws with (not owned).
  void SetFont(TFontRasterizer* AFont) { FFont = AFont; }
  // Draws ACode white over what is there, its pen at X and its cell's top at Y.
  void TextOut(char32_t ACode, std::int32_t X, std::int32_t Y);

  void lock() { FLock.lock(); }
  void unlock() { FLock.unlock(); }

  std::int32_t GetWidth() const { return FWidth; }
  std::int32_t GetHeight() const { return FHeight; }
  // Pixels of the rows from OffsetY to the bottom (0 when none).
  std::int32_t GetPixelsCount(std::int32_t OffsetY) const;
  // Copies the rows from OffsetY to the bottom into Pixels and returns their pixel count;
  // raises EOutOfMemory "Wrong buffer size. expected: %d, actual: %d" when Pixels is shorter.
  std::int32_t GetGrayscalePixels(std::span<std::uint8_t> Pixels, std::int32_t OffsetY) const;
  // Every row, top first (nullptr when empty); read under the lock.
  const std::uint8_t* Pixels() const { return FPixels.get(); }

private:
  struct TFree {
    void operator()(std::uint8_t* APixels) const { std::free(APixels); }
  };

  bool FInitialized = false;
  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  // From calloc: an atlas is mostly black, and black the system has not yet handed out costs
  // no memory (rows are as wide as half the largest texture).
  std::unique_ptr<std::uint8_t[], TFree> FPixels;
  std::int32_t FInkedRows = 0;  // rows below this one were never drawn on
  // Per row, the column from which it was never drawn on (black); glyphs go left to right.
  std::vector<std::int32_t> FInkEnd;
  TFontRasterizer* FFont = nullptr;
  std::mutex FLock;
};

#pragma once
// Glyph rasterizing: one font at one pixel size measured and drawn as 8-bit coverage.
//
// The FreeType rasterizer finds families through fontconfig (fonts the game registered from its
// own files first) and falls back to DejaVu Sans. Tests install a deterministic fake
// (FakeFontRasterizer.h) with TFontRasterizerScope. A rasterizer is used by one thread at a
// time; creating rasterizers and registering fonts is safe from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/SysUtils.h"

// A font that cannot be found, read or sized.
TV_DECLARE_EXCEPTION(EFontError, Exception);

// What a font is asked for by.
struct TFontFace {
  std::string Name;         // family name
  std::int32_t Height = 0;  // pixels; negative: the em height, positive: ascent plus descent
  bool Bold = false;
  bool Italic = false;
  bool operator==(const TFontFace&) const = default;
};

// Vertical metrics in whole pixels.
struct TFontMetrics {
  std::int32_t Ascent = 0;           // baseline to the cell's top
  std::int32_t Descent = 0;          // baseline to the cell's bottom
  std::int32_t Height = 0;           // Ascent + Descent: the cell height
  std::int32_t ExternalLeading = 0;  // extra space the font asks for between lines
};

// Horizontal extent of one glyph: A from the pen to the black box, B the black box's width,
// C from its right edge to the next pen; the advance is A + B + C.
struct TGlyphABC {
  std::int32_t A = 0;
  std::uint32_t B = 0;
  std::int32_t C = 0;
};

// The coverage of one glyph (0 none, 255 full), rows top first.
struct TGlyphCoverage {
  std::int32_t Left = 0;  // first column, from the pen
  std::int32_t Top = 0;   // first row, from the cell's top
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint8_t> Pixels;  // Width × Height
};

class TFontRasterizer {
public:
  virtual ~TFontRasterizer() = default;
  virtual TFontMetrics Metrics() const = 0;
  // The family actually used (after fallback).
  virtual std::string FamilyName() const = 0;
  // Raises EFontError when the glyph cannot be loaded.
  virtual TGlyphABC ABCWidths(char32_t ACode) = 0;
  // Its Left equals ABCWidths(ACode).A and its Width ABCWidths(ACode).B.
  virtual TGlyphCoverage Render(char32_t ACode) = 0;
};

// A rasterizer for AFace from the installed maker; raises EFontError. The first one made for a
// face whose glyphs were prepared draws them from what was prepared.
std::unique_ptr<TFontRasterizer> CreateFontRasterizer(const TFontFace& AFace);

// Glyphs rendered ahead, for a program that knows its fonts before it can make their atlases
// (an atlas needs the rendering context, which comes with the window): the pages of ACodes
// (256 code points each) are rendered for AFace on the thread pool, by a rasterizer of the maker
// installed now, leaving one processor to the caller.
// A rasterizer that meets a prepared glyph first waits for the rendering, or renders it on its
// own thread when the pool has not started it yet; a glyph that failed is left to the
// rasterizer, which raises as it would have.
void PrepareFontGlyphs(const TFontFace& AFace, std::u32string_view ACodes);
// Drops the prepared glyphs no rasterizer took.
void DropPreparedFontGlyphs();

using TFontRasterizerMaker = std::function<std::unique_ptr<TFontRasterizer>(const TFontFace&)>;

// Installs another maker (tests: the fake) for its lifetime, then restores the previous one.
class TFontRasterizerScope {
public:
  explicit TFontRasterizerScope(TFontRasterizerMaker AMaker);
  ~TFontRasterizerScope();
  TFontRasterizerScope(const TFontRasterizerScope&) = delete;
  TFontRasterizerScope& operator=(const TFontRasterizerScope&) = delete;

private:
  TFontRasterizerMaker FPrevious;
};

// The FreeType rasterizer, the maker installed when no scope is active.
std::unique_ptr<TFontRasterizer> CreateFreeTypeRasterizer(const TFontFace& AFace);

// Registers the font file AFontBytes (TrueType, OpenType, collections) for this process only;
// its families are found by name before the system's. Returns the family names it added;
// raises EFontError when FreeType cannot read it.
std::vector<std::string> AddPrivateFont(std::string AFontBytes);

#pragma once
// A rasterizer for tests: fixed metrics and box glyphs whose widths the test chooses, so
// layouts and atlas positions can be computed by hand.

#include <atomic>
#include <map>
#include <memory>

#include "platform/FontRasterizer.h"

// What every fake made by one maker looks like.
struct TFakeFontSettings {
  TFontMetrics Metrics{12, 4, 16, 2};
  TGlyphABC Glyph{1, 6, 1};               // every code point not in Glyphs
  std::map<char32_t, TGlyphABC> Glyphs;   // per code point
  char32_t FailingCode = 0;               // ABCWidths raises EFontError for it (0: none)
  std::atomic<bool> Hold{false};          // ABCWidths waits while set
  std::atomic<int> Created{0};            // fakes made so far
};

// A glyph is a box B wide and Ascent tall standing on the baseline, every pixel of it set to
// FakeGlyphInk(code).
class TFakeFontRasterizer final : public TFontRasterizer {
public:
  explicit TFakeFontRasterizer(std::shared_ptr<TFakeFontSettings> ASettings)
      : FSettings(std::move(ASettings)) {}
  TFontMetrics Metrics() const override { return FSettings->Metrics; }
  std::string FamilyName() const override { return "Fake"; }
  TGlyphABC ABCWidths(char32_t ACode) override;
  TGlyphCoverage Render(char32_t ACode) override;

private:
  std::shared_ptr<TFakeFontSettings> FSettings;
};

// The coverage value of every pixel of ACode's box: never 0, different for neighbours.
inline std::uint8_t FakeGlyphInk(char32_t ACode) { return static_cast<std::uint8_t>(1 + ACode % 255); }

// A maker for TFontRasterizerScope that makes fakes sharing ASettings.
TFontRasterizerMaker FakeFontRasterizerMaker(std::shared_ptr<TFakeFontSettings> ASettings);

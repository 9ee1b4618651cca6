/*
 * Answers glyph widths and box bitmaps straight from settings shared with the test, which may
 * change them after the rasterizer was made.
 */
#include "platform/FakeFontRasterizer.h"

#include <fmt/format.h>

#include <chrono>
#include <thread>

TGlyphABC TFakeFontRasterizer::ABCWidths(char32_t ACode) {
  while (FSettings->Hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The test for 0 keeps code point 0 usable when no failure is wanted.
  if (FSettings->FailingCode != 0 && ACode == FSettings->FailingCode)
    throw EFontError(fmt::format("Fake failure at U+{:04X}", static_cast<unsigned>(ACode)));
  const auto found = FSettings->Glyphs.find(ACode);
  return found != FSettings->Glyphs.end() ? found->second : FSettings->Glyph;
}

TGlyphCoverage TFakeFontRasterizer::Render(char32_t ACode) {
  // Going through ABCWidths makes Render wait on Hold and throw for FailingCode as well.
  const TGlyphABC abc = ABCWidths(ACode);
  TGlyphCoverage glyph;
  glyph.Left = abc.A;
  glyph.Top = 0;
  glyph.Width = static_cast<std::int32_t>(abc.B);
  glyph.Height = FSettings->Metrics.Ascent;
  // Each pixel gets the same ink: code 65 gives 1 + 65 % 255 = 66.
  glyph.Pixels.assign(static_cast<std::size_t>(glyph.Width) * glyph.Height, FakeGlyphInk(ACode));
  return glyph;
}

TFontRasterizerMaker FakeFontRasterizerMaker(std::shared_ptr<TFakeFontSettings> ASettings) {
  return [ASettings](const TFontFace&) -> std::unique_ptr<TFontRasterizer> {
    ++ASettings->Created;
    return std::make_unique<TFakeFontRasterizer>(ASettings);
  };
}

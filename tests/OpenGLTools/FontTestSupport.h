#pragma once
// A fixture for the glyph atlas and the fonts: the fake driver, the fake rasterizer (cell 16
// pixels, ascent 12, line 18, glyphs 8 pixels apart, the space 4), a log that any thread may
// write, and waits for the render task.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OpenGLTools/BitmapFont.h"
#include "platform/FakeFontRasterizer.h"
#include "tests/OpenGLTools/FakeGL.h"

class TFontTest : public testing::Test {
protected:
  TFontTest();
  ~TFontTest() override;

  // A font owned by the fixture (its texture released before it goes).
  TBitmapFont& MakeFont(std::u16string AStart = u"\uFFFD", std::int32_t AWidth = 4096,
                        std::int32_t AMaxHeight = 4096);
  // Hands finished tables over until the pages of ACodes are current; fails after 10 s.
  void WaitForPages(TBitmapFont& AFont, std::initializer_list<char32_t> ACodes);
  // Pumps the main thread's queue until the font says a table waits; fails after 10 s.
  void WaitForNotification(TBitmapFont& AFont);
  // Every glyph of APages lies in the uploaded texture where its coordinates point.
  void ExpectGlyphsWhereTheirCoordinatesPoint(const TBitmapFontBase& AFont, std::initializer_list<std::uint32_t> APages);
  // The log entries so far, "class|function|message".
  std::vector<std::string> Log() const;

  std::shared_ptr<TFakeFontSettings> Settings = std::make_shared<TFakeFontSettings>();
  TFakeGL Fake;

private:
  TFontRasterizerScope FScope;
  TOGLLogFunctionObj FPreviousLog;
  mutable std::mutex FLogLock;
  std::vector<std::string> FLog;
  std::vector<std::unique_ptr<TBitmapFont>> FFonts;
};

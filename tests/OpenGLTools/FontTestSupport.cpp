/*
 * Sets up fonts over a scripted rasterizer and a recorded driver, and checks the pixels they
 * upload. Fonts render on another thread, so the waits poll against a deadline while the main
 * thread drives the hand-over. The log is shared with those threads under a lock, and teardown has
 * to end the tasks and free the fonts before the things they use go away.
 */
#include "tests/OpenGLTools/FontTestSupport.h"

#include <chrono>
#include <thread>

#include "OpenGLTools/ShaderGenerator.h"
#include "core/Threads.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(10);

}  // namespace

// Settings and Fake are declared before FScope, so both exist when the rasterizer maker receives
// Settings.
TFontTest::TFontTest() : FScope(FakeFontRasterizerMaker(Settings)) {
  RegisterBackendPatterns(ProgramGenerator());
  Settings->Metrics = {12, 4, 16, 2};
  // The three parts add up to the advance: 1 + 6 + 1 = 8 pixels, and 0 + 0 + 4 = 4 for the space.
  Settings->Glyph = {1, 6, 1};
  Settings->Glyphs[U' '] = {0, 0, 4};
  FPreviousLog = SetLogFunction([this](const std::string& C, const std::string& F, const std::string& M) {
    std::lock_guard lock(FLogLock);
    FLog.push_back(C + "|" + F + "|" + M);
  });
}

TFontTest::~TFontTest() {
  Settings->Hold = false;  // so the fonts' tasks can end
  // Textures go first, because an atlas destroyed with its texture logs an assertion failure.
  for (auto& font : FFonts) font->FreeContext();
  FFonts.clear();
  // The installed function captures this fixture, so it is replaced before the members die, but
  // after the fonts have had their last chance to log.
  SetLogFunction(FPreviousLog);
  ProgramGenerator().FreeContext();
  FinalizeProgramGenerator();
}

TBitmapFont& TFontTest::MakeFont(std::u16string AStart, std::int32_t AWidth, std::int32_t AMaxHeight) {
  TFontData font;
  FFonts.push_back(std::make_unique<TBitmapFont>(font, AStart, AWidth, AMaxHeight));
  return *FFonts.back();
}

void TFontTest::WaitForPages(TBitmapFont& AFont, std::initializer_list<char32_t> ACodes) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    AFont.ActualizeState();
    bool all = true;
    for (const char32_t code : ACodes) all = all && AFont.GetCharInfo(code) != nullptr;
    if (all) return;
    // FAIL leaves only this function; the calling test runs on.
    if (std::chrono::steady_clock::now() > deadline) FAIL() << "the pages were not rendered";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void TFontTest::WaitForNotification(TBitmapFont& AFont) {
  bool notified = false;
  AFont.SetOnNeedSchedule([&](TObject* Sender) { notified = Sender == &AFont; });
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!notified) {
    TThread::CheckSynchronize(1);
    if (std::chrono::steady_clock::now() > deadline) break;
  }
  // The handler refers to a local variable, so it is removed before the assertion below can
  // return.
  AFont.SetOnNeedSchedule(nullptr);
  ASSERT_TRUE(notified) << "no table was reported ready";
}

void TFontTest::ExpectGlyphsWhereTheirCoordinatesPoint(const TBitmapFontBase& AFont,
                                                       std::initializer_list<std::uint32_t> APages) {
  ASSERT_FALSE(AFont.Textures().Textures().empty());
  const TFakeGL::TImage& image = Fake.Textures.at(AFont.Textures().Textures().front().Texture.Texture);
  const auto pixel = [&](long AX, long AY) -> int {
    // Coordinates outside the image give -1, which matches no expected pixel, so a bad coordinate
    // fails the check without reading out of bounds.
    if (AX < 0 || AY < 0 || AX >= image.Width || AY >= image.Height) return -1;
    return image.Pixels[static_cast<std::size_t>(AY * image.Width + AX)];
  };
  for (const std::uint32_t page : APages) {
    const TBitmapCharBlock* block = AFont.GetCharInfo(page << 8);
    ASSERT_NE(block, nullptr) << "page " << page;
    for (std::uint32_t i = 0; i < 256; ++i) {
      const char32_t code = (page << 8) + i;
      const TGlyphABC& abc = block->ABC[i];
      if (abc.B == 0) continue;
      const TTexPoint topLeft = block->TexCoord[i][1];
      const TTexPoint bottomRight = block->TexCoord[i][3];
      // The quad starts one pixel left of the ink. With 6 pixels of ink starting at x 16, it runs
      // from 15 to 23.
      const long left = std::lround(topLeft.S * image.Width) + 1;
      const long top = std::lround(topLeft.T * image.Height);
      ASSERT_EQ(std::lround(bottomRight.S * image.Width), left + static_cast<long>(abc.B) + 1)
          << "U+" << std::hex << static_cast<unsigned>(code);
      ASSERT_EQ(std::lround(bottomRight.T * image.Height), top + AFont.Height());
      const int ink = FakeGlyphInk(code);
      ASSERT_EQ(pixel(left, top), ink) << "U+" << std::hex << static_cast<unsigned>(code);
      // The last inked pixel: with ascent 12, ink covers the rows top to top + 11.
      ASSERT_EQ(pixel(left + abc.B - 1, top + Settings->Metrics.Ascent - 1), ink);
      ASSERT_EQ(pixel(left + abc.B, top), 0) << "the margin stays empty";
    }
  }
}

std::vector<std::string> TFontTest::Log() const {
  std::lock_guard lock(FLogLock);
  return FLog;
}

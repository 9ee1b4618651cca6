// The glyph atlas over the fake rasterizer and the fake driver: page requests, the render
// task, the hand-over and uploads, growth, failures, layout, and threads asking for pages
// while the main thread uploads.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "OpenGLTools/GLFunctions.h"
#include "core/Threads.h"
#include "tests/OpenGLTools/FontTestSupport.h"

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

using GlyphAtlasTest = TFontTest;

TEST_F(GlyphAtlasTest, MetricsAreKnownAtCreationAndStartPagesRenderInPopOrder) {
  // The three characters name the pages 255, 0 and 4, a page being the code shifted right by 8
  // bits.
  TBitmapFont& font = MakeFont(u"\uFFFDAБ");
  // Read before any task could have run: nothing waits on the render thread for them.
  EXPECT_EQ(font.Height(), 16);
  EXPECT_EQ(font.LineHeight(), 18);
  EXPECT_EQ(font.DefaultChar(), U'\uFFFD');
  // A finished table becomes current inside ActualizeState, which has not been called yet, so this
  // holds however fast the task is.
  EXPECT_EQ(font.GetCharInfo(U'A'), nullptr) << "nothing is current before the first hand-over";
  WaitForPages(font, {U'\uFFFD', U'A', U'Б'});

  // Pushed 255, 0, 4: popped 4, 0, 255. A page is 256 cells of 8 pixels: two fit in a row.
  const auto topLeft = [&](char32_t ACode) { return font.GetCharInfo(ACode)->TexCoord[ACode & 0xFF][1]; };
  EXPECT_EQ(topLeft(U'\u0400'), (TTexPoint{-1.0f / 4096, 0}));
  // The space has no black box: its cell is the 2 pixels of margin.
  EXPECT_EQ(topLeft(U'A'), (TTexPoint{(2048 + 64 * 8 + 2 - 1) / 4096.0f, 0}));
  // Page 4 takes 2048 pixels and page 0 takes 255 * 8 + 2 = 2042, together 4090. The next cell of
  // 8 would end at 4098, past the width of 4096, so page 255 moves to the row at y 18.
  EXPECT_EQ(topLeft(U'\uFFFD'), (TTexPoint{(0xFD * 8 - 1) / 4096.0f, 18 / 128.0f}))
      << "the third page starts a row one line lower; the atlas is the power of two above 4 cells";
  const TBitmapCharBlock* block = font.GetCharInfo(U'A');
  EXPECT_EQ(block->Width[65], 8);
  // The width is the advance, not the cell: the space moves the pen by 4 pixels although its cell
  // is 2 wide.
  EXPECT_EQ(block->Width[32], 4);
  // One past the last Unicode code point. Such a code raises, unlike a valid code whose page is
  // not there yet, which gives null.
  EXPECT_THROW(font.GetCharInfo(0x110000), ERangeError);
}

TEST_F(GlyphAtlasTest, TheFirstHandOverMakesTheWholeAtlasAndUploadsItsGlyphRowsOnceAsLuminance) {
  TBitmapFont& font = MakeFont(u"\uFFFDA");
  // Page 0 needs 2042 pixels and page 255 needs 2048, so the row ends at 4090 and 18 of the 128
  // texture rows hold glyphs.
  WaitForPages(font, {U'\uFFFD', U'A'});
  const std::vector<std::string> calls = Fake.TakeCalls();
  ASSERT_EQ(font.Textures().Textures().size(), 1u);
  const TTextureBlock& unit = font.Textures().Textures().front();
  EXPECT_EQ(unit.Index, GLenum(GL_TEXTURE0));
  // The texture name is read from the font, so the expected calls do not depend on which number
  // the fake hands out.
  const std::string name = std::to_string(unit.Texture.Texture);
  EXPECT_THAT(calls, ElementsAre("glGenTextures(1)=[" + name + "]", "glBindTexture(3553," + name + ")",
                                 "glPixelStorei(3317,1)", "glTexEnvi(8960,8704,8448)",
                                 "glTexParameteri(3553,10242,10497)", "glTexParameteri(3553,10243,10497)",
                                 "glTexParameteri(3553,10240,9728)", "glTexParameteri(3553,10241,9728)",
                                 "glTexImage2D(3553,0,32832,4096,128,0,6403,5121)",
                                 "glTexSubImage2D(3553,0,0,0,4096,18,6403,5121)"))
      << "both pages fit in the first row of cells; the blank rows below are not sent";
  ExpectGlyphsWhereTheirCoordinatesPoint(font, {0, 255});
  font.ActualizeState();
  EXPECT_THAT(Fake.TakeCalls(), IsEmpty()) << "nothing new: nothing uploaded";
}

TEST_F(GlyphAtlasTest, ANewPageUploadsOnlyTheCellRowsItChanged) {
  TBitmapFont& font = MakeFont(u"\uFFFDAБ");
  WaitForPages(font, {U'\uFFFD', U'A', U'Б'});
  // Empties the record, so that the calls checked below belong to page 5 alone.
  Fake.TakeCalls();
  font.AddNewLayer(5);
  WaitForPages(font, {U'\u0500'});
  // The row at y 18 holds 2048 pixels of page 255. Page 5 adds 2048 and ends exactly at 4096,
  // which still fits, so neither the rows above nor the texture size change.
  const std::string name = std::to_string(font.Textures().Textures().front().Texture.Texture);
  // Page 255 left off in the row at y 18; page 5 continues there and ends in it: rows 18 to 35.
  EXPECT_THAT(Fake.TakeCalls(), ElementsAre("glBindTexture(3553," + name + ")", "glPixelStorei(3317,1)",
                                            "glTexSubImage2D(3553,0,0,18,4096,18,6403,5121)"));
  ExpectGlyphsWhereTheirCoordinatesPoint(font, {0, 4, 5, 255});
}

TEST_F(GlyphAtlasTest, ANewPageInTheFirstCellRowUploadsTheWholeAtlasFromTheCanvas) {
  // Page 255 fills half of the first row; page 0 continues in that row, so every row changes.
  TBitmapFont& font = MakeFont(u"\uFFFD");
  // Page 255 is alone in the atlas and leaves 2048 pixels of its row free; page 0 needs 2042 of
  // them.
  WaitForPages(font, {U'\uFFFD'});
  Fake.TakeCalls();
  font.AddNewLayer(0);
  WaitForPages(font, {U'A'});
  const std::vector<std::string> calls = Fake.TakeCalls();
  // The size stays 4096 x 128, yet the image is specified again: a change that starts at row 0
  // takes the same path as a first upload.
  EXPECT_THAT(Matching(calls, "glTexImage2D"), ElementsAre("glTexImage2D(3553,0,32832,4096,128,0,6403,5121)"));
  EXPECT_THAT(Matching(calls, "glTexSubImage2D"), ElementsAre("glTexSubImage2D(3553,0,0,0,4096,18,6403,5121)"));
  ExpectGlyphsWhereTheirCoordinatesPoint(font, {0, 255});
}

TEST_F(GlyphAtlasTest, AFullAtlasDoublesAndKeepsEveryGlyphWhereItsCoordinatesPoint) {
  // 64 pixels wide: 8 cells a row, 32 rows of 18 pixels a page.
  TBitmapFont& font = MakeFont(u"\uFFFD", 64);
  WaitForPages(font, {U'\uFFFD'});
  // One page is 32 * 18 = 576 pixels high, which rounds up to the power of two 1024.
  EXPECT_THAT(Matching(Fake.TakeCalls(), "glTexImage2D"), ElementsAre("glTexImage2D(3553,0,32832,64,1024,0,6403,5121)"));
  ExpectGlyphsWhereTheirCoordinatesPoint(font, {255});
  font.AddNewLayer(0);
  // Page 0 also takes 32 rows in spite of its narrow space: that row holds 2 + 7 * 8 = 58 pixels,
  // and another cell would reach 66. Two pages need 1152 rows, more than 1024, so the height
  // doubles.
  WaitForPages(font, {U'A'});
  const std::vector<std::string> calls = Fake.TakeCalls();
  EXPECT_THAT(Matching(calls, "glTexImage2D"), ElementsAre("glTexImage2D(3553,0,32832,64,2048,0,6403,5121)"))
      << "a grown atlas is uploaded whole";
  EXPECT_THAT(Matching(calls, "glTexSubImage2D"), ElementsAre("glTexSubImage2D(3553,0,0,0,64,1152,6403,5121)"))
      << "from the top: 512 glyphs in 64 rows of cells";
  // Page 255 is checked again because its vertical coordinates are fractions of the height: a
  // glyph at y 18 goes from 18 / 1024 to 18 / 2048.
  ExpectGlyphsWhereTheirCoordinatesPoint(font, {0, 255});
}

TEST_F(GlyphAtlasTest, AReleasedTextureIsBuiltAgainFromTheWholeAtlas) {
  TBitmapFont& font = MakeFont(u"\uFFFDA");
  WaitForPages(font, {U'\uFFFD', U'A'});
  font.AddNewLayer(4);
  WaitForPages(font, {U'Ж'});  // the current table now holds only the rows it changed
  // Kept because the list of textures is empty after FreeContext, while the deletion must still
  // name this one.
  const GLuint first = font.Textures().Textures().front().Texture.Texture;
  Fake.TakeCalls();
  font.FreeContext();
  EXPECT_THAT(Fake.TakeCalls(), ElementsAre("glDeleteTextures(1,[" + std::to_string(first) + "])"));
  EXPECT_TRUE(font.Textures().Textures().empty());
  // No page was requested since the release, so this call has no new table to take over and must
  // rebuild the texture from what the atlas already holds.
  font.ActualizeState();
  EXPECT_THAT(Matching(Fake.TakeCalls(), "glTexImage2D"),
              ElementsAre("glTexImage2D(3553,0,32832,4096,128,0,6403,5121)"));
  ExpectGlyphsWhereTheirCoordinatesPoint(font, {0, 4, 255});
}

TEST_F(GlyphAtlasTest, ATableFinishedWhileTheTextureWasReleasedIsUploadedWhole) {
  TBitmapFont& font = MakeFont(u"\uFFFDA");
  WaitForPages(font, {U'\uFFFD', U'A'});
  // Left in the queue, this older notice would end WaitForNotification below before the task for
  // page 4 had finished.
  TThread::CheckSynchronize();  // the first table's notice
  font.AddNewLayer(4);
  font.ActualizeState();  // starts the task
  // Waits without calling ActualizeState, so the finished table stays untaken while the texture is
  // released.
  WaitForNotification(font);
  font.FreeContext();  // the finished table holds only its changed rows, and no texture is left
  Fake.TakeCalls();
  font.ActualizeState();
  const std::vector<std::string> calls = Fake.TakeCalls();
  EXPECT_THAT(Matching(calls, "glTexImage2D"), ElementsAre("glTexImage2D(3553,0,32832,4096,128,0,6403,5121)"));
  // Pages 0 and 255 share the first row of cells and page 4 has the second, so 2 * 18 = 36 rows
  // are sent. Sending just the changed rows would leave the first 18 blank in the new texture.
  EXPECT_THAT(Matching(calls, "glTexSubImage2D"), ElementsAre("glTexSubImage2D(3553,0,0,0,4096,36,6403,5121)"));
  ASSERT_NE(font.GetCharInfo(U'Ж'), nullptr);
  ExpectGlyphsWhereTheirCoordinatesPoint(font, {0, 4, 255});
}

// The task finishes just before the main thread reads its outcome: that very ActualizeState
// takes the table over. Were the outcome read twice, the table would be dropped and its
// pages, already popped, never rendered.
TEST_F(GlyphAtlasTest, ATaskFinishingAsTheMainThreadLooksHandsItsTableOver) {
  // Forces the narrow timing with two hooks: the main thread, about to take over, lets the task go
  // and then blocks until the task reports that it is done.
  class TLateAtlas final : public TBitmapFontBase {
  public:
    explicit TLateAtlas(std::atomic<bool>& AHold)
        : TBitmapFontBase(TFontData(), u"\uFFFDA", 4096, 4096, false), FHold(AHold) {
      // Started here and not earlier, because the task calls ReadyToToggle and needs the event,
      // which exists by the time this body runs.
      StartRenderTask();
    }
    // The wait must happen in this class: once its destructor ends, the event and the override
    // that the task uses are gone.
    ~TLateAtlas() override { WaitForRenderTask(); }

  protected:
    void ReadyToToggle() override { FFinished.SetEvent(); }
    void BeforeTakeOver() override {
      // The hold must be lifted before the wait, or the task would stay at its first glyph and the
      // wait would run its full 10 seconds.
      FHold = false;
      FFinished.WaitFor(10000);  // a task that never finishes fails the checks below
    }

  private:
    std::atomic<bool>& FHold;
    TEvent FFinished;
  };
  // Set before the atlas is built, since the constructor already starts the task.
  Settings->Hold = true;  // the task waits at its first glyph until the main thread looks
  TLateAtlas atlas(Settings->Hold);
  // Called once, with no retry loop: a second call could hide a table missed by the first.
  atlas.ActualizeState();
  EXPECT_NE(atlas.GetCharInfo(U'\uFFFD'), nullptr);
  EXPECT_NE(atlas.GetCharInfo(U'A'), nullptr);
  if (atlas.GetCharInfo(U'A')) ExpectGlyphsWhereTheirCoordinatesPoint(atlas, {0, 255});
  // The fixture does not own this atlas, so its texture is released here before the destructor
  // runs.
  atlas.FreeContext();
}

TEST_F(GlyphAtlasTest, AFailedUploadLogsThePagesItHeld) {
  Fake.FailingCall = "glTexImage2D";
  TBitmapFont& font = MakeFont(u"\uFFFDAБ");
  // The pages become current even though the upload reported an error, so this wait still
  // succeeds.
  WaitForPages(font, {U'\uFFFD', U'A', U'Б'});
  // 1282 is the fake's default FailingError, GL_INVALID_OPERATION. The pages are listed in
  // ascending order, not in the order 4, 0, 255 in which they were rendered.
  EXPECT_THAT(Log(), ElementsAre("TBitmapFontBase|FillTexture glTexImage2D [18] W:4096 H:128|OpenGL Error: 1282",
                                 "TBitmapFontBase|FillTexture|Filled char pages: 0, 4, 255"));
}

// A render task that fails is logged once; the pages made before stay in use and no further
// task starts.
TEST_F(GlyphAtlasTest, AFailedRenderTaskIsLoggedOnceAndDrawingGoesOn) {
  struct TCase {
    const char* Name;
    std::int32_t Width, MaxHeight;
    char32_t FailingCode;
    const char* Message;
  };
  // In both cases page 255 succeeds and page 0 fails, so each font has a usable page before its
  // failure.
  const TCase cases[] = {
      // One page needs 8 rows of 32 cells: 144 pixels; the second would need 288.
      {"the atlas reaches the largest texture", 256, 256, 0, "The glyph atlas is full at 256 x 256 pixels"},
      {"the rasterizer fails", 4096, 4096, U'Z', "Fake failure at U+005A"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The log grows across the cases; this count marks where the entries of the current one begin.
    const std::size_t logged = Log().size();
    Settings->FailingCode = c.FailingCode;
    TBitmapFont& font = MakeFont(u"\uFFFD", c.Width, c.MaxHeight);
    WaitForPages(font, {U'\uFFFD'});
    TPreparedText prepared;
    // Preparing the text is what asks for page 0, so the failing task comes from ordinary drawing
    // and not from a direct AddNewLayer.
    EXPECT_FALSE(font.PrepareText(TTextData{tlTop, taLeftJustify, "AZ"}, prepared)) << "requests page 0";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!font.RenderingFailed() && std::chrono::steady_clock::now() < deadline) font.ActualizeState();
    ASSERT_TRUE(font.RenderingFailed());
    // Asks for pages 1, 2 and 3 after the failure. If these calls still started tasks, a further
    // failure could add a second log entry.
    for (int i = 0; i < 3; ++i) {
      font.AddNewLayer(static_cast<std::uint32_t>(i + 1));
      font.ActualizeState();
    }
    Fake.TakeCalls();
    prepared.FreeContext();
    // Still incomplete, because page 0 did not arrive; both letters are laid out all the same.
    EXPECT_FALSE(font.PrepareText(TTextData{tlTop, taLeftJustify, "AZ"}, prepared));
    EXPECT_EQ(prepared.SymbolsCount, 2) << "drawn with the replacement glyph";
    EXPECT_THAT(Matching(Fake.TakeCalls(), "glTex"), IsEmpty());
    const std::vector<std::string> log = Log();
    // Keeps the render failures of this case, leaving out older entries and those of other
    // functions.
    const std::vector<std::string> failures = Matching({log.begin() + logged, log.end()}, "TBitmapFontBase|Initialize|");
    EXPECT_THAT(failures, ElementsAre(std::string("TBitmapFontBase|Initialize|") + c.Message));
    ExpectGlyphsWhereTheirCoordinatesPoint(font, {255});
    prepared.FreeContext();
    font.FreeContext();
    Settings->FailingCode = 0;
  }
}

TEST_F(GlyphAtlasTest, DestroyingTheFontWaitsForItsTaskAndDropsItsQueuedNotice) {
  // Declared outside the block because the handler refers to it and the queued notice outlives the
  // font.
  bool called = false;
  {
    TFontData data;
    std::u16string start = u"\uFFFD";
    // Adds pages 1 to 39 to page 255, 40 in all.
    for (char16_t page = 1; page < 40; ++page) start += static_cast<char16_t>(page << 8);
    TBitmapFont font(data, start, 4096, 4096);
    font.SetOnNeedSchedule([&](TObject*) { called = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Looks at the queue without pumping it, so the notice is still pending when the font is
    // destroyed.
    while (TThread::QueuedCount() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(TThread::QueuedCount(), 0u) << "the finished task queued its notice";
  }
  // Pumps the queue after the font is gone; a notice left in it would reach a destroyed object
  // here.
  TThread::CheckSynchronize();
  EXPECT_FALSE(called);
  TFontData data;
  // Five pages are queued and nothing waits for them. ActualizeState is not called, so there is no
  // texture to release first.
  TBitmapFont busy(data, u"\uFFFDAБ\u0500\u0600", 4096, 4096);  // destroyed while it renders
}

// A destructor may not raise: an atlas whose texture is still there says so in the log.
TEST_F(GlyphAtlasTest, DestroyingTheAtlasBeforeItsTextureWentIsLogged) {
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released ? "texture released" : "texture still there");
    const std::size_t logged = Log().size();
    {
      // A local font and not MakeFont: its destructor has to run inside this block, before the log
      // is read, and the fixture would release the texture itself.
      TBitmapFont font(TFontData(), u"\uFFFD", 4096, 4096);
      WaitForPages(font, {U'\uFFFD'});
      // Without a texture, the unreleased case would have nothing to complain about.
      ASSERT_FALSE(font.Textures().Textures().empty());
      if (released) font.FreeContext();
    }
    const std::vector<std::string> log = Log();
    const std::vector<std::string> added(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end());
    if (released)
      EXPECT_THAT(added, IsEmpty());
    else
      EXPECT_THAT(added, ElementsAre("TBitmapFontBase|Destroy|Assertion failure: the atlas texture was not released"));
  }
}

// Any thread may ask for pages while the main thread lays text out, hands tables over and
// uploads; every page asked for arrives, each glyph where its coordinates point.
TEST_F(GlyphAtlasTest, ThreadsRequestingPagesWhileTheMainThreadUploads) {
  // The 24 requested pages and page 255 go two to a row: 13 rows of 18 pixels, or 234. That is
  // more than the first height of 128, so the atlas also grows during this test.
  TBitmapFont& font = MakeFont(u"\uFFFD", 4096, 8192);
  std::atomic<int> running{4};
  // The threads count mismatches here, and the main thread checks the total after joining them.
  std::atomic<int> wrongHeights{0};
  std::vector<std::thread> requesters;
  for (unsigned seed = 1; seed <= 4; ++seed)
    requesters.emplace_back([&, seed] {
      // Fixed seeds give each thread the same sequence of pages on each run; the interleaving of
      // the threads still varies.
      std::mt19937 random(seed);
      for (int i = 0; i < 300; ++i) {
        // 4 * 300 = 1200 requests fall on 24 pages, so many name a page that is already queued,
        // being rendered or finished.
        font.AddNewLayer(random() % 24);
        if (font.LineHeight() != 18) ++wrongHeights;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      }
      --running;
    });
  TPreparedText prepared;
  // Runs until the four threads are done, and for 20 frames at least, in case they finish early.
  for (int frames = 0; running > 0 || frames < 20; ++frames) {
    prepared.FreeContext();
    // The result is ignored, since pages may still be missing; the call lays the text out with
    // whatever is current and asks for the rest.
    font.PrepareText(TTextData{tlTop, taLeftJustify, "Жa\u0501\u0601"}, prepared);
    TThread::CheckSynchronize(1);
  }
  for (std::thread& thread : requesters) thread.join();
  prepared.FreeContext();
  WaitForPages(font, {U'\uFFFD', U'a', U'Ж', 0x501, 0x601});
  // Page by page, so each one gets its own deadline.
  for (char32_t page = 0; page < 24; ++page) WaitForPages(font, {page << 8});
  EXPECT_EQ(wrongHeights, 0);
  ExpectGlyphsWhereTheirCoordinatesPoint(font, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                19, 20, 21, 22, 23, 255});
}

// ---- Layout ----

class LayoutTest : public TFontTest {
protected:
  // Advances of 12, 50 and 51 make the line widths in the table easy to add up. They are set
  // before a font exists, so its render task sees them.
  LayoutTest() {
    Settings->Glyphs[U'w'] = {0, 12, 0};
    Settings->Glyphs[U'x'] = {0, 50, 0};
    Settings->Glyphs[U'y'] = {0, 51, 0};
  }
};

struct TLayoutCase {
  const char* Name;
  std::u16string Text;
  bool Wrap;
  TTextAlign Align;
  std::int32_t MaxWidth;
  bool ByIndex;
  // By glyph, an end is the number of glyphs laid out so far, with breaks and dropped spaces left
  // out. By index, it is the UTF-16 index of the line's last character: "a\r\nb" gives 1, 2 by
  // glyph and 0, 3 by index.
  std::vector<std::int32_t> LineEnds;
  // The widest line in pixels, leading spaces included: "  aa" is 4 + 4 + 8 + 8 = 24.
  std::int32_t Widest;
  // One entry per line. For "  x" aligned right in 200 pixels, the line starts at 200 - 58 = 142;
  // by glyph the 8 pixels of leading spaces are added, giving 150.
  std::vector<std::int32_t> Offsets;
};

TEST_F(LayoutTest, LinesBreakWrapAndAlign) {
  // Reaching the maximum width already counts as too wide: "www wwwww" is 36 + 4 + 60 = 100, so
  // with a limit of 100 its second word moves down. Nine w are 108, so eight of them, 96, stay on
  // the line. Centring halves the rest as an integer: (200 - 51) / 2 = 74.
  const TLayoutCase cases[] = {
      {"CR LF is one break", u"a\r\nb", false, taLeft, 0, false, {1, 2}, 8, {0, 0}},
      {"CR CR is one break", u"a\r\rb", false, taLeft, 0, false, {1, 2}, 8, {0, 0}},
      {"LF LF are two", u"a\n\nb", false, taLeft, 0, false, {1, 1, 2}, 8, {0, 0, 0}},
      {"a glyph reaching the width moves its word down", u"www wwwww", true, taLeft, 100, false, {3, 8}, 60, {0, 0}},
      {"a word wider than the line breaks before the glyph reaching it", u"wwwwwwwww", true, taLeft, 100, false,
       {8, 9}, 96, {0, 0}},
      {"trailing spaces are not measured", u"aa  ", false, taLeft, 0, false, {2}, 16, {0}},
      {"leading spaces move the first glyph", u"  aa", false, taLeft, 0, false, {2}, 24, {8}},
      {"right", u"x", false, taRight, 200, false, {1}, 50, {150}},
      {"right after leading spaces", u"  x", false, taRight, 200, false, {1}, 58, {150}},
      {"centre", u"x", false, taCenterAlinment, 200, false, {1}, 50, {75}},
      {"centre rounds toward zero", u"y", false, taCenterAlinment, 200, false, {1}, 51, {74}},
      {"an emoji is one glyph", u"a\U0001F600b", false, taLeft, 0, false, {3}, 24, {0}},
      {"by index: a line break ends before itself", u"a\r\nb", false, taLeft, 0, true, {0, 3}, 8, {0, 0}},
      {"by index: a moved word leaves the line at its space", u"www wwwww", true, taLeft, 100, true, {3, 8}, 60,
       {0, 0}},
      {"by index: a long word ends before the glyph reaching the width", u"wwwwwwwww", true, taLeft, 100, true,
       {7, 8}, 96, {0, 0}},
      {"by index: leading spaces are left to the caret walk", u"  aa", false, taLeft, 0, true, {3}, 24, {0}},
      {"by index: right without the leading spaces", u"  x", false, taRight, 200, true, {2}, 58, {142}},
  };
  TBitmapFont& font = MakeFont(u"\uFFFDa\U0001F600");
  // Pages 255, 0 and 502 cover the characters in the table, so the layouts below must report
  // themselves complete.
  WaitForPages(font, {U'\uFFFD', U'a', U'\U0001F600'});
  for (const TLayoutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTextInfo info;
    const bool complete = c.ByIndex ? font.GetTextInfoByIndex(c.Text, info, c.Wrap, c.Align, c.MaxWidth, 4, 8)
                                    : font.GetTextInfo(c.Text, info, c.Wrap, c.Align, c.MaxWidth, 4, 8);
    EXPECT_TRUE(complete);
    EXPECT_THAT(info.LineEndSymbolIndex, ElementsAreArray(c.LineEnds));
    EXPECT_EQ(info.MaxWidth, c.Widest);
    std::vector<std::int32_t> offsets;
    for (const TLineInfo& line : info.LinesAlignment) {
      offsets.push_back(line.OffsetX);
      EXPECT_EQ(line.SpaceWidth, 4);
    }
    EXPECT_THAT(offsets, ElementsAreArray(c.Offsets));
    // By index the count is the text's length in UTF-16 units, by glyph the number of glyphs laid
    // out: 4 against 2 for "a\r\nb".
    EXPECT_EQ(info.SymbolsCount, c.ByIndex ? static_cast<std::int32_t>(c.Text.size()) : c.LineEnds.back());
  }
}

TEST_F(LayoutTest, AMissingPageIsRequestedMeasuredAsTheReplacementAndRenderedLater) {
  TBitmapFont& font = MakeFont(u"\uFFFDa");
  WaitForPages(font, {U'\uFFFD', U'a'});
  const std::u16string text = u"aЖ\U0001F600";
  TTextInfo info;
  EXPECT_FALSE(font.GetTextInfo(text, info, false, taLeft, 0));
  // The emoji is two UTF-16 units but one symbol. With the replacement's advance of 8 for both
  // missing glyphs, the width is 3 * 8 = 24.
  EXPECT_EQ(info.SymbolsCount, 3);
  EXPECT_EQ(info.MaxWidth, 24);
  WaitForPages(font, {U'Ж', U'\U0001F600'});  // pages 4 and 502 were asked for
  EXPECT_TRUE(font.GetTextInfo(text, info, false, taLeft, 0));
}

TEST_F(LayoutTest, TheAtlasWidthsNeedTheReplacementGlyphAndPageZero) {
  TBitmapFont& font = MakeFont(u"\uFFFD");
  TTextInfo info;
  EXPECT_TRUE(font.GetTextInfo(u"", info, false, taLeft, 0)) << "an empty text is laid out at once";
  EXPECT_THAT(info.LineEndSymbolIndex, IsEmpty());
  EXPECT_FALSE(font.GetTextInfo(u"a b", info, false, taLeft, 0)) << "no replacement glyph yet";
  // Without the replacement glyph there is nothing to measure with, so no line is produced, unlike
  // the later call that lacks just page 0.
  EXPECT_THAT(info.LineEndSymbolIndex, IsEmpty());
  WaitForPages(font, {U'\uFFFD'});
  EXPECT_FALSE(font.GetTextInfo(u"a b", info, false, taLeft, 0));
  EXPECT_EQ(info.MaxWidth, 24) << "without page 0 the space is as wide as the replacement glyph";
  // The test does not call AddNewLayer: page 0 arrives because laying out the text asked for it.
  WaitForPages(font, {U'a'});
  EXPECT_TRUE(font.GetTextInfo(u"a b", info, false, taLeft, 0));
  // With page 0 current the space has its own advance: 8 + 4 + 8 = 20.
  EXPECT_EQ(info.MaxWidth, 20);
}

// The atlas over the real rasterizer: DejaVu Sans's Latin and Cyrillic glyphs land in the
// uploaded texture.
TEST(GlyphAtlasDejaVu, LatinAndCyrillicGlyphsLandInTheTexture) {
  // Declared before the font, so the fake call table outlives it.
  TFakeGL fake;
  TFont description;
  description.SetName("DejaVu Sans");
  description.SetHeight(-16);
  TBitmapFont font(TFontData(description), u"\uFFFDAЖ", 2048, 4096);
  // Bounds and not exact values, because these metrics come from a real font.
  EXPECT_GE(font.Height(), 17);
  EXPECT_LE(font.LineHeight(), 24);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Both pages must be current, since the letters checked below lie in page 0 (A, g) and page 4
  // (Ж, я).
  while ((!font.GetCharInfo(U'Ж') || !font.GetCharInfo(U'A')) && std::chrono::steady_clock::now() < deadline)
    font.ActualizeState();
  ASSERT_NE(font.GetCharInfo(U'Ж'), nullptr);
  const TFakeGL::TImage& image = fake.Textures.at(font.Textures().Textures().front().Texture.Texture);
  for (const char32_t code : {U'A', U'g', U'Ж', U'я'}) {
    const TBitmapCharBlock* block = font.GetCharInfo(code);
    const TTexPoint topLeft = block->TexCoord[code & 0xFF][1];
    const TTexPoint bottomRight = block->TexCoord[code & 0xFF][3];
    // Takes the brightest pixel in the glyph's rectangle: a real outline has soft edges, so no
    // single pixel can be predicted, but a stroke should come close to 255. Coordinates pointing
    // at an empty part of the atlas would give 0.
    int ink = 0;
    for (long y = std::lround(topLeft.T * image.Height); y < std::lround(bottomRight.T * image.Height); ++y)
      for (long x = std::lround(topLeft.S * image.Width); x < std::lround(bottomRight.S * image.Width); ++x)
        ink = std::max<int>(ink, image.Pixels[static_cast<std::size_t>(y * image.Width + x)]);
    EXPECT_GT(ink, 200) << "U+" << std::hex << static_cast<unsigned>(code);
  }
  // The atlas would log an assertion failure if it were destroyed with its texture.
  font.FreeContext();
}

}  // namespace

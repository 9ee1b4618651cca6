// Text from the glyph atlas over the fake rasterizer and the fake driver: vertex data, index
// widths, the visible-line draws, caret placement, the text drawable and the font backend.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/TextureData.h"
#include "core/StrUtils.h"
#include "core/Threads.h"
#include "tests/OpenGLTools/FontTestSupport.h"
#include "tests/support/TestSupport.h"

using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// Checks text output by what reaches the fake driver. A test makes a font, waits until the glyph
// pages it needs are current, prepares a text into a vertex and an index buffer, and then reads
// the recorded GL calls or decodes the bytes stored under the buffer names. Taking the call log
// also empties it, so tests take it just before the step they measure. The later tests run the
// same path through a text drawable and through the font backend, where pages may arrive while the
// test polls.
template <typename T>
std::vector<T> Decode(const std::vector<std::uint8_t>& ABytes) {
  // The division drops trailing bytes that do not fill a whole value, so 10 bytes read as floats
  // give 2 values.
  std::vector<T> values(ABytes.size() / sizeof(T));
  std::memcpy(values.data(), ABytes.data(), values.size() * sizeof(T));
  return values;
}

// The defaults give left-justified text without wrapping. The tests here pass the string alone, so
// lines break only at its newlines.
TTextData Text(std::string AText, TAlignment AAlignment = taLeftJustify, bool AWrap = false,
               std::int32_t AMaxWidth = 0) {
  TTextData data;
  data.Text = std::move(AText);
  data.Alignment = AAlignment;
  data.WordWrap = AWrap;
  data.MaxWidth = AMaxWidth;
  data.Color = clRed;
  return data;
}

class BitmapFontTest : public TFontTest {
protected:
  // A font with pages 0, 4, 255 and 502 current.
  TBitmapFont& ReadyFont() {
    // A page is the code shifted right by 8 bits: a is in page 0, U+0416 in page 4, U+FFFD in page
    // 255 and U+1F600 in page 502.
    TBitmapFont& font = MakeFont(u"\uFFFDaЖ\U0001F600");
    WaitForPages(font, {U'\uFFFD', U'a', U'Ж', U'\U0001F600'});
    // Throws away the calls made while the pages were loaded, so a test's first TakeCalls shows
    // only its own work.
    Fake.TakeCalls();
    return font;
  }
  // The vertex floats and index bytes of a prepared text.
  std::vector<float> Vertices(const TPreparedText& APrepared) {
    return Decode<float>(Fake.Buffers.at(APrepared.Buffer.Elements().Elements()));
  }
  // Returns the fake's own bytes and not a copy, so read them before the buffer is freed.
  const std::vector<std::uint8_t>& IndexBytes(const TPreparedText& APrepared) {
    return Fake.Buffers.at(APrepared.Buffer.Indices().Indices());
  }
  // A text drawable on AFont, initialised and prepared once.
  static TRef<TTextObject> InitialisedText(TBitmapFont& AFont, const std::string& AText) {
    // InitContext has to come before ActualizeContext, which does the preparing. The result can
    // still be not ready if the font lacks one of the text's pages.
    TRef<TTextObject> text = MakeRef<TTextObject>(&AFont, Text(AText));
    text->InitContext();
    text->ActualizeContext();
    return text;
  }
};

TEST_F(BitmapFontTest, APreparedTextHoldsOneQuadPerGlyphInTheRowOfItsLine) {
  TBitmapFont& font = ReadyFont();
  TPreparedText prepared;
  EXPECT_TRUE(font.PrepareText(Text("  ab\ncd"), prepared));
  // Spaces and the line break get no quad, so only a, b, c and d count.
  EXPECT_EQ(prepared.SymbolsCount, 4);
  // The line ends are running totals of glyphs: the first line stops after glyph 2, the second
  // after glyph 4. Partial draws can find a line's quads from them.
  EXPECT_THAT(prepared.LineEndSymbolIndex, ElementsAre(2, 4));
  // The first line is the widest: two spaces of 4 and two glyphs of 8 make 24.
  EXPECT_EQ(prepared.MaxWidth, 24);
  const std::string indices = std::to_string(prepared.Buffer.Indices().Indices());
  const std::string vertices = std::to_string(prepared.Buffer.Elements().Elements());
  // One call makes both buffer names, the index buffer's first. The vertex data takes 4 glyphs * 4
  // corners * 16 bytes = 256, the indices 4 * 6 * 2 bytes = 48. Both bindings are set back to 0 at
  // the end, so later code does not write into these buffers by accident.
  EXPECT_THAT(Fake.TakeCalls(),
              ElementsAre("glGenBuffers(2)=[" + indices + "," + vertices + "]", "glBindBuffer(34962," + vertices + ")",
                          "glBufferData(34962,256,35044)", "glBindBuffer(34963," + indices + ")",
                          "glBufferData(34963,48,35044)", "glBindBuffer(34963,0)", "glBindBuffer(34962,0)"));
  EXPECT_EQ(prepared.Buffer.Indices().IndicesType(), GLenum(GL_UNSIGNED_SHORT));
  EXPECT_EQ(prepared.Buffer.Indices().IndicesCount(), 24);
  EXPECT_TRUE(prepared.Buffer.IsQuads());
  // Quad q uses corners 4q to 4q+3 as two triangles, 0 1 2 and 0 2 3, which share the diagonal
  // from corner 0 to corner 2.
  EXPECT_THAT(Decode<std::uint16_t>(IndexBytes(prepared)),
              ElementsAreArray<std::uint16_t>({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11, 12, 13, 14,
                                               12, 14, 15}));
  // Each quad: one pixel of margin around the black box (A 1, B 6), the cell 16 high, lines
  // 18 apart; the leading spaces (4 each) move the first line's glyphs.
  const std::vector<float> floats = Vertices(prepared);
  // 4 glyphs * 4 corners * 4 floats, the floats being x, y, s and t.
  ASSERT_EQ(floats.size(), 64u);
  const struct {
    char32_t Code;
    float Left, Top;
  } quads[] = {{U'a', 8, 0}, {U'b', 16, 0}, {U'c', 0, 18}, {U'd', 8, 18}};
  for (std::size_t q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    // TexCoord is indexed by the low byte of the code. These letters are in page 0, where the low
    // byte is the code itself.
    const auto& corners = font.GetCharInfo(quads[q].Code)->TexCoord[quads[q].Code];
    const float left = quads[q].Left, right = left + 8, top = quads[q].Top, bottom = top + 16;
    // The corners run top right, top left, bottom left, bottom right. Other tests rely on this
    // order when they read floats 6 and 7 of a quad as the texture coordinates of its top left
    // corner.
    EXPECT_THAT(std::vector<float>(floats.begin() + 16 * q, floats.begin() + 16 * (q + 1)),
                ElementsAre(right, top, corners[0].S, corners[0].T, left, top, corners[1].S, corners[1].T, left,
                            bottom, corners[2].S, corners[2].T, right, bottom, corners[3].S, corners[3].T));
  }
  prepared.FreeContext();
}

// A text asks for the pages of its own characters and no others; each glyph is then drawn from
// its own cell, an emoji from its surrogate pair.
TEST_F(BitmapFontTest, ATextAsksOnlyForThePagesOfItsCharacters) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::vector<std::uint32_t> Pages;  // ascending, with the replacement glyph's page 255
  };
  const TCase cases[] = {
      {"Latin", "Hello, World! 0-9 ~{}", {0, 255}},
      {"Cyrillic", "Hi Жук", {0, 4, 255}},
      {"emoji", "a\U0001F600b", {0, 255, 502}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own font, since pages loaded for an earlier case would otherwise show up
    // in this one's list.
    TBitmapFont& font = MakeFont();
    WaitForPages(font, {U'\uFFFD'});
    TPreparedText prepared;
    // The result is false because pages are missing, yet the call still asks for them. The buffers
    // are freed before the same variable is prepared again below.
    EXPECT_FALSE(font.PrepareText(Text(c.Text), prepared));
    prepared.FreeContext();
    // One task takes every page the text asked for.
    std::vector<char32_t> codes;
    // The loop has no step of its own because DecodeUTF8 moves pos past the character it reads,
    // which may take several bytes.
    for (std::size_t pos = 0; pos < c.Text.size();) {
      const char32_t code = DecodeUTF8(c.Text, pos);
      // Spaces get no quad. Leaving them out keeps codes[j] in step with quad j.
      if (code != U' ') codes.push_back(code);
    }
    for (const char32_t code : codes) WaitForPages(font, {code});
    std::vector<std::uint32_t> pages;
    // The first code of a page stands for the whole page, for example 0x400 for page 4. Counting
    // upwards gives the ascending order that the expected lists have.
    for (std::uint32_t page = 0; page < kCharPagesCount; ++page)
      if (font.GetCharInfo(page << 8)) pages.push_back(page);
    EXPECT_THAT(pages, ElementsAreArray(c.Pages));

    ASSERT_TRUE(font.PrepareText(Text(c.Text), prepared));
    ASSERT_EQ(prepared.SymbolsCount, static_cast<std::int32_t>(codes.size()));
    const std::vector<float> floats = Vertices(prepared);
    // Floats 6 and 7 of a quad hold the texture coordinates of its top left corner, so glyph 1 is
    // checked at floats 22 and 23. A glyph drawn from the wrong cell would differ here.
    for (std::size_t j = 0; j < codes.size(); ++j)
      EXPECT_EQ((TTexPoint{floats[16 * j + 6], floats[16 * j + 7]}),
                font.GetCharInfo(codes[j])->TexCoord[codes[j] & 0xFF][1])
          << "glyph " << j;
    prepared.FreeContext();
  }
}

// 16-bit indices reach 16383 glyphs; longer texts get 32-bit indices instead of failing.
TEST_F(BitmapFontTest, LongTextsAreDrawnWithWideIndices) {
  struct TCase {
    std::int32_t Glyphs;
    GLenum Type;
    std::int32_t Stride;
  };
  TBitmapFont& font = ReadyFont();
  // 16383 glyphs have 65532 corners and a last index of 65531. One glyph more makes 65536 corners,
  // and the font already changes to 32-bit indices there, although the last index is 65535.
  for (const TCase& c : {TCase{16383, GL_UNSIGNED_SHORT, 2}, TCase{16384, GL_UNSIGNED_INT, 4},
                         TCase{20000, GL_UNSIGNED_INT, 4}}) {
    SCOPED_TRACE(c.Glyphs);
    TPreparedText prepared;
    ASSERT_TRUE(font.PrepareText(Text(std::string(static_cast<std::size_t>(c.Glyphs), 'a')), prepared));
    EXPECT_EQ(prepared.Buffer.Indices().IndicesType(), c.Type);
    // Six indices a glyph: 16383 glyphs take 196596 bytes with 2-byte indices, 16384 take 393216
    // with 4-byte ones.
    EXPECT_EQ(IndexBytes(prepared).size(), static_cast<std::size_t>(c.Glyphs) * 6 * c.Stride);
    const std::uint32_t last = c.Stride == 2 ? Decode<std::uint16_t>(IndexBytes(prepared)).back()
                                             : Decode<std::uint32_t>(IndexBytes(prepared)).back();
    // The last triangle ends in the last corner of the last quad, so 20000 glyphs end at index
    // 79999. A narrowed index would have wrapped round to a smaller number.
    EXPECT_EQ(last, static_cast<std::uint32_t>(4 * c.Glyphs - 1));
    Fake.TakeCalls();
    font.Draw(0, 0, clWhite, prepared);
    EXPECT_THAT(Matching(Fake.TakeCalls(), "glDrawRangeElements"),
                ElementsAre("glDrawRangeElements(4,0," + std::to_string(4 * c.Glyphs) + "," +
                            std::to_string(6 * c.Glyphs) + "," + std::to_string(c.Type) + ",0)"));
    prepared.FreeContext();
  }
}

TEST_F(BitmapFontTest, DrawsSendTheProgramPlaceColourAndAtlas) {
  TBitmapFont& font = ReadyFont();
  TPreparedText prepared;
  font.PrepareText(Text("ab"), prepared);
  // The size is global and is read when the text is drawn. An unusual one shows that the Screen
  // uniform follows it, with the height negated.
  SetViewPortSize(640, 480);
  Fake.TakeCalls();
  font.Draw(5, 7, clRed, prepared);
  // Leaves the shared size at 1920 by 1080, so that 640 by 480 does not carry over into other
  // tests.
  SetViewPortSize(1920, 1080);
  const std::vector<std::string> calls = Fake.TakeCalls();
  // Looks the locations up by name, so the expected calls do not depend on the order in which the
  // fake driver numbers them.
  const auto uniform = [&](const char* AName) { return std::to_string(Fake.UniformLocations.at(AName)); };
  const std::string atlas = std::to_string(font.Textures().Textures().front().Texture.Texture);
  EXPECT_THAT(calls, Contains("glUniform1iv(" + uniform("Map") + ",1,[0])"));
  EXPECT_THAT(calls, Contains("glUniform4fv(" + uniform("Screen") + ",1,[640,-480,1,-1])"));
  EXPECT_THAT(calls, Contains("glUniform3fv(" + uniform("Offsets") + ",1,[5,7,1])"));
  EXPECT_THAT(calls, Contains("glUniform3fv(" + uniform("color") + ",1,[1,0,0])"));
  EXPECT_THAT(calls, Contains("glBindTexture(3553," + atlas + ")"));
  // Attribute 1 is the texture coordinate: two floats, 8 bytes into each 16-byte vertex, right
  // after x and y.
  EXPECT_THAT(calls, Contains("glVertexAttribPointer(1,2,5126,0,16,8)"));
  EXPECT_THAT(Matching(calls, "glDrawRangeElements"), ElementsAre("glDrawRangeElements(4,0,8,12,5123,0)"));
  prepared.FreeContext();
}

// Three lines of two glyphs, 18 pixels apart, drawn at Y 0.
TEST_F(BitmapFontTest, PartialDrawsKeepToTheLinesThatShow) {
  struct TCase {
    const char* Name;
    std::function<void(TBitmapFont&, const TPreparedText&)> Draw;
    std::vector<std::string> Expected;
  };
  // Each line has 8 corners and 12 indices, which take 24 bytes, and the lines start at Y 0, 18
  // and 36. A line starting exactly at the height is left out, so 18 shows one line and 20 shows
  // two. The frame from 20 to 40 misses the first line, so its draw starts at corner 8 and byte 24
  // and sends 24 indices for the other two.
  const TCase cases[] = {
      {"every line", [](TBitmapFont& F, const TPreparedText& P) { F.Draw(0, 0, clWhite, P); },
       {"glDrawRangeElements(4,0,24,36,5123,0)"}},
      {"a height of 20 shows two lines",
       [](TBitmapFont& F, const TPreparedText& P) { F.DrawWithSize(0, 0, clWhite, P, TSize(100, 20)); },
       {"glDrawRangeElements(4,0,16,24,5123,0)"}},
      {"a height of 18 shows one",
       [](TBitmapFont& F, const TPreparedText& P) { F.DrawWithSize(0, 0, clWhite, P, TSize(100, 18)); },
       {"glDrawRangeElements(4,0,8,12,5123,0)"}},
      {"no height shows none",
       [](TBitmapFont& F, const TPreparedText& P) { F.DrawWithSize(0, 0, clWhite, P, TSize(100, 0)); },
       {}},
      {"a frame over the lower two lines",
       [](TBitmapFont& F, const TPreparedText& P) { F.DrawWithFrame(0, 0, clWhite, P, TRect(0, 20, 100, 40)); },
       {"glDrawRangeElements(4,8,24,24,5123,24)"}},
      {"a frame over the first line",
       [](TBitmapFont& F, const TPreparedText& P) { F.DrawWithFrame(0, 0, clWhite, P, TRect(0, 0, 100, 10)); },
       {"glDrawRangeElements(4,0,8,12,5123,0)"}},
      {"a frame below the text",
       [](TBitmapFont& F, const TPreparedText& P) { F.DrawWithFrame(0, 0, clWhite, P, TRect(0, 60, 100, 80)); },
       {}},
  };
  TBitmapFont& font = ReadyFont();
  TPreparedText prepared;
  font.PrepareText(Text("ab\ncd\nef"), prepared);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Fake.TakeCalls();
    c.Draw(font, prepared);
    // An empty expected list requires that no draw call is made at all.
    EXPECT_THAT(Matching(Fake.TakeCalls(), "glDrawRangeElements"), ElementsAreArray(c.Expected));
  }
  prepared.FreeContext();
  TPreparedText empty;
  font.PrepareText(Text("   "), empty);
  Fake.TakeCalls();
  font.Draw(0, 0, clWhite, empty);
  EXPECT_THAT(Fake.TakeCalls(), IsEmpty()) << "no glyphs, nothing drawn";
}

// Glyphs advance 8, the space 4, lines 18 apart.
TEST_F(BitmapFontTest, TheCaretStandsNearestToAPointOrBeforeAnIndex) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::int32_t X, Y, Index;  // Index < 0: by point
    // The symbol position counts UTF-16 units, so the emoji takes two and b after it has index 3,
    // while the in-line position counts the emoji once and gives 2. On the second line the in-line
    // position includes the line break: index 4 in "ab\ncd" stands before d at X 8 and has in-line
    // position 2.
    TTextPosition Expected;    // symbol, line, in line, X, Y
  };
  // A point goes to the nearer edge of the glyph under it: a spans 0 to 8, so X 3 gives position 0
  // and X 5 gives position 1. The exact middle goes right, as X 2 in a space of width 4 shows.
  // Points outside the text and indices past its end are held to the nearest line or the end,
  // which for "ab cd" is X 4 * 8 + 4 = 36.
  const TCase cases[] = {
      {"left of the first glyph's middle", "ab cd", 3, 0, -1, {0, 0, 0, 0, 0}},
      {"right of it", "ab cd", 5, 0, -1, {1, 0, 1, 8, 0}},
      {"right of the last glyph", "ab cd", 100, 0, -1, {5, 0, 5, 36, 0}},
      {"above the text: line 0", "ab\ncd", 100, -30, -1, {2, 0, 2, 16, 0}},
      {"below the text: the last line", "ab\ncd", 100, 400, -1, {5, 1, 3, 16, 18}},
      {"among leading spaces", "  ab", 2, 0, -1, {1, 0, 1, 4, 0}},
      {"an index after an inner space", "ab cd", 0, 0, 3, {3, 0, 3, 20, 0}},
      {"an index past the end", "ab cd", 0, 0, 99, {5, 0, 5, 36, 0}},
      {"an index on the second line", "ab\ncd", 0, 0, 4, {4, 1, 2, 8, 18}},
      {"an index after an emoji", "a\U0001F600b", 0, 0, 3, {3, 0, 2, 16, 0}},
      {"leading spaces take the font's space", "  ab", 0, 0, 2, {2, 0, 2, 8, 0}},
  };
  TBitmapFont& font = ReadyFont();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTextPosition position =
        c.Index < 0 ? font.GetCursorPosition(Text(c.Text), c.X, c.Y) : font.GetCursorPosition(Text(c.Text), c.Index);
    EXPECT_EQ(position.SymbolPosition, c.Expected.SymbolPosition);
    EXPECT_EQ(position.LinePosition, c.Expected.LinePosition);
    EXPECT_EQ(position.InLinePosition, c.Expected.InLinePosition);
    EXPECT_EQ(position.X, c.Expected.X);
    EXPECT_EQ(position.Y, c.Expected.Y);
  }
}

TEST_F(BitmapFontTest, BeforeTheFirstPageNothingIsPreparedAndTheCaretStaysAtTheStart) {
  Settings->Hold = true;  // the first page stays in the making
  TBitmapFont& font = MakeFont();
  TPreparedText prepared;
  // Without even the replacement glyph's page there is nothing to show in place of a missing
  // glyph, so no buffers are made.
  EXPECT_FALSE(font.PrepareText(Text("ab"), prepared));
  EXPECT_EQ(prepared.SymbolsCount, 0);
  EXPECT_THAT(Matching(Fake.TakeCalls(), "glGenBuffers"), IsEmpty());
  const TTextPosition byPoint = font.GetCursorPosition(Text("ab"), 50, 50);
  EXPECT_EQ(byPoint, TTextPosition{});
  EXPECT_EQ(byPoint.X, 0);
  const TTextPosition byIndex = font.GetCursorPosition(Text("ab"), 2);
  // The index is kept, but X stays 0 because no glyph widths are known yet.
  EXPECT_EQ(byIndex, (TTextPosition{2, 0, 2, 0, 0}));
  EXPECT_EQ(font.GetCursorPosition(Text(""), 2), TTextPosition{}) << "an empty text";
  // Lets the held page go on before the fixture is torn down.
  Settings->Hold = false;
}

// ---- The text drawable ----

TEST_F(BitmapFontTest, AnEmptyTextIsReadyDrawsNothingAndMeasuresOnePixel) {
  TBitmapFont& font = ReadyFont();
  TRef<TTextObject> text = InitialisedText(font, "");
  EXPECT_TRUE(text->Ready());
  text->Draw(0, 0);
  text->DrawFrame(0, 0, TRect(0, 0, 10, 10));
  text->DrawWithSize(TPoint(0, 0), TSize(10, 10));
  // ReadyFont emptied the log before the drawable was made, so this also covers InitContext and
  // ActualizeContext: an empty text makes no buffers.
  EXPECT_THAT(Fake.TakeCalls(), IsEmpty());
  // Sizes are one pixel more than the text's extent, so an empty text measures 1 and two glyphs of
  // 8 measure 17.
  EXPECT_EQ(text->GetWidth(), 1);
  EXPECT_EQ(text->GetHeight(), 1);
  EXPECT_RAISES_MSG(text->DrawFigure(TPoint(), {}), ENotImplemented, "TTextObject.DrawFigure");
  text->FreeContext(nullptr);
}

TEST_F(BitmapFontTest, AGlyphFromAMissingPageShowsTheReplacementUntilItsPageArrives) {
  TBitmapFont& font = MakeFont(u"\uFFFDa");
  WaitForPages(font, {U'\uFFFD', U'a'});
  TRef<TTextObject> text = InitialisedText(font, "aЖ");
  EXPECT_FALSE(text->Ready());
  // Reads the buffer anew at each call, because preparing the text again replaces what the
  // drawable holds. The offset of 16 floats skips the first quad.
  const auto secondQuadTopLeft = [&] {
    const std::vector<float> floats = Vertices(text->Prepared());
    return TTexPoint{floats[16 + 6], floats[16 + 7]};
  };
  EXPECT_EQ(secondQuadTopLeft(), font.GetCharInfo(U'\uFFFD')->TexCoord[0xFD][1]);
  // The replacement glyph advances 8 like the others, so the width is 8 + 8 + 1.
  EXPECT_EQ(text->GetWidth(), 17);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Each ActualizeContext gives the drawable a chance to take in the arrived page and prepare
  // itself again. The deadline turns a page that never comes into a failed test instead of a hang.
  while (!text->Ready() && std::chrono::steady_clock::now() < deadline) {
    text->ActualizeContext();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(text->Ready());
  EXPECT_EQ(secondQuadTopLeft(), font.GetCharInfo(U'Ж')->TexCoord[U'Ж' & 0xFF][1]);
  Fake.TakeCalls();
  text->ActualizeContext();
  EXPECT_THAT(Fake.TakeCalls(), IsEmpty()) << "a ready text is not prepared again";
  text->FreeContext(nullptr);
}

TEST_F(BitmapFontTest, AColourChangeIsOnlyAUniform) {
  TBitmapFont& font = ReadyFont();
  TRef<TTextObject> text = InitialisedText(font, "ab");
  text->SetColor(clBlue);
  EXPECT_EQ(text->GetColor(), clBlue);
  Fake.TakeCalls();
  text->ActualizeContext();
  // Vertices hold only place and texture coordinates, so a new colour needs no buffer upload and
  // goes out with the next draw.
  EXPECT_THAT(Matching(Fake.TakeCalls(), "glBuffer"), IsEmpty());
  text->Draw(0, 0);
  EXPECT_THAT(Fake.TakeCalls(),
              Contains("glUniform3fv(" + std::to_string(Fake.UniformLocations.at("color")) + ",1,[0,0,1])"));
  text->FreeContext(nullptr);
}

TEST_F(BitmapFontTest, AReleasedTextIsPreparedAgainOnTheNextContext) {
  TBitmapFont& font = ReadyFont();
  TRef<TTextObject> text = InitialisedText(font, "ab");
  ASSERT_TRUE(text->Ready());
  text->FreeContext(nullptr);
  // The two buffers are deleted in separate calls, though a single glGenBuffers call made them
  // both.
  EXPECT_THAT(Matching(Fake.TakeCalls(), "glDeleteBuffers"), testing::SizeIs(2));
  EXPECT_FALSE(text->Ready());
  text->InitContext();
  text->ActualizeContext();
  EXPECT_TRUE(text->Ready());
  EXPECT_THAT(Matching(Fake.TakeCalls(), "glGenBuffers"), testing::SizeIs(1));
  EXPECT_EQ(text->GetWidth(), 17);
  // One line of 18 and the extra pixel.
  EXPECT_EQ(text->GetHeight(), 19);
  text->FreeContext(nullptr);
}

TEST_F(BitmapFontTest, TextDrawsAreBracketedByCheckpoints) {
  TBitmapFont& font = ReadyFont();
  TRef<TTextObject> text = InitialisedText(font, "ab");
  // An error already waiting when the draw starts is reported by the checkpoint before it, so it
  // is not blamed on the draw itself. The failure set for glDrawRangeElements below is caught by
  // the checkpoint after the draw.
  Fake.PendingErrors.push_back(GL_INVALID_VALUE);
  text->DrawFrame(0, 0, TRect(0, 0, 50, 50));
  Fake.FailingCall = "glDrawRangeElements";
  text->DrawWithSize(TPoint(0, 0), TSize(50, 50));
  EXPECT_THAT(Matching(Log(), "TTextObject|"), ElementsAre("TTextObject|DrawFrame before [18]|OpenGL Error: 1281",
                                 "TTextObject|DrawWithSize [18]|OpenGL Error: 1282"));
  text->FreeContext(nullptr);
}

// ---- The font backend ----

class FontGeneratorTest : public TFontTest {
protected:
  // MaxTextureSize is global and 0 counts as not initialised, so the destructor puts 0 back for
  // whichever test runs next.
  FontGeneratorTest() { MaxTextureSize = 1024; }
  ~FontGeneratorTest() override { MaxTextureSize = 0; }
};

TEST_F(FontGeneratorTest, NeedsTheMaximumTextureSize) {
  MaxTextureSize = 0;
  try {
    TCustomFontGenerator generator(TFont(), "");
    ADD_FAILURE() << "created without the texture size";
  } catch (const EAssertionFailed& e) {
    EXPECT_THAT(e.Message(), HasSubstr("Максимальный размер текстуры не проинициализирован"));
  }
}

// Glyphs prepared for a font before there is a context are the ones its backend draws: the face
// and the first pages are computed as the backend does.
TEST_F(FontGeneratorTest, DrawsTheGlyphsPreparedForItsFontAndPages) {
  TFont description;
  description.SetName("Tahoma");
  description.SetHeight(-16);
  description.SetStyle({fsBold});
  const auto ahead = std::make_shared<TFakeFontSettings>();
  ahead->Metrics = Settings->Metrics;
  // The width marks who rasterized a glyph: 11 means it was prepared ahead, 8 that the fixture's
  // rasterizer made it later.
  ahead->Glyph = {0, 11, 0};  // the fixture's glyphs are 8 apart
  {
    // The scope ends right after the preparation, so pages rasterized from then on come from the
    // fixture's settings again.
    TFontRasterizerScope scope(FakeFontRasterizerMaker(ahead));
    PrepareCustomFontGenerator(description, "Ж");
  }
  // Takes the same description and characters as the preparation, which is how the prepared glyphs
  // are matched to this font.
  TCustomFontGenerator generator(description, "Ж");
  TBitmapFont& font = generator.Generator();
  // Page 0 was not among the prepared pages and is asked for only now, so its glyphs get width 8.
  font.AddNewLayer(0);
  WaitForPages(font, {U'Ж', U'\uFFFD', U'a'});
  EXPECT_EQ(font.GetCharInfo(U'Ж')->Width[U'Ж' & 0xFF], 11) << "prepared";
  EXPECT_EQ(font.GetCharInfo(U'\uFFFD')->Width[0xFD], 11) << "prepared";
  EXPECT_EQ(font.GetCharInfo(U'a')->Width[U'a'], 8) << "not prepared";
  ExpectGlyphsWhereTheirCoordinatesPoint(font, {0x00, 0x04, 0xFF});
  generator.FreeContext(nullptr);
}

TEST_F(FontGeneratorTest, RendersTheReplacementAndTheGivenPagesIntoAnAtlasHalfTheTextureWide) {
  Settings->Metrics = {12, 4, 16, 0};
  TCustomFontGenerator generator(TFont(), "Ж");
  TBitmapFont& font = generator.Generator();
  // Half of the 1024 that the fixture sets.
  EXPECT_EQ(font.MaxTextureSize(), 512);
  EXPECT_EQ(generator.GetLineHeight(), 16);
  int refreshes = 0;
  generator.SetNeedRefresh([&](TObject* Sender) { refreshes += Sender == &font; });
  // The announcement is delivered to this thread through CheckSynchronize, so the test has to keep
  // calling it while it waits. The deadline keeps a missing announcement from blocking the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (refreshes == 0 && std::chrono::steady_clock::now() < deadline) TThread::CheckSynchronize(1);
  EXPECT_EQ(refreshes, 1) << "the first table is announced";
  font.ActualizeState();
  EXPECT_NE(font.GetCharInfo(U'Ж'), nullptr);
  EXPECT_NE(font.GetCharInfo(U'\uFFFD'), nullptr);
  // Nothing has asked for page 0 yet: the backend started with the replacement's page and the page
  // of the given character.
  EXPECT_EQ(font.GetCharInfo(U'a'), nullptr);

  TPoint size;
  EXPECT_FALSE(generator.GetSizes(Text("aaaaa"), size)) << "page 0 is still missing";
  WaitForPages(font, {U'a'});
  EXPECT_TRUE(generator.GetSizes(Text("aaaaa"), size));
  // Five glyphs of 8 and one line of 16, each with the extra pixel.
  EXPECT_EQ(size, TPoint(41, 17));
  EXPECT_TRUE(generator.GetSizes(Text(""), size));
  EXPECT_EQ(size, TPoint(1, 1));

  TRef<TSimple2DText> text = generator.GenerateText(Text("aЖ"));
  text->InitContext();
  text->ActualizeContext();
  EXPECT_TRUE(text->Ready());
  EXPECT_EQ(text->GetWidth(), 17);
  // X 100 lies past both glyphs, so the caret stands after the second.
  EXPECT_EQ(generator.GetCursorPosition(Text("aЖ"), 100, 0).SymbolPosition, 2);
  EXPECT_EQ(generator.GetCursorPosition(Text("aЖ"), 1).X, 8);
  text->FreeContext(nullptr);
  generator.FreeContext(nullptr);
  // Freeing the backend's context empties the atlas. The font reference is still valid because the
  // generator owns the font and is alive here.
  EXPECT_TRUE(font.Textures().Textures().empty());
}

}  // namespace

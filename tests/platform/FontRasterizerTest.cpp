// The FreeType rasterizer on the fonts of the system (DejaVu), fonts registered from bytes,
// and the fake the atlas tests use.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>

#include "platform/FakeFontRasterizer.h"
#include "platform/FontRasterizer.h"

namespace {

// A file that cannot be opened gives an empty string and no error, so the caller has to check for
// that.
std::string ReadFile(const std::string& APath) {
  std::ifstream file(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every occurrence of AFrom (as bytes and as UTF-16 big-endian, as name tables store it)
// replaced by ATo of the same length.
std::string Renamed(std::string AFont, const std::string& AFrom, const std::string& ATo) {
  // Puts a zero byte before each byte, which is UTF-16 big-endian for ASCII text only: "De"
  // becomes 00 44 00 65.
  const auto wide = [](const std::string& AText) {
    std::string result;
    for (const char c : AText) result += {'\0', c};
    return result;
  };
  // Equal lengths keep the offsets and sizes recorded in the font valid. The search resumes at the
  // replaced spot, so it ends only when ATo differs from AFrom.
  for (const auto& [from, to] : {std::pair{AFrom, ATo}, std::pair{wide(AFrom), wide(ATo)}})
    for (std::size_t at = AFont.find(from); at != std::string::npos; at = AFont.find(from, at))
      AFont.replace(at, from.size(), to);
  return AFont;
}

// Adds up the coverage of all pixels, so heavier strokes of the same letter give a larger sum and
// an empty bitmap gives 0.
int Ink(const TGlyphCoverage& AGlyph) {
  return std::accumulate(AGlyph.Pixels.begin(), AGlyph.Pixels.end(), 0);
}

TEST(FreeTypeRasterizer, DejaVuSansMeasuresAndDrawsLatinAndCyrillic) {
  // The face is family, height, bold and italic; a negative height gives the size of the em, here
  // 16 pixels.
  const auto font = CreateFreeTypeRasterizer({"DejaVu Sans", -16, false, false});
  EXPECT_EQ(font->FamilyName(), "DejaVu Sans");
  const TFontMetrics metrics = font->Metrics();
  // A 16-pixel em: ascent a little above it, descent about a quarter of it.
  EXPECT_GE(metrics.Ascent, 14);
  EXPECT_LE(metrics.Ascent, 17);
  EXPECT_GE(metrics.Descent, 3);
  EXPECT_LE(metrics.Descent, 6);
  // The external leading is not part of the height: it is the extra space between lines and is
  // checked by itself.
  EXPECT_EQ(metrics.Height, metrics.Ascent + metrics.Descent);
  EXPECT_GE(metrics.ExternalLeading, 0);
  EXPECT_LE(metrics.ExternalLeading, 4);

  for (const char32_t code : {U'A', U'g', U'Ж', U'я', U'i', U'W'}) {
    SCOPED_TRACE(static_cast<int>(code));
    const TGlyphABC abc = font->ABCWidths(code);
    // A is the space before the ink, B the width of the ink and C the space after it. A and C can
    // be negative where ink overhangs, so B is cast to keep the sum signed.
    const std::int32_t advance = abc.A + static_cast<std::int32_t>(abc.B) + abc.C;
    EXPECT_GE(advance, 3);
    EXPECT_LE(advance, 20);
    const TGlyphCoverage glyph = font->Render(code);
    // The widths and the bitmap have to agree, because text is laid out by the former and drawn
    // from the latter.
    EXPECT_EQ(glyph.Left, abc.A);
    EXPECT_EQ(glyph.Width, static_cast<std::int32_t>(abc.B));
    // One value per pixel, with no padding at the end of a row. It is an ASSERT because the next
    // check reads the buffer.
    ASSERT_EQ(glyph.Pixels.size(), static_cast<std::size_t>(glyph.Width * glyph.Height));
    EXPECT_GT(*std::max_element(glyph.Pixels.begin(), glyph.Pixels.end()), 200) << "solid strokes";
    EXPECT_GE(glyph.Top, 0) << "inside the cell";
    // Top counts down from the upper edge of the cell, so this sum is the row just below the ink.
    EXPECT_LE(glyph.Top + glyph.Height, metrics.Height);
  }
  const auto advance = [&](char32_t ACode) {
    const TGlyphABC abc = font->ABCWidths(ACode);
    return abc.A + static_cast<std::int32_t>(abc.B) + abc.C;
  };
  EXPECT_LT(advance(U'i'), advance(U'W'));
  EXPECT_LT(advance(U'г'), advance(U'Ж'));
  // The baseline lies Ascent rows below the top of the cell, so ink that ends past that row
  // descends.
  const TGlyphCoverage descender = font->Render(U'g');
  EXPECT_GT(descender.Top + descender.Height, metrics.Ascent) << "g reaches below the baseline";
}

TEST(FreeTypeRasterizer, SizesByTheEmOrByTheCellAndStylesBold) {
  const auto em = CreateFreeTypeRasterizer({"DejaVu Sans", -20, false, false});
  // The same 20 without the minus sign covers ascent and descent together, so the letters come out
  // smaller than with an em of 20.
  const auto cell = CreateFreeTypeRasterizer({"DejaVu Sans", 20, false, false});
  EXPECT_NEAR(cell->Metrics().Height, 20, 1) << "a positive height is the cell";
  EXPECT_GT(em->Metrics().Height, cell->Metrics().Height);

  const auto regular = CreateFreeTypeRasterizer({"DejaVu Sans", -20, false, false});
  const auto bold = CreateFreeTypeRasterizer({"DejaVu Sans", -20, true, false});
  EXPECT_GT(Ink(bold->Render(U'H')), Ink(regular->Render(U'H')));
}

TEST(FreeTypeRasterizer, AnUnknownFamilyFallsBackToDejaVuSans) {
  const auto font = CreateFreeTypeRasterizer({"No Such Family 3fa9", -12, false, false});
  // The name reported is that of the font really used, not the one asked for, which is how a
  // caller can notice the fallback.
  EXPECT_EQ(font->FamilyName(), "DejaVu Sans");
  EXPECT_GT(Ink(font->Render(U'Ж')), 0);
}

TEST(FreeTypeRasterizer, APrivateFontIsFoundByItsFamilyFromItsBytes) {
  // A monospaced font under a name nobody else knows.
  const std::string bytes = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  ASSERT_FALSE(bytes.empty());
  // As long as "DejaVu Sans Mono"; a registered font stays for the process, so each run of the
  // test (--gtest_repeat) takes a name of its own.
  static int run = 0;
  // Renamed needs equal lengths: "DejaVu Sans Mono" has 16 characters, and "Tessvar Mono " has 13
  // plus three digits. The remainder keeps the number within 100 to 999, so names repeat only
  // after 900 runs.
  const std::string number = std::to_string(100 + run++ % 900);
  const std::string name = "Tessvar Mono " + number;
  const auto advance = [](TFontRasterizer& AFont, char32_t ACode) {
    const TGlyphABC abc = AFont.ABCWidths(ACode);
    return abc.A + static_cast<std::int32_t>(abc.B) + abc.C;
  };
  // Asked for before the font is registered, the name must miss; otherwise the equal widths below
  // would not prove that the registered bytes were used.
  const auto before = CreateFreeTypeRasterizer({name, -16, false, false});
  EXPECT_NE(advance(*before, U'i'), advance(*before, U'W')) << "the proportional fallback";

  // Registering returns the family names read from the bytes, so this also shows that the renaming
  // reached the name table.
  EXPECT_THAT(AddPrivateFont(Renamed(bytes, "DejaVu Sans Mono", name)), testing::ElementsAre(name));
  const auto font = CreateFreeTypeRasterizer({"tessvar mono " + number, -16, false, false});
  EXPECT_EQ(font->FamilyName(), name) << "found without regard to case";
  // Equal advances for a narrow and a wide letter mark the monospaced font; the fallback failed
  // this same comparison above.
  EXPECT_EQ(advance(*font, U'i'), advance(*font, U'W'));
  EXPECT_EQ(advance(*font, U'Ж'), advance(*font, U'W'));
}

TEST(FreeTypeRasterizer, BytesThatAreNoFontAreRefused) {
  EXPECT_THROW(AddPrivateFont("not a font at all"), EFontError);
  EXPECT_THROW(AddPrivateFont(""), EFontError);
}

TEST(FontRasterizer, AScopeInstallsItsMakerAndRestoresTheOneBefore) {
  const auto settings = std::make_shared<TFakeFontSettings>();
  // The test keeps a share of the settings the maker uses, so it can read the Created count after
  // the scope has ended. The widths 2, 10, 1 come back below as Left 2 and Width 10.
  settings->Glyphs[U'W'] = {2, 10, 1};
  settings->FailingCode = U'!';
  {
    TFontRasterizerScope scope(FakeFontRasterizerMaker(settings));
    const auto font = CreateFontRasterizer({"Anything", -16, false, false});
    EXPECT_EQ(font->FamilyName(), "Fake");
    EXPECT_EQ(font->Metrics().Height, 16);
    const TGlyphCoverage glyph = font->Render(U'W');
    EXPECT_EQ(glyph.Left, 2);
    EXPECT_EQ(glyph.Width, 10);
    EXPECT_EQ(glyph.Height, 12);
    EXPECT_THAT(glyph.Pixels, testing::Each(FakeGlyphInk(U'W')));
    EXPECT_THROW(font->ABCWidths(U'!'), EFontError);
  }
  EXPECT_EQ(settings->Created, 1);
  // With the scope gone, the real rasterizer answers again, with the family name of a system font
  // instead of "Fake".
  EXPECT_EQ(CreateFontRasterizer({"DejaVu Sans", -16, false, false})->FamilyName(), "DejaVu Sans");
}

// Glyphs prepared ahead go to the first rasterizer made for the same face, drawn by the maker
// installed when they were prepared; the rest of its glyphs are its own.
TEST(FontRasterizer, PreparedGlyphsGoToTheFirstRasterizerOfTheSameFace) {
  // The two makers differ in the ink width, 6 against 3, so the B of a glyph tells which of them
  // drew it.
  const auto ahead = std::make_shared<TFakeFontSettings>();
  ahead->Glyph = {1, 6, 1};
  const auto later = std::make_shared<TFakeFontSettings>();
  later->Glyph = {2, 3, 1};
  const TFontFace face{"Tahoma", -16, true, false};
  {
    TFontRasterizerScope scope(FakeFontRasterizerMaker(ahead));
    // A page is the code without its low eight bits: U+FFFD lies on page 0xFF and A (0x41) on page
    // 0. Whole pages are prepared, so B (0x42) is ready too, while Ж (U+0416) on page 4 is not.
    PrepareFontGlyphs(face, U"\uFFFDA");  // the pages 0xFF and 0
  }
  TFontRasterizerScope scope(FakeFontRasterizerMaker(later));
  const struct {
    const char* Name;
    TFontFace Face;
  } others[] = {
      {"another family", {"Verdana", -16, true, false}},
      {"another height", {"Tahoma", -15, true, false}},
      {"not bold", {"Tahoma", -16, false, false}},
      {"italic", {"Tahoma", -16, true, true}},
  };
  // Each of these faces differs from the prepared one in a single field. They are asked for first,
  // to show that a near match neither gets the glyphs nor uses them up.
  for (const auto& other : others)
    EXPECT_EQ(CreateFontRasterizer(other.Face)->ABCWidths(U'A').B, 3u) << other.Name;

  const auto first = CreateFontRasterizer(face);
  EXPECT_EQ(first->Metrics().Height, 16);
  EXPECT_EQ(first->ABCWidths(U'B').B, 6u) << "a prepared page";
  EXPECT_EQ(first->ABCWidths(U'\uFFFD').B, 6u) << "a prepared page";
  EXPECT_EQ(first->ABCWidths(U'Ж').B, 3u) << "a page not prepared";
  // Bitmaps are handed over together with the widths, so Render has to show the earlier maker's
  // glyph as well.
  const TGlyphCoverage glyph = first->Render(U'B');
  EXPECT_EQ(glyph.Left, 1);
  EXPECT_EQ(glyph.Width, 6);
  EXPECT_EQ(glyph.Height, 12);
  EXPECT_THAT(glyph.Pixels, testing::Each(FakeGlyphInk(U'B')));
  EXPECT_EQ(first->Render(U'Ж').Width, 3);

  EXPECT_EQ(CreateFontRasterizer(face)->ABCWidths(U'B').B, 3u) << "the first took them";
}

// Dropped glyphs reach nobody, and a glyph that failed ahead fails where it is drawn.
TEST(FontRasterizer, DroppedOrFailedGlyphsAreLeftToTheRasterizer) {
  const auto ahead = std::make_shared<TFakeFontSettings>();
  ahead->Glyph = {1, 6, 1};
  // The failing code 0x21 shares page 0 with A, so preparing A meets it too. The failure must not
  // spoil the rest of the page.
  ahead->FailingCode = U'!';
  const auto later = std::make_shared<TFakeFontSettings>();
  later->Glyph = {2, 3, 1};
  later->FailingCode = U'!';
  const TFontFace dropped{"Tahoma", -16, false, false};
  const TFontFace failing{"Tahoma", -13, false, false};
  {
    TFontRasterizerScope scope(FakeFontRasterizerMaker(ahead));
    PrepareFontGlyphs(dropped, U"A");
    // Called between the two preparations, so only the glyphs of the first face are lost.
    DropPreparedFontGlyphs();
    PrepareFontGlyphs(failing, U"A");
  }
  TFontRasterizerScope scope(FakeFontRasterizerMaker(later));
  EXPECT_EQ(CreateFontRasterizer(dropped)->ABCWidths(U'A').B, 3u);
  const auto font = CreateFontRasterizer(failing);
  EXPECT_EQ(font->ABCWidths(U'A').B, 6u);
  // The failure did not come out of PrepareFontGlyphs; it appears only when the glyph is asked
  // for, and the later maker fails on the same code.
  EXPECT_THROW(font->ABCWidths(U'!'), EFontError);
  EXPECT_THROW(font->Render(U'!'), EFontError);
}

}  // namespace

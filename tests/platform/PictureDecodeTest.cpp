// Every picture type and colour form, written by an independent encoder (ImageMagick), must
// decode to the pixels it was made from, rows top first, in red-green-blue order.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Picture.h"
#include "core/Streams.h"
#include "tests/platform/PictureFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

// A source picture for convert: RGBA pixels, rows top first.
struct TSource {
  int Width;
  int Height;
  std::vector<std::uint32_t> Colours;  // 0xRRGGBB
  std::vector<std::uint8_t> Alphas;    // empty: opaque

  // Gives three bytes per pixel, or four when alphas are set; the channel count passed to
  // ConvertPixels must follow the same rule. Alphas needs one entry per colour, as both lists are
  // read with the same index.
  std::vector<std::uint8_t> Pixels() const {
    std::vector<std::uint8_t> pixels;
    for (std::size_t i = 0; i < Colours.size(); ++i) {
      pixels.push_back(static_cast<std::uint8_t>(Colours[i] >> 16));
      pixels.push_back(static_cast<std::uint8_t>(Colours[i] >> 8));
      pixels.push_back(static_cast<std::uint8_t>(Colours[i]));
      if (!Alphas.empty()) pixels.push_back(Alphas[i]);
    }
    return pixels;
  }
};

// Red, green, blue, white over black, yellow, cyan, magenta: a swapped channel or a flipped
// row changes the result.
const TSource kColour{4, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00, 0x00FFFF, 0xFF00FF}, {}};
// Copies the colours of kColour, so it must stay below it: objects in one file are initialised in
// the order of their definitions.
const TSource kAlpha{4, 2, kColour.Colours, {255, 128, 0, 64, 255, 255, 32, 200}};
// Only fully opaque and fully transparent pixels, for the palette picture with transparency.
const TSource kMask{4, 2, kColour.Colours, {255, 0, 255, 255, 0, 255, 255, 255}};
// Red, green and blue are equal in each pixel, so a grey file can store the colours without loss.
const TSource kGrey{4, 2, {0x000000, 0x323232, 0x646464, 0x969696, 0xC8C8C8, 0xFAFAFA, 0xFFFFFF, 0x010101}, {}};
const TSource kGreyAlpha{4, 2, kGrey.Colours, kAlpha.Alphas};
// Just black and white, so that one bit per pixel is enough.
const TSource kMono{4, 2, {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 0x000000}, {}};
// Nine rows, so interlaced files store their rows out of order.
const TSource kTall = [] {
  TSource source{3, 9, {}, {}};
  // Red depends on the column, green and blue on the row, so all 27 pixels differ and a misplaced
  // row shows. The values stay within a byte: column 2 of row 8 is 0xC8E01F.
  for (std::uint32_t y = 0; y < 9; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) source.Colours.push_back((x * 100) << 16 | (y * 28) << 8 | (255 - y * 28));
  return source;
}();

struct TCase {
  const char* Name;
  const TSource* Source;
  // Each entry becomes one word of the command line, so an option and its value are two entries.
  std::vector<std::string> Options;
  // The file name, with an optional format before a colon that tells convert which variant to
  // write, such as PNG24 or BMP3.
  std::string Output;
  TPictureKind Kind;
  // The form after decoding, not the one in the file: a palette picture becomes pfRGB, or pfRGBA
  // if it has transparency.
  TPixelForm Form;
  int Tolerance;  // JPEG is lossy even at full quality
};

// Gives the largest distance in any one channel: 0xFF0000 against 0xFC0201 differs by 3, 2 and 1,
// so the result is 3. The channels are made signed first, as an unsigned difference below zero
// would wrap.
int MaxDifference(std::uint32_t A, std::uint32_t B) {
  int worst = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>(A >> shift & 0xFF) - static_cast<int>(B >> shift & 0xFF)));
  return worst;
}

TEST(PictureDecode, EveryTypeAndColourFormGivesTheEncodedPixels) {
  using enum TPictureKind;
  using enum TPixelForm;
  const TCase cases[] = {
      {"bmp 24 bits", &kColour, {}, "BMP3:out.bmp", pkBitmap, pfRGB, 0},
      {"bmp 4-bit palette", &kColour, {"-type", "Palette"}, "BMP3:out.bmp", pkBitmap, pfRGB, 0},
      {"bmp 1-bit palette", &kMono, {"-type", "Bilevel"}, "BMP3:out.bmp", pkBitmap, pfRGB, 0},
      {"bmp 16 bits 5-6-5", &kColour, {"-define", "bmp:subtype=RGB565"}, "BMP:out.bmp", pkBitmap, pfRGB, 0},
      {"bmp 16 bits 5-5-5", &kColour, {"-define", "bmp:subtype=RGB555"}, "BMP:out.bmp", pkBitmap, pfRGB, 0},
      {"bmp 32 bits, alpha ignored", &kAlpha, {}, "BMP:out.bmp", pkBitmap, pfRGB, 0},
      {"png rgb", &kColour, {}, "PNG24:out.png", pkPNG, pfRGB, 0},
      {"png rgba", &kAlpha, {}, "PNG32:out.png", pkPNG, pfRGBA, 0},
      {"png palette", &kColour, {}, "PNG8:out.png", pkPNG, pfRGB, 0},
      {"png palette with transparency", &kMask, {}, "PNG8:out.png", pkPNG, pfRGBA, 0},
      {"png grey", &kGrey, {"-define", "png:color-type=0"}, "out.png", pkPNG, pfGrey, 0},
      {"png grey 16 bits", &kGrey, {"-depth", "16", "-define", "png:color-type=0"}, "out.png", pkPNG, pfGrey, 0},
      {"png grey with alpha", &kGreyAlpha, {"-define", "png:color-type=4"}, "out.png", pkPNG, pfGreyAlpha, 0},
      {"png interlaced", &kTall, {"-interlace", "PNG"}, "PNG24:out.png", pkPNG, pfRGB, 0},
      {"gif", &kColour, {}, "out.gif", pkGIF, pfRGB, 0},
      {"gif interlaced", &kTall, {"-interlace", "GIF"}, "out.gif", pkGIF, pfRGB, 0},
      {"jpeg colour", &kColour, {"-quality", "100", "-sampling-factor", "1x1"}, "out.jpg", pkJPEG, pfRGB, 3},
      {"jpeg grey", &kGrey, {"-quality", "100", "-colorspace", "Gray"}, "out.jpg", pkJPEG, pfGrey, 2},
      {"jpeg progressive", &kColour, {"-quality", "100", "-sampling-factor", "1x1", "-interlace", "JPEG"}, "out.jpg", pkJPEG, pfRGB, 3},
      {"jpeg cmyk", &kColour, {"-quality", "100", "-colorspace", "CMYK"}, "out.jpg", pkJPEG, pfRGB, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSource& source = *c.Source;
    const std::string file = ConvertPixels(source.Width, source.Height, source.Alphas.empty() ? 3 : 4,
                                           source.Pixels(), c.Options, c.Output);
    const TPictureFile decoded = DecodePicture(file, c.Kind);
    // ASSERT, because Frames[0] is read next; a failure here ends the whole test, not just this
    // case.
    ASSERT_EQ(decoded.Frames.size(), 1u);
    EXPECT_FALSE(decoded.IsAnimated());
    const TPicture& picture = decoded.Frames[0];
    EXPECT_EQ(picture.Width(), source.Width);
    EXPECT_EQ(picture.Height(), source.Height);
    EXPECT_EQ(picture.PixelForm(), c.Form);
    // The rows must fill the buffer exactly, with nothing before, between or after them beyond
    // RowSize.
    EXPECT_EQ(picture.Pixels().size(), picture.RowSize() * static_cast<std::size_t>(picture.Height()));

    const std::vector<std::uint32_t> colours = Colours(picture);
    const std::vector<std::uint8_t> alphas = Alphas(picture);
    for (std::size_t i = 0; i < colours.size(); ++i) {
      // Both sides must have alpha. The 32-bit bitmap is made from a source with alpha but decodes
      // without it, so there every colour is compared, even where the source is invisible.
      const bool keepsAlpha = picture.HasAlpha() && !source.Alphas.empty();
      if (keepsAlpha) {
        // Alpha must match exactly; the tolerance is for colours only.
        EXPECT_EQ(alphas[i], source.Alphas[i]) << "pixel " << i;
      }
      if (keepsAlpha && source.Alphas[i] == 0) continue;  // the colour of an invisible pixel is free
      const std::uint32_t expected = source.Colours[i];
      EXPECT_LE(MaxDifference(colours[i], expected), c.Tolerance)
          << "pixel " << i << std::hex << " got " << colours[i] << " expected " << expected;
    }
  }
}

TEST(PictureDecode, LoadsFromTheStreamPosition) {
  const std::string png = ConvertPixels(kColour.Width, kColour.Height, 3, kColour.Pixels(), {}, "PNG24:out.png");
  TMemoryStream stream("prefix" + png);
  // Six is the length of "prefix". A loader that went back to the start of the stream would find
  // those letters in place of the PNG signature.
  stream.SetPosition(6);
  const TPictureFile file = LoadPicture(stream, TPictureKind::pkPNG);
  EXPECT_EQ(Colours(file.Frames[0]), kColour.Colours);
}

TEST(PictureDecode, DecoderIsChosenByExtension) {
  using enum TPictureKind;
  // Extensions are given without their dot and matched whatever their case.
  const std::pair<const char*, TPictureKind> known[] = {
      {"bmp", pkBitmap}, {"PNG", pkPNG}, {"jpg", pkJPEG}, {"Jpeg", pkJPEG}, {"gif", pkGIF}};
  for (const auto& [ext, kind] : known) EXPECT_EQ(PictureKindByExt(ext), kind) << ext;
  // The message adds the dot itself, so an empty extension shows as a lone dot.
  EXPECT_RAISES_MSG(PictureKindByExt("tga"), EInvalidGraphic, "Unknown picture file extension (.tga)");
  EXPECT_RAISES_MSG(PictureKindByExt(""), EInvalidGraphic, "Unknown picture file extension (.)");
}

// A file read under the wrong decoder, or damaged, raises the decoder's error; the next
// picture decodes as usual (no state is left behind by the long jumps of libpng and libjpeg).
TEST(PictureDecode, DamagedFilesRaiseInvalidGraphic) {
  const std::string png = ConvertPixels(kColour.Width, kColour.Height, 3, kColour.Pixels(), {}, "PNG24:out.png");
  const std::string jpeg = ConvertPixels(kColour.Width, kColour.Height, 3, kColour.Pixels(), {}, "out.jpg");
  const std::string gif = ConvertPixels(kColour.Width, kColour.Height, 3, kColour.Pixels(), {}, "out.gif");
  // A message that ends in a colon and a blank is only the expected beginning, and some detail
  // must follow it; the others must match in full. Twenty bytes of PNG end after the width inside
  // IHDR: 8 of signature, 4 of length, 4 of type and 4 of data. Eight bytes of GIF end after the
  // width, before the height.
  const struct {
    const char* Name;
    std::string Data;
    TPictureKind Kind;
    const char* Message;
  } cases[] = {
      {"png as jpeg", png, TPictureKind::pkJPEG, "JPEG image is not valid: "},
      {"jpeg as png", jpeg, TPictureKind::pkPNG, "PNG image is not valid: no PNG signature"},
      {"png as gif", png, TPictureKind::pkGIF, "GIF image is not valid: "},
      {"png as bitmap", png, TPictureKind::pkBitmap, "Bitmap image is not valid: no bitmap file header"},
      {"png cut in its header", png.substr(0, 20), TPictureKind::pkPNG, "PNG image is not valid: "},
      {"jpeg cut in its header", jpeg.substr(0, 30), TPictureKind::pkJPEG, "JPEG image is not valid: "},
      {"gif cut in its header", gif.substr(0, 8), TPictureKind::pkGIF, "GIF image is not valid: "},
      {"empty png", "", TPictureKind::pkPNG, "PNG image is not valid: "},
      {"empty jpeg", "", TPictureKind::pkJPEG, "JPEG image is not valid: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The error has to be EInvalidGraphic: the helper lets any other exception through.
    ExpectDecodeError(c.Data, c.Kind, c.Message);
    EXPECT_EQ(Colours(DecodePicture(png, TPictureKind::pkPNG).Frames[0]), kColour.Colours);
  }
}

}  // namespace

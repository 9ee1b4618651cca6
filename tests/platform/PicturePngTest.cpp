// PNG decoding over files built chunk by chunk: every colour type and bit depth, with and
// without transparency, plain and interlaced.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/Picture.h"
#include "core/Streams.h"
#include "tests/platform/PictureFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using enum TPixelForm;

// A file that cannot be opened gives an empty string, not an error.
std::string ReadBinaryFile(const std::filesystem::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes a complete zlib stream, the form that IDAT and zTXt data take. Finish comes before the
// result is read, since the compressor may still hold output until then.
std::string Deflate(const std::string& AData) {
  TMemoryStream compressed;
  TZCompressionStream deflate(compressed);
  deflate.WriteBuffer(AData.data(), static_cast<std::int64_t>(AData.size()));
  deflate.Finish();
  return compressed.DataString();
}

TEST(PicturePng, EveryColourTypeAndDepthExpandsTo8BitComponents) {
  const std::vector<std::uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
  // Low depths are scaled to the full range: 1 of 3 at two bits and 5 of 15 at four bits both
  // become 0x55. Of 16-bit samples the high byte is kept, so alpha 0xFF00 gives 0xFF where
  // rounding to scale would give 0xFE. Transparency holds two bytes per component naming one
  // transparent colour, or one alpha byte per palette entry; either way the picture gains an alpha
  // channel. The explicit string lengths keep the zero bytes.
  const struct {
    const char* Name;
    TPngSpec Spec;
    TPixelForm Form;
    std::vector<std::uint32_t> Colours;
    std::vector<std::uint8_t> Alphas;
  } cases[] = {
      {"grey 1 bit", {3, 1, 1, 0, false, {0, 1, 1}, {}, {}}, pfGrey, {0, 0xFFFFFF, 0xFFFFFF}, {255, 255, 255}},
      {"grey 2 bits", {4, 1, 2, 0, false, {0, 1, 2, 3}, {}, {}}, pfGrey, {0, 0x555555, 0xAAAAAA, 0xFFFFFF}, {255, 255, 255, 255}},
      {"grey 4 bits", {3, 1, 4, 0, false, {0, 5, 15}, {}, {}}, pfGrey, {0, 0x555555, 0xFFFFFF}, {255, 255, 255}},
      {"grey 16 bits", {2, 1, 16, 0, false, {0xABCD, 0x0102}, {}, {}}, pfGrey, {0xABABAB, 0x010101}, {255, 255}},
      {"grey with a transparent level", {2, 1, 8, 0, false, {0x40, 0x80}, {}, std::string("\x00\x40", 2)},
       pfGreyAlpha, {0x404040, 0x808080}, {0, 255}},
      {"grey with alpha 16 bits", {1, 1, 16, 4, false, {0x1234, 0xFF00}, {}, {}}, pfGreyAlpha, {0x121212}, {0xFF}},
      {"rgb 16 bits", {1, 1, 16, 2, false, {0x1122, 0x3344, 0x5566}, {}, {}}, pfRGB, {0x113355}, {255}},
      {"rgb with a transparent colour", {2, 1, 8, 2, false, {0x10, 0x20, 0x30, 0x10, 0x20, 0x31}, {},
                                         std::string("\x00\x10\x00\x20\x00\x30", 6)},
       pfRGBA, {0x102030, 0x102031}, {0, 255}},
      {"rgba 16 bits", {1, 1, 16, 6, false, {0xAA00, 0xBB00, 0xCC00, 0x8000}, {}, {}}, pfRGBA, {0xAABBCC}, {0x80}},
      {"palette 1 bit", {3, 1, 1, 3, false, {1, 0, 1}, palette, {}}, pfRGB, {0x00FF00, 0xFF0000, 0x00FF00}, {255, 255, 255}},
      {"palette 2 bits", {4, 1, 2, 3, false, {3, 2, 1, 0}, palette, {}}, pfRGB, {0x123456, 0x0000FF, 0x00FF00, 0xFF0000},
       {255, 255, 255, 255}},
      {"palette 4 bits", {2, 1, 4, 3, false, {3, 0}, palette, {}}, pfRGB, {0x123456, 0xFF0000}, {255, 255}},
      // Entries past the end of the tRNS chunk are opaque.
      {"palette 8 bits with transparency", {3, 1, 8, 3, false, {0, 1, 3}, palette, std::string("\x00\x80", 2)},
       pfRGBA, {0xFF0000, 0x00FF00, 0x123456}, {0, 0x80, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPictureFile file = DecodePicture(MakePng(c.Spec), TPictureKind::pkPNG);
    ASSERT_EQ(file.Frames.size(), 1u);
    const TPicture& picture = file.Frames[0];
    EXPECT_EQ(picture.Width(), static_cast<std::int32_t>(c.Spec.Width));
    EXPECT_EQ(picture.PixelForm(), c.Form);
    EXPECT_EQ(Colours(picture), c.Colours);
    EXPECT_EQ(Alphas(picture), c.Alphas);
    // The colour type stays the one in the file, even where the pixels were expanded to another
    // form.
    EXPECT_EQ(file.PngColourType, c.Spec.ColorType);
  }
}

TEST(PicturePng, InterlacedRowsComeOutInPlace) {
  // The interlace pattern repeats every 8 pixels, so a side of 9 also covers the start of a
  // second, partial tile. Each pixel's colour encodes its position: x = 2, y = 1 is 0x281407, so a
  // misplaced pixel cannot go unnoticed.
  TPngSpec spec{9, 9, 8, 2, true, {}, {}, {}};
  std::vector<std::uint32_t> expected;
  for (std::uint16_t y = 0; y < 9; ++y)
    for (std::uint16_t x = 0; x < 9; ++x) {
      spec.Samples.insert(spec.Samples.end(), {static_cast<std::uint16_t>(x * 20), static_cast<std::uint16_t>(y * 20), 7});
      expected.push_back(static_cast<std::uint32_t>(x * 20 << 16 | y * 20 << 8 | 7));
    }
  EXPECT_EQ(Colours(DecodePicture(MakePng(spec), TPictureKind::pkPNG).Frames[0]), expected);
}

// Errors of libpng, raised in its header and in its rows, arrive as EInvalidGraphic with
// libpng's reason, and leave nothing behind for the next picture.
TEST(PicturePng, LibraryErrorsArriveWithTheirReason) {
  const TPngSpec spec{2, 2, 8, 0, false, {1, 2, 3, 4}, {}, {}};
  const std::string good = MakePng(spec);
  std::string badCrc = good;
  // The signature takes 8 bytes, the chunk's length and type 8 more and its data 13, so the CRC
  // starts at 29.
  badCrc[29] ^= 1;  // the IHDR's CRC
  std::string ihdr(13, '\0');
  // Width ends at byte 3 and height at byte 7, both big-endian; byte 8 is the bit depth and byte 9
  // the colour type.
  ihdr[3] = 2, ihdr[7] = 2, ihdr[8] = 4, ihdr[9] = 2;  // 4-bit colour does not exist
  const std::string signature = "\x89PNG\r\n\x1A\n";
  // The signature and the whole IHDR chunk with its CRC: 29 + 4 bytes.
  const std::string header = good.substr(0, 33);
  // The picture needs two rows of three bytes, a filter byte and two samples each; "too few rows"
  // supplies one. In "damaged pixel data" the zlib header is valid, but the first block has the
  // reserved type. The cut of 20 bytes removes more than the 12 of IEND and the 4 of the CRC
  // before it, so it reaches into the pixel data.
  const struct {
    const char* Name;
    std::string File;
    const char* Message;
  } cases[] = {
      {"damaged header", badCrc, "PNG image is not valid: IHDR: CRC error"},
      {"impossible depth", signature + PngChunk("IHDR", ihdr) + PngChunk("IEND", ""),
       "PNG image is not valid: Invalid IHDR data"},
      {"damaged pixel data", header + PngChunk("IDAT", "\x78\x9C\xFF\xFF\xFF\xFF") + PngChunk("IEND", ""),
       "PNG image is not valid: IDAT: invalid block type"},
      {"too few rows", header + PngChunk("IDAT", Deflate(std::string("\0\1\2", 3))) + PngChunk("IEND", ""),
       "PNG image is not valid: Not enough image data"},
      {"cut in the pixel data", good.substr(0, good.size() - 20), "PNG image is not valid: unexpected end of file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectDecodeError(c.File, TPictureKind::pkPNG, c.Message);
    // The good picture is decoded after each failure, so state left over from an error would show
    // here.
    EXPECT_EQ(Colours(DecodePicture(good, TPictureKind::pkPNG).Frames[0]),
              (std::vector<std::uint32_t>{0x010101, 0x020202, 0x030303, 0x040404}));
  }
}

// Only the chunks that make the picture are read: the others are skipped, known or not, but
// a critical chunk nobody knows still ends the picture.
TEST(PicturePng, ChunksOtherThanThePicturesOwnAreSkipped) {
  const TPngSpec spec{2, 1, 8, 3, false, {0, 1}, {0x102030, 0x405060}, std::string("\x80", 1)};
  const std::string plain = MakePng(spec);
  // The type follows a four-byte length, so the chunk starts 4 bytes before its name. Insertions
  // here land between the palette chunks and the pixel data.
  const std::size_t data = plain.find("IDAT") - 4;
  const std::string ancillary = PngChunk("tEXt", "Comment\0made by hand") + PngChunk("zTXt", "Title\0\0" + Deflate("x")) +
                                PngChunk("gAMA", std::string("\0\0\xB1\x8F", 4)) + PngChunk("tEsT", "private");
  const TPictureFile file = DecodePicture(plain.substr(0, data) + ancillary + plain.substr(data), TPictureKind::pkPNG);
  EXPECT_EQ(Colours(file.Frames[0]), (std::vector<std::uint32_t>{0x102030, 0x405060}));
  EXPECT_EQ(Alphas(file.Frames[0]), (std::vector<std::uint8_t>{0x80, 255}));
  // An upper-case first letter marks a chunk as critical, so a decoder that does not know CRIT may
  // not skip it. The lower-case ones above are ancillary.
  ExpectDecodeError(plain.substr(0, data) + PngChunk("CRIT", "?") + plain.substr(data), TPictureKind::pkPNG,
                    "PNG image is not valid: ");
}

// The peak never falls, so the difference of two calls shows growth beyond the earlier peak, not
// memory that is in use now. Linux reports it in KiB.
long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The crafted file of the fuzz corpus: a 5 × 3 picture whose text chunk claims 1.6 GB, which
// libpng would allocate and clear before finding the file too short.
TEST(PicturePng, AChunkIsNeverAllocatedForWhatItsLengthClaims) {
  const std::string seed = ReadBinaryFile(SourceDir() / "tests/fuzz/corpus/picture/p_text_claim.png");
  const std::string file = seed.substr(1);  // the fuzz target's first byte chooses the decoder
  // In this style the child runs the test program afresh instead of continuing from a fork. It
  // exits with 0 if decoding raised the peak by less than 64 MiB, far below the 1.6 GB claimed,
  // and the error text must match as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A child's peak starts where the test program stands, so what decoding adds shows alone.
  EXPECT_EXIT(
      {
        const long before = PeakResidentKiB();
        std::fprintf(stderr, "%s\n", DecodeError(file, TPictureKind::pkPNG).c_str());
        std::_Exit(PeakResidentKiB() - before < 64 * 1024 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "PNG image is not valid: unexpected end of file");
}

}  // namespace

namespace {

// Written pictures read back as they were, in every pixel form.
TEST(PicturePng, EncodedPicturesDecodeToTheSamePixels) {
  for (const TPixelForm form : {pfGrey, pfGreyAlpha, pfRGB, pfRGBA}) {
    SCOPED_TRACE(static_cast<int>(form));
    TPicture picture(3, 2, form);
    // The bytes all differ and stay below 256: the largest, in the second row of pfRGBA, is 40 + 7
    // * 11 = 117. Swapped rows, pixels or channels would therefore show in the comparison.
    for (std::int32_t y = 0; y < 2; ++y)
      for (std::size_t i = 0; i < picture.RowSize(); ++i) picture.Row(y)[i] = static_cast<std::uint8_t>(40 * y + 7 * i);
    const std::string bytes = EncodePng(picture);
    const TPictureFile file = DecodePicture(bytes, TPictureKind::pkPNG);
    ASSERT_EQ(file.Frames.size(), 1u);
    // The form must survive too: grey may not come back widened to RGB, nor an alpha channel be
    // dropped.
    EXPECT_EQ(file.Frames[0].PixelForm(), form);
    EXPECT_EQ(file.Frames[0].Width(), 3);
    EXPECT_EQ(file.Frames[0].Pixels(), picture.Pixels());
  }
  // A default-made picture has no pixels to write, so encoding it raises an error.
  EXPECT_THROW(EncodePng(TPicture()), EInvalidGraphic);
}

}  // namespace

// How picture data becomes GL textures, over the fake driver: the formats of the pixel forms,
// the choice between 2D and rectangle textures with their parameters, the texture-size limit,
// row copies, and GIF frames uploaded when first shown.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/TextureData.h"
#include "tests/OpenGLTools/FakeGL.h"
#include "tests/OpenGLTools/FakeTextures.h"
#include "tests/support/TestSupport.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Runs the texture classes against a fake driver, which logs GL calls as text and keeps the
// uploaded bytes of each texture. A test builds a picture, empties the log with TakeCalls, runs
// InitContext and compares the next log, or the stored pixels, with what it worked out itself.
// TakeCalls hands over the log and clears it, so each comparison covers just the calls since the
// one before. UseRectangleTextures and MaxTextureSize are globals that steer InitContext, so a
// test sets them before that call and the fixture's destructor puts them back.
class TextureUploadTest : public testing::Test {
protected:
  // Runs even when an ASSERT has left the test early, so no setting leaks into the next test.
  ~TextureUploadTest() override {
    UseRectangleTextures = false;
    MaxTextureSize = 0;
  }
  // Distinct bytes for every component of an AWidth × AHeight picture of AForm.
  static TPicture Numbered(std::int32_t AWidth, std::int32_t AHeight, TPixelForm AForm) {
    // The cast comes first so that the whole product is formed in std::size_t.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(AWidth) * AHeight * PixelSizeOf(AForm));
    // The values wrap at 256: byte 82 is 253 and byte 83 is 0. As 3 and 256 share no factor, a
    // value comes back only after 256 bytes; larger pictures do repeat.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(7 + 3 * i);
    return MakePicture(AWidth, AHeight, AForm, bytes);
  }

  TFakeGL Fake;
};

TEST_F(TextureUploadTest, EveryPixelFormUploadsItsUnpaddedRowsAsTheyStand) {
  struct TCase {
    TPixelForm Form;
    GLenum Format;  // internal format and format of the rows alike
  };
  // Grey is luminance: as a one-channel red texture it would show red.
  const TCase cases[] = {{TPixelForm::pfGrey, GL_LUMINANCE},
                         {TPixelForm::pfGreyAlpha, GL_LUMINANCE_ALPHA},
                         {TPixelForm::pfRGB, GL_RGB},
                         {TPixelForm::pfRGBA, GL_RGBA}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Format);
    // Three pixels a row: no form but RGBA fills whole four-byte words.
    const TPicture picture = Numbered(3, 2, c.Form);
    // The expected bytes come from a second, equal picture, so they do not depend on what the
    // texture data does with its own.
    const std::vector<std::uint8_t> rows = picture.Pixels();
    TRef<TStaticTextureData> data = MakeRef<TStaticTextureData>(Numbered(3, 2, c.Form));
    EXPECT_EQ(data->Width(), 3);
    EXPECT_EQ(data->Height(), 2);
    // Drops whatever was logged before InitContext, so the searches below see its calls alone.
    Fake.TakeCalls();
    data->InitContext();
    const std::vector<std::string> calls = Fake.TakeCalls();
    // With GL's default alignment of 4, the driver would take a grey row of 3 bytes to be 4 bytes
    // long and read the second row from the wrong place.
    const auto store = std::find(calls.begin(), calls.end(), "glPixelStorei(3317,1)");
    const auto upload = std::find(calls.begin(), calls.end(),
                                  "glTexImage2D(3553,0," + std::to_string(c.Format) + ",3,2,0," +
                                      std::to_string(c.Format) + ",5121)");
    // Must stop the test here: the order check below means something only if the upload was found.
    // A missing glPixelStorei needs no check of its own, since its end iterator is not less than
    // the upload and fails that check.
    ASSERT_NE(upload, calls.end());
    EXPECT_LT(store, upload) << "the unpack alignment is 1 before the rows go";
    // Read before FreeContext, which resets the context data: Target is 0 afterwards, the mark of
    // no texture.
    const GLuint texture = data->ContextData().Texture;
    EXPECT_EQ(Fake.Textures.at(texture).Pixels, rows);
    data->FreeContext(nullptr);
    EXPECT_THAT(Fake.TakeCalls(), ElementsAre("glDeleteTextures(1,[" + std::to_string(texture) + "])"));
    EXPECT_EQ(data->ContextData().Target, 0u);
    // The second texture may get another name, so the check reads the name again instead of using
    // the saved one.
    data->InitContext();
    EXPECT_EQ(Fake.Textures.at(data->ContextData().Texture).Pixels, rows) << "rebuilt from the rows kept in memory";
    data->FreeContext(nullptr);
  }
}

TEST_F(TextureUploadTest, RectangleTexturesServeSidesThatAreNoPowerOfTwoWhenSwitchedOn) {
  // The 2D set uses a mipmapped minifying filter and repeat wrapping. GL allows neither on
  // rectangle textures, hence the plain linear filter, the clamping to the edge and the level
  // range of 0 to 0 in the other set.
  const std::vector<std::string> mipmapped = {"glTexParameteri(3553,10241,9987)",
                                              "glTexParameteri(3553,10242,10497)", "glTexParameteri(3553,10243,10497)",
                                              "glTexParameteri(3553,10240,9729)"};
  const std::vector<std::string> clamped = {"glTexParameteri(34037,33084,0)", "glTexParameteri(34037,33085,0)",
                                            "glTexParameteri(34037,10241,9729)", "glTexParameteri(34037,10242,33071)",
                                            "glTexParameteri(34037,10243,33071)", "glTexParameteri(34037,10240,9729)"};
  struct TCase {
    bool UseRectangles;
    std::int32_t Width, Height;
    GLenum Target;
  };
  // One side that is no power of two is enough for a rectangle, as 64 x 60 and 100 x 64 show. With
  // the switch on, 64 x 32 still becomes a 2D texture; with it off, so does 100 x 60.
  const TCase cases[] = {{true, 100, 60, GL_TEXTURE_RECTANGLE}, {true, 64, 32, GL_TEXTURE_2D},
                         {true, 64, 60, GL_TEXTURE_RECTANGLE},  {true, 100, 64, GL_TEXTURE_RECTANGLE},
                         {false, 100, 60, GL_TEXTURE_2D}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.UseRectangles << " " << c.Width << "x" << c.Height);
    UseRectangleTextures = c.UseRectangles;
    TRef<TStaticTextureData> data = MakeRef<TStaticTextureData>(Numbered(c.Width, c.Height, TPixelForm::pfRGB));
    Fake.TakeCalls();
    data->InitContext();
    const std::string texture = std::to_string(data->ContextData().Texture);
    const std::string target = std::to_string(c.Target);
    std::vector<std::string> expected = {"glGenTextures(1)=[" + texture + "]", "glEnable(" + target + ")",
                                         "glBindTexture(" + target + "," + texture + ")"};
    const std::vector<std::string>& parameters = c.Target == GL_TEXTURE_2D ? mipmapped : clamped;
    expected.insert(expected.end(), parameters.begin(), parameters.end());
    expected.push_back("glPixelStorei(3317,1)");
    expected.push_back("glTexImage2D(" + target + ",0,6407," + std::to_string(c.Width) + "," +
                       std::to_string(c.Height) + ",0,6407,5121)");
    // A 2D texture gets every smaller level, halving each side down to 1 x 1.
    for (std::int32_t level = 1, w = c.Width, h = c.Height; c.Target == GL_TEXTURE_2D && (w > 1 || h > 1); ++level) {
      // The max holds the shorter side at 1 while the longer one goes on halving. 100 x 60 gives
      // 50 x 30, 25 x 15, 12 x 7, 6 x 3, 3 x 1 and 1 x 1, six levels.
      w = std::max(w / 2, 1);
      h = std::max(h / 2, 1);
      expected.push_back("glTexImage2D(3553," + std::to_string(level) + ",6407," + std::to_string(w) + "," +
                         std::to_string(h) + ",0,6407,5121)");
    }
    // Compares the complete list, so an extra, missing or misplaced call fails as well.
    EXPECT_EQ(Fake.TakeCalls(), expected);
    EXPECT_EQ(data->ContextData().Target, c.Target);
    data->FreeContext(nullptr);
  }
}

TEST_F(TextureUploadTest, SmallerLevelsAreTheRoundedMeansOfTheTexelsTheyCover) {
  struct TCase {
    const char* Name;
    std::int32_t Width, Height, PixelSize;
    std::vector<std::uint8_t> Source, Halved;
  };
  // Halves round up: in the two-channel case 6/4 = 1.5 gives 2 and 510/4 = 127.5 gives 128. A side
  // of 1 is not halved, so there the mean covers two texels instead of four, as in (7+8)/2 = 7.5,
  // which gives 8.
  const TCase cases[] = {
      {"even sides", 4, 2, 1, {0, 2, 10, 20, 4, 6, 30, 41}, {3, 25}},  // (0+2+4+6)/4, (10+20+30+41)/4 rounded
      {"each channel apart", 2, 2, 2, {0, 255, 1, 255, 2, 0, 3, 0}, {2, 128}},
      {"an odd side drops its last column", 3, 1, 1, {10, 21, 99}, {16}},
      {"one pixel high", 2, 1, 3, {0, 10, 255, 1, 20, 255}, {1, 15, 255}},
      {"one pixel wide", 1, 2, 1, {7, 8}, {8}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(HalveMipLevel(c.Source.data(), c.Width, c.Height, c.PixelSize), c.Halved);
  }
  // Uploaded: every level down to 1 x 1, each made from the one before.
  TRef<TStaticTextureData> data = MakeRef<TStaticTextureData>(Numbered(4, 4, TPixelForm::pfGrey));
  data->InitContext();
  const TFakeGL::TImage& image = Fake.Textures.at(data->ContextData().Texture);
  // 4 x 4 has two smaller levels, 2 x 2 and 1 x 1. MipLevels[0] is level 1, since level 0 is kept
  // in Pixels.
  ASSERT_EQ(image.MipLevels.size(), 2u);
  const std::vector<std::uint8_t> level1 = HalveMipLevel(image.Pixels.data(), 4, 4, 1);
  EXPECT_EQ(image.MipLevels[0], level1);
  // Built from the already rounded level 1; averaging all 16 texels at once could round
  // differently.
  EXPECT_EQ(image.MipLevels[1], HalveMipLevel(level1.data(), 2, 2, 1));
  data->FreeContext(nullptr);
}

TEST_F(TextureUploadTest, ASideBeyondTheTextureLimitNeverReachesTheDriver) {
  MaxTextureSize = 64;
  // Each picture is one pixel too long on one side only, so width and height are shown to be
  // checked separately.
  TRef<TStaticTextureData> wide = MakeRef<TStaticTextureData>(Numbered(65, 2, TPixelForm::pfRGB));
  TRef<TStaticTextureData> tall = MakeRef<TStaticTextureData>(Numbered(2, 65, TPixelForm::pfRGB));
  Fake.TakeCalls();
  EXPECT_RAISES_MSG(wide->InitContext(), EInvalidGraphic, "Picture of 65 x 2 is larger than the limit of 64");
  EXPECT_RAISES_MSG(tall->InitContext(), EInvalidGraphic, "Picture of 2 x 65 is larger than the limit of 64");
  // The size is checked before the texture name is generated, so a refused picture leaves nothing
  // to delete.
  EXPECT_THAT(Fake.TakeCalls(), IsEmpty());
  EXPECT_EQ(wide->ContextData().Target, 0u);

  // The limit itself is allowed: 64 passes where 65 raised.
  TRef<TStaticTextureData> fits = MakeRef<TStaticTextureData>(Numbered(64, 64, TPixelForm::pfRGB));
  fits->InitContext();
  EXPECT_EQ(fits->ContextData().Target, GLenum(GL_TEXTURE_2D));
  fits->FreeContext(nullptr);
}

TEST_F(TextureUploadTest, TheRowCopierTakesAnyRunOfPixelsOfARow) {
  const TPicture picture = Numbered(4, 3, TPixelForm::pfRGB);
  const TTextureParameters parameters = TTexture2D(picture).GenerateParameters();
  EXPECT_EQ(parameters.pixelSize, 3);
  std::vector<std::uint8_t> copy(6, 0);
  // The arguments are row 2, first pixel 1, the destination and 2 pixels. At 3 bytes a pixel that
  // is bytes 3 to 8 of the row, which fill the 6-byte buffer exactly.
  parameters.scaner(picture, 2, 1, copy.data(), 2);
  const std::uint8_t* row = picture.Row(2);
  EXPECT_EQ(copy, std::vector<std::uint8_t>(row + 3, row + 9));
  // Pixels 3 and 4 are asked for, but a row of 4 ends at pixel 3.
  EXPECT_THROW(parameters.scaner(picture, 2, 3, copy.data(), 2), EAssertionFailed) << "past the row's end";
}

TEST_F(TextureUploadTest, AGifAnimationUploadsEachComposedFrameWhenFirstShown) {
  // The second frame is a grey, so its 12 bytes are all 0xC8 whatever the channel order.
  TRef<TGIFAnimatedTextureData> data(MakeAnimation(2, 2, {100, 250}, {0x102030, 0xC8C8C8}));
  EXPECT_EQ(data->Width(), 2);
  EXPECT_EQ(data->Delays(), (std::vector<std::uint32_t>{100, 250}));

  data->InitContext();
  // The prefix ends in level 0, so the smaller mip levels uploaded along with a frame are not
  // counted.
  EXPECT_THAT(Matching(Fake.TakeCalls(), "glTexImage2D(3553,0,"),
              ElementsAre("glTexImage2D(3553,0,6407,2,2,0,6407,5121)"))
      << "only the first frame";
  EXPECT_EQ(data->GetFrame(1).Target, 0u);
  // 3 modulo 2 frames is 1.
  data->ActualizeFrameContext(3);  // frame 1, counted modulo the frames
  EXPECT_EQ(Fake.Textures.at(data->GetFrame(1).Texture).Pixels, std::vector<std::uint8_t>(12, 0xC8));
  data->ActualizeFrameContext(1);
  // The log covers both ActualizeFrameContext calls, so the single upload belongs to the first and
  // the second found the texture ready.
  EXPECT_THAT(Matching(Fake.TakeCalls(), "glTexImage2D(3553,0,"), testing::SizeIs(1)) << "each frame is uploaded once";

  // The names are taken while the textures exist, because freeing resets the frames; the deletes
  // are then expected in frame order.
  const GLuint first = data->GetFrame(0).Texture, last = data->GetFrame(1).Texture;
  data->FreeContext(nullptr);
  EXPECT_THAT(Fake.TakeCalls(), ElementsAre("glDeleteTextures(1,[" + std::to_string(first) + "])",
                                            "glDeleteTextures(1,[" + std::to_string(last) + "])"));
  EXPECT_EQ(data->GetFrame(0).Target, 0u);
}

}  // namespace

// The backend's drawables on the real driver (Mesa's software renderer under SDL's offscreen
// driver): solid colours and one-to-one texels land exactly, also of pictures loaded through the
// texture cache, text lights pixels only inside its box, four layers blend, and a scene draws
// through the backend's context.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CustomGraphicVCL/CGControls.h"
#include "FileManagerUtils/FileManager.h"
#include "OpenGLTools/BitmapFont.h"
#include "OpenGLTools/CustomContext.h"
#include "OpenGLTools/Drawables.h"
#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "OpenGLTools/TextureCache.h"
#include "platform/MessageLoop.h"
#include "core/Threads.h"
#include "tests/OpenGLTools/FakeTextures.h"
#include "tests/OpenGLTools/RealGL.h"
#include "tests/support/TestSupport.h"

namespace {

using TRgba = std::array<std::uint8_t, 4>;
// Alpha is 255 to match the clear colour set in SetUp, so untouched pixels compare equal in all
// four channels.
constexpr TRgba kBlack{0, 0, 0, 255};

// Runs each test on a black 64 x 64 frame of the real context. The call table GL is global, so it
// is swapped for the driver's in SetUp and put back in TearDown, which keeps other tests on their
// own table.
class RealDrawTest : public testing::Test {
protected:
  void SetUp() override {
    // Has to precede Use, which overwrites GL.
    FSaved = GL;
    TRealGL::Get().Use();
    RegisterBackendPatterns(ProgramGenerator());
    // The backend and the driver are told the frame's size separately. Both must agree for one
    // drawing unit to cover one pixel, which the exact comparisons below rely on.
    SetViewPortSize(TRealGL::Width, TRealGL::Height);
    GL.glViewport(0, 0, TRealGL::Width, TRealGL::Height);
    GL.glClearColor(0, 0, 0, 1);
    GL.glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    // Programs belong to the real context, so they are freed while its table is still in GL. The
    // error check follows, so that errors raised by freeing are caught too, and the saved table
    // goes back last.
    ProgramGenerator().FreeContext();
    FinalizeProgramGenerator();
    EXPECT_FALSE(LogOutputAllErrors("RealDrawTest", "TearDown")) << "a GL error is pending";
    SetViewPortSize(1920, 1080);
    GL = FSaved;
  }

  // The drawn frame, row 0 at the top.
  static std::vector<TRgba> Frame() {
    GL.glFinish();
    std::vector<TRgba> pixels(TRealGL::Width * TRealGL::Height);
    // GL returns the bottom row first. TRgba is four bytes, so the vector is one packed RGBA
    // buffer and its rows already meet the default pack alignment of 4.
    GL.glReadPixels(0, 0, TRealGL::Width, TRealGL::Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<TRgba> frame(pixels.size());
    // Turns the rows over: with a height of 64, row 0 of the result is row 63 of what was read.
    for (int y = 0; y < TRealGL::Height; ++y)
      for (int x = 0; x < TRealGL::Width; ++x) frame[y * TRealGL::Width + x] = pixels[(TRealGL::Height - 1 - y) * TRealGL::Width + x];
    return frame;
  }
  static TRgba At(const std::vector<TRgba>& AFrame, int AX, int AY) { return AFrame[AY * TRealGL::Width + AX]; }
  // Draws APicture at its own size at (20, 30) on black: its texels (rows top first) land there
  // one to one, and nothing elsewhere.
  static void ExpectTexelsOneToOne(TBilboardObject& APicture, const std::vector<TRgba>& ATexels) {
    // Clearing here lets one test call this for several pictures without seeing the previous one.
    GL.glClear(GL_COLOR_BUFFER_BIT);
    // A picture needs its context initialised and actualised before it is drawn. The matching
    // FreeContext is at the end, so a caller may keep its own pair around this call.
    APicture.InitContext();
    APicture.ActualizeContext();
    APicture.Draw(20, 30);
    const std::vector<TRgba> frame = Frame();
    const int width = APicture.GetWidth(), height = APicture.GetHeight();
    for (int y = 0; y < TRealGL::Height; ++y)
      for (int x = 0; x < TRealGL::Width; ++x) {
        // The pixel's place inside the picture. For a picture 3 wide, pixel (21, 31) is tx = 1, ty
        // = 1 and so texel 1 * 3 + 1 = 4.
        const int tx = x - 20, ty = y - 30;
        const bool inside = tx >= 0 && tx < width && ty >= 0 && ty < height;
        // Stops at the first wrong pixel instead of reporting up to 4096 of them.
        ASSERT_EQ(At(frame, x, y), inside ? ATexels.at(static_cast<std::size_t>(ty * width + tx)) : kBlack)
            << x << "," << y;
      }
    APicture.FreeContext(nullptr);
  }

private:
  TGLFunctions FSaved;
};


TEST_F(RealDrawTest, ASolidBrushFillsExactlyItsRectangle) {
  // The low byte of a colour is red: 0xFF red, 0x80 green, 0x00 blue.
  TRef<TSolidBrush> brush = MakeRef<TSolidBrush>(0x0080FF, 1.0f);  // red 255, green 128
  brush->InitContext();
  brush->DrawWithSize(TPoint(10, 20), TSize(8, 4));
  const std::vector<TRgba> frame = Frame();
  for (int y = 0; y < TRealGL::Height; ++y)
    for (int x = 0; x < TRealGL::Width; ++x) {
      // Right and bottom edges are excluded: x runs from 10 to 17 and y from 20 to 23, 32 pixels
      // in total.
      const bool inside = x >= 10 && x < 18 && y >= 20 && y < 24;
      const TRgba expected = inside ? TRgba{255, 128, 0, 255} : kBlack;
      ASSERT_EQ(At(frame, x, y), expected) << x << "," << y;
    }
  brush->FreeContext(nullptr);
}

TEST_F(RealDrawTest, APictureDrawnAtItsOwnSizeCopiesItsTexelsOneToOne) {
  for (const bool rectangle : {false, true}) {
    SCOPED_TRACE(rectangle ? "rectangle texture" : "2D texture");
    // The rectangle case takes a width of 3, which is no power of two.
    const int width = rectangle ? 3 : 4, height = 2;
    std::vector<std::uint8_t> rgba;
    std::vector<TRgba> texels;
    // The texels differ from one another, so a flipped, shifted or swapped picture would fail. At
    // i = 7 red is 280 and wraps to 24, which does no harm as the same texel goes into the picture
    // and the expectation.
    for (int i = 0; i < width * height; ++i) {
      texels.push_back({static_cast<std::uint8_t>(40 * i), static_cast<std::uint8_t>(255 - 30 * i),
                        static_cast<std::uint8_t>(i * i), 255});
      rgba.insert(rgba.end(), texels.back().begin(), texels.back().end());
    }
    TRef<TBilboardObject> picture = MakeRef<TBilboardObject>(new TFakePicture(width, height, rgba, rectangle),
                                                             TTexturingOptions{});
    ExpectTexelsOneToOne(*picture, texels);
  }
}

// Pictures of the cache take a rectangle texture exactly when a side is no power of two, and
// draw their own texels: rows of any width (the driver's default unpack alignment is 4) and
// grey as grey.
TEST_F(RealDrawTest, CachedPicturesDrawTheirTexelsInTheTextureKindOfTheirSides) {
  struct TCase {
    const char* Name;
    std::int32_t Width, Height;
    TPixelForm Form;
    GLenum Target;
  };
  // The first two rows are 9 and 3 bytes long; read with an alignment of 4 they would be taken as
  // 12 and 4 and the second row would come out shifted. The last three have rows of 4, 4 and 16
  // bytes.
  const TCase cases[] = {{"rgb.png", 3, 2, TPixelForm::pfRGB, GL_TEXTURE_RECTANGLE},
                         {"grey.png", 3, 2, TPixelForm::pfGrey, GL_TEXTURE_RECTANGLE},
                         {"grey2d.png", 4, 2, TPixelForm::pfGrey, GL_TEXTURE_2D},
                         {"greyalpha.png", 2, 2, TPixelForm::pfGreyAlpha, GL_TEXTURE_2D},
                         {"rgba.png", 4, 2, TPixelForm::pfRGBA, GL_TEXTURE_2D}};
  TTempDir dir;
  std::vector<std::vector<TRgba>> texels;
  for (const TCase& c : cases) {
    std::vector<std::uint8_t> bytes;
    texels.emplace_back();
    for (int i = 0; i < c.Width * c.Height; ++i) {
      // Red passes 255 from i = 6 on and wraps, 260 to 4 and 300 to 44, still distinct from the
      // values before it.
      const auto r = static_cast<std::uint8_t>(20 + 40 * i), g = static_cast<std::uint8_t>(200 - 20 * i),
                 b = static_cast<std::uint8_t>(5 + 25 * i);
      // Grey forms store one value per texel, here r, and are expected back with it in all three
      // colour channels.
      const bool grey = c.Form == TPixelForm::pfGrey || c.Form == TPixelForm::pfGreyAlpha;
      texels.back().push_back(grey ? TRgba{r, r, r, 255} : TRgba{r, g, b, 255});
      if (grey) bytes.push_back(r);
      else bytes.insert(bytes.end(), {r, g, b});
      // The forms with alpha store 255, so that the texels land unblended and can be compared
      // exactly.
      if (c.Form == TPixelForm::pfGreyAlpha || c.Form == TPixelForm::pfRGBA) bytes.push_back(255);
    }
    dir.WriteFile(c.Name, EncodePng(MakePicture(c.Width, c.Height, c.Form, bytes)));
  }
  // Declared after dir, so it is destroyed before the directory. FM points to this local and has
  // to be cleared before the test returns.
  TFileManager manager(dir.Path().string());
  FM = &manager;
  UseRectangleTextures = true;
  // Pixel store state stays with the shared context, so the default is set explicitly: a value
  // left by an earlier test could hide an upload that relies on it.
  GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Name);
    TRef<TBilboardObject> picture = GetTexture(cases[i].Name);
    EXPECT_TRUE(picture);
    // Continues instead of asserting, so that the globals below are reset even when a picture
    // fails to load.
    if (!picture) continue;
    picture->InitContext();
    // Asked for after InitContext, which has to come before the texture is used.
    EXPECT_EQ(picture->GetActiveTexture().Target, cases[i].Target);
    ExpectTexelsOneToOne(*picture, texels[i]);
    picture->FreeContext(nullptr);
  }
  // The switch and the cache outlive this test, so both are reset. The cache is emptied while FM
  // still points to a living manager.
  UseRectangleTextures = false;
  FreeTextureCache();
  FM = nullptr;
}

TEST_F(RealDrawTest, FourLayersOfEitherKindBlendInOrder) {
  // Listed from the bottom layer to the top: two 2D textures, then two rectangle ones, so a single
  // program has to sample both kinds.
  TBilboardObject* layers[] = {
      new TBilboardObject(new TFakePicture(1, 1, {255, 0, 0, 255}), {}),
      new TBilboardObject(new TFakePicture(1, 1, {0, 0, 255, 128}), {}),
      new TBilboardObject(new TFakePicture(1, 1, {0, 255, 0, 0}, true), {}),
      new TBilboardObject(new TFakePicture(1, 1, {255, 255, 255, 128}, true), {}),
  };
  TRef<TMultyTexture> stack = MakeRef<TMultyTexture>(layers);
  stack->InitContext();
  stack->DrawWithSize(TPointF{0, 0}, TSizeF{TRealGL::Width, TRealGL::Height});
  // Traced: red is (255, 0, 0); blue at 128/255 gives (127, 0, 128); green at alpha 0 changes
  // nothing; white at 128/255 gives about (191, 128, 192). The tolerance of 2 takes up the
  // rounding.
  const TRgba pixel = At(Frame(), 32, 32);
  // Red, half blue over it, a clear layer, then half white.
  EXPECT_NEAR(pixel[0], 191, 2);
  EXPECT_NEAR(pixel[1], 128, 2);
  EXPECT_NEAR(pixel[2], 191, 2);
  stack->FreeContext(nullptr);
}

TEST_F(RealDrawTest, TextLightsPixelsOnlyInsideItsBox) {
  TFont description;
  description.SetName("DejaVu Sans");
  description.SetHeight(-14);
  // The characters listed here leave out the space and the small ж, both of which the text uses.
  TBitmapFont font(TFontData(description), u"\uFFFDHiЖ", 1024, 2048);
  TTextData data;
  data.Text = "Hi Жж";
  data.Color = clWhite;
  TRef<TTextObject> text = MakeRef<TTextObject>(&font, data);
  text->InitContext();
  // The text is not ready at once, so ActualizeContext is repeated until it is. The deadline turns
  // a text that stays unready into a failure instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (text->ActualizeContext(); !text->Ready() && std::chrono::steady_clock::now() < deadline;
       text->ActualizeContext())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(text->Ready());
  const TRect box(TPoint(4, 8), text->GetWidth(), text->GetHeight());
  // The box has to end within the frame, or pixels drawn past its right side would be clipped away
  // and go unnoticed.
  ASSERT_LT(box.Right, TRealGL::Width);
  text->Draw(box.Left, box.Top);
  const std::vector<TRgba> frame = Frame();
  int inside = 0, cyrillic = 0;
  for (int y = 0; y < TRealGL::Height; ++y)
    for (int x = 0; x < TRealGL::Width; ++x) {
      const TRgba pixel = At(frame, x, y);
      if (pixel == kBlack) continue;
      ASSERT_TRUE(box.Contains(TPoint(x, y))) << "lit outside the box at " << x << "," << y;
      // An exact match means that partly covered, smoothed edge pixels are not accepted either.
      EXPECT_EQ(pixel, (TRgba{255, 255, 255, 255})) << "the text's colour";
      ++inside;
      // The right half of the box stands for the Cyrillic letters, which end the text.
      if (x >= box.Left + box.Width() / 2) ++cyrillic;
    }
  // Lower bounds and not exact counts, because the shapes depend on the installed font.
  EXPECT_GT(inside, 40);
  EXPECT_GT(cyrillic, 20) << "the Cyrillic half is drawn";
  // The text holds a pointer to the font, so it gives up its context first.
  text->FreeContext(nullptr);
  font.FreeContext();
}

TEST_F(RealDrawTest, ASceneDrawsThroughTheBackendsContext) {
  // Has to be set before HandleNeeded, after which the scene is expected to have a context.
  SetContextClass(&ContextClassOf<TCustomContext>);
  TComponent root(nullptr);
  auto* scene = new TCGScene(&root);
  scene->SetBounds(0, 0, 48, 32);
  scene->SetClearMask(GL_COLOR_BUFFER_BIT);
  scene->SetColor(clNavy);
  TRef<TSolidBrush> brush = MakeRef<TSolidBrush>(clYellow, 1.0f);
  bool brushReady = false;
  TRgba corner{}, filled{}, viewport{};
  // The pixels are read inside the paint handler, while the scene's context is current and the
  // frame has just been drawn. They are compared after the messages have been processed.
  scene->OnPaint = [&](TObject*) {
    // The brush is initialised in the scene's own context, on the first paint; the flag keeps a
    // repeated paint from doing it again.
    if (!brushReady) brush->InitContext();
    brushReady = true;
    brush->DrawWithSize(TPoint(8, 4), TSize(16, 8));
    GL.glFinish();
    GL.glReadPixels(1, 30, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner.data());  // top-left corner
    // GL counts from the bottom: 32 - 1 - 6 = 25 is row 6 from the top. The brush covers x 8 to 23
    // and y 4 to 11, so (10, 6) lies inside it.
    GL.glReadPixels(10, 32 - 1 - 6, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, filled.data());
    // Carries the two sizes in a colour for one comparison; 48 and 32 fit into a byte.
    viewport = {static_cast<std::uint8_t>((*GlobalViewPortSizeInteger)[0]),
                static_cast<std::uint8_t>((*GlobalViewPortSizeInteger)[1]), 0, 0};
  };
  scene->HandleNeeded();
  ASSERT_TRUE(scene->IsRenderingContextAvailable());
  scene->Invalidate();
  // Invalidate asks for a paint, and processing the messages delivers it before the checks below.
  TMessageLoop::ProcessMessages();
  EXPECT_EQ(corner, (TRgba{0, 0, 128, 255})) << "cleared to the scene's colour";
  EXPECT_EQ(filled, (TRgba{255, 255, 0, 255})) << "the brush, counted from the top-left";
  EXPECT_EQ(viewport, (TRgba{48, 32, 0, 0}));
  // The brush and the programs were made in the scene's context, so it has to be current while
  // they are freed, and that has to happen before the scene is deleted.
  scene->GraphicContext()->Activate();
  brush->FreeContext(nullptr);
  ProgramGenerator().FreeContext();
  SetContextClass(nullptr);
  delete scene;
  // Makes the test window's context current again, as TearDown still makes GL calls.
  TRealGL::Get().Use();
}

}  // namespace

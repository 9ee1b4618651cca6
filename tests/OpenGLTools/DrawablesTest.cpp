// The solid brush, the pictures, the animated picture and the stacked picture over the fake
// driver and fake picture data; the backend's registration; the tick clock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OpenGLTools/CustomContext.h"
#include "OpenGLTools/Drawables.h"
#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/TickClock.h"
#include "platform/FakePlatform.h"
#include "tests/OpenGLTools/FakeGL.h"
#include "tests/OpenGLTools/FakeTextures.h"
#include "tests/support/TestSupport.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// Fixture shared by the drawing tests: each one gets its own fake driver and platform, while the
// program generator and the viewport are global state that the constructor sets up and the
// destructor puts back.
class DrawablesTest : public testing::Test {
protected:
  DrawablesTest() {
    RegisterBackendPatterns(ProgramGenerator());
    // The viewport size shows up in each draw as the Screen uniform: 640 x 480 arrives as
    // [640,-480,1,-1].
    SetViewPortSize(640, 480);
  }
  // The body runs before the members are destroyed, so GL calls made while the generator frees its
  // programs still land in the fake driver. The flag is reset here too, so a test that stops
  // halfway cannot leave it on for the next.
  ~DrawablesTest() override {
    ProgramGenerator().FreeContext();
    FinalizeProgramGenerator();
    SetViewPortSize(1920, 1080);
    UseRectangleTextures = false;
  }

  // Asks the generator for the codes again: true when that was a lookup of a cached program.
  static bool WasGenerated(const std::string& AVertex, const std::string& AFragment) {
    // The count goes up only when a program has to be built, so an unchanged count means the
    // picture or brush had already asked for exactly these two codes.
    const std::size_t before = ProgramGenerator().GeneratedCount();
    ProgramGenerator().Generate(AVertex, AFragment);
    return ProgramGenerator().GeneratedCount() == before;
  }
  // Throws std::out_of_range for a uniform whose location nobody has asked for, so call it only
  // after the program has been initialised.
  std::string Location(const char* AName) const { return std::to_string(Fake.UniformLocations.at(AName)); }
  // The generic attribute values sent between glBegin and glEnd.
  std::vector<std::string> Strip() { return Matching(Fake.TakeCalls(), "glVertexAttrib2f"); }

  // Declared first and so destroyed last: the platform and its scope go away while the fake driver
  // is still installed.
  TFakeGL Fake;
  TFakePlatform Platform;
  TPlatformScope Scope{Platform};
};

TEST_F(DrawablesTest, ASolidBrushFillsItsPointsWithItsColourAtItsPlace) {
  TRef<TSolidBrush> brush = MakeRef<TSolidBrush>(clRed, 0.5f);
  brush->InitContext();
  EXPECT_TRUE(WasGenerated("#120ScreenoIv2{Z}", "#1204{z}"));
  // Drops the calls of the initialisation, because the list below must match the draw call for
  // call, in order and with nothing extra.
  Fake.TakeCalls();
  brush->DrawWithSize(TPoint(10, 20), TSize(8, 4));
  // The place (10,20) travels in the Offsets uniform, so the vertices are only the corners of the
  // 8 x 4 size: (0,0), (0,4), (8,0), (8,4). Mode 5 is GL_TRIANGLE_STRIP, which needs the corners
  // in this zigzag order.
  EXPECT_THAT(Fake.TakeCalls(),
              ElementsAre(testing::StartsWith("glUseProgram("), "glUniform4fv(" + Location("Screen") + ",1,[640,-480,1,-1])",
                          "glUniform3fv(" + Location("Offsets") + ",1,[10,20,1])",
                          "glUniform4fv(" + Location("color") + ",1,[1,0,0,0.5])", "glBegin(5)",
                          "glVertexAttrib2f(0,0,0)", "glVertexAttrib2f(0,0,4)", "glVertexAttrib2f(0,8,0)",
                          "glVertexAttrib2f(0,8,4)", "glEnd()"));
  brush->FreeContext(nullptr);
}

TEST_F(DrawablesTest, TheBackendRegistersItsClassesAndPatterns) {
  // Taken before the backend is initialised, so the count below is read from the generator the
  // fixture has already filled.
  TProgramGenerator& generator = ProgramGenerator();
  InitializeOpenGLBackend();
  EXPECT_NE(dynamic_cast<TSolidBrush*>(GetSolidBrush(clRed, 1).Get()), nullptr);
  EXPECT_NE(dynamic_cast<TCustomContext*>(GetContextClass()().get()), nullptr);
  EXPECT_NE(GetFontGeneratorClass(), nullptr);
  // 96 in all, counted after both the fixture's registration and the backend's initialisation have
  // run.
  EXPECT_EQ(generator.KnownPattern().Count(), 16 + 64 + 16);
  // The registered classes are global and the fixture does not clear them, so they are removed
  // here to keep later tests independent.
  SetContextClass(nullptr);
  SetDefaultFontGeneratorClass(nullptr);
  SetSolidBrushClass(nullptr);
}

// Picture programs by texture kind and options.
TEST_F(DrawablesTest, APictureAsksForTheProgramOfItsTextureAndOptions) {
  struct TCase {
    bool Rectangle;
    TTexturingOptions Options;
    const char* Fragment;
  };
  // A rectangle texture changes the sampling part of the code from T to R, toGray adds its own
  // part, and toCustomTransparensy replaces the ending {FCDef} by {FCA}. Tiling leaves no trace in
  // the last code, since it only changes the texture coordinates.
  const TCase cases[] = {
      {false, {}, "#120It2Um2getColorTD{FCDef}"},
      {true, {}, "#120EIt2RgetColorRD{FCDef}"},
      {false, {toGray}, "#120It2Um2getColorTGrayD{FCDef}"},
      {true, {toGray, toCustomTransparensy}, "#120EIt2RgetColorRGrayAAlpha1{FCA}"},
      {false, {toCustomTransparensy, toTiled}, "#120It2Um2getColorTAAlpha1{FCA}"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Fragment);
    TRef<TBilboardObject> picture = MakeRef<TBilboardObject>(new TFakePicture(32, 32, {}, c.Rectangle), c.Options);
    picture->InitContext();
    // The vertex code is the same for all five rows; only the fragment code depends on the texture
    // and the options.
    EXPECT_TRUE(WasGenerated("#120ScreenIv2IOt2{VexTex}", c.Fragment));
    EXPECT_EQ(picture->GetActiveTexture().Target, GLenum(c.Rectangle ? GL_TEXTURE_RECTANGLE : GL_TEXTURE_2D));
    picture->FreeContext(nullptr);
  }
}

// In the expected strips attribute 1 is the texture coordinate and attribute 0 the position. The
// position comes second in each pair because setting attribute 0 between glBegin and glEnd is what
// emits the vertex, with whatever the other attributes hold by then.
TEST_F(DrawablesTest, APictureStretchesRepeatsOrSamplesInPixelsByItsTexture) {
  TRef<TBilboardObject> stretched = MakeRef<TBilboardObject>(new TFakePicture(32, 32), TTexturingOptions{});
  TRef<TBilboardObject> tiled = MakeRef<TBilboardObject>(new TFakePicture(32, 32), TTexturingOptions{toTiled});
  TRef<TBilboardObject> rectangle = MakeRef<TBilboardObject>(new TFakePicture(100, 60, {}, true), TTexturingOptions{});
  for (auto* picture : {stretched.Get(), tiled.Get(), rectangle.Get()}) picture->InitContext();
  EXPECT_EQ(rectangle->GetWidth(), 100);
  EXPECT_EQ(rectangle->GetHeight(), 60);
  Fake.TakeCalls();

  // Without tiling a 2D texture is spread once over the target, so its coordinates run from 0 to 1
  // whatever the size drawn.
  stretched->DrawWithSize(TPoint(0, 0), TSize(100, 50));
  EXPECT_THAT(Strip(), ElementsAre("glVertexAttrib2f(1,0,0)", "glVertexAttrib2f(0,0,0)", "glVertexAttrib2f(1,0,1)",
                                   "glVertexAttrib2f(0,0,50)", "glVertexAttrib2f(1,1,0)", "glVertexAttrib2f(0,100,0)",
                                   "glVertexAttrib2f(1,1,1)", "glVertexAttrib2f(0,100,50)"));
  // A 32 x 32 picture over 100 x 50 repeats 3.125 times across and 1.5625 times down.
  tiled->DrawWithSize(TPoint(0, 0), TSize(100, 50));
  EXPECT_THAT(Strip(), ElementsAre("glVertexAttrib2f(1,0,0)", "glVertexAttrib2f(0,0,0)",
                                   "glVertexAttrib2f(1,0,1.5625)", "glVertexAttrib2f(0,0,50)",
                                   "glVertexAttrib2f(1,3.125,0)", "glVertexAttrib2f(0,100,0)",
                                   "glVertexAttrib2f(1,3.125,1.5625)", "glVertexAttrib2f(0,100,50)"));
  // The first rectangle is the target and the second the part of the picture to show. Rectangle
  // textures are addressed in pixels, so the corners (10,5) and (20,15) are sent as they are, not
  // divided by 100 and 60.
  rectangle->DrawBilboard(TRect(5, 6, 25, 16), TRect(10, 5, 20, 15));
  EXPECT_THAT(Strip(), ElementsAre("glVertexAttrib2f(1,10,5)", "glVertexAttrib2f(0,5,6)", "glVertexAttrib2f(1,10,15)",
                                   "glVertexAttrib2f(0,5,16)", "glVertexAttrib2f(1,20,5)", "glVertexAttrib2f(0,25,6)",
                                   "glVertexAttrib2f(1,20,15)", "glVertexAttrib2f(0,25,16)"));
  // The far corner is the place plus the picture's own size: 1.5 + 100 = 101.5 and 2.5 + 60 =
  // 62.5.
  rectangle->Draw(1.5f, 2.5f);
  EXPECT_THAT(Strip(), Contains("glVertexAttrib2f(0,101.5,62.5)")) << "its own size at a float place";
  for (auto* picture : {stretched.Get(), tiled.Get(), rectangle.Get()}) picture->FreeContext(nullptr);
}

TEST_F(DrawablesTest, APictureDrawnOverFourPointsMapsItsCornersInOrder) {
  TRef<TBilboardObject> picture = MakeRef<TBilboardObject>(new TFakePicture(32, 32), TTexturingOptions{});
  picture->InitContext();
  Fake.TakeCalls();
  // The points go round the outline, but a strip needs a zigzag, so the draw sends the fourth
  // point before the third. With the offset (10,10) the last two vertices are (40,10) and then
  // (40,30).
  const TPoint points[] = {{0, 0}, {0, 20}, {30, 20}, {30, 0}};
  picture->DrawFigure(TPoint(10, 10), points);
  EXPECT_THAT(Strip(), ElementsAre("glVertexAttrib2f(1,0,0)", "glVertexAttrib2f(0,10,10)", "glVertexAttrib2f(1,0,1)",
                                   "glVertexAttrib2f(0,10,30)", "glVertexAttrib2f(1,1,0)", "glVertexAttrib2f(0,40,10)",
                                   "glVertexAttrib2f(1,1,1)", "glVertexAttrib2f(0,40,30)"));
  // Reaching ADD_FAILURE means the call with three points returned normally; the expected way out
  // is the assertion, whose text is then checked.
  try {
    picture->DrawFigure(TPoint(), std::span<const TPoint>(points, 3));
    ADD_FAILURE() << "three points were drawn";
  } catch (const EAssertionFailed& e) {
    EXPECT_THAT(e.Message(), HasSubstr("Поддерживается только 4 точки"));
  }
  picture->FreeContext(nullptr);
}

TEST_F(DrawablesTest, APicturesOwnAlphaGoesToItsProgramAtEveryDraw) {
  TRef<TBilboardObject> picture = MakeRef<TBilboardObject>(new TFakePicture(32, 32), TTexturingOptions{toCustomTransparensy});
  EXPECT_TRUE(picture->CustomTransparency());
  EXPECT_EQ(picture->Transparency(), 1.0f);
  picture->InitContext();
  // Set after the program has been initialised, so the new value can reach the shader only through
  // the uniform sent while drawing.
  picture->SetTransparency(0.25f);
  picture->ActualizeContext();
  Fake.TakeCalls();
  picture->Draw(0, 0);
  EXPECT_THAT(Fake.TakeCalls(), Contains("glUniform1fv(" + Location("alpha") + ",1,[0.25])"));
  picture->FreeContext(nullptr);
}

TEST_F(DrawablesTest, TilingNeedsPowerOfTwoSidesWithRectangleTexturesAndTheRefusalFreesThePicture) {
  // The number of fake pictures alive at the start; comparing with it later shows whether the
  // drawables released what they were given.
  const int live = TFakePicture::Live;
  UseRectangleTextures = true;
  // 100 is not a power of two, so tiling is refused while rectangle textures are on. The
  // constructor throws after it was handed the picture, and the live count below shows that the
  // picture is freed even then.
  EXPECT_RAISES_MSG(TBilboardObject(new TFakePicture(100, 64), TTexturingOptions{toTiled}), Exception,
                    "Можно замостить текстуру только с размерами кратными степени двойки, либо отключите настройку "
                    "FixOpenGL");
  EXPECT_EQ(TFakePicture::Live, live);
  // The three accepted cases each drop one condition of the refusal: both sides are powers of two,
  // the picture is not tiled, or rectangle textures are off. Each temporary is released at the end
  // of its statement.
  EXPECT_NO_THROW(MakeRef<TBilboardObject>(new TFakePicture(64, 32), TTexturingOptions{toTiled}));
  EXPECT_NO_THROW(MakeRef<TBilboardObject>(new TFakePicture(100, 64), TTexturingOptions{}));
  UseRectangleTextures = false;
  EXPECT_NO_THROW(MakeRef<TBilboardObject>(new TFakePicture(100, 64), TTexturingOptions{toTiled}));
  EXPECT_EQ(TFakePicture::Live, live) << "each picture went with its last holder";
}

TEST_F(DrawablesTest, AnAnimatedPictureShowsTheFrameDueAtEachDraw) {
  // Two frames shown for 100 and 200 ticks, so one full cycle takes 300. The raw pointer stays
  // usable below for as long as the picture holds the animation.
  TGIFAnimatedTextureData* animation = MakeAnimation(4, 4, {100, 200}, {0xFF0000, 0x00FF00});
  TRef<TAnimatedTexture> picture = MakeRef<TAnimatedTexture>(animation, TTexturingOptions{});
  // Must come before InitContext, since the steps below count the animation's time from 1000.
  Platform.Ticks = 1000;
  picture->InitContext();
  EXPECT_EQ(picture->GetActiveTexture().Texture, animation->GetFrame(0).Texture);
  struct TStep {
    std::uint32_t Ticks;
    std::int32_t Frame;
  };
  // Time since the start, modulo 300, picks the frame: 99 gives frame 0, 100 and 299 give frame 1,
  // 300 starts over at frame 0, and 750 leaves 150, which is frame 1 again. The steps sit on both
  // sides of each change.
  for (const TStep step : {TStep{1099, 0}, TStep{1100, 1}, TStep{1299, 1}, TStep{1300, 0}, TStep{1750, 1}}) {
    SCOPED_TRACE(step.Ticks);
    Platform.Ticks = step.Ticks;
    picture->ActualizeContext();
    EXPECT_EQ(picture->LastFrame(), step.Frame);
    Fake.TakeCalls();
    picture->Draw(0, 0);
    // 3553 is GL_TEXTURE_2D; the draw has to bind the texture of the frame that ActualizeContext
    // has just chosen.
    EXPECT_THAT(Fake.TakeCalls(), Contains("glBindTexture(3553," + std::to_string(animation->GetFrame(step.Frame).Texture) + ")"));
  }
  Platform.Ticks = 5000;
  picture->ResetAnimation();
  // 150 ticks after the reset is past the first frame's 100, so the second frame is due.
  Platform.Ticks = 5150;
  picture->ActualizeContext();
  EXPECT_EQ(picture->LastFrame(), 1) << "counted from the reset";
  picture->FreeContext(nullptr);
  // Freeing the context releases the textures, not the animation object, which the picture still
  // holds and which can therefore be read here.
  EXPECT_EQ(animation->GetFrame(0).Target, 0u) << "its frames' textures went with it";
}

TEST_F(DrawablesTest, AStackBlendsItsLayersInOneProgramSizedByItsFirstLayer) {
  const int live = TFakePicture::Live;
  {
    // The first layer is a 2D texture and the second a rectangle one, so the stack must mix two
    // ways of sampling. The inner block ends the stack's life before the live pictures are
    // counted.
    TBilboardObject* layers[] = {new TBilboardObject(new TFakePicture(32, 16), {}),
                                 new TBilboardObject(new TFakePicture(32, 16, {}, true), {})};
    TRef<TMultyTexture> stack = MakeRef<TMultyTexture>(layers);
    EXPECT_EQ(stack->GetWidth(), 32);
    EXPECT_EQ(stack->GetHeight(), 16);
    stack->InitContext();
    EXPECT_TRUE(WasGenerated("#120ScreenIv2IOmt0IOmt1{VexmTex0mTex1}", "#120EUmt0Imt0UmtR1Imt1{Fmtex2TR}"));
    Fake.TakeCalls();
    stack->DrawWithSize(TPointF{0, 0}, TSizeF{64, 32});
    const std::vector<std::string> calls = Fake.TakeCalls();
    EXPECT_THAT(calls, Contains("glUniform1iv(" + Location("Map0") + ",1,[0])"));
    EXPECT_THAT(calls, Contains("glUniform1iv(" + Location("Map1") + ",1,[1])"));
    // 33984 is GL_TEXTURE0 and 33985 GL_TEXTURE1, matching the units 0 and 1 given to Map0 and
    // Map1.
    EXPECT_THAT(Matching(calls, "glActiveTexture"), ElementsAre("glActiveTexture(33984)", "glActiveTexture(33985)"));
    // The 2D layer samples in fractions, the rectangle layer in its pixels.
    EXPECT_THAT(Matching(calls, "glVertexAttrib2f"),
                ElementsAre("glVertexAttrib2f(1,0,0)", "glVertexAttrib2f(2,0,0)", "glVertexAttrib2f(0,0,0)",
                            "glVertexAttrib2f(1,0,1)", "glVertexAttrib2f(2,0,16)", "glVertexAttrib2f(0,0,32)",
                            "glVertexAttrib2f(1,1,0)", "glVertexAttrib2f(2,32,0)", "glVertexAttrib2f(0,64,0)",
                            "glVertexAttrib2f(1,1,1)", "glVertexAttrib2f(2,32,16)", "glVertexAttrib2f(0,64,32)"));
    const TPoint points[] = {{0, 0}, {0, 16}, {32, 16}, {32, 0}};
    stack->DrawFigure(TPoint(0, 0), points);
    // The last vertex is the third point given, (32,16), because the strip again takes the fourth
    // point before it.
    EXPECT_THAT(Matching(Fake.TakeCalls(), "glVertexAttrib2f").back(), "glVertexAttrib2f(0,32,16)");
    stack->FreeContext(nullptr);
    // One delete call for each layer's texture.
    EXPECT_THAT(Matching(Fake.TakeCalls(), "glDeleteTextures"), testing::SizeIs(2));
  }
  EXPECT_EQ(TFakePicture::Live, live) << "the layers went with the stack";
}

// Whatever the sizes of the other layers, a stack is as large as its first one; two 2D
// layers draw with the program of two 2D layers.
TEST_F(DrawablesTest, AStackOfLayersOfDifferentSizesTakesTheSizeOfItsFirst) {
  struct TCase {
    TSize First, Second;
  };
  // The second layer is larger, then smaller, then wider but lower than the first, so taking the
  // larger or smaller side of the two would fail at least one row: the last would give 40 x 48 or
  // 16 x 8 instead of 16 x 48.
  const TCase cases[] = {{TSize(32, 16), TSize(64, 64)}, {TSize(64, 64), TSize(32, 16)}, {TSize(16, 48), TSize(40, 8)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.First.cx << "x" << c.First.cy << " over " << c.Second.cx << "x"
                                    << c.Second.cy);
    TBilboardObject* layers[] = {new TBilboardObject(new TFakePicture(c.First.cx, c.First.cy), {}),
                                 new TBilboardObject(new TFakePicture(c.Second.cx, c.Second.cy), {})};
    TRef<TMultyTexture> stack = MakeRef<TMultyTexture>(layers);
    EXPECT_EQ(stack->GetWidth(), c.First.cx);
    EXPECT_EQ(stack->GetHeight(), c.First.cy);
    stack->InitContext();
    // The generator returns the cached program for known codes, so its number must be the one the
    // stack uses. Asked before the log is emptied, so that only the draw's calls remain.
    const GLuint program = ProgramGenerator()
                               .Generate("#120ScreenIv2IOmt0IOmt1{VexmTex0mTex1}", "#120Umt0Imt0Umt1Imt1{Fmtex2TT}")
                               .Shader.Program();
    Fake.TakeCalls();
    stack->Draw(0, 0);
    const std::vector<std::string> calls = Fake.TakeCalls();
    EXPECT_THAT(calls, Contains("glUseProgram(" + std::to_string(program) + ")"));
    // The prefix with index 0 keeps the positions only, and the last of them is the far corner of
    // the stack.
    EXPECT_EQ(Matching(calls, "glVertexAttrib2f(0,").back(),
              "glVertexAttrib2f(0," + std::to_string(c.First.cx) + "," + std::to_string(c.First.cy) + ")")
        << "drawn at its own size";
    stack->FreeContext(nullptr);
  }
}

TEST_F(DrawablesTest, FourLayerStacksOfAnyKindsHaveTheirProgram) {
  // Rectangle layers at the first and last place, 2D ones between them: the order R, T, T, R has
  // to appear at the end of the fragment code.
  TBilboardObject* layers[] = {new TBilboardObject(new TFakePicture(8, 8, {}, true), {}),
                               new TBilboardObject(new TFakePicture(8, 8), {}),
                               new TBilboardObject(new TFakePicture(8, 8), {}),
                               new TBilboardObject(new TFakePicture(8, 8, {}, true), {})};
  TRef<TMultyTexture> stack = MakeRef<TMultyTexture>(layers);
  stack->InitContext();
  EXPECT_TRUE(WasGenerated("#120ScreenIv2IOmt0IOmt1IOmt2IOmt3{VexmTex0mTex1mTex2mTex3}",
                           "#120EUmtR0Imt0Umt1Imt1Umt2Imt2UmtR3Imt3{Fmtex4RTTR}"));
  stack->FreeContext(nullptr);
}

TEST_F(DrawablesTest, TiledLayersOfAStackRepeatInsteadOfSamplingPixelsAsFractions) {
  // The second layer is twice the size of the first, which sets the base size of 32 x 16.
  TBilboardObject* layers[] = {new TBilboardObject(new TFakePicture(32, 16), TTexturingOptions{toTiled}),
                               new TBilboardObject(new TFakePicture(64, 32), TTexturingOptions{toTiled})};
  TRef<TMultyTexture> stack = MakeRef<TMultyTexture>(layers);
  stack->InitContext();
  Fake.TakeCalls();
  // Twice the base picture: each layer, stretched over the base, repeats twice.
  stack->DrawBilboard(TRect(0, 0, 64, 32), TRect(0, 0, 64, 32));
  const std::vector<std::string> strip = Matching(Fake.TakeCalls(), "glVertexAttrib2f");
  // 64 / 32 and 32 / 16 both give 2. The second layer gets 2 as well, though its own 64 x 32
  // pixels would fit only once, because repeats are counted in base pictures.
  EXPECT_THAT(strip, Contains("glVertexAttrib2f(1,2,2)"));
  EXPECT_THAT(strip, Contains("glVertexAttrib2f(2,2,2)"));
  stack->FreeContext(nullptr);
}

// Needs no GL, so it sets up its own platform instead of using the fixture.
TEST(TickClock, SpansStayRightAcrossTheWrapOfTheCounter) {
  TFakePlatform platform;
  TPlatformScope scope(platform);
  platform.Ticks = 16;
  // This is 2^32 - 16, so the counter passes 16 ticks up to the wrap and 16 after it: 32 in all.
  std::uint32_t last = 4294967280u;
  EXPECT_EQ(GetPassedTime(last), 32);
  // Returns the same span but also moves the variable to the current tick, 16.
  EXPECT_EQ(GetPassedTimeAndCorrect(last), 32);
  EXPECT_EQ(last, 16u);
  EXPECT_EQ(GetBeginTime(16, 32), 4294967280u);
  EXPECT_EQ(GetEndTime(4294967280u, 32), 16u);
  // The forms with one argument count from the current tick: 16 - 32 wraps back to 4294967280, and
  // 16 + 4294967280 is exactly 2^32, which wraps to 0.
  EXPECT_EQ(GetBeginTime(32), 4294967280u);
  EXPECT_EQ(GetEndTime(4294967280u), 0u);
}

}  // namespace

// The loader, the generator and the snippets on the real driver (Mesa's software renderer
// under SDL's offscreen driver): every program the backend asks for compiles and links, and
// the snippets draw what their rules say.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/OpenGLLoader.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "tests/OpenGLTools/RealGL.h"

using testing::ElementsAre;

namespace {

// Each test gets a generator of its own, so the count of generated programs starts afresh, while
// the window and context are shared. Blend state and the like therefore have to be put back by the
// test that changes them.
class RealGLTest : public testing::Test {
protected:
  void SetUp() override {
    // Taken before Use replaces the global table.
    FSaved = GL;
    TRealGL::Get().Use();
    RegisterBackendPatterns(Generator);
    SetViewPortSize(TRealGL::Width, TRealGL::Height);
    GL.glViewport(0, 0, TRealGL::Width, TRealGL::Height);
    GL.glClearColor(0, 0, 0, 1);
    GL.glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    // Programs and textures are deleted while the driver's table is in GL. The error check comes
    // after that, and the saved table returns last.
    Generator.FreeContext();
    for (const GLuint texture : FTextures) GL.glDeleteTextures(1, &texture);
    EXPECT_FALSE(LogOutputAllErrors("RealGLTest", "TearDown")) << "a GL error is pending";
    SetViewPortSize(1920, 1080);
    GL = FSaved;
  }

  // A texture of RGBA bytes, sampled without filtering.
  GLuint Texture(GLenum ATarget, int AWidth, int AHeight, std::vector<std::uint8_t> ARgba) {
    GLuint texture = 0;
    GL.glGenTextures(1, &texture);
    GL.glBindTexture(ATarget, texture);
    // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
    // incomplete. Nearest sampling also keeps neighbouring texels from mixing, so the tests can
    // expect plain colours.
    GL.glTexParameteri(ATarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GL.glTexParameteri(ATarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Rectangle textures do not allow the default repeat mode, so clamping is set for both kinds.
    GL.glTexParameteri(ATarget, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GL.glTexParameteri(ATarget, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A 1D texture has its own upload call, and AHeight is ignored for it.
    if (ATarget == GL_TEXTURE_1D)
      GL.glTexImage1D(ATarget, 0, GL_RGBA, AWidth, 0, GL_RGBA, GL_UNSIGNED_BYTE, ARgba.data());
    else
      GL.glTexImage2D(ATarget, 0, GL_RGBA, AWidth, AHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      ARgba.data());
    // TearDown deletes the textures recorded here, so callers don't.
    FTextures.push_back(texture);
    return texture;
  }

  // A quad over the whole viewport with a program of the generator; each texture on the
  // unit of its position, sampled over (0, 0)-(ARight, ABottom) through attribute i + 1.
  void DrawFullQuad(const std::string& AVertex, const std::string& AFragment,
                    std::vector<TOGLTexture> ATextures, float ARight = 1, float ABottom = 1,
                    float AAlpha = 1) {
    const TShaderStorage storage = Generator.Generate(AVertex, AFragment);
    TBilboard bilboard{storage.GenerateShaderBlock(), {}};
    std::vector<TTexturesParameters> parameters;
    // Texture i goes to unit i and gets its coordinates through attribute i + 1, since attribute 0
    // carries the position.
    for (std::size_t i = 0; i < ATextures.size(); ++i) {
      bilboard.Textures.Textures().push_back(
          {GL_TEXTURE0 + static_cast<std::uint32_t>(i), ATextures[i]});
      parameters.push_back(
          TTexturesParameters::Create(static_cast<std::int32_t>(i + 1), 0, 0, ARight, ABottom));
    }
    // Samplers take their units in order; an alpha uniform, when there is one, comes last.
    std::int32_t unit = 0;
    // Writes 0, 1, 2 and so on into the samplers, so their order in the program has to match that
    // of ATextures.
    for (TUniformValue<std::int32_t>& sampler : bilboard.ShaderBlock.IntegerUniforms())
      (*sampler.Value)[0] = unit++;
    // The screen size is the first float uniform, so a second one means that the program has an
    // alpha. Without it AAlpha is ignored.
    if (bilboard.ShaderBlock.FloatUniforms().size() > 1)
      (*bilboard.ShaderBlock.FloatUniforms().back().Value)[0] = AAlpha;
    DrawBilboard(TBilboardRect{0, 0, TRealGL::Width, TRealGL::Height}, bilboard, parameters);
    GL.glFinish();
  }

  TProgramGenerator Generator;

private:
  TGLFunctions FSaved;
  std::vector<GLuint> FTextures;
};

// Within two steps of 255 of the expected colour.
testing::Matcher<std::array<std::uint8_t, 4>> Rgb(int AR, int AG, int AB) {
  // The bounds are plain ints, so near 0 or 255 they may leave the byte range without wrapping: 0
  // accepts -2 to 2.
  auto near = [](int AExpected) {
    return testing::AllOf(testing::Ge(AExpected - 2), testing::Le(AExpected + 2));
  };
  // The frame's own alpha is left out of the comparison.
  return ElementsAre(near(AR), near(AG), near(AB), testing::_);
}

TEST_F(RealGLTest, TheLoaderFindsEveryVersionGroupAndATextureExtension) {
  // Emptied first, so that what is checked below comes from this load and not from the one made
  // when the context was created.
  Extensions.Reset();
  TRealGL::Get().Load();
  // Load leaves GL as it was, so the fresh table has to be put in before glGetString is called.
  TRealGL::Get().Use();
  std::cout << "GL_VERSION: " << GL.glGetString(GL_VERSION) << "\nGL_RENDERER: "
            << GL.glGetString(GL_RENDERER) << "\nInitialization info:"
            << GetInitializationStatistic() << std::endl;
  for (TExtensions group : {TExtensions::extGL_VERSION_1_2, TExtensions::extGL_VERSION_1_3,
                            TExtensions::extGL_VERSION_1_4, TExtensions::extGL_VERSION_1_5,
                            TExtensions::extGL_VERSION_2_0, TExtensions::extGL_VERSION_2_1})
    EXPECT_TRUE(Extensions[group].Contains(TExtensionInitializationEnum::Functions))
        << ExtensionName(group);
  // One of the two extensions is enough, since either gives a way to hold pictures whose sides are
  // no powers of two.
  EXPECT_FALSE(Extensions[TExtensions::extGL_ARB_texture_non_power_of_two].Empty() &&
               Extensions[TExtensions::extGL_ARB_texture_rectangle].Empty());
}

TEST_F(RealGLTest, EveryProgramTheBackendAsksForCompilesAndLinks) {
  const std::string bilboardVertex = "#120ScreenIv2IOt2{VexTex}";
  struct TProgram {
    std::string Vertex, Fragment;
    // Compared for equality with the number of uniforms whose index is -1, so a needless
    // declaration fails the test just as a missing one does.
    int Unused = 0;  // declared uniforms the program has no use for
  };
  std::vector<TProgram> programs = {
      {"#120ScreenoIv2{Z}", "#1204{z}"},                                    // solid brush
      {"#120ScreenIv2IOt2o{X}", "#120It2Um2c{fPal2PalDiscardC}"},           // text
      {"#120ScreenIv2IOt2o{X}", "#120It2Um2{Ftex2}"},                       // map tiles
      {"#120ScreenIv2IOt2o{X}", "#120Um2texSizeogetTexUpalgetColor1It2{Fbacklight}"},
      {"#120ScreenIv2IOt2o{X}", "#120Um2texSizeogetTexUp2getColor2It2{Fbacklight}"},
      {"#120ScreenIv2IOt2o{noScale}", "#120EIt2R{r}"},
      // Rectangle maps step in texels: uTexSize is declared but not needed.
      {"#120ScreenIv2IOt2o{X}", "#120EIt2RtexSizeogetRectTexUpalgetColor1{Fbacklight}", 1},
      {"#120ScreenIv2IOt2{VexTex}", "#120UpalIt2Um2{fPal2PalDiscardFpal}"},
  };
  // Pictures: 2D or rectangle texture, grey or not, own alpha or not.
  for (const std::string kind : {"T", "R"})
    for (const std::string gray : {"", "Gray"})
      for (const bool alpha : {false, true}) {
        // A grey rectangle picture with alpha becomes #120EIt2RgetColorRGrayAAlpha1{FCA}; a plain
        // 2D one without becomes #120It2Um2getColorTD{FCDef}. The loops add 2 * 2 * 2 = 8
        // programs.
        const std::string head = kind == "R" ? "#120EIt2RgetColorR" : "#120It2Um2getColorT";
        programs.push_back(
            {bilboardVertex, head + gray + (alpha ? "AAlpha1{FCA}" : "D{FCDef}"), 0});
      }
  // Stacked pictures of two to four layers of every kind.
  for (int layers = 2; layers <= 4; ++layers)
    for (int kinds = 0; kinds < 1 << layers; ++kinds) {
      // Bit i of kinds chooses a rectangle texture for layer i. Two layers with kinds = 2 give the
      // vertex #120ScreenIv2IOmt0IOmt1{VexmTex0mTex1} and the fragment
      // #120EUmt0Imt0UmtR1Imt1{Fmtex2TR}. Two to four layers make 4 + 8 + 16 = 28 programs.
      std::string vertex = "#120ScreenIv2", vertexMain = "{Vex", declarations, letters;
      for (int i = 0; i < layers; ++i) {
        const std::string n = std::to_string(i);
        const bool rectangle = (kinds >> i) & 1;
        vertex += "IOmt" + n;
        vertexMain += "mTex" + n;
        declarations += (rectangle ? "UmtR" : "Umt") + n + "Imt" + n;
        letters += rectangle ? "R" : "T";
      }
      const std::string blend = "Fmtex" + std::to_string(layers) + letters;
      // The E is added as soon as one layer is a rectangle texture, as in the other programs that
      // sample one.
      programs.push_back({vertex + vertexMain + "}",
                          std::string(kinds ? "#120E" : "#120") + declarations + "{" + blend +
                              "}",
                          0});
    }

  std::vector<std::string> logs;
  // Collects the driver's messages, to be printed after the loop. The function refers to the local
  // logs, so the previous one has to be restored before the test ends.
  const TOGLLogFunctionObj previous = SetLogFunction(
      [&](const std::string&, const std::string& F, const std::string& M) {
        if (!M.empty()) logs.push_back(F + ": " + M);
      });
  for (const TProgram& program : programs) {
    SCOPED_TRACE(program.Vertex + " " + program.Fragment);
    // An exception fails its own program but lets the rest run, and the log function below is
    // still restored.
    try {
      const TShaderStorage storage = Generator.Generate(program.Vertex, program.Fragment);
      EXPECT_NE(storage.Shader.Program(), 0u);
      // The uniforms the snippets declare are the ones the program uses.
      EXPECT_EQ(std::count_if(storage.Uniform.begin(), storage.Uniform.end(),
                              [](const TUniformStorage& U) { return U.Info.Index == -1; }),
                program.Unused);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  SetLogFunction(previous);
  std::cout << programs.size() << " programs linked; driver notes:" << std::endl;
  for (const std::string& line : logs) std::cout << "  " << line << std::endl;
  // Holds only if each pair of texts made a new program, so the list must not contain the same
  // pair twice: 8 + 8 + 28 = 44.
  EXPECT_EQ(Generator.GeneratedCount(), programs.size());
}

TEST_F(RealGLTest, ASolidBrushFillsItsPlaceCountedFromTheTopLeft) {
  const TShaderStorage storage = Generator.Generate("#120ScreenoIv2{Z}", "#1204{z}");
  TBilboard brush{storage.GenerateShaderBlock(), {}};
  *brush.ShaderBlock.FloatUniforms()[1].Value = {10, 20, 1};       // Offsets
  *brush.ShaderBlock.FloatUniforms()[2].Value = {1, 0.5f, 0, 1};  // color
  // The quad starts at (0, 0) and is moved by the offsets to x 10 to 17 and y 20 to 23. The checks
  // take two pixels inside, one just left of it and one below it.
  DrawBilboard(TBilboardRect{0, 0, 8, 4}, brush, {});
  GL.glFinish();
  EXPECT_THAT(TRealGL::Get().Pixel(11, 21), Rgb(255, 128, 0));
  EXPECT_THAT(TRealGL::Get().Pixel(17, 23), Rgb(255, 128, 0));
  EXPECT_THAT(TRealGL::Get().Pixel(9, 21), Rgb(0, 0, 0));
  EXPECT_THAT(TRealGL::Get().Pixel(11, 25), Rgb(0, 0, 0));
}

TEST_F(RealGLTest, EachLayerIsMixedOverTheOnesBelowByItsOwnAlpha) {
  const GLuint red = Texture(GL_TEXTURE_2D, 1, 1, {255, 0, 0, 255});
  const GLuint halfBlue = Texture(GL_TEXTURE_2D, 1, 1, {0, 0, 255, 128});
  const GLuint clearGreen = Texture(GL_TEXTURE_2D, 1, 1, {0, 255, 0, 0});
  DrawFullQuad("#120ScreenIv2IOmt0IOmt1IOmt2{VexmTex0mTex1mTex2}",
               "#120Umt0Imt0Umt1Imt1Umt2Imt2{Fmtex3TTT}",
               {{GL_TEXTURE_2D, red}, {GL_TEXTURE_2D, halfBlue}, {GL_TEXTURE_2D, clearGreen}});
  // Blue at 128/255 over red gives (127, 0, 128), and green at alpha 0 leaves that unchanged. A
  // mix that ignored the alpha would show green.
  EXPECT_THAT(TRealGL::Get().Pixel(32, 32), Rgb(127, 0, 128));
}

TEST_F(RealGLTest, PicturesReadRectangleTexturesInPixels) {
  // Two texels, red and green: a rectangle texture is addressed in texels.
  const GLuint pair =
      Texture(GL_TEXTURE_RECTANGLE, 2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
  // The right edge is 2 and not 1, as the coordinates count texels. Pixel 8 then samples at about
  // 0.27, the red texel, and pixel 56 at about 1.77, the green one.
  DrawFullQuad("#120ScreenIv2IOt2{VexTex}", "#120EIt2RgetColorRD{FCDef}",
               {{GL_TEXTURE_RECTANGLE, pair}}, 2, 1);
  EXPECT_THAT(TRealGL::Get().Pixel(8, 32), Rgb(255, 0, 0));
  EXPECT_THAT(TRealGL::Get().Pixel(56, 32), Rgb(0, 255, 0));
}

// Grey is 0.2989 red + 0.5870 green + 0.1140 blue, clamped, for either texture kind.
TEST_F(RealGLTest, GreyPicturesWeighEachChannel) {
  struct TCase {
    const char* Name;
    std::uint8_t R, G, B;
    int Grey;
  };
  // The expected greys are the weights times 255: 76.2, 149.7 and 29.1, rounded. White adds up to
  // 0.9999 and comes out as 255.
  const TCase cases[] = {
      {"red", 255, 0, 0, 76},        {"green", 0, 255, 0, 150}, {"blue", 0, 0, 255, 29},
      {"white", 255, 255, 255, 255}, {"black", 0, 0, 0, 0},
  };
  std::vector<std::uint8_t> row;
  // One texel per case, side by side, so a single draw covers the whole table.
  for (const TCase& c : cases) row.insert(row.end(), {c.R, c.G, c.B, 255});
  const int count = static_cast<int>(std::size(cases));
  for (const bool rectangle : {true, false}) {
    SCOPED_TRACE(rectangle ? "rectangle texture" : "2D texture");
    const GLenum target = rectangle ? GL_TEXTURE_RECTANGLE : GL_TEXTURE_2D;
    const GLuint texels = Texture(target, count, 1, row);
    // The same row is addressed from 0 to 5 as a rectangle texture and from 0 to 1 as a 2D one.
    DrawFullQuad("#120ScreenIv2IOt2{VexTex}",
                 rectangle ? "#120EIt2RgetColorRGrayD{FCDef}" : "#120It2Um2getColorTGrayD{FCDef}",
                 {{target, texels}}, rectangle ? static_cast<float>(count) : 1, 1);
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(cases[i].Name);
      // With five texels on 64 pixels this gives 6, 19, 32, 44 and 57, well away from the borders
      // between texels.
      const int x = (2 * i + 1) * TRealGL::Width / (2 * count);  // the middle of texel i
      EXPECT_THAT(TRealGL::Get().Pixel(x, 32), Rgb(cases[i].Grey, cases[i].Grey, cases[i].Grey));
    }
  }
}

TEST_F(RealGLTest, APicturesOwnAlphaScalesItsTexelsAlpha) {
  // Blending shows the alpha: the picture over black keeps alpha times its colour.
  const GLuint white = Texture(GL_TEXTURE_2D, 1, 1, {255, 255, 255, 255});
  // The shared context normally draws without blending, so it is switched on for this draw and off
  // again afterwards.
  GL.glEnable(GL_BLEND);
  GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawFullQuad("#120ScreenIv2IOt2{VexTex}", "#120It2Um2getColorTGrayAAlpha1{FCA}",
               {{GL_TEXTURE_2D, white}}, 1, 1, 0.25f);
  GL.glDisable(GL_BLEND);
  // White keeps its value when turned grey, so just the alpha counts: 0.25 * 255 = 63.75, shown as
  // 64.
  EXPECT_THAT(TRealGL::Get().Pixel(32, 32), Rgb(64, 64, 64));
}

TEST_F(RealGLTest, AMapAreaIsFullyOpaqueInsideFadedOnItsBorderAndGoneWhereThePaletteIsClear) {
  // A 4 x 4 map of value 255 but for value 0 in the top-left texel; palette entry 0 is clear,
  // entry 1 white. Each texel covers 16 x 16 pixels.
  std::vector<std::uint8_t> map;
  // The map's value sits in the red channel. With a palette of two entries, 0 selects the first
  // and 255 the second.
  for (int i = 0; i < 16; ++i) map.insert(map.end(), {std::uint8_t(i == 0 ? 0 : 255), 0, 0, 255});
  const GLuint mapTexture = Texture(GL_TEXTURE_2D, 4, 4, map);
  const GLuint palette = Texture(GL_TEXTURE_1D, 2, 1, {0, 0, 0, 0, 255, 255, 255, 255});
  const TShaderStorage storage = Generator.Generate(
      "#120ScreenIv2IOt2o{X}", "#120Um2texSizeogetTexUpalgetColor1It2{Fbacklight}");
  // The map is on unit 0 and the palette on unit 1; the samplers have to agree with this.
  const TTextureBlock units[] = {{GL_TEXTURE0, {GL_TEXTURE_2D, mapTexture}},
                                 {GL_TEXTURE1, {GL_TEXTURE_1D, palette}}};
  TBilboard highlight{storage.GenerateShaderBlock(), TTexturesInfo(units)};
  std::vector<TUniformValue<float>>& floats = highlight.ShaderBlock.FloatUniforms();
  // Checked before the uniforms are reached by position, as a changed order or number would set
  // the wrong ones or read past the end.
  ASSERT_EQ(floats.size(), 4u);  // Screen, Offsets, uTexSize, alphaChanel
  *floats[1].Value = {0, 0, 1};
  *floats[2].Value = {4, 4};
  *floats[3].Value = {0.25f, 1};
  std::vector<TUniformValue<std::int32_t>>& samplers = highlight.ShaderBlock.IntegerUniforms();
  ASSERT_EQ(samplers.size(), 2u);  // Map, Palette
  (*samplers[1].Value)[0] = 1;
  GL.glEnable(GL_BLEND);
  GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // One set of coordinates for two textures: the map takes it through attribute 1, while the
  // palette is looked up by the map's value.
  const TTexturesParameters texture[] = {TTexturesParameters::Create(1, 0, 0, 1, 1)};
  DrawBilboard(TBilboardRect{0, 0, TRealGL::Width, TRealGL::Height}, highlight, texture);
  GL.glDisable(GL_BLEND);
  GL.glFinish();
  // Pixel (8, 8) lies in texel (0, 0), which has value 0. Pixel (24, 8) lies in texel (1, 0),
  // whose left neighbour differs, so it gets the border's alpha of 0.25 and shows 64. Pixel (40,
  // 40) lies in texel (2, 2) among equal values and keeps alpha 1.
  EXPECT_THAT(TRealGL::Get().Pixel(8, 8), Rgb(0, 0, 0)) << "clear palette entry: discarded";
  EXPECT_THAT(TRealGL::Get().Pixel(24, 8), Rgb(64, 64, 64)) << "next to another value";
  EXPECT_THAT(TRealGL::Get().Pixel(40, 40), Rgb(255, 255, 255)) << "inside the area";
}

}  // namespace

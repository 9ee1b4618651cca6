// The shader generator over the recording fake driver: sources, attribute bindings,
// uniforms, the cache, failures, and the textured quad.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "core/SysUtils.h"
#include "tests/OpenGLTools/FakeGL.h"
#include "tests/support/TestSupport.h"

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

namespace {

// Each test has its own generator over a driver that records calls instead of drawing. Generate
// splits the code strings into source parts, and the tests compare the driver's record with the
// storage that comes back. Fake is declared before Generator, so it is built first and destroyed
// last, and the generator never outlives the driver it calls. TakeCalls hands over the record and
// starts a new one, so the place where a test takes it decides which calls are checked.
class ShaderGeneratorTest : public testing::Test {
protected:
  // A new generator already knows the basic patterns; this adds the backend's own on top.
  ShaderGeneratorTest() { RegisterBackendPatterns(Generator); }
  TFakeGL Fake;
  TProgramGenerator Generator;
};

// The vertex string splits into #120, Screen, Iv2, IOt2, {, Vex, Tex and }, which gives one source
// part per code in the order of the string. One code may bring several lines: IOt2 declares both
// the attribute and the varying that carries it to the fragment shader.
TEST_F(ShaderGeneratorTest, TheBilboardVertexCodesMakeEightSourcePartsWithTheirDeclarations) {
  TProgramGenerator basic;  // the basic patterns alone suffice
  const TShaderStorage storage = basic.Generate("#120ScreenIv2IOt2{VexTex}", "#120It2Um2{Ftex2}");
  const GLuint vertex = storage.Shader.Shaders().at(0);
  EXPECT_EQ(Fake.ShaderTypes[vertex], GLenum(GL_VERTEX_SHADER));
  EXPECT_THAT(Fake.ShaderParts[vertex],
              ElementsAre("#version 120\r\n", "uniform vec4 Screen;\r\n",
                          "attribute vec2 aVertex;\r\n",
                          "attribute vec2 aTexCoord;\r\nvarying vec2 TexCoord;\r\n",
                          "void main(){\r\n",
                          "  gl_Position = vec4(aVertex * 2.0 / Screen.xy - Screen.zw, 0.0, "
                          "1.0);\r\n",
                          "\t TexCoord = aTexCoord;\r\n", "}\r\n"));
  const std::vector<std::string> calls = Fake.TakeCalls();
  const std::string program = std::to_string(storage.Shader.Program());
  // Locations are numbered in the order the attributes are declared. DrawBilboard sends positions
  // to attribute 0 and coordinates to the numbers its caller passes, so a change in this order
  // would feed the wrong data to the shader.
  EXPECT_THAT(Matching(calls, "glBindAttribLocation"),
              ElementsAre("glBindAttribLocation(" + program + ",0,aVertex)",
                          "glBindAttribLocation(" + program + ",1,aTexCoord)"));
  // The uniforms of the vertex string come before those of the fragment string. Screen is a vec4
  // and counts as four floats, while the sampler Map counts as an integer; Info.Index keeps the
  // location the driver gave.
  ASSERT_EQ(storage.Uniform.size(), 2u);
  EXPECT_EQ(storage.Uniform[0].UniformType, TUniformType::utFloat);
  EXPECT_EQ(storage.Uniform[0].Info.Size, 4);
  EXPECT_EQ(storage.Uniform[0].Info.Index, Fake.UniformLocations.at("Screen"));
  EXPECT_EQ(storage.Uniform[1].UniformType, TUniformType::utInteger);
  EXPECT_EQ(storage.Uniform[1].Info.Index, Fake.UniformLocations.at("Map"));
}

// The whole order is fixed because glBindAttribLocation only takes effect at the next link; bound
// after glLinkProgram, the attributes would keep whatever locations the driver chose. 35633 is the
// vertex and 35632 the fragment shader type, and the second number of glShaderSource is the count
// of parts, here 8 for #120, Screen, Iv2, IOt2, o, {, X and }.
TEST_F(ShaderGeneratorTest, ShadersAreAttachedBeforeAttributesAreBoundAndThenLinked) {
  Generator.Generate("#120ScreenIv2IOt2o{X}", "#120It2Um2c{fPal2PalDiscardC}");
  const std::vector<std::string> calls = Fake.TakeCalls();
  EXPECT_THAT(calls, ElementsAre("glCreateShader(35633)=1", "glShaderSource(1,8)",
                                 "glCompileShader(1)", "glCreateShader(35632)=2",
                                 "glShaderSource(2,9)", "glCompileShader(2)",
                                 "glCreateProgram()=3", "glAttachShader(3,1)",
                                 "glAttachShader(3,2)", "glBindAttribLocation(3,0,aVertex)",
                                 "glBindAttribLocation(3,1,aTexCoord)", "glLinkProgram(3)"));
}

TEST_F(ShaderGeneratorTest, TheSamePairIsCompiledOnceWhicheverOrderTheTypesCome) {
  const TShaderStorage first = Generator.Generate("#120ScreenoIv2{Z}", "#1204{z}");
  // The two arrays are matched by position, and here the fragment string comes first. The request
  // must still find the program that the vertex-first call made.
  const std::string shaders[] = {"#1204{z}", "#120ScreenoIv2{Z}"};
  const std::uint32_t types[] = {GL_FRAGMENT_SHADER, GL_VERTEX_SHADER};
  const TShaderStorage second = Generator.Generate(shaders, types);
  EXPECT_EQ(second.Shader.Program(), first.Shader.Program());
  // The record covers both requests: two shaders for the first and none for the second.
  EXPECT_EQ(Matching(Fake.TakeCalls(), "glCreateShader").size(), 2u);
  EXPECT_EQ(Generator.GeneratedCount(), 1u);
}

TEST_F(ShaderGeneratorTest, AUniformDeclaredByTwoCodesIsKeptOnce) {
  // The code o stands in both strings, so Offsets is declared in both shaders. The program has a
  // single location for it, and the storage must hold one entry, or the block would carry two
  // arrays for the same uniform.
  const TShaderStorage storage =
      Generator.Generate("#120ScreenoIv2IOt2{X}", "#120dupoIt2Um2Alpha1{Ftex2}");
  std::vector<std::string> names;
  // What is collected here is each uniform's size as text, in the order of declaration.
  for (const TUniformStorage& uniform : storage.Uniform) names.push_back(std::to_string(uniform.Info.Size));
  // Screen 4, Offsets 3 (once), Map 1 (sampler), alpha 1.
  EXPECT_THAT(names, ElementsAre("4", "3", "1", "1"));
  EXPECT_EQ(Matching(Fake.TakeCalls(), "glGetUniformLocation").size(), 0u);  // not recorded
  EXPECT_EQ(Fake.UniformLocations.count("Offsets"), 1u);
  const TShaderBlock block = storage.GenerateShaderBlock();
  // The block sorts the uniforms by type and keeps their order within a type: Screen, Offsets and
  // alpha are floats, Map is the integer. Offsets therefore lands at index 1 with three values.
  ASSERT_EQ(block.FloatUniforms().size(), 3u);
  EXPECT_EQ(block.FloatUniforms()[1].Info.Index, Fake.UniformLocations.at("Offsets"));
  EXPECT_EQ(block.FloatUniforms()[1].Value->size(), 3u);
  ASSERT_EQ(block.IntegerUniforms().size(), 1u);
  EXPECT_EQ(block.IntegerUniforms()[0].Info.Index, Fake.UniformLocations.at("Map"));
}

TEST_F(ShaderGeneratorTest, AShaderBlockHasOneZeroedArrayPerUniformAndSkipsUnusedOnes) {
  // Registers a code whose uniform is an array of two 3x3 matrices, to cover the matrix path: the
  // storage keeps it in MatrixExtension, and its value array needs 3 * 3 * 2 = 18 floats.
  Generator.SetPattern("M", "uniform mat3 Bones[2];",
                       {{{TUniformType::utMatrix, 3, {true, 2}, "Bones"}}, {}});
  // The driver reports no location for alpha, as a real one does for a uniform the linker dropped.
  Fake.UnusedUniforms = {"alpha"};
  const TShaderStorage storage =
      Generator.Generate("#120ScreenIv2M{Vex}", "#120Alpha14{z}");
  ASSERT_EQ(storage.MatrixExtension.size(), 1u);
  TShaderBlock block = storage.GenerateShaderBlock();
  ASSERT_EQ(block.MatrixUniforms().size(), 1u);
  EXPECT_EQ(block.MatrixUniforms()[0].Value->size(), 18u) << "two 3x3 matrices";
  // Screen, alpha and color, in that order. The unused alpha keeps its place with location -1, so
  // the indexes of the others do not shift.
  ASSERT_EQ(block.FloatUniforms().size(), 3u);
  EXPECT_EQ(block.FloatUniforms()[1].Info.Index, -1);
  // Drops the calls made while compiling, so that the list below holds only what PrepareToDraw
  // sends.
  Fake.TakeCalls();
  block.PrepareToDraw();
  const std::string screen = std::to_string(Fake.UniformLocations.at("Screen"));
  const std::string color = std::to_string(Fake.UniformLocations.at("color"));
  const std::string bones = std::to_string(Fake.UniformLocations.at("Bones"));
  // There is no call for alpha between Screen and color, since location -1 is skipped. The values
  // are zeros because nothing has written to the block's arrays, and the matrix call passes a
  // count of 2 with the transpose flag set.
  EXPECT_THAT(Fake.TakeCalls(),
              ElementsAre("glUseProgram(" + std::to_string(storage.Shader.Program()) + ")",
                          "glUniform4fv(" + screen + ",1,[0,0,0,0])",
                          "glUniform4fv(" + color + ",1,[0,0,0,0])",
                          "glUniformMatrix3fv(" + bones + ",2,1,[" +
                              "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0])"));
}

// The vertex string is good and its shader exists by the time the fragment string fails. That
// shader must be deleted on the way out, no program may be created, and the failed pair must not
// enter the cache.
TEST_F(ShaderGeneratorTest, AnUnknownCodeRaisesNoTokensAndLeavesNoGLObjects) {
  EXPECT_RAISES_MSG(Generator.Generate("#120ScreenIv2{Vex}", "#120Bogus{z}"), EInvalidOpException,
                    "No tokens");
  const std::vector<std::string> calls = Fake.TakeCalls();
  EXPECT_THAT(calls, Contains("glDeleteShader(1)")) << "the vertex shader made before";
  EXPECT_THAT(Matching(calls, "glCreateProgram"), IsEmpty());
  EXPECT_EQ(Generator.GeneratedCount(), 0u);
}

TEST_F(ShaderGeneratorTest, AFailedLinkLogsEverythingRaisesWithTheLogsAndCleansUp) {
  std::vector<std::string> logged;
  // The log function is global and this one writes to a local vector, so the previous one is put
  // back before the test ends.
  const TOGLLogFunctionObj previous = SetLogFunction(
      [&](const std::string& C, const std::string& F, const std::string& M) {
        logged.push_back(C + "|" + F + "|" + M);
      });
  Fake.LinkSucceeds = false;
  // Only the link is set to fail, yet the shader logs are reported too.
  Fake.ShaderLog = "0:1(1): warning";
  Fake.ProgramLog = "error: unresolved";
  // The message starts with the link log and then gives the log of either shader, while the log
  // function below receives the shader logs first and the link log last.
  EXPECT_RAISES_MSG(Generator.Generate("#120ScreenIv2{Vex}", "#1204{z}"), EOSError,
                    "OpenGL Error.  Code: 0.\r\nerror: unresolved\r\n0:1(1): warning\r\n"
                    "0:1(1): warning");
  SetLogFunction(previous);
  // The key is the vertex string followed directly by the fragment string. The log lines add the
  // shader type in hexadecimal: 8B31 for vertex, 8B30 for fragment.
  const std::string key = "#120ScreenIv2{Vex}#1204{z}";
  EXPECT_THAT(logged,
              ElementsAre("TProgramGenerator|InitializeProgram " + key + " [8B31]|0:1(1): warning",
                          "TProgramGenerator|InitializeProgram " + key + " [8B30]|0:1(1): warning",
                          "TProgramGenerator|InitializeProgram " + key + " link|error: unresolved"));
  const std::vector<std::string> calls = Fake.TakeCalls();
  EXPECT_THAT(calls, Contains("glDeleteProgram(3)"));
  EXPECT_THAT(calls, Contains("glDeleteShader(1)"));
  EXPECT_THAT(calls, Contains("glDeleteShader(2)"));
  EXPECT_EQ(Generator.GeneratedCount(), 0u);

  Fake.LinkSucceeds = true;
  Generator.Generate("#120ScreenIv2{Vex}", "#1204{z}");
  EXPECT_EQ(Generator.GeneratedCount(), 1u) << "a later request tries again";
}

// The test still holds both storages when the context is freed, so holding one does not keep its
// GL objects alive. Two programs with two shaders each make six deletions, and their order is left
// open.
TEST_F(ShaderGeneratorTest, FreeContextDeletesEveryProgramAndEmptiesTheCache) {
  const TShaderStorage brush = Generator.Generate("#120ScreenoIv2{Z}", "#1204{z}");
  const TShaderStorage text =
      Generator.Generate("#120ScreenIv2IOt2o{X}", "#120It2Um2c{fPal2PalDiscardC}");
  Fake.TakeCalls();
  Generator.FreeContext();
  EXPECT_THAT(Fake.TakeCalls(),
              testing::UnorderedElementsAre(
                  "glDeleteProgram(" + std::to_string(brush.Shader.Program()) + ")",
                  "glDeleteShader(" + std::to_string(brush.Shader.Shaders()[0]) + ")",
                  "glDeleteShader(" + std::to_string(brush.Shader.Shaders()[1]) + ")",
                  "glDeleteProgram(" + std::to_string(text.Shader.Program()) + ")",
                  "glDeleteShader(" + std::to_string(text.Shader.Shaders()[0]) + ")",
                  "glDeleteShader(" + std::to_string(text.Shader.Shaders()[1]) + ")"));
  EXPECT_EQ(Generator.GeneratedCount(), 0u);
  // The same strings must be compiled anew, because the old program was deleted with the context.
  const TShaderStorage again = Generator.Generate("#120ScreenoIv2{Z}", "#1204{z}");
  EXPECT_NE(again.Shader.Program(), brush.Shader.Program());
}

TEST_F(ShaderGeneratorTest, SetPatternReplacesAnExistingCode) {
  // The text is given without a line end; the generator adds \r\n to the part, as the check below
  // shows.
  Generator.SetPattern("z", "  gl_FragColor = vec4(1.0);");
  const TShaderStorage storage = Generator.Generate("#120ScreenoIv2{Z}", "#1204{z}");
  EXPECT_THAT(Fake.ShaderParts[storage.Shader.Shaders()[1]],
              Contains("  gl_FragColor = vec4(1.0);\r\n"));
}

TEST_F(ShaderGeneratorTest, TheStackedPictureCodesSplitForEveryLayerCount) {
  // Codes the stacked pictures ask for, two to four layers of either kind.
  const std::pair<const char*, const char*> stacks[] = {
      {"#120ScreenIv2IOmt0IOmt1{VexmTex0mTex1}", "#120Umt0Imt0Umt1Imt1{Fmtex2TT}"},
      {"#120ScreenIv2IOmt0IOmt1{VexmTex0mTex1}", "#120EUmtR0Imt0Umt1Imt1{Fmtex2RT}"},
      {"#120ScreenIv2IOmt0IOmt1IOmt2{VexmTex0mTex1mTex2}",
       "#120EUmtR0Imt0UmtR1Imt1Umt2Imt2{Fmtex3RRT}"},
      {"#120ScreenIv2IOmt0IOmt1IOmt2IOmt3{VexmTex0mTex1mTex2mTex3}",
       "#120Umt0Imt0Umt1Imt1Umt2Imt2Umt3Imt3{Fmtex4TTTT}"},
      {"#120ScreenIv2IOmt0IOmt1IOmt2IOmt3{VexmTex0mTex1mTex2mTex3}",
       "#120EUmt0Imt0UmtR1Imt1Umt2Imt2UmtR3Imt3{Fmtex4TRTR}"},
  };
  for (const auto& [vertex, fragment] : stacks) {
    // A closing brace as the last part shows that the string was split through to its end.
    const TShaderStorage storage = Generator.Generate(vertex, fragment);
    EXPECT_EQ(Fake.ShaderParts[storage.Shader.Shaders()[1]].back(), "}\r\n") << fragment;
  }
  // Each layer is read as its letter says.
  const std::vector<std::string>& blend = Fake.ShaderParts[Generator.Generate(stacks[4].first, stacks[4].second)
                                                               .Shader.Shaders()[1]];
  // Fmtex4TRTR reads layers 0 and 2 with texture2D and layers 1 and 3 with texture2DRect. AllOf
  // sits inside Contains, so one single source part must hold the four reads.
  EXPECT_THAT(blend, Contains(testing::AllOf(testing::HasSubstr("texture2D(Map0, TexCoord0)"),
                                             testing::HasSubstr("texture2DRect(Map1, TexCoord1)"),
                                             testing::HasSubstr("texture2D(Map2, TexCoord2)"),
                                             testing::HasSubstr("texture2DRect(Map3, TexCoord3)"))));
  // aVertex takes location 0, so layer n has its coordinates at n + 1, and the fourth layer ends
  // at 4.
  const std::vector<std::string> binds = Matching(Fake.TakeCalls(), "glBindAttribLocation");
  EXPECT_THAT(binds, Contains(testing::EndsWith(",4,aTexCoord3)")));
}

// Setting attribute 0 is what emits a vertex in immediate mode, so the coordinates must be sent
// before the position or they would apply to the next corner. Mode 5 is a triangle strip: left
// top, left bottom, right top, right bottom. For the last parameter this gives (0,0), (0,16),
// (32,0), (32,16), and the parameter with index -1 sends nothing.
TEST_F(ShaderGeneratorTest, AQuadSendsEachParametersCornerBeforeThePosition) {
  const TTexturesParameters textures[] = {TTexturesParameters::Create(1, 0, 0, 1, 1),
                                          TTexturesParameters::Create(-1, 9, 9, 9, 9),
                                          TTexturesParameters::Create(2, 0, 0, 32, 16)};
  DrawBilboard(TRect{10, 20, 110, 70}, textures);
  EXPECT_THAT(Fake.TakeCalls(),
              ElementsAre("glBegin(5)", "glVertexAttrib2f(1,0,0)", "glVertexAttrib2f(2,0,0)",
                          "glVertexAttrib2f(0,10,20)", "glVertexAttrib2f(1,0,1)",
                          "glVertexAttrib2f(2,0,16)", "glVertexAttrib2f(0,10,70)",
                          "glVertexAttrib2f(1,1,0)", "glVertexAttrib2f(2,32,0)",
                          "glVertexAttrib2f(0,110,20)", "glVertexAttrib2f(1,1,1)",
                          "glVertexAttrib2f(2,32,16)", "glVertexAttrib2f(0,110,70)", "glEnd()"));
}

TEST_F(ShaderGeneratorTest, ABilboardTakesTheViewportThenDrawsWithItsBlockAndTextures) {
  const TShaderStorage storage =
      Generator.Generate("#120ScreenIv2IOt2{VexTex}", "#120It2Um2getColorTD{FCDef}");
  const TTextureBlock unit[] = {{GL_TEXTURE0, {GL_TEXTURE_2D, 42}}};
  TBilboard bilboard{storage.GenerateShaderBlock(), TTexturesInfo(unit)};
  SetViewPortSize(640, 480);
  Fake.TakeCalls();
  const TTexturesParameters texture[] = {TTexturesParameters::Create(1, 0, 0, 1, 1)};
  // The shader computes aVertex * 2 / Screen.xy - Screen.zw. With [640,-480,1,-1] the point (0,0)
  // becomes (-1,1) and (640,480) becomes (1,-1), so pixels count from the top left corner.
  DrawBilboard(TBilboardRect{0, 0, 64, 32.5f}, bilboard, texture);
  // No draw follows this change, yet the block's Screen array must show it below; the recorded
  // draw keeps 640 by 480.
  SetViewPortSize(1920, 1080);
  const std::string screen = std::to_string(Fake.UniformLocations.at("Screen"));
  const std::vector<std::string> calls = Fake.TakeCalls();
  ASSERT_GE(calls.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 7),
              ElementsAre("glUseProgram(" + std::to_string(storage.Shader.Program()) + ")",
                          "glUniform1iv(" + std::to_string(Fake.UniformLocations.at("Map")) +
                              ",1,[0])",
                          "glUniform4fv(" + screen + ",1,[640,-480,1,-1])", "glEnable(3553)",
                          "glActiveTexture(33984)", "glBindTexture(3553,42)", "glBegin(5)"));
  EXPECT_EQ(calls.back(), "glEnd()");
  EXPECT_THAT(calls, Contains("glVertexAttrib2f(0,64,32.5)")) << "float edges stay unrounded";
  EXPECT_THAT(*bilboard.ShaderBlock.FloatUniforms()[0].Value, ElementsAre(1920, -1080, 1, -1))
      << "the block holds the shared viewport";
}

TEST_F(ShaderGeneratorTest, TheGlobalGeneratorIsMadeOnceWithTheBasicPatterns) {
  TProgramGenerator& first = ProgramGenerator();
  EXPECT_EQ(&ProgramGenerator(), &first);
  // The global generator starts with the basic patterns alone, so the count changes with any
  // pattern added to that set.
  EXPECT_EQ(first.KnownPattern().Count(), 16);
  // Drops the global generator, so that patterns or programs do not carry over into another test.
  FinalizeProgramGenerator();
}

}  // namespace

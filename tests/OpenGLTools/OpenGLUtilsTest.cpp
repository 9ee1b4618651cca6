// The OpenGL utilities over the recording fake driver: log checkpoints, errors, viewport,
// uniform upload, vertex attributes, draw ranges, buffers and texture units.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/OpenGLUtils.h"
#include "core/SysUtils.h"
#include "tests/OpenGLTools/FakeGL.h"
#include "tests/support/TestSupport.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The defaulted comparison lets whole vectors of lines be checked with one EXPECT_EQ, order
// included.
struct TLogLine {
  std::string Class, Function, Message;
  bool operator==(const TLogLine&) const = default;
};

// Collects what reaches the log hook while it lives.
class TLogCapture {
public:
  // The hook captures this, so the object must stay where it was built while it is installed. The
  // destructor puts the previous hook back before Lines is destroyed; nested captures must end in
  // reverse order for the right hook to return.
  TLogCapture() {
    FPrevious = SetLogFunction([this](const std::string& C, const std::string& F,
                                      const std::string& M) { Lines.push_back({C, F, M}); });
  }
  ~TLogCapture() { SetLogFunction(FPrevious); }
  std::vector<TLogLine> Lines;

private:
  TOGLLogFunctionObj FPrevious;
};

// The viewport size is global and outlives a test, so TearDown sets it back to 1920 x 1080, the
// size the viewport test expects to find at its start.
class OpenGLUtilsTest : public testing::Test {
protected:
  void TearDown() override { SetViewPortSize(1920, 1080); }
  TFakeGL Fake;
};

// With a hook the checkpoint reads errors until none is left and logs one line for each, in order:
// 1280 is GL_INVALID_ENUM, 1281 is GL_INVALID_VALUE. The result tells whether there was any error,
// so the second call returns false and logs nothing.
TEST_F(OpenGLUtilsTest, CheckpointLogsEveryPendingErrorWhenAHookIsInstalled) {
  TLogCapture log;
  Fake.PendingErrors = {GL_INVALID_ENUM, GL_INVALID_VALUE};
  EXPECT_TRUE(LogOutputAllErrors("TTextObject", "Draw [16]"));
  EXPECT_EQ(log.Lines, (std::vector<TLogLine>{{"TTextObject", "Draw [16]", "OpenGL Error: 1280"},
                                              {"TTextObject", "Draw [16]", "OpenGL Error: 1281"}}));
  EXPECT_THAT(Fake.PendingErrors, IsEmpty());
  EXPECT_FALSE(DebugLogOutputAllErrors("TTextObject", "Draw [16]")) << "nothing left";
  EXPECT_EQ(log.Lines.size(), 2u);
}

// Without a hook one error is taken from the queue, enough to answer true. GL_INVALID_VALUE stays
// pending and will be seen by whichever call asks next.
TEST_F(OpenGLUtilsTest, CheckpointWithoutAHookReportsTheFirstErrorAndLeavesTheRest) {
  Fake.PendingErrors = {GL_INVALID_ENUM, GL_INVALID_VALUE};
  EXPECT_TRUE(LogOutputAllErrors("C", "F"));
  EXPECT_THAT(Fake.PendingErrors, ElementsAre(GLenum(GL_INVALID_VALUE)));
}

TEST_F(OpenGLUtilsTest, SetLogFunctionHandsBackThePreviousHook) {
  std::vector<std::string> first, second;
  // Both hooks write to vectors of this test, so the hook found at the start is kept in outer and
  // put back before they go out of scope.
  const TOGLLogFunctionObj outer = SetLogFunction(
      [&](const std::string&, const std::string&, const std::string& M) { first.push_back(M); });
  TOGLLogFunctionObj previous = SetLogFunction(
      [&](const std::string&, const std::string&, const std::string& M) { second.push_back(M); });
  LogOutput("C", "F", "to the second");
  // The returned hook is a callable of its own: calling it reaches the first vector although the
  // second hook is the installed one.
  previous("C", "F", "through the returned first");
  // An empty function switches logging off; LogOutput then drops the message instead of calling an
  // empty hook.
  SetLogFunction({});
  LogOutput("C", "F", "to nobody");
  SetLogFunction(outer);
  EXPECT_THAT(first, ElementsAre("through the returned first"));
  EXPECT_THAT(second, ElementsAre("to the second"));
}

TEST_F(OpenGLUtilsTest, RaiseOpenGLErrorCarriesTheCodeAndTheText) {
  try {
    RaiseOpenGLError(1282, "link failed");
    FAIL() << "nothing raised";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), "OpenGL Error.  Code: 1282.\r\nlink failed");
    EXPECT_EQ(e.ErrorCode(), 1282u);
  }
  // Called without arguments, the code is taken from the pending GL error, here 1285 for
  // GL_OUT_OF_MEMORY, and the text after the line break is empty.
  Fake.PendingErrors = {GL_OUT_OF_MEMORY};
  EXPECT_RAISES_MSG(RaiseOpenGLError(), EOSError, "OpenGL Error.  Code: 1285.\r\n");
}

TEST_F(OpenGLUtilsTest, EveryHolderOfTheViewportSeesItsLaterSize) {
  // SetViewPortSize writes into the existing arrays instead of replacing them, which is what keeps
  // earlier holders up to date. The float form is width, negated height, 1, -1; the integer form
  // is plain width and height.
  TSharedArray<float> held;
  GetViewPortSize(held);
  EXPECT_THAT(*held, ElementsAre(1920, -1080, 1, -1));
  EXPECT_THAT(*GlobalViewPortSizeInteger, ElementsAre(1920, 1080));

  // The block takes the shared array before the resize and is not told of it. The upload still
  // carries 800 and -600, because the values are read when PrepareToDraw runs.
  TShaderBlock block(7, {}, {{held, {3, 4}}}, {});
  SetViewPortSize(800, 600);
  EXPECT_THAT(*held, ElementsAre(800, -600, 1, -1));
  EXPECT_THAT(*GlobalViewPortSizeInteger, ElementsAre(800, 600));
  block.PrepareToDraw();
  EXPECT_THAT(Fake.TakeCalls(), ElementsAre("glUseProgram(7)", "glUniform4fv(3,1,[800,-600,1,-1])"));
}

TEST_F(OpenGLUtilsTest, PrepareToDrawUploadsEachUniformBySizeAndSkipsUnusedOnes) {
  // Each value comes with its location and its size, and the upload count is the array length
  // divided by the size: eight integers of size 4 go out as two vec4. Location -1 marks a uniform
  // the program does not use; it is skipped before its size is looked at, so the 7 raises nothing.
  // For matrices the flag is the transpose argument and the last number the matrix count. The size
  // 5 matrix gets no upload call and no error.
  TShaderBlock block(
      5,
      {{MakeSharedArray<std::int32_t>({0}), {1, 1}},
       {MakeSharedArray<std::int32_t>({1, 2, 3, 4, 5, 6, 7, 8}), {2, 4}},
       {MakeSharedArray<std::int32_t>({9}), {-1, 7}}},
      {{MakeSharedArray<float>({1, 2, 3, 4, 5, 6}), {3, 2}},
       {MakeSharedArray<float>({0.5f, 1.5f, 2.5f}), {4, 3}},
       {MakeSharedArray<float>({1}), {-1, 1}}},
      {{MakeSharedArray<float>({1, 0, 0, 1, 2, 0, 0, 2}), {{6, 2}, true, 2}},
       {MakeSharedArray<float>({1}), {{7, 5}, false, 1}},
       {MakeSharedArray<float>({}), {{-1, 4}, false, 1}}});
  block.PrepareToDraw();
  EXPECT_THAT(Fake.TakeCalls(),
              ElementsAre("glUseProgram(5)", "glUniform1iv(1,1,[0])",
                          "glUniform4iv(2,2,[1,2,3,4,5,6,7,8])", "glUniform2fv(3,3,[1,2,3,4,5,6])",
                          "glUniform3fv(4,1,[0.5,1.5,2.5])",
                          "glUniformMatrix2fv(6,2,1,[1,0,0,1,2,0,0,2])"));
}

// Vector sizes run from 1 to 4, for floats and integers alike, and 0 and 5 are refused. Location 0
// is a valid one, so these entries are not skipped as -1 would be.
TEST_F(OpenGLUtilsTest, PrepareToDrawRefusesWhatItCannotUpload) {
  auto block = [](std::vector<TUniformValue<float>> AFloats,
                  std::vector<TUniformMatrixValue> AMatrices) {
    return TShaderBlock(1, {}, std::move(AFloats), std::move(AMatrices));
  };
  EXPECT_RAISES_MSG(block({{MakeSharedArray<float>({1, 2, 3, 4, 5}), {0, 5}}}, {}).PrepareToDraw(),
                    ENotSupportedException, "Wrong uniform size");
  EXPECT_RAISES_MSG(block({{MakeSharedArray<float>({}), {0, 0}}}, {}).PrepareToDraw(),
                    ENotSupportedException, "Wrong uniform size");
  TShaderBlock integers(1, {{MakeSharedArray<std::int32_t>({1}), {0, 5}}}, {}, {});
  EXPECT_RAISES_MSG(integers.PrepareToDraw(), ENotSupportedException, "Wrong uniform size");
  // A matrix without values, or with fewer than its matrices need, is out of range.
  EXPECT_THROW(block({}, {{MakeSharedArray<float>({}), {{2, 3}, false, 1}}}).PrepareToDraw(),
               ERangeError);
  // Two 2 x 2 matrices need 8 floats and only 4 are given. The check has to come before the GL
  // call, which gets a bare pointer and would read past the array.
  EXPECT_THROW(block({}, {{MakeSharedArray<float>({1, 2, 3, 4}), {{2, 2}, false, 2}}})
                   .PrepareToDraw(),
               ERangeError);
}

// A quad has 4 vertices and 6 indices, so 600 indices are 100 quads with 400 vertices, the end of
// the range passed to glDrawRangeElements. In the expected calls 34963 is the index buffer and
// 34962 the vertex buffer; both are bound before the attributes are set up, because
// glVertexAttribPointer takes the vertex buffer bound at that moment. Afterwards the attributes
// are disabled and both bindings cleared.
TEST_F(OpenGLUtilsTest, AQuadBufferDrawsTwoThirdsOfItsIndexCountAsTheVertexRange) {
  const std::int32_t attributes[] = {0, 1};
  TVertexBufferObject quads(TVBOElementFormats::ElementFormatV2fT2f(), 11, 12, GL_UNSIGNED_SHORT,
                            600, 2, true);
  quads.Draw(attributes);
  EXPECT_THAT(Fake.TakeCalls(),
              ElementsAre("glBindBuffer(34963,11)", "glBindBuffer(34962,12)",
                          "glEnableVertexAttribArray(0)",
                          "glVertexAttribPointer(0,2,5126,0,16,0)",
                          "glEnableVertexAttribArray(1)",
                          "glVertexAttribPointer(1,2,5126,0,16,8)",
                          "glDrawRangeElements(4,0,400,600,5123,0)",
                          "glDisableVertexAttribArray(0)", "glDisableVertexAttribArray(1)",
                          "glBindBuffer(34963,0)", "glBindBuffer(34962,0)"));

  // Without the quad flag nothing is known about shared vertices, so the end of the range is the
  // index count itself, 600. The empty attribute list is allowed and leaves the draw call in
  // place.
  TVertexBufferObject triangles(TVBOElementFormats::ElementFormatV2f(), 11, 12, GL_UNSIGNED_INT,
                                600, 4, false);
  triangles.Draw(std::span<const std::int32_t>());
  EXPECT_THAT(Fake.TakeCalls(), testing::Contains("glDrawRangeElements(4,0,600,600,5125,0)"));
}

TEST_F(OpenGLUtilsTest, ADrawRangeStartsAtTheIndexOffsetTimesTheIndexStride) {
  TVertexBufferObject text(TVBOElementFormats::ElementFormatV2fT2f(), 3, 4, GL_UNSIGNED_SHORT,
                           600, 2, true);
  // 8 and 200 are the vertex range, 120 the index count and 36 the first index. GL wants that last
  // one in bytes: 36 indices of 2 bytes give 72.
  text.Draw(8, 200, std::span<const std::int32_t>(), 120, 36);
  EXPECT_THAT(Fake.TakeCalls(), testing::Contains("glDrawRangeElements(4,8,200,120,5123,72)"));
}

// An entry's place in the list picks the format and its value is the attribute location. Skipping
// the texture entry does not move what follows: the colour still starts at byte 16 (2 + 2 floats)
// of a 32-byte vertex. Disable must get the same list as EnableAttributes, so that it turns off
// the same locations.
TEST_F(OpenGLUtilsTest, AttributeListSkipsMinusOneAndIsCutToTheFormats) {
  const TVBOElements coloured(TVBOElementFormats::ElementFormatV2fT2fC4f(), 1);
  const std::int32_t skipTexture[] = {3, -1, 5};
  coloured.EnableAttributes(skipTexture);
  coloured.Disable(skipTexture);
  EXPECT_THAT(Fake.TakeCalls(),
              ElementsAre("glEnableVertexAttribArray(3)", "glVertexAttribPointer(3,2,5126,0,32,0)",
                          "glEnableVertexAttribArray(5)", "glVertexAttribPointer(5,4,5126,0,32,16)",
                          "glDisableVertexAttribArray(3)", "glDisableVertexAttribArray(5)"));

  const TVBOElements plain(TVBOElementFormats::ElementFormatV2f(), 1);
  // The format has one attribute, so entries 1, 2 and 3 have nothing to describe them and are
  // dropped, both on enabling and on disabling.
  const std::int32_t tooMany[] = {0, 1, 2, 3};
  plain.EnableAttributes(tooMany);
  plain.Disable(tooMany);
  EXPECT_THAT(Fake.TakeCalls(),
              ElementsAre("glEnableVertexAttribArray(0)", "glVertexAttribPointer(0,2,5126,0,8,0)",
                          "glDisableVertexAttribArray(0)"));
}

// The binding kind decides what follows the enable call: bfInteger sets no pointer, and bfDouble
// raises an exception whose message is the name of the kind.
TEST_F(OpenGLUtilsTest, IntegerAttributesGetNoPointerAndDoubleOnesAreRefused) {
  auto formats = [](TVBOBindFunction AKind) {
    return std::make_shared<const std::vector<TVBOElementFormat>>(
        std::vector<TVBOElementFormat>{{false, 1, 4, 0, AKind, GL_INT}});
  };
  const std::int32_t first[] = {2};
  TVBOElements(formats(TVBOBindFunction::bfInteger), 1).EnableAttributes(first);
  EXPECT_THAT(Fake.TakeCalls(), ElementsAre("glEnableVertexAttribArray(2)"));
  EXPECT_RAISES_MSG(TVBOElements(formats(TVBOBindFunction::bfDouble), 1).EnableAttributes(first),
                    ENotSupportedException, "bfDouble");
}

TEST_F(OpenGLUtilsTest, StandardFormatsAreTightlyPackedFloats) {
  const TVBOElementFormatArray formats[] = {
      TVBOElementFormats::ElementFormatV2f(),       TVBOElementFormats::ElementFormatV3f(),
      TVBOElementFormats::ElementFormatV2fT2f(),    TVBOElementFormats::ElementFormatV3fT2f(),
      TVBOElementFormats::ElementFormatV2fT2fC4f(), TVBOElementFormats::ElementFormatV4fT2fC4f(),
      TVBOElementFormats::ElementFormatV4fT3fC4f()};
  const std::vector<std::int32_t> firstSizes = {2, 3, 2, 3, 2, 4, 4};
  for (std::size_t i = 0; i < std::size(formats); ++i) {
    // Running byte offset: each attribute must start where the one before ended, with 4 bytes per
    // float. After the last one the sum is the vertex size, which every attribute must carry as
    // its stride.
    std::int32_t offset = 0;
    for (const TVBOElementFormat& attribute : *formats[i]) {
      EXPECT_EQ(attribute.Offset, offset) << "format " << i;
      EXPECT_EQ(attribute.DataType, GLenum(GL_FLOAT));
      EXPECT_FALSE(attribute.Normalized);
      offset += attribute.Size * 4;
    }
    for (const TVBOElementFormat& attribute : *formats[i]) EXPECT_EQ(attribute.Stride, offset);
    EXPECT_EQ(formats[i]->front().Size, firstSizes[i]);
  }
  // Position and texture take 4 + 3 floats, so the colour starts at byte 28.
  EXPECT_EQ(TVBOElementFormats::ElementFormatV4fT3fC4f()->back().Offset, 28);
  // The same pointer twice shows that the format is built once and shared, so a caller must not
  // expect an array of its own.
  EXPECT_EQ(TVBOElementFormats::ElementFormatV4fT3fC4f().get(),
            TVBOElementFormats::ElementFormatV4fT3fC4f().get())
      << "buffers share the standard formats";
}

// The vertex buffer 22 goes before the index buffer 21. Freeing also zeroes the stored names,
// which is what makes the second call harmless. For a texture the target decides: with target 0
// nothing is deleted, even though the record holds the name 4.
TEST_F(OpenGLUtilsTest, FreeContextDeletesOnceAndAnEmptyRecordDoesNothing) {
  TVertexBufferObject buffer(TVBOElementFormats::ElementFormatV2f(), 21, 22, GL_UNSIGNED_SHORT, 6,
                             2, false);
  buffer.FreeContext();
  buffer.FreeContext();
  TOGLTexture texture{GL_TEXTURE_2D, 9};
  texture.FreeContext();
  texture.FreeContext();
  TOGLTexture none{0, 4};
  none.FreeContext();
  EXPECT_THAT(Fake.TakeCalls(), ElementsAre("glDeleteBuffers(1,[22])", "glDeleteBuffers(1,[21])",
                                            "glDeleteTextures(1,[9])"));
  EXPECT_EQ(buffer.Elements().Elements(), 0u);
  EXPECT_EQ(buffer.Indices().Indices(), 0u);
  EXPECT_EQ(texture.Target, 0u);
}

// The expected numbers are GL constants: 3553 is GL_TEXTURE_2D, 34037 GL_TEXTURE_RECTANGLE, and
// 33984 and 33985 are units 0 and 1. The unit has to be selected before the bind, since
// glBindTexture acts on the active unit.
TEST_F(OpenGLUtilsTest, ActivateEnablesSelectsAndBindsEachTextureInOrder) {
  const TTextureBlock blocks[] = {{GL_TEXTURE0, {GL_TEXTURE_2D, 4}},
                                  {GL_TEXTURE1, {GL_TEXTURE_RECTANGLE, 6}}};
  TTexturesInfo(blocks).Activate();
  EXPECT_THAT(Fake.TakeCalls(),
              ElementsAre("glEnable(3553)", "glActiveTexture(33984)", "glBindTexture(3553,4)",
                          "glEnable(34037)", "glActiveTexture(33985)", "glBindTexture(34037,6)"));
}

TEST_F(OpenGLUtilsTest, CreateShaderPassesEveryPartAndRaisesWhenTheDriverGivesNoShader) {
  // The parts reach glShaderSource as three separate strings, not joined, so each must bring its
  // own line breaks; the #version line in particular has to end before the code that follows it.
  const char* const parts[] = {"#version 120\r\n", "void main(){\r\n", "}\r\n"};
  const std::uint32_t shader = CreateShader(GL_FRAGMENT_SHADER, parts);
  EXPECT_THAT(Fake.ShaderParts[shader], ElementsAre(parts[0], parts[1], parts[2]));
  EXPECT_THAT(Fake.TakeCalls(), ElementsAre("glCreateShader(35632)=1", "glShaderSource(1,3)",
                                            "glCompileShader(1)"));
  // When glCreateShader returns no shader, the exception carries the GL error code and no further
  // text.
  Fake.CreateShaderFails = true;
  EXPECT_RAISES_MSG(CreateShader(GL_FRAGMENT_SHADER, parts), EOSError,
                    "OpenGL Error.  Code: 1280.\r\n");
}

// The length GL reports for an info log counts the closing zero, which must not end up in the
// string. An empty log comes back as an empty string, not as one holding a zero character.
TEST_F(OpenGLUtilsTest, InfoLogsAreCutToTheirLength) {
  Fake.ShaderLog = "0:3(1): error: syntax error";
  Fake.ProgramLog = "";
  EXPECT_EQ(GetShaderLog(1), "0:3(1): error: syntax error");
  EXPECT_EQ(GetProgramLog(2), "");
}

}  // namespace

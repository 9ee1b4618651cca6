/*
 * Replaces the OpenGL driver with functions that write most calls down as text, so that tests can
 * compare what was drawn without a window or a graphics card. Creating a TFakeGL puts these
 * functions into the global GL table and the loader's lookup, and destroying it puts the former
 * ones back. In between, each function works on the current TFakeGL: it adds a line to the call
 * log and, where later calls or tests need it, keeps state such as bound names, texture pixels,
 * buffer bytes and shader sources. The functions use the current object without checking it, so
 * one must be alive whenever they run.
 */
#include "tests/OpenGLTools/FakeGL.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "OpenGLTools/OpenGLLoader.h"

namespace {

// The fake that receives the calls, or null when none is alive. GL entry points are plain
// functions without an object argument, so they reach their state through this pointer; it owns
// nothing.
TFakeGL* GCurrent = nullptr;

// Adds one line to the log. When the line starts with FailingCall, an error is queued as well, for
// every such call and not just the first; the call is still logged and its other effects still
// happen. The check for an empty FailingCall is needed because an empty prefix would match each
// line.
void Record(std::string ALine) {
  if (!GCurrent->FailingCall.empty() && ALine.rfind(GCurrent->FailingCall, 0) == 0)
    GCurrent->PendingErrors.push_back(GCurrent->FailingError);
  GCurrent->Calls.push_back(std::move(ALine));
}

// Formats values as "[640,-480,1,-1]", or "[]" for none. Whole floats print without a decimal
// part, and the tests' expected strings depend on that.
template <typename T>
std::string List(const T* AValues, std::size_t ACount) {
  std::string text = "[";
  for (std::size_t i = 0; i < ACount; ++i) text += (i ? "," : "") + fmt::format("{}", AValues[i]);
  return text + "]";
}

// With a buffer bound, GL takes these pointer arguments as byte offsets into it, so they are
// logged as plain numbers; null becomes 0.
std::intptr_t Offset(const void* APointer) { return reinterpret_cast<std::intptr_t>(APointer); }

// Hands out the queued errors one at a time, oldest first, so a loop that reads until GL_NO_ERROR
// empties the queue. The query itself is not logged.
GLenum APIENTRY FakeGetError() {
  if (GCurrent->PendingErrors.empty()) return GL_NO_ERROR;
  const GLenum code = GCurrent->PendingErrors.front();
  GCurrent->PendingErrors.pop_front();
  return code;
}

// Any name other than the extensions and the vendor gets the version text. The pointer leads into
// the current fake's own string, so it holds only until that string changes or the fake is
// destroyed.
const GLubyte* APIENTRY FakeGetString(GLenum AName) {
  const std::string& text =
      AName == GL_VERSION ? GCurrent->Version
      : AName == GL_EXTENSIONS ? GCurrent->ExtensionString
      : AName == GL_VENDOR ? GCurrent->Vendor
                               : GCurrent->Version;
  return reinterpret_cast<const GLubyte*>(text.c_str());
}

void APIENTRY FakeEnable(GLenum ACap) { Record(fmt::format("glEnable({})", ACap)); }
void APIENTRY FakeHint(GLenum ATarget, GLenum AMode) { Record(fmt::format("glHint({},{})", ATarget, AMode)); }
void APIENTRY FakeBlendFunc(GLenum ASource, GLenum ADestination) {
  Record(fmt::format("glBlendFunc({},{})", ASource, ADestination));
}
void APIENTRY FakeBindTexture(GLenum ATarget, GLuint ATexture) {
  Record(fmt::format("glBindTexture({},{})", ATarget, ATexture));
  // Remembered per target, because the upload functions are given a target and must find the
  // texture behind it.
  GCurrent->BoundTextures[ATarget] = ATexture;
}
// Only logged: the stored image stays in Textures, so a test can still look at it after the
// deletion.
void APIENTRY FakeDeleteTextures(GLsizei ACount, const GLuint* ANames) {
  Record(fmt::format("glDeleteTextures({},{})", ACount, List(ANames, ACount)));
}
void APIENTRY FakeActiveTexture(GLenum AUnit) { Record(fmt::format("glActiveTexture({})", AUnit)); }
void APIENTRY FakeBegin(GLenum AMode) { Record(fmt::format("glBegin({})", AMode)); }
void APIENTRY FakeEnd() { Record("glEnd()"); }
void APIENTRY FakeVertexAttrib2f(GLuint AIndex, GLfloat AX, GLfloat AY) {
  Record(fmt::format("glVertexAttrib2f({},{},{})", AIndex, AX, AY));
}
void APIENTRY FakeBindBuffer(GLenum ATarget, GLuint ABuffer) {
  Record(fmt::format("glBindBuffer({},{})", ATarget, ABuffer));
  // Kept for the same reason as the texture binding: the data calls name a target, not a buffer.
  GCurrent->BoundBuffers[ATarget] = ABuffer;
}
void APIENTRY FakeDeleteBuffers(GLsizei ACount, const GLuint* ANames) {
  Record(fmt::format("glDeleteBuffers({},{})", ACount, List(ANames, ACount)));
}
void APIENTRY FakeDrawRangeElements(GLenum AMode, GLuint AStart, GLuint AEnd, GLsizei ACount,
                                    GLenum AType, const void* AIndices) {
  Record(fmt::format("glDrawRangeElements({},{},{},{},{},{})", AMode, AStart, AEnd, ACount, AType,
                     Offset(AIndices)));
}
void APIENTRY FakeEnableVertexAttribArray(GLuint AIndex) {
  Record(fmt::format("glEnableVertexAttribArray({})", AIndex));
}
void APIENTRY FakeDisableVertexAttribArray(GLuint AIndex) {
  Record(fmt::format("glDisableVertexAttribArray({})", AIndex));
}
void APIENTRY FakeVertexAttribPointer(GLuint AIndex, GLint ASize, GLenum AType,
                                      GLboolean ANormalized, GLsizei AStride,
                                      const void* APointer) {
  Record(fmt::format("glVertexAttribPointer({},{},{},{},{},{})", AIndex, ASize, AType,
                     int(ANormalized), AStride, Offset(APointer)));
}
void APIENTRY FakeUseProgram(GLuint AProgram) { Record(fmt::format("glUseProgram({})", AProgram)); }

// Logs N values for each of the ACount array elements, since GL counts whole vectors: glUniform4fv
// with a count of 1 lists four numbers. The values are copied into the text at once, so the
// caller's array may change afterwards.
template <int N, typename T>
void RecordUniform(const char* AName, GLint ALocation, GLsizei ACount, const T* AValues) {
  Record(fmt::format("{}({},{},{})", AName, ALocation, ACount, List(AValues, ACount * N)));
}
void APIENTRY FakeUniform1iv(GLint L, GLsizei C, const GLint* V) { RecordUniform<1>("glUniform1iv", L, C, V); }
void APIENTRY FakeUniform2iv(GLint L, GLsizei C, const GLint* V) { RecordUniform<2>("glUniform2iv", L, C, V); }
void APIENTRY FakeUniform3iv(GLint L, GLsizei C, const GLint* V) { RecordUniform<3>("glUniform3iv", L, C, V); }
void APIENTRY FakeUniform4iv(GLint L, GLsizei C, const GLint* V) { RecordUniform<4>("glUniform4iv", L, C, V); }
void APIENTRY FakeUniform1fv(GLint L, GLsizei C, const GLfloat* V) { RecordUniform<1>("glUniform1fv", L, C, V); }
void APIENTRY FakeUniform2fv(GLint L, GLsizei C, const GLfloat* V) { RecordUniform<2>("glUniform2fv", L, C, V); }
void APIENTRY FakeUniform3fv(GLint L, GLsizei C, const GLfloat* V) { RecordUniform<3>("glUniform3fv", L, C, V); }
void APIENTRY FakeUniform4fv(GLint L, GLsizei C, const GLfloat* V) { RecordUniform<4>("glUniform4fv", L, C, V); }

// Each matrix has N * N values, so one 4 x 4 matrix lists 16. They appear in the order passed; the
// transpose flag is logged but not applied.
template <int N>
void RecordMatrix(const char* AName, GLint ALocation, GLsizei ACount, GLboolean ATranspose,
                  const GLfloat* AValues) {
  Record(fmt::format("{}({},{},{},{})", AName, ALocation, ACount, int(ATranspose),
                     List(AValues, ACount * N * N)));
}
void APIENTRY FakeUniformMatrix2fv(GLint L, GLsizei C, GLboolean T, const GLfloat* V) { RecordMatrix<2>("glUniformMatrix2fv", L, C, T, V); }
void APIENTRY FakeUniformMatrix3fv(GLint L, GLsizei C, GLboolean T, const GLfloat* V) { RecordMatrix<3>("glUniformMatrix3fv", L, C, T, V); }
void APIENTRY FakeUniformMatrix4fv(GLint L, GLsizei C, GLboolean T, const GLfloat* V) { RecordMatrix<4>("glUniformMatrix4fv", L, C, T, V); }

// ---- Textures and buffers ----

int PixelSizeOf(GLenum AFormat) {
  switch (AFormat) {
    case GL_RGB: case GL_BGR: return 3;
    case GL_RGBA: case GL_BGRA: return 4;
    case GL_LUMINANCE_ALPHA: case GL_RG: return 2;
    default: return 1;
  }
}

// Writes fresh names into the caller's array and returns them as text. Textures, buffers, shaders
// and programs all draw from the same counter, so within one fake a number in the log stands for
// one object only.
template <typename T>
std::string Names(GLsizei ACount, T* ANames) {
  for (GLsizei i = 0; i < ACount; ++i) ANames[i] = GCurrent->NextName++;
  return List(ANames, static_cast<std::size_t>(ACount));
}

void APIENTRY FakeGenTextures(GLsizei ACount, GLuint* ANames) {
  // The names are made while the arguments are evaluated, so the line shows the result too, as in
  // "glGenTextures(2)=[5,6]".
  Record(fmt::format("glGenTextures({})={}", ACount, Names(ACount, ANames)));
}
void APIENTRY FakeGenBuffers(GLsizei ACount, GLuint* ANames) {
  Record(fmt::format("glGenBuffers({})={}", ACount, Names(ACount, ANames)));
}
void APIENTRY FakeDisable(GLenum ACap) { Record(fmt::format("glDisable({})", ACap)); }
void APIENTRY FakeTexEnvi(GLenum ATarget, GLenum AName, GLint AValue) {
  Record(fmt::format("glTexEnvi({},{},{})", ATarget, AName, AValue));
}
void APIENTRY FakeTexParameteri(GLenum ATarget, GLenum AName, GLint AValue) {
  Record(fmt::format("glTexParameteri({},{},{})", ATarget, AName, AValue));
}
void APIENTRY FakePixelStorei(GLenum AName, GLint AValue) {
  Record(fmt::format("glPixelStorei({},{})", AName, AValue));
}
// Declared ahead because the one-dimensional upload below forwards to it.
void APIENTRY FakeTexImage2D(GLenum ATarget, GLint ALevel, GLint AInternal, GLsizei AWidth, GLsizei AHeight,
                             GLint ABorder, GLenum AFormat, GLenum AType, const void* APixels);
// A one-dimensional texture (the map highlights' palettes) is kept as one row.
void APIENTRY FakeTexImage1D(GLenum ATarget, GLint ALevel, GLint AInternal, GLsizei AWidth, GLint ABorder,
                             GLenum AFormat, GLenum AType, const void* APixels) {
  // The height is given as 1, and the log therefore shows a glTexImage2D line with the
  // one-dimensional target.
  FakeTexImage2D(ATarget, ALevel, AInternal, AWidth, 1, ABorder, AFormat, AType, APixels);
}
void APIENTRY FakeTexImage2D(GLenum ATarget, GLint ALevel, GLint AInternal, GLsizei AWidth,
                             GLsizei AHeight, GLint ABorder, GLenum AFormat, GLenum AType,
                             const void* APixels) {
  Record(fmt::format("glTexImage2D({},{},{},{},{},{},{},{})", ATarget, ALevel, AInternal, AWidth,
                     AHeight, ABorder, AFormat, AType));
  // Finds the texture bound to the target and creates its record on first use; with nothing bound
  // the image goes under name 0.
  TFakeGL::TImage& image = GCurrent->Textures[GCurrent->BoundTextures[ATarget]];
  const int pixelSize = PixelSizeOf(AFormat);
  // Rows are taken as tightly packed, whatever glPixelStorei was told: a 4 x 4 GL_RGBA image is 4
  // * 4 * 4 = 64 bytes.
  const std::size_t size = static_cast<std::size_t>(AWidth) * AHeight * pixelSize;
  const auto* bytes = static_cast<const std::uint8_t*>(APixels);
  // Null pixels only reserve the storage, which is filled with zeros here so that later partial
  // updates have something to write into.
  std::vector<std::uint8_t> pixels = bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>(size);
  // Level 1 is stored at index 0. The list only grows, so if level 3 comes first, levels 1 and 2
  // stay empty until they are uploaded.
  if (ALevel > 0) {
    // Smaller levels are kept apart; level 0 is what the texture shows.
    image.MipLevels.resize(std::max<std::size_t>(image.MipLevels.size(), static_cast<std::size_t>(ALevel)));
    image.MipLevels[static_cast<std::size_t>(ALevel) - 1] = std::move(pixels);
    return;
  }
  // Replaces the whole record, including the smaller levels, so level 0 has to be uploaded before
  // them or they are lost.
  image = {AWidth, AHeight, pixelSize, std::move(pixels), {}};
}
void APIENTRY FakeTexSubImage2D(GLenum ATarget, GLint ALevel, GLint AX, GLint AY, GLsizei AWidth,
                                GLsizei AHeight, GLenum AFormat, GLenum AType, const void* APixels) {
  Record(fmt::format("glTexSubImage2D({},{},{},{},{},{},{},{})", ATarget, ALevel, AX, AY, AWidth,
                     AHeight, AFormat, AType));
  // Throws when the bound texture has had no glTexImage2D yet, since there is nothing to update.
  TFakeGL::TImage& image = GCurrent->Textures.at(GCurrent->BoundTextures[ATarget]);
  // A real driver would report an error code that is easily missed; the exception stops the test
  // at the wrong rectangle and keeps the copy below inside the stored pixels.
  if (AX < 0 || AY < 0 || AX + AWidth > image.Width || AY + AHeight > image.Height)
    throw std::logic_error("glTexSubImage2D outside the texture");
  const auto* bytes = static_cast<const std::uint8_t*>(APixels);
  const std::size_t row = static_cast<std::size_t>(AWidth) * image.PixelSize;
  // Copies row by row because the part may be narrower than the texture. In a texture 8 pixels
  // wide with 4 bytes each, the first row of a part placed at (2,1) starts at byte (1 * 8 + 2) * 4
  // = 40.
  for (GLsizei y = 0; y < AHeight; ++y)
    std::copy_n(bytes + y * row, row,
                image.Pixels.begin() +
                    (static_cast<std::ptrdiff_t>(AY + y) * image.Width + AX) * image.PixelSize);
}
// Gives the buffer bound to the target new contents and drops the old ones. Null data reserves
// ASize zero bytes, which glBufferSubData can then fill.
void APIENTRY FakeBufferData(GLenum ATarget, GLsizeiptr ASize, const void* AData, GLenum AUsage) {
  Record(fmt::format("glBufferData({},{},{})", ATarget, ASize, AUsage));
  const auto* bytes = static_cast<const std::uint8_t*>(AData);
  GCurrent->Buffers[GCurrent->BoundBuffers[ATarget]] =
      bytes ? std::vector<std::uint8_t>(bytes, bytes + ASize)
            : std::vector<std::uint8_t>(static_cast<std::size_t>(ASize));
}
void APIENTRY FakeBufferSubData(GLenum ATarget, GLintptr AOffset, GLsizeiptr ASize,
                                const void* AData) {
  Record(fmt::format("glBufferSubData({},{},{})", ATarget, AOffset, ASize));
  // Fails with an exception when the bound buffer was never given a size by glBufferData.
  std::vector<std::uint8_t>& buffer = GCurrent->Buffers.at(GCurrent->BoundBuffers[ATarget]);
  // The range may end exactly at the buffer's end but not beyond it; this call never makes the
  // buffer larger.
  if (AOffset < 0 || AOffset + ASize > static_cast<GLintptr>(buffer.size()))
    throw std::logic_error("glBufferSubData outside the buffer");
  std::copy_n(static_cast<const std::uint8_t*>(AData), ASize, buffer.begin() + AOffset);
}
// Answers from the values a test has put into Integers, and 0 for any other name. It writes a
// single number and leaves no line in the log.
void APIENTRY FakeGetIntegerv(GLenum AName, GLint* AValue) {
  const auto found = GCurrent->Integers.find(AName);
  *AValue = found == GCurrent->Integers.end() ? 0 : found->second;
}
void APIENTRY FakeViewport(GLint AX, GLint AY, GLsizei AWidth, GLsizei AHeight) {
  Record(fmt::format("glViewport({},{},{},{})", AX, AY, AWidth, AHeight));
}
void APIENTRY FakeScissor(GLint AX, GLint AY, GLsizei AWidth, GLsizei AHeight) {
  Record(fmt::format("glScissor({},{},{},{})", AX, AY, AWidth, AHeight));
}
void APIENTRY FakeClearColor(GLfloat AR, GLfloat AG, GLfloat AB, GLfloat AA) {
  Record(fmt::format("glClearColor({},{},{},{})", AR, AG, AB, AA));
}
void APIENTRY FakeClear(GLbitfield AMask) { Record(fmt::format("glClear({})", AMask)); }

GLuint APIENTRY FakeCreateShader(GLenum AType) {
  // A simulated failure behaves as GL does, with name 0 and a queued error; no name is used up and
  // nothing is logged.
  if (GCurrent->CreateShaderFails) {
    GCurrent->PendingErrors.push_back(GL_INVALID_ENUM);
    return 0;
  }
  const GLuint name = GCurrent->NextName++;
  GCurrent->ShaderTypes[name] = AType;
  Record(fmt::format("glCreateShader({})={}", AType, name));
  return name;
}
void APIENTRY FakeShaderSource(GLuint AShader, GLsizei ACount, const GLchar* const* AStrings,
                               const GLint* ALengths) {
  // Without lengths every string must end with a zero, and the loop below reads them that way.
  if (ALengths != nullptr) throw std::logic_error("lengths are not faked");
  std::vector<std::string>& parts = GCurrent->ShaderParts[AShader];
  // The pieces are kept separately and added to any already there, so tests can see how the source
  // was put together; the log line holds only their number.
  for (GLsizei i = 0; i < ACount; ++i) parts.emplace_back(AStrings[i]);
  Record(fmt::format("glShaderSource({},{})", AShader, ACount));
}
void APIENTRY FakeCompileShader(GLuint AShader) { Record(fmt::format("glCompileShader({})", AShader)); }

// Follows GL's convention: the length includes the ending zero, so "abc" gives 4, while an empty
// log gives 0.
void InfoLength(const std::string& ALog, GLint* AParams) {
  *AParams = ALog.empty() ? 0 : static_cast<GLint>(ALog.size() + 1);  // with the zero
}
// Copies at most AMax - 1 characters and ends them with a zero: "abcdef" with room for 4 becomes
// "abc". The length reported leaves out the zero, and the caller may pass null if it does not want
// it.
void CopyLog(const std::string& ALog, GLsizei AMax, GLsizei* ALength, GLchar* AText) {
  const GLsizei count = std::min<GLsizei>(AMax - 1, static_cast<GLsizei>(ALog.size()));
  std::memcpy(AText, ALog.data(), static_cast<std::size_t>(std::max(count, 0)));
  AText[std::max(count, 0)] = '\0';
  if (ALength) *ALength = std::max(count, 0);
}
// Apart from the log length every query answers GL_TRUE, so compilation counts as successful even
// when ShaderLog holds a text. The log is the same for all shaders.
void APIENTRY FakeGetShaderiv(GLuint, GLenum AName, GLint* AParams) {
  if (AName == GL_INFO_LOG_LENGTH) InfoLength(GCurrent->ShaderLog, AParams);
  else *AParams = GL_TRUE;
}
void APIENTRY FakeGetShaderInfoLog(GLuint, GLsizei AMax, GLsizei* ALength, GLchar* AText) {
  CopyLog(GCurrent->ShaderLog, AMax, ALength, AText);
}
GLuint APIENTRY FakeCreateProgram() {
  const GLuint name = GCurrent->NextName++;
  Record(fmt::format("glCreateProgram()={}", name));
  return name;
}
void APIENTRY FakeAttachShader(GLuint AProgram, GLuint AShader) {
  Record(fmt::format("glAttachShader({},{})", AProgram, AShader));
}
void APIENTRY FakeBindAttribLocation(GLuint AProgram, GLuint AIndex, const GLchar* AName) {
  Record(fmt::format("glBindAttribLocation({},{},{})", AProgram, AIndex, AName));
}
void APIENTRY FakeLinkProgram(GLuint AProgram) { Record(fmt::format("glLinkProgram({})", AProgram)); }
// The link result comes from LinkSucceeds and does not depend on ProgramLog, so a test can pair
// success with warnings or failure with an empty log. Other queries give 0.
void APIENTRY FakeGetProgramiv(GLuint, GLenum AName, GLint* AParams) {
  if (AName == GL_INFO_LOG_LENGTH) InfoLength(GCurrent->ProgramLog, AParams);
  else if (AName == GL_LINK_STATUS) *AParams = GCurrent->LinkSucceeds ? GL_TRUE : GL_FALSE;
  else *AParams = 0;
}
void APIENTRY FakeGetProgramInfoLog(GLuint, GLsizei AMax, GLsizei* ALength, GLchar* AText) {
  CopyLog(GCurrent->ProgramLog, AMax, ALength, AText);
}
// Answers -1 for names listed as unused, as GL does for uniforms a program does not have.
// Otherwise the first name asked for gets 10, the next 11, and a repeated name keeps its number.
// The program is ignored, so a name has one location in all programs and tests can look it up by
// name alone.
GLint APIENTRY FakeGetUniformLocation(GLuint, const GLchar* AName) {
  if (GCurrent->UnusedUniforms.count(AName)) return -1;
  auto& locations = GCurrent->UniformLocations;
  // A stable location per name, starting at 10 so it never looks like a count.
  const auto [it, added] = locations.emplace(AName, static_cast<GLint>(10 + locations.size()));
  return it->second;
}
void APIENTRY FakeDeleteProgram(GLuint AProgram) { Record(fmt::format("glDeleteProgram({})", AProgram)); }
void APIENTRY FakeDeleteShader(GLuint AShader) { Record(fmt::format("glDeleteShader({})", AShader)); }

// Builds the table that the constructor installs and that Lookup takes its pointers from. A new
// fake has to be entered here to be reachable; an entry that stays null is answered by Lookup with
// NeverCalled.
TGLFunctions FakeTable() {
  TGLFunctions t;
  t.glGetError = FakeGetError;
  t.glGetString = FakeGetString;
  t.glEnable = FakeEnable;
  t.glHint = FakeHint;
  t.glBlendFunc = FakeBlendFunc;
  t.glBindTexture = FakeBindTexture;
  t.glDeleteTextures = FakeDeleteTextures;
  t.glActiveTexture = FakeActiveTexture;
  t.glBegin = FakeBegin;
  t.glEnd = FakeEnd;
  t.glVertexAttrib2f = FakeVertexAttrib2f;
  t.glBindBuffer = FakeBindBuffer;
  t.glDeleteBuffers = FakeDeleteBuffers;
  t.glDrawRangeElements = FakeDrawRangeElements;
  t.glEnableVertexAttribArray = FakeEnableVertexAttribArray;
  t.glDisableVertexAttribArray = FakeDisableVertexAttribArray;
  t.glVertexAttribPointer = FakeVertexAttribPointer;
  t.glUseProgram = FakeUseProgram;
  t.glUniform1iv = FakeUniform1iv;
  t.glUniform2iv = FakeUniform2iv;
  t.glUniform3iv = FakeUniform3iv;
  t.glUniform4iv = FakeUniform4iv;
  t.glUniform1fv = FakeUniform1fv;
  t.glUniform2fv = FakeUniform2fv;
  t.glUniform3fv = FakeUniform3fv;
  t.glUniform4fv = FakeUniform4fv;
  t.glUniformMatrix2fv = FakeUniformMatrix2fv;
  t.glUniformMatrix3fv = FakeUniformMatrix3fv;
  t.glUniformMatrix4fv = FakeUniformMatrix4fv;
  t.glCreateShader = FakeCreateShader;
  t.glShaderSource = FakeShaderSource;
  t.glCompileShader = FakeCompileShader;
  t.glGetShaderiv = FakeGetShaderiv;
  t.glGetShaderInfoLog = FakeGetShaderInfoLog;
  t.glCreateProgram = FakeCreateProgram;
  t.glAttachShader = FakeAttachShader;
  t.glBindAttribLocation = FakeBindAttribLocation;
  t.glLinkProgram = FakeLinkProgram;
  t.glGetProgramiv = FakeGetProgramiv;
  t.glGetProgramInfoLog = FakeGetProgramInfoLog;
  t.glGetUniformLocation = FakeGetUniformLocation;
  t.glDeleteProgram = FakeDeleteProgram;
  t.glDeleteShader = FakeDeleteShader;
  t.glGenTextures = FakeGenTextures;
  t.glGenBuffers = FakeGenBuffers;
  t.glDisable = FakeDisable;
  t.glTexEnvi = FakeTexEnvi;
  t.glTexParameteri = FakeTexParameteri;
  t.glPixelStorei = FakePixelStorei;
  t.glTexImage2D = FakeTexImage2D;
  t.glTexImage1D = FakeTexImage1D;
  t.glTexSubImage2D = FakeTexSubImage2D;
  t.glBufferData = FakeBufferData;
  t.glBufferSubData = FakeBufferSubData;
  t.glGetIntegerv = FakeGetIntegerv;
  t.glViewport = FakeViewport;
  t.glScissor = FakeScissor;
  t.glClearColor = FakeClearColor;
  t.glClear = FakeClear;
  return t;
}

// Stands for an entry point the fake does not implement; the loader only stores it.
void APIENTRY NeverCalled() { throw std::logic_error("an unfaked GL entry point was called"); }

}  // namespace

// Keeps the calls that begin with AStart, in their order. Since it is a plain prefix,
// "glVertexAttrib2f(0," picks out one attribute, and a bare function name also matches longer
// names that begin with it.
std::vector<std::string> Matching(const std::vector<std::string>& ACalls, const std::string& AStart) {
  std::vector<std::string> found;
  for (const std::string& call : ACalls)
    if (call.rfind(AStart, 0) == 0) found.push_back(call);
  return found;
}

// The former fake and table are saved by the initialisers, before the body overwrites both. This
// lets fakes be nested, the newest one receiving the calls.
TFakeGL::TFakeGL() : FPrevious(GCurrent), FSavedTable(GL) {
  GCurrent = this;
  GL = FakeTable();
  FSavedLookup = SetGLProcAddressLookup(&TFakeGL::Lookup);
}

// Puts back what this fake found, so nested fakes must be destroyed in the reverse order of their
// creation; otherwise the globals would return to a fake that is already gone.
TFakeGL::~TFakeGL() {
  SetGLProcAddressLookup(FSavedLookup);
  GL = FSavedTable;
  GCurrent = FPrevious;
}

TFakeGL& TFakeGL::Current() { return *GCurrent; }

// Returns the log and leaves it empty, so a test can separate the calls of one step from those
// before. Bindings, stored images and pending errors stay as they are.
std::vector<std::string> TFakeGL::TakeCalls() { return std::exchange(Calls, {}); }

void* TFakeGL::Lookup(const char* AName) {
  // Noted before anything is decided, so names that turn out to be missing are listed too.
  GCurrent->LookedUp.emplace_back(AName);
  if (GCurrent->MissingEntryPoints.count(AName)) return nullptr;
  // Built once and shared by all fakes. That works because the functions hold no state of their
  // own and look up the current fake at each call.
  static const TGLFunctions fakes = FakeTable();
  static const std::map<std::string, void*> byName = [] {
    std::map<std::string, void*> names;
// The entry's name serves both as the text key and as the table field, so the list of names
// follows the loader's own macros and cannot drift away from them.
#define TV_FAKE_NAME(AName) names[#AName] = reinterpret_cast<void*>(fakes.AName);
    TV_GL_BASE(TV_FAKE_NAME)
    TV_GL_VERSION_1_2(TV_FAKE_NAME)
    TV_GL_VERSION_1_3(TV_FAKE_NAME)
    TV_GL_VERSION_1_4(TV_FAKE_NAME)
    TV_GL_VERSION_1_5(TV_FAKE_NAME)
    TV_GL_VERSION_2_0(TV_FAKE_NAME)
    TV_GL_VERSION_2_1(TV_FAKE_NAME)
#undef TV_FAKE_NAME
    return names;
  }();
  const auto found = byName.find(AName);
  if (found != byName.end() && found->second != nullptr) return found->second;
  // An entry point without a fake still counts as present, so loading succeeds, and the test fails
  // only if the code really calls it. To simulate an absent one, its name goes into
  // MissingEntryPoints.
  return reinterpret_cast<void*>(&NeverCalled);
}

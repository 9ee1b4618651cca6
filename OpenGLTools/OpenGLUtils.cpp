/*
 * Carries out the GL work of drawing: error reports, viewport size, shaders, vertex and index
 * buffers, uniforms and textures, with every GL call going through the GL table, which must be
 * loaded first. For a draw, TShaderBlock::PrepareToDraw makes the program current and uploads its
 * uniforms, TTexturesInfo::Activate binds the textures to their units, and
 * TVertexBufferObject::Draw binds the buffers, points the attributes into them and issues the
 * call. Only the log hook is guarded by a lock; the GL calls need the context current on the
 * calling thread.
 */
#include "OpenGLTools/OpenGLUtils.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "OpenGLTools/GLFunctions.h"
#include "core/Format.h"
#include "core/SysUtils.h"

// ---- Log and errors ----

namespace {

// The hook may be called from any thread; it is installed once at start-up, but tests swap it.
std::mutex GLogLock;
std::shared_ptr<const TOGLLogFunctionObj> GLogFunction;

// Hands out a shared reference, so the hook runs outside the lock and stays alive even if another
// thread replaces it meanwhile. A hook may therefore call SetLogFunction itself without a
// deadlock.
std::shared_ptr<const TOGLLogFunctionObj> CurrentLogFunction() {
  std::lock_guard lock(GLogLock);
  return GLogFunction;
}

}  // namespace

TOGLLogFunctionObj SetLogFunction(TOGLLogFunctionObj ALogFunction) {
  // An empty function is stored as null, so callers need to test only the pointer.
  auto next = ALogFunction ? std::make_shared<const TOGLLogFunctionObj>(std::move(ALogFunction))
                           : nullptr;
  std::shared_ptr<const TOGLLogFunctionObj> previous;
  {
    std::lock_guard lock(GLogLock);
    previous = std::exchange(GLogFunction, std::move(next));
  }
  // Returns a copy, since another thread may still be running the old function through its own
  // reference.
  return previous ? *previous : TOGLLogFunctionObj();
}

void LogOutput(const std::string& AClass, const std::string& AFunctionName,
               const std::string& AMessage) {
  if (const auto hook = CurrentLogFunction()) (*hook)(AClass, AFunctionName, AMessage);
}

bool LogOutputAllErrors(const std::string& AClass, const std::string& AFunctionName) {
  GLenum code = GL.glGetError();
  const bool failed = code != GL_NO_ERROR;
  const auto hook = CurrentLogFunction();
  if (!hook) return failed;
  // OpenGL can hold several error flags, and each glGetError returns and clears one, so the loop
  // reports them until none is left. Without a hook only the first has been taken.
  while (code != GL_NO_ERROR) {
    (*hook)(AClass, AFunctionName, Format("OpenGL Error: %d", static_cast<int>(code)));
    code = GL.glGetError();
  }
  return failed;
}

bool DebugLogOutputAllErrors(const std::string& AClass, const std::string& AFunctionName) {
  return LogOutputAllErrors(AClass, AFunctionName);
}

// Reading the error also clears it, so a later glGetError no longer reports it.
void RaiseOpenGLError() { RaiseOpenGLError(GL.glGetError(), ""); }

void RaiseOpenGLError(std::uint32_t ALastError, const std::string& AAdditionalInfo) {
  throw EOSError(Format("OpenGL Error.  Code: %d.\r\n%s", static_cast<long long>(ALastError),
                        AAdditionalInfo),
                 ALastError);
}

// ---- Viewport ----

const TSharedArray<float> GlobalViewPortSize = MakeSharedArray<float>({1920, -1080, 1, -1});
const TSharedArray<std::int32_t> GlobalViewPortSizeInteger =
    MakeSharedArray<std::int32_t>({1920, 1080});

// The float array holds the height negated and keeps its last two elements: 800 x 600 gives {800,
// -600, 1, -1}, and the integer array {800, 600}. The elements are overwritten in place; the
// arrays themselves are never replaced.
void SetViewPortSize(std::int32_t Width, std::int32_t Height) {
  (*GlobalViewPortSize)[0] = static_cast<float>(Width);
  (*GlobalViewPortSize)[1] = -static_cast<float>(Height);
  (*GlobalViewPortSizeInteger)[0] = Width;
  (*GlobalViewPortSizeInteger)[1] = Height;
}

void GetViewPortSize(TSharedArray<float>& Size) { Size = GlobalViewPortSize; }

// ---- Shaders and programs ----

std::uint32_t CreateShader(std::uint32_t AType, std::span<const char* const> ARes) {
  const GLuint shader = GL.glCreateShader(AType);
  if (shader == 0) RaiseOpenGLError();
  // The null in place of lengths means that each string of ARes has to end with a zero character.
  GL.glShaderSource(shader, static_cast<GLsizei>(ARes.size()), ARes.data(), nullptr);
  // A failed compilation raises nothing here; GetShaderLog gives the compiler's message. Deleting
  // the returned shader is left to the caller.
  GL.glCompileShader(shader);
  return shader;
}

namespace {

// Shaders and programs have separate GL calls of the same shape, so the pair to use is passed in.
template <typename TGetLength, typename TGetText>
std::string InfoLog(GLuint AObject, TGetLength AGetLength, TGetText AGetText) {
  GLint length = 0;
  AGetLength(AObject, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  GLsizei written = 0;
  AGetText(AObject, length, &written, text.data());
  // The length GL reports includes the terminating zero, the written count does not: for the log
  // "ok" they are 3 and 2, and the text is cut to 2.
  text.resize(static_cast<std::size_t>(std::clamp<GLsizei>(written, 0, length)));
  return text;
}

}  // namespace

std::string GetShaderLog(std::uint32_t AShader) {
  return InfoLog(AShader, GL.glGetShaderiv, GL.glGetShaderInfoLog);
}

std::string GetProgramLog(std::uint32_t AProgram) {
  return InfoLog(AProgram, GL.glGetProgramiv, GL.glGetProgramInfoLog);
}

void TProgramInfo::AttachAll() const {
  // Attached shaders take effect only when the program is linked afterwards.
  for (const std::uint32_t shader : FShaders) GL.glAttachShader(FProgram, shader);
}

// ---- Vertex formats and buffers ----

namespace {

// Each pair is a number of floats and the byte offset of the first one within a vertex; AStride is
// the size of a whole vertex in bytes.
TVBOElementFormatArray Floats(std::initializer_list<std::pair<int, int>> ASizesAndOffsets,
                              int AStride) {
  auto formats = std::make_shared<std::vector<TVBOElementFormat>>();
  for (const auto& [size, offset] : ASizesAndOffsets)
    formats->push_back({false, size, AStride, offset, TVBOBindFunction::bfDefault, GL_FLOAT});
  return formats;
}

}  // namespace

const TVBOElementFormatArray& TVBOElementFormats::ElementFormatV2f() {
  // Built on the first call and then shared by all callers, so the list must not be changed
  // through the reference.
  static const TVBOElementFormatArray formats = Floats({{2, 0}}, 8);
  return formats;
}

const TVBOElementFormatArray& TVBOElementFormats::ElementFormatV3f() {
  static const TVBOElementFormatArray formats = Floats({{3, 0}}, 12);
  return formats;
}

const TVBOElementFormatArray& TVBOElementFormats::ElementFormatV2fT2f() {
  static const TVBOElementFormatArray formats = Floats({{2, 0}, {2, 8}}, 16);
  return formats;
}

const TVBOElementFormatArray& TVBOElementFormats::ElementFormatV3fT2f() {
  static const TVBOElementFormatArray formats = Floats({{3, 0}, {2, 12}}, 20);
  return formats;
}

const TVBOElementFormatArray& TVBOElementFormats::ElementFormatV2fT2fC4f() {
  // Two floats take 8 bytes, so the second attribute starts at 8 and the third at 8 + 8 = 16; with
  // its four floats the vertex ends at 32.
  static const TVBOElementFormatArray formats = Floats({{2, 0}, {2, 8}, {4, 16}}, 32);
  return formats;
}

const TVBOElementFormatArray& TVBOElementFormats::ElementFormatV4fT2fC4f() {
  static const TVBOElementFormatArray formats = Floats({{4, 0}, {2, 16}, {4, 24}}, 40);
  return formats;
}

const TVBOElementFormatArray& TVBOElementFormats::ElementFormatV4fT3fC4f() {
  static const TVBOElementFormatArray formats = Floats({{4, 0}, {3, 16}, {4, 28}}, 44);
  return formats;
}

void TVBOElements::Bind() const { GL.glBindBuffer(GL_ARRAY_BUFFER, FElements); }

void TVBOElements::FreeContext() {
  if (FElements != 0) GL.glDeleteBuffers(1, &FElements);
  // Zero marks the buffer as gone, so a second call deletes nothing.
  FElements = 0;
}

namespace {

// The number of attributes both the list and the formats have.
std::size_t AttributeCount(std::span<const std::int32_t> AttribIndicies,
                           const TVBOElementFormatArray& AFormats) {
  return AFormats ? std::min(AttribIndicies.size(), AFormats->size()) : 0;
}

}  // namespace

// Location i goes with format i. A location of -1, which GL gives for an attribute the program
// does not use, is skipped without shifting the formats of those after it. The element buffer must
// be bound before the call, because glVertexAttribPointer records the buffer bound at that moment.
void TVBOElements::EnableAttributes(std::span<const std::int32_t> AttribIndicies) const {
  const std::size_t count = AttributeCount(AttribIndicies, FElementsFormat);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t location = AttribIndicies[i];
    if (location == -1) continue;
    const TVBOElementFormat& format = (*FElementsFormat)[i];
    GL.glEnableVertexAttribArray(static_cast<GLuint>(location));
    switch (format.BindFunction) {
      case TVBOBindFunction::bfDefault:
        // With a buffer bound, GL takes the pointer argument as a byte offset into it, hence the
        // cast of a plain number.
        GL.glVertexAttribPointer(static_cast<GLuint>(location), format.Size, format.DataType,
                                 format.Normalized ? GL_TRUE : GL_FALSE, format.Stride,
                                 reinterpret_cast<const void*>(
                                     static_cast<std::uintptr_t>(format.Offset)));
        break;
      case TVBOBindFunction::bfInteger:
        break;  // OpenGL 2.1 has no integer attribute pointer
      case TVBOBindFunction::bfDouble:
        throw ENotSupportedException("bfDouble");
    }
  }
}

// Takes the same list as EnableAttributes, so the same arrays are switched off. Left on, they
// would stay part of the context and be read by later draws with other buffers.
void TVBOElements::Disable(std::span<const std::int32_t> AttribIndicies) const {
  const std::size_t count = AttributeCount(AttribIndicies, FElementsFormat);
  for (std::size_t i = 0; i < count; ++i)
    if (AttribIndicies[i] != -1) GL.glDisableVertexAttribArray(static_cast<GLuint>(AttribIndicies[i]));
}

void TVBOIndices::Bind() const { GL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, FIndices); }

void TVBOIndices::FreeContext() {
  if (FIndices != 0) GL.glDeleteBuffers(1, &FIndices);
  FIndices = 0;
}

void TVBOIndices::Draw(std::uint32_t mode, std::uint32_t BeginIndex, std::uint32_t EndIndex,
                       std::int32_t IndicesOffset, std::int32_t IndicesCount) const {
  // IndicesOffset counts indices while GL wants bytes: offset 6 with a stride of 2 gives 12. Both
  // factors are widened first, so the product does not overflow 32 bits.
  const std::intptr_t byteOffset =
      static_cast<std::intptr_t>(IndicesOffset) * static_cast<std::intptr_t>(FIndicesStride);
  // Belongs to the OpenGL 1.2 group, so that group has to be loaded. BeginIndex and EndIndex bound
  // the vertex numbers that the indices refer to, not positions in the index list.
  GL.glDrawRangeElements(mode, BeginIndex, EndIndex, IndicesCount, FIndicesType,
                         reinterpret_cast<const void*>(byteOffset));
}

void TVertexBufferObject::Bind() const {
  FIndices.Bind();
  FElements.Bind();
}

void TVertexBufferObject::FreeContext() {
  FElements.FreeContext();
  FIndices.FreeContext();
}

void TVertexBufferObject::Draw(std::span<const std::int32_t> AttribIndicies) const {
  const std::int32_t count = FIndices.IndicesCount();
  // A quad is two triangles, 6 indices over 4 vertices: 12 indices give 12 / 3 * 2 = 8 vertices.
  // Otherwise the number of indices itself serves as the bound.
  const std::uint32_t end = static_cast<std::uint32_t>(FIsQuads ? count / 3 * 2 : count);
  Draw(0, end, AttribIndicies, count, 0);
}

void TVertexBufferObject::Draw(std::uint32_t BeginIndex, std::uint32_t EndIndex,
                               std::span<const std::int32_t> AttribIndicies,
                               std::int32_t IndecesCount, std::int32_t IndecesOffset) const {
  Bind();
  FElements.EnableAttributes(AttribIndicies);
  // TVBOIndices::Draw takes the offset before the count, the reverse of this method's own
  // parameters.
  FIndices.Draw(GL_TRIANGLES, BeginIndex, EndIndex, IndecesOffset, IndecesCount);
  FElements.Disable(AttribIndicies);
  // While a buffer stays bound, GL reads pointers passed by later code as offsets into it, so both
  // targets are released.
  GL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  GL.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---- Uniforms and the shader block ----

namespace {

template <typename T, typename TUpload>
void UploadVectors(const std::vector<TUniformValue<T>>& AUniforms, const TUpload (&AUpload)[4]) {
  for (const TUniformValue<T>& uniform : AUniforms) {
    // A uniform the program does not have is skipped before its size is checked, so it cannot
    // raise.
    if (uniform.Info.Index == -1) continue;
    const std::int32_t size = uniform.Info.Size;
    if (size < 1 || size > 4) throw ENotSupportedException("Wrong uniform size");
    const std::size_t length = uniform.Value ? uniform.Value->size() : 0;
    const T* values = length > 0 ? uniform.Value->data() : nullptr;
    // GL counts vectors, not numbers: 8 values of size 4 are 2 vectors. A missing or empty array
    // gives a count of 0, and the uniform keeps its value.
    AUpload[size - 1](uniform.Info.Index, static_cast<GLsizei>(length / size), values);
  }
}

}  // namespace

void TShaderBlock::PrepareToDraw() const {
  // Must come first, because the glUniform calls write to the program that is current.
  GL.glUseProgram(FProgram);
  // Entry size - 1 uploads vectors of that size. The array is filled on each call, since the
  // pointers in GL are known only after loading.
  const decltype(GL.glUniform1iv) integerUpload[4] = {GL.glUniform1iv, GL.glUniform2iv,
                                                      GL.glUniform3iv, GL.glUniform4iv};
  UploadVectors(FIntegerUniforms, integerUpload);
  const decltype(GL.glUniform1fv) floatUpload[4] = {GL.glUniform1fv, GL.glUniform2fv,
                                                    GL.glUniform3fv, GL.glUniform4fv};
  UploadVectors(FFloatUniforms, floatUpload);
  for (const TUniformMatrixValue& uniform : FMatrixUniforms) {
    const TUniformMatrixInfo& info = uniform.MatrixInfo;
    if (info.Info.Index == -1) continue;
    const std::int32_t size = info.Info.Size;
    // Other sizes have no square matrix call. They are passed over silently, whereas a wrong
    // vector size raises.
    if (size < 2 || size > 4) continue;
    // Fewer values than the matrices need would be read past the array's end.
    const std::size_t needed = static_cast<std::size_t>(size) * static_cast<std::size_t>(size) *
                               static_cast<std::size_t>(std::max(info.Count, 0));
    // Two 4 x 4 matrices need 4 * 4 * 2 = 32 values. An empty array raises even when Count is 0.
    if (!uniform.Value || uniform.Value->empty() || uniform.Value->size() < needed)
      throw ERangeError();
    const decltype(GL.glUniformMatrix2fv) upload[3] = {
        GL.glUniformMatrix2fv, GL.glUniformMatrix3fv, GL.glUniformMatrix4fv};
    upload[size - 2](info.Info.Index, info.Count, info.Transpose ? GL_TRUE : GL_FALSE,
                     uniform.Value->data());
  }
}

// ---- Textures ----

void TOGLTexture::Bind() const { GL.glBindTexture(Target, Texture); }

void TOGLTexture::Enable() const { GL.glEnable(Target); }

void TOGLTexture::FreeContext() {
  // Target, not Texture, tells whether there is a texture to delete; it is cleared below, so a
  // second call does nothing.
  if (Target == 0) return;
  GL.glDeleteTextures(1, &Texture);
  Target = 0;
}

void TTexturesInfo::Activate() const {
  for (const TTextureBlock& block : FTextures) {
    block.Texture.Enable();
    // Index goes to GL unchanged, so it has to be a unit constant such as GL_TEXTURE0 + 1, not a
    // bare 1. Binding acts on the active unit and so has to follow this call; the last block's
    // unit stays active afterwards.
    GL.glActiveTexture(block.Index);
    block.Texture.Bind();
  }
}

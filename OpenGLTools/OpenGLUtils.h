#pragma once
// The thin layer over the OpenGL entry points: the log hook and its error checkpoints, the
// viewport every shader reads, shaders and programs, vertex and index buffers with the
// standard vertex formats, the shader block with its uniform values, and texture units.
// Everything but the log functions runs on the main thread with the scene's context current.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

// ---- Log and errors ----

// The hook through which the whole OpenGL side writes to the program's log.
using TOGLLogFunctionObj = std::function<void(
    const std::string& AClass, const std::string& AFunctionName, const std::string& AMessage)>;

// Installs the hook (an empty one removes it) and returns the previous one.
TOGLLogFunctionObj SetLogFunction(TOGLLogFunctionObj ALogFunction);
// Hands the three texts to the hook; does nothing without one. Any thread.
void LogOutput(const std::string& AClass, const std::string& AFunctionName,
               const std::string& AMessage);
// Tells whether glGetError reports an error. With a hook, logs "OpenGL Error: %d" for that
// code and for every further pending code; without one, leaves the further codes pending.
bool LogOutputAllErrors(const std::string& AClass, const std::string& AFunctionName);
// The checkpoint written before and after a step; AFunctionName names the step.
bool DebugLogOutputAllErrors(const std::string& AClass, const std::string& AFunctionName);
// Raises EOSError "OpenGL Error.  Code: %d.\r\n%s" with the code as its ErrorCode.
[[noreturn]] void RaiseOpenGLError();  // with the current glGetError code
[[noreturn]] void RaiseOpenGLError(std::uint32_t ALastError, const std::string& AAdditionalInfo);

// ---- Shared value arrays ----

// An array that several holders share: a value written through one is seen by all.
template <typename T>
using TSharedArray = std::shared_ptr<std::vector<T>>;

template <typename T>
TSharedArray<T> MakeSharedArray(std::initializer_list<T> AValues) {
  return std::make_shared<std::vector<T>>(AValues);
}

// ---- Viewport ----

// (width, -height, 1, -1): shaders map a pixel p to clip space as p * 2 / xy - zw, so the
// origin is the top-left corner and Y grows downwards. Starts as (1920, -1080, 1, -1).
extern const TSharedArray<float> GlobalViewPortSize;
// (width, height). Starts as (1920, 1080).
extern const TSharedArray<std::int32_t> GlobalViewPortSizeInteger;

void SetViewPortSize(std::int32_t Width, std::int32_t Height);
// Hands out the shared array itself, so the holder sees every later change.
void GetViewPortSize(TSharedArray<float>& Size);

// ---- Shaders and programs ----

// Creates and compiles a shader from the source parts (zero-terminated, in order); the
// compile status is left to the caller, who reads the log.
std::uint32_t CreateShader(std::uint32_t AType, std::span<const char* const> ARes);
std::string GetShaderLog(std::uint32_t AShader);
std::string GetProgramLog(std::uint32_t AProgram);

// A program and the shader objects it is made of.
class TProgramInfo {
public:
  TProgramInfo() = default;
  TProgramInfo(std::uint32_t AProgram, std::vector<std::uint32_t> AShaders)
      : FProgram(AProgram), FShaders(std::move(AShaders)) {}
  void AttachAll() const;  // attaches every shader, in order
  std::uint32_t Program() const { return FProgram; }
  const std::vector<std::uint32_t>& Shaders() const { return FShaders; }

private:
  std::uint32_t FProgram = 0;
  std::vector<std::uint32_t> FShaders;
};

// ---- Vertex formats and buffers ----

enum class TVBOBindFunction { bfDefault, bfInteger, bfDouble };

// One attribute of an interleaved vertex buffer.
struct TVBOElementFormat {
  bool Normalized = false;
  std::int32_t Size = 0;    // components, 1 to 4
  std::int32_t Stride = 0;  // bytes from one vertex to the next
  std::int32_t Offset = 0;  // bytes from the vertex's start
  TVBOBindFunction BindFunction = TVBOBindFunction::bfDefault;
  std::uint32_t DataType = 0;  // GL component type
};

// A list of attribute formats, shared by the buffers that use it (the standard ones are
// never copied).
using TVBOElementFormatArray = std::shared_ptr<const std::vector<TVBOElementFormat>>;

// The seven standard formats: V position, T texture coordinate, C colour, all floats.
class TVBOElementFormats {
public:
  static const TVBOElementFormatArray& ElementFormatV2f();
  static const TVBOElementFormatArray& ElementFormatV3f();
  static const TVBOElementFormatArray& ElementFormatV2fT2f();
  static const TVBOElementFormatArray& ElementFormatV3fT2f();
  static const TVBOElementFormatArray& ElementFormatV2fT2fC4f();
  static const TVBOElementFormatArray& ElementFormatV4fT2fC4f();
  static const TVBOElementFormatArray& ElementFormatV4fT3fC4f();
};

// The vertex part of a buffer object: the GL buffer (0 = none) and its attribute formats.
class TVBOElements {
public:
  TVBOElements() = default;
  TVBOElements(TVBOElementFormatArray AElementsFormat, std::uint32_t AElements)
      : FElements(AElements), FElementsFormat(std::move(AElementsFormat)) {}
  void Bind() const;
  void FreeContext();
  // AttribIndicies[i] is the location of format i; -1 skips it. A longer list is cut to
  // the formats.
  void EnableAttributes(std::span<const std::int32_t> AttribIndicies) const;
  void Disable(std::span<const std::int32_t> AttribIndicies) const;
  std::uint32_t Elements() const { return FElements; }
  const TVBOElementFormatArray& ElementsFormat() const { return FElementsFormat; }

private:
  std::uint32_t FElements = 0;
  TVBOElementFormatArray FElementsFormat;
};

// The index part of a buffer object: the GL buffer (0 = none), index type, count, stride.
class TVBOIndices {
public:
  TVBOIndices() = default;
  TVBOIndices(std::uint32_t AIndeces, std::uint32_t AIndecesType, std::int32_t AIndecesCount,
              std::int32_t AIndecesStride)
      : FIndices(AIndeces), FIndicesType(AIndecesType), FIndicesCount(AIndecesCount),
        FIndicesStride(AIndecesStride) {}
  void Bind() const;
  void FreeContext();
  // glDrawRangeElements of IndicesCount indices from the IndicesOffset-th one.
  void Draw(std::uint32_t mode, std::uint32_t BeginIndex, std::uint32_t EndIndex,
            std::int32_t IndicesOffset, std::int32_t IndicesCount) const;
  std::uint32_t Indices() const { return FIndices; }
  std::uint32_t IndicesType() const { return FIndicesType; }
  std::int32_t IndicesCount() const { return FIndicesCount; }
  std::int32_t IndicesStride() const { return FIndicesStride; }

private:
  std::uint32_t FIndices = 0;
  std::uint32_t FIndicesType = 0;
  std::int32_t FIndicesCount = 0;
  std::int32_t FIndicesStride = 0;
};

// A vertex buffer with its index buffer, drawn as triangles.
class TVertexBufferObject {
public:
  TVertexBufferObject() = default;
  TVertexBufferObject(TVBOElementFormatArray AElementsFormat, std::uint32_t AIndeces,
                      std::uint32_t AElements, std::uint32_t AIndecesType,
                      std::int32_t AIndecesCount, std::int32_t AIndecesStride, bool AIsQuads)
      : FElements(std::move(AElementsFormat), AElements),
        FIndices(AIndeces, AIndecesType, AIndecesCount, AIndecesStride), FIsQuads(AIsQuads) {}
  void Bind() const;  // the index buffer, then the vertex buffer
  void FreeContext();
  // Everything; quads (4 vertices per 6 indices) end the vertex range at count div 3 * 2.
  void Draw(std::span<const std::int32_t> AttribIndicies) const;
  void Draw(std::uint32_t BeginIndex, std::uint32_t EndIndex,
            std::span<const std::int32_t> AttribIndicies, std::int32_t IndecesCount,
            std::int32_t IndecesOffset) const;
  const TVBOElements& Elements() const { return FElements; }
  const TVBOIndices& Indices() const { return FIndices; }
  bool IsQuads() const { return FIsQuads; }

private:
  TVBOElements FElements;
  TVBOIndices FIndices;
  bool FIsQuads = false;
};

// A text laid out into buffers (filled by the fonts).
struct TPreparedText {
  TVertexBufferObject Buffer;
  std::vector<std::int32_t> LineEndSymbolIndex;  // index of the glyph after each line's end
  std::int32_t SymbolsCount = 0;
  std::int32_t MaxWidth = 0;
  void FreeContext() { Buffer.FreeContext(); }
};

// ---- Uniforms and the shader block ----

struct TUniformInfo {
  std::int32_t Index = -1;  // location; -1 when the program does not use the uniform
  std::int32_t Size = 0;    // components 1 to 4; for a matrix its dimension 2 to 4
};

template <typename T>
struct TUniformValue {
  TSharedArray<T> Value;  // the values of all array elements, in order
  TUniformInfo Info;
};

struct TUniformMatrixInfo {
  TUniformInfo Info;
  bool Transpose = false;
  std::int32_t Count = 0;  // number of matrices
};

struct TUniformMatrixValue {
  TSharedArray<float> Value;
  TUniformMatrixInfo MatrixInfo;
};

// A program with the values of its uniforms; copies share the value arrays.
class TShaderBlock {
public:
  TShaderBlock() = default;
  TShaderBlock(std::uint32_t AProgram, std::vector<TUniformValue<std::int32_t>> AIntegerUniforms,
               std::vector<TUniformValue<float>> AFloatUniforms,
               std::vector<TUniformMatrixValue> AMatrixUniforms)
      : FProgram(AProgram), FIntegerUniforms(std::move(AIntegerUniforms)),
        FFloatUniforms(std::move(AFloatUniforms)), FMatrixUniforms(std::move(AMatrixUniforms)) {}
  // Makes the program current and uploads every uniform it uses.
  void PrepareToDraw() const;
  std::uint32_t Program() const { return FProgram; }
  std::vector<TUniformValue<std::int32_t>>& IntegerUniforms() { return FIntegerUniforms; }
  std::vector<TUniformValue<float>>& FloatUniforms() { return FFloatUniforms; }
  std::vector<TUniformMatrixValue>& MatrixUniforms() { return FMatrixUniforms; }
  const std::vector<TUniformValue<std::int32_t>>& IntegerUniforms() const {
    return FIntegerUniforms;
  }
  const std::vector<TUniformValue<float>>& FloatUniforms() const { return FFloatUniforms; }
  const std::vector<TUniformMatrixValue>& MatrixUniforms() const { return FMatrixUniforms; }

private:
  std::uint32_t FProgram = 0;
  std::vector<TUniformValue<std::int32_t>> FIntegerUniforms;
  std::vector<TUniformValue<float>> FFloatUniforms;
  std::vector<TUniformMatrixValue> FMatrixUniforms;
};

// ---- Textures ----

// A GL texture; Target 0 means none.
struct TOGLTexture {
  std::uint32_t Target = 0;  // GL_TEXTURE_2D or GL_TEXTURE_RECTANGLE
  std::uint32_t Texture = 0;
  void Bind() const;
  void Enable() const;
  void FreeContext();
};

// A texture and the unit (GL_TEXTURE0 + n) it is bound to for a draw.
struct TTextureBlock {
  std::uint32_t Index = 0;
  TOGLTexture Texture;
};

// The textures bound for one draw.
class TTexturesInfo {
public:
  TTexturesInfo() = default;
  explicit TTexturesInfo(std::span<const TTextureBlock> ATextures)
      : FTextures(ATextures.begin(), ATextures.end()) {}
  // Per block, in order: enables its target, selects its unit and binds its texture.
  void Activate() const;
  std::vector<TTextureBlock>& Textures() { return FTextures; }
  const std::vector<TTextureBlock>& Textures() const { return FTextures; }

private:
  std::vector<TTextureBlock> FTextures;
};

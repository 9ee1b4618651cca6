#pragma once
// The shader generator: programs assembled from GLSL snippets named by pattern codes
// ("#120ScreenIv2IOt2{VexTex}"), compiled, linked and cached by their code strings; and
// the textured quad drawn with such a program. Main thread, with the context current.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "OpenGLTools/OpenGLUtils.h"
#include "OpenGLTools/PrefixStringTree.h"
#include "core/Types.h"

enum class TUniformType { utInteger, utFloat, utMatrix };

struct TMatrixUniformExtension {
  bool Transpose = false;
  std::int32_t Count = 0;  // number of matrices
};

// A uniform a snippet declares.
struct TUniformBlockInfo {
  TUniformType UniformType = TUniformType::utFloat;
  std::int32_t Size = 0;  // values; for a matrix its dimension
  TMatrixUniformExtension Matrix;
  std::string Name;
};

// An attribute a snippet declares, with the location it is bound to.
struct TAttributeInfo {
  std::uint32_t Index = 0;
  std::string Name;
};

struct TProgramBlockInformation {
  std::vector<TUniformBlockInfo> UniformInfo;
  std::vector<TAttributeInfo> Attribs;
};

// A snippet (ending in CR LF) with what it declares.
struct TShaderPattern {
  std::string Pattern;
  TProgramBlockInformation BlockInfo;
};

struct TUniformStorage {
  TUniformInfo Info;  // Index: the location in the linked program, -1 when unused
  TUniformType UniformType = TUniformType::utFloat;
};

// A generated program with its uniforms in declaration order.
struct TShaderStorage {
  TProgramInfo Shader;
  std::vector<TUniformStorage> Uniform;
  std::vector<TMatrixUniformExtension> MatrixExtension;  // one per matrix uniform, in order

  // A new block for drawing: one zeroed value array per uniform, sorted into the integer,
  // float and matrix lists in uniform order.
  TShaderBlock GenerateShaderBlock() const;
};

class TProgramGenerator {
public:
  TProgramGenerator();  // the basic patterns, an empty cache
  ~TProgramGenerator() = default;  // leaves GL objects alone: FreeContext deletes them
  TProgramGenerator(const TProgramGenerator&) = delete;
  TProgramGenerator& operator=(const TProgramGenerator&) = delete;

  // Registers code C (an existing one is replaced); CR LF is appended to the snippet.
  void SetPattern(const std::string& C, const std::string& Shader);
  void SetPattern(const std::string& C, const std::string& Shader,
                  const TProgramBlockInformation& BlockInfo);

  // The program of the code strings, each compiled as the shader type beside it; built
  // once, then taken from the cache. Raises on unknown codes and on a failed link.
  TShaderStorage Generate(std::span<const std::string> Shaders,
                          std::span<const std::uint32_t> Types);
  TShaderStorage Generate(const std::string& Vertex, const std::string& Fragment);

  // Deletes every generated program and empties the cache (the context goes away).
  void FreeContext();
  static void FreeShader(const TShaderStorage& Item);

  std::size_t GeneratedCount() const { return FGenerated.size(); }
  const TPrefixStringTree<TShaderPattern>& KnownPattern() const { return FKnownPattern; }

private:
  TShaderStorage Build(const std::string& AKey, std::span<const std::string> AShaders,
                       std::span<const std::uint32_t> ATypes);

  TPrefixStringTree<TShaderPattern> FKnownPattern;
  std::map<std::string, TShaderStorage> FGenerated;  // by the concatenated code strings
};

// The one generator, created on first use.
TProgramGenerator& ProgramGenerator();
// Frees the generator (module finalisation); its GL objects must be gone already.
void FinalizeProgramGenerator();

// Adds the backend's patterns (declarations, vertex lines and fragment snippets).
void RegisterBackendPatterns(TProgramGenerator& AGenerator);

// Texture coordinates of a quad's edges for one generic attribute (below 0: not sent).
struct TTexturesParameters {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::int32_t AttributeIndex = -1;
  static TTexturesParameters Create(std::int32_t Index, float ALeft, float ATop, float ARight,
                                    float ABottom) {
    return {ALeft, ATop, ARight, ABottom, Index};
  }
};

// A quad's program with its uniform values and its texture units.
struct TBilboard {
  TShaderBlock ShaderBlock;
  TTexturesInfo Textures;
};

// A rectangle on screen in pixels with float edges (integer ones come as TRect).
struct TBilboardRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};
TBilboardRect FloatRect(const TRect& R);

// One triangle strip over the rectangle; each vertex first sends the texture coordinates of
// every parameter, then the position as attribute 0.
void DrawBilboard(const TBilboardRect& R, std::span<const TTexturesParameters> TextureParams);
// The same after giving the block's first float uniform the viewport, applying the block
// and activating its textures.
void DrawBilboard(const TBilboardRect& R, TBilboard& ObjectInfo,
                  std::span<const TTexturesParameters> TextureParams);
void DrawBilboard(const TRect& R, std::span<const TTexturesParameters> TextureParams);
void DrawBilboard(const TRect& R, TBilboard& ObjectInfo,
                  std::span<const TTexturesParameters> TextureParams);

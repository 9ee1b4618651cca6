/*
 * Assembles OpenGL shader programs from registered GLSL snippets and draws rectangles with them. A
 * request's code strings are sorted by shader type and joined into a cache key; on a miss they are
 * split into snippets, whose text is compiled and whose declared attributes and uniforms are bound
 * or looked up around the link. The resulting storage serves as a template from which separate
 * value blocks for drawing are made. The drawing functions at the end fill in the viewport, apply
 * such a block and send four vertices. The cache owns the GL objects, so FreeContext has to run
 * while the context is still current.
 */
#include "OpenGLTools/ShaderGenerator.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "OpenGLTools/GLFunctions.h"
#include "core/Format.h"
#include "core/SysUtils.h"

namespace {

const char* const GeneratorClass = "TProgramGenerator";

TUniformBlockInfo Uniform(TUniformType AType, std::int32_t ASize, std::string AName) {
  return TUniformBlockInfo{AType, ASize, {}, std::move(AName)};
}

}  // namespace

// A program's text is its snippets in the order of their codes, so a code that uses a name must
// follow the one declaring it: PalDiscard and Fpal read the TexColor that fPal2 declares, and Vex
// needs Screen and Iv2 before it.
TProgramGenerator::TProgramGenerator() {
  SetPattern("#120", "#version 120");
  SetPattern("{", "void main(){");
  SetPattern("}", "}");
  SetPattern("!", "precision highp float;");
  SetPattern("Upal", "uniform sampler1D Palette;",
             {{Uniform(TUniformType::utInteger, 1, "Palette")}, {}});
  SetPattern("It2", "varying vec2 TexCoord;");
  SetPattern("Um2", "uniform sampler2D Map;", {{Uniform(TUniformType::utInteger, 1, "Map")}, {}});
  SetPattern("fPal2", "  float TexColor = texture2D(Map, TexCoord).x;");
  // Drops the fragment when the sampled index is below one 255th, which for an 8-bit map sampled
  // without blending means index 0.
  SetPattern("PalDiscard", "  if (TexColor < 1.0 / 255.0) discard;");
  SetPattern("Fpal", "  gl_FragColor = texture1D(Palette, TexColor);");
  SetPattern("Ftex2", "  gl_FragColor = texture2D(Map, TexCoord);");
  SetPattern("IOt2", "attribute vec2 aTexCoord;\r\nvarying vec2 TexCoord;",
             {{}, {TAttributeInfo{1, "aTexCoord"}}});
  SetPattern("Screen", "uniform vec4 Screen;",
             {{Uniform(TUniformType::utFloat, 4, "Screen")}, {}});
  // Position is bound to location 0 and texture coordinates to location 1; DrawBilboard sends the
  // position as attribute 0, so this number must stay.
  SetPattern("Iv2", "attribute vec2 aVertex;", {{}, {TAttributeInfo{0, "aVertex"}}});
  // Maps pixels to clip space. With Screen holding 800, 600, 1, 1, the point 400, 300 lands on 0,
  // 0 and the point 800, 600 on 1, 1.
  SetPattern("Vex", "  gl_Position = vec4(aVertex * 2.0 / Screen.xy - Screen.zw, 0.0, 1.0);");
  SetPattern("Tex", "\t TexCoord = aTexCoord;");
}

void TProgramGenerator::SetPattern(const std::string& C, const std::string& Shader) {
  SetPattern(C, Shader, TProgramBlockInformation{});
}

void TProgramGenerator::SetPattern(const std::string& C, const std::string& Shader,
                                   const TProgramBlockInformation& BlockInfo) {
  // The line end keeps a directive such as #version on a line of its own when the next snippet
  // follows. Replacing a code does not touch programs already cached, because their key is made of
  // codes and not of snippet text.
  FKnownPattern.AddOrSetValue(C, TShaderPattern{Shader + "\r\n", BlockInfo});
}

TShaderStorage TProgramGenerator::Generate(const std::string& Vertex,
                                           const std::string& Fragment) {
  const std::string shaders[] = {Vertex, Fragment};
  const std::uint32_t types[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
  return Generate(shaders, types);
}

TShaderStorage TProgramGenerator::Generate(std::span<const std::string> Shaders,
                                           std::span<const std::uint32_t> Types) {
  if (Shaders.size() != Types.size())
    throw EArgumentException("Every code string needs its shader type");
  // Vertex (35633) before fragment (35632): the order of the key and of the shaders.
  std::vector<std::size_t> order(Shaders.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so strings of one type keep the caller's order: types fragment, vertex, fragment give
  // the order 1, 0, 2. Sorting also brings equal types together, which Build relies on.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t A, std::size_t B) { return Types[A] > Types[B]; });
  std::vector<std::string> sortedShaders;
  std::vector<std::uint32_t> sortedTypes;
  std::string key;
  for (const std::size_t i : order) {
    sortedShaders.push_back(Shaders[i]);
    sortedTypes.push_back(Types[i]);
    key += Shaders[i];
  }
  if (const auto cached = FGenerated.find(key); cached != FGenerated.end()) return cached->second;
  TShaderStorage storage = Build(key, sortedShaders, sortedTypes);
  // Reached only when Build succeeded; after an exception nothing is stored and the next request
  // compiles again.
  FGenerated.emplace(key, storage);
  return storage;
}

TShaderStorage TProgramGenerator::Build(const std::string& AKey,
                                        std::span<const std::string> AShaders,
                                        std::span<const std::uint32_t> ATypes) {
  // Declared outside the try block so that the handler can delete whatever was created before the
  // failure.
  std::vector<GLuint> shaders;
  std::vector<std::uint32_t> shaderTypes;
  GLuint program = 0;
  try {
    std::vector<TUniformBlockInfo> uniforms;
    std::vector<TAttributeInfo> attributes;
    // One shader per type, from every code string of that type in order.
    for (std::size_t first = 0; first < AShaders.size();) {
      const std::uint32_t type = ATypes[first];
      std::vector<const char*> parts;
      std::size_t i = first;
      // Extends the run while the type stays the same; with types vertex, fragment, fragment the
      // first pass takes string 0 and the second takes strings 1 and 2.
      for (; i < AShaders.size() && ATypes[i] == type; ++i) {
        FKnownPattern.Reset(AShaders[i]);
        while (!FKnownPattern.IsEnd()) {
          const TShaderPattern& pattern = FKnownPattern.NextToken();
          // Only pointers into the registered snippets are collected, so no pattern may be changed
          // before CreateShader has used them.
          parts.push_back(pattern.Pattern.c_str());
          uniforms.insert(uniforms.end(), pattern.BlockInfo.UniformInfo.begin(),
                          pattern.BlockInfo.UniformInfo.end());
          attributes.insert(attributes.end(), pattern.BlockInfo.Attribs.begin(),
                            pattern.BlockInfo.Attribs.end());
        }
      }
      shaders.push_back(CreateShader(type, parts));
      shaderTypes.push_back(type);
      first = i;
    }

    program = GL.glCreateProgram();
    if (program == 0) RaiseOpenGLError();
    const TProgramInfo info(program, shaders);
    info.AttachAll();
    // Attribute locations take effect at link time, so they have to be bound before glLinkProgram.
    for (const TAttributeInfo& attribute : attributes)
      GL.glBindAttribLocation(program, attribute.Index, attribute.Name.c_str());

    std::string shaderLogs;
    for (std::size_t i = 0; i < shaders.size(); ++i) {
      // Collected before the link, so that a link error can carry the shader logs along with the
      // program's own.
      const std::string log = GetShaderLog(shaders[i]);
      LogOutput(GeneratorClass, Format("InitializeProgram %s [%x]", AKey, shaderTypes[i]), log);
      if (!shaderLogs.empty()) shaderLogs += "\r\n";
      shaderLogs += log;
    }

    GL.glLinkProgram(program);
    GLint linked = GL_FALSE;
    GL.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE) {
      const std::string programLog = GetProgramLog(program);
      LogOutput(GeneratorClass, Format("InitializeProgram %s link", AKey), programLog);
      RaiseOpenGLError(GL.glGetError(), programLog + "\r\n" + shaderLogs);
    }

    TShaderStorage storage;
    storage.Shader = info;
    std::vector<std::string> seen;
    for (const TUniformBlockInfo& uniform : uniforms) {
      // Two snippets may declare the same uniform; the first declaration counts.
      if (std::find(seen.begin(), seen.end(), uniform.Name) != seen.end()) continue;
      seen.push_back(uniform.Name);
      // Locations exist only after a successful link. A uniform the linker dropped yields -1 but
      // keeps its entry, so the declaration order stays intact for code that picks uniforms by
      // position.
      const GLint location = GL.glGetUniformLocation(program, uniform.Name.c_str());
      storage.Uniform.push_back(TUniformStorage{{location, uniform.Size}, uniform.UniformType});
      if (uniform.UniformType == TUniformType::utMatrix)
        storage.MatrixExtension.push_back(uniform.Matrix);
    }
    LogOutput(GeneratorClass, Format("InitializeProgram %s Program", AKey),
              GetProgramLog(program));
    return storage;
  } catch (...) {
    // A shader attached to a program is only marked for deletion, and goes once the program no
    // longer holds it.
    if (program != 0) GL.glDeleteProgram(program);
    for (const GLuint shader : shaders) GL.glDeleteShader(shader);
    throw;
  }
}

void TProgramGenerator::FreeShader(const TShaderStorage& Item) {
  GL.glDeleteProgram(Item.Shader.Program());
  for (const std::uint32_t shader : Item.Shader.Shaders()) GL.glDeleteShader(shader);
}

void TProgramGenerator::FreeContext() {
  // Copies of a storage, and blocks made from it, still carry the deleted program's name
  // afterwards and must not be drawn with; a new Generate call builds the program afresh.
  for (const auto& [key, storage] : FGenerated) FreeShader(storage);
  FGenerated.clear();
}

// Every call allocates new arrays, so two blocks of one program can hold different values.
TShaderBlock TShaderStorage::GenerateShaderBlock() const {
  std::vector<TUniformValue<std::int32_t>> integers;
  std::vector<TUniformValue<float>> floats;
  std::vector<TUniformMatrixValue> matrices;
  std::size_t matrix = 0;
  for (const TUniformStorage& uniform : Uniform) {
    const std::size_t size = static_cast<std::size_t>(std::max(uniform.Info.Size, 0));
    switch (uniform.UniformType) {
      case TUniformType::utInteger:
        integers.push_back({std::make_shared<std::vector<std::int32_t>>(size), uniform.Info});
        break;
      case TUniformType::utFloat:
        floats.push_back({std::make_shared<std::vector<float>>(size), uniform.Info});
        break;
      case TUniformType::utMatrix: {
        // MatrixExtension has entries for matrix uniforms only, hence the separate counter. A
        // missing entry falls back to a count of 0 and thus an empty array.
        const TMatrixUniformExtension extension =
            matrix < MatrixExtension.size() ? MatrixExtension[matrix] : TMatrixUniformExtension{};
        ++matrix;
        // A matrix of dimension n takes n * n values.
        const std::size_t values =
            size * size * static_cast<std::size_t>(std::max(extension.Count, 0));
        // For example, dimension 4 with a count of 2 gives 4 * 4 * 2 = 32 floats.
        matrices.push_back({std::make_shared<std::vector<float>>(values),
                            {uniform.Info, extension.Transpose, extension.Count}});
        break;
      }
    }
  }
  return TShaderBlock(Shader.Program(), std::move(integers), std::move(floats),
                      std::move(matrices));
}

namespace {

std::unique_ptr<TProgramGenerator> GProgramGenerator;

}  // namespace

TProgramGenerator& ProgramGenerator() {
  if (!GProgramGenerator) GProgramGenerator = std::make_unique<TProgramGenerator>();
  return *GProgramGenerator;
}

// A later ProgramGenerator call would create a new generator with the basic patterns only and an
// empty cache.
void FinalizeProgramGenerator() { GProgramGenerator.reset(); }

void DrawBilboard(const TBilboardRect& R, std::span<const TTexturesParameters> TextureParams) {
  struct TCorner {
    bool Right, Bottom;
  };
  // Left top, left bottom, right top, right bottom: in this order the strip's two triangles share
  // the diagonal from left bottom to right top and fill the rectangle.
  static constexpr TCorner Corners[4] = {{false, false}, {false, true}, {true, false}, {true, true}};
  GL.glBegin(GL_TRIANGLE_STRIP);
  for (const TCorner& corner : Corners) {
    for (const TTexturesParameters& texture : TextureParams)
      if (texture.AttributeIndex >= 0)
        GL.glVertexAttrib2f(static_cast<GLuint>(texture.AttributeIndex),
                            corner.Right ? texture.Right : texture.Left,
                            corner.Bottom ? texture.Bottom : texture.Top);
    // Attribute 0 completes the vertex, which takes the attribute values current at that moment.
    // Sent before the texture coordinates, it would pair each corner with those of the previous
    // one.
    GL.glVertexAttrib2f(0, corner.Right ? R.Right : R.Left, corner.Bottom ? R.Bottom : R.Top);
  }
  GL.glEnd();
}

void DrawBilboard(const TBilboardRect& R, TBilboard& ObjectInfo,
                  std::span<const TTexturesParameters> TextureParams) {
  std::vector<TUniformValue<float>>& floats = ObjectInfo.ShaderBlock.FloatUniforms();
  // The program needs a float uniform, and the first one declared must be the viewport's, since
  // its values are overwritten on each draw.
  if (floats.empty()) throw ERangeError();
  // Comes before PrepareToDraw, so that the block is applied with the current viewport rather than
  // the one of the previous draw.
  GetViewPortSize(floats[0].Value);
  ObjectInfo.ShaderBlock.PrepareToDraw();
  ObjectInfo.Textures.Activate();
  DrawBilboard(R, TextureParams);
}

TBilboardRect FloatRect(const TRect& R) {
  // Whole numbers up to 16777216 in size convert exactly; larger ones may be rounded.
  return {static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right),
          static_cast<float>(R.Bottom)};
}

void DrawBilboard(const TRect& R, std::span<const TTexturesParameters> TextureParams) {
  // The converted rectangle selects the float overload, so this does not call itself.
  DrawBilboard(FloatRect(R), TextureParams);
}

void DrawBilboard(const TRect& R, TBilboard& ObjectInfo,
                  std::span<const TTexturesParameters> TextureParams) {
  DrawBilboard(FloatRect(R), ObjectInfo, TextureParams);
}

// The patterns the toolkit's OpenGL backend draws with: declarations, vertex lines and the
// GLSL 1.20 fragment snippets (texture reads, palette colours, layer blending).

#include <string>
#include <string_view>

#include "OpenGLTools/ShaderGenerator.h"

namespace {

// For patterns that declare uniforms only. The second list, empty here, holds vertex attributes,
// as the "IOmt" patterns show.
TProgramBlockInformation Uniforms(std::initializer_list<TUniformBlockInfo> AUniforms) {
  return TProgramBlockInformation{AUniforms, {}};
}

// ASize is the number of components: 1 for float, 2 for vec2, 3 for vec3, 4 for vec4. It has to
// agree with the GLSL declaration it accompanies.
TUniformBlockInfo Float(std::int32_t ASize, std::string AName) {
  return TUniformBlockInfo{TUniformType::utFloat, ASize, {}, std::move(AName)};
}

// An integer, because OpenGL sets a sampler uniform to the number of a texture unit.
TUniformBlockInfo Sampler(std::string AName) {
  return TUniformBlockInfo{TUniformType::utInteger, 1, {}, std::move(AName)};
}

// The texel of layer AIndex, read as a 2D ('T') or rectangle ('R') texture.
std::string ReadLayer(char AKind, int AIndex) {
  // ReadLayer('R', 2) gives "texture2DRect(Map2, TexCoord2)"; a letter other than 'R' reads as 2D.
  const std::string n = std::to_string(AIndex);
  return std::string(AKind == 'R' ? "texture2DRect" : "texture2D") + "(Map" + n + ", TexCoord" +
         n + ")";
}

// Layer 0, then every further layer mixed over the result by its own alpha and clamped.
std::string BlendLayers(std::string_view AKinds) {
  // AKinds must hold at least one letter, since the first is read unchecked. "TR" reads Map0 as 2D
  // into result, then Map1 as a rectangle into layer1 and mixes it in.
  std::string text = "  vec4 result = " + ReadLayer(AKinds[0], 0) + ";";
  for (std::size_t k = 1; k < AKinds.size(); ++k) {
    const std::string layer = "layer" + std::to_string(k);
    text += "\r\n  vec4 " + layer + " = " + ReadLayer(AKinds[k], static_cast<int>(k)) + ";";
    // The layer's own alpha is the weight, and 1.0 stands in its place as the value mixed in, so
    // coverage adds up. Over a result with red 0.2 and alpha 0.5, a layer with red 0.8 and alpha
    // 0.5 gives red 0.5 and alpha 0.75.
    text += "\r\n  result = clamp(mix(result, vec4(" + layer + ".xyz, 1.0), " + layer +
            ".w), 0.0, 1.0);";
  }
  return text + "\r\n  gl_FragColor = result;";
}

// getSibling(tu, ofs) and readTex(tu) over Map; 2D textures step in texture units.
std::string TextureReaders(bool ARectangle) {
  const std::string read = ARectangle ? "texture2DRect" : "texture2D";
  // Dividing by Offsets.z undoes the scale the vertex line applies, so ofs counts in drawn units.
  // Rectangle textures are addressed in texels, 2D ones from 0 to 1: with Offsets.z 2 and
  // uTexSize.x 256, an ofs of 1 moves half a texel, written 0.5 or 1/512.
  const std::string step = ARectangle ? "ofs / Offsets.z" : "ofs / Offsets.z / uTexSize";
  return "vec4 getSibling(vec2 tu, vec2 ofs){\r\n  return " + read + "(Map, tu + " + step +
         ");\r\n}\r\nvec4 readTex(vec2 tu){\r\n  return " + read + "(Map, tu);\r\n}";
}

// getColor(tu): the palette colour of the map's value at tu; its alpha is scaled by
// alphaChanel.y inside an area (all four neighbours hold the same value), by .x on a border.
std::string PaletteColour(bool ATwoChannels) {
  const std::string type = ATwoChannels ? "vec2" : "float";
  // The one-channel form looks up a 1D palette by x, the two-channel form a 2D palette by x and w.
  // In GLSL "==" on two vec2 gives one bool, true when both components match, so the same
  // comparison serves both.
  const std::string channels = ATwoChannels ? "xw" : "x";
  const std::string palette = ATwoChannels ? "texture2D(Palette, r)" : "texture1D(Palette, r)";
  auto sibling = [&](const char* AOffset) {
    return "getSibling(tu, vec2(" + std::string(AOffset) + "))." + channels + " == r";
  };
  // A palette colour with alpha 0 returns before the four neighbour reads. With alphaChanel (1.0,
  // 0.25), a colour of alpha 0.8 keeps 0.8 on a border and gets 0.2 inside an area.
  return "vec4 getColor(vec2 tu){\r\n  " + type + " r = readTex(tu)." + channels +
         ";\r\n  vec4 c = " + palette + ";\r\n  if (c.w == 0.0) return c;\r\n  if (" +
         sibling("0.0, -1.0") + " && " + sibling("0.0, 1.0") + " && " + sibling("1.0, 0.0") +
         " && " + sibling("-1.0, 0.0") +
         ")\r\n    c.w *= alphaChanel.y;\r\n  else\r\n    c.w *= alphaChanel.x;\r\n  return c;\r\n}";
}

// getColor(Map, tu [, alpha]): the texel, optionally grey, optionally with its alpha scaled.
std::string TexelColour(char AKind, bool AGray, bool AAlpha) {
  const std::string sampler = AKind == 'R' ? "sampler2DRect" : "sampler2D";
  const std::string read = AKind == 'R' ? "texture2DRect" : "texture2D";
  // The parameter is "map" in lower case; GLSL tells it apart from the uniform "Map" that the
  // callers pass in.
  std::string text = "vec4 getColor(" + sampler + " map, vec2 tu" +
                     (AAlpha ? ", float a" : "") + "){\r\n  vec4 c = " + read + "(map, tu);";
  // Grey replaces the colour and leaves c.w alone, so the alpha step below works alike with or
  // without it. Pure red becomes 0.2989 in all three channels.
  if (AGray)
    text += "\r\n  float g = clamp(dot(c.rgb, vec3(0.2989, 0.5870, 0.1140)), 0.0, 1.0);"
            "\r\n  c = vec4(g, g, g, c.w);";
  if (AAlpha) text += "\r\n  c.w *= a;";
  return text + "\r\n  return c;\r\n}";
}

}  // namespace

// Ties short codes to pieces of GLSL, each with the uniforms or attributes it declares. A name or
// size in a declaration is repeated in the list beside it, and the two must be changed together.
void RegisterBackendPatterns(TProgramGenerator& AGenerator) {
  TProgramGenerator& g = AGenerator;
  // Scales and shifts the vertex, then maps it to clip space. With aVertex.x 10, Offsets.z 2,
  // Offsets.x 5 and Screen.x 100, the term is 25 * 2 / 100 = 0.5, from which Screen.z is taken; a
  // Screen.z of 1 gives -0.5.
  const std::string position =
      "  gl_Position = vec4((aVertex.xy * Offsets.z + Offsets.xy) * 2.0 / Screen.xy - "
      "Screen.zw, 0.0, 1.0);";
  g.SetPattern("o", "uniform vec3 Offsets;", Uniforms({Float(3, "Offsets")}));
  g.SetPattern("Alpha1", "uniform float alpha;", Uniforms({Float(1, "alpha")}));
  g.SetPattern("dupo", "uniform vec3 Offsets;", Uniforms({Float(3, "Offsets")}));
  g.SetPattern("X", position + "\r\n  TexCoord = aTexCoord;");
  // As "X", but Offsets.z is left out: a vertex at 10 with an offset of 5 lands at 15 whatever the
  // scale.
  g.SetPattern("noScale",
               "  gl_Position = vec4((aVertex.xy + Offsets.xy) * 2.0 / Screen.xy - Screen.zw, "
               "0.0, 1.0);\r\n  TexCoord = aTexCoord;");
  g.SetPattern("Z", position);
  // GLSL wants this directive ahead of the declarations, so it has to precede the code that uses
  // sampler2DRect.
  g.SetPattern("E", "#extension GL_ARB_texture_rectangle : enable");
  g.SetPattern("R", "uniform sampler2DRect Map;", Uniforms({Sampler("Map")}));
  g.SetPattern("c", "uniform vec3 color;", Uniforms({Float(3, "color")}));
  // Declares the same name as "c" with another type, so one shader can take only one of the two.
  g.SetPattern("4", "uniform vec4 color;", Uniforms({Float(4, "color")}));
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    g.SetPattern("Imt" + n, "varying vec2 TexCoord" + n + ";");
  }
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    g.SetPattern("Umt" + n, "uniform sampler2D Map" + n + ";", Uniforms({Sampler("Map" + n)}));
  }
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    // "Umt" and "UmtR" declare the same Map name for a given number, so a shader takes one of them
    // for each layer: the blend "TR" needs Umt0 and UmtR1.
    g.SetPattern("UmtR" + n, "uniform sampler2DRect Map" + n + ";",
                 Uniforms({Sampler("Map" + n)}));
  }
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    // The locations run from 1 for aTexCoord0 to 4 for aTexCoord3; 0 is not given out here. The
    // varying must match the one "Imt" declares for the fragment side.
    g.SetPattern("IOmt" + n, "attribute vec2 aTexCoord" + n + ";\r\nvarying vec2 TexCoord" + n + ";",
                 TProgramBlockInformation{
                     {}, {TAttributeInfo{static_cast<std::uint32_t>(i + 1), "aTexCoord" + n}}});
  }
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    g.SetPattern("mTex" + n, "\t TexCoord" + n + " = aTexCoord" + n + ";");
  }
  g.SetPattern("texSize", "uniform vec2 uTexSize;\r\nuniform vec2 alphaChanel;",
               Uniforms({Float(2, "uTexSize"), Float(2, "alphaChanel")}));
  g.SetPattern("Up2", "uniform sampler2D Palette;", Uniforms({Sampler("Palette")}));

  g.SetPattern("r", "  gl_FragColor = texture2DRect(Map, TexCoord);");
  // Builds its vec4 from a three-component color, so it goes with "c"; "z" below writes color
  // whole and goes with "4".
  g.SetPattern("C", "  gl_FragColor = vec4(color, TexColor);");
  g.SetPattern("z", "  gl_FragColor = color;");
  for (const char* kinds : {"T", "R", "RR", "TT", "RT", "TR", "TTT", "TTR", "TRT", "TRR", "RTT",
                            "RTR", "RRT", "RRR"}) {
    const std::string_view letters(kinds);
    // The code carries the number of layers and then their kinds, layer 0 first: "RT" is
    // registered as "Fmtex2RT".
    g.SetPattern("Fmtex" + std::to_string(letters.size()) + std::string(letters),
                 BlendLayers(letters));
  }
  // Stacks of four layers name their kinds like the smaller ones. A bare "Fmtex4" would
  // start every one of these codes and make splitting depend on what follows it.
  for (int kinds = 0; kinds < 16; ++kinds) {
    std::string letters;
    // The highest of the four bits stands for layer 0: kinds 5, binary 0101, gives "TRTR" and so
    // the code "Fmtex4TRTR".
    for (int layer = 0; layer < 4; ++layer) letters += (kinds >> (3 - layer)) & 1 ? 'R' : 'T';
    g.SetPattern("Fmtex4" + letters, BlendLayers(letters));
  }
  // Both reader patterns define the same two functions, so a shader takes one, matching the type
  // of Map. The text must stand before getColor1 or getColor2, which call them.
  g.SetPattern("getTex", TextureReaders(false));
  g.SetPattern("getRectTex", TextureReaders(true));
  g.SetPattern("getColor1", PaletteColour(false));
  g.SetPattern("getColor2", PaletteColour(true));
  g.SetPattern("getColorTD", TexelColour('T', false, false));
  g.SetPattern("getColorRD", TexelColour('R', false, false));
  g.SetPattern("getColorTA", TexelColour('T', false, true));
  g.SetPattern("getColorRA", TexelColour('R', false, true));
  g.SetPattern("getColorTGrayD", TexelColour('T', true, false));
  g.SetPattern("getColorRGrayD", TexelColour('R', true, false));
  g.SetPattern("getColorTGrayA", TexelColour('T', true, true));
  g.SetPattern("getColorRGrayA", TexelColour('R', true, true));
  // Calls the getColor with three arguments, which the codes ending in "A" define, and reads the
  // uniform of "Alpha1". "FCDef" calls the two-argument form of the codes ending in "D".
  g.SetPattern("FCA", "  gl_FragColor = getColor(Map, TexCoord, alpha);");
  g.SetPattern("FCDef", "  gl_FragColor = getColor(Map, TexCoord);");
  // Uses the one-argument getColor of getColor1 and getColor2. Discarding a pixel of alpha 0
  // leaves the frame buffer untouched there, whatever the blending mode.
  g.SetPattern("Fbacklight",
               "  vec4 color = getColor(TexCoord); if (color.w == 0) discard;  gl_FragColor = "
               "color;");
}

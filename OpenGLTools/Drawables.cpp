/*
 * Draws the scene's figures and pictures: plain fills, single textures, animations and stacks of
 * layers. Shaders and texture units are prepared in InnerInitContext; the textured classes then
 * refresh handles and transparency in ActualizeContext before drawing. Uniforms are addressed by
 * position, so the pattern strings and the indices used here have to change together.
 */
#include "OpenGLTools/Drawables.h"

#include "OpenGLTools/GLFunctions.h"
#include "platform/Window.h"

// ---- TSolidBrush ----

void TSolidBrush::InnerInitContext() {
  FPrepared = ProgramGenerator().Generate("#120ScreenoIv2{Z}", "#1204{z}").GenerateShaderBlock();
  // Float uniform 2 is the colour, written once here; DrawFigure refills 0 (viewport size) and 1
  // (figure position) on each call.
  const TColor4f& colour = Color4f();
  *FPrepared.FloatUniforms().at(2).Value = {colour.Red, colour.Green, colour.Blue, colour.Alpha};
}

void TSolidBrush::DrawFigure(TPoint Pos, std::span<const TPoint> APonts) {
  std::vector<TUniformValue<float>>& floats = FPrepared.FloatUniforms();
  GetViewPortSize(floats.at(0).Value);
  *floats.at(1).Value = {static_cast<float>(Pos.X), static_cast<float>(Pos.Y), 1.0f};
  // This has to precede glBegin, because GL accepts little more than vertex data until glEnd.
  FPrepared.PrepareToDraw();
  GL.glBegin(GL_TRIANGLE_STRIP);
  // Writing attribute 0 is what emits a vertex. In a strip each point after the second adds a
  // triangle with the two before it, so a rectangle's corners must come in zigzag order, not
  // around the perimeter.
  for (const TPoint& point : APonts)
    GL.glVertexAttrib2f(0, static_cast<float>(point.X), static_cast<float>(point.Y));
  GL.glEnd();
}

// ---- TBilboardObject ----

TBilboardObject::TBilboardObject(TTextureData* ATexture, TTexturingOptions AOptions)
    : FTexture(ATexture), FTexturingOptions(AOptions) {
  // Rectangle textures cannot repeat, so while they are in use a tiled picture needs both sides to
  // be powers of two: 256x128 passes, 300x128 raises.
  if (UseRectangleTextures && AOptions.Contains(toTiled) &&
      (!IsPowerOfTwo(ATexture->Width()) || !IsPowerOfTwo(ATexture->Height())))
    throw Exception(
        "Можно замостить текстуру только с размерами кратными степени двойки, либо отключите настройку "
        "FixOpenGL");
}

void TBilboardObject::InnerInitContext() {
  // The texture is initialised first because its target decides which shader is generated below.
  FTexture->InitContext();
  const TOGLTexture texture = GetActiveTexture();
  DebugLogOutputAllErrors("TBilboardObject", "InnerInitContext before generation");
  // The fragment pattern is built from three choices: target, greyscale, transparency. A grey 2D
  // picture without custom transparency gives "#120It2Um2getColorTGrayD{FCDef}".
  std::string fragment = texture.Target == GL_TEXTURE_RECTANGLE ? "#120EIt2RgetColorR" : "#120It2Um2getColorT";
  if (FTexturingOptions.Contains(toGray)) fragment += "Gray";
  fragment += CustomTransparency() ? "AAlpha1{FCA}" : "D{FCDef}";
  const TShaderStorage storage = ProgramGenerator().Generate("#120ScreenIv2IOt2{VexTex}", fragment);
  DebugLogOutputAllErrors("TBilboardObject", "InnerInitContext generation");
  FBilboardData.ShaderBlock = storage.GenerateShaderBlock();
  const TTextureBlock unit{GL_TEXTURE0, texture};
  FBilboardData.Textures = TTexturesInfo(std::span<const TTextureBlock>(&unit, 1));
}

void TBilboardObject::InnerFreeContext(TCGContextBase* AContext) { FTexture->FreeContext(AContext); }

void TBilboardObject::ActualizeContext() {
  FTexture->ActualizeContext();
  // Float uniform 1 is the transparency. The condition is the one that chose the shader's ending
  // in InnerInitContext, and at() raises if the shader has no such uniform.
  if (CustomTransparency()) (*FBilboardData.ShaderBlock.FloatUniforms().at(1).Value)[0] = FTransparency;
}

TOGLTexture TBilboardObject::GetActiveTexture() {
  // A texture of another class yields an empty handle here, which is why TAnimatedTexture
  // overrides this method.
  const auto* picture = dynamic_cast<const TStaticTextureData*>(FTexture.Get());
  return picture ? picture->ContextData() : TOGLTexture();
}

void TBilboardObject::DrawBilboard(const TRect& Bilboard, const TRect& TexCoord) {
  FTexture->DrawBilboard(Bilboard, TexCoord, FBilboardData);
}

void TBilboardObject::DrawBilboard(const TBilboardRect& Bilboard, const TBilboardRect& TexCoord) {
  FTexture->DrawBilboard(Bilboard, TexCoord, FBilboardData);
}

void TBilboardObject::DrawWithSize(TPoint Pos, TSize Size) {
  // A tiled source takes the target's size, so the picture keeps its scale and repeats; otherwise
  // the whole picture is stretched. Drawing a 64x64 picture at 200x100 reads 200x100 when tiled, a
  // little over three repeats across, and 64x64 when not.
  const TRect source = FTexturingOptions.Contains(toTiled) ? TRect(0, 0, Size.cx, Size.cy)
                                                           : TRect(0, 0, GetWidth(), GetHeight());
  DrawBilboard(TRect(Pos, Size.cx, Size.cy), source);
}

void TBilboardObject::DrawWithSize(TPointF Pos, TSizeF Size) {
  const TBilboardRect source = FTexturingOptions.Contains(toTiled)
                                   ? TBilboardRect{0, 0, Size.cx, Size.cy}
                                   : TBilboardRect{0, 0, static_cast<float>(GetWidth()), static_cast<float>(GetHeight())};
  DrawBilboard(TBilboardRect{Pos.X, Pos.Y, Pos.X + Size.cx, Pos.Y + Size.cy}, source);
}

void TBilboardObject::DrawFigure(TPoint Pos, std::span<const TPoint> APonts) {
  FTexture->DrawFigure(Pos, APonts, FBilboardData);
}

void TBilboardObject::DrawFigure(TPointF Pos, std::span<const TPointF> APonts) {
  FTexture->DrawFigure(Pos, APonts, FBilboardData);
}

void TBilboardObject::Draw(float X, float Y) {
  DrawWithSize(TPointF{X, Y}, TSizeF{static_cast<float>(GetWidth()), static_cast<float>(GetHeight())});
}

// ---- TAnimatedTexture ----

void TAnimatedTexture::InnerInitContext() {
  // The frame is reset before the inherited call, which reaches GetActiveTexture and so reads
  // FLastFrame.
  FLastFrame = 0;
  FLastTime = GetTickCount();
  TBilboardObject::InnerInitContext();
}

void TAnimatedTexture::ActualizeContext() {
  FLastFrame = Animation().GetActualFrameIndex(FLastFrame, FLastTime, GetTickCount());
  Animation().ActualizeFrameContext(FLastFrame);
  // Only the handle is swapped, after the frame has been actualized. The shader stays the one
  // chosen for frame 0, so the frames have to share its target.
  FBilboardData.Textures.Textures().at(0).Texture = Animation().GetFrame(FLastFrame);
  if (CustomTransparency()) (*FBilboardData.ShaderBlock.FloatUniforms().at(1).Value)[0] = Transparency();
}

TOGLTexture TAnimatedTexture::GetActiveTexture() { return Animation().GetFrame(FLastFrame); }

void TAnimatedTexture::ResetAnimation() {
  FLastFrame = 0;
  FLastTime = GetTickCount();
}

// ---- TMultyTexture ----

TMultyTexture::TMultyTexture(std::span<TBilboardObject* const> ATextures) {
  TV_ASSERT(!ATextures.empty() && ATextures.size() <= 4, "A stacked picture has one to four layers");
  for (TBilboardObject* layer : ATextures) FTextures.emplace_back(layer);
}

// Reads the stored texture units, so it is usable only once InnerInitContext has filled
// FContextData.Textures.
bool TMultyTexture::IsRectangleLayer(std::size_t AIndex) const {
  return FContextData.Textures.Textures().at(AIndex).Texture.Target == GL_TEXTURE_RECTANGLE;
}

void TMultyTexture::InnerInitContext() {
  std::vector<TTextureBlock> units;
  for (std::size_t i = 0; i < FTextures.size(); ++i) {
    FTextures[i]->InitContext();
    // Each layer is actualized before its handle is read, so an animated layer supplies its
    // present frame.
    FTextures[i]->ActualizeContext();
    units.push_back({static_cast<std::uint32_t>(GL_TEXTURE0 + i), FTextures[i]->GetActiveTexture()});
  }
  // The units must be stored before GenerateShader, which asks IsRectangleLayer about each of
  // them.
  FContextData.Textures = TTexturesInfo(units);
  std::string vertex, fragment;
  GenerateShader(vertex, fragment);
  FContextData.ShaderBlock = ProgramGenerator().Generate(vertex, fragment).GenerateShaderBlock();
  FillShader();
}

// Builds one pattern piece per layer, in layer order. For a 2D layer followed by a rectangle one
// the results are "#120ScreenIv2IOmt0IOmt1{VexmTex0mTex1}" and "#120EUmt0Imt0UmtR1Imt1{Fmtex2TR}";
// a single rectangle layer is enough to add the E.
void TMultyTexture::GenerateShader(std::string& AVertex, std::string& AFragment) const {
  std::string attributes, copies, samplers, letters;
  bool anyRectangle = false;
  for (std::size_t i = 0; i < FTextures.size(); ++i) {
    const std::string n = std::to_string(i);
    const bool rectangle = IsRectangleLayer(i);
    anyRectangle = anyRectangle || rectangle;
    attributes += "IOmt" + n;
    copies += "mTex" + n;
    samplers += (rectangle ? "UmtR" : "Umt") + n + "Imt" + n;
    letters += rectangle ? "R" : "T";
  }
  AVertex = "#120ScreenIv2" + attributes + "{Vex" + copies + "}";
  AFragment = (anyRectangle ? "#120E" : "#120") + samplers + "{Fmtex" + std::to_string(FTextures.size()) +
              letters + "}";
}

// Points sampler i at texture unit i, matching the GL_TEXTURE0 + i units set up in
// InnerInitContext. The numbers stay fixed, so later updates replace only the texture handles.
void TMultyTexture::FillShader() {
  std::vector<TUniformValue<std::int32_t>>& samplers = FContextData.ShaderBlock.IntegerUniforms();
  for (std::size_t i = 0; i < samplers.size(); ++i) (*samplers[i].Value)[0] = static_cast<std::int32_t>(i);
}

void TMultyTexture::ActualizeContext() {
  for (std::size_t i = 0; i < FTextures.size(); ++i) {
    FTextures[i]->ActualizeContext();
    FContextData.Textures.Textures().at(i).Texture = FTextures[i]->GetActiveTexture();
  }
}

void TMultyTexture::InnerFreeContext(TCGContextBase* AContext) {
  for (const TRef<TBilboardObject>& layer : FTextures) layer->FreeContext(AContext);
}

void TMultyTexture::DrawBilboard(const TRect& Bilboard, const TRect& TexCoord) {
  DrawBilboard(FloatRect(Bilboard), FloatRect(TexCoord));
}

void TMultyTexture::DrawBilboard(const TBilboardRect& Bilboard, const TBilboardRect& TexCoord) {
  const auto baseWidth = static_cast<float>(GetWidth());
  const auto baseHeight = static_cast<float>(GetHeight());
  std::vector<TTexturesParameters> layers;
  for (std::size_t i = 0; i < FTextures.size(); ++i) {
    // The source is in the base picture's pixels; a layer of another size stretches over it,
    // and a 2D texture samples in fractions of its own size.
    const auto width = static_cast<float>(FTextures[i]->Width());
    const auto height = static_cast<float>(FTextures[i]->Height());
    float scaleX = width / baseWidth, scaleY = height / baseHeight;
    // With a base width of 100 and a layer 200 wide, a rectangle layer gets scaleX 2, so source x
    // 50 becomes texel 100; a 2D layer gets 2 / 200 = 0.01, and 50 becomes 0.5.
    if (!IsRectangleLayer(i)) {
      scaleX /= width;
      scaleY /= height;
    }
    // Coordinate sets are numbered from 1, while units and samplers count from 0.
    layers.push_back(TTexturesParameters::Create(static_cast<std::int32_t>(i + 1), TexCoord.Left * scaleX,
                                                 TexCoord.Top * scaleY, TexCoord.Right * scaleX,
                                                 TexCoord.Bottom * scaleY));
  }
  ::DrawBilboard(Bilboard, FContextData, layers);
}

void TMultyTexture::DrawWithSize(TPointF Pos, TSizeF Size) {
  DrawBilboard(TBilboardRect{Pos.X, Pos.Y, Pos.X + Size.cx, Pos.Y + Size.cy},
               TBilboardRect{0, 0, static_cast<float>(GetWidth()), static_cast<float>(GetHeight())});
}

void TMultyTexture::Draw(float X, float Y) {
  DrawWithSize(TPointF{X, Y}, TSizeF{static_cast<float>(GetWidth()), static_cast<float>(GetHeight())});
}

void TMultyTexture::DrawFigure(TPoint Pos, std::span<const TPoint> APonts) {
  DrawFigure(TPointF{static_cast<float>(Pos.X), static_cast<float>(Pos.Y)}, FloatPoints(APonts));
}

void TMultyTexture::DrawFigure(TPointF Pos, std::span<const TPointF> APonts) {
  std::vector<TTexturesParameters> layers;
  for (std::size_t i = 0; i < FTextures.size(); ++i) {
    // Each layer is spread whole over the figure. Rectangle textures are addressed in texels and
    // 2D ones in fractions, so a 200x80 layer ends at (200, 80) or at (1, 1).
    const bool rectangle = IsRectangleLayer(i);
    layers.push_back(TTexturesParameters::Create(
        static_cast<std::int32_t>(i + 1), 0, 0, rectangle ? static_cast<float>(FTextures[i]->Width()) : 1,
        rectangle ? static_cast<float>(FTextures[i]->Height()) : 1));
  }
  DrawFourPoints(Pos, APonts, FContextData, layers);
}

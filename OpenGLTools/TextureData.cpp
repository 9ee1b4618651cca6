#include "OpenGLTools/TextureData.h"

#include "OpenGLTools/GLFunctions.h"
#include "platform/Picture.h"

std::int32_t MaxTextureSize = 0;
std::int32_t Max3dTextureSize = 0;
std::int32_t MaxCombinetTexturesCount = 0;
bool UseRectangleTextures = false;

namespace {

bool IsRectangle(const TBilboard& AActual) {
  const auto& textures = AActual.Textures.Textures();
  return !textures.empty() && textures.front().Texture.Target == GL_TEXTURE_RECTANGLE;
}

}  // namespace

std::vector<TPointF> FloatPoints(std::span<const TPoint> APoints) {
  std::vector<TPointF> points;
  for (const TPoint& point : APoints) points.push_back({static_cast<float>(point.X), static_cast<float>(point.Y)});
  return points;
}

void TTextureData::DrawBilboard(const TRect& Bilboard, const TRect& TexCoord, TBilboard& AActual) {
  DrawBilboard(FloatRect(Bilboard), FloatRect(TexCoord), AActual);
}

void TTextureData::DrawBilboard(const TBilboardRect& Bilboard, const TBilboardRect& TexCoord,
                                TBilboard& AActual) {
  TTexturesParameters texture = TTexturesParameters::Create(1, TexCoord.Left, TexCoord.Top, TexCoord.Right,
                                                            TexCoord.Bottom);
  if (!IsRectangle(AActual)) {
    const auto width = static_cast<float>(FWidth);
    const auto height = static_cast<float>(FHeight);
    texture = TTexturesParameters::Create(1, TexCoord.Left / width, TexCoord.Top / height,
                                          TexCoord.Right / width, TexCoord.Bottom / height);
  }
  ::DrawBilboard(Bilboard, AActual, std::span<const TTexturesParameters>(&texture, 1));
}

void TTextureData::DrawFigure(TPoint Pos, std::span<const TPoint> APonts, TBilboard& AActual) {
  DrawFigure(TPointF{static_cast<float>(Pos.X), static_cast<float>(Pos.Y)}, FloatPoints(APonts), AActual);
}

void TTextureData::DrawFigure(TPointF Pos, std::span<const TPointF> APonts, TBilboard& AActual) {
  const bool rectangle = IsRectangle(AActual);
  const TTexturesParameters texture = TTexturesParameters::Create(
      1, 0, 0, rectangle ? static_cast<float>(FWidth) : 1, rectangle ? static_cast<float>(FHeight) : 1);
  DrawFourPoints(Pos, APonts, AActual, std::span<const TTexturesParameters>(&texture, 1));
}

void DrawFourPoints(TPointF Pos, std::span<const TPointF> APonts, TBilboard& AActual,
                    std::span<const TTexturesParameters> ALayers) {
  TV_ASSERT(APonts.size() == 4, "Поддерживается только 4 точки");
  std::vector<TUniformValue<float>>& floats = AActual.ShaderBlock.FloatUniforms();
  if (floats.empty()) throw ERangeError();
  GetViewPortSize(floats[0].Value);
  AActual.ShaderBlock.PrepareToDraw();
  AActual.Textures.Activate();
  struct TCorner {
    std::size_t Point;
    bool Right, Bottom;
  };
  static constexpr TCorner Corners[4] = {{0, false, false}, {1, false, true}, {3, true, false}, {2, true, true}};
  GL.glBegin(GL_TRIANGLE_STRIP);
  for (const TCorner& corner : Corners) {
    for (const TTexturesParameters& layer : ALayers)
      GL.glVertexAttrib2f(static_cast<GLuint>(layer.AttributeIndex), corner.Right ? layer.Right : layer.Left,
                          corner.Bottom ? layer.Bottom : layer.Top);
    const TPointF& point = APonts[corner.Point];
    GL.glVertexAttrib2f(0, Pos.X + point.X, Pos.Y + point.Y);
  }
  GL.glEnd();
}

std::int32_t TAnimatedTextureData::GetActualFrameIndex(std::int32_t ALastFrame, std::uint32_t& ALastTime,
                                                       std::uint32_t ACurrentTime) const {
  return ActualFrameIndex(FDelays, ALastFrame, ALastTime, ACurrentTime);
}

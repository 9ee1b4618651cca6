#pragma once
// What the picture drawables need of picture data: its size, its GL textures and the quad
// and four-point figure it draws with a drawable's program. The texture cache supplies the
// concrete pictures; the globals below are set when the scene's context exists.

#include <cstdint>
#include <span>
#include <vector>

#include "CustomGraphicVCL/GraphicContext.h"
#include "OpenGLTools/ShaderGenerator.h"

// GL_MAX_TEXTURE_SIZE; 0 until the context is known. The glyph atlas is half as wide.
extern std::int32_t MaxTextureSize;
extern std::int32_t Max3dTextureSize;
extern std::int32_t MaxCombinetTexturesCount;
// Pictures whose sides are not powers of two get rectangle textures (addressed in pixels).
extern bool UseRectangleTextures;

// A point and a size in pixels with float coordinates.
struct TPointF {
  float X = 0;
  float Y = 0;
};
struct TSizeF {
  float cx = 0;
  float cy = 0;
};
std::vector<TPointF> FloatPoints(std::span<const TPoint> APoints);

// One loaded picture, shared by counted references.
class TTextureData : public TObjectWithContext {
public:
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }

  // Draws the part TexCoord (picture pixels) over Bilboard with AActual's program and texture:
  // a rectangle texture samples in pixels, a 2D one in fractions of the picture.
  void DrawBilboard(const TRect& Bilboard, const TRect& TexCoord, TBilboard& AActual);
  void DrawBilboard(const TBilboardRect& Bilboard, const TBilboardRect& TexCoord, TBilboard& AActual);
  // The whole picture over four points (relative to Pos): its top-left, bottom-left,
  // bottom-right and top-right corners. Any other number of points fails an assertion.
  void DrawFigure(TPoint Pos, std::span<const TPoint> APonts, TBilboard& AActual);
  void DrawFigure(TPointF Pos, std::span<const TPointF> APonts, TBilboard& AActual);

protected:
  TTextureData(std::int32_t AWidth, std::int32_t AHeight) : FWidth(AWidth), FHeight(AHeight) {}

  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
};

// A still picture: one GL texture.
class TStaticTextureData : public TTextureData {
public:
  // The picture's texture; Target 0 while its GL side does not exist.
  virtual TOGLTexture ContextData() const = 0;

protected:
  using TTextureData::TTextureData;
};

// An animation: frames of the same size with their display times.
class TAnimatedTextureData : public TTextureData {
public:
  // The GL texture of frame AIndex.
  virtual TOGLTexture GetFrame(std::int32_t AIndex) = 0;
  // Makes the texture of frame AFrameIndex (modulo the frame count) when it has none.
  virtual void ActualizeFrameContext(std::int32_t AFrameIndex) = 0;

  void InnerInitContext() override { ActualizeFrameContext(0); }
  void ActualizeContext() override { ActualizeFrameContext(0); }

  // The frame due at ACurrentTime walking on from ALastFrame; ALastTime becomes its start.
  std::int32_t GetActualFrameIndex(std::int32_t ALastFrame, std::uint32_t& ALastTime,
                                   std::uint32_t ACurrentTime) const;
  const std::vector<std::uint32_t>& Delays() const { return FDelays; }

protected:
  TAnimatedTextureData(std::int32_t AWidth, std::int32_t AHeight, std::vector<std::uint32_t> ADelays)
      : TTextureData(AWidth, AHeight), FDelays(std::move(ADelays)) {}

  std::vector<std::uint32_t> FDelays;  // milliseconds per frame
};

// Draws the four points as one triangle strip (0, 1, 3, 2), each layer i sending the corner
// of its texture rectangle as attribute i + 1 before the position; used by every picture.
void DrawFourPoints(TPointF Pos, std::span<const TPointF> APonts, TBilboard& AActual,
                    std::span<const TTexturesParameters> ALayers);

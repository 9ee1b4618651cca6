#pragma once
// The OpenGL drawables of the toolkit: the solid brush, the textured picture, the animated
// picture and the stacked picture. Main thread, with the scene's context current; the GL side
// is made on first use (InnerInitContext).

#include <cstdint>
#include <span>
#include <vector>

#include "OpenGLTools/TextureData.h"
#include "core/Types.h"

// A figure filled with one colour with alpha.
class TSolidBrush : public TCGSolidBrush {
public:
  TSolidBrush(TColor AColor, float Alpha) : TCGSolidBrush(AColor, Alpha) {}
  void InnerInitContext() override;
  void InnerFreeContext(TCGContextBase* AContext) override {}
  void ActualizeContext() override {}
  void DrawFigure(TPoint Pos, std::span<const TPoint> APonts) override;

private:
  TShaderBlock FPrepared;
};

// A picture that also draws at float positions.
class TFloatBilboard : public TCGBilboard {
public:
  using TCGBilboard::DrawBilboard;
  using TCGBilboard::DrawFigure;
  using TCGBilboard::DrawWithSize;
  using TSized2DObject::Draw;
  virtual void DrawWithSize(TPointF Pos, TSizeF Size) = 0;
  virtual void DrawBilboard(const TBilboardRect& Bilboard, const TBilboardRect& TexCoord) = 0;
  virtual void DrawFigure(TPointF Pos, std::span<const TPointF> APonts) = 0;
  virtual void Draw(float X, float Y) = 0;
};

enum TTexturingOption {
  toTiled,               // the picture repeats over the target instead of stretching
  toGray,                // drawn in grey
  toCustomTransparensy,  // drawn with the object's own alpha
};
using TTexturingOptions = TSet<TTexturingOption>;

// A textured quad over one picture.
class TBilboardObject : public TFloatBilboard {
public:
  // References ATexture. Tiling a picture whose sides are not both powers of two while
  // rectangle textures are in use raises Exception.
  TBilboardObject(TTextureData* ATexture, TTexturingOptions AOptions);

  void InnerInitContext() override;
  void InnerFreeContext(TCGContextBase* AContext) override;
  void ActualizeContext() override;
  std::int32_t GetHeight() override { return FTexture->Height(); }
  std::int32_t GetWidth() override { return FTexture->Width(); }

  void DrawBilboard(const TRect& Bilboard, const TRect& TexCoord) override;
  void DrawBilboard(const TBilboardRect& Bilboard, const TBilboardRect& TexCoord) override;
  // The picture over Size, repeated with toTiled, else stretched.
  void DrawWithSize(TPoint Pos, TSize Size) override;
  void DrawWithSize(TPointF Pos, TSizeF Size) override;
  void DrawFigure(TPoint Pos, std::span<const TPoint> APonts) override;
  void DrawFigure(TPointF Pos, std::span<const TPointF> APonts) override;
  void Draw(float X, float Y) override;
  using TFloatBilboard::Draw;

  // The GL texture the quad samples.
  virtual TOGLTexture GetActiveTexture();

  TTexturingOptions TexturingOptions() const { return FTexturingOptions; }
  bool CustomTransparency() const { return FTexturingOptions.Contains(toCustomTransparensy); }
  float Transparency() const { return FTransparency; }
  void SetTransparency(float Value) { FTransparency = Value; }
  TTextureData* Texture() const { return FTexture.Get(); }

protected:
  TRef<TTextureData> FTexture;
  TBilboard FBilboardData;

private:
  TTexturingOptions FTexturingOptions;
  float FTransparency = 1.0f;
};

// A picture over an animation that shows the frame due at each draw.
class TAnimatedTexture : public TBilboardObject {
public:
  TAnimatedTexture(TAnimatedTextureData* ATexture, TTexturingOptions AOptions)
      : TBilboardObject(ATexture, AOptions) {}

  void InnerInitContext() override;
  void ActualizeContext() override;
  TOGLTexture GetActiveTexture() override;
  // Starts over at frame 0 now.
  void ResetAnimation();
  std::int32_t LastFrame() const { return FLastFrame; }

private:
  TAnimatedTextureData& Animation() const { return static_cast<TAnimatedTextureData&>(*FTexture); }

  std::int32_t FLastFrame = 0;
  std::uint32_t FLastTime = 0;  // tick count when that frame began
};

// One to four pictures blended in one program: layer 0 is the base picture, each further
// layer is mixed over it by its own alpha.
class TMultyTexture : public TFloatBilboard {
public:
  explicit TMultyTexture(std::span<TBilboardObject* const> ATextures);
  std::size_t LayerCount() const { return FTextures.size(); }

  void InnerInitContext() override;
  void InnerFreeContext(TCGContextBase* AContext) override;
  void ActualizeContext() override;
  std::int32_t GetHeight() override { return FTextures.front()->Height(); }
  std::int32_t GetWidth() override { return FTextures.front()->Width(); }

  void DrawBilboard(const TRect& Bilboard, const TRect& TexCoord) override;
  void DrawBilboard(const TBilboardRect& Bilboard, const TBilboardRect& TexCoord) override;
  using TFloatBilboard::DrawWithSize;
  void DrawWithSize(TPointF Pos, TSizeF Size) override;
  void DrawFigure(TPoint Pos, std::span<const TPoint> APonts) override;
  void DrawFigure(TPointF Pos, std::span<const TPointF> APonts) override;
  void Draw(float X, float Y) override;
  using TFloatBilboard::Draw;

  // The vertex and fragment codes of the layers' program.
  void GenerateShader(std::string& AVertex, std::string& AFragment) const;
  // The sampler of layer i reads texture unit i.
  void FillShader();

private:
  bool IsRectangleLayer(std::size_t AIndex) const;

  TBilboard FContextData;
  std::vector<TRef<TBilboardObject>> FTextures;
};

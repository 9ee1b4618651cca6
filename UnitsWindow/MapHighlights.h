#pragma once
// Zone highlights of the OpenGL map. A highlight draws no shapes: it is a palette that gives
// every area number a colour, and the renderer (MapRenderer.h) draws it over every tile,
// tinting each coloured area and outlining it one screen pixel wide in its border opacity.
// Main thread, except building a palette, which makes no GL call.

#include <cstdint>
#include <vector>

#include "CustomGraphicVCL/Graphics.h"
#include "OpenGLTools/OpenGLUtils.h"
#include "UnitsWindow/MapViewport.h"

class TGlobalMapOpenGL;

// A palette highlight: entry N is the colour of area N, red in the low byte, then green and
// blue, the opacity in the high byte; an entry of opacity 0 is not drawn.
class TBacklightOpenGLBase : public TBacklightBase {
public:
  TBacklightOpenGLBase() = default;
  // Deletes the palette texture when it exists.
  ~TBacklightOpenGLBase() override;

  // A highlight has no size of its own: ENotImplemented.
  std::int32_t GetHeight() override;
  std::int32_t GetWidth() override;

  // Creates the palette texture for Map's area bitmap: 256 texels in one dimension for 1-byte
  // areas, 256 x 256 for 2-byte areas (texel (c, r) is entry r * 256 + c). Entries the palette
  // lacks are transparent. The texture is made once; later palette changes do not reach it.
  void InitContext(const TGlobalMapOpenGL& Map);
  void FreeContext();
  // Target 0 while the texture does not exist.
  const TOGLTexture& Texture() const { return FTexture; }
  // The map rectangle that holds every area the texture colours (from InitContext on).
  const TRect& Bounds() const { return FBounds; }

  std::vector<TColor>& Backlight() { return FBacklight; }
  const std::vector<TColor>& Backlight() const { return FBacklight; }
  // The opacity factors of the outline and of the inside of every coloured area, 0 to 1.
  float BorderAlpha() const { return FBorderAlpha; }
  float FillAlpha() const { return FFillAlpha; }
  // Stored as Value / 255.
  void SetBorderAlpha(std::uint16_t Value) { FBorderAlpha = static_cast<float>(Value) / 255.0f; }
  void SetFillAlpha(std::uint16_t Value) { FFillAlpha = static_cast<float>(Value) / 255.0f; }

protected:
  std::vector<TColor> FBacklight;
  TOGLTexture FTexture;
  TRect FBounds;
  float FBorderAlpha = 136.0f / 255.0f;
  float FFillAlpha = 34.0f / 255.0f;
};

// The highlight of one area (the zone under the mouse), with extra areas in another colour.
class TBacklightOpenGLAuto : public TBacklightOpenGLBase {
public:
  std::int32_t Area() const { return FArea; }
  TColor ExtendedColor() const { return FExtendedColor; }
  void SetExtendedColor(TColor Value) { FExtendedColor = Value; }

  // Further areas to colour with ExtendedColor; none here.
  virtual std::vector<std::int32_t> GetExtendedArea(const TGlobalMapBase& Map) { return {}; }
  // The palette becomes Map's empty palette with AColor for Area and ExtendedColor for the
  // extra areas; numbers the palette does not hold are left out.
  void BuildArea(const TGlobalMapOpenGL& Map, std::int32_t Area, TColor AColor);

private:
  std::int32_t FArea = 0;
  TColor FExtendedColor = 0;
};

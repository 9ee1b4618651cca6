/*
 * Turns a list of colours per area number into a lookup texture that tints areas of the map.
 * BuildArea fills the palette in memory without GL calls; InitContext later uploads it and works
 * out the map rectangle that the coloured areas cover. A palette must therefore be complete before
 * InitContext runs, and FreeContext has to come before another upload.
 */
#include "UnitsWindow/MapHighlights.h"

#include <algorithm>

#include "OpenGLTools/GLFunctions.h"
#include "SharedGame/MapInfo.h"
#include "UnitsWindow/MapRenderer.h"

// ---- TBacklightOpenGLBase ----

TBacklightOpenGLBase::~TBacklightOpenGLBase() { FreeContext(); }

std::int32_t TBacklightOpenGLBase::GetHeight() { throw ENotImplemented("TBacklightOpenGLBase.GetHeight"); }

std::int32_t TBacklightOpenGLBase::GetWidth() { throw ENotImplemented("TBacklightOpenGLBase.GetWidth"); }

void TBacklightOpenGLBase::InitContext(const TGlobalMapOpenGL& Map) {
  const std::int32_t bytes = Map.GetMapInfo() ? Map.GetMapInfo()->BytesPerPixel() : 0;
  if (bytes != 1 && bytes != 2) return;
  const std::size_t side = 256;
  const std::size_t count = bytes == 1 ? side : side * side;
  // Red, green, blue, opacity: the colour's bytes from the low one up.
  std::vector<std::uint8_t> texels(count * 4);
  // The union is built afresh, so bounds from an earlier upload do not widen it.
  FBounds = TRect();
  for (std::size_t i = 0; i < std::min(count, FBacklight.size()); ++i) {
    const auto colour = static_cast<std::uint32_t>(FBacklight[i]);
    for (std::size_t b = 0; b < 4; ++b) texels[i * 4 + b] = static_cast<std::uint8_t>(colour >> (8 * b));
    const TRect area = Map.AreaBounds(static_cast<std::int32_t>(i));
    // Transparent entries and areas without a pixel on the map stay out of the union, which keeps
    // the rectangle to be drawn small.
    if ((colour >> 24) == 0 || area.IsEmpty()) continue;
    FBounds = FBounds.IsEmpty() ? area
                                : TRect(std::min(FBounds.Left, area.Left), std::min(FBounds.Top, area.Top),
                                        std::max(FBounds.Right, area.Right), std::max(FBounds.Bottom, area.Bottom));
  }
  const GLenum target = bytes == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D;
  GLuint name = 0;
  GL.glGenTextures(1, &name);
  // Leaves the texture bound with nearest sampling and byte-aligned unpacking, which the upload
  // below relies on.
  BindLookupTexture(target, name);
  if (bytes == 1)
    GL.glTexImage1D(target, 0, GL_RGBA8, static_cast<GLsizei>(side), 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  else
    GL.glTexImage2D(target, 0, GL_RGBA8, static_cast<GLsizei>(side), static_cast<GLsizei>(side), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, texels.data());
  FTexture = TOGLTexture{target, name};
}

void TBacklightOpenGLBase::FreeContext() { FTexture.FreeContext(); }

// ---- TBacklightOpenGLAuto ----

void TBacklightOpenGLAuto::BuildArea(const TGlobalMapOpenGL& Map, std::int32_t Area, TColor AColor) {
  FArea = Area;
  // Starting from an empty palette removes the colours of an earlier area.
  FBacklight = Map.GetAreasColor();
  auto set = [this](std::int32_t AArea, TColor AValue) {
    if (AArea >= 0 && static_cast<std::size_t>(AArea) < FBacklight.size()) FBacklight[static_cast<std::size_t>(AArea)] = AValue;
  };
  set(Area, AColor);
  // Runs after the main area, so an area that is also in the extended list ends up with
  // FExtendedColor.
  for (std::int32_t extended : GetExtendedArea(Map)) set(extended, FExtendedColor);
}

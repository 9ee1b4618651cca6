#pragma once
// What the map tests share: area bitmaps drawn as text or given as values, pictures of one
// colour per pixel, and a hidden 1280 x 720 window whose OpenGL context (Mesa's software
// renderer under SDL's offscreen driver) the drawing tests use, with the frame read back.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CustomGraphicVCL/GraphicContext.h"
#include "OpenGLTools/GLFunctions.h"
#include "SharedGame/MapInfo.h"
#include "platform/Picture.h"
#include "platform/Window.h"

using TRgba = std::array<std::uint8_t, 4>;

// An area bitmap of ABytes-byte pixels with the given values (rows from the top), read from a
// version-1 file, so every area from 1 to the highest must occur.
std::unique_ptr<TMapInfo> AreaMap(std::int32_t AWidth, std::int32_t AHeight, int ABytes,
                                  const std::vector<std::uint32_t>& AValues);
// A one-byte area bitmap drawn as text: '.' is 0, '1' to '9' the areas 1 to 9.
std::unique_ptr<TMapInfo> DrawnAreas(const std::vector<std::string>& ARows);
// An RGB picture whose pixel (x, y) has the colour AColour(x, y) (0xRRGGBB).
TPicture ColourPicture(std::int32_t AWidth, std::int32_t AHeight, const std::function<std::uint32_t(int, int)>& AColour);

// The test window's context, made on first use; its call table is kept apart from GL.
class TMapGL {
public:
  static constexpr int Width = 1280;
  static constexpr int Height = 720;

  static TMapGL& Get();
  // Makes the context current, puts its table into GL and the whole window into the viewport.
  void Use();
  // The drawn frame, Width x Height pixels, row 0 at the top.
  std::vector<TRgba> Frame() const;

  ~TMapGL();

private:
  TMapGL();
  std::unique_ptr<TPlatformWindow> FWindow;
  std::unique_ptr<TCGContextBase> FContext;
  TGLFunctions FTable;
};

// A drawing test on the test window: the backend's shader patterns, the map's tile size, the
// viewport and the scene's alpha blending, a clear black frame; everything put back after.
class MapDrawFixture : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // The frame as drawn since the last clear.
  std::vector<TRgba> Frame() const { return TMapGL::Get().Frame(); }
  static TRgba At(const std::vector<TRgba>& AFrame, int AX, int AY) {
    return AFrame[static_cast<std::size_t>(AY) * TMapGL::Width + AX];
  }
  // Clears to black.
  static void Clear();

private:
  TGLFunctions FSaved;
  std::int32_t FSavedTileSize = 0;
};

// Each channel within ATolerance.
::testing::AssertionResult Near(const TRgba& AActual, const TRgba& AExpected, int ATolerance = 1);

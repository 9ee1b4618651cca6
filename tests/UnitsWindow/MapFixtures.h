#pragma once
// What the map tests share: area bitmaps drawn as text or given as values, pictures of one
// colour per pixel, and the fixture of the drawing tests on the test window (MapWindow.h).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OpenGLTools/GLFunctions.h"
#include "SharedGame/MapInfo.h"
#include "UnitsWindow/MapHighlights.h"
#include "platform/Picture.h"
#include "tests/UnitsWindow/MapWindow.h"

// An area bitmap of ABytes-byte pixels with the given values (rows from the top), read from a
// version-1 file, so every area from 1 to the highest must occur.
std::unique_ptr<TMapInfo> AreaMap(std::int32_t AWidth, std::int32_t AHeight, int ABytes,
                                  const std::vector<std::uint32_t>& AValues);
// A one-byte area bitmap drawn as text: '.' is 0, '1' to '9' the areas 1 to 9.
std::unique_ptr<TMapInfo> DrawnAreas(const std::vector<std::string>& ARows);
// An RGB picture whose pixel (x, y) has the colour AColour(x, y) (0xRRGGBB).
TPicture ColourPicture(std::int32_t AWidth, std::int32_t AHeight, const std::function<std::uint32_t(int, int)>& AColour);

// The picture's pixel (AX, AY), opaque.
TRgba PixelOf(const TPicture& APicture, int AX, int AY);
// AUnder with the colour 0xAABBGGRR laid over it at its opacity times AFactor.
TRgba Over(const TRgba& AUnder, TColor AColour, float AFactor);
// What AHighlight makes of map pixel (AX, AY) drawn as AUnder, at full size: its area's colour
// over it, in the border factor where a neighbour inside the map belongs to another area.
TRgba Highlighted(const TRgba& AUnder, const TMapInfo& AAreas, const TBacklightOpenGLBase& AHighlight, int AX, int AY);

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

#pragma once
// The bundled map of the scenario "vurnbasin" as the world screen shows it during a game, for
// the render test and the frame benchmark: the map picture and area bitmap in a renderer for a
// 1280 x 720 view; an army about to move from zone 12 (the zone it leaves, the zones of its own
// fraction it may move to, the others it may attack); the zone under the mouse; every zone's
// owner icon at the zone's icon point. Colours and factors are the shipped engine settings',
// each colour given full opacity as the world screen gives it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SharedGame/MapInfo.h"
#include "UnitsWindow/MapRenderer.h"
#include "platform/Picture.h"

class TFileManager;

class TVurnbasinMap {
public:
  static constexpr std::int32_t kFromZone = 12;
  static constexpr std::int32_t kHoverZone = 20;

  // Mounts ADataRoot (the bundled "data" folder) as the game does and sets the map up; main
  // thread, the icons are uploaded at the first frame.
  explicit TVurnbasinMap(const std::string& ADataRoot);
  // Releases the map's GL objects (its context must be current), then the files.
  ~TVurnbasinMap();
  TVurnbasinMap(const TVurnbasinMap&) = delete;
  TVurnbasinMap& operator=(const TVurnbasinMap&) = delete;

  TGlobalMapOpenGL& Map() { return FMap; }
  const TPicture& Picture() const { return FPicture; }
  const TMapInfo& Areas() const { return FAreas; }
  // Each zone's icon file (index = zone number - 1) and its map point.
  const std::vector<std::string>& Icons() const { return FIcons; }
  const std::vector<TPoint>& IconPoints() const { return FIconPoints; }

private:
  std::unique_ptr<TFileManager> FManager;
  TMapInfo FAreas;
  TPicture FPicture;
  std::vector<std::string> FIcons;
  std::vector<TPoint> FIconPoints;
  TGlobalMapOpenGL FMap;
};

#pragma once
// The map's filters and selection highlights: the colour each filter gives a zone (decided from
// a few facts of the zone, so the rules are tested without a game), the palette highlights the
// world screen hands the renderer for a filter, a move or attack selection and the zone under
// the mouse.

#include <cstdint>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "SharedGame/ScenarioTypes.h"
#include "UnitsWindow/MapHighlights.h"

class TFractionData;
class TGameData;
class TMovePaths;
class TZoneData;
enum class TMapHelper : std::uint8_t;

// The colours the filters use besides the toolkit's named ones.
constexpr TColor kFilterFuchsia = 0xFF00FF;
constexpr TColor kFilterAqua = 0xFFFF00;
// The opacity byte of the filters and of the extra areas of the hover highlight.
constexpr TColor DefaultTransparent = static_cast<TColor>(0xFF000000u);
constexpr TColor ExtendedTransparent = static_cast<TColor>(0x88000000u);

// AColour with the opaque alpha byte on top.
TColor MakeOpaque(TColor AColour);

// What the filters read of one zone, seen by the active fraction.
struct TZoneFilterFacts {
  bool Visible = true;  // the active fraction sees the zone
  bool HasOwner = false;
  TDiplomacyStatus Status = TDiplomacyStatus::dsWar;  // of the owner, seen by the active fraction
  std::int32_t MutantsPercent = 0;
  bool HasArtifacts = false;
  std::int32_t LastSearch = 0;
  std::int32_t Day = 0;
  std::int32_t RecruitRanks = 0;  // ranks with recruits on offer
  std::int32_t NeedUnits = 0;     // units that hold the mutants down
  std::int32_t Troops = 0;
  bool OwnersMainZone = false;
  TZonePosition Position = TZonePosition::zpMain;
  std::int32_t Built = 0;
  std::int32_t Room = 0;
  // Psy installation and mixer: the base stands here, the zone is in range, the device works.
  bool Based = false;
  bool Covered = false;
  bool Active = false;
};

// The filter's opaque colour of the zone, or 0 to leave it untouched.
TColor MapFilterColour(TMapHelper AFilter, const TZoneFilterFacts& AZone);
// The facts of AZone for AFilter seen by AActive (null: the judge). Under the lobby's read lock.
TZoneFilterFacts ZoneFilterFacts(const TGameData& AGame, const TZoneData& AZone, const TFractionData* AActive);
// Whether AFilter walks every area for a player (the others walk the player's own zones).
bool FilterWalksAllAreas(TMapHelper AFilter);
// The palette of AFilter for the whole map: entries by area number, ASize of them.
std::vector<TColor> MapFilterPalette(TMapHelper AFilter, const TGameData& AGame, const TFractionData* AActive,
                                     std::size_t ASize);

// A filter's palette, handed over whole.
class TMapView : public TBacklightOpenGLBase {
public:
  explicit TMapView(std::vector<TColor> AColours) { FBacklight = std::move(AColours); }
};

// The zones of a move or attack selection: the start, the targets and the zones passed.
struct TSelectionColours {
  TColor From;
  TColor Target;
  TColor OwnWay;
  TColor AlliedWay;
};
class TCustomBacklightOpenGL : public TBacklightOpenGLBase {
public:
  // AColours: AZero (the renderer's empty palette) filled for APaths; AIsOwn tells the active
  // fraction's zones (an attack passes them in the player's colour).
  TCustomBacklightOpenGL(std::vector<TColor> AZero, const TMovePaths& APaths, bool AAttack,
                         const TSelectionColours& AColours, const std::vector<bool>& AIsOwn);
  // The colours of the [GlobalMap] settings, made opaque.
  static TSelectionColours SettingsColours();
};

// The zone under the mouse; with [GlobalMap] "BorderOtherTerritoriesShow" its neighbours are
// outlined in the extended colour.
class TCustomBacklightOpenGLAuto : public TBacklightOpenGLAuto {
public:
  std::vector<std::int32_t> GetExtendedArea(const TGlobalMapBase& Map) override;
};

// The hover highlight the renderer asks for: its alphas and extended colour from the settings
// (an alpha outside 0 to 65535 raises ERangeError).
std::unique_ptr<TBacklightOpenGLAuto> BacklightAutoOpenGLGenerator();

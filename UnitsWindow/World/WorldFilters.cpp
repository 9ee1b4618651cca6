// The map's filters: the colour rules, the palette of a filter for the whole map, the highlight
// of a move or attack selection and of the zone under the mouse, and the world screen's filter
// state (the buttons, the deferred filter during a selection).
#include "UnitsWindow/World/WorldFilters.h"

#include "CustomGraphicVCL/CGLabels.h"
#include "FileManagerUtils/ColorNames.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/MovePaths.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/ScreenFrame.h"
#include "UnitsWindow/World/WorldForm.h"

namespace WorldFilters {

// A highlight's opacity factor from the settings: 0 to 65535.
std::uint16_t Alpha(std::int32_t AValue) {
  // Checked before the cast, which would silently wrap: 65536 would become 0, a highlight with no
  // opacity at all.
  if (AValue < 0 || AValue > 65535) throw ERangeError();
  return static_cast<std::uint16_t>(AValue);
}

// A result of 0 means no tint. Visibility is tested first, so a hidden zone is grey whether or not
// it has an owner, the same grey as a neutral one.
TColor DiplomacyColour(const TZoneFilterFacts& AZone) {
  using enum TDiplomacyStatus;
  if (!AZone.Visible) return clGray;
  if (!AZone.HasOwner) return 0;
  switch (AZone.Status) {
    case dsWar:
    case dsAlwaysWar:
      return clRed;
    case dsNeutral:
    case dsAlwaysNeutral:
      return clGray;
    case dsAlly:
    case dsAlwaysAlly:
      return clGreen;
    case dsSelf:
      return clBlue;
  }
  return 0;
}

// The fullest combinations are tested first, since the later tests would match them too. A zone
// that is neither based nor covered gets 0, whatever Active says.
TColor BrainColour(const TZoneFilterFacts& AZone) {
  const bool based = AZone.Based, covered = AZone.Covered, active = AZone.Active;
  if (based && active && covered) return clRed;
  if (based && active) return kFilterFuchsia;
  if (based && covered) return kFilterAqua;
  if (based) return clBlue;
  if (covered && active) return clYellow;
  if (covered) return clGreen;
  return 0;
}

TColor PlainColour(TMapHelper AFilter, const TZoneFilterFacts& AZone) {
  switch (AFilter) {
    case TMapHelper::mhNone:
      return 0;
    case TMapHelper::mhDiplomacy:
      return DiplomacyColour(AZone);
    case TMapHelper::mhMutants:
      // The bands are 24 and below green, from 25 yellow, 50 to 74 fuchsia, and 75 and above red.
      if (AZone.MutantsPercent <= 24) return clGreen;
      if (AZone.MutantsPercent < 50) return clYellow;
      if (AZone.MutantsPercent > 74) return clRed;
      return kFilterFuchsia;
    case TMapHelper::mhArtifacts:
      if (!AZone.HasArtifacts) return clRed;
      // On day 12 a last search on day 7 or earlier gives blue, days 8 to 11 green, and day 12
      // itself yellow. The subtraction is done in 64 bits so that it cannot overflow.
      if (static_cast<std::int64_t>(AZone.LastSearch) <= static_cast<std::int64_t>(AZone.Day) - 5) return clBlue;
      if (AZone.LastSearch < AZone.Day) return clGreen;
      return clYellow;
    case TMapHelper::mhRecruits:
      // This goes by how many ranks have recruits, not by their number: none is red, one green,
      // two or more blue.
      return AZone.RecruitRanks == 0 ? clRed : AZone.RecruitRanks == 1 ? clGreen : clBlue;
    case TMapHelper::mhBrainControl:
      return BrainColour(AZone);
    case TMapHelper::mhGarrisons:
      // With 10 units needed, 0 troops is red, 1 to 9 yellow, 10 to 19 green and 20 or more blue.
      // With none needed every test fails and even an empty zone is blue.
      if (AZone.Troops == 0 && AZone.NeedUnits > 0) return clRed;
      if (AZone.Troops < AZone.NeedUnits) return clYellow;
      if (static_cast<std::int64_t>(AZone.Troops) < 2 * static_cast<std::int64_t>(AZone.NeedUnits)) return clGreen;
      return clBlue;
    case TMapHelper::mhEnclaves:
      // The owner's main zone is marked before its position is looked at, so this colour wins over
      // the position's.
      if (AZone.OwnersMainZone) return kFilterFuchsia;
      switch (AZone.Position) {
        case TZonePosition::zpMain:
          return clBlue;
        case TZonePosition::zpSemiEnclave:
          return clGreen;
        case TZonePosition::zpNeutralEnclave:
          return clYellow;
        case TZonePosition::zpEnemyEnclave:
          return clRed;
      }
      return 0;
    case TMapHelper::mhBuildings:
      // With room for 4, 4 built is red, 3 yellow, 1 or 2 green and 0 blue. The order matters for
      // small zones: no room at all is red, and room for 1 with nothing built is yellow, not blue.
      if (AZone.Built == AZone.Room) return clRed;
      if (static_cast<std::int64_t>(AZone.Room) - AZone.Built == 1) return clYellow;
      if (AZone.Built > 0) return clGreen;
      return clBlue;
  }
  return 0;
}

}  // namespace WorldFilters

TColor MakeOpaque(TColor AColour) {
  return static_cast<TColor>(static_cast<std::uint32_t>(AColour) | static_cast<std::uint32_t>(DefaultTransparent));
}

TColor MapFilterColour(TMapHelper AFilter, const TZoneFilterFacts& AZone) {
  const TColor colour = WorldFilters::PlainColour(AFilter, AZone);
  // No tint must stay exactly 0; the opacity bits would turn it into a drawn colour.
  return colour == 0 ? 0 : MakeOpaque(colour);
}

TZoneFilterFacts ZoneFilterFacts(const TGameData& AGame, const TZoneData& AZone, const TFractionData* AActive) {
  TZoneFilterFacts facts;
  const TFractionData* owner = AZone.Owner();
  // A null AActive is the judge's view: every zone counts as visible, and no zone has an owner to
  // compare with.
  facts.Visible = !AActive || AZone.IsVisibleFor(*AActive);
  // The status exists just between a viewer and an owner, so HasOwner needs both and guards the
  // call below.
  facts.HasOwner = owner && AActive;
  if (facts.HasOwner) facts.Status = AActive->GetDiplomaticStatus(*owner);
  facts.MutantsPercent = AZone.ActiveMutantsPercent();
  facts.HasArtifacts = !AZone.ZoneInfo().Artifacts().Empty();
  facts.LastSearch = AZone.LastArtifactSearch();
  facts.Day = AGame.CurrentStep();
  const TRecruits recruits = AZone.GetRecruits();
  // Counts the ranks that have at least one recruit: five of one rank and none of the others make
  // 1.
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) facts.RecruitRanks += recruits[rank] > 0 ? 1 : 0;
  facts.NeedUnits = AZone.NeedUnitsForBlockUpActiveMutants();
  facts.Troops = AZone.GetTroopsCount();
  facts.OwnersMainZone = owner && owner->MainZone() == &AZone;
  facts.Position = AZone.Position();
  facts.Built = AZone.BuildsCount();
  // A zone without a terrain type has room for no buildings.
  facts.Room = AZone.ZoneInfo().TerrainType() ? AZone.ZoneInfo().TerrainType()->CountBuildings() : 0;
  const TScenarioSettingsInfo& constants = AGame.Constants();
  const std::int32_t zone = AZone.ZoneIndex();
  // Merges one device into the facts. A device that neither stands in the zone nor covers it adds
  // nothing, even when it is switched on.
  const auto device = [&](bool AExists, bool ABased, bool AWorks, bool AActiveNow) {
    if (!AExists) return;
    if (ABased) {
      facts.Based = true;
      facts.Active = facts.Active || AActiveNow;
    }
    if (AWorks) {
      facts.Covered = true;
      facts.Active = facts.Active || AActiveNow;
    }
  };
  // Both devices write to the same facts: one standing here switched off and the other covering
  // the zone switched on give Based, Covered and Active together, which BrainColour shows red.
  device(constants.BrainPsy(), GetBrainPsyInThisZonaBasedBool(constants, zone), constants.BrainPsyWorkForZona(zone),
         AGame.BrainPsyAtive());
  device(constants.BrainMixer(), GetBrainMixerInThisZonaBasedBool(constants, zone),
         constants.BrainMixerWorkForZona(zone), AGame.BrainMixerActive());
  return facts;
}

// For these filters the zones of others matter too; with the rest a player sees just his own zones
// coloured.
bool FilterWalksAllAreas(TMapHelper AFilter) {
  return AFilter == TMapHelper::mhDiplomacy || AFilter == TMapHelper::mhBrainControl;
}

std::vector<TColor> MapFilterPalette(TMapHelper AFilter, const TGameData& AGame, const TFractionData* AActive,
                                     std::size_t ASize) {
  // The palette starts at 0 throughout, so areas that are not visited keep no tint.
  std::vector<TColor> palette(ASize);
  const auto colour = [&](const TZoneData& AZone) {
    const auto area = static_cast<std::size_t>(AZone.ZoneIndex());
    // An index beyond the map's areas is skipped. A negative one becomes a very large unsigned
    // number in the cast and fails the same test.
    if (area < palette.size()) palette[area] = MapFilterColour(AFilter, ZoneFilterFacts(AGame, AZone, AActive));
  };
  if (!AActive || FilterWalksAllAreas(AFilter)) {
    for (std::int32_t i = 1; i <= AGame.ZonesCount(); ++i) colour(*AGame.GetZoneData(i));
    // The judge sees nobody's diplomacy.
    if (!AActive && AFilter == TMapHelper::mhDiplomacy) std::fill(palette.begin(), palette.end(), 0);
  } else {
    for (const TZoneData* zone : AActive->Zones()) colour(*zone);
  }
  return palette;
}

// ---- highlights ----

TCustomBacklightOpenGL::TCustomBacklightOpenGL(std::vector<TColor> AZero, const TMovePaths& APaths, bool AAttack,
                                               const TSelectionColours& AColours, const std::vector<bool>& AIsOwn) {
  // Starts from the colours passed in and overwrites areas in turn: the start zone, the end
  // points, then the points between. A zone found in several of them keeps the last colour.
  FBacklight = std::move(AZero);
  const auto set = [this](std::int32_t AArea, TColor AColour) {
    if (AArea >= 0 && static_cast<std::size_t>(AArea) < FBacklight.size()) FBacklight[static_cast<std::size_t>(AArea)] = AColour;
  };
  // A short or empty AIsOwn reads as not own, which is the case when SetGBModeView finds no lobby
  // or game.
  const auto own = [&AIsOwn](std::int32_t AArea) {
    return AArea >= 0 && static_cast<std::size_t>(AArea) < AIsOwn.size() && AIsOwn[static_cast<std::size_t>(AArea)];
  };
  set(APaths.FromArea(), AColours.From);
  // For a move the end points take the own-way colour and the points between the allied one. For
  // an attack the end points are targets, and a point between is coloured by whether the viewer
  // owns it.
  for (const std::int32_t zone : APaths.EndPoints()) set(zone, AAttack ? AColours.Target : AColours.OwnWay);
  for (const std::int32_t zone : APaths.IntermediatePoints())
    set(zone, AAttack && own(zone) ? AColours.OwnWay : AColours.AlliedWay);
}

TSelectionColours TCustomBacklightOpenGL::SettingsColours() {
  // The values fill the struct by position, so their order must follow its fields.
  return {MakeOpaque(GetGlobalMapSettingsFillingColorFromTerritoryMoveColor()),
          MakeOpaque(GetGlobalMapSettingsFillingColorTargetCanAtackTerritoriesColor()),
          MakeOpaque(GetGlobalMapSettingsFillingColorWayTerritoriesCanMovePlayerColor()),
          MakeOpaque(GetGlobalMapSettingsFillingColorWayTerritoriesCanMoveAlliesColor())};
}

std::vector<std::int32_t> TCustomBacklightOpenGLAuto::GetExtendedArea(const TGlobalMapBase&) {
  std::vector<std::int32_t> areas;
  if (!GetGlobalMapSettingsBorderOtherTerritoriesShowBool()) return areas;
  TLobbyBase* lobby = TGameEngine::Lobby();
  const TGameData* game = TGameEngine::Game();
  // The area is checked against 1 to ZonesCount before it is used as a zone index, as the mouse
  // may be over no zone.
  if (!lobby || !game || Area() < 1 || Area() > game->ZonesCount()) return areas;
  TLobbyReadLock lock(*lobby);
  for (const TZoneData* neighbour : game->GetZoneData(Area())->OutgoingZones()) areas.push_back(neighbour->ZoneIndex());
  return areas;
}

std::unique_ptr<TBacklightOpenGLAuto> BacklightAutoOpenGLGenerator() {
  auto highlight = std::make_unique<TCustomBacklightOpenGLAuto>();
  highlight->SetBorderAlpha(WorldFilters::Alpha(GetGlobalMapSettingsBorderAlphaInt()));
  highlight->SetFillAlpha(WorldFilters::Alpha(GetGlobalMapSettingsFillAlphaInt()));
  // The mask drops the setting's own top byte, so the opacity comes from ExtendedTransparent
  // alone: 0xFF123456 is first cut to 0x123456.
  highlight->SetExtendedColor(static_cast<TColor>(
      (static_cast<std::uint32_t>(GetGlobalMapSettingsBorderOtherTerritoriesColor()) & 0xFFFFFFu) |
      static_cast<std::uint32_t>(ExtendedTransparent)));
  return highlight;
}

// ---- the world screen's filter state ----

void TForm_World::SetMapHelper(TMapHelper AValue) {
  // A selection keeps the filter for its end.
  if (FGBModeView != TGlobalMapViewMode::vmDefault) {
    // SetGBModeView passes this value back to SetMapHelper when the selection ends.
    FOldMapHelper = AValue;
    return;
  }
  if (AValue == FMapHelper) return;
  // Needed for a change to mhNone: UpdateMapFilter returns early then and would leave the old
  // filter's colours on the map.
  if (FMapHelper != TMapHelper::mhNone) {
    std::lock_guard lock(FMapLock);
    FGlobalMap->DeleteCustomBacklight(0);
  }
  // Set before the two calls below; UpdateMapFilter reads it to build the palette.
  FMapHelper = AValue;
  UpdateMapFilterButtons();
  UpdateMapFilter();
  if (Visible()) Invalidate();
}

void TForm_World::MBTN_FilterClick(TObject* Sender) {
  // The button's Tag is the TMapHelper value as a number, so the tags must follow the enum.
  const auto* button = dynamic_cast<const TCGButton*>(Sender);
  if (!button) return;
  // The filters change the map without a sound.
  SetMapHelper(static_cast<TMapHelper>(button->Tag()));
}

void TForm_World::UpdateMapFilter() {
  // Cleared before the early returns, so the request counts as served even when there is nothing
  // to colour.
  FNeedUpdateFilter = false;
  if (FMapHelper == TMapHelper::mhNone) return;
  TLobbyBase* lobby = TGameEngine::Lobby();
  const TGameData* game = TGameEngine::Game();
  if (!lobby || !game) return;
  std::size_t size;
  {
    std::lock_guard lock(FMapLock);
    FGlobalMap->DeleteCustomBacklight(0);
    // The size is read under the map lock and the palette built under the lobby lock, one after
    // the other. Keep the two locks from nesting here.
    size = FGlobalMap->GetAreasColor().size();
  }
  std::vector<TColor> palette;
  {
    TLobbyReadLock lock(*lobby);
    // The judge passes null, which MapFilterPalette takes as the view over all zones.
    const TFractionData* active = lobby->GetActivePlayerIsJudge() ? nullptr : lobby->GetActivePlayer();
    palette = MapFilterPalette(FMapHelper, *game, active, size);
  }
  std::lock_guard lock(FMapLock);
  FGlobalMap->AddCustomBacklight(std::make_unique<TMapView>(std::move(palette)));
}

void TForm_World::SetGBModeView(TGlobalMapViewMode AMode) {
  if (AMode == FGBModeView) return;
  if (AMode != TGlobalMapViewMode::vmDefault) {
    // From one selection to the other the filter waiting for the end stays.
    if (FGBModeView == TGlobalMapViewMode::vmDefault) FOldMapHelper = FMapHelper;
    // Set directly, because between two selections SetMapHelper would store mhNone as the filter
    // to restore and lose the player's choice.
    FMapHelper = TMapHelper::mhNone;
    std::vector<bool> own;
    TLobbyBase* lobby = TGameEngine::Lobby();
    const TGameData* game = TGameEngine::Game();
    if (lobby && game) {
      TLobbyReadLock lock(*lobby);
      // Zones are numbered from 1, so 3 zones need 4 entries, with entry 0 unused.
      own.assign(static_cast<std::size_t>(game->ZonesCount()) + 1, false);
      if (const TFractionData* active = lobby->GetActivePlayer())
        for (const TZoneData* zone : active->Zones()) own[static_cast<std::size_t>(zone->ZoneIndex())] = true;
    }
    std::lock_guard lock(FMapLock);
    FGlobalMap->DeleteCustomBacklight(0);
    FGBModeView = AMode;
    FGlobalMap->AddCustomBacklight(std::make_unique<TCustomBacklightOpenGL>(
        FGlobalMap->GetAreasColor(), EnabledMoves, AMode == TGlobalMapViewMode::vmAttackSelect,
        TCustomBacklightOpenGL::SettingsColours(), own));
  } else {
    HintActionPanel->SetVisible(false);
    {
      std::lock_guard lock(FMapLock);
      FGlobalMap->DeleteCustomBacklight(0);
    }
    // Must come before SetMapHelper, which during a selection just stores the filter and returns.
    FGBModeView = TGlobalMapViewMode::vmDefault;
    const TMapHelper restored = FOldMapHelper;
    // No filter is drawn at this point, so the state says mhNone; a restored filter then differs
    // from it and is built afresh.
    FMapHelper = TMapHelper::mhNone;
    SetMapHelper(restored);
  }
  // SetMapHelper returns early when the restored filter is mhNone, and the selection branch does
  // not call it, so the buttons are brought up to date here.
  UpdateMapFilterButtons();
  if (Visible()) Invalidate();
}

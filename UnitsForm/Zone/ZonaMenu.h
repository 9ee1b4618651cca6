#pragma once
// The zone menu: one zone of the map as its viewer may see it (owner, leader and ideology,
// troops and recruits, mutants, artefacts, buildings, the zone's place among the owner's zones,
// the psy installations, the terrain) and the buttons of every action on it. The zone's
// neighbours of the same owner are a click away. Main thread only.

#include <array>
#include <cstdint>
#include <string>

#include "UnitsForm/Zone/ZoneLinks.h"
#include "UnitsForm/Zone/ZoneScreen.h"

class TCGImage;
class TCGPanel;
class TGameData;
class TTypeLand;
class TZoneData;

// Who looks at a zone.
enum class TZoneViewer : std::uint8_t {
  zvSpectator,  // the judge
  zvOwner,      // the active player owns the zone
  zvOther,      // the active player, another fraction's zone
  zvNobody      // no active slot, or a slot without fraction: sees and does nothing
};

// What decides the menu's buttons, read from the game.
struct TZoneMenuFacts {
  TZoneViewer Viewer = TZoneViewer::zvNobody;
  bool ExtendedJudge = false;   // the judge's extended view is on
  bool ReadOnly = false;        // the lobby takes no action from the interface now: a player watches
  bool VisibleToViewer = false; // the fog of war shows the zone to the viewer
  bool MainBase = false;        // the zone is the viewer's main base
  bool CanBeMainBase = false;
  bool AttackFrom = false;      // the owner may attack from the zone's position
  bool ArmyMove = false;        // the owner may move armies from it
  bool ManualSearch = false;    // the owner may search it by hand
  bool MaxAutoSearchRule = false;  // the viewer chose the rule of the full automatic search
  bool SwitchablePsy = false;   // an installation based in the zone that players may switch
};

// The twelve action buttons, the owner shown, the details shown.
struct TZoneMenuButtons {
  bool Diplomacy = false, Spy = false, Market = false, War = false, ArmyMove = false, Buildings = false,
       LeaveZone = false, Rebase = false, SearchArts = false, BuyUnits = false, KillMutants = false,
       PsyControl = false;
  bool VisibleOwner = false;  // the owner's logos and name
  bool Details = false;       // artefacts, recruits, mutants, troops and the zone's position
  bool operator==(const TZoneMenuButtons&) const = default;
};
TZoneMenuButtons ZoneMenuButtons(const TZoneMenuFacts& AFacts);

// The key of the garrison's status for ANeed units needed against the mutants and ATroops held.
const char* GarrisonStatusKey(std::int32_t ANeed, std::int32_t ATroops);
// The psy status text: an installation based in the zone, the zone under a working one.
std::string BrainControlStatusText(bool AInstalled, bool AWorking);
// The hint of a terrain: its title, its building places and its non-zero bonuses.
std::string TerrainHint(const TTypeLand& ATerrain);
// The zone of AOwner after (AForward) or before zone AZone, going round the map; 0 when AOwner
// holds no other zone.
std::int32_t NextZoneOfOwner(const TGameData& AGame, std::int32_t AZone, bool AForward);

class TForm_ZonaMenu : public TZoneScreen {
public:
  using inherited = TZoneScreen;
  using TZoneScreen::TZoneScreen;
  ~TForm_ZonaMenu() override;
  void DesignLayout();

  // Shows zone AZona (1-based; 0 does nothing) modally over the screen below, hidden.
  void ShowZonaInfo(std::int32_t AZona);
  void InicializationStatic();
  // Fills everything for AZone and decides the buttons.
  void InicializationDynamicDepedenceObj(TZoneData* AZone);
  void LoadInfoOfBrainControlStatusForZona();

  // --- notifications of the game, while the menu is open ---
  void OnActiveMutantsPercentChanged(TGameData* AGame, TZoneData* AZone);
  void OnLastArtifactSearchChanged(TGameData* AGame, TZoneData* AZone);
  void OnZoneTroopsCountChanged(TGameData* AGame, TZoneData* AZone);
  void OnZoneBuildingsCountChanged(TGameData* AGame, TZoneData* AZone);
  void OnZoneOwnerChanged(TGameData* AGame, TZoneData* AZone);
  void OnEnclaveChanged(TGameData* AGame, TFractionData* AFraction);

  // --- buttons ---
  void BTN_DiplomacyClick(TObject* Sender);
  void BTN_SpyClick(TObject* Sender);
  void BTN_MarketClick(TObject* Sender);
  void BTN_WarClick(TObject* Sender);
  void BTN_ArmyMoveClick(TObject* Sender);
  void BTN_BuildingsClick(TObject* Sender);
  void BTN_LeaveZoneClick(TObject* Sender);
  void BTN_RebaseClick(TObject* Sender);
  void BTN_SearchArtsClick(TObject* Sender);
  void BTN_BuyUnitsClick(TObject* Sender);
  void BTN_KillMutantsClick(TObject* Sender);
  void BTN_PsyControlClick(TObject* Sender);
  void BTN_Left_Scroll_ZonesClick(TObject* Sender);
  void BTN_Right_Scroll_ZonesClick(TObject* Sender);

  // The zone shown; null before the first opening.
  TZoneData* Zone() const { return FZone; }
  // The buttons as the last set-up decided them, and for whom.
  const TZoneMenuButtons& Buttons() const { return FButtons; }
  TZoneViewer Viewer() const { return FViewer; }
  // The action buttons in their packed order.
  std::array<TCGButton*, 12> ActionButtons() const;

  TCGImage* Img_Logo_Group = nullptr;
  TCGLabel* L_Fraction_GameName = nullptr;
  TCGImage* Img_Face_Leader = nullptr;
  TCGImage* Img_Logo_Ideology = nullptr;
  TCGImage* Img_Logo_Zona = nullptr;
  TCGLabel* L_NameAndLocationZone = nullptr;
  std::array<TCGImage*, 4> Img_MiniLogo_Unit{};
  std::array<TCGLabel*, 4> L_Count_Unit{};
  TCGImage* Img_Recruits = nullptr;
  std::array<TCGImage*, 4> Img_MiniLogo_Rec{};
  std::array<TCGLabel*, 4> L_Count_Rec{};
  TCGImage* Img_ActiveMutants = nullptr;
  TCGLabel* L_Active_Mutants_Count = nullptr;
  TCGImage* Img_SpawnArts = nullptr;
  TCGLabel* L_SpawnArts = nullptr;
  TCGImage* Img_CountStepsAtherSearch = nullptr;
  TCGLabel* L_CountStepsAtherSearch = nullptr;
  TCGImage* Img_Garrison = nullptr;
  TCGLabel* L_Garrison = nullptr;
  TCGLabel* L_Garrison_Status = nullptr;
  TCGImage* Img_PlacesForBuilds = nullptr;
  TCGLabel* L_PlacesForBuilds_Status = nullptr;
  TCGImage* Img_Enclaves = nullptr;
  TCGLabel* L_Enclaves_Status = nullptr;
  TCGLabel* L_MainBase = nullptr;
  TCGImage* Img_BrainControl = nullptr;
  TCGLabel* L_BrainControl_Status = nullptr;
  TCGLabel* L_DebugZoneIndex = nullptr;
  TCGButton* BTN_Diplomacy = nullptr;
  TCGButton* BTN_Spy = nullptr;
  TCGButton* BTN_Market = nullptr;
  TCGButton* BTN_War = nullptr;
  TCGButton* BTN_ArmyMove = nullptr;
  TCGButton* BTN_Buildings = nullptr;
  TCGButton* BTN_LeaveZone = nullptr;
  TCGButton* BTN_Rebase = nullptr;
  TCGButton* BTN_SearchArts = nullptr;
  TCGButton* BTN_BuyUnits = nullptr;
  TCGButton* BTN_KillMutants = nullptr;
  TCGButton* BTN_PsyControl = nullptr;
  TCGButton* BTN_Left_Scroll_Zones = nullptr;
  TCGButton* BTN_Right_Scroll_Zones = nullptr;

protected:
  void OnOpening() override;
  void OnClosing() override;

private:
  // The facts of AZone for the active player, read under the lobby's read lock.
  TZoneMenuFacts Facts(const TZoneData& AZone) const;
  void ShowDetails(const TZoneData& AZone);
  void ShowOwner(const TZoneData& AZone);
  void ShowTroops(const TZoneData& AZone);
  void ShowEnclave(const TZoneData& AZone);
  // Lays out the visible action buttons in rows, and greys those whose screen is missing.
  void LayoutActions();
  // Opens AWhich's screen for the zone over this one.
  void OpenFor(TZoneMenuOpener AWhich);
  // The move or attack target is chosen on the map; the menu closes.
  void SelectTarget(bool AAttack);
  void ScrollTo(bool AForward);
  // The zone passes the details test of its viewer.
  bool DetailsShown() const;

  TZoneData* FZone = nullptr;  // the running game's
  TGameData* FSubscribed = nullptr;
  TZoneMenuButtons FButtons;
  TZoneViewer FViewer = TZoneViewer::zvNobody;
};

extern TForm_ZonaMenu* Form_ZonaMenu;

TForm_ZonaMenu* CreateZonaMenu(TComponent* AOwner);

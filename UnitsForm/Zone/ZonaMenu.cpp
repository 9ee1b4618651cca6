/*
 * Shows one map zone to the player and offers the actions their role allows there. The fill
 * gathers plain facts from the lobby and the zone, ZoneMenuButtons turns these into flags without
 * touching any control, and the flags then decide which buttons are packed into rows and which
 * figures read "?". FZone, FViewer and FButtons carry that state between the steps. While
 * subscribed, game events refresh single figures through the same handlers the fill uses.
 * CreateZonaMenu also joins the menu to the report and world screens through hooks, and the
 * destructor takes the world's hooks back.
 */
#include "UnitsForm/Zone/ZonaMenu.h"

#include <algorithm>
#include <vector>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/MovePaths.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Army/ArmyMove.h"
#include "UnitsForm/Army/AtackPlan.h"
#include "UnitsForm/Fraction/Report.h"
#include "UnitsForm/WindowDialog.h"
#include "UnitsForm/Zone/KillMutants.h"
#include "UnitsForm/Zone/LeaveZone.h"
#include "UnitsForm/Zone/PsyControl.h"
#include "UnitsForm/Zone/Rebase.h"
#include "UnitsForm/Zone/SearchArts.h"
#include "UnitsForm/Zone/Spy.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/World/WorldForm.h"
#include "core/Checked.h"
#include "core/Format.h"
#include "core/StrUtils.h"

// Hooks installed below look this pointer up at each call and test it, so the destructor has to
// clear it for them to turn into no-ops.
TForm_ZonaMenu* Form_ZonaMenu = nullptr;

namespace zonamenu {

// Five to a row, wide enough for the longest caption of the bundled languages on one line.
constexpr std::int32_t kActionWidth = 240;
// A full row takes 5 * 240 + 4 * 8 = 1232 design units, so a wider button or gap has to be checked
// against the frame's width.
constexpr std::int32_t kActionGap = 8;
constexpr std::int32_t kActionsPerRow = 5;
constexpr std::int32_t kActionTop = 420;

// The zone's action buttons in their order: name, caption and hint keys, click.
struct TActionButton {
  // A pointer to member lets one table create, style and find the buttons; DesignLayout writes the
  // button through it, the other methods read it back.
  TCGButton* TForm_ZonaMenu::*Field;
  const char* Name;
  const char* Caption;
  const char* Hint;
  void (TForm_ZonaMenu::*Click)(TObject*);
};
// The order here is the order on screen, left to right and then down. ActionButtons reads exactly
// twelve entries by index, so its array size has to change along with this table, and a new button
// also needs its flag and its SetVisible call in the fill.
const TActionButton kActions[] = {
    {&TForm_ZonaMenu::BTN_Spy, "BTN_Spy", "[Buttons].BTN_Spy.Text", "[Form_ZonaMenu].BTNHint1",
     &TForm_ZonaMenu::BTN_SpyClick},
    {&TForm_ZonaMenu::BTN_Diplomacy, "BTN_Diplomacy", "[Buttons].BTN_Diplomacy.Text", "[Form_ZonaMenu].BTNHint2",
     &TForm_ZonaMenu::BTN_DiplomacyClick},
    {&TForm_ZonaMenu::BTN_Market, "BTN_Market", "[Buttons].BTN_Market.Text", "[Form_ZonaMenu].BTNHint3",
     &TForm_ZonaMenu::BTN_MarketClick},
    {&TForm_ZonaMenu::BTN_SearchArts, "BTN_SearchArts", "[Buttons].BTN_SearchArts.Text", "[Form_ZonaMenu].BTNHint4",
     &TForm_ZonaMenu::BTN_SearchArtsClick},
    {&TForm_ZonaMenu::BTN_KillMutants, "BTN_KillMutants", "[Buttons].BTN_KillMutants.Text",
     "[Form_ZonaMenu].BTNHint5", &TForm_ZonaMenu::BTN_KillMutantsClick},
    {&TForm_ZonaMenu::BTN_War, "BTN_War", "[Buttons].BTN_War.Text", "[Form_ZonaMenu].BTNHint6",
     &TForm_ZonaMenu::BTN_WarClick},
    {&TForm_ZonaMenu::BTN_ArmyMove, "BTN_ArmyMove", "[Buttons].BTN_ArmyMove.Text", "[Form_ZonaMenu].BTNHint7",
     &TForm_ZonaMenu::BTN_ArmyMoveClick},
    {&TForm_ZonaMenu::BTN_BuyUnits, "BTN_BuyUnits", "[Buttons].BTN_BuyUnits.Text", "[Form_ZonaMenu].BTNHint8",
     &TForm_ZonaMenu::BTN_BuyUnitsClick},
    {&TForm_ZonaMenu::BTN_PsyControl, "BTN_PsyControl", "[Buttons].BTN_PsyControl.Text", "[Form_ZonaMenu].BTNHint9",
     &TForm_ZonaMenu::BTN_PsyControlClick},
    {&TForm_ZonaMenu::BTN_Buildings, "BTN_Buildings", "[Buttons].BTN_Buildings.Text", "[Form_ZonaMenu].BTNHint10",
     &TForm_ZonaMenu::BTN_BuildingsClick},
    {&TForm_ZonaMenu::BTN_LeaveZone, "BTN_LeaveZone", "[Buttons].BTN_LeaveZone.Text", "[Form_ZonaMenu].BTNHint11",
     &TForm_ZonaMenu::BTN_LeaveZoneClick},
    {&TForm_ZonaMenu::BTN_Rebase, "BTN_Rebase", "[Buttons].BTN_Rebase.Text", "[Form_ZonaMenu].BTNHint12",
     &TForm_ZonaMenu::BTN_RebaseClick},
};

// The "?" of a detail the viewer may not see.
constexpr const char* kUnknown = "?";

bool Visible(TCGButton* AButton) { return AButton->Visible(); }

// The screen an opener serves, when the button needs one; the market's depends on the viewer.
bool NeedsOpener(const TForm_ZonaMenu& AMenu, const TCGButton* AButton, TZoneMenuOpener& AWhich) {
  // AWhich is written only when the result is true; callers must not read it otherwise. The market
  // leads to the player's own trader choice in an own zone and to the other side's trader
  // elsewhere, so the viewer must be settled before this is asked.
  if (AButton == AMenu.BTN_Diplomacy) AWhich = TZoneMenuOpener::zmoDiplomacy;
  else if (AButton == AMenu.BTN_Buildings) AWhich = TZoneMenuOpener::zmoBuildings;
  else if (AButton == AMenu.BTN_BuyUnits) AWhich = TZoneMenuOpener::zmoBuyUnits;
  else if (AButton == AMenu.BTN_Market)
    AWhich = AMenu.Viewer() == TZoneViewer::zvOwner ? TZoneMenuOpener::zmoSelectTrader : TZoneMenuOpener::zmoOtherTrader;
  else
    return false;
  return true;
}

}  // namespace zonamenu

// ---- pure rules --------------------------------------------------------------------------

TZoneMenuButtons ZoneMenuButtons(const TZoneMenuFacts& F) {
  // Works on the facts alone, with no lobby, lock or control involved. Only flags named in the
  // viewer's case are set; the rest keep the defaults of TZoneMenuButtons.
  TZoneMenuButtons b;
  switch (F.Viewer) {
    case TZoneViewer::zvSpectator:
      b.Buildings = F.ExtendedJudge;
      b.VisibleOwner = true;
      b.Details = F.ExtendedJudge;
      return b;  // a spectator's buttons do not follow the turn
    case TZoneViewer::zvOwner:
      b.Market = true;
      b.War = F.AttackFrom;
      b.ArmyMove = F.ArmyMove;
      b.Buildings = true;
      // The main base can be neither left nor chosen again as the main base, so both buttons
      // disappear there; another zone offers the move only if it qualifies as a base.
      b.LeaveZone = !F.MainBase;
      b.Rebase = !F.MainBase && F.CanBeMainBase;
      // Searching by hand is pointless to offer once the rule for the maximal automatic search is
      // active, even where the zone itself would allow it.
      b.SearchArts = F.ManualSearch && !F.MaxAutoSearchRule;
      b.BuyUnits = true;
      b.KillMutants = true;
      b.PsyControl = F.SwitchablePsy;
      b.VisibleOwner = true;
      b.Details = true;
      break;
    case TZoneViewer::zvOther:
      // Diplomacy and trade need a zone in the viewer's sight, like the owner's name. Spying is
      // offered without that condition, so it is the one action left in a zone hidden from the
      // viewer.
      b.Diplomacy = F.VisibleToViewer;
      b.Spy = true;
      b.Market = F.VisibleToViewer;
      b.VisibleOwner = F.VisibleToViewer;
      break;
    case TZoneViewer::zvNobody:
      b.VisibleOwner = F.VisibleToViewer;
      // With nobody active there is no action to take away, so the read-only step below is
      // skipped.
      return b;
  }
  // A player whose input the lobby does not take now only watches.
  if (F.ReadOnly) {
    // The two flags about what may be seen are saved before the reset, because losing the right to
    // act must not hide information: an owner who is only watching still sees the figures, but no
    // action button.
    const bool owner = b.VisibleOwner, details = b.Details;
    b = TZoneMenuButtons();
    b.VisibleOwner = owner;
    b.Details = details;
  }
  return b;
}

// Picks the text by comparing the troops with the number needed to hold the mutants. With a need
// of 10, 0 troops give FT_1, 9 give FT_12, 19 give FT_13 (19 / 10 is 1 in whole numbers) and 20
// give FT_14. The empty garrison has to be tested first, since 0 is also below the need. A need of
// 0 ends at FT_14, and the ANeed > 0 test also keeps the division from dividing by zero.
const char* GarrisonStatusKey(std::int32_t ANeed, std::int32_t ATroops) {
  if (ANeed > 0 && ATroops == 0) return "[Form_ZonaMenu].FT_1";
  if (ATroops < ANeed) return "[Form_ZonaMenu].FT_12";
  if (ANeed > 0 && ATroops / ANeed < 2) return "[Form_ZonaMenu].FT_13";
  return "[Form_ZonaMenu].FT_14";
}

// The two states are independent, so four texts are possible: working adds FT_10, not working
// FT_1, and an installed device appends FT_11 to either. The two parts are joined with no
// separator, so any space between them has to come from the language texts.
std::string BrainControlStatusText(bool AInstalled, bool AWorking) {
  if (AInstalled && AWorking) return GetTextFromFile("[Form_ZonaMenu].FT_10") + GetTextFromFile("[Form_ZonaMenu].FT_11");
  if (AInstalled) return GetTextFromFile("[Form_ZonaMenu].FT_1") + GetTextFromFile("[Form_ZonaMenu].FT_11");
  if (AWorking) return GetTextFromFile("[Form_ZonaMenu].FT_10");
  return GetTextFromFile("[Form_ZonaMenu].FT_1");
}

// Builds the hint from a title line, a line with the number of building places and one
// comma-separated list of bonuses. The battle bonuses come in pairs, attacker before defender,
// each with its own text key.
std::string TerrainHint(const TTypeLand& ATerrain) {
  const TBonusesList& bonuses = ATerrain.FullBonuses();
  const TBattleBonuses& attack = bonuses.BonusForAtackers();
  const TBattleBonuses& defence = bonuses.BonusForDefenders();
  const std::pair<const char*, std::int32_t> parts[] = {
      {"[Form_ZonaMenu].ZonaTypeLandHint2", bonuses.EnemySpyBonus},
      {"[Form_ZonaMenu].ZonaTypeLandHint3", bonuses.SearchArtsBonus},
      {"[Form_ZonaMenu].ZonaTypeLandHint4", attack.PVP},
      {"[Form_ZonaMenu].ZonaTypeLandHint5", defence.PVP},
      {"[Form_ZonaMenu].ZonaTypeLandHint6", attack.PVM},
      {"[Form_ZonaMenu].ZonaTypeLandHint7", defence.PVM},
      {"[Form_ZonaMenu].ZonaTypeLandHint8", attack.Range},
      {"[Form_ZonaMenu].ZonaTypeLandHint9", defence.Range},
  };
  std::string list;
  // A bonus of zero is left out, while a negative one is a real penalty and is listed.
  for (const auto& [key, value] : parts)
    if (value != 0) list = AddMessage(list, KeyWith(key, {value}), ", ");
  std::string hint = KeyWith("[Form_ZonaMenu].ZonaTypeLandHint0", {ATerrain.Title()}) + "\r" +
                     KeyWith("[Form_ZonaMenu].ZonaTypeLandHint1", {ATerrain.CountBuildings()});
  return AddMessage(hint, list, "\r");
}

// Walks round the map and returns the first other zone with the same owner, or 0 if AZone is out
// of range or the owner has no second zone. Owners are compared as pointers, so for an unowned
// zone the walk would find the next unowned one. The caller holds the lobby's read lock.
std::int32_t NextZoneOfOwner(const TGameData& AGame, std::int32_t AZone, bool AForward) {
  const std::int32_t count = AGame.ZonesCount();
  if (AZone < 1 || AZone > count) return 0;
  const TFractionData* owner = AGame.GetZoneData(AZone)->Owner();
  // Steps run from 1 to count - 1, so the starting zone itself is never returned. With 5 zones,
  // forward from 5 gives (4 + 1) % 5 + 1 = 1, and backward from 1 gives (0 + 4) % 5 + 1 = 5.
  // Adding count - step instead of subtracting step keeps the left side of % from going negative,
  // where C++ would give a negative remainder.
  for (std::int32_t step = 1; step < count; ++step) {
    // Round the map from AZone: k + step, or k - step, taken back into 1..count.
    const std::int32_t k = ((AZone - 1 + (AForward ? step : count - step)) % count) + 1;
    if (AGame.GetZoneData(k)->Owner() == owner) return k;
  }
  return 0;
}

// ---- the screen --------------------------------------------------------------------------

TForm_ZonaMenu::~TForm_ZonaMenu() {
  // Only the instance that the global pointer names may take the hooks down; another instance
  // going away must leave the live screen's connections alone. Form_World may already be gone,
  // hence its own test.
  if (Form_ZonaMenu == this) {
    Form_ZonaMenu = nullptr;
    ClearZoneMenuOpeners();
    ZoneWorldHooks() = TZoneWorldHooks();
    if (Form_World) {
      TWorldHooks& world = Form_World->Hooks();
      world.OpenZoneMenu = nullptr;
      world.OpenArmyMove = nullptr;
      world.OpenAttackPlan = nullptr;
    }
  }
}

void TForm_ZonaMenu::DesignLayout() {
  // Labels made through this helper share one hint line, L_Hint, and are white; the few in another
  // colour are recoloured after creation.
  const auto label = [this](const std::string& AName, const TRect& ABounds, const char* AFont = "fMain.fg14",
                            TAlignment AAlignment = taLeftJustify, bool AWrap = false) {
    TCGLabel* result = DesignLabel(AName, AFont, ABounds, AAlignment, clWhite, AWrap);
    result->SetAutoHint(L_Hint);
    return result;
  };
  // The hints (a terrain's bonuses, an ideology's description) take up to four lines, under the
  // actions' two rows.
  L_Hint->SetBounds(40, 548, kWidth - 80, 80);
  BTN_Left_Scroll_Zones = DesignHintedButton("BTN_Left_Scroll_Zones", Bounds(360, 9, 50, 50));
  BTN_Left_Scroll_Zones->OnClick = Handler(&TForm_ZonaMenu::BTN_Left_Scroll_ZonesClick);
  BTN_Right_Scroll_Zones = DesignHintedButton("BTN_Right_Scroll_Zones", Bounds(870, 9, 50, 50));
  BTN_Right_Scroll_Zones->OnClick = Handler(&TForm_ZonaMenu::BTN_Right_Scroll_ZonesClick);
  // The zone.
  Img_Logo_Zona = DesignImage("Img_Logo_Zona", Bounds(40, 70, 300, 200));
  L_NameAndLocationZone = label("L_NameAndLocationZone", Bounds(40, 276, 300, 54), "fMain.fg14", taCenter, true);
  L_DebugZoneIndex = label("L_DebugZoneIndex", Bounds(40, 334, 300, 24), "fMain.fgMin", taCenter);
  // The owner, the troops and the recruits.
  Img_Logo_Group = DesignImage("Img_Logo_Group", Bounds(380, 70, 100, 100));
  Img_Face_Leader = DesignImage("Img_Face_Leader", Bounds(490, 70, 100, 100));
  Img_Logo_Ideology = DesignImage("Img_Logo_Ideology", Bounds(600, 70, 100, 100));
  L_Fraction_GameName = label("L_Fraction_GameName", Bounds(380, 172, 440, 44), "fMain.fgCGBoldBig");
  Img_Recruits = DesignImage("Img_Recruits", Bounds(380, 268, 40, 40));
  // One column for each rank, 100 units apart from 430 to 730, troops above and recruits below.
  // The index is the rank's ordinal, which the fill relies on when it writes the counts and hints.
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 1);
    const std::int32_t left = 430 + static_cast<std::int32_t>(i) * 100;
    Img_MiniLogo_Unit[i] = DesignImage("Img_MiniLogo_Unit" + n, Bounds(left, 216, 40, 40));
    L_Count_Unit[i] = label("L_Count_Unit" + n, Bounds(left + 44, 224, 52, 26));
    Img_MiniLogo_Rec[i] = DesignImage("Img_MiniLogo_Rec" + n, Bounds(left, 268, 40, 40));
    L_Count_Rec[i] = label("L_Count_Rec" + n, Bounds(left + 44, 276, 52, 26));
  }
  // The zone's figures, one a row.
  const auto row = [&](TCGImage*& AImage, const char* AImageName, std::int32_t ARow) {
    // Rows are 48 units apart and hold a 40-unit icon; the returned value is 8 lower, which brings
    // a 26-unit label about level with the icon's middle. Row 3, for example, has its icon at 210
    // and its label at 218.
    const std::int32_t top = 66 + ARow * 48;
    AImage = DesignImage(AImageName, Bounds(860, top, 40, 40));
    return top + 8;
  };
  std::int32_t top = row(Img_ActiveMutants, "Img_ActiveMutants", 0);
  L_Active_Mutants_Count = label("L_Active_Mutants_Count", Bounds(908, top, 330, 26));
  top = row(Img_SpawnArts, "Img_SpawnArts", 1);
  L_SpawnArts = label("L_SpawnArts", Bounds(908, top, 330, 26));
  top = row(Img_CountStepsAtherSearch, "Img_CountStepsAtherSearch", 2);
  L_CountStepsAtherSearch = label("L_CountStepsAtherSearch", Bounds(908, top, 330, 26));
  top = row(Img_Garrison, "Img_Garrison", 3);
  L_Garrison = label("L_Garrison", Bounds(908, top, 150, 26));
  L_Garrison->SetColor(clSilver);
  // A status too long for one line wraps onto a second, the row's height centred on its icon.
  L_Garrison_Status =
      label("L_Garrison_Status", Bounds(1060, top - 12, 200, 48), "fMain.fg14", taLeftJustify, true);
  L_Garrison_Status->SetLayout(tlCenter);
  top = row(Img_PlacesForBuilds, "Img_PlacesForBuilds", 4);
  L_PlacesForBuilds_Status = label("L_PlacesForBuilds_Status", Bounds(908, top, 330, 26));
  top = row(Img_Enclaves, "Img_Enclaves", 5);
  // This row holds two lines: the position from 306 to 330 and the main base mark right below it,
  // so both offsets have to move together.
  L_Enclaves_Status = label("L_Enclaves_Status", Bounds(908, top - 8, 330, 24));
  L_MainBase = label("L_MainBase", Bounds(908, top + 16, 330, 22), "fMain.fgMin");
  L_MainBase->SetColor(0x70C4EC);  // gold
  top = row(Img_BrainControl, "Img_BrainControl", 6);
  L_BrainControl_Status = label("L_BrainControl_Status", Bounds(908, top - 8, 360, 40), "fMain.fgMin",
                                taLeftJustify, true);
  // The actions; LayoutActions packs the visible ones.
  for (const zonamenu::TActionButton& action : zonamenu::kActions) {
    // The buttons are all created at the same spot and overlap until LayoutActions has run.
    TCGButton* button = DesignHintedButton(action.Name, Bounds(40, zonamenu::kActionTop, zonamenu::kActionWidth, 50));
    button->OnClick = Handler(action.Click);
    this->*action.Field = button;
  }
}

std::array<TCGButton*, 12> TForm_ZonaMenu::ActionButtons() const {
  std::array<TCGButton*, 12> result{};
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = this->*zonamenu::kActions[i].Field;
  return result;
}

// Zone 0 or a number the game doesn't have leaves the screen unopened. Texts and pictures are set
// first, then the zone's data, and only then is the screen shown, so it never appears with the
// previous zone's figures.
void TForm_ZonaMenu::ShowZonaInfo(std::int32_t AZona) {
  if (AZona == 0) return;
  TZoneData* zone = ZoneOfGame(AZona);
  if (!zone) return;
  InicializationStatic();
  InicializationDynamicDepedenceObj(zone);
  ShowModal(true);
}

// Sets what does not depend on the zone. It uses the controls DesignLayout made, so that has to
// come first. The texts are read again at each opening.
void TForm_ZonaMenu::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "ZonaInfo-Fon", "");
  const std::pair<TCGImage*, const char*> pictures[] = {
      {Img_ActiveMutants, "ActiveMutants-Icon"},
      {Img_Recruits, "Recruits-Icon"},
      {Img_CountStepsAtherSearch, "CountStepsAtherSearch-Icon"},
      {Img_SpawnArts, "SpawnArts-Icon"},
      {Img_BrainControl, "BrainControl-Icon"},
      {Img_Garrison, "Garrison-Icon"},
      {Img_Enclaves, "Enclaves-Icon"},
      {Img_PlacesForBuilds, "PlacesForBuilds-Icon"},
  };
  for (const auto& [image, name] : pictures) image->SetPicture(ElementPicture(name).Get());
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string name = "Unit" + std::to_string(i + 1) + "-Icon";
    Img_MiniLogo_Unit[i]->SetPicture(ElementPicture(name).Get());
    Img_MiniLogo_Rec[i]->SetPicture(ElementPicture(name).Get());
  }
  StyleButtonPictures(*BTN_Left_Scroll_Zones, "ArrowLeft");
  StyleButtonPictures(*BTN_Right_Scroll_Zones, "ArrowRight");
  for (const zonamenu::TActionButton& action : zonamenu::kActions) {
    TCGButton& button = *(this->*action.Field);
    StandardButtonPictures(button);
    button.SetCaption(GetTextFromFile(action.Caption));
    button.SetHint(GetTextFromFile(action.Hint));
  }
  L_Garrison->SetCaption(GetTextFromFile("[Form_ZonaMenu].Text1"));
  const std::pair<TCGControl*, const char*> hints[] = {
      {Img_BrainControl, "[Form_ZonaMenu].FHint9"},
      {Img_ActiveMutants, "[Form_ZonaMenu].FHint10"},
      {Img_Recruits, "[Form_ZonaMenu].FHint11"},
      {Img_CountStepsAtherSearch, "[Form_ZonaMenu].FHint12"},
      {Img_SpawnArts, "[Form_ZonaMenu].FHint13"},
      {Img_Logo_Group, "[Form_ZonaMenu].FHint14"},
      {L_Fraction_GameName, "[Form_ZonaMenu].FHint15"},
      {Img_Garrison, "[Form_ZonaMenu].FHint16"},
      {Img_PlacesForBuilds, "[Form_ZonaMenu].FHint17"},
      {BTN_Left_Scroll_Zones, "[Form_ZonaMenu].FHint18"},
      {BTN_Right_Scroll_Zones, "[Form_ZonaMenu].FHint19"},
  };
  for (const auto& [control, key] : hints) control->SetHint(GetTextFromFile(key));
}

// Collects what the button rules need. It takes no lock itself: its callers here hold the lobby's
// read lock, and the zone and fraction data it reads must not change meanwhile. Without a lobby
// the default facts are returned.
TZoneMenuFacts TForm_ZonaMenu::Facts(const TZoneData& AZone) const {
  TZoneMenuFacts facts;
  TLobbyBase* lobby = FractionLobby();
  if (!lobby) return facts;
  const TScenarioSettingsInfo& constants = AZone.Game().Constants();
  const TFractionData* viewer = lobby->GetActivePlayer();
  facts.ExtendedJudge = lobby->IsExtendedJudge();
  facts.ReadOnly = lobby->IsReadOnly();
  // The judge is tested before the active player, so a judge counts as a spectator whether or not
  // a fraction is active at that moment.
  if (lobby->GetActivePlayerIsJudge())
    facts.Viewer = TZoneViewer::zvSpectator;
  else if (!viewer)
    facts.Viewer = TZoneViewer::zvNobody;
  else
    facts.Viewer = AZone.Owner() == viewer ? TZoneViewer::zvOwner : TZoneViewer::zvOther;
  // With no fraction to look through, the fog of war setting decides: no fog means the zone is
  // open to see.
  facts.VisibleToViewer = viewer ? AZone.IsVisibleFor(*viewer) : !constants.FogOfWar();
  facts.MainBase = viewer && viewer->MainZone() == &AZone;
  facts.CanBeMainBase = AZone.CanBeMainBase();
  facts.AttackFrom = AZone.IsEnabledAttackingFrom();
  facts.ArmyMove = AZone.IsEnabledArmyMove();
  facts.ManualSearch = AZone.IsEnabledManualSearch();
  facts.MaxAutoSearchRule = viewer && GetCheckActiveRuleFractionBool(*viewer, constants.IndexRuleForMaxAutoSearchArts());
  const std::int32_t index = AZone.ZoneIndex();
  // The switch is offered if at least one of the two devices meets all three conditions: the
  // scenario uses it, it is tied to this zone, and the scenario lets players change its state.
  facts.SwitchablePsy =
      (constants.BrainPsy() && GetBrainPsyInThisZonaBasedBool(constants, index) &&
       constants.BrainPsyPlayerCanChangeStatus()) ||
      (constants.BrainMixer() && GetBrainMixerInThisZonaBasedBool(constants, index) &&
       constants.BrainMixerPlayerCanChangeStatus());
  return facts;
}

// Works the right out anew instead of reading FButtons, which dates from the last fill; a
// notification can arrive after the active player has changed. It takes and releases the read lock
// itself, so the handlers call it before taking their own. A true result also means that the lobby
// and FZone exist, which is why they then use both without a test.
bool TForm_ZonaMenu::DetailsShown() const {
  TLobbyBase* lobby = FractionLobby();
  if (!lobby || !FZone) return false;
  TLobbyReadLock lock(*lobby);
  return ZoneMenuButtons(Facts(*FZone)).Details;
}

void TForm_ZonaMenu::InicializationDynamicDepedenceObj(TZoneData* AZone) {
  // Must be set before anything else, since the handlers called below ignore a zone that is not
  // FZone.
  FZone = AZone;
  Img_Enclaves->SetHint("");
  TLobbyBase* lobby = FractionLobby();
  if (!lobby || !AZone) return;
  {
    // The first locked part ends before the handlers run, because each of them takes the read lock
    // for itself; the lock is taken again afterwards for the rest.
    TLobbyReadLock lock(*lobby);
    const TZoneData& zone = *AZone;
    const TZoneMenuFacts facts = Facts(zone);
    FViewer = facts.Viewer;
    // Kept for the whole fill: ShowDetails, ShowOwner and the button visibility read these flags,
    // so they have to be decided before any of them.
    FButtons = ZoneMenuButtons(facts);
    if (const TFractionData* owner = zone.Owner())
      for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
        const std::string& title = owner->UnitTemplates(rank).Title;
        const auto i = static_cast<std::size_t>(Ord(rank));
        Img_MiniLogo_Unit[i]->SetHint(KeyWith("[Common_Strings].MiniIcon_Unit_Rang", {title}));
        Img_MiniLogo_Rec[i]->SetHint(KeyWith("[Common_Strings].MiniIcon_Unit_Recruit", {title}));
      }
    // With a single zone there is nowhere to scroll to, and an unowned zone has no owner whose
    // zones could be followed.
    const bool several = zone.Owner() && zone.Owner()->ZonesCount() > 1;
    BTN_Left_Scroll_Zones->SetVisible(several);
    BTN_Right_Scroll_Zones->SetVisible(several);
  }
  // The event handlers double as the fill, so a figure is computed in one place only. They ignore
  // the game argument, which is why nullptr will do.
  OnActiveMutantsPercentChanged(nullptr, AZone);
  OnZoneBuildingsCountChanged(nullptr, AZone);
  OnZoneTroopsCountChanged(nullptr, AZone);
  OnLastArtifactSearchChanged(nullptr, AZone);
  LoadInfoOfBrainControlStatusForZona();
  {
    TLobbyReadLock lock(*lobby);
    const TZoneData& zone = *AZone;
    // Visibility has to be settled before LayoutActions, which gives a place only to the visible
    // buttons.
    BTN_Diplomacy->SetVisible(FButtons.Diplomacy);
    BTN_Spy->SetVisible(FButtons.Spy);
    BTN_Market->SetVisible(FButtons.Market);
    BTN_War->SetVisible(FButtons.War);
    BTN_ArmyMove->SetVisible(FButtons.ArmyMove);
    BTN_Buildings->SetVisible(FButtons.Buildings);
    BTN_LeaveZone->SetVisible(FButtons.LeaveZone);
    BTN_Rebase->SetVisible(FButtons.Rebase);
    BTN_SearchArts->SetVisible(FButtons.SearchArts);
    BTN_BuyUnits->SetVisible(FButtons.BuyUnits);
    BTN_KillMutants->SetVisible(FButtons.KillMutants);
    BTN_PsyControl->SetVisible(FButtons.PsyControl);
    ShowDetails(zone);
    ShowOwner(zone);
    Img_Logo_Zona->SetHint(zone.ZoneInfo().TerrainType() ? TerrainHint(*zone.ZoneInfo().TerrainType()) : std::string());
    L_Form->SetCaption(GetTextFromFile("[Form_ZonaMenu].TitleText"));
    L_NameAndLocationZone->SetCaption(KeyWith("[Form_ZonaMenu].LT_1", {ZoneTitle(&zone), LocationTitle(&zone)}));
    Img_Logo_Zona->SetPicture(GetZoneWithBorder(zone.ZoneInfo().Image()).Get());
    L_DebugZoneIndex->SetCaption(
        GetDebugStatus() ? KeyWith("[Form_ZonaMenu].LT_2", {IntToStr(zone.ZoneIndex())}) : std::string());
  }
  LayoutActions();
}

// Fills the figures that only the owner or an extended judge may see, or puts "?" in their place.
// The remaining detail figures belong to the notification handlers, which ask DetailsShown on
// their own.
void TForm_ZonaMenu::ShowDetails(const TZoneData& AZone) {
  if (!FButtons.Details) {
    L_SpawnArts->SetCaption(zonamenu::kUnknown);
    for (TCGLabel* label : L_Count_Rec) label->SetCaption(zonamenu::kUnknown);
    L_Enclaves_Status->SetCaption(zonamenu::kUnknown);
    // Left empty rather than "?", since a mark here would already tell that something about a main
    // base is being held back.
    L_MainBase->SetCaption("");
    Img_Enclaves->SetHint(GetTextFromFile("[Form_ZonaMenu].FHint2"));
    return;
  }
  const TFractionData* owner = AZone.Owner();
  L_SpawnArts->SetCaption(AZone.ZoneInfo().GetArtifactsText());
  const TRecruits recruits = AZone.GetRecruits();
  // The owner's upgrade adds to each rank that has recruits at all. With a bonus of 2, a rank with
  // 3 recruits shows 5, while a rank with none stays at 0.
  const std::int32_t comming = owner ? owner->GetSummaBonusOfUpgrade("UpRecruitsCountComming") : 0;
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    TCGLabelHelper::SetValue(*L_Count_Rec[static_cast<std::size_t>(Ord(rank))],
                             recruits[rank] < 1 ? 0 : CheckedAdd(recruits[rank], comming));
  ShowEnclave(AZone);
  const std::pair<bool, const char*> rules[] = {
      {AZone.IsEnabledAutoSearch(), "[Common_Strings].RuleEnclave1"},
      {AZone.IsEnabledManualSearch(), "[Common_Strings].RuleEnclave2"},
      {AZone.IsEnabledBuilding(), "[Common_Strings].RuleEnclave3"},
      {AZone.IsEnabledAttackingFrom(), "[Common_Strings].RuleEnclave4"},
      {AZone.IsEnabledArmyMove(), "[Common_Strings].RuleEnclave5"},
      {AZone.IsEnabledRecruting(), "[Common_Strings].RuleEnclave6"},
  };
  // Collects only what the zone forbids; if nothing is forbidden the hint says so with its own
  // text instead of an empty list.
  std::string disabled;
  for (const auto& [enabled, key] : rules)
    if (!enabled) disabled = AddMessage(disabled, GetTextFromFile(key), ", ");
  Img_Enclaves->SetHint(disabled.empty() ? GetTextFromFile("[Form_ZonaMenu].FHint1")
                                         : KeyWith("[Form_ZonaMenu].LHint1", {disabled}));
}

// Also called alone when a fraction's enclaves change, so it must set both labels completely and
// not count on an earlier fill.
void TForm_ZonaMenu::ShowEnclave(const TZoneData& AZone) {
  static constexpr const char* kPositions[] = {"[Form_ZonaMenu].FT_17", "[Form_ZonaMenu].FT_18",
                                               "[Form_ZonaMenu].FT_19", "[Form_ZonaMenu].FT_20"};
  const TFractionData* owner = AZone.Owner();
  // The position's ordinal indexes the four texts, so they must keep the order of that
  // enumeration, and a new position needs a text here.
  L_Enclaves_Status->SetCaption(GetTextFromFile(kPositions[Ord(AZone.Position())]));
  L_MainBase->SetCaption("");
  // The owner's main base replaces the position text just set and adds the gold line; the line was
  // cleared above so that it does not stay from another zone.
  if (owner && owner->MainZone() == &AZone) {
    L_MainBase->SetCaption(GetTextFromFile("[Form_ZonaMenu].FT_16"));
    L_Enclaves_Status->SetCaption(GetTextFromFile("[Form_ZonaMenu].FT_22"));
  }
}

void TForm_ZonaMenu::ShowOwner(const TZoneData& AZone) {
  const TFractionData* owner = AZone.Owner();
  // A hidden owner and no owner at all take the same branch and look the same here. The test also
  // lets the code below use owner without checking it again.
  if (!FButtons.VisibleOwner || !owner) {
    Img_Logo_Group->SetPicture(ElementPicture("Incognito-Logo").Get());
    Img_Logo_Ideology->SetPicture(ElementPicture("Incognito-Logo").Get());
    Img_Face_Leader->SetPicture(GetPortraitWithBorder(GetWayForStaticImg("Incognito-Leader")).Get());
    Img_Face_Leader->SetHint(GetTextFromFile("[Common_Strings].Unknown"));
    Img_Logo_Ideology->SetHint("");
    L_Fraction_GameName->SetCaption(zonamenu::kUnknown);
    return;
  }
  Img_Logo_Group->SetPicture(GetTexture(owner->Icon(), {}, ":active:\\").Get());
  if (const TLeaderInfo* leader = owner->Leader()) {
    Img_Face_Leader->SetPicture(GetPortraitWithBorder(leader->Image()).Get());
    Img_Face_Leader->SetHint(
        KeyWith("[Common_Strings].StatsHint0", {leader->Title(), "\r", owner->GenerateDescription(*leader, ", ")}));
  }
  if (const TIdeologyInfo* ideology = owner->Ideology()) {
    Img_Logo_Ideology->SetPicture(GetTexture(ideology->Image(), {}, ":active:\\").Get());
    Img_Logo_Ideology->SetHint(ideology->Title() + "\r" + owner->GenerateDescription(*ideology, ", "));
  }
  L_Fraction_GameName->SetCaption(FractionName(owner));
}

// Shown to any viewer, with no look at the detail rights. The two devices are combined with "or":
// if one is tied to the zone but switched off and the other is working here, the zone reads as
// both installed and working.
void TForm_ZonaMenu::LoadInfoOfBrainControlStatusForZona() {
  TLobbyBase* lobby = FractionLobby();
  if (!lobby || !FZone) return;
  TLobbyReadLock lock(*lobby);
  const TGameData& game = FZone->Game();
  const TScenarioSettingsInfo& constants = game.Constants();
  const std::int32_t index = FZone->ZoneIndex();
  bool installed = false, working = false;
  if (constants.BrainPsy()) {
    installed = GetBrainPsyInThisZonaBasedBool(constants, index);
    working = constants.BrainPsyWorkForZona(index) && game.BrainPsyAtive();
  }
  if (constants.BrainMixer()) {
    installed = installed || GetBrainMixerInThisZonaBasedBool(constants, index);
    working = working || (constants.BrainMixerWorkForZona(index) && game.BrainMixerActive());
  }
  L_BrainControl_Status->SetCaption(BrainControlStatusText(installed, working));
}

// Packs the visible buttons into centred rows of up to five. Seven buttons give a row of 5, 1232
// units wide, and a row of 2, 2 * 240 + 8 = 488 wide, each centred on its own. An owner can have
// ten at most, which fills two rows and ends above the hint line.
void TForm_ZonaMenu::LayoutActions() {
  std::vector<TCGButton*> shown;
  for (TCGButton* button : ActionButtons())
    if (zonamenu::Visible(button)) shown.push_back(button);
  const auto count = static_cast<std::int32_t>(shown.size());
  // The designed places, at the frame's scale (the interface may run at 80 %).
  const auto scaled = [this](std::int32_t AValue) { return MulDiv(AValue, Width(), kWidth); };
  for (std::int32_t i = 0; i < count; ++i) {
    // Whole-number division finds the row: for i = 6 it is 6 / 5 * 5 = 5, so with seven buttons
    // min(5, 7 - 5) = 2 stand in that row.
    const std::int32_t rowStart = i / zonamenu::kActionsPerRow * zonamenu::kActionsPerRow;
    const std::int32_t inRow = std::min(zonamenu::kActionsPerRow, count - rowStart);
    const std::int32_t width = inRow * zonamenu::kActionWidth + (inRow - 1) * zonamenu::kActionGap;
    TCGButton& button = *shown[static_cast<std::size_t>(i)];
    button.SetLeft(scaled((kWidth - width) / 2 + (i - rowStart) * (zonamenu::kActionWidth + zonamenu::kActionGap)));
    // Rows are 58 apart, a 50-unit button and the 8-unit gap, so they start at 420 and 478. Places
    // are worked out in design units and scaled last, which keeps rounding errors from adding up
    // along a row.
    button.SetTop(scaled(zonamenu::kActionTop + i / zonamenu::kActionsPerRow * 58));
    TZoneMenuOpener which{};
    // A button is usable if it needs no opener or its opener is registered. War and army move need
    // the map's target selection instead, which comes with the world screen's hooks.
    const bool served = !zonamenu::NeedsOpener(*this, &button, which) || ZoneMenuOpener(which);
    const bool targets = (&button != BTN_War && &button != BTN_ArmyMove) || ZoneWorldHooks().SetGBModeView;
    if (served && targets) {
      // The same button may have been marked as coming later in an earlier layout, so its state,
      // font and pictures are set again here, not just left alone.
      button.SetEnabled(true);
      StyleButton(button, button.Font());
      StandardButtonPictures(button);
    } else {
      ShowAsComingLater(button);
    }
  }
}

// ---- notifications -----------------------------------------------------------------------

void TForm_ZonaMenu::OnOpening() {
  // The game is remembered because the unsubscribing has to reach the same object, and the current
  // game may be another one by then.
  FSubscribed = ZoneScreensGame();
  if (!FSubscribed) return;
  FSubscribed->OnActiveMutantsPercentChanged().Subscribe(this, &TForm_ZonaMenu::OnActiveMutantsPercentChanged);
  FSubscribed->OnLastArtifactSearchChanged().Subscribe(this, &TForm_ZonaMenu::OnLastArtifactSearchChanged);
  FSubscribed->OnZoneTroopsCountChanged().Subscribe(this, &TForm_ZonaMenu::OnZoneTroopsCountChanged);
  FSubscribed->OnZoneBuildingsCountChanged().Subscribe(this, &TForm_ZonaMenu::OnZoneBuildingsCountChanged);
  FSubscribed->OnZoneOwnerChanged().Subscribe(this, &TForm_ZonaMenu::OnZoneOwnerChanged);
  FSubscribed->OnEnclaveFractionChanged().Subscribe(this, &TForm_ZonaMenu::OnEnclaveChanged);
}

void TForm_ZonaMenu::OnClosing() {
  // A game that went meanwhile took its lists along.
  if (FSubscribed && FSubscribed == ZoneScreensGame()) {
    FSubscribed->OnActiveMutantsPercentChanged().Unsubscribe(this, &TForm_ZonaMenu::OnActiveMutantsPercentChanged);
    FSubscribed->OnLastArtifactSearchChanged().Unsubscribe(this, &TForm_ZonaMenu::OnLastArtifactSearchChanged);
    FSubscribed->OnZoneTroopsCountChanged().Unsubscribe(this, &TForm_ZonaMenu::OnZoneTroopsCountChanged);
    FSubscribed->OnZoneBuildingsCountChanged().Unsubscribe(this, &TForm_ZonaMenu::OnZoneBuildingsCountChanged);
    FSubscribed->OnZoneOwnerChanged().Unsubscribe(this, &TForm_ZonaMenu::OnZoneOwnerChanged);
    FSubscribed->OnEnclaveFractionChanged().Unsubscribe(this, &TForm_ZonaMenu::OnEnclaveChanged);
  }
  FSubscribed = nullptr;
}

void TForm_ZonaMenu::OnActiveMutantsPercentChanged(TGameData*, TZoneData* AZone) {
  // Events come for the whole map, so those of other zones are dropped here and in the other zone
  // handlers; the second test covers a null zone arriving while none is shown.
  if (AZone != FZone || !FZone) return;
  if (!DetailsShown()) return L_Active_Mutants_Count->SetCaption(zonamenu::kUnknown);
  TLobbyReadLock lock(*FractionLobby());
  TCGLabelHelper::SetValue(*L_Active_Mutants_Count, FZone->ActiveMutantsPercent());
}

// Shows how many steps ago the last search was: at step 12 with the last search in step 9 it reads
// 3. A zone without artifacts gets a text instead, as the number would mean nothing there.
void TForm_ZonaMenu::OnLastArtifactSearchChanged(TGameData*, TZoneData* AZone) {
  if (AZone != FZone || !FZone) return;
  if (!DetailsShown()) return L_CountStepsAtherSearch->SetCaption(zonamenu::kUnknown);
  TLobbyReadLock lock(*FractionLobby());
  if (FZone->ZoneInfo().Artifacts().Empty())
    L_CountStepsAtherSearch->SetCaption(GetTextFromFile("[Form_ZonaMenu].FT_1"));
  else
    TCGLabelHelper::SetValue(*L_CountStepsAtherSearch,
                             CheckedSub(FZone->Game().CurrentStep(), FZone->LastArtifactSearch()));
}

void TForm_ZonaMenu::OnZoneBuildingsCountChanged(TGameData*, TZoneData* AZone) {
  if (AZone != FZone || !FZone) return;
  if (!DetailsShown()) return L_PlacesForBuilds_Status->SetCaption(zonamenu::kUnknown);
  TLobbyReadLock lock(*FractionLobby());
  const TTypeLand* terrain = FZone->ZoneInfo().TerrainType();
  // Reads as built over available, "2/5" for two buildings on five places; a zone without a
  // terrain type counts as having 0 places.
  L_PlacesForBuilds_Status->SetCaption(Format("%d/%d", FZone->BuildsCount(), terrain ? terrain->CountBuildings() : 0));
}

void TForm_ZonaMenu::OnZoneTroopsCountChanged(TGameData*, TZoneData* AZone) {
  if (AZone != FZone || !FZone) return;
  // The garrison status is hidden together with the counts, since its text alone would reveal
  // roughly how many troops are there.
  if (!DetailsShown()) {
    for (TCGLabel* label : L_Count_Unit) label->SetCaption(zonamenu::kUnknown);
    L_Garrison_Status->SetCaption(zonamenu::kUnknown);
    return;
  }
  TLobbyReadLock lock(*FractionLobby());
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    TCGLabelHelper::SetValue(*L_Count_Unit[static_cast<std::size_t>(Ord(rank))], FZone->Troops()[rank]);
  L_Garrison_Status->SetCaption(
      GetTextFromFile(GarrisonStatusKey(FZone->NeedUnitsForBlockUpActiveMutants(), FZone->GetTroopsCount())));
}

// A new owner can change the viewer's role, and with it the buttons, rights and figures, so the
// screen is filled again as a whole. The static part does not depend on the owner and is left as
// it is.
void TForm_ZonaMenu::OnZoneOwnerChanged(TGameData*, TZoneData* AZone) {
  if (AZone != FZone || !FZone) return;
  InicializationDynamicDepedenceObj(FZone);
}

// This event names a fraction, not a zone, so it matters only if that fraction owns the zone
// shown. The next test lets through just the fraction's own player and an extended judge; without
// it the "?" of another viewer would be overwritten with the real position.
void TForm_ZonaMenu::OnEnclaveChanged(TGameData*, TFractionData* AFraction) {
  TLobbyBase* lobby = FractionLobby();
  if (!FZone || !lobby) return;
  TLobbyReadLock lock(*lobby);
  if (FZone->Owner() != AFraction) return;
  const bool judge = lobby->GetActivePlayerIsJudge() && lobby->IsExtendedJudge();
  if (!judge && AFraction != lobby->GetActivePlayer()) return;
  ShowEnclave(*FZone);
}

// ---- buttons -----------------------------------------------------------------------------

void TForm_ZonaMenu::OpenFor(TZoneMenuOpener AWhich) {
  // Passes the zone on by number. A missing opener does nothing beyond the sound; LayoutActions
  // has already shown such a button as coming later.
  PlayClickSound();
  const TZoneOpener& open = ZoneMenuOpener(AWhich);
  if (open && FZone) open(FZone->ZoneIndex());
}

void TForm_ZonaMenu::BTN_DiplomacyClick(TObject*) { OpenFor(TZoneMenuOpener::zmoDiplomacy); }

void TForm_ZonaMenu::BTN_BuildingsClick(TObject*) { OpenFor(TZoneMenuOpener::zmoBuildings); }

void TForm_ZonaMenu::BTN_BuyUnitsClick(TObject*) { OpenFor(TZoneMenuOpener::zmoBuyUnits); }

// Trade in another fraction's zone needs consent from both sides: first the viewer's general
// ability to trade, then the owner's willingness towards this viewer, each with its own refusal.
// An own zone skips both checks.
void TForm_ZonaMenu::BTN_MarketClick(TObject*) {
  TLobbyBase* lobby = FractionLobby();
  if (!lobby || !FZone) return;
  const char* refusal = nullptr;
  bool own = false;
  {
    TLobbyReadLock lock(*lobby);
    const TFractionData* viewer = lobby->GetActivePlayer();
    const TFractionData* owner = FZone->Owner();
    if (!viewer || !owner) return;
    own = owner == viewer;
    if (!own && !viewer->CanTradeWithOther())
      refusal = "[Form_ZonaMenu].FT_21";
    else if (!own && !owner->GetCanTradeWith(*viewer))
      refusal = "[Form_ZonaMenu].FT_9";
  }
  // The message is shown after the lock's scope has ended, so the lobby is not held while the
  // player reads it. The click sound is played here only for a refusal, because OpenFor plays it
  // on the other path.
  if (refusal) {
    PlayClickSound();
    return ShowMessage(GetTextFromFile(refusal));
  }
  OpenFor(own ? TZoneMenuOpener::zmoSelectTrader : TZoneMenuOpener::zmoOtherTrader);
}

void TForm_ZonaMenu::BTN_SpyClick(TObject*) {
  PlayClickSound();
  if (FZone && Form_Spy) Form_Spy->Show(FZone->ZoneIndex(), true);
}

void TForm_ZonaMenu::BTN_SearchArtsClick(TObject*) {
  PlayClickSound();
  if (FZone && Form_SearchArts) Form_SearchArts->Show(FZone->ZoneIndex(), true);
}

void TForm_ZonaMenu::BTN_KillMutantsClick(TObject*) {
  PlayClickSound();
  if (FZone && Form_KillMutants) Form_KillMutants->Show(FZone->ZoneIndex(), true);
}

// Its texts are set before the zone's data, and both before it is shown. The menu's own closing is
// asked for only after ShowModal has returned, as with leaving and rebasing below.
void TForm_ZonaMenu::BTN_PsyControlClick(TObject*) {
  PlayClickSound();
  if (!FZone || !Form_PsyControl) return;
  Form_PsyControl->Inicialization();
  Form_PsyControl->InicializationDynamicDependenceObj(FZone->ZoneIndex());
  Form_PsyControl->ShowModal(true);
  CloseIfCurrent();
}

void TForm_ZonaMenu::BTN_LeaveZoneClick(TObject*) {
  PlayClickSound();
  if (!FZone || !Form_LeaveZone) return;
  Form_LeaveZone->Show(FZone->ZoneIndex(), true);
  CloseIfCurrent();
}

void TForm_ZonaMenu::BTN_RebaseClick(TObject*) {
  PlayClickSound();
  if (!FZone || !Form_Rebase) return;
  Form_Rebase->Show(FZone->ZoneIndex(), true);
  CloseIfCurrent();
}

// Hands over to the map, where the player picks the target of an attack or a move. Without a
// lobby, a zone or the map's hook nothing changes, so no hint panel is left behind for a selection
// that cannot start.
void TForm_ZonaMenu::SelectTarget(bool AAttack) {
  PlayClickSound();
  TLobbyBase* lobby = FractionLobby();
  const auto& select = ZoneWorldHooks().SetGBModeView;
  if (!lobby || !FZone || !select) return;
  if (Form_World) {
    Form_World->L_HintAction->SetCaption(GetTextFromFile(AAttack ? "[Form_World].FT_2" : "[Form_World].FT_1"));
    Form_World->HintActionPanel->SetVisible(true);
    Form_World->cgiFractionLogo->SetVisible(false);
  }
  {
    // The reachable zones are worked out from this zone before the map switches its mode, so the
    // selection starts with data for the right zone and the right kind of move. The lock covers
    // only this calculation.
    TLobbyReadLock lock(*lobby);
    if (AAttack)
      EnabledMoves.PrepareAttackArmyData(FZone->ZoneIndex());
    else
      EnabledMoves.PrepareMoveArmyData(FZone->ZoneIndex());
  }
  select(AAttack ? TGlobalMapViewMode::vmAttackSelect : TGlobalMapViewMode::vmMoveSelect);
  CloseIfCurrent();
}

void TForm_ZonaMenu::BTN_ArmyMoveClick(TObject*) { SelectTarget(false); }

void TForm_ZonaMenu::BTN_WarClick(TObject*) { SelectTarget(true); }

// Moves the open menu to the owner's neighbouring zone and takes the map along. Only the zone's
// data is filled again; ShowZonaInfo would also repeat the static part and the opening. If there
// is no other zone, everything stays as it is.
void TForm_ZonaMenu::ScrollTo(bool AForward) {
  PlayClickSound();
  TLobbyBase* lobby = FractionLobby();
  if (!lobby || !FZone) return;
  std::int32_t next = 0;
  {
    TLobbyReadLock lock(*lobby);
    next = NextZoneOfOwner(FZone->Game(), FZone->ZoneIndex(), AForward);
  }
  if (next == 0) return;
  if (Form_World) Form_World->MoveToZone(next);
  InicializationDynamicDepedenceObj(ZoneOfGame(next));
}

void TForm_ZonaMenu::BTN_Left_Scroll_ZonesClick(TObject*) { ScrollTo(false); }

void TForm_ZonaMenu::BTN_Right_Scroll_ZonesClick(TObject*) { ScrollTo(true); }

// ---- the program's screen ----------------------------------------------------------------

namespace zonamenu {

// The report's cells open the zone screens of their column.
void OpenFromReport(TReportCellAction AAction, std::int32_t AZone) {
  // Each screen is tested when the cell is clicked, so the report can keep this function even if
  // one of the screens does not exist.
  switch (AAction) {
    case TReportCellAction::rcaZoneMenu:
      if (Form_ZonaMenu) Form_ZonaMenu->ShowZonaInfo(AZone);
      break;
    case TReportCellAction::rcaKillMutants:
      if (Form_KillMutants) Form_KillMutants->Show(AZone, true);
      break;
    case TReportCellAction::rcaSearchArts:
      if (Form_SearchArts) Form_SearchArts->Show(AZone, true);
      break;
    case TReportCellAction::rcaBuyUnits:
      break;  // the buy-units screen takes its cell itself
    case TReportCellAction::rcaNoManualSearch:
      break;  // the report shows its message itself
  }
}

// The world screen's map opens the zone menu of a clicked zone and the screens of a chosen
// target; the zone screens reach the map's selection, the notification centre and the
// two-fraction window.
void JoinWorld(TForm_World& AWorld) {
  // The lambdas look up the global screen at each call and capture nothing, not even AWorld, so a
  // call after a screen has gone finds a null pointer instead of a dangling reference.
  TWorldHooks& world = AWorld.Hooks();
  world.OpenZoneMenu = [](std::int32_t AZone) {
    if (Form_ZonaMenu) Form_ZonaMenu->ShowZonaInfo(AZone);
  };
  world.OpenArmyMove = OpenArmyMove;
  world.OpenAttackPlan = OpenAtackPlan;
  TZoneWorldHooks& zone = ZoneWorldHooks();
  zone.SetGBModeView = [](TGlobalMapViewMode AMode) {
    if (Form_World) Form_World->SetGBModeView(AMode);
  };
  zone.IncrementEventNotifyCount = [] {
    if (Form_World) Form_World->IncrementEventNotifyCount();
  };
  zone.DecrementEventNotifyCount = [] {
    if (Form_World) Form_World->DecrementEventNotifyCount();
  };
  zone.ShowTwoFractionMessage = [](const TFractionData& AFrom, const TFractionData& ATo, const std::string& AType,
                                   const std::string& ATarget, const std::string& AMessage) {
    // Without the dialog window the message is dropped. The captions are written after both
    // initialisation calls and before ShowModal, so that the general setup cannot overwrite them
    // and the window opens with its texts in place.
    if (!Window_Dialog) return;
    Window_Dialog->Inicialization();
    Window_Dialog->InicializationDynamicDepedenceObj(AFrom, ATo);
    Window_Dialog->L_TypeMessage->SetCaption(AType);
    Window_Dialog->L_Target->SetCaption(ATarget);
    Window_Dialog->L_Message->SetCaption(AMessage);
    Window_Dialog->BTN_Next->SetVisible(true);
    Window_Dialog->ShowModal(true);
  };
}

}  // namespace zonamenu

// Joins only those screens that exist at this moment, so the report and the world screen have to
// be created before this one for their links to be set here.
TForm_ZonaMenu* CreateZonaMenu(TComponent* AOwner) {
  CreateScreen(AOwner, Form_ZonaMenu, "Form_ZonaMenu");
  if (Form_Report) Form_Report->OnOpenZoneScreen = zonamenu::OpenFromReport;
  if (Form_World) zonamenu::JoinWorld(*Form_World);
  return Form_ZonaMenu;
}

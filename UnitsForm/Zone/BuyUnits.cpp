/*
 * Runs the recruiting form of one zone, with a column for each of the four ranks. Show fills the
 * columns, binds the zone and then opens the form; OnOpening subscribes to the lobby's resource
 * notices and the game's troop notices, which keep the recruit and unit counts current until
 * OnClosing. Stocks of armor and weapons have no such notice here, so they are read again after
 * each purchase or disbanding. Clicks carry the rank in the sender's tag and become events for the
 * bound zone, provided that the active fraction owns it.
 */
#include "UnitsForm/Zone/BuyUnits.h"

#include <string>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Fraction/Report.h"
#include "UnitsForm/Zone/EconomyScreens.h"
#include "UnitsForm/Zone/Rearm.h"
#include "UnitsForm/Zone/ZoneLinks.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "UnitsWindow/MessageFrames.h"

TForm_BuyUnits* Form_BuyUnits = nullptr;

namespace buyunits {

// Distance between the left edges of two columns: with the margin of 15 they start at 15, 330, 645
// and 960.
constexpr std::int32_t kColumn = 315;

// Relies on the recruit resources following frNovice in the same order as the ranks: the rank with
// ordinal 2 gives the resource two places after frNovice. OnResourceChanged applies the reverse
// step, so both depend on this order.
TFractionResources RecruitsOf(TTypeRecruit ARank) {
  return static_cast<TFractionResources>(Ord(TFractionResources::frNovice) + Ord(ARank));
}

// Ranks count from 0 but names from 1: "Unit" with rank 0 gives "Unit1".
std::string Numbered(const char* APrefix, std::int32_t ARank) { return APrefix + std::to_string(ARank + 1); }

}  // namespace buyunits

// Ends the subscriptions of a form destroyed while open, so that no notice reaches a dead object.
// After a normal closing the remembered pointers are already null and the call does nothing.
// Inside a destructor the virtual call stays with this class.
TForm_BuyUnits::~TForm_BuyUnits() {
  if (Form_BuyUnits == this) Form_BuyUnits = nullptr;
  OnClosing();
}

void TForm_BuyUnits::DesignLayout() {
  using buyunits::Numbered;
  for (std::int32_t r = 0; r < 4; ++r) {
    const std::int32_t x = 15 + r * buyunits::kColumn;
    Img_MiniLogo_Unit[r] = DesignImage(Numbered("Img_MiniLogo_Unit", r), Bounds(x, 62, 30, 30));
    L_Name_Unit[r] = DesignLabel(Numbered("L_Name_Unit", r), "fMain.fg14", Bounds(x + 36, 64, 260, 26),
                                 taLeftJustify, clWhite, false);
    Face_Unit[r] = DesignImage(Numbered("Face_Unit", r), Bounds(x + 50, 96, 200, 200));
    // The tag is the rank, which Face_UnitClick reads back; the disband button below is tagged in
    // the same way.
    Face_Unit[r]->SetTag(r);
    Face_Unit[r]->SetCursor(crHandPoint);
    Face_Unit[r]->SetAutoHint(nullptr);
    Face_Unit[r]->OnClick = Handler(&TForm_BuyUnits::Face_UnitClick);
    Icon_Armor_Unit[r] = DesignImage(Numbered("Icon_Armor_Unit", r), Bounds(x + 30, 302, 50, 50));
    L_Sklad_Armor_Unit[r] = DesignLabel(Numbered("L_Sklad_Armor_Unit", r), "fMain.fg14",
                                        Bounds(x + 84, 316, 60, 26), taLeftJustify, clWhite, false);
    Icon_Weapon_Unit[r] = DesignImage(Numbered("Icon_Weapon_Unit", r), Bounds(x + 160, 302, 50, 50));
    L_Sklad_Weapon_Unit[r] = DesignLabel(Numbered("L_Sklad_Weapon_Unit", r), "fMain.fg14",
                                         Bounds(x + 214, 316, 60, 26), taLeftJustify, clWhite, false);
    // The smaller font keeps every line of a rank's statistics in the room above its cost.
    L_Stats_Unit[r] = DesignLabel(Numbered("L_Stats_Unit", r), "fMain.fgMin", Bounds(x, 358, 300, 110), taCenter,
                                  clSilver, true);
    Resource_Money[r] = DesignImage(Numbered("Resource_Money", r), Bounds(x + 30, 474, 30, 30));
    L_Money_Unit[r] = DesignLabel(Numbered("L_Money_Unit", r), "fMain.fg14", Bounds(x + 66, 476, 80, 26),
                                  taLeftJustify, clWhite, false);
    L_Recruits[r] = DesignLabel(Numbered("L_Recruits", r), "fMain.fg14", Bounds(x + 160, 476, 120, 26),
                                taLeftJustify, clWhite, false);
    L_Count_Unit[r] = DesignLabel(Numbered("L_Count_Unit", r), "fMain.fg14", Bounds(x + 30, 512, 120, 26),
                                  taLeftJustify, clWhite, false);
    MBTN_Disband_Unit[r] = DesignButton(Numbered("MBTN_Disband_Unit", r), Bounds(x + 246, 506, 34, 34));
    MBTN_Disband_Unit[r]->SetTag(r);
    MBTN_Disband_Unit[r]->OnClick = Handler(&TForm_BuyUnits::MBTN_Disband_UnitClick);
  }
  L_Hint = DesignLabel("L_Hint", "fMain.fg14", Bounds(40, 552, 1200, 60), taCenter, clWhite, true);
  // A second pass, because the hint label shared by all columns exists only now.
  for (std::int32_t r = 0; r < 4; ++r)
    for (TCGControl* control : std::initializer_list<TCGControl*>{
             Face_Unit[r], L_Name_Unit[r], Icon_Armor_Unit[r], Icon_Weapon_Unit[r], Resource_Money[r],
             L_Money_Unit[r], L_Recruits[r], L_Sklad_Armor_Unit[r], L_Sklad_Weapon_Unit[r], L_Count_Unit[r],
             MBTN_Disband_Unit[r]})
      control->SetAutoHint(L_Hint);
  // Wide enough for "Rearm" in every bundled language on one line.
  BTN_Rearm = DesignButton("BTN_Rearm", Bounds(kWidth / 2 + 10, kHeight - 62, 240, 50));
  BTN_Rearm->OnClick = Handler(&TForm_BuyUnits::BTN_RearmClick);
  // The two buttons stand as a pair around the middle: this one ends 10 before the centre and
  // BTN_Rearm starts 10 after it.
  BTN_Back->SetBounds(kWidth / 2 - 250, kHeight - 62, 240, 50);
}

// The zone is bound before the form opens, so the first troop notice is already compared with the
// right zone and the counts are filled from the start.
void TForm_BuyUnits::Show(std::int32_t AZona, bool AHideParent) {
  Inicialization();
  UnitNowInZoneForBuyLoading(AZona);
  ShowModal(AHideParent);
}

void TForm_BuyUnits::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_BuyUnits::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "BuyUnits-Fon", "[Form_BuyUnits].TitleText");
  StandardButtonPictures(*BTN_Rearm);
  BTN_Rearm->SetCaption(GetTextFromFile("[Buttons].BTN_Rearm.Text"));
  for (std::int32_t r = 0; r < 4; ++r) {
    ShowResourcePicture(*Resource_Money[r], "Money");
    // The picture names follow the same numbering from 1: the first column takes "Unit1-Icon".
    Img_MiniLogo_Unit[r]->SetPicture(GetInterfaceImage("Graphics-In-game", buyunits::Numbered("Unit", r) + "-Icon").Get());
    MBTN_Disband_Unit[r]->SetDefaultPicture(GetImgForBTNEngine(false, "Disband").Get());
    MBTN_Disband_Unit[r]->SetHoverPicture(GetImgForBTNEngine(true, "Disband").Get());
  }
}

void TForm_BuyUnits::InicializationDynamic() {
  CountRecruitsForUnits();
  // When the scenario's rule disables rearming, the way to that screen is hidden altogether.
  BTN_Rearm->SetVisible(Constants().RearmRule() != TRearmRule::trrDisabled);
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    for (std::int32_t r = 0; r < 4; ++r) {
      const TUnitTemplate& unit = AFraction.UnitTemplates(static_cast<TTypeRecruit>(r));
      ShowPortrait(*Face_Unit[r], unit.Image);
      // A template refers to its armor and weapon by name. Both names must belong to goods of the
      // scenario, since the lookup results are dereferenced at once.
      const TGoodsInfo& armor = *scenario->GetGoodsByName(unit.Armor);
      const TGoodsInfo& weapon = *scenario->GetGoodsByName(unit.Weapon);
      ShowGoodPicture(*Icon_Armor_Unit[r], armor);
      Icon_Armor_Unit[r]->SetHint(armor.Title());
      ShowGoodPicture(*Icon_Weapon_Unit[r], weapon);
      Icon_Weapon_Unit[r]->SetHint(weapon.Title());
      L_Name_Unit[r]->SetCaption(unit.Title);
      L_Name_Unit[r]->SetHint(GetTextFromFile("[Form_BuyUnits].F_Hint2"));
      L_Recruits[r]->SetHint(KeyWith("[Form_BuyUnits].L_Hint1", {unit.Title}));
      L_Count_Unit[r]->SetHint(KeyWith("[Form_BuyUnits].L_Hint2", {unit.Title}));
      Face_Unit[r]->SetHint(KeyWith("[Form_BuyUnits].L_Hint3", {unit.Title}));
      MBTN_Disband_Unit[r]->SetHint(KeyWith("[Form_BuyUnits].L_Hint4", {unit.Title}));
      L_Sklad_Armor_Unit[r]->SetHint(GetTextFromFile("[Form_BuyUnits].F_Hint1"));
      L_Sklad_Weapon_Unit[r]->SetHint(GetTextFromFile("[Form_BuyUnits].F_Hint1"));
      L_Money_Unit[r]->SetHint(GetTextFromFile("[Form_BuyUnits].F_Hint3"));
      Resource_Money[r]->SetHint(GetTextFromFile("[Form_BuyUnits].F_Hint3"));
    }
  });
  // Statistics and stocks are filled by a separate method for each rank, which enters
  // WithActiveFraction on its own, so this runs after the callback above has ended.
  for (std::int32_t r = 0; r < 4; ++r) InicializationDynamicDependenceObj(static_cast<TTypeRecruit>(r));
}

// The stock half is also used alone after an order, when amounts have changed but the template's
// statistics have not.
void TForm_BuyUnits::InicializationDynamicDependenceObj(TTypeRecruit ARank) {
  UnitStatsForBuyLoading(ARank);
  UnitStockAmmunitionForBuyLoading(ARank);
}

void TForm_BuyUnits::UnitStatsForBuyLoading(TTypeRecruit ARank) {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  const auto r = static_cast<std::size_t>(Ord(ARank));
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    const TUnitTemplate& unit = AFraction.UnitTemplates(ARank);
    const TGoodsInfo& armor = *scenario->GetGoodsByName(unit.Armor);
    const TGoodsInfo& weapon = *scenario->GetGoodsByName(unit.Weapon);
    // The price is asked of the fraction for the rank, not read from the template.
    TCGLabelHelper::SetValue(*L_Money_Unit[r], AFraction.GetCostOfUnit(ARank));
    // The values are passed by position, so their order has to agree with the text. Range and
    // consumption come from the weapon, radiation protection and mass from the armor.
    L_Stats_Unit[r]->SetCaption(KeyWith("[Common_Strings].AmmunitionDescription",
                                        {weapon.PVP(), weapon.PVM(), armor.PVP(), armor.PVM(), armor.AntiRad(),
                                         weapon.Range(), weapon.Consum(), armor.Mass()}));
  });
}

void TForm_BuyUnits::UnitStockAmmunitionForBuyLoading(TTypeRecruit ARank) {
  const auto r = static_cast<std::size_t>(Ord(ARank));
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    const TUnitTemplate& unit = AFraction.UnitTemplates(ARank);
    TCGLabelHelper::SetValue(*L_Sklad_Weapon_Unit[r], AFraction.GetStock(unit.Weapon));
    TCGLabelHelper::SetValue(*L_Sklad_Armor_Unit[r], AFraction.GetStock(unit.Armor));
  });
}

// Two ranks may use the same armor or weapon, and both columns then show one common stock. Buying
// for one rank changes the figure of the other, so every column is refreshed and not just the one
// clicked.
void TForm_BuyUnits::StocksOfAllRanks() {
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) UnitStockAmmunitionForBuyLoading(rank);
}

void TForm_BuyUnits::UnitNowInZoneForBuyLoading(std::int32_t AZona) {
  // Must be set before the call below, which drops any zone whose index differs from Zona. It is
  // kept even when the zone is not running; RankEvent then resolves it again at each click.
  Zona = AZona;
  TLobbyBase* lobby = FractionLobby();
  TZoneData* zone = RunningZone(AZona);
  if (!lobby || !zone) return;
  OnZoneTroopsCountChanged(TGameEngine::Game(), zone);
}

void TForm_BuyUnits::CountRecruitsForUnits() {
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
      TCGLabelHelper::SetValue(*L_Recruits[static_cast<std::size_t>(Ord(rank))],
                               AFraction.GetResources(buyunits::RecruitsOf(rank)));
  });
}

// Serves both as the handler of the game's notice and as the first filling of the counts from
// UnitNowInZoneForBuyLoading. The game argument is not used.
void TForm_BuyUnits::OnZoneTroopsCountChanged(TGameData*, TZoneData* AZone) {
  TLobbyBase* lobby = FractionLobby();
  if (!lobby || !AZone) return;
  // The event thread may be changing the zone while the notice waits here.
  TLobbyReadLock lock(*lobby);
  // Notices may concern other zones; only the one on the screen has labels here.
  if (AZone->ZoneIndex() != Zona) return;
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    TCGLabelHelper::SetValue(*L_Count_Unit[static_cast<std::size_t>(Ord(rank))], AZone->Troops()[rank]);
}

void TForm_BuyUnits::OnResourceChanged(TFractionData* AFraction, TFractionResources AResource) {
  TLobbyBase* lobby = FractionLobby();
  // Resources before frNovice have no label on this form and are passed over. The recruit kinds
  // are taken to be the tail of the enumeration, as only the lower bound is tested.
  if (!lobby || !AFraction || Ord(AResource) < Ord(TFractionResources::frNovice)) return;
  // The distance from frNovice is the column: frNovice itself gives 0, the next kind 1.
  const auto r = static_cast<std::size_t>(Ord(AResource) - Ord(TFractionResources::frNovice));
  TLobbyReadLock lock(*lobby);
  TCGLabelHelper::SetValue(*L_Recruits[r], AFraction->GetResources(AResource));
}

// The lobby and game are remembered, so that OnClosing can tell whether those running then are
// still the ones subscribed to here.
void TForm_BuyUnits::OnOpening() {
  FSubscribedLobby = FractionLobby();
  FSubscribedGame = TGameEngine::Game();
  if (FSubscribedLobby)
    FSubscribedLobby->OnActiveResourcesChanged().Subscribe(this, &TForm_BuyUnits::OnResourceChanged);
  if (FSubscribedGame) FSubscribedGame->OnZoneTroopsCountChanged().Subscribe(this, &TForm_BuyUnits::OnZoneTroopsCountChanged);
}

void TForm_BuyUnits::OnClosing() {
  // A game or lobby that went meanwhile took its lists along.
  if (FSubscribedLobby && FSubscribedLobby == FractionLobby())
    FSubscribedLobby->OnActiveResourcesChanged().Unsubscribe(this, &TForm_BuyUnits::OnResourceChanged);
  if (FSubscribedGame && FSubscribedGame == TGameEngine::Game())
    FSubscribedGame->OnZoneTroopsCountChanged().Unsubscribe(this, &TForm_BuyUnits::OnZoneTroopsCountChanged);
  // Forgetting both makes a second call harmless, which the destructor relies on.
  FSubscribedLobby = nullptr;
  FSubscribedGame = nullptr;
}

void TForm_BuyUnits::Face_UnitClick(TObject* Sender) {
  const auto tag = static_cast<std::int32_t>(static_cast<TCGControl*>(Sender)->Tag());
  // The tag becomes a rank only within 0 to 3, the columns that exist; anything else is ignored.
  if (tag >= 0 && tag < 4) BuySelectedUnit(static_cast<TTypeRecruit>(tag));
}

void TForm_BuyUnits::MBTN_Disband_UnitClick(TObject* Sender) {
  const auto tag = static_cast<std::int32_t>(static_cast<TCGControl*>(Sender)->Tag());
  if (tag >= 0 && tag < 4) UnitDispand(static_cast<TTypeRecruit>(tag));
}

namespace buyunits {

// The zone-action event of class T for the active player's own zone AZona and rank ARank; null
// when the interface may not act or the zone is not the player's.
template <class T>
std::unique_ptr<T> RankEvent(std::int32_t AZona, TTypeRecruit ARank) {
  TZoneData* zone = RunningZone(AZona);
  if (!zone || !FractionCanAct()) return nullptr;
  // Stays false when the callback does not run, so without an active fraction no event is made.
  // Ownership is decided by the address of the fraction, not by a name.
  bool own = false;
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) { own = zone->Owner() == &AFraction; });
  if (!own) return nullptr;
  auto event = GetEventFactory().CreateEvent<T>();
  event->SetZone(zone);
  event->SetUnitRank(ARank);
  return event;
}

}  // namespace buyunits

void TForm_BuyUnits::BuySelectedUnit(TTypeRecruit ARank) {
  auto event = buyunits::RankEvent<TBuyUnitEvent>(Zona, ARank);
  // A null event ends the click silently, while a refused one has its reason shown by the
  // submission. The sound and the new stocks therefore follow only a purchase that went through.
  if (!event || !SubmitOrShowRefusal(std::move(event))) return;
  PlayInterfaceSound("BuyUnit");
  StocksOfAllRanks();
}

// The checks run from silent to visible: no event or no unit of the rank ends the call without a
// word, then the player is asked, and only after a yes is the event submitted.
void TForm_BuyUnits::UnitDispand(TTypeRecruit ARank) {
  auto event = buyunits::RankEvent<TDisbandUnitEvent>(Zona, ARank);
  if (!event) return;
  {
    // No unit of the rank: refused without a reason and without a word.
    TLobbyReadLock lock(*FractionLobby());
    if (!event->CheckResources().empty()) return;
  }
  // The block above has already released the read lock, so the lobby is not held while the player
  // makes up their mind.
  if (!ConfirmFractionAction("[Window_Dlg].Text6")) return;
  // The sound answers the confirmation and comes before the submission, so it is heard even if the
  // event is then refused.
  PlayInterfaceSound("DisbandUnit");
  if (!SubmitOrShowRefusal(std::move(event))) return;
  StocksOfAllRanks();
}

void TForm_BuyUnits::BTN_RearmClick(TObject*) {
  PlayClickSound();
  // Without a rearm form the click only makes its sound and this form stays open.
  if (!Form_Rearm) return;
  Form_Rearm->Inicialization();
  Form_Rearm->ShowModal(false);
  Close();
}

TForm_BuyUnits* CreateBuyUnits(TComponent* AOwner) {
  CreateScreen(AOwner, Form_BuyUnits, "Form_BuyUnits");
  SetZoneMenuOpener(TZoneMenuOpener::zmoBuyUnits, [](std::int32_t AZone) {
    if (Form_BuyUnits) Form_BuyUnits->Show(AZone, true);
  });
  // The report form has to exist by now for its cells to lead here; without it the recruiting
  // opens from the zone menu alone.
  if (Form_Report) {
    // The report's other zone screens belong to the zone menu; only the recruiting is ours.
    auto others = std::move(Form_Report->OnOpenZoneScreen);
    // The new handler wraps the earlier one, which it keeps as its own copy. A rcaBuyUnits cell
    // opens this form; every other action, and rcaBuyUnits too once the form is gone, goes on to
    // the earlier handler if there was one.
    Form_Report->OnOpenZoneScreen = [others](TReportCellAction AAction, std::int32_t AZone) {
      if (AAction == TReportCellAction::rcaBuyUnits && Form_BuyUnits)
        Form_BuyUnits->Show(AZone, true);
      else if (others)
        others(AAction, AZone);
    };
  }
  return Form_BuyUnits;
}

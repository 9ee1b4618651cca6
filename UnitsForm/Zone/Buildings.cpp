/*
 * Fills the building grid of one zone and sends the player's build and demolish orders. The zone
 * menu's opener hands over the zone, has the grid rebuilt under the lobby's read lock and then
 * shows the form. Every button carries its building's index in the scenario's list as its tag, and
 * the same index addresses FBuild and FDestroy, so a handler gets from its sender to the building
 * and to both of its buttons. After a successful order the click handlers adjust those buttons and
 * the free place counter directly instead of rebuilding the grid.
 */
#include "UnitsForm/Zone/Buildings.h"

#include <string>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Fraction/Upgrades.h"
#include "UnitsForm/Zone/EconomyScreens.h"
#include "UnitsForm/Zone/ZoneLinks.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/ZoneActionEvents.h"
#include "UnitsWindow/PictureBuilders.h"

TForm_Buildings* Form_Buildings = nullptr;

namespace buildings {

// Side of the square demolish button, which covers the lower left corner of a building's icon.
constexpr std::int32_t kDestroySize = 25;

// Free building places of AZone: its terrain's places less its buildings.
std::int32_t FreePlaces(const TZoneData& AZone) {
  // A zone without a terrain type counts as having no places. With 5 places and 2 buildings the
  // result is 3.
  const TTypeLand* terrain = AZone.ZoneInfo().TerrainType();
  return (terrain ? terrain->CountBuildings() : 0) - AZone.BuildsCount();
}

}  // namespace buildings

TForm_Buildings::~TForm_Buildings() {
  // Only the instance the global names may clear it; the menu opener tests this pointer before
  // each use.
  if (Form_Buildings == this) Form_Buildings = nullptr;
}

void TForm_Buildings::DesignLayout() {
  L_Text1 = DesignLabel("L_Text1", "fMain.fg14", Bounds(8, 58, 400, 26), taLeftJustify, clSilver, false);
  L_Count_Slots = DesignLabel("L_Count_Slots", "fMain.fg14", Bounds(412, 58, 100, 26), taLeftJustify, clWhite, false);
  cgsbBuildingList = Design<TCGScrollBox>("cgsbBuildingList", this);
  // Two rows of buildings show at once (more scroll), so the hovered building's title, description
  // and bonuses have five lines above what it needs and costs.
  cgsbBuildingList->SetBounds(8, 90, 1264, 206);
  cgsbBuildingList->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  L_Desc = DesignLabel("L_Desc", "fMain.fg14", Bounds(140, 304, 1000, 118), taCenter, clWhite, true);
  L_Text2 = DesignLabel("L_Text2", "fMain.fg14", Bounds(140, 428, 300, 26), taRightJustify, clSilver, false);
  L_Need_Name_Upgrade =
      DesignLabel("L_Need_Name_Upgrade", "fMain.fg14", Bounds(450, 428, 690, 26), taLeftJustify, clWhite, false);
  L_Text3 = DesignLabel("L_Text3", "fMain.fg14", Bounds(140, 456, 300, 26), taRightJustify, clSilver, false);
  L_Need_Name_Building =
      DesignLabel("L_Need_Name_Building", "fMain.fg14", Bounds(450, 456, 690, 26), taLeftJustify, clWhite, false);
  L_Text4 = DesignLabel("L_Text4", "fMain.fg14", Bounds(140, 490, 300, 26), taRightJustify, clSilver, false);
  Resource_2 = DesignImage("Resource_2", Bounds(450, 488, 30, 30));
  L_CostMoney = DesignLabel("L_CostMoney", "fMain.fg14", Bounds(486, 490, 90, 26), taLeftJustify, clWhite, false);
  Resource_3 = DesignImage("Resource_3", Bounds(580, 488, 30, 30));
  L_CostComands = DesignLabel("L_CostComands", "fMain.fg14", Bounds(616, 490, 90, 26), taLeftJustify, clWhite, false);
  Resource_1 = DesignImage("Resource_1", Bounds(710, 488, 30, 30));
  L_CostCustom = DesignLabel("L_CostCustom", "fMain.fg14", Bounds(746, 490, 90, 26), taLeftJustify, clWhite, false);
  L_Text5 = DesignLabel("L_Text5", "fMain.fg14", Bounds(140, 524, 1000, 26), taCenter, clSilver, false);
  L_Hint = DesignLabel("L_Hint", "fMain.fg14", Bounds(140, 550, 1000, 26), taCenter, clWhite, false);
}

// The zone is stored first because the dynamic part reads it from FZone. The static part also
// resets the hover fields, so nothing of the building last hovered in another zone stays visible.
void TForm_Buildings::Inicialization(TZoneData* AZone) {
  FZone = AZone;
  InicializationStatic();
  InicializationDynamic();
}

void TForm_Buildings::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "Buildings-Fon", "[Form_Buildings].TitleText");
  ShowResourcePicture(*Resource_2, "Money");
  ShowResourcePicture(*Resource_3, "Comands");
  TCGLabel* texts[] = {L_Text1, L_Text2, L_Text3, L_Text4, L_Text5};
  // The text keys count from 1: i = 0 reads Text1 for L_Text1 and i = 4 reads Text5 for L_Text5.
  for (std::int32_t i = 0; i < 5; ++i)
    texts[i]->SetCaption(GetTextFromFile("[Form_Buildings].Text" + std::to_string(i + 1)));
  // Brings the hover fields to their empty state; the handler ignores its sender, so null will do.
  Logo_BuildingMouseLeave(nullptr);
}

void TForm_Buildings::InicializationDynamic() {
  // The vectors point at children of the list, so they are emptied along with it. This comes
  // before the early return below, so that without a lobby, scenario or zone the grid is left
  // empty and BuildingOf rejects every tag.
  ClearComponents(*cgsbBuildingList);
  FBuild.clear();
  FDestroy.clear();
  TLobbyBase* lobby = FractionLobby();
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  if (!lobby || !scenario || !FZone) return;
  TLobbyReadLock lock(*lobby);
  const bool judge = lobby->GetActivePlayerIsJudge();
  // A judge sees descriptions from the point of view of the zone's owner. Where there is no
  // viewer, the hint has the title alone.
  const TFractionData* viewer = judge ? FZone->Owner() : lobby->GetActivePlayer();
  const TBuildsList& list = scenario->Builds();
  const TCGScrollBarTemplate* bar = cgsbBuildingList->VerticalScrollBar();
  const std::int32_t columns = UpgradeGridColumns(cgsbBuildingList->Width(), cgsbBuildingList->Height(),
                                                  bar ? bar->ButtonSize() : 0, list.Count());
  TCGLabelHelper::SetValue(*L_Count_Slots, buildings::FreePlaces(*FZone));
  // Both vectors get their full length at once, so an index valid for one is valid for the other.
  // A judge's FDestroy entries simply stay null.
  FBuild.assign(static_cast<std::size_t>(list.Count()), nullptr);
  FDestroy.assign(static_cast<std::size_t>(list.Count()), nullptr);
  TAlignSuspension suspended(*cgsbBuildingList);
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const TBuildInfo& building = *list[i];
    // The grid fills row by row: with 4 columns, building 6 lands in column 2 of row 1.
    const std::int32_t x = (i % columns) * StockElementSizeWithPadding;
    const std::int32_t y = (i / columns) * StockElementSizeWithPadding;
    const bool built = FZone->HasBuilding(&building);
    auto button = std::make_unique<TCGButton>(cgsbBuildingList);
    button->SetBounds(x, y, StockElementSize, StockElementSize);
    button->SetName("Build" + std::to_string(i));
    button->SetTag(i);
    button->SetAutoHint(L_Desc);
    button->SetHint(building.Title() + "\r" + (viewer ? viewer->GenerateDescription(building, ", ") : std::string()));
    button->OnMouseEnter = Handler(&TForm_Buildings::Logo_BuildingMouseEnter);
    button->OnMouseLeave = Handler(&TForm_Buildings::Logo_BuildingMouseLeave);
    if (judge) {
      button->SetEnabled(true);
      // A judge's buttons are all enabled, so the picture has to tell built from unbuilt; for a
      // player the disabled state does that.
      GenerateButton(*button, built, building.LogoNonActive());
    } else {
      // A building that already stands cannot be ordered again by a click.
      button->SetEnabled(!built);
      GenerateAllButton(*button, building.LogoNonActive());
      button->OnClick = Handler(&TForm_Buildings::Logo_BuildingClick);
      button->SetCursor(crHandPoint);
    }
    button->SetParent(cgsbBuildingList);
    // The unique_ptr lets go only once the button has its parent; from here on the list owns it
    // and FBuild merely refers to it.
    FBuild[static_cast<std::size_t>(i)] = button.release();
    if (judge) continue;
    auto destroy = std::make_unique<TCGButton>(cgsbBuildingList);
    destroy->SetBounds(x, y + StockElementSize - buildings::kDestroySize, buildings::kDestroySize, buildings::kDestroySize);
    destroy->SetName("Destroy" + std::to_string(i));
    destroy->SetTag(i);
    // The button is made for unbuilt and permanent buildings too and only hidden, so that a later
    // build can reveal it without a new grid.
    destroy->SetVisible(built && building.CanBeDestroyed());
    destroy->SetAutoHint(L_Hint);
    // The price of demolition is one constant of the scenario, the same for each building.
    const std::int32_t cost = Constants().BasedCostDestroyBuildComands();
    destroy->SetHint(CountKeyWith("[Form_Buildings].FHint1", cost, {cost}));
    destroy->SetDefaultPicture(GetImgForBTNEngine(false, "DestroyBuildings").Get());
    destroy->SetHoverPicture(GetImgForBTNEngine(true, "DestroyBuildings").Get());
    destroy->SetCursor(crHandPoint);
    destroy->OnClick = Handler(&TForm_Buildings::MBTN_Destroy_BuildingClick);
    destroy->SetParent(cgsbBuildingList);
    FDestroy[static_cast<std::size_t>(i)] = destroy.release();
  }
}

const TBuildInfo* TForm_Buildings::BuildingOf(TObject* Sender) const {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  const auto index = static_cast<std::int32_t>(static_cast<TCGControl*>(Sender)->Tag());
  // The index is also checked against the grid, since the click handlers use the same tag on
  // FBuild and FDestroy after a building was found.
  if (!scenario || index < 0 || index >= scenario->Builds().Count() ||
      static_cast<std::size_t>(index) >= FBuild.size())
    return nullptr;
  return scenario->Builds()[index];
}

void TForm_Buildings::Logo_BuildingMouseEnter(TObject* Sender) {
  const TBuildInfo* building = BuildingOf(Sender);
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  // A building is found only when there is a scenario, so this test covers the scenario pointer
  // used below as well.
  if (!building) return;
  // An empty name means that nothing is required; the label is then hidden rather than left with
  // an old title.
  const std::string& upgrade = building->NeededUpgrade();
  L_Need_Name_Upgrade->SetCaption(upgrade.empty() ? std::string() : TitleOf(scenario->Upgrades(), upgrade));
  L_Need_Name_Upgrade->SetVisible(!upgrade.empty());
  const std::string& needed = building->NeededBuild();
  L_Need_Name_Building->SetCaption(needed.empty() ? std::string() : TitleOf(scenario->Builds(), needed));
  L_Need_Name_Building->SetVisible(!needed.empty());
  TCGLabelHelper::SetValue(*L_CostMoney, building->CostMoney());
  TCGLabelHelper::SetValue(*L_CostComands, building->CostCommands());
  // The good is looked up only when the building needs one; otherwise its picture and amount keep
  // their old content but are hidden.
  const bool custom = building->IsNeedCustomResource();
  if (custom) {
    ShowGoodPicture(*Resource_1, *scenario->GetGoodsByName(building->CustomResource()));
    TCGLabelHelper::SetValue(*L_CostCustom, building->CostCustom());
  }
  Resource_1->SetVisible(custom);
  L_CostCustom->SetVisible(custom);
}

// Money and commands are emptied instead of hidden, as their pictures stay on the screen and only
// the figures depend on the building.
void TForm_Buildings::Logo_BuildingMouseLeave(TObject*) {
  for (TControl* control : std::initializer_list<TControl*>{L_CostCustom, Resource_1, L_Need_Name_Upgrade,
                                                            L_Need_Name_Building})
    control->SetVisible(false);
  L_CostMoney->SetCaption("");
  L_CostComands->SetCaption("");
}

// The cheap checks come first, then ownership, compared by the fraction's address. The flag starts
// as false, so if the callback does not run, the order is dropped. A false result covers both a
// dropped and a refused order, and callers must then leave the grid as it is.
template <class T>
bool TForm_Buildings::SubmitBuildingEvent(TObject* Sender) {
  const TBuildInfo* building = BuildingOf(Sender);
  if (!building || !FZone || !FractionCanAct()) return false;
  bool own = false;
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) { own = FZone->Owner() == &AFraction; });
  if (!own) return false;
  auto event = GetEventFactory().CreateEvent<T>();
  event->SetZone(FZone);
  event->SetBuilding(building);
  return SubmitOrShowRefusal(std::move(event));
}

// Reaching past the first line means the tag was valid and the event was applied, so the index
// needs no further check.
void TForm_Buildings::Logo_BuildingClick(TObject* Sender) {
  if (!SubmitBuildingEvent<TMakeBuild>(Sender)) return;
  const auto index = static_cast<std::size_t>(static_cast<TCGControl*>(Sender)->Tag());
  PlayInterfaceSound("BuyBuild");
  FBuild[index]->SetEnabled(false);
  if (FDestroy[index]) FDestroy[index]->SetVisible(BuildingOf(Sender)->CanBeDestroyed());
  // Each building takes one place, as in FreePlaces, so a counter of 3 becomes 2 without reading
  // the zone again.
  TCGLabelHelper::DecValue(*L_Count_Slots, 1);
}

// The reverse of a build: the demolish button goes, the icon can be clicked again and the place is
// returned. Only buildings that may be destroyed ever show the button that leads here.
void TForm_Buildings::MBTN_Destroy_BuildingClick(TObject* Sender) {
  if (!SubmitBuildingEvent<TDestroyBuild>(Sender)) return;
  const auto index = static_cast<std::size_t>(static_cast<TCGControl*>(Sender)->Tag());
  PlayInterfaceSound("DestroyBuild");
  if (FDestroy[index]) FDestroy[index]->SetVisible(false);
  FBuild[index]->SetEnabled(true);
  TCGLabelHelper::IncValue(*L_Count_Slots, 1);
}

TForm_Buildings* CreateBuildings(TComponent* AOwner) {
  CreateScreen(AOwner, Form_Buildings, "Form_Buildings");
  // The opener captures nothing and reads the global at each call, so it does nothing once the
  // form is gone. The zone index is resolved at that moment too, and an index without a running
  // zone opens nothing.
  SetZoneMenuOpener(TZoneMenuOpener::zmoBuildings, [](std::int32_t AZone) {
    TZoneData* zone = RunningZone(AZone);
    if (!Form_Buildings || !zone) return;
    Form_Buildings->Inicialization(zone);
    Form_Buildings->ShowModal(true);
  });
  return Form_Buildings;
}

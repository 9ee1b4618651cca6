/*
 * Shows trader portraits in two boxes and turns a click into a contact event submitted to the
 * game. Show stores the zone, fills the fixed and the changing parts and then runs the screen
 * modally. A portrait's tag is its trader's position in the scenario's list, from which the mouse
 * handlers recover the name. SelectedTrader submits the event and, once it is accepted,
 * ProcessResult reads its outcome flags and opens the market or explains the failure. The zone
 * menu can also call SelectedTrader directly, without showing the portraits.
 */
#include "UnitsForm/Diplomacy/SelectTrader.h"

#include <algorithm>
#include <vector>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Diplomacy/Market.h"
#include "UnitsForm/Zone/EconomyScreens.h"
#include "UnitsForm/Zone/ZoneLinks.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/SysUtils.h"
#include "core/Types.h"

TForm_SelectTrader* Form_SelectTrader = nullptr;

namespace selecttrader {

constexpr std::int32_t kGap = 5;

bool IsPseudo(const std::string& ATrader, const char* AName) { return SameText(ATrader, AName); }

}  // namespace selecttrader

std::string TraderDisplayName(const std::string& ATrader) { return GetTextFromFile("[Traders." + ATrader + "].Name"); }

void TConnectWithTrader::ProcessResult() {
  // The flags are tested from best outcome to worst: luck opens the market, conditions met without
  // luck reports a failed contact, and anything else names the zone that is needed.
  if (FIsLucky) {
    if (!Form_Market) return;
    Form_Market->Inicialization();
    // Zones count from 1, so 0 stands for a contact without a zone.
    Form_Market->InicializationDynamicDependenceObj(FTrader, FZone ? FZone->ZoneIndex() : 0);
    Form_Market->ShowModal(true);
    return;
  }
  if (FIsConditionsMet) {
    ShowMessage(KeyWith("[Common_Strings].FaultTraderConnect", {TraderDisplayName(FTrader)}));
    return;
  }
  // The trader's "Need" parameter is read as a zone index, 0 when absent.
  const std::int32_t need = GetParamTraderInt(FTrader, "Need", 0);
  const TZoneData* zone = RunningZone(need);
  // When the zone can't be found the message falls back to its bare number: a need of 7 gives the
  // title "7" and an empty location.
  const std::string title = zone ? zone->ZoneInfo().Title() : std::to_string(need);
  const std::string location =
      zone && zone->ZoneInfo().Location() ? zone->ZoneInfo().Location()->Title() : std::string();
  ShowMessage(KeyWith("[Common_Strings].NeedToControllZona", {title, location}));
}

TForm_SelectTrader::TForm_SelectTrader(TComponent* AOwner) : TFractionScreen(AOwner) {}

TForm_SelectTrader::~TForm_SelectTrader() {
  if (Form_SelectTrader == this) Form_SelectTrader = nullptr;
}

void TForm_SelectTrader::DesignLayout() {
  L_Text = DesignLabel("L_Text", "fMain.fg14", Bounds(20, 58, 1240, 26), taCenter, clSilver, false);
  cgsbTop = Design<TCGScrollBox>("cgsbTop", this);
  cgsbTop->SetBounds(20, 90, 1240, 222);
  cgsbTop->SetHorizontalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbHorizontal"));
  cgsbBottom = Design<TCGScrollBox>("cgsbBottom", this);
  cgsbBottom->SetBounds(20, 318, 1240, 222);
  cgsbBottom->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  // The trader's name and access text stand between the portraits' panel and the buttons' bar.
  L_TraderName = DesignLabel("L_TraderName", "fMain.fgMain", Bounds(20, 548, 600, 30), taLeftJustify, clWhite, false);
  Resources_Comands = DesignImage("Resources_Comands", Bounds(640, 548, 28, 28));
  L_Comands = DesignLabel("L_Comands", "fMain.fg14", Bounds(674, 550, 100, 26), taLeftJustify, clWhite, false);
  L_Need = DesignLabel("L_Need", "fMain.fg14", Bounds(20, 582, 1240, 30), taLeftJustify, clSilver, true);
}

void TForm_SelectTrader::ChangeScale(std::int32_t M, std::int32_t D) {
  TFractionScreen::ChangeScale(M, D);
  // Both sizes are worked out from the design values, not from the current fields, so M/D must be
  // the whole scale and not a step from the last one. A scale of 6/5 gives 240 and 30.
  FPortraitSize = MulDiv(200, M, D);
  FCheckBoxSize = MulDiv(25, M, D);
}

void TForm_SelectTrader::Show(std::int32_t AZone) {
  // Stored before the screen is shown, because FaceClick passes it on with the chosen trader.
  FZone = AZone;
  InicializationStatic();
  InicializationDynamic();
  ShowModal(true);
}

void TForm_SelectTrader::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "SelectTrader-Fon", "[Form_SelectTrader].TitleText");
  ShowResourcePicture(*Resources_Comands, "Comands");
  L_Comands->SetVisible(false);
  L_Text->SetCaption(GetTextFromFile("[Form_SelectTrader].Text1"));
}

// Adds one portrait and, when the trader deals with the active fraction, a mark over its corner.
// It reads the fraction without locking, so it relies on the read lock that InicializationDynamic
// holds around it.
void TForm_SelectTrader::AddPortrait(TCGScrollBox& ABox, std::int32_t AIndex, const std::string& ATrader,
                                     std::int32_t X, std::int32_t Y, const std::string& ACheckMark) {
  TLobbyBase* lobby = FractionLobby();
  const TFractionData* active = lobby ? lobby->GetActivePlayer() : nullptr;
  auto face = std::make_unique<TCGImage>(&ABox);
  face->SetName("Face_" + std::to_string(AIndex));
  face->SetTag(AIndex);
  face->SetBounds(X, Y, FPortraitSize, FPortraitSize);
  face->SetCursor(crHandPoint);
  face->SetProportional(true);
  face->SetStretch(true);
  // "YourGroup" has no fixed face: it takes the active fraction's own trader picture.
  const std::string picture = selecttrader::IsPseudo(ATrader, "YourGroup")
                                  ? (active ? active->GetTraderImage() : std::string())
                                  : GetImgForTraderOverall(ATrader);
  ShowPortrait(*face, picture);
  face->OnMouseEnter = Handler(&TForm_SelectTrader::FaceMouseEnter);
  face->OnMouseLeave = Handler(&TForm_SelectTrader::FaceMouseLeave);
  face->OnClick = Handler(&TForm_SelectTrader::FaceClick);
  face->SetParent(&ABox);
  // Until this point the pointer would free the image if a step threw; from here the box keeps it.
  face.release();
  // An unmarked portrait stays clickable, and the contact then tells the player what is missing.
  if (!active || !TraderAvailableFor(ATrader, *active)) return;
  auto check = std::make_unique<TCGImage>(&ABox);
  check->SetName("Check_" + std::to_string(AIndex));
  check->SetTag(AIndex);
  // The mark sits in the lower right corner, 2 units above the edge: with sizes 200 and 25 it
  // starts at X + 175, Y + 173.
  check->SetBounds(X + FPortraitSize - FCheckBoxSize, Y + FPortraitSize - FCheckBoxSize - 2, FCheckBoxSize,
                   FCheckBoxSize);
  check->SetStretch(true);
  check->SetPicture(ACheckMark.empty() ? nullptr : GetTexture(ACheckMark, {}, ":active:\\").Get());
  check->SetParent(&ABox);
  check.release();
}

void TForm_SelectTrader::InicializationDynamic() {
  ClearComponents(*cgsbTop);
  ClearComponents(*cgsbBottom);
  const std::string checkMark = GetWayForStaticImg("Mini-CheckMark-Icon");
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  TLobbyBase* lobby = FractionLobby();
  if (scenario && lobby) {
    TLobbyReadLock lock(*lobby);
    const std::int32_t day = TGameEngine::RunningGame().CurrentStep();
    const auto& traders = scenario->Traders();
    const TCGScrollBarTemplate* bar = cgsbBottom->VerticalScrollBar();
    // The largest x at which a whole portrait still fits beside the scroll bar. With a width of
    // 1240, a bar of 20 and portraits of 200 the limit is 1020, so x takes 0, 205, 410, 615 and
    // 820, and 1025 wraps: five to a row.
    const std::int32_t limit = cgsbBottom->Width() - (bar ? bar->ButtonSize() : 0) - FPortraitSize;
    TAlignSuspension top(*cgsbTop);
    TAlignSuspension bottom(*cgsbBottom);
    bool inBottom = false;
    std::int32_t x = 0, y = 0;
    for (std::size_t i = 0; i < traders.size(); ++i) {
      const auto& [name, order] = traders[i];
      // "OtherGroup" gets no portrait, as it is contacted from the zone menu. Skipped traders
      // still count in i, so the tags stay true positions in the full list.
      if (selecttrader::IsPseudo(name, "OtherGroup") || !TraderIsEnabled(name, day)) continue;
      const auto index = static_cast<std::int32_t>(i);
      // Traders with a negative order fill the single top row until the first other one appears;
      // after that all go to the bottom box, whatever their order. The list must therefore hold
      // the negative orders first.
      if (!inBottom && order < 0) {
        AddPortrait(*cgsbTop, index, name, x, 0, checkMark);
        x += FPortraitSize + selecttrader::kGap;
        continue;
      }
      if (!inBottom) {
        inBottom = true;
        x = y = 0;
      }
      AddPortrait(*cgsbBottom, index, name, x, y, checkMark);
      x += FPortraitSize + selecttrader::kGap;
      if (x > limit) {
        y += FPortraitSize + selecttrader::kGap;
        x = 0;
      }
    }
  }
  L_TraderName->SetCaption("");
  L_Need->SetCaption("");
}

std::string TForm_SelectTrader::TraderOf(TObject* Sender) const {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  // The tag is a position in Traders(), so the portraits must be rebuilt whenever that list
  // changes.
  const auto index = static_cast<std::int32_t>(static_cast<TCGControl*>(Sender)->Tag());
  if (!scenario || index < 0 || static_cast<std::size_t>(index) >= scenario->Traders().size()) return {};
  return scenario->Traders()[static_cast<std::size_t>(index)].first;
}

void TForm_SelectTrader::FaceMouseEnter(TObject* Sender) {
  const std::string trader = TraderOf(Sender);
  if (trader.empty()) return;
  L_TraderName->SetCaption(TraderDisplayName(trader));
  L_Need->SetCaption(GetTextFromFile("[Traders." + trader + "].NeedText"));
  TCGLabelHelper::SetValue(*L_Comands, GetParamTraderInt(trader, "Cost", 0));
  L_Comands->SetVisible(true);
}

void TForm_SelectTrader::FaceMouseLeave(TObject*) {
  L_TraderName->SetCaption("");
  L_Need->SetCaption("");
  L_Comands->SetCaption("");
  L_Comands->SetVisible(false);
}

void TForm_SelectTrader::FaceClick(TObject* Sender) {
  const std::string trader = TraderOf(Sender);
  if (!trader.empty()) SelectedTrader(trader, FZone);
}

void TForm_SelectTrader::SelectedTrader(const std::string& ATrader, std::int32_t AZone) {
  PlayClickSound();
  if (!FractionCanAct()) return;
  auto event = GetEventFactory().CreateEvent<TConnectWithTraderBase>();
  // Taken before the event is moved away below. The cast succeeds once SelectTraderInitialize has
  // installed the derived class; with the base class it gives null and no result is shown.
  auto* contact = dynamic_cast<TConnectWithTrader*>(event.get());
  event->SetTrader(ATrader);
  event->SetZone(RunningZone(AZone));
  // The history keeps an applied contact, so its result can be read once it returns.
  if (SubmitOrShowRefusal(std::move(event)) && contact) contact->ProcessResult();
}

TForm_SelectTrader* CreateSelectTrader(TComponent* AOwner) {
  CreateScreen(AOwner, Form_SelectTrader, "Form_SelectTrader");
  // In an own zone the player picks a trader; in another's the zone's traders serve as one group.
  SetZoneMenuOpener(TZoneMenuOpener::zmoSelectTrader, [](std::int32_t AZone) {
    // The global is looked up at each call rather than captured, so a menu choice made after the
    // screen is destroyed does nothing.
    if (Form_SelectTrader) Form_SelectTrader->Show(AZone);
  });
  SetZoneMenuOpener(TZoneMenuOpener::zmoOtherTrader, [](std::int32_t AZone) {
    if (Form_SelectTrader) Form_SelectTrader->SelectedTrader("OtherGroup", AZone);
  });
  return Form_SelectTrader;
}

void SelectTraderInitialize() { GetEventFactory().OverrideEvent<TConnectWithTraderBase, TConnectWithTrader>(); }

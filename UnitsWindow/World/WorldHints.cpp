// What the world screen puts on the map besides colours and animations: one owner icon per
// zone, the zone hint that follows the mouse, the tooltips of the buttons and icons, and the
// pictures and hint texts loaded when a game begins.
#include <algorithm>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/PictureBuilders.h"
#include "UnitsWindow/World/WorldForm.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "platform/Timers.h"
#include "services/DebugUtils.h"
#include "services/Global.h"

namespace WorldHints {

// Supplies the pictures, captions and tooltips that lie over the world map. For icons and the zone
// hint, zone data is copied out under the lobby's read lock, and the controls are filled after the
// lock is released. Both icon methods go through UpdateZoneIcon, then refresh the scales and set
// FNeedUpdateFilter. The zone hint is paced by tHintTimer through Province and Time, while
// tooltips follow mouse enter and leave events and share HintDefaultPanel and FTooltipOf. The
// loading methods write into controls that the layout code must already have created.
constexpr const char* kFolder = ":active:\\";
constexpr float kGreyedTransparency = 0.45f;
// Also the distance the zone hint keeps above the bottom scrolling strip.
constexpr std::int32_t kTooltipGap = 4;
// Counted twice in a tooltip's width but once in its height, where the label's top of 4 leaves
// half of it above and half below.
constexpr std::int32_t kTooltipPadding = 8;
// Added before the conversion to the current scale, so the distance on the screen changes with the
// zoom.
constexpr std::int32_t kZoneHintShift = 75;  // map pixels right of and below the zone's point
constexpr TColor kLogHover = 2105376;

// Logs the error being handled under AWhere with its stack.
void LogFailure(const char* AWhere) {
  // Has to run inside a catch block: std::current_exception is null when no exception is being
  // handled.
  const TExceptionInfo info = DescribeException(std::current_exception());
  std::string text = info.Message + "\r\n";
  // The stack is added only when the exception carries a Project part; otherwise the message
  // stands alone.
  if (info.Project) text += GetStackInfoString(info.Project->StackTrace());
  if (const auto logger = Logger()) logger->LogMessage("TForm_World", AWhere, text);
}

// A button's normal and hover pictures of the interface description's button AName; its
// disabled look is the normal picture faded, like the main menu's disabled buttons.
void ButtonPictures(TCGButton& AButton, const std::string& AName) {
  AButton.SetDefaultPicture(GetImgForBTNEngine(false, AName).Get());
  AButton.SetHoverPicture(GetImgForBTNEngine(true, AName).Get());
  // The faded look starts from the same picture name as the normal one, requested with the custom
  // transparency option so that SetTransparency can be applied to it.
  const TRef<TBilboardObject> grey =
      GetTexture(GetInterfaceString("Graphics-BTN-Standart", AName), {toCustomTransparensy}, kFolder);
  // A texture that could not be obtained is skipped here, and the two disabled slots then receive
  // a null picture.
  if (grey) grey->SetTransparency(kGreyedTransparency);
  AButton.SetDisabledPicture(grey.Get());
  AButton.SetHoverDisabledPicture(grey.Get());
}

// The title of the scenario good AName; the name itself when the scenario lacks it.
std::string GoodsTitle(const std::string& AName) {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  // Covers both a missing scenario and an unknown good: either leaves goods null, and the caller
  // gets its own text back.
  const TGoodsInfo* goods = scenario ? scenario->GetGoodsByName(AName) : nullptr;
  return goods ? goods->Title() : AName;
}

// What of AFrame the window shows, in the frame's coordinates: a hint stays inside it.
TRect ShownArea(const TCGWinControl& AFrame) {
  const TCGScene* scene = AFrame.GetScene();
  // The frame's corner on the screen; it is negative when the frame begins left of or above the
  // visible area.
  const TPoint origin = AFrame.ClientToScreen({0, 0});
  const std::int32_t width = scene ? scene->ClientWidth() : AFrame.Width();
  const std::int32_t height = scene ? scene->ClientHeight() : AFrame.Height();
  // The visible part is the overlap of scene and frame, moved into frame coordinates. With
  // origin.X at -100, a scene 1000 wide and a frame 1200 wide, it runs from 100 to min(1100, 1200)
  // = 1100.
  return TRect(std::max(-origin.X, 0), std::max(-origin.Y, 0), std::min(width - origin.X, AFrame.Width()),
               std::min(height - origin.Y, AFrame.Height()));
}

}  // namespace WorldHints

// ---- zone icons ----

void TForm_World::UpdateZoneIcon(std::int32_t AZone) {
  // Declared outside the try so that the error message in the handler can still name the icon that
  // was being worked on.
  std::string icon;
  try {
    TLobbyBase* lobby = TGameEngine::Lobby();
    const TGameData* game = TGameEngine::Game();
    if (!lobby || !game) return;
    // Stays neutral for a judge, for an unowned zone and for a zone the active player cannot see;
    // only a visible, owned zone replaces it.
    TDiplomacyStatus status = TDiplomacyStatus::dsNeutral;
    TPoint position;
    {
      // The lock covers just the reading of zone, owner and status. Position, icon name and status
      // are local copies, so the picture can be built and placed after the block ends.
      TLobbyReadLock lock(*lobby);
      const TZoneData* zone = game->GetZoneData(AZone);
      if (!zone) return;
      position = zone->ZoneInfo().Position();
      const TFractionData* owner = zone->Owner();
      const TFractionData* active = lobby->GetActivePlayer();
      // The judge is tested before visibility, so a judge sees the real owner's icon in every zone
      // whether or not there is an active player.
      if (lobby->GetActivePlayerIsJudge()) {
        icon = owner ? owner->MiniIcon() : std::string();
      } else if (active && zone->IsVisibleFor(*active)) {
        icon = owner ? owner->MiniIcon() : std::string();
        if (owner) status = game->GetDiplomaticStatus(active->FractionIndex(), owner->FractionIndex());
      } else {
        // Reached when the zone is hidden from the active player and also when there is no active
        // player, so the owner is not given away in either case.
        icon = GetWayForStaticImg("Incognito-MapIcon");
      }
    }
    const TRef<TFloatBilboard> picture = GenerateFractionIconWithStatus(icon, status);
    // No picture means the map is left as it was for this zone and the error names the icon; the
    // caller's loop goes on with the next zone.
    if (!picture) {
      TGlobal::ShowErrorMessage(FormatDataText(GetTextFromFile("[Other].Exception_64"), icon));
      return;
    }
    FGlobalMap->SetUniqueObject(position.X, position.Y, picture.Get(), IntToStr(AZone));
  } catch (const std::exception&) {
    WorldHints::LogFailure("LoadIconsMapWorld");
    TGlobal::ShowErrorMessage(FormatDataText(GetTextFromFile("[Other].Exception_64"), icon));
  }
}

void TForm_World::LoadIconsMapWorld() {
  // Cleared before the work starts, so a request raised while the icons are being loaded is not
  // wiped out at the end.
  FNeedUpdateIcons = false;
  try {
    const TScenarioInfo* scenario = TGameEngine::Scenario();
    const std::int32_t count = scenario ? scenario->Map().AreasCount() : 0;
    // Zones are numbered from 1 to count inclusive, since 0 stands for no zone. A standard
    // exception from one zone is handled inside UpdateZoneIcon and does not end the loop. Without
    // a scenario count is 0 and nothing is placed.
    for (std::int32_t zone = 1; zone <= count; ++zone) UpdateZoneIcon(zone);
    // Done once after the loop rather than per zone, when the icons are in place.
    FGlobalMap->RefreshScales();
  } catch (const std::exception&) {
    WorldHints::LogFailure("LoadIconsMapWorld");
    TGlobal::ShowErrorMessage(GetTextFromFile("[Form_World].Exception_2"));
  }
  // Stands after the handler, so the filter is brought up to date even when loading the icons
  // failed part of the way.
  FNeedUpdateFilter = true;
}

// The cheap path for a change in a single zone: one icon is rebuilt, but the scales and the filter
// are still refreshed as after a full load.
void TForm_World::UpdateOneZoneIcon(std::int32_t AZone) {
  try {
    UpdateZoneIcon(AZone);
    FGlobalMap->RefreshScales();
  } catch (const std::exception&) {
    WorldHints::LogFailure("UpdateOneZoneIcon");
    TGlobal::ShowErrorMessage(GetTextFromFile("[Form_World].Exception_2"));
  }
  FNeedUpdateFilter = true;
}

// ---- the zone hint ----

void TForm_World::ShowProvinceHint() {
  // Province is 0 while the mouse points at no zone, so a late timer tick shows nothing.
  if (Province == 0) return;
  TLobbyBase* lobby = TGameEngine::Lobby();
  const TGameData* game = TGameEngine::Game();
  if (!lobby || !game) return;
  std::string title;
  std::array<std::string, 4> troops;
  TPoint point;
  {
    TLobbyReadLock lock(*lobby);
    const TZoneData* zone = game->GetZoneData(Province);
    if (!zone) return;
    point = zone->ZoneInfo().Position();
    title = zone->ZoneInfo().Title();
    // Troop numbers are for the judge and the zone's owner. The test for a non-null owner matters:
    // without it, an unowned zone and a missing active player would compare equal as two null
    // pointers and reveal the numbers.
    const bool seen = lobby->GetActivePlayerIsJudge() || (zone->Owner() && zone->Owner() == lobby->GetActivePlayer());
    for (std::size_t i = 0; i < troops.size(); ++i)
      troops[i] = seen ? IntToStr(zone->Troops()[static_cast<TTypeRecruit>(i)]) : "?";
  }
  const TGlobalMapOpenGL& map = *FGlobalMap;
  // Works from map to frame: the scroll position is taken off, the shift added, the sum scaled,
  // and the map's offset in the frame added last. For point.X 400 and CurrX 100, 400 - 100 + 75 =
  // 375 map pixels go into the conversion.
  std::int32_t x = map.ConvertToCurrentScale(point.X - map.CurrX() + WorldHints::kZoneHintShift) + map.OffsetX();
  std::int32_t y = map.ConvertToCurrentScale(point.Y - map.CurrY() + WorldHints::kZoneHintShift) + map.OffsetY();
  // The hint stays inside the window and above the bottom strip.
  TRect area = WorldHints::ShownArea(*this);
  area.Bottom = std::min(area.Bottom, Border_Bottom->Top() - WorldHints::kTooltipGap);
  // The panel keeps its size; only its corner is chosen here, from the wanted point and the
  // allowed area.
  const TPoint at = KeepInside({x, y}, {HintPanel->Width(), HintPanel->Height()}, area);
  HintLabel->SetCaption(title);
  for (std::size_t i = 0; i < troops.size(); ++i) L_MiniLogo_Unit[i]->SetCaption(troops[i]);
  HintPanel->SetBounds(at.X, at.Y, HintPanel->Width(), HintPanel->Height());
  HintPanel->SetVisible(true);
  HintPanel->BringToFront();
}

// Stops the timer as well as hiding the panel, otherwise the next tick could bring the hint back.
// EnableProvinceHint has to be called before it can appear again.
void TForm_World::HideProvinceHint() {
  HintPanel->SetVisible(false);
  tHintTimer->SetEnabled(false);
}

void TForm_World::EnableProvinceHint() { tHintTimer->SetEnabled(true); }

void TForm_World::tHintTimerTimer() {
  // The first tick after Time was reset only hides the old hint and marks the wait as begun; the
  // next one shows the hint. At the designed 500 ms per tick, a freshly started timer shows it
  // after about a second. Later ticks run ShowProvinceHint again, which also refreshes the troop
  // numbers.
  if (Time == 0) {
    Time = 1;
    HintPanel->SetVisible(false);
    return;
  }
  ShowProvinceHint();
}

// ---- tooltips ----

TRect TForm_World::InFrame(const TControl& AControl) const {
  // Goes through screen coordinates because a control may sit inside a panel, where its Left and
  // Top count from that panel and not from the frame.
  return TRect(ScreenToClient(AControl.ClientToScreen({0, 0})), AControl.Width(), AControl.Height());
}

// Gives PlaceHint the area of the window the button has opened. That is the game log for its own
// button while the log is visible, and an empty rectangle in the other cases.
TRect TForm_World::OpenedBy(const TControl& AButton) const {
  if (&AButton == MBTN_Log && clGameLog->Visible()) return InFrame(*clGameLog);
  return {};
}

void TForm_World::ShowHintMouseEnter(TObject* Sender) {
  auto* control = dynamic_cast<TControl*>(Sender);
  // Cleared before the early return, so a control without a hint does not leave the previous
  // control recorded as the tooltip's owner.
  FTooltipOf = nullptr;
  if (!control || control->Hint().empty()) {
    HintDefaultPanel->SetVisible(false);
    return;
  }
  // Auto-sizing has to be on before the caption is set, because the panel's size is computed from
  // the label's width and height just below.
  L_SimpleHint->SetAutoSize(true);
  L_SimpleHint->SetCaption(control->Hint());
  L_SimpleHint->SetLeft(WorldHints::kTooltipPadding);
  // A label of 100 by 20 gives a panel of 100 + 16 = 116 by 20 + 8 = 28.
  const std::int32_t width = L_SimpleHint->Width() + 2 * WorldHints::kTooltipPadding;
  const std::int32_t height = L_SimpleHint->Height() + WorldHints::kTooltipPadding;
  const TPoint at = PlaceHint(InFrame(*control), {width, height}, WorldHints::ShownArea(*this),
                              WorldHints::kTooltipGap, OpenedBy(*control));
  HintDefaultPanel->SetBounds(at.X, at.Y, width, height);
  HintDefaultPanel->SetVisible(true);
  HintDefaultPanel->BringToFront();
  FTooltipOf = control;
}

void TForm_World::ShowHintMouseLeave(TObject*) {
  HintDefaultPanel->SetVisible(false);
  FTooltipOf = nullptr;
}

// Entering the tooltip itself closes it, so it does not stay between the mouse and the controls it
// covers.
void TForm_World::HintPanelMouseEnter(TObject*) {
  HintDefaultPanel->SetVisible(false);
  FTooltipOf = nullptr;
}

// ---- pictures and texts of a new game ----

void TForm_World::LoadInterfaceResources() {
  oglFon->SetPicture(GetInterfaceImage("Graphics-In-game", "World-Fon").Get());
  Border_Resources->SetPicture(GetInterfaceImage("Graphics-In-game", "World-Border-Resources").Get());
  HintPanel->SetBackground(GetTexture("gfx\\Hint_Fon.png", {}, WorldHints::kFolder).Get());
  HintActionPanel->SetBackground(GetTexture("gfx\\ActionHint_Fon.png", {}, WorldHints::kFolder).Get());
  HintDefaultPanel->SetBackground(GetTexture("gfx\\ActionHint_Fon.png", {}, WorldHints::kFolder).Get());
  // Pictures are numbered from 1 while the array starts at 0, so element 0 takes "Unit1-Icon".
  for (std::size_t i = 0; i < Img_MiniLogo_Unit.size(); ++i)
    Img_MiniLogo_Unit[i]->SetPicture(
        GetInterfaceImage("Graphics-In-game", Format("Unit%d-Icon", static_cast<int>(i + 1))).Get());
  pSpecialBTNs->SetBackground(GetInterfaceImage("Graphics-In-game", "World-SpecialButtons-Panel").Get());
  pMapFilters->SetBackground(GetInterfaceImage("Graphics-In-game", "World-MapFilters-Panel").Get());
  for (const TResourceSlot& slot : ResourceSlots())
    ResourceIcon(slot.Resource).SetPicture(GetTexture(GetIconResourceStr(slot.Picture), {}, WorldHints::kFolder).Get());
  Icon_Time->SetPicture(GetTexture(GetIconResourceStr("Timer"), {}, WorldHints::kFolder).Get());

  // Pairs each button with its name in the interface description, which often differs from the
  // field's name, as "Sklad" for MBTN_Stock. The judge and filter buttons are absent because their
  // pictures depend on the current state.
  for (auto [button, name] : {std::pair{MBTN_Options, "Options"},
                              {MBTN_Step, "Step"},
                              {MBTN_Stock, "Sklad"},
                              {MBTN_Upgrades, "Upgrades"},
                              {MBTN_Report, "Report"},
                              {MBTN_Ratings, "Rating"},
                              {MBTN_AmmoUp, "AmmoUp"},
                              {MBTN_MoreInfo, "MoreInfo"},
                              {MBTN_Log, "GameLogForOpen"},
                              {MBTN_PlayersStatusList, "PlayersStatusList"},
                              {MBTN_Chat, "Chat"},
                              {MBTN_Notifications, "NotificationFull"},
                              {MBTN_Tutorial, "Help"}})
    WorldHints::ButtonPictures(*button, name);
  // Must follow the loop: ButtonPictures has just given this button a faded disabled picture, and
  // these two calls replace it with the one for no notifications.
  MBTN_Notifications->SetDisabledPicture(GetImgForBTNEngine(false, "NotificationNull").Get());
  MBTN_Notifications->SetHoverDisabledPicture(GetImgForBTNEngine(true, "NotificationNull").Get());
  UpdateMapFilterButtons();
  clGameLog->SetBackground(GetSolidBrush(clBlack, 1.0f).Get());
  clGameLog->SetHoverBackground(GetSolidBrush(WorldHints::kLogHover, 1.0f).Get());

  RefreshJudgeButton();
  // Reset ahead of the opener buttons' update, so nothing from the previous game is counted while
  // they are refreshed.
  FHiddenNotifications = 0;
  for (std::size_t i = 0; i < kWorldOpenerCount; ++i) UpdateOpenerButton(static_cast<TWorldOpener>(i));
}

void TForm_World::RefreshJudgeButton() {
  const TLobbyBase* lobby = TGameEngine::Lobby();
  // Without a lobby the button falls back to the spectator picture.
  WorldHints::ButtonPictures(*MBTN_Judge, lobby && lobby->IsExtendedJudge() ? "JudgeEnabled" : "SpectratorEnabled");
}

void TForm_World::UpdateMapFilterButtons() {
  for (std::size_t i = 0; i < MBTN_Filter.size(); ++i) {
    // The tag holds the TMapHelper value given in DesignColumns, so the comparison does not depend
    // on the button's place in the array.
    const bool current = static_cast<TMapHelper>(MBTN_Filter[i]->Tag()) == FMapHelper;
    // The active filter gets the closing picture: button 0 is "MapFilter1ForClose" while its
    // filter is on and "MapFilter1ForOpen" otherwise.
    const std::string name = Format("MapFilter%dFor", static_cast<int>(i + 1)) + (current ? "Close" : "Open");
    WorldHints::ButtonPictures(*MBTN_Filter[i], name);
  }
}

void TForm_World::LoadingTextForFormWorld() {
  // Sets one text on both controls of a resource, so the icon and its value cannot drift apart.
  const auto hint = [this](TFractionResources AResource, const std::string& AText) {
    ResourceIcon(AResource).SetHint(AText);
    ResourceLabel(AResource).SetHint(AText);
  };
  hint(TFractionResources::frMoney, GetTextFromFile("[Form_World].FHint_1"));
  hint(TFractionResources::frCommands, GetTextFromFile("[Form_World].FHint_2"));
  {
    // Held while the scenario's settings and goods are read; the block ends before the remaining
    // texts, which need no game data.
    TRunningLobbyReadLock lock;
    const TScenarioSettingsInfo* settings = TGameEngine::ScenarioSettings();
    for (TFractionResources resource :
         {TFractionResources::frSupplies, TFractionResources::frFood, TFractionResources::frMedic})
      hint(resource, WorldHints::GoodsTitle(settings ? settings->GetFractionResourcesString(resource) : std::string()));
    // For arts and parts the slot's Picture doubles as the name of the good. The index is the enum
    // value itself, so the order of ResourceSlots must match TFractionResources.
    for (TFractionResources resource :
         {TFractionResources::frLowArts, TFractionResources::frMediumArts, TFractionResources::frHightArts,
          TFractionResources::frLowParts, TFractionResources::frMediumParts, TFractionResources::frHightParts})
      hint(resource, WorldHints::GoodsTitle(ResourceSlots()[static_cast<std::size_t>(resource)].Picture));
  }
  Icon_Time->SetHint(GetTextFromFile("[Form_World].TimerHint"));
  // Copies the icon's hint, so it has to come after the line that sets it.
  cglTimer->SetHint(Icon_Time->Hint());
  for (std::size_t i = 0; i < MBTN_Filter.size(); ++i)
    MBTN_Filter[i]->SetHint(GetTextFromFile(Format("[Form_World].FilterHint_%d", static_cast<int>(i + 1))));
  for (auto [button, key] : {std::pair{MBTN_Options, "OptionsHint"},
                             {MBTN_Step, "StepHint"},
                             {MBTN_Stock, "FBTNHint_1"},
                             {MBTN_Upgrades, "FBTNHint_2"},
                             {MBTN_Report, "FBTNHint_3"},
                             {MBTN_Ratings, "FBTNHint_4"},
                             {MBTN_AmmoUp, "FBTNHint_5"},
                             {MBTN_MoreInfo, "FBTNHint_6"},
                             {MBTN_Log, "LogHint"},
                             {MBTN_PlayersStatusList, "PlayerListHint"},
                             {MBTN_Chat, "ChatHint"},
                             {MBTN_Judge, "JudgeHint"},
                             {MBTN_Notifications, "NotificationsHint"},
                             {MBTN_Tutorial, "HelpHint"}})
    button->SetHint(GetTextFromFile(std::string("[Form_World].") + key));
}

/*
 * Tells the player who will receive the zone and what leaving costs, and submits the leave event
 * on the button's click. Show stores the zone number, sets the fixed texts, then those read from
 * the game, and opens the screen last. The cost screen it derives from supplies the button and the
 * submission.
 */
#include "UnitsForm/Zone/LeaveZone.h"

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/ZoneActionEvents.h"

TForm_LeaveZone* Form_LeaveZone = nullptr;

TForm_LeaveZone::~TForm_LeaveZone() {
  if (Form_LeaveZone == this) Form_LeaveZone = nullptr;
}

// The button comes from the base class; ActionButtonName gives it its name and ActionClick leads
// its click to BTN_LeaveZoneClick.
void TForm_LeaveZone::DesignLayout() { BTN_LeaveZone = ActionButton(); }

void TForm_LeaveZone::Show(std::int32_t AZone, bool AHideParent) {
  Zone = AZone;
  Inicialization();
  ShowModal(AHideParent);
}

void TForm_LeaveZone::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_LeaveZone::InicializationStatic() {
  InicializationCostScreen("LeaveZone-Fon", "[Form_LeaveZone].TitleText", "[Buttons].BTN_LeaveZone.Text",
                           "[Form_LeaveZone].Text2");
}

void TForm_LeaveZone::InicializationDynamic() {
  TLobbyBase* lobby = FractionLobby();
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  TZoneData* zone = ZoneOfGame(Zone);
  // Without a lobby, a scenario or the zone, the heir and cost labels keep what they had.
  if (!lobby || !scenario || !zone) return;
  TLobbyReadLock lock(*lobby);
  const std::string& heir = Constants().OwnerFractionOfAbandonedZone();
  const TFractionInfo* info = scenario->GetFractionInfoByName(heir, true);
  // If the scenario has no fraction of that name, the name from the constants is shown as it
  // stands.
  L_Text1->SetCaption(KeyWith("[Form_LeaveZone].Text1", {info ? info->Name() : heir}));
  // The event's own price, asked of a leave never sent.
  TLeaveZoneBase probe;
  probe.SetEventCreator(zone->Owner());
  TCGLabelHelper::SetValue(*L_Cost, probe.GetCost());
}

void TForm_LeaveZone::BTN_LeaveZoneClick(TObject*) {
  PlayClickSound();
  SubmitAndClose(GetEventFactory().CreateEvent<TLeaveZoneBase>());
}

TForm_LeaveZone* CreateLeaveZone(TComponent* AOwner) { return CreateScreen(AOwner, Form_LeaveZone, "Form_LeaveZone"); }

/*
 * Shows whether the psy installation or the brain mixer of a zone is running and submits the event
 * that switches it. Inicialization sets the frame, the title and the cost;
 * InicializationDynamicDependenceObj fills in the part that depends on the zone. The second must
 * have run before the button is used, because it leaves the zone number in the tag of L_About and
 * the running state in the tag of L_Status. BTN_ActionClick works from these two tags.
 */
#include "UnitsForm/Zone/PsyControl.h"

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/ZoneActionEvents.h"
#include "core/StrUtils.h"

TForm_PsyControl* Form_PsyControl = nullptr;

// Another form may have taken the global by now; it is reset only if it is still this one.
TForm_PsyControl::~TForm_PsyControl() {
  if (Form_PsyControl == this) Form_PsyControl = nullptr;
}

void TForm_PsyControl::DesignLayout() {
  Img_PsyLogo = DesignImage("Img_PsyLogo", Bounds(80, 90, 250, 250));
  L_About = DesignLabel("L_About", "fMain.fgCGBoldBig", Bounds(380, 86, 840, 44), taLeftJustify, clWhite, false);
  L_Status = DesignLabel("L_Status", "fMain.fg14", Bounds(380, 140, 840, 30), taLeftJustify, 0x70C4EC, false);
  L_Text = DesignLabel("L_Text", "fMain.fg14", Bounds(380, 186, 840, 80), taLeftJustify, clWhite, true);
  Resource_Commands = DesignImage("Resource_Commands", Bounds(380, 280, 40, 40));
  L_Cost = DesignLabel("L_Cost", "fMain.fgCGBoldBig", Bounds(426, 283, 120, 44), taLeftJustify, clWhite, false);
  BTN_Action = DesignHintedButton("BTN_Action", Bounds(430, kHeight - 62, 200, 50));
  BTN_Action->OnClick = Handler(&TForm_PsyControl::BTN_ActionClick);
  BTN_Back->SetLeft(650);
}

void TForm_PsyControl::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_PsyControl::InicializationStatic() {
  // The title is passed empty here, since InicializationDynamic sets the caption of L_Form
  // afterwards.
  InicializationFrame("Graphics-In-game", "PsyControl-Fon", "");
  StandardButtonPictures(*BTN_Action);
  Resource_Commands->SetPicture(ResourcePicture("Comands").Get());
}

void TForm_PsyControl::InicializationDynamic() {
  // Without scenario settings the cost label keeps its former value, while the title is still set.
  if (const TScenarioSettingsInfo* constants = TGameEngine::ScenarioSettings())
    TCGLabelHelper::SetValue(*L_Cost, constants->BrainControlChangeBasedCost());
  L_Form->SetCaption(GetTextFromFile("[Form_PsyControl].TitleText"));
}

void TForm_PsyControl::InicializationDynamicDependenceObj(std::int32_t Z) {
  TLobbyBase* lobby = FractionLobby();
  const TZoneData* zone = ZoneOfGame(Z);
  if (!lobby || !zone) return;
  TLobbyReadLock lock(*lobby);
  const TGameData& game = zone->Game();
  const TScenarioSettingsInfo& constants = game.Constants();
  L_About->SetCaption(KeyWith("[Form_PsyControl].LT_1", {ZoneTitle(zone), LocationTitle(zone)}));
  // The zone number travels to BTN_ActionClick in this tag; the form has no field for it.
  L_About->SetTag(Z);
  // Everything is cleared first, so a zone with neither installation does not go on showing the
  // picture, status and text of the zone displayed before.
  Img_PsyLogo->SetPicture(nullptr);
  L_Status->SetCaption("");
  L_Status->SetTag(0);
  L_Text->SetCaption("");
  struct TInstallation {
    bool Based;
    const char* Logo;
    bool Active;
    bool Switchable;
  };
  // The mixer must stay the last row. The loop lets a later row overwrite an earlier one, and
  // BTN_ActionClick picks the mixer whenever it is in the zone; swapping the rows would show one
  // installation and switch the other.
  const TInstallation installations[] = {
      {GetBrainPsyInThisZonaBasedBool(constants, Z), "BrainPsy-Logo", game.BrainPsyAtive(),
       constants.BrainPsyPlayerCanChangeStatus()},
      {GetBrainMixerInThisZonaBasedBool(constants, Z), "BrainMixer-Logo", game.BrainMixerActive(),
       constants.BrainMixerPlayerCanChangeStatus()},
  };
  // With both in the zone, the mixer's values are the ones left.
  for (const TInstallation& installation : installations) {
    if (!installation.Based) continue;
    Img_PsyLogo->SetPicture(ElementPicture(installation.Logo).Get());
    L_Status->SetCaption(KeyWith("[Form_PsyControl].LT_2",
                                 {GetTextFromFile(installation.Active ? "[Form_PsyControl].FT_2" : "[Form_PsyControl].FT_3")}));
    // The caption is text from a file, so the state is kept here as a number for the button's
    // caption and the click: 1 for running, 0 for not.
    L_Status->SetTag(installation.Active ? 1 : 0);
    L_Text->SetCaption(installation.Switchable
                           ? CountKeyWith("[Form_PsyControl].LT_3", constants.BrainControlChangeBasedCost(),
                                          {IntToStr(constants.BrainControlChangeBasedCost())})
                           : GetTextFromFile("[Form_PsyControl].FT_1"));
  }
  // The button offers the opposite of the present state. A running installation has tag 1, so the
  // caption is "Off" and the click calls SetTurnOn(false); tag 0 gives "On" and SetTurnOn(true).
  BTN_Action->SetCaption(GetTextFromFile(L_Status->Tag() == 1 ? "[Buttons].BTN_Off.Text" : "[Buttons].BTN_On.Text"));
}

void TForm_PsyControl::BTN_ActionClick(TObject*) {
  PlayClickSound();
  TLobbyBase* lobby = FractionLobby();
  if (!lobby || !FractionCanAct()) return;
  const auto zone = static_cast<std::int32_t>(L_About->Tag());
  std::unique_ptr<TBrainAlarmEventBase> event = GetEventFactory().CreateEvent<TBrainAlarmEventBase>();
  std::string refusal;
  {
    // Covers the reading of the constants and the check, and is released before a message appears
    // or the event is submitted.
    TLobbyReadLock lock(*lobby);
    event->SetTurnOn(L_Status->Tag() != 1);
    // The installation shown: the mixer's values are the ones left when both stand here.
    event->SetNumEvent(GetBrainMixerInThisZonaBasedBool(Constants(), zone) ? TSpecialEvents::seBrainMixerAlarmEvent
                                                                            : TSpecialEvents::seBrainPsyAlarmEvent);
    // Asked last, once the direction and the kind of installation are set on the event.
    refusal = event->CheckResources();
  }
  // A refusal at this point leaves the screen open.
  if (!refusal.empty()) return ShowMessage(refusal);
  // Closed before the submission, so a refusal that comes back from it is shown after this screen
  // has been told to close.
  Close();
  const TSubmitResult result = SubmitFractionAction(std::move(event));
  // Changed between the check and the event thread: nothing was switched.
  if (result.Outcome == TSubmitOutcome::soRefused) ShowMessage(result.Refusal);
}

TForm_PsyControl* CreatePsyControl(TComponent* AOwner) {
  return CreateScreen(AOwner, Form_PsyControl, "Form_PsyControl");
}

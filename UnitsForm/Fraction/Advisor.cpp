/*
 * Lets the active fraction browse its available advisors and appoint one. InicializationDynamic
 * rebuilds ListAdvisors under the lobby's read lock and hands over to ShowCandidate of the base
 * class, which keeps FPosition within the list and calls back ShowAt or ShowNone. An appointment
 * leaves as an event carrying the advisor's identifier; the screen does not change the fraction
 * itself.
 */
#include "UnitsForm/Fraction/Advisor.h"

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/Fraction/MoreInfo.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/UserActionEvents.h"

TForm_Advisor* Form_Advisor = nullptr;

std::vector<const TAdvisorInfo*> AdvisorCandidates(const TFractionData& AFraction, std::int32_t& APosition) {
  std::vector<const TAdvisorInfo*> candidates;
  const TGameData& game = AFraction.Game();
  for (const TAdvisorInfo* advisor : game.Scenario().GetAdvisorByFraction(AFraction.Identificator())) {
    if (game.GetIsAdvisorEnabled(advisor)) candidates.push_back(advisor);
    // This runs after the availability test, so an enabled current advisor gets its own index. If
    // it is the second of three and disabled, only the first is in the list and APosition becomes
    // 0; if it is the first and disabled, APosition becomes -1, which ShowCandidate raises to 0.
    if (advisor == AFraction.Advisor()) APosition = static_cast<std::int32_t>(candidates.size()) - 1;
  }
  return candidates;
}

TForm_Advisor::~TForm_Advisor() {
  if (Form_Advisor == this) Form_Advisor = nullptr;
}

void TForm_Advisor::DesignLayout() {
  const TChoiceControls controls =
      DesignChoice("Face_Advisor", "L_NameAdvisor", "L_Cost_Advisor", "BTN_Appoint", "L_Text2", "L_Text3");
  Face_Advisor = controls.Picture;
  L_NameAdvisor = controls.Name;
  L_Cost_Advisor = controls.Cost;
  BTN_Appoint = controls.Confirm;
  L_Text2 = controls.LeftPanel;
  L_Text3 = controls.RightPanel;
  BTN_Appoint->OnClick = Handler(&TForm_Advisor::BTN_AppointClick);
}

void TForm_Advisor::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_Advisor::InicializationStatic() {
  InicializationChoice("Advisor-Fon", *BTN_Appoint, "[Buttons].BTN_Appoint.Text");
  L_Text1->SetCaption(GetTextFromFile("[Form_Advisor].Text1"));
}

void TForm_Advisor::InicializationDynamic() {
  BTN_Appoint->SetHint(GetTextFromFile("[Form_Advisor].BTN_Appoint"));
  L_Text1->SetHint(GetTextFromFile("[Form_Advisor].FHint1"));
  L_Form->SetCaption(GetTextFromFile("[Form_Advisor].TitleText"));
  L_Text2->SetCaption(GetTextFromFile("[Form_Advisor].Text2"));
  L_Text3->SetCaption(GetTextFromFile("[Form_Advisor].Text3"));
  // Cleared first, so that without a lobby or an active fraction the screen ends in ShowNone and
  // not with old candidates.
  ListAdvisors.clear();
  TLobbyBase* lobby = FractionLobby();
  if (lobby) {
    TLobbyReadLock lock(*lobby);
    if (const TFractionData* fraction = lobby->GetActivePlayer()) {
      TCGLabelHelper::SetValue(*L_Cost_Advisor, fraction->GetCostCPAdvisor());
      ListAdvisors = AdvisorCandidates(*fraction, FPosition);
    }
  }
  // The read lock above has ended by now; ShowAt takes its own.
  ChangeFotoAdvisor();
}

void TForm_Advisor::ChangeFotoAdvisor() { ShowCandidate(FPosition); }

// APosition is not checked here, because ShowCandidate has already brought it within the list.
void TForm_Advisor::ShowAt(std::int32_t APosition) {
  const TAdvisorInfo& advisor = *ListAdvisors[static_cast<std::size_t>(APosition)];
  Face_Advisor->SetPicture(GetPortraitWithBorder(advisor.Image()).Get());
  L_NameAdvisor->SetCaption(advisor.Title());
  TLobbyBase* lobby = FractionLobby();
  if (!lobby) return;
  TLobbyReadLock lock(*lobby);
  const TFractionData* fraction = lobby->GetActivePlayer();
  // Hidden for the advisor already in office, in a read-only lobby and without an active fraction.
  // The advisors are compared by address, not by identifier.
  BTN_Appoint->SetVisible(fraction && fraction->Advisor() != &advisor && !lobby->IsReadOnly());
  L_Hint2->SetCaption(fraction ? fraction->GenerateDescription(static_cast<const TLeaderInfo&>(advisor), ", ") : "");
  L_Hint2->SetVerticalOffset(0);
}

void TForm_Advisor::ShowNone() {
  Face_Advisor->SetPicture(nullptr);
  L_NameAdvisor->SetCaption("");
  L_Hint2->SetCaption("");
  BTN_Appoint->SetVisible(false);
}

void TForm_Advisor::BTN_AppointClick(TObject*) {
  PlayClickSound();
  // With no candidates FPosition is 0 and equals the count, so this test ends the click before the
  // list is read.
  if (FPosition < 0 || FPosition >= CandidateCount()) return;
  auto event = GetEventFactory().CreateEvent<TAdvisorSetEvent>();
  event->SetAdvisor(ListAdvisors[static_cast<std::size_t>(FPosition)]->Identificator());
  // Without success the screen stays open on the same candidate, and neither the refresh nor the
  // closing below takes place.
  if (!SubmitOrShowRefusal(std::move(event))) return;
  if (Form_MoreInfo) Form_MoreInfo->Inicialization();
  BTN_BackClick(this);
}

TForm_Advisor* CreateAdvisor(TComponent* AOwner) { return CreateScreen(AOwner, Form_Advisor, "Form_Advisor"); }

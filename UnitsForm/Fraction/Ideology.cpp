/*
 * Ranks the ideologies a fraction could change to, shows them one at a time and submits the
 * player's choice. IdeologyCandidates builds the list, InicializationDynamic stores it in
 * ListIdeologies with FPosition at 0, and ShowAt fills the controls for one position. Between
 * calls the screen keeps only that list and the position: shares, prices and the description are
 * read again from the lobby, under its read lock, whenever a candidate is shown. BTN_AcceptClick
 * uses the same list and position to build the event. DesignLayout has to run first, because the
 * other methods use the controls it creates.
 */
#include "UnitsForm/Fraction/Ideology.h"

#include <algorithm>

#include "CustomGraphicVCL/CGFonts.h"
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

TForm_Ideology* Form_Ideology = nullptr;

// The own ideology is left out of the sorting and put in front whatever its share is, so it
// appears once and even at 0 percent. With A as the own ideology at 10 and the others at B 25, C 0
// and D 40, the result is A, D, B. The pointers are the scenario's own objects and are not owned
// by the list.
std::vector<const TIdeologyInfo*> IdeologyCandidates(const TFractionData& AFraction) {
  std::vector<std::pair<const TIdeologyInfo*, std::int32_t>> others;
  for (const TIdeologyInfo* ideology : AFraction.Game().Scenario().Ideologies()) {
    if (ideology == AFraction.Ideology()) continue;
    const std::int32_t percent = AFraction.GetIdeologyPercent(ideology->GetIdentificator());
    if (percent > 0) others.emplace_back(ideology, percent);
  }
  // Stable, so that equal shares keep one order on every opening.
  std::stable_sort(others.begin(), others.end(), [](const auto& A, const auto& B) { return A.second > B.second; });
  std::vector<const TIdeologyInfo*> result;
  if (AFraction.Ideology()) result.push_back(AFraction.Ideology());
  for (const auto& other : others) result.push_back(other.first);
  return result;
}

// Clears the global only when it still points to this screen, so destroying another instance
// leaves it valid.
TForm_Ideology::~TForm_Ideology() {
  if (Form_Ideology == this) Form_Ideology = nullptr;
}

void TForm_Ideology::DesignLayout() {
  // DesignChoice creates the controls common to choice screens under the names given here; the
  // members only take over the pointers.
  const TChoiceControls controls =
      DesignChoice("Logo_Ideology", "L_NameIdeology", "L_Cost_Ideology", "BTN_Accept", "L_Text4", "L_Text5");
  Logo_Ideology = controls.Picture;
  L_NameIdeology = controls.Name;
  L_Cost_Ideology = controls.Cost;
  BTN_Accept = controls.Confirm;
  L_Text4 = controls.LeftPanel;
  L_Text5 = controls.RightPanel;
  // The share sits under the name, the price's caption left of its picture.
  Resource_Commands->SetTop(366);
  L_Cost_Ideology->SetTop(370);
  BTN_Accept->SetTop(397);
  L_Text2 = DesignLabel("L_Text2", "fMain.fg14", Bounds(300, 340, 334, 24), taRightJustify, clSilver, false);
  L_Percent = DesignLabel("L_Percent", "fMain.fg14", Bounds(640, 340, 200, 24), taLeftJustify, clWhite, false);
  L_Text3 = DesignLabel("L_Text3", "fMain.fg14", Bounds(200, 370, 354, 24), taRightJustify, clSilver, false);
  BTN_Accept->OnClick = Handler(&TForm_Ideology::BTN_AcceptClick);
  // A fast second click steps on as well.
  BTN_Left_Foto->OnDblClick = Handler(&TForm_Ideology::BTN_Left_FotoClick);
  BTN_Right_Foto->OnDblClick = Handler(&TForm_Ideology::BTN_Right_FotoClick);
}

void TForm_Ideology::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_Ideology::InicializationStatic() {
  InicializationChoice("Ideology-Fon", *BTN_Accept, "[Buttons].BTN_Accept.Text");
  L_Form->SetCaption(GetTextFromFile("[Form_Ideology].TitleText"));
  // The position in this array gives the key's number: L_Text1 at index 0 takes Text1, L_Text5 at
  // index 4 takes Text5.
  TCGLabel* texts[] = {L_Text1, L_Text2, L_Text3, L_Text4, L_Text5};
  for (std::size_t i = 0; i < std::size(texts); ++i)
    texts[i]->SetCaption(GetTextFromFile("[Form_Ideology].Text" + std::to_string(i + 1)));
}

void TForm_Ideology::InicializationDynamic() {
  BTN_Accept->SetHint(GetTextFromFile("[Form_Ideology].BTN_Accept"));
  L_Text1->SetHint(GetTextFromFile("[Form_Ideology].FHint1"));
  // Emptied before the game is read, so without a lobby or an active fraction, or when the reading
  // raises, no candidates of an earlier opening remain.
  ListIdeologies.clear();
  TLobbyBase* lobby = FractionLobby();
  if (lobby) {
    // The lock covers only the building of the list and is released before ChangeLogoIdeology
    // runs.
    TLobbyReadLock lock(*lobby);
    if (const TFractionData* fraction = lobby->GetActivePlayer()) ListIdeologies = IdeologyCandidates(*fraction);
  }
  FPosition = 0;
  ChangeLogoIdeology();
}

void TForm_Ideology::ChangeLogoIdeology() { ShowCandidate(FPosition); }

void TForm_Ideology::ShowAt(std::int32_t APosition) {
  // APosition must be a valid index of ListIdeologies; it is not checked here.
  const TIdeologyInfo& ideology = *ListIdeologies[static_cast<std::size_t>(APosition)];
  Logo_Ideology->SetPicture(GetTexture(ideology.Image(), {}, ":active:\\").Get());
  L_NameIdeology->SetCaption(ideology.Title());
  TLobbyBase* lobby = FractionLobby();
  if (!lobby) return;
  TLobbyReadLock lock(*lobby);
  const TFractionData* fraction = lobby->GetActivePlayer();
  if (!fraction) return ShowNone();
  TCGLabelHelper::SetValue(*L_Percent, fraction->GetIdeologyPercent(ideology.GetIdentificator()));
  TCGLabelHelper::SetValue(*L_Cost_Ideology, TIdeologySetEvent::GetCost(*fraction, ideology.GetIdentificator()));
  // Comparing addresses is enough, because the first candidate is the very pointer that Ideology()
  // returns. The price is hidden for it, as there is nothing to change.
  const bool current = fraction->Ideology() == &ideology;
  for (TCGControl* price : {static_cast<TCGControl*>(L_Text3), static_cast<TCGControl*>(Resource_Commands),
                            static_cast<TCGControl*>(L_Cost_Ideology)})
    price->SetVisible(!current);
  BTN_Accept->SetVisible(!current && !lobby->IsReadOnly());
  L_Hint2->SetCaption(fraction->GenerateDescription(ideology, ", "));
  L_Hint2->SetVerticalOffset(0);
}

void TForm_Ideology::ShowNone() {
  Logo_Ideology->SetPicture(nullptr);
  for (TCGLabel* label : {L_NameIdeology, L_Percent, L_Cost_Ideology, L_Hint2}) label->SetCaption("");
  BTN_Accept->SetVisible(false);
}

void TForm_Ideology::BTN_AcceptClick(TObject*) {
  PlayClickSound();
  // With an empty list FPosition 0 is not below a count of 0, so the click ends here before the
  // list is indexed.
  if (FPosition < 0 || FPosition >= CandidateCount()) return;
  auto event = GetEventFactory().CreateEvent<TIdeologySetEvent>();
  event->SetIdeology(ListIdeologies[static_cast<std::size_t>(FPosition)]->GetIdentificator());
  if (!SubmitOrShowRefusal(std::move(event))) return;
  // The event has been applied by now, so the statistics screen reads the figures that follow from
  // the new ideology. It is refreshed before this screen closes and uncovers it.
  if (Form_MoreInfo) Form_MoreInfo->Inicialization();
  BTN_BackClick(this);
}

TForm_Ideology* CreateIdeology(TComponent* AOwner) { return CreateScreen(AOwner, Form_Ideology, "Form_Ideology"); }

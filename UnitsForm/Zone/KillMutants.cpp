/*
 * Lets the player pick how many units of each rank go against a zone's mutants and sends that
 * choice as an event. Show fills the pictures, texts and counts before the screen opens; the
 * arrows then move numbers between the "from" and "to" labels of a rank. Those labels are the sole
 * store of the choice, and SentUnits reads it back from them. The Next button checks the owner and
 * the resources under the lobby's read lock, asks about supplies, submits the event and shows the
 * fight if it was processed.
 */
#include "UnitsForm/Zone/KillMutants.h"

#include <algorithm>
#include <string>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Army/BattleView.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/ZoneActionEvents.h"

TForm_KillMutants* Form_KillMutants = nullptr;

namespace killmutants {

// The position of the arrow in the array is its rank: the third arrow gives 2. An arrow from
// outside the array gives 4, which is no rank, so the two arrow handlers must stay attached to
// their own array's buttons.
std::size_t RankOf(const std::array<TCGButton*, 4>& AArrows, const TObject* AArrow) {
  return static_cast<std::size_t>(std::find(AArrows.begin(), AArrows.end(), AArrow) - AArrows.begin());
}

}  // namespace killmutants

// The global is cleared only while it still points at this form, so destroying one screen does not
// lose the pointer to another created since.
TForm_KillMutants::~TForm_KillMutants() {
  if (Form_KillMutants == this) Form_KillMutants = nullptr;
}

void TForm_KillMutants::DesignLayout() {
  // All twelve texts get placeholder bounds here, because the loop over the ranks below already
  // places some of them. Indices 0 to 4 are the headings, 5 to 8 stand beside the mutants of ranks
  // 0 to 3, 9 is above the price and 10 and 11 run along the bottom.
  for (std::size_t i = 0; i < L_Text.size(); ++i)
    L_Text[i] = DesignLabel("L_Text" + std::to_string(i + 1), "fMain.fgMin", Bounds(0, 0, 10, 10), taLeftJustify,
                            clSilver, false);
  L_Text[0]->SetBounds(60, 60, 440, 24);
  L_Text[1]->SetBounds(140, 84, 100, 24);
  L_Text[2]->SetBounds(370, 84, 100, 24);
  L_Text[3]->SetBounds(640, 60, 440, 24);
  L_Text[4]->SetBounds(720, 84, 100, 24);
  for (std::size_t i = 1; i < 5; ++i) L_Text[i]->SetAlignment(taCenter);
  for (std::size_t r = 0; r < 4; ++r) {
    const std::string n = std::to_string(r + 1);
    // Rows are 100 apart: rank 3 starts at 110 + 300 = 410 and its 80 high portrait ends at 490,
    // clear of the text at 520. Taller rows or a fifth one would run into that text.
    const std::int32_t y = 110 + static_cast<std::int32_t>(r) * 100;
    const auto count = [&](const std::string& AName, std::int32_t ALeft, TColor AColour) {
      return DesignLabel(AName + n, "fMain.fgCGBoldBig", Bounds(ALeft, y + 22, 80, 44), taCenter, AColour, false);
    };
    Img_Face_Unit[r] = DesignImage("Img_Face_Unit" + n, Bounds(60, y, 80, 80));
    L_Count_From_Unit[r] = count("L_Count_From_Unit", 150, clWhite);
    BTN_Move_Down_Unit[r] = DesignHintedButton("BTN_Move_Down_Unit" + n, Bounds(250, y + 15, 50, 50));
    // The arrows use OnMouseDown because the handler needs to know which mouse button was pressed;
    // OnClick passes just the sender.
    BTN_Move_Down_Unit[r]->OnMouseDown = Handler(&TForm_KillMutants::BTN_Move_DownMouseDown);
    BTN_Move_Up_Unit[r] = DesignHintedButton("BTN_Move_Up_Unit" + n, Bounds(310, y + 15, 50, 50));
    BTN_Move_Up_Unit[r]->OnMouseDown = Handler(&TForm_KillMutants::BTN_Move_UpMouseDown);
    L_Count_To_Unit[r] = count("L_Count_To_Unit", 380, 0x70C4EC);
    Img_Face_Mutant[r] = DesignImage("Img_Face_Mutant" + n, Bounds(640, y, 80, 80));
    L_Count_In_Unit[r] = count("L_Count_In_Unit", 730, 0x5C68EC);  // red
    L_Text[5 + r]->SetBounds(830, y + 28, 200, 22);
  }
  L_Text[9]->SetBounds(1000, 110, 240, 24);
  Resources_Comands = DesignImage("Resources_Comands", Bounds(1000, 140, 40, 40));
  L_Cost = DesignLabel("L_Cost", "fMain.fgCGBoldBig", Bounds(1046, 144, 120, 44), taLeftJustify, clWhite, false);
  L_Text[10]->SetBounds(60, 520, 1160, 24);
  L_Text[11]->SetBounds(60, 546, 1160, 24);
  BTN_Next = DesignHintedButton("BTN_Next", Bounds(430, kHeight - 62, 200, 50));
  BTN_Next->OnClick = Handler(&TForm_KillMutants::BTN_NextClick);
  BTN_Back->SetLeft(650);
  BTN_Back->SetAutoHint(L_Hint);
}

// A zone that cannot be found opens nothing. The counts are loaded before ShowModal, so the labels
// are filled by the time the player sees them.
void TForm_KillMutants::Show(std::int32_t AZone, bool AHideParent) {
  if (!ZoneOfGame(AZone)) return;
  Inicialization();
  LoadingUnitsForKillMutantsForm(AZone);
  ShowModal(AHideParent);
}

void TForm_KillMutants::Inicialization() { InicializationStatic(); }

void TForm_KillMutants::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "KillMutants-Fon", "[Form_KillMutants].TitleText");
  StandardButtonPictures(*BTN_Next);
  Resources_Comands->SetPicture(ResourcePicture("Comands").Get());
  const std::string arrows = GetTextFromFile("[Common_Strings].Arrows_Hint");
  for (std::size_t r = 0; r < 4; ++r) {
    StyleButtonPictures(*BTN_Move_Down_Unit[r], "ArrowDown");
    StyleButtonPictures(*BTN_Move_Up_Unit[r], "ArrowUp");
    BTN_Move_Down_Unit[r]->SetHint(arrows);
    BTN_Move_Up_Unit[r]->SetHint(arrows);
  }
  for (std::size_t i = 0; i < L_Text.size(); ++i)
    L_Text[i]->SetCaption(GetTextFromFile("[Form_KillMutants].Text" + std::to_string(i + 1)));
  BTN_Next->SetCaption(GetTextFromFile("[Buttons].BTN_Next.Text"));
  BTN_Back->SetHint(GetTextFromFile("[Form_KillMutants].BTN_Back"));
  BTN_Next->SetHint(GetTextFromFile("[Form_KillMutants].BTN_Next"));
}

void TForm_KillMutants::LoadingUnitsForKillMutantsForm(std::int32_t AZone) {
  // The number is kept rather than the zone's pointer; BTN_NextClick looks the zone up again when
  // the player acts.
  Zona = AZone;
  TLobbyBase* lobby = FractionLobby();
  TZoneData* zone = ZoneOfGame(AZone);
  if (!lobby || !zone) return;
  // Held to the end of the method, so the troops, the mutants and the price are read under one
  // lock.
  TLobbyReadLock lock(*lobby);
  TFractionData* owner = zone->Owner();
  const TFractionData* mutants = MutantsFraction();
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const auto r = static_cast<std::size_t>(Ord(rank));
    // A zone without an owner, or a game without the mutants' fraction, gets an empty picture
    // instead of a face.
    Img_Face_Unit[r]->SetPicture(owner ? UnitFace(*owner, rank).Get() : nullptr);
    Img_Face_Mutant[r]->SetPicture(mutants ? UnitFace(*mutants, rank).Get() : nullptr);
    TCGLabelHelper::SetValue(*L_Count_From_Unit[r], zone->Troops()[rank]);
    // Nothing is chosen at first: a garrison of 12 shows 12 and 0. Loading again drops an earlier
    // choice.
    TCGLabelHelper::SetValue(*L_Count_To_Unit[r], 0);
    TCGLabelHelper::SetValue(*L_Count_In_Unit[r], zone->Mutants()[rank]);
  }
  // The event's own price, asked of a fight never fought.
  TClearZoneBase probe;
  probe.SetEventCreator(owner);
  probe.SetZone(zone);
  // Read once, with no unit counts set on the probe. The arrows do not touch this label.
  TCGLabelHelper::SetValue(*L_Cost, probe.CalculateCost());
}

// Hands out the labels themselves, so PressTroopArrow changes the numbers on the screen directly.
// The third place stays null, as this screen has no further label for it.
TTroopRows TForm_KillMutants::Rows() const {
  TTroopRows rows;
  for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = {L_Count_From_Unit[r], L_Count_To_Unit[r], nullptr};
  return rows;
}

TRecruits TForm_KillMutants::SentUnits() const {
  TRecruits units{};
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    units[rank] = TCGLabelHelper::GetValue(*L_Count_To_Unit[static_cast<std::size_t>(Ord(rank))]);
  return units;
}

// Both arrow handlers differ only in the array searched and the direction flag; the mouse button
// is passed on for PressTroopArrow to interpret.
void TForm_KillMutants::BTN_Move_DownMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  PressTroopArrow(Rows(), killmutants::RankOf(BTN_Move_Down_Unit, Sender), true, Button);
}

void TForm_KillMutants::BTN_Move_UpMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  PressTroopArrow(Rows(), killmutants::RankOf(BTN_Move_Up_Unit, Sender), false, Button);
}

// The same call as a middle click on the first row's arrow, so this and AllCountUp follow whatever
// rule PressTroopArrow has for that button.
void TForm_KillMutants::AllCountDown() { PressTroopArrow(Rows(), 0, true, mbMiddle); }

void TForm_KillMutants::AllCountUp() { PressTroopArrow(Rows(), 0, false, mbMiddle); }

bool TForm_KillMutants::CheckSuppliesForKillMutants(const TRecruits& AUnits) { return ConfirmSupplies(AUnits); }

void TForm_KillMutants::BTN_NextClick(TObject*) {
  PlayClickSound();
  TLobbyBase* lobby = FractionLobby();
  TZoneData* zone = ZoneOfGame(Zona);
  if (!lobby || !zone || !FractionCanAct()) return;
  // Read once, so the event and the question about supplies work on the same counts.
  const TRecruits units = SentUnits();
  std::unique_ptr<TClearZoneBase> event = GetEventFactory().CreateEvent<TClearZoneBase>();
  std::string refusal;
  {
    // The lock ends with this block, before any message, question or submission. The state can
    // change after that, which is why the result of the submission is tested for a refusal as
    // well.
    TLobbyReadLock lock(*lobby);
    // Another owner's zone (the turn passed meanwhile) is refused with the check's text.
    refusal = ZoneOwnerRefusal(zone, event->EventCreator());
    if (refusal.empty()) {
      // The zone and the counts have to be set before CheckResources, which judges the event as it
      // is filled at that moment.
      event->SetZone(zone);
      event->SetUnitsCount(units);
      refusal = event->CheckResources();
    }
  }
  if (!refusal.empty()) return ShowMessage(refusal);
  // If the player declines, the screen stays open with the chosen counts untouched.
  if (!CheckSuppliesForKillMutants(units)) return;
  // Taken before the move, because the unique_ptr gives up the event when it is submitted. Whether
  // this pointer may still be used depends on the result.
  TClearZoneBase* fought = event.get();
  const TSubmitResult result = SubmitFractionAction(std::move(event));
  // A refusal keeps the screen open for another choice; the other outcomes go on to the closing
  // below.
  if (result.Outcome == TSubmitOutcome::soRefused) return ShowMessage(result.Refusal);
  // Only a processed event may be read again; a dropped one is gone, and nothing was fought.
  if (result) fought->TryShow();
  CloseIfCurrent();
}

TForm_KillMutants* CreateKillMutants(TComponent* AOwner) {
  return CreateScreen(AOwner, Form_KillMutants, "Form_KillMutants");
}

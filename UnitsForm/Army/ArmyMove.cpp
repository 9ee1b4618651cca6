/*
 * Lets a player choose how many troops of each rank to move between two zones, and turns the
 * choice into an event. OpenArmyMove prepares the screen in two steps, first names and pictures,
 * then troop counts and cost. From there the count labels themselves hold the choice: the arrows
 * change them, and BTN_MoveClick reads them back, checks the event and submits it. A past move
 * comes in through TArmyMoveUI instead, which fills the same screen and then hides what would
 * allow a change.
 */
#include "UnitsForm/Army/ArmyMove.h"

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "services/Global.h"

// Null while no screen exists, so both ways of opening it test this pointer first.
TForm_ArmyMove* Form_ArmyMove = nullptr;

// ---- the display event -------------------------------------------------------------------

void TArmyMoveUI::TryShow() {
  // The camera goes to the target whoever made the move; the screen itself is kept for its creator
  // or the debug setting.
  if (FToZone && GetManualMoveToZoneBool()) TGlobal::MoveCameraToZone(FToZone->ZoneIndex());
  if (IsEventCreator() || GetDebugStatus()) InternalShow();
}

void TArmyMoveUI::InternalShow() {
  if (!Form_ArmyMove || !FFromZone || !FToZone || !FEventCreator) return;
  TForm_ArmyMove& form = *Form_ArmyMove;
  {
    // Held while zone and fraction data are read, and released before the screen is shown.
    TRunningLobbyReadLock lock;
    // Must come before the hiding below, because it makes the arrows, the counts and the move
    // button visible again.
    form.Inicialization(FFromZone->ZoneIndex(), FToZone->ZoneIndex(), *FEventCreator);
  }
  for (std::size_t r = 0; r < 4; ++r) {
    // The counts of both zones are not filled for a past move, so these labels could still hold
    // figures from an earlier opening. They are hidden together with their icons and the arrows.
    for (TCGControl* control : std::initializer_list<TCGControl*>{
             form.BTN_Move_Down_Unit[r], form.BTN_Move_Up_Unit[r], form.Img_MiniLogo_From_Unit[r],
             form.L_From_Count_Unit[r], form.Img_MiniLogo_To_Unit[r], form.L_To_Count_Unit[r]})
      control->SetVisible(false);
    // The number comes from the event, not from the zones, whose troops may have changed since the
    // move.
    TCGLabelHelper::SetValue(*form.L_Move_Count_Unit[r], FUnitsCount[static_cast<TTypeRecruit>(r)]);
  }
  form.BTN_Move->SetVisible(false);
  // The cost stored in the event is shown as it is; nothing is worked out again from the path or
  // the upgrades.
  TCGLabelHelper::SetValue(*form.L_Cost, FCost);
  form.BTN_Back->SetHint("");
  form.ShowModal(true);
}

// ---- the screen --------------------------------------------------------------------------

TForm_ArmyMove::~TForm_ArmyMove() {
  // Clears the pointer only if it refers to this screen, so destroying another instance does not
  // lose the current one.
  if (Form_ArmyMove == this) Form_ArmyMove = nullptr;
}

void TForm_ArmyMove::DesignLayout() {
  // The bounds given here are placeholders; the real ones follow for the three headings.
  for (std::size_t i = 0; i < L_Text.size(); ++i)
    L_Text[i] = DesignLabel("L_Text" + std::to_string(i + 1), "fMain.fgMin", Bounds(0, 0, 10, 10), taCenter, clSilver,
                            false);
  L_Text[0]->SetBounds(360, 66, 200, 24);
  L_Text[1]->SetBounds(830, 66, 200, 24);
  L_Text[2]->SetBounds(660, 110, 160, 24);
  L_Form_Zona = DesignLabel("L_Form_Zona", "fMain.fg14", Bounds(340, 92, 240, 50), taCenter, clWhite, true);
  L_To_Zona = DesignLabel("L_To_Zona", "fMain.fg14", Bounds(810, 92, 240, 50), taCenter, clWhite, true);
  for (std::size_t r = 0; r < 4; ++r) {
    const std::string n = std::to_string(r + 1);
    // The four rank rows are 90 apart, with their tops at 150, 240, 330 and 420. The other
    // positions in a row are offsets from y, so a row moves as a whole.
    const std::int32_t y = 150 + static_cast<std::int32_t>(r) * 90;
    const auto count = [&](const std::string& AName, std::int32_t ALeft, TColor AColour) {
      return DesignLabel(AName + n, "fMain.fgCGBoldBig", Bounds(ALeft, y + 22, 80, 44), taCenter, AColour, false);
    };
    Img_MiniLogo_Info_Unit[r] = DesignImage("Img_MiniLogo_Info_Unit" + n, Bounds(30, y + 20, 40, 40));
    Img_Face_Unit[r] = DesignImage("Img_Face_Unit" + n, Bounds(80, y, 80, 80));
    L_Name_Unit[r] = DesignLabel("L_Name_Unit" + n, "fMain.fg14", Bounds(170, y + 26, 200, 26), taLeftJustify, clWhite,
                                 false);
    Img_MiniLogo_From_Unit[r] = DesignImage("Img_MiniLogo_From_Unit" + n, Bounds(390, y + 20, 40, 40));
    L_From_Count_Unit[r] = count("L_From_Count_Unit", 434, clWhite);
    BTN_Move_Down_Unit[r] = DesignHintedButton("BTN_Move_Down_Unit" + n, Bounds(540, y + 15, 50, 50));
    // The tag is the row plus 1, and the mouse handlers take the 1 off again; the two must change
    // together.
    BTN_Move_Down_Unit[r]->SetTag(static_cast<std::intptr_t>(r + 1));
    BTN_Move_Down_Unit[r]->OnMouseDown = Handler(&TForm_ArmyMove::BTN_Move_Down_UnitMouseDown);
    BTN_Move_Up_Unit[r] = DesignHintedButton("BTN_Move_Up_Unit" + n, Bounds(600, y + 15, 50, 50));
    BTN_Move_Up_Unit[r]->SetTag(static_cast<std::intptr_t>(r + 1));
    BTN_Move_Up_Unit[r]->OnMouseDown = Handler(&TForm_ArmyMove::BTN_Move_Up_UnitMouseDown);
    Img_MiniLogo_Move_Unit[r] = DesignImage("Img_MiniLogo_Move_Unit" + n, Bounds(680, y + 20, 40, 40));
    L_Move_Count_Unit[r] = count("L_Move_Count_Unit", 724, 0x70C4EC);
    Img_MiniLogo_To_Unit[r] = DesignImage("Img_MiniLogo_To_Unit" + n, Bounds(850, y + 20, 40, 40));
    L_To_Count_Unit[r] = count("L_To_Count_Unit", 894, clWhite);
  }
  Resources_Comands = DesignImage("Resources_Comands", Bounds(1060, 196, 40, 40));
  L_Cost = DesignLabel("L_Cost", "fMain.fgCGBoldBig", Bounds(1106, 200, 120, 44), taLeftJustify, clWhite, false);
  BTN_Move = DesignHintedButton("BTN_Move", Bounds(430, kHeight - 62, 200, 50));
  BTN_Move->OnClick = Handler(&TForm_ArmyMove::BTN_MoveClick);
  // The move button spans 430 to 630, so this leaves a gap of 20 between the two.
  BTN_Back->SetLeft(650);
  BTN_Back->SetAutoHint(L_Hint);
}

// Besides setting texts and pictures, this undoes what InternalShow hid or blanked. The screen
// object is reused, so anything newly hidden for a past move has to be restored here as well.
void TForm_ArmyMove::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "ArmyMove-Fon", "[Form_ArmyMove].TitleText");
  Resources_Comands->SetPicture(ResourcePicture("Comands").Get());
  StandardButtonPictures(*BTN_Move);
  const std::string arrows = GetTextFromFile("[Common_Strings].Arrows_Hint");
  for (std::size_t r = 0; r < 4; ++r) {
    // One picture per rank serves all four small icons of its row.
    const TRef<TFloatBilboard> icon = ElementPicture("Unit" + std::to_string(r + 1) + "-Icon");
    for (TCGImage* image : {Img_MiniLogo_From_Unit[r], Img_MiniLogo_Move_Unit[r], Img_MiniLogo_To_Unit[r],
                            Img_MiniLogo_Info_Unit[r]})
      image->SetPicture(icon.Get());
    StyleButtonPictures(*BTN_Move_Down_Unit[r], "ArrowDown");
    StyleButtonPictures(*BTN_Move_Up_Unit[r], "ArrowUp");
    for (TCGButton* arrow : {BTN_Move_Down_Unit[r], BTN_Move_Up_Unit[r]}) {
      arrow->SetHint(arrows);
      arrow->SetVisible(true);
    }
    for (TCGControl* control : std::initializer_list<TCGControl*>{
             Img_MiniLogo_From_Unit[r], L_From_Count_Unit[r], Img_MiniLogo_To_Unit[r], L_To_Count_Unit[r]})
      control->SetVisible(true);
  }
  for (std::size_t i = 0; i < L_Text.size(); ++i)
    L_Text[i]->SetCaption(GetTextFromFile("[Form_ArmyMove].Text" + std::to_string(i + 1)));
  BTN_Move->SetCaption(GetTextFromFile("[Buttons].BTN_Move.Text"));
  BTN_Move->SetHint(GetTextFromFile("[Form_ArmyMove].BTN_Move"));
  BTN_Move->SetVisible(true);
  BTN_Back->SetHint(GetTextFromFile("[Form_ArmyMove].BTN_Back"));
}

// Takes no lock of its own; both callers here hold a read lock around it. The faces and titles
// come from AFraction, so a past move shows the units of the fraction that made it.
void TForm_ArmyMove::Inicialization(std::int32_t FromZona, std::int32_t ToZona, const TFractionData& AFraction) {
  InicializationStatic();
  // Zone numbers are kept rather than pointers, and the zones are looked up again when needed.
  FromArea = FromZona;
  ToArea = ToZona;
  const TZoneData* from = ZoneOfGame(FromZona);
  const TZoneData* to = ZoneOfGame(ToZona);
  L_Form_Zona->SetCaption(from ? KeyWith("[Form_ArmyMove].FT_1", {ZoneTitle(from), LocationTitle(from)}) : "");
  L_To_Zona->SetCaption(to ? KeyWith("[Form_ArmyMove].FT_1", {ZoneTitle(to), LocationTitle(to)}) : "");
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const auto r = static_cast<std::size_t>(Ord(rank));
    Img_Face_Unit[r]->SetPicture(UnitFace(AFraction, rank).Get());
    L_Name_Unit[r]->SetCaption(AFraction.UnitTemplates(rank).Title);
  }
}

// Needs FromArea and ToArea, so Inicialization has to run first. It takes its own read lock. If
// the lobby or either zone is not found, the labels keep their old contents.
void TForm_ArmyMove::InicializationDynamicDepedenceObj(std::int32_t CountJumps) {
  TLobbyBase* lobby = FractionLobby();
  const TZoneData* from = ZoneOfGame(FromArea);
  const TZoneData* to = ZoneOfGame(ToArea);
  if (!lobby || !from || !to) return;
  TLobbyReadLock lock(*lobby);
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const auto r = static_cast<std::size_t>(Ord(rank));
    TCGLabelHelper::SetValue(*L_From_Count_Unit[r], from->Troops()[rank]);
    TCGLabelHelper::SetValue(*L_To_Count_Unit[r], to->Troops()[rank]);
    // The labels start as the working state of the choice: with 20 troops in the source and 5 in
    // the target, a row reads 20, 0, 5.
    TCGLabelHelper::SetValue(*L_Move_Count_Unit[r], 0);
  }
  const TFractionData* player = lobby->GetActivePlayer();
  const std::int32_t bonus = player ? player->GetSummaBonusOfUpgrade("DownCountCRForMoveAndBattle") : 0;
  // The cost depends on the length of the path and the player's upgrade bonus, not on how many
  // troops go, so the arrows have no need to update it.
  TCGLabelHelper::SetValue(*L_Cost, TArmyMove::MoveCost(CountJumps, bonus));
}

// Gives PressTroopArrow the labels themselves, ordered as staying, moving and target, so a press
// works directly on what is displayed.
TTroopRows TForm_ArmyMove::Rows() const {
  TTroopRows rows;
  for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = {L_From_Count_Unit[r], L_Move_Count_Unit[r], L_To_Count_Unit[r]};
  return rows;
}

// The labels are the only place where the choice is stored, so a change in how they show numbers
// would affect the move that is sent.
TRecruits TForm_ArmyMove::MovingUnits() const {
  TRecruits units{};
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    units[rank] = TCGLabelHelper::GetValue(*L_Move_Count_Unit[static_cast<std::size_t>(Ord(rank))]);
  return units;
}

void TForm_ArmyMove::BTN_Move_Down_UnitMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  // Tags 1 to 4 become rows 0 to 3. The direction flag is true for the down arrow and false for
  // the up arrow, and the mouse button is passed on unchanged.
  PressTroopArrow(Rows(), static_cast<std::size_t>(static_cast<TCGButton*>(Sender)->Tag() - 1), true, Button);
}

void TForm_ArmyMove::BTN_Move_Up_UnitMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  PressTroopArrow(Rows(), static_cast<std::size_t>(static_cast<TCGButton*>(Sender)->Tag() - 1), false, Button);
}

// Takes the same route as a middle-button press on the first row's down arrow, so the two cannot
// drift apart. AllCountUp does the same with the up arrow.
void TForm_ArmyMove::AllCountDown() { PressTroopArrow(Rows(), 0, true, mbMiddle); }

void TForm_ArmyMove::AllCountUp() { PressTroopArrow(Rows(), 0, false, mbMiddle); }

void TForm_ArmyMove::BTN_MoveClick(TObject*) {
  PlayClickSound();
  TLobbyBase* lobby = FractionLobby();
  TZoneData* from = ZoneOfGame(FromArea);
  TZoneData* to = ZoneOfGame(ToArea);
  if (!lobby || !from || !to || !FractionCanAct()) return;
  std::unique_ptr<TArmyMove> event = GetEventFactory().CreateEvent<TArmyMove>();
  std::string refusal;
  {
    // One lock spans filling and checking the event, so the check sees the zones in a single
    // state.
    TLobbyReadLock lock(*lobby);
    event->SetFromZone(from);
    event->SetToZone(to);
    event->SetUnitsCount(MovingUnits());
    refusal = event->CheckResources();
  }
  // A refusal leaves the screen open with the chosen counts, so the player can adjust them and try
  // again.
  if (!refusal.empty()) return ShowMessage(refusal);
  Close();
  // Ownership of the event passes on here, so it must not be used afterwards; the outcome is read
  // from the result.
  const TSubmitResult result = SubmitFractionAction(std::move(event));
  // Changed between the check and the event thread: the move did not happen.
  if (result.Outcome == TSubmitOutcome::soRefused) ShowMessage(result.Refusal);
}

void OpenArmyMove(std::int32_t AFrom, std::int32_t ATo, std::int32_t ACountJumps) {
  TLobbyBase* lobby = FractionLobby();
  if (!Form_ArmyMove || !lobby) return;
  {
    // Ends with its block, because the next call takes a read lock itself and the two should not
    // be nested.
    TLobbyReadLock lock(*lobby);
    const TFractionData* player = lobby->GetActivePlayer();
    if (!player) return;
    Form_ArmyMove->Inicialization(AFrom, ATo, *player);
  }
  Form_ArmyMove->InicializationDynamicDepedenceObj(ACountJumps);
  Form_ArmyMove->ShowModal(true);
}

TForm_ArmyMove* CreateArmyMove(TComponent* AOwner) { return CreateScreen(AOwner, Form_ArmyMove, "Form_ArmyMove"); }

void ArmyMoveInitialize() {
  // From here on, asking the factory for a TArmyMove yields a TArmyMoveUI, also in BTN_MoveClick.
  // This has to run before moves are created, or they would lack the TryShow that opens this
  // screen.
  GetEventFactory().OverrideEvent<TArmyMove, TArmyMoveUI>();
}

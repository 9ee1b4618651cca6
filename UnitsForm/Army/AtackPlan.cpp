/*
 * Lets the player choose how many units of each rank leave one zone to strike another, shows the
 * two costs and both sides' bonuses, and turns the choice into an attack event. OpenAtackPlan sets
 * the pictures and texts, loads the two zones and then shows the screen. The choice is kept in the
 * count labels themselves: the arrows work on each rank's pair of labels, and AttackingUnits reads
 * the lower ones back. DoAttack finds the zones again by FromArea and ToArea, so the loading has
 * to come before it.
 */
#include "UnitsForm/Army/AtackPlan.h"

#include <algorithm>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/Bonuses.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/AttackZone.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/GameStream.h"

// Filled through CreateAtackPlan and cleared by the destructor; while it is null, OpenAtackPlan
// does nothing.
TForm_AtackPlan* Form_AtackPlan = nullptr;

namespace atackplan {

// The rank of an arrow among AArrows; 4 for none.
std::size_t RankOf(const std::array<TCGButton*, 4>& AArrows, const TObject* AArrow) {
  // The distance from the start is the rank's index in the label arrays too: the third arrow gives
  // 2. A sender that is not in the array stops at end(), which gives 4.
  return static_cast<std::size_t>(std::find(AArrows.begin(), AArrows.end(), AArrow) - AArrows.begin());
}

}  // namespace atackplan

// A zero bonus is left out: damage 10 with range 0 gives the damage entry alone, and the "False"
// text appears when both are 0. The tests are for nonzero, so a negative bonus is shown as well.
std::string BattleBonusText(const TBattleBonuses& ABonuses, bool AAgainstParts) {
  std::string text;
  if (const std::int32_t damage = ABonuses.PVX(AAgainstParts); damage != 0)
    text = AddMessage(text, KeyWith("[Common_Strings].AttackBonus", {damage}), ", ");
  if (ABonuses.Range != 0) text = AddMessage(text, KeyWith("[Common_Strings].RangeBonus", {ABonuses.Range}), ", ");
  return text.empty() ? GetTextFromFile("[Common_Strings].False") : text;
}

TForm_AtackPlan::~TForm_AtackPlan() {
  // Only the registered screen clears the pointer; destroying another instance leaves it in place.
  if (Form_AtackPlan == this) Form_AtackPlan = nullptr;
}

void TForm_AtackPlan::DesignLayout() {
  L_To_Zona = DesignLabel("L_To_Zona", "fMain.fg14", Bounds(0, 56, kWidth, 30), taCenter, clWhite, false);
  // Created with dummy bounds and placed one by one below. The index is one less than the number
  // in the name, so L_Text[3] is L_Text4 and takes the caption key Text4.
  for (std::size_t i = 0; i < L_Text.size(); ++i)
    L_Text[i] = DesignLabel("L_Text" + std::to_string(i + 1), "fMain.fgMin", Bounds(0, 0, 10, 10), taLeftJustify,
                            clSilver, false);
  L_Text[0]->SetBounds(110, 100, 330, 24);
  L_Text[1]->SetBounds(430, 100, 130, 24);
  L_Text[1]->SetAlignment(taCenter);
  L_Text[2]->SetBounds(680, 100, 130, 24);
  L_Text[2]->SetAlignment(taCenter);
  // One row per rank, 88 apart with faces 80 high: the rows start at 130, 218, 306 and 394. The
  // last face ends at 474, just above the texts that start at 490.
  for (std::size_t r = 0; r < 4; ++r) {
    const std::string n = std::to_string(r + 1);
    const std::int32_t y = 130 + static_cast<std::int32_t>(r) * 88;
    Img_MiniLogo_Unit[r] = DesignImage("Img_MiniLogo_Unit" + n, Bounds(60, y + 20, 40, 40));
    Img_Face_Unit[r] = DesignImage("Img_Face_Unit" + n, Bounds(110, y, 80, 80));
    L_Name_Unit[r] = DesignLabel("L_Name_Unit" + n, "fMain.fg14", Bounds(200, y + 26, 230, 26), taLeftJustify,
                                 clWhite, false);
    L_From_Count_Unit[r] = DesignLabel("L_From_Count_Unit" + n, "fMain.fgCGBoldBig", Bounds(450, y + 22, 90, 44),
                                       taCenter, clWhite, false);
    BTN_Move_Down_Unit[r] = DesignHintedButton("BTN_Move_Down_Unit" + n, Bounds(560, y + 15, 50, 50));
    // Bound to mouse down and not to a click, because the handler passes on which mouse button was
    // pressed, and a click handler gets only the sender.
    BTN_Move_Down_Unit[r]->OnMouseDown = Handler(&TForm_AtackPlan::BTN_Move_DownMouseDown);
    BTN_Move_Up_Unit[r] = DesignHintedButton("BTN_Move_Up_Unit" + n, Bounds(620, y + 15, 50, 50));
    BTN_Move_Up_Unit[r]->OnMouseDown = Handler(&TForm_AtackPlan::BTN_Move_UpMouseDown);
    L_To_Count_Unit[r] = DesignLabel("L_To_Count_Unit" + n, "fMain.fgCGBoldBig", Bounds(700, y + 22, 90, 44),
                                     taCenter, 0x70C4EC, false);
  }
  Logo_Attack = DesignImage("Logo_Attack", Bounds(840, 100, 80, 80));
  L_Text[3]->SetBounds(930, 100, 330, 24);
  L_Attack_Stats = DesignLabel("L_Attack_Stats", "fMain.fg14", Bounds(930, 126, 330, 54), taLeftJustify, clWhite, true);
  L_Attack_Stats->SetAutoHint(L_Hint);
  Logo_Defend = DesignImage("Logo_Defend", Bounds(840, 210, 80, 80));
  L_Text[4]->SetBounds(930, 210, 330, 24);
  L_Defend_Stats = DesignLabel("L_Defend_Stats", "fMain.fg14", Bounds(930, 236, 330, 54), taLeftJustify, clWhite, true);
  L_Defend_Stats->SetAutoHint(L_Hint);
  L_Text[5]->SetBounds(840, 320, 420, 24);
  BTN_Shelling = DesignHintedButton("BTN_Shelling", Bounds(840, 350, 200, 50));
  BTN_Shelling->OnClick = Handler(&TForm_AtackPlan::BTN_ShellingClick);
  Resources_Comands1 = DesignImage("Resources_Comands1", Bounds(1052, 355, 40, 40));
  L_Cost1 = DesignLabel("L_Cost1", "fMain.fgCGBoldBig", Bounds(1098, 358, 120, 44), taLeftJustify, clWhite, false);
  BTN_Conquest = DesignHintedButton("BTN_Conquest", Bounds(840, 410, 200, 50));
  BTN_Conquest->OnClick = Handler(&TForm_AtackPlan::BTN_ConquestClick);
  Resources_Comands2 = DesignImage("Resources_Comands2", Bounds(1052, 415, 40, 40));
  L_Cost2 = DesignLabel("L_Cost2", "fMain.fgCGBoldBig", Bounds(1098, 418, 120, 44), taLeftJustify, clWhite, false);
  // The three full-width lines under the troop rows, at 490, 516 and 542.
  for (std::size_t i = 6; i < 9; ++i) L_Text[i]->SetBounds(60, 490 + static_cast<std::int32_t>(i - 6) * 26, 1160, 24);
  BTN_Back->SetAutoHint(L_Hint);
}

void TForm_AtackPlan::Inicialization() { InicializationStatic(); }

// Sets only what does not depend on the zones; the names, faces, counts, costs and bonuses come
// from LoadingUnitsForAtackPlanForm.
void TForm_AtackPlan::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "AtackPlan-Fon", "[Form_AtackPlan].TitleText");
  for (TCGButton* button : {BTN_Shelling, BTN_Conquest}) StandardButtonPictures(*button);
  Resources_Comands1->SetPicture(ResourcePicture("Comands").Get());
  Resources_Comands2->SetPicture(ResourcePicture("Comands").Get());
  const std::string arrows = GetTextFromFile("[Common_Strings].Arrows_Hint");
  for (std::size_t r = 0; r < 4; ++r) {
    Img_MiniLogo_Unit[r]->SetPicture(ElementPicture("Unit" + std::to_string(r + 1) + "-Icon").Get());
    StyleButtonPictures(*BTN_Move_Down_Unit[r], "ArrowDown");
    StyleButtonPictures(*BTN_Move_Up_Unit[r], "ArrowUp");
    BTN_Move_Down_Unit[r]->SetHint(arrows);
    BTN_Move_Up_Unit[r]->SetHint(arrows);
  }
  for (std::size_t i = 0; i < L_Text.size(); ++i)
    L_Text[i]->SetCaption(GetTextFromFile("[Form_AtackPlan].Text" + std::to_string(i + 1)));
  BTN_Shelling->SetCaption(GetTextFromFile("[Buttons].BTN_Shelling.Text"));
  BTN_Conquest->SetCaption(GetTextFromFile("[Buttons].BTN_Conquest.Text"));
  BTN_Shelling->SetHint(GetTextFromFile("[Form_AtackPlan].BTN_Shelling"));
  BTN_Conquest->SetHint(GetTextFromFile("[Form_AtackPlan].BTN_Conquest"));
  BTN_Back->SetHint(GetTextFromFile("[Form_AtackPlan].BTN_Back"));
  // The list type is spelled out because an image and a label pointer differ in type, and a plain
  // braced list could not settle on their common base.
  for (TCGControl* control : std::initializer_list<TCGControl*>{Logo_Attack, L_Attack_Stats})
    control->SetHint(GetTextFromFile("[Form_AtackPlan].Attack_Stats.Hint"));
  for (TCGControl* control : std::initializer_list<TCGControl*>{Logo_Defend, L_Defend_Stats})
    control->SetHint(GetTextFromFile("[Form_AtackPlan].Defend_Stats.Hint"));
}

// Keeps the zone numbers, not the zone pointers, for DoAttack. The rest is filled only when the
// lobby, both zones and the active player are found.
void TForm_AtackPlan::LoadingUnitsForAtackPlanForm(std::int32_t FromZona, std::int32_t ToZona,
                                                    std::int32_t CountJumps) {
  FromArea = FromZona;
  ToArea = ToZona;
  TLobbyBase* lobby = FractionLobby();
  const TZoneData* from = ZoneOfGame(FromZona);
  const TZoneData* to = ZoneOfGame(ToZona);
  if (!lobby || !from || !to) return;
  // Held to the end of the method, since the zone, the player and the defender are read down to
  // the last line.
  TLobbyReadLock lock(*lobby);
  const TFractionData* player = lobby->GetActivePlayer();
  if (!player) return;
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    // The rank's ordinal is the row, so it must stay within 0 to 3, the size of the label arrays.
    const auto r = static_cast<std::size_t>(Ord(rank));
    TCGLabelHelper::SetValue(*L_From_Count_Unit[r], from->Troops()[rank]);
    L_Name_Unit[r]->SetCaption(player->UnitTemplates(rank).Title);
    Img_Face_Unit[r]->SetPicture(UnitFace(*player, rank).Get());
  }
  // Goes with the refilled garrison counts. With a garrison of 10 and 4 units left over from an
  // earlier choice, the screen would otherwise offer 14.
  LToCountClear();
  L_To_Zona->SetCaption(KeyWith("[Form_AtackPlan].LT_1", {ZoneTitle(to), LocationTitle(to)}));
  // One reduction serves both orders. The flag passed to AttackCost is true for a shelling, the
  // same sense as SetIsShelling in DoAttack.
  const std::int32_t bonus = player->GetSummaBonusOfUpgrade("DownCountCRForMoveAndBattle");
  TCGLabelHelper::SetValue(*L_Cost1, TAtackZoneBase::AttackCost(CountJumps, true, bonus));
  TCGLabelHelper::SetValue(*L_Cost2, TAtackZoneBase::AttackCost(CountJumps, false, bonus));
  const TFractionData* defender = to->Owner();
  const TTypeLand* terrain = to->ZoneInfo().TerrainType();
  // The sums are built in local values: the attacker's starts from the player's own bonuses, the
  // defender's from nothing. Terrain, when the zone has one, adds to both, with a separate share
  // for each side.
  TBattleBonuses attack = player->GetBonusForAtackers();
  TBattleBonuses defence;
  if (terrain) {
    attack.Add(terrain->FullBonuses().BonusForAtackers());
    defence.Add(terrain->FullBonuses().BonusForDefenders());
  }
  // A zone may have no owner, and an owner may lack a leader or an ideology; each missing one just
  // adds nothing.
  if (defender && defender->Leader()) defence.Add(defender->Leader()->FullBonuses().BonusForDefenders());
  if (defender && defender->Ideology()) defence.Add(defender->Ideology()->FullBonuses().BonusForDefenders());
  // Each side's damage bonus depends on the kind of its enemy, so the flags are crossed: the
  // owner's kind for the attack, the player's for the defence. A zone without an owner counts as
  // people.
  L_Attack_Stats->SetCaption(BattleBonusText(attack, defender && defender->Info().TypeBootyIsParts()));
  L_Defend_Stats->SetCaption(BattleBonusText(defence, player->Info().TypeBootyIsParts()));
  Logo_Attack->SetPicture(GetTexture(player->Icon(), {}, ":active:\\").Get());
  // Without an owner the picture is set to null, so that no logo from an earlier target stays on
  // the reused screen.
  Logo_Defend->SetPicture(defender ? GetTexture(defender->Icon(), {}, ":active:\\").Get() : nullptr);
}

// Pairs each rank's garrison label with its attack label for PressTroopArrow; the third entry of a
// row is not used by this screen.
TTroopRows TForm_AtackPlan::Rows() const {
  TTroopRows rows;
  for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = {L_From_Count_Unit[r], L_To_Count_Unit[r], nullptr};
  return rows;
}

TRecruits TForm_AtackPlan::AttackingUnits() const {
  TRecruits units{};
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    units[rank] = TCGLabelHelper::GetValue(*L_To_Count_Unit[static_cast<std::size_t>(Ord(rank))]);
  return units;
}

// True means from the garrison into the attack; the up arrow passes false for the way back.
void TForm_AtackPlan::BTN_Move_DownMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  PressTroopArrow(Rows(), atackplan::RankOf(BTN_Move_Down_Unit, Sender), true, Button);
}

void TForm_AtackPlan::BTN_Move_UpMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  PressTroopArrow(Rows(), atackplan::RankOf(BTN_Move_Up_Unit, Sender), false, Button);
}

// The middle button is what makes the press count for all ranks, so rank 0 here is no choice of a
// row.
void TForm_AtackPlan::AllCountDown() { PressTroopArrow(Rows(), 0, true, mbMiddle); }

void TForm_AtackPlan::AllCountUp() { PressTroopArrow(Rows(), 0, false, mbMiddle); }

void TForm_AtackPlan::LToCountClear() {
  for (TCGLabel* label : L_To_Count_Unit) TCGLabelHelper::SetValue(*label, 0);
}

void TForm_AtackPlan::BTN_ShellingClick(TObject*) { DoAttack(false); }

void TForm_AtackPlan::BTN_ConquestClick(TObject*) { DoAttack(true); }

// Checks the order, asks about supplies, submits it and shows the battle. A refusal or an
// unconfirmed supply question returns early, leaving the plan open with the chosen units still in
// the labels.
void TForm_AtackPlan::DoAttack(bool AConquest) {
  PlayClickSound();
  TLobbyBase* lobby = FractionLobby();
  TZoneData* from = ZoneOfGame(FromArea);
  TZoneData* to = ZoneOfGame(ToArea);
  if (!lobby || !from || !to || !FractionCanAct()) return;
  std::unique_ptr<TAtackZoneBase> event = GetEventFactory().CreateEvent<TAtackZoneBase>();
  // Read once, so that the resource check and the supply question see the same numbers.
  const TRecruits units = AttackingUnits();
  std::string refusal;
  {
    // The lock covers only filling and checking the event. It is released at the end of the block,
    // before a message, a question or the submission.
    TLobbyReadLock lock(*lobby);
    event->SetFromZone(from);
    event->SetToZone(to);
    event->SetIsShelling(!AConquest);
    event->SetUnitsCount(units);
    refusal = event->CheckResources();
  }
  if (!refusal.empty()) return ShowMessage(refusal);
  if (!ConfirmSupplies(units)) return;
  // Taken before the move, which leaves event empty; TryShow below needs the object after
  // ownership has passed on.
  TAtackZoneBase* ordered = event.get();
  const TSubmitResult result = SubmitFractionAction(std::move(event));
  if (result.Outcome == TSubmitOutcome::soRefused) return ShowMessage(result.Refusal);
  // Only a processed event may be read again; a dropped one is gone, and nothing was fought.
  if (result) ordered->TryShow();
  // Reached for a dropped event too: the plan closes, but without a battle shown.
  CloseIfCurrent();
}

// The screen object is reused, so each opening sets texts and zone data anew before it is shown.
void OpenAtackPlan(std::int32_t AFrom, std::int32_t ATo, std::int32_t ACountJumps) {
  if (!Form_AtackPlan) return;
  Form_AtackPlan->Inicialization();
  Form_AtackPlan->LoadingUnitsForAtackPlanForm(AFrom, ATo, ACountJumps);
  Form_AtackPlan->ShowModal(true);
}

TForm_AtackPlan* CreateAtackPlan(TComponent* AOwner) {
  return CreateScreen(AOwner, Form_AtackPlan, "Form_AtackPlan");
}

/*
 * Shows finished battles on two shared screens and decides whether a battle against the player is
 * shown on his turn or left for the notification centre. AutoPlay asks BattleNotice, then counts
 * the event or warns and goes on to the show. A show fills both screens in one order: the zone,
 * the counts before the battle, the type of attack, then the outcome through
 * GetDataForAtackEndForm. Only after that is the result screen opened; the end screen is filled by
 * then and waits behind its next button. Both screens are globals that may be null, so they are
 * checked before they are filled.
 */
#include "UnitsForm/Army/BattleView.h"

#include <string>
#include <utility>
#include <vector>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Army/AtackEnd.h"
#include "UnitsForm/Army/AtackResult.h"
#include "UnitsForm/Zone/ZoneLinks.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/WorldEvents.h"
#include "core/StrUtils.h"
#include "services/Global.h"

namespace battleview {

constexpr std::string_view kMutants = "Mutants";

// A null fraction is simply not the mutants, so callers may pass a pointer they have not checked.
bool IsMutants(const TFractionData* AFraction) { return AFraction && SameText(AFraction->Identificator(), kMutants); }

// Whether the notification centre's replay is under way.
bool Replaying() {
  // Without a history there is no replay, and BattleNotice then leaves a battle above the level
  // waiting.
  const TGameHistoryLog* history = TGameEngine::Events();
  return history && history->ShowNotifications();
}

// The event was waiting in the notification centre: it is shown now.
void TakeOffNotification(TBaseEvent& AEvent) {
  // Only a flagged event is taken off the count, so showing the same battle a second time does not
  // lower the number again.
  if (!AEvent.NeedShowNotfication()) return;
  AEvent.SetNeedShowNotfication(false);
  // The hook may be unset; the event's flag is cleared all the same.
  if (const auto& decrement = ZoneWorldHooks().DecrementEventNotifyCount) decrement();
}

// The replay decided AEvent waits in the notification centre.
void Count(TBaseEvent& AEvent) {
  // This flag is what a later replay hands to BattleNotice as AFlagged, and what
  // TakeOffNotification looks for before it lowers the count.
  AEvent.SetNeedShowNotfication(true);
  if (const auto& increment = ZoneWorldHooks().IncrementEventNotifyCount) increment();
}

// The two-fraction warning of a battle against the player, about AZone.
void Warn(const TFractionData& AFrom, const TFractionData& ATo, std::string_view AType, const TZoneData& AZone,
          std::string_view AMessage) {
  // The camera moves before the message appears, and also when no message hook is set. This is the
  // automatic setting; MoveCameraOnRequest follows the manual one.
  if (GetAutoMoveToZoneBool()) TGlobal::MoveCameraToZone(AZone.ZoneIndex());
  const auto& show = ZoneWorldHooks().ShowTwoFractionMessage;
  // With no hook the warning is skipped without an error and the caller goes on to show the
  // battle.
  if (!show) return;
  show(AFrom, ATo, GetTextFromFile(AType), KeyWith("[Window_Dialog].FT_2", {ZoneTitle(&AZone), LocationTitle(&AZone)}),
       GetTextFromFile(AMessage));
}

// The battle's result is the attacker's; a defending viewer reads it turned round.
TBattleFinal SeenBy(TBattleFinal AResult, bool AAttacker) {
  // A draw reads the same from both sides. Otherwise a defender's view swaps the two: the
  // attacker's brVictory is read by the defender as brDefeat.
  if (AAttacker || AResult == TBattleFinal::brDraw) return AResult;
  return AResult == TBattleFinal::brVictory ? TBattleFinal::brDefeat : TBattleFinal::brVictory;
}

// Accepts a null zone, because the TryShow methods call it before they check their own fields.
void MoveCameraOnRequest(const TZoneData* AZone) {
  if (AZone && GetManualMoveToZoneBool()) TGlobal::MoveCameraToZone(AZone->ZoneIndex());
}

// One side of the result screen: the fraction's name, its units' titles and portraits.
void FillSide(TForm_AtackResult::TSide& ASide, const TFractionData& AFraction) {
  // Runs under the read lock that GetDataForAtackEndForm holds, since it reads the fraction's live
  // data.
  ASide.L_Fraction->SetCaption(FractionName(&AFraction));
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    // The rank's ordinal is the index into the side's arrays, which hold four entries; a further
    // rank would need larger arrays and more labels.
    const auto r = static_cast<std::size_t>(Ord(rank));
    ASide.L_Name[r]->SetCaption(AFraction.UnitTemplates(rank).Title);
    ASide.Img_Face[r]->SetPicture(UnitFace(AFraction, rank).Get());
  }
}

}  // namespace battleview

// Searches the running game anew on each call and keeps no pointer, so a result never outlives a
// change of game through this function.
TFractionData* MutantsFraction() {
  const TGameData* game = TGameEngine::Game();
  if (!game) return nullptr;
  for (std::int32_t i = 0; i < game->GetFractionsCount(); ++i)
    if (battleview::IsMutants(game->GetFractionData(i))) return game->GetFractionData(i);
  return nullptr;
}

// With ALevelAbove set, a battle met in the normal course gives bnCount. Once the centre replays
// it with its flag set, the same battle gives bnShow. With the level not above the threshold it is
// shown at once, whatever the other two flags say.
TBattleNotice BattleNotice(bool AOwnTurn, bool ALevelAbove, bool AReplaying, bool AFlagged) {
  if (!AOwnTurn) return TBattleNotice::bnNone;
  if (ALevelAbove && !(AReplaying && AFlagged)) return TBattleNotice::bnCount;
  return TBattleNotice::bnShow;
}

// In AResult's arrays the index true is the attacker and false the defender, whoever is looking.
// IsAttack only chooses which of them the end screen tells about.
void GetDataForAtackEndForm(const TBattleResult& AResult, bool IsAttack,
                            const TOrderedTextDictionary<std::int32_t>* AResources, const TFractionData& Attack,
                            const TFractionData& Defend) {
  if (!Form_AtackResult || !Form_AtackEnd) return;
  TForm_AtackEnd& end = *Form_AtackEnd;
  // Names and amounts are gathered here under the lock, so that the end screen can be filled after
  // the lock is released.
  std::vector<std::pair<std::string, std::int32_t>> fixed;
  {
    TRunningLobbyReadLock lock;
    battleview::FillSide(Form_AtackResult->Sides[0], Attack);
    battleview::FillSide(Form_AtackResult->Sides[1], Defend);
    const TScenarioSettingsInfo& constants = Attack.Game().Constants();
    if (!IsAttack) {
      // The defender's list holds what his side spent in supplies and medicine, not booty.
      fixed = {{constants.GetFractionResourcesString(TFractionResources::frSupplies), AResult.Supplies[false]},
               {constants.GetFractionResourcesString(TFractionResources::frMedic), AResult.Medic[false]}};
    } else if (Defend.Info().TypeBootyIsParts()) {
      // Booty in parts gives one line for each artifact type, with the type's ordinal as the slot
      // in Bounty. Otherwise the booty is one sum of money, kept in slot 0.
      for (const TArtifactType kind : EnumValues<TArtifactType>())
        fixed.emplace_back(MutantsParts[kind], AResult.Bounty[true][static_cast<std::size_t>(Ord(kind))]);
    } else {
      fixed = {{std::string(kMoney), AResult.Bounty[true][0]}};
    }
  }
  end.Inicialization(IsAttack);
  static constexpr const char* kStatus[] = {"[Form_AtackEnd].FT_2", "[Form_AtackEnd].FT_3", "[Form_AtackEnd].FT_4"};
  // The outcome's ordinal picks the key, so the order of kStatus has to follow the order of
  // TBattleFinal.
  end.L_Status->SetCaption(GetTextFromFile(kStatus[Ord(battleview::SeenBy(AResult.BattleResult, IsAttack))]));
  end.FreeResourceList();
  // Tests the attacker's own result, not the one turned round by SeenBy: a defender whose base
  // fell has brVictory here and still sees the goods he lost.
  if (AResources && AResult.BattleResult != TBattleFinal::brVictory) {
    // A save's or a peer's battle may carry them; they are no booty of this battle.
    ReportDataError("[Form_AtackEnd].ExtraBooty");
    AResources = nullptr;
  }
  // The goods of a fallen base are the attacker's booty, with the battle's; the defender lost
  // them, which is no part of what his battle spent.
  end.ShowBooty(fixed, IsAttack ? AResources : nullptr, IsAttack ? nullptr : AResources);
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const auto r = static_cast<std::size_t>(Ord(rank));
    TCGLabelHelper::SetValue(*Form_AtackResult->Sides[0].L_Now_Count[r], AResult.UnitsCount[true][rank]);
    TCGLabelHelper::SetValue(*Form_AtackResult->Sides[1].L_Now_Count[r], AResult.UnitsCount[false][rank]);
  }
  // The attacker's spending has labels of its own; the defender's already stands in the list built
  // above.
  if (IsAttack) {
    TCGLabelHelper::SetValue(*end.L_Supplies, AResult.Supplies[true]);
    TCGLabelHelper::SetValue(*end.L_Medic, AResult.Medic[true]);
  }
}

// ---- an invasion of the story ---------------------------------------------------------------

void ShowInvasion(const TStoryEventBase& AEvent, bool AAttackerView) {
  const TStoryEventInfo* info = AEvent.EventInfo();
  TZoneData* zone = AEvent.Zone();
  TFractionData* defender = AEvent.Fraction();
  const TGameData* game = TGameEngine::Game();
  if (!info || !info->Owner() || !zone || !defender || !game || !Form_AtackResult || !Form_AtackEnd) return;
  const std::int32_t invader = info->Owner()->ID();
  // The owner's ID serves as an index into the game's fractions, so it must be in range before
  // GetFractionData's result is dereferenced below.
  if (invader < 0 || invader >= game->GetFractionsCount()) return;
  Form_AtackResult->Inicialization(zone->ZoneIndex());
  Form_AtackResult->InitCounts(info->Troupes(), AEvent.Units());
  Form_AtackEnd->L_TypeAtack->SetCaption(GetTextFromFile("[Form_AtackEnd].FT_23"));
  GetDataForAtackEndForm(AEvent.BattleResult(), AAttackerView, AEvent.CustomResources(),
                         *game->GetFractionData(invader), *defender);
  Form_AtackResult->ShowModal(true);
}

// ---- the attack ----------------------------------------------------------------------------

void TAtackZone::AutoPlay() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (!lobby || !FOtherFraction || !FEventCreator || !FToZone) return;
  // An attack waits in the centre from level 2 on, a mutants' raid already from level 1. At level
  // 1 the raid is counted while the attack is shown at once.
  const TBattleNotice notice = BattleNotice(lobby->IsPlayerTurn(FOtherFraction->FractionIndex()),
                                            GetNotificationsCenterLevelInt() > 1, battleview::Replaying(),
                                            FNeedShowNotfication);
  if (notice == TBattleNotice::bnNone) return;
  if (notice == TBattleNotice::bnCount) return battleview::Count(*this);
  battleview::Warn(*FEventCreator, *FOtherFraction, "[Window_Dialog].FT_4", *FToZone, "[Window_Dialog].FT_5");
  // TryShow checks again who may look, and InternalShow then takes the event off the centre's
  // count.
  TryShow();
}

// The camera request is served before the check of the viewer, so it also works for somebody who
// is not shown the battle.
void TAtackZone::TryShow() {
  battleview::MoveCameraOnRequest(FToZone);
  if (!FToZone || !FEventCreator || !FOtherFraction) return;
  if (IsEventCreator() || IsOtherPlayer() || GetDebugStatus()) InternalShow();
}

// FToZone and both fractions must be set; TryShow has checked them.
void TAtackZone::InternalShow() {
  if (!Form_AtackResult || !Form_AtackEnd) return;
  // Comes after the check of the screens, so a battle that cannot be shown stays counted.
  battleview::TakeOffNotification(*this);
  Form_AtackResult->Inicialization(FToZone->ZoneIndex());
  Form_AtackResult->InitCounts(FUnitsCount, FOtherUnitsCount);
  // Anyone but the attacker, a viewer with the debug setting included, reads the battle as the
  // defender does.
  const bool attacker = IsEventCreator();
  // Mutants as the target come first, whoever looks. Against another fraction a shelling gives
  // FT_14 to the attacker and FT_19 to the defender.
  const char* type = battleview::IsMutants(FOtherFraction) ? (FIsShelling ? "[Form_AtackEnd].FT_12" : "[Form_AtackEnd].FT_13")
                     : attacker ? (FIsShelling ? "[Form_AtackEnd].FT_14" : "[Form_AtackEnd].FT_15")
                                : (FIsShelling ? "[Form_AtackEnd].FT_19" : "[Form_AtackEnd].FT_20");
  Form_AtackEnd->L_TypeAtack->SetCaption(GetTextFromFile(type));
  GetDataForAtackEndForm(FBattleResult, attacker, FCustomResources.get(), *FEventCreator, *FOtherFraction);
  Form_AtackResult->ShowModal(true);
}

// ---- the clearing of a zone -----------------------------------------------------------------

void TClearZone::TryShow() {
  battleview::MoveCameraOnRequest(FZone);
  TFractionData* mutants = MutantsFraction();
  if (!FZone || !FEventCreator || !mutants || !Form_AtackResult || !Form_AtackEnd) return;
  if (!IsEventCreator() && !GetDebugStatus()) return;
  Form_AtackResult->Inicialization(FZone->ZoneIndex());
  Form_AtackResult->InitCounts(FUnitsCount, FMutants);
  Form_AtackEnd->L_TypeAtack->SetCaption(GetTextFromFile("[Form_AtackEnd].FT_11"));
  // The viewer is on the attacking side here and no base can fall, so there are no goods to pass.
  GetDataForAtackEndForm(FBattleResult, true, nullptr, *FEventCreator, *mutants);
  Form_AtackResult->ShowModal(true);
}

// ---- the mutants' raid ----------------------------------------------------------------------

void TMutantsInZone::AutoPlay() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  TFractionData* mutants = MutantsFraction();
  if (!lobby || !FFractionOwner || !FZone || !mutants) return;
  // Only a battle the mutants began counts as a raid; one begun by the owner gives bnNone and is
  // not replayed.
  const bool ownTurn = FMutantsIsAttack && lobby->IsPlayerTurn(FFractionOwner->FractionIndex());
  const TBattleNotice notice =
      BattleNotice(ownTurn, GetNotificationsCenterLevelInt() > 0, battleview::Replaying(), FNeedShowNotfication);
  if (notice == TBattleNotice::bnNone) return;
  if (notice == TBattleNotice::bnCount) return battleview::Count(*this);
  battleview::Warn(*mutants, *FFractionOwner, "[Window_Dialog].FT_1", *FZone, "[Window_Dialog].FT_3");
  // The owner's turn is already established, so this skips TryShow with its check of the viewer
  // and its camera request.
  InternalShow();
}

void TMutantsInZone::TryShow() {
  battleview::MoveCameraOnRequest(FZone);
  if (!FZone || !FFractionOwner) return;
  if (IsActivePlayer(FFractionOwner) || GetDebugStatus()) InternalShow();
}

// FZone and FFractionOwner must be set; both callers check them.
void TMutantsInZone::InternalShow() {
  TFractionData* mutants = MutantsFraction();
  if (!mutants || !Form_AtackResult || !Form_AtackEnd) return;
  battleview::TakeOffNotification(*this);
  Form_AtackResult->Inicialization(FZone->ZoneIndex());
  Form_AtackResult->InitCounts(FMutants, FDefendUnits);
  Form_AtackEnd->L_TypeAtack->SetCaption(GetTextFromFile("[Form_AtackEnd].FT_5"));
  // The mutants take the attacker's place and the zone's owner reads the result as the defender.
  GetDataForAtackEndForm(FBattleResult, false, FCustomResources.get(), *mutants, *FFractionOwner);
  Form_AtackResult->ShowModal(true);
}

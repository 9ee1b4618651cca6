/*
 * Moves units between the staying and going labels and checks the supplies of the chosen troops.
 * The captions are the only store of the counts: a move takes from one label what it adds to the
 * other, so a row's sum stays the same. ConfirmSupplies compares under the lobby's read lock and
 * asks the player only after releasing it.
 */
#include "UnitsForm/Army/TroopChoice.h"

#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/ScreenFrame.h"
#include "core/Checked.h"

namespace troopchoice {

// Moves one unit (or, with AAll, every unit) of AFrom to ATo; ATarget follows by ASign.
void MoveUnits(TCGLabel& AFrom, TCGLabel& ATo, TCGLabel* ATarget, std::int32_t ASign, bool AAll) {
  const std::int32_t held = TCGLabelHelper::GetValue(AFrom);
  // With 5 units held, a single move takes 1 and a full move 5; at zero or below nothing moves.
  const std::int32_t moved = AAll ? held : (held > 0 ? 1 : 0);
  if (moved <= 0) return;
  TCGLabelHelper::DecValue(AFrom, moved);
  TCGLabelHelper::IncValue(ATo, moved);
  // The destination gains when units go and loses the same number when they come back.
  if (ATarget) TCGLabelHelper::IncValue(*ATarget, ASign * moved);
}

void MoveRow(const TTroopRow& ARow, bool AGo, bool AAll) {
  if (AGo)
    MoveUnits(*ARow.Stay, *ARow.Go, ARow.Target, 1, AAll);
  else
    MoveUnits(*ARow.Go, *ARow.Stay, ARow.Target, -1, AAll);
}

}  // namespace troopchoice

void PressTroopArrow(const TTroopRows& ARows, std::size_t ARank, bool AGo, TMouseButton AButton) {
  PlayClickSound();
  if (ARank >= ARows.size()) return;
  switch (AButton) {
    case mbLeft: troopchoice::MoveRow(ARows[ARank], AGo, false); break;
    case mbRight: troopchoice::MoveRow(ARows[ARank], AGo, true); break;
    case mbMiddle:
      for (const TTroopRow& row : ARows) troopchoice::MoveRow(row, AGo, true);
      break;
    default: break;
  }
}

std::int32_t SuppliesNeeded(const TFractionData& AFraction, const TRecruits& AUnits) {
  const TScenarioInfo& scenario = AFraction.Game().Scenario();
  std::int32_t need = 0;
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    const TGoodsInfo* weapon = scenario.GetGoodsByName(AFraction.UnitTemplates(rank).Weapon);
    // Ten units at 3 each and four at 5 need 30 + 20 = 50. A rank whose weapon is not among the
    // goods adds nothing.
    need = CheckedAdd(need, CheckedMul(AUnits[rank], weapon ? weapon->Consum() : 0));
  }
  return need;
}

bool ConfirmSupplies(const TRecruits& AUnits) {
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (!lobby) return false;
  bool lacking = false;
  {
    TLobbyReadLock lock(*lobby);
    const TFractionData* player = lobby->GetActivePlayer();
    if (!player) return false;
    lacking = player->GetResources(TFractionResources::frSupplies) < SuppliesNeeded(*player, AUnits);
  }
  // When supplies are lacking and there is no dialog window to ask with, the answer is no.
  return !lacking || (Window_Dlg && Window_Dlg->ShowModal(GetTextFromFile("[Window_Dlg].Text3"), ""));
}

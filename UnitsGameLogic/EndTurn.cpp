/*
 * Carries out the end of a turn as a chain of lobby events, handing one fraction pointer, which
 * may be null, from step to step. The pointer is looked up under the read lock and used after that
 * lock is released. Events passed with true are awaited, so the autosave already holds a new main
 * base; the last is passed with false and left to the queue.
 */
#include "UnitsGameLogic/EndTurn.h"

#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/MovePaths.h"
#include "SharedGame/ScenarioConstants.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/Lobby.h"
#include "services/Global.h"
#include "core/Format.h"

namespace {

TMakeMainBaseEvent gMakeMainBase;

constexpr TColor kEndTurnColor = 0xFF0000;

// The fraction whose turn ends: the current one, none for a lone spectator.
TFractionData* EndingFraction(TLobbyBase& ALobby) {
  TLobbyReadLock lock(ALobby);
  // A lone spectator leaves before the assertion below, since ending its turn needs no current
  // fraction.
  if (ALobby.PlayersCount() == 1 && ALobby.GetActivePlayerIsJudge()) return nullptr;
  const TGameData& game = TGameEngine::RunningGame();
  const std::int32_t current = game.CurrentFraction();
  TV_ASSERT(current >= 0, "No fraction has the turn");
  // A fraction that no player slot holds skips this check. If 2 is current and held while the
  // active slot has 1, it fails with "Expected 1, actual 2".
  if (ALobby.IsActivePlayerFraction(current)) {
    const std::int32_t active = ALobby.GetActivePlayerFraction();
    TV_ASSERT(active == current, Format("Expected %d, actual %d", active, current));
  }
  return game.GetFractionData(current);
}

// Step 1: the automatic main base of AFraction, when it has none and may get one.
void SetAutoMainBase(TLobbyBase& ALobby, TFractionData& AFraction) {
  if (!gMakeMainBase) return;
  std::unique_ptr<TOnePlayerEvent> event;
  std::string refusal;
  {
    // The lock ends with this block because the awaited call below must be entered without it;
    // event and refusal are declared outside to outlive it.
    TLobbyReadLock lock(ALobby);
    if (AFraction.MainZone() || !AFraction.Game().Constants().IsEnableAutoMainBase(AFraction.Identificator())) return;
    TEnclaveCalculator enclaves(AFraction.FractionIndex());
    enclaves.Initialize();
    const std::int32_t best = enclaves.CalculateBestBasePlace();
    if (best <= 0) return;
    event = gMakeMainBase(AFraction, *AFraction.Game().GetZoneData(best));
    if (!event) return;
    refusal = event->CheckResources();
  }
  // An empty text means no objection; otherwise the event is dropped unqueued and the turn still
  // ends.
  if (refusal.empty()) {
    ALobby.AddAndProcessEvent(std::move(event), true);
    return;
  }
  TGlobal::ShowErrorMessageAsync(GameText("[Other].Exception_67") + "\r" + refusal, nullptr);
}

}  // namespace

void SetMakeMainBaseEvent(TMakeMainBaseEvent AMake) { gMakeMainBase = std::move(AMake); }

std::string AutosaveFileName(const TLobbyBase& ALobby) {
  return std::string("\\:userData\\saves\\autosave") + (ALobby.IsLocalGame() ? ".qors" : ".qorms");
}

void EndTurn(TLobbyBase& ALobby) {
  if (ALobby.GameEnd()) return;
  TFractionData* fraction = EndingFraction(ALobby);
  if (fraction) SetAutoMainBase(ALobby, *fraction);
  ALobby.AddAndProcessEvent(std::make_unique<TTechnicalEvent>(1, kEndTurnColor, GameText("[GameLog].FT_4"),
                                                               fraction ? fraction->Info().Name() : std::string()),
                            true);
  // The save's values are taken now; its archive is written while the turn goes on.
  try {
    // Runs before the end event is queued, so the save has this fraction's turn still open.
    ALobby.DoAutosave(AutosaveFileName(ALobby));
  } catch (const Exception& e) {
    // The previous autosave stays whole; the game goes on.
    TGlobal::ShowErrorMessageAsync(e.Message(), nullptr);
  }
  // Asking for the base class yields the installed override, here the one that drives the turn
  // cycle.
  auto end = GetEventFactory().CreateEvent<TFractionEndRoundEventBase>();
  end->SetEventCreator(fraction);
  ALobby.AddAndProcessEvent(std::move(end), false);
}

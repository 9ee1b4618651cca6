#include "network/NetworkEvents.h"

#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameDataConverter.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/Threads.h"
#include "network/LobbyIPClient.h"
#include "network/LobbyIPHost.h"
#include "network/NetworkLobby.h"
#include "services/Global.h"

namespace NetworkEventsCpp {

// The start of a day of a player slot's fraction that the computer plays, its player away: as
// the host decided when it ordered the start, so every machine marks it alike.
void MarkComputerPlayed(const TFractionStartDayBase& AStart) {
  auto* lobby = dynamic_cast<TNetworkLobby*>(&RunningLobby());
  if (!lobby || !AStart.Fraction() || !AStart.ComputerPlays()) return;
  const std::int32_t slot = lobby->GetPlayerByFraction(AStart.Fraction()->FractionIndex());
  if (slot >= 0 && slot < lobby->ClientInfoCount()) lobby->ClientStateInfo(slot).FAIIsPlayed = true;
}

// This machine's player has the turn now.
void ActivateOwnTurn(const TFractionData* AFraction) {
  TLobbyBase& lobby = RunningLobby();
  if (AFraction && lobby.GetActivePlayer() == AFraction) TThread::Queue(&lobby, [] { TGlobal::PlayerActivation(); });
}

}  // namespace NetworkEventsCpp

void TFractionStartDayIPHost::DoProcess() {
  NetworkEventsCpp::MarkComputerPlayed(*this);
  TFractionStartDayHost::DoProcess();
  NetworkEventsCpp::ActivateOwnTurn(FFraction);
}

void TFractionEndRoundEventIPHost::DoProcess() {
  if (auto* host = dynamic_cast<TLobbyIPHost*>(&RunningLobby())) host->QueueHeldLeaves();
  TFractionEndRoundEventMain::DoProcess();
}

void TFractionStartDayClient::DoProcess() {
  NetworkEventsCpp::MarkComputerPlayed(*this);
  TFractionStartDayBase::DoProcess();
  if (FFraction && !FFraction->KnownData()) FFraction->SetKnownData(std::make_unique<TFractionKnownData>(FFraction));
  NetworkEventsCpp::ActivateOwnTurn(FFraction);
}

void TEndRoundEventClient::DoProcess() {
  TEndRoundEventBase::DoProcess();
  if (auto* client = dynamic_cast<TLobbyIPClient*>(&RunningLobby())) client->RoundStepsDue();
}

void TClientGameEnd::DoProcess() {
  auto* lobby = dynamic_cast<TNetworkLobby*>(&RunningLobby());
  if (!lobby) return;
  // The host makes the end right after a new day begins, before any start: no turn is open on any
  // machine then, so each one queues its display, the one whose player ended the day's last turn
  // too (his fraction stays the current one until a next start, which a game over never makes).
  // The check of an open turn is a guard only: no end the host makes comes inside a turn.
  const TFractionData* own = lobby->GetActivePlayer();
  if (own && TurnIsOpen(own->FractionIndex())) return;
  TThread::Queue(lobby, [lobby] { lobby->InternalGameEnd(); });
}

void TClientGameEnd::AutoPlay() {
  TGameEvent::AutoPlay();
  if (auto* lobby = dynamic_cast<TNetworkLobby*>(TGameEngine::Lobby())) lobby->InternalGameEnd();
}

void TPlayerDisconnectEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TGameEvent::ProcessConvertation(AStream, IsRead);
  TGameDataConverter::ProcessValue(AStream, "FractionIndex", FFractionIndex, IsRead);
}

void TPlayerDisconnectEvent::DoProcess() {
  auto* lobby = dynamic_cast<TNetworkLobby*>(&RunningLobby());
  if (!lobby || FFractionIndex < 0) return;
  const std::int32_t slot = lobby->GetPlayerByFraction(FFractionIndex);
  if (slot < 0 || slot >= lobby->ClientInfoCount() || lobby->ClientStateInfo(slot).FLeft.exchange(true)) return;
  // Who plays next is the host's to decide; its end of turn reaches the others.
  if (!lobby->IsHost()) return;
  const TGameData& game = TGameEngine::RunningGame();
  // Only a turn still open and his own ends here. The leave may cross an end of turn that
  // already gave the fraction to the computer (that turn ends by itself), or his own end of
  // turn, applied before it while the next start waits behind it: ending either again ended
  // the round twice, or let the next fraction start inside another's turn.
  if (lobby->ComputerPlays(FFractionIndex) || !TurnIsOpen(FFractionIndex)) return;
  auto end = GetEventFactory().CreateEvent<TFractionEndRoundEventBase>();
  end->SetEventCreator(game.GetFractionData(FFractionIndex));
  lobby->AddAndProcessEvent(std::move(end), false);
}

void NetworkInitialize() {
  TEventFactory& factory = GetEventFactory();
  factory.RegisterBase<TClientGameEnd>();
  factory.RegisterBase<TPlayerDisconnectEvent>();
}

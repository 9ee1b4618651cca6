#include "network/NetworkLobby.h"

#include "FileManagerUtils/FileManager.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "core/Format.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "services/DebugUtils.h"

namespace NetworkLobbyCpp {

// The text dump of an event, as a synchronisation report carries it.
std::string DumpEvent(TBaseEvent& AEvent) {
  TDebugResourceWriter writer;
  GetEventFactory().WriteEvent(writer, AEvent);
  return writer.ResultString();
}

}  // namespace NetworkLobbyCpp

ECheaterError::ECheaterError(const std::string& AReason, std::string ADebugInfo)
    : Exception("Кто-то читерит!\r" + AReason), FDebugInfo(std::move(ADebugInfo)) {}

EFinalCheaterError::EFinalCheaterError(std::int32_t APlayerIndex, bool ASuccessProcess)
    : Exception(""), FPlayerIndex(APlayerIndex), FSuccessProcess(ASuccessProcess) {}

const char* ClientStateName(TClientState AState) {
  switch (AState) {
    case TClientState::psOffline: return "psOffline";
    case TClientState::psOnline: return "psOnline";
    case TClientState::psReconecting: return "psReconecting";
  }
  return "?";
}

// --- the network event thread ----------------------------------------------------------------

TNetworkEventQueue::TNetworkEventQueue(TNetworkLobby& AOwner) : FOwner(AOwner) {
  SetPaused(true);
  Start();
}

TNetworkEventQueue::~TNetworkEventQueue() { StopWorker(); }

void TNetworkEventQueue::ProcessValue(std::unique_ptr<TGameEvent>& AValue) {
  // A refused event stays here and goes with the item; an applied one the history owns.
  FOwner.ProcessNetworkEvent(AValue);
}

// --- the lobby -------------------------------------------------------------------------------

TNetworkLobby::TNetworkLobby(std::int32_t AMaxPlayers, TDiscordWrapper* ADiscord)
    : TLobbyBase(AMaxPlayers, ADiscord), FQueue(std::make_unique<TNetworkEventQueue>(*this)) {}

TNetworkLobby::~TNetworkLobby() { StopNetworkWorker(); }

void TNetworkLobby::StopNetworkWorker() {
  if (!FQueue) return;
  FQueue->Clear(!FQueue->IsWorker());
  FQueue->Terminate();
  FQueue.reset();
}

namespace {

// Pauses a lobby's event queue for its life unless it was paused already.
class TOwnEventsHeld {
public:
  explicit TOwnEventsHeld(TEventQueue& AQueue) : FQueue(AQueue), FHeld(!AQueue.Paused()) {
    if (FHeld) FQueue.SetPaused(true);
  }
  ~TOwnEventsHeld() {
    if (FHeld) FQueue.SetPaused(false);
  }
  TOwnEventsHeld(const TOwnEventsHeld&) = delete;
  TOwnEventsHeld& operator=(const TOwnEventsHeld&) = delete;

private:
  TEventQueue& FQueue;
  bool FHeld;
};

}  // namespace

bool TNetworkLobby::ProcessNetworkEvent(std::unique_ptr<TGameEvent>& AEvent) {
  // The lobby's own events wait while a received one is checked and applied: what applying it
  // queues (the next turn's start, say) follows it in the identifiers and the history, as on
  // the machine that made it. A queue paused already (a player is being waited for) stays so.
  const TOwnEventsHeld held(EventQueue());
  const std::int64_t counter = GenerateEventId();
  TGameEvent& event = *AEvent;
  {
    TLobbyReadLock lock(*this);
    const TGameData& game = TGameEngine::RunningGame();
    if (const auto* action = dynamic_cast<const TOnePlayerEvent*>(&event)) {
      const TFractionData* creator = action->EventCreator();
      if (!creator || creator->FractionIndex() != game.CurrentFraction()) {
        CheatError(event, "Поступило событие игрока который сейчас не ходит!");
        return false;
      }
    }
  }
  if (event.RandomSeed() != RandomSeed()) {
    CheatError(event, "Рассинхронизация генератора случайных чисел");
    SetRandomSeed(event.RandomSeed());
  }
  if (event.Id() != counter) {
    CheatError(event, "Рассинхронизация событий, какое-то было пропущено");
    SetEventIdGenerator(event.Id());
  }
  std::string refusal;
  {
    TLobbyReadLock lock(*this);
    refusal = event.CheckResources();
  }
  if (!refusal.empty()) {
    CheatError(event, refusal);
    return false;
  }
  TGameHistoryLog* events = TGameEngine::Events();
  TV_ASSERT(events, "No history log");
  events->AddAndProcessEvent(std::unique_ptr<TBaseEvent>(AEvent.release()), nullptr);
  return true;
}

std::int32_t TNetworkLobby::GetServerIndex() { return IndexOf(0); }

void TNetworkLobby::InternalAddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, const TThreadMethod& AOnClose) {
  // On its way to the others before it is applied here.
  if (auto* event = dynamic_cast<TGameEvent*>(AEvent.get())) RetranslateNetworkEvent(*event);
  TLobbyBase::InternalAddAndProcessEvent(std::move(AEvent), AOnClose);
}

void TNetworkLobby::ClearQueues() {
  TLobbyBase::ClearQueues();
  if (FQueue) FQueue->Clear(!FQueue->IsWorker());
}

void TNetworkLobby::AfterGameBegin() {
  TLobbyBase::AfterGameBegin();
  FQueue->SetPaused(false);
}

void TNetworkLobby::SavePlayersInfo(TGameStream& AStream) {
  // One test decides both the count and the list, so a reader finds every entry it counts:
  // an offline player's slot whose fraction the computer took over stays out of the save.
  std::vector<std::int32_t> fractions;
  for (std::int32_t i = 0; i < PlayersCount(); ++i) {
    const std::int32_t fraction = PlayerFraction(i);
    if (i < ClientInfoCount() && fraction != -2) {
      const TClientStateInfo& info = ClientStateInfo(i);
      if (info.FClientState.load() == TClientState::psOffline && info.FAIIsPlayed.load()) continue;
    }
    fractions.push_back(fraction);
  }
  AStream.WriteValue("PlayersCount", static_cast<std::int64_t>(fractions.size()));
  for (std::size_t i = 0; i < fractions.size(); ++i)
    AStream.WriteValue("PlayerGroup-" + IntToStr(static_cast<std::int64_t>(i) + 1), static_cast<std::int64_t>(fractions[i]));
}

bool TNetworkLobby::PlayerIsActive(std::int32_t AIndex) const {
  return TLobbyBase::PlayerIsActive(AIndex) && AIndex < ClientInfoCount() &&
         ClientStateInfo(AIndex).FClientState.load() != TClientState::psOffline;
}

std::int32_t TNetworkLobby::ClientInfoCount() const {
  TLobbyReadLock lock(const_cast<TNetworkLobby&>(*this));
  return static_cast<std::int32_t>(FClientsState.size());
}

TClientStateInfo& TNetworkLobby::ClientStateInfo(std::int32_t AIndex) const {
  TLobbyReadLock lock(const_cast<TNetworkLobby&>(*this));
  if (AIndex < 0 || AIndex >= static_cast<std::int32_t>(FClientsState.size())) throw ERangeError();
  return *FClientsState[AIndex];
}

TClientState TNetworkLobby::GetClientState(std::int32_t AIndex) const { return ClientStateInfo(AIndex).FClientState.load(); }

TVoteState TNetworkLobby::GetVoteState(std::int32_t AIndex) const { return ClientStateInfo(AIndex).FVoteState.load(); }

bool TNetworkLobby::GetIsMuted(std::int32_t AIndex) const { return ClientStateInfo(AIndex).FMuted.load(); }

void TNetworkLobby::SetClientState(std::int32_t AIndex, TClientState AState) {
  LogOutputDebug(this, "SetClientState", Format("Index: %d, State: %s", AIndex, ClientStateName(AState)));
  if (ClientStateInfo(AIndex).FClientState.exchange(AState) != AState) FOnClientStateChanged.Notify(AIndex);
}

void TNetworkLobby::SetVoteState(std::int32_t AIndex, TVoteState AState) {
  if (ClientStateInfo(AIndex).FVoteState.exchange(AState) != AState) FOnClientStateChanged.Notify(AIndex);
}

void TNetworkLobby::SetIsMuted(std::int32_t AIndex, bool Value) { ClientStateInfo(AIndex).FMuted = Value; }

void TNetworkLobby::InitClientInfo() {
  TLobbyWriteLock lock(*this, "InitClientInfo");
  // States are reset in place, never freed while the lobby lives: other threads may hold one.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(FClientsState.size()); ++i) {
    TClientStateInfo& info = *FClientsState[i];
    info.FIndex = i;
    info.FClientState = TClientState::psOffline;
    info.FVoteState = TVoteState::vsNone;
    info.FMuted = false;
    info.FAIIsPlayed = false;
    info.FUserID = -1;
    info.Reset();
  }
  for (auto i = static_cast<std::int32_t>(FClientsState.size()); i < MaxPlayersCount(); ++i)
    FClientsState.push_back(GenerateClientInfo(i));
}

std::int32_t TNetworkLobby::FindIndex(std::int64_t AUserID) const {
  TLobbyReadLock lock(const_cast<TNetworkLobby&>(*this));
  const auto found = FPlayerIndexes.find(AUserID);
  return found != FPlayerIndexes.end() ? found->second : -1;
}

std::int32_t TNetworkLobby::IndexOf(std::int64_t AUserID) const {
  const std::int32_t index = FindIndex(AUserID);
  if (index < 0) throw ERangeError(Format("Unknown user identifier %d", AUserID));
  return index;
}

std::int32_t TNetworkLobby::FractionsLimit() {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  return scenario && scenario->FractionsCount() > 0 ? scenario->FractionsCount() : 8;
}

TSHA1Digest TNetworkLobby::GetScenarioHash() {
  TV_ASSERT(FM, "No file manager");
  const std::string text = FM->GetFileStream(":active:\\settings.ini", {})->ReadAll();
  return SHA1(text);
}

void TNetworkLobby::CheatError(const TGameEvent& AEvent, const std::string& AError) {
  std::string dump = NetworkLobbyCpp::DumpEvent(const_cast<TGameEvent&>(AEvent));
  if (TGameHistoryLog* events = TGameEngine::Events()) {
    const std::int32_t count = events->GetCount();
    if (count > 0) dump += "\rПредыдущее событие:\r" + NetworkLobbyCpp::DumpEvent(*events->GetEvent(count - 1));
  }
  // Logged by the main window's handler, never shown.
  TThread::Queue(this, [error = ECheaterError(AError, std::move(dump))] { throw error; });
  RegisterCheatError(AEvent);
}

void TNetworkLobby::DebugGameBegin() {
  LogWithStack(this, "BeginGame", Format("Game started %s", TGameEngine::GetCampaignReadable()));
  std::string players;
  for (std::int32_t i = 0; i < PlayersCount(); ++i) players += " " + IntToStr(PlayerFraction(i));
  LogWithStack(this, "BeginGame", Format("Players:%s", players));
}

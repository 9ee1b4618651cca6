#include "network/NetworkLobby.h"

#include <chrono>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "core/Format.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "services/DebugUtils.h"
#include "services/Global.h"

namespace NetworkLobbyCpp {

// A text for a discrepancy report, cut to MaxEventDumpSize: a peer's event may hold long texts
// (which a check's error may quote), and a report must never fill the log.
std::string CutForReport(const std::string& AText) {
  if (AText.size() <= MaxEventDumpSize) return AText;
  return std::string(TruncateUTF8(AText, MaxEventDumpSize)) + "...";
}

// The text dump of an event, as a discrepancy report logs it.
std::string DumpEvent(TBaseEvent& AEvent) {
  TDebugResourceWriter writer;
  GetEventFactory().WriteEvent(writer, AEvent);
  return CutForReport(writer.ResultString());
}

}  // namespace NetworkLobbyCpp

ECheaterError::ECheaterError(const std::string& AReason, std::string ADebugInfo)
    : Exception("Кто-то читерит!\r" + AReason), FDebugInfo(std::move(ADebugInfo)) {}

EFinalCheaterError::EFinalCheaterError(std::int32_t APlayerIndex, bool ASuccessProcess)
    : Exception(""), FPlayerIndex(APlayerIndex), FSuccessProcess(ASuccessProcess) {}

std::string CheaterVerdictText(TLobbyBase* ALobby, std::int32_t APlayerIndex, bool ASuccessProcess) {
  if (ASuccessProcess) {
    std::string player = "#" + std::to_string(APlayerIndex + 1);
    if (ALobby) {
      TLobbyReadLock lock(*ALobby);
      if (APlayerIndex >= 0 && APlayerIndex < ALobby->PlayersCount()) player = ALobby->PlayerName(APlayerIndex);
    }
    return FormatDataText(GetTextFromFile("[Other].Exception_17"), player);
  }
  return GetTextFromFile(APlayerIndex == E_CHEAT_ERROR_NOT_ENOUGH_PLAYERS ? "[Other].Exception_18" : "[Other].Exception_19");
}

std::string PlayerLeftText(const std::string& AName, const std::string& AFractionName) {
  if (AFractionName.empty()) {
    const TFormatArg args[] = {TFormatArg(AName)};
    return KeyText("[Window_ErrorMsg].Multiplayer_SpectatorLeave", args);
  }
  const TFormatArg args[] = {TFormatArg(AName), TFormatArg(AFractionName)};
  return KeyText("[Window_ErrorMsg].Multiplayer_PlayerLeave", args);
}

void WriteRunState(TGameStream& AStream, const TRunState& AState) {
  AStream.WriteValue("EventIdGenerator", AState.EventIdGenerator);
  AStream.WriteValue("SlotsCount", static_cast<std::int32_t>(AState.Left.size()));
  for (const bool left : AState.Left) AStream.WriteValue("SlotLeft", left);
  for (std::size_t i = 0; i < AState.Left.size(); ++i)
    AStream.WriteValue("SlotLeaveDecided", i < AState.LeaveDecided.size() && AState.LeaveDecided[i]);
}

TRunState ReadRunState(TGameStream& AStream) {
  TRunState state;
  state.EventIdGenerator = AStream.ReadInt64("EventIdGenerator");
  const std::int32_t slots = AStream.ReadInt("SlotsCount");
  if (slots < 0 || slots > 8) throw EReadError("More slots than a game has");
  for (std::int32_t i = 0; i < slots; ++i) state.Left.push_back(AStream.ReadBool("SlotLeft"));
  for (std::int32_t i = 0; i < slots; ++i) state.LeaveDecided.push_back(AStream.ReadBool("SlotLeaveDecided"));
  return state;
}

bool TEventBacklog::TryTake(std::int64_t ABytes) {
  std::lock_guard lock(FLock);
  if (FEvents >= MaxEvents || FBytes + ABytes > MaxBytes) return false;
  ++FEvents;
  FBytes += ABytes;
  return true;
}

void TEventBacklog::Give(std::int64_t ABytes) {
  std::lock_guard lock(FLock);
  --FEvents;
  FBytes -= ABytes;
}

std::int32_t TEventBacklog::Count() const {
  std::lock_guard lock(FLock);
  return FEvents;
}

TReceivedEvent::TReceivedEvent(std::unique_ptr<TGameEvent> AEvent, std::shared_ptr<TEventBacklog> ABacklog, std::int64_t ABytes)
    : Event(std::move(AEvent)), FBacklog(std::move(ABacklog)), FBytes(ABytes) {}

TReceivedEvent::TReceivedEvent(TReceivedEvent&& AOther) noexcept
    : Event(std::move(AOther.Event)), Call(std::move(AOther.Call)), FBacklog(std::move(AOther.FBacklog)), FBytes(AOther.FBytes) {}

TReceivedEvent& TReceivedEvent::operator=(TReceivedEvent&& AOther) noexcept {
  if (this != &AOther) {
    GiveBack();
    Event = std::move(AOther.Event);
    Call = std::move(AOther.Call);
    FBacklog = std::move(AOther.FBacklog);
    FBytes = AOther.FBytes;
  }
  return *this;
}

TReceivedEvent::~TReceivedEvent() { GiveBack(); }

void TReceivedEvent::GiveBack() {
  if (FBacklog) std::exchange(FBacklog, nullptr)->Give(FBytes);
}

namespace NetworkLobbyCpp {

std::atomic<std::int64_t> gHandshakeTimeoutMs{10000};

}  // namespace NetworkLobbyCpp

void SetHandshakeTimeout(std::chrono::milliseconds AValue) { NetworkLobbyCpp::gHandshakeTimeoutMs = AValue.count(); }

std::chrono::milliseconds HandshakeTimeout() { return std::chrono::milliseconds(NetworkLobbyCpp::gHandshakeTimeoutMs.load()); }

const TLobbyClock& SteadyLobbyClock() {
  class TSteady final : public TLobbyClock {
  public:
    std::int64_t NowMs() const override {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
  };
  static const TSteady clock;
  return clock;
}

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
  SetHeld(THold::hNotBegun, true);
  Start();
}

TNetworkEventQueue::~TNetworkEventQueue() { StopWorker(); }

bool TNetworkEventQueue::Add(std::unique_ptr<TGameEvent> AEvent, const std::shared_ptr<TEventBacklog>& ABacklog,
                             std::int64_t ABytes) {
  if (!ABacklog->TryTake(ABytes)) return false;
  Enqueue(TReceivedEvent(std::move(AEvent), ABacklog, ABytes));
  return true;
}

std::size_t TNetworkEventQueue::DropActionsOf(std::int32_t AFraction) {
  return RemoveIf([AFraction](const TReceivedEvent& AItem) {
    const auto* action = dynamic_cast<const TOnePlayerEvent*>(AItem.Event.get());
    return action && action->EventCreator() && action->EventCreator()->FractionIndex() == AFraction;
  });
}

void TNetworkEventQueue::ProcessValue(TReceivedEvent& AValue) {
  if (AValue.Call) {
    AValue.Call();
    return;
  }
  if (!AValue.Event) return;
  const std::int64_t id = AValue.Event->Id();
  const std::string name = AValue.Event->ClassName();
  // A refused event stays here and goes with the item; an applied one the history owns. One
  // event that fails never ends the thread: the others still come.
  try {
    FOwner.ProcessNetworkEvent(AValue.Event);
  } catch (const std::exception& e) {
    FOwner.CheatError(id, name, e.what());
  }
}

// --- the lobby -------------------------------------------------------------------------------

TNetworkLobby::TNetworkLobby(std::int32_t AMaxPlayers, TDiscordWrapper* ADiscord)
    : TLobbyBase(AMaxPlayers, ADiscord), FQueue(std::make_unique<TNetworkEventQueue>(*this)) {}

void TNetworkLobby::StopThreads() {
  if (FQueue) {
    FQueue->Clear(!FQueue->IsWorker());
    FQueue->Terminate();
    FQueue.reset();
  }
  TLobbyBase::StopThreads();
}

TReceivedEventHold::TReceivedEventHold(TEventQueue& AQueue) : FQueue(AQueue) { FQueue.Hold(THold::hReceivedEvent); }

TReceivedEventHold::~TReceivedEventHold() { FQueue.Release(THold::hReceivedEvent); }

bool TNetworkLobby::ProcessNetworkEvent(std::unique_ptr<TGameEvent>& AEvent) {
  // The lobby's own events wait while a received one is checked and applied: what applying it
  // queues (the next turn's start, say) follows it in the identifiers and the history, as on
  // the machine that made it. The hold is counted, so no other resume lets go of it.
  const TReceivedEventHold held(EventQueue());
  TGameEvent& event = *AEvent;
  {
    TLobbyReadLock lock(*this);
    // A client hears only the host, which let through nobody else's action out of turn. What
    // is refused here takes no identifier: the host, whose gate refuses before it counts, never
    // numbered it (a frame of a host that breaks the rules, or of anything on the path).
    if (!ActionHasTheTurn(event, !IsHost())) {
      CheatError(event, "Поступило событие игрока который сейчас не ходит!");
      return false;
    }
  }
  const std::int64_t counter = GenerateEventId();
  if (event.RandomSeed() != RandomSeed()) {
    CheatError(event, "Рассинхронизация генератора случайных чисел");
    SetRandomSeed(event.RandomSeed());
  }
  if (event.Id() != counter) {
    CheatError(event, "Рассинхронизация событий, какое-то было пропущено");
    // An identifier no game reaches is not adopted (the counter would wrap) nor applied.
    if (event.Id() <= 0 || event.Id() > MaxAdoptedEventId) return false;
    SetEventIdGenerator(event.Id());
  }
  std::string refusal;
  try {
    TLobbyReadLock lock(*this);
    // What an event reads from the state before it applies was read when it arrived, while
    // events ahead of it in this queue still waited: read again now, as its maker read it.
    if (!event.ProcessedEvent()) event.PostProcess();
    refusal = event.CheckResources();
  } catch (const std::exception& e) {
    // A check that cannot even read the event (an unknown upgrade, say) refuses it.
    refusal = e.what();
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

bool TNetworkLobby::ActionHasTheTurn(const TGameEvent& AEvent, bool AFromHost) {
  const auto* action = dynamic_cast<const TOnePlayerEvent*>(&AEvent);
  if (!action) return true;
  const TFractionData* creator = action->EventCreator();
  // A day no slot may play (all beaten, without the standard defeat or with a spectator on) opens
  // with the host's end of turn of nobody's; a client dropping it lost step with the host.
  if (!creator) return AFromHost && dynamic_cast<const TFractionEndRoundEventBase*>(action);
  // The fraction stays the current one after its end of turn until the next start: an end of
  // turn that came twice, or an action sent after the end, finds the turn over.
  return TurnIsOpen(creator->FractionIndex());
}

bool TurnIsOpen(std::int32_t AFraction) {
  if (AFraction < 0 || AFraction != TGameEngine::RunningGame().CurrentFraction()) return false;
  TGameHistoryLog* history = TGameEngine::Events();
  return history && history->IsTurnOpen(AFraction);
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
  FQueue->SetHeld(THold::hNotBegun, false);
}

void TNetworkLobby::SavePlayersInfo(TGameStream& AStream) {
  // One test decides both the count and the list, so a reader finds every entry it counts:
  // a slot whose player left stays out of the save, from the decision of his leave on (the
  // leave itself may wait for a turn's end), so a loaded game gives its fraction to the
  // computer instead of waiting for him.
  std::vector<std::int32_t> fractions;
  for (std::int32_t i = 0; i < PlayersCount(); ++i)
    if (!PlayerLeft(i) && !(i < ClientInfoCount() && ClientStateInfo(i).FLeaveDecided.load()))
      fractions.push_back(PlayerFraction(i));
  AStream.WriteValue("PlayersCount", static_cast<std::int64_t>(fractions.size()));
  for (std::size_t i = 0; i < fractions.size(); ++i)
    AStream.WriteValue("PlayerGroup-" + IntToStr(static_cast<std::int64_t>(i) + 1), static_cast<std::int64_t>(fractions[i]));
}

TRunState TNetworkLobby::RunState() {
  TRunState state;
  state.EventIdGenerator = EventIdGenerator();
  for (std::int32_t i = 0; i < ClientInfoCount(); ++i) {
    state.Left.push_back(ClientStateInfo(i).FLeft.load());
    state.LeaveDecided.push_back(ClientStateInfo(i).FLeaveDecided.load());
  }
  return state;
}

void TNetworkLobby::AdoptRunState(const TRunState& AState) {
  // The loaded history's last identifier was taken before the game was sent.
  if (AState.EventIdGenerator < EventIdGenerator() || AState.EventIdGenerator > MaxAdoptedEventId)
    throw EReadError("An event count the game does not have");
  SetEventIdGenerator(AState.EventIdGenerator);
  const auto given = [](const std::vector<bool>& AFlags, std::int32_t AIndex) {
    return static_cast<std::size_t>(AIndex) < AFlags.size() && AFlags[static_cast<std::size_t>(AIndex)];
  };
  for (std::int32_t i = 0; i < ClientInfoCount(); ++i) {
    ClientStateInfo(i).FLeft = given(AState.Left, i);
    // A removal decided before the game was sent, whose leave may still wait: the saves leave
    // the slot out, as the host's do. One decided after the game was packed was told ahead of
    // it ("KickPlayer"), and the later word stands: the host never takes a decision back.
    if (given(AState.LeaveDecided, i)) ClientStateInfo(i).FLeaveDecided = true;
  }
}

bool TNetworkLobby::PlayerLeft(std::int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= ClientInfoCount() || PlayerFraction(AIndex) == -2) return false;
  const TClientStateInfo& info = ClientStateInfo(AIndex);
  return info.FLeft.load() || (info.FClientState.load() == TClientState::psOffline && info.FAIIsPlayed.load());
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
  if (StoreVoteState(AIndex, AState)) FOnClientStateChanged.Notify(AIndex);
}

bool TNetworkLobby::StoreVoteState(std::int32_t AIndex, TVoteState AState) {
  return ClientStateInfo(AIndex).FVoteState.exchange(AState) != AState;
}

void TNetworkLobby::SetIsMuted(std::int32_t AIndex, bool Value) { ClientStateInfo(AIndex).FMuted = Value; }

void TNetworkLobby::InitClientInfo() {
  TLobbyWriteLock lock(*this, "InitClientInfo");
  // What the game's events decided of a slot (who left, whom the computer played) is the
  // game's: a players list in a running game, which the host sends whenever a connection goes
  // or comes back, tells connections only. Slots keep their places during a game.
  const bool keepGame = IsGameStarted();
  // States are reset in place, never freed while the lobby lives: other threads may hold one.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(FClientsState.size()); ++i) {
    TClientStateInfo& info = *FClientsState[i];
    info.FIndex = i;
    info.FClientState = TClientState::psOffline;
    info.FVoteState = TVoteState::vsNone;
    info.FMuted = false;
    if (!keepGame) {
      info.FAIIsPlayed = false;
      info.FLeft = false;
      info.FLeaveDecided = false;
    }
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
  // Logged here, never shown and never raised: a call that raises on the main thread would
  // run in whatever wait pumps there, a destructor's included.
  LogOutputDebug(this, "CheatError", "Кто-то читерит!\r" + NetworkLobbyCpp::CutForReport(AError) + "\r" + dump);
  RegisterCheatError(AEvent.Id());
}

void TNetworkLobby::CheatError(std::int64_t AEventID, const std::string& AClassName, const std::string& AError) {
  LogOutputDebug(this, "CheatError",
                 Format("Кто-то читерит!\r%s\rEvent id: %d, type: %s", NetworkLobbyCpp::CutForReport(AError), AEventID, AClassName));
  RegisterCheatError(AEventID);
}

void TNetworkLobby::DebugGameBegin() {
  LogWithStack(this, "BeginGame", Format("Game started %s", TGameEngine::GetCampaignReadable()));
  std::string players;
  for (std::int32_t i = 0; i < PlayersCount(); ++i) players += " " + IntToStr(PlayerFraction(i));
  LogWithStack(this, "BeginGame", Format("Players:%s", players));
}

std::int32_t TNetworkLobby::GetActualTimer(std::int32_t AIndex) const { return ClientStateInfo(AIndex).GetActualTime(); }

std::int32_t TNetworkLobby::OnlinePlayersCount() {
  TLobbyReadLock lock(*this);
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < ClientInfoCount(); ++i)
    if (GetClientState(i) != TClientState::psOffline) ++count;
  return count;
}

bool TNetworkLobby::CanVoteFor(std::int32_t AIndex) {
  TLobbyReadLock lock(*this);
  if (AIndex < 0 || AIndex >= PlayersCount() || AIndex >= ClientInfoCount()) return false;
  if (AIndex == FindIndex(ID()) || AIndex == FindIndex(0)) return false;
  const TClientStateInfo& info = ClientStateInfo(AIndex);
  const TClientState state = info.FClientState.load();
  if (state == TClientState::psOffline) return false;
  const std::int32_t time = info.GetActualTime();
  const bool voting = info.FVoteState.load() != TVoteState::vsNone;
  if (state == TClientState::psReconecting && !voting && time < 1) return true;
  if (voting && time > 0) return true;
  return time < -KickVoteDelay;
}

void TNetworkLobby::LogKickStates(const char* AFunction) {
  TLobbyReadLock lock(*this);
  std::string lines = "ProcessKick";
  for (std::int32_t i = 0; i < PlayersCount() && i < ClientInfoCount(); ++i) {
    const TClientStateInfo& info = ClientStateInfo(i);
    lines += Format("\r%s\rState: %s; VoteState: %d Time: %d", PlayerName(i), ClientStateName(info.FClientState.load()),
                    static_cast<int>(info.FVoteState.load()), info.GetActualTime());
  }
  LogOutputDebug(this, AFunction, lines);
}

// --- chat ------------------------------------------------------------------------------------

std::optional<TChatFiling> FileChatMessage(bool AInGame, std::int32_t AFrom, std::int32_t ATo, std::int32_t ALocal,
                                           std::int32_t ALocalFraction, TDiplomacyStatus ADiplomacy, bool AMuted) {
  const bool own = AFrom == ALocal;
  // Before the game there is one conversation.
  if (!AInGame) return TChatFiling{ChatAllPlayers, !own};
  if (AMuted && !own) return std::nullopt;
  if (own) return TChatFiling{ATo, false};
  if (ATo == ALocal) return TChatFiling{AFrom, true};
  if (ATo == ChatAllPlayers) return TChatFiling{ChatAllPlayers, true};
  // A spectator has no allies.
  if (ATo == ChatAlliesPlayers && ALocalFraction >= 0 && IsDiplomacyStatusEquals(ADiplomacy, TDiplomacyStatus::dsAlly)) return TChatFiling{ChatAlliesPlayers, true};
  return std::nullopt;
}

void TNetworkLobby::BeginLobbyInit(const TGameSaveData* AGameSave) {
  {
    std::lock_guard lock(FChatLock);
    FChat.clear();
  }
  TLobbyBase::BeginLobbyInit(AGameSave);
}

void TNetworkLobby::PrepareToClose() {
  TLobbyBase::PrepareToClose();
  FOnChatMessage.Clear();
}

void TNetworkLobby::ResizeChat() {
  const auto count = static_cast<std::size_t>(std::max(MaxPlayersCount(), 0)) + GlobalChatCount;
  std::lock_guard lock(FChatLock);
  FChat.resize(count);
}

bool TNetworkLobby::IsChatChannel(std::int32_t AChannel) {
  std::lock_guard lock(FChatLock);
  // Peers name any channel: the entry is computed wide enough for the largest.
  const std::int64_t entry = std::int64_t{AChannel} + GlobalChatCount;
  return entry >= 0 && entry < static_cast<std::int64_t>(FChat.size());
}

std::vector<TPlayerMessage> TNetworkLobby::GetMessageLogFor(std::int32_t APlayerIndex) const {
  std::lock_guard lock(FChatLock);
  const std::int64_t entry = std::int64_t{APlayerIndex} + GlobalChatCount;
  if (entry < 0 || entry >= static_cast<std::int64_t>(FChat.size())) throw ERangeError();
  return FChat[static_cast<std::size_t>(entry)];
}

std::string TNetworkLobby::GetChatMessageOwnerInfo(std::int32_t AFrom) {
  TLobbyReadLock lock(*this);
  if (AFrom < 0 || AFrom >= PlayersCount()) return {};
  const std::int32_t fraction = PlayerFraction(AFrom);
  if (fraction == -2) return GameTextOrEmpty("[Form_ScenarioSettings].Spectator_Name");
  const TGameData* game = TGameEngine::Game();
  const std::string fractionName =
      game && fraction >= 0 && fraction < game->GetFractionsCount() ? game->GetFractionData(fraction)->Info().Name() : std::string();
  const TFormatArg args[] = {TFormatArg(PlayerName(AFrom)), TFormatArg(fractionName)};
  return KeyText("[Common_Strings].Enumeration", args);
}

void TNetworkLobby::AddChatMessage(std::int32_t AFrom, std::int32_t ATo, const std::string& AMessage) {
  std::optional<TChatFiling> filing;
  TPlayerMessage message;
  {
    TLobbyReadLock lock(*this);
    if (AFrom < 0 || AFrom >= PlayersCount()) return;
    const std::int32_t local = FindIndex(ID());
    const bool inGame = IsGameStarted();
    if (inGame && PlayerFraction(AFrom) == -2 && ATo != ChatAllPlayers)
      throw Exception("Зритель может писать только в общий чат");
    const std::int32_t localFraction = local >= 0 && local < PlayersCount() ? PlayerFraction(local) : -1;
    const std::int32_t fromFraction = PlayerFraction(AFrom);
    TDiplomacyStatus diplomacy = TDiplomacyStatus::dsWar;
    if (const TGameData* game = TGameEngine::Game(); inGame && game && localFraction >= 0 && fromFraction >= 0 &&
                                                      localFraction < game->GetFractionsCount() &&
                                                      fromFraction < game->GetFractionsCount())
      diplomacy = game->GetFractionData(localFraction)->GetDiplomaticStatus(*game->GetFractionData(fromFraction));
    const bool muted = AFrom < ClientInfoCount() && ClientStateInfo(AFrom).FMuted.load();
    filing = FileChatMessage(inGame, AFrom, ATo, local, localFraction, diplomacy, muted);
    if (!filing) return;
    message.Player = inGame ? GetChatMessageOwnerInfo(AFrom) : PlayerName(AFrom);
    message.Text = AMessage;
    message.Flags = AFrom == local ? 1 : 0;
  }
  {
    std::lock_guard lock(FChatLock);
    const std::int64_t entry = std::int64_t{filing->Channel} + GlobalChatCount;
    if (entry < 0 || entry >= static_cast<std::int64_t>(FChat.size())) return;
    std::vector<TPlayerMessage>& log = FChat[static_cast<std::size_t>(entry)];
    message.Number = ++FChatFiled;
    log.push_back(message);
    if (log.size() > MaxChatLogLines) log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - MaxChatLogLines));
  }
  ChatLineFiled(message);
  if (filing->Notified) FOnChatMessage.Notify(filing->Channel, message);
}

bool TNetworkLobby::SendMessageTo(std::int32_t APlayerIndex, const std::string& AMessage) {
  const std::int64_t now = Clock().NowMs();
  if (FLastMessageTime && now < *FLastMessageTime + std::int64_t{MessageTimer()}) {
    TGlobal::ShowErrorMessage(GameTextOrEmpty("[Other].Exception_49"));
    return false;
  }
  if (!IsChatChannel(APlayerIndex)) return false;
  AddChatMessage(FindIndex(ID()), APlayerIndex, CutChatMessage(SanitizeUTF8(AMessage)));
  FLastMessageTime = now;
  return true;
}

#include "UnitsGameLogic/Lobby.h"

#include <ctime>
#include <random>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/GameSave.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "FileManagerUtils/UserFolders.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ScenarioSources.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "services/DiscordWrapper.h"
#include "services/Global.h"
#include "services/OSUtils.h"
#include "core/Format.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"

namespace {

std::atomic<std::uint32_t> gLobbyLockTimeout{360000};

// Read locks held by the calling thread, per lobby; entries leave at 0.
thread_local std::unordered_map<const TLobbyBase*, std::int32_t> tReaders;

// The date and time of saving, local time.
std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}:{:02}", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                     local.tm_hour, local.tm_min, local.tm_sec);
}

void IgnorePresenceAnswer(void*, TPresenceResult) {}

// Runs its action when the scope ends, however it ends.
template <class TAction>
class TFinally {
public:
  explicit TFinally(TAction AAction) : FAction(std::move(AAction)) {}
  ~TFinally() { FAction(); }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

private:
  TAction FAction;
};

}  // namespace

TLobbyBase& RunningLobby() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  TV_ASSERT(lobby, "No game lobby is running");
  return *lobby;
}

TRunningLobbyReadLock::TRunningLobbyReadLock() : FLobby(TGameEngine::Lobby()) {
  if (FLobby) FLobby->LockReadLobby();
}

TRunningLobbyReadLock::~TRunningLobbyReadLock() {
  if (FLobby) FLobby->UnlockReadLobby();
}

std::int32_t GameCurrentDay() {
  TRunningLobbyReadLock lock;
  const TGameData* game = TGameEngine::Game();
  return game ? game->CurrentStep() : 0;
}

TLobbyBase::TLobbyBase(std::int32_t AMaxPlayers, TDiscordWrapper* ADiscord)
    : FMaxPlayersCount(AMaxPlayers), FDiscord(ADiscord), FGameStart(std::chrono::system_clock::now()) {
  FRandomSeed = static_cast<std::int32_t>(std::random_device()());
  FEventQueue = std::make_unique<TEventQueue>(*this);
  FTasks = std::make_unique<TTaskQueue>();
}

TLobbyBase::~TLobbyBase() {
  // A lobby deleted any other way took its subclasses apart under its running threads.
  TV_ASSERT(FStopped, "A lobby is freed through TLobbyBase::Free");
  FOnActiveResourcesChanged.Clear();
  FOnActiveResourceLimitsChanged.Clear();
  FOnActiveStorageChanged.Clear();
  FOnActivePlayerChanged.Clear();
  FOnSystemMessage.Clear();
  DetachFromFractionEvents();
  // A lobby freed as its close returned may have a successor in the holder, whose choice stays.
  if (FFreeAfterClose && TGameEngine::Lobby()) return;
  try {
    TGameEngine::SetCampaign("", "");
  } catch (const std::exception& e) {
    if (const auto logger = Logger()) logger->Error(e);
  }
}

void TLobbyBase::StopThreads() {
  AwaitSaves();
  FDestroing = true;
  if (FStopped) return;
  FStopped = true;
  // A close queued after a failed begin must not run against a lobby that goes.
  TThread::RemoveQueuedEvents(this);
  ClearQueues();
  FEventQueue->Terminate();
  FTasks.reset();
  FEventQueue.reset();
}

// --- virtual slots ---------------------------------------------------------------------------

void TLobbyBase::DoClosing() {
  if (FOnClosingLobby) FOnClosingLobby(this);
}

void TLobbyBase::DoInitLobby() {
  if (FOnInitLobby) FOnInitLobby(this);
}

void TLobbyBase::InternalAddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, const TThreadMethod& AOnClose) {
  AEvent->PostProcess();
  TGameHistoryLog* events = TGameEngine::Events();
  TV_ASSERT(events, "No history log");
  events->AddAndProcessEvent(std::move(AEvent), AOnClose);
}

void TLobbyBase::ClearQueues() {
  if (FEventQueue) FEventQueue->Clear(true);
  if (FTasks) FTasks->Clear(true);
}

void TLobbyBase::InternalBeginGame() {
  LogOutputDebug(this, "InternalBeginGame", "InternalBeginGame");
  FActivePlayerIndex = -1;
  const TScenarioSettingsInfo* constants = TGameEngine::ScenarioSettings();
  TV_ASSERT(constants, "No scenario is chosen");
  {
    TIniReader main(":active:\\main.ini");
    TFileManagerScenarioFiles files;
    TGameEngine::Scenario()->Load(*this, *constants, main, files);
  }
  ReportEndRoundConstants(*constants);
  const std::unique_ptr<TGameStream> loader = GetGameLoader();
  LoadGameSave(FIsNewGame, *loader);
}

void TLobbyBase::BeforeGameBegin() {
  TGameEngine::SetGameLoading(true);
  FIsGameStarted = false;
  FIsFirstLoad = true;
  AfterUnlockWrite([] {
    TThread::Synchronize([] {
      if (const TGlobal::TProc show = TGlobal::ShowLoadingScreen()) show();
      if (TGameHistoryLog* events = TGameEngine::Events()) events->Clear();
    });
  });
}

std::unique_ptr<TGameStream> TLobbyBase::GetGameLoader() { return std::make_unique<TIniReader>(":active:\\main.ini"); }

void TLobbyBase::AfterGameBegin() { NotifyResourceChange(); }

void TLobbyBase::PrepareToClose() {
  ClearObservers();
  FOnActiveResourcesChanged.Clear();
  FOnActiveResourceLimitsChanged.Clear();
  FOnActiveStorageChanged.Clear();
  FOnActivePlayerChanged.Clear();
  FOnSystemMessage.Clear();
}

void TLobbyBase::ProcessClose() {
  FDestroing = true;
  // Lowered again unless the lobby is going for good.
  TFinally lower([this] { FDestroing = FStopped; });
  ClearQueues();
}

void TLobbyBase::SetMessageTimer(std::uint32_t Value) { FMessageTimer = Value; }

void TLobbyBase::SavePlayersInfo(TGameStream& AStream) {
  AStream.WriteValue("PlayersCount", static_cast<std::int64_t>(PlayersCount()));
  for (std::int32_t i = 0; i < PlayersCount(); ++i)
    AStream.WriteValue("PlayerGroup-" + IntToStr(i + 1), static_cast<std::int64_t>(PlayerFraction(i)));
}

void TLobbyBase::GenerateGameEnd() {
  if (std::unique_ptr<TGameEndEventBase> end = CalculateGameEnd()) AddAndProcessEvent(std::move(end), false);
}

std::unique_ptr<TGameEndEventBase> TLobbyBase::CalculateGameEnd() {
  TLobbyReadLock lock(*this);
  const TGameData& game = TGameEngine::RunningGame();
  const TScenarioSettingsInfo& constants = game.Constants();
  const auto end = [](TGameEndStatus AStatus, TGameEndReason AReason, std::int32_t AFraction) {
    auto event = GetEventFactory().CreateEvent<TGameEndEventBase>();
    event->SetStatus(AStatus);
    event->SetTypeEnd(AReason);
    event->SetFractionIndex(AFraction);
    return event;
  };
  const auto owns = [&game](std::int32_t AFraction) {
    return AFraction >= 0 && AFraction < game.GetFractionsCount() ? game.GetFractionData(AFraction)->ZonesCount() : 0;
  };
  const std::int32_t day = game.CurrentStep();
  using enum TGameEndStatus;
  using enum TGameEndReason;
  if (constants.EndStandardVictory())
    for (std::int32_t i = 0; i < game.GetFractionsCount(); ++i)
      if (IsActivePlayerFraction(i) && owns(i) == game.ZonesCount()) return end(gesVictory, gerStandart, i);
  if (constants.EndEventFlagVictory() && game.GetEventFlag("EndVictory"))
    return end(gesVictory, gerEventFlag, GetActivePlayerFraction());
  // A slot whose player left counts as the computer's: it neither wins for the players nor
  // keeps the beaten ones waiting to the last day.
  if (day >= constants.EndStep() && constants.EndStepVictory())
    for (std::int32_t i = 0; i < PlayersCount(); ++i)
      if (!PlayerLeft(i) && owns(PlayerFraction(i)) > 0) return end(gesVictory, gerStep, PlayerFraction(i));
  std::int32_t remaining = 0;
  for (std::int32_t i = 0; i < PlayersCount(); ++i)
    if (!PlayerLeft(i) && !(constants.EndStandardLose() && PlayerFraction(i) >= 0 && owns(PlayerFraction(i)) == 0))
      ++remaining;
  if (remaining == 0) return end(gesLose, gerStandart, GetActivePlayerFraction());
  if (constants.EndEventFlagLose() && game.GetEventFlag("EndLose"))
    return end(gesLose, gerEventFlag, GetActivePlayerFraction());
  if (constants.EndStepLose() && day >= constants.EndStep()) return end(gesLose, gerStep, GetActivePlayerFraction());
  return nullptr;
}

void TLobbyBase::SetCampaign(const std::string& ACampaignName, const std::string& AScenarioName) {
  TGameEngine::SetCampaign(ACampaignName, AScenarioName);
}

bool TLobbyBase::IsLocalGame() const { return true; }

bool TLobbyBase::IsHost() const { return true; }

void TLobbyBase::BeginLobbyInit(const TGameSaveData* AGameSave) {
  Reopen();
  // A new game begins from its scenario alone; a save's number of slots stands for its game only.
  if (!AGameSave)
    GiveUpSave();
  else if (!FChosenPlayersCount)
    FChosenPlayersCount = FMaxPlayersCount;
  FIsNewGame = AGameSave == nullptr;
  FIsGameStarted = false;
  FActivePlayerIndex = 0;
  if (AGameSave) {
    FLoadedPlayerIndex = AGameSave->ActivePlayerIndex - 1;
    FBeginFractionIndex = AGameSave->ActiveFraction;
    FRandomSeed = AGameSave->RandomSeed;
  } else {
    FLoadedPlayerIndex = 0;
    FBeginFractionIndex = -1;
  }
}

void TLobbyBase::GiveUpSave() {
  TGameEngine::DropCurrentSave();
  if (FChosenPlayersCount) FMaxPlayersCount = *std::exchange(FChosenPlayersCount, std::nullopt);
}

void TLobbyBase::BeginNewDay() {
  AddAndProcessEvent(GetEventFactory().CreateEvent<TNewDayStarted>(), true);
  // A story event of day N happens as that day begins, before anyone plays it, so every player
  // meets it on its day (the first day's news at the first turn) and the log dates it so.
  if (EnableStoryEvents() && EndRoundHooks().EventStory) EndRoundHooks().EventStory(0);
}

void TLobbyBase::HostNewDayProcess() {
  if (GameEnd()) return;
  TEventFactory& factory = GetEventFactory();
  BeginNewDay();
  GenerateGameEnd();
  // An end of the game is applied before anyone plays; then nobody does.
  WaitEventsQueueIsEmpty();
  if (GameEnd()) return;
  TFractionData* first = nullptr;
  {
    TLobbyReadLock lock(*this);
    const std::int32_t slot = GetFirstPlayer();
    if (slot >= 0) first = TGameEngine::RunningGame().GetFractionData(PlayerFraction(slot));
  }
  if (!first) {
    // No slot may play: the computers' turns follow as after a spectator's end of turn.
    auto end = factory.CreateEvent<TFractionEndRoundEventBase>();
    end->SetEventCreator(nullptr);
    AddAndProcessEvent(std::move(end), false);
    return;
  }
  std::unique_ptr<TFractionStartDayBase> start = factory.CreateEvent<TFractionStartDayBase>();
  start->SetFraction(first);
  AddAndProcessEvent(std::move(start), false);
}

bool TLobbyBase::NeedShowStepBegin() const { return PlayersCount() > 1; }

bool TLobbyBase::PlayerIsActive(std::int32_t AIndex) const { return PlayerFraction(AIndex) >= 0; }

bool TLobbyBase::PlayerLeft(std::int32_t) const { return false; }

// --- the reader/writer lock ------------------------------------------------------------------

void TLobbyBase::SetLockTimeout(std::uint32_t ATimeoutMs) { gLobbyLockTimeout = ATimeoutMs; }

std::int32_t TLobbyBase::ThreadReaders() const {
  const auto mine = tReaders.find(this);
  return mine != tReaders.end() ? mine->second : 0;
}

std::string TLobbyBase::LockError(std::string_view AText, const TLockStackInfo& AInfo) const {
  return LogClassName(this) + std::string(AText) + AInfo.GetLockInfo();
}

void TLobbyBase::LockReadLobby() {
  if (ThreadReaders() > 0) {
    // Nested: the thread reads already, so no writer can be inside; never wait for one.
    TV_ASSERT(FReadersCount.load() > 0, "Не сброшена FLockForRead!");
    std::lock_guard lock(FLock);
    ++tReaders[this];
    ++FReadersCount;
    return;
  }
  if (!FMonitor.Enter(gLobbyLockTimeout.load())) {
    std::lock_guard lock(FLock);
    throw ELobbyException(LockError(". Can't lock Lobby for read.", FLastLock));
  }
  {
    std::lock_guard lock(FLock);
    FLastLockRead.InitOnCurrentStack("");
    ++tReaders[this];
    ++FReadersCount;
  }
  FMonitor.Exit();
}

void TLobbyBase::UnlockReadLobby() {
  std::lock_guard lock(FLock);
  const auto mine = tReaders.find(this);
  TV_ASSERT(mine != tReaders.end() && mine->second > 0, "Read lock of the lobby released without being taken");
  if (--mine->second == 0) tReaders.erase(mine);
  if (--FReadersCount == 0) FReadersGone.notify_all();
}

void TLobbyBase::LockWriteLobby(std::string_view ALockInfo) {
  // Refused at once: waiting for the monitor could wait for a writer that waits for us.
  if (ThreadReaders() > 0) {
    std::lock_guard lock(FLock);
    throw ELobbyException(LockError(". Can't lock Lobby for write when before was locked for read.", FLastLockRead));
  }
  if (!FMonitor.Enter(gLobbyLockTimeout.load())) {
    std::lock_guard lock(FLock);
    throw ELobbyException(LockError(". Can't lock Lobby for write.", FLastLock));
  }
  std::unique_lock lock(FLock);
  if (!FReadersGone.wait_for(lock, std::chrono::milliseconds(gLobbyLockTimeout.load()),
                             [this] { return FReadersCount.load() == 0; })) {
    const std::string message = LockError(". Can't lock Lobby for write.", FLastLock);
    lock.unlock();
    FMonitor.Exit();
    throw ELobbyException(message);
  }
  FLastLock.InitOnCurrentStack(ALockInfo);
  ++FWriteDepth;
}

void TLobbyBase::UnlockWriteLobby() {
  TV_ASSERT(FReadersCount.load() == 0, "Есть неоконченные блокировки чтения внутри блокировки записи!");
  std::vector<TThreadMethod> after;
  if (--FWriteDepth == 0) after.swap(FAfterUnlock);
  FMonitor.Exit();
  for (TThreadMethod& proc : after) {
    try {
      proc();
    } catch (...) {
      // The unlock runs in destructors too: the error goes where worker errors go.
      TThread::ForceQueue(nullptr, [error = std::current_exception()] { std::rethrow_exception(error); });
    }
  }
}

bool TLobbyBase::IsWriteLockedByCurrentThread() const {
  return FMonitor.IsHeldByCurrentThread() && FWriteDepth > 0;
}

void TLobbyBase::AfterUnlockWrite(TThreadMethod AProc) {
  if (IsWriteLockedByCurrentThread())
    FAfterUnlock.push_back(std::move(AProc));
  else
    AProc();
}

// --- random generator and identifiers --------------------------------------------------------

std::int32_t TLobbyBase::Random(std::int32_t ARange) {
  if (ARange < 0) throw ERangeError();
  // A linear congruential step on 32 bits; every machine draws the same numbers.
  const std::uint32_t seed = static_cast<std::uint32_t>(FRandomSeed) * 134775813u + 1u;
  FRandomSeed = static_cast<std::int32_t>(seed);
  return static_cast<std::int32_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(ARange)) * seed) >> 32);
}

std::int64_t TLobbyBase::GenerateEventId() { return ++FEventIdGenerator; }

void TLobbyBase::UpdateEventId() {
  TGameHistoryLog* events = TGameEngine::Events();
  FEventIdGenerator = events ? events->LastEventId() : 0;
}

// --- the active player -----------------------------------------------------------------------

void TLobbyBase::SetActivePlayer(std::int32_t Index) {
  LogWithStack(this, "SetActivePlayer", Format("New player: %d", Index));
  TLobbyWriteLock lock(*this, "SetActivePlayer");
  const bool resend = FActivePlayerIndex.exchange(Index) != Index && FIsGameStarted;
  AfterUnlockWrite([this, resend] {
    if (resend) NotifyResourceChange();
    FOnActivePlayerChanged.Notify(this);
  });
}

std::int32_t TLobbyBase::GetActivePlayerFraction() {
  TLobbyReadLock lock(*this);
  const std::int32_t index = FActivePlayerIndex;
  return index >= 0 && index < PlayersCount() ? PlayerFraction(index) : -1;
}

bool TLobbyBase::GetActivePlayerIsJudge() { return GetActivePlayerFraction() == -2; }

TFractionData* TLobbyBase::GetActivePlayer() {
  TLobbyReadLock lock(*this);
  const std::int32_t fraction = GetActivePlayerFraction();
  const TGameData* game = TGameEngine::Game();
  if (fraction < 0 || !game || fraction >= game->GetFractionsCount()) return nullptr;
  return game->GetFractionData(fraction);
}

bool TLobbyBase::IsReadOnly() {
  if (FLocked || FActivePlayerIndex < 0) return true;
  TLobbyReadLock lock(*this);
  const TGameData* game = TGameEngine::Game();
  return !game || GetActivePlayerFraction() != game->CurrentFraction();
}

bool TLobbyBase::IsPlayerTurn(std::int32_t Fraction) { return !IsReadOnly() && Fraction == GetActivePlayerFraction(); }

void TLobbyBase::NotifyResourceChange() {
  TFractionData* active = GetActivePlayer();
  if (!active) return;
  for (const TFractionResources resource : EnumValues<TFractionResources>())
    FOnActiveResourcesChanged.Notify(active, resource);
}

void TLobbyBase::OnResourcesChanged(TFractionData* Sender, TFractionResources AResource) {
  if (Sender && Sender == GetActivePlayer()) FOnActiveResourcesChanged.Notify(Sender, AResource);
}

void TLobbyBase::OnResourceLimitsChanged(TFractionData* Sender, TFractionLimitedResources AResource) {
  if (Sender && Sender == GetActivePlayer()) FOnActiveResourceLimitsChanged.Notify(Sender, AResource);
}

void TLobbyBase::OnStorageChanged(TFractionData* Sender, const std::string& AStock) {
  if (Sender && Sender == GetActivePlayer()) FOnActiveStorageChanged.Notify(Sender, AStock);
}

// --- player slots ----------------------------------------------------------------------------

namespace {

// The slot's fraction is alive in the running game.
bool IsAliveFraction(std::int32_t AFraction) {
  const TGameData* game = TGameEngine::Game();
  return game && AFraction >= 0 && AFraction < game->GetFractionsCount() && game->GetFractionData(AFraction)->IsAlive();
}

}  // namespace

std::int32_t TLobbyBase::GetFirstPlayer() {
  TLobbyReadLock lock(*this);
  for (std::int32_t i = 0; i < PlayersCount(); ++i)
    if (PlayerIsActive(i) && IsAliveFraction(PlayerFraction(i))) return i;
  return -1;
}

std::int32_t TLobbyBase::GetNextPlayer(std::int32_t APlayerIndex) {
  TLobbyReadLock lock(*this);
  for (std::int32_t i = APlayerIndex + 1; i < PlayersCount(); ++i)
    if (PlayerIsActive(i) && IsAliveFraction(PlayerFraction(i))) return i;
  return PlayersCount();
}

std::int32_t TLobbyBase::GetPlayerByFraction(std::int32_t AFraction) {
  TLobbyReadLock lock(*this);
  for (std::int32_t i = 0; i < PlayersCount(); ++i)
    if (PlayerFraction(i) == AFraction) return i;
  return -1;
}

bool TLobbyBase::IsActivePlayerFraction(std::int32_t AFraction) {
  const std::int32_t slot = GetPlayerByFraction(AFraction);
  return slot >= 0 && PlayerIsActive(slot);
}

bool TLobbyBase::ComputerPlays(std::int32_t AFraction) {
  if (!IsPlayerFraction(AFraction)) return true;
  TGameHistoryLog* history = TGameEngine::Events();
  return history && history->IsComputerTurnToday(AFraction);
}

bool TLobbyBase::TrySetPlayerFraction(std::int32_t APlayer, std::int32_t AFraction) {
  TLobbyWriteLock lock(*this, "TrySetPlayerFraction");
  if (FIsGameStarted || IsPlayerFraction(AFraction)) return false;
  SetPlayerFraction(APlayer, AFraction);
  return true;
}

// --- events and tasks ------------------------------------------------------------------------

TSubmitResult TLobbyBase::AddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, bool AWait) {
  using enum TSubmitOutcome;
  if (FDestroing) return {soDiscarded, {}};
  if (!AWait && !TThread::IsMainThread()) {
    FEventQueue->Add(std::move(AEvent), nullptr);
    return {soQueued, {}};
  }
  TV_ASSERT(!FEventQueue->IsWorker(), "Нельзя ожидать событие из потока обработки событий!");
  // Applying needs the write lock, which waits for this thread's locks: they would never go.
  TV_ASSERT(ThreadReaders() == 0 && !IsWriteLockedByCurrentThread(),
            "Waiting for an event while holding the lobby's lock");
  // Shared with the on-close method, which may still be setting it when the waiter returns.
  struct TWait {
    TEvent Done{true, false};
    std::atomic<bool> Applied{false};
  };
  auto wait = std::make_shared<TWait>();
  FEventQueue->Add(std::move(AEvent), [wait](bool AApplied) {
    wait->Applied = AApplied;
    wait->Done.SetEvent();
  });
  if (TThread::IsMainThread())
    TGlobal::Await(wait->Done);
  else
    wait->Done.WaitFor();
  return {wait->Applied ? soProcessed : soDiscarded, {}};
}

void TLobbyBase::ApplyEventNow(std::unique_ptr<TBaseEvent> AEvent) {
  TV_ASSERT(FEventQueue->IsWorker(), "Only the event thread applies an event at once");
  AEvent->ActualizeSeed();
  InternalAddAndProcessEvent(std::move(AEvent), nullptr);
}

TSubmitResult TLobbyBase::AddAIEvent(std::unique_ptr<TOnePlayerEvent> AEvent) {
  if (FDestroing) return {TSubmitOutcome::soDiscarded, {}};
  std::string refusal;
  {
    TLobbyReadLock lock(*this);
    refusal = AEvent->CheckResources();
  }
  if (!refusal.empty()) {
    const TFormatArg args[] = {TFormatArg(AEvent->ClassName()), TFormatArg(refusal)};
    const std::string message = KeyText("[Other].Exception_81", args);
    AddAndProcessEvent(std::make_unique<TDebugEvent>(FractionIndexOf(AEvent->EventCreator()), message, 0xFFFFFF),
                       false);
    return {TSubmitOutcome::soRefused, refusal};
  }
  return AddAndProcessEvent(std::move(AEvent), true);
}

void TLobbyBase::QueueTask(TThreadMethod AEvent) {
  if (!FDestroing) FTasks->Enqueue(std::move(AEvent));
}

void TLobbyBase::QueueTask(std::int32_t AValue, std::function<void(std::int32_t)> AEvent) {
  QueueTask([AValue, AEvent = std::move(AEvent)] { AEvent(AValue); });
}

void TLobbyBase::ClearTasks(bool AWait) {
  // The workers stopped already (a lobby closed a second time).
  if (!FTasks) return;
  if (FTasks->Paused()) FTasks->SetPaused(false);
  FTasks->Clear(AWait);
}

void TLobbyBase::WaitEventsQueueIsEmpty() { FEventQueue->WaitIsEmpty(); }

// --- beginning, saving and closing -----------------------------------------------------------

void TLobbyBase::BeginGame() {
  Reopen();
  TLobbyWriteLock lock(*this, "BeginGame");
  BeforeGameBegin();
  // Queued after the steps BeforeGameBegin leaves to the lock's release (the history cleared):
  // a caller that holds the lock puts them off to its own release, and a beginning queued at
  // once took the lock as that release let it go and could play the first day before the clear.
  AfterUnlockWrite([this] { QueueTask([this] { ProcessGameBegin(); }); });
}

void TLobbyBase::ProcessGameBegin() {
  TFinally loaded([] { TGameEngine::SetGameLoading(false); });
  // Each step runs unless the game is being closed meanwhile.
  const auto run = [](std::initializer_list<std::function<void()>> ASteps) {
    for (const std::function<void()>& step : ASteps) {
      if (TGameEngine::GameClosing()) return;
      step();
    }
  };
  try {
    // Waited for without the lock: whatever brings the game may need the lobby meanwhile.
    run({[this] { AwaitGameSource(); }});
    {
      TLobbyWriteLock lock(*this, "ProcessGameBegin");
      FIsGameStarted = true;
      FGameEnd.reset();
      run({[] { TGameEngine::InitScenarioInfo(); }, [] { TGameEngine::InitGame(); }, [this] { InternalBeginGame(); },
           [this] { AttachToFractionEvents(); }});
    }
    // The screens' steps run without the lock: a screen may wait for the main thread, and the
    // main thread may be waiting for the lock.
    run({[] { TGlobal::PrepareInterfaceBeginGame(); }, [] { TGlobal::PrepareInterfaceGlobalMap(); },
         [this] { LockPlayer(); },
         [this] {
           std::string icon;
           TPoint position;
           {
             TLobbyReadLock lock(*this);
             const TGameData& game = TGameEngine::RunningGame();
             icon = game.IconFile();
             position = game.IconPos();
           }
           TGlobal::SetIcon(icon, position);
         },
         [] { TGlobal::InitInterfaceBeginGameSync(); }, [this] { AfterGameBegin(); }});
  } catch (const EAbort&) {
    ClearTasks(false);
    TThread::Queue(this, [this] { Close(); });
  } catch (const Exception& e) {
    std::string text = e.Message();
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
    text += "\r\nStack:" + GetStackInfoString(e.StackTrace());
    if (const auto logger = Logger()) logger->LogMessage(e.ClassName(), "TLobbyBase.ProcessGameBegin", text);
    ClearTasks(false);
    TGlobal::ShowErrorMessageAsync(e.Message(), nullptr);
    TThread::Queue(this, [this] { Close(); });
  }
}

void TLobbyBase::LoadGameSave(bool AIsNewGame, TGameStream& AReader) {
  TGameData& game = TGameEngine::RunningGame();
  game.Load(AIsNewGame, *this, AReader);
  if (!AIsNewGame) {
    TGameHistoryLog* events = TGameEngine::Events();
    TV_ASSERT(events, "No history log");
    events->LoadEvents(AReader);
    UpdateEventId();
  }
  game.ActualizeLiveStatuses();
}

void TLobbyBase::AttachToFractionEvents() {
  const TGameData& game = TGameEngine::RunningGame();
  FAttachedToFractions = true;
  for (std::int32_t i = 0; i < game.GetFractionsCount(); ++i) {
    TFractionData& fraction = *game.GetFractionData(i);
    fraction.OnResorceChanged().Subscribe(this, &TLobbyBase::OnResourcesChanged);
    fraction.OnStorageChanged().Subscribe(this, &TLobbyBase::OnStorageChanged);
    fraction.OnLimitResourceChanged().Subscribe(this, &TLobbyBase::OnResourceLimitsChanged);
  }
}

void TLobbyBase::DetachFromFractionEvents() {
  const TGameData* game = TGameEngine::Game();
  if (!game || !FAttachedToFractions) return;
  FAttachedToFractions = false;
  for (std::int32_t i = 0; i < game->GetFractionsCount(); ++i) {
    TFractionData& fraction = *game->GetFractionData(i);
    fraction.OnResorceChanged().Unsubscribe(this, &TLobbyBase::OnResourcesChanged);
    fraction.OnStorageChanged().Unsubscribe(this, &TLobbyBase::OnStorageChanged);
    fraction.OnLimitResourceChanged().Unsubscribe(this, &TLobbyBase::OnResourceLimitsChanged);
  }
}

std::string TLobbyBase::CutSecretKey(std::string_view APassword) {
  return std::string(TruncateUTF8(APassword, kSecretKeyBytes));
}

namespace LobbyCpp {

// Writes the archive AFileName with AValues as its main.ini. The previous save stays whole
// until the new one has been written: the archive is replaced only when its one member is
// committed. One that cannot be opened (damaged, another password) is deleted first.
void WriteSave(const std::string& AFileName, TMemoryIniWriter& AValues, const std::string& ASecretKey) {
  TV_ASSERT(FM, "No file manager");
  std::shared_ptr<TGameSave> save;
  try {
    save = TGameSave::Create(AFileName, ASecretKey);
  } catch (const Exception&) {
    if (!FM->FileExists(AFileName)) throw;
    FM->DeleteFile(AFileName);
    save = TGameSave::Create(AFileName, ASecretKey);
  }
  // The member is written whole from the values in memory, as a new file is (UTF-8 with its
  // mark), into a member stream of its own: the old archive's main.ini is never read.
  AValues.File().UpdateFile(std::make_unique<TGameSaveStream>("main.ini", save));
}

}  // namespace LobbyCpp

void TLobbyBase::DoSave(const std::string& AFileName) {
  AwaitSaves();
  const TSaveValues values = TakeSaveValues();
  LobbyCpp::WriteSave(AFileName, *values.Values, values.SecretKey);
}

void TLobbyBase::DoAutosave(const std::string& AFileName) {
  // One archive at a time: the save folder is mounted under one name.
  AwaitSaves();
  const auto locked = std::make_shared<TEvent>(true, false);
  const auto written = std::make_shared<TEvent>(true, false);
  {
    std::lock_guard lock(FSaveLock);
    FSaveWritten = written;
  }
  // The values are taken on the task too, under a read lock it holds before the caller goes
  // on: nothing can change the game before they are taken, while the caller's next event (the
  // end of the turn) already goes to the other machines, which apply it meanwhile.
  const std::shared_ptr<TTask> task = TTask::Run([this, AFileName, locked, written](TTask&) {
    try {
      TSaveValues values;
      {
        TLobbyReadLock lock(*this);
        locked->SetEvent();
        values = TakeSaveValues();
      }
      LobbyCpp::WriteSave(AFileName, *values.Values, values.SecretKey);
    } catch (...) {
      // The previous autosave stays whole; the game goes on.
      locked->SetEvent();
      TGlobal::ShowErrorMessageAsync(DescribeException(std::current_exception()).Message, nullptr);
    }
    written->SetEvent();
  });
  // A task the pool never runs (it is shutting down) takes no lock and writes nothing.
  while (TThread::WaitPumping(*locked, 100) == TWaitResult::wrTimeout)
    if (task->Status() == TTaskStatus::Canceled) {
      written->SetEvent();
      return;
    }
}

void TLobbyBase::AwaitSaves() {
  std::shared_ptr<TEvent> written;
  {
    std::lock_guard lock(FSaveLock);
    written = FSaveWritten;
  }
  if (written) TThread::WaitPumping(*written);
}

TLobbyBase::TSaveValues TLobbyBase::TakeSaveValues() {
  TLobbyReadLock lock(*this);
  const TGameData& game = TGameEngine::RunningGame();
  // Named as the file the archive's main.ini is, for any report a read would make.
  auto writer = std::make_shared<TMemoryIniWriter>(TFU::UserGameDirectory() + ":newSave\\main.ini");
  {
    TStreamBlock block(*writer, "Scenario");
    SavePlayersInfo(*writer);
    writer->WriteValue("SaveGameVersion", GetCurrentExeVersionString());
    writer->WriteValue("SaveDate", NowText());
    writer->WriteValue("RandomSeed", static_cast<std::int64_t>(FRandomSeed));
    writer->WriteValue("ActivePlayerIndex", static_cast<std::int64_t>(FActivePlayerIndex + 1));
    writer->WriteValue("ActiveFraction", static_cast<std::int64_t>(game.CurrentFraction()));
    TGameEngine::SaveScenario(*writer);
    writer->WriteValue("RandomEventsEnabled", EnableRandomEvents());
    writer->WriteValue("StoryEventsEnabled", EnableStoryEvents());
    writer->WriteValue("MoveAndAtackArmyThroughAlly", static_cast<std::int64_t>(Ord(ThroughAlliesMoveOption())));
    writer->WriteValue("BurstEnabled", EnableBurst());
    writer->WriteValue("DifficultyLevel", DifficultyLevels[Difficulty()]);
  }
  game.Save(*writer);
  TGameHistoryLog* events = TGameEngine::Events();
  TV_ASSERT(events, "No history log");
  events->SaveEvents(*writer, game.CurrentStep() - 1);
  return {std::move(writer), FSecretKey};
}

void TLobbyBase::Close() {
  // Once: the waits of a close serve the main thread's calls, and those may ask for it again
  // (a lost connection's, a refusal's, a removal's).
  TCloseState open = TCloseState::csOpen;
  if (!FCloseState.compare_exchange_strong(open, TCloseState::csClosing)) return;
  {
    // A lobby let go of meanwhile (the screen this close tells frees it) goes as the close
    // returns, never inside it: its waits would wait on workers that are gone.
    TFinally closed([this] {
      FCloseState = TCloseState::csClosed;
      if (FFreeAfterClose && !FFreeing) Destroy();
    });
    // An autosave being written uses the user folders and the file manager, which may go soon.
    AwaitSaves();
    PrepareToClose();
    ProcessClose();
    DoClosing();
  }
}

void TLobbyBase::Reopen() {
  TCloseState closed = TCloseState::csClosed;
  FCloseState.compare_exchange_strong(closed, TCloseState::csOpen);
}

void TLobbyBase::Free(TLobbyBase* ALobby) {
  // A close that runs inside the destructor may let go of the lobby once more.
  if (!ALobby || ALobby->FFreeing) return;
  if (ALobby->FCloseState.load() == TCloseState::csClosing) {
    ALobby->FFreeAfterClose = true;
    return;
  }
  ALobby->Destroy();
}

void TLobbyBase::Destroy() noexcept {
  FFreeing = true;
  BeforeFree();
  Close();
  StopThreads();
  delete this;
}

std::optional<TGameEndResult> TLobbyBase::GameEnd() {
  TLobbyReadLock lock(*this);
  return FGameEnd;
}

void TLobbyBase::SetGameEnd(const TGameEndResult& AResult) {
  TV_ASSERT(IsWriteLockedByCurrentThread(), "The end of the game is applied under the write lock");
  FGameEnd = AResult;
}

void TLobbyBase::UpdateDiscordStatus(std::int32_t APlayersCount, const std::string& AState) {
  const TScenarioSettingsInfo* constants = TGameEngine::ScenarioSettings();
  if (!FDiscord || !constants) return;
  TPresenceActivity activity;
  activity.ApplicationId = FDiscord->AppID();
  activity.Name = TSDKChar128::FromString("TESSVAR");
  activity.LargeImage = TSDKChar128::FromString("tvx");
  activity.State = TSDKChar128::FromString(AState);
  activity.Details = TSDKChar128::FromString(constants->Title());
  activity.StartTime = std::chrono::system_clock::to_time_t(FGameStart);
  if (FMaxPlayersCount > 1) {
    activity.PartySize = APlayersCount;
    activity.PartyMax = FMaxPlayersCount;
  }
  // The wrapper lives on the main thread; it sends only while connected.
  TThread::Queue(this, [discord = FDiscord, activity] {
    if (IPresenceCore* core = discord->DiscordCore())
      core->ActivityManager().UpdateActivity(activity, nullptr, &IgnorePresenceAnswer);
  });
}

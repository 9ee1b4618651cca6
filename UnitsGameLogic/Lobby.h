#pragma once
// The game lobby: the running game as a whole. It is the game's settings object (player slots
// and options), and adds the active slot, the event thread and the task thread, the
// reader/writer lock that guards the lobby and the game state, the deterministic random
// generator, event identifiers, and the lists that follow the active player's resources.
// Beginning, saving and closing a game are here too; the local lobby and the network lobbies
// derive from it and override its virtual slots.
//
// Threads: the main thread (screens), the "Lobby event thread" (applies events in queue
// order), the "Lobby task thread" (begin, ends of turns, end of round, AI, closing). Lock
// order: the lobby's write lock, then the history lock, then an object's own monitor; a
// thread holding a read lock never asks for the write lock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "SharedGame/ScenarioSettings.h"
#include "SharedGame/ScenarioTypes.h"
#include "services/DebugUtils.h"
#include "core/Observers.h"
#include "core/SysUtils.h"
#include "core/Threads.h"

class TBaseEvent;
class TDiscordWrapper;
class TEventQueue;
class TFractionData;
class TGameEndEventBase;
class TGameStream;
class TMemoryIniWriter;
class TOnePlayerEvent;
class TTaskQueue;

// Lock time-outs and the refused upgrade from reading to writing.
TV_DECLARE_EXCEPTION(ELobbyException, Exception);

// How a submitted event ended for its caller.
enum class TSubmitOutcome : std::uint8_t {
  soProcessed,  // applied; the history keeps it
  soRefused,    // its check refused it (Refusal says why); freed
  soDiscarded,  // dropped unapplied (the lobby closed, the queue was cleared, applying failed); freed
  soQueued      // handed to the event thread without waiting; the caller learns nothing more
};

// What a submit answers. Only a processed event may be read again, through the history.
struct TSubmitResult {
  TSubmitOutcome Outcome = TSubmitOutcome::soDiscarded;
  std::string Refusal;  // the check's reasons, one a line, when refused

  explicit operator bool() const { return Outcome == TSubmitOutcome::soProcessed; }
};

// How the game ended, as the end window shows it.
struct TGameEndResult {
  std::int32_t FractionIndex = -1;
  TGameEndStatus Status = TGameEndStatus::gesVictory;
  TGameEndReason TypeEnd = TGameEndReason::gerStandart;
};

class TLobbyBase : public TScenarioSettings {
public:
  using TThreadMethod = std::function<void()>;
  using TLobbyNotify = std::function<void(TLobbyBase* Sender)>;
  using TActiveResourcesList = TObserversListWithParamsSync<TFractionData*, TFractionResources>;
  using TActiveLimitsList = TObserversListWithParamsSync<TFractionData*, TFractionLimitedResources>;
  using TActiveStorageList = TObserversListWithParamsSync<TFractionData*, std::string>;
  using TLobbyList = TObserversListWithParamsSync<TLobbyBase*>;
  using TSystemMessageList = TObserversListWithParamsSync<std::string>;

  // A lobby of AMaxPlayers slots with its two threads running; ADiscord (not owned, may be
  // null) publishes the rich presence. The random generator starts from a random seed.
  TLobbyBase(std::int32_t AMaxPlayers, TDiscordWrapper* ADiscord);

  // --- virtual slots (0 and 1 are the settings' AddPlayer and RemovePlayer) ---
  // 2: calls OnClosingLobby when set.
  virtual void DoClosing();
  // 3: calls OnInitLobby when set.
  virtual void DoInitLobby();
  // 4, event thread: PostProcess, then the history applies and keeps the event. AOnClose
  // runs in every case. Returns once the history keeps the event and raises when it was not
  // applied: the event queue tells a waiting caller so.
  virtual void InternalAddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, const TThreadMethod& AOnClose);
  // 5: clears the event queue, then the task queue, each waiting for its running item.
  virtual void ClearQueues();
  // 6, task thread: loads the scenario and the game state (and a save's history).
  virtual void InternalBeginGame();
  // 7, under the write lock: loading flags on; once the lock is let go, the loading screen is
  // shown and the history cleared (both on the main thread).
  virtual void BeforeGameBegin();
  // 8: the reader of the game to load: ":active:\main.ini" (the scenario's, or a mounted
  // save's).
  virtual std::unique_ptr<TGameStream> GetGameLoader();
  // Task thread, before the beginning takes the write lock: waits until the game to load is
  // there (a network client's state comes from its host); nothing here. EAbort ends the
  // beginning.
  virtual void AwaitGameSource() {}
  // 9: re-sends the active player's resources.
  virtual void AfterGameBegin();
  // 10: clears the observer lists of the settings and of the lobby.
  virtual void PrepareToClose();
  // 11: clears the queues while refusing new events and tasks.
  virtual void ProcessClose();
  // 12.
  virtual void SetMessageTimer(std::uint32_t Value);
  // 13: "PlayersCount" and "PlayerGroup-1".. with each slot's fraction value.
  virtual void SavePlayersInfo(TGameStream& AStream);
  // 14: queues, without waiting, the game-end event of CalculateGameEnd when there is one.
  virtual void GenerateGameEnd();
  // 15: installs this kind of lobby's variants of the turn events.
  virtual void InitCustomEvents() = 0;
  // 16: chooses campaign and scenario through the engine holder.
  virtual void SetCampaign(const std::string& ACampaignName, const std::string& AScenarioName);
  // 17: true.
  virtual bool IsLocalGame() const;
  // 18: true.
  virtual bool IsHost() const;
  // 19: prepares for a save's header AGameSave, or for a new game without one, which gives up
  // any save first (GiveUpSave). A lobby closed before opens again.
  virtual void BeginLobbyInit(const TGameSaveData* AGameSave);
  // 20, task thread: the new day (BeginNewDay, the game-end check, the first player's start of
  // day, or an end of turn without creator when no slot may play). Once the game has ended no
  // new day begins.
  virtual void HostNewDayProcess();
  // 21: more than one slot.
  virtual bool NeedShowStepBegin() const;
  // 22: the slot's fraction value is 0 or more.
  virtual bool PlayerIsActive(std::int32_t AIndex) const;
  // The slot's player left the game or was removed, so the computer plays its fraction for
  // good and the game's end and the saves count the slot as the computer's; never in a local
  // game.
  virtual bool PlayerLeft(std::int32_t AIndex) const;

  // Under a read lock: the end of the game by the scenario's conditions, in their order
  // (standard victory, flag victory, day victory, standard defeat, flag defeat, day defeat);
  // null while the game goes on. A slot whose player left counts as the computer's.
  std::unique_ptr<TGameEndEventBase> CalculateGameEnd();

  // --- the reader/writer lock ---
  // Nested reads on one thread never wait; a first read waits for a writer to leave.
  void LockReadLobby();
  void UnlockReadLobby();
  // Waits for other writers and for every reader; re-entrant for the writer, who may also
  // read. A thread that holds a read lock is refused at once (no upgrade).
  void LockWriteLobby(std::string_view ALockInfo);
  // The writer's last unlock then runs what was put off with AfterUnlockWrite, in order.
  void UnlockWriteLobby();
  // The calling thread holds the write lock.
  bool IsWriteLockedByCurrentThread() const;
  // How long the lock waits (360000 ms); tests shorten it.
  static void SetLockTimeout(std::uint32_t ATimeoutMs);

  // --- random generator and event identifiers ---
  // 0 to ARange - 1 (0 for 0); advances the seed. ERangeError for a negative range.
  std::int32_t Random(std::int32_t ARange);
  std::int32_t RandomSeed() const { return FRandomSeed; }
  void SetRandomSeed(std::int32_t Value) { FRandomSeed = Value; }
  // The next identifier (the first of a new game is 1).
  std::int64_t GenerateEventId();
  // The last identifier handed out.
  std::int64_t EventIdGenerator() const { return FEventIdGenerator.load(); }
  // A network lobby adopts the identifier of a received event that skipped some.
  void SetEventIdGenerator(std::int64_t Value) { FEventIdGenerator = Value; }
  // After loading: the identifier of the history's last game event (0 without one).
  void UpdateEventId();

  // --- the active player ---
  std::int32_t ActivePlayerIndex() const { return FActivePlayerIndex; }
  // Stores the slot under the write lock; once the lock is let go, re-sends the resources
  // when the game has started and the slot changed, then announces the lobby on
  // OnActivePlayerChanged.
  void SetActivePlayer(std::int32_t Index);
  // The active slot's fraction value (-1 without an active slot).
  std::int32_t GetActivePlayerFraction();
  bool GetActivePlayerIsJudge();
  // Null without an active slot, for a spectator or a slot without fraction.
  TFractionData* GetActivePlayer();
  // Input locked, no active slot, or the active slot's fraction is not the current one.
  bool IsReadOnly();
  bool IsPlayerTurn(std::int32_t Fraction);
  bool PlayerLocked() const { return FLocked.load(); }
  void LockPlayer() { FLocked = true; }
  void UnlockPlayer() { FLocked = false; }
  // Announces each of the active fraction's 15 resources.
  void NotifyResourceChange();
  // Subscribed to every fraction; forward the active player's changes.
  void OnResourcesChanged(TFractionData* Sender, TFractionResources AResource);
  void OnResourceLimitsChanged(TFractionData* Sender, TFractionLimitedResources AResource);
  void OnStorageChanged(TFractionData* Sender, const std::string& AStock);

  // --- player slots ---
  // The first slot that takes part with a living fraction; -1 without one.
  std::int32_t GetFirstPlayer();
  // The next such slot after APlayerIndex; the slot count without one.
  std::int32_t GetNextPlayer(std::int32_t APlayerIndex);
  // The first slot holding AFraction, or -1.
  std::int32_t GetPlayerByFraction(std::int32_t AFraction);
  // The first slot holding AFraction takes part.
  bool IsActivePlayerFraction(std::int32_t AFraction);
  // The computer plays AFraction: no player slot holds it, or its turn today began as the
  // computer's (its player gone). Every machine gives the same answer in the same turn: the
  // player list is the same everywhere, and the start of the turn carries who plays it as
  // the machine that ordered it decided. Under the read lock.
  bool ComputerPlays(std::int32_t AFraction);
  // False when the game has started or a slot holds AFraction already.
  bool TrySetPlayerFraction(std::int32_t APlayer, std::int32_t AFraction);
  bool IsHotseat() const { return IsLocalGame() && FMaxPlayersCount > 1; }
  bool IsSinglePlayer() const { return IsLocalGame() && FMaxPlayersCount == 1; }
  bool GetIsSinglePlayer() const { return IsSinglePlayer(); }

  // --- events and tasks ---
  // Queues AEvent to the event thread. The main thread always waits until it is done with
  // (pumping the main thread's calls); other threads wait when AWait, else the answer is
  // soQueued. A wait ends soProcessed or soDiscarded. While the lobby closes the event is
  // dropped at once (soDiscarded). The event thread may not wait, nor a thread that holds
  // the lobby's lock: the event could never be applied.
  TSubmitResult AddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, bool AWait);
  // Event thread only: stamps and applies AEvent at once, ahead of what is queued, as the
  // queue would apply it in its turn.
  void ApplyEventNow(std::unique_ptr<TBaseEvent> AEvent);
  // The AI's way to act: CheckResources under the read lock; a refusal becomes a debug line
  // and soRefused with the reasons; an allowed action is queued and awaited. Virtual so that
  // a lobby can watch what the computer players do (tests record and answer it).
  virtual TSubmitResult AddAIEvent(std::unique_ptr<TOnePlayerEvent> AEvent);
  // Queues AEvent on the task thread unless the lobby closes.
  void QueueTask(TThreadMethod AEvent);
  void QueueTask(std::int32_t AValue, std::function<void(std::int32_t)> AEvent);
  // Resumes the task thread and clears its queue.
  void ClearTasks(bool AWait);
  // Task thread: waits until every event queued so far has been applied.
  virtual void WaitEventsQueueIsEmpty();
  TEventQueue& EventQueue() { return *FEventQueue; }
  TTaskQueue& Tasks() { return *FTasks; }

  // --- beginning, saving and closing a game ---
  // Main thread: BeforeGameBegin under the write lock, then the game begins on the task
  // thread, queued once BeforeGameBegin's steps after the lock have run (at the caller's own
  // release when the caller holds the write lock).
  void BeginGame();
  // Task thread: loads the game under the write lock, then, without it, prepares the screens
  // and starts; a failure is logged, shown and closes the lobby.
  void ProcessGameBegin();
  // The game state from AReader, and for a save its history and identifiers; then the alive
  // statuses.
  void LoadGameSave(bool AIsNewGame, TGameStream& AReader);
  // Subscribes the lobby to every fraction's resource, stock and limit lists.
  void AttachToFractionEvents();
  // Writes the save archive AFileName (header, game state, history from yesterday on), its
  // values taken under a read lock, once an autosave still being written is done. The archive
  // is disconnected again whatever happens.
  void DoSave(const std::string& AFileName);
  // The same save on a task of the thread pool, which holds a read lock when this returns: the
  // values are the game's as it stands now, and the game goes on while the archive is written.
  // A failure is shown in the error box. The next save and closing the lobby wait for it.
  void DoAutosave(const std::string& AFileName);
  // Waits until the autosave being written, if any, is done (pumping on the main thread).
  void AwaitSaves();
  // AwaitSaves, PrepareToClose, ProcessClose, DoClosing: once until the lobby opens again
  // (BeginLobbyInit, BeginGame). A Close asked for while one runs (a call its waits serve) or
  // after it does nothing. Main thread. The lobby may be gone when Close returns: one let go of
  // meanwhile (Free) goes then.
  void Close();
  // Close has begun and the lobby has not opened again since.
  bool Closing() const { return FCloseState.load() != TCloseState::csOpen; }
  // The one way to free a lobby (main thread; the destructors are protected): at once, or,
  // while the lobby's Close runs, when that Close returns, so a call served by its waits never
  // frees the lobby under it. Either way, on the whole object, BeforeFree, Close and
  // StopThreads come first: every thread that calls into the lobby has ended before the
  // destructor of its most derived class begins.
  static void Free(TLobbyBase* ALobby);
  // Under the read lock: how the game ended, once its end has been applied.
  std::optional<TGameEndResult> GameEnd();
  // Event thread, under the write lock: the end of the game applied; the day cycle stops.
  void SetGameEnd(const TGameEndResult& AResult);
  // Updates the rich presence with the scenario's title, AState and the party size.
  void UpdateDiscordStatus(std::int32_t APlayersCount, const std::string& AState);

  // --- properties ---
  std::int32_t MaxPlayersCount() const { return FMaxPlayersCount; }
  // The multiplayer settings choose the slots of a game being set up; a loaded save brings its
  // own number. Before the lobby opens, or under its write lock.
  void SetMaxPlayersCount(std::int32_t Value) { FMaxPlayersCount = Value; }
  // The save this lobby was set up for is given up (the host's Back from its settings, a new
  // game): no save stays mounted, and the slots are again those the settings chose before it.
  // Main thread, while the lobby is closed or before it opens.
  void GiveUpSave();
  void SetOnInitLobby(TLobbyNotify AValue) { FOnInitLobby = std::move(AValue); }
  void SetOnClosingLobby(TLobbyNotify AValue) { FOnClosingLobby = std::move(AValue); }
  bool IsNewGame() const { return FIsNewGame; }
  // A network client learns from its host whether the game is new.
  void SetIsNewGame(bool AValue) { FIsNewGame = AValue; }
  bool IsFirstLoad() const { return FIsFirstLoad; }
  void SetIsFirstLoad(bool Value) { FIsFirstLoad = Value; }
  bool IsGameStarted() const { return FIsGameStarted; }
  bool Destroing() const { return FDestroing.load(); }
  const std::string& SecretKey() const { return FSecretKey; }
  void SetSecretKey(std::string Value) { FSecretKey = std::move(Value); }
  // A save password as a lobby keeps and sends it: its first kSecretKeyBytes bytes, cut where a
  // character begins. A password typed to open a save is cut the same way, so a longer one
  // accepted when saving opens the save again.
  static std::string CutSecretKey(std::string_view APassword);
  static constexpr std::size_t kSecretKeyBytes = 16;
  std::chrono::system_clock::time_point GameStart() const { return FGameStart; }
  std::int32_t PlayerTimer() const { return FPlayerTimer; }
  void SetPlayerTimer(std::int32_t Value) { FPlayerTimer = Value; }
  std::int32_t StartTimer() const { return FStartTimer; }
  void SetStartTimer(std::int32_t Value) { FStartTimer = Value; }
  std::uint32_t MessageTimer() const { return FMessageTimer; }
  TDiscordWrapper* Discord() const { return FDiscord; }
  bool IsExtendedJudge() const { return FIsExtendedJudge; }
  void SetIsExtendedJudge(bool Value) { FIsExtendedJudge = Value; }
  std::int32_t BeginFractionIndex() const { return FBeginFractionIndex; }
  std::int32_t LoadedPlayerIndex() const { return FLoadedPlayerIndex; }

  TActiveResourcesList& OnActiveResourcesChanged() { return FOnActiveResourcesChanged; }
  TActiveLimitsList& OnActiveResourceLimitsChanged() { return FOnActiveResourceLimitsChanged; }
  TActiveStorageList& OnActiveStorageChanged() { return FOnActiveStorageChanged; }
  TLobbyList& OnActivePlayerChanged() { return FOnActivePlayerChanged; }
  TSystemMessageList& OnSystemMessage() { return FOnSystemMessage; }

protected:
  // Clears the lists of the active player and the campaign choice; the threads have stopped
  // (Free).
  ~TLobbyBase() override;
  // Free, before the lobby's last close: a subclass lets go of what must not hear that close.
  virtual void BeforeFree() {}
  // Free, once the lobby has closed and before any destructor runs: stops every thread that
  // calls into the lobby. An override stops its own threads, then calls its base's; this one
  // waits for an autosave being written, refuses events and tasks for good, clears the queues
  // and stops the event and task threads. Main thread.
  virtual void StopThreads();
  // Runs AProc once the calling thread has let go of the write lock (its last unlock), in the
  // order asked; at once when it holds none. For the screens' steps and the notifications of
  // a change made under the lock: a subscriber may read the lobby, a screen may wait for the
  // main thread, and the main thread may be waiting for the lock. An error of AProc is raised
  // again on the main thread.
  void AfterUnlockWrite(TThreadMethod AProc);
  // Task thread: the TNewDayStarted, awaited, then the story events of the day that begins.
  void BeginNewDay();

private:
  friend class TEventQueue;

  // The read locks the calling thread holds on this lobby.
  std::int32_t ThreadReaders() const;
  std::string LockError(std::string_view AText, const TLockStackInfo& AInfo) const;
  void DetachFromFractionEvents();
  // A lobby closed before opens again (set up again, or a game begins in it).
  void Reopen();
  // Free's way: BeforeFree, Close, StopThreads, then the destructors. An error on the way ends
  // the program, as one in a destructor does: a lobby half freed would run on.
  void Destroy() noexcept;

  TActiveResourcesList FOnActiveResourcesChanged;
  TActiveLimitsList FOnActiveResourceLimitsChanged;
  TActiveStorageList FOnActiveStorageChanged;
  TLobbyList FOnActivePlayerChanged;
  std::int32_t FMaxPlayersCount;
  // The slots the settings chose, kept while a save's own number stands in FMaxPlayersCount.
  std::optional<std::int32_t> FChosenPlayersCount;
  TLobbyNotify FOnInitLobby;
  TLobbyNotify FOnClosingLobby;
  TSystemMessageList FOnSystemMessage;
  std::unique_ptr<TEventQueue> FEventQueue;
  std::atomic<std::int32_t> FActivePlayerIndex{-1};
  std::atomic<bool> FLocked{false};
  std::int32_t FPlayerTimer = 0;
  std::int32_t FStartTimer = 0;
  std::uint32_t FMessageTimer = 0;
  std::unique_ptr<TTaskQueue> FTasks;
  TDiscordWrapper* FDiscord;
  std::chrono::system_clock::time_point FGameStart;
  TLockStackInfo FLastLock;      // the last writer
  TLockStackInfo FLastLockRead;  // the last first reader
  std::atomic<std::int32_t> FReadersCount{0};
  TMonitor FMonitor;  // the writer's lock
  std::int32_t FWriteDepth = 0;             // the writer's nested write locks; only it touches them
  std::vector<TThreadMethod> FAfterUnlock;  // the writer's calls for after its last unlock
  std::mutex FLock;   // the reader count and the writer's wait
  std::condition_variable FReadersGone;
  std::atomic<bool> FIsNewGame{true};
  bool FIsFirstLoad = false;
  std::string FSecretKey;
  // The main.ini of a save, as an ini writer writes it, in a file of its own in memory, and
  // the archive's password; taken under the read lock.
  struct TSaveValues {
    std::shared_ptr<TMemoryIniWriter> Values;
    std::string SecretKey;
  };
  TSaveValues TakeSaveValues();
  // Set when the last autosave's archive has been written; null before the first.
  std::shared_ptr<TEvent> FSaveWritten;
  std::mutex FSaveLock;  // guards FSaveWritten
  std::atomic<bool> FDestroing{false};
  bool FStopped = false;  // StopThreads ran
  enum class TCloseState : std::uint8_t { csOpen, csClosing, csClosed };
  std::atomic<TCloseState> FCloseState{TCloseState::csOpen};
  // Main thread: the holder let go of the lobby while it closed; it goes when Close returns.
  bool FFreeAfterClose = false;
  bool FFreeing = false;  // main thread: being deleted
  std::int32_t FRandomSeed = 0;
  std::atomic<std::int64_t> FEventIdGenerator{0};
  std::atomic<bool> FIsGameStarted{false};
  std::int32_t FBeginFractionIndex = -1;
  std::int32_t FLoadedPlayerIndex = 0;
  bool FIsExtendedJudge = false;
  std::optional<TGameEndResult> FGameEnd;  // under the lobby's lock
  // AttachToFractionEvents ran: a game whose load failed half-way has fractions it never heard.
  bool FAttachedToFractions = false;
};

// Frees a lobby the one way (TLobbyBase::Free).
struct TLobbyDeleter {
  void operator()(TLobbyBase* ALobby) const { TLobbyBase::Free(ALobby); }
};
// A lobby owned outside the holder (which takes a TLobbyPtr).
template <class T>
using TOwnedLobby = std::unique_ptr<T, TLobbyDeleter>;
// A lobby of class T made of AArgs, owned outside the holder.
template <class T, class... TArgs>
TOwnedLobby<T> NewLobby(TArgs&&... AArgs) {
  return TOwnedLobby<T>(new T(std::forward<TArgs>(AArgs)...));
}

// A read lock of the lobby for one scope.
class TLobbyReadLock {
public:
  explicit TLobbyReadLock(TLobbyBase& ALobby) : FLobby(ALobby) { FLobby.LockReadLobby(); }
  ~TLobbyReadLock() { FLobby.UnlockReadLobby(); }
  TLobbyReadLock(const TLobbyReadLock&) = delete;
  TLobbyReadLock& operator=(const TLobbyReadLock&) = delete;

private:
  TLobbyBase& FLobby;
};

// The write lock of the lobby for one scope.
class TLobbyWriteLock {
public:
  TLobbyWriteLock(TLobbyBase& ALobby, std::string_view ALockInfo) : FLobby(ALobby) {
    FLobby.LockWriteLobby(ALockInfo);
  }
  ~TLobbyWriteLock() { FLobby.UnlockWriteLobby(); }
  TLobbyWriteLock(const TLobbyWriteLock&) = delete;
  TLobbyWriteLock& operator=(const TLobbyWriteLock&) = delete;

private:
  TLobbyBase& FLobby;
};

// The read lock of the running lobby for one scope; nothing while no lobby runs. For readers
// of the game state on any thread (a writer may read too).
class TRunningLobbyReadLock {
public:
  TRunningLobbyReadLock();
  ~TRunningLobbyReadLock();
  TRunningLobbyReadLock(const TRunningLobbyReadLock&) = delete;
  TRunningLobbyReadLock& operator=(const TRunningLobbyReadLock&) = delete;

private:
  TLobbyBase* FLobby;
};

// The running lobby; a developer error without one.
TLobbyBase& RunningLobby();

// The running game's current day, read under the running lobby's read lock; 0 without a game.
std::int32_t GameCurrentDay();

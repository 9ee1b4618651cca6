#pragma once
// The lobby of a network game, the common base of the host's and the client's: a state per
// player slot, the map from user identifiers to player indexes, and the "Lobby network event
// thread" that checks and applies the game events other machines sent. An event made here
// goes to the other machines before it is applied (InternalAddAndProcessEvent).
//
// Threads: connection threads read received events under the read lock and queue them; the
// network event thread applies them one at a time. Slot states are atomics: several threads
// read them without the lobby's lock. Kick votes and reconnection windows run on the lobby's
// clock (64-bit milliseconds), which tests replace.

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/ThreadWithQueue.h"
#include "core/Hashes.h"
#include "network/LobbyMessages.h"

class TGameEvent;
class TNetworkLobby;

// Seconds of a reconnection window, of a kick vote, of the pause before another vote about the
// same player, and after a vote's end before the host counts it.
constexpr std::int32_t DefaultReconnectTimer = 30;
constexpr std::int32_t DefaultKickVoteTimer = 30;
constexpr std::int32_t KickVoteDelay = 30;
constexpr std::int32_t ServerKickVoteDelay = 2;

// How long a connection has to introduce itself to the host, and a host to send a client its
// "Info" (10 s); tests shorten it.
void SetHandshakeTimeout(std::chrono::milliseconds AValue);
std::chrono::milliseconds HandshakeTimeout();

// The time of the lobby's windows: milliseconds of a steady clock in 64 bits, so nothing wraps.
class TLobbyClock {
public:
  virtual ~TLobbyClock() = default;
  virtual std::int64_t NowMs() const = 0;
};
// The process's steady clock.
const TLobbyClock& SteadyLobbyClock();
// Whole seconds of AMs milliseconds, toward zero.
inline std::int32_t WholeSeconds(std::int64_t AMs) {
  const std::int64_t seconds = AMs / 1000;
  return seconds > INT32_MAX ? INT32_MAX : seconds < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(seconds);
}

// A received event failed a check: "Кто-то читерит!", a line break and the reason; the dump
// of the event (and the one before it) is its debug information, which only the log shows.
// The network lobby logs such a report itself and never raises it (a call that raises on the
// main thread runs in whatever wait pumps there); the main window's handler logs one that
// reaches it all the same.
class ECheaterError : public Exception {
public:
  ECheaterError(const std::string& AReason, std::string ADebugInfo);
  const char* ClassName() const noexcept override { return "ECheaterError"; }
  const std::string& DebugInfo() const { return FDebugInfo; }

private:
  std::string FDebugInfo;
};

// The host's verdict on a discrepancy. The network lobby shows it in the error box itself
// (CheaterVerdictText) and never raises it; the main window's handler shows one that reaches it.
class EFinalCheaterError : public Exception {
public:
  EFinalCheaterError(std::int32_t APlayerIndex, bool ASuccessProcess);
  const char* ClassName() const noexcept override { return "EFinalCheaterError"; }
  std::int32_t PlayerIndex() const { return FPlayerIndex; }
  bool SuccessProcess() const { return FSuccessProcess; }

private:
  std::int32_t FPlayerIndex;
  bool FSuccessProcess;
};

// The largest event identifier a machine adopts from a peer: far beyond any game (a hundred
// days make about 13,000 events), and far enough from the top that the counter never wraps.
constexpr std::int64_t MaxAdoptedEventId = INT64_MAX / 2;
// The longest dump of one event, and the longest reason, that a discrepancy report writes to
// the log.
constexpr std::size_t MaxEventDumpSize = 2048;

// The text of the host's verdict on a discrepancy, as the error box shows it: the player named
// out of step, too few players to tell, or more than one out of step. The named player is
// ALobby's player APlayerIndex, or "#" and its number when the lobby has none such.
std::string CheaterVerdictText(TLobbyBase* ALobby, std::int32_t APlayerIndex, bool ASuccessProcess);
// The text that tells a player AName left the game: with his fraction's name AFractionName, or
// by his name alone when he watched without one.
std::string PlayerLeftText(const std::string& AName, const std::string& AFractionName);

// What one peer has waiting in the network event queue: events and the bytes they inflated
// from, both bounded. An honest peer stays far below (the host's fastest turns queue a few
// hundred small events); beyond, the event is dropped and the peer's connection closed.
class TEventBacklog {
public:
  static constexpr std::int32_t MaxEvents = 4096;
  static constexpr std::int64_t MaxBytes = 8 << 20;
  // Room for one more event of ABytes; false, and nothing taken, past a limit.
  bool TryTake(std::int64_t ABytes);
  void Give(std::int64_t ABytes);
  std::int32_t Count() const;

private:
  mutable std::mutex FLock;  // a leaf
  std::int32_t FEvents = 0;
  std::int64_t FBytes = 0;
};

// One received event in the network queue, or a call the network event thread makes in its
// turn; an event's room in its sender's backlog is given back when it goes, applied or not.
class TReceivedEvent {
public:
  TReceivedEvent() = default;
  TReceivedEvent(std::unique_ptr<TGameEvent> AEvent, std::shared_ptr<TEventBacklog> ABacklog, std::int64_t ABytes);
  explicit TReceivedEvent(std::function<void()> ACall) : Call(std::move(ACall)) {}
  TReceivedEvent(TReceivedEvent&& AOther) noexcept;
  TReceivedEvent& operator=(TReceivedEvent&& AOther) noexcept;
  ~TReceivedEvent();

  std::unique_ptr<TGameEvent> Event;
  std::function<void()> Call;

private:
  void GiveBack();
  std::shared_ptr<TEventBacklog> FBacklog;
  std::int64_t FBytes = 0;
};

// What a game sent whole to a client carries after its values and history, which do not hold
// it: how many event identifiers were taken (a refused event takes one, and is in no history),
// which slots' players left (TPlayerDisconnectEvent) and whose removal the host decided, his
// leave perhaps still waiting for a turn's end.
struct TRunState {
  std::int64_t EventIdGenerator = 0;
  std::vector<bool> Left;          // per slot
  std::vector<bool> LeaveDecided;  // per slot, as many as Left
};
void WriteRunState(TGameStream& AStream, const TRunState& AState);
// EReadError for more slots than a game has.
TRunState ReadRunState(TGameStream& AStream);

// One line of a chat log.
struct TPlayerMessage {
  std::string Player;  // the sender's label as shown
  std::string Text;
  std::int32_t Flags = 0;  // 1 for the local player's own message
  // Its place among all lines this lobby filed, from 1: a later line has a higher number, so
  // a screen that both reads a log and hears of lines can show each line once.
  std::int64_t Number = 0;
};

// Where a chat message is filed on a machine: its channel (-2 allies, -1 all, or the player
// index of a private conversation) and whether the screens are told.
struct TChatFiling {
  std::int32_t Channel = ChatAllPlayers;
  bool Notified = false;
  bool operator==(const TChatFiling&) const = default;
};
// What a machine whose player is ALocal (of fraction ALocalFraction: -2 a spectator, -1 none)
// does with player AFrom's message to channel ATo: none drops it. ADiplomacy: the local
// fraction's status towards the sender's; AMuted: the local player muted the sender.
std::optional<TChatFiling> FileChatMessage(bool AInGame, std::int32_t AFrom, std::int32_t ATo, std::int32_t ALocal,
                                           std::int32_t ALocalFraction, TDiplomacyStatus ADiplomacy, bool AMuted);

// The state of one player slot. Host and client keep their own variants.
class TClientStateInfo {
public:
  explicit TClientStateInfo(std::int32_t AIndex) : FIndex(AIndex) {}
  virtual ~TClientStateInfo() = default;
  TClientStateInfo(const TClientStateInfo&) = delete;
  TClientStateInfo& operator=(const TClientStateInfo&) = delete;

  // Seconds left in the slot's current window (vote or reconnection); none here.
  virtual std::int32_t GetActualTime() const { return 0; }
  // Back to a fresh slot's state (the fields above are reset by the lobby).
  virtual void Reset() {}

  std::atomic<TClientState> FClientState{TClientState::psOffline};
  std::atomic<TVoteState> FVoteState{TVoteState::vsNone};
  std::int32_t FIndex;
  std::atomic<bool> FMuted{false};
  // The computer played the slot's fraction because its player was away when its day began.
  std::atomic<bool> FAIIsPlayed{false};
  // The slot's player left or was removed, as the event every machine applies says
  // (TPlayerDisconnectEvent): the slot is the computer's for good.
  std::atomic<bool> FLeft{false};
  // The slot's player left or was removed in the game, as this machine decided (the host) or
  // was told (a client), though his leave may still wait for a turn to end: from here the
  // saves leave him out. Who counts for the game's end stays FLeft's, every machine's alike.
  std::atomic<bool> FLeaveDecided{false};
  // The user identifier of the slot's player; -1 for none.
  std::atomic<std::int64_t> FUserID{-1};
};

// Holds a lobby's own events while a received one is checked and applied (counted, so
// nested holds and other resumes never let go of it).
class TReceivedEventHold {
public:
  explicit TReceivedEventHold(TEventQueue& AQueue);
  ~TReceivedEventHold();
  TReceivedEventHold(const TReceivedEventHold&) = delete;
  TReceivedEventHold& operator=(const TReceivedEventHold&) = delete;

private:
  TEventQueue& FQueue;
};

// The network event thread: applies received events in arrival order through the lobby. An
// error in one event is reported as a discrepancy of it, and the thread goes on.
class TNetworkEventQueue final : public TThreadWithQueue<TReceivedEvent> {
public:
  // Started held until the game has begun; the lobby lets go then.
  explicit TNetworkEventQueue(TNetworkLobby& AOwner);
  ~TNetworkEventQueue() override;
  void Add(std::unique_ptr<TGameEvent> AEvent) { Enqueue(TReceivedEvent(std::move(AEvent), nullptr, 0)); }
  // Queues AEvent in ABacklog's room (ABytes inflated); false, and AEvent dropped, when the
  // backlog is full.
  bool Add(std::unique_ptr<TGameEvent> AEvent, const std::shared_ptr<TEventBacklog>& ABacklog, std::int64_t ABytes);
  // ACall runs on the network event thread after every event received before it: a player's
  // leave follows what he sent.
  void AddCall(std::function<void()> ACall) { Enqueue(TReceivedEvent(std::move(ACall))); }
  // Removes the queued actions of fraction AFraction; the number removed. Call it with the
  // queue held (nothing in progress) and the lobby's read lock taken.
  std::size_t DropActionsOf(std::int32_t AFraction);

protected:
  void ProcessValue(TReceivedEvent& AValue) override;
  std::string ThreadName() const override { return "Lobby network event thread"; }

private:
  TNetworkLobby& FOwner;
};

class TNetworkLobby : public TLobbyBase {
public:
  using TClientStateList = TObserversListWithParamsSync<std::int32_t>;

  // The network event thread starts paused.
  TNetworkLobby(std::int32_t AMaxPlayers, TDiscordWrapper* ADiscord);

  // --- virtual slots of the network lobby ---
  // A new slot state for slot AIndex.
  virtual std::unique_ptr<TClientStateInfo> GenerateClientInfo(std::int32_t AIndex) = 0;
  // Notes a discrepancy found in the received event AEventID.
  virtual void RegisterCheatError(std::int64_t AEventID) = 0;
  // Network event thread: checks and applies a received event; true when the history took it.
  virtual bool ProcessNetworkEvent(std::unique_ptr<TGameEvent>& AEvent);
  // Sends an event to the other machines.
  virtual void RetranslateNetworkEvent(TGameEvent& AEvent) = 0;
  // Shows the end of the game; nothing here.
  virtual void InternalGameEnd() {}
  // Files player AFrom's message AMessage to channel ATo by the rules of FileChatMessage; a
  // spectator may write only to all during the game. Host and client also send it on.
  virtual void AddChatMessage(std::int32_t AFrom, std::int32_t ATo, const std::string& AMessage);
  // The local player's vote about player AIndex.
  virtual bool GetMyVote(std::int32_t AIndex) = 0;
  // Decides what is due of votes and reconnection windows; true while one still runs.
  virtual bool ProcessKick() = 0;
  // The local player's request (AKick) or vote about player AIndex.
  virtual void TryKickPlayer(std::int32_t AIndex, bool AKick) = 0;
  // The host player's index.
  virtual std::int32_t GetServerIndex();
  // Pings the other side; nothing here.
  virtual void DoPing() {}
  // The lobby takes part in a running networked game.
  virtual bool IsConnected() const = 0;

  // --- overrides of the game lobby ---
  void InternalAddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, const TThreadMethod& AOnClose) override;
  void ClearQueues() override;
  void AfterGameBegin() override;
  void SavePlayersInfo(TGameStream& AStream) override;
  // Empties the chat logs, then the base.
  void BeginLobbyInit(const TGameSaveData* AGameSave) override;
  // The base, then the chat observers go.
  void PrepareToClose() override;
  bool IsLocalGame() const override { return false; }
  bool PlayerIsActive(std::int32_t AIndex) const override;
  // The lobby's run state (under the read lock), and taking one over (under the write lock;
  // EReadError for a count below the loaded history's last identifier or past
  // MaxAdoptedEventId). A removal this lobby was told of stays decided.
  TRunState RunState();
  void AdoptRunState(const TRunState& AState);
  // Not a spectator's slot, and its player's leave was applied (FLeft), or it is offline and
  // the computer has played it (a rejoined machine missed the leave but not the later start).
  bool PlayerLeft(std::int32_t AIndex) const override;

  // --- slots ---
  // ERangeError outside the slot array.
  TClientState GetClientState(std::int32_t AIndex) const;
  TVoteState GetVoteState(std::int32_t AIndex) const;
  bool GetIsMuted(std::int32_t AIndex) const;
  // Stores the state; a change tells OnClientStateChanged.
  void SetClientState(std::int32_t AIndex, TClientState AState);
  void SetVoteState(std::int32_t AIndex, TVoteState AState);
  // Stores the vote state and tells nobody; true when it changed. For a change made under a
  // lock: the caller tells OnClientStateChanged once it has let go, since a subscriber on the
  // main thread runs at once and may take the lock again.
  bool StoreVoteState(std::int32_t AIndex, TVoteState AState);
  void SetIsMuted(std::int32_t AIndex, bool Value);
  // Fresh states for MaxPlayersCount slots, under the write lock; while a game runs each slot
  // keeps what the game's events decided of it (FLeft, FAIIsPlayed). States are reset in place
  // and live as long as the lobby, so a reference to one stays valid.
  void InitClientInfo();
  // Under the read lock.
  std::int32_t ClientInfoCount() const;
  TClientStateInfo& ClientStateInfo(std::int32_t AIndex) const;

  // The local player's identifier and index; ERangeError for an identifier not listed.
  std::int64_t ID() const { return FID.load(); }
  std::int32_t GetMyIndex() const { return IndexOf(FID.load()); }
  // The player index of AUserID, read under the read lock; ERangeError when none has it.
  std::int32_t IndexOf(std::int64_t AUserID) const;
  // The player index of AUserID, or -1.
  std::int32_t FindIndex(std::int64_t AUserID) const;

  // Fraction values a slot may hold are -2 (spectator), -1 (none) and 0 up to this: the
  // scenario's fraction count once it is loaded, the most slots a lobby has before.
  static std::int32_t FractionsLimit();
  // The SHA-1 digest of ":active:\settings.ini"; EFileNotFoundException without it.
  static TSHA1Digest GetScenarioHash();
  // Reports a received event that failed a check, with AError as reason: "Кто-то читерит!",
  // the reason and the dumps of the event and the one before it (each cut to MaxEventDumpSize)
  // go to the log, never shown; then RegisterCheatError.
  void CheatError(const TGameEvent& AEvent, const std::string& AError);
  // The same for a received event that is gone (applying it failed): its identifier and class.
  void CheatError(std::int64_t AEventID, const std::string& AClassName, const std::string& AError);
  // Under the read lock: AEvent is no player's action, or its fraction's turn is open (the
  // current fraction, started and not yet ended), or it is an end of turn without creator (the
  // host's, when no slot may play) that AFromHost says the host sent.
  static bool ActionHasTheTurn(const TGameEvent& AEvent, bool AFromHost);
  // Logs the scenario and the players' fractions.
  void DebugGameBegin();

  // --- chat ---
  using TChatList = TObserversListWithParamsSync<std::int32_t, TPlayerMessage>;
  // The most lines a channel keeps; older ones go.
  static constexpr std::size_t MaxChatLogLines = 500;
  // The local player writes AMessage (its first 200 characters) to channel APlayerIndex. False,
  // with "[Other].Exception_49" shown, within MessageTimer of the last one; false for a channel
  // that does not exist.
  bool SendMessageTo(std::int32_t APlayerIndex, const std::string& AMessage);
  // A copy of channel APlayerIndex's log; ERangeError outside the channels.
  std::vector<TPlayerMessage> GetMessageLogFor(std::int32_t APlayerIndex) const;
  // The sender label of player AFrom: name and fraction, or the spectator's label.
  std::string GetChatMessageOwnerInfo(std::int32_t AFrom);
  // MaxPlayersCount + 2 logs; those kept so far stay.
  void ResizeChat();
  // A channel of this lobby: -2, -1 or a player index.
  bool IsChatChannel(std::int32_t AChannel);
  TChatList& OnChatMessage() { return FOnChatMessage; }

  // --- votes and windows ---
  // Seconds left in slot AIndex's current window.
  std::int32_t GetActualTimer(std::int32_t AIndex) const;
  // Under the read lock: the slots that are not offline.
  std::int32_t OnlinePlayersCount();
  // Whether the local player may vote about player AIndex now.
  bool CanVoteFor(std::int32_t AIndex);
  const TLobbyClock& Clock() const { return *FClock.load(); }
  // Set before the lobby opens; AClock outlives the lobby.
  void SetClock(const TLobbyClock& AClock) { FClock = &AClock; }
  // Debug lines of every player's state, vote state and window, as ProcessKick logs them.
  void LogKickStates(const char* AFunction);

  TClientStateList& OnClientStateChanged() { return FOnClientStateChanged; }
  TNetworkEventQueue& NetworkQueue() { return *FQueue; }
  bool GameEnded() const { return FGameEnd.load(); }

protected:
  ~TNetworkLobby() override = default;
  // The network event thread, then the base's.
  void StopThreads() override;
  // On the filing thread: AMessage is in its channel's log and the screens are told next; a
  // seam for tests.
  virtual void ChatLineFiled(const TPlayerMessage& AMessage) {}
  void SetID(std::int64_t AValue) { FID = AValue; }

  std::atomic<std::int64_t> FID{0};
  // User identifier to player index, under the lobby's lock.
  std::map<std::int64_t, std::int32_t> FPlayerIndexes;
  std::vector<std::unique_ptr<TClientStateInfo>> FClientsState;  // changed under the write lock
  std::atomic<bool> FGameEnd{false};

private:
  std::unique_ptr<TNetworkEventQueue> FQueue;
  TClientStateList FOnClientStateChanged;
  std::atomic<const TLobbyClock*> FClock{&SteadyLobbyClock()};
  TChatList FOnChatMessage;
  mutable std::mutex FChatLock;  // the logs; a leaf
  std::vector<std::vector<TPlayerMessage>> FChat;
  std::int64_t FChatFiled = 0;  // the lines filed so far, under FChatLock
  std::optional<std::int64_t> FLastMessageTime;  // ms; main thread only
};

// Under the read lock: AFraction is the running game's current fraction and its turn is open,
// started today and not yet ended. A fraction stays the current one after its end of turn until
// the next start, so "whose fraction is current" alone does not say who may act.
bool TurnIsOpen(std::int32_t AFraction);

// The name of a slot state, as logs show it.
const char* ClientStateName(TClientState AState);

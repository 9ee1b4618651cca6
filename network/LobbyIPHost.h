#pragma once
// The host's lobby: it listens for clients (TCP on "0.0.0.0" and "[::]" at the game's port,
// and Steam when it runs), admits or refuses them, keeps the player list, options and timers
// and sends them to every client, relays each game event to the players who did not make it,
// sends the whole game to a client that starts, and settles discrepancies.
//
// Clients are untrusted. A connection may send only ping, pong and "Connected" until it is
// admitted; a refused one is read no further and closed once its error has gone out. A
// client's game event is taken only from an online slot, for its own fraction, during the
// game and for today; everything else is dropped and logged.
//
// Threads: each connection's frames are handled on its transport's thread by its TClientData.
// Admission and every change of the player list hold the lobby's write lock; the messages a
// newcomer must get first are built under it and queued at once, while nothing else can send.
// The lobby's write lock comes before a connection's lock; a state's own lock is a leaf.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "network/ConnectionList.h"
#include "network/NetworkLobby.h"
#include "network/SyncChecks.h"

class TListenerThread;
class TSteamAPIServer;
class TMemoryResourceWriter;

// Connections not yet admitted that the host keeps at once; more are closed at once.
constexpr std::int32_t MaxPendingConnections = 16;
// How long a refused connection's error may take to go out before it is closed.
constexpr std::chrono::seconds RefusalLinger{2};
// The running game as the host sends it to a client (the payload of "LOBBY_SaveData"): the
// random seed ARandomSeed and the fraction with the turn, the game's values, its history from
// yesterday on, then ARun. Under the lobby's read lock.
std::vector<std::uint8_t> PackRunningGame(std::int32_t ARandomSeed, const TRunState& ARun);
// The largest game a client can be sent, its message header included.
constexpr std::size_t MaxSaveDataSize = 65535;
// The limit the host packs a game to (MaxSaveDataSize); tests lower it.
void SetSaveDataLimit(std::size_t AValue);
std::size_t SaveDataLimit();
// A game that does not fit one message: "[Window_ErrorMsg].Multiplayer_SaveTooLarge", with the
// size its message would have and the limit, in bytes.
class ESaveDataTooLarge : public Exception {
public:
  ESaveDataTooLarge(std::size_t ASize, std::size_t ALimit);
  const char* ClassName() const noexcept override { return "ESaveDataTooLarge"; }
  std::size_t Size() const { return FSize; }
  std::size_t Limit() const { return FLimit; }

private:
  std::size_t FSize;
  std::size_t FLimit;
};
// The least time between two renames, two fraction changes or two chat lines of one client,
// whatever "MessageTimer" says: each one goes out to every client, several frames each.
constexpr std::chrono::milliseconds MinPeerChangeInterval{250};

// The process's ban list: peer addresses without port, or Steam identities. Only added to.
class TBanList {
public:
  void Add(const std::string& AIdentificator);
  bool Contains(const std::string& AIdentificator) const;

private:
  mutable std::mutex FLock;
  std::vector<std::string> FItems;
};
TBanList& GetBannedList();

// The peer's identity as admission and bans see it: a TCP address without its port, a Steam
// identity as it stands.
std::string PeerIdentity(const std::string& AIdentificator);

class TLobbyIPHost : public TNetworkLobby, private ISyncHost {
public:
  class TClientData;

  // The host's slot state: its player's connection (set under the lobby's write lock, read
  // under a lock of the lobby or the state's own).
  class TServerClientStateInfo : public TClientStateInfo {
  public:
    TServerClientStateInfo(std::int32_t AIndex, const TNetworkLobby& AOwner);
    std::shared_ptr<TClientData> Connection() const;
    void SetConnection(std::shared_ptr<TClientData> AValue);
    // The identity of the peer the slot was given to; a rejoin must come from it.
    std::string Peer() const;
    void SetPeer(std::string AValue);
    // The window's times, reset too.
    void Reset() override;

    // 30 minus the whole seconds since the last vote about the player began: positive while
    // it runs, negative after.
    std::int32_t GetKickVoteTime() const;
    // 30 minus the whole seconds since the reconnection window began.
    std::int32_t GetReconnectionTime() const;
    // The reconnection time while reconnecting without a vote; the vote's time otherwise.
    std::int32_t GetActualTime() const override;
    // A vote begins now: AIndex (its starter) votes to remove, nobody else has voted.
    void BeginVote(std::int32_t AIndex);
    void SetVote(bool AKick, std::int32_t AIndex);
    bool Vote(std::int32_t AIndex) const;
    // The votes to remove among players 0 to APlayers - 1.
    std::int32_t YesVotes(std::int32_t APlayers) const;
    // The connection broke: a window of 30 s begins, or one begun less than 30 s ago runs on.
    // The seconds left.
    std::int32_t BeginDisconnect();

  private:
    const TNetworkLobby& FOwner;
    mutable std::mutex FLock;  // leaf
    std::shared_ptr<TClientData> FConnection;
    std::string FPeer;
    std::int64_t FLastKickTime = 0;        // ms; a vote about the player began
    std::int64_t FLastDisconnectTime = 0;  // ms; the reconnection window began
    std::vector<bool> FClientKickVotes;    // per player index: votes to remove
  };

  // One accepted connection; it receives that client's frames.
  class TClientData : public TMessageDispatcher, public std::enable_shared_from_this<TClientData> {
  public:
    // Sends and closes go through the dispatcher's binding, so a connection reused by another
    // peer is never reached; AConnection is only the one it is made for.
    TClientData(TLobbyIPHost& AOwner, std::string AIdentificator, TConnectionData& AConnection);

    // The player's index; -1 until admitted and once removed.
    std::int32_t PlayerIndex() const { return FPlayerIndex.load(); }
    void SetPlayerIndex(std::int32_t AValue) { FPlayerIndex = AValue; }
    const std::string& Identificator() const { return FIdentificator; }
    // Sends LOBBY_Error with AMessage.
    void SendError(const std::string& AMessage);
    // Sends AMessage (may be empty: nothing), reads nothing more, and closes once sent.
    void Refuse(const std::string& AMessage);
    bool Refused() const { return FRefused.load(); }
    // True the first time this connection's action came out of turn.
    bool FirstOutOfTurn() { return !FOutOfTurnLogged.exchange(true); }
    // True the first time this connection's action came with an identifier already taken.
    bool FirstTakenId() { return !FTakenIdLogged.exchange(true); }

  protected:
    void DefaultHandler(const TFrame& AFrame) override;

  private:
    // Frames an unadmitted connection may send; the rest is dropped and logged.
    bool Admitted(const TFrame& AFrame);
    void LobbyPlayerChangeName(const TFrame& AFrame);
    void LobbyPlayerChangeFraction(const TFrame& AFrame);
    void LobbyResposeToServerRegisterError(const TFrame& AFrame);
    void LobbyGameEvent(const TFrame& AFrame);
    void LobbyClientRegisterError(const TFrame& AFrame);
    void LobbyPing(const TFrame& AFrame);
    void LobbyConnected(const TFrame& AFrame);
    void LobbyLeave(const TFrame& AFrame);
    void LobbyKickVote(const TFrame& AFrame);
    void LobbyChatMessage(const TFrame& AFrame);
    // Runs AHandler once admitted; otherwise logs and drops.
    void Guard(std::uint16_t AEvent, void (TClientData::*AHandler)(const TFrame&));

    TLobbyIPHost& FOwner;
    std::string FIdentificator;
    std::atomic<std::int32_t> FPlayerIndex{-1};
    std::atomic<bool> FRefused{false};
    std::atomic<bool> FWrongEventShown{false};
    std::atomic<bool> FOutOfTurnLogged{false};
    std::atomic<bool> FTakenIdLogged{false};
    // This client's events waiting in the network queue.
    std::shared_ptr<TEventBacklog> FBacklog = std::make_shared<TEventBacklog>();
    // The last accepted rename and fraction change (lobby clock, ms).
    std::atomic<std::int64_t> FLastRename{INT64_MIN};
    std::atomic<std::int64_t> FLastFractionChange{INT64_MIN};
  };

  // AConnections (not owned, may be null): this machine's addresses; the port is set in each.
  TLobbyIPHost(TDiscordWrapper* ADiscord, const TConnectionList* AConnections, std::uint16_t APort);

  // --- the host's virtual slots ---
  // The Steam listener has its address.
  virtual void ServerFakeIPReady(const std::string& AAddress);
  // A player lost the connection during the game and has ATime seconds to come back.
  virtual void DisconnectPlayer(std::int32_t AIndex, std::int32_t ATime) {}
  // A known player came back during the game: it gets the game, then its slot is online. A
  // game that cannot be packed for it refuses the rejoin: the player is told, and its slot goes
  // offline as a player's who left, so the game goes on.
  virtual void Reconnection(std::int64_t AUserID);

  // --- kick votes and reconnection ---
  // Player AFrom's vote (AKick: remove) about player AIndex; false when refused: before the
  // game, about the host's player, oneself or an offline player, from a slot not online, while
  // the player may still come back, or too soon after the last vote.
  bool TryKickPlayerByPlayer(std::int32_t AIndex, std::int32_t AFrom, bool AKick);
  // The host player's request: during the game a vote, before it a removal.
  void TryKickPlayer(std::int32_t AIndex, bool AKick) override;
  bool GetMyVote(std::int32_t AIndex) override;
  // Files the message, then sends it on to whom it concerns: everyone but the sender, the
  // sender's allies, or the one addressee. Before the game every message is to all.
  void AddChatMessage(std::int32_t AFrom, std::int32_t ATo, const std::string& AMessage) override;
  // Player AIndex may write now (MessageTimer, and at least MinPeerChangeInterval, since its
  // last message); it has written.
  bool TakeChatTurn(std::int32_t AIndex);
  // Counts the votes that ended 2 s ago and more; resumes the game when nobody is awaited.
  bool ProcessKick() override;
  // The vote's end: the player is out (AIsKicked) or stays; everyone is told. True when this
  // call took the slot out (it was not offline before); out of a running game, his leave is
  // queued then, in the same step. ARefusal, for a player out, is what his connection is told
  // in that step as it is refused.
  bool KickPlayer(std::int32_t AIndex, bool AIsKicked, bool AIsSelfLeave, const std::string* ARefusal = nullptr);
  // The player is out; during the game the call that took his slot out also makes his leave
  // (LeaveInTurn), which ends his turn when it is his. ARefusal as for KickPlayer.
  void DoKickPlayer(std::int32_t AIndex, bool AIsSelfLeave, const std::string* ARefusal = nullptr);
  // Event thread, between the events before and after it: the leave of fraction AFraction's
  // player is made now, unless a person on another machine has the turn: his actions may be
  // on their way, numbered from where the host stood, so the leave waits for his end of turn.
  void LeaveInTurn(std::int32_t AFraction);
  // As an end of turn is applied (event or network thread): the leaves held for that turn are
  // queued, ahead of the next start.
  void QueueHeldLeaves();
  // True while a reconnecting player's window runs; with nobody reconnecting both queues let
  // go of their hold for an awaited player (and only of that).
  bool EnsureNotPaused();
  // Task thread: holds the lobby's event queue for an awaited player, then EnsureNotPaused.
  void StopEventsQueue();

  // --- overrides ---
  void InternalAddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, const TThreadMethod& AOnClose) override;
  void InternalBeginGame() override;
  void BeforeGameBegin() override;
  void AfterGameBegin() override;
  void ProcessClose() override;
  void SetMessageTimer(std::uint32_t Value) override;
  void InitCustomEvents() override;
  // The end of the game found at a new day: applied here with the end every machine shows,
  // and announced to the clients.
  void GenerateGameEnd() override;
  // Main thread: shows the end of the game unless the host player's turn is open.
  void InternalGameEnd() override;
  // Task thread: also waits for every leave decided so far to be handed to the event queue
  // (each goes behind the network queue first), so a leave decided before the night is applied
  // before it. Gives up once the lobby closes, which clears that queue.
  void WaitEventsQueueIsEmpty() override;
  // A task waits there for a leave still behind the network queue.
  bool AwaitsLeavesOnTheWay() const { return FAwaitingLeaves.load(); }
  void BeginLobbyInit(const TGameSaveData* AGameSave) override;
  void HostNewDayProcess() override;
  bool NeedShowStepBegin() const override;
  std::unique_ptr<TClientStateInfo> GenerateClientInfo(std::int32_t AIndex) override;
  void RegisterCheatError(std::int64_t AEventID) override;
  bool ProcessNetworkEvent(std::unique_ptr<TGameEvent>& AEvent) override;
  void RetranslateNetworkEvent(TGameEvent& AEvent) override;
  void DoPing() override;
  bool IsConnected() const override { return IsGameStarted(); }

  // --- sending ---
  // To every slot with a connection except ASkipIndex (-1: none skipped).
  void SendNetworkMessage(std::uint16_t AEvent, const std::vector<std::uint8_t>& APayload, std::int32_t ASkipIndex);
  void SendEmptyNetworkMessage(std::uint16_t AEvent) { SendNetworkMessage(AEvent, {}, -1); }
  // Each connected client's players message, with the vote states as it sees them.
  void UpdateAllPlayers();
  TLobbyPlayersChanged GetPlayersChangedMessage();
  TLobbySettings GetSettingsMessage();
  // The game for a client: the head, the state and the history from yesterday on.
  // ESaveDataTooLarge past the limit a message can carry.
  std::vector<std::uint8_t> PrepareSaveData();

  // --- players ---
  TServerClientStateInfo& GetConnectionInfo(std::int32_t AIndex) const;
  std::shared_ptr<TClientData> GetActiveConnection(std::int32_t AIndex) const;
  bool IsServerPlayer(std::int32_t AIndex);
  void PlayerUp(std::int32_t AIndex);
  void PlayerDown(std::int32_t AIndex);
  // Bans the peer of slot AIndex: it is told, its connection is closed once told, and its
  // slot is freed.
  void DoBanPlayer(std::int32_t AIndex);
  // The fraction of slot AIndex owns no zone in the save the lobby was opened with: beaten, it
  // never has a turn again, so nobody is seated there and the game begins without waiting for
  // a player in it. Under a lock of the lobby.
  bool BeatenInSave(std::int32_t AIndex) const;
  void UpdatePlayerIndecies(std::int32_t AIndex);

  std::uint16_t Port() const { return FPort; }
  // The ports the TCP listeners got (the system chooses when the port is 0).
  std::vector<std::uint16_t> ListenPorts() const;
  // This machine's addresses with the port; main thread once the lobby is open.
  const TConnectionList& FullConnectionsList() const { return FFullConnectionsList; }
  TConnectionList& FullConnectionsList() { return FFullConnectionsList; }
  bool IsSteamReady() const { return FIsSteamReady.load(); }
  TSyncArbiter& Arbiter() { return FArbiter; }

  // --- the listeners' handlers ---
  std::shared_ptr<TMessageDispatcher> CreateConnectionDispatcher(const std::string& AIdentificator,
                                                                 TConnectionData& AConnection);
  void ServerAfterClientDisconnected(TConnectionData& AConnection);
  void ClientProcessError(TConnectionData& AConnection, TConnectionAction AAction);

protected:
  // Its Close, which TLobbyBase::Free runs first, stopped the listeners and the transport
  // threads.
  ~TLobbyIPHost() override;
  // A player's connection closed during the game: the slot waits for it to come back, or is
  // free for good when the host removed it. Reconnection windows extend it.
  virtual void ServerAfterClientDisconnectedInGame(TClientData& AData);
  // A returning player's game has been packed and goes out next, the queues held; a seam for
  // tests.
  virtual void SaveDataPrepared(std::int32_t AIndex) {}
  // A returning player whose game cannot be packed (AReason, logged) is refused with the wire's
  // text ARefusal and goes offline.
  void RefuseRejoin(std::int32_t AIndex, TClientData& AConnection, const std::string& AReason, const std::string& ARefusal);
  // Admission under the write lock: the slot for a newcomer or a returning player, and the
  // messages it gets first. Raises the refusal's text. True for a player who rejoins.
  bool InitializeConnection(TClientData& AData, const std::string& AName, std::int64_t AUserID);

private:
  friend class TClientData;

  // Under the write lock: "Info", the settings and the players message for the newcomer
  // AData, given identifier AId.
  void SendIntroduction(TClientData& AData, std::int64_t AId);

  // The player left in the lobby phase: its slot goes (a new game) or empties (a loaded one).
  void RemoveLobbyPlayer(TClientData& AData);
  // What a vote's decision must tell, in order, once the read lock and FKickLock are let go.
  using TKickNotices = std::vector<std::function<void()>>;
  // Under the read lock and FKickLock; the changes they make are told through ANotices.
  void BeginKickVote(std::int32_t AIndex, std::int32_t AFrom, TKickNotices& ANotices);
  void KickVote(bool AVote, std::int32_t AIndex, std::int32_t AFrom, TKickNotices& ANotices);
  void NoteVoteState(std::int32_t AIndex, TVoteState AState, TKickNotices& ANotices);
  void HostOnPlayerNameChange(TScenarioSettings* Sender);
  void HostOnPlayerFractionChange(TScenarioSettings* Sender);
  void HostOnScenarioSettingsChanged(TScenarioSettings* Sender);
  // The players message as slot ARecipient sees it (vote states).
  std::vector<std::uint8_t> PlayersChangedFor(const TLobbyPlayersChanged& ABase, std::int32_t ARecipient);
  std::int64_t NewPlayerId();
  void SubscribeBroadcasts();
  void UnsubscribeBroadcasts();
  void DoClientStateLog(std::int32_t AIndex, const std::string& AText);

  // ISyncHost
  std::int32_t SyncPlayersCount() override;
  std::int32_t SyncHostIndex() override;
  bool SyncHasConnection(std::int32_t AIndex) override;
  bool SyncAwaitsAnswer(std::int32_t AIndex) override;
  std::int64_t SyncEventCounter() override { return EventIdGenerator(); }
  void SyncSendQuestion(std::int32_t AIndex, const TLobbyServerRegisterError& AQuestion) override;
  void SyncPublishVerdict(const TLobbyCheatErrorProcessResult& AVerdict) override;
  void SyncLog(const std::string& AText) override;

  std::vector<std::unique_ptr<TListenerThread>> FListeners;
  std::unique_ptr<TSteamAPIServer> FListenerSteam;
  std::atomic<bool> FUpdatePlayers{false};
  std::atomic<bool> FIsSteamReady{false};
  std::atomic<bool> FClosing{false};
  TConnectionList FFullConnectionsList;
  std::uint16_t FPort;
  TSyncArbiter FArbiter{*this};
  // Vote decisions, taken after the lobby's read lock and before a connection's lock.
  std::mutex FKickLock;
  std::mutex FChatTimesLock;  // a leaf
  std::array<std::optional<std::int64_t>, 8> FChatTimes;  // ms; each player's last message
  std::mutex FPendingLock;  // the connections not yet admitted
  std::vector<std::weak_ptr<TClientData>> FPending;
  std::mutex FHeldLeavesLock;  // a leaf
  std::vector<std::int32_t> FHeldLeaves;  // fractions whose leave waits for a person's end of turn
  // One leave behind the network queue, counted in FLeavesOnTheWay while it lives: its call
  // holds it, and it goes when the call has run or is cleared with the queue.
  class TLeaveOnTheWay {
  public:
    explicit TLeaveOnTheWay(TLobbyIPHost& AHost);
    ~TLeaveOnTheWay();
    TLeaveOnTheWay(const TLeaveOnTheWay&) = delete;
    TLeaveOnTheWay& operator=(const TLeaveOnTheWay&) = delete;

  private:
    TLobbyIPHost& FHost;
  };
  // Leaves decided and still behind the network queue, not yet handed to the event queue.
  std::mutex FLeavesOnTheWayLock;  // a leaf
  std::condition_variable FLeavesOnTheWayChanged;
  std::int32_t FLeavesOnTheWay = 0;
  std::atomic<bool> FAwaitingLeaves{false};
  std::vector<std::int32_t> FBeatenInSave;  // the opened save's fractions that own no zone; lobby's lock
};

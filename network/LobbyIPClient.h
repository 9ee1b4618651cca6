#pragma once
// The lobby of a machine that joins a network game: it connects through the automatic
// connector, introduces its player, refuses a host of another version or scenario, mirrors
// the host's player list, options and timers, sends its own changes and actions to the host,
// loads the game the host sends and applies the host's events.
//
// The host is a peer like any other: every message is checked before it changes anything
// ("Info" once, names of one folder naming a scenario here, player lists and settings in
// range, the game state only while one is awaited and bounded when unpacked); an unknown
// user identifier is logged and ignored.
//
// Threads: handlers run on the connection's thread; the game begins on the task thread and
// waits there for the state before it takes the lobby's write lock, in steps of 100 ms that
// also end when the lobby closes or the connection goes, so frames that come before the state
// are read meanwhile. No handler waits for the main thread while it holds a lobby lock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "network/AutoClientConnector.h"
#include "network/NetworkLobby.h"
#include "network/SyncChecks.h"

class TMemoryResourceReader;

// The most a received game state may unpack to, and its longest string. A real state of the
// full scenario unpacks to about 11 KB with strings of about 450 bytes; a state that fits a
// message unpacks to a few hundred KB at most.
constexpr std::int64_t MaxUnpackedSaveSize = 16 << 20;
constexpr std::int32_t MaxGameStateString = 64 * 1024;
// The longest the farewell to the host may take to be written out before its connection is
// cut: a host that takes nothing. A host that reads takes it at once.
constexpr std::chrono::milliseconds FarewellLinger{500};

class TLobbyIPClient : public TNetworkLobby, public IAutoConnectorClient {
public:
  // A client's mirror of one slot: its vote and the ends of the windows the host announced.
  class TClientClientStateInfo : public TClientStateInfo {
  public:
    TClientClientStateInfo(std::int32_t AIndex, const TNetworkLobby& AOwner);
    void Reset() override;
    // Whole seconds until the vote's end, or the reconnection window's; negative once past.
    std::int32_t GetTimeToVote() const;
    std::int32_t GetTimeToReconnection() const;
    std::int32_t GetActualTime() const override;
    void SetEndOfVote(std::int32_t ASeconds);
    void SetEndOfReconnection(std::int32_t ASeconds);

    // The local player's vote about this player.
    std::atomic<bool> FVote{false};

  private:
    const TNetworkLobby& FOwner;
    std::atomic<std::int64_t> FEndOfVote{0};          // ms
    std::atomic<std::int64_t> FEndOfReconnection{0};  // ms
  };

  // AActualNetworks: this machine's addresses (not owned, may be null); AConnectList: the
  // host's addresses, taken over.
  TLobbyIPClient(TDiscordWrapper* ADiscord, const TConnectionList* AActualNetworks,
                 std::unique_ptr<TConnectionList> AConnectList);

  // --- the client's virtual slots (interface hooks) ---
  // The connection to the host was lost during the game.
  virtual void UIDisconnectedInGame() {}
  // The game has been loaded again after a reconnection.
  virtual void UIStartTimers() {}
  virtual void PrepareToReconnect() {}
  // Queues Reconnect on the task thread; the interface asks the player first.
  virtual void UIReconnect();
  // Task thread: drops the lost connection and connects again with the kept identifier.
  virtual void Reconnect();
  // Gives up connecting: the connector stops and the connection, if any, is dropped silenced.
  // Not on a connection's own thread.
  void SafeDisconnect();

  // --- kick votes ---
  // Sends the local player's vote about player AIndex to the host.
  void TryKickPlayer(std::int32_t AIndex, bool AKick) override;
  bool GetMyVote(std::int32_t AIndex) override;
  // Files the message; the local player's own goes to the host.
  void AddChatMessage(std::int32_t AFrom, std::int32_t ATo, const std::string& AMessage) override;
  // True while a vote or a reconnection window runs; the host decides.
  bool ProcessKick() override;
  bool Kicked() const { return FKicked.load(); }
  TClientClientStateInfo& ClientInfo(std::int32_t AIndex) const;

  // --- overrides ---
  void InternalAddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, const TThreadMethod& AOnClose) override;
  void InternalBeginGame() override;
  // The host's state is there; waits without a lobby lock.
  void AwaitGameSource() override;
  std::unique_ptr<TGameStream> GetGameLoader() override;
  void AfterGameBegin() override;
  void ProcessClose() override;
  void InitCustomEvents() override;
  // Main thread: computes and shows the end of the game; an end the host announced that this
  // machine cannot compute raises.
  void InternalGameEnd() override;
  void SetCampaign(const std::string& ACampaignName, const std::string& AScenarioName) override;
  bool IsHost() const override { return false; }
  void BeginLobbyInit(const TGameSaveData* AGameSave) override;
  std::unique_ptr<TClientStateInfo> GenerateClientInfo(std::int32_t AIndex) override;
  void RegisterCheatError(std::int64_t AEventID) override;
  bool ProcessNetworkEvent(std::unique_ptr<TGameEvent>& AEvent) override;
  void RetranslateNetworkEvent(TGameEvent& AEvent) override;
  void DoPing() override;
  bool IsConnected() const override;

  // --- the connector's side ---
  std::shared_ptr<TMessageDispatcher> ConnectorDispatcher() override;
  void AcquireClientThread(std::unique_ptr<TClientThread> AThread) override;
  TClientThread* ClientThread() override;
  void ClientConnected(TClientThread& AThread, TConnectionData& AConnection) override;
  void ClientError(TClientThread* AThread, TConnectionData* AConnection, std::int32_t AError) override;
  void SetConnectedAddress(const std::string& AAddress) override;

  bool LobbyInitialized() const { return FLobbyInitialized.load(); }
  // The host has answered this connection: its "Info" is taken and, after a rejoin, its game
  // has come again. A connected socket alone is no answer.
  bool HostAnswered() const;
  bool ServerLeave() const { return FServerLeave.load(); }
  // The host refused, removed or banned us, or we refused the host: the lobby closes for that.
  bool HostRefused() const { return FHostRefused.load(); }
  std::string Address() const;
  TClientSyncChecker& SyncChecker() { return FSyncChecker; }
  // The received game state is waiting for the loader.
  bool HasLoader() const { return FLoader.load() != nullptr; }
  // The host's round ended: the alive statuses and the ideology growth are due before its
  // later end-of-round events.
  void RoundStepsDue() { FRoundStepsDue = true; }

  // Receives the host's frames for the lobby.
  class TDispatcher;

protected:
  // Drops a game state the loader never took.
  ~TLobbyIPClient() override;
  // The connector and the connection's thread, then the base's.
  void StopThreads() override;
  // The connection was lost in the lobby phase: the lobby screen closes.
  virtual void OnDisconnected();
  // The connection was lost during the game: reconnection takes over here.
  virtual void OnDisconnectedInGame();
  // Sends a frame to the host; false without a connection.
  bool SendToHost(std::uint16_t AEvent, const std::vector<std::uint8_t>& APayload = {});

private:
  friend class TDispatcher;

  // Takes the connection's thread away, silenced, and ends it; after AFarewell, once the
  // farewell has gone out (or its deadline has passed).
  void DropClientThread(bool AFarewell = false);
  void LobbyPlayerChangeName(const TFrame& AFrame);
  void LobbyPlayerChangeFraction(const TFrame& AFrame);
  void LobbySettings(const TFrame& AFrame);
  void LobbyInfo(const TFrame& AFrame);
  void LobbyPlayersChanged(const TFrame& AFrame);
  void LobbyGameEvent(const TFrame& AFrame);
  void LobbyGameBegin(const TFrame& AFrame);
  void LobbyGameEnd(const TFrame& AFrame);
  void LobbyError(const TFrame& AFrame);
  void LobbyCheatErrorProcessResult(const TFrame& AFrame);
  void LobbyServerRegisterError(const TFrame& AFrame);
  void LobbyPing(const TFrame& AFrame);
  void LobbySaveData(const TFrame& AFrame);
  void LobbyLeave(const TFrame& AFrame);
  void LobbyBanned(const TFrame& AFrame);
  void LobbyPlayerDisconnected(const TFrame& AFrame);
  void LobbyKickVoteBegin(const TFrame& AFrame);
  void LobbyKickVote(const TFrame& AFrame);
  void LobbyKick(const TFrame& AFrame);
  void LobbyChatMessage(const TFrame& AFrame);
  // A game state sent after a rejoin replaces the running game.
  void ReloadGame(std::unique_ptr<TMemoryResourceReader> AReader, std::int32_t AActiveFraction);
  // Every slot but the local player's becomes offline.
  void DoAllOffline();

  void ClientOnPlayerNameChanged(TScenarioSettings* Sender);
  void ClientOnPlayerFractionChanged(TScenarioSettings* Sender);
  // Refuses the host (another version or scenario): the text by AKey, the lobby closes.
  void RefuseHost(const char* AKey);
  // The host refused, removed or banned us, or we refused the host: whoever tells it closes
  // the lobby, and the end of the connection that follows says nothing more.
  void RefusedByHost();
  // Tells the player the host is lost, or that it never answered the connection, once however
  // many roads reach the loss.
  void TellHostLost();
  // Wakes the loader's wait.
  void WakeLoader();
  void DropLoader();

  std::shared_ptr<TDispatcher> FDispatcher;
  TClientSyncChecker FSyncChecker;
  std::atomic<std::int32_t> FUpdatePlayer{0};
  std::atomic<bool> FServerLeave{false};
  std::atomic<bool> FKicked{false};
  std::atomic<bool> FLobbyInitialized{false};
  std::atomic<bool> FInfoTaken{false};
  // The host refused, removed or banned us, or we refused the host: that said why, and closes
  // the lobby.
  std::atomic<bool> FHostRefused{false};
  // Why the lobby ends (or its host went) has been shown: a loss that follows adds nothing.
  std::atomic<bool> FEndTold{false};
  std::atomic<bool> FGameBeginTaken{false};
  std::atomic<bool> FRoundStepsDue{false};
  std::atomic<bool> FRejoining{false};  // the game runs on and waits for the host's state
  std::atomic<TMemoryResourceReader*> FLoader{nullptr};
  // The host's events waiting in the network queue.
  std::shared_ptr<TEventBacklog> FHostBacklog = std::make_shared<TEventBacklog>();
  std::atomic<std::int32_t> FStartFraction{-1};
  std::mutex FLoaderLock;  // the loader's wait
  std::condition_variable FLoaderChanged;
  mutable std::mutex FThreadLock;  // the thread and the address
  std::unique_ptr<TClientThread> FClientThread;
  std::string FAddress;
  std::unique_ptr<TConnectionList> FConnectList;
  std::unique_ptr<TAutoClientConnector> FAutoConnector;
  // Set once closing frees the connector: a reconnection queued meanwhile leaves it alone.
  std::atomic<bool> FConnectorGoing{false};
  // The history a failed reload took (on the connection's thread): a window may still show one
  // of its events, so they go with the lobby.
  std::vector<std::unique_ptr<TBaseEvent>> FFailedReloadEvents;
};

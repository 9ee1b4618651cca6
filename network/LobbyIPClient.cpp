#include "network/LobbyIPClient.h"

#include <algorithm>
#include <set>
#include <thread>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/FractionData.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/WorldEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "core/Format.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "network/LobbyRefusals.h"
#include "network/NetworkEvents.h"
#include "services/DebugUtils.h"
#include "services/Global.h"

namespace LobbyIPClientCpp {

std::string Nickname() { return TEngineSettings::GetEngineSettingsStr("Stats", "Nickname-Player-1", ""); }

// Timers a host may set: a day in minutes; a chat interval of an hour.
constexpr std::int32_t MaxTimerMinutes = 24 * 60;
constexpr std::uint32_t MaxMessageTimerMs = 3600 * 1000;

// How far the state unpacks, stopping past ALimit.
std::int64_t UnpackedSize(std::span<const std::uint8_t> AState, std::int64_t ALimit) {
  TZDecompressionStream inflate(new TMemoryStream(std::string_view(reinterpret_cast<const char*>(AState.data()), AState.size())),
                                true);
  std::vector<std::uint8_t> chunk(64 * 1024);
  std::int64_t total = 0;
  while (total <= ALimit) {
    const std::int64_t read = inflate.Read(chunk.data(), static_cast<std::int64_t>(chunk.size()));
    if (read <= 0) break;
    total += read;
  }
  return total;
}

// An event the host makes after its end-of-round ideology growth: desertion, production,
// the economy or the next day.
bool IsLateRoundEvent(const TGameEvent& AEvent) {
  return dynamic_cast<const TIdeologyLeaveUnitsEvent*>(&AEvent) || dynamic_cast<const TBuildingProduceEvent*>(&AEvent) ||
         dynamic_cast<const TResourceProcessEventBase*>(&AEvent) || dynamic_cast<const TNewDayStarted*>(&AEvent);
}

// What a rejoin took out of the running game, kept until no screen can read it.
struct TReplacedGame {
  TGameDataPtr Game;
  std::vector<std::unique_ptr<TBaseEvent>> Events;

  void Release() {
    Events.clear();
    Game.reset();
  }
};

}  // namespace LobbyIPClientCpp

// Hands the host's frames to the lobby; unknown messages are logged and dropped.
class TLobbyIPClient::TDispatcher : public TMessageDispatcher {
public:
  explicit TDispatcher(TLobbyIPClient& AOwner) : FOwner(AOwner) {
    Bind(LOBBY_ChangePlayerName, &TLobbyIPClient::LobbyPlayerChangeName);
    Bind(LOBBY_ChangePlayerFraction, &TLobbyIPClient::LobbyPlayerChangeFraction);
    Bind(LOBBY_ChangeSettings, &TLobbyIPClient::LobbySettings);
    Bind(LOBBY_Info, &TLobbyIPClient::LobbyInfo);
    Bind(LOBBY_PlayersChanged, &TLobbyIPClient::LobbyPlayersChanged);
    Bind(LOBBY_GameEvent, &TLobbyIPClient::LobbyGameEvent);
    Bind(LOBBY_GameBegin, &TLobbyIPClient::LobbyGameBegin);
    Bind(LOBBY_GameEnd, &TLobbyIPClient::LobbyGameEnd);
    Bind(LOBBY_Error, &TLobbyIPClient::LobbyError);
    Bind(LOBBY_CheatErrorProcessResult, &TLobbyIPClient::LobbyCheatErrorProcessResult);
    Bind(LOBBY_ServerRegisterError, &TLobbyIPClient::LobbyServerRegisterError);
    Bind(LOBBY_Ping, &TLobbyIPClient::LobbyPing);
    SetHandler(LOBBY_Pong, [](const TFrame&) {});
    Bind(LOBBY_SaveData, &TLobbyIPClient::LobbySaveData);
    Bind(LOBBY_Leave, &TLobbyIPClient::LobbyLeave);
    Bind(LOBBY_Banned, &TLobbyIPClient::LobbyBanned);
    Bind(LOBBY_MemberDisconnected, &TLobbyIPClient::LobbyPlayerDisconnected);
    Bind(LOBBY_KickPlayer, &TLobbyIPClient::LobbyKick);
    Bind(LOBBY_KickVoteBegin, &TLobbyIPClient::LobbyKickVoteBegin);
    Bind(LOBBY_KickVote, &TLobbyIPClient::LobbyKickVote);
    Bind(LOBBY_ChatMessage, &TLobbyIPClient::LobbyChatMessage);
  }

protected:
  void DefaultHandler(const TFrame& AFrame) override {
    LogWithStack(&FOwner, "ProcessData", Format("Frame %d from the host dropped", int{AFrame._Type}));
  }

private:
  void Bind(std::uint16_t AEvent, void (TLobbyIPClient::*AHandler)(const TFrame&)) {
    TLobbyIPClient* owner = &FOwner;
    SetHandler(AEvent, [owner, AHandler](const TFrame& AFrame) { (owner->*AHandler)(AFrame); });
  }

  TLobbyIPClient& FOwner;
};

// --- slot states ------------------------------------------------------------------------------

TLobbyIPClient::TClientClientStateInfo::TClientClientStateInfo(std::int32_t AIndex, const TNetworkLobby& AOwner)
    : TClientStateInfo(AIndex), FOwner(AOwner) {
  Reset();
}

void TLobbyIPClient::TClientClientStateInfo::Reset() {
  FVote = false;
  // The last vote ended half a minute ago.
  FEndOfVote = FOwner.Clock().NowMs() - DefaultKickVoteTimer * 1000;
  FEndOfReconnection = FOwner.Clock().NowMs();
}

std::int32_t TLobbyIPClient::TClientClientStateInfo::GetTimeToVote() const {
  return WholeSeconds(FEndOfVote.load() - FOwner.Clock().NowMs());
}

std::int32_t TLobbyIPClient::TClientClientStateInfo::GetTimeToReconnection() const {
  return WholeSeconds(FEndOfReconnection.load() - FOwner.Clock().NowMs());
}

std::int32_t TLobbyIPClient::TClientClientStateInfo::GetActualTime() const {
  if (FClientState.load() == TClientState::psReconecting && FVoteState.load() == TVoteState::vsNone)
    return GetTimeToReconnection();
  return GetTimeToVote();
}

void TLobbyIPClient::TClientClientStateInfo::SetEndOfVote(std::int32_t ASeconds) {
  FEndOfVote = FOwner.Clock().NowMs() + std::int64_t{ASeconds} * 1000;
}

void TLobbyIPClient::TClientClientStateInfo::SetEndOfReconnection(std::int32_t ASeconds) {
  FEndOfReconnection = FOwner.Clock().NowMs() + std::int64_t{ASeconds} * 1000;
}

TLobbyIPClient::TLobbyIPClient(TDiscordWrapper* ADiscord, const TConnectionList* AActualNetworks,
                               std::unique_ptr<TConnectionList> AConnectList)
    : TNetworkLobby(1, ADiscord),
      FDispatcher(std::make_shared<TDispatcher>(*this)),
      FSyncChecker([this](std::uint16_t AMessage, const std::vector<std::uint8_t>& APayload) {
        LogWithStack(this, "CheckErrors", Format("Client cheat message %d", int{AMessage}));
        SendToHost(AMessage, APayload);
      }),
      FConnectList(std::move(AConnectList)),
      FAutoConnector(std::make_unique<TAutoClientConnector>(AActualNetworks)) {}

TLobbyIPClient::~TLobbyIPClient() { DropLoader(); }

void TLobbyIPClient::StopThreads() {
  FAutoConnector.reset();
  {
    std::lock_guard lock(FThreadLock);
    FClientThread.reset();
  }
  TNetworkLobby::StopThreads();
}

// --- the connection --------------------------------------------------------------------------

void TLobbyIPClient::BeginLobbyInit(const TGameSaveData* AGameSave) {
  // Opened once: a close frees the connector (the screens free a closed client lobby).
  TV_ASSERT(!ClientThread() && FAutoConnector, "TLobbyIPClient нельзя использовать дважды!");
  {
    TLobbyWriteLock lock(*this, "BeginLobbyInit");
    FPlayerIndexes.clear();
    SetMaxPlayersCount(1);
    const std::string names[] = {LobbyIPClientCpp::Nickname()};
    const std::int32_t fractions[] = {-1};
    InitPlayerList(names, fractions);
    FPlayerIndexes[ID()] = 0;
    InitClientInfo();
  }
  TNetworkLobby::BeginLobbyInit(nullptr);
  ResizeChat();
  std::unique_ptr<TConnectionList> list = FConnectList ? FConnectList->Clone() : std::make_unique<TConnectionList>();
  FAutoConnector->DoClientConnection(std::move(list), [this](TClientThread*, TConnectionData*) { OnDisconnected(); }, *this);
  LogWithStack(this, "BeginLobbyInit", "BeginLobbyInit");
}

std::shared_ptr<TMessageDispatcher> TLobbyIPClient::ConnectorDispatcher() { return FDispatcher; }

void TLobbyIPClient::AcquireClientThread(std::unique_ptr<TClientThread> AThread) {
  std::unique_ptr<TClientThread> previous;
  {
    std::lock_guard lock(FThreadLock);
    previous = std::exchange(FClientThread, std::move(AThread));
  }
  // A thread replaced here is the connector's last try; it ends outside our lock.
  previous.reset();
}

void TLobbyIPClient::DropClientThread(bool AFarewell) {
  std::unique_ptr<TClientThread> thread;
  {
    std::lock_guard lock(FThreadLock);
    thread = std::move(FClientThread);
  }
  if (!thread) return;
  // Silenced first, so its end is not taken for a lost host or an error; it ends outside our
  // lock.
  thread->SetOnConnected(nullptr);
  thread->SetOnDisconnected(nullptr);
  thread->SetOnError(nullptr);
  // A farewell's connection ends by itself once the farewell is handed to the system, at once
  // unless the host takes nothing: it is cut at the farewell's deadline.
  if (AFarewell) {
    const auto deadline = std::chrono::steady_clock::now() + FarewellLinger;
    while (!thread->Finished() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  thread->Disconnect();
}

TClientThread* TLobbyIPClient::ClientThread() {
  std::lock_guard lock(FThreadLock);
  return FClientThread.get();
}

void TLobbyIPClient::ClientConnected(TClientThread&, TConnectionData& AConnection) {
  FLobbyInitialized = false;
  FInfoTaken = false;
  // A host that never answers with a valid "Info" is left, as a host leaves a silent client.
  AConnection.SetCloseDeadline(TConnectionData::TClock::now() + HandshakeTimeout());
  SendToHost(LOBBY_Connected, TLobbyConnected{LobbyIPClientCpp::Nickname(), ID()}.Encode());
}

void TLobbyIPClient::ClientError(TClientThread*, TConnectionData*, std::int32_t AError) {
  LogWithStack(this, "OnError", Format("Error %d", AError));
  // Only a host nobody reaches is told here. A connection that breaks is told by its end (the
  // loss in the lobby, the question to connect again in the game), never by a system's error
  // number; our own leave is told nothing, and a host that said it leaves may reset its end as
  // it goes: that is its leaving, told already.
  if (AError == -1 && !Closing() && !FServerLeave) {
    if (!IsGameStarted()) FEndTold = true;
    TGlobal::ShowErrorMessageAsync(GameText("[Window_ErrorMsg].Multiplayer_ServerUnavailable"), nullptr);
  }
  WakeLoader();
}

void TLobbyIPClient::SetConnectedAddress(const std::string& AAddress) {
  std::lock_guard lock(FThreadLock);
  FAddress = AAddress;
}

std::string TLobbyIPClient::Address() const {
  std::lock_guard lock(FThreadLock);
  return FAddress;
}

void TLobbyIPClient::OnDisconnected() {
  LogWithStack(this, "OnDisconnected", "Disconnected");
  // Our own leave: the close that ends the connection runs already, and a player who chose to
  // leave is told nothing. A refusal, a removal or a ban said why and closes the lobby. Decided
  // before the loader wakes: a game being begun ends its wait for the state by itself and
  // closes the lobby, which would then read as our own leave.
  const bool quiet = Closing() || FHostRefused;
  const bool beginning = TGameEngine::GameLoading() || (FGameBeginTaken && !IsGameStarted());
  const bool inGame = !beginning && IsGameStarted();
  if (!quiet && !inGame) TellHostLost();
  WakeLoader();
  if (quiet) return;
  if (inGame) {
    OnDisconnectedInGame();
    return;
  }
  if (!beginning) TThread::Queue(this, [this] { Close(); });
}

void TLobbyIPClient::OnDisconnectedInGame() {
  // Past the end of the game, or once removed, the host's leaving is no loss.
  if (GameEnded() || FKicked) return;
  LogWithStack(this, "OnDisconnectedInGame", "Disconnected");
  TThread::Queue(this, [this] { UIDisconnectedInGame(); });
  if (FServerLeave) {
    // The host's last events may still wait here: they apply with the players as the host
    // had them (a player gone is played by the computer, and the save leaves him out).
    QueueTask([this] {
      NetworkQueue().WaitIsEmpty();
      DoAllOffline();
    });
    return;
  }
  // From here until the host's game replaces ours, nothing we do is sent: it happens in the
  // game about to be replaced.
  FRejoining = true;
  DoAllOffline();
  ClearQueues();
  PrepareToReconnect();
  TThread::Queue(this, [this] { UIReconnect(); });
}

void TLobbyIPClient::DoAllOffline() {
  const std::int32_t mine = FindIndex(ID());
  for (std::int32_t i = 0; i < ClientInfoCount(); ++i)
    if (i != mine) SetClientState(i, TClientState::psOffline);
}

void TLobbyIPClient::UIReconnect() {
  QueueTask([this] { Reconnect(); });
}

void TLobbyIPClient::Reconnect() {
  DropClientThread();
  if (Destroing() || FConnectorGoing.load() || !FAutoConnector) return;
  LogWithStack(this, "Reconnect", "Reconnect");
  std::unique_ptr<TConnectionList> list = FConnectList ? FConnectList->Clone() : std::make_unique<TConnectionList>();
  FAutoConnector->DoClientConnection(std::move(list), [this](TClientThread*, TConnectionData*) { OnDisconnected(); }, *this);
}

void TLobbyIPClient::SafeDisconnect() {
  LogWithStack(this, "SafeDisconnect", "SafeDisconnect");
  if (FAutoConnector) FAutoConnector->Stop();
  DropClientThread();
}

bool TLobbyIPClient::SendToHost(std::uint16_t AEvent, const std::vector<std::uint8_t>& APayload) {
  std::lock_guard lock(FThreadLock);
  return FClientThread && FClientThread->IsConnected() && FDispatcher->Send(AEvent, APayload.data(), APayload.size());
}

bool TLobbyIPClient::IsConnected() const {
  std::lock_guard lock(FThreadLock);
  return FClientThread && FClientThread->IsConnected();
}

bool TLobbyIPClient::HostAnswered() const { return FLobbyInitialized && !FRejoining && IsConnected(); }

// --- the host's messages ---------------------------------------------------------------------

void TLobbyIPClient::RefuseHost(const char* AKey) {
  RefusedByHost();
  {
    std::lock_guard lock(FThreadLock);
    if (FClientThread) FClientThread->Close();
  }
  TGlobal::ShowErrorMessageAsync(GameTextOrEmpty(AKey), nullptr);
  TThread::Queue(this, [this] { Close(); });
}

void TLobbyIPClient::LobbyInfo(const TFrame& AFrame) {
  const TLobbyInfo info = TChunkMessage<TLobbyInfo>(AFrame).Value;
  // One answer per connection: a second would choose the scenario again under the game.
  if (FInfoTaken.exchange(true)) {
    LogWithStack(this, "LobbyInfo", "A second Info ignored");
    return;
  }
  TLobbyInfo own;
  own.SetProgramVersion();
  if (info.VersionMS != own.VersionMS || info.VersionLS != own.VersionLS) {
    RefuseHost("[Other].Exception_21");
    return;
  }
  if (IsGameStarted()) {
    // A rejoin: the host must still play this game's scenario; nothing opens again.
    bool same = false;
    try {
      same = TGameEngine::GetCampaign() == info.Campaign + std::string(1, '\0') + info.Scenario && GetScenarioHash() == info.SHA1 &&
             info.YourId == ID();
    } catch (const Exception& e) {
      LogWithStack(this, "LobbyInfo", e.Message());
    }
    if (!same) {
      RefuseHost("[Other].Exception_22");
      return;
    }
    FDispatcher->CancelCloseDeadline();
    FLobbyInitialized = true;
    return;
  }
  // The host names a scenario of this machine, each name one folder.
  bool known = !info.Campaign.empty() && !info.Scenario.empty();
  if (known) {
    try {
      SetCampaign(info.Campaign, info.Scenario);
      known = FM && FM->FileExists(":active:\\settings.ini") && GetScenarioHash() == info.SHA1;
    } catch (const Exception& e) {
      LogWithStack(this, "LobbyInfo", e.Message());
      known = false;
    }
  }
  if (!known) {
    try {
      SetCampaign("", "");
    } catch (const Exception& e) {
      LogWithStack(this, "LobbyInfo", e.Message());
    }
    RefuseHost("[Other].Exception_22");
    return;
  }
  {
    TLobbyWriteLock lock(*this, "LobbyInfo");
    SetID(info.YourId);
    SetIsNewGame(info.IsNewGame);
    FPlayerIndexes.clear();
    FPlayerIndexes[info.YourId] = 0;
  }
  FDispatcher->CancelCloseDeadline();
  FLobbyInitialized = true;
  OnPlayerNameChanged().Subscribe(this, &TLobbyIPClient::ClientOnPlayerNameChanged);
  OnPlayerFractionChanged().Subscribe(this, &TLobbyIPClient::ClientOnPlayerFractionChanged);
  // The screen opens on the main thread; no lock is held while waiting for it.
  ++FUpdatePlayer;
  try {
    TThread::Synchronize([this] { DoInitLobby(); });
  } catch (...) {
    --FUpdatePlayer;
    throw;
  }
  --FUpdatePlayer;
}

void TLobbyIPClient::LobbySettings(const TFrame& AFrame) {
  const TLobbySettings settings = TChunkMessage<TLobbySettings>(AFrame).Value;
  if (settings.PlayerTimer < 0 || settings.PlayerTimer > LobbyIPClientCpp::MaxTimerMinutes || settings.StartTimer < 0 ||
      settings.StartTimer > LobbyIPClientCpp::MaxTimerMinutes || settings.MessageTimer > LobbyIPClientCpp::MaxMessageTimerMs)
    throw EBrokenMessage();
  TLobbyWriteLock lock(*this, "LobbySettings");
  SetEnableStoryEvents(settings.EnableStoryEvents);
  SetEnableRandomEvents(settings.EnableRandomEvents);
  SetThroughAlliesMoveOption(settings.ThroughAlliesMoveOption);
  SetEnableBurst(settings.EnableBurst);
  SetDifficulty(settings.Difficulty);
  SetPlayerTimer(settings.PlayerTimer);
  SetStartTimer(settings.StartTimer);
  SetMessageTimer(settings.MessageTimer);
  SetSecretKey(settings.SecretKey);
  LogOutputDebug(this, "LobbySettings",
                 Format("EnableStoryEvents: %d\rEnableRandomEvents: %d\rThroughAlliesMoveOption: %d\rEnableBurst: %d\r"
                        "Difficulty: %d\rPlayerTimer: %d\rStartTimer: %d\rMessageTimer: %d",
                        int{settings.EnableStoryEvents}, int{settings.EnableRandomEvents},
                        static_cast<int>(settings.ThroughAlliesMoveOption), int{settings.EnableBurst},
                        static_cast<int>(settings.Difficulty), settings.PlayerTimer, settings.StartTimer,
                        settings.MessageTimer));
}

void TLobbyIPClient::LobbyPlayersChanged(const TFrame& AFrame) {
  const TLobbyPlayersChanged message = TChunkMessage<TLobbyPlayersChanged>(AFrame).Value;
  const auto count = static_cast<std::int32_t>(message.Data.size());
  std::int32_t limit = 0;
  {
    // The limit is the loaded scenario's, which a beginning game replaces under the write lock.
    TLobbyReadLock lock(*this);
    limit = FractionsLimit();
  }
  const std::int64_t own = ID();
  bool valid = message.MaxPlayersCount >= 1 && message.MaxPlayersCount <= 8 && count >= 1 && count <= message.MaxPlayersCount;
  std::set<std::int64_t> ids;
  bool mine = false;
  for (const TPlayerFullInfo& player : message.Data) {
    valid = valid && player.Fraction >= -2 && player.Fraction < limit;
    if (player.ID >= 0) valid = valid && ids.insert(player.ID).second;
    mine = mine || player.ID == own;
  }
  if (!valid || !mine || !FLobbyInitialized) {
    LogWithStack(this, "LobbyPlayersChanged", "A broken players message dropped");
    throw EBrokenMessage();
  }
  std::vector<std::string> names;
  std::vector<std::int32_t> fractions;
  const std::string nickname = LobbyIPClientCpp::Nickname();
  ++FUpdatePlayer;
  try {
    {
      TLobbyWriteLock lock(*this, "LobbyPlayersChanged");
      SetMaxPlayersCount(message.MaxPlayersCount);
      FPlayerIndexes.clear();
      InitClientInfo();
      for (std::int32_t i = 0; i < count; ++i) {
        const TPlayerFullInfo& player = message.Data[i];
        names.push_back(player.ID == own ? nickname : player.Name);
        fractions.push_back(player.Fraction);
        if (player.ID >= 0) FPlayerIndexes[player.ID] = i;
        ClientStateInfo(i).FUserID = player.ID;
        ClientInfo(i).SetEndOfVote(player.VoteTimer);
        ClientInfo(i).SetEndOfReconnection(player.ReconnectionTimer);
      }
      InitPlayerList(names, fractions);
    }
    ResizeChat();
    SetActivePlayer(GetMyIndex());
  } catch (...) {
    --FUpdatePlayer;
    throw;
  }
  --FUpdatePlayer;
  for (std::int32_t i = 0; i < count; ++i) {
    SetVoteState(i, message.Data[i].VoteState);
    ClientStateInfo(i).FClientState = message.Data[i].State;
    OnClientStateChanged().Notify(i);
    LogOutputDebug(this, "LobbyPlayersChanged",
                   Format("%s\rState: %s; VoteState: %d Time: %d", names[i], ClientStateName(message.Data[i].State),
                          static_cast<int>(message.Data[i].VoteState), message.Data[i].ReconnectionTimer));
  }
  UpdateDiscordStatus(count, GameTextOrEmpty("[Common_Strings].MultiPlayer"));
}

void TLobbyIPClient::LobbyPlayerChangeName(const TFrame& AFrame) {
  const TLobbyChangePlayerName message = TChunkMessage<TLobbyChangePlayerName>(AFrame).Value;
  const std::int32_t index = FindIndex(message.UserID);
  if (index < 0) {
    LogWithStack(this, "LobbyPlayerChangeName", Format("Unknown user %d ignored", message.UserID));
    return;
  }
  ++FUpdatePlayer;
  try {
    TLobbyWriteLock lock(*this, "LobbyPlayerChangeName");
    if (index < PlayersCount() && message.UserID != ID()) SetPlayerName(index, message.Name);
  } catch (...) {
    --FUpdatePlayer;
    throw;
  }
  --FUpdatePlayer;
}

void TLobbyIPClient::LobbyPlayerChangeFraction(const TFrame& AFrame) {
  const TLobbyChangePlayerFraction message = TChunkMessage<TLobbyChangePlayerFraction>(AFrame).Value;
  const std::int32_t index = FindIndex(message.UserID);
  bool inRange = false;
  {
    TLobbyReadLock lock(*this);
    inRange = message.SelectedFraction >= -2 && message.SelectedFraction < FractionsLimit();
  }
  if (index < 0 || !inRange) {
    LogWithStack(this, "LobbyPlayerChangeFraction", Format("Fraction %d of user %d ignored", message.SelectedFraction, message.UserID));
    return;
  }
  ++FUpdatePlayer;
  try {
    TLobbyWriteLock lock(*this, "LobbyPlayerChangeFraction");
    if (index < PlayersCount()) SetPlayerFraction(index, message.SelectedFraction);
  } catch (...) {
    --FUpdatePlayer;
    throw;
  }
  --FUpdatePlayer;
}

void TLobbyIPClient::ClientOnPlayerNameChanged(TScenarioSettings*) {
  if (FUpdatePlayer > 0) return;
  const std::int32_t index = FindIndex(ID());
  if (index >= 0 && index < PlayersCount()) SendToHost(LOBBY_ChangePlayerName, TLobbyChangePlayerName{ID(), PlayerName(index)}.Encode());
}

void TLobbyIPClient::ClientOnPlayerFractionChanged(TScenarioSettings*) {
  if (FUpdatePlayer > 0) return;
  TLobbyChangePlayerFraction message{ID(), -1};
  {
    TLobbyReadLock lock(*this);
    const std::int32_t index = FindIndex(ID());
    if (index < 0 || index >= PlayersCount()) return;
    message.SelectedFraction = PlayerFraction(index);
  }
  SendToHost(LOBBY_ChangePlayerFraction, message.Encode());
}

void TLobbyIPClient::LobbyError(const TFrame& AFrame) {
  // The host refuses in fixed texts; the player reads a known one in his language.
  const std::string text = RefusalText(TChunkMessage<TLobbyRawData>(AFrame).Value.Text);
  RefusedByHost();
  TThread::Queue(this, [this, text] {
    TGlobal::ShowErrorMessage(text);
    Close();
  });
}

void TLobbyIPClient::LobbyBanned(const TFrame&) {
  RefusedByHost();
  TGlobal::ShowErrorMessageAsync(GameTextOrEmpty("[Window_ErrorMsg].Multiplayer_YouBan"), nullptr);
  TThread::Queue(this, [this] { Close(); });
}

void TLobbyIPClient::LobbyLeave(const TFrame&) {
  FServerLeave = true;
  // A host that leaves as we do (our close has begun) is no news either.
  if (GameEnded() || Closing() || FEndTold.exchange(true)) return;
  TGlobal::ShowErrorMessageAsync(GameTextOrEmpty("[Window_ErrorMsg].Multiplayer_ServerLeave"), nullptr);
}

void TLobbyIPClient::RefusedByHost() {
  FHostRefused = true;
  FEndTold = true;
}

void TLobbyIPClient::TellHostLost() {
  if (FEndTold.exchange(true)) return;
  // A host that took the connection and never answered it was not lost: it did not answer.
  TGlobal::ShowErrorMessageAsync(
      GameTextOrEmpty(FLobbyInitialized ? "[Other].Exception_20" : "[Window_ErrorMsg].Multiplayer_ServerNoAnswer"), nullptr);
}

void TLobbyIPClient::LobbyPing(const TFrame&) { SendToHost(LOBBY_Pong); }

void TLobbyIPClient::LobbyGameEnd(const TFrame&) { FGameEnd = true; }

void TLobbyIPClient::LobbyCheatErrorProcessResult(const TFrame& AFrame) {
  const TLobbyCheatErrorProcessResult verdict = TChunkMessage<TLobbyCheatErrorProcessResult>(AFrame).Value;
  if (verdict.PlayerIndex < E_CHEAT_ERROR_NOT_ENOUGH_PLAYERS || verdict.PlayerIndex >= 8) throw EBrokenMessage();
  // One box per dispute this client took part in: more verdicts than that are a host's noise.
  if (!FSyncChecker.TakeVerdict()) {
    LogWithStack(this, "LobbyCheatErrorProcessResult", "A verdict about no dispute of ours dropped");
    return;
  }
  TGlobal::ShowErrorMessageAsync(CheaterVerdictText(this, verdict.PlayerIndex, verdict.SuccessProcess), nullptr);
}

void TLobbyIPClient::LobbyServerRegisterError(const TFrame& AFrame) {
  FSyncChecker.AddQuestion(TChunkMessage<TLobbyServerRegisterError>(AFrame).Value);
}

void TLobbyIPClient::LobbyGameBegin(const TFrame&) {
  if (!FLobbyInitialized || IsGameStarted() || FGameBeginTaken.exchange(true)) {
    LogWithStack(this, "LobbyGameBegin", "A game begin out of turn ignored");
    return;
  }
  // Begun here, after the main thread has caught up, so the game is loading before the next
  // frame (the host's state) is read. Frames between the two (a chat line, a player list) are
  // read as usual: the beginning takes the lobby only once the state is there.
  TThread::Synchronize([] {});
  BeginGame();
}

void TLobbyIPClient::LobbySaveData(const TFrame& AFrame) {
  const TLobbySaveGame save = TChunkMessage<TLobbySaveGame>(AFrame).Value;
  // Only a game being loaded takes a state (its beginning may have marked it started
  // already); a rejoin's reload comes with reconnection.
  const bool rejoin = FRejoining && IsGameStarted() && !TGameEngine::GameLoading();
  if (!TGameEngine::GameLoading() && !rejoin) {
    LogWithStack(this, "LobbySaveData", "A game state nobody waits for dropped");
    return;
  }
  if (save.State.empty() || LobbyIPClientCpp::UnpackedSize(save.State, MaxUnpackedSaveSize) > MaxUnpackedSaveSize) throw EBrokenMessage();
  auto memory = std::make_unique<TMemoryStream>(std::string_view(reinterpret_cast<const char*>(save.State.data()), save.State.size()));
  if (rejoin) {
    auto reader = std::make_unique<TMemoryResourceReader>(std::move(memory));
    reader->SetLimits({MaxUnpackedSaveSize, MaxGameStateString});
    SetRandomSeed(save.RandomSeed);
    ReloadGame(std::move(reader), save.ActiveFraction);
    return;
  }
  auto* reader = new TMemoryResourceReader(std::move(memory));
  reader->SetLimits({MaxUnpackedSaveSize, MaxGameStateString});
  SetRandomSeed(save.RandomSeed);
  FStartFraction = save.ActiveFraction;
  // A second state replaces the first.
  delete FLoader.exchange(reader);
  WakeLoader();
  // The host's events follow its state at once; they are read only once the beginning has
  // taken the state, under the write lock, so their reading waits until the game is there.
  std::unique_lock lock(FLoaderLock);
  while (FLoader.load() && TGameEngine::GameLoading() && !TGameEngine::GameClosing() && !Destroing() && IsConnected())
    FLoaderChanged.wait_for(lock, std::chrono::milliseconds(100));
}

void TLobbyIPClient::LobbyGameEvent(const TFrame& AFrame) {
  if (Destroing() || !FLobbyInitialized) return;
  std::unique_ptr<TBaseEvent> read;
  std::int64_t inflated = 0;
  {
    TLobbyReadLock lock(*this);
    // Events belong to a running game: before it begins there is nothing to apply them to.
    if (!IsGameStarted() || !TGameEngine::Game()) {
      LogWithStack(this, "LobbyGameEvent", "An event from the host before the game dropped");
      return;
    }
    read = ReadGameEventPayload(AFrame.Payload(), &inflated);
  }
  auto* event = dynamic_cast<TGameEvent*>(read.get());
  if (!event) {
    LogWithStack(this, "LobbyGameEvent", "An event of an unknown kind from the host dropped");
    return;
  }
  LogWithStack(this, "LobbyGameEvent", Format("Event id: %d, type: %s", event->Id(), event->ClassName()));
  read.release();
  if (NetworkQueue().Add(std::unique_ptr<TGameEvent>(event), FHostBacklog, inflated)) return;
  // More waiting than any honest host sends: the connection goes, as a lost one does.
  LogWithStack(this, "LobbyGameEvent", "The host sends more events than this machine takes: the connection closes");
  std::lock_guard lock(FThreadLock);
  if (FClientThread) FClientThread->Close();
}

void TLobbyIPClient::ReloadGame(std::unique_ptr<TMemoryResourceReader> AReader, std::int32_t AActiveFraction) {
  TThread::Queue(this, [] {
    if (const TGlobal::TProc show = TGlobal::ShowLoadingScreen()) show();
  });
  // No first load: the player's next turn replays what he has not seen yet (the day's story
  // among it), as it does without a break.
  // Our events still queued were made in the game replaced here, which they point into, and
  // were never sent: they go with it. Held from before the game changes, so none is applied
  // to the new one, and until we send again.
  EventQueue().Hold(THold::hReconnection);
  // What the reload takes out of the running game: the screens open over the world may read it
  // (a zone's menu, an offer shown from the history), so it goes only once they have closed.
  auto replaced = std::make_shared<LobbyIPClientCpp::TReplacedGame>();
  TGameHistoryLog* events = TGameEngine::Events();
  // The player was in his turn, not ended, in the game replaced here.
  bool playing = false;
  // His turn is open in the host's game: he may act in it.
  bool open = false;
  try {
    TLobbyWriteLock lock(*this, "LobbySaveData");
    playing = TGameEngine::Game() && TurnIsOpen(GetActivePlayerFraction()) && !PlayerLocked();
    const TScenarioInfo* scenario = TGameEngine::Scenario();
    const TScenarioSettingsInfo* constants = TGameEngine::ScenarioSettings();
    TV_ASSERT(scenario && constants, "No scenario to reload the game of");
    if (events) replaced->Events = events->TakeEvents();
    replaced->Game = TGameEngine::ReplaceGame(TGameDataPtr(new TGameData(*scenario, *constants)));
    try {
      LoadGameSave(false, *AReader);
      // The numbering goes on from the host's count, and who left stays left, as when the game
      // was packed: neither is in the game's values, and its history may lack both.
      AdoptRunState(ReadRunState(*AReader));
      TGameEngine::RunningGame().SetActiveFraction(AActiveFraction);
      // His fraction may be the current one with its turn over: the host applied his end and
      // holds the next start while it waits for him.
      open = TurnIsOpen(GetActivePlayerFraction());
    } catch (...) {
      TGameEngine::ReplaceGame(std::move(replaced->Game));
      throw;
    }
    EventQueue().Clear(false);
    FRejoining = false;
    AttachToFractionEvents();
  } catch (...) {
    EventQueue().Release(THold::hReconnection);
    // The previous game stands again, without the history it had: a window may still show
    // one of its events, so they stay until the lobby goes.
    for (auto& event : replaced->Events) FFailedReloadEvents.push_back(std::move(event));
    TThread::Queue(this, [events, taken = events != nullptr] {
      if (const TGlobal::TProc close = TGlobal::CloseLoadingScreen()) close();
      if (taken) events->Clear();
    });
    throw;
  }
  // The screens heard the game replaced here, whose lists went with it: they hear the new one
  // before any event runs on it (the end of a turn gives the player his input back only when
  // the game tells the next fraction's turn). Without the lock, as when a game begins.
  TGlobal::PrepareInterfaceBeginGame();
  EventQueue().Release(THold::hReconnection);
  if (events) events->UpdateGameLog(false, true);
  LockPlayer();
  SetActivePlayer(GetMyIndex());
  // A turn of his that is over stays closed to his acts until the next start.
  const bool over = AActiveFraction == GetActivePlayerFraction() && !open;
  if (!over) UnlockPlayer();
  // The turn the host's game gives the player starts here unless he was playing it: it came
  // while the link was down, or he had ended it and the end was lost with the link. One the
  // host's game holds ended never starts again: the host drops a second end of it.
  const bool starts = !playing && open;
  TThread::Queue(this, [this, starts, replaced] {
    if (const TGlobal::TProc close = TGlobal::CloseLoadingScreen()) close();
    UIStartTimers();
    // Every screen over the world closes, as when a game is loaded, before the replaced game
    // goes; the turn starts on the world.
    TGlobal::CloseGameScreens([self = static_cast<const TLobbyBase*>(this), starts, replaced] {
      replaced->Release();
      if (starts && TGameEngine::Lobby() == self) TGlobal::PlayerActivation();
    });
  });
  LogWithStack(this, "LobbySaveData", "The game is loaded again");
}

// --- kick votes ------------------------------------------------------------------------------

TLobbyIPClient::TClientClientStateInfo& TLobbyIPClient::ClientInfo(std::int32_t AIndex) const {
  return static_cast<TClientClientStateInfo&>(ClientStateInfo(AIndex));
}

void TLobbyIPClient::TryKickPlayer(std::int32_t AIndex, bool AKick) {
  LogOutputDebug(this, "TryKickPlayer", Format("Index: %d; Kick: %d", AIndex, static_cast<int>(AKick)));
  TLobbyKickVote message{0, -1, AKick};
  {
    // Stored before it goes, under the read lock (a players list makes the slots anew under the
    // write lock): the host's answer, read on the connection's thread, always comes after it.
    TLobbyReadLock lock(*this);
    if (AIndex < 0 || AIndex >= ClientInfoCount()) return;
    TClientClientStateInfo& info = ClientInfo(AIndex);
    message.PlayerID = info.FUserID.load();
    info.FVote = AKick;
  }
  SendToHost(LOBBY_KickVote, message.Encode());
}

void TLobbyIPClient::AddChatMessage(std::int32_t AFrom, std::int32_t ATo, const std::string& AMessage) {
  TNetworkLobby::AddChatMessage(AFrom, ATo, AMessage);
  if (AFrom == FindIndex(ID())) SendToHost(LOBBY_ChatMessage, TLobbyChatMessage{ID(), ATo, AMessage}.Encode());
}

void TLobbyIPClient::LobbyChatMessage(const TFrame& AFrame) {
  const TLobbyChatMessage message = TChunkMessage<TLobbyChatMessage>(AFrame).Value;
  // Our own identifier from outside is a forgery: dropped here, on the connection's thread.
  if (message.PlayerID == ID()) {
    LogWithStack(this, "LobbyChatMessage", "Кто-то отправил сообщение от нашего лица!");
    return;
  }
  const std::int32_t from = FindIndex(message.PlayerID);
  if (from < 0 || !IsChatChannel(message.ChatID)) {
    LogWithStack(this, "LobbyChatMessage", Format("Message of user %d to %d dropped", message.PlayerID, message.ChatID));
    return;
  }
  try {
    AddChatMessage(from, message.ChatID, CutChatMessage(message.ChatMessage));
  } catch (const Exception& e) {
    LogWithStack(this, "LobbyChatMessage", e.Message());
  }
}

bool TLobbyIPClient::GetMyVote(std::int32_t AIndex) {
  return AIndex >= 0 && AIndex < ClientInfoCount() && ClientInfo(AIndex).FVote.load();
}

bool TLobbyIPClient::ProcessKick() {
  LogKickStates("ProcessKick");
  TLobbyReadLock lock(*this);
  for (std::int32_t i = 0; i < PlayersCount() && i < ClientInfoCount(); ++i) {
    const TClientClientStateInfo& info = ClientInfo(i);
    if (info.FVoteState.load() != TVoteState::vsNone && info.GetTimeToVote() > 0) return true;
    if (info.FClientState.load() == TClientState::psReconecting && info.GetTimeToReconnection() >= 0) return true;
  }
  return false;
}

namespace LobbyIPClientCpp {

// The name and the fraction's name of player AIndex, under the lobby's read lock.
std::pair<std::string, std::string> NameAndFraction(TLobbyBase& ALobby, std::int32_t AIndex) {
  if (AIndex < 0 || AIndex >= ALobby.PlayersCount()) return {};
  const std::int32_t fraction = ALobby.PlayerFraction(AIndex);
  const TGameData* game = TGameEngine::Game();
  std::string fractionName;
  if (game && fraction >= 0 && fraction < game->GetFractionsCount()) fractionName = game->GetFractionData(fraction)->Info().Name();
  return {ALobby.PlayerName(AIndex), fractionName};
}

std::string KeyTextWith(const char* AKey, const std::string& A, const std::string& B = {}) {
  const TFormatArg args[] = {TFormatArg(A), TFormatArg(B)};
  return KeyText(AKey, args);
}

}  // namespace LobbyIPClientCpp

void TLobbyIPClient::LobbyPlayerDisconnected(const TFrame& AFrame) {
  const TLobbyMemberConnected message = TChunkMessage<TLobbyMemberConnected>(AFrame).Value;
  std::int32_t index = -1;
  std::pair<std::string, std::string> names;
  {
    TLobbyWriteLock lock(*this, "LobbyPlayerDisconnected");
    index = FindIndex(message.UserID);
    if (index < 0 || index >= PlayersCount() || index >= ClientInfoCount() || PlayerFraction(index) < 0) {
      LogWithStack(this, "LobbyPlayerDisconnected", Format("Unknown user %d ignored", message.UserID));
      return;
    }
    ClientInfo(index).SetEndOfReconnection(message.Timer);
    ClientInfo(index).FClientState = TClientState::psReconecting;
    names = LobbyIPClientCpp::NameAndFraction(*this, index);
  }
  OnClientStateChanged().Notify(index);
  UpdateDiscordStatus(OnlinePlayersCount(), GameTextOrEmpty("[Common_Strings].MultiPlayer"));
  // He is waited for, not gone: told as the host tells it. "Left" is for one who left (LobbyKick).
  TGlobal::ShowErrorMessageAsync(
      LobbyIPClientCpp::KeyTextWith("[Window_ErrorMsg].Multiplayer_PlayerDisconnected", names.first, names.second), nullptr);
}

void TLobbyIPClient::LobbyKickVoteBegin(const TFrame& AFrame) {
  const TLobbyKickVoteBegin message = TChunkMessage<TLobbyKickVoteBegin>(AFrame).Value;
  std::string text;
  std::int32_t index = -1;
  bool changed = false;
  {
    TLobbyReadLock lock(*this);
    index = FindIndex(message.PlayerID);
    if (index < 0 || index >= ClientInfoCount() || index >= PlayersCount()) {
      LogWithStack(this, "LobbyKickVoteBegin", Format("Unknown user %d ignored", message.PlayerID));
      return;
    }
    TClientClientStateInfo& info = ClientInfo(index);
    info.SetEndOfVote(static_cast<std::int32_t>(std::min<std::uint32_t>(message.Timer, DefaultKickVoteTimer)));
    info.FVote = message.AlreadyVoted;
    changed = StoreVoteState(index, message.AlreadyVoted ? TVoteState::vsVoted : TVoteState::vsActive);
    if (!message.AlreadyVoted)
      text = message.PlayerID == ID() ? GameTextOrEmpty("[Window_ErrorMsg].Multiplayer_StartKickYouPoll")
                                      : LobbyIPClientCpp::KeyTextWith("[Window_ErrorMsg].Multiplayer_StartKickPoll", PlayerName(index));
  }
  // Stored under the read lock, told once it is let go, as the host tells its votes.
  if (changed) OnClientStateChanged().Notify(index);
  if (!text.empty()) OnSystemMessage().Notify(text);
}

void TLobbyIPClient::LobbyKickVote(const TFrame& AFrame) {
  const TLobbyKickVote message = TChunkMessage<TLobbyKickVote>(AFrame).Value;
  std::int32_t index = -1;
  bool changed = false;
  {
    TLobbyReadLock lock(*this);
    index = FindIndex(message.PlayerID);
    if (index < 0 || index >= ClientInfoCount()) {
      LogWithStack(this, "LobbyKickVote", Format("Unknown user %d ignored", message.PlayerID));
      return;
    }
    ClientInfo(index).FVote = message.Vote;
    changed = StoreVoteState(index, TVoteState::vsVoted);
  }
  if (changed) OnClientStateChanged().Notify(index);
}

void TLobbyIPClient::LobbyKick(const TFrame& AFrame) {
  const TLobbyKickPlayerResult message = TChunkMessage<TLobbyKickPlayerResult>(AFrame).Value;
  std::int32_t index = -1;
  std::pair<std::string, std::string> names;
  {
    TLobbyReadLock lock(*this);
    index = FindIndex(message.PlayerID);
    if (index < 0 || index >= ClientInfoCount()) {
      LogWithStack(this, "LobbyKick", Format("Unknown user %d ignored", message.PlayerID));
      return;
    }
    names = LobbyIPClientCpp::NameAndFraction(*this, index);
  }
  SetVoteState(index, TVoteState::vsNone);
  if (message.PlayerID == ID()) {
    if (!message.IsKicked) {
      OnSystemMessage().Notify(GameTextOrEmpty("[Window_ErrorMsg].Multiplayer_YouNotKick"));
      return;
    }
    FKicked = true;
    if (message.IsSelfLeave) return;
    // A removal that crosses our own leave (the close has begun) is no news: he left himself.
    const bool leaving = Closing();
    RefusedByHost();
    if (!leaving) {
      OnSystemMessage().Notify(GameTextOrEmpty("[Window_ErrorMsg].Multiplayer_YouKick"));
      // In the lobby the host removes a player himself; in the game only a vote does.
      TGlobal::ShowErrorMessageAsync(
          GameTextOrEmpty(IsGameStarted() ? "[Other].Exception_23" : "[Window_ErrorMsg].Multiplayer_YouRemoved"), nullptr);
    }
    TThread::Queue(this, [this] { Close(); });
    return;
  }
  if (!message.IsKicked) {
    OnSystemMessage().Notify(LobbyIPClientCpp::KeyTextWith("[Window_ErrorMsg].Multiplayer_PlayerNotKick", names.first));
    return;
  }
  if (!message.IsSelfLeave)
    OnSystemMessage().Notify(LobbyIPClientCpp::KeyTextWith("[Window_ErrorMsg].Multiplayer_PlayerKick", names.first));
  else if (IsGameStarted())
    TGlobal::ShowErrorMessageAsync(PlayerLeftText(names.first, names.second), nullptr);
  // The host makes his leave once, whichever removal took him out (it may wait for a turn's
  // end, or never come in a game that ended); the saves leave him out from here, as the host's do.
  if (IsGameStarted() && !GameEnded()) ClientInfo(index).FLeaveDecided = true;
  SetClientState(index, TClientState::psOffline);
  UpdateDiscordStatus(OnlinePlayersCount(), GameTextOrEmpty("[Common_Strings].MultiPlayer"));
}

// --- the game --------------------------------------------------------------------------------

void TLobbyIPClient::WakeLoader() {
  { std::lock_guard lock(FLoaderLock); }
  FLoaderChanged.notify_all();
}

void TLobbyIPClient::DropLoader() { delete FLoader.exchange(nullptr); }

void TLobbyIPClient::AwaitGameSource() {
  std::unique_lock lock(FLoaderLock);
  while (!FLoader.load()) {
    // A close ends the beginning without a message; a lost connection is told here when the
    // loss is noticed before the connection's own end tells it (each tells it once).
    if (TGameEngine::GameClosing() || Destroing() || Closing()) throw EAbort();
    if (!IsConnected()) {
      TellHostLost();
      throw EAbort();
    }
    FLoaderChanged.wait_for(lock, std::chrono::milliseconds(100));
  }
}

std::unique_ptr<TGameStream> TLobbyIPClient::GetGameLoader() {
  std::unique_ptr<TGameStream> reader(FLoader.exchange(nullptr));
  // A close or a lost connection dropped it meanwhile.
  if (!reader) throw EAbort();
  SetIsNewGame(false);
  // The state is taken: the connection thread reads the host's events on.
  WakeLoader();
  return reader;
}

void TLobbyIPClient::InternalBeginGame() {
  // The beginning holds the lobby: the connection thread may read the host's frames on.
  WakeLoader();
  OnPlayerFractionChanged().Unsubscribe(this, &TLobbyIPClient::ClientOnPlayerFractionChanged);
  try {
    TNetworkLobby::InternalBeginGame();
  } catch (const EAbort&) {
    // The scenario is loaded by now but no state: a game half made must not outlive the abort.
    TGameEngine::FreeGame();
    throw;
  }
  SetActivePlayer(GetMyIndex());
  if (TGameHistoryLog* events = TGameEngine::Events()) events->UpdateGameLog(false, true);
  DebugGameBegin();
}

void TLobbyIPClient::AfterGameBegin() {
  // The state's fraction is set before the host's events may run (the base resumes their
  // queue), so a turn they start is never set back.
  bool open = false;
  {
    TLobbyWriteLock lock(*this, "AfterGameBegin");
    TGameEngine::RunningGame().SetActiveFraction(FStartFraction.load());
    open = TurnIsOpen(FStartFraction.load());
  }
  TNetworkLobby::AfterGameBegin();
  // A save the host made after his end of turn, before the next start, holds his turn over: the
  // host's next start follows, and the turn it gives starts then.
  if (open && GetActivePlayerFraction() == FStartFraction.load()) TThread::Queue(this, [] { TGlobal::PlayerActivation(); });
}

void TLobbyIPClient::InitCustomEvents() {
  // A client follows the host's turn cycle: its variants decide nothing.
  TEventFactory& factory = GetEventFactory();
  factory.OverrideEvent<TFractionStartDayBase, TFractionStartDayClient>();
  factory.OverrideEvent<TFractionEndRoundEventBase, TFractionEndRoundEventClient>();
  factory.OverrideEvent<TEndRoundEventBase, TEndRoundEventClient>();
}

void TLobbyIPClient::InternalGameEnd() {
  TV_ASSERT(TThread::IsMainThread(), "Вызывать только из UI потока");
  if (!TGameEngine::Game()) return;
  if (const std::unique_ptr<TGameEndEventBase> end = CalculateGameEnd()) {
    end->AutoPlay();
    return;
  }
  if (GameEnded()) throw Exception("Сервер сообщил о завершении игры, но не удалось вычислить результат игры!");
}

void TLobbyIPClient::SetCampaign(const std::string& ACampaignName, const std::string& AScenarioName) {
  TNetworkLobby::SetCampaign(ACampaignName, AScenarioName);
  if (!ACampaignName.empty()) UpdateDiscordStatus(PlayersCount(), GameTextOrEmpty("[Common_Strings].MultiPlayer"));
}

std::unique_ptr<TClientStateInfo> TLobbyIPClient::GenerateClientInfo(std::int32_t AIndex) {
  return std::make_unique<TClientClientStateInfo>(AIndex, *this);
}

void TLobbyIPClient::InternalAddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, const TThreadMethod& AOnClose) {
  TNetworkLobby::InternalAddAndProcessEvent(std::move(AEvent), AOnClose);
  FSyncChecker.CheckErrors(EventIdGenerator());
}

bool TLobbyIPClient::ProcessNetworkEvent(std::unique_ptr<TGameEvent>& AEvent) {
  // The host grows the ideologies once the round's world events are in, before its later
  // steps' events (desertion reads the ideology): the same point of the sequence here.
  if (FRoundStepsDue && LobbyIPClientCpp::IsLateRoundEvent(*AEvent)) {
    FRoundStepsDue = false;
    TEndRoundEventBase::InternalSetLiveStatusFraction(*this);
    TEndRoundEventBase::EndRoundChangePercentIdeology(*this);
  }
  const bool applied = TNetworkLobby::ProcessNetworkEvent(AEvent);
  FSyncChecker.CheckErrors(EventIdGenerator());
  return applied;
}

void TLobbyIPClient::RegisterCheatError(std::int64_t AEventID) { FSyncChecker.RegisterCheatError(AEventID); }

void TLobbyIPClient::RetranslateNetworkEvent(TGameEvent& AEvent) {
  LogOutputDebug(this, "RetranslateNetworkEvent", Format("Event id: %d, type: %s", AEvent.Id(), AEvent.ClassName()));
  // While we rejoin, an event is applied to the game the host's replaces, never to the host's:
  // sent on the new connection, the host would apply what our game then lacks.
  if (FKicked || FRejoining) return;
  std::vector<std::uint8_t> payload;
  {
    TLobbyReadLock lock(*this);
    payload = WriteGameEventPayload(AEvent);
  }
  if (payload.size() <= MaxPayloadSize) SendToHost(LOBBY_GameEvent, payload);
}

void TLobbyIPClient::DoPing() { SendToHost(LOBBY_Ping); }

void TLobbyIPClient::ProcessClose() {
  // A host that refused, removed or banned us is owed no farewell.
  const bool farewell = !FKicked && !FHostRefused && FLobbyInitialized && SendToHost(LOBBY_Leave);
  // The lobby's task thread may be reconnecting through the connector: the reconnection
  // running ends, and none queued touches it, before the connector goes. The host's frames are
  // read meanwhile: what it answers the farewell (a removal, its own leave) tells a player who
  // leaves nothing.
  FConnectorGoing = true;
  WakeLoader();
  ClearTasks(true);
  // The farewell's connection ends once the farewell is written out, which it is by now unless
  // the host takes nothing; nothing more is read. Nobody waits for the host's answer.
  if (farewell) {
    // The end asked for here is no error: its report is silenced before the close can come.
    {
      std::lock_guard lock(FThreadLock);
      if (FClientThread) FClientThread->SetOnError(nullptr);
    }
    FDispatcher->CloseAfterSent(TConnectionData::TClock::now() + FarewellLinger);
  }
  FAutoConnector.reset();
  DropClientThread(farewell);
  const std::int32_t mine = FindIndex(ID());
  for (std::int32_t i = 0; i < ClientInfoCount(); ++i)
    if (i != mine) SetClientState(i, TClientState::psOffline);
  OnClientStateChanged().Clear();
  TNetworkLobby::ProcessClose();
}

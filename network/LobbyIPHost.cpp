#include "network/LobbyIPHost.h"

#include <algorithm>
#include <random>
#include <thread>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/SavePreview.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "core/Format.h"
#include "core/MemoryResource.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "network/LobbyRefusals.h"
#include "network/NetworkEvents.h"
#include "network/SteamTransport.h"
#include "network/TcpTransport.h"
#include "services/DebugUtils.h"
#include "services/Global.h"

namespace LobbyIPHostCpp {

std::string Nickname() { return TEngineSettings::GetEngineSettingsStr("Stats", "Nickname-Player-1", ""); }

// Raised by admission: its text goes back to the peer.
TV_DECLARE_EXCEPTION(ERefusal, Exception);

// The slot's index whose fraction is AFraction, or -1; under the read lock.
std::int32_t SlotOfFraction(TLobbyBase& ALobby, std::int32_t AFraction) {
  for (std::int32_t i = 0; i < ALobby.PlayersCount(); ++i)
    if (ALobby.PlayerFraction(i) == AFraction) return i;
  return -1;
}

// Under the read lock: a person on another machine plays the turn that is open, and neither his
// end of turn nor his leave has been applied, so a leave of fraction ALeaver must wait. His
// actions are numbered on his machine from the count he has, and may be on their way: an event
// the host made by itself now would take one of their identifiers. That holds whether or not
// his link still stands: what he sent before it broke, or before his goodbye, waits in the
// network queue, and may follow the leave of another player decided earlier. Not so for his own
// leave (it comes behind what he sent), the host's own player, the computer (a fraction of no
// slot, or a turn whose start gave it the computer), a player whose leave was applied (the gate
// drops what he sends after it), nor a turn already ended (its fraction stays the current one
// until the next start, which the host makes).
bool ClientPersonHasTheTurn(TNetworkLobby& ALobby, std::int32_t ALeaver) {
  const std::int32_t current = TGameEngine::RunningGame().CurrentFraction();
  if (current < 0 || current == ALeaver) return false;
  const std::int32_t slot = SlotOfFraction(ALobby, current);
  if (slot < 0 || slot == ALobby.FindIndex(0) || slot >= ALobby.ClientInfoCount()) return false;
  if (ALobby.ClientStateInfo(slot).FLeft.load()) return false;
  return !ALobby.ComputerPlays(current) && TurnIsOpen(current);
}

// The player of the action AEvent has left (his leave was applied): the action goes nowhere.
// Under the read lock.
bool ActorLeft(TNetworkLobby& ALobby, const TGameEvent& AEvent) {
  const auto* action = dynamic_cast<const TOnePlayerEvent*>(&AEvent);
  if (!action || !action->EventCreator()) return false;
  const std::int32_t slot = SlotOfFraction(ALobby, action->EventCreator()->FractionIndex());
  return slot >= 0 && slot < ALobby.ClientInfoCount() && ALobby.ClientStateInfo(slot).FLeft.load();
}

// The leave of fraction AFraction's player.
std::unique_ptr<TPlayerDisconnectEvent> LeaveOf(std::int32_t AFraction) {
  auto event = GetEventFactory().CreateEvent<TPlayerDisconnectEvent>();
  event->SetFractionIndex(AFraction);
  return event;
}

// Whether a change of one client may be taken now: ALast (its last one, ms) is at least
// AInterval before ANow, and it becomes ANow.
bool TakeChangeTurn(std::atomic<std::int64_t>& ALast, std::int64_t ANow, std::int64_t AInterval) {
  std::int64_t last = ALast.load();
  while (last == INT64_MIN || ANow - last >= AInterval)
    if (ALast.compare_exchange_weak(last, ANow)) return true;
  return false;
}

}  // namespace LobbyIPHostCpp

namespace LobbyIPHostCpp {

std::atomic<std::size_t> gSaveDataLimit{MaxSaveDataSize};

// The player groups (fraction indexes) that own no zone in the mounted save's game.
std::vector<std::int32_t> GroupsBeatenInSave(const TScenarioSettingsInfo& AConstants) {
  TIniReader main(":active:\\main.ini");
  const std::vector<bool> owning = GroupsOwningZones(main, AConstants.PlayerGroups());
  std::vector<std::int32_t> beaten;
  for (std::size_t i = 0; i < owning.size(); ++i)
    if (!owning[i]) beaten.push_back(static_cast<std::int32_t>(i));
  return beaten;
}

}  // namespace LobbyIPHostCpp

ESaveDataTooLarge::ESaveDataTooLarge(std::size_t ASize, std::size_t ALimit)
    : Exception(GameText("[Window_ErrorMsg].Multiplayer_SaveTooLarge")), FSize(ASize), FLimit(ALimit) {}

void SetSaveDataLimit(std::size_t AValue) { LobbyIPHostCpp::gSaveDataLimit = std::min(AValue, MaxSaveDataSize); }

std::size_t SaveDataLimit() { return LobbyIPHostCpp::gSaveDataLimit.load(); }

// --- the ban list ----------------------------------------------------------------------------

void TBanList::Add(const std::string& AIdentificator) {
  std::lock_guard lock(FLock);
  if (std::find(FItems.begin(), FItems.end(), AIdentificator) == FItems.end()) FItems.push_back(AIdentificator);
}

bool TBanList::Contains(const std::string& AIdentificator) const {
  std::lock_guard lock(FLock);
  return std::find(FItems.begin(), FItems.end(), AIdentificator) != FItems.end();
}

TBanList& GetBannedList() {
  static TBanList list;
  return list;
}

std::string PeerIdentity(const std::string& AIdentificator) {
  if (AIdentificator.starts_with('[')) {
    const std::size_t end = AIdentificator.find(']');
    return end == std::string::npos ? AIdentificator : AIdentificator.substr(1, end - 1);
  }
  const std::size_t colon = AIdentificator.find(':');
  // One colon: IPv4 with its port; a Steam identity has none.
  if (colon != std::string::npos && AIdentificator.find(':', colon + 1) == std::string::npos)
    return AIdentificator.substr(0, colon);
  return AIdentificator;
}

// --- slot states -----------------------------------------------------------------------------

std::shared_ptr<TLobbyIPHost::TClientData> TLobbyIPHost::TServerClientStateInfo::Connection() const {
  std::lock_guard lock(FLock);
  return FConnection;
}

void TLobbyIPHost::TServerClientStateInfo::SetConnection(std::shared_ptr<TClientData> AValue) {
  std::lock_guard lock(FLock);
  FConnection = std::move(AValue);
}

void TLobbyIPHost::TServerClientStateInfo::SetPeer(std::string AValue) {
  std::lock_guard lock(FLock);
  FPeer = std::move(AValue);
}

TLobbyIPHost::TServerClientStateInfo::TServerClientStateInfo(std::int32_t AIndex, const TNetworkLobby& AOwner)
    : TClientStateInfo(AIndex), FOwner(AOwner) {
  Reset();
}

void TLobbyIPHost::TServerClientStateInfo::Reset() {
  const std::int64_t now = FOwner.Clock().NowMs();
  std::lock_guard lock(FLock);
  FConnection.reset();
  FPeer.clear();
  // As if the last vote began a minute ago and the last window half a minute ago: both over.
  FLastKickTime = now - 2 * DefaultKickVoteTimer * 1000;
  FLastDisconnectTime = now - DefaultReconnectTimer * 1000;
  FClientKickVotes.assign(8, false);
}

std::int32_t TLobbyIPHost::TServerClientStateInfo::GetKickVoteTime() const {
  const std::int64_t now = FOwner.Clock().NowMs();
  std::lock_guard lock(FLock);
  return DefaultKickVoteTimer - WholeSeconds(now - FLastKickTime);
}

std::int32_t TLobbyIPHost::TServerClientStateInfo::GetReconnectionTime() const {
  const std::int64_t now = FOwner.Clock().NowMs();
  std::lock_guard lock(FLock);
  return DefaultReconnectTimer - WholeSeconds(now - FLastDisconnectTime);
}

std::int32_t TLobbyIPHost::TServerClientStateInfo::GetActualTime() const {
  if (FClientState.load() == TClientState::psReconecting && FVoteState.load() == TVoteState::vsNone)
    return GetReconnectionTime();
  return GetKickVoteTime();
}

void TLobbyIPHost::TServerClientStateInfo::BeginVote(std::int32_t AIndex) {
  const std::int64_t now = FOwner.Clock().NowMs();
  std::lock_guard lock(FLock);
  FClientKickVotes.assign(8, false);
  if (AIndex >= 0 && AIndex < 8) FClientKickVotes[AIndex] = true;
  FLastKickTime = now;
}

void TLobbyIPHost::TServerClientStateInfo::SetVote(bool AKick, std::int32_t AIndex) {
  std::lock_guard lock(FLock);
  if (AIndex >= 0 && AIndex < 8) FClientKickVotes[AIndex] = AKick;
}

bool TLobbyIPHost::TServerClientStateInfo::Vote(std::int32_t AIndex) const {
  std::lock_guard lock(FLock);
  return AIndex >= 0 && AIndex < 8 && FClientKickVotes[AIndex];
}

std::int32_t TLobbyIPHost::TServerClientStateInfo::YesVotes(std::int32_t APlayers) const {
  std::lock_guard lock(FLock);
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < APlayers && i < 8; ++i)
    if (FClientKickVotes[i]) ++count;
  return count;
}

std::int32_t TLobbyIPHost::TServerClientStateInfo::BeginDisconnect() {
  const std::int64_t now = FOwner.Clock().NowMs();
  std::lock_guard lock(FLock);
  // Counted in 64 bits: however long ago the last window was, only one under 30 s runs on.
  const std::int64_t passed = WholeSeconds(now - FLastDisconnectTime);
  if (passed >= 0 && passed < DefaultReconnectTimer) {
    FLastDisconnectTime = now - passed * 1000;
    return DefaultReconnectTimer - static_cast<std::int32_t>(passed);
  }
  FLastDisconnectTime = now;
  return DefaultReconnectTimer;
}

std::string TLobbyIPHost::TServerClientStateInfo::Peer() const {
  std::lock_guard lock(FLock);
  return FPeer;
}

// --- one client's connection -----------------------------------------------------------------

TLobbyIPHost::TClientData::TClientData(TLobbyIPHost& AOwner, std::string AIdentificator, TConnectionData&)
    : FOwner(AOwner), FIdentificator(std::move(AIdentificator)) {
  SetHandler(LOBBY_Ping, &TClientData::LobbyPing);
  SetHandler(LOBBY_Pong, [](const TFrame&) {});
  SetHandler(LOBBY_Connected, &TClientData::LobbyConnected);
  Guard(LOBBY_ChangePlayerName, &TClientData::LobbyPlayerChangeName);
  Guard(LOBBY_ChangePlayerFraction, &TClientData::LobbyPlayerChangeFraction);
  Guard(LOBBY_ResposeToServerRegisterError, &TClientData::LobbyResposeToServerRegisterError);
  Guard(LOBBY_GameEvent, &TClientData::LobbyGameEvent);
  Guard(LOBBY_ClientRegisterError, &TClientData::LobbyClientRegisterError);
  Guard(LOBBY_Leave, &TClientData::LobbyLeave);
  Guard(LOBBY_KickVote, &TClientData::LobbyKickVote);
  Guard(LOBBY_ChatMessage, &TClientData::LobbyChatMessage);
}

void TLobbyIPHost::TClientData::Guard(std::uint16_t AEvent, void (TClientData::*AHandler)(const TFrame&)) {
  TClientData* self = this;
  SetHandler(AEvent, [self, AHandler](const TFrame& AFrame) {
    if (self->Admitted(AFrame)) (self->*AHandler)(AFrame);
  });
}

bool TLobbyIPHost::TClientData::Admitted(const TFrame& AFrame) {
  // A closing host takes nothing more: what a handler queued would outlive the connections.
  if (FOwner.FClosing) return false;
  if (PlayerIndex() >= 0 && !Refused()) return true;
  LogWithStack(&FOwner, "ProcessData", Format("Frame %d from %s dropped: not admitted", int{AFrame._Type}, FIdentificator));
  return false;
}

void TLobbyIPHost::TClientData::DefaultHandler(const TFrame& AFrame) {
  LogWithStack(&FOwner, "ProcessData", Format("Frame %d from %s dropped: not a client's message", int{AFrame._Type}, FIdentificator));
}

void TLobbyIPHost::TClientData::SendError(const std::string& AMessage) { Send(LOBBY_Error, TLobbyRawData{AMessage}); }

void TLobbyIPHost::TClientData::Refuse(const std::string& AMessage) {
  if (FRefused.exchange(true)) return;
  if (!AMessage.empty()) SendError(AMessage);
  CloseAfterSent(TConnectionData::TClock::now() + RefusalLinger);
}

void TLobbyIPHost::TClientData::LobbyPing(const TFrame&) { Send(LOBBY_Pong); }

void TLobbyIPHost::TClientData::LobbyConnected(const TFrame& AFrame) {
  if (FOwner.FClosing) return;
  if (PlayerIndex() >= 0 || Refused()) {
    LogWithStack(&FOwner, "LobbyConnected", Format("A second introduction from %s ignored", FIdentificator));
    return;
  }
  const TLobbyConnected message = TChunkMessage<TLobbyConnected>(AFrame).Value;
  bool rejoin = false;
  try {
    TLobbyWriteLock lock(FOwner, "LobbyConnected");
    rejoin = FOwner.InitializeConnection(*this, message.Name, message.UserID);
  } catch (const Exception& e) {
    LogWithStack(&FOwner, "LobbyConnected", e.Message());
    SetPlayerIndex(-1);
    Refuse(e.Message());
    // A slot filled before the error was emptied again; the others see the list as it is.
    FOwner.UpdateAllPlayers();
    return;
  }
  FOwner.FullPlayerChange();
  if (rejoin) FOwner.Reconnection(message.UserID);
}

void TLobbyIPHost::TClientData::LobbyPlayerChangeName(const TFrame& AFrame) {
  const TLobbyChangePlayerName message = TChunkMessage<TLobbyChangePlayerName>(AFrame).Value;
  // Names are chosen before the game; each rename goes out to everyone, so one client gets
  // one at a time.
  const char* refusal = nullptr;
  if (FOwner.IsGameStarted())
    refusal = "the game runs";
  else if (!LobbyIPHostCpp::TakeChangeTurn(FLastRename, FOwner.Clock().NowMs(), MinPeerChangeInterval.count()))
    refusal = "too soon after the last one";
  if (refusal) {
    LogWithStack(&FOwner, "LobbyPlayerChangeName", Format("Rename of slot %d dropped: %s", PlayerIndex(), refusal));
    return;
  }
  TLobbyWriteLock lock(FOwner, "LobbyPlayerChangeName");
  const std::int32_t index = PlayerIndex();
  if (index < 0 || index >= FOwner.PlayersCount() || FOwner.IsGameStarted()) return;
  // The sender's own slot, whatever identifier the message names.
  FOwner.SetPlayerName(index, message.Name);
}

void TLobbyIPHost::TClientData::LobbyPlayerChangeFraction(const TFrame& AFrame) {
  const TLobbyChangePlayerFraction message = TChunkMessage<TLobbyChangePlayerFraction>(AFrame).Value;
  const std::int32_t index = PlayerIndex();
  if (index < 0) return;
  bool valid = false;
  {
    // The limit is the loaded scenario's, which a beginning game replaces under the write lock.
    TLobbyReadLock lock(FOwner);
    valid = message.SelectedFraction >= -2 && message.SelectedFraction < FOwner.FractionsLimit();
  }
  // A fraction taken is announced to everyone by the fraction broadcast; one client gets one
  // change at a time, and one too soon is answered like a refused one.
  if (valid && FOwner.IsNewGame() && LobbyIPHostCpp::TakeChangeTurn(FLastFractionChange, FOwner.Clock().NowMs(), MinPeerChangeInterval.count()) &&
      FOwner.TrySetPlayerFraction(index, message.SelectedFraction))
    return;
  LogWithStack(&FOwner, "LobbyPlayerChangeFraction", Format("Fraction %d refused to slot %d", message.SelectedFraction, index));
  TLobbyChangePlayerFraction own;
  {
    TLobbyReadLock lock(FOwner);
    if (index >= FOwner.PlayersCount()) return;
    own.UserID = FOwner.GetConnectionInfo(index).FUserID.load();
    own.SelectedFraction = FOwner.PlayerFraction(index);
  }
  Send(LOBBY_ChangePlayerFraction, own);
}

void TLobbyIPHost::TClientData::LobbyGameEvent(const TFrame& AFrame) {
  if (FOwner.Destroing() || FOwner.FClosing) return;
  const std::int32_t index = PlayerIndex();
  std::unique_ptr<TBaseEvent> read;
  std::int64_t inflated = 0;
  std::string refusal;
  {
    TLobbyReadLock lock(FOwner);
    const TGameData* game = TGameEngine::Game();
    if (!FOwner.IsGameStarted() || !game) {
      refusal = "the game does not run";
    } else if (FOwner.GetClientState(index) != TClientState::psOnline) {
      refusal = "the slot is not online";
    } else {
      read = ReadGameEventPayload(AFrame.Payload(), &inflated);
      const auto* action = dynamic_cast<const TOnePlayerEvent*>(read.get());
      if (!read) {
        refusal = "an event of an unknown kind";
      } else if (!action) {
        // A client may only act; the host shows the first such event of a connection.
        if (!FWrongEventShown.exchange(true))
          TGlobal::ShowErrorMessageAsync(Format("Пришло от клиента не верное событие - %s!", read->ClassName()), nullptr);
        refusal = Format("a %s is not a player's action", read->ClassName());
      } else if (const TFractionData* creator = action->EventCreator();
                 !creator || index >= FOwner.PlayersCount() || FOwner.PlayerFraction(index) < 0 ||
                 creator->FractionIndex() != FOwner.PlayerFraction(index)) {
        refusal = "an action of another fraction";
      } else if (action->ProcessedEvent()) {
        refusal = "an event marked as applied";
      } else if (action->EventStep() != game->CurrentStep()) {
        refusal = Format("an event of day %d on day %d", action->EventStep(), game->CurrentStep());
      }
    }
  }
  if (!refusal.empty()) {
    LogWithStack(&FOwner, "LobbyGameEvent", Format("Event of slot %d dropped: %s", index, refusal));
    return;
  }
  auto* event = static_cast<TGameEvent*>(read.release());
  LogWithStack(&FOwner, "LobbyGameEvent", Format("Event id: %d, type: %s", event->Id(), event->ClassName()));
  if (FOwner.NetworkQueue().Add(std::unique_ptr<TGameEvent>(event), FBacklog, inflated)) return;
  // More waiting than any honest client sends: the client goes, and may come back.
  LogWithStack(&FOwner, "LobbyGameEvent", Format("Slot %d sends more events than the host takes: its connection closes", index));
  CloseAfterSent(TConnectionData::TClock::now());
}

void TLobbyIPHost::TClientData::LobbyClientRegisterError(const TFrame& AFrame) {
  const TLobbyRegisterError message = TChunkMessage<TLobbyRegisterError>(AFrame).Value;
  if (!FOwner.Arbiter().ClientReport(PlayerIndex(), message.ErrorEventID))
    LogWithStack(&FOwner, "LobbyClientRegisterError",
                 Format("Report of slot %d about event %d dropped", PlayerIndex(), message.ErrorEventID));
}

void TLobbyIPHost::TClientData::LobbyResposeToServerRegisterError(const TFrame& AFrame) {
  const TLobbyUseOfCheatsIsRegistered message = TChunkMessage<TLobbyUseOfCheatsIsRegistered>(AFrame).Value;
  FOwner.Arbiter().ClientAnswer(PlayerIndex(), message);
}

void TLobbyIPHost::TClientData::LobbyLeave(const TFrame&) {
  const std::int32_t index = PlayerIndex();
  LogWithStack(&FOwner, "LobbyLeave", Format("LobbyLeave: (%d) %p", index, static_cast<const void*>(this)));
  if (FOwner.IsGameStarted() && index >= 0 && FOwner.GetClientState(index) != TClientState::psOffline) {
    std::string name, fraction;
    {
      TLobbyReadLock lock(FOwner);
      if (index < FOwner.PlayersCount()) {
        name = FOwner.PlayerName(index);
        const TGameData* game = TGameEngine::Game();
        const std::int32_t own = FOwner.PlayerFraction(index);
        if (game && own >= 0 && own < game->GetFractionsCount()) fraction = game->GetFractionData(own)->Info().Name();
      }
    }
    // Out as one who left by himself; his turn ends when it is his.
    FOwner.DoKickPlayer(index, true);
    TGlobal::ShowErrorMessageAsync(PlayerLeftText(name, fraction), nullptr);
  }
  // The slot is freed (before the game) when the transport has closed the connection.
  Refuse("");
}

void TLobbyIPHost::TClientData::LobbyChatMessage(const TFrame& AFrame) {
  const TLobbyChatMessage message = TChunkMessage<TLobbyChatMessage>(AFrame).Value;
  const std::int32_t index = PlayerIndex();
  // The sender is the connection's player, whatever identifier the message names.
  std::string refusal;
  if (FOwner.GetClientState(index) != TClientState::psOnline)
    refusal = "the slot is not online";
  else if (!FOwner.IsChatChannel(message.ChatID))
    refusal = Format("no channel %d", message.ChatID);
  else if (!FOwner.TakeChatTurn(index))
    refusal = "too soon after the last one";
  if (!refusal.empty()) {
    LogWithStack(&FOwner, "LobbyChatMessage", Format("Message of slot %d dropped: %s", index, refusal));
    return;
  }
  FOwner.AddChatMessage(index, message.ChatID, CutChatMessage(message.ChatMessage));
}

void TLobbyIPHost::TClientData::LobbyKickVote(const TFrame& AFrame) {
  const TLobbyKickVote message = TChunkMessage<TLobbyKickVote>(AFrame).Value;
  const std::int32_t about = FOwner.FindIndex(message.PlayerID);
  if (about >= 0 && FOwner.TryKickPlayerByPlayer(about, PlayerIndex(), message.Vote)) {
    Send(LOBBY_KickVote, TLobbyKickVote{0, message.PlayerID, message.Vote});
    return;
  }
  LogWithStack(&FOwner, "LobbyKickVote", "Клиенту не удалось проголосовать.");
}

// --- the lobby -------------------------------------------------------------------------------

TLobbyIPHost::TLobbyIPHost(TDiscordWrapper* ADiscord, const TConnectionList* AConnections, std::uint16_t APort)
    : TNetworkLobby(8, ADiscord), FPort(APort) {
  if (AConnections)
    for (const TAddressInfo& address : AConnections->NetworkInterfaces()) FFullConnectionsList.AddNetworkInterface(address);
  FFullConnectionsList.SetPort(APort);
  LogWithStack(this, "Create", "Create");
}

TLobbyIPHost::~TLobbyIPHost() = default;

void TLobbyIPHost::ServerFakeIPReady(const std::string& AAddress) { FIsSteamReady = true; }

void TLobbyIPHost::Reconnection(std::int64_t AUserID) {
  const std::int32_t index = FindIndex(AUserID);
  const std::shared_ptr<TClientData> connection = index >= 0 ? GetActiveConnection(index) : nullptr;
  if (!connection) return;
  // Nothing is relayed or applied from the packing of the game until the slot is online: an
  // event in between would be neither in the game sent nor sent after it. The queues may
  // still run here (the pause of the break waits on the task thread), and pausing waits for
  // the event in progress, which is relayed before it is applied.
  NetworkQueue().Hold(THold::hReconnection);
  EventQueue().Hold(THold::hReconnection);
  bool online = false;
  std::optional<std::string> unpacked;
  std::string refusal;  // what the player is told when its game cannot be packed
  std::size_t dropped = 0;
  try {
    std::vector<std::uint8_t> save;
    try {
      TLobbyReadLock lock(*this);
      save = PrepareSaveData();
      // What the player did before its connection broke and the host has not applied yet is
      // not in this game, and the host sends no player its own actions: its game would miss
      // them. Dropped, as if they had been lost on the way, it plays them again from the game
      // it gets. Sending them on instead would race the turn it takes again meanwhile.
      if (index < PlayersCount()) dropped = NetworkQueue().DropActionsOf(PlayerFraction(index));
    } catch (const ESaveDataTooLarge& e) {
      unpacked = e.Message();
      const std::int64_t sizes[] = {static_cast<std::int64_t>(e.Size()), static_cast<std::int64_t>(e.Limit())};
      refusal = RefusalWire(RefusalRejoinTooLarge, sizes);
    } catch (const Exception& e) {
      unpacked = e.Message();
      refusal = RefusalWire(RefusalRejoinFailed);
    }
    if (dropped > 0)
      LogWithStack(this, "Reconnection", Format("%d actions of slot %d not applied before its game was packed dropped",
                                                static_cast<std::int64_t>(dropped), index));
    if (!unpacked) {
      SaveDataPrepared(index);
      connection->Send(LOBBY_SaveData, save.data(), save.size());
      // Online only while this connection still holds the slot: one that dropped meanwhile
      // left it reconnecting.
      TLobbyWriteLock lock(*this, "Reconnection");
      TServerClientStateInfo& info = GetConnectionInfo(index);
      online = info.Connection() == connection && info.FClientState.load() == TClientState::psReconecting;
      if (online) info.FClientState = TClientState::psOnline;
    }
  } catch (...) {
    EventQueue().Release(THold::hReconnection);
    NetworkQueue().Release(THold::hReconnection);
    throw;
  }
  EventQueue().Release(THold::hReconnection);
  NetworkQueue().Release(THold::hReconnection);
  if (unpacked) {
    RefuseRejoin(index, *connection, *unpacked, refusal);
    return;
  }
  if (online) OnClientStateChanged().Notify(index);
  UpdateAllPlayers();
  EnsureNotPaused();
}

void TLobbyIPHost::RefuseRejoin(std::int32_t AIndex, TClientData& AConnection, const std::string& AReason,
                                const std::string& ARefusal) {
  LogWithStack(this, "Reconnection", Format("The game of slot %d cannot be sent: %s", AIndex, AReason));
  std::string name, fraction;
  {
    TLobbyReadLock lock(*this);
    if (AIndex < PlayersCount()) {
      name = PlayerName(AIndex);
      const TGameData* game = TGameEngine::Game();
      const std::int32_t own = PlayerFraction(AIndex);
      if (game && own >= 0 && own < game->GetFractionsCount()) fraction = game->GetFractionData(own)->Info().Name();
    }
  }
  // The player is told why before its connection goes; the others see it leave, and the
  // computer takes its fraction as for anyone who did not come back. Its turn, if it is
  // running, ends, and the game goes on. Refused in the step that takes the slot out; a
  // connection that dropped before it is no longer the slot's, and only closes.
  DoKickPlayer(AIndex, true, &ARefusal);
  AConnection.Refuse(ARefusal);
  const TFormatArg args[] = {TFormatArg(name), TFormatArg(fraction)};
  TGlobal::ShowErrorMessageAsync(KeyText("[Window_ErrorMsg].Multiplayer_PlayerRejoinTooLarge", args), nullptr);
}

void TLobbyIPHost::BeginLobbyInit(const TGameSaveData* AGameSave) {
  TV_ASSERT(FListeners.empty() && !FListenerSteam, "TLobbyIPHost нельзя использовать дважды!");
  // The lobby screen's Back closes the lobby and leaves it installed; the scenario's Next opens
  // it again. What the last opening left goes: its close refused every connection, its players'
  // chat times would hold back the new players in their slots, and its Steam listener's
  // address is not the next one's (which tells its own).
  FClosing = false;
  std::erase_if(FFullConnectionsList.NetworkInterfaces(), [](const TAddressInfo& AAddress) {
    return AAddress.AddressType == TAddressInfo::TAddressType::atSteam;
  });
  {
    std::lock_guard lock(FChatTimesLock);
    FChatTimes.fill(std::nullopt);
  }
  {
    std::lock_guard lock(FPendingLock);
    FPending.clear();
  }
  {
    std::lock_guard lock(FHeldLeavesLock);
    FHeldLeaves.clear();
  }
  TNetworkLobby::BeginLobbyInit(AGameSave);
  const TScenarioSettingsInfo* constants = TGameEngine::ScenarioSettings();
  TV_ASSERT(constants, "No scenario is chosen");
  Prepare(constants->NewGameDefaults());
  std::vector<std::int32_t> beaten;
  if (AGameSave) beaten = LobbyIPHostCpp::GroupsBeatenInSave(*constants);
  {
    TLobbyWriteLock lock(*this, "BeginLobbyInit");
    FPlayerIndexes.clear();
    FPlayerIndexes[0] = 0;
    InitClientInfo();
    ClientStateInfo(0).FUserID = 0;
    ClientStateInfo(0).FClientState = TClientState::psOnline;
    FBeatenInSave = std::move(beaten);
    if (AGameSave) {
      Load(*AGameSave);
      SetMaxPlayersCount(static_cast<std::int32_t>(AGameSave->Fractions.size()));
      std::vector<std::string> names(AGameSave->Fractions.size());
      if (!names.empty()) names[0] = LobbyIPHostCpp::Nickname();
      InitPlayerList(names, AGameSave->Fractions);
    } else {
      const std::string names[] = {LobbyIPHostCpp::Nickname()};
      InitPlayerList(names, {});
    }
  }
  ResizeChat();
  SubscribeBroadcasts();
  UpdateDiscordStatus(PlayersCount(), GameTextOrEmpty("[Common_Strings].MultiPlayer"));
  FListeners = CreateHostListeners(FPort);
  for (const std::unique_ptr<TListenerThread>& listener : FListeners) {
    listener->LimitToThread = 10;
    listener->MinimumThreadsBalanced = 1;
    listener->CreateConnectionDispatcher = [this](const std::string& AAddress, TSocketConnection& AConnection) {
      return CreateConnectionDispatcher(AAddress, AConnection);
    };
    listener->AfterClientDisconnected = [this](TSocketConnection& AConnection) { ServerAfterClientDisconnected(AConnection); };
    listener->OnClientProcessError = [this](TSocketConnection& AConnection, TConnectionAction AAction) {
      ClientProcessError(AConnection, AAction);
    };
  }
  FIsSteamReady = !(SteamDispatcher && SteamDispatcher->IsSteamRunning());
  if (!FIsSteamReady) {
    FListenerSteam = std::make_unique<TSteamAPIServer>(*SteamDispatcher);
    FListenerSteam->CreateConnectionDispatcher = [this](const std::string& AId, TSteamConnection& AConnection) {
      return CreateConnectionDispatcher(AId, AConnection);
    };
    FListenerSteam->AfterClientDisconnected = [this](TSteamConnection& AConnection) { ServerAfterClientDisconnected(AConnection); };
    FListenerSteam->OnClientProcessError = [this](TSteamConnection& AConnection, TConnectionAction AAction) {
      ClientProcessError(AConnection, AAction);
    };
    FListenerSteam->OnFakeAddressReady = [this](const std::string& AAddress) { ServerFakeIPReady(AAddress); };
  }
  DoInitLobby();
  for (const std::unique_ptr<TListenerThread>& listener : FListeners) listener->Start();
  if (FListenerSteam) FListenerSteam->BeginListen();
  LogWithStack(this, "BeginLobbyInit", "BeginLobbyInit");
}

std::vector<std::uint16_t> TLobbyIPHost::ListenPorts() const {
  std::vector<std::uint16_t> ports;
  for (const std::unique_ptr<TListenerThread>& listener : FListeners) ports.push_back(listener->ListenPort());
  return ports;
}

bool TLobbyIPHost::BeatenInSave(std::int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= PlayersCount()) return false;
  const std::int32_t fraction = PlayerFraction(AIndex);
  return std::find(FBeatenInSave.begin(), FBeatenInSave.end(), fraction) != FBeatenInSave.end();
}

void TLobbyIPHost::SubscribeBroadcasts() {
  OnPlayerFractionChanged().Subscribe(this, &TLobbyIPHost::HostOnPlayerFractionChange);
  OnPlayerNameChanged().Subscribe(this, &TLobbyIPHost::HostOnPlayerNameChange);
  OnEnableRandomEvents().Subscribe(this, &TLobbyIPHost::HostOnScenarioSettingsChanged);
  OnEnableStoryEvents().Subscribe(this, &TLobbyIPHost::HostOnScenarioSettingsChanged);
  OnThroughAlliesMoveOption().Subscribe(this, &TLobbyIPHost::HostOnScenarioSettingsChanged);
  OnEnableBurst().Subscribe(this, &TLobbyIPHost::HostOnScenarioSettingsChanged);
  OnDifficultyChange().Subscribe(this, &TLobbyIPHost::HostOnScenarioSettingsChanged);
}

std::int64_t TLobbyIPHost::NewPlayerId() {
  // Unguessable, so no peer can name another's slot when it rejoins.
  static std::mutex lock;
  static std::random_device source("/dev/urandom");
  std::lock_guard guard(lock);
  while (true) {
    const std::uint64_t value = (static_cast<std::uint64_t>(source()) << 32) | source();
    const auto id = static_cast<std::int64_t>(value & 0x7FFF'FFFF'FFFF'FFFFull);
    if (id > 0 && !FPlayerIndexes.contains(id)) return id;
  }
}

std::shared_ptr<TMessageDispatcher> TLobbyIPHost::CreateConnectionDispatcher(const std::string& AIdentificator,
                                                                             TConnectionData& AConnection) {
  auto data = std::make_shared<TClientData>(*this, AIdentificator, AConnection);
  LogWithStack(this, "CreateConnectionDispatcher", Format("CreateConnectionDispatcher: %p", static_cast<const void*>(data.get())));
  bool room;
  {
    std::lock_guard lock(FPendingLock);
    std::erase_if(FPending, [](const std::weak_ptr<TClientData>& AItem) {
      const std::shared_ptr<TClientData> item = AItem.lock();
      return !item || item->PlayerIndex() >= 0 || item->Refused();
    });
    room = !FClosing && static_cast<std::int32_t>(FPending.size()) < MaxPendingConnections;
    if (room) FPending.push_back(data);
  }
  // The dispatcher is not bound yet: the connection itself is told.
  if (room) {
    AConnection.SetCloseDeadline(TConnectionData::TClock::now() + HandshakeTimeout());
  } else {
    data->Refuse("");
    AConnection.CloseAfterSent(TConnectionData::TClock::now());
  }
  return data;
}

bool TLobbyIPHost::InitializeConnection(TClientData& AData, const std::string& AName, std::int64_t AUserID) {
  TV_ASSERT(IsWriteLockedByCurrentThread(), "Admission holds the lobby's write lock");
  const std::string peer = PeerIdentity(AData.Identificator());
  if (GetBannedList().Contains(peer)) throw LobbyIPHostCpp::ERefusal(RefusalBanned.Wire);
  std::int32_t index = -1;
  std::int64_t id = AUserID;
  bool rejoin = false;
  if (IsGameStarted()) {
    const auto found = FPlayerIndexes.find(AUserID);
    // A rejoin counts only from the peer that had the slot.
    if (AUserID == 0 || found == FPlayerIndexes.end() || GetConnectionInfo(found->second).Peer() != peer)
      throw LobbyIPHostCpp::ERefusal(RefusalStarted.Wire);
    index = found->second;
    switch (GetClientState(index)) {
      case TClientState::psOffline: throw LobbyIPHostCpp::ERefusal(RefusalRemoved.Wire);
      case TClientState::psOnline: throw LobbyIPHostCpp::ERefusal(RefusalRetry.Wire);
      case TClientState::psReconecting: break;
    }
    rejoin = true;
    LogWithStack(this, "InitializeConnection", Format("Reconnection: (%d) %p", index, static_cast<const void*>(&AData)));
  } else {
    FUpdatePlayers = true;
    try {
      if (IsNewGame()) {
        if (PlayersCount() < MaxPlayersCount()) index = AddPlayer(AName);
      } else {
        for (std::int32_t i = 0; i < PlayersCount() && index < 0; ++i)
          if (GetClientState(i) == TClientState::psOffline && !BeatenInSave(i)) index = i;
        if (index >= 0) SetPlayerName(index, AName);
      }
    } catch (...) {
      FUpdatePlayers = false;
      throw;
    }
    FUpdatePlayers = false;
    if (index < 0) throw LobbyIPHostCpp::ERefusal(RefusalFull.Wire);
  }
  TServerClientStateInfo& info = GetConnectionInfo(index);
  const TClientState previous = info.FClientState.load();
  // Admission is all or nothing: an error from here on empties the slot again.
  try {
    if (!rejoin) {
      id = NewPlayerId();
      info.FUserID = id;
      info.FClientState = TClientState::psOnline;
      info.SetPeer(peer);
      FPlayerIndexes[id] = index;
      LogWithStack(this, "InitializeConnection", Format("New player: (%d) %p", index, static_cast<const void*>(&AData)));
    }
    info.SetConnection(AData.shared_from_this());
    AData.SetPlayerIndex(index);
    SendIntroduction(AData, id);
  } catch (...) {
    AData.SetPlayerIndex(-1);
    info.SetConnection(nullptr);
    info.FClientState = previous;
    if (!rejoin) {
      FPlayerIndexes.erase(info.FUserID.load());
      info.FUserID = -1;
      info.SetPeer("");
      FUpdatePlayers = true;
      try {
        if (IsNewGame())
          RemovePlayer(index);
        else
          SetPlayerName(index, "");
      } catch (...) {
        FUpdatePlayers = false;
        throw;
      }
      FUpdatePlayers = false;
    }
    throw;
  }
  AData.CancelCloseDeadline();
  return rejoin;
}

void TLobbyIPHost::SendIntroduction(TClientData& AData, std::int64_t AId) {
  TServerClientStateInfo& info = GetConnectionInfo(AData.PlayerIndex());
  // What the newcomer must get first, queued while the write lock keeps every other sender out.
  TLobbyInfo answer;
  answer.YourId = AId;
  answer.SHA1 = GetScenarioHash();
  answer.SetProgramVersion();
  answer.IsNewGame = IsNewGame();
  const std::string campaign = TGameEngine::GetCampaign();
  const std::size_t zero = campaign.find('\0');
  answer.Campaign = campaign.substr(0, zero);
  answer.Scenario = zero == std::string::npos ? std::string() : campaign.substr(zero + 1);
  AData.Send(LOBBY_Info, answer);
  AData.Send(LOBBY_ChangeSettings, GetSettingsMessage());
  // A returning player shows as online while the list goes out and stays reconnecting
  // until its game has been sent.
  const TClientState previous = info.FClientState.exchange(TClientState::psOnline);
  try {
    UpdateAllPlayers();
  } catch (...) {
    info.FClientState = previous;
    throw;
  }
  info.FClientState = previous;
}

void TLobbyIPHost::ServerAfterClientDisconnected(TConnectionData& AConnection) {
  const auto data = std::dynamic_pointer_cast<TClientData>(AConnection.Dispatcher());
  if (!data || FClosing) return;
  const std::int32_t index = data->PlayerIndex();
  if (index < 0) {
    LogWithStack(this, "ClientDisconnected", "Client disconnect OVERFLOW COUNT");
    return;
  }
  LogWithStack(this, "ClientDisconnected", Format("Client disconnect (%d) %p", index, static_cast<const void*>(data.get())));
  if (IsGameStarted())
    ServerAfterClientDisconnectedInGame(*data);
  else
    RemoveLobbyPlayer(*data);
  UpdateAllPlayers();
}

void TLobbyIPHost::ServerAfterClientDisconnectedInGame(TClientData& AData) {
  std::int32_t index = -1;
  bool waited = false;
  std::int32_t remaining = 0;
  std::int64_t id = -1;
  std::string name, fraction;
  {
    TLobbyWriteLock lock(*this, "ServerAfterClientDisconnectedInGame");
    index = AData.PlayerIndex();
    if (index < 0 || index >= ClientInfoCount()) {
      LogWithStack(this, "ClientDisconnected", "не инициализированный игрок");
      return;
    }
    TServerClientStateInfo& info = GetConnectionInfo(index);
    if (info.Connection().get() != &AData) return;
    info.SetConnection(nullptr);
    AData.SetPlayerIndex(-1);
    // A removed player's slot is free for good; anyone else is waited for until the end.
    waited = !GameEnded() && info.FClientState.load() != TClientState::psOffline && !AData.Refused();
    info.FClientState = waited ? TClientState::psReconecting : TClientState::psOffline;
    if (waited) {
      remaining = info.BeginDisconnect();
      id = info.FUserID.load();
      if (index < PlayersCount()) {
        name = PlayerName(index);
        const TGameData* game = TGameEngine::Game();
        const std::int32_t own = PlayerFraction(index);
        if (game && own >= 0 && own < game->GetFractionsCount()) fraction = game->GetFractionData(own)->Info().Name();
      }
    }
  }
  OnClientStateChanged().Notify(index);
  if (!waited) return;
  // Held only now: the event being applied needs the write lock let go.
  NetworkQueue().SetHeld(THold::hAwaitedPlayer, true);
  QueueTask([this] { StopEventsQueue(); });
  const TFormatArg args[] = {TFormatArg(name), TFormatArg(fraction)};
  TGlobal::ShowErrorMessageAsync(KeyText("[Window_ErrorMsg].Multiplayer_PlayerDisconnected", args), nullptr);
  TLobbyMemberConnected message;
  message.UserID = id;
  message.Timer = static_cast<std::uint16_t>(std::clamp(remaining, 0, 0xFFFF));
  SendNetworkMessage(LOBBY_MemberDisconnected, message.Encode(), -1);
  DisconnectPlayer(index, remaining);
}

void TLobbyIPHost::RemoveLobbyPlayer(TClientData& AData) {
  TLobbyWriteLock lock(*this, "ServerAfterClientDisconnectedInLobby");
  const std::int32_t index = AData.PlayerIndex();
  if (index < 0 || index >= ClientInfoCount() || GetConnectionInfo(index).Connection().get() != &AData) return;
  std::unique_ptr<TClientStateInfo> freed = std::move(FClientsState[index]);
  if (IsNewGame()) {
    // The slots below move up one place; the freed state goes last.
    FClientsState.erase(FClientsState.begin() + index);
    FClientsState.push_back(std::move(freed));
    for (std::int32_t i = index; i < ClientInfoCount(); ++i) {
      FClientsState[i]->FIndex = i;
      UpdatePlayerIndecies(i);
    }
  } else {
    FClientsState[index] = std::move(freed);
  }
  TServerClientStateInfo& state = GetConnectionInfo(IsNewGame() ? ClientInfoCount() - 1 : index);
  FPlayerIndexes.erase(state.FUserID.load());
  state.SetConnection(nullptr);
  state.SetPeer("");
  state.FUserID = -1;
  state.FClientState = TClientState::psOffline;
  AData.SetPlayerIndex(-1);
  FUpdatePlayers = true;
  if (IsNewGame()) {
    RemovePlayer(index);
  } else {
    SetPlayerName(index, "");
    FullPlayerChange();
  }
  FUpdatePlayers = false;
}

void TLobbyIPHost::ClientProcessError(TConnectionData& AConnection, TConnectionAction AAction) {
  const auto data = std::dynamic_pointer_cast<TClientData>(AConnection.Dispatcher());
  const std::int32_t index = data ? data->PlayerIndex() : -1;
  std::string name = "неизвестный игрок";
  if (index >= 0) {
    TLobbyReadLock lock(*this);
    if (index < PlayersCount()) name = PlayerName(index);
  }
  const auto* socket = dynamic_cast<const TSocketConnection*>(&AConnection);
  const std::int32_t code = socket ? socket->LastError() : 0;
  LogWithStack(this, "ClientProcessError",
               Format("Ошибка сети, действие (%d): [%d] \"%s\". Код ошибки: %d. %p", static_cast<int>(AAction), index, name,
                      code, static_cast<const void*>(&AConnection)));
  if (AAction == TConnectionAction::caWrite && index >= 0) {
    const TFormatArg args[] = {TFormatArg(name), TFormatArg(code)};
    TGlobal::ShowErrorMessageAsync(KeyText("[Window_ErrorMsg].Multiplayer_SendFailed", args), nullptr);
  }
}

// --- broadcasts ------------------------------------------------------------------------------

void TLobbyIPHost::SendNetworkMessage(std::uint16_t AEvent, const std::vector<std::uint8_t>& APayload, std::int32_t ASkipIndex) {
  TLobbyReadLock lock(*this);
  for (std::int32_t i = 0; i < ClientInfoCount(); ++i) {
    if (i == ASkipIndex) continue;
    if (const std::shared_ptr<TClientData> connection = GetConnectionInfo(i).Connection())
      connection->Send(AEvent, APayload.data(), APayload.size());
  }
}

void TLobbyIPHost::HostOnPlayerNameChange(TScenarioSettings*) {
  TLobbyReadLock lock(*this);
  if (FUpdatePlayers) return;
  for (std::int32_t i = 0; i < PlayersCount() && i < ClientInfoCount(); ++i) {
    const std::int64_t id = GetConnectionInfo(i).FUserID.load();
    if (id >= 0) SendNetworkMessage(LOBBY_ChangePlayerName, TLobbyChangePlayerName{id, PlayerName(i)}.Encode(), -1);
  }
}

void TLobbyIPHost::HostOnPlayerFractionChange(TScenarioSettings*) {
  TLobbyReadLock lock(*this);
  if (FUpdatePlayers) return;
  for (std::int32_t i = 0; i < PlayersCount() && i < ClientInfoCount(); ++i) {
    const std::int64_t id = GetConnectionInfo(i).FUserID.load();
    if (id >= 0) SendNetworkMessage(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{id, PlayerFraction(i)}.Encode(), -1);
  }
}

void TLobbyIPHost::HostOnScenarioSettingsChanged(TScenarioSettings*) {
  TLobbyReadLock lock(*this);
  SendNetworkMessage(LOBBY_ChangeSettings, GetSettingsMessage().Encode(), -1);
}

TLobbySettings TLobbyIPHost::GetSettingsMessage() {
  TLobbySettings message;
  message.EnableStoryEvents = EnableStoryEvents();
  message.EnableRandomEvents = EnableRandomEvents();
  message.ThroughAlliesMoveOption = ThroughAlliesMoveOption();
  message.EnableBurst = EnableBurst();
  message.Difficulty = Difficulty();
  message.PlayerTimer = PlayerTimer();
  message.StartTimer = StartTimer();
  message.MessageTimer = MessageTimer();
  message.SecretKey = SecretKey();
  LogOutputDebug(this, "LobbySettings",
                 Format("EnableStoryEvents: %d\rEnableRandomEvents: %d\rThroughAlliesMoveOption: %d\rEnableBurst: %d\r"
                        "Difficulty: %d\rPlayerTimer: %d\rStartTimer: %d\rMessageTimer: %d",
                        int{message.EnableStoryEvents}, int{message.EnableRandomEvents},
                        static_cast<int>(message.ThroughAlliesMoveOption), int{message.EnableBurst},
                        static_cast<int>(message.Difficulty), message.PlayerTimer, message.StartTimer,
                        message.MessageTimer));
  return message;
}

TLobbyPlayersChanged TLobbyIPHost::GetPlayersChangedMessage() {
  TLobbyReadLock lock(*this);
  TLobbyPlayersChanged message;
  message.MaxPlayersCount = MaxPlayersCount();
  for (std::int32_t i = 0; i < PlayersCount() && i < ClientInfoCount(); ++i) {
    const TServerClientStateInfo& info = GetConnectionInfo(i);
    TPlayerFullInfo player;
    player.ID = info.FUserID.load();
    player.Fraction = static_cast<std::int8_t>(PlayerFraction(i));
    player.State = info.FClientState.load();
    player.ReconnectionTimer = info.GetReconnectionTime();
    player.VoteTimer = info.GetKickVoteTime();
    player.Name = PlayerName(i);
    message.Data.push_back(player);
  }
  return message;
}

std::vector<std::uint8_t> TLobbyIPHost::PlayersChangedFor(const TLobbyPlayersChanged& ABase, std::int32_t ARecipient) {
  // A vote runs about a player while the host's own view shows one; the recipient has voted
  // or not.
  TLobbyPlayersChanged message = ABase;
  for (std::size_t i = 0; i < message.Data.size(); ++i) {
    const TServerClientStateInfo& info = GetConnectionInfo(static_cast<std::int32_t>(i));
    message.Data[i].VoteState = info.FVoteState.load() == TVoteState::vsNone ? TVoteState::vsNone
                                : info.Vote(ARecipient)                      ? TVoteState::vsVoted
                                                                             : TVoteState::vsActive;
  }
  return message.Encode();
}

void TLobbyIPHost::UpdateAllPlayers() {
  const TLobbyPlayersChanged message = GetPlayersChangedMessage();
  {
    TLobbyReadLock lock(*this);
    for (std::int32_t i = 0; i < ClientInfoCount(); ++i)
      if (const std::shared_ptr<TClientData> connection = GetConnectionInfo(i).Connection()) {
        const std::vector<std::uint8_t> payload = PlayersChangedFor(message, i);
        connection->Send(LOBBY_PlayersChanged, payload.data(), payload.size());
      }
  }
  UpdateDiscordStatus(OnlinePlayersCount(), GameTextOrEmpty("[Common_Strings].MultiPlayer"));
}

std::vector<std::uint8_t> PackRunningGame(std::int32_t ARandomSeed, const TRunState& ARun) {
  const TGameData& game = TGameEngine::RunningGame();
  TLobbySaveGame head;
  head.RandomSeed = ARandomSeed;
  head.ActiveFraction = game.CurrentFraction();
  const std::unique_ptr<TMemoryResourceWriter> writer = head.CreateWriter();
  game.Save(*writer);
  TGameHistoryLog* events = TGameEngine::Events();
  TV_ASSERT(events, "No history log");
  events->SaveEvents(*writer, game.CurrentStep() - 1);
  WriteRunState(*writer, ARun);
  return writer->GetMemory().Bytes();
}

std::vector<std::uint8_t> TLobbyIPHost::PrepareSaveData() {
  std::vector<std::uint8_t> bytes = PackRunningGame(RandomSeed(), RunState());
  const std::size_t limit = SaveDataLimit();
  if (bytes.size() + 12 > limit) throw ESaveDataTooLarge(bytes.size() + 12, limit);
  return bytes;
}

// --- players ---------------------------------------------------------------------------------

TLobbyIPHost::TServerClientStateInfo& TLobbyIPHost::GetConnectionInfo(std::int32_t AIndex) const {
  return static_cast<TServerClientStateInfo&>(ClientStateInfo(AIndex));
}

std::shared_ptr<TLobbyIPHost::TClientData> TLobbyIPHost::GetActiveConnection(std::int32_t AIndex) const {
  TLobbyReadLock lock(const_cast<TLobbyIPHost&>(*this));
  return GetConnectionInfo(AIndex).Connection();
}

bool TLobbyIPHost::IsServerPlayer(std::int32_t AIndex) { return AIndex == FindIndex(0); }

void TLobbyIPHost::UpdatePlayerIndecies(std::int32_t AIndex) {
  TServerClientStateInfo& info = GetConnectionInfo(AIndex);
  const std::int64_t id = info.FUserID.load();
  if (id >= 0) FPlayerIndexes[id] = AIndex;
  if (const std::shared_ptr<TClientData> connection = info.Connection()) connection->SetPlayerIndex(AIndex);
}

void TLobbyIPHost::PlayerUp(std::int32_t AIndex) {
  {
    TLobbyWriteLock lock(*this, "PlayerUp");
    if (AIndex <= 0 || AIndex >= PlayersCount()) return;
    std::swap(FClientsState[AIndex], FClientsState[AIndex - 1]);
    FClientsState[AIndex]->FIndex = AIndex;
    FClientsState[AIndex - 1]->FIndex = AIndex - 1;
    UpdatePlayerIndecies(AIndex);
    UpdatePlayerIndecies(AIndex - 1);
    FUpdatePlayers = true;
    MovePlayer(AIndex, true, IsNewGame());
    FUpdatePlayers = false;
  }
  UpdateAllPlayers();
  SetActivePlayer(FindIndex(0));
}

void TLobbyIPHost::PlayerDown(std::int32_t AIndex) {
  if (AIndex >= 0 && AIndex + 1 < PlayersCount()) PlayerUp(AIndex + 1);
}

void TLobbyIPHost::DoBanPlayer(std::int32_t AIndex) {
  const std::shared_ptr<TClientData> connection = GetActiveConnection(AIndex);
  if (!connection) return;
  GetBannedList().Add(PeerIdentity(connection->Identificator()));
  connection->Send(LOBBY_Banned);
  connection->Refuse("");
}

// --- the game --------------------------------------------------------------------------------

void TLobbyIPHost::BeforeGameBegin() {
  TNetworkLobby::BeforeGameBegin();
  OnPlayerFractionChanged().Unsubscribe(this, &TLobbyIPHost::HostOnPlayerFractionChange);
  UpdateAllPlayers();
  SendEmptyNetworkMessage(LOBBY_GameBegin);
}

void TLobbyIPHost::InternalBeginGame() {
  TNetworkLobby::InternalBeginGame();
  SetActivePlayer(FindIndex(0));
  TGameEngine::RunningGame().SetActiveFraction(BeginFractionIndex());
  const std::vector<std::uint8_t> save = PrepareSaveData();
  SendNetworkMessage(LOBBY_SaveData, save, -1);
  DebugGameBegin();
}

void TLobbyIPHost::AfterGameBegin() {
  TNetworkLobby::AfterGameBegin();
  if (IsNewGame()) {
    QueueTask([this] { HostNewDayProcess(); });
    return;
  }
  bool open = false;
  {
    TLobbyWriteLock lock(*this, "AfterGameBegin");
    TGameEngine::RunningGame().SetActiveFraction(BeginFractionIndex());
    TFractionEndRoundEventMain::GoOnAfterSavedEnd(*this, BeginFractionIndex());
    open = TurnIsOpen(BeginFractionIndex());
  }
  // A turn over before the save is not given back: the next start, queued above, gives the next.
  if (open && GetActivePlayerFraction() == BeginFractionIndex()) TThread::Queue(this, [] { TGlobal::PlayerActivation(); });
}

void TLobbyIPHost::HostNewDayProcess() {
  bool anyone = false;
  std::int32_t own = -1;
  {
    TLobbyReadLock lock(*this);
    const std::int32_t host = FindIndex(0);
    own = host >= 0 && host < PlayersCount() ? PlayerFraction(host) : -1;
    for (std::int32_t i = 0; i < PlayersCount(); ++i) anyone = anyone || PlayerIsActive(i);
  }
  if (own != -2 || anyone) {
    TNetworkLobby::HostNewDayProcess();
    return;
  }
  if (GameEnd()) return;
  BeginNewDay();
  TThread::Queue(this, [] { TGlobal::PlayerActivation(); });
}

bool TLobbyIPHost::NeedShowStepBegin() const { return const_cast<TLobbyIPHost*>(this)->OnlinePlayersCount() > 1; }

void TLobbyIPHost::InitCustomEvents() {
  // The bindings outlive a lobby, so each one the host relies on is set here.
  TEventFactory& factory = GetEventFactory();
  factory.OverrideEvent<TEndRoundEventBase, TEndRoundEventMain>();
  factory.OverrideEvent<TFractionStartDayBase, TFractionStartDayIPHost>();
  factory.OverrideEvent<TFractionEndRoundEventBase, TFractionEndRoundEventIPHost>();
}

void TLobbyIPHost::GenerateGameEnd() {
  std::unique_ptr<TGameEndEventBase> end = CalculateGameEnd();
  if (!end) return;
  FGameEnd = true;
  // Told before the end every machine shows is on its way, so a client knows when it comes.
  SendEmptyNetworkMessage(LOBBY_GameEnd);
  AddAndProcessEvent(std::move(end), false);
  AddAndProcessEvent(GetEventFactory().CreateEvent<TClientGameEnd>(), false);
}

void TLobbyIPHost::InternalGameEnd() {
  TGameHistoryLog* events = TGameEngine::Events();
  TGameEndEventBase* end = nullptr;
  {
    TLobbyReadLock lock(*this);
    const TGameData* game = TGameEngine::Game();
    const std::int32_t host = FindIndex(0);
    // Nothing while the host's player has an open turn, a guard only: the host makes the end right
    // after a new day begins, before any start, so the end's display and its replay come here with
    // no turn open (his fraction stays the current one after his end of turn).
    if (!game || !events || (host >= 0 && host < PlayersCount() && TurnIsOpen(PlayerFraction(host)))) return;
    // The end of the game comes just before the end that every machine shows, which may not
    // be in the history yet: this runs as soon as that one is applied.
    std::int32_t at = events->GetCount() - 1;
    if (at >= 0 && dynamic_cast<TClientGameEnd*>(events->GetEvent(at))) --at;
    if (at >= 0) end = dynamic_cast<TGameEndEventBase*>(events->GetEvent(at));
  }
  if (!end) throw Exception("Ожидалось событие окончания игры");
  TThread::Queue(this, [end] { end->AutoPlay(); });
}

void TLobbyIPHost::SetMessageTimer(std::uint32_t Value) {
  TNetworkLobby::SetMessageTimer(Value);
  if (IsGameStarted()) HostOnScenarioSettingsChanged(this);
}

std::unique_ptr<TClientStateInfo> TLobbyIPHost::GenerateClientInfo(std::int32_t AIndex) {
  return std::make_unique<TServerClientStateInfo>(AIndex, *this);
}

// --- kick votes and reconnection -------------------------------------------------------------

bool TLobbyIPHost::TryKickPlayerByPlayer(std::int32_t AIndex, std::int32_t AFrom, bool AKick) {
  LogOutputDebug(this, "TryKickPlayerByPlayer", Format("Index: %d; From: %d; Kick: %d", AIndex, AFrom, static_cast<int>(AKick)));
  TKickNotices notices;
  const bool taken = [&] {
    TLobbyReadLock lock(*this);
    std::lock_guard kick(FKickLock);
    if (!IsGameStarted()) return false;
    const std::int32_t players = std::min(PlayersCount(), ClientInfoCount());
    if (AIndex < 0 || AIndex >= players || AFrom < 0 || AFrom >= players) return false;
    // Nobody votes about the host's player or about himself, nor from a slot that is not in the
    // game, nor about a player who is gone already.
    if (AIndex == FindIndex(0) || AIndex == AFrom) return false;
    if (GetClientState(AFrom) != TClientState::psOnline) return false;
    TServerClientStateInfo& info = GetConnectionInfo(AIndex);
    const TClientState state = info.FClientState.load();
    if (state == TClientState::psOffline) return false;
    // A player whose window runs may still come back.
    if (!info.Connection() && state == TClientState::psReconecting && info.GetReconnectionTime() >= 0) return false;
    const std::int32_t time = info.GetKickVoteTime();
    if (time >= -1) {
      KickVote(AKick, AIndex, AFrom, notices);
      return true;
    }
    if ((time >= -KickVoteDelay && state != TClientState::psReconecting) || !AKick) return false;
    BeginKickVote(AIndex, AFrom, notices);
    return true;
  }();
  // Told once both locks are let go: the main thread's subscribers run at once, and the world
  // screen's asks ProcessKick, which takes them again.
  for (const std::function<void()>& notice : notices) notice();
  return taken;
}

void TLobbyIPHost::BeginKickVote(std::int32_t AIndex, std::int32_t AFrom, TKickNotices& ANotices) {
  TServerClientStateInfo& info = GetConnectionInfo(AIndex);
  info.BeginVote(AFrom);
  TLobbyKickVoteBegin message;
  message.PlayerID = info.FUserID.load();
  message.Timer = DefaultKickVoteTimer;
  for (std::int32_t i = 0; i < ClientInfoCount(); ++i)
    if (const std::shared_ptr<TClientData> connection = GetConnectionInfo(i).Connection()) {
      message.AlreadyVoted = i == AFrom;
      connection->Send(LOBBY_KickVoteBegin, message);
    }
  const bool own = AFrom == FindIndex(0);
  NoteVoteState(AIndex, own ? TVoteState::vsVoted : TVoteState::vsActive, ANotices);
  if (own) return;
  const TFormatArg args[] = {TFormatArg(PlayerName(AIndex))};
  ANotices.push_back([this, text = KeyText("[Window_ErrorMsg].Multiplayer_StartKickPoll", args)] {
    OnSystemMessage().Notify(text);
  });
}

void TLobbyIPHost::KickVote(bool AVote, std::int32_t AIndex, std::int32_t AFrom, TKickNotices& ANotices) {
  GetConnectionInfo(AIndex).SetVote(AVote, AFrom);
  NoteVoteState(AIndex, TVoteState::vsVoted, ANotices);
}

void TLobbyIPHost::NoteVoteState(std::int32_t AIndex, TVoteState AState, TKickNotices& ANotices) {
  // Stored under the kick lock, so ProcessKick never counts a vote whose state comes later.
  if (StoreVoteState(AIndex, AState)) ANotices.push_back([this, AIndex] { OnClientStateChanged().Notify(AIndex); });
}

void TLobbyIPHost::TryKickPlayer(std::int32_t AIndex, bool AKick) {
  if (IsGameStarted()) {
    TryKickPlayerByPlayer(AIndex, FindIndex(0), AKick);
    return;
  }
  if (AKick && AIndex >= 0 && AIndex < ClientInfoCount() && GetActiveConnection(AIndex)) KickPlayer(AIndex, true, false);
}

bool TLobbyIPHost::TakeChatTurn(std::int32_t AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<std::int32_t>(FChatTimes.size())) return false;
  const std::int64_t now = Clock().NowMs();
  const std::int64_t interval = std::max<std::int64_t>(MessageTimer(), MinPeerChangeInterval.count());
  std::lock_guard lock(FChatTimesLock);
  std::optional<std::int64_t>& last = FChatTimes[static_cast<std::size_t>(AIndex)];
  if (last && now < *last + interval) return false;
  last = now;
  return true;
}

void TLobbyIPHost::AddChatMessage(std::int32_t AFrom, std::int32_t ATo, const std::string& AMessage) {
  const std::int32_t to = IsGameStarted() ? ATo : ChatAllPlayers;
  TNetworkLobby::AddChatMessage(AFrom, to, AMessage);
  TLobbyReadLock lock(*this);
  if (AFrom < 0 || AFrom >= PlayersCount() || AFrom >= ClientInfoCount()) return;
  TLobbyChatMessage message;
  message.PlayerID = GetConnectionInfo(AFrom).FUserID.load();
  message.ChatID = to;
  message.ChatMessage = AMessage;
  const std::vector<std::uint8_t> payload = message.Encode();
  const TGameData* game = TGameEngine::Game();
  const std::int32_t from = PlayerFraction(AFrom);
  const auto allied = [&](std::int32_t AIndex) {
    const std::int32_t other = AIndex < PlayersCount() ? PlayerFraction(AIndex) : -1;
    return game && from >= 0 && other >= 0 && from < game->GetFractionsCount() && other < game->GetFractionsCount() &&
           IsDiplomacyStatusEquals(game->GetFractionData(other)->GetDiplomaticStatus(*game->GetFractionData(from)),
                                   TDiplomacyStatus::dsAlly);
  };
  for (std::int32_t i = 0; i < ClientInfoCount(); ++i) {
    if (i == AFrom) continue;
    const bool concerned = to == ChatAllPlayers || (to == ChatAlliesPlayers && allied(i)) || to == i;
    if (!concerned) continue;
    if (const std::shared_ptr<TClientData> connection = GetConnectionInfo(i).Connection())
      connection->Send(LOBBY_ChatMessage, payload.data(), payload.size());
  }
}

bool TLobbyIPHost::GetMyVote(std::int32_t AIndex) {
  const std::int32_t host = FindIndex(0);
  return AIndex >= 0 && AIndex < ClientInfoCount() && GetConnectionInfo(AIndex).Vote(host);
}

bool TLobbyIPHost::ProcessKick() {
  LogKickStates("ProcessKick");
  bool pending = false;
  std::vector<std::pair<std::int32_t, bool>> decided;
  {
    TLobbyReadLock lock(*this);
    std::lock_guard kick(FKickLock);
    const std::int32_t players = std::min(PlayersCount(), ClientInfoCount());
    std::int32_t away = 0;
    for (std::int32_t i = 0; i < players; ++i)
      if (GetClientState(i) != TClientState::psOnline) ++away;
    for (std::int32_t i = 0; i < players; ++i) {
      TServerClientStateInfo& info = GetConnectionInfo(i);
      if (info.FVoteState.load() == TVoteState::vsNone) continue;
      if (info.GetKickVoteTime() > -ServerKickVoteDelay) {
        pending = true;
        continue;
      }
      const std::int32_t yes = info.YesVotes(players);
      std::string votes = "KickVotes:";
      for (std::int32_t j = 0; j < players; ++j)
        votes += Format("\rPlayer %d Vote: %s", j, info.Vote(j) ? "True" : "False");
      LogOutputDebug(this, "ProcessKick", Format("%s\rNoVoice: %d", votes, away));
      // Decided here, under the lock, so a vote is counted once.
      info.FVoteState = TVoteState::vsNone;
      decided.emplace_back(i, yes > (players - away - 1) / 2);
    }
  }
  for (const auto& [index, out] : decided) {
    if (out)
      DoKickPlayer(index, false);
    else
      KickPlayer(index, false, false);
  }
  return EnsureNotPaused() || pending;
}

bool TLobbyIPHost::KickPlayer(std::int32_t AIndex, bool AIsKicked, bool AIsSelfLeave, const std::string* ARefusal) {
  TLobbyKickPlayerResult message;
  std::string name;
  std::shared_ptr<TClientData> connection;
  bool tookOut = false;
  {
    // The vote's end and the removal are one step under the kick lock: no vote about the
    // player begins between the two, and none is counted against a player already gone.
    TLobbyReadLock lock(*this);
    std::lock_guard kick(FKickLock);
    if (AIndex < 0 || AIndex >= ClientInfoCount()) return false;
    TServerClientStateInfo& info = GetConnectionInfo(AIndex);
    message.PlayerID = info.FUserID.load();
    connection = info.Connection();
    if (AIndex < PlayersCount()) name = PlayerName(AIndex);
    StoreVoteState(AIndex, TVoteState::vsNone);
    if (AIsKicked) tookOut = info.FClientState.exchange(TClientState::psOffline) != TClientState::psOffline;
    // Refused in the same step: the close of a refused connection takes its slot offline
    // without a leave, so the slot must be out, its leave queued, before the close can come.
    if (AIsKicked && ARefusal && connection) connection->Refuse(*ARefusal);
    // Out of a running game, his leave is queued in the same step: another removal that sees
    // his slot offline queues its leave after his, never ahead of the actions he sent first.
    if (tookOut && IsGameStarted() && !GameEnded() && AIndex < PlayersCount()) {
      // The saves leave him out from here, while his leave may wait for a turn's end.
      info.FLeaveDecided = true;
      const std::int32_t fraction = PlayerFraction(AIndex);
      // Behind whatever the network queue holds (what he sent before his goodbye, on the same
      // connection, or before his link broke), then decided on the event thread, in the events'
      // order; nobody waits for it but the steps that wait for the event queue.
      if (fraction >= 0) {
        auto onTheWay = std::make_shared<TLeaveOnTheWay>(*this);
        NetworkQueue().AddCall([this, fraction, onTheWay] { EventQueue().AddCall([this, fraction] { LeaveInTurn(fraction); }); });
      }
    }
  }
  message.IsKicked = AIsKicked;
  message.IsSelfLeave = AIsSelfLeave;
  // Told once both locks are let go, as a vote is.
  if (AIsKicked)
    LogOutputDebug(this, "KickPlayer", Format("Index: %d, State: %s", AIndex, ClientStateName(TClientState::psOffline)));
  OnClientStateChanged().Notify(AIndex);
  if (AIsKicked && !AIsSelfLeave) {
    const TFormatArg args[] = {TFormatArg(name)};
    OnSystemMessage().Notify(KeyText("[Window_ErrorMsg].Multiplayer_PlayerKick", args));
  }
  SendNetworkMessage(LOBBY_KickPlayer, message.Encode(), -1);
  // Out of the game: its connection goes once it has been told.
  if (AIsKicked && connection) connection->Refuse("");
  return tookOut;
}

void TLobbyIPHost::DoKickPlayer(std::int32_t AIndex, bool AIsSelfLeave, const std::string* ARefusal) {
  // A slot leaves once: a player who leaves by himself as the vote about him decides is taken
  // out by one of the two calls, and only that one makes his leave (queued as it takes him out).
  KickPlayer(AIndex, true, AIsSelfLeave, ARefusal);
  EnsureNotPaused();
}

void TLobbyIPHost::LeaveInTurn(std::int32_t AFraction) {
  bool hold = false;
  {
    TLobbyReadLock lock(*this);
    hold = IsGameStarted() && LobbyIPHostCpp::ClientPersonHasTheTurn(*this, AFraction);
  }
  if (hold) {
    LogWithStack(this, "LeaveInTurn", Format("The leave of fraction %d waits for the end of the turn", AFraction));
    std::lock_guard lock(FHeldLeavesLock);
    FHeldLeaves.push_back(AFraction);
    return;
  }
  ApplyEventNow(LobbyIPHostCpp::LeaveOf(AFraction));
}

TLobbyIPHost::TLeaveOnTheWay::TLeaveOnTheWay(TLobbyIPHost& AHost) : FHost(AHost) {
  std::lock_guard lock(FHost.FLeavesOnTheWayLock);
  ++FHost.FLeavesOnTheWay;
}

TLobbyIPHost::TLeaveOnTheWay::~TLeaveOnTheWay() {
  {
    std::lock_guard lock(FHost.FLeavesOnTheWayLock);
    --FHost.FLeavesOnTheWay;
  }
  FHost.FLeavesOnTheWayChanged.notify_all();
}

void TLobbyIPHost::WaitEventsQueueIsEmpty() {
  {
    std::unique_lock lock(FLeavesOnTheWayLock);
    while (FLeavesOnTheWay > 0 && !FClosing && !Destroing()) {
      FAwaitingLeaves = true;
      FLeavesOnTheWayChanged.wait_for(lock, std::chrono::milliseconds(100));
    }
    FAwaitingLeaves = false;
  }
  TNetworkLobby::WaitEventsQueueIsEmpty();
}

void TLobbyIPHost::QueueHeldLeaves() {
  std::vector<std::int32_t> held;
  {
    std::lock_guard lock(FHeldLeavesLock);
    held.swap(FHeldLeaves);
  }
  for (const std::int32_t fraction : held) AddAndProcessEvent(LobbyIPHostCpp::LeaveOf(fraction), false);
}

bool TLobbyIPHost::EnsureNotPaused() {
  bool reconnecting = false;
  bool waiting = false;
  {
    TLobbyReadLock lock(*this);
    for (std::int32_t i = 0; i < PlayersCount() && i < ClientInfoCount(); ++i) {
      const TServerClientStateInfo& info = GetConnectionInfo(i);
      if (info.FClientState.load() != TClientState::psReconecting) continue;
      reconnecting = true;
      waiting = waiting || info.GetReconnectionTime() >= 0;
    }
  }
  // While anyone is awaited, even past his window, the game stays paused.
  if (!reconnecting && IsGameStarted()) {
    EventQueue().SetHeld(THold::hAwaitedPlayer, false);
    NetworkQueue().SetHeld(THold::hAwaitedPlayer, false);
  }
  return waiting;
}

void TLobbyIPHost::StopEventsQueue() {
  EventQueue().SetHeld(THold::hAwaitedPlayer, true);
  EnsureNotPaused();
}

void TLobbyIPHost::InternalAddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, const TThreadMethod& AOnClose) {
  const std::int64_t noted = FArbiter.HostAnsweredCurrent();
  TNetworkLobby::InternalAddAndProcessEvent(std::move(AEvent), AOnClose);
  FArbiter.AfterHostEvent(noted);
}

bool TLobbyIPHost::ProcessNetworkEvent(std::unique_ptr<TGameEvent>& AEvent) {
  // The host's own events wait from before the relay on: one of them relayed after this one
  // must be applied after it, as every client applies them.
  const TReceivedEventHold held(EventQueue());
  enum class TGate : std::uint8_t { gPasses, gOutOfTurn, gTakenId } gate = TGate::gPasses;
  std::int32_t slot = -1;
  {
    TLobbyReadLock lock(*this);
    // An action of a player whose leave was applied comes too late: the leave took the place
    // it would have had, and his turn is over.
    if (!ActionHasTheTurn(*AEvent, false) || LobbyIPHostCpp::ActorLeft(*this, *AEvent))
      gate = TGate::gOutOfTurn;
    // An identifier the host gave already (to an event applied or refused) is a copy of what
    // came before, sent again by the client or by anything on the path: applied once more, it
    // would stand twice in every history but the sender's. The host alone gives identifiers,
    // and nothing of its own is made while a person's turn is open, so the player's next act
    // carries the next one.
    else if (AEvent->Id() > 0 && AEvent->Id() <= EventIdGenerator())
      gate = TGate::gTakenId;
    if (gate != TGate::gPasses) {
      const auto* action = dynamic_cast<const TOnePlayerEvent*>(AEvent.get());
      slot = action && action->EventCreator() ? LobbyIPHostCpp::SlotOfFraction(*this, action->EventCreator()->FractionIndex()) : -1;
    }
  }
  if (gate != TGate::gPasses) {
    // It goes no further: nobody else sees it and no dispute opens. The slot's first one of
    // each kind is logged.
    const std::shared_ptr<TClientData> connection = slot >= 0 ? GetActiveConnection(slot) : nullptr;
    const bool outOfTurn = gate == TGate::gOutOfTurn;
    if (!connection || (outOfTurn ? connection->FirstOutOfTurn() : connection->FirstTakenId()))
      LogWithStack(this, "ProcessNetworkEvent",
                   Format("Actions of slot %d %s are dropped (event id %d, %s)", slot,
                          outOfTurn ? "out of turn" : "under an identifier already taken", AEvent->Id(), AEvent->ClassName()));
    return false;
  }
  const std::int64_t noted = FArbiter.HostAnsweredCurrent();
  // Passed or not, the others get it as it came, before it is applied here.
  RetranslateNetworkEvent(*AEvent);
  const bool applied = TNetworkLobby::ProcessNetworkEvent(AEvent);
  FArbiter.AfterNetworkEvent(noted);
  return applied;
}

void TLobbyIPHost::RetranslateNetworkEvent(TGameEvent& AEvent) {
  const auto* action = dynamic_cast<const TOnePlayerEvent*>(&AEvent);
  const auto* global = dynamic_cast<const TGlobalEvent*>(&AEvent);
  const TFractionData* fraction = action ? action->EventCreator() : global ? global->Fraction() : nullptr;
  LogOutputDebug(this, "RetranslateNetworkEvent",
                 Format("Event id: %d, type: %s, fraction: %s", AEvent.Id(), AEvent.ClassName(),
                        fraction ? fraction->Identificator() : std::string("???")));
  const std::int32_t acting = action && action->EventCreator() ? action->EventCreator()->FractionIndex() : -100;
  TLobbyReadLock lock(*this);
  std::vector<std::uint8_t> payload;
  try {
    payload = WriteGameEventPayload(AEvent);
  } catch (const Exception& e) {
    LogWithStack(this, "RetranslateNetworkEvent", e.Message());
    return;
  }
  if (payload.size() > MaxPayloadSize) {
    LogWithStack(this, "RetranslateNetworkEvent", Format("Event id %d is too large to send", AEvent.Id()));
    return;
  }
  for (std::int32_t i = 0; i < ClientInfoCount(); ++i) {
    const TServerClientStateInfo& info = GetConnectionInfo(i);
    if (info.FClientState.load() != TClientState::psOnline) continue;
    if (i < PlayersCount() && PlayerFraction(i) == acting) continue;
    if (const std::shared_ptr<TClientData> connection = info.Connection())
      connection->Send(LOBBY_GameEvent, payload.data(), payload.size());
  }
}

void TLobbyIPHost::RegisterCheatError(std::int64_t AEventID) { FArbiter.RegisterHostError(AEventID); }

void TLobbyIPHost::DoPing() { SendEmptyNetworkMessage(LOBBY_Ping); }

void TLobbyIPHost::ProcessClose() {
  // In order: no new connections (a Steam one is refused while closing), the farewells, the
  // lobby's threads, then every transport thread, and only then are the connections freed:
  // any of those threads may still send to a connection.
  FClosing = true;
  OnClientStateChanged().Clear();
  OnPlayerNameChanged().Unsubscribe(this, &TLobbyIPHost::HostOnPlayerNameChange);
  for (const std::unique_ptr<TListenerThread>& listener : FListeners) listener->StopAccepting();
  if (!FListeners.empty() || FListenerSteam) {
    const auto deadline = TConnectionData::TClock::now() + std::chrono::milliseconds(500);
    std::vector<std::shared_ptr<TClientData>> connections;
    for (std::int32_t i = 0; i < ClientInfoCount(); ++i)
      if (std::shared_ptr<TClientData> connection = GetConnectionInfo(i).Connection()) {
        connection->Send(LOBBY_Leave);
        connection->CloseAfterSent(deadline);
        connections.push_back(std::move(connection));
      }
    // The listeners go once the farewells are out (or half a second has passed).
    while (TConnectionData::TClock::now() < deadline &&
           std::any_of(connections.begin(), connections.end(),
                       [](const std::shared_ptr<TClientData>& AItem) { return AItem.use_count() > 2; }))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  TNetworkLobby::ProcessClose();
  for (const std::unique_ptr<TListenerThread>& listener : FListeners) listener->StopWorkers();
  if (FListenerSteam) FListenerSteam->StopReceiving();
  // What a handler queued before it saw the host closing goes too.
  ClearQueues();
  FListeners.clear();
  FListenerSteam.reset();
}

// --- arbitration -----------------------------------------------------------------------------

std::int32_t TLobbyIPHost::SyncPlayersCount() {
  TLobbyReadLock lock(*this);
  return PlayersCount();
}

std::int32_t TLobbyIPHost::SyncHostIndex() { return std::max(FindIndex(0), 0); }

bool TLobbyIPHost::SyncHasConnection(std::int32_t AIndex) {
  TLobbyReadLock lock(*this);
  return AIndex < ClientInfoCount() && GetConnectionInfo(AIndex).Connection() != nullptr;
}

bool TLobbyIPHost::SyncAwaitsAnswer(std::int32_t AIndex) {
  TLobbyReadLock lock(*this);
  return SyncHasConnection(AIndex) && GetClientState(AIndex) != TClientState::psOffline;
}

void TLobbyIPHost::SyncSendQuestion(std::int32_t AIndex, const TLobbyServerRegisterError& AQuestion) {
  if (const std::shared_ptr<TClientData> connection = GetActiveConnection(AIndex))
    connection->Send(LOBBY_ServerRegisterError, AQuestion);
}

void TLobbyIPHost::SyncPublishVerdict(const TLobbyCheatErrorProcessResult& AVerdict) {
  SendNetworkMessage(LOBBY_CheatErrorProcessResult, AVerdict.Encode(), -1);
  TGlobal::ShowErrorMessageAsync(CheaterVerdictText(this, AVerdict.PlayerIndex, AVerdict.SuccessProcess), nullptr);
}

void TLobbyIPHost::SyncLog(const std::string& AText) { LogWithStack(this, "CheatErrors", AText); }

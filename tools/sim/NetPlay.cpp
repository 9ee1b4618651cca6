#include "tools/sim/NetPlay.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EndTurn.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "network/ConnectionList.h"
#include "network/LobbyIPClient.h"
#include "network/LobbyIPHost.h"
#include "services/AddressUtils.h"
#include "services/Global.h"
#include "tools/sim/SimOptions.h"
#include "tools/sim/SimRun.h"

namespace NetPlay {

using namespace GamePlay;

// A client that lost its host tries to connect again this many times, this far apart: as long
// as the host waits for a lost player before the others may vote him out.
constexpr std::int32_t kReconnectTries = DefaultReconnectTimer;
constexpr auto kReconnectPace = std::chrono::seconds(1);
// A client tries to connect again to the host it lost: each try that fails is told in the error
// box, and counts for nothing while the tries go on (the last one's failure ends the run).
std::atomic<bool> gReconnecting{false};

// The players' names: the host's, and each client's after its fraction, so the list reads the
// same in every run.
std::string PlayerName(const TSimOptions& AOptions) {
  return AOptions.IsHost() ? "host" : fmt::format("player-{}", AOptions.Fraction);
}

// The local player's name is the game's nickname setting.
void SetNickname(const TSimOptions& AOptions) {
  TEngineSettings::WriteEngineSettings("Stats", "Nickname-Player-1", PlayerName(AOptions));
}

// Whether the round of today is over: its end-of-round event is in the history.
bool RoundOver() {
  TGameHistoryLog& history = *TGameEngine::Events();
  for (std::int32_t i = history.EventIndexOfDay(0); i < history.GetCount(); ++i)
    if (dynamic_cast<TEndRoundEventBase*>(history.GetEvent(i))) return true;
  return false;
}

// The slot of this machine ends each turn of its fraction at once, as a player pressing the
// end-turn button would; on the day of --leave-on it leaves instead, on the day of
// --end-and-leave-on it ends the turn and then leaves. Task thread.
void TakeTurn(TLobbyBase& ALobby, TSimGame::TRun& ARun, std::atomic<std::int32_t>& ALastTurnDay) {
  // A player who left plays no turn that reaches him before his goodbye has gone: the others'
  // turns may bring his next one while his lobby is still closing.
  if (ARun.FLeft || !ALobby.IsGameStarted() || ALobby.GameEnd()) return;
  const std::int32_t fraction = ALobby.GetActivePlayerFraction();
  // The start that woke him is applied, and kept in the history only once it is done: on the
  // host by the event thread, on a client by the network event thread.
  if (ALobby.IsHost())
    ALobby.WaitEventsQueueIsEmpty();
  else
    static_cast<TNetworkLobby&>(ALobby).NetworkQueue().WaitIsEmpty();
  std::int32_t day = 0;
  {
    TLobbyReadLock lock(ALobby);
    // His fraction stays the current one after his end of turn until the next start, also into
    // a new day: a rejoin that lands in between has nothing to end.
    if (!TurnIsOpen(fraction)) return;
    day = TGameEngine::RunningGame().CurrentStep();
  }
  // The activation may come twice for one turn (a reload, a resumed turn).
  if (ALastTurnDay.exchange(day) == day) return;
  if (ARun.FOptions.LeaveOn != 0 && day >= ARun.FOptions.LeaveOn) {
    ARun.FLeft = true;
    ARun.Finish(fmt::format("left the game in the own turn of day {}", day));
    return;
  }
  EndTurn(ALobby);
  if (ARun.FOptions.EndAndLeaveOn != 0 && day >= ARun.FOptions.EndAndLeaveOn) {
    // The event thread sends the end of the turn as it takes it; the goodbye follows it once
    // the run has stopped and the lobby closes.
    ALobby.WaitEventsQueueIsEmpty();
    ARun.FLeft = true;
    ARun.Finish(fmt::format("ended the own turn of day {} and left the game", day));
  }
}

// Installs the turn taking of ALobby's slot as the interface's activation of the player.
void InstallTurnTaking(TLobbyBase& ALobby, TSimGame::TRun& ARun, std::atomic<std::int32_t>& ALastTurnDay) {
  TGlobal::SetPlayerActivation([&ALobby, &ARun, &ALastTurnDay] {
    ALobby.QueueTask([&ALobby, &ARun, &ALastTurnDay] { TakeTurn(ALobby, ARun, ALastTurnDay); });
  });
}

// With --event-times, when each game event was made here and applied here, kept in memory and
// written when the lobby goes, so the play's times include no file writing.
class TEventTimes {
public:
  explicit TEventTimes(std::string AFile) : FFile(std::move(AFile)) {}
  ~TEventTimes() {
    if (FFile.empty()) return;
    std::ofstream out(FFile, std::ios::binary | std::ios::trunc);
    for (const std::string& line : FLines) out << line << '\n';
  }
  TEventTimes(const TEventTimes&) = delete;
  TEventTimes& operator=(const TEventTimes&) = delete;

  // A game event's line; AEvent is read before it is handed on.
  std::string Line(const char* AKind, const TGameEvent& AEvent) const {
    if (FFile.empty()) return {};
    const auto* action = dynamic_cast<const TOnePlayerEvent*>(&AEvent);
    const std::int32_t fraction = action && action->EventCreator() ? action->EventCreator()->FractionIndex() : -1;
    return fmt::format("{} {} {} {}", AKind, AEvent.Id(), AEvent.ClassName(), fraction);
  }
  // ALine (from Line) happened now.
  void Add(std::string ALine) {
    if (FFile.empty() || ALine.empty()) return;
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    std::lock_guard lock(FLock);
    FLines.push_back(fmt::format("{} {}", ALine, now.count()));
  }

private:
  std::string FFile;
  std::mutex FLock;
  std::vector<std::string> FLines;
};

// Records a game event made on this machine as the event thread takes it and once applied.
template <class TBase>
void TimedLocalEvent(TBase& ALobby, TEventTimes& ATimes, std::unique_ptr<TBaseEvent> AEvent,
                     const TLobbyBase::TThreadMethod& AOnClose) {
  std::string applied;
  if (const auto* game = dynamic_cast<const TGameEvent*>(AEvent.get())) {
    ATimes.Add(ATimes.Line("sent", *game));
    applied = ATimes.Line("applied", *game);
  }
  ALobby.TBase::InternalAddAndProcessEvent(std::move(AEvent), AOnClose);
  ATimes.Add(std::move(applied));
}

// The host: it counts the days where its rounds end, as the local form does.
class TSimHostLobby final : public TLobbyIPHost {
public:
  TSimHostLobby(TSimGame::TRun& ARun, std::uint16_t APort)
      : TLobbyIPHost(nullptr, nullptr, APort), FRun(ARun), FTimes(ARun.FOptions.EventTimes) {
    InstallTurnTaking(*this, ARun, FLastTurnDay);
  }

  void AfterGameBegin() override {
    TLobbyIPHost::AfterGameBegin();
    FRun.Begun(0);
  }

  void InternalAddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, const TLobbyBase::TThreadMethod& AOnClose) override {
    TimedLocalEvent<TLobbyIPHost>(*this, FTimes, std::move(AEvent), AOnClose);
  }

  bool ProcessNetworkEvent(std::unique_ptr<TGameEvent>& AEvent) override {
    std::string applied = FTimes.Line("applied", *AEvent);
    if (!TLobbyIPHost::ProcessNetworkEvent(AEvent)) return false;
    FTimes.Add(std::move(applied));
    return true;
  }

  void HostNewDayProcess() override {
    if (!EndSimDay(*this, FRun)) return;
    BanWhenDue();
    if (FRun.FOptions.KickOn != 0 && FRun.FOptions.KickOn == NextDay()) FKickDue = true;
    TLobbyIPHost::HostNewDayProcess();
    if (GameEnd()) FRun.GameEnded();
  }

  // Main thread: every player has joined, is online and holds a fraction of its own.
  bool AllPlayersReady() {
    TLobbyReadLock lock(*this);
    if (PlayersCount() != FRun.FOptions.Players) return false;
    std::set<std::int32_t> fractions;
    for (std::int32_t i = 0; i < PlayersCount(); ++i) {
      if (GetClientState(i) != TClientState::psOnline || PlayerFraction(i) < 0) return false;
      fractions.insert(PlayerFraction(i));
    }
    return static_cast<std::int32_t>(fractions.size()) == PlayersCount();
  }

  // Main thread, at each round of the play: once a second, as the players' window does, the
  // votes are counted and each removal of --kick-on is asked for until its vote has begun, and
  // again after a vote that did not remove him (one begun while his link was still thought up
  // lets nobody else vote while he may still come back), as a player would ask again.
  void Pump() {
    if (FRun.FOptions.KickOn == 0 || GamePlay::TSimClock::now() < FNextKickPoll) return;
    FNextKickPoll = GamePlay::TSimClock::now() + std::chrono::seconds(1);
    ProcessKick();
    for (const std::int32_t player : FRun.FOptions.KickPlayers) {
      if (FKickDue && !FKickAsked[player]) {
        TryKickPlayer(player, true);
        if (GetVoteState(player) != TVoteState::vsNone) {
          FKickAsked[player] = true;
          FRun.Note(fmt::format("asked to remove player {}", player));
        }
      }
      if (FKickAsked[player] && !FKickDone[player] && GetClientState(player) == TClientState::psOffline) {
        FKickDone[player] = true;
        FRun.Note(fmt::format("removed player {}", player));
      } else if (FKickAsked[player] && !FKickDone[player] && GetVoteState(player) == TVoteState::vsNone) {
        FKickAsked[player] = false;
        FRun.Note(fmt::format("the vote did not remove player {}", player));
      }
    }
  }

protected:
  // The turn taking installed for this lobby goes before its last close.
  void BeforeFree() override { TGlobal::SetPlayerActivation([] {}); }

private:
  // Task thread: the day about to begin.
  std::int32_t NextDay() {
    TLobbyReadLock lock(*this);
    return TGameEngine::RunningGame().CurrentStep() + 1;
  }

  // Task thread, before a new day: bans the player of --ban-on and waits until its slot is
  // offline, so the computer takes its fraction from that day on, in every run alike.
  void BanWhenDue() {
    const TSimOptions& options = FRun.FOptions;
    const std::int32_t next = NextDay();
    if (options.BanOn != next) return;
    DoBanPlayer(options.BanPlayer);
    while (GetClientState(options.BanPlayer) != TClientState::psOffline && !Destroing() && !TGameEngine::GameClosing())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    FRun.Note(fmt::format("banned player {} as day {} begins", options.BanPlayer, next));
  }

  TSimGame::TRun& FRun;
  TEventTimes FTimes;
  std::atomic<std::int32_t> FLastTurnDay{0};
  std::atomic<bool> FKickDue{false};
  // Main thread.
  GamePlay::TSimClock::time_point FNextKickPoll;
  std::array<bool, 8> FKickAsked{};  // by player
  std::array<bool, 8> FKickDone{};
};

// A client: it counts a day where the host's next day arrives, and ends when the host leaves, or
// its link is lost after the game's end, once everything the host sent before has been applied.
class TSimJoinLobby final : public TLobbyIPClient {
public:
  TSimJoinLobby(TSimGame::TRun& ARun, std::unique_ptr<TConnectionList> AHost)
      : TLobbyIPClient(nullptr, nullptr, std::move(AHost)), FRun(ARun), FTimes(ARun.FOptions.EventTimes) {
    InstallTurnTaking(*this, ARun, FLastTurnDay);
  }

  void AfterGameBegin() override {
    TLobbyIPClient::AfterGameBegin();
    std::int32_t day = 0;
    {
      TLobbyReadLock lock(*this);
      day = TGameEngine::RunningGame().CurrentStep();
    }
    // The game arrives before its first day; a day begun elsewhere counts from here.
    FRun.Begun(day > 0 ? day - 1 : 0);
  }

  // Main thread: the game came again after a rejoin; the player looks whether it is his turn.
  void UIStartTimers() override {
    TLobbyIPClient::UIStartTimers();
    std::int32_t day = 0;
    {
      TLobbyReadLock lock(*this);
      day = TGameEngine::RunningGame().CurrentStep();
    }
    FRun.Note(fmt::format("rejoined as player {} on day {}", GetMyIndex(), day));
    FLastTurnDay = 0;
    FReconnectTries = 0;
    gReconnecting = false;
    TGlobal::PlayerActivation();
  }

  // Main thread: the link to the host was lost in the game, or a try to connect again failed.
  // Nobody is asked: the first try goes at once, each later one a second after the one before
  // began (Pump), and once kReconnectTries have failed the run gives up. A host gone for good
  // refuses a try at once, so unpaced they came hundreds of times a second until the watchdog.
  void UIReconnect() override {
    const auto now = GamePlay::TSimClock::now();
    if (FReconnectTries == 0) {
      FLostAt = now;
      FRun.Note("lost the host: connecting again");
      gReconnecting = true;
    }
    if (FReconnectTries == kReconnectTries) {
      FGaveUp = true;
      return;
    }
    ++FReconnectTries;
    FNextTry = FReconnectTries == 1 ? now : FLastTry + kReconnectPace;
    FTryDue = true;
  }

  // Connection thread, after the host's last frame: past the game's end the lobby tries no
  // reconnection, and a host that said no goodbye (killed, its link cut) is gone for good.
  void OnDisconnectedInGame() override {
    TLobbyIPClient::OnDisconnectedInGame();
    if (GameEnded() && !ServerLeave()) FLostAfterEnd = true;
  }

  bool ProcessNetworkEvent(std::unique_ptr<TGameEvent>& AEvent) override {
    if (dynamic_cast<TNewDayStarted*>(AEvent.get())) {
      std::int32_t day = 0;
      {
        TLobbyReadLock lock(*this);
        day = TGameEngine::RunningGame().CurrentStep();
      }
      FRun.DayEnded(*this, day);
    }
    std::string applied = FTimes.Line("applied", *AEvent);
    if (!TLobbyIPClient::ProcessNetworkEvent(AEvent)) return false;
    FTimes.Add(std::move(applied));
    return true;
  }

  void InternalAddAndProcessEvent(std::unique_ptr<TBaseEvent> AEvent, const TLobbyBase::TThreadMethod& AOnClose) override {
    TimedLocalEvent<TLobbyIPClient>(*this, FTimes, std::move(AEvent), AOnClose);
  }

  // Main thread, at each round of the play.
  void Pump() {
    if (FGaveUp) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(GamePlay::TSimClock::now() - FLostAt);
      throw ESimFailed(fmt::format("the host was lost and {} tries in {} s to connect again did not reach it",
                                   FReconnectTries, seconds.count()));
    }
    if (FTryDue && GamePlay::TSimClock::now() >= FNextTry) {
      FTryDue = false;
      FLastTry = GamePlay::TSimClock::now();
      TLobbyIPClient::UIReconnect();
    }
    if (!IsGameStarted() && LobbyInitialized()) AskFraction();
    if (FRun.FOptions.VoteKick && IsGameStarted()) VoteAsAsked();
    if ((ServerLeave() || FLostAfterEnd) && IsGameStarted() && !FSettling.exchange(true)) {
      const char* what = ServerLeave() ? "the host left the game" : "lost the host after the game's end";
      QueueTask([this, what] { Settle(1, what); });
    }
  }

protected:
  // The turn taking installed for this lobby goes before its last close.
  void BeforeFree() override { TGlobal::SetPlayerActivation([] {}); }

private:
  // The fraction is asked for once the host's player list has arrived (it lists the host too),
  // and again whenever a list from the host shows the slot without it: a list the host sent
  // before it took the request overwrites the request here.
  void AskFraction() {
    const std::int32_t fraction = FRun.FOptions.Fraction;
    std::int32_t index = -1;
    {
      TLobbyReadLock lock(*this);
      if (PlayersCount() < 2) return;
      index = FindIndex(ID());
      if (index < 0 || index >= PlayersCount() || PlayerFraction(index) == fraction) return;
    }
    if (fraction >= FractionsLimit() || !TrySetPlayerFraction(index, fraction))
      throw ESimRefused(fmt::format("the fraction {} cannot be taken", fraction));
    if (!FJoined) FRun.Note(fmt::format("joined as player {}", index));
    FJoined = true;
  }

  // Votes to remove the player of each vote that began, once per vote.
  void VoteAsAsked() {
    const std::int32_t mine = GetMyIndex();
    for (std::int32_t i = 0; i < ClientInfoCount(); ++i) {
      const bool running = i != mine && GetVoteState(i) == TVoteState::vsActive;
      if (running && !FVoted[i]) {
        TryKickPlayer(i, true);
        FRun.Note(fmt::format("voted to remove player {}", i));
      }
      FVoted[i] = running;
    }
  }

  // Task thread: waits twice for every queue, as an event may queue a task and a task an event,
  // then counts the last day when its round is over; AWhat says how the host went.
  void Settle(std::int32_t ARound, const char* AWhat) {
    NetworkQueue().WaitIsEmpty();
    WaitEventsQueueIsEmpty();
    if (ARound < 2) {
      QueueTask([this, ARound, AWhat] { Settle(ARound + 1, AWhat); });
      return;
    }
    std::int32_t day = 0;
    bool over = false;
    {
      TLobbyReadLock lock(*this);
      day = TGameEngine::RunningGame().CurrentStep();
      over = RoundOver();
    }
    if (over) FRun.DayEnded(*this, day);
    FRun.Finish(fmt::format("{} on day {}", AWhat, day));
  }

  TSimGame::TRun& FRun;
  TEventTimes FTimes;
  std::atomic<std::int32_t> FLastTurnDay{0};
  bool FJoined = false;  // main thread
  std::array<bool, 8> FVoted{};  // main thread: a vote about the slot is running and was answered
  std::atomic<bool> FSettling{false};
  std::atomic<bool> FLostAfterEnd{false};  // the link ended after the game's end, with no goodbye
  // Main thread: the tries to connect again since the host was lost (none after a rejoin).
  std::int32_t FReconnectTries = 0;
  bool FTryDue = false;
  bool FGaveUp = false;
  GamePlay::TSimClock::time_point FLostAt, FLastTry, FNextTry;
};

}  // namespace NetPlay

using namespace NetPlay;

std::unique_ptr<TConnectionList> SimJoinAddresses(const std::string& AText) {
  std::string_view text = AText;
  if (text.starts_with(ConnectLinkPrefix)) text.remove_prefix(ConnectLinkPrefix.size());
  auto list = std::make_unique<TConnectionList>();
  TAddressInfo address;
  if (ParseHostAddress(text, address)) {
    list->AddNetworkInterface(address);
    return list;
  }
  if (TSockAddr any; FillSockAddr(text, any)) throw ESimUsage("--join needs the host's port: " + SanitizeUTF8(AText));
  try {
    list->ParseURN(text);
  } catch (const Exception&) {
    throw ESimUsage("--join needs a.b.c.d:port, [v6]:port or a connection code, not \"" + SanitizeUTF8(AText) + "\"");
  }
  if (list->NetworkInterfaces().empty()) throw ESimUsage("the connection code \"" + SanitizeUTF8(AText) + "\" holds no address");
  return list;
}

bool IsNetworkNotice(const std::string& AText) {
  if (NetPlay::gReconnecting && AText == GameText("[Window_ErrorMsg].Multiplayer_ServerUnavailable")) return true;
  static const std::vector<std::string> templates = [] {
    std::vector<std::string> texts;
    for (const char* key : {"[Window_ErrorMsg].Multiplayer_PlayerDisconnected", "[Window_ErrorMsg].Multiplayer_ServerLeave",
                            "[Window_ErrorMsg].Multiplayer_PlayerLeave", "[Window_ErrorMsg].Multiplayer_PlayerKick",
                            "[Window_ErrorMsg].Multiplayer_PlayerRejoinTooLarge"})
      texts.push_back(GameText(key));
    return texts;
  }();
  for (const std::string& format : templates) {
    // The template's fields stand for any text.
    std::string pattern;
    for (std::size_t i = 0; i < format.size(); ++i) {
      if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
        pattern += ".*";
        ++i;
      } else if (std::string_view("\\^$.|?*+()[]{}").find(format[i]) != std::string_view::npos) {
        pattern += '\\';
        pattern += format[i];
      } else {
        pattern += format[i];
      }
    }
    // A text that does not fit its arguments comes with them after it.
    if (std::regex_match(AText, std::regex(pattern + ".*"))) return true;
  }
  return false;
}

TLobbyBase& GamePlay::PrepareHostGame(TSimGame::TRun& ARun) {
  const TSimOptions& options = ARun.FOptions;
  ChooseNewGame(ARun);
  SetNickname(options);
  auto* lobby = new TSimHostLobby(ARun, static_cast<std::uint16_t>(options.HostPort));
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  lobby->SetCampaign(options.Campaign, options.Scenario);
  lobby->InitCustomEvents();
  lobby->BeginLobbyInit(nullptr);
  SetNewGameOptions(*lobby, options);
  if (options.Fraction >= lobby->FractionsLimit() || !lobby->TrySetPlayerFraction(0, options.Fraction))
    throw ESimRefused(fmt::format("the fraction {} cannot be taken", options.Fraction));
  const std::vector<std::uint16_t> ports = lobby->ListenPorts();
  if (ports.empty()) throw ESimRefused("the host listens on no port");
  ARun.Note(fmt::format("listening on port {}", ports.front()));
  ARun.FMayBegin = [lobby] { return lobby->AllPlayersReady(); };
  ARun.FPump = [lobby] { lobby->Pump(); };
  return *lobby;
}

TLobbyBase& GamePlay::PrepareJoinGame(TSimGame::TRun& ARun) {
  const TSimOptions& options = ARun.FOptions;
  SetNickname(options);
  auto* lobby = new TSimJoinLobby(ARun, SimJoinAddresses(options.Join));
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  lobby->InitCustomEvents();
  lobby->BeginLobbyInit(nullptr);
  ARun.FMayBegin = [] { return false; };
  ARun.FPump = [lobby] { lobby->Pump(); };
  return *lobby;
}

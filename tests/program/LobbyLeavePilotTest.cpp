// A player of the whole program joins hosts' lobbies by address and leaves each by another road:
// a double click on his own Back, the host's removal, a ban, a refused join, a host that leaves
// as the game begins, and last the window's close in the lobby. Every road ends within seconds on the
// multiplayer screen with the reason shown once in his language (none when he left), and the
// close of the window, or a signal, ends the program. In a running game the host's leave, a vote
// that takes the player out and a refused return after a lost link end the game at the box's
// Continue, in the main menu; Back on "Connect again?" keeps him on the game. The hosts are
// scripted over loopback, each doing on its road what the real host does, on a thread of its own:
// a frozen main thread is caught by a watchdog, not by the pilot, whose waits a frozen main thread
// never runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/wMain.h"
#include "UnitsWindow/MessageFrames.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "network/LobbyIPHost.h"
#include "network/LobbyMessages.h"
#include "network/LobbyRefusals.h"
#include "tests/network/FakePeer.h"
#include "tests/program/PilotFixture.h"
#include "tests/support/game/LocalGame.h"
#include "tests/support/TestSupport.h"
#include "tests/support/pilot/Pilot.h"

namespace lobbyleavepilot {

using namespace std::chrono_literals;

// What the host does once the player has joined; from rGameLeave on, in the game it sends him.
enum class TRoad {
  rLetGo,
  rRemoved,
  rBanned,
  rRefused,
  rBeginAndLeave,
  rGameLeave,      // the host leaves the game
  rVotedOut,       // a vote takes the player out of the game
  rReturnRefused,  // the link breaks; the player's return is refused: he was removed meanwhile
  rLinkLost        // the link breaks
};

// The game a host sends a joining player, with the options it was begun with.
struct THostsGame {
  std::vector<std::uint8_t> State;
  TLobbySettings Settings;
};

// The host of one join: it listens at once and plays its part, once started, on a thread of its
// own; each of its waits is bounded. A refusal sends ARefusal; a game road sends AGame, which
// must be made before the host starts.
class THost {
public:
  THost(TRoad ARoad, std::string ARefusal = {}, const THostsGame* AGame = nullptr)
      : FRoad(ARoad), FRefusal(std::move(ARefusal)), FGame(AGame) {
    FPeer.Listen();
  }
  ~THost() {
    FGo = true;
    if (FThread.joinable()) FThread.join();
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(FPeer.ListenPort()); }
  void Start() {
    FThread = std::thread([this] { Play(); });
  }
  // The player's lobby shows: the host's act follows.
  void Go() { FGo = true; }

private:
  void Play() {
    if (!FPeer.Accept() || !FPeer.WaitFor(LOBBY_Connected)) return;
    if (FRoad == TRoad::rRefused) {
      FPeer.SendRecord(LOBBY_Error, TLobbyRawData{FRefusal});
      FPeer.Close();
      return;
    }
    FPeer.SendRecord(LOBBY_Info, FerrocoveHostInfo());
    TLobbyPlayersChanged players;
    players.MaxPlayersCount = 2;
    players.Data = {{0, 0, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Host"},
                    {42, -1, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Joiner"}};
    FPeer.SendRecord(LOBBY_PlayersChanged, players);
    switch (FRoad) {
      case TRoad::rLetGo:
        // A player who says he leaves is let go: his connection ends.
        FPeer.WaitFor(LOBBY_Leave);
        break;
      case TRoad::rRemoved:
        AwaitGo();
        FPeer.SendRecord(LOBBY_KickPlayer, TLobbyKickPlayerResult{42, true, false});
        break;
      case TRoad::rBanned:
        AwaitGo();
        FPeer.Send(LOBBY_Banned);
        break;
      case TRoad::rBeginAndLeave:
        AwaitGo();
        players.Data[1].Fraction = 1;
        FPeer.SendRecord(LOBBY_PlayersChanged, players);
        FPeer.Send(LOBBY_GameBegin);
        FPeer.Send(LOBBY_Leave);
        break;
      case TRoad::rRefused:
        break;
      case TRoad::rGameLeave:
      case TRoad::rVotedOut:
      case TRoad::rReturnRefused:
      case TRoad::rLinkLost:
        PlayInTheGame(players);
        break;
    }
    FPeer.Close();
  }
  // The game begins with the player's fraction 1; once he is on its world, the host acts.
  void PlayInTheGame(TLobbyPlayersChanged& APlayers) {
    APlayers.Data[1].Fraction = 1;
    FPeer.SendRecord(LOBBY_ChangeSettings, FGame->Settings);
    FPeer.SendRecord(LOBBY_PlayersChanged, APlayers);
    FPeer.Send(LOBBY_GameBegin);
    FPeer.Send(LOBBY_SaveData, FGame->State);
    AwaitGo();
    switch (FRoad) {
      case TRoad::rGameLeave:
        FPeer.Send(LOBBY_Leave);
        break;
      case TRoad::rVotedOut:
        FPeer.SendRecord(LOBBY_KickPlayer, TLobbyKickPlayerResult{42, true, false});
        FPeer.WaitClosed();
        break;
      case TRoad::rReturnRefused:
        FPeer.Reset();
        if (!FPeer.Accept() || !FPeer.WaitFor(LOBBY_Connected)) return;
        FPeer.SendRecord(LOBBY_Error, TLobbyRawData{RefusalWire(RefusalRemoved)});
        FPeer.WaitClosed();
        break;
      default:
        FPeer.Reset();
        break;
    }
  }
  void AwaitGo() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTestWaitMs);
    while (!FGo && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  }

  const TRoad FRoad;
  const std::string FRefusal;
  const THostsGame* const FGame;
  TFakePeer FPeer;
  std::atomic<bool> FGo{false};
  std::thread FThread;
};

// A road out of the lobby and the text the player is told, by key with its numbers; none for
// his own leave.
struct TLeaveCase {
  const char* Name;
  TRoad Road;
  const char* Told;
  std::vector<std::int64_t> Numbers = {};
};

class LobbyLeavePilotTest : public TPilotFixture {
protected:
  LobbyLeavePilotTest() {
    Folders.WriteFile(Folders.UserFolder() / "settings.ini",
                      PilotSettings("Nickname-Player-1=Joiner\r\n"));
  }
  // From the type screen, the player joins AHost, started then, by its address.
  static TPilot& JoinSteps(TPilot& APilot, THost& AHost, const std::string& AName) {
    return APilot.Do("the host of " + AName + " waits", [&AHost] { AHost.Start(); })
        .Type("Form_MultiPlayerType.eHostAddress", AHost.Address())
        .Click("Form_MultiPlayerType.BTN_LocalClient");
  }
  // A step that arms FWatchdog for AWhat: a close that freezes the main thread stops the
  // pilot's own time limits too.
  std::function<void()> Arm(std::string AWhat) {
    return [this, AWhat] { FWatchdog = std::make_unique<TFreezeWatchdog>(60s, AWhat); };
  }

  std::unique_ptr<TFreezeWatchdog> FWatchdog;
};

TEST_F(LobbyLeavePilotTest, EveryRoadOutOfAHostsLobbyEndsOnTheMultiplayerScreenWithOneReasonAndTheCloseEndsTheProgram) {
  const std::vector<TLeaveCase> cases = {
      // A double click on Back: the second click lands on the multiplayer screen's Back, which
      // must take it for the second click of the first.
      {"Back", TRoad::rLetGo, nullptr},
      {"removed by the host", TRoad::rRemoved, "[Window_ErrorMsg].Multiplayer_YouRemoved"},
      {"banned by the host", TRoad::rBanned, "[Window_ErrorMsg].Multiplayer_YouBan"},
      // The host refuses in its fixed words, here a rejoin whose game is too large to send.
      {"a join refused", TRoad::rRefused, RefusalRejoinTooLarge.Key, {70512, 65535}},
      {"the host leaves as the game begins", TRoad::rBeginAndLeave, "[Window_ErrorMsg].Multiplayer_ServerLeave"},
  };
  const std::string shot = TV_BUILD_DIR "/lobby-removed.png";
  std::filesystem::remove(shot);
  std::vector<std::string> told(cases.size()), shown(cases.size());
  std::vector<std::unique_ptr<THost>> hosts;
  for (const TLeaveCase& c : cases)
    hosts.push_back(std::make_unique<THost>(c.Road, c.Road == TRoad::rRefused ? RefusalWire(RefusalRejoinTooLarge, c.Numbers) : ""));
  THost& closing = *hosts.emplace_back(std::make_unique<THost>(TRoad::rLetGo));
  TPilot pilot(std::chrono::seconds(60));
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Do("the texts of the locale", [&] {
        for (std::size_t i = 0; i < cases.size(); ++i) {
          const std::vector<TFormatArg> numbers(cases[i].Numbers.begin(), cases[i].Numbers.end());
          told[i] = cases[i].Told ? FormatDataTextArgs(GetTextFromFile(cases[i].Told), numbers) : "";
        }
      })
      .Click("Form_MainMenu.BTN_MultiPlay")
      .WaitFor("the type screen is current", TPilot::DialogIsCurrent("Form_MultiPlayerType"));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TLeaveCase& c = cases[i];
    THost& host = *hosts[i];
    JoinSteps(pilot, host, c.Name);
    if (c.Road != TRoad::rRefused)
      pilot.WaitFor("the lobby shows", TPilot::DialogIsCurrent("Form_Scenario_Settings"));
    pilot.Do("watch for a freeze", Arm(c.Name));
    if (c.Road == TRoad::rLetGo)
      pilot.DoubleClick("Form_Scenario_Settings.BTN_Back");
    else
      pilot.Do("the host acts", [&host] { host.Go(); });
    pilot.WaitFor("back on the multiplayer screen",
                  [&told, i] {
                    return !TGameEngine::Lobby() && TPilot::DialogIsCurrent("Form_MultiPlayerType")() &&
                           (told[i].empty() || fMain->ErrorVisible());
                  })
        .Do("read what it shows", [this, &shown, i] {
          FWatchdog.reset();
          shown[i] = fMain->ErrorVisible() ? fErrorMsg->L_Text->Caption() : "";
        });
    if (c.Road == TRoad::rRemoved) pilot.Screenshot(shot);
    pilot.WaitFor("no box over the screen", [] {
      if (!fMain->ErrorVisible()) return true;
      TPilot::PushClick("fErrorMsg.BTN_Next");
      return false;
    });
  }
  JoinSteps(pilot, closing, "the window's close")
      .WaitFor("the lobby shows", TPilot::DialogIsCurrent("Form_Scenario_Settings"))
      .Do("watch for a freeze", Arm("the window's close in the lobby"))
      .CloseWindow();
  const int code = Run(pilot);
  FWatchdog.reset();
  EXPECT_EQ(code, kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Done().empty() ? "" : pilot.Done().back());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(shown[i], told[i]);
    EXPECT_FALSE(HasCyrillic(shown[i]));
    EXPECT_FALSE(HasMissingKey(shown[i]));
  }
  EXPECT_EQ(Shot(shot).Width(), 1280);
}

// A running game the host ends for the player: his box says why, over the game's world, and its
// Continue leads to the main menu (he stayed on the dead game's world until he left it himself).
// A return after a lost link goes through "Connect again?" and its Connect; its Back keeps him on
// the game, which the window's close then ends.
TEST_F(LobbyLeavePilotTest, AGameTheHostEndsForThePlayerEndsAtTheBoxsContinueInTheMainMenu) {
  struct TGameCase {
    const char* Name;
    TRoad Road;
    const char* Told;   // the box's text, by key; none when the game stays
    const char* Shot;   // the box over the world, saved in the build folder
  };
  const std::vector<TGameCase> cases = {
      {"the host leaves the game", TRoad::rGameLeave, "[Window_ErrorMsg].Multiplayer_ServerLeave", "game-host-left.png"},
      {"voted out", TRoad::rVotedOut, "[Other].Exception_23", "game-voted-out.png"},
      {"the return refused", TRoad::rReturnRefused, RefusalRemoved.Key, "game-return-refused.png"},
      {"the link lost, Back", TRoad::rLinkLost, nullptr, "game-link-lost-back.png"},
  };
  for (const TGameCase& c : cases) std::filesystem::remove(std::string(TV_BUILD_DIR "/") + c.Shot);
  THostsGame game;
  std::vector<std::unique_ptr<THost>> hosts;
  for (const TGameCase& c : cases) hosts.push_back(std::make_unique<THost>(c.Road, "", &game));
  std::string reconnect;
  std::vector<std::string> told(cases.size()), shown(cases.size());
  std::vector<bool> underTheBox(cases.size()), ended(cases.size()), stayed(cases.size());
  TPilot pilot(std::chrono::seconds(60));
  // The host's game: made here as the host makes it, and left again for the main menu.
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Do("the host's game begins", [] { BeginLocalGame("jorv", "ferrocove", {0, 1}, true); })
      .WaitFor("the host's game has begun", [] {
        TLobbyBase* lobby = TGameEngine::Lobby();
        return lobby && !TGameEngine::GameLoading() && lobby->IsGameStarted();
      })
      .Do("the host packs its game", [&game] {
        TLobbyBase& lobby = *TGameEngine::Lobby();
        TLobbyReadLock lock(lobby);
        game.State = PackRunningGame(lobby.RandomSeed(), {TGameEngine::Events()->LastEventId(), {}, {}});
        game.Settings.EnableStoryEvents = lobby.EnableStoryEvents();
        game.Settings.EnableRandomEvents = lobby.EnableRandomEvents();
      })
      .Do("the host's game is left", [] { TGameEngine::StopGame(nullptr); })
      .WaitFor("the main menu", [] { return !TGameEngine::Lobby() && TPilot::DialogIsCurrent("Form_MainMenu")(); })
      .Do("the texts of the locale", [&] {
        reconnect = Trim(GetTextFromFile("[Other].Exception_20") + "\r" +
                         GetTextFromFile("[Form_MultiplayerTypeSelect].PartMessage_1"));
        for (std::size_t i = 0; i < cases.size(); ++i) told[i] = cases[i].Told ? GetTextFromFile(cases[i].Told) : "";
      });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TGameCase& c = cases[i];
    THost& host = *hosts[i];
    const std::string shot = std::string(TV_BUILD_DIR "/") + c.Shot;
    pilot.Click("Form_MainMenu.BTN_MultiPlay")
        .WaitFor("the type screen is current", TPilot::DialogIsCurrent("Form_MultiPlayerType"));
    JoinSteps(pilot, host, c.Name)
        .WaitFor("the game's world shows", [] {
          TLobbyBase* lobby = TGameEngine::Lobby();
          return lobby && lobby->IsGameStarted() && !TGameEngine::GameLoading() && WorldShown()();
        })
        .Do("watch for a freeze", Arm(c.Name))
        .Do("the host acts", [&host] { host.Go(); });
    if (c.Road == TRoad::rReturnRefused || c.Road == TRoad::rLinkLost)
      pilot
          .WaitFor("\"Connect again?\" shows",
                   [&reconnect] {
                     return TPilot::DialogIsCurrent("Window_Dlg")() && Window_Dlg->L_Text->Caption() == reconnect &&
                            TPilot::FrameShowsCaption("Window_Dlg.L_Text")();
                   })
          .Click(c.Road == TRoad::rLinkLost ? "Window_Dlg.BTN_Back" : "Window_Dlg.BTN_Next");
    if (!c.Told) {
      pilot
          .WaitFor("the game stays",
                   [] {
                     return !fMain->DialogOpened(Window_Dlg) && TPilot::DialogIsCurrent("Form_World")() &&
                            WorldShown()();
                   })
          .Screenshot(shot)
          .Do("note the game", [this, &stayed, i] {
            FWatchdog.reset();
            TLobbyBase* lobby = TGameEngine::Lobby();
            stayed[i] = lobby && !lobby->Closing() && !fMain->ErrorVisible();
          })
          .CloseWindow();
      break;
    }
    pilot.WaitFor("the box says why", [] { return fMain->ErrorVisible() && TPilot::FrameShowsCaption("fErrorMsg.L_Text")(); })
        .Do("read the box", [this, &shown, &underTheBox, i] {
          FWatchdog.reset();
          shown[i] = fErrorMsg->L_Text->Caption();
          underTheBox[i] = fMain->GameFrame() == Form_World;
        })
        .Screenshot(shot)
        .Click("fErrorMsg.BTN_Next")
        .WaitFor("the main menu", [] {
          return !TGameEngine::Lobby() && !fMain->ErrorVisible() && fMain->GameFrame() == nullptr &&
                 TPilot::DialogIsCurrent("Form_MainMenu")();
        })
        .Do("note the end", [&ended, i] { ended[i] = true; });
  }
  const int code = Run(pilot);
  FWatchdog.reset();
  EXPECT_EQ(code, kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Done().empty() ? "" : pilot.Done().back());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(shown[i], told[i]);
    if (cases[i].Told) {
      EXPECT_TRUE(underTheBox[i]) << "the box stands over the game's world";
      EXPECT_TRUE(ended[i]) << "Continue left the player on the dead game";
    } else {
      EXPECT_TRUE(stayed[i]) << "Back keeps the game";
    }
    EXPECT_EQ(Shot(std::string(TV_BUILD_DIR "/") + cases[i].Shot).Width(), 1280);
  }
}

// A desktop ends a program with SIGTERM, which SDL turns into a close request: in a host's lobby
// it ends the program as the window's close does.
TEST_F(LobbyLeavePilotTest, ASignalInAHostsLobbyEndsTheProgram) {
  THost host(TRoad::rLetGo);
  TPilot pilot(std::chrono::seconds(60));
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_MultiPlay")
      .WaitFor("the type screen is current", TPilot::DialogIsCurrent("Form_MultiPlayerType"));
  JoinSteps(pilot, host, "the signal")
      .WaitFor("the lobby shows", TPilot::DialogIsCurrent("Form_Scenario_Settings"))
      .Do("watch for a freeze", Arm("a signal in the lobby"))
      .Do("the desktop ends the program", [] { std::raise(SIGTERM); });
  const int code = Run(pilot);
  FWatchdog.reset();
  EXPECT_EQ(code, kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Done().empty() ? "" : pilot.Done().back());
}

}  // namespace lobbyleavepilot

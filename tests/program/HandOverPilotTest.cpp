// One run of the whole program, used with real clicks: a join to a host that takes the connection
// and never answers keeps "Connecting to the host..." with its Cancel up until the player reads
// that the host did not answer, and his next click on Join joins. Then a second start of the
// program hands links over through the real local link socket while the player sits in a host's
// lobby, hosts a network game, and plays a single-player game, in turn. Each time he is asked
// whether to connect to the new host and clicks yes: what he was in is left (the host he sat with,
// or the other player of his game, reads that he left), the waiting window shows while the new
// host has not answered, and its lobby opens once it does. The window's close ends the run. The
// hosts and the other player are scripted over loopback, each on a thread of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "FileManagerUtils/UserFolders.h"
#include "SharedGame/GameEngine.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"
#include "network/ConnectionList.h"
#include "network/LobbyIPClient.h"
#include "network/LobbyIPHost.h"
#include "network/LobbyMessages.h"
#include "network/NetworkLobby.h"
#include "platform/LocalLink.h"
#include "tests/network/FakePeer.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/program/PilotFixture.h"
#include "tests/support/pilot/Pilot.h"

namespace handoverpilot {

using namespace std::chrono_literals;

// Waits until AFlag is set, at most kTestWaitMs.
void AwaitFlag(const std::atomic<bool>& AFlag) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTestWaitMs);
  while (!AFlag && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
}

// A host the player is sent to by a link: it listens at once; once started, it takes the
// player's connection, stays silent until told to answer, then lets him into its lobby and
// notes whether he says he leaves.
class THost {
public:
  THost() { FPeer.Listen(); }
  ~THost() {
    FGo = true;
    if (FThread.joinable()) FThread.join();
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(FPeer.ListenPort()); }
  // The connection link to this host, as another start of the program is given it.
  std::string Link() const {
    TConnectionList list;
    TAddressInfo entry;
    ParseHostAddress(Address(), entry);
    list.AddNetworkInterface(entry);
    return "qor://connect/" + list.GetURN();
  }
  void Start() {
    FThread = std::thread([this] { Play(); });
  }
  // The player's program has connected and introduced itself.
  bool Joined() const { return FJoined; }
  // The host answers.
  void Answer() { FGo = true; }
  // The player said he leaves.
  bool Left() const { return FLeft; }

private:
  void Play() {
    if (!FPeer.Accept() || !FPeer.WaitFor(LOBBY_Connected)) return;
    FJoined = true;
    AwaitFlag(FGo);
    FPeer.SendRecord(LOBBY_Info, FerrocoveHostInfo());
    TLobbyPlayersChanged players;
    players.MaxPlayersCount = 2;
    players.Data = {{0, 0, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Host"},
                    {42, -1, TClientState::psOnline, TVoteState::vsNone, 0, 0, "Joiner"}};
    FPeer.SendRecord(LOBBY_PlayersChanged, players);
    FLeft = FPeer.WaitFor(LOBBY_Leave).has_value();
    FPeer.Close();
  }

  TFakePeer FPeer;
  std::atomic<bool> FGo{false};
  std::atomic<bool> FJoined{false};
  std::atomic<bool> FLeft{false};
  std::thread FThread;
};

// The other player of the network game the player hosts: joins his lobby, takes the second
// fraction, and reads until the host says it leaves.
class TGuest {
public:
  ~TGuest() {
    if (FThread.joinable()) FThread.join();
  }
  void Start(std::uint16_t APort) {
    FThread = std::thread([this, APort] { Play(APort); });
  }
  bool InTheGame() const { return FInTheGame; }
  bool HostLeft() const { return FHostLeft; }

private:
  void Play(std::uint16_t APort) {
    FPeer.Connect(APort);
    FPeer.SendRecord(LOBBY_Connected, TLobbyConnected{"Guest", 0});
    const std::optional<TReceivedFrame> info = FPeer.WaitFor(LOBBY_Info);
    if (!info) return;
    FPeer.SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{TLobbyInfo::Read(info->Payload).YourId, 1});
    FInTheGame = FPeer.WaitFor(LOBBY_GameBegin).has_value();
    if (!FInTheGame) return;
    // The game's frames come on; the host's farewell ends them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTestWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::optional<TReceivedFrame> frame = FPeer.Next();
      if (!frame) break;
      if (frame->Type == LOBBY_Leave) {
        FHostLeft = true;
        break;
      }
    }
    FPeer.Close();
  }

  TFakePeer FPeer;
  std::atomic<bool> FInTheGame{false};
  std::atomic<bool> FHostLeft{false};
  std::thread FThread;
};

// The window "Connecting to the host..." with its Cancel is drawn on top.
TPilot::TCondition WaitingWindowShown() {
  return [] {
    return TPilot::DialogIsCurrent("Window_Msg")() &&
           Window_Msg->L_Text->Caption() == GetTextFromFile("[Form_MultiplayerTypeSelect].Message_2") &&
           Window_Msg->BTN_Next->Caption() == GetTextFromFile("[Common_Strings].Cancel") &&
           TPilot::ControlVisible("Window_Msg.BTN_Next")() && TPilot::FrameShowsCaption("Window_Msg.L_Text")();
  };
}

constexpr std::chrono::milliseconds kUsualHandshake = 10s;

class HandOverPilotTest : public TPilotFixture {
protected:
  HandOverPilotTest() {
    Folders.WriteFile(Folders.UserFolder() / "settings.ini",
                      PilotSettings("Nickname-Player-1=Joiner\r\n"));
  }

  // A second start of the program hands AHost's link over through the socket the running
  // program listens on; the running one must take it.
  static TPilot& HandOver(TPilot& APilot, THost& AHost, const std::string& AWhere) {
    return APilot
        .Do("a second start hands over a link " + AWhere,
            [&AHost] {
              AHost.Start();
              ASSERT_EQ(SendLocalLink(LocalLinkPath(TFU::UserGameDirectory()), AHost.Link()), TLinkHandOver::lhTaken);
            })
        .WaitFor("the question to connect " + AWhere, TPilot::DialogIsCurrent("Window_Dlg"))
        .WaitFor("the question shows", TPilot::FrameShowsCaption("Window_Dlg.L_Text"))
        .Click("Window_Dlg.BTN_Next");
  }
  // After the yes: the new host is reached, the waiting window shows until it answers, and its
  // lobby opens then.
  static TPilot& ReachedAndAnswered(TPilot& APilot, THost& AHost, const std::string& AWhere,
                                    const std::string& AShot = {}) {
    APilot.WaitFor("the new host is reached " + AWhere, [&AHost] { return AHost.Joined(); })
        .WaitFor("the waiting window shows " + AWhere, WaitingWindowShown());
    if (!AShot.empty()) APilot.Screenshot(AShot);
    return APilot.Do("the new host answers " + AWhere, [&AHost] { AHost.Answer(); })
        .WaitFor("the new host's lobby shows " + AWhere, [] {
          return TPilot::DialogIsCurrent("Form_Scenario_Settings")() && !fMain->ErrorVisible() &&
                 dynamic_cast<TLobbyIPClient*>(TGameEngine::Lobby()) != nullptr;
        });
  }
};

TEST_F(HandOverPilotTest, ASilentHostIsGivenUpAndALinkHandedOverInALobbyANetworkGameOrASinglePlayersGameJoins) {
  const std::string shot = TV_BUILD_DIR "/hand-over-waiting.png";
  std::filesystem::remove(shot);
  THost silent, first, inTheLobby, inTheNetworkGame, inTheSinglePlayersGame;
  TGuest guest;
  const std::uint16_t port = FreeLoopbackPort();
  TPilot pilot(std::chrono::seconds(60));
  std::string noAnswer;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_MultiPlay")
      .WaitFor("the type screen is current", TPilot::DialogIsCurrent("Form_MultiPlayerType"))
      // A host that takes the connection and never answers: the player waits with Cancel at
      // hand, reads that it did not answer, and his next click on Join joins the first host.
      .Do("a host that never answers waits", [&] {
        silent.Start();
        SetHandshakeTimeout(5s);
      })
      .Type("Form_MultiPlayerType.eHostAddress", silent.Address())
      .Click("Form_MultiPlayerType.BTN_LocalClient")
      .WaitFor("the silent host is reached", [&] { return silent.Joined(); })
      .Do("later hosts have the usual time to answer", [] { SetHandshakeTimeout(kUsualHandshake); })
      .WaitFor("the waiting window shows while the host is silent", WaitingWindowShown())
      .WaitFor("the silent host is given up", [&] {
        if (!fMain->ErrorVisible() || TGameEngine::Lobby() || !TPilot::FrameShowsCaption("fErrorMsg.L_Text")()) return false;
        noAnswer = fErrorMsg->L_Text->Caption();
        return true;
      })
      .Click("fErrorMsg.BTN_Next")
      .WaitFor("the type screen after the box", TPilot::DialogIsCurrent("Form_MultiPlayerType"))
      .Do("the first host waits", [&] { first.Start(); })
      .Type("Form_MultiPlayerType.eHostAddress", first.Address())
      .Click("Form_MultiPlayerType.BTN_LocalClient")
      .WaitFor("the first host is reached", [&] { return first.Joined(); })
      .Do("the first host answers", [&] { first.Answer(); })
      .WaitFor("the first host's lobby shows", TPilot::DialogIsCurrent("Form_Scenario_Settings"));
  // In a host's lobby.
  HandOver(pilot, inTheLobby, "in a lobby");
  ReachedAndAnswered(pilot, inTheLobby, "in a lobby")
      .WaitFor("the first host read that the player left", [&] { return first.Left(); })
      .Click("Form_Scenario_Settings.BTN_Back")
      .WaitFor("the main menu after the lobby", TPilot::DialogIsCurrent("Form_MainMenu"));

  // In a network game the player hosts.
  pilot.Click("Form_MainMenu.BTN_MultiPlay")
      .WaitFor("the type screen again", TPilot::DialogIsCurrent("Form_MultiPlayerType"))
      .Type("Form_MultiPlayerType.sePort", std::to_string(port))
      .Click("Form_MultiPlayerType.BTN_LocalHost")
      .WaitFor("the multiplayer settings are current", TPilot::DialogIsCurrent("Form_MultiplayerSettings"))
      .Type("Form_MultiplayerSettings.cgeSecretKey", "secret")
      .Click("Form_MultiplayerSettings.BTN_Next")
      .WaitFor("the campaigns are current", TPilot::DialogIsCurrent("Form_Campanings"))
      .Click("Form_Campanings.Camp_1")
      .WaitFor("the campaign's scenarios show", TPilot::ControlVisible("Form_Scenarios.cgsbScenarios.Scenario_0"))
      .Click("Form_Scenarios.cgsbScenarios.Scenario_0")
      .WaitFor("the scenario is chosen", TPilot::ControlVisible("Form_Scenarios.BTN_Next"))
      .Click("Form_Scenarios.BTN_Next")
      .WaitFor("the host's lobby shows", TPilot::DialogIsCurrent("Form_Scenario_Settings"))
      .Do("the other player joins", [&] { guest.Start(port); })
      .WaitFor("the other player took the second fraction", [] {
        auto* host = dynamic_cast<TLobbyIPHost*>(TGameEngine::Lobby());
        if (!host) return false;
        TLobbyReadLock lock(*host);
        return host->PlayersCount() == 2 && host->PlayerFraction(1) == 1;
      })
      .Click("Form_Scenario_Settings.cgsbGroups.Logo_Group0")
      .WaitFor("the entry is taken", TPilot::ControlVisible("Form_Scenario_Settings.BTN_Next"))
      .Click("Form_Scenario_Settings.BTN_Next")
      .WaitFor("the network game runs", [&] {
        return guest.InTheGame() && fMain->GameFrame() == Form_World && Form_World->MapReady() &&
               TGameEngine::Lobby() && TGameEngine::Lobby()->IsGameStarted() && !TGameEngine::GameLoading();
      });
  HandOver(pilot, inTheNetworkGame, "in a network game");
  ReachedAndAnswered(pilot, inTheNetworkGame, "in a network game", shot)
      .WaitFor("the other player read that the host left", [&] { return guest.HostLeft(); })
      .Click("Form_Scenario_Settings.BTN_Back")
      .WaitFor("the main menu after the network game", TPilot::DialogIsCurrent("Form_MainMenu"));

  // In a single-player game.
  pilot.Click("Form_MainMenu.BTN_SinglePlay")
      .WaitFor("the campaigns are current for a single player", TPilot::DialogIsCurrent("Form_Campanings"));
  ChooseTheFirstGame(pilot).WaitFor("the player may act", PlayersTurnPastTheNews());
  HandOver(pilot, inTheSinglePlayersGame, "in a single-player game");
  ReachedAndAnswered(pilot, inTheSinglePlayersGame, "in a single-player game")
      .WaitFor("nothing of the game is left", [] { return fMain->GameFrame() == nullptr && !TGameEngine::Game(); })
      .CloseWindow();
  const int code = Run(pilot);
  SetHandshakeTimeout(kUsualHandshake);
  EXPECT_EQ(code, kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  EXPECT_EQ(Shot(shot).Width(), 1280);
  EXPECT_EQ(noAnswer, "The host did not answer.");
}

}  // namespace handoverpilot

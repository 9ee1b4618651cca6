// The multiplayer screens in the whole program, used as players would: a hot-seat game of eight
// named players (the first sends the second money and an offer, which wait for the second's start
// window to close; nothing under that window takes a click), a network game between two programs (one hosting on a free port, one joining
// it by address) with a chat line each way and two cuts the joining one comes back from (in its
// own turn, and in the host's while the question to leave the game stands) to play on, a join to
// a port nobody listens on, and a hosted network game that ends in the computer's, the joining
// player's or the host's turn, each machine showing one end window. The joining program is a
// second process: this test program started again for a disabled child test below.
//
// Each program's players play their turns as a person does: the world screen opens the
// start-of-turn window, the player closes it and ends the turn with the step button.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"
#include "UnitsForm/Game/Chat.h"
#include "UnitsForm/Game/PlayersStatusList.h"
#include "UnitsForm/Game/StartStep.h"
#include "UnitsForm/Lobby/InterfaceLobbies.h"
#include "UnitsForm/Lobby/MultiplayerSettings.h"
#include "UnitsForm/Lobby/ScenarioSettingsForm.h"
#include "UnitsForm/Lobby/ServerInfo.h"
#include "UnitsForm/Menu/Scenarios.h"
#include "UnitsForm/Zone/BuyUnits.h"
#include "UnitsGameLogic/EndTurn.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/World/EndWindow.h"
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "network/LobbyIPClient.h"
#include "network/LobbyIPHost.h"
#include "network/NetThreads.h"
#include "network/NetworkEvents.h"
#include "platform/Input.h"
#include "platform/Timers.h"
#include "services/Global.h"
#include "core/StrUtils.h"
#include "program/Program.h"
#include "network/LobbyMessages.h"
#include "tests/network/FakePeer.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/program/PilotFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/pilot/Pilot.h"
#include "tools/sim/GamePlay.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The environment of the joining program: the host's address and where its digest goes.
constexpr const char* kJoinVariable = "TV_PILOT_JOIN";
constexpr const char* kDigestVariable = "TV_PILOT_DIGEST";
// Files the host writes once its players' status has shown the other player reconnecting (the
// name with ".1" after the first cut, ".2" after the second): the other program answers the
// question to connect again only then.
constexpr const char* kGoVariable = "TV_PILOT_GO";
// A file the other program writes once its player may act in the turn the first cut falls in.
constexpr const char* kInTurnVariable = "TV_PILOT_IN_TURN";
// A file the other program writes once its player stands at the question to leave the game, in
// the turn the second cut falls in.
constexpr const char* kQuestionVariable = "TV_PILOT_QUESTION";
constexpr const char* kChildTest = "MultiplayerPilotChild.DISABLED_JoinsChatsPlaysAndRejoins";
constexpr const char* kPassword = "secret";
// The network game stands at this day's start once four days are played: three more after the
// second cut.
constexpr std::int32_t kNetworkLastDay = 5;
// The story of ferrocove's first day, which every player's first turn opens with.
constexpr const char* kFirstDaysStory = "Fog over the cove";
// The players of the hot seat, one for each slot a game may have.
constexpr std::int32_t kHotSeatPlayers = 8;
const std::array<std::string, kHotSeatPlayers> kHotSeatNames = {"Ann", "Bob", "Cid", "Dee", "Eve", "Fay", "Gus", "Hal"};

// The game's day and the fraction with the turn; none before the game runs.
std::optional<std::pair<std::int32_t, std::int32_t>> DayAndFraction() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (!lobby || !lobby->IsGameStarted() || TGameEngine::GameLoading()) return std::nullopt;
  // A reload replaces the game under the write lock: it is looked at only under the read lock.
  TLobbyReadLock lock(*lobby);
  if (!TGameEngine::Game()) return std::nullopt;
  const TGameData& game = TGameEngine::RunningGame();
  return std::pair{game.CurrentStep(), game.CurrentFraction()};
}

// The turns of this program's players as the start-of-turn window opened them.
class TTurnsSeen {
public:
  // The start-of-turn window of this program's player's next turn is current, the news above
  // it closed; the turn is noted.
  TPilot::TCondition NextStartWindow() {
    return [this] { return !DismissNews() && fMain->CurrentDialogIs(Window_StartStep) && Note(); };
  }
  // The start-of-turn window of this program's player's next turn is open, whatever shows over
  // it; the turn is noted.
  TPilot::TCondition NextStartWindowOpen() {
    return [this] { return fMain->DialogOpened(Window_StartStep) && Note(); };
  }
  // The steps of one turn: its start-of-turn window closed with Next, ended with the step button.
  void PlayTurn(TPilot& APilot, const std::string& AName) {
    StartTurn(APilot, AName);
    EndTurn(APilot, AName);
  }
  void StartTurn(TPilot& APilot, const std::string& AName) {
    APilot.WaitFor("the start window of " + AName, NextStartWindow()).Click("Window_StartStep.BTN_Next");
  }
  void EndTurn(TPilot& APilot, const std::string& AName) {
    APilot.WaitFor("the player may end " + AName, PlayersTurnPastTheNews()).Click("Form_World.MBTN_Step");
  }

  // The turns begun (day, fraction) in their order.
  const std::vector<std::pair<std::int32_t, std::int32_t>>& Turns() const { return FTurns; }
  // The names of the players whose turn began, in order.
  const std::vector<std::string>& Players() const { return FPlayers; }
  // The fraction names the start-of-turn window showed, in order.
  const std::vector<std::string>& Shown() const { return FShown; }

private:
  // Notes the turn whose start window is open, once: true when it is a turn not noted before and
  // of a player of this program.
  bool Note() {
    const auto now = DayAndFraction();
    if (!now || (!FTurns.empty() && FTurns.back() == *now)) return false;
    TLobbyBase* lobby = TGameEngine::Lobby();
    TLobbyReadLock lock(*lobby);
    const std::int32_t slot = lobby->IsLocalGame() ? lobby->GetPlayerByFraction(now->second) : lobby->ActivePlayerIndex();
    if (slot < 0 || lobby->PlayerFraction(slot) != now->second || lobby->ActivePlayerIndex() != slot) return false;
    FPlayers.push_back(lobby->PlayerName(slot));
    FShown.push_back(Window_StartStep->L_Group_Name->Caption());
    FTurns.push_back(*now);
    return true;
  }

  std::vector<std::pair<std::int32_t, std::int32_t>> FTurns;
  std::vector<std::string> FPlayers;
  std::vector<std::string> FShown;
};

// The first zone of fraction AFraction (zones count from 1); -1 when it holds none.
std::int32_t ZoneOf(std::int32_t AFraction) {
  TLobbyReadLock lock(*TGameEngine::Lobby());
  const TGameData& game = TGameEngine::RunningGame();
  for (std::int32_t i = 1; i <= game.ZonesCount(); ++i)
    if (const TFractionData* owner = game.GetZoneData(i)->Owner(); owner && owner->FractionIndex() == AFraction) return i;
  return -1;
}

// The status of fraction AFrom toward fraction ATo.
TDiplomacyStatus Status(std::int32_t AFrom, std::int32_t ATo) {
  TLobbyReadLock lock(*TGameEngine::Lobby());
  const TGameData& game = TGameEngine::RunningGame();
  return game.GetFractionData(AFrom)->GetDiplomaticStatus(*game.GetFractionData(ATo));
}

class MultiplayerPilotTest : public TPilotFixture {
protected:
  explicit MultiplayerPilotTest(const std::string& AMore = {}) {
    Folders.WriteFile(Folders.UserFolder() / "settings.ini", PilotSettings(AMore));
  }

  // From the start to the multiplayer settings of a host on APort, its password typed.
  static TPilot& ToHostSettings(TPilot& APilot, std::uint16_t APort) {
    return APilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
        .Click("Form_MainMenu.BTN_MultiPlay")
        .WaitFor("the type screen is current", TPilot::DialogIsCurrent("Form_MultiPlayerType"))
        .Type("Form_MultiPlayerType.sePort", std::to_string(APort))
        .Click("Form_MultiPlayerType.BTN_LocalHost")
        .WaitFor("the multiplayer settings are current", TPilot::DialogIsCurrent("Form_MultiplayerSettings"))
        .Type("Form_MultiplayerSettings.cgeSecretKey", kPassword);
  }
  // From the multiplayer settings to the scenario settings of AScenario of the first campaign,
  // whose list shows it at APlace.
  static void ToScenarioSettings(TPilot& APilot, const std::string& AScenario = "ferrocove", std::size_t APlace = 0) {
    APilot.Click("Form_MultiplayerSettings.BTN_Next")
        .WaitFor("the campaigns are current", TPilot::DialogIsCurrent("Form_Campanings"))
        .Click("Form_Campanings.Camp_1")
        .WaitFor(AScenario + " is listed at " + std::to_string(APlace),
                 [AScenario, APlace] {
                   const auto& names = Form_Scenarios->ScenariosNameList();
                   return names.size() > APlace && names[APlace] == AScenario;
                 })
        .Click("Form_Scenarios.cgsbScenarios.Scenario_" + std::to_string(APlace))
        .Click("Form_Scenarios.BTN_Next")
        .WaitFor("the scenario settings are current", TPilot::DialogIsCurrent("Form_Scenario_Settings"));
  }
  // From the start to the lobby screen of the host at AAddress, joined by its address.
  static TPilot& JoinByAddress(TPilot& APilot, const std::string& AAddress) {
    return APilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
        .Click("Form_MainMenu.BTN_MultiPlay")
        .WaitFor("the type screen is current", TPilot::DialogIsCurrent("Form_MultiPlayerType"))
        .Type("Form_MultiPlayerType.eHostAddress", AAddress)
        .Click("Form_MultiPlayerType.BTN_LocalClient")
        .WaitFor("the lobby screen is current", TPilot::DialogIsCurrent("Form_Scenario_Settings"));
  }
};

// The chat rows of the lobby screen, as "sender|text".
std::vector<std::string> LobbyChat() {
  std::vector<std::string> rows;
  TCGStringGrid& grid = *Form_Scenario_Settings->clChat;
  for (std::int32_t i = 0; i < grid.RowCount(); ++i) rows.push_back(grid.GetCells(0, i) + "|" + grid.GetCells(1, i));
  return rows;
}

bool HasRow(const std::vector<std::string>& ARows, const std::string& AText) {
  return std::any_of(ARows.begin(), ARows.end(), [&](const std::string& ARow) { return ARow.ends_with("|" + AText); });
}

// The network lobby of the program, read under its lock.
template <class TLobby = TNetworkLobby>
TLobby* Network() {
  return dynamic_cast<TLobby*>(TGameEngine::Lobby());
}

// The game stands still at the start of kNetworkLastDay with the host's player to play, every
// event this machine received applied: the lobby's task thread waits for its queues and tells.
TPilot::TCondition SettledAtTheEnd() {
  auto asked = std::make_shared<bool>(false);
  auto done = std::make_shared<std::atomic<bool>>(false);
  return [asked, done] {
    const auto now = DayAndFraction();
    if (!now || now->first != kNetworkLastDay || now->second != 0) return false;
    if (!*asked) {
      *asked = true;
      TNetworkLobby* lobby = Network();
      lobby->QueueTask([lobby, done] {
        lobby->NetworkQueue().WaitIsEmpty();
        lobby->WaitEventsQueueIsEmpty();
        *done = true;
      });
    }
    return done->load();
  };
}

// What the world screen's button at AButton opens, the dialog ADialog, is current: the player
// clicks the button while the world takes clicks, and again while nothing came. A click the world
// got while it waited on the game (the end of a turn, a camera's move over another fraction's
// act) was lost, and the script stood still behind it.
TPilot::TCondition Opened(const std::string& AButton, const std::string& ADialog) {
  return [AButton, current = TPilot::DialogIsCurrent(ADialog)] {
    if (current()) return true;
    if (fMain->CurrentDialogIs(Form_World)) TPilot::PushClick(AButton);
    return false;
  };
}

// No error box stands over the buttons the pilot clicks: one that shows (a player lost, a player
// back) is closed with its button.
TPilot::TCondition NoErrorBox() {
  return [] {
    if (!fMain->ErrorVisible()) return true;
    TPilot::PushClick("fErrorMsg.BTN_Next");
    return false;
  };
}

// The steps of a turn that opens with the story window titled ATitle: the story shows, drawn,
// and is closed (AShown set); the turn's start window, which may come before or after it, is
// closed once and the turn noted by ASeen; other news on the way is closed.
void StartTurnWithStory(TPilot& APilot, TTurnsSeen& ASeen, const std::string& ATitle, bool& AShown) {
  struct TStart {
    bool Noted = false, Closed = false;
  };
  auto start = std::make_shared<TStart>();
  const auto closeStart = [start, open = ASeen.NextStartWindowOpen()] {
    if (start->Closed || !fMain->CurrentDialogIs(Window_StartStep)) return;
    if (!start->Noted) start->Noted = open();
    if (start->Noted) start->Closed = TPilot::PushClick("Window_StartStep.BTN_Next");
  };
  APilot
      .WaitFor("the story window " + ATitle,
               [ATitle, closeStart, drawn = TPilot::FrameShowsCaption("Window_Event.L_Event_Title")] {
                 if (TPilot::DialogIsCurrent("Window_Event")() && Window_Event->L_Event_Title->Caption() == ATitle) return drawn();
                 closeStart();
                 DismissNews();
                 return false;
               })
      .Do("the story showed", [&AShown] { AShown = true; })
      .Click("Window_Event.BTN_Next")
      .WaitFor("the start window is closed", [start, closeStart] {
        closeStart();
        return start->Closed && !fMain->DialogOpened(Window_StartStep);
      });
}

// The question a lost link asks, as the window shows it.
std::string ReconnectQuestion() {
  return Trim(GetTextFromFile("[Other].Exception_20") + "\r" + GetTextFromFile("[Form_MultiplayerTypeSelect].PartMessage_1"));
}

// The file the host writes once it has seen the other player reconnect after cut ACut.
fs::path GoFile(const fs::path& AGo, int ACut) { return AGo.string() + "." + std::to_string(ACut); }
// The go file's number the host writes once it has digested its game at the end.
constexpr int kDigestedCut = 0;
// The go file's number the host writes once it holds its own events in the other player's
// third turn: he ends that turn only then, so the host applies his end before the next start.
constexpr int kHeldThirdTurn = -3;

// The digest of the game as this machine holds it: saved as the end of a turn saves, and
// digested as tessvar-sim digests a network game.
std::string SaveAndDigest() {
  TLobbyBase& lobby = *TGameEngine::Lobby();
  const std::string save = "\\:userData\\saves\\autosave.qorms";
  lobby.DoSave(save);
  return NetworkSaveDigest(save, lobby.SecretKey());
}

// A joining program: this test program started again for the disabled child test AChildTest, on a
// home of its own, with what Add names in its environment; its output goes to a file there.
class TJoiningProgram {
public:
  explicit TJoiningProgram(const char* AChildTest)
      : FArgs{"/proc/self/exe", std::string("--gtest_filter=") + AChildTest, "--gtest_also_run_disabled_tests"} {
    for (char** entry = environ; *entry; ++entry) {
      const std::string item = *entry;
      if (!item.starts_with("HOME=") && !item.starts_with("XDG_CONFIG_HOME=") && !item.starts_with("GTEST_"))
        FEnv.push_back(item);
    }
    FEnv.push_back("HOME=" + Folders.Home().string());
    FEnv.push_back("XDG_CONFIG_HOME=" + (Folders.Root() / "config").string());
  }
  ~TJoiningProgram() {
    if (FPid > 0) Finish();
  }
  TJoiningProgram(const TJoiningProgram&) = delete;
  TJoiningProgram& operator=(const TJoiningProgram&) = delete;

  void Add(const char* AVariable, const std::string& AValue) { FEnv.push_back(std::string(AVariable) + "=" + AValue); }
  // Starts it; false when it could not be.
  bool Start() {
    std::vector<char*> argv, envp;
    for (std::string& item : FArgs) argv.push_back(item.data());
    argv.push_back(nullptr);
    for (std::string& item : FEnv) envp.push_back(item.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, Output().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = SpawnChild(FPid, argv.data(), envp.data(), &actions);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0;
  }
  // Waits for its end, which follows its host's (bounded against a hang), and returns its output.
  std::string Finish() {
    if (FPid > 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
      while (::waitpid(FPid, &FStatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(FPid, SIGKILL);
          ::waitpid(FPid, &FStatus, 0);
          ADD_FAILURE() << "the joining program did not end";
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      FPid = 0;
    }
    return fs::exists(Output()) ? Folders.ReadFile(Output()) : std::string();
  }
  // It ended by itself with its one test passed; AOutput is what Finish returned.
  void ExpectPassed(const std::string& AOutput) const {
    EXPECT_TRUE(WIFEXITED(FStatus) && WEXITSTATUS(FStatus) == 0) << "the joining program's output:\n" << AOutput;
    EXPECT_NE(AOutput.find("[  PASSED  ] 1 test"), std::string::npos);
  }

  TProgramFolders Folders;

private:
  std::string Output() const { return (Folders.Root() / "output.txt").string(); }

  std::vector<std::string> FArgs;
  std::vector<std::string> FEnv;
  pid_t FPid = 0;
  int FStatus = -1;
};

// Tells a joining program's failures, read from its output, when it goes: declared after the
// output and before the checks, it speaks last, so the end of a log says where that program stood.
struct TTellChildsFailures {
  const std::string& Output;
  ~TTellChildsFailures() {
    if (const std::string failures = ChildFailures(Output); !failures.empty())
      ADD_FAILURE() << "the joining program failed:\n" << failures;
  }
};

TEST_F(MultiplayerPilotTest, AJoinToAPortNobodyListensOnShowsTheErrorAndReturnsToTheTypeScreen) {
  const std::string address = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
  const std::string shot = TV_BUILD_DIR "/lost-host.png";
  fs::remove(shot);
  std::string error;
  bool lobbyLeft = true;
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_MultiPlay")
      .WaitFor("the type screen is current", TPilot::DialogIsCurrent("Form_MultiPlayerType"))
      .Type("Form_MultiPlayerType.eHostAddress", address)
      .Click("Form_MultiPlayerType.BTN_LocalClient")
      .WaitFor("the error box shows", [] { return fMain->ErrorVisible() && !TGameEngine::Lobby(); })
      .Screenshot(shot)
      .Do("read the box", [&] {
        error = fErrorMsg->L_Text->Caption();
        lobbyLeft = TGameEngine::Lobby() != nullptr;
      })
      .Click("fErrorMsg.BTN_Next")
      .WaitFor("the type screen is current again", TPilot::DialogIsCurrent("Form_MultiPlayerType"))
      // Esc leaves the screen also while the address has the keyboard.
      .Type("Form_MultiPlayerType.eHostAddress", "127.0.0.1")
      .Key(VK_ESCAPE)
      .WaitFor("the main menu is current", TPilot::DialogIsCurrent("Form_MainMenu"))
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  EXPECT_NE(error.find("The host cannot be reached."), std::string::npos) << error;
  EXPECT_FALSE(lobbyLeft);
  EXPECT_EQ(Shot(shot).Width(), 1280);
}

// A second chat line within the pause the host set is refused in the error box; once the box is
// closed the keys go on into the line, which kept its text.
TEST_F(MultiplayerPilotTest, TheLobbyChatsPaceRefusalGivesTheKeyboardBackToTheLine) {
  const std::string refused = TV_BUILD_DIR "/lobby-chat-refused.png";
  const std::string typedOn = TV_BUILD_DIR "/lobby-chat-typed-on.png";
  for (const std::string& file : {refused, typedOn}) fs::remove(file);
  std::string said, meant;
  TPilot pilot;
  ToHostSettings(pilot, FreeLoopbackPort()).Click("Form_MultiplayerSettings.RBTN_MT_7");  // a minute
  ToScenarioSettings(pilot);
  pilot.Type("Form_Scenario_Settings.cgMessage", "first")
      .Key(VK_RETURN)
      .WaitFor("the first line shows", [] { return HasRow(LobbyChat(), "first"); })
      .Key('N', "n")
      .Key('O', "o")
      .WaitFor("the second line is typed", TPilot::FrameShowsText("Form_Scenario_Settings.cgMessage", "no"))
      .Key(VK_RETURN)
      .WaitFor("the refusal shows", [] { return fMain->ErrorVisible(); })
      .Do("read the box", [&] {
        said = fErrorMsg->L_Text->Caption();
        meant = Trim(GetTextFromFile("[Other].Exception_49"));
      })
      .Screenshot(refused)
      .Click("fErrorMsg.BTN_Next")
      .WaitFor("the box is closed", [] { return !fMain->ErrorVisible(); })
      .Key('W', "w")
      .WaitFor("the key typed after the box shows in the line",
               TPilot::FrameShowsText("Form_Scenario_Settings.cgMessage", "now"))
      .Screenshot(typedOn)
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  EXPECT_EQ(said, meant);
  EXPECT_FALSE(said.empty());
  for (const std::string& file : {refused, typedOn}) EXPECT_EQ(Shot(file).Width(), 1280) << file;
}

// A network save of two players' ferrocove made after the drifters lost their last zone, hosted
// from the campaigns: the settings list the drifters' slot with nobody in it, Next begins the game
// at the host's turn without waiting for a player there, and the next day comes round to the
// host again past the beaten fraction.
TEST_F(MultiplayerPilotTest, AHostedSaveWithABeatenPlayersFractionBeginsWithoutWaitingForItsSlot) {
  const std::string settingsShot = TV_BUILD_DIR "/beaten-save-settings.png";
  const std::string worldShot = TV_BUILD_DIR "/beaten-save-world.png";
  for (const std::string& file : {settingsShot, worldShot}) fs::remove(file);
  std::optional<std::pair<std::int32_t, std::int32_t>> begun, next;
  TTurnPlayer player;
  // The host is told to wait for the drifters' player: the wait ends there.
  const auto notWaiting = [] {
    if (fMain->CurrentDialogIs(Window_Msg) &&
        Window_Msg->L_Text->Caption() == GetTextFromFile("[Form_ScenarioSettings].Message_6"))
      throw std::runtime_error("the host waits for a player in the beaten fraction's slot");
  };
  TPilot pilot;
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Do("a network game of two players begins", [] { BeginLocalGame("jorv", "ferrocove", {0, 1}, false).SetSecretKey(kPassword); })
      .WaitFor("the wardens have the first turn", [] {
        const auto now = DayAndFraction();
        return now && *now == std::pair<std::int32_t, std::int32_t>{1, 0};
      })
      .Do("the drifters lose every zone to the wardens, the game is saved and left", [] {
        TLobbyBase& lobby = *TGameEngine::Lobby();
        {
          TLobbyWriteLock lock(lobby, "test");
          TGameData& game = TGameEngine::RunningGame();
          for (std::int32_t zone = 1; zone <= game.ZonesCount(); ++zone)
            if (TZoneData& data = *game.GetZoneData(zone); data.Owner() == game.GetFractionData(1))
              data.SetOwner(game.GetFractionData(0));
        }
        lobby.DoSave("\\:userData\\saves\\beaten.qorms");
        TGameEngine::StopGame(nullptr);
      })
      .WaitFor("the main menu is back", [] {
        return TPilot::DialogIsCurrent("Form_MainMenu")() && !TGameEngine::Lobby() && !TGameEngine::GameClosing();
      });
  ToHostSettings(pilot, FreeLoopbackPort())
      .Click("Form_MultiplayerSettings.BTN_Next")
      .WaitFor("the campaigns are current", TPilot::DialogIsCurrent("Form_Campanings"))
      .Click("Form_Campanings.BTN_LoadSave")
      .WaitFor("the saves list is current", TPilot::DialogIsCurrent("Window_SavesList"))
      .ClickAt("Window_SavesList.List_Saves", "load it with a double click", TPilot::ListLine(SaveNamed("beaten")), 2)
      .WaitFor("the save's settings are current, the drifters' slot shown",
               [shown = TPilot::FrameShowsCaption("Form_Scenario_Settings.L_Player_Fraction_2")] {
                 const TLobbyBase* lobby = TGameEngine::Lobby();
                 return TPilot::DialogIsCurrent("Form_Scenario_Settings")() && lobby && !lobby->IsNewGame() &&
                        lobby->PlayersCount() == 2 && shown();
               })
      .Screenshot(settingsShot)
      .Click("Form_Scenario_Settings.BTN_Next")
      .WaitFor("the host's turn of the saved day",
               [&player, notWaiting] {
                 notWaiting();
                 return player.PastTheNews() && DayAndFraction().has_value();
               })
      .Do("note the day", [&begun] { begun = DayAndFraction(); })
      .Screenshot(worldShot)
      .Click("Form_World.MBTN_Step")
      .WaitFor("the host's turn of the next day", [&player, &begun] {
        const auto now = DayAndFraction();
        return now && begun && now->first == begun->first + 1 && player.PastTheNews();
      })
      .Do("note the next day", [&next] { next = DayAndFraction(); })
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  EXPECT_EQ(begun, (std::optional<std::pair<std::int32_t, std::int32_t>>{{1, 0}}));
  EXPECT_EQ(next, (std::optional<std::pair<std::int32_t, std::int32_t>>{{2, 0}}));
  EXPECT_EQ(player.Errors, std::vector<std::string>{});
  for (const std::string& file : {settingsShot, worldShot}) EXPECT_EQ(Shot(file).Width(), 1280) << file;
}

TEST_F(MultiplayerPilotTest, AHotSeatGameOfEightNamedPlayersPlaysADayEachTurnOpenedByTheStartWindow) {
  // Scaled for the offscreen driver's narrow display: there the panel that blocks what lies under
  // a dialog once covered four fifths of the scene.
  Folders.WriteFile(Folders.UserFolder() / "settings.ini", PilotSettings({}, 0));
  const std::string shot = TV_BUILD_DIR "/hotseat.png";
  const std::string startShot = TV_BUILD_DIR "/start-of-turn.png";
  const std::string offerShot = TV_BUILD_DIR "/hotseat-offer.png";
  for (const std::string& file : {shot, startShot, offerShot}) fs::remove(file);
  TTurnsSeen seen;
  TPilot pilot(std::chrono::seconds(180));
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Click("Form_MainMenu.BTN_MultiPlay")
      .WaitFor("the type screen is current", TPilot::DialogIsCurrent("Form_MultiPlayerType"))
      .Click("Form_MultiPlayerType.BTN_HotSeat")
      .WaitFor("the multiplayer settings are current", TPilot::DialogIsCurrent("Form_MultiplayerSettings"))
      // Esc goes back while a name has the keyboard; the name typed is kept for the next visit.
      .Type("Form_MultiplayerSettings.E_Player1", "Ann")
      .Key(VK_ESCAPE)
      .WaitFor("back on the type screen", [] { return TPilot::DialogIsCurrent("Form_MultiPlayerType")() && !TGameEngine::Lobby(); })
      .Click("Form_MultiPlayerType.BTN_HotSeat")
      .WaitFor("the settings again with the name", [] {
        return TPilot::DialogIsCurrent("Form_MultiplayerSettings")() && Form_MultiplayerSettings->E_Player[0]->Text() == "Ann";
      })
      .Click("Form_MultiplayerSettings.RBTN_PC_8");
  for (int slot = 2; slot <= kHotSeatPlayers; ++slot)
    pilot.Type("Form_MultiplayerSettings.E_Player" + std::to_string(slot), kHotSeatNames[slot - 1]);
  pilot.Click("Form_MultiplayerSettings.RBTN_ST_1");
  // The scenario that offers every slot a fraction of its own, listed after the two of the Vurn.
  ToScenarioSettings(pilot, "vurnmoot", 2);
  // The first slot is the one being set (its radio button marked, so disabled); then the others.
  for (int slot = 1; slot <= kHotSeatPlayers; ++slot) {
    const std::string n = std::to_string(slot);
    if (slot > 1) pilot.Click("Form_Scenario_Settings.RBTN_CP_" + n);
    pilot.Click("Form_Scenario_Settings.cgsbGroups.Logo_Group" + std::to_string(slot - 1))
        .WaitFor("slot " + n + " holds its fraction", [slot] {
          TLobbyReadLock lock(*TGameEngine::Lobby());
          return TGameEngine::Lobby()->PlayerFraction(slot - 1) == slot - 1;
        });
  }
  pilot.Screenshot(shot).Click("Form_Scenario_Settings.BTN_Next");

  // Ann sends Bob money and offers his fraction an alliance, through the diplomacy of a zone of his.
  std::int32_t bobsZone = -1;
  seen.StartTurn(pilot, "turn 1");
  pilot.WaitFor("Ann may act", PlayersTurnPastTheNews())
      .Do("find a zone of Bob's", [&] {
        bobsZone = ZoneOf(1);
        ASSERT_GE(bobsZone, 0);
        ASSERT_EQ(Status(0, 1), TDiplomacyStatus::dsNeutral);
      })
      .ClickAt("Form_World.oglWorldMap", "click Bob's zone", [&](const TControl& AMap) { return ZoneOnMap(bobsZone)(AMap); })
      .WaitFor("the zone menu of Bob's zone", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_Diplomacy")
      .WaitFor("the diplomacy with Bob", TPilot::DialogIsCurrent("Form_Diplomacy"))
      .Click("Form_Diplomacy.BTN_Send_Money")
      .WaitFor("the amount is asked", TPilot::DialogIsCurrent("Window_DiplomacyMoney"))
      .Type("Window_DiplomacyMoney.ValueMoney", "100")
      .Key(VK_RETURN)
      .WaitFor("the diplomacy again", TPilot::DialogIsCurrent("Form_Diplomacy"))
      .Click("Form_Diplomacy.BTN_Send_Alliance")
      .WaitFor("the alliance is offered",
               [] { return Form_Diplomacy->L_Message->Caption() == GetTextFromFile("[Form_Diplomacy].FT_0"); })
      .Click("Form_Diplomacy.BTN_Back")
      .WaitFor("the zone menu again", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_Back");
  seen.EndTurn(pilot, "turn 1");

  // Bob's turn begins with its start window on top, and nothing under it takes a click; what Ann
  // sent shows once he has closed it.
  std::string onTop;
  bool newsUnderTheWindow = false, stepTaken = false, mapTaken = false, moneyShown = false;
  TDiplomacyStatus accepted = TDiplomacyStatus::dsSelf;
  const auto watchTheNews = [&] {
    if (fMain->DialogOpened(Window_StartStep) && (fMain->DialogOpened(Form_Diplomacy) || fMain->DialogOpened(Window_Event)))
      newsUnderTheWindow = true;
  };
  const auto handOver = [&] { return fMain->CurrentDialogIs(Window_StartStep) && !fMain->IsAwaiting(); };
  pilot.WaitFor("the start window of turn 2", [&, open = seen.NextStartWindowOpen()] {
         watchTheNews();
         return open();
       })
      .Do("note what is on top", [&] {
        watchTheNews();
        onTop = fMain->LastDialog()->Name();
      })
      .WaitFor("the start window's title is drawn", TPilot::FrameShowsCaption("Window_StartStep.L_Form"))
      .Screenshot(startShot)
      // Where the panel that blocks the screens under a dialog once ended.
      .ClickAt("Form_World.oglWorldMap", "click a zone beside the window, toward the corner",
               [](const TControl& AMap) { return ZoneTowardTheCorner(Window_StartStep->BoundsRect())(AMap); })
      .Do("the map under the window did nothing", [&] { mapTaken = !handOver() || fMain->DialogOpened(Form_ZonaMenu); })
      .Click("Form_World.MBTN_Step")
      .Do("the arrow under the window did nothing", [&] { stepTaken = !handOver() || TGameEngine::Lobby()->IsReadOnly(); })
      .Click("Window_StartStep.BTN_Next")
      .WaitFor("Ann's offer shows", [&] {
        if (TPilot::DialogIsCurrent("Window_Event")()) {
          moneyShown = true;
          TPilot::PushClick("Window_Event.BTN_Next");
          return false;
        }
        return TPilot::DialogIsCurrent("Form_Diplomacy")() && Form_Diplomacy->FOffer;
      })
      .Screenshot(offerShot)
      .Click("Form_Diplomacy.BTN_Accept")
      .WaitFor("the offer is answered", TPilot::ControlVisible("Form_Diplomacy.BTN_Back"))
      .Do("note the status", [&] { accepted = Status(0, 1); })
      .Click("Form_Diplomacy.BTN_Back");
  seen.EndTurn(pilot, "turn 2");

  // A hasty double click on Cid's Next closes the window and nothing under it.
  bool zoneMenuAfterDoubleClick = false;
  pilot.WaitFor("the start window of turn 3", seen.NextStartWindow())
      .DoubleClick("Window_StartStep.BTN_Next")
      .Do("note what the second click did", [&] { zoneMenuAfterDoubleClick = fMain->DialogOpened(Form_ZonaMenu); });
  seen.EndTurn(pilot, "turn 3");

  // The other players' turns, each opened by the start-of-turn window and ended by the step
  // button; then the second day opens with the first player's.
  for (int turn = 4; turn <= kHotSeatPlayers; ++turn) seen.PlayTurn(pilot, "turn " + std::to_string(turn));
  pilot.WaitFor("the start window of the second day", seen.NextStartWindow()).CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  EXPECT_EQ(onTop, "Window_StartStep");
  EXPECT_FALSE(newsUnderTheWindow) << "Bob's news showed before his start window was closed";
  EXPECT_FALSE(stepTaken) << "the end-of-turn arrow took a click under the start window";
  EXPECT_FALSE(mapTaken) << "the map took a click under the start window";
  EXPECT_TRUE(moneyShown);
  EXPECT_EQ(accepted, TDiplomacyStatus::dsAlly);
  EXPECT_FALSE(zoneMenuAfterDoubleClick) << "the second click of Next opened the zone menu under it";
  std::vector<std::string> players(kHotSeatNames.begin(), kHotSeatNames.end());
  players.push_back(kHotSeatNames[0]);
  EXPECT_EQ(seen.Players(), players);
  ASSERT_EQ(seen.Turns().size(), players.size());
  for (std::size_t i = 0; i < players.size(); ++i) {
    EXPECT_EQ(seen.Turns()[i].first, static_cast<std::int32_t>(i / kHotSeatPlayers) + 1);
    EXPECT_EQ(seen.Turns()[i].second, static_cast<std::int32_t>(i % kHotSeatPlayers));
    EXPECT_FALSE(seen.Shown()[i].empty()) << "the window names the fraction";
  }
  // Each player's own fraction, as its start window named it.
  EXPECT_EQ(std::set<std::string>(seen.Shown().begin(), seen.Shown().end()).size(), kHotSeatNames.size());
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_TRUE(fs::exists(startShot));
  EXPECT_TRUE(fs::exists(offerShot));
}

// The host's side of the network game; the joining program runs the child test. The link is cut
// on the first day in the other player's turn, on the second in the host's player's, and on the
// third between the host's applying his end of turn and the next start; he comes back each time
// and plays on to the fifth day's start, every turn ended with the arrow.
TEST_F(MultiplayerPilotTest, TwoProgramsPlayANetworkGameChatAndTheJoiningOneComesBackFromACutInEitherTurn) {
  const std::string hostLobby = TV_BUILD_DIR "/host-lobby.png";
  const std::string clientLobby = TV_BUILD_DIR "/client-lobby.png";
  const std::string status = TV_BUILD_DIR "/players-status.png";
  const std::string chat = TV_BUILD_DIR "/chat.png";
  const std::string serverInfo = TV_BUILD_DIR "/server-info.png";
  const std::string lost = TV_BUILD_DIR "/player-lost.png";
  for (const std::string& file : {hostLobby, clientLobby, status, chat, serverInfo, lost}) fs::remove(file);
  std::string serverTitle;
  std::vector<std::string> lostSays;
  const std::uint16_t port = FreeLoopbackPort();

  // The joining program: this test program again, on a home of its own.
  TJoiningProgram joining(kChildTest);
  const TProgramFolders& child = joining.Folders;
  const fs::path childDigest = child.Root() / "digest.txt";
  const fs::path childGo = child.Root() / "status-shown";
  const fs::path childInTurn = child.Root() / "in-turn";
  const fs::path childQuestion = child.Root() / "question-stands";
  joining.Add(kJoinVariable, "127.0.0.1:" + std::to_string(port));
  joining.Add(kDigestVariable, childDigest.string());
  joining.Add(kGoVariable, childGo.string());
  joining.Add(kInTurnVariable, childInTurn.string());
  joining.Add(kQuestionVariable, childQuestion.string());
  std::string hostDigest;
  std::vector<std::string> hostChat;
  TTurnsSeen seen;
  TPilot pilot(std::chrono::seconds(180));
  const auto cut = [] { Network<TLobbyIPHost>()->GetActiveConnection(1)->CloseAfterSent(std::chrono::steady_clock::now()); };
  // The other player is waited for after cut ACut, let connect again, and is back: the status
  // window that opened by itself closes with its button, unless the host's player's turn came
  // meanwhile (the other one ended his) and closed it.
  const auto awaitTheReturn = [&](int ACut) {
    pilot.WaitFor("the other player reconnects", [] { return Network()->GetClientState(1) == TClientState::psReconecting; })
        .WaitFor("the loss is told", [] { return fMain->ErrorVisible(); });
    if (ACut == 1) pilot.Screenshot(lost);
    pilot.Do("read the loss", [&] { lostSays.push_back(fErrorMsg->L_Text->Caption()); })
        .WaitFor("the box is closed", NoErrorBox())
        // The players' status opens by itself over the world screen. A second cut within the
        // first's window runs on in it, which may be over: the seconds show after the first.
        .WaitFor("the status shows the other player awaited", [ACut] {
          if (!fMain->CurrentDialogIs(Window_PlayersStatusList) || Window_PlayersStatusList->BTN_Back->Visible()) return false;
          const std::string says = Window_PlayersStatusList->StatusLabel(1)->Caption();
          return ACut > 1 || (!says.empty() && std::isdigit(static_cast<unsigned char>(says[0])));
        });
    if (ACut == 1) pilot.Screenshot(status);
    pilot.Do("the other program may connect again", [&, ACut] { child.WriteFile(GoFile(childGo, ACut), "go"); })
        .WaitFor("the other player is back", [] {
          return Network()->GetClientState(1) == TClientState::psOnline && Window_PlayersStatusList->BTN_Back->Visible();
        })
        .WaitFor("no box over the window", NoErrorBox())
        .WaitFor("the status window is closed", [] {
          if (!fMain->DialogOpened(Window_PlayersStatusList)) return true;
          if (fMain->CurrentDialogIs(Window_PlayersStatusList)) TPilot::PushClick("Window_PlayersStatusList.BTN_Back");
          return false;
        });
  };
  ToHostSettings(pilot, port)
      // No pause between a player's chat lines: the lines of the lobby and of the game's
      // first turn may come within a second.
      .Click("Form_MultiplayerSettings.RBTN_MT_0");
  ToScenarioSettings(pilot);
  pilot.Click("Form_Scenario_Settings.cgsbGroups.Logo_Group0")
      .Click("Form_Scenario_Settings.BTN_ServerInfo")
      .WaitFor("the server information is current", TPilot::DialogIsCurrent("Window_ServerInfo"))
      .Screenshot(serverInfo)
      .Do("read its title", [&] { serverTitle = Window_ServerInfo->L_Form->Caption(); })
      .Click("Window_ServerInfo.BTN_Back")
      .WaitFor("the settings are current again", TPilot::DialogIsCurrent("Form_Scenario_Settings"))
      .Do("the joining program starts", [&] { ASSERT_TRUE(joining.Start()); })
      .WaitFor("the other player joined and took the second fraction",
               [] {
                 TLobbyIPHost* host = Network<TLobbyIPHost>();
                 TLobbyReadLock lock(*host);
                 return host->PlayersCount() == 2 && host->GetClientState(1) == TClientState::psOnline &&
                        host->PlayerFraction(1) == 1;
               })
      .WaitFor("the other player's line", [] { return HasRow(LobbyChat(), "hello from the one who joins"); })
      .Type("Form_Scenario_Settings.cgMessage", "hello from the host")
      .Click("Form_Scenario_Settings.MBTN_Send")
      .WaitFor("the host's line shows", [] { return HasRow(LobbyChat(), "hello from the host"); })
      .Screenshot(hostLobby)
      .Click("Form_Scenario_Settings.BTN_Next");
  // The game begins on the world screen with the start-of-turn window over it.
  seen.PlayTurn(pilot, "the first day");
  // On the first day the link is cut while the other player plays.
  pilot.WaitFor("the other player plays his first turn", [&] { return fs::exists(childInTurn); })
      .Do("the link is cut in his turn", cut);
  awaitTheReturn(1);
  // The chat of the game: the other player writes once his first turn is over. It opens on the
  // second day's turn: the start of a turn closes every window over the world screen.
  seen.StartTurn(pilot, "the second day");
  pilot.WaitFor("the chat is current", Opened("Form_World.MBTN_Chat", "Form_Chat"))
      .WaitFor("the other player's line in the game", [] {
        for (std::int32_t i = 0; i < Form_Chat->clChat->RowCount(); ++i)
          if (Form_Chat->clChat->GetCells(1, i) == "my first day is over") return true;
        return false;
      })
      // Enter sends the line typed; Esc closes the chat, the message field keeping the keyboard.
      .Type("Form_Chat.E_Message", "and mine too")
      .Key(VK_RETURN)
      .WaitFor("the line is sent", [] { return Form_Chat->E_Message->Text().empty(); })
      .Screenshot(chat)
      .Do("read the chat", [&] {
        for (std::int32_t i = 0; i < Form_Chat->clChat->RowCount(); ++i) hostChat.push_back(Form_Chat->clChat->GetCells(1, i));
      })
      .Key(VK_ESCAPE)
      .WaitFor("the chat is closed", [] { return !fMain->DialogOpened(Form_Chat); })
      // On the second day the link to the other program is cut while the host's player plays and
      // the other player stands at the question to leave the game.
      .WaitFor("the second day is the host's turn", [] {
        const auto now = DayAndFraction();
        return now && now->first == 2 && now->second == 0;
      })
      .WaitFor("the other player stands at the question to leave", [&] { return fs::exists(childQuestion); })
      .Do("the link is cut in the host's turn", cut);
  awaitTheReturn(2);
  seen.EndTurn(pilot, "the second day");
  seen.PlayTurn(pilot, "the third day");
  // On the third day the link is cut once the host has applied the other player's end of turn,
  // before the next start: the host holds its own events from his turn on, so the start waits
  // behind the end, and behind his return once the host awaits him.
  pilot.WaitFor("the other player's third turn", [] {
         const auto now = DayAndFraction();
         return now && now->first == 3 && now->second == 1;
       })
      .Do("the host holds its own events", [] { Network()->EventQueue().SetPaused(true); })
      .Do("the other player may end his turn", [&] { child.WriteFile(GoFile(childGo, kHeldThirdTurn), "held"); })
      .WaitFor("his end of the third turn is applied", [] {
        TNetworkLobby* lobby = Network();
        TLobbyReadLock lock(*lobby);
        return TGameEngine::RunningGame().CurrentFraction() == 1 && TGameEngine::Events()->IsTurnEnded(1);
      })
      .Do("the link is cut between his end and the next start", cut);
  awaitTheReturn(3);
  pilot.WaitFor("the other player looked at the game he got back", [&] { return fs::exists(GoFile(childInTurn, 3)); })
      .Do("the host's events go on", [] { Network()->EventQueue().SetPaused(false); });
  seen.PlayTurn(pilot, "the fourth day");
  pilot.WaitFor("four days are played", SettledAtTheEnd())
      .Do("digest the game", [&] {
        hostDigest = SaveAndDigest();
        child.WriteFile(GoFile(childGo, kDigestedCut), "digested");
      })
      .WaitFor("the other program digested its game", [&] { return fs::exists(childDigest); })
      .CloseWindow();
  const int code = Run(pilot);
  const std::string childOutput = joining.Finish();
  // Told last, however the checks below end, so that the end of the log says where the joining
  // program stood.
  const TTellChildsFailures tellChildsFailures{childOutput};
  EXPECT_EQ(code, kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  joining.ExpectPassed(childOutput);
  // Both programs end the game holding the same state.
  ASSERT_FALSE(hostDigest.empty());
  EXPECT_EQ(child.ReadFile(childDigest), hostDigest);
  EXPECT_EQ(std::count(hostChat.begin(), hostChat.end(), "and mine too"), 1);
  EXPECT_EQ(seen.Turns(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  ASSERT_EQ(seen.Players().size(), 4u);
  EXPECT_EQ(std::count(seen.Players().begin(), seen.Players().end(), seen.Players()[0]), 4);
  EXPECT_NE(seen.Players()[0], "Joiner") << "the host's own player";
  for (const std::string& file : {hostLobby, status, chat, serverInfo, lost}) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(serverTitle, "Server information");
  ASSERT_EQ(lostSays.size(), 3u);
  for (const std::string& says : lostSays) EXPECT_NE(says.find(" has lost the connection to the game."), std::string::npos) << says;
}

// --- The end of a network game, in the turn of each kind of player ---

// The joining program of the end's test: its row, and the folder where each program tells the
// other it has met the end.
constexpr const char* kEndRowVariable = "TV_PILOT_END_ROW";
constexpr const char* kEndFilesVariable = "TV_PILOT_END_FILES";
constexpr const char* kEndChildTest = "MultiplayerPilotChild.DISABLED_JoinsAndMeetsTheEnd";
constexpr std::int32_t kWardens = 0, kDrifters = 1, kAshen = 2;

// How the host goes once both machines show the end: it leaves the game (its goodbye), or the
// joining player's link ends without a goodbye, as when the host is killed.
enum class THostGoes { hgLeaves, hgLinkCut };

// A hosted save of two players' ferrocove whose end comes the night after each player has played
// once: each player's fraction holds one zone, none its main base, and its player leaves it to
// the mutants in his turn, so the game ends once the last of the day's turns is over, the
// players beaten. The host plays the wardens, the joining program the drifters.
struct TGameEndRow {
  const char* Name;
  // The fraction whose turn of the first day the save stands at: the host's player plays first,
  // or the other player does and the host's comes on the second day.
  std::int32_t SavedInTurnOf;
  // The ashen keep their zones and play after the players; otherwise they are beaten.
  bool ComputerPlays;
  // The fraction whose turn the game ends in: the current one when the end comes.
  std::int32_t EndsInTurnOf;
  THostGoes HostGoes;
};
const TGameEndRow kGameEndRows[] = {
    {"Computer", kWardens, true, kAshen, THostGoes::hgLeaves},
    {"Client", kWardens, false, kDrifters, THostGoes::hgLinkCut},
    {"Host", kDrifters, false, kWardens, THostGoes::hgLeaves},
};

const TGameEndRow& GameEndRow(const std::string& AName) {
  for (const TGameEndRow& row : kGameEndRows)
    if (AName == row.Name) return row;
  throw std::runtime_error("no row " + AName);
}

// Watches a program's road for the error box ("Something went wrong inside the program." among
// others): each one is kept and the wait that saw it fails; it is never closed.
class TErrorWatch {
public:
  void operator()() {
    if (!fMain->ErrorVisible()) return;
    Boxes.push_back(fErrorMsg->L_Text->Caption());
    throw std::runtime_error("an error box shows: " + Boxes.back());
  }
  std::vector<std::string> Boxes;
};

// The steps of the player's one turn: his start window closed, his only zone left to the mutants
// through its zone menu and the leave screen, the turn ended with the arrow (the question of the
// main base, which he no longer has, answered yes). The news on the way is closed.
void LeaveTheLastZone(TPilot& APilot, TErrorWatch& AWatch, std::int32_t AFraction) {
  auto turn = std::make_shared<std::optional<std::pair<std::int32_t, std::int32_t>>>();
  APilot
      .WaitFor("the player's start window",
               [&AWatch] {
                 AWatch();
                 return !DismissNews() && fMain->CurrentDialogIs(Window_StartStep);
               })
      .Click("Window_StartStep.BTN_Next")
      .WaitFor("the player may act",
               [&AWatch, turn] {
                 AWatch();
                 if (DismissNews() || !PlayersTurn()) return false;
                 *turn = DayAndFraction();
                 return true;
               })
      .ClickAt("Form_World.oglWorldMap", "click his zone",
               [AFraction](const TControl& AMap) { return ZoneOnMap(ZoneOf(AFraction))(AMap); })
      .WaitFor("the zone menu", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_LeaveZone")
      .WaitFor("the leave screen", TPilot::DialogIsCurrent("Form_LeaveZone"))
      .Click("Form_LeaveZone.BTN_LeaveZone")
      .WaitFor("his fraction holds no zone", [AFraction] { return ZoneOf(AFraction) < 0; })
      .WaitFor("back on the map", [&AWatch] {
        AWatch();
        if (TPilot::DialogIsCurrent("Form_ZonaMenu")()) TPilot::PushClick("Form_ZonaMenu.BTN_Back");
        return PlayersTurn();
      })
      .Click("Form_World.MBTN_Step")
      .WaitFor("the turn is over", [&AWatch, turn] {
        AWatch();
        if (TPilot::DialogIsCurrent("Window_Dlg")()) TPilot::PushClick("Window_Dlg.BTN_Next");
        return DayAndFraction() != *turn;
      });
}

// The history holds the end every machine applies: its display call was queued to the main
// thread before it was kept.
bool TheEndIsApplied() {
  TGameHistoryLog* history = TGameEngine::Events();
  if (!history || !TGameEngine::Lobby()) return false;
  TLobbyReadLock lock(*TGameEngine::Lobby());
  for (std::int32_t i = history->GetCount() - 1; i >= 0 && i >= history->GetCount() - 4; --i)
    if (dynamic_cast<const TClientGameEnd*>(history->GetEvent(i))) return true;
  return false;
}

// What a machine saw of the game's end.
struct TEndSeen {
  std::optional<std::pair<std::int32_t, std::int32_t>> At;  // day and current fraction
  std::string Text;                                         // the end window's text
  std::string Meant;                                        // its player's defeat
  bool Drawn = false;
};

// The steps from the player's turn to the game's end: the end window shows, drawn, with the
// player's own defeat, and stays the one end window: the end every machine applies is in the
// history and what it queued to the main thread has run, and the world screen takes no replay
// step more (its timer stands), so nothing else could open it again. The news on the way is
// closed as a player closes it; an error box fails the wait. Then this program tells the other
// through AMine and waits until the other told through ATheirs.
void MeetTheEnd(TPilot& APilot, TErrorWatch& AWatch, std::int32_t AFraction, TEndSeen& ASeen, const std::string& AShot,
                const TProgramFolders& AFolders, const fs::path& AMine, const fs::path& ATheirs) {
  auto queued = std::make_shared<bool>(false);
  auto ran = std::make_shared<bool>(false);
  APilot
      .WaitFor("the end window stands alone",
               [&AWatch, queued, ran] {
                 AWatch();
                 if (DismissNews()) return false;
                 if (!*queued && TheEndIsApplied()) {
                   *queued = true;
                   TThread::ForceQueue(nullptr, [ran] { *ran = true; });
                 }
                 return *ran && TPilot::DialogIsCurrent("Window_End")() && !Form_World->tEventUpdateTimer->Enabled();
               })
      .Do("read the end", [&ASeen, AFraction] {
        ASeen.Drawn = TPilot::FrameShowsCaption("Window_End.L_Text")();
        ASeen.Text = Window_End->L_Text->Caption();
        ASeen.At = DayAndFraction();
        TLobbyReadLock lock(*TGameEngine::Lobby());
        ASeen.Meant = TGameEngine::RunningGame().GetFractionData(AFraction)->GetLoseText(TGameEndReason::gerStandart);
      })
      .Screenshot(AShot)
      .Do("tell the other program", [&AFolders, AMine] { AFolders.WriteFile(AMine, "end"); })
      .WaitFor("the other program met its end", [&AWatch, ATheirs] {
        if (fs::exists(ATheirs)) return true;
        AWatch();
        return false;
      });
}

// The host has gone and what its loss brought has run: the link's thread has ended (it told the
// lobby of the loss as it ended), and a call queued to the main thread after that has run, so
// whatever the loss queued ran before it. The end window must then be on top; anything over it
// (the question to connect again, a box) fails the wait.
TPilot::TCondition TheHostIsGone(TErrorWatch& AWatch) {
  auto queued = std::make_shared<bool>(false);
  auto ran = std::make_shared<bool>(false);
  return [&AWatch, queued, ran] {
    AWatch();
    if (!*queued) {
      const TClientThread* link = Network<TLobbyIPClient>()->ClientThread();
      if (link && !link->Finished()) return false;
      *queued = true;
      TThread::ForceQueue(nullptr, [ran] { *ran = true; });
    }
    if (!*ran) return false;
    if (!TPilot::DialogIsCurrent("Window_End")()) throw std::runtime_error("the end window is not on top once the host has gone");
    return true;
  };
}

// No error box showed; the end window showed, drawn, its player's defeat; the end came in the
// row's turn, its fraction the current one.
void ExpectOneEnd(const TErrorWatch& AWatch, const TEndSeen& ASeen, const TGameEndRow& ARow) {
  EXPECT_EQ(AWatch.Boxes, std::vector<std::string>{});
  ASSERT_TRUE(ASeen.At.has_value()) << "no end window";
  EXPECT_EQ(ASeen.At->second, ARow.EndsInTurnOf);
  EXPECT_TRUE(ASeen.Drawn);
  EXPECT_FALSE(ASeen.Meant.empty());
  EXPECT_EQ(ASeen.Text, ASeen.Meant);
}

class MultiplayerPilotEndTest : public MultiplayerPilotTest, public testing::WithParamInterface<TGameEndRow> {};

// The host's side: the save made and hosted, the other program let in, the host's player's one
// turn, the end. The joining program plays the child test below.
TEST_P(MultiplayerPilotEndTest, EachMachineShowsOneEndWindowAndNoErrorBox) {
  const TGameEndRow& row = GetParam();
  std::string save = std::string("end-") + row.Name;
  // The saves list names a save by its file, which the file manager keeps in lower case.
  std::transform(save.begin(), save.end(), save.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string shot = TV_BUILD_DIR "/game-end-host-" + std::string(row.Name) + ".png";
  const std::string childShot = TV_BUILD_DIR "/game-end-client-" + std::string(row.Name) + ".png";
  for (const std::string& file : {shot, childShot}) fs::remove(file);
  const std::uint16_t port = FreeLoopbackPort();
  TJoiningProgram joining(kEndChildTest);
  const fs::path files = joining.Folders.Root();
  joining.Add(kJoinVariable, "127.0.0.1:" + std::to_string(port));
  joining.Add(kEndRowVariable, row.Name);
  joining.Add(kEndFilesVariable, files.string());
  TErrorWatch watch;
  TEndSeen seen;
  TPilot pilot(std::chrono::seconds(120));
  pilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
      .Do("a network game of two players begins", [] { BeginLocalGame("jorv", "ferrocove", {kWardens, kDrifters}, false).SetSecretKey(kPassword); })
      .WaitFor("the wardens have the first turn", [] {
        const auto now = DayAndFraction();
        return now && *now == std::pair<std::int32_t, std::int32_t>{1, kWardens};
      });
  if (row.SavedInTurnOf == kDrifters)
    pilot.Do("the wardens end their turn", [] {
           TLobbyBase* lobby = TGameEngine::Lobby();
           lobby->QueueTask([lobby] { EndTurn(*lobby); });
         })
        .WaitFor("the drifters have the turn", [] {
          const auto now = DayAndFraction();
          return now && *now == std::pair<std::int32_t, std::int32_t>{1, kDrifters};
        });
  pilot.Do("each player keeps one zone that is not his main base, the game is saved and left", [&row, save] {
         TLobbyBase& lobby = *TGameEngine::Lobby();
         {
           TLobbyWriteLock lock(lobby, "test");
           TGameData& game = TGameEngine::RunningGame();
           TFractionData* mutants = game.GetFractionByName("Mutants");
           std::set<std::int32_t> kept;
           for (std::int32_t zone = 1; zone <= game.ZonesCount(); ++zone) {
             TZoneData& data = *game.GetZoneData(zone);
             const std::int32_t owner = data.Owner() ? data.Owner()->FractionIndex() : -1;
             const bool player = owner == kWardens || owner == kDrifters;
             if ((player && !kept.insert(owner).second) || (owner == kAshen && !row.ComputerPlays)) data.SetOwner(mutants);
           }
           for (const std::int32_t fraction : {kWardens, kDrifters}) game.GetFractionData(fraction)->SetMainZone(nullptr);
           game.ActualizeLiveStatuses();
         }
         lobby.DoSave("\\:userData\\saves\\" + save + ".qorms");
         TGameEngine::StopGame(nullptr);
       })
      .WaitFor("the main menu is back", [] {
        return TPilot::DialogIsCurrent("Form_MainMenu")() && !TGameEngine::Lobby() && !TGameEngine::GameClosing();
      });
  ToHostSettings(pilot, port)
      .Click("Form_MultiplayerSettings.BTN_Next")
      .WaitFor("the campaigns are current", TPilot::DialogIsCurrent("Form_Campanings"))
      .Click("Form_Campanings.BTN_LoadSave")
      .WaitFor("the saves list is current", TPilot::DialogIsCurrent("Window_SavesList"))
      .ClickAt("Window_SavesList.List_Saves", "load it with a double click", TPilot::ListLine(SaveNamed(save)), 2)
      .WaitFor("the save's settings are current", [] {
        const TLobbyBase* lobby = TGameEngine::Lobby();
        return TPilot::DialogIsCurrent("Form_Scenario_Settings")() && lobby && !lobby->IsNewGame();
      })
      .Do("the joining program starts", [&] { ASSERT_TRUE(joining.Start()); })
      .WaitFor("the other player holds the drifters' slot", [] {
        TLobbyIPHost* host = Network<TLobbyIPHost>();
        TLobbyReadLock lock(*host);
        return host->PlayersCount() == 2 && host->GetClientState(1) == TClientState::psOnline &&
               host->PlayerFraction(1) == kDrifters;
      })
      .Click("Form_Scenario_Settings.BTN_Next");
  LeaveTheLastZone(pilot, watch, kWardens);
  MeetTheEnd(pilot, watch, kWardens, seen, shot, Folders, files / "host-end", files / "client-end");
  // The host goes: its player closes the window, which leaves the game; or the other player's
  // link ends with no goodbye, and the host's player stays until that player has left.
  if (row.HostGoes == THostGoes::hgLinkCut)
    pilot.Do("the other player's link ends with no goodbye",
             [] { Network<TLobbyIPHost>()->GetActiveConnection(1)->CloseAfterSent(std::chrono::steady_clock::now()); })
        .WaitFor("the other player left through his end window", [&watch, files] {
          watch();
          return fs::exists(files / "client-left");
        });
  pilot.CloseWindow();
  const int code = Run(pilot);
  const std::string childOutput = joining.Finish();
  const TTellChildsFailures tellChildsFailures{childOutput};
  EXPECT_EQ(code, kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  joining.ExpectPassed(childOutput);
  ExpectOneEnd(watch, seen, row);
  EXPECT_EQ(Shot(shot).Width(), 1280);
}

INSTANTIATE_TEST_SUITE_P(InTheTurnOf, MultiplayerPilotEndTest, testing::ValuesIn(kGameEndRows),
                         [](const testing::TestParamInfo<TGameEndRow>& AInfo) { return std::string(AInfo.param.Name); });

// The lobby's clock of the host below: its windows and votes pass as the test moves it, while
// the screens' timers tick on the real clock.
class TPilotLobbyClock final : public TLobbyClock {
public:
  std::int64_t NowMs() const override { return FNow.load(); }
  void Advance(std::int64_t ASeconds) { FNow += ASeconds * 1000; }

private:
  std::atomic<std::int64_t> FNow{9'000'000'000};
};

// The status row of slot ASlot shows the text of AKey.
TPilot::TCondition RowShows(std::int32_t ASlot, const char* AKey) {
  return [ASlot, AKey] {
    const TCGLabel* status = Window_PlayersStatusList->StatusLabel(ASlot);
    return status && status->Caption() == GetTextFromFile(std::string("[Window_PlayersStatusList].") + AKey);
  };
}

// The host's player votes two peers out through the players' status window while its world
// screen follows the lobby: one who broke off and whose window ran out, then one online. Each
// vote must neither freeze the host nor go uncounted.
TEST_F(MultiplayerPilotTest, TheHostsPlayerVotesOutAPlayerWhoseWindowRanOutAndAnOnlineOneWithTheKickButton) {
  const std::string voting = TV_BUILD_DIR "/kick-vote.png";
  const std::string out = TV_BUILD_DIR "/kick-out.png";
  for (const std::string& file : {voting, out}) fs::remove(file);
  const std::uint16_t port = FreeLoopbackPort();
  TPilotLobbyClock clock;
  TFakePeer online, away;
  std::unique_ptr<TFreezeWatchdog> watchdog;
  const auto arm = [&watchdog](const char* AWhat) {
    // A vote that freezes the main thread would stop the pilot's own time limits too.
    return [&watchdog, AWhat] { watchdog = std::make_unique<TFreezeWatchdog>(std::chrono::seconds(30), AWhat); };
  };
  const auto voteCast = [](std::int32_t ASlot) {
    return [ASlot] { return Network()->GetVoteState(ASlot) == TVoteState::vsVoted; };
  };
  const TPilot::TCondition polled = [] { return Window_PlayersStatusList->tReconnection->Enabled(); };
  TPilot pilot(std::chrono::seconds(60));
  ToHostSettings(pilot, port).Do("the lobby's windows run on the test's clock", [&] { Network()->SetClock(clock); });
  ToScenarioSettings(pilot);
  pilot.Click("Form_Scenario_Settings.cgsbGroups.Logo_Group0")
      .Do("two players join", [&] {
        online.Connect(port);
        online.SendRecord(LOBBY_Connected, TLobbyConnected{"Ona", 0});
        away.Connect(port);
        away.SendRecord(LOBBY_Connected, TLobbyConnected{"Ward", 0});
      })
      .WaitFor("both are in", [] {
        TLobbyReadLock lock(*Network());
        return Network()->PlayersCount() == 3;
      })
      .Do("they take the next fractions", [&] {
        online.SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{0, 1});
        away.SendRecord(LOBBY_ChangePlayerFraction, TLobbyChangePlayerFraction{0, 2});
      })
      .WaitFor("every slot has its fraction", [] {
        TLobbyReadLock lock(*Network());
        return Network()->PlayerFraction(1) == 1 && Network()->PlayerFraction(2) == 2;
      })
      .Click("Form_Scenario_Settings.BTN_Next")
      // The first day's news shows over the start of the turn.
      .WaitFor("the host's first turn begins", [] { return !DismissNews() && TPilot::DialogIsCurrent("Window_StartStep")(); })
      .Click("Window_StartStep.BTN_Next")
      // The third player's link breaks; the status window opens by itself and counts his window.
      .Do("the third player's link breaks", [&] { away.Close(); })
      .WaitFor("the loss is told", [] { return fMain->ErrorVisible(); })
      .WaitFor("the box is closed", NoErrorBox())
      .WaitFor("the status window counts his seconds", [] {
        return fMain->CurrentDialogIs(Window_PlayersStatusList) && !Window_PlayersStatusList->BTN_Back->Visible() &&
               Window_PlayersStatusList->tReconnection->Enabled();
      })
      .Do("his window runs out", [&] { clock.Advance(31); })
      .WaitFor("he may be voted out", RowShows(2, "Reconnect"))
      .Do("watch for a freeze", arm("the vote about the player who broke off"))
      .Click("Window_PlayersStatusList.cgsbPlayersList.BTN_Kick_Player2")
      .WaitFor("the host's player's vote is cast", voteCast(2))
      .Do("no freeze", [&] { watchdog.reset(); })
      .WaitFor("the status window polls the vote", polled)
      .Screenshot(voting)
      .Do("the vote's time passes", [&] { clock.Advance(32); })
      .WaitFor("he is out", RowShows(2, "Offline"))
      .WaitFor("nobody is awaited any more", TPilot::ControlVisible("Window_PlayersStatusList.BTN_Back"))
      // The second player is online: no window runs, so the vote alone starts the poll.
      .Do("watch for a freeze", arm("the vote about the online player"))
      .Click("Window_PlayersStatusList.cgsbPlayersList.BTN_Kick_Player1")
      .WaitFor("the host's player's vote is cast", voteCast(1))
      .Do("no freeze", [&] { watchdog.reset(); })
      .WaitFor("the status window polls the vote", polled)
      .Do("the vote's time passes", [&] { clock.Advance(32); })
      .WaitFor("he is out too", RowShows(1, "Offline"))
      .Screenshot(out)
      .Click("Window_PlayersStatusList.BTN_Back")
      .WaitFor("the world is current", TPilot::DialogIsCurrent("Form_World"))
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  // The online player was told he is out.
  std::int64_t id = -1;
  bool told = false;
  while (const auto frame = online.Next(1000)) {
    if (frame->Type == LOBBY_Info) id = TLobbyInfo::Read(frame->Payload).YourId;
    if (frame->Type == LOBBY_KickPlayer) {
      const TLobbyKickPlayerResult result = TLobbyKickPlayerResult::Read(frame->Payload);
      told = told || (result.PlayerID == id && result.IsKicked && !result.IsSelfLeave);
    }
  }
  EXPECT_TRUE(told);
  for (const std::string& file : {voting, out}) EXPECT_TRUE(fs::exists(file)) << file;
}

// The joining program of the tests above, named "Joiner"; it runs only when started by one.
class MultiplayerPilotChild : public MultiplayerPilotTest {
protected:
  MultiplayerPilotChild() : MultiplayerPilotTest("Nickname-Player-1=Joiner\r\n") {}
};

TEST_F(MultiplayerPilotChild, DISABLED_JoinsChatsPlaysAndRejoins) {
  const char* join = std::getenv(kJoinVariable);
  const char* digestFile = std::getenv(kDigestVariable);
  const char* go = std::getenv(kGoVariable);
  const char* inTurn = std::getenv(kInTurnVariable);
  const char* question = std::getenv(kQuestionVariable);
  ASSERT_TRUE(join && digestFile && go && inTurn && question) << "started by the network pilot only";
  std::string digest;
  int rejoined = 0, boxes = 0;
  bool leaveAsked = false;
  bool storyShown = false, zoneActions = false;
  // After the third cut, in his turn already ended: it took his acts, a start window opened, the
  // arrow took clicks.
  bool endedTurnActs = false, endedTurnStarted = false, endedTurnArrow = false;
  TTurnsSeen seen;
  TPilot pilot(std::chrono::seconds(180));
  // The host cuts the link (cut ACut): the question, the answer once the host has seen the player
  // reconnect, the waiting window, the game again.
  const auto rejoin = [&](int ACut) {
    pilot.WaitFor("the question to connect again", [] {
           return TPilot::DialogIsCurrent("Window_Dlg")() && Window_Dlg->L_Text->Caption() == ReconnectQuestion();
         })
        .Do("no box over it", [&] { boxes += fMain->ErrorVisible(); })
        .WaitFor("the host saw the player reconnect", [go, ACut] { return fs::exists(GoFile(go, ACut)); })
        .Click("Window_Dlg.BTN_Next")
        // The game the host sent is loaded and the waiting window has done its part. The host's
        // list and the link came before that and once held alone, while the window was still to
        // show; the news closed at the next wait then took it for a message and cancelled the
        // rejoin with its button.
        .WaitFor("back in the game", [] {
          auto* client = Network<TLobbyIPClientInterface>();
          return client->HostAnswered() && !client->NeedCloseDialog() && !fMain->DialogOpened(Window_Msg) &&
                 client->GetClientState(0) == TClientState::psOnline;
        })
        .Do("rejoined", [&] { ++rejoined; });
  };
  JoinByAddress(pilot, join)
      .Click("Form_Scenario_Settings.cgsbGroups.Logo_Group1")
      .WaitFor("the second fraction is taken", [] {
        TLobbyIPClient* client = Network<TLobbyIPClient>();
        TLobbyReadLock lock(*client);
        const std::int32_t mine = client->FindIndex(client->ID());
        return mine >= 0 && client->PlayerFraction(mine) == 1;
      })
      .Type("Form_Scenario_Settings.cgMessage", "hello from the one who joins")
      .Key(VK_RETURN)
      .WaitFor("the host's line", [] { return HasRow(LobbyChat(), "hello from the host"); })
      .Screenshot(TV_BUILD_DIR "/client-lobby.png")
      .WaitFor("the world screen shows", [] { return fMain->GameFrame() == Form_World && Form_World->MapReady(); });
  // Cut in the player's own turn, once he may act in it, while he hires in a zone of his over
  // its zone menu: both screens read the game the rejoin replaces, and close with it. He ends
  // the turn after the return. The turn opens with the first day's story, though the game came
  // to this program as a save.
  StartTurnWithStory(pilot, seen, kFirstDaysStory, storyShown);
  pilot.WaitFor("the player may act", PlayersTurnPastTheNews())
      .ClickAt("Form_World.oglWorldMap", "click a zone of his", [](const TControl& AMap) { return ZoneOnMap(ZoneOf(1))(AMap); })
      .WaitFor("the zone menu", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_BuyUnits")
      .WaitFor("the hiring over the zone menu", TPilot::DialogIsCurrent("Form_BuyUnits"))
      .Do("tell the host", [&] { Folders.WriteFile(inTurn, "in turn"); });
  rejoin(1);
  pilot.WaitFor("the screens of the replaced game are closed", [] {
    return fMain->CurrentDialogIs(Form_World) && !fMain->DialogOpened(Form_ZonaMenu) && !fMain->DialogOpened(Form_BuyUnits);
  });
  seen.EndTurn(pilot, "the first day");
  pilot.WaitFor("the first day's turn is over", [] {
         const auto now = DayAndFraction();
         return now && (now->first > 1 || now->second != 1);
       })
      .WaitFor("the chat is current", Opened("Form_World.MBTN_Chat", "Form_Chat"))
      .Type("Form_Chat.E_Message", "my first day is over")
      .Click("Form_Chat.BTN_Send")
      .Click("Form_Chat.BTN_Back");
  // Cut in the host's turn while the player stands at the question to leave the game, which
  // closes unanswered for the question to connect again: he stays, and the next turn starts as if
  // nothing had been cut, and the turns after it take the player's acts.
  pilot.WaitFor("the second day is the host's turn", [] {
         const auto now = DayAndFraction();
         return now && now->first == 2 && now->second == 0;
       })
      .WaitFor("the in-game menu is current", Opened("Form_World.MBTN_Options", "Window_Options"))
      .Click("Window_Options.BTN_LeaveSession")
      .WaitFor("the question to leave the game", [] {
        return TPilot::DialogIsCurrent("Window_Dlg")() &&
               Window_Dlg->L_Text->Caption() == Trim(GetTextFromFile("[Window_Dlg].Text1"));
      })
      .Do("the question to leave stands", [&] { leaveAsked = true; })
      .Do("tell the host", [&] { Folders.WriteFile(question, "question"); });
  rejoin(2);
  seen.PlayTurn(pilot, "the second day");
  seen.StartTurn(pilot, "the third day");
  pilot.WaitFor("the host holds its events", [go] { return fs::exists(GoFile(go, kHeldThirdTurn)); });
  seen.EndTurn(pilot, "the third day");
  // Cut once the host has his end of the third turn and before the next start: the game he gets
  // back names his fraction with its turn over. Until the next fraction's turn begins, no start
  // window opens and the end-of-turn arrow takes no click.
  rejoin(3);
  pilot.Do("look whether the turn over takes his acts", [&] {
         const auto now = DayAndFraction();
         endedTurnActs = now && now->first == 3 && now->second == 1 && !Network()->IsReadOnly();
         // The host holds the next start until then.
         Folders.WriteFile(GoFile(inTurn, 3), "looked");
       })
      .WaitFor("the next fraction's turn after his third", [&] {
    const auto now = DayAndFraction();
    if (!now) return false;
    if (now->first == 3 && now->second == 1) {
      endedTurnStarted = endedTurnStarted || fMain->DialogOpened(Window_StartStep);
      endedTurnArrow = endedTurnArrow || Form_World->MBTN_Step->Enabled();
    }
    return now->first > 3 || now->second != 1;
  });
  // A zone of his offers its actions.
  seen.StartTurn(pilot, "the fourth day");
  pilot.WaitFor("the player may act", PlayersTurnPastTheNews())
      .ClickAt("Form_World.oglWorldMap", "click a zone of his", [](const TControl& AMap) { return ZoneOnMap(ZoneOf(1))(AMap); })
      .WaitFor("the zone menu", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .WaitFor("the zone offers its actions", TPilot::ControlVisible("Form_ZonaMenu.BTN_BuyUnits"))
      .Do("the actions showed", [&] { zoneActions = true; })
      .Click("Form_ZonaMenu.BTN_Back");
  seen.EndTurn(pilot, "the fourth day");
  pilot.WaitFor("four days are played", SettledAtTheEnd())
      .Do("digest the game", [&] { digest = SaveAndDigest(); })
      .Do("hand the digest over", [&] {
        const fs::path temporary = std::string(digestFile) + ".part";
        Folders.WriteFile(temporary, digest);
        fs::rename(temporary, digestFile);
      })
      // Closing the window leaves the game: not before the host's save, which would keep the
      // leave and the slot given to the computer.
      .WaitFor("the host digested its game", [go] { return fs::exists(GoFile(go, kDigestedCut)); })
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished());
  EXPECT_EQ(rejoined, 3);
  EXPECT_FALSE(endedTurnActs) << "his turn over takes his acts after the rejoin";
  EXPECT_FALSE(endedTurnStarted) << "his turn over started again after the rejoin";
  EXPECT_FALSE(endedTurnArrow) << "the arrow ends his turn over again";
  EXPECT_TRUE(leaveAsked);
  EXPECT_EQ(boxes, 0) << "no box came with a question to connect again";
  EXPECT_TRUE(storyShown);
  EXPECT_TRUE(zoneActions);
  EXPECT_EQ(seen.Turns(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
  EXPECT_EQ(seen.Players(), std::vector<std::string>(4, "Joiner"));
  EXPECT_FALSE(digest.empty());
}

// The joining program of the end's test: joins, plays its player's one turn and meets the end.
TEST_F(MultiplayerPilotChild, DISABLED_JoinsAndMeetsTheEnd) {
  const char* join = std::getenv(kJoinVariable);
  const char* rowName = std::getenv(kEndRowVariable);
  const char* files = std::getenv(kEndFilesVariable);
  ASSERT_TRUE(join && rowName && files) << "started by the end's pilot only";
  const TGameEndRow& row = GameEndRow(rowName);
  TErrorWatch watch;
  TEndSeen seen;
  TPilot pilot(std::chrono::seconds(120));
  JoinByAddress(pilot, join)
      .WaitFor("the world screen shows", [] { return fMain->GameFrame() == Form_World && Form_World->MapReady(); });
  LeaveTheLastZone(pilot, watch, kDrifters);
  MeetTheEnd(pilot, watch, kDrifters, seen, TV_BUILD_DIR "/game-end-client-" + std::string(row.Name) + ".png", Folders,
             fs::path(files) / "client-end", fs::path(files) / "host-end");
  // Once the host has gone, the end window still stands, alone and drawn, and its way out leads
  // to the main menu; an error box on the way fails the wait that sees it.
  bool leftToTheMenu = false;
  pilot
      .WaitFor("the host has gone", TheHostIsGone(watch))
      .WaitFor("the end window still stands, drawn",
               [&watch, drawn = TPilot::FrameShowsCaption("Window_End.L_Text")] {
                 watch();
                 if (!TPilot::DialogIsCurrent("Window_End")()) throw std::runtime_error("the end window went with the host");
                 return drawn();
               })
      .Screenshot(TV_BUILD_DIR "/game-end-client-" + std::string(row.Name) + "-host-gone.png")
      .Click("Window_End.BTN_MainMenu")
      .WaitFor("the main menu, drawn",
               [&watch, drawn = TPilot::FrameShowsCaption("Form_MainMenu.L_Version")] {
                 watch();
                 return TPilot::DialogIsCurrent("Form_MainMenu")() && !TGameEngine::Lobby() &&
                        !TGameEngine::GameClosing() && drawn();
               })
      .Screenshot(TV_BUILD_DIR "/game-end-client-" + std::string(row.Name) + "-left.png")
      .Do("left to the main menu", [&] {
        leftToTheMenu = true;
        Folders.WriteFile(fs::path(files) / "client-left", "left");
      })
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  ExpectOneEnd(watch, seen, row);
  EXPECT_TRUE(leftToTheMenu);
}

}  // namespace

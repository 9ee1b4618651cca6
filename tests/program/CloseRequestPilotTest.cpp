// A close request met where a player may stand when he closes the program: a message without a
// game, a question over a running game, and "The game is loaded.", which the lobby's task thread
// waits on while it shows. Each row is the real program in a process of its own (this test
// program started again for the disabled child test), reached by clicks and keys; the close is
// the window's close button or a signal from outside, and the program must end by itself with
// exit code 0 within a few seconds. The rows share one home, in order: the last two load the
// autosave the third row's turn wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CustomGraphicVCL/CGLabels.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Saves/SavesList.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"
#include "core/Sanitizers.h"
#include "platform/Input.h"
#include "tests/program/PilotFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/pilot/Pilot.h"

extern char** environ;

namespace CloseRequestPilotTest {

namespace fs = std::filesystem;

// The child's row, the file it writes when the close is due, and the home the rows share.
constexpr const char* kRowVariable = "TV_CLOSE_ROW";
constexpr const char* kDueVariable = "TV_CLOSE_DUE";
constexpr const char* kHomeVariable = "TV_CLOSE_HOME";
constexpr const char* kChildTest = "CloseRequestPilotChild.DISABLED_ReachesItsRowAndIsClosed";

// How the program is asked to end: its window's close button, or a signal as a desktop's
// session or a terminal sends it.
enum class TCloser { ckWindow, ckTerminate, ckInterrupt };

struct TCloseRow {
  const char* Name;
  TCloser Close;
  // A player's steps up to the moment of the close.
  std::function<void(TPilot&)> Reach;
};

// The autosave of a single-player game in the home AHome.
fs::path Autosave(const fs::path& AHome) { return AHome / "Documents" / "Tessvar" / "saves" / "autosave.qors"; }

class CloseRequestPilotChild : public TPilotFixture {
public:
  static const std::vector<TCloseRow>& Rows();

protected:
  static TPilot& ToCampaigns(TPilot& APilot) {
    return APilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
        .Click("Form_MainMenu.BTN_SinglePlay")
        .WaitFor("the campaigns are current", TPilot::DialogIsCurrent("Form_Campanings"));
  }
  // "First Steps" of the tutorial's campaign, its tutorial closed: the player's first turn.
  static TPilot& ToFirstSteps(TPilot& APilot) {
    ToCampaigns(APilot);
    return ChooseGame(APilot, "Camp_5", "Logo_Group0")
        .WaitFor("the tutorial opens at the first turn", TPilot::DialogIsCurrent("Form_Tutorial"))
        .Click("Form_Tutorial.BTN_Back")
        .WaitFor("the player's first turn", PlayersTurnPastTheNews());
  }
  static TPilot& ToInGameMenu(TPilot& APilot) {
    return APilot.Key(VK_ESCAPE).WaitFor("the in-game menu is current", TPilot::DialogIsCurrent("Window_Options"));
  }
  // The saves list current to load: the autosave loaded with a double click, as it says.
  static TPilot& LoadTheAutosave(TPilot& APilot) {
    return APilot
        .WaitFor("the saves list is current to load",
                 [] { return TPilot::DialogIsCurrent("Window_SavesList")() && !Window_SavesList->BTN_Save->Visible(); })
        .ClickAt("Window_SavesList.List_Saves", "load the autosave with a double click",
                 TPilot::ListLine(SaveNamed("autosave")), 2)
        .WaitFor("the game is loaded, the message says", [] {
          return TPilot::DialogIsCurrent("Window_Msg")() && Window_Msg->L_Text->Caption() == "The game is loaded.";
        });
  }
  // The player's turn of the running game's second day, past its news.
  static bool SecondDaysTurn() {
    TLobbyBase* lobby = TGameEngine::Lobby();
    if (!lobby || TGameEngine::GameLoading() || !TGameEngine::Game()) return false;
    {
      TRunningLobbyReadLock lock;
      const TGameData& game = TGameEngine::RunningGame();
      if (game.CurrentStep() != 2 || game.CurrentFraction() != lobby->GetActivePlayerFraction()) return false;
    }
    return PlayersTurnPastTheNews()();
  }
};

const std::vector<TCloseRow>& CloseRequestPilotChild::Rows() {
  static const std::vector<TCloseRow> rows = {
      // The home has not seen the tutorial: the other campaigns refuse with a message.
      {"a message without a game (the tutorial's gate)", TCloser::ckWindow,
       [](TPilot& APilot) {
         ToCampaigns(APilot)
             .Click("Form_Campanings.Camp_1")
             .WaitFor("the tutorial's gate speaks", TPilot::DialogIsCurrent("Window_Msg"));
       }},
      // Two modal windows over the world, one in the other.
      {"the question to leave, over the in-game menu of a game", TCloser::ckInterrupt,
       [](TPilot& APilot) {
         ToInGameMenu(ToFirstSteps(APilot))
             .Click("Window_Options.BTN_LeaveSession")
             .WaitFor("leaving asks", TPilot::DialogIsCurrent("Window_Dlg"));
       }},
      // The end of the turn writes the autosave.
      {"\"The game is loaded.\" after a load from the in-game menu", TCloser::ckWindow,
       [](TPilot& APilot) {
         ToFirstSteps(APilot).Click("Form_World.MBTN_Step").WaitFor("the second day's turn", SecondDaysTurn);
         LoadTheAutosave(ToInGameMenu(APilot).Click("Window_Options.BTN_Load"));
       }},
      {"\"The game is loaded.\" after a load from the campaigns", TCloser::ckTerminate,
       [](TPilot& APilot) { LoadTheAutosave(ToCampaigns(APilot).Click("Form_Campanings.BTN_LoadSave")); }},
  };
  return rows;
}

// The child: the row named in its environment, on the home the rows share. The file it writes
// tells the parent the close is due; a signal is the parent's to send.
TEST_F(CloseRequestPilotChild, DISABLED_ReachesItsRowAndIsClosed) {
  const char* name = std::getenv(kRowVariable);
  const char* due = std::getenv(kDueVariable);
  const char* home = std::getenv(kHomeVariable);
  ASSERT_TRUE(name && due && home) << "run by CloseRequestPilot only";
  const TScopedEnv homeVariable("HOME", std::string(home));
  const TScopedEnv configVariable("XDG_CONFIG_HOME", (fs::path(home) / "config").string());
  const TCloseRow* row = nullptr;
  for (const TCloseRow& candidate : Rows())
    if (candidate.Name == std::string(name)) row = &candidate;
  ASSERT_NE(row, nullptr) << name;
  TPilot pilot(std::chrono::seconds(300));
  row->Reach(pilot);
  pilot.Do("the close is due", [&] { Folders.WriteFile(due, "due"); });
  if (row->Close == TCloser::ckWindow) pilot.CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? std::string() : pilot.Failures().front());
}

// A close ends the program in a fraction of a second (about 2 s under the sanitizers, whose
// leak check and threads slow the end); the limits leave room for a loaded machine. A close
// that hangs never ends at all.
#if TV_ADDRESS_SANITIZER || TV_THREAD_SANITIZER
constexpr auto kCloseLimit = std::chrono::seconds(30);
#else
constexpr auto kCloseLimit = std::chrono::seconds(10);
#endif
constexpr auto kRowLimit = std::chrono::minutes(10);

struct TChildEnd {
  bool Ended = false;
  int Status = 0;
  double CloseSeconds = -1;  // from the close to the end
  std::string Output;
};

TChildEnd RunRow(const TCloseRow& ARow, const TProgramFolders& AHome, const fs::path& ADue) {
  std::vector<std::string> args = {"/proc/self/exe", std::string("--gtest_filter=") + kChildTest,
                                   "--gtest_also_run_disabled_tests"};
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string item = *entry;
    if (!item.starts_with("GTEST_")) env.push_back(item);
  }
  env.push_back(std::string(kRowVariable) + "=" + ARow.Name);
  env.push_back(std::string(kDueVariable) + "=" + ADue.string());
  env.push_back(std::string(kHomeVariable) + "=" + AHome.Home().string());
  std::vector<char*> argv, envp;
  for (std::string& item : args) argv.push_back(item.data());
  argv.push_back(nullptr);
  for (std::string& item : env) envp.push_back(item.data());
  envp.push_back(nullptr);
  const std::string output = (AHome.Root() / "output.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = SpawnChild(pid, argv.data(), envp.data(), &actions);
  posix_spawn_file_actions_destroy(&actions);
  TChildEnd end;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start the child: " << spawned;
    return end;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  std::optional<Clock::time_point> closed;
  while (::waitpid(pid, &end.Status, WNOHANG) == 0) {
    const Clock::time_point now = Clock::now();
    if (!closed && fs::exists(ADue)) {
      closed = now;
      if (ARow.Close == TCloser::ckTerminate) ::kill(pid, SIGTERM);
      if (ARow.Close == TCloser::ckInterrupt) ::kill(pid, SIGINT);
    }
    if ((closed && now - *closed > kCloseLimit) || now - started > kRowLimit) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &end.Status, 0);
      end.Output = AHome.ReadFile(output);
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  end.Ended = true;
  if (closed) end.CloseSeconds = std::chrono::duration<double>(Clock::now() - *closed).count();
  end.Output = AHome.ReadFile(output);
  return end;
}

// The end of a child's output, where its failures stand.
std::string Tail(const std::string& AOutput) {
  constexpr std::size_t kShown = 6000;
  return AOutput.size() > kShown ? AOutput.substr(AOutput.size() - kShown) : AOutput;
}

TEST(CloseRequestPilot, AtEachMessageTheCloseEndsTheProgramWithExitCodeZero) {
  TProgramFolders home;
  // Full size on the offscreen driver's display; the tutorial not yet seen.
  home.WriteFile(home.UserFolder() / "settings.ini", "[Main]\r\nScaleStatus=2\r\nLastWidth=1280\r\nLastHeight=700\r\n");
  std::string autosave;
  for (const TCloseRow& row : CloseRequestPilotChild::Rows()) {
    SCOPED_TRACE(row.Name);
    const fs::path due = home.Root() / "close-due";
    fs::remove(due);
    if (fs::exists(Autosave(home.Home()))) autosave = home.ReadFile(Autosave(home.Home()));
    const TChildEnd end = RunRow(row, home, due);
    std::printf("%s: closed in %.2f s\n", row.Name, end.CloseSeconds);
    EXPECT_TRUE(fs::exists(due)) << "the row was not reached\n" << Tail(end.Output);
    if (!end.Ended) {
      ADD_FAILURE() << "the program did not end after the close\n" << Tail(end.Output);
      continue;
    }
    EXPECT_TRUE(WIFEXITED(end.Status) && WEXITSTATUS(end.Status) == 0) << Tail(end.Output);
    EXPECT_NE(end.Output.find("[  PASSED  ] 1 test"), std::string::npos) << Tail(end.Output);
    // A load and a close write nothing into the save they loaded.
    if (!autosave.empty()) {
      EXPECT_EQ(home.ReadFile(Autosave(home.Home())), autosave);
    }
  }
  EXPECT_FALSE(autosave.empty()) << "the turn's autosave";
}

}  // namespace CloseRequestPilotTest

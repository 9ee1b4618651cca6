// The tessvar executable run as a process: command-line modes, user folder, log and the order
// of start-up and shut-down.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <chrono>
#include <thread>

#include "platform/Window.h"
#include "platform/ZipArchive.h"
#include "core/Streams.h"
#include "platform/SteamBackend.h"
#include "network/ConnectionList.h"
#include "program/ProgramModules.h"
#include "tests/program/ProgramFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct TRunResult {
  int ExitCode = -1;
  std::string Output;               // standard output
  std::string Errors;               // standard error
  std::vector<std::string> Trace;   // the "trace: " lines of standard error, without the prefix
  // Standard error without the trace.
  std::vector<std::string> Lines() const;
};

std::vector<std::string> TRunResult::Lines() const {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < Errors.size()) {
    std::size_t end = Errors.find('\n', at);
    if (end == std::string::npos) end = Errors.size();
    const std::string line = Errors.substr(at, end - at);
    if (!line.starts_with("trace: ")) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

struct TRunOptions {
  // Once the message loop runs, the program is asked to end as a desktop asks (SIGTERM).
  bool CloseAtMessageLoop = false;
  bool Traced = true;
  // Environment variables the program does not get.
  std::vector<std::string> Unset = {};
  // The program run; tessvar by default.
  std::string Program = TV_TESSVAR_PATH;
  // The beginning of the names of the files standard output and error go to.
  std::string Files = "";
  // Once the message loop runs: called once, then the close waits until standard error holds
  // CloseWhen (when given).
  std::function<void()> AtMessageLoop = nullptr;
  std::string CloseWhen = "";
};

// Runs a program once in the fixture's working folder with its home folder (and the module
// trace).
TRunResult RunProcessOnce(const TProgramFolders& AFolders, const std::vector<std::string>& AArgs,
                          const TRunOptions& AOptions) {
  std::vector<std::string> args = {AOptions.Program};
  args.insert(args.end(), AArgs.begin(), AArgs.end());
  std::vector<std::string> env;
  const auto dropped = [&](const std::string& AItem) {
    for (const char* name : {"HOME=", "XDG_CONFIG_HOME=", "TV_TRACE_MODULES="})
      if (AItem.starts_with(name)) return true;
    for (const std::string& name : AOptions.Unset)
      if (AItem.starts_with(name + "=")) return true;
    return false;
  };
  for (char** entry = environ; *entry; ++entry) {
    const std::string item = *entry;
    if (!dropped(item)) env.push_back(item);
  }
  env.push_back("HOME=" + AFolders.Home().string());
  env.push_back("XDG_CONFIG_HOME=" + (AFolders.Root() / "config").string());
  if (AOptions.Traced) env.push_back("TV_TRACE_MODULES=1");
  std::vector<char*> argv, envp;
  for (std::string& item : args) argv.push_back(item.data());
  argv.push_back(nullptr);
  for (std::string& item : env) envp.push_back(item.data());
  envp.push_back(nullptr);

  const std::string errorsFile = (AFolders.Root() / (AOptions.Files + "stderr.txt")).string();
  const std::string outputFile = (AFolders.Root() / (AOptions.Files + "stdout.txt")).string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, AFolders.Work().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = SpawnChild(pid, argv.data(), envp.data(), &actions);
  posix_spawn_file_actions_destroy(&actions);
  TRunResult result;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << spawned;
    return result;
  }
  // Sanitizer builds start slowly; a program that hangs is killed and reported.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool asked = false;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the program did not end";
      break;
    }
    if (AOptions.CloseAtMessageLoop && !asked) {
      const std::string errors = AFolders.ReadFile(errorsFile);
      if (errors.find("trace: message loop\n") != std::string::npos) {
        if (AOptions.AtMessageLoop) std::exchange(const_cast<TRunOptions&>(AOptions).AtMessageLoop, nullptr)();
        if (AOptions.CloseWhen.empty() || errors.find(AOptions.CloseWhen) != std::string::npos) {
          ::kill(pid, SIGTERM);
          asked = true;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.Output = AFolders.ReadFile(outputFile);
  result.Errors = AFolders.ReadFile(errorsFile);
  std::size_t at = 0;
  while (at < result.Errors.size()) {
    std::size_t end = result.Errors.find('\n', at);
    if (end == std::string::npos) end = result.Errors.size();
    const std::string line = result.Errors.substr(at, end - at);
    if (line.starts_with("trace: ")) result.Trace.push_back(line.substr(7));
    at = end + 1;
  }
  return result;
}

// As RunProcessOnce; a run whose leak checker itself crashed at exit (its tracer, under a loaded
// machine) says nothing about the program and runs again once. A leak report still fails.
TRunResult RunProcess(const TProgramFolders& AFolders, const std::vector<std::string>& AArgs,
                      const TRunOptions& AOptions) {
  TRunResult result = RunProcessOnce(AFolders, AArgs, AOptions);
  if (result.Errors.find("LeakSanitizer has encountered a fatal error") == std::string::npos) return result;
  std::cerr << "the leak checker crashed at the program's exit; running it again\n";
  return RunProcessOnce(AFolders, AArgs, AOptions);
}

TRunResult RunTessvar(const TProgramFolders& AFolders, const std::vector<std::string>& AArgs) {
  return RunProcess(AFolders, AArgs, {});
}

// A normal start: the program runs until the desktop asks it to end.
TRunResult StartAndClose(const TProgramFolders& AFolders, const std::vector<std::string>& AArgs) {
  AFolders.AddInterface();
  return RunProcess(AFolders, AArgs, {.CloseAtMessageLoop = true, .Unset = {}});
}

// The body's lines of a start that reached the message loop and ended: the file start-up,
// the screens in their order, the loop, the release.
std::vector<std::string> StartedBody(const std::vector<std::string>& AServices) {
  std::vector<std::string> lines = {"create FM", "create Logger"};
  lines.insert(lines.end(), AServices.begin(), AServices.end());
  for (const char* screen : {"fMain", "Form_MainMenu", "Form_Campanings", "Form_Scenarios", "Form_Scenario_Settings",
                             "Form_World", "Form_MultiplayerSettings", "Form_MultiPlayerType", "Window_StartStep",
                             "Window_PlayersStatusList", "Form_Chat", "Form_OptionsVideo", "Form_Credits",
                             "Window_Msg", "Window_Dlg", "Form_OtherProjects", "Form_HelpProject",
                             "Window_SavesList", "fErrorMsg", "Window_LoadingScreen", "Window_Options",
                             "Form_OptionsSound", "Form_OptionsInterface", "Form_OptionsOther", "fBackground",
                             "Window_Password", "Form_Tech", "Form_Report", "Form_Rating", "Form_MoreInfo",
                             "Form_Advisor", "Form_Ideology", "Form_FractionRules", "Form_AboutScenario",
                             "Form_Tutorial", "Window_Event", "Window_End", "Window_Dialog", "Form_ZonaMenu",
                             "Form_AtackPlan", "Form_AtackResult", "Form_AtackEnd", "Form_ArmyMove", "Form_Spy",
                             "Form_SearchArts", "Form_KillMutants", "Form_PsyControl", "Form_LeaveZone", "Form_Rebase",
                             "Form_Buildings",
                             "Form_BuyUnits", "Form_Sklad", "Form_Rearm", "Form_AmmoUp", "Form_Diplomacy",
                             "Window_DiplomacyMoney", "Form_SelectTrader", "Form_Market", "Window_Trading",
                             "Window_ServerInfo"})
    lines.push_back(std::string("create ") + screen);
  lines.push_back("message loop");
  return lines;
}

// Member names and contents of a zip file.
std::vector<std::pair<std::string, std::string>> ZipMembers(const fs::path& AFile) {
  TFileStream archive(AFile.string(), TFileMode::fmOpenRead);
  std::vector<std::pair<std::string, std::string>> members;
  for (const TZipEntry& entry : ReadZipDirectory(archive)) {
    const std::unique_ptr<TStream> member = OpenZipMember(archive, entry);
    std::string content(static_cast<std::size_t>(entry.Size), '\0');
    member->ReadBuffer(content.data(), static_cast<std::int64_t>(content.size()));
    members.emplace_back(entry.Name, content);
  }
  std::sort(members.begin(), members.end());
  return members;
}

// The folder to pack: two files at the top, one in a sub-folder, one hidden.
void WritePackFolder(const TProgramFolders& AFolders, const fs::path& AFolder) {
  AFolders.WriteFile(AFolder / "zones.ini", "[Zone]\r\n");
  AFolders.WriteFile(AFolder / "map.bt", "GBM");
  AFolders.WriteFile(AFolder / "sub" / "deep.txt", "deep");
  AFolders.WriteFile(AFolder / ".hidden", "hidden");
}

// The modules' trace: the initialisations in the list's order, then the body, then the
// finalisations in reverse; the screens, when there were any, go after the last.
void ExpectModuleOrder(std::vector<std::string> ATrace) {
  const bool screens = !ATrace.empty() && ATrace.back() == "free Application";
  if (screens) ATrace.pop_back();
  std::vector<std::string> listed;
  for (const TModule& module : ProgramModules()) listed.push_back(module.Name);
  const std::vector<std::string> inits = ModuleNames(ATrace, "init");
  const std::vector<std::string> finals = ModuleNames(ATrace, "final");
  EXPECT_EQ(inits, listed);
  EXPECT_EQ(finals, std::vector<std::string>(listed.rbegin(), listed.rend()));
  ASSERT_FALSE(ATrace.empty());
  EXPECT_EQ(ATrace.front(), "init " + listed.front());
  EXPECT_EQ(ATrace.back(), "final " + listed.front());
  const auto lastInit = std::find(ATrace.begin(), ATrace.end(), "init " + listed.back());
  const auto firstFinal = std::find(ATrace.begin(), ATrace.end(), "final " + listed.back());
  EXPECT_EQ(std::vector<std::string>(lastInit + 1, firstFinal), BodyLines(ATrace))
      << "the body runs between the initialisations and the finalisations";
}

TEST(ProgramProcess, PackModeZipsTheTopLevelFilesAndStartsNothingElse) {
  struct TCase {
    const char* Switch;
    bool AbsolutePath;
  };
  for (const TCase& c : {TCase{"/pack", false}, TCase{"/PACK", true}, TCase{"/Pack", false}}) {
    SCOPED_TRACE(c.Switch);
    TProgramFolders folders;
    WritePackFolder(folders, folders.Work() / "mymap");
    const std::string value = c.AbsolutePath ? (folders.Work() / "mymap").string() : "mymap";
    const TRunResult run = RunTessvar(folders, {c.Switch, value});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    const std::vector<std::pair<std::string, std::string>> expected = {{"map.bt", "GBM"}, {"zones.ini", "[Zone]\r\n"}};
    ASSERT_TRUE(fs::exists(folders.Work() / "mymap.zip"));
    EXPECT_EQ(ZipMembers(folders.Work() / "mymap.zip"), expected);
    EXPECT_FALSE(fs::exists(folders.Home() / "Documents")) << "no user folder, so no log either";
    EXPECT_EQ(BodyLines(run.Trace), std::vector<std::string>{"mode /pack"});
    ExpectModuleOrder(run.Trace);
  }
}

TEST(ProgramProcess, AddRuleWinsOverPackAndDoesNotClaimSuccess) {
  TProgramFolders folders;
  WritePackFolder(folders, folders.Work() / "mymap");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/addrule", "/pack", "mymap"}, std::vector<std::string>{"/pack", "mymap", "/ADDRULE"}}) {
    SCOPED_TRACE(args.front());
    const TRunResult run = RunTessvar(folders, args);
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_NE(run.Errors.find("Firewall rules are not managed by the program on this system"), std::string::npos)
        << run.Errors;
    EXPECT_FALSE(fs::exists(folders.Work() / "mymap.zip"));
    EXPECT_FALSE(fs::exists(folders.Home() / "Documents"));
    EXPECT_EQ(BodyLines(run.Trace), std::vector<std::string>{"mode /addrule"});
    ExpectModuleOrder(run.Trace);
  }
}

TEST(ProgramProcess, NormalStartMakesTheUserFolderAndLogAndShutsDownInOrder) {
  struct TCase {
    std::vector<std::string> Args;
    std::string UserFolder;
  };
  const std::vector<TCase> cases = {
      {{}, "Tessvar"},
      {{"/pack", "missing"}, "Tessvar"},  // not a folder: the switch is ignored
      {{"/pack"}, "Tessvar"},             // no value
      {{"/pack", "data/engine_settings.ini"}, "Tessvar"},  // a file, not a folder
      {{"/custom", "Second Profile"}, "Second Profile"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.empty() ? std::string("no arguments") : c.Args.back());
    TProgramFolders folders;
    const fs::path user = folders.UserFolder(c.UserFolder);
    // A remembered size other than the layout's: the window's resize writes the settings.
    folders.WriteFile(user / "settings.ini", "[Main]\r\nScaleStatus=2\r\nLastWidth=1300\r\nLastHeight=720\r\n");
    const TRunResult run = StartAndClose(folders, c.Args);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_TRUE(fs::is_regular_file(user / "OpenGL.log"));
    EXPECT_TRUE(fs::is_directory(user / "maps"));
    EXPECT_TRUE(fs::is_directory(user / "campanings"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folders.Home() / "Documents"), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(folders.Work() / "missing.zip"));
    std::vector<std::string> body = StartedBody({});
    body.insert(body.end(), {"free FM", "free Application"});
    EXPECT_EQ(BodyLines(run.Trace), body);
    ExpectModuleOrder(run.Trace);
    EXPECT_NE(folders.ReadFile(user / "settings.ini").find("Maximized="), std::string::npos)
        << "the close saved the settings";
  }
}

TEST(ProgramProcess, ALinkGivenToASecondStartGoesToTheProgramThatRunsAndTheSecondEnds) {
  TProgramFolders folders;
  folders.AddInterface();
  folders.WriteFile(folders.Work() / "data" / "locale" / "ruru" / "messages.csv",
                    "\xEF\xBB\xBF[Window_ErrorMsg].Multiplayer_ServerUnavailable;Сервер не доступен\r\n");
  // The link names a host nobody answers for: the program that takes it says so.
  TConnectionList host;
  TAddressInfo entry;
  ASSERT_TRUE(ParseHostAddress("127.0.0.1:9", entry));
  host.AddNetworkInterface(entry);
  const std::string link = "qor://connect/" + host.GetURN();
  TRunResult second;
  TRunOptions first{.CloseAtMessageLoop = true};
  // The first program listens once its loop runs; the second hands the link over and ends.
  first.AtMessageLoop = [&] { second = RunProcessOnce(folders, {"/connect", link}, {.Files = "second-"}); };
  first.CloseWhen = "Сервер не доступен";
  const TRunResult run = RunProcess(folders, {}, first);
  EXPECT_EQ(second.ExitCode, 0) << second.Errors;
  EXPECT_EQ(std::find(second.Trace.begin(), second.Trace.end(), "message loop"), second.Trace.end())
      << "the second start opens no window";
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_NE(run.Errors.find("Сервер не доступен"), std::string::npos) << run.Errors;
}

TEST(ProgramProcess, SteamDispatcherLivesInsideTheFileManagerWhenEnabled) {
  TProgramFolders folders;
  folders.WriteFile(folders.UserFolder() / "settings.ini", "[Main]\r\nSteamEnabled=True\r\n");
  const TRunResult run = StartAndClose(folders, {});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  std::vector<std::string> body = StartedBody({"create SteamDispatcher"});
  body.insert(body.end(), {"free SteamDispatcher", "free FM", "free Application"});
  EXPECT_EQ(BodyLines(run.Trace), body);
  ExpectModuleOrder(run.Trace);
  EXPECT_NE(folders.ReadFile(folders.UserFolder() / "OpenGL.log").find("TSteamAPIDispatcher.Create: SteamEnabled is on"),
            std::string::npos);
}

TEST(ProgramProcess, SteamRunsOnlyThroughTheStandInTheEnvironmentNames) {
  for (const bool standIn : {false, true}) {
    SCOPED_TRACE(standIn ? "with the stand-in" : "without");
    TProgramFolders folders;
    folders.WriteFile(folders.UserFolder() / "settings.ini", "[Main]\r\nSteamEnabled=True\r\n");
    const fs::path registry = folders.Root() / "steam";
    TScopedEnv variable(STEAM_STANDIN_ENV, standIn ? std::optional<std::string>(registry.string()) : std::nullopt);
    const TRunResult run = StartAndClose(folders, {});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    const std::string log = folders.ReadFile(folders.UserFolder() / "OpenGL.log");
    EXPECT_NE(log.find(standIn ? "SteamEnabled is on, Steam is running" : "SteamEnabled is on, Steam is not running"),
              std::string::npos)
        << log;
    // The stand-in's user leaves the registry with the program.
    EXPECT_EQ(fs::exists(registry), standIn);
    if (standIn) {
      EXPECT_TRUE(fs::is_empty(registry));
    }
  }
}

TEST(ProgramProcess, LogLargerThanTheLimitIsEmptiedAtStart) {
  struct TCase {
    std::size_t Size;
    bool Kept;
  };
  for (const TCase& c : {TCase{1048577, false}, TCase{1048576, true}, TCase{10, true}}) {
    SCOPED_TRACE(c.Size);
    TProgramFolders folders;
    const std::string old(c.Size, 'x');
    folders.WriteFile(folders.UserFolder() / "OpenGL.log", old);
    // The dispatcher's line is one that start-up writes to the log.
    folders.WriteFile(folders.UserFolder() / "settings.ini", "[Main]\r\nSteamEnabled=True\r\n");
    const TRunResult run = StartAndClose(folders, {});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    const std::string log = folders.ReadFile(folders.UserFolder() / "OpenGL.log");
    EXPECT_EQ(log.starts_with(old), c.Kept);
    if (!c.Kept) {
      EXPECT_EQ(log.find(std::string(64, 'x')), std::string::npos) << "nothing of the old log is left";
    }
    EXPECT_NE(log.find("SteamEnabled is on"), std::string::npos);
  }
}

TEST(ProgramProcess, WithoutADisplayTessvarAndRunSayHowToStartInOneLine) {
  // No X or Wayland session, no driver chosen by hand, and the sound system's own choice (a
  // machine without a sound card must not add its complaints to the one line).
  const std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"};
  struct TCase {
    const char* Name;
    std::string Program;
  };
  for (const TCase& c : {TCase{"tessvar", TV_TESSVAR_PATH}, TCase{"./run", (SourceDir() / "run").string()}}) {
    SCOPED_TRACE(c.Name);
    TProgramFolders folders;
    folders.AddInterface();
    const TRunResult run = RunProcess(folders, {}, {.Traced = false, .Unset = unset, .Program = c.Program});
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_EQ(run.Lines(), std::vector<std::string>{kNoDisplayMessage});
    EXPECT_EQ(run.Output, "");
  }
}

TEST(ProgramProcess, AFailedStartIsWrittenToStandardErrorAndTheLog) {
  struct TCase {
    const char* Name;
    std::function<void(const TProgramFolders&)> Prepare;
    std::string Shown;   // on standard error
    std::string Logged;  // in the log
  };
  const std::vector<TCase> cases = {
      // The interface description names no pictures.
      {"without the menu's pictures", [](const TProgramFolders&) {},
       "ENG:\nNo resources found to run the application!\nRU:\nНе найдены ресурсы для запуска приложения!",
       "No resources found to run the application!"},
      {"without the data folder", [](const TProgramFolders& AFolders) { fs::remove_all(AFolders.Work() / "data"); },
       "Файл Engine_Settings.ini не найден!", "Файл Engine_Settings.ini не найден!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TProgramFolders folders;
    c.Prepare(folders);
    const TRunResult run = RunProcess(folders, {}, {});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Errors.find(c.Shown), std::string::npos) << run.Errors;
    EXPECT_NE(folders.ReadFile(folders.UserFolder() / "OpenGL.log").find(c.Logged), std::string::npos);
    const std::vector<std::string> body = BodyLines(run.Trace);
    EXPECT_EQ(std::find(body.begin(), body.end(), "message loop"), body.end());
    ExpectModuleOrder(run.Trace);
  }
}

}  // namespace

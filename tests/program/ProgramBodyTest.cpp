// The program body run in this process with a stand-in main window: what start-up has built
// when the interface starts, the screens' order and lifetime, and the failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "CustomGraphicVCL/Classes.h"
#include "FileManagerUtils/CommandLine.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/UserFolders.h"
#include "OpenGLTools/OpenGLUtils.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "services/DebugUtils.h"
#include "program/Program.h"
#include "program/ProgramModules.h"
#include "program/ProgramScreens.h"
#include "network/SteamAPI.h"
#include "tests/program/ProgramFixture.h"
#include "core/StrUtils.h"
#include "core/Threads.h"
#include "platform/FakePlatform.h"
#include "tests/support/ScopedEnv.h"

namespace fs = std::filesystem;

namespace {

// The trace and the stand-ins' calls, in one sequence.
std::vector<std::string> gEvents;

void Record(const std::string& ALine) { gEvents.push_back(ALine); }

// A screen that tells when it goes.
class TRecordingScreen : public TComponent {
public:
  TRecordingScreen(TComponent* AOwner, std::string AName) : TComponent(AOwner), FName(std::move(AName)) {}
  ~TRecordingScreen() override { Record("destroy " + FName); }

private:
  std::string FName;
};

TScreenFactory RecordingScreen(const std::string& AName) {
  return {AName, [AName](TComponent* AOwner) {
            ASSERT_NE(AOwner, nullptr);
            EXPECT_EQ(AOwner->Name(), "Application");
            new TRecordingScreen(AOwner, AName);
          }};
}

// What the message loop does, when a test gives it something to do.
std::function<void()> gRun;

// The main window's steps; a step named in FailAt raises. ACheck runs in InterfaceScaling,
// when every service of start-up exists.
class TFakeMainWindow : public IMainWindowStartup {
public:
  TFakeMainWindow(std::string AFailAt, std::function<void()> ACheck) : FFailAt(std::move(AFailAt)), FCheck(std::move(ACheck)) {}
  void InterfaceScaling() override {
    Step("InterfaceScaling");
    if (FCheck) FCheck();
  }
  void LoadingWorldFormSize() override { Step("LoadingWorldFormSize"); }
  void BringWorldToFront() override { Step("BringWorldToFront"); }
  void MainMenuInicialization() override { Step("MainMenuInicialization"); }
  void InitMainMenu() override { Step("InitMainMenu"); }
  void Run() override {
    Step("Run");
    if (gRun) gRun();
  }
  void DoFreeContext() override { Step("DoFreeContext"); }
  void HandleException(std::exception_ptr AError) override {
    Record("HandleException " + DescribeException(AError).Message);
  }
  void HandOverLink(const std::string& ALink) override { Record("HandOverLink " + ALink); }

private:
  void Step(const std::string& AName) {
    Record(AName);
    if (AName == FFailAt) throw Exception("broken " + AName);
  }
  std::string FFailAt;
  std::function<void()> FCheck;
};

// The test's own modules after the program's: the screens and the main window.
std::string gFailAt;
std::function<void()> gCheck;

void RegisterScreens() {
  TProgramScreens::RegisterMainWindow(RecordingScreen("fMain"), std::make_unique<TFakeMainWindow>(gFailAt, gCheck));
  TProgramScreens::RegisterScreen(RecordingScreen("Form_MainMenu"));
  TProgramScreens::RegisterScreen(RecordingScreen("Form_World"));
}

// The program's modules without its own, whose screens the stand-ins replace.
std::vector<TModule> BodyModules() {
  std::vector<TModule> modules = ProgramModules();
  std::erase_if(modules, [](const TModule& AModule) { return AModule.Name == "TVX"; });
  return modules;
}

class ProgramBodyTest : public testing::Test {
protected:
  ProgramBodyTest()
      : FHome("HOME", Folders.Home().string()), FConfig("XDG_CONFIG_HOME", (Folders.Root() / "config").string()) {
    gEvents.clear();
    gFailAt.clear();
    gCheck = nullptr;
    gRun = nullptr;
    SetProgramTrace(Record);
  }
  ~ProgramBodyTest() override {
    SetProgramTrace(nullptr);
    SetCommandLineParams({});
    gCheck = nullptr;
    gRun = nullptr;
  }

  // Runs the program's modules followed by AExtra with the command line AArgs; standard error
  // goes to Errors.
  int Run(std::vector<std::string> AArgs, std::vector<TModule> AExtra = {{"screens", RegisterScreens, nullptr}}) {
    SetCommandLineParams(std::move(AArgs));
    std::vector<TModule> modules = BodyModules();
    modules.insert(modules.end(), AExtra.begin(), AExtra.end());
    testing::internal::CaptureStderr();
    const int code = RunProgram(std::move(modules), Folders.Work().string());
    Errors = testing::internal::GetCapturedStderr();
    return code;
  }

  TProgramFolders Folders;
  std::string Errors;
  // Where the failures' boxes of the system are shown.
  TFakePlatform Platform;

private:
  TScopedEnv FHome;
  TScopedEnv FConfig;
  TPlatformScope FScope{Platform};
};

std::vector<std::string> Without(const std::vector<std::string>& AItems, const std::string& APrefix) {
  std::vector<std::string> kept;
  for (const std::string& item : AItems)
    if (!item.starts_with(APrefix)) kept.push_back(item);
  return kept;
}

// The stand-ins' and the body's lines, without the modules' and the screens' destruction.
std::vector<std::string> BodyEvents() {
  std::vector<std::string> lines;
  for (const std::string& line : BodyLines(gEvents))
    if (!line.starts_with("destroy ")) lines.push_back(line);
  return lines;
}

const char* const kRussianHello = "Привет";

TEST_F(ProgramBodyTest, InterfaceStartsOnTheUserFolderLogLayersAndTexts) {
  struct TCase {
    std::vector<std::string> Args;
    std::string Hello;
  };
  const std::vector<TCase> cases = {
      {{}, kRussianHello},  // the default locale
      {{"/local", "enUS"}, "Hello"},
      {{"/LOCAL", "nowhere"}, kRussianHello},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Hello);
    const fs::path log = Folders.UserFolder() / "OpenGL.log";
    bool checked = false;
    gCheck = [&] {
      checked = true;
      ASSERT_NE(FM, nullptr);
      EXPECT_TRUE(FM->FileExists("\\:userData\\OpenGL.log"));
      EXPECT_TRUE(FM->FileExists(":active:\\interface.ini"));
      EXPECT_EQ(TEngineSettings::GetMessagesStr("[Test].Hello"), c.Hello);
      ASSERT_NE(Logger(), nullptr);
      EXPECT_TRUE(fs::equivalent(Logger()->FileName(), log));
      LogOutput("TTestRenderer", "Check", "routed");
      EXPECT_NE(Folders.ReadFile(log).find("TTestRenderer.Check: routed"), std::string::npos);
    };
    EXPECT_EQ(Run(c.Args), kExitSuccess) << Errors;
    EXPECT_TRUE(checked);

    // Everything start-up made is gone, and the OpenGL side no longer reaches the log.
    EXPECT_EQ(FM, nullptr);
    EXPECT_EQ(Logger(), nullptr);
    EXPECT_EQ(TFU::UserGameDirectory(), "");
    EXPECT_EQ(TProgramScreens::MainWindow(), nullptr);
    const std::string before = Folders.ReadFile(log);
    LogOutput("TTestRenderer", "Check", "after the end");
    EXPECT_EQ(Folders.ReadFile(log), before);
  }
}

TEST_F(ProgramBodyTest, ScreensAreMadeInOrderAndDestroyedAfterTheModules) {
  Folders.WriteFile(Folders.UserFolder() / "settings.ini", "[Main]\r\nSteamEnabled=True\r\n");
  ASSERT_EQ(Run({}), kExitSuccess) << Errors;
  EXPECT_EQ(BodyEvents(),
            (std::vector<std::string>{"create FM", "create Logger", "create SteamDispatcher", "create fMain",
                                      "create Form_MainMenu", "create Form_World", "InterfaceScaling",
                                      "LoadingWorldFormSize", "BringWorldToFront", "MainMenuInicialization",
                                      "InitMainMenu", "message loop", "Run", "DoFreeContext", "free SteamDispatcher", "free FM",
                                      "free Application"}));
  // The application destroys its screens last first, after every module has finalised.
  const std::vector<std::string> tail(gEvents.end() - 4, gEvents.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"free Application", "destroy Form_World", "destroy Form_MainMenu", "destroy fMain"}));
  EXPECT_EQ(*(gEvents.end() - 5), "final " + BodyModules().front().Name);
}

// Fonts that finish while the screens are made report before the main menu starts, which shows
// the loading window only for fonts still awaited: calls queued meanwhile run before it.
void RegisterQueueingScreens() {
  TProgramScreens::RegisterMainWindow(RecordingScreen("fMain"), std::make_unique<TFakeMainWindow>("", nullptr));
  TProgramScreens::RegisterScreen({"Form_MainMenu", [](TComponent* AOwner) {
                                     new TRecordingScreen(AOwner, "Form_MainMenu");
                                     TThread::ForceQueue(nullptr, [] { Record("queued call"); });
                                   }});
}

TEST_F(ProgramBodyTest, CallsQueuedWhileTheScreensAreMadeRunBeforeTheMainMenuStarts) {
  ASSERT_EQ(Run({}, {{"screens", RegisterQueueingScreens, nullptr}}), kExitSuccess) << Errors;
  const std::vector<std::string> events = BodyEvents();
  const auto step = [&](const std::string& AName) { return std::find(events.begin(), events.end(), AName); };
  ASSERT_NE(step("queued call"), events.end());
  EXPECT_LT(step("MainMenuInicialization"), step("queued call"));
  EXPECT_LT(step("queued call"), step("InitMainMenu"));
}

TEST_F(ProgramBodyTest, TheSteamDispatcherExistsOnlyWhenTheSettingIsOn) {
  struct TCase {
    const char* Name;
    std::string Shipped;  // engine_settings.ini
    std::string User;     // settings.ini in the user folder; empty: none
    bool Created;
  };
  const std::vector<TCase> cases = {
      {"absent", "[Main]\r\nSound=True\r\n", "", false},
      {"off", "[Main]\r\nSteamEnabled=False\r\n", "", false},
      {"on", "[Main]\r\nSteamEnabled=True\r\n", "", true},
      {"on in lower case", "[Main]\r\nSteamEnabled=true\r\n", "", true},
      {"the user's file wins", "[Main]\r\nSteamEnabled=True\r\n", "[Main]\r\nSteamEnabled=False\r\n", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    gEvents.clear();
    Folders.WriteFile(Folders.Work() / "data" / "engine_settings.ini", c.Shipped);
    const fs::path user = Folders.UserFolder() / "settings.ini";
    if (c.User.empty())
      fs::remove(user);
    else
      Folders.WriteFile(user, c.User);
    ASSERT_EQ(Run({}), kExitSuccess) << Errors;
    const std::vector<std::string> events = BodyEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "create SteamDispatcher"), c.Created ? 1 : 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "free SteamDispatcher"), c.Created ? 1 : 0);
    EXPECT_EQ(SteamDispatcher, nullptr);
    EXPECT_EQ(Errors, "");
  }
}

// A game's lobby that tells whether the file manager was still there when it went.
class TRecordingLobby final : public TLocalGameLobby {
public:
  TRecordingLobby() : TLocalGameLobby(1, nullptr) {}
  ~TRecordingLobby() override { Record(FM ? "free lobby" : "free lobby after the file manager"); }
};

// A loop that ends without the window's close (an error out of it, a pilot that gave up) leaves
// its game running: the lobby goes before the file manager, since its threads hear the network
// to the last and hand the main thread what reads settings and pictures (a host's leave).
TEST_F(ProgramBodyTest, AGameTheLoopLeftRunningEndsBeforeTheFileManagerGoes) {
  gRun = [] { TGameEngine::SetLobby(TLobbyPtr(new TRecordingLobby)); };
  ASSERT_EQ(Run({}), kExitSuccess) << Errors;
  const std::vector<std::string> events = BodyEvents();
  const auto step = [&](const std::string& AName) { return std::find(events.begin(), events.end(), AName); };
  ASSERT_NE(step("free lobby"), events.end()) << "the lobby outlived the file manager";
  EXPECT_LT(step("Run"), step("free lobby"));
  EXPECT_LT(step("free lobby"), step("DoFreeContext"));
  EXPECT_EQ(TGameEngine::Lobby(), nullptr);
}

TEST_F(ProgramBodyTest, FailuresOfTheInterfaceSteps) {
  struct TCase {
    std::string FailAt;
    int ExitCode;
    std::vector<std::string> Steps;  // the body's lines from the first step of the main window
    std::string Error;               // on standard error
  };
  const std::vector<TCase> cases = {
      // The rendering context is released on every way out, before the modules go.
      {"InterfaceScaling",
       kExitFailure,
       {"InterfaceScaling", "DoFreeContext", "free FM", "free Application"},
       "broken InterfaceScaling\n"},
      {"MainMenuInicialization",
       kExitFailure,
       {"InterfaceScaling", "LoadingWorldFormSize", "BringWorldToFront", "MainMenuInicialization", "DoFreeContext",
        "free FM", "free Application"},
       "ENG:\nNo resources found to run the application!\nRU:\nНе найдены ресурсы для запуска приложения!\n"},
      // An error leaving the message loop goes to the application and the program ends normally.
      {"Run",
       kExitSuccess,
       {"InterfaceScaling", "LoadingWorldFormSize", "BringWorldToFront", "MainMenuInicialization", "InitMainMenu", "message loop", "Run",
        "HandleException broken Run", "DoFreeContext", "free FM", "free Application"},
       ""},
      {"DoFreeContext",
       kExitSuccess,
       {"InterfaceScaling", "LoadingWorldFormSize", "BringWorldToFront", "MainMenuInicialization", "InitMainMenu", "message loop", "Run",
        "DoFreeContext", "HandleException broken DoFreeContext", "free FM", "free Application"},
       ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FailAt);
    gEvents.clear();
    gFailAt = c.FailAt;
    Platform.MessageBoxes.clear();
    EXPECT_EQ(Run({}), c.ExitCode);
    const std::vector<std::string> events = BodyEvents();
    const auto first = std::find(events.begin(), events.end(), "InterfaceScaling");
    EXPECT_EQ(std::vector<std::string>(first, events.end()), c.Steps);
    EXPECT_EQ(Errors, c.Error);
    EXPECT_EQ(FM, nullptr);
    EXPECT_EQ(Logger(), nullptr);
    // A failed start is shown in a box of the system as well, titled with the program's name.
    if (c.ExitCode == kExitSuccess) {
      EXPECT_TRUE(Platform.MessageBoxes.empty());
    } else {
      ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
      EXPECT_EQ(Platform.MessageBoxes[0].Title, "TESSVAR");
      EXPECT_EQ(Platform.MessageBoxes[0].Kind, mbkError);
      EXPECT_EQ(StringReplace(Platform.MessageBoxes[0].Text, "\r", "\n", true) + "\n", c.Error);
    }
  }
}

TEST_F(ProgramBodyTest, FailingModulesEndTheProgramWithAnError) {
  const auto fail = [] { throw Exception("module failed"); };
  struct TCase {
    std::string Name;
    TModule Module;
    std::vector<std::string> Body;
  };
  const std::vector<TCase> cases = {
      // The body never runs; the modules before the failing one are finalised.
      {"initialisation", {"broken", fail, nullptr}, {}},
      // The body and every other finalisation still run.
      {"finalisation", {"broken", nullptr, fail}, {"create FM", "create Logger", "free FM"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    gEvents.clear();
    EXPECT_EQ(Run({}, {c.Module}), kExitFailure);
    EXPECT_EQ(Errors, "module failed\n");
    EXPECT_EQ(BodyEvents(), c.Body);
    std::vector<std::string> finals;
    for (const TModule& module : BodyModules()) finals.insert(finals.begin(), module.Name);
    const std::vector<std::string> traced = ModuleNames(gEvents, "final");
    EXPECT_EQ(Without(traced, "broken"), finals);
    EXPECT_EQ(FM, nullptr);
  }
}

TEST(ProgramScreens, MainWindowComesFirstAndOnce) {
  const auto steps = [] { return std::make_unique<TFakeMainWindow>("", nullptr); };
  EXPECT_THROW(TProgramScreens::RegisterScreen(RecordingScreen("Form_MainMenu")), EAssertionFailed);
  TProgramScreens::RegisterMainWindow(RecordingScreen("fMain"), steps());
  EXPECT_THROW(TProgramScreens::RegisterMainWindow(RecordingScreen("fMain"), steps()), EAssertionFailed);
  TProgramScreens::RegisterScreen(RecordingScreen("Form_MainMenu"));
  ASSERT_EQ(TProgramScreens::Screens().size(), 2u);
  EXPECT_EQ(TProgramScreens::Screens()[1].Name, "Form_MainMenu");
  TProgramScreens::Clear();
  EXPECT_EQ(TProgramScreens::MainWindow(), nullptr);
  EXPECT_TRUE(TProgramScreens::Screens().empty());
}

}  // namespace

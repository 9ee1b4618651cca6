#include "program/Program.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "CustomGraphicVCL/Classes.h"
#include "FileManagerUtils/CommandLine.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/PackFolder.h"
#include "FileManagerUtils/UserFolders.h"
#include "OpenGLTools/OpenGLUtils.h"
#include "SharedGame/GameEngine.h"
#include "services/DebugUtils.h"
#include "core/StrUtils.h"
#include "core/Threads.h"
#include "UnitsWindow/WindowMode.h"
#include "core/Threads.h"
#include "network/SteamAPI.h"
#include "platform/LocalLink.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "program/ProgramPilot.h"
#include "program/ProgramScreens.h"

const char* const kNoResourcesMessage =
    "ENG:\rNo resources found to run the application!\rRU:\rНе найдены ресурсы для запуска приложения!";

namespace {

void (*gTrace)(const std::string&) = nullptr;
IProgramPilot* gPilot = nullptr;

void Trace(const std::string& ALine) {
  if (gTrace) gTrace(ALine);
}

// Texts meant for a message box reach the terminal with their carriage returns as line breaks.
void WriteToStandardError(std::string AText) {
  AText = StringReplace(AText, "\r\n", "\n", true);
  AText = StringReplace(AText, "\r", "\n", true);
  std::fprintf(stderr, "%s\n", AText.c_str());
}

// The Steam dispatcher, when the settings ask for one, released whatever happens.
class TSteamDispatcherScope {
public:
  explicit TSteamDispatcherScope(bool AEnabled) {
    if (!AEnabled) return;
    SteamDispatcher = std::make_unique<TSteamAPIDispatcher>(true, false);
    Trace("create SteamDispatcher");
  }
  ~TSteamDispatcherScope() {
    if (!SteamDispatcher) return;
    Trace("free SteamDispatcher");
    SteamDispatcher.reset();
  }
  TSteamDispatcherScope(const TSteamDispatcherScope&) = delete;
  TSteamDispatcherScope& operator=(const TSteamDispatcherScope&) = delete;
};

void OpenLog() {
  auto logger = std::make_shared<TLogger>(TFU::UserGameDirectory() + "OpenGL.log", kLogClearSize);
  SetLogger(logger);
  Trace("create Logger");
  // Bound to this logger: once shut-down frees it, the OpenGL side writes nothing.
  SetLogFunction([weak = std::weak_ptr<TLogger>(logger)](const std::string& AClass, const std::string& AFunctionName,
                                                          const std::string& AMessage) {
    if (const std::shared_ptr<TLogger> target = weak.lock()) target->LogMessage(AClass, AFunctionName, AMessage);
  });
}

// The pilot of a test, called by every pass of the message loop while the interface runs.
class TPilotScope {
public:
  TPilotScope() {
    if (IProgramPilot* pilot = gPilot) TMessageLoop::SetPassHook([pilot] { pilot->Pass(); });
  }
  ~TPilotScope() {
    if (gPilot) TMessageLoop::SetPassHook(nullptr);
  }
  TPilotScope(const TPilotScope&) = delete;
  TPilotScope& operator=(const TPilotScope&) = delete;
};

// Calls queued by the link socket's thread are tied to this, so none outlives the socket.
const int kLinkTie = 0;

// The socket on which another start of the program hands a link over; none when it cannot be
// made (the reason goes to the log) or another program listens for this user folder.
std::unique_ptr<TLocalLinkServer> ListenForLinks(IMainWindowStartup& AMainWindow) {
  const std::string path = LocalLinkPath(TFU::UserGameDirectory());
  if (path.empty()) {
    LogOutputDebug("Program", "ListenForLinks", "No private folder for the link socket");
    return nullptr;
  }
  std::string error;
  auto server = TLocalLinkServer::Listen(
      path,
      [&AMainWindow](std::string ALink) {
        TThread::Queue(&kLinkTie, [&AMainWindow, link = std::move(ALink)] { AMainWindow.HandOverLink(link); });
      },
      error);
  if (!server) LogOutputDebug("Program", "ListenForLinks", error);
  return server;
}

// A start with a link while a program runs for the same user folder hands the link to it and
// ends; the exit code then, or none when this start goes on.
std::optional<int> HandOverToRunningProgram() {
  std::string link;
  if (!TryGetParam("/connect", link) || link.empty()) return std::nullopt;
  const std::string path = LocalLinkPath(TFU::UserGameDirectory());
  if (path.empty()) return std::nullopt;
  switch (SendLocalLink(path, link)) {
    case TLinkHandOver::lhNoProgram:
      return std::nullopt;
    case TLinkHandOver::lhTaken:
      LogOutputDebug("Program", "HandOverToRunningProgram", "The link went to the program that runs");
      return kExitSuccess;
    case TLinkHandOver::lhRefused:
      break;
  }
  WriteToStandardError("The program that runs refused the link: " + SanitizeUTF8(link.substr(0, 200)));
  return kExitFailure;
}

// Creates the registered screens with AApplication as their owner and, once a main window is
// registered, runs its start-up and the message loop. The rendering context is released on
// every way out, so that screens destroyed after the modules touch no service of theirs.
void RunInterface(std::unique_ptr<TComponent>& AApplication) {
  IMainWindowStartup* mainWindow = TProgramScreens::MainWindow();
  if (!mainWindow) return;
  const TPilotScope pilot;
  AApplication = std::make_unique<TComponent>(nullptr);
  AApplication->SetName("Application");
  try {
    for (const TScreenFactory& screen : TProgramScreens::Screens()) {
      Trace("create " + screen.Name);
      screen.Create(AApplication.get());
    }
    mainWindow->InterfaceScaling();
    mainWindow->LoadingWorldFormSize();
    mainWindow->BringWorldToFront();
    try {
      mainWindow->MainMenuInicialization();
    } catch (...) {
      throw Exception(kNoResourcesMessage, std::current_exception());
    }
    // Fonts that finished while the screens were made report first: the loading window shows
    // only for fonts still awaited.
    TThread::CheckSynchronize(0);
    mainWindow->InitMainMenu();
  } catch (...) {
    try {
      mainWindow->DoFreeContext();
    } catch (...) {
      // The error that ended start-up is the one to report.
    }
    throw;
  }
  // Links handed over by later starts are taken from the moment the loop runs.
  std::unique_ptr<TLocalLinkServer> links = ListenForLinks(*mainWindow);
  Trace("message loop");
  try {
    mainWindow->Run();
  } catch (...) {
    mainWindow->HandleException(std::current_exception());
  }
  // A loop that ended without the window's close (an error out of it, a pilot that gave up)
  // leaves its game's lobby running: its threads still hear the network and hand the main
  // thread what they heard (a host's leave, a reconnection), which reads settings and pictures.
  // It goes now, while the file manager, the screens and the Steam dispatcher still stand.
  if (TGameEngine::Lobby()) {
    Trace("free Lobby");
    try {
      TGameEngine::SetLobby(nullptr);
    } catch (...) {
      mainWindow->HandleException(std::current_exception());
    }
  }
  links.reset();
  TThread::RemoveQueuedEvents(&kLinkTie);
  try {
    mainWindow->DoFreeContext();
  } catch (...) {
    mainWindow->HandleException(std::current_exception());
  }
}

int ProgramBody(const std::string& AWorkingDirectory, std::unique_ptr<TComponent>& AApplication) {
  if (HasParam("/addrule")) {
    Trace("mode /addrule");
    WriteToStandardError(
        "Firewall rules are not managed by the program on this system: allow the game's incoming TCP "
        "connections (port 27170 by default) in the firewall's own settings.");
    return kExitFailure;
  }
  if (PackMapFiles()) {
    Trace("mode /pack");
    return kExitSuccess;
  }

  FixDPIProblems();
  std::unique_ptr<TProgramFiles> files;
  try {
    files = std::make_unique<TProgramFiles>(AWorkingDirectory + "/data/");
    if (const std::optional<int> handedOver = HandOverToRunningProgram()) return *handedOver;
    TSteamDispatcherScope steam(GetEngineSettingsBool("Main", "SteamEnabled", false));
    RunInterface(AApplication);
  } catch (...) {
    // Written while the log and the file manager still exist; standard error and a box of the
    // system follow.
    if (const auto logger = Logger()) logger->Error(std::current_exception());
    throw;
  }
  return kExitSuccess;
}

}  // namespace

// The global file manager for the body's lifetime, released whatever happens.
class TProgramFiles::TFileManagerScope {
public:
  explicit TFileManagerScope(const std::string& ARoot) {
    TV_ASSERT(FM == nullptr, "The file manager exists already");
    FM = new TFileManager(ARoot);
    Trace("create FM");
  }
  ~TFileManagerScope() {
    Trace("free FM");
    delete std::exchange(FM, nullptr);
  }
  TFileManagerScope(const TFileManagerScope&) = delete;
  TFileManagerScope& operator=(const TFileManagerScope&) = delete;
};

TProgramFiles::TProgramFiles(const std::string& ADataFolder, const std::string& AUserFolder)
    : FFileManager(std::make_unique<TFileManagerScope>(ADataFolder)) {
  if (AUserFolder.empty())
    TFU::InitUserFiles();
  else
    TFU::InitUserFilesAt(AUserFolder);
  OpenLog();
  TFU::PrepareCustomFolder(":active:");
  TEngineSettings::InitMessages();
}

TProgramFiles::~TProgramFiles() = default;

void SetProgramTrace(void (*ATrace)(const std::string&)) { gTrace = ATrace; }

int RunModules(std::vector<TModule> AModules, const std::function<int()>& ABody, std::exception_ptr& AError) {
  int code = kExitSuccess;
  TModuleList modules(std::move(AModules));
  modules.SetTrace(gTrace);
  try {
    modules.Initialize();
    code = ABody();
  } catch (...) {
    AError = std::current_exception();
  }
  try {
    modules.Finalize();
  } catch (...) {
    if (!AError) AError = std::current_exception();
  }
  return code;
}

void SetProgramPilot(IProgramPilot* APilot) { gPilot = APilot; }

int ReportProgramError(const std::exception_ptr& AError) {
  try {
    std::rethrow_exception(AError);
  } catch (const ENoDisplay&) {
    // Nothing can show a box: the one line says how to start the game instead.
    WriteToStandardError(kNoDisplayMessage);
    return kExitFailure;
  } catch (...) {
  }
  const TExceptionInfo info = DescribeException(AError);
  const std::string message =
      !info.Message.empty() ? info.Message : (info.ClassName.empty() ? "Unknown error" : info.ClassName);
  WriteToStandardError(message);
  // A player who started the game from a desktop entry sees why it did not start.
  try {
    Platform().ShowMessageBox(mbkError, "TESSVAR", message);
  } catch (const std::exception&) {
    // Standard error has it.
  }
  return kExitFailure;
}

int RunProgram(std::vector<TModule> AModules, const std::string& AWorkingDirectory) {
  // The application owns the screens and goes after every module, as it came before them.
  std::unique_ptr<TComponent> application;
  std::exception_ptr error;
  const int code =
      RunModules(std::move(AModules), [&] { return ProgramBody(AWorkingDirectory, application); }, error);
  if (application) {
    Trace("free Application");
    application.reset();
  }
  TProgramScreens::Clear();
  return error ? ReportProgramError(error) : code;
}

// The program's framed window on a real X server with a window manager, which tells the frame
// only once the window has shown: the window must end on the screen with its frame. Runs where
// Xvfb and openbox are installed (tools/setup-deps.sh installs both).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/program/ProgramFixture.h"
#include "tests/support/TestSupport.h"

// Last: Xlib's macros (None, Status, Bool) would reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

// Sanitizer builds start the program slowly; a wait that ends here has failed.
constexpr auto kLimit = std::chrono::seconds(120);

// The full path of a program on PATH, or empty.
std::string FindOnPath(const std::string& AName) {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "";
  std::size_t at = 0;
  while (at <= list.size()) {
    std::size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    const fs::path candidate = fs::path(list.substr(at, end - at)) / AName;
    if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    at = end + 1;
  }
  return {};
}

// This process's environment without ADropped, with AAdded.
std::vector<std::string> Environment(const std::vector<std::string>& ADropped, const std::vector<std::string>& AAdded) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string item = *entry;
    bool dropped = false;
    for (const std::string& name : ADropped) dropped = dropped || item.starts_with(name + "=");
    if (!dropped) env.push_back(item);
  }
  env.insert(env.end(), AAdded.begin(), AAdded.end());
  return env;
}

// A child process; it is asked to end (SIGTERM) when this goes, and killed if it does not.
class TChild {
public:
  TChild(std::vector<std::string> AArgs, std::vector<std::string> AEnv, const posix_spawn_file_actions_t* AActions) {
    std::vector<char*> argv, envp;
    for (std::string& item : AArgs) argv.push_back(item.data());
    argv.push_back(nullptr);
    for (std::string& item : AEnv) envp.push_back(item.data());
    envp.push_back(nullptr);
    if (SpawnChild(FPid, argv.data(), envp.data(), AActions) != 0) {
      FPid = 0;
      return;
    }
    FEnded = static_cast<int>(::syscall(SYS_pidfd_open, FPid, 0));
  }
  ~TChild() {
    if (Running()) Stop();
    if (FEnded >= 0) ::close(FEnded);
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  bool Started() const { return FPid != 0; }
  bool Running() {
    if (FPid == 0 || FStatus) return false;
    int status = 0;
    if (::waitpid(FPid, &status, WNOHANG) == 0) return true;
    FStatus = status;
    return false;
  }
  // Readable once the child ended (-1 where the system has no such handle).
  int EndedFd() const { return FEnded; }
  // SIGTERM, then the exit; SIGKILL when it has not ended within the limit. The wait status.
  int Stop() {
    if (!Running()) return FStatus.value_or(-1);
    ::kill(FPid, SIGTERM);
    pollfd ended{FEnded, POLLIN, 0};
    if (FEnded < 0 || ::poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(kLimit).count())) <= 0)
      ::kill(FPid, SIGKILL);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FStatus = status;
    return status;
  }

private:
  pid_t FPid = 0;
  int FEnded = -1;
  std::optional<int> FStatus;
};

// Where the window manager put the program's window, read from the server.
struct TPlacement {
  bool Viewable = false;
  bool FrameTold = false;  // _NET_FRAME_EXTENTS is set
  int X = 0, Y = 0, Width = 0, Height = 0;  // the client area, in the root's coordinates
  long Left = 0, Right = 0, Top = 0, Bottom = 0;  // the frame's extents
};

std::ostream& operator<<(std::ostream& AOut, const TPlacement& APlace) {
  return AOut << "client " << APlace.Width << "x" << APlace.Height << " at " << APlace.X << "," << APlace.Y
              << ", frame " << APlace.Left << "," << APlace.Right << "," << APlace.Top << "," << APlace.Bottom
              << (APlace.Viewable ? "" : ", not viewable") << (APlace.FrameTold ? "" : ", frame not told");
}

// One Xvfb screen with openbox on it, and a connection that watches the windows.
class TDesktop {
public:
  // AScreen: "1024x600x24". Failures are reported by Ready.
  explicit TDesktop(const std::string& AScreen, const fs::path& AHome) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    // The server picks a free display and writes its number here once it takes connections.
    const int displayFd = pipeFds[1] == 9 ? 8 : 9;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], displayFd);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    FServer.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(displayFd), "-screen", "0", AScreen,
                                             "-nolisten", "tcp", "-noreset"},
                    Environment({}, {}), &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string number;
    const auto deadline = TClock::now() + kLimit;
    while (number.find('\n') == std::string::npos && TClock::now() < deadline && FServer->Running()) {
      pollfd readable{pipeFds[0], POLLIN, 0};
      if (::poll(&readable, 1, 100) <= 0) continue;
      char buffer[16];
      const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      number.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    if (number.find('\n') == std::string::npos) {
      FError = "Xvfb told no display";
      return;
    }
    FDisplayName = ":" + number.substr(0, number.find('\n'));
    FDisplay = XOpenDisplay(FDisplayName.c_str());
    if (!FDisplay) {
      FError = "cannot open " + FDisplayName;
      return;
    }
    FRoot = DefaultRootWindow(FDisplay);
    XSelectInput(FDisplay, FRoot, SubstructureNotifyMask | PropertyChangeMask);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    FWindowManager.emplace(std::vector<std::string>{"openbox", "--sm-disable"},
                           Environment({"DISPLAY", "HOME"}, {"DISPLAY=" + FDisplayName, "HOME=" + AHome.string()}),
                           &quiet);
    posix_spawn_file_actions_destroy(&quiet);
    if (!WaitFor([this] { return !Cardinals(FRoot, "_NET_SUPPORTING_WM_CHECK").empty() && WorkArea().size() == 4; }))
      FError = "openbox took no charge of " + FDisplayName;
  }
  ~TDesktop() {
    if (FDisplay) XCloseDisplay(FDisplay);
    FWindowManager.reset();
    FServer.reset();
  }

  bool Ready() const { return FError.empty(); }
  const std::string& Error() const { return FError; }
  const std::string& DisplayName() const { return FDisplayName; }

  // Reads the server's events until ACondition holds; false when it still does not after the
  // limit, or once AProgram (when given) ended. The server's events and the program's end wake
  // it; what the server does not tell (a line of a log) is seen within a tenth of a second.
  bool WaitFor(const std::function<bool()>& ACondition, TChild* AProgram = nullptr) {
    const auto deadline = TClock::now() + kLimit;
    while (true) {
      while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
      }
      if (ACondition()) return true;
      if (TClock::now() >= deadline || (AProgram && !AProgram->Running())) return false;
      pollfd woken[2] = {{ConnectionNumber(FDisplay), POLLIN, 0}, {AProgram ? AProgram->EndedFd() : -1, POLLIN, 0}};
      ::poll(woken, 2, 100);
    }
  }

  // The work area of the root (x, y, width, height), empty while not told.
  std::vector<long> WorkArea() { return Cardinals(FRoot, "_NET_WORKAREA", 4); }

  // The program's window among the window manager's clients, titled ATitle; 0 while none.
  Window Client(const std::string& ATitle) {
    for (const long id : Cardinals(FRoot, "_NET_CLIENT_LIST", 64)) {
      const auto window = static_cast<Window>(id);
      char* name = nullptr;
      const bool match = XFetchName(FDisplay, window, &name) != 0 && name && ATitle == name;
      if (name) XFree(name);
      if (!match) continue;
      if (window != FWatched) {
        // Its own changes of size, place and properties wake the waits from now on.
        XSelectInput(FDisplay, window, StructureNotifyMask | PropertyChangeMask);
        FWatched = window;
      }
      return window;
    }
    return 0;
  }

  TPlacement Placement(Window AWindow) {
    TPlacement place;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(FDisplay, AWindow, &attributes) == 0) return place;
    place.Viewable = attributes.map_state == IsViewable;
    place.Width = attributes.width;
    place.Height = attributes.height;
    Window child = 0;
    XTranslateCoordinates(FDisplay, AWindow, FRoot, 0, 0, &place.X, &place.Y, &child);
    const std::vector<long> frame = Cardinals(AWindow, "_NET_FRAME_EXTENTS", 4);
    place.FrameTold = frame.size() == 4;
    if (place.FrameTold) {
      place.Left = frame[0];
      place.Right = frame[1];
      place.Top = frame[2];
      place.Bottom = frame[3];
    }
    return place;
  }

private:
  // The 32-bit values of AWindow's property AName (at most ACount), empty while it is not set.
  std::vector<long> Cardinals(Window AWindow, const char* AName, long ACount = 1) {
    std::vector<long> values;
    const Atom property = XInternAtom(FDisplay, AName, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(FDisplay, AWindow, property, 0, ACount, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
      if (format == 32) values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
      XFree(data);
    }
    return values;
  }

  std::optional<TChild> FServer;
  std::optional<TChild> FWindowManager;
  std::string FDisplayName;
  std::string FError;
  Display* FDisplay = nullptr;
  Window FRoot = 0;
  Window FWatched = 0;
};

// While it stands, an error of the server is no end of the test program: a window may go away
// between the list and a look at it.
class TIgnoreXErrors {
public:
  TIgnoreXErrors() : FPrevious(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
  ~TIgnoreXErrors() { XSetErrorHandler(FPrevious); }
  TIgnoreXErrors(const TIgnoreXErrors&) = delete;
  TIgnoreXErrors& operator=(const TIgnoreXErrors&) = delete;

private:
  XErrorHandler FPrevious;
};

struct TStartCase {
  const char* Name;
  const char* Settings;  // the user's settings.ini before the start
};

// A 1024x600 screen, where the program starts scaled: the layout then needs 1024 by 560, so the
// client area takes the screen's whole width (the frame's sides reach past it when they have
// any width) and as much of its height as the work area holds with the title bar and the lower
// edge.
TEST(WindowManager, TheFramedWindowLiesOnTheScreenWithTheFrameTheWindowManagerTellsLate) {
  if (FindOnPath("Xvfb").empty() || FindOnPath("openbox").empty())
    GTEST_SKIP() << "needs Xvfb and openbox (the Debian packages xvfb and openbox)";
  TTempDir desktopHome;
  TDesktop desktop("1024x600x24", desktopHome.Path());
  ASSERT_TRUE(desktop.Ready()) << desktop.Error();
  const TIgnoreXErrors ignored;
  for (const TStartCase& c : {TStartCase{"the shipped size", "[Main]\r\nLastWidth=1280\r\nLastHeight=700\r\n"},
                              TStartCase{"a remembered size the screen holds only without the frame",
                                         "[Main]\r\nLastWidth=1024\r\nLastHeight=590\r\n"}}) {
    SCOPED_TRACE(c.Name);
    TProgramFolders folders;
    folders.AddInterface();
    folders.WriteFile(folders.UserFolder() / "settings.ini", c.Settings);
    const std::string errors = (folders.Root() / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folders.Work().c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    TChild program({TV_TESSVAR_PATH, "/local", "enUS"},
                   Environment({"DISPLAY", "HOME", "XDG_CONFIG_HOME", "SDL_VIDEODRIVER", "TV_TRACE_MODULES"},
                               {"DISPLAY=" + desktop.DisplayName(), "HOME=" + folders.Home().string(),
                                "XDG_CONFIG_HOME=" + (folders.Root() / "config").string(), "SDL_VIDEODRIVER=x11",
                                "SDL_AUDIODRIVER=dummy"}),
                   &actions);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_TRUE(program.Started());

    const std::vector<long> work = desktop.WorkArea();
    ASSERT_EQ(work.size(), 4u);
    TPlacement place;
    // On the screen whole: the title bar and the lower edge within the work area, the client
    // area within it across, and as tall as the work area holds with the frame (both sizes
    // asked for are taller).
    const auto fitted = [&] {
      const Window window = desktop.Client("TESSVAR");
      if (!window) return false;
      place = desktop.Placement(window);
      return place.Viewable && place.FrameTold && place.Y - place.Top >= work[1] &&
             place.Y + place.Height + place.Bottom <= work[1] + work[3] && place.X >= work[0] &&
             place.X + place.Width <= work[0] + work[2] && place.Height + place.Top + place.Bottom == work[3];
    };
    EXPECT_TRUE(desktop.WaitFor(fitted, &program)) << place;
    // Once the menu is up, many passes of the loop later, it still lies there.
    const fs::path log = folders.UserFolder() / "OpenGL.log";
    EXPECT_TRUE(desktop.WaitFor([&] { return folders.ReadFile(log).find("Fonts are ready") != std::string::npos; },
                                &program))
        << folders.ReadFile(errors);
    EXPECT_TRUE(fitted()) << place;
    const int status = program.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << folders.ReadFile(errors);
  }
}

}  // namespace

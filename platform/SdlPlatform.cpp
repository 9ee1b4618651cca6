// The window layer over SDL2.
#include <SDL.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/SdlStart.h"
#include "platform/Window.h"
#include "core/Sanitizers.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Threads.h"

// SDL connects to the session's D-Bus on the first start of any subsystem and keeps the
// connection until SDL_Quit, which we never call. Where a display is named but no session bus
// is, D-Bus tries to start one and loses a block on the way (libdbus 1.14): starting no
// subsystem makes the connection alone, so that the leak checker passes over it and nothing else.
void StartSdl() {
  static const bool started = [] {
    const TLibrarySetUpLeaks setUp;
    SDL_InitSubSystem(0);
    return true;
  }();
  (void)started;
}

namespace {

// The platform's double-click time when the system offers none.
constexpr std::uint32_t DefaultDoubleClickTime = 500;

std::atomic<std::uint32_t> gWakeEventType{0};

[[noreturn]] void RaiseSdlError(const std::string& AWhat) {
  throw EOSError(AWhat + ": " + SDL_GetError());
}

TShiftState ModifierState(std::uint16_t AMod) {
  TShiftState shift;
  if (AMod & KMOD_SHIFT) shift.Include(ssShift);
  if (AMod & KMOD_CTRL) shift.Include(ssCtrl);
  if (AMod & KMOD_ALT) shift.Include(ssAlt);
  return shift;
}

TShiftState ButtonState(std::uint32_t AButtons) {
  TShiftState shift;
  if (AButtons & SDL_BUTTON_LMASK) shift.Include(ssLeft);
  if (AButtons & SDL_BUTTON_RMASK) shift.Include(ssRight);
  if (AButtons & SDL_BUTTON_MMASK) shift.Include(ssMiddle);
  return shift;
}

TShiftState CurrentShiftState() {
  return ModifierState(static_cast<std::uint16_t>(SDL_GetModState())) + ButtonState(SDL_GetMouseState(nullptr, nullptr));
}

bool MouseButton(std::uint8_t AButton, TMouseButton& AResult) {
  switch (AButton) {
    case SDL_BUTTON_LEFT: AResult = mbLeft; return true;
    case SDL_BUTTON_RIGHT: AResult = mbRight; return true;
    case SDL_BUTTON_MIDDLE: AResult = mbMiddle; return true;
    case SDL_BUTTON_X1: AResult = mbExtra1; return true;
    case SDL_BUTTON_X2: AResult = mbExtra2; return true;
    default: return false;
  }
}

// The virtual-key code of a key; 0 for keys the game does not know.
std::uint16_t VirtualKey(const SDL_Keysym& AKey) {
  const SDL_Keycode code = AKey.sym;
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<std::uint16_t>('A' + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<std::uint16_t>('0' + (code - SDLK_0));
  // Letters and digits of other layouts keep the code of their key's position.
  const SDL_Scancode scan = AKey.scancode;
  if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return static_cast<std::uint16_t>('A' + (scan - SDL_SCANCODE_A));
  if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9) return static_cast<std::uint16_t>('1' + (scan - SDL_SCANCODE_1));
  if (scan == SDL_SCANCODE_0) return '0';
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<std::uint16_t>(VK_F1 + (code - SDLK_F1));
  if (code >= SDLK_F13 && code <= SDLK_F24) return static_cast<std::uint16_t>(VK_F1 + 12 + (code - SDLK_F13));
  if (code >= SDLK_KP_1 && code <= SDLK_KP_9) return static_cast<std::uint16_t>(VK_NUMPAD0 + 1 + (code - SDLK_KP_1));
  switch (code) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return VK_RETURN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_EXECUTE: return VK_EXECUTE;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_HELP: return VK_HELP;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
  }
}

// Keys whose press also types a control character.
char16_t ControlCharacter(std::uint16_t AKey) {
  switch (AKey) {
    case VK_BACK: case VK_TAB: case VK_RETURN: case VK_ESCAPE: return static_cast<char16_t>(AKey);
    default: return 0;
  }
}

SDL_SystemCursor SystemCursor(TCursor ACursor) {
  switch (ACursor) {
    case crCross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case crIBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case crSizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case crSizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
    case crSizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case crSizeWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case crHourGlass: return SDL_SYSTEM_CURSOR_WAIT;
    case crAppStart: return SDL_SYSTEM_CURSOR_WAITARROW;
    case crNo: return SDL_SYSTEM_CURSOR_NO;
    case crHandPoint: return SDL_SYSTEM_CURSOR_HAND;
    case crSizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// No depth buffer: nothing draws with a depth test, and a software renderer would keep one
// as large as the window.
void SetGLAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// Whether an X window manager runs that offers the full-screen state: it names itself on the
// root window and lists the state among those it supports. libX11 is SDL's, already loaded by
// its X driver; the check opens a connection of its own, so no X type is needed here.
bool X11WindowManagerOffersFullScreen() {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return false;
  using TXID = unsigned long;
  const auto openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  const auto closeDisplay = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
  const auto rootWindow = reinterpret_cast<TXID (*)(void*)>(dlsym(x11, "XDefaultRootWindow"));
  const auto internAtom = reinterpret_cast<TXID (*)(void*, const char*, int)>(dlsym(x11, "XInternAtom"));
  const auto getProperty = reinterpret_cast<int (*)(void*, TXID, TXID, long, long, int, TXID, TXID*, int*,
                                                    unsigned long*, unsigned long*, unsigned char**)>(
      dlsym(x11, "XGetWindowProperty"));
  const auto freeData = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFree"));
  bool offered = false;
  void* display = nullptr;
  if (openDisplay && closeDisplay && rootWindow && internAtom && getProperty && freeData)
    display = openDisplay(nullptr);
  if (display) {
    const TXID root = rootWindow(display);
    // The 32-bit values of a property of the root window (held as longs by Xlib).
    const auto values = [&](TXID AProperty) {
      std::vector<TXID> result;
      TXID type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (getProperty(display, root, AProperty, 0, 4096, 0, 0, &type, &format, &count, &after, &data) == 0 && data) {
        if (format == 32) result.assign(reinterpret_cast<TXID*>(data), reinterpret_cast<TXID*>(data) + count);
        freeData(data);
      }
      return result;
    };
    // Atoms only if they exist: a name nobody interned is offered by nobody.
    const TXID check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", 1);
    const TXID supported = internAtom(display, "_NET_SUPPORTED", 1);
    const TXID fullScreen = internAtom(display, "_NET_WM_STATE_FULLSCREEN", 1);
    if (check != 0 && supported != 0 && fullScreen != 0 && !values(check).empty()) {
      const std::vector<TXID> states = values(supported);
      offered = std::find(states.begin(), states.end(), fullScreen) != states.end();
    }
    closeDisplay(display);
  }
  dlclose(x11);
  return offered;
}

class TSdlPlatform;

class TSdlWindow final : public TPlatformWindow {
public:
  TSdlWindow(TSdlPlatform& APlatform, SDL_Window* AWindow) : FPlatform(APlatform), FWindow(AWindow) {
    FToldFrame = FrameExtents();
  }
  ~TSdlWindow() override;

  std::uint32_t Id() const { return SDL_GetWindowID(FWindow); }

  TSize ClientSize() const override {
    int w = 0, h = 0;
    SDL_GetWindowSize(FWindow, &w, &h);
    return {w, h};
  }
  void SetClientSize(std::int32_t AWidth, std::int32_t AHeight) override { SDL_SetWindowSize(FWindow, AWidth, AHeight); }
  bool Visible() const override { return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_SHOWN) != 0; }
  void SetVisible(bool AValue) override {
    if (AValue) SDL_ShowWindow(FWindow);
    else SDL_HideWindow(FWindow);
  }
  void SetTitle(const std::string& ATitle) override { SDL_SetWindowTitle(FWindow, ATitle.c_str()); }

  TSize DisplaySize() const override {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(DisplayIndex(), &bounds) != 0) return {};
    return {bounds.w, bounds.h};
  }
  TRect WorkArea() const override {
    SDL_Rect bounds{};
    if (SDL_GetDisplayUsableBounds(DisplayIndex(), &bounds) != 0) return {};
    return TRect(bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h);
  }
  TRect FrameExtents() const override {
    int top = 0, left = 0, bottom = 0, right = 0;
    // Unsupported where the system keeps the frame to itself (Wayland, the offscreen driver).
    if (SDL_GetWindowBordersSize(FWindow, &top, &left, &bottom, &right) != 0) return {};
    return TRect(left, top, right, bottom);
  }
  void MoveTo(TPoint APos) override { SDL_SetWindowPosition(FWindow, APos.X, APos.Y); }
  void SetBordered(bool AValue) override {
    SDL_SetWindowBordered(FWindow, AValue ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(FWindow, AValue ? SDL_TRUE : SDL_FALSE);
  }
  void SetFullScreen(bool AValue) override {
    // The desktop's own mode: nothing to restore when the game ends.
    if (SDL_SetWindowFullscreen(FWindow, AValue ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
      RaiseSdlError("SDL_SetWindowFullscreen");
  }
  bool FullScreen() const override { return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_FULLSCREEN) != 0; }
  bool FullScreenAvailable() const override {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    if (SDL_strcmp(driver, "x11") == 0) return X11WindowManagerOffersFullScreen();
    // Drawn into a buffer of the size the window was made with.
    return SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0;
  }
  void Maximize() override { SDL_MaximizeWindow(FWindow); }
  bool Maximized() const override { return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_MAXIMIZED) != 0; }
  void CenterOnDisplay() override {
    const int display = DisplayIndex();
    SDL_SetWindowPosition(FWindow, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  }

  void SetCursor(TCursor ACursor) override {
    if (ACursor == crNone) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    const SDL_SystemCursor shape = SystemCursor(ACursor);
    if (FCursor && FCursorShape == shape) return;
    SDL_Cursor* cursor = SDL_CreateSystemCursor(shape);
    if (!cursor) return;  // a display without cursors keeps the one it has
    SDL_SetCursor(cursor);
    if (FCursor) SDL_FreeCursor(FCursor);
    FCursor = cursor;
    FCursorShape = shape;
  }
  void SetCapture(bool ACapture) override {
    // Drivers without capture report an error; the window then sees the pointer only inside.
    SDL_CaptureMouse(ACapture ? SDL_TRUE : SDL_FALSE);
  }
  TPoint CursorPos() const override {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return {x, y};
  }
  void TrackMouseLeave() override { FTrackLeave = true; }

  TGLContextHandle CreateGLContext() override;
  void MakeGLCurrent(TGLContextHandle AContext) override {
    if (SDL_GL_MakeCurrent(FWindow, reinterpret_cast<SDL_GLContext>(AContext)) != 0) RaiseSdlError("SDL_GL_MakeCurrent");
  }
  TGLContextHandle CurrentGLContext() const override {
    return reinterpret_cast<TGLContextHandle>(SDL_GL_GetCurrentContext());
  }
  void DeleteGLContext(TGLContextHandle AContext) override {
    if (!AContext) return;
    if (CurrentGLContext() == AContext) SDL_GL_MakeCurrent(FWindow, nullptr);
    SDL_GL_DeleteContext(reinterpret_cast<SDL_GLContext>(AContext));
  }
  void* GetGLProcAddress(const char* AName) override { return SDL_GL_GetProcAddress(AName); }
  void SwapBuffers() override { SDL_GL_SwapWindow(FWindow); }

  // Translates one SDL event of this window.
  void Handle(const SDL_Event& AEvent);
  // Delivers pekFrame when the frame differs from the one last told; true when it did.
  bool TellFrame();

private:
  int DisplayIndex() const {
    const int index = SDL_GetWindowDisplayIndex(FWindow);
    return index < 0 ? 0 : index;
  }
  // Delivers AEvent; false when the handler destroyed this window.
  bool Send(const TPlatformEvent& AEvent) {
    const std::weak_ptr<int> life = FLife;
    Deliver(AEvent);
    return !life.expired();
  }

  std::shared_ptr<int> FLife = std::make_shared<int>(0);

  TSdlPlatform& FPlatform;
  SDL_Window* FWindow;
  SDL_Cursor* FCursor = nullptr;
  SDL_SystemCursor FCursorShape = SDL_SYSTEM_CURSOR_ARROW;
  bool FTrackLeave = false;
  TRect FToldFrame;  // the frame OnEvent last heard of
};

class TSdlPlatform final : public TPlatform {
public:
  TSdlPlatform() {
    // Closing a window is the program's decision, not SDL's.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    StartSdl();
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) RaiseSdlError("SDL_Init");
    std::uint32_t type = SDL_RegisterEvents(1);
    if (type == static_cast<std::uint32_t>(-1)) RaiseSdlError("SDL_RegisterEvents");
    gWakeEventType.store(type);
  }
  // The video subsystem and the GL library stay loaded until the process ends: drivers keep
  // state that does not survive being unloaded and loaded again.
  ~TSdlPlatform() override { gWakeEventType.store(0); }

  std::unique_ptr<TPlatformWindow> CreateWindow(const TWindowParams& AParams) override {
    EnsureVideo();
    const std::uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (AParams.Visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    // Some displays pick the pixel format with the window.
    SetGLAttributes();
    SDL_Window* window = SDL_CreateWindow(AParams.Title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          AParams.Width, AParams.Height, flags);
    if (!window) RaiseSdlError("SDL_CreateWindow");
    auto result = std::make_unique<TSdlWindow>(*this, window);
    FWindows[result->Id()] = result.get();
    return result;
  }

  void Forget(std::uint32_t AId) { FWindows.erase(AId); }

  std::uint32_t TickCount() override {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  // An event's SDL time stamp (SDL's milliseconds) on our clock: as long ago as SDL says.
  std::uint32_t EventTime(std::uint32_t AStamp) {
    std::uint32_t age = SDL_GetTicks() - AStamp;
    if (age > 0x7FFFFFFFu) age = 0;  // a stamp ahead of SDL's clock is taken as now
    return TickCount() - age;
  }
  // The setting SDL takes its own double clicks from, when the user or the system gave one.
  std::uint32_t DoubleClickTime() override {
    const char* hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
    if (!hint) return DefaultDoubleClickTime;
    char* end = nullptr;
    const long value = std::strtol(hint, &end, 10);
    return end != hint && *end == '\0' && value > 0 && value <= 60000 ? static_cast<std::uint32_t>(value)
                                                                       : DefaultDoubleClickTime;
  }

  std::string ClipboardText() override {
    EnsureVideo();
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
  }
  void SetClipboardText(const std::string& AText) override {
    EnsureVideo();
    if (SDL_SetClipboardText(AText.c_str()) != 0) RaiseSdlError("SDL_SetClipboardText");
  }

  bool DispatchEvents(std::uint32_t ATimeoutMs) override {
    SDL_Event event;
    bool delivered = false;
    if (ATimeoutMs > 0 && SDL_PollEvent(nullptr) == 0) {
      const int wait = ATimeoutMs == INFINITE ? -1 : static_cast<int>(std::min<std::uint32_t>(ATimeoutMs, 0x7FFFFFFF));
      if (SDL_WaitEventTimeout(&event, wait) == 1) delivered |= Handle(event);
    }
    // Only the events present now: a handler that causes events does not starve the caller.
    for (int left = 256; left > 0 && SDL_PollEvent(&event) == 1; --left) delivered |= Handle(event);
    return TellFrames() || delivered;
  }

  bool ShowMessageBox(TMessageBoxKind AKind, const std::string& ATitle, const std::string& AText) override {
    if (!DisplaySeen()) return false;
    const std::uint32_t flags = AKind == mbkError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, ATitle.c_str(), AText.c_str(), nullptr) == 0;
  }

  void Wake() override {
    const std::uint32_t type = gWakeEventType.load();
    if (type == 0) return;
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  }

private:
  // A driver chosen by the environment, else the need for an X or Wayland session; SDL would
  // otherwise try a console driver that cannot show a window beside a desktop.
  static bool DisplayNamed() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
  }

  // Whether a box on the display would reach a person.
  bool DisplaySeen() const {
    const char* driver = FVideo ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) {
      const std::string name = LowerCase(driver);
      return name != "offscreen" && name != "dummy";
    }
    return DisplayNamed();
  }

  void EnsureVideo() {
    if (FVideo) return;
    if (!DisplayNamed()) throw ENoDisplay(kNoDisplayMessage);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      throw ENoDisplay(kNoDisplayMessage, std::make_exception_ptr(EOSError(std::string("SDL_Init(video): ") + SDL_GetError())));
    FVideo = true;
    static const bool pinned = SDL_GL_LoadLibrary(nullptr) == 0;  // once per process
    (void)pinned;
  }

  static std::uint32_t WindowIdOf(const SDL_Event& AEvent) {
    switch (AEvent.type) {
      case SDL_WINDOWEVENT: return AEvent.window.windowID;
      case SDL_KEYDOWN: case SDL_KEYUP: return AEvent.key.windowID;
      case SDL_TEXTINPUT: return AEvent.text.windowID;
      case SDL_MOUSEMOTION: return AEvent.motion.windowID;
      case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: return AEvent.button.windowID;
      case SDL_MOUSEWHEEL: return AEvent.wheel.windowID;
      default: return 0;
    }
  }

  bool Handle(const SDL_Event& AEvent) {
    if (AEvent.type == gWakeEventType.load()) return false;
    std::uint32_t id = WindowIdOf(AEvent);
    // A request to quit from outside (a signal) goes to the first window as a close.
    if (AEvent.type == SDL_QUIT && !FWindows.empty()) id = FWindows.begin()->first;
    const auto found = FWindows.find(id);
    if (found == FWindows.end()) return false;  // a window already gone, or none
    found->second->Handle(AEvent);
    return true;
  }

  // A window manager tells a frame as a property of the window, which SDL reads while it pumps
  // and reports by no event of its own: each window whose frame changed hears it after the
  // events of the pass, so that a size one of them still brings, older than a fit to the frame,
  // does not undo that fit. True when any did.
  bool TellFrames() {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, window] : FWindows) ids.push_back(id);
    bool told = false;
    for (const std::uint32_t id : ids) {
      // A handler may have destroyed a window meanwhile.
      const auto found = FWindows.find(id);
      if (found != FWindows.end()) told |= found->second->TellFrame();
    }
    return told;
  }

  std::map<std::uint32_t, TSdlWindow*> FWindows;
  bool FVideo = false;
};

TSdlWindow::~TSdlWindow() {
  FPlatform.Forget(Id());
  if (FCursor) SDL_FreeCursor(FCursor);
  SDL_DestroyWindow(FWindow);
}

TGLContextHandle TSdlWindow::CreateGLContext() {
  SetGLAttributes();
  SDL_GLContext context = SDL_GL_CreateContext(FWindow);
  if (!context) RaiseSdlError("SDL_GL_CreateContext");
  return reinterpret_cast<TGLContextHandle>(context);
}

bool TSdlWindow::TellFrame() {
  const TRect frame = FrameExtents();
  if (frame == FToldFrame) return false;
  FToldFrame = frame;
  TPlatformEvent e;
  e.Kind = pekFrame;
  e.Time = FPlatform.TickCount();
  Send(e);
  return true;
}

void TSdlWindow::Handle(const SDL_Event& AEvent) {
  TPlatformEvent e;
  e.Time = FPlatform.EventTime(AEvent.common.timestamp);
  switch (AEvent.type) {
    case SDL_MOUSEMOTION:
      e.Kind = pekMouseMove;
      e.Pos = {AEvent.motion.x, AEvent.motion.y};
      e.Shift = ModifierState(static_cast<std::uint16_t>(SDL_GetModState())) + ButtonState(AEvent.motion.state);
      Send(e);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // The clicks count of SDL is ignored: the toolkit makes its own double clicks.
      if (!MouseButton(AEvent.button.button, e.Button)) return;
      e.Kind = AEvent.type == SDL_MOUSEBUTTONDOWN ? pekMouseDown : pekMouseUp;
      e.Pos = {AEvent.button.x, AEvent.button.y};
      e.Shift = CurrentShiftState();
      Send(e);
      return;
    case SDL_MOUSEWHEEL: {
      const int sign = AEvent.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      e.Pos = {AEvent.wheel.mouseX, AEvent.wheel.mouseY};
      e.Shift = CurrentShiftState();
      if (AEvent.wheel.preciseY != 0.0f || AEvent.wheel.y != 0) {
        e.Kind = pekMouseWheel;
        e.WheelDelta = sign * static_cast<std::int32_t>(std::lround(AEvent.wheel.preciseY * WHEEL_DELTA));
        if (e.WheelDelta == 0) e.WheelDelta = sign * AEvent.wheel.y * WHEEL_DELTA;
        if (!Send(e)) return;
      }
      if (AEvent.wheel.preciseX != 0.0f || AEvent.wheel.x != 0) {
        e.Kind = pekMouseHWheel;
        e.WheelDelta = sign * static_cast<std::int32_t>(std::lround(AEvent.wheel.preciseX * WHEEL_DELTA));
        if (e.WheelDelta == 0) e.WheelDelta = sign * AEvent.wheel.x * WHEEL_DELTA;
        Send(e);
      }
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      e.Key = VirtualKey(AEvent.key.keysym);
      if (e.Key == 0) return;
      e.Kind = AEvent.type == SDL_KEYDOWN ? pekKeyDown : pekKeyUp;
      e.Shift = ModifierState(AEvent.key.keysym.mod);
      const std::uint16_t key = e.Key;
      if (!Send(e)) return;
      if (AEvent.type == SDL_KEYDOWN) {
        if (const char16_t c = ControlCharacter(key)) {
          TPlatformEvent typed;
          typed.Kind = pekChar;
          typed.Char = c;
          typed.Shift = ModifierState(AEvent.key.keysym.mod);
          Send(typed);
        }
      }
      return;
    }
    case SDL_TEXTINPUT: {
      const std::u16string units = UTF8ToUTF16(AEvent.text.text);
      for (char16_t unit : units) {
        e.Kind = pekChar;
        e.Char = unit;
        if (!Send(e)) return;
      }
      return;
    }
    case SDL_QUIT:
      e.Kind = pekClose;
      Send(e);
      return;
    case SDL_WINDOWEVENT:
      switch (AEvent.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          e.Kind = pekResize;
          e.Size = {AEvent.window.data1, AEvent.window.data2};
          Send(e);
          return;
        case SDL_WINDOWEVENT_EXPOSED:
          Invalidate();
          return;
        case SDL_WINDOWEVENT_LEAVE:
          if (!FTrackLeave) return;
          FTrackLeave = false;
          e.Kind = pekMouseLeave;
          Send(e);
          return;
        case SDL_WINDOWEVENT_CLOSE:
          e.Kind = pekClose;
          Send(e);
          return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          e.Kind = pekFocus;
          e.Focused = AEvent.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          Send(e);
          return;
        default:
          return;
      }
    default:
      return;
  }
}

}  // namespace

std::unique_ptr<TPlatform> CreateSdlPlatform() { return std::make_unique<TSdlPlatform>(); }

// The SDL window layer under the offscreen driver: event translation and the GL context.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "tests/support/ScopedEnv.h"

namespace {

// Feeds hand-made SDL events into SDL's queue, lets the message loop translate them and collects
// the results in FEvents. A test pushes, calls ProcessMessages, then reads FEvents; nothing
// arrives before that call.
class SdlPlatformTest : public testing::Test {
protected:
  void SetUp() override {
    FWindow = FPlatform->CreateWindow({"translation test", 64, 48, false});
    // SDL events name their window by id, so the id is found by looking for the title among ids 1
    // to 999.
    for (std::uint32_t id = 1; id < 1000 && FId == 0; ++id) {
      SDL_Window* w = SDL_GetWindowFromID(id);
      if (w && std::string(SDL_GetWindowTitle(w)) == "translation test") FId = id;
    }
    ASSERT_NE(FId, 0u);
    TMessageLoop::ProcessMessages();  // the driver's own window events
    // The handler is set after the first pump, so events from opening the window aren't recorded.
    // Focus, paint and resize are dropped because the driver may send them unasked, which would
    // upset the exact counts in the tests.
    FWindow->OnEvent = [this](const TPlatformEvent& e) {
      if (e.Kind != pekFocus && e.Kind != pekPaint && e.Kind != pekResize) FEvents.push_back(e);
    };
  }

  // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a negative
  // number on error, hence the comparison with 1.
  void Push(SDL_Event AEvent) { ASSERT_EQ(SDL_PushEvent(&AEvent), 1) << SDL_GetError(); }

  void PushKey(SDL_Keycode ASym, SDL_Scancode AScan, std::uint16_t AMod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = FId;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = ASym;
    e.key.keysym.scancode = AScan;
    e.key.keysym.mod = AMod;
    Push(e);
  }

  void PushButton(std::uint32_t AType, std::uint8_t AButton, std::uint8_t AClicks) {
    SDL_Event e{};
    e.type = AType;
    e.button.windowID = FId;
    e.button.button = AButton;
    e.button.clicks = AClicks;
    // A fixed position, 7 and 9, which the button test expects back in Pos.
    e.button.x = 7;
    e.button.y = 9;
    Push(e);
  }

  void PushWheel(int AX, int AY, bool AFlipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = FId;
    e.wheel.x = AX;
    e.wheel.y = AY;
    // The precise fields repeat the whole ones, so the translation gets the same amount from
    // whichever pair it reads.
    e.wheel.preciseX = static_cast<float>(AX);
    e.wheel.preciseY = static_cast<float>(AY);
    e.wheel.direction = AFlipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    Push(e);
  }

  void PushLeave() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = FId;
    e.window.event = SDL_WINDOWEVENT_LEAVE;
    Push(e);
  }

  // The order of these members matters. FScope refers to the platform and so comes after it, and
  // destruction runs backwards: the window goes first, then the scope, then the platform.
  std::unique_ptr<TPlatform> FPlatform = CreateSdlPlatform();
  TPlatformScope FScope{*FPlatform};
  std::unique_ptr<TPlatformWindow> FWindow;
  // SDL gives no window the id 0, so 0 stands for not found yet.
  std::uint32_t FId = 0;
  std::vector<TPlatformEvent> FEvents;
};

}  // namespace

TEST_F(SdlPlatformTest, KeysBecomeVirtualKeyCodesAndControlKeysAlsoTypeTheirCharacter) {
  struct TCase {
    SDL_Keycode Sym;
    SDL_Scancode Scan;
    std::uint16_t Mod;
    std::uint16_t Key;
    TShiftState Shift;
  } cases[] = {
      {SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, 'C', {ssCtrl}},
      {0x441, SDL_SCANCODE_C, KMOD_RCTRL, 'C', {ssCtrl}},  // Cyrillic layout: the key's position
      {SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_LSHIFT, VK_INSERT, {ssShift}},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, 0, VK_DELETE, {}},
      {SDLK_F5, SDL_SCANCODE_F5, KMOD_LALT, VK_F1 + 4, {ssAlt}},
      {SDLK_KP_4, SDL_SCANCODE_KP_4, 0, VK_NUMPAD0 + 4, {}},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, 0, VK_LEFT, {}},
      {SDLK_7, SDL_SCANCODE_7, 0, '7', {}},
  };
  // Exactly one event is expected for each row, so a key such as Ctrl+C or a plain 7 gives no
  // character from the key press itself; text comes from SDL's separate text events.
  for (const auto& c : cases) {
    FEvents.clear();
    PushKey(c.Sym, c.Scan, c.Mod);
    TMessageLoop::ProcessMessages();
    ASSERT_EQ(FEvents.size(), 1u) << c.Sym;
    EXPECT_EQ(FEvents[0].Kind, pekKeyDown);
    EXPECT_EQ(FEvents[0].Key, c.Key) << c.Sym;
    EXPECT_EQ(FEvents[0].Shift, c.Shift) << c.Sym;
  }
  FEvents.clear();
  PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
  PushKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
  TMessageLoop::ProcessMessages();
  // Two presses give four events, each key down followed by its character. SDL sends no text event
  // for Return or Backspace, so the translation has to supply '\r' and '\b'.
  ASSERT_EQ(FEvents.size(), 4u);
  EXPECT_EQ(FEvents[0].Key, VK_RETURN);
  EXPECT_EQ(FEvents[1].Kind, pekChar);
  EXPECT_EQ(FEvents[1].Char, u'\r');
  EXPECT_EQ(FEvents[2].Key, VK_BACK);
  EXPECT_EQ(FEvents[3].Char, u'\b');
}

TEST_F(SdlPlatformTest, TextInputBecomesUtf16Characters) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = FId;
  // Two bytes of UTF-8 for the letter, four for the emoji and the closing zero make seven, well
  // within the event's fixed text buffer.
  std::strcpy(e.text.text, "Ж\xF0\x9F\x98\x80");  // a Cyrillic letter and an emoji
  Push(e);
  TMessageLoop::ProcessMessages();
  std::u16string typed;
  for (const auto& event : FEvents) {
    EXPECT_EQ(event.Kind, pekChar);
    typed += event.Char;
  }
  // UTF-16 needs a surrogate pair for U+1F600, so it arrives as two events, D83D and then DE00,
  // and joining the units in order restores it.
  EXPECT_EQ(typed, u"Ж\U0001F600");
}

TEST_F(SdlPlatformTest, WheelNotchesBecomeMultiplesOf120) {
  PushWheel(0, 1, false);
  // Flipped means the system reversed the sign, so -2 counts as +2 notches: 2 * 120 = 240.
  PushWheel(0, -2, true);
  PushWheel(1, 0, false);
  TMessageLoop::ProcessMessages();
  ASSERT_EQ(FEvents.size(), 3u);
  EXPECT_EQ(FEvents[0].Kind, pekMouseWheel);
  EXPECT_EQ(FEvents[0].WheelDelta, 120);
  EXPECT_EQ(FEvents[1].WheelDelta, 240);  // flipped by the system: turned back
  EXPECT_EQ(FEvents[2].Kind, pekMouseHWheel);
  EXPECT_EQ(FEvents[2].WheelDelta, 120);
}

TEST_F(SdlPlatformTest, ButtonsKeepTheirOrderAndTheSystemsDoubleClickIsIgnored) {
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1);
  PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1);
  // A click count of 2 is SDL's mark of a double click; the window must still report an ordinary
  // press.
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2);
  PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 2);
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1);
  TMessageLoop::ProcessMessages();
  ASSERT_EQ(FEvents.size(), 5u);
  const TPlatformEventKind kinds[] = {pekMouseDown, pekMouseUp, pekMouseDown, pekMouseUp, pekMouseDown};
  const TMouseButton buttons[] = {mbLeft, mbLeft, mbRight, mbRight, mbExtra1};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(FEvents[i].Kind, kinds[i]) << i;
    EXPECT_EQ(FEvents[i].Button, buttons[i]) << i;
    EXPECT_EQ(FEvents[i].Pos, TPoint(7, 9)) << i;
  }
}

// An event carries when SDL took it, on the platform's clock: a press SDL took 300 ms before it
// is handled is 300 ms old.
TEST_F(SdlPlatformTest, AnEventCarriesWhenSdlTookIt) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = FId;
  e.button.button = SDL_BUTTON_LEFT;
  // Set 300 ms back on SDL's clock, while the age below is measured on the platform's, so the
  // translation has to convert from one to the other.
  e.button.timestamp = SDL_GetTicks() - 300;
  // Added as it stands: pushing stamps an event with the present.
  ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0), 1) << SDL_GetError();
  TMessageLoop::ProcessMessages();
  // Read after the event was handled, so the age can't come out below 300.
  const std::uint32_t handled = FPlatform->TickCount();
  ASSERT_EQ(FEvents.size(), 1u);
  const std::uint32_t age = TicksSince(FEvents[0].Time, handled);
  EXPECT_GE(age, 300u);
  // The ages are unsigned, so a time that lay in the future would show as a huge number; the upper
  // limit catches that as well as a wrong clock.
  EXPECT_LT(age, 60000u);
}

TEST_F(SdlPlatformTest, LeavingIsReportedOnceAfterEachRequest) {
  PushLeave();
  TMessageLoop::ProcessMessages();
  EXPECT_TRUE(FEvents.empty());
  // One request arms one report. The leave before it gives nothing, and of the two after it the
  // second is dropped.
  FWindow->TrackMouseLeave();
  PushLeave();
  PushLeave();
  TMessageLoop::ProcessMessages();
  ASSERT_EQ(FEvents.size(), 1u);
  EXPECT_EQ(FEvents[0].Kind, pekMouseLeave);
}

TEST_F(SdlPlatformTest, ClipboardKeepsText) {
  FPlatform->SetClipboardText("Привет");
  EXPECT_EQ(FPlatform->ClipboardText(), "Привет");
}

namespace {

// The few OpenGL 1.1 entry points the check needs, looked up through the window.
using TGlClearColor = void (*)(float, float, float, float);
using TGlClear = void (*)(unsigned);
using TGlReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
// The values are OpenGL's own, written out because no GL header is included here.
constexpr unsigned GL_COLOR_BUFFER_BIT = 0x4000;
constexpr unsigned GL_RGBA = 0x1908;
constexpr unsigned GL_UNSIGNED_BYTE = 0x1401;

}  // namespace

TEST_F(SdlPlatformTest, AWindowGetsACurrentContextThatClearsToTheAskedColour) {
  const TGLContextHandle context = FWindow->CreateGLContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(FWindow->CurrentGLContext(), context);
  // Looked up after the context exists and is current, since on some systems the entry points
  // depend on the current context.
  auto clearColor = reinterpret_cast<TGlClearColor>(FWindow->GetGLProcAddress("glClearColor"));
  auto clear = reinterpret_cast<TGlClear>(FWindow->GetGLProcAddress("glClear"));
  auto readPixels = reinterpret_cast<TGlReadPixels>(FWindow->GetGLProcAddress("glReadPixels"));
  ASSERT_TRUE(clearColor && clear && readPixels);
  clearColor(0.0f, 1.0f, 0.0f, 1.0f);
  clear(GL_COLOR_BUFFER_BIT);
  // Starts at zero, so a read that did nothing would fail the check for 255 in green.
  unsigned char pixel[4] = {};
  // Read before SwapBuffers, because the back buffer's content is undefined after a swap.
  readPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 0);
  EXPECT_EQ(pixel[1], 255);
  EXPECT_EQ(pixel[2], 0);
  FWindow->SwapBuffers();
  FWindow->MakeGLCurrent(nullptr);
  EXPECT_EQ(FWindow->CurrentGLContext(), nullptr);
  FWindow->MakeGLCurrent(context);
  EXPECT_EQ(FWindow->CurrentGLContext(), context);
  // The context is current when it is deleted, and the window must then report none rather than a
  // dead handle.
  FWindow->DeleteGLContext(context);
  EXPECT_EQ(FWindow->CurrentGLContext(), nullptr);
}

namespace {

// A positive whole number is taken as it stands. Unset, empty, zero, negative and non-numeric
// values fall back to 500, as does "40x", whose leading digits don't count. One platform serves
// all the rows, so the setting has to be read at each call and not once at creation.
TEST(SdlPlatformDoubleClick, TheTimeIsTheOneGivenToSdlOrHalfASecond) {
  const std::unique_ptr<TPlatform> platform = CreateSdlPlatform();
  const struct {
    std::optional<std::string> Given;
    std::uint32_t Time;
  } cases[] = {{std::nullopt, 500}, {"900", 900}, {"", 500}, {"0", 500}, {"-300", 500}, {"fast", 500}, {"40x", 500}};
  for (const auto& c : cases) {
    const TScopedEnv given("SDL_MOUSE_DOUBLE_CLICK_TIME", c.Given);
    EXPECT_EQ(platform->DoubleClickTime(), c.Time) << c.Given.value_or("(none)");
  }
}

TEST(SdlPlatformDisplay, WithoutADisplayNoWindowOpensAndNoBoxWaits) {
  const TScopedEnv x11("DISPLAY", std::nullopt);
  const TScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  // Cleared as well, because a driver named here, such as offscreen, could open a window without a
  // display.
  const TScopedEnv driver("SDL_VIDEODRIVER", std::nullopt);
  const std::unique_ptr<TPlatform> platform = CreateSdlPlatform();
  EXPECT_FALSE(platform->ShowMessageBox(mbkError, "TESSVAR", "Nobody would see this"));
  // Caught by hand, not with EXPECT_THROW, so that the message can be compared too.
  try {
    platform->CreateWindow({"no display", 64, 48, false});
    ADD_FAILURE() << "a window without a display";
  } catch (const ENoDisplay& e) {
    EXPECT_EQ(e.Message(), kNoDisplayMessage);
  }
}

TEST(SdlPlatformDisplay, ABoxOnTheOffscreenDriverIsSkippedAndTheWindowKnowsItsDisplay) {
  const TScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  const std::unique_ptr<TPlatform> platform = CreateSdlPlatform();
  const TPlatformScope scope(*platform);
  const std::unique_ptr<TPlatformWindow> window = platform->CreateWindow({"display test", 64, 48, false});
  // False means the box wasn't shown. Waiting for an answer would hang the test, as nobody can
  // press a button on this driver.
  EXPECT_FALSE(platform->ShowMessageBox(mbkInformation, "TESSVAR", "Nobody would see this"));
  EXPECT_GT(window->DisplaySize().cx, 0);
  EXPECT_GT(window->DisplaySize().cy, 0);
  window->SetBordered(false);
  window->SetBordered(true);
  window->CenterOnDisplay();
  EXPECT_FALSE(window->FullScreen());
  // The work area lies on the display; the driver keeps no frame; a window moved stands there.
  const TRect work = window->WorkArea();
  EXPECT_FALSE(work.IsEmpty());
  EXPECT_LE(work.Width(), window->DisplaySize().cx);
  EXPECT_LE(work.Height(), window->DisplaySize().cy);
  EXPECT_EQ(window->FrameExtents(), TRect());
  // Offset from the corner of the work area, so that a window left in the corner wouldn't pass.
  // The position is then read from SDL itself rather than from the class under test.
  window->MoveTo({work.Left + 30, work.Top + 20});
  SDL_Window* sdl = nullptr;
  for (std::uint32_t id = 1; id < 1000 && !sdl; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == "display test") sdl = w;
  ASSERT_NE(sdl, nullptr);
  int x = 0, y = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  EXPECT_EQ(TPoint(x, y), TPoint(work.Left + 30, work.Top + 20));
}

}  // namespace

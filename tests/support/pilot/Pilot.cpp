/*
 * Turns a script of named steps into SDL mouse, key, wheel and window events, and checks what the
 * program shows in answer. The script methods only queue lambdas in FSteps; Pass tries the front
 * step once per call and keeps it until it answers true. An answer of false means not yet, while
 * an exception or a wait longer than FLimit goes to Fail, which terminates the message loop.
 * Pushed events wait in SDL's queue, so a step must not expect their effect at once; a later step
 * waits for it. LastClick and LastNote are shared by every pilot and by the static helpers, and
 * clicks rely on Pass to time the one before.
 */
#include "tests/support/pilot/Pilot.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string_view>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGFrame.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "OpenGLTools/GLFunctions.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsWindow/wMain.h"
#include "core/StrUtils.h"
#include "core/Threads.h"
#include "platform/MessageLoop.h"
#include "platform/Picture.h"
#include "platform/Window.h"

namespace {

// The SDL window of the scene, found by its title as the system knows it.
std::uint32_t SceneWindowId() {
  // Answers 0 when there is no window, which no SDL window has as its id, so callers test for 0
  // and try again at the next pass.
  TCGScene* scene = TPilot::Scene();
  if (!scene || !scene->HandleAllocated()) return 0;
  // SDL offers no search by title, so the ids are tried from 1 up; of two windows with the same
  // title the lower id wins.
  for (std::uint32_t id = 1; id < 4096; ++id)
    if (SDL_Window* window = SDL_GetWindowFromID(id); window && scene->Text() == SDL_GetWindowTitle(window)) return id;
  return 0;
}

void Push(SDL_Event AEvent) {
  // SDL answers 1 when the event is queued, 0 when a filter dropped it and a negative number on
  // error. The last two both throw, which Pass turns into a failure of the step.
  if (SDL_PushEvent(&AEvent) != 1) throw std::runtime_error(std::string("SDL_PushEvent: ") + SDL_GetError());
}

// The middle of a control in scene coordinates.
TPoint Middle(const TControl& AControl) {
  // Leaf controls and containers have no common base here that gives the offset rectangle, so each
  // is asked through its own class.
  TRect bounds;
  if (const auto* leaf = dynamic_cast<const TCGControl*>(&AControl))
    bounds = leaf->GetClientRectWithOffset();
  else if (const auto* container = dynamic_cast<const TCGWinControl*>(&AControl))
    bounds = container->GetClientRectWithOffset();
  else
    throw std::runtime_error("not a control of the toolkit: " + AControl.Name());
  // Integer halves round down: Left 10 and width 5 give x 12, still inside the control.
  return {bounds.Left + bounds.Width() / 2, bounds.Top + bounds.Height() / 2};
}

// A control is no use when a parent is hidden or disabled, so the whole chain is walked. A null
// control skips the loop and is answered by the last line.
bool Usable(const TControl* AControl) {
  for (const TControl* c = AControl; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return AControl != nullptr;
}

// The window and the middle of the control at APath, once it shows and takes input.
bool Locate(const std::string& APath, std::uint32_t& AWindow, TPoint& AAt) {
  const TControl* control = TPilot::FindControl(APath);
  AWindow = SceneWindowId();
  // AWindow may already be set when this answers false; AAt is set only on success.
  if (!Usable(control) || AWindow == 0) return false;
  AAt = Middle(*control);
  return true;
}

// The control the pilot clicked last (only compared, never used), where, and the tick by which
// the click had been handled: the start of the pass after the one that pushed it.
struct TLastClick {
  const TControl* Control = nullptr;
  TPoint At;
  std::uint32_t Tick = 0;
  bool Pending = false;
};
// Shared by the whole program, so a click pushed by a step of one pilot also holds back PushClick
// called from anywhere else.
TLastClick LastClick;

// A second click on the same control, or at the same place, within the double-click time would
// be a double click (the scene drops it when the first one changed the screen); a player who
// means a new click lets that time pass first.
bool TooSoonAfterTheLastClick(const TControl* AControl, TPoint AAt) {
  const bool samePlace = std::abs(AAt.X - LastClick.At.X) <= TCGScene::kDoubleClickRadius &&
                         std::abs(AAt.Y - LastClick.At.Y) <= TCGScene::kDoubleClickRadius;
  // Either reason is enough to wait: the same control clicked elsewhere, or another control that
  // now lies under the same spot.
  if (AControl != LastClick.Control && !samePlace) return false;
  // The click has not been handled yet, so Tick still belongs to an earlier one and cannot be
  // compared.
  if (LastClick.Pending) return true;
  // The bound is inclusive: with a double-click time of 500 ms, a click 500 ms later still waits
  // and one at 501 ms goes.
  return TicksSince(LastClick.Tick, GetTickCount()) <= Platform().DoubleClickTime();
}

void NoteClick(const TControl* AControl, TPoint AAt) {
  LastClick.Control = AControl;
  LastClick.At = AAt;
  // Tick is left alone here; Pass fills it in when it clears Pending.
  LastClick.Pending = true;
}

// What a failed wait saw last, told with its time-out.
std::string LastNote;

void PushMove(std::uint32_t AWindow, TPoint AAt) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.windowID = AWindow;
  move.motion.x = AAt.X;
  move.motion.y = AAt.Y;
  Push(move);
}

// Presses and releases the left button at AAt, the AClicks-th click of a series.
void PushClick(std::uint32_t AWindow, TPoint AAt, std::uint8_t AClicks) {
  for (const std::uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event button{};
    button.type = type;
    button.button.windowID = AWindow;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    // The count travels in the event itself: 1 for a single click, 2 on both the press and the
    // release of the second click of a double click.
    button.button.clicks = AClicks;
    button.button.x = AAt.X;
    button.button.y = AAt.Y;
    Push(button);
  }
}

struct TKeyCode {
  SDL_Keycode Sym;
  SDL_Scancode Scan;
};

TKeyCode SdlKey(std::uint16_t AKey) {
  // Virtual key codes of letters are their capital ASCII codes, while SDL's key symbols are the
  // small letters. 'C' is 2 past 'A', so it gives SDLK_c and SDL_SCANCODE_C.
  if (AKey >= 'A' && AKey <= 'Z')
    return {static_cast<SDL_Keycode>(SDLK_a + (AKey - 'A')), static_cast<SDL_Scancode>(SDL_SCANCODE_A + (AKey - 'A'))};
  // Zero is left to the switch, because SDL's scancodes run from 1 to 9 and put 0 after 9.
  if (AKey >= '1' && AKey <= '9')
    return {static_cast<SDL_Keycode>(SDLK_1 + (AKey - '1')), static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (AKey - '1'))};
  switch (AKey) {
    case '0': return {SDLK_0, SDL_SCANCODE_0};
    case VK_ESCAPE: return {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE};
    case VK_RETURN: return {SDLK_RETURN, SDL_SCANCODE_RETURN};
    case VK_SPACE: return {SDLK_SPACE, SDL_SCANCODE_SPACE};
    case VK_TAB: return {SDLK_TAB, SDL_SCANCODE_TAB};
    case VK_BACK: return {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE};
    case VK_LEFT: return {SDLK_LEFT, SDL_SCANCODE_LEFT};
    case VK_RIGHT: return {SDLK_RIGHT, SDL_SCANCODE_RIGHT};
    case VK_UP: return {SDLK_UP, SDL_SCANCODE_UP};
    case VK_DOWN: return {SDLK_DOWN, SDL_SCANCODE_DOWN};
    default: throw std::runtime_error("no SDL key for virtual key " + std::to_string(AKey));
  }
}

}  // namespace

TPilot::TPilot(std::chrono::seconds ALimit) : FLimit(ALimit) {}

// Steps stays empty, which is how Pass knows to call Run instead.
void TPilot::Add(std::string AName, std::function<bool()> ARun) { FSteps.push_back({std::move(AName), std::move(ARun), {}}); }

TPilot& TPilot::WaitFor(std::string AName, TCondition ACondition) {
  // The condition itself is the step: asked once per pass until it holds or the limit runs out.
  Add("wait: " + AName, std::move(ACondition));
  return *this;
}

TPilot& TPilot::Do(std::string AName, std::function<void()> AAction) {
  // The action runs exactly once, since the step is done as soon as it returns; it can fail only
  // by throwing.
  Add(std::move(AName), [AAction = std::move(AAction)] {
    AAction();
    return true;
  });
  return *this;
}

TPilot& TPilot::Then(std::string AName, std::function<void(TPilot&)> ASteps) {
  // Run stays empty; Pass sees Steps and takes its other branch.
  FSteps.push_back({std::move(AName), {}, std::move(ASteps)});
  return *this;
}

TPilot& TPilot::Click(const std::string& APath) {
  return Click("click " + APath, [APath] { return APath; });
}

TPilot& TPilot::Click(std::string AName, std::function<std::string()> APath) {
  // The path is asked for again at each try, so it may change while the step waits. PushClick is
  // the static member here, not the free function that sends the events.
  Add(std::move(AName), [APath = std::move(APath)] { return PushClick(APath()); });
  return *this;
}

TPilot& TPilot::ClickAt(const std::string& APath, std::string AName, TLocator ALocate, std::uint8_t AClicks) {
  Add(std::move(AName), [APath, ALocate = std::move(ALocate), AClicks] {
    const TControl* control = FindControl(APath);
    const std::uint32_t window = SceneWindowId();
    if (!Usable(control) || window == 0) return false;
    // An empty place means it is scrolled away or does not exist yet, so the step waits as it does
    // for a hidden control.
    const std::optional<TPoint> at = ALocate(*control);
    if (!at || TooSoonAfterTheLastClick(control, *at)) return false;
    PushMove(window, *at);
    // With AClicks 2 this sends press and release with count 1, then press and release with count
    // 2, all within one pass.
    for (std::uint8_t click = 1; click <= AClicks; ++click) ::PushClick(window, *at, click);
    NoteClick(control, *at);
    return true;
  });
  return *this;
}

TPilot& TPilot::DoubleClick(const std::string& APath) {
  return ClickAt(APath, "double click " + APath, [](const TControl& AControl) -> std::optional<TPoint> { return Middle(AControl); }, 2);
}

TPilot& TPilot::DoubleClick(const std::string& APath, TCondition ASecondWhen) {
  struct TFirst {
    TPoint At;
    std::uint32_t Tick = 0;
  };
  // What the first click left must outlast the pass, and the lambda cannot change its own copies,
  // so both share this optional. Empty means the first click is still to come.
  auto first = std::make_shared<std::optional<TFirst>>();
  Add("double click " + APath, [APath, ASecondWhen = std::move(ASecondWhen), first] {
    const std::uint32_t window = SceneWindowId();
    if (window == 0) return false;
    if (!*first) {
      const TControl* control = FindControl(APath);
      if (!Usable(control)) return false;
      const TPoint at = Middle(*control);
      if (TooSoonAfterTheLastClick(control, at)) return false;
      PushMove(window, at);
      ::PushClick(window, at, 1);
      NoteClick(control, at);
      *first = TFirst{at, GetTickCount()};
      // The step stays open after the first click; ASecondWhen is first asked at a later pass,
      // once the click has had its chance to be handled.
      return false;
    }
    if (!ASecondWhen()) return false;
    const std::uint32_t since = TicksSince((*first)->Tick, GetTickCount());
    // Once the time is used up the pair can no longer count as a double click, so waiting on would
    // be useless and the step fails.
    if (since >= Platform().DoubleClickTime())
      throw std::runtime_error("the second click comes " + std::to_string(since) + " ms after the first, too late");
    ::PushClick(window, (*first)->At, 2);
    // Noted without a control, as the first click may have closed the one it hit; later clicks are
    // then held back by the place alone.
    NoteClick(nullptr, (*first)->At);
    return true;
  });
  return *this;
}

TPilot& TPilot::Hover(const std::string& APath) {
  return Hover("hover " + APath, [APath] { return APath; });
}

TPilot& TPilot::Hover(std::string AName, std::function<std::string()> APath) {
  // No click is sent, so neither the double-click wait nor LastClick matters here.
  Add(std::move(AName), [APath = std::move(APath)] {
    std::uint32_t window = 0;
    TPoint at;
    if (!Locate(APath(), window, at)) return false;
    PushMove(window, at);
    return true;
  });
  return *this;
}

bool TPilot::PushClick(const std::string& APath) {
  std::uint32_t window = 0;
  TPoint at;
  if (!Locate(APath, window, at)) return false;
  // Locate gives only the place; the control is looked up again because the double-click test
  // compares its pointer too.
  const TControl* control = FindControl(APath);
  if (TooSoonAfterTheLastClick(control, at)) return false;
  PushMove(window, at);
  ::PushClick(window, at, 1);
  NoteClick(control, at);
  return true;
}

bool TPilot::PushHover(TPoint AAt) {
  const std::uint32_t window = SceneWindowId();
  if (window == 0) return false;
  PushMove(window, AAt);
  return true;
}

bool TPilot::PushWheel(TPoint AAt, std::int32_t ANotches) {
  const std::uint32_t window = SceneWindowId();
  if (window == 0) return false;
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = window;
  e.wheel.y = ANotches;
  // SDL carries the turn both as whole notches and as a float; both are filled so that a reader of
  // either sees the same turn.
  e.wheel.preciseY = static_cast<float>(ANotches);
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.mouseX = AAt.X;
  e.wheel.mouseY = AAt.Y;
  Push(e);
  return true;
}

// The header spells the value out without naming SDL's constant, so the build stops here if the
// two ever differ.
static_assert(TPilot::kHeldCtrl == KMOD_CTRL);

TPilot& TPilot::Key(std::uint16_t AVirtualKey, const std::string& ATyped, std::uint16_t AHeld) {
  Add("key " + std::to_string(AVirtualKey), [AVirtualKey, ATyped, AHeld] {
    const std::uint32_t window = SceneWindowId();
    if (window == 0) return false;
    const TKeyCode code = SdlKey(AVirtualKey);
    // The order is the one a real keyboard gives: the press, the text it types, the release. The
    // text event is left out for keys that type nothing.
    for (const std::uint32_t type : {SDL_KEYDOWN, SDL_TEXTINPUT, SDL_KEYUP}) {
      if (type == SDL_TEXTINPUT && ATyped.empty()) continue;
      SDL_Event e{};
      e.type = type;
      if (type == SDL_TEXTINPUT) {
        e.text.windowID = window;
        // The event starts zeroed and the last byte is never written, so the text always ends in a
        // zero; longer text is cut.
        std::strncpy(e.text.text, ATyped.c_str(), sizeof(e.text.text) - 1);
      } else {
        e.key.windowID = window;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = code.Sym;
        e.key.keysym.scancode = code.Scan;
        e.key.keysym.mod = AHeld;
      }
      Push(e);
    }
    return true;
  });
  return *this;
}

TPilot& TPilot::Type(const std::string& APath, const std::string& AText) {
  Add("type into " + APath, [APath, AText] {
    std::uint32_t window = 0;
    TPoint at;
    if (!Locate(APath, window, at)) return false;
    const TControl* field = FindControl(APath);
    if (TooSoonAfterTheLastClick(field, at)) return false;
    // Counts 1 and 2 make one double click, which selects the old text so that the typing replaces
    // it. With an empty AText nothing is typed and the old text stays.
    for (const std::uint8_t clicks : {1, 2}) ::PushClick(window, at, clicks);
    NoteClick(field, at);
    // Whole characters, a few bytes of them to an event.
    for (std::size_t pos = 0; pos < AText.size();) {
      std::size_t end = pos;
      // Characters are added until the piece has 16 bytes or more, so 40 ASCII letters go as 16,
      // 16 and 8. A character begun at byte 15 is taken whole, which can carry the piece a little
      // past 16.
      while (end < AText.size() && end - pos < 16) {
        std::size_t next = end;
        DecodeUTF8(AText, next);
        // A piece must leave one byte of the event's buffer for the closing zero, which the zeroed
        // event supplies.
        if (next - pos > sizeof(SDL_TextInputEvent::text) - 1) break;
        end = next;
      }
      SDL_Event e{};
      e.type = SDL_TEXTINPUT;
      e.text.windowID = window;
      std::memcpy(e.text.text, AText.data() + pos, end - pos);
      Push(e);
      pos = end;
    }
    return true;
  });
  return *this;
}

TPilot& TPilot::Wheel(const std::string& APath, std::int32_t ANotches) {
  Add("wheel " + APath, [APath, ANotches] { return PushWheel(APath, ANotches); });
  return *this;
}

bool TPilot::PushWheel(const std::string& APath, std::int32_t ANotches) {
  std::uint32_t window = 0;
  TPoint at;
  // The place is read only when Locate has succeeded, as the second call is skipped otherwise.
  return Locate(APath, window, at) && PushWheel(at, ANotches);
}

TPilot& TPilot::CloseWindow() {
  // Only the request to close is sent, as the system would send it; what follows is up to the
  // program.
  Add("close the window", [] {
    const std::uint32_t window = SceneWindowId();
    if (window == 0) return false;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(e);
    return true;
  });
  return *this;
}

TPilot& TPilot::Screenshot(const std::string& AFile) {
  Add("screenshot " + AFile, [AFile] { return SaveScreenshot(AFile); });
  return *this;
}

bool TPilot::SaveScreenshot(const std::string& AFile) {
  const TPicture picture = CaptureFrame();
  // Leaves before the file is opened, so an existing file is not emptied while there is nothing to
  // draw yet.
  if (picture.Width() == 0) return false;
  std::ofstream file(AFile, std::ios::binary | std::ios::trunc);
  const std::string png = EncodePng(picture);
  file.write(png.data(), static_cast<std::streamsize>(png.size()));
  // One test covers opening and writing, since a stream that failed to open also fails here.
  if (!file.good()) throw std::runtime_error("cannot write " + AFile);
  return true;
}

TPicture TPilot::CaptureFrame(bool ARedraw) {
  TCGScene* scene = Scene();
  if (!scene || !scene->IsRenderingContextAvailable()) return TPicture();
  return ReadFrame(Bounds(0, 0, scene->ClientWidth(), scene->ClientHeight()), ARedraw);
}

TPicture TPilot::ReadFrame(const TRect& ARect, bool ARedraw) {
  TCGScene* scene = Scene();
  if (!scene || !scene->IsRenderingContextAvailable()) return TPicture();
  // OpenGL counts rows from the bottom, so the height is needed for the read as well as the
  // clipping: in a scene 600 high, a rectangle with Bottom 500 is read from row 100.
  const int sceneHeight = scene->ClientHeight();
  // The rectangle is cut to the scene, so the picture can be smaller than ARect, and its pixel 0,0
  // is then the cut corner.
  const TRect r{std::max(ARect.Left, 0), std::max(ARect.Top, 0), std::min(ARect.Right, scene->ClientWidth()),
                std::min(ARect.Bottom, sceneHeight)};
  if (r.Width() <= 0 || r.Height() <= 0) return TPicture();
  // Drawn without the swap, so the back buffer still holds the frame when it is read.
  scene->SetDoubleBuffered(false);
  scene->Paint();
  scene->SetDoubleBuffered(true);
  const int width = r.Width();
  const int height = r.Height();
  // The context must be current for the direct GL calls below; it is given back by Deactivate once
  // the pixels are copied.
  scene->GraphicContext()->Activate();
  GL.glFinish();
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 3);
  // By default OpenGL pads each row to 4 bytes: a row 5 pixels wide takes 15 bytes but would be
  // written as 16, running past the end of rows.
  GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The buffer's rows count from the bottom.
  GL.glReadPixels(r.Left, sceneHeight - r.Bottom, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  scene->GraphicContext()->Deactivate();
  TPicture picture(width, height, TPixelForm::pfRGB);
  // Turns the picture upright: row 0 of the picture is taken from the last row read.
  for (int y = 0; y < height; ++y)
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width * 3, width * 3, picture.Row(y));
  // The frame was painted without being shown, so the window is asked to paint again.
  if (ARedraw) scene->Invalidate();
  return picture;
}

TPilot::TCondition TPilot::DialogIsCurrent(const std::string& AFrame) {
  return [AFrame] {
    // Looked up at each call, so the condition can be made before the frame exists and merely
    // answers false until then.
    TControl* frame = FindControl(AFrame);
    return frame && fMain && fMain->CurrentDialogIs(frame);
  };
}

TPilot::TCondition TPilot::LoadingWindowClosed() {
  return [] {
    // The loading window being hidden is not enough: the main menu must also be open as a dialog,
    // so that a script can click in it next.
    return fMain && fMain->FontsLoadedCount() == 0 && Window_LoadingScreen && !Window_LoadingScreen->Visible() &&
           fMain->MainMenu() && fMain->DialogOpened(fMain->MainMenu());
  };
}

TPilot::TCondition TPilot::ControlVisible(const std::string& APath) {
  return [APath] {
    const TControl* control = FindControl(APath);
    // Only Showing is asked; a click also wants the control and its parents enabled.
    return control && control->Showing();
  };
}

namespace {

// What stands out from a picture's background (its commonest colour) by more than 60 in a
// channel: how many pixels, and the box around them.
struct TInk {
  int Count = 0;
  // Right and Bottom lie one past the last pixel, so Width and Height count pixels. Meaningless
  // while Count is 0.
  TRect Box;
};

TInk InkOf(const TPicture& APicture) {
  std::map<std::uint32_t, int> colours;
  const auto colour = [&](int AX, int AY) {
    // Three bytes to a pixel, the pfRGB form that ReadFrame makes; another form would be misread.
    const std::uint8_t* pixel = APicture.Row(AY) + 3 * AX;
    return std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
  };
  for (int y = 0; y < APicture.Height(); ++y)
    for (int x = 0; x < APicture.Width(); ++x) ++colours[colour(x, y)];
  TInk ink;
  // An empty picture has no commonest colour, and the search below must not be read at its end.
  if (colours.empty()) return ink;
  const std::uint32_t background =
      std::max_element(colours.begin(), colours.end(), [](const auto& A, const auto& B) { return A.second < B.second; })->first;
  for (int y = 0; y < APicture.Height(); ++y)
    for (int x = 0; x < APicture.Width(); ++x) {
      const std::uint32_t c = colour(x, y);
      bool stands = false;
      // One channel is enough. Against a background channel of 32, a value of 92 differs by 60 and
      // does not count, while 93 does.
      for (int shift : {16, 8, 0}) stands = stands || std::abs(int(c >> shift & 0xFF) - int(background >> shift & 0xFF)) > 60;
      if (!stands) continue;
      ink.Box = ink.Count == 0 ? Bounds(x, y, 1, 1)
                               : TRect{std::min(ink.Box.Left, x), std::min(ink.Box.Top, y), std::max(ink.Box.Right, x + 1),
                                       std::max(ink.Box.Bottom, y + 1)};
      ++ink.Count;
    }
  return ink;
}

// The part of a grid's cell (column ACol, row ARow) that shows, in the grid's own coordinates:
// where the grid itself finds that column, then that row in the column's middle.
std::optional<TRect> CellArea(const TCGStringGrid& AGrid, std::int32_t ACol, std::int32_t ARow) {
  std::int32_t left = -1, right = -1;
  // Each pixel is put to the grid's own hit test, so scrolling and column widths need no sums
  // here. A column found at x 40 to 99 gives left 40 and right 100.
  for (std::int32_t x = 0; x < AGrid.Width(); ++x)
    if (AGrid.GetColumn(x, 0) == ACol) {
      if (left < 0) left = x;
      right = x + 1;
    }
  if (left < 0) return std::nullopt;
  std::int32_t top = -1, bottom = -1;
  for (std::int32_t y = 0; y < AGrid.Height(); ++y)
    if (AGrid.GetLine((left + right) / 2, y) == ARow) {
      if (top < 0) top = y;
      bottom = y + 1;
    }
  // No part of the row is in view, as when it is scrolled away.
  if (top < 0) return std::nullopt;
  return TRect{left, top, right, bottom};
}

TPoint MiddleOf(const TRect& ARect, const TControl& AControl) {
  // The cast to a reference throws for another kind of control; the locators check the type before
  // they come here.
  const TRect on = dynamic_cast<const TCGControl&>(AControl).GetClientRectWithOffset();
  return {on.Left + ARect.Left + ARect.Width() / 2, on.Top + ARect.Top + ARect.Height() / 2};
}

}  // namespace

TPilot::TCondition TPilot::FrameShowsText(const std::string& APath, const std::string& AText) {
  return [APath, AText] {
    auto* edit = dynamic_cast<TCGEdit*>(FindControl(APath));
    if (!edit || !edit->Showing()) return false;
    // Text that differs, or is not ready to draw, makes the step wait without the cost of drawing
    // a frame.
    if (edit->Text() != AText || !edit->EnsureTextReady()) {
      LastNote = APath + " holds \"" + edit->Text() + "\"";
      return false;
    }
    // Only the part that holds text is read: borders and a spin edit's buttons would otherwise
    // count as ink.
    TRect area = edit->GetClientRectWithOffset();
    edit->AdjustClientRect(area);
    if (const auto* spin = dynamic_cast<const TCGSpinEdit*>(edit); spin && spin->UpDown())
      area.Right -= spin->UpDown()->ButtonWidth();
    const TInk ink = InkOf(ReadFrame(area));
    const std::int32_t width = edit->TextObject()->CalculateSize().X;
    LastNote = APath + " holds \"" + AText + "\" " + std::to_string(width) + " pixels wide; the frame shows " +
               std::to_string(ink.Count) + " pixels of text from x " + std::to_string(ink.Box.Left) + ", " +
               std::to_string(ink.Box.Width()) + " wide";
    // From the text's start (the caret after it adds a few pixels) across about its width.
    const std::int32_t start = ink.Box.Left + edit->TextOffset();
    // The ink must start within 4 pixels of the text's place and have roughly its width: text 80
    // wide needs a box of 60 to 88 pixels. The lower bound allows for faint edges, the upper one
    // for the caret.
    return ink.Count > 0 && start <= 4 && ink.Box.Width() >= width * 3 / 4 && ink.Box.Width() <= width + 8;
  };
}

TPilot::TCondition TPilot::FrameShowsGridRow(const std::string& APath, TGridRow ARow) {
  return [APath, ARow = std::move(ARow)] {
    auto* grid = dynamic_cast<TCGStringGrid*>(FindControl(APath));
    if (!grid || !grid->Showing()) return false;
    // The row is picked anew at each pass, so it may appear or move while the step waits.
    const std::int32_t row = ARow(*grid);
    TTextObjectBase* text = row >= 0 ? grid->CellObject(0, row) : nullptr;
    const std::optional<TRect> area = text ? CellArea(*grid, 0, row) : std::nullopt;
    if (!area) {
      LastNote = APath + ": no row, or row " + std::to_string(row) + " takes no place on the screen";
      return false;
    }
    // A row cut by the edge of the grid does not count, even if its text could be read.
    if (area->Height() < grid->GetRowHeight(row)) {
      LastNote = APath + " row " + std::to_string(row) + " shows " + std::to_string(area->Height()) + " of its " +
                 std::to_string(grid->GetRowHeight(row)) + " pixels";
      return false;
    }
    const TRect on = grid->GetClientRectWithOffset();
    const TInk ink = InkOf(ReadFrame(Bounds(on.Left + area->Left, on.Top + area->Top, area->Width(), area->Height())));
    const std::int32_t width = text->CalculateSize().X;
    LastNote = APath + " row " + std::to_string(row) + " \"" + grid->GetCells(0, row) + "\" " + std::to_string(width) +
               " pixels wide; the frame shows " + std::to_string(ink.Count) + " pixels of text, " +
               std::to_string(ink.Box.Width()) + " wide";
    // A width of 0 would let an empty text pass on a few stray pixels, so it is refused; text 120
    // wide needs a box of at least 60.
    return width > 0 && ink.Count > 0 && ink.Box.Width() >= width / 2;
  };
}

TPilot::TCondition TPilot::FrameShowsCaption(const std::string& APath) {
  return [APath] {
    auto* label = dynamic_cast<TCGLabel*>(FindControl(APath));
    TTextObjectBase* text = label ? label->TextObject() : nullptr;
    if (!text || !label->Showing()) return false;
    // The label's whole box is read, so text drawn outside it does not help.
    const TInk ink = InkOf(ReadFrame(label->GetClientRectWithOffset()));
    const std::int32_t width = text->CalculateSize().X;
    LastNote = APath + " \"" + label->Caption() + "\" " + std::to_string(width) + " pixels wide; the frame shows " +
               std::to_string(ink.Count) + " pixels of text, " + std::to_string(ink.Box.Width()) + " wide";
    return width > 0 && ink.Count > 0 && ink.Box.Width() >= width / 2;
  };
}

TPilot::TLocator TPilot::GridCell(std::int32_t ACol, TGridRow ARow) {
  return [ACol, ARow = std::move(ARow)](const TControl& AControl) -> std::optional<TPoint> {
    const auto* grid = dynamic_cast<const TCGStringGrid*>(&AControl);
    // A control that is no grid gives -1 too, so the test below covers both and the step waits
    // until it times out.
    const std::int32_t row = grid ? ARow(*grid) : -1;
    if (row < 0) return std::nullopt;
    const std::optional<TRect> area = CellArea(*grid, ACol, row);
    if (!area) return std::nullopt;
    return MiddleOf(*area, AControl);
  };
}

TPilot::TLocator TPilot::GridTitle(std::int32_t ACol) {
  return [ACol](const TControl& AControl) -> std::optional<TPoint> {
    const auto* grid = dynamic_cast<const TCGStringGrid*>(&AControl);
    if (!grid) return std::nullopt;
    // One line halfway down the header is scanned, which is enough to find where the title starts
    // and ends.
    const std::int32_t y = grid->HeaderHeight() / 2;
    std::optional<TRect> area;
    for (std::int32_t x = 0; x < grid->Width(); ++x) {
      if (grid->GetHeaderCell(x, y) != ACol) continue;
      // The first match opens a box one pixel high and later ones move its right edge: matches
      // from x 30 to 89 give 30 to 90, with the middle at 60.
      area = area ? TRect{area->Left, y, x + 1, y + 1} : Bounds(x, y, 1, 1);
    }
    if (!area) return std::nullopt;
    return MiddleOf(*area, AControl);
  };
}

TPilot::TLocator TPilot::ListLine(TListLine ALine) {
  return [ALine = std::move(ALine)](const TControl& AControl) -> std::optional<TPoint> {
    const auto* list = dynamic_cast<const TCGListBox*>(&AControl);
    const std::int32_t line = list ? ALine(*list) : -1;
    if (line < 0 || line >= list->Count()) return std::nullopt;
    // The list is probed a quarter of the way across and clicked there too, so the click falls
    // where the hit test found the line.
    const std::int32_t x = list->Width() / 4;
    std::optional<TRect> area;
    for (std::int32_t y = 0; y < list->Height(); ++y) {
      if (list->GetItemIndexAt(x, y) != line) continue;
      area = area ? TRect{x, area->Top, x + 1, y + 1} : Bounds(x, y, 1, 1);
    }
    if (!area) return std::nullopt;
    return MiddleOf(*area, AControl);
  };
}

TCGScene* TPilot::Scene() { return fMain ? fMain->cgsMainScene : nullptr; }

TControl* TPilot::FindControl(const std::string& APath) {
  TCGScene* scene = Scene();
  if (!scene) return nullptr;
  const std::vector<std::string> names = SplitString(APath, ".");
  if (names.empty()) return nullptr;
  TComponent* found = nullptr;
  // The search does not stop at a match, so of several children with the same name the last one
  // counts. Case does not matter.
  for (TWinControl* child : scene->WinControls())
    if (SameText(child->Name(), names[0])) found = child;
  // Names in the middle of a path may be any component; only the last must be a control, or the
  // answer is null.
  for (std::size_t i = 1; found && i < names.size(); ++i) found = found->FindComponent(names[i]);
  return dynamic_cast<TControl*>(found);
}

void TPilot::Fail(const std::string& AWhy) {
  // The last steps done say where the script stood; all of them would bury it.
  constexpr std::size_t kShownDone = 20;
  std::string done;
  if (FDone.size() > kShownDone) done += "\n  (" + std::to_string(FDone.size() - kShownDone) + " steps done before)";
  // With 25 steps done, the line above tells of 5 and this lists the last 20, from index 5 on.
  for (std::size_t i = FDone.size() > kShownDone ? FDone.size() - kShownDone : 0; i < FDone.size(); ++i)
    done += "\n  done: " + FDone[i];
  if (const TControl* current = fMain ? fMain->LastDialog() : nullptr) done += "\n  current dialog: " + current->Name();
  if (fMain && fMain->ErrorVisible()) done += "\n  the error box shows";
  // A failure kept here stops the script for good, since Pass does nothing once there is one.
  FFailures.push_back(AWhy);
  ADD_FAILURE() << "pilot: " << AWhy << done;
  // The program ends, so the test does too.
  TMessageLoop::Terminate();
}

void TPilot::Pass() {
  // A click pushed in an earlier pass has been handled by now.
  if (LastClick.Pending) {
    // Done before the early return below, so a click is timed even in a nested pass or after the
    // last step.
    LastClick.Pending = false;
    LastClick.Tick = GetTickCount();
  }
  // A step that runs a message loop of its own brings Pass in again; without FInPass the same step
  // would start a second time inside itself.
  if (FInPass || FSteps.empty() || !FFailures.empty()) return;
  FInPass = true;
  struct TLeave {
    bool& Flag;
    // The destructor clears the flag on each way out, the failing ones included; left set, it
    // would stop the script for good.
    ~TLeave() { Flag = false; }
  } leave{FInPass};
  const auto now = std::chrono::steady_clock::now();
  // The limit counts from a step's first pass, not from when it was queued, so each step has the
  // whole of it.
  if (FStepStarting) {
    FStepStarted = now;
    FStepStarting = false;
  }
  TStep& step = FSteps.front();
  std::deque<TStep> added;
  bool done = false;
  try {
    if (step.Steps) {
      // The new steps are gathered in a pilot of their own, because added straight to this one
      // they would land behind the steps already waiting.
      TPilot then(FLimit);
      step.Steps(then);
      added = std::move(then.FSteps);
      done = true;
    } else {
      done = step.Run();
    }
  } catch (const std::exception& e) {
    Fail(step.Name + ": " + e.what());
    return;
  }
  if (done) {
    // Must come before pop_front, which destroys the step that the name is read from.
    FDone.push_back(step.Name);
    FSteps.pop_front();
    // New steps go in front in their own order: if a Then followed by C adds A and B, the queue
    // becomes A, B, C.
    FSteps.insert(FSteps.begin(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    FStepStarting = true;
    LastNote.clear();
    // The next step runs at the next pass, not once a timer or an event wakes the loop.
    if (!FSteps.empty()) TThread::ForceQueue(nullptr, [] {});
    return;
  }
  // Checked only after the step has been tried, so one that succeeds late still passes. Time is
  // looked at only when a pass runs.
  if (now - FStepStarted > FLimit)
    Fail("timed out after " + std::to_string(FLimit.count()) + " s at step " + std::to_string(FDone.size() + 1) + ": " +
         step.Name + (LastNote.empty() ? "" : " (" + LastNote + ")"));
}

std::string ChildFailures(const std::string& AOutput) {
  std::string failures;
  bool inFailure = false;
  std::size_t start = 0;
  while (start < AOutput.size()) {
    std::size_t end = AOutput.find('\n', start);
    // The last line may lack its line break; the end of the text then closes it, and start moves
    // past the end to stop the loop.
    if (end == std::string::npos) end = AOutput.size();
    const std::string_view line(AOutput.data() + start, end - start);
    if (line.ends_with(": Failure"))
      inFailure = true;
    else if (line.starts_with("[  ") || line.starts_with("[--") || line.starts_with("[=="))
      inFailure = false;
    // The flag is set before this test, so the line ending in ": Failure" is kept, while the
    // GoogleTest line that ends the block is not. From "a.cpp:5: Failure", "Expected: 1", "[
    // FAILED  ] X" the first two remain.
    if (inFailure) failures.append(line).push_back('\n');
    start = end + 1;
  }
  return failures;
}

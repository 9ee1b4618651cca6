#include "tests/support/pilot/Pilot.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFrame.h"
#include "OpenGLTools/GLFunctions.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsWindow/wMain.h"
#include "core/StrUtils.h"
#include "platform/MessageLoop.h"
#include "platform/Picture.h"

namespace {

// The SDL window of the scene, found by its title as the system knows it.
std::uint32_t SceneWindowId() {
  TCGScene* scene = TPilot::Scene();
  if (!scene || !scene->HandleAllocated()) return 0;
  for (std::uint32_t id = 1; id < 4096; ++id)
    if (SDL_Window* window = SDL_GetWindowFromID(id); window && scene->Text() == SDL_GetWindowTitle(window)) return id;
  return 0;
}

void Push(SDL_Event AEvent) {
  if (SDL_PushEvent(&AEvent) != 1) throw std::runtime_error(std::string("SDL_PushEvent: ") + SDL_GetError());
}

// The middle of a control in scene coordinates.
TPoint Middle(const TControl& AControl) {
  TRect bounds;
  if (const auto* leaf = dynamic_cast<const TCGControl*>(&AControl))
    bounds = leaf->GetClientRectWithOffset();
  else if (const auto* container = dynamic_cast<const TCGWinControl*>(&AControl))
    bounds = container->GetClientRectWithOffset();
  else
    throw std::runtime_error("not a control of the toolkit: " + AControl.Name());
  return {bounds.Left + bounds.Width() / 2, bounds.Top + bounds.Height() / 2};
}

bool Usable(const TControl* AControl) {
  for (const TControl* c = AControl; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return AControl != nullptr;
}

// The window and the middle of the control at APath, once it shows and takes input.
bool Locate(const std::string& APath, std::uint32_t& AWindow, TPoint& AAt) {
  const TControl* control = TPilot::FindControl(APath);
  AWindow = SceneWindowId();
  if (!Usable(control) || AWindow == 0) return false;
  AAt = Middle(*control);
  return true;
}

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
  if (AKey >= 'A' && AKey <= 'Z')
    return {static_cast<SDL_Keycode>(SDLK_a + (AKey - 'A')), static_cast<SDL_Scancode>(SDL_SCANCODE_A + (AKey - 'A'))};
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

void TPilot::Add(std::string AName, std::function<bool()> ARun) { FSteps.push_back({std::move(AName), std::move(ARun)}); }

TPilot& TPilot::WaitFor(std::string AName, TCondition ACondition) {
  Add("wait: " + AName, std::move(ACondition));
  return *this;
}

TPilot& TPilot::Do(std::string AName, std::function<void()> AAction) {
  Add(std::move(AName), [AAction = std::move(AAction)] {
    AAction();
    return true;
  });
  return *this;
}

TPilot& TPilot::Click(const std::string& APath) {
  return Click("click " + APath, [APath] { return APath; });
}

TPilot& TPilot::Click(std::string AName, std::function<std::string()> APath) {
  Add(std::move(AName), [APath = std::move(APath)] { return PushClick(APath()); });
  return *this;
}

TPilot& TPilot::Hover(const std::string& APath) {
  return Hover("hover " + APath, [APath] { return APath; });
}

TPilot& TPilot::Hover(std::string AName, std::function<std::string()> APath) {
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
  PushMove(window, at);
  ::PushClick(window, at, 1);
  return true;
}

static_assert(TPilot::kHeldCtrl == KMOD_CTRL);

TPilot& TPilot::Key(std::uint16_t AVirtualKey, const std::string& ATyped, std::uint16_t AHeld) {
  Add("key " + std::to_string(AVirtualKey), [AVirtualKey, ATyped, AHeld] {
    const std::uint32_t window = SceneWindowId();
    if (window == 0) return false;
    const TKeyCode code = SdlKey(AVirtualKey);
    for (const std::uint32_t type : {SDL_KEYDOWN, SDL_TEXTINPUT, SDL_KEYUP}) {
      if (type == SDL_TEXTINPUT && ATyped.empty()) continue;
      SDL_Event e{};
      e.type = type;
      if (type == SDL_TEXTINPUT) {
        e.text.windowID = window;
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
    for (const std::uint8_t clicks : {1, 2}) ::PushClick(window, at, clicks);
    // Whole characters, a few bytes of them to an event.
    for (std::size_t pos = 0; pos < AText.size();) {
      std::size_t end = pos;
      while (end < AText.size() && end - pos < 16) {
        std::size_t next = end;
        DecodeUTF8(AText, next);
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
  Add("wheel " + APath, [APath, ANotches] {
    std::uint32_t window = 0;
    TPoint at;
    if (!Locate(APath, window, at)) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window;
    e.wheel.y = ANotches;
    e.wheel.preciseY = static_cast<float>(ANotches);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = at.X;
    e.wheel.mouseY = at.Y;
    Push(e);
    return true;
  });
  return *this;
}

TPilot& TPilot::CloseWindow() {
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
  if (picture.Width() == 0) return false;
  std::ofstream file(AFile, std::ios::binary | std::ios::trunc);
  const std::string png = EncodePng(picture);
  file.write(png.data(), static_cast<std::streamsize>(png.size()));
  if (!file.good()) throw std::runtime_error("cannot write " + AFile);
  return true;
}

TPicture TPilot::CaptureFrame() {
  TCGScene* scene = Scene();
  if (!scene || !scene->IsRenderingContextAvailable()) return TPicture();
  // Drawn without the swap, so the back buffer still holds the frame when it is read.
  scene->SetDoubleBuffered(false);
  scene->Paint();
  scene->SetDoubleBuffered(true);
  const int width = scene->ClientWidth();
  const int height = scene->ClientHeight();
  scene->GraphicContext()->Activate();
  GL.glFinish();
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 3);
  GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GL.glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  scene->GraphicContext()->Deactivate();
  TPicture picture(width, height, TPixelForm::pfRGB);
  for (int y = 0; y < height; ++y)
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width * 3, width * 3, picture.Row(y));
  scene->Invalidate();
  return picture;
}

TPilot::TCondition TPilot::DialogIsCurrent(const std::string& AFrame) {
  return [AFrame] {
    TControl* frame = FindControl(AFrame);
    return frame && fMain && fMain->CurrentDialogIs(frame);
  };
}

TPilot::TCondition TPilot::LoadingWindowClosed() {
  return [] {
    return fMain && fMain->FontsLoadedCount() == 0 && Window_LoadingScreen && !Window_LoadingScreen->Visible() &&
           fMain->MainMenu() && fMain->DialogOpened(fMain->MainMenu());
  };
}

TPilot::TCondition TPilot::ControlVisible(const std::string& APath) {
  return [APath] {
    const TControl* control = FindControl(APath);
    return control && control->Showing();
  };
}

TCGScene* TPilot::Scene() { return fMain ? fMain->cgsMainScene : nullptr; }

TControl* TPilot::FindControl(const std::string& APath) {
  TCGScene* scene = Scene();
  if (!scene) return nullptr;
  const std::vector<std::string> names = SplitString(APath, ".");
  if (names.empty()) return nullptr;
  TComponent* found = nullptr;
  for (TWinControl* child : scene->WinControls())
    if (SameText(child->Name(), names[0])) found = child;
  for (std::size_t i = 1; found && i < names.size(); ++i) found = found->FindComponent(names[i]);
  return dynamic_cast<TControl*>(found);
}

void TPilot::Fail(const std::string& AWhy) {
  std::string done;
  for (const std::string& step : FDone) done += "\n  done: " + step;
  if (const TControl* current = fMain ? fMain->LastDialog() : nullptr) done += "\n  current dialog: " + current->Name();
  if (fMain && fMain->ErrorVisible()) done += "\n  the error box shows";
  FFailures.push_back(AWhy);
  ADD_FAILURE() << "pilot: " << AWhy << done;
  // The program ends, so the test does too.
  TMessageLoop::Terminate();
}

void TPilot::Pass() {
  if (FInPass || FSteps.empty() || !FFailures.empty()) return;
  FInPass = true;
  struct TLeave {
    bool& Flag;
    ~TLeave() { Flag = false; }
  } leave{FInPass};
  const auto now = std::chrono::steady_clock::now();
  if (FStepStarting) {
    FStepStarted = now;
    FStepStarting = false;
  }
  TStep& step = FSteps.front();
  bool done = false;
  try {
    done = step.Run();
  } catch (const std::exception& e) {
    Fail(step.Name + ": " + e.what());
    return;
  }
  if (done) {
    FDone.push_back(step.Name);
    FSteps.pop_front();
    FStepStarting = true;
    return;
  }
  if (now - FStepStarted > FLimit) Fail("timed out: " + step.Name);
}

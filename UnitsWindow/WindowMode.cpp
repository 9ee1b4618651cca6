#include "UnitsWindow/WindowMode.h"

#include <algorithm>
#include <utility>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "FileManagerUtils/EngineSettings.h"
#include "UnitsWindow/wMain.h"
#include "core/Checked.h"
#include "core/Format.h"
#include "platform/Window.h"
#include "services/DebugUtils.h"
#include "services/Global.h"

bool GlobalIsScaled = false;

namespace {

constexpr std::int32_t kNarrowDisplay = 1280;
// The fixed resolutions of the modes 2 to 7.
constexpr const char* kResolutions[] = {"1280x768", "1280x1024", "1366x768", "1440x900", "1600x900", "1920x1080"};

// The framed window at AWanted, no larger than the work area holds with the frame, in the work
// area's middle; centred on the display where no work area is known. A fit that counted no
// frame awaits the window system's word on it (on X only after the window showed).
void FitFramed(TCGScene& AScene, TPlatformWindow& AWindow, TSize AWanted) {
  const TRect work = AWindow.WorkArea();
  if (work.IsEmpty()) {
    AScene.SetBounds(AScene.Left(), AScene.Top(), AWanted.cx, AWanted.cy);
    AWindow.CenterOnDisplay();
    return;
  }
  const TRect frame = AWindow.FrameExtents();
  fMain->FrameFitAwaited = frame == TRect();
  const std::int32_t roomX = std::max(work.Width() - frame.Left - frame.Right, 1);
  const std::int32_t roomY = std::max(work.Height() - frame.Top - frame.Bottom, 1);
  AScene.SetBounds(AScene.Left(), AScene.Top(), std::min(AWanted.cx, roomX), std::min(AWanted.cy, roomY));
  // Centred at the size the scene took: the layout's least size may exceed the room, and then
  // the client area stays whole on the work area while the frame's sides reach past it.
  AWindow.MoveTo({work.Left + frame.Left + (roomX - AScene.Width()) / 2,
                  work.Top + frame.Top + (roomY - AScene.Height()) / 2});
}

// Mode 0: a frame the user can resize, maximized or at the last client size (no larger than a
// display of known size, and fitted to its work area with the frame), centred.
void ShowFramedWindow(TCGScene& AScene, TPlatformWindow& AWindow, TSize ADisplay) {
  AWindow.SetFullScreen(false);
  AWindow.SetBordered(true);
  if (GetEngineSettingsBool("Main", "Maximized", false)) {
    AWindow.Maximize();
    return;
  }
  std::int32_t width = GetEngineSettingsInt("Main", "LastWidth");
  std::int32_t height = GetEngineSettingsInt("Main", "LastHeight");
  if (ADisplay.cx > 0) width = std::min(width, ADisplay.cx);
  if (ADisplay.cy > 0) height = std::min(height, ADisplay.cy);
  FitFramed(AScene, AWindow, {width, height});
}

// Mode 1: the whole display without a frame. Where nobody would grant the state while the
// window is told the display's size all the same, a window without a frame covers the display
// instead. Raises when the window system refuses the whole display.
void ShowWholeDisplay(TCGScene& AScene, TPlatformWindow& AWindow, TSize ADisplay) {
  AWindow.SetBordered(false);
  if (AWindow.FullScreenAvailable()) {
    AWindow.SetFullScreen(true);
    return;
  }
  AWindow.SetFullScreen(false);
  if (ADisplay.cx > 0 && ADisplay.cy > 0) AScene.SetBounds(AScene.Left(), AScene.Top(), ADisplay.cx, ADisplay.cy);
  AWindow.CenterOnDisplay();
  if (const auto logger = Logger())
    logger->LogMessage("TfMain", "LoadingWorldFormSize",
                       "Full screen is not offered here; a window without a frame covers the display");
}

}  // namespace

bool IsScaled() { return GlobalIsScaled; }

void ChangeFontSize(TCGFontGenerator& AFont, std::int32_t nNumerator, std::int32_t nDenominator) {
  TFont font = AFont.Font();
  font.SetSize(Round32(static_cast<long double>(font.Size()) * nNumerator / nDenominator));
  AFont.SetFont(font);
}

void InterfaceScaling() {
  const std::int32_t status = GetScaleStatusInt();
  TPlatformWindow* window = fMain->cgsMainScene->Window();
  // A display whose size is unknown (0) is taken as wide enough.
  const std::int32_t display = window ? window->DisplaySize().cx : 0;
  GlobalIsScaled = status == 1 || (status == 0 && display > 0 && display < kNarrowDisplay);
  if (!GlobalIsScaled) return;
  fMain->ScaleScene(8, 10);
  for (TCGFontGenerator* font : {fMain->fgMain, fMain->fgBig, fMain->fgMin, fMain->fg14, fMain->fg10,
                                 fMain->fgCGBoldBig, fMain->fgBtns})
    ChangeFontSize(*font, 8, 10);
}

std::string VideoModeTitle(std::int32_t AMode) {
  switch (AMode) {
    case 0:
      return GetTextFromFile("[Form_Options].Text.WindowWithBorder");
    case 1:
      return GetTextFromFile("[Form_Options].Text.WindowWithoutBorder");
    default:
      return AMode >= 2 && AMode <= 7 ? kResolutions[AMode - 2] : std::string();
  }
}

void LoadingWorldFormSize() {
  TCGScene& scene = *fMain->cgsMainScene;
  TPlatformWindow* window = scene.Window();
  if (!window) return;
  fMain->FrameFitAwaited = false;
  const TSize display = window->DisplaySize();
  const std::int32_t mode = GetVideoSettingsInt();
  if (mode == 1) {
    try {
      ShowWholeDisplay(scene, *window, display);
      return;
    } catch (const Exception& e) {
      LogOutputDebug("WindowMode", "LoadingWorldFormSize", "The whole display is refused: " + e.Message());
    }
  }
  if (mode != 0) {
    WriteVideoSettingsInt(0);
    TGlobal::ShowErrorMessage(FormatDataText(GetTextFromFile("[Form_OptionsVideo].ModeUnavailable"), VideoModeTitle(mode)));
  }
  ShowFramedWindow(scene, *window, display);
}

void FitShownFramedWindow() {
  TCGScene& scene = *fMain->cgsMainScene;
  TPlatformWindow* window = scene.Window();
  fMain->FrameFitAwaited = false;
  if (!window || GetVideoSettingsInt() != 0 || window->FullScreen() || window->Maximized()) return;
  FitFramed(scene, *window, window->ClientSize());
}

void FitFramedWindowToItsFrame() {
  // Once: a size the player gives the window later, through its frame, stays his.
  if (std::exchange(fMain->FrameFitAwaited, false)) FitShownFramedWindow();
}

void ReturnToDefaultScreeen() {}

void FixDPIProblems() {}

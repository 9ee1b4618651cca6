#include "UnitsWindow/WindowMode.h"

#include <algorithm>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "FileManagerUtils/EngineSettings.h"
#include "UnitsWindow/wMain.h"
#include "core/Checked.h"
#include "platform/Window.h"
#include "services/DebugUtils.h"

bool GlobalIsScaled = false;

namespace {

constexpr std::int32_t kNarrowDisplay = 1280;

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

void LoadingWorldFormSize() {
  TCGScene& scene = *fMain->cgsMainScene;
  TPlatformWindow* window = scene.Window();
  if (!window) return;
  const TSize display = window->DisplaySize();
  switch (GetVideoSettingsInt()) {
    case 0:
      window->SetFullScreen(false);
      window->SetBordered(true);
      if (GetEngineSettingsBool("Main", "Maximized", false)) {
        window->Maximize();
      } else {
        // The remembered size, no larger than the display (known sizes only).
        std::int32_t width = GetEngineSettingsInt("Main", "LastWidth");
        std::int32_t height = GetEngineSettingsInt("Main", "LastHeight");
        if (display.cx > 0) width = std::min(width, display.cx);
        if (display.cy > 0) height = std::min(height, display.cy);
        scene.SetBounds(scene.Left(), scene.Top(), width, height);
        window->CenterOnDisplay();
      }
      return;
    case 1:
      window->SetBordered(false);
      if (window->FullScreenAvailable()) {
        window->SetFullScreen(true);
        return;
      }
      // Nobody would grant the state while the window is told the display's size all the
      // same: a window without a frame covers the display instead.
      window->SetFullScreen(false);
      if (display.cx > 0 && display.cy > 0) scene.SetBounds(scene.Left(), scene.Top(), display.cx, display.cy);
      window->CenterOnDisplay();
      if (const auto logger = Logger())
        logger->LogMessage("TfMain", "LoadingWorldFormSize",
                           "Full screen is not offered here; a window without a frame covers the display");
      return;
    default:
      return;
  }
}

void ReturnToDefaultScreeen() {}

void FixDPIProblems() {}

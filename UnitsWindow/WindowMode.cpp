#include "UnitsWindow/WindowMode.h"

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "FileManagerUtils/EngineSettings.h"
#include "UnitsWindow/wMain.h"
#include "core/Checked.h"
#include "platform/Window.h"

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
  fMain->cgsMainScene->ScaleBy(8, 10);
  for (TCGFontGenerator* font : {fMain->fgMain, fMain->fgBig, fMain->fgMin, fMain->fg14, fMain->fg10,
                                 fMain->fgCGBoldBig, fMain->fgBtns})
    ChangeFontSize(*font, 8, 10);
}

void LoadingWorldFormSize() {
  TCGScene& scene = *fMain->cgsMainScene;
  TPlatformWindow* window = scene.Window();
  if (!window) return;
  switch (GetVideoSettingsInt()) {
    case 0:
      window->SetFullScreen(false);
      window->SetBordered(true);
      if (GetEngineSettingsBool("Main", "Maximized", false)) {
        window->Maximize();
      } else {
        scene.SetBounds(scene.Left(), scene.Top(), GetEngineSettingsInt("Main", "LastWidth"),
                        GetEngineSettingsInt("Main", "LastHeight"));
        window->CenterOnDisplay();
      }
      return;
    case 1:
      window->SetBordered(false);
      window->SetFullScreen(true);
      return;
    default:
      return;
  }
}

void ReturnToDefaultScreeen() {}

void FixDPIProblems() {}

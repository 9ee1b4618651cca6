/*
 * Places a picture on a map point and draws it there at its own pixel size, while the context
 * controller holds its GL objects and the remembered scene receives them on release.
 */
#include "UnitsWindow/MapIcons.h"

#include "OpenGLTools/OpenGLUtils.h"
#include "UnitsWindow/MapRenderer.h"
#include "core/Checked.h"

TUniqueObjectOpenGL::~TUniqueObjectOpenGL() { FBilboard.UpdateValue(nullptr, FScene); }

void TUniqueObjectOpenGL::SetGraphic(TCGBilboard* ABilboard, TCGScene* AScene) {
  // Kept for the destructor, which has no scene parameter.
  FScene = AScene;
  FBilboard.UpdateValue(ABilboard, AScene);
}

void TUniqueObjectOpenGL::Draw(TGlobalMapOpenGL& Map) {
  TCGBilboard* picture = FBilboard.Value();
  if (!picture) return;
  FBilboard.InitializeContext();
  const std::int32_t width = picture->GetWidth(), height = picture->GetHeight();
  // Centred on its map point at every zoom step, at its own size.
  const std::int32_t left =
      CheckedSub(CheckedAdd(Map.ConvertToCurrentScale(CheckedSub(FX, Map.CurrX())), Map.OffsetX()), width / 2);
  // With FY 300, CurrY 100, a distance of 200 scaled to 100, OffsetY 20 and height 32, the top is
  // 100 + 20 - 16 = 104. The checked steps report an overflow instead of wrapping.
  const std::int32_t top =
      CheckedSub(CheckedAdd(Map.ConvertToCurrentScale(CheckedSub(FY, Map.CurrY())), Map.OffsetY()), height / 2);
  picture->DrawBilboard(Bounds(left, top, width, height), TRect(0, 0, width, height));
  LogOutputAllErrors("TUniqueObjectOpenGL", "Draw");
}

void TUniqueObjectOpenGL::FreeContext(TCGContextBase* AContext) { FBilboard.FreeContext(AContext); }

std::int32_t TUniqueObjectOpenGL::Width() const { return FBilboard.Value() ? FBilboard.Value()->GetWidth() : 0; }

std::int32_t TUniqueObjectOpenGL::Height() const { return FBilboard.Value() ? FBilboard.Value()->GetHeight() : 0; }

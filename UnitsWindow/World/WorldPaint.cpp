// The world screen's map: its paint inside the map control (the deferred icon rebuild, the
// renderer's frame, the event icon), the view's size and centring, the camera on a zone and
// the event icon, and the release of the map's GL objects with the scene's context.
#include <algorithm>

#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "CustomGraphicVCL/ContextController.h"
#include "UnitsWindow/MapAnimations.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/World/WorldFilters.h"
#include "UnitsWindow/World/WorldForm.h"
#include "services/DebugUtils.h"

namespace WorldPaint {

// The hover colour made opaque.
TColor OpaqueHover() { return MakeOpaque(GetGlobalMapSettingsFillingColorHoverMouseColor()); }

}  // namespace WorldPaint

void TForm_World::oglWorldMapPaint(TObject*) {
  // Until the set-up of the new map has run on the main thread there is nothing to draw.
  if (!FMapReady) return;
  TCGScene* scene = GetScene();
  TCGContextBase* context = scene ? scene->GraphicContext() : nullptr;
  if (!context) return;
  // The deferred work of any number of notices costs one pass per frame.
  if (FNeedUpdateIcons) LoadIconsMapWorld();
  if (FNeedUpdateFilter) UpdateMapFilter();
  std::lock_guard lock(FMapLock);
  FGlobalMap->SetScene(scene);
  const TRect client = oglWorldMap->GetClientRectWithOffset();
  context->PushScissor(TScissorRect::Create(client, scene->Height() - client.Bottom));
  const TPoint shake = FGlobalOffset;
  FGlobalMap->SetOffset(FGlobalMap->OffsetX() + shake.X, FGlobalMap->OffsetY() + shake.Y);
  const auto restore = [&] {
    FGlobalMap->SetOffset(FGlobalMap->OffsetX() - shake.X, FGlobalMap->OffsetY() - shake.Y);
    context->PopScissor();
  };
  try {
    FGlobalMap->UpdateImage();
    for (TAnimation* animation : FCustomObjects) animation->Render(*FGlobalMap, client);
    if (FLastIconBilboard) FLastIconBilboard->Render(*FGlobalMap, client);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TForm_World::OpenGLScene1FreeContext(TObject*) {
  LogOutputDebug("TForm_World", "OpenGLScene1FreeContext", "FreeOpenGLContext");
  TCGContextBase* context = GetScene() ? GetScene()->GraphicContext() : nullptr;
  {
    std::lock_guard lock(FMapLock);
    FGlobalMap->FreeContext(context);
  }
  ReleaseAnimations();
  if (FLastIconBilboard) {
    FLastIconBilboard->Bilboard.FreeContext(context);
    FLastIconBilboard->Release(nullptr);
    FLastIconBilboard = nullptr;
  }
  if (FBurstBilboard) {
    FBurstBilboard->FreeContext(context);
    FBurstBilboard->UpdateValue(nullptr, nullptr);
  }
}

void TForm_World::ChangeMapScale() {
  if (!oglWorldMap) return;  // the layout is being built
  std::lock_guard lock(FMapLock);
  TGlobalMapOpenGL& map = *FGlobalMap;
  const std::int32_t width = oglWorldMap->Width(), height = oglWorldMap->Height();
  // A map smaller than the control is centred in it.
  const std::int32_t outWidth = std::min(width, map.ScaleWidth() + 1);
  const std::int32_t outHeight = std::min(height, map.ScaleHeight() + 1);
  map.SetOutWidth(outWidth);
  map.SetOutHeight(outHeight);
  const TPoint oldOffset{map.OffsetX(), map.OffsetY()};
  map.SetOffset(oglWorldMap->Left() + (width - outWidth) / 2, oglWorldMap->Top() + (height - outHeight) / 2);
  Last = {Last.X + oldOffset.X - map.OffsetX(), Last.Y + oldOffset.Y - map.OffsetY()};
  if (MouseInMap)
    map.SetBacklight(map.ConvertToReal(Last.X, Last.Y), WorldPaint::OpaqueHover());
  else
    map.StopBacklight();
  Invalidate();
}

TPoint TForm_World::GetCameraPosition() const {
  const TGlobalMapOpenGL& map = *FGlobalMap;
  return {map.CurrX() + map.ConvertToDefaultScale(oglWorldMap->Width() / 2),
          map.CurrY() + map.ConvertToDefaultScale(oglWorldMap->Height() / 2)};
}


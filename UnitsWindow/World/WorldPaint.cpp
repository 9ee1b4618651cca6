// The world screen's map: its paint inside the map control (the deferred icon rebuild, the
// renderer's frame, the event icon), the view's size and centring, the camera on a zone and
// the event icon, and the release of the map's GL objects with the scene's context.
#include <algorithm>

#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsWindow/MapAnimations.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/World/WorldForm.h"
#include "services/DebugUtils.h"

namespace WorldPaint {

constexpr const char* kFolder = ":active:\\";

// The hover colour made opaque.
TColor OpaqueHover() {
  return static_cast<TColor>(static_cast<std::uint32_t>(GetGlobalMapSettingsFillingColorHoverMouseColor()) |
                             0xFF000000u);
}

}  // namespace WorldPaint

void TForm_World::oglWorldMapPaint(TObject*) {
  // Until the set-up of the new map has run on the main thread there is nothing to draw.
  if (!FMapReady) return;
  TCGScene* scene = GetScene();
  TCGContextBase* context = scene ? scene->GraphicContext() : nullptr;
  if (!context) return;
  std::lock_guard lock(FMapLock);
  FGlobalMap->SetScene(scene);
  if (FNeedUpdateIcons) LoadIconsMapWorld();
  // The filters' colouring comes with the filters; the request is taken.
  FNeedUpdateFilter = false;
  const TRect client = oglWorldMap->GetClientRectWithOffset();
  context->PushScissor(TScissorRect::Create(client, scene->Height() - client.Bottom));
  try {
    FGlobalMap->UpdateImage();
    if (FLastIconBilboard) FLastIconBilboard->Render(*FGlobalMap, client);
  } catch (...) {
    context->PopScissor();
    throw;
  }
  context->PopScissor();
}

void TForm_World::OpenGLScene1FreeContext(TObject*) {
  LogOutputDebug("TForm_World", "OpenGLScene1FreeContext", "FreeOpenGLContext");
  std::lock_guard lock(FMapLock);
  FGlobalMap->FreeContext(GetScene() ? GetScene()->GraphicContext() : nullptr);
  if (FLastIconBilboard) {
    FLastIconBilboard->Release(nullptr);
    FLastIconBilboard = nullptr;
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

void TForm_World::MoveToZone(std::int32_t AIndex) {
  if (AIndex <= 0) return;
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  const TZoneInfo* zone = scenario ? scenario->GetZoneInfo(AIndex) : nullptr;
  if (zone) CenterCameraOn(zone->Position());
}

void TForm_World::CenterCameraOn(TPoint APoint) {
  {
    std::lock_guard lock(FMapLock);
    // The camera stands on the point at once; the glide to it comes with the map's animations.
    const TPoint centre = GetCameraPosition();
    FGlobalMap->DragTo(APoint.X - centre.X, APoint.Y - centre.Y);
  }
  Invalidate();
}

void TForm_World::SetIcon(const std::string& AIcon, TPoint APosition) {
  if (AIcon.empty()) {
    if (FLastIconBilboard) FLastIconBilboard->Release(GetScene());
    FLastIconBilboard = nullptr;
    Invalidate();
    return;
  }
  if (!FLastIconBilboard) FLastIconBilboard = new TAnimatedObject(0, 0);
  FLastIconBilboard->Bilboard.UpdateValue(GetTexture(AIcon, {}, WorldPaint::kFolder).Get(), GetScene());
  FLastIconBilboard->Position = {static_cast<float>(APosition.X), static_cast<float>(APosition.Y)};
  FLastIconBilboard->FromPosition = FLastIconBilboard->Position;
  FLastIconBilboard->MoveToPosition = FLastIconBilboard->Position;
  Invalidate();
}

void TForm_World::MoveIcon(const std::string& AIcon, TPoint APosition) {
  // The icon is placed at once; its flight across the map comes with the map's animations.
  SetIcon(AIcon, APosition);
  if (!AIcon.empty() && GetAutoMoveToZoneBool() && !GetEngineSettingsBool("Main", "EventsAnimationReturn", true))
    CenterCameraOn(APosition);
}

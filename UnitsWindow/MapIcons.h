#pragma once
// Keyed map objects: pictures such as the zone icons, each centred on a map point and drawn
// at its own size at every zoom step. The renderer keeps them by key (MapRenderer.h).
// Main thread.

#include <cstdint>

#include "CustomGraphicVCL/ContextController.h"

class TCGScene;
class TGlobalMapOpenGL;

class TUniqueObjectOpenGL : public TObject {
public:
  TUniqueObjectOpenGL(std::int32_t AX, std::int32_t AY) : FX(AX), FY(AY) {}
  // Drops the picture; its GL objects go to the scene's deferred-free list.
  ~TUniqueObjectOpenGL() override;

  // Shows ABilboard (nullptr: nothing); the old picture's GL objects are released on AScene's
  // deferred-free list when it has them.
  void SetGraphic(TCGBilboard* ABilboard, TCGScene* AScene);
  // Draws the picture centred on the map point, at its own size.
  void Draw(TGlobalMapOpenGL& Map);
  // Releases the picture's GL objects when it has them.
  void FreeContext(TCGContextBase* AContext);

  std::int32_t X() const { return FX; }
  std::int32_t Y() const { return FY; }
  void SetPosition(std::int32_t AX, std::int32_t AY) {
    FX = AX;
    FY = AY;
  }
  TCGBilboard* Picture() const { return FBilboard.Value(); }
  // The picture's own size; 0 without one.
  std::int32_t Width() const;
  std::int32_t Height() const;

private:
  TContextController<TCGBilboard> FBilboard;
  TCGScene* FScene = nullptr;  // the scene of the last SetGraphic
  std::int32_t FX;
  std::int32_t FY;
};

#pragma once
// The holder through which a control owns a drawable on its scene's context.

#include "CustomGraphicVCL/GraphicContext.h"

class TCGScene;

// Queues AEvent on the scene's deferred-free list (defined with the scene).
void AddToSceneFreeContext(TCGScene& AScene, TFreeContextEvent AEvent);

// Holds one counted reference to a drawable and remembers whether it initialised it on the
// context. A replaced drawable that was initialised is released on the scene's deferred-free
// list, inside the next frame.
template <class T>
class TContextController {
public:
  T* Value() const { return FValue.Get(); }
  bool Initialised() const { return FInitialised; }

  // Right before drawing: initialises once, then brings the drawable up to date.
  void InitializeContext() {
    if (!FInitialised) {
      FValue->InitContext();
      FInitialised = true;
    }
    FValue->ActualizeContext();
  }

  // Draws the held drawable, initialised first, over APos and ASize; false when none is held.
  bool DrawWithSize(TPoint APos, TSize ASize) {
    if (!FValue) return false;
    InitializeContext();
    FValue->DrawWithSize(APos, ASize);
    return true;
  }

  void FreeContext(TCGContextBase* AContext) {
    if (!FInitialised) return;
    FValue->FreeContext(AContext);
    FInitialised = false;
  }

  // Takes AValue (nullptr lets go). Without a scene the old drawable is only dropped.
  void UpdateValue(T* AValue, TCGScene* AScene) {
    if (AValue == FValue.Get()) return;
    TRef<T> old = std::move(FValue);
    FValue = TRef<T>(AValue);
    if (AScene && old && FInitialised) {
      // The queued call holds a reference of its own until it ran (or was dropped).
      AddToSceneFreeContext(*AScene, [old](TCGContextBase* AContext) { old->FreeContext(AContext); });
    }
    FInitialised = false;
  }

private:
  TRef<T> FValue;
  bool FInitialised = false;
};

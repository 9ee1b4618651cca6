/*
 * Ties a designed screen to the scene it is shown on and resolves the components its layout names.
 * The scene is set directly or taken from the container in SceneChanged, which also arms
 * FNeedInitContext; the next Render then announces the context through OnCreateContext before
 * drawing.
 */
#include "CustomGraphicVCL/CGFrame.h"

#include "core/Format.h"
#include "core/StrUtils.h"

void ThrowLayoutNotFound(const std::type_info& AClass) {
  throw EResNotFound(Format("Resource %s not found", ClassNameOf(AClass)));
}

void TCGFrame::SetScene(TCGScene* Value) {
  FScene = Value;
  if (Value && !Parent() && !FChangingScene && !ComponentState().Contains(csDesigning)) SetParent(Value);
}

void TCGFrame::SceneChanged(TWinControl* AParent) {
  if (ComponentState().Contains(csDesigning) || ComponentState().Contains(csDestroying)) return;
  TCGScene* scene = nullptr;
  if (AParent) {
    const auto* container = dynamic_cast<const TCGWinControl*>(AParent);
    if (!container)
      throw EInvalidOperation("TCGFrame can be placed only on TCGScene or Custom Graphic containers: " +
                              AParent->ClassName());
    scene = container->GetScene();
  }
  if (scene != FScene.Get()) {
    FChangingScene = true;
    SetScene(scene);
    FChangingScene = false;
  }
  if (scene && scene->IsRenderingContextAvailable()) FNeedInitContext = true;
}

void TCGFrame::Render(TCGContextBase* Context) {
  if (FNeedInitContext) {
    // Cleared before the handler runs, so a move made inside the handler can arm the flag again.
    FNeedInitContext = false;
    const TComponentRef<TCGFrame> self(this);
    if (OnCreateContext) OnCreateContext(this);
    if (!self) return;
  }
  TCGWinControl::Render(Context);
}

void TCGFrame::CheckDesignName(const std::string& AName) const {
  if (FindComponent(AName)) throw EInvalidOperation(Format("A component named %s already exists", AName));
}

TComponent* TCGFrame::ResolveDesignReference(const std::string& APath) const {
  const std::vector<std::string> parts = SplitString(APath, ".");
  if (parts.empty()) return nullptr;
  // For "fMain.FontNormal" the frame's own components are searched for fMain, then the global
  // ones, and FontNormal is looked up inside the match; a step that finds nothing ends the walk
  // with null.
  TComponent* component = FindComponent(parts[0]);
  if (!component) component = FindGlobalComponent(parts[0]);
  for (std::size_t i = 1; component && i < parts.size(); ++i) component = component->FindComponent(parts[i]);
  return component;
}

void TCGFrame::ThrowReferenceNotFound(const std::string& APath) {
  throw EInvalidOperation(Format("Component %s not found", APath));
}

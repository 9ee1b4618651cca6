/*
 * Ties shared drawables to one scene and to the controls that use them. The base class finds the
 * scene, subscribes to its context events and keeps the user list; the templates hold pictures in
 * context controllers, draw them on request and release a context's resources when it goes.
 * Teardown runs from derived to base: users are told first, then the pictures are dropped, and
 * last the scene subscription ends.
 */
#include "CustomGraphicVCL/SceneComponents.h"

#include <algorithm>

#include "CustomGraphicVCL/CGControls.h"
#include "core/SysUtils.h"

// An owner that is no TWinControl, or has no scene below it, leaves the component without a scene
// until SetScene is called.
TSceneComponent::TSceneComponent(TComponent* AOwner) : TComponent(AOwner) {
  if (auto* win = dynamic_cast<TWinControl*>(AOwner)) FindScene(win);
}

TSceneComponent::~TSceneComponent() {
  Destroying();
  // Users drop their references before the component goes.
  ClearSubscribers();
  // The subscribed callback captures this, so it must not outlive the component.
  if (TCGScene* scene = FScene.Get()) scene->UnsubscribeToContext(this);
}

TCGScene* TSceneComponent::Scene() const { return FScene.Get(); }

void TSceneComponent::SetScene(TCGScene* Value) {
  if (Value == FScene.Get()) return;
  if (TCGScene* old = FScene.Get()) {
    // Thrown before anything is altered, so the old scene and its subscription stay in force.
    // Passing null counts as a change too.
    if (!ComponentState().Contains(csDesigning)) throw Exception("Can't change scene after assigning");
    old->UnsubscribeToContext(this);
  }
  FScene = Value;
  if (Value)
    Value->SubscribeToContext(this, [this](TCGContextBase* AContext, bool AInitialization) {
      // A virtual call, so the scene's event reaches the override of the concrete template.
      ContextEvent(AContext, AInitialization);
    });
}

bool TSceneComponent::FindScene(TWinControl* AWin) {
  if (auto* scene = dynamic_cast<TCGScene*>(AWin)) {
    SetScene(scene);
    return true;
  }
  // Depth first: the first scene met wins and ends the search. AWin must not be null.
  for (TWinControl* child : AWin->WinControls())
    if (FindScene(child)) return true;
  return false;
}

void TSceneComponent::Subscribe(TControl* AControl) {
  // A control is listed once, so it gets one message per notification; subscribing again keeps its
  // old place in the order.
  const bool present = std::any_of(FSubscribers.begin(), FSubscribers.end(),
                                   [&](const TComponentRef<TControl>& s) { return s.Get() == AControl; });
  if (!present) FSubscribers.emplace_back(AControl);
}

void TSceneComponent::Unsubscribe(TControl* AControl) {
  // Also sweeps out entries whose control no longer exists.
  std::erase_if(FSubscribers, [&](const TComponentRef<TControl>& s) { return !s.Get() || s.Get() == AControl; });
}

void TSceneComponent::NotifySubscribers(std::uint32_t Msg, std::intptr_t WParam, std::intptr_t LParam) {
  // Walks a copy, because a handler may subscribe or unsubscribe and so invalidate iterators of
  // the live list. A control removed during the round still gets this message if it exists.
  const auto subscribers = FSubscribers;
  for (auto it = subscribers.rbegin(); it != subscribers.rend(); ++it)
    if (TControl* control = it->Get()) control->Perform(Msg, WParam, LParam);
}

void TSceneComponent::ClearSubscribers() {
  const auto subscribers = FSubscribers;
  // The sender travels as a TComponent pointer, so the receiver must read it back as that type,
  // not as the template's class.
  for (auto it = subscribers.rbegin(); it != subscribers.rend(); ++it)
    if (TControl* control = it->Get()) control->Perform(CM_COMPONENTDESTROYING, ObjectParam<TComponent>(this), 0);
  // Emptying the list means that the base destructor, which calls this again after a template's
  // own destructor, notifies nobody twice.
  FSubscribers.clear();
}

// ---------------------------------------------------------------------------------------
TCGBorderTemplate::~TCGBorderTemplate() {
  Destroying();
  // Users let go while this is still a border template (they ask for its size).
  ClearSubscribers();
  // Done here because the scene reference lives in the base class and is still usable at this
  // point.
  for (auto& image : FImages) image.UpdateValue(nullptr, Scene());
}

void TCGBorderTemplate::SetBorderSize(std::int32_t Value) {
  if (Value == FBorderSize) return;
  const std::int32_t old = FBorderSize;
  FBorderSize = Value;
  // The new size is already stored, so receivers can compare it with the old one in LParam: going
  // from 4 to 6 sends 4 while BorderSize() answers 6.
  if (TCGScene* scene = Scene()) scene->Perform(CM_BORDERSIZECHANGED, ObjectParam(this), old);
  NotifySubscribers(CM_BORDERCHANGED, ObjectParam(this), 0);
}

void TCGBorderTemplate::SetImage(TPiece APiece, TGeneric2DObject* Value) {
  if (FImages[APiece].Value() == Value) return;
  FImages[APiece].UpdateValue(Value, Scene());
  NotifySubscribers(CM_BORDERCHANGED, ObjectParam(this), 0);
}

void TCGBorderTemplate::DrawPiece(TPiece APiece, TPoint APos, TSize ASize) { FImages[APiece].DrawWithSize(APos, ASize); }

// The corners are squares of side b and the edges fill what lies between them. With b = 4 and R
// 100 by 50, the top edge starts 4 in and is 92 wide, and the left edge is 42 high. If R is no
// wider or higher than 2 * b, the edges in that direction are skipped.
void TCGBorderTemplate::DoRender(TCGContextBase* AContext, const TRect& R) {
  const std::int32_t b = FBorderSize;
  DrawPiece(bpTopLeft, {R.Left, R.Top}, {b, b});
  DrawPiece(bpTopRight, {R.Right - b, R.Top}, {b, b});
  DrawPiece(bpBottomLeft, {R.Left, R.Bottom - b}, {b, b});
  DrawPiece(bpBottomRight, {R.Right - b, R.Bottom - b}, {b, b});
  if (R.Width() - 2 * b > 0) {
    DrawPiece(bpTop, {R.Left + b, R.Top}, {R.Width() - 2 * b, b});
    DrawPiece(bpBottom, {R.Left + b, R.Bottom - b}, {R.Width() - 2 * b, b});
  }
  if (R.Height() - 2 * b > 0) {
    DrawPiece(bpLeft, {R.Left, R.Top + b}, {b, R.Height() - 2 * b});
    DrawPiece(bpRight, {R.Right - b, R.Top + b}, {b, R.Height() - 2 * b});
  }
}

void TCGBorderTemplate::ContextEvent(TCGContextBase* AContext, bool IsInitialization) {
  // Creation needs no work here; only a departing context has to be released from the holders.
  if (IsInitialization) return;
  for (auto& image : FImages) image.FreeContext(AContext);
}

// ---------------------------------------------------------------------------------------
TCGScrollBarTemplate::~TCGScrollBarTemplate() {
  Destroying();
  // Users let go of the template before it goes.
  ClearSubscribers();
  // The array names decay to pointers, so the bound 4 must match the array sizes in the class.
  for (auto* holders : {FButtonUp, FButtonDown, FButtonPage})
    for (int state = 0; state < 4; ++state) holders[state].UpdateValue(nullptr, Scene());
  FButtonBackground.UpdateValue(nullptr, Scene());
}

TContextController<TGeneric2DObject>* TCGScrollBarTemplate::Holder(TScrollBarElement AElement, TScrollBarState AState) {
  switch (AElement) {
    case sbeUp: return &FButtonUp[AState];
    case sbeDown: return &FButtonDown[AState];
    case sbePage: return &FButtonPage[AState];
    // Any other element means the track, which has one picture whatever the state. For the rest
    // AState is an unchecked index and must lie in 0 to 3.
    default: return &FButtonBackground;
  }
}

TGeneric2DObject* TCGScrollBarTemplate::Button(TScrollBarElement AElement, TScrollBarState AState) const {
  // Holder only picks an address and changes nothing, so casting const away here is harmless.
  return const_cast<TCGScrollBarTemplate*>(this)->Holder(AElement, AState)->Value();
}

void TCGScrollBarTemplate::SetButton(TScrollBarElement AElement, TScrollBarState AState, TGeneric2DObject* Value) {
  // Sends no message to subscribers, unlike the border template's SetImage.
  Holder(AElement, AState)->UpdateValue(Value, Scene());
}

void TCGScrollBarTemplate::DrawElement(TScrollBarElement AElement, TScrollBarState AState, TPoint APos, TSize ASize) {
  // A true result from DrawWithSize ends the search. With only a default picture set, a pressed
  // button steps down to sbsDefault and draws that; with none, nothing is drawn.
  for (int state = AState; state >= sbsDefault; --state)
    if (Holder(AElement, static_cast<TScrollBarState>(state))->DrawWithSize(APos, ASize)) return;
}

void TCGScrollBarTemplate::DrawBackground(const TRect& R) { FButtonBackground.DrawWithSize(R.TopLeft(), R.Size()); }

void TCGScrollBarTemplate::ContextEvent(TCGContextBase* AContext, bool IsInitialization) {
  if (IsInitialization) return;
  for (auto* holders : {FButtonUp, FButtonDown, FButtonPage})
    for (int state = 0; state < 4; ++state) holders[state].FreeContext(AContext);
  FButtonBackground.FreeContext(AContext);
}

// ---------------------------------------------------------------------------------------
TUpDownTemplate::~TUpDownTemplate() {
  Destroying();
  ClearSubscribers();
  for (auto* holder : {&FButtonHoverUp, &FButtonDown, &FButtonHoverDown, &FButtonUp}) holder->UpdateValue(nullptr, Scene());
}

void TUpDownTemplate::DoRender(TCGContextBase* AContext, const TRect& R, bool UpHover, bool DownHover) {
  // The down button takes the remainder, so odd heights leave no gap: 21 gives 10 above and 11
  // below. A missing hover picture does not fall back to the normal one.
  const std::int32_t upHeight = R.Height() / 2;
  (UpHover ? FButtonHoverUp : FButtonUp).DrawWithSize(R.TopLeft(), {FButtonWidth, upHeight});
  (DownHover ? FButtonHoverDown : FButtonDown).DrawWithSize({R.Left, R.Top + upHeight}, {FButtonWidth, R.Height() - upHeight});
}

void TUpDownTemplate::ContextEvent(TCGContextBase* AContext, bool IsInitialization) {
  if (IsInitialization) return;
  for (auto* holder : {&FButtonHoverUp, &FButtonDown, &FButtonHoverDown, &FButtonUp}) holder->FreeContext(AContext);
}

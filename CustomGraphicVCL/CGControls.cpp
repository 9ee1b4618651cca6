/*
 * Draws a tree of controls through one rendering context and gives them the parts of a windowed
 * control's life that no window of their own supplies: painting, hover, clicks, wheel, keys and
 * capture. The scene owns the platform window and the context; window events enter at its
 * HandleEvent, become messages, and are passed down through nested containers, which shift
 * positions to their own origin before a leaf control sees them. Painting runs the same tree from
 * Paint through RenderChild. Graphics resources may only be released while the context is there,
 * so releases are queued on the scene and run at the end of a frame or when the context is freed.
 * Handlers may destroy the very control that called them, hence the TComponentRef guards checked
 * after such calls.
 */
#include "CustomGraphicVCL/CGControls.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "platform/Input.h"
#include "platform/Timers.h"
#include "platform/Window.h"
#include "core/SysUtils.h"

namespace {

// One SetBounds call moves all four sides together; a negative delta shrinks them, and zero
// returns before anything is set.
void GrowPadding(TMargins& APadding, std::int32_t ADelta) {
  if (ADelta == 0) return;
  APadding.SetBounds(APadding.Left() + ADelta, APadding.Top() + ADelta, APadding.Right() + ADelta,
                     APadding.Bottom() + ADelta);
}

// The conversion to TComponent* gives the border the same pointer type as the component carried by
// CM_COMPONENTDESTROYING, so the two can be compared for identity.
TComponent* BorderComponent(TCGBorderTemplate* ABorder) { return ABorder; }

// Moves AUser from its border template to AValue: the padding grows by the change of border
// size (not while loading); an unchanged size only invalidates.
void ChangeBorder(TControl& AUser, TCGBorderTemplate*& ABorder, TCGBorderTemplate* AValue, TMargins& APadding) {
  if (ABorder == AValue) return;
  // The old size has to be read before the pointer is replaced. Going from no border to one of
  // size 4 adds 4 to each side; going back to none takes the 4 away again.
  const std::int32_t oldSize = ABorder ? ABorder->BorderSize() : 0;
  if (ABorder) ABorder->Unsubscribe(&AUser);
  ABorder = AValue;
  if (ABorder) ABorder->Subscribe(&AUser);
  const std::int32_t newSize = ABorder ? ABorder->BorderSize() : 0;
  if (!AUser.ComponentState().Contains(csLoading)) GrowPadding(APadding, newSize - oldSize);
  if (newSize == oldSize) AUser.Invalidate();
}

// The children of a container as references that notice a child destroyed meanwhile.
std::vector<TComponentRef<TControl>> Snapshot(const TWinControl& AContainer) {
  std::vector<TComponentRef<TControl>> children;
  children.reserve(static_cast<std::size_t>(AContainer.ControlCount()));
  for (int i = 0; i < AContainer.ControlCount(); ++i) children.emplace_back(AContainer.Controls(i));
  return children;
}

}  // namespace

// Puts the release in the scene's queue; it runs with the context at the end of a Paint or when
// the context is freed.
void AddToSceneFreeContext(TCGScene& AScene, TFreeContextEvent AEvent) { AScene.AddToFreeContext(std::move(AEvent)); }

// Indexes 0 to 3 give left, top, width and height of the current bounds less the padding; 4 to 7
// give the same from the explicit bounds. With bounds at left 10, width 100 and padding 5 on both
// sides, index 0 gives 15 and index 2 gives 90. No control, or an index out of range, gives 0.
std::int32_t TCustomPadding::GetControlBound(int AIndex) const {
  const TControl* control = Control();
  if (!control || AIndex < 0 || AIndex > 7) return 0;
  const TRect bounds = AIndex < 4 ? control->BoundsRect() : control->ExplicitBounds();
  switch (AIndex % 4) {
    case 0: return bounds.Left + Left();
    case 1: return bounds.Top + Top();
    case 2: return bounds.Width() - Left() - Right();
    default: return bounds.Height() - Top() - Bottom();
  }
}

// ---------------------------------------------------------------------------------------
TCGControl::TCGControl(TComponent* AOwner) : TControl(AOwner), FPadding(std::make_unique<TCustomPadding>(this)) {
  // Changing the padding repaints by itself, which is why ChangeBorder invalidates on its own only
  // when the border size, and so the padding, stays the same.
  FPadding->OnChange = [this] { Invalidate(); };
}

// The background is let go here while the parent chain can still lead to the scene, and the border
// is unsubscribed so that it does not notify a control that is gone.
TCGControl::~TCGControl() {
  Destroying();
  FBackground.UpdateValue(nullptr, GetScene());
  if (FBorder) FBorder->Unsubscribe(this);
}

// Climbs the parents through their own GetScene; the result is null while the control, or a
// container above it, is not placed in a scene, so callers must test it.
TCGScene* TCGControl::GetScene() const {
  const auto* parent = dynamic_cast<const TCGWinControl*>(Parent());
  return parent ? parent->GetScene() : nullptr;
}

// A null parent is accepted, since that is how a control is taken out. During destruction the
// check is skipped so that it cannot throw there.
void TCGControl::SetParent(TWinControl* AParent) {
  if (!ComponentState().Contains(csDestroying) && AParent && !dynamic_cast<TCGWinControl*>(AParent))
    throw EInvalidOperation("Custom Graphic Controls can be placed only on TCGScene or Custom Graphic containers");
  TControl::SetParent(AParent);
}

void TCGControl::SetBorder(TCGBorderTemplate* Value) { ChangeBorder(*this, FBorder, Value, *FPadding); }

void TCGControl::SetBackground(TGeneric2DObject* Value) {
  FBackground.UpdateValue(Value, GetScene());
  Invalidate();
}

// A hidden control changes nothing on screen, so it asks for no repaint; neither does one being
// designed.
void TCGControl::Invalidate() {
  if (ComponentState().Contains(csDesigning) || !Visible()) return;
  if (TCGScene* scene = GetScene()) scene->Invalidate();
}

// The control's rectangle in the coordinates drawing uses: the parent's accumulated offset plus
// its own position. A control at (3, 4) in a container whose offset is (15, 25) starts at (18,
// 29).
TRect TCGControl::GetClientRectWithOffset() const {
  const auto* parent = dynamic_cast<const TCGWinControl*>(Parent());
  const TPoint offset = parent ? parent->GetClientOffset() : TPoint();
  return {offset + TPoint(Left(), Top()), Width(), Height()};
}

namespace {

// Main thread only, like every drawing.
const TCGControl* gDrawingControl = nullptr;

}  // namespace

// Null outside Render. When one control renders another inside its own drawing, this is the inner
// one until that returns.
const TCGControl* TCGControl::Drawing() { return gDrawingControl; }

// Draws in layers: the background over the full rectangle, the content inside the padding, then
// the border over the full rectangle again, so the border lies on top of both.
void TCGControl::Render(TCGContextBase* Context) {
  // Puts the previous drawing control back on leaving, also when drawing throws; without it a
  // failed frame would leave a pointer to a control that may be destroyed later.
  struct TDrawingScope {
    const TCGControl* Outer = gDrawingControl;
    ~TDrawingScope() { gDrawingControl = Outer; }
  } scope;
  gDrawingControl = this;
  TRect r = GetClientRectWithOffset();
  if (FBackground.Value()) {
    FBackground.InitializeContext();
    FBackground.Value()->DrawWithSize(r.TopLeft(), r.Size());
  }
  AdjustClientRect(r);
  // DoRender may destroy this control, so the border field is read afterwards only if the
  // reference still holds. The rectangle is worked out anew because r was narrowed by the padding.
  const TComponentRef<TCGControl> self(this);
  DoRender(Context, r);
  if (self && FBorder) FBorder->DoRender(Context, GetClientRectWithOffset());
}

void TCGControl::FreeContext(TCGContextBase* Context) { FBackground.FreeContext(Context); }

void TCGControl::AdjustClientRect(TRect& ARect) const {
  ARect.Left += FPadding->Left();
  ARect.Top += FPadding->Top();
  ARect.Right -= FPadding->Right();
  ARect.Bottom -= FPadding->Bottom();
}

void TCGControl::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case CM_BORDERCHANGED:
      Invalidate();
      return;
    // LParam carries the old size: a border going from 2 to 5 adds 3 to each side. The template in
    // WParam must be the one in use, or the padding would grow for a border this control does not
    // have.
    case CM_BORDERSIZECHANGED:
      if (FBorder && ParamObject<TCGBorderTemplate>(AMessage.WParam) == FBorder)
        GrowPadding(*FPadding, FBorder->BorderSize() - static_cast<std::int32_t>(AMessage.LParam));
      return;
    // Going through SetBorder takes the border's size back out of the padding as well as clearing
    // the pointer.
    case CM_COMPONENTDESTROYING:
      if (FBorder && ParamObject<TComponent>(AMessage.WParam) == BorderComponent(FBorder)) SetBorder(nullptr);
      return;
    // LParam 0 means the mouse entered this control itself; containers send a non-zero LParam,
    // holding the child, to report a child's enter or leave to their parent.
    case CM_MOUSEENTER:
      if (AMessage.LParam == 0 && FAutoHint) FAutoHint->SetText(Hint());
      TControl::Dispatch(AMessage);
      return;
    case CM_MOUSELEAVE:
      if (AMessage.LParam == 0 && FAutoHint) FAutoHint->SetText("");
      TControl::Dispatch(AMessage);
      return;
    default:
      TControl::Dispatch(AMessage);
  }
}

// ---------------------------------------------------------------------------------------
TCGWinControl::TCGWinControl(TComponent* AOwner) : TWinControl(AOwner) {
  SetControlStyle({csAcceptsControls});
  ReplacePadding(std::make_unique<TCustomPadding>(this));
}

// Ends both subscriptions, border and font, so that neither component keeps a subscriber that no
// longer exists.
TCGWinControl::~TCGWinControl() {
  Destroying();
  FBackground.UpdateValue(nullptr, GetScene());
  if (FBorder) FBorder->Unsubscribe(this);
  if (FFontGenerator) FFontGenerator->Unsubscribe(this);
}

TCGScene* TCGWinControl::GetScene() const {
  const auto* parent = dynamic_cast<const TCGWinControl*>(Parent());
  return parent ? parent->GetScene() : nullptr;
}

// Adds up positions through the containers and stops below the scene, whose own place is not part
// of scene coordinates. A container at (5, 5) inside one at (10, 20) in the scene gives (15, 25).
TPoint TCGWinControl::GetClientOffset() const {
  const TPoint own{Left(), Top()};
  const auto* parent = dynamic_cast<const TCGWinControl*>(Parent());
  if (!parent || dynamic_cast<const TCGScene*>(parent)) return own;
  return parent->GetClientOffset() + own;
}

TRect TCGWinControl::GetClientRectWithOffset() const { return {GetClientOffset(), Width(), Height()}; }

// Both checks run before the base call, so a refused parent throws while the container still
// stands where it was.
void TCGWinControl::SetParent(TWinControl* AParent) {
  if (!ComponentState().Contains(csDestroying)) {
    SceneChanged(AParent);
    ValidateParent(AParent);
  }
  TWinControl::SetParent(AParent);
}

void TCGWinControl::SceneChanged(TWinControl* AParent) {
  if (AParent && !dynamic_cast<TCGWinControl*>(AParent))
    throw EInvalidOperation("Custom Graphic container can be placed only on TCGScene or Custom Graphic containers: " +
                            AParent->ClassName());
}

void TCGWinControl::ValidateParent(TWinControl* AParent) {
  if (AParent && !dynamic_cast<TCGWinControl*>(AParent))
    throw EInvalidOperation(
        "Custom Graphic Container can be placed only on TCGScene or another Custom Graphic containers: " +
        AParent->ClassName());
}

// Guards the same rule from the container's side: whatever is inserted must be one of the two
// kinds that the drawing and mouse code here can cast to.
void TCGWinControl::ValidateInsert(TControl* AControl) {
  if (!dynamic_cast<TCGControl*>(AControl) && !dynamic_cast<TCGWinControl*>(AControl))
    throw EInvalidOperation("TCGScene support only Custom Graphic Controls");
}

// An explicit choice switches FParentFont off; otherwise the next CM_PARENTFONTCHANGED from above
// would replace the font just set.
void TCGWinControl::SetFontGenerator(TCGFontGenerator* Value) {
  if (Value == FFontGenerator) return;
  FParentFont = false;
  ChangeFontGenerator(Value);
}

// Shared by the explicit setter and by inheritance from the parent, so it leaves FParentFont
// alone. Telling the children carries the new font down to those that follow their parent.
void TCGWinControl::ChangeFontGenerator(TCGFontGenerator* Value) {
  // Subscribed so that a font component going away is dropped here (CM_COMPONENTDESTROYING).
  if (FFontGenerator) FFontGenerator->Unsubscribe(this);
  FFontGenerator = Value;
  if (FFontGenerator) FFontGenerator->Subscribe(this);
  NotifyChildren(CM_PARENTFONTCHANGED);
}

// Turning it on takes over the parent's font at once if there is a scene. Turning it off keeps the
// font in use.
void TCGWinControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value && GetScene()) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TCGWinControl::SetBorder(TCGBorderTemplate* Value) { ChangeBorder(*this, FBorder, Value, Padding()); }

void TCGWinControl::SetBackground(TGeneric2DObject* Value) { FBackground.UpdateValue(Value, GetScene()); }

void TCGWinControl::Render(TCGContextBase* Context) {
  TRect r = GetClientRectWithOffset();
  if (FBackground.Value()) {
    FBackground.InitializeContext();
    FBackground.Value()->DrawWithSize(r.TopLeft(), r.Size());
  }
  // Drawing the children can run code that destroys this container, so the border is touched only
  // after checking the reference.
  const TComponentRef<TCGWinControl> self(this);
  RenderChild(Context);
  if (self && FBorder) FBorder->DoRender(Context, GetClientRectWithOffset());
}

// Draws the leaf controls first and the nested containers after them, so containers cover leaves
// whatever order they were added in. WinControlAtPos and the mouse code depend on this order: they
// try containers before leaves. Children are held by reference and checked again just before
// drawing, because an earlier sibling's drawing may destroy, move or hide a later one.
void TCGWinControl::RenderChild(TCGContextBase* Context) {
  const std::vector<TControl*> leaves = LeafControls();
  std::vector<TComponentRef<TControl>> refs(leaves.begin(), leaves.end());
  for (const auto& ref : refs) {
    auto* control = dynamic_cast<TCGControl*>(ref.Get());
    if (control && control->Parent() == this && control->Visible()) control->Render(Context);
  }
  const std::vector<TWinControl*> containers = WinControls();
  std::vector<TComponentRef<TWinControl>> winRefs(containers.begin(), containers.end());
  for (const auto& ref : winRefs) {
    auto* container = dynamic_cast<TCGWinControl*>(ref.Get());
    if (container && container->Parent() == this && container->Visible()) container->Render(Context);
  }
}

// Goes through hidden children too, unlike RenderChild, since a control hidden now may still hold
// resources from an earlier frame. Children come first, the container's own background last.
void TCGWinControl::FreeContext(TCGContextBase* Context) {
  for (TControl* leaf : LeafControls())
    if (auto* control = dynamic_cast<TCGControl*>(leaf)) control->FreeContext(Context);
  for (TWinControl* child : WinControls())
    if (auto* container = dynamic_cast<TCGWinControl*>(child)) container->FreeContext(Context);
  FBackground.FreeContext(Context);
  if (OnFreeContext) OnFreeContext(this);
}

void TCGWinControl::Invalidate() {
  if (TCGScene* scene = GetScene()) scene->Invalidate();
}

// A handler may destroy a child or move it elsewhere while the message goes round; the snapshot
// and the parent test leave such a child out.
void TCGWinControl::NotifyChildren(std::uint32_t AMsg) {
  for (const auto& child : Snapshot(*this))
    if (TControl* c = child.Get(); c && c->Parent() == this) c->Perform(AMsg, 0, 0);
}

// True for this container or a leaf directly in it. A nested container holding the capture does
// not count, because RouteMouse hands captured input to that container directly.
bool TCGWinControl::HoldsCapture() const {
  const TControl* capture = GetCaptureControl();
  return capture && (capture == this || (capture->Parent() == this && !dynamic_cast<const TWinControl*>(capture)));
}

// Without capture the position has already been made local by each parent on the way down. With
// capture RouteMouse skips the parents, so the whole offset comes off at once: for a container at
// (15, 25) the scene point (20, 30) becomes (5, 5).
void TCGWinControl::CorrectMouseEvent(TMessage& Message) {
  const TControl* capture = GetCaptureControl();
  // Captured messages come in scene coordinates; the unscrolled origin is taken off here.
  if (capture && (capture == this || capture->Parent() == this))
    SetMessagePos(Message, MessagePos(Message) - TCGWinControl::GetClientOffset());
}

// Searches from the last child to the first, the reverse of drawing order, so the one on top wins.
// A child that answers CM_HITTEST with 0 lets the point through to whatever lies beneath.
TCGWinControl* TCGWinControl::WinControlAtPos(TPoint APos, bool AAllowDisabled) const {
  const auto& children = WinControls();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* child = dynamic_cast<TCGWinControl*>(*it);
    if (!child || !child->Visible() || !(child->Enabled() || AAllowDisabled)) continue;
    const TPoint local = APos - TPoint(child->Left(), child->Top());
    if (!child->GetClientRect().Contains(local)) continue;
    if (child->Perform(CM_HITTEST, 0, PointToLParam(local)) != 0) return child;
  }
  return nullptr;
}

// The deepest container under the point decides: a leaf's cursor there if it is not crDefault,
// else that container's own. Cursors of the containers further out are not asked, and crDefault
// may come back, which UpdateCursor turns into an arrow.
TCursor TCGWinControl::CursorAt(TPoint APos) const {
  if (const TCGWinControl* child = WinControlAtPos(APos, false))
    return child->CursorAt(APos - TPoint(child->Left(), child->Top()));
  TCursor cursor = crDefault;
  if (const TControl* leaf = ControlAtPos(APos, false)) cursor = leaf->Cursor();
  return cursor != crDefault ? cursor : Cursor();
}

// Moves the hover from the recorded child to AControl, sending leave before enter. While something
// holds the capture, enter goes only to the capture holder, and leave only to the holder or its
// parent, so dragging across other controls does not light them up. The record is changed before
// the messages go out, so their handlers already see the new state.
void TCGWinControl::ProcessMouseMove(TControl* AControl, TControl* ACapture) {
  const TComponentRef<TCGWinControl> self(this);
  // The leave handler below may destroy the control about to be entered; this reference turns
  // false then, as it also is when AControl is null.
  const TComponentRef<TControl> entered(AControl);
  TControl* recorded = MouseControl();
  if (AControl != recorded) {
    SetMouseControl(AControl);
    if (recorded && (!ACapture || ACapture == recorded || recorded == ACapture->Parent())) {
      recorded->Perform(CM_MOUSELEAVE, 0, 0);
      if (!self) return;
    }
    if (entered && (!ACapture || ACapture == AControl)) {
      AControl->Perform(CM_MOUSEENTER, 0, 0);
      if (!self) return;
    }
  }
  // The leave notice is requested once per stay; FMouseInside is cleared again when the mouse
  // leaves.
  if (!FMouseInside) {
    FMouseInside = true;
    RequestMouseLeave();
  }
}

// For the mouse leaving the window. The recorded child gets the leave and passes it on to its own
// recorded child through ProcessMouseLocalLeave; with nothing recorded, the leave is this
// container's own.
void TCGWinControl::ProcessMouseLeave() {
  FMouseInside = false;
  TControl* recorded = MouseControl();
  SetMouseControl(nullptr);
  if (recorded) recorded->Perform(CM_MOUSELEAVE, 0, 0);
  else Perform(CM_MOUSELEAVE, 0, 0);
}

// Like ProcessMouseLeave but without sending a leave to itself: the CM_MOUSELEAVE handler calls it
// while already handling that message, and sending another would recurse.
void TCGWinControl::ProcessMouseLocalLeave() {
  FMouseInside = false;
  TControl* recorded = MouseControl();
  SetMouseControl(nullptr);
  if (recorded && recorded != this) recorded->Perform(CM_MOUSELEAVE, 0, 0);
}

// Offers the message to a nested container under the mouse; true means it was dealt with and the
// caller must stop.
bool TCGWinControl::IsWinControlMouseMsg(TMessage& AMessage) {
  if (HoldsCapture()) return false;
  const TPoint pos = MessagePos(AMessage);
  // Disabled containers are found too: their WndProc then swallows the message, so a click on one
  // does not fall through to what lies behind it.
  TCGWinControl* child = WinControlAtPos(pos, true);
  if (!child) return false;
  const TComponentRef<TCGWinControl> self(this), target(child);
  if (AMessage.Msg == WM_MOUSEMOVE) {
    ProcessMouseMove(child, GetCaptureControl());
    // A hover handler destroyed one of the two, so there is nothing left to deliver to. True keeps
    // the caller from going on with a container that may be gone.
    if (!self || !target) return true;
  }
  // The child gets a copy with the position in its own coordinates; the original stays in this
  // container's, and only the result is taken over.
  TMessage copy = AMessage;
  SetMessagePos(copy, pos - TPoint(child->Left(), child->Top()));
  child->WndProc(copy);
  AMessage.Result = copy.Result;
  return true;
}

// Delivers to a leaf: the capture holder if this container has the capture, else the leaf under
// the mouse. When the container itself holds the capture there is no leaf target, and the message
// stays with the container.
bool TCGWinControl::IsControlMouseMsg(TMessage& AMessage) {
  TControl* target = nullptr;
  const TPoint pos = MessagePos(AMessage);
  if (HoldsCapture()) {
    TControl* capture = GetCaptureControl();
    target = capture == this ? nullptr : capture;
  } else {
    target = ControlAtPos(pos, false);
  }
  if (!target) return false;
  auto* control = dynamic_cast<TCGControl*>(target);
  TV_ASSERT(control, "Children can be only a TCGControl");
  TMessage copy = AMessage;
  SetMessagePos(copy, pos - TPoint(target->Left(), target->Top()));
  // Done after the position is made local, since a control with inline parts judges clicks by the
  // message it is given. The changed message goes into the copy only.
  if (TCGScene* scene = GetScene()) copy.Msg = scene->TransformMouseEvent(copy, control);
  const TComponentRef<TCGWinControl> self(this);
  control->WndProc(copy);
  AMessage.Result = copy.Result;
  if (self && AMessage.Result == 0) DefaultHandler(AMessage);
  return true;
}

// Mouse messages are tried in a fixed order: nested container, hover update, leaf, then the
// container itself. Containers come first because they are drawn above the leaves. Other messages
// go straight to the base class.
void TCGWinControl::WndProc(TMessage& AMessage) {
  if (!IsMouseMessage(AMessage.Msg)) {
    TWinControl::WndProc(AMessage);
    return;
  }
  // A disabled container takes no mouse input, and so neither do its children.
  if (!Enabled()) return;
  const TComponentRef<TCGWinControl> self(this);
  CorrectMouseEvent(AMessage);
  const bool wheel = AMessage.Msg == WM_MOUSEWHEEL || AMessage.Msg == WM_MOUSEHWHEEL;
  // Wheel messages skip this search; the CM_MOUSEWHEEL handling looks for the child under the
  // mouse itself.
  if (!wheel) {
    if (IsWinControlMouseMsg(AMessage)) return;
    if (AMessage.Msg == WM_MOUSEMOVE) {
      TControl* target = HoldsCapture() ? GetCaptureControl() : ControlAtPos(MessagePos(AMessage), true);
      ProcessMouseMove(target == this ? nullptr : target, GetCaptureControl());
      if (!self) return;
    }
    if (IsControlMouseMsg(AMessage)) return;
    if (!self) return;
    // Reached only when no child took the message, so a double click on the container's bare area
    // is counted for the container.
    if (TCGScene* scene = GetScene()) AMessage.Msg = scene->TransformMouseEvent(AMessage.Msg, this);
  }
  TWinControl::WndProc(AMessage);
}

// Keys go to the whole tree, not to one focused container: every visible, enabled nested container
// hears the key before this one does. The snapshot allows handlers to close or move siblings on
// the way, and the loop ends if this container is destroyed.
void TCGWinControl::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  const TComponentRef<TCGWinControl> self(this);
  for (const auto& child : Snapshot(*this)) {
    auto* container = dynamic_cast<TCGWinControl*>(child.Get());
    if (!container || container->Parent() != this || !container->Visible() || !container->Enabled()) continue;
    std::uint16_t copy = Key;  // each child its own: none can change the key for the others
    container->KeyDown(copy, Shift);
    if (!self) return;
  }
  TWinControl::KeyDown(Key, Shift);
}

void TCGWinControl::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  const TComponentRef<TCGWinControl> self(this);
  for (const auto& child : Snapshot(*this)) {
    auto* container = dynamic_cast<TCGWinControl*>(child.Get());
    if (!container || container->Parent() != this || !container->Visible() || !container->Enabled()) continue;
    std::uint16_t copy = Key;
    container->KeyUp(copy, Shift);
    if (!self) return;
  }
  TWinControl::KeyUp(Key, Shift);
}

void TCGWinControl::KeyPress(char16_t& Key) {
  const TComponentRef<TCGWinControl> self(this);
  for (const auto& child : Snapshot(*this)) {
    auto* container = dynamic_cast<TCGWinControl*>(child.Get());
    if (!container || container->Parent() != this || !container->Visible() || !container->Enabled()) continue;
    char16_t copy = Key;
    container->KeyPress(copy);
    if (!self) return;
  }
  TWinControl::KeyPress(Key);
}

// A capture holder inside this container gets the wheel first; a result of 0 means it was not
// used, and the normal search from here follows.
void TCGWinControl::MouseWheelHandler(TMessage& AMessage) {
  const TComponentRef<TCGWinControl> self(this);
  TControl* capture = GetCaptureControl();
  if (capture && capture != this && capture->IsInside(this))
    AMessage.Result = capture->Perform(CM_MOUSEWHEEL, AMessage.WParam, AMessage.LParam);
  if (self && AMessage.Result == 0) AMessage.Result = Perform(CM_MOUSEWHEEL, AMessage.WParam, AMessage.LParam);
}

void TCGWinControl::Dispatch(TMessage& AMessage) {
  const TComponentRef<TCGWinControl> self(this);
  switch (AMessage.Msg) {
    case CM_BORDERCHANGED:
      Invalidate();
      return;
    case CM_BORDERSIZECHANGED: {
      TAlignSuspension suspended(*this);
      if (FBorder && ParamObject<TCGBorderTemplate>(AMessage.WParam) == FBorder)
        GrowPadding(Padding(), FBorder->BorderSize() - static_cast<std::int32_t>(AMessage.LParam));
      for (const auto& child : Snapshot(*this))
        if (TControl* c = child.Get()) c->Perform(AMessage.Msg, AMessage.WParam, AMessage.LParam);
      return;
    }
    case CM_COMPONENTDESTROYING: {
      const auto* component = ParamObject<TComponent>(AMessage.WParam);
      if (FBorder && component == BorderComponent(FBorder)) SetBorder(nullptr);
      // One component may be both border and font, so both are checked; the reference is tested
      // because dropping the border runs other code first.
      if (self && FFontGenerator && component == static_cast<TComponent*>(FFontGenerator)) ChangeFontGenerator(nullptr);
      return;
    }
    case CM_ENABLEDCHANGED:
    case CM_PARENTSTATECHANGED:
      NotifyChildren(CM_PARENTSTATECHANGED);
      return;
    // TCGWinControl::Invalidate does not ask for visibility, so hiding a container repaints the
    // area it covered just as showing it does.
    case CM_VISIBLECHANGED:
      NotifyChildren(CM_PARENTSTATECHANGED);
      if (self) Invalidate();
      return;
    case CM_SHOWINGCHANGED:
      return;
    case CM_REPEATTIMER:
      for (const auto& child : Snapshot(*this)) {
        TControl* c = child.Get();
        if (c && c->Parent() == this && c->Enabled() && c->Visible()) c->Perform(CM_REPEATTIMER, 0, 0);
        if (!self) return;
      }
      return;
    // The font travels down step by step: ChangeFontGenerator tells the children in turn. The
    // spread stops at a container with its own font or one that already uses the parent's.
    case CM_PARENTFONTCHANGED:
      if (FParentFont) {
        const auto* parent = dynamic_cast<const TCGWinControl*>(Parent());
        TCGScene* scene = GetScene();
        TCGFontGenerator* font = parent ? parent->Font() : (scene ? scene->Font() : nullptr);
        if (font != FFontGenerator) ChangeFontGenerator(font);
      }
      return;
    // The enter is first reported upward with this container as LParam, and each container above
    // records the child through which the mouse came in. Those records are what a later leave
    // follows back down. A non-zero LParam is only such a report, so OnMouseEnter is not called
    // for it.
    case CM_MOUSEENTER:
      if (Parent()) Parent()->Perform(CM_MOUSEENTER, 0, ObjectParam<TControl>(this));
      if (!self) return;
      if (AMessage.LParam != 0) {
        SetMouseControl(ParamObject<TControl>(AMessage.LParam));
        FMouseInside = true;
      } else if (OnMouseEnter) {
        OnMouseEnter(this);
      }
      return;
    case CM_MOUSELEAVE:
      if (Parent()) Parent()->Perform(CM_MOUSELEAVE, 0, ObjectParam<TControl>(this));
      // A non-zero LParam reports a child's leave: the mouse may still be over this container, so
      // its own hover state stays.
      if (!self || AMessage.LParam != 0) return;
      ProcessMouseLocalLeave();
      if (self && OnMouseLeave) OnMouseLeave(this);
      return;
    // Tries the nested container under the mouse, then a leaf, then its own handler, stopping at
    // the first non-zero result. For a container at (10, 20) a received (50, 60) becomes (40, 40);
    // with a scroll shift of (0, -100) the children are searched at (40, 140).
    case CM_MOUSEWHEEL: {
      // The position comes in the parent's client coordinates (the scene's are its own).
      const TPoint received = MessagePos(AMessage);
      const TPoint pos = GetScene() == this ? received : received - TPoint(Left(), Top());
      SetMessagePos(AMessage, pos);
      AMessage.Result = 0;
      // Children stand at their scrolled places.
      const TPoint content = pos - ScrollShift();
      if (TCGWinControl* child = WinControlAtPos(content, false))
        AMessage.Result = child->Perform(CM_MOUSEWHEEL, AMessage.WParam, PointToLParam(content));
      if (!self) return;
      if (AMessage.Result == 0)
        if (TControl* leaf = ControlAtPos(content, false))
          AMessage.Result = leaf->Perform(CM_MOUSEWHEEL, AMessage.WParam, PointToLParam(content));
      if (!self) return;
      if (AMessage.Result == 0 && DoMouseWheel(MessageShift(AMessage), WheelDelta(AMessage), pos)) AMessage.Result = 1;
      // The caller goes on using the same message, so its position is put back in the coordinates
      // it came in.
      if (self) SetMessagePos(AMessage, received);
      return;
    }
    // Clipboard commands belong to the scene, which passes them to its key control. The test
    // against this keeps a scene from sending the message to itself without end.
    case WM_COPY:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      if (TCGScene* scene = GetScene(); scene && scene != this)
        AMessage.Result = scene->Perform(AMessage.Msg, AMessage.WParam, AMessage.LParam);
      return;
    // A container has no window to paint; it is drawn from the scene's Paint.
    case WM_PAINT:
      AMessage.Result = 0;
      return;
    case WM_ERASEBKGND:
      // A result of 1 reports the background as erased, so nothing is filled in before the scene
      // draws.
      AMessage.Result = 1;
      return;
    case WM_MOUSELEAVE:
      ProcessMouseLeave();
      return;
    default:
      TWinControl::Dispatch(AMessage);
  }
}

// ---------------------------------------------------------------------------------------
TCGScene::TCGScene(TComponent* AOwner) : TCGWinControl(AOwner), FTimer(std::make_unique<TTimer>()) {
  SetParentFont(false);
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque, csReplicatable, csPannable, csGestures});
  FTimer->SetInterval(200);
  FTimer->OnTimer = [this] { DoRepeatTimer(); };
  UpdateTimer();
}

TCGScene::~TCGScene() {
  Destroying();
  // Queued releases are dropped uncalled from here on (their references go with them).
  try {
    DestroyHandle();
  } catch (...) {
    // A destructor cannot report; the program tears the context down itself before.
  }
  FToFreeContextList.clear();
  FTimer.reset();
}

// Creates window and context together and does nothing if the window is there. The context flag is
// set last, so Paint draws nothing while subscribers and OnCreateContext are still setting up
// their resources.
void TCGScene::HandleNeeded() {
  if (FWindow) return;
  TWindowParams params;
  params.Title = Text();
  params.Width = Width();
  params.Height = Height();
  params.Visible = Visible();
  FWindow = Platform().CreateWindow(params);
  FWindow->OnEvent = [this](const TPlatformEvent& AEvent) { HandleEvent(AEvent); };
  std::unique_ptr<TCGContextBase> context = GetContextClass()();
  try {
    context->CreateContext(FWindow.get());
  } catch (...) {
    // A window without a context would make the next call return at the first line; dropping it
    // lets that call start over.
    FWindow.reset();
    throw;
  }
  FContext = std::move(context);
  const TComponentRef<TCGScene> self(this);
  // Works on a copy, because a callback may subscribe or unsubscribe and so change the list being
  // walked.
  const auto subscribers = FContextEventList;
  for (const auto& [subscriber, callback] : subscribers) {
    callback(FContext.get(), true);
    if (!self) return;
  }
  if (OnCreateContext) OnCreateContext(this);
  if (!self) return;
  FIsContextInitialized = true;
  UpdateTimer();
}

// The context goes before the window it was created on. An error in freeing is held back until the
// window is gone too, then passed on.
void TCGScene::DestroyHandle() {
  if (!FWindow) return;
  std::exception_ptr error;
  try {
    DoFreeContext();
  } catch (...) {
    error = std::current_exception();
  }
  FWindow.reset();
  UpdateTimer();
  if (error) std::rethrow_exception(error);
}

bool TCGScene::IsRenderingContextAvailable() const {
  return FIsContextInitialized && FContext && FContext->IsContextCreated();
}

void TCGScene::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) {
  TCGWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (FWindow && FWindow->ClientSize() != TSize(Width(), Height())) {
    // Resizing the window can send back a resize event; the flag makes HandleEvent ignore it, so
    // it does not call SetBounds again from inside this call.
    FResizingWindow = true;
    FWindow->SetClientSize(Width(), Height());
    FResizingWindow = false;
  }
}

void TCGScene::Invalidate() { Perform(CM_INVALIDATE, 0, 0); }

// Draws a whole frame: clear, OnPaint, background, children, border. The scene draws its
// background and border here from its client rectangle instead of through Render. Without a ready
// context it does nothing.
void TCGScene::Paint() {
  if (!IsRenderingContextAvailable()) return;
  TCGContextBase* context = FContext.get();
  context->Activate();
  context->SetViewPort(GetClientRect());
  context->PrepareNewFrame(FClearMask, TColor4f::Create(Color(), FClearAlpha));
  const TComponentRef<TCGScene> self(this);
  if (OnPaint) OnPaint(this);
  if (!self) return;
  if (TGeneric2DObject* background = Background()) {
    TRect r = GetClientRect();
    AdjustClientRect(r);
    BackgroundController().InitializeContext();
    background->DrawWithSize(r.TopLeft(), r.Size());
  }
  RenderChild(context);
  if (!self) return;
  if (TCGBorderTemplate* border = Border()) border->DoRender(context, GetClientRect());
  // Resources replaced while drawing are released here, when the frame no longer needs them and
  // the context is still active.
  QueueFreeContext();
  // Handlers run above may have destroyed the scene or its context, so both are checked before the
  // buffers are swapped.
  if (!self || !FContext) return;
  if (FDoubleBuffered) FWindow->SwapBuffers();
  FContext->Deactivate();
}

void TCGScene::AddToFreeContext(TFreeContextEvent Value) { FToFreeContextList.push_back(std::move(Value)); }

void TCGScene::QueueFreeContext() {
  // Releases queued while these run wait for the next run.
  std::vector<TFreeContextEvent> list;
  list.swap(FToFreeContextList);
  // One failing release must not keep the others from running: the first error is kept and thrown
  // on after the list is done.
  std::exception_ptr error;
  for (auto& release : list) {
    try {
      release(FContext.get());
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  if (error) std::rethrow_exception(error);
}

// One entry per subscriber: a second call with the same key is ignored and the first callback
// stays. The callback gets true after the context is created and false before it is freed;
// subscribing while a context exists does not call it.
void TCGScene::SubscribeToContext(const void* ASubscriber, TCustomContextEvent ACallBack) {
  const bool present = std::any_of(FContextEventList.begin(), FContextEventList.end(),
                                   [&](const auto& entry) { return entry.first == ASubscriber; });
  if (!present) FContextEventList.emplace_back(ASubscriber, std::move(ACallBack));
}

void TCGScene::UnsubscribeToContext(const void* ASubscriber) {
  std::erase_if(FContextEventList, [&](const auto& entry) { return entry.first == ASubscriber; });
}

// The queue is run last because subscribers and controls may add releases to it while they free
// their own resources.
void TCGScene::FreeContext(TCGContextBase* Context) {
  const auto subscribers = FContextEventList;
  for (const auto& [subscriber, callback] : subscribers) callback(Context, false);
  TCGWinControl::FreeContext(Context);
  QueueFreeContext();
}

void TCGScene::DoFreeContext() {
  if (!FContext) return;
  std::exception_ptr error;
  try {
    if (IsRenderingContextAvailable()) {
      // Cleared before the callbacks run, so code called from them sees the context as unavailable
      // and a nested Paint returns at once.
      FIsContextInitialized = false;
      FContext->Activate();
      FreeContext(FContext.get());
    }
  } catch (...) {
    error = std::current_exception();
  }
  FIsContextInitialized = false;
  try {
    FContext->DestroyContext();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  // Reached whether or not the steps above failed, so no half-freed context stays behind; the
  // first error is then passed on.
  FContext.reset();
  if (error) std::rethrow_exception(error);
}

// The field is cleared before DoLostFocus, so a handler that asks sees no key control and a nested
// call does not notify the old one twice. The new control is held by reference because that
// handler may destroy it, and then the field ends up null.
void TCGScene::SetKeyControl(TCGControl* AControl) {
  if (AControl == FKeyControl.Get()) return;
  const TComponentRef<TCGControl> next(AControl);
  TCGControl* previous = FKeyControl.Get();
  FKeyControl = nullptr;
  if (previous) previous->DoLostFocus();
  FKeyControl = next.Get();
}

// Gives up capture, key control and hover together, then marks the last press as cut, so that
// DropsButton can discard a quick second press at the same place.
void TCGScene::ResetCapture() {
  const TComponentRef<TCGScene> self(this);
  CancelCaptureInside(this);
  if (!self) return;
  if (FWindow) FWindow->SetCapture(GetCaptureControl() != nullptr);
  SetKeyControl(nullptr);
  // What the last press reached may be gone: a quick second press there meant the same thing.
  FLastPress.Cut = FLastPress.Msg != 0;
  // The mouse rests where it was, but what lies under it may be covered now: left at once, a
  // hover's tooltip or hint does not stay under the new top, and the next move enters it.
  ProcessMouseLocalLeave();
}

// While RouteMouse carries an event with a time, this is that event's time; otherwise it is the
// current tick count.
std::uint32_t TCGScene::InputTime() const { return FInputTime.value_or(GetTickCount()); }

// Ticks from the earlier to the later time, with a slightly reversed order counted as 0. From 5000
// to 4990 the unsigned difference is 4294967286, which would look like weeks; being within 1000 of
// the top of the range, it gives 0.
std::uint32_t TCGScene::InputTimeBetween(std::uint32_t AEarlier, std::uint32_t ALater) {
  // A second is far more than the clocks' reads differ by, and far less than the counter's half.
  constexpr std::uint32_t kSlack = 1000;
  const std::uint32_t elapsed = TicksSince(AEarlier, ALater);
  return elapsed > ~std::uint32_t{0} - kSlack ? 0 : elapsed;
}

// Decides whether a button message is thrown away. With a double-click time of 500, a press at
// 1000 that leads to ResetCapture and a second press of the same button at 1200 on the same spot:
// the second is dropped.
bool TCGScene::DropsButton(std::uint32_t AMsg, TPoint APos, std::uint32_t ATime) {
  if (IsButtonUpMessage(AMsg)) {
    // The release that belongs to a dropped press is dropped as well, so no control sees a release
    // without its press.
    if (AMsg != FDroppedRelease) return false;
    FDroppedRelease = 0;
    return true;
  }
  // The second click of a double click whose first click opened or closed a screen would act on
  // the screen that appeared under the pointer.
  const bool drop = FLastPress.Cut && AMsg == FLastPress.Msg &&
                    InputTimeBetween(FLastPress.Tick, ATime) < Platform().DoubleClickTime() &&
                    std::abs(APos.X - FLastPress.Pos.X) <= kDoubleClickRadius &&
                    std::abs(APos.Y - FLastPress.Pos.Y) <= kDoubleClickRadius;
  // A dropped press is recorded too, but with Cut false, so a third quick press gets through
  // unless another ResetCapture comes between.
  FLastPress = {AMsg, ATime, APos, false};
  FDroppedRelease = drop ? AMsg + 1 : 0;
  return drop;
}

// Turns the second press of a double click into the double-click message, which lies 2 above the
// press, with the release 1 above it. For the left button: press 0x201 is stored, release 0x202
// replaces it, and a press in time on the same control returns 0x203. The release after that no
// longer matches and clears the control, so a third press is a plain one.
std::uint32_t TCGScene::TransformMouseEvent(std::uint32_t AMsg, TControl* AControl) {
  // The presses' own times: a press handled late, after a long first click, still makes a
  // double click when the player made one.
  const std::uint32_t now = InputTime();
  if (IsButtonDownMessage(AMsg)) {
    // Elapsed time, so the wrap of the tick counter does not matter.
    if (AControl == FLastMouseControl.Get() && FLastMouseClickMessage == AMsg + 1 &&
        InputTimeBetween(FLastMouseTime, now) < Platform().DoubleClickTime())
      return AMsg + 2;
    FLastMouseClickMessage = AMsg;
    FLastMouseControl = AControl;
    FLastMouseTime = now;
    return AMsg;
  }
  if (IsButtonUpMessage(AMsg)) {
    if (AControl == FLastMouseControl.Get() && AMsg == FLastMouseClickMessage + 1) FLastMouseClickMessage = AMsg;
    else FLastMouseControl = nullptr;
  }
  return AMsg;
}

// A control with several inline parts judges double clicks itself, since two presses on the same
// control may hit different parts. The first message after coming from another control resets its
// state and passes unchanged.
std::uint32_t TCGScene::TransformMouseEvent(const TMessage& AMessage, TCGControl* AControl) {
  if (!AControl->IsMultyControl()) return TransformMouseEvent(AMessage.Msg, static_cast<TControl*>(AControl));
  if (FLastMouseControl.Get() == AControl) return AControl->TransformInlineMouseEvent(AMessage);
  FLastMouseControl = AControl;
  AControl->ResetInlineMouseEvent();
  return AMessage.Msg;
}

void TCGScene::UpdateCursor() {
  // During a capture the cursor is left as it is, whatever the mouse passes over.
  if (!FWindow || GetCaptureControl()) return;
  const TCursor cursor = CursorAt(FWindow->CursorPos());
  FWindow->SetCursor(cursor == crDefault ? crArrow : cursor);
}

std::uint32_t TCGScene::RepeatTimer() const { return FTimer->Interval(); }

void TCGScene::SetRepeatTimer(std::uint32_t Value) { FTimer->SetInterval(Value); }

void TCGScene::UpdateTimer() {
  if (FTimer) FTimer->SetEnabled(Visible() && !ComponentState().Contains(csDesigning));
}

void TCGScene::DoRepeatTimer() {
  const TComponentRef<TCGScene> self(this);
  Perform(CM_REPEATTIMER, 0, 0);
  if (self && OnRepeatTimer) OnRepeatTimer(this);
}

void TCGScene::RequestMouseLeave() {
  if (FWindow) FWindow->TrackMouseLeave();
}

// Drops the scene's pointers to a control that leaves, and to anything inside it, so that neither
// the double-click check nor key input goes on using it.
void TCGScene::ReleaseRecordsOf(TControl* AControl, bool ARemoved) {
  const TComponentRef<TCGScene> self(this);
  TCGWinControl::ReleaseRecordsOf(AControl, ARemoved);
  if (!self) return;
  if (TControl* last = FLastMouseControl.Get(); last && last->IsInside(AControl)) FLastMouseControl = nullptr;
  if (TCGControl* key = FKeyControl.Get(); key && key->IsInside(AControl)) {
    // A control on its way out hears nothing more.
    if (key->ComponentState().Contains(csDestroying)) FKeyControl = nullptr;
    else SetKeyControl(nullptr);
  }
}

namespace {

// The keys a window acts on (confirm, back); no input control uses them for itself.
bool IsWindowKey(std::uint16_t AKey) { return AKey == VK_RETURN || AKey == VK_ESCAPE; }

}  // namespace

// The key control gets the key first. Enter and Esc may travel on to the containers, other keys
// stay with it, and clipboard shortcuts become messages to the scene. Without a key control the
// key goes to the whole tree.
void TCGScene::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  const std::uint16_t pressed = Key;
  // A new press starts afresh: a mark left from an earlier press whose release did not arrive
  // would swallow this one's release.
  std::erase(FTakenKeys, pressed);
  TCGControl* key = FKeyControl.Get();
  if (!key) {
    TCGWinControl::KeyDown(Key, Shift);
    return;
  }
  const TComponentRef<TCGScene> self(this);
  key->KeyDown(Key, Shift);
  if (!self) return;
  if (IsWindowKey(pressed)) {
    // Enter and Esc go on to the windows unless the control's own handler took them (the key
    // set to 0); then their release is the control's too.
    if (Key == pressed)
      TCGWinControl::KeyDown(Key, Shift);
    else
      FTakenKeys.push_back(pressed);
    return;
  }
  // The modifiers must match exactly, so Ctrl+Shift+C is not a copy. Key is read after the
  // control's handler, so a handler that sets it to 0 also prevents the shortcut.
  if (Shift == TShiftState{ssCtrl}) {
    if (Key == 'C' || Key == VK_INSERT) Perform(WM_COPY, 0, 0);
    else if (Key == 'V') Perform(WM_PASTE, 0, 0);
    else if (Key == 'X') Perform(WM_CUT, 0, 0);
  } else if (Shift == TShiftState{ssShift}) {
    if (Key == VK_INSERT) Perform(WM_PASTE, 0, 0);
    else if (Key == VK_DELETE) Perform(WM_CUT, 0, 0);
  }
}

void TCGScene::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  const std::uint16_t released = Key;
  // The mark is removed even if the key control has gone since the press, so the release of a key
  // it took does not reach the containers.
  const bool taken = std::erase(FTakenKeys, released) > 0;
  TCGControl* key = FKeyControl.Get();
  if (!key) {
    if (!taken) TCGWinControl::KeyUp(Key, Shift);
    return;
  }
  const TComponentRef<TCGScene> self(this);
  key->KeyUp(Key, Shift);
  if (self && !taken && IsWindowKey(released) && Key == released) TCGWinControl::KeyUp(Key, Shift);
}

void TCGScene::KeyPress(char16_t& Key) {
  const char16_t typed = Key;
  // Works because Enter and Esc have the same values as key and as character, 13 and 27. The mark
  // is only looked up here, not removed, as the release still needs it.
  const bool taken = std::find(FTakenKeys.begin(), FTakenKeys.end(), typed) != FTakenKeys.end();
  TCGControl* key = FKeyControl.Get();
  if (!key) {
    if (!taken) TCGWinControl::KeyPress(Key);
    return;
  }
  const TComponentRef<TCGScene> self(this);
  key->KeyPress(Key);
  // Enter and Esc type their control characters, which follow their keys.
  if (self && !taken && IsWindowKey(typed) && Key == typed) TCGWinControl::KeyPress(Key);
}

void TCGScene::Dispatch(TMessage& AMessage) {
  const TComponentRef<TCGScene> self(this);
  switch (AMessage.Msg) {
    case WM_PAINT:
      Paint();
      AMessage.Result = 0;
      return;
    case CM_INVALIDATE:
      // A non-zero WParam is ignored; TCGScene::Invalidate sends 0, and without a window there is
      // nothing to repaint.
      if (FWindow && AMessage.WParam == 0) FWindow->Invalidate();
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      TCGWinControl::Dispatch(AMessage);
      if (self && AMessage.LParam == 0) FMouseInControl = AMessage.Msg == CM_MOUSEENTER;
      return;
    case CM_VISIBLECHANGED:
      if (FWindow) FWindow->SetVisible(Visible());
      UpdateTimer();
      TCGWinControl::Dispatch(AMessage);
      return;
    case CM_SHOWINGCHANGED:
      if (FWindow) FWindow->SetVisible(Visible());
      return;
    case CM_PARENTFONTCHANGED:
      return;  // the scene keeps its own font
    case CM_TEXTCHANGED:
      if (FWindow) FWindow->SetTitle(Text());
      return;
    case WM_COPY:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      // Containers forward their clipboard messages here, so this is where they reach the control
      // that has the keys; without one the message has no effect.
      if (TCGControl* key = FKeyControl.Get()) AMessage.Result = key->Perform(AMessage.Msg, AMessage.WParam, AMessage.LParam);
      return;
    default:
      TCGWinControl::Dispatch(AMessage);
  }
}

namespace {

std::uint32_t ButtonMessage(TMouseButton AButton, bool ADown) {
  switch (AButton) {
    case mbLeft: return ADown ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case mbRight: return ADown ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case mbMiddle: return ADown ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    // Both extra buttons share one message; HandleEvent tells them apart in WParam.
    default: return ADown ? WM_XBUTTONDOWN : WM_XBUTTONUP;
  }
}

}  // namespace

// The entry point for the platform window's events. A disabled scene ignores mouse buttons, moves,
// wheel and keys, but still handles leaving, resizing, painting and closing.
void TCGScene::HandleEvent(const TPlatformEvent& AEvent) {
  TMessage message;
  switch (AEvent.Kind) {
    case pekMouseMove:
    case pekMouseDown:
    case pekMouseUp:
      if (!Enabled()) return;
      message.Msg = AEvent.Kind == pekMouseMove ? WM_MOUSEMOVE : ButtonMessage(AEvent.Button, AEvent.Kind == pekMouseDown);
      message.WParam = AEvent.Shift.Bits();
      // The number of the extra button goes into the high word, as X button messages carry it:
      // 0x10000 for the first and 0x20000 for the second, above the shift bits.
      if (AEvent.Button == mbExtra1 || AEvent.Button == mbExtra2)
        message.WParam |= static_cast<std::intptr_t>(AEvent.Button == mbExtra1 ? 1 : 2) << 16;
      message.LParam = PointToLParam(AEvent.Pos);
      // Filtered before routing, so a dropped press changes neither the hover nor the double-click
      // state.
      if (AEvent.Kind != pekMouseMove && DropsButton(message.Msg, AEvent.Pos, AEvent.Time)) return;
      RouteMouse(message, AEvent.Time);
      return;
    case pekMouseWheel:
    case pekMouseHWheel:
      if (!Enabled()) return;
      message.Msg = AEvent.Kind == pekMouseWheel ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL;
      message.WParam = WheelWParam(AEvent.Shift, AEvent.WheelDelta);
      message.LParam = PointToLParam(AEvent.Pos);
      RouteMouse(message);
      return;
    case pekMouseLeave:
      Perform(WM_MOUSELEAVE, 0, 0);
      return;
    case pekKeyDown:
    case pekKeyUp:
      if (!Enabled()) return;
      Perform(AEvent.Kind == pekKeyDown ? WM_KEYDOWN : WM_KEYUP, AEvent.Key, AEvent.Shift.Bits());
      return;
    case pekChar:
      if (!Enabled()) return;
      Perform(WM_CHAR, AEvent.Char, AEvent.Shift.Bits());
      return;
    case pekResize:
      // Size changes made by SetBounds itself are left out; only those from outside are taken over
      // as the scene's new bounds.
      if (!FResizingWindow) SetBounds(Left(), Top(), AEvent.Size.cx, AEvent.Size.cy);
      return;
    case pekPaint:
      Perform(WM_PAINT, 0, 0);
      return;
    case pekClose:
      // Closing is left to the handler: the window is not destroyed here.
      if (OnClose) OnClose(this);
      return;
    case pekFocus:
      return;
    case pekFrame:
      if (OnFrameChanged) OnFrameChanged(this);
      return;
  }
}

void TCGScene::RouteMouse(TMessage& AMessage, std::optional<std::uint32_t> ATime) {
  const TComponentRef<TCGScene> self(this);
  // The input's own time while it goes down the tree; a nested loop that a handler runs routes
  // its own input meanwhile.
  const std::optional<std::uint32_t> outer = std::exchange(FInputTime, ATime);
  try {
    TControl* capture = GetCaptureControl();
    if (capture && capture->IsInside(this)) {
      // Straight to the container whose window holds the capture, in scene coordinates.
      TWinControl* host = dynamic_cast<TWinControl*>(capture);
      if (!host) host = capture->Parent();
      if (host) host->WndProc(AMessage);
    } else {
      WndProc(AMessage);
    }
  } catch (...) {
    // The time is put back on an exception as well, or later calls to InputTime would return that
    // of an event long past; a destroyed scene must not be written to.
    if (self) FInputTime = outer;
    throw;
  }
  if (!self) return;
  FInputTime = outer;
  if (!FWindow) return;
  // Handlers may have taken or released the capture, so the window's capture is brought in line
  // after each routed message.
  FWindow->SetCapture(GetCaptureControl() != nullptr);
  if (AMessage.Msg == WM_MOUSEMOVE) UpdateCursor();
}

/*
 * Shows captions, either as text that sizes or scrolls itself or as the caption over a button
 * picture chosen by state. Both controls create their text object late, in EnsureTextReady,
 * because a text needs a font. In the label, AdjustSize measures the text and either resizes the
 * control or passes the measured extent to FFit, whose callback DoRealign refits the bars. In the
 * button, mouse messages set FState, ChosenHolder turns it into a picture slot, and DoRender draws
 * that slot below the caption. Inherited calls can run handlers that destroy the control, hence
 * the TComponentRef checks after them.
 */
#include "CustomGraphicVCL/CGLabels.h"

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/SceneComponents.h"

TCGLabel::TCGLabel(TComponent* AOwner) : TControlWithFont(AOwner) {
  FOptions.RepeatDelay = 1000;
  FOptions.IsRelative = true;
  FOptions.FloatOffset = 0.1f;
  FFit.DoRealign = [this] { DoRealign(); };
  // Automatic scrolling moves the text between frames.
  FScrollBars.SetOnScrollOffsetChanged([this](TSrollStatus*) { Invalidate(); });
  SetAutoSize(true);
}

TCGLabel::~TCGLabel() {
  Destroying();
  FreeText(FText);
  FScrollBars.SetTemplate(FScrollBars.Vertical, nullptr, this);
  FScrollBars.SetTemplate(FScrollBars.Horizontal, nullptr, this);
}

// Callers must test the result: without a font no text object exists, and the caption waits in the
// control until a later call finds a font. The new object takes the layout, alignment and wrapping
// stored by the setters, which is why those store their value even when FText is null.
bool TCGLabel::EnsureTextReady() {
  if (FText) return true;
  if (!Font()) return false;
  FText = NewTextObject(Caption(), FLayout, FAlignment, FWordWrap);
  return true;
}

void TCGLabel::SetLayout(TTextLayout Value) {
  FLayout = Value;
  if (FText) FText->SetLayout(Value);
  Invalidate();
}

void TCGLabel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  if (FText) FText->SetAlignment(Value);
  Invalidate();
}

void TCGLabel::SetWordWrap(bool Value) {
  FWordWrap = Value;
  if (FText) FText->SetWordWrap(Value);
  AdjustSize();
  Invalidate();
}

void TCGLabel::SetVerticalScrollBar(TCGScrollBarTemplate* Value) {
  if (FScrollBars.SetTemplate(FScrollBars.Vertical, Value, this)) FFit.RequestRealign();
}

void TCGLabel::SetHorizontalScrollBar(TCGScrollBarTemplate* Value) {
  if (FScrollBars.SetTemplate(FScrollBars.Horizontal, Value, this)) FFit.RequestRealign();
}

void TCGLabel::SetVerticalOffset(std::int32_t Value) {
  // DoVericalOffset takes a distance signed like a wheel delta, where a negative value scrolls
  // down. Going from offset 30 to 50 therefore passes -20. The horizontal setter below uses
  // DoOffset, which takes the opposite sign.
  FScrollBars.DoVericalOffset(VerticalOffset() - Value);
  Invalidate();
}

void TCGLabel::SetHorizontalOffset(std::int32_t Value) {
  if (FScrollBars.Horizontal.Enabled) FScrollBars.Horizontal.ScrollStatus.DoOffset(Value - HorizontalOffset());
  Invalidate();
}

void TCGLabel::SetAutoScroll(bool Value) {
  if (Value == FAutoScroll) return;
  FAutoScroll = Value;
  // Switching off leaves the text where it is; PingPong then no longer turns the direction.
  // Switching on starts both axes towards their ends.
  if (!Value) return;
  FScrollBars.Vertical.AutoScrollDown();
  FScrollBars.Horizontal.AutoScrollDown();
}

TRect TCGLabel::GetScrollRect() const {
  TRect r = GetClientRect();
  TCGControl::AdjustClientRect(r);
  return r;
}

void TCGLabel::DoRealign() {
  FScrollBars.ReAlign(GetScrollRect(), FFit.ActualWidth, FFit.ActualHeight);
  FFit.ScrollRealignNeeded = false;
}

// On entry R is the space available, on return the rectangle the text takes. With a left padding
// of 4, a top padding of 2 and a text of 100 by 20, R becomes (4, 2, 104, 22). Without a text
// object R stays as it was, so AdjustSize falls back on the client size.
void TCGLabel::CalcTextInRect(TRect& R) {
  if (!FText) return;
  TCGControl::AdjustClientRect(R);
  FText->SetMaxWidth(R.Width());
  const TPoint size = FText->CalculateSize();
  R = TRect(Padding().Left(), Padding().Top(), Padding().Left() + size.X, Padding().Top() + size.Y);
}

void TCGLabel::AdjustSize() {
  if (ComponentState().Contains(csLoading)) return;
  TRect r = GetClientRect();
  if (FText) FText->SetMaxWidth(r.Width());
  CalcTextInRect(r);
  if (AutoSize()) {
    std::int32_t width = r.Right;
    // A wrapping label never gets narrower: its width decides where the text wraps.
    if (FWordWrap && width < Width()) width = Width();
    // Right-justified text keeps its right edge in place: at Left 10 and Width 100, a new width of
    // 60 moves Left to 50, and the edge stays at 110.
    const std::int32_t left = FAlignment == taRightJustify ? Left() + Width() - width : Left();
    SetBounds(left, Top(), width, r.Bottom);
    return;
  }
  const TComponentRef<TCGLabel> self(this);
  // Both extents are set, perhaps twice, inside one batch, so the bars are not fitted to a
  // half-updated size.
  BeginReAlignScrolls();
  SetActualWidth(r.Width());
  SetActualHeight(r.Height());
  const TCGScrollBarTemplate* vertical = VerticalScrollBar();
  // A vertical bar takes ButtonSize from the width. With a width of 200, a bar of 16 and a text
  // 190 wide, 184 is less than 190, so the text would run under the bar and has to wrap again
  // within 184 less the padding.
  if (FWordWrap && vertical && Width() - vertical->ButtonSize() < FFit.ActualWidth) {
    // Measured again with room for the vertical bar.
    r = TRect(0, 0, Width() - vertical->ButtonSize(), Height());
    CalcTextInRect(r);
    SetActualWidth(r.Width());
    SetActualHeight(r.Height());
  }
  if (self) EndReAlignScrolls();
}

void TCGLabel::FreeContext(TCGContextBase* Context) {
  TControlWithFont::FreeContext(Context);
  if (FText) FText->FreeContext(Context);
}

void TCGLabel::DoRender(TCGContextBase* Context, const TRect& R) {
  if (!Font()) return;
  DropInvalidText(FText, Context);
  const TPoint origin = GetClientRectWithOffset().TopLeft();
  // The bars are drawn before the clip box is pushed, because that box covers just the text area
  // left beside them.
  FScrollBars.DoRender(Context, origin.X, origin.Y);
  TRect r = R;
  FScrollBars.AdjustClientRect(r);
  const TCGScene* scene = GetScene();
  // The clip box is placed by its distance from the bottom of the scene: in a scene 600 high, a
  // rectangle with Bottom 150 starts at 450.
  Context->PushScissor(TScissorRect::Create(r, (scene ? scene->Height() : 0) - r.Bottom));
  try {
    if (EnsureTextReady()) {
      FText->InitContext();
      const TPoint at = r.TopLeft() + FScrollBars.Offset();
      // Scroll offsets count from the top of the text, so a scrolled text is laid out from the
      // top; a centred or bottom layout would shift it a second time.
      const bool scrolling =
          (FAutoScroll && FScrollBars.Vertical.ScrollLength() > 0) || FScrollBars.Vertical.Enabled;
      FText->RenderAs(at.X, at.Y, scrolling ? tlTop : FText->Layout());
    }
  } catch (...) {
    // The clip stack belongs to the context and outlives this call, so it has to be balanced
    // before the exception travels on.
    Context->PopScissor();
    throw;
  }
  Context->PopScissor();
  if (!FText) return;
  // Glyphs that became ready later change the size: resize or refit at the next frame.
  const TPoint size = FText->CalculateSize();
  // The width of a wrapping auto-sized label is left out on purpose: AdjustSize never narrows such
  // a label, so a text narrower than its label would ask for a new fit at every draw.
  const bool differs = AutoSize() ? size.Y != r.Height() || (!FWordWrap && size.X != r.Width())
                                  : size.X != FFit.ActualWidth || size.Y != FFit.ActualHeight;
  if (differs) AdjustSize();
}

void TCGLabel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FScrollBars.MouseDown(Button, Shift, X, Y, FOptions);
  TControlWithFont::MouseDown(Button, Shift, X, Y);
}

void TCGLabel::MouseMove(TShiftState Shift, int X, int Y) {
  FScrollBars.MouseMove(Shift, X, Y);
  TControlWithFont::MouseMove(Shift, X, Y);
}

void TCGLabel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FScrollBars.MouseUp(Button, Shift, X, Y);
  TControlWithFont::MouseUp(Button, Shift, X, Y);
}

bool TCGLabel::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  // Inherited handling goes first, and the bars move when it declines. The wheel is reported as
  // handled in both cases.
  if (TControlWithFont::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  FScrollBars.DoVericalOffset(WheelDelta);
  return true;
}

// Runs once per axis on each repeat tick. RepeatTimer moves the bar; the rest turns the direction
// when an end is reached and resets the arrow of the direction just finished. Between the ends
// nothing is changed, and an axis whose content fits (ScrollLength 0) never turns.
void TCGLabel::PingPong(TScrollBarStatus& ABar) {
  ABar.RepeatTimer(FOptions);
  if (!FAutoScroll || !ABar.ScrollStatus.DoRepeat || ABar.ScrollLength() <= 0) return;
  if (ABar.ScrollOffset() == 0) {
    ABar.AutoScrollDown();
    ABar.ElementState[sbeUp] = sbsDefault;
  } else if (ABar.ScrollOffset() == ABar.ScrollLength()) {
    ABar.AutoScrollUp();
    ABar.ElementState[sbeDown] = sbsDefault;
  }
}

void TCGLabel::Dispatch(TMessage& AMessage) {
  const TComponentRef<TCGLabel> self(this);
  switch (AMessage.Msg) {
    case WM_CANCELMODE:
      FScrollBars.CancelPress();
      TControlWithFont::Dispatch(AMessage);
      return;
    case CM_TEXTCHANGED:
      if (EnsureTextReady()) FText->SetText(Caption());
      // The new caption starts at its beginning. The offsets are written straight into the status
      // before AdjustSize fits the bars to the new extent.
      FScrollBars.Vertical.ScrollStatus.ScrollOffset = 0;
      FScrollBars.Horizontal.ScrollStatus.ScrollOffset = 0;
      AdjustSize();
      if (self) Invalidate();
      return;
    case CM_COLORCHANGED:
      if (FText) FText->SetColor(Color());
      Invalidate();
      return;
    case CM_FONTGENERATORCHANGED:
      TControlWithFont::Dispatch(AMessage);
      if (!self) return;
      FontChangedText(FText, AMessage.WParam == 1);
      AdjustSize();
      return;
    case WM_WINDOWPOSCHANGED:
      if (FText) {
        FText->SetMaxHeight(Height());
        FText->SetMaxWidth(Width());
      }
      // This outer batch keeps the one inside AdjustSize from refitting the bars early. The flag
      // is then set by hand because the view has changed even if the text extent has not.
      BeginReAlignScrolls();
      AdjustSize();
      if (!self) return;
      FFit.ScrollRealignNeeded = true;
      EndReAlignScrolls();
      Invalidate();
      return;
    case CM_REPEATTIMER: {
      TControlWithFont::Dispatch(AMessage);
      if (!self) return;
      // The offsets of both axes are compared around the two steps, so a resting label is not
      // redrawn on each tick.
      const TPoint before = FScrollBars.Offset();
      PingPong(FScrollBars.Vertical);
      PingPong(FScrollBars.Horizontal);
      if (FScrollBars.Offset() != before) Invalidate();
      return;
    }
    case CM_COMPONENTDESTROYING:
      if (FScrollBars.TemplateDestroying(ParamObject<TComponent>(AMessage.WParam), this)) FFit.RequestRealign();
      TControlWithFont::Dispatch(AMessage);
      return;
    default:
      TControlWithFont::Dispatch(AMessage);
  }
}

// ---------------------------------------------------------------------------------------
TCGButton::~TCGButton() {
  Destroying();
  TCGScene* scene = GetScene();
  for (THolder* holder : {&FHoverPicture, &FPressedPicture, &FDefaultPicture, &FDisabledPicture, &FHoverDisabledPicture})
    holder->UpdateValue(nullptr, scene);
  FreeText(FText);
}

// A button caption is centred both ways and wraps; unlike the label, the button has no setters for
// this.
bool TCGButton::EnsureTextReady() {
  if (FText) return true;
  if (!Font()) return false;
  FText = NewTextObject(Caption(), tlCenter, taCenter, true);
  return true;
}

void TCGButton::SetPicture(THolder& AHolder, TCGBilboard* Value) {
  if (AHolder.Value() == Value) return;
  AHolder.UpdateValue(Value, GetScene());
  // The slot shown is announced again at the next draw.
  if (&AHolder == FLastPicture) FLastPicture = nullptr;
}

void TCGButton::FreeContext(TCGContextBase* Context) {
  TControlWithFont::FreeContext(Context);
  for (THolder* holder : {&FHoverPicture, &FPressedPicture, &FDefaultPicture, &FDisabledPicture, &FHoverDisabledPicture})
    holder->FreeContext(Context);
  if (FText) FText->FreeContext(Context);
}

// Each state falls back to a more general picture when its own slot is empty. Hovering over a
// disabled button tries the hover-disabled slot, then the disabled one, then the default. The
// result may still be an empty default slot, in which case DoRender draws the caption alone.
TCGButton::THolder& TCGButton::ChosenHolder() {
  const auto held = [](THolder& AHolder) { return AHolder.Value() != nullptr; };
  switch (FState) {
    case bsDown: return held(FPressedPicture) ? FPressedPicture : FDefaultPicture;
    case bsExclusive:
      if (Enabled()) return held(FHoverPicture) ? FHoverPicture : FDefaultPicture;
      if (held(FHoverDisabledPicture)) return FHoverDisabledPicture;
      return held(FDisabledPicture) ? FDisabledPicture : FDefaultPicture;
    default: return !Enabled() && held(FDisabledPicture) ? FDisabledPicture : FDefaultPicture;
  }
}

void TCGButton::DoRender(TCGContextBase* Context, const TRect& R) {
  if (!Font()) return;
  THolder& holder = ChosenHolder();
  if (TCGBilboard* picture = holder.Value()) {
    holder.InitializeContext();
    if (&holder != FLastPicture) {
      // Recorded before the callback, which therefore runs once per change of slot and not at
      // every draw.
      FLastPicture = &holder;
      const TComponentRef<TCGButton> self(this);
      if (OnRenderingNewPicture) OnRenderingNewPicture(picture);
      if (!self) return;
    }
    picture->DrawBilboard(R, TRect(0, 0, picture->GetWidth(), picture->GetHeight()));
  }
  DropInvalidText(FText, Context);
  if (!EnsureTextReady()) return;
  FText->InitContext();
  FText->Render(R.Left, R.Top);
}

void TCGButton::SetState(TButtonState Value) {
  if (Value == FState) return;
  FState = Value;
  Invalidate();
}

void TCGButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TComponentRef<TCGButton> self(this);
  TControlWithFont::MouseDown(Button, Shift, X, Y);
  // The inherited call comes first because csClicked, read here, tells whether it accepted the
  // press.
  if (self && ControlState().Contains(csClicked)) SetState(bsDown);
}

void TCGButton::MouseMove(TShiftState Shift, int X, int Y) {
  const TComponentRef<TCGButton> self(this);
  TControlWithFont::MouseMove(Shift, X, Y);
  // While the press is held, dragging off the button shows it up and dragging back shows it down
  // again.
  if (self && ControlState().Contains(csClicked)) SetState(GetClientRect().Contains({X, Y}) ? bsDown : bsUp);
}

void TCGButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TComponentRef<TCGButton> self(this);
  TControlWithFont::MouseUp(Button, Shift, X, Y);
  if (!self) return;
  // A finished press ends in the hover state when released over the button, otherwise in the up
  // state. The click handler may have run in the inherited call, so self is tested first.
  if (FState == bsDown && !ControlState().Contains(csClicked))
    SetState(GetClientRect().Contains({X, Y}) ? bsExclusive : bsUp);
  Invalidate();
}

void TCGButton::Dispatch(TMessage& AMessage) {
  const TComponentRef<TCGButton> self(this);
  switch (AMessage.Msg) {
    case CM_TEXTCHANGED:
      if (EnsureTextReady()) FText->SetText(Text());
      AdjustSize();
      if (self) Invalidate();
      return;
    case CM_COLORCHANGED:
      if (FText) FText->SetColor(Color());
      Invalidate();
      return;
    case WM_WINDOWPOSCHANGED:
      if (FText) {
        FText->SetMaxHeight(Height());
        FText->SetMaxWidth(Width());
      }
      Invalidate();
      return;
    case CM_MOUSEENTER:
      TControlWithFont::Dispatch(AMessage);
      // Entering again with the press still held returns to the down picture instead of the hover
      // one.
      if (self && AMessage.LParam == 0) SetState(ControlState().Contains(csClicked) ? bsDown : bsExclusive);
      return;
    case CM_MOUSELEAVE:
      TControlWithFont::Dispatch(AMessage);
      if (self && AMessage.LParam == 0) SetState(bsUp);
      return;
    case WM_CANCELMODE:
      // A cancelled press: up again, and no click.
      TControlWithFont::Dispatch(AMessage);
      if (self) SetState(bsUp);
      return;
    default:
      TControlWithFont::Dispatch(AMessage);
  }
}

#pragma once
// The two controls every screen is built of: a label (sized to its caption, or at a fixed size
// scrolling it by bars, wheel or automatically back and forth) and a picture button.

#include <functional>
#include <memory>

#include "CustomGraphicVCL/CGTextControls.h"
#include "CustomGraphicVCL/ScrollState.h"

class TCGScrollBarTemplate;
class TTextObjectBase;

// A caption. AutoSize (default) fits the label to the text; a fixed-size label scrolls it.
class TCGLabel : public TControlWithFont {
public:
  explicit TCGLabel(TComponent* AOwner);
  ~TCGLabel() override;

  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

  TCGScrollBarTemplate* VerticalScrollBar() const { return FScrollBars.Vertical.Template; }
  void SetVerticalScrollBar(TCGScrollBarTemplate* Value);
  TCGScrollBarTemplate* HorizontalScrollBar() const { return FScrollBars.Horizontal.Template; }
  void SetHorizontalScrollBar(TCGScrollBarTemplate* Value);
  const THVScrolls& ScrollBars() const { return FScrollBars; }
  std::int32_t VerticalOffset() const { return FScrollBars.Vertical.ScrollOffset(); }
  // Clamped; without a vertical bar the same distance moves the horizontal axis.
  void SetVerticalOffset(std::int32_t Value);
  std::int32_t HorizontalOffset() const { return FScrollBars.Horizontal.ScrollOffset(); }
  void SetHorizontalOffset(std::int32_t Value);

  // The laid-out text's size: the content extent of the bars.
  std::int32_t ActualWidth() const { return FFit.ActualWidth; }
  std::int32_t ActualHeight() const { return FFit.ActualHeight; }
  void SetActualWidth(std::int32_t Value) { FFit.SetActualWidth(Value); }
  void SetActualHeight(std::int32_t Value) { FFit.SetActualHeight(Value); }
  // Nested changes refit the bars once, when the outermost batch closes.
  void BeginReAlignScrolls() { FFit.BeginReAlignScrolls(); }
  void EndReAlignScrolls() { FFit.EndReAlignScrolls(); }

  // Scrolls the text to the end and back, resting RepeatDelay at each end.
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value);
  TAutoScrollOptions& Options() { return FOptions; }

  // Makes the caption's text object when there is a font; false without one.
  bool EnsureTextReady();
  TTextObjectBase* TextObject() const { return FText.get(); }
  void AdjustSize() override;
  void FreeContext(TCGContextBase* Context) override;
  void Dispatch(TMessage& AMessage) override;

protected:
  void DoRender(TCGContextBase* Context, const TRect& R) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;

private:
  void DoRealign();
  // The client rectangle less the padding.
  TRect GetScrollRect() const;
  // R becomes the text's rectangle at the padding's top-left.
  void CalcTextInRect(TRect& R);
  void PingPong(TScrollBarStatus& ABar);

  TTextLayout FLayout = tlTop;
  TAlignment FAlignment = taLeftJustify;
  bool FWordWrap = false;
  std::unique_ptr<TTextObjectBase> FText;
  THVScrolls FScrollBars;
  TScrollFit FFit;
  bool FAutoScroll = false;
  TAutoScrollOptions FOptions;
};

using TBilboardNotify = std::function<void(TCGBilboard* ABilboard)>;

// A picture button: the picture follows the state (normal, pressed, hover, disabled), the
// caption is centred over it.
class TCGButton : public TControlWithFont {
public:
  explicit TCGButton(TComponent* AOwner) : TControlWithFont(AOwner) {}
  ~TCGButton() override;

  TCGBilboard* HoverPicture() const { return FHoverPicture.Value(); }
  void SetHoverPicture(TCGBilboard* Value) { SetPicture(FHoverPicture, Value); }
  TCGBilboard* PressedPicture() const { return FPressedPicture.Value(); }
  void SetPressedPicture(TCGBilboard* Value) { SetPicture(FPressedPicture, Value); }
  TCGBilboard* DefaultPicture() const { return FDefaultPicture.Value(); }
  void SetDefaultPicture(TCGBilboard* Value) { SetPicture(FDefaultPicture, Value); }
  TCGBilboard* DisabledPicture() const { return FDisabledPicture.Value(); }
  void SetDisabledPicture(TCGBilboard* Value) { SetPicture(FDisabledPicture, Value); }
  TCGBilboard* HoverDisabledPicture() const { return FHoverDisabledPicture.Value(); }
  void SetHoverDisabledPicture(TCGBilboard* Value) { SetPicture(FHoverDisabledPicture, Value); }

  TButtonState State() const { return FState; }
  // Called when the drawn picture slot changes (or its picture was replaced).
  TBilboardNotify OnRenderingNewPicture;

  bool EnsureTextReady();
  // The caption's text object; null until the button has a font and was drawn or measured.
  TTextObjectBase* TextObject() const { return FText.get(); }
  void FreeContext(TCGContextBase* Context) override;
  void Dispatch(TMessage& AMessage) override;

protected:
  void DoRender(TCGContextBase* Context, const TRect& R) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  using THolder = TContextController<TCGBilboard>;
  void SetPicture(THolder& AHolder, TCGBilboard* Value);
  THolder& ChosenHolder();
  void SetState(TButtonState Value);

  std::unique_ptr<TTextObjectBase> FText;
  THolder FHoverPicture;
  THolder FPressedPicture;
  THolder FDefaultPicture;
  THolder FDisabledPicture;
  THolder FHoverDisabledPicture;
  TButtonState FState = bsUp;
  const THolder* FLastPicture = nullptr;
};

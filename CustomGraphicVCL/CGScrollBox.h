#pragma once
// Scrolling containers: TCGScrollBox shows its children through a clipped view moved by its
// scroll bars; TCGStackPanel packs its children one after another, wrapping into rows or
// columns.

#include <vector>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/ScrollState.h"

class TCGScrollBarTemplate;

// A container whose children are placed up and left by the scroll offsets.
class TCGScrollBox : public TCGWinControl {
public:
  explicit TCGScrollBox(TComponent* AOwner);
  ~TCGScrollBox() override;

  TCGScrollBarTemplate* VerticalScrollBar() const { return FScrollBars.Vertical.Template; }
  void SetVerticalScrollBar(TCGScrollBarTemplate* Value);
  TCGScrollBarTemplate* HorizontalScrollBar() const { return FScrollBars.Horizontal.Template; }
  void SetHorizontalScrollBar(TCGScrollBarTemplate* Value);
  const THVScrolls& ScrollBars() const { return FScrollBars; }
  THVScrolls& ScrollBars() { return FScrollBars; }
  const TAutoScrollOptions& Options() const { return FOptions; }

  TPoint GetClientOffset() const override;
  TPoint GetClientOrigin() const override;
  void Render(TCGContextBase* Context) override;
  // Fits the bars to the visible children's extent.
  void ReAlignScrollBars();
  void Dispatch(TMessage& AMessage) override;

protected:
  void AlignControls(TControl* AControl, TRect& ARect) override;
  void CorrectMouseEvent(TMessage& Message) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // An offset changed: the cursor follows the content, and a new frame.
  virtual void OnScroll(TSrollStatus* AScropStatus);
  TPoint ScrollShift() const override;
  // The client rectangle less the padding.
  TRect PaddedClientRect() const;

private:
  void TemplateChanged();

  THVScrolls FScrollBars;
  TAutoScrollOptions FOptions;
};

// A scroll box that places every child itself: one after another along the main axis
// (horizontal, or vertical with UseVerticalOrientation), wrapping into new rows or columns.
class TCGStackPanel : public TCGScrollBox {
public:
  explicit TCGStackPanel(TComponent* AOwner) : TCGScrollBox(AOwner) {}

  bool Wrap() const { return FWrap; }
  void SetWrap(bool Value) { FWrap = Value; }
  bool UseVerticalOrientation() const { return FUseVerticalOrientation; }
  void SetUseVerticalOrientation(bool Value) { FUseVerticalOrientation = Value; }

protected:
  void AlignControls(TControl* AControl, TRect& ARect) override;

private:
  // One pass over B; true when the cross-axis check found an overflow.
  bool DoAlign(const std::vector<TControl*>& AOrder, TRect B, bool ACheck);

  bool FWrap = true;
  bool FUseVerticalOrientation = false;
  std::vector<TComponentRef<TControl>> FPacked;  // the children the last packing placed
};

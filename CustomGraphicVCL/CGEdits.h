#pragma once
// The single-line editor (caret, selection by mouse or Shift and arrows, horizontal scrolling,
// clipboard, a masked mode for passwords) and the spin edit for whole numbers.
//
// Selection ends count UTF-16 units of the text (Text() itself is UTF-8).

#include <cstdint>
#include <memory>
#include <string>

#include "CustomGraphicVCL/CGTextControls.h"

class TTextObjectBase;
class TUpDownTemplate;

class TCGEdit : public TControlWithInput {
public:
  explicit TCGEdit(TComponent* AOwner);
  ~TCGEdit() override;

  std::int32_t SelStart() const;
  // Moves the selection to Value keeping its length.
  void SetSelStart(std::int32_t Value);
  std::int32_t SelLength() const;
  // Re-anchors the selection at its lower end and sets its length.
  void SetSelLength(std::int32_t Value);
  std::string SelText() const;
  // Replaces the selection; the caret follows the inserted text.
  void SetSelText(const std::string& Value);
  // The whole text, the caret at its end (also Ctrl+A).
  void SelectAll();
  // The two ends: the start and the moving end (the caret).
  const TTextPosition& SelectionStart() const { return FSelStart; }
  const TTextPosition& SelectionEnd() const { return FSelEnd; }
  std::int32_t TextOffset() const { return FTextOffset; }

  TColor SelectionColor() const { return FSelectionColor; }
  void SetSelectionColor(TColor Value);
  // The selection is drawn only while focused.
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // When not 0, the text is shown as this character (one per UTF-16 unit) and cannot be
  // copied or cut: the mode of password fields.
  char16_t PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char16_t Value);

  TNotifyEvent OnChange;

  bool EnsureTextReady();
  TTextObjectBase* TextObject() const { return FText.get(); }
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void FreeContext(TCGContextBase* Context) override;
  void Dispatch(TMessage& AMessage) override;

protected:
  // Fires OnChange.
  virtual void Change();
  void DoRender(TCGContextBase* Context, const TRect& R) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  // The caret position of symbol Index (clamped to the text).
  TTextPosition PositionOf(std::int32_t Index);
  std::u16string Text16() const;

private:
  std::u16string DisplayText() const;
  TTextPosition PositionAt(int X, int Y);
  void DeleteSelection();
  void InsertTyped(const std::u16string& AText);
  // AText as typing would leave it: each character through OnKeyPress, which may replace or
  // drop it, so a paste cannot bring in what the field's filter keeps out.
  std::string FilteredAsTyped(const std::string& AText);
  void MoveCaret(std::int32_t AIndex, TShiftState Shift);
  void FillRect(TContextController<TCGSolidBrush>& ABrush, TColor AColor, TPoint APos, TSize ASize);

  TColor FSelectionColor = clHighlight;
  TContextController<TCGSolidBrush> FSelectionBrush;
  TContextController<TCGSolidBrush> FCursorBrush;
  std::int32_t FTextOffset = 0;
  std::unique_ptr<TTextObjectBase> FText;
  TTextPosition FSelStart;
  TTextPosition FSelEnd;
  bool FHideSelection = true;
  bool FReadOnly = false;
  char16_t FPasswordChar = 0;
  char16_t FPendingHighSurrogate = 0;  // the first half of a character typed in two units
};

// A press held on a spin button.
struct TMouseControlState {
  bool IsDragging = false;
  TRect CurrentRect;           // the pressed area
  TButtonState State = bsUp;   // bsDown while the pointer is over the pressed area

  // Starts a press when R contains the point.
  bool ProcessDown(const TRect& R, std::int32_t X, std::int32_t Y);
  // True when the state changed.
  bool ProcessMove(std::int32_t X, std::int32_t Y);
  // Ends the press; true when it ended inside the pressed area.
  bool ProcessUp(std::int32_t X, std::int32_t Y);
};

// An edit for whole numbers between MinValue and MaxValue, with spin buttons.
class TCGSpinEdit : public TCGEdit {
public:
  explicit TCGSpinEdit(TComponent* AOwner);
  ~TCGSpinEdit() override;

  std::int32_t MinValue() const { return FMinValue; }
  void SetMinValue(std::int32_t Value) { FMinValue = Value; }
  std::int32_t MaxValue() const { return FMaxValue; }
  void SetMaxValue(std::int32_t Value) { FMaxValue = Value; }
  TUpDownTemplate* UpDown() const { return FUpDown; }
  void SetUpDown(TUpDownTemplate* Value);

  // The text as a number; MinValue when it is not one.
  std::int32_t Value() const;
  // Sets the text and selects it whole.
  void SetValue(std::int32_t Value);
  // Steps by Incr within MinValue..MaxValue.
  void IncrementValue(std::int64_t Incr);
  const TMouseControlState& MouseControl() const { return FMouseControl; }

  void KeyPress(char16_t& Key) override;
  void Dispatch(TMessage& AMessage) override;

protected:
  void DoRender(TCGContextBase* Context, const TRect& R) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;

private:
  TRect UpArea() const;
  TRect DownArea() const;
  // True when the text was accepted as it stands.
  bool ValidateText();

  std::int32_t FMinValue = 0;
  TUpDownTemplate* FUpDown = nullptr;
  std::int32_t FMaxValue = 0;
  TMouseControlState FMouseControl;
  bool FUpIsActive = false;
  std::uint32_t FRepeatTimer = 0;
  bool FDoRepeat = false;
};

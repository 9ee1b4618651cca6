/*
 * A single-line text field and a number field with up/down buttons built on it. Typing, deleting,
 * cutting and pasting build a whole new string and hand it to SetText, whose CM_TEXTCHANGED comes
 * back to Dispatch, where the drawn text is renewed, the selection is kept inside it and OnChange
 * runs. Text is stored as UTF-8, but positions count UTF-16 units: FSelStart is the fixed end of
 * the selection, FSelEnd the caret. A handler may destroy the control, so a TComponentRef is
 * checked before members are touched after such calls. The number field puts ValidateText before
 * that path and steps its value on a press, the wheel and CM_REPEATTIMER.
 */
#include "CustomGraphicVCL/CGEdits.h"

#include <algorithm>

#include "CustomGraphicVCL/CGFonts.h"
#include "platform/Window.h"
#include "core/StrUtils.h"

namespace {

bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// Units of the character before / after AIndex: a surrogate pair moves as one.
std::int32_t StepBack(const std::u16string& AText, std::int32_t AIndex) {
  // For "a" followed by a surrogate pair, index 3 gives 2 and index 1 gives 1. At index 0 the
  // answer is still 1, so a caller may get -1 and has to clamp it or check first.
  if (AIndex >= 2 && AIndex <= static_cast<std::int32_t>(AText.size()) && IsLowSurrogate(AText[AIndex - 1]) &&
      IsHighSurrogate(AText[AIndex - 2]))
    return 2;
  return 1;
}

std::int32_t StepForward(const std::u16string& AText, std::int32_t AIndex) {
  // Returns at least 1 even at the end of the text, which keeps the loop in FilteredAsTyped
  // moving; callers that add it to a caret rely on PositionOf to clamp.
  if (AIndex >= 0 && AIndex + 1 < static_cast<std::int32_t>(AText.size()) && IsHighSurrogate(AText[AIndex]) &&
      IsLowSurrogate(AText[AIndex + 1]))
    return 2;
  return 1;
}

// A single line takes no control characters (line breaks, tabs, escapes).
std::string WithoutControlCharacters(const std::string& AText) {
  std::string result;
  for (std::size_t pos = 0; pos < AText.size();) {
    // DecodeUTF8 moves pos past the character it read, so the loop header has no step and a
    // skipped character cannot be read twice.
    const char32_t code = DecodeUTF8(AText, pos);
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) continue;
    AppendUTF8(result, code);
  }
  return result;
}

std::int32_t Length(const std::u16string& AText) { return static_cast<std::int32_t>(AText.size()); }

}  // namespace

TCGEdit::TCGEdit(TComponent* AOwner) : TControlWithInput(AOwner) {
  SetControlStyle({csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
}

TCGEdit::~TCGEdit() {
  Destroying();
  FreeText(FText);
  FSelectionBrush.UpdateValue(nullptr, GetScene());
  FCursorBrush.UpdateValue(nullptr, GetScene());
}

std::u16string TCGEdit::Text16() const { return UTF8ToUTF16(Text()); }

std::u16string TCGEdit::DisplayText() const {
  if (FPasswordChar == 0) return Text16();
  // One mask character per UTF-16 unit, not per visible character, so an index into the real text
  // is also an index into the shown one. A surrogate pair therefore shows as two mask characters.
  return std::u16string(Text16().size(), FPasswordChar);
}

// Makes the text object on first need. Without a font there is nothing to measure with, and
// callers must cope with false.
bool TCGEdit::EnsureTextReady() {
  if (FText) return true;
  if (!Font()) return false;
  FText = NewTextObject(UTF16ToUTF8(DisplayText()), tlCenter, taLeftJustify, false);
  return true;
}

TTextPosition TCGEdit::PositionOf(std::int32_t Index) {
  // Callers may pass an index just outside the text, such as -1 from the Left key at the start;
  // this clamp is what makes that legal.
  Index = std::clamp(Index, 0, Length(Text16()));
  if (EnsureTextReady()) return FText->GetCursorPosition(Index);
  // With no font the index is still recorded, so selection and editing work before anything can be
  // measured.
  return {Index, 0, Index, 0, 0};
}

TTextPosition TCGEdit::PositionAt(int X, int Y) {
  if (!EnsureTextReady()) return {};
  const std::int32_t lineHeight = Font()->LineHeight();
  return FText->GetCursorPosition(X + FTextOffset, Y + (Height() - lineHeight) / 2);
}

// The caret may lie before the fixed end. With FSelStart at 7 and FSelEnd at 3, the selection
// starts at 3 and is 4 units long.
std::int32_t TCGEdit::SelStart() const { return std::min(FSelStart.SymbolPosition, FSelEnd.SymbolPosition); }

std::int32_t TCGEdit::SelLength() const { return std::abs(FSelEnd.SymbolPosition - FSelStart.SymbolPosition); }

std::string TCGEdit::SelText() const {
  const std::u16string text = Text16();
  // substr throws for a start beyond the end, so the start is clamped; a length that is too long
  // is cut by substr itself.
  const auto start = static_cast<std::size_t>(std::clamp(SelStart(), 0, Length(text)));
  return UTF16ToUTF8(text.substr(start, static_cast<std::size_t>(SelLength())));
}

void TCGEdit::SetSelStart(std::int32_t Value) {
  if (Value == SelStart()) return;
  // The length is read before the ends move, so the selection shifts as a whole: start 2 and
  // length 3, moved to 4, covers 4 to 7, or less where the text ends sooner. The caret lands on
  // the upper end.
  const std::int32_t length = SelLength();
  FSelStart = PositionOf(Value);
  FSelEnd = length != 0 ? PositionOf(Value + length) : FSelStart;
  Invalidate();
}

void TCGEdit::SetSelLength(std::int32_t Value) {
  if (Value == SelLength()) return;
  // Puts the fixed end on the lower side first. The new length then counts from SelStart, also for
  // a selection that was dragged backwards.
  if (FSelEnd.SymbolPosition < FSelStart.SymbolPosition) FSelStart = FSelEnd;
  FSelEnd = Value != 0 ? PositionOf(FSelStart.SymbolPosition + Value) : FSelStart;
  Invalidate();
}

void TCGEdit::SetSelText(const std::string& Value) {
  const std::u16string text = Text16(), inserted = UTF8ToUTF16(Value);
  const std::int32_t start = std::clamp(SelStart(), 0, Length(text));
  const std::int32_t end = std::min(start + SelLength(), Length(text));
  const TComponentRef<TCGEdit> self(this);
  SetText(UTF16ToUTF8(text.substr(0, start) + inserted + text.substr(end)));
  if (!self) return;
  // Collapsed first, because SetSelStart would otherwise carry the old length along and select
  // text after the insertion. If a handler shortened the text meanwhile, PositionOf clamps the
  // caret.
  SetSelLength(0);
  SetSelStart(start + Length(inserted));
}

void TCGEdit::SelectAll() {
  FSelStart = PositionOf(0);
  FSelEnd = PositionOf(Length(Text16()));
  Invalidate();
}

void TCGEdit::SetSelectionColor(TColor Value) {
  FSelectionColor = Value;
  TCGSolidBrush* brush = FSelectionBrush.Value();
  // The brush keeps the colour it was made with, so one of another colour is dropped here and
  // FillRect makes it anew at the next draw.
  if (brush && brush->Color4f() != TColor4f::Create(Value, 1.0f)) FSelectionBrush.UpdateValue(nullptr, GetScene());
}

void TCGEdit::SetHideSelection(bool Value) {
  if (Value == FHideSelection) return;
  FHideSelection = Value;
  Invalidate();
}

void TCGEdit::SetPasswordChar(char16_t Value) {
  if (Value == FPasswordChar) return;
  FPasswordChar = Value;
  if (FText) FText->SetText(UTF16ToUTF8(DisplayText()));
  Invalidate();
}

void TCGEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCGEdit::DeleteSelection() {
  const std::u16string text = Text16();
  const std::int32_t start = std::clamp(SelStart(), 0, Length(text));
  const std::int32_t end = std::min(start + SelLength(), Length(text));
  // Collapsed before the text changes, so an OnChange handler already sees the caret where the
  // removed part began.
  FSelStart = FSelEnd = PositionOf(start);
  SetText(UTF16ToUTF8(text.substr(0, start) + text.substr(end)));
}

void TCGEdit::MoveCaret(std::int32_t AIndex, TShiftState Shift) {
  // The index may lie outside the text, since PositionOf clamps it. With Shift the fixed end stays
  // and the selection grows or shrinks; without it the selection collapses onto the caret.
  FSelEnd = PositionOf(AIndex);
  if (!Shift.Contains(ssShift)) FSelStart = FSelEnd;
  Invalidate();
}

void TCGEdit::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  const TComponentRef<TCGEdit> self(this);
  // The base runs first and gets Key by reference, so the text, the caret and the key are looked
  // at only afterwards, as its handlers left them.
  TControlWithInput::KeyDown(Key, Shift);
  if (!self) return;
  const std::u16string text = Text16();
  const std::int32_t caret = FSelEnd.SymbolPosition;
  switch (Key) {
    case VK_BACK:
    case VK_DELETE: {
      // Shift+Delete is the cut the scene sends next: the selection goes to the clipboard.
      if (FReadOnly || (Key == VK_DELETE && Shift == TShiftState{ssShift})) return;
      if (SelLength() > 0) {
        DeleteSelection();
        return;
      }
      std::u16string changed = text;
      if (Key == VK_DELETE) {
        if (caret >= 0 && caret < Length(text)) changed.erase(caret, StepForward(text, caret));
      } else {
        if (caret <= 0 || caret > Length(text)) return;
        const std::int32_t step = StepBack(text, caret);
        changed.erase(caret - step, step);
        // The caret moves before the text shrinks, so OnChange sees the two in agreement. With
        // "abc" and the caret at 2, unit 1 is erased, the caret goes to 1 and the text becomes
        // "ac".
        SetSelStart(caret - step);
        if (!self) return;
      }
      SetText(UTF16ToUTF8(changed));
      return;
    }
    case VK_END: MoveCaret(Length(text), Shift); return;
    case VK_HOME: MoveCaret(0, Shift); return;
    // With a selection and no Shift, the arrows move one character from the caret's end and drop
    // the selection; they do not jump to its edge.
    case VK_LEFT: MoveCaret(caret - StepBack(text, caret), Shift); return;
    case VK_RIGHT: MoveCaret(caret + StepForward(text, caret), Shift); return;
    case 'A':
      // Ctrl+A as in every other field the player knows; the letter itself comes as a character.
      if (Shift == TShiftState{ssCtrl}) SelectAll();
      return;
    default: return;
  }
}

void TCGEdit::InsertTyped(const std::u16string& AText) {
  std::u16string text = Text16();
  const std::int32_t start = std::clamp(SelStart(), 0, Length(text));
  // The typed text replaces the selection; the count is limited to what is left after start.
  text.erase(start, std::min(SelLength(), Length(text) - start));
  const TComponentRef<TCGEdit> self(this);
  SetSelLength(0);
  text.insert(start, AText);
  const std::string built = UTF16ToUTF8(text);
  // SetText may come back with another text in place. In a spin edit with a maximum of 50, typing
  // 3 after "12" builds "123", which ValidateText replaces with "50" and gives its own caret, so
  // the comparison below leaves that caret alone.
  SetText(built);
  // A handler that replaced the text keeps the caret where it is.
  if (self && Text() == built) SetSelStart(start + Length(AText));
}

// Passes a pasted text through OnKeyPress unit by unit, as if it were typed. A unit the handler
// changes is inserted changed; one set to 0 drops its whole character, so half a surrogate pair is
// never kept.
std::string TCGEdit::FilteredAsTyped(const std::string& AText) {
  if (!OnKeyPress) return AText;
  // The handler may replace itself while it runs.
  const TKeyPressEvent filter = OnKeyPress;
  const std::u16string text = UTF8ToUTF16(AText);
  std::u16string kept;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t units = static_cast<std::size_t>(StepForward(text, static_cast<std::int32_t>(i)));
    std::u16string character = text.substr(i, units);
    bool keep = true;
    for (char16_t& unit : character) {
      filter(this, unit);
      keep = keep && unit != 0;
    }
    if (keep) kept += character;
    i += units;
  }
  return UTF16ToUTF8(kept);
}

void TCGEdit::KeyPress(char16_t& Key) {
  const TComponentRef<TCGEdit> self(this);
  // The base may set Key to 0 to refuse the character; 0 then falls under the control character
  // test below. Backspace stops there too, as KeyDown has already handled it.
  TControlWithInput::KeyPress(Key);
  if (!self) return;
  const char16_t high = FPendingHighSurrogate;
  // Cleared before any test, so a high half is joined only with the very next key press. High
  // half, "a", low half inserts just the "a".
  FPendingHighSurrogate = 0;
  if (Key < 0x20 || FReadOnly) return;
  // A character beyond the first plane arrives as two units: insert it whole.
  if (IsHighSurrogate(Key)) {
    FPendingHighSurrogate = Key;
    return;
  }
  if (IsLowSurrogate(Key)) {
    // The halves D83D and DE00 go in together as U+1F600 with a single text change. A low half
    // without its partner is dropped.
    if (high != 0) InsertTyped(std::u16string{high, Key});
    return;
  }
  InsertTyped(std::u16string(1, Key));
}

void TCGEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TComponentRef<TCGEdit> self(this);
  TControlWithInput::MouseDown(Button, Shift, X, Y);
  // A double press must not place the caret, because that would undo the selection of the whole
  // text made by DblClick.
  if (!self || Shift.Contains(ssDouble)) return;
  const TTextPosition start = FSelStart, end = FSelEnd;
  const TTextPosition at = Text().empty() ? TTextPosition{} : PositionAt(X, Y);
  FSelEnd = at;
  // With Shift the fixed end stays, so the press extends the selection up to the mouse. An empty
  // text has no position to extend from, and both ends go to its start.
  if (!Shift.Contains(ssShift) || Text().empty()) FSelStart = at;
  if (!(start == FSelStart) || !(end == FSelEnd)) Invalidate();
}

void TCGEdit::MouseMove(TShiftState Shift, int X, int Y) {
  const TComponentRef<TCGEdit> self(this);
  TControlWithInput::MouseMove(Shift, X, Y);
  // Only a move with the left button held selects: FSelEnd follows the mouse while FSelStart stays
  // where the press put it.
  if (!self || !ControlState().Contains(csLButtonDown)) return;
  const TTextPosition at = Text().empty() ? TTextPosition{} : PositionAt(X, Y);
  if (at == FSelEnd) return;
  FSelEnd = at;
  Invalidate();
}

void TCGEdit::DblClick() {
  SelectAll();
  // The base goes last, so its handlers find the text already selected and nothing here touches
  // the edit after them.
  TControlWithInput::DblClick();
}

void TCGEdit::FillRect(TContextController<TCGSolidBrush>& ABrush, TColor AColor, TPoint APos, TSize ASize) {
  // The brush is made at the first fill and reused, so AColor matters only while there is none.
  if (!ABrush.Value()) {
    const TRef<TCGSolidBrush> brush = GetSolidBrush(AColor, 1.0f);
    ABrush.UpdateValue(brush.Get(), GetScene());
  }
  ABrush.DrawWithSize(APos, ASize);
}

void TCGEdit::DoRender(TCGContextBase* Context, const TRect& R) {
  if (!Font()) return;
  const TCGScene* scene = GetScene();
  // The second argument is measured up from the scene's bottom edge: in a scene 600 high, a
  // rectangle whose bottom is at 120 gives 480.
  Context->PushScissor(TScissorRect::Create(R, (scene ? scene->Height() : 0) - R.Bottom));
  // The scissor must be popped on both ways out, or the controls drawn next would be clipped to
  // this edit.
  try {
    DropInvalidText(FText, Context);
    if (EnsureTextReady()) {
      // The caret stays at least 2 pixels inside; the end of a long text sits at the right edge.
      if (FSelEnd.SymbolPosition < Length(Text16())) {
        if (FSelEnd.X - FTextOffset < 2) FTextOffset = FSelEnd.X;
        else if (FSelEnd.X - FTextOffset > R.Width() - 2) FTextOffset = FSelEnd.X - R.Width() + 2;
      } else {
        // With the caret at the end, the offset is worked out afresh, so deleting brings hidden
        // text back in from the left. A text that fits gives a negative number, which max turns
        // into 0.
        FTextOffset = std::max(FSelEnd.X - R.Width() + 2, 0);
      }
      const std::int32_t lineHeight = Font()->LineHeight();
      const std::int32_t top = R.Top + (R.Height() - lineHeight) / 2;
      if (SelLength() > 0) {
        if (IsFocused() || !FHideSelection) {
          // Either end may be the lower one, and the rectangle needs a width that is not negative.
          const TTextPosition& lower = FSelStart.SymbolPosition < FSelEnd.SymbolPosition ? FSelStart : FSelEnd;
          const TTextPosition& upper = &lower == &FSelStart ? FSelEnd : FSelStart;
          FillRect(FSelectionBrush, FSelectionColor, {R.Left + lower.X - FTextOffset, top}, {upper.X - lower.X, lineHeight});
        }
      } else if (IsFocused()) {
        // The caret bar appears only with the focus and no selection. Like the selection, it is
        // drawn before the text, so the letters lie over it.
        FillRect(FCursorBrush, Color(), {R.Left + FSelEnd.X - FTextOffset, top}, {2, lineHeight});
      }
      FText->InitContext();
      // In line with the caret and the selection, inside the padding.
      FText->RenderAs(R.Left - FTextOffset, top, tlTop);
    }
  } catch (...) {
    Context->PopScissor();
    throw;
  }
  Context->PopScissor();
}

void TCGEdit::FreeContext(TCGContextBase* Context) {
  TControlWithInput::FreeContext(Context);
  if (FText) FText->FreeContext(Context);
  FSelectionBrush.FreeContext(Context);
  FCursorBrush.FreeContext(Context);
}

void TCGEdit::Dispatch(TMessage& AMessage) {
  const TComponentRef<TCGEdit> self(this);
  switch (AMessage.Msg) {
    case CM_TEXTCHANGED: {
      // The text object is renewed before PositionOf measures in it; otherwise the caret would be
      // placed by the old text.
      if (FText) FText->SetText(UTF16ToUTF8(DisplayText()));
      const std::int32_t length = Length(Text16());
      // One end beyond the new text collapses both onto its end: with 2 to 5 selected in "hello",
      // a change to "abc" leaves the caret at 3. Ends that still fit keep their indexes.
      if (FSelStart.SymbolPosition > length || FSelEnd.SymbolPosition > length) FSelStart = FSelEnd = PositionOf(length);
      Change();
      if (self) Invalidate();
      return;
    }
    case CM_COLORCHANGED:
      if (FText) FText->SetColor(Color());
      Invalidate();
      return;
    case CM_FONTGENERATORCHANGED:
      TControlWithInput::Dispatch(AMessage);
      if (self) FontChangedText(FText, AMessage.WParam == 1);
      return;
    case WM_COPY:
    case WM_CUT:
      // A masked text never leaves the edit.
      if (FPasswordChar != 0 || SelLength() == 0) return;
      // Copied before the deletion, while the selection still exists. A cut in a read-only edit is
      // just a copy.
      Platform().SetClipboardText(SelText());
      if (AMessage.Msg == WM_CUT && !FReadOnly) DeleteSelection();
      return;
    case WM_PASTE: {
      if (FReadOnly) return;
      const std::string pasted = FilteredAsTyped(WithoutControlCharacters(Platform().ClipboardText()));
      // The filter runs OnKeyPress, which may have destroyed the edit, hence the check before
      // inserting.
      if (self) SetSelText(pasted);
      return;
    }
    case WM_CLEAR:
      if (!FReadOnly) DeleteSelection();
      return;
    default:
      TControlWithInput::Dispatch(AMessage);
  }
}

// ---------------------------------------------------------------------------------------
bool TMouseControlState::ProcessDown(const TRect& R, std::int32_t X, std::int32_t Y) {
  if (!R.Contains({X, Y})) return false;
  IsDragging = true;
  // The pressed rectangle is remembered, so later moves and the release are judged against the
  // button that was pressed, not the one now under the mouse.
  CurrentRect = R;
  State = bsDown;
  return true;
}

bool TMouseControlState::ProcessMove(std::int32_t X, std::int32_t Y) {
  // Leaving the pressed rectangle lets the button up without ending the drag, and coming back
  // presses it again. The result is true only on such a change, so the caller redraws no more than
  // needed.
  const TButtonState state = CurrentRect.Contains({X, Y}) ? bsDown : bsUp;
  if (state == State) return false;
  State = state;
  return true;
}

bool TMouseControlState::ProcessUp(std::int32_t X, std::int32_t Y) {
  IsDragging = false;
  State = bsUp;
  return CurrentRect.Contains({X, Y});
}

// ---------------------------------------------------------------------------------------
TCGSpinEdit::TCGSpinEdit(TComponent* AOwner) : TCGEdit(AOwner) {
  SetControlStyle(ControlStyle() - TControlStyle{csSetCaption});
}

TCGSpinEdit::~TCGSpinEdit() {
  Destroying();
  // Unsubscribes, so that the template does not keep a subscriber that no longer exists.
  SetUpDown(nullptr);
}

void TCGSpinEdit::SetUpDown(TUpDownTemplate* Value) {
  if (Value == FUpDown) return;
  // Subscribed, so a template going away is dropped here.
  if (FUpDown) FUpDown->Unsubscribe(this);
  FUpDown = Value;
  if (FUpDown) FUpDown->Subscribe(this);
  Invalidate();
}

std::int32_t TCGSpinEdit::Value() const {
  std::int32_t value = 0;
  // A text that is no number, such as a lone "-", counts as FMinValue, so stepping from it starts
  // at the minimum.
  return TryStrToInt(Text(), value) ? value : FMinValue;
}

void TCGSpinEdit::SetValue(std::int32_t Value) {
  const TComponentRef<TCGSpinEdit> self(this);
  SetText(IntToStr(Value));
  // Selected whole, so the next typed digit replaces the number instead of being added to it.
  if (self && TextObject()) SelectAll();
}

void TCGSpinEdit::IncrementValue(std::int64_t Incr) {
  // In 64 bits: a step beyond the 32-bit range still lands on a bound.
  std::int64_t value = static_cast<std::int64_t>(Value()) + Incr;
  // The maximum is applied first and the minimum last, so the minimum wins if the two are crossed:
  // with a minimum of 10 and a maximum of 5 the result is 10.
  value = std::max<std::int64_t>(std::min<std::int64_t>(value, FMaxValue), FMinValue);
  SetValue(static_cast<std::int32_t>(value));
}

// True means the present text may stand. Otherwise SetText puts an allowed one in, and its own
// CM_TEXTCHANGED passes through here again and reaches the edit; false then keeps the outer
// message from telling OnChange a second time.
bool TCGSpinEdit::ValidateText() {
  const std::string& text = Text();
  if (text.empty()) {
    const TComponentRef<TCGSpinEdit> self(this);
    SetText(IntToStr(FMinValue));
    // Selected, so that after the field is emptied the next digit replaces the minimum put there.
    if (self) SelectAll();
    return false;
  }
  if (text == "-") return true;  // a negative number being typed
  // A whole number is a 32-bit one: a longer one is no number and becomes MinValue.
  std::int32_t value = 0;
  std::int32_t replacement = 0;
  // A maximum below the minimum leaves the minimum alone (as stepping does), rather than
  // sending the text from one bound to the other for ever.
  if (!TryStrToInt(text, value) || value < FMinValue) replacement = FMinValue;
  else if (value > std::max(FMaxValue, FMinValue)) replacement = std::max(FMaxValue, FMinValue);
  else return true;
  const TComponentRef<TCGSpinEdit> self(this);
  // With a range of 10 to 50, "5" becomes "10" and "75" becomes "50". This happens at each change,
  // so a number below the minimum cannot stand even while it is being typed.
  SetText(IntToStr(replacement));
  // Typing goes on after the number that stands now, not inside it.
  if (self) {
    SetSelLength(0);
    SetSelStart(Length(Text16()));
  }
  return false;
}

void TCGSpinEdit::KeyPress(char16_t& Key) {
  const bool digit = Key >= u'0' && Key <= u'9';
  // Control characters go on to the base; a minus passes only at the very start. Pasted text does
  // not come this way, and ValidateText judges it instead.
  if (Key >= 0x20 && !digit && !(Key == u'-' && SelStart() == 0)) return;
  TCGEdit::KeyPress(Key);
}

TRect TCGSpinEdit::UpArea() const {
  const TRect client = GetClientRect();
  const std::int32_t width = FUpDown ? FUpDown->ButtonWidth() : 0;
  // The upper half is rounded down and DownArea takes the rest: a height of 21 gives 10 and 11,
  // with no gap. Without a template both areas have no width.
  return {client.Right - width, client.Top, client.Right, client.Top + client.Height() / 2};
}

TRect TCGSpinEdit::DownArea() const {
  const TRect client = GetClientRect();
  const std::int32_t width = FUpDown ? FUpDown->ButtonWidth() : 0;
  return {client.Right - width, client.Top + client.Height() / 2, client.Right, client.Bottom};
}

void TCGSpinEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Other buttons, a read-only field and a press during a running spin press are treated as
  // presses in the text.
  if (Button != mbLeft || !FUpDown || ReadOnly() || FMouseControl.IsDragging) {
    TCGEdit::MouseDown(Button, Shift, X, Y);
    return;
  }
  if (FMouseControl.ProcessDown(UpArea(), X, Y)) FUpIsActive = true;
  else if (FMouseControl.ProcessDown(DownArea(), X, Y)) FUpIsActive = false;
  else {
    TCGEdit::MouseDown(Button, Shift, X, Y);
    return;
  }
  FRepeatTimer = GetTickCount();
  FDoRepeat = false;
  const TComponentRef<TCGSpinEdit> self(this);
  // The first step comes with the press itself, not the release. It runs OnChange, so the capture
  // is taken only if the edit still exists.
  IncrementValue(FUpIsActive ? 1 : -1);
  if (!self) return;
  // With the capture, a release outside the edit still arrives and ends the stepping.
  SetMouseCapture(true);
  Invalidate();
}

void TCGSpinEdit::MouseMove(TShiftState Shift, int X, int Y) {
  // While a spin button is held, moves only update the button and do not drag a selection through
  // the text.
  if (!FMouseControl.IsDragging) {
    TCGEdit::MouseMove(Shift, X, Y);
    return;
  }
  if (FMouseControl.ProcessMove(X, Y)) Invalidate();
}

void TCGSpinEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && FMouseControl.IsDragging) {
    // Where the button was released does not matter, since the step was made on the press; the
    // result is ignored.
    FMouseControl.ProcessUp(X, Y);
    SetMouseCapture(false);
    Invalidate();
  }
  TCGEdit::MouseUp(Button, Shift, X, Y);
}

bool TCGSpinEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TCGEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (ReadOnly()) return false;
  // Also under a notch (a step of 0): the value is set again and selected whole.
  IncrementValue(WheelDelta / WHEEL_DELTA);
  return true;
}

void TCGSpinEdit::DoRender(TCGContextBase* Context, const TRect& R) {
  if (!FUpDown) {
    TCGEdit::DoRender(Context, R);
    return;
  }
  TRect edit = R;
  // The text gets the narrower rectangle, so its scissor and its scrolling both stop at the
  // buttons' left edge.
  edit.Right -= FUpDown->ButtonWidth();
  const TComponentRef<TCGSpinEdit> self(this);
  TCGEdit::DoRender(Context, edit);
  if (self && FUpDown) FUpDown->DoRender(Context, TRect(edit.Right, R.Top, R.Right, R.Bottom), false, false);
}

void TCGSpinEdit::Dispatch(TMessage& AMessage) {
  const TComponentRef<TCGSpinEdit> self(this);
  switch (AMessage.Msg) {
    case WM_CANCELMODE:
      // A cancelled spin press stops stepping; the edit's own press ends in the base.
      if (FMouseControl.IsDragging) {
        // A point that far out cannot lie on the button, so this ends the press like a release
        // elsewhere.
        FMouseControl.ProcessUp(INT32_MIN, INT32_MIN);
        Invalidate();
      }
      if (self) TCGEdit::Dispatch(AMessage);
      return;
    case CM_TEXTCHANGED:
      // Only an accepted text reaches the edit (and OnChange); a replaced one comes back here.
      if (ValidateText() && self) TCGEdit::Dispatch(AMessage);
      return;
    case WM_LBUTTONDBLCLK:
      // A quick second press on a spin button is another press, not a selection of the text.
      if (FUpDown && (UpArea().Contains(MessagePos(AMessage)) || DownArea().Contains(MessagePos(AMessage))))
        AMessage.Msg = WM_LBUTTONDOWN;
      TCGEdit::Dispatch(AMessage);
      return;
    case CM_REPEATTIMER:
      TCGEdit::Dispatch(AMessage);
      // Moving off the button pauses the stepping without ending the press.
      if (!self || !FMouseControl.IsDragging || FMouseControl.State != bsDown || ReadOnly()) return;
      // Holding must last more than 600 ms before repeats start; after that each timer message
      // makes one step. FDoRepeat stays set until the next press, so coming back onto the button
      // resumes without another wait.
      if (TicksSince(FRepeatTimer, GetTickCount()) > 600) FDoRepeat = true;
      if (FDoRepeat) IncrementValue(FUpIsActive ? 1 : -1);
      return;
    case CM_COMPONENTDESTROYING:
      if (FUpDown && ParamObject<TComponent>(AMessage.WParam) == static_cast<TComponent*>(FUpDown)) SetUpDown(nullptr);
      if (self) TCGEdit::Dispatch(AMessage);
      return;
    default:
      TCGEdit::Dispatch(AMessage);
  }
}

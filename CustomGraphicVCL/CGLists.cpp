/*
 * Implements the scrolling text controls: a shared base with two bars, a list box with one
 * selected line, and a grid with a header that stays in place. Content sizes go to FFit inside a
 * BeginReAlignScrolls and EndReAlignScrolls batch, after which DoRealign fits the bars to
 * GetScrollRect. Drawing and hit testing both apply the bars' offsets, so changes to one must be
 * matched in the other. Line and cell texts come from the current font and are rebuilt when it
 * changes. They are released through the scene, so they have to go before the control does.
 */
#include "CustomGraphicVCL/CGLists.h"

#include <algorithm>
#include <utility>

#include "CustomGraphicVCL/CGFonts.h"
#include "platform/Window.h"
#include "core/SysUtils.h"

namespace {

// The three button messages share one layout: the release is the press plus 1 and the double click
// is the press plus 2, for example 0x201, 0x202 and 0x203 for the left button.
// TransformInlineMouseEvent relies on it.
bool IsInlineDown(std::uint32_t AMsg) {
  return AMsg == WM_LBUTTONDOWN || AMsg == WM_RBUTTONDOWN || AMsg == WM_MBUTTONDOWN;
}

bool IsInlineUp(std::uint32_t AMsg) { return AMsg == WM_LBUTTONUP || AMsg == WM_RBUTTONUP || AMsg == WM_MBUTTONUP; }

// Draws a background holder over R.
void DrawOver(TContextController<TGeneric2DObject>& AHolder, const TRect& R) {
  AHolder.DrawWithSize(R.TopLeft(), R.Size());
}

// Runs ADraw with a clip box for R pushed, popping it however ADraw ends.
template <class F>
void Clipped(TCGContextBase* AContext, const TCGScene* AScene, const TRect& R, F ADraw) {
  // The clip box counts from the bottom of the scene: with a scene height of 600 and R.Bottom at
  // 150 it starts at 450. Calls can be nested, as the grid does for its cells, provided each push
  // is popped again.
  AContext->PushScissor(TScissorRect::Create(R, (AScene ? AScene->Height() : 0) - R.Bottom));
  try {
    ADraw();
  } catch (...) {
    AContext->PopScissor();
    throw;
  }
  AContext->PopScissor();
}

}  // namespace

TScrolledWithFont::TScrolledWithFont(TComponent* AOwner) : TControlWithInput(AOwner) {
  FOptions.RepeatDelay = 600;
  FOptions.IsRelative = true;
  FOptions.FloatOffset = 0.1f;
  FFit.DoRealign = [this] { DoRealign(); };
  // OnScroll runs before the redraw so that a derived class can react to the new offset; the grid
  // updates FAutoScroll there. The horizontal axis has no such hook.
  FScrollBars.Vertical.ScrollStatus.OnScrollOffsetChanged = [this](TSrollStatus* AStatus) {
    const TComponentRef<TScrolledWithFont> self(this);
    OnScroll(AStatus);
    if (self) Invalidate();
  };
  FScrollBars.Horizontal.ScrollStatus.OnScrollOffsetChanged = [this](TSrollStatus*) { Invalidate(); };
  ResetInlineMouseEvent();
}

TScrolledWithFont::~TScrolledWithFont() {
  Destroying();
  FScrollBars.SetTemplate(FScrollBars.Vertical, nullptr, this);
  FScrollBars.SetTemplate(FScrollBars.Horizontal, nullptr, this);
}

void TScrolledWithFont::SetVerticalScrollBar(TCGScrollBarTemplate* Value) {
  if (FScrollBars.SetTemplate(FScrollBars.Vertical, Value, this)) FFit.RequestRealign();
}

void TScrolledWithFont::SetHorizontalScrollBar(TCGScrollBarTemplate* Value) {
  if (FScrollBars.SetTemplate(FScrollBars.Horizontal, Value, this)) FFit.RequestRealign();
}

// Gives the area the bars are fitted into. DoRealign calls it virtually, and the grid overrides it
// to keep the header out of the scrolled area.
TRect TScrolledWithFont::GetScrollRect() const {
  TRect r = GetClientRect();
  AdjustClientRect(r);
  return r;
}

void TScrolledWithFont::DoRealign() {
  FScrollBars.ReAlign(GetScrollRect(), FFit.ActualWidth, FFit.ActualHeight);
  FFit.ScrollRealignNeeded = false;
  // Follows the bars: set while at least one is enabled. TCGListBox sets it back to true after
  // calling this method.
  SetIsMultyControl(FScrollBars.Vertical.Enabled || FScrollBars.Horizontal.Enabled);
}

std::int32_t TScrolledWithFont::LineHeight() const { return Font() ? Font()->LineHeight() : 0; }

std::unique_ptr<TTextObjectBase> TScrolledWithFont::NewText() const {
  // Without a font a plain text object stands in, so lines and cells can be filled before a font
  // is assigned. The font change message later replaces it with one generated by the font.
  return Font() ? Font()->GenerateText() : std::make_unique<TTextObjectBase>(nullptr);
}

void TScrolledWithFont::DrawBars(TCGContextBase* Context) {
  // The bars' bounds are in the control's own coordinates, fitted inside the padding
  // (GetScrollRect): they are drawn there, where a press finds them, not at the corner of the
  // whole drawing rectangle, which with a padding would show them beside where they answer.
  const TPoint origin = GetClientRectWithOffset().TopLeft();
  FScrollBars.DoRender(Context, origin.X, origin.Y);
}

bool TScrolledWithFont::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TControlWithInput::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  FScrollBars.DoVericalOffset(WheelDelta);
  return true;
}

void TScrolledWithFont::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Remembers whether the press landed on a bar; TransformInlineMouseEvent needs this to pair the
  // next release and press.
  FIsScrollCaptured = FScrollBars.MouseDown(Button, Shift, X, Y, FOptions);
  TControlWithInput::MouseDown(Button, Shift, X, Y);
}

void TScrolledWithFont::MouseMove(TShiftState Shift, int X, int Y) {
  FScrollBars.MouseMove(Shift, X, Y);
  TControlWithInput::MouseMove(Shift, X, Y);
}

void TScrolledWithFont::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FScrollBars.MouseUp(Button, Shift, X, Y);
  TControlWithInput::MouseUp(Button, Shift, X, Y);
}

void TScrolledWithFont::ResetInlineMouseEvent() {
  TControlWithInput::ResetInlineMouseEvent();
  // No press message plus 1 equals 1, so the next press cannot be taken for the second half of a
  // double click.
  FLastMouseClickMessage = 1;
  FIsScrollCaptured = false;
}

// Recognises double clicks from single presses. A first left press stores 0x201, its release
// matches 0x201 + 1 and stores 0x202, and a second press that finds 0x202 within the double click
// time returns 0x203. A different button breaks the chain, because its numbers do not match.
// Presses on a bar are paired when that bar already holds the capture.
std::uint32_t TScrolledWithFont::TransformInlineMouseEvent(const TMessage& AMessage) {
  const std::uint32_t msg = AMessage.Msg;
  const TPoint pt = MessagePos(AMessage);
  const bool isScroll = FScrollBars.MouseInScrollArea(pt.X, pt.Y);
  const TCGScene* scene = GetScene();
  // The scene's input time is preferred; the tick count serves a control that is not on a scene.
  const std::uint32_t now = scene ? scene->InputTime() : GetTickCount();
  if (IsInlineDown(msg)) {
    // A press on a bar that was not captured before starts a new sequence, so a click on the
    // content followed by one on a bar is not a double click.
    if (!(isScroll && !FIsScrollCaptured) && FLastMouseClickMessage == msg + 1 &&
        TCGScene::InputTimeBetween(FLastMouseTime, now) < Platform().DoubleClickTime())
      return msg + 2;
    FLastMouseClickMessage = msg;
    if (!isScroll) FIsScrollCaptured = false;
    FLastMouseTime = now;
    return msg;
  }
  if (IsInlineUp(msg)) {
    // A release completes the click either off the bars or after a captured bar press. Any other
    // release off the bars ends the capture.
    if ((!isScroll || FIsScrollCaptured) && msg == FLastMouseClickMessage + 1) FLastMouseClickMessage = msg;
    else if (!isScroll) FIsScrollCaptured = false;
  }
  return msg;
}

void TScrolledWithFont::Dispatch(TMessage& AMessage) {
  const TComponentRef<TScrolledWithFont> self(this);
  switch (AMessage.Msg) {
    case WM_CANCELMODE:
      FScrollBars.CancelPress();
      FIsScrollCaptured = false;
      TControlWithInput::Dispatch(AMessage);
      return;
    case CM_REPEATTIMER:
      TControlWithInput::Dispatch(AMessage);
      if (self) FScrollBars.RepeatTimer(FOptions);
      return;
    case WM_LBUTTONDBLCLK: {
      const TPoint pt = MessagePos(AMessage);
      if (!FScrollBars.MouseInScrollArea(pt.X, pt.Y)) {
        TControlWithInput::Dispatch(AMessage);
        return;
      }
      // A double click on a bar is no double click of the control.
      const TControlStyle style = ControlStyle();
      SetControlStyle(style - TControlStyle{csClickEvents});
      TControlWithInput::Dispatch(AMessage);
      if (self) SetControlStyle(style);
      return;
    }
    case CM_COMPONENTDESTROYING:
      if (FScrollBars.TemplateDestroying(ParamObject<TComponent>(AMessage.WParam), this)) FFit.RequestRealign();
      if (self) TControlWithInput::Dispatch(AMessage);
      return;
    case WM_WINDOWPOSCHANGED:
      // The view changed: the bars follow it even when the content did not.
      FFit.RequestRealign();
      if (self) Invalidate();
      return;
    default:
      TControlWithInput::Dispatch(AMessage);
  }
}

// ---------------------------------------------------------------------------------------
TCGListBoxStrings::~TCGListBoxStrings() {
  // The texts are released through the owner's scene, so the owner must still exist here;
  // TCustomList's destructor sees to that.
  for (auto& line : FLines) Release(line.Text);
}

void TCGListBoxStrings::CheckIndex(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EArgumentOutOfRangeException();
}

void TCGListBoxStrings::Release(std::unique_ptr<TTextObjectBase>& AText) { FreeTextObject(AText, FOwner->GetScene()); }

std::string TCGListBoxStrings::Get(std::int32_t Index) const {
  CheckIndex(Index);
  return FLines[static_cast<std::size_t>(Index)].Text->Text();
}

void TCGListBoxStrings::Put(std::int32_t Index, const std::string& S) {
  CheckIndex(Index);
  BeginUpdate();
  FLines[static_cast<std::size_t>(Index)].Text->SetText(S);
  FOwner->Invalidate();
  EndUpdate();
}

TObject* TCGListBoxStrings::GetObject(std::int32_t Index) const {
  CheckIndex(Index);
  return FLines[static_cast<std::size_t>(Index)].UserObject;
}

void TCGListBoxStrings::PutObject(std::int32_t Index, TObject* AObject) {
  CheckIndex(Index);
  FLines[static_cast<std::size_t>(Index)].UserObject = AObject;
}

TTextObjectBase* TCGListBoxStrings::TextObject(std::int32_t Index) const {
  CheckIndex(Index);
  return FLines[static_cast<std::size_t>(Index)].Text.get();
}

// The new text is in its place before the old one is released, so the line is not left without a
// text object. Index must be valid.
void TCGListBoxStrings::ReplaceText(std::int32_t Index, std::unique_ptr<TTextObjectBase> AText) {
  CheckIndex(Index);
  std::swap(FLines[static_cast<std::size_t>(Index)].Text, AText);
  Release(AText);
}

std::int32_t TCGListBoxStrings::Add(const std::string& S) {
  const std::int32_t index = Count();
  Insert(index, S);
  return index;
}

void TCGListBoxStrings::Insert(std::int32_t Index, const std::string& S) {
  // Index may equal Count(), which appends; Add uses exactly that. Other methods accept indexes
  // below Count().
  if (Index < 0 || Index > Count()) throw EArgumentOutOfRangeException();
  BeginUpdate();
  TTextObjectWithObject line;
  line.Text = FOwner->NewLine(S);
  FLines.insert(FLines.begin() + Index, std::move(line));
  FOwner->Invalidate();
  EndUpdate();
}

void TCGListBoxStrings::Delete(std::int32_t Index) {
  CheckIndex(Index);
  BeginUpdate();
  // Released before the erase, since erasing would destroy the text without passing it through the
  // scene.
  Release(FLines[static_cast<std::size_t>(Index)].Text);
  FLines.erase(FLines.begin() + Index);
  FOwner->Invalidate();
  EndUpdate();
}

void TCGListBoxStrings::Clear() {
  BeginUpdate();
  for (auto& line : FLines) Release(line.Text);
  FLines.clear();
  FOwner->Invalidate();
  EndUpdate();
}

// Clear and each Add open their own update, but inside this outer one they just raise and lower
// the counter. Replacing a list of any length therefore closes one batch on the owner.
void TCGListBoxStrings::Assign(const std::vector<std::string>& ALines) {
  BeginUpdate();
  Clear();
  for (const auto& line : ALines) Add(line);
  EndUpdate();
}

void TCGListBoxStrings::BeginUpdate() {
  // The first of the nested calls opens the batch on the owner. Two BeginUpdate calls bring the
  // counter to 2, and the second EndUpdate, back at 0, closes the batch.
  if (FUpdateCount++ == 0) FOwner->BeginReAlignScrolls();
}

void TCGListBoxStrings::EndUpdate() {
  // A call without a matching BeginUpdate is ignored instead of driving the counter below zero.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  FOwner->EndReAlignScrolls();
}

// ---------------------------------------------------------------------------------------
TCustomList::TCustomList(TComponent* AOwner)
    : TScrolledWithFont(AOwner), FItems(std::make_unique<TCGListBoxStrings>(this)) {}

TCustomList::~TCustomList() {
  Destroying();
  // The strings reach back to this control for its scene, so they are destroyed here, while the
  // object is still whole, and not during member destruction.
  FItems.reset();
}

std::unique_ptr<TTextObjectBase> TCustomList::NewLine(const std::string& S) const {
  std::unique_ptr<TTextObjectBase> text = NewText();
  text->SetText(S);
  text->SetAlignment(FAlignment);
  text->SetLayout(FLayout);
  text->SetWordWrap(FWordWrap);
  // Every line of a list has the same height, which lets hit testing divide by LineHeight. The
  // text is limited to that height even when wrapping is on.
  text->SetMaxHeight(LineHeight());
  text->SetMaxWidth(Width());
  text->SetColor(Color());
  return text;
}

void TCustomList::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  for (std::int32_t i = 0; i < Count(); ++i) FItems->TextObject(i)->SetAlignment(Value);
  Invalidate();
}

void TCustomList::FreeContext(TCGContextBase* Context) {
  TScrolledWithFont::FreeContext(Context);
  for (std::int32_t i = 0; i < Count(); ++i) FItems->TextObject(i)->FreeContext(Context);
}

// Handles a changed font. With WParam 1 the text objects stay and are just reset. Otherwise each
// is invalidated and replaced by one generated from the new font, with its content carried over by
// Assign. If the font was removed, the invalidated objects stay, so the strings are not lost.
void TCustomList::Dispatch(TMessage& AMessage) {
  if (AMessage.Msg != CM_FONTGENERATORCHANGED) {
    TScrolledWithFont::Dispatch(AMessage);
    return;
  }
  const TComponentRef<TCustomList> self(this);
  TScrolledWithFont::Dispatch(AMessage);
  if (!self) return;
  for (std::int32_t i = 0; i < Count(); ++i) {
    TTextObjectBase* text = FItems->TextObject(i);
    if (AMessage.WParam == 1) {
      text->Reset();
      continue;
    }
    text->DoInvalid();
    if (!Font()) continue;
    std::unique_ptr<TTextObjectBase> fresh = Font()->GenerateText();
    fresh->Assign(*text);
    FItems->ReplaceText(i, std::move(fresh));
  }
}

// ---------------------------------------------------------------------------------------
TCGListBox::TCGListBox(TComponent* AOwner) : TCustomList(AOwner) { SetIsMultyControl(true); }

TCGListBox::~TCGListBox() {
  Destroying();
  FSelectionBackground.UpdateValue(nullptr, GetScene());
}

// An index outside the list means no selection and is stored as -1. Callers rely on this: a press
// below the last line simply clears the selection. The event comes last because its handler may
// destroy the control.
void TCGListBox::SetItemIndex(std::int32_t Value) {
  if (Value < 0 || Value >= Count()) Value = -1;
  if (Value == FItemIndex) return;
  FItemIndex = Value;
  Invalidate();
  if (OnSelectionChange) OnSelectionChange(this);
}

std::int32_t TCGListBox::GetItemIndexAt(std::int32_t X, std::int32_t Y) const {
  const std::int32_t limit = FScrollBars.Vertical.Enabled ? FScrollBars.Vertical.FBounds.Left : Width();
  const std::int32_t lineHeight = LineHeight();
  // A font not measured yet has no lines to point at.
  if (X < 0 || X >= limit || lineHeight <= 0) return -1;
  return (Y + FScrollBars.Vertical.ScrollOffset()) / lineHeight;
}

void TCGListBox::SetSelectionBackground(TGeneric2DObject* Value) { FSelectionBackground.UpdateValue(Value, GetScene()); }

void TCGListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TComponentRef<TCGListBox> self(this);
  const std::int32_t lineHeight = LineHeight();
  if (Button == mbLeft && !FScrollBars.MouseInScrollArea(X, Y) && lineHeight > 0)
    SetItemIndex((Y + FScrollBars.Vertical.ScrollOffset()) / lineHeight);
  // The selection handler may have destroyed the control, so the inherited press is passed on only
  // if it is still there.
  if (self) TCustomList::MouseDown(Button, Shift, X, Y);
}

void TCGListBox::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  const TComponentRef<TCGListBox> self(this);
  TCustomList::KeyDown(Key, Shift);
  if (!self) return;
  if (Key == VK_UP && FItemIndex >= 1) SetItemIndex(FItemIndex - 1);
  else if (Key == VK_DOWN && FItemIndex < Count() - 1) SetItemIndex(FItemIndex + 1);
  else return;
  if (self) Invalidate();
}

std::uint32_t TCGListBox::TransformInlineMouseEvent(const TMessage& AMessage) {
  const std::uint32_t result = TCustomList::TransformInlineMouseEvent(AMessage);
  const TPoint pt = MessagePos(AMessage);
  // A double click counts only on the line its first click selected.
  if (IsDoubleClickMessage(result) && !FScrollBars.MouseInScrollArea(pt.X, pt.Y) &&
      GetItemIndexAt(pt.X, pt.Y) != FItemIndex) {
    FLastMouseTime = GetTickCount();
    // Steps back from the double click to the plain press of the same button, for example from
    // 0x203 to 0x201.
    return result - 2;
  }
  return result;
}

bool TCGListBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  const TComponentRef<TCGListBox> self(this);
  const bool result = TCustomList::DoMouseWheel(Shift, WheelDelta, MousePos);
  // The wheel position is in the parent's coordinates; the hover follows the content.
  if (self) Perform(WM_MOUSEMOVE, Shift.Bits(), PointToLParam(MousePos - TPoint(Left(), Top())));
  return result;
}

void TCGListBox::DoRealign() {
  TCustomList::DoRealign();
  SetItemIndex(FItemIndex);
  // The inherited method has just set this from the bars; a list box needs it true even without
  // them.
  SetIsMultyControl(true);
}

void TCGListBox::DoRender(TCGContextBase* Context, const TRect& R) {
  if (!Font()) return;
  const std::int32_t lineHeight = LineHeight();
  // The content size is refreshed at each draw, and closing the batch lets the bars refit before
  // they are drawn and before the text area is taken from them.
  BeginReAlignScrolls();
  SetActualHeight(Count() * lineHeight);
  SetActualWidth(R.Width());
  EndReAlignScrolls();
  DrawBars(Context);
  TRect r = R;
  FScrollBars.AdjustClientRect(r);
  r.Left += 1;
  Clipped(Context, GetScene(), r, [&] {
    const std::int32_t x = r.Left - FScrollBars.Horizontal.ScrollOffset();
    std::int32_t y = r.Top - FScrollBars.Vertical.ScrollOffset();
    for (std::int32_t i = 0; i < Count(); ++i) {
      TTextObjectBase* text = Items().TextObject(i);
      text->InitContext();
      if (r.Top < y + lineHeight) {
        if (i == FItemIndex) FSelectionBackground.DrawWithSize({x, y}, {ActualWidth(), lineHeight});
        text->Render(x, y);
      }
      y += lineHeight;
      if (y > r.Bottom) break;
    }
  });
}

void TCGListBox::FreeContext(TCGContextBase* Context) {
  TCustomList::FreeContext(Context);
  FSelectionBackground.FreeContext(Context);
}

void TCGListBox::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_CLEAR:
      SetItemIndex(-1);
      return;
    case WM_COPY:
    case WM_CUT:
      // Nothing is removed from a list.
      if (FItemIndex >= 0 && FItemIndex < Count() && !Items().Get(FItemIndex).empty())
        Platform().SetClipboardText(Items().Get(FItemIndex));
      return;
    default:
      TCustomList::Dispatch(AMessage);
  }
}

// ---------------------------------------------------------------------------------------
TCGStringGrid::TCGStringGrid(TComponent* AOwner) : TScrolledWithFont(AOwner) {}

TCGStringGrid::~TCGStringGrid() {
  Destroying();
  for (auto& row : FCells) ReleaseRow(row);
  for (auto& title : FHeaderTitles) FreeText(title);
  FHeaderBackground.UpdateValue(nullptr, GetScene());
  FHoverBackground.UpdateValue(nullptr, GetScene());
}

// Visits the existing texts, titles first, and tells AAction through its flag whether a text is a
// title. Columns without a title, empty rows and empty cells are skipped, so AAction never
// receives a null text. It is handed the owning pointer by reference.
template <class F>
void TCGStringGrid::ForEachText(F AAction) {
  for (auto& title : FHeaderTitles)
    if (title) AAction(title, true);
  for (auto& row : FCells)
    if (row)
      for (auto& cell : *row)
        if (cell) AAction(cell, false);
}

// A null row is the grid's form of an empty row. Cells go through FreeText one by one, since
// resetting the row alone would bypass it.
void TCGStringGrid::ReleaseRow(std::unique_ptr<TRow>& ARow) {
  if (!ARow) return;
  for (auto& cell : *ARow) FreeText(cell);
  ARow.reset();
}

// Builds a cell with the grid's own text settings and the column's current width, so the column
// must exist first. NewTitle does the same with the header settings.
std::unique_ptr<TTextObjectBase> TCGStringGrid::NewCell(std::int32_t ACol) const {
  std::unique_ptr<TTextObjectBase> text = NewText();
  text->SetColor(Color());
  text->SetLayout(FLayout);
  text->SetAlignment(FAlignment);
  text->SetWordWrap(FWordWrap);
  text->SetMaxHeight(Height());
  text->SetMaxWidth(GetColWidths(ACol));
  return text;
}

std::unique_ptr<TTextObjectBase> TCGStringGrid::NewTitle(std::int32_t ACol) const {
  std::unique_ptr<TTextObjectBase> text = NewText();
  text->SetColor(Color());
  text->SetLayout(FHeaderLayout);
  text->SetAlignment(FHeaderAlignment);
  text->SetWordWrap(FHeaderWordWrap);
  text->SetMaxHeight(Height());
  text->SetMaxWidth(GetColWidths(ACol));
  return text;
}

void TCGStringGrid::SetRowCount(std::int32_t Value) {
  if (Value == FRowCount || Value < 0) return;
  const auto count = static_cast<std::size_t>(Value);
  // Rows beyond the new end are released before the resize drops them; when the grid grows, this
  // loop does nothing.
  for (std::size_t i = count; i < FCells.size(); ++i) ReleaseRow(FCells[i]);
  FCells.resize(count);
  FRowData.resize(count);
  // New rows start with no cells and a height of 0 until PrepareRows measures them.
  FRowHeights.resize(count);
  FRowCount = Value;
  if (FActiveLine >= FRowCount) FActiveLine = -1;
  Invalidate();
}

// Keeps the content width equal to the sum of the column widths by applying the difference.
// Growing from 2 to 5 columns with a default width of 64 adds 192. Shrinking subtracts the dropped
// widths, which are read before FColWidths is resized.
void TCGStringGrid::SetColCount(std::int32_t Value) {
  if (Value == FColCount || Value < 0) return;
  const auto count = static_cast<std::size_t>(Value);
  std::int32_t width = ActualWidth();
  if (Value < FColCount) {
    for (auto& row : FCells) {
      // Rows hold cells just as far as they were filled, so a row can be shorter than the column
      // count and then has nothing to cut.
      if (!row || row->size() <= count) continue;
      for (std::size_t c = count; c < row->size(); ++c) FreeText((*row)[c]);
      row->resize(count);
    }
    for (std::size_t c = count; c < FHeaderTitles.size(); ++c) {
      FreeText(FHeaderTitles[c]);
      width -= FColWidths[c];
    }
  } else {
    width += (Value - FColCount) * FDefaultColWidth;
  }
  FColWidths.resize(count, FDefaultColWidth);
  FHeaderTitles.resize(count);
  FColCount = Value;
  SetActualWidth(width);
  Invalidate();
}

// Grows the grid as needed: writing column 2 of row 5 into an empty grid gives 6 rows and 3
// columns. Storage is created on the way, first the row, then its length, then the text object.
// Negative indexes are ignored.
void TCGStringGrid::SetCells(std::int32_t ACol, std::int32_t ARow, const std::string& Value) {
  if (ACol < 0 || ARow < 0) return;
  if (ARow >= FRowCount) SetRowCount(ARow + 1);
  if (ACol >= FColCount) SetColCount(ACol + 1);
  std::unique_ptr<TRow>& row = FCells[static_cast<std::size_t>(ARow)];
  if (!row) row = std::make_unique<TRow>();
  if (row->size() <= static_cast<std::size_t>(ACol)) row->resize(static_cast<std::size_t>(ACol) + 1);
  std::unique_ptr<TTextObjectBase>& cell = (*row)[static_cast<std::size_t>(ACol)];
  if (!cell) cell = NewCell(ACol);
  cell->SetText(Value);
  Invalidate();
}

// Null stands for a position outside the grid, an empty row, a column past the row's stored length
// and a cell never written. GetCells reports these as an empty string.
TTextObjectBase* TCGStringGrid::CellObject(std::int32_t ACol, std::int32_t ARow) const {
  if (ARow < 0 || ARow >= FRowCount || ACol < 0) return nullptr;
  const TRow* row = FCells[static_cast<std::size_t>(ARow)].get();
  if (!row || static_cast<std::size_t>(ACol) >= row->size()) return nullptr;
  return (*row)[static_cast<std::size_t>(ACol)].get();
}

std::string TCGStringGrid::GetCells(std::int32_t ACol, std::int32_t ARow) const {
  const TTextObjectBase* cell = CellObject(ACol, ARow);
  return cell ? cell->Text() : std::string();
}

void TCGStringGrid::SetColWidths(std::int32_t Index, std::int32_t Value) {
  if (Index < 0) return;
  if (Index >= FColCount) SetColCount(Index + 1);
  const auto index = static_cast<std::size_t>(Index);
  // Must come before the new width is stored, as it needs the old one: going from 100 to 150 adds
  // 50 to the content width.
  SetActualWidth(ActualWidth() + Value - FColWidths[index]);
  FColWidths[index] = Value;
  for (auto& row : FCells)
    if (row && index < row->size() && (*row)[index]) (*row)[index]->SetMaxWidth(Value);
  if (FHeaderTitles[index]) FHeaderTitles[index]->SetMaxWidth(Value);
  Invalidate();
}

std::int32_t TCGStringGrid::GetColWidths(std::int32_t Index) const {
  return Index >= 0 && Index < FColCount ? FColWidths[static_cast<std::size_t>(Index)] : 0;
}

void TCGStringGrid::SetHeaderTitle(std::int32_t Index, const std::string& Value) {
  if (Index < 0) return;
  if (Index >= FColCount) SetColCount(Index + 1);
  std::unique_ptr<TTextObjectBase>& title = FHeaderTitles[static_cast<std::size_t>(Index)];
  if (!title) title = NewTitle(Index);
  title->SetText(Value);
  Invalidate();
}

std::string TCGStringGrid::GetHeaderTitle(std::int32_t Index) const {
  if (Index < 0 || Index >= FColCount) return {};
  const TTextObjectBase* title = FHeaderTitles[static_cast<std::size_t>(Index)].get();
  return title ? title->Text() : std::string();
}

void TCGStringGrid::SetRowData(std::int32_t Index, std::int32_t Value) {
  if (Index < 0) return;
  if (Index >= FRowCount) SetRowCount(Index + 1);
  FRowData[static_cast<std::size_t>(Index)] = Value;
}

std::int32_t TCGStringGrid::GetRowData(std::int32_t Index) const {
  return Index >= 0 && Index < FRowCount ? FRowData[static_cast<std::size_t>(Index)] : 0;
}

std::int32_t TCGStringGrid::GetRowHeight(std::int32_t Index) const {
  return Index >= 0 && Index < FRowCount ? FRowHeights[static_cast<std::size_t>(Index)] : 0;
}

// Swaps the cells and the row data. The heights stay behind, because PrepareRows measures them
// again before the next draw. The active line keeps its index and so marks the row that moved
// there.
void TCGStringGrid::Exchange(std::int32_t A, std::int32_t B) {
  if (A < 0 || B < 0 || A >= FRowCount || B >= FRowCount) return;
  std::swap(FCells[static_cast<std::size_t>(A)], FCells[static_cast<std::size_t>(B)]);
  std::swap(FRowData[static_cast<std::size_t>(A)], FRowData[static_cast<std::size_t>(B)]);
  Invalidate();
}

void TCGStringGrid::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  // Titles have their own alignment, layout and wrapping, so the cell setters leave them out and
  // the header setters below touch nothing else.
  ForEachText([&](auto& text, bool title) {
    if (!title) text->SetAlignment(Value);
  });
  Invalidate();
}

void TCGStringGrid::SetLayout(TTextLayout Value) {
  FLayout = Value;
  ForEachText([&](auto& text, bool title) {
    if (!title) text->SetLayout(Value);
  });
  Invalidate();
}

void TCGStringGrid::SetWordWrap(bool Value) {
  FWordWrap = Value;
  ForEachText([&](auto& text, bool title) {
    if (!title) text->SetWordWrap(Value);
  });
  Invalidate();
}

void TCGStringGrid::SetHeaderAlignment(TAlignment Value) {
  FHeaderAlignment = Value;
  ForEachText([&](auto& text, bool title) {
    if (title) text->SetAlignment(Value);
  });
  Invalidate();
}

void TCGStringGrid::SetHeaderLayout(TTextLayout Value) {
  FHeaderLayout = Value;
  ForEachText([&](auto& text, bool title) {
    if (title) text->SetLayout(Value);
  });
  Invalidate();
}

void TCGStringGrid::SetHeaderWordWrap(bool Value) {
  FHeaderWordWrap = Value;
  ForEachText([&](auto& text, bool title) {
    if (title) text->SetWordWrap(Value);
  });
  Invalidate();
}

void TCGStringGrid::SetHeaderHeight(std::int32_t Value) {
  if (Value == FHeaderHeight) return;
  FHeaderHeight = Value;
  Invalidate();
}

void TCGStringGrid::SetAutoScroll(bool Value) {
  if (Value == FAutoScroll) return;
  FAutoScroll = Value;
  Invalidate();
}

void TCGStringGrid::SetHeaderBackground(TGeneric2DObject* Value) {
  FHeaderBackground.UpdateValue(Value, GetScene());
  Invalidate();
}

void TCGStringGrid::SetHoverBackground(TGeneric2DObject* Value) { FHoverBackground.UpdateValue(Value, GetScene()); }

// Walks the columns from the scrolled left edge. With two columns of 50 and an offset of 30, the
// first covers -30 to 20 and the second 20 to 70, so X 25 gives column 1. Right of the last column
// the result is -1.
std::int32_t TCGStringGrid::GetColumn(std::int32_t X, std::int32_t Y) const {
  if (Y < 0 || Y > Height()) return -1;
  std::int32_t left = -FScrollBars.Horizontal.ScrollOffset();
  for (std::int32_t c = 0; c < FColCount; ++c) {
    const std::int32_t width = FColWidths[static_cast<std::size_t>(c)];
    if (X >= left && X < left + width) return c;
    left += width;
  }
  return -1;
}

std::int32_t TCGStringGrid::GetHeaderCell(std::int32_t X, std::int32_t Y) const {
  if (Y < 0 || Y >= FHeaderHeight) return -1;
  return GetColumn(X, Y);
}

// First narrows the client area by border, bars and header, so a point on those gives -1. Then it
// walks the rows by their measured heights: with a header of 20, an offset of 15 and rows of 30,
// row 0 covers 5 to 35 and row 1 covers 35 to 65. Heights come from the last PrepareRows, so no
// row is found before a grid was drawn.
std::int32_t TCGStringGrid::GetLine(std::int32_t X, std::int32_t Y) const {
  TRect area = GetClientRect();
  if (const TCGBorderTemplate* border = Border()) {
    const std::int32_t b = border->BorderSize();
    area = TRect(area.Left + b, area.Top + b, area.Right - b, area.Bottom - b);
  }
  if (FScrollBars.Horizontal.Enabled) area.Bottom -= FScrollBars.Horizontal.ButtonSize();
  if (FScrollBars.Vertical.Enabled) area.Right -= FScrollBars.Vertical.ButtonSize();
  area.Top += FHeaderHeight;
  if (!area.Contains({X, Y})) return -1;
  std::int32_t top = FHeaderHeight - FScrollBars.Vertical.ScrollOffset();
  for (std::int32_t r = 0; r < FRowCount; ++r) {
    const std::int32_t bottom = top + FRowHeights[static_cast<std::size_t>(r)];
    if (bottom >= area.Top && Y >= top && Y < bottom) return r;
    top = bottom;
  }
  return -1;
}

void TCGStringGrid::SetActiveLine(std::int32_t Value) {
  if (Value == FActiveLine) return;
  FActiveLine = Value;
  Invalidate();
}

void TCGStringGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TComponentRef<TCGStringGrid> self(this);
  TScrolledWithFont::MouseDown(Button, Shift, X, Y);
  if (!self) return;
  if (const std::int32_t title = GetHeaderCell(X, Y); title >= 0) {
    if (OnHeaderClick) OnHeaderClick(this, Button, title);
    // A press on the header does not change the active line and raises no cell click.
    return;
  }
  SetActiveLine(GetLine(X, Y));
  // The column can be -1 when the press is on a row but to the right of the last column.
  if (FActiveLine >= 0 && OnCellClick) OnCellClick(this, Button, GetColumn(X, Y), FActiveLine);
}

void TCGStringGrid::MouseMove(TShiftState Shift, int X, int Y) {
  const TComponentRef<TCGStringGrid> self(this);
  TScrolledWithFont::MouseMove(Shift, X, Y);
  if (self) SetActiveLine(GetLine(X, Y));
}

void TCGStringGrid::OnScroll(TSrollStatus* AScroll) {
  // Follow mode comes from the position: reaching the end switches it on, and scrolling away from
  // the end switches it off, so new rows do not pull a reader back down.
  FAutoScroll = FScrollBars.Vertical.ScrollOffset() == FScrollBars.Vertical.ScrollLength();
}

TRect TCGStringGrid::GetScrollRect() const {
  TRect r = TScrolledWithFont::GetScrollRect();
  // Leaves the header out, so the bars measure the rows' area alone.
  r.Top += FHeaderHeight;
  return r;
}

void TCGStringGrid::ChangeScale(std::int32_t M, std::int32_t D) {
  const std::int32_t width = Width();
  TScrolledWithFont::ChangeScale(M, D);
  // Columns are scaled only if the grid's own width really changed.
  if (M == D || Width() == width) return;
  // SetColWidths keeps the content width in step; at M 3 and D 2 a column of 100 becomes 150.
  for (std::int32_t c = 0; c < FColCount; ++c) SetColWidths(c, MulDiv(FColWidths[static_cast<std::size_t>(c)], M, D));
}

// Measures every row before a draw: a row is as high as its tallest cell, and an empty row has
// height 0. GetLine and DoRender both use these heights, and their sum becomes the content height.
void TCGStringGrid::PrepareRows() {
  std::int32_t total = 0;
  for (std::int32_t r = 0; r < FRowCount; ++r) {
    std::int32_t height = 0;
    if (TRow* row = FCells[static_cast<std::size_t>(r)].get()) {
      for (std::size_t c = 0; c < row->size(); ++c) {
        TTextObjectBase* cell = (*row)[c].get();
        if (!cell) continue;
        // Starts from the grid's colour for each cell, so a colour chosen by the handler at an
        // earlier draw does not linger. The last argument tells the handler whether the row is
        // active.
        TColor color = Color();
        if (OnGetDrawCellParameters)
          OnGetDrawCellParameters(this, static_cast<int>(c), r, color, r == FActiveLine);
        cell->SetColor(color);
        height = std::max(height, cell->CalculateSize().Y);
      }
    }
    FRowHeights[static_cast<std::size_t>(r)] = height;
    total += height;
  }
  SetActualHeight(total);
}

void TCGStringGrid::DoRender(TCGContextBase* Context, const TRect& R) {
  if (!Font()) return;
  const TComponentRef<TCGStringGrid> self(this);
  BeginReAlignScrolls();
  PrepareRows();
  // Read before the batch closes, since DoRealign clears this flag. It tells that the bars' layout
  // is about to change.
  bool releaseFar = FFit.ScrollRealignNeeded;
  EndReAlignScrolls();
  if (!self) return;
  // Moves to the end by asking for the full scroll length downwards. This can run OnScroll and the
  // handlers behind it, hence the second check of self.
  if (FAutoScroll) FScrollBars.DoVericalOffset(-FScrollBars.Vertical.ScrollLength());
  if (!self) return;
  const std::int32_t verticalOffset = FScrollBars.Vertical.ScrollOffset();
  if (verticalOffset != FLastVericalScrollOffset) releaseFar = true;
  FLastVericalScrollOffset = verticalOffset;
  const TCGScene* scene = GetScene();
  Clipped(Context, scene, R, [&] {
    const TRect header(R.Left - FScrollBars.Horizontal.ScrollOffset(), R.Top,
                       R.Left - FScrollBars.Horizontal.ScrollOffset() + ActualWidth(), R.Top + FHeaderHeight);
    DrawOver(FHeaderBackground, header);
    // Skips columns wholly left of the view. With three columns of 50, an offset of 70 and R.Left
    // at 0, the first ends at -20 and is skipped; drawing starts with column 1 at -20.
    std::int32_t firstColumn = 0, firstLeft = header.Left;
    while (firstColumn < FColCount && firstLeft + FColWidths[static_cast<std::size_t>(firstColumn)] <= R.Left)
      firstLeft += FColWidths[static_cast<std::size_t>(firstColumn++)];
    std::int32_t left = firstLeft;
    for (std::int32_t c = firstColumn; c < FColCount; ++c) {
      const std::int32_t width = FColWidths[static_cast<std::size_t>(c)];
      if (TTextObjectBase* title = FHeaderTitles[static_cast<std::size_t>(c)].get()) {
        title->InitContext();
        // Each title gets its own clip box, so a long one cannot run into the next column.
        Clipped(Context, scene, Bounds(left, R.Top, width, FHeaderHeight), [&] { title->Render(left, R.Top); });
      }
      left += width;
    }

    const std::int32_t top = R.Top + FHeaderHeight;
    std::int32_t y = top - verticalOffset;
    std::int32_t firstDrawn = -1, lastDrawn = -1, drawn = 0;
    // Draws the row at y and then moves y below it, so rows must be passed in order. The row must
    // have cells, as its pointer is used unchecked; both callers skip empty rows. It also records
    // the first and last row drawn and their number for the release step below.
    const auto drawRow = [&](std::int32_t ARow, bool AClipTop) {
      const std::int32_t height = FRowHeights[static_cast<std::size_t>(ARow)];
      TRect frame(header.Left, y, header.Right, y + height);
      // The row partly hidden by the header has its frame cut at the header's lower edge, so that
      // neither the hover background nor the cells cover the titles.
      if (AClipTop) frame.Top = std::max(frame.Top, top);
      frame.Bottom = std::min(frame.Bottom, R.Bottom);
      if (ARow == FActiveLine) DrawOver(FHoverBackground, frame);
      const TRow& row = *FCells[static_cast<std::size_t>(ARow)];
      std::int32_t cellLeft = firstLeft;
      for (std::int32_t c = firstColumn; c < FColCount; ++c) {
        const std::int32_t width = FColWidths[static_cast<std::size_t>(c)];
        if (static_cast<std::size_t>(c) < row.size() && row[static_cast<std::size_t>(c)]) {
          TTextObjectBase* cell = row[static_cast<std::size_t>(c)].get();
          cell->InitContext();
          Clipped(Context, scene, Bounds(cellLeft, y, width, height), [&] { cell->RenderFrame(cellLeft, y, frame); });
        }
        cellLeft += width;
      }
      y += height;
      if (firstDrawn < 0) firstDrawn = ARow;
      lastDrawn = ARow;
      ++drawn;
    };
    // Finds the first visible row. Rows ending at or above the header's edge are passed by adding
    // their heights; empty rows have height 0, so skipping them needs no change to y. A row that
    // begins above the edge is drawn cut, the following ones whole until the bottom is reached.
    std::int32_t r = 0;
    while (r < FRowCount && y + FRowHeights[static_cast<std::size_t>(r)] <= top) y += FRowHeights[static_cast<std::size_t>(r++)];
    while (r < FRowCount && !FCells[static_cast<std::size_t>(r)]) ++r;
    if (r < FRowCount && y < top) drawRow(r++, true);
    for (; r < FRowCount && y < R.Bottom; ++r)
      if (FCells[static_cast<std::size_t>(r)]) drawRow(r, false);

    // Rows more than a screenful away give their prepared texts back.
    if (releaseFar && drawn > 0) {
      // Keeps the drawn rows and almost as many again on each side. With rows 10 to 19 drawn, rows
      // 1 to 28 stay prepared and the others are freed. This pass runs after a scroll or a refit
      // and not at every draw.
      for (std::int32_t row = 0; row < FRowCount; ++row) {
        if (row > firstDrawn - drawn && row < lastDrawn + drawn) continue;
        if (TRow* cells = FCells[static_cast<std::size_t>(row)].get())
          for (auto& cell : *cells)
            if (cell) cell->FreePrepared(Context);
      }
    }
  });
  // Drawn last and outside the clip, so the bars lie above the cells.
  DrawBars(Context);
}

void TCGStringGrid::FreeContext(TCGContextBase* Context) {
  TScrolledWithFont::FreeContext(Context);
  ForEachText([&](auto& text, bool) { text->FreeContext(Context); });
  FHeaderBackground.FreeContext(Context);
  FHoverBackground.FreeContext(Context);
}

void TCGStringGrid::Dispatch(TMessage& AMessage) {
  const TComponentRef<TCGStringGrid> self(this);
  switch (AMessage.Msg) {
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED:
      TScrolledWithFont::Dispatch(AMessage);
      // The pointer's row is no longer meaningful once the grid is disabled, hidden or shown
      // again; the next mouse move finds it anew.
      if (self) FActiveLine = -1;
      return;
    case CM_FONTGENERATORCHANGED: {
      TScrolledWithFont::Dispatch(AMessage);
      if (!self) return;
      if (AMessage.WParam == 1) {
        // The text objects stay valid for this kind of change and just start over.
        ForEachText([](auto& text, bool) { text->Reset(); });
        return;
      }
      std::int32_t column = 0;
      // Rebuilds one text with the new font, copying its content and taking the settings from the
      // header or cell group. Without a font the old object is invalidated but stays, so its
      // string survives.
      const auto replace = [&](std::unique_ptr<TTextObjectBase>& AText, bool ATitle, std::int32_t ACol) {
        AText->DoInvalid();
        if (!Font()) return;
        std::unique_ptr<TTextObjectBase> fresh = Font()->GenerateText();
        fresh->SetText(AText->Text());
        // Cells keep the colour they had, which the draw handler may have set; titles take the
        // grid's colour.
        fresh->SetColor(ATitle ? Color() : AText->Color());
        fresh->SetAlignment(ATitle ? FHeaderAlignment : FAlignment);
        fresh->SetWordWrap(ATitle ? FHeaderWordWrap : FWordWrap);
        fresh->SetLayout(ATitle ? FHeaderLayout : FLayout);
        fresh->SetMaxHeight(ATitle ? FHeaderHeight : Height());
        fresh->SetMaxWidth(GetColWidths(ACol));
        std::swap(AText, fresh);
        // After the swap this variable holds the old text, which is released the usual way.
        FreeText(fresh);
      };
      for (auto& title : FHeaderTitles) {
        if (title) replace(title, true, column);
        // Counted for missing titles too, so that the column number, and with it the width, stays
        // right for the ones that follow; the cell loop does the same.
        ++column;
      }
      for (auto& row : FCells) {
        if (!row) continue;
        column = 0;
        for (auto& cell : *row) {
          if (cell) replace(cell, false, column);
          ++column;
        }
      }
      return;
    }
    default:
      TScrolledWithFont::Dispatch(AMessage);
  }
}

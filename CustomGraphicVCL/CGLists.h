#pragma once
// The item controls: a list of text lines with one selected line, and a grid of text cells
// under a row of column titles. Both scroll with their own bars and read clicks on their own
// items (the inline mouse transform), so a double click counts only on one item.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGTextControls.h"
#include "CustomGraphicVCL/ScrollState.h"

class TCGScrollBarTemplate;
class TCustomList;
class TTextObjectBase;

// A focusable text control with its own scroll bars over a content of ActualWidth x
// ActualHeight.
class TScrolledWithFont : public TControlWithInput {
public:
  explicit TScrolledWithFont(TComponent* AOwner);
  ~TScrolledWithFont() override;

  std::int32_t ActualWidth() const { return FFit.ActualWidth; }
  std::int32_t ActualHeight() const { return FFit.ActualHeight; }
  void SetActualWidth(std::int32_t Value) { FFit.SetActualWidth(Value); }
  void SetActualHeight(std::int32_t Value) { FFit.SetActualHeight(Value); }
  bool ScrollRealignNeeded() const { return FFit.ScrollRealignNeeded; }
  // A batch of changes refits the bars once, when the outermost batch closes.
  void BeginReAlignScrolls() { FFit.BeginReAlignScrolls(); }
  void EndReAlignScrolls() { FFit.EndReAlignScrolls(); }

  TCGScrollBarTemplate* VerticalScrollBar() const { return FScrollBars.Vertical.Template; }
  void SetVerticalScrollBar(TCGScrollBarTemplate* Value);
  TCGScrollBarTemplate* HorizontalScrollBar() const { return FScrollBars.Horizontal.Template; }
  void SetHorizontalScrollBar(TCGScrollBarTemplate* Value);
  const THVScrolls& ScrollBars() const { return FScrollBars; }
  THVScrolls& ScrollBars() { return FScrollBars; }

  void ResetInlineMouseEvent() override;
  std::uint32_t TransformInlineMouseEvent(const TMessage& AMessage) override;
  void Dispatch(TMessage& AMessage) override;

protected:
  // The client rectangle less padding and border.
  virtual TRect GetScrollRect() const;
  virtual void DoRealign();
  // The vertical offset changed.
  virtual void OnScroll(TSrollStatus* AScroll) {}
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // The line height of the font; 0 without a font.
  std::int32_t LineHeight() const;
  // A text object of the font component, or an invalid one that only keeps the text while
  // there is no font (it is replaced when a font comes).
  std::unique_ptr<TTextObjectBase> NewText() const;
  void DrawBars(TCGContextBase* Context);

  THVScrolls FScrollBars;
  TScrollFit FFit;
  TAutoScrollOptions FOptions;
  std::uint32_t FLastMouseClickMessage = 1;  // 1: none
  bool FIsScrollCaptured = false;            // a bar took the last press
  std::uint32_t FLastMouseTime = 0;
};

// One line of a list: its text and the owner's object.
struct TTextObjectWithObject {
  std::unique_ptr<TTextObjectBase> Text;
  TObject* UserObject = nullptr;
};

// The lines of a list, each a text object of the list's font.
class TCGListBoxStrings {
public:
  explicit TCGListBoxStrings(TCustomList* AOwner) : FOwner(AOwner) {}
  ~TCGListBoxStrings();
  TCGListBoxStrings(const TCGListBoxStrings&) = delete;
  TCGListBoxStrings& operator=(const TCGListBoxStrings&) = delete;

  // Bad indexes raise EArgumentOutOfRangeException.
  std::int32_t Count() const { return static_cast<std::int32_t>(FLines.size()); }
  std::string Get(std::int32_t Index) const;
  void Put(std::int32_t Index, const std::string& S);
  TObject* GetObject(std::int32_t Index) const;
  void PutObject(std::int32_t Index, TObject* AObject);
  std::int32_t Add(const std::string& S);
  void Insert(std::int32_t Index, const std::string& S);
  void Delete(std::int32_t Index);
  void Clear();
  // The lines become these texts.
  void Assign(const std::vector<std::string>& ALines);
  // A series of changes refits the owner's bars once.
  void BeginUpdate();
  void EndUpdate();

  TTextObjectBase* TextObject(std::int32_t Index) const;
  // Puts AText in place of line Index's text; the old one is released.
  void ReplaceText(std::int32_t Index, std::unique_ptr<TTextObjectBase> AText);

private:
  void CheckIndex(std::int32_t Index) const;
  void Release(std::unique_ptr<TTextObjectBase>& AText);

  std::vector<TTextObjectWithObject> FLines;
  TCustomList* FOwner;
  int FUpdateCount = 0;
};

// A list of lines drawn one under another.
class TCustomList : public TScrolledWithFont {
public:
  explicit TCustomList(TComponent* AOwner);
  ~TCustomList() override;

  TCGListBoxStrings& Items() { return *FItems; }
  const TCGListBoxStrings& Items() const { return *FItems; }
  void SetItems(const std::vector<std::string>& Value) { FItems->Assign(Value); }
  void Clear() { FItems->Clear(); }
  std::int32_t Count() const { return FItems->Count(); }

  // For new lines.
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value) { FLayout = Value; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { FWordWrap = Value; }
  TAlignment Alignment() const { return FAlignment; }
  // Every line takes it.
  void SetAlignment(TAlignment Value);

  void FreeContext(TCGContextBase* Context) override;
  void Dispatch(TMessage& AMessage) override;

private:
  friend class TCGListBoxStrings;
  std::unique_ptr<TTextObjectBase> NewLine(const std::string& S) const;

  std::unique_ptr<TCGListBoxStrings> FItems;
  TTextLayout FLayout = tlTop;
  TAlignment FAlignment = taLeftJustify;
  bool FWordWrap = false;
};

// A list with one selected line.
class TCGListBox : public TCustomList {
public:
  explicit TCGListBox(TComponent* AOwner);
  ~TCGListBox() override;

  std::int32_t ItemIndex() const { return FItemIndex; }
  // An index that names no line becomes -1; a change fires OnSelectionChange.
  void SetItemIndex(std::int32_t Value);
  // The line under a point (it may lie past the last line); -1 left of the list or on the
  // vertical bar, and while the font has no line height yet.
  std::int32_t GetItemIndexAt(std::int32_t X, std::int32_t Y) const;
  TGeneric2DObject* SelectionBackground() const { return FSelectionBackground.Value(); }
  void SetSelectionBackground(TGeneric2DObject* Value);

  TNotifyEvent OnSelectionChange;

  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  std::uint32_t TransformInlineMouseEvent(const TMessage& AMessage) override;
  void FreeContext(TCGContextBase* Context) override;
  void Dispatch(TMessage& AMessage) override;

protected:
  void DoRealign() override;
  void DoRender(TCGContextBase* Context, const TRect& R) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;

private:
  std::int32_t FItemIndex = -1;
  TContextController<TGeneric2DObject> FSelectionBackground;
};

using TGetDrawCellParameters = std::function<void(TObject* Sender, int X, int Y, TColor& AColor, bool IsHover)>;
using TCellClick = std::function<void(TObject* Sender, TMouseButton Button, int X, int Y)>;
using THeaderClick = std::function<void(TObject* Sender, TMouseButton Button, int Index)>;

// A grid of text cells under a row of column titles. Rows and cells exist once set; a row
// without cells takes no height.
class TCGStringGrid : public TScrolledWithFont {
public:
  explicit TCGStringGrid(TComponent* AOwner);
  ~TCGStringGrid() override;

  std::int32_t RowCount() const { return FRowCount; }
  void SetRowCount(std::int32_t Value);
  std::int32_t ColCount() const { return FColCount; }
  void SetColCount(std::int32_t Value);
  // Grows the grid to include the cell; negative indexes are ignored.
  void SetCells(std::int32_t ACol, std::int32_t ARow, const std::string& Value);
  std::string GetCells(std::int32_t ACol, std::int32_t ARow) const;
  TTextObjectBase* CellObject(std::int32_t ACol, std::int32_t ARow) const;
  void SetColWidths(std::int32_t Index, std::int32_t Value);
  std::int32_t GetColWidths(std::int32_t Index) const;
  std::int32_t DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(std::int32_t Value) { FDefaultColWidth = Value; }
  void SetHeaderTitle(std::int32_t Index, const std::string& Value);
  std::string GetHeaderTitle(std::int32_t Index) const;
  // A value the owner keeps with a row.
  void SetRowData(std::int32_t Index, std::int32_t Value);
  std::int32_t GetRowData(std::int32_t Index) const;
  std::int32_t GetRowHeight(std::int32_t Index) const;
  // Swaps two rows' cells and data; anything but two valid rows is ignored.
  void Exchange(std::int32_t A, std::int32_t B);

  void SetAlignment(TAlignment Value);
  void SetLayout(TTextLayout Value);
  void SetWordWrap(bool Value);
  void SetHeaderAlignment(TAlignment Value);
  void SetHeaderLayout(TTextLayout Value);
  void SetHeaderWordWrap(bool Value);
  std::int32_t HeaderHeight() const { return FHeaderHeight; }
  void SetHeaderHeight(std::int32_t Value);
  // Keeps the view at the end of the rows; on when the user scrolls to the end.
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value);
  void SetHeaderBackground(TGeneric2DObject* Value);
  void SetHoverBackground(TGeneric2DObject* Value);
  // The row under the mouse (-1 none).
  std::int32_t ActiveLine() const { return FActiveLine; }

  // The column at X (-1 when none or Y outside the grid); the title under a point; the row.
  std::int32_t GetColumn(std::int32_t X, std::int32_t Y) const;
  std::int32_t GetHeaderCell(std::int32_t X, std::int32_t Y) const;
  std::int32_t GetLine(std::int32_t X, std::int32_t Y) const;

  TGetDrawCellParameters OnGetDrawCellParameters;
  TCellClick OnCellClick;
  THeaderClick OnHeaderClick;

  void ChangeScale(std::int32_t M, std::int32_t D) override;
  void FreeContext(TCGContextBase* Context) override;
  void Dispatch(TMessage& AMessage) override;

protected:
  TRect GetScrollRect() const override;
  void OnScroll(TSrollStatus* AScroll) override;
  void DoRender(TCGContextBase* Context, const TRect& R) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;

private:
  using TRow = std::vector<std::unique_ptr<TTextObjectBase>>;

  // Row heights and cell colours, before every frame.
  void PrepareRows();
  std::unique_ptr<TTextObjectBase> NewCell(std::int32_t ACol) const;
  std::unique_ptr<TTextObjectBase> NewTitle(std::int32_t ACol) const;
  void ReleaseRow(std::unique_ptr<TRow>& ARow);
  void SetActiveLine(std::int32_t Value);
  template <class F>
  void ForEachText(F AAction);

  TContextController<TGeneric2DObject> FHeaderBackground;
  TContextController<TGeneric2DObject> FHoverBackground;
  std::int32_t FDefaultColWidth = 0;
  std::int32_t FColCount = 0;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false;
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FHeaderLayout = tlTop;
  bool FHeaderWordWrap = false;
  TAlignment FHeaderAlignment = taLeftJustify;
  std::int32_t FRowCount = 0;
  std::int32_t FHeaderHeight = 0;
  std::vector<std::unique_ptr<TTextObjectBase>> FHeaderTitles;
  std::vector<std::int32_t> FRowData;
  std::vector<std::int32_t> FRowHeights;
  std::vector<std::unique_ptr<TRow>> FCells;
  std::vector<std::int32_t> FColWidths;
  std::int32_t FActiveLine = -1;
  bool FAutoScroll = false;
  std::int32_t FLastVericalScrollOffset = 0;
};

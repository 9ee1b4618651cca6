// List boxes (lines, selection, inline double clicks, keys, clipboard) and string grids
// (growth, widths, drawing, hover, clicks, auto-scroll, far rows, random operations).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

using TLines = std::vector<std::string>;

// The list lies at the top of the window and the scene's font gives lines of 16 pixels, so y / 16
// is the line under a point while nothing is scrolled. Both handlers log the index at the moment
// they run, which shows what was selected when the event came.
class ListTest : public TSceneTest {
protected:
  ListTest() : FFont(MakeFont()) {
    FScene->SetFontGenerator(FFont);
    FList = Add<TCGListBox>(FScene, Bounds(0, 0, 200, 100));
    FList->OnSelectionChange = [this](TObject*) { TestLog().Add("selection " + std::to_string(FList->ItemIndex())); };
    FList->OnDblClick = [this](TObject*) { TestLog().Add("dblclick " + std::to_string(FList->ItemIndex())); };
  }
  void Lines(int ACount) {
    std::vector<std::string> lines;
    for (int i = 0; i < ACount; ++i) lines.push_back("line " + std::to_string(i));
    FList->SetItems(lines);
  }
  TLines Frame() {
    TestLog().Clear();
    FScene->Invalidate();
    Pump();
    return TestLog().Entries();
  }
  // The bar is 15 pixels wide, which is the width the views below lose to it.
  TCGScrollBarTemplate* MakeBar() {
    auto* bar = new TCGScrollBarTemplate(FRoot.get());
    bar->SetScene(FScene);
    bar->SetButtonSize(15);
    return bar;
  }

  TCGFontGenerator* FFont;
  TCGListBox* FList = nullptr;
};

TEST_F(ListTest, AnIndexThatNamesNoLineSelectsNothing) {
  Lines(3);
  struct TCase {
    std::int32_t From, To, Result;
    TLines Heard;
  };
  // The three numbers are the index before, the index asked for and the result. An index outside 0
  // to 2 becomes -1, and the event comes only when the stored index really changes: 1 to 7 is
  // heard as -1, but -1 to 7 is silent.
  const std::vector<TCase> cases = {
      {-1, 1, 1, {"selection 1"}},
      {1, 7, -1, {"selection -1"}},
      {-1, 7, -1, {}},
      {2, 2, 2, {}},
      {0, -5, -1, {"selection -1"}},
  };
  for (const TCase& c : cases) {
    FList->SetItemIndex(c.From);
    TestLog().Clear();
    FList->SetItemIndex(c.To);
    EXPECT_EQ(FList->ItemIndex(), c.Result);
    EXPECT_EQ(TestLog().Starting("selection"), c.Heard);
  }
}

TEST_F(ListTest, ADoubleClickCountsOnlyOnTheLineItsFirstClickSelected) {
  Lines(5);
  FPlatform.MouseMove(Window(), {10, 40});
  Click({10, 40});  // line 2
  Click({10, 50});  // line 3 within the double-click time: another press
  EXPECT_EQ(FList->ItemIndex(), 3);
  EXPECT_EQ(TestLog().Starting("dblclick"), TLines{});
  FPlatform.Ticks += 1000;
  Click({10, 40});
  Click({10, 45});
  EXPECT_EQ(TestLog().Starting("dblclick"), TLines{"dblclick 2"});
  // The second press counts from when the player made it: handled a second late, or read a
  // moment before the first (each press's time is read from two clocks as it is handled).
  for (const std::int32_t madeAfter : {100, -1}) {
    FPlatform.Ticks += 1000;
    TestLog().Clear();
    const std::uint32_t clicked = FPlatform.Ticks;
    Click({10, 40});
    // The clock is already a second further when the press is handled, so only the time passed to
    // PostAt can still make this a double click.
    FPlatform.Ticks = clicked + 1000;
    TPlatformEvent press;
    press.Kind = pekMouseDown;
    press.Pos = {10, 45};
    // The addition is unsigned and wraps, so -1 gives one millisecond before the first click. A
    // plain unsigned difference would then be huge, and the press must still count as close.
    const std::uint32_t made = clicked + static_cast<std::uint32_t>(madeAfter);
    FPlatform.PostAt(Window(), press, made);
    TPlatformEvent release = press;
    release.Kind = pekMouseUp;
    FPlatform.PostAt(Window(), release, made + 20);
    Pump();
    EXPECT_EQ(TestLog().Starting("dblclick"), TLines{"dblclick 2"}) << madeAfter;
  }
}

TEST_F(ListTest, ArrowKeysMoveTheSelection) {
  Lines(3);
  FList->SetFocus();
  FPlatform.KeyDown(Window(), VK_DOWN);
  Pump();
  // With nothing selected, Down picks the first line. Up stops at the first line and Down at the
  // last, so from 2 the later pair of keys stays at 2 and then leads to 1.
  EXPECT_EQ(FList->ItemIndex(), 0);
  FPlatform.KeyDown(Window(), VK_UP);
  Pump();
  EXPECT_EQ(FList->ItemIndex(), 0);
  FList->SetItemIndex(2);
  FPlatform.KeyDown(Window(), VK_DOWN);
  FPlatform.KeyDown(Window(), VK_UP);
  Pump();
  EXPECT_EQ(FList->ItemIndex(), 1);
}

TEST_F(ListTest, LinesAreDrawnFromTheOffsetWithTheSelectionBehindTheSelectedOne) {
  Lines(10);
  FList->SetSelectionBackground(new TRecordingFigure("sel"));
  FList->SetItemIndex(1);
  FList->SetVerticalScrollBar(MakeBar());
  Frame();  // the bars are fitted to the content
  FList->ScrollBars().Vertical.ScrollStatus.DoOffset(24);
  const TLines frame = Frame();
  TLines texts;
  for (const auto& entry : frame)
    if (entry.rfind("text", 0) == 0 || entry.rfind("draw sel", 0) == 0) texts.push_back(entry);
  // Line 1 is half hidden above; lines reach until the first one below the bottom.
  EXPECT_EQ(texts, (TLines{"draw sel 1,-8 200x16", "text 'line 1' 1,-8", "text 'line 2' 1,8", "text 'line 3' 1,24",
                           "text 'line 4' 1,40", "text 'line 5' 1,56", "text 'line 6' 1,72", "text 'line 7' 1,88"}));
  // The clip starts at 480 - 100 = 380 from the bottom and is 200 - 15 - 1 = 184 wide, so the
  // selection, drawn 200 wide, is cut beside the bar.
  EXPECT_NE(std::find(frame.begin(), frame.end(), "scissor 1,380 184x100"), frame.end());
}

TEST_F(ListTest, ADoubleClickOnTheBarIsNoDoubleClickOfTheList) {
  Lines(20);
  FList->SetVerticalScrollBar(MakeBar());
  Frame();
  ASSERT_TRUE(FList->ScrollBars().Vertical.Enabled);
  // x 190 lies on the bar, which takes 185 to 199. Two presses in quick succession step the bar
  // and must not reach the list as a double click.
  FPlatform.MouseMove(Window(), {190, 95});
  Click({190, 95});
  Click({190, 95});
  EXPECT_EQ(TestLog().Starting("dblclick"), TLines{});
  EXPECT_GT(FList->ScrollBars().Vertical.ScrollOffset(), 0);  // both presses stepped
}

TEST_F(ListTest, AFontWithoutALineHeightYetSelectsNothingAndDividesNothing) {
  Lines(3);
  // Finding a line from y means dividing by this height, so zero needs its own answer, -1;
  // painting has to cope with it too.
  Backend(*FFont).LineHeight = 0;
  EXPECT_EQ(FList->GetItemIndexAt(10, 40), -1);
  FPlatform.MouseMove(Window(), {10, 40});
  Click({10, 40});
  EXPECT_EQ(FList->ItemIndex(), -1);
  Frame();
  Backend(*FFont).LineHeight = 16;
  EXPECT_EQ(FList->GetItemIndexAt(10, 40), 2);
  EXPECT_EQ(FList->GetItemIndexAt(-1, 40), -1);
}

TEST_F(ListTest, TheSelectedLineCopiesAndClearsButIsNeverCut) {
  Lines(3);
  FList->SetItemIndex(1);
  FList->SetFocus();
  FPlatform.KeyDown(Window(), 'X', {ssCtrl});
  Pump();
  EXPECT_EQ(FPlatform.Clipboard, "line 1");
  EXPECT_EQ(FList->Count(), 3);
  FList->Perform(WM_CLEAR);
  EXPECT_EQ(FList->ItemIndex(), -1);
}

TEST_F(ListTest, RemovedLinesGoThroughTheSceneAndTakeTheSelectionWithThem) {
  Lines(3);
  FList->SetItemIndex(2);
  // The frame gives the lines their backend texts; without it there would be nothing to free after
  // the deletion.
  Frame();
  FList->Items().Delete(2);
  EXPECT_EQ(FList->Items().Get(1), "line 1");
  const TLines frame = Frame();
  EXPECT_NE(std::find(frame.begin(), frame.end(), "free text 'line 2'"), frame.end());
  EXPECT_EQ(FList->ItemIndex(), -1);  // dropped at the refit
  EXPECT_RAISES_MSG(FList->Items().GetObject(5), EArgumentOutOfRangeException, "Argument out of range");
}

TEST_F(ListTest, LinesMadeBeforeTheFontKeepTheirTextsAndObjects) {
  auto* list = Add<TCGListBox>(FScene, Bounds(300, 0, 100, 100));
  list->SetParentFont(false);
  list->SetFontGenerator(nullptr);
  TObject marker;
  // A line can be added before there is a font. Its string and its object must carry over when the
  // font arrives and the drawable text is made.
  list->Items().Add("early");
  list->Items().PutObject(0, &marker);
  EXPECT_EQ(list->Items().Get(0), "early");
  list->SetFontGenerator(FFont);
  EXPECT_EQ(list->Items().Get(0), "early");
  EXPECT_EQ(list->Items().GetObject(0), &marker);
  EXPECT_FALSE(list->Items().TextObject(0)->IsInvalid());
  const TLines frame = Frame();
  EXPECT_NE(std::find(frame.begin(), frame.end(), "text 'early' 301,0"), frame.end());
}

// The grid begins at y 200 with a header of 20, so rows start at 220 and have a view of 80, five
// rows of 16. Cells are addressed with the column first and the row second.
class GridTest : public ListTest {
protected:
  GridTest() {
    FGrid = Add<TCGStringGrid>(FScene, Bounds(0, 200, 300, 100));
    FGrid->SetDefaultColWidth(100);
    FGrid->SetHeaderHeight(20);
  }
  TCGStringGrid* FGrid = nullptr;
};

TEST_F(GridTest, SettingACellGrowsTheGridAndOnlyRowsWithCellsTakeHeight) {
  // Column 2 and row 5 need three columns and six rows. Reading outside that returns an empty text
  // without growing the grid, and a negative index is ignored.
  FGrid->SetCells(2, 5, "x");
  EXPECT_EQ(FGrid->RowCount(), 6);
  EXPECT_EQ(FGrid->ColCount(), 3);
  EXPECT_EQ(FGrid->GetCells(0, 5), "");
  EXPECT_EQ(FGrid->GetCells(2, 5), "x");
  EXPECT_EQ(FGrid->GetCells(9, 9), "");
  FGrid->SetCells(-1, 0, "ignored");
  EXPECT_EQ(FGrid->ColCount(), 3);
  // Row heights are measured while painting, so they are read after a frame.
  Frame();
  for (int row = 0; row < 5; ++row) EXPECT_EQ(FGrid->GetRowHeight(row), 0);
  EXPECT_EQ(FGrid->GetRowHeight(5), 16);
  EXPECT_EQ(FGrid->ActualHeight(), 16);
}

TEST_F(GridTest, AListAndAGridWithoutAFontDrawNothingUntilTheyHaveOne) {
  for (TScrolledWithFont* control : {static_cast<TScrolledWithFont*>(FList), static_cast<TScrolledWithFont*>(FGrid)}) {
    control->SetParentFont(false);
    control->SetFontGenerator(nullptr);
  }
  Lines(3);
  FList->SetItemIndex(1);
  FList->SetSelectionBackground(new TRecordingFigure("sel"));
  FGrid->SetHeaderTitle(0, "Name");
  FGrid->SetCells(0, 0, "Ann");
  FGrid->SetHeaderBackground(new TRecordingFigure("head"));
  const auto drawn = [&] {
    TLines result;
    for (const auto& entry : Frame())
      if (entry.rfind("text", 0) == 0 || entry.rfind("draw", 0) == 0) result.push_back(entry);
    return result;
  };
  EXPECT_EQ(drawn(), TLines{});
  FList->SetFontGenerator(FFont);
  FGrid->SetFontGenerator(FFont);
  FGrid->SetHeaderTitle(0, "Name");
  FGrid->SetCells(0, 0, "Ann");
  const TLines withFont = drawn();
  for (const char* expected : {"draw sel 1,16 200x16", "text 'line 1' 1,16", "draw head 0,200 100x20",
                               "text 'Name' 0,200", "text 'Ann' 0,220 in 0,220 100x16"})
    EXPECT_NE(std::find(withFont.begin(), withFont.end(), expected), withFont.end()) << expected;
}

TEST_F(GridTest, TheContentIsAsWideAsItsColumns) {
  FGrid->SetColCount(3);
  FGrid->SetColWidths(0, 100);
  FGrid->SetColWidths(1, 50);
  FGrid->SetColWidths(2, 30);
  EXPECT_EQ(FGrid->ActualWidth(), 180);
  FGrid->SetColCount(2);
  EXPECT_EQ(FGrid->ActualWidth(), 150);
  EXPECT_EQ(FGrid->GetColWidths(2), 0);
  FGrid->SetColWidths(4, 10);  // grows with default widths
  EXPECT_EQ(FGrid->ColCount(), 5);
  // Setting column 4 creates columns 2 and 3 with the default 100 on the way; the scale of 2 to 1
  // then doubles 360 to 720.
  EXPECT_EQ(FGrid->ActualWidth(), 150 + 100 + 100 + 10);
  FGrid->ChangeScale(2, 1);
  EXPECT_EQ(FGrid->GetColWidths(1), 100);
  EXPECT_EQ(FGrid->ActualWidth(), 720);
}

TEST_F(GridTest, TitlesAndCellsAreDrawnInTheirColumnsWithTheHoverRowBehind) {
  FGrid->SetColWidths(0, 60);
  FGrid->SetColWidths(1, 80);
  FGrid->SetHeaderTitle(0, "Name");
  FGrid->SetHeaderTitle(1, "Age");
  FGrid->SetCells(0, 0, "Ann");
  FGrid->SetCells(1, 0, "30");
  FGrid->SetCells(0, 1, "Bob");
  FGrid->SetHeaderBackground(new TRecordingFigure("head"));
  FGrid->SetHoverBackground(new TRecordingFigure("hover"));
  std::vector<std::string> asked;
  // The colour is passed by reference, so the handler decides how the cell is drawn. It is asked
  // once for each cell that was set: row 1 has no second cell and gives one entry.
  FGrid->OnGetDrawCellParameters = [&](TObject*, int X, int Y, TColor& AColor, bool IsHover) {
    asked.push_back(std::to_string(X) + "," + std::to_string(Y) + (IsHover ? " hover" : ""));
    if (Y == 1) AColor = clRed;
  };
  Frame();  // rows get their heights
  asked.clear();
  FPlatform.MouseMove(Window(), {10, 240});  // over row 1
  const TLines frame = Frame();
  TLines drawn;
  for (const auto& entry : frame)
    if (entry.rfind("text", 0) == 0 || entry.rfind("draw", 0) == 0) drawn.push_back(entry);
  EXPECT_EQ(drawn, (TLines{"draw head 0,200 140x20", "text 'Name' 0,200", "text 'Age' 60,200",
                           "text 'Ann' 0,220 in 0,220 140x16", "text '30' 60,220 in 0,220 140x16",
                           "draw hover 0,236 140x16", "text 'Bob' 0,236 in 0,236 140x16"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"0,0", "1,0", "0,1 hover"}));
  EXPECT_EQ(FGrid->CellObject(0, 1)->Color(), clRed);
  // Cell (1, 0) ends at 236 from the top, so its clip starts at 480 - 236 = 244 from the bottom.
  EXPECT_NE(std::find(frame.begin(), frame.end(), "scissor 60,244 80x16"), frame.end());  // the cell's own clip
  FGrid->Hide();
  EXPECT_EQ(FGrid->ActiveLine(), -1);
}

TEST_F(GridTest, PointsFindTitlesColumnsAndRows) {
  FGrid->SetColWidths(0, 60);
  FGrid->SetColWidths(1, 80);
  for (int row = 0; row < 3; ++row) FGrid->SetCells(0, row, "r" + std::to_string(row));
  Frame();
  struct TCase {
    std::int32_t X, Y, Column, Title, Line;
  };
  // Points are relative to the grid. Rows take y 20 to 67, so 67 is still row 2 and 68 is none,
  // though the column is still known there. A point in the header names a title and no row, and
  // one above or below the grid names nothing.
  const std::vector<TCase> cases = {
      {10, 5, 0, 0, -1},     {70, 5, 1, 1, -1},    {150, 5, -1, -1, -1}, {10, 20, 0, -1, 0},
      {70, 35, 1, -1, 0},    {10, 36, 0, -1, 1},   {10, 67, 0, -1, 2},   {10, 68, 0, -1, -1},
      {10, -1, -1, -1, -1},  {10, 101, -1, -1, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
    EXPECT_EQ(FGrid->GetColumn(c.X, c.Y), c.Column);
    EXPECT_EQ(FGrid->GetHeaderCell(c.X, c.Y), c.Title);
    EXPECT_EQ(FGrid->GetLine(c.X, c.Y), c.Line);
  }
  FGrid->OnHeaderClick = [](TObject*, TMouseButton, int Index) { TestLog().Add("title " + std::to_string(Index)); };
  FGrid->OnCellClick = [](TObject*, TMouseButton, int X, int Y) {
    TestLog().Add("cell " + std::to_string(X) + "," + std::to_string(Y));
  };
  TestLog().Clear();
  FPlatform.MouseMove(Window(), {70, 205});
  Click({70, 205});
  // In grid coordinates this is y 40, and (40 - 20) / 16 gives row 1. The cell there was never
  // set, yet the click is reported.
  Click({70, 240});
  EXPECT_EQ(TestLog().Starting("title"), TLines{"title 1"});
  EXPECT_EQ(TestLog().Starting("cell"), TLines{"cell 1,1"});
}

TEST_F(GridTest, AGridAtItsEndFollowsNewRowsUntilTheUserScrollsAway) {
  FGrid->SetVerticalScrollBar(MakeBar());
  FGrid->SetAutoScroll(true);
  // Five rows fit, so from the sixth on the new row is visible only if the grid has scrolled to
  // its end again.
  for (int row = 0; row < 12; ++row) {
    FGrid->SetCells(0, row, "row " + std::to_string(row));
    const TLines frame = Frame();
    const std::string last = "text 'row " + std::to_string(row) + "'";
    EXPECT_TRUE(std::any_of(frame.begin(), frame.end(), [&](const std::string& E) { return E.rfind(last, 0) == 0; }))
        << row;
  }
  EXPECT_EQ(FGrid->ScrollBars().Vertical.ScrollOffset(), 12 * 16 - 80);
  // One notch up takes 120 from 112, and the offset stops at 0. Scrolling away ends the automatic
  // scrolling, so the thirteenth row must not move the view.
  FPlatform.Wheel(Window(), {50, 250}, 120);
  Pump();
  EXPECT_FALSE(FGrid->AutoScroll());
  FGrid->SetCells(0, 12, "row 12");
  Frame();
  EXPECT_EQ(FGrid->ScrollBars().Vertical.ScrollOffset(), 0);  // it stays where the user left it
}

TEST_F(GridTest, RowsFarFromTheViewGiveTheirPreparedTextsBack) {
  for (int row = 0; row < 30; ++row) FGrid->SetCells(0, row, "r" + std::to_string(row));
  FGrid->SetVerticalScrollBar(MakeBar());
  // The first frame prepares the texts at the top; the jump then leaves rows 0 to 2 too far away
  // to keep them.
  Frame();
  FGrid->ScrollBars().Vertical.ScrollStatus.DoOffset(7 * 16);  // rows 7 to 11 in view
  const TLines frame = Frame();
  const TLines freed = [&] {
    TLines result;
    for (const auto& entry : frame)
      if (entry.rfind("free text", 0) == 0) result.push_back(entry);
    return result;
  }();
  EXPECT_EQ(freed, (TLines{"free text 'r0'", "free text 'r1'", "free text 'r2'"}));
  ASSERT_NE(FGrid->CellObject(0, 0), nullptr);
  // Only the prepared text is given up; the cell object stays, so the row can be prepared again
  // when it comes near.
  EXPECT_EQ(FGrid->CellObject(0, 0)->PreparedObject(), nullptr);
  EXPECT_NE(FGrid->CellObject(0, 3)->PreparedObject(), nullptr);  // within a screenful
}

TEST_F(GridTest, ExchangeSwapsTwoRowsAndIgnoresAnythingElse) {
  FGrid->SetCells(0, 0, "a");
  FGrid->SetRowData(0, 10);
  FGrid->SetCells(0, 2, "c");
  FGrid->SetRowData(2, 30);
  FGrid->Exchange(0, 2);
  EXPECT_EQ(FGrid->GetCells(0, 0), "c");
  EXPECT_EQ(FGrid->GetRowData(0), 30);
  EXPECT_EQ(FGrid->GetCells(0, 2), "a");
  FGrid->Exchange(0, 3);
  FGrid->Exchange(-1, 0);
  EXPECT_EQ(FGrid->GetCells(0, 0), "c");
  EXPECT_EQ(FGrid->GetRowData(7), 0);
}

TEST_F(GridTest, RandomOperationsKeepTheGridTrueToAPlainModel) {
  FGrid->SetDefaultColWidth(10);
  // The model keeps just the cells that were set, by column and row, so a missing key stands for
  // an empty cell.
  std::map<std::pair<int, int>, std::string> cells;
  int rows = 0, cols = 0;
  std::vector<int> widths, data;
  std::vector<std::string> titles;
  // Grows only, as setting a cell in an existing column must not drop the later ones. New columns
  // start with the default width and an empty title.
  const auto growCols = [&](int ACount) {
    if (ACount <= cols) return;
    widths.resize(static_cast<std::size_t>(ACount), 10);
    titles.resize(static_cast<std::size_t>(ACount));
    cols = ACount;
  };
  const auto growRows = [&](int ACount) {
    if (ACount <= rows) return;
    data.resize(static_cast<std::size_t>(ACount));
    rows = ACount;
  };
  // A fixed seed repeats the same operations from run to run, so a failing step can be found
  // again.
  std::mt19937 random(20240531);
  const auto pick = [&](int ALow, int AHigh) { return std::uniform_int_distribution<int>(ALow, AHigh)(random); };
  const int alive = LiveDrawables();
  for (int step = 0; step < 600; ++step) {
    const int a = pick(-1, 7), b = pick(-1, 9);
    const std::string text = "t" + std::to_string(step);
    switch (pick(0, 6)) {
      case 0:
        FGrid->SetCells(a, b, text);
        if (a >= 0 && b >= 0) {
          growRows(b + 1);
          growCols(a + 1);
          cells[{a, b}] = text;
        }
        break;
      case 1:
        FGrid->SetRowCount(b);
        if (b >= 0) {
          // Cells in removed rows are forgotten, so rows added back later must come up empty.
          std::erase_if(cells, [&](const auto& C) { return C.first.second >= b; });
          data.resize(static_cast<std::size_t>(b));
          rows = b;
        }
        break;
      case 2:
        FGrid->SetColCount(a);
        if (a >= 0) {
          std::erase_if(cells, [&](const auto& C) { return C.first.first >= a; });
          widths.resize(static_cast<std::size_t>(a), 10);
          titles.resize(static_cast<std::size_t>(a));
          cols = a;
        }
        break;
      case 3:
        // With b at -1 this is a width of -5, which the grid is expected to store and add up as it
        // stands.
        FGrid->SetColWidths(a, b * 5);
        if (a >= 0) {
          growCols(a + 1);
          widths[static_cast<std::size_t>(a)] = b * 5;
        }
        break;
      case 4:
        FGrid->SetHeaderTitle(a, text);
        if (a >= 0) {
          growCols(a + 1);
          titles[static_cast<std::size_t>(a)] = text;
        }
        break;
      case 5:
        FGrid->SetRowData(b, step);
        if (b >= 0) {
          growRows(b + 1);
          data[static_cast<std::size_t>(b)] = step;
        }
        break;
      default:
        FGrid->Exchange(a, b);
        if (a >= 0 && b >= 0 && a < rows && b < rows && a != b) {
          // Both numbers are row indexes here. With a = 1 and b = 4, a cell in row 1 moves to row
          // 4, one in row 4 moves to row 1, and one in row 2 stays. The map is built anew because
          // its keys cannot be changed in place.
          std::map<std::pair<int, int>, std::string> swapped;
          for (const auto& [at, value] : cells) {
            const int row = at.second == a ? b : at.second == b ? a : at.second;
            swapped[{at.first, row}] = value;
          }
          cells = std::move(swapped);
          std::swap(data[static_cast<std::size_t>(a)], data[static_cast<std::size_t>(b)]);
        }
    }
    ASSERT_EQ(FGrid->RowCount(), rows) << step;
    ASSERT_EQ(FGrid->ColCount(), cols) << step;
    ASSERT_EQ(FGrid->ActualWidth(), std::accumulate(widths.begin(), widths.end(), 0)) << step;
    // The loops run one step past both ends, to check that reads outside the grid return 0 or an
    // empty text.
    for (int c = -1; c <= cols; ++c) {
      EXPECT_EQ(FGrid->GetColWidths(c), c >= 0 && c < cols ? widths[static_cast<std::size_t>(c)] : 0);
      EXPECT_EQ(FGrid->GetHeaderTitle(c), c >= 0 && c < cols ? titles[static_cast<std::size_t>(c)] : "");
      for (int r = -1; r <= rows; ++r) {
        const auto found = cells.find({c, r});
        ASSERT_EQ(FGrid->GetCells(c, r), found == cells.end() ? "" : found->second) << step << " " << c << "," << r;
      }
    }
    for (int r = -1; r <= rows; ++r)
      EXPECT_EQ(FGrid->GetRowData(r), r >= 0 && r < rows ? data[static_cast<std::size_t>(r)] : 0);
    // Painting now and then brings in row heights and backend texts, which the operations after it
    // have to keep in step.
    if (step % 25 == 0) {
      Frame();
      for (int r = 0; r < rows; ++r) {
        const bool any = std::any_of(cells.begin(), cells.end(), [&](const auto& C) { return C.first.second == r; });
        EXPECT_EQ(FGrid->GetRowHeight(r), any ? 16 : 0) << step << " row " << r;
      }
    }
  }
  delete FGrid;
  // Backend texts of the deleted grid are freed during a frame, so the count is taken after one.
  Frame();
  EXPECT_EQ(LiveDrawables(), alive);  // every text the grid made is gone with its backend text
}

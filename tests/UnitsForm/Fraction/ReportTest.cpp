// The report: its cells, the garrison states and colours, the sort with numbers and texts, what
// a cell click opens, and the live updates that re-sort once per frame however many arrive.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/Graphics.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Fraction/Report.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/wMain.h"
#include "core/Format.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"
#include "tests/UnitsForm/Fraction/FractionFixture.h"

namespace {

TEST(ReportRulesTest, GarrisonStatesCompareTheTroopsWithTheNeedFirstMatchWinning) {
  struct TCase {
    std::int32_t Need, Troops;
    const char* Key;
  };
  // With a need of 2: no troops give CheckText2, 1 is too few and gives CheckText3, 2 and 3 give
  // CheckText4, and from twice the need, 4, it is CheckText5. For a need of 3, 5 troops are still
  // below 6. A need of 0 is decided first, so 0 troops there give CheckText5 and not CheckText2.
  const TCase cases[] = {{0, 0, "[Form_Report].CheckText5"}, {0, 5, "[Form_Report].CheckText5"},
                         {2, 0, "[Form_Report].CheckText2"}, {2, 1, "[Form_Report].CheckText3"},
                         {2, 2, "[Form_Report].CheckText4"}, {2, 3, "[Form_Report].CheckText4"},
                         {2, 4, "[Form_Report].CheckText5"}, {3, 5, "[Form_Report].CheckText4"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "need " << c.Need << ", troops " << c.Troops);
    EXPECT_STREQ(ReportGarrisonKey(c.Need, c.Troops), c.Key);
  }
}

TEST(ReportRulesTest, TheSortComparesNumbersAsNumbersAndEverythingElseAsText) {
  struct TCase {
    std::vector<std::string> Keys;
    bool Ascending;
    std::vector<std::string> Sorted;
  };
  // Number pairs compare by value, so 9 comes before 10. Texts compare without regard to case:
  // "ash hollow" precedes "Bleak Mill", although a capital B has the lower character code. For "b"
  // and "B", equal but for case, "B" is expected first even though "b" was given first. No keys
  // give an empty order.
  const TCase cases[] = {
      {{"10", "9", "100", "0"}, true, {"0", "9", "10", "100"}},
      {{"10", "9", "100", "0"}, false, {"100", "10", "9", "0"}},
      {{"Vurn ford", "ash hollow", "Bleak Mill"}, true, {"ash hollow", "Bleak Mill", "Vurn ford"}},
      {{"Vurn ford", "ash hollow", "Bleak Mill"}, false, {"Vurn ford", "Bleak Mill", "ash hollow"}},
      {{"b", "B", "a"}, true, {"a", "B", "b"}},
      // -1 reads as no number: "-1" and "5" compare as texts, "-" before "5".
      {{"5", "-1"}, true, {"-1", "5"}},
      {{"12", "-1", "3"}, true, {"-1", "3", "12"}},
      {{}, true, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Keys) + (c.Ascending ? " ascending" : " descending"));
    std::vector<std::string> sorted;
    // The sort returns positions in Keys and not the keys themselves, so a caller can move whole
    // rows by it.
    for (const std::int32_t i : ReportSortOrder(c.Keys, c.Ascending)) sorted.push_back(c.Keys[static_cast<std::size_t>(i)]);
    EXPECT_EQ(sorted, c.Sorted);
  }
  EXPECT_EQ(ReportCellNumber("42"), 42);
  // The value -1 stands for "not a number", for words and for an empty cell alike, which is why a
  // real "-1" cannot count as a number above.
  EXPECT_EQ(ReportCellNumber("forty"), -1);
  EXPECT_EQ(ReportCellNumber(""), -1);
}

// The texts of the garrison and artefact cells come from the language files.
using ReportColoursTest = TFractionScreensTest;

TEST_F(ReportColoursTest, CellsAreColouredByTheirColumnsThresholds) {
  // Handed in as the default colour, so a cell that no rule touches can be recognised by getting
  // it back.
  constexpr TColor plain = 0x123456;
  struct TCase {
    std::int32_t Column;
    std::string Text;
    TColor Colour;
  };
  // The same text is used under several columns below: red in column 3 but plain in 4 and 5, since
  // the column is what selects the rule.
  const std::string no = Text("[Form_Report].CheckText2");
  // Column 2 changes colour at 25, 50 and 75, each limit belonging to the higher band: 74 is
  // fuchsia and 75 red. In column 5 the days are green from 1 to 4 and blue at 5. A zero is red
  // only in column 10; in column 7 it stays plain, and so does a 75 in column 1.
  const TCase cases[] = {
      {2, "75", clRed},     {2, "100", clRed},   {2, "74", kReportFuchsia},      {2, "50", kReportFuchsia},
      {2, "49", clYellow},  {2, "25", clYellow}, {2, "24", kReportGreen},       {2, "0", kReportGreen},
      {3, no, clRed},       {3, Text("[Form_Report].CheckText3"), clYellow},
      {3, Text("[Form_Report].CheckText4"), kReportGreen}, {3, Text("[Form_Report].CheckText5"), kReportBlue},
      {4, Text("[Form_Report].CheckText1"), kReportGreen}, {4, no, plain},
      {5, "5", kReportBlue},     {5, "4", kReportGreen},   {5, "1", kReportGreen},        {5, "0", plain},
      {5, no, plain},       {6, "1", kReportGreen},   {9, "3", kReportGreen},        {7, "0", plain},
      {10, "0", clRed},     {10, "1", plain},    {0, "anything", plain},   {1, "75", plain},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.Column << ": " << c.Text);
    EXPECT_EQ(ReportCellColour(c.Column, c.Text, plain), c.Colour);
  }
}

TEST(ReportRulesTest, ACellClickOpensTheScreenOfItsColumnOrTheZoneMenuWhileReadOnly) {
  using enum TReportCellAction;
  struct TCase {
    std::int32_t Column;
    bool ReadOnly, ManualSearch;
    TReportCellAction Action;
  };
  // Being read-only is decided before anything else: column 4 with manual search off gives the
  // zone menu when read-only, but rcaNoManualSearch otherwise. Manual search matters only to
  // columns 4 and 5.
  const TCase cases[] = {{0, false, true, rcaZoneMenu},       {1, false, true, rcaZoneMenu},
                         {2, false, true, rcaKillMutants},    {3, false, true, rcaBuyUnits},
                         {4, false, true, rcaSearchArts},     {5, false, true, rcaSearchArts},
                         {4, false, false, rcaNoManualSearch}, {5, false, false, rcaNoManualSearch},
                         {6, false, true, rcaBuyUnits},       {10, false, true, rcaBuyUnits},
                         {2, true, true, rcaZoneMenu},        {4, true, false, rcaZoneMenu}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.Column << (c.ReadOnly ? " read-only" : ""));
    EXPECT_EQ(ReportCellAction(c.Column, c.ReadOnly, c.ManualSearch), c.Action);
  }
}

TEST(ReportRulesTest, OnlyChangesTheSortColumnDependsOnSortAgain) {
  struct TCase {
    std::uint8_t Changes;
    std::vector<std::int32_t> Columns;  // that sort again
  };
  // The changes are bit flags, so a combination sorts again for the union of its columns: {2, 3,
  // 10} with {3, 10} gives {2, 3, 10}. Column 10 depends on each of the three kinds, and no change
  // gives no column.
  const TCase cases[] = {{rcMutants, {2, 3, 10}}, {rcArtifactSearch, {5, 10}}, {rcTroops, {3, 10}},
                         {rcMutants | rcTroops, {2, 3, 10}}, {0, {}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Changes));
    std::vector<std::int32_t> columns;
    for (std::int32_t column = 0; column < kReportColumns; ++column)
      if (ReportSortDependsOn(column, c.Changes)) columns.push_back(column);
    EXPECT_EQ(columns, c.Columns);
  }
}

class ReportScreenTest : public TFractionScreensTest {
protected:
  void SetUp() override {
    BeginGame("jorv", "vurnbasin", "wardens");
    Form_Report->Inicialization();
  }
  void TearDown() override {
    // A test may have closed the report itself, so it is closed only if still open. This runs
    // before the fixture's destructor, while the lobby is still there.
    if (fMain->DialogOpened(Form_Report)) fMain->CloseDialog(Form_Report);
  }
  // The report shown (and following the game) as its button opens it, without a loop.
  void Open() { fMain->ShowDialog(Form_Report, true, nullptr); }
  // Reads a column from top to bottom as the grid holds it now, so the result shows the current
  // sort order.
  std::vector<std::string> Column(std::int32_t AColumn) {
    std::vector<std::string> cells;
    for (std::int32_t row = 0; row < Form_Report->Report->RowCount(); ++row)
      cells.push_back(Form_Report->Report->GetCells(AColumn, row));
    return cells;
  }
  static bool Sorted(const std::vector<std::string>& ACells, bool AAscending) {
    // Written as i + 1 < size because size() - 1 would wrap round for an empty list. Comparing
    // neighbours is enough to prove the order of the whole column.
    for (std::size_t i = 0; i + 1 < ACells.size(); ++i)
      if (ReportOutOfOrder(ACells[i], ACells[i + 1], AAscending)) return false;
    return true;
  }
  // Sorting moves the rows, so a zone is found by the index stored with its row and never by an
  // earlier row number. Gives -1 if the zone has no row.
  std::int32_t RowOfZone(std::int32_t AZone) {
    for (std::int32_t row = 0; row < Form_Report->Report->RowCount(); ++row)
      if (Form_Report->Report->GetRowData(row) == AZone) return row;
    return -1;
  }
};

TEST_F(ReportScreenTest, EveryZoneOfThePlayerHasARowWithItsCells) {
  // Equal counts, with each zone found below, mean that there is no row left over for a zone the
  // player does not hold.
  ASSERT_EQ(Form_Report->Report->RowCount(), Player().ZonesCount());
  EXPECT_EQ(Form_Report->Report->GetHeaderTitle(6),
            FormatDataText(Text("[Form_Report].ColText7"), Player().UnitTemplates(TTypeRecruit::trNovice).Title));
  for (const TZoneData* zone : Player().Zones()) {
    SCOPED_TRACE(zone->ZoneIndex());
    const std::int32_t row = RowOfZone(zone->ZoneIndex());
    ASSERT_GE(row, 0);
    // Built afresh from the zone, so the grid is compared with the game's present state.
    const TReportRowCells cells = ReportRow(*zone, Player());
    for (std::int32_t column = 0; column < kReportColumns; ++column)
      EXPECT_EQ(Form_Report->Report->GetCells(column, row), cells[static_cast<std::size_t>(column)]) << column;
    EXPECT_EQ(cells[1], zone->ZoneInfo().Title());
    EXPECT_EQ(cells[10], std::to_string(zone->GetTroopsCount()));
    if (zone->ZoneInfo().Artifacts().Empty()) {
      EXPECT_EQ(cells[4], Text("[Form_Report].CheckText2"));
      EXPECT_EQ(cells[5], "0") << "no artefacts: no days counted";
    }
  }
  EXPECT_TRUE(Sorted(Column(0), true)) << "by location at opening";
}

TEST_F(ReportScreenTest, TitlesAndCellsAreDrawnInsideTheGrid) {
  Open();
  // Drops what was logged before, so that the entries found below come from this one paint.
  TestLog().Clear();
  fMain->cgsMainScene->Paint();
  const TRect grid = Form_Report->Report->GetClientRectWithOffset();
  const std::vector<std::string> texts = {Form_Report->Report->GetHeaderTitle(0), Form_Report->Report->GetCells(1, 0),
                                          Form_Report->Report->GetCells(10, 0)};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::vector<std::string> drawn = TestLog().Starting("text '" + text + "' ");
    ASSERT_FALSE(drawn.empty());
    // "text 'T' X,Y ...": the place the text was drawn at.
    const std::string place = drawn.front().substr(std::string("text '" + text + "' ").size());
    // The number after the first comma is the Y coordinate; std::stoi stops at the first character
    // that is not a digit. From "40,212 ..." it reads 212.
    const std::int32_t y = std::stoi(place.substr(place.find(',') + 1));
    EXPECT_GE(y, grid.Top);
    // The lower limit grows with the rows: ten of them allow a Y of less than 105 + 160 = 265
    // below the grid's top.
    EXPECT_LT(y, grid.Top + 105 + 16 * Form_Report->Report->RowCount());
  }
}

TEST_F(ReportScreenTest, HeaderClicksSortByAColumnAndTheSameOneAgainReverses) {
  Change([&] {
    std::int32_t percent = 3;
    // Raised before it is used, so the zones get 10, 17, 24 and so on: different values, which
    // makes the sorted order unambiguous.
    for (TZoneData* zone : Player().Zones()) zone->SetActiveMutantsPercent(percent += 7);
  });
  // The report is not open, so it has not followed the change; filling it again brings the new
  // percentages into the cells.
  Form_Report->Inicialization();
  struct TStep {
    std::int32_t Header;
    std::int32_t Column;
    bool Ascending;
  };
  // A newly chosen column starts ascending and a second click on it reverses. The last step
  // returns to column 1 after column 2 was left descending and is ascending again, so the
  // direction is not carried over.
  const TStep steps[] = {{1, 1, true}, {1, 1, false}, {2, 2, true}, {2, 2, false}, {1, 1, true}};
  for (const TStep& step : steps) {
    SCOPED_TRACE(testing::Message() << "header " << step.Header);
    Form_Report->ReportHeaderClick(nullptr, mbLeft, step.Header);
    EXPECT_EQ(Form_Report->ColSort, step.Column);
    EXPECT_EQ(Form_Report->SortByAsc, step.Ascending);
    EXPECT_TRUE(Sorted(Column(step.Column), step.Ascending));
    // Rows move whole: each row's cells still belong to its zone.
    for (std::int32_t row = 0; row < Form_Report->Report->RowCount(); ++row)
      EXPECT_EQ(Form_Report->Report->GetCells(1, row),
                Game().GetZoneData(Form_Report->Report->GetRowData(row))->ZoneInfo().Title());
  }
  // The steps ended on column 1, so this click selects column 2 anew and sorts it ascending.
  Form_Report->ReportHeaderClick(nullptr, mbLeft, 2);
  const std::vector<std::string> ascending = Column(2);
  ASSERT_GE(ascending.size(), 2u);
  EXPECT_LT(std::stoi(ascending.front()), std::stoi(ascending.back())) << "numbers, so 10 after 9";
}

TEST_F(ReportScreenTest, ManyNotificationsInOneRoundSortOnceAtTheNextFrame) {
  // Only an open report follows the game, so without this no change below would be noted.
  Open();
  Form_Report->ReportHeaderClick(nullptr, mbLeft, 2);
  // Read after the header click, which sorts by itself, so that only the sorts caused by the
  // changes are counted.
  const std::int32_t sorts = Form_Report->SortCount();
  TZoneData* first = Player().Zone(0);
  Change([&] {
    // The last value written is 199 % 100 = 99, which is what the cell must show after the 200
    // notifications.
    for (std::int32_t i = 0; i < 200; ++i) first->SetActiveMutantsPercent(i % 100);
    for (TZoneData* zone : Player().Zones()) zone->SetTroops({{1, 0, 0, 0}});
  });
  EXPECT_EQ(Form_Report->SortCount(), sorts) << "nothing before the frame";
  // The kinds of change are merged into one set of flags, however many notifications came in.
  EXPECT_EQ(Form_Report->PendingChanges(), rcMutants | rcTroops);
  Form_Report->ApplyPendingChanges();
  // The changes touch the sort column of every row, and still one sort covers them all.
  EXPECT_EQ(Form_Report->SortCount(), sorts + 1);
  // The row is looked up again because the sort may have moved the zone.
  EXPECT_EQ(Form_Report->Report->GetCells(2, RowOfZone(first->ZoneIndex())), "99");
  EXPECT_EQ(Form_Report->Report->GetCells(10, RowOfZone(first->ZoneIndex())), "1");
  EXPECT_TRUE(Sorted(Column(2), true));
  Form_Report->ApplyPendingChanges();
  EXPECT_EQ(Form_Report->SortCount(), sorts + 1) << "nothing new, no sort";

  // A change the sort column does not depend on updates the cells without sorting.
  Change([&] { first->SetLastArtifactSearch(first->LastArtifactSearch() - 1); });
  Form_Report->ApplyPendingChanges();
  // The report is sorted by column 2, while an artefact search affects only columns 5 and 10, so
  // the count stays.
  EXPECT_EQ(Form_Report->SortCount(), sorts + 1);

  // Other fractions' zones are not the report's.
  TZoneData* foreign = Fraction("drifters").Zone(0);
  Change([&] { foreign->SetActiveMutantsPercent(55); });
  EXPECT_EQ(Form_Report->PendingChanges(), 0);

  // Closed, the report hears nothing.
  fMain->CloseDialog(Form_Report);
  Change([&] { first->SetActiveMutantsPercent(12); });
  EXPECT_EQ(Form_Report->PendingChanges(), 0);
}

TEST_F(ReportScreenTest, ACellClickMovesTheCameraAndOpensTheColumnsScreen) {
  std::vector<std::pair<TReportCellAction, std::int32_t>> opened;
  // Records the clicks in a local vector; the handler is removed at the end because the form must
  // not call it after the vector is gone.
  Form_Report->OnOpenZoneScreen = [&](TReportCellAction AAction, std::int32_t AZone) { opened.emplace_back(AAction, AZone); };
  const std::int32_t zone = Form_Report->Report->GetRowData(0);
  Form_Report->ReportCellClick(nullptr, mbLeft, 2, 0);
  // A right click opens the column's screen just as a left one does.
  Form_Report->ReportCellClick(nullptr, mbRight, 7, 0);
  // Locking the player makes the report read-only, so the same click on column 2 now gives the
  // zone menu. The lock is released before the last click, which must open nothing for its own
  // reason.
  Lobby().LockPlayer();
  Form_Report->ReportCellClick(nullptr, mbLeft, 2, 0);
  Lobby().UnlockPlayer();
  // Rows count from 0, so RowCount() is the first row that does not exist. The click adds no
  // entry, which leaves three for four clicks.
  Form_Report->ReportCellClick(nullptr, mbLeft, 3, Form_Report->Report->RowCount());  // below the rows
  const std::vector<std::pair<TReportCellAction, std::int32_t>> expected = {
      {TReportCellAction::rcaKillMutants, zone}, {TReportCellAction::rcaBuyUnits, zone},
      {TReportCellAction::rcaZoneMenu, zone}};
  EXPECT_EQ(opened, expected);
  Form_Report->OnOpenZoneScreen = nullptr;
}

}  // namespace

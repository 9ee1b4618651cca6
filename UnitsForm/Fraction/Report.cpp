/*
 * Builds, colours, sorts and refreshes the table of the active fraction's zones. ReportRow turns
 * one zone into texts, and the later steps work from those texts: both the sort and the colours
 * parse the cells instead of asking the zone again. The row data carries the zone's number and
 * moves with the row, so a refresh or a click finds its zone whatever the current order. While the
 * screen is open, three game notifications set bits in FPendingChanges; the next Render rewrites
 * the cells and sorts again only if the sort column can be affected.
 */
#include "UnitsForm/Fraction/Report.h"

#include <algorithm>
#include <utility>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "CustomGraphicVCL/Graphics.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "services/Global.h"
#include "UnitsForm/WorldOpeners.h"

TForm_Report* Form_Report = nullptr;

namespace report {

// In column order, 1264 in total. An entry left out would still compile and give the last column a
// width of 0.
constexpr std::int32_t kColumnWidths[kReportColumns] = {133, 300, 97, 80, 86, 102, 95, 95, 95, 95, 86};

std::string Text(const char* AKey) { return GetTextFromFile(AKey); }

}  // namespace report

const char* ReportGarrisonKey(std::int32_t ANeed, std::int32_t ATroops) {
  // Has to stay ahead of the division below, where ANeed is the divisor.
  if (ANeed == 0) return "[Form_Report].CheckText5";
  if (ANeed > 0 && ATroops == 0) return "[Form_Report].CheckText2";
  if (ATroops < ANeed) return "[Form_Report].CheckText3";
  // Whole-number division, so this asks for at least twice the need. With ANeed 10, 9 troops give
  // CheckText3, 10 to 19 give CheckText4 and 20 give CheckText5.
  if (ATroops / ANeed > 1) return "[Form_Report].CheckText5";
  return "[Form_Report].CheckText4";
}

// The indices used here are the column numbers that ReportCellColour, ReportCellAction and
// ReportSortDependsOn switch on and that the header titles follow. Moving a column means changing
// all of them together.
TReportRowCells ReportRow(const TZoneData& AZone, const TFractionData& AFraction) {
  TReportRowCells cells;
  const TZoneInfo& info = AZone.ZoneInfo();
  cells[0] = info.Location() ? info.Location()->Title() : std::string();
  cells[1] = info.Title();
  cells[2] = IntToStr(AZone.ActiveMutantsPercent());
  const std::int32_t troops = AZone.GetTroopsCount();
  cells[3] = report::Text(ReportGarrisonKey(AZone.NeedUnitsForBlockUpActiveMutants(), troops));
  const bool artifacts = !info.Artifacts().Empty();
  cells[4] = report::Text(artifacts ? "[Form_Report].CheckText1" : "[Form_Report].CheckText2");
  // A zone without artefacts gets a plain "0", which still sorts as a number and is drawn in the
  // default colour.
  cells[5] = artifacts ? IntToStr(AZone.Game().CurrentStep() - AZone.LastArtifactSearch()) : "0";
  const TRecruits recruits = AZone.GetRecruits();
  const std::int32_t comming = AFraction.GetSummaBonusOfUpgrade("UpRecruitsCountComming");
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    // The fraction's bonus goes only to ranks the zone offers at all: with a bonus of 2, an offer
    // of 3 becomes "5" while an offer of 0 stays "0".
    const std::int32_t offered = recruits[rank];
    cells[static_cast<std::size_t>(6 + Ord(rank))] = offered > 0 ? IntToStr(CheckedAdd(offered, comming)) : "0";
  }
  cells[10] = IntToStr(troops);
  return cells;
}

std::int32_t ReportCellNumber(const std::string& AText) {
  std::int32_t value = 0;
  return TryStrToInt(AText, value) ? value : -1;
}

// Works from the displayed text alone, so it needs neither the zone nor the lobby's lock while
// drawing. A text that is no integer counts as -1 in the numeric columns.
TColor ReportCellColour(std::int32_t AColumn, const std::string& AText, TColor ADefault) {
  const std::int32_t value = ReportCellNumber(AText);
  switch (AColumn) {
    case 2:
      // The limits are tested from the highest down: 60 fails the first, meets 50 and becomes
      // fuchsia. Reversing the order would turn everything from 25 up yellow.
      if (value >= 75) return clRed;
      if (value >= 50) return kReportFuchsia;
      if (value >= 25) return clYellow;
      return kReportGreen;
    case 3:
      // The cell keeps only the wording of the garrison state, so the state is recovered by
      // comparing with the same lookups ReportRow made. Should two keys share one wording, the
      // first match here decides.
      if (AText == report::Text("[Form_Report].CheckText2")) return clRed;
      if (AText == report::Text("[Form_Report].CheckText3")) return clYellow;
      if (AText == report::Text("[Form_Report].CheckText4")) return kReportGreen;
      if (AText == report::Text("[Form_Report].CheckText5")) return kReportBlue;
      return ADefault;
    case 4: return AText == report::Text("[Form_Report].CheckText1") ? kReportGreen : ADefault;
    case 5:
      if (AText == report::Text("[Form_Report].CheckText2")) return ADefault;
      // 5 and more is blue, 1 to 4 is green, and 0 keeps the default.
      if (value > 4) return kReportBlue;
      return value >= 1 ? kReportGreen : ADefault;
    case 6:
    case 7:
    case 8:
    case 9: return value > 0 ? kReportGreen : ADefault;
    case 10: return value <= 0 ? clRed : ADefault;
    default: return ADefault;
  }
}

bool ReportOutOfOrder(const std::string& A, const std::string& B, bool AAscending) {
  const std::int32_t a = ReportCellNumber(A), b = ReportCellNumber(B);
  std::int32_t order;
  // -1 doubles as the mark for "not a number", so a cell that really reads "-1" is compared as
  // text too.
  if (a != -1 && b != -1) {
    order = a < b ? -1 : (a > b ? 1 : 0);
  } else {
    // Locale-free: letters first without regard to case, then case decides.
    order = CompareText(A, B);
    if (order == 0) order = CompareStr(A, B);
  }
  // Equal cells are out of order in neither direction, so the sort never exchanges them with each
  // other directly.
  return AAscending ? order > 0 : order < 0;
}

std::vector<std::int32_t> ReportSortOrder(const std::vector<std::string>& AKeys, bool AAscending) {
  std::vector<std::int32_t> order(AKeys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
  // Rows with equal keys may still change places, because an exchange can carry one past the
  // other. Keys "2", "2", "1" ascending: positions 0 and 2 are exchanged, giving the order 2, 1,
  // 0, with the two equal rows reversed. The work grows with the square of the row count, which is
  // one reason to sort once per frame at most.
  for (std::size_t i = 0; i < order.size(); ++i)
    for (std::size_t j = i + 1; j < order.size(); ++j)
      if (ReportOutOfOrder(AKeys[static_cast<std::size_t>(order[i])], AKeys[static_cast<std::size_t>(order[j])],
                           AAscending))
        std::swap(order[i], order[j]);
  return order;
}

TReportCellAction ReportCellAction(std::int32_t AColumn, bool AReadOnly, bool AManualSearch) {
  // Tested before the column, so a read-only lobby gets the zone menu from every cell, including
  // those that would otherwise lead to an action.
  if (AReadOnly) return TReportCellAction::rcaZoneMenu;
  switch (AColumn) {
    case 2: return TReportCellAction::rcaKillMutants;
    case 4:
    case 5: return AManualSearch ? TReportCellAction::rcaSearchArts : TReportCellAction::rcaNoManualSearch;
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: return TReportCellAction::rcaBuyUnits;
    default: return TReportCellAction::rcaZoneMenu;
  }
}

// With AChanges 5 (rcMutants and rcTroops), a table sorted by column 3 is sorted again and one
// sorted by column 5 is not. The location, title, artefact and recruit columns never cause a new
// sort, although UpdateRow refreshes their cells as well.
bool ReportSortDependsOn(std::int32_t AColumn, std::uint8_t AChanges) {
  if ((AChanges & rcMutants) && (AColumn == 2 || AColumn == 3 || AColumn == 10)) return true;
  if ((AChanges & rcArtifactSearch) && (AColumn == 5 || AColumn == 10)) return true;
  return (AChanges & rcTroops) && (AColumn == 3 || AColumn == 10);
}

namespace report {

// Finds the zone through the row data, not the row number, and so works on a sorted grid. Only
// cells whose text differs are written.
void UpdateRow(TCGStringGrid& AGrid, std::int32_t ARow, const TFractionData& AFraction) {
  const TReportRowCells cells = ReportRow(*AFraction.Game().GetZoneData(AGrid.GetRowData(ARow)), AFraction);
  for (std::int32_t column = 0; column < kReportColumns; ++column)
    if (AGrid.GetCells(column, ARow) != cells[static_cast<std::size_t>(column)])
      AGrid.SetCells(column, ARow, cells[static_cast<std::size_t>(column)]);
}

}  // namespace report

void FillReportGrid(TCGStringGrid& AGrid, const TFractionData& AFraction) {
  AGrid.SetRowCount(0);
  for (std::int32_t row = 0; row < AFraction.ZonesCount(); ++row) {
    // Comes before UpdateRow, which reads this number back to find the zone.
    AGrid.SetRowData(row, AFraction.Zone(row)->ZoneIndex());
    report::UpdateRow(AGrid, row, AFraction);
  }
  AGrid.SetRowCount(AFraction.ZonesCount());
}

void UpdateReportGrid(TCGStringGrid& AGrid, const TFractionData& AFraction) {
  for (std::int32_t row = 0; row < AGrid.RowCount(); ++row)
    if (AFraction.Game().GetZoneData(AGrid.GetRowData(row))->Owner() == &AFraction)
      report::UpdateRow(AGrid, row, AFraction);
}

void SortReportGrid(TCGStringGrid& AGrid, std::int32_t AColumn, bool AAscending) {
  const std::int32_t rows = AGrid.RowCount();
  std::vector<std::string> keys(static_cast<std::size_t>(rows));
  // The keys are copied out before any row moves, since the exchanges below change the very cells
  // they come from.
  for (std::int32_t row = 0; row < rows; ++row) keys[static_cast<std::size_t>(row)] = AGrid.GetCells(AColumn, row);
  const std::vector<std::int32_t> order = ReportSortOrder(keys, AAscending);
  // Moves the rows into that order by exchanges: where[k] is the position of row k now, at[p]
  // the row now at position p.
  std::vector<std::int32_t> where(order.size()), at(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) where[i] = at[i] = static_cast<std::int32_t>(i);
  // Every position before this one is already settled, so the wanted row is found here or further
  // down. For the order 2, 0, 1: rows at 0 and 2 are exchanged, then those at 1 and 2, and
  // position 2 is then right by itself. There are never more exchanges than rows less one.
  for (std::int32_t position = 0; position < rows; ++position) {
    const std::int32_t wanted = order[static_cast<std::size_t>(position)];
    const std::int32_t from = where[static_cast<std::size_t>(wanted)];
    if (from == position) continue;
    AGrid.Exchange(position, from);
    // Read before the swap below overwrites it; where[] needs to know which row was pushed out to
    // position from.
    const std::int32_t displaced = at[static_cast<std::size_t>(position)];
    std::swap(at[static_cast<std::size_t>(position)], at[static_cast<std::size_t>(from)]);
    where[static_cast<std::size_t>(displaced)] = from;
    where[static_cast<std::size_t>(wanted)] = position;
  }
}

// ---------------------------------------------------------------------------------------
TForm_Report::~TForm_Report() {
  // Clears the global only if it still points to this form, so destroying an older instance leaves
  // a newer one reachable.
  if (Form_Report == this) Form_Report = nullptr;
}

void TForm_Report::DesignLayout() {
  L_Text1 = DesignLabel("L_Text1", "fMain.fgMin", Bounds(24, 640, 480, 52), taLeftJustify, clSilver, true);
  Report = Design<TCGStringGrid>("Report", this);
  std::int32_t width = 0;
  for (const std::int32_t column : report::kColumnWidths) width += column;
  // Room for the vertical scroll bar beside the columns, within the frame's border.
  auto* bar = DesignReference<TCGScrollBarTemplate>("fMain.sbVertical");
  // If columns and scroll bar are too wide, the cap applies, and the centring below then leaves 6
  // on either side.
  width = std::min(width + bar->ButtonSize(), kWidth - 12);
  Report->SetBounds((kWidth - width) / 2, 60, width, 572);
  Report->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fgMin"));
  Report->SetVerticalScrollBar(bar);
  Report->SetColor(clWhite);
  Report->SetHeaderHeight(105);
  // Texts start at the top: the grid lays a text out over its whole height.
  Report->SetHeaderAlignment(taCenter);
  Report->SetHeaderWordWrap(true);
  Report->SetAlignment(taCenter);
  Report->SetWordWrap(true);
  Report->SetColCount(kReportColumns);
  for (std::int32_t i = 0; i < kReportColumns; ++i) Report->SetColWidths(i, report::kColumnWidths[i]);
  Report->OnGetDrawCellParameters = Handler(&TForm_Report::ReportGetDrawCellParameters);
  Report->OnCellClick = Handler(&TForm_Report::ReportCellClick);
  Report->OnHeaderClick = Handler(&TForm_Report::ReportHeaderClick);
}

void TForm_Report::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
  // The sort is reset on each set-up, so a column chosen earlier is not kept. It has to run after
  // the fill, which leaves the rows in the order of the fraction's zones.
  ColSort = 0;
  SortByAsc = true;
  SortGrid();
  Report->SetHoverBackground(GetSolidBrush(clGray, 1.0f).Get());
}

void TForm_Report::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "Report-Fon", "[Form_Report].TitleText");
  L_Text1->SetCaption(GetTextFromFile("[Form_Report].Text1"));
}

void TForm_Report::InicializationDynamic() {
  // The rows are rebuilt from current data, so older marks have nothing left to update. The table
  // is emptied before the lobby is looked up, and without a lobby or an active fraction it stays
  // empty.
  FPendingChanges = 0;
  Report->SetRowCount(0);
  TLobbyBase* lobby = FractionLobby();
  if (!lobby) return;
  TLobbyReadLock lock(*lobby);
  const TFractionData* fraction = lobby->GetActivePlayer();
  for (std::int32_t i = 0; i < kReportColumns; ++i) {
    // The keys count from 1: column 0 takes ColText1 and column 10 takes ColText11.
    const std::string title = GetTextFromFile("[Form_Report].ColText" + IntToStr(i + 1));
    // Columns 6 to 9 stand for the recruit ranks 0 to 3, matching 6 + Ord(rank) in ReportRow, and
    // their titles take in the fraction's own name for the unit. Without a fraction the title is
    // shown as loaded.
    if (i >= 6 && i <= 9 && fraction)
      Report->SetHeaderTitle(
          i, FormatDataText(title, fraction->UnitTemplates(static_cast<TTypeRecruit>(i - 6)).Title));
    else
      Report->SetHeaderTitle(i, title);
  }
  if (fraction) FillReportGrid(*Report, *fraction);
}

void TForm_Report::SortGrid() {
  ++FSortCount;
  SortReportGrid(*Report, ColSort, SortByAsc);
}

// AColor arrives as the grid's colour and is returned unchanged where no threshold applies.
void TForm_Report::ReportGetDrawCellParameters(TObject*, int ACol, int ARow, TColor& AColor, bool) {
  AColor = ReportCellColour(ACol, Report->GetCells(ACol, ARow), AColor);
}

void TForm_Report::ReportHeaderClick(TObject*, TMouseButton, int AIndex) {
  if (AIndex < 0 || AIndex >= kReportColumns) return;
  if (AIndex == ColSort) {
    SortByAsc = !SortByAsc;
  } else {
    ColSort = AIndex;
    SortByAsc = true;
  }
  SortGrid();
}

void TForm_Report::ReportCellClick(TObject*, TMouseButton, int ACol, int ARow) {
  if (ARow < 0 || ARow >= Report->RowCount()) return;
  PlayClickSound();
  const std::int32_t zoneIndex = Report->GetRowData(ARow);
  // Done before the lobby is looked up, so the camera moves even when no screen can be opened.
  TGlobal::MoveCameraToZone(zoneIndex);
  TLobbyBase* lobby = FractionLobby();
  if (!lobby) return;
  TReportCellAction action;
  {
    // The lock covers only the choice of the action. The inner block ends it before the message or
    // the zone screen opens, so neither runs with the lobby held.
    TLobbyReadLock lock(*lobby);
    const TFractionData* fraction = lobby->GetActivePlayer();
    const TGameData* game = TGameEngine::Game();
    bool manualSearch = false;
    if (fraction && game) {
      const TZoneData& zone = *game->GetZoneData(zoneIndex);
      // Stays false without a fraction or game; columns 4 and 5 then lead to the message unless
      // the lobby is read-only.
      manualSearch = zone.IsEnabledManualSearch() &&
                     !GetCheckActiveRuleFractionBool(*fraction, game->Constants().IndexRuleForMaxAutoSearchArts());
    }
    action = ReportCellAction(ACol, lobby->IsReadOnly(), manualSearch);
  }
  if (action == TReportCellAction::rcaNoManualSearch)
    ShowMessage(GetTextFromFile("[Other].Exception_26"));
  else if (OnOpenZoneScreen)
    OnOpenZoneScreen(action, zoneIndex);
}

// ---- live updates ----

void TForm_Report::OnOpening() {
  // The game is remembered so that OnClosing can unsubscribe from the same object it subscribed
  // to, and only while that is still the running game.
  FSubscribed = TGameEngine::Game();
  if (!FSubscribed) return;
  FSubscribed->OnActiveMutantsPercentChanged().Subscribe(this, &TForm_Report::OnActiveMutantsPercentChanged);
  FSubscribed->OnLastArtifactSearchChanged().Subscribe(this, &TForm_Report::OnLastArtifactSearchChanged);
  FSubscribed->OnZoneTroopsCountChanged().Subscribe(this, &TForm_Report::OnZoneTroopsCountChanged);
}

void TForm_Report::OnClosing() {
  // A game that went meanwhile took its lists along.
  if (FSubscribed && FSubscribed == TGameEngine::Game()) {
    FSubscribed->OnActiveMutantsPercentChanged().Unsubscribe(this, &TForm_Report::OnActiveMutantsPercentChanged);
    FSubscribed->OnLastArtifactSearchChanged().Unsubscribe(this, &TForm_Report::OnLastArtifactSearchChanged);
    FSubscribed->OnZoneTroopsCountChanged().Unsubscribe(this, &TForm_Report::OnZoneTroopsCountChanged);
  }
  FSubscribed = nullptr;
  FPendingChanges = 0;
}

void TForm_Report::OnActiveMutantsPercentChanged(TGameData*, TZoneData* AZone) { NoteChange(AZone, rcMutants); }

void TForm_Report::OnLastArtifactSearchChanged(TGameData*, TZoneData* AZone) { NoteChange(AZone, rcArtifactSearch); }

void TForm_Report::OnZoneTroopsCountChanged(TGameData*, TZoneData* AZone) { NoteChange(AZone, rcTroops); }

void TForm_Report::NoteChange(TZoneData* AZone, TReportChange AChange) {
  TLobbyBase* lobby = FractionLobby();
  if (!lobby || !AZone) return;
  TLobbyReadLock lock(*lobby);
  const TFractionData* fraction = lobby->GetActivePlayer();
  // Changes in other fractions' zones are dropped here and cost no redraw. A zone that has just
  // been lost counts as foreign too.
  if (!fraction || AZone->Owner() != fraction) return;
  // Bits add up until the next frame: a mutant change followed by a troop change leaves 1 | 4 = 5.
  FPendingChanges |= AChange;
  Invalidate();
}

void TForm_Report::ApplyPendingChanges() {
  if (FPendingChanges == 0) return;
  // Taken and cleared in one step, so the marks are used up even when the lobby or fraction is
  // gone and the method returns early.
  const std::uint8_t changes = std::exchange(FPendingChanges, 0);
  TLobbyBase* lobby = FractionLobby();
  if (!lobby) return;
  {
    TLobbyReadLock lock(*lobby);
    const TFractionData* fraction = lobby->GetActivePlayer();
    if (!fraction) return;
    UpdateReportGrid(*Report, *fraction);
  }
  // Runs after the cells are rewritten, because the sort reads its keys from them, and outside the
  // lock, because it touches only the grid.
  if (ReportSortDependsOn(ColSort, changes)) SortGrid();
}

void TForm_Report::Render(TCGContextBase* Context) {
  // Has to precede the drawing, or the frame would show the old cells and order.
  ApplyPendingChanges();
  TFractionScreen::Render(Context);
}

TForm_Report* CreateReport(TComponent* AOwner) {
  CreateScreen(AOwner, Form_Report, "Form_Report");
  OpenFromWorld(TWorldOpener::woReport, Form_Report);
  return Form_Report;
}

#pragma once
// The report screen: the active fraction's zones in an eleven-column table (location, zone,
// mutant activity, garrison, artefacts, days since the last search, recruits by rank, troops),
// coloured by thresholds and sorted by any column; a click on a cell moves the camera to the
// zone and opens the screen that acts on that column. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "UnitsForm/Fraction/FractionScreen.h"

class TCGStringGrid;
class TFractionData;
class TGameData;
class TZoneData;

constexpr std::int32_t kReportColumns = 11;
using TReportRowCells = std::array<std::string, kReportColumns>;

// The report's green and blue: lighter than the plain colours, so they read on the dark
// screens; red, fuchsia and yellow are the plain ones.
constexpr TColor kReportGreen = 0x40D040;
constexpr TColor kReportBlue = 0xFFA850;
constexpr TColor kReportFuchsia = 0xFF00FF;

// The key of the garrison state of a zone that needs ANeed units to hold its mutants and has
// ATroops ("[Form_Report].CheckText2" to "CheckText5").
const char* ReportGarrisonKey(std::int32_t ANeed, std::int32_t ATroops);
// Every cell of AZone's row for AFraction (its owner) on the game's current day.
TReportRowCells ReportRow(const TZoneData& AZone, const TFractionData& AFraction);
// The colour of a cell of AColumn holding AText; ADefault for the cells no threshold names.
TColor ReportCellColour(std::int32_t AColumn, const std::string& AText, TColor ADefault);
// A cell as the sort reads it: its integer, or -1 when it is not one.
std::int32_t ReportCellNumber(const std::string& AText);
// Whether row texts A and B stand out of order: both numbers other than -1 compare as numbers,
// anything else as texts (without regard to case first, then with it).
bool ReportOutOfOrder(const std::string& A, const std::string& B, bool AAscending);
// The rows' order after the sort of the report: for every pair i < j from the first row down,
// the two are exchanged when out of order. AKeys are the cells of the sort column; the result
// gives, for each position, the index in AKeys of the row that ends there.
std::vector<std::int32_t> ReportSortOrder(const std::vector<std::string>& AKeys, bool AAscending);

// One row per zone of AFraction in the order of its zones (row data: the zone's number).
void FillReportGrid(TCGStringGrid& AGrid, const TFractionData& AFraction);
// Every row's cells computed again; a row of a zone AFraction no longer holds keeps its cells
// until the grid is filled again.
void UpdateReportGrid(TCGStringGrid& AGrid, const TFractionData& AFraction);
// The rows (cells and row data together) in the order ReportSortOrder gives for AColumn.
void SortReportGrid(TCGStringGrid& AGrid, std::int32_t AColumn, bool AAscending);

// What a cell click opens for the zone of its row.
enum class TReportCellAction : std::uint8_t {
  rcaZoneMenu,        // the zone menu
  rcaKillMutants,     // the mutant-clearing screen
  rcaSearchArts,      // the artefact-search screen
  rcaNoManualSearch,  // the message "[Other].Exception_26"
  rcaBuyUnits         // the buy-units screen
};
// AManualSearch: the zone allows a manual search and the fraction has not chosen the rule of
// the maximal automatic search.
TReportCellAction ReportCellAction(std::int32_t AColumn, bool AReadOnly, bool AManualSearch);

// The changes the report follows, each a bit.
enum TReportChange : std::uint8_t { rcMutants = 1, rcArtifactSearch = 2, rcTroops = 4 };
// Whether sorting by AColumn must run again after the changes AChanges.
bool ReportSortDependsOn(std::int32_t AColumn, std::uint8_t AChanges);

class TForm_Report : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TForm_Report() override;
  void DesignLayout();

  // Static and dynamic set-up, then the sort by column 0 ascending.
  void Inicialization();
  void InicializationStatic();
  // One row per zone of the active fraction, in the order of its zones.
  void InicializationDynamic();
  // Sorts the rows by ColSort in the order of SortByAsc.
  void SortGrid();

  void ReportGetDrawCellParameters(TObject* Sender, int ACol, int ARow, TColor& AColor, bool IsHover);
  void ReportCellClick(TObject* Sender, TMouseButton Button, int ACol, int ARow);
  // The same column again reverses the order; another sorts by it ascending.
  void ReportHeaderClick(TObject* Sender, TMouseButton Button, int AIndex);

  // The game's notifications (main thread) only mark what changed; the next frame recomputes
  // and re-sorts once, however many arrived.
  void OnActiveMutantsPercentChanged(TGameData* AGame, TZoneData* AZone);
  void OnLastArtifactSearchChanged(TGameData* AGame, TZoneData* AZone);
  void OnZoneTroopsCountChanged(TGameData* AGame, TZoneData* AZone);
  // The marked changes applied: every row's computed cells, then the sort when it depends on
  // them. Runs before each frame is drawn.
  void ApplyPendingChanges();
  std::uint8_t PendingChanges() const { return FPendingChanges; }
  // How many times the table was sorted (the first sort at opening included).
  std::int32_t SortCount() const { return FSortCount; }

  void Render(TCGContextBase* Context) override;

  // Opens a zone screen for a zone number: the zone menu, mutant clearing, artefact search or
  // the buy-units screen. Installed by those screens, none until then.
  std::function<void(TReportCellAction AAction, std::int32_t AZone)> OnOpenZoneScreen;

  TCGLabel* L_Text1 = nullptr;
  TCGStringGrid* Report = nullptr;
  std::int32_t ColSort = 0;
  bool SortByAsc = true;

protected:
  void OnOpening() override;
  void OnClosing() override;

private:
  void NoteChange(TZoneData* AZone, TReportChange AChange);

  TGameData* FSubscribed = nullptr;  // the game whose lists the open screen hears
  std::uint8_t FPendingChanges = 0;
  std::int32_t FSortCount = 0;
};

extern TForm_Report* Form_Report;

TForm_Report* CreateReport(TComponent* AOwner);

/*
 * Computes, from plain values alone, what the scenario settings screen shows and allows. The
 * functions keep no state and call none of each other, so they can be asked in any order and again
 * after every change. Slot fractions are indexes from 0; negative values mean that the slot holds
 * none.
 */
#include "UnitsForm/Lobby/LobbyScreenRules.h"

#include <algorithm>

namespace {

// Whole columns of the pitch; a last one whose logo fits without its gap counts too.
std::int32_t GridColumns(std::int32_t AWidth) {
  const std::int32_t width = std::max(AWidth, 0);
  // A width of 520 holds 4 whole pitches and a rest of 100, just enough for a fifth logo.
  const std::int32_t columns =
      width / kFractionGridPitch + (width % kFractionGridPitch >= kFractionLogoSide ? 1 : 0);
  // At least one column, however narrow the box: the layout divides by this count.
  return std::max(columns, 1);
}

}  // namespace

TFractionGridLayout FractionGridLayout(std::int32_t AFractions, std::int32_t AExtra, std::int32_t AWidth,
                                       std::int32_t AHeight, std::int32_t AScrollBarWidth) {
  TFractionGridLayout layout;
  const std::int32_t n = std::max(AFractions, 0);
  const std::int32_t c = std::clamp(AExtra, 1, 2);
  std::int32_t m = GridColumns(AWidth);
  const std::int32_t rows = std::max(AHeight, 0) / kFractionGridRowHeight + 1;
  // The visible rows include a partly shown one. At 5 columns and a height of 410, 3 rows give 15
  // places: 12 fractions and 2 extras still fit, 13 bring the scroll bar and a recount in the
  // narrower width.
  if (n + c + 1 > rows * m) {
    layout.ScrollBar = true;
    m = GridColumns(AWidth - AScrollBarWidth);
  }
  // The extras stand right-aligned in a row: never left of its first column.
  m = std::max(m, c);
  layout.Columns = m;
  for (std::int32_t i = 0; i < n; ++i) layout.Fractions.push_back({i % m, i / m});
  // With 5 columns and 2 extras, 12 fractions leave 2 in row 2 and the extras take columns 3 and 4
  // beside them; 14 leave 4, so the extras move to row 3.
  const std::int32_t row = n / m + (n % m > m - c ? 1 : 0);
  layout.Random = {m - c, row};
  if (c == 2) layout.Spectator = TGridCell{m - 1, row};
  return layout;
}

std::optional<std::int32_t> RandomFreeFraction(std::span<const std::int32_t> ASlotFractions, std::int32_t AFractions,
                                               std::int32_t AStart) {
  const auto taken = std::count_if(ASlotFractions.begin(), ASlotFractions.end(), [](std::int32_t F) { return F >= 0; });
  // Fewer taken slots than fractions means at least one index is free, so the search below must
  // end.
  if (AFractions <= 0 || taken >= AFractions) return std::nullopt;
  // Brings any start into range, a negative one too: -1 of 8 becomes 7.
  std::int32_t index = ((AStart % AFractions) + AFractions) % AFractions;
  bool moved = true;
  // A step may land on a fraction an earlier slot holds, so passes repeat until one moves nothing.
  // Slots {1, 0} of 3 fractions, starting at 0: 1 after the first pass, 2 after the second.
  while (moved) {
    moved = false;
    for (const std::int32_t fraction : ASlotFractions) {
      if (fraction != index) continue;
      index = (index + 1) % AFractions;
      moved = true;
    }
  }
  return index;
}

TOptionControls OptionControls(bool ARandomCanChange, bool AStoryCanChange, bool ABurstCanChange,
                               TThroughAlliesMoveOption AThroughAllies, bool ANewGame, bool AIsHost) {
  TOptionControls controls;
  if (!AIsHost) return controls;
  controls.RandomEvents = ARandomCanChange && ANewGame;
  controls.StoryEvents = AStoryCanChange && ANewGame;
  controls.Burst = ABurstCanChange && ANewGame;
  const bool move = AThroughAllies != TThroughAlliesMoveOption::tamoNone && ANewGame;
  controls.AlliesOff = move;
  controls.AlliesRelocation = move;
  controls.AlliesAtack = move && AThroughAllies == TThroughAlliesMoveOption::tamoMoveAndAttack;
  controls.DifficultyPictures = true;
  controls.DifficultyPicturesEnabled = ANewGame;
  controls.DifficultyButtons = ANewGame;
  return controls;
}

TSlotControls SlotControls(std::int32_t AK, const TLobbyKind& AKind, std::int32_t APlayersCount, bool AIsServerPlayer,
                           bool AOnline) {
  TSlotControls controls;
  controls.Radio = AKind.Local && AKind.MaxPlayers >= AK && AKind.MaxPlayers > 1;
  controls.Labels = AK <= APlayersCount;
  controls.LabelsEnabled = AKind.Local;
  if (AKind.NetworkHost && AOnline && AK <= APlayersCount) {
    controls.Kick = !AIsServerPlayer;
    controls.Ban = !AIsServerPlayer;
    // Unlike Kick and Ban, moving is open to the host's own slot; the first cannot go up nor the
    // last down.
    controls.Up = AK >= 2;
    controls.Down = AK < APlayersCount;
  }
  return controls;
}

std::string StartRefusal(bool ANetwork, const std::vector<std::int32_t>& ASlotFractions,
                         const std::vector<bool>& ASlotReady, std::int32_t AFractions) {
  if (ANetwork) {
    if (ASlotFractions.size() == 1) return "[Form_ScenarioSettings].Message_5";
    if (std::find(ASlotReady.begin(), ASlotReady.end(), false) != ASlotReady.end())
      return "[Form_ScenarioSettings].Message_6";
  }
  if (std::find(ASlotFractions.begin(), ASlotFractions.end(), -1) == ASlotFractions.end()) return {};
  // Asking everyone to choose is no help when there is not a fraction for each player.
  const auto players = std::count_if(ASlotFractions.begin(), ASlotFractions.end(),
                                     [](std::int32_t F) { return F != kSpectatorFraction; });
  // With 2 fractions, slots {0, -1, -1} make 3 players and give Message_8; {0, -1, -2} make 2,
  // since the watcher is not counted, and give Message_4.
  if (players > AFractions) return "[Form_ScenarioSettings].Message_8";
  return "[Form_ScenarioSettings].Message_4";
}

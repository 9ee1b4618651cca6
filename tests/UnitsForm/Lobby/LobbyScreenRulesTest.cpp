// The scenario settings screen's decisions for every kind of lobby: the fraction grid, the
// random fraction, which options and slot controls show, and the refusals to start.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "UnitsForm/Lobby/LobbyScreenRules.h"

namespace {

// The grid box of the screen's design, its scroll bar 15 pixels wide.
constexpr std::int32_t kBoxWidth = 689;
// High enough for two visible rows of logos, which gives 12 cells on six columns.
constexpr std::int32_t kBoxHeight = 349;
// Handed to the layout as a width; it costs room only when the bar shows.
constexpr std::int32_t kBar = 15;

// One layout: the input first, then the expected result. Cells are written as column and row, both
// from 0.
struct TGridCase {
  const char* What;
  std::int32_t Fractions;
  // The number of logos after the fractions: the random one, and the spectator where there are
  // two.
  std::int32_t Extra;  // 1 in hot seat, 2 otherwise
  std::int32_t Width;
  std::int32_t Height;
  std::int32_t Columns;
  bool ScrollBar;
  TGridCell Random;
  // Without a value no spectator logo is placed, as in hot seat.
  std::optional<TGridCell> Spectator;
  // A filler of {0, 0} when there are no fractions, and then not compared.
  TGridCell LastFraction;
};

// A logo takes 100 pixels and a gap of 5, and the last column needs no gap. So 625 pixels hold
// (625 + 5) / 105 = 6 columns and 624 hold 5. With the bar, 625 - 15 = 610 holds 5 again, while
// the design's 689 - 15 = 674 still holds 6. The extras end at the last column of the last
// fraction row if they fit beside it, otherwise one row lower: five fractions leave one free cell
// of six, so both extras move down.
TEST(FractionGridTest, LogosFillTheRowsAndTheExtrasStandRightAligned) {
  const std::vector<TGridCase> cases = {
      {"hot seat, 4 fractions on 6 columns", 4, 1, kBoxWidth, kBoxHeight, 6, false, {5, 0}, std::nullopt, {3, 0}},
      {"network, 5 fractions: the extras move to the next row", 5, 2, kBoxWidth, kBoxHeight, 6, false, {4, 1},
       TGridCell{5, 1}, {4, 0}},
      {"network, 4 fractions: the extras fit beside them", 4, 2, kBoxWidth, kBoxHeight, 6, false, {4, 0},
       TGridCell{5, 0}, {3, 0}},
      {"single player, 6 fractions fill the first row", 6, 2, kBoxWidth, kBoxHeight, 6, false, {4, 1}, TGridCell{5, 1},
       {5, 0}},
      {"a last column whose logo fits without its gap counts", 2, 2, 5 * 105 + 100, kBoxHeight, 6, false, {4, 0},
       TGridCell{5, 0}, {1, 0}},
      {"one pixel less and it does not", 2, 2, 5 * 105 + 99, kBoxHeight, 5, false, {3, 0}, TGridCell{4, 0}, {1, 0}},
      // 10 + 2 + 1 entries are more than 2 visible rows of 6: the bar shows and, on a box whose
      // last column only just fits, takes that column away.
      {"the scroll bar takes a column", 10, 2, 5 * 105 + 100, kBoxHeight, 5, true, {3, 2}, TGridCell{4, 2}, {4, 1}},
      {"the scroll bar on the design's box leaves six", 10, 2, kBoxWidth, kBoxHeight, 6, true, {4, 1},
       TGridCell{5, 1}, {3, 1}},
      {"exactly as many as the rows hold: no bar", 9, 2, kBoxWidth, kBoxHeight, 6, false, {4, 1}, TGridCell{5, 1},
       {2, 1}},
      {"no fraction at all", 0, 2, kBoxWidth, kBoxHeight, 6, false, {4, 0}, TGridCell{5, 0}, {0, 0}},
  };
  for (const TGridCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TFractionGridLayout layout = FractionGridLayout(c.Fractions, c.Extra, c.Width, c.Height, kBar);
    EXPECT_EQ(layout.Columns, c.Columns);
    EXPECT_EQ(layout.ScrollBar, c.ScrollBar);
    // Asserted, since the checks below index this vector and call back() on it.
    ASSERT_EQ(layout.Fractions.size(), static_cast<std::size_t>(c.Fractions));
    // back() on an empty vector is undefined, hence the guard for the case without fractions.
    if (c.Fractions > 0) {
      EXPECT_EQ(layout.Fractions.back(), c.LastFraction);
    }
    // The fractions fill row by row: on six columns index 7 stands at column 1 of row 1.
    for (std::size_t i = 0; i < layout.Fractions.size(); ++i) {
      EXPECT_EQ(layout.Fractions[i].Column, static_cast<std::int32_t>(i) % c.Columns);
      EXPECT_EQ(layout.Fractions[i].Row, static_cast<std::int32_t>(i) / c.Columns);
    }
    EXPECT_EQ(layout.Random, c.Random);
    // The optionals are compared whole, so a spectator placed in hot seat fails as much as a
    // missing one elsewhere.
    EXPECT_EQ(layout.Spectator, c.Spectator);
  }
}

// 60 pixels hold (60 + 5) / 105 = 0 columns. The count is raised to the two extras, which also
// keeps a later division by the columns away from zero.
TEST(FractionGridTest, ABoxNarrowerThanItsExtrasStillGivesThemAColumnEach) {
  const TFractionGridLayout layout = FractionGridLayout(3, 2, 60, kBoxHeight, kBar);
  EXPECT_EQ(layout.Columns, 2);
  EXPECT_EQ(layout.Random.Column, 0);
  ASSERT_TRUE(layout.Spectator);
  EXPECT_EQ(layout.Spectator->Column, 1);
}

struct TRandomCase {
  const char* What;
  // The fraction of each slot, where -1 is none chosen and -2 a spectator.
  std::vector<std::int32_t> Slots;
  std::int32_t Fractions;
  // The caller gives the starting point, so the outcome is fixed and can be tested.
  std::int32_t Start;
  // No value when every fraction is taken or there is none.
  std::optional<std::int32_t> Pick;
};

// With {2, 0} of three and start 2, the search finds 2 taken, wraps to 0, also taken, and picks 1.
// The pair {0, 1} and {1, 0} guards against a single pass over the slots: with {1, 0} and start 0
// such a pass would move on to 1 at the last slot and stop on a taken fraction.
TEST(RandomFractionTest, TheStartMovesOnPastEveryTakenFraction) {
  const std::vector<TRandomCase> cases = {
      {"0 and 1 taken of 3, start 0", {0, 1}, 3, 0, 2},
      {"taken in the other order", {1, 0}, 3, 0, 2},
      {"a free start stays", {0, 1}, 4, 3, 3},
      {"the search wraps round", {2, 0}, 3, 2, 1},
      {"every fraction taken: nothing", {2, 0, 1}, 3, 1, std::nullopt},
      {"slots without a fraction and spectators take nothing", {-1, -2, 0}, 2, 0, 1},
      {"one slot, nothing taken", {-1}, 3, 1, 1},
      {"no fraction to pick", {-1}, 0, 0, std::nullopt},
  };
  for (const TRandomCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(RandomFreeFraction(c.Slots, c.Fractions, c.Start), c.Pick);
  }
}

TEST(OptionControlsTest, TheHostOfANewGameChangesWhatTheScenarioAllows) {
  using enum TThroughAlliesMoveOption;
  struct TCase {
    const char* What;
    // What the scenario allows; whether the game is new and who looks at the screen can only take
    // away from it.
    bool Random, Story, Burst;
    TThroughAlliesMoveOption Allies;
    bool NewGame, Host;
    // The flags are given by position, so a member added in the middle of TOptionControls shifts
    // the rows. Empty braces leave each flag at its default.
    TOptionControls Shown;
  };
  const std::vector<TCase> cases = {
      {"everything allowed, new game", true, true, true, tamoMoveAndAttack, true, true,
       {true, true, true, true, true, true, true, true, true}},
      {"moving only: no attack button", true, false, true, tamoMove, true, true,
       {true, false, true, true, true, false, true, true, true}},
      {"no moving through allies: none of the three", false, true, false, tamoNone, true, true,
       {false, true, false, false, false, false, true, true, true}},
      {"a loaded game keeps its options; the pictures show, disabled", true, true, true, tamoMoveAndAttack, false, true,
       {false, false, false, false, false, false, true, false, false}},
      {"a client only reads them", true, true, true, tamoMoveAndAttack, true, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The result is compared as a whole, so a control that shows where it should not fails too.
    EXPECT_EQ(OptionControls(c.Random, c.Story, c.Burst, c.Allies, c.NewGame, c.Host), c.Shown);
  }
}

TEST(SlotControlsTest, EachKindOfLobbyShowsItsOwnSlotControls) {
  // Single player and hot seat differ only in the last value, 1 slot against 8; the host is told
  // from a client by the second.
  const TLobbyKind single{true, false, 1};
  const TLobbyKind hotseat{true, false, 8};
  const TLobbyKind host{false, true, 8};
  const TLobbyKind client{false, false, 8};
  struct TCase {
    const char* What;
    // Slots count from 1 here, unlike the index of the screen's arrays.
    std::int32_t K;
    TLobbyKind Kind;
    // The players in the lobby, which can be fewer than the slots of its kind.
    std::int32_t Count;
    // Whether the slot is the host's own, and whether its player is connected.
    bool Server, Online;
    // In order: radio, labels, labels clickable, kick, ban, up, down. Flags left out at the end
    // keep their defaults.
    TSlotControls Shown;
  };
  const std::vector<TCase> cases = {
      {"single player: its slot's labels, no radio", 1, single, 1, false, false, {false, true, true}},
      {"single player: slot 2 shows nothing", 2, single, 1, false, false, {false, false, true}},
      {"hot seat: every slot has its radio and clickable labels", 3, hotseat, 8, false, false, {true, true, true}},
      {"hot seat: a slot past the count keeps its radio", 8, hotseat, 4, false, false, {true, false, true}},
      {"network host: an online guest can be kicked, banned and moved", 3, host, 4, false, true,
       {false, true, false, true, true, true, true}},
      {"network host: its own slot only moves", 1, host, 4, true, true, {false, true, false, false, false, false, true}},
      {"network host: the last slot cannot go down", 4, host, 4, false, true,
       {false, true, false, true, true, true, false}},
      {"network host: an offline slot has no buttons", 2, host, 4, false, false, {false, true, false}},
      {"network host: a slot past the count has none", 6, host, 4, false, true, {false, false, false}},
      {"network client: labels only, not clickable", 2, client, 4, false, true, {false, true, false}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(SlotControls(c.K, c.Kind, c.Count, c.Server, c.Online), c.Shown);
  }
}

// The checks have an order: a network game of one comes first, then an offline slot, then the
// fractions. A slot without a fraction gives one of two texts, by whether there are fractions
// enough for all who play.
TEST(StartRefusalTest, TheHostStartsOnlyWithEverySlotReady) {
  struct TCase {
    const char* What;
    bool Network;
    // One entry per slot, with -1 for none chosen and -2 for a spectator; Online runs parallel to
    // it.
    std::vector<std::int32_t> Fractions;
    std::vector<bool> Online;
    std::int32_t Offered;  // the scenario's fractions
    // Empty when the game may start, otherwise the key of the text and not the text itself.
    std::string Refusal;
  };
  const std::string choose = "[Form_ScenarioSettings].Message_4";
  // Spectators are taken off before the comparison. {0, -2, -2, 1, -1} has 5 - 2 = 3 players for
  // three fractions, so the last one can still choose; {0, 1, 2, -1} has four for three, so
  // choosing cannot help.
  const std::string tooFew = "[Form_ScenarioSettings].Message_8";
  const std::vector<TCase> cases = {
      {"single player with a fraction", false, {2}, {true}, 3, ""},
      {"single player as spectator", false, {-2}, {true}, 3, ""},
      {"a slot without a fraction", false, {-1}, {true}, 3, choose},
      {"hot seat, one slot left out", false, {0, 1, -1}, {true, true, true}, 3, choose},
      {"hot seat, as many players as fractions", false, {0, -1, 2}, {true, true, true}, 3, choose},
      {"hot seat, one player more than fractions", false, {0, 1, 2, -1}, {true, true, true, true}, 3, tooFew},
      {"hot seat of eight on six fractions, none chosen", false, std::vector<std::int32_t>(8, -1),
       std::vector<bool>(8, true), 6, tooFew},
      {"a network game of one", true, {0}, {true}, 3, "[Form_ScenarioSettings].Message_5"},
      {"a network slot offline", true, {0, 1}, {true, false}, 3, "[Form_ScenarioSettings].Message_6"},
      {"offline comes before the missing fraction", true, {0, -1}, {true, false}, 3,
       "[Form_ScenarioSettings].Message_6"},
      {"network, everyone ready", true, {0, -2, 1}, {true, true, true}, 3, ""},
      {"network, a spectator leaves a fraction for the last player", true, {0, -2, -2, 1, -1},
       std::vector<bool>(5, true), 3, choose},
      {"network, more players than fractions and nobody watching", true, {0, 1, 2, -1},
       std::vector<bool>(4, true), 3, tooFew},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The function gets plain values and no lobby, so no network or screen is needed to reach
    // these cases.
    EXPECT_EQ(StartRefusal(c.Network, c.Fractions, c.Online, c.Offered), c.Refusal);
  }
}

}  // namespace

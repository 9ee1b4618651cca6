// The world screen's rules that need no screen: the wheel's limit and the scroll steps, the
// filters' colours, the countdown's text and the food check, the arrows of army moves and what
// the event window shows of a burst, a search and the psy installation.
#include <gtest/gtest.h>

#include <limits>

#include "CustomGraphicVCL/Graphics.h"
#include "UnitsWindow/World/EventDisplays.h"
#include "UnitsWindow/World/WorldAnimations.h"
#include "UnitsWindow/World/WorldFilters.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/World/WorldInput.h"
#include "UnitsWindow/World/WorldTurns.h"
#include "core/SysUtils.h"
#include "platform/Input.h"

namespace WorldRulesTest {

// Zooming out is refused only when the view is past the limit in width and in height together; one
// side past it is still allowed. The last two rows give the same 1280x640 view two answers: over
// 640x480 the limits are 490 and 367.5, so both sides are beyond, while over 4000x3000 they are
// 3062.5 and about 2296.9, so neither is.
TEST(WorldInputRules, TheWheelZoomsOutUntilTheViewExceedsFortyNineSixtyFourthsOfTheMapBothWays) {
  struct TCase {
    std::int32_t ViewWidth, ViewHeight, MapWidth, MapHeight;
    bool Allowed;
  };
  // 49/64 of 640 is 490; of 480, 367.5.
  const TCase cases[] = {
      {490, 367, 640, 480, true},    // exactly at the limit on both sides: not beyond
      {491, 368, 640, 480, false},   // beyond on both
      {491, 367, 640, 480, true},    // beyond in width only
      {490, 368, 640, 480, true},    // beyond in height only
      {1280, 640, 640, 480, false},  // a small map
      {1280, 640, 4000, 3000, true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CanZoomOut(c.ViewWidth, c.ViewHeight, c.MapWidth, c.MapHeight), c.Allowed)
        << c.ViewWidth << "x" << c.ViewHeight << " over " << c.MapWidth << "x" << c.MapHeight;
}

// The step has the sign of the drag and not of the key. Up is direction 1, which moves by +10 in
// Y, and Right is direction 2, which moves by -10 in X. The numbers of ArrowDirection and
// ScrollStep have to stay in step, since the result of one is the argument of the other.
TEST(WorldInputRules, EachDirectionDragsTenPixelsAndTheArrowsMapToThem) {
  EXPECT_EQ(ScrollStep(1), TPoint(0, 10));
  EXPECT_EQ(ScrollStep(2), TPoint(-10, 0));
  EXPECT_EQ(ScrollStep(3), TPoint(0, -10));
  EXPECT_EQ(ScrollStep(4), TPoint(10, 0));
  // Numbers on either side of 1 to 4 give no movement. That makes the 0 which ArrowDirection
  // returns for VK_RETURN harmless when it is passed on.
  EXPECT_EQ(ScrollStep(0), TPoint(0, 0));
  EXPECT_EQ(ScrollStep(5), TPoint(0, 0));
  EXPECT_EQ(ArrowDirection(VK_LEFT), 4);
  EXPECT_EQ(ArrowDirection(VK_UP), 1);
  EXPECT_EQ(ArrowDirection(VK_RIGHT), 2);
  EXPECT_EQ(ArrowDirection(VK_DOWN), 3);
  EXPECT_EQ(ArrowDirection(VK_RETURN), 0);
}

// One row of the filter table: the facts of a zone, the filter applied to it and the colour
// expected. Name only labels a failure.
struct TFilterCase {
  const char* Name;
  TMapHelper Filter;
  TZoneFilterFacts Zone;
  TColor Colour;  // without the alpha byte; 0: untouched
};

// Begins with the defaults of TZoneFilterFacts and lets the caller change just the fields its case
// is about. The rows therefore lean on those defaults too: "nobody's" and "no recruits" pass an
// untouched TZoneFilterFacts, so a changed default can change what they test.
TZoneFilterFacts Facts(std::function<void(TZoneFilterFacts&)> AChange) {
  TZoneFilterFacts facts;
  AChange(facts);
  return facts;
}

TEST(WorldFilterRules, EachFilterColoursAZoneByItsTable) {
  using enum TMapHelper;
  using enum TDiplomacyStatus;
  // Status counts only together with HasOwner, so both are set here; the "nobody's" row sets
  // neither and expects no colour.
  const auto owned = [](TDiplomacyStatus AStatus) {
    return Facts([AStatus](TZoneFilterFacts& F) {
      F.HasOwner = true;
      F.Status = AStatus;
    });
  };
  // The rows stand on both sides of the steps. With a need of 3, a garrison of 2 is yellow, 5 is
  // still green and 6, twice the need, is blue. A need of 0 with no troops is blue as well, not
  // red.
  const auto garrison = [](std::int32_t ANeed, std::int32_t ATroops) {
    return Facts([=](TZoneFilterFacts& F) {
      F.NeedUnits = ANeed;
      F.Troops = ATroops;
    });
  };
  // The age of a search is Day minus LastSearch: 10 - 5 = 5 days gives blue, 10 - 6 = 4 gives
  // green and 10 - 10 = 0 gives yellow. Without artefacts the zone is red whatever the dates are.
  const auto searched = [](bool AArtefacts, std::int32_t ALast, std::int32_t ADay) {
    return Facts([=](TZoneFilterFacts& F) {
      F.HasArtifacts = AArtefacts;
      F.LastSearch = ALast;
      F.Day = ADay;
    });
  };
  // The bands begin at 25, 50 and 75 per cent, and each bound belongs to the higher band, so the
  // rows come in pairs such as 24 and 25.
  const auto mutants = [](std::int32_t APercent) {
    return Facts([=](TZoneFilterFacts& F) { F.MutantsPercent = APercent; });
  };
  // Built is measured against Room. With 0 of 0 the zone must read as full and be red, although
  // nothing is built there; that pins which of the two rules wins.
  const auto buildings = [](std::int32_t ABuilt, std::int32_t ARoom) {
    return Facts([=](TZoneFilterFacts& F) {
      F.Built = ABuilt;
      F.Room = ARoom;
    });
  };
  // The three flags combine into separate colours instead of one hiding the others: based alone is
  // blue, adding cover makes it aqua, adding activity makes it fuchsia, and all three give red.
  const auto brain = [](bool ABased, bool ACovered, bool AActive) {
    return Facts([=](TZoneFilterFacts& F) {
      F.Based = ABased;
      F.Covered = ACovered;
      F.Active = AActive;
    });
  };
  // The owner's main zone outranks the position. The "main base" row passes zpEnemyEnclave, which
  // alone would be red, and still expects fuchsia.
  const auto position = [](bool AMain, TZonePosition APosition) {
    return Facts([=](TZoneFilterFacts& F) {
      F.OwnersMainZone = AMain;
      F.Position = APosition;
    });
  };
  // The first row uses a zone at war on purpose: with mhNone even a zone that the diplomacy filter
  // would paint red stays untouched. The second shows that an unseen zone is gray under the
  // diplomacy filter.
  const TFilterCase cases[] = {
      {"no filter", mhNone, owned(dsWar), 0},
      {"unseen zone", mhDiplomacy, Facts([](TZoneFilterFacts& F) { F.Visible = false; }), clGray},
      {"war", mhDiplomacy, owned(dsWar), clRed},
      {"always war", mhDiplomacy, owned(dsAlwaysWar), clRed},
      {"neutral", mhDiplomacy, owned(dsNeutral), clGray},
      {"always neutral", mhDiplomacy, owned(dsAlwaysNeutral), clGray},
      {"ally", mhDiplomacy, owned(dsAlly), clGreen},
      {"always ally", mhDiplomacy, owned(dsAlwaysAlly), clGreen},
      {"own", mhDiplomacy, owned(dsSelf), clBlue},
      {"nobody's", mhDiplomacy, TZoneFilterFacts{}, 0},
      {"mutants 24", mhMutants, mutants(24), clGreen},
      {"mutants 25", mhMutants, mutants(25), clYellow},
      {"mutants 49", mhMutants, mutants(49), clYellow},
      {"mutants 50", mhMutants, mutants(50), kFilterFuchsia},
      {"mutants 74", mhMutants, mutants(74), kFilterFuchsia},
      {"mutants 75", mhMutants, mutants(75), clRed},
      {"searched five days ago", mhArtifacts, searched(true, 5, 10), clBlue},
      {"searched four days ago", mhArtifacts, searched(true, 6, 10), clGreen},
      {"searched today", mhArtifacts, searched(true, 10, 10), clYellow},
      {"no artefacts, searched today", mhArtifacts, searched(false, 10, 10), clRed},
      {"no artefacts, never searched", mhArtifacts, searched(false, 0, 10), clRed},
      {"no recruits", mhRecruits, TZoneFilterFacts{}, clRed},
      {"one rank", mhRecruits, Facts([](TZoneFilterFacts& F) { F.RecruitRanks = 1; }), clGreen},
      {"two ranks", mhRecruits, Facts([](TZoneFilterFacts& F) { F.RecruitRanks = 2; }), clBlue},
      {"needs none, holds none", mhGarrisons, garrison(0, 0), clBlue},
      {"needs 3, holds none", mhGarrisons, garrison(3, 0), clRed},
      {"needs 3, holds 2", mhGarrisons, garrison(3, 2), clYellow},
      {"needs 3, holds 5", mhGarrisons, garrison(3, 5), clGreen},
      {"needs 3, holds 6", mhGarrisons, garrison(3, 6), clBlue},
      {"main base", mhEnclaves, position(true, TZonePosition::zpEnemyEnclave), kFilterFuchsia},
      {"main territory", mhEnclaves, position(false, TZonePosition::zpMain), clBlue},
      {"semi-enclave", mhEnclaves, position(false, TZonePosition::zpSemiEnclave), clGreen},
      {"neutral enclave", mhEnclaves, position(false, TZonePosition::zpNeutralEnclave), clYellow},
      {"enemy enclave", mhEnclaves, position(false, TZonePosition::zpEnemyEnclave), clRed},
      {"full", mhBuildings, buildings(3, 3), clRed},
      {"one place left", mhBuildings, buildings(2, 3), clYellow},
      {"some built", mhBuildings, buildings(1, 3), clGreen},
      {"none built", mhBuildings, buildings(0, 3), clBlue},
      {"no room at all", mhBuildings, buildings(0, 0), clRed},
      {"based, active, covered", mhBrainControl, brain(true, true, true), clRed},
      {"based and active", mhBrainControl, brain(true, false, true), kFilterFuchsia},
      {"based and covered", mhBrainControl, brain(true, true, false), kFilterAqua},
      {"based", mhBrainControl, brain(true, false, false), clBlue},
      {"covered and active", mhBrainControl, brain(false, true, true), clYellow},
      {"covered", mhBrainControl, brain(false, true, false), clGreen},
      {"no device", mhBrainControl, brain(false, false, false), 0},
  };
  for (const TFilterCase& c : cases) {
    // The 0 of an untouched zone is compared as it is. Passed through MakeOpaque it would gain an
    // alpha byte and become a real colour.
    const TColor expected = c.Colour == 0 ? 0 : MakeOpaque(c.Colour);
    EXPECT_EQ(MapFilterColour(c.Filter, c.Zone), expected) << c.Name;
  }
  EXPECT_TRUE(FilterWalksAllAreas(mhDiplomacy));
  EXPECT_TRUE(FilterWalksAllAreas(mhBrainControl));
  EXPECT_FALSE(FilterWalksAllAreas(mhGarrisons));
}

TEST(WorldTurnRules, TheCountdownReadsHoursMinutesAndSeconds) {
  // Hours are written without padding, minutes and seconds with two digits. 3661 is 3600 + 60 + 1,
  // hence "1:01:01", while 600 keeps its hour as a single 0.
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "0:00:00"}, {1, "0:00:01"}, {59, "0:00:59"}, {60, "0:01:00"}, {600, "0:10:00"}, {3661, "1:01:01"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(CountdownText(seconds), text) << seconds;
}

// The need is the sum over all the given troops of their units times the weight of the rank:
// novice 1, skilled 2, veteran 3, master 4. An empty list needs 0.
TEST(WorldTurnRules, FoodIsNeededByRankOneToFourPerUnitAndAnOverflowRaises) {
  const auto troops = [](std::int32_t ANovice, std::int32_t ASkilled, std::int32_t AVeteran, std::int32_t AMaster) {
    TRecruits r{};
    r[TTypeRecruit::trNovice] = ANovice;
    r[TTypeRecruit::trSkilled] = ASkilled;
    r[TTypeRecruit::trVeteran] = AVeteran;
    r[TTypeRecruit::trMaster] = AMaster;
    return r;
  };
  EXPECT_EQ(FoodNeed({}), 0);
  const std::vector<TRecruits> one{troops(1, 1, 1, 1)};
  EXPECT_EQ(FoodNeed(one), 1 + 2 + 3 + 4);
  // Two groups are added up: 5 novices need 5, 2 veterans need 6 and 1 master needs 4, together
  // 15.
  const std::vector<TRecruits> two{troops(5, 0, 0, 0), troops(0, 0, 2, 1)};
  EXPECT_EQ(FoodNeed(two), 5 + 6 + 4);
  // The smallest number of masters that overflows: 2147483647 / 4 + 1 is 536870912, and four times
  // that is 2147483648, one more than an int32 holds. The sum must raise and not wrap to a
  // negative need.
  const std::vector<TRecruits> huge{troops(0, 0, 0, std::numeric_limits<std::int32_t>::max() / 4 + 1)};
  EXPECT_THROW(FoodNeed(huge), EIntOverflow);
}

TEST(WorldAnimationRules, AnArrowPointsAtItsTargetAndStopsThirtyPixelsBeforeIt) {
  // Straight up: 90 degrees, from 50 to 30 pixels below the target.
  const TArmyArrow up = ArmyArrow({100, 200}, {100, 100});
  // Angles are in degrees and grow counter-clockwise from the right, while Y grows downwards. A
  // target above is therefore at 90 and one below to the left at -135.
  EXPECT_EQ(up.Angle, 90);
  EXPECT_EQ(up.From, TPoint(100, 150));
  EXPECT_EQ(up.To, TPoint(100, 130));
  const TArmyArrow right = ArmyArrow({0, 0}, {200, 0});
  EXPECT_EQ(right.Angle, 0);
  EXPECT_EQ(right.From, TPoint(150, 0));
  EXPECT_EQ(right.To, TPoint(170, 0));
  const TArmyArrow downLeft = ArmyArrow({100, 100}, {0, 200});
  EXPECT_EQ(downLeft.Angle, -135);
  // On a diagonal the distances are split between the axes and rounded to the nearest pixel. 50
  // pixels give 35.36 a side, so 200 - 35.36 = 164.64 becomes 165; 30 pixels give 21.21, so 178.79
  // becomes 179. Cutting off the fraction would give 164 and 178.
  EXPECT_EQ(downLeft.From, TPoint(35, 165));
  EXPECT_EQ(downLeft.To, TPoint(21, 179));
}

TEST(WorldAnimationRules, TheArrowsPictureFollowsTheViewersRelationToTheActingFraction) {
  using enum TDiplomacyStatus;
  struct TCase {
    bool Attack, Judge, Self;
    TDiplomacyStatus Status;
    const char* Picture;
  };
  // A judge gets the neutral picture even when the status says war, so Judge is decided before
  // Status. The value 7 stands for a status outside the known ones and yields an empty name. An
  // ally's move without attack has no picture either.
  const TCase cases[] = {
      {true, true, false, dsWar, "neutralsAttack.agr"},      {true, false, false, dsNeutral, "neutralsAttack.agr"},
      {true, false, false, dsAlwaysNeutral, "neutralsAttack.agr"}, {true, false, false, dsAlly, "alliesAttack.agr"},
      {true, false, false, dsAlwaysAlly, "alliesAttack.agr"},  {true, false, true, dsSelf, "playerAttack.agr"},
      {true, false, false, dsWar, "enemyAttack.agr"},         {true, false, false, dsAlwaysWar, "enemyAttack.agr"},
      {true, false, false, static_cast<TDiplomacyStatus>(7), ""},
      {false, true, false, dsWar, "neutralsMove.agr"},        {false, false, true, dsSelf, "playerMove.agr"},
      {false, false, false, dsAlly, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ArmyArrowPicture(c.Attack, c.Judge, c.Self, c.Status), c.Picture)
        << c.Attack << c.Judge << c.Self << static_cast<int>(c.Status);
}

TEST(EventWindowRules, ABurstASearchAndThePsyInstallationShowTheirCountsOnlyWhenTheyHaveOne) {
  struct TCase {
    const char* Name;
    TSpecialEventView View;
    TSpecialEventView Expected;
  };
  // Count is not just copied from the arguments. A burst that kills nobody reports 0 although 4
  // was passed, and so does psy work whose deaths are not told. A burst's -1 does pass through,
  // with the picture shown and Status false.
  const TCase cases[] = {
      {"burst that kills nobody", BurstView(false, 4, true), {true, false, 0}},
      {"burst, medics spent and left", BurstView(true, 4, true), {true, true, 4}},
      {"burst, no medics left", BurstView(true, 4, false), {false, true, 4}},
      {"burst, nothing recorded", BurstView(true, -1, true), {false, true, -1}},
      {"search found nothing", ArtsSearchView({0, 0, 0}), {false, false, 0}},
      {"search found three", ArtsSearchView({2, 0, 1}), {true, true, 3}},
      {"psy work without deaths told", BrainView(false, 5), {false, false, 0}},
      {"psy work, deaths", BrainView(true, 5), {true, true, 5}},
      {"psy work, nobody died", BrainView(true, 0), {true, false, 0}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.View.Status, c.Expected.Status) << c.Name;
    EXPECT_EQ(c.View.ShowImgResource, c.Expected.ShowImgResource) << c.Name;
    EXPECT_EQ(c.View.Count, c.Expected.Count) << c.Name;
  }
  // The three finds of a search are added with an overflow check, as 2 + 0 + 1 = 3 above; the
  // largest int32 plus 1 must raise instead of showing a negative count.
  EXPECT_THROW(ArtsSearchView({std::numeric_limits<std::int32_t>::max(), 1, 0}), EIntOverflow);
}

}  // namespace WorldRulesTest

// The world events of the end of a round on the small sample (fractions: 0 wardens, zones 1
// (main, troops 8/3/1/0) and 6 (3/1/0/0); 1 drifters, zones 3 and 8; 2 ashen, zones 5 and 9;
// 3 Mutants, zones 2, 4, 7, 10), with fixed seeds: the burst, the psy installation and the
// mixer, desertion, the automatic artefact search, production, random events and the story
// step, what each keeps for the replay, and how they are installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/WorldEvents.h"
#include "tests/UnitsGameLogic/WorldFixture.h"
#include "tests/UnitsGameLogic/WorldHooks.h"

namespace {

using TR = TRecruits;
using enum TTypeRecruit;

// Every zone of the fractions but the Mutants emptied, then the troops given.
void Troops(TGameData& AGame, const std::map<std::int32_t, TR>& ATroops) {
  // The wipe runs before the given troops are set, so a zone missing from ATroops ends up empty
  // and not with the sample's units. Mutants' zones are skipped by their present owner, and every
  // zone is expected to have an owner, since Owner() is dereferenced.
  for (std::int32_t zone = 1; zone <= AGame.ZonesCount(); ++zone)
    if (!IsMutantsFraction(*AGame.GetZoneData(zone)->Owner())) AGame.GetZoneData(zone)->SetTroops({});
  for (const auto& [zone, troops] : ATroops) AGame.GetZoneData(zone)->SetTroops(troops);
}

// std::count_if returns a signed difference type; the cast brings it to the 32-bit type that the
// events use for their counters.
std::int32_t Count(const std::vector<std::int32_t>& ADraws, const std::function<bool(std::int32_t)>& AHolds) {
  return static_cast<std::int32_t>(std::count_if(ADraws.begin(), ADraws.end(), AHolds));
}

// --- installation ------------------------------------------------------------------------

TEST(WorldEventsModule, InstallingTheWorldKeepsTheAchievementCheckInEitherOrder) {
  for (const bool worldFirst : {true, false}) {
    SCOPED_TRACE(worldFirst ? "world first" : "end of round first");
    // Each pass starts from cleared hooks, so hooks left by the first order cannot satisfy the
    // check made for the second.
    SetEndRoundHooks({});
    if (worldFirst) WorldEventsInitialize();
    EndRoundInitialize();
    if (!worldFirst) WorldEventsInitialize();
    EXPECT_EQ(MissingEndRoundHooks(), "");
    // The class descriptors are compared by address: looking up a base class has to give back that
    // same descriptor, not a substitute or null.
    for (const TEventClass* cls : {&TBurstEventBase::ClassType(), &TAutoArtsSearchEventBase::ClassType(),
                                   &TIdeologyLeaveUnitsEvent::ClassType(), &TStoryEventBase::ClassType(),
                                   &TRandomEventBase::ClassType(), &TBrainEventBase::ClassType(),
                                   &TBuildingProduceEvent::ClassType()})
      EXPECT_EQ(GetEventFactory().InstalledClass(*cls), cls) << cls->ClassName();
  }
  // The hooks and the factory are shared by the whole process and outlive this test, so both are
  // dropped before another test runs.
  SetEndRoundHooks({});
  FreeEventFactory();
}

// --- the burst ---------------------------------------------------------------------------

struct TBurstMedicsCase {
  // Becomes the suffix of the generated test's name, so it has to be unique within the suite and
  // made of letters, digits and underscores.
  const char* Name;
  // Overrides of the sample's scenario; with an empty list the sample's own values hold.
  std::vector<TScenarioKey> Keys;
  std::int32_t Medics;
  // A zone of the wardens, drifters or ashen that is left out here is emptied before the burst.
  std::map<std::int32_t, TR> TroopsBefore;
  // Only the zones listed here are compared after the burst.
  std::map<std::int32_t, TR> TroopsAfter;
  std::int32_t MedicsAfter;
};

// The keys of special event AFile ("brainpsy.ini") that keep it from AFraction.
std::vector<TScenarioKey> NotWorkFor(const std::string& AFile, const std::string& AFraction) {
  // The exclusion list is a count followed by numbered keys, so one fraction needs both
  // NotWorkFractionCount=1 and Fraction1. Naming a second one would take a count of 2 and a
  // Fraction2.
  const std::string file = "specialevents/" + AFile;
  return {{.File = file, .Section = "main", .Key = "NotWorkFractionCount", .Value = "1"},
          {.File = file, .Section = "main", .Key = "Fraction1", .Value = AFraction}};
}

// With saving off the stock must not be touched either: in the case that uses this, 12 warden
// units die while the 25 medics stay 25.
const TScenarioKey kNoSaving{.File = "specialevents/burst.ini", .Section = "main", .Key = "MedicCanSave", .Value = "False"};

class BurstMedicsTest : public WorldFixture, public testing::WithParamInterface<TBurstMedicsCase> {
protected:
  // The base fixture gets its overrides through this virtual method. The parameter can be read
  // this early because googletest sets it before it constructs the fixture.
  std::vector<TScenarioKey> Keys() override { return GetParam().Keys; }
};

// The sample's burst saves a unit for 2 medics and raises every zone's activity by 10; it
// does not touch the Mutants.
TEST_P(BurstMedicsTest, MedicsSaveUnitsFromTheHighestZoneDown) {
  const TBurstMedicsCase& c = GetParam();
  Begin();
  Change([&](TGameData& AGame) {
    Troops(AGame, c.TroopsBefore);
    AGame.GetFractionData(kWardens)->SetResources(TFractionResources::frMedic, c.Medics);
  });
  // Taken before the burst, to be compared with the same zone afterwards. Zone 2 belongs to the
  // Mutants, whom Troops leaves alone.
  const TR mutantTroops = Read<TR>([](TGameData& AGame) { return AGame.GetZoneData(2)->Mutants(); });
  // Apply takes over the event and hands back a plain pointer to it, through which the results are
  // read; the test does not own or delete it.
  TBurstEventBase* burst = Apply(Make<TBurstEventBase>());
  // Held to the end of the test, because the checks below read the live zones and fractions
  // directly. It is taken only after the event has been applied.
  TLobbyReadLock lock(Lobby());
  for (const auto& [zone, troops] : c.TroopsAfter) EXPECT_EQ(Zone(zone)->Troops(), troops) << "zone " << zone;
  EXPECT_EQ(Fraction(kWardens)->GetResources(TFractionResources::frMedic), c.MedicsAfter);
  // An assertion and not an expectation, since the next line indexes the vector by fraction
  // number.
  ASSERT_EQ(burst->MedicUsed().size(), 4u);
  // The event's record has to agree with the stock: in the first case 3 medics before and 1 after
  // give 2 used.
  EXPECT_EQ(burst->MedicUsed()[kWardens], c.Medics - c.MedicsAfter);
  EXPECT_EQ(Zone(2)->Mutants(), mutantTroops);
  EXPECT_EQ(Zone(1)->ActiveMutantsPercent(), 10);
  // Zone 2 starts at 20 percent, so the burst's 10 bring it to 30, while zone 1 above goes from 0
  // to 10.
  EXPECT_EQ(Zone(2)->ActiveMutantsPercent(), 30);
  EXPECT_EQ(burst->EventNum(), TSpecialEvents::seBurstEvent);
  EXPECT_EQ(burst->GetLogMessage(), "The Shimmer bursts over the Basin.");
}

// At 2 medics a unit, 3 medics save one of two units and the odd medic stays in stock. With 4
// medics there are two savings, and both go to zone 6, whose units of the second and fourth rank
// survive; zone 1 comes later and loses both of its units. The last case also covers zone 3, which
// belongs to the drifters.
INSTANTIATE_TEST_SUITE_P(
    Medics, BurstMedicsTest,
    testing::Values(
        TBurstMedicsCase{"ThreeMedicsSaveOneOfTwoUnits", {}, 3, {{6, TR{{2, 0, 0, 0}}}}, {{6, TR{{1, 0, 0, 0}}}}, 1},
        TBurstMedicsCase{"TheHigherZoneIsSavedFirst",
                   {},
                   4,
                   {{1, TR{{1, 1, 0, 0}}}, {6, TR{{0, 1, 0, 1}}}},
                   {{1, TR{{0, 0, 0, 0}}}, {6, TR{{0, 1, 0, 1}}}},
                   0},
        TBurstMedicsCase{"WithoutSavingEveryUnitDies",
                   {kNoSaving},
                   25,
                   {{1, TR{{8, 3, 1, 0}}}, {3, TR{{8, 3, 1, 0}}}},
                   {{1, TR{}}, {3, TR{}}},
                   25}),
    [](const testing::TestParamInfo<TBurstMedicsCase>& AInfo) { return std::string(AInfo.param.Name); });

class QuietBurstTest : public WorldFixture {
protected:
  std::vector<TScenarioKey> Keys() override {
    // Two separate effects are switched off, the killing and the rise in activity, so the test can
    // expect the world to be as it was before.
    return {{.File = "specialevents/burst.ini", .Section = "main", .Key = "KillUnits", .Value = "False"},
            {.File = "specialevents/burst.ini", .Section = "main", .Key = "ActiveMuntantUp", .Value = "False"}};
  }
};

TEST_F(QuietBurstTest, ABurstThatKillsNobodyKeepsEveryUnitAndAnEntryForEachFraction) {
  Begin();
  const std::vector<TR> before = AllTroops();
  TBurstEventBase* burst = Apply(Make<TBurstEventBase>());
  EXPECT_EQ(AllTroops(), before);
  // The vector has its four entries even when no medic was needed, so code that indexes it by
  // fraction needs no special case for a quiet burst.
  EXPECT_EQ(burst->MedicUsed(), (std::vector<std::int32_t>{0, 0, 0, 0}));
  TLobbyReadLock lock(Lobby());
  // Still the starting value; a burst with the rise switched on would leave 30 here.
  EXPECT_EQ(Zone(2)->ActiveMutantsPercent(), 20);
}

// --- the psy installation and the mixer --------------------------------------------------

struct TBrainCase {
  const char* Name;
  // Chooses between the psy installation and the mixer, which share one event class but have their
  // own parameters in the scenario.
  TSpecialEvents Event;
  std::vector<TScenarioKey> Keys;
  std::map<std::int32_t, TR> TroopsBefore;
  std::int32_t Deaths;                       // -1: as the generator decides
  std::map<std::int32_t, std::int32_t> Owners;  // zone -> owner afterwards
  // Whether the event counts as having worked. Deaths are not required: a zone that only changes
  // hands is enough.
  bool Shown;
};

// The chance is a percentage held against a draw of 0 to 99, where a smaller draw kills. So "0"
// spares every unit and "100" kills every one, and such cases do not depend on the seed.
TScenarioKey Chance(const char* AFile, const char* AValue) {
  return {.File = std::string("specialevents/") + AFile, .Section = "main", .Key = "DeathChance", .Value = AValue};
}
// File and Section are not given, so the key goes wherever TScenarioKey points by default and not
// into a special event's own file.
const TScenarioKey kPsyZones{.Key = "BrainPsyAffectedZones", .Value = "1,6"};
const TScenarioKey kMixerZones{.Key = "BrainMixerAffectedZones", .Value = "6"};

class BrainTest : public WorldFixture, public testing::WithParamInterface<TBrainCase> {
protected:
  std::vector<TScenarioKey> Keys() override { return GetParam().Keys; }
};

// The sample's psy installation hands emptied zones to the ashen, the mixer to the Mutants.
TEST_P(BrainTest, CoveredZonesLoseUnitsByChanceAndEmptyOnesChangeHands) {
  const TBrainCase& c = GetParam();
  // Each test here that expects an event to ask for a log entry makes this setting first, before
  // the game begins.
  SetSetting("Main", "GameLogPriority", "4");
  Begin();
  Change([&](TGameData& AGame) { Troops(AGame, c.TroopsBefore); });
  // Counts the units that will draw, and so how many numbers to foresee. The zones 1 and 6 are
  // written in by hand to match kPsyZones; a new case that leaves its deaths to the generator over
  // other zones needs this condition changed too.
  const std::int32_t units = [&] {
    std::int32_t sum = 0;
    for (const auto& [zone, troops] : c.TroopsBefore)
      if (zone == 1 || zone == 6)
        for (const std::int32_t count : troops) sum += count;
    return sum;
  }();
  // Read from the loaded scenario and not from the case, so the case without a Chance key uses the
  // sample's own value.
  const std::int32_t chance = Read<std::int32_t>(
      [&](TGameData& AGame) { return AGame.Scenario().SpecialEvents(c.Event).DeathChance(); });
  // Foretells the numbers that the generator gives from seed 7, one of 0 to 99 for each unit. The
  // event has to meet the same numbers, so nothing may draw between here and Apply.
  const std::vector<std::int32_t> draws = Draws(7, std::vector<std::int32_t>(static_cast<std::size_t>(units), 100));
  // A fixed count wins over the foretold one. With a chance of 40, for example, a draw of 39 would
  // kill and a draw of 40 would spare.
  const std::int32_t expected =
      c.Deaths >= 0 ? c.Deaths : Count(draws, [&](std::int32_t ADraw) { return ADraw < chance; });
  auto event = Make<TBrainEventBase>();
  // The number is set before the event is applied, because it decides whose zones, chance and new
  // owner are used.
  event->SetEventNum(c.Event);
  event->SetFraction(Fraction(kWardens));
  TBrainEventBase* brain = Apply(std::move(event));
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(brain->CountDeathUnits(), expected);
  // Follows the deaths alone and can differ from ShowEvent: in the first case nobody dies, yet the
  // event is shown because the empty zone 6 passed to the ashen.
  EXPECT_EQ(brain->Desc(), expected > 0);
  EXPECT_EQ(brain->ShowEvent(), c.Shown);
  EXPECT_EQ(brain->NeedAddToLog(), c.Shown) << "shown only where it worked";
  for (const auto& [zone, owner] : c.Owners) {
    EXPECT_EQ(Zone(zone)->Owner(), Fraction(owner)) << "zone " << zone;
    // Troops are checked only where the wardens lost the zone. In the first case zone 1 stays
    // theirs and keeps its 12 units.
    if (owner != kWardens) {
      EXPECT_EQ(Zone(zone)->Troops(), TR{}) << "the dead do not stay with the new owner";
    }
  }
}

// Zone 1 holds 8+3+1 = 12 units and zone 6 holds 3+1 = 4, so certain death over both makes 16. The
// mixer covers zone 6 alone, so 4 die and zone 1 is kept. In the uncovered case zone 6 is empty
// and still stays with the wardens, because being empty matters only inside the covered zones.
INSTANTIATE_TEST_SUITE_P(
    Installations, BrainTest,
    testing::Values(
        TBrainCase{"NoChanceKillsNobodyButEmptyZonesChangeHands",
                   TSpecialEvents::seBrainPsyWorkEvent,
                   {kPsyZones, Chance("brainpsy.ini", "0")},
                   {{1, TR{{8, 3, 1, 0}}}},
                   0,
                   {{1, kWardens}, {6, kAshen}},
                   true},
        TBrainCase{"CertainDeathEmptiesEveryCoveredZone",
                   TSpecialEvents::seBrainPsyWorkEvent,
                   {kPsyZones, Chance("brainpsy.ini", "100")},
                   {{1, TR{{8, 3, 1, 0}}}, {6, TR{{3, 1, 0, 0}}}},
                   16,
                   {{1, kAshen}, {6, kAshen}},
                   true},
        TBrainCase{"EachUnitDiesByItsOwnDraw",
                   TSpecialEvents::seBrainPsyWorkEvent,
                   {kPsyZones},
                   {{1, TR{{8, 3, 1, 0}}}, {6, TR{{3, 1, 0, 0}}}},
                   -1,
                   {},
                   true},
        TBrainCase{"TheMixerHandsItsZonesToTheMutants",
                   TSpecialEvents::seBrainMixerWorkEvent,
                   {kMixerZones, Chance("brainmixer.ini", "100")},
                   {{1, TR{{8, 3, 1, 0}}}, {6, TR{{3, 1, 0, 0}}}},
                   4,
                   {{1, kWardens}, {6, kMutants}},
                   true},
        TBrainCase{"UncoveredZonesAreNotTouched",
                   TSpecialEvents::seBrainPsyWorkEvent,
                   {{.Key = "BrainPsyAffectedZones", .Value = "3"}, Chance("brainpsy.ini", "100")},
                   {{1, TR{{8, 3, 1, 0}}}},
                   0,
                   {{1, kWardens}, {6, kWardens}},
                   false},
        TBrainCase{"NothingForAFractionItDoesNotWorkFor",
                   TSpecialEvents::seBrainPsyWorkEvent,
                   [] {
                     // The lambda joins the exclusion to the covered zones and a chance of 100, so
                     // that nothing but the exclusion can account for the units surviving and the
                     // empty zone 6 being kept.
                     std::vector<TScenarioKey> keys = NotWorkFor("brainpsy.ini", "wardens");
                     keys.push_back(kPsyZones);
                     keys.push_back(Chance("brainpsy.ini", "100"));
                     return keys;
                   }(),
                   {{1, TR{{8, 3, 1, 0}}}},
                   0,
                   {{1, kWardens}, {6, kWardens}},
                   false}),
    [](const testing::TestParamInfo<TBrainCase>& AInfo) { return std::string(AInfo.param.Name); });

// --- desertion ---------------------------------------------------------------------------

struct TDesertionCase {
  const char* Name;
  std::int32_t Percent;  // of the main ideology
  // Has to let at least one unit go and keep at least one; the assertions in the test reject a
  // seed that does not.
  std::int32_t Seed;
  // The ideology plus 50, so it has to change together with Percent: 49 gives 99, 30 gives 80 and
  // 0 gives 50.
  std::int32_t LeaveFrom;  // a draw of Random(100) + 1 at least this leaves
};

class DesertionTest : public WorldFixture, public testing::WithParamInterface<TDesertionCase> {};

// 16 units (zone 1: 8/3/1/0, zone 6: 3/1/0/0), each drawing once in zone and rank order.
TEST_P(DesertionTest, AUnitLeavesWhenItsDrawReachesFiftyAboveTheIdeology) {
  const TDesertionCase& c = GetParam();
  SetSetting("Main", "GameLogPriority", "4");
  Begin();
  // "order" is the main ideology of the wardens, the one the event measures them by.
  Change([&](TGameData&) { Fraction(kWardens)->SetIdeologyPercent("order", c.Percent); });
  const std::vector<std::int32_t> draws = Draws(c.Seed, std::vector<std::int32_t>(16, 100));
  std::vector<bool> leaves;
  // The draw runs from 0 to 99 and the threshold from 1 to 100, hence the +1. With a threshold of
  // 80, a draw of 79 leaves and a draw of 78 stays.
  for (const std::int32_t draw : draws) leaves.push_back(draw + 1 >= c.LeaveFrom);
  // The survivors per zone and rank, walking the draws in the same order.
  std::size_t at = 0;
  // The comparison by zone and rank is stricter than the total: an event that drew in another
  // order could lose the same number of units but from the wrong places. The flags 0 to 11 belong
  // to zone 1, the first 8 of them to its lowest index of rank, and 12 to 15 to zone 6.
  std::map<std::int32_t, TR> expected;
  for (const auto& [zone, troops] : {std::pair{1, TR{{8, 3, 1, 0}}}, std::pair{6, TR{{3, 1, 0, 0}}}})
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
      for (std::int32_t unit = 0; unit < troops[rank]; ++unit) expected[zone][rank] += leaves[at++] ? 0 : 1;
  auto event = Make<TIdeologyLeaveUnitsEvent>();
  event->SetFraction(Fraction(kWardens));
  TIdeologyLeaveUnitsEvent* desertion = Apply(std::move(event));
  const std::int32_t left = static_cast<std::int32_t>(std::count(leaves.begin(), leaves.end(), true));
  // If nobody or everybody left, the check of the survivors would pass for any order of drawing,
  // so the test stops at such a seed.
  ASSERT_GT(left, 0) << "the case's seed lets somebody go";
  ASSERT_LT(left, 16) << "and keeps somebody";
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(desertion->CountLeaveUnits(), left);
  EXPECT_EQ(Zone(1)->Troops(), expected[1]);
  EXPECT_EQ(Zone(6)->Troops(), expected[6]);
  EXPECT_EQ(desertion->EventNum(), TSpecialEvents::seIdeologyLeaveUnitsEvent);
  EXPECT_EQ(desertion->NeedAddToLog(), left > 0) << "the player's own desertion, when someone left";
}

// Of the hundred possible draws, 2 let a unit go at an ideology of 49 (99 and 100), 21 at 30 (80
// to 100) and 51 at none (50 to 100).
INSTANTIATE_TEST_SUITE_P(Ideologies, DesertionTest,
                         testing::Values(TDesertionCase{"FortyNineLetsOnlyNinetyNineAndAHundredGo", 49, 4, 99},
                                         TDesertionCase{"ThirtyLetsEightyAndAboveGo", 30, 1, 80},
                                         TDesertionCase{"NoneLetsHalfGo", 0, 2, 50}),
                         [](const testing::TestParamInfo<TDesertionCase>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

class DesertionBarredTest : public WorldFixture {
protected:
  std::vector<TScenarioKey> Keys() override { return NotWorkFor("ideologyunitsleave.ini", "wardens"); }
};

TEST_F(DesertionBarredTest, NobodyLeavesAFractionTheEventDoesNotWorkFor) {
  Begin();
  // The lowest ideology, at which about half the units would go if the event worked for the
  // wardens.
  Change([&](TGameData&) { Fraction(kWardens)->SetIdeologyPercent("order", 0); });
  // Every draw goes through this seed, so finding it unchanged afterwards shows that the event
  // stopped before the first unit and left later draws as they would have been without it.
  const std::int32_t seed = Lobby().RandomSeed();
  auto event = Make<TIdeologyLeaveUnitsEvent>();
  event->SetFraction(Fraction(kWardens));
  TIdeologyLeaveUnitsEvent* desertion = Apply(std::move(event));
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(desertion->CountLeaveUnits(), 0);
  EXPECT_EQ(Zone(1)->Troops(), (TR{{8, 3, 1, 0}}));
  EXPECT_EQ(Lobby().RandomSeed(), seed) << "nothing was drawn";
}

TEST_F(WorldFixture, ADesertionShowsItselfOnlyOnTheDesertedFractionsTurn) {
  std::vector<std::pair<std::string, std::int32_t>> shown;
  // The arguments that are the same for every desertion are checked inside the callback; only the
  // event's name and the number of units are recorded for the checks below.
  SetSpecialEventWindow([&](const TSpecialEventInfo& AEvent, bool AStatus, bool AShowImgResource, std::int32_t ACount,
                            const std::string& ACustomParam) {
    EXPECT_TRUE(AStatus);
    EXPECT_TRUE(AShowImgResource);
    EXPECT_EQ(ACustomParam, "");
    shown.emplace_back(AEvent.Identificator(), ACount);
  });
  Begin();
  Lobby().UnlockPlayer();
  // Fixed so that both fractions lose somebody, as the assertions below require.
  Seed(3);
  Change([&](TGameData&) {
    Fraction(kWardens)->SetIdeologyPercent("order", 0);
    Fraction(kDrifters)->SetIdeologyPercent("freedom", 0);
  });
  std::vector<TIdeologyLeaveUnitsEvent*> desertions;
  // Both events draw from the one generator, so the drifters' draws follow on from the wardens'.
  // Changing the order would change both results.
  for (const std::int32_t fraction : {kWardens, kDrifters}) {
    auto event = Make<TIdeologyLeaveUnitsEvent>();
    event->SetFraction(Fraction(fraction));
    desertions.push_back(Apply(std::move(event)));
  }
  ASSERT_GT(desertions[0]->CountLeaveUnits(), 0);
  ASSERT_GT(desertions[1]->CountLeaveUnits(), 0);
  // The drifters' event is played first, while the list is still empty; after the wardens' own
  // showing, a wrong one would be harder to tell apart.
  desertions[1]->AutoPlay();
  EXPECT_TRUE(shown.empty()) << "not the drifters' turn here";
  desertions[0]->AutoPlay();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], std::pair(std::string("IdeologyUnitsLeave"), desertions[0]->CountLeaveUnits()));
}

// --- the automatic artefact search -------------------------------------------------------

// The wardens take zones 2 (low artefacts) and 3 (medium) after 1 (none) and 6 (low and
// medium): three eligible zones, walked by number: 2, 3 and 6.
class ArtsSearchTest : public WorldFixture {
protected:
  std::vector<TScenarioKey> Keys() override {
    return {{.File = "groups/wardens.ini", .Section = ":Main", .Key = "RulesBranchWithDisabledAutoSearchForEnemyEnclave", .Value = ""}};
  }
  // The base set-up has to come first. The setting follows, then the game begins, and only then
  // can the zones change hands, since the game data must exist by that time.
  void SetUp() override {
    WorldFixture::SetUp();
    SetSetting("Main", "GameLogPriority", "4");
    Begin();
    Change([&](TGameData&) {
      // Zone 2 is taken from the Mutants and zone 3 from the drifters.
      Zone(2)->SetOwner(Fraction(kWardens));
      Zone(3)->SetOwner(Fraction(kWardens));
    });
  }
  // Makes a fresh event for each call, so one test can search on several days.
  TAutoArtsSearchEventBase* Search() {
    auto event = Make<TAutoArtsSearchEventBase>();
    event->SetFraction(Fraction(kWardens));
    return Apply(std::move(event));
  }
  // The wardens' name and the special event's title, as the log line shows them.
  std::string Title(TSpecialEvents AEvent) {
    return Fraction(kWardens)->Info().Name() + ": " + TGameEngine::RunningScenario().SpecialEvents(AEvent).Title();
  }
  // The zones searched today.
  std::vector<std::int32_t> Searched() {
    // A zone counts as searched when its last search bears the current step, so the list starts
    // afresh with a new day. Zone 1 is looked at as well, to show that a zone without artefacts is
    // passed over.
    return Read<std::vector<std::int32_t>>([&](TGameData& AGame) {
      std::vector<std::int32_t> zones;
      for (const std::int32_t zone : {1, 2, 3, 6})
        if (AGame.GetZoneData(zone)->LastArtifactSearch() == AGame.CurrentStep()) zones.push_back(zone);
      return zones;
    });
  }
};

TEST_F(ArtsSearchTest, APartialSearchTakesEveryOtherZoneStartingByTheDay) {
  struct TCase {
    bool EvenDay;
    std::vector<std::int32_t> Zones;
    // The first two places are the low and the medium artefacts found.
    std::array<std::int32_t, 3> Arts;
  };
  Change([&](TGameData&) { Fraction(kWardens)->SetRule(2, 3); });  // the partial search
  // The eligible zones 2, 3 and 6 have positions 0, 1 and 2. The odd day starts at position 1 and
  // takes zone 3, giving one medium artefact; the even day starts at 0 and takes zones 2 and 6,
  // giving two low ones. Each searched zone yields one artefact, and zone 6 gives a low one
  // although it has medium ones too.
  for (const TCase& c : {TCase{false, {3}, {0, 1, 0}}, TCase{true, {2, 6}, {2, 0, 0}}}) {
    SCOPED_TRACE(c.EvenDay ? "even day" : "odd day");
    Change([&](TGameData& AGame) {
      // One step at most is needed to reach the wanted parity, and none when the day already fits.
      if ((AGame.CurrentStep() % 2 == 0) != c.EvenDay) AGame.GoToNextStep();
    });
    // The stock before this pass; the second pass starts from whatever the first one left, so only
    // the difference is checked.
    const std::int32_t low = Read<std::int32_t>([&](TGameData&) { return Fraction(kWardens)->GetStock("LowArts"); });
    TAutoArtsSearchEventBase* search = Search();
    EXPECT_FALSE(search->FullSearch());
    EXPECT_EQ(Searched(), c.Zones);
    EXPECT_EQ(search->Arts(), c.Arts);
    EXPECT_EQ(Read<std::int32_t>([&](TGameData&) { return Fraction(kWardens)->GetStock("LowArts"); }), low + c.Arts[0]);
    EXPECT_TRUE(search->NeedAddToLog());
    EXPECT_EQ(search->GetMessage(), Title(TSpecialEvents::seSearchArtsPartAutoEvent));
  }
}

TEST_F(ArtsSearchTest, AFullSearchTakesEveryZoneNotSearchedToday) {
  Change([&](TGameData& AGame) {
    Fraction(kWardens)->SetRule(3, 3);  // the full search
    // Marks zone 2 as done before the event runs. This mark, and not the event, is why zone 2 is
    // in the list of searched zones below.
    AGame.GetZoneData(2)->SetLastArtifactSearch(AGame.CurrentStep());
  });
  TAutoArtsSearchEventBase* search = Search();
  EXPECT_TRUE(search->FullSearch());
  // Zones 3 and 6 remain, the one giving a medium artefact and the other a low one.
  EXPECT_EQ(search->Arts(), (std::array<std::int32_t, 3>{1, 1, 0})) << "zone 2 was searched today already";
  EXPECT_EQ(Searched(), (std::vector<std::int32_t>{2, 3, 6}));
  EXPECT_EQ(Read<std::int32_t>([&](TGameData&) { return Fraction(kWardens)->GetStock("MediumArts"); }), 1);
  EXPECT_EQ(search->GetMessage(), Title(TSpecialEvents::seSearchArtsMaxAutoEvent));
}

// --- production ----------------------------------------------------------------------------

struct TProductionCase {
  const char* Name;
  // Kept as text because it goes straight into a scenario key.
  const char* Consumes;  // scrap per building
  std::int32_t Scrap;
  // The whole stock and not a difference: the wardens start without scrap, so 5 added and 3 used
  // leave 2.
  std::int32_t ScrapAfter;
  std::int32_t Produced;  // 6 per building
  const char* Output;     // the good produced
  const char* Shown;      // its name in the log line
};

class ProductionTest : public WorldFixture, public testing::WithParamInterface<TProductionCase> {
protected:
  std::vector<TScenarioKey> Keys() override {
    // Both the amount consumed and the good produced come from the case; the building's other keys
    // stay as in the sample.
    return {{.File = "buildings/scrappress.ini", .Section = "main", .Key = "ProductionCountFrom", .Value = GetParam().Consumes},
            {.File = "buildings/scrappress.ini", .Section = "main", .Key = "ProductionNameTo", .Value = GetParam().Output}};
  }
};

TEST_P(ProductionTest, EachBuildingProducesWhileItsInputLasts) {
  const TProductionCase& c = GetParam();
  SetSetting("Main", "GameLogPriority", "4");
  Begin();
  Change([&](TGameData& AGame) {
    const TBuildInfo* press = AGame.Scenario().GetBuildByName("scrappress");
    Zone(1)->MakeBuild(press);
    Zone(6)->MakeBuild(press);
    Fraction(kWardens)->AddStock("scrap", c.Scrap);
  });
  // Read after the buildings are made but before the event runs, so the check below measures the
  // production alone.
  const std::int32_t output = Read<std::int32_t>([&](TGameData&) { return Fraction(kWardens)->GetStock(c.Output); });
  auto event = Make<TBuildingProduceEvent>();
  event->SetBuilding("scrappress");
  event->SetFraction(Fraction(kWardens));
  TBuildingProduceEvent* production = Apply(std::move(event));
  TLobbyReadLock lock(Lobby());
  // Counts the presses that stand, not those that worked: it stays 2 even when there was scrap for
  // only one or for none.
  EXPECT_EQ(production->BuildingsCount(), 2);
  EXPECT_EQ(production->ProducedCount(), c.Produced);
  EXPECT_EQ(Fraction(kWardens)->GetStock("scrap"), c.ScrapAfter);
  EXPECT_EQ(Fraction(kWardens)->GetStock(c.Output), output + c.Produced);
  // A day without any output is logged too, with a count of 0.
  EXPECT_TRUE(production->NeedAddToLog());
  EXPECT_EQ(production->GetLogMessage(), "Day 1. " + Fraction(kWardens)->Info().Name() + ": Scrap press produced " +
                                             std::to_string(c.Produced) + " x " + c.Shown + ".");
}

// Each press takes its whole input or does nothing: of 5 scrap the first press uses 3, the
// remaining 2 are too few for the second, and 6 supplies result. With 100 scrap both run, leaving
// 94 and making 12. An input of 0 leaves the 5 scrap alone and still makes 12.
INSTANTIATE_TEST_SUITE_P(Inputs, ProductionTest,
                         testing::Values(TProductionCase{"FiveForTwoPressesOfThreeFeedOne", "3", 5, 2, 6, "supplies", "Supplies"},
                                         TProductionCase{"PlentyFeedsBoth", "3", 100, 94, 12, "supplies", "Supplies"},
                                         TProductionCase{"NoInputNoOutput", "3", 0, 0, 0, "supplies", "Supplies"},
                                         TProductionCase{"APressWithoutInputAlwaysWorks", "0", 5, 5, 12, "supplies", "Supplies"},
                                         // Reported as the scenario loaded; the line names it as the data does.
                                         TProductionCase{"AnOutputTheScenarioLacksIsNamedByItsIdentifier", "0", 5, 5, 12,
                                                         "plasma", "plasma"}),
                         [](const testing::TestParamInfo<TProductionCase>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

// --- random events -------------------------------------------------------------------------

// Three random events: an unknown type first, supplies for the zone's owner, and a storm
// that destroys a watchtower.
class RandomEventTest : public WorldFixture {
protected:
  void PrepareScenario() override {
    // The sample's own random events are removed before the base method prepares the scenario, so
    // the list holds just the three from Files and the tests can rely on its indexes.
    Remove(Scenario("randomevents"));
    WorldFixture::PrepareScenario();
  }
  std::vector<std::pair<std::string, std::string>> Files() override {
    const std::string common = "Img=gfx\\events\\x.png\nShowForOwner=True\n";
    // The tests pick events by index: 0 for the omen, 1 for the cache and 2 for the storm, which
    // is also the order of the file names. A file whose name sorts between them can shift these
    // indexes.
    return {{"randomevents/aaa_omen.ini", "[main]\nType=Omen\n" + common},
            {"randomevents/cache.ini",
             "[main]\nType=AddResources\nNameResources=supplies\nCountMin=10\nCountMax=40\nNotWorkFractions=Mutants\n" +
                 common},
            {"randomevents/storm.ini", "[main]\nType=Destroy\nBuildingName=watchtower\n" + common}};
  }
  void SetUp() override {
    WorldFixture::SetUp();
    SetSetting("Main", "GameLogPriority", "4");
    Begin();
  }
  // A seed from which the event draws description AEvent and zone AZone; the seed is set.
  std::int32_t SeedFor(std::int32_t AEvent, std::int32_t AZone) {
    // The event draws one of 3 descriptions and then one of 10 zones, and the zone's draw starts
    // at 0. For event 1 on zone 6, for example, the draws must be 1 and 5. The bounds have to
    // follow any change in the number of files or zones.
    for (std::int32_t seed = 0; seed < 100000; ++seed) {
      const std::vector<std::int32_t> draws = Draws(seed, {3, 10});
      if (draws[0] == AEvent && draws[1] + 1 == AZone) return seed;
    }
    // A non-fatal failure, because googletest's ASSERT macros cannot be used in a function that
    // returns a value. The seed 0 returned afterwards only lets the test run on.
    ADD_FAILURE() << "no seed draws event " << AEvent << " on zone " << AZone;
    return 0;
  }
};

TEST_F(RandomEventTest, AnUnknownTypeKeepsItsPlaceAndDoesNothing) {
  const auto& events = TGameEngine::RunningScenario().RandomEvents();
  // Guards the indexing below.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]->EventType(), TStoryEventType::setUnknown);
  EXPECT_EQ(events[1]->Identificator(), "cache") << "the next event keeps its index";
  // Called for its effect on the generator; the returned seed is not needed here.
  SeedFor(0, 6);
  const std::int32_t supplies = Read<std::int32_t>([&](TGameData&) { return Fraction(kWardens)->GetStock("supplies"); });
  TRandomEventBase* event = Apply(Make<TRandomEventBase>());
  EXPECT_EQ(event->EventInfo(), events[0].get());
  // The description and the zone are recorded even though the event did nothing, while its
  // fraction stays null.
  EXPECT_EQ(event->Zone(), Zone(6));
  EXPECT_FALSE(event->Processed());
  EXPECT_EQ(event->Fraction(), nullptr);
  EXPECT_FALSE(event->NeedAddToLog());
  EXPECT_EQ(Read<std::int32_t>([&](TGameData&) { return Fraction(kWardens)->GetStock("supplies"); }), supplies);
  Pump();
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(RandomEventTest, AnEventStrikesTheOwnerOfTheZoneWithADrawnAmount) {
  const std::int32_t seed = SeedFor(1, 6);
  // The amount is the third draw. CountMin=10 and CountMax=40 allow 31 values, so a draw of 0 to
  // 30 becomes 10 to 40. The foretelling has to come before Apply, which uses up the same draws.
  const std::int32_t amount = 10 + Draws(seed, {3, 10, 31})[2];
  const std::int32_t supplies = Read<std::int32_t>([&](TGameData&) { return Fraction(kWardens)->GetStock("supplies"); });
  TRandomEventBase* event = Apply(Make<TRandomEventBase>());
  EXPECT_TRUE(event->Processed());
  EXPECT_EQ(event->Fraction(), Fraction(kWardens));
  EXPECT_EQ(event->RealCount(), amount);
  EXPECT_EQ(Read<std::int32_t>([&](TGameData&) { return Fraction(kWardens)->GetStock("supplies"); }), supplies + amount);
  EXPECT_TRUE(event->NeedAddToLog());
  EXPECT_EQ(event->GetMessage(),
            Fraction(kWardens)->Info().Name() + ": " + TGameEngine::RunningScenario().RandomEvents()[1]->Title());
}

TEST_F(RandomEventTest, AnEventThatDoesNotWorkForTheOwnerIsNeitherAppliedNorShown) {
  // The event's NotWorkFractions names the Mutants, who own zone 2, so the draw is a valid one and
  // only the owner stops it.
  SeedFor(1, 2);  // the Mutants' zone
  const std::int32_t supplies = Read<std::int32_t>([&](TGameData&) { return Fraction(kMutants)->GetStock("supplies"); });
  TRandomEventBase* event = Apply(Make<TRandomEventBase>());
  EXPECT_FALSE(event->Processed());
  // The zone has an owner, but the event names only a fraction that it really struck.
  EXPECT_EQ(event->Fraction(), nullptr);
  EXPECT_FALSE(event->NeedAddToLog());
  EXPECT_EQ(Read<std::int32_t>([&](TGameData&) { return Fraction(kMutants)->GetStock("supplies"); }), supplies);
}

TEST_F(RandomEventTest, ADestructionActsOnlyWhereTheBuildingStands) {
  // The pass without a watchtower comes first; the tower is then built in the same game, so the
  // presence of the building is what makes the two results differ.
  for (const bool standing : {false, true}) {
    SCOPED_TRACE(standing ? "a watchtower" : "none");
    if (standing) Change([&](TGameData& AGame) { Zone(1)->MakeBuild(AGame.Scenario().GetBuildByName("watchtower")); });
    // Seeds the generator after the tower is built and right before the event is applied:
    // description 2 is the storm, and zone 1 is where the tower stands.
    SeedFor(2, 1);
    TRandomEventBase* event = Apply(Make<TRandomEventBase>());
    EXPECT_EQ(event->Processed(), standing);
    EXPECT_EQ(event->NeedAddToLog(), standing);
    // False in both passes, but for different reasons: in the first there was no tower, in the
    // second the event has removed it.
    EXPECT_FALSE(Read<bool>([&](TGameData& AGame) {
      return Zone(1)->HasBuilding(AGame.Scenario().GetBuildByName("watchtower"));
    }));
  }
}

class NoRandomEventsTest : public WorldFixture {
protected:
  void PrepareScenario() override {
    // Here nothing is put in place of the removed descriptions, so the list of random events is
    // empty.
    Remove(Scenario("randomevents"));
    WorldFixture::PrepareScenario();
  }
};

TEST_F(NoRandomEventsTest, AScenarioWithoutRandomEventsStillMakesItsDraws) {
  Begin();
  Seed(99);
  std::int32_t expected;
  {
    // Makes by hand the draws expected of the event, one over the empty list and one over the
    // zones, notes where the seed ends up and winds it back to 99. The block ends the write lock
    // before the event is applied.
    TLobbyWriteLock lock(Lobby(), "test");
    Lobby().Random(0);
    Lobby().Random(Game().ZonesCount());
    expected = Lobby().RandomSeed();
    Lobby().SetRandomSeed(99);
  }
  TRandomEventBase* event = Apply(Make<TRandomEventBase>());
  // Equal seeds mean that the event drew just as the block above did, so the draws that follow do
  // not depend on whether a scenario has random events.
  EXPECT_EQ(Lobby().RandomSeed(), expected);
  EXPECT_FALSE(event->Processed());
  EXPECT_EQ(event->EventInfo(), nullptr);
  EXPECT_FALSE(event->NeedAddToLog());
  Pump();
  EXPECT_TRUE(TakeErrors().empty());
}

// --- the story step ------------------------------------------------------------------------

// Which story events the end of each round fires, by their days, steps and flags.
class StoryStepTest : public WorldFixture {
protected:
  std::vector<std::pair<std::string, std::string>> Files() override {
    // Builds one section of the file; the caller adds the keys for day, repetition and flags, each
    // ending with a line break.
    const auto info = [](const std::string& AName, const std::string& AKeys) {
      return "[" + AName + "]\nType=Info\nImg=gfx\\events\\x.png\n" + AKeys;
    };
    // The order of the sections matters. "again" stands before "gate_open", so on day 1 it still
    // finds the gate shut, and "chain_b" stands after "chain_a", so it finds the link set on the
    // same day. The last event is aimed at zone 1, a wardens' zone, but excludes the wardens.
    return {{"events_story.ini",
             info("once", "") + info("again", "Repeatable=True\nEventFlag=gate\nEventFlagStatusNeed=True\n") +
                 info("gate_open", "Step=1\nEventFlagResult=gate\nEventFlagStatusSet=True\n") +
                 info("on_two", "Step=2\n") +
                 info("chain_a", "Step=2\nEventFlagResult=link\nEventFlagStatusSet=True\n") +
                 info("chain_b", "Step=2\nEventFlag=link\nEventFlagStatusNeed=True\n") +
                 info("gate_close", "Step=3\nEventFlagResult=gate\nEventFlagStatusSet=False\n") +
                 "[not_for_wardens]\nType=AddUnits\nCountUnit1=1\nCountUnit2=0\nCountUnit3=0\nCountUnit4=0\nZona=1\n"
                 "Repeatable=True\nNotWorkFractions=wardens\nImg=gfx\\events\\x.png\n"}};
  }
};

TEST_F(StoryStepTest, EachRoundFiresTheDueEventsInOrderEachSeeingTheOnesBefore) {
  Begin();
  // Runs the ends of days 1 to 4. The fourth is needed to see that "again" has stopped once the
  // gate is shut.
  PlayUntilDay(5);
  std::map<std::string, std::vector<std::int32_t>> days;
  for (TStoryEventBase* story : InHistory<TStoryEventBase>()) days[story->EventInfo()->Name()].push_back(story->EventStep());
  // "again" fires on day 3 as well, because "gate_close" comes later in the same round, and is
  // gone on day 4. "once" has no Step and is not repeatable, so it fires on day 1 alone.
  // "not_for_wardens" has no entry, which means that it did not reach the history on any day.
  EXPECT_EQ(days, (std::map<std::string, std::vector<std::int32_t>>{{"once", {1}},
                                                                     {"again", {2, 3}},
                                                                     {"gate_open", {1}},
                                                                     {"on_two", {2}},
                                                                     {"chain_a", {2}},
                                                                     {"chain_b", {2}},
                                                                     {"gate_close", {3}}}));
  Pump();
  EXPECT_TRUE(TakeErrors().empty());
}

// --- the desertion step --------------------------------------------------------------------

// Leaders and advisors grow each main ideology by 15 before the step looks: the wardens reach
// 50, the drifters 49.
TEST_F(WorldFixture, TheRoundMakesADesertionOnlyBelowHalf) {
  Begin();
  Change([&](TGameData&) {
    // Each pair adds up to 100, 35 with 65 and 34 with 66. One point between the two fractions is
    // enough to put them on either side of the limit, 35+15 = 50 and 34+15 = 49.
    Fraction(kWardens)->SetIdeologyPercent("order", 35);
    Fraction(kWardens)->SetIdeologyPercent("freedom", 65);
    Fraction(kDrifters)->SetIdeologyPercent("freedom", 34);
    Fraction(kDrifters)->SetIdeologyPercent("greed", 66);
  });
  PlayUntilDay(2);
  std::vector<std::string> deserted;
  for (TIdeologyLeaveUnitsEvent* desertion : InHistory<TIdeologyLeaveUnitsEvent>())
    deserted.push_back(desertion->Fraction()->Identificator());
  EXPECT_EQ(deserted, std::vector<std::string>{"drifters"});
  TLobbyReadLock lock(Lobby());
  // Confirms the growth of 15 that the starting values count on; if the sample's leaders or
  // advisors change, these two lines show why the desertions differ.
  EXPECT_EQ(Fraction(kWardens)->GetMainIdeologyPercent(), 50);
  EXPECT_EQ(Fraction(kDrifters)->GetMainIdeologyPercent(), 49);
}

// --- the stream form -----------------------------------------------------------------------

TEST_F(WorldFixture, AppliedWorldEventsReadBackWithTheirResults) {
  Begin();
  // Prepares the wardens so that the events have results worth storing: an ideology at which units
  // leave, the full search, and a press with scrap to feed it.
  Change([&](TGameData& AGame) {
    Fraction(kWardens)->SetIdeologyPercent("order", 0);
    Fraction(kWardens)->SetRule(3, 3);
    Zone(6)->MakeBuild(AGame.Scenario().GetBuildByName("scrappress"));
    Fraction(kWardens)->AddStock("scrap", 10);
  });
  TBurstEventBase* burst = Apply(Make<TBurstEventBase>());
  auto brainEvent = Make<TBrainEventBase>();
  // The mixer with the drifters, while the other events are given the wardens, so the reading has
  // to restore this event's own number and fraction.
  brainEvent->SetEventNum(TSpecialEvents::seBrainMixerWorkEvent);
  brainEvent->SetFraction(Fraction(kDrifters));
  TBrainEventBase* brain = Apply(std::move(brainEvent));
  auto leave = Make<TIdeologyLeaveUnitsEvent>();
  leave->SetFraction(Fraction(kWardens));
  TIdeologyLeaveUnitsEvent* desertion = Apply(std::move(leave));
  auto searchEvent = Make<TAutoArtsSearchEventBase>();
  searchEvent->SetFraction(Fraction(kWardens));
  TAutoArtsSearchEventBase* search = Apply(std::move(searchEvent));
  auto produce = Make<TBuildingProduceEvent>();
  produce->SetBuilding("scrappress");
  produce->SetFraction(Fraction(kWardens));
  TBuildingProduceEvent* production = Apply(std::move(produce));
  // Starts null so that the loop makes at least one event. It keeps the last one, stops at the
  // first that acted and gives up after 50.
  TRandomEventBase* random = nullptr;
  // Draws until the random event acts, so its effect data travel too.
  for (int i = 0; i < 50 && !(random && random->Processed()); ++i) random = Apply(Make<TRandomEventBase>());
  ASSERT_TRUE(random && random->Processed());
  // Without this, a record of zeros would also match one that had been lost in reading.
  ASSERT_GT(burst->MedicUsed()[kWardens], 0) << "the wardens' medics saved some";

  // Both forms have to carry the same results, and each starts from the same applied events.
  for (const char* form : {"binary", "ini"}) {
    SCOPED_TRACE(form);
    const auto read = [&](TBaseEvent& AEvent) { return RoundTrip(form, AEvent); };
    auto burstRead = read(*burst);
    // A dynamic_cast to a reference throws std::bad_cast on a mismatch, so this also checks that
    // the event came back as its own class.
    EXPECT_EQ(dynamic_cast<TBurstEventBase&>(*burstRead).MedicUsed(), burst->MedicUsed());
    EXPECT_EQ(dynamic_cast<TBurstEventBase&>(*burstRead).EventNum(), TSpecialEvents::seBurstEvent);
    auto brainRead = read(*brain);
    auto& brainBack = dynamic_cast<TBrainEventBase&>(*brainRead);
    EXPECT_EQ(brainBack.EventNum(), TSpecialEvents::seBrainMixerWorkEvent);
    // Compared as pointers: the event read back has to refer to the running game's own fraction
    // and not to a copy of it.
    EXPECT_EQ(brainBack.Fraction(), Fraction(kDrifters));
    EXPECT_EQ(brainBack.CountDeathUnits(), brain->CountDeathUnits());
    EXPECT_EQ(brainBack.Desc(), brain->Desc());
    EXPECT_EQ(brainBack.ShowEvent(), brain->ShowEvent());
    auto leaveRead = read(*desertion);
    EXPECT_EQ(dynamic_cast<TIdeologyLeaveUnitsEvent&>(*leaveRead).CountLeaveUnits(), desertion->CountLeaveUnits());
    auto searchRead = read(*search);
    EXPECT_EQ(dynamic_cast<TAutoArtsSearchEventBase&>(*searchRead).Arts(), search->Arts());
    EXPECT_TRUE(dynamic_cast<TAutoArtsSearchEventBase&>(*searchRead).FullSearch());
    auto productionRead = read(*production);
    auto& productionBack = dynamic_cast<TBuildingProduceEvent&>(*productionRead);
    EXPECT_EQ(productionBack.Building(), "scrappress");
    EXPECT_EQ(productionBack.ProducedCount(), production->ProducedCount());
    auto randomRead = read(*random);
    auto& randomBack = dynamic_cast<TRandomEventBase&>(*randomRead);
    EXPECT_TRUE(randomBack.Processed());
    // The description, too, must be found again as the same object of the running scenario, not
    // merely as an equal one.
    EXPECT_EQ(randomBack.EventInfo(), random->EventInfo());
    EXPECT_EQ(randomBack.Zone(), random->Zone());
    EXPECT_EQ(randomBack.Fraction(), random->Fraction());
    EXPECT_EQ(randomBack.RealCount(), random->RealCount());
  }
}

}  // namespace

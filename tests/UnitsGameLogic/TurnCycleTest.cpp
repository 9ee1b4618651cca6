// The turn cycle of a local game on the small sample scenario (fractions: 0 wardens, 1 drifters,
// 2 ashen, 3 Mutants; ten zones): who plays next, the end of the round in its steps, the new
// day, the end of the game, and the economy and the mutants of the round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EndTurn.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "services/DebugUtils.h"
#include "services/Global.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"

namespace {

// A world step's trace in the history: which hook made it and for whom.
class TStepMark : public TGlobalEvent {
  TV_EVENT_CLASS(TStepMark, TGlobalEvent)

public:
  std::string GetMessage() const override { return Step; }
  std::string Step;
};

std::unique_ptr<TBaseEvent> Mark(std::string AStep, TFractionData* AFraction = nullptr) {
  auto mark = GetEventFactory().CreateEvent<TStepMark>();
  mark->Step = std::move(AStep);
  mark->SetFraction(AFraction);
  return mark;
}

// Gives every zone of AFrom to ATo.
void GiveZonesOf(TGameData& AGame, std::int32_t AFrom, std::int32_t ATo) {
  while (AGame.GetFractionData(AFrom)->ZonesCount() > 0)
    AGame.GetFractionData(AFrom)->Zone(0)->SetOwner(AGame.GetFractionData(ATo));
  AGame.ActualizeLiveStatuses();
}

// Gives every zone to AFraction.
void AllTo(TGameData& AGame, std::int32_t AFraction) {
  for (std::int32_t i = 0; i < AGame.GetFractionsCount(); ++i)
    if (i != AFraction) GiveZonesOf(AGame, i, AFraction);
}

// A scenario key of "settings.ini" [Main], or of another file and section.
struct TKey {
  std::string File = "settings.ini";
  std::string Section = "Main";
  std::string Key;
  std::string Value;
};

class TurnCycleTest : public LobbyFixture {
protected:
  void PrepareScenario() override {
    for (const TKey& key : Keys()) SetKey(Scenario(key.File), key.Section, key.Key, key.Value);
  }
  // The scenario keys this test changes.
  virtual std::vector<TKey> Keys() { return {}; }

  void SetUp() override {
    LobbyFixture::SetUp();
    EndRoundInitialize();
    GetEventFactory().RegisterBase<TGameEndEventBase>();
    GetEventFactory().RegisterBase<TStepMark>();
  }
  void TearDown() override {
    LobbyFixture::TearDown();
    SetEndRoundHooks({});
  }

  // Begins the game and waits for its first day (a lone spectator gets no turn).
  void Begin() {
    Lobby().BeginGame();
    ASSERT_TRUE(PumpUntil([] { return !TGameEngine::GameLoading() && GameCurrentDay() >= 1; }));
    Settle();
  }
  // Changes the game as the event thread would, under the write lock.
  void Change(const std::function<void(TGameData&)>& AChange) {
    TLobbyWriteLock lock(Lobby(), "test");
    AChange(Game());
  }
  TFractionData* Fraction(std::int32_t AIndex) { return Game().GetFractionData(AIndex); }
  // Ends the current fraction's turn as the world screen or the AI does; without a creator as
  // a lone spectator does.
  void EndTurn(bool AWithCreator = true) {
    auto end = GetEventFactory().CreateEvent<TFractionEndRoundEventBase>();
    {
      TLobbyReadLock lock(Lobby());
      end->SetEventCreator(AWithCreator && Game().CurrentFraction() >= 0 ? Fraction(Game().CurrentFraction())
                                                                         : nullptr);
    }
    EXPECT_TRUE(Lobby().AddAndProcessEvent(std::move(end), true));
    Settle();
  }
  // Ends turns until day ADay has begun; a spectator's day opens without a turn.
  void PlayUntilDay(std::int32_t ADay) {
    for (int turns = 0; turns < 200 && GameCurrentDay() < ADay; ++turns) {
      const std::int32_t day = GameCurrentDay();
      // The first turn of a spectator's day has no creator: the current fraction is the one
      // that played last yesterday.
      const bool opening = StartsOn(day).empty();
      EndTurn(!opening);
    }
    ASSERT_EQ(GameCurrentDay(), ADay);
  }
  // True when AEvent was applied.
  bool Apply(std::unique_ptr<TBaseEvent> AEvent) {
    const TSubmitResult result = Lobby().AddAndProcessEvent(std::move(AEvent), true);
    Settle();
    EXPECT_TRUE(result) << "not applied";
    return static_cast<bool>(result);
  }
  void StartOf(std::int32_t AFraction) {
    auto start = GetEventFactory().CreateEvent<TFractionStartDayBase>();
    start->SetFraction(Fraction(AFraction));
    Apply(std::move(start));
  }
  // Applies the mutant event of zone AZone; the history keeps it (null when not applied).
  TMutantsInZoneBase* ApplyMutants(std::int32_t AZone) {
    auto event = GetEventFactory().CreateEvent<TMutantsInZoneBase>();
    event->SetZone(Game().GetZoneData(AZone));
    TMutantsInZoneBase* applied = event.get();
    return Apply(std::move(event)) ? applied : nullptr;
  }
  // The fractions that started a turn on day ADay, in order.
  std::vector<std::int32_t> StartsOn(std::int32_t ADay) {
    std::vector<std::int32_t> starts;
    for (std::int32_t i = 0; i < History().GetCount(); ++i)
      if (auto* start = dynamic_cast<TFractionStartDayBase*>(History().GetEvent(i)); start && start->EventStep() == ADay)
        starts.push_back(start->Fraction() ? start->Fraction()->FractionIndex() : -1);
    return starts;
  }
  // The position in the history of the first event of class AClass of day ADay, or -1.
  std::int32_t PositionOf(const std::string& AClass, std::int32_t ADay) {
    for (std::int32_t i = 0; i < History().GetCount(); ++i)
      if (AClass == History().GetEvent(i)->ClassName() && History().GetEvent(i)->EventStep() == ADay) return i;
    return -1;
  }
};

// --- who plays next ----------------------------------------------------------------------------

struct TOrderCase {
  const char* Name;
  std::vector<std::int32_t> Slots;
  std::vector<std::int32_t> Dead;  // fractions that lose every zone on day 1
  std::vector<std::int32_t> Day1;
  std::vector<std::int32_t> Day2Opens;
};

class TurnOrderTest : public TurnCycleTest, public testing::WithParamInterface<TOrderCase> {};

TEST_P(TurnOrderTest, SlotsPlayInSlotOrderThenTheComputersInFractionOrder) {
  const TOrderCase& c = GetParam();
  MakeLobby(static_cast<std::int32_t>(c.Slots.size()), c.Slots);
  Begin();
  for (const std::int32_t dead : c.Dead) Change([&](TGameData& AGame) { GiveZonesOf(AGame, dead, kMutants); });
  PlayUntilDay(2);
  Settle();
  EXPECT_EQ(StartsOn(1), c.Day1);
  EXPECT_EQ(StartsOn(2), c.Day2Opens);
  const std::int32_t endRound = PositionOf("TEndRoundEventMain", 1);
  ASSERT_GE(endRound, 0) << "the round did not end";
  EXPECT_GT(endRound, PositionOf("TFractionStartDayBase", 1)) << "after the day's turns";
  EXPECT_LT(endRound, PositionOf("TNewDayStarted", 2)) << "before the next day";
  EXPECT_EQ(Game().CurrentStep(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Days, TurnOrderTest,
    testing::Values(TOrderCase{"TwoSlotsThenTheOtherComputer", {kWardens, kDrifters}, {}, {0, 1, 2}, {0}},
                    TOrderCase{"ASlotFirstThenTheComputersFromTheFirstIndex", {kDrifters}, {}, {1, 0, 2}, {1}},
                    TOrderCase{"SlotOrderBeforeFractionOrder", {kAshen, kWardens}, {}, {2, 0, 1}, {2}},
                    TOrderCase{"ADeadComputerIsSkipped", {kWardens}, {kDrifters}, {0, 2}, {0}},
                    TOrderCase{"ALoneSpectatorHandsTheDayToTheComputers", {-2}, {}, {0, 1, 2}, {}},
                    TOrderCase{"WhenNoSlotMayPlayTheComputersOpenTheDay", {-2, kWardens}, {kWardens}, {0, 1, 2}, {1}}),
    [](const testing::TestParamInfo<TOrderCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(TurnCycleTest, WhenTheNextSlotHasPlayedTheComputersAfterTheEndingFractionFollow) {
  MakeLobby(2, {kWardens, kAshen});
  Begin();
  StartOf(kAshen);  // ashen's slot has had its turn today already
  EndTurn();
  EXPECT_EQ(Game().CurrentFraction(), kDrifters) << "not ashen again";
  EndTurn();
  EXPECT_EQ(Game().CurrentStep(), 2) << "drifters were the last computer fraction";
  EXPECT_EQ(StartsOn(1), (std::vector<std::int32_t>{kWardens, kAshen, kDrifters}));
}

TEST_F(TurnCycleTest, AnEndWithoutCreatorStartsTheFirstComputerThatHasNotPlayed) {
  MakeLobby(1, {kDrifters});
  Begin();
  EndTurn(false);
  EXPECT_EQ(Game().CurrentFraction(), kWardens);
  EndTurn();
  EXPECT_EQ(Game().CurrentFraction(), kAshen) << "the slot's drifters are no computer fraction";
  EndTurn();
  EXPECT_EQ(Game().CurrentStep(), 2);
}

// The settings screen checks and begins a game under the lobby's write lock, so the steps the
// beginning leaves to the lock's release (the loading screen, then the history cleared) wait for
// the screen to let the lock go. A beginning queued at once took the lock as soon as it was let
// go and could play the first day into the history before the clear took it out again: who plays
// after the first turn then read a day the history did not hold ("Argument out of range"), the
// event thread ended and the next player never got his turn.
TEST_F(TurnCycleTest, AGameBegunUnderTheCallersWriteLockKeepsItsFirstDayForWhoPlaysNext) {
  MakeLobby(2, {kWardens, kDrifters});
  // The loading screen, the first of those steps, lets the lobby's threads do all they have
  // before the clear that follows it: a beginning already queued plays the first day meanwhile.
  TGlobal::SetShowLoadingScreen([this] { Settle(); });
  {
    TLobbyWriteLock lock(Lobby(), "the settings screen");
    Lobby().BeginGame();
  }
  ASSERT_TRUE(PumpUntil([] { return !TGameEngine::GameLoading() && GameCurrentDay() >= 1; }));
  Settle();
  bool played = false;
  EXPECT_NO_THROW(played = History().IsAlreadyPlay(kWardens));
  EXPECT_TRUE(played) << "the first player's start of the day is in the history";
  EndTurn();
  EXPECT_EQ(Game().CurrentFraction(), kDrifters);
  EXPECT_EQ(StartsOn(1), (std::vector<std::int32_t>{kWardens, kDrifters}));
}


// --- the burst ---------------------------------------------------------------------------------

struct TBurstCase {
  const char* Name;
  const char* Every;
  std::vector<std::int32_t> Days;  // the days whose round ends with a burst
  bool Refused;
};

class BurstTest : public TurnCycleTest, public testing::WithParamInterface<TBurstCase> {
protected:
  std::vector<TKey> Keys() override {
    return {{.Key = "BurstDefault", .Value = "True"},
            {.File = "specialevents/burst.ini", .Section = "main", .Key = "BurstEverySteps", .Value = GetParam().Every}};
  }
};

TEST_P(BurstTest, BurstsOnEveryMultipleOfItsInterval) {
  std::mutex lock;
  std::vector<std::int32_t> days;
  TEndRoundHooks hooks;
  hooks.MakeBurst = [&] {
    std::lock_guard guard(lock);
    days.push_back(GameCurrentDay());
    return nullptr;
  };
  SetEndRoundHooks(hooks);
  MakeLobby(1, {kAshen});
  Begin();
  TakeErrors();
  PlayUntilDay(10);
  EXPECT_EQ(days, GetParam().Days);
  const std::vector<std::string> errors = TakeErrors();
  if (GetParam().Refused) {
    EXPECT_EQ(errors.size(), 9u) << "once a round";
    EXPECT_TRUE(std::all_of(errors.begin(), errors.end(), [](const std::string& AText) {
      return AText == "The burst interval of this scenario must be above 0.";
    }));
  } else {
    EXPECT_TRUE(errors.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Intervals, BurstTest,
                         testing::Values(TBurstCase{"EveryThirdDay", "3", {3, 6, 9}, false},
                                         TBurstCase{"EveryFourthDay", "4", {4, 8}, false},
                                         TBurstCase{"ZeroIsRefusedAndTheRoundGoesOn", "0", {}, true},
                                         TBurstCase{"BelowZeroIsRefused", "-2", {}, true}),
                         [](const testing::TestParamInfo<TBurstCase>& AInfo) { return std::string(AInfo.param.Name); });

// --- the end of the game -----------------------------------------------------------------------

struct TEndCase {
  const char* Name;
  std::vector<TKey> Keys;
  std::vector<std::int32_t> Slots;
  std::function<void(TGameData&)> Change;
  bool Ends;
  TGameEndStatus Status = TGameEndStatus::gesVictory;
  TGameEndReason Reason = TGameEndReason::gerStandart;
  std::int32_t Fraction = -1;
};

class GameEndTest : public TurnCycleTest, public testing::WithParamInterface<TEndCase> {
protected:
  std::vector<TKey> Keys() override { return GetParam().Keys; }
};

// The sample scenario ends with a standard victory and defeat and a defeat on day 30.
TEST_P(GameEndTest, TheFirstConditionThatHoldsEndsTheGame) {
  const TEndCase& c = GetParam();
  MakeLobby(static_cast<std::int32_t>(c.Slots.size()), c.Slots);
  Begin();
  if (c.Change) Change(c.Change);
  std::unique_ptr<TGameEndEventBase> end = Lobby().CalculateGameEnd();
  ASSERT_EQ(end != nullptr, c.Ends);
  if (!end) return;
  EXPECT_EQ(end->Status(), c.Status);
  EXPECT_EQ(end->TypeEnd(), c.Reason);
  EXPECT_EQ(end->FractionIndex(), c.Fraction);
}

using enum TGameEndStatus;
using enum TGameEndReason;
const std::vector<std::int32_t> kTwoSlots = {kWardens, kDrifters};
const TKey kDayOne = {.Key = "EndStep", .Value = "1"};

INSTANTIATE_TEST_SUITE_P(
    Conditions, GameEndTest,
    testing::Values(
        TEndCase{"TheGameGoesOn", {}, kTwoSlots, nullptr, false},
        TEndCase{"ASlotHoldingEveryZoneWins", {}, kTwoSlots, [](TGameData& G) { AllTo(G, kDrifters); }, true,
                 gesVictory, gerStandart, kDrifters},
        TEndCase{"AComputerHoldingEveryZoneDefeatsTheSlots", {}, kTwoSlots, [](TGameData& G) { AllTo(G, kAshen); },
                 true, gesLose, gerStandart, kWardens},
        TEndCase{"WithoutStandardVictoryOneSlotWithZonesGoesOn", {{.Key = "End-Standart-Victory", .Value = "False"}},
                 kTwoSlots, [](TGameData& G) { AllTo(G, kDrifters); }, false},
        TEndCase{"WithoutStandardDefeatZonelessSlotsGoOn", {{.Key = "End-Standart-Lose", .Value = "False"}},
                 kTwoSlots, [](TGameData& G) { AllTo(G, kAshen); }, false},
        TEndCase{"ASpectatorSlotNeverLosesByZones", {}, {-2}, [](TGameData& G) { AllTo(G, kAshen); }, false},
        TEndCase{"TheVictoryFlag", {{.Key = "End-EventFlag-Victory", .Value = "True"}}, kTwoSlots,
                 [](TGameData& G) { G.SetEventFlag("EndVictory", true); }, true, gesVictory, gerEventFlag, kWardens},
        TEndCase{"TheVictoryFlagWithoutItsOption", {}, kTwoSlots,
                 [](TGameData& G) { G.SetEventFlag("EndVictory", true); }, false},
        TEndCase{"TheLastDayGoesToTheFirstSlotWithAZone", {kDayOne, {.Key = "End-Step-Victory", .Value = "True"}},
                 kTwoSlots, [](TGameData& G) { GiveZonesOf(G, kWardens, kMutants); }, true, gesVictory, gerStep,
                 kDrifters},
        TEndCase{"TheLastDayDefeats", {kDayOne}, kTwoSlots, nullptr, true, gesLose, gerStep, kWardens},
        TEndCase{"TheDefeatFlag", {{.Key = "End-EventFlag-Lose", .Value = "True"}}, kTwoSlots,
                 [](TGameData& G) { G.SetEventFlag("EndLose", true); }, true, gesLose, gerEventFlag, kWardens},
        TEndCase{"AStandardVictoryComesBeforeTheLastDay", {kDayOne}, kTwoSlots,
                 [](TGameData& G) { AllTo(G, kDrifters); }, true, gesVictory, gerStandart, kDrifters},
        TEndCase{"TheVictoryFlagComesBeforeAStandardDefeat", {{.Key = "End-EventFlag-Victory", .Value = "True"}},
                 kTwoSlots,
                 [](TGameData& G) {
                   AllTo(G, kAshen);
                   G.SetEventFlag("EndVictory", true);
                 },
                 true, gesVictory, gerEventFlag, kWardens}),
    [](const testing::TestParamInfo<TEndCase>& AInfo) { return std::string(AInfo.param.Name); });

class LastDayTest : public TurnCycleTest {
protected:
  std::vector<TKey> Keys() override { return {{.Key = "EndStep", .Value = "2"}}; }
};

TEST_F(LastDayTest, TheNewDayChecksTheEndAndThenNobodyPlaysAgain) {
  MakeLobby(1, {kWardens});
  Begin();
  EXPECT_EQ(PositionOf("TGameEndEventBase", 1), -1) << "day 1 goes on";
  EXPECT_FALSE(Lobby().GameEnd());
  PlayUntilDay(2);
  Settle();
  const std::int32_t end = PositionOf("TGameEndEventBase", 2);
  ASSERT_GE(end, 0);
  EXPECT_LT(PositionOf("TNewDayStarted", 2), end);
  EXPECT_EQ(end, History().GetCount() - 1) << "no turn starts after the end";
  const auto* event = dynamic_cast<TGameEndEventBase*>(History().GetEvent(end));
  EXPECT_EQ(event->Status(), gesLose);
  EXPECT_EQ(event->TypeEnd(), gerStep);
  // Recorded for the end window.
  const std::optional<TGameEndResult> result = Lobby().GameEnd();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->FractionIndex, kWardens);
  EXPECT_EQ(result->Status, gesLose);
  EXPECT_EQ(result->TypeEnd, gerStep);
  // Neither the end of a turn nor a new day asked for moves the game on.
  const std::int32_t count = History().GetCount();
  Lobby().QueueTask([] { ::EndTurn(RunningLobby()); });
  Lobby().QueueTask([] { RunningLobby().HostNewDayProcess(); });
  Settle();
  EXPECT_EQ(History().GetCount(), count);
  EXPECT_EQ(Game().CurrentStep(), 2);
  // The lobby closes cleanly and takes no more turns.
  bool closed = false;
  Lobby().SetOnClosingLobby([&](TLobbyBase*) { closed = true; });
  Lobby().Close();
  EXPECT_TRUE(closed);
  Lobby().SetOnClosingLobby(nullptr);
  Settle();
  EXPECT_EQ(History().GetCount(), count);
}


TEST_F(TurnCycleTest, OnceAnEndIsAppliedNoNewDayBeginsWhoeverHoldsTheSlots) {
  for (const std::vector<std::int32_t>& slots : {std::vector<std::int32_t>{kWardens}, std::vector<std::int32_t>{-2}}) {
    SCOPED_TRACE(slots.front());
    MakeLobby(1, slots);
    Begin();
    auto end = GetEventFactory().CreateEvent<TGameEndEventBase>();
    end->SetStatus(gesVictory);
    end->SetTypeEnd(gerEventFlag);
    end->SetFractionIndex(slots.front());
    ASSERT_TRUE(Apply(std::move(end)));
    const std::int32_t count = History().GetCount();
    Lobby().QueueTask([] { RunningLobby().HostNewDayProcess(); });
    Settle();
    EXPECT_EQ(History().GetCount(), count);
    EXPECT_EQ(GameCurrentDay(), 1);
  }
}

// --- the economy of one fraction ---------------------------------------------------------------

struct TUpkeepCase {
  const char* Name;
  std::int32_t Fraction;
  std::int32_t Zone;  // the fraction's only zone with troops
  TRecruits Troops;
  std::int32_t Food;
  TRecruits TroopsAfter;
  std::int32_t FoodAfter;
  std::int32_t Left;
  const char* Log = "";  // the log line of the deserters
};

class UpkeepTest : public TurnCycleTest, public testing::WithParamInterface<TUpkeepCase> {};

// Each rank eats its count times its rank from 1; a rank that finds too little food loses
// one unit and eats nothing.
TEST_P(UpkeepTest, FoodFeedsTheTroopsRankByRankOrOneUnitLeaves) {
  const TUpkeepCase& c = GetParam();
  MakeLobby(1, {kWardens});
  Begin();
  Change([&](TGameData& AGame) {
    TFractionData& fraction = *AGame.GetFractionData(c.Fraction);
    for (TZoneData* zone : fraction.Zones()) zone->SetTroops(zone->ZoneIndex() == c.Zone ? c.Troops : TRecruits{});
    fraction.SetResources(TFractionResources::frFood, c.Food);
  });
  auto economy = GetEventFactory().CreateEvent<TResourceProcessEventBase>();
  economy->SetFraction(Fraction(c.Fraction));
  TResourceProcessEventBase* applied = economy.get();
  Apply(std::move(economy));
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(Game().GetZoneData(c.Zone)->Troops(), c.TroopsAfter);
  EXPECT_EQ(Fraction(c.Fraction)->GetResources(TFractionResources::frFood), c.FoodAfter);
  EXPECT_EQ(applied->CountLeaveUnits(), c.Left);
  // The log tells the fraction that played (the slot's wardens) of its deserters only.
  EXPECT_EQ(applied->NeedAddToLog(), c.Left > 0 && c.Fraction == kWardens);
  if (c.Left > 0) {
    EXPECT_EQ(applied->GetMessage(), c.Log);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Food, UpkeepTest,
    testing::Values(TUpkeepCase{"TwoVeteransNeedSixOfFive", kWardens, 1, {{0, 0, 2, 0}}, 5, {{0, 0, 1, 0}}, 5, 1,
                                "1 fighter deserted."},
                    TUpkeepCase{"TwoVeteransEatSix", kWardens, 1, {{0, 0, 2, 0}}, 6, {{0, 0, 2, 0}}, 0, 0},
                    TUpkeepCase{"LowerRanksEatFirst", kWardens, 1, {{3, 1, 0, 0}}, 4, {{3, 0, 0, 0}}, 1, 1,
                                "1 fighter deserted."},
                    TUpkeepCase{"EachStarvingRankLosesOne", kWardens, 6, {{1, 0, 0, 2}}, 0, {{0, 0, 0, 1}}, 0, 2,
                                "2 fighters deserted."},
                    TUpkeepCase{"NoTroopsNoUpkeep", kWardens, 1, {{0, 0, 0, 0}}, 0, {{0, 0, 0, 0}}, 0, 0},
                    TUpkeepCase{"MutantsNeedNoFood", kMutants, 2, {{4, 0, 0, 1}}, 0, {{4, 0, 0, 1}}, 0, 0}),
    [](const testing::TestParamInfo<TUpkeepCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(TurnCycleTest, AnOverflowingEconomyRaisesInsteadOfWrapping) {
  MakeLobby(1, {kWardens});
  Begin();
  std::int32_t recruits;
  {
    TLobbyReadLock lock(Lobby());
    recruits = Game().GetZoneData(1)->GetRecruits()[TTypeRecruit::trNovice];
  }
  ASSERT_GT(recruits, 0) << "the barracks of zone 1 bring novices";
  Change([](TGameData& AGame) {
    TFractionData& wardens = *AGame.GetFractionData(kWardens);
    wardens.SetLimitResources(TFractionLimitedResources::flrNovice, INT32_MAX);
    wardens.SetResources(TFractionResources::frNovice, INT32_MAX);
  });
  auto economy = GetEventFactory().CreateEvent<TResourceProcessEventBase>();
  economy->SetFraction(Fraction(kWardens));
  // The main thread waits for the event, and the event thread's error reaches it there.
  std::exception_ptr raised;
  try {
    Lobby().AddAndProcessEvent(std::move(economy), false);
  } catch (...) {
    raised = std::current_exception();
  }
  if (!raised) raised = PumpUntilRaised();
  ASSERT_TRUE(raised);
  try {
    std::rethrow_exception(raised);
  } catch (const EWrapper& e) {
    EXPECT_EQ(DescribeException(e.InnerException()).ClassName, "EIntOverflow");
  }
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(Fraction(kWardens)->GetResources(TFractionResources::frNovice), INT32_MAX);
}


// An upgrade that brings three more recruits to every zone that grows recruits of a rank.
class RecruitsTest : public TurnCycleTest {
protected:
  void PrepareScenario() override {
    Write(Scenario("upgrades/drill.ini"), "[main]\nType=UpRecruitsCountComming\nCost_Money=1\nCost_Comands=1\nBonus=3\n");
  }
  // What one economy brings the wardens per rank, from empty reserves and wide limits.
  TRecruits Gain() {
    const auto reserve = [](TTypeRecruit ARank) {
      return static_cast<TFractionResources>(Ord(TFractionResources::frNovice) + Ord(ARank));
    };
    Change([&](TGameData& AGame) {
      TFractionData& wardens = *AGame.GetFractionData(kWardens);
      for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
        wardens.SetLimitResources(
            static_cast<TFractionLimitedResources>(Ord(TFractionLimitedResources::flrNovice) + Ord(rank)), 100000);
        wardens.SetResources(reserve(rank), 0);
      }
    });
    auto economy = GetEventFactory().CreateEvent<TResourceProcessEventBase>();
    economy->SetFraction(Fraction(kWardens));
    Apply(std::move(economy));
    TLobbyReadLock lock(Lobby());
    TRecruits gain{};
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
      gain[rank] = Fraction(kWardens)->GetResources(reserve(rank));
    return gain;
  }
};

TEST_F(RecruitsTest, TheRecruitUpgradeCountsOncePerZoneAndRankThatGrows) {
  MakeLobby(1, {kWardens});
  Begin();
  const TRecruits without = Gain();
  Change([](TGameData& AGame) { AGame.GetFractionData(kWardens)->AddUpgrade("drill"); });
  const TRecruits with = Gain();
  TRecruits growing{};
  {
    TLobbyReadLock lock(Lobby());
    for (TZoneData* zone : Fraction(kWardens)->Zones())
      for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) growing[rank] += zone->GetRecruits()[rank] > 0;
  }
  ASSERT_GT(growing[TTypeRecruit::trNovice], 0) << "the barracks bring novices";
  ASSERT_EQ(growing[TTypeRecruit::trMaster], 0) << "no zone brings masters";
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    EXPECT_EQ(with[rank] - without[rank], 3 * growing[rank]) << "rank " << Ord(rank);
}

// --- the mutants of one zone -------------------------------------------------------------------

struct TGrowthCase {
  const char* Name;
  const char* Every;  // the scenario's step of activity per mutant
  std::int32_t Activity;
  TRecruits Mutants;
  TRecruits MutantsAfter;
};

// Scales 20 and 40 for the two lower ranks, the upper ones never grow; zone 2 (the Mutants'
// own, immune to raids) needs 5 troops to hold its activity down and has none.
class MutantGrowthTest : public TurnCycleTest, public testing::WithParamInterface<TGrowthCase> {
protected:
  std::vector<TKey> Keys() override {
    return {{.Key = "ActiveMutantScaleForMutantUnit1", .Value = "20"},
            {.Key = "ActiveMutantScaleForMutantUnit2", .Value = "40"},
            {.Key = "ActiveMutantScaleForMutantUnit3", .Value = "101"},
            {.Key = "ActiveMutantScaleForMutantUnit4", .Value = "101"},
            {.Key = "ActiveMutantAddEveryPercent", .Value = GetParam().Every},
            {.File = "main.ini", .Section = "Zona2", .Key = "NeedUnitsForBlockUpActiveMutants", .Value = "5"}};
  }
};

TEST_P(MutantGrowthTest, MutantsGrowByTheActivityBeforeItRises) {
  const TGrowthCase& c = GetParam();
  MakeLobby(1, {kWardens});
  Begin();
  Change([&](TGameData& AGame) {
    TZoneData& zone = *AGame.GetZoneData(2);
    zone.SetTroops({});
    zone.SetMutants(c.Mutants);
    zone.SetActiveMutantsPercent(c.Activity);
  });
  const std::int32_t seed = Lobby().RandomSeed();
  TMutantsInZoneBase* applied = ApplyMutants(2);
  ASSERT_NE(applied, nullptr);
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(Game().GetZoneData(2)->Mutants(), c.MutantsAfter);
  EXPECT_EQ(Game().GetZoneData(2)->ActiveMutantsPercent(), std::min(c.Activity + 5, 100)) << "five troops short";
  EXPECT_FALSE(applied->MutantsIsAttack()) << "the Mutants do not raid themselves";
  EXPECT_EQ(Lobby().RandomSeed(), seed) << "no chance was drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Activity, MutantGrowthTest,
    testing::Values(TGrowthCase{"ThirtyFiveGrowsTheFirstMutant", "10", 35, {{0, 0, 0, 0}}, {{1, 0, 0, 0}}},
                    TGrowthCase{"ThirtyFiveKeepsOne", "10", 35, {{1, 0, 0, 0}}, {{1, 0, 0, 0}}},
                    TGrowthCase{"FortyFiveAllowsTwoAndOneOfTheNextRank", "10", 45, {{1, 0, 0, 0}}, {{2, 1, 0, 0}}},
                    TGrowthCase{"OneAtATime", "10", 100, {{0, 0, 0, 0}}, {{1, 1, 0, 0}}},
                    TGrowthCase{"BelowTheScaleNothingGrows", "10", 19, {{0, 0, 0, 0}}, {{0, 0, 0, 0}}},
                    TGrowthCase{"AboveTheLimitNothingIsTaken", "10", 25, {{3, 0, 0, 0}}, {{3, 0, 0, 0}}},
                    TGrowthCase{"AZeroStepAllowsOne", "0", 90, {{0, 0, 0, 0}}, {{1, 1, 0, 0}}},
                    TGrowthCase{"AZeroStepKeepsOne", "0", 90, {{1, 1, 0, 0}}, {{1, 1, 0, 0}}}),
    [](const testing::TestParamInfo<TGrowthCase>& AInfo) { return std::string(AInfo.param.Name); });

struct TStepReportCase {
  const char* Name;
  const char* Every;
  const char* EveryRound;  // whether mutants grow at the end of every round
  std::int32_t Reports;
};

class MutantStepReportTest : public TurnCycleTest, public testing::WithParamInterface<TStepReportCase> {
protected:
  std::vector<TKey> Keys() override {
    return {{.Key = "ActiveMutantAddEveryPercent", .Value = GetParam().Every},
            {.Key = "ActiveMutantsEveryRound", .Value = GetParam().EveryRound}};
  }
};

TEST_P(MutantStepReportTest, AGrowthStepOfZeroOrLessIsReportedOnceAGame) {
  const TStepReportCase& c = GetParam();
  MakeLobby(1, {kWardens});
  Begin();
  PlayUntilDay(4);
  const std::vector<std::string> errors = TakeErrors();
  const std::string report = BadValueText("settings.ini", "Main", "ActiveMutantAddEveryPercent", c.Every);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), report), c.Reports) << ::testing::PrintToString(errors);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MutantStepReportTest,
    testing::Values(TStepReportCase{"Zero", "0", "True", 1}, TStepReportCase{"BelowZero", "-5", "True", 1},
                    TStepReportCase{"AStepAboveZero", "5", "True", 0},
                    TStepReportCase{"ZeroWhileMutantsDoNotGrow", "0", "False", 0}),
    [](const testing::TestParamInfo<TStepReportCase>& AInfo) { return std::string(AInfo.param.Name); });

class MutantRaidTest : public TurnCycleTest {
protected:
  // No mutant grows: the raids meet the mutants the test sets.
  std::vector<TKey> Keys() override {
    std::vector<TKey> keys;
    for (const char* rank : {"1", "2", "3", "4"})
      keys.push_back({.Key = std::string("ActiveMutantScaleForMutantUnit") + rank, .Value = "101"});
    return keys;
  }
  // Zone 1, the wardens' main base, at full activity: every chance raids.
  TMutantsInZoneBase* Raid(const TRecruits& ATroops, const TRecruits& AMutants) {
    Change([&](TGameData& AGame) {
      TZoneData& zone = *AGame.GetZoneData(1);
      zone.SetTroops(ATroops);
      zone.SetMutants(AMutants);
      zone.SetActiveMutantsPercent(100);
    });
    return ApplyMutants(1);
  }
};

TEST_F(MutantRaidTest, MutantsThatTakeAMainBaseTakeTheZoneAndTheOwnersLostGoodsAreKept) {
  MakeLobby(1, {kWardens});
  Begin();
  TStockDictionary before;
  {
    TLobbyReadLock lock(Lobby());
    ASSERT_EQ(Fraction(kWardens)->MainZone(), Game().GetZoneData(1));
    before = Fraction(kWardens)->Stock();
  }
  TMutantsInZoneBase* raid = Raid({}, {{4, 4, 4, 4}});
  ASSERT_NE(raid, nullptr);
  TLobbyReadLock lock(Lobby());
  ASSERT_TRUE(raid->MutantsIsAttack());
  ASSERT_EQ(raid->BattleResult().BattleResult, TBattleFinal::brVictory);
  const TZoneData& zone = *Game().GetZoneData(1);
  EXPECT_EQ(zone.Owner(), Fraction(kMutants));
  EXPECT_EQ(raid->FractionOwner(), Fraction(kWardens)) << "the owner when the raid began";
  EXPECT_EQ(raid->Mutants(), (TRecruits{{4, 4, 4, 4}}));
  EXPECT_EQ(zone.Troops(), raid->BattleResult().UnitsCount[true]) << "the raiders hold the zone";
  EXPECT_EQ(zone.ActiveMutantsPercent(), 95);
  // The owner sees its loss in red at the first detail level.
  EXPECT_EQ(raid->GetColor(), 17919);
  EXPECT_EQ(raid->GetDetailLevel(), 1);
  EXPECT_TRUE(raid->NeedAddToLog());
  EXPECT_EQ(raid->GetMessage(), "Mutant attack. Target: " + zone.ZoneInfo().Title() + " (" +
                                    zone.ZoneInfo().Location()->Title() + "), held by " +
                                    Fraction(kWardens)->Info().Name() + ". The attackers won.");
  ASSERT_NE(raid->CustomResources(), nullptr);
  ASSERT_GT(raid->CustomResources()->Count(), 0) << "the sample's wardens keep goods to lose";
  for (const auto& [good, lost] : *raid->CustomResources())
    EXPECT_EQ(Fraction(kWardens)->GetStock(good), before.ValueOr(good, 0) - lost) << good;
}

TEST_F(MutantRaidTest, ADefendedZoneStaysWithItsOwnerAndTheActivityFallsByTheOutcome) {
  MakeLobby(1, {kWardens});
  Begin();
  Change([](TGameData& AGame) {
    AGame.GetFractionData(kWardens)->SetResources(TFractionResources::frMedic, 50);
    AGame.GetFractionData(kWardens)->SetResources(TFractionResources::frSupplies, 50);
  });
  TMutantsInZoneBase* raid = Raid({{8, 3, 1, 0}}, {{1, 0, 0, 0}});
  ASSERT_NE(raid, nullptr);
  TLobbyReadLock lock(Lobby());
  // The owner pays for its side of the battle.
  EXPECT_GT(raid->BattleResult().Supplies[false], 0);
  EXPECT_EQ(Fraction(kWardens)->GetResources(TFractionResources::frSupplies), 50 - raid->BattleResult().Supplies[false]);
  EXPECT_EQ(Fraction(kWardens)->GetResources(TFractionResources::frMedic), 50 - raid->BattleResult().Medic[false]);
  ASSERT_TRUE(raid->MutantsIsAttack());
  const TBattleFinal outcome = raid->BattleResult().BattleResult;
  ASSERT_NE(outcome, TBattleFinal::brVictory);
  const TZoneData& zone = *Game().GetZoneData(1);
  EXPECT_EQ(zone.Owner(), Fraction(kWardens));
  EXPECT_EQ(zone.Troops(), raid->BattleResult().UnitsCount[false]);
  EXPECT_EQ(zone.Mutants(), raid->BattleResult().UnitsCount[true]);
  EXPECT_EQ(zone.ActiveMutantsPercent(), outcome == TBattleFinal::brDraw ? 90 : 50);
  EXPECT_EQ(raid->CustomResources(), nullptr);
  EXPECT_EQ(raid->GetColor(), 0xC0C0C0);
  EXPECT_EQ(raid->GetDetailLevel(), 2) << "the owner's detail level";
}

TEST_F(MutantRaidTest, AnAppliedRaidReadsBackWithItsResults) {
  MakeLobby(1, {kWardens});
  Begin();
  TMutantsInZoneBase* raid = Raid({}, {{4, 4, 4, 4}});
  ASSERT_NE(raid, nullptr);
  ASSERT_TRUE(raid->MutantsIsAttack());
  TMemoryResourceWriter writer;
  GetEventFactory().WriteEvent(writer, *raid);
  TMemoryStream& bytes = writer.GetMemory();
  TMemoryResourceReader reader(bytes.Memory(), bytes.GetSize());
  std::unique_ptr<TMutantsInZoneBase> read = GetEventFactory().ReadEvent<TMutantsInZoneBase>(reader);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->ProcessedEvent());
  EXPECT_EQ(read->Zone(), raid->Zone());
  EXPECT_EQ(read->FractionOwner(), Fraction(kWardens));
  EXPECT_TRUE(read->MutantsIsAttack());
  EXPECT_EQ(read->Mutants(), raid->Mutants());
  EXPECT_EQ(read->DefendUnits(), raid->DefendUnits());
  EXPECT_EQ(read->BattleResult(), raid->BattleResult());
  ASSERT_NE(read->CustomResources(), nullptr);
  EXPECT_EQ(read->CustomResources()->Count(), raid->CustomResources()->Count());
}

TEST_F(MutantRaidTest, NoRaidWithoutActivityOrMutants) {
  MakeLobby(1, {kWardens});
  Begin();
  for (const bool active : {false, true}) {
    SCOPED_TRACE(active ? "no mutants" : "no activity");
    Change([&](TGameData& AGame) {
      TZoneData& zone = *AGame.GetZoneData(1);
      zone.SetMutants(active ? TRecruits{} : TRecruits{{4, 4, 4, 4}});
      zone.SetActiveMutantsPercent(active ? 100 : 0);
    });
    const std::int32_t seed = Lobby().RandomSeed();
    TMutantsInZoneBase* applied = ApplyMutants(1);
    ASSERT_NE(applied, nullptr);
    EXPECT_FALSE(applied->MutantsIsAttack());
    EXPECT_EQ(Lobby().RandomSeed(), seed);
  }
}

// --- the end of the round ----------------------------------------------------------------------

class EndRoundStepsTest : public TurnCycleTest {
protected:
  std::vector<TKey> Keys() override {
    return {{.Key = "ActiveMutantsEveryRound", .Value = "True"},
            {.Key = "BurstDefault", .Value = "True"},
            {.Key = "BrainPsy", .Value = "True"},
            {.Key = "BrainMixer", .Value = "True"},
            {.Key = "Achievements", .Value = "True"},
            {.File = "specialevents/burst.ini", .Section = "main", .Key = "BurstEverySteps", .Value = "1"}};
  }
  // Every hook leaves a mark in the history.
  void InstallMarks() {
    TEndRoundHooks hooks;
    hooks.MakeAutoArtsSearch = [](TFractionData& AFraction) { return Mark("arts", &AFraction); };
    hooks.MakeBurst = [] { return Mark("burst"); };
    hooks.MakeRandomEvent = [] { return Mark("random"); };
    hooks.MakeIdeologyLeaveUnits = [](TFractionData& AFraction) { return Mark("leave", &AFraction); };
    hooks.MakeBuildingProduce = [](const TBuildInfo& ABuild, TFractionData& AFraction) {
      return Mark("produce " + ABuild.Identificator(), &AFraction);
    };
    hooks.EventStory = [](std::int32_t AArgument) {
      RunningLobby().AddAndProcessEvent(Mark("story " + std::to_string(AArgument)), false);
    };
    hooks.EventBrain = [](TSpecialEvents AEvent) {
      RunningLobby().AddAndProcessEvent(Mark("brain " + std::to_string(Ord(AEvent))), false);
    };
    hooks.CheckAchievements = [] { RunningLobby().AddAndProcessEvent(Mark("achievements"), false); };
    SetEndRoundHooks(hooks);
  }
  // The history of day 1 from the end of the round on, one line an event.
  std::vector<std::string> RoundTail() {
    std::vector<std::string> lines;
    for (std::int32_t i = PositionOf("TEndRoundEventMain", 1); i >= 0 && i < History().GetCount(); ++i) {
      TBaseEvent* event = History().GetEvent(i);
      std::string line = event->ClassName();
      if (auto* mark = dynamic_cast<TStepMark*>(event))
        line = mark->Step + (mark->Fraction() ? " " + mark->Fraction()->Identificator() : "");
      else if (auto* world = dynamic_cast<TGlobalEvent*>(event); world && world->Fraction())
        line += " " + world->Fraction()->Identificator();
      if (lines.empty() || lines.back() != line) lines.push_back(line);  // the ten mutant events as one
    }
    return lines;
  }
};

TEST_F(EndRoundStepsTest, TheStepsRunInTheirOrderAndTheNextDayFollows) {
  InstallMarks();
  MakeLobby(1, {kWardens});
  Begin();
  Change([](TGameData& AGame) {
    AGame.SetBrainPsyAtive(true);
    AGame.SetBrainMixerActive(true);
    AGame.GetFractionData(kDrifters)->SetRule(2, 3);  // the partial automatic search
    AGame.GetFractionData(kAshen)->SetIdeologyPercent("greed", 60);
    AGame.GetFractionData(kDrifters)->SetIdeologyPercent("freedom", 30);
    AGame.GetFractionData(kDrifters)->SetIdeologyPercent("greed", 70);
    AGame.GetFractionData(kWardens)->SetProcessedItemCount(3);
    AGame.GetZoneData(3)->MakeBuild(AGame.Scenario().GetBuildByName("scrappress"));
  });
  PlayUntilDay(2);
  Settle();
  // Drifters' freedom grows first (leader 10, advisor 5) but stays below half: they desert.
  // Ashen hold above half; the Mutants have no units. The story events come as the new day
  // begins, before its first player: a story event of day 2 is met on day 2.
  EXPECT_EQ(RoundTail(), (std::vector<std::string>{"TEndRoundEventMain",
                                                   "arts drifters",
                                                   "burst",
                                                   "TMutantsInZoneBase",
                                                   "random",
                                                   "brain 3",
                                                   "brain 4",
                                                   "leave drifters",
                                                   "produce scrappress drifters",
                                                   "TResourceProcessEventBase wardens",
                                                   "TResourceProcessEventBase drifters",
                                                   "TResourceProcessEventBase ashen",
                                                   "TResourceProcessEventBase Mutants",
                                                   "achievements",
                                                   "TNewDayStarted",
                                                   "story 0",
                                                   "TFractionStartDayBase wardens"}));
  std::int32_t mutants = 0;
  for (std::int32_t i = 0; i < History().GetCount(); ++i)
    mutants += dynamic_cast<TMutantsInZoneBase*>(History().GetEvent(i)) != nullptr;
  EXPECT_EQ(mutants, Game().ZonesCount()) << "one mutant event a zone";
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(Fraction(kWardens)->ProcessedItemCount(), 0) << "the workshops were reset";
  EXPECT_EQ(Fraction(kDrifters)->GetIdeologyPercent("freedom"), 45);
  EXPECT_EQ(Fraction(kDrifters)->GetIdeologyPercent("greed"), 55);
  EXPECT_EQ(Fraction(kWardens)->GetIdeologyPercent("order"), 100) << "a full share does not grow";
}

}  // namespace

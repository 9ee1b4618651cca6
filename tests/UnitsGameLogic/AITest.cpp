// The computer players' analysis and blocks against a lobby that records what the AI submits
// and answers as the test says, on the small sample: the wardens (zones 1, the main base, and
// 6) border the brood's zones 2 and 7; the drifters hold 3 and 8, the ashen 5 and 9.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionAIInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/AIData.h"
#include "UnitsGameLogic/AttackZone.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "UnitsGameLogic/ZoneActionEvents.h"
#include "FileManagerUtils/IniStreams.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"

namespace {

using enum TTypeRecruit;
using enum TAIZoneType;
using enum TDiplomacyStatus;

// Checks a computer player's analysis and its blocks one at a time, on a game whose state the
// tests set by hand. A test shapes owners, troops, statuses and resources under the write lock,
// builds an AI for the wardens from a few profile keys, and runs one block outside the lock. The
// block's actions end up in TRecordingLobby, which keeps them unapplied, and the test reads them
// back by class. The game therefore stays as the test left it, while the record grows until it is
// cleared, so tests that loop over cases clear it and set again whatever a case depends on.
constexpr std::int32_t kBrood = kMutants;  // the sample's mutant brood

// A local lobby that keeps every action the AI submits and answers it without applying it.
class TRecordingLobby : public TLocalGameLobby {
public:
  using TLocalGameLobby::TLocalGameLobby;

  // Takes ownership of the event. Answer is asked before the move into Recorded, since AEvent is
  // empty afterwards. With no Answer set the AI is told that its action was processed, although
  // the game has not changed.
  TSubmitResult AddAIEvent(std::unique_ptr<TOnePlayerEvent> AEvent) override {
    TSubmitResult answer = Answer ? Answer(*AEvent) : TSubmitResult{TSubmitOutcome::soProcessed, {}};
    Recorded.push_back(std::move(AEvent));
    return answer;
  }

  // Left empty by most tests. It sees the event before it is recorded, so a refused action is
  // recorded too.
  std::function<TSubmitResult(TOnePlayerEvent&)> Answer;
  // Owns the events: pointers handed out by AITest::Recorded end with a clear() of this list.
  std::vector<std::unique_ptr<TOnePlayerEvent>> Recorded;
};

// What the required keys of a profile leave open; each test adds what it looks at.
const std::string kBaseProfile =
    "Diplomacy-CanEveryStep=1\nDiplomacy-CanDeaclareMoreOneWar=True\nDiplomacy-DeclareWarIfNoBorder=True\n"
    "Diplomacy-BreakAllianceIfNoBorder=True\nDiplomacy-ModificatorWithBorderForWar=100\n"
    "Diplomacy-ModificatorWithoutBorderForWar=100\nDiplomacy-ModificatorWithBorderForNeutral=100\n"
    "Diplomacy-ModificatorWithoutBorderForNeutral=100\nDiplomacy-ModificatorWithBorderForAlliance=100\n"
    "Diplomacy-ModificatorWithoutBorderForAlliance=100\nDiplomacy-ModificatorWithBorderForBrokenAlliance=100\n"
    "Diplomacy-ModificatorWithoutBorderForBrokenAlliance=100\nDiplomacyMoney-CanOrder=True\n"
    "DiplomacyMoney-BalanceForOrder=-100\nDiplomacyMoney-PercentForOrder=10\nDiplomacyMoney-CanGive=False\n"
    "DiplomacyMoney-BalanceForGive=4000\nAtack-AtackAnyWay=False\nAtack-UseConquest=True\n"
    "Advisor-CanChange=False\nBrainControl-Psy-CanChange=False\nBrainControl-Psy-TargetStatus=False\n"
    "BrainControl-Mixer-CanChange=False\nBrainControl-Mixer-TargetStatus=False\nKillMutants-LimitActive=40\n"
    "KillMutants-AtackAnyWay=False\n";

class AITest : public LobbyFixture {
protected:
  // The money tests rest on this share: 4 percent of 30000 is 1200, and 4 percent of 20000 is 800,
  // which is under the least request of 1000.
  void PrepareScenario() override {
    // The drifters give 4 percent of their money when asked.
    SetKey(Scenario("ai.ini"), "drifters_ai", "DiplomacyMoney-PercentForOrder", "4");
  }
  // The events and the AI are initialised and the recording lobby is installed before
  // BeginNewGame, so the game already starts on that lobby.
  void SetUp() override {
    LobbyFixture::SetUp();
    UserActionEventsInitialize();
    TwoUserActionEventsInitialize();
    EndRoundInitialize();
    AIInitialize();
    FLobby = new TRecordingLobby(2);
    InstallLobby(FLobby, {kWardens, kDrifters});
    BeginNewGame();
  }
  void TearDown() override {
    {
      // The AI was built on the wardens' fraction data, so it is dropped while the game still
      // exists and under the same write lock that AI() takes. The inner block releases the lock
      // before the base fixture tears the lobby down.
      TLobbyWriteLock lock(Lobby(), "test");
      FAI.reset();
    }
    LobbyFixture::TearDown();
    // Empties the end-of-round hooks last, so that none of them reaches into the next test.
    SetEndRoundHooks({});
  }

  // A profile of section AName from kBaseProfile and AKeys (a key given replaces the base's),
  // written to the user folder and read back as the scenario's are.
  std::unique_ptr<TFractionAIInfo> Profile(const std::string& AName, const std::string& AKeys) {
    // The counter gives each profile a file of its own, aitest1.ini, then aitest2.ini, so a later
    // case in a loop cannot read an earlier case's keys.
    const std::string file = "\\:userData\\aitest" + std::to_string(++FProfiles) + ".ini";
    {
      TIniWriter writer(file);
      writer.BeginBlock(AName);
      // Writes the lines that end in a line feed; text after the last one is not written.
      // "A=1\nB=2" would give just A, so AKeys must be empty or end with a line feed.
      const auto write = [&](const std::string& AText, bool ABase) {
        std::size_t from = 0;
        for (std::size_t end; (end = AText.find('\n', from)) != std::string::npos; from = end + 1) {
          const std::string line = AText.substr(from, end - from);
          const std::size_t equals = line.find('=');
          // Looks for the key together with the line feed before it and the equals sign after it,
          // so only a whole key name matches. The line feed put in front of AKeys lets its first
          // line match as well. Given "Atack-UseConquest=False\n", the base's line for that key is
          // left out and the key is written once.
          if (ABase && ("\n" + AKeys).find("\n" + line.substr(0, equals + 1)) != std::string::npos) continue;
          writer.WriteValue(line.substr(0, equals), line.substr(equals + 1));
        }
      };
      write(AKeys, false);
      write(kBaseProfile, true);
      writer.EndBlock();
    }
    auto profile = std::make_unique<TFractionAIInfo>(AName);
    // The writer's block has ended, so the file is finished before it is read.
    TIniReader reader(file);
    const TScenarioInfo& scenario = Game().Scenario();
    profile->Load({scenario.Goods(), scenario.Builds(), scenario.Upgrades()}, reader);
    return profile;
  }
  // The wardens' AI with the profile of AKeys.
  TFractionAIData& AI(const std::string& AKeys) {
    // The profile's file is written and read before the write lock is taken.
    std::unique_ptr<TFractionAIInfo> profile = Profile("t", AKeys);
    TLobbyWriteLock lock(Lobby(), "test");
    FAI = std::make_unique<TFractionAIData>(Fraction(kWardens));
    // Hands over a bare pointer, so the profile has to live as long as the AI does.
    FAI->SetAIInfo(profile.get());
    // Follows the replacement of FAI on purpose: the assignment frees the previous profile, and by
    // now the AI that was given it is gone.
    FProfile = std::move(profile);
    // Good until the next call of AI() or TearDown, both of which destroy this object.
    return *FAI;
  }
  // Takes the write lock for one change. Troops, Owner and Status each go through it by
  // themselves; several settings that belong together go into one call.
  void Change(const std::function<void(TGameData&)>& AChange) {
    TLobbyWriteLock lock(Lobby(), "test");
    AChange(Game());
  }
  TFractionData* Fraction(std::int32_t AIndex) { return Game().GetFractionData(AIndex); }
  TZoneData* Zone(std::int32_t ANumber) { return Game().GetZoneData(ANumber); }
  void Troops(std::int32_t AZone, const TRecruits& ATroops) {
    Change([&](TGameData&) { Zone(AZone)->SetTroops(ATroops); });
  }
  void Owner(std::int32_t AZone, std::int32_t AFraction) {
    Change([&](TGameData&) { Zone(AZone)->SetOwner(Fraction(AFraction)); });
  }
  void Status(std::int32_t AOther, TDiplomacyStatus AStatus) {
    Change([&](TGameData& AGame) { AGame.SetDiplomaticStatus(kWardens, AOther, AStatus); });
  }
  // Runs AStep as the task thread would, under no lock.
  template <class TStep>
  void Run(TStep AStep) {
    AStep();
  }
  // The analysis under the read lock.
  template <class TRead>
  auto Read(TRead ARead) {
    // Returns by value because of the plain auto, so a result such as EnemyPoints() is copied out
    // while the lock is still held.
    TLobbyReadLock lock(Lobby());
    return ARead();
  }
  // The recorded actions of class T, in order.
  template <class T>
  std::vector<T*> Recorded() {
    // The cast also accepts derived classes, so asking for TTwoPlayerEvent gathers offers and
    // downgrades alike. The pointers still belong to the lobby's record.
    std::vector<T*> found;
    for (const auto& event : FLobby->Recorded)
      if (auto* action = dynamic_cast<T*>(event.get())) found.push_back(action);
    return found;
  }
  // Names each recorded event, whatever its class, so comparing with an empty list shows that the
  // AI submitted nothing at all.
  std::vector<std::string> RecordedClasses() {
    std::vector<std::string> classes;
    for (const auto& event : FLobby->Recorded) classes.emplace_back(event->ClassName());
    return classes;
  }

  // Kept under its own type so that the tests can reach Recorded and Answer.
  TRecordingLobby* FLobby = nullptr;
  // Declared before FAI, so it is destroyed after the AI that was given its address.
  std::unique_ptr<TFractionAIInfo> FProfile;
  std::unique_ptr<TFractionAIData> FAI;
  std::int32_t FProfiles = 0;
};

// --- analysis ------------------------------------------------------------------------------

TEST_F(AITest, TheDepthMapMarksTheBorderAndGrowsInwards) {
  // With no keys given, the profile is kBaseProfile alone.
  TFractionAIData& ai = AI("");
  EXPECT_EQ(Read([&] { ai.ActualizeEnemyPoints(); return ai.EnemyPoints(); }),
            (std::vector<std::int32_t>{0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  // Taking the brood's zones around zone 6 puts it inside: the analysis follows owner changes.
  Owner(2, kWardens);
  Owner(7, kWardens);
  const std::vector<std::int32_t> depths = Read([&] { ai.ActualizeEnemyPoints(); return ai.EnemyPoints(); });
  // The wardens now hold 1, 2, 6 and 7. Zone 2 still touches another fraction and stays at depth
  // 1, while zones 1 and 6 lie one step further in, at 2.
  EXPECT_EQ(depths[6], 2);
  EXPECT_EQ(depths[1], 2);
  EXPECT_EQ(depths[2], 1);
}

// A need is the neighbour's troops times the modificator for its role. With 10 units in zone 2 and
// 4 in zone 7, a factor of 1.5 gives 15 and 6. The factors 0.25 and 0.875 give 2.5 and 3.5, which
// round to the even 2 and 4. In the ally case no factor for enemies is given and zone 7's 4 stay
// 4.
TEST_F(AITest, EachBorderZoneNeedsItsNeighboursTroopsTimesTheRolesModificator) {
  struct TCase {
    const char* Name;
    std::string Keys;
    std::int32_t OwnerOf2;      // the fraction holding zone 2
    TDiplomacyStatus Status;    // the wardens' status towards it
    std::vector<TAIZoneType> Types;
    std::vector<std::int32_t> Counts;  // zone 6's needs, in the order of its links
  } cases[] = {
      {"two enemies of 10 and 4 troops",
       "CountBlocks=1\nBlock1=BuyBorderGuardForEnemy\nBuyUnitForGuardBorderWithEnemyMotivationModificator=1.5\n",
       kBrood, dsAlwaysWar, {aiztBorderWithEnemy, aiztBorderWithEnemy}, {15, 6}},
      // Any border block guards against every neighbour.
      {"a neutral and an enemy neighbour, halves rounded to even",
       "CountBlocks=1\nBlock1=BuyBorderGuardForNeutral\nBuyUnitForGuardBorderWithNeutralMotivationModificator=0.25\n"
       "BuyUnitForGuardBorderWithEnemyMotivationModificator=0.875\n",
       kDrifters, dsNeutral, {aiztBorderWithNeutral, aiztBorderWithEnemy}, {2, 4}},
      {"an ally's zone",
       "CountBlocks=1\nBlock1=BuyBorderGuardForAllies\nBuyUnitForGuardBorderWithAlliesMotivationModificator=0.5\n",
       kDrifters, dsAlly, {aiztBorderWithAlly, aiztBorderWithEnemy}, {5, 4}},
      {"attacks need strength against outgoing enemies only",
       "CountBlocks=1\nBlock1=BuyAtackArmy\nBuyUnitForAtackMotivationModificator=2\n", kBrood, dsAlwaysWar,
       {aiztAttack, aiztAttack}, {20, 8}},
      {"no block that hires or moves", "CountBlocks=1\nBlock1=Economic\n", kBrood, dsAlwaysWar, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one game, so each sets both the owner of zone 2 and the status towards it;
    // otherwise the previous case's neighbour would remain.
    Owner(2, c.OwnerOf2);
    Status(c.OwnerOf2, c.Status);
    Troops(2, {10, 0, 0, 0});
    Troops(7, {4, 0, 0, 0});
    TFractionAIData& ai = AI(c.Keys);
    std::vector<TAIZoneType> types;
    std::vector<std::int32_t> counts;
    Read([&] {
      // Must come before NeededUnits is read and stay under the same lock, so the needs match the
      // owners and troops just set.
      ai.ActualizeNeededUnits();
      for (const TZoneNeededUnits& need : ai.NeededUnits(1)) {  // zone 6 is the second own zone
        types.push_back(need.ZoneType);
        counts.push_back(need.FinalCount);
      }
      return 0;
    });
    EXPECT_EQ(types, c.Types);
    EXPECT_EQ(counts, c.Counts);
  }
}

TEST_F(AITest, TheMainBaseAndInnerZonesNeedTheirGuards) {
  // These 3 units times the base's modificator of 2 make the 6 that the base needs.
  Troops(2, {3, 0, 0, 0});
  Troops(6, {1, 0, 0, 0});
  TFractionAIData& ai = AI(
      "CountBlocks=2\nBlock1=BuyBaseGuard\nBlock2=BuyGarrison\nBuyBaseGuardFrontEnemyMotivationModificator=2\n"
      "BuyBaseGuardFrontEnemy-Priority=4,3\n");
  // Works the needs out afresh on each call, so the second call sees the owners changed in
  // between. ALocal is a position among the wardens' own zones, not a zone number.
  const auto needs = [&](std::int32_t ALocal) {
    return Read([&] {
      ai.ActualizeNeededUnits();
      std::vector<std::pair<TAIZoneType, std::int32_t>> found;
      for (const TZoneNeededUnits& need : ai.NeededUnits(ALocal)) found.emplace_back(need.ZoneType, need.FinalCount);
      return found;
    });
  };
  // The border base guards against the brood's zone 2 only; its own zone 6 asks nothing.
  EXPECT_EQ(needs(0), (std::vector<std::pair<TAIZoneType, std::int32_t>>{{aiztBase, 6}}));
  // The numbers in a priority key are ranks counted from 1: 4,3 reads as master, then veteran.
  EXPECT_EQ(Read([&] { return ai.NeededUnits(0)[0].Priority; }), (std::vector<TTypeRecruit>{trMaster, trVeteran}));
  // Inside, zone 6 becomes a garrison, held against its mutants.
  Owner(2, kWardens);
  Owner(7, kWardens);
  // Positions shift as zones change hands: with 1, 2, 6 and 7 owned, zone 6 moves from position 1
  // to 2, so it is looked up again.
  const std::int32_t zone6 = Read([&] {
    const auto zones = Fraction(kWardens)->Zones().List();
    return static_cast<std::int32_t>(std::find(zones.begin(), zones.end(), Zone(6)) - zones.begin());
  });
  EXPECT_EQ(zone6, 2) << "after zones 1 and 2";
  const auto inner = needs(zone6);
  ASSERT_EQ(inner.size(), 1U);
  EXPECT_EQ(inner[0].first, aiztGarrison);
  // The expected count comes from the zone itself and is not tied to a number of the sample.
  EXPECT_EQ(inner[0].second, Read([&] { return Zone(6)->NeedUnitsForBlockUpActiveMutants(); }));
}

// The zone has 10 units and wants veterans before novices. Against a need of 7 it can spare 3,
// taken in turns from the least wanted rank up: novice, veteran, novice, hence {2, 0, 1, 0}. The
// other need of 11 is more than the zone has and does not hold those three back. With needs of 9
// and 7 the spares are 1 and 3, and the smaller one counts.
TEST_F(AITest, FreeUnitsLeaveFromTheLeastWantedRanksAndTheStrictestNeedHolds) {
  struct TCase {
    const char* Name;
    TRecruits Troops;
    std::int32_t Enemy2, Enemy7;  // the brood's troops: needs of 1.0 each
    TRecruits Free;
  } cases[] = {
      {"one need of 7 from 6 novices and 4 veterans", {6, 0, 4, 0}, 7, 11, {2, 0, 1, 0}},
      {"the smaller of two needs' spares", {6, 0, 4, 0}, 9, 7, {1, 0, 0, 0}},
      {"needs asking for the whole strength", {6, 0, 4, 0}, 10, 12, {0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Troops(6, c.Troops);
    Troops(2, {c.Enemy2, 0, 0, 0});
    Troops(7, {c.Enemy7, 0, 0, 0});
    TFractionAIData& ai = AI("CountBlocks=1\nBlock1=BuyBorderGuardForEnemy\nBuyUnitForGuardBorderWithEnemy-Priority=3,1\n");
    const TRecruits free = Read([&] {
      ai.ActualizeFreeUnits();
      // FreeUnits takes a position among the own zones, so zone number 6 is translated first.
      return ai.FreeUnits(ai.LocalIndex(6));
    });
    EXPECT_EQ(free, c.Free);
    Read([&] {
      for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
        // For each rank the AI lists the zones that can spare it. In the first case zone 6 has to
        // appear once under novices and once under veterans, and not under the other two ranks.
        const std::vector<std::int32_t>& zones = ai.Recruits(rank);
        EXPECT_EQ(std::count(zones.begin(), zones.end(), ai.LocalIndex(6)), c.Free[rank] > 0 ? 1 : 0);
      }
      return 0;
    });
  }
}

TEST_F(AITest, CandidatesRankByWeightThenPathThenUnitsAndTiesKeepTheirOrder) {
  // The zone number serves as a label here, from which the sorted order is read.
  const auto candidate = [](std::int32_t AWeight, std::int32_t APath, std::int32_t AUnits, std::int32_t AZone) {
    TSelectedZoneInfo info;
    info.WeightByPriority = AWeight;
    info.PathLength = APath;
    info.FullUnitsCount = AUnits;
    info.ZoneIndex = AZone;
    return info;
  };
  std::vector<TSelectedZoneInfo> candidates{candidate(1, 1, 5, 1), candidate(3, 4, 1, 2), candidate(1, 1, 5, 3),
                                            candidate(1, 1, 6, 4), candidate(1, 0, 1, 5)};
  // Zones 1 and 3 are equal in weight, path and units. Only a stable sort promises to keep them in
  // the order they were found.
  std::stable_sort(candidates.begin(), candidates.end(), TSelectedZoneInfoComparer::Ordinal());
  std::vector<std::int32_t> order;
  for (const TSelectedZoneInfo& info : candidates) order.push_back(info.ZoneIndex);
  // The heavier far source first, the nearer next, more units before fewer, equals as found.
  EXPECT_EQ(order, (std::vector<std::int32_t>{2, 5, 4, 1, 3}));
  // Extreme values compare without overflow.
  EXPECT_LT(TSelectedZoneInfoComparer::Ordinal().Compare(candidate(INT32_MAX, 0, 0, 0), candidate(INT32_MIN, 0, 0, 0)), 0);
}

TEST_F(AITest, ACandidateTakesUnitsByPassesOverThePriorityAndCompletesItsLastPass) {
  // One unit is asked for, but a pass over the priority takes one of each rank it names: a veteran
  // and then a novice, so 2 are taken.
  const TSelectedZoneInfo info = TFractionAIData::TakeCandidateUnits({2, 0, 1, 0}, {trVeteran, trNovice}, 1);
  EXPECT_EQ(info.Recruits, (TRecruits{1, 0, 1, 0}));
  EXPECT_EQ(info.FullUnitsCount, 2);
  EXPECT_EQ(info.WeightByPriority, 1);  // the veteran at position 0 weighs 1, the novice 0
  // The position in the priority list of the last rank taken: 1 is the novice.
  EXPECT_EQ(info.LastUsedPriority, 1);
  // Asking for 10 runs passes until the named ranks are used up, which gives all 3 units and no
  // failure.
  const TSelectedZoneInfo all = TFractionAIData::TakeCandidateUnits({2, 0, 1, 0}, {trVeteran, trNovice}, 10);
  EXPECT_EQ(all.Recruits, (TRecruits{2, 0, 1, 0}));
  // The zone holds 3 skilled, a rank the priority does not name, so nothing is taken.
  EXPECT_EQ(TFractionAIData::TakeCandidateUnits({0, 3, 0, 0}, {trVeteran, trNovice}, 2).FullUnitsCount, 0);
}

// --- blocks ----------------------------------------------------------------------------------

TEST_F(AITest, AnAttackTakesTheStrongestUnitsFirstAndKeepsTheZoneHeld) {
  // The numbers fit a rating of 1 for a novice and 4 for a master, with the attackers having to
  // exceed the target. The target {1, 0, 0, 1} rates 5, so a master and 2 novices go, for 6. Six
  // novices would just do, but then none would stay, and the attack is dropped. From zone 2,
  // sending 6 of 10 leaves 4 where 8 are needed, which stops the attack unless the profile attacks
  // anyway.
  struct TCase {
    const char* Name;
    std::int32_t From;  // zone 6 holds no mutants to hold down, zone 2 needs 8 troops against them
    TRecruits Troops;
    TRecruits Target;
    const char* Keys;
    bool Attacks;
    TRecruits Units;
  } cases[] = {
      {"rating 5 against a master and 5 novices", 6, {5, 0, 0, 1}, {1, 0, 0, 1}, "", true, {2, 0, 0, 1}},
      {"too weak", 6, {2, 0, 0, 0}, {1, 0, 0, 1}, "", false, {}},
      {"every unit would go", 6, {6, 0, 0, 0}, {1, 0, 0, 1}, "", false, {}},
      {"too few stay against the mutants", 2, {10, 0, 0, 0}, {1, 0, 0, 1}, "", false, {}},
      {"unless it attacks anyway", 2, {10, 0, 0, 0}, {1, 0, 0, 1}, "Atack-AtackAnyWay=True\n", true, {6, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Troops(c.From, c.Troops);
    Troops(7, c.Target);
    TFractionAIData& ai = AI(c.Keys);
    TRecruits units{};
    EXPECT_EQ(Read([&] { return ai.AIChooseAttackForce(*Zone(c.From), *Zone(7), units); }), c.Attacks);
    // The units are an output of the choice and are compared only when an attack was chosen.
    if (c.Attacks) {
      EXPECT_EQ(units, c.Units);
    }
  }
}

// Zone 1 is emptied, so both attacks have to come from zone 6, one for each of the brood's zones
// next to it.
TEST_F(AITest, TheWarBlockAttacksEveryEnemyNeighbourOfEachZone) {
  Troops(1, {});
  Troops(6, {5, 0, 0, 1});
  Troops(2, {1, 0, 0, 1});
  Troops(7, {});
  TFractionAIData& ai = AI("Atack-UseConquest=False\n");
  Run([&] { ai.AIWarBlock(); });
  const std::vector<TAtackZoneBase*> attacks = Recorded<TAtackZoneBase>();
  ASSERT_EQ(attacks.size(), 2U);
  EXPECT_EQ(attacks[0]->FromZone(), Zone(6));
  EXPECT_EQ(attacks[0]->ToZone(), Zone(2));
  EXPECT_EQ(attacks[0]->UnitsCount(), (TRecruits{2, 0, 0, 1}));
  EXPECT_EQ(attacks[0]->OtherFraction(), Fraction(kBrood));
  // The profile turns Atack-UseConquest off, and the attacks are then submitted as shelling.
  EXPECT_TRUE(attacks[0]->IsShelling());
  EXPECT_EQ(attacks[1]->ToZone(), Zone(7));
  // One master is enough for an empty zone. It is the same master the first attack already
  // counted, because the recorded attack was not applied and zone 6 still shows its full troops.
  EXPECT_EQ(attacks[1]->UnitsCount(), (TRecruits{0, 0, 0, 1}));
}

TEST_F(AITest, TheDiplomaticDecisionWeighsTheArmiesAndTheBorders) {
  // The wardens hold 16 units; the drifters 16, or 116 when strong.
  struct TCase {
    const char* Name;
    TDiplomacyStatus Status;
    bool Border;  // the drifters hold zone 2, next to both wardens' zones
    bool Strong;
    // The base profile sets these modificators to 100, too high for armies of this size to reach,
    // so a case lowers the one it is about. With 3 for neutrality the wardens' 16 units give 48: a
    // strong enemy's 116 pass that and an even enemy's 16 do not.
    std::string Keys;
    std::vector<std::string> Actions;
  } cases[] = {
      {"neutral without border, a much stronger other: alliance offered and war still weighed", dsNeutral, false,
       true,
       "Diplomacy-ModificatorWithoutBorderForAlliance=2\nDiplomacy-ModificatorWithoutBorderForWar=0.1\n",
       {"TDiplomacyOfferBase", "TDiplomacyDowngradeBase"}},
      {"neutral neighbours: an alliance offered ends the decision", dsNeutral, true, false,
       "Diplomacy-ModificatorWithBorderForAlliance=0.5\nDiplomacy-ModificatorWithBorderForWar=0.1\n",
       {"TDiplomacyOfferBase"}},
      {"neutral neighbours, no alliance: war", dsNeutral, true, false, "Diplomacy-ModificatorWithBorderForWar=0.5\n",
       {"TDiplomacyDowngradeBase"}},
      {"no second war beside the brood's", dsNeutral, true, false,
       "Diplomacy-ModificatorWithBorderForWar=0.5\nDiplomacy-CanDeaclareMoreOneWar=False\n", {}},
      {"no war without border unless asked", dsNeutral, false, false,
       "Diplomacy-ModificatorWithoutBorderForWar=0.5\nDiplomacy-DeclareWarIfNoBorder=False\n", {}},
      {"war, a strong enemy: neutrality offered", dsWar, false, true,
       "Diplomacy-ModificatorWithoutBorderForNeutral=3\n", {"TDiplomacyOfferBase"}},
      {"war, an even enemy: nothing", dsWar, false, false, "Diplomacy-ModificatorWithoutBorderForNeutral=3\n", {}},
      {"an ally without border broken off", dsAlly, false, false,
       "Diplomacy-ModificatorWithoutBorderForBrokenAlliance=1\n", {"TDiplomacyDowngradeBase"}},
      {"an always-ally never", dsAlwaysAlly, false, false,
       "Diplomacy-ModificatorWithoutBorderForBrokenAlliance=0.1\n", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The record keeps growing between cases, so without this a case would also see the actions of
    // those before it.
    FLobby->Recorded.clear();
    Owner(2, c.Border ? kDrifters : kBrood);
    // Zone 2 is emptied so that handing it over changes the border and not the strength of either
    // army.
    Troops(2, {});
    // 12 units, or 112 when strong; the 4 that bring the drifters to 16 or 116 stand in another of
    // their zones.
    Troops(3, {c.Strong ? 108 : 8, 3, 1, 0});
    Status(kDrifters, c.Status);
    TFractionAIData& ai = AI(c.Keys);
    Run([&] { ai.AISelectDiplomacyStatus(*Fraction(kWardens), *Fraction(kDrifters)); });
    EXPECT_EQ(RecordedClasses(), c.Actions);
    for (TTwoPlayerEvent* event : Recorded<TTwoPlayerEvent>()) EXPECT_EQ(event->OtherFraction(), Fraction(kDrifters));
    // What is offered depends on the present status: neutrality to an enemy at war, an alliance to
    // a neutral.
    if (!c.Actions.empty() && c.Actions[0] == "TDiplomacyOfferBase") {
      EXPECT_EQ(Recorded<TDiplomacyOfferBase>()[0]->TypeDiplomacyOffer(), c.Status == dsWar ? dsNeutral : dsAlly);
    }
  }
}

// The base profile's balance of -100 has the bitwise complement 99, so the wardens ask with 50 and
// no longer with 100. The share is taken from the ally's profile and not from the asker's: the
// drifters' 4 percent of 30000 gives 1200, whereas the 10 percent in the wardens' own profile
// would give 3000.
TEST_F(AITest, MoneyIsAskedOfARicherAllyOnlyWhenPoorAndForAtLeastAThousand) {
  struct TCase {
    const char* Name;
    std::int32_t Own, Ally;
    TDiplomacyStatus Status;
    std::int32_t Asked;  // 0: nothing asked
  } cases[] = {
      {"50 is at most the complement of -100", 50, 30000, dsAlly, 1200},
      {"100 is above it", 100, 30000, dsAlly, 0},
      {"4 percent of 20000 is below 1000", 50, 20000, dsAlly, 0},
      {"an always-ally counts", 50, 30000, dsAlwaysAlly, 1200},
      {"a neutral does not", 50, 30000, dsNeutral, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FLobby->Recorded.clear();
    Change([&](TGameData&) {
      Fraction(kWardens)->SetResources(TFractionResources::frMoney, c.Own);
      Fraction(kDrifters)->SetResources(TFractionResources::frMoney, c.Ally);
    });
    Status(kDrifters, c.Status);
    TFractionAIData& ai = AI("");
    Run([&] { ai.AIDiplomacyMoneyBlock(); });
    const std::vector<TDiplomacyRequestMoneyBase*> requests = Recorded<TDiplomacyRequestMoneyBase>();
    // Has to stop the test on a mismatch, because requests[0] is read next.
    ASSERT_EQ(requests.size(), c.Asked > 0 ? 1U : 0U);
    if (c.Asked > 0) {
      EXPECT_EQ(requests[0]->Money(), c.Asked);
      EXPECT_EQ(requests[0]->OtherFraction(), Fraction(kDrifters));
    }
  }
}

// The drifters' profile asks for ten times their money.
class AIGreedyProfileTest : public AITest {
protected:
  // Takes the place of the base fixture's 4 percent; the base version is not called.
  void PrepareScenario() override {
    SetKey(Scenario("ai.ini"), "drifters_ai", "DiplomacyMoney-PercentForOrder", "1000");
  }
};

// Ten times a rich ally's money does not fit a request: the block raised on the task thread,
// which stopped every later computer turn. The share is clamped as the profile loads.
TEST_F(AIGreedyProfileTest, AShareAboveAllAnAllyHasAsksForAllOfIt) {
  // Without the clamp the smaller sum would already ask for 300000. The larger one fits 32 bits by
  // itself, below 2147483647, and ten times it does not.
  for (const std::int32_t ally : {30000, 2000000000}) {
    SCOPED_TRACE(ally);
    FLobby->Recorded.clear();
    Change([&](TGameData&) {
      Fraction(kWardens)->SetResources(TFractionResources::frMoney, 50);
      Fraction(kDrifters)->SetResources(TFractionResources::frMoney, ally);
    });
    Status(kDrifters, dsAlly);
    TFractionAIData& ai = AI("");
    Run([&] { ai.AIDiplomacyMoneyBlock(); });
    const std::vector<TDiplomacyRequestMoneyBase*> requests = Recorded<TDiplomacyRequestMoneyBase>();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0]->Money(), ally);
  }
}

TEST_F(AITest, ARefusedUpgradeStopsTheListOnlyWithTheLockPass) {
  // Refuses just the bounties and reports everything else as processed. It stays set for both
  // rounds of the loop.
  FLobby->Answer = [](TOnePlayerEvent& AEvent) {
    auto* upgrade = dynamic_cast<TTechnologyUpgrade*>(&AEvent);
    return upgrade && upgrade->Tech() == "bounties" ? TSubmitResult{TSubmitOutcome::soRefused, "no"}
                                                      : TSubmitResult{TSubmitOutcome::soProcessed, {}};
  };
  // The wardens own the signal net already: it is not bought again.
  for (const bool lock : {true, false}) {
    SCOPED_TRACE(lock ? "with the lock pass" : "without");
    FLobby->Recorded.clear();
    TFractionAIData& ai = AI(std::string("Upgrades-LockPass=") + (lock ? "True" : "False") +
                             "\nUpgrades-Index-Count=3\nUpgrades-Index-1=signalnet\nUpgrades-Index-2=bounties\n"
                             "Upgrades-Index-3=scouting\n");
    Run([&] { ai.AIBuyUpgradesBlock(); });
    std::vector<std::string> techs;
    for (TTechnologyUpgrade* upgrade : Recorded<TTechnologyUpgrade>()) techs.push_back(upgrade->Tech());
    // Bounties appears in both lists because a refused action is recorded as well. What differs is
    // whether the list goes on to scouting after the refusal.
    const std::vector<std::string> expected =
        lock ? std::vector<std::string>{"bounties"} : std::vector<std::string>{"bounties", "scouting"};
    EXPECT_EQ(techs, expected);
  }
}

// The limit counts buildings that already stand: with barracks in the base, a limit of 1 is used
// up and nothing is built, while a limit of 2 leaves room for the workshop.
TEST_F(AITest, BuildingsCountWhatStandsAndInnerStaffedZonesGetTheirList) {
  struct TCase {
    const char* Name;
    bool Inside;  // the wardens hold zones 2 and 7, so zones 1 and 6 lie inside
    std::string Keys;
    std::vector<std::pair<std::int32_t, std::string>> Builds;
  } cases[] = {
      {"the base's barracks stand: one build done", false,
       "Building-MainBaseBuildings=barracks,workshop\nBuilding-MaxBuildingCount=1\n", {}},
      {"then the workshop", false, "Building-MainBaseBuildings=barracks,workshop\nBuilding-MaxBuildingCount=2\n",
       {{1, "workshop"}}},
      {"staffed border zones", false, "Building-BorderBuildings=watchtower\nBuilding-MaxBuildingCount=5\n",
       {{1, "watchtower"}, {6, "watchtower"}}},
      {"staffed inner zones, the base among them", true,
       "Building-BorderBuildings=watchtower\nBuilding-WithoutBorderBuildings=scrappress\n"
       "Building-MaxBuildingCount=5\n",
       {{1, "scrappress"}, {6, "scrappress"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FLobby->Recorded.clear();
    Owner(2, c.Inside ? kWardens : kBrood);
    Owner(7, c.Inside ? kWardens : kBrood);
    // Zones 2 and 7 are left without troops. When the wardens hold them they form the border, and
    // being unstaffed they get no watchtower, although the last case names one for border zones.
    Troops(2, {});
    Troops(7, {});
    TFractionAIData& ai = AI("CountBlocks=1\nBlock1=Building\n" + c.Keys);
    Run([&] { ai.AIBuildingBlock(); });
    std::vector<std::pair<std::int32_t, std::string>> builds;
    for (TMakeBuild* build : Recorded<TMakeBuild>())
      builds.emplace_back(build->Zone()->ZoneIndex(), build->Building()->Identificator());
    EXPECT_EQ(builds, c.Builds);
  }
}

// Zone 6 holds 2 units. Zone 7's single unit asks for no more than that, while zone 2's 3 leave
// one missing. For that one unit each rank of the priority 2,1 is submitted, the skilled before
// the novice.
TEST_F(AITest, HiringServesEveryUnmetNeedOfTheRoleRankByRank) {
  Troops(2, {3, 0, 0, 0});
  Troops(7, {1, 0, 0, 0});
  Troops(6, {2, 0, 0, 0});
  TFractionAIData& ai =
      AI("CountBlocks=1\nBlock1=BuyBorderGuardForEnemy\nBuyUnitForGuardBorderWithEnemy-Priority=2,1\n");
  Run([&] { ai.AIBuyBorderGuardWithEnemyBlock(); });
  std::vector<std::pair<std::int32_t, TTypeRecruit>> hires;
  for (TBuyUnitEvent* hire : Recorded<TBuyUnitEvent>()) hires.emplace_back(hire->Zone()->ZoneIndex(), hire->UnitRank());
  // Zone 1 (the base) is no border guard's; zone 6 lacks one unit against zone 2's three.
  EXPECT_EQ(hires, (std::vector<std::pair<std::int32_t, TTypeRecruit>>{{6, trSkilled}, {6, trNovice}}));
  // The block's debug line went first.
  EXPECT_NE(History().GetEvent(History().GetCount() - 1)->LogMessage().find("AI Подготовка к найму охраны границ от врага"),
            std::string::npos);
}

TEST_F(AITest, RelocationSendsTheBestCandidatesUnitsAndSpendsItsFreeUnits) {
  // Zone 6 must hold 5 against zone 2; the base (zone 1) has 8 spare novices and 3 skilled.
  Troops(1, {8, 3, 0, 0});
  // One unit held against a need of 5 leaves 4 to bring in.
  Troops(6, {1, 0, 0, 0});
  Troops(2, {5, 0, 0, 0});
  // Emptied so that zone 2's 5 units are the one threat that sets zone 6's need.
  Troops(7, {});
  TFractionAIData& ai = AI(
      "CountBlocks=1\nBlock1=RelocationArmy\nBuyUnitForGuardBorderWithEnemy-Priority=2,1\n"
      "BuyBaseGuardFrontEnemy-Priority=1,2\n");
  Run([&] { ai.AIRelocationArmyBlock(); });
  const std::vector<TArmyMove*> moves = Recorded<TArmyMove>();
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves[0]->FromZone(), Zone(1));
  EXPECT_EQ(moves[0]->ToZone(), Zone(6));
  // Skilled first by the priority, passes of one skilled and one novice until 4 are covered.
  EXPECT_EQ(moves[0]->UnitsCount(), (TRecruits{2, 2, 0, 0}));
}

TEST_F(AITest, BonusGoodsGoOnlyToComputersAndOnlyOnTheirDays) {
  auto event = GetEventFactory().CreateEvent<TAICheatMoneyEvent>();
  // Until SetEventCreator names a computer's fraction the check answers with this refusal text; an
  // empty string means that the event is allowed.
  EXPECT_EQ(Read([&] { return event->CheckResources(); }), "Читерскими деньгами пользуется игрок, вместо бота");
  event->SetEventCreator(Fraction(kAshen));
  EXPECT_EQ(Read([&] { return event->CheckResources(); }), "");
  // The ashen's profile names 400 money. Without knowledge, as on a machine that has not played
  // the ashen's turn (a client, a reloaded game), it gives the same.
  const std::int32_t before = Read([&] { return Fraction(kAshen)->GetResources(TFractionResources::frMoney); });
  ASSERT_EQ(Read([&] { return Fraction(kAshen)->KnownData(); }), nullptr);
  // Goes through AddAndProcessEvent and not AddAIEvent, so this event is not merely recorded: it
  // is applied, and the money really changes.
  EXPECT_TRUE(Lobby().AddAndProcessEvent(std::move(event), true));
  EXPECT_EQ(Read([&] { return Fraction(kAshen)->GetResources(TFractionResources::frMoney); }), before + 400);

  for (const std::int32_t every : {1, 2}) {
    FLobby->Recorded.clear();
    TFractionAIData& ai = AI("Cheat-CanEveryStepUseCheat=" + std::to_string(every) + "\n");
    Run([&] { ai.AICheatBlock(); });  // day 1
    // The game is on its first day: an interval of 1 is due, an interval of 2 is not yet.
    EXPECT_EQ(Recorded<TAICheatMoneyEvent>().size(), every == 1 ? 1U : 0U) << every;
  }
}

TEST_F(AITest, TheEconomySellsWhatTheArmyDoesNotUseAndBuysWhatItNeeds) {
  // The wardens' ranks use pipe guns, carbines, padded coats and scale vests; claws are spare.
  Change([&](TGameData&) {
    TFractionData& wardens = *Fraction(kWardens);
    // Lowparts are sold because the profile names them as a target, claws because no rank uses
    // them; each goes with its whole stock.
    wardens.AddStock("lowparts", 4);
    wardens.AddStock("claws", 3);
    wardens.SetResources(TFractionResources::frSupplies, 10);
    wardens.SetResources(TFractionResources::frNovice, 14);
  });
  TFractionAIData& ai = AI(
      "Economic-CanSearchArts=False\nEconomic-SellGoodsIfThisNotUseUnits=True\nEconomic-CanBuyResources=True\n"
      "Economic-BuyGoodsIfThisUseUnits=True\nEconomic-CountTagetSellResources=1\n"
      "Economic-TargetSellResource-1=lowparts\nEconomic-CountTargetBuyResources=1\n"
      "Economic-TargetBuyResource-1=supplies\nEconomic-TargetBuyResource-1-CountModificator=1.5\n");
  Run([&] { ai.AIEconomicBlock(); });
  std::vector<std::string> trades;
  // The list is compared in order, so it also fixes that the sales are submitted before the
  // purchases.
  for (TTradeEvent* trade : Recorded<TTradeEvent>()) {
    EXPECT_FALSE(trade->Trader().empty());
    trades.push_back((trade->IsBuy() ? "buy " : "sell ") + trade->NameResOrGood() + " " +
                     std::to_string(trade->Count()));
  }
  // Supplies for the army's fire (21) times 1.5, 31.5 rounded to even, less the 10 in stock; a
  // pipe gun and a padded coat for each of the 4 novices without.
  EXPECT_EQ(trades, (std::vector<std::string>{"sell lowparts 4", "sell claws 3", "buy supplies 22", "buy pipegun 4",
                                              "buy paddedcoat 4"}));
  // Equal counts show that the block submitted nothing but trades.
  EXPECT_EQ(RecordedClasses().size(), trades.size());
}

// Consumption adds up by weapon: 11 novices at 1 and 5 carbine bearers at 2 make 11 + 10 = 21
// supplies, the figure the trading test above builds on. Medicine comes to one for each of the 16
// units. FOOD in capitals gives the same as food, and a good the army does not need gives 0.
TEST_F(AITest, TheNeedOfAFractionResourceFollowsTheArmy) {
  // 11 novices with pipe guns (consumption 1), 4 skilled and a veteran with carbines (2).
  const struct {
    const char* Good;
    std::int32_t Need;
  } cases[] = {{"food", 22}, {"FOOD", 22}, {"supplies", 21}, {"medic", 16}, {"scrap", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(Read([&] { return TFractionAIData::GetNeedBasedCountResOrGoodForFraction(*Fraction(kWardens), c.Good); }),
              c.Need)
        << c.Good;
}

TEST_F(AITest, ArtefactsAreSearchedOncePerDayInZonesThatHoldThem) {
  // Selling and buying are switched off, so that the searches stand alone in the block.
  TFractionAIData& ai = AI("Economic-CanSearchArts=True\nEconomic-SellGoodsIfThisNotUseUnits=False\n"
                           "Economic-BuyGoodsIfThisUseUnits=False\n");
  // Built from the sample's zones in their order, so the test follows the scenario data and not a
  // fixed list.
  std::vector<std::int32_t> expected;
  Read([&] {
    for (const std::int32_t zone : {1, 6})
      if (!Zone(zone)->ZoneInfo().Artifacts().Empty()) expected.push_back(zone);
    return 0;
  });
  // Guards the use of expected[0] below, and keeps the comparison from passing on two empty lists.
  ASSERT_FALSE(expected.empty()) << "the sample's wardens hold no zone with artefacts";
  Run([&] { ai.AIEconomicBlock(); });
  std::vector<std::int32_t> searched;
  for (TSearchArtifactsBase* search : Recorded<TSearchArtifactsBase>()) {
    EXPECT_TRUE(search->IsAIAction());
    searched.push_back(search->Zone()->ZoneIndex());
  }
  EXPECT_EQ(searched, expected);
  // A zone searched today waits for tomorrow.
  FLobby->Recorded.clear();
  Change([&](TGameData& AGame) { Zone(expected[0])->SetLastArtifactSearch(AGame.CurrentStep()); });
  Run([&] { ai.AIEconomicBlock(); });
  // Rules out just the zone marked as searched; another zone with artefacts may still be searched.
  for (TSearchArtifactsBase* search : Recorded<TSearchArtifactsBase>()) EXPECT_NE(search->Zone(), Zone(expected[0]));
}

// The limit of 40 comes from the base profile: 50 percent activity passes it and 39 does not. Zone
// 6 has 4 units, which outnumber 2 mutants; 4 mutants are a tie and are left alone unless the
// profile attacks anyway.
TEST_F(AITest, MutantsAreClearedWhereTheyAreActiveAndOutnumbered) {
  struct TCase {
    const char* Name;
    std::int32_t Active;
    TRecruits Mutants;
    const char* Keys;
    bool Clears;
  } cases[] = {
      {"active and outnumbered", 50, {2, 0, 0, 0}, "", true},
      {"below the activity limit", 39, {2, 0, 0, 0}, "", false},
      {"as many mutants as troops", 50, {4, 0, 0, 0}, "", false},
      {"anyway", 50, {4, 0, 0, 0}, "KillMutants-AtackAnyWay=True\n", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FLobby->Recorded.clear();
    Troops(6, {3, 1, 0, 0});
    Change([&](TGameData&) {
      Zone(6)->SetActiveMutantsPercent(c.Active);
      Zone(6)->SetMutants(c.Mutants);
    });
    TFractionAIData& ai = AI(c.Keys);
    Run([&] { ai.AIKillMutantsBlock(); });
    const std::vector<TClearZoneBase*> clears = Recorded<TClearZoneBase>();
    ASSERT_EQ(clears.size(), c.Clears ? 1U : 0U);
    if (c.Clears) {
      EXPECT_EQ(clears[0]->Zone(), Zone(6));
      // The whole garrison is sent, with no unit held back.
      EXPECT_EQ(clears[0]->UnitsCount(), (TRecruits{3, 1, 0, 0}));
    }
  }
}

TEST_F(AITest, TheAdvisorAndTheMixerChangeOnlyTowardsTheProfile) {
  struct TCase {
    const char* Name;
    std::string Keys;
    bool MixerOn;
    std::vector<std::string> Actions;
  } cases[] = {
      {"another advisor", "Advisor-CanChange=True\nAdvisor-TargetName=mira\n", false, {"TAdvisorSetEvent"}},
      {"the advisor it has", "Advisor-CanChange=True\nAdvisor-TargetName=hale\n", false, {}},
      {"not allowed to change", "Advisor-CanChange=False\nAdvisor-TargetName=mira\n", false, {}},
      {"the mixer of its zone 6 switched on",
       "BrainControl-Mixer-CanChange=True\nBrainControl-Mixer-TargetStatus=True\n", false, {"TBrainAlarmEventBase"}},
      {"already on", "BrainControl-Mixer-CanChange=True\nBrainControl-Mixer-TargetStatus=True\n", true, {}},
      {"never switched off", "BrainControl-Mixer-CanChange=True\nBrainControl-Mixer-TargetStatus=False\n", true, {}},
      // The sample has no psy installation.
      {"no psy installation", "BrainControl-Psy-CanChange=True\nBrainControl-Psy-TargetStatus=True\n", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FLobby->Recorded.clear();
    // Set anew for each case, since a recorded switch is not applied and would not change it.
    Change([&](TGameData& AGame) { AGame.SetBrainMixerActive(c.MixerOn); });
    TFractionAIData& ai = AI(c.Keys);
    // Both blocks run in each case, so a case about one of them also checks that the other stays
    // quiet.
    Run([&] {
      ai.AIAdvisorBlock();
      ai.AIBrainControlBlock();
    });
    EXPECT_EQ(RecordedClasses(), c.Actions);
    for (TAdvisorSetEvent* advisor : Recorded<TAdvisorSetEvent>()) EXPECT_EQ(advisor->Advisor(), "mira");
    for (TBrainAlarmEventBase* alarm : Recorded<TBrainAlarmEventBase>()) {
      // The one change the cases allow is switching on, so each alarm has to say so and to name
      // the mixer.
      EXPECT_TRUE(alarm->TurnOn());
      EXPECT_EQ(alarm->NumEvent(), TSpecialEvents::seBrainMixerAlarmEvent);
    }
  }
}

// With zones 2 and 7 held, a base in zone 2 lies at depth 1. A limit of 0 is below that and keeps
// it there, while a limit of 2 lets it move to zone 1 at depth 2. A base in zone 6 is already at
// 2, and zone 1, being equally deep, is no reason to move.
TEST_F(AITest, TheMainBaseMovesOnlyStrictlyDeeperAndWithinTheLimit) {
  struct TCase {
    const char* Name;
    bool Inside;        // the wardens hold zones 2 and 7: zones 1 and 6 lie at depth 2
    std::int32_t Main;  // 0: none
    std::int32_t Limit;
    std::int32_t SetAt;  // 0: nothing
  } cases[] = {
      {"no base: the first deepest zone", false, 0, 2, 1},
      {"a border base beyond the limit stays", true, 2, 0, 0},
      {"a border base moves inside", true, 2, 2, 1},
      {"no deeper place", true, 6, 2, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FLobby->Recorded.clear();
    Owner(2, c.Inside ? kWardens : kBrood);
    Owner(7, c.Inside ? kWardens : kBrood);
    // Sets the starting base each time, because the moves chosen by earlier cases were recorded
    // and not carried out.
    Change([&](TGameData&) { Fraction(kWardens)->SetMainZone(c.Main ? Zone(c.Main) : nullptr); });
    TFractionAIData& ai = AI("MainBase-DeepLimit=" + std::to_string(c.Limit) + "\n");
    Run([&] { ai.AIChangeMainBaseBlock(); });
    const std::vector<TSetMainZoneBase*> bases = Recorded<TSetMainZoneBase>();
    ASSERT_EQ(bases.size(), c.SetAt ? 1U : 0U);
    if (c.SetAt) {
      EXPECT_EQ(bases[0]->Zone(), Zone(c.SetAt));
    }
  }
  // The automatic base only for a fraction without one.
  FLobby->Recorded.clear();
  TFractionAIData& ai = AI("");
  // The last case left the base in zone 6, so there is nothing to do until it is taken away below.
  Run([&] { ai.DoAutoMainBase(); });
  EXPECT_TRUE(FLobby->Recorded.empty());
  Change([&](TGameData&) { Fraction(kWardens)->SetMainZone(nullptr); });
  Run([&] { ai.DoAutoMainBase(); });
  ASSERT_EQ(Recorded<TSetMainZoneBase>().size(), 1U);
}

TEST_F(AITest, EachBlockRunsItsOwnStep) {
  // A state in which every step has something to do; the hiring, moving and building steps
  // announce themselves and are followed through a whole turn elsewhere.
  Troops(6, {5, 0, 0, 1});
  // Each line feeds a step: lowparts to sell, little money beside a rich ally, no main base, and a
  // single active mutant in zone 6. The alliance with the drifters is there to be asked for money
  // and also to be broken off.
  Change([&](TGameData& AGame) {
    TFractionData& wardens = *Fraction(kWardens);
    wardens.AddStock("lowparts", 4);
    wardens.SetResources(TFractionResources::frMoney, 50);
    wardens.SetMainZone(nullptr);
    Fraction(kDrifters)->SetResources(TFractionResources::frMoney, 30000);
    Zone(6)->SetActiveMutantsPercent(50);
    Zone(6)->SetMutants({1, 0, 0, 0});
    AGame.SetDiplomaticStatus(kWardens, kDrifters, dsAlly);
  });
  TFractionAIData& ai = AI(
      "Economic-CanSearchArts=False\nEconomic-BuyGoodsIfThisUseUnits=False\nEconomic-CountTagetSellResources=1\n"
      "Economic-TargetSellResource-1=lowparts\nAdvisor-CanChange=True\nAdvisor-TargetName=mira\n"
      "BrainControl-Mixer-CanChange=True\nBrainControl-Mixer-TargetStatus=True\nUpgrades-Index-Count=1\n"
      "Upgrades-Index-1=bounties\nDiplomacy-ModificatorWithoutBorderForBrokenAlliance=0.1\n"
      "Diplomacy-BreakAllianceIfNoBorder=True\n");
  using enum TAIBlock;
  const std::pair<TAIBlock, std::string> cases[] = {
      {aibEconomic, "TTradeEvent"},
      {aibKillMutants, "TClearZoneBase"},
      {aibAtack, "TAtackZoneBase"},
      {aibDiplomacy, "TDiplomacyDowngradeBase"},
      {aibAdvisor, "TAdvisorSetEvent"},
      {aibBrainControl, "TBrainAlarmEventBase"},
      {aibDiplomacyMoney, "TDiplomacyRequestMoneyBase"},
      {aibBuyUpgrades, "TTechnologyUpgrade"},
      {aibChangeMainBase, "TSetMainZoneBase"},
      {aibCheat, "TAICheatMoneyEvent"},
  };
  // One AI serves all cases. No recorded action is applied, so a block finds the same game
  // whatever ran before it.
  for (const auto& [block, action] : cases) {
    SCOPED_TRACE(AIBlockNames[block]);
    FLobby->Recorded.clear();
    Run([&] { ai.RunBlock(block); });
    const std::vector<std::string> classes = RecordedClasses();
    ASSERT_FALSE(classes.empty());
    // A block that ran another block's step would show up here as an event of a foreign class.
    for (const std::string& recorded : classes) EXPECT_EQ(recorded, action);
    // Each block runs once and each action is answered as processed, so the AI's own count must
    // equal the number of recorded events.
    EXPECT_EQ(ai.ActedCount(block), static_cast<std::int32_t>(classes.size()));
  }
}

}  // namespace

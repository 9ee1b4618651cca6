// The attack on a zone in a local game of the small sample (0 wardens, the player, in zones 1
// and 6; 1 drifters, main base 3; 2 ashen, at war with the wardens, main base 5; 3 Mutants in
// zones 2, 4, 7 and 10, at war with everyone). Moves cost 3 command points a step, a shelling 5
// and a conquest 4, so each part of the cost shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SharedGame/BattleCalculator.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/AttackZone.h"
#include "tests/UnitsGameLogic/ActionFixture.h"

namespace {

using R = TFractionResources;
using enum TTypeRecruit;
using enum TDiplomacyStatus;

// Fixture for the attack tests. Attack() only builds an order; Check() returns its refusal, empty
// when it may go, and Apply() carries it out. Apply() takes ownership of the order, so tests read
// the result from the event that Last() returns.
class AttackTest : public ActionFixture {
protected:
  void PrepareScenario() override {
    // The bonuses are chosen around the prices set below: 1 lowers both parts, 4 is more than the
    // step price of 3 but less than the shelling price of 5, and 5 leaves nothing of either.
    for (const auto& [name, bonus] : {std::pair{"drill1", "1"}, std::pair{"drill4", "4"}, std::pair{"drill5", "5"}})
      Write(Scenario(std::string("upgrades/") + name + ".ini"),
            std::string("[main]\nType=DownCountCRForMoveAndBattle\nLogo-NonActive=gfx\\upgrades\\x.png\n") +
                "Cost_Money=1\nCost_Comands=1\nBonus=" + bonus + "\n");
    SetKey(Scenario("settings.ini"), "Main", "BasedCostArmyMove", "3");
    // Type 1 is the shelling and type 2 the conquest, as the cost cases show: 5 and 4 against a
    // neighbour.
    SetKey(Scenario("settings.ini"), "Main", "BasedCostAtackType1", "5");
    SetKey(Scenario("settings.ini"), "Main", "BasedCostAtackType2", "4");
  }
  void SetUp() override {
    ActionFixture::SetUp();
    Change([&](TGameData&) {
      // Enough for the dearest attack here, 11 points, so that command points refuse an attack
      // only where a test lowers them.
      Wardens()->SetResources(R::frCommands, 20);
      // A fixed seed gives each run the same start; one test also compares the seed before and
      // after a battle.
      Lobby().SetRandomSeed(20240611);
    });
  }
  std::unique_ptr<TAtackZoneBase> Attack(std::int32_t AFrom, std::int32_t ATo, const TRecruits& AUnits,
                                         bool AShelling = false) {
    // The order is filled in but neither checked nor applied, so a test may pass impossible troops
    // or targets.
    auto attack = Make<TAtackZoneBase>();
    attack->SetFromZone(Zone(AFrom));
    attack->SetToZone(Zone(ATo));
    attack->SetUnitsCount(AUnits);
    attack->SetIsShelling(AShelling);
    return attack;
  }
  // The battle the attack must fight, computed beforehand on the same state.
  TBattleResult Expected(const TAtackZoneBase& AAttack) {
    // Call this before Apply(): it reads the owner and the troops of the target as they stand, and
    // the battle changes both.
    TLobbyReadLock lock(Lobby());
    TFractionData& defender = *AAttack.ToZone()->Owner();
    TBattleCalculator battle(*Wardens(), defender, *AAttack.ToZone(), !AAttack.IsShelling(), false);
    // The flag names the side: false is the defender, true the attacker. The result's arrays
    // (UnitsCount, Supplies, Medic, Bounty) are indexed the same way.
    battle.FillUnitsCount(AAttack.ToZone()->Troops(), false);
    battle.FillUnitsCount(AAttack.UnitsCount(), true);
    return battle.Calculate(false);
  }
  // A copy of the fraction's resources at this moment. Taken before and after an attack, two
  // copies can be compared value by value or as whole maps.
  std::map<TFractionResources, std::int32_t> Resources(std::int32_t AFraction) {
    std::map<TFractionResources, std::int32_t> values;
    for (const TFractionResources resource : {R::frMoney, R::frCommands, R::frSupplies, R::frMedic, R::frLowParts,
                                              R::frMediumParts, R::frHightParts})
      values[resource] = Resource(AFraction, resource);
    return values;
  }
};

// --- the cost ----------------------------------------------------------------------------

struct TCostCase {
  const char* Name;
  std::int32_t To;
  bool Shelling;
  std::string Upgrade;
  // Steps is the expected path length with the last step into the target included, so a neighbour
  // is 1 step away.
  std::int32_t Steps, Cost;
};

class AttackCostTest : public AttackTest, public testing::WithParamInterface<TCostCase> {};

// The rule is (steps - 1) * max(0, 3 - bonus) + max(0, kind - bonus), where kind is 5 for a
// shelling and 4 for a conquest. Each part stops at zero on its own, so a large bonus on the steps
// cannot pay for the shelling.
TEST_P(AttackCostTest, IsTheStepsAfterTheFirstAndTheKindLoweredByTheBonusNeverBelowNothing) {
  const TCostCase& c = GetParam();
  // Zone 7 becomes the wardens', and the drifters' zone 8 behind it an enemy's.
  Change([&](TGameData& AGame) {
    Zone(7)->SetOwner(Wardens());
    // A neutral fraction's zone is refused as a target, so zone 8 can be attacked only once its
    // owner is at war with the wardens.
    AGame.SetDiplomaticStatus(kWardens, kDrifters, dsWar);
    // An empty name stands for the cases without an upgrade.
    if (!c.Upgrade.empty()) Wardens()->AddUpgrade(c.Upgrade);
  });
  auto attack = Attack(1, c.To, {1, 0, 0, 0}, c.Shelling);
  EXPECT_EQ(Check(*attack), "");
  EXPECT_EQ(attack->PathLength(), c.Steps);
  EXPECT_EQ(attack->Cost(), c.Cost);
}

// Traced: three steps to a conquest cost 2 * 3 + 4 = 10, and with drill1 2 * 2 + 3 = 7. With
// drill4 the steps are free and the shelling still costs 5 - 4 = 1; clamping only the sum would
// give 2 * -1 + 1, so 0. With drill5 both parts are 0.
INSTANTIATE_TEST_SUITE_P(Cases, AttackCostTest,
                         testing::Values(TCostCase{"NeighbourConquest", 2, false, "", 1, 4},
                                         TCostCase{"NeighbourShelling", 2, true, "", 1, 5},
                                         TCostCase{"ThreeStepsConquest", 8, false, "", 3, 10},
                                         TCostCase{"ThreeStepsShelling", 8, true, "", 3, 11},
                                         TCostCase{"BonusLowersBothParts", 8, false, "drill1", 3, 7},
                                         TCostCase{"StepsFreeShellingNot", 8, true, "drill4", 3, 1},
                                         TCostCase{"NeverPaysBack", 8, true, "drill5", 3, 0}),
                         [](const testing::TestParamInfo<TCostCase>& AInfo) { return std::string(AInfo.param.Name); });

// --- what is refused ---------------------------------------------------------------------

struct TAttackRefusalCase {
  const char* Name;
  // Commands is what the wardens own when the check runs, not what the attack costs.
  std::int32_t From, To, Commands;
  TRecruits Units;
  // Empty when the attack is allowed; several reasons are joined by "\r" in the order the check
  // finds them.
  std::string Refusal;
};

class AttackRefusalTest : public AttackTest, public testing::WithParamInterface<TAttackRefusalCase> {};

// The cases also fix the order of the checks. Choosing the same zone is reported alone, although
// that case also has no command points and a negative count. Missing command points hide wrong
// troops. Once the points suffice, the troop reasons are listed together: {-2, 4, 0, 1} is
// negative in novices, one regular over the 3 present, and asks for an elite where there is none.
TEST_P(AttackRefusalTest, NamesWhatIsWrong) {
  const TAttackRefusalCase& c = GetParam();
  // Replaces the 20 points of SetUp. Conquering a neighbour costs 4, so 4 is just enough and 3 is
  // one short.
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, c.Commands); });
  EXPECT_EQ(Check(*Attack(c.From, c.To, c.Units)), c.Refusal);
}

// Zone 1 holds 8 novices, 3 regulars and a veteran; zone 2 (the mutants') is next to it, the
// drifters (neutral) and the ashen lie beyond reach.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttackRefusalTest,
    testing::Values(TAttackRefusalCase{"Allowed", 1, 2, 4, {8, 3, 1, 0}, ""},
                    TAttackRefusalCase{"TheSameZoneAlone", 1, 1, 0, {-1, 0, 0, 0}, "Choose a different zone."},
                    TAttackRefusalCase{"ShortCommandsHideTheTroops", 1, 2, 3, {9, 0, 0, 0}, kNoCommands},
                    TAttackRefusalCase{"EveryTroopReason", 1, 2, 4, {-2, 4, 0, 1},
                                       "A troop count cannot be negative.\r" + kNoRegulars + "\r" + kNoElites},
                    TAttackRefusalCase{"NoUnit", 1, 2, 4, {0, 0, 0, 0}, "Choose at least one unit."},
                    TAttackRefusalCase{"AnOwnZone", 1, 6, 9, {1, 0, 0, 0}, "The zone cannot be reached from here."},
                    TAttackRefusalCase{"ANeutralZone", 6, 8, 9, {1, 0, 0, 0}, "The zone cannot be reached from here."},
                    TAttackRefusalCase{"AnEnemyOutOfReach", 1, 5, 9, {1, 0, 0, 0},
                                       "The zone cannot be reached from here."}),
    [](const testing::TestParamInfo<TAttackRefusalCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(AttackTest, NoAttackStartsFromANeutralEnclaveUnderTheWardensDoctrine) {
  // Zone 9 reached from the main base only through the neutral drifters' zones 2 and 8.
  Change([&](TGameData&) {
    Zone(2)->SetOwner(Fraction(kDrifters));
    Zone(9)->SetOwner(Wardens());
  });
  // The refusal below depends on this position, so the test stops here if the map no longer yields
  // it.
  ASSERT_EQ(Zone(9)->Position(), TZonePosition::zpNeutralEnclave);
  EXPECT_EQ(Check(*Attack(9, 5, {1, 0, 0, 0})), "Attacks may not start from this zone.");
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, 0); });
  // Unlike choosing the same zone, a forbidden start does not end the check: the command points
  // are still examined and reported after it. The wrong troops {-1, 9, 0, 0} stay unmentioned.
  EXPECT_EQ(Check(*Attack(9, 5, {-1, 9, 0, 0})), "Attacks may not start from this zone.\r" + kNoCommands)
      << "short command points hide the troops";
}

TEST_F(AttackTest, AnAllyIsNeverATargetThroughAnAllyAnEnemyIsWithTheOption) {
  // The drifters, allied now, hold zone 7 and zone 8 beyond it; the ashen's zone 9 lies past 8.
  Change([&](TGameData& AGame) {
    Zone(7)->SetOwner(Fraction(kDrifters));
    AGame.SetDiplomaticStatus(kWardens, kDrifters, dsAlly);
  });
  EXPECT_EQ(Check(*Attack(6, 7, {1, 0, 0, 0})), "The zone cannot be reached from here.");
  // The same order is checked again after each change of the option, so the check has to follow
  // the lobby's current setting and not an earlier answer.
  auto far = Attack(6, 9, {1, 0, 0, 0});
  EXPECT_EQ(Check(*far), "The zone cannot be reached from here.");
  Change([&](TGameData&) { Lobby().SetThroughAlliesMoveOption(TThroughAlliesMoveOption::tamoMove); });
  EXPECT_EQ(Check(*far), "The zone cannot be reached from here.") << "moving through allies is not attacking";
  Change([&](TGameData&) { Lobby().SetThroughAlliesMoveOption(TThroughAlliesMoveOption::tamoMoveAndAttack); });
  EXPECT_EQ(Check(*far), "");
  EXPECT_EQ(far->PathLength(), 3);
  // Two steps through the allied zones 7 and 8 at 3 points each, then the conquest: 2 * 3 + 4 =
  // 10.
  EXPECT_EQ(far->Cost(), 10);
  // The option opens a way through an ally's zones; the ally's own zone stays refused as a target.
  EXPECT_EQ(Check(*Attack(6, 7, {1, 0, 0, 0})), "The zone cannot be reached from here.");
  // Without a garrison the single novice wins without loss, which makes the troops below
  // predictable.
  Change([&](TGameData&) { Zone(9)->SetTroops({}); });
  Apply(std::move(far));
  EXPECT_EQ(Resource(kWardens, R::frCommands), 10);
  EXPECT_EQ(Zone(9)->Owner(), Wardens());
  EXPECT_EQ(Zone(9)->Troops(), (TRecruits{1, 0, 0, 0}));
}

// --- the battles -------------------------------------------------------------------------

TEST_F(AttackTest, AnEmptyMutantZoneFallsWithoutLossesAndKeepsItsMutants) {
  ASSERT_EQ(Zone(7)->Owner(), Fraction(kMutants));
  // A copy, because the zone is compared with it after the conquest.
  const TRecruits mutants = Zone(7)->Mutants();
  ASSERT_EQ(mutants, (TRecruits{3, 1, 0, 0}));
  const auto before = Resources(kWardens);
  const std::int32_t seed = Lobby().RandomSeed();
  // Zone 6 starts with 3 novices and a regular; sending {2, 1, 0, 0} leaves the one novice
  // expected below.
  Apply(Attack(6, 7, {2, 1, 0, 0}));
  TAtackZoneBase* attack = Last<TAtackZoneBase>();
  EXPECT_EQ(attack->BattleResult().BattleResult, TBattleFinal::brVictory);
  // The garrison is counted from the zone's troops, which are empty here, and not from its
  // mutants.
  EXPECT_EQ(attack->OtherUnitsCount(), TRecruits{});
  EXPECT_EQ(attack->OtherFraction(), Fraction(kMutants));
  EXPECT_EQ(Zone(7)->Owner(), Wardens());
  EXPECT_EQ(Zone(7)->Troops(), (TRecruits{2, 1, 0, 0}));
  EXPECT_EQ(Zone(7)->Mutants(), mutants) << "the zone's mutants take no part";
  EXPECT_EQ(Zone(6)->Troops(), (TRecruits{1, 0, 0, 0}));
  auto after = Resources(kWardens);
  EXPECT_EQ(after[R::frCommands], before.at(R::frCommands) - 4);
  // The command points are the one expected difference. Putting them back lets the next line
  // compare all the other resources at once.
  after[R::frCommands] = before.at(R::frCommands);
  EXPECT_EQ(after, before) << "no shot fired at nobody, nothing to loot";
  // Null when no goods changed hands; the fall of a main base below fills it.
  EXPECT_EQ(attack->CustomResources(), nullptr);
  EXPECT_EQ(Lobby().RandomSeed(), seed) << "a battle draws nothing";
  EXPECT_EQ(attack->GetMessage(),
            Format("Attack from %s (%s). Target: %s (%s), held by %s. The attackers won.", Zone(6)->ZoneInfo().Title(),
                   Zone(6)->ZoneInfo().Location()->Title(), Zone(7)->ZoneInfo().Title(),
                   Zone(7)->ZoneInfo().Location()->Title(), Fraction(kMutants)->Info().Name()));
  EXPECT_EQ(attack->GetColor(), 0xC0C0C0);
  EXPECT_EQ(attack->GetDetailLevel(), 1);
}

struct TBattleCase {
  const char* Name;
  std::int32_t From, To;
  // Defenders replaces the target's garrison before the battle. Sent must be available in the From
  // zone, or the attack would be refused.
  TRecruits Defenders, Sent;
  bool Shelling;
  // The outcome the calculator must give for these troops. It is asserted before the attack, so a
  // change of the battle rules shows as a broken premise and not as a faulty attack.
  TBattleFinal Result;
};

class AttackBattleTest : public AttackTest, public testing::WithParamInterface<TBattleCase> {};

// The battle's own rules are the calculator's; the attack must fight the battle on the state
// it found and apply its outcome to zones, troops and both fractions' resources.
TEST_P(AttackBattleTest, AppliesTheBattleOfTheStateItFound) {
  const TBattleCase& c = GetParam();
  Change([&](TGameData& AGame) {
    Zone(c.To)->SetTroops(c.Defenders);
    // Zone 10 belongs to the mutants at first. The two cases against the ashen need it as a start,
    // with enough troops for the larger force of {10, 5, 0, 0}.
    if (c.From == 10) {
      Zone(10)->SetOwner(Wardens());
      Zone(10)->SetTroops({10, 5, 0, 0});
    }
    Wardens()->SetResources(R::frSupplies, 50);
  });
  auto attack = Attack(c.From, c.To, c.Sent, c.Shelling);
  // Kept from before the attack: after a victory the zone's owner is the attacker, and the
  // defender could no longer be found through the zone.
  TFractionData* defender = Zone(c.To)->Owner();
  const std::int32_t defenderIndex = defender->FractionIndex();
  const TRecruits source = Zone(c.From)->Troops();
  // Computed after the whole setup and before Apply(), so that forecast and battle start from the
  // same state.
  const TBattleResult expected = Expected(*attack);
  ASSERT_EQ(expected.BattleResult, c.Result) << "the case's premise";
  const auto attackerBefore = Resources(kWardens);
  const auto defenderBefore = Resources(defenderIndex);
  Apply(std::move(attack));
  TAtackZoneBase* applied = Last<TAtackZoneBase>();
  ASSERT_TRUE(applied);
  EXPECT_EQ(applied->BattleResult(), expected);
  EXPECT_EQ(applied->OtherUnitsCount(), c.Defenders);
  // Survivors return to the start only after a draw. After a victory they stay in the conquered
  // zone, and after a defeat nobody is expected back.
  const TRecruits sentBack = c.Result == TBattleFinal::brDraw ? expected.UnitsCount[true] : TRecruits{};
  // In the first case zone 1 holds {8, 3, 1, 0} and sends {8, 3, 0, 0}, so only the veteran is
  // left there.
  EXPECT_EQ(Zone(c.From)->Troops(), IncreaseRecruits(DecreaseRecruits(source, c.Sent), sentBack));
  if (c.Result == TBattleFinal::brVictory) {
    EXPECT_EQ(Zone(c.To)->Owner(), Wardens());
    EXPECT_EQ(Zone(c.To)->Troops(), expected.UnitsCount[true]);
  } else {
    EXPECT_EQ(Zone(c.To)->Owner(), defender);
    // After a draw or a defeat the zone keeps its owner, but its garrison is still reduced to the
    // survivors.
    EXPECT_EQ(Zone(c.To)->Troops(), expected.UnitsCount[false]);
  }
  const auto attackerAfter = Resources(kWardens);
  EXPECT_EQ(attackerAfter.at(R::frSupplies), attackerBefore.at(R::frSupplies) - expected.Supplies[true]);
  EXPECT_EQ(attackerAfter.at(R::frMedic), attackerBefore.at(R::frMedic) - expected.Medic[true]);
  EXPECT_EQ(attackerAfter.at(R::frCommands), attackerBefore.at(R::frCommands) - applied->Cost());
  const auto defenderAfter = Resources(defenderIndex);
  EXPECT_EQ(defenderAfter.at(R::frSupplies), defenderBefore.at(R::frSupplies) - expected.Supplies[false]);
  EXPECT_EQ(defenderAfter.at(R::frMedic), defenderBefore.at(R::frMedic) - expected.Medic[false]);
  // Bounty: the mutants give parts, the ashen money; each side is paid its own.
  if (defender->Info().TypeBootyIsParts()) {
    // For a fraction that gives parts, the first bounty entry is low parts and the second medium
    // parts; otherwise the first entry is money.
    EXPECT_EQ(attackerAfter.at(R::frLowParts), attackerBefore.at(R::frLowParts) + expected.Bounty[true][0]);
    EXPECT_EQ(attackerAfter.at(R::frMediumParts), attackerBefore.at(R::frMediumParts) + expected.Bounty[true][1]);
  } else {
    EXPECT_EQ(attackerAfter.at(R::frMoney), attackerBefore.at(R::frMoney) + expected.Bounty[true][0]);
  }
  // The defender's bounty is money in every case, since the wardens are the attackers throughout.
  EXPECT_EQ(defenderAfter.at(R::frMoney), defenderBefore.at(R::frMoney) + expected.Bounty[false][0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttackBattleTest,
    testing::Values(
        // Mutants stationed in their zone 2 against the garrison of the wardens' main base.
        TBattleCase{"MutantZoneTaken", 1, 2, {2, 1, 0, 0}, {8, 3, 0, 0}, false, TBattleFinal::brVictory},
        TBattleCase{"MutantZoneHeld", 1, 2, {6, 4, 0, 0}, {1, 0, 0, 0}, false, TBattleFinal::brDefeat},
        // A shelling of the ashen's zone 9 from zone 10: one round, both keep units.
        TBattleCase{"ShellingIsADraw", 10, 9, {6, 2, 0, 0}, {4, 1, 0, 0}, true, TBattleFinal::brDraw},
        TBattleCase{"AshenConquered", 10, 9, {1, 0, 0, 0}, {10, 5, 0, 0}, false, TBattleFinal::brVictory}),
    [](const testing::TestParamInfo<TBattleCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(AttackTest, TheFallOfAMainBaseHandsAShareOfTheDefendersGoodsToTheAttacker) {
  // From zone 2 of the wardens, at war with the drifters, their main base 3 lies next door.
  Change([&](TGameData& AGame) {
    Zone(2)->SetOwner(Wardens());
    Zone(2)->SetTroops({8, 0, 0, 0});
    // An empty garrison makes the victory certain and keeps the test on the goods handed over.
    Zone(3)->SetTroops({});
    AGame.SetDiplomaticStatus(kWardens, kDrifters, dsWar);
    Fraction(kDrifters)->SetResources(R::frMoney, 2500);
  });
  // Both stocks are copied by name before the attack, because the transfer changes them.
  std::map<std::string, std::int32_t> drifters, wardens;
  for (const auto& [good, count] : Fraction(kDrifters)->Stock()) drifters[good] = count;
  for (const auto& [good, count] : Wardens()->Stock()) wardens[good] = count;
  Apply(Attack(2, 3, {8, 0, 0, 0}));
  TAtackZoneBase* attack = Last<TAtackZoneBase>();
  ASSERT_EQ(attack->BattleResult().BattleResult, TBattleFinal::brVictory);
  EXPECT_EQ(Zone(3)->Owner(), Wardens());
  EXPECT_EQ(Fraction(kDrifters)->MainZone(), nullptr);
  ASSERT_TRUE(attack->CustomResources());
  EXPECT_EQ(attack->CustomResources()->ValueOr("money", 0), 625) << "a quarter of 2500";
  EXPECT_GT(attack->CustomResources()->Count(), 1);
  // Each good must leave one stock and reach the other in the same amount. Command points need a
  // correction, as the attacker also pays for the attack out of them.
  for (const auto& [good, count] : *attack->CustomResources()) {
    EXPECT_EQ(Fraction(kDrifters)->GetStock(good), drifters[good] - count) << good;
    EXPECT_EQ(Wardens()->GetStock(good), wardens[good] + count - (good == "comands" ? attack->Cost() : 0)) << good;
  }
  // The defender sees its loss in red.
  Lobby().SetActivePlayer(1);
  EXPECT_EQ(attack->GetColor(), 0x0045FF);
  EXPECT_EQ(attack->GetDetailLevel(), 1);
  Lobby().SetActivePlayer(0);
}

TEST_F(AttackTest, TheDefenderIsTheTargetsOwnerWhateverARequestNames) {
  auto attack = Attack(1, 2, {1, 0, 0, 0});
  attack->SetOtherFraction(Fraction(kDrifters));  // forged: zone 2 is the mutants'
  // Writes the order and reads it back as a new object, the way a received or stored order
  // arrives.
  auto read = RoundTrip("binary", *attack);
  auto* received = dynamic_cast<TAtackZoneBase*>(read.get());
  ASSERT_TRUE(received);
  EXPECT_EQ(received->OtherFraction(), Fraction(kMutants)) << "fixed on reading";
  // The check must accept the corrected order and leave the defender as it was fixed.
  EXPECT_EQ(Check(*received), "");
  EXPECT_EQ(received->OtherFraction(), Fraction(kMutants));
}

}  // namespace

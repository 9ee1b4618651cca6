// The one-fraction actions on government and economy in a local game of the small sample
// (fractions: 0 wardens, the player; 1 drifters; 2 ashen; 3 Mutants): what each refuses and why,
// what an applied action leaves in the fraction's stock, and the stream form of each action.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "tests/UnitsGameLogic/ActionFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using R = TFractionResources;
using enum TTypeRecruit;

// Upgrades the tests own: bonuses to the ideology change and to re-equipping, and one that
// needs "scouting" first.
struct TUpgradeFile {
  // Becomes the file name under upgrades, and is also the identifier the tests later pass to
  // AddUpgrade, HasUpgrade or SetTech.
  std::string Name;
  std::string Type;
  // A signed percentage for the two bonus types used below: -50 halves a price, 10 raises it by a
  // tenth.
  std::string Bonus;
  // Name of the upgrade that must be owned first. Empty means there is no parent, and then no Need
  // line is written at all.
  std::string Need;
};
// Both ideominus50 and ideominus100 are needed: the first shows an ordinary discount, the second
// drives the price to zero so that the floor of one point becomes visible.
const TUpgradeFile kUserActionUpgrades[] = {
    {"ideoplus10", "IdeologyChangeBonus", "10", ""},   {"ideominus50", "IdeologyChangeBonus", "-50", ""},
    {"ideominus100", "IdeologyChangeBonus", "-100", ""}, {"rearmminus50", "RearmBonus", "-50", ""},
    {"fieldradio", "UpCRCountLimit", "1", "scouting"},
};

// Adds the test upgrades and scenario settings to the local game, then brings the wardens to a
// fixed stock and purse. The exact sums expected in the tests below depend on that start, so
// changing it here shifts them all.
class UserActionTest : public ActionFixture {
protected:
  // Edits the scenario's files on disk rather than a loaded game, so it has to run before the game
  // is started from them. An override in a derived fixture must call this one first, or the
  // upgrades and the settings from the two lists are lost.
  void PrepareScenario() override {
    for (const TUpgradeFile& upgrade : kUserActionUpgrades) {
      // The common price of 250 money and 4 command points is what the upgrade test works against:
      // it is refused at 249 and 3 and passes at 250 and 4 with nothing left.
      std::string text = "[main]\nType=" + upgrade.Type + "\nLogo-NonActive=gfx\\upgrades\\x.png\nCost_Money=250\n" +
                         "Cost_Comands=4\nBonus=" + upgrade.Bonus + "\n";
      if (!upgrade.Need.empty()) text += "Need=" + upgrade.Need + "\n";
      Write(Scenario("upgrades/" + upgrade.Name + ".ini"), text);
    }
    // Both lists were filled by the constructors of derived fixtures. GoogleTest builds the whole
    // fixture object before it calls SetUp, so the values are already there.
    for (const auto& [key, value] : FSettings) SetKey(Scenario("settings.ini"), "Main", key, value);
    for (const auto& [section, key, value] : FTraderKeys) SetKey(Scenario("traders.ini"), section, key, value);
  }
  // The base SetUp comes first because the lines after it need a running game with its zones and
  // fractions.
  void SetUp() override {
    ActionFixture::SetUp();
    // A known start: no troops anywhere, nothing in stock, plenty of money and command points.
    Change([&](TGameData& AGame) {
      // Zone numbers start at 1 and run up to ZonesCount inclusive, unlike the index of a
      // fraction's own zones, which starts at 0.
      for (std::int32_t zone = 1; zone <= AGame.ZonesCount(); ++zone) AGame.GetZoneData(zone)->SetTroops({});
      TFractionData& wardens = *Wardens();
      // Walks over a copy of the stock, because TakeStock changes the very container that would
      // otherwise be iterated.
      for (const auto& [good, count] : std::vector<std::pair<std::string, std::int32_t>>(wardens.Stock().begin(),
                                                                                          wardens.Stock().end()))
        wardens.TakeStock(good, count);
      // Later results are counted from here: a hire for 120 leaves 880 money, an advisor for 2
      // points leaves 8 of the 10.
      wardens.SetResources(R::frMoney, 1000);
      wardens.SetResources(R::frCommands, 10);
    });
  }

  // Looked up anew at each call instead of being kept, so a test sees the zone the wardens hold as
  // main at that moment.
  TZoneData* MainZone() { return Wardens()->MainZone(); }
  // Puts pipe guns, padded coats and novices (what a wardens' novice needs) in stock.
  void StockNoviceKit(std::int32_t AWeapons, std::int32_t AArmours, std::int32_t ARecruits) {
    // The amounts are added to what is in stock. As SetUp has emptied it, the first call in a test
    // sets the exact counts.
    Wardens()->AddStock("pipegun", AWeapons);
    Wardens()->AddStock("paddedcoat", AArmours);
    Wardens()->AddStock("Novice", ARecruits);
  }
  // A hire or a dismissal of a unit of ARank in the wardens' main zone.
  template <class T>
  std::unique_ptr<T> InMainZone(TTypeRecruit ARank) {
    // The event is only built here, neither checked nor applied. SetZone asserts that the zone
    // belongs to the event's creator, so the wardens must still own their main zone when this is
    // called.
    auto event = Make<T>();
    event->SetZone(MainZone());
    event->SetUnitRank(ARank);
    return event;
  }

  // Fill this list and the next in the constructor of a derived fixture. Entries added in a test
  // body come too late, since PrepareScenario has already written the files.
  std::vector<std::pair<std::string, std::string>> FSettings;  // scenario constants to change
  std::vector<std::tuple<std::string, std::string, std::string>> FTraderKeys;  // trader keys to set
};

// --- the shared conventions --------------------------------------------------------------

TEST(RefusalText, ReasonsStandOneALineJoinedByCarriageReturns) {
  // The first reason goes into an empty text and must get no separator before it; from the second
  // on, a carriage return is put in front, so the text never starts or ends with one.
  std::string text;
  AddRefusal(text, "first");
  EXPECT_EQ(text, "first");
  AddRefusal(text, "second");
  AddRefusal(text, "third");
  EXPECT_EQ(text, "first\rsecond\rthird");
}

// AddShortage takes one name for resources, recruits and goods alike. Money, command points and
// the two recruit kinds have their own sentences, while an ordinary good is reported by its title,
// so pipegun appears as Pipe gun.
TEST_F(UserActionTest, ShortagesNameWhatIsShort) {
  const std::pair<std::string, std::string> cases[] = {
      {"Money", kNoMoney},
      {"Comands", kNoCommands},
      {"Novice", kNoRecruits},
      {"Master", kNoElites},
      {"pipegun", "Not enough: Pipe gun."},
  };
  for (const auto& [name, text] : cases) {
    // Starting from a text that is not empty also shows that the shortage is appended after the
    // earlier reason and does not replace it.
    std::string result = "before";
    AddShortage(result, name);
    EXPECT_EQ(result, "before\r" + text) << name;
  }
}

// --- hiring ------------------------------------------------------------------------------

struct TBuyCase {
  // Used by the name generator of the suite, so it must be unique among the cases and hold only
  // letters, digits or underscores, as GoogleTest demands.
  const char* Name;
  // False makes the test both adopt the forbidding rule and turn the main zone into a
  // semi-enclave; the ban needs the two together.
  bool Recruiting;
  std::int32_t Money, Weapons, Armours, Recruits;
  // The full expected text, with the reasons in the order they are added. An empty string means
  // the hire is allowed.
  std::string Refusal;
};

class BuyUnitTest : public UserActionTest, public testing::WithParamInterface<TBuyCase> {};

// Sets up one combination of shortages and compares the whole refusal, so a missing reason, an
// extra one or a changed order makes it fail. The order is recruiting ban, money, weapon, armour,
// recruit. At the price of 120, a purse of 120 passes and 119 does not.
TEST_P(BuyUnitTest, RefusesWithEveryReasonInOrder) {
  const TBuyCase& c = GetParam();
  Change([&](TGameData&) {
    TFractionData& wardens = *Wardens();
    if (!c.Recruiting) {  // branch 1 of the first rule forbids recruiting in semi-enclaves
      wardens.SetRule(1, 1);
      MainZone()->SetPosition(TZonePosition::zpSemiEnclave);
    }
    wardens.SetResources(R::frMoney, c.Money);
    StockNoviceKit(c.Weapons, c.Armours, c.Recruits);
  });
  // Built after the state is set. Check leaves the event in the test's hands, and nothing is
  // bought.
  auto buy = InMainZone<TBuyUnitEvent>(trNovice);
  EXPECT_EQ(Check(*buy), c.Refusal);
}

// A novice of the wardens costs 60 (pipe gun) + 50 (padded coat) + 10 (one rank step).
INSTANTIATE_TEST_SUITE_P(
    Cases, BuyUnitTest,
    testing::Values(
        TBuyCase{"Allowed", true, 120, 1, 1, 1, ""},
        TBuyCase{"EverythingLacking", false, 119, 0, 0, 0,
                 "Recruiting is forbidden in this zone.\r" + kNoMoney +
                     "\rNot enough: Pipe gun.\rNot enough: Padded coat.\r" + kNoRecruits},
        TBuyCase{"OnlyMoney", true, 119, 1, 1, 1, kNoMoney},
        TBuyCase{"OnlyTheArmour", true, 500, 3, 0, 3, "Not enough: Padded coat."},
        TBuyCase{"OnlyTheRecruit", true, 500, 1, 1, 0, kNoRecruits},
        TBuyCase{"OnlyRecruiting", false, 500, 1, 1, 1, "Recruiting is forbidden in this zone."}),
    [](const testing::TestParamInfo<TBuyCase>& AInfo) { return std::string(AInfo.param.Name); });

// Stocks uneven amounts so that each good shows its own change: pipe guns go from 2 to 1, coats
// from 1 to 0 and novices from 5 to 4, while money drops by 120 from 1000 to 880.
TEST_F(UserActionTest, HiringTakesMoneyRecruitWeaponAndArmourAndAddsTheUnit) {
  Change([&](TGameData&) { StockNoviceKit(2, 1, 5); });
  auto buy = InMainZone<TBuyUnitEvent>(trNovice);
  Apply(std::move(buy));
  EXPECT_EQ(Wardens()->GetResources(R::frMoney), 880);
  EXPECT_EQ(Wardens()->GetStock("pipegun"), 1);
  EXPECT_EQ(Wardens()->GetStock("paddedcoat"), 0);
  EXPECT_EQ(Wardens()->GetStock("Novice"), 4);
  EXPECT_EQ(MainZone()->Troops()[trNovice], 1);
  // The pointer was moved into Apply, so the applied event has to be fetched back with Last before
  // its message can be read.
  EXPECT_EQ(Last<TBuyUnitEvent>()->GetMessage(), "recruits Conscript: 1 at " + MainZone()->ZoneInfo().Title() + ".");
}

// Choosing a foreign zone locally is caught in the setter itself, by an assertion and not by a
// refusal text. Compare the next test, where the zone changes hands after it was set.
TEST_F(UserActionTest, AZoneOfAnotherOwnerIsAProgrammingError) {
  TZoneData* other = Game().GetFractionData(kDrifters)->MainZone();
  auto buy = Make<TBuyUnitEvent>();
  try {
    // The game is local and the wardens are the creator, hence the fraction numbers 0 in the
    // message and the owner number 1 for the drifters.
    buy->SetZone(other);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    const std::string expected = "Зона должна принадлежать создателю события. Зона: " +
                                 std::to_string(other->ZoneIndex()) +
                                 " Владелец: 1 Текущая фракция: 0 Фракция события: 0 Фракция активного игрока: 0";
    // Compares just the leading part of the message, as long as the expected text, so anything
    // appended after it does not matter.
    EXPECT_EQ(std::string(e.Message()).substr(0, expected.size()), expected);
  }
  // The ownership assertion comes before the assignment, so a rejected zone leaves the event
  // without any zone.
  EXPECT_EQ(buy->Zone(), nullptr);
}

// The event is valid when it is built and becomes invalid through the change of owner. Check must
// look at the ownership again and hand back the assertion's text as a refusal, without letting the
// exception out.
TEST_F(UserActionTest, AReceivedPurchaseInAnotherFractionsZoneIsRefused) {
  Change([&](TGameData&) { StockNoviceKit(1, 1, 1); });
  auto buy = InMainZone<TBuyUnitEvent>(trNovice);
  // A peer's event names its zone by number; by now the zone has changed hands.
  Change([&](TGameData&) { MainZone()->SetOwner(Game().GetFractionData(kDrifters)); });
  const std::string refusal = Check(*buy);
  EXPECT_NE(refusal.find("Зона должна принадлежать создателю события."), std::string::npos) << refusal;
}

// --- dismissing --------------------------------------------------------------------------

TEST_F(UserActionTest, DismissingAnAbsentUnitIsRefusedWithASpace) {
  // Troops of another rank are present, so the refusal depends on the requested rank and not on
  // the zone being empty.
  Change([&](TGameData&) { MainZone()->UpdateTroops(trSkilled, 2); });
  auto disband = InMainZone<TDisbandUnitEvent>(trNovice);
  // The refusal is a single space. It is not empty, so it still counts as a refusal; code that
  // trims the text before testing it would take the dismissal as allowed.
  EXPECT_EQ(Check(*disband), " ");
  disband->SetUnitRank(trSkilled);
  EXPECT_EQ(Check(*disband), "");
}

// Two troopers are put in the zone without a purchase, so the stock starts at zero and whatever
// appears in it comes from the dismissal: one carbine and one scale vest, but no Skilled recruit,
// and money stays at 1000.
TEST_F(UserActionTest, DismissingReturnsWeaponAndArmourButNeitherRecruitNorMoney) {
  Change([&](TGameData&) { MainZone()->UpdateTroops(trSkilled, 2); });
  auto disband = InMainZone<TDisbandUnitEvent>(trSkilled);
  Apply(std::move(disband));
  EXPECT_EQ(MainZone()->Troops()[trSkilled], 1);
  EXPECT_EQ(Wardens()->GetStock("carbine"), 1);
  EXPECT_EQ(Wardens()->GetStock("scalevest"), 1);
  EXPECT_EQ(Wardens()->GetStock("Skilled"), 0);
  EXPECT_EQ(Wardens()->GetResources(R::frMoney), 1000);
  EXPECT_EQ(Last<TDisbandUnitEvent>()->GetMessage(), "dismisses Trooper: 1 at " + MainZone()->ZoneInfo().Title() + ".");
}

// Calls DoProcess directly, past the check that would have refused with a space, to show that the
// processing step guards itself as well.
TEST_F(UserActionTest, DismissingFromAnEmptyRankFailsItsAssertion) {
  auto disband = InMainZone<TDisbandUnitEvent>(trMaster);
  // DoProcess changes game data and is called here without the help of Apply, so the test has to
  // take the write lock itself.
  TLobbyWriteLock lock(Lobby(), "test");
  try {
    disband->DoProcess();
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    // rfind with position 0 can match just at the start of the string, which makes this a prefix
    // test; the rest of the message is left open.
    EXPECT_EQ(std::string(e.Message()).rfind("Попытка уволить несуществующий отряд!", 0), 0u) << e.Message();
  }
  EXPECT_EQ(Wardens()->GetStock("carbine"), 0);
}

// --- ideology ----------------------------------------------------------------------------

struct TIdeologyBonusCase {
  // The share the ideology already has. The price starts from the part missing to 100.
  std::int32_t Percent;
  std::vector<std::string> Upgrades;
  std::int32_t Cost;
};

class IdeologyCostTest : public UserActionTest, public testing::WithParamInterface<TIdeologyBonusCase> {};

// The price is 100 minus the share, changed by the sum of the owned bonuses, rounded with halves
// going to the even number, and never below 1. Bonuses add up and are not multiplied: at 40
// percent with +10 and -50, the missing 60 is reduced by 40 percent to 36, whereas multiplying
// would give 33.
TEST_P(IdeologyCostTest, IsTheMissingShareAdjustedByUpgradesAtLeastOne) {
  const TIdeologyBonusCase& c = GetParam();
  Change([&](TGameData&) {
    Wardens()->SetIdeologyPercent("freedom", c.Percent);
    for (const std::string& upgrade : c.Upgrades) Wardens()->AddUpgrade(upgrade);
  });
  // The price is read from live game data outside Change, so the read lock is held for the call.
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(TIdeologySetEvent::GetCost(*Wardens(), "freedom"), c.Cost);
}

// The floor of 1 is reached in two ways: a share of 100 leaves nothing missing, and a bonus of
// -100 cancels the full price. At 99 percent the price is 1 without the floor.
INSTANTIATE_TEST_SUITE_P(Cases, IdeologyCostTest,
                         testing::Values(TIdeologyBonusCase{100, {}, 1}, TIdeologyBonusCase{99, {}, 1},
                                         TIdeologyBonusCase{0, {}, 100}, TIdeologyBonusCase{30, {"ideoplus10"}, 77},
                                         TIdeologyBonusCase{25, {"ideoplus10"}, 82},  // 82.5 to the even 82
                                         TIdeologyBonusCase{35, {"ideoplus10"}, 72},  // 71.5 to the even 72
                                         TIdeologyBonusCase{50, {"ideominus50"}, 25},
                                         TIdeologyBonusCase{0, {"ideominus100"}, 1},
                                         TIdeologyBonusCase{40, {"ideoplus10", "ideominus50"}, 36}));

// With a share of 40 the price is 60, and 59 points are one too few. After the points are raised
// to 65 the same event passes and leaves 5.
TEST_F(UserActionTest, ChangingTheIdeologyIsRefusedOnlyForCommandPoints) {
  Change([&](TGameData&) {
    Wardens()->SetIdeologyPercent("freedom", 40);
    Wardens()->SetResources(R::frCommands, 59);
  });
  auto change = Make<TIdeologySetEvent>();
  change->SetIdeology("freedom");
  EXPECT_EQ(Check(*change), kNoCommands);
  EXPECT_EQ(change->Cost(), 60) << "the check fixes the cost";
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, 65); });
  Apply(std::move(change));
  EXPECT_EQ(Wardens()->Ideology()->Identificator(), "freedom");
  EXPECT_EQ(Wardens()->GetResources(R::frCommands), 5);
  EXPECT_EQ(Last<TIdeologySetEvent>()->Cost(), 60);
  EXPECT_EQ(Last<TIdeologySetEvent>()->GetDetailLevel(), 1) << "the active player's own change";
  EXPECT_EQ(Last<TIdeologySetEvent>()->GetMessage(), "turns to the ideology Freedom.");
}

// --- advisor -----------------------------------------------------------------------------

TEST_F(UserActionTest, AnAdvisorNeedsToBeEnabledAndItsCommandPoints) {
  // The enabled flag is kept in the game data and set through the scenario's advisor object, while
  // the event itself names its advisor by identifier.
  const TAdvisorInfo* mira = TGameEngine::RunningScenario().GetAdvisorByName("mira");
  Change([&](TGameData& AGame) {
    AGame.SetIsAdvisorEnabled(mira, false);
    // One point below the current price, taken from the fraction itself, so the case keeps working
    // if the sample's advisor price changes.
    Wardens()->SetResources(R::frCommands, Wardens()->GetCostCPAdvisor() - 1);
  });
  auto appoint = Make<TAdvisorSetEvent>();
  appoint->SetAdvisor("mira");
  EXPECT_EQ(Check(*appoint), "This advisor is not available.\r" + kNoCommands);
  Change([&](TGameData& AGame) { AGame.SetIsAdvisorEnabled(mira, true); });
  EXPECT_EQ(Check(*appoint), kNoCommands);
  // A name that the scenario does not know must end in the same refusal as a disabled advisor, not
  // in an exception, and the shortage of points is still listed after it.
  appoint->SetAdvisor("nobody");
  EXPECT_EQ(Check(*appoint), "This advisor is not available.\r" + kNoCommands) << "an advisor the scenario lacks";
}

TEST_F(UserActionTest, AppointingTakesThePriceOfTheAdvisorInOffice) {
  std::int32_t price = 0;
  Change([&](TGameData& AGame) {
    AGame.SetIsAdvisorEnabled(TGameEngine::RunningScenario().GetAdvisorByName("hale"), true);
    // Read before the appointment: the price is asked of the fraction as it stands with its
    // present advisor, and says nothing about the one to be appointed.
    price = Wardens()->GetCostCPAdvisor();
  });
  ASSERT_EQ(price, 2) << "the sample's base price, no bonus";
  auto appoint = Make<TAdvisorSetEvent>();
  appoint->SetAdvisor("hale");
  Apply(std::move(appoint));
  EXPECT_EQ(Wardens()->Advisor()->Identificator(), "hale");
  EXPECT_EQ(Last<TAdvisorSetEvent>()->GetMessage(), "takes Quartermaster Hale as advisor.");
  // 10 points at the start minus the price of 2.
  EXPECT_EQ(Wardens()->GetResources(R::frCommands), 8);
}

// --- re-equipping ------------------------------------------------------------------------

TEST_F(UserActionTest, ReequippingARankWithoutUnitsCostsOnePointAndStillSetsThePicture) {
  // Exactly one point, so the test would be refused if the minimum price were higher, and would
  // keep the point if an empty rank were free.
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, 1); });
  auto rearm = Make<TRearmEvent>();
  rearm->SetUnitType(trVeteran);
  rearm->SetArmor("paddedcoat");
  rearm->SetWeapon("pipegun");
  rearm->SetFace("gfx\\units\\new.png");
  Apply(std::move(rearm));
  EXPECT_EQ(Wardens()->GetResources(R::frCommands), 0);
  EXPECT_EQ(Wardens()->UnitTemplates(trVeteran).Image, "gfx\\units\\new.png");
  EXPECT_EQ(Wardens()->UnitTemplates(trVeteran).Weapon, "pipegun");
  EXPECT_EQ(Wardens()->GetStock("carbine"), 0) << "no old weapon came back";
  EXPECT_EQ(Last<TRearmEvent>()->UnitCount(), 0);
  EXPECT_EQ(Last<TRearmEvent>()->Cost(), 1);
  EXPECT_EQ(Last<TRearmEvent>()->GetMessage(), "rearms the troops.");
}

// Counts units over all zones of the fraction: 2 novices in the main zone and 1 in its last zone
// make 3, and the 7 of the drifters stay out. So 3 carbines and 3 of the 4 vests leave the stock,
// 3 pipe guns and 3 coats come back, and 3 points are paid, leaving 7.
TEST_F(UserActionTest, ReequippingSwapsTheGoodsOfEveryUnitOfTheRank) {
  Change([&](TGameData& AGame) {
    MainZone()->UpdateTroops(trNovice, 2);
    Wardens()->Zone(Wardens()->ZonesCount() - 1)->UpdateTroops(trNovice, 1);
    AGame.GetFractionData(kDrifters)->MainZone()->UpdateTroops(trNovice, 7);  // not the wardens'
    Wardens()->AddStock("carbine", 3);
    Wardens()->AddStock("scalevest", 4);
  });
  // Makes sure the wardens really have a second zone; with a single one the test would no longer
  // show that units in different zones are added together.
  ASSERT_GT(Wardens()->ZonesCount(), 1);
  auto rearm = Make<TRearmEvent>();
  rearm->SetUnitType(trNovice);
  rearm->SetArmor("scalevest");
  rearm->SetWeapon("carbine");
  // Setting an empty picture is a real change, in contrast to an empty weapon or armour, which
  // means that the present one is kept.
  rearm->SetFace("");
  Apply(std::move(rearm));
  EXPECT_EQ(Wardens()->GetStock("carbine"), 0);
  EXPECT_EQ(Wardens()->GetStock("scalevest"), 1);
  EXPECT_EQ(Wardens()->GetStock("pipegun"), 3);
  EXPECT_EQ(Wardens()->GetStock("paddedcoat"), 3);
  EXPECT_EQ(Wardens()->UnitTemplates(trNovice).Weapon, "carbine");
  EXPECT_EQ(Wardens()->UnitTemplates(trNovice).Armor, "scalevest");
  EXPECT_EQ(Wardens()->UnitTemplates(trNovice).Image, "") << "an empty picture is set too";
  EXPECT_EQ(Wardens()->GetResources(R::frCommands), 7);
}

// Armour is never set on this event, so the vests are neither taken from stock nor returned to it.
// The weapon alone is swapped: 2 pipe guns go out to the 2 troopers and their 2 carbines come
// back.
TEST_F(UserActionTest, ReequippingKeepsWhatIsLeftEmpty) {
  Change([&](TGameData&) {
    MainZone()->UpdateTroops(trSkilled, 2);
    Wardens()->AddStock("pipegun", 2);
  });
  auto rearm = Make<TRearmEvent>();
  rearm->SetUnitType(trSkilled);
  rearm->SetWeapon("pipegun");
  Apply(std::move(rearm));
  EXPECT_EQ(Wardens()->UnitTemplates(trSkilled).Armor, "scalevest");
  EXPECT_EQ(Wardens()->GetStock("scalevest"), 0);
  EXPECT_EQ(Wardens()->GetStock("carbine"), 2);
}

// Three novices need 3 of each new good. The first check has 3 vests but only 2 carbines and 1 of
// the 2 points, so it names the points and the weapon.
TEST_F(UserActionTest, ReequippingIsRefusedForPointsArmourAndWeaponInOrder) {
  Change([&](TGameData&) {
    MainZone()->UpdateTroops(trNovice, 3);
    Wardens()->AddUpgrade("rearmminus50");  // 3 units cost Round(1.5) = 2 points
    Wardens()->SetResources(R::frCommands, 1);
    Wardens()->AddStock("carbine", 2);
    Wardens()->AddStock("scalevest", 3);
  });
  auto rearm = Make<TRearmEvent>();
  rearm->SetUnitType(trNovice);
  rearm->SetArmor("scalevest");
  rearm->SetWeapon("carbine");
  EXPECT_EQ(Check(*rearm), kNoCommands + "\rNot enough: Carbine.");
  // The check fills in the cost and the unit count, which can be read even though the action was
  // refused.
  EXPECT_EQ(rearm->Cost(), 2);
  EXPECT_EQ(rearm->UnitCount(), 3);
  // This is the kit the novices already wear. It is demanded from stock all the same, since the
  // goods to be returned do not count towards the need. With 2 points available the two goods
  // remain, armour named before weapon.
  rearm->SetWeapon("pipegun");
  rearm->SetArmor("paddedcoat");
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, 2); });
  EXPECT_EQ(Check(*rearm), "Not enough: Padded coat.\rNot enough: Pipe gun.");
}

class RearmDisabledTest : public UserActionTest {
protected:
  // Set in the constructor so that the key reaches settings.ini before the game is loaded from it.
  RearmDisabledTest() { FSettings = {{"RearmRule", "0"}}; }
};

// There are no command points and no vests in stock either, yet neither is mentioned: the
// scenario's ban ends the check before the other reasons are collected.
TEST_F(RearmDisabledTest, AScenarioWithoutRearmingRefusesWithThatReasonAlone) {
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, 0); });
  auto rearm = Make<TRearmEvent>();
  rearm->SetUnitType(trNovice);
  rearm->SetArmor("scalevest");
  EXPECT_EQ(Check(*rearm), "Rearming is not possible in this scenario.");
}

// --- upgrades ----------------------------------------------------------------------------

TEST_F(UserActionTest, AnUpgradeNeedsItsParentMoneyAndCommandPoints) {
  // Everything is missing at once, with money and points each one short of the price of 250 and 4,
  // which fixes the order parent, money, points.
  Change([&](TGameData&) {
    Wardens()->SetResources(R::frMoney, 249);
    Wardens()->SetResources(R::frCommands, 3);
  });
  auto buy = Make<TTechnologyUpgrade>();
  buy->SetTech("fieldradio");
  EXPECT_EQ(Check(*buy), "This needs another upgrade first.\r" + kNoMoney + "\r" + kNoCommands);
  // Grants the parent directly and sets the exact price. The event refused above is used again, so
  // a refusal must leave it fit to be applied later.
  Change([&](TGameData&) {
    Wardens()->AddUpgrade("scouting");
    Wardens()->SetResources(R::frMoney, 250);
    Wardens()->SetResources(R::frCommands, 4);
  });
  Apply(std::move(buy));
  EXPECT_TRUE(Wardens()->HasUpgrade("fieldradio"));
  EXPECT_EQ(Wardens()->GetResources(R::frMoney), 0);
  EXPECT_EQ(Wardens()->GetResources(R::frCommands), 0);
}

// --- rules -------------------------------------------------------------------------------

struct TRuleCase {
  // Rule is the running number carried by the event; Level and Branch are the pair it must resolve
  // to.
  std::int32_t Rule, Level, Branch;
};

// Rules are numbered through the levels, five branches to a level: level is (number - 1) / 5 + 1
// and branch is (number - 1) % 5 + 1. For 15 that gives 14 / 5 + 1 = 3 and 14 % 5 + 1 = 5. The
// cases sit at the edges, where an error of one would show first.
TEST_F(UserActionTest, ARuleNumberNamesItsLevelAndBranch) {
  const TRuleCase cases[] = {{1, 1, 1}, {5, 1, 5}, {6, 2, 1}, {7, 2, 2}, {15, 3, 5}, {16, 4, 1}, {20, 4, 5}};
  for (const TRuleCase& c : cases) {
    auto rule = Make<TFractionRules>();
    rule->SetRule(c.Rule);
    EXPECT_EQ(rule->Level(), c.Level) << c.Rule;
    EXPECT_EQ(rule->Branch(), c.Branch) << c.Rule;
  }
}

// One branch is in force per level, so adopting rule 9 replaces branch 3 of level 2 by branch 4.
// The price is 3 points: 2 are refused and 3 leave nothing.
TEST_F(UserActionTest, TheRuleInForceIsRefusedAnotherBranchOfItsLevelPasses) {
  Change([&](TGameData&) {
    Wardens()->SetRule(2, 3);
    Wardens()->SetResources(R::frCommands, 2);
  });
  auto same = Make<TFractionRules>();
  same->SetRule(8);  // level 2, branch 3
  EXPECT_EQ(Check(*same), "This doctrine is already in force.\r" + kNoCommands);
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, 3); });
  auto other = Make<TFractionRules>();
  other->SetRule(9);  // level 2, branch 4
  Apply(std::move(other));
  EXPECT_EQ(Wardens()->Rules(2), 4);
  EXPECT_EQ(Last<TFractionRules>()->GetMessage(), "adopts the doctrine Caravan guard.");
  EXPECT_EQ(Wardens()->GetResources(R::frCommands), 0);
}

// --- the workshop ------------------------------------------------------------------------

// Orders cost 2 command points and 1.5 times the second input's cost per item; a workshop
// reworks 2 items a round.
class WorkshopTest : public UserActionTest {
protected:
  WorkshopTest() { FSettings = {{"BasedCostForUpgradeAmmo-Comands", "2"}, {"BasedCostForUpgradeAmmo-Money", "1.5"}}; }
  // Finds a receipt that needs a building, then removes that building and the round's count from
  // the wardens, so that a test has exactly the workshops it builds itself.
  void SetUp() override {
    UserActionTest::SetUp();
    const TScenarioInfo& scenario = TGameEngine::RunningScenario();
    // The loop does not stop at the first match, so the last receipt with a required building is
    // used. The amounts in the tests hold for that one; another such receipt added later in the
    // list would change them.
    for (std::int32_t i = 0; i < scenario.Receipts().Count(); ++i)
      if (!scenario.Receipts()[i]->RequiredBuildings().empty()) FReceipt = scenario.Receipts()[i];
    ASSERT_TRUE(FReceipt) << "the sample's scrap receipt";
    FWorkshop = FReceipt->RequiredBuildings()[0];
    Change([&](TGameData&) {
      for (std::int32_t i = 0; i < Wardens()->ZonesCount(); ++i)
        if (Wardens()->Zone(i)->HasBuilding(FWorkshop)) Wardens()->Zone(i)->DestroyBuild(FWorkshop);
      Wardens()->SetProcessedItemCount(0);
    });
    // Confirms that no zone still provides a workshop. A leftover one would raise the capacity and
    // hide the refusals for capacity and building.
    ASSERT_EQ(Wardens()->WorkShopCount(), 0);
  }
  // An order of the scrap receipt: 4 scrap metal and 1 brood gland (cost 40) give 8 supplies.
  std::unique_ptr<TUpgradeItemEvent> Order(std::int32_t ACount) {
    // Builds the order without checking it, so a count of zero or less can be passed in to test
    // its refusal.
    auto order = Make<TUpgradeItemEvent>();
    order->SetReceipt(FReceipt);
    order->SetProcessedCount(ACount);
    return order;
  }
  // Points into the running scenario's list of receipts and is not owned by the fixture.
  const TReceipt* FReceipt = nullptr;
  const TBuildInfo* FWorkshop = nullptr;
};

struct TWorkshopCase {
  const char* Name;
  std::int32_t Count, Commands, Money;
  bool Workshop;
  // DoneThisRound is the number of items already reworked and eats into the capacity; Scrap and
  // Glands are the amounts put in stock.
  std::int32_t DoneThisRound, Scrap, Glands;
  std::string Refusal;
};

class WorkshopOrderTest : public WorkshopTest, public testing::WithParamInterface<TWorkshopCase> {};

// The reasons come in the order command points, money, capacity, building, inputs. The 2 points
// are paid once per order and not per item, while money is 1.5 * 40 = 60 for each item, so two
// items cost 120 and 59 is one too little for a single one.
TEST_P(WorkshopOrderTest, RefusesWithEveryReasonInOrder) {
  const TWorkshopCase& c = GetParam();
  Change([&](TGameData&) {
    if (c.Workshop) MainZone()->MakeBuild(FWorkshop);
    Wardens()->SetProcessedItemCount(c.DoneThisRound);
    Wardens()->SetResources(R::frCommands, c.Commands);
    Wardens()->SetResources(R::frMoney, c.Money);
    Wardens()->AddStock("scrap", c.Scrap);
    Wardens()->AddStock("lowparts", c.Glands);
  });
  auto order = Order(c.Count);
  EXPECT_EQ(Check(*order), c.Refusal);
}

// Also what an order gets when no workshop exists, because the capacity is then zero; the missing
// building is named as a further reason.
const std::string kOverCapacity = "The workshops cannot rework that many items this round.";

// With one item done, an order for two would make three against a capacity of two. For counts of 0
// and -1 the request to choose a number stands alone, although the stock holds none of the inputs.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkshopOrderTest,
    testing::Values(
        TWorkshopCase{"Allowed", 2, 2, 120, true, 0, 8, 2, ""},
        TWorkshopCase{"OverTheRoundsCapacityWithEveryGood", 2, 2, 120, true, 1, 8, 2, kOverCapacity},
        TWorkshopCase{"EverythingLacking", 1, 1, 59, false, 0, 3, 0,
                      kNoCommands + "\r" + kNoMoney + "\r" + kOverCapacity +
                          "\rNo zone of yours has the building Workshop.\rNot enough: Scrap metal.\rNot enough: Brood glands."},
        TWorkshopCase{"NoItems", 0, 2, 0, true, 0, 0, 0, "Choose how many items to rework."},
        TWorkshopCase{"FewerThanNoItems", -1, 2, 0, true, 0, 0, 0, "Choose how many items to rework."}),
    [](const testing::TestParamInfo<TWorkshopCase>& AInfo) { return std::string(AInfo.param.Name); });

// Two items use 2 * 4 = 8 of the 9 scrap and both glands, give 2 * 8 = 16 supplies, and cost 2
// points and 120 of the 190 money.
TEST_F(WorkshopTest, AnOrderTurnsTheInputsIntoTheResultAndUsesTheRoundsCapacity) {
  Change([&](TGameData&) {
    MainZone()->MakeBuild(FWorkshop);
    Wardens()->SetResources(R::frMoney, 190);
    Wardens()->AddStock("scrap", 9);
    Wardens()->AddStock("lowparts", 2);
  });
  Apply(Order(2));
  EXPECT_EQ(Wardens()->GetStock("scrap"), 1);
  EXPECT_EQ(Wardens()->GetStock("lowparts"), 0);
  EXPECT_EQ(Wardens()->GetStock("supplies"), 16);
  EXPECT_EQ(Wardens()->ProcessedItemCount(), 2);
  EXPECT_EQ(Wardens()->GetResources(R::frCommands), 8);
  EXPECT_EQ(Wardens()->GetResources(R::frMoney), 70);
  // Brings the scrap back to 4, enough for one more item, so that of the inputs only the glands
  // are missing in the second check.
  Change([&](TGameData&) { Wardens()->AddStock("scrap", 3); });
  EXPECT_EQ(Check(*Order(1)), kOverCapacity + "\rNot enough: Brood glands.") << "the round's capacity is used up";
}

// The order is sent unapplied. The receipt is compared by address: reading must find the
// scenario's own object again and not make a copy of it.
TEST_F(WorkshopTest, TheOrderKeepsItsCountAndReceiptThroughTheStream) {
  for (const bool binary : {true, false}) {
    auto order = Order(3);
    auto read = RoundTrip(binary ? "binary" : "ini", *order);
    auto* copy = dynamic_cast<TUpgradeItemEvent*>(read.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->ProcessedCount(), 3);
    EXPECT_EQ(copy->Receipt(), FReceipt);
    EXPECT_FALSE(copy->NeedAddToLog());
  }
}

// --- traders -----------------------------------------------------------------------------

// A trader of the test: buys food at 0.3 (5 * 0.3 in single precision is just above 1.5, in
// double just below) and sells it at 2.5; buys no scrip; one that asks 2 command points and is always reached, one
// that never is, one that needs a zone of the drifters.
class TraderTest : public UserActionTest {
protected:
  // Coefficients are set per category of goods, Provision for food and Currency for money, and
  // False in place of a number means that the trader does not deal in that category. Chance 100
  // and 0 make the outcome of a contact certain, so no test depends on the random seed.
  TraderTest() {
    FTraderKeys = {{"Pedlar", "SortOrder", "3"},        {"Pedlar", "Coef-Buy-Provision", "0.3"},
                   {"Pedlar", "Coef-Sell-Provision", "2.5"}, {"Pedlar", "Coef-Buy-Currency", "False"},
                   {"Pedlar", "Coef-Sell-Currency", "False"}, {"Pedlar", "Cost", "2"},
                   {"Pedlar", "Chance", "100"},           {"Unlucky", "SortOrder", "4"},
                   {"Unlucky", "Chance", "0"},            {"Unlucky", "Cost", "1"},
                   {"Faraway", "SortOrder", "5"},         {"Faraway", "Cost", "3"}};
  }
  // Besides the coefficients a trader needs an entry for the good itself, which is added here for
  // food once the base has written its own files.
  void PrepareScenario() override {
    UserActionTest::PrepareScenario();
    SetKey(Scenario("tradergoods.ini"), "food", "Pedlar", "True");
  }
  void SetUp() override {
    UserActionTest::SetUp();
    // From here on Make and the stream reader produce TTestConnect wherever the base contact is
    // asked for. It has to be done before the first contact is made.
    GetEventFactory().OverrideEvent<TConnectWithTraderBase, TTestConnect>();
    Change([&](TGameData&) { Wardens()->AddStock("food", 20); });
  }
  // The wardens meet ATrader, as the market needs before a trade; the command points it took
  // are given back.
  void Meet(const std::string& ATrader = "Pedlar") {
    // Remembered before the contact and put back after it, so trade tests can count from the same
    // points as if no meeting had taken place.
    const std::int32_t commands = Resource(kWardens, R::frCommands);
    auto contact = Make<TConnectWithTraderBase>();
    contact->SetTrader(ATrader);
    contact->SetZone(MainZone());
    Apply(std::move(contact));
    SetResource(kWardens, R::frCommands, commands);
  }
  // AIsBuy is seen from the fraction: true means that it buys from the trader. The price is not
  // set here; it is worked out by CalcCost, by the check or on reading from a stream.
  std::unique_ptr<TTradeEvent> Trade(const std::string& AGood, std::int32_t ACount, bool AIsBuy,
                                     const std::string& ATrader = "Pedlar") {
    auto trade = Make<TTradeEvent>();
    trade->SetTrader(ATrader);
    trade->SetNameResOrGood(AGood);
    trade->SetCount(ACount);
    trade->SetIsBuy(AIsBuy);
    return trade;
  }

  // What a screen installs for the contact.
  class TTestConnect : public TConnectWithTraderBase {
    TV_EVENT_CLASS(TTestConnect, TConnectWithTraderBase)

  public:
    std::string GetMessage() const override { return "contacts"; }
  };
};

struct TPriceCase {
  const char* Name;
  std::string Trader, Good;
  bool IsBuy;
  // Price is the expected total for all Count items, not the price of one.
  std::int32_t Count, Price;
};

class TradePriceTest : public TraderTest, public testing::WithParamInterface<TPriceCase> {};

// The price of one item is rounded first and multiplied afterwards. Buying 3 food at 12.5 gives 12
// * 3 = 36, where rounding the total of 37.5 would give 38. No meeting is needed for this, as
// CalcCost only prices the trade.
TEST_P(TradePriceTest, IsTheRoundedUnitPriceTimesTheCount) {
  const TPriceCase& c = GetParam();
  auto trade = Trade(c.Good, c.Count, c.IsBuy, c.Trader);
  {
    TLobbyReadLock lock(Lobby());
    trade->CalcCost();
  }
  EXPECT_EQ(trade->Cost(), c.Price);
}

// The coefficients are named from the trader's side: a fraction that buys pays the trader's sell
// coefficient, 5 * 2.5 = 12.5 for the Pedlar, and one that sells gets the buy coefficient. Doing
// the product in double would turn 1.5 into slightly less, round it to 1 and make the first case 4
// instead of 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, TradePriceTest,
    testing::Values(TPriceCase{"SellingInSinglePrecision", "Pedlar", "food", false, 4, 8},  // 1.50000006 -> 2
                    TPriceCase{"BuyingRoundsHalvesToEven", "Pedlar", "food", true, 3, 36},    // 12.5 -> 12
                    TPriceCase{"BuyingAtTheSellCoefficient", "OtherGroup", "food", true, 10, 80},  // 7.5 -> 8
                    TPriceCase{"SellingAtTheBuyCoefficient", "OtherGroup", "food", false, 10, 30},
                    TPriceCase{"ARefusedCategoryIsFree", "Pedlar", "money", true, 5, 0}),
    [](const testing::TestParamInfo<TPriceCase>& AInfo) { return std::string(AInfo.param.Name); });

struct TTradeRefusalCase {
  const char* Name;
  std::string Good;
  std::int32_t Count;
  bool IsBuy;
  std::int32_t Money;
  std::string Refusal;
};

class TradeRefusalTest : public TraderTest, public testing::WithParamInterface<TTradeRefusalCase> {};

// The meeting comes first, since a trade needs it, and the money is set after it so that the
// case's exact amount is in force at the check.
TEST_P(TradeRefusalTest, NamesWhatIsWrong) {
  const TTradeRefusalCase& c = GetParam();
  Meet();
  Change([&](TGameData&) { Wardens()->SetResources(R::frMoney, c.Money); });
  auto trade = Trade(c.Good, c.Count, c.IsBuy);
  EXPECT_EQ(Check(*trade), c.Refusal);
}

// Covers more than a bad count: a category the trader refuses and an unknown good end in this text
// too, as the cases below show.
const std::string kChooseCount = "Choose how many to trade.";

// Four food cost 4 * 12 = 48, so 47 is short, and 21 is one more than the 20 in stock. Selling 20
// brings 40, and 2147483610 + 40 is 3 above the largest 32-bit value. Buying 2000000000 at 12
// already overflows in the price, and that must be reported as too big a sum, not as a wrapped
// number.
INSTANTIATE_TEST_SUITE_P(
    Cases, TradeRefusalTest,
    testing::Values(TTradeRefusalCase{"Allowed", "food", 4, true, 48, ""},
                    TTradeRefusalCase{"NothingToTradeAlone", "food", 0, true, 0, kChooseCount},
                    TTradeRefusalCase{"FewerThanNothing", "food", -2, false, 0, kChooseCount},
                    TTradeRefusalCase{"MoneyShort", "food", 4, true, 47, kNoMoney},
                    TTradeRefusalCase{"StockShort", "food", 21, false, 0, "Not enough: Food."},
                    TTradeRefusalCase{"ASaleOverflowingTheMoney", "food", 20, false, 2147483610, kTooBigSum},
                    TTradeRefusalCase{"APriceOverflowing32Bits", "food", 2000000000, true, 1000, kTooBigSum},
                    TTradeRefusalCase{"ACategoryTheTraderRefuses", "money", 5, true, 1000, kChooseCount},
                    TTradeRefusalCase{"AnUnknownGood", "nothing", 5, true, 1000, kChooseCount}),
    [](const testing::TestParamInfo<TTradeRefusalCase>& AInfo) { return std::string(AInfo.param.Name); });

// One meeting serves both trades. Buying 3 takes 36 of the 100 money and raises food from 20 to
// 23; selling 4 then adds 8 to the remaining 64 and leaves 19.
TEST_F(TraderTest, BuyingAndSellingMoveTheGoodsAndTheMoney) {
  Meet();
  Change([&](TGameData&) { Wardens()->SetResources(R::frMoney, 100); });
  Apply(Trade("food", 3, true));
  EXPECT_EQ(Wardens()->GetStock("food"), 23);
  EXPECT_EQ(Wardens()->GetResources(R::frMoney), 64);
  EXPECT_EQ(Last<TTradeEvent>()->GetMessage(), "You bought Food: 3 for 36.");
  EXPECT_EQ(Last<TTradeEvent>()->GetColor(), 0xFFFFFF);
  Apply(Trade("food", 4, false));
  EXPECT_EQ(Wardens()->GetStock("food"), 19);
  EXPECT_EQ(Wardens()->GetResources(R::frMoney), 72);
  EXPECT_EQ(Last<TTradeEvent>()->GetMessage(), "You sold Food: 4 for 8.");
}

// The same trade is worded differently by creator: the active player is addressed with "You",
// another fraction gets a plain third-person line in a dimmer colour and at detail level 4.
TEST_F(TraderTest, AnotherFractionsTradeReadsAsTheGameLogsLine) {
  auto buy = Trade("food", 3, true);
  buy->SetEventCreator(Game().GetFractionData(kDrifters));
  auto sell = Trade("food", 4, false);
  sell->SetEventCreator(Game().GetFractionData(kDrifters));
  TLobbyReadLock lock(Lobby());
  // These trades are never applied or checked, so their prices must be calculated by hand before
  // the message can show them.
  buy->CalcCost();
  sell->CalcCost();
  EXPECT_EQ(buy->GetMessage(), "buys Food: 3 for 36.");
  EXPECT_EQ(sell->GetMessage(), "sells Food: 4 for 8.");
  EXPECT_EQ(sell->GetColor(), 0xD3D3D3);
  EXPECT_EQ(sell->GetDetailLevel(), 4);
}

// CalcCost is not called on the original, so the 8 found in the copy must have been worked out
// while reading: 4 items at the rounded price of 2.
TEST_F(TraderTest, TheTradeTravelsWithoutItsPriceAndRecomputesIt) {
  for (const bool binary : {true, false}) {
    auto trade = Trade("food", 4, false);
    auto read = RoundTrip(binary ? "binary" : "ini", *trade);
    auto* copy = dynamic_cast<TTradeEvent*>(read.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->NameResOrGood(), "food");
    EXPECT_EQ(copy->Trader(), "Pedlar");
    EXPECT_EQ(copy->Count(), 4);
    EXPECT_FALSE(copy->IsBuy());
    EXPECT_EQ(copy->Cost(), 8);
  }
}

struct TContactCase {
  const char* Name;
  std::string Trader;
  // ConditionsMet says whether the trader could be reached at all; Lucky is the result of the
  // draw, which happens only after that.
  bool ConditionsMet, Lucky;
  std::int32_t CommandsLeft;
};

class TraderContactTest : public TraderTest, public testing::WithParamInterface<TContactCase> {};

// Reaching and luck are separate steps. Being reached costs the trader's points even if the draw
// fails, while an unreachable trader costs nothing and leaves the random seed untouched.
TEST_P(TraderContactTest, PaysAndDrawsOnlyWhenTheTraderIsReachable) {
  const TContactCase& c = GetParam();
  TZoneData* need = Game().GetFractionData(kDrifters)->MainZone();
  // The number of the needed zone is known only once the game exists, so this key cannot be part
  // of FTraderKeys.
  SetKey(Scenario("traders.ini"), "Faraway", "Need", std::to_string(need->ZoneIndex()));
  // The file may already have been read into the cache, and without this the new Need key would go
  // unnoticed.
  RemoveCache(":active:\\traders.ini");
  std::int32_t seed = 0;
  {
    TLobbyReadLock lock(Lobby());
    seed = Lobby().RandomSeed();
  }
  auto contact = Make<TConnectWithTraderBase>();
  ASSERT_TRUE(dynamic_cast<TTestConnect*>(contact.get())) << "the installed display subclass";
  contact->SetTrader(c.Trader);
  // The contact takes place in a zone of the drifters, which is why they are expected below as the
  // trader's fraction, although the wardens make the contact.
  contact->SetZone(need);
  Apply(std::move(contact));
  auto* applied = Last<TConnectWithTraderBase>();
  ASSERT_TRUE(applied);
  EXPECT_EQ(applied->IsConditionsMet(), c.ConditionsMet);
  EXPECT_EQ(applied->IsLucky(), c.Lucky);
  EXPECT_EQ(applied->FractionOfTrader(), Game().GetFractionData(kDrifters));
  EXPECT_EQ(Wardens()->GetResources(R::frCommands), c.CommandsLeft);
  EXPECT_EQ(Lobby().RandomSeed() != seed, c.ConditionsMet) << "a draw only for a reached trader";
  EXPECT_FALSE(applied->NeedAddToLog());
}

// From 10 points the Pedlar takes 2 and leaves 8, and the Unlucky takes 1 despite its chance of 0.
// Faraway needs a zone that the wardens do not own, so its 3 points are not taken.
INSTANTIATE_TEST_SUITE_P(Cases, TraderContactTest,
                         testing::Values(TContactCase{"Reached", "Pedlar", true, true, 8},
                                         TContactCase{"ReachedWithoutLuck", "Unlucky", true, false, 9},
                                         TContactCase{"NeedZoneOfAnother", "Faraway", false, false, 10}),
                         [](const testing::TestParamInfo<TContactCase>& AInfo) { return std::string(AInfo.param.Name); });

// Applies three actions, saves the history to memory and loads it again. The contact has to come
// before the trade, which depends on it.
TEST_F(TraderTest, ASavedHistoryKeepsTheAppliedActionsWithTheirOutcomes) {
  Change([&](TGameData&) {
    Wardens()->SetIdeologyPercent("freedom", 40);
    Wardens()->SetResources(R::frCommands, 100);
  });
  auto change = Make<TIdeologySetEvent>();
  change->SetIdeology("freedom");
  Apply(std::move(change));
  auto contact = Make<TConnectWithTraderBase>();
  contact->SetTrader("Pedlar");
  contact->SetZone(MainZone());
  Apply(std::move(contact));
  Apply(Trade("food", 4, false));
  const std::vector<std::string> before = HistoryClasses();
  ASSERT_GE(before.size(), 3u);
  TMemoryResourceWriter writer;
  History().SaveEvents(writer, 0);
  TMemoryStream& bytes = writer.GetMemory();
  TMemoryResourceReader reader(bytes.Memory(), bytes.GetSize());
  // Loading replaces the events in the list and does not append to them; otherwise the comparison
  // of class names below would fail.
  History().LoadEvents(reader);
  EXPECT_EQ(HistoryClasses(), before);
  const std::int32_t count = History().GetCount();
  // Fetched after loading, so these are the events that were read back and not those that were
  // applied. Counted from the end, in the order of the calls to Apply above.
  auto* ideology = dynamic_cast<TIdeologySetEvent*>(History().GetEvent(count - 3));
  auto* reached = dynamic_cast<TConnectWithTraderBase*>(History().GetEvent(count - 2));
  auto* trade = dynamic_cast<TTradeEvent*>(History().GetEvent(count - 1));
  ASSERT_TRUE(ideology && trade && reached);
  EXPECT_EQ(ideology->Cost(), 60);
  EXPECT_EQ(trade->Cost(), 8);
  EXPECT_TRUE(reached->IsLucky());
}

// With one point the Pedlar at 2 is refused and the Unlucky at 1 passes. Its chance of 0 is no
// reason for a refusal, because the draw is made only when the contact is applied.
TEST_F(TraderTest, AContactNeedsTheTradersCommandPoints) {
  Change([&](TGameData&) { Wardens()->SetResources(R::frCommands, 1); });
  auto contact = Make<TConnectWithTraderBase>();
  contact->SetTrader("Pedlar");
  contact->SetZone(MainZone());
  EXPECT_EQ(Check(*contact), kNoCommands);
  contact->SetTrader("Unlucky");
  EXPECT_EQ(Check(*contact), "");
}

// Only an applied contact has an outcome to carry. The trader's fraction is the wardens here,
// because the contact was made in their own zone.
TEST_F(TraderTest, AContactCarriesItsOutcomeThroughTheStream) {
  auto contact = Make<TConnectWithTraderBase>();
  contact->SetTrader("Pedlar");
  contact->SetZone(MainZone());
  Apply(std::move(contact));
  for (const bool binary : {true, false}) {
    auto read = RoundTrip(binary ? "binary" : "ini", *Last<TConnectWithTraderBase>());
    // The cast to the installed subclass shows that reading goes through the factory and does not
    // create the plain base class.
    auto* copy = dynamic_cast<TTestConnect*>(read.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Trader(), "Pedlar");
    EXPECT_EQ(copy->Zone(), MainZone());
    EXPECT_TRUE(copy->IsConditionsMet());
    EXPECT_TRUE(copy->IsLucky());
    EXPECT_EQ(copy->FractionOfTrader(), Wardens());
  }
}

// --- stream forms ------------------------------------------------------------------------

class ActionStreamTest : public UserActionTest, public testing::WithParamInterface<bool> {};

// Sends freshly built, unapplied events through one stream form and compares the fields a request
// consists of. No event is checked, so the ranks and goods named here need not be present in the
// game.
TEST_P(ActionStreamTest, RequestFieldsSurviveTheRoundTrip) {
  const bool binary = GetParam();
  auto buy = InMainZone<TDisbandUnitEvent>(trVeteran);
  auto readBuy = RoundTrip(binary ? "binary" : "ini", *buy);
  auto* disband = dynamic_cast<TDisbandUnitEvent*>(readBuy.get());
  ASSERT_TRUE(disband);
  EXPECT_EQ(disband->Zone(), MainZone());
  EXPECT_EQ(disband->UnitRank(), trVeteran);
  EXPECT_EQ(disband->EventCreator(), Wardens());

  auto rearm = Make<TRearmEvent>();
  rearm->SetUnitType(trMaster);
  rearm->SetArmor("scalevest");
  // An empty weapon has the meaning of keeping the present one, so it must come back as empty and
  // not as a missing or default value.
  rearm->SetWeapon("");
  rearm->SetFace("gfx\\face.png");
  auto readRearm = RoundTrip(binary ? "binary" : "ini", *rearm);
  auto* rearmed = dynamic_cast<TRearmEvent*>(readRearm.get());
  ASSERT_TRUE(rearmed);
  EXPECT_EQ(rearmed->UnitType(), trMaster);
  EXPECT_EQ(rearmed->Armor(), "scalevest");
  EXPECT_EQ(rearmed->Weapon(), "");
  EXPECT_EQ(rearmed->Face(), "gfx\\face.png");

  auto advisor = Make<TAdvisorSetEvent>();
  advisor->SetAdvisor("mira");
  auto readAdvisor = RoundTrip(binary ? "binary" : "ini", *advisor);
  ASSERT_TRUE(dynamic_cast<TAdvisorSetEvent*>(readAdvisor.get()));
  EXPECT_EQ(dynamic_cast<TAdvisorSetEvent*>(readAdvisor.get())->Advisor(), "mira");

  auto tech = Make<TTechnologyUpgrade>();
  tech->SetTech("scouting");
  auto readTech = RoundTrip(binary ? "binary" : "ini", *tech);
  ASSERT_TRUE(dynamic_cast<TTechnologyUpgrade*>(readTech.get()));
  EXPECT_EQ(dynamic_cast<TTechnologyUpgrade*>(readTech.get())->Tech(), "scouting");

  auto rule = Make<TFractionRules>();
  // Must lie between 1 and 20, since a number outside that range is refused on reading.
  rule->SetRule(17);
  auto readRule = RoundTrip(binary ? "binary" : "ini", *rule);
  ASSERT_TRUE(dynamic_cast<TFractionRules*>(readRule.get()));
  EXPECT_EQ(dynamic_cast<TFractionRules*>(readRule.get())->Rule(), 17);
}

// An applied event must keep the result it had, or the history would change with the game. An
// unapplied one must be priced by the state found on reading. The game is therefore changed
// between writing and applying to tell the two apart.
TEST_P(ActionStreamTest, AppliedActionsCarryTheirResultsAndUnappliedOnesRecompute) {
  const bool binary = GetParam();
  Change([&](TGameData&) {
    Wardens()->SetIdeologyPercent("freedom", 40);
    Wardens()->SetResources(R::frCommands, 100);
  });
  auto change = Make<TIdeologySetEvent>();
  change->SetIdeology("freedom");
  Apply(std::move(change));
  // The share now is another; the applied event keeps the price it was applied at.
  Change([&](TGameData&) { Wardens()->SetIdeologyPercent("freedom", 90); });
  auto read = RoundTrip(binary ? "binary" : "ini", *Last<TIdeologySetEvent>());
  auto* applied = dynamic_cast<TIdeologySetEvent*>(read.get());
  ASSERT_TRUE(applied);
  EXPECT_TRUE(applied->ProcessedEvent());
  EXPECT_EQ(applied->Cost(), 60);

  // The share is 90 by now, so a new request costs 10 where the applied one stays at 60.
  auto fresh = Make<TIdeologySetEvent>();
  fresh->SetIdeology("freedom");
  auto readFresh = RoundTrip(binary ? "binary" : "ini", *fresh);
  ASSERT_TRUE(dynamic_cast<TIdeologySetEvent*>(readFresh.get()));
  EXPECT_EQ(dynamic_cast<TIdeologySetEvent*>(readFresh.get())->Cost(), 10) << "recomputed on reading";

  // Applying without weapon, armour or picture still counts the units, 4 at one point each. The
  // troops are then increased, and the copy must go on reporting 4.
  Change([&](TGameData&) { MainZone()->UpdateTroops(trSkilled, 4); });
  auto rearm = Make<TRearmEvent>();
  rearm->SetUnitType(trSkilled);
  Apply(std::move(rearm));
  Change([&](TGameData&) { MainZone()->UpdateTroops(trSkilled, 5); });
  auto readRearm = RoundTrip(binary ? "binary" : "ini", *Last<TRearmEvent>());
  auto* rearmed = dynamic_cast<TRearmEvent*>(readRearm.get());
  ASSERT_TRUE(rearmed);
  EXPECT_EQ(rearmed->UnitCount(), 4);
  EXPECT_EQ(rearmed->Cost(), 4);
}

// Runs both tests above once for each stream form, so a field added to an action has to be handled
// in both of them.
INSTANTIATE_TEST_SUITE_P(Forms, ActionStreamTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& AInfo) { return AInfo.param ? "Binary" : "Ini"; });

// Four levels of five branches allow 1 to 20, and 0 and 21 lie just outside. SetRule itself
// accepts any number; the range is enforced when the event passes through the stream.
TEST_F(UserActionTest, ARuleNumberOutsideTheTableIsRefusedOnReading) {
  for (const std::int32_t number : {0, 21, -4}) {
    auto rule = Make<TFractionRules>();
    rule->SetRule(number);
    EXPECT_THROW(RoundTrip("binary", *rule), ERangeError) << number;
  }
}

// Compares class objects by address. A base that was never registered, or one replaced by a
// subclass, would not return itself and is named in the failure text.
TEST_F(UserActionTest, TheModuleRegistersEveryActionBase) {
  for (const TEventClass* action :
       {&TAdvisorSetEvent::ClassType(), &TIdeologySetEvent::ClassType(), &TBuyUnitEvent::ClassType(),
        &TDisbandUnitEvent::ClassType(), &TTradeEvent::ClassType(), &TRearmEvent::ClassType(), &TTechnologyUpgrade::ClassType(),
        &TFractionRules::ClassType(), &TUpgradeItemEvent::ClassType()})
    EXPECT_EQ(GetEventFactory().InstalledClass(*action), action) << action->ClassName();
}

}  // namespace

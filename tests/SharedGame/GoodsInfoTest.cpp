/*
 * Checks how goods, upgrades and receipts are read from ini files, ordered, indexed and looked up.
 * The helper functions build ini texts, AddFile lays them in the data folder, and a list loads
 * them through Files(). Goods come first, then buildings, then receipts, since each later list is
 * given the earlier ones to resolve names against. Bad input does not stop a load: it is recorded,
 * and the tests compare the record through TakeErrors. Indexes must depend on the content alone,
 * never on the order in which files are listed.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "SharedGame/BuildInfo.h"
#include "SharedGame/GoodsInfo.h"
#include "tests/SharedGame/ScenarioFixture.h"

namespace {

// The text has a single section and AExtra comes last, so extra keys also land in [main].
std::string Good(const std::string& AType, const std::string& ACategory, int ASortOrder, const std::string& AExtra = "") {
  return "[main]\nImg=gfx\\g.png\nCategory=" + ACategory + "\nSortOrder=" + std::to_string(ASortOrder) +
         "\nType=" + AType + "\nCost=10\n" + AExtra;
}
// The four figures after Level all differ, so a getter or a description that mixes two of them up
// fails.
const std::string kWeapon = "Level=1\nPVP=10\nPVM=20\nRange=3\nConsum=1\n";
// Armour has AntiRad and Mass where a weapon has Range and Consum; again no two of these figures
// are equal.
const std::string kArmor = "Level=1\nPVP=4\nPVM=5\nAntiRad=6\nMass=7\n";

// Keeps the list's own order, so that one comparison checks both the content and the sorting.
std::vector<std::string> Identifiers(const TGoodsList& AGoods) {
  std::vector<std::string> names;
  for (const TGoodsInfo* good : AGoods) names.push_back(good->Identificator());
  return names;
}

class GoodsTest : public ScenarioFixture {
protected:
  // Goods whose order is decided at every step: group, category (descending), sort order,
  // and identifiers that tie on everything else, one of them beyond ASCII.
  void AddOrderedGoods() {
    AddFile(":active:\\goods\\zeta.ini", Good("Other", "misc", 1));
    // The literal is split because "c" is a hex digit: written in one piece, the escape would run
    // on into "clair".
    AddFile(":active:\\goods\\\xC3\xA9" "clair.ini", Good("Other", "misc", 1));
    AddFile(":active:\\goods\\Zulu.ini", Good("Other", "misc", 1));
    AddFile(":active:\\goods\\late.ini", Good("Other", "misc", 2));
    AddFile(":active:\\goods\\first.ini", Good("Other", "misc", 1));
    // Its sort order 0 is lower than the rifle's 5, yet the vest comes after the rifle, because
    // the category is compared before the sort order and descending.
    AddFile(":active:\\goods\\vest.ini", Good("Ammunition", "Armor", 0, kArmor));
    AddFile(":active:\\goods\\rifle.ini", Good("Ammunition", "weapon", 5, kWeapon));
    AddFile(":active:\\goods\\money.ini", Good("System", "", 0));
    // A type that is not known puts the good in the group gtUnknown, which sorts ahead of the
    // others.
    AddFile(":active:\\goods\\odd.ini", Good("Junk", "", 0));
    AddFile(":active:\\goods\\food.ini", Good("resource", "", 0));
  }
  // The file manager lists names in lower case; by code point, "éclair" follows every ASCII
  // name, wherever a locale would sort it.
  const std::vector<std::string> kOrder{"odd",  "money", "food", "rifle", "vest",
                                        "first", "zeta", "zulu", "\xC3\xA9" "clair", "late"};
};

TEST_F(GoodsTest, GoodsFollowGroupCategorySortOrderThenFoldedIdentifier) {
  AddOrderedGoods();
  TGoodsList goods;
  goods.Load(Files());
  EXPECT_EQ(Identifiers(goods), kOrder);
  // Both index getters must agree with the good's place in the sorted list.
  for (std::int32_t i = 0; i < goods.Count(); ++i) {
    EXPECT_EQ(goods[i]->Index(), i);
    EXPECT_EQ(goods[i]->ObjectIndex(), i);
  }
  // Names are looked up without regard to letter case.
  EXPECT_EQ(goods.GetGoodsByName("ODD")->Group(), TGoodsGroup::gtUnknown);
  EXPECT_EQ(goods.GetGoodsByName("food")->Group(), TGoodsGroup::gtResources);
  // The unknown type "Junk" is accepted silently; nothing is reported for it.
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// Indexes travel in events and saves: no listing order may change them.
TEST_F(GoodsTest, GoodsIndexesDoNotDependOnTheListingOrder) {
  AddOrderedGoods();
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    // Seed changes the order in which the file manager lists the files. A new list for each seed
    // makes every sort start from that listing and not from an already sorted list.
    Files().Seed = seed;
    TGoodsList goods;
    goods.Load(Files());
    EXPECT_EQ(Identifiers(goods), kOrder) << "seed " << seed;
  }
}

TEST_F(GoodsTest, AmmunitionReadsTheFiguresOfItsCategory) {
  AddFile(":active:\\goods\\rifle.ini", Good("Ammunition", "Weapon", 0, kWeapon));
  // The category is matched without regard to case, so "ARMOR" still reads AntiRad and Mass.
  AddFile(":active:\\goods\\vest.ini", Good("Ammunition", "ARMOR", 0, kArmor));
  // Its category is Weapon but its type is not ammunition, so the lack of figures must not be
  // reported.
  AddFile(":active:\\goods\\scrap.ini", Good("Other", "Weapon", 0));
  // Lacks Range and Consum, the two keys that the check of the errors below expects.
  AddFile(":active:\\goods\\gun.ini", Good("Ammunition", "Weapon", 0, "Level=2\nPVP=1\nPVM=1\n"));
  TGoodsList goods;
  goods.Load(Files());
  const TGoodsInfo& rifle = *goods.GetGoodsByName("rifle");
  // The flag chooses the figure: true gives PVM, 20, and false gives PVP, 10.
  EXPECT_EQ(rifle.GetPVX(true), 20);
  EXPECT_EQ(rifle.GetPVX(false), 10);
  EXPECT_EQ(rifle.Range(), 3);
  EXPECT_EQ(rifle.Consum(), 1);
  const TGoodsInfo& vest = *goods.GetGoodsByName("vest");
  EXPECT_EQ(vest.AntiRad(), 6);
  EXPECT_EQ(vest.Mass(), 7);
  // Range belongs to weapons, so it stays 0 for armour.
  EXPECT_EQ(vest.Range(), 0);
  // Only ammunition reads its figures; a weapon without them is reported.
  EXPECT_EQ(TakeErrors(), MissingKeys(":active:\\goods\\gun.ini", "main", {"Range", "Consum"}));
}

TEST_F(GoodsTest, FullDescriptionAddsTheFiguresOfWeaponsAndArmour) {
  AddFile(":active:\\goods\\rifle.ini", Good("Ammunition", "Weapon", 0, kWeapon));
  AddFile(":active:\\goods\\vest.ini", Good("Ammunition", "Armor", 0, kArmor));
  // Ammunition that is neither weapon nor armour has no text for figures, and with no description
  // laid either its full description is empty.
  AddFile(":active:\\goods\\ammo.ini", Good("Ammunition", "Belts", 0, "Level=1\nPVP=1\nPVM=1\n"));
  AddFile(":active:\\goods\\food.ini", Good("Resource", "Weapon", 0));
  AddText("[Goods.rifle].Desc", "Винтовка");
  AddText("[Common_Strings].WeaponDescriptionShort", "PVP %d, PVM %d, дальность %d, расход %d");
  // A text that does not fit its figures still shows them.
  AddText("[Common_Strings].UniformDescriptionShort", "Броня %s");
  TGoodsList goods;
  goods.Load(Files());
  const struct {
    const char* Good;
    std::string Full;
  } cases[] = {
      {"rifle", "Винтовка\rPVP 10, PVM 20, дальность 3, расход 1"},
      {"vest", KeyShown("[Goods.vest].Desc") + "\rБроня %s 4 5 6 7"},
      {"ammo", ""},
      {"food", KeyShown("[Goods.food].Desc")},
  };
  // A description and its figures are joined by "\r". The vest has no description text, so its key
  // is shown instead, and its format cannot take numbers, so the raw text is followed by 4 5 6 7.
  // Food is no ammunition and gets no figures, although its category is Weapon.
  for (const auto& c : cases) EXPECT_EQ(goods.GetGoodsByName(c.Good)->FullDescription(), c.Full) << c.Good;
  EXPECT_EQ(goods.GetGoodsByName("rifle")->Title(), KeyShown("[Goods.rifle].Name"));
}

TEST_F(GoodsTest, UnknownGoodsGiveTheSharedEmptyGood) {
  TGoodsList goods;
  goods.Load(Files());
  const TGoodsInfo* unknown = goods.GetGoodsByName("nothing");
  // The result is not null but one shared object, so code that must tell an unknown good compares
  // the address; the index 0 is also that of the first real good.
  ASSERT_EQ(unknown, &TGoodsInfo::Empty());
  EXPECT_EQ(unknown->Identificator(), "");
  EXPECT_EQ(unknown->Index(), 0);
  EXPECT_EQ(unknown->Group(), TGoodsGroup::gtUnknown);
  EXPECT_EQ(goods.Count(), 0);

  // Sized before the threads start: each thread writes only its own slot, so the slots need no
  // lock and must not move.
  std::vector<const void*> seen(8);
  std::vector<std::thread> threads;
  // Odd threads ask for the empty good and even ones for the sorting function, four each, so both
  // may be first used from several threads at once. Each kind must give one address to all its
  // threads.
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = i % 2 ? static_cast<const void*>(&TGoodsInfo::Empty())
                                                       : static_cast<const void*>(&TGoodsSorter::SortingFunc()); });
  // The slots are read only after all the threads have ended.
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i], i % 2 ? static_cast<const void*>(&TGoodsInfo::Empty())
                             : static_cast<const void*>(&TGoodsSorter::SortingFunc()));
}

// Supplies the keys that the upgrades share, so a test states only the sort order and, through
// AExtra, the upgrade needed first.
std::string Upgrade(int ASortOrder, const std::string& AExtra = "") {
  return "[main]\nType=UpCRCountComming\nLogo-NonActive=u.png\nCost_Money=100\nCost_Comands=1\nBonus=2\nSortOrder=" +
         std::to_string(ASortOrder) + "\n" + AExtra;
}

TEST_F(GoodsTest, UpgradesKeepSortOrderAndLeaveOutExcludedOnes) {
  AddFile(":active:\\upgrades\\c.ini", Upgrade(1));
  AddFile(":active:\\upgrades\\a.ini", Upgrade(2, "Need=c\n"));
  AddFile(":active:\\upgrades\\b.ini", Upgrade(1));
  // With sort order 0 it would lead the list, so a failed exclusion shows at once.
  AddFile(":active:\\upgrades\\gone.ini", Upgrade(0));
  Files().Seed = 3;
  TUpgradesList upgrades;
  // Written in another case than the file name, as exclusion must ignore case.
  const std::vector<std::string> excluded{"GONE"};
  upgrades.Load(Files(), excluded);
  std::vector<std::string> order;
  for (const TUpgradeInfo* upgrade : upgrades) order.push_back(upgrade->Identificator());
  // b and c tie on sort order 1 and fall back to the identifier; a follows with 2, although its
  // name comes first.
  EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a"}));
  // Find gives null for an unknown upgrade, unlike GetGoodsByName, which gives the empty good.
  EXPECT_EQ(upgrades.Find("gone"), nullptr);
  const TUpgradeInfo& a = *upgrades.Find("A");
  EXPECT_TRUE(a.HasParent());
  EXPECT_EQ(a.ParentUpgrade(), "c");
  EXPECT_FALSE(upgrades.Find("b")->HasParent());
  EXPECT_EQ(a.UpgradeGroup(), "UpCRCountComming");
  EXPECT_EQ(a.CostMoney(), 100);
  EXPECT_EQ(a.CostCommands(), 1);
  EXPECT_EQ(a.Bonus(), 2);
}

// Lays three goods and one building for receipts to name. The sorted goods are rifle, scope,
// scrap: ammunition first, then the others by sort order 1 and 2.
class ReceiptsTest : public ScenarioFixture {
protected:
  void SetUp() override {
    ScenarioFixture::SetUp();
    AddFile(":active:\\goods\\rifle.ini", Good("Ammunition", "Weapon", 0, kWeapon));
    AddFile(":active:\\goods\\scope.ini", Good("Other", "", 1));
    AddFile(":active:\\goods\\scrap.ini", Good("Other", "", 2));
    AddFile(":active:\\buildings\\workshop.ini",
              "[main]\nLogo-NonActive=w.png\nCost-Money=1\nCost-Comands=1\nCost-Custom=0\nCustom-Resource=False\n");
  }
  // The order is fixed: buildings are given the goods, and receipts are given both. A test lays
  // its receipt files before calling this.
  void Load() {
    Goods.Load(Files());
    Builds.Load(Files(), {}, Goods);
    Receipts.Load(Files(), Goods, Builds);
  }
  TGoodsList Goods;
  TBuildsList Builds;
  TReceiptsList Receipts;
};

TEST_F(ReceiptsTest, ReceiptsNamingUnknownBuildingsAreDroppedAndTheNextTakesTheIndex) {
  AddFile(":active:\\receipts\\r1.ini",
            "[main]\nResult-Resource=rifle\nUpgrade0-Resource=scrap\nUpgrade1-Quantity=2\nUpgrade1-Resource=scope\n"
            "RequiredBuildings=workshop\n");
  // One unknown building is enough to drop the receipt, even though "workshop" exists.
  AddFile(":active:\\receipts\\r2.ini", "[main]\nResult-Resource=scope\nRequiredBuildings=workshop, nowhere\n");
  AddFile(":active:\\receipts\\r3.ini",
            "[main]\nResult-Quantity=3\nResult-Resource=scope\nUpgrade0-Resource=mystery\nUpgrade1-Quantity=0\n");
  Load();
  ASSERT_EQ(Receipts.Count(), 2);
  const TReceipt& r1 = *Receipts[0];
  EXPECT_EQ(r1.ObjectIndex(), 0);
  EXPECT_EQ(r1.ResultResource().Resource(), Goods.GetGoodsByName("rifle"));
  // No quantity is given for the result, so it defaults to 1.
  EXPECT_EQ(r1.ResultResource().Quantity(), 1);
  EXPECT_EQ(r1.UpgradeResources()[0].Resource(), Goods.GetGoodsByName("scrap"));
  EXPECT_EQ(r1.UpgradeResources()[1].Quantity(), 2);
  EXPECT_EQ(r1.UpgradeResources()[1].Resource(), Goods.GetGoodsByName("scope"));
  ASSERT_EQ(r1.RequiredBuildings().size(), 1u);
  EXPECT_EQ(r1.RequiredBuildings()[0], Builds.Find("workshop"));
  const TReceipt& r3 = *Receipts[1];
  // r2 is gone, so r3 moves up from place 2 to index 1 and the indexes stay without gaps.
  EXPECT_EQ(r3.ObjectIndex(), 1);
  EXPECT_EQ(r3.ResultResource().Quantity(), 3);
  // A name that matches no good gives the empty good, while an ingredient with quantity 0 and no
  // name has a null resource. Code that walks the ingredients has to expect both.
  EXPECT_EQ(r3.UpgradeResources()[0].Resource(), &TGoodsInfo::Empty());
  EXPECT_EQ(r3.UpgradeResources()[1].Resource(), nullptr);
  // A receipt without the key needs no building and is kept.
  EXPECT_TRUE(r3.RequiredBuildings().empty());
  EXPECT_THROW(Receipts[2], EArgumentOutOfRangeException);
  // Ingredients default to one unit each, so the dropped receipt still had to name them.
  EXPECT_EQ(TakeErrors(), MissingKeys(":active:\\receipts\\r2.ini", "main", {"Upgrade0-Resource", "Upgrade1-Resource"}));
}

TEST_F(ReceiptsTest, ReceiptsOfOneGoodShareAPairInReceiptOrder) {
  // These receipts name no ingredients and are still kept, so a missing ingredient does not drop a
  // receipt the way an unknown building does.
  AddFile(":active:\\receipts\\a.ini", "[main]\nResult-Resource=scrap\n");
  AddFile(":active:\\receipts\\b.ini", "[main]\nResult-Resource=rifle\n");
  AddFile(":active:\\receipts\\c.ini", "[main]\nResult-Resource=scrap\n");
  AddFile(":active:\\receipts\\e.ini", "[main]\nResult-Resource=scope\n");
  Load();
  ASSERT_EQ(Receipts.Count(), 4);
  const auto& pairs = Receipts.ReceiptsByResult();
  ASSERT_EQ(pairs.size(), 3u);
  // Pairs follow the order of the goods, not of the receipts: rifle comes first although receipt 0
  // makes scrap. Inside a pair the receipts keep their own order, so scrap has 0 and then 2.
  EXPECT_EQ(pairs[0].first, Goods.GetGoodsByName("rifle"));
  EXPECT_EQ(pairs[0].second, (std::vector<const TReceipt*>{Receipts[1]}));
  EXPECT_EQ(pairs[1].first, Goods.GetGoodsByName("scope"));
  EXPECT_EQ(pairs[1].second, (std::vector<const TReceipt*>{Receipts[3]}));
  EXPECT_EQ(pairs[2].first, Goods.GetGoodsByName("scrap"));
  EXPECT_EQ(pairs[2].second, (std::vector<const TReceipt*>{Receipts[0], Receipts[2]}));
}

TEST_F(ReceiptsTest, QuantitiesThatAreNoCountAreReportedAndTheirReceiptLeftOut) {
  struct TCase {
    const char* Line;  // the quantity line of a receipt of rifle from scrap and scope
    const char* Key;   // the key reported; null when the receipt is kept
    const char* Value;
  };
  // Zero is refused for the result and the first ingredient but allowed for the second, where it
  // means that there is none. Negative, fractional and non-numeric values are refused.
  const TCase cases[] = {
      {"Result-Quantity=0", "Result-Quantity", "0"},
      {"Result-Quantity=-2", "Result-Quantity", "-2"},
      {"Upgrade0-Quantity=0", "Upgrade0-Quantity", "0"},
      {"Upgrade0-Quantity=two", "Upgrade0-Quantity", "two"},
      {"Upgrade1-Quantity=-1", "Upgrade1-Quantity", "-1"},
      {"Upgrade1-Quantity=1.5", "Upgrade1-Quantity", "1.5"},
      {"Upgrade1-Quantity=0", nullptr, nullptr},  // a receipt of one ingredient
      {"Result-Quantity=3", nullptr, nullptr},
  };
  // Loaded once for all cases, since only the receipt file changes between them.
  Goods.Load(Files());
  Builds.Load(Files(), {}, Goods);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    // Each case rewrites the same file and loads it into a new list, so no receipt is left over
    // from the case before.
    TReceiptsList receipts;
    AddFile(":active:\\receipts\\r.ini", std::string("[main]\nResult-Resource=rifle\nUpgrade0-Resource=scrap\n"
                                                   "Upgrade1-Resource=scope\n") + c.Line + "\n");
    receipts.Load(Files(), Goods, Builds);
    if (!c.Key) {
      EXPECT_EQ(receipts.Count(), 1);
      // Also shows that TakeErrors empties the record: the refused cases before this one each left
      // an error.
      EXPECT_TRUE(TakeErrors().empty());
      continue;
    }
    EXPECT_EQ(receipts.Count(), 0);
    // A receipt left out must be missing from the index by result as well as from the list.
    EXPECT_TRUE(receipts.ReceiptsByResult().empty());
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{BadValue(":active:\\receipts\\r.ini", "main", c.Key, c.Value)});
  }
}

}  // namespace

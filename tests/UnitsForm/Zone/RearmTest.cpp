// The rearm screen: the candidates of a rank, browsing them, the price in commands (the event's
// own, halves to even) and the rearmament through the event.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ZoneData.h"
#include "SharedGame/ScenarioConstants.h"
#include "FileManagerUtils/FilePaths.h"
#include "UnitsForm/Zone/Rearm.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsWindow/ScreenFrame.h"
#include "tests/UnitsForm/Zone/EconomyFixture.h"

namespace {

using enum TTypeRecruit;

// Gives the player stock to choose from, then puts a known number of novices in place. Tests of
// labels and arrows use Choose without showing the form; the rearmament itself runs in the shown
// form.
class RearmScreenTest : public TEconomyScreensTest {
protected:
  void SetUp() override {
    TEconomyScreensTest::SetUp();
    // Every armour and weapon a novice may take, in stock.
    for (const TGoodsInfo* good : Game().Scenario().Goods())
      if (good->Level() == 1 && (good->Category() == "Armor" || good->Category() == "Weapon"))
        SetStock(good->Identificator(), 20);
  }
  // ACount novices in the player's first zone and none elsewhere.
  void SetNovices(std::int32_t ACount) {
    // UpdateTroops adds to what is there, so the zones are emptied first. That makes the total
    // exactly ACount, also on a repeated call.
    Change([&] {
      for (std::int32_t i = 0; i < Player().ZonesCount(); ++i) Player().Zone(i)->SetTroops({});
      OwnZone().UpdateTroops(trNovice, ACount);
    });
  }
  // Inicialization has to come before the rank is loaded. Calling both again starts the browsing
  // afresh, which lets a test change the troops in between.
  void Choose(TTypeRecruit ARank) {
    Form_Rearm->Inicialization();
    Form_Rearm->ShowUnitForRearm(ARank);
  }
  static std::int32_t Value(const TCGLabel* ALabel) { return TCGLabelHelper::GetValue(*ALabel); }
};

TEST_F(RearmScreenTest, ThePriceInCommandsIsTheEventsWithHalvesToEvenAndAtLeastOne) {
  Change([&] { Player().AddUpgrade("armory"); });  // "RearmBonus" -25
  struct TCase {
    std::int32_t Units, Price;
  };
  // The bonus leaves three quarters of a command per unit. 6 units give 4.5, which goes to the
  // even 4, and 10 give 7.5, which goes to the even 8, so rounding halves one way would fail one
  // of them. 7 give 5.25 and so 5, 1 gives 0.75 and so 1, and 0 units still cost the minimum of 1.
  for (const TCase& c : {TCase{0, 1}, TCase{6, 4}, TCase{10, 8}, TCase{7, 5}, TCase{1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.Units << " units");
    SetNovices(c.Units);
    Choose(trNovice);
    ASSERT_GT(Form_Rearm->Armor->Armors.Count(), 1);
    // The price shows only for a pending change, so the second armour is chosen first.
    Form_Rearm->BTN_Right_ArmorClick(nullptr);
    EXPECT_EQ(Value(Form_Rearm->L_Count_Commands), c.Price);
    EXPECT_EQ(Value(Form_Rearm->L_Count_Armor_Need), c.Units);
    EXPECT_EQ(Value(Form_Rearm->L_Count_Armor_Stock), 20);
  }
}

TEST_F(RearmScreenTest, BrowsingBackToTheTemplatesArmourHidesTheChangeAndTheArrowsStopAtTheEnds) {
  SetNovices(3);
  Choose(trNovice);
  // The first candidate is the armour the template already has, so there is nothing to rearm yet.
  EXPECT_FALSE(Form_Rearm->BTN_Rearm->Visible());
  Form_Rearm->BTN_Right_ArmorClick(nullptr);
  EXPECT_TRUE(Form_Rearm->ArmorChangePending());
  EXPECT_TRUE(Form_Rearm->BTN_Rearm->Visible());
  const TGoodsInfo& shown = *Form_Rearm->Armor->Armors[1];
  // The new cost joins the armour being browsed with the weapon still in use and the constant
  // surcharge per unit.
  EXPECT_EQ(Value(Form_Rearm->L_NextCost),
            shown.Cost() + Form_Rearm->Armor->Weapons[0]->Cost() + Constants().UnitCostModificator());
  EXPECT_EQ(Value(Form_Rearm->L_NowCost), Player().GetCostOfUnit(trNovice));
  Form_Rearm->BTN_Left_ArmorClick(nullptr);
  EXPECT_FALSE(Form_Rearm->ArmorChangePending());
  EXPECT_FALSE(Form_Rearm->BTN_Rearm->Visible());
  EXPECT_EQ(Form_Rearm->L_Count_Commands->Caption(), "");
  // At the first candidate the left arrow stays there; at the last the right one does nothing.
  Form_Rearm->BTN_Left_ArmorClick(nullptr);
  EXPECT_EQ(Form_Rearm->ArmorStep, 0);
  const std::int32_t last = Form_Rearm->Armor->Armors.Count() - 1;
  // From step 0 this presses two times more than it takes to reach the last candidate, so the
  // surplus presses must leave the step alone.
  for (std::int32_t i = 0; i < last + 2; ++i) Form_Rearm->BTN_Right_ArmorClick(nullptr);
  EXPECT_EQ(Form_Rearm->ArmorStep, last);
  // A picture alone is no change.
  Form_Rearm->BTN_Left_ArmorClick(nullptr);
  while (Form_Rearm->ArmorStep > 0) Form_Rearm->BTN_Left_ArmorClick(nullptr);
  Form_Rearm->BTN_Right_FotoClick(nullptr);
  EXPECT_FALSE(Form_Rearm->BTN_Rearm->Visible());
}

TEST_F(RearmScreenTest, RearmingOnlyTheWeaponKeepsTheArmourAndItsStock) {
  SetNovices(4);
  SetPurse(0, 100);
  // A copy, not a reference: the rearmament changes the player's template, and the old weapon and
  // armour are needed for comparison afterwards.
  const TUnitTemplate before = Player().UnitTemplates(trNovice);
  const std::int32_t armours = Stock(before.Armor), weapons = Stock(before.Weapon);
  std::string weapon;
  // This text remains if the callback does not get as far as rearming, so an empty refusal proves
  // that the click was made and accepted.
  std::string refusal = "not shown";
  WhenShown(Form_Rearm, [&] {
    Form_Rearm->ShowUnitForRearm(trNovice);
    ASSERT_GT(Form_Rearm->Armor->Weapons.Count(), 1);
    Form_Rearm->BTN_Right_WeaponClick(nullptr);
    weapon = Form_Rearm->Armor->Weapons[1]->Identificator();
    refusal = MessageOf([&] { Form_Rearm->BTN_RearmClick(nullptr); });
  });
  Form_Rearm->Inicialization();
  Form_Rearm->ShowModal(false);
  EXPECT_EQ(refusal, "");
  const TUnitTemplate& after = Player().UnitTemplates(trNovice);
  EXPECT_EQ(after.Weapon, weapon);
  EXPECT_EQ(after.Armor, before.Armor);
  EXPECT_EQ(Stock(before.Armor), armours);
  // Four novices take four of the 20 new weapons, and their four old ones go back into stock.
  EXPECT_EQ(Stock(weapon), 16);
  EXPECT_EQ(Stock(before.Weapon), weapons + 4);
  // Without the "armory" upgrade a novice costs one command, so 100 - 4 = 96. The money was 0
  // throughout, so none is needed.
  EXPECT_EQ(Resource(TFractionResources::frCommands), 96);
}

}  // namespace

namespace {

// The faces come from a folder a scenario names: the names listed stay inside the game's tree,
// whatever the folder's own name says.
TEST_F(RearmScreenTest, TheFacesOfAFolderStayInsideTheGamesTree) {
  const std::vector<std::string> faces = rearm::UnitPictures("gfx\\units");
  ASSERT_FALSE(faces.empty());
  for (const std::string& face : faces) {
    EXPECT_TRUE(face.starts_with("gfx\\units\\")) << face;
    EXPECT_TRUE(face.ends_with(".png")) << face;
  }
  // These folders try to climb out of the game's tree or begin at a root. An empty list is as
  // acceptable as names that stay inside.
  for (const char* folder : {"..", "gfx\\..\\..", "gfx\\units\\..\\..\\..\\", "\\etc"})
    for (const std::string& face : rearm::UnitPictures(folder))
      EXPECT_TRUE(IsConfinedRelativePath(face)) << folder << " gave " << face;
  EXPECT_TRUE(rearm::UnitPictures("").empty());
}

}  // namespace

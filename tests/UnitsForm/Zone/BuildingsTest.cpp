// The buildings screen: the grid's geometry and built state, building and demolishing through
// the events with their refusals, the information on hovering, and the judge's grid.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "SharedGame/BuildInfo.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Fraction/Upgrades.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsForm/Zone/Buildings.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/ScreenFrame.h"
#include "UnitsWindow/wMain.h"
#include "tests/UnitsForm/Zone/EconomyFixture.h"
#include "tests/support/game/LocalGame.h"

namespace {

// The expected columns come from whole-number division. The width div 105 gives the columns, the
// height div 205 plus 1 gives the rows that fit without scrolling, and if the count exceeds their
// product the columns are worked out again with the bar's width taken off.
TEST(BuildingsGridTest, TheRowCountMakesRoomForTheScrollBarOnlyPastTwoRows) {
  struct TCase {
    std::int32_t Width, Height, Bar, Count, Columns;
  };
  // The counts sit on both sides of a boundary: 24 and 25 for two rows of twelve, 36 and 37 for
  // three. Past it the bar needs 16 pixels but twelve columns leave 4, so 1264 - 16 = 1248 and
  // 1248 div 105 = 11.
  const TCase cases[] = {
      {1264, 206, 16, 13, 12},  // 1264 div 105 = 12, remainder 4
      {1264, 206, 16, 24, 12},  // (206 div 205 + 1) rows of 12 hold 24
      {1264, 206, 16, 25, 11},  // more: the scroll bar's width comes off first
      {1264, 410, 16, 36, 12},  // a box of two rows' height counts three
      {1264, 410, 16, 37, 11},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height << ", " << c.Count << " buildings");
    EXPECT_EQ(UpgradeGridColumns(c.Width, c.Height, c.Bar, c.Count), c.Columns);
  }
}

// Takes every building out of AZone, as if it had none.
void ClearBuildings(TZoneData& AZone) {
  while (AZone.BuildsCount() > 0) AZone.DestroyBuild(AZone.Build(0));
}

// Starts each test with an empty first zone and finds buttons by a building's identifier. The
// helpers press through the form's handlers but read the result from the game data, so a button
// that merely looks right does not pass for a building that was built.
class BuildingsScreenTest : public TEconomyScreensTest {
protected:
  // The base SetUp must run first because it starts the game that OwnZone reads. Emptying the zone
  // makes the slot counts below depend on what a test builds, not on what the scenario puts there.
  void SetUp() override {
    TEconomyScreensTest::SetUp();
    Change([&] { ClearBuildings(OwnZone()); });
  }
  // The position in the scenario's list is also the position in the form's two button lists. An
  // unknown name records a failure and yields 0, so the caller goes on with the first building and
  // the test still fails.
  std::int32_t IndexOf(const std::string& AName) {
    const TBuildsList& list = Game().Scenario().Builds();
    for (std::int32_t i = 0; i < list.Count(); ++i)
      if (list[i]->GetIdentificator() == AName) return i;
    ADD_FAILURE() << "no building " << AName;
    return 0;
  }
  // Looks the button up anew at each call, since opening the screen again rebuilds the grid and a
  // kept pointer could outlive its button. The grid must have been filled by Inicialization first,
  // otherwise at() throws.
  TCGButton* Build(const std::string& AName) {
    return Form_Buildings->BuildButtons().at(static_cast<std::size_t>(IndexOf(AName)));
  }
  // Returns a button even for a building that cannot be demolished, in which case it is hidden. In
  // a judge's grid the entry is null instead.
  TCGButton* Destroy(const std::string& AName) {
    return Form_Buildings->DestroyButtons().at(static_cast<std::size_t>(IndexOf(AName)));
  }
  const TBuildInfo* Info(const std::string& AName) { return Game().Scenario().Builds()[IndexOf(AName)]; }
  // Asks the zone under the read lock, independently of what the screen shows.
  bool Built(const std::string& AName) {
    TLobbyReadLock lock(Lobby());
    return OwnZone().HasBuilding(Info(AName));
  }
  // A zone without a terrain type counts as having no places, so a test that needs room stops at
  // its own check instead of following a null pointer.
  std::int32_t Places() {
    const TTypeLand* terrain = OwnZone().ZoneInfo().TerrainType();
    return terrain ? terrain->CountBuildings() : 0;
  }
  // Clicks the building's icon; the message shown, if any.
  std::string ClickBuild(const std::string& AName) {
    // Calls the handler directly, so the icon's enabled state plays no part here. An empty result
    // means that no message came up.
    return Lines(MessageOf([&] { Form_Buildings->Logo_BuildingClick(Build(AName)); }));
  }
  std::string ClickDestroy(const std::string& AName) {
    return Lines(MessageOf([&] { Form_Buildings->MBTN_Destroy_BuildingClick(Destroy(AName)); }));
  }
};

TEST_F(BuildingsScreenTest, TheGridHoldsEveryBuildingWhereTheGeometryPutsItWithItsBuiltState) {
  // The watchtower goes straight into the zone before the screen opens, so the grid has to pick up
  // the built state from the game data and not from a click.
  Change([&] { OwnZone().MakeBuild(Info("watchtower")); });
  Form_Buildings->Inicialization(&OwnZone());
  const TBuildsList& list = Game().Scenario().Builds();
  ASSERT_EQ(Form_Buildings->BuildButtons().size(), static_cast<std::size_t>(list.Count()));
  TCGScrollBox& box = *Form_Buildings->cgsbBuildingList;
  // Takes the columns from the box's real size and bar, so the positions below hold for whatever
  // layout the form has. The formula itself is checked by the grid test above.
  const std::int32_t columns = UpgradeGridColumns(box.Width(), box.Height(), box.VerticalScrollBar()->ButtonSize(),
                                                  list.Count());
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(list[i]->GetIdentificator());
    const TCGButton& icon = *Form_Buildings->BuildButtons()[static_cast<std::size_t>(i)];
    const TCGButton& destroy = *Form_Buildings->DestroyButtons()[static_cast<std::size_t>(i)];
    // Cells are 105 apart with an icon of 100, which leaves a gap of 5. With 12 columns, building
    // 13 stands in column 1 of row 1, at left 105 and top 105.
    EXPECT_EQ(icon.Left(), (i % columns) * 105);
    EXPECT_EQ(icon.Top(), (i / columns) * 105);
    EXPECT_EQ(icon.Width(), 100);
    EXPECT_EQ(destroy.Left(), icon.Left());
    EXPECT_EQ(destroy.Top(), icon.Top() + 75);
    EXPECT_EQ(destroy.Width(), 25);
    const bool built = list[i]->GetIdentificator() == "watchtower";
    // A built building has its icon disabled, which keeps it from being built twice.
    EXPECT_EQ(icon.Enabled(), !built);
    // Being built is not enough for the demolish button: the building must also be one that may be
    // destroyed.
    EXPECT_EQ(destroy.Visible(), built && list[i]->CanBeDestroyed());
    // Compares just the beginning of the hint, so text after the title does not matter.
    EXPECT_EQ(icon.Hint().substr(0, list[i]->Title().size()), list[i]->Title());
  }
  // The label counts the free places, one fewer than the terrain offers because the watchtower
  // takes one.
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Buildings->L_Count_Slots), Places() - 1);
  Form_Buildings->Inicialization(&OwnZone());
  // Two components per building, the icon and its demolish button. If the second opening had added
  // to the first, the count would be four per building.
  EXPECT_EQ(box.ComponentCount(), 2 * list.Count()) << "a new opening rebuilds, it does not add";
}

TEST_F(BuildingsScreenTest, BuildingAndDemolishingGoThroughTheEventsAndKeepTheGridInStep) {
  // The watchtower and the bunker stand at the same time further down, so the zone needs two
  // places.
  ASSERT_GE(Places(), 2);
  SetPurse(5000, 50);
  Form_Buildings->Inicialization(&OwnZone());
  const std::int32_t slots = TCGLabelHelper::GetValue(*Form_Buildings->L_Count_Slots);
  // The watchtower has to come first, because the bunker requires it.
  EXPECT_EQ(ClickBuild("watchtower"), "");
  EXPECT_TRUE(Built("watchtower"));
  EXPECT_FALSE(Build("watchtower")->Enabled());
  EXPECT_TRUE(Destroy("watchtower")->Visible());
  // The label and the buttons change without another Inicialization, so the click itself has to
  // refresh the grid.
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Buildings->L_Count_Slots), slots - 1);
  EXPECT_EQ(Resource(TFractionResources::frMoney), 5000 - Info("watchtower")->CostMoney());
  // A building that may not go gets no demolish button, also right after building it.
  EXPECT_EQ(ClickBuild("bunker"), "");
  EXPECT_TRUE(Built("bunker"));
  EXPECT_FALSE(Destroy("bunker")->Visible());
  // The watchtower can go although the bunker that required it still stands: the requirement
  // counts when building, not afterwards.
  EXPECT_EQ(ClickDestroy("watchtower"), "");
  EXPECT_FALSE(Built("watchtower"));
  EXPECT_TRUE(Build("watchtower")->Enabled());
  EXPECT_FALSE(Destroy("watchtower")->Visible());
  // Two buildings went up and one came down, so one place fewer is free than at the start.
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Buildings->L_Count_Slots), slots - 1);
  // Read-only: nothing happens, not even a message.
  Lobby().LockPlayer();
  EXPECT_EQ(ClickBuild("watchtower"), "");
  Lobby().UnlockPlayer();
  EXPECT_FALSE(Built("watchtower"));
}

TEST_F(BuildingsScreenTest, RefusalsComeFromTheEventsOneALineAndChangeNothing) {
  const std::string watchtower = Info("watchtower")->Title();
  struct TCase {
    const char* Building;
    std::int32_t Money, Commands;
    std::string Refusal;
  };
  // The bunker lacks its required building, commands and money at once, which fixes the order of
  // the three reasons. The watchtower has money in plenty, so the missing commands must be the
  // sole reason given.
  const TCase cases[] = {
      {"bunker", 0, 0,
       KeyWith("[Common_Strings].NotEnoughBuilding", {watchtower}) + "\n" +
           Text("[Common_Strings].NotEnoughCommands") + "\n" + Text("[Common_Strings].NotEnoughMoney")},
      {"watchtower", 100000, 0, Text("[Common_Strings].NotEnoughCommands")},
  };
  Form_Buildings->Inicialization(&OwnZone());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Building);
    // The purse changes after the screen was opened, so the refusal has to rest on the purse at
    // the time of the click.
    SetPurse(c.Money, c.Commands);
    // Both sides pass through Lines, so a carriage return between or within the texts does not
    // make them differ.
    EXPECT_EQ(ClickBuild(c.Building), Lines(c.Refusal));
    EXPECT_FALSE(Built(c.Building));
    EXPECT_TRUE(Build(c.Building)->Enabled());
  }
  // Demolishing costs command points.
  Change([&] { OwnZone().MakeBuild(Info("watchtower")); });
  // The watchtower was added behind the screen's back, so the grid is filled again before its
  // demolish button is used.
  Form_Buildings->Inicialization(&OwnZone());
  // One command point short is the nearest case that must be refused. The money is 0 as well, yet
  // the refusal names the commands alone, so demolishing asks for no money.
  SetPurse(0, Constants().BasedCostDestroyBuildComands() - 1);
  EXPECT_EQ(ClickDestroy("watchtower"), Text("[Common_Strings].NotEnoughCommands"));
  EXPECT_TRUE(Built("watchtower"));
  EXPECT_TRUE(Destroy("watchtower")->Visible());
}

TEST_F(BuildingsScreenTest, HoveringShowsWhatABuildingNeedsAndCostsAndLeavingHidesIt) {
  Form_Buildings->Inicialization(&OwnZone());
  // The lab needs an upgrade but no building, so one of the two requirement labels shows and the
  // other stays hidden.
  Form_Buildings->Logo_BuildingMouseEnter(Build("lab"));
  EXPECT_TRUE(Form_Buildings->L_Need_Name_Upgrade->Visible());
  EXPECT_EQ(Form_Buildings->L_Need_Name_Upgrade->Caption(),
            Game().Scenario().GetUpgradeByName("anomalymapping")->Title());
  EXPECT_FALSE(Form_Buildings->L_Need_Name_Building->Visible());
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Buildings->L_CostMoney), Info("lab")->CostMoney());
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Buildings->L_CostComands), Info("lab")->CostCommands());
  EXPECT_TRUE(Form_Buildings->Resource_1->Visible());
  EXPECT_TRUE(Form_Buildings->L_CostCustom->Visible());
  EXPECT_EQ(TCGLabelHelper::GetValue(*Form_Buildings->L_CostCustom), 2);
  // The custom cost shows only for a building that has one.
  Form_Buildings->Logo_BuildingMouseEnter(Build("bunker"));
  // The pointer went from the lab to the bunker without a leave in between, so entering must
  // itself clear the upgrade and custom cost that the lab left behind.
  EXPECT_FALSE(Form_Buildings->Resource_1->Visible());
  EXPECT_FALSE(Form_Buildings->L_CostCustom->Visible());
  EXPECT_FALSE(Form_Buildings->L_Need_Name_Upgrade->Visible());
  EXPECT_EQ(Form_Buildings->L_Need_Name_Building->Caption(), Info("watchtower")->Title());
  Form_Buildings->Logo_BuildingMouseLeave(Build("bunker"));
  EXPECT_FALSE(Form_Buildings->L_Need_Name_Building->Visible());
  // Leaving empties the captions instead of setting them to 0, which would read as a price.
  EXPECT_EQ(Form_Buildings->L_CostMoney->Caption(), "");
  EXPECT_EQ(Form_Buildings->L_CostComands->Caption(), "");
}

// Builds on the fraction fixture directly, because the economy fixture's SetUp would already start
// a game as the wardens.
class BuildingsJudgeTest : public TFractionScreensTest {};

TEST_F(BuildingsJudgeTest, AJudgeSeesTheBuiltStateOfAnyZoneWithoutActions) {
  BeginLocalGame("jorv", "vurnbasin", {-2}, true);
  TLobbyBase* lobby = TGameEngine::Lobby();
  // The game loads while messages are pumped, so the game and its zones may be used only once
  // loading is over and the lobby reports the start.
  ASSERT_TRUE(PumpUntil([&] { return !TGameEngine::GameLoading() && TGameEngine::Game() && lobby->IsGameStarted(); }));
  if (fMain->CurrentDialogIs(Window_LoadingScreen)) Window_LoadingScreen->Close();
  ASSERT_TRUE(lobby->GetActivePlayerIsJudge());
  TZoneData& zone = *Fraction("wardens").Zone(0);
  const TBuildInfo* watchtower = Game().Scenario().Builds().Find("watchtower");
  // Leaves exactly one building in the zone, the number the last check expects to find unchanged.
  Change([&] {
    ClearBuildings(zone);
    zone.MakeBuild(watchtower);
  });
  Form_Buildings->Inicialization(&zone);
  for (std::size_t i = 0; i < Form_Buildings->BuildButtons().size(); ++i) {
    TCGButton& icon = *Form_Buildings->BuildButtons()[i];
    // This includes the built watchtower: for a judge a built building's icon is not disabled as
    // it is for the player.
    EXPECT_TRUE(icon.Enabled());
    EXPECT_FALSE(icon.OnClick) << "a judge builds nothing";
    // The entries are null instead of hidden buttons, and they keep the index shared with the
    // icons. Code that walks this list has to allow for null.
    EXPECT_EQ(Form_Buildings->DestroyButtons()[i], nullptr);
  }
  Form_Buildings->Logo_BuildingMouseEnter(Form_Buildings->BuildButtons()[0]);
  EXPECT_NE(Form_Buildings->L_CostMoney->Caption(), "");
  // The icon has no click handler, so the form's method is called directly: it must turn a judge
  // away by itself.
  Form_Buildings->Logo_BuildingClick(Form_Buildings->BuildButtons()[0]);
  EXPECT_EQ(zone.BuildsCount(), 1);
}

}  // namespace

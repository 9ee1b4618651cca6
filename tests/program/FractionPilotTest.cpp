// The fraction's screens in the whole program, piloted over a single-player game begun
// headless and opened from the world screen's toolbar: an upgrade bought, an advisor appointed, the
// ideology changed, a doctrine adopted, the scenario and the statistics read, the rating
// opened and the report sorted by two columns; and the tutorial of "jtu", chosen from the menus,
// which opens by itself at its first turn, paged through.
// Each screen's picture is saved into the build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/LeaderInfo.h"
#include "UnitsForm/Fraction/AboutScenario.h"
#include "UnitsForm/Fraction/Advisor.h"
#include "UnitsForm/Fraction/Ideology.h"
#include "UnitsForm/Fraction/MoreInfo.h"
#include "UnitsForm/Fraction/Rating.h"
#include "UnitsForm/Fraction/Report.h"
#include "UnitsForm/Fraction/Tutorial.h"
#include "UnitsForm/Fraction/Upgrades.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "platform/Input.h"
#include "platform/Picture.h"
#include "tests/program/PilotFixture.h"

namespace fs = std::filesystem;

namespace {

class FractionPilotTest : public TGamePilotFixture {};

TEST_F(FractionPilotTest, ThePlayerGovernsTheFractionThroughItsScreens) {
  for (const char* name : {"upgrades.png", "rules.png", "rating.png", "report.png"}) fs::remove(Shot(name));
  bool bought = false, appointed = false, changed = false, adopted = false;
  std::string firstZoneBySecondColumn;
  TPilot pilot;
  BeginGame(pilot, "jorv", "vurnbasin", "wardens");
  pilot.Do("enough commands for four changes in one turn", [] {
    TLobbyWriteLock lock(*TGameEngine::Lobby(), "pilot");
    Player().SetResources(TFractionResources::frCommands, 200);
  });
  // Upgrades: the second of the list, "signalnet2", bought.
  Open(pilot, "MBTN_Upgrades", "Form_Tech");
  pilot.Hover("Form_Tech.cgsbList.Tech1")
      .Screenshot(Shot("upgrades.png"))
      .Click("Form_Tech.cgsbList.Tech1")
      .WaitFor("the purchase is asked", TPilot::DialogIsCurrent("Window_Dlg"))
      .Click("Window_Dlg.BTN_Next")
      .WaitFor("the upgrade is bought", [&] { return bought = PlayerHas([](auto& F) { return F.HasUpgrade("signalnet2"); }); })
      .Click("Form_Tech.BTN_Back");
  // Statistics, then from them the advisor, the ideology, the doctrines and the scenario.
  Open(pilot, "MBTN_MoreInfo", "Form_MoreInfo");
  pilot.Click("Form_MoreInfo.BTN_Advisor")
      .WaitFor("the advisor screen is current", TPilot::DialogIsCurrent("Form_Advisor"))
      .Click("Form_Advisor.BTN_Right_Foto")
      .WaitFor("the second advisor shows", [] { return Form_Advisor->FaceAdvisor() == 1; })
      .Screenshot(Shot("advisor.png"))
      .Click("Form_Advisor.BTN_Appoint")
      .WaitFor("mira is appointed", [&] {
        return appointed = PlayerHas([](auto& F) { return F.Advisor() && F.Advisor()->Identificator() == "mira"; });
      })
      .WaitFor("back on the statistics", TPilot::DialogIsCurrent("Form_MoreInfo"))
      .Click("Form_MoreInfo.BTN_Ideology")
      .WaitFor("the ideology screen is current", TPilot::DialogIsCurrent("Form_Ideology"))
      .Click("Form_Ideology.BTN_Right_Foto")
      .WaitFor("the second ideology shows", [] { return Form_Ideology->LogoIdeologyIndex() == 1; })
      .Screenshot(Shot("ideology.png"))
      .Click("Form_Ideology.BTN_Accept")
      .WaitFor("the ideology changed", [&] {
        return changed = PlayerHas([](auto& F) { return F.Ideology()->GetIdentificator() != "order"; });
      })
      .WaitFor("back on the statistics again", TPilot::DialogIsCurrent("Form_MoreInfo"))
      .Click("Form_MoreInfo.BTN_Rules")
      .WaitFor("the doctrines are current", TPilot::DialogIsCurrent("Form_FractionRules"))
      .Screenshot(Shot("rules.png"))
      .Click("Form_FractionRules.Logo_Rule2")
      .WaitFor("the adoption is asked", TPilot::DialogIsCurrent("Window_Dlg"))
      .Click("Window_Dlg.BTN_Next")
      .WaitFor("branch 2 is the level-1 doctrine", [&] { return adopted = PlayerHas([](auto& F) { return F.Rules(1) == 2; }); })
      .Click("Form_FractionRules.BTN_Back")
      .WaitFor("the statistics once more", TPilot::DialogIsCurrent("Form_MoreInfo"))
      .Click("Form_MoreInfo.BTN_Target")
      .WaitFor("the scenario is current", TPilot::DialogIsCurrent("Form_AboutScenario"))
      .Screenshot(Shot("about-scenario.png"))
      .Key(VK_ESCAPE)
      .WaitFor("the statistics at last", TPilot::DialogIsCurrent("Form_MoreInfo"))
      .Screenshot(Shot("statistics.png"))
      .Click("Form_MoreInfo.BTN_Back");
  Open(pilot, "MBTN_Ratings", "Form_Rating");
  pilot.Screenshot(Shot("rating.png")).Click("Form_Rating.BTN_Back");
  Open(pilot, "MBTN_Report", "Form_Report");
  pilot.ClickAt("Form_Report.Report", "sort by the zone", TPilot::GridTitle(1))
      .WaitFor("sorted by the zone", [] { return Form_Report->ColSort == 1; })
      .ClickAt("Form_Report.Report", "sort by the troops", TPilot::GridTitle(10))
      .WaitFor("sorted by the troops", [] { return Form_Report->ColSort == 10; })
      .Do("note the first row", [&] { firstZoneBySecondColumn = Form_Report->Report->GetCells(10, 0); })
      .Screenshot(Shot("report.png"))
      .Key(VK_ESCAPE)
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  EXPECT_TRUE(bought && appointed && changed && adopted);
  EXPECT_FALSE(firstZoneBySecondColumn.empty());

  ExpectDrawnScreens({"upgrades.png", "rules.png", "rating.png", "report.png"});
}

TEST_F(FractionPilotTest, TheTutorialScenarioOpensItsTutorialAtTheFirstTurnAndItPagesToItsEnd) {
  fs::remove(Shot("tutorial-first-turn.png"));
  TPilot pilot;
  ChooseGameFromTheMenu(pilot, "Camp_5", "Logo_Group0")
      .WaitFor("the tutorial opens by itself at the first turn", TPilot::DialogIsCurrent("Form_Tutorial"))
      .WaitFor("on page 1 of 5", [] {
        return Form_Tutorial->L_Page_Now->Caption() == "1" && Form_Tutorial->L_Page_All->Caption() == "5";
      })
      .Screenshot(Shot("tutorial-first-turn.png"))
      .Click("Form_Tutorial.BTN_Right_Page")
      .WaitFor("page 2", [] { return Form_Tutorial->L_Page_Now->Caption() == "2"; });
  // The arrow keys page on; a fast second click would be a double click.
  for (int page = 3; page <= 5; ++page)
    pilot.Key(VK_RIGHT).WaitFor("page " + std::to_string(page),
                                [page] { return Form_Tutorial->L_Page_Now->Caption() == std::to_string(page); });
  pilot.Key(VK_RIGHT)
      .Screenshot(Shot("tutorial-last.png"))
      .WaitFor("still the last page", [] { return Form_Tutorial->L_Page_Now->Caption() == "5"; })
      .Key(VK_LEFT)
      .WaitFor("one page back by the key", [] { return Form_Tutorial->L_Page_Now->Caption() == "4"; })
      .Screenshot(Shot("tutorial.png"))
      .Click("Form_Tutorial.BTN_Back")
      .WaitFor("the player's turn on the map", PlayersTurn)
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  ExpectDrawnScreens({"tutorial-first-turn.png"});
}

}  // namespace

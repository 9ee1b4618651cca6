// The fraction's screens in the whole program, piloted over a single-player game begun
// headless and opened from the world screen's toolbar: an upgrade bought, an advisor appointed, the
// ideology changed, a doctrine adopted, the scenario and the statistics read, the rating
// opened, the report sorted by two columns and the Basin's tutorial held to the game; and the
// tutorial of "jtu", chosen from the menus, which opens by itself at its first turn, paged
// through and held to what its pages say.
// Each screen's picture is saved into the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"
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
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/World/WorldFilters.h"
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
      .Key(VK_ESCAPE);
  // The tutorial of the Basin says what its game shows: page 1 the frames, the unseen zones and
  // the enclaves filter's main bases, page 3 what the end of the round brings.
  std::map<std::string, bool> holds;
  Open(pilot, "MBTN_Tutorial", "Form_Tutorial");
  pilot.Screenshot(Shot("tutorial-basin.png")).Do("page 1: the map as the player sees it", [&] {
        TLobbyReadLock lock(*TGameEngine::Lobby());
        const TGameData& game = *TGameEngine::Game();
        const TFractionData& player = Player();
        bool unseen = false, enemy = false;
        for (std::int32_t zone = 1; zone <= game.ZonesCount(); ++zone) {
          const TZoneData& z = *game.GetZoneData(zone);
          unseen = unseen || !z.IsVisibleFor(player);
          const TDiplomacyStatus status = z.Owner() ? player.GetDiplomaticStatus(*z.Owner()) : TDiplomacyStatus::dsNeutral;
          enemy = enemy || (z.IsVisibleFor(player) &&
                            (status == TDiplomacyStatus::dsWar || status == TDiplomacyStatus::dsAlwaysWar));
        }
        holds["a zone beyond sight"] = unseen;
        holds["an enemy in sight"] = enemy;
        const TZoneData* base = player.MainZone();
        holds["the enclaves filter marks the main base"] =
            base && MapFilterColour(TMapHelper::mhEnclaves, ZoneFilterFacts(game, *base, &player)) == MakeOpaque(kFilterFuchsia);
      })
      .Click("Form_Tutorial.BTN_Right_Page")
      .WaitFor("page 2", [] { return Form_Tutorial->L_Page_Now->Caption() == "2"; })
      .Key(VK_RIGHT)
      .WaitFor("page 3", [] { return Form_Tutorial->L_Page_Now->Caption() == "3"; })
      .Do("page 3: the end of the round", [&] {
        const TScenarioInfo& scenario = *TGameEngine::Scenario();
        holds["the Brood grows every round"] = TGameEngine::Game()->Constants().ActiveMutantsEveryRound();
        holds["the Shimmer bursts every seventh day"] =
            TGameEngine::Lobby()->EnableBurst() && scenario.SpecialEvents(TSpecialEvents::seBurstEvent).BurstEverySteps() == 7;
      })
      .Key(VK_ESCAPE)
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  EXPECT_TRUE(bought && appointed && changed && adopted);
  EXPECT_FALSE(firstZoneBySecondColumn.empty());
  for (const auto& [claim, held] : holds) EXPECT_TRUE(held) << claim;
  EXPECT_EQ(holds.size(), 5u);

  ExpectDrawnScreens({"upgrades.png", "rules.png", "rating.png", "report.png"});
}

// The tutorial of "jtu" says what its game does: each page is checked against the game it opens
// over (its statuses, its zones, its end), and what page 2 and page 4 promise of the zone menu and
// the diplomacy, by opening them once the tutorial and the first day's news are closed.
TEST_F(FractionPilotTest, TheTutorialScenarioOpensItsTutorialAtTheFirstTurnAndWhatItSaysHoldsInTheGame) {
  fs::remove(Shot("tutorial-first-turn.png"));
  fs::remove(Shot("tutorial-first-news.png"));
  fs::remove(Shot("tutorial-diplomacy.png"));
  std::map<std::string, bool> holds;  // each claim of the pages, as the game showed it
  std::string newsTitle, newsText, ownNews, pageOfDiplomacy, relation;
  std::int32_t newsDay = 0, nextDay = 0;
  const auto game = [] { return TGameEngine::Game(); };
  const auto status = [game](const char* AOther) {
    TLobbyReadLock lock(*TGameEngine::Lobby());
    return game()->GetFractionByName("wardens")->GetDiplomaticStatus(*game()->GetFractionByName(AOther));
  };
  const auto owner = [game](std::int32_t AZone) {
    TLobbyReadLock lock(*TGameEngine::Lobby());
    const TFractionData* held = game()->GetZoneData(AZone)->Owner();
    return held ? held->Info().Identificator() : std::string();
  };
  const auto page = [](int APage) {
    return [APage] { return Form_Tutorial->L_Page_Now->Caption() == std::to_string(APage); };
  };
  TPilot pilot(std::chrono::seconds(120));
  ChooseGameFromTheMenu(pilot, "Camp_5", "Logo_Group0")
      .WaitFor("the tutorial opens by itself at the first turn", TPilot::DialogIsCurrent("Form_Tutorial"))
      .WaitFor("on page 1 of 5", [] {
        return Form_Tutorial->L_Page_Now->Caption() == "1" && Form_Tutorial->L_Page_All->Caption() == "5";
      })
      // Page 1: own zones in gold, enemies in red; the Ashen Hand and the Brood are both enemies.
      .Do("page 1: who stands how", [&] {
        holds["the Ashen Hand is an enemy"] = status("ashen") == TDiplomacyStatus::dsWar;
        holds["the Brood is an enemy"] = status("Mutants") == TDiplomacyStatus::dsAlwaysWar;
      })
      .Screenshot(Shot("tutorial-first-turn.png"))
      .Click("Form_Tutorial.BTN_Right_Page")
      .WaitFor("page 2", page(2));
  // The arrow keys page on; a fast second click would be a double click.
  pilot.Key(VK_RIGHT)
      .WaitFor("page 3", page(3))
      // Page 3: the Brood holds the flats and the mill, next to a zone of the player's.
      .Do("page 3: the Brood's zones", [&] {
        holds["the Brood holds the Tide Flats"] = owner(2) == "Mutants";
        holds["the Brood holds the Rolling Mill"] = owner(8) == "Mutants";
        const std::vector<std::int32_t>& links = game()->Scenario().GetZoneInfo(1)->OutgoingZones();
        holds["the gate borders the flats"] = std::find(links.begin(), links.end(), 2) != links.end();
      })
      .Key(VK_RIGHT)
      .WaitFor("page 4", page(4))
      // Page 4: the Ashen Hand is at war from the first day.
      .Do("page 4: at war", [&] {
        holds["the Ashen Hand is at war on day 1"] = status("ashen") == TDiplomacyStatus::dsWar;
        pageOfDiplomacy = Form_Tutorial->L_TutorialText->Caption();
      })
      .Key(VK_RIGHT)
      .WaitFor("page 5", page(5))
      // Page 5: every zone wins, day 20 loses.
      .Do("page 5: the ends", [&] {
        const TScenarioSettingsInfo& constants = game()->Constants();
        holds["holding every zone wins"] = constants.EndStandardVictory();
        holds["day 20 loses"] = constants.EndStepLose() && constants.EndStep() == 20;
      })
      .Key(VK_RIGHT)
      .Screenshot(Shot("tutorial-last.png"))
      .WaitFor("still the last page", page(5))
      .Key(VK_LEFT)
      .WaitFor("one page back by the key", page(4))
      .Screenshot(Shot("tutorial.png"))
      .Click("Form_Tutorial.BTN_Back")
      // The first day's news shows at the first turn, on day 1, with the player's own text.
      .WaitFor("the first day's story shows", [] {
        return TPilot::DialogIsCurrent("Window_Event")() && TPilot::FrameShowsCaption("Window_Event.L_Event_Title")() &&
               TPilot::FrameShowsCaption("Window_Event.L_Event_Desc")();
      })
      .Do("read the news", [&] {
        newsTitle = Window_Event->L_Event_Title->Caption();
        newsText = Window_Event->L_Event_Desc->Caption();
        ownNews = GetTextFromFile("[StoryEvents.opening].Desc-Owner");
        TLobbyReadLock lock(*TGameEngine::Lobby());
        newsDay = game()->CurrentStep();
      })
      .Screenshot(Shot("tutorial-first-news.png"))
      .Click("Window_Event.BTN_Next")
      .WaitFor("the player's turn on the map", PlayersTurn)
      // Page 2: the own zone recruits, builds, searches, moves and attacks; spying is for another's.
      .ClickAt("Form_World.oglWorldMap", "click the harbour gate", ZoneOnMap(1))
      .WaitFor("the gate's menu", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Do("page 2: the own zone's actions", [&] {
        for (const char* action : {"BTN_BuyUnits", "BTN_Buildings", "BTN_SearchArts", "BTN_War", "BTN_ArmyMove"})
          holds[std::string("the own zone offers ") + action] = TPilot::ControlVisible(std::string("Form_ZonaMenu.") + action)();
        holds["the own zone sends no spies"] = !TPilot::ControlVisible("Form_ZonaMenu.BTN_Spy")();
      })
      .Click("Form_ZonaMenu.BTN_Back")
      .WaitFor("back on the map", PlayersTurn)
      .ClickAt("Form_World.oglWorldMap", "click the dune road of the Ashen Hand", ZoneOnMap(5))
      .WaitFor("the dune road's menu", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Do("page 2: another's zone", [&] {
        holds["another's zone sends spies"] = TPilot::ControlVisible("Form_ZonaMenu.BTN_Spy")();
        holds["another's zone talks to its owner"] = TPilot::ControlVisible("Form_ZonaMenu.BTN_Diplomacy")();
      })
      // Page 4: at war, a truce and scrip are offered, an alliance and war are not.
      .Click("Form_ZonaMenu.BTN_Diplomacy")
      .WaitFor("the diplomacy with the Ashen Hand", TPilot::DialogIsCurrent("Form_Diplomacy"))
      .Do("page 4: what the diplomacy offers", [&] {
        holds["a truce is offered"] = TPilot::ControlVisible("Form_Diplomacy.BTN_Send_Neutral")();
        holds["scrip is offered"] = TPilot::ControlVisible("Form_Diplomacy.BTN_Send_Money")();
        holds["no alliance at war"] = !TPilot::ControlVisible("Form_Diplomacy.BTN_Send_Alliance")();
        holds["no second war"] = !TPilot::ControlVisible("Form_Diplomacy.BTN_Send_War")();
        relation = Form_Diplomacy->L_Status->Caption();
      })
      .Screenshot(Shot("tutorial-diplomacy.png"))
      .Click("Form_Diplomacy.BTN_Back")
      .WaitFor("the menu again", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_Back")
      .WaitFor("the map again", PlayersTurn)
      // Page 5: the end of the turn brings a new day.
      .Click("Form_World.MBTN_Step")
      .WaitFor("the player's next turn", [&] {
        if (!PlayersTurnPastTheNews()()) return false;
        TLobbyReadLock lock(*TGameEngine::Lobby());
        nextDay = game()->CurrentStep();
        return nextDay > newsDay;
      })
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  for (const auto& [claim, held] : holds) EXPECT_TRUE(held) << claim;
  EXPECT_EQ(holds.size(), 20u);
  // Page 4 says the relation the diplomacy screen shows ("war").
  EXPECT_NE(pageOfDiplomacy.find("at " + relation), std::string::npos) << relation << ": " << pageOfDiplomacy;
  EXPECT_FALSE(relation.empty());
  EXPECT_EQ(newsTitle, "A first morning at the gate");
  // The player's own text, which tells how to open the tutorial again.
  EXPECT_EQ(newsText, ownNews);
  EXPECT_NE(ownNews.find("opens it again"), std::string::npos) << ownNews;
  EXPECT_EQ(newsDay, 1) << "the first day's story is news of the first day";
  EXPECT_EQ(nextDay, 2);
  ExpectDrawnScreens({"tutorial-first-turn.png", "tutorial-first-news.png", "tutorial-diplomacy.png"});
}

}  // namespace


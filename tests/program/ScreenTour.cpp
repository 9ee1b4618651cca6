#include "tests/program/ScreenTour.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Army/BattleView.h"
#include "UnitsForm/Diplomacy/SelectTrader.h"
#include "UnitsForm/Game/Chat.h"
#include "UnitsForm/Game/PlayersStatusList.h"
#include "UnitsForm/Game/StartStep.h"
#include "UnitsForm/Saves/PasswordWindow.h"
#include "UnitsForm/Zone/PsyControl.h"
#include "UnitsForm/Zone/ZonaMenu.h"
#include "UnitsForm/Zone/ZoneLinks.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/World/EndWindow.h"
#include "UnitsWindow/World/EventDisplays.h"
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "core/Threads.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "program/ProgramScreens.h"
#include "services/Global.h"
#include "tests/network/NetworkTestSupport.h"

namespace screentour {

// Runs at the next pass of the message loop, outside the pilot's step, as a button's handler
// runs (a modal screen runs its own loop).
void Later(std::function<void()> AShow) { TThread::ForceQueue(nullptr, std::move(AShow)); }

// A random event of the player's zone that added ACount of what its window counts.
struct TCountedRandomEvent : TRandomEvent {
  TCountedRandomEvent(TFractionData& AFraction, const std::string& AIdentificator, std::int32_t ACount) {
    FFraction = &AFraction;
    FZone = AFraction.Zones()[0];
    for (const auto& info : TGameEngine::Scenario()->RandomEvents())
      if (info->Identificator() == AIdentificator) FEventInfo = info.get();
    FProcessed = true;
    FRealCount = ACount;
  }
};

// The drifters' attack on the zone AZone as its owner's machine replays it once fought: the owner
// spent ASupplies and AMedic, and held the zone, or lost it as his main base with the goods ALost.
struct TDefenceShown : TAtackZone {
  TDefenceShown(TZoneData& AZone, std::int32_t ASupplies, std::int32_t AMedic,
                std::initializer_list<std::pair<const char*, std::int32_t>> ALost = {}) {
    SetEventCreator(TGameEngine::RunningGame().GetFractionByName("drifters"));
    SetToZone(&AZone);
    FUnitsCount = {4, 2, 1, 0};
    FOtherUnitsCount = {3, 1, 0, 0};
    FBattleResult.BattleResult = ALost.size() > 0 ? TBattleFinal::brVictory : TBattleFinal::brDefeat;
    if (ALost.size() > 0) FCustomResources = std::make_unique<TOrderedTextDictionary<std::int32_t>>();
    for (const auto& [good, count] : ALost) FCustomResources->AddOrSetValue(good, count);
    FBattleResult.Supplies[false] = ASupplies;
    FBattleResult.Medic[false] = AMedic;
    FBattleResult.UnitsCount[false] = {2, 1, 0, 0};
  }
};

TPilot::TCondition Current(const std::string& AFrame) { return TPilot::DialogIsCurrent(AFrame); }

// The steps of the program's opener AOpen, run as a handler runs (AName in the pilot's record),
// and the wait until AFrame is current.
void OpenWith(TPilot& APilot, std::string AName, std::function<void()> AOpen, const std::string& AFrame) {
  APilot.Do(std::move(AName), [AOpen = std::move(AOpen)] { Later(AOpen); })
      .WaitFor(AFrame + " is current", TPilot::DialogIsCurrent(AFrame));
}

// The steps of a click on the control APath and the wait until the frame AFrame is current.
void ClickTo(TPilot& APilot, const std::string& APath, const std::string& AFrame) {
  APilot.Click(APath).WaitFor(AFrame + " is current", Current(AFrame));
}

TFractionData& Player() { return *TGameEngine::Lobby()->GetActivePlayer(); }
TGameData& Game() { return TGameEngine::RunningGame(); }
TZoneData& Zone(std::int32_t AIndex) { return *Game().GetZoneData(AIndex); }

// The world screen is the player's again, the news closed.
void BackOnTheWorld(TPilot& APilot) { APilot.WaitFor("the world screen is the player's", PlayersTurnPastTheNews()); }

// Closes dialogs as a player would, until AArrived: the error box and questions are answered
// yes, any other dialog is left by its Back. One act every few passes, so the last one has
// been taken first.
TPilot::TCondition BackTo(std::function<bool()> AArrived) {
  auto quiet = std::make_shared<int>(0);
  return [AArrived = std::move(AArrived), quiet] {
    if (AArrived()) return true;
    if (*quiet > 0) {
      --*quiet;
      return false;
    }
    bool acted = false;
    if (fMain->ErrorVisible()) acted = TPilot::PushClick("fErrorMsg.BTN_Next");
    else if (TPilot::DialogIsCurrent("Window_Dlg")()) acted = TPilot::PushClick("Window_Dlg.BTN_Next");
    else if (const TControl* last = fMain->LastDialog()) acted = TPilot::PushClick(last->Name() + ".BTN_Back");
    if (acted) *quiet = 5;
    return false;
  };
}

TPilot::TCondition BackToTheMainMenu() {
  return BackTo([] { return TPilot::DialogIsCurrent("Form_MainMenu")() && !TGameEngine::Lobby(); });
}

TPilot::TCondition BackToTheWorld() { return BackTo(PlayersTurnPastTheNews()); }

// What the game's screens show filled: money, commands and goods to spend (other armour and
// weapons to rearm with), mutants in the main base, defenders in the zone the tour attacks.
void GameFilled() {
  TLobbyWriteLock lock(*TGameEngine::Lobby(), "tour");
  TFractionData& player = Player();
  player.SetResources(TFractionResources::frMoney, 20000);
  player.SetResources(TFractionResources::frCommands, 500);
  player.SetResources(TFractionResources::frSupplies, 1000);
  StockUpForTrade(player);
  Zone(1).SetMutants({2, 1, 0, 0});
  Zone(10).SetTroops({2, 1, 0, 0});
}

// The index of the scenario's good AName.
std::string Good(const char* AName) {
  return "Goods_" + std::to_string(Game().Scenario().GetGoodsByName(AName)->Index());
}

std::vector<TTourEntry> MakeStops() {
  using W = TTourWay;
  std::vector<TTourEntry> stops;
  const auto add = [&stops](std::string AScreen, std::string AVariant, W AWay, std::function<void(TPilot&)> AOpen,
                            std::function<void(TPilot&)> ALeave) {
    stops.push_back({std::move(AScreen), std::move(AVariant), AWay, std::move(AOpen), std::move(ALeave)});
  };
  const auto none = [](TPilot&) {};
  const auto back = [](const std::string& AFrame, const std::string& ATo) {
    return [AFrame, ATo](TPilot& APilot) { ClickTo(APilot, AFrame + ".BTN_Back", ATo); };
  };
  // A click on the button at APath, back to the world screen.
  const auto clickToWorld = [](const std::string& APath) {
    return [APath](TPilot& APilot) {
      APilot.Click(APath);
      BackOnTheWorld(APilot);
    };
  };
  const auto toWorld = [clickToWorld](const std::string& AFrame) { return clickToWorld(AFrame + ".BTN_Back"); };
  // A click on the control at APath, until AFrame is current.
  const auto opens = [](const std::string& APath, const std::string& AFrame) {
    return [APath, AFrame](TPilot& APilot) { ClickTo(APilot, APath, AFrame); };
  };
  // A screen its button on AFrom opens and its Back closes.
  const auto page = [&](const std::string& AFrame, const std::string& AFrom, const std::string& AButton) {
    add(AFrame, "", W::twClicks, opens(AFrom + "." + AButton, AFrame), back(AFrame, AFrom));
  };
  // From a toolbar's button of the world screen.
  const auto toolbar = [](const std::string& AButton, const std::string& AFrame) {
    return [AButton, AFrame](TPilot& APilot) { ClickTo(APilot, "Form_World." + AButton, AFrame); };
  };

  // ---- the menus ----
  add("Form_MainMenu", "", W::twClicks,
      [](TPilot& APilot) {
        APilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
            .WaitFor("the main menu is current", Current("Form_MainMenu"))
            .WaitFor("the background faded in", [] { return fBackground->AnimationFrameCounter() == 0; });
      },
      none);
  add("fBackground", "", W::twClicks, none, none);
  page("Form_Credits", "Form_MainMenu", "BTN_Credits");
  page("Form_OtherProjects", "Form_MainMenu", "BTN_MyOtherProjects");
  page("Form_HelpProject", "Form_MainMenu", "BTN_HelpProject");
  // The scenario editor cannot start here: its error.
  add("fErrorMsg", "", W::twClicks,
      [](TPilot& APilot) {
        APilot.Click("Form_MainMenu.BTN_Modding").WaitFor("the error box shows", [] { return fMain->ErrorVisible(); });
      },
      opens("fErrorMsg.BTN_Next", "Form_MainMenu"));
  add("Form_OptionsVideo", "", W::twClicks, opens("Form_MainMenu.BTN_Options", "Form_OptionsVideo"), none);
  add("Form_OptionsSound", "", W::twClicks, opens("Form_OptionsVideo.BTN_TabSound", "Form_OptionsSound"), none);
  add("Form_OptionsInterface", "", W::twClicks,
      opens("Form_OptionsSound.BTN_TabInterface", "Form_OptionsInterface"), none);
  add("Form_OptionsOther", "", W::twClicks, opens("Form_OptionsInterface.BTN_TabOther", "Form_OptionsOther"), none);
  // Reset asks first; the tour says no.
  add("Window_Dlg", "", W::twClicks,
      opens("Form_OptionsOther.BTN_ResetSettings", "Window_Dlg"),
      [](TPilot& APilot) {
        ClickTo(APilot, "Window_Dlg.BTN_Back", "Form_OptionsOther");
        ClickTo(APilot, "Form_OptionsOther.BTN_Back", "Form_MainMenu");
      });
  add("Window_LoadingScreen", "", W::twOpener,
      [](TPilot& APilot) {
        APilot.Do("show the loading window", [] { TGlobal::ShowLoadingScreen()(); })
            .WaitFor("the loading window is current", Current("Window_LoadingScreen"));
      },
      [](TPilot& APilot) {
        APilot.Do("close the loading window", [] { TGlobal::CloseLoadingScreen()(); })
            .WaitFor("the main menu is current again", Current("Form_MainMenu"));
      });
  // Asked for when a network save does not open with the lobby's password.
  add("Window_Password", "", W::twOpener,
      [](TPilot& APilot) {
        OpenWith(APilot, "ask for a password", [] { Window_Password->GetNewPassword(); }, "Window_Password");
        APilot.Type("Window_Password.E_Password", "tour");
      },
      opens("Window_Password.BTN_Cancel", "Form_MainMenu"));

  // ---- multiplayer: hot seat, then a hosted lobby with its network windows ----
  add("Form_MultiPlayerType", "", W::twClicks,
      [](TPilot& APilot) {
        ClickTo(APilot, "Form_MainMenu.BTN_MultiPlay", "Form_MultiPlayerType");
        APilot.WaitFor("hosting may begin", TPilot::ControlVisible("Form_MultiPlayerType.BTN_LocalHost"));
      },
      none);
  add("Form_MultiplayerSettings", "hot seat", W::twClicks,
      [](TPilot& APilot) {
        ClickTo(APilot, "Form_MultiPlayerType.BTN_HotSeat", "Form_MultiplayerSettings");
        APilot.Click("Form_MultiplayerSettings.RBTN_PC_8");
        const char* names[] = {"Ann", "Bob", "Cid", "Dag", "Eve", "Fay", "Gus", "Hal"};
        for (int i = 0; i < 8; ++i)
          APilot.Type("Form_MultiplayerSettings.E_Player" + std::to_string(i + 1), names[i]);
      },
      back("Form_MultiplayerSettings", "Form_MultiPlayerType"));
  add("Form_MultiplayerSettings", "network", W::twClicks,
      [](TPilot& APilot) {
        APilot.Type("Form_MultiPlayerType.sePort", std::to_string(FreeLoopbackPort()));
        ClickTo(APilot, "Form_MultiPlayerType.BTN_LocalHost", "Form_MultiplayerSettings");
        APilot.Type("Form_MultiplayerSettings.cgeSecretKey", "tour");
      },
      [](TPilot& APilot) {
        ClickTo(APilot, "Form_MultiplayerSettings.BTN_Next", "Form_Campanings");
        APilot.Click("Form_Campanings.Camp_1")
            .WaitFor("the campaign's scenarios show", TPilot::ControlVisible("Form_Scenarios.cgsbScenarios.Scenario_0"))
            .Click("Form_Scenarios.cgsbScenarios.Scenario_0")
            .WaitFor("the scenario is chosen", TPilot::ControlVisible("Form_Scenarios.BTN_Next"));
        ClickTo(APilot, "Form_Scenarios.BTN_Next", "Form_Scenario_Settings");
      });
  add("Form_Scenario_Settings", "network", W::twClicks,
      [](TPilot& APilot) {
        APilot.Click("Form_Scenario_Settings.cgsbGroups.Logo_Group0")
            .Type("Form_Scenario_Settings.cgMessage", "hello from the tour")
            .Click("Form_Scenario_Settings.MBTN_Send")
            .WaitFor("the line shows", [] {
              TCGStringGrid* chat = dynamic_cast<TCGStringGrid*>(TPilot::FindControl("Form_Scenario_Settings.clChat"));
              return chat && chat->RowCount() > 0;
            })
            .Type("Form_Scenario_Settings.cgMessage", "a line not sent yet");
      },
      none);
  page("Window_ServerInfo", "Form_Scenario_Settings", "BTN_ServerInfo");
  // The game's chat and the players' status open from the world screen of a network game;
  // the lobby of the hosted game serves them here.
  add("Form_Chat", "", W::twOpener,
      [](TPilot& APilot) {
        OpenWith(
            APilot, "open the chat",
            [] {
              Form_Chat->Inicialization();
              Form_Chat->ShowModal(true);
            },
            "Form_Chat");
        APilot.Type("Form_Chat.E_Message", "a line of the game");
      },
      back("Form_Chat", "Form_Scenario_Settings"));
  add("Window_PlayersStatusList", "", W::twOpener,
      [](TPilot& APilot) {
        OpenWith(
            APilot, "open the players' status",
            [] {
              Window_PlayersStatusList->Inicialization();
              Window_PlayersStatusList->ShowModal(true);
            },
            "Window_PlayersStatusList");
      },
      [](TPilot& APilot) {
        ClickTo(APilot, "Window_PlayersStatusList.BTN_Back", "Form_Scenario_Settings");
        APilot.WaitFor("back on the main menu", BackToTheMainMenu());
      });

  // ---- a single-player game of vurnbasin ----
  add("Form_Campanings", "", W::twClicks, opens("Form_MainMenu.BTN_SinglePlay", "Form_Campanings"), none);
  add("Form_Scenarios", "", W::twClicks,
      [](TPilot& APilot) {
        APilot.Click("Form_Campanings.Camp_1")
            .WaitFor("the campaign's scenarios show", TPilot::ControlVisible("Form_Scenarios.cgsbScenarios.Scenario_1"))
            .Click("Form_Scenarios.cgsbScenarios.Scenario_1")
            .WaitFor("the scenario is chosen", TPilot::ControlVisible("Form_Scenarios.BTN_Next"));
      },
      opens("Form_Scenarios.BTN_Next", "Form_Scenario_Settings"));
  add("Form_Scenario_Settings", "single player", W::twClicks,
      [](TPilot& APilot) {
        APilot.Click("Form_Scenario_Settings.cgsbGroups.Logo_Group0")
            .WaitFor("the fraction is taken", TPilot::ControlVisible("Form_Scenario_Settings.BTN_Next"));
      },
      [](TPilot& APilot) {
        APilot.Click("Form_Scenario_Settings.BTN_Next");
        BackOnTheWorld(APilot);
        APilot.Do("a purse, goods, mutants and defenders", GameFilled);
      });
  add("Form_World", "", W::twClicks, BackOnTheWorld, none);
  // The game log's rows, in the colours of their events, over the map.
  add("Form_World", "the game log", W::twClicks,
      [](TPilot& APilot) {
        APilot.Click("Form_World.MBTN_Log").WaitFor("the log shows its rows", [] {
          return Form_World->clGameLog->Visible() && Form_World->clGameLog->RowCount() > 1;
        });
      },
      [](TPilot& APilot) {
        APilot.Click("Form_World.MBTN_Log").WaitFor("the log is closed", [] { return !Form_World->clGameLog->Visible(); });
      });
  add("Window_StartStep", "", W::twOpener,
      [](TPilot& APilot) {
        OpenWith(
            APilot, "open the start of the turn",
            [] {
              Window_StartStep->Inicialization();
              fMain->ShowDialog(Window_StartStep, false, nullptr);
            },
            "Window_StartStep");
      },
      clickToWorld("Window_StartStep.BTN_Next"));
  add("Form_Tech", "", W::twClicks,
      [toolbar](TPilot& APilot) {
        toolbar("MBTN_Upgrades", "Form_Tech")(APilot);
        APilot.Hover("Form_Tech.cgsbList.Tech1");
      },
      toWorld("Form_Tech"));
  add("Form_Report", "", W::twClicks, toolbar("MBTN_Report", "Form_Report"), toWorld("Form_Report"));
  add("Form_Rating", "", W::twClicks, toolbar("MBTN_Ratings", "Form_Rating"), toWorld("Form_Rating"));
  add("Form_MoreInfo", "", W::twClicks, toolbar("MBTN_MoreInfo", "Form_MoreInfo"), none);
  page("Form_Advisor", "Form_MoreInfo", "BTN_Advisor");
  page("Form_Ideology", "Form_MoreInfo", "BTN_Ideology");
  page("Form_FractionRules", "Form_MoreInfo", "BTN_Rules");
  add("Form_AboutScenario", "", W::twClicks,
      opens("Form_MoreInfo.BTN_Target", "Form_AboutScenario"),
      [](TPilot& APilot) {
        APilot.Key(VK_ESCAPE)
            .WaitFor("the statistics are current", Current("Form_MoreInfo"))
            .Click("Form_MoreInfo.BTN_Back");
        BackOnTheWorld(APilot);
      });
  add("Form_Tutorial", "", W::twClicks, toolbar("MBTN_Tutorial", "Form_Tutorial"), toWorld("Form_Tutorial"));
  add("Form_Sklad", "", W::twClicks, toolbar("MBTN_Stock", "Form_Sklad"), toWorld("Form_Sklad"));
  add("Form_AmmoUp", "", W::twClicks,
      [toolbar](TPilot& APilot) {
        toolbar("MBTN_AmmoUp", "Form_AmmoUp")(APilot);
        APilot.Click("Form_AmmoUp.ScrollBox1.Img_Player_Goods_0")
            .WaitFor("a receipt shows", TPilot::ControlVisible("Form_AmmoUp.ValueCount"));
      },
      toWorld("Form_AmmoUp"));
  add("Window_Options", "", W::twClicks, toolbar("MBTN_Options", "Window_Options"), none);
  add("Window_Msg", "", W::twClicks,
      [](TPilot& APilot) {
        ClickTo(APilot, "Window_Options.BTN_Save", "Window_SavesList");
        APilot.Type("Window_SavesList.E_SaveName", "tour");
        ClickTo(APilot, "Window_SavesList.BTN_Save", "Window_Msg");
      },
      none);
  add("Window_SavesList", "", W::twClicks,
      [](TPilot& APilot) {
        ClickTo(APilot, "Window_Msg.BTN_Next", "Window_SavesList");
        APilot.Click("Window_SavesList.List_Saves")
            .Key(VK_DOWN)
            .WaitFor("the save's preview shows", TPilot::ControlVisible("Window_SavesList.L_Desc"));
      },
      [](TPilot& APilot) {
        ClickTo(APilot, "Window_SavesList.BTN_Back", "Window_Options");
        APilot.Click("Window_Options.BTN_Back");
        BackOnTheWorld(APilot);
      });

  // ---- the zone menu and its screens ----
  const auto zoneMenu = [](std::int32_t AZone) {
    return [AZone](TPilot& APilot) {
      OpenWith(APilot, "open the menu of zone " + std::to_string(AZone),
               [AZone] { Form_World->Hooks().OpenZoneMenu(AZone); }, "Form_ZonaMenu");
    };
  };
  const auto world = [](TPilot& APilot) { APilot.WaitFor("back on the world", BackToTheWorld()); };
  // Some actions close the zone menu as they open: each starts from the world screen.
  // AThen fills the screen once it is current (a rank chosen, a thing pointed at).
  const auto zoneAction = [zoneMenu](std::int32_t AZone, const std::string& AButton, const std::string& AFrame,
                                     std::function<void(TPilot&)> AThen = {}) {
    return [=](TPilot& APilot) {
      zoneMenu(AZone)(APilot);
      ClickTo(APilot, "Form_ZonaMenu." + AButton, AFrame);
      if (AThen) AThen(APilot);
    };
  };
  const auto clicks = [](const std::string& APath) { return [APath](TPilot& APilot) { APilot.Click(APath); }; };
  add("Form_ZonaMenu", "main base", W::twOpener, zoneMenu(1), world);
  add("Form_Buildings", "", W::twClicks,
      zoneAction(1, "BTN_Buildings", "Form_Buildings",
                 [](TPilot& APilot) { APilot.Hover("Form_Buildings.cgsbBuildingList.Build0"); }),
      world);
  add("Form_BuyUnits", "", W::twClicks, zoneAction(1, "BTN_BuyUnits", "Form_BuyUnits"), none);
  add("Form_Rearm", "", W::twClicks,
      [](TPilot& APilot) {
        ClickTo(APilot, "Form_BuyUnits.BTN_Rearm", "Form_Rearm");
        // Another weapon offered shows the button that rearms.
        APilot.Click("Form_Rearm.Img_MiniLogo_Unit1")
            .Click("Form_Rearm.BTN_Right_Weapon")
            .WaitFor("a new weapon is offered", TPilot::ControlVisible("Form_Rearm.BTN_Rearm"));
      },
      world);
  add("Form_SearchArts", "", W::twClicks,
      zoneAction(1, "BTN_SearchArts", "Form_SearchArts", clicks("Form_SearchArts.Img_MiniLogo_Unit1")), world);
  add("Form_KillMutants", "", W::twClicks,
      zoneAction(1, "BTN_KillMutants", "Form_KillMutants", clicks("Form_KillMutants.BTN_Move_Down_Unit1")), world);
  add("Form_Rebase", "", W::twClicks, zoneAction(2, "BTN_Rebase", "Form_Rebase"), world);
  add("Form_LeaveZone", "", W::twClicks, zoneAction(2, "BTN_LeaveZone", "Form_LeaveZone"), world);
  // A move and an attack are chosen on the map; the map's choice opens their screens.
  add("Form_ArmyMove", "", W::twOpener,
      [](TPilot& APilot) {
        OpenWith(APilot, "a move from zone 2 to zone 1", [] { Form_World->Hooks().OpenArmyMove(2, 1, 1); },
                 "Form_ArmyMove");
        APilot.Click("Form_ArmyMove.BTN_Move_Down_Unit1");
      },
      world);
  add("Form_AtackPlan", "", W::twOpener,
      [](TPilot& APilot) {
        OpenWith(APilot, "an attack from zone 2 on zone 10", [] { Form_World->Hooks().OpenAttackPlan(2, 10, 1); },
                 "Form_AtackPlan");
        APilot.Click("Form_AtackPlan.BTN_Move_Down_Unit1")
            .Click("Form_AtackPlan.BTN_Move_Down_Unit2");
      },
      none);
  add("Form_AtackResult", "", W::twClicks, opens("Form_AtackPlan.BTN_Conquest", "Form_AtackResult"), none);
  const auto battleToWorld = [](TPilot& APilot) {
    APilot.Click("Form_AtackEnd.BTN_Next").WaitFor("back on the world", BackToTheWorld());
  };
  add("Form_AtackEnd", "", W::twClicks, opens("Form_AtackResult.BTN_Next", "Form_AtackEnd"), battleToWorld);
  // A defence shows what it spent in the grid, under a heading of its own.
  add("Form_AtackEnd", "a defence", W::twOpener,
      [](TPilot& APilot) {
        OpenWith(
            APilot, "the player held zone 1 against the drifters",
            [] { TDefenceShown(Zone(1), 14, 2).TryShow(); }, "Form_AtackResult");
        ClickTo(APilot, "Form_AtackResult.BTN_Next", "Form_AtackEnd");
      },
      battleToWorld);
  // A defence that lost the main base: what it spent, and apart from it, under a heading of their
  // own, the goods taken with the base (as many as the scaled grid shows at once).
  add("Form_AtackEnd", "a lost base", W::twOpener,
      [](TPilot& APilot) {
        OpenWith(
            APilot, "the player lost zone 1, his main base, to the drifters",
            [] {
              TDefenceShown(Zone(1), 14, 2,
                            {{"money", 1000}, {"comands", 6}, {"novice", 3}, {"food", 40}, {"pipegun", 4},
                             {"supplies", 12}, {"medic", 5}})
                  .TryShow();
            },
            "Form_AtackResult");
        ClickTo(APilot, "Form_AtackResult.BTN_Next", "Form_AtackEnd");
      },
      battleToWorld);
  // The zone just taken from the mutants: a garrison too weak to hold them.
  add("Form_ZonaMenu", "a zone just taken", W::twOpener, zoneMenu(10), world);
  add("Form_PsyControl", "", W::twOpener,
      [](TPilot& APilot) {
        OpenWith(
            APilot, "the psy installation of zone 5",
            [] {
              Form_PsyControl->Inicialization();
              Form_PsyControl->InicializationDynamicDependenceObj(5);
              Form_PsyControl->ShowModal(true);
            },
            "Form_PsyControl");
      },
      toWorld("Form_PsyControl"));
  add("Form_Spy", "", W::twClicks, zoneAction(3, "BTN_Spy", "Form_Spy", clicks("Form_Spy.Face_Unit4")), world);
  add("Form_Diplomacy", "", W::twClicks, zoneAction(3, "BTN_Diplomacy", "Form_Diplomacy"), none);
  add("Window_DiplomacyMoney", "", W::twClicks, opens("Form_Diplomacy.BTN_Send_Money", "Window_DiplomacyMoney"), world);
  add("Form_SelectTrader", "", W::twOpener,
      [](TPilot& APilot) {
        OpenWith(APilot, "the traders of zone 1", [] { Form_SelectTrader->Show(1); }, "Form_SelectTrader");
      },
      none);
  add("Form_Market", "", W::twClicks,
      [](TPilot& APilot) {
        ClickTo(APilot, "Form_SelectTrader.cgsbBottom.Face_0", "Form_Market");
        // A good's description shows under the trader while the mouse is over it: the longest.
        APilot.Hover("point at the good described at most length", [] {
          const TControl* longest = nullptr;
          const auto* list = dynamic_cast<TWinControl*>(TPilot::FindControl("Form_Market.spTraderList"));
          for (TControl* icon : list->LeafControls())
            if (!longest || icon->Hint().size() > longest->Hint().size()) longest = icon;
          return "Form_Market.spTraderList." + (longest ? longest->Name() : std::string());
        });
      },
      none);
  add("Window_Trading", "", W::twClicks,
      [](TPilot& APilot) {
        APilot.Click("buy supplies", [] { return "Form_Market.spTraderList." + Good("supplies"); })
            .WaitFor("the purchase is asked", Current("Window_Trading"));
      },
      world);

  // ---- the windows of a running game ----
  add("Window_Event", "", W::twOpener,
      [](TPilot& APilot) {
        OpenWith(
            APilot, "a psy installation works",
            [] {
              Window_Event->Inicialization();
              const TSpecialEventInfo& event = Game().Scenario().SpecialEvents(TSpecialEvents::seBrainPsyWorkEvent);
              Window_Event->InicializationSpecialEvent(event, true, true, 3, "");
              Window_Event->ShowModal(true);
            },
            "Window_Event");
      },
      clickToWorld("Window_Event.BTN_Next"));
  // An event whose window counts what no good stands for: its picture says what.
  add("Window_Event", "volunteers", W::twOpener,
      [](TPilot& APilot) {
        OpenWith(
            APilot, "volunteers join the player",
            [] {
              TCountedRandomEvent(Player(), "volunteers", 3).TryShow();
            },
            "Window_Event");
      },
      clickToWorld("Window_Event.BTN_Next"));
  add("Window_Dialog", "", W::twOpener,
      [](TPilot& APilot) {
        // As a battle against the player warns of it.
        OpenWith(
            APilot, "the drifters face the player",
            [] {
              ZoneWorldHooks().ShowTwoFractionMessage(
                  *Game().GetFractionByName("drifters"), Player(), GetTextFromFile("[Window_Dialog].FT_4"),
                  KeyWith("[Window_Dialog].FT_2", {ZoneTitle(&Zone(1)), LocationTitle(&Zone(1))}),
                  GetTextFromFile("[Window_Dialog].FT_5"));
            },
            "Window_Dialog");
      },
      clickToWorld("Window_Dialog.BTN_Next"));
  add("Window_End", "", W::twOpener,
      [](TPilot& APilot) {
        OpenWith(
            APilot, "the player wins",
            [] {
              Window_End->Inicialization();
              Window_End->InicializationDynamicDepedenceObj(TGameEndReason::gerStandart, TGameEndStatus::gesVictory,
                                                            Player().FractionIndex());
              Window_End->ShowModal(true);
            },
            "Window_End");
      },
      [](TPilot& APilot) {
        APilot.Click("Window_End.BTN_MainMenu")
            .WaitFor("the main menu after the game",
                     [] { return TPilot::DialogIsCurrent("Form_MainMenu")() && !TGameEngine::Lobby(); });
      });
  return stops;
}

// ---- capturing a stop ----

// Whether AControl lies inside AFrame.
bool Inside(const TControl* AControl, const TControl* AFrame) {
  for (const TControl* c = AControl; c; c = c->Parent())
    if (c == AFrame) return true;
  return false;
}

// What is compared between two captures: a stop is taken once two frames in a row drew the same
// texts at the same sizes, all laid out (glyphs that come later resize labels).
using TSignature = std::vector<std::tuple<const TCGControl*, std::string, std::int32_t, std::int32_t>>;

// A frame drawn with its texts or without any, and the texts it draws or would draw: those of
// AFrame's own controls and those other frames drew around it. The frame is read as the window
// shows it, so the window is not asked to draw it again.
struct TCapture {
  TPicture Picture;
  std::vector<TTourText> Own;
  std::vector<TTourText> Others;
  TSignature Signature;
  bool LaidOut = true;  // every own text laid out
};

TCapture Capture(const TControl* AFrame, bool AWithTexts) {
  TCapture capture;
  SetTextDrawHook([&capture, AFrame, AWithTexts](const TDrawnText& AText) {
    TTourText text{AText.Text->Text(), ColorToRGB(AText.Text->Color()), AText.Area, AText.Clip, AText.Control};
    if (!Inside(AText.Control, AFrame)) {
      capture.Others.push_back(std::move(text));
      return AWithTexts;
    }
    capture.LaidOut = capture.LaidOut && AText.Ready;
    capture.Signature.emplace_back(AText.Control, text.Text, AText.Area.Width(), AText.Area.Height());
    capture.Own.push_back(std::move(text));
    return AWithTexts;
  });
  struct TUnhook {
    ~TUnhook() { SetTextDrawHook({}); }
  } unhook;
  capture.Picture = TPilot::CaptureFrame(false);
  return capture;
}

// One capture a pass (with the texts drawn, or without, AWithTexts) until two frames in a row
// drew the same texts of a frame at the same sizes, all laid out; then the second of them. With
// AAsShown the first frame is taken when its texts are all laid out and the window asked for no
// frame since it drew the last one: that frame showed what this one does, and nothing has
// changed since.
class TSettling {
public:
  std::optional<TCapture> Next(const TControl* AFrame, bool AWithTexts = true, bool AAsShown = false) {
    const bool unchanged = AAsShown && !TPlatformWindow::AnyInvalidated();
    TCapture shown = Capture(AFrame, AWithTexts);
    if (shown.Picture.Width() == 0) return std::nullopt;
    if (!shown.LaidOut) {
      FLast.reset();
      return std::nullopt;
    }
    if (!unchanged && FLast != shown.Signature) {
      FLast = shown.Signature;
      return std::nullopt;
    }
    FLast.reset();
    return shown;
  }

private:
  std::optional<TSignature> FLast;
};

std::string FileName(const TTourEntry& AEntry, const std::string& AHovered = {}) {
  std::string name = AEntry.Screen;
  if (!AEntry.Variant.empty()) name += "-" + AEntry.Variant;
  if (!AHovered.empty()) name += "-hover-" + AHovered;
  std::replace(name.begin(), name.end(), ' ', '-');
  std::replace(name.begin(), name.end(), '.', '-');
  return name + ".png";
}

void WritePng(const std::string& AFile, const TPicture& APicture) {
  std::ofstream file(AFile, std::ios::binary | std::ios::trunc);
  const std::string png = EncodePng(APicture);
  file.write(png.data(), static_cast<std::streamsize>(png.size()));
}

// A text a frame shows: its control and what it says.
using TShownText = std::pair<const TCGControl*, std::string>;

// What the pointing at one stop's items shares: the stop, the texts its frame showed before,
// the items pointed at in the whole tour, and the samples written as pictures: per control that
// shows hover texts, the item that showed there the most lines (the longest text of them), and
// the frames of those items.
struct THoverRound {
  struct TSample {
    std::pair<std::int32_t, std::size_t> Size;  // the lines' height, then the text's length
    std::string Item;
  };
  const TTourEntry* Entry = nullptr;
  std::string Shots;
  const std::vector<TTourCheck>* Checks = nullptr;
  std::shared_ptr<std::set<std::string>> Pointed;
  const TControl* Frame = nullptr;
  bool Sampled = false;
  std::set<TShownText> Before;
  std::map<const TCGControl*, TSample> Samples;
  std::map<std::string, TPicture> SampleShots;
};

// The capture step of AEntry: waits until its frame shows and its texts settle, then hands the
// stop to the checks and leaves what the frame showed to the hover round ARound.
std::function<bool()> CaptureStep(const TTourEntry& AEntry, std::shared_ptr<THoverRound> ARound) {
  auto settling = std::make_shared<TSettling>();
  return [&AEntry, ARound, settling] {
    const TControl* frame = TPilot::FindControl(AEntry.Screen);
    if (!frame || !frame->Showing()) return false;
    std::optional<TCapture> shown = settling->Next(frame);
    if (!shown) return false;
    TTourStop stop;
    stop.Screen = AEntry.Screen;
    stop.Variant = AEntry.Variant;
    stop.Frame = frame;
    stop.Texts = std::move(shown->Own);
    stop.Others = std::move(shown->Others);
    stop.Shot = std::move(shown->Picture);
    stop.Bare = Capture(frame, false).Picture;
    WritePng(ARound->Shots + "/" + FileName(AEntry), stop.Shot);
    ARound->Frame = frame;
    for (const TTourText& text : stop.Texts) ARound->Before.emplace(text.Control, text.Text);
    for (const TTourCheck& check : *ARound->Checks) check(stop);
    return true;
  };
}

// ---- pointing at what shows a text on hover ----

// Whether the mouse over AControl shows a text: it has an automatic hint with a text, or a
// handler of the mouse's entry. Left out are the world's map, whose zones are pointed at one by
// one, and its edges, whose hover scrolls the map.
bool ShowsTextOnHover(const TCGControl& AControl) {
  if (Form_World && Inside(&AControl, Form_World))
    for (const TControl* map : {static_cast<TControl*>(Form_World->oglWorldMap), static_cast<TControl*>(Form_World->Border_Top),
                                static_cast<TControl*>(Form_World->Border_Right), static_cast<TControl*>(Form_World->Border_Bottom),
                                static_cast<TControl*>(Form_World->Border_Left)})
      if (&AControl == map) return false;
  return (AControl.AutoHint() && !AControl.Hint().empty()) || AControl.OnMouseEnter;
}

// The leaf controls under AParent that show a text on hover, in the tree's order.
void HoverTargets(const TWinControl& AParent, std::vector<TCGControl*>& ATargets) {
  if (!AParent.Visible()) return;
  for (TControl* leaf : AParent.LeafControls())
    if (auto* control = dynamic_cast<TCGControl*>(leaf); control && control->Visible() && ShowsTextOnHover(*control))
      ATargets.push_back(control);
  for (TWinControl* child : AParent.WinControls()) HoverTargets(*child, ATargets);
}

TRect BoundsOf(const TControl& AControl) {
  if (const auto* leaf = dynamic_cast<const TCGControl*>(&AControl)) return leaf->GetClientRectWithOffset();
  return static_cast<const TCGWinControl&>(AControl).GetClientRectWithOffset();
}

TPoint MiddleOf(const TRect& ARect) { return {ARect.Left + ARect.Width() / 2, ARect.Top + ARect.Height() / 2}; }

// What is pointed at: a control of the frame, or a zone of the world's map.
struct THoverTarget {
  std::string Item;  // the control's path in its frame, or "zone-N"
  TComponentRef<TCGControl> Control;
  std::int32_t Zone = 0;
};

// Pointing at one item as a player does, then checking what it shows: the mouse is moved onto
// the item's visible middle (a scroll box above it is turned by the wheel until the item shows;
// the map is scrolled by resting the mouse on its edge until the zone shows), the move is waited
// for until it reached the item (a zone: until its hint shows, after the map's delay), the texts
// are let settle, and the texts the frame did not show before go to the checks as a stop of
// their own.
class TPointing {
public:
  TPointing(std::shared_ptr<THoverRound> ARound, THoverTarget ATarget)
      : FRound(std::move(ARound)), FTarget(std::move(ATarget)) {}

  bool Pass() {
    if (FPhase == TPhase::tpAim) return Aim();
    if (FPhase == TPhase::tpReach) {
      if (!Reached()) {
        if (++FWaited <= kPassesToReach || FTarget.Zone != 0) return false;
        if (++FAims > kAims) {
          ADD_FAILURE() << FRound->Entry->Screen << ": the mouse does not reach " << FTarget.Item;
          return true;
        }
        FPhase = TPhase::tpAim;
        return false;
      }
      FPhase = TPhase::tpSettle;
    }
    // Drawn without texts: the texts are heard all the same, and the frame is what the
    // legibility check compares them with.
    std::optional<TCapture> shown = FSettling.Next(FRound->Frame, false, true);
    if (!shown) return false;
    Check(std::move(*shown));
    return true;
  }

private:
  enum class TPhase { tpAim, tpReach, tpSettle };
  // Passes after a move before it is made again, and how often.
  static constexpr int kPassesToReach = 3;
  static constexpr int kAims = 3;
  // The turns of the wheel that may bring an item whole into view; past them it is pointed at
  // where it shows, and fails when it shows nowhere.
  static constexpr int kWheelTurns = 60;

  bool Aim() {
    if (FTarget.Zone != 0) return AimAtZone();
    TCGControl* control = FTarget.Control.Get();
    if (!control) return true;
    // An item partly or wholly out of a scroll box's view: the wheel over the box brings it in.
    const TRect bounds = control->GetClientRectWithOffset();
    const TRect seen = SeenPart(*control);
    const TCGScrollBox* box = nullptr;
    for (const TControl* c = control->Parent(); c && !box; c = c->Parent()) box = dynamic_cast<const TCGScrollBox*>(c);
    const TRect view = box ? ShownArea(*box) : TRect();
    const std::int32_t notches = !box ? 0 : bounds.Bottom > view.Bottom ? -1 : bounds.Top < view.Top ? 1 : 0;
    if (seen != bounds && notches != 0 && FWheelTurns < kWheelTurns) {
      ++FWheelTurns;
      TPilot::PushWheel(MiddleOf(SeenPart(*box)), notches);
      return false;
    }
    if (seen.Width() < 4 || seen.Height() < 4) {
      ADD_FAILURE() << FRound->Entry->Screen << ": " << FTarget.Item << " shows a text on hover but no player sees it";
      return true;
    }
    if (!TPilot::PushHover(MiddleOf(seen))) return false;
    FPhase = TPhase::tpReach;
    FWaited = 0;
    return false;
  }

  bool AimAtZone() {
    TForm_World& world = *Form_World;
    if (const std::optional<TPoint> at = ZoneOnMap(FTarget.Zone)(*world.oglWorldMap)) {
      if (!TPilot::PushHover(*at)) return false;
      FPhase = TPhase::tpReach;
      return false;
    }
    // The hint of the last zone covers this one: the mouse onto it leaves the map, which hides it.
    if (world.HintPanel->Visible()) {
      TPilot::PushHover(MiddleOf(SeenPart(*world.HintPanel)));
      return false;
    }
    // The zone lies off the view: the mouse rests on the edge towards its icon, which scrolls.
    const TGlobalMapOpenGL& map = world.GlobalMap();
    const TPoint icon = Zone(FTarget.Zone).ZoneInfo().Position();
    const TRect view = SeenPart(*world.oglWorldMap);
    const double x = map.ConvertToCurrentScale(static_cast<float>(icon.X - map.CurrX())) + map.OffsetX() + world.Left();
    const double y = map.ConvertToCurrentScale(static_cast<float>(icon.Y - map.CurrY())) + map.OffsetY() + world.Top();
    const TPoint middle = MiddleOf(view);
    const double across = (x - middle.X) / std::max(view.Width(), 1), down = (y - middle.Y) / std::max(view.Height(), 1);
    TCGImage* edge = std::abs(across) > std::abs(down) ? (across > 0 ? world.Border_Right : world.Border_Left)
                                                       : (down > 0 ? world.Border_Bottom : world.Border_Top);
    TPilot::PushHover(MiddleOf(SeenPart(*edge)));
    return false;
  }

  bool Reached() const {
    if (FTarget.Zone != 0) {
      const TForm_World& world = *Form_World;
      if (world.Province != FTarget.Zone || !world.HintPanel->Visible()) return false;
      TLobbyReadLock lock(*TGameEngine::Lobby());
      return world.HintLabel->Caption() == Zone(FTarget.Zone).ZoneInfo().Title();
    }
    // The mouse rests on the item, or on what lies over it and shows its hint (a good's count
    // over its icon).
    const TCGControl* control = FTarget.Control.Get();
    if (!control) return true;
    const auto* parent = dynamic_cast<const TWinControl*>(control->Parent());
    if (parent && parent->MouseControl() == control) return true;
    return control->AutoHint() && control->AutoHint()->Text() == control->Hint();
  }

  void Check(TCapture ABare) {
    TTourStop stop;
    stop.Screen = FRound->Entry->Screen;
    stop.Variant = FRound->Entry->Variant;
    stop.Hovered = FTarget.Item;
    stop.Frame = FRound->Frame;
    for (TTourText& text : ABare.Own)
      if (!FRound->Before.contains({text.Control, text.Text})) stop.Texts.push_back(std::move(text));
    if (stop.Texts.empty()) return;
    stop.Others = std::move(ABare.Others);
    stop.Bare = std::move(ABare.Picture);
    // A sample for each control whose text here is its largest yet: the frame as the player sees it.
    bool sampled = false;
    for (const TTourText& text : stop.Texts) {
      THoverRound::TSample& sample = FRound->Samples[text.Control];
      const std::pair<std::int32_t, std::size_t> size{text.Area.Height(), text.Text.size()};
      if (size <= sample.Size) continue;
      sample = {size, FTarget.Item};
      sampled = true;
    }
    if (sampled) {
      stop.Shot = Capture(FRound->Frame, true).Picture;
      FRound->SampleShots[FTarget.Item] = stop.Shot;
      std::erase_if(FRound->SampleShots, [this](const auto& AShot) {
        return std::none_of(FRound->Samples.begin(), FRound->Samples.end(),
                            [&](const auto& ASample) { return ASample.second.Item == AShot.first; });
      });
    }
    for (const TTourCheck& check : *FRound->Checks) check(stop);
  }

  std::shared_ptr<THoverRound> FRound;
  THoverTarget FTarget;
  TPhase FPhase = TPhase::tpAim;
  TSettling FSettling;
  int FWaited = 0;
  int FAims = 0;
  int FWheelTurns = 0;
};

// The steps that point at every item of ARound's stop that shows a text on hover and was not
// pointed at before on the same screen with the same hint, then write the samples.
void PointAtEach(TPilot& APilot, const std::shared_ptr<THoverRound>& ARound) {
  const TTourEntry& entry = *ARound->Entry;
  std::vector<THoverTarget> targets;
  const auto* frame = dynamic_cast<const TWinControl*>(ARound->Frame);
  std::vector<TCGControl*> controls;
  if (frame && frame->Showing()) HoverTargets(*frame, controls);
  // An item whose automatic hint shows a text the same control showed for another item adds
  // nothing (a good's icon and its count).
  // Sampled, the items of one kind (the same hint's place, or the same class of item in the same
  // list) count as one.
  for (TCGControl* control : controls) {
    THoverTarget target{ControlPath(control, frame), control, 0};
    const bool hinted = control->AutoHint() && !control->OnMouseEnter;
    const std::string place = hinted ? "hint in " + ControlPath(control->AutoHint(), frame) : target.Item;
    const std::string kind = hinted ? place : ControlPath(control->Parent(), frame) + "|" + control->ClassName();
    const std::string what = ARound->Sampled ? kind : place + "|" + control->Hint();
    if (ARound->Pointed->insert(entry.Screen + "|" + what).second) targets.push_back(std::move(target));
  }
  // The zone hints, once.
  if (frame == Form_World)
    for (std::int32_t zone = 1; zone <= (ARound->Sampled ? 1 : Game().ZonesCount()); ++zone) {
      THoverTarget target{"zone-" + std::to_string(zone), nullptr, zone};
      if (ARound->Pointed->insert(entry.Screen + "|" + target.Item).second) targets.push_back(std::move(target));
    }
  for (THoverTarget& target : targets) {
    auto pointing = std::make_shared<TPointing>(ARound, target);
    APilot.WaitFor("point at " + target.Item, [pointing] { return pointing->Pass(); });
  }
  APilot.Do("write the hover samples", [ARound] {
    for (const auto& [item, shot] : ARound->SampleShots)
      WritePng(ARound->Shots + "/" + FileName(*ARound->Entry, item), shot);
  });
}

}  // namespace screentour

TRect Common(const TRect& A, const TRect& B) {
  TRect r(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom));
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

TRect ShownArea(const TCGWinControl& AContainer) {
  TRect area(AContainer.TCGWinControl::GetClientOffset(), AContainer.Width(), AContainer.Height());
  AContainer.AdjustClientRect(area);
  return area;
}

TRect SeenPart(const TControl& AControl) {
  TRect part = screentour::BoundsOf(AControl);
  for (const TControl* c = AControl.Parent(); c; c = c->Parent())
    if (const auto* container = dynamic_cast<const TCGWinControl*>(c)) part = Common(part, ShownArea(*container));
  return part;
}

std::string ControlPath(const TControl* AControl, const TControl* AFrame) {
  std::string path;
  for (const TControl* c = AControl; c && c != AFrame; c = c->Parent())
    path = c->Name().empty() ? (path.empty() ? "?" : "?." + path) : (path.empty() ? c->Name() : c->Name() + "." + path);
  return path;
}

const std::vector<TTourEntry>& TourStops() {
  static const std::vector<TTourEntry> stops = screentour::MakeStops();
  return stops;
}

std::vector<std::string> ScreensWithoutStop() {
  std::set<std::string> named;
  for (const TTourEntry& stop : TourStops()) named.insert(stop.Screen);
  std::vector<std::string> missing;
  for (const TScreenFactory& screen : TProgramScreens::Screens())
    if (screen.Name != "fMain" && !named.contains(screen.Name)) missing.push_back(screen.Name);
  return missing;
}

int TScreenTourFixture::Tour(TPilot& APilot, const std::string& ALocale, const std::string& AShots,
                             const std::vector<TTourCheck>& AChecks, bool ASampled) {
  std::filesystem::create_directories(AShots);
  Folders.WriteFile(Folders.UserFolder() / "settings.ini",
                    std::string("[Main]\r\nScaleStatus=") + (FScaled ? "1" : "2") +
                        "\r\nLastWidth=1280\r\nLastHeight=700\r\nEventsAnimations=0\r\nBattlesAnimations=0\r\n"
                        "[Stats]\r\nTutorialPassed=True\r\nLatestIPLocalConnect=192.168.1.20:27170\r\n"
                        "LatestIPLocalAddresses=192.168.1.20:27170,10.0.0.5:27170\r\n");
  std::vector<std::string> missing;
  const auto pointed = std::make_shared<std::set<std::string>>();
  for (const TTourEntry& stop : TourStops()) {
    const std::string name = stop.Screen + (stop.Variant.empty() ? "" : " (" + stop.Variant + ")");
    auto round = std::make_shared<screentour::THoverRound>();
    round->Entry = &stop;
    round->Shots = AShots;
    round->Checks = &AChecks;
    round->Pointed = pointed;
    round->Sampled = ASampled;
    stop.Open(APilot);
    APilot.WaitFor("the stop " + name, screentour::CaptureStep(stop, round));
    if (&stop == &TourStops().front())
      APilot.Do("every screen has its stop", [&missing] { missing = ScreensWithoutStop(); });
    APilot.Then("point at what shows a text on hover in " + name,
                [round](TPilot& AAdded) { screentour::PointAtEach(AAdded, round); });
    stop.Leave(APilot);
  }
  APilot.CloseWindow();
  const int code = Run(APilot, ALocale);
  for (const std::string& screen : missing) ADD_FAILURE() << "the screen " << screen << " has no stop in the tour";
  return code;
}

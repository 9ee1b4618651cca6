// The zone screens in the whole program, piloted over a single-player game of vurnbasin as the
// wardens: the zone menu of the main base from the report, the next zone and its buildings,
// troops moved to a neighbour, an attack planned and ordered through its battle screens, a spy
// sent, an artefact search, the mutants of a zone cleared, a clearing lost and a zone left. Each
// screen's picture is saved into the build folder.
//
// The map is clicked where a zone shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ZoneData.h"
#include "CustomGraphicVCL/CGLists.h"
#include "UnitsForm/Army/ArmyMove.h"
#include "UnitsForm/Army/AtackEnd.h"
#include "UnitsForm/Army/AtackPlan.h"
#include "UnitsForm/Fraction/Report.h"
#include "UnitsForm/Zone/Buildings.h"
#include "UnitsForm/Zone/KillMutants.h"
#include "UnitsForm/Zone/SearchArts.h"
#include "UnitsForm/Zone/Spy.h"
#include "UnitsForm/Zone/ZonaMenu.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsGameLogic/Lobby.h"
#include "platform/Picture.h"
#include "tests/program/PilotFixture.h"

namespace fs = std::filesystem;

namespace {

class ZonePilotTest : public TGamePilotFixture {
protected:
  static TZoneData& Zone(std::int32_t AIndex) { return *TGameEngine::Game()->GetZoneData(AIndex); }
  // Whether APredicate holds, read under the lobby's lock.
  static bool Holds(const std::function<bool()>& APredicate) {
    TLobbyReadLock lock(*TGameEngine::Lobby());
    return APredicate();
  }
  // The steps of a click on zone AZone of the map: its zone menu.
  static void OpenZoneMenu(TPilot& APilot, std::int32_t AZone) {
    APilot.WaitFor("the map takes clicks", [] {
      return TPilot::DialogIsCurrent("Form_World")() && Form_World->MapReady() &&
             Form_World->GBModeView() == TGlobalMapViewMode::vmDefault;
    });
    APilot.ClickAt("Form_World.oglWorldMap", "click zone " + std::to_string(AZone) + " on the map", ZoneOnMap(AZone));
    APilot.WaitFor("the zone menu of zone " + std::to_string(AZone), [AZone] {
      return TPilot::DialogIsCurrent("Form_ZonaMenu")() && Form_ZonaMenu->Zone() &&
             Form_ZonaMenu->Zone()->ZoneIndex() == AZone;
    });
  }
  // A step that notes, at the battle's end, whether the frame draws the booty's heading and
  // whether booty stands under it.
  static std::function<void()> NoteBooty(std::vector<std::pair<bool, bool>>& ANoted) {
    return [&ANoted] {
      bool icons = false;
      for (const TControl* leaf : Form_AtackEnd->ScrollBox1->LeafControls())
        icons = icons || dynamic_cast<const TCGImage*>(leaf);
      ANoted.emplace_back(TPilot::FrameShowsCaption("Form_AtackEnd.L_Text2")(), icons);
    };
  }
  // The steps of a click on zone ATo while the map selects a move's (or an attack's) target.
  static void ChooseTarget(TPilot& APilot, std::int32_t ATo, bool AAttack) {
    const TGlobalMapViewMode mode = AAttack ? TGlobalMapViewMode::vmAttackSelect : TGlobalMapViewMode::vmMoveSelect;
    APilot.WaitFor("the map selects a target",
                   [mode] { return TPilot::DialogIsCurrent("Form_World")() && Form_World->GBModeView() == mode; });
    APilot.ClickAt("Form_World.oglWorldMap", "click zone " + std::to_string(ATo) + " on the map", ZoneOnMap(ATo));
  }
};

TEST_F(ZonePilotTest, ThePlayerActsOnZonesThroughTheZoneMenu) {
  for (const char* name : {"zone-menu.png", "zone-buildings.png", "army-move.png", "attack-plan.png", "battle-end.png",
                           "fight-end-double-click.png", "lost-clearing-end.png"})
    fs::remove(Shot(name));
  std::int32_t zone10Owner = -1, spied = 0, searched = 0, cleared = 0;
  std::string afterDoubleClick;
  bool lost = false;  // the lost fight's end reads "Defeat"
  // At each battle's end: the booty's heading drawn, booty under it.
  std::vector<std::pair<bool, bool>> booty;
  TPilot pilot;
  BeginGame(pilot, "jorv", "vurnbasin", "wardens");
  pilot.Do("enough to act all turn", [] {
    TLobbyWriteLock lock(*TGameEngine::Lobby(), "pilot");
    Player().SetResources(TFractionResources::frCommands, 200);
    Player().SetResources(TFractionResources::frMoney, 5000);
    Player().SetResources(TFractionResources::frSupplies, 1000);
    Zone(2).SetMutants({2, 0, 0, 0});
    // Zone 10 gets defenders, so that the battle has two sides.
    Zone(10).SetTroops({2, 1, 0, 0});
  });
  // The main base's menu from its line of the report, then the next zone of the wardens.
  pilot.Click("Form_World.MBTN_Report")
      .WaitFor("the report is current", TPilot::DialogIsCurrent("Form_Report"))
      .ClickAt("Form_Report.Report", "click the main base's name in the report", TPilot::GridCell(1, [](const TCGStringGrid& AGrid) {
                 for (std::int32_t row = 0; row < AGrid.RowCount(); ++row)
                   if (AGrid.GetRowData(row) == 1) return row;
                 return -1;
               }))
      .WaitFor("the zone menu of the main base", [] {
        return TPilot::DialogIsCurrent("Form_ZonaMenu")() && Form_ZonaMenu->Zone()->ZoneIndex() == 1;
      })
      .Screenshot(Shot("zone-menu.png"))
      .Click("Form_ZonaMenu.BTN_Right_Scroll_Zones")
      .WaitFor("the next zone, 2", [] { return Form_ZonaMenu->Zone()->ZoneIndex() == 2; })
      .Click("Form_ZonaMenu.BTN_Buildings")
      .WaitFor("the buildings of zone 2", [] {
        return TPilot::DialogIsCurrent("Form_Buildings")() && Form_Buildings->Zone()->ZoneIndex() == 2;
      })
      .Screenshot(Shot("zone-buildings.png"))
      .Click("Form_Buildings.BTN_Back")
      .WaitFor("back on zone 2's menu", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_Back")
      .WaitFor("back on the report", TPilot::DialogIsCurrent("Form_Report"))
      .Click("Form_Report.BTN_Back");
  // Three recruits of zone 2 move to zone 1.
  OpenZoneMenu(pilot, 2);
  pilot.Click("Form_ZonaMenu.BTN_ArmyMove");
  ChooseTarget(pilot, 1, false);
  pilot.WaitFor("the army move is current", TPilot::DialogIsCurrent("Form_ArmyMove"));
  for (int i = 0; i < 3; ++i)
    pilot.Click("Form_ArmyMove.BTN_Move_Down_Unit1")
        .WaitFor("one more moves", [i] { return TCGLabelHelper::GetValue(*Form_ArmyMove->L_Move_Count_Unit[0]) == i + 1; });
  pilot.Screenshot(Shot("army-move.png"))
      .Click("Form_ArmyMove.BTN_Move")
      .WaitFor("the troops moved", [] { return Holds([] { return Zone(1).Troops()[TTypeRecruit::trNovice] == 13; }); });
  // Zone 2 attacks the mutants' zone 10 with a recruit and a regular.
  OpenZoneMenu(pilot, 2);
  pilot.Click("Form_ZonaMenu.BTN_War");
  ChooseTarget(pilot, 10, true);
  pilot.WaitFor("the attack plan is current", TPilot::DialogIsCurrent("Form_AtackPlan"));
  pilot.Click("Form_AtackPlan.BTN_Move_Down_Unit1")
      .Click("Form_AtackPlan.BTN_Move_Down_Unit2")
      .WaitFor("a recruit and a regular attack", [] {
        return TCGLabelHelper::GetValue(*Form_AtackPlan->L_To_Count_Unit[0]) == 1 &&
               TCGLabelHelper::GetValue(*Form_AtackPlan->L_To_Count_Unit[1]) == 1;
      })
      .Screenshot(Shot("attack-plan.png"))
      .Click("Form_AtackPlan.BTN_Conquest")
      .WaitFor("the battle's result", TPilot::DialogIsCurrent("Form_AtackResult"))
      .Screenshot(Shot("battle-result.png"))
      .Click("Form_AtackResult.BTN_Next")
      .WaitFor("the battle's end", TPilot::DialogIsCurrent("Form_AtackEnd"))
      .Screenshot(Shot("battle-end.png"))
      .Do("note the booty", NoteBooty(booty))
      .Click("Form_AtackEnd.BTN_Next")
      .WaitFor("back on the map", TPilot::DialogIsCurrent("Form_World"))
      .Do("note zone 10's owner", [&] {
        TLobbyReadLock lock(*TGameEngine::Lobby());
        zone10Owner = Zone(10).Owner()->FractionIndex();
      });
  // A spy of the fourth rank looks at the drifters' zone 3.
  OpenZoneMenu(pilot, 3);
  pilot.Click("Form_ZonaMenu.BTN_Spy")
      .WaitFor("the spy screen", TPilot::DialogIsCurrent("Form_Spy"))
      .Click("Form_Spy.Face_Unit4")
      .Click("Form_Spy.BTN_Send")
      .WaitFor("the spy came back", [&] {
        spied = Form_Spy->L_Message->Caption().empty() ? 0 : 1;
        return spied == 1;
      })
      .Screenshot(Shot("spy.png"))
      .Click("Form_Spy.BTN_Back")
      .WaitFor("back on zone 3's menu", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_Back");
  // A recruit searches the main base for artefacts.
  OpenZoneMenu(pilot, 1);
  pilot.Click("Form_ZonaMenu.BTN_SearchArts")
      .WaitFor("the search screen", TPilot::DialogIsCurrent("Form_SearchArts"))
      .Click("Form_SearchArts.Img_MiniLogo_Unit1")
      .Click("Form_SearchArts.BTN_Send")
      .WaitFor("the search's outcome", [&] {
        searched = Form_SearchArts->P_Result->Visible() ? 1 : 0;
        return searched == 1;
      })
      .Screenshot(Shot("search.png"))
      .Click("Form_SearchArts.BTN_Back")
      .WaitFor("back on the zone menu", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_Back");
  // Zone 2's two mutants (set above) are fought by a regular.
  OpenZoneMenu(pilot, 2);
  pilot.Click("Form_ZonaMenu.BTN_KillMutants")
      .WaitFor("the clearing screen", TPilot::DialogIsCurrent("Form_KillMutants"))
      .Click("Form_KillMutants.BTN_Move_Down_Unit2")
      .WaitFor("a regular goes", [] { return TCGLabelHelper::GetValue(*Form_KillMutants->L_Count_To_Unit[1]) == 1; })
      .Screenshot(Shot("kill-mutants.png"))
      .Click("Form_KillMutants.BTN_Next")
      .WaitFor("the fight's result", TPilot::DialogIsCurrent("Form_AtackResult"))
      .Do("note the fight", [&] { cleared = 1; })
      // A hasty double click on Next shows the fight's end and goes no further.
      .DoubleClick("Form_AtackResult.BTN_Next")
      .Do("note what the double click left", [&] { afterDoubleClick = fMain->LastDialog()->Name(); })
      .WaitFor("the fight's end", TPilot::DialogIsCurrent("Form_AtackEnd"))
      .Screenshot(Shot("fight-end-double-click.png"))
      .Do("note the fight's booty", NoteBooty(booty))
      .Click("Form_AtackEnd.BTN_Next")
      .WaitFor("back on the zone menu after the fight", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_Back");
  // A horde overruns the main base; a lone recruit sent against it loses and brings nothing.
  pilot.Do("a horde in zone 1", [] {
    TLobbyWriteLock lock(*TGameEngine::Lobby(), "pilot");
    Zone(1).SetMutants({40, 30, 20, 10});
  });
  OpenZoneMenu(pilot, 1);
  pilot.Click("Form_ZonaMenu.BTN_KillMutants")
      .WaitFor("the clearing screen of zone 1", TPilot::DialogIsCurrent("Form_KillMutants"))
      .Click("Form_KillMutants.BTN_Move_Down_Unit1")
      .WaitFor("a recruit goes", [] { return TCGLabelHelper::GetValue(*Form_KillMutants->L_Count_To_Unit[0]) == 1; })
      .Click("Form_KillMutants.BTN_Next")
      .WaitFor("the lost fight's result", TPilot::DialogIsCurrent("Form_AtackResult"))
      .Click("Form_AtackResult.BTN_Next")
      .WaitFor("the lost fight's end", TPilot::DialogIsCurrent("Form_AtackEnd"))
      .Screenshot(Shot("lost-clearing-end.png"))
      .Do("note the lost fight", [&] {
        const bool shown = TPilot::FrameShowsCaption("Form_AtackEnd.L_Status")();
        lost = shown && Form_AtackEnd->L_Status->Caption() == GetTextFromFile("[Form_AtackEnd].FT_4");
      })
      .Do("note the lost fight's booty", NoteBooty(booty))
      .Click("Form_AtackEnd.BTN_Next")
      .WaitFor("back on the zone menu after the lost fight", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_Back");
  // Zone 9 is left to the mutants.
  OpenZoneMenu(pilot, 9);
  pilot.Click("Form_ZonaMenu.BTN_LeaveZone")
      .WaitFor("the leave screen", TPilot::DialogIsCurrent("Form_LeaveZone"))
      .Screenshot(Shot("leave-zone.png"))
      .Click("Form_LeaveZone.BTN_LeaveZone")
      .WaitFor("zone 9 is the mutants'",
               [] { return Holds([] { return Zone(9).Owner()->Identificator() == "Mutants"; }); })
      .WaitFor("back on the map at last", TPilot::DialogIsCurrent("Form_World"))
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  EXPECT_GE(zone10Owner, 0);
  EXPECT_EQ(spied, 1);
  EXPECT_EQ(searched, 1);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(afterDoubleClick, "Form_AtackEnd");
  EXPECT_TRUE(lost) << "the horde's fight was not shown lost";
  // "Booty" heads the booty of the won battle and the won fight, and nothing over the lost fight's
  // empty panel.
  EXPECT_EQ(booty, (std::vector<std::pair<bool, bool>>{{true, true}, {true, true}, {false, false}}));
  ExpectDrawnScreens({"zone-menu.png", "zone-buildings.png", "army-move.png", "attack-plan.png", "battle-end.png",
                      "fight-end-double-click.png", "lost-clearing-end.png"});
}

}  // namespace

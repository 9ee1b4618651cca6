// The zone menu: which actions it offers whom, what it shows of a zone and its owner, how it
// follows the game while open, and how it hands over to the screens around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/MovePaths.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"
#include "UnitsForm/Diplomacy/SelectTrader.h"
#include "UnitsForm/Fraction/Report.h"
#include "UnitsForm/Zone/Buildings.h"
#include "UnitsForm/Zone/BuyUnits.h"
#include "UnitsForm/Zone/ZonaMenu.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "tests/UnitsForm/Zone/ZoneFixture.h"

namespace {

// ---- the rules, without a game -------------------------------------------------------------

struct TButtonsCase {
  // Name only labels a failing case; Facts goes into ZoneMenuButtons and Expected is compared with
  // the whole result, so a button too many fails as well as one too few.
  const char* Name;
  TZoneMenuFacts Facts;
  TZoneMenuButtons Expected;
};

TEST(ZonaMenuRules, TheButtonsFollowTheViewerTheZoneAndTheTurn) {
  using enum TZoneViewer;
  // An own zone that allows every action and is not the main base.
  const TZoneMenuFacts own{.Viewer = zvOwner, .VisibleToViewer = true, .CanBeMainBase = true, .AttackFrom = true,
                           .ArmyMove = true, .ManualSearch = true};
  // Fields left out keep their defaults, so Diplomacy, Spy and PsyControl are not expected: the
  // first two belong to foreign zones and the last needs a switchable installation.
  const TZoneMenuButtons ownButtons{.Market = true, .War = true, .ArmyMove = true, .Buildings = true,
                                    .LeaveZone = true, .Rebase = true, .SearchArts = true, .BuyUnits = true,
                                    .KillMutants = true, .VisibleOwner = true, .Details = true};
  // Takes the facts by value and returns the changed copy, so each case differs from the untouched
  // own zone by just what its lambda sets.
  const auto with = [](TZoneMenuFacts AFacts, auto AChange) {
    AChange(AFacts);
    return AFacts;
  };
  // The same for the expected buttons. Despite the name it can also add one, as the switchable
  // installation does with PsyControl.
  const auto less = [](TZoneMenuButtons AButtons, auto AChange) {
    AChange(AButtons);
    return AButtons;
  };
  // Each row varies one circumstance. Being read-only strips the owner of all actions but not of
  // the details, while it changes nothing for an extended spectator. For a zone of another
  // fraction, the fog takes away diplomacy, market and owner and leaves the spy.
  const TButtonsCase cases[] = {
      {"spectator", {.Viewer = zvSpectator}, {.VisibleOwner = true}},
      {"extended spectator", {.Viewer = zvSpectator, .ExtendedJudge = true},
       {.Buildings = true, .VisibleOwner = true, .Details = true}},
      {"spectator while the lobby is read-only", {.Viewer = zvSpectator, .ExtendedJudge = true, .ReadOnly = true},
       {.Buildings = true, .VisibleOwner = true, .Details = true}},
      {"own zone", own, ownButtons},
      {"own main base", with(own, [](auto& F) { F.MainBase = true; }),
       less(ownButtons, [](auto& B) { B.LeaveZone = B.Rebase = false; })},
      {"no main base allowed", with(own, [](auto& F) { F.CanBeMainBase = false; }),
       less(ownButtons, [](auto& B) { B.Rebase = false; })},
      {"full automatic search chosen", with(own, [](auto& F) { F.MaxAutoSearchRule = true; }),
       less(ownButtons, [](auto& B) { B.SearchArts = false; })},
      {"an enclave that forbids moving, attacking and searching",
       with(own, [](auto& F) { F.AttackFrom = F.ArmyMove = F.ManualSearch = false; }),
       less(ownButtons, [](auto& B) { B.War = B.ArmyMove = B.SearchArts = false; })},
      {"a switchable installation", with(own, [](auto& F) { F.SwitchablePsy = true; }),
       less(ownButtons, [](auto& B) { B.PsyControl = true; })},
      {"own zone while the lobby is read-only", with(own, [](auto& F) { F.ReadOnly = true; }),
       {.VisibleOwner = true, .Details = true}},
      {"another fraction's zone in sight", {.Viewer = zvOther, .VisibleToViewer = true},
       {.Diplomacy = true, .Spy = true, .Market = true, .VisibleOwner = true}},
      {"another fraction's zone in the fog", {.Viewer = zvOther}, {.Spy = true}},
      {"nobody's view", {.Viewer = zvNobody, .ExtendedJudge = true}, {}},
  };
  for (const TButtonsCase& c : cases) EXPECT_EQ(ZoneMenuButtons(c.Facts), c.Expected) << c.Name;
}

// The status depends on the proportion of troops to need, and the rows stand at its borders.
TEST(ZonaMenuRules, TheGarrisonStatusComparesTheTroopsWithTheNeed) {
  struct TCase {
    std::int32_t Need, Troops;
    const char* Key;
  };
  // For a need of 3, no troops give FT_1, 2 give FT_12, 5 give FT_13 and 6, twice the need, give
  // FT_14. A need of 0 gives FT_14 even without troops, so that case must be decided before the
  // one for an empty garrison.
  const TCase cases[] = {
      {3, 0, "[Form_ZonaMenu].FT_1"},  {3, 2, "[Form_ZonaMenu].FT_12"}, {3, 5, "[Form_ZonaMenu].FT_13"},
      {3, 6, "[Form_ZonaMenu].FT_14"}, {0, 0, "[Form_ZonaMenu].FT_14"}, {0, 4, "[Form_ZonaMenu].FT_14"},
      {1, 1, "[Form_ZonaMenu].FT_13"},
  };
  for (const TCase& c : cases)
    EXPECT_STREQ(GarrisonStatusKey(c.Need, c.Troops), c.Key) << "need " << c.Need << ", troops " << c.Troops;
}

// ---- the screen over a game ----------------------------------------------------------------

class ZonaMenuTest : public TZoneScreensTest {
protected:
  // The openers, the world hooks and EnabledMoves are global and would carry over into the next
  // test. The moves are finalized only if initialized, since most tests here do not touch them.
  void TearDown() override {
    ClearZoneMenuOpeners();
    ZoneWorldHooks() = TZoneWorldHooks();
    if (EnabledMoves.Initialized()) EnabledMoves.Finalize();
  }
  // The visible action buttons' names.
  static std::vector<std::string> ShownActions() {
    // Keeps the order of ActionButtons, so comparing with a list checks the order of the buttons
    // as well as which ones show.
    std::vector<std::string> shown;
    for (TCGButton* button : Form_ZonaMenu->ActionButtons())
      if (button->Visible()) shown.push_back(button->Name());
    return shown;
  }
  static void Back() { Form_ZonaMenu->BTN_BackClick(nullptr); }
  // Opens the menu for a zone and runs AInspect on it. The inspection has to end with the menu
  // closed, by Back or by an action that hands over to the map.
  void Open(std::int32_t AZone, std::function<void()> AInspect) {
    Inside(Form_ZonaMenu, [AZone] { Form_ZonaMenu->ShowZonaInfo(AZone); }, std::move(AInspect));
  }
};

TEST_F(ZonaMenuTest, TheOwnMainBaseOffersNoLeavingNorRebaseAndSaysItIsTheBase) {
  Open(1, [this] {
    // Seven of the nine actions of a plain own zone: BTN_LeaveZone and BTN_Rebase are missing
    // because the zone already is the main base.
    EXPECT_EQ(ShownActions(), (std::vector<std::string>{"BTN_Market", "BTN_SearchArts", "BTN_KillMutants", "BTN_War",
                                                        "BTN_ArmyMove", "BTN_BuyUnits", "BTN_Buildings"}));
    EXPECT_EQ(Form_ZonaMenu->L_MainBase->Caption(), Text("[Form_ZonaMenu].FT_16"));
    EXPECT_EQ(Form_ZonaMenu->L_Enclaves_Status->Caption(), Text("[Form_ZonaMenu].FT_22"));
    EXPECT_EQ(Form_ZonaMenu->L_Fraction_GameName->Caption(), FractionName(Zone(1).Owner()));
    const std::vector<std::int32_t> troops = {10, 5, 2, 1};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Value(Form_ZonaMenu->L_Count_Unit[i]), troops[i]) << i;
    // The arrows show because the owner holds more than one zone; a later test covers the single
    // one.
    EXPECT_TRUE(Form_ZonaMenu->BTN_Left_Scroll_Zones->Visible());
    Back();
  });
  Open(2, [] {
    EXPECT_TRUE(Form_ZonaMenu->BTN_LeaveZone->Visible());
    // An own zone that is not the base leaves the label empty and offers leaving again.
    EXPECT_EQ(Form_ZonaMenu->L_MainBase->Caption(), "");
    Back();
  });
}

// The main base's seven actions: five in a row and two below, each row in the middle of the
// menu, at full size and scaled to 80 %.
TEST_F(ZonaMenuTest, TheActionsArePackedInTheMiddleOfTheMenuAtEveryScale) {
  // Full size comes first, because the scaling is applied to the main form and is not undone
  // between the two rounds.
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled" : "full size");
    if (scaled) fMain->ScaleScene(8, 10);
    Open(1, [] {
      std::vector<TRect> shown;
      // Only visible buttons count, since the packing has to close the gaps of the hidden ones.
      for (TCGButton* button : Form_ZonaMenu->ActionButtons())
        if (button->Visible()) shown.push_back(button->BoundsRect());
      ASSERT_EQ(shown.size(), 7u);
      // Sorts into reading order, by row and then from left to right, so that indices 0 to 4 are
      // the upper row and 5 and 6 the lower one.
      std::sort(shown.begin(), shown.end(), [](const TRect& A, const TRect& B) {
        return std::pair(A.Top, A.Left) < std::pair(B.Top, B.Left);
      });
      const std::int32_t width = Form_ZonaMenu->Width();
      for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        // Only neighbours in the same row are compared: where a new row begins the tops differ,
        // and the left edge starts over.
        if (shown[i].Top == shown[i + 1].Top) {
          EXPECT_LT(shown[i].Right, shown[i + 1].Left) << i;
        }
      }
      EXPECT_LT(shown[4].Bottom, shown[5].Top) << "the sixth below";
      EXPECT_EQ(shown[5].Top, shown[6].Top) << "the seventh beside it";
      // Each row as far from the left edge as from the right.
      EXPECT_NEAR(shown[0].Left, width - shown[4].Right, 1);
      // One pixel of tolerance covers rounding: a row 50 wide in a menu 101 wide leaves 51, which
      // can only be split into 25 and 26.
      EXPECT_NEAR(shown[5].Left, width - shown[6].Right, 1);
      EXPECT_LT(shown[6].Bottom, Form_ZonaMenu->BTN_Back->Top()) << "above Back";
      Back();
    });
  }
}

TEST_F(ZonaMenuTest, AnotherFractionsZoneInTheFogShowsOnlyTheSpyAndQuestionMarks) {
  std::int32_t hidden = 0;
  {
    // The block ends the read lock before the menu is opened below.
    TLobbyReadLock lock(Lobby());
    for (std::int32_t z = 1; z <= Game().ZonesCount() && !hidden; ++z)
      if (!Zone(z).IsVisibleFor(Player())) hidden = z;
  }
  ASSERT_NE(hidden, 0) << "the fog hides no zone";
  Open(hidden, [] {
    EXPECT_EQ(ShownActions(), std::vector<std::string>{"BTN_Spy"});
    // A sample from each part of the menu: the owner, the artefacts, the garrison, the enclave,
    // units, recruits, mutants and the search. All must hide their values in the same way.
    for (const TCGLabel* label : {Form_ZonaMenu->L_Fraction_GameName, Form_ZonaMenu->L_SpawnArts,
                                  Form_ZonaMenu->L_Garrison_Status, Form_ZonaMenu->L_Enclaves_Status,
                                  Form_ZonaMenu->L_Count_Unit[0], Form_ZonaMenu->L_Count_Rec[3],
                                  Form_ZonaMenu->L_Active_Mutants_Count, Form_ZonaMenu->L_CountStepsAtherSearch})
      EXPECT_EQ(label->Caption(), "?") << label->Name();
    // The hints must keep the secret too, or pointing at a picture would tell what the labels
    // conceal.
    EXPECT_EQ(Form_ZonaMenu->Img_Face_Leader->Hint(), Text("[Common_Strings].Unknown"));
    EXPECT_EQ(Form_ZonaMenu->Img_Enclaves->Hint(), Text("[Form_ZonaMenu].FHint2"));
    Back();
  });
}

TEST_F(ZonaMenuTest, TheZonesPictureHintsItsTerrainWithTheBonusesItHas) {
  // Bonuses holds the text key and the number put into it, in the order in which the hint lists
  // them.
  struct TCase {
    std::int32_t Zone;
    std::vector<std::pair<const char*, std::int32_t>> Bonuses;  // in the hint's order
  };
  const TCase cases[] = {
      {1, {}},                                               // plain
      {2, {{"[Form_ZonaMenu].ZonaTypeLandHint9", 1}}},       // hills: the defenders' range
      {5, {{"[Form_ZonaMenu].ZonaTypeLandHint2", -5}, {"[Form_ZonaMenu].ZonaTypeLandHint3", 20},
           {"[Form_ZonaMenu].ZonaTypeLandHint6", -1}}},      // anomaly
  };
  for (const TCase& c : cases) {
    const TTypeLand& terrain = *Zone(c.Zone).ZoneInfo().TerrainType();
    // The title and the number of buildings are present for every terrain, each on a line of its
    // own; a carriage return separates the lines.
    std::string expected = KeyWith("[Form_ZonaMenu].ZonaTypeLandHint0", {terrain.Title()}) + "\r" +
                           KeyWith("[Form_ZonaMenu].ZonaTypeLandHint1", {terrain.CountBuildings()});
    for (std::size_t i = 0; i < c.Bonuses.size(); ++i)
      expected += (i == 0 ? "\r" : ", ") + KeyWith(c.Bonuses[i].first, {c.Bonuses[i].second});
    EXPECT_EQ(TerrainHint(terrain), expected) << c.Zone;
  }
  // The table checked the function alone; this checks that the picture of an open menu uses it.
  Open(5, [&] {
    EXPECT_EQ(Form_ZonaMenu->Img_Logo_Zona->Hint(), TerrainHint(*Zone(5).ZoneInfo().TerrainType()));
    Back();
  });
}

TEST_F(ZonaMenuTest, TheScrollButtonsGoRoundTheOwnersZonesAndHideForASingleOne) {
  // The wardens hold 1, 2 and 9.
  EXPECT_EQ(NextZoneOfOwner(Game(), 1, true), 2);
  // The search goes round: after 9, the highest of the three, comes 1, and backwards from 1 comes
  // 9.
  EXPECT_EQ(NextZoneOfOwner(Game(), 9, true), 1);
  EXPECT_EQ(NextZoneOfOwner(Game(), 1, false), 9);
  EXPECT_EQ(NextZoneOfOwner(Game(), 2, false), 1);
  // Starts at the last zone so that both clicks cross the end of the map, first forwards to 1 and
  // then back to 9.
  Open(9, [] {
    Form_ZonaMenu->BTN_Right_Scroll_ZonesClick(nullptr);
    EXPECT_EQ(Form_ZonaMenu->Zone()->ZoneIndex(), 1);
    Form_ZonaMenu->BTN_Left_Scroll_ZonesClick(nullptr);
    EXPECT_EQ(Form_ZonaMenu->Zone()->ZoneIndex(), 9);
    Back();
  });
  Change([&] {
    Zone(2).SetOwner(&Fraction("drifters"));
    Zone(9).SetOwner(&Fraction("drifters"));
  });
  // With no other zone of the owner the answer is 0, not the zone itself, and the menu hides both
  // arrows.
  EXPECT_EQ(NextZoneOfOwner(Game(), 1, true), 0);
  Open(1, [] {
    EXPECT_FALSE(Form_ZonaMenu->BTN_Left_Scroll_Zones->Visible());
    EXPECT_FALSE(Form_ZonaMenu->BTN_Right_Scroll_Zones->Visible());
    Back();
  });
}

TEST_F(ZonaMenuTest, ChangesToTheZoneWhileOpenReachItsLabelsAndOthersDoNot) {
  Open(2, [&] {
    Change([&] {
      Zone(2).SetTroops({7, 0, 3, 0});
      Zone(2).SetActiveMutantsPercent(40);
      // Zone 9 changes in the same step. Its single first-rank unit would show as 1 instead of 7
      // if the menu took the figures of the wrong zone.
      Zone(9).SetTroops({1, 1, 1, 1});
    });
    EXPECT_EQ(Value(Form_ZonaMenu->L_Count_Unit[0]), 7);
    EXPECT_EQ(Value(Form_ZonaMenu->L_Count_Unit[2]), 3);
    EXPECT_EQ(Value(Form_ZonaMenu->L_Active_Mutants_Count), 40);
    // A zone passing to another owner shows as that owner's.
    Change([&] { Zone(2).SetOwner(&Fraction("drifters")); });
    EXPECT_EQ(Form_ZonaMenu->L_Count_Unit[0]->Caption(), "?");
    EXPECT_FALSE(Form_ZonaMenu->BTN_LeaveZone->Visible());
    Back();
  });
}

TEST_F(ZonaMenuTest, TheInstallationsStatusAndSwitchFollowTheScenario) {
  // The psy installation stands in 5 (players may switch it, on at the start), the mixer in 38
  // (nobody may switch it, off at the start); both become the wardens'.
  Change([&] {
    Zone(5).SetOwner(&Player());
    Zone(38).SetOwner(&Player());
  });
  struct TCase {
    // Switch tells whether the button shows. Status joins two texts: whether the control works in
    // the zone and, if an installation stands there, the one that says so.
    std::int32_t Zone;
    bool Switch;
    std::string Status;
  };
  // Zone 5 works and has an installation, 38 has one that is off, and 1 has neither. The switch
  // depends on the scenario's permission, not on the presence of an installation, which is why 38
  // shows none.
  const TCase cases[] = {
      {5, true, Text("[Form_ZonaMenu].FT_10") + Text("[Form_ZonaMenu].FT_11")},
      {38, false, Text("[Form_ZonaMenu].FT_1") + Text("[Form_ZonaMenu].FT_11")},
      {1, false, Text("[Form_ZonaMenu].FT_1")},
  };
  for (const TCase& c : cases)
    Open(c.Zone, [&] {
      EXPECT_EQ(Form_ZonaMenu->BTN_PsyControl->Visible(), c.Switch) << c.Zone;
      EXPECT_EQ(Form_ZonaMenu->L_BrainControl_Status->Caption(), c.Status) << c.Zone;
      Back();
    });
  // The zone 4 lies in the psy installation's range: working there, without an installation.
  Change([&] { Zone(4).SetOwner(&Player()); });
  Open(4, [] {
    // Only the working part, without the installation's text: range alone is enough for the first
    // and not for the second.
    EXPECT_EQ(Form_ZonaMenu->L_BrainControl_Status->Caption(), Text("[Form_ZonaMenu].FT_10"));
    Back();
  });
}

TEST_F(ZonaMenuTest, EconomyButtonsAreGreyWithoutTheirScreensAndOpenThemForTheZone) {
  // As in a program without the economy screens.
  ClearZoneMenuOpeners();
  Open(2, [] {
    // Showing and enabling are separate: the rules make the buttons visible, but without an opener
    // there is nothing to call, so they stay disabled.
    for (TCGButton* button : {Form_ZonaMenu->BTN_Buildings, Form_ZonaMenu->BTN_BuyUnits, Form_ZonaMenu->BTN_Market}) {
      EXPECT_TRUE(button->Visible()) << button->Name();
      EXPECT_FALSE(button->Enabled()) << button->Name();
    }
    Back();
  });
  // The openers below hold a reference to this local list, so they may not be called once the test
  // has ended; TearDown removes them.
  std::vector<std::pair<std::string, std::int32_t>> opened;
  // Builds an opener that notes its name and the zone it receives, so the list shows which opener
  // ran, for which zone and in what order.
  const auto record = [&](const char* AName) {
    return [&opened, AName](std::int32_t AZone) { opened.emplace_back(AName, AZone); };
  };
  SetZoneMenuOpener(TZoneMenuOpener::zmoBuildings, record("buildings"));
  SetZoneMenuOpener(TZoneMenuOpener::zmoBuyUnits, record("buy"));
  SetZoneMenuOpener(TZoneMenuOpener::zmoSelectTrader, record("trader"));
  SetZoneMenuOpener(TZoneMenuOpener::zmoOtherTrader, record("other trader"));
  Open(2, [] {
    EXPECT_TRUE(Form_ZonaMenu->BTN_Buildings->Enabled());
    Form_ZonaMenu->BTN_BuildingsClick(nullptr);
    Form_ZonaMenu->BTN_BuyUnitsClick(nullptr);
    // In an own zone the market leads to the choice of a trader; the opener for another trader is
    // registered as well and must stay unused.
    Form_ZonaMenu->BTN_MarketClick(nullptr);
    Back();
  });
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::int32_t>>{{"buildings", 2}, {"buy", 2}, {"trader", 2}}));
  // The report's zone cells reach the zone menu.
  ASSERT_TRUE(Form_Report->OnOpenZoneScreen);
  // The report's callback has to open the menu for the zone of the clicked cell, 9, whatever zone
  // was shown last.
  Inside(Form_ZonaMenu, [] { Form_Report->OnOpenZoneScreen(TReportCellAction::rcaZoneMenu, 9); }, [] {
    EXPECT_EQ(Form_ZonaMenu->Zone()->ZoneIndex(), 9);
    Back();
  });
}

TEST_F(ZonaMenuTest, TheEconomyButtonsOpenTheProgramsScreensOfTheZoneAndItsOwner) {
  // The starting values cannot pass for an answer: 0 is no zone, and -1 differs from the expected
  // fraction index, so a screen that never opened fails the checks at the end.
  std::int32_t buildings = 0, buy = 0, trader = 0, other = -1;
  Open(2, [&] {
    // The economy screen opens on top of the menu, so one Inside is nested in another. The inner
    // one closes its own screen and Back then closes the menu.
    Inside(Form_Buildings, [] { Form_ZonaMenu->BTN_BuildingsClick(nullptr); }, [&] {
      buildings = Form_Buildings->Zone() ? Form_Buildings->Zone()->ZoneIndex() : 0;
      Form_Buildings->Close();
    });
    Inside(Form_BuyUnits, [] { Form_ZonaMenu->BTN_BuyUnitsClick(nullptr); }, [&] {
      buy = Form_BuyUnits->Zona;
      Form_BuyUnits->Close();
    });
    Inside(Form_SelectTrader, [] { Form_ZonaMenu->BTN_MarketClick(nullptr); }, [&] {
      trader = Form_SelectTrader->FZone;
      Form_SelectTrader->Close();
    });
    Back();
  });
  EXPECT_EQ(buildings, 2);
  EXPECT_EQ(buy, 2);
  EXPECT_EQ(trader, 2);
  // The diplomacy of another fraction's zone is with its owner.
  Open(10, [&] {
    ASSERT_TRUE(Form_ZonaMenu->BTN_Diplomacy->Visible());
    Inside(Form_Diplomacy, [] { Form_ZonaMenu->BTN_DiplomacyClick(nullptr); }, [&] {
      // The label's Tag carries the index of the fraction negotiated with, which identifies the
      // owner without relying on a displayed name.
      other = static_cast<std::int32_t>(Form_Diplomacy->L_Group_Other->Tag());
      Form_Diplomacy->Close();
    });
    Back();
  });
  // Covers the reading of the zone's owner in the checks that follow.
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(other, Zone(10).Owner()->FractionIndex());
  EXPECT_NE(other, Player().FractionIndex());
}

TEST_F(ZonaMenuTest, MovingAndAttackingChooseTheirTargetOnTheMapFromThePathsOfTheZone) {
  // Done before the menu is used, since the move and attack buttons fill these paths; TearDown
  // finalizes them.
  EnabledMoves.Initialize();
  // As in a program whose world screen selects no targets.
  ZoneWorldHooks().SetGBModeView = nullptr;
  Open(2, [] {
    EXPECT_FALSE(Form_ZonaMenu->BTN_ArmyMove->Enabled()) << "no map selection to hand over to";
    Back();
  });
  std::vector<TGlobalMapViewMode> modes;
  // Records each mode instead of switching a map. The hook refers to the local list, and TearDown
  // replaces it with an empty one.
  ZoneWorldHooks().SetGBModeView = [&](TGlobalMapViewMode AMode) { modes.push_back(AMode); };
  // There is no Back here: the click itself closes the menu to free the map, as the check of
  // DialogOpened confirms.
  Open(2, [] {
    ASSERT_TRUE(Form_ZonaMenu->BTN_ArmyMove->Enabled());
    Form_ZonaMenu->BTN_ArmyMoveClick(nullptr);
  });
  ASSERT_EQ(modes, std::vector<TGlobalMapViewMode>{TGlobalMapViewMode::vmMoveSelect});
  EXPECT_FALSE(fMain->DialogOpened(Form_ZonaMenu));
  EXPECT_EQ(EnabledMoves.FromArea(), 2);
  // Moving leads from 2 to the wardens' other zones, 1 and 9. Zone 10 belongs to another fraction
  // and must have no path.
  EXPECT_TRUE(EnabledMoves.GetPathLength(1).has_value());
  EXPECT_TRUE(EnabledMoves.GetPathLength(9).has_value());
  EXPECT_FALSE(EnabledMoves.GetPathLength(10).has_value());
  EXPECT_TRUE(Form_World->HintActionPanel->Visible());
  EXPECT_EQ(Form_World->L_HintAction->Caption(), Text("[Form_World].FT_1"));
  // Attacking rebuilds the paths the other way round: zone 10 becomes reachable in one step and
  // the own zone 9 drops out, so nothing remains of the earlier move.
  Open(2, [] { Form_ZonaMenu->BTN_WarClick(nullptr); });
  EXPECT_EQ(modes.back(), TGlobalMapViewMode::vmAttackSelect);
  // The length is optional, so this comparison also fails if there is no path at all.
  EXPECT_EQ(EnabledMoves.GetPathLength(10), 1);
  EXPECT_FALSE(EnabledMoves.GetPathLength(9).has_value());
  EXPECT_EQ(Form_World->L_HintAction->Caption(), Text("[Form_World].FT_2"));
}

TEST_F(ZonaMenuTest, ALobbyThatTakesNoInputLeavesTheOwnerOnlyWatching) {
  // Locked before opening, so the menu is built for an owner who may not act.
  Lobby().LockPlayer();
  Open(2, [] {
    EXPECT_EQ(ShownActions(), std::vector<std::string>{});
    EXPECT_EQ(Value(Form_ZonaMenu->L_Count_Unit[0]), 5) << "the owner still sees the details";
    Back();
  });
  // Undoes the lock. The checks above are of the EXPECT kind, which let the test go on after a
  // failure, so this line is still reached.
  Lobby().UnlockPlayer();
}

}  // namespace

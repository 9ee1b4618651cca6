// The battle result and end screens: the booty grid, what each side is shown, the keys, the
// notification centre's rules, and the display classes the factory hands out.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/BattleCalculator.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsForm/Army/ArmyMove.h"
#include "UnitsForm/Army/AtackEnd.h"
#include "UnitsForm/Army/AtackResult.h"
#include "UnitsForm/Army/BattleView.h"
#include "UnitsForm/Zone/SearchArts.h"
#include "UnitsForm/Zone/Spy.h"
#include "UnitsForm/Zone/ZoneLinks.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/World/EventDisplays.h"
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/wMain.h"
#include "core/GameStream.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "platform/Input.h"
#include "tests/UnitsForm/ShownTexts.h"
#include "tests/UnitsForm/Zone/ZoneFixture.h"

namespace {

using TBooty = std::vector<TBootyIcon>;
using TFixed = std::vector<std::pair<std::string, std::int32_t>>;

TOrderedTextDictionary<std::int32_t> Goods(std::initializer_list<std::pair<const char*, std::int32_t>> AGoods) {
  TOrderedTextDictionary<std::int32_t> goods;
  for (const auto& [good, count] : AGoods) goods.AddOrSetValue(good, count);
  return goods;
}

TEST(BattleViewRules, TheBootyGridPlacesTheBattlesGoodsFirstAndFillsRowsToTheBoxsHeight) {
  // The designed box: 1264 x 243 with a 15-pixel bar, so 13 icons a row and room for two rows.
  EXPECT_EQ(BootyIcons({{"Money", 50}}, nullptr, 1264, 243, 15), (TBooty{{"Money", 50, 0, 0}}));
  EXPECT_EQ(BootyIcons({{"Money", 0}}, nullptr, 1264, 243, 15), TBooty{});
  const auto extraMoney = Goods({{"money", 20}});
  EXPECT_EQ(BootyIcons({{"Money", 50}}, &extraMoney, 1264, 243, 15), (TBooty{{"Money", 70, 0, 0}}))
      << "the extra money joins the battle's, once";
  EXPECT_EQ(BootyIcons({{"supplies", 5}, {"medic", 0}}, nullptr, 1264, 243, 15), (TBooty{{"supplies", 5, 0, 0}}));
  // 15 icons: the battle's money and 14 goods of a fallen base, in 8 columns.
  TOrderedTextDictionary<std::int32_t> base;
  for (int i = 0; i < 14; ++i) base.AddOrSetValue("good" + std::to_string(i), i + 1);
  const TBooty fifteen = BootyIcons({{"Money", 50}}, &base, 1264, 243, 15);
  ASSERT_EQ(fifteen.size(), 15u);
  std::map<std::int32_t, int> perRow;
  for (const TBootyIcon& icon : fifteen) {
    ++perRow[icon.Row];
    EXPECT_LT(icon.Column, 8) << icon.Good;
  }
  EXPECT_EQ(perRow, (std::map<std::int32_t, int>{{0, 8}, {1, 7}}));
  EXPECT_EQ(fifteen[1], (TBootyIcon{"good0", 1, 1, 0}));
  EXPECT_EQ(fifteen[8], (TBootyIcon{"good7", 8, 0, 1}));
  // A box too small for one icon still lays out one row of columns.
  const auto three = Goods({{"a", 1}, {"b", 2}, {"c", 3}});
  EXPECT_EQ(BootyIcons({}, &three, 10, 10, 15),
            (TBooty{{"a", 1, 0, 0}, {"b", 2, 1, 0}, {"c", 3, 2, 0}}));
}

TEST(BattleViewRules, ABattleAgainstThePlayerWaitsInTheNotificationCentreAboveItsLevel) {
  struct TCase {
    bool OwnTurn, LevelAbove, Replaying, Flagged;
    TBattleNotice Expected;
  };
  using enum TBattleNotice;
  const TCase cases[] = {
      {false, false, false, false, bnNone},  {false, true, true, true, bnNone},
      {true, false, false, false, bnShow},   {true, true, false, false, bnCount},
      {true, true, true, false, bnCount},    {true, true, true, true, bnShow},
      {true, true, false, true, bnCount},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(BattleNotice(c.OwnTurn, c.LevelAbove, c.Replaying, c.Flagged), c.Expected)
        << c.OwnTurn << c.LevelAbove << c.Replaying << c.Flagged;
}

class BattleViewTest : public TZoneScreensTest {
protected:
  void TearDown() override { ZoneWorldHooks() = TZoneWorldHooks(); }
  // The booty icons' goods and counts, as the grid shows them.
  static std::map<std::string, std::string> ShownBooty() {
    std::map<std::string, std::string> shown;
    const TScenarioInfo& scenario = TGameEngine::RunningScenario();
    for (const TGoodsInfo* good : scenario.Goods())
      if (const auto* count = dynamic_cast<const TCGLabel*>(
              Form_AtackEnd->ScrollBox1->FindComponent("L_POH" + std::to_string(good->Index()))))
        shown[good->Identificator()] = count->Caption();
    return shown;
  }
  static TBattleResult Won() {
    TBattleResult result;
    result.BattleResult = TBattleFinal::brVictory;
    result.Bounty[true] = {50, 0, 0};
    result.Supplies = {{4, 9}};
    result.Medic = {{0, 2}};
    result.UnitsCount[true] = {3, 1, 0, 0};
    return result;
  }
  // An attack of the drifters from zone 3 on the wardens' zone 2, as a peer would send it.
  std::unique_ptr<TAtackZoneBase> AttackOnThePlayer() {
    std::unique_ptr<TAtackZoneBase> attack = GetEventFactory().CreateEvent<TAtackZoneBase>();
    attack->SetEventCreator(&Fraction("drifters"));
    attack->SetFromZone(&Zone(3));
    attack->SetToZone(&Zone(2));
    return attack;
  }
  // Closes the result and the end screen once shown; true when they were.
  std::shared_ptr<bool> CloseBattleScreens() {
    auto shown = std::make_shared<bool>(false);
    WhenShown(Form_AtackEnd, [] { Form_AtackEnd->BTN_NextClick(nullptr); });
    WhenShown(Form_AtackResult, [shown] {
      *shown = true;
      Form_AtackResult->BTN_NextClick(nullptr);
    });
    return shown;
  }
};

TEST_F(BattleViewTest, TheAttackerSeesItsBootyAndWhatItSpentTheDefenderWhatItSpentAsIcons) {
  {
    TLobbyReadLock lock(Lobby());
    GetDataForAtackEndForm(Won(), true, nullptr, Player(), Fraction("drifters"));
  }
  EXPECT_EQ(ShownBooty(), (std::map<std::string, std::string>{{"money", "50"}}));
  EXPECT_TRUE(Form_AtackEnd->L_Supplies->Visible());
  EXPECT_TRUE(Form_AtackEnd->L_Text1->Visible()) << "the heading over what the attack spent";
  EXPECT_EQ(Value(Form_AtackEnd->L_Supplies), 9);
  EXPECT_EQ(Value(Form_AtackEnd->L_Medic), 2);
  EXPECT_EQ(Form_AtackEnd->L_Status->Caption(), Text("[Form_AtackEnd].FT_3"));
  EXPECT_EQ(Form_AtackResult->Sides[1].L_Fraction->Caption(), FractionName(&Fraction("drifters")));
  EXPECT_EQ(Value(Form_AtackResult->Sides[0].L_Now_Count[0]), 3);
  {
    TLobbyReadLock lock(Lobby());
    GetDataForAtackEndForm(Won(), false, nullptr, Fraction("drifters"), Player());
  }
  EXPECT_EQ(ShownBooty(), (std::map<std::string, std::string>{{"supplies", "4"}})) << "the old icons went";
  // The figures of what an attack spent, and their heading, are the attacker's alone.
  for (const TCGControl* control : std::initializer_list<const TCGControl*>{
           Form_AtackEnd->L_Supplies, Form_AtackEnd->L_Medic, Form_AtackEnd->Resource_Supplies, Form_AtackEnd->L_Text1})
    EXPECT_FALSE(control->Visible()) << control->Name();
}

// The booty panel's headings, drawn right above its goods beside the hint line, each say what the
// frame draws under it, up to the next heading: "Booty" over an attacker's booty (a fallen base's
// goods with it), "Spent in the battle" over what a defender's battle spent, "Lost with the main
// base" over what he lost with it, and nothing over an empty panel. A defender's spent goods stood
// there unheaded and read as won; then the goods taken with his base stood under "Spent in the
// battle", his lost supplies added to those he spent; "Booty" stood over an empty panel.
TEST_F(BattleViewTest, EachHeadingOfTheBootyPanelSaysWhatStandsUnderIt) {
  using TGroups = std::vector<std::pair<const char*, std::multiset<std::string>>>;
  struct TCase {
    const char* Name;
    TBattleFinal Result;           // the attacker's
    std::int32_t Money;            // the attacker's booty of the battle
    std::int32_t Supplies, Medic;  // what the defender spent
    bool FallenBase;               // the goods of a fallen main base come with it
    bool Clearing;                 // the player fights the mutants of his own zone
    bool Attacker;                 // the viewer attacked
    TGroups Groups;                // from the left: each heading drawn, the counts drawn under it
  };
  using enum TBattleFinal;
  const char* booty = "[Form_AtackEnd].Text2";
  const char* spent = "[Form_AtackEnd].Text1";
  const char* lost = "[Form_AtackEnd].Text3";
  const TCase cases[] = {
      {"a won attack with booty", brVictory, 50, 4, 0, false, false, true, {{booty, {"50"}}}},
      {"a lost clearing", brDefeat, 0, 0, 0, false, true, true, {}},
      {"a won conquest of an empty zone", brVictory, 0, 0, 0, false, false, true, {}},
      {"a won conquest of a fallen base alone", brVictory, 0, 0, 0, true, false, true, {{booty, {"7", "5"}}}},
      {"a won conquest of a fallen base with booty", brVictory, 50, 0, 0, true, false, true,
       {{booty, {"50", "7", "5"}}}},
      {"a won defence that spent supplies and medicine", brDefeat, 0, 14, 2, false, false, false,
       {{spent, {"14", "2"}}}},
      {"a lost defence that spent supplies", brVictory, 50, 2, 0, false, false, false, {{spent, {"2"}}}},
      {"a defence that spent nothing", brVictory, 50, 0, 0, false, false, false, {}},
      {"a defence that spent goods and lost its base", brVictory, 50, 14, 2, true, false, false,
       {{spent, {"14", "2"}}, {lost, {"7", "5"}}}},
      {"a defence that spent supplies and lost its base", brVictory, 50, 3, 0, true, false, false,
       {{spent, {"3"}}, {lost, {"7", "5"}}}},
      {"a defence that only lost its base", brVictory, 50, 0, 0, true, false, false, {{lost, {"7", "5"}}}},
  };
  // The base's supplies too: they are lost, not spent, and stand apart from those the battle spent.
  const auto fallen = Goods({{"scrap", 7}, {"supplies", 5}});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBattleResult result = Won();
    result.BattleResult = c.Result;
    result.Bounty[true] = {c.Money, 0, 0};
    result.Supplies[false] = c.Supplies;
    result.Medic[false] = c.Medic;
    Form_AtackResult->Inicialization(2);
    {
      TLobbyReadLock lock(Lobby());
      TFractionData& enemy = c.Clearing ? *MutantsFraction() : Fraction("drifters");
      const TOrderedTextDictionary<std::int32_t>* base = c.FallenBase ? &fallen : nullptr;
      if (c.Attacker)
        GetDataForAtackEndForm(result, true, base, Player(), enemy);
      else
        GetDataForAtackEndForm(result, false, base, enemy, Player());
    }
    std::vector<TFrameText> drawn;
    TRect panel, hint, caption;
    WhenShown(Form_AtackEnd, [&] {
      // The panel the booty's design gives both groups: from the first's side to the second's.
      const TRect first = Form_AtackEnd->ScrollBox1->GetClientRectWithOffset();
      const TRect second = Form_AtackEnd->ScrollBox2->GetClientRectWithOffset();
      panel = TRect(first.Left, first.Top, second.Right, first.Bottom);
      hint = Form_AtackEnd->L_Hint->GetClientRectWithOffset();
      caption = Form_AtackEnd->L_Text2->GetClientRectWithOffset();
      drawn = DrawFrameWithPlaces();
      Form_AtackEnd->BTN_NextClick(nullptr);
    });
    WhenShown(Form_AtackResult, [] { Form_AtackResult->BTN_NextClick(nullptr); });
    Form_AtackResult->ShowModal(true);
    ASSERT_FALSE(drawn.empty()) << "the end screen was never drawn";
    // The headings in the row above the panel (nothing is hovered, so the hint line is empty),
    // from the left, and the counts drawn in the panel, each under the last heading left of it.
    std::vector<TFrameText> headings;
    for (const TFrameText& text : drawn)
      if (!text.Text.empty() && text.At.Y >= hint.Top && text.At.Y < panel.Top) headings.push_back(text);
    std::sort(headings.begin(), headings.end(),
              [](const TFrameText& A, const TFrameText& B) { return A.At.X < B.At.X; });
    std::vector<std::pair<std::string, std::multiset<std::string>>> shown;
    for (const TFrameText& heading : headings) shown.push_back({heading.Text, {}});
    std::vector<std::int32_t> firstGood(headings.size(), panel.Right);
    for (const TFrameText& text : drawn) {
      if (text.Text.empty() || !panel.Contains(text.At)) continue;
      std::size_t under = headings.size();
      for (std::size_t h = 0; h < headings.size(); ++h)
        if (headings[h].At.X <= text.At.X) under = h;
      if (under == headings.size()) {
        ADD_FAILURE() << "\"" << text.Text << "\" stands in the panel left of every heading";
        continue;
      }
      shown[under].second.insert(text.Text);
      firstGood[under] = std::min(firstGood[under], text.At.X);
    }
    std::vector<std::pair<std::string, std::multiset<std::string>>> expected;
    for (const auto& [key, counts] : c.Groups) expected.push_back({Text(key), counts});
    EXPECT_EQ(shown, expected);
    if (!headings.empty()) {
      EXPECT_EQ(headings.front().At.X, caption.Left) << "the first group takes the caption's place";
    }
    for (std::size_t h = 0; h < headings.size(); ++h)
      EXPECT_LE(headings[h].At.X, firstGood[h]) << headings[h].Text << ": the goods stand in as far as their heading";
    // No heading anywhere else: a defender sees no figures of an attack's spending.
    const auto times = [&](const char* AKey) {
      return std::count_if(drawn.begin(), drawn.end(),
                           [&](const TFrameText& AText) { return AText.Text == Text(AKey); });
    };
    const auto heads = [&](const char* AKey) {
      return std::count_if(c.Groups.begin(), c.Groups.end(), [&](const auto& AGroup) { return AGroup.first == AKey; });
    };
    EXPECT_EQ(times(booty), heads(booty));
    EXPECT_EQ(times(spent), (c.Attacker ? 1 : 0) + heads(spent));
    EXPECT_EQ(times(lost), heads(lost));
  }
}

// The battle's result is the attacker's; each viewer reads the outcome as his own.
TEST_F(BattleViewTest, TheOutcomeIsShownFromTheViewersSide) {
  struct TCase {
    bool Attacker;  // the viewer attacked
    TBattleFinal Result;
    const char* Shown;
  };
  using enum TBattleFinal;
  const TCase cases[] = {
      {true, brVictory, "[Form_AtackEnd].FT_3"},  {true, brDraw, "[Form_AtackEnd].FT_2"},
      {true, brDefeat, "[Form_AtackEnd].FT_4"},   {false, brVictory, "[Form_AtackEnd].FT_4"},
      {false, brDraw, "[Form_AtackEnd].FT_2"},    {false, brDefeat, "[Form_AtackEnd].FT_3"},
  };
  for (const TCase& c : cases) {
    TBattleResult result = Won();
    result.BattleResult = c.Result;
    {
      TLobbyReadLock lock(Lobby());
      if (c.Attacker)
        GetDataForAtackEndForm(result, true, nullptr, Player(), Fraction("drifters"));
      else
        GetDataForAtackEndForm(result, false, nullptr, Fraction("drifters"), Player());
    }
    EXPECT_EQ(Form_AtackEnd->L_Status->Caption(), Text(c.Shown))
        << (c.Attacker ? "attacker, " : "defender, ") << static_cast<int>(c.Result);
  }
}

// The booty's caption stands in the booty's panel, clear of the zone's picture and name and their
// panel above it (it once sat on that panel's corner), over the booty's grid.
TEST_F(BattleViewTest, TheBootysCaptionStandsClearOfTheZonesPartAboveItsGrid) {
  const TRect caption = Form_AtackEnd->L_Text2->BoundsRect();
  const TRect name = Form_AtackEnd->L_Zona_Name->BoundsRect();
  const TRect grid = Form_AtackEnd->ScrollBox1->BoundsRect();
  EXPECT_GE(caption.Top, name.Bottom + 12) << "room for the zone panel's frame and the booty panel's";
  EXPECT_LE(caption.Bottom, grid.Top);
  EXPECT_GE(caption.Left, grid.Left + 8) << "in from the booty panel's side";
}

TEST_F(BattleViewTest, TheBootysFirstPictureStandsInFromThePanelsSideAsItsCaptionDoes) {
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled" : "full size");
    if (scaled) fMain->ScaleScene(8, 10);
    {
      TLobbyReadLock lock(Lobby());
      GetDataForAtackEndForm(Won(), true, nullptr, Player(), Fraction("drifters"));
    }
    const TCGScrollBox& grid = *Form_AtackEnd->ScrollBox1;
    const TCGControl* first = nullptr;
    for (const TControl* leaf : grid.LeafControls())
      if (const auto* picture = dynamic_cast<const TCGImage*>(leaf); picture && (!first || picture->Left() < first->Left()))
        first = picture;
    ASSERT_NE(first, nullptr);
    const std::int32_t side = grid.GetClientRectWithOffset().Left;
    const std::int32_t margin = Form_AtackEnd->L_Text2->GetClientRectWithOffset().Left - side;
    EXPECT_GT(margin, 0);
    EXPECT_GE(first->GetClientRectWithOffset().Left - side, margin);
  }
}

TEST_F(BattleViewTest, ForeignBootyOfABattleNotWonAndGoodsTheScenarioLacksAreReportedAndLeftOut) {
  TBattleResult draw = Won();
  draw.BattleResult = TBattleFinal::brDraw;
  const auto fallen = Goods({{"scrap", 7}, {"nosuchgood", 3}});
  {
    TLobbyReadLock lock(Lobby());
    GetDataForAtackEndForm(draw, true, &fallen, Player(), Fraction("drifters"));
  }
  Pump();
  EXPECT_EQ(ShownBooty(), (std::map<std::string, std::string>{{"money", "50"}}));
  EXPECT_NE(fErrorMsg->L_Text->Caption().find(Text("[Form_AtackEnd].ExtraBooty")), std::string::npos);
  fMain->ErrorClose();
  {
    TLobbyReadLock lock(Lobby());
    GetDataForAtackEndForm(Won(), true, &fallen, Player(), Fraction("drifters"));
  }
  Pump();
  EXPECT_EQ(ShownBooty(), (std::map<std::string, std::string>{{"money", "50"}, {"scrap", "7"}}));
  EXPECT_NE(fErrorMsg->L_Text->Caption().find(KeyWith("[Form_AtackEnd].UnknownGood", {"nosuchgood"})),
            std::string::npos);
}

TEST_F(BattleViewTest, EnterOnTheResultOpensTheEndAndEnterThereClosesBoth) {
  bool ended = false;
  WhenShown(Form_AtackEnd, [&] {
    ended = true;
    PostKey(VK_RETURN);
  });
  WhenShown(Form_AtackResult, [&] { PostKey(VK_RETURN); });
  Form_AtackResult->Inicialization(2);
  Form_AtackResult->ShowModal(true);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(fMain->DialogOpened(Form_AtackEnd));
}

TEST_F(BattleViewTest, AnAttackOnThePlayerIsCountedAboveItsLevelAndShownWithAWarningBelowIt) {
  std::int32_t counted = 0;
  std::vector<std::string> warnings;
  ZoneWorldHooks().IncrementEventNotifyCount = [&] { ++counted; };
  ZoneWorldHooks().DecrementEventNotifyCount = [&] { --counted; };
  ZoneWorldHooks().ShowTwoFractionMessage = [&](const TFractionData& AFrom, const TFractionData& ATo,
                                                const std::string& AType, const std::string&, const std::string&) {
    warnings.push_back(FractionName(&AFrom) + " > " + FractionName(&ATo) + ": " + AType);
  };
  std::unique_ptr<TAtackZoneBase> attack = AttackOnThePlayer();
  TEngineSettings::WriteEngineSettings("Main", "NotificationCenterLevel", 2);
  attack->AutoPlay();
  EXPECT_EQ(counted, 1);
  EXPECT_TRUE(attack->NeedShowNotfication());
  EXPECT_TRUE(warnings.empty());
  // Shown from the centre: the count goes down again.
  const std::shared_ptr<bool> shown = CloseBattleScreens();
  attack->TryShow();
  EXPECT_TRUE(*shown);
  EXPECT_EQ(counted, 0);
  EXPECT_FALSE(attack->NeedShowNotfication());
  // At level 1 the attack is shown at once, the mutants' raid still waits.
  TEngineSettings::WriteEngineSettings("Main", "NotificationCenterLevel", 1);
  const std::shared_ptr<bool> warned = CloseBattleScreens();
  attack->AutoPlay();
  EXPECT_TRUE(*warned);
  EXPECT_EQ(warnings, std::vector<std::string>{FractionName(&Fraction("drifters")) + " > " + FractionName(&Player()) +
                                               ": " + Text("[Window_Dialog].FT_4")});
  EXPECT_EQ(counted, 0);
}

TEST_F(BattleViewTest, AnotherFractionsBattleShowsNothingToThePlayer) {
  std::unique_ptr<TAtackZoneBase> attack = GetEventFactory().CreateEvent<TAtackZoneBase>();
  attack->SetEventCreator(&Fraction("drifters"));
  attack->SetFromZone(&Zone(3));
  attack->SetToZone(&Zone(5));  // the salt brothers'
  const std::shared_ptr<bool> shown = CloseBattleScreens();
  attack->TryShow();
  attack->AutoPlay();
  Pump(3);
  EXPECT_FALSE(*shown);
}

TEST_F(BattleViewTest, TheMutantsEventOfAZoneShowsItsBattleToTheZonesOwnerWhenPicked) {
  struct TCase {
    std::int32_t Zone;
    bool Shown;
  };
  // The wardens' zone 2, then the salt brothers' zone 5; the mutants stayed quiet in both.
  for (const TCase& c : {TCase{2, true}, TCase{5, false}}) {
    std::unique_ptr<TMutantsInZoneBase> event = GetEventFactory().CreateEvent<TMutantsInZoneBase>();
    event->SetZone(&Zone(c.Zone));
    event->PostProcess();
    ASSERT_FALSE(event->MutantsIsAttack());
    const std::shared_ptr<bool> shown = CloseBattleScreens();
    event->TryShow();
    Pump(3);
    EXPECT_EQ(*shown, c.Shown) << "zone " << c.Zone;
  }
}

// vurnbasin's invasion of the mutants, as the history keeps it once its battle was fought: the
// player's zone held against it.
struct TInvasionProbe : TStoryEvent {
  TInvasionProbe(const TStoryEventInfo& AInfo, TFractionData& ADefender, TZoneData& AZone) {
    SetEventInfo(&AInfo);
    FFraction = &ADefender;
    FZone = &AZone;
    FUnits = {3, 1, 0, 0};
    FBattle.BattleResult = TBattleFinal::brDefeat;
    FBattle.UnitsCount[false] = {2, 1, 0, 0};
  }
};

TEST_F(BattleViewTest, AStoryInvasionShowsItsBattleToTheInvadedPlayerAfterItsWindow) {
  const TStoryEventInfo* swarm = nullptr;
  for (const auto& info : TGameEngine::Scenario()->StoryEvents())
    if (info->Name() == "brood_swarm") swarm = info.get();
  ASSERT_NE(swarm, nullptr);
  ASSERT_EQ(swarm->EventType(), TStoryEventType::setInvasion);
  TInvasionProbe invasion(*swarm, Player(), Zone(2));
  bool window = false;
  WhenShown(Window_Event, [&] {
    window = true;
    Window_Event->BTN_NextClick(nullptr);
  });
  std::vector<std::string> attackers, defenders;
  std::string type, outcome, invaders;
  WhenShown(Form_AtackEnd, [&] {
    type = Form_AtackEnd->L_TypeAtack->Caption();
    outcome = Form_AtackEnd->L_Status->Caption();
    Form_AtackEnd->BTN_NextClick(nullptr);
  });
  WhenShown(Form_AtackResult, [&] {
    invaders = Form_AtackResult->Sides[0].L_Fraction->Caption();
    for (std::size_t r = 0; r < 4; ++r) {
      attackers.push_back(Form_AtackResult->Sides[0].L_Was_Count[r]->Caption());
      defenders.push_back(Form_AtackResult->Sides[1].L_Was_Count[r]->Caption());
    }
    Form_AtackResult->BTN_NextClick(nullptr);
  });
  invasion.TryShow();
  EXPECT_TRUE(window);
  EXPECT_EQ(invaders, FractionName(MutantsFraction()));
  EXPECT_EQ(attackers, (std::vector<std::string>{"12", "6", "2", "0"})) << "the description's invaders";
  EXPECT_EQ(defenders, (std::vector<std::string>{"3", "1", "0", "0"})) << "the zone's troops before it";
  EXPECT_EQ(type, Text("[Form_AtackEnd].FT_23"));
  EXPECT_EQ(outcome, Text("[Form_AtackEnd].FT_3")) << "the invaders were beaten off: the invaded player won";
  EXPECT_FALSE(Form_AtackEnd->L_Supplies->Visible()) << "the invaded side spent nothing to attack";
}

TEST_F(BattleViewTest, TheFactoryHandsOutTheDisplayClassesAndStreamsKeepTheLogicsNames) {
  struct TCase {
    const TEventClass* Base;
    const char* Display;
  };
  const TCase cases[] = {
      {&TMutantsInZoneBase::ClassType(), "TMutantsInZone"}, {&TAtackZoneBase::ClassType(), "TAtackZone"},
      {&TClearZoneBase::ClassType(), "TClearZone"},         {&TArmyMove::ClassType(), "TArmyMoveUI"},
      {&TSpyEventBase::ClassType(), "TSpyEvent"},           {&TSearchArtifactsBase::ClassType(), "TSearchArtifacts"},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TBaseEvent> event = GetEventFactory().CreateEvent(*c.Base);
    EXPECT_STREQ(event->GetClass().ClassName(), c.Display);
    TDebugResourceWriter text;
    GetEventFactory().WriteEvent(text, *event);
    EXPECT_EQ(text.GetString().rfind(std::string("Type = ") + c.Base->ClassName(), 0), 0u) << text.GetString();
    TMemoryResourceWriter writer;
    GetEventFactory().WriteEvent(writer, *event);
    TMemoryStream& bytes = writer.GetMemory();
    TMemoryResourceReader reader(bytes.Memory(), bytes.GetSize());
    std::unique_ptr<TBaseEvent> read = GetEventFactory().ReadEvent(reader);
    ASSERT_NE(read, nullptr) << c.Base->ClassName();
    EXPECT_STREQ(read->GetClass().ClassName(), c.Display);
  }
}

}  // namespace

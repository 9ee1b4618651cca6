// The attack plan: its costs, its arrows, its refusals and question, and an attack ordered on
// it against the same attack handed to the lobby without screens.
#include <gtest/gtest.h>

#include <string>

#include "CustomGraphicVCL/CGLeafControls.h"
#include "SharedGame/Bonuses.h"
#include "UnitsForm/Army/AtackEnd.h"
#include "UnitsForm/Army/AtackPlan.h"
#include "UnitsForm/Army/AtackResult.h"
#include "UnitsForm/Army/BattleView.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"
#include "core/GameStream.h"
#include "tests/UnitsForm/Zone/ZoneFixture.h"

namespace {

// Works the attack plan form through its handlers, and can turn an event or the whole game into
// text so that two runs can be compared exactly.
class AttackPlanTest : public TZoneScreensTest {
protected:
  // Plans an attack from zone 2 on zone 10 without opening the dialog. Calling it again also
  // resets the chosen troops.
  static void Load(std::int32_t AJumps) {
    Form_AtackPlan->Inicialization();
    Form_AtackPlan->LoadingUnitsForAtackPlanForm(2, 10, AJumps);
  }
  // The buttons work as on the army move: left for one unit, right for the whole rank, middle for
  // every rank.
  static void Press(std::size_t ARank, bool AGo, TMouseButton AButton) {
    TCGButton* arrow = (AGo ? Form_AtackPlan->BTN_Move_Down_Unit : Form_AtackPlan->BTN_Move_Up_Unit)[ARank];
    if (AGo)
      Form_AtackPlan->BTN_Move_DownMouseDown(arrow, AButton, {}, 0, 0);
    else
      Form_AtackPlan->BTN_Move_UpMouseDown(arrow, AButton, {}, 0, 0);
  }
  static std::vector<std::int32_t> Counts(const std::array<TCGLabel*, 4>& ALabels) {
    std::vector<std::int32_t> counts;
    for (const TCGLabel* label : ALabels) counts.push_back(Value(label));
    return counts;
  }
  // The newest attack of the history; null without one.
  TAtackZoneBase* LastAttack() {
    // Searches from the newest entry backwards and passes over events of other kinds that may have
    // followed the attack.
    for (std::int32_t i = HistoryCount() - 1; i >= 0; --i)
      if (auto* attack = dynamic_cast<TAtackZoneBase*>(HistoryEvent(i))) return attack;
    return nullptr;
  }
  // The event as saves and peers write it.
  static std::string Written(TBaseEvent& AEvent) {
    TDebugResourceWriter writer;
    GetEventFactory().WriteEvent(writer, AEvent);
    return writer.GetString();
  }
  std::string StateText() {
    TDebugResourceWriter writer;
    // The lock keeps the game from changing while it is being written.
    TLobbyReadLock lock(Lobby());
    Game().Save(writer);
    return writer.GetString();
  }
  // Fixes the random numbers that follow, so two battles from equal states run alike. Changing the
  // seed takes the write lock.
  void Seed(std::int32_t ASeed) {
    TLobbyWriteLock lock(Lobby(), "test");
    Lobby().SetRandomSeed(ASeed);
  }
};

TEST_F(AttackPlanTest, TheBonusTextNamesTheDamageAgainstTheEnemysKindThenTheRange) {
  struct TCase {
    TBattleBonuses Bonuses;
    bool AgainstParts;
    std::string Expected;
  };
  const std::string none = Text("[Common_Strings].False");
  const auto damage = [](std::int32_t AValue) { return KeyWith("[Common_Strings].AttackBonus", {AValue}); };
  const auto range = [](std::int32_t AValue) { return KeyWith("[Common_Strings].RangeBonus", {AValue}); };
  // Damage comes from PVM against parts and from PVP otherwise, so PVM 3 alone yields no text in
  // the second row. A value of zero is left out, a negative range is still named, and a comma
  // joins the two.
  const TCase cases[] = {
      {{}, false, none},
      {{.Range = 0, .PVP = 0, .PVM = 3}, false, none},
      {{.Range = 0, .PVP = 2, .PVM = 3}, false, damage(2)},
      {{.Range = 0, .PVP = 2, .PVM = 3}, true, damage(3)},
      {{.Range = 1, .PVP = 2, .PVM = 0}, false, damage(2) + ", " + range(1)},
      {{.Range = -1, .PVP = 0, .PVM = 0}, true, range(-1)},
  };
  for (const TCase& c : cases) EXPECT_EQ(BattleBonusText(c.Bonuses, c.AgainstParts), c.Expected) << c.Expected;
}

TEST_F(AttackPlanTest, TheCostsAreThoseOfThePathAndTheUpgradeThatTheEventCharges) {
  // vurnbasin: a step costs 2, a shelling 3, a conquest 1; the upgrade "roadcrews" lowers each by 1.
  struct TCase {
    std::int32_t Jumps;
    bool Upgrade;
    std::int32_t Shelling, Conquest;
  };
  // The last step is the attack itself and the ones before it are plain steps. Three jumps cost 2
  // * 2 + 3 = 7 for shelling and 2 * 2 + 1 = 5 for conquest; with the upgrade 2 * 1 + 2 = 4 and 2
  // * 1 + 0 = 2. The upgrade lasts, so its cases come last.
  const TCase cases[] = {{1, false, 3, 1}, {3, false, 7, 5}, {1, true, 2, 0}, {3, true, 4, 2}};
  for (const TCase& c : cases) {
    if (c.Upgrade) Change([&] { Player().AddUpgrade("roadcrews"); });
    Load(c.Jumps);
    EXPECT_EQ(Value(Form_AtackPlan->L_Cost1), c.Shelling) << c.Jumps << (c.Upgrade ? " with" : " without");
    EXPECT_EQ(Value(Form_AtackPlan->L_Cost2), c.Conquest) << c.Jumps << (c.Upgrade ? " with" : " without");
  }
}

TEST_F(AttackPlanTest, TheArrowsMoveOneUnitTheWholeRankOrEveryRank) {
  Load(1);  // zone 2 holds 5, 2, 0, 0
  const auto stay = [] { return Counts(Form_AtackPlan->L_From_Count_Unit); };
  const auto go = [] { return Counts(Form_AtackPlan->L_To_Count_Unit); };
  Press(0, true, mbLeft);
  EXPECT_EQ(stay(), (std::vector<std::int32_t>{4, 2, 0, 0}));
  EXPECT_EQ(go(), (std::vector<std::int32_t>{1, 0, 0, 0}));
  Press(2, true, mbLeft);
  Press(2, true, mbRight);
  EXPECT_EQ(go(), (std::vector<std::int32_t>{1, 0, 0, 0})) << "a rank without troops moves nothing";
  // One novice was already going, so the right button adds the remaining 4 to make 5.
  Press(0, true, mbRight);
  EXPECT_EQ(stay(), (std::vector<std::int32_t>{0, 2, 0, 0}));
  EXPECT_EQ(go(), (std::vector<std::int32_t>{5, 0, 0, 0}));
  // The arrow belongs to an empty rank, but the middle button still sends everyone: the 2 skilled
  // join the 5 novices.
  Press(3, true, mbMiddle);
  EXPECT_EQ(go(), (std::vector<std::int32_t>{5, 2, 0, 0}));
  Press(0, false, mbLeft);
  EXPECT_EQ(stay(), (std::vector<std::int32_t>{1, 0, 0, 0}));
  // Brings back both skilled at once and leaves the 4 novices who are still going.
  Press(1, false, mbRight);
  EXPECT_EQ(go(), (std::vector<std::int32_t>{4, 0, 0, 0}));
  Press(1, false, mbMiddle);
  EXPECT_EQ(stay(), (std::vector<std::int32_t>{5, 2, 0, 0}));
  EXPECT_EQ(go(), (std::vector<std::int32_t>{0, 0, 0, 0}));
  // A new plan starts with nobody attacking.
  Press(0, true, mbRight);
  Load(1);
  EXPECT_EQ(go(), (std::vector<std::int32_t>{0, 0, 0, 0}));
}

TEST_F(AttackPlanTest, RefusalsAndADeclinedSuppliesQuestionKeepThePlanAsItWas) {
  const std::int32_t events = HistoryCount();
  Inside(Form_AtackPlan, [] { OpenAtackPlan(2, 10, 1); }, [&] {
    EXPECT_EQ(MessageOf([] { Form_AtackPlan->BTN_ConquestClick(nullptr); }), Text("[Common_Strings].NeedSomeTroops"));
    Press(0, true, mbRight);
    // Troops are chosen now, so the missing commands are the one reason left for a refusal.
    SetResource(TFractionResources::frCommands, 0);
    EXPECT_EQ(MessageOf([] { Form_AtackPlan->BTN_ShellingClick(nullptr); }),
              Text("[Common_Strings].NotEnoughCommands"));
    // Commands are refilled so that the click gets as far as the question about supplies. The
    // answer is arranged beforehand because the question comes up during the click.
    SetResource(TFractionResources::frCommands, 20);
    SetResource(TFractionResources::frSupplies, 0);
    AnswerConfirmation(false);
    Form_AtackPlan->BTN_ConquestClick(nullptr);
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_AtackPlan));
    EXPECT_EQ(Value(Form_AtackPlan->L_To_Count_Unit[0]), 5);
    Form_AtackPlan->BTN_BackClick(nullptr);
  });
  // Neither the refusals nor the declined question left an event, and the novices are all still in
  // zone 2: the arrows change the plan's numbers, not the zone.
  EXPECT_EQ(HistoryCount(), events);
  EXPECT_EQ(Zone(2).Troops()[TTypeRecruit::trNovice], 5);
}

TEST_F(AttackPlanTest, AnAttackOrderedOnTheScreensIsTheAttackSubmittedWithoutThem) {
  constexpr std::int32_t kSeed = 424242;
  SetResource(TFractionResources::frSupplies, 1000);
  SetResource(TFractionResources::frCommands, 20);
  // Resources and seed are set in the same order in both runs, since any difference at the start
  // could show up in the compared texts.
  Seed(kSeed);
  std::int32_t shownCost = 0;
  std::vector<std::int32_t> shownAfter;
  std::string status;
  // These handlers are registered before the attack is ordered, because the screens follow from
  // the click. They copy what is shown for the checks below and press on to the next screen.
  WhenShown(Form_AtackEnd, [&] {
    status = Form_AtackEnd->L_Status->Caption();
    Form_AtackEnd->BTN_NextClick(nullptr);
  });
  WhenShown(Form_AtackResult, [&] {
    shownAfter = Counts(Form_AtackResult->Sides[0].L_Now_Count);
    EXPECT_EQ(Counts(Form_AtackResult->Sides[0].L_Was_Count), (std::vector<std::int32_t>{5, 2, 0, 0}));
    Form_AtackResult->BTN_NextClick(nullptr);
  });
  Inside(Form_AtackPlan, [] { OpenAtackPlan(2, 10, 1); }, [&] {
    shownCost = Value(Form_AtackPlan->L_Cost2);
    // Sends everyone, 5 novices and 2 skilled, which are the counts given to the second attack by
    // hand.
    Press(0, true, mbMiddle);
    Form_AtackPlan->BTN_ConquestClick(nullptr);
  });
  EXPECT_FALSE(fMain->DialogOpened(Form_AtackPlan));
  TAtackZoneBase* ordered = LastAttack();
  ASSERT_NE(ordered, nullptr);
  EXPECT_NE(dynamic_cast<TAtackZone*>(ordered), nullptr) << "the display class is the factory's";
  EXPECT_EQ(ordered->Cost(), shownCost);
  // The first side on the result screen is the attacker, whose survivors the event keeps under the
  // index true.
  EXPECT_EQ(shownAfter, (std::vector<std::int32_t>(ordered->BattleResult().UnitsCount[true].begin(),
                                                   ordered->BattleResult().UnitsCount[true].end())));
  static constexpr const char* kStatus[] = {"[Form_AtackEnd].FT_2", "[Form_AtackEnd].FT_3", "[Form_AtackEnd].FT_4"};
  // The outcome's ordinal picks the caption, so the array must keep the order of the enumeration.
  EXPECT_EQ(status, Text(kStatus[Ord(ordered->BattleResult().BattleResult)]));
  // Both texts are taken now, because the first game is given up below and the event goes with it.
  const std::string screenEvent = Written(*ordered);
  const std::string screenState = StateText();
  EXPECT_NE(screenEvent.find("TAtackZoneBase"), std::string::npos) << "saves name the logic's class";

  // The same game again, the same attack handed to the lobby directly.
  TGameEngine::SetLobby(nullptr);
  Pump();
  BeginGame("jorv", "vurnbasin", "wardens");
  SetResource(TFractionResources::frSupplies, 1000);
  SetResource(TFractionResources::frCommands, 20);
  Seed(kSeed);
  std::unique_ptr<TAtackZoneBase> headless = GetEventFactory().CreateEvent<TAtackZoneBase>();
  // Sets by hand what the form filled in from the plan: both zones, conquest instead of shelling,
  // and the troops.
  headless->SetFromZone(&Zone(2));
  headless->SetToZone(&Zone(10));
  headless->SetIsShelling(false);
  headless->SetUnitsCount({5, 2, 0, 0});
  ASSERT_TRUE(Lobby().AddAndProcessEvent(std::move(headless), true));
  TAtackZoneBase* submitted = LastAttack();
  ASSERT_NE(submitted, nullptr);
  // Equal texts mean that the screens added nothing to the event and changed nothing else in the
  // game.
  EXPECT_EQ(Written(*submitted), screenEvent);
  EXPECT_EQ(StateText(), screenState);
}

TEST_F(AttackPlanTest, AnAttackTheClosingLobbyDropsShowsNothing) {
  SetResource(TFractionResources::frSupplies, 1000);
  const std::int32_t events = HistoryCount();
  bool shown = false;
  // Records the screen and also closes it, so that an unexpected result would fail the check below
  // instead of staying open.
  WhenShown(Form_AtackResult, [&] {
    shown = true;
    Form_AtackResult->BTN_NextClick(nullptr);
  });
  Inside(Form_AtackPlan, [] { OpenAtackPlan(2, 10, 1); }, [&] {
    Press(0, true, mbRight);
    // The attack waits in the queue until the lobby clears it, as leaving a game does.
    Lobby().EventQueue().SetPaused(true);
    // Has to be arranged before the click, because the attack enters the paused queue during it
    // and nothing would otherwise take it out.
    AtNextPass([this] { Lobby().ClearQueues(); });
    Form_AtackPlan->BTN_ConquestClick(nullptr);
    Lobby().EventQueue().SetPaused(false);
  });
  // A dropped attack must leave no trace: no result screen, and a history as long as before.
  EXPECT_FALSE(shown);
  EXPECT_EQ(HistoryCount(), events);
}

}  // namespace

// The mutant clearing screen: its cost, arrows and refusals, the supplies question and a fight
// shown through the battle screens.
#include <gtest/gtest.h>

#include <vector>

#include "CustomGraphicVCL/CGLeafControls.h"
#include "UnitsForm/Army/AtackEnd.h"
#include "UnitsForm/Army/AtackResult.h"
#include "UnitsForm/Army/BattleView.h"
#include "UnitsForm/Zone/KillMutants.h"
#include "UnitsWindow/wMain.h"
#include "tests/UnitsForm/Zone/ZoneFixture.h"

namespace {

class KillMutantsTest : public TZoneScreensTest {
protected:
  void SetUp() override {
    TZoneScreensTest::SetUp();
    // Three mutants of the first rank and one of the second, different numbers so that swapped
    // labels would be noticed.
    Change([&] { Zone(2).SetMutants({3, 1, 0, 0}); });
  }
  // Sends the mouse press straight to the form's handler, with the rank's own arrow as the sender.
  // AGo moves units towards the fight, otherwise back. The button matters: the right one moves the
  // whole rank.
  static void Press(std::size_t ARank, bool AGo, TMouseButton AButton) {
    TCGButton* arrow = (AGo ? Form_KillMutants->BTN_Move_Down_Unit : Form_KillMutants->BTN_Move_Up_Unit)[ARank];
    if (AGo)
      Form_KillMutants->BTN_Move_DownMouseDown(arrow, AButton, {}, 0, 0);
    else
      Form_KillMutants->BTN_Move_UpMouseDown(arrow, AButton, {}, 0, 0);
  }
};

TEST_F(KillMutantsTest, TheScreenShowsBothSidesAndTheEventsCost) {
  // vurnbasin: a fight costs 2; the upgrade "purgeteams" lowers it by 1.
  for (const auto& [upgrade, cost] : {std::pair{false, 2}, std::pair{true, 1}}) {
    // The upgrade stays with the player, so the pass without it has to come first.
    if (upgrade) Change([&] { Player().AddUpgrade("purgeteams"); });
    // The first function opens the screen, the second runs while it is open and must close it. The
    // price is captured as a copy of its own because C++ before C++20 cannot capture a structured
    // binding directly.
    Inside(Form_KillMutants, [] { Form_KillMutants->Show(2, true); }, [&, cost = cost] {
      EXPECT_EQ(Value(Form_KillMutants->L_Cost), cost);
      EXPECT_EQ(Value(Form_KillMutants->L_Count_From_Unit[0]), 5);
      EXPECT_EQ(Value(Form_KillMutants->L_Count_In_Unit[0]), 3);
      EXPECT_EQ(Value(Form_KillMutants->L_Count_In_Unit[1]), 1);
      EXPECT_EQ(Value(Form_KillMutants->L_Count_To_Unit[0]), 0);
      Form_KillMutants->BTN_BackClick(nullptr);
    });
  }
}

TEST_F(KillMutantsTest, ArrowsRefusalsAndTheSuppliesQuestionKeepOrSendTheChosenUnits) {
  SetResource(TFractionResources::frCommands, 20);
  // The number of events so far is also the index at which the next one will be stored, which is
  // how the fight is found at the end.
  const std::int32_t events = HistoryCount();
  bool fought = false;
  // Both battle screens open in the course of the final click, so their answers must be in place
  // before it.
  WhenShown(Form_AtackEnd, [] { Form_AtackEnd->BTN_NextClick(nullptr); });
  WhenShown(Form_AtackResult, [&] {
    fought = true;
    EXPECT_EQ(Value(Form_AtackResult->Sides[0].L_Was_Count[0]), 5);
    EXPECT_EQ(Value(Form_AtackResult->Sides[1].L_Was_Count[0]), 3);
    EXPECT_EQ(Form_AtackEnd->L_TypeAtack->Caption(), Text("[Form_AtackEnd].FT_11"));
    Form_AtackResult->BTN_NextClick(nullptr);
  });
  Inside(Form_KillMutants, [] { Form_KillMutants->Show(2, true); }, [&] {
    // Nothing has been chosen yet, so the fight is refused and the screen stays open for the steps
    // that follow.
    EXPECT_EQ(MessageOf([] { Form_KillMutants->BTN_NextClick(nullptr); }), Text("[Common_Strings].NeedSomeTroops"));
    Press(2, true, mbLeft);
    EXPECT_EQ(Value(Form_KillMutants->L_Count_To_Unit[2]), 0) << "no veterans to send";
    Press(0, true, mbRight);
    EXPECT_EQ(Value(Form_KillMutants->L_Count_From_Unit[0]), 0);
    EXPECT_EQ(Value(Form_KillMutants->L_Count_To_Unit[0]), 5);
    // Five pipe guns of one supply each, and none in the stock: the player is asked.
    SetResource(TFractionResources::frSupplies, 0);
    AnswerConfirmation(false);
    Form_KillMutants->BTN_NextClick(nullptr);
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_KillMutants));
    // Declining the supplies question leaves the screen open and records no event; the chosen five
    // stay for the second try.
    EXPECT_EQ(HistoryCount(), events);
    AnswerConfirmation(true);
    Form_KillMutants->BTN_NextClick(nullptr);
  });
  EXPECT_TRUE(fought);
  EXPECT_FALSE(fMain->DialogOpened(Form_KillMutants));
  // An ASSERT, because the next line uses the index of the new event.
  ASSERT_EQ(HistoryCount(), events + 1);
  auto* fight = dynamic_cast<TClearZone*>(HistoryEvent(events));
  ASSERT_NE(fight, nullptr);
  EXPECT_EQ(fight->UnitsCount(), (TRecruits{5, 0, 0, 0}));
  // The entry at false holds the mutants' side, and the zone must keep exactly those left after
  // the battle.
  EXPECT_EQ(Zone(2).Mutants(), fight->BattleResult().UnitsCount[false]);
}

}  // namespace

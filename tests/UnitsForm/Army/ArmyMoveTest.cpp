// The army move: its arrows and cost, a move ordered and refused, and a past move shown again.
#include <gtest/gtest.h>

#include <vector>

#include "CustomGraphicVCL/CGLeafControls.h"
#include "UnitsForm/Army/ArmyMove.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsWindow/wMain.h"
#include "tests/UnitsForm/Zone/ZoneFixture.h"

namespace {

// Drives the army move form by calling its handlers directly and reads the outcome from its
// labels.
class ArmyMoveTest : public TZoneScreensTest {
protected:
  // AGo picks the arrows that send troops, otherwise those that bring them back. The left button
  // moves one unit, the right button the whole rank, and the middle button every rank, whichever
  // rank's arrow is pressed.
  static void Press(std::size_t ARank, bool AGo, TMouseButton AButton) {
    TCGButton* arrow = (AGo ? Form_ArmyMove->BTN_Move_Down_Unit : Form_ArmyMove->BTN_Move_Up_Unit)[ARank];
    if (AGo)
      Form_ArmyMove->BTN_Move_Down_UnitMouseDown(arrow, AButton, {}, 0, 0);
    else
      Form_ArmyMove->BTN_Move_Up_UnitMouseDown(arrow, AButton, {}, 0, 0);
  }
  // Staying, moving and the target's count of rank ARank.
  static std::vector<std::int32_t> Rank(std::size_t ARank) {
    return {Value(Form_ArmyMove->L_From_Count_Unit[ARank]), Value(Form_ArmyMove->L_Move_Count_Unit[ARank]),
            Value(Form_ArmyMove->L_To_Count_Unit[ARank])};
  }
  // A move from zone 2 to zone 1, AJumps steps long.
  void Load(std::int32_t AJumps) {
    {
      // The inner block ends the read lock before the part that depends on the path is set up.
      TLobbyReadLock lock(Lobby());
      Form_ArmyMove->Inicialization(2, 1, Player());
    }
    Form_ArmyMove->InicializationDynamicDepedenceObj(AJumps);
  }
};

TEST_F(ArmyMoveTest, TheArrowsKeepStayingPlusMovingTheSourcesAndTheTargetsOwnPlusMoving) {
  Change([&] {
    Zone(2).SetTroops({5, 0, 2, 0});
    Zone(1).SetTroops({1, 1, 0, 0});
  });
  Load(1);
  // All 5 go, so the target shows its own 1 plus 5 = 6. Bringing one back gives 1, 4 and 5:
  // staying plus moving remains 5.
  Press(0, true, mbRight);
  EXPECT_EQ(Rank(0), (std::vector<std::int32_t>{0, 5, 6}));
  Press(0, false, mbLeft);
  EXPECT_EQ(Rank(0), (std::vector<std::int32_t>{1, 4, 5}));
  Press(1, true, mbLeft);
  EXPECT_EQ(Rank(1), (std::vector<std::int32_t>{0, 0, 1})) << "nothing of that rank stays to move";
  // Pressed on rank 1, which has nobody to send, yet ranks 0 and 2 move completely.
  Press(1, true, mbMiddle);
  EXPECT_EQ(Rank(0), (std::vector<std::int32_t>{0, 5, 6}));
  EXPECT_EQ(Rank(2), (std::vector<std::int32_t>{0, 2, 2}));
  Press(3, false, mbMiddle);
  EXPECT_EQ(Rank(2), (std::vector<std::int32_t>{2, 0, 0}));
}

TEST_F(ArmyMoveTest, TheCostIsThePathsWhateverTheTroops) {
  // vurnbasin: a step costs 2; the upgrade "roadcrews" lowers it by 1.
  struct TCase {
    std::int32_t Jumps;
    bool Upgrade;
    std::int32_t Cost;
  };
  // One step costs 2 and two cost 4; with the upgrade two steps cost 2 * (2 - 1) = 2. That case
  // has to come last, because the upgrade stays with the player for the rest of the test.
  for (const TCase& c : {TCase{1, false, 2}, TCase{2, false, 4}, TCase{2, true, 2}}) {
    if (c.Upgrade) Change([&] { Player().AddUpgrade("roadcrews"); });
    Load(c.Jumps);
    EXPECT_EQ(Value(Form_ArmyMove->L_Cost), c.Cost);
    // Sending a whole rank after loading must leave the cost as it was.
    Press(0, true, mbRight);
    EXPECT_EQ(Value(Form_ArmyMove->L_Cost), c.Cost);
  }
}

TEST_F(ArmyMoveTest, AMoveIsOrderedAfterItsCheckAndARefusalKeepsTheScreen) {
  const std::int32_t commands = Resource(TFractionResources::frCommands);
  Inside(Form_ArmyMove, [] { OpenArmyMove(2, 1, 1); }, [&] {
    // Nobody has been chosen yet, so the click gives a message and the form stays open. The same
    // form is then used for the move that succeeds.
    EXPECT_EQ(MessageOf([] { Form_ArmyMove->BTN_MoveClick(nullptr); }), Text("[Common_Strings].NeedSomeTroops"));
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_ArmyMove));
    Press(0, true, mbLeft);
    Press(1, true, mbRight);
    Form_ArmyMove->BTN_MoveClick(nullptr);
  });
  // One novice of 5 and both skilled have left zone 2. Zone 1 gained the same 1 and 2, rising from
  // 10 and 5 to 11 and 7.
  EXPECT_EQ(Zone(2).Troops(), (TRecruits{4, 0, 0, 0}));
  EXPECT_EQ(Zone(1).Troops(), (TRecruits{11, 7, 2, 1}));
  EXPECT_EQ(Resource(TFractionResources::frCommands), commands - 2);
  // The newest history entry must be of the display class, although the form's click ordered it.
  auto* move = dynamic_cast<TArmyMoveUI*>(HistoryEvent(HistoryCount() - 1));
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->Cost(), 2);
}

TEST_F(ArmyMoveTest, APastMoveShowsReadOnlyToItsMakerAndTheNextPlanShowsEverythingAgain) {
  std::unique_ptr<TArmyMove> move = GetEventFactory().CreateEvent<TArmyMove>();
  move->SetFromZone(&Zone(2));
  move->SetToZone(&Zone(1));
  move->SetUnitsCount({3, 1, 0, 0});
  ASSERT_TRUE(Lobby().AddAndProcessEvent(std::move(move), true));
  // The lobby took over the event with the move above, so it is fetched again from the history.
  TBaseEvent* past = HistoryEvent(HistoryCount() - 1);
  Inside(Form_ArmyMove, [&] { past->TryShow(); }, [] {
    EXPECT_EQ(Rank(0)[1], 3);
    EXPECT_EQ(Value(Form_ArmyMove->L_Cost), 2);
    // Takes one or two controls from each group that makes sense just while planning.
    for (const TCGControl* hidden : std::initializer_list<const TCGControl*>{
             Form_ArmyMove->BTN_Move, Form_ArmyMove->BTN_Move_Down_Unit[0], Form_ArmyMove->BTN_Move_Up_Unit[3],
             Form_ArmyMove->L_From_Count_Unit[0], Form_ArmyMove->L_To_Count_Unit[2],
             Form_ArmyMove->Img_MiniLogo_To_Unit[1]})
      EXPECT_FALSE(hidden->Visible()) << hidden->Name();
    Form_ArmyMove->BTN_BackClick(nullptr);
  });
  // The same form object serves past moves and new plans, so what the past move hid has to be made
  // visible again.
  Inside(Form_ArmyMove, [] { OpenArmyMove(2, 1, 1); }, [] {
    EXPECT_TRUE(Form_ArmyMove->BTN_Move->Visible());
    EXPECT_TRUE(Form_ArmyMove->BTN_Move_Down_Unit[0]->Visible());
    EXPECT_TRUE(Form_ArmyMove->L_To_Count_Unit[2]->Visible());
    Form_ArmyMove->BTN_BackClick(nullptr);
  });
  // Another fraction's move is not shown to the player.
  std::unique_ptr<TArmyMove> foreign = GetEventFactory().CreateEvent<TArmyMove>();
  foreign->SetEventCreator(&Fraction("drifters"));
  // This event never went through the lobby; its creator alone decides that TryShow opens nothing.
  foreign->TryShow();
  EXPECT_FALSE(fMain->DialogOpened(Form_ArmyMove));
}

}  // namespace

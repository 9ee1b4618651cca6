// The spy screen: the prices and chance of each spy, the hints of a zone in the fog, a spy
// sent and a spying of the game log shown again.
#include <gtest/gtest.h>

#include <string>

#include "CustomGraphicVCL/CGLeafControls.h"
#include "SharedGame/FractionInfo.h"
#include "UnitsForm/Zone/Spy.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsWindow/wMain.h"
#include "tests/UnitsForm/Zone/ZoneFixture.h"

namespace {

// HiddenZone picks the target and Send performs the two clicks of a spying. Send works on the
// global Form_Spy and therefore needs the screen to be open.
class SpyTest : public TZoneScreensTest {
protected:
  // A zone of another fraction the fog hides from the player.
  std::int32_t HiddenZone() {
    // Owners and visibility are read under the lobby's lock, which ends with the function; only
    // the zone's number leaves it.
    TLobbyReadLock lock(Lobby());
    for (std::int32_t z = 1; z <= Game().ZonesCount(); ++z)
      if (Zone(z).Owner() != &Player() && !Zone(z).IsVisibleFor(Player())) return z;
    // Zones count from 1, so 0 tells the caller that no zone fits.
    return 0;
  }
  // The face must be clicked first, because Send stays hidden until a spy is selected. ARank is
  // the index of the face, from 0 to 3.
  static void Send(std::int32_t ARank) {
    Form_Spy->Face_UnitClick(Form_Spy->Face_Unit[static_cast<std::size_t>(ARank)]);
    Form_Spy->BTN_SendClick(nullptr);
  }
};

TEST_F(SpyTest, EachSpyShowsTheEventsPriceAndChanceAndTheScreensCommandPoints) {
  const std::int32_t zone = HiddenZone();
  ASSERT_NE(zone, 0);
  Inside(Form_Spy, [&] { Form_Spy->Show(zone, true); }, [&] {
    // Until a spy is chosen there is nothing to price, so the figures and the name read as
    // question marks.
    for (const TCGLabel* label : {Form_Spy->L_Money, Form_Spy->L_Comands, Form_Spy->L_Сhance, Form_Spy->L_Select_Spy})
      EXPECT_EQ(label->Caption(), "?") << label->Name();
    EXPECT_FALSE(Form_Spy->BTN_Send->Visible());
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
      Form_Spy->SelectSpy(rank);
      TLobbyReadLock lock(Lobby());
      // A separate event with the same creator, zone and rank supplies the expected price and
      // chance, so the labels are held to the game's own rules.
      TSpyEventBase spying;
      spying.SetEventCreator(&Player());
      spying.SetZone(&Zone(zone));
      spying.SetSpyUnit(rank);
      SCOPED_TRACE(Ord(rank));
      // The price grows by 100 a rank: 100 for the first, 400 for trMaster.
      EXPECT_EQ(Value(Form_Spy->L_Money), 100 * (Ord(rank) + 1));
      EXPECT_EQ(Value(Form_Spy->L_Money), spying.GetMoney());
      EXPECT_EQ(Value(Form_Spy->L_Сhance), spying.GetChance());
      // vurnbasin: one command point a rank, divided by the upgrades' sum taken as at least 1.
      EXPECT_EQ(Value(Form_Spy->L_Comands), SpyScreenCommands(Player(), rank));
      // The upgrades' value is added to the rank's number and the sum is kept at 1 or more. With a
      // value of -3 the first rank would come to -2 and so cost 1.
      EXPECT_EQ(SpyScreenCommands(Player(), rank), std::max(Ord(rank) + 1 + Player().GetCostCPSpy(), 1));
      EXPECT_EQ(Form_Spy->L_Select_Spy->Caption(), Player().Info().GetSpyName(rank));
      EXPECT_TRUE(Form_Spy->BTN_Send->Visible());
    }
    Form_Spy->SelectSpy(TTypeRecruit::trMaster);
    // Four times 50 would be 200, so the chance is capped at 100.
    EXPECT_EQ(Value(Form_Spy->L_Сhance), 100) << "four ranks of 50 are more than certain";
    Form_Spy->BTN_BackClick(nullptr);
  });
}

TEST_F(SpyTest, ASuccessfulSpyLocksTheFacesAndNamesTheUnitsItSaw) {
  const std::int32_t zone = HiddenZone();
  ASSERT_NE(zone, 0);
  // Ample money and command points, so that neither can be the cause of a refusal.
  SetResource(TFractionResources::frMoney, 1000);
  SetResource(TFractionResources::frCommands, 20);
  const std::int32_t events = HistoryCount();
  Inside(Form_Spy, [&] { Form_Spy->Show(zone, true); }, [&] {
    // In the fog the hint carries only the rank's number, here 1; after the spying it carries the
    // owner's title for the unit.
    EXPECT_EQ(Form_Spy->L_Count_Unit[0]->Hint(), KeyWith("[Form_Spy].LHint_1", {"1"})) << "the fog hides the ranks' names";
    // The highest rank has a chance of 100, which makes the success certain and the test
    // repeatable.
    Send(3);
    EXPECT_EQ(Form_Spy->L_Message->Caption(), Text("[Form_Spy].FT_1"));
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(Value(Form_Spy->L_Count_Unit[i]), Zone(zone).Troops()[static_cast<TTypeRecruit>(i)]);
    EXPECT_EQ(Form_Spy->L_Count_Unit[0]->Hint(),
              KeyWith("[Form_Spy].LHint_1", {Zone(zone).Owner()->UnitTemplates(TTypeRecruit::trNovice).Title}));
    // A finished spying is only a report: the faces no longer react and Send is gone, so it cannot
    // be sent twice from the same view.
    EXPECT_FALSE(Form_Spy->Face_Unit[0]->Enabled());
    EXPECT_FALSE(Form_Spy->BTN_Send->Visible());
    EXPECT_EQ(Form_Spy->L_Money->Caption(), "?");
    Form_Spy->BTN_BackClick(nullptr);
  });
  ASSERT_EQ(HistoryCount(), events + 1);
  auto* spying = dynamic_cast<TSpyEvent*>(HistoryEvent(events));
  ASSERT_NE(spying, nullptr);
  // The event keeps the price it was sent at, and exactly that much must have left the player's
  // money.
  EXPECT_EQ(Resource(TFractionResources::frMoney), 1000 - spying->Cost());
  // From the game log: the event's own figures, locked, without a send button.
  Inside(Form_Spy, [&] { spying->TryShow(); }, [&] {
    EXPECT_EQ(Value(Form_Spy->L_Money), spying->Cost());
    EXPECT_EQ(Value(Form_Spy->L_Comands), spying->Moves());
    EXPECT_EQ(Value(Form_Spy->L_Сhance), spying->Chance());
    EXPECT_FALSE(Form_Spy->Face_Unit[2]->Enabled());
    EXPECT_FALSE(Form_Spy->BTN_Send->Visible());
    Form_Spy->BTN_BackClick(nullptr);
  });
}

TEST_F(SpyTest, ARefusedSpyShowsTheReasonsAndSpendsNothing) {
  const std::int32_t zone = HiddenZone();
  // Only the money is removed, so the message names that one reason.
  SetResource(TFractionResources::frMoney, 0);
  const std::int32_t commands = Resource(TFractionResources::frCommands);
  const std::int32_t events = HistoryCount();
  Inside(Form_Spy, [&] { Form_Spy->Show(zone, true); }, [&] {
    EXPECT_EQ(MessageOf([] { Send(0); }), Text("[Common_Strings].NotEnoughMoney"));
    // The refusal leaves the spy screen open with the choice still made, so the player can try
    // again.
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_Spy));
    EXPECT_TRUE(Form_Spy->BTN_Send->Visible());
    Form_Spy->BTN_BackClick(nullptr);
  });
  EXPECT_EQ(HistoryCount(), events);
  // The command points must be untouched too: a refusal for lack of money may not charge the other
  // resource.
  EXPECT_EQ(Resource(TFractionResources::frCommands), commands);
}

}  // namespace

// The buy-units screen: hiring and disbanding through the events with their refusals and the
// confirmation, and the labels that follow the zone's troops and the recruits while it is open.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Zone/BuyUnits.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/ScreenFrame.h"
#include "tests/UnitsForm/Zone/EconomyFixture.h"

namespace {

using enum TTypeRecruit;

// Drives the screen in two ways. Open fills the labels without showing the form, for tests that
// call its handlers directly, while the tests of live updates use Show and act inside a WhenShown
// callback. The form's arrays go by rank: 0 novice, 1 skilled, 2 veteran.
class BuyUnitsScreenTest : public TEconomyScreensTest {
protected:
  void SetUp() override {
    TEconomyScreensTest::SetUp();
    // The form takes the zone by its index and not as an object, so the index is fetched once the
    // game exists.
    Zona = OwnZone().ZoneIndex();
  }
  const TUnitTemplate& Unit(TTypeRecruit ARank) { return Player().UnitTemplates(ARank); }
  // Reads the game data under the read lock, so it can be compared with what a label shows.
  std::int32_t Troops(TTypeRecruit ARank) {
    TLobbyReadLock lock(Lobby());
    return OwnZone().Troops()[ARank];
  }
  // The rank's recruits, template weapon and armour set as given.
  void Equip(TTypeRecruit ARank, std::int32_t ARecruits, std::int32_t AItems) {
    SetStock(Unit(ARank).Weapon, AItems);
    SetStock(Unit(ARank).Armor, AItems);
    Change([&] {
      // The recruit resources follow one another in the order of the ranks, starting at frNovice.
      // For trSkilled, one step on, the sum gives frSkilled. A rank or resource inserted out of
      // step would break this.
      Player().SetResources(static_cast<TFractionResources>(Ord(TFractionResources::frNovice) + Ord(ARank)), ARecruits);
    });
  }
  void Open() {
    Form_BuyUnits->Inicialization();
    Form_BuyUnits->UnitNowInZoneForBuyLoading(Zona);
  }
  static std::int32_t Value(const TCGLabel* ALabel) { return TCGLabelHelper::GetValue(*ALabel); }
  std::int32_t Zona = 0;
};

TEST_F(BuyUnitsScreenTest, HiringPaysWithMoneyARecruitAndTheTemplateGoodsAndRereadsTheStock) {
  Equip(trSkilled, 2, 5);
  SetPurse(100000, 0);
  Open();
  // The price is read before hiring and used for the purse check afterwards, so what is charged
  // has to be what was shown.
  const std::int32_t cost = Value(Form_BuyUnits->L_Money_Unit[1]);
  EXPECT_EQ(cost, Player().GetCostOfUnit(trSkilled));
  EXPECT_EQ(Value(Form_BuyUnits->L_Sklad_Weapon_Unit[1]), 5);
  EXPECT_EQ(Value(Form_BuyUnits->L_Recruits[1]), 2);
  const std::int32_t before = Troops(trSkilled);
  EXPECT_EQ(MessageOf([&] { Form_BuyUnits->Face_UnitClick(Form_BuyUnits->Face_Unit[1]); }), "");
  EXPECT_EQ(Troops(trSkilled), before + 1);
  EXPECT_EQ(Resource(TFractionResources::frMoney), 100000 - cost);
  EXPECT_EQ(Stock(Unit(trSkilled).Weapon), 4);
  // The screen is not opened again after the hire, so the click has to reread the stock: five
  // items less the one handed to the new unit.
  EXPECT_EQ(Value(Form_BuyUnits->L_Sklad_Weapon_Unit[1]), 4);
  EXPECT_EQ(Value(Form_BuyUnits->L_Sklad_Armor_Unit[1]), 4);
}

TEST_F(BuyUnitsScreenTest, HiringWithTooLittleMoneyAndNoRecruitShowsBothReasonsOneALine) {
  // One weapon and one armour are in stock, so goods cannot be among the reasons. The purse holds
  // no commands either, and since no such reason appears, hiring does not ask for them.
  Equip(trNovice, 0, 1);
  SetPurse(0, 0);
  Open();
  const std::int32_t before = Troops(trNovice);
  EXPECT_EQ(Lines(MessageOf([&] { Form_BuyUnits->BuySelectedUnit(trNovice); })),
            Text("[Common_Strings].NotEnoughMoney") + "\n" + Text("[Common_Strings].NotEnoughNovice"));
  EXPECT_EQ(Troops(trNovice), before);
  // A refused hire must not take the goods, even though they were there.
  EXPECT_EQ(Stock(Unit(trNovice).Weapon), 1);
}

TEST_F(BuyUnitsScreenTest, DisbandingAsksFirstAndARankWithoutUnitsAsksNothing) {
  Change([&] { OwnZone().SetTroops({}); });
  // With nothing in stock, the items that come back from a disbanded unit show up as exactly 1.
  Equip(trVeteran, 0, 0);
  Open();
  bool asked = false;
  // This callback declines the question and notes that it was put. The first attempt does not
  // bring the dialog up, so the callback is still waiting for the second.
  WhenShown(Window_Dlg, [&] {
    asked = true;
    Window_Dlg->BTN_BackClick(nullptr);
  });
  EXPECT_EQ(MessageOf([&] { Form_BuyUnits->UnitDispand(trVeteran); }), "");
  EXPECT_FALSE(asked) << "no unit of the rank: no question";
  // Two units keep the outcomes apart: 2 after declining, 1 after a confirmed disbanding, which
  // removes a single unit.
  Change([&] { OwnZone().UpdateTroops(trVeteran, 2); });
  Form_BuyUnits->UnitDispand(trVeteran);
  EXPECT_TRUE(asked);
  EXPECT_EQ(Troops(trVeteran), 2) << "declined";
  AnswerConfirmation(true);
  Form_BuyUnits->MBTN_Disband_UnitClick(Form_BuyUnits->MBTN_Disband_Unit[2]);
  EXPECT_EQ(Troops(trVeteran), 1);
  EXPECT_EQ(Stock(Unit(trVeteran).Weapon), 1);
  EXPECT_EQ(Stock(Unit(trVeteran).Armor), 1);
  EXPECT_EQ(Value(Form_BuyUnits->L_Sklad_Armor_Unit[2]), 1);
}

TEST_F(BuyUnitsScreenTest, TheLabelsReadTheGameOnlyUnderTheLobbysLock) {
  TFractionData* player = &Player();
  TZoneData* zone = &OwnZone();
  TGameData* game = &Game();
  WhenShown(Form_BuyUnits, [&] {
    const std::string troops = Form_BuyUnits->L_Count_Unit[1]->Caption();
    const std::string recruits = Form_BuyUnits->L_Recruits[1]->Caption();
    // The event thread holds the write lock as it changes the game; a notice must wait for it.
    std::promise<void> held, release;
    std::thread writer([&] {
      // The lock is taken on a second thread and kept until release is set, so the form's thread
      // meets a lock held by somebody else.
      TLobbyWriteLock lock(Lobby(), "the event thread");
      held.set_value();
      release.get_future().wait();
    });
    // Without this wait the notices could run before the writer has the lock, and they would then
    // succeed.
    held.get_future().wait();
    // A short timeout turns waiting for the lock into an ELobbyException. The exception proves
    // that the notice tried to take the lock before it read the game.
    TLobbyBase::SetLockTimeout(100);
    EXPECT_THROW(Form_BuyUnits->OnZoneTroopsCountChanged(game, zone), ELobbyException);
    EXPECT_THROW(Form_BuyUnits->OnResourceChanged(player, TFractionResources::frSkilled), ELobbyException);
    TLobbyBase::SetLockTimeout(360000);
    // Release has to come before join, or both threads would wait for each other. The checks above
    // are EXPECT, which does not return early: leaving with the thread still joinable would end
    // the program.
    release.set_value();
    writer.join();
    EXPECT_EQ(Form_BuyUnits->L_Count_Unit[1]->Caption(), troops);
    EXPECT_EQ(Form_BuyUnits->L_Recruits[1]->Caption(), recruits);
    Form_BuyUnits->Close();
  });
  Form_BuyUnits->Show(Zona, true);
}

TEST_F(BuyUnitsScreenTest, WhileOpenTheLabelsFollowTheZonesTroopsAndTheRecruitsOnly) {
  Equip(trSkilled, 3, 0);
  TZoneData* other = nullptr;
  for (std::int32_t i = 1; i <= Game().ZonesCount() && !other; ++i)
    if (i != Zona) other = Game().GetZoneData(i);
  // Filled while the form is open and checked after Show returns. A value still at -1 means that
  // its step was not reached.
  struct TSeen {
    std::int32_t Troops = -1, OtherTroops = -1, Recruits = -1, AfterMoney = -1;
  } seen;
  WhenShown(Form_BuyUnits, [&] {
    const std::int32_t troops = Troops(trSkilled);
    Change([&] { OwnZone().UpdateTroops(trSkilled, 4); });
    seen.Troops = Value(Form_BuyUnits->L_Count_Unit[1]) - troops;
    Change([&] { other->UpdateTroops(trSkilled, 7); });
    // Stays at 4. Had the other zone's 7 been counted as well, it would be 11.
    seen.OtherTroops = Value(Form_BuyUnits->L_Count_Unit[1]) - troops;
    Change([&] { Player().SetResources(TFractionResources::frSkilled, 9); });
    seen.Recruits = Value(Form_BuyUnits->L_Recruits[1]);
    // A marker no refresh would write: if the money notice touched this label, the "x" would be
    // gone.
    Form_BuyUnits->L_Recruits[1]->SetCaption("x");
    Change([&] { Player().SetResources(TFractionResources::frMoney, 12345); });
    seen.AfterMoney = Form_BuyUnits->L_Recruits[1]->Caption() == "x" ? 1 : 0;
    Form_BuyUnits->Close();
  });
  Form_BuyUnits->Show(Zona, true);
  EXPECT_EQ(seen.Troops, 4);
  EXPECT_EQ(seen.OtherTroops, 4) << "another zone's troops do not count";
  EXPECT_EQ(seen.Recruits, 9);
  EXPECT_EQ(seen.AfterMoney, 1) << "money does not touch the recruits";
  // Closed: no longer subscribed.
  const std::int32_t shown = Value(Form_BuyUnits->L_Count_Unit[1]);
  Change([&] { OwnZone().UpdateTroops(trSkilled, 1); });
  // Delivers whatever is still queued, so a notice that reached the closed form would show in the
  // label checked next.
  Pump();
  EXPECT_EQ(Value(Form_BuyUnits->L_Count_Unit[1]), shown);
}

}  // namespace

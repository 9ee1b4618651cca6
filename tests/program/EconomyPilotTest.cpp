// The economy's screens in the whole program, piloted over a single-player game of "vurnbasin"
// as the wardens: a building built and demolished, a unit hired and disbanded, a rank rearmed,
// the stock under each filter, a trader's market with a purchase and a sale, an ammunition
// upgrade, money sent and an alliance offered to a computer fraction whose answer is then
// shown. The zone screens are opened as the zone menu will open them, on the player's first
// zone. Each screen's picture is saved into the build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/BuildInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"
#include "UnitsForm/Diplomacy/DiplomacyMoney.h"
#include "UnitsForm/Diplomacy/Market.h"
#include "UnitsForm/Diplomacy/SelectTrader.h"
#include "UnitsForm/Diplomacy/Trading.h"
#include "UnitsForm/Zone/AmmoUp.h"
#include "UnitsForm/Zone/Buildings.h"
#include "UnitsForm/Zone/BuyUnits.h"
#include "UnitsForm/Zone/Rearm.h"
#include "UnitsForm/Zone/Sklad.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/EndTurn.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "core/Threads.h"
#include "platform/Picture.h"
#include "tests/program/PilotFixture.h"

namespace fs = std::filesystem;

namespace {

class EconomyPilotTest : public TGamePilotFixture {
protected:
  static TGameData& Game() { return TGameEngine::RunningGame(); }
  static TZoneData& Zone() { return *Player().Zone(0); }
  static TFractionData& Fraction(const char* AName) { return *Game().GetFractionByName(AName); }
  // The index of the scenario object AName in AList.
  template <class TList>
  static std::int32_t IndexIn(const TList& AList, const std::string& AName) {
    for (std::int32_t i = 0; i < AList.Count(); ++i)
      if (AList[i]->GetIdentificator() == AName) return i;
    return -1;
  }
  static std::string Building(const char* AName) {
    return "Build" + std::to_string(IndexIn(Game().Scenario().Builds(), AName));
  }
  static std::string Good(const char* AName) {
    return "Goods_" + std::to_string(Game().Scenario().GetGoodsByName(AName)->Index());
  }
  // AShow runs at the next pass of the message loop, outside the pilot's step, as a button of
  // the zone menu would run it.
  static void Later(std::function<void()> AShow) { TThread::ForceQueue(nullptr, std::move(AShow)); }
  static std::int32_t Stock(const char* AGood) {
    std::int32_t stock = 0;
    PlayerHas([&](const TFractionData& AFraction) {
      stock = AFraction.GetStock(AGood);
      return true;
    });
    return stock;
  }
};

TEST_F(EconomyPilotTest, ThePlayerBuildsTradesRearmsAndNegotiatesThroughTheScreens) {
  for (const char* name : {"buildings.png", "diplomacy.png", "market.png", "stock.png"}) fs::remove(Shot(name));
  TPilot pilot(std::chrono::seconds(180));
  BeginGame(pilot, "jorv", "vurnbasin", "wardens");
  std::int32_t troops = 0, supplies = 0, food = 0, money = 0;
  std::string weapon;
  pilot.Do("a purse, goods and a zone with room to build", [] {
    TLobbyWriteLock lock(*TGameEngine::Lobby(), "pilot");
    TFractionData& player = Player();
    player.SetResources(TFractionResources::frMoney, 20000);
    player.SetResources(TFractionResources::frCommands, 200);
    player.SetResources(TFractionResources::frNovice, 5);
    TZoneData& zone = Zone();
    while (zone.BuildsCount() > 0) zone.DestroyBuild(zone.Build(0));
    zone.MakeBuild(Game().Scenario().Builds().Find("workshop"));
    StockUpForTrade(player);
  });

  // Buildings: a watchtower built and demolished again.
  pilot.Do("open the buildings of the first zone", [] {
         Later([] {
           Form_Buildings->Inicialization(&Zone());
           Form_Buildings->ShowModal(true);
         });
       })
      .WaitFor("the buildings are current", TPilot::DialogIsCurrent("Form_Buildings"))
      .Do("point at the watchtower",
          [] { Form_Buildings->Logo_BuildingMouseEnter(TPilot::FindControl("Form_Buildings.cgsbBuildingList." + Building("watchtower"))); })
      .Screenshot(Shot("buildings.png"))
      .Click("click the watchtower", [] { return "Form_Buildings.cgsbBuildingList." + Building("watchtower"); })
      .WaitFor("the watchtower stands", [] {
        return PlayerHas([](auto&) { return Zone().HasBuilding(Game().Scenario().Builds().Find("watchtower")); });
      })
      .Click("demolish the watchtower",
             [] {
               return "Form_Buildings.cgsbBuildingList.Destroy" +
                      std::to_string(IndexIn(Game().Scenario().Builds(), "watchtower"));
             })
      .WaitFor("the watchtower is gone", [] {
        return PlayerHas([](auto&) { return !Zone().HasBuilding(Game().Scenario().Builds().Find("watchtower")); });
      })
      .Click("Form_Buildings.BTN_Back");

  // Units: a novice hired and disbanded, then the novices rearmed from the same screen.
  pilot.Do("open the recruiting of the first zone", [&] {
         troops = Zone().Troops()[TTypeRecruit::trNovice];
         Later([] { Form_BuyUnits->Show(Zone().ZoneIndex(), true); });
       })
      .WaitFor("the recruiting is current", TPilot::DialogIsCurrent("Form_BuyUnits"))
      .Click("Form_BuyUnits.Face_Unit1")
      .WaitFor("a novice is hired", [&] { return PlayerHas([&](auto&) { return Zone().Troops()[TTypeRecruit::trNovice] == troops + 1; }); })
      .Click("Form_BuyUnits.MBTN_Disband_Unit1")
      .WaitFor("the disbanding is asked", TPilot::DialogIsCurrent("Window_Dlg"))
      .Click("Window_Dlg.BTN_Next")
      .WaitFor("the novice is disbanded", [&] { return PlayerHas([&](auto&) { return Zone().Troops()[TTypeRecruit::trNovice] == troops; }); })
      .Click("Form_BuyUnits.BTN_Rearm")
      .WaitFor("the rearming is current", TPilot::DialogIsCurrent("Form_Rearm"))
      .Click("Form_Rearm.Img_MiniLogo_Unit1")
      .Click("Form_Rearm.BTN_Right_Weapon")
      .WaitFor("a new weapon is offered", TPilot::ControlVisible("Form_Rearm.BTN_Rearm"))
      .Do("note the weapon", [&] { weapon = Form_Rearm->Armor->Weapons[Form_Rearm->WeaponStep]->Identificator(); })
      .Click("Form_Rearm.BTN_Rearm")
      .WaitFor("the novices carry it", [&] {
        return PlayerHas([&](auto& F) { return F.UnitTemplates(TTypeRecruit::trNovice).Weapon == weapon; });
      })
      .WaitFor("both screens closed", [] {
        return !fMain->CurrentDialogIs(Form_Rearm) && !fMain->CurrentDialogIs(Form_BuyUnits);
      });

  // The stock under each filter the world screen offers.
  Open(pilot, "MBTN_Stock", "Form_Sklad");
  for (const char* filter : {"BTN_Resources", "BTN_Ammunition", "BTN_Other", "BTN_All"})
    pilot.Click(std::string("Form_Sklad.") + filter);
  pilot.WaitFor("the all filter again", [] { return Form_Sklad->L_SelectFilter->Caption() == GetTextFromFile("[Form_Sklad].FT_0"); })
      .Screenshot(Shot("stock.png"))
      .Click("Form_Sklad.BTN_Back");

  // A trader: supplies bought, food sold.
  pilot.Do("open the traders", [&] {
         supplies = Stock("supplies");
         Later([] { Form_SelectTrader->Show(Zone().ZoneIndex()); });
       })
      .WaitFor("the traders are current", TPilot::DialogIsCurrent("Form_SelectTrader"))
      .Click("Form_SelectTrader.cgsbBottom.Face_0")
      .WaitFor("the market is open", TPilot::DialogIsCurrent("Form_Market"))
      .Click("buy supplies", [] { return "Form_Market.spTraderList." + Good("supplies"); })
      .WaitFor("the purchase is asked", TPilot::DialogIsCurrent("Window_Trading"))
      .Do("two pieces", [] { Window_Trading->ValueGoods->SetValue(2); })
      .Click("Window_Trading.BTN_Trading")
      .WaitFor("two supplies bought", [&] { return Stock("supplies") == supplies + 2; })
      .WaitFor("the market again", TPilot::DialogIsCurrent("Form_Market"))
      .Do("note the food", [&] { food = Stock("food"); })
      .Click("sell food", [] { return "Form_Market.sbPlayerList." + Good("food"); })
      .WaitFor("the sale is asked", TPilot::DialogIsCurrent("Window_Trading"))
      .Do("ten pieces", [] { Window_Trading->ValueGoods->SetValue(10); })
      .Click("Window_Trading.BTN_Trading")
      .WaitFor("ten food sold", [&] { return Stock("food") == food - 10; })
      .WaitFor("the market once more", TPilot::DialogIsCurrent("Form_Market"))
      .Screenshot(Shot("market.png"))
      .Click("Form_Market.BTN_Back")
      .WaitFor("the traders again", TPilot::DialogIsCurrent("Form_SelectTrader"))
      .Click("Form_SelectTrader.BTN_Back");

  // The workshop: supplies made from scrap and mutant parts.
  Open(pilot, "MBTN_AmmoUp", "Form_AmmoUp");
  pilot.Do("note the supplies", [&] { supplies = Stock("supplies"); })
      .Do("choose the supplies", [] {
        const auto& pairs = Game().Scenario().Receipts().ReceiptsByResult();
        for (std::size_t j = 0; j < pairs.size(); ++j)
          if (pairs[j].first->Identificator() == "supplies")
            Form_AmmoUp->ImgGoodsForUp_OnClick(TPilot::FindControl("Form_AmmoUp.ScrollBox1.Img_Player_Goods_" + std::to_string(j)));
      })
      .Click("Form_AmmoUp.cgbNext")
      .WaitFor("the second receipt", [] { return Form_AmmoUp->FReceiptOffset == 1; })
      // A second click at once would be a double click.
      .Do("the third receipt", [] { Form_AmmoUp->cgbNextClick(nullptr); })
      .WaitFor("the receipt from scrap and parts", [] {
        const TReceipt* receipt = Form_AmmoUp->ShownReceipt();
        const TGoodsInfo* second = receipt ? receipt->UpgradeResources()[1].Resource() : nullptr;
        return second && second->Identificator() == "lowparts";
      })
      .Click("Form_AmmoUp.BTN_AmmoUp")
      .WaitFor("supplies are made", [&] { return Stock("supplies") == supplies + 8; })
      .Click("Form_AmmoUp.BTN_Back");

  // Diplomacy: money sent to the drifters and an alliance offered; their answer comes in their
  // turn and is shown as the game log shows it.
  pilot.Do("open the diplomacy with the drifters", [&] {
         money = Fraction("drifters").GetResources(TFractionResources::frMoney);
         Later([] {
           Form_Diplomacy->Inicialization();
           Form_Diplomacy->InicializationDynamicDependenceObj(&Fraction("drifters"));
           Form_Diplomacy->ShowModal(true);
         });
       })
      .WaitFor("the diplomacy is current", TPilot::DialogIsCurrent("Form_Diplomacy"))
      .Click("Form_Diplomacy.BTN_Send_Money")
      .WaitFor("the amount is asked", TPilot::DialogIsCurrent("Window_DiplomacyMoney"))
      .Do("a hundred", [] { Window_DiplomacyMoney->ValueMoney->SetValue(100); })
      .Click("Window_DiplomacyMoney.BTN_Send")
      .WaitFor("the drifters have it", [&] {
        return PlayerHas([&](auto&) { return Fraction("drifters").GetResources(TFractionResources::frMoney) == money + 100; });
      })
      .WaitFor("the diplomacy again", TPilot::DialogIsCurrent("Form_Diplomacy"))
      .Click("Form_Diplomacy.BTN_Send_Alliance")
      .WaitFor("the offer is made", [] {
        return Form_Diplomacy->L_Message->Caption() == GetTextFromFile("[Form_Diplomacy].FT_0");
      })
      .Click("Form_Diplomacy.BTN_Back")
      .Do("end the turn", [] {
        TLobbyBase* lobby = TGameEngine::Lobby();
        lobby->QueueTask([lobby] { EndTurn(*lobby); });
      })
      .WaitFor("the drifters answered", [] {
        TGameHistoryLog& history = *TGameEngine::Events();
        for (std::int32_t i = history.GetCount() - 1; i >= 0; --i)
          if (dynamic_cast<const TDiplomacyReplyBase*>(history.GetEvent(i))) return true;
        return false;
      })
      .Do("show the answer", [] {
        TGameHistoryLog& history = *TGameEngine::Events();
        for (std::int32_t i = history.GetCount() - 1; i >= 0; --i)
          if (auto* reply = dynamic_cast<TDiplomacyReplyBase*>(history.GetEvent(i))) {
            Later([reply] { reply->TryShow(); });
            return;
          }
      })
      .WaitFor("the answer is shown", TPilot::DialogIsCurrent("Form_Diplomacy"))
      .Screenshot(Shot("diplomacy.png"))
      .Click("Form_Diplomacy.BTN_Back")
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());

  for (const char* name : {"buildings.png", "diplomacy.png", "market.png", "stock.png"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(Shot(name)));
    const TPicture shot = DecodePicture(Folders.ReadFile(Shot(name)), TPictureKind::pkPNG).Frames.at(0);
    EXPECT_EQ(shot.Width(), 1280);
    EXPECT_EQ(shot.Height(), 700);
  }
}

}  // namespace

// The economy's screens in the whole program, piloted over a single-player game of "vurnbasin"
// as the wardens: a building built and demolished, a unit hired and disbanded, a rank rearmed,
// the stock under each filter, a trader's market with a purchase and a sale, an ammunition
// upgrade, money sent and an alliance offered to a computer fraction whose answer is then
// shown. The zone screens are opened as the zone menu will open them, on the player's first
// zone. Each screen's picture is saved into the build folder; nothing of the screen below shows
// through one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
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
#include "platform/Timers.h"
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
  // The pixels of AControl's place on the scene that differ between two screenshots.
  static int Changed(const TPicture& ABefore, const TPicture& AAfter, const TRect& APlace) {
    int count = 0;
    for (int y = APlace.Top; y < APlace.Bottom; ++y)
      for (int x = APlace.Left; x < APlace.Right; ++x)
        count += !std::equal(ABefore.Row(y) + 3 * x, ABefore.Row(y) + 3 * x + 3, AAfter.Row(y) + 3 * x);
    return count;
  }
  static TRect Place(TControl* AControl) {
    return dynamic_cast<TCGControl&>(*AControl).GetClientRectWithOffset();
  }
  static std::int32_t Stock(const char* AGood) {
    std::int32_t stock = 0;
    PlayerHas([&](const TFractionData& AFraction) {
      stock = AFraction.GetStock(AGood);
      return true;
    });
    return stock;
  }
};

constexpr const char* kEconomyShots[] = {
    "world-tooltip.png", "world-zone-hint.png", "zone-menu-over-hint.png", "buildings.png", "recruiting.png",
    "rearm-over-recruiting.png", "rearm-face-own.png", "rearm-face-next.png",
    "rearm-over-world.png", "stock.png", "traders.png", "trading.png", "market.png", "workshop-one-ingredient.png",
    "diplomacy.png", "diplomacy-money.png", "diplomacy-answer.png"};

TEST_F(EconomyPilotTest, ThePlayerBuildsTradesRearmsAndNegotiatesThroughTheScreens) {
  for (const char* name : kEconomyShots) fs::remove(Shot(name));
  TPilot pilot(std::chrono::seconds(180));
  BeginGame(pilot, "jorv", "vurnbasin", "wardens");
  std::int32_t troops = 0, supplies = 0, food = 0, money = 0;
  std::string weapon, face;
  TRect portrait;
  std::vector<std::pair<std::string, TRect>> recruiting;  // the recruiting's controls that show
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

  // The world's tooltip and zone hint go when a screen opens over them, and do not come back.
  pilot.Hover("Form_World.MBTN_Stock")
      .WaitFor("the stock button's tooltip", [] { return Form_World->HintDefaultPanel->Visible(); })
      .Screenshot(Shot("world-tooltip.png"))
      .Hover("Form_World.oglWorldMap")
      .WaitFor("the zone hint", [] { return Form_World->HintPanel->Visible(); })
      .Screenshot(Shot("world-zone-hint.png"))
      .Click("Form_World.oglWorldMap")
      .WaitFor("the zone's menu is current", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Do("the zone hint went", [] {
        EXPECT_FALSE(Form_World->HintPanel->Visible());
        EXPECT_FALSE(Form_World->tHintTimer->Enabled());
      })
      .Screenshot(Shot("zone-menu-over-hint.png"))
      .Click("Form_ZonaMenu.BTN_Back")
      .WaitFor("the world again", [] { return fMain->CurrentDialogIs(Form_World); })
      .Do("no hint came back", [] { EXPECT_FALSE(Form_World->HintPanel->Visible()); });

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
      .Screenshot(Shot("recruiting.png"))
      .Click("Form_BuyUnits.Face_Unit1")
      .WaitFor("a novice is hired", [&] { return PlayerHas([&](auto&) { return Zone().Troops()[TTypeRecruit::trNovice] == troops + 1; }); })
      .Click("Form_BuyUnits.MBTN_Disband_Unit1")
      .WaitFor("the disbanding is asked", TPilot::DialogIsCurrent("Window_Dlg"))
      .Click("Window_Dlg.BTN_Next")
      .WaitFor("the novice is disbanded", [&] { return PlayerHas([&](auto&) { return Zone().Troops()[TTypeRecruit::trNovice] == troops; }); })
      .Click("Form_BuyUnits.BTN_Rearm")
      .WaitFor("the rearming is current", TPilot::DialogIsCurrent("Form_Rearm"))
      .Do("note where the recruiting's controls stand", [&] {
        for (int i = 0; i < Form_BuyUnits->ComponentCount(); ++i)
          if (auto* control = dynamic_cast<TCGControl*>(Form_BuyUnits->Components(i)); control && control->Visible())
            recruiting.emplace_back(control->Name(), control->GetClientRectWithOffset());
      })
      .Screenshot(Shot("rearm-over-recruiting.png"))
      .Click("Form_Rearm.Img_MiniLogo_Unit1")
      .WaitFor("the novices' picture shows", TPilot::ControlVisible("Form_Rearm.Img_Logo_Unit"))
      .Do("note where it stands", [&] { portrait = Place(Form_Rearm->Img_Logo_Unit); })
      .Screenshot(Shot("rearm-face-own.png"))
      .Click("Form_Rearm.BTN_Right_Foto")
      .WaitFor("the next face", [] { return Form_Rearm->FaceStep == 1; })
      .Do("note the face", [&] { face = Form_Rearm->Img_Logo_Unit->Hint(); })
      .Screenshot(Shot("rearm-face-next.png"))
      .Click("Form_Rearm.BTN_Right_Weapon")
      .WaitFor("a new weapon is offered", TPilot::ControlVisible("Form_Rearm.BTN_Rearm"))
      .Do("note the weapon", [&] { weapon = Form_Rearm->Armor->Weapons[Form_Rearm->WeaponStep]->Identificator(); })
      .Click("Form_Rearm.BTN_Rearm")
      .WaitFor("the novices carry it and wear the face", [&] {
        return PlayerHas([&](auto& F) {
          return F.UnitTemplates(TTypeRecruit::trNovice).Weapon == weapon && F.UnitTemplates(TTypeRecruit::trNovice).Image == face;
        });
      })
      .WaitFor("both screens closed", [] {
        return !fMain->CurrentDialogIs(Form_Rearm) && !fMain->CurrentDialogIs(Form_BuyUnits);
      })
      // The same screen over the world: what lies under it makes no difference.
      .Do("open the rearming over the world", [] {
        Later([] {
          Form_Rearm->Inicialization();
          Form_Rearm->ShowModal(false);
        });
      })
      .WaitFor("the rearming is current over the world", TPilot::DialogIsCurrent("Form_Rearm"))
      .Screenshot(Shot("rearm-over-world.png"))
      .Click("Form_Rearm.BTN_Back")
      .WaitFor("the world again", [] { return fMain->CurrentDialogIs(Form_World); });

  // The stock under each filter the world screen offers.
  Open(pilot, "MBTN_Stock", "Form_Sklad");
  pilot.Do("the button's tooltip went", [] { EXPECT_FALSE(Form_World->HintDefaultPanel->Visible()); });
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
      .Screenshot(Shot("traders.png"))
      .Click("Form_SelectTrader.cgsbBottom.Face_0")
      .WaitFor("the market is open", TPilot::DialogIsCurrent("Form_Market"))
      .Click("buy supplies", [] { return "Form_Market.spTraderList." + Good("supplies"); })
      .WaitFor("the purchase is asked", TPilot::DialogIsCurrent("Window_Trading"))
      .Do("two pieces", [] { Window_Trading->ValueGoods->SetValue(2); })
      .Screenshot(Shot("trading.png"))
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
      .WaitFor("the second receipt, of food alone", [] { return Form_AmmoUp->FReceiptOffset == 1; })
      .Screenshot(Shot("workshop-one-ingredient.png"))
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
      .Screenshot(Shot("diplomacy.png"))
      .Click("Form_Diplomacy.BTN_Send_Money")
      .WaitFor("the amount is asked", TPilot::DialogIsCurrent("Window_DiplomacyMoney"))
      .Do("a hundred", [] { Window_DiplomacyMoney->ValueMoney->SetValue(100); })
      .Screenshot(Shot("diplomacy-money.png"))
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
            // The replay may have shown it meanwhile, on the player's turn.
            Later([reply] {
              if (!fMain->DialogOpened(Form_Diplomacy)) reply->TryShow();
            });
            return;
          }
      })
      .WaitFor("the answer is shown", TPilot::DialogIsCurrent("Form_Diplomacy"))
      .Screenshot(Shot("diplomacy-answer.png"))
      .Click("Form_Diplomacy.BTN_Back")
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());

  for (const char* name : kEconomyShots) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(Shot(name)));
    const TPicture shot = DecodePicture(Folders.ReadFile(Shot(name)), TPictureKind::pkPNG).Frames.at(0);
    EXPECT_EQ(shot.Width(), 1280);
    EXPECT_EQ(shot.Height(), 700);
  }
  // Over the recruiting or over the map, the rearm screen is drawn alike: none of the recruiting's
  // titles, portraits or figures shows through it.
  const TPicture overRecruiting = TPilotFixture::Shot(Shot("rearm-over-recruiting.png"));
  const TPicture overWorld = TPilotFixture::Shot(Shot("rearm-over-world.png"));
  EXPECT_GT(recruiting.size(), 40u);
  for (const auto& [name, place] : recruiting) EXPECT_EQ(Changed(overRecruiting, overWorld, place), 0) << name;
  EXPECT_EQ(Changed(overRecruiting, overWorld, Bounds(0, 0, 1280, 700)), 0);
  // The picture arrow shows another face of the fraction's, which the novices then wear.
  EXPECT_GT(Changed(TPilotFixture::Shot(Shot("rearm-face-own.png")), TPilotFixture::Shot(Shot("rearm-face-next.png")), portrait),
            2000);
  EXPECT_TRUE(face.starts_with("gfx\\units\\wardens\\")) << face;
}

}  // namespace

// The economy's screens in the whole program, piloted over a single-player game of "vurnbasin"
// as the wardens: the world's tooltip and zone hint, a building built and demolished, a unit
// hired and disbanded, a rank rearmed with another face, a trader's market with a purchase and a
// sale (the count typed, Enter and Esc, a refusal of no count after which the keys go on into
// the count), the stock under each filter, an ammunition upgrade, money sent and an alliance
// offered to a computer fraction whose answer is then shown from the game log, and the main base
// lost to the mutants on day 3, whose raid the log shows on day 4 with the player's defeat. The
// zone screens are opened from the zone menu of a click on the map. Each screen's picture is
// saved into the build folder; nothing of the screen below shows through one. Also the first
// day's log of ferrocove.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/BuildInfo.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Army/AtackEnd.h"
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
#include "UnitsForm/Zone/ZonaMenu.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/WorldEvents.h"
#include "platform/Picture.h"
#include "platform/Timers.h"
#include "core/StrUtils.h"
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
  // The wardens' main base, their second zone, and a zone of the drifters.
  static constexpr std::int32_t kFirstZone = 1;
  static constexpr std::int32_t kSecondZone = 2;
  static constexpr std::int32_t kDriftersZone = 3;
  // The steps that end the player's turn with the step button (answering its question, if any)
  // and wait for the turn of day ADay with the news on the way closed.
  static void EndTurn(TPilot& APilot, std::int32_t ADay) {
    APilot.Click("Form_World.MBTN_Step").WaitFor("the player's turn of day " + std::to_string(ADay), [ADay] {
      if (TPilot::DialogIsCurrent("Window_Dlg")()) {
        TPilot::PushClick("Window_Dlg.BTN_Next");
        return false;
      }
      if (!PlayersTurnPastTheNews()()) return false;
      TLobbyReadLock lock(*TGameEngine::Lobby());
      return Game().CurrentStep() == ADay;
    });
  }
  // The steps that open the game log with its button, unless it shows already.
  static void OpenLog(TPilot& APilot) {
    APilot.WaitFor("the game log shows", [] {
      if (Form_World->clGameLog->Visible()) return true;
      TPilot::PushClick("Form_World.MBTN_Log");
      return false;
    });
  }
  // The steps that click the game log's row ARow until AShown holds: the day's news can open
  // after the turn looked clear (on a loaded machine, a computer's offer) and take the click; it
  // is closed and the row, scrolled into view again, clicked once more.
  static void ShowFromLog(TPilot& APilot, const std::string& AWhat, TPilot::TGridRow ARow, TPilot::TCondition AShown) {
    OpenLog(APilot);
    APilot.WaitFor(AWhat + "'s row is drawn", PastTheNews(GameLogShowsRow(ARow)))
        .ClickAt("Form_World.clGameLog", "click " + AWhat + "'s row", TPilot::GridCell(0, ARow))
        .WaitFor(AWhat + " is shown, or news over it", [AShown] { return AShown() || NewsShows(); })
        .Then("the news closed first", [=](TPilot& ANext) {
          if (!AShown()) ShowFromLog(ANext, AWhat, ARow, AShown);
        });
  }
  // The log's row of the history's event that AIs picks; -1 while there is none.
  static std::int32_t LogRowOf(const TCGStringGrid& ALog, const std::function<bool(const TBaseEvent&)>& AIs) {
    TGameHistoryLog* history = TGameEngine::Events();
    for (std::int32_t row = ALog.RowCount() - 1; history && row >= 0; --row) {
      const std::int32_t index = ALog.GetRowData(row);
      if (index >= 0 && index < history->GetCount() && AIs(*history->GetEvent(index))) return row;
    }
    return -1;
  }
  // The row of the drifters' answer to the alliance offered.
  static std::int32_t ReplyRow(const TCGStringGrid& ALog) {
    return LogRowOf(ALog, [](const TBaseEvent& AEvent) { return dynamic_cast<const TDiplomacyReplyBase*>(&AEvent) != nullptr; });
  }
  // The row of the scenario's opening, a story event of no zone and so of no fraction.
  static std::int32_t OpeningRow(const TCGStringGrid& ALog) {
    return LogRowOf(ALog, [](const TBaseEvent& AEvent) {
      const auto* story = dynamic_cast<const TStoryEventBase*>(&AEvent);
      return story && story->EventInfo() && story->EventInfo()->Name() == "opening";
    });
  }
  // The row of the mutants' raid on the main base.
  static std::int32_t RaidRow(const TCGStringGrid& ALog) {
    return LogRowOf(ALog, [](const TBaseEvent& AEvent) {
      const auto* raid = dynamic_cast<const TMutantsInZoneBase*>(&AEvent);
      return raid && raid->MutantsIsAttack() && raid->Zone() && raid->Zone()->ZoneIndex() == kFirstZone;
    });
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
    "rearm-over-recruiting.png", "rearm-face-own.png", "rearm-face-next.png", "recruiting-second-zone.png",
    "rearm-over-second-recruiting.png", "traders.png", "traders-hover.png", "trading.png", "market.png", "stock.png",
    "workshop-one-ingredient.png", "trading-refusal.png", "trading-after-refusal.png", "diplomacy.png",
    "diplomacy-money.png", "diplomacy-offered.png", "diplomacy-answer.png", "game-log.png", "raid.png", "raid-end.png"};

TEST_F(EconomyPilotTest, ThePlayerBuildsTradesRearmsAndNegotiatesThroughTheScreens) {
  for (const char* name : kEconomyShots) fs::remove(Shot(name));
  TPilot pilot(std::chrono::seconds(180));
  BeginGame(pilot, "jorv", "vurnbasin", "wardens");
  std::int32_t troops = 0, supplies = 0, food = 0, money = 0;
  std::string weapon, face;
  TRect portrait;
  std::vector<std::pair<std::string, TRect>> recruiting, rearm;  // the controls of each that show
  pilot.Do("a purse, goods and a zone with room to build", [] {
    TLobbyWriteLock lock(*TGameEngine::Lobby(), "pilot");
    TFractionData& player = Player();
    ASSERT_EQ(Zone().ZoneIndex(), kFirstZone);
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

  // Buildings, from the first zone's menu: a watchtower built and demolished again.
  OpenZoneMenu(pilot, kFirstZone);
  pilot.Click("Form_ZonaMenu.BTN_Buildings")
      .WaitFor("the buildings are current", TPilot::DialogIsCurrent("Form_Buildings"))
      .Hover("point at the watchtower", [] { return "Form_Buildings.cgsbBuildingList." + Building("watchtower"); })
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
      .Click("Form_Buildings.BTN_Back")
      .WaitFor("the zone menu again", TPilot::DialogIsCurrent("Form_ZonaMenu"));

  // Units: a novice hired and disbanded, then the novices rearmed from the same screen.
  pilot.Do("note the novices", [&] {
         PlayerHas([&](auto&) {
           troops = Zone().Troops()[TTypeRecruit::trNovice];
           return true;
         });
       })
      .Click("Form_ZonaMenu.BTN_BuyUnits")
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
        for (int i = 0; i < Form_Rearm->ComponentCount(); ++i)
          if (auto* control = dynamic_cast<TCGControl*>(Form_Rearm->Components(i)); control && control->Visible())
            rearm.emplace_back(control->Name(), control->GetClientRectWithOffset());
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
      .WaitFor("the zone menu once more", TPilot::DialogIsCurrent("Form_ZonaMenu"));

  // A trader, from the same menu: supplies bought, a sale given up, food sold.
  pilot.Do("note the supplies", [&] { supplies = Stock("supplies"); })
      .Click("Form_ZonaMenu.BTN_Market")
      .WaitFor("the traders are current", TPilot::DialogIsCurrent("Form_SelectTrader"))
      .Screenshot(Shot("traders.png"))
      .Hover("Form_SelectTrader.cgsbBottom.Face_0")
      .WaitFor("the trader's access text shows", [] { return !Form_SelectTrader->L_Need->Caption().empty(); })
      .Screenshot(Shot("traders-hover.png"))
      .Click("Form_SelectTrader.cgsbBottom.Face_0")
      .WaitFor("the market is open", TPilot::DialogIsCurrent("Form_Market"))
      .Click("buy supplies", [] { return "Form_Market.spTraderList." + Good("supplies"); })
      .WaitFor("the purchase is asked", TPilot::DialogIsCurrent("Window_Trading"))
      // The count has the keyboard as the window opens: the digit typed replaces it, Enter trades.
      .Key('2', "2")
      .WaitFor("the count shows 2", TPilot::FrameShowsText("Window_Trading.ValueGoods", "2"))
      .Screenshot(Shot("trading.png"))
      .Key(VK_RETURN)
      .WaitFor("two supplies bought", [&] { return Stock("supplies") == supplies + 2; })
      .WaitFor("the market again", TPilot::DialogIsCurrent("Form_Market"))
      .Do("note the food", [&] { food = Stock("food"); })
      .Click("sell food", [] { return "Form_Market.sbPlayerList." + Good("food"); })
      .WaitFor("the sale is asked", TPilot::DialogIsCurrent("Window_Trading"))
      .Type("Window_Trading.ValueGoods", "5")
      .WaitFor("the count shows 5", TPilot::FrameShowsText("Window_Trading.ValueGoods", "5"))
      .Key(VK_ESCAPE)
      .WaitFor("the market, nothing sold", [&] { return TPilot::DialogIsCurrent("Form_Market")() && Stock("food") == food; })
      .Click("sell food again", [] { return "Form_Market.sbPlayerList." + Good("food"); })
      .WaitFor("the sale is asked again", TPilot::DialogIsCurrent("Window_Trading"))
      // No count is refused; once the refusal is closed the keys go on into the count.
      .Key('0', "0")
      .WaitFor("the count shows 0", TPilot::FrameShowsText("Window_Trading.ValueGoods", "0"))
      .Key(VK_RETURN)
      .WaitFor("the refusal is shown", [] {
        return TPilot::DialogIsCurrent("Window_Msg")() &&
               Window_Msg->L_Text->Caption() == Trim(GetTextFromFile("[Window_Trading].Message_1"));
      })
      .Screenshot(Shot("trading-refusal.png"))
      .Key(VK_RETURN)
      .WaitFor("the refusal is closed", TPilot::DialogIsCurrent("Window_Trading"))
      .Key(VK_BACK)
      .Key('1', "1")
      .Key('0', "0")
      .WaitFor("the count typed after the refusal shows 10", TPilot::FrameShowsText("Window_Trading.ValueGoods", "10"))
      .Screenshot(Shot("trading-after-refusal.png"))
      .Click("Window_Trading.BTN_Trading")
      .WaitFor("ten food sold", [&] { return Stock("food") == food - 10; })
      .WaitFor("the market once more", TPilot::DialogIsCurrent("Form_Market"))
      .Screenshot(Shot("market.png"))
      .Click("Form_Market.BTN_Back")
      .WaitFor("the traders again", TPilot::DialogIsCurrent("Form_SelectTrader"))
      .Click("Form_SelectTrader.BTN_Back")
      .WaitFor("the zone menu at last", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_Back");

  // The rearm screen opens only over the recruiting; over the recruiting of the second zone, whose
  // troops and figures differ, it must be drawn as over the first.
  OpenZoneMenu(pilot, kSecondZone);
  pilot.Click("Form_ZonaMenu.BTN_BuyUnits")
      .WaitFor("the second zone's recruiting is current", TPilot::DialogIsCurrent("Form_BuyUnits"))
      .Screenshot(Shot("recruiting-second-zone.png"))
      .Click("Form_BuyUnits.BTN_Rearm")
      .WaitFor("the rearming is current over it", TPilot::DialogIsCurrent("Form_Rearm"))
      .Screenshot(Shot("rearm-over-second-recruiting.png"))
      .Click("Form_Rearm.BTN_Back")
      .WaitFor("the second zone's menu again", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_Back");

  // The stock under each filter the world screen offers.
  Open(pilot, "MBTN_Stock", "Form_Sklad");
  pilot.Do("the button's tooltip went", [] { EXPECT_FALSE(Form_World->HintDefaultPanel->Visible()); });
  for (const char* filter : {"BTN_Resources", "BTN_Ammunition", "BTN_Other", "BTN_All"})
    pilot.Click(std::string("Form_Sklad.") + filter);
  pilot.WaitFor("the all filter again", [] { return Form_Sklad->L_SelectFilter->Caption() == GetTextFromFile("[Form_Sklad].FT_0"); })
      .Screenshot(Shot("stock.png"))
      .Click("Form_Sklad.BTN_Back");

  // The workshop: supplies made from scrap and mutant parts.
  Open(pilot, "MBTN_AmmoUp", "Form_AmmoUp");
  pilot.Do("note the supplies made", [&] { supplies = Stock("supplies"); })
      .Click("choose the supplies", [] {
        const auto& pairs = Game().Scenario().Receipts().ReceiptsByResult();
        for (std::size_t j = 0; j < pairs.size(); ++j)
          if (pairs[j].first->Identificator() == "supplies") return "Form_AmmoUp.ScrollBox1.Img_Player_Goods_" + std::to_string(j);
        return std::string("no receipt makes supplies");
      })
      .WaitFor("the supplies' receipts show", TPilot::ControlVisible("Form_AmmoUp.cgbNext"))
      .Click("Form_AmmoUp.cgbNext")
      .WaitFor("the second receipt, of food alone", [] { return Form_AmmoUp->FReceiptOffset == 1; })
      .Screenshot(Shot("workshop-one-ingredient.png"))
      .Click("Form_AmmoUp.cgbNext")
      .WaitFor("the receipt from scrap and parts", [] {
        const TReceipt* receipt = Form_AmmoUp->ShownReceipt();
        const TGoodsInfo* second = receipt ? receipt->UpgradeResources()[1].Resource() : nullptr;
        return second && second->Identificator() == "lowparts";
      })
      .Click("Form_AmmoUp.BTN_AmmoUp")
      .WaitFor("supplies are made", [&] { return Stock("supplies") == supplies + 8; })
      .Click("Form_AmmoUp.BTN_Back");

  // Diplomacy, from a zone of the drifters: money given up once and sent, an alliance offered.
  OpenZoneMenu(pilot, kDriftersZone);
  pilot.Do("note the drifters' money", [&] {
         PlayerHas([&](auto&) {
           money = Fraction("drifters").GetResources(TFractionResources::frMoney);
           return true;
         });
       })
      .Click("Form_ZonaMenu.BTN_Diplomacy")
      .WaitFor("the diplomacy is current", TPilot::DialogIsCurrent("Form_Diplomacy"))
      .Screenshot(Shot("diplomacy.png"))
      .Click("Form_Diplomacy.BTN_Send_Money")
      .WaitFor("the amount is asked", TPilot::DialogIsCurrent("Window_DiplomacyMoney"))
      .Type("Window_DiplomacyMoney.ValueMoney", "50")
      .Key(VK_ESCAPE)
      .WaitFor("the diplomacy, nothing sent", [&] {
        return TPilot::DialogIsCurrent("Form_Diplomacy")() &&
               PlayerHas([&](auto&) { return Fraction("drifters").GetResources(TFractionResources::frMoney) == money; });
      })
      .Click("Form_Diplomacy.BTN_Send_Money")
      .WaitFor("the amount is asked again", TPilot::DialogIsCurrent("Window_DiplomacyMoney"))
      .Type("Window_DiplomacyMoney.ValueMoney", "100")
      .WaitFor("the amount shows 100", TPilot::FrameShowsText("Window_DiplomacyMoney.ValueMoney", "100"))
      .Screenshot(Shot("diplomacy-money.png"))
      .Key(VK_RETURN)
      .WaitFor("the drifters have it", [&] {
        return PlayerHas([&](auto&) { return Fraction("drifters").GetResources(TFractionResources::frMoney) == money + 100; });
      })
      .WaitFor("the diplomacy again", TPilot::DialogIsCurrent("Form_Diplomacy"))
      .Click("Form_Diplomacy.BTN_Send_Alliance")
      .WaitFor("the offer is made", [] {
        return Form_Diplomacy->L_Message->Caption() == GetTextFromFile("[Form_Diplomacy].FT_0") &&
               TPilot::FrameShowsCaption("Form_Diplomacy.L_Message")();
      })
      .Screenshot(Shot("diplomacy-offered.png"))
      .Click("Form_Diplomacy.BTN_Back")
      .WaitFor("the zone menu of the drifters' zone", TPilot::DialogIsCurrent("Form_ZonaMenu"))
      .Click("Form_ZonaMenu.BTN_Back");

  // The drifters answer in their turn; in the next one the answer's row in the game log shows it
  // again.
  EndTurn(pilot, 2);
  pilot.WaitFor("the drifters answered", [] { return ReplyRow(*Form_World->clGameLog) >= 0; });
  // The answer shows in the diplomacy window as an offer does, but with no Accept or Reject.
  ShowFromLog(pilot, "the answer", ReplyRow, [] {
    return TPilot::DialogIsCurrent("Form_Diplomacy")() && !TPilot::ControlVisible("Form_Diplomacy.BTN_Reject")();
  });
  pilot.Screenshot(Shot("diplomacy-answer.png"))
      .Click("Form_Diplomacy.BTN_Back");

  // The main base left to the mutants on day 3 falls in their raid; on day 4 the log has the
  // raid's row, drawn, and a click on it shows the battle.
  EndTurn(pilot, 3);
  pilot.Do("the main base is left to the mutants", [] {
    TLobbyWriteLock lock(*TGameEngine::Lobby(), "pilot");
    TZoneData& base = *Game().GetZoneData(kFirstZone);
    ASSERT_EQ(Player().MainZone(), &base);
    base.SetTroops({0, 0, 0, 0});
    base.SetMutants({8, 4, 0, 0});
    base.SetActiveMutantsPercent(100);
  });
  EndTurn(pilot, 4);
  pilot.WaitFor("the main base is the mutants'", [] {
    return PlayerHas([](auto&) { return Game().GetZoneData(kFirstZone)->Owner()->Identificator() == "Mutants"; });
  });
  OpenLog(pilot);
  pilot.WaitFor("the raid's row is drawn", PastTheNews(GameLogShowsRow(RaidRow))).Screenshot(Shot("game-log.png"));
  ShowFromLog(pilot, "the raid", RaidRow, TPilot::DialogIsCurrent("Form_AtackResult"));
  pilot.Screenshot(Shot("raid.png"))
      .Click("Form_AtackResult.BTN_Next")
      .WaitFor("the battle's end", TPilot::DialogIsCurrent("Form_AtackEnd"))
      // The zone fell: its owner reads his defeat, though the raiders won.
      .WaitFor("the end reads the player's defeat",
               [] {
                 return Form_AtackEnd->L_Status->Caption() == GetTextFromFile("[Form_AtackEnd].FT_4") &&
                        TPilot::FrameShowsCaption("Form_AtackEnd.L_Status")();
               })
      .Screenshot(Shot("raid-end.png"))
      .Click("Form_AtackEnd.BTN_Next")
      .WaitFor("back on the map", TPilot::DialogIsCurrent("Form_World"))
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
  // Over the recruiting of either zone, the rearm screen is drawn alike: none of the recruiting's
  // figures shows through it; and none of its titles or portraits is left as it was drawn.
  const TPicture underFirst = TPilotFixture::Shot(Shot("recruiting.png"));
  const TPicture underSecond = TPilotFixture::Shot(Shot("recruiting-second-zone.png"));
  const TPicture overFirst = TPilotFixture::Shot(Shot("rearm-over-recruiting.png"));
  const TPicture overSecond = TPilotFixture::Shot(Shot("rearm-over-second-recruiting.png"));
  EXPECT_GT(recruiting.size(), 40u);
  EXPECT_GT(Changed(underFirst, underSecond, Bounds(0, 0, 1280, 700)), 0) << "the two recruitings look alike";
  for (const auto& control : recruiting) {
    const auto& [name, place] = control;
    EXPECT_EQ(Changed(overFirst, overSecond, place), 0) << name;
    // The frame's own buttons, such as Back, stand on both screens alike.
    if (std::find(rearm.begin(), rearm.end(), control) == rearm.end()) {
      EXPECT_GT(Changed(underFirst, overFirst, place), 0) << name;
    }
  }
  EXPECT_EQ(Changed(overFirst, overSecond, Bounds(0, 0, 1280, 700)), 0);
  // The trader's name and access text stand above the bar under the buttons: its top edge is
  // drawn alike whether they show or not, and they show above it.
  const TPicture traders = TPilotFixture::Shot(Shot("traders.png"));
  const TPicture hovered = TPilotFixture::Shot(Shot("traders-hover.png"));
  EXPECT_EQ(Changed(traders, hovered, Bounds(0, 612, 1280, 12)), 0);
  EXPECT_GT(Changed(traders, hovered, Bounds(0, 544, 1280, 68)), 200);
  // The picture arrow shows another face of the fraction's, which the novices then wear.
  EXPECT_GT(Changed(TPilotFixture::Shot(Shot("rearm-face-own.png")), TPilotFixture::Shot(Shot("rearm-face-next.png")), portrait),
            2000);
  EXPECT_TRUE(face.starts_with("gfx\\units\\wardens\\")) << face;
}

// The first day's log of ferrocove, whose fog is off, holds its opening at the first turn: a
// story event of no zone, which struck no fraction, named by its title alone.
TEST_F(EconomyPilotTest, TheFirstDaysLogNamesTheOpeningByItsTitleAlone) {
  std::string openingRow, openingTitle;
  TPilot pilot(std::chrono::seconds(120));
  // The story step runs as the first day begins; the first turn replays it.
  BeginGame(pilot, "jorv", "ferrocove", "wardens");
  OpenLog(pilot);
  pilot.WaitFor("the opening is in the log", [] { return OpeningRow(*Form_World->clGameLog) >= 0; })
      .Do("read the opening's row", [&] {
        const TCGStringGrid& log = *Form_World->clGameLog;
        const std::int32_t row = OpeningRow(log);
        openingRow = log.GetCells(0, row);
        openingTitle = dynamic_cast<const TStoryEventBase&>(*TGameEngine::Events()->GetEvent(log.GetRowData(row)))
                           .EventInfo()
                           ->Title();
      })
      .CloseWindow();
  EXPECT_EQ(Run(pilot), kExitSuccess);
  EXPECT_TRUE(pilot.Finished()) << (pilot.Failures().empty() ? "" : pilot.Failures().front());
  EXPECT_EQ(openingTitle, "Fog over the cove");
  EXPECT_EQ(openingRow, "Day 1. " + openingTitle);
}

}  // namespace

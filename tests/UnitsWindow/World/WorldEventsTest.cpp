// The event window and the display classes of the world's events on a real game: which event
// shows itself to whom and with what, the end window of each kind of lobby, the two-fraction
// window, a text that does not fit its values, and the names saves and peers keep.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Saves/SavesList.h"
#include "UnitsForm/WindowDialog.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/World/EndWindow.h"
#include "UnitsWindow/World/EventDisplays.h"
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/World/ShownText.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "core/GameStream.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "core/Threads.h"
#include "network/LobbyIPHost.h"
#include "platform/Input.h"
#include "tests/UnitsWindow/World/WorldFixture.h"

namespace WorldEventsTest {

// What the event window showed.
struct TShown {
  std::string Title;
  std::string Description;
  bool Target;  // the resource's picture with the count
  std::string Count;
};

// Events whose protected fields the cases set.
struct TArtsProbe : TAutoArtsSearchEvent {
  TArtsProbe(TFractionData* AFraction, bool AFull, std::array<std::int32_t, 3> AArts) {
    FFraction = AFraction;
    FFullSearch = AFull;
    FArts = AArts;
  }
};
struct TFoodProbe : TResourceProcessEvent {
  TFoodProbe(TFractionData* AFraction, std::int32_t ALeft) {
    FFraction = AFraction;
    FCountLeaveUnits = ALeft;
  }
};
struct TBrainProbe : TBrainEvent {
  TBrainProbe(TFractionData* AFraction, bool AShow, bool ADesc, std::int32_t ADeaths) {
    FFraction = AFraction;
    FEventName = TSpecialEvents::seBrainPsyWorkEvent;
    FShowEvent = AShow;
    FDesc = ADesc;
    FCountDeathUnits = ADeaths;
  }
};
struct TRandomProbe : TRandomEvent {
  // The scenario's random event AName, or its first.
  TRandomProbe(TFractionData* AFraction, std::int32_t ACount, std::string_view AName = {}) {
    FFraction = AFraction;
    FZone = AFraction->Zones()[0];
    FEventInfo = TGameEngine::Scenario()->RandomEvents().front().get();
    for (const auto& info : TGameEngine::Scenario()->RandomEvents())
      if (info->Identificator() == AName) FEventInfo = info.get();
    FProcessed = true;
    FRealCount = ACount;
  }
};

class WorldEventsTest : public TWorldTest {
protected:
  // Runs AAct and answers what the event window showed, if it opened (a wait for an animation
  // may come first).
  std::optional<TShown> Shown(const std::function<void()>& AAct) {
    if (!FWatching) {
      FWatching = true;
      EveryPass([this] {
        if (!FCapture || !fMain->CurrentDialogIs(Window_Event)) return false;
        *FCapture = TShown{Window_Event->L_Event_Title->Caption(), Window_Event->L_Event_Desc->Caption(),
                           Window_Event->cgpEventImage->Visible() && Window_Event->L_Count->Visible(),
                           Window_Event->L_Count->Caption()};
        Window_Event->BTN_NextClick(nullptr);
        return true;
      });
    }
    std::optional<TShown> shown;
    FCapture = &shown;
    AAct();
    FCapture = nullptr;
    return shown;
  }
  bool FWatching = false;
  std::optional<TShown>* FCapture = nullptr;
  TFractionData& Other() {
    TGameData& game = *TGameEngine::Game();
    for (std::int32_t i = 0; i < game.GetFractionsCount(); ++i)
      if (game.GetFractionData(i) != Active() && game.GetFractionData(i)->ZonesCount() > 0) return *game.GetFractionData(i);
    throw Exception("no other fraction");
  }
  const TSpecialEventInfo& Special(TSpecialEvents AEvent) { return TGameEngine::Scenario()->SpecialEvents(AEvent); }
};

TEST_F(WorldEventsTest, EachEventShowsItselfOnlyToTheFractionWhoseTurnItIs) {
  TLocalGameLobby& lobby = BeginGame("ferrocove", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  RunClock();  // the burst shakes the camera for a second first
  TFractionData* active = Active();
  TFractionData* other = &Other();
  const auto money = [&](TFractionData* ATo) {
    auto event = std::make_shared<TMoveMoney>();
    event->SetEventCreator(ATo == active ? other : active);
    event->SetOtherFraction(ATo);
    event->SetMoney(40);
    return event;
  };
  struct TCase {
    const char* Name;
    std::function<void()> Act;
    bool Shown;
  };
  const TCase cases[] = {
      {"money to the player", [&] { money(active)->AutoPlay(); }, true},
      {"money to another", [&] { money(other)->AutoPlay(); }, false},
      {"the player's deserters", [&] { TFoodProbe(active, 3).AutoPlay(); }, true},
      {"nobody deserted", [&] { TFoodProbe(active, 0).AutoPlay(); }, false},
      {"another's deserters", [&] { TFoodProbe(other, 3).AutoPlay(); }, false},
      {"the psy installation on the player", [&] { TBrainProbe(active, true, true, 2).AutoPlay(); }, true},
      {"the psy installation covered none of its zones", [&] { TBrainProbe(active, false, false, 0).AutoPlay(); },
       false},
      {"another's search", [&] { TArtsProbe(other, false, {1, 0, 0}).AutoPlay(); }, false},
      {"the player's search", [&] { TArtsProbe(active, false, {1, 0, 0}).AutoPlay(); }, true},
      {"another's random event asked for", [&] { TRandomProbe(other, 1).TryShow(); }, false},
      {"the player's random event", [&] { TRandomProbe(active, 1).AutoPlay(); }, true},
      {"the burst", [&] { TBurstEvent().AutoPlay(); }, true},
  };
  for (const TCase& c : cases) EXPECT_EQ(Shown(c.Act).has_value(), c.Shown) << c.Name;

  // While the player's input is locked the switches of the installations and achievements wait.
  lobby.LockPlayer();
  auto alarm = std::make_shared<TBrainAlarmEvent>();
  alarm->SetNumEvent(TSpecialEvents::seBrainPsyAlarmEvent);
  alarm->SetTurnOn(true);
  EXPECT_FALSE(Shown([&] { alarm->AutoPlay(); }).has_value());
  EXPECT_FALSE(Shown([&] { TAchivementEvent().AutoPlay(); }).has_value());
  lobby.UnlockPlayer();
  EXPECT_TRUE(Shown([&] { alarm->AutoPlay(); }).has_value());
}

TEST_F(WorldEventsTest, TheWindowShowsTheDescriptionAndTheCountASearchOrAShortageFound) {
  BeginGame("ferrocove", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  TFractionData* active = Active();
  const TSpecialEventInfo& part = Special(TSpecialEvents::seSearchArtsPartAutoEvent);
  const std::optional<TShown> none = Shown([&] { TArtsProbe(active, false, {0, 0, 0}).TryShow(); });
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->Title, part.Title());
  EXPECT_EQ(none->Description, part.Description(false));
  EXPECT_FALSE(none->Target);
  const std::optional<TShown> three = Shown([&] { TArtsProbe(active, false, {2, 0, 1}).TryShow(); });
  ASSERT_TRUE(three.has_value());
  EXPECT_EQ(three->Description, part.Description(true));
  EXPECT_TRUE(three->Target);
  EXPECT_EQ(three->Count, "3");
  // The full search is another special event.
  const std::optional<TShown> full = Shown([&] { TArtsProbe(active, true, {1, 1, 1}).TryShow(); });
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->Title, Special(TSpecialEvents::seSearchArtsMaxAutoEvent).Title());
  // Food: the deserters are counted under the resource's picture.
  const std::optional<TShown> food = Shown([&] { TFoodProbe(active, 7).TryShow(); });
  ASSERT_TRUE(food.has_value());
  EXPECT_EQ(food->Title, Special(TSpecialEvents::seNoFoodEvent).Title());
  EXPECT_TRUE(food->Target);
  EXPECT_EQ(food->Count, "7");
  // Money shows its amount and who sent it: in hot seat several players may have.
  auto money = std::make_shared<TMoveMoney>();
  money->SetEventCreator(&Other());
  money->SetOtherFraction(active);
  money->SetMoney(40);
  const std::optional<TShown> gift = Shown([&] { money->TryShow(); });
  ASSERT_TRUE(gift.has_value());
  EXPECT_EQ(gift->Count, "40");
  EXPECT_NE(gift->Description.find(FractionName(&Other())), std::string::npos) << gift->Description;
  // An achievement numbered 0 leaves the window as it was.
  const std::optional<TShown> kept = Shown([&] { TAchivementEvent().TryShow(); });
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->Title, gift->Title);
  EXPECT_EQ(kept->Description, gift->Description);
}

// A random event strikes one zone, which its window names as a story event's names its own,
// whether it counts something there or not.
TEST_F(WorldEventsTest, ARandomEventsWindowNamesTheZoneItStruck) {
  BeginGame("ferrocove", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  for (const std::int32_t count : {7, 0}) {
    TRandomProbe stirs(Active(), count, "brood_stirs");
    ASSERT_EQ(stirs.EventInfo()->Identificator(), "brood_stirs");
    const TZoneInfo& zone = stirs.Zone()->ZoneInfo();
    ASSERT_NE(zone.Location(), nullptr);
    const std::optional<TShown> shown = Shown([&] { stirs.TryShow(); });
    ASSERT_TRUE(shown.has_value()) << count;
    EXPECT_NE(shown->Description.find(zone.Title() + " (" + zone.Location()->Title() + ")"), std::string::npos)
        << count << ": " << shown->Description;
    EXPECT_EQ(shown->Description.find('%'), std::string::npos) << shown->Description;
    EXPECT_FALSE(fMain->ErrorVisible()) << "the text fits the zone's names";
  }
}

TEST_F(WorldEventsTest, ATextThatDoesNotFitItsValuesShowsAsItStandsAndIsReportedOnce) {
  BeginGame("ferrocove", {0});
  EXPECT_EQ(FormatShownText("%s and %d", "Tests", "Odd", "one"), "%s and %d");
  ASSERT_TRUE(fMain->ErrorVisible());
  const std::string reported = fErrorMsg->L_Text->Caption();
  EXPECT_NE(reported.find("Odd"), std::string::npos) << reported;
  fMain->ErrorClose();
  EXPECT_EQ(FormatShownText("%s and %d", "Tests", "Odd", "one"), "%s and %d");
  EXPECT_FALSE(fMain->ErrorVisible());
  EXPECT_EQ(FormatShownText("%s and %d", "Tests", "Odd", "one", 2), "one and 2");
}

TEST_F(WorldEventsTest, TheEndWindowOffersALoadOnlyInALocalGameAndShowsTheFractionsEnd) {
  BeginGame("ferrocove", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  TFractionData* active = Active();
  Window_End->Inicialization();
  EXPECT_TRUE(Window_End->BTN_LoadSave->Visible());
  // The program's saves screen takes the load: its list in load mode, over the end window.
  EXPECT_TRUE(Window_End->BTN_LoadSave->Enabled());
  bool listed = false;
  AtNextPass([&] {
    listed = fMain->CurrentDialogIs(Window_SavesList) && !Window_SavesList->IsSaveAction &&
             !Window_SavesList->BTN_Save->Visible();
    if (fMain->CurrentDialogIs(Window_SavesList)) Window_SavesList->Close();
  });
  Window_End->BTN_LoadSaveClick(nullptr);
  EXPECT_TRUE(listed);
  // A defeat by the day limit shows the fraction's text for it.
  Window_End->InicializationDynamicDepedenceObj(TGameEndReason::gerStep, TGameEndStatus::gesLose,
                                                active->FractionIndex());
  EXPECT_EQ(Window_End->L_Text->Caption(), active->GetLoseText(TGameEndReason::gerStep));
  // The end's display stops the countdown at once; the world screen's next replay step shows
  // the window, which waits for the player.
  Form_World->tAutoSkipRound->SetEnabled(true);
  auto end = GetEventFactory().CreateEvent<TGameEndEventBase>();
  ASSERT_NE(dynamic_cast<TGameEndEvent*>(end.get()), nullptr);
  end->SetStatus(TGameEndStatus::gesVictory);
  end->SetFractionIndex(active->FractionIndex());
  end->AutoPlay();
  EXPECT_FALSE(Form_World->tAutoSkipRound->Enabled());
  bool shown = false, seen = false;
  EveryPass([&] {
    if (seen || !fMain->CurrentDialogIs(Window_End)) return false;
    seen = true;
    shown = true;
    // Neither key leaves it.
    PostKey(VK_ESCAPE);
    PostKey(VK_RETURN);
    AfterNextPass([&] {
      shown = shown && fMain->CurrentDialogIs(Window_End);
      Window_End->Close();
    });
    return true;
  });
  Advance(200);  // the replay's timer
  EXPECT_TRUE(shown);
}

// The end of a game of ferrocove for its one player, as its ways reach the end window: the end a
// network lobby tells (made for this machine's player, never applied) and the end the history
// holds, which the world screen's replay plays. A network game meets both, in either order, and
// again while the end window stands; each may come inside a wait, or while the replay shows the
// day's news. The window opens once, with the first end asked, at the world screen's replay step
// after any wait and after the news.
class WorldEndTest : public WorldEventsTest {
protected:
  void SetUp() override {
    WorldEventsTest::SetUp();
    BeginGame("ferrocove", {0});
    ASSERT_TRUE(WaitForPlayersTurn());
    FOwn = Active()->FractionIndex();
    // Each time the end window opens: its text, whether the news stood under it, and the ways
    // that come again then. It stands while the replay's timer would tick three times, nothing
    // over it and the world screen taking no step, and the player leaves it.
    EveryPass([this] {
      if (!fMain->DialogOpened(Window_End)) return false;
      // The clock moves while it stands; the window's loop takes its next pass at once rather than
      // sleeping until the next timer on the real clock.
      FPlatform.Ticks += 50;
      TThread::ForceQueue(nullptr, [] {});
      bool acted = false;
      if (!FOpenedAt) {
        acted = true;
        FOpenedAt = FPlatform.Ticks;
        FOpened.push_back(Window_End->L_Text->Caption());
        FNewsUnder = FNewsUnder || fMain->DialogOpened(Window_Event);
        if (FWhileItStands) {
          EXPECT_NO_THROW(std::exchange(FWhileItStands, nullptr)());
        }
      }
      FCovered = FCovered || !fMain->CurrentDialogIs(Window_End);
      FTimerStood = FTimerStood && !Form_World->tEventUpdateTimer->Enabled();
      FError = FError || fMain->ErrorVisible();
      if (FPlatform.Ticks >= *FOpenedAt + 600 && fMain->CurrentDialogIs(Window_End)) {
        FOpenedAt.reset();
        FLeft = true;
        Window_End->Close();
        acted = true;
      }
      return acted;
    });
  }
  // An end of this game for its player made as a lobby makes one: AStatus of the own fraction.
  std::unique_ptr<TGameEndEventBase> MakeEnd(TGameEndStatus AStatus) {
    auto end = GetEventFactory().CreateEvent<TGameEndEventBase>();
    end->SetStatus(AStatus);
    end->SetTypeEnd(TGameEndReason::gerStandart);
    end->SetFractionIndex(FOwn);
    return end;
  }
  // The text the window shows for AStatus.
  std::string TextOf(TGameEndStatus AStatus) {
    TLobbyReadLock lock(*TGameEngine::Lobby());
    const TFractionData& own = *TGameEngine::RunningGame().GetFractionData(FOwn);
    return AStatus == TGameEndStatus::gesVictory ? own.GetVictoryText(TGameEndReason::gerStandart)
                                                 : own.GetLoseText(TGameEndReason::gerStandart);
  }
  // The end applied in the game as the lobby applies it, as the next day begins, the history
  // keeping it; the history's event.
  TBaseEvent* ApplyEnd(TGameEndStatus AStatus) {
    TLobbyBase& lobby = *TGameEngine::Lobby();
    lobby.AddAndProcessEvent(GetEventFactory().CreateEvent<TNewDayStarted>(), true);
    lobby.AddAndProcessEvent(MakeEnd(AStatus), true);
    TGameHistoryLog& history = *TGameEngine::Events();
    TBaseEvent* last = history.GetEvent(history.GetCount() - 1);
    EXPECT_NE(dynamic_cast<TGameEndEvent*>(last), nullptr);
    EXPECT_TRUE(lobby.GameEnd().has_value());
    return last;
  }
  // Passes, the clock moving, until the player has left the end window.
  bool EndWindowLeft() {
    for (int pass = 0; pass < 2000 && !FLeft; ++pass) Advance(50);
    return FLeft;
  }
  // It opened once, with ATextOf's text, stood alone and the world screen took no step.
  void ExpectOneEndWindow(TGameEndStatus ATextOf) {
    EXPECT_EQ(FOpened, std::vector<std::string>{TextOf(ATextOf)});
    EXPECT_FALSE(FCovered) << "something showed over the end window";
    EXPECT_TRUE(FTimerStood) << "the world screen took steps under the end window";
    EXPECT_FALSE(FError || fMain->ErrorVisible()) << fErrorMsg->L_Text->Caption();
  }

  std::int32_t FOwn = -1;
  std::vector<std::string> FOpened;
  std::function<void()> FWhileItStands;
  std::optional<std::uint32_t> FOpenedAt;
  bool FNewsUnder = false;
  bool FCovered = false;
  bool FTimerStood = true;
  bool FError = false;
  bool FLeft = false;
};

TEST_F(WorldEndTest, TheNetworksEndFirstThenTheHistorysShowOneWindowWithTheFirst) {
  std::unique_ptr<TGameEndEventBase> told = MakeEnd(TGameEndStatus::gesLose);
  EXPECT_NO_THROW(told->AutoPlay());
  EXPECT_TRUE(FOpened.empty()) << "shown before the world screen's step";
  // The history's end comes before that step, and its replay plays it.
  TBaseEvent* applied = ApplyEnd(TGameEndStatus::gesVictory);
  // Both ways come again while the window stands, and a replay of the day is asked over it.
  FWhileItStands = [&] {
    told->AutoPlay();
    applied->AutoPlay();
    TGameEngine::Events()->UpdateGameLog(true, true);
  };
  DismissWindows();
  ASSERT_TRUE(EndWindowLeft());
  ExpectOneEndWindow(TGameEndStatus::gesLose);
}

TEST_F(WorldEndTest, TheHistorysEndFirstThenTheNetworksShowOneWindowWithTheFirst) {
  std::unique_ptr<TGameEndEventBase> told = MakeEnd(TGameEndStatus::gesLose);
  FWhileItStands = [&] { told->AutoPlay(); };
  ApplyEnd(TGameEndStatus::gesVictory);
  DismissWindows();
  ASSERT_TRUE(EndWindowLeft());
  ExpectOneEndWindow(TGameEndStatus::gesVictory);
}

// The player's end of turn waits for the turn engine, which may apply the end meanwhile: no
// modal window may open inside a wait, so the end waits for the wait.
TEST_F(WorldEndTest, AnEndToldInsideAWaitShowsOnceTheWaitIsOver) {
  std::unique_ptr<TGameEndEventBase> told = MakeEnd(TGameEndStatus::gesLose);
  TEvent over;
  bool asked = false;
  AtNextPass([&] {
    EXPECT_TRUE(fMain->IsAwaiting());
    EXPECT_NO_THROW(told->AutoPlay());
    asked = true;
    AtNextPass([&] { over.SetEvent(); });
  });
  fMain->Await(over);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(FOpened.empty()) << "opened inside the wait";
  ASSERT_TRUE(EndWindowLeft());
  ExpectOneEndWindow(TGameEndStatus::gesLose);
}

// The end told while the replay shows the day's news opens once the news is closed, not over it.
TEST_F(WorldEndTest, AnEndToldWhileTheReplayShowsTheNewsShowsAfterIt) {
  std::unique_ptr<TGameEndEventBase> told = MakeEnd(TGameEndStatus::gesLose);
  bool asked = false;
  EveryPass([&] {
    if (!fMain->CurrentDialogIs(Window_Event)) return false;
    if (!asked) {
      asked = true;
      EXPECT_NO_THROW(told->AutoPlay());
    } else {
      Window_Event->BTN_NextClick(nullptr);
    }
    return true;
  });
  // The turn's replay shows the first day's news again.
  RunClock();
  Form_World->ClearGameHistoryLog();
  TGameEngine::Events()->UpdateGameLog(false, true);
  Form_World->NewPlayerRound();
  ASSERT_TRUE(asked) << "the replay showed no news";
  ASSERT_TRUE(EndWindowLeft());
  EXPECT_FALSE(FNewsUnder) << "the end window opened over the news";
  ExpectOneEndWindow(TGameEndStatus::gesLose);
}

// A way that reaches the end while the game closes (the end window's Main menu, the program's
// close) shows nothing.
TEST_F(WorldEndTest, AnEndToldWhileTheGameClosesShowsNothing) {
  std::unique_ptr<TGameEndEventBase> told = MakeEnd(TGameEndStatus::gesLose);
  TGameEngine::SetGameClosing(true);
  told->AutoPlay();
  TGameEngine::SetGameClosing(false);
  for (int tick = 0; tick < 3; ++tick) Advance(200);
  EXPECT_TRUE(FOpened.empty());
}

TEST(WorldEndWindowNetwork, ANetworkGamesEndWindowHasNoLoadButton) {
  // The window's rule alone: the lobby is no local game.
  const TOwnedLobby<TLobbyIPHost> host = NewLobby<TLobbyIPHost>(nullptr, nullptr, 0);
  EXPECT_FALSE(host->IsLocalGame());
}

TEST_F(WorldEventsTest, TheTwoFractionWindowShowsTheFirstOnTheLeftAndClosesByKeyWithoutItsButton) {
  BeginGame("ferrocove", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  TFractionData& other = Other();
  Window_Dialog->Inicialization();
  EXPECT_FALSE(Window_Dialog->BTN_Next->Visible());
  Window_Dialog->InicializationDynamicDepedenceObj(other, *Active());
  EXPECT_EQ(Window_Dialog->L_Name_Fraction1->Caption(), FractionName(&other));
  EXPECT_EQ(Window_Dialog->L_Name_Fraction2->Caption(), FractionName(Active()));
  bool closed = false;
  AtNextPass([&] { PostKey(VK_ESCAPE); });
  fMain->ShowDialog(Window_Dialog, true, [&] { closed = true; });
  EXPECT_TRUE(PumpUntil([&] { return closed; }));
}

TEST_F(WorldEventsTest, DisplayEventsTravelUnderTheirBasesNames) {
  BeginGame("ferrocove", {0});
  TEventFactory& factory = GetEventFactory();
  std::unique_ptr<TBaseEvent> made = factory.CreateEvent(TRandomEventBase::ClassType());
  ASSERT_NE(dynamic_cast<TRandomEvent*>(made.get()), nullptr);
  TDebugResourceWriter text;
  factory.WriteEvent(text, *made);
  EXPECT_NE(text.GetString().find("TRandomEventBase"), std::string::npos) << text.GetString();
  EXPECT_EQ(text.GetString().find("TRandomEvent\n"), std::string::npos) << text.GetString();
  TMemoryResourceWriter writer;
  factory.WriteEvent(writer, *made);
  TMemoryStream& bytes = writer.GetMemory();
  TMemoryResourceReader reader(bytes.Memory(), bytes.GetSize());
  TLobbyReadLock lock(*TGameEngine::Lobby());
  std::unique_ptr<TBaseEvent> read = factory.ReadEvent(reader);
  EXPECT_NE(dynamic_cast<TRandomEvent*>(read.get()), nullptr);
}

}  // namespace WorldEventsTest

// The event window and the display classes of the world's events on a real game: which event
// shows itself to whom and with what, the end window of each kind of lobby, the two-fraction
// window, a text that does not fit its values, and the names saves and peers keep.
#include <gtest/gtest.h>

#include <optional>
#include <string>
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
  // The end's display stops the countdown and waits for the player.
  Form_World->tAutoSkipRound->SetEnabled(true);
  auto end = GetEventFactory().CreateEvent<TGameEndEventBase>();
  ASSERT_NE(dynamic_cast<TGameEndEvent*>(end.get()), nullptr);
  end->SetStatus(TGameEndStatus::gesVictory);
  end->SetFractionIndex(active->FractionIndex());
  bool shown = false;
  AtNextPass([&] {
    shown = fMain->CurrentDialogIs(Window_End) && !Form_World->tAutoSkipRound->Enabled();
    // Neither key leaves it.
    PostKey(VK_ESCAPE);
    PostKey(VK_RETURN);
    AfterNextPass([&] {
      shown = shown && fMain->CurrentDialogIs(Window_End);
      Window_End->Close();
    });
  });
  end->AutoPlay();
  EXPECT_TRUE(shown);
}

TEST(WorldEndWindowNetwork, ANetworkGamesEndWindowHasNoLoadButton) {
  // The window's rule alone: the lobby is no local game.
  TLobbyIPHost host(nullptr, nullptr, 0);
  EXPECT_FALSE(host.IsLocalGame());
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

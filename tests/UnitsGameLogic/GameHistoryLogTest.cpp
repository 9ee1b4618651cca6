// The history: days and their first events, saving and loading, the replay into the game log
// and the pop-ups, and the history's own lock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioObjects.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "services/Global.h"
#include "core/GameStream.h"
#include "core/SysUtils.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"
#include "tests/UnitsGameLogic/TestEvents.h"
#include "tests/support/TestSupport.h"

namespace {

// Scripts the calendar event by event and records what the history makes of it. Screen holds each
// log row as "index message", along with "clear" and "remove N", while AutoPlayed() holds the
// pop-ups. The index is the event's place in the history, so an extra event shifts all later
// expected numbers: a new game holds 0 (the new day) and 1 (the first fraction's start), and the
// first event a test adds is 2.
class GameHistoryLogTest : public LobbyFixture {
protected:
  void SetUp() override {
    LobbyFixture::SetUp();
    GetEventFactory().RegisterBase<TTestAction>();
    GetEventFactory().RegisterBase<TTestOffer>();
    GetEventFactory().RegisterBase<TFractionEndRoundEventBase>();
    AutoPlayed().clear();
    TGlobal::SetAddToGameHistoryLog([this](const std::string& AMessage, std::int32_t AIndex) {
      Screen.push_back(std::to_string(AIndex) + " " + AMessage);
    });
    TGlobal::SetClearGameHistoryLog([this] { Screen.push_back("clear"); });
    TGlobal::SetRemoveOldGameHistoryLog([this](std::int32_t AIndex) { Screen.push_back("remove " + std::to_string(AIndex)); });
  }

  TFractionData* Fraction(std::int32_t AIndex) { return Game().GetFractionData(AIndex); }

  // Applies AEvent through the lobby and waits for it; null when it was not applied.
  template <class T>
  T* Apply(std::unique_ptr<T> AEvent) {
    // The raw pointer is taken before the move, because AEvent is empty afterwards. It is handed
    // back only when the event was applied; a refused event may be gone. The Pump runs what the
    // event queued for the main thread, so its effects are there when the test goes on.
    T* event = AEvent.get();
    const TSubmitResult result = Lobby().AddAndProcessEvent(std::move(AEvent), true);
    Pump();
    EXPECT_TRUE(result) << "not applied";
    return result ? event : nullptr;
  }
  void NewDay() { Apply(GetEventFactory().CreateEvent<TNewDayStarted>()); }
  void StartOf(std::int32_t AFraction) {
    auto start = GetEventFactory().CreateEvent<TFractionStartDayBase>();
    start->SetFraction(Fraction(AFraction));
    Apply(std::move(start));
  }
  void EndOf(std::int32_t AFraction) {
    // These tests script the calendar by hand: the end of a turn only ends it, without the
    // lobby's variant that starts the next turn.
    GetEventFactory().OverrideEvent<TFractionEndRoundEventBase, TFractionEndRoundEventBase>();
    auto end = GetEventFactory().CreateEvent<TFractionEndRoundEventBase>();
    end->SetEventCreator(Fraction(AFraction));
    Apply(std::move(end));
  }
  // Returns null when the action was not applied; the failure is then recorded but does not stop
  // the test, so a caller that uses the result has to check it.
  TTestAction* Act(std::int32_t AFraction, std::int32_t AAmount) {
    auto action = GetEventFactory().CreateEvent<TTestAction>();
    action->SetEventCreator(Fraction(AFraction));
    action->Amount = AAmount;
    return Apply(std::move(action));
  }
  void Offer(std::int32_t AFrom, std::int32_t ATo, std::int32_t AAmount) {
    auto offer = GetEventFactory().CreateEvent<TTestOffer>();
    offer->SetEventCreator(Fraction(AFrom));
    offer->SetOtherFraction(Fraction(ATo));
    offer->Amount = AAmount;
    Apply(std::move(offer));
  }
  // One replay pass for the viewer in slot ASlot after a rebuild request (with autoplay).
  void Replay(std::int32_t ASlot, bool AAutoPlay) {
    // The order matters: the change of viewer is pumped through first and its rows are thrown
    // away, so Screen holds this pass alone. AutoPlayed() is not cleared here and goes on growing
    // over several replays unless the test clears it.
    Lobby().SetActivePlayer(ASlot);
    Pump();
    Screen.clear();
    History().UpdateGameLog(AAutoPlay, true);
    History().ProcessEvent();
  }
  std::string SaveHistory(std::int32_t AFirstStep) {
    const std::string file = "\\:userData\\history-" + std::to_string(++FFiles) + ".ini";
    {
      // The writer's scope ends before the path is returned, so a caller never reads the file
      // while it is still being written.
      TIniWriter writer(file);
      History().SaveEvents(writer, AFirstStep);
    }
    return file;
  }

  std::vector<std::string> Screen;

private:
  std::int32_t FFiles = 0;
};

// The history ends up as 0 new day, 1 start, 2 action, 3 new day, 4 action, 5 new day. Days 1, 2
// and 3 therefore begin at 0, 3 and 5.
TEST_F(GameHistoryLogTest, EachDayStartsWithItsNewDayAndTheScreenKeepsTwoDays) {
  MakeLobby(1, {0});
  BeginNewGame();
  EXPECT_EQ(HistoryClasses(), (std::vector<std::string>{"TNewDayStarted", "TFractionStartDayBase"}));
  EXPECT_EQ(History().FirstDay(), 1);
  Act(0, 1);
  NewDay();
  Act(0, 2);
  // Only the change to day 3 is looked at. Day 2 is yesterday then and begins at 3, so the rows
  // below 3 leave the screen. No row is added, as no ProcessEvent runs here.
  Screen.clear();
  NewDay();
  EXPECT_EQ(Screen, std::vector<std::string>{"remove 3"}) << "the lines before yesterday go";
  struct TCase {
    std::int32_t Day, First;
  };
  // Days before the first one count as the first, so -5 and 0 give index 0 just as day 1 does.
  for (const TCase& c : std::vector<TCase>{{-5, 0}, {0, 0}, {1, 0}, {2, 3}, {3, 5}})
    EXPECT_EQ(History().GetFirstEventOfDay(c.Day), c.First) << "day " << c.Day;
  EXPECT_THROW(History().GetFirstEventOfDay(4), EArgumentOutOfRangeException) << "a day not reached";
  // Zero and negative arguments count back from today, positive ones name a day: on day 3 both -1
  // and 2 mean day 2, which begins at 3.
  EXPECT_EQ(History().EventIndexOfDay(0), 5) << "today";
  EXPECT_EQ(History().EventIndexOfDay(-1), 3) << "yesterday";
  EXPECT_EQ(History().EventIndexOfDay(2), 3) << "day 2";
  EXPECT_EQ(History().GetFirstEventOffset(3), 3);
}

TEST_F(GameHistoryLogTest, AFractionHasPlayedWhenItsTurnStartedToday) {
  MakeLobby(2, {0, 1});
  BeginNewGame();
  EXPECT_TRUE(History().IsAlreadyPlay(0));
  EXPECT_FALSE(History().IsAlreadyPlay(1));
  StartOf(1);
  EXPECT_TRUE(History().IsAlreadyPlay(1));
  // The starts of both fractions now lie before today's first event, so neither counts any longer.
  // No fraction has started on day 2 yet.
  NewDay();
  EXPECT_FALSE(History().IsAlreadyPlay(0));
  EXPECT_FALSE(History().IsAlreadyPlay(1));
}

TEST_F(GameHistoryLogTest, ASaveKeepsTheGameEventsFromYesterdayOn) {
  MakeLobby(1, {0});
  BeginNewGame();
  // Day 1 came with the new game, so these seven new days lead to day 8. The two below lead to day
  // 10, and a save from day 9 has to drop everything up to the action of day 8.
  for (std::int32_t day = 2; day <= 8; ++day) NewDay();
  Act(0, 8);
  NewDay();
  Act(0, 9);
  NewDay();
  Act(0, 10);
  Apply(std::make_unique<TTechnicalEvent>("a technical line", 1, 0));
  ASSERT_EQ(Game().CurrentStep(), 10);
  const std::string file = SaveHistory(9);
  TIniReader saved(file);
  EXPECT_EQ(saved.ReadInt("Scenario", "GameEventsCount"), 4) << "day 9 and day 10, without the technical line";

  History().LoadEvents(saved);
  EXPECT_EQ(HistoryClasses(), (std::vector<std::string>{"TNewDayStarted", "TTestAction", "TNewDayStarted", "TTestAction"}));
  EXPECT_EQ(History().FirstDay(), 9);
  // Indices count from the first event kept, not from the start of the game: day 9 holds 0 and 1,
  // day 10 holds 2 and 3.
  EXPECT_EQ(History().GetFirstEventOfDay(9), 0);
  EXPECT_EQ(History().GetFirstEventOfDay(10), 2);
  EXPECT_EQ(History().GetFirstEventOfDay(8), 0) << "before the first day";
  EXPECT_THROW(History().GetFirstEventOfDay(11), EArgumentOutOfRangeException);
  // Index 3 is the action with the amount 10, the last event that was saved.
  auto* action = dynamic_cast<TTestAction*>(History().GetEvent(3));
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->ProcessedEvent());
  EXPECT_EQ(action->Result, 11) << "results come from the save, nothing is applied again";
  EXPECT_EQ(History().State(), TSyncThreadState::stsReset) << "the screen's log is rebuilt";

  // The whole history when the first day asked for comes before the first kept.
  EXPECT_EQ(TIniReader(SaveHistory(0)).ReadInt("Scenario", "GameEventsCount"), 4);
}

// A screen's log row keeps the index it was filled with; a rejoin may take the events away
// before the row is drawn or clicked. The row then finds no event rather than an error.
TEST_F(GameHistoryLogTest, AnIndexTheHistoryNoLongerHoldsFindsNoEvent) {
  MakeLobby(1, {0});
  BeginNewGame();
  Act(0, 1);
  const std::int32_t last = History().GetCount() - 1;
  ASSERT_GE(last, 0);
  EXPECT_EQ(History().EventAt(last), History().GetEvent(last));
  EXPECT_NE(dynamic_cast<TTestAction*>(History().EventAt(last)), nullptr);
  // The history holds indices 0 to 2 here, so -1 and 3 are the nearest misses on either side.
  for (const std::int32_t index : {-1, last + 1}) EXPECT_EQ(History().EventAt(index), nullptr) << index;

  // Taking the events leaves the history empty while the test still owns them. The same index now
  // gives null from EventAt and an exception from GetEvent, so code that may hold an old index has
  // to use EventAt.
  const auto taken = History().TakeEvents();
  EXPECT_EQ(taken.size(), static_cast<std::size_t>(last + 1));
  EXPECT_EQ(History().EventAt(last), nullptr);
  EXPECT_THROW(History().GetEvent(last), EArgumentOutOfRangeException);
}

TEST_F(GameHistoryLogTest, AHistoryThatDoesNotFollowTheDaysIsRefusedAndLeftEmpty) {
  MakeLobby(1, {0});
  BeginNewGame();  // the game stands on day 1
  // Builds the saved block of one new day. The block number counts from 0 and the EventID from 1,
  // so day(1, 2) is block GameEvent-1 with EventID 2 and GameDay 2.
  const auto day = [](std::int32_t AIndex, std::int32_t ADay) {
    return "[GameEvent-" + std::to_string(AIndex) + "]\r\nType=TNewDayStarted\r\nGameDay=" + std::to_string(ADay) +
           "\r\nProcessedEvent=True\r\nRandSeed=1\r\nEventID=" + std::to_string(AIndex + 1) + "\r\n";
  };
  const std::string line =
      "Type=TTechnicalEvent\r\nGameDay=1\r\nProcessedEvent=True\r\nDetailLevel=1\r\nMessage=m\r\nColor=0\r\n";
  struct TCase {
    const char* Name;
    std::string Text;
    bool Refused;
  };
  // A history is taken only if it opens with a new day, goes up one day at a time and ends on the
  // game's day. A count that is too high does no harm: with 7 announced and one block present, one
  // event is loaded. In the last case 2147483647 is the largest 32-bit signed number, so the day
  // after it cannot be represented.
  const std::vector<TCase> cases{
      {"one day", "[Scenario]\r\nGameEventsCount=1\r\n" + day(0, 1), false},
      {"a count beyond the events", "[Scenario]\r\nGameEventsCount=7\r\n" + day(0, 1), false},
      {"no new day first", "[Scenario]\r\nGameEventsCount=1\r\n[GameEvent-0]\r\n" + line, true},
      {"an unknown class", "[Scenario]\r\nGameEventsCount=2\r\n" + day(0, 1) + "[GameEvent-1]\r\nType=TGone\r\n", true},
      {"a day skipped", "[Scenario]\r\nGameEventsCount=2\r\n" + day(0, 0) + day(1, 2), true},
      {"days beyond the game's", "[Scenario]\r\nGameEventsCount=2\r\n" + day(0, 1) + day(1, 2), true},
      // The game stands on a day the history never opened: the replay and the turn order
      // would look up a day the history has no entry for.
      {"no events on day 1", "[Scenario]\r\nGameEventsCount=0\r\n", true},
      {"a day after the last", "[Scenario]\r\nGameEventsCount=2\r\n" + day(0, 2147483647) + day(1, 0), true},
  };
  std::int32_t file = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = "\\:userData\\load-" + std::to_string(++file) + ".ini";
    {
      // The text goes into the cached ini of this path, under its monitor. The block releases the
      // lock before the reader opens the same path.
      const TCachedIniRef ini = TIniResource::GetIniFile(path, false);
      TMonitorLock lock(ini->Monitor());
      ini->SetText(c.Text);
    }
    TIniReader reader(path);
    if (c.Refused) {
      EXPECT_RAISES_MSG(History().LoadEvents(reader), EGameDataException,
                        "The saved history does not begin with the start of a day.");
      // The case before the first refused one leaves an event in the history, so a count of zero
      // shows that a refused load drops the old events as well, not just the new ones.
      EXPECT_EQ(History().GetCount(), 0);
    } else {
      History().LoadEvents(reader);
      EXPECT_EQ(HistoryClasses(), std::vector<std::string>{"TNewDayStarted"});
    }
  }
}

// Day 1 gives 0 new day, 1 wardens' start, 2 their end, 3 drifters' start, 4 and 5 offers, 6
// action, 7 drifters' end; day 2 gives 8 new day and 9 wardens' start.
TEST_F(GameHistoryLogTest, OffersComeOutAtTheEndOfTheOfferingTurnAndPopUpAfterTheViewersOwnStart) {
  SetSetting("Main", "GameLogPriority", "4");
  MakeLobby(2, {0, 1});
  BeginNewGame();  // day 1: the wardens (slot 0) start
  EndOf(0);
  StartOf(1);
  Offer(1, 0, 1);
  Offer(1, 0, 2);
  Act(1, 5);
  EndOf(1);
  NewDay();
  StartOf(0);
  Replay(0, true);
  // The action (6) pops up before the offers (4 and 5), because the offers are held back until the
  // drifters' turn ends at 7. The action has no row for the wardens; the drifters' own replay
  // further down shows it as row 6.
  EXPECT_EQ(AutoPlayed(), (std::vector<std::string>{"TTestAction 5", "TTestOffer 1", "TTestOffer 2"}));
  EXPECT_EQ(Screen, (std::vector<std::string>{
                        "clear",
                        "0 Day 1. ",
                        "1 Day 1. Basin Wardens: begins the turn.",
                        "3 Day 1. Free Drifters: begins the turn.",
                        "4 Day 1. Free Drifters: offers 1",
                        "5 Day 1. Free Drifters: offers 2",
                        "8 Day 2. ",
                        "9 Day 2. Basin Wardens: begins the turn.",
                    }));
  EXPECT_FALSE(History().UseAutoPlay()) << "the viewer's own turn is not auto-played";

  // The drifters see the wardens' events of today; the wardens' offer waits for the end of
  // their turn, while the drifters' own offers of yesterday stand where they were made.
  AutoPlayed().clear();
  // These become events 10 and 11. The action pops up at once, but the offer has neither row nor
  // pop-up until the wardens' turn ends.
  Act(0, 6);
  Offer(0, 1, 3);
  Replay(1, true);
  EXPECT_EQ(AutoPlayed(), std::vector<std::string>{"TTestAction 6"});
  EXPECT_EQ(Screen, (std::vector<std::string>{
                        "clear",
                        "0 Day 1. ",
                        "1 Day 1. Basin Wardens: begins the turn.",
                        "3 Day 1. Free Drifters: begins the turn.",
                        "4 Day 1. Free Drifters: offers 1",
                        "5 Day 1. Free Drifters: offers 2",
                        "6 Day 1. Free Drifters: acts 5",
                        "8 Day 2. ",
                        "9 Day 2. Basin Wardens: begins the turn.",
                    }));
  EndOf(0);
  Screen.clear();
  // No new request is made: the pass goes on from where the last replay stopped, and autoplay is
  // still on because the drifters have not started today. The end of the turn, event 12, lets
  // offer 11 out.
  History().ProcessEvent();
  EXPECT_EQ(Screen, std::vector<std::string>{"11 Day 2. Basin Wardens: offers 3"}) << "out with the end of the turn";
  EXPECT_EQ(AutoPlayed(), (std::vector<std::string>{"TTestAction 6", "TTestOffer 3"}));
}

TEST_F(GameHistoryLogTest, OnTheFirstDayEverythingBeforeTheViewersStartPopsUp) {
  MakeLobby(2, {0, 1});
  BeginNewGame();
  Act(0, 7);
  EndOf(0);
  StartOf(1);
  Act(1, 8);
  // The drifters' start is event 4. The wardens' action at 2 comes before it and pops up; the
  // drifters' own action at 5 comes after it and does not.
  Replay(1, true);
  EXPECT_EQ(AutoPlayed(), std::vector<std::string>{"TTestAction 7"});
  // Without autoplay the log is rebuilt and nothing pops up.
  AutoPlayed().clear();
  Replay(1, false);
  EXPECT_TRUE(AutoPlayed().empty());
  EXPECT_EQ(Screen.front(), "clear");
}

// The first turn after a game was begun or loaded (a network client's first turn included)
// replays like any other, but what the game was loaded with pops up no more: it was shown before
// the save. The rebuild the load asked for goes with the autoplay.
TEST_F(GameHistoryLogTest, TheFirstTurnAfterALoadPopsUpOnlyWhatCameAfterIt) {
  MakeLobby(2, {0, 1});
  BeginNewGame();  // day 1: the wardens (slot 0) start
  Offer(0, 1, 1);
  const std::string file = SaveHistory(0);
  // Replay() is not used here, since it asks for a rebuild itself, and this test has to show that
  // the rebuild comes from the load.
  Lobby().SetActivePlayer(1);
  Pump();
  struct TCase {
    bool SkipLoaded;
    std::vector<std::string> AutoPlayed;
  };
  for (const TCase& c : {TCase{true, {"TTestOffer 2"}}, TCase{false, {"TTestOffer 1", "TTestOffer 2"}}}) {
    SCOPED_TRACE(c.SkipLoaded);
    TIniReader saved(file);
    // Loading the same file again puts the history back to its three saved events, so both cases
    // start alike. Offer 1 is among them; offer 2 becomes event 3, the first one after the load.
    History().LoadEvents(saved);
    Offer(0, 1, 2);  // after the load, on the same turn
    EndOf(0);
    StartOf(1);
    AutoPlayed().clear();
    Screen.clear();
    History().UpdateGameLog(true, false, c.SkipLoaded);
    History().ProcessEvent();
    EXPECT_EQ(AutoPlayed(), c.AutoPlayed);
    ASSERT_FALSE(Screen.empty());
    EXPECT_EQ(Screen.front(), "clear") << "the log is rebuilt";
    EXPECT_FALSE(History().UseAutoPlay()) << "up to the viewer's start";
  }
}

TEST_F(GameHistoryLogTest, ASpectatorsReplayNeverLeavesAutoplayOn) {
  // Slot 1 gets -2 instead of one of the game's fractions, so no start of a turn belongs to this
  // viewer. Autoplay must be off after the pass all the same, or the next request for it would be
  // refused.
  MakeLobby(2, {0, -2});
  BeginNewGame();
  Replay(1, true);
  EXPECT_FALSE(History().UseAutoPlay());
}

TEST_F(GameHistoryLogTest, TechnicalLinesAreLoggedAndTheEndOfAGameNever) {
  MakeLobby(1, {0});
  BeginNewGame();
  // The two technical events differ only in text and detail level: 1 reaches the log, 4 does not.
  // A technical row is the bare message, without the "Day 1." in front.
  Apply(std::make_unique<TTechnicalEvent>("shown", 1, 0));
  Apply(std::make_unique<TTechnicalEvent>("too detailed", 4, 0));
  auto end = std::make_unique<TGameEndEventBase>();
  end->SetFractionIndex(0);
  Apply(std::move(end));
  Replay(0, false);
  EXPECT_EQ(Screen, (std::vector<std::string>{"clear", "0 Day 1. ", "1 Day 1. Basin Wardens: begins the turn.",
                                              "2 shown"}));
}

TEST_F(GameHistoryLogTest, ASecondAutoplayRequestIsRefusedWhileOneRuns) {
  MakeLobby(1, {0});
  BeginNewGame();
  History().UpdateGameLog(true, true);
  // No ProcessEvent runs in this test, so the running autoplay is set by hand.
  History().SetUseAutoPlay(true);
  // Caught by hand because only the beginning of the message is fixed; the rest names the place of
  // the first request.
  try {
    History().UpdateGameLog(true, false);
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().starts_with("The reports are already being shown.\r ")) << e.Message();
    EXPECT_NE(e.Message().find("Locked by:"), std::string::npos) << "with where the running one was asked for";
  }
  EXPECT_EQ(History().State(), TSyncThreadState::stsResetWithAutoPlay) << "the running request stays";
}

TEST_F(GameHistoryLogTest, ItsLockTimesOutAndClearingBelongsToTheMainThread) {
  MakeLobby(1, {0});
  BeginNewGame();
  // A save that stops in the middle holds the history's lock.
  struct TStalledWriter : TDebugResourceWriter {
    TEvent* Inside;
    TEvent* Release;
    // Tells the test that the save is under way, then holds it there. The wait is limited, so the
    // saving thread is not stuck for good if the release never comes.
    void BeginBlock(std::string_view ABlockName) override {
      Inside->SetEvent();
      Release->WaitFor(5000);
    }
  };
  TEvent inside, release;
  TStalledWriter writer;
  writer.Inside = &inside;
  writer.Release = &release;
  std::thread saver([&] { History().SaveEvents(writer, 0); });
  // Without this wait GetCount could get the lock before the saver does, and nothing would time
  // out.
  ASSERT_EQ(inside.WaitFor(5000), TWaitResult::wrSignaled);
  // Has to stay well below the time the writer waits for its release, or the lock could come free
  // before GetCount gives up. TearDown sets the usual value again.
  TGameHistoryLog::SetLockTimeout(50);
  EXPECT_RAISES_MSG(History().GetCount(), ELobbyException, "Can't lock TGameHistoryLog");
  release.SetEvent();
  // The join makes sure the saver has let go of the lock before the count is read with the short
  // timeout.
  saver.join();
  EXPECT_EQ(History().GetCount(), 2);

  std::string refused;
  std::thread other([&] {
    try {
      History().Clear();
    } catch (const EAssertionFailed& e) {
      refused = e.Message();
    }
  });
  other.join();
  // The message says "Call only in the main thread". The string is read after the join, so the two
  // threads do not touch it at once.
  EXPECT_TRUE(refused.starts_with("Вызывать только в основном потоке")) << refused;
  EXPECT_EQ(History().GetCount(), 2);
}

}  // namespace

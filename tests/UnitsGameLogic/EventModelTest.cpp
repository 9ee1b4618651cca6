// The event model: the factory's registry, events through both stream forms, the calendar
// events and who sees an event in the game log.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"
#include "tests/UnitsGameLogic/TestEvents.h"
#include "tests/support/TestSupport.h"

namespace {

// The message of the error AStatement raises, with its class; "" when it raises nothing.
std::string ErrorOf(const std::function<void()>& AStatement) {
  try {
    AStatement();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "";
}

// --- the registry, without a game ----------------------------------------------------------

class EventFactoryTest : public testing::Test {
protected:
  void TearDown() override { FreeEventFactory(); }
  TEventFactory& Factory() { return GetEventFactory(); }
  // The class created for AClass, or the error.
  std::string Created(const TEventClass& AClass) {
    try {
      return Factory().CreateEvent(AClass)->ClassName();
    } catch (const Exception& e) {
      return e.Message();
    }
  }
};

TEST_F(EventFactoryTest, OverridesReplaceInstallAndRefuseAsTheirRulesSay) {
  TEventFactory& factory = Factory();
  EXPECT_EQ(Created(TTestAction::ClassType()), "Не зарегистрированный класс события: TTestAction");

  // A base that was never registered becomes registered through its first override.
  factory.OverrideEvent<TTestAction, TTestActionShown>();
  EXPECT_EQ(Created(TTestAction::ClassType()), "TTestActionShown");
  // The display class itself is created while it is installed.
  EXPECT_EQ(Created(TTestActionShown::ClassType()), "TTestActionShown");
  // The same override again changes nothing; a later registration keeps it.
  factory.OverrideEvent<TTestAction, TTestActionShown>();
  factory.RegisterBase<TTestAction>();
  EXPECT_EQ(Created(TTestAction::ClassType()), "TTestActionShown");

  EXPECT_EQ(ErrorOf([&] { factory.OverrideEvent(TTestAction::ClassType(), TTestOther::ClassType()); }),
            "Exception: TTestOther not inherits from TTestAction");
  EXPECT_EQ(ErrorOf([&] { factory.OverrideEvent<TOnePlayerEvent, TTestActionShown>(); }),
            "Exception: TTestActionShown alredy registered for TTestAction");
  EXPECT_EQ(Created(TTestAction::ClassType()), "TTestActionShown") << "a refused override changes nothing";

  // A second subclass replaces the first, which no longer maps back and may serve another base.
  factory.OverrideEvent<TTestAction, TTestActionShownToo>();
  EXPECT_EQ(Created(TTestAction::ClassType()), "TTestActionShownToo");
  EXPECT_EQ(Created(TTestActionShown::ClassType()), "Не зарегистрированный класс события: TTestActionShown");
  factory.OverrideEvent<TOnePlayerEvent, TTestActionShown>();
  EXPECT_EQ(Created(TOnePlayerEvent::ClassType()), "TTestActionShown");

  // Installing the base for itself puts it back.
  factory.OverrideEvent<TTestAction, TTestAction>();
  EXPECT_EQ(Created(TTestAction::ClassType()), "TTestAction");
  EXPECT_EQ(Created(TTestActionShownToo::ClassType()), "Не зарегистрированный класс события: TTestActionShownToo");
}

TEST_F(EventFactoryTest, CreatingChecksTheClassAskedFor) {
  Factory().OverrideEvent<TTestAction, TTestActionShown>();
  std::unique_ptr<TTestAction> action = Factory().CreateEvent<TTestAction>();
  EXPECT_NE(dynamic_cast<TTestActionShown*>(action.get()), nullptr);
  // A class that cannot exist on its own is refused.
  Factory().RegisterBase<TGameEvent>();
  EXPECT_EQ(ErrorOf([&] { Factory().CreateEvent<TGameEvent>(); }), "EAbstractError: Abstract Error");
}

TEST(EventFactory, IsMadeOnceAcrossThreads) {
  std::vector<TEventFactory*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &GetEventFactory(); });
  for (std::thread& thread : threads) thread.join();
  for (TEventFactory* factory : seen) EXPECT_EQ(factory, seen.front());
  FreeEventFactory();
}

TEST(IsSumIntOverflow, AddsOrRaises) {
  struct TCase {
    std::int32_t A, B;
    std::string Expected;
  };
  for (const TCase& c : std::vector<TCase>{{-5, 3, "-2"},
                                           {2147483647, 1, "EIntOverflow: Integer overflow"},
                                           {-2147483647 - 1, -1, "EIntOverflow: Integer overflow"},
                                           {2147483646, 1, "2147483647"}}) {
    std::string result;
    const std::string error = ErrorOf([&] { result = std::to_string(IsSumIntOverflow(c.A, c.B)); });
    EXPECT_EQ(error.empty() ? result : error, c.Expected) << c.A << " + " << c.B;
  }
}

// --- events in a running game ----------------------------------------------------------------

class EventModelTest : public LobbyFixture {
protected:
  void SetUp() override {
    LobbyFixture::SetUp();
    GetEventFactory().RegisterBase<TTestAction>();
    GetEventFactory().RegisterBase<TTestWorldEvent>();
    GetEventFactory().RegisterBase<TTestDiplomacy>();
    MakeLobby(2, {0, 1});
    BeginNewGame();
  }

  TFractionData* Fraction(std::int32_t AIndex) { return Game().GetFractionData(AIndex); }
};

TEST_F(EventModelTest, AnEventReadBackIsTheClassThisProcessInstalledForItsBase) {
  for (const std::string form : {"binary", "ini"}) {
    SCOPED_TRACE(form);
    GetEventFactory().OverrideEvent<TTestAction, TTestActionShown>();
    std::unique_ptr<TTestAction> applied = GetEventFactory().CreateEvent<TTestAction>();
    applied->Amount = 7;
    applied->SetEventCreator(Fraction(1));
    TTestAction* sent = applied.get();
    ASSERT_TRUE(Lobby().AddAndProcessEvent(std::move(applied), true));
    ASSERT_TRUE(sent->ProcessedEvent());

    // A process without the screen's class has only the base.
    std::unique_ptr<TBaseEvent> read =
        RoundTrip(form, *sent, [] { GetEventFactory().OverrideEvent<TTestAction, TTestAction>(); });
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->ClassName(), "TTestAction");
    auto* action = dynamic_cast<TTestAction*>(read.get());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->Amount, 7);
    EXPECT_EQ(action->Result, 8) << "an applied event carries its result";
    EXPECT_EQ(action->Derived, 0) << "and is not prepared again";
    EXPECT_TRUE(action->ProcessedEvent());
    EXPECT_EQ(action->EventCreator(), Fraction(1));
    EXPECT_EQ(action->EventStep(), sent->EventStep());
    EXPECT_EQ(action->RandomSeed(), sent->RandomSeed());
    EXPECT_EQ(action->Id(), sent->Id());

    // An event not yet applied carries its inputs and prepares its derived values again.
    std::unique_ptr<TTestAction> fresh = GetEventFactory().CreateEvent<TTestAction>();
    fresh->Amount = 4;
    fresh->Result = 99;  // not carried
    read = RoundTrip(form, *fresh);
    action = dynamic_cast<TTestAction*>(read.get());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->Derived, 8);
    EXPECT_EQ(action->Result, 0);
    EXPECT_FALSE(action->ProcessedEvent());
    EXPECT_EQ(action->EventCreator(), Fraction(0)) << "the current fraction made it";
  }
}

TEST_F(EventModelTest, UnknownTypesAndWrongClassesAreRefusedOnReading) {
  for (const std::string form : {"binary", "ini"}) {
    SCOPED_TRACE(form);
    // A class the reading process has not registered reads as nothing.
    GetEventFactory().RegisterBase<TTestOther>();
    TTestOther other;
    EXPECT_EQ(RoundTrip(form, other,
                        [] {
                          FreeEventFactory();
                          GameEventsInitialize();
                        }),
              nullptr);
    // A technical line keeps its text.
    TTechnicalEvent line("a line", 1, 0xFF);
    std::unique_ptr<TBaseEvent> read = RoundTrip(form, line);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->LogMessage(), "a line");
    EXPECT_EQ(read->Color(), 0xFF);
  }
  // A registered class that is not the one asked for.
  TMemoryResourceWriter writer;
  TTechnicalEvent line("a line", 1, 0xFF);
  GetEventFactory().WriteEvent(writer, line);
  TMemoryStream& bytes = writer.GetMemory();
  TMemoryResourceReader reader(bytes.Memory(), bytes.GetSize());
  EXPECT_EQ(ErrorOf([&] { GetEventFactory().ReadEvent<TOnePlayerEvent>(reader); }),
            "EInvalidCast: Invalid class typecast");
}

TEST_F(EventModelTest, TheEndOfAGameKeepsItsThreeValues) {
  GetEventFactory().RegisterBase<TGameEndEventBase>();
  for (const std::string form : {"binary", "ini"}) {
    SCOPED_TRACE(form);
    std::unique_ptr<TGameEndEventBase> end = GetEventFactory().CreateEvent<TGameEndEventBase>();
    end->SetFractionIndex(2);
    end->SetStatus(TGameEndStatus::gesLose);
    end->SetTypeEnd(TGameEndReason::gerEventFlag);
    std::unique_ptr<TBaseEvent> read = RoundTrip(form, *end);
    auto* back = dynamic_cast<TGameEndEventBase*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->FractionIndex(), 2);
    EXPECT_EQ(back->Status(), TGameEndStatus::gesLose);
    EXPECT_EQ(back->TypeEnd(), TGameEndReason::gerEventFlag);
    EXPECT_FALSE(back->NeedAddToLog());
  }
}

TEST_F(EventModelTest, ANewDayCarriesTheDayItStarts) {
  for (int i = 0; i < 4; ++i) Lobby().AddAndProcessEvent(GetEventFactory().CreateEvent<TNewDayStarted>(), true);
  ASSERT_EQ(Game().CurrentStep(), 5);
  std::unique_ptr<TNewDayStarted> day = GetEventFactory().CreateEvent<TNewDayStarted>();
  EXPECT_EQ(day->EventStep(), 6);
  day->ActualizeSeed();
  EXPECT_EQ(day->EventStep(), 6) << "stamping sets the next day again";
  TNewDayStarted* started = day.get();
  const std::int32_t index = History().GetCount();
  ASSERT_TRUE(Lobby().AddAndProcessEvent(std::move(day), true));
  EXPECT_EQ(Game().CurrentStep(), 6);
  EXPECT_EQ(started->EventStep(), 6);
  EXPECT_EQ(History().GetFirstEventOfDay(6), index);
}

TEST_F(EventModelTest, TheStartOfATurnCarriesWhoPlaysItAsTheLobbyOrderedIt) {
  // Fraction 1 is a slot's, fraction 2 the computer's: the lobby decides as it stamps.
  std::vector<TFractionStartDayBase*> started;
  for (const std::int32_t fraction : {1, 2}) {
    std::unique_ptr<TFractionStartDayBase> start = GetEventFactory().CreateEvent<TFractionStartDayBase>();
    start->SetFraction(Fraction(fraction));
    started.push_back(start.get());
    ASSERT_TRUE(Lobby().AddAndProcessEvent(std::move(start), true));
  }
  EXPECT_FALSE(started[0]->ComputerPlays());
  EXPECT_TRUE(started[1]->ComputerPlays());
  {
    TLobbyReadLock lock(Lobby());
    EXPECT_FALSE(Lobby().ComputerPlays(1));
    EXPECT_TRUE(Lobby().ComputerPlays(2));
  }
  // Peers and saves carry it.
  for (const std::string form : {"binary", "ini"})
    for (TFractionStartDayBase* start : started) {
      std::unique_ptr<TBaseEvent> read = RoundTrip(form, *start);
      const auto* back = dynamic_cast<const TFractionStartDayBase*>(read.get());
      ASSERT_NE(back, nullptr) << form;
      EXPECT_EQ(back->ComputerPlays(), start->ComputerPlays()) << form;
    }
  // A start saved before it was carried reads as a person's turn (the player list decides).
  const std::string file = "\\:userData\\older-start.ini";
  {
    TIniWriter writer(file);
    writer.BeginBlock("GameEvent-0");
    writer.WriteValue("Type", "TFractionStartDayBase");
    writer.WriteValue("GameDay", std::int64_t{1});
    writer.WriteValue("ProcessedEvent", true);
    writer.WriteValue("RandSeed", std::int64_t{0});
    writer.WriteValue("EventID", std::int64_t{1});
    writer.WriteValue("Fraction", Fraction(2)->Identificator());
    writer.EndBlock();
  }
  TIniReader reader(file);
  reader.BeginBlock("GameEvent-0");
  TLobbyReadLock lock(Lobby());
  const std::unique_ptr<TBaseEvent> older = GetEventFactory().ReadEvent(reader);
  const auto* start = dynamic_cast<const TFractionStartDayBase*>(older.get());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->Fraction(), Fraction(2));
  EXPECT_FALSE(start->ComputerPlays());
}

TEST_F(EventModelTest, ALogLineShowsTheEventsDayOrTodayForDayZero) {
  std::unique_ptr<TBaseEvent> blank = TFractionStartDayBase::ClassType().NewInstance();
  auto& start = dynamic_cast<TFractionStartDayBase&>(*blank);
  start.SetFraction(Fraction(0));
  Game().GoToNextStep();
  EXPECT_EQ(start.LogMessage(), "Day 2. Basin Wardens: begins the turn.");
  EXPECT_EQ(TTechnicalEvent(1, 0, "The turn is over.", "").LogMessage(), "Day 2. The turn is over.");
  EXPECT_EQ(TTechnicalEvent("as given", 1, 0).LogMessage(), "as given");
  EXPECT_EQ(TDebugEvent(1, "debug", 0xFF).LogMessage(), "Day 2. Free Drifters: debug");
}

// Who sees an event: the viewer's detail setting, debug mode, fog of war.
class EventVisibilityTest : public EventModelTest {
protected:
  void PrepareScenario() override { SetKey(Scenario("settings.ini"), "Main", "FogOfWar", "True"); }
};

TEST_F(EventVisibilityTest, EachViewerSeesWhatItsSettingAndTheFogAllow) {
  // The viewer is slot 0, the wardens (0); the drifters (1) have slot 1.
  ASSERT_EQ(Lobby().GetActivePlayerFraction(), 0);
  struct TCase {
    const char* Event;
    std::int32_t Creator, Other, Priority;
    bool Debug, Logged;
  };
  const std::vector<TCase> cases{
      // diplomacy: level 3 for its creator, 2 for the other side, 4 for the rest
      {"diplomacy", 0, 1, 3, false, true},
      {"diplomacy", 0, 1, 2, false, false},
      {"diplomacy", 1, 0, 2, false, true},
      {"diplomacy", 1, 2, 3, false, false},
      {"diplomacy", 1, 2, 4, false, true},
      // a world event under fog of war: only for the fraction it is about
      {"world", 0, -1, 1, false, true},
      {"world", 1, -1, 4, true, false},
      // an action: its creator, or anyone in debug mode
      {"action", 0, -1, 4, false, true},
      {"action", 1, -1, 4, false, false},
      {"action", 1, -1, 4, true, true},
      {"action", 0, -1, 3, true, false},
      // a debug line: debug mode only
      {"debug", 0, -1, 4, false, false},
      {"debug", 0, -1, 4, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Event) + " creator " + std::to_string(c.Creator) + " other " +
                 std::to_string(c.Other) + " priority " + std::to_string(c.Priority));
    SetSetting("Main", "GameLogPriority", std::to_string(c.Priority));
    SetSetting("Main", "Debug", c.Debug ? "True" : "False");
    std::unique_ptr<TBaseEvent> event;
    const std::string kind = c.Event;
    if (kind == "diplomacy") {
      auto diplomacy = std::make_unique<TTestDiplomacy>();
      diplomacy->SetEventCreator(Fraction(c.Creator));
      diplomacy->SetOtherFraction(Fraction(c.Other));
      event = std::move(diplomacy);
    } else if (kind == "world") {
      auto world = std::make_unique<TTestWorldEvent>();
      world->SetFraction(Fraction(c.Creator));
      event = std::move(world);
    } else if (kind == "action") {
      auto action = std::make_unique<TTestAction>();
      action->SetEventCreator(Fraction(c.Creator));
      event = std::move(action);
    } else {
      event = std::make_unique<TDebugEvent>(c.Creator, "line", 0);
    }
    EXPECT_EQ(event->NeedAddToLog(), c.Logged);
  }
}

TEST_F(EventModelTest, DiplomacyShowsItselfToTheOtherSideOnlyOnItsTurn) {
  TTestDiplomacy talk;
  talk.SetEventCreator(Fraction(1));
  talk.SetOtherFraction(Fraction(0));
  EXPECT_TRUE(Lobby().PlayerLocked()) << "a game begins with input locked";
  Lobby().UnlockPlayer();  // as the world screen does when the wardens' turn starts
  talk.TryShow();
  talk.AutoPlay();
  EXPECT_EQ(talk.Shown, 1);
  EXPECT_EQ(talk.AutoShown, 1);
  Lobby().LockPlayer();
  talk.AutoPlay();
  EXPECT_EQ(talk.AutoShown, 1) << "not while input is locked";
  Lobby().UnlockPlayer();
  talk.SetOtherFraction(Fraction(2));
  talk.AutoPlay();
  EXPECT_EQ(talk.AutoShown, 1) << "not for a fraction without the turn here";
}

}  // namespace

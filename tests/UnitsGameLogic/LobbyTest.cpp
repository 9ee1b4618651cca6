// The game lobby: its reader/writer lock, the random generator, player slots, the active
// player and its lists, and events on the event thread.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/LobbyQueues.h"
#include "services/Global.h"
#include "core/SysUtils.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"
#include "tests/UnitsGameLogic/TestEvents.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// Runs AProc on its own thread and joins it at the end of the scope.
class TOtherThread {
public:
  explicit TOtherThread(std::function<void()> AProc) : FThread([this, AProc = std::move(AProc)] {
    AProc();
    FDone = true;
  }) {}
  ~TOtherThread() { FThread.join(); }
  bool Done() const { return FDone.load(); }
  // Whether it finished within ATimeout.
  bool DoneWithin(std::chrono::milliseconds ATimeout) const {
    const auto deadline = std::chrono::steady_clock::now() + ATimeout;
    while (!Done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    return Done();
  }

private:
  std::atomic<bool> FDone{false};
  std::thread FThread;
};

// The lines of a lock's "Locked by:" record in AMessage hold AAddress.
bool NamesAddress(const std::string& AMessage, std::uintptr_t AAddress) {
  return AMessage.find(fmt::format("\r\n{:016X}\r\n", AAddress)) != std::string::npos;
}

// Takes the write lock from a frame of its own and holds it until ARelease. AReturn gets the
// return address into its caller: a record of the holder's stack that goes past the frame
// that took the lock holds it.
[[gnu::noinline]] void HoldTheWriteLock(TLobbyBase& ALobby, TEvent& AHeld, TEvent& ARelease, std::uintptr_t& AReturn) {
  AReturn = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  TLobbyWriteLock lock(ALobby, "Holder of the write lock");
  AHeld.SetEvent();
  ARelease.WaitFor(60000);
  asm volatile("" ::: "memory");  // keeps the wait from becoming a tail call
}

class LobbyTest : public LobbyFixture {
protected:
  void SetUp() override {
    LobbyFixture::SetUp();
    GetEventFactory().RegisterBase<TTestAction>();
  }
};

// --- the lock --------------------------------------------------------------------------------

TEST_F(LobbyTest, AReaderAskingToWriteIsRefusedAtOnceEvenWithAWriterWaiting) {
  TLobbyBase& lobby = MakeLobby(1, {0});
  const TStackTrace here = CaptureStackTrace(0);
  lobby.LockReadLobby();
  TOtherThread writer([&] {
    TLobbyWriteLock lock(lobby, "Writer");
  });
  EXPECT_FALSE(writer.DoneWithin(50ms)) << "a writer waits for the reader";
  try {
    lobby.LockWriteLobby("Upgrade");
    ADD_FAILURE() << "upgraded";
  } catch (const ELobbyException& e) {
    EXPECT_TRUE(e.Message().starts_with(
        "TLocalGameLobby. Can't lock Lobby for write when before was locked for read. "))
        << e.Message();
    EXPECT_NE(e.Message().find("Locked by:"), std::string::npos) << "names where the read lock was taken";
    // The reader's stack goes on past this test to its caller.
    ASSERT_GE(here.size(), 2u);
    EXPECT_TRUE(NamesAddress(e.Message(), here[1])) << e.Message();
  }
  lobby.UnlockReadLobby();
  EXPECT_TRUE(writer.DoneWithin(30s));
}

TEST_F(LobbyTest, NestedReadsNeverWaitAndTheWriterWaitsForAllOfThem) {
  TLobbyBase& lobby = MakeLobby(1, {0});
  std::atomic<bool> writing{false};
  lobby.LockReadLobby();
  lobby.LockReadLobby();
  TOtherThread writer([&] {
    TLobbyWriteLock lock(lobby, "Writer");
    writing = true;
  });
  // Gives the writer time to take the monitor and wait for the reads; the checks hold either
  // way, and a third read that waited for it would never return.
  std::this_thread::sleep_for(50ms);
  lobby.LockReadLobby();  // a third read on the same thread
  EXPECT_FALSE(writing.load());
  lobby.UnlockReadLobby();
  lobby.UnlockReadLobby();
  EXPECT_FALSE(writer.DoneWithin(30ms)) << "one read is still open";
  lobby.UnlockReadLobby();
  EXPECT_TRUE(writer.DoneWithin(30s));
  EXPECT_TRUE(writing.load());
}

TEST_F(LobbyTest, LocksTimeOutNamingTheLastWriter) {
  TLobbyBase& lobby = MakeLobby(1, {0});
  TLobbyBase::SetLockTimeout(100);
  TEvent held, release;
  std::uintptr_t holdersCaller = 0;
  {
    TOtherThread writer([&] { HoldTheWriteLock(lobby, held, release, holdersCaller); });
    ASSERT_EQ(held.WaitFor(30000), TWaitResult::wrSignaled);
    for (const bool write : {false, true}) {
      try {
        if (write)
          lobby.LockWriteLobby("Second writer");
        else
          lobby.LockReadLobby();
        ADD_FAILURE() << "locked";
      } catch (const ELobbyException& e) {
        const std::string expected =
            write ? "TLocalGameLobby. Can't lock Lobby for write. " : "TLocalGameLobby. Can't lock Lobby for read. ";
        EXPECT_TRUE(e.Message().starts_with(expected)) << e.Message();
        EXPECT_TRUE(e.Message().ends_with("\r\nHolder of the write lock")) << e.Message();
        EXPECT_TRUE(NamesAddress(e.Message(), holdersCaller)) << "the holder's stack: " << e.Message();
      }
    }
    release.SetEvent();
  }
  // A writer that waits in vain for a reader gives the monitor back.
  TEvent reading, done;
  TOtherThread reader([&] {
    TLobbyReadLock lock(lobby);
    reading.SetEvent();
    done.WaitFor(60000);
  });
  ASSERT_EQ(reading.WaitFor(30000), TWaitResult::wrSignaled);
  EXPECT_THROW(lobby.LockWriteLobby("Impatient"), ELobbyException);
  done.SetEvent();
  ASSERT_TRUE(reader.DoneWithin(30s));
  TLobbyBase::SetLockTimeout(5000);
  TLobbyWriteLock lock(lobby, "After");
}

TEST_F(LobbyTest, TheWriterMayWriteAgainAndReadButMustCloseItsReadsFirst) {
  TLobbyBase& lobby = MakeLobby(1, {0});
  lobby.LockWriteLobby("Outer");
  lobby.LockWriteLobby("Inner");
  lobby.LockReadLobby();
  try {
    lobby.UnlockWriteLobby();
    ADD_FAILURE() << "unlocked with a read open";
  } catch (const EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().starts_with("Есть неоконченные блокировки чтения внутри блокировки записи!"));
  }
  lobby.UnlockReadLobby();
  lobby.UnlockWriteLobby();
  lobby.UnlockWriteLobby();
  TOtherThread other([&] { TLobbyReadLock lock(lobby); });
  EXPECT_TRUE(other.DoneWithin(30s)) << "the lock is free again";
}

// --- the random generator --------------------------------------------------------------------

TEST_F(LobbyTest, TheRandomGeneratorDrawsTheSameNumbersFromTheSameSeed) {
  TLobbyBase& lobby = MakeLobby(1, {0});
  struct TCase {
    std::int32_t Seed, Range, Result, NextSeed;
  };
  for (const TCase& c : std::vector<TCase>{
           {0, 100, 0, 1},
           {1, 100, 3, 134775814},
           {0, 0, 0, 1},  // a range of 0 gives 0 and still advances
           {134775814, 2147483647, 1849087502, -596792289},
           {-1, 6, 5, -134775812},
       }) {
    lobby.SetRandomSeed(c.Seed);
    EXPECT_EQ(lobby.Random(c.Range), c.Result) << "seed " << c.Seed << " range " << c.Range;
    EXPECT_EQ(lobby.RandomSeed(), c.NextSeed) << "seed " << c.Seed;
  }
  lobby.SetRandomSeed(7);
  EXPECT_THROW(lobby.Random(-1), ERangeError);
  EXPECT_EQ(lobby.RandomSeed(), 7) << "a refused range draws nothing";
}

// --- slots and the active player -------------------------------------------------------------

TEST_F(LobbyTest, SlotsAreWalkedByWhetherTheyTakePart) {
  TLobbyBase& lobby = MakeLobby(4, {-2, 1, -1, 0});
  BeginNewGame();
  EXPECT_EQ(lobby.GetFirstPlayer(), 1) << "the spectator takes no part";
  EXPECT_EQ(lobby.GetNextPlayer(1), 3) << "nor does a slot without fraction";
  EXPECT_EQ(lobby.GetNextPlayer(3), 4) << "past the last: the slot count";
  EXPECT_EQ(lobby.GetPlayerByFraction(0), 3);
  EXPECT_EQ(lobby.GetPlayerByFraction(2), -1);
  EXPECT_TRUE(lobby.IsActivePlayerFraction(1));
  EXPECT_FALSE(lobby.IsActivePlayerFraction(2)) << "a computer fraction";
  EXPECT_FALSE(lobby.IsActivePlayerFraction(-2));
  EXPECT_FALSE(lobby.TrySetPlayerFraction(2, 2)) << "the game has started";
  EXPECT_TRUE(lobby.IsHotseat());
  EXPECT_TRUE(lobby.NeedShowStepBegin());
  // The first slot that plays has the turn.
  EXPECT_EQ(Game().CurrentFraction(), 1);
  EXPECT_EQ(lobby.ActivePlayerIndex(), 1);
  // Once no slot holds a living fraction there is no first player, rather than slot 0.
  {
    TLobbyWriteLock lock(lobby, "Every slot's fraction falls");
    for (const std::int32_t fraction : {0, 1})
      while (Game().GetFractionData(fraction)->ZonesCount() > 0)
        Game().GetFractionData(fraction)->Zone(0)->SetOwner(Game().GetFractionData(3));
    Game().ActualizeLiveStatuses();
  }
  EXPECT_EQ(lobby.GetFirstPlayer(), -1);
}

TEST_F(LobbyTest, AFractionIsGivenToOneSlotOnlyBeforeTheGameStarts) {
  TLobbyBase& lobby = MakeLobby(2, {});
  EXPECT_TRUE(lobby.TrySetPlayerFraction(0, 2));
  EXPECT_FALSE(lobby.TrySetPlayerFraction(1, 2));
  EXPECT_TRUE(lobby.TrySetPlayerFraction(1, 0));
  EXPECT_EQ(lobby.PlayerFraction(0), 2);
  EXPECT_EQ(lobby.PlayerFraction(1), 0);
}

TEST_F(LobbyTest, ASpectatorHasNoFractionAndCannotAct) {
  TLobbyBase& lobby = MakeLobby(2, {0, -2});
  BeginNewGame();
  lobby.UnlockPlayer();
  EXPECT_FALSE(lobby.IsReadOnly());
  EXPECT_TRUE(lobby.IsPlayerTurn(0));
  lobby.SetActivePlayer(1);
  EXPECT_TRUE(lobby.GetActivePlayerIsJudge());
  EXPECT_EQ(lobby.GetActivePlayer(), nullptr);
  EXPECT_TRUE(lobby.IsReadOnly());
  EXPECT_FALSE(lobby.IsPlayerTurn(0));
}

TEST_F(LobbyTest, TheActivePlayersListsFollowOnlyItsFraction) {
  TLobbyBase& lobby = MakeLobby(2, {0, 1});
  BeginNewGame();
  std::vector<std::string> heard;
  struct TListener {
    std::vector<std::string>* Heard;
    void Resource(TFractionData* AFraction, TFractionResources AResource) {
      Heard->push_back(AFraction->Identificator() + " " + std::to_string(Ord(AResource)));
    }
    void Stock(TFractionData* AFraction, std::string AStock) { Heard->push_back(AFraction->Identificator() + " " + AStock); }
    void Player(TLobbyBase* ALobby) { Heard->push_back("slot " + std::to_string(ALobby->ActivePlayerIndex())); }
  } listener{&heard};
  lobby.OnActiveResourcesChanged().Subscribe(&listener, &TListener::Resource);
  lobby.OnActiveStorageChanged().Subscribe(&listener, &TListener::Stock);
  lobby.OnActivePlayerChanged().Subscribe(&listener, &TListener::Player);

  Game().GetFractionData(1)->SetResources(TFractionResources::frMoney, 5);
  Game().GetFractionData(0)->SetResources(TFractionResources::frFood, 5);
  Game().GetFractionData(0)->AddStock("scrap", 2);
  EXPECT_EQ(heard, (std::vector<std::string>{"wardens 4", "wardens scrap"}));

  // A new active slot: each of its fraction's fifteen resources, then the slot.
  heard.clear();
  lobby.SetActivePlayer(1);
  ASSERT_EQ(heard.size(), 16u);
  for (std::int32_t i = 0; i < 15; ++i) EXPECT_EQ(heard[static_cast<std::size_t>(i)], "drifters " + std::to_string(i));
  EXPECT_EQ(heard.back(), "slot 1");
  // The same slot again: only the slot.
  heard.clear();
  lobby.SetActivePlayer(1);
  EXPECT_EQ(heard, std::vector<std::string>{"slot 1"});
}

// --- events on the event thread --------------------------------------------------------------

TEST_F(LobbyTest, EventsAreStampedWithTheSeedTheDayAndOneIdentifierAfterAnother) {
  TLobbyBase& lobby = MakeLobby(1, {0});
  BeginNewGame();
  const std::int64_t before = lobby.EventIdGenerator();
  EXPECT_EQ(before, 2) << "the first day and the first start of a turn took 1 and 2";
  std::vector<TTestAction*> sent;
  for (std::int32_t i = 0; i < 3; ++i) {
    std::unique_ptr<TTestAction> action = GetEventFactory().CreateEvent<TTestAction>();
    action->Amount = i;
    sent.push_back(action.get());
    lobby.AddAndProcessEvent(std::move(action), false);  // the main thread waits all the same
    EXPECT_TRUE(sent.back()->ProcessedEvent());
  }
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i]->Id(), before + 1 + static_cast<std::int64_t>(i));
    EXPECT_EQ(sent[i]->RandomSeed(), lobby.RandomSeed());
    EXPECT_EQ(sent[i]->EventStep(), 1);
    EXPECT_EQ(sent[i]->Result, static_cast<std::int32_t>(i) + 1);
  }
}

TEST_F(LobbyTest, ReadersSeeTheTurnAndTheDayWhileTheEventThreadChangesThem) {
  TLobbyBase& lobby = MakeLobby(2, {0, 1});
  BeginNewGame();
  lobby.UnlockPlayer();
  constexpr std::int32_t kDays = 20;
  std::atomic<bool> queued{false};
  // Two turns a day, queued without waiting while the main thread reads.
  lobby.QueueTask([&] {
    for (std::int32_t day = 0; day < kDays; ++day) {
      for (std::int32_t fraction : {0, 1}) {
        auto start = GetEventFactory().CreateEvent<TFractionStartDayBase>();
        start->SetFraction(Game().GetFractionData(fraction));
        lobby.AddAndProcessEvent(std::move(start), false);
      }
      lobby.AddAndProcessEvent(GetEventFactory().CreateEvent<TNewDayStarted>(), false);
    }
    queued = true;
  });
  // Reads until the last day has begun.
  std::int32_t lastDay = 1;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (lastDay < 1 + kDays && std::chrono::steady_clock::now() < deadline) {
    lobby.IsReadOnly();
    const std::unique_ptr<TTestAction> action = GetEventFactory().CreateEvent<TTestAction>();
    EXPECT_GE(action->EventStep(), lastDay) << "the days only go on";
    lastDay = action->EventStep();
    Pump();
  }
  Settle();
  EXPECT_TRUE(queued.load());
  Pump();
  EXPECT_EQ(GetEventFactory().CreateEvent<TTestAction>()->EventStep(), 1 + kDays);
  EXPECT_EQ(Game().CurrentFraction(), 1);
  EXPECT_EQ(lobby.ActivePlayerIndex(), 1) << "the slot of the fraction whose turn it is";
  EXPECT_TRUE(lobby.IsPlayerTurn(1));
}

TEST_F(LobbyTest, TheAIActsOnlyWhenItsActionIsAllowed) {
  TLobbyBase& lobby = MakeLobby(1, {1});
  BeginNewGame();
  SetSetting("Main", "Debug", "True");
  SetSetting("Main", "GameLogPriority", "4");
  std::atomic<bool> refusedFreed{false};
  TSubmitResult refusedResult, allowedResult;
  TTestAction* allowed = nullptr;
  lobby.QueueTask([&] {
    std::unique_ptr<TTestAction> refused = GetEventFactory().CreateEvent<TTestAction>();
    refused->Refusal = "no money";
    refused->Freed = &refusedFreed;
    refusedResult = lobby.AddAIEvent(std::move(refused));
    std::unique_ptr<TTestAction> action = GetEventFactory().CreateEvent<TTestAction>();
    action->Amount = 3;
    allowed = action.get();
    allowedResult = lobby.AddAIEvent(std::move(action));
  });
  Settle();
  EXPECT_EQ(refusedResult.Outcome, TSubmitOutcome::soRefused);
  EXPECT_EQ(refusedResult.Refusal, "no money");
  EXPECT_TRUE(refusedFreed.load());
  ASSERT_EQ(allowedResult.Outcome, TSubmitOutcome::soProcessed);
  EXPECT_EQ(allowed->Result, 4);
  const std::vector<std::string> classes = HistoryClasses();
  ASSERT_EQ(classes.size(), 4u);
  EXPECT_EQ(classes[2], "TDebugEvent");
  TBaseEvent* line = History().GetEvent(2);
  EXPECT_EQ(line->LogMessage(), "Day 1. Free Drifters: The AI tried TTestAction and was refused: no money");
  EXPECT_EQ(line->Color(), 0xFFFFFF);
  EXPECT_TRUE(line->NeedAddToLog());
}

TEST_F(LobbyTest, ClearingTheEventQueueFreesItsEventsAndReleasesTheirWaiters) {
  TLobbyBase& lobby = MakeLobby(1, {0});
  BeginNewGame();
  // An event that holds the event thread until the test lets it go.
  TEvent entered, release;
  struct TBlocking : TTestAction {
    TEvent* Entered;
    TEvent* Release;
    void DoProcess() override {
      Entered->SetEvent();
      Release->WaitFor(60000);
    }
  };
  auto blocking = std::make_unique<TBlocking>();
  blocking->Entered = &entered;
  blocking->Release = &release;
  lobby.EventQueue().Add(std::move(blocking), nullptr);
  ASSERT_EQ(entered.WaitFor(30000), TWaitResult::wrSignaled);

  std::vector<std::string> closed;
  std::atomic<bool> freed[3] = {false, false, false};
  const auto make = [&](std::int32_t AIndex) {
    auto action = std::make_unique<TTestAction>();
    action->Freed = &freed[AIndex];
    return action;
  };
  const auto record = [&](std::string AName) {
    return [&closed, AName](bool AApplied) { closed.push_back(AName + (AApplied ? " applied" : " dropped")); };
  };
  lobby.EventQueue().Add(make(0), record("first"));
  // The main thread waits for the second event; while it waits, a third is queued and the
  // queue cleared.
  TThread::ForceQueue(nullptr, [&] {
    lobby.EventQueue().Add(make(2), record("third"));
    lobby.EventQueue().Clear(false);
  });
  const TSubmitResult second = lobby.AddAndProcessEvent(make(1), true);
  EXPECT_EQ(second.Outcome, TSubmitOutcome::soDiscarded) << "the waiting caller is released";
  EXPECT_EQ(closed, (std::vector<std::string>{"first dropped", "third dropped"}));
  for (const auto& flag : freed) EXPECT_TRUE(flag.load());
  release.SetEvent();
  Settle();
}

TEST_F(LobbyTest, AFailingEventReleasesTheLockAndItsCallerAndEndsTheEventThread) {
  TLobbyBase& lobby = MakeLobby(1, {0});
  BeginNewGame();
  std::unique_ptr<TTestAction> failing = GetEventFactory().CreateEvent<TTestAction>();
  failing->FailWith = "broken rule";
  TSubmitResult result;
  TOtherThread caller([&] { result = lobby.AddAndProcessEvent(std::move(failing), true); });
  ASSERT_TRUE(caller.DoneWithin(30s)) << "the waiting caller is released";
  EXPECT_EQ(result.Outcome, TSubmitOutcome::soDiscarded);
  const std::exception_ptr raised = PumpUntilRaised();
  ASSERT_TRUE(raised);
  try {
    std::rethrow_exception(raised);
  } catch (const EWrapper& e) {
    EXPECT_EQ(e.Message(), "Exception from: TEventQueue");
    const TExceptionInfo inner = DescribeException(e.InnerException());
    EXPECT_EQ(inner.ClassName, "ERangeError");
    EXPECT_EQ(inner.Message, "broken rule");
  }
  // The failed event was freed, never appended.
  EXPECT_EQ(HistoryClasses().size(), 2u);
  // The write lock is free again, and later events are dropped without leaving anyone waiting.
  { TLobbyWriteLock lock(lobby, "After the failure"); }
  std::atomic<bool> freed{false};
  auto later = std::make_unique<TTestAction>();
  later->Freed = &freed;
  EXPECT_EQ(lobby.AddAndProcessEvent(std::move(later), true).Outcome, TSubmitOutcome::soDiscarded);
  EXPECT_TRUE(freed.load());
  EXPECT_EQ(HistoryClasses().size(), 2u);
}

// --- how a submit ends ----------------------------------------------------------------------

// An event that holds the event thread until *Until is set, so what is queued behind it stays
// queued until then. It holds it before it is applied, without the write lock, so others may
// read meanwhile.
struct THoldingEvent : TTestAction {
  TEvent* Entered = nullptr;
  std::atomic<bool>* Until = nullptr;
  void PostProcess() override {
    Entered->SetEvent();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!Until->load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  }
};

enum class TMeanwhile { mwNothing, mwClose, mwClear };

struct TSubmitCase {
  const char* Name;
  bool ByAI;             // AddAIEvent, else AddAndProcessEvent waiting
  const char* Refusal;   // what the action's check answers
  TMeanwhile Meanwhile;  // what happens while the caller waits
  TSubmitOutcome Outcome;
};

class SubmitTest : public LobbyTest, public testing::WithParamInterface<TSubmitCase> {};

TEST_P(SubmitTest, TheCallerLearnsHowItsEventEnded) {
  const TSubmitCase& c = GetParam();
  TLobbyBase& lobby = MakeLobby(1, {0});
  BeginNewGame();
  const std::int32_t before = History().GetCount();
  std::atomic<bool> freed{false};
  auto action = GetEventFactory().CreateEvent<TTestAction>();
  action->Amount = 6;
  action->Refusal = c.Refusal;
  action->Freed = &freed;
  TTestAction* sent = action.get();
  TEvent entered;  // outlives the event thread's signal
  if (c.Meanwhile != TMeanwhile::mwNothing) {
    // The event thread is held until the action has gone, so the close or the clear finds it
    // queued; both run on the main thread while it waits for the action.
    auto holding = std::make_unique<THoldingEvent>();
    holding->Entered = &entered;
    holding->Until = &freed;
    lobby.EventQueue().Add(std::move(holding), nullptr);
    ASSERT_EQ(entered.WaitFor(30000), TWaitResult::wrSignaled);
    TThread::ForceQueue(nullptr, [&lobby, meanwhile = c.Meanwhile] {
      if (meanwhile == TMeanwhile::mwClose)
        lobby.Close();
      else
        lobby.EventQueue().Clear(false);
    });
  }
  const TSubmitResult result =
      c.ByAI ? lobby.AddAIEvent(std::move(action)) : lobby.AddAndProcessEvent(std::move(action), true);
  Settle();
  EXPECT_EQ(result.Outcome, c.Outcome);
  EXPECT_EQ(result.Refusal, c.Outcome == TSubmitOutcome::soRefused ? c.Refusal : "");
  EXPECT_EQ(static_cast<bool>(result), c.Outcome == TSubmitOutcome::soProcessed);
  if (result) {
    // Only a processed event is there to be read.
    EXPECT_EQ(sent->Result, 7);
    EXPECT_EQ(History().GetEvent(History().GetCount() - 1), sent);
    // The history frees it after this test's flag has gone.
    sent->Freed = nullptr;
  } else {
    EXPECT_TRUE(freed.load()) << "a dropped event is freed";
  }
  const std::int32_t kept = c.Outcome == TSubmitOutcome::soProcessed ? 1 : c.Outcome == TSubmitOutcome::soRefused;
  EXPECT_EQ(History().GetCount() - before, kept + (c.Meanwhile != TMeanwhile::mwNothing))
      << "the event kept, the refusal's debug line or the holding event";
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SubmitTest,
    testing::Values(
        TSubmitCase{"Processed", false, "", TMeanwhile::mwNothing, TSubmitOutcome::soProcessed},
        TSubmitCase{"TheAIsActionProcessed", true, "", TMeanwhile::mwNothing, TSubmitOutcome::soProcessed},
        TSubmitCase{"TheAIsActionRefusedWithItsReasons", true, "no money\rno food", TMeanwhile::mwNothing,
                    TSubmitOutcome::soRefused},
        TSubmitCase{"DiscardedOnClose", false, "", TMeanwhile::mwClose, TSubmitOutcome::soDiscarded},
        TSubmitCase{"TheAIsActionDiscardedOnClose", true, "", TMeanwhile::mwClose, TSubmitOutcome::soDiscarded},
        TSubmitCase{"DiscardedOnClear", false, "", TMeanwhile::mwClear, TSubmitOutcome::soDiscarded}),
    [](const testing::TestParamInfo<TSubmitCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(LobbyTest, AnEventQueuedWithoutWaitingIsOnlyHandedOver) {
  TLobbyBase& lobby = MakeLobby(1, {0});
  BeginNewGame();
  TSubmitResult result;
  lobby.QueueTask([&] { result = lobby.AddAndProcessEvent(GetEventFactory().CreateEvent<TTestAction>(), false); });
  Settle();
  EXPECT_EQ(result.Outcome, TSubmitOutcome::soQueued);
  EXPECT_FALSE(result);
  EXPECT_EQ(HistoryClasses().back(), "TTestAction") << "and applied later all the same";
}

TEST_F(LobbyTest, AThreadHoldingTheLobbysLockMayNotWaitForAnEvent) {
  TLobbyBase& lobby = MakeLobby(1, {0});
  BeginNewGame();
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write ? "write lock" : "read lock");
    std::atomic<bool> freed{false};
    auto action = GetEventFactory().CreateEvent<TTestAction>();
    action->Freed = &freed;
    std::string refused;
    try {
      if (write) {
        TLobbyWriteLock lock(lobby, "Holder");
        lobby.AddAndProcessEvent(std::move(action), true);
      } else {
        TLobbyReadLock lock(lobby);
        lobby.AddAndProcessEvent(std::move(action), true);
      }
    } catch (const EAssertionFailed& e) {
      refused = e.Message();
    }
    EXPECT_TRUE(refused.starts_with("Waiting for an event while holding the lobby's lock")) << refused;
    EXPECT_TRUE(freed.load());
  }
  EXPECT_EQ(HistoryClasses().size(), 2u) << "nothing was queued";
}

// --- no screen work under the write lock ----------------------------------------------------

TEST_F(LobbyTest, BeginningRunsTheScreensStepsWithoutTheWriteLockInTheirOrder) {
  TLobbyBase& lobby = MakeLobby(1, {0});
  std::vector<std::string> steps;
  std::mutex stepsLock;
  const auto step = [&](const char* AName) {
    return [&, AName] {
      std::lock_guard guard(stepsLock);
      steps.push_back(std::string(AName) + (lobby.IsWriteLockedByCurrentThread() ? " under the lock" : ""));
    };
  };
  TGlobal::SetShowLoadingScreen(step("loading screen"));
  TGlobal::SetPrepareInterfaceBeginGame(step("prepare"));
  TGlobal::SetPrepareInterfaceGlobalMap(step("map"));
  TGlobal::SetInitInterfaceBeginGame(step("init"));
  BeginNewGame();
  EXPECT_EQ(steps, (std::vector<std::string>{"loading screen", "prepare", "map", "init"}));
}

// A subscriber of the active player that reads the lobby, while the screen's preparation
// waits for the main thread: had the change been announced under the write lock, the main
// thread would wait for the lock in the subscriber and the beginning for the main thread.
TEST_F(LobbyTest, ASubscriberOfTheActivePlayerMayReadTheLobbyWhileTheGameBegins) {
  TLobbyBase& lobby = MakeLobby(1, {0});
  TLobbyBase::SetLockTimeout(20000);  // a deadlock fails the test instead of hanging it
  struct TReader {
    std::vector<std::int32_t> Seen;
    void Player(TLobbyBase* ALobby) {
      TLobbyReadLock lock(*ALobby);
      Seen.push_back(ALobby->ActivePlayerIndex());
    }
  } reader;
  lobby.OnActivePlayerChanged().Subscribe(&reader, &TReader::Player);
  TGlobal::SetPrepareInterfaceBeginGame([] { TThread::Synchronize([] {}); });
  BeginNewGame();
  EXPECT_EQ(reader.Seen, std::vector<std::int32_t>{0});
}

// The main thread asks for the write lock while the task thread holds it to begin the game,
// and the screen's preparation then waits for the main thread.
TEST_F(LobbyTest, AMainThreadWaitingForTheWriteLockWhileTheGameBeginsIsServed) {
  struct TAskingLobby : TLocalGameLobby {
    using TLocalGameLobby::TLocalGameLobby;
    void InternalBeginGame() override {
      TLocalGameLobby::InternalBeginGame();
      TThread::Queue(nullptr, [this] {
        TLobbyWriteLock lock(*this, "The main thread");
        Served = true;
      });
    }
    bool Served = false;
  };
  auto* lobby = new TAskingLobby(1);
  InstallLobby(lobby, {0});
  TLobbyBase::SetLockTimeout(20000);  // a deadlock fails the test instead of hanging it
  TGlobal::SetPrepareInterfaceBeginGame([] { TThread::Synchronize([] {}); });
  BeginNewGame();
  EXPECT_TRUE(lobby->Served);
}

TEST_F(LobbyTest, ClosingDropsQueuedTasksClearsTheListsAndTellsItsOwner) {
  TLobbyBase& lobby = MakeLobby(1, {0});
  BeginNewGame();
  bool closing = false;
  lobby.SetOnClosingLobby([&](TLobbyBase* ASender) { closing = ASender == &lobby; });
  struct TListener {
    void Player(TLobbyBase*) { ++Count; }
    int Count = 0;
  } listener;
  lobby.OnActivePlayerChanged().Subscribe(&listener, &TListener::Player);
  TEvent running;
  std::atomic<bool> finished{false}, queuedRan{false};
  // The running task goes on until the lobby is closing, so Close has to wait for it.
  lobby.QueueTask([&] {
    running.SetEvent();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!lobby.Destroing() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    finished = true;
  });
  lobby.QueueTask([&] { queuedRan = true; });
  ASSERT_EQ(running.WaitFor(30000), TWaitResult::wrSignaled);
  lobby.Close();  // waits for the running task, drops the queued one
  EXPECT_TRUE(finished.load()) << "Close returned before the running task had ended";
  EXPECT_TRUE(closing);
  lobby.SetActivePlayer(0);
  EXPECT_EQ(listener.Count, 0) << "the lists were cleared";
  EXPECT_FALSE(lobby.Destroing()) << "a closed lobby takes work again";
  lobby.QueueTask([] {});
  Settle();
  EXPECT_FALSE(queuedRan.load());
  lobby.SetOnClosingLobby(nullptr);  // destroying the lobby closes it again
}

// A lobby that says when it is freed.
class TWatchedLobby final : public TLocalGameLobby {
public:
  explicit TWatchedLobby(std::atomic<bool>& AGone) : TLocalGameLobby(1), FGone(AGone) {}
  ~TWatchedLobby() override { FGone = true; }

private:
  std::atomic<bool>& FGone;
};

// While a close waits for the running task it serves the main thread's calls: one of them may
// ask for the close again (a lost connection's) and put another lobby in its place (the screens
// the close tells): the close runs once, the lobby goes only once its close has returned, and
// its going leaves the successor's scenario chosen.
TEST_F(LobbyTest, ACloseRunsOnceAndALobbyLetGoOfDuringItGoesOnceItReturns) {
  std::atomic<bool> gone{false};
  auto* lobby = new TWatchedLobby(gone);
  InstallLobby(lobby, {0});
  int closings = 0;
  lobby->SetOnClosingLobby([&closings](TLobbyBase*) { ++closings; });
  std::atomic<bool> served{false};
  bool goneInside = true;
  TEvent running;
  lobby->QueueTask([&] {
    running.SetEvent();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!lobby->Destroing() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    TThread::Queue(nullptr, [&] {
      served = true;
      lobby->Close();
      TGameEngine::SetLobby(TLobbyPtr(new TLocalGameLobby(1)));
      goneInside = gone.load();
    });
    while (!served && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  });
  ASSERT_EQ(running.WaitFor(30000), TWaitResult::wrSignaled);
  const std::string chosen = TGameEngine::GetCampaign();
  {
    TFreezeWatchdog watchdog(60s, "the close of a lobby let go of while it closes");
    lobby->Close();
  }
  EXPECT_TRUE(served.load());
  EXPECT_FALSE(goneInside) << "freed inside its own close";
  EXPECT_TRUE(gone.load()) << "kept after its close returned";
  EXPECT_EQ(closings, 1);
  EXPECT_NE(TGameEngine::Lobby(), nullptr);
  EXPECT_EQ(TGameEngine::GetCampaign(), chosen);
  EXPECT_NE(chosen, std::string(1, '\0'));
}

TEST(LobbySecretKeyTest, APasswordIsCutToSixteenBytesWhereACharacterBegins) {
  const struct {
    std::string Typed;
    std::string Kept;
  } cases[] = {
      {"abc", "abc"},
      {"", ""},
      {"0123456789abcdefXYZ", "0123456789abcdef"},
      {"пароль-пароль", "пароль-п"},  // 25 bytes; the 16th is the first half of a letter
      {"0123456789abcde\xD0\xB6", "0123456789abcde"},  // so is it here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TLobbyBase::CutSecretKey(c.Typed), c.Kept) << c.Typed;
    EXPECT_EQ(TLobbyBase::CutSecretKey(TLobbyBase::CutSecretKey(c.Typed)), c.Kept) << "cutting twice changes nothing";
  }
}

}  // namespace

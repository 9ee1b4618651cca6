// The generic worker: order, clearing, pausing, waiting for an empty queue, and errors that
// reach the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UnitsGameLogic/ThreadWithQueue.h"
#include "core/SysUtils.h"
#include "core/Threads.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

// One item: a name to record and an optional action run while it is processed.
struct TQueueTestItem {
  std::string Name;
  // May be empty: the tests pass nullptr for items that just need to be recorded, and ProcessValue
  // tests it before the call.
  std::function<void()> Action;
};

// Records what it processed and what was cleared, in order. Outside the anonymous namespace,
// so its class name reads as the lobby workers' do.
class TQueueTestWorker final : public TThreadWithQueue<TQueueTestItem> {
public:
  TQueueTestWorker() { Start(); }
  // Stops the worker here rather than leaving it to the base destructor, because ProcessValue and
  // ClearAction use this class's lock and lists, which are gone by the time the base is destroyed.
  ~TQueueTestWorker() override { StopWorker(); }

  std::vector<std::string> Processed() const {
    std::lock_guard lock(FLock);
    return FProcessed;
  }
  std::vector<std::string> Cleared() const {
    std::lock_guard lock(FLock);
    return FCleared;
  }

protected:
  void ProcessValue(TQueueTestItem& AValue) override {
    // Runs before the lock is taken, so a test can call Processed() while an item is blocked. A
    // name is recorded after its action has returned; an action that throws leaves no name.
    if (AValue.Action) AValue.Action();
    std::lock_guard lock(FLock);
    FProcessed.push_back(AValue.Name);
  }
  void ClearAction(TQueueTestItem& AItem) override {
    std::lock_guard lock(FLock);
    FCleared.push_back(AItem.Name);
  }

private:
  // Guards both lists, which the worker fills while the test thread reads; mutable so that the
  // const getters can lock it and return copies.
  mutable std::mutex FLock;
  std::vector<std::string> FProcessed;
  std::vector<std::string> FCleared;
};

namespace {

// The text of a failed developer check, without its source file and line.
std::string AssertionText(const std::function<void()>& ACall) {
  try {
    ACall();
  } catch (const EAssertionFailed& e) {
    // Cuts at the first " ("; if there is none, find gives npos and substr keeps the whole text.
    return e.Message().substr(0, e.Message().find(" ("));
  }
  return "<no assertion>";
}

// Blocks an item until the test lets it go.
struct TGate {
  TEvent Entered{true, false};
  TEvent Release{true, false};
  std::function<void()> Hold() {
    // Captures the gate by pointer, so the gate must outlive the item. The tests set Release and
    // see the item finish before they return.
    return [this] {
      Entered.SetEvent();
      Release.WaitFor();
    };
  }
};

// Runs AProc on a thread of its own and reports whether it returned within ATimeout.
bool ReturnsWithin(std::function<void()> AProc, std::chrono::milliseconds ATimeout, std::thread& AThread,
                   std::shared_ptr<std::atomic<bool>> ADone) {
  // The thread is handed back through AThread and the caller must join it: a timeout doesn't stop
  // AProc, which still refers to the caller's locals, and destroying a joinable thread terminates
  // the program.
  AThread = std::thread([AProc = std::move(AProc), ADone] {
    AProc();
    ADone->store(true);
  });
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  while (!ADone->load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  return ADone->load();
}

// Polls until APredicate holds. The predicate runs at least once and may run many times, which the
// error test relies on to keep synchronizing.
template <class TPredicate>
bool Eventually(TPredicate APredicate, std::chrono::milliseconds ATimeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  while (!APredicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST(ThreadWithQueue, ProcessesItemsOneAtATimeInQueueOrder) {
  TQueueTestWorker worker;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (const char* name : {"a", "b", "c", "d"})
    worker.Enqueue({name, [&] {
                      // fetch_add returns the count before the increment, so an item that starts
                      // while another is inside sees 1 instead of 0.
                      if (running.fetch_add(1) != 0) overlapped = true;
                      std::this_thread::sleep_for(2ms);
                      running.fetch_sub(1);
                    }});
  ASSERT_TRUE(Eventually([&] { return worker.Processed().size() == 4; }));
  // Names are recorded after their actions, so with four of them present no action is still
  // touching the local counters.
  EXPECT_EQ(worker.Processed(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_FALSE(overlapped);
  EXPECT_TRUE(worker.Cleared().empty());
}

TEST(ThreadWithQueue, ClearingRemovesQueuedItemsInOrderAndWaitsForTheRunningOne) {
  TQueueTestWorker worker;
  TGate gate;
  worker.Enqueue({"long", gate.Hold()});
  // Makes sure "long" is already running; were it still queued, Clear would remove it along with
  // x, y and z.
  ASSERT_EQ(gate.Entered.WaitFor(5000), TWaitResult::wrSignaled);
  for (const char* name : {"x", "y", "z"}) worker.Enqueue({name, nullptr});

  std::thread clearer;
  auto done = std::make_shared<std::atomic<bool>>(false);
  EXPECT_FALSE(ReturnsWithin([&] { worker.Clear(true); }, 150ms, clearer, done)) << "returned during the long item";
  // The clearer removes before it waits; on a busy machine it may only now get there.
  EXPECT_TRUE(Eventually([&] { return worker.Cleared().size() == 3; }));
  EXPECT_EQ(worker.Cleared(), (std::vector<std::string>{"x", "y", "z"}));
  // The gate is still closed here, so the three removals happened while Clear was waiting for
  // "long".
  EXPECT_FALSE(done->load()) << "returned during the long item";
  gate.Release.SetEvent();
  clearer.join();
  EXPECT_TRUE(done->load());
  EXPECT_EQ(worker.Processed(), std::vector<std::string>{"long"});

  // Clearing without waiting returns at once, also with nothing queued.
  worker.Clear(false);
  // The worker still accepts work after both clears: "long" and "after" make the two processed
  // names.
  worker.Enqueue({"after", nullptr});
  ASSERT_TRUE(Eventually([&] { return worker.Processed().size() == 2; }));
}

TEST(ThreadWithQueue, PausingWaitsForTheRunningItemAndHoldsTheRest) {
  TQueueTestWorker worker;
  TGate gate;
  worker.Enqueue({"running", gate.Hold()});
  ASSERT_EQ(gate.Entered.WaitFor(5000), TWaitResult::wrSignaled);
  // Queued while "running" is inside its gate, so it is the next item the worker would take if the
  // pause didn't hold.
  worker.Enqueue({"held", nullptr});

  std::thread pauser;
  auto done = std::make_shared<std::atomic<bool>>(false);
  EXPECT_FALSE(ReturnsWithin([&] { worker.SetPaused(true); }, 150ms, pauser, done));
  gate.Release.SetEvent();
  pauser.join();
  EXPECT_TRUE(worker.Paused());
  std::this_thread::sleep_for(250ms);  // more than two idle steps
  EXPECT_EQ(worker.Processed(), std::vector<std::string>{"running"});

  worker.SetPaused(false);
  ASSERT_TRUE(Eventually([&] { return worker.Processed().size() == 2; }));
  EXPECT_EQ(worker.Processed().back(), "held");
}

TEST(ThreadWithQueue, EachReasonLetsGoOnlyOfItsOwnHolds) {
  // Each step changes one hold; the worker stays held until the last one goes.
  struct TStep {
    const char* Name;
    std::function<void(TQueueTestWorker&)> Change;
    bool Held;
  };
  // The received event is counted: two holds need two releases. The awaited player is a flag: set
  // twice, it goes with one false. The false for the pause touches neither. Going down the list,
  // the received-event count runs 1, 2, 2, 2, 2, 2, 1, 0, and the worker runs again at 0.
  const TStep steps[] = {
      {"a received event holds", [](TQueueTestWorker& AWorker) { AWorker.Hold(THold::hReceivedEvent); }, true},
      {"a nested hold of the same reason", [](TQueueTestWorker& AWorker) { AWorker.Hold(THold::hReceivedEvent); }, true},
      {"an awaited player", [](TQueueTestWorker& AWorker) { AWorker.SetHeld(THold::hAwaitedPlayer, true); }, true},
      {"the awaited player's flag set again", [](TQueueTestWorker& AWorker) { AWorker.SetHeld(THold::hAwaitedPlayer, true); }, true},
      {"nobody awaited any more", [](TQueueTestWorker& AWorker) { AWorker.SetHeld(THold::hAwaitedPlayer, false); }, true},
      {"a resume that never paused", [](TQueueTestWorker& AWorker) { AWorker.SetPaused(false); }, true},
      {"the inner hold ends", [](TQueueTestWorker& AWorker) { AWorker.Release(THold::hReceivedEvent); }, true},
      {"the outer hold ends", [](TQueueTestWorker& AWorker) { AWorker.Release(THold::hReceivedEvent); }, false},
  };
  TQueueTestWorker worker;
  for (const TStep& step : steps) {
    step.Change(worker);
    // Queued after the change, so each item arrives at a held worker. Seven of the eight steps
    // hold, hence the seven names awaited below.
    if (step.Held) worker.Enqueue({step.Name, nullptr});
    EXPECT_EQ(worker.Paused(), step.Held) << step.Name;
  }
  EXPECT_FALSE(worker.Held(THold::hAwaitedPlayer));
  ASSERT_TRUE(Eventually([&] { return worker.Processed().size() == 7; }));
  EXPECT_EQ(worker.Processed().front(), "a received event holds");
  // No step took this reason, so releasing it must fail the check even though other reasons were
  // held before.
  EXPECT_EQ(AssertionText([&] { worker.Release(THold::hReconnection); }), "A hold released that was never taken");
}

TEST(ThreadWithQueue, TheWorkerAndTheMainThreadMayNotWaitOnTheQueue) {
  TQueueTestWorker worker;
  std::vector<std::string> messages;
  std::mutex lock;
  const auto record = [&](std::function<void()> ACall) {
    // ACall is copied because the parameter ends when record returns, while the item runs later.
    // AssertionText catches the failed check inside the item, so it doesn't end the worker and the
    // next item still runs.
    return [&, ACall] {
      const std::string text = AssertionText(ACall);
      std::lock_guard guard(lock);
      messages.push_back(text);
    };
  };
  worker.Enqueue({"pause", record([&] { worker.SetPaused(true); })});
  worker.Enqueue({"wait", record([&] { worker.WaitIsEmpty(); })});
  worker.Enqueue({"clear", record([&] { worker.Clear(true); })});
  ASSERT_TRUE(Eventually([&] { return worker.Processed().size() == 3; }));
  EXPECT_EQ(AssertionText([&] { worker.WaitIsEmpty(); }), "Нельзя ожидать очистки внутри UI потока");
  // Read without the lock: all three names are recorded by now, so the worker has finished
  // appending.
  EXPECT_EQ(messages, (std::vector<std::string>{"Нельзя останавливать обработку внутри самого потока",
                                                "Нельзя ожидать очистки внутри самого потока",
                                                "Нельзя ожидать очистки внутри самого потока"}));
}

TEST(ThreadWithQueue, WaitIsEmptyReturnsOnceTheLastItemHasFinished) {
  TQueueTestWorker worker;
  TGate gate;
  worker.Enqueue({"first", nullptr});
  worker.Enqueue({"last", gate.Hold()});
  std::thread waiter;
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The wait needs a thread of its own, since the main thread is refused, as the test above shows.
  EXPECT_FALSE(ReturnsWithin([&] { worker.WaitIsEmpty(); }, 250ms, waiter, done));
  // From here "last" has left the queue and is running, so the next check covers an empty queue
  // with an unfinished item.
  EXPECT_EQ(gate.Entered.WaitFor(10000), TWaitResult::wrSignaled);
  EXPECT_FALSE(done->load()) << "returned while the last item runs";
  gate.Release.SetEvent();
  waiter.join();
  EXPECT_EQ(worker.Processed(), (std::vector<std::string>{"first", "last"}));
}

TEST(ThreadWithQueue, AnErrorEndsTheWorkerAndReachesTheMainThreadWrapped) {
  TQueueTestWorker worker;
  TGate gate;
  // Keeps the worker busy until "fails" and "behind" are both queued, so the error is certain to
  // find an item behind it.
  worker.Enqueue({"blocked", gate.Hold()});
  ASSERT_EQ(gate.Entered.WaitFor(5000), TWaitResult::wrSignaled);
  worker.Enqueue({"fails", [] { throw ERangeError(); }});
  worker.Enqueue({"behind", nullptr});
  EXPECT_FALSE(worker.Failed());
  gate.Release.SetEvent();

  std::exception_ptr raised;
  ASSERT_TRUE(Eventually([&] {
    try {
      // Raises the worker's error here, on the main thread. It is kept as a pointer so that the
      // polling can end and the wrapper be examined afterwards.
      TThread::CheckSynchronize(10);
    } catch (...) {
      raised = std::current_exception();
    }
    return raised != nullptr;
  }));
  try {
    std::rethrow_exception(raised);
  } catch (const EWrapper& e) {
    EXPECT_EQ(e.Message(), "Exception from: TQueueTestWorker");
    ASSERT_TRUE(e.InnerException());
    EXPECT_EQ(DescribeException(e.InnerException()).ClassName, "ERangeError");
  }
  // Nothing is left waiting on a worker that has ended: what was behind the error and what
  // comes later are removed at once.
  EXPECT_TRUE(worker.Failed());
  // "fails" is in neither list: its action threw before the name was recorded, and it was no
  // longer queued when the rest was cleared.
  EXPECT_EQ(worker.Processed(), std::vector<std::string>{"blocked"});
  EXPECT_EQ(worker.Cleared(), std::vector<std::string>{"behind"});
  worker.Enqueue({"later", nullptr});
  // Checked without polling, because Enqueue on an ended worker clears the item before it returns.
  EXPECT_EQ(worker.Cleared(), (std::vector<std::string>{"behind", "later"}));
}

}  // namespace

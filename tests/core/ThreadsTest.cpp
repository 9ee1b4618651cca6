#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/SysUtils.h"
#include "core/Threads.h"

namespace {

using namespace std::chrono_literals;

// Drains whatever an earlier test may have left queued.
struct DispatcherTest : testing::Test {
  void SetUp() override {
    while (TThread::CheckSynchronize(0)) {
    }
  }
};

TEST_F(DispatcherTest, QueueOnMainThreadRunsInline) {
  bool ran = false;
  TThread::Queue(nullptr, [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(TThread::QueuedCount(), 0u);
}

TEST_F(DispatcherTest, WorkersQueueInFifoOrder) {
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) TThread::Queue(nullptr, [&order, i] { order.push_back(i); });
  });
  worker.join();
  while (TThread::CheckSynchronize(0)) {
  }
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(DispatcherTest, QueuedAndSynchronizedCallsShareOneOrder) {
  std::vector<std::string> order;
  TEvent queued;
  std::thread worker([&] {
    TThread::Queue(nullptr, [&] { order.push_back("queued"); });
    queued.SetEvent();
    TThread::Synchronize([&] { order.push_back("synchronized"); });
    order.push_back("worker after");  // the main thread is blocked in WaitPumping below
  });
  TEvent done;
  std::thread watcher([&] {
    worker.join();
    done.SetEvent();
  });
  EXPECT_EQ(TThread::WaitPumping(done, 5000), TWaitResult::wrSignaled);
  watcher.join();
  EXPECT_EQ(order, (std::vector<std::string>{"queued", "synchronized", "worker after"}));
}

TEST_F(DispatcherTest, SynchronizeRaisesTheErrorInTheCaller) {
  std::atomic<bool> caught{false};
  TEvent done;
  std::thread worker([&] {
    try {
      TThread::Synchronize([] { throw EInvalidOperation("on main"); });
    } catch (const EInvalidOperation& e) {
      caught = e.Message() == "on main";
    }
    done.SetEvent();
  });
  EXPECT_EQ(TThread::WaitPumping(done, 5000), TWaitResult::wrSignaled);
  worker.join();
  EXPECT_TRUE(caught);
}

TEST_F(DispatcherTest, RemoveQueuedEventsDropsOnlyTheTiedCalls) {
  int owner = 0, other = 0;
  std::vector<int> ran;
  std::thread worker([&] {
    TThread::Queue(&owner, [&] { ran.push_back(1); });
    TThread::Queue(&other, [&] { ran.push_back(2); });
    TThread::Queue(nullptr, [&] { ran.push_back(3); });
  });
  worker.join();
  TThread::RemoveQueuedEvents(&owner);
  TThread::RemoveQueuedEvents(nullptr);  // ties to nothing: removes nothing
  while (TThread::CheckSynchronize(0)) {
  }
  EXPECT_EQ(ran, (std::vector<int>{2, 3}));
}

TEST_F(DispatcherTest, RemovedCallMayUseTheDispatcherAsItGoes) {
  // What a removed call holds may reach the dispatcher as it is destroyed (an object that
  // drops its own queued calls, or queues news of its end).
  struct TCase {
    const char* Name;
    std::function<void()> OnDestroy;
    std::size_t Left;  // calls queued afterwards
  };
  int other = 0;
  const TCase cases[] = {
      {"removes", [&other] { TThread::RemoveQueuedEvents(&other); }, 0},
      {"queues", [] { TThread::ForceQueue(nullptr, [] {}); }, 1},
  };
  struct THolder {
    explicit THolder(std::function<void()> AOnDestroy) : OnDestroy(std::move(AOnDestroy)) {}
    ~THolder() { OnDestroy(); }
    std::function<void()> OnDestroy;
  };
  for (const TCase& c : cases) {
    int tie = 0;
    TThread::ForceQueue(&tie, [holder = std::make_shared<THolder>(c.OnDestroy)] {});
    // Removed on a worker, so that a remover that hangs cannot hang the test with it.
    auto done = std::make_shared<TEvent>();
    std::thread remover([&tie, done] {
      TThread::RemoveQueuedEvents(&tie);
      done->SetEvent();
    });
    if (done->WaitFor(10000) != TWaitResult::wrSignaled) {
      ADD_FAILURE() << c.Name << ": the removal never returned";
      // The dispatcher's lock stays taken for ever: no later test could run.
      std::fflush(nullptr);
      std::_Exit(1);
    }
    remover.join();
    EXPECT_EQ(TThread::QueuedCount(), c.Left) << c.Name;
    while (TThread::CheckSynchronize(0)) {
    }
  }
}

// A thread that queues a call tied to itself and is destroyed before the main thread pumps.
class TQueuingThread : public TThread {
public:
  explicit TQueuingThread(std::atomic<int>& ACounter) : FCounter(ACounter) {}
  ~TQueuingThread() override { StopThread(); }

protected:
  void Execute() override {
    Queue([this] { ++FCounter; });
  }

private:
  std::atomic<int>& FCounter;
};

TEST_F(DispatcherTest, CallTiedToDestroyedThreadNeverRuns) {
  std::atomic<int> counter{0};
  {
    TQueuingThread thread(counter);
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(TThread::QueuedCount(), 1u);
  }
  while (TThread::CheckSynchronize(0)) {
  }
  EXPECT_EQ(counter, 0);
}

TEST_F(DispatcherTest, ErrorOfQueuedCallLeavesLaterCallsQueued) {
  std::vector<int> ran;
  std::thread worker([&] {
    TThread::Queue(nullptr, [] { throw EInvalidOperation("first"); });
    TThread::Queue(nullptr, [&] { ran.push_back(2); });
  });
  worker.join();
  EXPECT_THROW(TThread::CheckSynchronize(0), EInvalidOperation);
  EXPECT_TRUE(ran.empty());
  TThread::CheckSynchronize(0);
  EXPECT_EQ(ran, std::vector<int>{2});
}

TEST_F(DispatcherTest, WakeUpHookIsCalledWhenWorkIsQueued) {
  std::atomic<int> wakeUps{0};
  TThread::SetWakeMainThread([&] { ++wakeUps; });
  std::thread worker([] { TThread::Queue(nullptr, [] {}); });
  worker.join();
  TThread::SetWakeMainThread(nullptr);
  TThread::CheckSynchronize(0);
  EXPECT_EQ(wakeUps, 1);
}

TEST(Event, ManualAndAutoReset) {
  TEvent manual(true, false);
  EXPECT_EQ(manual.WaitFor(10), TWaitResult::wrTimeout);
  manual.SetEvent();
  EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrSignaled);
  EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrSignaled);
  TEvent automatic(false, true);
  EXPECT_EQ(automatic.WaitFor(0), TWaitResult::wrSignaled);
  EXPECT_EQ(automatic.WaitFor(0), TWaitResult::wrTimeout);
}

TEST(Monitor, ReentrantWithTimedEntry) {
  TMonitor monitor;
  monitor.Enter();
  EXPECT_TRUE(monitor.Enter(0));  // the owner re-enters
  std::atomic<bool> other{true};
  std::thread([&] { other = monitor.Enter(20); }).join();
  EXPECT_FALSE(other);
  monitor.Exit();
  monitor.Exit();
  std::thread([&] {
    other = monitor.Enter(1000);
    if (other) monitor.Exit();
  }).join();
  EXPECT_TRUE(other);
}

TEST(ThreadClass, ErrorOfExecuteIsKept) {
  class TFailing : public TThread {
  public:
    ~TFailing() override { StopThread(); }
    void Execute() override { throw EInvalidOperation("boom"); }
  } thread;
  thread.Start();
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  const TExceptionInfo info = DescribeException(thread.FatalException());
  EXPECT_EQ(info.ClassName, "EInvalidOperation");
  EXPECT_EQ(info.Message, "boom");
}

// Runs until two stoppers have come, so both stop it while it still runs.
class TAwaitingStoppers : public TThread {
public:
  ~TAwaitingStoppers() override { StopThread(); }
  void Stop() {
    {
      std::lock_guard lock(FLock);
      ++FStoppers;
    }
    FChanged.notify_all();
    StopThread();
  }

protected:
  void Execute() override {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FStoppers == 2; });
  }

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  int FStoppers = 0;
};

TEST(ThreadClass, TwoThreadsStopOneThreadAtOnce) {
  // What one round shares; a round whose stoppers hang keeps it alive, so the test can fail
  // and go on instead of hanging with them.
  struct TRound {
    TAwaitingStoppers Thread;
    std::mutex Lock;
    std::string Errors;
    int Returned = 0;
    int FinishedSeen = 0;
    TEvent BothReturned;
  };
  // The meeting of the two joins is a matter of a few instructions: it is tried many times.
  for (int round = 0; round < 200; ++round) {
    auto shared = std::make_shared<TRound>();
    shared->Thread.Start();
    const auto stop = [shared] {
      std::string error;
      try {
        shared->Thread.Stop();
      } catch (const std::exception& e) {
        error = e.what();
      }
      std::lock_guard lock(shared->Lock);
      shared->Errors += error;
      // Neither stopper returns before the thread has ended.
      if (shared->Thread.Finished()) ++shared->FinishedSeen;
      if (++shared->Returned == 2) shared->BothReturned.SetEvent();
    };
    std::thread first(stop), second(stop);
    if (shared->BothReturned.WaitFor(10000) != TWaitResult::wrSignaled) {
      first.detach();
      second.detach();
      FAIL() << "round " << round << ": a stopper never returned";
    }
    first.join();
    second.join();
    ASSERT_EQ(shared->Errors, "") << "round " << round;
    ASSERT_EQ(shared->FinishedSeen, 2) << "round " << round;
  }
}

TEST(ThreadClass, ThreadCannotWaitForItself) {
  class TSelfWaiting : public TThread {
  public:
    ~TSelfWaiting() override { StopThread(); }
    void Execute() override { WaitFor(); }
  } thread;
  thread.Start();
  thread.WaitFor();
  EXPECT_EQ(DescribeException(thread.FatalException()).Message, "Thread cannot wait for itself");
}

// A thread's own Start, Started and StopThread while another thread waits for it, holding the
// join: answered at once (a refusal for Start and StopThread), never waiting for that join,
// which waits for this thread's end.
class TSelfCalling : public TThread {
public:
  enum class TCall { cStart, cStarted, cStopThread };
  explicit TSelfCalling(TCall ACall) : FCall(ACall) {}
  ~TSelfCalling() override { StopThread(); }
  TEvent Waited;  // another thread is about to wait for this one
  std::string Answer;

protected:
  void Execute() override {
    Waited.WaitFor();
    // Time for the waiter to take the join: only a thread that waits for it would notice.
    std::this_thread::sleep_for(20ms);
    try {
      switch (FCall) {
        case TCall::cStart: Start(); break;
        case TCall::cStarted: Answer = Started() ? "started" : "not started"; break;
        case TCall::cStopThread: StopThread(); break;
      }
    } catch (const EThread& e) {
      Answer = e.Message();
    }
    if (Answer.empty()) Answer = "returned";
  }

private:
  const TCall FCall;
};

TEST(ThreadClass, AThreadsOwnCallsWhileAnotherWaitsForItAreAnsweredAtOnce) {
  using enum TSelfCalling::TCall;
  const struct {
    TSelfCalling::TCall Call;
    const char* Answer;
  } cases[] = {
      {cStart, "Cannot call Start on a running or finished thread"},
      {cStarted, "started"},
      {cStopThread, "Thread cannot wait for itself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    // Kept alive by the waiter, so a thread that hangs with it cannot hang the test too.
    auto thread = std::make_shared<TSelfCalling>(c.Call);
    auto waited = std::make_shared<TEvent>();
    thread->Start();
    std::thread waiter([thread, waited] {
      thread->Waited.SetEvent();
      thread->WaitFor();
      waited->SetEvent();
    });
    if (waited->WaitFor(10000) != TWaitResult::wrSignaled) {
      waiter.detach();
      ADD_FAILURE() << "the thread and its waiter never returned";
      continue;
    }
    waiter.join();
    EXPECT_EQ(thread->Answer, c.Answer);
    EXPECT_EQ(thread->Terminated(), c.Call == cStopThread);
  }
}

TEST(ThreadPool, TasksRunWaitAndCancel) {
  std::atomic<int> sum{0};
  std::vector<std::shared_ptr<TTask>> tasks;
  for (int i = 1; i <= 20; ++i) tasks.push_back(TTask::Run([&sum, i](TTask&) { sum += i; }));
  for (auto& task : tasks) EXPECT_TRUE(task->Wait(5000));
  EXPECT_EQ(sum, 210);

  TEvent release;
  auto running = TTask::Run([&](TTask& self) {
    while (!self.IsCancelled()) release.WaitFor(5);
  });
  while (running->Status() != TTaskStatus::Running) std::this_thread::sleep_for(1ms);
  running->Cancel();
  EXPECT_TRUE(running->Wait(5000));
  EXPECT_EQ(running->Status(), TTaskStatus::Canceled);

  auto failing = TTask::Run([](TTask&) { throw EInvalidOperation("task failed"); });
  EXPECT_TRUE(failing->Wait(5000));
  EXPECT_EQ(failing->Status(), TTaskStatus::Exception);
  EXPECT_EQ(DescribeException(failing->Error()).Message, "task failed");
}

TEST(ThreadPool, TaskWaitOnMainThreadPumpsQueuedCalls) {
  // The task synchronises with the main thread, which is blocked in Wait: Wait must pump.
  bool ranOnMain = false;
  auto task = TTask::Run([&](TTask&) { TThread::Synchronize([&] { ranOnMain = TThread::IsMainThread(); }); });
  EXPECT_TRUE(task->Wait(5000));
  EXPECT_TRUE(ranOnMain);
}

}  // namespace

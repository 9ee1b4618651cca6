/*
 * Exercises three kinds of subscriber list: one that calls its subscribers inside Notify, one that
 * queues the calls for the main thread when a worker notifies, and one that is built with a fixed
 * argument and hands it over at each Notify. Small subscriber structs write into a log or their
 * own counters, and the tests compare these with the expected calls and order. Queued calls run
 * when the main thread pumps TThread::CheckSynchronize, so the queue tests notify from workers
 * first and drain the queue afterwards. That queue is shared by all tests, which is why the
 * fixture empties it around each one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Observers.h"
#include "core/SysUtils.h"
#include "core/Threads.h"

namespace {

// Pumps without waiting and repeats for as long as the pump returns true, so that work queued
// while pumping is run as well.
void Drain() {
  while (TThread::CheckSynchronize(0)) {
  }
}

// A call left in the queue by one test would otherwise run in the next one, on screens whose stack
// frame is gone, and would spoil its QueuedCount checks.
struct ObserversTest : testing::Test {
  void SetUp() override { Drain(); }
  void TearDown() override { Drain(); }
};

// Runs AWork on a worker thread and waits for it.
template <class TWork>
void OnWorker(TWork AWork) {
  // Joining before the return lets AWork capture the caller's locals by reference, and whatever it
  // queued is in the queue once OnWorker is back. An exception that left AWork would end the
  // process, as it would leave a std::thread.
  std::thread worker(AWork);
  worker.join();
}

// A screen that records what it was told.
struct TScreen {
  // The log is borrowed and has to outlive the screen; without one the screen only counts its
  // calls.
  explicit TScreen(std::string AName, std::vector<std::string>* ALog = nullptr) : Name(std::move(AName)), Log(ALog) {}
  void OnChanged(const std::string& AWhat) {
    if (Log) Log->push_back(Name + ":" + AWhat);
    ++Calls;
    // Overwritten at each call, so it tells about the latest call only.
    CalledOnMainThread = TThread::IsMainThread();
  }
  void OnOther(const std::string& AWhat) {
    if (Log) Log->push_back(Name + " other:" + AWhat);
  }
  std::string Name;
  std::vector<std::string>* Log;
  int Calls = 0;
  bool CalledOnMainThread = false;
};

using TTextList = TObserversListWithParams<const std::string&>;
using TTextSyncList = TObserversListWithParamsSync<const std::string&>;

TEST_F(ObserversTest, SubscribersAreObjectAndMethodComparedAsAPair) {
  std::vector<std::string> log;
  TScreen a("a", &log), b("b", &log);
  TTextList list;
  list.Subscribe(&a, &TScreen::OnChanged);
  list.Subscribe(&a, &TScreen::OnChanged);  // already there
  list.Subscribe(&b, &TScreen::OnChanged);  // same method, another object
  list.Subscribe(&a, &TScreen::OnOther);    // same object, another method
  list.Notify("1");
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a other:1"}));

  log.clear();
  list.Unsubscribe(&a, &TScreen::OnChanged);  // once is enough
  list.Notify("2");
  EXPECT_EQ(log, (std::vector<std::string>{"b:2", "a other:2"}));

  log.clear();
  list.Unsubscribe(&a, &TScreen::OnChanged);  // absent: nothing happens
  // Two subscriptions are still there, b's OnChanged and a's OnOther; Clear drops both, so "3"
  // reaches nobody.
  list.Clear();
  list.Notify("3");
  EXPECT_TRUE(log.empty());

  // The pair compares by value: two built separately from the same object and method are equal,
  // while another object with the same method is not.
  EXPECT_EQ(TObjectMethod<const std::string&>(&a, &TScreen::OnChanged),
            TObjectMethod<const std::string&>(&a, &TScreen::OnChanged));
  EXPECT_FALSE(TObjectMethod<const std::string&>(&a, &TScreen::OnChanged) ==
               TObjectMethod<const std::string&>(&b, &TScreen::OnChanged));
}

struct TBaseView {
  virtual ~TBaseView() = default;
  virtual void Refresh(int AValue) { Seen.push_back(AValue); }
  void Peek(int AValue) const { ++Peeks; }
  std::vector<int> Seen;
  // Mutable because Peek is const and still has to count its calls.
  mutable int Peeks = 0;
};
struct TDerivedView : TBaseView {
  // Stores the negated value, so the sign in Seen shows which body ran.
  void Refresh(int AValue) override { Seen.push_back(-AValue); }
};

TEST_F(ObserversTest, InheritedVirtualAndConstMethodsSubscribe) {
  TDerivedView view;
  TObserversListWithParams<int> list;
  // The pointer names the base's method, but a call through a pointer to a virtual method is
  // dispatched by the object: 5 arrives as -5.
  list.Subscribe(&view, &TBaseView::Refresh);
  list.Subscribe(&view, &TBaseView::Peek);
  list.Notify(5);
  EXPECT_EQ(view.Seen, (std::vector<int>{-5}));  // the override runs
  EXPECT_EQ(view.Peeks, 1);
  // The same base pointer that subscribed finds the entry again. Peek stays subscribed, so
  // Notify(6) still has somebody to call and only Seen must not grow.
  list.Unsubscribe(&view, &TBaseView::Refresh);
  list.Notify(6);
  EXPECT_EQ(view.Seen, (std::vector<int>{-5}));
}

// Subscribers that change the list they are called from.
struct TSelfRemover {
  TTextList* List = nullptr;
  std::vector<std::string>* Log = nullptr;
  std::string Name;
  void OnChanged(const std::string& AWhat) {
    Log->push_back(Name + ":" + AWhat);
    // Runs while Notify is still walking the list, which therefore has to cope with an entry
    // vanishing under it.
    List->Unsubscribe(this, &TSelfRemover::OnChanged);
  }
};

// The first notification must still reach all three. A plain walk by index would fail here: with
// "first" removed from slot 0, "second" moves into it and slot 1 already holds "third", so
// "second" would be skipped.
TEST_F(ObserversTest, DirectSubscriberMayUnsubscribeItselfDuringNotify) {
  std::vector<std::string> log;
  TTextList list;
  TSelfRemover first{&list, &log, "first"};
  TScreen second("second", &log), third("third", &log);
  list.Subscribe(&first, &TSelfRemover::OnChanged);
  list.Subscribe(&second, &TScreen::OnChanged);
  list.Subscribe(&third, &TScreen::OnChanged);
  list.Notify("1");
  list.Notify("2");
  EXPECT_EQ(log, (std::vector<std::string>{"first:1", "second:1", "third:1", "second:2", "third:2"}));
}

struct TFailing {
  void OnChanged(const std::string&) { throw EConvertError("bad value"); }
};

TEST_F(ObserversTest, DirectSubscriberErrorStopsTheNotification) {
  std::vector<std::string> log;
  TTextList list;
  TScreen before("before", &log), after("after", &log);
  TFailing failing;
  list.Subscribe(&before, &TScreen::OnChanged);
  list.Subscribe(&failing, &TFailing::OnChanged);
  list.Subscribe(&after, &TScreen::OnChanged);
  // The error leaves Notify and reaches the notifier; "before" has been called by then and "after"
  // never is.
  EXPECT_THROW(list.Notify("x"), EConvertError);
  EXPECT_EQ(log, (std::vector<std::string>{"before:x"}));
}

// The test body runs on the main thread, so nothing needs queueing: the call has been made when
// Notify returns and the queue stays empty.
TEST_F(ObserversTest, SyncListOnTheMainThreadCallsBeforeNotifyReturns) {
  TScreen screen("s");
  TTextSyncList list;
  list.Subscribe(&screen, &TScreen::OnChanged);
  list.Notify("now");
  EXPECT_EQ(screen.Calls, 1);
  EXPECT_EQ(TThread::QueuedCount(), 0u);
}

TEST_F(ObserversTest, SyncListFromAWorkerCallsLaterOnTheMainThreadWithTheValuesOfThatTime) {
  std::vector<std::string> log;
  TScreen a("a", &log), b("b", &log);
  TTextSyncList list;
  list.Subscribe(&a, &TScreen::OnChanged);
  list.Subscribe(&b, &TScreen::OnChanged);
  OnWorker([&] {
    std::string state = "first";
    list.Notify(state);
    state = "second";  // changed after the notification: the queued calls keep "first"
    list.Notify(state);
  });
  // Both Notify calls have returned and the worker is joined, yet no screen has heard anything
  // until the main thread pumps.
  EXPECT_TRUE(log.empty());
  Drain();
  EXPECT_EQ(log, (std::vector<std::string>{"a:first", "b:first", "a:second", "b:second"}));
  EXPECT_TRUE(a.CalledOnMainThread);
}

// With no subscriber there is no call to queue, even when the notification comes from a worker.
TEST_F(ObserversTest, ListWithoutSubscribersQueuesNothing) {
  TTextSyncList sync;
  TTextList direct;
  TObserversListNotifyEvent<int> snapshot(7);
  OnWorker([&] {
    sync.Notify("x");
    direct.Notify("x");
    snapshot.Notify();
  });
  EXPECT_EQ(TThread::QueuedCount(), 0u);
}

// An owner in the style of the game state: its lists die with it.
struct TOwner {
  TObserversListWithParamsSync<TOwner*, const std::string&> FOnChanged;
  std::string Name = "owner";
};

struct TOwnerScreen {
  std::vector<std::string> Seen;
  // Reads through the sender's pointer, so a queued call that ran after the owner's death would
  // touch freed memory.
  void OnOwnerChanged(TOwner* AOwner, const std::string& AWhat) { Seen.push_back(AOwner->Name + ":" + AWhat); }
};

TEST_F(ObserversTest, QueuedCallsNeverRunAfterTheirOwnerDied) {
  TOwnerScreen screen, other;
  auto owner = std::make_unique<TOwner>();
  TTextSyncList unrelated;
  owner->FOnChanged.Subscribe(&screen, &TOwnerScreen::OnOwnerChanged);
  TScreen witness("witness");
  unrelated.Subscribe(&witness, &TScreen::OnChanged);
  OnWorker([&] {
    owner->FOnChanged.Notify(owner.get(), "1");
    unrelated.Notify("kept");
    owner->FOnChanged.Notify(owner.get(), "2");
  });
  // One subscriber on each list: two calls from the owner's list and one from the unrelated list.
  EXPECT_EQ(TThread::QueuedCount(), 3u);
  // Destroying the list takes its two queued calls out of the queue, and 3 falls to 1 before
  // anything is pumped.
  owner.reset();
  EXPECT_EQ(TThread::QueuedCount(), 1u);
  Drain();
  EXPECT_TRUE(screen.Seen.empty());
  EXPECT_EQ(witness.Calls, 1);  // other lists' calls are untouched
}

TEST_F(ObserversTest, QueuedCallsOfAnUnsubscribedSubscriberAreDroppedTheOthersKeepTheirOrder) {
  std::vector<std::string> log;
  TScreen a("a", &log);
  auto leaving = std::make_unique<TScreen>("leaving", &log);
  TTextSyncList list;
  list.Subscribe(&a, &TScreen::OnChanged);
  list.Subscribe(leaving.get(), &TScreen::OnChanged);
  OnWorker([&] {
    // Each text is a temporary string that is gone when Notify returns. Three notifications to two
    // subscribers queue six calls.
    for (const char* what : {"1", "2", "3"}) list.Notify(what);
  });
  // Must come before the screen is freed: it also removes the three calls already queued for it,
  // which Drain would otherwise make on a dead object.
  list.Unsubscribe(leaving.get(), &TScreen::OnChanged);
  leaving.reset();  // a screen unsubscribes, then goes away
  Drain();
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2", "a:3"}));
}

TEST_F(ObserversTest, QueueActionQueuesOneSubscriber) {
  std::vector<std::string> log;
  TScreen a("a", &log), b("b", &log);
  TTextSyncList list;
  list.Subscribe(&a, &TScreen::OnChanged);
  list.Subscribe(&b, &TScreen::OnChanged);
  // The index counts subscribers from 0 in the order they subscribed, so 1 is b and a hears
  // nothing.
  OnWorker([&] { list.QueueAction(1, "only b"); });
  Drain();
  EXPECT_EQ(log, (std::vector<std::string>{"b:only b"}));
  // With two subscribers the valid indexes are 0 and 1; 2 is the first one out of range.
  EXPECT_THROW(list.QueueAction(2, "none"), EArgumentOutOfRangeException);
}

// The settings object as sender of its own notifications.
struct TSettings;
struct TSettingsScreen {
  std::vector<const TSettings*> Senders;
  TObserversListNotifyEvent<TSettings*>* List = nullptr;
  bool LeaveOnCall = false;
  void OnSettingsChanged(TSettings* ASender) {
    Senders.push_back(ASender);
    if (LeaveOnCall) List->Unsubscribe(this, &TSettingsScreen::OnSettingsChanged);
  }
};
struct TSettings {
  // The argument is fixed at construction, so Notify takes none and hands over the address of this
  // object each time.
  TObserversListNotifyEvent<TSettings*> FOnDifficultyChange{this};
};

TEST_F(ObserversTest, SnapshotListPassesTheSenderAndSurvivesSelfUnsubscribe) {
  TSettings settings;
  TSettingsScreen leaving, staying;
  leaving.List = staying.List = &settings.FOnDifficultyChange;
  leaving.LeaveOnCall = true;
  settings.FOnDifficultyChange.Subscribe(&leaving, &TSettingsScreen::OnSettingsChanged);
  settings.FOnDifficultyChange.Subscribe(&staying, &TSettingsScreen::OnSettingsChanged);
  // The first round reaches both screens although one leaves during it; the second finds only the
  // one that stayed.
  settings.FOnDifficultyChange.Notify();
  settings.FOnDifficultyChange.Notify();
  EXPECT_EQ(leaving.Senders, (std::vector<const TSettings*>{&settings}));
  EXPECT_EQ(staying.Senders, (std::vector<const TSettings*>{&settings, &settings}));
}

// Subscribing and unsubscribing on one thread while another notifies: the steady subscriber
// hears every notification, the coming-and-going one never breaks the walk (run under TSan).
struct TCounter {
  std::atomic<int> Calls{0};
  // Relaxed order is enough, since the count is read only after the threads are joined, and the
  // join makes their calls visible.
  void OnValue(int) { Calls.fetch_add(1, std::memory_order_relaxed); }
};

TEST_F(ObserversTest, SubscribeOnOneThreadWhileAnotherNotifies) {
  constexpr int kNotifications = 2000;
  TObserversListWithParams<int> direct;
  TObserversListNotifyEvent<int> snapshot(0);
  TCounter steady, churn, steadySnapshot;
  direct.Subscribe(&steady, &TCounter::OnValue);
  snapshot.Subscribe(&steadySnapshot, &TCounter::OnValue);
  std::atomic<bool> done{false};
  std::thread changer([&] {
    while (!done.load()) {
      direct.Subscribe(&churn, &TCounter::OnValue);
      snapshot.Subscribe(&churn, &TCounter::OnValue);
      direct.Unsubscribe(&churn, &TCounter::OnValue);
      snapshot.Unsubscribe(&churn, &TCounter::OnValue);
    }
  });
  std::thread notifier([&] {
    for (int i = 0; i < kNotifications; ++i) {
      direct.Notify(i);
      snapshot.Notify();
    }
  });
  notifier.join();
  // Set only after the notifier has finished, so the subscriptions keep changing during the whole
  // run. It has to precede the join, or the changer would loop forever.
  done = true;
  changer.join();
  // Exact equality rules out both lost and doubled calls. The count of churn depends on timing and
  // is not checked.
  EXPECT_EQ(steady.Calls.load(), kNotifications);
  EXPECT_EQ(steadySnapshot.Calls.load(), kNotifications);
}

TEST_F(ObserversTest, SyncListNotifiedFromTwoWorkersWhileTheMainThreadPumps) {
  constexpr int kPerWorker = 300;
  std::vector<std::string> log;
  TScreen a("a", &log), b("b", &log);
  TTextSyncList list;
  list.Subscribe(&a, &TScreen::OnChanged);
  list.Subscribe(&b, &TScreen::OnChanged);
  std::atomic<int> finished{0};
  auto work = [&](const char* AName) {
    for (int i = 0; i < kPerWorker; ++i) list.Notify(AName + std::to_string(i));
    // Counted after the worker's last Notify, so a value of 2 means that nothing more will be
    // queued.
    finished.fetch_add(1);
  };
  std::thread first(work, "x"), second(work, "y");
  while (finished.load() < 2) TThread::CheckSynchronize(1);
  first.join();
  second.join();
  // The pumping loop may see both workers finished while their last calls still wait in the queue.
  Drain();
  // Two workers, 300 notifications each and two subscribers make 1200 lines. The assertion stops
  // the test before the pairwise walk could read past an odd end.
  ASSERT_EQ(log.size(), 4u * kPerWorker);
  // Every notification reaches a, then b, before the next one reaches anybody.
  for (std::size_t i = 0; i < log.size(); i += 2) {
    ASSERT_EQ(log[i].substr(0, 2), "a:");
    // If line i is "a:x17", the next has to be "b:x17": the other worker's calls may come between
    // pairs but not inside one.
    EXPECT_EQ(log[i + 1], "b:" + log[i].substr(2));
  }
  EXPECT_EQ(a.Calls, 2 * kPerWorker);
}

}  // namespace

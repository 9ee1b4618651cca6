/*
 * Exercises the TGlobal bridge, through which game logic on any thread reaches interface handlers
 * kept in replaceable slots. The fixture installs recording handlers, and each record carries the
 * kind of thread it ran on, so a test can tell a direct call from a queued one. Queued calls from
 * a worker wait until the main thread runs TThread::CheckSynchronize, which most tests here do by
 * hand. Slots and queue are shared by the whole process, so the fixture drains the queue before
 * and after a test and then restores the headless handlers, which some tests also install to check
 * them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "services/DebugUtils.h"
#include "services/Global.h"
#include "core/Threads.h"
#include "tests/support/TestSupport.h"

namespace {

// What the installed handlers saw: the call with its arguments, and the thread it ran on.
class TRecorder {
public:
  // The thread is sampled inside the handler's call, so the tag tells where the handler ran and
  // not where the bridge was called. The lock is needed because handlers run on workers as well as
  // on the main thread.
  void Add(const std::string& ACall) {
    std::lock_guard lock(FLock);
    FCalls.push_back(ACall + (TThread::IsMainThread() ? " @main" : " @worker"));
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(FLock);
    // The exchange empties the list while returning it, so each Take yields only the calls made
    // since the previous one.
    return std::exchange(FCalls, {});
  }

private:
  std::mutex FLock;
  std::vector<std::string> FCalls;
};

// Installs a recording handler in every slot; each test starts from an empty queue and ends
// with the headless handlers back.
struct GlobalTest : testing::Test {
  TRecorder Calls;

  void SetUp() override {
    // Drained before the recording handlers go in, so calls left in the queue do not end up in
    // this test's list. The loop repeats until nothing was run, which also covers calls queued by
    // the ones just run.
    while (TThread::CheckSynchronize(0)) {
    }
    TRecorder& r = Calls;
    TGlobal::SetErrorMessage([&r](const std::string& AText) { r.Add("ErrorMessage(" + AText + ")"); });
    TGlobal::SetSimpleMessage([&r](const std::string& AText) { r.Add("SimpleMessage(" + AText + ")"); });
    TGlobal::SetAddToGameHistoryLog([&r](const std::string& AText, std::int32_t AIndex) {
      r.Add(fmt::format("AddToGameHistoryLog({},{})", AText, AIndex));
    });
    TGlobal::SetRemoveOldGameHistoryLog(
        [&r](std::int32_t AIndex) { r.Add(fmt::format("RemoveOldGameHistoryLog({})", AIndex)); });
    TGlobal::SetClearGameHistoryLog([&r] { r.Add("ClearGameHistoryLog()"); });
    TGlobal::SetInitInterfaceBeginGame([&r] { r.Add("InitInterfaceBeginGame()"); });
    TGlobal::SetPrepareInterfaceBeginGame([&r] { r.Add("PrepareInterfaceBeginGame()"); });
    TGlobal::SetPrepareInterfaceGlobalMap([&r] { r.Add("PrepareInterfaceGlobalMap()"); });
    // Notes the state of the event instead of waiting for it, so Await returns at once in these
    // tests. The test of real waiting puts the headless handler back.
    TGlobal::SetAwait([&r](TEvent& AEvent) { r.Add(AEvent.IsSet() ? "Await(set)" : "Await(unset)"); });
    TGlobal::SetShowLoadingScreen([&r] { r.Add("ShowLoadingScreen()"); });
    TGlobal::SetCloseLoadingScreen([&r] { r.Add("CloseLoadingScreen()"); });
    TGlobal::SetPlayerActivation([&r] { r.Add("PlayerActivation()"); });
    TGlobal::SetMoveCameraToZone([&r](std::int32_t AZone) { r.Add(fmt::format("MoveCameraToZone({})", AZone)); });
    // Calling AAfterClose is the handler's duty, not the bridge's: logic that continues in that
    // procedure would not resume if a handler dropped it.
    TGlobal::SetStopGameUI([&r](TGlobal::TProc AAfterClose) {
      r.Add("StopGameUI()");
      AAfterClose();
    });
    TGlobal::SetCloseGameScreens([&r](TGlobal::TProc AAfterClose) {
      r.Add("CloseGameScreens()");
      AAfterClose();
    });
    TGlobal::SetMoveIcon([&r](const std::string& AIcon, TPoint AAt) {
      r.Add(fmt::format("MoveIcon({},{},{})", AIcon, AAt.X, AAt.Y));
    });
    TGlobal::SetSetIcon([&r](const std::string& AIcon, TPoint AAt) {
      r.Add(fmt::format("SetIcon({},{},{})", AIcon, AAt.X, AAt.Y));
    });
    TGlobal::SetShowArmyMove([&r](std::int32_t AFrom, std::int32_t ATo, std::int32_t AFraction, bool AIsAttack) {
      // fmt writes a bool as a word, which is why the expected records end in true or false.
      r.Add(fmt::format("ArmyMove({},{},{},{})", AFrom, ATo, AFraction, AIsAttack));
    });
  }
  void TearDown() override {
    // Calls still queued run while the recorder they write to exists. Only then are the handlers
    // that hold a reference to it replaced.
    while (TThread::CheckSynchronize(0)) {
    }
    TGlobal::SetHeadlessDefaults();
    SetLogger(nullptr);
  }
};

// One bridge call and the record it should leave. The same Call is run from a worker and again
// from the main thread, so it must be repeatable.
struct TBridgeCase {
  std::function<void()> Call;
  std::string Handled;  // the handler's record, without the thread
};

TEST_F(GlobalTest, DirectOperationsRunOnTheCallersThread) {
  // The event starts set and the recording Await only looks at it, so both runs record
  // "Await(set)".
  TEvent event(true, true);
  // ShowLoadingScreen and CloseLoadingScreen return a procedure, hence the second pair of
  // parentheses in their entries.
  const std::vector<TBridgeCase> cases = {
      {[] { TGlobal::ShowErrorMessage("no map"); }, "ErrorMessage(no map)"},
      {[] { TGlobal::ShowMessage("saved"); }, "SimpleMessage(saved)"},
      {[] { TGlobal::AddToGameHistoryLog("day 2", 17); }, "AddToGameHistoryLog(day 2,17)"},
      {[] { TGlobal::ClearGameHistoryLog(); }, "ClearGameHistoryLog()"},
      {[] { TGlobal::PrepareInterfaceBeginGame(); }, "PrepareInterfaceBeginGame()"},
      {[] { TGlobal::PrepareInterfaceGlobalMap(); }, "PrepareInterfaceGlobalMap()"},
      {[&event] { TGlobal::Await(event); }, "Await(set)"},
      {[] { TGlobal::PlayerActivation(); }, "PlayerActivation()"},
      {[] { TGlobal::MoveCameraToZone(41); }, "MoveCameraToZone(41)"},
      {[] { TGlobal::MoveIcon("artefact", {120, -8}); }, "MoveIcon(artefact,120,-8)"},
      {[] { TGlobal::ShowLoadingScreen()(); }, "ShowLoadingScreen()"},
      {[] { TGlobal::CloseLoadingScreen()(); }, "CloseLoadingScreen()"},
  };
  for (const TBridgeCase& c : cases) {
    SCOPED_TRACE(c.Handled);
    std::thread worker(c.Call);
    worker.join();
    // Nothing ran the queue since the call, so an operation that had been queued instead of run
    // directly would leave this list empty.
    EXPECT_EQ(Calls.Take(), std::vector<std::string>{c.Handled + " @worker"});
    c.Call();
    EXPECT_EQ(Calls.Take(), std::vector<std::string>{c.Handled + " @main"});
  }
}

TEST_F(GlobalTest, TheClosingOperationsHandOverTheAfterCloseProcedure) {
  const std::vector<std::pair<std::function<void(TGlobal::TProc)>, std::string>> cases = {
      {TGlobal::StopGameUI, "StopGameUI()"},
      {TGlobal::CloseGameScreens, "CloseGameScreens()"},
  };
  for (const auto& [close, handled] : cases) {
    SCOPED_TRACE(handled);
    bool closed = false;
    // A bridge that swallowed the procedure would still record the closing, but leave closed
    // false; the two checks below are needed together.
    close([&closed] { closed = true; });
    EXPECT_EQ(Calls.Take(), std::vector<std::string>{handled + " @main"});
    EXPECT_TRUE(closed);
  }
}

TEST_F(GlobalTest, QueuedOperationsRunOnTheMainThreadLater) {
  // The names do not tell how a call behaves: SetIcon is queued while MoveIcon runs directly, and
  // the calls ending in Sync listed here do not hold up the worker. If one of them waited for the
  // main thread, the join below would not return, because the queue is run only after it.
  const std::vector<TBridgeCase> cases = {
      {[] { TGlobal::ShowErrorMessageAsync("connection lost", nullptr); }, "ErrorMessage(connection lost)"},
      {[] { TGlobal::RemoveOldGameHistoryLogAsync(7); }, "RemoveOldGameHistoryLog(7)"},
      {[] { TGlobal::InitInterfaceBeginGameSync(); }, "InitInterfaceBeginGame()"},
      {[] { TGlobal::SetIcon("story", {5, 6}); }, "SetIcon(story,5,6)"},
      {[] { TGlobal::ShowArmyMoveSync(3, 9, 2, false); }, "ArmyMove(3,9,2,false)"},
      {[] { TGlobal::ShowArmyMoveSync(9, 3, 1, true); }, "ArmyMove(9,3,1,true)"},
  };
  for (const TBridgeCase& c : cases) {
    SCOPED_TRACE(c.Handled);
    std::thread worker(c.Call);
    worker.join();
    EXPECT_TRUE(Calls.Take().empty());  // the worker returned before anything was shown
    EXPECT_TRUE(TThread::CheckSynchronize(0));
    EXPECT_EQ(Calls.Take(), std::vector<std::string>{c.Handled + " @main"});
    c.Call();  // on the main thread it runs before returning
    EXPECT_EQ(Calls.Take(), std::vector<std::string>{c.Handled + " @main"});
  }
}

// A worker thread object that makes the bridge's queued calls from its own thread.
class TBridgeCaller : public TThread {
public:
  // The thread is stopped here, while the object is still a whole TBridgeCaller; in the base
  // destructor the Execute override would already be gone.
  ~TBridgeCaller() override { StopThread(); }

protected:
  // Queues six calls, of which the first three are tied to this object: the bridge ties the first
  // two without being asked, and the third through the pointer passed. The other three are tied to
  // nothing, so they survive the object.
  void Execute() override {
    TGlobal::RemoveOldGameHistoryLogAsync(5);
    TGlobal::InitInterfaceBeginGameSync();
    TGlobal::ShowErrorMessageAsync("tied", this);
    TGlobal::ShowErrorMessageAsync("untied", nullptr);
    TGlobal::SetIcon("flag", {1, 2});
    TGlobal::ShowArmyMoveSync(1, 2, 0, true);
  }
};

TEST_F(GlobalTest, CallsTiedToADestroyedThreadNeverRun) {
  const std::vector<std::string> untied = {"ErrorMessage(untied) @main", "SetIcon(flag,1,2) @main",
                                           "ArmyMove(1,2,0,true) @main"};
  struct TCase {
    bool DestroyFirst;
    std::vector<std::string> Expected;
  };
  const std::vector<TCase> cases = {
      {true, untied},
      {false, {"RemoveOldGameHistoryLog(5) @main", "InitInterfaceBeginGame() @main", "ErrorMessage(tied) @main",
               "ErrorMessage(untied) @main", "SetIcon(flag,1,2) @main", "ArmyMove(1,2,0,true) @main"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.DestroyFirst);
    auto caller = std::make_unique<TBridgeCaller>();
    caller->Start();
    // Waiting ensures that all six calls are queued before the object may be destroyed. None has
    // run yet, since the main thread has not drained the queue.
    caller->WaitFor();
    // Destroying the object takes its tied calls out of the queue, so three of the six remain. In
    // the other case the queue is drained first and all six run in the order they were queued.
    if (c.DestroyFirst) caller.reset();
    while (TThread::CheckSynchronize(0)) {
    }
    caller.reset();
    EXPECT_EQ(Calls.Take(), c.Expected);
  }
}

TEST_F(GlobalTest, WorkersShowMessageSyncCompletesWhileTheMainThreadAwaits) {
  TGlobal::SetHeadlessDefaults();  // the real waiting Await
  TRecorder& r = Calls;
  TGlobal::SetSimpleMessage([&r](const std::string& AText) { r.Add("SimpleMessage(" + AText + ")"); });
  TEvent done;
  std::thread worker([&] {
    // Holds the worker until the main thread has shown the message. If Await only slept on the
    // event, both threads would be stuck: the worker waiting for the message, the main thread for
    // done.
    TGlobal::ShowMessageSync("Игра загружена!", nullptr);
    // Recorded after the message call and before done is set, so the order of the list shows that
    // the message came first.
    r.Add("returned");
    done.SetEvent();
  });
  TGlobal::Await(done);
  worker.join();
  EXPECT_EQ(Calls.Take(), (std::vector<std::string>{"SimpleMessage(Игра загружена!) @main", "returned @worker"}));
}

TEST_F(GlobalTest, HeadlessErrorsGoToTheLogAndStandardError) {
  TGlobal::SetHeadlessDefaults();
  TTempDir dir;
  SetLogger(std::make_shared<TLogger>(dir / "OpenGL.log", 1048576));
  testing::internal::CaptureStderr();
  TGlobal::ShowErrorMessage("Файл не найден: map.bmp");
  // The worker only queues its error. The drain below has to run while standard error is still
  // captured and the logger is in place, or the text would be missing from both.
  std::thread worker([] { TGlobal::ShowErrorMessageAsync("from worker", nullptr); });
  worker.join();
  while (TThread::CheckSynchronize(0)) {
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Файл не найден: map.bmp\nfrom worker\n");
  const std::string log = dir.ReadFile("OpenGL.log");
  // The search starts at the bracket that closes the line's prefix, so what stands before it does
  // not matter. Direct and queued errors are logged under the same name.
  EXPECT_NE(log.find("] TGlobal.ShowErrorMessage: Файл не найден: map.bmp\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] TGlobal.ShowErrorMessage: from worker\r\n"), std::string::npos) << log;
}

TEST_F(GlobalTest, HeadlessBridgeNeverLeavesLogicWaiting) {
  TGlobal::SetHeadlessDefaults();
  int closed = 0;
  // With no screens to close, the headless handlers call the procedure themselves; a count of 2
  // means each passed it on once.
  TGlobal::StopGameUI([&closed] { ++closed; });
  TGlobal::CloseGameScreens([&closed] { ++closed; });
  EXPECT_EQ(closed, 2);
  // The main thread does not run queued calls here, yet the worker's message returns.
  std::thread worker([] { TGlobal::ShowMessageSync("Игра загружена!", nullptr); });
  worker.join();
  EXPECT_EQ(TThread::QueuedCount(), 0u);
}

TEST_F(GlobalTest, AnEmptyHandlerIsAProgrammingError) {
  // Setting null leaves the slot without a handler, and the call raises instead of quietly doing
  // nothing. TearDown fills the slot again.
  TGlobal::SetPlayerActivation(nullptr);
  EXPECT_THROW(TGlobal::PlayerActivation(), EAssertionFailed);
}

}  // namespace

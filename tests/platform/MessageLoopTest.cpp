/*
 * Runs the message loop on a fake platform whose events and clock the tests set by hand. A test
 * posts input to fake windows, lets TMessageLoop work through it and compares the log written by
 * the handlers, so order is checked along with content. The pass hook, the exception handler and
 * the terminated flag belong to the loop as a whole, not to a window, so a test that sets one also
 * puts it back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/FakePlatform.h"
#include "platform/MessageLoop.h"
#include "platform/Timers.h"
#include "core/Threads.h"

namespace {

// Characters are logged as code points, so Я (U+042F) reads "char 1071". Kinds without a case all
// become "other".
std::string Describe(const TPlatformEvent& E) {
  switch (E.Kind) {
    case pekMouseMove: return "move " + std::to_string(E.Pos.X) + "," + std::to_string(E.Pos.Y);
    case pekMouseDown: return "down " + std::to_string(E.Button);
    case pekMouseUp: return "up " + std::to_string(E.Button);
    case pekKeyDown: return "key " + std::to_string(E.Key);
    case pekChar: return "char " + std::to_string(static_cast<int>(E.Char));
    case pekPaint: return "paint";
    case pekResize: return "resize " + std::to_string(E.Size.cx) + "x" + std::to_string(E.Size.cy);
    default: return "other";
  }
}

class MessageLoopTest : public testing::Test {
protected:
  TFakePlatform FPlatform;
  // Declared after FPlatform, so it is destroyed first and never refers to a platform that is
  // gone.
  TPlatformScope FScope{FPlatform};
  std::vector<std::string> FLog;

  std::unique_ptr<TPlatformWindow> NewWindow() {
    auto window = FPlatform.CreateWindow({});
    window->OnEvent = [this](const TPlatformEvent& e) { FLog.push_back(Describe(e)); };
    return window;
  }
  // The cast is unchecked and holds only for windows made by the fake platform, as NewWindow makes
  // them.
  TFakeWindow& Fake(std::unique_ptr<TPlatformWindow>& W) { return static_cast<TFakeWindow&>(*W); }
};

}  // namespace

TEST_F(MessageLoopTest, OnePassDeliversEventsInOrderThenTimersThenQueuedCallsThenOnePaint) {
  auto window = NewWindow();
  TTimer timer;
  timer.SetInterval(100);
  timer.OnTimer = [&] { FLog.push_back("timer"); };
  FPlatform.MouseDown(Fake(window), {5, 6});
  FPlatform.MouseUp(Fake(window), {5, 6});
  FPlatform.Type(Fake(window), "Я");
  window->Invalidate();
  window->Invalidate();
  // Joining the worker before the pass makes certain that its call is already queued.
  std::thread worker([&] { TThread::Queue(nullptr, [&] { FLog.push_back("queued"); }); });
  worker.join();
  // Moves the fake clock by one full interval, which makes the timer due without any real waiting.
  FPlatform.Ticks += 100;

  EXPECT_TRUE(TMessageLoop::ProcessMessages());
  // The two Invalidate calls end in a single paint, after everything else although they came
  // before the queued call.
  EXPECT_EQ(FLog, (std::vector<std::string>{"down 0", "up 0", "char 1071", "timer", "queued", "paint"}));
  FLog.clear();
  EXPECT_FALSE(TMessageLoop::ProcessMessages());
  EXPECT_TRUE(FLog.empty());
}

TEST_F(MessageLoopTest, ThePassHookRunsFirstInEveryPassNestedOnesToo) {
  auto window = NewWindow();
  int passes = 0;
  TMessageLoop::SetPassHook([&] {
    ++passes;
    FLog.push_back("hook");
  });
  // The hook may post what the same pass then delivers; a handler may run a nested loop.
  window->OnEvent = [&](const TPlatformEvent& e) {
    FLog.push_back(Describe(e));
    if (e.Kind == pekKeyDown) TMessageLoop::ProcessMessages();
  };
  FPlatform.KeyDown(Fake(window), VK_RETURN);
  TMessageLoop::ProcessMessages();
  // The second "hook" comes from the pass that the key handler runs; that pass finds no events
  // left.
  EXPECT_EQ(FLog, (std::vector<std::string>{"hook", "key 13", "hook"}));
  EXPECT_EQ(passes, 2);
  // The hook refers to locals of this test, so it must be removed before they go.
  TMessageLoop::SetPassHook(nullptr);
  TMessageLoop::ProcessMessages();
  EXPECT_EQ(passes, 2);
}

TEST_F(MessageLoopTest, AWorkerQueuingACallWakesAWaitingLoop) {
  const int before = FPlatform.Wakes();
  bool ran = false;
  std::thread worker([&] {
    // The pause gives the loop time to start waiting, so that the queued call has to wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    TThread::Queue(nullptr, [&] { ran = true; });
  });
  TMessageLoop::RunUntil([&] { return ran; });
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_GT(FPlatform.Wakes(), before);
}

TEST_F(MessageLoopTest, AHandlerMayRunANestedLoopAndDestroyItsWindow) {
  auto window = NewWindow();
  auto other = NewWindow();
  window->OnEvent = [&](const TPlatformEvent& e) {
    FLog.push_back("outer " + Describe(e));
    if (e.Kind != pekMouseDown) return;
    TMessageLoop::ProcessMessages();  // the nested pass sees the rest of the queue
    window.reset();
  };
  FPlatform.MouseDown(Fake(window), {1, 1});
  FPlatform.KeyDown(Fake(other), 'A');
  TMessageLoop::ProcessMessages();
  // The key went to the other window, whose handler adds no "outer". It appears once: the nested
  // pass took it from the queue, and the outer pass goes on without it or the destroyed window.
  EXPECT_EQ(FLog, (std::vector<std::string>{"outer down 0", "key 65"}));
  EXPECT_EQ(window, nullptr);
}

TEST_F(MessageLoopTest, EventsOfADestroyedWindowAreDropped) {
  auto window = NewWindow();
  FPlatform.KeyDown(Fake(window), 'B');
  window.reset();
  EXPECT_FALSE(TMessageLoop::ProcessMessages());
  EXPECT_TRUE(FLog.empty());
}

TEST_F(MessageLoopTest, AnInstalledHandlerReceivesErrorsAndTheLoopGoesOn) {
  auto window = NewWindow();
  window->OnEvent = [&](const TPlatformEvent& e) {
    if (e.Kind == pekKeyDown) throw std::runtime_error("handler failed");
    FLog.push_back(Describe(e));
  };
  FPlatform.KeyDown(Fake(window), 'C');
  // Without a handler installed, the exception leaves ProcessMessages and reaches the caller.
  EXPECT_THROW(TMessageLoop::ProcessMessages(), std::runtime_error);

  std::vector<std::string> errors;
  TMessageLoop::SetExceptionHandler([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  });
  FPlatform.KeyDown(Fake(window), 'C');
  FPlatform.MouseMove(Fake(window), {3, 4});
  TMessageLoop::ProcessMessages();
  TMessageLoop::SetExceptionHandler(nullptr);
  EXPECT_EQ(errors, std::vector<std::string>{"handler failed"});
  // The move was posted after the failing key and still arrives in the same call.
  EXPECT_EQ(FLog, std::vector<std::string>{"move 3,4"});
}

TEST_F(MessageLoopTest, TerminateEndsRun) {
  TTimer timer;
  timer.SetInterval(10);
  int ticks = 0;
  timer.OnTimer = [&] {
    if (++ticks == 3) TMessageLoop::Terminate();
  };
  // Each pass moves the fake clock on through a queued call, so Run never sleeps.
  const int tie = 0;
  // Queues itself again on each run, so there is always work. Every run adds 10 ticks, one timer
  // interval, and the third tick ends Run.
  std::function<void()> step = [&] {
    FPlatform.Ticks += 10;
    TThread::ForceQueue(&tie, step);
  };
  TThread::ForceQueue(&tie, step);
  // A flag left set from before could end Run at once.
  TMessageLoop::ResetTerminated();
  TMessageLoop::Run();
  TMessageLoop::ResetTerminated();
  // A step is still queued when Run ends and refers to locals of this test. The address of tie is
  // the key that finds and removes it.
  TThread::RemoveQueuedEvents(&tie);
  TThread::CheckSynchronize(0);  // the no-op Terminate queued
  EXPECT_EQ(ticks, 3);
}

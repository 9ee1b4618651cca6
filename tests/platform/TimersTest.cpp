/*
 * Runs TTimer against a fake platform whose millisecond counter moves only when a test changes
 * FPlatform.Ticks, so no test sleeps. Each test gives its timers an interval and a handler, moves
 * the counter, and calls the static RunDueTimers, whose result tells whether a handler ran. The
 * fixture installs the platform before a test creates its timers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/FakePlatform.h"
#include "platform/Timers.h"
#include "core/Threads.h"

class TimersTest : public testing::Test {
protected:
  TFakePlatform FPlatform;
  // Declared after FPlatform because it refers to it: members are destroyed in reverse order, so
  // the scope ends while the platform still exists.
  TPlatformScope FScope{FPlatform};
};

TEST_F(TimersTest, ATickIsDueByElapsedTimeAcrossTheWrapOfTheCounter) {
  FPlatform.Ticks = 0xFFFFFFF0u;
  TTimer timer;
  timer.SetInterval(100);
  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };
  FPlatform.Ticks = 0xFFFFFFF0u + 99;  // 83 after the wrap: 99 ms passed
  EXPECT_FALSE(TTimer::RunDueTimers());
  EXPECT_EQ(TTimer::TimeToNextTimer(), 1u);
  FPlatform.Ticks += 1;
  EXPECT_TRUE(TTimer::RunDueTimers());
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(TTimer::TimeToNextTimer(), 100u);
}

TEST_F(TimersTest, ALateTickIsNotCaughtUp) {
  TTimer timer;
  timer.SetInterval(100);
  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };
  // Ten intervals pass but only one tick comes, and counting restarts at 1000, so 1099 is still 1
  // ms short.
  FPlatform.Ticks += 1000;
  TTimer::RunDueTimers();
  TTimer::RunDueTimers();
  EXPECT_EQ(ticks, 1);
  FPlatform.Ticks += 99;
  TTimer::RunDueTimers();
  EXPECT_EQ(ticks, 1);
}

TEST_F(TimersTest, DisabledOrZeroIntervalTimersNeverRunAndEnablingRestartsTheCount) {
  TTimer stopped, zero;
  stopped.SetInterval(50);
  stopped.SetEnabled(false);
  zero.SetInterval(0);
  int ticks = 0;
  stopped.OnTimer = zero.OnTimer = [&] { ++ticks; };
  EXPECT_EQ(TTimer::TimeToNextTimer(), INFINITE);
  FPlatform.Ticks += 500;
  EXPECT_FALSE(TTimer::RunDueTimers());
  // The 500 ms spent disabled do not count: the tick comes 50 ms after this call.
  stopped.SetEnabled(true);
  FPlatform.Ticks += 49;
  EXPECT_FALSE(TTimer::RunDueTimers());
  FPlatform.Ticks += 1;
  EXPECT_TRUE(TTimer::RunDueTimers());
  EXPECT_EQ(ticks, 1);
}

TEST_F(TimersTest, AHandlerMayDestroyOtherTimersAndCreateNewOnes) {
  auto first = std::make_unique<TTimer>();
  auto second = std::make_unique<TTimer>();
  std::unique_ptr<TTimer> created;
  std::vector<std::string> log;
  first->SetInterval(10);
  second->SetInterval(10);
  first->OnTimer = [&] {
    log.push_back("first");
    second.reset();
    // The lambda uses its captures after this, so RunDueTimers must keep the running handler alive
    // when its timer is gone.
    first.reset();  // itself, too
    created = std::make_unique<TTimer>();
    created->SetInterval(1);
    created->OnTimer = [&] { log.push_back("created"); };
  };
  second->OnTimer = [&] { log.push_back("second"); };
  FPlatform.Ticks += 10;
  TTimer::RunDueTimers();
  EXPECT_EQ(log, std::vector<std::string>{"first"});  // the new timer starts counting now
  FPlatform.Ticks += 1;
  TTimer::RunDueTimers();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "created"}));
}

TEST_F(TimersTest, ANestedLoopInsideTheHandlerDoesNotTickTheSameTimerAgain) {
  TTimer timer;
  timer.SetInterval(100);
  std::vector<int> depths;
  int depth = 0;
  timer.OnTimer = [&] {
    // A tick inside the handler would record a 2 here.
    depths.push_back(++depth);
    if (depth == 1) {
      TTimer::RunDueTimers();  // a wait inside the handler, at once
      FPlatform.Ticks += 99;
      TTimer::RunDueTimers();  // and one just short of another interval
    }
    --depth;
  };
  FPlatform.Ticks += 100;
  EXPECT_TRUE(TTimer::RunDueTimers());
  EXPECT_EQ(depths, std::vector<int>{1});
  FPlatform.Ticks += 1;  // a whole interval after the tick began
  EXPECT_TRUE(TTimer::RunDueTimers());
  EXPECT_EQ(depths, (std::vector<int>{1, 1}));
}

/*
 * Checks the order, cleanup and thread behaviour of TLockFreeStack. The first two tests use one
 * thread; the last runs pushers and poppers together and compares everything popped with
 * everything pushed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/Containers.h"

namespace {

TEST(LockFreeStack, PopsTheNewestFirstAndTheDefaultWhenEmpty) {
  TLockFreeStack<std::uint32_t> stack;
  EXPECT_TRUE(stack.IsEmpty());
  // Popping an empty stack is allowed and gives the value type's default, here 0.
  EXPECT_EQ(stack.Pop(), 0u);
  for (std::uint32_t value : {1u, 2u, 3u}) stack.Push(value);
  EXPECT_FALSE(stack.IsEmpty());
  EXPECT_EQ(stack.Pop(), 3u);
  EXPECT_EQ(stack.Pop(), 2u);
  EXPECT_EQ(stack.Pop(), 1u);
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_EQ(stack.Pop(), 0u);
}

TEST(LockFreeStack, FreesWhatWasNeverPopped) {
  // The address sanitizer reports the nodes if the destructor leaves them.
  TLockFreeStack<std::vector<int>> stack;
  stack.Push({1, 2, 3});
  stack.Push({4});
  EXPECT_EQ(stack.Pop(), std::vector<int>({4}));
}

// Every value pushed by several threads is popped exactly once, by one or by two poppers
// running at the same time as the pushers.
TEST(LockFreeStack, ConcurrentPushersAndPoppersLoseAndRepeatNothing) {
  for (const int poppers : {1, 2}) {
    SCOPED_TRACE(poppers);
    constexpr std::uint32_t kPushers = 4, kPerPusher = 5000;
    TLockFreeStack<std::uint32_t> stack;
    std::atomic<int> pushing{kPushers};
    // One list per popper, so the threads share only the stack and the counter.
    std::vector<std::vector<std::uint32_t>> popped(poppers);
    std::vector<std::thread> threads;
    for (std::uint32_t p = 0; p < kPushers; ++p)
      threads.emplace_back([&, p] {
        // Values run from 1 to 20000 without repeats (pusher 1 starts at 5001). Zero is left out
        // because Pop returns it for an empty stack.
        for (std::uint32_t i = 1; i <= kPerPusher; ++i) stack.Push(p * kPerPusher + i);
        --pushing;
      });
    for (int q = 0; q < poppers; ++q)
      threads.emplace_back([&, q] {
        // The order of the two tests matters: a pusher lowers the counter after its last push, so
        // once it is 0, an empty stack stays empty. With two poppers, the other may take the last
        // value after IsEmpty, and Pop then gives 0, which is skipped.
        while (pushing > 0 || !stack.IsEmpty())
          if (const std::uint32_t value = stack.Pop()) popped[q].push_back(value);
      });
    for (std::thread& thread : threads) thread.join();
    std::vector<std::uint32_t> all;
    for (const auto& values : popped) all.insert(all.end(), values.begin(), values.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), kPushers * kPerPusher);
    // After sorting, a lost value or a repeated one would break the run 1, 2, 3 and so on.
    for (std::uint32_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], i + 1);
  }
}

}  // namespace

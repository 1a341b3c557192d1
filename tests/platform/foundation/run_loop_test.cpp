/*
 * Drives the main run loop by hand: turns of queued blocks, timers on a virtual clock that only
 * moves when advanced, work handed from the global queue back to the main loop, and semaphore
 * waits with a timeout. Each test uses the shared main loop, and TearDown resets it so blocks or
 * timers left by one test do not reach the next.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/foundation/run_loop.h"

namespace {

class RunLoopTest : public ::testing::Test {
 protected:
  void TearDown() override { ns::RunLoop::main().reset(); }
  ns::RunLoop& loop = ns::RunLoop::main();
};

TEST_F(RunLoopTest, BlocksQueuedDuringATurnRunOnTheNextTurn) {
  std::vector<int> order;
  loop.async([&] {
    order.push_back(1);
    loop.async([&] { order.push_back(3); });
  });
  loop.async([&] { order.push_back(2); });
  // A block queued during a turn waits for the next one; runTurn returns false once nothing ran.
  EXPECT_TRUE(loop.runTurn());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(loop.runTurn());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(loop.runTurn());
}

TEST_F(RunLoopTest, TimersFireOnTheVirtualClockInOrder) {
  double start = ns::Clock::now();
  std::vector<std::pair<std::string, double>> fired;
  loop.after(1.0, [&] { fired.push_back({"once", ns::Clock::now() - start}); });
  auto rep = loop.scheduleTimer(0.3, true, [&](ns::Timer&) { fired.push_back({"tick", ns::Clock::now() - start}); });
  // Nothing fires while the virtual clock stands still.
  loop.runUntilIdle();
  EXPECT_TRUE(fired.empty());
  // Trace: the 0.3 s timer fires at 0.3, 0.6 and 0.9, then the one-shot at 1.0, giving four
  // entries in time order.
  loop.advance(1.0);
  ASSERT_EQ(fired.size(), 4u);
  EXPECT_EQ(fired[0].first, "tick");
  EXPECT_NEAR(fired[0].second, 0.3, 1e-6);
  EXPECT_NEAR(fired[2].second, 0.9, 1e-6);
  EXPECT_EQ(fired[3].first, "once");
  EXPECT_NEAR(ns::Clock::now() - start, 1.0, 1e-6);
  // After invalidate the repeating timer stays silent through five more seconds.
  rep->invalidate();
  loop.advance(5);
  EXPECT_EQ(fired.size(), 4u);
}

TEST_F(RunLoopTest, GlobalQueueHandsResultsBackToTheMainLoop) {
  std::atomic<bool> onWorker{false};
  bool delivered = false;
  ns::dispatchGlobal([&] {
    onWorker = true;
    ns::RunLoop::main().async([&] { delivered = true; });
  });
  // runUntil pumps the loop until the block delivered from the worker has run or 10 seconds pass.
  EXPECT_TRUE(loop.runUntil([&] { return delivered; }, 10));
  EXPECT_TRUE(onWorker);
}

TEST_F(RunLoopTest, SemaphoreTimesOut) {
  ns::Semaphore s;
  // With no signal the wait times out and returns false; one signal lets the next wait succeed.
  EXPECT_FALSE(s.wait(0.01));
  s.signal();
  EXPECT_TRUE(s.wait(0.01));
}

}  // namespace

/*
 * Tests NSAlert::runModal on a virtual clock. While the modal loop runs, only common-mode timers
 * fire, and work queued in the default mode with after() or async() waits until the loop has
 * ended. The loop ends when ModalLoop::stopModal is called, giving NSModalResponseStop, or when a
 * ScriptedResponder answer for this alert's message text comes due after its tick count, giving
 * that button's return code. SetUp and TearDown reset the main run loop and the responder and
 * switch the clock, so timers and queued answers do not carry from one test to the next.
 */
#include <gtest/gtest.h>

#include "platform/appkit/alert.h"
#include "platform/appkit/modal_loop.h"
#include "platform/foundation/run_loop.h"

namespace appkit {
namespace {

class ModalLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock starts at 1000, so three 0.05 s ticks end at 1000.15.
    ns::Clock::useVirtual(1000);
    ns::RunLoop::main().reset();
    ScriptedResponder::shared().reset();
  }
  void TearDown() override {
    ns::RunLoop::main().reset();
    ScriptedResponder::shared().reset();
    ns::Clock::useReal();
  }
  static std::shared_ptr<NSAlert> progressAlert() {
    auto alert = std::make_shared<NSAlert>();
    alert->setMessageText("Working");
    alert->addButtonWithTitle("Stop");
    alert->addButtonWithTitle("Later");
    return alert;
  }
  // A common-mode timer every 0.05 s that counts its ticks and stops the
  // modal loop at `stopAt`.
  std::shared_ptr<ns::Timer> ticker(int stopAt) {
    auto timer = ns::RunLoop::main().scheduleTimer(0.05, true, [this, stopAt](ns::Timer& t) {
      // Invalidating before stopModal keeps the repeating timer from firing again after the loop
      // has ended.
      if (++ticks == stopAt) {
        t.invalidate();
        ModalLoop::stopModal();
      }
    });
    // The default-mode after() in the first test does not run during the loop, so only timers
    // added for the common modes can drive it.
    ns::RunLoop::main().addTimerForCommonModes(timer);
    return timer;
  }
  int ticks = 0;
};

TEST_F(ModalLoopTest, CommonModeTimersRunTheLoopOnTheVirtualClockUntilOneStopsIt) {
  bool defaultModeRan = false, blockRan = false;
  ns::RunLoop::main().after(0.01, [&] { defaultModeRan = true; });
  ns::RunLoop::main().async([&] { blockRan = true; });
  ticker(3);
  EXPECT_EQ(progressAlert()->runModal(), NSModalResponseStop);
  EXPECT_EQ(ticks, 3);
  EXPECT_DOUBLE_EQ(ns::Clock::now(), 1000.15);
  // The default mode waited for the loop to end.
  EXPECT_FALSE(defaultModeRan);
  EXPECT_FALSE(blockRan);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(defaultModeRan && blockRan);
  auto records = ScriptedResponder::shared().alerts();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].stopCode, NSModalResponseStop);
  // No scripted button was pressed, so the alert has no answer title.
  EXPECT_EQ(records[0].answerTitle(), "");
}

TEST_F(ModalLoopTest, AScriptedPressComesAtOnceOrAfterItsTicks) {
  struct Case {
    int afterTicks;
    long response;
    int ticks;
  };
  // With 0 ticks "Later" (the second button) is pressed at once; with 2 it comes after two ticks;
  // with 9 the ticker stops the loop at 5 first, giving Stop.
  for (const Case& c : {Case{0, NSAlertSecondButtonReturn, 0}, Case{2, NSAlertSecondButtonReturn, 2},
                        Case{9, NSModalResponseStop, 5}}) {
    ticks = 0;
    auto timer = ticker(5);
    ScriptedResponder::shared().pushAnswer(std::string("Later"), "Working", c.afterTicks);
    EXPECT_EQ(progressAlert()->runModal(), c.response) << c.afterTicks;
    EXPECT_EQ(ticks, c.ticks) << c.afterTicks;
    // The first two cases end before tick 5, so the timer is stopped here to keep it out of the
    // next case.
    timer->invalidate();
  }
}

TEST_F(ModalLoopTest, AnAnswerForAnotherAlertWaitsForIt) {
  auto& responder = ScriptedResponder::shared();
  responder.pushAnswer(std::string("Later"), "Working", 0);
  auto other = std::make_shared<NSAlert>();
  other->setMessageText("Other");
  other->addButtonWithTitle("Yes");
  other->addButtonWithTitle("No");
  // Nothing can end this loop: its default button, at once.
  EXPECT_EQ(other->runModal(), NSAlertFirstButtonReturn);
  // The answer is for "Working", so running "Other" leaves it queued until the matching alert
  // runs.
  EXPECT_EQ(responder.pendingAnswers(), 1u);
  EXPECT_EQ(progressAlert()->runModal(), NSAlertSecondButtonReturn);
  EXPECT_EQ(responder.pendingAnswers(), 0u);
}

}  // namespace
}  // namespace appkit

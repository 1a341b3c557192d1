#pragma once
// The main run loop, its clock, timers, global queues and a semaphore.
//
// Everything of the plug-in runs on the main run loop. One turn fires the
// timers that are due, then runs the blocks that were queued before the
// turn began; blocks queued during a turn run on a later turn.
//
// Time comes from `Clock`: real time in the apps, a virtual clock in tests
// (`advance`), so tests never sleep. Other threads hand work to the main
// loop with `async`, which is thread-safe.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runtime/object.h"

namespace ns {

// Seconds since 1970-01-01 UTC.
class Clock {
 public:
  static double now();
  static void useVirtual(double start);  // freezes time at `start`
  static void useReal();
  static bool isVirtual();
  static void setVirtualNow(double t);  // the run loop moves it; others shouldn't
};

class Timer : public rt::Object {
  RT_CLASS(NSTimer)
 public:
  using Block = std::function<void(Timer&)>;
  Timer(double interval, bool repeats, Block block, double fireDate);
  void invalidate() { valid_ = false; }
  bool isValid() const { return valid_; }
  double interval() const { return interval_; }
  double fireDate() const { return fireDate_; }
  // Timers of the common modes also fire inside modal loops.
  bool inCommonModes() const { return commonModes_; }

 private:
  friend class RunLoop;
  bool commonModes_ = false;
  double interval_;
  bool repeats_;
  Block block_;
  double fireDate_;
  bool valid_ = true;
  std::uint64_t order_;
};

class RunLoop {
 public:
  static RunLoop& main();

  // Thread-safe: queues a block for a later turn.
  void async(std::function<void()> block);
  // A one-shot timer; the block runs on the first turn at or after the delay.
  void after(double seconds, std::function<void()> block);
  // A timer on this loop; keep the pointer to invalidate it.
  std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Timer::Block block);
  // Adds the timer to the common modes: it then fires in modal turns too.
  void addTimerForCommonModes(const std::shared_ptr<Timer>& timer);

  // Runs one turn; answers whether it ran anything.
  bool runTurn();
  // Turns until nothing is queued and no timer is due (time stands still).
  void runUntilIdle();
  // Virtual clock: moves time forward by `seconds`, firing every timer that
  // falls due on the way at its own time, running the loop idle after each.
  void advance(double seconds);
  // Runs turns until `done` answers true or `timeoutSeconds` of real time
  // have passed, waiting for work that other threads hand over. For tests
  // that wait on real I/O; answers `done()`.
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 10);
  // Apps: runs in real time until `stop`.
  void run();
  void stop();

  // A turn of a modal loop: fires only the due timers of the common modes;
  // queued blocks and the other timers wait. Answers whether one fired.
  bool runModalTurn();

  // Events from outside this loop (a toolkit's own loop, on this thread):
  // pumped without blocking at the start of every turn, modal turns too.
  // What it dispatches does not count as work a turn ran, so idle stays
  // reachable; while one is set, waits for work last at most 10 ms.
  void setExternalPump(std::function<void()> pump);

  // The due date of the earliest valid timer (of the common modes only,
  // when asked), if any.
  bool nextTimerDate(double& date, bool commonModesOnly = false);
  std::size_t pendingBlocks();
  // Tests: drop every queued block and timer.
  void reset();

 private:
  bool fireDueTimers(bool commonModesOnly = false);
  void pumpExternal();
  // The longest a wait for work may last: forever, or 10 ms with a pump.
  double waitCap() const { return externalPump_ ? 0.01 : 1e9; }
  std::function<void()> externalPump_;
  bool pumping_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::shared_ptr<Timer>> timers_;
  std::uint64_t timerOrder_ = 0;
  bool stopped_ = false;
};

// Whether the caller runs on the process's main thread (the one that ran
// static initialisation).
bool isMainThread();

// Runs `block` on a background thread (a global queue). Results go back to
// the main loop with `RunLoop::main().async`.
void dispatchGlobal(std::function<void()> block);

class Semaphore {
 public:
  explicit Semaphore(int value = 0) : value_(value) {}
  void signal();
  // Waits at most `timeoutSeconds`; answers false on time-out.
  bool wait(double timeoutSeconds);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int value_;
};

}  // namespace ns

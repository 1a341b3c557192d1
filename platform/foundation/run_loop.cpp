/*
 * Runs the main loop: a block queue and a timer list share one mutex, and runTurn pumps external
 * events, fires due timers, then drains the queue. Work is collected under the lock and run
 * without it, so blocks and timers may schedule more. Clock can be switched to a virtual time that
 * advance() moves from timer to timer for tests. The file also records the main thread, runs
 * dispatchGlobal blocks on a detached worker pool, and provides a counting semaphore.
 */
#include "platform/foundation/run_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace ns {
namespace {

std::atomic<bool> gVirtual{false};
std::atomic<double> gVirtualNow{0.0};

double realNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

double Clock::now() { return gVirtual ? gVirtualNow.load() : realNow(); }
// The time is stored before the flag, so a reader that sees virtual mode also sees the start time.
void Clock::useVirtual(double start) {
  gVirtualNow = start;
  gVirtual = true;
}
void Clock::useReal() { gVirtual = false; }
bool Clock::isVirtual() { return gVirtual; }
void Clock::setVirtualNow(double t) { gVirtualNow = t; }

RT_DEFINE_CLASS_NAMED(Timer, "NSTimer", rt::Object, "invalidate", "isValid", "fire")

Timer::Timer(double interval, bool repeats, Block block, double fireDate)
    : interval_(interval), repeats_(repeats), block_(std::move(block)), fireDate_(fireDate) {}

RunLoop& RunLoop::main() {
  static RunLoop* loop = new RunLoop;  // lives as long as the process
  return *loop;
}

void RunLoop::async(std::function<void()> block) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(block));
  }
  wake_.notify_all();
}

void RunLoop::after(double seconds, std::function<void()> block) {
  scheduleTimer(seconds, false, [block = std::move(block)](Timer&) { block(); });
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats, Timer::Block block) {
  // A non-positive repeating period becomes tiny but positive so fireDueTimers advances the timer
  // instead of invalidating it; a negative one-shot delay is clamped to 0, making it due at once.
  if (repeats && interval <= 0) interval = 0.0001;  // as the host does for a zero period
  auto timer = std::make_shared<Timer>(std::max(0.0, interval), repeats, std::move(block), Clock::now() + std::max(0.0, interval));
  {
    std::lock_guard lock(mutex_);
    // Taken under the lock, giving a creation sequence used to break ties between equal fire
    // dates.
    timer->order_ = timerOrder_++;
    timers_.push_back(timer);
  }
  wake_.notify_all();
  return timer;
}

void RunLoop::addTimerForCommonModes(const std::shared_ptr<Timer>& timer) {
  {
    std::lock_guard lock(mutex_);
    timer->commonModes_ = true;
  }
  wake_.notify_all();
}

bool RunLoop::runModalTurn() {
  // Fires only common-mode timers and leaves queued blocks for a full turn.
  pumpExternal();
  return fireDueTimers(true);
}

void RunLoop::setExternalPump(std::function<void()> pump) { externalPump_ = std::move(pump); }

void RunLoop::pumpExternal() {
  // A toolkit event handler may itself run turns (a modal loop).
  if (!externalPump_ || pumping_) return;
  pumping_ = true;
  externalPump_();
  pumping_ = false;
}

bool RunLoop::nextTimerDate(double& date, bool commonModesOnly) {
  std::lock_guard lock(mutex_);
  bool found = false;
  for (const auto& t : timers_) {
    if (!t->valid_ || (commonModesOnly && !t->commonModes_)) continue;
    // Picks the earliest fire date among valid timers; `date` is written only when one is found.
    if (!found || t->fireDate_ < date) date = t->fireDate_;
    found = true;
  }
  return found;
}

std::size_t RunLoop::pendingBlocks() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool RunLoop::fireDueTimers(bool commonModesOnly) {
  double now = Clock::now();
  std::vector<std::shared_ptr<Timer>> due;
  {
    std::lock_guard lock(mutex_);
    // Invalidated timers are dropped only here, on the next turn.
    std::erase_if(timers_, [](const auto& t) { return !t->valid_; });
    for (const auto& t : timers_)
      if (t->fireDate_ <= now && (!commonModesOnly || t->commonModes_)) due.push_back(t);
  }
  // Earliest first; timers due at the same moment in the order they were made.
  std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
    return a->fireDate_ != b->fireDate_ ? a->fireDate_ < b->fireDate_ : a->order_ < b->order_;
  });
  for (const auto& t : due) {
    if (!t->valid_) continue;  // invalidated by an earlier timer of this turn
    // The next date is set before the block runs, so the block sees it and may invalidate. Real
    // clock: interval 1, due at 10, now 12.5 steps to 11, 12, 13 and fires once. The virtual clock
    // steps only once, so missed ticks fire on later turns.
    if (t->repeats_ && t->interval_ > 0) {
      // A repeating timer keeps its rhythm and skips the ticks it missed.
      do t->fireDate_ += t->interval_;
      while (t->fireDate_ <= now && !Clock::isVirtual());
    } else {
      // Cleared before the call, so a one-shot timer reports invalid inside its own block.
      t->valid_ = false;
    }
    t->block_(*t);
  }
  return !due.empty();
}

bool RunLoop::runTurn() {
  pumpExternal();
  bool ran = fireDueTimers();
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // The whole queue is taken at once; blocks queued while this batch runs wait for the next
    // turn.
    batch.swap(queue_);
  }
  for (auto& block : batch) block();
  return ran || !batch.empty();
}

void RunLoop::runUntilIdle() {
  while (runTurn()) {
  }
}

void RunLoop::advance(double seconds) {
  // A target of now 0 plus 5 with timers at 2 and 4 moves the clock to 2, then 4, running each,
  // then to 5.
  double target = Clock::now() + seconds;
  runUntilIdle();
  double next;
  while (nextTimerDate(next) && next <= target) {
    // Never moves the clock backwards when a timer is already overdue.
    if (next > Clock::now()) Clock::setVirtualNow(next);
    runUntilIdle();
  }
  Clock::setVirtualNow(target);
  runUntilIdle();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  using SteadyClock = std::chrono::steady_clock;
  auto after = [](double seconds) {
    return SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
  };
  // Measured in steady time, unaffected by the virtual clock.
  const auto deadline = after(timeoutSeconds);
  while (true) {
    runUntilIdle();
    if (done()) return true;
    bool woken;
    {
      std::unique_lock lock(mutex_);
      // Capped by waitCap() so timers and the pump are revisited; a queued block wakes it early.
      const auto until = std::min(deadline, after(waitCap()));
      woken = wake_.wait_until(lock, until, [&] { return !queue_.empty(); });
    }
    // Asked without the lock: the condition may read the loop itself.
    if (!woken && SteadyClock::now() >= deadline) return done();
  }
}

void RunLoop::run() {
  // Cleared on entry, so a stop() made before run() has no effect.
  stopped_ = false;
  while (!stopped_) {
    runUntilIdle();
    if (stopped_) break;
    double next = 0;
    bool hasTimer = nextTimerDate(next);
    std::unique_lock lock(mutex_);
    auto pred = [&] { return !queue_.empty() || stopped_; };
    // Sleeps until the next timer is due, capped by waitCap(); with no timer the 1e9 bound leaves
    // the cap in charge.
    const double wait = std::min(waitCap(), hasTimer ? std::max(0.0, next - Clock::now()) : 1e9);
    wake_.wait_for(lock, std::chrono::duration<double>(wait), pred);
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

void RunLoop::reset() {
  std::lock_guard lock(mutex_);
  queue_.clear();
  // Holders of a timer see it invalid, and a turn in progress skips it.
  for (auto& t : timers_) t->valid_ = false;
  timers_.clear();
}

namespace {
// Set during static initialisation, so the thread running static initialisers counts as main.
const std::thread::id gMainThread = std::this_thread::get_id();
}

bool isMainThread() { return std::this_thread::get_id() == gMainThread; }

// ---- global queues ----

namespace {

class ThreadPool {
 public:
  explicit ThreadPool(unsigned n) {
    // Workers are detached and loop forever; the pool is never destroyed.
    for (unsigned i = 0; i < n; ++i) std::thread([this] { work(); }).detach();
  }
  void push(std::function<void()> f) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(f));
    }
    cv_.notify_one();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> f;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return !tasks_.empty(); });
        f = std::move(tasks_.front());
        tasks_.pop_front();
      }
      f();
    }
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace

void dispatchGlobal(std::function<void()> block) {
  // At least four workers, since hardware_concurrency may report 0.
  static ThreadPool* pool = new ThreadPool(std::max(4u, std::thread::hardware_concurrency()));
  pool->push(std::move(block));
}

void Semaphore::signal() {
  {
    std::lock_guard lock(mutex_);
    // A signal made before any wait is counted and consumed by the next wait.
    ++value_;
  }
  cv_.notify_one();
}

bool Semaphore::wait(double timeoutSeconds) {
  std::unique_lock lock(mutex_);
  // On timeout returns false without taking a count.
  if (!cv_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return value_ > 0; })) return false;
  --value_;
  return true;
}

}  // namespace ns

/*
 * Runs queued jobs on a fixed set of worker threads that share one mutex-guarded deque and one
 * condition variable. post appends a job and wakes one worker, and loop takes jobs in arrival
 * order. The destructor sets stopping, wakes every worker and joins them; a worker leaves only
 * once the queue is empty, so jobs already queued still run.
 */
#include "apps/zelto-cloud/background_work.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zelto::cloud {
namespace {

// Nice 10 weighs about a tenth of a default thread: bulk work still moves
// on a busy processor, but a short request woken beside it runs first.
constexpr int kBulkNice = 10;

}  // namespace

void lowerThreadWeight() {
  auto self = static_cast<id_t>(gettid());
  errno = 0;
  int now = getpriority(PRIO_PROCESS, self);
  // errno is cleared first because -1 is also a valid priority; the value is only ever raised
  // toward 10, never lowered.
  if (errno == 0 && now < kBulkNice) setpriority(PRIO_PROCESS, self, kBulkNice);
}

std::size_t usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the affinity mask cannot be read, this falls back to the hardware count, and never answers
  // below 1.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1u, std::thread::hardware_concurrency());
  return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
}

BackgroundWork::BackgroundWork(std::size_t threads, Weight weight) {
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i)
    threads_.emplace_back([this, weight] {
      if (weight == Weight::Low) lowerThreadWeight();
      loop();
    });
}

BackgroundWork::~BackgroundWork() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void BackgroundWork::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void BackgroundWork::loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace zelto::cloud

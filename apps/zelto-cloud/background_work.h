#pragma once
// Work whose cost a client sets (password hashing, reading an uploaded
// archive) runs on a few threads of its own, at a lower CPU weight when it
// can be large. However many requests want it at once it takes at most
// these threads, and when the processor is short the requests that need
// little of it go first.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace zelto::cloud {

// Lowers the calling thread's CPU weight for good (an unprivileged thread
// cannot raise it again); threads that do bulk work call it once.
void lowerThreadWeight();

// The processors this process may run on.
std::size_t usableProcessors();

class BackgroundWork {
 public:
  enum class Weight { Usual, Low };
  BackgroundWork(std::size_t threads, Weight weight);
  ~BackgroundWork();  // runs what is queued, then joins
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Runs `work` on one of the threads and waits for it; its result or its
  // exception comes back here.
  template <class Work>
  std::invoke_result_t<Work> run(Work&& work) {
    // Shared, so that the thread may still hold it when this call returns.
    auto task = std::make_shared<std::packaged_task<std::invoke_result_t<Work>()>>(std::forward<Work>(work));
    auto result = task->get_future();
    post([task] { (*task)(); });
    return result.get();
  }

 private:
  void post(std::function<void()> job);
  void loop();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zelto::cloud

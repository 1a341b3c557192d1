#pragma once
// Waiting on the main run loop for work that other threads finish.
#include <chrono>
#include <functional>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"

namespace zelto::test {

// Runs the main loop until `done` holds (at most 10 s of real time),
// looking again every few milliseconds: other threads change what it reads
// without waking the loop.
inline bool runMainLoopUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (true) {
    ns::RunLoop::main().runUntilIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ns::RunLoop::main().runUntil([] { return false; }, 0.005);
  }
}

// Until every transfer and queued block is over.
inline void settleMainLoop() {
  runMainLoopUntil([] { return ns::URLSession::shared().waitUntilIdle(0) && ns::RunLoop::main().pendingBlocks() == 0; });
  ns::RunLoop::main().runUntilIdle();
}

}  // namespace zelto::test

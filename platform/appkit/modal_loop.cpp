#include "platform/appkit/modal_loop.h"

#include <chrono>
#include <thread>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"

namespace appkit {
namespace {

struct Session {
  std::optional<long> stopCode;
};

// Innermost last. Sessions live on the stack of `run`.
std::vector<Session*>& sessions() {
  static auto* stack = new std::vector<Session*>;
  return *stack;
}

// A virtual-clock loop that ticks this often without ending is a scripted
// run that forgot its way out; it fails instead of hanging the test.
constexpr int kMaxVirtualTicks = 1'000'000;

}  // namespace

std::optional<long> ModalLoop::run(std::optional<Press> press) {
  if (press && press->afterTicks <= 0) return press->response;
  Session session;
  sessions().push_back(&session);
  struct Pop {
    ~Pop() { sessions().pop_back(); }
  } pop;
  auto& loop = ns::RunLoop::main();
  int ticks = 0;
  while (!session.stopCode) {
    double next;
    if (!loop.nextTimerDate(next, true)) break;
    if (next > ns::Clock::now()) {
      if (ns::Clock::isVirtual())
        ns::Clock::setVirtualNow(next);
      else
        std::this_thread::sleep_for(std::chrono::duration<double>(next - ns::Clock::now()));
    }
    if (!loop.runModalTurn()) continue;
    ++ticks;
    if (session.stopCode) break;
    if (press && ticks >= press->afterTicks) return press->response;
    if (ns::Clock::isVirtual() && ticks > kMaxVirtualTicks)
      throw rt::Exception(rt::kInternalInconsistencyException, "A modal loop ticked without end");
  }
  return session.stopCode;
}

void ModalLoop::stopModalWithCode(long code) {
  if (!sessions().empty()) sessions().back()->stopCode = code;
}

bool ModalLoop::isRunning() { return !sessions().empty(); }

}  // namespace appkit

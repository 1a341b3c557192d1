#pragma once
// The application's modal loop, as an alert's `runModal` runs it.
//
// Contract:
// - `run` turns the main run loop in the modal mode: only timers added to
//   the common modes fire (RunLoop::runModalTurn); default-mode timers and
//   queued blocks wait until the loop ends. Each turn that fired a timer is
//   one tick.
// - Between ticks the loop waits for the next due common-mode timer: on the
//   virtual clock it moves time straight to that timer's date, so tests and
//   benchmarks never sleep; in real time it sleeps until then.
// - `stopModalWithCode` (from a timer, say) ends the innermost running loop
//   after the current tick; `run` answers that code. A scripted press
//   (response, afterTicks) ends it after that many ticks, unless a stop came
//   first. With no press, a loop that nothing can end any more (no timer of
//   the common modes left) answers nothing.
#include <optional>

namespace appkit {

inline constexpr long NSModalResponseStop = -1000;
inline constexpr long NSModalResponseAbort = -1001;

class ModalLoop {
 public:
  struct Press {
    long response;
    int afterTicks;
  };
  static std::optional<long> run(std::optional<Press> press);
  static void stopModalWithCode(long code);
  static void stopModal() { stopModalWithCode(NSModalResponseStop); }
  static bool isRunning();
};

}  // namespace appkit

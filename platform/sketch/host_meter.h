#pragma once
// What an exporter's calls into the host cost: layer duplicates (with the
// layers each one copied) and renders of page rectangles to files, counted
// and timed while the meter is on. Benchmarks switch it on to split an
// export's work into its parts; off, a metered call only reads one flag.
// Main thread only, like every host call it meters.
#include <chrono>
#include <cstddef>

namespace sketch {

struct HostMeter {
  struct Tally {
    std::size_t calls = 0;
    std::size_t layers = 0;  // duplicates: the layers copied
    double seconds = 0;
  };
  bool on = false;
  Tally duplicates;
  Tally renders;

  void clear() { duplicates = renders = Tally{}; }

  // Adds the time until the end of the scope to a tally, when on.
  class Scope {
   public:
    explicit Scope(Tally& tally);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Tally* tally_;
    std::chrono::steady_clock::time_point start_;
  };
};

HostMeter& hostMeter();

}  // namespace sketch

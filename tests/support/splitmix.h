#pragma once
// splitmix64: a small random source that draws the same numbers on every
// platform, for generated documents that must be the same on each run (and
// the same as the layout anchor's tree).
#include <cstdint>
#include <vector>

namespace zelto::test {

struct SplitMix {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [a, b].
  int uni(int a, int b) { return a + static_cast<int>(next() % static_cast<std::uint64_t>(b - a + 1)); }
  bool chance(int percent) { return uni(0, 99) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(uni(0, static_cast<int>(items.size()) - 1))];
  }
};

}  // namespace zelto::test

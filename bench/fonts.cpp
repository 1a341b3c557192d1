// Web font table look-ups: one million names per iteration, drawn from the
// table's own keys (every kind of value) mixed with names it does not hold,
// as an export meets them. "per_lookup" is the time of one look-up.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "plugin/fonts/font_manager.h"
#include "plugin/fonts/web_font_table.h"

namespace {

using namespace zelto;

constexpr int kLookups = 1'000'000;

// Every key of the table, and after every eighth a miss: the key with a
// trailing space or with a suffix the table does not hold.
std::vector<std::string> lookupNames() {
  std::vector<std::string> names;
  const auto& entries = WebFontTable::shared().entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string key(entries[i].key);
    names.push_back(key);
    if (i % 8 == 3) names.push_back(key + " ");
    if (i % 8 == 7) names.push_back(key + "-Missing");
  }
  return names;
}

void BM_WebFontLookup(benchmark::State& state) {
  TPFontManager::load();
  const WebFontTable& table = WebFontTable::shared();
  const std::vector<std::string> names = lookupNames();
  std::size_t hits = 0;
  for (auto _ : state) {
    std::size_t n = 0;
    for (int i = 0; i < kLookups; ++i) {
      const WebFontEntry* entry = table.lookup(names[n]);
      benchmark::DoNotOptimize(entry);
      hits += entry != nullptr;
      if (++n == names.size()) n = 0;
    }
  }
  state.counters["per_lookup"] =
      benchmark::Counter(kLookups, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["hit_share"] = static_cast<double>(hits) / (static_cast<double>(state.iterations()) * kLookups);
}
BENCHMARK(BM_WebFontLookup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

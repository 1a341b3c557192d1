// The web-to-image renderer over the recording engine, on the virtual clock.
//   WebToImageJobs/N  N jobs through the pool of 5 views: each page
//                    finishes loading and sends nine messages, so its final
//                    picture is taken 0.5 s later; the clock moves on until
//                    every job has its final answer.
// Counter: us_per_job, the mean time of one job. Goal: flat in N (within
// 1.5× from 100 to 10,000).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/foundation/bundle.h"
#include "platform/foundation/run_loop.h"
#include "plugin/website/web_to_image.h"
#include "plugin/website/widget_market.h"

namespace {

void WebToImageJobs(benchmark::State& state) {
  setenv("ZELTO_LOG_URL", "http://127.0.0.1:9", 1);
  ns::Clock::useVirtual(1'800'000'000.0);
  ns::Bundle::setPluginBundlePath(ZELTO_BUNDLE_PATH);
  const int jobs = int(state.range(0));
  auto renderer = zelto::TPWebToImage::shared();
  for (auto _ : state) {
    int finals = 0;
    for (int i = 0; i < jobs; ++i)
      renderer->generateImageFromSnippet("<p>" + std::to_string(i) + "</p>", {375, 200},
                                         [&finals](auto, auto, bool final) { finals += final; });
    while (finals < jobs) {
      for (const auto& view : renderer->webviewsInUse()) {
        if (!view->loadedHTML().empty() && renderer->tasksInProgressByWebview().at(view.get())->timersCount == 0) {
          view->playFinish();
          for (int m = 0; m < 9; ++m) view->playScriptMessage("callbackHandler", rt::Value());
        }
      }
      ns::RunLoop::main().advance(0.5);
    }
  }
  state.counters["us_per_job"] = benchmark::Counter(double(jobs) * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(WebToImageJobs)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The widget market's bare-link test and code normalising on a pasted text
// of N bytes that is one long link (the test reads it all), with curly
// quotes every 1 KB in the second half. Goal: linear in N (Complexity oN).
void WidgetMarketBareLinkAndFixCode(benchmark::State& state) {
  const std::size_t size = std::size_t(state.range(0));
  std::string link = "https://example.org/";
  while (link.size() < size) link += "a-b_c.d/\u00e9|";
  std::string quoted = link.substr(0, size / 2);
  while (quoted.size() < size) quoted += std::string(1000, 'x') + "\u201cq\u201d";
  for (auto _ : state) {
    benchmark::DoNotOptimize(zelto::TPWidgetMarket::isCodeUrl(link));
    benchmark::DoNotOptimize(zelto::TPWidgetMarket::fixedCode(link));
    benchmark::DoNotOptimize(zelto::TPWidgetMarket::fixedCode(quoted));
  }
  state.SetComplexityN(std::int64_t(size));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(3 * size));
}
BENCHMARK(WidgetMarketBareLinkAndFixCode)->RangeMultiplier(4)->Range(1 << 16, 1 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

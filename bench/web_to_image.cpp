// The web-to-image renderer over the recording engine, on the virtual clock.
//   WebToImageJobs/N  N jobs through the pool of 5 views: each page
//                    finishes loading and sends nine messages, so its final
//                    picture is taken 0.5 s later; the clock moves on until
//                    every job has its final answer.
// Counter: us_per_job, the mean time of one job. Goal: flat in N (within
// 1.5× from 100 to 10,000).
//   WebToImageRealEngine/pooled:0|1  the real engine (it needs a display):
//                    one 375 × 200 snippet from the request to its final
//                    picture, in a new view (0) or in one from the pool (1).
//                    Its page tells the renderer nine times that it is busy,
//                    so the final picture is taken at once, 0.5 s of the
//                    renderer's clock after its load; that clock jumps
//                    whenever the engine has nothing to report.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/bundle.h"
#include "platform/foundation/run_loop.h"
#include "platform/webkit/webkit_engine.h"
#include "plugin/foundation/test_reset.h"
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

void WebToImageRealEngine(benchmark::State& state) {
  setenv("ZELTO_LOG_URL", "http://127.0.0.1:9", 1);
  ns::Clock::useVirtual(1'800'000'000.0);
  ns::Bundle::setPluginBundlePath(ZELTO_BUNDLE_PATH);
  std::string why;
  // Port 9 of the loopback refuses: the page fetches nothing from outside.
  if (!webkit::installWebKitEngine({.proxy = "http://127.0.0.1:9/"}, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const bool pooled = state.range(0) != 0;
  const std::string snippet =
      "<div style=\"width:100%;height:100%;background:linear-gradient(#36d,#9cf);font:24px sans-serif\">Widget</div>"
      "<script>addEventListener('load', function () {"
      "  for (var i = 0; i < 9; ++i) window.webkit.messageHandlers.callbackHandler.postMessage(i);"
      "});</script>";
  auto renderOnce = [&snippet] {
    bool final = false;
    zelto::TPWebToImage::shared()->generateImageFromSnippet(snippet, {375, 200},
                                                            [&final](auto, auto, bool last) { final = final || last; });
    auto done = [&final] { return final; };
    while (!done())
      if (!ns::RunLoop::main().runUntil(done, 0.01)) ns::RunLoop::main().advance(0.5);
  };
  zelto::resetPluginStateForTesting();
  if (pooled) renderOnce();  // leaves its view in the pool
  for (auto _ : state) {
    if (!pooled) {
      state.PauseTiming();
      zelto::resetPluginStateForTesting();  // a renderer without views
      state.ResumeTiming();
    }
    renderOnce();
  }
  webkit::uninstallWebKitEngine();
  zelto::resetPluginStateForTesting();
}
BENCHMARK(WebToImageRealEngine)->ArgName("pooled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();

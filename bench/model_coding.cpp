// Encoding and decoding a large app model (about 10,000 views), next to a
// plain parse and dump of the same JSON text by the JSON library alone. The
// counters report MB/s of JSON text so the two can be compared in one run.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/json.h"
#include "plugin/model/app.h"
#include "plugin/model/decoder.h"
#include "plugin/model/screen.h"
#include "plugin/model/view.h"

namespace {

using namespace zelto;

// 20 screens, each with 50 groups of 9 views: 10,020 views in all.
std::shared_ptr<TDModelApp> largeApp() {
  TDModelDecoder::sharedInstance();
  auto app = TDModel::create<TDModelApp>();
  app->screens.clear();
  for (int s = 0; s < 20; ++s) {
    auto screen = TDModel::create<TDModelScreen>();
    screen->viewName = "Screen " + std::to_string(s);
    for (int g = 0; g < 50; ++g) {
      auto group = TDModel::create<TDModelView>();
      group->viewName = "Group " + std::to_string(g);
      group->x = static_cast<float>(g * 10);
      for (int v = 0; v < 9; ++v) {
        auto view = TDModel::create<TDModelView>();
        view->viewName = "View " + std::to_string(v);
        view->width = 120.5f;
        view->sketchData = rt::Value::dictOf({{"layerID", std::to_string(v)}});
        group->subviews.push_back(view);
      }
      screen->subviews.push_back(group);
    }
    app->screens.push_back(screen);
  }
  return app;
}

const std::shared_ptr<TDModelApp>& sharedApp() {
  static const auto app = largeApp();
  return app;
}

const std::string& sharedText() {
  static const std::string text = *ns::toJSON(sharedApp()->toDictionary());
  return text;
}

void reportBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sharedText().size()));
}

void BM_ModelEncode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ns::toJSON(sharedApp()->toDictionary()));
  reportBytes(state);
}

void BM_ModelToDictionary(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sharedApp()->toDictionary());
  reportBytes(state);
}

void BM_ValueToJSON(benchmark::State& state) {
  rt::Value dictionary = sharedApp()->toDictionary();
  for (auto _ : state) benchmark::DoNotOptimize(ns::toJSON(dictionary));
  reportBytes(state);
}

void BM_ModelDecode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TDModelDecoder::modelObjectFromDictionary(*ns::parseJSON(sharedText())));
  reportBytes(state);
}

void BM_PlainJsonDump(benchmark::State& state) {
  nlohmann::json parsed = nlohmann::json::parse(sharedText());
  for (auto _ : state) benchmark::DoNotOptimize(parsed.dump());
  reportBytes(state);
}

void BM_PlainJsonParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(sharedText()));
  reportBytes(state);
}

BENCHMARK(BM_ModelEncode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ModelToDictionary)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ValueToJSON)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainJsonDump)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ModelDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainJsonParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

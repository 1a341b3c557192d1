// Encoding and decoding a large, deep app model (about 10,000 views, 5 to
// 10 levels, each view with constraints, colours and states, and a text in
// every container), next to a plain parse and dump of the same JSON text by
// the JSON library alone. The library's figures are taken first, before
// this process builds any model: a heap fragmented by the model made them
// up to 3 times slower. The last line gives (parse + dump) / (decode +
// encode), whose goal is at least 1/3.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/foundation/json.h"
#include "plugin/model/app.h"
#include "plugin/model/decoder.h"
#include "plugin/model/label.h"
#include "plugin/model/screen.h"
#include "plugin/model/view.h"

namespace {

using namespace zelto;
using Set = TDModelViewConstraints;

std::shared_ptr<TDModelColor> color(int seed) {
  return TDModelColor::colorWithRed(static_cast<float>(seed % 7) / 7, static_cast<float>(seed % 11) / 11,
                                    static_cast<float>(seed % 13) / 13, 1);
}

// Every view is pinned, coloured and has two states that override a field
// of its own and one of its first child.
template <class T>
std::shared_ptr<T> view(const std::string& name, int seed) {
  auto v = TDModel::create<T>();
  v->viewName = name;
  v->x = static_cast<float>(seed % 40);
  v->y = static_cast<float>(seed % 600);
  v->width = 120.5f + static_cast<float>(seed % 200);
  v->height = 20 + static_cast<float>(seed % 90);
  v->color = color(seed);
  v->borderColor = color(seed + 3);
  v->borderWidth = 1;
  v->sketchData = rt::Value::dictOf({{"layerID", std::to_string(seed)}});
  v->constraints = TDModel::create<Set>();
  for (auto [slot, constant] : {std::pair{&Set::left, v->x}, {&Set::top, v->y}, {&Set::width, v->width}, {&Set::height, v->height}}) {
    ((*v->constraints).*slot)->enabled = true;
    ((*v->constraints).*slot)->constant = constant;
  }
  std::vector<std::shared_ptr<TDModelViewState>> states;
  for (const char* state : {"Normal", "Pressed"}) {
    auto s = TDModel::create<TDModelViewState>();
    s->name = std::string(state);
    s->overrides = rt::Value::dictOf({{"this", rt::Value::dictOf({{"alpha", 0.5}})},
                                      {"this;title", rt::Value::dictOf({{"hidden", true}, {"x", seed % 9}})}});
    states.push_back(s);
  }
  v->states = states;
  v->defaultStateName = std::string("Normal");
  return v;
}

std::shared_ptr<TDModelLabel> label(const std::string& text, int seed) {
  auto l = view<TDModelLabel>("title", seed);
  l->setText(text);
  l->font = std::string("Helvetica-Bold");
  l->textSize = std::string("17");
  l->textColor = color(seed + 5);
  return l;
}

// `budget` views below `parent`, at most `levels` further levels of
// containers: a title, two plain views, then the rest split 3 : 1 between
// two containers, so the first branch reaches the deepest level.
void fill(TDModelView& parent, int budget, int levels, int& seed) {
  if (budget <= 0) return;
  parent.subviews.push_back(label("Title " + std::to_string(seed), seed));
  --budget;
  const int leaves = levels == 0 || budget <= 4 ? budget : 2;
  for (int i = 0; i < leaves; ++i) parent.subviews.push_back(view<TDModelView>("View " + std::to_string(i), ++seed));
  budget -= leaves;
  for (int i = 0; i < 2 && budget > 0; ++i) {
    auto group = view<TDModelView>("Group " + std::to_string(i), ++seed);
    const int share = i == 0 ? budget * 3 / 4 : budget;
    budget -= share;
    fill(*group, share - 1, levels - 1, seed);
    parent.subviews.push_back(group);
  }
}

// 20 screens of 500 views, 5 to 10 levels deep (the screen and the
// innermost views included): 10,020 views in all.
std::shared_ptr<TDModelApp> largeApp() {
  TDModelDecoder::sharedInstance();
  auto app = TDModel::create<TDModelApp>();
  app->screens.clear();
  int seed = 0;
  for (int s = 0; s < 20; ++s) {
    auto screen = TDModel::create<TDModelScreen>();
    screen->viewName = "Screen " + std::to_string(s);
    fill(*screen, 500, 3 + s % 6, seed);
    app->screens.push_back(screen);
  }
  return app;
}

const std::shared_ptr<TDModelApp>& sharedApp() {
  static const auto app = largeApp();
  return app;
}

// The model's text, made in a child process so this one's heap stays as it
// was for the library's figures.
std::string textFromChild() {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const std::string text = *ns::toJSON(sharedApp()->toDictionary());
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t wrote = write(fds[1], text.data() + done, text.size() - done);
      if (wrote <= 0) _exit(1);
      done += static_cast<std::size_t>(wrote);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[1 << 16];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) std::abort();
  return text;
}

const std::string& sharedText() {
  static const std::string text = textFromChild();
  return text;
}

void reportBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sharedText().size()));
}

// Each case makes what it reads before its loop, so no iteration pays for it.
void PlainJsonParse(benchmark::State& state) {
  const std::string& text = sharedText();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  reportBytes(state);
}

void PlainJsonDump(benchmark::State& state) {
  nlohmann::json parsed = nlohmann::json::parse(sharedText());
  for (auto _ : state) benchmark::DoNotOptimize(parsed.dump());
  reportBytes(state);
}

void ModelDecode(benchmark::State& state) {
  auto decoded = TDModelDecoder::modelObjectFromDictionary(*ns::parseJSON(sharedText()));
  if (!decoded || *ns::toJSON(decoded->toDictionary()) != sharedText()) {
    state.SkipWithError("the text does not decode back to the same model");
    return;
  }
  const std::string& text = sharedText();
  for (auto _ : state) benchmark::DoNotOptimize(TDModelDecoder::modelObjectFromDictionary(*ns::parseJSON(text)));
  reportBytes(state);
}

void ModelEncode(benchmark::State& state) {
  TDModelApp& app = *sharedApp();
  for (auto _ : state) benchmark::DoNotOptimize(ns::toJSON(app.toDictionary()));
  reportBytes(state);
}

void ModelToDictionary(benchmark::State& state) {
  TDModelApp& app = *sharedApp();
  for (auto _ : state) benchmark::DoNotOptimize(app.toDictionary());
  reportBytes(state);
}

void ValueToJSON(benchmark::State& state) {
  rt::Value dictionary = sharedApp()->toDictionary();
  for (auto _ : state) benchmark::DoNotOptimize(ns::toJSON(dictionary));
  reportBytes(state);
}

// In this order: the library's two before any model exists here.
BENCHMARK(PlainJsonParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PlainJsonDump)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ModelDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ModelEncode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ModelToDictionary)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ValueToJSON)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each case's times per iteration (one per repetition) for the
// closing ratio, which takes their medians.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        ms_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatio() {
    auto at = [&](const char* name) {
      auto& times = ms_[name];
      if (times.empty()) return 0.0;
      std::sort(times.begin(), times.end());
      const std::size_t n = times.size();
      return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    };
    const double parse = at("PlainJsonParse"), dump = at("PlainJsonDump");
    const double decode = at("ModelDecode"), encode = at("ModelEncode");
    if (parse + dump <= 0 || decode + encode <= 0) return;
    std::printf("{\"bench\":\"model_coding\",\"views\":10020,\"json_bytes\":%zu,\"parse_ms\":%.3f,\"dump_ms\":%.3f,"
                "\"decode_ms\":%.3f,\"encode_ms\":%.3f,\"plain_over_model\":%.3f,\"goal\":0.333}\n",
                sharedText().size(), parse, dump, decode, encode, (parse + dump) / (decode + encode));
  }

 private:
  std::map<std::string, std::vector<double>> ms_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio();
  benchmark::Shutdown();
  return 0;
}

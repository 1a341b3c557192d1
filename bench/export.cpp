// The export script's page run in the simulated host with the plug-in
// loaded, on the virtual clock.
//   PageRun/N   a page of N artboards of about 100 layers: 8 groups of a
//               text in two styles and 8 rectangles, 10 ovals (written as
//               images), a symbol instance and a table of 5 rows. Each
//               iteration does a run's work without its pacing: every
//               artboard processed as one tick does, from the last to the
//               first (the package thumbnail from the first), then the model
//               file written. Counters, in ms per artboard:
//                 work     the whole of it;
//                 walk     the walk's own part (work less copies and
//                          rendering less the model file);
//                 copies   layer duplicates made by the walk;
//                 render   rendering and encoding images and thumbnails;
//                 json     serialising and writing the model file.
//               pacing_s is the virtual time of one whole run through the
//               script's entry, under its progress alert (n × 0.05 s), and
//               run_ms_per_artboard that run's own work per artboard (its
//               choice of artboards and the completion's merge and save of
//               the package included), after a warm-up run. As in a run,
//               the document's undo registration is off while it works.
//   CopyDepth/D 1,000 layers as chains of D nested groups, each ending in a
//               rectangle, on one artboard, walked once per iteration.
//               Counters: copied_layers (layers copied by the walk's
//               duplicates), duplicates, us_per_layer (the walk's time per
//               exported layer).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/export_host.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/host_meter.h"
#include "platform/sketch/shapes.h"
#include "platform/sketch/symbol.h"
#include "platform/sketch/text_layer.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/export/export_keys.h"
#include "plugin/export/script/export/export.h"
#include "plugin/export/script/export/utils.h"
#include "plugin/export/script/send_to_zelto.h"
#include "plugin/entry/bundle_load.h"
#include "plugin/export/tp_export.h"
#include "plugin/model/app_document.h"

namespace {

using namespace zelto;
using sketch::HostMeter;
using sketch::hostMeter;
using Artboard = std::shared_ptr<sketch::MSArtboardGroup>;

template <class T>
std::shared_ptr<T> add(const std::shared_ptr<sketch::MSLayerGroup>& parent, const std::string& name, gfx::Rect frame) {
  auto layer = std::make_shared<T>();
  layer->setName(name);
  layer->setFrame(frame);
  parent->addLayer(layer);
  return layer;
}

void addText(const std::shared_ptr<sketch::MSLayerGroup>& parent, const std::string& string, gfx::Rect frame) {
  auto text = add<sketch::MSTextLayer>(parent, string, frame);
  text->setStringValue(string);
  sketch::TextStyle style;
  style.fontName = "DejaVuSans";
  style.fontSize = 15;
  style.lineHeight = 20;
  sketch::setTextStyle(*text, style);
  sketch::TextStyle bold = style;
  bold.fontName = "DejaVuSans-Bold";
  sketch::setStyleRuns(*text, {{0, 4, bold}});
}

void fillArtboard(const Artboard& artboard, int index, const std::shared_ptr<sketch::MSSymbolMaster>& master) {
  for (int g = 0; g < 8; ++g) {
    auto group = add<sketch::MSLayerGroup>(artboard, "Row " + std::to_string(g), {0, 60.0 * g, 375, 56});
    addText(group, "Row " + std::to_string(g) + " of screen " + std::to_string(index), {8, 4, 200, 20});
    for (int r = 0; r < 8; ++r) add<sketch::MSRectangleShape>(group, "Box", {8 + 44.0 * r, 28, 40, 24});
  }
  for (int i = 0; i < 10; ++i) add<sketch::MSOvalShape>(artboard, "Photo " + std::to_string(i), {8 + 36.0 * i, 490, 32, 32});
  auto instance = add<sketch::MSSymbolInstance>(artboard, master->name(), {10, 530, 100, 40});
  instance->setSymbolID(master->symbolID());
  auto table = add<sketch::MSLayerGroup>(artboard, "Table", {0, 580, 375, 260});
  TPHostAccess::setValue("TDModelTableView", kViewTypeKey, table);
  for (int r = 0; r < 5; ++r) add<sketch::MSRectangleShape>(table, "Row", {0, 54.0 * r, 375, 44});
}

struct Page {
  std::shared_ptr<sketch::MSDocument> document;
  std::vector<Artboard> artboards;
};

bool benchFolderMade = false;

Page buildPage(int artboards) {
  bench::benchFolder(loadBundle, registerPluginScripts);
  benchFolderMade = true;
  Page p;
  p.document = bench::newBenchDocument();
  auto master = std::make_shared<sketch::MSSymbolMaster>();
  master->setName("Card");
  master->setFrame({0, 0, 100, 40});
  for (int i = 0; i < 5; ++i) add<sketch::MSRectangleShape>(master, "Part", {i * 20.0, 0, 16, 40});
  p.document->documentData()->addPage("Symbols")->addLayer(master);
  auto page = p.document->currentPage();
  for (int a = 0; a < artboards; ++a) {
    auto artboard = add<sketch::MSArtboardGroup>(page, "Screen " + std::to_string(a), {a * 400.0, 0, 375, 850});
    fillArtboard(artboard, a, master);
    p.artboards.push_back(artboard);
  }
  p.document->undoManager()->removeAllActions();
  return p;
}

void close(const Page& p) {
  p.document->undoManager()->removeAllActions();
  sketch::DocumentController::shared().closeDocument(p.document);
}

// A run's state as the page run's entry makes it.
script::ExportScriptState runState(const Page& p) {
  script::ExportScriptState s;
  s.doc = p.document;
  s.currentPage = p.document->currentPage();
  s.isExportCodePlatformWeb = true;
  s.isExportCodeForPreview = true;
  TPExport::sharedInstance()->exportedDocument = p.document;
  script::updatePaths(s);
  return s;
}

double ms(double seconds) { return seconds * 1e3; }

void PageRun(benchmark::State& state) {
  ns::Clock::useVirtual(1'800'000'000.0);
  Page p = buildPage(static_cast<int>(state.range(0)));
  const double n = static_cast<double>(p.artboards.size());

  // Whole runs through the entry first, each from an empty cache so every
  // artboard is exported; the first only warms up (fonts are found and
  // loaded on first use).
  std::string failure;
  double pacing = 0;
  bench::Stopwatch runWatch;
  for (int run = 0; run < 2; ++run) {
    TPExport::clearExportCache();
    failure = "no result";
    double virtualStart = ns::Clock::now();
    bench::Stopwatch watch;
    watch.time([&] {
      TPExport::createPreviewWithCompletion(
          [&](const std::shared_ptr<TDAppDocument>& d, const std::optional<ns::Error>& e) {
            failure = e ? e->localizedDescription() : d ? "" : "no package";
          });
    });
    pacing = ns::Clock::now() - virtualStart;
    runWatch = watch;
  }
  if (!failure.empty()) state.SkipWithError(("the page run did not complete: " + failure).c_str());

  hostMeter() = HostMeter{};
  hostMeter().on = true;
  bench::Stopwatch work, json;
  for (auto _ : state) {
    auto s = runState(p);
    rt::Value::Array items;
    sketch::UndoRegistrationOff quiet(p.document->undoManager());
    work.time([&] {
      for (auto it = p.artboards.rbegin(); it != p.artboards.rend(); ++it) {
        items.push_back(std::move(*script::processItem(s, *it)));
        if (it == p.artboards.rbegin()) script::generate_thumb(s, *it);
      }
      json.time([&] { benchmark::DoNotOptimize(script::writeJson(s, std::move(items), {})); });
    });
    script::removeAllClones(s);
  }
  HostMeter meter = hostMeter();
  hostMeter().on = false;

  double perArtboard = static_cast<double>(state.iterations()) * n;
  if (perArtboard > 0) {
    double workMs = work.microseconds() / 1e3 / perArtboard;
    double copies = ms(meter.duplicates.seconds) / perArtboard, render = ms(meter.renders.seconds) / perArtboard;
    double jsonMs = json.microseconds() / 1e3 / perArtboard;
    state.counters["work"] = workMs;
    state.counters["walk"] = workMs - copies - render - jsonMs;
    state.counters["copies"] = copies;
    state.counters["render"] = render;
    state.counters["json"] = jsonMs;
    state.counters["copied_layers"] = static_cast<double>(meter.duplicates.layers) / perArtboard;
    state.counters["renders"] = static_cast<double>(meter.renders.calls) / perArtboard;
  }
  state.counters["pacing_s"] = pacing;
  state.counters["run_ms_per_artboard"] = runWatch.microseconds() / 1e3 / n;
  close(p);
}

void CopyDepth(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  Page p = buildPage(0);
  auto artboard = add<sketch::MSArtboardGroup>(p.document->currentPage(), "Deep", {0, 0, 375, 850});
  p.artboards.push_back(artboard);
  for (int layers = 0; layers + depth + 1 <= 1000;) {
    std::shared_ptr<sketch::MSLayerGroup> parent = artboard;
    for (int d = 0; d < depth; ++d) parent = add<sketch::MSLayerGroup>(parent, "Group", {1, 1, 300, 300});
    add<sketch::MSRectangleShape>(parent, "Leaf", {1, 1, 20, 20});
    layers += depth + 1;
  }
  p.document->undoManager()->removeAllActions();

  hostMeter() = HostMeter{};
  hostMeter().on = true;
  bench::Stopwatch watch;
  std::size_t exported = 0;
  for (auto _ : state) {
    auto s = runState(p);
    script::Dict screen;
    sketch::UndoRegistrationOff quiet(p.document->undoManager());
    watch.time([&] { screen = script::processArtboard(s, artboard); });
    std::function<std::size_t(const rt::Value&)> count = [&](const rt::Value& view) {
      std::size_t total = 0;
      for (const auto& child : view["subviews"].array()) total += 1 + count(child);
      return total;
    };
    exported += count(*screen);
    script::removeAllClones(s);
  }
  HostMeter meter = hostMeter();
  hostMeter().on = false;
  if (state.iterations() > 0) {
    double iterations = static_cast<double>(state.iterations());
    state.counters["copied_layers"] = static_cast<double>(meter.duplicates.layers) / iterations;
    state.counters["duplicates"] = static_cast<double>(meter.duplicates.calls) / iterations;
    state.counters["exported_layers"] = static_cast<double>(exported) / iterations;
    state.counters["us_per_layer"] = exported ? watch.microseconds() / static_cast<double>(exported) : 0;
  }
  close(p);
}

BENCHMARK(PageRun)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyDepth)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace

// The bench's folder (its documents, packages and images) goes when it
// ends.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (benchFolderMade) {
    std::error_code error;
    std::filesystem::remove_all(zelto::bench::benchFolder(), error);
  }
  return 0;
}

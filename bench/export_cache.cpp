// The page export's cache in the simulated host with the plug-in loaded:
// a page of N artboards of 100 layers each, every artboard holding one
// instance of one of 20 masters (on a page of their own), so that at 200
// artboards each master is used 10 times; every artboard links to the next.
//   FirstRun/N       `artboardsForExport` against an empty cache: every
//                    artboard is keyed and chosen;
//   UnchangedRun/N   the same against a cache holding every artboard's
//                    current key: every artboard is keyed and none chosen;
//   Merge/N          `loadDocAndMergeCacheOnPath:` after an unchanged run:
//                    N cached screens put back into a package that holds
//                    10 images per screen (2,000 at 200), saved, unused
//                    images looked for.
// Counter: us_per_artboard, the mean time of the measured call divided by
// N (the cache's and the package's set-up between iterations left out).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/export_host.h"
#include "platform/foundation/file_manager.h"
#include "platform/sketch/document.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/symbol.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/export/export_keys.h"
#include "plugin/export/tp_export.h"
#include "plugin/host/host_access.h"
#include "plugin/model/app_document.h"
#include "plugin/model/screen.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;
using Artboard = std::shared_ptr<sketch::MSArtboardGroup>;

constexpr int kLayersPerArtboard = 100;
constexpr int kMasters = 20;
constexpr int kImagesPerScreen = 10;

struct Page {
  std::shared_ptr<sketch::MSDocument> document;
  std::vector<Artboard> artboards;
};

// 99 layers in groups of 10 (a group, a text and 8 rectangles), then the
// instance.
void fillArtboard(const Artboard& artboard, int index, const std::shared_ptr<sketch::MSSymbolMaster>& master) {
  std::shared_ptr<sketch::MSLayerGroup> group;
  for (int i = 0; i < kLayersPerArtboard - 1; ++i) {
    std::shared_ptr<sketch::MSLayer> layer;
    if (i % 10 == 0) {
      group = std::make_shared<sketch::MSLayerGroup>();
      group->setFrame({0, static_cast<double>(i * 8), 360, 80});
      artboard->addLayer(group);
      layer = group;
    } else if (i % 10 == 1) {
      auto text = std::make_shared<sketch::MSTextLayer>();
      text->setStringValue("Row " + std::to_string(i) + " of screen " + std::to_string(index));
      text->setFrame({8, 8, 200, 20});
      group->addLayer(text);
      layer = text;
    } else {
      auto shape = std::make_shared<sketch::MSRectangleShape>();
      shape->setFrame({static_cast<double>(8 + (i % 10) * 30), 40, 24, 24});
      group->addLayer(shape);
      layer = shape;
    }
    layer->setName("Layer " + std::to_string(i));
  }
  auto instance = std::make_shared<sketch::MSSymbolInstance>();
  instance->setName(master->name());
  instance->setFrame({10, 700, 100, 40});
  instance->setSymbolID(master->symbolID());
  artboard->addLayer(instance);
}

Page buildPage(int artboards) {
  Page p;
  p.document = bench::newBenchDocument();
  auto symbols = p.document->documentData()->addPage("Symbols");
  std::vector<std::shared_ptr<sketch::MSSymbolMaster>> masters;
  for (int m = 0; m < kMasters; ++m) {
    auto master = std::make_shared<sketch::MSSymbolMaster>();
    master->setName("Master " + std::to_string(m));
    master->setFrame({static_cast<double>(m * 200), 0, 100, 40});
    for (int i = 0; i < 5; ++i) {
      auto shape = std::make_shared<sketch::MSRectangleShape>();
      shape->setFrame({static_cast<double>(i * 20), 0, 16, 40});
      master->addLayer(shape);
    }
    symbols->addLayer(master);
    masters.push_back(master);
  }
  auto page = p.document->currentPage();
  for (int a = 0; a < artboards; ++a) {
    auto artboard = std::make_shared<sketch::MSArtboardGroup>();
    artboard->setName("Screen " + std::to_string(a));
    artboard->setFrame({static_cast<double>(a * 400), 0, 375, 812});
    page->addLayer(artboard);
    fillArtboard(artboard, a, masters[static_cast<std::size_t>(a % kMasters)]);
    p.artboards.push_back(artboard);
  }
  for (int a = 0; a < artboards; ++a) {
    auto button = std::make_shared<sketch::MSRectangleShape>();
    button->setFrame({300, 20, 40, 40});
    p.artboards[static_cast<std::size_t>(a)]->addLayer(button);
    sketch::setFlow(*button, sketch::Flow{p.artboards[static_cast<std::size_t>((a + 1) % artboards)]->objectID(), false});
  }
  p.document->undoManager()->removeAllActions();
  return p;
}

// A cache whose screens carry every artboard's current key.
std::shared_ptr<TDAppDocument> cacheOf(const Page& p) {
  auto cached = std::make_shared<TDAppDocument>();
  cached->appModel->screens.clear();
  int n = 0;
  for (const auto& artboard : p.artboards) {
    auto screen = TDModel::create<TDModelScreen>();
    screen->modelID = artboard->objectID();
    tpUpdateNestedSymbolsCacheKey(artboard);
    screen->exportCacheKey = tpCacheHash(artboard);
    rt::Value::Array images;
    for (int i = 0; i < kImagesPerScreen; ++i) images.emplace_back("image-" + std::to_string(n++) + ".png");
    screen->imageFilenames = rt::Value(images);
    cached->appModel->screens.push_back(screen);
  }
  return cached;
}

void finish(benchmark::State& state, const Page& p, const bench::Stopwatch& watch) {
  if (state.iterations() > 0)
    state.counters["us_per_artboard"] =
        watch.microseconds() / static_cast<double>(state.iterations()) / static_cast<double>(p.artboards.size());
  p.document->undoManager()->removeAllActions();
  sketch::DocumentController::shared().closeDocument(p.document);
}

void FirstRun(benchmark::State& state) {
  Page p = buildPage(static_cast<int>(state.range(0)));
  auto self = TPExport::sharedInstance();
  bench::Stopwatch watch;
  for (auto _ : state) {
    self->cachedOldAppDoc = std::make_shared<TDAppDocument>();
    std::vector<Artboard> list;
    watch.time([&] { list = self->artboardsForExport(); });
    if (list.size() != p.artboards.size()) state.SkipWithError("not every artboard was chosen");
    benchmark::DoNotOptimize(list);
  }
  finish(state, p, watch);
}

void UnchangedRun(benchmark::State& state) {
  Page p = buildPage(static_cast<int>(state.range(0)));
  auto self = TPExport::sharedInstance();
  bench::Stopwatch watch;
  self->cachedOldAppDoc = cacheOf(p);
  for (auto _ : state) {
    std::vector<Artboard> list;
    watch.time([&] { list = self->artboardsForExport(); });
    if (!list.empty()) state.SkipWithError("an unchanged artboard was chosen");
    benchmark::DoNotOptimize(list);
  }
  finish(state, p, watch);
}

void Merge(benchmark::State& state) {
  Page p = buildPage(static_cast<int>(state.range(0)));
  auto self = TPExport::sharedInstance();
  bench::Stopwatch watch;
  self->cachedOldAppDoc = cacheOf(p);
  if (!self->artboardsForExport().empty()) state.SkipWithError("an unchanged artboard was chosen");
  // The package as the script leaves it after an unchanged run: no screen
  // of its own, the cached screens' images still in its library.
  std::string path = TPExport::exportPathForSelectedPageOf(p.document);
  TDAppDocument written;
  written.appModel->screens.clear();
  written.saveToURL(path);
  std::string model = path + "/" + TDAppDocument::kModelFileName;
  auto modelText = ns::readFile(model);
  std::string assets = path + "/" + TDAppDocument::kAssetsFolderName;
  for (const auto& screen : self->cachedOldAppDoc->appModel->screens)
    for (const auto& name : screen->imageFilenames.array()) std::ofstream(assets + "/" + name.string()) << "png";
  for (auto _ : state) {
    std::shared_ptr<TDAppDocument> merged;
    watch.time([&] { merged = self->loadDocAndMergeCacheOnPath(path); });
    if (!merged || merged->appModel->screens.size() != p.artboards.size()) state.SkipWithError("the merge lost screens");
    state.PauseTiming();
    merged.reset();
    ns::writeFileAtomically(model, *modelText);
    state.ResumeTiming();
  }
  finish(state, p, watch);
}

BENCHMARK(FirstRun)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(UnchangedRun)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(Merge)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

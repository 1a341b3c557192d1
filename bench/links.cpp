// Links on layers in the simulated host with the plug-in loaded.
//   LinkedArtboardsClosure/N  `tp_linkedArtboards` repeated on every newly
//                    found artboard until nothing new turns up, as the
//                    export does, from the first of N chained artboards
//                    (each linking to the next through a button's link, 50
//                    layers each, every artboard holding one instance of
//                    one of 20 masters, so at 200 each master is used 10
//                    times; every master holds a link and a host link).
//                    The decoded actions are warm after the first
//                    iteration, as they are after the panel's reads.
// Counter: us_per_artboard, the mean time of one closure divided by N.
//   LinkOverlayOpen/N  opening the canvas link overlay (plain link, from
//                    one layer) over N artboards of 50 top-level layers
//                    each, and closing it: N - 1 artboard buttons and 49
//                    anchor buttons, the layer list reloaded and barred.
//   LayerListReload/N  the part of the opening that is the host's: its
//                    layer list reloaded over those N * 51 layers.
//   LinkOverlayZoomStep/N, LinkOverlayScrollStep/N  one change of the
//                    page's zoom or scroll origin with that overlay open:
//                    every button moved and restyled, the line moved.
//                    Goal: within 16 ms.
// Counter: buttons, the target buttons of the overlay.
#include <benchmark/benchmark.h>

#include <unordered_set>

#include "bench/export_host.h"
#include "platform/sketch/document.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/layer_list.h"
#include "platform/sketch/shapes.h"
#include "platform/sketch/user_actions.h"
#include "platform/sketch/symbol.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/host/layer_links.h"
#include "plugin/layout/linked_artboards.h"
#include "plugin/links/links_content_overlay.h"
#include "plugin/model/action.h"

namespace {

using namespace zelto;
using Artboard = std::shared_ptr<sketch::MSArtboardGroup>;

constexpr int kLayersPerArtboard = 50;
constexpr int kMasters = 20;

struct Site {
  std::shared_ptr<sketch::MSDocument> document;
  std::vector<Artboard> artboards;
};

template <class T>
std::shared_ptr<T> addTo(const std::shared_ptr<sketch::MSLayerGroup>& parent, const std::string& name) {
  auto layer = std::make_shared<T>();
  layer->setName(name);
  layer->setFrame({0, 0, 40, 40});
  parent->addLayer(layer);
  return layer;
}

Site buildSite(int count) {
  Site s;
  s.document = bench::newBenchDocument();
  auto page = s.document->currentPage();
  for (int a = 0; a < count; ++a) {
    auto artboard = addTo<sketch::MSArtboardGroup>(page, "Screen " + std::to_string(a));
    artboard->setFrame({static_cast<double>(a * 400), 0, 375, 812});
    s.artboards.push_back(artboard);
  }
  auto symbols = s.document->documentData()->addPage("Symbols");
  std::vector<std::shared_ptr<sketch::MSSymbolMaster>> masters;
  for (int m = 0; m < kMasters; ++m) {
    auto master = addTo<sketch::MSSymbolMaster>(symbols, "Master " + std::to_string(m));
    for (int i = 0; i < 4; ++i) addTo<sketch::MSRectangleShape>(master, "Part " + std::to_string(i));
    tp_addAction(addTo<sketch::MSRectangleShape>(master, "Link"), tpScreenLink(s.artboards[0]->objectID(), 2));
    sketch::setFlow(*master->layers().front(), sketch::Flow{s.artboards[0]->objectID(), false});
    masters.push_back(master);
  }
  for (int a = 0; a < count; ++a) {
    const auto& artboard = s.artboards[static_cast<std::size_t>(a)];
    std::shared_ptr<sketch::MSLayerGroup> group;
    for (int i = 0; i < kLayersPerArtboard - 2; ++i) {
      if (i % 8 == 0)
        group = addTo<sketch::MSLayerGroup>(artboard, "Group " + std::to_string(i));
      else
        addTo<sketch::MSRectangleShape>(group, "Layer " + std::to_string(i));
    }
    auto button = addTo<sketch::MSRectangleShape>(artboard, "Next");
    tp_addAction(button, tpScreenLink(s.artboards[static_cast<std::size_t>((a + 1) % count)]->objectID(), 2));
    auto instance = addTo<sketch::MSSymbolInstance>(artboard, "Nav");
    instance->setSymbolID(masters[static_cast<std::size_t>(a % kMasters)]->symbolID());
  }
  s.document->undoManager()->removeAllActions();
  return s;
}

// What the export does with the artboards it starts from.
std::size_t closure(const Artboard& start) {
  std::vector<Artboard> list{start};
  std::unordered_set<const sketch::MSArtboardGroup*> contained{start.get()};
  for (std::size_t i = 0; i < list.size(); ++i)
    for (const auto& linked : tp_linkedArtboards(list[i]))
      if (contained.insert(linked.get()).second) list.push_back(linked);
  return list.size();
}

void LinkedArtboardsClosure(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Site s = buildSite(count);
  bench::Stopwatch watch;
  for (auto _ : state) {
    std::size_t found = 0;
    watch.time([&] { found = closure(s.artboards.front()); });
    if (found != s.artboards.size()) state.SkipWithError("the closure missed artboards");
    benchmark::DoNotOptimize(found);
  }
  if (state.iterations() > 0)
    state.counters["us_per_artboard"] =
        watch.microseconds() / static_cast<double>(state.iterations()) / static_cast<double>(count);
  sketch::DocumentController::shared().closeDocument(s.document);
}
BENCHMARK(LinkedArtboardsClosure)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// N artboards in a row, each of 50 top-level rectangles; the first
// layer of the first artboard selected.
Site buildCanvas(int count) {
  Site s;
  s.document = bench::newBenchDocument();
  TPLayerListOverlay::load();  // the bundle's load step: the host's row class
  auto page = s.document->currentPage();
  for (int a = 0; a < count; ++a) {
    auto artboard = addTo<sketch::MSArtboardGroup>(page, "Screen " + std::to_string(a));
    artboard->setFrame({static_cast<double>((a % 25) * 400), static_cast<double>((a / 25) * 900), 375, 812});
    for (int i = 0; i < kLayersPerArtboard; ++i) {
      auto layer = addTo<sketch::MSRectangleShape>(artboard, "Layer " + std::to_string(i));
      layer->setFrame({10, static_cast<double>(i * 16), 200, 12});
    }
    s.artboards.push_back(artboard);
  }
  sketch::UserActions(s.document).selectLayers({s.artboards.front()->layers().front()});
  s.document->undoManager()->removeAllActions();
  return s;
}

void LinkOverlayOpen(benchmark::State& state) {
  Site s = buildCanvas(static_cast<int>(state.range(0)));
  std::size_t buttons = 0;
  for (auto _ : state) {
    auto overlay = TPLinksContentOverlayView::createOverlayForCurrentDocument(0);
    if (!overlay) {
      state.SkipWithError("the overlay did not open");
      break;
    }
    buttons = overlay->artboardButtons().size();
    overlay->cancel();
  }
  state.counters["buttons"] = static_cast<double>(buttons);
  sketch::DocumentController::shared().closeDocument(s.document);
}
BENCHMARK(LinkOverlayOpen)->Arg(500)->Unit(benchmark::kMillisecond);

void LayerListReload(benchmark::State& state) {
  Site s = buildCanvas(static_cast<int>(state.range(0)));
  auto list = sketch::MSLayerList::inWindowOf(s.document);
  for (auto _ : state) list->reload();
  sketch::DocumentController::shared().closeDocument(s.document);
}
BENCHMARK(LayerListReload)->Arg(500)->Unit(benchmark::kMillisecond);

// One step of the page's zoom (or scroll origin) with the overlay open.
template <bool Zoom>
void LinkOverlayStep(benchmark::State& state) {
  Site s = buildCanvas(static_cast<int>(state.range(0)));
  auto page = s.document->currentPage();
  auto overlay = TPLinksContentOverlayView::createOverlayForCurrentDocument(0);
  if (!overlay) {
    state.SkipWithError("the overlay did not open");
    return;
  }
  int step = 0;
  for (auto _ : state) {
    ++step;
    if (Zoom)
      page->setZoomValue(step % 2 ? 0.25 : 0.5);
    else
      page->setScrollOrigin({static_cast<double>(step % 2 ? -40 : 40), 10});
  }
  // The steps must have reached the buttons.
  if (overlay->lastScaleSet() != static_cast<float>(page->zoomValue())) state.SkipWithError("no relayout");
  state.counters["buttons"] = static_cast<double>(overlay->artboardButtons().size());
  overlay->cancel();
  sketch::DocumentController::shared().closeDocument(s.document);
}
void LinkOverlayZoomStep(benchmark::State& state) { LinkOverlayStep<true>(state); }
void LinkOverlayScrollStep(benchmark::State& state) { LinkOverlayStep<false>(state); }
BENCHMARK(LinkOverlayZoomStep)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(LinkOverlayScrollStep)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The layout engine on large documents, in the simulated host with the
// plug-in's bundle loaded:
//   ApplyArtboard/N          an artboard of N constrained layers (groups 5 to
//                            10 deep, a third of them stacks) laid out anew
//                            after its width changed;
//   MoveInNestedStack/N      one layer moved inside a stack nested 10 deep,
//                            the document observer's whole reaction, in a
//                            document of N layers;
//   Move200Selected/N        200 selected layers in stacks moved at once.
// Counters: seconds per layer laid out (ApplyArtboard) and stack passes per
// iteration.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "platform/appkit/event.h"
#include "platform/foundation/foundation_classes.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/sketch/application.h"
#include "platform/sketch/document.h"
#include "plugin/foundation/config.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/document_observer.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/stack_pass.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/model/view_constraints.h"

namespace {

using namespace zelto;
using Layer = std::shared_ptr<sketch::MSLayer>;
using Group = std::shared_ptr<sketch::MSLayerGroup>;

// The plug-in loaded once per process, its context set, posts going nowhere.
const std::shared_ptr<sketch::MSPluginBundle>& plugin() {
  static const std::shared_ptr<sketch::MSPluginBundle> loaded = [] {
    setenv("ZELTO_LOG_URL", "http://127.0.0.1:9", 1);
    config::reload();
    std::string folder = (std::filesystem::temp_directory_path() / "zelto-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    ns::UserDefaults::setStandardPath(folder + "/defaults.json");
    ns::UserDefaults::standard().setObject("com.zeltoapp.last-zelto-version", "0.9.0");
    sketch::Application::shared().launch("99.0");
    ns::registerFoundationClasses();
    // The layout engine needs none of the bundle's class-load steps.
    sketch::Application::shared().loadPlugin(ZELTO_BUNDLE_PATH, [] {});
    ns::RunLoop::main().advance(3);
    return sketch::Application::shared().plugins().at(0);
  }();
  return loaded;
}

std::shared_ptr<TDModelViewConstraints> pins(std::initializer_list<std::pair<const char*, float>> members) {
  auto set = TDModel::create<TDModelViewConstraints>();
  for (const auto& [name, constant] : members)
    for (const auto& slot : TDModelViewConstraints::checkOrder())
      if (std::string(slot.name) == name) {
        ((*set).*slot.slot)->enabled = true;
        ((*set).*slot.slot)->constant = constant;
      }
  return set;
}

template <class T>
std::shared_ptr<T> add(const Group& parent, gfx::Rect frame) {
  auto layer = std::make_shared<T>();
  layer->setFrame(frame);
  parent->addLayer(layer);
  return layer;
}

struct Document {
  std::shared_ptr<sketch::MSDocument> document;
  std::shared_ptr<sketch::MSArtboardGroup> artboard;
  std::shared_ptr<TPDocumentObserver> observer;
  std::vector<Layer> stackLeaves;  // leaves whose parent is a stack
  Layer deepLeaf;                  // inside 10 nested stacks
  std::size_t layers = 0;
};

// Chains of nested groups, 5 to 10 deep; each level holds three leaves and
// the next level; every third group is a vertical stack. Leaves of plain
// groups are pinned left, right and top with a fixed height.
Document build(std::size_t count) {
  plugin();
  Document d;
  d.document = sketch::DocumentController::shared().newDocument();
  TPHostAccess::setPluginContextDictionary(sketch::Application::shared().makeContext(plugin(), "togglePanel"));
  d.artboard = add<sketch::MSArtboardGroup>(d.document->currentPage(), {0, 0, 1200, 800});
  std::size_t groups = 0;
  auto level = [&](const Group& parent, int depth) {
    auto group = add<sketch::MSLayerGroup>(parent, {8, 8, 600, 200});
    bool stack = groups++ % 3 == 0;
    for (int i = 0; i < 3; ++i) {
      auto leaf = add<sketch::MSRectangleShape>(group, {8, 8 + 30.0 * i, 300, 20});
      setTp_constraints(leaf, stack ? pins({{"height", 20}}) : pins({{"left", 8}, {"right", 8}, {"top", 8 + 30.0f * i}, {"height", 20}}));
      if (stack) d.stackLeaves.push_back(leaf);
    }
    setTp_constraints(group, pins({{"left", 8}, {"right", 8}, {"top", 8}}));
    if (stack) tp_setAsStackGroup(group);
    d.layers += 4;
    (void)depth;
    return group;
  };
  for (int chain = 0; d.layers < count; ++chain) {
    Group parent = d.artboard;
    for (int depth = 0; depth < 5 + chain % 6 && d.layers < count; ++depth) parent = level(parent, depth);
  }
  // Ten stacks, each in the one before, with a leaf at the bottom.
  Group parent = d.artboard;
  for (int i = 0; i < 10; ++i) {
    auto stack = add<sketch::MSLayerGroup>(parent, {8, 8, 300, 100});
    add<sketch::MSRectangleShape>(stack, {0, 0, 100, 20});
    tp_setAsStackGroup(stack);
    parent = stack;
  }
  d.deepLeaf = add<sketch::MSRectangleShape>(parent, {0, 30, 100, 20});
  tp_applyModelConstraints(d.artboard);
  d.document->undoManager()->removeAllActions();
  d.observer = TPDocumentObserver::make();
  d.observer->setDocument(d.document);
  return d;
}

void ApplyArtboard(benchmark::State& state) {
  Document d = build(static_cast<std::size_t>(state.range(0)));
  auto passes = tp_stackPassCount();
  bool wide = false;
  for (auto _ : state) {
    d.artboard->setWidth((wide = !wide) ? 1100 : 1200);
    tp_applyModelConstraints(d.artboard);
    d.document->undoManager()->removeAllActions();
  }
  state.counters["s_per_layer"] =
      benchmark::Counter(static_cast<double>(d.layers), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["stack_passes"] = benchmark::Counter(static_cast<double>(tp_stackPassCount() - passes), benchmark::Counter::kAvgIterations);
  sketch::DocumentController::shared().closeDocument(d.document);
}

// Moves the layers by one point down and back, then lets the observer react.
void moveAndObserve(benchmark::State& state, Document& d, const std::vector<Layer>& moved) {
  d.document->documentData()->changeSelectionTo(rt::Value(rt::Value::Array(moved.begin(), moved.end())));
  d.observer->currentSelectionUpdated();
  auto passes = tp_stackPassCount();
  double dy = 1;
  for (auto _ : state) {
    for (const auto& layer : moved) layer->setOrigin({layer->frame().x, layer->frame().y + dy});
    dy = -dy;
    d.observer->currentDocumentUpdated();
    d.document->undoManager()->removeAllActions();
  }
  state.counters["stack_passes"] = benchmark::Counter(static_cast<double>(tp_stackPassCount() - passes), benchmark::Counter::kAvgIterations);
  sketch::DocumentController::shared().closeDocument(d.document);
}

void MoveInNestedStack(benchmark::State& state) {
  Document d = build(static_cast<std::size_t>(state.range(0)));
  moveAndObserve(state, d, {d.deepLeaf});
}

void Move200Selected(benchmark::State& state) {
  Document d = build(static_cast<std::size_t>(state.range(0)));
  std::vector<Layer> moved;
  std::size_t step = std::max<std::size_t>(1, d.stackLeaves.size() / 200);
  for (std::size_t i = 0; i < d.stackLeaves.size() && moved.size() < 200; i += step) moved.push_back(d.stackLeaves[i]);
  moveAndObserve(state, d, moved);
}

BENCHMARK(ApplyArtboard)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(MoveInNestedStack)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Move200Selected)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

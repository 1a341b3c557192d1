// What one event costs in a running component (the preview benchmark's
// ~2,000-view component at depths 2 and 20, run as a component whose two
// states listen for taps on the same 200 leaves, every column's outer
// container a nested component of its own), each iteration one event:
//   PointerMove/D    the pointer moves from one leaf to another: a leave
//                    and an enter for the root and every nested component;
//   Tap/D            a tap on a listened leaf switches the state, taking
//                    down and setting up the 200 listeners;
//   GroupDragStep/D  200 selected leaves follow one drag step;
//   SnapStep         a drag step of a view among 1,000 draggable siblings,
//                    snapped against their 2,004 edges per axis.
// Counter nested: the nested components the pointer walk visits.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/preview_component.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "plugin/model/timeline.h"
#include "tests/support/component_models.h"

namespace {

using namespace zelto;
using namespace preview_bench;

constexpr std::size_t kListened = 200;

// Names every view below `model` "v<N>" and collects the leaves' paths.
void nameViews(const TDModelViewPtr& model, const std::string& path, int& next, std::vector<std::string>& leaves) {
  for (const auto& sub : model->subviews) {
    sub->variableID = "v" + std::to_string(next++);
    std::string subPath = path + ";" + *sub->variableID;
    if (sub->subviews.empty()) leaves.push_back(subPath);
    nameViews(sub, subPath, next, leaves);
  }
}

struct Running {
  Setup setup{true};
  TDUIViewPtr root;
  std::vector<TDUIViewPtr> listened;
  int nested = 0;

  explicit Running(int depth) {
    Component c = component(depth);
    int next = 0;
    std::vector<std::string> leaves;
    nameViews(c.root, "this", next, leaves);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < kListened && i < leaves.size(); ++i)
      paths.push_back(leaves[i * leaves.size() / kListened]);
    makeComponent(c.root, {"A", "B"});
    for (auto [from, to] : {std::pair{"A", "B"}, std::pair{"B", "A"}}) {
      auto transition = TDModel::create<TDModelActionScriptAnimation>();
      transition->originStateName = from;
      transition->targetStateName = to;
      std::vector<std::shared_ptr<TDModelEventListener>> listeners;
      for (const auto& path : paths) {
        auto listener = TDModel::create<TDModelEventListener>();
        listener->event = "click";
        listener->setTarget(path);
        listeners.push_back(listener);
      }
      transition->listeners = listeners;
      c.root->actions.push_back(transition);
    }
    for (const auto& column : c.columns) makeComponent(column, {"X"});
    nested = static_cast<int>(c.columns.size());
    root = setup.build(c);
    root->runAsComponent();
    for (const auto& path : paths)
      listened.push_back(
          std::dynamic_pointer_cast<TDUIView>(c.root->modelWithRelativePath(path)->relatedUIElement.lock()));
  }
  ~Running() { root->stopComponent(); }
};

void PointerMove(benchmark::State& state) {
  Running run(static_cast<int>(state.range(0)));
  bool flip = false;
  for (auto _ : state) {
    run.root->viewDidReceiveEventForInteraction(run.listened[flip ? 0 : 1], kTDInteractionPointerMoved);
    flip = !flip;
  }
  state.counters["nested"] = run.nested;
}

void Tap(benchmark::State& state) {
  Running run(static_cast<int>(state.range(0)));
  for (auto _ : state) run.root->viewDidReceiveEventForInteraction(run.listened[0], kTDInteractionTap);
  state.counters["nested"] = run.nested;
}

void GroupDragStep(benchmark::State& state) {
  Running run(static_cast<int>(state.range(0)));
  double dx = 1;
  for (auto _ : state) {
    for (const auto& view : run.listened) view->applyFrameChanges({dx, 0, 0, 0});
    dx = -dx;
  }
}

void SnapStep(benchmark::State& state) {
  Setup setup(true);
  auto window = appkit::NSWindow::make({0, 0, 4000, 4000});
  auto container = std::make_shared<TDDraggableView>(gfx::Rect{0, 0, 4000, 4000});
  window->setContentView(container);
  for (int i = 0; i < 1000; ++i) {
    double x = (i * 37) % 3900, y = (i * 91) % 3900, w = 20 + i % 50, h = 20 + i % 30;
    container->addSubview(std::make_shared<TDDraggableView>(gfx::Rect{x, y, w, h}));
  }
  auto dragged = std::make_shared<TDDraggableView>(gfx::Rect{1000, 1000, 60, 40});
  container->addSubview(dragged);
  auto send = [&](appkit::NSEventType type, gfx::Point at) {
    window->sendEvent(*appkit::NSEvent::mouseEvent(type, at, 0));
  };
  gfx::Point at{1030, 1020};
  send(appkit::NSEventType::LeftMouseDown, at);
  ns::RunLoop::main().advance(0.2);
  double step = 3;
  for (auto _ : state) {
    at.x += step;
    send(appkit::NSEventType::LeftMouseDragged, at);
    step = at.x > 1300 ? -3 : at.x < 800 ? 3 : step;
  }
  send(appkit::NSEventType::LeftMouseUp, at);
}

const bool registered = [] {
  for (auto* bench : {benchmark::RegisterBenchmark("PointerMove", PointerMove),
                      benchmark::RegisterBenchmark("Tap", Tap),
                      benchmark::RegisterBenchmark("GroupDragStep", GroupDragStep)}) {
    bench->ArgNames({"depth"})->Unit(benchmark::kMicrosecond);
    for (int depth : {2, 20}) bench->Args({depth});
  }
  benchmark::RegisterBenchmark("SnapStep", SnapStep)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();

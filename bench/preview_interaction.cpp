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
//                    snapped against their 2,004 edges per axis;
//   ImageViews       500 image views over 20 PNG files built and shown
//                    with the image cache empty: each file read once.
// Counter nested: the nested components the pointer walk visits; reads:
// the files decoded per iteration (the cache's cost over one file's).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/preview_component.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/graphics/image_io.h"
#include "plugin/model/other_views.h"
#include "plugin/model/timeline.h"
#include "plugin/preview/image_view.h"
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

// Resolves asset names to the files of a folder, as the editor's canvas does.
class AssetCanvas : public TPInteractionsCanvasController {
 public:
  using TPInteractionsCanvasController::TPInteractionsCanvasController;
  std::map<std::string, std::string> files;
  std::optional<std::string> pathToAssetWithName(const std::string& name, TDAssetType) override {
    auto it = files.find(name);
    return it == files.end() ? std::nullopt : std::optional(it->second);
  }
};

void ImageViews(benchmark::State& state) {
  constexpr int kFiles = 20, kImageViews = 500, kSide = 64;
  Setup setup(true);
  auto assets = std::make_shared<AssetCanvas>(setup.context);
  setup.canvas = assets;
  auto folder = std::filesystem::temp_directory_path() / ("zelto-bench-images-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (int i = 0; i < kFiles; ++i) {
    gfx::Bitmap bitmap(kSide, kSide);
    bitmap.fill(gfx::Color{0.1 * (i % 10), 0.5, 1, 1});
    std::string path = (folder / ("image" + std::to_string(i) + ".png")).string();
    gfx::writePNG(bitmap, path);
    assets->files["image" + std::to_string(i)] = path;
  }
  auto model = TDModel::create<TDModelView>();
  model->width = 1000;
  model->height = 1000;
  for (int i = 0; i < kImageViews; ++i) {
    auto image = TDModel::create<TDModelImageView>();
    image->x = static_cast<float>(i % 25 * 40);
    image->y = static_cast<float>(i / 25 * 40);
    image->width = 36;
    image->height = 36;
    image->setImageName("image" + std::to_string(i % kFiles));
    model->subviews.push_back(image);
  }
  double reads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& [name, path] : assets->files) TDUIImageView::clearCachedLocalImageForUrl(path);
    state.ResumeTiming();
    auto root = TDUIBuilder::viewForModel(model, setup.canvas);
    setup.host->addSubview(root);
    state.PauseTiming();
    reads = static_cast<double>(TDUIImageView::cachedCostForTesting()) / (kSide * kSide * 4);
    root->removeFromSuperview();
    state.ResumeTiming();
  }
  state.counters["reads"] = reads;
  std::filesystem::remove_all(folder);
}

const bool registered = [] {
  for (auto* bench : {benchmark::RegisterBenchmark("PointerMove", PointerMove),
                      benchmark::RegisterBenchmark("Tap", Tap),
                      benchmark::RegisterBenchmark("GroupDragStep", GroupDragStep)}) {
    bench->ArgNames({"depth"})->Unit(benchmark::kMicrosecond);
    for (int depth : {2, 20}) bench->Args({depth});
  }
  benchmark::RegisterBenchmark("SnapStep", SnapStep)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ImageViews", ImageViews)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();

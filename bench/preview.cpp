// Live views of a component of about 2,000 constrained views, at tree
// depths 2, 5, 10 and 20, each case run in the literal update order
// (order:0) and with the shortcuts on (order:1):
//   Build/D            the tree built from its model and hosted;
//   FullUpdate/D       the root's model resized, then the whole tree updated;
//   TransitionFrame/D  the outer containers' widths animated through their
//                      animators for one virtual second, 60 frames.
// Counters: ns_per_view (time of one case over its views; per frame for the
// transition), solves_per_view (solver runs over views, per case; per frame
// for the transition) and views.
//
// The tree: the root holds columns; a column is a chain of nested
// containers pinned inside each other down to the depth, and every
// container holds nine pinned leaves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/appkit/animation.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/decoder.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/preview/preview_shortcuts.h"
#include "plugin/preview/ui_view.h"

namespace {

using namespace zelto;

constexpr int kViews = 2000;
constexpr int kLeaves = 9;

void pin(std::shared_ptr<TDModelConstraint>& c, float multiplier, float constant) {
  c->enabled = true;
  c->multiplier = multiplier;
  c->constant = constant;
}

TDModelViewPtr node(float width, float height) {
  auto m = TDModel::create<TDModelView>();
  m->width = width;
  m->height = height;
  m->constraints = TDModel::create<TDModelViewConstraints>();
  m->constraints->automatic = false;
  return m;
}

void addLeaves(const TDModelViewPtr& parent) {
  for (int j = 0; j < kLeaves; ++j) {
    auto leaf = node(20, 12);
    pin(leaf->constraints->left, 0.1f * static_cast<float>(j), 0);
    pin(leaf->constraints->width, 0.08f, 0);
    pin(leaf->constraints->top, 0, 2);
    pin(leaf->constraints->height, 0, 12);
    parent->subviews.push_back(leaf);
  }
}

struct Component {
  TDModelViewPtr root;
  std::vector<TDModelViewPtr> columns;
  int views = 1;
};

// Columns of containers nested depth − 1 deep, so the leaves of the
// innermost ones stand at `depth`.
Component component(int depth) {
  Component c;
  c.root = node(1200, 900);
  int perColumn = (depth - 1) * (1 + kLeaves);
  int columns = std::max(1, static_cast<int>(std::lround(static_cast<double>(kViews) / perColumn)));
  for (int i = 0; i < columns; ++i) {
    auto outer = node(100, 800);
    float share = 1.0f / static_cast<float>(columns);
    pin(outer->constraints->left, share * static_cast<float>(i), 0);
    pin(outer->constraints->width, share, 0);
    pin(outer->constraints->top, 0, 10);
    pin(outer->constraints->bottom, 0, 10);
    c.columns.push_back(outer);
    c.root->subviews.push_back(outer);
    auto container = outer;
    for (int level = 2; level <= depth; ++level) {
      addLeaves(container);
      if (level == depth) break;
      auto inner = node(90, 780);
      pin(inner->constraints->left, 0, 1);
      pin(inner->constraints->right, 0, 1);
      pin(inner->constraints->top, 0, 4);
      pin(inner->constraints->bottom, 0, 1);
      container->subviews.push_back(inner);
      container = inner;
    }
    c.views += perColumn;
  }
  return c;
}

struct Setup {
  std::shared_ptr<TDWindowContext> context = TDWindowContext::make();
  std::shared_ptr<TPInteractionsCanvasController> canvas =
      std::make_shared<TPInteractionsCanvasController>(context);
  std::shared_ptr<appkit::NSView> host = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 1400, 1000});

  explicit Setup(bool shortcuts) {
    ns::Clock::useVirtual(1'800'000'000.0);
    resetPluginStateForTesting();
    appkit::NSAnimationContext::reset();
    ns::RunLoop::main().reset();
    TDModel::setMapping(TDModelDecoder::sharedInstance());
    setTpPreviewShortcuts(shortcuts);
  }
  TDUIViewPtr build(const Component& c) {
    auto view = TDUIBuilder::viewForModel(c.root, canvas);
    host->addSubview(view);
    return view;
  }
};

void report(benchmark::State& state, int views, std::uint64_t solves, double cases) {
  state.counters["views"] = views;
  state.counters["solves_per_view"] = static_cast<double>(solves) / cases / views;
  state.counters["ns_per_view"] =
      benchmark::Counter(cases * views * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Build(benchmark::State& state) {
  Component c = component(static_cast<int>(state.range(0)));
  Setup setup(state.range(1) != 0);
  std::uint64_t solves = 0;
  double cases = 0;
  for (auto _ : state) {
    std::uint64_t before = previewSolveCount();
    auto view = setup.build(c);
    solves += previewSolveCount() - before;
    cases += 1;
    state.PauseTiming();
    view->removeFromSuperview();
    view.reset();
    state.ResumeTiming();
  }
  report(state, c.views, solves, cases);
}

void FullUpdate(benchmark::State& state) {
  Component c = component(static_cast<int>(state.range(0)));
  Setup setup(state.range(1) != 0);
  auto view = setup.build(c);
  std::uint64_t solves = 0;
  double cases = 0;
  for (auto _ : state) {
    c.root->width = c.root->width == 1200 ? 1000 : 1200;
    std::uint64_t before = previewSolveCount();
    view->updateFromModelRecursive();
    solves += previewSolveCount() - before;
    cases += 1;
  }
  report(state, c.views, solves, cases);
}

void TransitionFrame(benchmark::State& state) {
  Component c = component(static_cast<int>(state.range(0)));
  Setup setup(state.range(1) != 0);
  auto view = setup.build(c);
  std::vector<TDUIViewPtr> outers;
  for (const auto& sub : view->subviews()) outers.push_back(std::static_pointer_cast<TDUIView>(sub));
  constexpr int kFrames = 60;
  std::uint64_t solves = 0;
  double frames = 0;
  for (auto _ : state) {
    setup.context->isPlayingAnimation = true;
    std::uint64_t before = previewSolveCount();
    appkit::NSAnimationContext::runAnimationGroup([&](appkit::NSAnimationContext& group) {
      group.setDuration(1);
      for (const auto& outer : outers) {
        auto m = outer->representedModel();
        // A keyframe's own constraints: the transition sets the width.
        m->constraints->width->enabled = false;
        m->width = m->width > 60 ? 40 : 80;
        outer->isAnimatingConstraints = true;
        outer->updateFromModel();
      }
    });
    for (int frame = 0; frame < kFrames; ++frame) ns::RunLoop::main().advance(1.0 / kFrames);
    solves += previewSolveCount() - before;
    frames += kFrames;
    state.PauseTiming();
    setup.context->isPlayingAnimation = false;
    ns::RunLoop::main().advance(1);
    state.ResumeTiming();
  }
  report(state, c.views, solves, frames);
}

const bool registered = [] {
  for (auto* bench : {benchmark::RegisterBenchmark("Build", Build),
                      benchmark::RegisterBenchmark("FullUpdate", FullUpdate),
                      benchmark::RegisterBenchmark("TransitionFrame", TransitionFrame)}) {
    bench->ArgNames({"depth", "order"})->Unit(benchmark::kMillisecond);
    for (int depth : {2, 5, 10, 20})
      for (int order : {0, 1}) bench->Args({depth, order});
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();

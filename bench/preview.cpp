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
// The tree: see preview_component.h.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/preview_component.h"

namespace {

using namespace zelto;
using namespace preview_bench;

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
    setup.context->setIsPlayingAnimation(true);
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
    setup.context->setIsPlayingAnimation(false);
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

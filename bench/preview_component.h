#pragma once
// The preview benchmarks' component: about 2,000 constrained views at a
// given tree depth. The root holds columns; a column is a chain of nested
// containers pinned inside each other down to the depth, and every
// container holds nine pinned leaves. `Setup` hosts trees on a virtual
// clock with the plug-in's state reset.
#include <algorithm>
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

namespace preview_bench {

using namespace zelto;

constexpr int kViews = 2000;
constexpr int kLeaves = 9;

inline void pin(std::shared_ptr<TDModelConstraint>& c, float multiplier, float constant) {
  c->enabled = true;
  c->multiplier = multiplier;
  c->constant = constant;
}

inline TDModelViewPtr node(float width, float height) {
  auto m = TDModel::create<TDModelView>();
  m->width = width;
  m->height = height;
  m->constraints = TDModel::create<TDModelViewConstraints>();
  m->constraints->automatic = false;
  return m;
}

inline void addLeaves(const TDModelViewPtr& parent) {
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
inline Component component(int depth) {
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

}  // namespace preview_bench

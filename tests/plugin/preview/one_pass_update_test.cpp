// The one-pass build and update against the literal order, on generated
// trees and edits: the same final frames, models (captured ratios
// included), notifications and values handed to the recordable setters.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkit/animation.h"
#include "platform/foundation/json.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/decoder.h"
#include "plugin/preview/animator.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/preview/preview_shortcuts.h"
#include "plugin/preview/ui_view.h"

namespace zelto {

namespace {

// All randomness comes from one seeded engine, so a seed fixes the whole script. `uni` includes
// both ends, and `chance(p)` is true for p of the 100 values 0..99; for example, `chance(30)`
// holds for 0..29.
struct Rng {
  std::mt19937 engine;
  int uni(int a, int b) { return std::uniform_int_distribution<int>(a, b)(engine); }
  bool chance(int percent) { return uni(0, 99) < percent; }
};

std::shared_ptr<TDModelViewConstraints> randomConstraints(Rng& r) {
  auto set = TDModel::create<TDModelViewConstraints>();
  if (r.chance(10)) return set;  // automatic, nothing on: stops the solve
  set->automatic = r.chance(20);
  // For each constraint in check order: it is enabled 30% of the time, its multiplier is either a
  // tenth from 0.1 to 0.9 or 0, and its constant lies in -10..60.
  for (const auto& named : TDModelViewConstraints::checkOrder()) {
    // `slot` is a member pointer into the set; dereferencing the member it selects yields the
    // constraint itself.
    auto& c = *(set.get()->*named.slot);
    c.enabled = r.chance(30);
    c.multiplier = r.chance(30) ? static_cast<float>(r.uni(1, 9)) / 10 : 0;
    c.constant = static_cast<float>(r.uni(-10, 60));
  }
  if (r.chance(25)) {
    // A ratio to capture from the start frame.
    set->aspectRatio->enabled = true;
    set->aspectRatio->constant = 0;
  }
  return set;
}

// `counter` is shared across the recursion, so ids come out as v0, v1, … in pre-order and are
// unique within one tree.
TDModelViewPtr randomTree(Rng& r, int depth, int& counter) {
  auto m = TDModel::create<TDModelView>();
  m->variableID = "v" + std::to_string(counter++);
  m->x = static_cast<float>(r.uni(-20, 120));
  m->y = static_cast<float>(r.uni(-20, 120));
  // A 5% chance each of a zero width or height exercises degenerate frames.
  m->width = r.chance(5) ? 0 : static_cast<float>(r.uni(1, 240));
  m->height = r.chance(5) ? 0 : static_cast<float>(r.uni(1, 240));
  if (r.chance(15)) m->rotation = static_cast<float>(r.uni(-90, 90));
  if (r.chance(15)) m->rotationX = 30;
  if (r.chance(10)) m->rotationY = 180;
  // 15% of views get no constraint set at all.
  if (!r.chance(15)) m->constraints = randomConstraints(r);
  // Up to three children per level with depth 4 at the root gives at most five levels.
  if (depth > 0)
    for (int n = r.uni(0, 3); n > 0; --n) m->subviews.push_back(randomTree(r, depth - 1, counter));
  return m;
}

// Gives "?" when the view is not live, has no model, or its model has no variableID.
std::string idOf(appkit::NSView& view) {
  auto* live = dynamic_cast<TDUIView*>(&view);
  return live && live->representedModel() ? live->representedModel()->variableID.value_or("?") : "?";
}

// Collects live views in pre-order. Views that are not live (such as the content views inserted by
// edit 6) are looked through: their children are appended to `pending` and visited in turn. The
// loop indexes rather than iterates because `insert` can reallocate the vector.
void liveViews(const TDUIViewPtr& view, std::vector<TDUIViewPtr>& out) {
  out.push_back(view);
  std::vector<std::shared_ptr<appkit::NSView>> pending(view->subviews().begin(), view->subviews().end());
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (auto live = std::dynamic_pointer_cast<TDUIView>(pending[i]))
      liveViews(live, out);
    else
      pending.insert(pending.end(), pending[i]->subviews().begin(), pending[i]->subviews().end());
  }
}

// The literal and shortcut runs of a seed are compared field by field. `solves` is only summed,
// not compared.
struct Outcome {
  std::vector<std::string> events;  // notifications and recordable values, in order
  std::vector<std::string> frames;
  std::string model;
  std::uint64_t solves = 0;
};

// One seeded script: build, host, then edits drawn from the same seed.
Outcome play(unsigned seed, bool shortcuts) {
  // Global state is cleared so that both runs of a seed start from the same point.
  ns::NotificationCenter::defaultCenter().reset();
  resetPluginStateForTesting();  // after the centre: state that observes observes again
  appkit::NSAnimationContext::reset();
  ns::RunLoop::main().reset();
  TDModel::setMapping(TDModelDecoder::sharedInstance());
  // This flag is the only difference between the two runs of a seed.
  setTpPreviewShortcuts(shortcuts);

  Outcome out;
  auto record = [&out](std::string line) { out.events.push_back(std::move(line)); };
  setRecordableSetterObserver([&](appkit::NSView& view, const std::string& key, const std::vector<double>& value) {
    std::ostringstream line;
    // 17 significant digits keep any two distinct doubles printing differently, so tiny drifts
    // between the orders show up.
    line.precision(17);
    line << idOf(view) << " " << key;
    for (double v : value) line << " " << v;
    record(line.str());
  });
  // Every model-updated notification is logged with its object's id and its userInfo as JSON, in
  // the order it is posted.
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      kModelUpdatedNotification, nullptr, [&](const ns::Notification& n) {
        auto view = std::dynamic_pointer_cast<TDModelView>(n.object);
        record("posted " + (view ? view->variableID.value_or("?") : std::string("other")) + " " +
               ns::toJSON(n.userInfo).value_or("?"));
      });

  // Draws depend on the seed and on model state such as whether a view has constraints. Two orders
  // that agree therefore replay the same edits.
  Rng r{std::mt19937(seed)};
  int counter = 0;
  auto root = randomTree(r, 4, counter);
  root->width = 320;
  root->height = 240;
  auto context = TDWindowContext::make();
  auto canvas = std::make_shared<TPInteractionsCanvasController>(context);
  // The solve counter is global, so only the difference taken at the end belongs to this run.
  std::uint64_t solvesBefore = previewSolveCount();
  // Now and then built while a transition plays, its setters landing at once.
  context->setIsPlayingAnimation(r.chance(25));
  TDUIViewPtr view;
  // A zero-duration group: setters made while building land at once, even with playback on.
  appkit::NSAnimationContext::runAnimationGroup([&](appkit::NSAnimationContext& c) {
    c.setDuration(0);
    view = TDUIBuilder::viewForModel(root, canvas);
  });
  context->setIsPlayingAnimation(false);
  auto host = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 800, 800});
  host->addSubview(view);

  for (int step = 0; step < 12; ++step) {
    std::vector<TDUIViewPtr> views;
    liveViews(view, views);
    // Any live view can be chosen, the root included.
    auto& target = views[static_cast<std::size_t>(r.uni(0, static_cast<int>(views.size()) - 1))];
    auto m = target->representedModel();
    switch (r.uni(0, 6)) {
      case 0:  // the root resizes
        root->width = static_cast<float>(r.uni(100, 500));
        root->height = static_cast<float>(r.uni(100, 500));
        view->updateFromModelRecursive();
        break;
      case 1:  // a model edit, then that view's subtree or the whole tree
        m->width = static_cast<float>(r.uni(0, 200));
        m->y = static_cast<float>(r.uni(-10, 100));
        if (m->constraints) {
          // Toggling `left` changes which constraints the next solve sees.
          m->constraints->left->enabled = !m->constraints->left->enabled;
          if (r.chance(50)) {  // a ratio to capture again
            m->constraints->aspectRatio->enabled = true;
            m->constraints->aspectRatio->constant = 0;
          }
        }
        (r.chance(50) ? target : view)->updateFromModelRecursive();
        break;
      case 2:  // an arrow key
        target->changeOriginWithOffset({static_cast<double>(r.uni(-3, 3)), static_cast<double>(r.uni(-3, 3))});
        view->updateFromModelRecursive();
        break;
      case 3:  // a drag's write-back
        target->setFrame({static_cast<double>(r.uni(0, 50)), static_cast<double>(r.uni(0, 50)),
                          static_cast<double>(r.uni(1, 90)), static_cast<double>(r.uni(1, 90))});
        target->updateModelFrameAndPostNotification(true);
        view->updateFromModelRecursive();
        break;
      case 4:  // a keyframe owns a view's constraints
        target->isAnimatingConstraints = !target->isAnimatingConstraints;
        view->updateFromModelRecursive();
        break;
      case 5: {  // played, stepped or at once
        context->setIsPlayingAnimation(true);
        m->height = static_cast<float>(r.uni(1, 200));
        // Half of the edits land at once and half animate over 0.1 s. Twenty frames of 1/60 s
        // advance about 0.33 s, well past the end.
        double duration = r.chance(50) ? 0 : 0.1;
        appkit::NSAnimationContext::runAnimationGroup([&](appkit::NSAnimationContext& c) {
          c.setDuration(duration);
          view->updateFromModelRecursive();
        });
        for (int frame = 0; frame < 20; ++frame) ns::RunLoop::main().advance(1.0 / 60);
        context->setIsPlayingAnimation(false);
        break;
      }
      case 6: {  // a content view between a view and its children
        auto content = std::make_shared<TDUIContentView>(target->bounds());
        // The loop walks a copy of the children, so it does not read the list it is moving views
        // out of.
        for (const auto& sub : std::vector(target->subviews())) content->addSubview(sub);
        target->addSubview(content);
        view->updateFromModelRecursive();
        break;
      }
    }
  }

  std::vector<TDUIViewPtr> views;
  liveViews(view, views);
  for (const auto& v : views) {
    std::ostringstream line;
    line.precision(17);
    // The unrotated frame, centre rotation and alpha are printed for each live view in pre-order.
    gfx::Rect f = v->unrotatedFrame();
    line << idOf(*v) << " " << f.x << " " << f.y << " " << f.width << " " << f.height << " r"
         << v->frameCenterRotation() << " a" << v->alphaValue();
    out.frames.push_back(line.str());
  }
  // Identities are drawn afresh on every run; the values are what counts.
  static const std::regex kIdentity("\"modelID\":\"[^\"]*\",?");
  out.model = std::regex_replace(ns::toJSON(root->toDictionaryWithAllFields()).value_or("?"), kIdentity, "");
  // The solve count is read before the observers and clocks are reset.
  out.solves = previewSolveCount() - solvesBefore;
  ns::NotificationCenter::defaultCenter().removeObserver(token);
  setRecordableSetterObserver(nullptr);
  appkit::NSAnimationContext::reset();
  ns::RunLoop::main().reset();
  return out;
}

}  // namespace

TEST(OnePassUpdateTest, GeneratedTreesEndAlikeInBothOrders) {
  std::uint64_t literalSolves = 0, fastSolves = 0;
  // Forty seeds, each played first in the literal order and then with shortcuts. Any difference is
  // reported under its seed.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Outcome literal = play(seed, false);
    Outcome fast = play(seed, true);
    EXPECT_EQ(fast.frames, literal.frames);
    EXPECT_EQ(fast.model, literal.model);
    EXPECT_EQ(fast.events, literal.events);
    // The solve counts are only summed: the shortcut runs must solve fewer times over all seeds
    // together, not on each one.
    literalSolves += literal.solves;
    fastSolves += fast.solves;
  }
  // The shortcuts were taken.
  EXPECT_LT(fastSolves, literalSolves);
}

}  // namespace zelto

// The engine with its shortcuts against the engine reading everything from
// the host and running every step in full: random documents (pins,
// percentages, bounds, proportions, nested stacks with weights and spreads,
// padding, breakpoints) and random edits, laid out both ways, must give
// the same frames and the same stored values after every step.
#include <cstdint>
#include <functional>

#include "plugin/layout/apply.h"
#include "plugin/layout/document_observer.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/layout_shortcuts.h"
#include "plugin/layout/padding.h"
#include "plugin/model/view_padding.h"
#include "tests/plugin/layout/stack_fixture.h"
#include "tests/support/splitmix.h"

namespace zelto::test {
namespace {

using Layer = std::shared_ptr<sketch::MSLayer>;

using Rng = SplitMix;

// Model IDs are fresh on every run; everything else must match.
rt::Value withoutIDs(const rt::Value& value) {
  // Arrays and dictionaries are rebuilt with every "modelID" key dropped at any depth; all other
  // values come back as they are, e.g. {"modelID": a, "left": {"modelID": b, "constant": 10}}
  // becomes {"left": {"constant": 10}}.
  if (value.isArray()) {
    rt::Value::Array items;
    for (const auto& item : value.array()) items.push_back(withoutIDs(item));
    return rt::Value(std::move(items));
  }
  if (!value.isDictionary()) return value;
  rt::Value::Dictionary entries;
  for (const auto& [key, item] : value.dict())
    if (key != "modelID") entries[key] = withoutIDs(item);
  return rt::Value(std::move(entries));
}

// Everything a run can observe about one layer; the defaulted == compares all four fields, and the
// name ties a row back to its layer in failure output.
struct LayerState {
  std::string name;
  gfx::Rect frame;
  bool visible = true;
  rt::Value stored;
  bool operator==(const LayerState&) const = default;
};

class EquivalenceTest : public StackTest {
 protected:
  // run leaves whichever shortcut mode its last call chose, so it is switched back on here before
  // the fixture is torn down.
  void TearDown() override {
    setTpLayoutShortcuts(true);
    StackTest::TearDown();
  }

  // One document from the seed, edited step by step; the state of every
  // layer after each step.
  std::vector<std::vector<LayerState>> run(std::uint64_t seed, bool shortcuts) {
    // The mode is set before anything is built, so the whole document is built, laid out and
    // edited in one mode; the same seed then draws the same sequence in both runs, giving the same
    // document and the same edits.
    setTpLayoutShortcuts(shortcuts);
    Rng rng{seed};
    auto screen = artboardOfWidth(rng.uni(320, 1200));
    screen->setName("Screen");
    // Reset so that names restart at L0 and rng.pick indexes the same list in both runs of a seed.
    layers.clear();
    counter = 0;
    fill(rng, screen, rng.uni(2, 4));
    if (rng.chance(40)) {
      // A breakpoint 20 to 200 points below the screen width, e.g. width 800 gives one between 600
      // and 780, and sometimes a second one between 200 and 300.
      tp_screenAddBreakpoint(screen, static_cast<int>(screen->frame().width) - rng.uni(20, 200));
      if (rng.chance(50)) tp_screenAddBreakpoint(screen, rng.uni(200, 300));
    }
    // The observer is attached only after the document is built, so building triggers no observer
    // reaction; it is detached again before the screen is removed.
    auto observer = TPDocumentObserver::make();
    observer->setDocument(document);

    std::vector<std::vector<LayerState>> states;
    auto note = [&] {
      std::vector<LayerState> state;
      for (const Layer& layer : tpAllLayers(screen))
        state.push_back({layer->name(), layer->frame(), layer->isVisible(), withoutIDs(layer->userInfo())});
      states.push_back(std::move(state));
    };
    // The first layout is snapshot 0, and each of the 10 edits adds one more, so every run returns
    // 11 snapshots.
    tp_applyModelConstraints(screen);
    note();
    for (int step = 0; step < 10; ++step) {
      edit(rng, screen, *observer);
      note();
    }
    observer->setDocument(nullptr);
    // The screen is taken out so the next run on the same fixture starts from an empty document.
    screen->removeFromParent();
    return states;
  }

 private:
  // The screen comes first, then its descendants in allDescendants order; the test compares rows
  // by index, so this order must be the same in both runs.
  static std::vector<Layer> tpAllLayers(const std::shared_ptr<sketch::MSArtboardGroup>& screen) {
    std::vector<Layer> all{screen};
    for (const auto& layer : screen->allDescendants()) all.push_back(layer);
    return all;
  }

  // Recurses with one level fewer per group, so nesting stops when levels reaches 0. Children of a
  // stack get y = i * 60, one row per child, and elsewhere a random y.
  void fill(Rng& rng, const std::shared_ptr<Group>& parent, int levels) {
    const bool inStack = tp_isStackGroup(parent);
    const int children = rng.uni(1, 4);
    for (int i = 0; i < children; ++i) {
      const gfx::Rect frame(rng.uni(0, 200), inStack ? i * 60 : rng.uni(0, 300), rng.uni(10, 160), rng.uni(10, 80));
      const std::string name = "L" + std::to_string(counter++);
      Layer layer;
      if (levels > 0 && rng.chance(45)) {
        std::shared_ptr<Group> group;
        if (rng.chance(55)) {
          // The stack settings are drawn from rng like every other value, so both runs build
          // identical stacks.
          group = stackIn(parent, frame, rng.uni(0, 1), static_cast<float>(rng.uni(0, 16)), rng.uni(0, 5), name);
          setTp_stackGroupIsCollapsing(group, rng.chance(50));
          setTp_stackGroupResizesContainer(group, rng.chance(70));
        } else {
          group = add<Group>(parent, name, frame);
        }
        // Children are filled before the group's own padding and constraints are set.
        fill(rng, group, levels - 1);
        if (rng.chance(20)) {
          auto padding = TDModel::create<TDModelViewPadding>();
          padding->top = static_cast<float>(rng.uni(0, 12));
          padding->left = static_cast<float>(rng.uni(0, 12));
          padding->bottom = static_cast<float>(rng.uni(0, 12));
          padding->right = static_cast<float>(rng.uni(0, 12));
          setTp_padding(group, padding);
        }
        layer = group;
      } else {
        layer = add<sketch::MSRectangleShape>(parent, name, frame);
        if (rng.chance(15)) layer->setConstrainProportions(true);
      }
      // inStack decides whether a size share is read as a weight along the stack's axis or as a
      // fraction of the parent.
      if (rng.chance(80)) setTp_constraints(layer, randomSet(rng, inStack));
      layers.push_back(layer);
    }
  }

  // Each member is {slot, multiplier, constant}; a multiplier of 0 with a constant means points.
  // Each slot is added with the chance given in percent.
  static std::shared_ptr<Set> randomSet(Rng& rng, bool inStack) {
    std::vector<Member> members;
    auto maybe = [&](Set::Slot slot, int percent, int low, int high) {
      if (rng.chance(percent)) members.push_back({slot, 0, static_cast<float>(rng.uni(low, high))});
    };
    maybe(&Set::left, 50, 0, 60);
    maybe(&Set::right, 40, 0, 60);
    maybe(&Set::top, 50, 0, 60);
    maybe(&Set::bottom, 30, 0, 60);
    if (rng.chance(15)) members.push_back({&Set::centerHorizontally, 0, static_cast<float>(rng.uni(-10, 10))});
    for (Set::Slot size : {&Set::width, &Set::height}) {
      // Kinds other than 1 and 2 add nothing, so that axis is left without a size member.
      const int kind = rng.uni(0, 3);
      if (kind == 1) members.push_back({size, 0, static_cast<float>(rng.uni(10, 200))});
      // A share of the parent; in a stack, a weight along its axis.
      if (kind == 2) members.push_back({size, inStack ? static_cast<float>(rng.uni(1, 3)) : rng.uni(10, 100) / 100.0f, 0});
    }
    maybe(&Set::minWidth, 15, 20, 80);
    maybe(&Set::maxWidth, 15, 80, 240);
    maybe(&Set::minHeight, 15, 10, 40);
    maybe(&Set::maxHeight, 15, 40, 120);
    // The ratio is stored as multiplier to constant, e.g. 3 and 2 for a 3:2 ratio.
    if (rng.chance(10)) members.push_back({&Set::aspectRatio, static_cast<float>(rng.uni(1, 4)), static_cast<float>(rng.uni(1, 4))});
    return setOf(members);
  }

  // Each case draws its values only from rng and the document's structure, never from layout
  // results, so both runs make identical edits.
  void edit(Rng& rng, const std::shared_ptr<sketch::MSArtboardGroup>& screen, TPDocumentObserver& observer) {
    const Layer& layer = rng.pick(layers);
    const gfx::Rect frame = layer->frame();
    switch (rng.uni(0, 5)) {
      case 0:  // the user resizes a layer
      case 1:  // or moves it, and the observer reacts
        // Select, report the selection, change the frame, report the document update, then
        // deselect and report again: the order in which the observer hears of a user edit.
        select({layer});
        observer.currentSelectionUpdated();
        if (rng.chance(50))
          layer->setWidth(frame.width + rng.uni(-8, 20));
        else
          layer->setOrigin({frame.x + rng.uni(-5, 5), frame.y + rng.uni(-5, 5)});
        observer.currentDocumentUpdated();
        select({});
        observer.currentSelectionUpdated();
        break;
      case 2:  // the screen takes another width, maybe across a breakpoint
        screen->setWidth(rng.uni(240, 1200));
        tp_applyModelConstraints(screen);
        break;
      case 3:  // a new constraint set
        // The set is drawn for the layer's actual parent, so a stack child gets weights instead of
        // fractions.
        setTp_constraints(layer, randomSet(rng, tp_isStackGroup(layer->parentGroup())));
        tp_applyModelConstraints(layer);
        break;
      case 4:  // a stack's settings change
        // When the picked layer is not in a stack this step changes nothing, but a snapshot is
        // still taken.
        if (auto parent = layer->parentGroup(); parent && tp_isStackGroup(parent)) {
          setTp_stackGroupSpacing(parent, static_cast<float>(rng.uni(0, 20)));
          setTp_stackGroupAlign(parent, rng.uni(0, 5));
          tp_applyModelConstraints(parent);
        }
        break;
      default:  // a layer hidden or shown
        layer->setIsVisible(!layer->isVisible());
        // Visibility is toggled on the host layer first and then reported to the observer, as the
        // other edit cases do.
        observer.layerVisabillityUpdated(layer);
        break;
    }
  }

  std::vector<Layer> layers;
  int counter = 0;
};

TEST_F(EquivalenceTest, ShortcutsChangeNoFrameAndNoStoredValue) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The full run comes first and the shortcut run second; both use the same seed.
    const auto literal = run(seed, false);
    const auto fast = run(seed, true);
    // ASSERT, not EXPECT, so the index loops below never read past the shorter vector.
    ASSERT_EQ(literal.size(), fast.size());
    for (std::size_t step = 0; step < literal.size(); ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      ASSERT_EQ(literal[step].size(), fast[step].size());
      for (std::size_t i = 0; i < literal[step].size(); ++i) {
        const LayerState &a = literal[step][i], &b = fast[step][i];
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.frame, b.frame);
        EXPECT_EQ(a.visible, b.visible);
        EXPECT_EQ(a.stored, b.stored);
      }
      // The first step that differs ends the test, because every later step inherits that
      // difference and would only repeat it.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace zelto::test

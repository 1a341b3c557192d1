/*
 * Checks how the plug-in lays out symbol masters when the host renders instances. A master sized
 * by its content is padded and resized in a copy, and the new size is written back to the instance
 * later on the main queue. Nested layers are resized around their pinned edge or centre.
 * paddedMaster builds the 30 × 25 master that most tests use, and render asks the host for an
 * instance's rendered master. Other tests check that the render counter and overrides stack come
 * back to empty after a render, a failure or a render on another thread.
 */
#include "plugin/layout/symbol_rendering.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/sketch/symbol.h"
#include "platform/sketch/user_actions.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/layout/padding.h"
#include "plugin/model/view_padding.h"
#include "tests/plugin/host/stored_values_fixture.h"
#include "tests/plugin/layout/layout_fixture.h"

namespace zelto::test {
namespace {

using sketch::MSImmutableSymbolMaster;
using sketch::MSLayer;
using sketch::MSSymbolInstance;
using sketch::MSSymbolMaster;

class SymbolRenderingTest : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    TPSketch::start();
  }
  void TearDown() override {
    resetFlagsForTesting();
    StoredValuesTest::TearDown();
  }

  // A master that sizes to its content: a background and a text "OK"
  // (14 × 17) padded by 4 above and below and 8 at the sides: 30 × 25.
  std::shared_ptr<MSSymbolMaster> paddedMaster(const std::string& name = "Tag") {
    auto master = add<MSSymbolMaster>(page, name, {500, 0, 100, 40});
    add<sketch::MSRectangleShape>(master, "Background", {0, 0, 100, 40});
    auto text = add<sketch::MSTextLayer>(master, "Label", {20, 10, 14, 17});
    text->setStringValue("OK");
    auto padding = TDModel::create<TDModelViewPadding>();
    padding->top = padding->bottom = 4;
    padding->left = padding->right = 8;
    setTp_padding(master, padding);
    return master;
  }
  // Without a parent the instance goes on the fixture's artboard; passing a master or group nests
  // it there.
  std::shared_ptr<MSSymbolInstance> instanceOf(const std::shared_ptr<MSSymbolMaster>& master, gfx::Rect frame,
                                               const std::shared_ptr<sketch::MSLayerGroup>& parent = nullptr) {
    auto instance = add<MSSymbolInstance>(parent ? parent : artboard, master->name(), frame);
    instance->setSymbolID(master->symbolID());
    return instance;
  }
  // The result is an immutable copy, so checks on it say nothing about the mutable master, which
  // the size test checks separately.
  std::shared_ptr<MSImmutableSymbolMaster> render(const std::shared_ptr<MSSymbolInstance>& instance) {
    return instance->renderedMaster();
  }
};

TEST_F(SymbolRenderingTest, ResizingANestedLayerKeepsItsPinnedEdgeOrCentre) {
  struct Case {
    const char* name;
    std::vector<Member> members;  // none: no constraints stored
    unsigned hostPins;
    gfx::Size size;
    gfx::Point origin;
  };
  // Each layer starts at {100, 100, 50, 20}. A right pin widening to 60 moves x back by the
  // growth: 100 − 10 = 90. Centring to 55 wide splits the growth of 5 into 2.5, rounded away from
  // zero to 3, so x = 97; the vertical cases do the same with y. Shrinking to 40 × 10 keeps the
  // origin even with right and bottom pinned.
  const Case cases[] = {
      {"right pinned grows left", {{&Set::right, 0, 10}}, 0, {60, 20}, {90, 100}},
      {"centred splits the growth, half rounded away from zero", {{&Set::centerHorizontally}}, 0, {55, 20}, {97, 100}},
      {"bottom pinned grows up", {{&Set::bottom, 0, 10}}, 0, {50, 30}, {100, 90}},
      {"centred vertically", {{&Set::centerVertically}}, 0, {50, 25}, {100, 97}},
      {"host pin counts only without constraints", {}, sketch::MSLayer::FixedRight, {60, 20}, {90, 100}},
      {"host pin ignored with constraints", {{&Set::left, 0, 10}}, sketch::MSLayer::FixedRight, {60, 20}, {100, 100}},
      {"left pinned stays", {{&Set::left, 0, 10}}, 0, {60, 20}, {100, 100}},
      {"shrinking never moves", {{&Set::right, 0, 10}, {&Set::bottom, 0, 10}}, 0, {40, 10}, {100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh layer per case, so constraints and host pins from one case never carry into the
    // next.
    auto layer = add<sketch::MSRectangleShape>(artboard, "Nested", {100, 100, 50, 20});
    if (!c.members.empty()) setTp_constraints(layer, setOf(c.members));
    // hostPins 0 means no host pin is set at all.
    if (c.hostPins) layer->setHasFixed(static_cast<sketch::MSLayer::Pin>(c.hostPins), true);
    resizeNestedLayer(layer, c.size);
    EXPECT_EQ(layer->frame(), (gfx::Rect{c.origin.x, c.origin.y, c.size.width, c.size.height}));
  }
}

// The rendered copy is laid out to 30 × 25 and moved to the origin, while the master keeps its 100
// × 40 background. The instance keeps 100 × 40 until the main run loop turns. It then takes {20,
// 20, 30, 25} and a size.update stamp equal to the clock.
TEST_F(SymbolRenderingTest, AMasterSizedByContentIsLaidOutAndItsSizeWrittenBackOnce) {
  auto master = paddedMaster();
  auto instance = instanceOf(master, {20, 20, 100, 40});

  auto rendered = render(instance);
  ASSERT_NE(rendered, nullptr);
  EXPECT_EQ(tp_renderedContentSize(*rendered), (gfx::Size{30, 25}));
  EXPECT_EQ(rendered->layers().at(0)->frame(), (gfx::Rect{0, 0, 30, 25})) << "moved to the origin";
  EXPECT_EQ(master->layers().at(0)->frame(), (gfx::Rect{0, 0, 100, 40})) << "the master itself is left alone";
  EXPECT_EQ(tp_isRenderingSymbol, 0);
  EXPECT_EQ(tp_outermostSymbolOverrides(), rt::Value());
  EXPECT_EQ(instance->frame().size(), (gfx::Size{100, 40})) << "the write-back waits for the main queue";

  ns::RunLoop::main().runTurn();
  EXPECT_EQ(instance->frame(), (gfx::Rect{20, 20, 30, 25}));
  double stamp = tp_getProperty(instance, "size.update").doubleValue();
  EXPECT_DOUBLE_EQ(stamp, ns::Clock::now());

  // The host puts the old size back; a render within 0.5 s leaves it.
  instance->setSize({100, 40});
  // Only 0.4 s after the stamp, so this render's write-back is held off and the host's 100 × 40
  // stays.
  ns::RunLoop::main().advance(0.4);
  render(instance);
  ns::RunLoop::main().runTurn();
  EXPECT_EQ(instance->frame().size(), (gfx::Size{100, 40}));
  // Now 0.6 s after the stamp, past the 0.5 s window, so the next render writes 30 × 25 back.
  ns::RunLoop::main().advance(0.2);
  render(instance);
  ns::RunLoop::main().runTurn();
  EXPECT_EQ(instance->frame().size(), (gfx::Size{30, 25}));
}

TEST_F(SymbolRenderingTest, WriteBackReachesLikeInstancesWithTheSameOverrides) {
  auto master = paddedMaster();
  auto first = instanceOf(master, {0, 0, 100, 40});
  auto twin = instanceOf(master, {0, 50, 100, 40});
  auto overridden = instanceOf(master, {0, 100, 100, 40});
  overridden->setOverrides(rt::Value::dictOf({{"x", "y"}}));
  // The current document's data ID, passed below so the master is looked up in this document.
  std::string dataID = document->documentData()->objectID();

  // The master is not in the data of an unknown id: the current document's answers.
  updateInstanceWithID(first->objectID(), master->symbolID(), {30, 25}, rt::Value(), "unknown");
  EXPECT_EQ(first->frame().size(), (gfx::Size{30, 25}));
  // The master has two override points, the overrides none: no like instance.
  EXPECT_EQ(twin->frame().size(), (gfx::Size{100, 40}));
  EXPECT_EQ(overridden->frame().size(), (gfx::Size{100, 40}));

  // A master without override points: every instance with equal overrides follows.
  auto plainMaster = add<MSSymbolMaster>(page, "Plain", {700, 0, 10, 10});
  auto a = instanceOf(plainMaster, {0, 200, 10, 10});
  auto b = instanceOf(plainMaster, {0, 220, 10, 10});
  auto c = instanceOf(plainMaster, {0, 240, 10, 10});
  c->setOverrides(rt::Value::dictOf({{"x", "y"}}));
  document->documentData()->changeSelectionTo(rt::Value::arrayOf({rt::Value(b), rt::Value(a)}));
  // a and b both have no overrides and are selected. c has other overrides and is not selected, so
  // only a and b take 40 × 10.
  updateInstanceWithID(a->objectID(), plainMaster->symbolID(), {40, 10}, rt::Value(), dataID);
  EXPECT_EQ(a->frame().size(), (gfx::Size{40, 10}));
  EXPECT_EQ(b->frame().size(), (gfx::Size{40, 10})) << "met in the selection";
  EXPECT_EQ(c->frame().size(), (gfx::Size{10, 10})) << "not in the selection, other overrides";
  EXPECT_FALSE(tp_getProperty(b, "size.update").isNull());

  // Nothing qualifies: nothing changes.
  updateInstanceWithID("none", plainMaster->symbolID(), {50, 10}, rt::Value(), dataID);
  EXPECT_EQ(a->frame().size(), (gfx::Size{40, 10}));
}

// A render given a fresh MSDocumentData that no open document owns must not invalidate the
// master's cache. A render through the instance, tied to the current document, invalidates it
// once.
TEST_F(SymbolRenderingTest, ARenderForDocumentDataNobodyHasOpenLeavesTheCurrentDocumentAlone) {
  auto master = paddedMaster();
  auto instance = instanceOf(master, {0, 0, 100, 40});
  auto stray = std::make_shared<sketch::MSDocumentData>();
  // Calls the host's render entry directly so that the document data passed can be chosen.
  auto rendered = master->immutableModelObject()
                      ->modifiedMasterByApplyingInstance(rt::Value(instance->immutableModelObject()), rt::Value(stray))
                      .as<MSImmutableSymbolMaster>();
  ASSERT_NE(rendered, nullptr);
  EXPECT_EQ(master->modifiedSymbolCacheInvalidations(), 0) << "not the current document's master";
  render(instance);
  EXPECT_EQ(master->modifiedSymbolCacheInvalidations(), 1) << "its own document's master";
}

TEST_F(SymbolRenderingTest, NestedInstancesFollowTheUserSwitch) {
  auto tag = paddedMaster();
  auto card = add<MSSymbolMaster>(page, "Card", {700, 0, 200, 100});
  auto nested = instanceOf(tag, {150, 10, 40, 40}, card);
  // Card is 200 wide and the nested Tag instance, 40 wide at x 150, ends 10 from the right: 150 +
  // 40 = 190 = 200 − 10. Laid out, it shrinks to 30 × 25 and stays 10 from the right edge, so x =
  // 200 − 10 − 30 = 160.
  setTp_constraints(nested, setOf({{&Set::right, 0, 10}}));
  auto instance = instanceOf(card, {0, 0, 200, 100});
  auto nestedIn = [](const std::shared_ptr<MSImmutableSymbolMaster>& rendered) {
    return rendered->layers().at(0)->frame();
  };

  // With nested rendering off, the nested instance keeps the host's frame and Card's cache is left
  // alone.
  tp_renderingNestedSymbolsAllowed = false;
  EXPECT_EQ(nestedIn(render(instance)), (gfx::Rect{150, 10, 40, 40})) << "the host's size";
  EXPECT_EQ(card->modifiedSymbolCacheInvalidations(), 0);

  tp_renderingNestedSymbolsAllowed = true;
  // Shrinks to its content, and the layout keeps it 10 from the right edge.
  EXPECT_EQ(nestedIn(render(instance)), (gfx::Rect{160, 10, 30, 25}));
  EXPECT_EQ(card->modifiedSymbolCacheInvalidations(), 1) << "a nested master sizes to content";
  EXPECT_EQ(tp_isRenderingSymbol, 0);

  // A button held down on a selected master: the cache stays.
  appkit::NSEvent::setPressedMouseButtons(1);
  // A held button and a selected master together keep the cache. Once the selection flag drops
  // with the button still down, the next render invalidates again.
  tp_isSymbolMasterSelected = true;
  render(instance);
  EXPECT_EQ(card->modifiedSymbolCacheInvalidations(), 1);
  tp_isSymbolMasterSelected = false;
  render(instance);
  EXPECT_EQ(card->modifiedSymbolCacheInvalidations(), 2);
  appkit::NSEvent::setPressedMouseButtons(0);
}

TEST_F(SymbolRenderingTest, CountersAndOverridesStackHoldDuringARenderAndComeBackAfterAFailure) {
  auto master = paddedMaster();
  auto instance = instanceOf(master, {0, 0, 100, 40});
  instance->setOverrides(rt::Value::dictOf({{"a", "b"}}));
  std::vector<int> depths;
  std::vector<rt::Value> outermost;
  // The layout fits the master copy while the render's counter is up.
  sketch::MSLayerGroup::staticClass().hookSelector("resizeToFitChildrenWithOption:", rt::HookPosition::After,
                                                   [&](rt::HookInfo&) {
                                                     depths.push_back(tp_isRenderingSymbol);
                                                     outermost.push_back(tp_outermostSymbolOverrides());
                                                   });
  {
    // The outer scope raises the counter to 1 and pushes its overrides. The render inside it runs
    // at depth 2, sees the outer scope's dictionary as outermost, and leaves the counter at 1 when
    // it returns.
    SymbolRenderScope outer(rt::Value::dictOf({{"outer", 1}}));
    render(instance);
    ASSERT_FALSE(depths.empty());
    EXPECT_EQ(depths.front(), 2);
    EXPECT_EQ(outermost.front(), rt::Value::dictOf({{"outer", 1}})) << "the outermost instance's overrides";
    EXPECT_EQ(tp_isRenderingSymbol, 1);
  }
  EXPECT_EQ(tp_isRenderingSymbol, 0);

  // A scope given no overrides reports an empty dictionary as outermost. The throw leaves the
  // block through the scope's destructor, which is what the two checks after it rely on.
  EXPECT_THROW(
      {
        SymbolRenderScope scope{rt::Value()};
        EXPECT_EQ(tp_outermostSymbolOverrides(), rt::Value(rt::Value::Dictionary{})) << "no overrides: empty";
        throw rt::Exception("Test", "render failed");
      },
      rt::Exception);
  EXPECT_EQ(tp_isRenderingSymbol, 0) << "an interrupted render lowers its counter";
  EXPECT_EQ(TPSketch::shared()->symbolsOverridesStack().size(), 0u) << "and pops its overrides";
}

TEST_F(SymbolRenderingTest, ARenderOffTheMainThreadHandsTheDocumentToTheMainQueue) {
  auto master = paddedMaster();
  auto instance = instanceOf(master, {20, 20, 100, 40});
  auto frozen = instance->immutableModelObject();
  auto snapshot = master->immutableModelObject();
  auto data = document->documentData();
  std::shared_ptr<MSImmutableSymbolMaster> rendered;
  // The render runs on its own thread and is joined before any check. The copy is already 30 × 25
  // and the master's cache is untouched, but the instance changes size only when the main run loop
  // turns.
  std::thread renderer([&] {
    rendered = snapshot->modifiedMasterByApplyingInstance(rt::Value(frozen), rt::Value(data))
                   .as<MSImmutableSymbolMaster>();
  });
  renderer.join();
  ASSERT_NE(rendered, nullptr);
  EXPECT_EQ(tp_renderedContentSize(*rendered), (gfx::Size{30, 25}));
  EXPECT_EQ(master->modifiedSymbolCacheInvalidations(), 0) << "the document is the main thread's";
  EXPECT_EQ(instance->frame().size(), (gfx::Size{100, 40}));
  ns::RunLoop::main().runTurn();
  EXPECT_EQ(instance->frame().size(), (gfx::Size{30, 25}));
}

// The main thread lays out while another thread is in the middle of a
// render: what the render raised is its own thread's, so the main thread's
// layout loads its breakpoint data as if nothing rendered.
TEST_F(SymbolRenderingTest, AMainThreadLayoutDuringARenderElsewhereIsUnchangedByIt) {
  auto screen = artboardOfWidth(800);
  TPHostAccess::setZeltoModelProperty("enabledBreakpoints", rt::Value::arrayOf({"768"}), screen);
  auto plain = add(screen, "Plain", {0, 0, 100, 100});
  TPHostAccess::setZeltoModelProperty(
      "breakpoints", rt::Value::dictOf({{"768", rt::Value::dictOf({{"hidden", true}})}}), plain);

  auto master = paddedMaster();
  auto instance = instanceOf(master, {20, 20, 100, 40});
  instance->setOverrides(rt::Value::dictOf({{"render", "elsewhere"}}));
  auto frozen = instance->immutableModelObject();
  auto snapshot = master->immutableModelObject();
  auto data = document->documentData();

  // The renderer waits inside its layout until the main thread is done.
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false, mainDone = false;
  std::thread::id rendererID;
  // The hook holds only the renderer: it sets inside, wakes the main thread and waits up to 10 s
  // for mainDone. This keeps the render stopped partway while the main thread checks and lays out.
  rt::HookToken hold = sketch::MSLayerGroup::staticClass().hookSelector(
      "resizeToFitChildrenWithOption:", rt::HookPosition::After, [&](rt::HookInfo&) {
        std::unique_lock lock(mutex);
        // Any other thread passes straight through, including the main thread's own layout below.
        if (std::this_thread::get_id() != rendererID) return;
        inside = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return mainDone; });
      });
  std::thread renderer([&] {
    snapshot->modifiedMasterByApplyingInstance(rt::Value(frozen), rt::Value(data));
  });
  // However the test ends, the renderer is let go and joined.
  struct Release {
    std::function<void()> release;
    ~Release() { release(); }
  } release{[&] {
    {
      std::lock_guard lock(mutex);
      mainDone = true;
    }
    changed.notify_all();
    if (renderer.joinable()) renderer.join();
    rt::Class::removeHook(hold);
  }};
  {
    std::unique_lock lock(mutex);
    rendererID = renderer.get_id();
    changed.notify_all();
    // A timeout fails the test here, and the Release destructor still frees and joins the
    // renderer.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inside; }));
  }

  // Checked while the renderer is held partway through its render.
  EXPECT_EQ(tp_isRenderingSymbol, 0);
  EXPECT_EQ(tp_outermostSymbolOverrides(), rt::Value());
  // The screen is 800 wide with breakpoint 768 enabled, and Plain stores hidden for 768, so this
  // layout must hide Plain.
  tp_applyModelConstraintsForSublayers(screen);
  EXPECT_FALSE(plain->isVisible()) << "the breakpoint's stored visibility is loaded";
}

TEST_F(SymbolRenderingTest, OtherSizesAreLaidOutAndResizedInstancesRelayoutTheirPaddedParent) {
  auto master = paddedMaster();
  auto snapshot = master->immutableModelObject();
  // Asked for a 60 × 60 master, the copy is still laid out by its padding rather than by the
  // requested size.
  auto other = snapshot->masterWithOverrides(rt::Value(), {60, 60}, rt::Value()).as<MSImmutableSymbolMaster>();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->layers().at(0)->frame().size(), (gfx::Size{30, 25})) << "laid out by its padding";
  EXPECT_EQ(tp_isRenderingSymbol, 0);

  // A padded group around an instance follows the instance's new size,
  // unless the instance has overrides.
  auto group = add<sketch::MSLayerGroup>(artboard, "Padded", {0, 0, 200, 200});
  add<sketch::MSRectangleShape>(group, "Background", {0, 0, 200, 200});
  auto small = add<MSSymbolMaster>(page, "Small", {900, 0, 20, 20});
  auto instance = instanceOf(small, {10, 10, 100, 100}, group);
  auto padding = TDModel::create<TDModelViewPadding>();
  padding->top = padding->bottom = padding->left = padding->right = 5;
  setTp_padding(group, padding);
  auto background = group->layers().at(0);

  // With overrides, the instance shrinks to the 20 × 20 master, but the padded group's background
  // stays 200 × 200.
  instance->setOverrides(rt::Value::dictOf({{"x", "y"}}));
  instance->resizeInstanceToFitSymbol(rt::Value());
  EXPECT_EQ(instance->frame().size(), (gfx::Size{20, 20}));
  EXPECT_EQ(background->frame().size(), (gfx::Size{200, 200}));

  // Without overrides, the 20 × 20 instance plus 5 on each side gives the background 30 × 30.
  instance->setOverrides(rt::Value());
  instance->setSize({100, 100});
  instance->resizeInstanceToFitSymbol(rt::Value());
  EXPECT_EQ(background->absoluteRect().size(), (gfx::Size{30, 30}));
}

// The first page has no masters. On the Symbols page, One sits at the top level and Deep sits
// inside group G. Only One is listed, keyed by its symbol ID.
TEST_F(SymbolRenderingTest, MastersAreListedFromTheFirstPageThatHasAny) {
  EXPECT_TRUE(symbolsMasters().empty());
  auto second = document->documentData()->addPage("Symbols");
  auto master = add<MSSymbolMaster>(second, "One", {0, 0, 10, 10});
  auto inside = add<MSSymbolMaster>(add<sketch::MSLayerGroup>(second, "G"), "Deep", {0, 0, 10, 10});
  auto masters = symbolsMasters();
  ASSERT_EQ(masters.size(), 1u) << "top-level layers only";
  EXPECT_EQ(masters[master->symbolID()], master);
}

}  // namespace
}  // namespace zelto::test

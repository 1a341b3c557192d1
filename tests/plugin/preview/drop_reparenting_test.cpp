/*
 * Tests moving a draggable view out of its container by dragging it, then dropping it into another
 * container. The first drag step lifts the view into the window's root without moving it on
 * screen. The release then puts it in the container under the pointer that can hold it, or cancels
 * when that is the container it started in. MovingView records the change and cancel hooks, the
 * containers it was passed, and whether it reported a change under way inside the hook; it can
 * also throw from that hook. DropTargets records the keep or change previews the delegate hears as
 * the pointer moves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "plugin/preview/draggable_view.h"

namespace zelto {

using appkit::NSEvent;
using appkit::NSEventType;

// Records its container-change hooks; may raise inside the first.
class MovingView : public TDDraggableView {
  RT_CLASS(MovingView)
 public:
  using TDDraggableView::TDDraggableView;
  std::vector<std::string> hooks;
  // Raw pointers from the last change hook, compared with the fixture's containers through get().
  TDDraggableView* from = nullptr;
  TDDraggableView* to = nullptr;
  bool raiseInHook = false;
  // isChangingSuperview as read inside the hook. Tests expect true there and false once the drop
  // is over, even when the hook throws.
  bool changingInHook = false;
  void viewDidChangeSuperview(const std::shared_ptr<TDDraggableView>& f,
                              const std::shared_ptr<TDDraggableView>& t) override {
    hooks.push_back("change");
    from = f.get(), to = t.get();
    changingInHook = isChangingSuperview();
    // Throws only after recording, so the test can still check where V ended up and that no change
    // stays under way.
    if (raiseInHook) throw rt::Exception("hook failed");
  }
  void viewDidCancelSuperviewChange() override { hooks.push_back("cancel"); }
};
RT_DEFINE_CLASS(MovingView, TDDraggableView)

class DropTargets : public rt::Object, public TDDraggableViewDelegate {
  RT_CLASS(DropTargets)
 public:
  // Each entry holds the kind of preview and the container passed with it.
  std::vector<std::pair<std::string, TDDraggableView*>> heard;
  void uiViewWillChangeSuperviewOnDrop(TDDraggableView&, TDDraggableView& c) override { heard.push_back({"change", &c}); }
  void uiViewWillKeepSuperviewOnDrop(TDDraggableView&, TDDraggableView& c) override { heard.push_back({"keep", &c}); }
};
RT_DEFINE_CLASS(DropTargets, rt::Object, "uiView:willChangeSuperviewOnDrop:", "uiView:willKeepSuperviewOnDrop:")

// Root R (600 × 600) holds container C at (300, 300) holding the moved view
// V at (20, 20), its sibling W at (100, 20), a roomy container S at (50, 50)
// and a small one T at (400, 50).
class DropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = appkit::NSWindow::make({0, 0, 600, 600});
    root = std::make_shared<TDDraggableView>(gfx::Rect{0, 0, 600, 600});
    window->setContentView(root);
    c = add(root, {300, 300, 200, 200});
    s = add(root, {50, 50, 200, 200});
    t = add(root, {400, 50, 30, 30});
    // V at (20, 20) in C, which sits at (300, 300), covers root points (320, 320) to (360, 360),
    // so its centre is (340, 340).
    v = std::make_shared<MovingView>(gfx::Rect{20, 20, 40, 40});
    c->addSubview(v);
    w = add(c, {100, 20, 40, 40});
    // Only views with this flag set leave their container when dragged; the test where it is
    // cleared expects V to stay in C.
    v->allowDragToChangeSuperview = true;
    delegate = std::make_shared<DropTargets>();
    v->setDelegate(delegate);
    // A second after setup keeps the first press from counting with any earlier one.
    ns::RunLoop::main().advance(1);
  }
  void TearDown() override { ns::RunLoop::main().reset(); }

  static std::shared_ptr<TDDraggableView> add(const std::shared_ptr<appkit::NSView>& parent, gfx::Rect frame) {
    auto view = std::make_shared<TDDraggableView>(frame);
    parent->addSubview(view);
    return view;
  }
  void send(NSEventType type, gfx::Point at, appkit::NSEventModifierFlags flags = 0) {
    window->sendEvent(*NSEvent::mouseEvent(type, at, flags));
  }
  // Presses V's centre (340, 340), moves by each step, releases.
  gfx::Point drag(std::vector<gfx::Point> steps, bool release = true, gfx::Point at = {340, 340}) {
    send(NSEventType::LeftMouseDown, at, appkit::NSEventModifierFlagCommand);  // no snapping
    for (auto step : steps) {
      ns::RunLoop::main().advance(0.2);
      at = {at.x + step.x, at.y + step.y};
      send(NSEventType::LeftMouseDragged, at, appkit::NSEventModifierFlagCommand);
    }
    // With release false the press stays open, so a test can keep stepping and inspect the lifted
    // view.
    if (release) send(NSEventType::LeftMouseUp, at);
    return at;
  }


 public:
  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<TDDraggableView> root, c, s, t, w;
  std::shared_ptr<MovingView> v;
  std::shared_ptr<DropTargets> delegate;
};

TEST_F(DropTest, TheFirstStepLiftsTheViewIntoTheRootInPlace) {
  // One 10-point step lifts V from C into the root. Its C origin (20, 20) plus C's (300, 300) plus
  // the step gives (330, 320).
  gfx::Point at = drag({{10, 0}}, false);
  EXPECT_EQ(v->superview(), root);
  EXPECT_EQ(v->frame(), (gfx::Rect{330, 320, 40, 40}));
  // Later steps follow the pointer in the root's space.
  ns::RunLoop::main().advance(0.2);
  send(NSEventType::LeftMouseDragged, {at.x + 5, at.y});
  // Another 5 points in the root's space gives x 335.
  EXPECT_EQ(v->frame(), (gfx::Rect{335, 320, 40, 40}));
  send(NSEventType::LeftMouseUp, {at.x + 5, at.y});
}

TEST_F(DropTest, TheDropPicksTheContainerUnderThePointerThatCanHoldTheView) {
  struct Case {
    const char* name;
    gfx::Point by;
    std::function<void(DropTest&)> configure;
    std::string container;  // "C", "S", "R"
    gfx::Rect frame;        // in the new container
    std::vector<std::string> hooks;
  };
  // Each case moves the pointer by the given amount from (340, 340). A move of (−250, −250) puts V
  // at root (70, 70), which is (20, 20) in S at (50, 50). T is 30 × 30, smaller than V's 40, so V
  // stays in the root at (395, 45). A move of (30, 30) ends over C at (50, 50) in C, which cancels
  // instead of changing.
  std::vector<Case> cases = {
      {"a roomy sibling container", {-250, -250}, {}, "S", {20, 20, 40, 40}, {"change"}},
      {"a container smaller than the view", {75, -275}, {}, "R", {395, 45, 40, 40}, {"change"}},
      {"a transparent container", {-250, -250}, [](DropTest& d) { d.s->setAlphaValue(0); }, "R", {70, 70, 40, 40},
       {"change"}},
      {"a hidden container", {-250, -250}, [](DropTest& d) { d.s->setHidden(true); }, "R", {70, 70, 40, 40},
       {"change"}},
      {"a container refusing views", {-250, -250}, [](DropTest& d) { d.s->canContainViews = false; }, "R",
       {70, 70, 40, 40}, {"change"}},
      {"back over the container of the press", {30, 30}, {}, "C", {50, 50, 40, 40}, {"cancel"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case rebuilds the whole tree, and the TearDown call below resets the clock, so every
    // case starts from the same layout.
    SetUp();
    if (k.configure) k.configure(*this);
    drag({k.by});
    auto expected = k.container == "S" ? s : k.container == "C" ? c : root;
    EXPECT_EQ(v->superview(), expected);
    // The dropped view is the last subview of its new container, on top of its siblings.
    EXPECT_EQ(v->superview()->subviews().back(), v);  // on top
    EXPECT_EQ(v->frame(), k.frame);
    EXPECT_EQ(v->hooks, k.hooks);
    // Only a real change checks the hook's arguments: from C to the chosen container, with the
    // change reported as under way inside the hook.
    if (k.hooks == std::vector<std::string>{"change"}) {
      EXPECT_EQ(v->from, c.get());
      EXPECT_EQ(v->to, expected.get());
      EXPECT_TRUE(v->changingInHook);
    }
    EXPECT_FALSE(v->isChangingSuperview());
    TearDown();
  }
}

TEST_F(DropTest, NoReparentingWithoutLeaveForAResizeOrWithoutADrag) {
  struct Case {
    const char* name;
    std::function<void(DropTest&)> configure;
    gfx::Point pressAt;
    std::vector<gfx::Point> steps;
  };
  std::vector<Case> cases = {
      {"not allowed", [](DropTest& d) { d.v->allowDragToChangeSuperview = false; }, {340, 340}, {{-250, -250}}},
      {"a resize", {}, {322, 340}, {{-250, 0}}},
      {"a press without drag", {}, {340, 340}, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    if (k.configure) k.configure(*this);
    drag(k.steps, true, k.pressAt);
    EXPECT_EQ(v->superview(), c);
    EXPECT_TRUE(v->hooks.empty());
    TearDown();
  }
}

TEST_F(DropTest, TheDelegateHearsWhetherTheDropWouldKeepOrChangeTheContainer) {
  drag({{10, 0}, {-260, -250}, {250, 250}});
  using Heard = std::vector<std::pair<std::string, TDDraggableView*>>;
  // One preview per step: keep while over C, change while over S, and keep again once back over C.
  EXPECT_EQ(delegate->heard, (Heard{{"keep", c.get()}, {"change", s.get()}, {"keep", c.get()}}));
}

TEST_F(DropTest, SnappingAfterTheLiftComparesInTheRootsSpace) {
  // W's left edge is 100 in C, 400 in the root. The first step snaps V's
  // right edge from 97 to 100 while V is still in C; the second, in the
  // root, puts it at 398 unsnapped, 2 from W.
  send(NSEventType::LeftMouseDown, {340, 340});
  ns::RunLoop::main().advance(0.2);
  // A 37-point move takes V's right edge to 97 in C. Snapping to W's left edge makes it 100, so
  // V's left edge is 60 in C, or 360 once lifted into the root.
  send(NSEventType::LeftMouseDragged, {377, 340});
  EXPECT_EQ(v->superview(), root);
  EXPECT_EQ(v->frame(), (gfx::Rect{360, 320, 40, 40}));
  // The raw move of 38 would put V's left edge at 358 in the root; the frame stays at 360, right
  // edge on W's 400.
  send(NSEventType::LeftMouseDragged, {378, 340});
  EXPECT_EQ(v->frame(), (gfx::Rect{360, 320, 40, 40}));
  send(NSEventType::LeftMouseDragged, {390, 340});
  // At 390 the raw left edge is 370, and the frame follows it.
  EXPECT_EQ(v->frame(), (gfx::Rect{370, 320, 40, 40}));
  send(NSEventType::LeftMouseUp, {390, 340});
}

TEST_F(DropTest, AFailingHookLeavesNoChangeUnderWay) {
  v->raiseInHook = true;
  drag({{-250, -250}});
  // Although the hook throws, drag returns normally, V ends in S, and no superview change stays
  // under way.
  EXPECT_EQ(v->superview(), s);
  EXPECT_TRUE(v->changingInHook);
  EXPECT_FALSE(v->isChangingSuperview());
}

}  // namespace zelto

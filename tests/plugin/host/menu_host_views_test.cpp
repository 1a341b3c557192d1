/*
 * Checks the view searches the plug-in uses to find host views, and the popup overlay shown over
 * the current document's window. Marked and MarkedChild give the class search a base class and a
 * subclass, and child() builds small view trees. PopupTest opens a document and hides any popup
 * before and after each test, so no popup passes from one test to the next.
 */
#include "plugin/host/host_views.h"

#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/text_field.h"
#include "plugin/entry/tp_sketch.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto::test {
namespace {

// Two view classes for the class search, MarkedChild being a kind of Marked.
class Marked : public appkit::NSView {
  RT_CLASS(Marked)
};
RT_DEFINE_CLASS(Marked, appkit::NSView, "mark")
class MarkedChild : public Marked {
  RT_CLASS(MarkedChild)
};
RT_DEFINE_CLASS(MarkedChild, Marked, "mark")

std::shared_ptr<appkit::NSView> child(const std::shared_ptr<appkit::NSView>& parent, std::shared_ptr<appkit::NSView> view,
                                      const std::string& id) {
  // Tags the view and adds it as the parent's last subview, returning it so trees can nest.
  view->setIdentifier(id);
  parent->addSubview(view);
  return view;
}

// deep lies inside the first subview, so a depth-first walk reaches it before the second subview,
// an exact Marked; subclasses match too.
TEST(FindViewOfClass, RootFirstThenSubviewsDepthFirstInOrder) {
  auto root = std::make_shared<appkit::NSView>();
  auto first = child(root, std::make_shared<appkit::NSView>(), "first");
  auto deep = child(first, std::make_shared<MarkedChild>(), "deep");  // a kind of Marked, deeper but earlier
  child(root, std::make_shared<Marked>(), "second");
  EXPECT_EQ(findViewOfClass(&Marked::staticClass(), root), deep);
  EXPECT_EQ(findViewOfClass(&MarkedChild::staticClass(), root), deep);
  // The root itself is checked first.
  EXPECT_EQ(findViewOfClass(&appkit::NSView::staticClass(), root), root);
  EXPECT_EQ(findViewOfClass(&appkit::NSWindow::staticClass(), root), nullptr);
  // A null class or a null root gives null.
  EXPECT_EQ(findViewOfClass(nullptr, root), nullptr);  // a class the host lacks
  EXPECT_EQ(findViewOfClass(&Marked::staticClass(), nullptr), nullptr);
}

// The title must match exactly, case included, in the same depth-first order: the Fit button
// inside box comes before the one added to root later.
TEST(FindButtonWithTitle, TheFirstButtonWithExactlyThatTitle) {
  auto root = std::make_shared<appkit::NSView>();
  auto box = child(root, std::make_shared<appkit::NSView>(), "box");
  auto other = appkit::NSButton::buttonWithTitle("Resize");
  box->addSubview(other);
  auto first = appkit::NSButton::buttonWithTitle("Fit");
  box->addSubview(first);
  root->addSubview(appkit::NSButton::buttonWithTitle("Fit"));
  root->addSubview(appkit::NSTextField::labelWithString("Fit Content"));
  EXPECT_EQ(findButtonWithTitle("Fit", root), first);
  EXPECT_EQ(findButtonWithTitle("Resize", root), other);
  EXPECT_EQ(findButtonWithTitle("fit", root), nullptr);
  EXPECT_EQ(findButtonWithTitle("Fit Content", root), nullptr);  // a label, not a button
  EXPECT_EQ(findButtonWithTitle("Fit", nullptr), nullptr);
}

class PopupTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    hidePopup();
    document = openDocument();
    content = document->window()->contentView();
  }
  void TearDown() override {
    hidePopup();
    HostTest::TearDown();
  }
  // Shown means attached directly to the window's content view.
  bool isShown(const std::shared_ptr<TPPopupView>& popup) const { return popup && popup->superview() == content; }

  std::shared_ptr<sketch::MSDocument> document;
  std::shared_ptr<appkit::NSView> content;
};

TEST_F(PopupTest, APopupCoversTheWindowWithItsMessageCentredAndGoesAfterItsDelay) {
  struct Case {
    double delay;
    double staysFor;
  };
  // -1 selects the one-argument overload; a delay of 0 also falls back to kPopupDefaultDelay,
  // while 3 keeps the popup for 3.
  for (const auto& c : {Case{-1, kPopupDefaultDelay}, Case{0, kPopupDefaultDelay}, Case{3, 3}}) {
    if (c.delay < 0)
      showPopupWithText("Please Select an Artboard to Add Breakpoints");
    else
      showPopupWithText("Saved", c.delay);
    auto popup = shownPopup();
    ASSERT_TRUE(isShown(popup)) << c.delay << ::testing::PrintToString(logLines());
    EXPECT_EQ(content->subviews().back(), popup);  // above everything else
    EXPECT_EQ(popup->frame(), content->bounds());
    ASSERT_TRUE(popup->layer());
    EXPECT_EQ(popup->layer()->backgroundColor, (gfx::Color{0, 0, 0, 0.5}));
    auto field = popup->label();
    EXPECT_EQ(field->stringValue(), popup->text());
    EXPECT_EQ(field->font().pointSize, 23);
    EXPECT_EQ(field->textColor(), appkit::NSColor::whiteColor());
    EXPECT_FALSE(field->isBezeled() || field->drawsBackground() || field->isEditable() || field->isSelectable());
    EXPECT_GT(field->frame().width, 0);
    gfx::Rect label = popup->label()->frame();
    // The label's centre lies on the popup's centre on both axes.
    EXPECT_DOUBLE_EQ(label.x + label.width / 2, popup->frame().width / 2);
    EXPECT_DOUBLE_EQ(label.y + label.height / 2, popup->frame().height / 2);
    // Still shown 0.01 before its delay ends, gone right at it.
    ns::RunLoop::main().advance(c.staysFor - 0.01);
    EXPECT_TRUE(isShown(popup)) << c.delay;
    ns::RunLoop::main().advance(0.01);
    EXPECT_FALSE(isShown(popup)) << c.delay;
    hidePopup();
  }
}

// The second popup takes the first's place; the first's removal, due at 0 + 3 = 3, leaves the
// second, due at 2 + 5 = 7.
TEST_F(PopupTest, ANewPopupReplacesTheShownOneAndAClickHidesIt) {
  showPopupWithText("First", 3);
  auto first = shownPopup();
  ns::RunLoop::main().advance(2);
  showPopupWithText("Second", 5);
  auto second = shownPopup();
  EXPECT_FALSE(isShown(first));
  ASSERT_TRUE(isShown(second));
  EXPECT_EQ(second->text(), "Second");
  // The first popup's removal, due now, takes only the first.
  ns::RunLoop::main().advance(1);
  EXPECT_TRUE(isShown(second));
  // A click anywhere on the overlay, delivered through the window.
  auto click = appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, {5, 5});
  document->window()->sendEvent(*click);
  EXPECT_FALSE(isShown(second));
  EXPECT_FALSE(shownPopup());
}

// With the document closed and the cached current document dropped, the popup is made but attached
// to nothing, and nothing is logged.
TEST_F(PopupTest, WithoutADocumentWindowThePopupIsMadeButShownNowhere) {
  sketch::DocumentController::shared().closeDocument(document);
  TPSketch::clearCachedCurrentDocument();
  showPopupWithText("Nowhere");
  ASSERT_TRUE(shownPopup());
  EXPECT_FALSE(shownPopup()->superview());
  EXPECT_TRUE(logLines().empty());
}

}  // namespace
}  // namespace zelto::test

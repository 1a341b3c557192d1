// The hover button and the link line that the component-action overlay is
// built from.
#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/attributed_string.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/window.h"
#include "platform/graphics/bitmap.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/ui/create_link_button.h"
#include "plugin/ui/link_line_view.h"

namespace zelto {
namespace {

// Records each hover callback together with the button's background as it stands during the call,
// so the expected strings show whether the colour had already switched when the delegate heard of
// it.
class LinkViewsHoverLog : public TPCreateLinkButtonDelegate {
 public:
  std::vector<std::string> calls;
  void mouseEnteredToButton(TPCreateLinkButton& b) override { calls.push_back("enter " + bgOf(b)); }
  void mouseExitedFromButton(TPCreateLinkButton& b) override { calls.push_back("exit " + bgOf(b)); }
  // Only white, the hovered colour these tests set, reads as "hovered"; any other background, none
  // included, reads as "plain".
  static std::string bgOf(TPCreateLinkButton& b) {
    return b.layer()->backgroundColor == gfx::Color::white() ? "hovered" : "plain";
  }
};

class LinkViewsTest : public ::testing::Test {
 protected:
  // Shared plugin state is reset before each test builds its own 400×300 window, whose content
  // view fills it and receives the views under test.
  void SetUp() override {
    resetPluginStateForTesting();
    window = appkit::NSWindow::make({0, 0, 400, 300});
    window->setContentView(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 400, 300}));
    window->makeKeyAndOrderFront();
  }
  // Synthesized mouse-moved events go through the window in window coordinates; these tests drive
  // hover and tracking this way only.
  void move(gfx::Point at) { window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::MouseMoved, at)); }
  std::shared_ptr<appkit::NSWindow> window;
};

TEST_F(LinkViewsTest, TheButtonHoversOverTheAreaItWasSetUpWith) {
  auto button = TPCreateLinkButton::make({0, 0, 100, 30});
  window->contentView()->addSubview(button);
  auto log = std::make_shared<LinkViewsHoverLog>();
  button->setDelegate(log);
  button->setHoveredColored(gfx::Color::white());
  button->setNonHoveredColored(gfx::Color::black());
  button->setTitle("Go");
  // The title is drawn in the hovered colour even before any hover.
  EXPECT_EQ(button->attributedTitle()->attributesAtIndex(0).foregroundColor, gfx::Color::white());
  EXPECT_EQ(button->layer()->cornerRadius, 5);
  EXPECT_TRUE(button->layer()->masksToBounds);
  // Resizing after creation leaves the hover area at the 100×30 rectangle given to make, as the
  // next moves show.
  button->setFrameSize({300, 30});
  move({150, 15});  // inside the new size only
  EXPECT_TRUE(log->calls.empty());
  move({50, 15});
  move({250, 15});
  // x = 50 is inside that original area and x = 250 outside it: one enter and one exit, each
  // seeing the already-updated background.
  EXPECT_EQ(log->calls, (std::vector<std::string>{"enter hovered", "exit plain"}));
}

TEST_F(LinkViewsTest, TheLineFollowsTheMouseOutsideTheOriginFrameAndLetsClicksThrough) {
  auto line = std::make_shared<TPLinkLineView>(gfx::Rect{0, 0, 200, 200});
  window->contentView()->addSubview(line);
  line->setLineOriginFrame({20, 20, 20, 20});
  line->setLineOrigin({30, 30});
  line->setRoundedBorderColor(gfx::Color::black());
  line->setRoundedFillColor(gfx::Color::clear());
  line->updateTrackingArea();
  // Clicks pass through the view: hit-testing returns null even inside its origin frame.
  EXPECT_EQ(line->hitTest({30, 30}), nullptr);
  auto alphaAt = [&](gfx::Point p) {
    // Bitmap rows count down from the top while view points count up, so y is flipped: (90, 90)
    // reads row 110.
    return line->renderToBitmap().pixel(static_cast<int>(p.x), static_cast<int>(200 - p.y)).alpha;
  };
  EXPECT_EQ(alphaAt({90, 90}), 0);  // nothing before the mouse moved
  move({150, 150});
  EXPECT_EQ(line->mouseLocation(), (gfx::Point{150, 150}));
  // (90, 90) is midway between the origin (30, 30) and the mouse at (150, 150), and is inked only
  // after the move.
  EXPECT_GT(alphaAt({90, 90}), 0);
  EXPECT_EQ(alphaAt({30, 30}), 0);  // cut out of the origin frame
}

}  // namespace
}  // namespace zelto

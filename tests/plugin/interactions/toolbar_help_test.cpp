// The toolbar's help popup and the first-use help tip that opens it by
// itself on the first three openings of the editor.
#include "plugin/interactions/toolbar_help.h"

#include "platform/appkit/control.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/workspace.h"
#include "platform/sketch/application.h"
#include "plugin/foundation/config.h"
#include "tests/plugin/interactions/toolbar_fixture.h"

namespace zelto {
namespace {

class ToolbarHelpTest : public ToolbarEditorTest {
 protected:
  // How many times the tip has been shown, as stored in user defaults under the toolbar's key.
  static std::int64_t tipCount() {
    return ns::UserDefaults::standard().integerForKey(TPInteractionsToolbar::kHelpTipKey);
  }
  static std::shared_ptr<TPToolbarHelpPopup> popupOf(const std::shared_ptr<appkit::NSPopover>& popover) {
    // Null when no popover is given; the cast also yields null when the content view is not a help
    // popup.
    return popover ? std::dynamic_pointer_cast<TPToolbarHelpPopup>(popover->contentViewController()->view()) : nullptr;
  }
  static std::shared_ptr<appkit::NSButton> buttonWithAction(const appkit::NSView& popup, const std::string& action) {
    // Looks only at direct subviews, matching each button by its action selector string.
    for (const auto& view : popup.subviews())
      if (auto button = std::dynamic_pointer_cast<appkit::NSButton>(view); button && button->action() == action)
        return button;
    return nullptr;
  }
};

TEST_F(ToolbarHelpTest, TheTipShowsFiveSecondsAfterOpeningOnTheFirstThreeOpeningsOnly) {
  struct Case {
    std::int64_t stored;
    bool shown;
    std::int64_t after;
  };
  // Each case is stored count, whether the tip appears, and the count afterwards: 0 gives shown
  // and 1, 2 gives shown and 3, while 3 and 7 show nothing and stay as they were.
  for (const auto& c : {Case{0, true, 1}, Case{2, true, 3}, Case{3, false, 3}, Case{7, false, 7}}) {
    SCOPED_TRACE(c.stored);
    ns::UserDefaults::standard().setObject(TPInteractionsToolbar::kHelpTipKey, rt::Value(c.stored));
    auto controller = open(1);
    // Drops the events sent while opening, so only the tip's own event is compared later.
    newEvents();
    // open already ran one second, so this reaches 4.5 s, still before the tip's five.
    ns::RunLoop::main().advance(3.5);
    EXPECT_TRUE(appkit::NSPopover::shownPopovers().empty());  // not before 5 s
    // Now 5.5 s, past the moment the tip is due.
    ns::RunLoop::main().advance(1);
    EXPECT_EQ(tipCount(), c.after);
    auto shown = appkit::NSPopover::shownPopovers();
    ASSERT_EQ(shown.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      auto popover = shown.front();
      auto help = item(*toolbarOf(controller), "help");
      // The tip is anchored on the help item's own view and its bounds, and opens toward the top
      // edge.
      EXPECT_EQ(popover->positioningView(), help->view());
      EXPECT_EQ(popover->positioningRect(), help->view()->bounds());
      EXPECT_EQ(popover->preferredEdge(), appkit::NSRectEdge::MaxY);
      EXPECT_EQ(popover->behavior(), appkit::NSPopoverBehavior::Transient);
      EXPECT_EQ(popupOf(popover)->parent.lock(), popover);
      EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Help-Tip.Presented"}));
    }
    controller->donePressed(nullptr);
    // Closing the editor and forgetting popovers between cases lets the next case start with
    // nothing shown.
    appkit::NSPopover::forgetShownPopovers();
  }
}

TEST_F(ToolbarHelpTest, ClosingBeforeTheTipShowsNothingAndDoesNotCount) {
  auto controller = open(1);
  // Closed at one second, four seconds before the tip was due.
  controller->donePressed(nullptr);
  ns::RunLoop::main().advance(10);
  EXPECT_TRUE(appkit::NSPopover::shownPopovers().empty());
  EXPECT_EQ(tipCount(), 0);
}

TEST_F(ToolbarHelpTest, TheHelpItemShowsThePopupAnyTimeAndLeavesTheCounterAlone) {
  // Three showings are already counted, so no tip adds to the popovers counted below.
  ns::UserDefaults::standard().setObject(TPInteractionsToolbar::kHelpTipKey, rt::Value(3));
  auto controller = open(0);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar);
  newEvents();
  // The item's own view is a button that presses it too.
  auto button = std::dynamic_pointer_cast<appkit::NSButton>(item(*toolbar, "help")->view());
  ASSERT_TRUE(button);
  button->performClick(nullptr);
  EXPECT_EQ(appkit::NSPopover::shownPopovers().size(), 1u);
  press(*toolbar, "help");
  EXPECT_EQ(appkit::NSPopover::shownPopovers().size(), 2u);  // a new popover each time
  EXPECT_EQ(tipCount(), 3);
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Top-Bar.Help",
                                                   "Prototype.Interaction.Top-Bar.Help"}));
}

TEST_F(ToolbarHelpTest, TheLinksOpenTheirPagesAndTheTutorialWhileThePopoverStaysOpen) {
  // The video link is built from these settings, which are read again only after config::reload.
  setenv("ZELTO_HELP_VIDEO_SITE_URL", "http://127.0.0.1:9/video", 1);
  setenv("ZELTO_HELP_VIDEO_ID", "intro one", 1);
  setenv("ZELTO_HELP_VIDEO_PLAYLIST", "basics", 1);
  config::reload();
  std::vector<std::string> openedFiles;
  // Stands in for the host opening a file, so the tutorial press records its path instead of
  // opening a document.
  ns::Workspace::shared().registerApplication("Sketch", [&](const std::string& path) {
    openedFiles.push_back(path);
    return true;
  });
  auto controller = open(1);
  auto popover = TPToolbarHelpPopup::showPopupForView(item(*toolbarOf(controller), "help")->view());
  auto popup = popupOf(popover);
  ASSERT_TRUE(popup);
  newEvents();
  // Emptied so the two link openings are the only entries compared below.
  launched.clear();
  for (const char* action : {"youtubePressed:", "sketchPressed:", "docsPressed:"}) {
    auto button = buttonWithAction(*popup, action);
    ASSERT_TRUE(button) << action;
    button->performClick(nullptr);
    EXPECT_TRUE(popover->isShown()) << action;
  }
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Help-Tip.Youtube",
                                                   "Prototype.Interaction.Help-Tip.Tutorial",
                                                   "Prototype.Interaction.Help-Tip.Docs"}));
  ASSERT_EQ(launched.size(), 2u);
  // The id's space is percent-encoded, and the playlist and an index of 1 follow the site address
  // from the setting.
  EXPECT_EQ(launched[0].back(), "http://127.0.0.1:9/video/watch?v=intro%20one&list=basics&index=1");
  // The expected docs address shares the scheme, host and port of the video site setting.
  EXPECT_EQ(launched[1].back(), "http://127.0.0.1:9/docs/latest/timeline");
  ASSERT_EQ(openedFiles.size(), 1u);
  EXPECT_EQ(openedFiles[0], ns::Bundle::pluginBundle().pathForResource("TimelineTutorial2.0", "sketch"));

  // Only the dismiss button closes the popover; each link button above left it shown.
  buttonWithAction(*popup, "dismiss")->performClick(nullptr);
  EXPECT_FALSE(popover->isShown());
  for (const char* name : {"ZELTO_HELP_VIDEO_SITE_URL", "ZELTO_HELP_VIDEO_ID", "ZELTO_HELP_VIDEO_PLAYLIST"})
    unsetenv(name);
  config::reload();
  sketch::Application::shared().launch("99.0");  // the host opens its own files again
}

TEST_F(ToolbarHelpTest, TheTutorialOpensInTheHostAsANewDocument) {
  auto before = sketch::DocumentController::shared().documents().size();
  // A fresh popup that was never shown is enough to press the tutorial. With no handler
  // registered, the host opens the file as a new document.
  std::make_shared<TPToolbarHelpPopup>()->sketchPressed(nullptr);
  ASSERT_EQ(sketch::DocumentController::shared().documents().size(), before + 1);
  auto tutorial = sketch::DocumentController::shared().documents().back();
  EXPECT_FALSE(tutorial->currentPage()->layers().empty());
}

TEST_F(ToolbarHelpTest, NoPopupWithoutAViewToPointAt) {
  EXPECT_FALSE(TPToolbarHelpPopup::showPopupForView(nullptr));
  EXPECT_TRUE(appkit::NSPopover::shownPopovers().empty());
}

}  // namespace
}  // namespace zelto

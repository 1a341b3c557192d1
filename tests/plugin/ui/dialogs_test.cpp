// Dialog base buttons, alerts shown as sheets, the full-window loader and
// the click-through progress HUD.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/appkit/animation.h"
#include "platform/appkit/control.h"
#include "platform/appkit/drawing.h"
#include "platform/appkit/event.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/view_controller.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/text.h"
#include "platform/runtime/exception.h"
#include "plugin/ui/alert.h"
#include "plugin/ui/dialog_controller.h"
#include "plugin/ui/full_screen_loader.h"
#include "plugin/ui/progress_hud.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto {
namespace {

using appkit::NSView;
using appkit::NSViewController;
using appkit::NSWindow;

class DialogsTest : public test::HostTest {
 protected:
  // Runs the base setup before making the window, then gives the presenter an 800x600 view and
  // makes it the window's content view controller, so sheets presented from `presenter` attach to
  // `window` and the content view spans 0..800 by 0..600, which the centre checks below rely on.
  void SetUp() override {
    HostTest::SetUp();
    window = NSWindow::make({0, 0, 800, 600});
    presenter = std::make_shared<NSViewController>();
    presenter->setView(std::make_shared<NSView>(gfx::Rect{0, 0, 800, 600}));
    window->setContentViewController(presenter);
  }
  void TearDown() override {
    // Resets the shared animation context before the base teardown, so fades left running by one
    // test are not counted by `runningAnimations()` in the next.
    appkit::NSAnimationContext::reset();
    HostTest::TearDown();
  }

  // Substring search over every captured log line. It returns false when nothing was logged, and
  // tests use it to show that a raised exception was logged rather than propagated.
  bool anyLogLineHas(const std::string& text) const {
    for (const auto& line : logLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::shared_ptr<NSWindow> window;
  std::shared_ptr<NSViewController> presenter;
};

// ---- TDDialogController ----

TEST_F(DialogsTest, PerformButtonsRunTheirBlockOnlyAndCancelClosesTheDialog) {
  // One row per button action: the selector the button sends, whether a block is installed for it,
  // and whether the click should close the dialog.
  struct Case {
    const char* action;
    bool withBlock;
    bool closes;
  };
  // Each of the four actions is tried with and without a block. Only `cancelButtonClicked:` closes
  // the dialog, and it does so whether or not a block is set.
  const Case cases[] = {
      {"performButtonClicked:", true, false},       {"performButtonClicked:", false, false},
      {"leftPerformButtonClicked:", true, false},   {"leftPerformButtonClicked:", false, false},
      {"seconderyLeftButtonClicked:", true, false}, {"seconderyLeftButtonClicked:", false, false},
      {"cancelButtonClicked:", true, true},         {"cancelButtonClicked:", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + (c.withBlock ? " with a block" : " without a block"));
    // A fresh dialog for every case, so a block or sheet from the previous case cannot affect this
    // one.
    auto dialog = std::make_shared<TDDialogController>();
    int runs = 0;
    bool presentedWhileRunning = false;
    // Captures `dialog` by reference and records, at the moment it runs, whether the dialog is
    // still presented. That is how the ordering of the cancel block against the dismissal is
    // observed.
    TDDialogController::Block block = [&] {
      ++runs;
      presentedWhileRunning = dialog->presentingViewController() != nullptr;
    };
    // The block goes only to the setter that matches this case's action, so a run count of 1
    // proves the click reached that action's own block.
    if (c.withBlock) {
      std::string action = c.action;
      if (action == "performButtonClicked:") dialog->setPerformBlock(block);
      if (action == "leftPerformButtonClicked:") dialog->setLeftPerformBlock(block);
      if (action == "seconderyLeftButtonClicked:") dialog->setSeconderyLeftPerformBlock(block);
      if (action == "cancelButtonClicked:") dialog->setCancelBlock(block);
    }
    // Presenting as a sheet from the content view controller attaches it to `window`. The
    // assertion makes the later `attachedSheet() == nullptr` checks mean a real dismissal.
    presenter->presentViewControllerAsSheet(dialog);
    ASSERT_NE(window->attachedSheet(), nullptr);

    // As the dialog's nib wires it: a button whose target is the controller.
    auto button = appkit::NSButton::buttonWithTitle("Go", dialog, c.action);
    dialog->view()->addSubview(button);
    // `performClick` sends the action to the dialog as the button's target, which is the same path
    // a real click takes.
    button->performClick(nullptr);

    EXPECT_EQ(runs, c.withBlock ? 1 : 0);
    EXPECT_EQ(presentedWhileRunning, c.withBlock);  // the cancel block runs before the dismissal
    EXPECT_EQ(dialog->presentingViewController() == nullptr, c.closes);
    EXPECT_EQ(window->attachedSheet() == nullptr, c.closes);
    // Cases that leave the dialog open dismiss it by hand, so the next case's sheet is the only
    // one attached to the window.
    if (!c.closes) presenter->dismissViewController(dialog);
  }
}

// ---- TPAlert ----

TEST_F(DialogsTest, AlertShowsItsTextsAndReportsWhichButtonClosedIt) {
  // Optional action and cancel titles, which button to press, and the expected cancel title and
  // completion argument.
  struct Case {
    const char* name;
    std::optional<std::string> action;
    std::optional<std::string> cancel;
    bool pressAction;
    const char* expectedCancelTitle;
    bool expectedCancelled;
  };
  // With no cancel title the button reads "Cancel". Pressing the action button reports false, and
  // pressing cancel reports true.
  const Case cases[] = {
      {"no action, default cancel", std::nullopt, std::nullopt, false, "Cancel", true},
      {"no action, own cancel title", std::nullopt, "Not Now", false, "Not Now", true},
      {"action pressed", "Delete", std::nullopt, true, "Cancel", false},
      {"action shown, cancel pressed", "Delete", "Keep", false, "Keep", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Collects every completion argument, so a second call would show up as an extra element
    // rather than overwriting a flag.
    std::vector<bool> calls;
    bool sheetGoneWhenCalled = false;
    // The message is `std::nullopt`, so the message label is expected to be empty.
    auto alert = TPAlert::showAlertWithTitle("Delete the screen?", std::nullopt, c.action, c.cancel, presenter,
                                             [&](bool cancelled) {
                                               calls.push_back(cancelled);
                                               sheetGoneWhenCalled = window->attachedSheet() == nullptr;
                                             });
    ASSERT_NE(alert, nullptr);
    // The alert's own sheet window is the one attached to the presenter's window.
    ASSERT_EQ(window->attachedSheet(), alert->sheetWindow());
    EXPECT_EQ(alert->titleLabel()->stringValue(), "Delete the screen?");
    EXPECT_EQ(alert->messageLabel()->stringValue(), "");
    EXPECT_EQ(alert->cancelButton()->title(), c.expectedCancelTitle);
    // The action button is hidden exactly when no action title is given, and its title is then "".
    EXPECT_EQ(alert->actionButton()->isHidden(), !c.action.has_value());
    EXPECT_EQ(alert->actionButton()->title(), c.action.value_or(""));

    auto pressed = c.pressAction ? alert->actionButton() : alert->cancelButton();
    pressed->performClick(nullptr);
    pressed->performClick(nullptr);  // a second press reaches a closed alert

    // A single element: the second click on the closed alert did not call the completion again.
    EXPECT_EQ(calls, std::vector<bool>{c.expectedCancelled});
    // The completion ran only after the sheet had already been removed from the window.
    EXPECT_TRUE(sheetGoneWhenCalled);
    // After its one call, the alert no longer holds a completion.
    EXPECT_EQ(alert->completion(), nullptr);
  }
}

TEST_F(DialogsTest, ErrorAlertOffersDismissOnlyAndAnswersNothingWhenShowingFails) {
  // The message is the second argument and the title the third, as the label checks below show.
  auto alert = TPAlert::showErrorInVC(presenter, "The export failed.", "Export");
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->titleLabel()->stringValue(), "Export");
  EXPECT_EQ(alert->messageLabel()->stringValue(), "The export failed.");
  EXPECT_EQ(alert->cancelButton()->title(), "Dismiss");
  EXPECT_TRUE(alert->actionButton()->isHidden());
  // Pressing "Dismiss" takes the sheet off the window.
  alert->cancelButton()->performClick(nullptr);
  EXPECT_EQ(window->attachedSheet(), nullptr);

  // A presenter whose view cannot load: the failure is logged, not raised.
  struct BrokenPresenter : NSViewController {
    void loadView() override { throw rt::Exception("NSInternalInconsistencyException", "no view"); }
  };
  // The exception does not reach the caller; `showErrorInVC` returns nullptr instead.
  EXPECT_EQ(TPAlert::showErrorInVC(std::make_shared<BrokenPresenter>(), "m", "t"), nullptr);
  // The log line names the class method, and a second line carries the exception's reason.
  EXPECT_TRUE(anyLogLineHas("+[TPAlert showErrorInVC:message:title:]"));
  EXPECT_TRUE(anyLogLineHas("Exception: no view"));
}

TEST_F(DialogsTest, AlertCompletionThatRaisesIsLoggedAndNeverRunsTwice) {
  int calls = 0;
  // A completion that throws on every call.
  auto alert = TPAlert::showAlertWithTitle("T", "M", "Go", std::nullopt, presenter, [&](bool) {
    ++calls;
    throw rt::Exception("boom");
  });
  // The action press runs the throwing completion. The following cancel press must not run it
  // again, even though the first run ended in an exception.
  alert->actionPressed(nullptr);
  alert->cancelPressed(nullptr);
  EXPECT_EQ(calls, 1);
  // The sheet is gone despite the exception, and the log names the method whose completion raised.
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_TRUE(anyLogLineHas("-[TPAlert actionPressed:]"));
}

// ---- TPFullScreenLoader ----

std::vector<std::shared_ptr<TPFullScreenLoader>> loadersIn(const NSView& view) {
  std::vector<std::shared_ptr<TPFullScreenLoader>> out;
  for (const auto& v : view.subviews())
    if (auto loader = std::dynamic_pointer_cast<TPFullScreenLoader>(v)) out.push_back(loader);
  return out;
}

TEST_F(DialogsTest, LoaderCoversTheWindowFadesInAndShowsOnce) {
  auto content = window->contentView();
  // An ordinary subview added first, so the "topmost" check below shows the loader went on top of
  // existing content.
  content->addSubview(std::make_shared<NSView>(gfx::Rect{10, 10, 50, 50}));
  // Two add calls, the second for the timeline variant. Only one loader results, and it keeps the
  // first call's title, so a second add on a window that already has a loader adds nothing.
  TPFullScreenLoader::addLoaderToWindow(window, "Loading component");
  TPFullScreenLoader::addTimelineLoaderToWindow(window, "Recording");

  auto loaders = loadersIn(*content);
  ASSERT_EQ(loaders.size(), 1u);
  auto loader = loaders[0];
  // The last subview is drawn on top of the others.
  EXPECT_EQ(content->subviews().back(), loader);  // topmost
  EXPECT_EQ(loader->frame(), content->bounds());
  EXPECT_EQ(loader->tag(), 32987362);
  EXPECT_EQ(loader->titleLabel()->stringValue(), "Loading component");
  EXPECT_EQ(TPFullScreenLoader::loaderForWindow(window), loader);
  EXPECT_TRUE(loader->progressIndicator()->isAnimating());

  // The loader starts fully transparent. At 0.25 s it is partly visible, and by 0.55 s it is
  // opaque, so the fade-in ends at or before 0.55 s.
  EXPECT_DOUBLE_EQ(loader->alphaValue(), 0);
  ns::RunLoop::main().advance(0.25);
  EXPECT_GT(loader->alphaValue(), 0.2);
  EXPECT_LT(loader->alphaValue(), 0.8);
  ns::RunLoop::main().advance(0.3);
  EXPECT_DOUBLE_EQ(loader->alphaValue(), 1);

  // The logo shows, centred over the title, in the window's pixels.
  gfx::Rect logo = loader->logoImage()->convertRectToView(loader->logoImage()->bounds(), nullptr);
  EXPECT_NEAR(logo.midX(), 400, 1);
  gfx::Bitmap shot = window->snapshot(1);
  // `snapshot(1)` maps one point to one pixel. The row is taken as 600 minus the logo's midY to
  // turn the window's y into a bitmap row, and the pixel sits 6 px into the logo.
  gfx::Color mark = shot.pixel(static_cast<int>(logo.x) + 6, 600 - static_cast<int>(logo.midY()));
  EXPECT_GT(mark.blue, 0.8);
  EXPECT_LT(mark.red, 0.4);
}

TEST_F(DialogsTest, RemovingFadesTheLoaderOutOnceAndThenTakesItAway) {
  // With no loader present, and with a nullptr window, removal does nothing and adds nothing.
  TPFullScreenLoader::removeLoaderForWindow(window);  // none yet: nothing happens
  TPFullScreenLoader::removeLoaderForWindow(nullptr);
  EXPECT_TRUE(window->contentView()->subviews().empty());

  TPFullScreenLoader::addLoaderToWindow(window, "Loading");
  // One second is past the fade-in, so the loader is fully shown before removal.
  ns::RunLoop::main().advance(1);
  auto loader = TPFullScreenLoader::loaderForWindow(window);
  ASSERT_NE(loader, nullptr);

  TPFullScreenLoader::removeLoaderForWindow(window);
  // The window's loader reference is cleared at once, even though the view stays on screen while
  // it fades.
  EXPECT_EQ(TPFullScreenLoader::loaderForWindow(window), nullptr);
  std::size_t fading = appkit::NSAnimationContext::runningAnimations();
  EXPECT_EQ(fading, 3u);  // the loader, its title and its logo
  // A second removal and a direct `dismiss()` while fading start no further animations.
  TPFullScreenLoader::removeLoaderForWindow(window);
  loader->dismiss();
  EXPECT_EQ(appkit::NSAnimationContext::runningAnimations(), fading);

  // At 0.15 s the loader is still attached and partly transparent. By 0.35 s it has been removed
  // at alpha 0, so the fade-out ends between the two.
  ns::RunLoop::main().advance(0.15);
  EXPECT_EQ(loader->superview(), window->contentView());  // still fading
  EXPECT_LT(loader->alphaValue(), 1);
  EXPECT_LT(loader->titleLabel()->alphaValue(), 1);
  ns::RunLoop::main().advance(0.2);
  EXPECT_EQ(loader->superview(), nullptr);
  EXPECT_DOUBLE_EQ(loader->alphaValue(), 0);
}

// A fading loader must not keep the next one from showing.
TEST_F(DialogsTest, LoaderAddedDuringTheFadeOutOfThePreviousOneShows) {
  TPFullScreenLoader::addLoaderToWindow(window, "First");
  ns::RunLoop::main().advance(1);
  auto first = TPFullScreenLoader::loaderForWindow(window);
  TPFullScreenLoader::removeLoaderForWindow(window);
  // 0.1 s into the first loader's fade-out, so it is still in the view tree when the second loader
  // is added.
  ns::RunLoop::main().advance(0.1);

  TPFullScreenLoader::addLoaderToWindow(window, "Second");
  auto second = TPFullScreenLoader::loaderForWindow(window);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->titleLabel()->stringValue(), "Second");
  // A tag lookup on the content view finds the new loader, not the fading one.
  EXPECT_EQ(window->contentView()->viewWithTag(TPFullScreenLoader::kLoaderTag), second);

  ns::RunLoop::main().advance(1);
  // Once the first fade ends, only the second loader remains, and it stays the window's loader at
  // full alpha.
  EXPECT_EQ(loadersIn(*window->contentView()), std::vector<std::shared_ptr<TPFullScreenLoader>>{second});
  EXPECT_EQ(TPFullScreenLoader::loaderForWindow(window), second);
  EXPECT_DOUBLE_EQ(second->alphaValue(), 1);
}

TEST_F(DialogsTest, LoaderWithoutAWindowDoesNothing) {
  // A nullptr window makes the add a no-op and the lookup return nullptr.
  TPFullScreenLoader::addLoaderToWindow(nullptr, "Loading");
  EXPECT_EQ(TPFullScreenLoader::loaderForWindow(nullptr), nullptr);
  // This loader is never added to the content view, yet `loaderForWindow` returns it after
  // `setLoader`. The lookup goes through what `setLoader` stores, not through the subviews.
  auto loader = std::make_shared<TPFullScreenLoader>();
  TPFullScreenLoader::setLoader(loader, nullptr);
  TPFullScreenLoader::setLoader(loader, window);
  EXPECT_EQ(TPFullScreenLoader::loaderForWindow(window), loader);
  // Setting a nullptr loader clears the window's entry.
  TPFullScreenLoader::setLoader(nullptr, window);
  EXPECT_EQ(TPFullScreenLoader::loaderForWindow(window), nullptr);
}

// ---- TPProgressHUD ----

class ClickCountingView : public NSView {
 public:
  using NSView::NSView;
  // Counts mouse-down events that reach this view.
  void mouseDown(appkit::NSEvent&) override { ++downs; }
  int downs = 0;
};

TEST_F(DialogsTest, ClicksPassThroughTheProgressHUDToTheViewBelow) {
  auto below = std::make_shared<ClickCountingView>(gfx::Rect{0, 0, 800, 600});
  window->contentView()->addSubview(below);
  // Uses the `TPProgressHUD` type through the templated `showHUDAddedTo`.
  auto hud = ProgressHUDView::showHUDAddedTo<TPProgressHUD>(window->contentView());
  hud->setMode(ProgressHUDView::Mode::Text);
  hud->setLabelText("Copied");
  // The HUD's box in window coordinates, so the first click below lands on the box itself.
  gfx::Rect box = hud->convertRectToView(hud->boxRect(), nullptr);

  // One click at the box centre and one at (20, 20), away from the box. Both must reach the view
  // below.
  for (gfx::Point p : {gfx::Point{box.midX(), box.midY()}, gfx::Point{20, 20}}) {
    window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, p));
    window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseUp, p));
  }
  EXPECT_EQ(below->downs, 2);

  // The plain HUD, by contrast, takes the click.
  auto plain = ProgressHUDView::showHUDAddedTo(window->contentView());
  window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, {20, 20}));
  EXPECT_EQ(below->downs, 2);
}

TEST_F(DialogsTest, TextHUDSitsBelowTheCentreAndGoesAwayAfterItsDelay) {
  auto content = window->contentView();
  auto hud = ProgressHUDView::showHUDAddedTo<TPProgressHUD>(content);
  hud->setMode(ProgressHUDView::Mode::Text);
  hud->setLabelText("Copied to clipboard");
  hud->setMargin(10);
  // The HUD's geometry is flipped, so a y offset of 250 moves the box down: its centre lies at 300
  // + 250 = 550.
  hud->setYOffset(250);
  hud->setRemoveFromSuperViewOnHide(true);
  hud->hide(true, 2);

  gfx::Rect box = hud->boxRect();
  EXPECT_DOUBLE_EQ(box.midX(), 400);
  EXPECT_DOUBLE_EQ(box.midY(), 300 + 250);  // flipped: below the centre
  gfx::Size text = gfx::measureText("Copied to clipboard",
                                    appkit::textAttributes(appkit::NSFont::boldSystemFontOfSize(16), gfx::Color::white()));
  // Width is the measured text width, in bold 16-point white type, plus the 10-point margin on
  // each side: text.width + 20.
  EXPECT_DOUBLE_EQ(box.width, text.width + 20);

  // The box shows in the window's pixels, near its bottom; its margin is dark.
  gfx::Bitmap shot = window->snapshot(1);
  // 4 px inside the box's left edge, within the 10-point margin. Row 550 crosses the box and is
  // dark, while row 50 in the same column is far from it and light.
  int edgeX = static_cast<int>(box.x) + 4;
  EXPECT_LT(shot.pixel(edgeX, 550).red, 0.3);
  EXPECT_GT(shot.pixel(edgeX, 50).red, 0.7);

  // `hide(true, 2)` waits 2 s. The HUD is still attached at 1.9 s and, with remove-on-hide set,
  // has left its superview and is hidden by 2.4 s.
  ns::RunLoop::main().advance(1.9);
  EXPECT_EQ(hud->superview(), content);
  ns::RunLoop::main().advance(0.5);
  EXPECT_EQ(hud->superview(), nullptr);
  EXPECT_TRUE(hud->isHidden());
}

}  // namespace
}  // namespace zelto

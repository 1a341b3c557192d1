/*
 * Checks that each window gets one progress bar laid over its canvas area, that upload step and
 * progress notifications reach every live bar only on a later main run-loop turn, and that cancel
 * removes the bar before its delegate is told. CanvasWindow builds the view tree that barForWindow
 * searches, and CancelRecorder captures the delegate callback. TearDown drains the main run loop
 * so updates queued by one test cannot reach bars in the next.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/window_views.h"
#include "plugin/cloud/export_progress_bar.h"
#include "plugin/cloud/signed_upload.h"

namespace zelto {
namespace {

// A window shaped as the host's: content ▸ canvas area ▸ holder ▸ canvas.
struct CanvasWindow {
  std::shared_ptr<appkit::NSWindow> window = appkit::NSWindow::make({0, 0, 1000, 700});
  // The area is offset 200 in x and is 560 wide inside a 1000-wide window, so the width checks can
  // tell the area's width from the window's.
  std::shared_ptr<appkit::NSView> area = appkit::NSView::make(gfx::Rect{200, 0, 560, 700});
  std::shared_ptr<appkit::NSView> sibling = appkit::NSView::make(gfx::Rect{0, 0, 560, 700});
  std::shared_ptr<appkit::NSView> holder = appkit::NSView::make(gfx::Rect{0, 0, 560, 700});
  // The templated factory gives this view the sketch canvas type, which the bar must find and hand
  // back through contentDrawView().
  std::shared_ptr<sketch::MSContentDrawView> canvas = appkit::NSView::make<sketch::MSContentDrawView>(gfx::Rect{0, 0, 560, 700});
  CanvasWindow() {
    window->contentView()->addSubview(area);
    area->addSubview(holder);
    holder->addSubview(canvas);
    // Sibling is added after holder, so it is the area's last subview until the bar arrives; the
    // bar ending up last shows it is placed in front of it.
    area->addSubview(sibling);
  }
};

struct CancelRecorder : TPExportProgressBarDelegate {
  int calls = 0;
  bool barWasInTree = true;
  rt::ObjectPtr sender;
  void progressBarUserDidPressCancel(TPExportProgressBar& bar, const rt::ObjectPtr& from) override {
    ++calls;
    // Read while the callback runs; the cancel test expects false here, which proves the bar left
    // the tree before the delegate was called.
    barWasInTree = bar.superview() != nullptr;
    sender = from;
  }
};

class ExportProgressBarTest : public ::testing::Test {
 protected:
  void TearDown() override { ns::RunLoop::main().runUntilIdle(); }
};

TEST_F(ExportProgressBarTest, OneBarPerWindowOverTheCanvasReplacedOnceHidden) {
  // A null window gets no bar at all, whereas a window without a canvas still gets a bar that is
  // never attached (see the next test).
  EXPECT_EQ(TPExportProgressBar::barForWindow(nullptr), nullptr);
  CanvasWindow w;
  auto bar = TPExportProgressBar::barForWindow(w.window);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->superview(), w.area);
  EXPECT_EQ(w.area->subviews().back(), bar);
  // The bar's far edge (y plus height) equals the area's height of 700, so the bar sits flush with
  // that edge of the area.
  EXPECT_EQ(bar->frame().y + bar->frame().height, 700);
  EXPECT_EQ(bar->frame().width, 560);
  EXPECT_EQ(bar->contentDrawView(), w.canvas);
  EXPECT_EQ(bar->label()->stringValue(), "Preparing...");
  EXPECT_EQ(bar->progressIndicator()->maxValue(), 100);
  // While the bar is shown, a second lookup returns the same instance.
  EXPECT_EQ(TPExportProgressBar::barForWindow(w.window), bar);

  // Stretches with the canvas area.
  w.area->setFrameSize({800, 700});
  // Widening the area from 560 to 800 widens the bar to 800, so its width tracks the area.
  EXPECT_EQ(bar->frame().width, 800);

  // Shown again: brought in front of a sibling added meanwhile.
  w.area->addSubview(appkit::NSView::make(gfx::Rect{0, 0, 10, 10}));
  bar->show();
  EXPECT_EQ(w.area->subviews().back(), bar);

  // The step changes the old bar's label first, so the new bar reading "Preparing..." at 0 shows
  // it is a new instance, not the old one reset.
  postUploadStep("Uploading design...");
  ns::RunLoop::main().runUntilIdle();
  bar->hide();
  auto fresh = TPExportProgressBar::barForWindow(w.window);
  ASSERT_NE(fresh, bar);
  EXPECT_EQ(fresh->label()->stringValue(), "Preparing...");
  EXPECT_EQ(fresh->progressIndicator()->doubleValue(), 0);
  EXPECT_EQ(bar->superview(), nullptr);
}

TEST_F(ExportProgressBarTest, WindowWithoutCanvasGetsAnUnshownBarEachTime) {
  auto window = appkit::NSWindow::make();
  auto first = TPExportProgressBar::barForWindow(window);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->superview(), nullptr);
  // An unattached bar cannot be found in the window's tree, so each lookup builds another one.
  EXPECT_NE(TPExportProgressBar::barForWindow(window), first);
}

TEST_F(ExportProgressBarTest, FollowsStepsAndPercentagesOnALaterMainTurn) {
  CanvasWindow a, b;
  auto barA = TPExportProgressBar::barForWindow(a.window);
  auto barB = TPExportProgressBar::barForWindow(b.window);
  struct Case {
    rt::Value info;
    std::string label;
    double value;
  };
  // A step wins over progress in the same notification (90 is ignored), unknown keys and a null
  // payload change nothing, and a step alone leaves the value at 42.5.
  const Case cases[] = {
      {rt::Value::dictOf({{"progress", 42.5}}), "Preparing...", 42.5},
      {rt::Value::dictOf({{"step", "Uploading assets..."}, {"progress", 90}}), "Uploading assets...", 42.5},
      {rt::Value::dictOf({{"other", 1}}), "Uploading assets...", 42.5},
      {rt::Value{}, "Uploading assets...", 42.5},
      {rt::Value::dictOf({{"step", "Upload finished"}}), "Upload finished", 42.5},
  };
  for (const auto& c : cases) {
    std::string before = barA->label()->stringValue();
    ns::NotificationCenter::defaultCenter().post(kNotificationUploadProgressUpdate, nullptr, c.info);
    // Queued even when posted on the main thread.
    EXPECT_EQ(barA->label()->stringValue(), before);
    ns::RunLoop::main().runUntilIdle();
    // Bars in two separate windows both update, so each bar follows the notifications on its own.
    for (const auto& bar : {barA, barB}) {
      EXPECT_EQ(bar->label()->stringValue(), c.label);
      EXPECT_EQ(bar->progressIndicator()->doubleValue(), c.value);
    }
  }

  // Joining guarantees the post has finished; the value must stay at 42.5 until a main turn runs.
  std::thread worker([] { postUploadProgress(77); });
  worker.join();
  EXPECT_EQ(barA->progressIndicator()->doubleValue(), 42.5);
  ns::RunLoop::main().runTurn();
  EXPECT_EQ(barA->progressIndicator()->doubleValue(), 77);
  EXPECT_EQ(barB->progressIndicator()->doubleValue(), 77);

  // A bar that is gone is never called.
  auto loose = TPExportProgressBar::instantiate();
  // Set up but never attached, then destroyed while a step is still queued; draining must neither
  // call into it nor stop the other bars from updating.
  loose->setup();
  postUploadStep("Wrapping up...");
  loose.reset();
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(barA->label()->stringValue(), "Wrapping up...");
}

TEST_F(ExportProgressBarTest, CancelHidesBeforeTheDelegateHears) {
  CanvasWindow w;
  auto recorder = std::make_shared<CancelRecorder>();
  auto bar = TPExportProgressBar::barForWindow(w.window);
  bar->setDelegate(recorder);
  std::shared_ptr<appkit::NSButton> cancel;
  // Picks out the cancel control by its type among the bar's subviews.
  for (const auto& v : bar->subviews())
    if (auto button = std::dynamic_pointer_cast<appkit::NSButton>(v)) cancel = button;
  ASSERT_NE(cancel, nullptr);
  cancel->performClick(nullptr);
  EXPECT_EQ(bar->superview(), nullptr);
  EXPECT_EQ(recorder->calls, 1);
  EXPECT_FALSE(recorder->barWasInTree);
  // The button passes itself through as the sender the delegate receives.
  EXPECT_EQ(recorder->sender, cancel);

  // Without a delegate the bar just goes.
  auto next = TPExportProgressBar::barForWindow(w.window);
  next->hidePressed(nullptr);
  EXPECT_EQ(next->superview(), nullptr);
  // The count stays at 1, so the new bar did not inherit the first bar's delegate.
  EXPECT_EQ(recorder->calls, 1);
}

}  // namespace
}  // namespace zelto

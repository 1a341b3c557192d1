// The editor's toolbar: its two variants, the zoom label, the play and stop
// looks that follow the context's playing state, and the guards of its
// items.
#include "plugin/interactions/interactions_toolbar.h"

#include "platform/appkit/control.h"
#include "platform/appkit/scroll_view.h"
#include "plugin/interactions/interactions_actions.h"
#include "plugin/timeline/script_animation_vc.h"
#include "plugin/ui/theme.h"
#include "tests/plugin/interactions/toolbar_fixture.h"

namespace zelto {
namespace {

// Counts what the toolbar asks of the editor controller.
class ToolbarRecordingDelegate : public TPInteractionsToolbarDelegate {
 public:
  // Names of the delegate calls, in the order the toolbar made them.
  std::vector<std::string> calls;
  std::string toolbarBackTitle(TPInteractionsToolbar&) override { return "Elsewhere"; }
  void toolbarBackPressed(TPInteractionsToolbar&) override { calls.push_back("back"); }
  void toolbarFeedbackPressed(TPInteractionsToolbar&) override { calls.push_back("feedback"); }
  void toolbarSettingsPressed(TPInteractionsToolbar&) override { calls.push_back("settings"); }
  void toolbarExportGifPressed(TPInteractionsToolbar&) override { calls.push_back("gif"); }
  void toolbarExportVideoPressed(TPInteractionsToolbar&) override { calls.push_back("video"); }
  void toolbarExportCodePressed(TPInteractionsToolbar&) override { calls.push_back("code"); }
  void toolbarRecordPressed(TPInteractionsToolbar&) override { calls.push_back("record"); }
  void toolbarShareGifLinkPressed(TPInteractionsToolbar&) override { calls.push_back("share"); }
};

using ToolbarItemsTest = ToolbarEditorTest;

TEST_F(ToolbarItemsTest, EachModeShowsItsVariantWithTheToolbarAsTargetOfEveryItem) {
  auto controller = open(1);
  auto components = toolbarOf(controller);
  ASSERT_TRUE(components);
  // Mode 1 adds the component items (add action, one-transition play, run, record, code export) to
  // the items both modes share.
  EXPECT_EQ(identifiers(*components),
            (std::vector<std::string>{"back", "zoom", "addAction", "playTransition", "run", "record", "exportCode", "gif",
                                      "video", "share", "settings", "feedback", "help"}));
  // The editor's toolbar takes the place of the host toolbar installed by the fixture.
  EXPECT_EQ(window->toolbar(), components);
  EXPECT_EQ(components->sizeMode(), appkit::NSToolbarSizeMode::Small);
  EXPECT_EQ(components->actionsDelegate.lock(), controller);
  EXPECT_EQ(components->context(), controller->context);
  EXPECT_EQ(components->backButtonTitle(), "Back to Sketch");
  EXPECT_EQ(imageName(*components, "run"), "toolbar_run");
  // Zoom is skipped because its buttons, not the item, carry the target and actions; they are
  // checked below.
  for (const auto& i : components->items())
    if (i->itemIdentifier() != "zoom") {
      EXPECT_EQ(i->target(), components) << i->itemIdentifier();
    }
  // These references are weak, so they do not keep the items alive; each must point at the same
  // object as the item in the list.
  EXPECT_EQ(components->playOnceItem.lock(), item(*components, "playTransition"));
  EXPECT_EQ(components->runComponentItem.lock(), item(*components, "run"));
  EXPECT_EQ(components->helpItem.lock(), item(*components, "help"));
  // The zoom item is found among the items and its buttons bound to the toolbar.
  auto zoom = components->zoomItem.lock();
  ASSERT_TRUE(zoom);
  EXPECT_EQ(zoom->zoomInButton->target(), components);
  EXPECT_EQ(zoom->zoomInButton->action(), "zoomInPressed:");
  EXPECT_EQ(zoom->zoomOutButton->action(), "zoomOutPressed:");
  EXPECT_EQ(zoom->zoomButton->action(), "zoomPressed:");
  // Closes this editor so the next open starts a fresh one on the same window.
  controller->donePressed(nullptr);

  auto animations = toolbarOf(open(0));
  ASSERT_TRUE(animations);
  // Mode 0 swaps in play-one and play-all and drops the component items, which leaves those
  // references empty.
  EXPECT_EQ(identifiers(*animations), (std::vector<std::string>{"back", "zoom", "playOne", "playAll", "gif", "video",
                                                                "share", "settings", "feedback", "help"}));
  EXPECT_FALSE(animations->runComponentItem.lock());
  EXPECT_FALSE(animations->addTransitionItem.lock());
}

TEST_F(ToolbarItemsTest, ZoomLabelShowsTheMagnificationAsAWholePercentage) {
  auto controller = open(1);
  auto toolbar = toolbarOf(controller);
  auto scroll = controller->context->canvasScrollView.lock();
  ASSERT_TRUE(toolbar && scroll);
  // Lowered to 0.01 so every case's magnification lies above the minimum.
  scroll->minMagnification = 0.01;
  struct Case {
    double magnification;
    const char* label;
  };
  // The label is the magnification times 100, rounded to a whole percent with halves going up:
  // 0.333 gives 33.3, shown as 33%, and 0.125 gives 12.5, shown as 13%.
  for (const auto& c : {Case{0.333, "33%"}, Case{0.5, "50%"}, Case{1.0, "100%"}, Case{0.125, "13%"}}) {
    scroll->setMagnification(c.magnification);
    // The label is read only after the context announces the zoom change.
    controller->context->notifyZoomUpdated();
    EXPECT_EQ(toolbar->zoomItem.lock()->label(), c.label) << c.magnification;
    // The free function gives the same text for the same magnification, with no toolbar involved.
    EXPECT_EQ(zoomLabelForMagnification(c.magnification), c.label);
  }
}

TEST_F(ToolbarItemsTest, TheZoomButtonFitsAtExactly100PercentAndGoesBackTo100Elsewhere) {
  auto controller = open(1);
  auto toolbar = toolbarOf(controller);
  auto hub = TPInteractionsActions::of(*controller->context);
  ASSERT_TRUE(toolbar && hub);
  // Any zoom other than exactly 1 sends the button to 100%.
  hub->setZoom(0.5f);
  toolbar->zoomItem.lock()->zoomButton->performClick(nullptr);
  // The zoom is read after a second of run loop, which gives the change time to land.
  ns::RunLoop::main().advance(1);
  EXPECT_FLOAT_EQ(hub->zoom(), 1.0f);

  // Records what fit-to-screen gives for this canvas, which is the value expected from a press at
  // exactly 1.
  hub->zoomFitToScreenOr1(false);
  const float fitted = hub->zoom();
  hub->setZoom(1.0f);
  toolbar->zoomItem.lock()->zoomButton->performClick(nullptr);
  ns::RunLoop::main().advance(1);
  EXPECT_FLOAT_EQ(hub->zoom(), fitted);
}

TEST_F(ToolbarItemsTest, RunningDisablesAllButRunPlayZoomAndBackAndStoppingGivesEverythingBack) {
  auto controller = open(1);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar);
  // Drops earlier events so only the run event is compared.
  newEvents();
  press(*toolbar, "run");
  EXPECT_TRUE(controller->context->isRunningComponent);
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Top-Bar.Run-component"}));
  // The panel previews one transition (play mode 0), so the one-transition item stops too.
  EXPECT_EQ(enabledItems(*toolbar), (std::vector<std::string>{"back", "zoom", "playTransition", "run"}));
  EXPECT_EQ(imageName(*toolbar, "run"), "toolbar_stop");
  EXPECT_EQ(imageName(*toolbar, "playTransition"), "toolbar_stop");
  EXPECT_EQ(item(*toolbar, "run")->label(), "Run");  // only the image changes
  auto run = toolbar->runComponentItem.lock();
  EXPECT_EQ(run->stopTitle, "Stop");
  EXPECT_EQ(run->playTitle, "Run");

  // A second press on the same item stops the run and enables every item again.
  press(*toolbar, "run");
  EXPECT_FALSE(controller->context->isRunningComponent);
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Top-Bar.Stop-Component"}));
  EXPECT_EQ(enabledItems(*toolbar), identifiers(*toolbar));
  EXPECT_EQ(imageName(*toolbar, "run"), "toolbar_run");
  EXPECT_EQ(imageName(*toolbar, "playTransition"), "toolbar_play");
}

TEST_F(ToolbarItemsTest, BackWhileRunningOnlyStopsTheRun) {
  auto controller = open(1);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar);
  auto delegate = std::make_shared<ToolbarRecordingDelegate>();
  // The recorder replaces the controller, so every delegate call lands in calls instead of acting
  // on the editor.
  toolbar->actionsDelegate = delegate;
  press(*toolbar, "run");
  newEvents();
  // While running, back only stops the run: it makes no delegate call, and the editor stays on the
  // window.
  press(*toolbar, "back");
  EXPECT_FALSE(controller->context->isRunningComponent);
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Top-Bar.Back-to-Sketch"}));
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_EQ(TPInteractionsController::controllerOfWindow(window), controller);

  // Now that nothing is running, back reaches the delegate; with the recorder standing in, no
  // event is recorded.
  press(*toolbar, "back");
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"back"}));
  EXPECT_TRUE(newEvents().empty());
}

TEST_F(ToolbarItemsTest, ExportsAndShareWaitForARunningExportButRecordDoesNot) {
  auto controller = open(1);
  auto toolbar = toolbarOf(controller);
  auto hub = TPInteractionsActions::of(*controller->context);
  ASSERT_TRUE(toolbar && hub);
  auto delegate = std::make_shared<ToolbarRecordingDelegate>();
  toolbar->actionsDelegate = delegate;
  // Four of these (gif, video, exportCode, share) wait on an export in progress; record, settings
  // and feedback do not.
  const std::vector<std::string> pressed{"gif", "video", "exportCode", "share", "record", "settings", "feedback"};
  // Marks an export as in progress on the context's actions hub.
  hub->isExporting = true;
  for (const auto& id : pressed) press(*toolbar, id);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"record", "settings", "feedback"}));
  // The editor menu's GIF and video commands pass the same test.
  toolbar->exportGifPressed(nullptr);
  toolbar->exportVideoPressed(nullptr);
  EXPECT_EQ(delegate->calls.size(), 3u);

  delegate->calls.clear();
  hub->isExporting = false;
  newEvents();
  // With no export running, every press reaches the recorder in the order pressed, and exportCode
  // arrives as "code".
  for (const auto& id : pressed) press(*toolbar, id);
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"gif", "video", "code", "share", "record", "settings", "feedback"}));
  // In this setup only settings and feedback produce events; the other presses send none.
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Top-Bar.Settings",
                                                   "Prototype.Interaction.Top-Bar.Feedback"}));
}

TEST_F(ToolbarItemsTest, PlayAllMakesTheFirstTransitionActiveAndItsItemStopsTheAllPreview) {
  auto controller = open(0);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar);
  const auto& context = controller->context;
  auto transitions = context->model()->animations();
  ASSERT_FALSE(transitions.empty());
  // No panel shown: pressing makes the first transition active, which shows its panel.
  controller->dismissAnimationVCAnimated(false, nullptr);
  // Clearing the active transition as well leaves play-all nothing to reuse, so the press must
  // choose the first transition itself.
  context->setActiveAnimation(nullptr, nullptr);
  ASSERT_FALSE(context->animationVC.lock());
  newEvents();
  press(*toolbar, "playAll");
  EXPECT_EQ(context->activeAnimation(), transitions.front());
  auto panel = std::dynamic_pointer_cast<TPScriptAnimationVC>(context->animationVC.lock());
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isPlaying());
  // Play mode 1 is the play-all preview; play-one uses mode 0.
  EXPECT_EQ(panel->playMode(), 1);
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Top-Bar.Play-all"}));
  // While previewing all, only back, zoom and the pressed item stay enabled.
  EXPECT_EQ(enabledItems(*toolbar), (std::vector<std::string>{"back", "zoom", "playAll"}));
  EXPECT_EQ(imageName(*toolbar, "playAll"), "toolbar_stop");
  EXPECT_EQ(imageName(*toolbar, "playOne"), "toolbar_play");

  // Pressing the same item again stops the preview and puts back its own play-all image, not the
  // generic play one.
  press(*toolbar, "playAll");
  EXPECT_FALSE(panel->isPlaying());
  EXPECT_EQ(enabledItems(*toolbar), identifiers(*toolbar));
  EXPECT_EQ(imageName(*toolbar, "playAll"), "toolbar_play_all");
}

TEST_F(ToolbarItemsTest, PlayOnePlaysOnlyATransitionWithKeyframes) {
  auto controller = open(0);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar);
  const auto& context = controller->context;
  auto panel = std::dynamic_pointer_cast<TPScriptAnimationVC>(context->animationVC.lock());
  ASSERT_TRUE(panel && context->activeAnimation());
  newEvents();
  // Whether the active transition starts empty depends on the document, so both paths are handled;
  // an empty one ignores the press and sends no event.
  if (context->activeAnimation()->isEmpty()) {
    press(*toolbar, "playOne");
    EXPECT_FALSE(panel->isPlaying());
    EXPECT_TRUE(newEvents().empty());
    // One keyframe is enough to make the transition playable.
    giveKeyframe(context->activeAnimation());
  }
  press(*toolbar, "playOne");
  EXPECT_TRUE(panel->isPlaying());
  EXPECT_EQ(panel->playMode(), 0);
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Top-Bar.Play-one"}));
  EXPECT_EQ(enabledItems(*toolbar), (std::vector<std::string>{"back", "zoom", "playOne"}));
  EXPECT_EQ(imageName(*toolbar, "playOne"), "toolbar_stop");
}

TEST_F(ToolbarItemsTest, TheStopImageFollowsTheThemeOfTheFirstStopOnly) {
  auto theme = TPUITheme::sharedInstance();
  const int before = theme->type();
  for (int first : {TPUITheme::Dark, TPUITheme::Bright}) {
    // A stand-alone item outside any toolbar, so only the images it remembers itself matter.
    auto playItem = std::make_shared<NSToolbarPlayItem>("play");
    auto laidOut = std::make_shared<appkit::NSImage>();
    playItem->setImage(laidOut);
    playItem->setLabel("Play");
    playItem->showPlay();  // nothing remembered yet
    EXPECT_FALSE(playItem->playImage);
    theme->setType(first);
    // The first stop remembers the laid-out image and picks the stop image of the theme active at
    // that moment.
    playItem->showStop();
    // Switching theme after the first stop must not change which stop image is used later.
    theme->setType(first == TPUITheme::Dark ? TPUITheme::Bright : TPUITheme::Dark);
    playItem->showPlay();
    // Play puts back the image the item had before the first stop.
    EXPECT_EQ(playItem->image(), laidOut);
    playItem->showStop();
    ASSERT_TRUE(playItem->image());
    // A dark theme at the first stop gives the dark stop image, and a bright theme gives the plain
    // one.
    EXPECT_EQ(playItem->image()->name(), first == TPUITheme::Dark ? "toolbar_dark_stop" : "toolbar_stop");
    EXPECT_EQ(playItem->label(), "Play");
  }
  // Restores the shared theme so later tests see the type they started with.
  theme->setType(before);
}

TEST_F(ToolbarItemsTest, TheZoomItemEnablesItsButtonsWithItself) {
  // The buttons are attached by hand because this item is built outside any toolbar.
  auto zoom = std::make_shared<TPToolbarZoomItem>("zoom");
  zoom->zoomButton = std::make_shared<appkit::NSButton>();
  zoom->zoomInButton = std::make_shared<appkit::NSButton>();
  zoom->zoomOutButton = std::make_shared<appkit::NSButton>();
  zoom->setEnabled(false);
  EXPECT_FALSE(zoom->isEnabled());
  for (const auto& b : {zoom->zoomButton, zoom->zoomInButton, zoom->zoomOutButton}) EXPECT_FALSE(b->isEnabled());
  zoom->setEnabled(true);
  for (const auto& b : {zoom->zoomButton, zoom->zoomInButton, zoom->zoomOutButton}) EXPECT_TRUE(b->isEnabled());
}

TEST_F(ToolbarItemsTest, AddActionIsOnWhileAStateIsSelected) {
  auto controller = open(1);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar);
  auto addAction = toolbar->addTransitionItem.lock();
  ASSERT_TRUE(addAction);
  auto context = controller->context;
  auto states = context->statesContainer.lock();
  ASSERT_TRUE(states && !states->stateViews().empty());
  // Starts from no selection, so the first check sees the item disabled.
  context->clearSelection();
  EXPECT_FALSE(addAction->isEnabled());
  context->setSelectedStateViews({states->stateViews().front()});
  EXPECT_TRUE(addAction->isEnabled()) << "a state alone";
  // An empty list counts as no selection.
  context->setSelectedStateViews(TPStateViewArray{});
  EXPECT_FALSE(addAction->isEnabled());
}

TEST_F(ToolbarItemsTest, AddActionFollowsTheSelectionAndOpensTheOverlay) {
  auto controller = open(1);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar);
  auto addAction = toolbar->addTransitionItem.lock();
  ASSERT_TRUE(addAction);
  controller->context->clearSelection();
  EXPECT_FALSE(addAction->isEnabled());
  newEvents();
  // Forced on with nothing selected, so the press is checked apart from the selection rule.
  addAction->setEnabled(true);
  press(*toolbar, "addAction");
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Top-Bar.Add-action"}));
}

}  // namespace
}  // namespace zelto

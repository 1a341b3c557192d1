// The timeline panel following the active transition, its pick reaching
// the inspector, its previews and the hub's canvas events.
#include "platform/appkit/scroll_view.h"
#include "plugin/preview/states_container.h"
#include "tests/plugin/interactions/timeline_hosting_fixture.h"

namespace zelto {
namespace {

using TimelineHostingPanel = TimelineHostingFixture;

// Activating a transition and running the clock for a second lets the panel's fade-in finish.
// Clearing the transition then starts a fade-out, and 0.2 s of virtual clock is enough for the
// panel to leave both the editor and the context.
TEST_F(TimelineHostingPanel, ATransitionFadesThePanelInAndAnotherOnlyChangesItsTransition) {
  activate(forward);
  ns::RunLoop::main().advance(1);
  activate(nullptr);
  ns::RunLoop::main().advance(0.2);
  ASSERT_FALSE(editor->animationVC) << "no transition, no panel";
  EXPECT_FALSE(context().animationVC.lock());

  activate(backward);
  auto panel = editor->animationVC;
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(context().animationVC.lock(), panel);
  EXPECT_EQ(panel->scriptAnimation(), backward);
  // A panel made for a newly active transition starts at less than half opacity, and 0.16 s later
  // its fade-in has reached full opacity.
  EXPECT_LT(panel->view()->alphaValue(), 0.5);
  ns::RunLoop::main().advance(0.16);
  EXPECT_DOUBLE_EQ(panel->view()->alphaValue(), 1.0);

  // Picking another transition while the panel is up reuses the same panel. Only its transition
  // changes, and its opacity stays at 1 with no second fade.
  activate(forward);
  EXPECT_EQ(editor->animationVC, panel);
  EXPECT_EQ(panel->scriptAnimation(), forward);
  EXPECT_DOUBLE_EQ(panel->view()->alphaValue(), 1.0);
}

// While the context's isApplyingUndo is set, clearing the transition removes the panel, and
// picking one shows it at full opacity, with no clock advance in between.
TEST_F(TimelineHostingPanel, WhileAnUndoAppliesThePanelComesAndGoesAtOnce) {
  activate(forward);
  ns::RunLoop::main().advance(1);
  context().isApplyingUndo = true;
  activate(nullptr);
  EXPECT_FALSE(editor->animationVC) << "removed without fading";
  activate(backward);
  ASSERT_TRUE(editor->animationVC);
  EXPECT_TRUE(panelShown());
  EXPECT_DOUBLE_EQ(editor->animationVC->view()->alphaValue(), 1.0) << "shown without fading";
  // Set back before TearDown closes the editor, so the flag does not stay on for it.
  context().isApplyingUndo = false;
}

TEST_F(TimelineHostingPanel, FadingOutClearsThePreviewAndStopsAPlayingOne) {
  activate(forward);
  ns::RunLoop::main().advance(1);
  auto panel = editor->animationVC;
  ASSERT_TRUE(panel);
  // Starts the preview playing at factor 1, so the test can check that the fade-out stops it.
  panel->togglePlayPreviewWithFactor(1, false);
  ASSERT_TRUE(panel->isPlaying());
  activate(nullptr);
  // Until the fade-out's time has run, the panel stays in the timeline container.
  EXPECT_TRUE(panelShown()) << "still fading";
  ns::RunLoop::main().advance(0.2);
  EXPECT_FALSE(editor->animationVC);
  EXPECT_FALSE(panel->view()->superview());
  // Once the fade-out ends, playback has stopped in both the panel and the context.
  EXPECT_FALSE(panel->isPlaying());
  EXPECT_FALSE(context().isPlayingAnimation());
}

// Picking a transition 0.05 s into a fade-out cancels the removal. The same panel stays in place,
// now holding the new transition, at full opacity.
TEST_F(TimelineHostingPanel, ATransitionPickedDuringTheFadeKeepsThePanel) {
  activate(forward);
  ns::RunLoop::main().advance(1);
  auto panel = editor->animationVC;
  activate(nullptr);
  ns::RunLoop::main().advance(0.05);
  activate(backward);
  ns::RunLoop::main().advance(1);
  EXPECT_EQ(editor->animationVC, panel);
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(panel->scriptAnimation(), backward);
  EXPECT_DOUBLE_EQ(panel->view()->alphaValue(), 1.0);
}

// Selecting a timeline hands its first keyframe, keyframe(0) with delay 0, to the inspector as a
// one-element set. An empty selection gives an empty set, not a null one.
TEST_F(TimelineHostingPanel, RowsSelectedInThePanelHandTheirFirstKeyframesToTheInspector) {
  activate(forward);
  auto panel = editor->animationVC;
  ASSERT_TRUE(panel);
  auto& inspector = *editor->propertiesBar;
  // Only one timeline exists because the fixture named it by the button's variable ID.
  ASSERT_EQ(forward->timelines.size(), 1u) << "the button's timeline is kept";
  panel->setSelectedTimelines({forward->timelines.front()});
  auto picked = inspector.selectedAnimations();
  ASSERT_TRUE(picked);
  EXPECT_EQ(*picked, (TDModelAnimationSet{keyframe(0)}));
  EXPECT_FALSE(inspector.selectedAnimationDraggables) << "the panel names no bar";

  panel->setSelectedTimelines({});
  ASSERT_TRUE(inspector.selectedAnimations());
  EXPECT_TRUE(inspector.selectedAnimations()->empty());
}

// In mode 1 the canvas scroll view keeps the states container as its document view while the
// full-screen preview is up. In mode 0 the preview takes its place.
TEST_F(TimelineHostingPanel, AFullScreenPreviewTakesTheCanvasOnlyInKeyframeMode) {
  struct Case {
    int mode;
    bool statesStay;
  } cases[] = {{1, true}, {0, false}};
  activate(forward);
  auto panel = editor->animationVC;
  ASSERT_TRUE(panel);
  for (const auto& c : cases) {
    context().mode = c.mode;
    auto states = editor->canvasController->statesContainer();
    auto preview = editor->animationScriptVCPreviewView(*panel, true);
    EXPECT_TRUE(preview) << c.mode;
    auto scroll = editor->canvas.lock();
    EXPECT_EQ(scroll->documentView() == states, c.statesStay) << c.mode;
    // Each case ends its preview and runs the clock for a second, so the next case does not start
    // with a preview still up.
    editor->animationScriptVCPreviewFinished(*panel);
    ns::RunLoop::main().advance(1);
  }
}

// The hub's space-key events set the canvas controller's pressed flag on key down and clear it on
// key up.
TEST_F(TimelineHostingPanel, TheHubsSpaceKeyPansTheCanvasUntilReleased) {
  auto hub = TPInteractionsActions::of(context());
  ASSERT_TRUE(hub);
  hub->eventSpaceKeyDown();
  EXPECT_TRUE(editor->canvasController->isSpaceKeyPressed());
  hub->eventSpaceKeyUp();
  EXPECT_FALSE(editor->canvasController->isSpaceKeyPressed());
}

// Pressing the panel's Done keeps the same panel in the timeline area, leaves the forward
// transition active and presents no sheet.
TEST_F(TimelineHostingPanel, DoneLeavesTheEditorAsItWas) {
  activate(forward);
  ns::RunLoop::main().advance(1);
  auto panel = editor->animationVC;
  ASSERT_TRUE(panel);
  panel->donePressed(nullptr);
  ns::RunLoop::main().advance(1);
  EXPECT_EQ(editor->animationVC, panel);
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(context().activeAnimation(), forward);
  EXPECT_TRUE(editor->presentedViewControllers().empty());
}

}  // namespace
}  // namespace zelto

// What the editor menu's items and keys do to the editor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/foundation/notification_center.h"
#include "plugin/foundation/config.h"
#include "plugin/interactions/interactions_actions.h"
#include "plugin/model/view_state.h"
#include "plugin/timeline/script_animation_vc.h"
#include "tests/plugin/interactions/editor_undo.h"
#include "tests/plugin/interactions/menu_manager_fixture.h"

namespace zelto {
namespace {

// Adds helpers for changing the second state's button, reaching the open editor's hub, and closing
// any sheet a menu item opened.
class MenuManagerActionsTest : public MenuManagerEditorTest {
 protected:
  // One change of the button shown in the second state, posted as a
  // general change, and its main-queue turn.
  void nudge() {
    auto model = buttonIn(1)->representedModel();
    // A step of 1 lets undo and redo be checked against exact x values.
    model->x += 1;
    model->postUpdateNotification();
    // Draining the main queue here makes each change its own undo step.
    ns::RunLoop::main().runUntilIdle();
  }
  float buttonX() { return buttonIn(1)->representedModel()->x; }
  TPInteractionsActions& hub() { return *TPInteractionsActions::of(context()); }
  void dismissSheet() {
    // Acts only when a sheet with a controller is attached, so calling it after items that open no
    // sheet does nothing.
    if (auto sheet = window->attachedSheet())
      if (auto controller = sheet->contentViewController()) controller->dismissController(nullptr);
    ns::RunLoop::main().runUntilIdle();
  }
};

TEST_F(MenuManagerActionsTest, KeysReachTheirItemsThroughTheWindow) {
  open();
  struct Row {
    const char* name;
    const char* key;
    appkit::NSEventModifierFlags flags;
    std::function<void()> before;
    std::function<void()> check;
  };
  float x0 = 0;
  // Each row prepares the editor, presses its key with modifiers, advances the run loop and checks
  // the result. The redo row depends on the undo row before it, which saved x0 and then undid the
  // nudge.
  const std::vector<Row> rows{
      {"zoom in", "+", kCmd, [&] { hub().setZoom(1, false); }, [&] { EXPECT_GT(hub().zoom(), 1); }},
      {"zoom out", "-", kCmd, [&] { hub().setZoom(1, false); }, [&] { EXPECT_LT(hub().zoom(), 1); }},
      {"actual size", "0", kCmd, [&] { hub().setZoom(2, false); }, [&] { EXPECT_FLOAT_EQ(hub().zoom(), 1); }},
      {"fit canvas", "1", kCmd, [&] { hub().setZoom(4, false); }, [&] { EXPECT_NE(hub().zoom(), 4); }},
      {"show/hide", "h", kShiftCmd, [&] { context().setSelectedViews({buttonIn(1)}); },
       [&] { EXPECT_EQ(buttonIn(1)->representedModel()->alpha, 0); }},
      {"rotate", "r", kShiftCmd, [&] { context().setSelectedViews({buttonIn(1)}); },
       [&] { EXPECT_TRUE(window->attachedSheet()); }},
      {"scale", "k", kCmd, [&] { context().setSelectedViews({buttonIn(1)}); },
       [&] { EXPECT_TRUE(window->attachedSheet()); }},
      {"undo", "z", kCmd,
       [&] {
         x0 = buttonX();
         nudge();
       },
       [&] { EXPECT_EQ(buttonX(), x0); }},
      {"redo", "Z", kShiftCmd, [] {}, [&] { EXPECT_EQ(buttonX(), x0 + 1); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.before();
    press(row.key, row.flags);
    // Advancing one step lets deferred work from the menu action run before the check.
    ns::RunLoop::main().advance(1);
    row.check();
    // Rotate and scale open sheets. Closing them after each row keeps later key presses reaching
    // the menu.
    dismissSheet();
  }
}

// Makes 201 nudges, each its own step. 200 undos bring x back to start + 1; one more undo changes
// nothing, and redo still restores start + 2.
TEST_F(MenuManagerActionsTest, UndoGoesBackTwoHundredChangesAndNoFurther) {
  open();
  const float start = buttonX();
  for (int i = 0; i < 201; ++i) nudge();
  ASSERT_EQ(buttonX(), start + 201);
  for (int i = 0; i < 200; ++i) press("z", kCmd);
  EXPECT_EQ(buttonX(), start + 1);
  press("z", kCmd);
  EXPECT_EQ(buttonX(), start + 1);
  press("Z", kShiftCmd);
  EXPECT_EQ(buttonX(), start + 2);
}

TEST_F(MenuManagerActionsTest, ShowHideSwapsEachLayerOfAMixedSelectionInOneUndoStep) {
  open();
  context().setSelectedViews({buttonIn(0)});
  ASSERT_TRUE(choose({"Layer", "Show/Hide"}));
  ASSERT_EQ(buttonIn(0)->representedModel()->alpha, 0);

  context().setSelectedViews({buttonIn(0), buttonIn(1)});
  // One press on a mixed selection, with one layer hidden and one shown, flips each layer's alpha
  // on its own and records a single undo step.
  EXPECT_TRUE(test::oneEditorUndoStep(context(), [&] { press("h", kShiftCmd); }));
  EXPECT_EQ(buttonIn(0)->representedModel()->alpha, 1);
  EXPECT_EQ(buttonIn(0)->alphaValue(), 1);
  EXPECT_EQ(buttonIn(1)->representedModel()->alpha, 0);
  EXPECT_EQ(buttonIn(1)->alphaValue(), 0);

  // Nothing selected: nothing changes.
  context().clearSelection();
  // A snapshot of the whole editor model. With nothing selected, the press must leave it
  // unchanged.
  const rt::Value model = test::editorModel(context());
  press("h", kShiftCmd);
  EXPECT_EQ(test::editorModel(context()), model);
}

// (item, whether the new keyframe holds the last one's overrides)
class MenuManagerDuplicateTest : public MenuManagerActionsTest,
                                 public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

// After a nudge, keyframe2 holds overrides. Duplicating appends keyframe3 with either a copy of
// those overrides or none, plus one transition from keyframe2.
TEST_P(MenuManagerDuplicateTest, DuplicatingAKeyframeAppendsTheNextNameWithATransitionFromTheOneBefore) {
  const auto& [title, copiesOverrides] = GetParam();
  open(0);
  ASSERT_EQ(stateNames(), (std::vector<std::string>{"keyframe1", "keyframe2"}));
  nudge();
  const auto& model = context().model();
  const rt::Value second = model->stateNamed("keyframe2")->overrides;
  // Guards the check: without overrides on keyframe2, the copy comparison would pass trivially.
  ASSERT_GT(second.size(), 0u);
  ASSERT_TRUE(choose({"Transition", title}));
  EXPECT_EQ(stateNames(), (std::vector<std::string>{"keyframe1", "keyframe2", "keyframe3"}));
  auto third = model->stateNamed("keyframe3");
  ASSERT_TRUE(third);
  if (copiesOverrides)
    EXPECT_EQ(third->overrides, second);
  else
    EXPECT_EQ(third->overrides.size(), 0u) << third->overrides.description();
  EXPECT_EQ(model->animationsFromState(model->stateNamed("keyframe2"), third).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(MenuManagerDuplicateItems, MenuManagerDuplicateTest,
                         ::testing::Values(std::pair{"Duplicate Last Keyframe", true},
                                           std::pair{"Duplicate First Keyframe", false}));

// With no states selected, nothing is asked. With two states selected, each is asked about once,
// in order.
TEST_F(MenuManagerActionsTest, DeleteKeyframeAsksOnceForEachSelectedState) {
  open();
  std::vector<rt::ObjectPtr> asked;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      "DeleteStateRequested", nullptr, [&](const ns::Notification& n) { asked.push_back(n.object); });
  context().setSelectedStateViews({});
  ASSERT_TRUE(choose({"Transition", "Delete Keyframe"}));
  EXPECT_TRUE(asked.empty());
  // Taken before: the states list deletes each state as its request goes out.
  const std::vector<rt::ObjectPtr> selected{stateView(0), stateView(1)};
  context().setSelectedStateViews({stateView(0), stateView(1)});
  ASSERT_TRUE(choose({"Transition", "Delete Keyframe"}));
  // Compared against the list taken before the choice, because the states list changes as the
  // requests go out.
  EXPECT_EQ(asked, selected);
  ns::NotificationCenter::defaultCenter().removeObserver(token);
}

// Play All starts playback in mode 1 with factor 1, and choosing it again stops playback. Play
// then starts in mode 0.
TEST_F(MenuManagerActionsTest, PlayAndPlayAllToggleThePanelsPreview) {
  open();
  auto panel = std::dynamic_pointer_cast<TPScriptAnimationVC>(context().animationVC.lock());
  ASSERT_TRUE(panel);
  ASSERT_TRUE(choose({"Transition", "Play All"}));
  EXPECT_TRUE(panel->isPlaying());
  EXPECT_EQ(panel->playMode(), 1);
  EXPECT_EQ(panel->playFactor(), 1);
  ASSERT_TRUE(choose({"Transition", "Play All"}));
  EXPECT_FALSE(panel->isPlaying());
  ASSERT_TRUE(choose({"Transition", "Play"}));
  EXPECT_TRUE(panel->isPlaying());
  EXPECT_EQ(panel->playMode(), 0);
}

// The video item takes its address from ZELTO_EDITOR_VIDEO_URL, set before open. The other two
// items use the config's site addresses. Each choice launches exactly one command whose last
// argument is that address.
TEST_F(MenuManagerActionsTest, LearnItemsOpenTheirConfiguredPages) {
  setenv("ZELTO_EDITOR_VIDEO_URL", "http://127.0.0.1:9/intro-video", 1);
  open();
  struct Row {
    std::initializer_list<const char*> path;
    std::string url;
  };
  for (const Row& row : {Row{{"Learn", "Beginner Video"}, "http://127.0.0.1:9/intro-video"},
                         Row{{"Learn", "Beginner Tutorial"}, config::makerSiteAddress("/learn/editor-tutorial/")},
                         Row{{"Learn", "Documentation"}, config::makerSiteAddress("/docs/editor/")}}) {
    launched.clear();
    ASSERT_TRUE(choose(row.path));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].back(), row.url);
  }
  // Unset so later tests do not inherit the variable.
  unsetenv("ZELTO_EDITOR_VIDEO_URL");
}

class MenuManagerCloseTest : public MenuManagerEditorTest,
                             public ::testing::WithParamInterface<std::vector<const char*>> {};

// Both menu paths close the editor, restore the host's menu items and show the window's first
// content subview again.
TEST_P(MenuManagerCloseTest, TheCloseItemClosesTheEditorAsDoneDoes) {
  open();
  ASSERT_TRUE(editorShown());
  const auto& path = GetParam();
  // Found by title in the bar's submenu and performed directly.
  auto chosen = bar()->itemWithTitle(path[0])->submenu()->itemWithTitle(path[1]);
  ASSERT_TRUE(chosen);
  chosen->performAction();
  ns::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(editorShown());
  EXPECT_EQ(bar()->items(), hostItems);
  EXPECT_FALSE(window->contentView()->subviews().front()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(MenuManagerCloseItems, MenuManagerCloseTest,
                         ::testing::Values(std::vector<const char*>{"Plugin", "Close Zelto Editor"},
                                           std::vector<const char*>{"Back to Sketch", "Close Zelto Editor"}));

}  // namespace
}  // namespace zelto

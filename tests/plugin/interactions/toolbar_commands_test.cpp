// The editor controller's toolbar work: putting its toolbar up and giving
// the host's back, leaving, recording, and the sheets it presents.
#include "platform/appkit/nib.h"
#include "plugin/cloud/login_controller.h"
#include "plugin/cloud/share_controller.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/interactions/interactions_actions.h"
#include "plugin/model/animation_export_settings.h"
#include "plugin/timeline/animation_export_settings.h"
#include "tests/plugin/interactions/toolbar_fixture.h"

namespace zelto {
namespace {

// Stands in for the action hub where a test wants the sheet's work only, not an export.
class ToolbarIdleCommands : public TDComponentActionCommands {
 public:
  // Refusing to add actions and ignoring zoom keeps pressing gif down to presenting the settings
  // sheet.
  bool canAddComponentAction() override { return false; }
  void addComponentAction() override {}
  void zoomFitToScreenOr1(bool) override {}
};

// Whether the sheet's record holds the user's stored defaults: the sheet
// loads them itself when it is given no record.
void toolbarExpectStoredDefaults(const std::shared_ptr<TPAnimationExportSettings>& shown) {
  ASSERT_TRUE(shown);
  // Only fps, scale, loopCount and transparency are compared, by value and not by object identity.
  auto stored = TPAnimationExportSettings::load();
  EXPECT_EQ(shown->fps, stored->fps);
  EXPECT_EQ(shown->scale, stored->scale);
  EXPECT_EQ(shown->loopCount, stored->loopCount);
  EXPECT_EQ(shown->transparency, stored->transparency);
}

class ToolbarCommandsTest : public ToolbarEditorTest {
 protected:
  // A launch starts with none of the plug-in's scenes: what the commands
  // present comes from the plug-in's load alone.
  void SetUp() override {
    // Cleared before the base SetUp opens anything, so registered scenes come only from what the
    // fixture loads.
    appkit::NSNib::resetRegistry();
    ToolbarEditorTest::SetUp();
  }
  // Sheets left up would keep the editor and its window alive past the test.
  void TearDown() override {
    if (auto controller = TPInteractionsController::controllerOfWindow(window)) {
      // Walked over a copy, since each dismissal may change the controller's own list. Done is
      // pressed only after all sheets are gone.
      auto shown = controller->presentedViewControllers();
      for (const auto& sheet : shown) controller->dismissViewController(sheet);
      controller->donePressed(nullptr);
    }
    ToolbarEditorTest::TearDown();
  }
  template <class T>
  static std::shared_ptr<T> lastSheet(const TPInteractionsController& controller) {
    const auto& shown = controller.presentedViewControllers();
    return shown.empty() ? nullptr : std::dynamic_pointer_cast<T>(shown.back());
  }
};

TEST_F(ToolbarCommandsTest, DoneGivesTheHostToolbarBackEvenAfterALaterAppearance) {
  auto controller = open(1);
  auto first = toolbarOf(controller);
  ASSERT_TRUE(first);
  // oldToolbar holds the host's toolbar from the first appearance on.
  EXPECT_EQ(controller->oldToolbar, hostToolbar);
  // The view appearing again puts up a new toolbar; the host's stays remembered.
  controller->viewWillAppear();
  auto second = toolbarOf(controller);
  EXPECT_NE(second, first);
  EXPECT_EQ(window->toolbar(), second);
  EXPECT_EQ(controller->oldToolbar, hostToolbar);
  controller->donePressed(nullptr);
  EXPECT_EQ(window->toolbar(), hostToolbar);
}

// With no toolbar on the window, the editor still puts up its own, and Done sets the window back
// to having none.
TEST_F(ToolbarCommandsTest, AWindowWithoutAToolbarIsLeftWithoutOne) {
  window->setToolbar(nullptr);
  auto controller = open(1);
  ASSERT_TRUE(toolbarOf(controller));
  EXPECT_EQ(window->toolbar(), toolbarOf(controller));
  controller->donePressed(nullptr);
  EXPECT_FALSE(window->toolbar());
}

TEST_F(ToolbarCommandsTest, BackLeavesANestedComponentThenTheEditor) {
  auto inner = add<sketch::MSLayerGroup>(card, "Inner", {50, 0, 40, 40});
  add<sketch::MSRectangleShape>(inner, "Dot", {0, 0, 10, 10});
  // Marks the inner group as a component so the opened model holds it as a subview with a timeline
  // type.
  setTp_timelineType(inner, "component");
  auto controller = open(1);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar && controller->context);
  TDModelViewPtr nestedModel;
  for (const auto& v : controller->context->model()->subviews)
    if (v->timelineType) nestedModel = v;
  ASSERT_TRUE(nestedModel);
  // Switched to "animation" before the canvas asks to edit it, and the pushed context then runs in
  // mode 0.
  nestedModel->timelineType = "animation";
  controller->canvasControllerDidSelectToEditComponent(*controller->canvasController, nestedModel,
                                                       *nestedModel->variableID);
  ASSERT_EQ(controller->contextStack.size(), 1u);
  // The variant chosen at opening stays; only the context and the title change.
  EXPECT_EQ(controller->context->mode, 0);
  EXPECT_EQ(toolbarOf(controller), toolbar);
  EXPECT_TRUE(item(*toolbar, "run"));
  EXPECT_EQ(toolbar->backButtonTitle(), "Back");
  EXPECT_EQ(toolbar->context(), controller->context);

  // Called once to drop what was logged so far, so the next call returns only the back press's
  // event.
  newEvents();
  // The first back pops the nested context, and the title turns to "Back to Sketch". The second
  // closes the editor and restores the host toolbar.
  press(*toolbar, "back");
  EXPECT_TRUE(controller->contextStack.empty());
  EXPECT_EQ(toolbar->backButtonTitle(), "Back to Sketch");
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Top-Bar.Back-to-parent"}));

  press(*toolbar, "back");
  EXPECT_FALSE(TPInteractionsController::controllerOfWindow(window));
  EXPECT_EQ(window->toolbar(), hostToolbar);
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Top-Bar.Back-to-Sketch"}));
}

TEST_F(ToolbarCommandsTest, RecordDisablesAllButZoomThenTheRunDecides) {
  auto controller = open(1);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar);
  newEvents();
  controller->toolbarRecordPressed(*toolbar);
  auto events = newEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "Prototype.Interaction.Top-Bar.Record");
  // Which set is enabled depends on whether the run has started by the time the press returns.
  // Before it starts only zoom is left; after, back, zoom, playTransition and run are enabled.
  if (!controller->context->isPlayingAnimation()) {
    // Until the run starts, only zoom is left.
    EXPECT_EQ(enabledItems(*toolbar), (std::vector<std::string>{"zoom"}));
  } else {
    EXPECT_EQ(enabledItems(*toolbar), (std::vector<std::string>{"back", "zoom", "playTransition", "run"}));
  }
}

// With the component's exportSettings null, the gif sheet shows the model's width and height and
// the stored defaults. The component gets settings only when the sheet's completion block runs.
TEST_F(ToolbarCommandsTest, TheGifSheetStartsFromTheComponentsSettingsAndKeepsTheConfirmedOnes) {
  auto controller = open(1);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar);
  const auto& model = controller->context->model();
  model->exportSettings = nullptr;
  controller->context->setActions(std::make_shared<ToolbarIdleCommands>());
  newEvents();
  press(*toolbar, "gif");
  auto sheet = lastSheet<TPAnimationExportSettingsController>(*controller);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(newEvents().front(), "Prototype.Interaction.Top-Bar.Export-gif");
  EXPECT_EQ(sheet->originalSize(), (gfx::Size{model->width, model->height}));
  toolbarExpectStoredDefaults(sheet->settings());
  EXPECT_FALSE(model->exportSettings) << "the component has none until one is confirmed";
  ASSERT_TRUE(sheet->completionBlock());
  auto confirmed = std::make_shared<TPAnimationExportSettings>();
  sheet->completionBlock()(confirmed);
  EXPECT_EQ(model->exportSettings, confirmed);

  press(*toolbar, "gif");
  auto next = lastSheet<TPAnimationExportSettingsController>(*controller);
  ASSERT_TRUE(next);
  // A second press builds a new sheet, and that sheet holds the very object confirmed before.
  EXPECT_NE(next, sheet);
  EXPECT_EQ(next->settings(), confirmed);
}

// The settings sheet has size 0 by 0, its own record of stored defaults and no completion block,
// so the component's own record stays in place.
TEST_F(ToolbarCommandsTest, TheSettingsSheetNeverTouchesTheComponentsSettings) {
  auto controller = open(1);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar);
  auto own = std::make_shared<TPAnimationExportSettings>();
  controller->context->model()->exportSettings = own;
  newEvents();
  press(*toolbar, "settings");
  auto sheet = lastSheet<TPAnimationExportSettingsController>(*controller);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->originalSize(), (gfx::Size{0, 0}));
  EXPECT_NE(sheet->settings(), own);
  toolbarExpectStoredDefaults(sheet->settings());
  EXPECT_FALSE(sheet->completionBlock());
  EXPECT_EQ(controller->context->model()->exportSettings, own);
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Top-Bar.Settings"}));
}

// Opened in mode 0, share presents the GIF settings sheet with a completion block rather than
// sharing at once.
TEST_F(ToolbarCommandsTest, ShareOutsideAComponentAsksForTheGifSettingsFirst) {
  auto controller = open(0);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar);
  newEvents();
  press(*toolbar, "share");
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"Prototype.Interaction.Top-Bar.Share"}));
  auto sheet = lastSheet<TPAnimationExportSettingsController>(*controller);
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->completionBlock());
}

TEST_F(ToolbarCommandsTest, FeedbackAndLogInAreSheetsOfTheEditor) {
  auto controller = open(1);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar);
  press(*toolbar, "feedback");
  EXPECT_TRUE(lastSheet<TPFeedbackController>(*controller));
  controller->showLogin();
  auto login = lastSheet<TPLoginController>(*controller);
  ASSERT_TRUE(login);
  // The login sheet carries a block for after a successful login.
  EXPECT_TRUE(login->postSuccessfullLoginBlock());
}

TEST_F(ToolbarCommandsTest, TheBackTitleNamesWhereBackLeads) {
  auto controller = open(1);
  auto toolbar = toolbarOf(controller);
  ASSERT_TRUE(toolbar);
  // The title depends only on whether contextStack is empty. An empty stack gives "Back to
  // Sketch", and one pushed context gives "Back".
  EXPECT_EQ(controller->toolbarBackTitle(*toolbar), "Back to Sketch");
  controller->contextStack.push_back(controller->context);
  EXPECT_EQ(controller->toolbarBackTitle(*toolbar), "Back");
  // updateBackButton copies the current title onto the back item's label.
  toolbar->updateBackButton();
  EXPECT_EQ(item(*toolbar, "back")->label(), "Back");
  // Emptied again so the stack holds no duplicate of the current context when TearDown runs.
  controller->contextStack.clear();
}

}  // namespace
}  // namespace zelto

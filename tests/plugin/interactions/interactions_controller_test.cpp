/*
 * Drives TPInteractionsController on a host document: openInteractionsEditor covers the window
 * with the controller's view and a loader at once, and only after the main run loop advances does
 * the controller get a context holding the loaded model. loadModel migrates stored states and
 * transitions per mode (1 shows "States", 0 "Keyframes"), nested components are entered and left
 * through contextStack, and the timeline panel and menu follow the active transition and the key
 * window. Layer properties such as states, actions and defaultStateName are written only when a
 * context is popped or the editor closes, so "states" stays null on the layer until then. Failed
 * openings must leave the window uncovered with nothing saved.
 */
#include "plugin/interactions/interactions_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/appkit/alert.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/document.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/interactions/component_actions_pane.h"
#include "plugin/interactions/interactions_menu_manager.h"
#include "plugin/interactions/interactions_properties.h"
#include "plugin/interactions/interactions_toolbar.h"
#include "plugin/interactions/states_list_view_controller.h"
#include "plugin/model/event_listener.h"
#include "plugin/model/other_views.h"
#include "plugin/model/timeline.h"
#include "plugin/model/view_state.h"
#include "plugin/panel/interactions_editor_entry.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/ui/full_screen_loader.h"
#include "tests/plugin/export/export_fixture.h"

namespace zelto {
namespace {

// Passes every request on to the controller, counting saves and dismissals.
class ShellCountingDelegate : public TPInteractionsControllerDelegate {
 public:
  // Holds the real controller and forwards every request to it, counting only saves and
  // dismissals.
  explicit ShellCountingDelegate(const std::shared_ptr<TPInteractionsController>& target) : target_(target) {}
  int saves = 0, dismissals = 0;
  void interactionsControllerShouldDismiss(TPInteractionsController& c) override {
    ++dismissals;
    target_->interactionsControllerShouldDismiss(c);
  }
  void interactionsControllerShouldSave(TPInteractionsController& c) override {
    ++saves;
    target_->interactionsControllerShouldSave(c);
  }
  void interactionsControllerWillExportCode(TPInteractionsController& c) override {
    target_->interactionsControllerWillExportCode(c);
  }
  std::shared_ptr<sketch::MSLayer> interactionsController(TPInteractionsController& c, const std::string& path) override {
    return target_->interactionsController(c, path);
  }
  bool windowContextRequiresImageSize(TDWindowContext& c, gfx::Size size, const std::string& path,
                                      const std::string& image) override {
    return target_->windowContextRequiresImageSize(c, size, path, image);
  }
  std::string windowContextAppUniqueID(TDWindowContext& c) override { return target_->windowContextAppUniqueID(c); }

 private:
  std::shared_ptr<TPInteractionsController> target_;
};

class ShellEditorTest : public test::ExportTest {
 protected:
  // Artboard "A" holds group "Card" at 10, 10, 100 by 50, which holds the 40 by 20 rectangle
  // "Button"; window is the document's window.
  void SetUp() override {
    ExportTest::SetUp();
    board = artboard("A");
    card = add<sketch::MSLayerGroup>(board, "Card", {10, 10, 100, 50});
    button = add<sketch::MSRectangleShape>(card, "Button", {0, 0, 40, 20});
    window = document->window();
  }
  // Null once the editor has closed and detached from the window.
  std::shared_ptr<TPInteractionsController> editor() const { return TPInteractionsController::controllerOfWindow(window); }
  // The first subview of the window's content is the host's own content, hidden while the editor
  // covers it.
  std::shared_ptr<appkit::NSView> hostContent() const { return window->contentView()->subviews().front(); }
  // Through the panel's way in, then the export and the load.
  std::shared_ptr<TPInteractionsController> open(const std::shared_ptr<sketch::MSLayer>& layer, long mode) {
    openInteractionsEditor(layer, mode);
    auto controller = editor();
    ns::RunLoop::main().advance(1);
    return controller;
  }
  // A model without a states list yields no names, and an unnamed state yields "".
  static std::vector<std::string> stateNames(const TDModelViewPtr& model) {
    std::vector<std::string> names;
    for (const auto& s : model->states.value_or(std::vector<TDModelViewStatePtr>{})) names.push_back(s->name.value_or(""));
    return names;
  }

  std::shared_ptr<sketch::MSArtboardGroup> board;
  std::shared_ptr<sketch::MSLayerGroup> card;
  std::shared_ptr<sketch::MSLayer> button;
  std::shared_ptr<appkit::NSWindow> window;
};

TEST_F(ShellEditorTest, OpeningCoversTheWindowLoadsTheLayerAndDoneGivesTheWindowBack) {
  openInteractionsEditor(card, 1);
  auto controller = editor();
  ASSERT_TRUE(controller);
  // The controller is its own delegate until one is set.
  EXPECT_EQ(controller->delegate.lock(), controller);
  auto content = window->contentView();
  EXPECT_EQ(controller->view()->superview(), content);
  EXPECT_EQ(controller->view()->frame(), content->bounds());
  EXPECT_TRUE(hostContent()->isHidden());
  EXPECT_TRUE(TPFullScreenLoader::loaderForWindow(window));
  // The layer is marked as a component at once, before any load, for mode 1.
  EXPECT_EQ(tp_getProperty(card, "timelineType"), rt::Value("component"));
  EXPECT_FALSE(controller->context);

  // Only now do the export and the load run and create the context.
  ns::RunLoop::main().advance(1);
  ASSERT_TRUE(controller->context);
  const auto& model = controller->context->model();
  EXPECT_EQ(stateNames(model), (std::vector<std::string>{"state1", "state2"}));
  EXPECT_EQ(model->defaultStateName, "state1");
  EXPECT_TRUE(model->animations().empty());
  EXPECT_EQ(controller->context->contextObject, card);
  // The group's variableIDSketchID is its object ID, and the button's variableID matches its model
  // subview's, linking layers and model views both ways.
  EXPECT_EQ(tp_getProperty(card, "variableIDSketchID"), rt::Value(card->objectID()));
  ASSERT_EQ(model->subviews.size(), 1u);
  EXPECT_EQ(tp_getProperty(button, "variableID"), rt::Value(*model->subviews[0]->variableID));
  EXPECT_EQ(tp_getProperty(button, "variableIDSketchID"), rt::Value(button->objectID()));
  EXPECT_FALSE(TPFullScreenLoader::loaderForWindow(window));
  EXPECT_EQ(content->subviews().back(), controller->view());
  EXPECT_TRUE(controller->isPresented);
  EXPECT_TRUE(controller->menuManager->isSetUp());
  EXPECT_TRUE(controller->toolbar->isInstalled());
  EXPECT_EQ(controller->toolbar->backButtonTitle(), "Back to Sketch");
  EXPECT_TRUE(controller->animationVC);  // shown empty for a component
  // Opening set the component up; nothing of it is saved yet.
  EXPECT_TRUE(tp_getProperty(card, "states").isNull());

  // The editor view keeps tracking the content bounds after a resize.
  content->setFrameSize({900, 700});
  EXPECT_EQ(controller->view()->frame(), content->bounds());
  EXPECT_EQ(TPInteractionsController::controllerForCurrentWindow(), controller);

  // Closing saves two states, an actions array and the default state on the layer, uncovers the
  // host content, clears context and presentation, detaches from the window and shows the panel
  // again.
  controller->close();
  EXPECT_EQ(tp_getProperty(card, "states").array().size(), 2u);
  EXPECT_TRUE(tp_getProperty(card, "actions").isArray());
  EXPECT_EQ(tp_getProperty(card, "defaultStateName"), rt::Value("state1"));
  EXPECT_FALSE(hostContent()->isHidden());
  EXPECT_FALSE(controller->view()->superview());
  EXPECT_FALSE(controller->context);
  EXPECT_FALSE(controller->isPresented);
  EXPECT_FALSE(editor());
  EXPECT_TRUE(TPPanelController::panelOfWindow(window)->isViewVisible());
  EXPECT_NE(TPInteractionsController::controllerForCurrentWindow(), controller);
}

TEST_F(ShellEditorTest, LoadingMigratesStoredStatesForTheMode) {
  // An unsaved state with just a name.
  auto state = [](const char* name) {
    auto s = TDModel::create<TDModelViewState>();
    s->name = name;
    return s;
  };
  // Builds a transition between two states with a timer listener at 0 and appends it to the
  // model's actions.
  auto transition = [](const TDModelViewPtr& m, const TDModelViewStatePtr& from, const TDModelViewStatePtr& to) {
    auto t = TDModelActionScriptAnimation::newScriptAnimationFromState(from, to, m);
    t->addListenerWithTimer(0);
    m->actions.push_back(t);
    return t;
  };
  struct Case {
    const char* name;
    int mode;
    std::function<void(const TDModelViewPtr&)> stored;
    std::vector<std::string> states;
    std::string defaultState;
    // Per transition: "name: event animationName".
    std::vector<std::string> transitions;
  };
  // Empty models get two fresh states or keyframes, with one click transition only in mode 0; an
  // animation with states but no actions drops states a and b and starts again.
  const Case cases[] = {
      {"keyframes for a new animation", 0, [](const TDModelViewPtr&) {}, {"keyframe1", "keyframe2"}, "keyframe1",
       {"Transition (Keyframe1 -> Keyframe2) from keyframe1 to keyframe2: click"}},
      {"states for a new component", 1, [](const TDModelViewPtr&) {}, {"state1", "state2"}, "state1", {}},
      {"an animation with states but no actions starts again",
       0, [&](const TDModelViewPtr& m) { m->states = std::vector{state("a"), state("b")}; }, {"keyframe1", "keyframe2"},
       "keyframe1", {"Transition (Keyframe1 -> Keyframe2) from keyframe1 to keyframe2: click"}},
      {"keyframes of a component become states, actions following",
       1,
       [&](const TDModelViewPtr& m) {
         m->states = std::vector{state("keyframe1"), state("keyframe2")};
         m->defaultStateName = "keyframe1";
         // In mode 1 keyframe1 and keyframe2 become state1 and state2; the transition keeps its
         // name "Move" and its timer event while its origin and target follow the renames.
         transition(m, m->states->at(0), m->states->at(1))->name = "Move";
       },
       {"state1", "state2"},
       "state1",
       {"Move from state1 to state2: timer"}},
      {"a keyframe beside a state of its new name stays",
       1,
       [&](const TDModelViewPtr& m) {
         // state1 is already taken, so keyframe1 is not renamed and stays beside it.
         m->states = std::vector{state("keyframe1"), state("state1")};
         m->defaultStateName = "state1";
       },
       {"keyframe1", "state1"},
       "state1",
       {}},
      {"transitions of an animation chain on every load",
       0,
       [&](const TDModelViewPtr& m) {
         m->states = std::vector{state("k1"), state("k2"), state("k3"), state("k4")};
         m->defaultStateName = "k1";
         for (int i = 0; i < 3; ++i) transition(m, m->states->at(i), m->states->at(i + 1))->name = "T" + std::to_string(i + 1);
         // Load replaces this mouseenter with click on the first transition, and each later
         // transition fires on animationend of the one before it.
         m->animations()[0]->listeners->front()->event = "mouseenter";
       },
       {"k1", "k2", "k3", "k4"},
       "k1",
       {"T1 from k1 to k2: click", "T2 from k2 to k3: animationend T1", "T3 from k3 to k4: animationend T2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new group per case so no case reads properties another case saved.
    card = add<sketch::MSLayerGroup>(board, c.name, {10, 10, 100, 50});
    auto controller = TPInteractionsController::controllerForCurrentWindow();
    auto model = TDModel::create<TDModelView>();
    c.stored(model);
    // Loads straight into the current window's controller with an empty assets path, skipping the
    // entry and the export.
    controller->loadModel(model, "", c.mode, card);
    ASSERT_EQ(controller->context->model(), model);
    EXPECT_EQ(stateNames(model), c.states);
    EXPECT_EQ(model->defaultStateName, c.defaultState);
    std::vector<std::string> transitions;
    for (const auto& t : model->animations()) {
      const auto& listener = t->listeners->front();
      // Built in the same "name from origin to target: event" form as the expected strings, with
      // the listener's animation name appended when present.
      std::string line = t->name + " from " + t->originStateName.value_or("") + " to " +
                         t->targetStateName.value_or("") + ": " + listener->event.value_or("");
      if (listener->animationName) line += " " + *listener->animationName;
      transitions.push_back(line);
    }
    EXPECT_EQ(transitions, c.transitions);
    // The first transition becomes active, or none when there are none.
    EXPECT_EQ(controller->context->activeAnimation(), model->animations().empty() ? nullptr : model->animations()[0]);
    EXPECT_EQ(controller->statesListController->headerText(), c.mode == 1 ? "States" : "Keyframes");
    // Nothing changed by the zero-state migration, nothing saved.
    EXPECT_TRUE(tp_getProperty(card, "states").isNull());
    controller->close();
  }
}

TEST_F(ShellEditorTest, NestedComponentsAreEnteredSavedOnTheirOwnLayerAndLeft) {
  auto inner = add<sketch::MSLayerGroup>(card, "Inner", {50, 0, 40, 40});
  add<sketch::MSRectangleShape>(inner, "Dot", {0, 0, 10, 10});
  setTp_timelineType(inner, "component");
  auto controller = open(card, 0);
  ASSERT_TRUE(controller && controller->context);
  auto outer = controller->context;
  TDModelViewPtr nestedModel;
  for (const auto& v : outer->model()->subviews)
    if (v->timelineType) nestedModel = v;
  ASSERT_TRUE(nestedModel);

  controller->canvasControllerDidSelectToEditComponent(*controller->canvasController, nullptr, "x");  // no model: ignored
  EXPECT_EQ(controller->context, outer);
  // Entering with the nested model and its variableID pushes the outer context, loads the inner
  // layer in mode 1 in the same window, retitles the back button and gives the nested model
  // default states without saving them.
  controller->canvasControllerDidSelectToEditComponent(*controller->canvasController, nestedModel, *nestedModel->variableID);
  auto nested = controller->context;
  EXPECT_NE(nested, outer);
  EXPECT_EQ(nested->mode, 1);
  EXPECT_EQ(nested->contextObject, inner);
  EXPECT_EQ(nested->relatedWindow.lock(), outer->relatedWindow.lock());
  EXPECT_EQ(controller->contextStack, std::vector{outer});
  EXPECT_EQ(controller->toolbar->backButtonTitle(), "Back");
  EXPECT_EQ(stateNames(nestedModel), (std::vector<std::string>{"state1", "state2"}));
  EXPECT_TRUE(tp_getProperty(inner, "states").isNull());

  // Popping saves states on the inner layer only and restores the outer context; the outer group
  // is still unsaved.
  controller->popContext();
  EXPECT_EQ(tp_getProperty(inner, "states").array().size(), 2u);
  EXPECT_EQ(controller->context, outer);
  EXPECT_TRUE(controller->contextStack.empty());
  EXPECT_EQ(controller->toolbar->backButtonTitle(), "Back to Sketch");
  EXPECT_TRUE(tp_getProperty(card, "states").isNull());

  // Close from a context that is no longer current does nothing; from the
  // current one it closes once, however often that context was loaded.
  auto counter = std::make_shared<ShellCountingDelegate>(controller);
  // The delegate reference does not own (it is read through lock()), so the local shared pointer
  // keeps the counter alive.
  controller->delegate = counter;
  // The nested context is no longer current, so its close request is ignored.
  ns::NotificationCenter::defaultCenter().post(kTimelineCloseRequested, nested);
  EXPECT_EQ(counter->dismissals, 0);
  // The current context's request closes once, saving once and saving the outer group's states.
  ns::NotificationCenter::defaultCenter().post(kTimelineCloseRequested, outer);
  EXPECT_EQ(counter->dismissals, 1);
  EXPECT_EQ(counter->saves, 1);
  EXPECT_FALSE(editor());
  EXPECT_EQ(tp_getProperty(card, "states").array().size(), 2u);
}

TEST_F(ShellEditorTest, TheTimelinePanelFollowsTheActiveTransitionAndTheMenuTheKeyWindow) {
  auto controller = open(card, 1);
  ASSERT_TRUE(controller && controller->context);
  auto& context = *controller->context;
  // A component opens with an empty timeline panel already placed in the timeline container and
  // registered on the context.
  auto first = controller->animationVC;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->view()->superview(), controller->timelineContainer.lock());
  EXPECT_EQ(first->scriptAnimation(), nullptr);
  EXPECT_EQ(context.animationVC.lock(), first);
  const auto& model = context.model();
  auto transition = model->addAnimationFrom(model->states->at(0), model->states->at(1), "click", nullptr);
  // A new active transition reuses the same panel.
  context.setActiveAnimation(transition, model);
  EXPECT_EQ(controller->animationVC, first);
  EXPECT_EQ(first->scriptAnimation(), transition);

  // Cleared, the panel fades out and goes; a new one fades in.
  context.setActiveAnimation(nullptr, nullptr);
  EXPECT_EQ(controller->animationVC, first);
  // After 0.2 of run loop time the fade-out has finished and the panel is removed everywhere.
  ns::RunLoop::main().advance(0.2);
  EXPECT_FALSE(controller->animationVC);
  EXPECT_FALSE(first->view()->superview());
  EXPECT_FALSE(context.animationVC.lock());
  // A new panel starts below full opacity and reaches 1 after another 0.2.
  context.setActiveAnimation(transition, model);
  auto second = controller->animationVC;
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_LT(second->view()->alphaValue(), 1);
  ns::RunLoop::main().advance(0.2);
  EXPECT_EQ(second->view()->alphaValue(), 1);
  // While an undo applies, it goes at once.
  context.isApplyingUndo = true;
  context.setActiveAnimation(nullptr, nullptr);
  // The panel goes immediately, without waiting for the fade.
  EXPECT_FALSE(controller->animationVC);
  context.isApplyingUndo = false;

  // The hub's runs and previews play in the canvas; Space pans it.
  auto& hub = *TPInteractionsActions::of(context);
  // Running swaps the canvas document view for the running view, and finishing puts the previous
  // one back.
  auto running = controller->actionsViewForRunningComponent(hub);
  ASSERT_TRUE(running);
  EXPECT_EQ(controller->canvas.lock()->documentView(), running);
  controller->actionsDidFinishRunningComponent(hub);
  EXPECT_NE(controller->canvas.lock()->documentView(), running);
  controller->actionsEventSpaceKeyDown(hub);
  EXPECT_TRUE(controller->canvasController->isSpaceKeyPressed());
  controller->actionsEventSpaceKeyUp(hub);
  EXPECT_FALSE(controller->canvasController->isSpaceKeyPressed());

  // The menu is set up only while the editor's window is key, and not at all once the editor has
  // closed.
  auto other = appkit::NSWindow::make({0, 0, 100, 100});
  other->makeKeyAndOrderFront();
  EXPECT_FALSE(controller->menuManager->isSetUp());
  window->makeKeyAndOrderFront();
  EXPECT_TRUE(controller->menuManager->isSetUp());
  controller->close();
  other->makeKeyAndOrderFront();
  window->makeKeyAndOrderFront();
  EXPECT_FALSE(controller->menuManager->isSetUp());
}

// An instance opens its master: the master becomes the context object and is marked "animation"
// for mode 0, while the instance gets no properties, even after close saves keyframe1 as the
// master's default.
TEST_F(ShellEditorTest, AnInstanceOpensItsMasterWhoseLayerKeepsTheSavedComponent) {
  auto m = master("Chip");
  add<sketch::MSRectangleShape>(m, "Dot", {0, 0, 10, 10});
  auto instance = instanceOf(board, m);
  auto controller = open(instance, 0);
  ASSERT_TRUE(controller && controller->context);
  EXPECT_EQ(controller->context->contextObject, m);
  EXPECT_EQ(tp_getProperty(m, "timelineType"), rt::Value("animation"));
  EXPECT_TRUE(tp_getProperty(instance, "timelineType").isNull());
  controller->close();
  EXPECT_EQ(tp_getProperty(m, "defaultStateName"), rt::Value("keyframe1"));
  EXPECT_TRUE(tp_getProperty(instance, "states").isNull());
}

// A pane that fails whenever the selection changes.
class ShellFailingPane : public rt::Object, public TDWindowContextSubscriber {
  RT_CLASS(ShellFailingPane)
 public:
  // Throws on every selected-views update it receives.
  void windowContextSelectedViewsUpdated(TDWindowContext&) override { throw rt::Exception("pane failed"); }
};
// Registers the class with the runtime, naming rt::Object as its base and listing the
// windowContextSelectedViewsUpdated: selector.
RT_DEFINE_CLASS(ShellFailingPane, rt::Object, "windowContextSelectedViewsUpdated:")

TEST_F(ShellEditorTest, DoneGivesTheWindowBackEvenWhenAnEarlierStepFails) {
  auto controller = open(card, 1);
  ASSERT_TRUE(controller && controller->context);
  auto pane = std::make_shared<ShellFailingPane>();
  // Subscribed before Done, so any selection update during Done throws; the default state must
  // still be saved, the host uncovered and the editor detached.
  controller->context->addSubscriber(pane);
  controller->donePressed(nullptr);
  EXPECT_EQ(tp_getProperty(card, "defaultStateName"), rt::Value("state1"));
  EXPECT_FALSE(hostContent()->isHidden());
  EXPECT_FALSE(editor());
}

TEST_F(ShellEditorTest, AFailedOpeningLeavesTheWindowUncoveredAndSavesNothing) {
  struct Case {
    const char* name;
    std::function<void()> breakIt;
    std::vector<std::string> alerts;
  };
  // Kept outside the cases so the loop can remove the hook after each attempt; reset to empty so a
  // case without a hook skips removal.
  rt::HookToken hook{};
  const Case cases[] = {
      {"the host fails before the export",
       [&] {
         // Replaces the host's selection change with one that throws, so opening fails before the
         // export; the alert's informative text carries the error code and the exception's reason.
         hook = sketch::MSDocumentData::staticClass().hookSelector(
             "changeSelectionTo:", rt::HookPosition::Instead,
             [](rt::HookInfo&) { throw rt::Exception("NSInternalInconsistencyException", "selection failed"); });
       },
       {"Failed to show Timeline (Error code 479) (selection failed)."}},
      {"the export finds nothing selected", [&] { ns::RunLoop::main().async([&] {
         // Queued before opening, so it runs once the loop advances and clears the selection the
         // export needs; this failure shows no alert.
         document->documentData()->changeSelectionTo(rt::Value());
       }); },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    appkit::ScriptedResponder::shared().reset();
    c.breakIt();
    openInteractionsEditor(card, 1);
    ns::RunLoop::main().advance(1);
    if (hook) rt::Class::removeHook(hook);
    hook = {};
    std::vector<std::string> alerts;
    // Only alerts titled "Oops" are collected, by their informative text.
    for (const auto& a : appkit::ScriptedResponder::shared().alerts())
      if (a.messageText == "Oops") alerts.push_back(a.informativeText);
    EXPECT_EQ(alerts, c.alerts);
    EXPECT_FALSE(editor());
    EXPECT_FALSE(hostContent()->isHidden());
    EXPECT_FALSE(TPFullScreenLoader::loaderForWindow(window));
    EXPECT_TRUE(tp_getProperty(card, "states").isNull());
  }
}

// Logo is 100 by 50: a required 200 by 100 is exactly twice and refused, while 201 by 100 exceeds
// twice, so an @2x file inside the assets is replaced by @3x, the layer's timelineImageScale
// becomes 3 and the model's fileName follows.
TEST_F(ShellEditorTest, ASharperImageReplacesTheFileOnlyWhenTwiceTheSizeIsNotEnough) {
  auto logo = add<sketch::MSRectangleShape>(card, "Logo", {0, 0, 100, 50});
  auto flat = add<sketch::MSRectangleShape>(card, "Line", {0, 60, 100, 0});
  tp_setProperty(logo, "variableID", "logo");
  tp_setProperty(flat, "variableID", "line");
  auto assets = test::makeTempDir("shell-assets");
  auto outside = test::makeTempDir("shell-outside");
  auto controller = TPInteractionsController::controllerForCurrentWindow();
  auto model = TDModel::create<TDModelView>();
  auto image = TDModel::create<TDModelImageView>();
  image->variableID = "logo";
  image->fileName = "logo@2x.png";
  model->subviews = {image};
  controller->loadModel(model, assets, 1, card);
  auto& context = *controller->context;
  struct Case {
    const char* name;
    std::string path;
    gfx::Size size;
    std::string existing;  // the file shown now, made before asking
    bool answer;
    std::string made;      // the file there afterwards
  };
  const Case cases[] = {
      {"twice the rectangle is enough", "logo", {200, 100}, assets + "/logo@2x.png", false, ""},
      {"a file outside the assets", "logo", {201, 100}, outside + "/logo@2x.png", false, ""},
      {"no layer at the path", "nothing", {400, 400}, assets + "/logo@2x.png", false, ""},
      {"an image rectangle without height", "line", {400, 400}, assets + "/line.png", false, ""},
      {"a suffix for the scale already", "logo", {201, 100}, assets + "/logo@3x.png", false, ""},
      {"just over twice", "logo", {201, 100}, assets + "/logo@2x.png", true, assets + "/logo@3x.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the file the question names before asking, so existence afterwards shows whether it
    // was replaced.
    std::ofstream(c.existing) << "old";
    EXPECT_EQ(controller->windowContextRequiresImageSize(context, c.size, c.path, c.existing), c.answer);
    // A refusal changes nothing; the file is removed so the next case starts without it.
    if (!c.answer) {
      EXPECT_TRUE(std::filesystem::exists(c.existing));
      EXPECT_TRUE(tp_getProperty(logo, "timelineImageScale").isNull());
      EXPECT_EQ(image->fileName, "logo@2x.png");
      std::filesystem::remove(c.existing);
      continue;
    }
    EXPECT_TRUE(std::filesystem::exists(c.made));
    EXPECT_FALSE(std::filesystem::exists(c.existing));
    EXPECT_EQ(tp_getProperty(logo, "timelineImageScale"), rt::Value(3));
    EXPECT_EQ(image->fileName, "logo@3x.png");
  }
  // The zero-height line never gets a scale, and nothing is written outside the assets folder.
  EXPECT_TRUE(tp_getProperty(flat, "timelineImageScale").isNull());
  EXPECT_FALSE(std::filesystem::exists(outside + "/logo@3x.png"));
}

TEST_F(ShellEditorTest, TheApplicationIdStaysWithASavedDocumentAndItsPath) {
  auto controller = TPInteractionsController::controllerForCurrentWindow();
  controller->loadModel(TDModel::create<TDModelView>(), "", 1, card);
  auto& context = *controller->context;
  // Never saved: a fresh id each time, none stored.
  auto first = controller->windowContextAppUniqueID(context);
  EXPECT_FALSE(first.empty());
  EXPECT_NE(controller->windowContextAppUniqueID(context), first);
  EXPECT_TRUE(tp_getProperty(card, "timelineUniqueAppID").isNull());

  auto folder = test::makeTempDir("shell-docs");
  ASSERT_TRUE(document->saveToPath(folder + "/one.sketch"));
  // Once saved, the id starts with the page's object ID and "-", repeats on later calls and is
  // stored on the group; saving to another path gives a different id.
  auto id = controller->windowContextAppUniqueID(context);
  EXPECT_EQ(id.rfind(page->objectID() + "-", 0), 0u);
  EXPECT_EQ(controller->windowContextAppUniqueID(context), id);
  EXPECT_EQ(tp_getProperty(card, "timelineUniqueAppID"), rt::Value(id));
  ASSERT_TRUE(document->saveToPath(folder + "/two.sketch"));
  EXPECT_NE(controller->windowContextAppUniqueID(context), id);
}

}  // namespace
}  // namespace zelto

namespace zelto {
namespace {

// The inspector is taller than the right bar: it scrolls inside the bar,
// and its actions pane can be brought into view.
TEST_F(ShellEditorTest, TheInspectorScrollsInsideTheRightBarAndShowsItsActionsPaneWhenAsked) {
  auto controller = open(card, 1);
  ASSERT_TRUE(controller && controller->context);
  auto bar = controller->rightBar.lock();
  auto inspector = controller->propertiesBar;
  ASSERT_TRUE(bar && inspector && inspector->scrollView && inspector->actionsProperties);
  auto scroll = inspector->scrollView;
  auto pane = inspector->actionsProperties;
  // At both window sizes the inspector's scroll view fills the bar exactly while its document
  // stays taller than the visible content.
  for (gfx::Size size : {gfx::Size{1200, 800}, gfx::Size{900, 600}}) {
    window->contentView()->setFrameSize(size);
    EXPECT_EQ(bar->convertRect(scroll->bounds(), scroll.get()), bar->bounds());
    EXPECT_GT(scroll->documentView()->frame().height, scroll->contentSize().height) << "the content scrolls";
  }
  EXPECT_TRUE(pane->isDescendantOf(*scroll->documentView()));
  EXPECT_FALSE(pane->isHidden());
  EXPECT_EQ(scroll->documentVisibleRect().y, 0) << "the top of the inspector shows first";
  // The actions pane lies at least partly below the visible top of the inspector.
  EXPECT_NE(pane->visibleRect(), pane->bounds());

  // Scrolling the pane's bounds into view reports success and leaves the whole pane visible within
  // the bar.
  EXPECT_TRUE(pane->scrollRectToVisible(pane->bounds()));
  EXPECT_EQ(pane->visibleRect(), pane->bounds());
  EXPECT_TRUE(bar->bounds().contains(bar->convertRect(pane->bounds(), pane.get())));
  controller->close();
}

}  // namespace
}  // namespace zelto

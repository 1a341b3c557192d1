/*
 * Hosts the interactions editor: it lays out its panes in code, creates the sub-controllers once,
 * and then gives each window context it loads to all of them. loadModel builds the top context
 * from a model. Editing a nested component pushes the current context on contextStack and loads a
 * new one, and popContext returns to the outer context or closes the editor when none is left. The
 * root view turns moving into and out of a window into viewWillAppear/viewWillDisappear, which set
 * up and tear down the menu manager; key-window notifications do the same while presented.
 * donePressed restores the toolbar, drops the observers and asks the delegate to save and dismiss.
 */
#include "plugin/interactions/interactions_controller.h"

#include <algorithm>

#include "platform/appkit/animation.h"
#include "platform/appkit/application.h"
#include "platform/appkit/constraint.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/stack_view.h"
#include "platform/appkit/view_animator.h"
#include "platform/appkit/window.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/host_access.h"
#include "plugin/interactions/interactions_keyboard_listener.h"
#include "plugin/interactions/interactions_menu_manager.h"
#include "plugin/interactions/interactions_properties.h"
#include "plugin/interactions/interactions_toolbar.h"
#include "plugin/interactions/states_list_view_controller.h"
#include "plugin/model/event_listener.h"
#include "plugin/model/timeline.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPInteractionsController, appkit::NSViewController, "loadModelOfGroup:mode:andShow:",
                "targetSuperview", "componentModelForPath:", "assetsPathForPath:", "fillAndStoreVarNamesForModel:layer:",
                "storeVarNamesRecursive:layer:", "interactionsControllerShouldDismiss:",
                "interactionsControllerShouldSave:", "interactionsControllerWillExportCode:",
                "interactionsController:contextObjectForPath:",
                "windowContext:requiresImageSize:forViewWithPath:existingImage:", "windowContextAppUniqueID:",
                "loadModel:assetsPath:mode:contextObject:", "loadContext:", "pushContextForNested:path:",
                "popContext", "addKeyframeIfRequired:", "migrateToComponents", "donePressed:", "close",
                "prepareForReuse", "canvasControllerShouldSave:", "canvasController:didSelectToEditComponent:path:",
                "windowContextSelectedViewsUpdated:", "windowContextSelectedStateViewsUpdated:",
                "windowContextActiveAnimationUpdated:",
                "showAnimationVCForScriptAnimation:", "dismissAnimationVCAnimated:completion:",
                "animationScriptVC:didSelectView:shouldShowActionsBar:",
                "animationScriptVC:didSelectAnimations:shouldShowActionsBar:", "animationScriptVCPreviewView:fullScreen:",
                "animationScriptVCPreviewFinished:",
                "actionsViewForRunningComponent:", "actionsDidFinishRunningComponent:", "actionsDidStartScreenRecording:",
                "actionsEventSpaceKeyUp:",
                "actionsEventSpaceKeyDown:", "actionsEventLeftMouseDown:event:", "actionsEventLeftMouseUp:")

namespace {

// The editor's root view: entering and leaving a window is the
// controller's appearing and disappearing.
class TPInteractionsRootView : public appkit::NSView {
 public:
  // Holds the controller weakly, so the view does not keep its own controller alive.
  explicit TPInteractionsRootView(std::weak_ptr<TPInteractionsController> owner) : owner_(std::move(owner)) {}
  // Reacts only to a change between being in a window and not. Moving from one window straight to
  // another keeps inWindow true and calls nothing.
  void viewDidMoveToWindow() override {
    bool inWindow = window() != nullptr;
    if (inWindow == inWindow_) return;
    inWindow_ = inWindow;
    auto owner = owner_.lock();
    if (!owner) return;
    if (inWindow)
      owner->viewWillAppear();
    else
      owner->viewWillDisappear();
  }

 private:
  std::weak_ptr<TPInteractionsController> owner_;
  // Starts false, so the first move into a window counts as appearing.
  bool inWindow_ = false;
};

// Adds a pane at frame, in parent's coordinates, with the given resizing mask.
std::shared_ptr<appkit::NSView> barView(appkit::NSView& parent, gfx::Rect frame, appkit::NSAutoresizingMaskOptions mask) {
  auto view = std::make_shared<appkit::NSView>(frame);
  view->setAutoresizingMask(mask);
  parent.addSubview(view);
  return view;
}

}  // namespace

TPInteractionsController::TPInteractionsController() {
  // The handler captures the raw this, so it must not outlive the controller.
  setActionHandler("donePressed:", [this](const rt::ObjectPtr& sender) { donePressed(sender); });
}

// Removes every notification observer. Their blocks hold the controller only weakly, but their
// registrations would otherwise remain.
TPInteractionsController::~TPInteractionsController() { stopObserving(); }

// ---- view life cycle ----

void TPInteractionsController::loadView() {
  using namespace appkit;
  // With these sizes the left bar spans x 0–240 and the right bar x 960–1200, both over y 200–800.
  // The timeline fills y 0–200 at full width, and the canvas gets x 240–960 (width 720) above it.
  const double width = 1200, height = 800, side = 240, bottom = 200;
  // shared_from_this requires the controller to already be owned by a shared_ptr when its view
  // loads.
  auto root = std::make_shared<TPInteractionsRootView>(
      std::static_pointer_cast<TPInteractionsController>(shared_from_this()));
  root->setFrame({0, 0, width, height});
  // The flexible right margin pins the left bar to the left edge, while the right bar's flexible
  // left margin pins it to the right. Both keep their width and stretch in height.
  leftBar = barView(*root, {0, bottom, side, height - bottom}, NSViewHeightSizable | NSViewMaxXMargin);
  auto right = barView(*root, {width - side, bottom, side, height - bottom}, NSViewHeightSizable | NSViewMinXMargin);
  rightBar = right;
  auto stack = std::make_shared<NSStackView>();
  stack->setFrame(right->bounds());
  fixEdges(*stack);
  right->addSubview(stack);
  rightBarStackView = stack;
  // The timeline pins to the bottom and stretches in width only. The canvas takes all growth in
  // both directions.
  timelineContainer = barView(*root, {0, 0, width, bottom}, NSViewWidthSizable | NSViewMaxYMargin);
  auto scroll = std::make_shared<NSScrollView>();
  scroll->setFrame({side, bottom, width - 2 * side, height - bottom});
  scroll->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  root->addSubview(scroll);
  canvas = scroll;
  setView(root);
}

void TPInteractionsController::viewDidLoad() {
  tpProtect("-[TPInteractionsController viewDidLoad]", [&] {
    auto self = std::static_pointer_cast<TPInteractionsController>(shared_from_this());
    TPLogging::shared()->logMixpanelEvent("Prototype.Interaction.Editor-started");
    // Sub-controllers are made here, once per controller. loadContext later gives each of them the
    // current context.
    menuManager = std::make_shared<TPInteractionsMenuManager>();
    menuManager->interactionsController = self;

    auto theme = TPUITheme::sharedInstance();
    setTnBgColor(*view(), theme->canvasBackground());
    auto left = leftBar.lock(), right = rightBar.lock(), timeline = timelineContainer.lock();
    if (left) setTnBgColor(*left, theme->panelBackground());
    if (right) setTnBgColor(*right, theme->panelBackground());
    if (timeline) setTnBgColor(*timeline, theme->animationBarBgColor());

    statesListController = TPStatesListViewController::instantiate();
    if (statesListController && left) {
      auto list = statesListController->view();
      left->addSubview(list);
      list->setFrame(left->bounds());
      fixEdges(*list);
      addBorder(*list, 2, theme->sketchBarsBorderColor());
    }

    canvasController = std::make_shared<TPInteractionsCanvasController>();
    canvasController->setCanvasScrollView(canvas.lock());
    canvasController->setDelegate(self);
    // Canvas selection changes go to the states list.
    canvasController->setSelectionDelegate(statesListController);

    propertiesBar = TPInteractionsProperties::create();
    if (right) {
      // The properties bar fills the right bar directly and is laid over the stack view, which
      // only gets the border.
      propertiesBar->setFrame(right->bounds());
      fixEdges(*propertiesBar);
      right->addSubview(propertiesBar);
    }
    if (auto stack = rightBarStackView.lock()) addBorder(*stack, 1, theme->sketchBarsBorderColor());

    keyboardListener = std::make_shared<TPInteractionsKeyboardListener>();
    keyboardListener->start();
  });
}

void TPInteractionsController::viewWillAppear() {
  tpProtect("-[TPInteractionsController viewWillAppear]", [&] {
    // The toolbar is built before the menu manager is set up and handed it. isPresented then lets
    // key-window notifications set the menus up again.
    setupToolbar();
    if (menuManager) {
      menuManager->setup();
      menuManager->toolbar = toolbar;
    }
    isPresented = true;
  });
}

void TPInteractionsController::viewWillDisappear() {
  tpProtect("-[TPInteractionsController viewWillDisappear]", [&] {
    if (menuManager) menuManager->tearDown();
    isPresented = false;
  });
}

// ---- loading ----

void TPInteractionsController::loadModel(const TDModelViewPtr& model, const std::string& assetsPath, int mode,
                                         const std::shared_ptr<sketch::MSLayer>& contextObject) {
  tpProtect("-[TPInteractionsController loadModel:assetsPath:mode:contextObject:]", [&] {
    // Calling view() runs loadView and viewDidLoad if they have not run, so the panes and
    // sub-controllers exist before the context is handed to them.
    view();  // the panes exist from here on
    auto newContext = TDWindowContext::make();
    newContext->setModel(model);
    newContext->assetsPath = assetsPath;
    newContext->mode = mode;
    newContext->contextObject = contextObject;
    newContext->mainVC = std::static_pointer_cast<appkit::NSViewController>(shared_from_this());
    newContext->document = TPHostAccess::currentDocument();
    newContext->canvasScrollView = canvas;
    // The key window at load time becomes the context's window for observing and for sheets.
    newContext->relatedWindow = appkit::NSApplication::shared().keyWindow();
    // The panel is shown for the new context as soon as it is current.
    context = newContext;
    if (mode == TDWindowContext::kComponentMode) {
      showAnimationVCForScriptAnimation(nullptr);
      if (statesListController) statesListController->setHeaderText("States");
      // One branch is a temporary, so the conditional yields a copy of the states vector, and
      // renames inside the loop do not disturb the iteration.
      for (const auto& state : model && model->states ? *model->states : std::vector<TDModelViewStatePtr>{}) {
        if (!state->name || state->name->find("keyframe") == std::string::npos) continue;
        const std::string old = *state->name;  // a copy: the rename changes the state's own
        std::string renamed = old;
        replaceAll(renamed, "keyframe", "state");
        // For example, "keyframe 2" becomes "state 2", unless a state named "state 2" already
        // exists, in which case it keeps its name.
        if (!model->stateNamed(renamed)) model->refactorStateNameFrom(old, renamed);
      }
    } else if (statesListController) {
      statesListController->setHeaderText("Keyframes");
    }
    loadContext(newContext);
    showHelpOnFirstUse();
  });
}

void TPInteractionsController::loadContext(const std::shared_ptr<TDWindowContext>& newContext, bool returning) {
  tpProtect("-[TPInteractionsController loadContext:]", [&] {
    if (!newContext) return;
    auto self = std::static_pointer_cast<TPInteractionsController>(shared_from_this());
    // Set before addKeyframeIfRequired, which reads the context's mode and default state name.
    context = newContext;
    newContext->delegate = delegate;
    newContext->addSubscriber(self);
    addKeyframeIfRequired(newContext->model());
    // Whether state zero was migrated is remembered, so the delegate is asked to save once setup
    // is done.
    bool migrated = newContext->model() && newContext->model()->migrateStateZero();

    if (canvasController) canvasController->setContext(newContext);
    if (keyboardListener) keyboardListener->setContext(newContext);
    if (propertiesBar) propertiesBar->setContext(newContext);
    if (statesListController) statesListController->setContext(newContext);
    if (toolbar) toolbar->setContext(newContext);
    if (animationVC) animationVC->setContext(newContext);

    // A fresh actions hub is made on every load, so returning to an outer context gives it a new
    // hub bound to this controller.
    auto hub = std::make_shared<TPInteractionsActions>();
    hub->setDelegate(self);
    hub->setContext(newContext);
    newContext->setActions(hub);
    newContext->animationVC = animationVC;
    if (newContext->model()) {
      auto animations = newContext->model()->animations();
      // The first animation, if any, becomes the active one.
      if (!animations.empty()) newContext->setActiveAnimation(animations.front(), newContext->model());
    }
    if (menuManager) menuManager->setContext(newContext);
    // Once per controller: a nested component loads again on the way back.
    observeWindow(newContext->relatedWindow.lock());
    // Mode 0 contexts have their transitions chained again on every load, including on the way
    // back from a nested one.
    if (newContext->mode == 0) migrateToComponents();
    if (toolbar) toolbar->updateBackButton();
    if (migrated)
      if (auto d = delegate.lock()) d->interactionsControllerShouldSave(*this);
    // What the editor itself did to set the component up is not the user's to undo.
    if (!returning) newContext->takeUndoBaseline();
  });
}

void TPInteractionsController::observeWindow(const std::shared_ptr<appkit::NSWindow>& window) {
  auto& center = ns::NotificationCenter::defaultCenter();
  std::weak_ptr<TPInteractionsController> weak =
      std::static_pointer_cast<TPInteractionsController>(shared_from_this());
  // The close-request observer is added only on the first call. It acts only when the
  // notification's object is the context current at that moment.
  if (observers_.empty()) {
    observers_.push_back(center.addObserver(kTimelineCloseRequested, nullptr, [weak](const ns::Notification& n) {
      auto self = weak.lock();
      if (self && self->context && n.object == self->context) self->donePressed(nullptr);
    }));
  }
  // Each window is observed once. A null window, or the one already observed, adds nothing.
  if (!window || observedWindow_.lock() == window) return;
  observedWindow_ = window;
  // Losing key status tears the menus down. Becoming key sets them up again only while the editor
  // is presented.
  observers_.push_back(center.addObserver(appkit::NSWindowDidResignKeyNotification, window,
                                          [weak](const ns::Notification&) {
                                            if (auto self = weak.lock(); self && self->menuManager)
                                              self->menuManager->tearDown();
                                          }));
  observers_.push_back(center.addObserver(appkit::NSWindowDidBecomeKeyNotification, window,
                                          [weak](const ns::Notification&) {
                                            auto self = weak.lock();
                                            if (self && self->isPresented && self->menuManager)
                                              self->menuManager->setup();
                                          }));
}

void TPInteractionsController::stopObserving() {
  for (auto token : observers_) ns::NotificationCenter::defaultCenter().removeObserver(token);
  observers_.clear();
  // Forgetting the window lets a later observeWindow register every observer again.
  observedWindow_.reset();
}

void TPInteractionsController::addKeyframeIfRequired(const TDModelViewPtr& model) {
  tpProtect("-[TPInteractionsController addKeyframeIfRequired:]", [&] {
    if (!model || !context) return;
    // In mode 0, states without any action are dropped and replaced. For example, three states and
    // no actions become two fresh states joined by one transition.
    if (context->mode == 0 && model->states && !model->states->empty() && model->actions.empty())
      model->states = std::nullopt;
    if (model->states && !model->states->empty()) return;
    // Both names come from the context. The first state becomes the default.
    auto first = model->addStateWithSuggestedName(context->defaultStateName());
    auto second = model->addStateWithSuggestedName(context->defaultStateName());
    model->defaultStateName = first->name;
    if (context->mode != 0) return;
    auto transition = TDModelActionScriptAnimation::newScriptAnimationFromState(first, second, model);
    model->actions.push_back(transition);
    // The new transition gets a listener with a timer of 0.
    transition->addListenerWithTimer(0);
  });
}

void TPInteractionsController::migrateToComponents() {
  tpProtect("-[TPInteractionsController migrateToComponents]", [&] {
    if (!context || !context->model()) return;
    TDModelActionScriptAnimationPtr previous;
    // Transitions are chained in order. With A, B and C, A starts on click, B on A's animationend,
    // and C on B's. A transition without listeners is skipped and does not become previous.
    for (const auto& transition : context->model()->animations()) {
      if (!transition->listeners || transition->listeners->empty()) continue;
      const auto& listener = transition->listeners->front();
      if (!previous) {
        listener->event = "click";
        listener->animationName = std::nullopt;
      } else {
        listener->event = "animationend";
        listener->animationName = previous->name;
      }
      previous = transition;
    }
  });
}

// ---- nested components ----

void TPInteractionsController::pushContextForNested(const TDModelViewPtr& model, const std::string& path) {
  tpProtect("-[TPInteractionsController pushContextForNested:path:]", [&] {
    if (!model || !context) return;
    auto nested = TDWindowContext::make();
    nested->setModel(model);
    nested->assetsPath = context->assetsPath;
    nested->document = context->document;
    nested->relatedWindow = context->relatedWindow;
    // A model whose timelineType is "component" opens in mode 1, and any other in mode 0.
    nested->mode = model->timelineType == "component" ? 1 : 0;
    nested->mainVC = std::static_pointer_cast<appkit::NSViewController>(shared_from_this());
    nested->canvasScrollView = canvas;
    if (auto d = delegate.lock()) nested->contextObject = d->interactionsController(*this, path);
    // The current context is stacked before the nested one loads. popContext loads it back.
    contextStack.push_back(context);
    loadContext(nested);
  });
}

void TPInteractionsController::popContext() {
  tpProtect("-[TPInteractionsController popContext]", [&] {
    // The delegate is asked to save before leaving, even when leaving closes the editor.
    if (auto d = delegate.lock()) d->interactionsControllerShouldSave(*this);
    if (contextStack.empty()) {
      donePressed(nullptr);
      return;
    }
    auto outer = contextStack.back();
    contextStack.pop_back();
    // returning keeps the outer context's undo baseline as it was.
    loadContext(outer, true);
  });
}

void TPInteractionsController::canvasControllerShouldSave(TPInteractionsCanvasController&) {
  tpProtect("-[TPInteractionsController canvasControllerShouldSave:]", [&] {
    if (auto d = delegate.lock()) d->interactionsControllerShouldSave(*this);
  });
}

void TPInteractionsController::canvasControllerDidSelectToEditComponent(TPInteractionsCanvasController&,
                                                                        const TDModelViewPtr& model,
                                                                        const std::string& path) {
  tpProtect("-[TPInteractionsController canvasController:didSelectToEditComponent:path:]", [&] {
    if (model) pushContextForNested(model, path);
  });
}

// ---- closing ----

void TPInteractionsController::donePressed(const rt::ObjectPtr&) {
  // Keep the controller alive through its own dismissal.
  auto self = std::static_pointer_cast<TPInteractionsController>(shared_from_this());
  // Done in a separate protected block, so a failure here still lets the second block run.
  tpProtect("-[TPInteractionsController donePressed:]", [&] {
    restoreToolbar();
    if (keyboardListener) keyboardListener->stop();
    dismissAnimationVCAnimated(false, nullptr);
    if (context) {
      context->clearUndoActions();
      context->clearSelection();
    }
  });
  // However the steps above ended, the window goes back to the host.
  tpProtect("-[TPInteractionsController donePressed:]", [&] {
    stopObserving();
    auto d = delegate.lock();
    if (!d) return;
    // Protected on its own, so a failing save still lets the delegate dismiss the editor.
    tpProtect("-[TPInteractionsController donePressed:]", [&] { d->interactionsControllerShouldSave(*this); });
    d->interactionsControllerShouldDismiss(*this);
  });
}

void TPInteractionsController::prepareForReuse() {
  tpProtect("-[TPInteractionsController prepareForReuse]", [&] {
    if (context) {
      if (auto overlay = context->componentActionOverlay.lock()) overlay->removeFromSuperview();
      // Only the canvas and properties bar lose the context. The other sub-controllers keep theirs
      // until the next loadContext.
      context->contextObject = nullptr;
    }
    context = nullptr;
    if (canvasController) canvasController->setContext(nullptr);
    if (propertiesBar) propertiesBar->setContext(nullptr);
  });
}

// ---- subscriber ----

void TPInteractionsController::windowContextSelectedViewsUpdated(TDWindowContext& changed) {
  tpProtect("-[TPInteractionsController windowContextSelectedViewsUpdated:]", [&] { updateAddTransitionItem(changed); });
}

void TPInteractionsController::windowContextSelectedStateViewsUpdated(TDWindowContext& changed) {
  tpProtect("-[TPInteractionsController windowContextSelectedStateViewsUpdated:]",
            [&] { updateAddTransitionItem(changed); });
}

void TPInteractionsController::updateAddTransitionItem(const TDWindowContext& changed) {
  auto item = toolbar ? toolbar->addTransitionItem.lock() : nullptr;
  // Add Transition is enabled while a view or a state view is selected. Nothing happens without a
  // toolbar or the item.
  if (item) item->setEnabled(changed.selectedView() || changed.selectedStateView());
}

}  // namespace zelto

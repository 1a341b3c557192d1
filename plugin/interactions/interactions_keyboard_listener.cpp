/*
 * Installs local monitors for key down, key up, left mouse down and left mouse up, and turns their
 * events into editor commands for the context's window. Each handler first checks that this window
 * is key with no sheet attached and that no focused control owns the input. Keys then select the
 * container, delete, nudge, or forward space to the action hub, and handled keys are swallowed by
 * returning null. Mouse events are only forwarded to the hub, never consumed. start replaces any
 * existing monitors and stop removes them. The context is held weakly, so each handler locks it
 * again.
 */
#include "plugin/interactions/interactions_keyboard_listener.h"

#include <algorithm>
#include <typeinfo>

#include "platform/appkit/application.h"
#include "platform/appkit/collection_view.h"
#include "platform/appkit/event.h"
#include "platform/appkit/outline_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_views.h"
#include "plugin/interactions/component_action_overlay.h"
#include "plugin/interactions/interactions_actions.h"
#include "plugin/model/timeline.h"

namespace zelto {

// Registers the listener's runtime class so these names answer as its selectors.
RT_DEFINE_CLASS(TPInteractionsKeyboardListener, rt::Object, "start", "stop", "setContext:", "context",
                "isKeyWindow", "windowHasFirstResponder", "updateSelectedViewOffset:", "hideSelectedView",
                "selectContainer", "createListeners", "createKeyDownListener", "createKeyUpListener",
                "createMouseDownListener", "createMouseUpListener")

namespace {

constexpr const char* kDeleteStateRequestedNotification = "DeleteStateRequested";
// Shift held: a nudge of ten points instead of one.
constexpr appkit::NSEventModifierFlags kShiftFlag = 0x20000;

// Gives the model only for a draggable that is a live TDUIView; any other draggable, or null,
// gives null.
TDModelViewPtr modelOf(const std::shared_ptr<TDDraggableView>& view) {
  auto live = std::dynamic_pointer_cast<TDUIView>(view);
  return live ? live->representedModel() : nullptr;
}

}  // namespace

// ---- monitors ----

void TPInteractionsKeyboardListener::start() {
  tpProtect("-[TPInteractionsKeyboardListener start]", [&] {
    // stop runs first, so calling start twice never leaves two monitors for one event type.
    stop();
    createListeners();
  });
}

void TPInteractionsKeyboardListener::createListeners() {
  tpProtect("-[TPInteractionsKeyboardListener createListeners]", [&] {
    createKeyDownListener();
    createKeyUpListener();
    createMouseDownListener();
    createMouseUpListener();
  });
}

appkit::NSEventMonitor::Token TPInteractionsKeyboardListener::addMonitor(
    appkit::NSEventType type,
    std::shared_ptr<appkit::NSEvent> (TPInteractionsKeyboardListener::*handler)(
        const std::shared_ptr<appkit::NSEvent>&)) {
  // The monitor outlives nothing it needs: it holds the listener weakly and
  // passes every event on once the listener is gone.
  std::weak_ptr<TPInteractionsKeyboardListener> weakSelf =
      std::static_pointer_cast<TPInteractionsKeyboardListener>(shared_from_this());
  // The handler's result becomes the event passed on: the same event lets it through, and null
  // swallows it.
  return appkit::NSEventMonitor::addLocalMonitorForEventsMatchingMask(
      appkit::eventMaskFor(type), [weakSelf, handler](const std::shared_ptr<appkit::NSEvent>& event) {
        auto self = weakSelf.lock();
        return self ? ((*self).*handler)(event) : event;
      });
}

void TPInteractionsKeyboardListener::createKeyDownListener() {
  keyDownEventMonitor_ = addMonitor(appkit::NSEventType::KeyDown, &TPInteractionsKeyboardListener::handleKeyDown);
}

void TPInteractionsKeyboardListener::createKeyUpListener() {
  keyUpEventMonitor_ = addMonitor(appkit::NSEventType::KeyUp, &TPInteractionsKeyboardListener::handleKeyUp);
}

void TPInteractionsKeyboardListener::createMouseDownListener() {
  mouseDownEventMonitor_ =
      addMonitor(appkit::NSEventType::LeftMouseDown, &TPInteractionsKeyboardListener::handleMouseDown);
}

void TPInteractionsKeyboardListener::createMouseUpListener() {
  mouseUpEventMonitor_ = addMonitor(appkit::NSEventType::LeftMouseUp, &TPInteractionsKeyboardListener::handleMouseUp);
}

void TPInteractionsKeyboardListener::stop() {
  tpProtect("-[TPInteractionsKeyboardListener stop]", [&] {
    // The four monitors are always made together in createListeners, so an empty key-down token is
    // taken to mean none exist.
    if (!keyDownEventMonitor_) return;
    for (auto* monitor : {&keyDownEventMonitor_, &keyUpEventMonitor_, &mouseDownEventMonitor_, &mouseUpEventMonitor_}) {
      if (*monitor) appkit::NSEventMonitor::removeMonitor(**monitor);
      monitor->reset();
    }
  });
}

// ---- where the keys go ----

bool TPInteractionsKeyboardListener::isKeyWindow() {
  return tpProtect("-[TPInteractionsKeyboardListener isKeyWindow]", [&] {
    auto context = context_.lock();
    auto window = context ? context->relatedWindow.lock() : nullptr;
    // With a sheet attached, keys belong to the sheet, so the editor stays out of them.
    return window && appkit::NSApplication::shared().keyWindow() == window && !window->attachedSheet();
  });
}

bool TPInteractionsKeyboardListener::windowHasFirstResponder() {
  return tpProtect("-[TPInteractionsKeyboardListener windowHasFirstResponder]", [&] {
    auto context = context_.lock();
    auto window = context ? context->relatedWindow.lock() : nullptr;
    auto responder = window ? window->firstResponder() : nullptr;
    // A window that is its own first responder has no focused control.
    if (!responder || responder == window) return false;
    // Exact classes: the plain lists of the canvas leave the keys to the
    // editor, while their subclasses (the states outline) keep them.
    const appkit::NSResponder& focused = *responder;
    const std::type_info& type = typeid(focused);
    return type != typeid(appkit::NSCollectionView) && type != typeid(appkit::NSOutlineView);
  });
}

void TPInteractionsKeyboardListener::resignFirstResponder() {
  auto context = context_.lock();
  if (auto window = context ? context->relatedWindow.lock() : nullptr) window->makeFirstResponder(nullptr);
}

// Returns true when a control has focus, leaving the event to it. Escape is the exception: it
// clears the focus and is swallowed through result.
bool TPInteractionsKeyboardListener::focusedControlTakes(const appkit::NSEvent& event,
                                                         std::shared_ptr<appkit::NSEvent>& result) {
  if (!windowHasFirstResponder()) return false;
  if (event.keyCode() == appkit::kVK_Escape) {
    resignFirstResponder();
    tpLogAction("Escape Pressed");
    result = nullptr;
  }
  return true;
}

std::shared_ptr<appkit::NSEvent> TPInteractionsKeyboardListener::handleKeyDown(
    const std::shared_ptr<appkit::NSEvent>& event) {
  std::shared_ptr<appkit::NSEvent> result = event;
  tpProtect("-[TPInteractionsKeyboardListener createKeyDownListener]", [&] {
    // Example: Shift with the left arrow gives an offset of (-10, 0), and without Shift (-1, 0);
    // the up arrow gives positive y.
    const double step = (event->modifierFlags() & kShiftFlag) ? 10 : 1;
    if (!isKeyWindow()) return;
    // A focused field keeps its arrows, space and delete; only Escape, handled there, is
    // swallowed.
    if (focusedControlTakes(*event, result)) return;
    auto context = context_.lock();
    switch (event->keyCode()) {
      case appkit::kVK_Escape: {
        tpLogAction("Escape Pressed");
        auto overlay = context->componentActionOverlay.lock();
        // Escape first closes an open component action overlay: it is dismissed when it is that
        // overlay type, and any other view is just removed. With no overlay, Escape moves the
        // selection up to its container.
        if (overlay && overlay->superview()) {
          if (auto actionOverlay = std::dynamic_pointer_cast<TPComponentActionOverlayView>(overlay))
            actionOverlay->dismiss();
          else
            overlay->removeFromSuperview();
          context->componentActionOverlay.reset();
        } else {
          selectContainer();
        }
        break;
      }
      case appkit::kVK_Space:
        tpLogAction("Space Pressed");
        if (auto hub = TPInteractionsActions::of(context)) hub->eventSpaceKeyDown();
        break;
      case appkit::kVK_Delete:
        tpLogAction("Delete pressed (view)");
        hideSelectedView();
        break;
      case appkit::kVK_LeftArrow:
        tpLogAction("Left Pressed");
        updateSelectedViewOffset({-step, 0});
        break;
      case appkit::kVK_RightArrow:
        tpLogAction("Right Pressed");
        updateSelectedViewOffset({step, 0});
        break;
      case appkit::kVK_DownArrow:
        tpLogAction("Down Pressed");
        updateSelectedViewOffset({0, -step});
        break;
      case appkit::kVK_UpArrow:
        tpLogAction("Up Pressed");
        updateSelectedViewOffset({0, step});
        break;
      default:
        // Unhandled keys return before result is cleared, so they reach the window as usual.
        return;
    }
    result = nullptr;
  });
  return result;
}

std::shared_ptr<appkit::NSEvent> TPInteractionsKeyboardListener::handleKeyUp(
    const std::shared_ptr<appkit::NSEvent>& event) {
  std::shared_ptr<appkit::NSEvent> result = event;
  tpProtect("-[TPInteractionsKeyboardListener createKeyUpListener]", [&] {
    if (!isKeyWindow()) return;
    if (focusedControlTakes(*event, result)) return;
    // Only the space release matters on key up; it pairs with the space down sent to the hub.
    if (event->keyCode() != appkit::kVK_Space) return;
    tpLogAction("Space Pressed");
    if (auto hub = TPInteractionsActions::of(context_.lock())) hub->eventSpaceKeyUp();
    result = nullptr;
  });
  return result;
}

// Mouse presses are only watched: the canvas under them still gets them.
std::shared_ptr<appkit::NSEvent> TPInteractionsKeyboardListener::handleMouseDown(
    const std::shared_ptr<appkit::NSEvent>& event) {
  tpProtect("-[TPInteractionsKeyboardListener createMouseDownListener]", [&] {
    // Clicks in another window, or while a control has focus, are not forwarded.
    if (!isKeyWindow() || windowHasFirstResponder()) return;
    if (auto hub = TPInteractionsActions::of(context_.lock())) hub->eventLeftMouseDown(*event);
  });
  return event;
}

std::shared_ptr<appkit::NSEvent> TPInteractionsKeyboardListener::handleMouseUp(
    const std::shared_ptr<appkit::NSEvent>& event) {
  tpProtect("-[TPInteractionsKeyboardListener createMouseUpListener]", [&] {
    if (!isKeyWindow() || windowHasFirstResponder()) return;
    if (auto hub = TPInteractionsActions::of(context_.lock())) hub->eventLeftMouseUp();
  });
  return event;
}

// ---- commands ----

bool TPInteractionsKeyboardListener::refusesEditing(const TDUIViewPtr& view) {
  // A view with no container cannot be edited. Otherwise, a selectableNotEditable flag on the root
  // container's model or on the view's own model refuses it. Each refusal shows the can't-edit
  // popup, so several refused views in one press show it several times.
  bool refused = !view->containerView();  // a state's root shows the state itself
  if (!refused) {
    auto rootModel = modelOf(view->rootContainerView());
    auto model = view->representedModel();
    refused = (rootModel && rootModel->selectableNotEditable) || (model && model->selectableNotEditable);
  }
  if (refused) showPopupWithText(kCantEditText, kCantEditDelay);
  return refused;
}

void TPInteractionsKeyboardListener::updateSelectedViewOffset(gfx::Size offset) {
  tpProtect("-[TPInteractionsKeyboardListener updateSelectedViewOffset:]", [&] {
    auto context = context_.lock();
    if (!context) return;
    // A copy: moving may change the selection.
    auto views = context->multipleSelectedViews();
    for (const auto& view : views) {
      if (!view || refusesEditing(view)) continue;
      // Writes the frame back and posts the general change: one undo step
      // for all the views moved in this turn.
      view->changeOriginWithOffset(offset);
    }
  });
}

void TPInteractionsKeyboardListener::removeActiveTransition() {
  // Relies on hideSelectedView having checked that the context is alive and a transition is
  // active.
  auto context = context_.lock();
  auto model = context->model();
  // Keyframe animations are chains of transitions that cannot be taken
  // apart: there the press removes nothing (and nothing else either).
  if (context->mode != TDWindowContext::kComponentMode || !model) return;
  auto transition = context->activeAnimation();
  std::vector<TDModelActionPtr> actions;
  // Keeps every action except the active one, so the transition leaves the model's list wherever
  // it sits.
  for (const auto& action : model->actions)
    if (action != transition) actions.push_back(action);
  model->actions = std::move(actions);
  // The model is notified first, then the removed transition with its own type, and only then is
  // the active animation cleared and the last selection marked as not a transition.
  model->postUpdateNotification();
  transition->postUpdateNotificationType(kTransitionRemovedNotificationType);
  context->setActiveAnimation(nullptr, nullptr);
  context->lastSelectionWasAnimation = false;
}

void TPInteractionsKeyboardListener::hideSelectedView() {
  tpProtect("-[TPInteractionsKeyboardListener hideSelectedView]", [&] {
    auto context = context_.lock();
    if (!context) return;
    // When the last thing selected was a transition, delete removes that transition and touches no
    // views or states.
    if (context->lastSelectionWasAnimation && context->activeAnimation()) {
      removeActiveTransition();
      return;
    }
    // Copies: the states list may change the selection as it deletes.
    auto stateViews = context->selectedStateViews();
    for (const auto& stateView : stateViews)
      ns::NotificationCenter::defaultCenter().post(kDeleteStateRequestedNotification, stateView);
    auto views = context->multipleSelectedViews();
    for (const auto& view : views) {
      if (!view || refusesEditing(view)) continue;
      auto model = view->representedModel();
      if (!model) continue;
      // Delete hides rather than removes: alpha 0 keeps the view and its model in place, then the
      // view is refreshed and the change announced.
      model->alpha = 0;
      view->updateFromModel();
      model->postUpdateNotification();
    }
  });
}

void TPInteractionsKeyboardListener::selectContainer() {
  tpProtect("-[TPInteractionsKeyboardListener selectContainer]", [&] {
    auto context = context_.lock();
    if (!context) return;
    auto selected = context->selectedView();
    if (!selected) {
      // Nothing singly selected: any multi-selection is cleared.
      context->clearSelectedViews();
      return;
    }
    // The cast yields null for a container that is not a TDUIView, and setSelectedView then
    // receives null.
    context->setSelectedView(std::dynamic_pointer_cast<TDUIView>(selected->containerView()));
  });
}

}  // namespace zelto

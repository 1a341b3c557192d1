/*
 * Implements the hub's zoom, sheet, component-action, run and canvas-event commands. Each command
 * reaches the editor through the weakly held context and, for runs and events, the weakly held
 * delegate. Most commands run inside tpProtect under a selector-style name and return early when
 * the context or scroll view is gone. The four zoom shortcuts all end in setZoom, which sets the
 * canvas scroll view's magnification. A run sets the context's running and playing flags and keeps
 * the delegate's view in runningComponent until stopRunningComponent stops it and tells the
 * delegate.
 */
#include "plugin/interactions/interactions_actions.h"

#include <algorithm>

#include "platform/appkit/alert.h"
#include "platform/appkit/animation.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "plugin/foundation/logging.h"
#include "plugin/interactions/action_dialogs.h"
#include "plugin/interactions/component_action_overlay.h"
#include "plugin/panel/panel_controller.h"

namespace zelto {

// Registers the class with the runtime under these selectors so the commands can be invoked by
// name; the export and share selectors are added in interactions_actions_export.cpp.
RT_DEFINE_CLASS(TPInteractionsActions, rt::Object, "zoom", "setZoom:", "setZoom:animated:", "zoomIn", "zoomOut",
                "zoomOriginalSize:", "zoomFitToScreenOr1:", "scale", "rotate", "changeDuration", "changeDelay",
                "addComponentAction", "addComponentTimerAction", "canAddComponentAction", "runComponent",
                "runComponentWithHeatmapEnabled:", "stopRunningComponent", "eventSpaceKeyDown", "eventSpaceKeyUp",
                "eventLeftMouseDown:", "eventLeftMouseUp")

namespace {

// Points added to both the document's width and height before fitting, so the fitted canvas keeps
// a border around the content.
constexpr double kContentMargin = 50;
// Lower clamp of the fitted zoom and the point where the halving search below stops.
constexpr float kMinimumFit = 0.1f;

}  // namespace

std::shared_ptr<TPInteractionsActions> TPInteractionsActions::of(const TDWindowContext& context) {
  // Empty when the context holds no actions object, or one of another class.
  return std::dynamic_pointer_cast<TPInteractionsActions>(context.actions());
}

std::shared_ptr<TPInteractionsActions> TPInteractionsActions::of(const std::shared_ptr<TDWindowContext>& context) {
  return context ? of(*context) : nullptr;
}

// ---- zoom ----

float TPInteractionsActions::zoom() {
  // Gives 0 when the context or scroll view is gone; setZoom then returns early for the same
  // reason, so zoomIn and zoomOut do nothing.
  return tpProtect("-[TPInteractionsActions zoom]", [&] {
    auto c = context();
    auto scroll = c ? c->canvasScrollView.lock() : nullptr;
    return scroll ? static_cast<float>(scroll->magnification()) : 0.0f;
  });
}

void TPInteractionsActions::setZoom(float zoom) { setZoom(zoom, true); }

void TPInteractionsActions::setZoom(float zoom, bool animated) {
  tpProtect("-[TPInteractionsActions setZoom:animated:]", [&] {
    auto c = context();
    auto scroll = c ? c->canvasScrollView.lock() : nullptr;
    if (!scroll) return;
    gfx::Rect frame = scroll->frame();
    // Centre of the scroll view's frame, the point held fixed while the magnification changes.
    gfx::Point centre{frame.x + frame.width * 0.5, frame.y + frame.height * 0.5};
    // The animator proxy animates the change, while the direct call applies it at once.
    if (animated)
      appkit::NSViewAnimator(scroll).setMagnification(zoom, centre);
    else
      scroll->setMagnification(zoom, centre);
    // Posted on both paths, so observers of the end of a live magnification also see programmatic
    // zoom changes.
    ns::NotificationCenter::defaultCenter().post(appkit::NSScrollViewDidEndLiveMagnifyNotification, scroll);
  });
}

void TPInteractionsActions::zoomIn() {
  tpLogAction("-[TPInteractionsActions zoomIn]");
  // Doubles the current magnification, for example 0.75 to 1.5; any upper limit is the scroll
  // view's own.
  setZoom(zoom() * 2, true);
}

void TPInteractionsActions::zoomOut() {
  tpLogAction("-[TPInteractionsActions zoomOut]");
  // Halves the current magnification, for example 1.5 to 0.75.
  setZoom(zoom() * 0.5f, true);
}

// The flag is ignored, and the zoom is always animated to 1.
void TPInteractionsActions::zoomOriginalSize(bool) {
  tpLogAction("-[TPInteractionsActions zoomOriginalSize:]");
  setZoom(1.0f, true);
}

void TPInteractionsActions::zoomFitToScreenOr1(bool animated) {
  tpLogAction("-[TPInteractionsActions zoomFitToScreenOr1:]");
  tpProtect("-[TPInteractionsActions zoomFitToScreenOr1:]", [&] {
    auto c = context();
    auto scroll = c ? c->canvasScrollView.lock() : nullptr;
    if (!scroll) return;
    auto document = scroll->documentView();
    gfx::Size content = document ? document->frame().size() : gfx::Size{};
    // Example: a 950 by 550 document becomes 1000 by 600; an absent document view gives 50 by 50.
    content = {content.width + kContentMargin, content.height + kContentMargin};
    gfx::Size view = scroll->frame().size();
    // The smaller ratio makes both dimensions fit: a view of 800 by 900 over 1000 by 600 gives
    // min(0.8, 1.5) = 0.8.
    float fit = static_cast<float>(std::min(view.width / content.width, view.height / content.height));
    // Clamped to the range 0.1 to 1, so fitting can zoom out but never magnifies past the original
    // size.
    fit = std::min(std::max(fit, kMinimumFit), 1.0f);
    float z = fit;
    // A recording is sharpest at a power of one half.
    if (c->isRecordingScreen && fit != 1.0f) {
      // Halves from 1 until z is at or below fit: fit 0.3 gives 0.5, then 0.25. A fit of 0.1 goes
      // 0.5, 0.25, 0.125 and ends at 0.0625.
      z = 1;
      do {
        z *= 0.5f;
        if (z <= fit) break;
      } while (z > kMinimumFit);
    }
    setZoom(z, animated);
  });
}

// ---- sheets ----

void TPInteractionsActions::presentSheet(const char* identifier) {
  tpProtect("-[TPInteractionsActions presentSheet]", [&] {
    // The sheet scenes are registered before the storyboard is asked for one.
    registerActionSheetScenes();
    auto storyboard = appkit::NSStoryboard::storyboardWithName(kInteractionsStoryboard);
    // Only the two controller kinds below receive the context; any other controller is presented
    // without it.
    auto controller = storyboard ? storyboard->instantiateControllerWithIdentifier(identifier) : nullptr;
    if (auto dialog = std::dynamic_pointer_cast<TPActionDialogController>(controller))
      dialog->setContext(context());
    else if (auto scale = std::dynamic_pointer_cast<TPScaleViewController>(controller))
      scale->setContext(context());
    // The sheet is presented only when the current window has a panel controller.
    if (auto panel = TPPanelController::panelForCurrentWindow()) panel->presentSheet(controller);
  });
}

// Each identifier names a scene in kInteractionsStoryboard.
void TPInteractionsActions::scale() { presentSheet("TPScaleViewController"); }
void TPInteractionsActions::rotate() { presentSheet("TPRotateViewController"); }
void TPInteractionsActions::changeDuration() { presentSheet("TPChangeDurationController"); }
void TPInteractionsActions::changeDelay() { presentSheet("TPChangeDelayController"); }

// ---- component actions ----

void TPInteractionsActions::showAlert(const std::string& message) {
  auto c = context();
  auto alert = std::make_shared<appkit::NSAlert>();
  alert->setMessageText(message);
  alert->addButtonWithTitle("OK");
  alert->setAlertStyle(appkit::NSAlertStyle::Warning);
  // The alert is attached to the related window, and the empty handler ignores which button was
  // pressed.
  alert->beginSheetModalForWindow(c ? c->relatedWindow.lock() : nullptr, [](long) {});
}

void TPInteractionsActions::openOverlay(const std::optional<std::string>& event) {
  auto c = context();
  if (!c) return;
  // Any overlay still shown is removed first, so this path leaves at most one overlay on the
  // canvas.
  if (auto open = c->componentActionOverlay.lock()) open->removeFromSuperview();
  // event is nullopt for a plain action and "timer" for a timer action; the context keeps the
  // overlay only weakly.
  c->componentActionOverlay = TPComponentActionOverlayView::createOverlayWithContext(c, event);
}

void TPInteractionsActions::addComponentAction() {
  tpProtect("-[TPInteractionsActions addComponentAction]", [&] {
    auto c = context();
    if (!c) return;
    auto selected = c->selectedView();
    // Checks run in this order: two or more layers, then no layer and no state, then a fully
    // transparent layer. The first failing check decides the message.
    if (c->multipleSelectedViews().size() >= 2) return showAlert("Please select a single layer");
    if (!selected && !c->selectedStateView()) return showAlert("Please select a layer");
    if (selected && selected->alphaValue() == 0)
      return showAlert("Transparent layers (zero opacity) can't be used for actions");
    openOverlay(std::nullopt);
  });
}

void TPInteractionsActions::addComponentTimerAction() {
  tpProtect("-[TPInteractionsActions addComponentTimerAction]", [&] {
    auto c = context();
    if (!c) return;
    auto state = c->selectedStateView();
    // Falls back to the selected view's state when no state itself is selected.
    if (!state) state = c->selectedViewStateView();
    if (!state) return showAlert("Select a state to add it a timer.");
    openOverlay("timer");
  });
}

bool TPInteractionsActions::canAddComponentAction() {
  return tpProtect("-[TPInteractionsActions canAddComponentAction]", [&] {
    auto c = context();
    // Answers false outside component mode or without a context.
    if (!c || c->mode != TDWindowContext::kComponentMode) return false;
    auto views = c->multipleSelectedViews();
    // One selected layer is allowed only when it is not fully transparent. With no layers, a
    // selected state is needed, and two or more layers give false.
    if (views.size() == 1) return c->selectedView() && c->selectedView()->alphaValue() > 0;
    return views.empty() && c->selectedStateView() != nullptr;
  });
}

// ---- running ----

void TPInteractionsActions::runComponent() { runComponentWithHeatmapEnabled(true); }

// Acts as a toggle: called while a run is active, it stops that run instead.
void TPInteractionsActions::runComponentWithHeatmapEnabled(bool heatmap) {
  tpProtect("-[TPInteractionsActions runComponentWithHeatmapEnabled:]", [&] {
    auto c = context();
    if (!c) return;
    if (c->isRunningComponent) return stopRunningComponent();
    c->isRunningComponent = true;
    // Playback stays off while the delegate prepares the canvas, and is switched on again just
    // before runAsComponent.
    c->setIsPlayingAnimation(false);
    auto d = delegate();
    // Replaces the view kept from the previous run.
    runningComponent = d ? d->actionsViewForRunningComponent(*this) : nullptr;
    if (!runningComponent) return;
    // Sets normal playback speed before the model is pushed into the view tree.
    runningComponent->playFactor = 1.0f;
    runningComponent->updateFromModelRecursive();
    c->setIsPlayingAnimation(true);
    runningComponent->runAsComponent();
    // Set after runAsComponent; the heat map is shown only when enabled and no timer of the
    // component is active.
    runningComponent->componentHeatMapDisabled = !heatmap;
    if (heatmap && !runningComponent->componentHasActiveTimer()) runningComponent->showComponentHeatMap();
  });
}

void TPInteractionsActions::stopRunningComponent() {
  tpProtect("-[TPInteractionsActions stopRunningComponent]", [&] {
    auto c = context();
    if (!c) return;
    // Clears the running, playing and recording flags even when no run is active.
    c->isRunningComponent = false;
    c->setIsPlayingAnimation(false);
    c->isRecordingScreen = false;
    // The view stops first, then the delegate is told, and finally the recording shade is removed;
    // runningComponent itself stays set.
    if (runningComponent) runningComponent->stopComponent();
    if (auto d = delegate()) d->actionsDidFinishRunningComponent(*this);
    if (recorderShadeView) recorderShadeView->removeFromSuperview();
  });
}

// ---- canvas events ----

void TPInteractionsActions::eventSpaceKeyDown() {
  // Each canvas event is passed on unchanged and dropped when there is no delegate.
  if (auto d = delegate()) d->actionsEventSpaceKeyDown(*this);
}

void TPInteractionsActions::eventSpaceKeyUp() {
  if (auto d = delegate()) d->actionsEventSpaceKeyUp(*this);
}

void TPInteractionsActions::eventLeftMouseDown(appkit::NSEvent& event) {
  if (auto d = delegate()) d->actionsEventLeftMouseDown(*this, event);
}

void TPInteractionsActions::eventLeftMouseUp() {
  if (auto d = delegate()) d->actionsEventLeftMouseUp(*this);
}

}  // namespace zelto

// The editor controller's side of the timeline panel (shown while a
// transition is active, its selection handed to the inspector, its
// previews played on the canvas), of the exports the editor starts itself
// (a GIF to disk, a shared GIF link, the hand-off page) and of the action
// hub's canvas requests.
#include "platform/appkit/alert.h"
#include "platform/appkit/animation.h"
#include "platform/appkit/view_animator.h"
#include "platform/foundation/workspace.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/component_links.h"
#include "plugin/cloud/first_generation.h"
#include "plugin/cloud/share_controller.h"
#include "plugin/foundation/logging.h"
#include "plugin/interactions/interactions_controller.h"
#include "plugin/interactions/interactions_properties.h"
#include "plugin/model/app.h"
#include "plugin/timeline/animation_export.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

namespace {

// Connects the editor controller to three things: the timeline panel, the exports it starts
// itself, and the canvas requests of the action hub. The panel is created lazily when the window
// context reports an active transition. Both animationVC and the context keep it, and it fades in
// or out over kPanelFadeDuration, except while an undo is being applied. Panel selections go to
// propertiesBar, and preview requests and preview ends go to canvasController. The GIF and
// hand-off exports refuse re-entry through isExportingGIF and isExportingCode, which their async
// callbacks clear through a weak reference to the controller.
constexpr double kPanelFadeDuration = 0.15;
// Web: what the hand-off page shows.
constexpr unsigned kHandoffPlatform = 1;

// The panel's and the exports' handlers answer to their names, as the
// controller's other handlers do.
[[maybe_unused]] const bool kTimelineSelectors = [] {
  // Runs once at static initialization; its result is never read. Each listed name is added as an
  // instance selector of the runtime class named TPInteractionsController.
  TPInteractionsController::staticClass();
  auto& cls = rt::Class::define("TPInteractionsController", &appkit::NSViewController::staticClass());
  for (const char* selector : {"animationScriptVCDidSelectDone:", "animationScriptVCTimeUpdated:",
                               "animationScriptVCPressedCode:", "animationScriptVCPressedGif:", "gifPressed:",
                               "codePressed:", "exportCode", "exportHandoff"})
    cls.addInstanceSelector(selector);
  return true;
}();

// Shows a modal alert titled Failed with the given text and one OK button; runModal returns only
// after the user closes it.
void showFailedAlert(const std::string& description) {
  appkit::NSAlert alert;
  alert.setIcon("osx_icon_forApp");
  alert.setMessageText("Failed");
  alert.setInformativeText(description);
  alert.addButtonWithTitle("OK");
  alert.runModal();
}

}  // namespace

// ---- the timeline panel ----

void TPInteractionsController::windowContextActiveAnimationUpdated(TDWindowContext& changed) {
  tpProtect("-[TPInteractionsController windowContextActiveAnimationUpdated:]", [&] {
    auto shown = animationVC ? animationVC->scriptAnimation() : nullptr;
    // Nothing is done when the panel already shows the active transition, so repeated
    // notifications for the same one neither rebuild it nor fade it again. A new active transition
    // reuses any existing panel. No active transition dismisses the panel, and it fades only when
    // the change does not come from an undo.
    if (shown == changed.activeAnimation()) return;
    if (changed.activeAnimation())
      showAnimationVCForScriptAnimation(changed.activeAnimation());
    else
      dismissAnimationVCAnimated(!changed.isApplyingUndo, nullptr);
  });
}

// Creates the panel on first use only and then reuses it, pointing it at the given transition on
// every call. A new panel gets the controller as delegate and the context, and the context keeps
// it too, so dismissAnimationVCAnimated can clear both. If the container is gone, the panel is
// still created and registered but is never added to a view.
void TPInteractionsController::showAnimationVCForScriptAnimation(const TDModelActionScriptAnimationPtr& animation) {
  tpProtect("-[TPInteractionsController showAnimationVCForScriptAnimation:]", [&] {
    auto logger = TDActionLogger::shared();
    logger->logAction("Animation selected: " + (animation ? animation->modelID : std::string("(null)")));
    logger->logEvent("Animation selected");
    // Read once up front: during an undo the panel appears at full opacity with no fade.
    bool undoing = context && context->isApplyingUndo;
    if (!animationVC) {
      animationVC = TPScriptAnimationVC::instantiate();
      // A failed instantiation leaves animationVC null, so the next call tries again.
      if (!animationVC) return;
      animationVC->delegate = std::static_pointer_cast<TPInteractionsController>(shared_from_this());
      animationVC->setContext(context);
      if (context) context->animationVC = animationVC;
      if (auto container = timelineContainer.lock()) {
        auto panel = animationVC->view();
        panel->setFrame(container->bounds());
        fixEdges(*panel);
        container->addSubview(panel);
        animationVC->viewWillAppear();
        if (!undoing) {
          // Starts transparent so the group below can fade it up to 1 over kPanelFadeDuration.
          panel->setAlphaValue(0);
          appkit::NSAnimationContext::runAnimationGroup([&](appkit::NSAnimationContext& group) {
            group.setDuration(kPanelFadeDuration);
            appkit::NSAnimator::animatorFor(panel)->setAlphaValue(1);
          });
        }
      }
    }
    // Runs for new and existing panels alike, so switching between transitions keeps one panel and
    // only swaps what it shows.
    animationVC->setScriptAnimation(animation);
  });
}

// Removes the current panel, either at once or after a fade, and then runs completion. The panel
// is captured up front. finish clears animationVC and the context's reference only while they
// still point to that panel, so a panel made during the fade is left in place.
void TPInteractionsController::dismissAnimationVCAnimated(bool animated, std::function<void()> completion) {
  tpProtect("-[TPInteractionsController dismissAnimationVCAnimated:completion:]", [&] {
    auto panel = animationVC;
    auto finish = [this, panel, completion](bool stopPreview) {
      if (panel) {
        panel->resetScreenState();
        panel->removeViewFromSuperview();
        // Only the faded path passes true, which toggles a playing preview off with factor 1; the
        // immediate path leaves the preview alone.
        if (stopPreview && panel->isPlaying()) panel->togglePlayPreviewWithFactor(1, false);
      }
      if (animationVC == panel) animationVC = nullptr;
      if (context && context->animationVC.lock() == panel) context->animationVC.reset();
      if (completion) completion();
    };
    // No panel, no animation asked for, or a view never loaded: finish runs at once, and
    // completion still runs.
    if (!panel || !animated || !panel->isViewLoaded()) {
      finish(false);
      return;
    }
    // Weak, so a fade that ends after the controller is gone does nothing at all, and completion
    // is then never called.
    std::weak_ptr<TPInteractionsController> weak =
        std::static_pointer_cast<TPInteractionsController>(shared_from_this());
    appkit::NSAnimationContext::runAnimationGroup(
        [&](appkit::NSAnimationContext& group) {
          group.setDuration(kPanelFadeDuration);
          appkit::NSAnimator::animatorFor(panel->view())->setAlphaValue(0);
        },
        [weak, panel, finish] {
          auto self = weak.lock();
          if (!self) return;
          // A transition became active again while the panel faded: it stays.
          auto active = self->context ? self->context->activeAnimation() : nullptr;
          // The panel stays only if it is still the controller's panel and shows exactly the
          // transition that is now active. It then fades back to 1, and neither finish nor
          // completion runs.
          if (active && self->animationVC == panel && panel->scriptAnimation() == active) {
            appkit::NSAnimationContext::runAnimationGroup([&](appkit::NSAnimationContext& group) {
              group.setDuration(kPanelFadeDuration);
              appkit::NSAnimator::animatorFor(panel->view())->setAlphaValue(1);
            });
            return;
          }
          finish(true);
        });
  });
}

// Hands one selected panel view to the inspector as a one-element list, while a null view sets
// nullopt rather than an empty list. The trailing flag is ignored.
void TPInteractionsController::animationScriptVCDidSelectView(TPScriptAnimationVC&,
                                                             const std::shared_ptr<appkit::NSView>& selected, bool) {
  tpProtect("-[TPInteractionsController animationScriptVC:didSelectView:shouldShowActionsBar:]", [&] {
    if (!propertiesBar) return;
    if (selected)
      propertiesBar->selectedAnimationDraggables = std::vector<std::shared_ptr<appkit::NSView>>{selected};
    else
      propertiesBar->selectedAnimationDraggables = std::nullopt;
  });
}

void TPInteractionsController::animationScriptVCDidSelectAnimations(
    TPScriptAnimationVC&, const std::shared_ptr<const TDModelAnimationSet>& animations, bool) {
  tpProtect("-[TPInteractionsController animationScriptVC:didSelectAnimations:shouldShowActionsBar:]", [&] {
    // Without propertiesBar the selection is simply dropped.
    if (propertiesBar) propertiesBar->setSelectedAnimations(animations);
  });
}

void TPInteractionsController::animationScriptVCDidSelectDone(TPScriptAnimationVC&) {}

void TPInteractionsController::animationScriptVCTimeUpdated(TPScriptAnimationVC&) {}

// The panel's buttons lead into the same exports as the named handlers: code goes to exportCode,
// and GIF goes to gifPressed with no sender.
void TPInteractionsController::animationScriptVCPressedCode(TPScriptAnimationVC&) {
  tpProtect("-[TPInteractionsController animationScriptVCPressedCode:]", [&] { exportCode(); });
}

void TPInteractionsController::animationScriptVCPressedGif(TPScriptAnimationVC&) {
  tpProtect("-[TPInteractionsController animationScriptVCPressedGif:]", [&] { gifPressed(nullptr); });
}

// Returns the view the panel plays its preview in. Full screen is honoured only when the context's
// mode is 0; otherwise, or without a context, the preview plays on the canvas. Without
// canvasController the result is null.
TDUIViewPtr TPInteractionsController::animationScriptVCPreviewView(TPScriptAnimationVC&, bool fullScreen) {
  return tpProtect("-[TPInteractionsController animationScriptVCPreviewView:fullScreen:]",
                   [&]() -> TDUIViewPtr {
                     if (!canvasController) return nullptr;
                     if (fullScreen && context && context->mode == 0)
                       return canvasController->prepareViewForAnimationPreviewFullScreen();
                     return canvasController->prepareViewForAnimationPreviewOnCanvas();
                   });
}

void TPInteractionsController::animationScriptVCPreviewFinished(TPScriptAnimationVC&) {
  tpProtect("-[TPInteractionsController animationScriptVCPreviewFinished:]", [&] {
    // Lets the canvas restore itself after a preview; a finished component run from the hub does
    // the same through actionsDidFinishRunningComponent.
    if (canvasController) canvasController->updateCanvasOnAnimationEnded();
  });
}

// ---- exports ----

void TPInteractionsController::gifPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsController gifPressed:]", [&] {
    tpLogAction("-[TPInteractionsController gifPressed:]");
    // One GIF export at a time: a press while one runs is ignored until the export's callback
    // clears the flag.
    if (isExportingGIF) return;
    isExportingGIF = true;
    std::weak_ptr<TPInteractionsController> weak =
        std::static_pointer_cast<TPInteractionsController>(shared_from_this());
    // Given false as its fallback result, the inner tpProtect yields true only when
    // exportGifWithContext returned normally.
    bool started = tpProtect("-[TPInteractionsController gifPressed:]", false, [&] {
      TPAnimationExport::exportGifWithContext(context, true, [weak](const std::shared_ptr<TPAnimationExport>&) {
        // Weak capture: an export that finishes after the controller is released touches nothing.
        if (auto self = weak.lock()) self->isExportingGIF = false;
      });
      return true;
    });
    // A recording that never started never calls back.
    if (!started) isExportingGIF = false;
  });
}

void TPInteractionsController::codePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsController codePressed:]", [&] { exportCode(); });
}

// Opens the share sheet first, so it is up while recording and upload run, then records a GIF and
// uploads it to get a link. The sheet is held strongly through both callbacks and ends showing
// either the link or an error. Each call starts its own recording and upload.
void TPInteractionsController::exportCode() {
  tpProtect("-[TPInteractionsController exportCode]", [&] {
    tpLogAction("-[TPInteractionsController exportCode]");
    auto sheet = std::dynamic_pointer_cast<TDPresentLinkController>(instantiateShareScene("TDPresentLinkController"));
    // A missing or differently typed scene stops here, before any recording starts.
    if (!sheet) return;
    presentViewControllerAsSheet(sheet);
    std::weak_ptr<TPInteractionsController> weak =
        std::static_pointer_cast<TPInteractionsController>(shared_from_this());
    TPAnimationExport::exportGifWithContext(context, false, [weak, sheet](const std::shared_ptr<TPAnimationExport>& exporter) {
      tpProtect("-[TPInteractionsController exportCode]_recorded", [&] {
        if (auto self = weak.lock()) self->isExportingGIF = false;
        // A null exporter sends an empty local path, and the upload's reply then decides between
        // link and error.
        generateShareGIFURLWithLocalGIFURL(
            *TPAPIClient::sharedClient(), exporter ? exporter->fileURL() : std::string(),
            [sheet](const std::optional<std::string>& url, const std::optional<ns::Error>& error) {
              // A missing link or any error shows an error. When the reply carries no error
              // object, a generic one with code 0 is built.
              tpProtect("-[TPInteractionsController exportCode]_uploaded", [&] {
                // A failed upload is shown in the sheet, which would otherwise wait for ever.
                if (url && !error)
                  sheet->setLink(url);
                else
                  sheet->showError(error.value_or(
                      ns::Error::withDescription(kZeltoServerErrorDomain, 0, "The GIF could not be shared.")));
              });
            });
      });
    });
  });
}

// Builds a one-component app from the current model and asks the server for a shareable link. It
// then opens the hand-off page for the returned code-generation id through the workspace.
// isExportingCode blocks repeat presses from the request until its callback runs. The delegate
// hears of the export before anything is built.
void TPInteractionsController::exportHandoff() {
  tpProtect("-[TPInteractionsController exportHandoff]", [&] {
    tpLogAction("-[TPInteractionsController exportHandoff]");
    // No context or no model: nothing happens and the flag stays clear.
    if (isExportingCode || !context || !context->model()) return;
    isExportingCode = true;
    if (auto d = delegate.lock()) d->interactionsControllerWillExportCode(*this);
    auto app = TDModel::create<TDModelApp>();
    app->isComponent = true;
    // A copy: the upload makes view names distinct, which is not an edit of the user's.
    auto component = context->model()->copyAs<TDModelView>();
    // Falls back to the user's own model if copying fails, so the upload still carries one
    // component.
    app->components = std::vector<TDModelViewPtr>{component ? component : context->model()};
    std::weak_ptr<TPInteractionsController> weak =
        std::static_pointer_cast<TPInteractionsController>(shared_from_this());
    bool started = tpProtect("-[TPInteractionsController exportHandoff]", false, [&] {
      generateShareableLinkForApp(
          *TPAPIClient::sharedClient(), app, context->assetsPath, true, kHandoffPlatform,
          [weak](const std::optional<std::string>&, const rt::Value& codeGenId, const rt::Value&,
                 const std::optional<ns::Error>& error) {
            auto self = weak.lock();
            // Cleared before the reply is examined, so a new export can start whatever the outcome
            // was.
            if (self) self->isExportingCode = false;
            tpProtect("-[TPInteractionsController exportHandoff]_block", [&] {
              // An error wins over any id the reply carries; without an error,
              // codeGenerationIdText may still yield nothing, which also ends in the alert.
              auto id = error ? std::nullopt : codeGenerationIdText(codeGenId);
              // Without an id there is no page to open: say so instead.
              if (!id) return showFailedAlert(error ? error->localizedDescription() : "The server sent no link.");
              ns::Workspace::shared().openURL(componentHandoffLink(*id));
            });
          });
      return true;
    });
    // Same as in gifPressed: an export that never started leaves no callback to clear the flag.
    if (!started) isExportingCode = false;
  });
}

// ---- the action hub's requests ----

TDUIViewPtr TPInteractionsController::actionsViewForRunningComponent(TPInteractionsActions&) {
  // Gives the hub a canvas view to run the component in, or null without canvasController.
  return tpProtect("-[TPInteractionsController actionsViewForRunningComponent:]", [&] {
    return canvasController ? canvasController->prepareViewForAnimationPreviewComponentsMode() : nullptr;
  });
}

void TPInteractionsController::actionsDidFinishRunningComponent(TPInteractionsActions&) {
  tpProtect("-[TPInteractionsController actionsDidFinishRunningComponent:]", [&] {
    if (canvasController) canvasController->updateCanvasOnAnimationEnded();
  });
}

void TPInteractionsController::actionsDidStartScreenRecording(TPInteractionsActions&) {
  tpProtect("-[TPInteractionsController actionsDidStartScreenRecording:]", [&] {
    // Called once recording has begun; it disables zoom, the one item toolbarRecordPressed left
    // enabled.
    if (auto zoom = toolbar ? toolbar->zoomItem.lock() : nullptr) zoom->setEnabled(false);
  });
}

// Both space release and mouse release leave the canvas move mode, while space down and mouse down
// go to the canvas's own handlers.
void TPInteractionsController::actionsEventSpaceKeyUp(TPInteractionsActions&) {
  tpProtect("-[TPInteractionsController actionsEventSpaceKeyUp:]", [&] {
    if (canvasController) canvasController->exitCanvasMoveMode();
  });
}

void TPInteractionsController::actionsEventSpaceKeyDown(TPInteractionsActions&) {
  tpProtect("-[TPInteractionsController actionsEventSpaceKeyDown:]", [&] {
    if (canvasController) canvasController->handleSpaceDown();
  });
}

void TPInteractionsController::actionsEventLeftMouseDown(TPInteractionsActions&, appkit::NSEvent& event) {
  tpProtect("-[TPInteractionsController actionsEventLeftMouseDown:event:]", [&] {
    if (canvasController) canvasController->handleLeftMouseDown(event);
  });
}

void TPInteractionsController::actionsEventLeftMouseUp(TPInteractionsActions&) {
  tpProtect("-[TPInteractionsController actionsEventLeftMouseUp:]", [&] {
    if (canvasController) canvasController->exitCanvasMoveMode();
  });
}

}  // namespace zelto

// The editor controller's side of the toolbar: putting it up and giving the
// host's back, the delayed first-use help tip, and the toolbar commands that
// need the controller (leaving, exports, sharing, recording, sheets).
#include "platform/appkit/nib.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "plugin/cloud/login_controller.h"
#include "plugin/cloud/share_controller.h"
#include "plugin/cloud/user.h"
#include "plugin/foundation/logging.h"
#include "plugin/interactions/interactions_controller.h"
#include "plugin/interactions/interactions_toolbar.h"
#include "plugin/model/view.h"
#include "plugin/timeline/animation_export_settings.h"

namespace zelto {

namespace {

// Puts the editor's toolbar on the context's window, gives the host's toolbar back later, and
// answers the toolbar's buttons. setupToolbar picks the keyframe or component toolbar by the
// context's mode and remembers the window's own toolbar in oldToolbar; restoreToolbar puts that
// back. Export and share buttons either open sheets here or hand off to the action hub found for
// the context. The back button pops a nested component context or ends editing. The help tip is
// shown after kHelpTipDelay, and only if the view is still on screen.
constexpr double kHelpTipDelay = 5;

// Makes a new settings controller from the editor storyboard on each call. It is null if the
// storyboard or the cast fails, which callers treat as no sheet.
std::shared_ptr<TPAnimationExportSettingsController> exportSettingsSheet() {
  auto storyboard = appkit::NSStoryboard::storyboardWithName(TPInteractionsController::kStoryboard);
  if (!storyboard) return nullptr;
  return std::dynamic_pointer_cast<TPAnimationExportSettingsController>(
      storyboard->instantiateControllerWithIdentifier(TPAnimationExportSettingsController::kIdentifier));
}

}  // namespace

void TPInteractionsController::setupToolbar() {
  tpProtect("-[TPInteractionsController setupToolbar]", [&] {
    auto window = context ? context->relatedWindow.lock() : nullptr;
    if (!window) return;
    // Keyframe mode gets the animations toolbar, and every other mode gets the components toolbar.
    toolbar = context->mode == TDWindowContext::kKeyframeMode ? TPInteractionsToolbar::animationsToolbar()
                                                               : TPInteractionsToolbar::componentsToolbar();
    if (!toolbar) return;
    toolbar->actionsDelegate = std::static_pointer_cast<TPInteractionsController>(shared_from_this());
    // An editor toolbar left on the window is not the host's: keep the one remembered.
    if (!std::dynamic_pointer_cast<TPInteractionsToolbar>(window->toolbar())) oldToolbar = window->toolbar();
    window->setToolbar(toolbar);
    toolbar->setSizeMode(appkit::NSToolbarSizeMode::Small);
    toolbar->setContext(context);
    // A toolbar made after the context was loaded (the view appearing again)
    // must not show the laid-out title inside a nested component.
    toolbar->updateBackButton();
  });
}

void TPInteractionsController::restoreToolbar() {
  tpProtect("-[TPInteractionsController restoreToolbar]", [&] {
    auto window = context ? context->relatedWindow.lock() : nullptr;
    if (!window) return;
    // A window that had no toolbar of its own is left without one.
    if (oldToolbar || std::dynamic_pointer_cast<TPInteractionsToolbar>(window->toolbar()))
      window->setToolbar(oldToolbar);
  });
}

void TPInteractionsController::showHelpOnFirstUse() {
  tpProtect("-[TPInteractionsController showHelpOnFirstUse]", [&] {
    // Strong capture keeps the controller alive until the delayed block runs, even if the editor
    // closed meanwhile.
    auto self = std::static_pointer_cast<TPInteractionsController>(shared_from_this());
    ns::RunLoop::main().after(kHelpTipDelay, [self] {
      tpProtect("-[TPInteractionsController showHelpOnFirstUse]_block_invoke", [&] {
        // Closed in the meantime: no tip, and it does not count.
        if (!self->isViewLoaded() || !self->view()->superview()) return;
        if (self->toolbar) self->toolbar->showHelpTip();
      });
    });
  });
}

// ---- TPInteractionsToolbarDelegate ----

std::string TPInteractionsController::toolbarBackTitle(TPInteractionsToolbar&) {
  // The same host title is returned if the lambda throws. An empty contextStack means the
  // top-level component, whose back leads out to the host.
  return tpProtect("-[TPInteractionsController toolbarBackTitle:]", std::string("Back to Sketch"),
                   [&] { return std::string(contextStack.empty() ? "Back to Sketch" : "Back"); });
}

void TPInteractionsController::toolbarBackPressed(TPInteractionsToolbar&) {
  auto self = shared_from_this();  // Done may release the controller's last holder
  tpProtect("-[TPInteractionsController toolbarBackPressed:]", [&] {
    // Nested: go up one level. At the top, donePressed ends editing.
    if (!contextStack.empty()) {
      popContext();
      tpLogEvent("Prototype.Interaction.Top-Bar.Back-to-parent");
    } else {
      donePressed(nullptr);
      tpLogEvent("Prototype.Interaction.Top-Bar.Back-to-Sketch");
    }
  });
}

void TPInteractionsController::toolbarFeedbackPressed(TPInteractionsToolbar&) {
  tpProtect("-[TPInteractionsController toolbarFeedbackPressed:]", [&] {
    auto sheet = std::dynamic_pointer_cast<appkit::NSViewController>(instantiateShareScene("TPFeedbackController"));
    if (sheet) presentViewControllerAsSheet(sheet);
  });
}

void TPInteractionsController::toolbarSettingsPressed(TPInteractionsToolbar&) {
  tpProtect("-[TPInteractionsController toolbarSettingsPressed:]", [&] {
    // As it comes: the sheet edits the user's stored defaults, never the component's own.
    if (auto sheet = exportSettingsSheet()) presentViewControllerAsSheet(sheet);
  });
}

void TPInteractionsController::toolbarExportGifPressed(TPInteractionsToolbar&) {
  tpProtect("-[TPInteractionsController toolbarExportGifPressed:]", [&] {
    tpLogEvent("Prototype.Interaction.Top-Bar.Export-gif");
    auto sheet = exportSettingsSheet();
    if (!sheet || !context || !context->model()) return;
    const auto& model = context->model();
    // Gives the sheet the component's own size; stored settings, if any, prefill it, and otherwise
    // it keeps what it loaded with.
    sheet->setOriginalSize({static_cast<double>(model->width), static_cast<double>(model->height)});
    if (model->exportSettings) sheet->setSettings(model->exportSettings);
    presentViewControllerAsSheet(sheet);
    // Weak captures: the sheet's block keeps neither the context nor the model alive. If the model
    // is gone by confirm time, nothing is saved or exported.
    std::weak_ptr<TDWindowContext> weakContext = context;
    std::weak_ptr<TDModelView> weakModel = model;
    sheet->setCompletionBlock([weakContext, weakModel](const std::shared_ptr<TPAnimationExportSettings>& settings) {
      tpProtect("-[TPInteractionsController toolbarExportGifPressed:]_block_invoke", [&] {
        auto model = weakModel.lock();
        if (!model) return;
        // Kept on the component, so it is saved onto the layer with it.
        model->exportSettings = settings;
        auto confirmedContext = weakContext.lock();
        // The settings are saved first, and the export runs only if a hub is found for the
        // context.
        if (auto hub = TPInteractionsActions::of(confirmedContext))
          hub->exportGifWithSettings(settings, nullptr);
      });
    });
  });
}

void TPInteractionsController::toolbarExportVideoPressed(TPInteractionsToolbar&) {
  tpProtect("-[TPInteractionsController toolbarExportVideoPressed:]", [&] {
    tpLogEvent("Prototype.Interaction.Top-Bar.Export-video");
    // The completion ignores whatever it is given.
    if (auto hub = TPInteractionsActions::of(context)) hub->exportVideoAndSave([](auto&&...) {});
  });
}

void TPInteractionsController::toolbarExportCodePressed(TPInteractionsToolbar&) {
  tpProtect("-[TPInteractionsController toolbarExportCodePressed:]", [&] {
    tpLogEvent("Prototype.Interaction.Top-Bar.Export-code");
    if (auto hub = TPInteractionsActions::of(context)) hub->exportCode(nullptr);
  });
}

void TPInteractionsController::toolbarRecordPressed(TPInteractionsToolbar& pressed) {
  tpProtect("-[TPInteractionsController toolbarRecordPressed:]", [&] {
    // Every item but zoom is disabled while recording; actionsDidStartScreenRecording then
    // disables zoom once recording actually begins.
    pressed.enableAll(false);
    if (auto zoom = pressed.zoomItem.lock()) zoom->setEnabled(true);
    tpLogEvent("Prototype.Interaction.Top-Bar.Record");
    if (auto hub = TPInteractionsActions::of(context)) hub->startRecording();
  });
}

void TPInteractionsController::toolbarShareGifLinkPressed(TPInteractionsToolbar&) {
  tpProtect("-[TPInteractionsController toolbarShareGifLinkPressed:]", [&] {
    tpLogEvent("Prototype.Interaction.Top-Bar.Share");
    auto hub = TPInteractionsActions::of(context);
    if (!hub) return;
    // Component mode shares through the code export with its extra flag set, while other modes
    // share a GIF link.
    if (context->mode == TDWindowContext::kComponentMode)
      hub->exportCode(nullptr, true);
    else
      hub->shareGIF(nullptr);
  });
}

void TPInteractionsController::showLogin() {
  tpProtect("-[TPInteractionsController showLogin]", [&] {
    auto sheet = std::dynamic_pointer_cast<TPLoginController>(TPLoginController::instantiateScene("TPLoginController"));
    if (!sheet) return;
    // After a successful login, the shared user's info is fetched again with an empty completion.
    sheet->setPostSuccessfullLoginBlock(
        [] { TDUser::sharedInstance()->fetchUserInfoWithCompletion(std::function<void()>()); });
    presentViewControllerAsSheet(sheet);
  });
}

}  // namespace zelto

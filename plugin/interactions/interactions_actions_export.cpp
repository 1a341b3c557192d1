// The hub's export and share commands: GIF and MP4 files, component links
// on the hand-off viewer (with their privacy switch) and shared GIF links.
#include <optional>
#include <utility>

#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/window.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/component_links.h"
#include "plugin/cloud/first_generation.h"
#include "plugin/cloud/share_controller.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/foundation/logging.h"
#include "plugin/interactions/action_dialogs.h"
#include "plugin/interactions/interactions_actions.h"
#include "plugin/model/app.h"
#include "plugin/ui/full_screen_loader.h"
#include "plugin/timeline/animation_export_settings.h"

namespace zelto {

namespace {

// Scene identifiers given to instantiateShareScene: one for the component link sheet and one for
// the shared GIF link sheet.
constexpr const char* kComponentLinkScene = "TDTimelinePresentLinkController";
constexpr const char* kShareLinkScene = "TDPresentLinkController";
// Message and display time used when changing a link's privacy fails.
constexpr const char* kPrivacyFailedText = "Failed to update link permissions!";
constexpr double kPrivacyFailureSeconds = 3;
// Web: what the hand-off viewer opens.
constexpr unsigned kComponentPlatform = 1;

// The commands answer to their names, as the hub's others do.
[[maybe_unused]] const bool kExportSelectors = [] {
  // staticClass is called first, so the class set up in interactions_actions.cpp exists before
  // define is asked for it by name.
  TPInteractionsActions::staticClass();
  auto& cls = rt::Class::define("TPInteractionsActions", &rt::Object::staticClass());
  for (const char* selector :
       {"exportGifWithSettings:completion:", "exportVideoAndSave:", "exportCode:", "exportCode:isShareLink:",
        "exportCode:isShareLink:isVideoLink:", "exportCode:isShareLink:isVideoLink:presentLinkController:",
        "shareGIF:", "shareRecordedGIF:completion:"})
    cls.addInstanceSelector(selector);
  // The value itself is unused; it only makes this registration run during static initialisation.
  return true;
}();

std::shared_ptr<TDPresentLinkController> linkSheet(const char* identifier) {
  // Null when the scene is missing or is not a link controller.
  return std::dynamic_pointer_cast<TDPresentLinkController>(instantiateShareScene(identifier));
}

void presentFrom(const std::shared_ptr<TDWindowContext>& context, const std::shared_ptr<appkit::NSViewController>& sheet) {
  // Sheets are presented from the context's main view controller; nothing happens without that
  // controller or without a sheet.
  auto presenter = context ? context->mainVC.lock() : nullptr;
  if (presenter && sheet) presenter->presentViewControllerAsSheet(sheet);
}

void dismissSheet(const std::shared_ptr<appkit::NSViewController>& sheet) {
  if (!sheet) return;
  // Dismissed through its presenter; a sheet that is not presented is left alone.
  if (auto presenter = sheet->presentingViewController()) presenter->dismissViewController(sheet);
}

// True only for a box that exists and is on.
bool isOn(const std::shared_ptr<appkit::NSButton>& box) { return box && box->state() == appkit::NSControlStateValueOn; }

// The shared GIF's link into its sheet; a failed upload is shown there
// rather than leaving the sheet uploading for ever.
void showSharedGIF(const std::shared_ptr<TDPresentLinkController>& sheet, const std::optional<std::string>& url,
                   const std::optional<ns::Error>& error) {
  if (!sheet) return;
  // A URL with no error becomes the link. Otherwise the sheet shows the given error, or a generic
  // server error with code 0 when there is none.
  if (url && !error)
    sheet->setLink(url);
  else
    sheet->showError(error.value_or(ns::Error::withDescription(kZeltoServerErrorDomain, 0, "The GIF could not be shared.")));
}

}  // namespace

// ---- files ----

void TPInteractionsActions::exportGifWithSettings(const std::shared_ptr<TPAnimationExportSettings>& settings,
                                                  TPAnimationExport::Completion completion) {
  tpProtect("-[TPInteractionsActions exportGifWithSettings:completion:]", [&] {
    tpLogAction("-[TPInteractionsActions exportGifWithSettings:completion:]");
    // The key window is taken before the isExporting check; the loader is shown over it.
    auto window = appkit::NSApplication::shared().keyWindow();
    // Only one export runs at a time: a request made during a running export is dropped, and its
    // completion is never called.
    if (isExporting) return;
    // record is called only inside beginFileExport, while settings and this are still in scope for
    // the reference capture.
    beginFileExport(window, "Generating GIF file", std::move(completion), [&](TPAnimationExport::Completion done) {
      TPAnimationExport::exportGifWithContext(context(), settings, true, std::move(done));
    });
  });
}

void TPInteractionsActions::exportVideoAndSave(TPAnimationExport::Completion completion) {
  tpProtect("-[TPInteractionsActions exportVideoAndSave:]", [&] {
    tpLogAction("-[TPInteractionsActions exportVideoAndSave:]");
    auto window = appkit::NSApplication::shared().keyWindow();
    if (isExporting) return;
    beginFileExport(window, "Generating Video file", std::move(completion), [&](TPAnimationExport::Completion done) {
      TPAnimationExport::exportMP4WithContext(context(), true, std::move(done));
    });
  });
}

// Sets isExporting, shows the full-screen loader and starts the recording. The recording's
// completion clears the flag, runs the caller's completion and then removes the loader, in that
// order.
void TPInteractionsActions::beginFileExport(const std::shared_ptr<appkit::NSWindow>& window, const std::string& title,
                                            TPAnimationExport::Completion completion,
                                            const std::function<void(TPAnimationExport::Completion)>& record) {
  isExporting = true;
  TPFullScreenLoader::addLoaderToWindow(window, title);
  // The hub is held weakly, so a pending export never keeps it alive; if it is gone, only the flag
  // clearing is skipped.
  std::weak_ptr<TPInteractionsActions> weak = std::static_pointer_cast<TPInteractionsActions>(shared_from_this());
  std::weak_ptr<appkit::NSWindow> weakWindow = window;
  // started is true only when the call of record returns through the lambda's return true; false
  // is the value given for any other outcome.
  bool started = tpProtect("-[TPInteractionsActions beginFileExport]", false, [&] {
    record([weak, weakWindow, completion](const std::shared_ptr<TPAnimationExport>& exporter) {
      if (auto self = weak.lock()) self->isExporting = false;
      // The loader goes whatever the caller's completion does.
      tpProtect("-[TPInteractionsActions beginFileExport]_completion", [&] {
        if (completion) completion(exporter);
      });
      // The window is held weakly; removal is asked for with whatever the lock yields.
      TPFullScreenLoader::removeLoaderForWindow(weakWindow.lock());
    });
    return true;
  });
  if (started) return;
  // A recording that never started never calls back: nothing may stay blocked.
  isExporting = false;
  // The loader comes off the window captured at the start.
  TPFullScreenLoader::removeLoaderForWindow(window);
}

// ---- component links ----

void TPInteractionsActions::exportCode(std::function<void()> completion) { exportCode(std::move(completion), false); }
// The shorter overloads set isShareLink and isVideoLink to false.
void TPInteractionsActions::exportCode(std::function<void()> completion, bool isShareLink) {
  exportCode(std::move(completion), isShareLink, false);
}

void TPInteractionsActions::exportCode(std::function<void()> completion, bool isShareLink, bool isVideoLink) {
  tpProtect("-[TPInteractionsActions exportCode:isShareLink:isVideoLink:]", [&] {
    tpLogAction("-[TPInteractionsActions exportCode:isShareLink:isVideoLink:]");
    // A sheet opened now would never get a link: the running export owns the flag.
    if (isExporting) return;
    auto c = context();
    // Needs both a context and the component link scene, or no sheet is shown.
    auto sheet = linkSheet(kComponentLinkScene);
    if (!c || !sheet) return;
    presentFrom(c, sheet);
    std::weak_ptr<TPInteractionsActions> weak = std::static_pointer_cast<TPInteractionsActions>(shared_from_this());
    // Cancelling clears the export flag so a later export can start.
    sheet->setCancelBlock([weak] {
      if (auto self = weak.lock()) self->isExporting = false;
    });
    sheet->setRequireLoginCheckboxChanged(privacySwitch(sheet));
    // The privacy checkbox is hidden, both buttons are disabled and the spinner runs until the
    // server callback.
    setShown(sheet->requireLoginCheckbox(), false);
    if (auto perform = sheet->performButton()) perform->setEnabled(false);
    if (auto dismiss = sheet->dismissButton()) dismiss->setEnabled(false);
    spin(sheet->progressIndicator(), true);
    // Hands the prepared sheet to the four-argument overload, which performs the export.
    exportCode(std::move(completion), isShareLink, isVideoLink, sheet);
  });
}

void TPInteractionsActions::exportCode(std::function<void()> completion, bool isShareLink, bool isVideoLink,
                                       const std::shared_ptr<TDPresentLinkController>& sheet) {
  tpProtect("-[TPInteractionsActions exportCode:isShareLink:isVideoLink:presentLinkController:]", [&] {
    // Checked here too, because this overload can be called directly with a sheet from elsewhere.
    if (isExporting) return;
    auto c = context();
    if (!c || !c->model()) return;
    // Set before the app is built. The early return below clears it again, and the server callback
    // clears it on both success and failure while the hub exists.
    isExporting = true;

    // A copy of the canvas model is wrapped as the single component of a private component app.
    auto app = TDModel::create<TDModelApp>();
    app->isComponent = true;
    app->isPrivate = true;
    auto component = c->model()->copyAs<TDModelView>();
    if (!component) {
      isExporting = false;
      return;
    }
    component->enforceChildrenNamesDistinctFromParents();
    app->components = std::vector<TDModelViewPtr>{component};
    // The app is tagged with the delegate's unique id for this window when a delegate is set.
    if (auto delegate = c->delegate.lock()) app->sketchPageID = delegate->windowContextAppUniqueID(*c);
    // The viewer shows the component as designed, whatever its root's opacity on the canvas.
    component->alpha = 1.0f;

    // The privacy switch of a sheet addresses the link that sheet shows,
    // also when the sheet came from elsewhere (a recording's).
    if (sheet && !sheet->requireLoginCheckboxChanged()) sheet->setRequireLoginCheckboxChanged(privacySwitch(sheet));

    std::weak_ptr<TPInteractionsActions> weak = std::static_pointer_cast<TPInteractionsActions>(shared_from_this());
    // The true flag and kComponentPlatform are passed as given. The callback reads only the
    // code-generation id and the error.
    generateShareableLinkForApp(
        *TPAPIClient::sharedClient(), app, c->assetsPath, true, kComponentPlatform,
        [weak, sheet, completion, isShareLink, isVideoLink](const std::optional<std::string>&, const rt::Value& codeGenId,
                                                           const rt::Value&, const std::optional<ns::Error>& error) {
          tpProtect("-[TPInteractionsActions exportCode:isShareLink:isVideoLink:presentLinkController:]_block", [&] {
            auto self = weak.lock();
            if (sheet) spin(sheet->progressIndicator(), false);
            // A reported error and an id that codeGenerationIdText cannot turn into text both
            // count as failure.
            std::optional<std::string> id = error ? std::nullopt : codeGenerationIdText(codeGenId);
            // releaseCodeGenId becomes empty on failure, so no id from an earlier link remains.
            if (self) self->releaseCodeGenId = id.value_or("");
            if (!id) {
              if (self) self->isExporting = false;
              // On failure the sheet is dismissed and a modal alert shows the error's description,
              // or a fixed message when there is no error.
              dismissSheet(sheet);
              appkit::NSAlert alert;
              alert.setIcon("osx_icon_forApp");
              alert.setMessageText("Failed");
              alert.setInformativeText(error ? error->localizedDescription() : "The server sent no link.");
              alert.addButtonWithTitle("OK");
              alert.runModal();
              return;
            }
            if (sheet) {
              // The sheet keeps the id so its privacy switch can address this link.
              sheet->setReleaseCodeGenId(id);
              sheet->setLink(componentTimelineLink(*id, isShareLink, isVideoLink));
            }
            if (self) self->isExporting = false;
            // completion runs only when a link was made.
            if (completion) completion();
          });
        });
  });
}

// Builds the handler for the sheet's require-login checkbox. It holds the sheet only weakly, so it
// never keeps a closed sheet alive.
std::function<void(bool)> TPInteractionsActions::privacySwitch(const std::shared_ptr<TDPresentLinkController>& sheet) {
  std::weak_ptr<TDPresentLinkController> weakSheet = sheet;
  return [weakSheet](bool isPrivate) {
    tpProtect("-[TPInteractionsActions requireLoginCheckboxChanged]", [&] {
      auto sheet = weakSheet.lock();
      if (!sheet) return;
      auto id = sheet->releaseCodeGenId();
      // On failure the checkbox and access button are hidden, the failure image and text appear,
      // and the checkbox returns to its previous state. The access button is enabled only if the
      // box ends up on, and three seconds later the controls come back and the result is hidden.
      auto failed = [weakSheet, isPrivate] {
        auto sheet = weakSheet.lock();
        if (!sheet) return;
        setShown(sheet->requireLoginCheckbox(), false);
        setShown(sheet->manageAccessButton(), false);
        showResultImage(sheet->resultImageView(), kFailureImage);
        showFailureText(sheet->resultLabel(), kPrivacyFailedText);
        if (auto box = sheet->requireLoginCheckbox())
          box->setState(isPrivate ? appkit::NSControlStateValueOff : appkit::NSControlStateValueOn);
        if (auto manage = sheet->manageAccessButton()) manage->setEnabled(isOn(sheet->requireLoginCheckbox()));
        afterDelay(kPrivacyFailureSeconds, [weakSheet] {
          auto sheet = weakSheet.lock();
          if (!sheet) return;
          setShown(sheet->requireLoginCheckbox(), true);
          setShown(sheet->manageAccessButton(), true);
          setShown(sheet->resultImageView(), false);
          setShown(sheet->resultLabel(), false);
        });
      };
      // A sheet without a link has nothing whose privacy could change.
      if (!id || id->empty()) return failed();
      // Success leaves the sheet as the user set it; only an error runs failed.
      setComponentLinkPrivacy(*TPAPIClient::sharedClient(), *id, isPrivate,
                              [failed](const std::optional<ns::Error>& error) {
                                if (error) failed();
                              });
    });
  };
}

// ---- shared GIF links ----

void TPInteractionsActions::shareGIF(std::function<void()> completion) {
  tpProtect("-[TPInteractionsActions shareGIF:]", [&] {
    tpLogAction("-[TPInteractionsActions shareGIF:]");
    auto c = context();
    if (!c || !c->model()) return;
    // The settings sheet comes from the interactions storyboard and is seeded with the model's
    // size and its last export settings.
    auto storyboard = appkit::NSStoryboard::storyboardWithName(kInteractionsStoryboard);
    if (!storyboard) return;
    auto settingsSheet = std::dynamic_pointer_cast<TPAnimationExportSettingsController>(
        storyboard->instantiateControllerWithIdentifier(TPAnimationExportSettingsController::kIdentifier));
    if (!settingsSheet) return;
    auto model = c->model();
    settingsSheet->setOriginalSize({model->width, model->height});
    if (model->exportSettings) settingsSheet->setSettings(model->exportSettings);
    std::weak_ptr<TDWindowContext> weakContext = c;
    std::weak_ptr<TDModelView> weakModel = model;
    // Everything is held weakly. On confirmation the settings are stored on the model, and the GIF
    // is exported through the hub the context holds at that moment.
    settingsSheet->setCompletionBlock(
        [weakContext, weakModel, completion](const std::shared_ptr<TPAnimationExportSettings>& settings) {
          tpProtect("-[TPInteractionsActions shareGIF:]_settings", [&] {
            auto c = weakContext.lock();
            auto model = weakModel.lock();
            if (!c || !model) return;
            model->exportSettings = settings;
            auto hub = of(*c);
            if (!hub) return;
            // When the file is written, the hub looked up again from the context moves on to the
            // upload.
            hub->exportGifWithSettings(settings, [weakContext, completion](const std::shared_ptr<TPAnimationExport>& exporter) {
              auto c = weakContext.lock();
              if (!c) return;
              if (auto hub = of(*c)) hub->shareRecordedGIF(exporter, completion);
            });
          });
        });
    presentFrom(c, settingsSheet);
  });
}

void TPInteractionsActions::shareRecordedGIF(const std::shared_ptr<TPAnimationExport>& exporter,
                                             std::function<void()> completion) {
  tpProtect("-[TPInteractionsActions shareRecordedGIF:completion:]", [&] {
    isExporting = false;
    // The flag is cleared before the link sheet is presented from the context.
    auto sheet = linkSheet(kShareLinkScene);
    presentFrom(context(), sheet);
    // A missing exporter sends an empty file path; a failed upload is shown inside the sheet by
    // showSharedGIF.
    generateShareGIFURLWithLocalGIFURL(
        *TPAPIClient::sharedClient(), exporter ? exporter->fileURL() : std::string(),
        [sheet, completion](const std::optional<std::string>& url, const std::optional<ns::Error>& error) {
          tpProtect("-[TPInteractionsActions shareRecordedGIF:completion:]_block", [&] {
            showSharedGIF(sheet, url, error);
            // completion runs after the sheet is updated, whether or not the upload succeeded.
            if (completion) completion();
          });
        });
  });
}

}  // namespace zelto

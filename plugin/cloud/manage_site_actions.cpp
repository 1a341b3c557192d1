// The site sheet's actions that act at once: publishing, the browser
// openings, the versions list, the form entries and the deletion.
#include <sys/stat.h>

#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "platform/foundation/workspace.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/manage_site_controller.h"
#include "plugin/cloud/sites_api.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/app.h"
#include "plugin/ui/alert.h"

namespace zelto {
namespace {

// The same message serves all three failures of the entries download: no access token, a failed or
// non-2xx answer, and a file that cannot be claimed or written.
constexpr const char* kFormsFailed = "Failed. We've been notified. Please try again later";

// "<base><ext>", else "<base> 2<ext>", "<base> 3<ext>"…: the first name in
// `folder` that nothing holds yet, claimed by creating it empty.
std::optional<std::string> claimFreeFile(const std::string& folder, const std::string& base, const std::string& ext) {
  // Tries at most 9999 names; for example, with "entries.csv" and "entries 2.csv" taken, the third
  // pass yields "entries 3.csv".
  for (int n = 1; n < 10000; ++n) {
    std::string path = folder + "/" + base + (n == 1 ? "" : " " + std::to_string(n)) + ext;
    // A successful create ends the search, and the empty file already holds the name for the
    // caller to fill.
    if (ns::createExclusiveFile(path, 0644)) return path;
    // When neither the name nor the folder exists, the create failed for want of a folder, so
    // further numbers would fail too and the search stops.
    if (!ns::fileExists(path) && !ns::fileExists(folder)) return std::nullopt;
  }
  // Reached only when all 9999 names were refused.
  return std::nullopt;
}

}  // namespace

// Both publishing buttons are disabled before the request, so a second click cannot send while an
// answer is pending.
void TPManageSiteController::sendPublishing(const rt::Value& params, const char* failure) {
  auto& o = outlets_;
  o.buttonUnpublish->setEnabled(false);
  o.buttonPublishLatest->setEnabled(false);
  // The callback holds the controller strongly, so the sheet stays alive until the answer arrives.
  auto self = std::static_pointer_cast<TPManageSiteController>(shared_from_this());
  editAppWithID(*TPAPIClient::sharedClient(), app_->appID.value_or(""), params,
                [self, failure](const rt::Value& answer, const std::optional<ns::Error>& error) {
                  if (error) {
                    TPLogging::shared()->logErrorWithNSError(*error, "-[TPManageSiteController publishing]");
                    runSiteWarningAlert(failure);
                    return;
                  }
                  // On success the answer refreshes the record, and the sheet is redrawn from it.
                  self->app_->fillMetadata(answer);
                  self->updateUI();
                });
}

void TPManageSiteController::publishLatestClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPManageSiteController publishLatestClicked:]", [&] {
    // Without a latest release there is nothing to make live, so no request is sent.
    if (!app_ || app_->latestReleaseShortId.value_or("").empty()) return;
    sendPublishing(rt::Value::dictOf({{"live_release_short_id", *app_->latestReleaseShortId}}),
                   "Failed to publish. We've been notified. Please try again later");
  });
}

void TPManageSiteController::unpublishClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPManageSiteController unpublishClicked:]", [&] {
    if (!app_) return;
    sendPublishing(rt::Value::dictOf({{"live_release_id", -1}}),
                   "Failed to unpublish. We've been notified. Please try again later");
  });
}

void TPManageSiteController::viewLiveClicked(const rt::ObjectPtr& sender) {
  tpProtect("-[TPManageSiteController viewLiveClicked:]", [&] {
    if (!app_) return;
    // An unpublished site has no live address, so the versions sheet opens in its place.
    if (!app_->isPublished) return manageLiveVersionClicked(sender);
    ns::Workspace::shared().openURL(hostedSiteAddress("/" + app_->slug.value_or("")));
  });
}

void TPManageSiteController::viewLatestClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPManageSiteController viewLatestClicked:]", [&] {
    if (app_) ns::Workspace::shared().openURL(hostedSiteAddress("/preview/" + app_->latestReleaseShortId.value_or("")));
  });
}

void TPManageSiteController::manageLiveVersionClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPManageSiteController manageLiveVersionClicked:]", [&] {
    // The site scenes are registered before each instantiation, so the identifier below can be
    // resolved.
    registerSiteScenes();
    auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
    auto versions = std::dynamic_pointer_cast<TPSiteVersionsController>(
        storyboard->instantiateControllerWithIdentifier("TPSiteVersionsController"));
    // A missing scene, or one of another type, casts to null and the click does nothing.
    if (!versions) return;
    versions->setApp(app_);
    presentViewControllerAsSheet(versions);
  });
}

void TPManageSiteController::formsDownloadCSV(const rt::ObjectPtr& sender) {
  tpProtect("-[TPManageSiteController formsDownloadCSV:]", [&] {
    if (!app_) return;
    auto token = TPAPIClient::sharedClient()->accessToken();
    if (!token) {
      // Without an account the entries cannot be asked for.
      runSiteWarningAlert(kFormsFailed);
      return;
    }
    ns::URLRequest request;
    request.url = hostedSiteAddress("/forms/" + app_->slug.value_or("") + "/csv");
    request.timeoutSeconds = 60;
    request.setHeader("Authorization", "JWT " + *token);
    if (auto serial = TPLogging::serialNumber()) request.setHeader("X-Mac-Serial-Number", *serial);
    // The sender may not be a control; the download still runs, just without disabling anything.
    auto button = std::dynamic_pointer_cast<appkit::NSControl>(sender);
    if (button) button->setEnabled(false);
    // The request holds the button weakly; if the sheet closes meanwhile, re-enabling is skipped.
    std::weak_ptr<appkit::NSControl> weakButton = button;
    ns::URLSession::shared().dataTask(request, [weakButton](const ns::URLResult& result) {
      // The session answers off the main run loop, so button changes, alerts and file work are
      // sent back to it.
      ns::RunLoop::main().async([weakButton, result] {
        tpProtect("-[TPManageSiteController formsDownloadCSV:] answer", [&] {
          if (auto b = weakButton.lock()) b->setEnabled(true);
          if (result.error) TPLogging::shared()->logErrorWithNSError(*result.error, "formsDownloadCSV");
          // Only a successful answer's body is the entries; an error page is not.
          if (result.error || !result.response || result.response->statusCode / 100 != 2 || !result.data) {
            runSiteWarningAlert(kFormsFailed);
            return;
          }
          auto disposition = result.response->headers.find("content-disposition");
          // The body is saved as a zip only when the content-disposition header names a ".zip"
          // file; otherwise it is saved as CSV.
          const bool zip =
              disposition != result.response->headers.end() && disposition->second.find(".zip") != std::string::npos;
          const std::string desktop = ns::expandTilde("~/Desktop");
          ns::createDirectory(desktop, true);
          auto path = claimFreeFile(desktop, "entries", zip ? ".zip" : ".csv");
          // A write failure removes the empty claimed file, so no blank entries file is left on
          // the Desktop.
          if (!path || !ns::writeFileAtomically(*path, *result.data)) {
            if (path) ns::removeItem(*path);
            runSiteWarningAlert(kFormsFailed);
            return;
          }
          // Show where it landed; opening a downloaded file is left to the user.
          ns::Workspace::shared().openURL("file://" + desktop + "/");
        });
      });
    });
  });
}

void TPManageSiteController::formsOpenWebsite(const rt::ObjectPtr&) {
  tpProtect("-[TPManageSiteController formsOpenWebsite:]", [&] {
    if (app_) ns::Workspace::shared().openURL(hostedSiteAddress("/forms/" + app_->slug.value_or("") + "/html/"));
  });
}

void TPManageSiteController::deleteAppClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPManageSiteController deleteAppClicked:]", [&] {
    if (!app_) return;
    auto alert = std::make_shared<appkit::NSAlert>();
    alert->setIcon("osx_icon_forApp");
    alert->addButtonWithTitle("Cancel");
    alert->addButtonWithTitle("Delete");
    alert->setMessageText("Delete site '" + app_->name + "'?");
    alert->setInformativeText("This action is not reversable");
    alert->setAlertStyle(appkit::NSAlertStyle::Warning);
    // Cancel is added first, so only the second button, Delete, lets the deletion go ahead.
    if (alert->runModal() != appkit::NSAlertSecondButtonReturn) return;
    auto self = std::static_pointer_cast<TPManageSiteController>(shared_from_this());
    deleteAppWithID(*TPAPIClient::sharedClient(), app_->appID.value_or(""), [self](const std::optional<ns::Error>& error) {
      if (error) {
        TPLogging::shared()->logErrorWithNSError(*error, "-[TPManageSiteController deleteAppClicked:]");
        runSiteWarningAlert("Failed to delete. We've been notified. Please try again later");
        return;
      }
      // The sheet closes first, and then the change notice is posted for listeners of the app
      // list.
      self->dismissController(nullptr);
      ns::NotificationCenter::defaultCenter().post(kTDDidChangeApps);
    });
  });
}

}  // namespace zelto

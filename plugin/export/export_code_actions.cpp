// What the upload sheet's buttons do with a shown release: open, sync and
// share, publish or manage the site, and the side doors.
#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/notification_center.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/manage_site_controller.h"
#include "plugin/cloud/my_exports_controller.h"
#include "plugin/cloud/projects.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/cloud/sites_api.h"
#include "plugin/cloud/web_app_link.h"
#include "plugin/export/export_code_controller.h"
#include "plugin/export/export_code_internal.h"
#include "plugin/export/zelto_api.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/app.h"
#include "plugin/model/app_document.h"
#include "plugin/ui/alert.h"
#include "plugin/ui/help_controller.h"

namespace zelto {

namespace {

// Checked after a publish attempt: an unpublished app whose slug has exactly this many characters
// is sent to site management.
constexpr std::size_t kUnpublishedSlugLength = 7;
constexpr const char* kUploadHelpText =
    "💡 Your design is being uploaded to Zelto Cloud. Once upload is done you will be provided with a link that your "
    "can share. The link will be of your responsive design viewable on any browser. Anyone with that link can also "
    "get the code for your design.";

// A string is returned as it is. Other values go through objectIdText, and `fallback` is used when
// that yields nothing.
std::string textOr(const rt::Value& value, const std::string& fallback) {
  if (value.isString()) return value.string();
  return objectIdText(value).value_or(fallback);
}

}  // namespace

// Only the maker's own web app receives the user's token; any other host a
// reply or a site names opens plainly.
void TDExportCodeController::openLink(const std::optional<std::string>& link) {
  // Nothing opens when no link is known yet.
  if (link) openLinkWithTokenIfWebApp(*link);
}

void TDExportCodeController::syncAndSharePressed(const rt::ObjectPtr&) {
  tpProtect("-[TDExportCodeController syncAndSharePressed:]", [&] {
    // After a sync, the button shares: it opens shareURL_, or codeGenURL_ when no share link was
    // built.
    if (didSync_) {
      openLink(shareURL_ ? shareURL_ : codeGenURL_);
      tpLogEvent("Export.Draft.Share");
      return;
    }
    tpLogEvent("Export.Draft.Sync");
    // The button is disabled while the request runs, so a second press cannot start another sync
    // before the reply.
    if (auto button = syncAndShareButton()) {
      button->setTitle("Syncing...");
      button->setEnabled(false);
    }
    // The reply holds the sheet weakly; if the sheet is gone by then, the reply does nothing.
    std::weak_ptr<TDExportCodeController> weak = self();
    syncRelease(*TPAPIClient::sharedClient(), releaseObj(),
                [weak](const rt::Value& reply, const std::optional<ns::Error>& error) {
                  auto sheet = weak.lock();
                  if (!sheet) return;
                  tpProtect("-[TDExportCodeController syncAndSharePressed:]_block_invoke", [&] {
                    auto button = sheet->syncAndShareButton();
                    // The button is re-enabled in every outcome; only its title differs.
                    if (button) button->setEnabled(true);
                    // 400: the release is already the project's.
                    if (error && error->code != 400) {
                      if (button) button->setTitle("Sync & Share");
                      return;
                    }
                    if (button) button->setTitle("Share");
                    sheet->didSync_ = true;
                    std::string link = sheet->codeGenURL_.value_or("");
                    const rt::Value& release = sheet->releaseObj();
                    // A dictionary reply with a string "prototype_url" uses it directly. Otherwise
                    // short_id "ab12" and homepage_slug "home" give
                    // webAppAddress("/#/p/ab12/home"). Without a dictionary reply, the release's
                    // project_short_id is used, falling back to projectId_. With neither, the link
                    // stays codeGenURL_ or empty.
                    if (reply.isDictionary()) {
                      link = reply["prototype_url"].isString()
                                 ? reply["prototype_url"].string()
                                 : webAppAddress("/#/p/" + textOr(reply["short_id"], "") + "/" +
                                                 textOr(release["homepage_slug"], ""));
                    } else if (release.isDictionary()) {
                      link = webAppAddress("/#/p/" +
                                           textOr(release["project_short_id"], sheet->projectId_.value_or("")) + "/" +
                                           textOr(release["homepage_slug"], ""));
                    }
                    sheet->codeGenURL_ = link;
                    // The share link is the link plus "?share=1". It opens at once, and later
                    // presses reopen it through the didSync_ branch.
                    sheet->shareURL_ = link + "?share=1";
                    sheet->openLink(sheet->shareURL_);
                  });
                });
  });
}

void TDExportCodeController::openPressed(const rt::ObjectPtr&) {
  tpProtect("-[TDExportCodeController openPressed:]", [&] {
    tpLogEvent(isHandoff_ ? "Export.Sync.Open" : "Export.Draft.Open");
    openLink(codeGenURL_);
  });
}

void TDExportCodeController::manageClicked(const rt::ObjectPtr& sender) {
  tpProtect("-[TDExportCodeController manageClicked:]", [&] {
    auto app = document() ? document()->appModel : nullptr;
    if (!app) return;
    // Once published, the button manages the site instead of publishing again.
    if (didPublish_) {
      tpLogEvent("Export.Hosting.Manage.Pressed");
      openSiteManagement();
      return;
    }
    tpLogEvent("Export.Draft.Publish");
    auto control = std::dynamic_pointer_cast<appkit::NSControl>(sender);
    // The control is disabled until the reply arrives. It is held weakly so that a control gone by
    // then is skipped.
    if (control) control->setEnabled(false);
    std::weak_ptr<TDExportCodeController> weak = self();
    std::weak_ptr<appkit::NSControl> weakControl = control;
    // Makes this release the app's live one. An app with no ID sends an empty string.
    editAppWithID(*TPAPIClient::sharedClient(), app->appID.value_or(""),
                  rt::Value::dictOf({{"live_release_id", releaseObj()["id"]}}),
                  [weak, weakControl, app](const rt::Value& reply, const std::optional<ns::Error>& error) {
                    auto sheet = weak.lock();
                    if (!sheet) return;
                    tpProtect("-[TDExportCodeController manageClicked:]_block_invoke", [&] {
                      if (auto control = weakControl.lock()) control->setEnabled(true);
                      if (error) {
                        logSheetError(*error, "-[TDExportCodeController manageClicked:]_block_invoke", __LINE__);
                        runSiteWarningAlert("Failed to publish", "Please try again later");
                      } else {
                        // On success: fill in the metadata, mark the sheet published, refresh the
                        // shown link, then tell observers the app changed.
                        app->fillMetadata(reply);
                        sheet->didPublish_ = true;
                        sheet->updatePublishedLink();
                        ns::NotificationCenter::defaultCenter().post(kObjectUpdated, app);
                      }
                      // Runs after both success and failure, using whatever the app's state is
                      // now.
                      if (!app->isPublished && app->slug && app->slug->size() == kUnpublishedSlugLength)
                        sheet->openSiteManagement();
                    });
                  });
  });
}

void TDExportCodeController::openSiteManagement() {
  auto app = document() ? document()->appModel : nullptr;
  // The site scenes are registered before the storyboard is asked to make the controller.
  registerSiteScenes();
  auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
  auto sheet = std::dynamic_pointer_cast<TPManageSiteController>(
      storyboard->instantiateControllerWithIdentifier("TPManageSiteController"));
  // If the storyboard yields something other than a TPManageSiteController, nothing is presented.
  if (!sheet) return;
  sheet->setApp(app);
  presentViewControllerAsSheet(sheet);
}

void TDExportCodeController::updatePublishedLink() {
  tpProtect("-[TDExportCodeController updatePublishedLink]", [&] {
    auto app = document() ? document()->appModel : nullptr;
    if (!app) return;
    const std::string stored = app->domain.value_or("");
    const std::string domain = stored.rfind("http", 0) == 0 ? stored : "http://" + stored;
    const std::string hosted = config::value(config::kHostedSitesURL);
    const std::string slug = app->slug.value_or("");
    std::string link;
    if (!stored.empty() && stored.find(hosted) == std::string::npos)
      link = domain;
    else if (app->isPortfolio)
      link = "https://" + slug + "." + config::value(config::kPortfolioDomain);
    else if (slug.empty())
      return;
    else
      link = hostedSiteAddress("/" + slug);
    if (auto field = textField()) field->setStringValue(link);
    // Replacing codeGenURL_ makes the Open button go to the published site.
    codeGenURL_ = link;
  });
}

void TDExportCodeController::appUpdated() {
  // Before a publish, the shown link is the draft's, so app updates leave it alone.
  if (didPublish_) updatePublishedLink();
}

void TDExportCodeController::helpPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TDExportCodeController helpPressed:]", [&] {
    TDHelpController::showWithText(kUploadHelpText, std::dynamic_pointer_cast<appkit::NSView>(sender));
  });
}

void TDExportCodeController::sendBugReport(const rt::ObjectPtr&) {
  tpProtect("-[TDExportCodeController sendBugReport:]", [&] {
    // Presented only when the scene makes a view controller.
    if (auto feedback = std::dynamic_pointer_cast<appkit::NSViewController>(instantiateShareScene("TPFeedbackController")))
      presentViewControllerAsSheet(feedback);
  });
}

void TDExportCodeController::emailPreviewPressed(const rt::ObjectPtr&) {
  tpProtect("-[TDExportCodeController emailPreviewPressed:]", [&] {
    auto storyboard = this->storyboard();
    // Falls back to the plug-in storyboard when the sheet was not made from one.
    if (!storyboard) storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
    auto preview = std::dynamic_pointer_cast<TDEmailPreviewController>(
        storyboard->instantiateControllerWithIdentifier(kEmailPreviewControllerIdentifier));
    if (!preview) return;
    auto app = document() ? document()->appModel : nullptr;
    // Without the app's links, the preview keeps the short ID it already has.
    if (app && app->links) preview->releaseShortId = app->links->lastReleaseShortID.value_or("");
    presentViewControllerAsSheet(preview);
  });
}

void TDExportCodeController::pushToGitHubPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TDExportCodeController pushToGitHubPressed:]", [&] {
    // With no delegate set, the press does nothing.
    if (auto delegate = this->delegate()) delegate->controllerDidPickPushToGitHub(*this, sender);
  });
}

void TDExportCodeController::cancelPressed(const rt::ObjectPtr& sender) {
  // Calls the base class's dismissal directly, not this class's override below, so the delegate is
  // not told.
  tpProtect("-[TDExportCodeController cancelPressed:]", [&] { appkit::NSViewController::dismissController(sender); });
}

void TDExportCodeController::dismissController(const rt::ObjectPtr& sender) {
  tpProtect("-[TDExportCodeController dismissController:]", [&] {
    // The delegate's answer is ignored. With no delegate set, nothing is dismissed.
    if (auto delegate = this->delegate()) delegate->controllerDidDismiss(*this, sender);
  });
}

}  // namespace zelto

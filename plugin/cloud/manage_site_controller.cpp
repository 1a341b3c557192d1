/*
 * Drives the sheet that edits one hosted site. It builds its controls by hand in loadView and
 * fills them from the TDModelApp record in updateUI. On Apply it compares each control with the
 * record and sends only the differing keys in one editAppWithID call. Data comes in through
 * fetchItems or a kObjectUpdated post on the record, passes through fillMetadata into app_, and
 * updateUI copies it into the outlets. applyClicked reads the outlets back through the
 * setValueWithKey and setBoolWithKey change rules, which also raise needsRepublish_. Chosen image
 * files are kept only as paths and read into bytes at Apply, and setApp must come before the view
 * loads.
 */
#include "plugin/cloud/manage_site_controller.h"

#include "platform/appkit/alert.h"
#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/stack_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/manage_site_internal.h"
#include "plugin/cloud/sites_api.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/app.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

// Registers TPManageSiteController with the rt runtime as a subclass of TDMyExportsController and
// lists the selector names it exposes; the constructor below binds most of these names to member
// functions.
RT_DEFINE_CLASS(TPManageSiteController, TDMyExportsController, "app", "setApp:", "markWhiteLabelOnStart",
                "setMarkWhiteLabelOnStart:", "updateUI", "applyClicked:", "chooseSocialMediaImageClicked:",
                "chooseFaviconClicked:", "updateForSegment:", "premiumSegmentedPressed:", "customDomainTextClicked:",
                "slugFinishedEditing:", "checkSlug:", "selectedSlugIfNotCustom", "expandButtonPressed:",
                "expandCustomDomainButtonPressed:", "customDomainHowToClicked:", "publishLatestClicked:",
                "unpublishClicked:", "viewLiveClicked:", "viewLatestClicked:", "manageLiveVersionClicked:",
                "formsDownloadCSV:", "formsOpenWebsite:", "deleteAppClicked:")

namespace {

// Help pages of the sheet on the maker's site.
constexpr const char* kManagePage = "/docs/v1/starlane/05-manage.html";
constexpr const char* kPublishPage = "/docs/v1/starlane/04-publish.html";
constexpr const char* kAnalyticsPage = "/docs/v1/starlane/06-analytics.html";
constexpr const char* kFormsPage = "/docs/v1/starlane/07-forms.html";

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

namespace site_sheet {

void showImageFromAddress(const std::shared_ptr<appkit::NSImageView>& view, const std::string& address) {
  // An empty address shows nothing, so a record without an image leaves whatever the view already
  // holds.
  if (!view || address.empty()) return;
  if (startsWith(address, "file://") || startsWith(address, "/")) {
    auto image = appkit::NSImage::imageWithContentsOfFile(startsWith(address, "file://") ? address.substr(7) : address);
    // A missing or undecodable file keeps the previous image.
    if (image && image->isValid()) view->setImage(image);
    return;
  }
  // Any other address, such as http or https, is fetched with a 30-second timeout and a body cap
  // of 8u << 20 = 8,388,608 bytes.
  ns::URLRequest request;
  request.url = address;
  request.timeoutSeconds = 30;
  request.maxResponseBytes = 8u << 20;
  // Only a weak reference crosses into the callbacks, so a closed sheet's image view is not kept
  // alive by a pending download and the late image is dropped.
  std::weak_ptr<appkit::NSImageView> weak = view;
  ns::URLSession::shared().dataTask(request, [weak, address](const ns::URLResult& result) {
    // Transport errors, a missing body and any status outside 200–299 leave the view unchanged;
    // statusCode / 100 must be 2, so 204 passes and 404 gives 4 and fails.
    if (result.error || !result.data || !result.response || result.response->statusCode / 100 != 2) return;
    // The bytes are copied so the main-thread block owns them after this callback returns.
    auto bytes = *result.data;
    // The image view is only touched on the main run loop.
    ns::RunLoop::main().async([weak, address, bytes] {
      auto image = std::make_shared<appkit::NSImage>(address, bytes);
      if (auto view = weak.lock(); view && image->isValid()) view->setImage(image);
    });
  });
}

}  // namespace site_sheet

TPManageSiteController::TPManageSiteController() {
  // Helper that binds one selector name to a member function pointer taking the sender, called
  // through this.
  auto on = [this](const char* action, void (TPManageSiteController::*method)(const rt::ObjectPtr&)) {
    setActionHandler(action, [this, method](const rt::ObjectPtr& s) { (this->*method)(s); });
  };
  on("applyClicked:", &TPManageSiteController::applyClicked);
  on("chooseSocialMediaImageClicked:", &TPManageSiteController::chooseSocialMediaImageClicked);
  on("chooseFaviconClicked:", &TPManageSiteController::chooseFaviconClicked);
  on("premiumSegmentedPressed:", &TPManageSiteController::premiumSegmentedPressed);
  on("customDomainTextClicked:", &TPManageSiteController::customDomainTextClicked);
  on("slugFinishedEditing:", &TPManageSiteController::slugFinishedEditing);
  on("checkSlug:", &TPManageSiteController::checkSlug);
  on("expandButtonPressed:", &TPManageSiteController::expandButtonPressed);
  on("expandCustomDomainButtonPressed:", &TPManageSiteController::expandCustomDomainButtonPressed);
  on("customDomainHowToClicked:", &TPManageSiteController::customDomainHowToClicked);
  on("publishLatestClicked:", &TPManageSiteController::publishLatestClicked);
  on("unpublishClicked:", &TPManageSiteController::unpublishClicked);
  on("viewLiveClicked:", &TPManageSiteController::viewLiveClicked);
  on("viewLatestClicked:", &TPManageSiteController::viewLatestClicked);
  on("manageLiveVersionClicked:", &TPManageSiteController::manageLiveVersionClicked);
  on("formsDownloadCSV:", &TPManageSiteController::formsDownloadCSV);
  on("formsOpenWebsite:", &TPManageSiteController::formsOpenWebsite);
  on("deleteAppClicked:", &TPManageSiteController::deleteAppClicked);
  // Each help action opens a page on the maker's site. Three of them point at anchors in the
  // manage page, e.g. "helpClickedFavicon:" gets kManagePage + "#Favicon".
  const std::pair<const char*, std::string> helps[] = {
      {"helpClickedManageSite:", kManagePage},          {"helpClickedPublish:", kPublishPage},
      {"helpClickedAddress:", std::string(kManagePage) + "#Address"},
      {"helpClickedMetaTags:", std::string(kManagePage) + "#Meta-Tags"},
      {"helpClickedAnalytics:", kAnalyticsPage},        {"helpClickedForms:", kFormsPage},
      {"helpClickedFavicon:", std::string(kManagePage) + "#Favicon"},
  };
  // page = page copies each string into its handler, because the structured binding names an
  // element of the local array that ends with the constructor.
  for (const auto& [action, page] : helps)
    setActionHandler(action, [this, page = page](const rt::ObjectPtr& s) { helpClicked(page, s); });
}

void TPManageSiteController::loadView() {
  setTitle("Manage Site");
  // self is the target of every control, so clicks come back through the action handlers
  // registered in the constructor.
  auto self = shared_from_this();
  auto root = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 640, 720});
  // Rows are laid out top-down from y = 680 in a 720-high root, and y is lowered between rows. The
  // label, field and button helpers capture y by reference, so each places its control on the
  // current row.
  double y = 680;
  auto label = [&](double x, double width) {
    auto l = appkit::NSTextField::labelWithString("");
    l->setFrame({x, y, width, 22});
    root->addSubview(l);
    return l;
  };
  auto field = [&](double x, double width, const char* action = nullptr) {
    auto f = appkit::NSTextField::textFieldWithString("");
    f->setFrame({x, y, width, 22});
    if (action) {
      f->setTarget(self);
      f->setAction(action);
    }
    root->addSubview(f);
    return f;
  };
  auto button = [&](const char* title, const char* action, double x, double width = 120) {
    auto b = appkit::NSButton::buttonWithTitle(title, self, action);
    b->setFrame({x, y, width, 24});
    root->addSubview(b);
    return b;
  };
  // Only controls that updateUI or applyClicked read later are kept in outlets_; the others are
  // reached only through their actions.
  auto& o = outlets_;
  o.textFieldLiveVersion = label(20, 80);
  o.textFieldLatestVersion = label(110, 80);
  o.buttonPublishLatest = button("Publish Latest", "publishLatestClicked:", 200);
  o.buttonUnpublish = button("Unpublish", "unpublishClicked:", 330);
  button("Versions", "manageLiveVersionClicked:", 460);
  y -= 34;
  button("View Live", "viewLiveClicked:", 20);
  button("View Latest", "viewLatestClicked:", 150);
  y -= 40;
  // Segment indices are the site types used by updateUI and applyClicked: 0 standard, 1 portfolio,
  // 2 own domain, sent as white label.
  o.premiumWebsiteSegmented = std::make_shared<appkit::NSSegmentedControl>();
  o.premiumWebsiteSegmented->setSegmentCount(3);
  o.premiumWebsiteSegmented->setLabel("Standard", 0);
  o.premiumWebsiteSegmented->setLabel("Portfolio", 1);
  o.premiumWebsiteSegmented->setLabel("Own Domain", 2);
  o.premiumWebsiteSegmented->setFrame({20, y, 360, 24});
  o.premiumWebsiteSegmented->setTarget(self);
  o.premiumWebsiteSegmented->setAction("premiumSegmentedPressed:");
  root->addSubview(o.premiumWebsiteSegmented);
  y -= 34;
  // The stack view lines up the free-domain label and the editable slug field as one address row.
  o.freeDomainStackView = std::make_shared<appkit::NSStackView>(gfx::Rect{20, y, 420, 24});
  root->addSubview(o.freeDomainStackView);
  o.textFieldFreeDomain = appkit::NSTextField::labelWithString("");
  o.textFieldSlug = appkit::NSTextField::textFieldWithString("");
  o.textFieldSlug->setTarget(self);
  o.textFieldSlug->setAction("slugFinishedEditing:");
  o.freeDomainStackView->addArrangedSubview(o.textFieldFreeDomain);
  o.freeDomainStackView->addArrangedSubview(o.textFieldSlug);
  o.buttonCheckSlug = button("Check", "checkSlug:", 450, 80);
  button("Open", "expandButtonPressed:", 540, 80);
  y -= 26;
  o.textFieldSlugCheckResult = label(20, 420);
  o.textFieldSlugCheckResult->setHidden(true);
  y -= 30;
  o.customDomainTextField = field(20, 420, "customDomainTextClicked:");
  button("Open", "expandCustomDomainButtonPressed:", 450, 80);
  o.buttonDomainHowTo = button("How to", "customDomainHowToClicked:", 540, 80);
  y -= 40;
  o.textFieldTitle = field(20, 600);
  y -= 30;
  o.textFieldDescription = field(20, 600);
  y -= 30;
  o.textFieldLangauge = field(20, 200);
  o.checkboxSocialFacebook = appkit::NSButton::checkboxWithTitle("Facebook");
  o.checkboxSocialFacebook->setFrame({240, y, 120, 22});
  root->addSubview(o.checkboxSocialFacebook);
  o.checkboxSocialTwitter = appkit::NSButton::checkboxWithTitle("Twitter");
  o.checkboxSocialTwitter->setFrame({370, y, 120, 22});
  root->addSubview(o.checkboxSocialTwitter);
  y -= 90;
  o.textViewAnalytics = std::make_shared<appkit::NSTextView>(gfx::Rect{20, y, 600, 80});
  root->addSubview(o.textViewAnalytics);
  y -= 90;
  o.socialMediaImage = std::make_shared<appkit::NSImageView>(gfx::Rect{20, y, 120, 80});
  root->addSubview(o.socialMediaImage);
  o.faviconImage = std::make_shared<appkit::NSImageView>(gfx::Rect{400, y, 50, 50});
  root->addSubview(o.faviconImage);
  y -= 30;
  o.textFieldSocialMediaImageName = field(20, 300);
  button("Choose...", "chooseSocialMediaImageClicked:", 330, 90);
  o.chooseFaviconButton = button("Choose...", "chooseFaviconClicked:", 430, 90);
  y -= 40;
  o.buttonFormsDownload = button("Download Entries", "formsDownloadCSV:", 20, 150);
  button("Open Forms", "formsOpenWebsite:", 180);
  button("Delete Site", "deleteAppClicked:", 320);
  // The closing row is pinned at y = 16. Traced from 680, the rows above end with the forms row at
  // y = 166, so the two do not overlap.
  y = 16;
  // closeClicked: is bound in the base constructor and reaches this class's override.
  button("Close", "closeClicked:", 380, 100);
  button("Apply", "applyClicked:", 500, 100);
  setView(root);
}

void TPManageSiteController::viewDidLoad() {
  // The base viewDidLoad observes kTDDidChangeApps and calls fetchItems, which in this class
  // refreshes this one site.
  TDMyExportsController::viewDidLoad();
  // The controls refresh whenever app_ is posted as updated, as the versions list does after
  // making another release live.
  observe(kObjectUpdated, app_, [this] { updateUI(); });
  updateUI();
  // The version labels are blanked right after the first fill and stay empty until the fetch
  // answer runs updateUI again.
  outlets_.textFieldLiveVersion->setStringValue("");
  outlets_.textFieldLatestVersion->setStringValue("");
  // The segment is selected after updateUI, so the next updateUI keeps type 2, because it also
  // reads the selected segment.
  if (markWhiteLabelOnStart_) outlets_.premiumWebsiteSegmented->setSelectedSegment(2);
  // Light grey border: 230 / 255 ≈ 0.90 white, fully opaque.
  setTnBorderColor(*outlets_.socialMediaImage, appkit::NSColor::colorWithWhite(230.0 / 255.0, 1));
  setTnBorderWidth(*outlets_.socialMediaImage, 1);
}

void TPManageSiteController::fetchItems() {
  tpProtect("-[TPManageSiteController fetchItems]", [&] {
    if (!app_) return;
    // hadSlug describes the record as the sheet opened with it, because it is taken before the
    // answer replaces the metadata.
    const bool hadSlug = !app_->slug.value_or("").empty();
    // The strong self keeps the controller alive until the answer arrives.
    auto self = std::static_pointer_cast<TPManageSiteController>(shared_from_this());
    fetchAppWithAppID(*TPAPIClient::sharedClient(), app_->appID.value_or(""),
                      [self, hadSlug](const rt::Value& answer, const std::optional<ns::Error>& error) {
                        // On failure this only logs; the controls keep showing the record already
                        // held.
                        if (error) {
                          TPLogging::shared()->logErrorWithNSError(*error, "-[TPManageSiteController fetchItems]");
                          return;
                        }
                        self->app_->fillMetadata(answer);
                        self->updateUI();
                        // Runs only for a site that had a non-empty slug before fetching.
                        if (hadSlug) self->selectedSlugIfNotCustom();
                      });
  });
}

void TPManageSiteController::updateUI() {
  tpProtect("-[TPManageSiteController updateUI]", [&] {
    // Skipped before the view exists, since the outlets are created only in loadView.
    if (!app_ || !view()) return;
    auto& o = outlets_;
    auto& app = *app_;
    o.buttonUnpublish->setEnabled(app.isPublished);
    // Publish Latest is enabled only while the newest release differs from the live one, e.g.
    // latest 5 against live 3.
    o.buttonPublishLatest->setEnabled(app.latestReleaseVersion != app.liveReleaseVersion);
    // An unpublished site shows "None" instead of its liveReleaseVersion.
    o.textFieldLiveVersion->setStringValue(app.isPublished ? std::to_string(app.liveReleaseVersion) : "None");
    if (!app.metaTitle.value_or("").empty()) {
      o.textFieldTitle->setStringValue(*app.metaTitle);
    } else if (!app.name.empty()) {
      // An untouched default title is then no change at Apply.
      app.metaTitle = app.name;
      o.textFieldTitle->setStringValue(app.name);
    }
    o.textFieldLatestVersion->setStringValue(std::to_string(app.latestReleaseVersion));
    // The type follows the segment indices, and own domain wins over portfolio, which wins over
    // standard.
    long type = 0;
    if (app.isWhiteLabel || o.premiumWebsiteSegmented->selectedSegment() == 2)
      type = 2;  // a white-label choice not yet applied survives a refresh
    else if (app.isPortfolio)
      type = 1;
    updateForSegment(type);
    o.textFieldSlug->setStringValue(app.slug.value_or(""));
    o.textFieldDescription->setStringValue(app.metaTagDescription.value_or(""));
    o.textFieldLangauge->setStringValue(app.metaTagLanguage.value_or(""));
    o.checkboxSocialFacebook->setState(app.isEnabledMetaTagsFacebook ? appkit::NSControlStateValueOn
                                                                     : appkit::NSControlStateValueOff);
    o.checkboxSocialTwitter->setState(app.isEnabledMetaTagsTwitter ? appkit::NSControlStateValueOn
                                                                   : appkit::NSControlStateValueOff);
    o.textViewAnalytics->setString(app.analyticsSnippet.value_or(""));
    o.textFieldSocialMediaImageName->setStringValue(app.metaTagImageURL.value_or(""));
    // Remote images appear only after their download finishes.
    site_sheet::showImageFromAddress(o.socialMediaImage, app.metaTagImageURL.value_or(""));
    site_sheet::showImageFromAddress(o.faviconImage, app.metaFaviconImageURL.value_or(""));
  });
}

// ---- change rules ----

void TPManageSiteController::setValueWithKey(const std::string& key, const std::optional<std::string>& original,
                                             const std::shared_ptr<appkit::NSTextField>& field, rt::Value& params) {
  // With an absent original, any field text counts as a change, even empty text, so the key is
  // sent.
  const std::string text = field->stringValue();
  // Equal text adds nothing and leaves needsRepublish_ as it was.
  if (original && *original == text) return;
  params.set(key, text);
  // Any sent key marks the site for re-publishing. This file only ever sets the flag to true.
  needsRepublish_ = true;
}

void TPManageSiteController::setValueWithKey(const std::string& key, const std::optional<std::string>& original,
                                             const std::shared_ptr<appkit::NSTextView>& view, rt::Value& params) {
  const std::string text = view->string();
  // Unlike the text-field rule, an absent original matches an empty view. So nullopt with ""
  // returns early, while "" with "x" sends "x".
  if (original ? *original == text : text.empty()) return;
  params.set(key, text);
  needsRepublish_ = true;
}

void TPManageSiteController::setValueWithKey(const std::string& key, bool original,
                                             const std::shared_ptr<appkit::NSButton>& checkbox, rt::Value& params) {
  // Only the On state counts as true; every other checkbox state counts as false.
  setBoolWithKey(key, original, checkbox->state() == appkit::NSControlStateValueOn, params);
}

void TPManageSiteController::setBoolWithKey(const std::string& key, bool original, bool newValue, rt::Value& params) {
  if (original == newValue) return;
  // Booleans go out as the strings "true" and "false".
  params.set(key, newValue ? "true" : "false");
  needsRepublish_ = true;
}

// ---- Apply ----

void TPManageSiteController::applyClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPManageSiteController applyClicked:]", [&] {
    if (!app_) return;
    auto& o = outlets_;
    auto& app = *app_;
    // Keys are added only for values that differ from the record, so an untouched sheet sends an
    // empty dictionary.
    rt::Value params = rt::Value::Dictionary{};
    // A record without slug counts as the empty text, so an untouched field
    // never blanks the address.
    if (o.textFieldSlug->stringValue() != app.slug.value_or("")) {
      params.set("slug", o.textFieldSlug->stringValue());
      // Any slug edit is flagged as custom. A slug-only change does not raise needsRepublish_.
      params.set("isCustomSlug", true);
    }
    // The domain is compared only when the field or the record has one. Otherwise an empty field
    // against a missing domain would count as a change and send "".
    if (!o.customDomainTextField->stringValue().empty() || !app.domain.value_or("").empty())
      setValueWithKey("domain", app.domain, o.customDomainTextField, params);
    setValueWithKey("meta_title", app.metaTitle, o.textFieldTitle, params);
    setValueWithKey("meta_description", app.metaTagDescription, o.textFieldDescription, params);
    setValueWithKey("meta_language", app.metaTagLanguage, o.textFieldLangauge, params);
    setValueWithKey("analytics_snippet", app.analyticsSnippet, o.textViewAnalytics, params);
    setValueWithKey("is_meta_enabled_facebook", app.isEnabledMetaTagsFacebook, o.checkboxSocialFacebook, params);
    setValueWithKey("is_meta_enabled_twitter", app.isEnabledMetaTagsTwitter, o.checkboxSocialTwitter, params);
    // Both type flags come from one segment. Picking 2 on a portfolio site sends is_white_label
    // "true" and is_portfolio "false".
    const long segment = o.premiumWebsiteSegmented->selectedSegment();
    setBoolWithKey("is_white_label", app.isWhiteLabel, segment == 2, params);
    setBoolWithKey("is_portfolio", app.isPortfolio, segment == 1, params);
    const std::string imageName = o.textFieldSocialMediaImageName->stringValue();
    // A text starting with "http" is sent as meta_image_url. Any other text is the file name shown
    // by chooseSocialMediaImageClicked, and the chosen file's bytes go as meta_image_file.
    if (!app.metaTagImageURL || imageName != *app.metaTagImageURL) {
      if (startsWith(imageName, "http")) {
        setValueWithKey("meta_image_url", app.metaTagImageURL, o.textFieldSocialMediaImageName, params);
      } else if (socialImageFile_) {
        // A file that cannot be read is left out without any message.
        if (auto bytes = ns::readFile(*socialImageFile_)) {
          params.set("meta_image_file", rt::Value(*bytes));
          needsRepublish_ = true;
        }
      }
    }
    // The favicon has no address field, so its bytes are sent whenever a file was chosen in this
    // sheet.
    if (faviconFile_)
      if (auto bytes = ns::readFile(*faviconFile_)) {
        params.set("meta_favicon_file", rt::Value(*bytes));
        needsRepublish_ = true;
      }
    // The HUD covers the sheet until the answer arrives and is hidden in the callback.
    showHUD(false);
    auto self = std::static_pointer_cast<TPManageSiteController>(shared_from_this());
    editAppWithID(*TPAPIClient::sharedClient(), app.appID.value_or(""), params,
                  [self](const rt::Value& answer, const std::optional<ns::Error>& error) {
                    self->hideHUD(true);
                    if (error) {
                      TPLogging::shared()->logErrorWithNSError(*error, "-[TPManageSiteController applyClicked:]");
                      // Shows the server's message when the answer carries one, else
                      // kNotifiedTryLater.
                      runSiteWarningAlert("Failed to update", answerMessage(answer).value_or(kNotifiedTryLater));
                      return;
                    }
                    self->app_->fillMetadata(answer);
                    // Posting kTDDidChangeApps makes each observer refetch, including this
                    // controller through its base viewDidLoad.
                    ns::NotificationCenter::defaultCenter().post(kTDDidChangeApps);
                    // Without a re-publish-worthy change the sheet closes at once; otherwise it
                    // closes when the OK of the sheet alert is pressed.
                    if (!self->needsRepublish_) return self->dismissController(nullptr);
                    auto alert = std::make_shared<appkit::NSAlert>();
                    alert->setIcon("osx_icon_forApp");
                    alert->setMessageText("Website updated!");
                    alert->setInformativeText(
                        "For these change to take effect you'll need to re-publish your website.");
                    alert->addButtonWithTitle("OK");
                    alert->beginSheetModalForWindow(self->view()->window(),
                                                    [self](long) { self->dismissController(nullptr); });
                  });
  });
}

void TPManageSiteController::closeClicked(const rt::ObjectPtr& sender) {
  tpProtect("-[TPManageSiteController closeClicked:]", [&] { dismissController(sender); });
}

// ---- image choosers ----

std::optional<std::string> TPManageSiteController::chooseImageFile() {
  // Returns the first chosen entry, or nullopt when the panel is cancelled or returns nothing.
  // Extensions are listed in both cases because the comparison may be exact.
  auto panel = appkit::NSOpenPanel::openPanel();
  panel->setCanChooseFiles(true);
  panel->setCanChooseDirectories(false);
  panel->setPrompt("Select");
  panel->setAllowedFileTypes({"png", "PNG", "jpg", "JPG", "jpeg", "JPEG"});
  if (panel->runModal() != appkit::NSModalResponseOK || panel->URLs().empty()) return std::nullopt;
  return panel->URLs().front();
}

void TPManageSiteController::chooseSocialMediaImageClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPManageSiteController chooseSocialMediaImageClicked:]", [&] {
    auto file = chooseImageFile();
    if (!file) return;
    auto& o = outlets_;
    // Only the path is stored; the file is read when Apply runs.
    socialImageFile_ = *file;
    // Shows only the last path component, so "/tmp/pic.png" shows "pic.png". A path without '/'
    // gives npos + 1 = 0 and keeps the whole string. That name lacks "http", so Apply takes the
    // file branch.
    o.textFieldSocialMediaImageName->setStringValue(file->substr(file->find_last_of('/') + 1));
    site_sheet::showImageFromAddress(o.socialMediaImage, *file);
    // Both social switches are turned on only when both were off, so a choice of one of them is
    // kept.
    if (o.checkboxSocialFacebook->state() != appkit::NSControlStateValueOn &&
        o.checkboxSocialTwitter->state() != appkit::NSControlStateValueOn) {
      o.checkboxSocialFacebook->setState(appkit::NSControlStateValueOn);
      o.checkboxSocialTwitter->setState(appkit::NSControlStateValueOn);
    }
  });
}

void TPManageSiteController::chooseFaviconClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPManageSiteController chooseFaviconClicked:]", [&] {
    auto file = chooseImageFile();
    if (!file) return;
    // Any earlier favicon choice is replaced; Apply reads only the latest path.
    faviconFile_ = *file;
    site_sheet::showImageFromAddress(outlets_.faviconImage, *file);
  });
}

void TPManageSiteController::helpClicked(const std::string& page, const rt::ObjectPtr& sender) {
  // page is a path on the maker's site, possibly with an anchor such as "#Address".
  showHelpWithURL(config::makerSiteAddress(page), sender);
}

}  // namespace zelto

// The site sheet's address section: address type, slug and its check, own
// domain.
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/stack_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/foundation/workspace.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/manage_site_controller.h"
#include "plugin/cloud/manage_site_internal.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/cloud/sites_api.h"
#include "plugin/foundation/colour_utils.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/app.h"
#include "plugin/ui/image_utils.h"

namespace zelto {
namespace {

// How long a slug check result stays visible before flashResult hides it again.
constexpr double kSlugResultSeconds = 2;
constexpr const char* kUnavailable = "Unavailable..";

// The record's own domain as the custom-domain field shows it: only for a
// white-label site, and never an address on the hosted-site service.
std::optional<std::string> ownDomain(const TDModelApp& app) {
  const std::string domain = app.domain.value_or("");
  if (domain.empty() || !app.isWhiteLabel) return std::nullopt;
  // Any domain that contains the hosted-site base address is a hosted address, not the site's own,
  // so the field shows nothing.
  if (domain.find(hostedSiteAddress("")) != std::string::npos) return std::nullopt;
  return domain;
}

// Shows the label, and hides it `kSlugResultSeconds` later.
void flashResult(const std::shared_ptr<appkit::NSTextField>& label) {
  label->setHidden(false);
  std::weak_ptr<appkit::NSTextField> weak = label;
  // The label is held weakly, so a sheet closed within the 2 s just skips the hiding.
  afterDelay(kSlugResultSeconds, [weak] {
    if (auto l = weak.lock()) l->setHidden(true);
  });
}

}  // namespace

// The segment chooses the field order: in segment 1 the slug comes first, followed by the
// portfolio domain as a suffix; in the others the hosted address is a prefix and the slug follows
// it.
void TPManageSiteController::updateForSegment(long type) {
  tpProtect("-[TPManageSiteController updateForSegment:]", [&] {
    auto& o = outlets_;
    o.premiumWebsiteSegmented->setSelectedSegment(type);
    // Both fields are detached first, so re-adding them never leaves a duplicate or stale order in
    // the stack.
    o.freeDomainStackView->removeArrangedSubview(o.textFieldSlug);
    o.freeDomainStackView->removeArrangedSubview(o.textFieldFreeDomain);
    o.textFieldSlug->removeFromSuperview();
    o.textFieldFreeDomain->removeFromSuperview();
    if (type == 1) {
      o.freeDomainStackView->addArrangedSubview(o.textFieldSlug);
      o.freeDomainStackView->addArrangedSubview(o.textFieldFreeDomain);
      o.textFieldFreeDomain->setStringValue("." + config::value(config::kPortfolioDomain) + "/");
    } else {
      o.freeDomainStackView->addArrangedSubview(o.textFieldFreeDomain);
      o.freeDomainStackView->addArrangedSubview(o.textFieldSlug);
      o.textFieldFreeDomain->setStringValue(hostedSiteAddress("/"));
    }
    // The custom-domain field is editable and filled with the own domain only in segment 2; the
    // other segments clear and disable it.
    if (type == 2) {
      o.customDomainTextField->setStringValue(app_ ? ownDomain(*app_).value_or("") : "");
      o.customDomainTextField->setPlaceholderString("www.your-domain.com");
      o.customDomainTextField->setEnabled(true);
    } else {
      o.customDomainTextField->setStringValue("");
      o.customDomainTextField->setPlaceholderString("");
      o.customDomainTextField->setEnabled(false);
    }
    // A chosen favicon file is shown when there is one; otherwise the built-in logo is shown.
    o.faviconImage->setImage(faviconFile_ ? appkit::NSImage::imageWithContentsOfFile(*faviconFile_)
                                          : tdImageNamed("zelto_logo_50"));
    o.chooseFaviconButton->setEnabled(true);
    o.chooseFaviconButton->setTitle("Choose...");
  });
}

void TPManageSiteController::premiumSegmentedPressed(const rt::ObjectPtr&) {
  updateForSegment(outlets_.premiumWebsiteSegmented->selectedSegment());
}

void TPManageSiteController::customDomainTextClicked(const rt::ObjectPtr&) {
  // Only the selection moves; the fields are left as they are until updateForSegment runs.
  outlets_.premiumWebsiteSegmented->setSelectedSegment(2);
}

void TPManageSiteController::slugFinishedEditing(const rt::ObjectPtr&) {
  tpProtect("-[TPManageSiteController slugFinishedEditing:]", [&] {
    // A slug equal to the record's own needs no check.
    if (!app_ || outlets_.textFieldSlug->stringValue() == app_->slug.value_or("")) return;
    auto self = std::static_pointer_cast<TPManageSiteController>(shared_from_this());
    zelto::checkSlug(*TPAPIClient::sharedClient(), outlets_.textFieldSlug->stringValue(),
                     [self](const std::optional<std::string>&, const std::optional<ns::Error>& error) {
                       // Success is silent; a refusal puts the record's slug back and flashes
                       // "Unavailable..".
                       if (!error) return;
                       auto& o = self->outlets_;
                       o.textFieldSlug->setStringValue(self->app_->slug.value_or(""));
                       showFailureText(o.textFieldSlugCheckResult, kUnavailable);
                       flashResult(o.textFieldSlugCheckResult);
                     });
  });
}

void TPManageSiteController::checkSlug(const rt::ObjectPtr&) {
  tpProtect("-[TPManageSiteController checkSlug:]", [&] {
    auto self = std::static_pointer_cast<TPManageSiteController>(shared_from_this());
    zelto::checkSlug(
        *TPAPIClient::sharedClient(), outlets_.textFieldSlug->stringValue(),
        [self](const std::optional<std::string>& slug, const std::optional<ns::Error>& error) {
          auto& o = self->outlets_;
          flashResult(o.textFieldSlugCheckResult);
          if (error) {
            // The reason shown is the server's message string if the error carries one, then the
            // error's description, and otherwise "Unavailable..".
            std::string reason = kUnavailable;
            if (error->userInfo["message"].isString())
              reason = error->userInfo["message"].string();
            else if (!error->localizedDescription().empty())
              reason = error->localizedDescription();
            showFailureText(o.textFieldSlugCheckResult, reason);
            return;
          }
          // The result label has already been shown above, even when this case leaves its text
          // unchanged.
          if (!slug) return;  // neither a slug nor a refusal: nothing to tell
          o.textFieldSlugCheckResult->setTextColor(appkit::NSColor::withColor(colorFromHexString("024e08", 1)));
          // The field takes the slug as the answer returns it, replacing the typed text.
          o.textFieldSlug->setStringValue(*slug);
          o.textFieldSlugCheckResult->setStringValue("Available!");
        });
  });
}

void TPManageSiteController::selectedSlugIfNotCustom() {
  // Only a generated slug is preselected; a missing slug, a custom slug or a set domain leaves the
  // focus alone.
  if (!app_ || app_->slug.value_or("").empty() || app_->isCustomSlug || !app_->domain.value_or("").empty()) return;
  auto window = view()->window();
  if (window) window->makeFirstResponder(outlets_.textFieldSlug);
  // The whole slug is selected, so typing replaces it.
  outlets_.textFieldSlug->selectText(nullptr);
}

void TPManageSiteController::expandButtonPressed(const rt::ObjectPtr&) {
  if (app_) ns::Workspace::shared().openURL(hostedSiteAddress("/" + app_->slug.value_or("")));
}

void TPManageSiteController::expandCustomDomainButtonPressed(const rt::ObjectPtr&) {
  if (!app_) return;
  // Opens the own domain over plain http, and only for a white-label site whose domain is not
  // hosted.
  if (auto domain = ownDomain(*app_)) ns::Workspace::shared().openURL("http://" + *domain);
}

void TPManageSiteController::customDomainHowToClicked(const rt::ObjectPtr&) {
  ns::Workspace::shared().openURL(config::makerSiteAddress("/docs/v1/starlane/08-custom-domain.html"));
}

}  // namespace zelto

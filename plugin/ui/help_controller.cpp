/*
 * Builds the help popovers shown next to a control. TDHelpController puts a short read-only text
 * in a MyNSPopover. TPHelpController shows either a picture or a web page above a row with a guide
 * button and a community button. Both controllers come from nibs that registerHelpNibs registers
 * again just before each instantiation. Each controller keeps a weak link to the popover that
 * holds it, and dismissController closes that popover. viewDidLoad chooses between picture and
 * page and decides what the guide button says. guidePressed later follows the same choices when
 * deciding what to open.
 */
#include "plugin/ui/help_controller.h"

#include "platform/appkit/appearance.h"
#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/web_view.h"
#include "platform/foundation/workspace.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/url_utils.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(MyNSPopover, appkit::NSPopover, "keyDown:")
RT_DEFINE_CLASS(TDHelpController, appkit::NSViewController, "textView", "parent", "dismissController:")
RT_DEFINE_CLASS(TPHelpController, appkit::NSViewController, "guidePressed:", "openCommunity:", "dismissController:",
                "webview", "guideButton", "communityButton", "imageView", "parent", "url", "image",
                "shouldShowGuideButton", "shouldHideCommunityButton", "customGuideLink", "customGuideTitle",
                "customGuideBlock")

namespace {

// The serial number identifies the machine: only the maker's help site gets it.
bool isHelpSiteAddress(const std::string& url) {
  // Only scheme, host and port are compared, so any path on the maker's site qualifies. The
  // `origin &&` test makes an address with no origin fail even if the site's own origin could not
  // be parsed either, since two empty optionals would compare equal.
  auto origin = urlOrigin(url);
  return origin && origin == urlOrigin(config::makerSiteAddress(""));
}

// Every help event shares one prefix: logHelpEvent("Guide") records "Promotions.Help-alert.Guide".
void logHelpEvent(const std::string& name) { TPLogging::shared()->logMixpanelEvent("Promotions.Help-alert." + name); }

// Each builder ignores its argument and answers one fresh controller; the views are built later by
// loadView, not here.
std::vector<rt::ObjectPtr> buildTextHelpNib(const rt::ObjectPtr&) { return {std::make_shared<TDHelpController>()}; }
std::vector<rt::ObjectPtr> buildHelpNib(const rt::ObjectPtr&) { return {std::make_shared<TPHelpController>()}; }

}  // namespace

// Registered again before every load: a registry cleared by tests or the
// host must not lose them.
void registerHelpNibs() {
  appkit::NSNib::registerNib("TDHelpController", buildTextHelpNib);
  appkit::NSNib::registerNib("TPHelpController", buildHelpNib);
}

// ---- MyNSPopover ----

void MyNSPopover::keyDown(appkit::NSEvent& event) {
  if (event.keyCode() == appkit::kVK_Return) close();
}

// ---- TDHelpController ----

void TDHelpController::showWithText(const std::string& text, const std::shared_ptr<appkit::NSView>& sender) {
  auto popover = std::make_shared<MyNSPopover>();
  popover->setAppearance(appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameVibrantLight));
  popover->setAnimates(true);
  popover->setBehavior(appkit::NSPopoverBehavior::Transient);
  // The nib must be registered before instantiation; if loading still fails, the popover made
  // above is dropped without being shown.
  registerHelpNibs();
  auto controller = instantiateFromNib<TDHelpController>("TDHelpController");
  if (!controller) return;
  // The link back is weak while the popover holds the controller as its content, so the two do not
  // keep each other alive.
  controller->setParent(popover);
  popover->setContentViewController(controller);
  // With no sender, the popover is anchored to an empty rectangle and no view.
  popover->showRelativeToRect(sender ? sender->bounds() : gfx::Rect{}, sender, appkit::NSRectEdge::MaxY);
  // The text is set after showing; if the controller's text view is still null at this point, the
  // text is not shown.
  if (auto textView = controller->textView()) textView->setString(text);
}

void TDHelpController::dismissController(const rt::ObjectPtr&) {
  // If the popover has already been freed, the lock fails and nothing happens.
  if (auto popover = parent()) popover->close();
}

void TDHelpController::loadView() {
  // The text view is inset 12 points on every side: 12 + 256 + 12 = 280 wide and 12 + 96 + 12 =
  // 120 high.
  auto view = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 280, 120});
  textView_ = std::make_shared<appkit::NSTextView>(gfx::Rect{12, 12, 256, 96});
  textView_->setEditable(false);
  textView_->setDrawsBackground(false);
  textView_->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  view->addSubview(textView_);
  setView(view);
}

// ---- TPHelpController ----

TPHelpController::TPHelpController() {
  // These handlers route the selector names given to the buttons in loadView to the member
  // functions.
  setActionHandler("guidePressed:", [this](const rt::ObjectPtr& s) { guidePressed(s); });
  setActionHandler("openCommunity:", [this](const rt::ObjectPtr& s) { openCommunity(s); });
}

std::shared_ptr<TPHelpController> TPHelpController::fromNib() {
  registerHelpNibs();
  return instantiateFromNib<TPHelpController>("TPHelpController");
}

std::shared_ptr<appkit::NSPopover> TPHelpController::showInPopover(const std::shared_ptr<appkit::NSView>& sender) {
  return showInPopover(sender ? sender->bounds() : gfx::Rect{}, sender);
}

std::shared_ptr<appkit::NSPopover> TPHelpController::showInPopover(const gfx::Rect& rect,
                                                                   const std::shared_ptr<appkit::NSView>& ofView) {
  auto popover = std::make_shared<appkit::NSPopover>();
  // The popover takes a shared pointer to this controller, so the controller must already be owned
  // by a shared_ptr, as fromNib's result is.
  popover->setContentViewController(std::static_pointer_cast<TPHelpController>(shared_from_this()));
  popover->setContentSize(kHelpPopoverSize);
  popover->setBehavior(appkit::NSPopoverBehavior::Transient);
  popover->setAnimates(true);
  popover->showRelativeToRect(rect, ofView, appkit::NSRectEdge::MinX);
  // The parent is recorded only after showing, so dismissController before this point closes
  // nothing.
  setParent(popover);
  return popover;
}

// The nib's layout: the page (or picture) over a row with the guide button
// on the left and the community button on the right.
void TPHelpController::loadView() {
  // shared_from_this is needed because the buttons take the controller as their target.
  auto self = std::static_pointer_cast<TPHelpController>(shared_from_this());
  // The page and the picture share this frame and viewDidLoad hides one of them. The bottom 48
  // points hold the buttons at y 10 to 38, and 48 + 342 = 390, the full height.
  constexpr gfx::Rect kContent{0, 48, 480, 342};
  auto view = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 480, 390});
  webview_ = std::make_shared<appkit::WebView>(kContent);
  webview_->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  auto imageView = std::make_shared<appkit::NSImageView>(kContent);
  imageView->setImageScaling(appkit::NSImageScaling::ProportionallyUpOrDown);
  imageView->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  guideButton_ = appkit::NSButton::buttonWithTitle("Read the Guide", self, "guidePressed:");
  // The guide button spans x 12 to 172 and stays pinned to the left when the view widens. The
  // community button below spans 308 to 468, leaving the same 12-point margin on the right, and
  // stays pinned right.
  guideButton_->setFrame({12, 10, 160, 28});
  guideButton_->setAutoresizingMask(appkit::NSViewMaxXMargin);
  communityButton_ = appkit::NSButton::buttonWithTitle("Ask the Community", self, "openCommunity:");
  communityButton_->setFrame({308, 10, 160, 28});
  communityButton_->setAutoresizingMask(appkit::NSViewMinXMargin);
  view->addSubview(webview_);
  view->addSubview(imageView);
  view->addSubview(guideButton_);
  view->addSubview(communityButton_);
  // Only the view tree keeps the picture view alive, so imageView() can return null; viewDidLoad
  // checks it.
  imageView_ = imageView;
  setView(view);
}

void TPHelpController::viewDidLoad() {
  auto imageView = this->imageView();
  // A picture wins over any address: when image_ is set, no page is loaded even if url_ is.
  if (image_) {
    webview_->setHidden(true);
    if (imageView) imageView->setImage(image_);
  } else {
    if (imageView) imageView->setHidden(true);
    // The default address is stored back in url_, so "Open in Browser" later opens the same page.
    if (!url_) url_ = config::makerSiteAddress("/webview/popover");
    ns::URLRequest request;
    request.url = *url_;
    // The header goes out only when the page is on the help site and a serial number is available.
    if (auto serial = isHelpSiteAddress(*url_) ? TPLogging::serialNumber() : std::nullopt) {
      request.setHeader(kSerialNumberHeader, *serial);
      // A redirect elsewhere would carry the serial along: not followed.
      request.redirects = ns::RedirectPolicy::SameOrigin;
    }
    webview_->mainFrame()->loadRequest(std::move(request));
    // Without the guide option, the button opens the shown page in the browser; guidePressed's
    // last branch handles this case.
    if (!shouldShowGuideButton_) guideButton_->setTitle("Open in Browser");
  }
  // A custom title is applied last, so it overrides both "Read the Guide" and "Open in Browser".
  if (customGuideTitle_) guideButton_->setTitle(*customGuideTitle_);
  if (shouldHideCommunityButton_) communityButton_->setHidden(true);
}

void TPHelpController::guidePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPHelpController guidePressed:]", [&] {
    // The block is copied before it is called, so a block that replaces customGuideBlock_ does not
    // destroy the function while it runs. A custom block takes precedence over the guide link and
    // the page address.
    if (Block block = customGuideBlock_) {
      // With no custom title, the event is logged under the bare prefix.
      logHelpEvent(customGuideTitle_.value_or(""));
      block();
    } else if (shouldShowGuideButton_) {
      logHelpEvent("Guide");
      ns::Workspace::shared().openURL(customGuideLink_.value_or(config::makerSiteAddress("/docs/v1/starlane/")));
    } else {
      logHelpEvent("Open-in-browser");
      // When a picture was shown and no address was set, nothing is opened.
      if (url_) ns::Workspace::shared().openURL(*url_);
    }
  });
}

void TPHelpController::openCommunity(const rt::ObjectPtr&) {
  tpProtect("-[TPHelpController openCommunity:]", [&] {
    logHelpEvent("Community");
    ns::Workspace::shared().openURL(config::makerSiteAddress("/community/"));
  });
}

void TPHelpController::dismissController(const rt::ObjectPtr&) {
  if (auto popover = parent()) popover->close();
}

}  // namespace zelto

// The panel menu's actions (web pages, update check, change log, e-mail,
// log-in and account sheets, cloud project pages, the timeline's help), and
// the panel's short overlay message.
#include <cctype>

#include "platform/appkit/control.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/window.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/workspace.h"
#include "platform/sketch/document.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/login_controller.h"
#include "plugin/cloud/page_project.h"
#include "plugin/cloud/plugin_updater.h"
#include "plugin/cloud/share_controller.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/cloud/user.h"
#include "plugin/cloud/web_app_link.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/panel/concrete_panel.h"
#include "plugin/panel/panel_action_table.h"
#include "plugin/ui/help_controller.h"
#include "plugin/ui/progress_hud.h"

namespace zelto {
namespace {

// Content size of the timeline help popover shown by showIntroducingTimeline.
constexpr gfx::Size kTimelineHelpSize{480, 294};
constexpr const char* kShareSubject = "Zelto";
constexpr const char* kTutorialName = "TimelineTutorial2.0";

// Hands the address to the shared workspace to open.
void openAddress(const std::string& address) { ns::Workspace::shared().openURL(address); }

// Percent-encodes all but the characters allowed in a URL's host.
std::string encodedForHost(const std::string& text) {
  // Letters, digits and these characters pass through. Every other byte, including each byte of a
  // multi-byte UTF-8 character, becomes "%" and two uppercase hex digits: a space (0x20) gives
  // "%20" and "/" (0x2F) gives "%2F".
  static const std::string kAllowed = "!$&'()*+,-.:;=[]_~";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || kAllowed.find(static_cast<char>(c)) != std::string::npos) {
      out += static_cast<char>(c);
    } else {
      static const char* kHex = "0123456789ABCDEF";
      out += '%';
      // High nibble first, then low: 0x2F gives "2" then "F".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The web app's root address. openProjectPressed appends "/#/p/" and the project id to it.
std::string webAppBase() { return webAppAddress(""); }

}  // namespace

PanelActionRows<TPPanelController> TPPanelController::menuActionRows() {
  using P = TPPanelController;
  // Static, so the rows returned as PanelActionRows stay valid after the call returns.
  static const PanelActionRow<P> kRows[] = {
      {"showMenu:", &P::showMenu},
      {"openWebsite:", &P::openWebsite},
      {"openCommunity:", &P::openCommunity},
      {"checkForUpdate:", &P::checkForUpdate},
      {"showChangeLog:", &P::showChangeLog},
      {"shareViaEmail:", &P::shareViaEmail},
      {"loginPressed:", &P::loginPressed},
      {"myAccountPressed:", &P::myAccountPressed},
      {"toggleAutolayout:", &P::toggleAutolayout},
      {"toggleStarlane:", &P::toggleStarlane},
      {"openTutorialFile:", &P::openTutorialFile},
  };
  return kRows;
}

bool TPPanelController::performMenuAction(std::string_view action, const rt::ObjectPtr& sender) {
  // Returns whether the action named one of the base rows. runPanelAction calls that member with
  // the sender.
  return runPanelAction(menuActionRows(), *this, action, sender);
}

PanelActionRows<TPAutoLayoutPanelController> TPAutoLayoutPanelController::autoLayoutMenuActionRows() {
  using P = TPAutoLayoutPanelController;
  static const PanelActionRow<P> kRows[] = {
      {"openZeltoWebsite:", &P::openZeltoWebsite},
      {"openAutoLayoutWebsite:", &P::openAutoLayoutWebsite},
      {"openTimelineDocsWebsite:", &P::openTimelineDocsWebsite},
      {"sendBugReport:", &P::sendBugReport},
      {"openProjectPressed:", &P::openProjectPressed},
      {"openLastDraftPressed:", &P::openLastDraftPressed},
      {"showIntroducingTimeline:", &P::showIntroducingTimeline},
  };
  return kRows;
}

bool TPAutoLayoutPanelController::performMenuAction(std::string_view action, const rt::ObjectPtr& sender) {
  // The subclass's rows are tried first, so a name in both tables runs the subclass member. The
  // result is false only when neither table has the action.
  return runPanelAction(autoLayoutMenuActionRows(), *this, action, sender) ||
         TPPanelController::performMenuAction(action, sender);
}

// ---- overlay message ----

void TPPanelController::showBlackOverlayWithText(const std::optional<std::string>& text) {
  tpProtect("-[TPPanelController showBlackOverlayWithText:]", [&] {
    // A null text leaves the overlay untouched. The HUD shown last is passed in and the new one
    // stored in its place.
    if (text) outlets_.hud = TPProgressHUD::showTextOverCurrentWindow(*text, outlets_.hud);
  });
}

// ---- menu and web pages ----

void TPPanelController::showMenu(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController showMenu:]", [&] {
    // Opens the panel menu by clicking its pop-up button. Nothing happens while that outlet is
    // unset.
    if (outlets_.menuPopupButton) outlets_.menuPopupButton->performClick(nullptr);
  });
}

void TPPanelController::openWebsite(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController openWebsite:]", [] {
    tpLogEvent("Settings.Open-website.Pressed");
    openAddress(config::makerSiteAddress("/code-export/"));
  });
}

void TPPanelController::openCommunity(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController openCommunity:]", [] {
    tpLogEvent("Settings.Community.Pressed");
    openAddress(config::makerSiteAddress("/community/"));
  });
}

void TPAutoLayoutPanelController::openZeltoWebsite(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController openZeltoWebsite:]", [] {
    tpLogEvent("Settings.Community.Pressed");
    openAddress(config::makerSiteAddress("/community/"));
  });
}

void TPAutoLayoutPanelController::openAutoLayoutWebsite(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController openAutoLayoutWebsite:]", [] {
    tpLogEvent("Settings.Website.Pressed");
    openAddress(config::makerSiteAddress("/docs/layout/"));
  });
}

void TPAutoLayoutPanelController::openTimelineDocsWebsite(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController openTimelineDocsWebsite:]", [] {
    tpLogEvent("Settings.Docs.Pressed");
    openAddress(config::makerSiteAddress("/docs/timeline/"));
  });
}

void TPPanelController::shareViaEmail(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController shareViaEmail:]", [] {
    tpLogEvent("Settings.Share.Pressed");
    // The subject and body are percent-encoded: in the site address ":" is kept and "/" becomes
    // "%2F".
    const std::string subject = "SUBJECT=" + encodedForHost(kShareSubject);
    const std::string body = "BODY=" + encodedForHost(config::makerSiteAddress(""));
    openAddress("mailto:" + encodedForHost("") + "?" + subject + "&" + body);
  });
}

// ---- updates and change log ----

void TPPanelController::checkForUpdate(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController checkForUpdate:]", [] {
    tpLogEvent("Settings.Check-for-update.Pressed");
    TPPluginUpdater::checkForUpdateAndShowIfNone();
  });
}

void TPPanelController::showChangeLog(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController showChangeLog:]", [] {
    tpLogEvent("Settings.Whats-new.Pressed");
    TPChangeLogPanel::sharedInstance()->showWindow();
  });
}

// ---- account ----

void TPPanelController::loginPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController loginPressed:]", [&] {
    auto client = TPAPIClient::sharedClient();
    // Acts as a toggle. A real, non-anonymous session is logged out and both log-in items are
    // retitled; anyone else gets the sign-up sheet.
    if (client->isLoggedInNotAnonymous()) {
      tpLogEvent("Settings.Logout.Pressed");
      client->logout();
      for (const auto& item : {outlets_.loginMenuItemLogo, outlets_.loginMenuItemCog})
        if (item) item->setTitle("Signup or Login");
      return;
    }
    tpLogEvent("Settings.Login.Pressed");
    auto login = std::dynamic_pointer_cast<TPLoginController>(TPLoginController::instantiateScene("TPLoginController"));
    if (!login) return;
    login->setSignupMode(true);
    presentSheet(login);
  });
}

void TPPanelController::myAccountPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController myAccountPressed:]", [&] {
    auto user = TDUser::sharedInstance();
    // The account sheet opens at once only when a session exists (anonymous counts) and the user's
    // info has loaded. Otherwise log-in comes first.
    if (TPAPIClient::sharedClient()->isLoggedInPossiblyAnonymous() && user && user->isLoaded())
      return presentSheet(TPLoginController::instantiateScene("TPMyAccountController"));
    auto login = std::dynamic_pointer_cast<TPLoginController>(TPLoginController::instantiateScene("TPLoginController"));
    if (!login) return;
    std::weak_ptr<TPPanelController> weak = self();
    // After a successful log-in the account sheet opens, but only if the panel still exists and is
    // not retired.
    login->setPostSuccessfullLoginBlock([weak] {
      auto panel = weak.lock();
      if (panel && !panel->isRetired()) panel->presentSheet(TPLoginController::instantiateScene("TPMyAccountController"));
    });
    presentSheet(login);
  });
}

void TPAutoLayoutPanelController::sendBugReport(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController sendBugReport:]", [&] {
    tpLogEvent("Settings.Report-bug.Pressed");
    presentSheet(instantiateShareScene("TPFeedbackController"));
  });
}

// ---- the page's cloud project ----

void TPAutoLayoutPanelController::openProjectPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController openProjectPressed:]", [] {
    tpLogEvent("Settings.Open-project.Pressed");
    const auto projectId = tp_pageProjectId(TPHostAccess::currentPage());
    // With a stored project id this opens that project's page in the web app; without one it opens
    // the web app's root. Both go through openLinkWithToken.
    TPAPIClient::sharedClient()->openLinkWithToken(projectId ? webAppBase() + "/#/p/" + *projectId : webAppBase());
  });
}

void TPAutoLayoutPanelController::openLastDraftPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController openLastDraftPressed:]", [] {
    tpLogEvent("Settings.Open-last-draft.Pressed");
    const auto draft = tp_pageProjectLastDraft(TPHostAccess::currentPage());
    // A draft link is read from the document: the token goes only to the
    // web app, and one that is no web page opens the web app instead.
    if (!draft || !openLinkWithTokenIfWebApp(*draft)) TPAPIClient::sharedClient()->openLinkWithToken(webAppBase());
  });
}

// ---- sections ----

void TPPanelController::toggleAutolayout(const rt::ObjectPtr&) { togglePlugin(0); }

// Section index passed to togglePlugin: toggleAutolayout passes 0, this one passes 1.
void TPPanelController::toggleStarlane(const rt::ObjectPtr&) { togglePlugin(1); }

// ---- timeline help ----

void TPPanelController::openTutorialFile(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelController openTutorialFile:]", [] {
    // The host is the application that opens its own documents.
    const auto path = ns::Bundle::pluginBundle().pathForResource(kTutorialName, "sketch");
    // If the tutorial is missing, an error is logged and nothing opens.
    if (!path) return TPLogging::shared()->logError("The timeline tutorial is missing from the bundle");
    sketch::DocumentController::shared().openDocument(*path);
  });
}

void TPAutoLayoutPanelController::showIntroducingTimeline(const rt::ObjectPtr&) {
  tpProtect("-[TPAutoLayoutPanelController showIntroducingTimeline:]", [&] {
    // Shows the timeline help in a popover beside the subpanel. The guide button opens the
    // tutorial document.
    auto help = TPHelpController::fromNib();
    auto subpanel = outlets().subpanel;
    auto window = outlets().view ? outlets().view->window() : nullptr;
    auto content = window ? window->contentView() : nullptr;
    // The help controller, the subpanel and the window's content view are all needed. If any is
    // missing, nothing is shown.
    if (!help || !subpanel || !content) return;
    help->setShouldShowGuideButton(true);
    help->setImage(TPHostAccess::imageWithName("Timeline Intro"));
    help->setCustomGuideTitle(std::string("Start Tutorial"));
    std::weak_ptr<TPAutoLayoutPanelController> weak =
        std::static_pointer_cast<TPAutoLayoutPanelController>(shared_from_this());
    help->setCustomGuideBlock([weak] {
      if (auto panel = weak.lock()) panel->openTutorialFile(nullptr);
    });
    help->setShouldHideCommunityButton(true);
    auto popover = std::make_shared<appkit::NSPopover>();
    popover->setContentViewController(help);
    popover->setContentSize(kTimelineHelpSize);
    // Transient, so a click outside the popover closes it.
    popover->setBehavior(appkit::NSPopoverBehavior::Transient);
    popover->setAnimates(true);
    // The subpanel's bounds are converted into content-view coordinates, and the popover points at
    // their left (MinX) edge.
    popover->showRelativeToRect(content->convertRect(subpanel->bounds(), subpanel.get()), content,
                                appkit::NSRectEdge::MinX);
    // The help controller gets its popover as parent after the popover is shown.
    help->setParent(popover);
  });
}

}  // namespace zelto

/*
 * Polls the chat server for the current user's chat state and shows the chat page in a popover
 * anchored to a button. TPChatManager holds the polled state (enabled, unread, page HTML, start
 * script, refresh delay) and one pending poll timer; each answer either schedules the next poll or
 * leaves polling to resume when the chat opens. TPChatView is the popover's content: it loads the
 * HTML into a web view, sends every link through chatLinkDecision, and briefly hosts hidden tabs
 * for pop-ups. The popover, view and login observer live in one process-wide ChatState, and
 * closing the popover posts kTPChatViewDismissed, which the manager turns into a new poll.
 */
#include "plugin/cloud/chat_manager.h"

#include <algorithm>

#include "platform/appkit/file_panels.h"
#include "platform/appkit/view_controller.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/workspace.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/user.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/foundation/url_utils.h"

namespace zelto {
namespace {

// Seconds to the next poll after a failed call, or after an answer without a positive
// time_to_refresh: 86400, a day.
constexpr double kPollAfterFailure = 86400;
// Poll delay used when the chat is opened or dismissed before any answer has given a positive
// time_to_refresh.
constexpr double kPollAfterOpening = 300;
// Seconds a hidden pop-up tab lives if no navigation decision removes it first.
constexpr double kPopUpLifetime = 5;
constexpr gfx::Size kChatSize{360, 540};

// An account without an email sends an empty string, so the chat calls still go out.
std::string userEmail() { return TDUser::sharedInstance()->email().value_or(""); }

std::string chatServerURL(const std::string& path) { return config::value(config::kChatServerURL) + path; }

// One chat at a time in the whole process.
struct ChatState {
  std::shared_ptr<appkit::NSPopover> popover;
  std::shared_ptr<TPChatView> view;
  std::string html;
  std::string showChatJS;
  // Set on the first show only, so later shows add no second login observer.
  std::optional<ns::NotificationCenter::Token> loginToken;
};
// Allocated once and never freed, so no destructor runs at process exit; every chat call shares
// this one state.
ChatState& chat() {
  static auto* state = new ChatState;
  return *state;
}

// Holds the manager made by sharedInstance; never freed, only emptied by resetForTesting.
std::shared_ptr<TPChatManager>& sharedManager() {
  static auto* manager = new std::shared_ptr<TPChatManager>;
  return *manager;
}

}  // namespace

// ---- calls ----

void getChatIncludingHTML(TPAPIClient& client, bool includeHTML,
                          std::function<void(const TPChatReply&, const std::optional<ns::Error>&)> completion) {
  // include_html asks for the page, which the manager leaves out when it already has one cached.
  rt::Value parameters = rt::Value::dictOf({{"include_html", includeHTML}, {"email", userEmail()}});
  client.GET(chatServerURL("/users/me/chat/"), parameters,
             [completion](const rt::Value& answer, const std::optional<ns::HTTPResponse>&,
                          const std::optional<ns::Error>& error) {
               TPChatReply reply;
               // On error the completion gets a default reply (not enabled, not unread, no HTML,
               // time 0) together with the error.
               if (error) return completion(reply, error);
               reply.enabled = answer["enabled"].boolValue();
               reply.unread = answer["unread"].boolValue();
               // A missing or non-string html or start_chat_js, or a non-number time_to_refresh,
               // keeps its default.
               if (answer["html"].isString()) reply.html = answer["html"].string();
               if (answer["start_chat_js"].isString()) reply.startChatJS = answer["start_chat_js"].string();
               if (answer["time_to_refresh"].isNumber()) reply.timeToRefresh = answer["time_to_refresh"].intValue();
               completion(reply, std::nullopt);
             });
}

// Tells the server the user has seen the unread mark; the answer body is ignored and only the
// error reaches the completion.
void postChatUnreadAck(TPAPIClient& client, std::function<void(const std::optional<ns::Error>&)> completion) {
  client.POST(chatServerURL("/users/me/chat/unread/ack"), rt::Value::dictOf({{"email", userEmail()}}),
              [completion](const rt::Value&, const std::optional<ns::HTTPResponse>&,
                           const std::optional<ns::Error>& error) { completion(error); },
              TPRequestOptions{.encoding = TPBodyEncoding::JSON});
}

// ---- link policy ----

std::string chatBaseURL() { return config::value(config::kHostedSitesURL) + "/plugin.chat"; }

// Only about: pages and the chat page itself, with or without one trailing slash, stay in the
// chat; the base followed by "/x" does not.
bool shouldOpenInChat(const std::string& url) {
  const std::string base = chatBaseURL();
  return urlScheme(url) == "about" || url == base || url == base + "/";
}

TPChatLinkDecision chatLinkDecision(const std::string& url, bool popup) {
  // The chat page in the main view just loads (Allow); in a pop-up tab it is reloaded in the main
  // view instead (LoadInChat).
  if (shouldOpenInChat(url)) return popup ? TPChatLinkDecision::LoadInChat : TPChatLinkDecision::Allow;
  const std::string scheme = urlScheme(url);
  if (scheme == "hook") return urlHost(url) == "onhide" ? TPChatLinkDecision::Dismiss : TPChatLinkDecision::Ignore;
  // Only web and mail addresses leave the chat; a page must not make us
  // open files, run programs or hand an unknown scheme to the system.
  if (isWebPageURL(url) || scheme == "mailto") return TPChatLinkDecision::OpenOutside;
  // Any other scheme, such as file:, is cancelled and opened nowhere.
  return TPChatLinkDecision::Refuse;
}

// ---- chat view ----

RT_DEFINE_CLASS(TPChatView, appkit::NSView, "loadHTML", "showChat", "shouldOpenInChat:")

TPChatView::TPChatView() : NSView(gfx::Rect{{0, 0}, kChatSize}) {}

TPChatView::~TPChatView() = default;

// Both are empty before the first show and after a login or a test reset has cleared the state.
std::shared_ptr<TPChatView> TPChatView::current() { return chat().view; }
std::shared_ptr<appkit::NSPopover> TPChatView::currentPopover() { return chat().popover; }

void TPChatView::showChatForView(const std::shared_ptr<appkit::NSView>& view, const std::optional<std::string>& html,
                                 const std::optional<std::string>& showChatJS) {
  TPLogging::shared()->logMixpanelEvent("Panel-Bar.Chat.Pressed");
  ChatState& state = chat();
  // An existing popover is only shown again and its start script rerun; the html and showChatJS
  // given here are then ignored, so the page keeps its content until a login drops the popover.
  if (state.popover) {
    state.popover->showRelativeToRect(view->bounds(), view, appkit::NSRectEdge::MaxY);
    if (state.view) state.view->showChat();
    return;
  }
  if (!state.loginToken)
    state.loginToken = ns::NotificationCenter::defaultCenter().addObserver(
        kTDUserLoggedInNotification, nullptr, [](const ns::Notification&) { TPChatView::userDidLogin(); });
  auto chatView = std::make_shared<TPChatView>();
  // The web view fills the chat view's 360 by 540 frame and reports its navigations to the chat
  // view, which decides where each link goes.
  chatView->webview_ = std::make_shared<appkit::WKWebView>(chatView->bounds());
  chatView->addSubview(chatView->webview_);
  chatView->webview_->setNavigationDelegate(std::static_pointer_cast<appkit::WKNavigationDelegate>(chatView));
  auto controller = std::make_shared<appkit::NSViewController>();
  controller->setView(chatView);
  auto popover = std::make_shared<appkit::NSPopover>();
  popover->setContentSize(chatView->frame().size());
  popover->setBehavior(appkit::NSPopoverBehavior::Semitransient);
  popover->setAnimates(true);
  popover->setContentViewController(controller);
  // The chat view is also the popover's delegate, so popoverDidClose posts the dismissal however
  // the popover closes.
  popover->setDelegate(std::static_pointer_cast<appkit::NSPopoverDelegate>(chatView));
  // Stored before showing, so current() and currentPopover() already answer while the popover
  // opens.
  state.popover = popover;
  state.view = chatView;
  popover->showRelativeToRect(view->bounds(), view, appkit::NSRectEdge::MaxY);
  // Weak, so the view does not keep its popover alive.
  chatView->parent_ = popover;
  // The start script is replaced only when one is given; the HTML is always replaced, an absent
  // one becoming empty.
  if (showChatJS) state.showChatJS = *showChatJS;
  state.html = html.value_or("");
  // Comes last because loadHTML reads the HTML from the shared state just set.
  chatView->loadHTML();
}

void TPChatView::dismiss() {
  auto popover = chat().popover;
  // A shown popover posts its dismissal as it closes; otherwise the manager
  // still has to hear that no chat is open.
  if (popover && popover->isShown())
    popover->close();
  else
    ns::NotificationCenter::defaultCenter().post(kTPChatViewDismissed);
}

void TPChatView::popoverDidClose(appkit::NSPopover&) {
  // However the popover closes (a hook, an outside click, a login), the
  // manager must learn the chat is gone, or the next press only dismisses.
  ns::NotificationCenter::defaultCenter().post(kTPChatViewDismissed);
}

void TPChatView::userDidLogin() {
  ChatState& state = chat();
  // The state is moved out before the close, so current() already answers empty, and these locals
  // keep both objects alive until the close has run.
  auto popover = std::move(state.popover);
  auto view = std::move(state.view);
  if (popover) popover->close();
  // A forced poll fetches HTML for the newly logged-in user; the next press builds a new popover
  // with it.
  TPChatManager::sharedInstance()->updateFromAPI(true);
}

void TPChatView::loadHTML() {
  // The page's base address is chatBaseURL(), the same address chatLinkDecision lets load inside
  // the chat.
  webview_->loadHTMLString(chat().html, chatBaseURL());
  // Set here with the view's own shared pointer, so the page's pop-ups and file panels come to
  // this view.
  webview_->setUIDelegate(std::static_pointer_cast<appkit::WKUIDelegate>(
      std::static_pointer_cast<TPChatView>(shared_from_this())));
}

void TPChatView::showChat() { webview_->evaluateJavaScript(chat().showChatJS); }

// A second call for the same tab, such as the timer firing after the tab's navigation decision,
// finds nothing and returns.
void TPChatView::removeTempTab(const appkit::WKWebView* tab) {
  auto it = std::find_if(tempTabs_.begin(), tempTabs_.end(), [&](const auto& t) { return t.get() == tab; });
  if (it == tempTabs_.end()) return;
  // The copy keeps the tab alive past the erase, which may drop the last list reference, until it
  // leaves the view tree.
  auto kept = *it;
  tempTabs_.erase(it);
  kept->removeFromSuperview();
}

void TPChatView::decidePolicyForNavigationAction(
    appkit::WKWebView& webView, const appkit::WKNavigationAction& action,
    std::function<void(appkit::WKNavigationActionPolicy)> decisionHandler) {
  // True only for a listed hidden tab, never for the chat's own web view.
  const bool popup = &webView != webview_.get() &&
                     std::any_of(tempTabs_.begin(), tempTabs_.end(), [&](const auto& t) { return t.get() == &webView; });
  const std::string& url = action.request.url;
  // Closing the chat may drop the last other reference to this view.
  auto self = std::static_pointer_cast<TPChatView>(shared_from_this());
  // Cancel unless the decision is Allow: a link reloaded in the main view, opened outside, or
  // refused never navigates in the calling web view.
  auto policy = appkit::WKNavigationActionPolicy::Cancel;
  switch (chatLinkDecision(url, popup)) {
    case TPChatLinkDecision::Allow: policy = appkit::WKNavigationActionPolicy::Allow; break;
    case TPChatLinkDecision::LoadInChat: webview_->loadRequest(action.request); break;
    case TPChatLinkDecision::Dismiss: dismiss(); break;
    case TPChatLinkDecision::OpenOutside: ns::Workspace::shared().openURL(url); break;
    case TPChatLinkDecision::Ignore:
    case TPChatLinkDecision::Refuse: break;
  }
  decisionHandler(policy);
  // A pop-up tab is dropped after its first decision, whatever it was, since its only use is to
  // carry that one request.
  if (popup) removeTempTab(&webView);
}

std::shared_ptr<appkit::WKWebView> TPChatView::createWebView(appkit::WKWebView& webView,
                                                             const appkit::WKWebViewConfiguration& configuration,
                                                             const appkit::WKNavigationAction& action) {
  auto self = std::static_pointer_cast<TPChatView>(shared_from_this());
  // Off-screen, 5 by 5 at -10,-10, and placed below the calling web view, so the user never sees
  // it.
  auto tab = std::make_shared<appkit::WKWebView>(gfx::Rect{-10, -10, 5, 5}, configuration);
  tab->setNavigationDelegate(std::static_pointer_cast<appkit::WKNavigationDelegate>(self));
  tab->setUIDelegate(std::static_pointer_cast<appkit::WKUIDelegate>(self));
  addSubview(tab, Ordered::Below, std::static_pointer_cast<appkit::NSView>(webView.shared_from_this()));
  tab->loadRequest(action.request);
  // Listed so decidePolicyForNavigationAction can tell this tab's navigations from the main
  // view's.
  tempTabs_.push_back(tab);
  std::weak_ptr<TPChatView> weakSelf = self;
  std::weak_ptr<appkit::WKWebView> weakTab = tab;
  // Weak captures: the timer keeps neither the view nor the tab alive, and does nothing if either
  // is gone after kPopUpLifetime seconds.
  ns::RunLoop::main().after(kPopUpLifetime, [weakSelf, weakTab] {
    auto view = weakSelf.lock();
    auto t = weakTab.lock();
    if (view && t) view->removeTempTab(t.get());
  });
  return tab;
}

void TPChatView::runOpenPanel(appkit::WKWebView&, const appkit::WKOpenPanelParameters& parameters,
                              std::function<void(std::optional<std::vector<std::string>>)> completionHandler) {
  // Lets the user choose files but not folders; any answer but OK gives the page nothing.
  auto panel = appkit::NSOpenPanel::openPanel();
  panel->setCanChooseFiles(true);
  panel->setCanChooseDirectories(false);
  (void)parameters;  // the stand-in's panel answers one file either way
  // The panel is captured so it lives until the user answers.
  panel->beginWithCompletionHandler([panel, completionHandler](long response) {
    if (response == appkit::NSModalResponseOK)
      completionHandler(panel->URLs());
    else
      completionHandler(std::nullopt);
  });
}

// The delegate is detached before the close so the close posts no dismissal while the manager is
// being torn down.
void TPChatView::resetForTesting() {
  ChatState& state = chat();
  if (state.loginToken) ns::NotificationCenter::defaultCenter().removeObserver(*state.loginToken);
  auto popover = std::move(state.popover);
  state = ChatState{};
  if (popover) popover->setDelegate({});
  if (popover) popover->close();
}

// ---- manager ----

RT_DEFINE_CLASS(TPChatManager, rt::Object, "showChatForButton:", "dismissChat", "updateFromAPI:", "updateFromAPI",
                "scheduleUpdateAfter:", "chatDismissed:", "chatEnabled", "unreadFlag", "isChatOpen")

std::shared_ptr<TPChatManager> TPChatManager::sharedInstance() {
  // Later calls return the same manager until resetForTesting empties it.
  auto& manager = sharedManager();
  if (manager) return manager;
  manager = std::make_shared<TPChatManager>();
  // The dismissal observer holds the manager weakly, so it alone never keeps a reset manager
  // alive.
  std::weak_ptr<TPChatManager> weak = manager;
  manager->dismissedToken_ = ns::NotificationCenter::defaultCenter().addObserver(
      kTPChatViewDismissed, nullptr, [weak](const ns::Notification&) {
        if (auto m = weak.lock()) m->chatDismissed();
      });
  manager->updateFromAPI(true);
  return manager;
}

// The observer is removed and the timer stopped before the manager is dropped, so neither fires
// after the reset.
void TPChatManager::resetForTesting() {
  auto& manager = sharedManager();
  if (manager) {
    ns::NotificationCenter::defaultCenter().removeObserver(manager->dismissedToken_);
    if (manager->pollingTimer_) manager->pollingTimer_->invalidate();
  }
  manager.reset();
  TPChatView::resetForTesting();
}

std::optional<double> TPChatManager::nextPollDate() const {
  // A timer that has fired or been invalidated counts as no pending poll.
  if (!pollingTimer_ || !pollingTimer_->isValid()) return std::nullopt;
  return pollingTimer_->fireDate();
}

// The last positive time_to_refresh, or 300 seconds before any; after a time_to_refresh of 60 the
// chat polls every 60 seconds once opened or closed.
double TPChatManager::delayOrDefault() const { return delay_ > 0 ? static_cast<double>(delay_) : kPollAfterOpening; }

void TPChatManager::updateFromAPI(bool forceHTML) {
  // HTML is asked for when forced or when no page is cached, an empty cached page included.
  const bool includeHTML = forceHTML || !chatHtml_ || chatHtml_->empty();
  // Read when the request starts, so a click during the request is seen only by the next poll.
  const bool clickedChat = ns::UserDefaults::standard().boolForKey(kTPClickedChatKey);
  std::weak_ptr<TPChatManager> weak = std::static_pointer_cast<TPChatManager>(shared_from_this());
  getChatIncludingHTML(*TPAPIClient::sharedClient(), includeHTML,
                       [weak, clickedChat](const TPChatReply& reply, const std::optional<ns::Error>& error) {
                         auto self = weak.lock();
                         if (!self) return;
                         // A failed poll changes no state, posts no update, and retries after
                         // 86400 seconds.
                         if (error) return self->scheduleUpdateAfter(kPollAfterFailure);
                         self->chatEnabled_ = reply.enabled;
                         // A user who has never pressed the chat always sees it as unread: unread
                         // false with clickedChat false still gives true.
                         self->unreadFlag_ = reply.unread || !clickedChat;
                         // An empty or missing page or script keeps the cached one, so a poll
                         // without include_html does not wipe the page.
                         if (reply.html && !reply.html->empty()) self->chatHtml_ = reply.html;
                         if (reply.startChatJS && !reply.startChatJS->empty()) self->showChatJS_ = reply.startChatJS;
                         // Without a positive time_to_refresh the next poll waits 86400 seconds
                         // and delay_ keeps its last value.
                         double next = kPollAfterFailure;
                         if (reply.timeToRefresh > 0) {
                           self->delay_ = reply.timeToRefresh;
                           next = static_cast<double>(reply.timeToRefresh);
                         }
                         // A chat that is not enabled is never opened, so it
                         // would never be asked again in this run.
                         if (!self->unreadFlag_ || !self->chatEnabled_) self->scheduleUpdateAfter(next);
                         ns::NotificationCenter::defaultCenter().post(kTPChatManagerUpdated);
                       });
}

// Replaces any pending timer, so at most one poll waits; the timer holds the manager weakly and
// runs an unforced poll.
void TPChatManager::scheduleUpdateAfter(double seconds) {
  if (pollingTimer_) pollingTimer_->invalidate();
  std::weak_ptr<TPChatManager> weak = std::static_pointer_cast<TPChatManager>(shared_from_this());
  pollingTimer_ = ns::RunLoop::main().scheduleTimer(seconds, false, [weak](ns::Timer&) {
    if (auto self = weak.lock()) self->updateFromAPI(false);
  });
}

void TPChatManager::showChatForButton(const std::shared_ptr<appkit::NSView>& button) {
  // Does nothing until a poll has enabled the chat and cached a page, or without a button.
  if (!chatEnabled_ || !chatHtml_ || !button) return;
  isChatOpen_ = true;
  // Once the click is recorded, later polls take the unread flag from the server alone.
  ns::UserDefaults::standard().setObject(kTPClickedChatKey, true);
  TPChatView::showChatForView(button, chatHtml_, showChatJS_);
  // The unread mark is cleared locally and the update posted before the acknowledgement returns;
  // its error is ignored.
  if (unreadFlag_) {
    unreadFlag_ = false;
    ns::NotificationCenter::defaultCenter().post(kTPChatManagerUpdated, shared_from_this());
    postChatUnreadAck(*TPAPIClient::sharedClient(), [](const std::optional<ns::Error>&) {});
  }
  // Opening restarts polling, which an unread answer may have left unscheduled.
  scheduleUpdateAfter(delayOrDefault());
}

// The manager learns of the close through the dismissal notification, which calls chatDismissed.
void TPChatManager::dismissChat() { TPChatView::dismiss(); }

void TPChatManager::chatDismissed() {
  isChatOpen_ = false;
  scheduleUpdateAfter(delayOrDefault());
}

namespace {
// Registered during static initialisation, so the shared test reset also tears down the chat.
[[maybe_unused]] const bool kResetChatManager = registerTestReset(&TPChatManager::resetForTesting);
}  // namespace

}  // namespace zelto

#pragma once
// The support chat: the manager polls the chat state of the current user
// and opens or closes the chat; the chat view is the popover's content, a
// web view showing the chat page.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/popover.h"
#include "platform/appkit/wk_web_view.h"
#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/object.h"

namespace zelto {

class TPAPIClient;

inline constexpr const char* kTPChatManagerUpdated = "com.zeltoapp.kTPChatManagerUpdated";
inline constexpr const char* kTPChatViewDismissed = "com.zeltoapp.kTPChatViewDismissed";
inline constexpr const char* kTPClickedChatKey = "com.zeltoapp.clickedChat";

// ---- the chat server's calls ----

// A chat-state answer; an absent flag reads false and an absent time 0.
struct TPChatReply {
  bool enabled = false;
  bool unread = false;
  std::optional<std::string> html;
  std::optional<std::string> startChatJS;
  long timeToRefresh = 0;
};

void getChatIncludingHTML(TPAPIClient& client, bool includeHTML,
                          std::function<void(const TPChatReply&, const std::optional<ns::Error>&)> completion);
void postChatUnreadAck(TPAPIClient& client, std::function<void(const std::optional<ns::Error>&)> completion);

// ---- where a link of the chat page goes ----

enum class TPChatLinkDecision {
  Allow,        // the chat's own page, in the chat
  LoadInChat,   // a pop-up to the chat's own page: loaded in the chat instead
  Dismiss,      // "hook://onHide": closes the chat
  Ignore,       // another hook: cancelled
  OpenOutside,  // http, https, mailto: the default browser or mail program
  Refuse,       // any other scheme: cancelled, opened nowhere
};

// The chat page's address on the hosted-site service.
std::string chatBaseURL();
bool shouldOpenInChat(const std::string& url);
TPChatLinkDecision chatLinkDecision(const std::string& url, bool popup);

// ---- the popover's content ----

class TPChatView : public appkit::NSView,
                   public appkit::WKNavigationDelegate,
                   public appkit::WKUIDelegate,
                   public appkit::NSPopoverDelegate {
  RT_CLASS(TPChatView)
 public:
  TPChatView();
  ~TPChatView() override;

  static void showChatForView(const std::shared_ptr<appkit::NSView>& view, const std::optional<std::string>& html,
                              const std::optional<std::string>& showChatJS);
  static void dismiss();
  static void userDidLogin();
  // The chat view of the popover, while one exists.
  static std::shared_ptr<TPChatView> current();
  static std::shared_ptr<appkit::NSPopover> currentPopover();
  static void resetForTesting();

  void loadHTML();
  void showChat();

  std::shared_ptr<appkit::NSPopover> parent() const { return parent_.lock(); }
  const std::shared_ptr<appkit::WKWebView>& webview() const { return webview_; }
  const std::vector<std::shared_ptr<appkit::WKWebView>>& tempTabs() const { return tempTabs_; }

  void decidePolicyForNavigationAction(appkit::WKWebView& webView, const appkit::WKNavigationAction& action,
                                       std::function<void(appkit::WKNavigationActionPolicy)> decisionHandler) override;
  std::shared_ptr<appkit::WKWebView> createWebView(appkit::WKWebView& webView,
                                                   const appkit::WKWebViewConfiguration& configuration,
                                                   const appkit::WKNavigationAction& action) override;
  void runOpenPanel(appkit::WKWebView& webView, const appkit::WKOpenPanelParameters& parameters,
                    std::function<void(std::optional<std::vector<std::string>>)> completionHandler) override;
  void popoverDidClose(appkit::NSPopover& popover) override;

 private:
  void removeTempTab(const appkit::WKWebView* tab);

  std::weak_ptr<appkit::NSPopover> parent_;
  std::shared_ptr<appkit::WKWebView> webview_;
  std::vector<std::shared_ptr<appkit::WKWebView>> tempTabs_;
};

// ---- the manager ----

class TPChatManager : public rt::Object {
  RT_CLASS(TPChatManager)
 public:
  // Made on first use, which starts the first (forced) poll.
  static std::shared_ptr<TPChatManager> sharedInstance();
  static void resetForTesting();

  bool chatEnabled() const { return chatEnabled_; }
  bool unreadFlag() const { return unreadFlag_; }
  bool isChatOpen() const { return isChatOpen_; }
  const std::optional<std::string>& chatHtml() const { return chatHtml_; }
  const std::optional<std::string>& showChatJS() const { return showChatJS_; }
  long delay() const { return delay_; }
  // When the pending poll fires, in run-loop seconds; nothing when none is pending.
  std::optional<double> nextPollDate() const;

  void showChatForButton(const std::shared_ptr<appkit::NSView>& button);
  void dismissChat();
  void updateFromAPI(bool forceHTML = false);
  void scheduleUpdateAfter(double seconds);
  void chatDismissed();

 private:
  double delayOrDefault() const;

  bool chatEnabled_ = false;
  bool unreadFlag_ = false;
  bool isChatOpen_ = false;
  std::optional<std::string> chatHtml_;
  std::optional<std::string> showChatJS_;
  long delay_ = 0;
  std::shared_ptr<ns::Timer> pollingTimer_;
  ns::NotificationCenter::Token dismissedToken_{};
};

}  // namespace zelto

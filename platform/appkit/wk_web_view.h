#pragma once
// A script-running web view stand-in. Nothing is fetched or run: the view
// records the HTML and requests it is asked to load and the scripts it is
// asked to evaluate, and a test plays what a page would do (a navigation,
// a new window, a file-upload request) through the view's delegates.
//
// Contract:
// - `loadHTMLString`, `loadRequest` and `evaluateJavaScript` only record.
// - `playNavigation` asks the navigation delegate for a policy and records
//   the decision once the delegate answers (at once or later); with no
//   delegate the navigation is allowed. An allowed navigation becomes the
//   view's `URL`.
// - `playNewWindow` asks the UI delegate for a web view for the pop-up and
//   returns it (null when there is no delegate or it declines).
// - `playOpenPanel` asks the UI delegate for files; the answer (null for a
//   cancelled panel) is recorded when it comes.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/view.h"
#include "platform/foundation/url_session.h"

namespace appkit {

class WKWebView;

enum class WKNavigationActionPolicy { Cancel = 0, Allow = 1 };

struct WKNavigationAction {
  ns::URLRequest request;
  // False for a navigation that targets a new window.
  bool targetFrameIsMainFrame = true;
};

struct WKWebViewConfiguration {};

struct WKOpenPanelParameters {
  bool allowsMultipleSelection = false;
  bool allowsDirectories = false;
};

class WKNavigationDelegate {
 public:
  virtual ~WKNavigationDelegate() = default;
  virtual void decidePolicyForNavigationAction(WKWebView& webView, const WKNavigationAction& action,
                                               std::function<void(WKNavigationActionPolicy)> decisionHandler) {
    (void)webView;
    (void)action;
    decisionHandler(WKNavigationActionPolicy::Allow);
  }
};

class WKUIDelegate {
 public:
  virtual ~WKUIDelegate() = default;
  virtual std::shared_ptr<WKWebView> createWebView(WKWebView& webView, const WKWebViewConfiguration& configuration,
                                                   const WKNavigationAction& action) {
    (void)webView;
    (void)configuration;
    (void)action;
    return nullptr;
  }
  // `completionHandler` takes the chosen file paths, or nothing when the
  // user cancelled.
  virtual void runOpenPanel(WKWebView& webView, const WKOpenPanelParameters& parameters,
                            std::function<void(std::optional<std::vector<std::string>>)> completionHandler) {
    (void)webView;
    (void)parameters;
    completionHandler(std::nullopt);
  }
};

class WKWebView : public NSView {
  RT_CLASS(WKWebView)
 public:
  explicit WKWebView(gfx::Rect frame = {}, WKWebViewConfiguration configuration = {});

  struct LoadedHTML {
    std::string html;
    std::string baseURL;
  };

  void loadHTMLString(std::string html, std::string baseURL);
  void loadRequest(ns::URLRequest request);
  void evaluateJavaScript(std::string script);

  const WKWebViewConfiguration& configuration() const { return configuration_; }
  std::shared_ptr<WKNavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
  void setNavigationDelegate(std::weak_ptr<WKNavigationDelegate> d) { navigationDelegate_ = std::move(d); }
  std::shared_ptr<WKUIDelegate> UIDelegate() const { return uiDelegate_.lock(); }
  void setUIDelegate(std::weak_ptr<WKUIDelegate> d) { uiDelegate_ = std::move(d); }

  // What the view was asked to do, oldest first.
  const std::vector<LoadedHTML>& loadedHTML() const { return html_; }
  const std::vector<ns::URLRequest>& requests() const { return requests_; }
  const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
  // The address of the last allowed navigation or load.
  const std::string& URL() const { return url_; }

  // ---- what a page does, played by tests ----
  void playNavigation(const std::string& url, bool mainFrame = true);
  std::shared_ptr<WKWebView> playNewWindow(const std::string& url);
  void playOpenPanel(const WKOpenPanelParameters& parameters);
  // The navigation decisions and open-panel answers given so far.
  const std::vector<std::pair<std::string, WKNavigationActionPolicy>>& decisions() const { return decisions_; }
  const std::vector<std::optional<std::vector<std::string>>>& openPanelAnswers() const { return panelAnswers_; }

 private:
  WKWebViewConfiguration configuration_;
  std::weak_ptr<WKNavigationDelegate> navigationDelegate_;
  std::weak_ptr<WKUIDelegate> uiDelegate_;
  std::vector<LoadedHTML> html_;
  std::vector<ns::URLRequest> requests_;
  std::vector<std::string> scripts_;
  std::string url_;
  std::vector<std::pair<std::string, WKNavigationActionPolicy>> decisions_;
  std::vector<std::optional<std::vector<std::string>>> panelAnswers_;
};

}  // namespace appkit

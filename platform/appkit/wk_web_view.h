#pragma once
// A script-running web view stand-in over one of two engines.
//
// - The recording engine (the default): nothing is fetched or run. The view
//   records the HTML, files and requests it is asked to load and the
//   scripts it is asked to evaluate, and a test plays what a page would do
//   (a navigation, a new window, a file-upload request, the load's events,
//   a script message, the answer to a snapshot) through the view.
// - A real engine, installed process-wide with `setWebEngineFactory` (the
//   WebKitGTK one lives in platform/webkit): it loads and runs pages and
//   reports the same events. The view records in both cases.
//
// Contract:
// - Every event reaches the delegates on the main run loop.
// - A navigation asks the navigation delegate for a policy (with no
//   delegate it is allowed); the decision may come later. An allowed main
//   frame navigation becomes the view's `URL`.
// - A load commits, then finishes or fails after commit; or it fails
//   before commit (provisional failure). The web content process may end
//   at any time.
// - A page asks for a new window through the UI delegate, which answers a
//   view for it or none (the request is dropped).
// - Messages a page posts on a channel of the configuration's user content
//   controller (`window.webkit.messageHandlers.<name>.postMessage(body)`)
//   reach the handler registered under that name.
// - `evaluateJavaScript` and `takeSnapshot` answer on a later turn.
// - A second way to photograph a page, through its thumbnail
//   (`takeThumbnailSnapshot`, used by `WKThumbnailView`), exists only when
//   the engine supports it (`supportsThumbnailSnapshots`); the recording
//   engine supports it when a test asks. Without it the answer is none.
//   Every snapshot is answered once, with none when the view went away.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/view.h"
#include "platform/foundation/error.h"
#include "platform/foundation/url_session.h"
#include "platform/graphics/bitmap.h"

namespace appkit {

class WKWebView;

enum class WKNavigationActionPolicy { Cancel = 0, Allow = 1 };

struct WKNavigationAction {
  ns::URLRequest request;
  // False for a navigation of a sub-frame or one that targets a new window.
  bool targetFrameIsMainFrame = true;
};

enum class WKUserScriptInjectionTime { AtDocumentStart, AtDocumentEnd };

struct WKUserScript {
  std::string source;
  WKUserScriptInjectionTime injectionTime = WKUserScriptInjectionTime::AtDocumentEnd;
  bool forMainFrameOnly = true;
};

struct WKScriptMessage {
  std::string name;
  rt::Value body;  // the posted value, as JSON would carry it
};

class WKScriptMessageHandler {
 public:
  virtual ~WKScriptMessageHandler() = default;
  virtual void didReceiveScriptMessage(WKWebView& webView, const WKScriptMessage& message) = 0;
};

// Scripts injected into every page of the views sharing it, and the
// channels pages post messages on. Handlers are held weakly.
class WKUserContentController {
 public:
  void addUserScript(WKUserScript script) { scripts_.push_back(std::move(script)); }
  const std::vector<WKUserScript>& userScripts() const { return scripts_; }
  void addScriptMessageHandler(std::weak_ptr<WKScriptMessageHandler> handler, std::string name);
  void removeScriptMessageHandler(const std::string& name);
  std::vector<std::string> messageChannels() const;
  std::shared_ptr<WKScriptMessageHandler> handler(const std::string& name) const;

 private:
  std::vector<WKUserScript> scripts_;
  std::vector<std::pair<std::string, std::weak_ptr<WKScriptMessageHandler>>> handlers_;
};

struct WKWebViewConfiguration {
  std::shared_ptr<WKUserContentController> userContentController = std::make_shared<WKUserContentController>();
};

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
  virtual void didCommitNavigation(WKWebView& webView) { (void)webView; }
  virtual void didFinishNavigation(WKWebView& webView) { (void)webView; }
  virtual void didFailProvisionalNavigation(WKWebView& webView, const ns::Error& error) {
    (void)webView;
    (void)error;
  }
  virtual void didFailNavigation(WKWebView& webView, const ns::Error& error) {
    (void)webView;
    (void)error;
  }
  virtual void webViewWebContentProcessDidTerminate(WKWebView& webView) { (void)webView; }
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

// The result of a script: its value, as JSON would carry it, or an error.
using JavaScriptCompletion = std::function<void(const rt::Value& result, const std::optional<ns::Error>& error)>;
// A picture of the view's visible area at the view's size, or none.
using SnapshotCompletion = std::function<void(std::optional<gfx::Bitmap> image)>;

// What a real engine does for one view. It reports through the view's
// `engine…` calls below, on the main run loop.
class WebEngine {
 public:
  virtual ~WebEngine() = default;
  virtual void loadHTMLString(const std::string& html, const std::string& baseURL) = 0;
  virtual void loadFileURL(const std::string& fileURL, const std::string& readAccessURL) = 0;
  virtual void loadRequest(const ns::URLRequest& request) = 0;
  virtual void stopLoading() = 0;
  virtual void evaluateJavaScript(const std::string& script, JavaScriptCompletion completion) = 0;
  virtual void takeSnapshot(SnapshotCompletion completion) = 0;
  // The thumbnail's picture of the page, at the engine's own pixel size;
  // only called when `supportsThumbnailSnapshots` answers true.
  virtual bool supportsThumbnailSnapshots() const { return false; }
  virtual void takeThumbnailSnapshot(SnapshotCompletion completion) { completion(std::nullopt); }
  // The view's size changed (points).
  virtual void setSize(gfx::Size size) = 0;
};
// Makes the engine of a new view; the view outlives it.
using WebEngineFactory = std::function<std::unique_ptr<WebEngine>(WKWebView& view)>;
// Views made afterwards use it; none brings back the recording engine.
void setWebEngineFactory(WebEngineFactory factory);

// The page behind a view, as the engine's thumbnail machinery reaches it
// (what `_pageForTesting` answers); empty once the view is gone.
struct WKPageRef {
  std::weak_ptr<WKWebView> view;
  std::shared_ptr<WKWebView> page() const { return view.lock(); }
  explicit operator bool() const { return !view.expired(); }
};

class WKWebView : public NSView {
  RT_CLASS(WKWebView)
 public:
  explicit WKWebView(gfx::Rect frame = {}, WKWebViewConfiguration configuration = {});
  ~WKWebView() override;

  struct LoadedHTML {
    std::string html;
    std::string baseURL;
  };

  void loadHTMLString(std::string html, std::string baseURL);
  void loadFileURL(std::string fileURL, std::string readAccessURL);
  void loadRequest(ns::URLRequest request);
  void stopLoading();
  void evaluateJavaScript(std::string script, JavaScriptCompletion completion = nullptr);
  void takeSnapshot(SnapshotCompletion completion);
  void setFrame(const gfx::Rect& frame) override;
  // The thumbnail way in (see the contract above).
  bool supportsThumbnailSnapshots() const;
  void takeThumbnailSnapshot(SnapshotCompletion completion);
  WKPageRef _pageForTesting();

  const WKWebViewConfiguration& configuration() const { return configuration_; }
  std::shared_ptr<WKNavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
  void setNavigationDelegate(std::weak_ptr<WKNavigationDelegate> d) { navigationDelegate_ = std::move(d); }
  std::shared_ptr<WKUIDelegate> UIDelegate() const { return uiDelegate_.lock(); }
  void setUIDelegate(std::weak_ptr<WKUIDelegate> d) { uiDelegate_ = std::move(d); }
  bool hasRealEngine() const { return engine_ != nullptr; }

  // What the view was asked to do, oldest first.
  const std::vector<LoadedHTML>& loadedHTML() const { return html_; }
  const std::vector<std::string>& loadedFiles() const { return files_; }
  const std::vector<ns::URLRequest>& requests() const { return requests_; }
  const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
  int snapshotsTaken() const { return snapshots_; }
  int thumbnailSnapshotsTaken() const { return thumbnailSnapshots_; }
  // The address of the last allowed navigation or load.
  const std::string& URL() const { return url_; }
  // From a load until it finishes, fails or is stopped, or the page's
  // process ends.
  bool isLoading() const { return loading_; }

  // ---- what a page does, played by tests on the recording engine ----
  void playNavigation(const std::string& url, bool mainFrame = true);
  std::shared_ptr<WKWebView> playNewWindow(const std::string& url);
  void playOpenPanel(const WKOpenPanelParameters& parameters);
  void playCommit() { engineDidCommit(); }
  void playFinish() { engineDidFinish(); }
  void playProvisionalFailure(const ns::Error& error) { engineDidFailProvisional(error); }
  void playFailure(const ns::Error& error) { engineDidFail(error); }
  void playProcessEnd() { engineProcessDidTerminate(); }
  void playScriptMessage(const std::string& channel, const rt::Value& body) { engineDidReceiveMessage(channel, body); }
  // What the recording engine's snapshots answer (none by default).
  void setPlayedSnapshot(std::optional<gfx::Bitmap> image) { playedSnapshot_ = std::move(image); }
  // Whether the recording engine supports thumbnail snapshots (no by
  // default); they answer the played snapshot too.
  void setPlaysThumbnailSnapshots(bool on) { playsThumbnails_ = on; }
  // The navigation decisions and open-panel answers given so far.
  const std::vector<std::pair<std::string, WKNavigationActionPolicy>>& decisions() const { return decisions_; }
  const std::vector<std::optional<std::vector<std::string>>>& openPanelAnswers() const { return panelAnswers_; }

  // ---- what a real engine reports ----
  void engineDecidePolicy(const WKNavigationAction& action, std::function<void(WKNavigationActionPolicy)> decide);
  // A new window; the answer is the view for it, or none.
  std::shared_ptr<WKWebView> engineCreateWebView(const WKNavigationAction& action);
  void engineDidCommit();
  void engineDidFinish();
  void engineDidFailProvisional(const ns::Error& error);
  void engineDidFail(const ns::Error& error);
  void engineProcessDidTerminate();
  void engineDidReceiveMessage(const std::string& channel, const rt::Value& body);

 private:
  std::shared_ptr<WKWebView> self();
  WKWebViewConfiguration configuration_;
  std::unique_ptr<WebEngine> engine_;
  std::weak_ptr<WKNavigationDelegate> navigationDelegate_;
  std::weak_ptr<WKUIDelegate> uiDelegate_;
  std::vector<LoadedHTML> html_;
  std::vector<std::string> files_;
  std::vector<ns::URLRequest> requests_;
  std::vector<std::string> scripts_;
  int snapshots_ = 0;
  int thumbnailSnapshots_ = 0;
  bool playsThumbnails_ = false;
  std::optional<gfx::Bitmap> playedSnapshot_;
  std::string url_;
  bool loading_ = false;
  std::vector<std::pair<std::string, WKNavigationActionPolicy>> decisions_;
  std::vector<std::optional<std::vector<std::string>>> panelAnswers_;
};

}  // namespace appkit

#pragma once
// Renders HTML snippets to pictures in off-screen web views, for the
// widget layers' fills.
//
// Contract:
// - `generateImageFromSnippet` queues a job and returns at once. Its
//   completion runs on the main run loop: zero or more times with
//   `final` false and a picture, then once with `final` true and a picture
//   or an error (domain "com.zeltoapp.starlane": 1 the page's process
//   ended, 2 no final picture; or the engine's own error of a failed load).
// - At most 5 views render at once; idle views are reused, the most
//   recently returned first; further jobs wait, oldest first.
// - A job's final picture is taken 0.5 s after its page has been quiet for
//   8 s (after no or an odd number of its requests finished) or 2 s (after
//   an even number), at once at the tenth restart of that wait, and 30 s
//   after the job started at the latest.
// - A renderer view loads only its page and what the page pulls into its
//   frames; any other main-frame navigation or new window is refused.
// - The page carries jQuery 2.1.3 from the bundle when its digest matches.
// - Pictures come from the web view's snapshot; on systems before 10.13
//   (the injected OS version) from the engine's thumbnail view instead
//   (web_view_screenshot.h).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/wk_web_view.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/bitmap.h"

namespace zelto {

inline constexpr const char* kWebToImageErrorDomain = "com.zeltoapp.starlane";
inline constexpr int kWebToImageErrorProcessEnded = 1;
inline constexpr int kWebToImageErrorNoImage = 2;

using WebToImageCaptureBlock =
    std::function<void(std::optional<gfx::Bitmap> image, std::optional<ns::Error> error, bool final)>;

class TPWebToImageTask {
 public:
  std::string snippet;
  gfx::Size browserSize;
  WebToImageCaptureBlock captureBlock;
  std::shared_ptr<appkit::WKWebView> webview;
  bool started = false;
  bool completed = false;
  bool ended = false;
  std::shared_ptr<ns::Timer> timeoutTimer;
  std::shared_ptr<ns::Timer> deadlineTimer;
  std::int32_t ajaxCount = 0;
  std::int32_t timersCount = 0;
  // Until the page's own load has been decided, that main-frame load is allowed.
  bool awaitingInitialLoad = false;
};

class TPWebToImage : public appkit::WKNavigationDelegate,
                     public appkit::WKScriptMessageHandler,
                     public appkit::WKUIDelegate,
                     public std::enable_shared_from_this<TPWebToImage> {
 public:
  static constexpr int kMaxWebviews = 5;
  static constexpr int kMaxRestarts = 10;
  static constexpr double kCaptureDelay = 0.5;
  static constexpr double kQuietWait = 8;
  static constexpr double kShortQuietWait = 2;
  static constexpr double kJobDeadline = 30;

  static std::shared_ptr<TPWebToImage> shared();

  void generateImageFromSnippet(const std::string& snippet, gfx::Size browserSize,
                                WebToImageCaptureBlock captureBlock);

  // The whole page a view loads for a snippet, and its base address.
  static std::string pageDocument(const std::string& snippet);
  static std::string baseAddress();
  // The bundle's jQuery when its SHA-256 matches, else none (logged).
  static std::optional<std::string> bundledJQuery();
  // The bundle's "ajaxHandler.js" (empty when missing).
  static std::string ajaxHandlerScript();

  const std::vector<std::shared_ptr<TPWebToImageTask>>& tasks() const { return tasks_; }
  const std::vector<std::shared_ptr<appkit::WKWebView>>& webviewPool() const { return webviewPool_; }
  const std::vector<std::shared_ptr<appkit::WKWebView>>& webviewsInUse() const { return webviewsInUse_; }
  const std::map<const appkit::WKWebView*, std::shared_ptr<TPWebToImageTask>>& tasksInProgressByWebview() const {
    return tasksInProgressByWebview_;
  }

  // ---- web view events ----
  void decidePolicyForNavigationAction(appkit::WKWebView& webView, const appkit::WKNavigationAction& action,
                                       std::function<void(appkit::WKNavigationActionPolicy)> decisionHandler) override;
  void didFinishNavigation(appkit::WKWebView& webView) override;
  void didFailProvisionalNavigation(appkit::WKWebView& webView, const ns::Error& error) override;
  void didFailNavigation(appkit::WKWebView& webView, const ns::Error& error) override;
  void webViewWebContentProcessDidTerminate(appkit::WKWebView& webView) override;
  void didReceiveScriptMessage(appkit::WKWebView& webView, const appkit::WKScriptMessage& message) override;
  std::shared_ptr<appkit::WKWebView> createWebView(appkit::WKWebView& webView,
                                                   const appkit::WKWebViewConfiguration& configuration,
                                                   const appkit::WKNavigationAction& action) override;
  void timuotFired(const std::shared_ptr<TPWebToImageTask>& task);

  // The view that hosts the off-screen web views (none when no window is key).
  static std::shared_ptr<appkit::NSView> keyWindowView();

 private:
  void popIfPossible();
  std::shared_ptr<appkit::WKWebView> dequeueWebView(const gfx::Rect& frame);
  void loadTaskOnWebview(const std::shared_ptr<TPWebToImageTask>& task,
                         const std::shared_ptr<appkit::WKWebView>& webview);
  appkit::WKWebViewConfiguration webviewConfiguration();
  void addUserScriptToUserContentController(appkit::WKUserContentController& controller);
  void restartTimeoutForTask(const std::shared_ptr<TPWebToImageTask>& task);
  void captureForTask(const std::shared_ptr<TPWebToImageTask>& task, bool markAsDone);
  void failTask(const std::shared_ptr<TPWebToImageTask>& task, const std::optional<ns::Error>& error);
  void taskDone(const std::shared_ptr<TPWebToImageTask>& task, const std::shared_ptr<appkit::WKWebView>& webview);
  std::shared_ptr<TPWebToImageTask> taskOf(const appkit::WKWebView& webView) const;

  std::vector<std::shared_ptr<TPWebToImageTask>> tasks_;
  std::vector<std::shared_ptr<appkit::WKWebView>> webviewPool_;
  std::vector<std::shared_ptr<appkit::WKWebView>> webviewsInUse_;
  std::map<const appkit::WKWebView*, std::shared_ptr<TPWebToImageTask>> tasksInProgressByWebview_;
};

}  // namespace zelto

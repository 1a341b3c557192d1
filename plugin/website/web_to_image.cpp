/*
 * Queues snippet-to-picture jobs and runs each one in an off-screen web view taken from a small
 * pool, reporting interim and final pictures through the job's capture block.
 * generateImageFromSnippet appends a task, and popIfPossible gives the oldest task a view when one
 * is idle or fewer than kMaxWebviews are in use. loadTaskOnWebview loads the wrapped snippet page
 * and arms a deadline; finished navigations and messages from the injected handler script restart
 * a quiet-wait timer. The final picture comes when that timer fires, when restarts reach
 * kMaxRestarts, or when the deadline passes. failTask and taskDone end a job, return its view to
 * the pool and start the next task, and the ended flag stops late callbacks from delivering
 * anything.
 */
#include "plugin/website/web_to_image.h"

#include <algorithm>

#include "platform/appkit/view_controller.h"
#include "platform/appkit/window.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/process_info.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/key_window.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/website/web_view_screenshot.h"

namespace zelto {
namespace {

// The script message handler name registered on every view; didReceiveScriptMessage ignores
// messages under any other name.
constexpr const char* kChannel = "callbackHandler";
constexpr const char* kPageStyle = "margin:0; padding:0; width: 100%; height:100%;";
constexpr const char* kBoxStyle =
    "margin:0; padding:0; width: 100%; height:100%; display: flex; flex-direction:row; "
    "justify-content:center; align-items:center; flex-wrap:wrap;";
// jquery.min.js of jquery@2.1.3 as published.
constexpr const char* kJQueryFile = "jquery-2.1.3.min";
// Compared with sha256Hex of the bundled file in bundledJQuery; any mismatch leaves jQuery out of
// the page.
constexpr const char* kJQuerySHA256 = "2051d61446d4dbffb03727031022a08c84528ab44d203a7669c101e5fbdd5515";
// Views live far outside every screen.
constexpr double kOffscreenX = -100000;
constexpr double kOffscreenY = -1000000;

// Never released at exit: its views belong to a web engine whose toolkit
// and display may be gone by then. Tests reset it while they are there.
std::shared_ptr<TPWebToImage>& sharedSlot() {
  // The heap object is never deleted, so no destructor runs at exit; only resetWebToImage empties
  // the slot.
  static auto* renderer = new std::shared_ptr<TPWebToImage>();
  return *renderer;
}
void resetWebToImage() { sharedSlot().reset(); }
// The flag exists only so that the registration runs during static initialisation.
[[maybe_unused]] const bool kReset = registerTestReset(&resetWebToImage);

// Every error built here has the same description; only the code tells a process end
// (kWebToImageErrorProcessEnded) from a missing final picture (kWebToImageErrorNoImage).
ns::Error previewError(int code) {
  return ns::Error::withDescription(kWebToImageErrorDomain, code, "Failed to load preview");
}

// Systems before 10.13 have no snapshot call on the web view. A version
// that cannot be read counts as a current system.
bool systemTakesWebViewSnapshots() { return ns::ProcessInfo::isOperatingSystemAtLeastVersion(10, 13, 0); }

std::string withoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

// Created on first call and kept until a test reset. It must be owned by a shared_ptr because
// timers and delegates reach it through weak_from_this.
std::shared_ptr<TPWebToImage> TPWebToImage::shared() {
  auto& renderer = sharedSlot();
  if (!renderer) renderer = std::make_shared<TPWebToImage>();
  return renderer;
}

// Passed to loadHTMLString as the page's base, and compared with the first main-frame navigation
// to recognise the page's own load.
std::string TPWebToImage::baseAddress() { return config::value(config::kWidgetPageBaseURL); }

std::optional<std::string> TPWebToImage::bundledJQuery() {
  // Read and checked once per bundle, not once per job.
  static std::string checkedBundle;
  static std::optional<std::string> script;
  const std::string& bundle = ns::Bundle::pluginBundle().bundlePath();
  // The cache is keyed by bundle path. A failed check is cached as none as well, so the error is
  // logged once per bundle path. An empty path never matches, so the file is reread on every call.
  if (!checkedBundle.empty() && checkedBundle == bundle) return script;
  checkedBundle = bundle;
  script.reset();
  const auto path = ns::Bundle::pluginBundle().pathForResource(kJQueryFile, "js");
  const auto bytes = path ? ns::readFile(*path) : std::nullopt;
  // A missing file and a digest mismatch are treated alike.
  if (!bytes || ns::sha256Hex(*bytes) != kJQuerySHA256) {
    TPLogging::shared()->logError("TPWebToImage: the bundle's jQuery is missing or altered; pages load without it");
    return std::nullopt;
  }
  script = std::string(bytes->begin(), bytes->end());
  return script;
}

std::string TPWebToImage::ajaxHandlerScript() {
  // Read once per bundle, not once per new view.
  static std::string readBundle, script;
  const std::string& bundle = ns::Bundle::pluginBundle().bundlePath();
  // Same per-bundle cache as bundledJQuery; a missing or unreadable file is cached as "" until the
  // bundle path changes.
  if (readBundle.empty() || readBundle != bundle) {
    readBundle = bundle;
    const auto path = ns::Bundle::pluginBundle().pathForResource("ajaxHandler", "js");
    script = path ? ns::readTextFile(*path).value_or("") : "";
  }
  return script;
}

// html and body fill the view, and a centred, wrapping flex row holds the snippet, so small
// snippets sit in the middle of the picture.
std::string TPWebToImage::pageDocument(const std::string& snippet) {
  std::string page = "<!DOCTYPE html><html style=\"";
  page += kPageStyle;
  page += "\"><head><meta charset=\"UTF-8\"><title>title</title>";
  // Inlined from the bundle: the page fetches nothing of its own.
  if (auto jquery = bundledJQuery()) page += "<script>" + *jquery + "</script>";
  page += "</head><body style=\"";
  page += kPageStyle;
  page += "\"><div style=\"";
  page += kBoxStyle;
  // The snippet is inserted verbatim, so its markup and scripts become part of the page.
  page += "\">" + snippet + "</div></body></html>";
  return page;
}

void TPWebToImage::generateImageFromSnippet(const std::string& snippet, gfx::Size browserSize,
                                            WebToImageCaptureBlock captureBlock) {
  tpProtect("-[TPWebToImage generateImageFromSnippet:browserSize:captureBlock:]", [&] {
    auto task = std::make_shared<TPWebToImageTask>();
    task->snippet = snippet;
    task->browserSize = browserSize;
    task->captureBlock = std::move(captureBlock);
    // Appended at the back; popIfPossible starts from the front, so jobs start oldest first.
    tasks_.push_back(task);
    // At most one job starts per call; waiting jobs start when taskDone calls popIfPossible again.
    popIfPossible();
  });
}

void TPWebToImage::popIfPossible() {
  if (tasks_.empty()) return;
  auto task = tasks_.front();
  // The job's size placed at the off-screen origin; a pooled view is resized to this frame.
  auto webview = dequeueWebView({kOffscreenX, kOffscreenY, task->browserSize.width, task->browserSize.height});
  if (!webview) return;  // tried again when a job ends
  // The task leaves the queue only once it has a view. The map lets delegate callbacks, which
  // receive only the view, find their task.
  tasks_.erase(tasks_.begin());
  webviewsInUse_.push_back(webview);
  tasksInProgressByWebview_[webview.get()] = task;
  // Without a key window the view stays outside any window, but the load still goes ahead.
  if (auto host = keyWindowView()) host->addSubview(webview);
  loadTaskOnWebview(task, webview);
}

// The pool is used last-in first-out. New views are made only while the pool is empty and fewer
// than kMaxWebviews are in use, so at most kMaxWebviews views ever exist.
std::shared_ptr<appkit::WKWebView> TPWebToImage::dequeueWebView(const gfx::Rect& frame) {
  if (!webviewPool_.empty()) {
    auto webview = webviewPool_.back();
    webviewPool_.pop_back();
    webview->setFrame(frame);
    return webview;
  }
  if (webviewsInUse_.size() < std::size_t(kMaxWebviews)) {
    auto webview = std::make_shared<appkit::WKWebView>(frame, webviewConfiguration());
    // The UI delegate is set once at creation. The navigation delegate is set per job in
    // loadTaskOnWebview because taskDone clears it.
    webview->setUIDelegate(weak_from_this());
    return webview;
  }
  return nullptr;
}

std::shared_ptr<appkit::NSView> TPWebToImage::keyWindowView() {
  auto window = keyDocumentWindow();
  if (!window) return nullptr;
  // Prefers the window's content view and falls back to its controller's view.
  if (window->contentView()) return window->contentView();
  if (auto controller = window->contentViewController()) return controller->view();
  return nullptr;
}

void TPWebToImage::loadTaskOnWebview(const std::shared_ptr<TPWebToImageTask>& task,
                                     const std::shared_ptr<appkit::WKWebView>& webview) {
  task->webview = webview;
  webview->setNavigationDelegate(weak_from_this());
  // Set before the load so decidePolicyForNavigationAction lets the page's own main-frame
  // navigation through.
  task->awaitingInitialLoad = true;
  webview->loadHTMLString(pageDocument(task->snippet), baseAddress());
  // didFinishNavigation ignores the task until this is set.
  task->started = true;
  // Every job ends: one that never settles gets its final picture anyway.
  std::weak_ptr<TPWebToImage> weakSelf = weak_from_this();
  std::weak_ptr<TPWebToImageTask> weakTask = task;
  // A one-shot timer after kJobDeadline seconds. Weak pointers keep it from holding the renderer
  // or the task alive, and it does nothing once the job has completed or ended.
  task->deadlineTimer = ns::RunLoop::main().scheduleTimer(kJobDeadline, false, [weakSelf, weakTask](ns::Timer&) {
    auto self = weakSelf.lock();
    auto task = weakTask.lock();
    if (!self || !task || task->ended || task->completed) return;
    // Stops the pending quiet wait so that only this final capture runs.
    if (task->timeoutTimer) task->timeoutTimer->invalidate();
    self->timuotFired(task);
  });
}

// Each new view gets its own user content controller, with the handler script injected at document
// end and messages on kChannel routed to this renderer through a weak reference.
appkit::WKWebViewConfiguration TPWebToImage::webviewConfiguration() {
  appkit::WKWebViewConfiguration configuration;
  configuration.userContentController = std::make_shared<appkit::WKUserContentController>();
  addUserScriptToUserContentController(*configuration.userContentController);
  configuration.userContentController->addScriptMessageHandler(weak_from_this(), kChannel);
  return configuration;
}

void TPWebToImage::addUserScriptToUserContentController(appkit::WKUserContentController& controller) {
  controller.addUserScript({ajaxHandlerScript(), appkit::WKUserScriptInjectionTime::AtDocumentEnd, false});
}

// Null for a view with no job in progress, for example after taskDone, so late callbacks from a
// recycled view are dropped.
std::shared_ptr<TPWebToImageTask> TPWebToImage::taskOf(const appkit::WKWebView& webView) const {
  auto it = tasksInProgressByWebview_.find(&webView);
  return it == tasksInProgressByWebview_.end() ? nullptr : it->second;
}

void TPWebToImage::decidePolicyForNavigationAction(
    appkit::WKWebView& webView, const appkit::WKNavigationAction& action,
    std::function<void(appkit::WKNavigationActionPolicy)> decisionHandler) {
  // Refusal is the default, so unknown views, ended jobs and anything not matched below are
  // cancelled.
  auto policy = appkit::WKNavigationActionPolicy::Cancel;
  tpProtect("-[TPWebToImage webView:decidePolicyForNavigationAction:decisionHandler:]", [&] {
    auto task = taskOf(webView);
    if (!task || task->ended) return;
    if (!action.targetFrameIsMainFrame) {
      // What the page pulls into its frames.
      policy = appkit::WKNavigationActionPolicy::Allow;
    } else if (task->awaitingInitialLoad &&
               withoutTrailingSlash(action.request.url) == withoutTrailingSlash(baseAddress())) {
      // Only the first main-frame navigation to the base address is allowed. Clearing the flag
      // means a later script redirect to that same address is refused.
      task->awaitingInitialLoad = false;
      policy = appkit::WKNavigationActionPolicy::Allow;
    }
  });
  // The handler is called exactly once, after the checks.
  decisionHandler(policy);
}

std::shared_ptr<appkit::WKWebView> TPWebToImage::createWebView(appkit::WKWebView&,
                                                               const appkit::WKWebViewConfiguration&,
                                                               const appkit::WKNavigationAction&) {
  return nullptr;  // a renderer page opens no window
}

void TPWebToImage::didFinishNavigation(appkit::WKWebView& webView) {
  tpProtect("-[TPWebToImage webView:didFinishNavigation:]", [&] {
    auto task = taskOf(webView);
    // Every finished navigation takes an interim picture (markAsDone false) and restarts the quiet
    // wait, which counts toward kMaxRestarts.
    if (!task || !task->started) return;
    task->awaitingInitialLoad = false;
    captureForTask(task, false);
    restartTimeoutForTask(task);
  });
}

void TPWebToImage::didFailProvisionalNavigation(appkit::WKWebView& webView, const ns::Error& error) {
  tpProtect("-[TPWebToImage webView:didFailProvisionalNavigation:withError:]", [&] {
    auto task = taskOf(webView);
    if (!task) return;
    TPLogging::shared()->logErrorWithNSError(error, "-[TPWebToImage webView:didFailProvisionalNavigation:withError:]");
    // failTask delivers the error as the final answer and returns the view to the pool.
    failTask(task, error);
  });
}

void TPWebToImage::didFailNavigation(appkit::WKWebView& webView, const ns::Error& error) {
  // A load that fails after commit ends the job like one that failed before.
  tpProtect("-[TPWebToImage webView:didFailNavigation:withError:]", [&] {
    auto task = taskOf(webView);
    if (!task) return;
    TPLogging::shared()->logErrorWithNSError(error, "-[TPWebToImage webView:didFailNavigation:withError:]");
    failTask(task, error);
  });
}

void TPWebToImage::webViewWebContentProcessDidTerminate(appkit::WKWebView& webView) {
  tpProtect("-[TPWebToImage webViewWebContentProcessDidTerminate:]", [&] {
    auto task = taskOf(webView);
    if (!task) return;
    // A crashed or killed page process ends the job with code kWebToImageErrorProcessEnded.
    failTask(task, previewError(kWebToImageErrorProcessEnded));
  });
}

void TPWebToImage::didReceiveScriptMessage(appkit::WKWebView& webView, const appkit::WKScriptMessage& message) {
  tpProtect("-[TPWebToImage userContentController:didReceiveScriptMessage:]", [&] {
    if (message.name != kChannel) return;
    auto task = taskOf(webView);
    if (!task) return;
    // Each message counts as one finished request; the parity of the count chooses the next wait
    // in restartTimeoutForTask.
    ++task->ajaxCount;
    restartTimeoutForTask(task);
  });
}

// Reached from the quiet timer and the deadline. Setting completed turns any later call into a
// no-op, so only one final capture starts.
void TPWebToImage::timuotFired(const std::shared_ptr<TPWebToImageTask>& task) {
  tpProtect("-[TPWebToImage timuotFired:]", [&] {
    if (!task || task->completed || task->ended) return;
    task->completed = true;
    captureForTask(task, true);
  });
}

// Every call cancels the current quiet timer and counts one restart. With kMaxRestarts 10, the
// tenth call captures at once instead of waiting.
void TPWebToImage::restartTimeoutForTask(const std::shared_ptr<TPWebToImageTask>& task) {
  if (task->timeoutTimer) {
    task->timeoutTimer->invalidate();
    task->timeoutTimer.reset();
  }
  // After completion no new timer is armed, but the old one is still cancelled above.
  if (task->completed) return;
  ++task->timersCount;
  if (task->timersCount >= kMaxRestarts) {
    task->completed = true;
    captureForTask(task, true);
    return;
  }
  // ajaxCount 0, 1 or 3 gives kQuietWait (8 s); 2 or 4 gives kShortQuietWait (2 s).
  const double wait = (task->ajaxCount > 0 && task->ajaxCount % 2 == 0) ? kShortQuietWait : kQuietWait;
  std::weak_ptr<TPWebToImage> weakSelf = weak_from_this();
  std::weak_ptr<TPWebToImageTask> weakTask = task;
  task->timeoutTimer = ns::RunLoop::main().scheduleTimer(wait, false, [weakSelf, weakTask](ns::Timer&) {
    auto self = weakSelf.lock();
    auto task = weakTask.lock();
    if (self && task) self->timuotFired(task);
  });
}

// The picture is taken kCaptureDelay seconds later on the main run loop. A missing interim picture
// delivers nothing; a missing final picture delivers kWebToImageErrorNoImage. Only a final capture
// ends the job.
void TPWebToImage::captureForTask(const std::shared_ptr<TPWebToImageTask>& task, bool markAsDone) {
  auto webview = task->webview;
  if (!webview) return;
  webview->setWantsLayer(true);
  std::weak_ptr<TPWebToImage> weakSelf = weak_from_this();
  ns::RunLoop::main().after(kCaptureDelay, [weakSelf, task, webview, markAsDone] {
    if (task->ended) return;  // the job ended meanwhile: no picture
    auto delivered = [weakSelf, task, webview, markAsDone](std::optional<gfx::Bitmap> image) {
      auto self = weakSelf.lock();
      // Checked again because the job can end while the snapshot is pending.
      if (!self || task->ended) return;
      tpProtect("-[TPWebToImage captureForTask:markAsDone:]", [&] {
        if (image) {
          if (task->captureBlock) task->captureBlock(std::move(image), std::nullopt, markAsDone);
        } else if (markAsDone) {
          if (task->captureBlock) task->captureBlock(std::nullopt, previewError(kWebToImageErrorNoImage), true);
        }
      });
      // Runs even when the job has no capture block, so the view still goes back to the pool.
      if (markAsDone) self->taskDone(task, webview);
    };
    // The system version is checked on every capture.
    if (systemTakesWebViewSnapshots())
      webview->takeSnapshot(std::move(delivered));
    else
      captureScreenshotWithCompletionHandler(webview, std::move(delivered));
  });
}

void TPWebToImage::failTask(const std::shared_ptr<TPWebToImageTask>& task, const std::optional<ns::Error>& error) {
  if (task->ended) return;
  auto webview = task->webview;
  task->completed = true;
  // The block receives its final answer before the view is recycled.
  if (task->captureBlock) task->captureBlock(std::nullopt, error, true);
  taskDone(task, webview);
}

void TPWebToImage::taskDone(const std::shared_ptr<TPWebToImageTask>& task,
                            const std::shared_ptr<appkit::WKWebView>& webview) {
  // Guarded by ended so that a failure racing a final capture recycles the view only once.
  if (task->ended) return;
  task->ended = true;
  task->completed = true;
  // Both timers are cancelled and dropped, so neither can fire for a finished job.
  for (auto* timer : {&task->timeoutTimer, &task->deadlineTimer}) {
    if (*timer) (*timer)->invalidate();
    timer->reset();
  }
  if (webview) {
    tasksInProgressByWebview_.erase(webview.get());
    // Detached so later events from this view do not reach the renderer until a new job sets the
    // delegate again.
    webview->setNavigationDelegate({});
    webview->stopLoading();
    webview->removeFromSuperview();
    auto inUse = std::find(webviewsInUse_.begin(), webviewsInUse_.end(), webview);
    if (inUse != webviewsInUse_.end()) webviewsInUse_.erase(inUse);
    // Returned to the back of the pool, so it is the first to be reused.
    webviewPool_.push_back(webview);
  }
  // The task no longer points at the view, which may now serve another job.
  task->webview.reset();
  // This is where waiting jobs start once a view is free.
  popIfPossible();
}

}  // namespace zelto

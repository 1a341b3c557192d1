/*
 * Runs the web view over either an installed engine or the recording fallback. Each load, script
 * and snapshot call is first recorded in the view's lists, then forwarded to `engine_` when one
 * exists, or otherwise answered on a later main run loop turn from state a test has set. Engine
 * reports and the tests' `play…` calls go through the same `engine…` handlers, which update `url_`
 * and `loading_` and pass the event on to the weakly held delegates. The factory is only read in
 * the constructor, so changing it affects views made afterwards.
 */
#include "platform/appkit/wk_web_view.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"

namespace appkit {

RT_DEFINE_CLASS(WKWebView, NSView, "loadHTMLString:baseURL:", "loadFileURL:allowingReadAccessToURL:",
                "loadRequest:", "stopLoading", "evaluateJavaScript:completionHandler:",
                "takeSnapshotWithConfiguration:completionHandler:", "navigationDelegate", "setNavigationDelegate:",
                "UIDelegate", "setUIDelegate:", "URL", "isLoading", "_pageForTesting")

namespace {
// A function-local static, created on first use; an empty `std::function` here means views get the
// recording engine.
WebEngineFactory& engineFactory() {
  static WebEngineFactory factory;
  return factory;
}
}  // namespace

// Views that already exist keep the engine they were given.
void setWebEngineFactory(WebEngineFactory factory) { engineFactory() = std::move(factory); }

// ---- user content ----

void WKUserContentController::addScriptMessageHandler(std::weak_ptr<WKScriptMessageHandler> handler,
                                                      std::string name) {
  // Removing first keeps one handler per name: adding "save" twice leaves only the second handler.
  removeScriptMessageHandler(name);
  handlers_.emplace_back(std::move(name), std::move(handler));
}

void WKUserContentController::removeScriptMessageHandler(const std::string& name) {
  // Removes every entry under `name`; an unknown name changes nothing.
  std::erase_if(handlers_, [&](const auto& entry) { return entry.first == name; });
}

std::vector<std::string> WKUserContentController::messageChannels() const {
  std::vector<std::string> names;
  for (const auto& [name, handler] : handlers_) names.push_back(name);
  return names;
}

std::shared_ptr<WKScriptMessageHandler> WKUserContentController::handler(const std::string& name) const {
  // The first match wins; a handler whose owner has been released locks to null, just like an
  // unknown channel.
  for (const auto& [channel, handler] : handlers_)
    if (channel == name) return handler.lock();
  return nullptr;
}

// ---- the view ----

WKWebView::WKWebView(gfx::Rect frame, WKWebViewConfiguration configuration)
    : NSView(frame), configuration_(std::move(configuration)) {
  // A configuration passed in with a null controller gets a fresh one, so
  // `engineDidReceiveMessage` can dereference it without checking.
  if (!configuration_.userContentController)
    configuration_.userContentController = std::make_shared<WKUserContentController>();
  // The factory gets the view by reference while it is still being constructed, so it cannot call
  // `shared_from_this` on it yet.
  if (engineFactory()) engine_ = engineFactory()(*this);
}

WKWebView::~WKWebView() = default;

// Only valid once the view is owned by a `std::shared_ptr`.
std::shared_ptr<WKWebView> WKWebView::self() {
  return std::static_pointer_cast<WKWebView>(shared_from_this());
}

void WKWebView::loadHTMLString(std::string html, std::string baseURL) {
  url_ = baseURL;
  loading_ = true;
  // The engine gets `html` by reference before it is moved into the record; swapping these two
  // lines would hand the engine an empty string.
  if (engine_) engine_->loadHTMLString(html, baseURL);
  html_.push_back({std::move(html), std::move(baseURL)});
}

void WKWebView::loadFileURL(std::string fileURL, std::string readAccessURL) {
  url_ = fileURL;
  loading_ = true;
  if (engine_) engine_->loadFileURL(fileURL, readAccessURL);
  files_.push_back(std::move(fileURL));
}

void WKWebView::loadRequest(ns::URLRequest request) {
  url_ = request.url;
  loading_ = true;
  if (engine_) engine_->loadRequest(request);
  requests_.push_back(std::move(request));
}

void WKWebView::stopLoading() {
  // Cleared even without an engine, so the recording engine can play a stop too.
  loading_ = false;
  if (engine_) engine_->stopLoading();
}

void WKWebView::evaluateJavaScript(std::string script, JavaScriptCompletion completion) {
  // Recorded in both modes.
  scripts_.push_back(script);
  if (engine_) {
    engine_->evaluateJavaScript(script, completion ? std::move(completion) : [](const rt::Value&, const auto&) {});
    return;
  }
  // The recording engine answers with an empty value and no error on a later turn; with no
  // completion, nothing is scheduled.
  if (completion) ns::RunLoop::main().async([completion] { completion(rt::Value(), std::nullopt); });
}

void WKWebView::takeSnapshot(SnapshotCompletion completion) {
  // Counted before dispatch, so the count includes requests that are still pending.
  ++snapshots_;
  if (engine_) {
    engine_->takeSnapshot(std::move(completion));
    return;
  }
  // Copies `playedSnapshot_` now: a `setPlayedSnapshot` call made after this request does not
  // change its answer.
  ns::RunLoop::main().async([completion = std::move(completion), image = playedSnapshot_] { completion(image); });
}

bool WKWebView::supportsThumbnailSnapshots() const {
  // When an engine is installed, only the engine decides and `playsThumbnails_` is ignored.
  return engine_ ? engine_->supportsThumbnailSnapshots() : playsThumbnails_;
}

void WKWebView::takeThumbnailSnapshot(SnapshotCompletion completion) {
  // Unsupported requests are counted as well.
  ++thumbnailSnapshots_;
  if (!supportsThumbnailSnapshots()) {
    // Answered asynchronously, so the caller's callback never runs inside this call.
    ns::RunLoop::main().async([completion = std::move(completion)] { completion(std::nullopt); });
    return;
  }
  if (engine_) {
    engine_->takeThumbnailSnapshot(std::move(completion));
    return;
  }
  ns::RunLoop::main().async([completion = std::move(completion), image = playedSnapshot_] { completion(image); });
}

// The reference is weak and expires when the view is destroyed.
WKPageRef WKWebView::_pageForTesting() { return {self()}; }

void WKWebView::setFrame(const gfx::Rect& frame) {
  NSView::setFrame(frame);
  // The engine only gets width and height; moving the frame's origin tells it nothing new.
  if (engine_) engine_->setSize({frame.width, frame.height});
}

// ---- events ----

void WKWebView::engineDecidePolicy(const WKNavigationAction& action,
                                   std::function<void(WKNavigationActionPolicy)> decide) {
  // A delegate that holds on to `record` does not keep the view alive; `decide` is still called
  // after the view is gone.
  std::weak_ptr<WKWebView> weakSelf = self();
  auto record = [weakSelf, url = action.request.url, main = action.targetFrameIsMainFrame,
                 decide = std::move(decide)](WKNavigationActionPolicy policy) {
    if (auto view = weakSelf.lock()) {
      view->decisions_.emplace_back(url, policy);
      // Only an allowed main frame navigation moves `url_` and sets loading. For example,
      // `playNavigation("a", false)` records a decision but leaves `URL()` as it was.
      if (policy == WKNavigationActionPolicy::Allow && main) {
        view->url_ = url;
        view->loading_ = true;
      }
    }
    if (decide) decide(policy);
  };
  // With no delegate, the navigation is allowed synchronously.
  if (auto delegate = navigationDelegate())
    delegate->decidePolicyForNavigationAction(*this, action, record);
  else
    record(WKNavigationActionPolicy::Allow);
}

std::shared_ptr<WKWebView> WKWebView::engineCreateWebView(const WKNavigationAction& action) {
  auto delegate = UIDelegate();
  // With no UI delegate, the answer is null and the new window request is dropped.
  return delegate ? delegate->createWebView(*this, configuration_, action) : nullptr;
}

void WKWebView::engineDidCommit() {
  if (auto delegate = navigationDelegate()) delegate->didCommitNavigation(*this);
}

void WKWebView::engineDidFinish() {
  // The flag is cleared before the delegate runs, so the delegate already sees `isLoading()` as
  // false; the same order holds in the handlers below.
  loading_ = false;
  if (auto delegate = navigationDelegate()) delegate->didFinishNavigation(*this);
}

void WKWebView::engineDidFailProvisional(const ns::Error& error) {
  loading_ = false;
  if (auto delegate = navigationDelegate()) delegate->didFailProvisionalNavigation(*this, error);
}

void WKWebView::engineDidFail(const ns::Error& error) {
  loading_ = false;
  if (auto delegate = navigationDelegate()) delegate->didFailNavigation(*this, error);
}

void WKWebView::engineProcessDidTerminate() {
  loading_ = false;
  if (auto delegate = navigationDelegate()) delegate->webViewWebContentProcessDidTerminate(*this);
}

void WKWebView::engineDidReceiveMessage(const std::string& channel, const rt::Value& body) {
  // Messages on an unknown channel, or one whose handler has been released, are dropped silently.
  if (auto handler = configuration_.userContentController->handler(channel))
    handler->didReceiveScriptMessage(*this, {channel, body});
}

// ---- played by tests ----

void WKWebView::playNavigation(const std::string& url, bool mainFrame) {
  WKNavigationAction action;
  action.request.url = url;
  action.targetFrameIsMainFrame = mainFrame;
  // A null `decide` is fine, because `record` checks it before calling.
  engineDecidePolicy(action, nullptr);
}

std::shared_ptr<WKWebView> WKWebView::playNewWindow(const std::string& url) {
  WKNavigationAction action;
  action.request.url = url;
  // A navigation that opens a new window never targets the main frame.
  action.targetFrameIsMainFrame = false;
  return engineCreateWebView(action);
}

void WKWebView::playOpenPanel(const WKOpenPanelParameters& parameters) {
  auto delegate = UIDelegate();
  std::weak_ptr<WKWebView> weakSelf = self();
  // Answers are only recorded while the view is alive; with no UI delegate, a cancel (none) is
  // recorded.
  auto answer = [weakSelf](std::optional<std::vector<std::string>> files) {
    if (auto view = weakSelf.lock()) view->panelAnswers_.push_back(std::move(files));
  };
  if (delegate)
    delegate->runOpenPanel(*this, parameters, answer);
  else
    answer(std::nullopt);
}

}  // namespace appkit

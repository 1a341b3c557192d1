#include "platform/appkit/wk_web_view.h"

namespace appkit {

RT_DEFINE_CLASS(WKWebView, NSView, "loadHTMLString:baseURL:", "loadRequest:", "evaluateJavaScript:completionHandler:",
                "navigationDelegate", "setNavigationDelegate:", "UIDelegate", "setUIDelegate:", "URL")

WKWebView::WKWebView(gfx::Rect frame, WKWebViewConfiguration configuration)
    : NSView(frame), configuration_(configuration) {}

void WKWebView::loadHTMLString(std::string html, std::string baseURL) {
  url_ = baseURL;
  html_.push_back({std::move(html), std::move(baseURL)});
}

void WKWebView::loadRequest(ns::URLRequest request) {
  url_ = request.url;
  requests_.push_back(std::move(request));
}

void WKWebView::evaluateJavaScript(std::string script) { scripts_.push_back(std::move(script)); }

void WKWebView::playNavigation(const std::string& url, bool mainFrame) {
  WKNavigationAction action;
  action.request.url = url;
  action.targetFrameIsMainFrame = mainFrame;
  auto self = std::static_pointer_cast<WKWebView>(shared_from_this());
  std::weak_ptr<WKWebView> weakSelf = self;
  auto decide = [weakSelf, url](WKNavigationActionPolicy policy) {
    auto view = weakSelf.lock();
    if (!view) return;
    view->decisions_.emplace_back(url, policy);
    if (policy == WKNavigationActionPolicy::Allow) view->url_ = url;
  };
  if (auto delegate = navigationDelegate())
    delegate->decidePolicyForNavigationAction(*self, action, decide);
  else
    decide(WKNavigationActionPolicy::Allow);
}

std::shared_ptr<WKWebView> WKWebView::playNewWindow(const std::string& url) {
  auto delegate = UIDelegate();
  if (!delegate) return nullptr;
  WKNavigationAction action;
  action.request.url = url;
  action.targetFrameIsMainFrame = false;
  return delegate->createWebView(*this, configuration_, action);
}

void WKWebView::playOpenPanel(const WKOpenPanelParameters& parameters) {
  auto delegate = UIDelegate();
  std::weak_ptr<WKWebView> weakSelf = std::static_pointer_cast<WKWebView>(shared_from_this());
  auto answer = [weakSelf](std::optional<std::vector<std::string>> files) {
    if (auto view = weakSelf.lock()) view->panelAnswers_.push_back(std::move(files));
  };
  if (delegate)
    delegate->runOpenPanel(*this, parameters, answer);
  else
    answer(std::nullopt);
}

}  // namespace appkit

#pragma once
// A web view stand-in: a view whose main frame loads one request at a time
// through the shared URL session and keeps the text of the page it got.
//
// Contract:
// - `loadRequest` records the request at once (`request()` reads it, URL and
//   headers as given), clears the page, stops any load still running and
//   starts the transfer. The page's text arrives on a later turn of the main
//   run loop, when the session delivers it.
// - A load that fails (no connection, a time-out, an HTTP status of 400 or
//   more) leaves the page empty and reports nothing.
// - A frame that goes away, or stops loading, cancels its transfer; a
//   transfer that was superseded never writes its page.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/view.h"
#include "platform/foundation/url_session.h"

namespace appkit {

class WebFrame : public rt::Object {
  RT_CLASS(WebFrame)
 public:
  ~WebFrame() override;

  void loadRequest(ns::URLRequest request);
  void stopLoading();
  // The request last given to `loadRequest`, if any.
  const std::optional<ns::URLRequest>& request() const { return request_; }
  bool isLoading() const { return loading_ != nullptr; }
  // The body of the page loaded last, as text; empty while loading and after a failure.
  const std::string& pageText() const { return pageText_; }

 private:
  std::optional<ns::URLRequest> request_;
  // The running transfer's cancel flag; null when none runs.
  std::shared_ptr<std::atomic<bool>> loading_;
  std::string pageText_;
};

class WebView : public NSView {
  RT_CLASS(WebView)
 public:
  explicit WebView(gfx::Rect frame = {});
  const std::shared_ptr<WebFrame>& mainFrame() const { return mainFrame_; }
  bool isFlipped() const override { return true; }
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  std::shared_ptr<WebFrame> mainFrame_;
};

}  // namespace appkit

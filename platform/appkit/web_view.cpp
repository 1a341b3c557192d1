/*
 * Loads one request at a time into a WebFrame through the shared URL session, and paints the page
 * text it gets in a WebView. Each load makes a fresh cancel flag that the frame keeps in loading_
 * and the completion captures. The completion writes the page only while that same flag is still
 * the frame's current one.
 */
#include "platform/appkit/web_view.h"

#include "platform/graphics/context.h"
#include "platform/graphics/text.h"

namespace appkit {

RT_DEFINE_CLASS(WebFrame, rt::Object, "loadRequest:", "stopLoading", "isLoading")
RT_DEFINE_CLASS(WebView, NSView, "mainFrame")

WebFrame::~WebFrame() { stopLoading(); }

void WebFrame::loadRequest(ns::URLRequest request) {
  stopLoading();
  pageText_.clear();
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  request.cancelled = cancelled;
  request_ = request;
  loading_ = cancelled;
  // Captured weakly, so a pending transfer does not keep the frame alive; once the frame is gone,
  // the callback returns at once.
  std::weak_ptr<WebFrame> weakSelf = std::static_pointer_cast<WebFrame>(shared_from_this());
  ns::URLSession::shared().dataTask(std::move(request), [weakSelf, cancelled](const ns::URLResult& result) {
    auto self = weakSelf.lock();
    // A superseded or stopped load must not overwrite what came after it.
    if (!self || self->loading_ != cancelled) return;
    self->loading_.reset();
    bool failed = result.error || !result.data || (result.response && result.response->statusCode >= 400);
    if (!failed) self->pageText_.assign(result.data->begin(), result.data->end());
  });
}

void WebFrame::stopLoading() {
  if (!loading_) return;
  *loading_ = true;
  loading_.reset();
}

WebView::WebView(gfx::Rect frame) : NSView(frame), mainFrame_(std::make_shared<WebFrame>()) {}

void WebView::drawRect(gfx::Context& context, const gfx::Rect&) {
  context.setFillColor(gfx::Color::white());
  context.fillRect(bounds());
  if (!mainFrame_->pageText().empty()) context.drawText(mainFrame_->pageText(), gfx::TextAttributes{}, bounds().insetBy(8, 8));
}

}  // namespace appkit

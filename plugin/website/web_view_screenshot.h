#pragma once
// Photographs a web view through the engine's thumbnail view: the way
// systems older than 10.13 take a renderer's pictures.
//
// Contract:
// - `captureScreenshotWithCompletionHandler` answers once, on the main run
//   loop: a picture at the engine's pixel size, or none (no thumbnail
//   support, the page gone, no picture).
// - The thumbnail view lives until its completion has returned, then goes.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "platform/appkit/wk_thumbnail_view.h"
#include "platform/appkit/wk_web_view.h"
#include "platform/graphics/bitmap.h"

namespace zelto {

using ScreenshotCompletion = std::function<void(std::optional<gfx::Bitmap> image)>;

// -[WKWebView(Screenshot) captureScreenshotWithCompletionHandler:]
void captureScreenshotWithCompletionHandler(const std::shared_ptr<appkit::WKWebView>& webView,
                                            ScreenshotCompletion completionHandler);

// Stands in for the engine's own web view object towards the thumbnail
// view: it answers for the web view it holds.
class LMFakeWKView : public appkit::WKView {
  RT_CLASS(LMFakeWKView)
 public:
  explicit LMFakeWKView(std::shared_ptr<appkit::WKWebView> webView);

  std::shared_ptr<appkit::WKWebView> webView() const { return webView_.load(); }
  void setWebView(std::shared_ptr<appkit::WKWebView> webView) { webView_.store(std::move(webView)); }

  std::shared_ptr<appkit::NSWindow> window() const override;
  std::shared_ptr<appkit::NSView> _thumbnailView() const override { return nullptr; }
  appkit::WKPageRef pageRef() const override;

 private:
  std::atomic<std::shared_ptr<appkit::WKWebView>> webView_;
};

class LMWKThumbnailView : public appkit::WKThumbnailView {
  RT_CLASS(LMWKThumbnailView)
 public:
  static void captureScreenshotOfWKWebView(const std::shared_ptr<appkit::WKWebView>& webView,
                                           ScreenshotCompletion completionHandler);

  // initWithWKWebView:completionHandler:
  LMWKThumbnailView(const std::shared_ptr<appkit::WKWebView>& webView, ScreenshotCompletion completionHandler);

  void captureScreenshot();
  void _didTakeSnapshot(std::optional<gfx::Bitmap> image) override;

  const std::shared_ptr<LMFakeWKView>& fakeWKView() const { return fakeWKView_; }
  // Thumbnail views waiting for their picture (kept alive until then).
  static std::size_t capturesInFlight();

 private:
  LMWKThumbnailView(std::shared_ptr<LMFakeWKView> fakeWKView, ScreenshotCompletion completionHandler);
  void finish(std::optional<gfx::Bitmap> image);
  std::shared_ptr<LMFakeWKView> fakeWKView_;
  ScreenshotCompletion completionHandler_;
};

}  // namespace zelto

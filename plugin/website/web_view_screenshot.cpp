/*
 * Photographs a web view through a thumbnail-view subclass. captureScreenshotWithCompletionHandler
 * builds an LMWKThumbnailView around an LMFakeWKView that answers for the web view, keeps it in a
 * process-wide in-flight list and asks for a snapshot. finish hands the picture, or none when no
 * snapshot can be requested or it is empty, to the completion at most once, then removes the view
 * from the list.
 */
#include "plugin/website/web_view_screenshot.h"

#include <algorithm>
#include <vector>

#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"

namespace zelto {

RT_DEFINE_CLASS(LMFakeWKView, appkit::WKView, "webView", "setWebView:")
RT_DEFINE_CLASS(LMWKThumbnailView, appkit::WKThumbnailView, "initWithWKWebView:completionHandler:",
                "captureScreenshot")

namespace {

// Thumbnail views between their request and their completion: nothing
// else holds them meanwhile.
// Never released at exit, like the renderer's views they may hold.
std::vector<std::shared_ptr<LMWKThumbnailView>>& inFlight() {
  // Never deleted; only the test reset clears it.
  static auto* views = new std::vector<std::shared_ptr<LMWKThumbnailView>>();
  return *views;
}
void resetInFlight() { inFlight().clear(); }
[[maybe_unused]] const bool kResetInFlight = registerTestReset(&resetInFlight);

}  // namespace

void captureScreenshotWithCompletionHandler(const std::shared_ptr<appkit::WKWebView>& webView,
                                            ScreenshotCompletion completionHandler) {
  LMWKThumbnailView::captureScreenshotOfWKWebView(webView, std::move(completionHandler));
}

// ---- LMFakeWKView ----

LMFakeWKView::LMFakeWKView(std::shared_ptr<appkit::WKWebView> webView) : webView_(std::move(webView)) {}

std::shared_ptr<appkit::NSWindow> LMFakeWKView::window() const {
  auto view = webView();
  return view ? view->window() : nullptr;
}

appkit::WKPageRef LMFakeWKView::pageRef() const {
  auto view = webView();
  // A view without a web view answers with a default page reference.
  return view ? view->_pageForTesting() : appkit::WKPageRef{};
}

// ---- LMWKThumbnailView ----

void LMWKThumbnailView::captureScreenshotOfWKWebView(const std::shared_ptr<appkit::WKWebView>& webView,
                                                     ScreenshotCompletion completionHandler) {
  auto view = std::make_shared<LMWKThumbnailView>(webView, std::move(completionHandler));
  // While the capture is pending, this list holds the lasting reference to the thumbnail view.
  inFlight().push_back(view);
  view->captureScreenshot();
}

LMWKThumbnailView::LMWKThumbnailView(const std::shared_ptr<appkit::WKWebView>& webView,
                                     ScreenshotCompletion completionHandler)
    : LMWKThumbnailView(std::make_shared<LMFakeWKView>(webView), std::move(completionHandler)) {}

LMWKThumbnailView::LMWKThumbnailView(std::shared_ptr<LMFakeWKView> fakeWKView, ScreenshotCompletion completionHandler)
    : appkit::WKThumbnailView({}, fakeWKView),
      fakeWKView_(std::move(fakeWKView)),
      completionHandler_(std::move(completionHandler)) {
  // Exclusive snapshot mode is switched on only where the base class reports it can be used.
  if (canUseSnapshotExclusively()) setExclusivelyUsesSnapshot(true);
}

void LMWKThumbnailView::captureScreenshot() {
  tpProtect("-[LMWKThumbnailView captureScreenshot]", [&] {
    if (canRequestSnapshot()) {
      requestSnapshot();
      return;
    }
    // When no snapshot can be requested, the completion gets none at once.
    finish(std::nullopt);
  });
}

void LMWKThumbnailView::_didTakeSnapshot(std::optional<gfx::Bitmap> image) {
  // The picture keeps the snapshot's own pixel size; an empty one is none.
  if (image && image->isEmpty()) image.reset();
  finish(std::move(image));
}

void LMWKThumbnailView::finish(std::optional<gfx::Bitmap> image) {
  // Held until the completion has returned, then released.
  auto self = std::static_pointer_cast<LMWKThumbnailView>(shared_from_this());
  // Moved out and cleared, so a second finish finds no completion to call.
  auto completion = std::move(completionHandler_);
  completionHandler_ = nullptr;
  if (completion) tpProtect("-[LMWKThumbnailView _didTakeSnapshot:]", [&] { completion(std::move(image)); });
  auto& views = inFlight();
  // Removed only after the completion has returned.
  views.erase(std::remove(views.begin(), views.end(), self), views.end());
}

std::size_t LMWKThumbnailView::capturesInFlight() { return inFlight().size(); }

}  // namespace zelto

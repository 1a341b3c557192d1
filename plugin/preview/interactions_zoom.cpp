// The action hub's zoom of the canvas.
#include <algorithm>

#include "platform/appkit/animation.h"
#include "platform/appkit/scroll_view.h"
#include "platform/foundation/notification_center.h"
#include "plugin/foundation/logging.h"
#include "plugin/preview/interactions_services.h"

namespace zelto {

namespace {
// Logs the zoom command twice through the shared logger, once as an action and once as an event,
// under the same selector name.
void logZoom(const char* method) {
  TDActionLogger::shared()->logAction(method);
  TDActionLogger::shared()->logEvent(method);
}

// Yields null when either the context or its scroll view has gone, and every zoom entry point
// treats null as having no canvas.
std::shared_ptr<appkit::NSScrollView> canvasOf(const std::weak_ptr<TDWindowContext>& weak) {
  auto context = weak.lock();
  return context ? context->canvasScrollView.lock() : nullptr;
}
}  // namespace

float TPInteractionsActions::zoom() const {
  auto scroll = canvasOf(context_);
  // With no canvas this reads as 1, so zoomIn would ask for 2, but setZoom then returns without
  // effect.
  return static_cast<float>(scroll ? scroll->magnification() : 1.0);
}

void TPInteractionsActions::setZoom(float zoom, bool animated) {
  tpProtect("-[TPInteractionsActions setZoom:animated:]", [&] {
    auto scroll = canvasOf(context_);
    if (!scroll) return;
    gfx::Rect frame = scroll->frame();
    // The magnification is anchored at the middle of the scroll view's frame, e.g. a frame at (0,
    // 0) sized 800×600 anchors at (400, 300).
    gfx::Point centre{frame.x + frame.width * 0.5, frame.y + frame.height * 0.5};
    if (animated)
      appkit::NSViewAnimator(scroll).setMagnification(zoom, centre);
    else
      scroll->setMagnification(zoom, centre);
    // Posted after both the animated and the immediate change, so observers of the end-of-magnify
    // notification hear of button zooms as well as of pinches.
    ns::NotificationCenter::defaultCenter().post(appkit::NSScrollViewDidEndLiveMagnifyNotification, scroll);
  });
}

void TPInteractionsActions::zoomIn() {
  logZoom("-[TPInteractionsActions zoomIn]");
  // No bounds are applied here: 0.75 becomes 1.5, and repeated presses keep doubling.
  setZoom(zoom() * 2, true);
}

void TPInteractionsActions::zoomOut() {
  logZoom("-[TPInteractionsActions zoomOut]");
  setZoom(zoom() * 0.5f, true);
}

// The flag is ignored; the reset to 1 is always animated.
void TPInteractionsActions::zoomOriginalSize(bool) {
  logZoom("-[TPInteractionsActions zoomOriginalSize:]");
  setZoom(1.0f, true);
}

void TPInteractionsActions::zoomFitToScreenOr1(bool animated) {
  logZoom("-[TPInteractionsActions zoomFitToScreenOr1:]");
  tpProtect("-[TPInteractionsActions zoomFitToScreenOr1:]", [&] {
    auto context = context_.lock();
    auto scroll = canvasOf(context_);
    if (!context || !scroll) return;
    auto document = scroll->documentView();
    gfx::Size content = document ? document->frame().size() : gfx::Size{};
    // A 50-point margin is added on each axis before fitting; with no document view the content
    // counts as 50×50, and the fit is then clamped to 1.
    content.width += 50;
    content.height += 50;
    gfx::Size view = scroll->frame().size();
    // E.g. a view of 800×600 and content of 1550×550 (1600×600 with the margin) give min(0.5, 1) =
    // 0.5.
    float fit = static_cast<float>(std::min(view.width / content.width, view.height / content.height));
    fit = std::clamp(fit, 0.1f, 1.0f);
    float z = fit;
    // While recording, a fit below 1 is replaced by the first halving of 1 at or below it: a fit
    // of 0.3 tries 0.5, then stops at 0.25.
    if (context->isRecordingScreen && fit != 1.0f) {
      z = 1;
      do {
        z *= 0.5f;
        if (z <= fit) break;
      } while (z > 0.1f);
    }
    setZoom(z, animated);
  });
}

}  // namespace zelto

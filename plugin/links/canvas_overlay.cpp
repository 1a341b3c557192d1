/*
 * Lays a view over the document's canvas that shows artboard link buttons, scaled to the page's
 * zoom, and a line from a source layer to the hovered button. One overlay is kept per window and
 * key as an associated object: `openForCurrentDocument` loads it from a nib, runs the caller's
 * set-up and attaches it, and `layOverCanvas` inserts it beside the canvas view and starts
 * watching. Changes to the page's zoom and scroll origin re-scale the buttons and redraw the line.
 * `removeFromSuperview` is the single exit: it detaches from the window, drops every observation
 * and the Esc monitor, then leaves the view tree.
 */
#include "plugin/links/canvas_overlay.h"

#include <cmath>

#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/nib.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/ui/link_line_view.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPCanvasOverlayView, appkit::NSView, "contentDrawView", "relatedDocument", "addToWindow",
                "rectForLayer:scale:axisOrigin:", "updateLayersButtonsLayout", "updateScale", "updateLineOrigin",
                "listenToKeyboardEsc", "subscribeForZoom", "unsubscribeForZoom", "cancel",
                "mouseEnteredToButton:", "mouseExitedFromButton:", "hoveredButton", "lastScaleSet")

namespace {

using OverlayRef = std::shared_ptr<TPCanvasOverlayView>;

// Narrows to float for values handed to the line view and to frame fields.
float single(double value) { return static_cast<float>(value); }

}  // namespace

// Anything still registered when the view dies without `tearDown` is dropped here; after
// `tearDown` both the tokens and the monitor are already empty, so nothing is removed twice.
TPCanvasOverlayView::~TPCanvasOverlayView() {
  // No shared_from_this here: only the tokens are dropped.
  for (auto token : observations_) appkit::removeObserverForKeyPath(token);
  if (eventMonitor_) appkit::NSEventMonitor::removeMonitor(*eventMonitor_);
}

// ---- the window's overlay ----

OverlayRef TPCanvasOverlayView::overlayOfWindow(const std::shared_ptr<appkit::NSWindow>& window, const void* key) {
  return window ? window->associated<OverlayRef>(key) : nullptr;
}

OverlayRef TPCanvasOverlayView::openForCurrentDocument(const void* key, const std::string& nibName,
                                                       const Setup& setup) {
  auto document = TPHostAccess::currentDocument();
  auto window = document ? document->window() : nullptr;
  if (!window) return nullptr;
  // An overlay stored under the key but no longer in a superview is stale and is not reused; the
  // new one replaces it in `attachToWindow`.
  if (auto existing = overlayOfWindow(window, key); existing && existing->superview()) return existing;
  auto overlay = appkit::NSNib::firstObjectOfClass<TPCanvasOverlayView>(nibName);
  if (!overlay || !setup(*overlay, document)) {
    // Clears the key so that a stale overlay from an earlier opening is not found afterwards.
    window->setAssociatedObject(key, {});
    // A half set-up overlay must not stay over the canvas or keep watching.
    if (overlay) overlay->removeFromSuperview();
    return nullptr;
  }
  overlay->attachToWindow(window, key);
  return overlay;
}

void TPCanvasOverlayView::attachToWindow(const std::shared_ptr<appkit::NSWindow>& window, const void* key) {
  if (!window) return;
  // The window holds a strong reference, which keeps the overlay alive while it is shown;
  // `windowKey_` is kept so `detachFromWindow` can clear the same slot.
  window->setAssociatedObject(key, std::static_pointer_cast<TPCanvasOverlayView>(shared_from_this()));
  attachedWindow_ = window;
  windowKey_ = key;
}

void TPCanvasOverlayView::detachFromWindow() {
  auto window = attachedWindow();
  // Clears the slot only while it still holds this overlay, so a newer overlay opened under the
  // same key stays attached.
  if (window && overlayOfWindow(window, windowKey_).get() == this) window->setAssociatedObject(windowKey_, {});
  attachedWindow_.reset();
}

// ---- the page ----

std::shared_ptr<sketch::MSPage> TPCanvasOverlayView::currentPage() const {
  auto document = relatedDocument();
  return document ? document->currentPage() : nullptr;
}

double TPCanvasOverlayView::zoom() const {
  auto page = currentPage();
  const double z = page ? page->zoomValue() : 1;
  // Falls back to 1 for a missing page or a zoom that is NaN, infinite, zero or negative, so
  // scaling never collapses or inverts the buttons.
  return std::isfinite(z) && z > 0 ? z : 1;
}

gfx::Point TPCanvasOverlayView::scrollOrigin() const {
  auto page = currentPage();
  return page ? page->scrollOrigin() : gfx::Point{};
}

// ---- set-up ----

void TPCanvasOverlayView::layOverCanvas() {
  // `addToWindow` must come first: it needs the canvas view found by `findContentDrawView` and
  // throws without it. `subscribeForZoom` runs twice in this sequence, but it unsubscribes first,
  // so observations are not doubled.
  addToWindow();
  setupArtboardsButtons();
  updateScale();
  setupMouseLinkLine();
  subscribeForZoom();
  listenToKeyboardEsc();
}

void TPCanvasOverlayView::setupMouseLinkLine() {
  setWantsLayer(true);
  updateLineOrigin();
  if (auto line = lineView()) line->updateTrackingArea();
}

void TPCanvasOverlayView::findContentDrawView() {
  auto document = relatedDocument();
  auto window = document ? document->window() : nullptr;
  contentDrawView_ =
      findViewOfClass(rt::NSClassFromString("MSContentDrawView"), window ? window->contentView() : nullptr);
}

void TPCanvasOverlayView::addToWindow() {
  auto canvas = contentDrawView();
  auto holder = canvas ? canvas->superview() : nullptr;
  if (!holder) throw std::runtime_error("no canvas view to lie over");
  // Takes the canvas's frame in the same superview and resizes with it; the `setFrame` override
  // also re-lays the buttons and the line.
  setFrame(canvas->frame());
  setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  holder->addSubview(std::static_pointer_cast<appkit::NSView>(shared_from_this()));
  if (auto container = artboardButtonsContainer()) {
    container->setWantsLayer(true);
    setTdBackgroundColor(*container, appkit::NSColor::colorWithRed(0, 0, 0, kDimmingAlpha));
  }
  subscribeForZoom();
}

// ---- placement ----

gfx::Rect TPCanvasOverlayView::rectForLayer(const std::shared_ptr<sketch::MSLayer>& layer, double scale,
                                            gfx::Point axisOrigin) const {
  // Divides by `scale` because the buttons container is zoom-scaled, and flips y against the
  // overlay height. Example: height 800, axisOrigin (100, 200), scale 2, layer rect (10, 20, 50,
  // 30) gives x 50 + 10 = 60 and y (800 − 200) / 2 − 20 − 30 = 250, before the inset grows each
  // side by `kButtonMargin`.
  if (!layer) return {};
  if (!(std::isfinite(scale) && scale > 0)) scale = 1;
  const gfx::Rect r = layer->absoluteRect();
  const double height = frame().height;
  const gfx::Rect placed{axisOrigin.x / scale + r.x, (height - axisOrigin.y) / scale - r.y - r.height, r.width,
                         r.height};
  return placed.insetBy(-kButtonMargin, -kButtonMargin);
}

// Canvas to overlay points: scale, shift by the scroll origin, flip y. Example: rect (10, 20, 50,
// 30), scale 2, origin (100, 200), height 800 gives x 120, top 800 − 240 = 560, size 100 × 60, so
// y 500.
gfx::Rect TPCanvasOverlayView::overlayRectForCanvasRect(const gfx::Rect& canvasRect, double scale,
                                                        gfx::Point axisOrigin, double overlayHeight) {
  const float x = single(canvasRect.x * scale + axisOrigin.x);
  const float top = single(overlayHeight - (canvasRect.y * scale + axisOrigin.y));
  const float width = single(canvasRect.width * scale);
  const float height = single(canvasRect.height * scale);
  return {x, top - height, width, height};
}

void TPCanvasOverlayView::updateScale() {
  auto container = artboardButtonsContainer();
  if (!container) return;
  const float z = single(zoom());
  // `scaleUnitSquareToSize` compounds, so the previous scale is undone before the new one is
  // applied; 0 means never scaled. Example: last 2, zoom 0.5 gives ×0.5 then ×0.5, for a net 0.5.
  if (lastScaleSet_ != 0) container->scaleUnitSquareToSize({1.0 / lastScaleSet_, 1.0 / lastScaleSet_});
  container->scaleUnitSquareToSize({z, z});
  lastScaleSet_ = z;
}

void TPCanvasOverlayView::updateLayersButtonsLayout() { updateScale(); }

void TPCanvasOverlayView::updateLineOrigin() {
  auto line = lineView();
  auto source = lineSourceLayer();
  if (!line || !source) return;
  const double z = zoom();
  // The line starts at the centre of the source layer's on-screen rect; the hovered button's frame
  // is converted into the line view's coordinates, and its corner radius is multiplied by the zoom
  // because the button sits in the scaled container.
  const gfx::Rect origin = overlayRectForCanvasRect(source->absoluteRect(), z, scrollOrigin(), frame().height);
  line->setLineOriginFrame(origin);
  line->setLineOrigin({single(origin.midX()), single(origin.midY())});
  auto hovered = hoveredButton();
  line->setTargetArtboardFrame(hovered ? line->convertRect(hovered->bounds(), hovered.get()) : gfx::Rect{});
  line->setDrawTargetFrame(drawsTargetFrame());
  line->setTargetArtboardFrameRadius(hovered ? z * tnCornerRadius(*hovered) : 0);
  line->setNeedsDisplay(true);
}

// ---- observation ----

void TPCanvasOverlayView::subscribeForZoom() {
  unsubscribeForZoom();
  auto page = currentPage();
  if (!page) return;
  observedPage_ = page;
  // The callback captures only a weak reference, so the observations do not keep a closed overlay
  // alive.
  const std::weak_ptr<const void> self = weak_from_this();
  const std::weak_ptr<TPCanvasOverlayView> weakSelf = std::static_pointer_cast<TPCanvasOverlayView>(shared_from_this());
  auto onChange = [weakSelf](const rt::ObjectPtr& object, const std::string&) {
    if (auto overlay = weakSelf.lock()) overlay->observedValueChanged(object);
  };
  for (const char* key : {"zoomValue", "scrollOrigin"})
    observations_.push_back(appkit::addObserverForKeyPath(page, key, self, onChange));
  // The window's frame is watched only when `observesWindowFrame()` asks for it.
  if (observesWindowFrame()) {
    auto document = relatedDocument();
    observedWindow_ = document ? document->window() : nullptr;
    if (observedWindow_)
      observations_.push_back(appkit::addObserverForKeyPath(observedWindow_, "frame", self, onChange));
  }
}

void TPCanvasOverlayView::unsubscribeForZoom() {
  // Each token is removed on its own, so one failure does not leave the rest registered.
  for (auto token : observations_) {
    try {
      appkit::removeObserverForKeyPath(token);
    } catch (...) {
      // An observation already gone is no reason to keep the others.
    }
  }
  observations_.clear();
  observedPage_.reset();
  observedWindow_.reset();
}

void TPCanvasOverlayView::observedValueChanged(const rt::ObjectPtr& object) {
  tpProtect("-[TPCanvasOverlayView observeValueForKeyPath:ofObject:change:context:]", [&] {
    // A change arriving after the overlay has closed drops the observations itself.
    if (!isOpen()) {
      unsubscribeForZoom();
      return;
    }
    auto page = currentPage();
    // Only the page currently shown drives a re-layout.
    if (!page || object.get() != page.get()) return;
    updateLayersButtonsLayout();
    updateLineOrigin();
  });
}

// ---- keys, mouse, closing ----

void TPCanvasOverlayView::listenToKeyboardEsc() {
  removeEscMonitor();
  const std::weak_ptr<TPCanvasOverlayView> weakSelf = std::static_pointer_cast<TPCanvasOverlayView>(shared_from_this());
  // A local monitor sees key-downs before the app handles them; returning the event passes it on.
  // It is swallowed, and the overlay cancelled, only for Esc while the overlay is open and its
  // document's window is the key window.
  eventMonitor_ = appkit::NSEventMonitor::addLocalMonitorForEventsMatchingMask(
      appkit::eventMaskFor(appkit::NSEventType::KeyDown),
      [weakSelf](const std::shared_ptr<appkit::NSEvent>& event) -> std::shared_ptr<appkit::NSEvent> {
        auto overlay = weakSelf.lock();
        if (!overlay || !event || event->keyCode() != appkit::kVK_Escape || !overlay->isOpen()) return event;
        auto document = overlay->relatedDocument();
        auto key = appkit::NSApplication::shared().keyWindow();
        if (!document || !key || key != document->window()) return event;
        tpProtect("-[TPCanvasOverlayView listenToKeyboardEsc]", [&] { overlay->cancel(); });
        return nullptr;
      });
}

void TPCanvasOverlayView::removeEscMonitor() {
  if (eventMonitor_) appkit::NSEventMonitor::removeMonitor(*eventMonitor_);
  eventMonitor_.reset();
}

void TPCanvasOverlayView::cancel() { removeFromSuperview(); }

void TPCanvasOverlayView::mouseEnteredToButton(TPCreateLinkButton& button) {
  tpProtect("-[TPCanvasOverlayView mouseEnteredToButton:]", [&] {
    hoveredButton_ = std::static_pointer_cast<TPCreateLinkButton>(button.shared_from_this());
    updateLineOrigin();
  });
}

void TPCanvasOverlayView::mouseExitedFromButton(TPCreateLinkButton& button) {
  tpProtect("-[TPCanvasOverlayView mouseExitedFromButton:]", [&] {
    // Clears only if the exit is from the button currently hovered, so an exit delivered after the
    // next button's enter keeps the new hover.
    if (hoveredButton().get() == &button) hoveredButton_.reset();
    updateLineOrigin();
  });
}

bool TPCanvasOverlayView::isGestureEvent(const appkit::NSEvent* event) {
  if (!event) return false;
  switch (event->type()) {
    case appkit::NSEventType::Rotate:
    case appkit::NSEventType::BeginGesture:
    case appkit::NSEventType::EndGesture:
    case appkit::NSEventType::Gesture:
    case appkit::NSEventType::Magnify:
    case appkit::NSEventType::Swipe:
      return true;
    default:
      return false;
  }
}

std::shared_ptr<appkit::NSView> TPCanvasOverlayView::hitTest(gfx::Point point) {
  // Gesture events such as magnify, rotate and swipe skip the overlay and its buttons.
  if (isGestureEvent(appkit::NSApplication::shared().currentEvent().get())) return nullptr;
  return NSView::hitTest(point);
}

void TPCanvasOverlayView::setFrame(const gfx::Rect& frame) {
  // The superclass sets the frame first, so the re-layout reads the new height.
  NSView::setFrame(frame);
  tpProtect("-[TPCanvasOverlayView setFrame:]", [&] {
    updateLayersButtonsLayout();
    updateLineOrigin();
  });
}

void TPCanvasOverlayView::tearDown() {
  detachFromWindow();
  unsubscribeForZoom();
  removeEscMonitor();
}

void TPCanvasOverlayView::removeFromSuperview() {
  // The window and the superview may hold the last references.
  auto keep = weak_from_this().lock();
  tpProtect("-[TPCanvasOverlayView removeFromSuperview]", [&] { tearDown(); });
  NSView::removeFromSuperview();
}

}  // namespace zelto

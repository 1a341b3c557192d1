#pragma once
// What the canvas overlays (the link overlay and the same-page overlay)
// share: a view laid over the host's canvas view of one document window,
// dimming it, holding target buttons in a container drawn at the page's
// zoom (container units are canvas points) and a line view from a source
// rectangle to the mouse.
//
// Contract:
// - The window owns its overlay: `attachToWindow` keeps it on the window
//   under the key its kind passes (one key per kind, so an overlay of each
//   kind can be open on one window at once). `openForCurrentDocument`
//   answers the window's overlay while it is still in a view tree, else
//   makes one from its nib, sets it up and attaches it only when the set-up
//   answers true.
// - `addToWindow` needs `contentDrawView`: the overlay takes its frame,
//   follows its size (mask 18) and joins its superview as the last
//   subview, above the canvas.
// - While subscribed, a change of the observed page's "zoomValue" or
//   "scrollOrigin" relays the buttons out and moves the line, but only when
//   that page is still the document's current page; a change arriving after
//   the overlay left its window stops the observation instead. Setting the
//   overlay's frame relays it out too (that is how a window resize reaches
//   it, through the autoresizing).
// - Removal from the superview, and destruction, leave nothing behind: no
//   observation, no key monitor, no window reference.
// - Subclasses fill in `updateLayersButtonsLayout` (which must end with
//   `updateScale`) and name the layer the line starts from.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/event_monitor.h"
#include "platform/appkit/key_value_observing.h"
#include "platform/appkit/view.h"
#include "plugin/ui/create_link_button.h"

namespace sketch {
class MSDocument;
class MSLayer;
class MSPage;
}  // namespace sketch

namespace zelto {

class TPLinkLineView;

class TPCanvasOverlayView : public appkit::NSView, public TPCreateLinkButtonDelegate {
  RT_CLASS(TPCanvasOverlayView)
 public:
  using NSView::NSView;
  ~TPCanvasOverlayView() override;

  // The container's dimming: black at this alpha.
  static constexpr double kDimmingAlpha = 0.1;
  // Buttons stand this many canvas points out from their layer on each side.
  static constexpr double kButtonMargin = 2;

  // ---- the window's overlay ----

  // The overlay `window` holds under `key`, or null.
  static std::shared_ptr<TPCanvasOverlayView> overlayOfWindow(const std::shared_ptr<appkit::NSWindow>& window,
                                                              const void* key);
  using Setup = std::function<bool(TPCanvasOverlayView& overlay, const std::shared_ptr<sketch::MSDocument>& document)>;
  // Opening: without a current document window, null; the window's overlay
  // under `key` when it still has a superview; else the first overlay of
  // nib `nibName`, given to `setup` with the current document, attached and
  // answered when `setup` says yes, dropped (and the window cleared) when
  // not or when the nib has none.
  static std::shared_ptr<TPCanvasOverlayView> openForCurrentDocument(const void* key, const std::string& nibName,
                                                                     const Setup& setup);
  // Keeps this overlay as `window`'s overlay under `key` (replacing any).
  void attachToWindow(const std::shared_ptr<appkit::NSWindow>& window, const void* key);
  // Clears the window's reference when it is still this overlay.
  void detachFromWindow();
  std::shared_ptr<appkit::NSWindow> attachedWindow() const { return attachedWindow_.lock(); }

  // ---- fields ----

  std::shared_ptr<appkit::NSView> contentDrawView() const { return contentDrawView_.lock(); }
  void setContentDrawView(const std::shared_ptr<appkit::NSView>& view) { contentDrawView_ = view; }
  std::shared_ptr<sketch::MSDocument> relatedDocument() const { return relatedDocument_.lock(); }
  void setRelatedDocument(const std::shared_ptr<sketch::MSDocument>& document) { relatedDocument_ = document; }
  // Nib outlets.
  std::shared_ptr<appkit::NSView> artboardButtonsContainer() const { return artboardButtonsContainer_.lock(); }
  void setArtboardButtonsContainer(const std::shared_ptr<appkit::NSView>& view) { artboardButtonsContainer_ = view; }
  std::shared_ptr<TPLinkLineView> lineView() const { return lineView_.lock(); }
  void setLineView(const std::shared_ptr<TPLinkLineView>& view) { lineView_ = view; }
  // The target button under the mouse, if any.
  std::shared_ptr<TPCreateLinkButton> hoveredButton() const { return hoveredButton_.lock(); }
  // The zoom applied to the container; 0 before the first.
  float lastScaleSet() const { return lastScaleSet_; }
  std::optional<appkit::NSEventMonitor::Token> eventMonitor() const { return eventMonitor_; }
  const std::shared_ptr<sketch::MSPage>& observedPage() const { return observedPage_; }
  const std::shared_ptr<appkit::NSWindow>& observedWindow() const { return observedWindow_; }

  // The document's current page, its zoom (1 without a page or with a zoom
  // that is not above 0, so that nothing divides by it) and scroll origin.
  std::shared_ptr<sketch::MSPage> currentPage() const;
  double zoom() const;
  gfx::Point scrollOrigin() const;
  // Still over its canvas: in a window.
  bool isOpen() const { return window() != nullptr; }

  // ---- set-up ----

  // The first host canvas view under the document window's content view.
  void findContentDrawView();
  void addToWindow();
  // The set-up both kinds share, in this order: laid over the canvas, the
  // buttons, the zoom applied, the line, the observation, the Esc monitor.
  void layOverCanvas();
  // Every target button, over its layer.
  virtual void setupArtboardsButtons() {}
  // Layer-backed; the line from its source; the line view's tracking area
  // renewed.
  virtual void setupMouseLinkLine();

  // ---- placement ----

  // The layer's canvas rectangle (x, y, w, h) in container units at zoom z
  // and scroll origin (ox, oy), with H the overlay's height: origin
  // (ox / z + x, (H - oy) / z - y - h), size (w, h), grown by the margin.
  gfx::Rect rectForLayer(const std::shared_ptr<sketch::MSLayer>& layer, double scale, gfx::Point axisOrigin) const;
  // The canvas rectangle in the overlay's points: (x z + ox, H - (y z + oy)
  // - h z, w z, h z), each value rounded to single precision.
  static gfx::Rect overlayRectForCanvasRect(const gfx::Rect& canvasRect, double scale, gfx::Point axisOrigin,
                                            double overlayHeight);
  // Undoes the container's last scale, applies the page zoom, remembers
  // it (nothing without a container).
  void updateScale();
  // Moves every button onto its layer at the present zoom and scroll; ends
  // with `updateScale`. The base only scales.
  virtual void updateLayersButtonsLayout();
  // The line view starts at `lineSourceLayer` and stops at the hovered
  // button; redisplayed. Without a source layer the line is left alone.
  virtual void updateLineOrigin();
  // The layer the line starts from; none by default.
  virtual std::shared_ptr<sketch::MSLayer> lineSourceLayer() const { return nullptr; }
  // Whether the hovered target gets a frame of its own.
  virtual bool drawsTargetFrame() const { return false; }

  // ---- observation ----

  // Renews the observation of the current page's zoom and scroll origin
  // (and of the window's frame for kinds that ask for it).
  void subscribeForZoom();
  // Ends each observation separately and forgets page and window.
  void unsubscribeForZoom();
  virtual bool observesWindowFrame() const { return false; }

  // ---- keys, mouse, closing ----

  // Esc (key code 53) in the overlay's own key window while it is open runs
  // `cancel` and is swallowed; every other key passes. The monitor holds
  // the overlay weakly.
  void listenToKeyboardEsc();
  void removeEscMonitor();
  // Closes without change.
  virtual void cancel();

  void mouseEnteredToButton(TPCreateLinkButton& button) override;
  void mouseExitedFromButton(TPCreateLinkButton& button) override;

  // No view while the current event is a gesture (rotate, begin / end
  // gesture, gesture, magnify, swipe), so it reaches the canvas beneath.
  std::shared_ptr<appkit::NSView> hitTest(gfx::Point point) override;
  void setFrame(const gfx::Rect& frame) override;
  void removeFromSuperview() override;

  static bool isGestureEvent(const appkit::NSEvent* event);

 private:
  void observedValueChanged(const rt::ObjectPtr& object);
  void tearDown();

  std::weak_ptr<appkit::NSView> contentDrawView_;
  std::weak_ptr<sketch::MSDocument> relatedDocument_;
  std::weak_ptr<appkit::NSView> artboardButtonsContainer_;
  std::weak_ptr<TPLinkLineView> lineView_;
  std::weak_ptr<TPCreateLinkButton> hoveredButton_;
  float lastScaleSet_ = 0;
  std::optional<appkit::NSEventMonitor::Token> eventMonitor_;
  std::shared_ptr<sketch::MSPage> observedPage_;
  std::shared_ptr<appkit::NSWindow> observedWindow_;
  std::vector<appkit::KVOToken> observations_;
  std::weak_ptr<appkit::NSWindow> attachedWindow_;
  const void* windowKey_ = nullptr;
};

}  // namespace zelto

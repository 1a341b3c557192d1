#pragma once
// The hover bar laid over the host's layer list while a plain link is being
// drawn: it marks the row of any layer that may be the target of an anchor
// link from the layer being linked, and takes no clicks, so a click selects
// the host's row beneath and the link overlay turns that selection change
// into its anchor offer. It only looks; the document is never changed.
//
// Contract:
// - Made with `new`, then `setOwner`, then `setupWithDocument`. The owner
//   keeps its `selectedLayers` non-empty while the overlay is set up; its
//   first element is the link's source layer.
// - The overlay joins the layer list (the superview of the first host row
//   view in the document window) as its last subview, covering its bounds
//   and following its size. Without a row in the window it joins nothing
//   and never shows the bar.
// - The owner removes the overlay from its superview when the link overlay
//   closes; the overlay has no teardown of its own.
// - Validity of a row is decided when the pointer comes onto another row
//   (or onto a row after none), and again when the row hovered has since
//   been given another layer by a reload of the list.
#include <memory>
#include <vector>

#include "platform/appkit/view.h"

namespace appkit {
class NSTrackingArea;
}
namespace rt {
class Class;
}
namespace sketch {
class MSDocument;
class MSLayer;
}  // namespace sketch

namespace zelto {

// What the layer-list overlay asks of the link overlay that made it.
class TPLayerListOverlayOwner {
 public:
  virtual ~TPLayerListOverlayOwner() = default;
  // The layers being linked; the first is the link's source.
  virtual std::vector<std::shared_ptr<sketch::MSLayer>> selectedLayers() const = 0;
};

class TPLayerListOverlay : public appkit::NSView {
  RT_CLASS(TPLayerListOverlay)
 public:
  // The hover bar's look.
  static constexpr double kHoverBarInitialHeight = 56;
  static constexpr double kHoverBarBorderWidth = 3;
  static constexpr double kHoverBarCornerRadius = 3;
  static constexpr double kHoverBarFillAlpha = 0.3;

  // The class-load step: finds the host's row-view class by name once.
  static void load();
  // The host's row-view class as found at load; null before it or when the
  // host lacks the class.
  static const rt::Class* rowViewClass();

  static std::shared_ptr<TPLayerListOverlay> make() { return std::make_shared<TPLayerListOverlay>(); }

  std::shared_ptr<TPLayerListOverlayOwner> owner() const { return owner_.lock(); }
  void setOwner(const std::shared_ptr<TPLayerListOverlayOwner>& owner) { owner_ = owner; }
  std::shared_ptr<sketch::MSDocument> relatedDocument() const { return relatedDocument_.lock(); }
  std::shared_ptr<appkit::NSView> layerList() const { return layerList_.lock(); }
  const std::shared_ptr<appkit::NSView>& rowHoverIndicator() const { return rowHoverIndicator_; }
  const std::shared_ptr<appkit::NSView>& hoveredRow() const { return hoveredRow_; }
  bool hoveredRowValidForAnchor() const { return hoveredRowValidForAnchor_; }
  bool mouseInside() const { return mouseInside_; }

  // Stores the document, then `addToLayerList`, `createHoverView` and
  // `trackMouse`, in this order.
  void setupWithDocument(const std::shared_ptr<sketch::MSDocument>& document);
  void addToLayerList();
  void createHoverView();
  // One always-active tracking area over the bounds as they are now; it is
  // not renewed when the overlay resizes.
  void trackMouse();

  void mouseEntered(appkit::NSEvent& event) override;
  void mouseExited(appkit::NSEvent& event) override;
  void mouseMoved(appkit::NSEvent& event) override;
  // Re-places the bar over the row already hovered (no new search).
  void setFrame(const gfx::Rect& frame) override;
  // Nothing here is ever hit: clicks reach the host's rows beneath.
  std::shared_ptr<appkit::NSView> hitTest(gfx::Point point) override;

  // Searches the row under the event's pointer when it left the row last
  // found, then shows the bar over a valid row or hides it. Without an
  // event no search is made.
  void updateHoverView(const appkit::NSEvent* event);

 private:
  // Whether the layer shown in `row` may be an anchor target of the source.
  bool isValidAnchorRow(const appkit::NSView& row) const;
  bool needsSearch(const appkit::NSEvent* event) const;
  void showBarOverHoveredRow();
  void hideBar();

  std::weak_ptr<appkit::NSView> layerList_;
  std::shared_ptr<appkit::NSView> rowHoverIndicator_;
  std::shared_ptr<appkit::NSView> hoveredRow_;
  // The layer the hovered row showed when its validity was decided.
  std::weak_ptr<sketch::MSLayer> hoveredNode_;
  bool hoveredRowValidForAnchor_ = false;
  std::weak_ptr<sketch::MSDocument> relatedDocument_;
  bool mouseInside_ = false;
  std::weak_ptr<TPLayerListOverlayOwner> owner_;
};

}  // namespace zelto

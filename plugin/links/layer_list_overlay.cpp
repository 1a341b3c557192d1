/*
 * Marks, with a translucent bordered bar, the host layer-list row under the pointer when that
 * row's layer could be an anchor target of the owner's first selected layer. Set-up finds the list
 * as the superview of the first host row view in the document window, lays the overlay over it,
 * builds the hidden bar and installs one tracking area. Enter, move and exit events then go
 * through updateHoverView, which finds the hovered row, decides its validity with isValidAnchorRow
 * and shows or hides the bar. The host row class is looked up by name in load and kept in a static
 * slot that row searches read.
 */
#include "plugin/links/layer_list_overlay.h"

#include "platform/appkit/color.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/sketch/document.h"
#include "platform/sketch/hook_points.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPLayerListOverlay, appkit::NSView, "setOwner:", "setupWithDocument:", "addToLayerList",
                "createHoverView", "trackMouse", "updateHoverView:")

namespace {

// The bar's tint: red 50, green 9, blue 232.
constexpr double kBarRed = 50.0 / 255.0;
constexpr double kBarGreen = 9.0 / 255.0;
constexpr double kBarBlue = 232.0 / 255.0;

// A function-local static, so the slot exists whenever load or rowViewClass first touches it,
// whatever the order of static initialization.
const rt::Class*& rowViewClassSlot() {
  static const rt::Class* cls = nullptr;
  return cls;
}

void resetRowViewClass() { TPLayerListOverlay::load(); }
// The flag exists only to run the registration during static initialization; a test reset then
// re-runs load and looks the class up again.
[[maybe_unused]] const bool kReset = registerTestReset(&resetRowViewClass);

// Null on either side is never the same layer; otherwise the layers' own isEqual decides, not
// pointer identity.
bool sameLayer(const std::shared_ptr<sketch::MSLayer>& a, const std::shared_ptr<sketch::MSLayer>& b) {
  return a && b && a->isEqual(*b);
}

std::shared_ptr<sketch::MSLayer> nodeOfRow(const appkit::NSView& row) {
  if (!row.respondsToSelector("node")) return nullptr;
  auto* hostRow = dynamic_cast<const sketch::BCTableRowView*>(&row);
  return hostRow ? hostRow->node() : nullptr;
}

}  // namespace

void TPLayerListOverlay::load() { rowViewClassSlot() = rt::NSClassFromString("BCTableRowView"); }

const rt::Class* TPLayerListOverlay::rowViewClass() { return rowViewClassSlot(); }

// The order matters: addToLayerList needs the stored document, createHoverView takes the bar's
// width from the frame addToLayerList gave, and trackMouse covers the bounds that frame produced.
void TPLayerListOverlay::setupWithDocument(const std::shared_ptr<sketch::MSDocument>& document) {
  tpProtect("-[TPLayerListOverlay setupWithDocument:]", [&] {
    relatedDocument_ = document;
    addToLayerList();
    createHoverView();
    trackMouse();
  });
}

void TPLayerListOverlay::addToLayerList() {
  auto document = relatedDocument();
  auto window = document ? document->window() : nullptr;
  auto row = findViewOfClass(rowViewClass(), window ? window->contentView() : nullptr);
  auto list = row ? row->superview() : nullptr;
  layerList_ = list;
  if (!list) return;
  setFrame(list->bounds());
  setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  list->addSubview(std::static_pointer_cast<appkit::NSView>(shared_from_this()));
}

void TPLayerListOverlay::createHoverView() {
  // The height is only a start: showBarOverHoveredRow replaces the whole frame with the hovered
  // row's.
  auto bar = appkit::NSView::make(gfx::Rect{0, 0, frame().width, kHoverBarInitialHeight});
  setTdBackgroundColor(*bar, appkit::NSColor::colorWithRed(kBarRed, kBarGreen, kBarBlue, kHoverBarFillAlpha));
  setTnBorderColor(*bar, appkit::NSColor::colorWithRed(kBarRed, kBarGreen, kBarBlue, 1.0));
  setTnBorderWidth(*bar, kHoverBarBorderWidth);
  bar->layer()->cornerRadius = kHoverBarCornerRadius;
  bar->setHidden(true);
  addSubview(bar);
  rowHoverIndicator_ = bar;
}

void TPLayerListOverlay::trackMouse() {
  addTrackingArea(std::make_shared<appkit::NSTrackingArea>(
      bounds(), appkit::NSTrackingMouseEnteredAndExited | appkit::NSTrackingMouseMoved | appkit::NSTrackingActiveAlways,
      std::static_pointer_cast<appkit::NSResponder>(shared_from_this())));
}

// Set before updating, since updateHoverView hides the bar whenever mouseInside_ is false.
void TPLayerListOverlay::mouseEntered(appkit::NSEvent& event) {
  tpProtect("-[TPLayerListOverlay mouseEntered:]", [&] {
    mouseInside_ = true;
    updateHoverView(&event);
  });
}

void TPLayerListOverlay::mouseExited(appkit::NSEvent&) {
  tpProtect("-[TPLayerListOverlay mouseExited:]", [&] {
    mouseInside_ = false;
    hideBar();
  });
}

void TPLayerListOverlay::mouseMoved(appkit::NSEvent& event) {
  tpProtect("-[TPLayerListOverlay mouseMoved:]", [&] { updateHoverView(&event); });
}

void TPLayerListOverlay::setFrame(const gfx::Rect& frame) {
  // Bounds first, then a search-free update. This also runs inside addToLayerList, before the bar
  // exists and before the mouse is inside, where it only reaches hideBar with no bar to hide.
  NSView::setFrame(frame);
  tpProtect("-[TPLayerListOverlay setFrame:]", [&] { updateHoverView(nullptr); });
}

std::shared_ptr<appkit::NSView> TPLayerListOverlay::hitTest(gfx::Point) { return nullptr; }

bool TPLayerListOverlay::needsSearch(const appkit::NSEvent* event) const {
  if (!hoveredRow_) return true;
  // A row the list has let go of is no longer under anybody's pointer.
  if (hoveredRow_->superview() != layerList()) return true;
  if (!event) return false;
  // Converted from window coordinates into the row's: with row bounds 0, 0, 200, 24, a pointer at
  // y 30 in the row lies outside, so a new search runs.
  return !hoveredRow_->bounds().contains(hoveredRow_->convertPoint(event->locationInWindow(), nullptr));
}

void TPLayerListOverlay::updateHoverView(const appkit::NSEvent* event) {
  if (!mouseInside_) {
    hideBar();
    return;
  }
  auto list = layerList();
  if (event && list && needsSearch(event)) {
    const gfx::Point point = list->convertPoint(event->locationInWindow(), nullptr);
    hoveredRow_ = nullptr;
    hoveredNode_.reset();
    const auto* rowClass = rowViewClass();
    for (const auto& view : list->subviews()) {
      // The first row in subview order whose frame holds the point, both in list coordinates,
      // wins; a point between rows leaves no hovered row.
      if (!view->isKindOfClass(rowClass) || !view->frame().contains(point)) continue;
      hoveredRow_ = view;
      hoveredNode_ = nodeOfRow(*view);
      hoveredRowValidForAnchor_ = isValidAnchorRow(*view);
      break;
    }
  } else if (hoveredRow_ && hoveredRow_->superview() != list) {
    hoveredRow_ = nullptr;
  }
  // A reload may have given the hovered row another layer since.
  if (hoveredRow_) {
    auto node = nodeOfRow(*hoveredRow_);
    // A node freed since then locks to null, so any live node now shown counts as a change and
    // validity is decided again.
    if (node != hoveredNode_.lock()) {
      hoveredNode_ = node;
      hoveredRowValidForAnchor_ = isValidAnchorRow(*hoveredRow_);
    }
  }
  if (hoveredRow_ && hoveredRowValidForAnchor_)
    showBarOverHoveredRow();
  else
    hideBar();
}

// A row that does not answer node counts as valid. Otherwise its layer must exist, not be an
// artboard, differ from the first selected layer and share that layer's parent artboard: with the
// source in artboard A, a text in A is valid, while a layer in B or A itself is not.
bool TPLayerListOverlay::isValidAnchorRow(const appkit::NSView& row) const {
  if (!row.respondsToSelector("node")) return true;
  auto layer = nodeOfRow(row);
  if (!layer || tp_isArtboard(layer)) return false;
  auto linking = owner();
  auto sources = linking ? linking->selectedLayers() : std::vector<std::shared_ptr<sketch::MSLayer>>{};
  // No owner, an empty selection or a null first layer makes every row invalid.
  if (sources.empty() || !sources.front()) return false;
  const auto& source = sources.front();
  if (sameLayer(layer, source)) return false;
  auto artboard = layer->parentArtboard();
  auto sourceArtboard = source->parentArtboard();
  return artboard && sourceArtboard && artboard->isEqual(*sourceArtboard);
}

void TPLayerListOverlay::showBarOverHoveredRow() {
  if (!rowHoverIndicator_ || !hoveredRow_) return;
  if (rowHoverIndicator_->isHidden()) rowHoverIndicator_->setHidden(false);
  rowHoverIndicator_->setFrame(convertRect(hoveredRow_->bounds(), hoveredRow_.get()));
}

void TPLayerListOverlay::hideBar() {
  if (rowHoverIndicator_ && !rowHoverIndicator_->isHidden()) rowHoverIndicator_->setHidden(true);
}

}  // namespace zelto

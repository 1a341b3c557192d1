/*
 * Shows the current page's layers as rows in an MSLayerList, one MSLayerListRowView per layer,
 * each making an MSLayerListCellView with a per-class icon when its column 0 is first asked for. A
 * list made by inWindowOf is automatic: each layout pass compares a snapshot of layer, name and
 * parent against the one taken at the last reload, rebuilds rows when they differ, and asks for
 * layout again. reload reuses earlier rows by position, sizes the list to one row height per layer
 * and keeps rows beneath any other subview. Rows paint selection and indent, and a click selects
 * the row's layer through UserActions.
 */
#include "platform/sketch/layer_list.h"

#include "platform/appkit/image.h"
#include "platform/graphics/context.h"
#include "platform/graphics/text.h"
#include "platform/appkit/image_view.h"
#include "platform/sketch/document.h"
#include "platform/sketch/user_actions.h"

namespace sketch {

namespace {
constexpr double kListIndent = 14;
constexpr double kListIconSize = 14;
}  // namespace

RT_DEFINE_CLASS(MSLayerListCellView, BCTableCellView, "previewView", "rowView")
RT_DEFINE_CLASS(MSLayerListRowView, BCTableRowView, "isNodeExpanded", "isNodeSelected")
RT_DEFINE_CLASS(MSLayerList, appkit::NSView, "reloadData")

MSLayerListCellView::MSLayerListCellView() : previewView_(std::make_shared<appkit::NSImageView>()) {}

rt::Value MSLayerListRowView::viewAtColumn(long column) {
  // Only column 0 has a cell; it is made and configured once, and reuseForLayer reconfigures it
  // afterwards.
  return dispatch("viewAtColumn:", {column}, [this, column] {
    if (column != 0) return rt::Value();
    if (!cell_) {
      cell_ = std::make_shared<MSLayerListCellView>();
      cell_->rowView_ = std::static_pointer_cast<MSLayerListRowView>(shared_from_this());
      cell_->addSubview(cell_->previewView());
      addSubview(cell_);
      configureCell();
    }
    return rt::Value(cell_);
  });
}

void MSLayerListRowView::configureCell() {
  auto layer = node();
  cell_->setFrame(bounds());
  cell_->setNode(layer);
  // A row without a layer clears the icon.
  cell_->previewView()->setImage(layer ? MSLayerList::hostIconForClass(layer->objcClass().name()) : nullptr);
}

void MSLayerListRowView::reuseForLayer(const std::shared_ptr<MSLayer>& layer, gfx::Rect frame) {
  setFrame(frame);
  setNode(layer);
  // A row with no cell yet is configured when viewAtColumn makes one.
  if (cell_) configureCell();
}

bool MSLayerListRowView::isNodeSelected() const {
  auto layer = node();
  return layer && layer->isSelected();
}

int MSLayerListRowView::indentLevel() const {
  auto layer = node();
  int level = 0;
  // Counts enclosing groups up to the page: a layer directly on the page gives 0, one inside a
  // group on the page gives 1.
  for (auto* group = layer ? layer->parentGroupPointer() : nullptr; group && !dynamic_cast<MSPage*>(group);
       group = group->parentGroupPointer())
    ++level;
  return level;
}

void MSLayerListRowView::drawRect(gfx::Context& context, const gfx::Rect&) {
  auto layer = node();
  if (!layer) return;
  const gfx::Rect b = bounds();
  const bool selected = isNodeSelected();
  if (selected) {
    context.setFillColor({0.22, 0.5, 0.95, 1});
    context.fillRect(b);
  }
  const gfx::Color ink = selected ? gfx::Color::white() : gfx::Color{0.2, 0.2, 0.2, 1};
  // Each level shifts by 14: a layer at level 2 starts its icon at x 36.
  const double x = 8 + kListIndent * indentLevel();
  // The host's icon: a small outline, rounded for groups.
  const gfx::Rect icon{x, b.midY() - kListIconSize / 2, kListIconSize, kListIconSize};
  // Groups get a rounded outline inset 1.5; other layers a square one inset 2.5.
  if (std::dynamic_pointer_cast<MSLayerGroup>(layer))
    context.strokeRoundedRect(icon.insetBy(1.5, 1.5), 2, 1, ink);
  else
    context.strokeRoundedRect(icon.insetBy(2.5, 2.5), 0, 1, ink);
  gfx::TextAttributes text;
  text.size = 12;
  text.color = ink;
  text.lineBreak = gfx::LineBreakMode::TruncateTail;
  const double h = gfx::lineHeight(text.size);
  const double left = icon.maxX() + 6;
  // The name runs from 6 past the icon to 6 before the right edge, vertically centered; the width
  // is clamped at 0 for narrow rows.
  context.drawText(layer->name(), text, {left, b.midY() - h / 2, std::max(0.0, b.maxX() - 6 - left), h});
}

void MSLayerListRowView::mouseDown(appkit::NSEvent&) {
  // Clicks do nothing unless the row sits directly in a list with a live document.
  auto list = std::dynamic_pointer_cast<MSLayerList>(superview());
  auto document = list ? list->document() : nullptr;
  if (auto layer = node(); layer && document) UserActions(document).selectLayers({layer});
}

std::shared_ptr<MSLayerList> MSLayerList::inWindowOf(const std::shared_ptr<MSDocument>& document) {
  auto root = document && document->window() ? document->window()->contentView() : nullptr;
  auto column = root ? root->viewWithIdentifier("layerListColumn") : nullptr;
  // No window, content view or column gives null.
  if (!column) return nullptr;
  for (const auto& view : column->subviews())
    if (auto list = std::dynamic_pointer_cast<MSLayerList>(view)) return list;
  // A new list spans the column, starts 0 high and asks for layout so the first pass can reload
  // it.
  auto list = std::make_shared<MSLayerList>(document);
  list->setFrame({0, 0, column->frame().width, 0});
  list->automatic_ = true;
  list->setNeedsLayout(true);
  column->addSubview(list);
  return list;
}

std::shared_ptr<appkit::NSImage> MSLayerList::hostIconForClass(const std::string& className) {
  static auto* icons = new std::map<std::string, std::shared_ptr<appkit::NSImage>>;
  auto& icon = (*icons)[className];
  // One image per class name, made on first request, so every row of that class shares the same
  // pointer.
  if (!icon) icon = std::make_shared<appkit::NSImage>("host-icon:" + className, rt::Value::Bytes{});
  return icon;
}

std::vector<MSLayerList::Shown> MSLayerList::shownLayers() const {
  // The snapshot holds what rows show: layer pointer, name and parent, in allDescendants order;
  // empty without a current page.
  std::vector<Shown> out;
  auto document = document_.lock();
  auto page = document ? document->currentPage() : nullptr;
  if (!page) return out;
  for (const auto& layer : page->allDescendants())
    out.push_back({layer.get(), layer->name(), layer->parentGroupPointer()});
  return out;
}

void MSLayerList::layout() {
  // Lists not made by inWindowOf change only on an explicit reload.
  if (!automatic_) return;
  if (shownLayers() != shown_) reload();
  // The host notices document changes at every pass.
  setNeedsLayout(true);
}

void MSLayerList::reload() {
  // Old rows are detached first and reused by index; rows beyond the new count stay detached.
  shown_ = shownLayers();
  auto reusable = std::move(rows_);
  rows_.clear();
  for (const auto& row : reusable) row->removeFromSuperview();
  auto document = document_.lock();
  auto page = document ? document->currentPage() : nullptr;
  // Without a page the list keeps its frame but loses every row.
  if (!page) return;
  const auto layers = page->allDescendants();
  // Rows go in beneath whatever others laid over the list.
  std::shared_ptr<appkit::NSView> over;
  for (const auto& view : subviews())
    if (!std::dynamic_pointer_cast<MSLayerListRowView>(view)) {
      over = view;
      break;
    }
  const double width = frame().width;
  const double height = kLayerListRowHeight * static_cast<double>(layers.size());
  // In the window the list starts at the top of its column.
  auto column = superview();
  // In an unflipped column the list's top meets the column's top: a column 500 high with 10 rows
  // of height 20 gives y 300.
  const double y = automatic_ && column && !column->isFlipped() ? column->bounds().height - height : frame().y;
  setFrame({frame().x, y, width, height});
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const auto& layer = layers[i];
    auto row = i < reusable.size() ? reusable[i] : std::make_shared<MSLayerListRowView>();
    row->reuseForLayer(layer, {0, kLayerListRowHeight * static_cast<double>(i), width, kLayerListRowHeight});
    // operator[] inserts false for an ID never set, so rows start collapsed.
    row->expanded_ = expanded_[layer->objectID()];
    rows_.push_back(row);
    if (over)
      addSubview(row, Ordered::Below, over);
    else
      addSubview(row);
    // Asking for column 0 makes every row build and configure its cell now.
    if (auto cell = row->viewAtColumn(0).as<MSLayerListCellView>()) cell->isNodeLocked();
  }
}

std::shared_ptr<MSLayerListRowView> MSLayerList::rowForLayer(const std::shared_ptr<MSLayer>& layer) const {
  // Linear search by layer pointer; null for a layer not shown.
  for (const auto& row : rows_)
    if (row->node() == layer) return row;
  return nullptr;
}

void MSLayerList::setNodeExpanded(const std::shared_ptr<MSLayer>& layer, bool expanded) {
  if (!layer) return;
  // State is keyed by objectID so it survives reloads; the rows are rebuilt at once.
  expanded_[layer->objectID()] = expanded;
  reload();
}

}  // namespace sketch

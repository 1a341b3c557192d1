#include "platform/sketch/layer_list.h"

#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/sketch/document.h"

namespace sketch {

RT_DEFINE_CLASS(MSLayerListCellView, BCTableCellView, "previewView", "rowView")
RT_DEFINE_CLASS(MSLayerListRowView, BCTableRowView, "isNodeExpanded", "isNodeSelected")
RT_DEFINE_CLASS(MSLayerList, appkit::NSView, "reloadData")

MSLayerListCellView::MSLayerListCellView() : previewView_(std::make_shared<appkit::NSImageView>()) {}

rt::Value MSLayerListRowView::viewAtColumn(long column) {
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
  cell_->previewView()->setImage(layer ? MSLayerList::hostIconForClass(layer->objcClass().name()) : nullptr);
}

void MSLayerListRowView::reuseForLayer(const std::shared_ptr<MSLayer>& layer, gfx::Rect frame) {
  setFrame(frame);
  setNode(layer);
  if (cell_) configureCell();
}

bool MSLayerListRowView::isNodeSelected() const {
  auto layer = node();
  return layer && layer->isSelected();
}

std::shared_ptr<appkit::NSImage> MSLayerList::hostIconForClass(const std::string& className) {
  static auto* icons = new std::map<std::string, std::shared_ptr<appkit::NSImage>>;
  auto& icon = (*icons)[className];
  if (!icon) icon = std::make_shared<appkit::NSImage>("host-icon:" + className, rt::Value::Bytes{});
  return icon;
}

void MSLayerList::reload() {
  auto reusable = std::move(rows_);
  rows_.clear();
  for (const auto& row : reusable) row->removeFromSuperview();
  auto document = document_.lock();
  auto page = document ? document->currentPage() : nullptr;
  if (!page) return;
  const auto layers = page->allDescendants();
  const double width = frame().width;
  setFrame({frame().x, frame().y, width, kLayerListRowHeight * static_cast<double>(layers.size())});
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const auto& layer = layers[i];
    auto row = i < reusable.size() ? reusable[i] : std::make_shared<MSLayerListRowView>();
    row->reuseForLayer(layer, {0, kLayerListRowHeight * static_cast<double>(i), width, kLayerListRowHeight});
    row->expanded_ = expanded_[layer->objectID()];
    rows_.push_back(row);
    addSubview(row);
    if (auto cell = row->viewAtColumn(0).as<MSLayerListCellView>()) cell->isNodeLocked();
  }
}

std::shared_ptr<MSLayerListRowView> MSLayerList::rowForLayer(const std::shared_ptr<MSLayer>& layer) const {
  for (const auto& row : rows_)
    if (row->node() == layer) return row;
  return nullptr;
}

void MSLayerList::setNodeExpanded(const std::shared_ptr<MSLayer>& layer, bool expanded) {
  if (!layer) return;
  expanded_[layer->objectID()] = expanded;
  reload();
}

}  // namespace sketch

#include "platform/sketch/layer_list.h"

#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/sketch/document.h"

namespace sketch {

RT_DEFINE_CLASS(MSLayerListCellView, BCTableCellView, "previewView", "rowView")
RT_DEFINE_CLASS(MSLayerListRowView, BCTableRowView, "isNodeExpanded")
RT_DEFINE_CLASS(MSLayerList, appkit::NSView, "reloadData")

MSLayerListCellView::MSLayerListCellView() : previewView_(std::make_shared<appkit::NSImageView>()) {}

rt::Value MSLayerListRowView::viewAtColumn(long column) {
  return dispatch("viewAtColumn:", {column}, [this, column] {
    if (column != 0) return rt::Value();
    if (!cell_) {
      cell_ = std::make_shared<MSLayerListCellView>();
      auto layer = node();
      cell_->setNode(layer);
      cell_->rowView_ = std::static_pointer_cast<MSLayerListRowView>(shared_from_this());
      if (layer) cell_->previewView()->setImage(MSLayerList::hostIconForClass(layer->objcClass().name()));
      cell_->addSubview(cell_->previewView());
      addSubview(cell_);
    }
    return rt::Value(cell_);
  });
}

std::shared_ptr<appkit::NSImage> MSLayerList::hostIconForClass(const std::string& className) {
  static auto* icons = new std::map<std::string, std::shared_ptr<appkit::NSImage>>;
  auto& icon = (*icons)[className];
  if (!icon) icon = std::make_shared<appkit::NSImage>("host-icon:" + className, rt::Value::Bytes{});
  return icon;
}

void MSLayerList::reload() {
  for (const auto& row : rows_) row->removeFromSuperview();
  rows_.clear();
  auto document = document_.lock();
  auto page = document ? document->currentPage() : nullptr;
  if (!page) return;
  for (const auto& layer : page->allDescendants()) {
    auto row = std::make_shared<MSLayerListRowView>();
    row->setNode(layer);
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

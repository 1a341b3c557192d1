/*
 * Lays out and manages a collection view's items. reloadData pulls items from the data source into
 * a grid of shared pointers indexed by section and item, then layoutItems asks the layout object
 * for one frame per item and sizes the view. Queries by index path, hit testing and visibility
 * checks read those two parallel grids, items_ and frames_, which layoutItems keeps the same
 * shape. Selection is a set of index paths. Clicks change it through setSelectionIndexPaths, which
 * also pushes the selected flag to each item before the delegate hears the difference.
 */
#include "platform/appkit/collection_view.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/color.h"
#include "platform/appkit/event.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/scroll_view.h"
#include "platform/graphics/context.h"

namespace appkit {

RT_DEFINE_CLASS(NSCollectionViewItem, NSViewController, "isSelected", "setSelected:", "identifier")
RT_DEFINE_CLASS(NSCollectionViewLayout, rt::Object, "collectionViewContentSize")
RT_DEFINE_CLASS(NSCollectionViewFlowLayout, NSCollectionViewLayout, "itemSize", "setItemSize:",
                "minimumLineSpacing", "setMinimumLineSpacing:", "minimumInteritemSpacing",
                "setMinimumInteritemSpacing:", "sectionInset", "setSectionInset:", "scrollDirection",
                "setScrollDirection:")
RT_DEFINE_CLASS(NSCollectionView, NSView, "dataSource", "setDataSource:", "delegate", "setDelegate:",
                "collectionViewLayout", "setCollectionViewLayout:", "registerNib:forItemWithIdentifier:",
                "registerClass:forItemWithIdentifier:", "makeItemWithIdentifier:forIndexPath:", "reloadData",
                "numberOfSections", "numberOfItemsInSection:", "itemAtIndexPath:", "frameForItemAtIndexPath:",
                "indexPathForItemAtPoint:", "visibleItems", "isSelectable", "setSelectable:", "allowsMultipleSelection",
                "setAllowsMultipleSelection:", "selectionIndexPaths", "setSelectionIndexPaths:",
                "backgroundColors", "setBackgroundColors:")

gfx::Size NSCollectionViewLayout::contentSize(const std::vector<std::vector<gfx::Rect>>& frames, double width,
                                              double bottomInset) {
  // The content ends at the lowest item edge. With no frames, or only frames at the top, the
  // height is 0 and the bottom inset is not added.
  double bottom = 0;
  for (const auto& section : frames)
    for (const auto& f : section) bottom = std::max(bottom, f.maxY());
  return {width, bottom > 0 ? bottom + bottomInset : 0};
}

std::vector<std::vector<gfx::Rect>> NSCollectionViewFlowLayout::layoutItems(const std::vector<long>& counts,
                                                                            double width) const {
  std::vector<std::vector<gfx::Rect>> frames;
  double y = 0;
  for (long count : counts) {
    std::vector<gfx::Rect> section;
    y += sectionInset.top;
    double room = width - sectionInset.left - sectionInset.right;
    // Items per row is how many item widths plus gaps fit, counting one extra gap because the last
    // item needs none. For example, 320 wide, no insets, 50-point items and 10-point spacing gives
    // floor(330 / 60) = 5. A non-positive item-plus-gap width puts the whole section on one row.
    long perRow = itemSize.width + minimumInteritemSpacing > 0
                      ? long(std::floor((room + minimumInteritemSpacing) / (itemSize.width + minimumInteritemSpacing)))
                      : count;
    // Keeps at least one item per row, so the division and modulo below never see 0, even for a
    // section with no items.
    perRow = std::max(1L, perRow);
    for (long i = 0; i < count; ++i) {
      // Continuing the 5-per-row example, item 7 lands in row 1, column 2, at x = 120 and y = 60
      // past the section's top inset.
      long row = i / perRow, column = i % perRow;
      section.push_back({sectionInset.left + double(column) * (itemSize.width + minimumInteritemSpacing),
                         y + double(row) * (itemSize.height + minimumLineSpacing), itemSize.width, itemSize.height});
    }
    // Ceiling division. For 12 items at 5 per row this gives 3 rows, which advance y by 3 * 50 + 2
    // * 10 = 170 before the bottom inset.
    long rows = count == 0 ? 0 : (count + perRow - 1) / perRow;
    if (rows > 0) y += double(rows) * itemSize.height + double(rows - 1) * minimumLineSpacing;
    y += sectionInset.bottom;
    frames.push_back(std::move(section));
  }
  return frames;
}

void NSCollectionView::setCollectionViewLayout(std::shared_ptr<NSCollectionViewLayout> layout) {
  // A null layout falls back to a fresh flow layout, so layout_ is never null when layoutItems
  // calls through it.
  layout_ = layout ? std::move(layout) : std::make_shared<NSCollectionViewFlowLayout>();
  layoutItems();
}

void NSCollectionView::registerNib(const std::string& nibName, const std::string& identifier) {
  // The nib is loaded each time an item is made, not at registration.
  factories_[identifier] = [nibName] { return NSNib::firstObjectOfClass<NSCollectionViewItem>(nibName); };
}

void NSCollectionView::registerClass(ItemFactory factory, const std::string& identifier) {
  // Registering a null factory removes the identifier, so makeItemWithIdentifier then returns null
  // for it.
  if (factory)
    factories_[identifier] = std::move(factory);
  else
    factories_.erase(identifier);
}

std::shared_ptr<NSCollectionViewItem> NSCollectionView::makeItemWithIdentifier(const std::string& identifier,
                                                                               const NSIndexPath&) {
  auto it = factories_.find(identifier);
  // The index path is not used; only the identifier selects the factory.
  if (it == factories_.end()) return nullptr;
  auto item = it->second();
  if (item) item->setIdentifier(identifier);
  return item;
}

void NSCollectionView::reloadData() {
  // Only views that are already loaded are detached, so clearing old items never forces a view to
  // load.
  for (const auto& section : items_)
    for (const auto& item : section)
      if (item && item->isViewLoaded()) item->view()->removeFromSuperview();
  items_.clear();
  // Old index paths may name different items after the reload, so the selection is dropped.
  selection_.clear();
  auto source = dataSource();
  if (source) {
    long sections = source->numberOfSections(*this);
    for (long s = 0; s < sections; ++s) {
      std::vector<std::shared_ptr<NSCollectionViewItem>> section;
      long count = source->numberOfItemsInSection(*this, s);
      for (long i = 0; i < count; ++i) {
        auto item = source->itemForRepresentedObjectAtIndexPath(*this, {s, i});
        // A null item still takes a slot, so later index paths keep their positions; it simply
        // gets no view or frame assignment.
        if (item) addSubview(item->view());
        section.push_back(item);
      }
      items_.push_back(std::move(section));
    }
  }
  layoutItems();
}

void NSCollectionView::layoutItems() {
  // setFrame below triggers frameDidChange, which calls back here when the width changed. This
  // flag stops that re-entry.
  if (layingOut_) return;
  layingOut_ = true;
  auto clip = std::dynamic_pointer_cast<NSClipView>(superview());
  // Inside a clip view the width follows the clip view, so rows wrap to the visible width rather
  // than to the view's own frame.
  double width = clip ? clip->frame().width : frame().width;
  std::vector<long> counts;
  for (const auto& s : items_) counts.push_back(long(s.size()));
  frames_ = layout_->layoutItems(counts, width);
  for (std::size_t s = 0; s < items_.size(); ++s)
    for (std::size_t i = 0; i < items_[s].size(); ++i)
      if (items_[s][i]) items_[s][i]->view()->setFrame(frames_[s][i]);
  auto flow = std::dynamic_pointer_cast<NSCollectionViewFlowLayout>(layout_);
  gfx::Size content = NSCollectionViewLayout::contentSize(frames_, width, 0);
  // The height is at least the clip view's, so the view fills the visible area and its background
  // and clicks reach the bottom.
  double height = std::max(content.height, clip ? clip->frame().height : 0.0);
  setFrame({frame().x, frame().y, width, height});
  layingOut_ = false;
}

void NSCollectionView::frameDidChange(gfx::Size oldSize) {
  NSView::frameDidChange(oldSize);
  // Only a width change can move items between rows, so height-only changes skip layout.
  if (oldSize.width != frame().width) layoutItems();
}

long NSCollectionView::numberOfItemsInSection(long section) const {
  // Out-of-range sections report 0 items. itemAtIndexPath relies on this for its bounds check.
  return section >= 0 && section < numberOfSections() ? long(items_[section].size()) : 0;
}

std::shared_ptr<NSCollectionViewItem> NSCollectionView::itemAtIndexPath(const NSIndexPath& path) const {
  if (path.item < 0 || path.item >= numberOfItemsInSection(path.section)) return nullptr;
  return items_[path.section][path.item];
}

gfx::Rect NSCollectionView::frameForItemAtIndexPath(const NSIndexPath& path) const {
  // Returns an empty rect for any index path outside the last layout.
  if (path.section < 0 || path.section >= long(frames_.size())) return {};
  const auto& section = frames_[path.section];
  return path.item >= 0 && path.item < long(section.size()) ? section[path.item] : gfx::Rect{};
}

std::optional<NSIndexPath> NSCollectionView::indexPathForItemAtPoint(gfx::Point point) const {
  for (std::size_t s = 0; s < frames_.size(); ++s)
    for (std::size_t i = 0; i < frames_[s].size(); ++i)
      if (frames_[s][i].contains(point)) return NSIndexPath{long(s), long(i)};
  return std::nullopt;
}

std::vector<std::shared_ptr<NSCollectionViewItem>> NSCollectionView::visibleItems() const {
  auto clip = std::dynamic_pointer_cast<NSClipView>(superview());
  // The clip view's bounds are compared directly with the item frames.
  gfx::Rect visible = clip ? clip->bounds() : bounds();
  std::vector<std::shared_ptr<NSCollectionViewItem>> out;
  // Each loop stops at the shorter of the two grids, so a size mismatch between items and frames
  // cannot index past either.
  for (std::size_t s = 0; s < items_.size() && s < frames_.size(); ++s)
    for (std::size_t i = 0; i < items_[s].size() && i < frames_[s].size(); ++i)
      if (items_[s][i] && frames_[s][i].intersects(visible)) out.push_back(items_[s][i]);
  return out;
}

void NSCollectionView::setSelectionIndexPaths(const std::set<NSIndexPath>& paths) {
  selection_.clear();
  // Paths that name no item, whether out of range or a null slot, are silently dropped.
  for (const auto& p : paths)
    if (itemAtIndexPath(p)) selection_.insert(p);
  // Every non-null item is told its state, so items left out of the new set are deselected. No
  // delegate calls are made here.
  for (std::size_t s = 0; s < items_.size(); ++s)
    for (std::size_t i = 0; i < items_[s].size(); ++i)
      if (items_[s][i]) items_[s][i]->setSelected(selection_.contains({long(s), long(i)}));
}

void NSCollectionView::mouseDown(NSEvent& event) {
  if (!selectable_) return;
  auto path = indexPathForItemAtPoint(event.locationInView(this));
  std::set<NSIndexPath> before = selection_;
  std::set<NSIndexPath> after;
  if (path) {
    // Command with multiple selection starts from the current set. Any other click starts empty,
    // so a plain click selects only the hit item, and a click on empty space clears the selection.
    after = multiple_ && (event.modifierFlags() & NSEventModifierFlagCommand) ? before : std::set<NSIndexPath>{};
    // Command-clicking an already selected item toggles it off.
    if (multiple_ && before.contains(*path) && (event.modifierFlags() & NSEventModifierFlagCommand))
      after.erase(*path);
    else
      after.insert(*path);
  }
  // A click that leaves the selection unchanged sends no delegate messages.
  if (after == before) return;
  setSelectionIndexPaths(after);
  std::set<NSIndexPath> removed, added;
  for (const auto& p : before)
    if (!after.contains(p)) removed.insert(p);
  for (const auto& p : after)
    if (!before.contains(p)) added.insert(p);
  if (auto d = delegate()) {
    // Deselections are reported before selections.
    if (!removed.empty()) d->didDeselectItemsAtIndexPaths(*this, removed);
    if (!added.empty()) d->didSelectItemsAtIndexPaths(*this, added);
  }
}

void NSCollectionView::drawRect(gfx::Context& context, const gfx::Rect&) {
  // Only the first colour is drawn, filling the whole bounds regardless of the dirty rect.
  if (backgrounds_.empty() || !backgrounds_.front()) return;
  context.setFillColor(backgrounds_.front()->CGColor());
  context.fillRect(bounds());
}

}  // namespace appkit

#pragma once
// Collection views with a flow layout.
//
// Contract: `reloadData` asks the data source for the items again (items
// are made from the nib or factory registered for their identifier), lays
// them out, puts their views in as subviews and sizes the collection view
// to its content: the width of its clip view (or its own), the height of
// the content but at least the clip view's. The enclosing clip view keeps
// its scroll position where the new size allows. The flow layout fills
// rows left to right with its item size, the minimum spacings and the
// section insets; every row holds at least one item. Selection follows
// clicks when the view is selectable (one item unless multiple selection
// is allowed) and is reported to the delegate.
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/view_controller.h"

namespace appkit {

class NSCollectionView;

struct NSIndexPath {
  long section = 0;
  long item = 0;
  auto operator<=>(const NSIndexPath&) const = default;
};

class NSCollectionViewItem : public NSViewController {
  RT_CLASS(NSCollectionViewItem)
 public:
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected) { selected_ = selected; }
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

 private:
  bool selected_ = false;
  std::string identifier_;
};

class NSCollectionViewDataSource {
 public:
  virtual ~NSCollectionViewDataSource() = default;
  virtual long numberOfSections(NSCollectionView& view) { (void)view; return 1; }
  virtual long numberOfItemsInSection(NSCollectionView& view, long section) = 0;
  virtual std::shared_ptr<NSCollectionViewItem> itemForRepresentedObjectAtIndexPath(NSCollectionView& view,
                                                                                     const NSIndexPath& path) = 0;
};

class NSCollectionViewDelegate {
 public:
  virtual ~NSCollectionViewDelegate() = default;
  virtual void didSelectItemsAtIndexPaths(NSCollectionView& view, const std::set<NSIndexPath>& paths) {
    (void)view;
    (void)paths;
  }
  virtual void didDeselectItemsAtIndexPaths(NSCollectionView& view, const std::set<NSIndexPath>& paths) {
    (void)view;
    (void)paths;
  }
};

class NSCollectionViewLayout : public rt::Object {
  RT_CLASS(NSCollectionViewLayout)
 public:
  // Frames of every item of `counts` (items per section) within `width`.
  virtual std::vector<std::vector<gfx::Rect>> layoutItems(const std::vector<long>& counts, double width) const = 0;
  // The content size for those frames.
  static gfx::Size contentSize(const std::vector<std::vector<gfx::Rect>>& frames, double width, double bottomInset);
};

enum class NSCollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

class NSCollectionViewFlowLayout : public NSCollectionViewLayout {
  RT_CLASS(NSCollectionViewFlowLayout)
 public:
  gfx::Size itemSize{50, 50};
  double minimumLineSpacing = 10;
  double minimumInteritemSpacing = 10;
  NSEdgeInsets sectionInset;
  NSCollectionViewScrollDirection scrollDirection = NSCollectionViewScrollDirection::Vertical;

  std::vector<std::vector<gfx::Rect>> layoutItems(const std::vector<long>& counts, double width) const override;
};

class NSCollectionView : public NSView {
  RT_CLASS(NSCollectionView)
 public:
  using NSView::NSView;
  using ItemFactory = std::function<std::shared_ptr<NSCollectionViewItem>()>;

  std::shared_ptr<NSCollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<NSCollectionViewDataSource> source) { dataSource_ = std::move(source); }
  std::shared_ptr<NSCollectionViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NSCollectionViewDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<NSCollectionViewLayout>& collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(std::shared_ptr<NSCollectionViewLayout> layout);

  // Items for `identifier` come from the first NSCollectionViewItem of the nib.
  void registerNib(const std::string& nibName, const std::string& identifier);
  void registerClass(ItemFactory factory, const std::string& identifier);
  // A new item for the identifier; null when nothing is registered for it.
  std::shared_ptr<NSCollectionViewItem> makeItemWithIdentifier(const std::string& identifier, const NSIndexPath& path);

  void reloadData();
  long numberOfSections() const { return static_cast<long>(items_.size()); }
  long numberOfItemsInSection(long section) const;
  std::shared_ptr<NSCollectionViewItem> itemAtIndexPath(const NSIndexPath& path) const;
  gfx::Rect frameForItemAtIndexPath(const NSIndexPath& path) const;
  // The item under a point of the bounds, if any.
  std::optional<NSIndexPath> indexPathForItemAtPoint(gfx::Point point) const;
  // The items whose frames meet the visible part of the view (the
  // enclosing clip view's bounds, else the view's own), in index order.
  std::vector<std::shared_ptr<NSCollectionViewItem>> visibleItems() const;

  bool isSelectable() const { return selectable_; }
  void setSelectable(bool on) { selectable_ = on; }
  bool allowsMultipleSelection() const { return multiple_; }
  void setAllowsMultipleSelection(bool on) { multiple_ = on; }
  const std::set<NSIndexPath>& selectionIndexPaths() const { return selection_; }
  void setSelectionIndexPaths(const std::set<NSIndexPath>& paths);
  const std::vector<std::shared_ptr<NSColor>>& backgroundColors() const { return backgrounds_; }
  void setBackgroundColors(std::vector<std::shared_ptr<NSColor>> colors) { backgrounds_ = std::move(colors); }

  bool isFlipped() const override { return true; }
  void mouseDown(NSEvent& event) override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 protected:
  void frameDidChange(gfx::Size oldSize) override;

 private:
  void layoutItems();
  std::weak_ptr<NSCollectionViewDataSource> dataSource_;
  std::weak_ptr<NSCollectionViewDelegate> delegate_;
  std::shared_ptr<NSCollectionViewLayout> layout_ = std::make_shared<NSCollectionViewFlowLayout>();
  std::map<std::string, ItemFactory> factories_;
  std::vector<std::vector<std::shared_ptr<NSCollectionViewItem>>> items_;
  std::vector<std::vector<gfx::Rect>> frames_;
  bool selectable_ = false;
  bool multiple_ = false;
  std::set<NSIndexPath> selection_;
  std::vector<std::shared_ptr<NSColor>> backgrounds_;
  bool layingOut_ = false;
};

}  // namespace appkit

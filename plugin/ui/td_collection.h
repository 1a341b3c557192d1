#pragma once
// A scroll view around a collection view laid out as one column of
// touching full-width rows of one height, built from item nibs; it can
// reload without losing its scroll position.
//
// Contract: rows are as wide as the scroll view and `cellHeight` high (50
// from the nib). Set up in a container, the scroll view covers the
// container's bounds grown by 2 points on every side, so its own border
// lies outside, and resizes with it. Wheel scrolling on an axis without a
// scroller goes on to the next responder, so an enclosing scroll view
// scrolls.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/collection_view.h"
#include "platform/appkit/scroll_view.h"

namespace zelto {

class TDCollection : public appkit::NSScrollView {
  RT_CLASS(TDCollection)
 public:
  using NSScrollView::NSScrollView;

  // The first TDCollection of the nib "TDCollection" / of the named nib;
  // null when there is none.
  static std::shared_ptr<TDCollection> create();
  static std::shared_ptr<TDCollection> instantiateFromNib(const std::string& nibName);

  std::shared_ptr<appkit::NSCollectionView> collectionView() const { return collectionView_.lock(); }
  void setCollectionView(const std::shared_ptr<appkit::NSCollectionView>& view) { collectionView_ = view; }
  float cellHeight() const { return cellHeight_; }
  void setCellHeight(float height) { cellHeight_ = height; }

  // Single selection; `delegate` feeds the rows (and hears about selection
  // when it is also a collection view delegate); every nib is registered as
  // the item nib of the identifier of the same name.
  void setupCollectionInView(const std::shared_ptr<appkit::NSView>& container,
                             const std::shared_ptr<appkit::NSCollectionViewDataSource>& delegate,
                             const std::vector<std::string>& cellNibs);
  void setDelegate(const std::shared_ptr<appkit::NSCollectionViewDataSource>& delegate);
  void reloadData();
  void reloadDataStorePosition();
  void updateCollectionLayout();

  void setFrame(const gfx::Rect& frame) override;
  void scrollWheel(appkit::NSEvent& event) override;
  void awakeFromNib() override;

 private:
  std::weak_ptr<appkit::NSCollectionView> collectionView_;
  float cellHeight_ = 0;
};

// Registers the collection's nib; the plug-in's load does it, and each use again.
void registerTDCollectionNib();

}  // namespace zelto

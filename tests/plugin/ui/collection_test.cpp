/*
 * Tests TDCollection, a scrolling container (clip view, document view) around an NSCollectionView
 * of fixed-height rows. SetUp registers a row nib that yields a plain NSCollectionViewItem, opens
 * a key window, makes a 300 × 200 container and creates the collection. The test-side setUp() must
 * then be called to install the collection in the container with Rows as data source and delegate
 * and reload it. Layout is read through item frames and scrolling through clip-view bounds, and
 * wheel() sends scroll events through the window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "platform/appkit/application.h"
#include "platform/appkit/collection_view.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "plugin/ui/td_collection.h"
#include "plugin/ui/theme.h"

namespace zelto {
namespace {

// Serves as both the registered nib name and the item identifier the collection is set up with.
constexpr const char* kRowNib = "CollectionTestRow";

// `count` rows made from the test row nib; remembers selections.
class Rows : public appkit::NSCollectionViewDataSource, public appkit::NSCollectionViewDelegate {
 public:
  long count = 20;
  std::set<appkit::NSIndexPath> selected;
  // The row count is read on each reload, so changing count and reloading resizes the list.
  long numberOfItemsInSection(appkit::NSCollectionView&, long) override { return count; }
  std::shared_ptr<appkit::NSCollectionViewItem> itemForRepresentedObjectAtIndexPath(
      appkit::NSCollectionView& view, const appkit::NSIndexPath& path) override {
    return view.makeItemWithIdentifier(kRowNib, path);
  }
  void didSelectItemsAtIndexPaths(appkit::NSCollectionView&, const std::set<appkit::NSIndexPath>& paths) override {
    selected = paths;
  }
};

// A 300 x 200 container in a key window, the collection set up inside it.
class CollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory ignores its owner and returns one fresh item per instantiation.
    appkit::NSNib::registerNib(kRowNib, [](const rt::ObjectPtr&) -> std::vector<rt::ObjectPtr> {
      return {std::make_shared<appkit::NSCollectionViewItem>()};
    });
    window = appkit::NSWindow::make({0, 0, 600, 400});
    window->makeKeyAndOrderFront();
    container = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 300, 200});
    collection = TDCollection::create();
    // A fatal failure here makes gtest skip the test body.
    ASSERT_TRUE(collection);
  }
  void TearDown() override {
    appkit::NSApplication::shared().reset();
    appkit::NSNib::unregisterNib(kRowNib);
    ns::RunLoop::main().reset();
  }
  // Distinct from SetUp: tests that scroll first add the container to the window, then call this.
  void setUp() {
    collection->setupCollectionInView(container, rows, {kRowNib});
    collection->reloadData();
  }
  std::shared_ptr<appkit::NSClipView> clip() { return collection->contentView(); }
  void wheel(double dx, double dy) {
    // (150, 100) is the centre of the 300 × 200 container, so the window's hit test reaches the
    // collection.
    auto event = appkit::NSEvent::scrollEvent({150, 100}, dx, dy, 0, window);
    window->sendEvent(*event);
  }

  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<appkit::NSView> container;
  std::shared_ptr<TDCollection> collection;
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

TEST_F(CollectionTest, TheNibMakesACollectionWithFiftyPointRowsInTheThemeColour) {
  EXPECT_EQ(collection->cellHeight(), 50);
  auto view = collection->collectionView();
  ASSERT_TRUE(view);
  EXPECT_EQ(collection->documentView(), view);
  ASSERT_EQ(view->backgroundColors().size(), 1u);
  EXPECT_EQ(view->backgroundColors()[0], TPUITheme::sharedInstance()->animationBarBgColor());

  // Null is returned both for an unknown nib and for a nib whose objects hold no TDCollection.
  EXPECT_EQ(TDCollection::instantiateFromNib("NoSuchCollectionNib"), nullptr);
  EXPECT_EQ(TDCollection::instantiateFromNib(kRowNib), nullptr);  // no TDCollection in it
  // Registered again after the registry was cleared.
  appkit::NSNib::resetRegistry();
  // create() still succeeds after the registry is emptied.
  EXPECT_TRUE(TDCollection::create());
}

TEST_F(CollectionTest, SetUpInAContainerItOverhangsByTwoPointsAndRowsSpanItsWidth) {
  setUp();
  EXPECT_EQ(collection->superview(), container);
  // The collection overhangs 2 points on every side (300 + 2 × 2 = 304). The container's layer
  // masks to its bounds, which clips the overhang.
  EXPECT_EQ(collection->frame(), (gfx::Rect{-2, -2, 304, 204}));
  EXPECT_EQ(collection->autoresizingMask(), appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  ASSERT_TRUE(container->layer());
  EXPECT_TRUE(container->layer()->masksToBounds);
  EXPECT_TRUE(collection->wantsLayer());
  auto view = collection->collectionView();
  ASSERT_TRUE(view->layer());
  EXPECT_EQ(view->layer()->backgroundColor, gfx::Color::clear());
  EXPECT_TRUE(view->isSelectable());
  EXPECT_FALSE(view->allowsMultipleSelection());
  EXPECT_EQ(view->dataSource(), rows);
  EXPECT_EQ(view->delegate(), rows);

  ASSERT_EQ(view->numberOfItemsInSection(0), 20);
  // Row i sits at y = 50 × i and spans the collection's full 304 width, for example row 19 at y
  // 950.
  for (long i : {0L, 1L, 19L}) EXPECT_EQ(view->frameForItemAtIndexPath({0, i}), (gfx::Rect{0, 50.0 * i, 304, 50}));

  // The rows follow the container's width.
  container->setFrameSize({400, 200});
  // A 400-wide container gives 404, keeping the 2-point overhang on each side.
  EXPECT_EQ(collection->frame().width, 404);
  EXPECT_EQ(view->frameForItemAtIndexPath({0, 3}), (gfx::Rect{0, 150, 404, 50}));

  collection->setCellHeight(30);
  // The new height takes effect after updateCollectionLayout, which puts row 3 at 3 × 30 = 90.
  collection->updateCollectionLayout();
  EXPECT_EQ(view->frameForItemAtIndexPath({0, 3}), (gfx::Rect{0, 90, 404, 30}));
}

TEST_F(CollectionTest, ReloadingWithStoredPositionKeepsTheSameRowsInView) {
  window->contentView()->addSubview(container);
  setUp();
  // Scrolling to y 400 with 50-point rows puts row 400 / 50 = 8 at the top. Probing 1 point below
  // the top edge lands inside that row.
  clip()->scrollToPoint({0, 400});
  auto view = collection->collectionView();
  auto firstVisible = view->indexPathForItemAtPoint({10, clip()->bounds().y + 1});
  ASSERT_TRUE(firstVisible);
  EXPECT_EQ(firstVisible->item, 8);

  rows->count = 30;
  // Even with 30 rows, the clip origin and the top row stay as they were.
  collection->reloadDataStorePosition();
  EXPECT_EQ(view->numberOfItemsInSection(0), 30);
  EXPECT_EQ(clip()->bounds().origin(), (gfx::Point{0, 400}));
  EXPECT_EQ(view->indexPathForItemAtPoint({10, clip()->bounds().y + 1})->item, 8);
}

TEST_F(CollectionTest, WheelScrollingWithoutAScrollerOnItsAxisGoesToTheEnclosingView) {
  auto outer = std::make_shared<appkit::NSScrollView>(gfx::Rect{0, 0, 300, 200});
  outer->setHasHorizontalScroller(true);
  outer->setDocumentView(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 1000, 200}));
  outer->documentView()->addSubview(container);
  window->contentView()->addSubview(outer);
  setUp();
  auto outerClip = outer->contentView();

  // A negative horizontal delta moves the outer clip view 30 points right; the collection's
  // vertical position stays 0.
  wheel(-30, 0);  // horizontal: the collection has no horizontal scroller
  EXPECT_EQ(outerClip->bounds().x, 30);
  EXPECT_EQ(clip()->bounds().y, 0);

  wheel(0, -30);  // vertical: the collection scrolls itself
  EXPECT_EQ(clip()->bounds().y, 30);
  EXPECT_EQ(outerClip->bounds().x, 30);

  // With |dx| > |dy| the event counts as horizontal and goes to the outer view as a whole, so the
  // collection does not scroll by the 10.
  wheel(-30, -10);  // mostly horizontal
  EXPECT_EQ(outerClip->bounds().x, 60);
  EXPECT_EQ(clip()->bounds().y, 30);

  // Without predominant-axis scrolling the collection handles every event.
  collection->setUsesPredominantAxisScrolling(false);
  // With predominant-axis scrolling off, a purely horizontal event stays in the collection and the
  // outer view remains at 60.
  wheel(-30, 0);
  EXPECT_EQ(outerClip->bounds().x, 60);
}

}  // namespace
}  // namespace zelto

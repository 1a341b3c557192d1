/*
 * Builds the collection's scroll view from a nib registered in code, with a collection view as its
 * document view, and lays that collection out as one column of rows with no spacing, as wide as
 * the scroll view. The layout object is rebuilt on every frame change and every reload, so a new
 * cellHeight shows from the next of those. setupCollectionInView wires selection, data source,
 * item nibs and placement in a container. reloadDataStorePosition keeps the clip view's origin
 * across a reload, and scrollWheel hands on wheel events for axes this view cannot scroll.
 */
#include "plugin/ui/td_collection.h"

#include <cmath>

#include "platform/appkit/color.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/nib.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TDCollection, appkit::NSScrollView, "collectionView", "cellHeight", "setCellHeight:",
                "setupCollectionInView:delegate:cellNibs:", "setDelegate:", "reloadData", "reloadDataStorePosition",
                "updateCollectionLayout", "setFrame:", "scrollWheel:")

namespace {

constexpr const char* kTDCollectionNib = "TDCollection";
// The border of the scroll view lies outside its container by this much.
constexpr double kOutset = 2;

}  // namespace

// The nib: a bordered, vertically scrolling view whose document view is
// the collection view. Registered again when a test forgot the registry.
void registerTDCollectionNib() {
  // Registering only when the nib is absent makes the repeated calls from create and
  // instantiateFromNib harmless.
  if (appkit::NSNib::nibNamed(kTDCollectionNib)) return;
  appkit::NSNib::registerNib(kTDCollectionNib, [](const rt::ObjectPtr&) -> std::vector<rt::ObjectPtr> {
    auto scroll = std::make_shared<TDCollection>(gfx::Rect{0, 0, 300, 200});
    scroll->setBorderType(appkit::NSBorderType::BezelBorder);
    scroll->setHasVerticalScroller(true);
    scroll->setHasHorizontalScroller(false);
    auto collection = std::make_shared<appkit::NSCollectionView>(gfx::Rect{0, 0, 298, 198});
    scroll->setDocumentView(collection);
    // The scroll view keeps the collection only weakly, so collectionView() answers null once no
    // other owner holds it; every method below checks for that.
    scroll->setCollectionView(collection);
    return {scroll};
  });
}

std::shared_ptr<TDCollection> TDCollection::create() { return instantiateFromNib(kTDCollectionNib); }

std::shared_ptr<TDCollection> TDCollection::instantiateFromNib(const std::string& nibName) {
  registerTDCollectionNib();
  return zelto::instantiateFromNib<TDCollection>(nibName);
}

void TDCollection::awakeFromNib() {
  NSScrollView::awakeFromNib();
  // Replaces the 0 of a freshly constructed instance; the background colour is read from the theme
  // once, here.
  cellHeight_ = 50;
  if (auto view = collectionView()) view->setBackgroundColors({TPUITheme::sharedInstance()->animationBarBgColor()});
}

void TDCollection::setDelegate(const std::shared_ptr<appkit::NSCollectionViewDataSource>& delegate) {
  auto view = collectionView();
  if (!view) return;
  view->setDataSource(delegate);
  // When the data source is not also a collection view delegate the cast gives null, so the
  // collection's delegate is set to null rather than left as it was.
  view->setDelegate(std::dynamic_pointer_cast<appkit::NSCollectionViewDelegate>(delegate));
}

void TDCollection::setupCollectionInView(const std::shared_ptr<appkit::NSView>& container,
                                         const std::shared_ptr<appkit::NSCollectionViewDataSource>& delegate,
                                         const std::vector<std::string>& cellNibs) {
  auto view = collectionView();
  if (view) {
    view->setSelectable(true);
    view->setAllowsMultipleSelection(false);
  }
  setDelegate(delegate);
  if (view) {
    for (const auto& nib : cellNibs) view->registerNib(nib, nib);
    view->setWantsLayer(true);
    view->layer()->backgroundColor = gfx::Color::clear();
  }
  setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  if (container) {
    gfx::Rect b = container->bounds();
    // Example: container bounds {0, 0, 100, 40} give the frame {-2, -2, 104, 44}; the container's
    // masksToBounds then clips the outer 2 points, hiding the scroll view's border.
    setFrame({b.x - kOutset, b.y - kOutset, b.width + 2 * kOutset, b.height + 2 * kOutset});
    container->addSubview(std::static_pointer_cast<appkit::NSView>(shared_from_this()));
    container->setWantsLayer(true);
    container->layer()->masksToBounds = true;
  }
  updateCollectionLayout();
  setWantsLayer(true);
  if (view) view->setWantsLayer(true);
}

void TDCollection::updateCollectionLayout() {
  auto view = collectionView();
  if (!view) return;
  auto layout = std::make_shared<appkit::NSCollectionViewFlowLayout>();
  // Rows take the scroll view's width, not the collection's, so in the example above each row is
  // 104 points wide.
  layout->itemSize = {bounds().width, cellHeight_};
  layout->minimumLineSpacing = 0;
  layout->minimumInteritemSpacing = 0;
  view->setCollectionViewLayout(layout);
}

void TDCollection::reloadData() {
  if (auto view = collectionView()) view->reloadData();
  updateCollectionLayout();
}

void TDCollection::reloadDataStorePosition() {
  auto clip = contentView();
  gfx::Point offset = clip->bounds().origin();
  reloadData();
  // Reloading rebuilds the layout and may move the clip view, so the origin read before the reload
  // is set back afterwards.
  clip->setBoundsOrigin(offset);
}

void TDCollection::setFrame(const gfx::Rect& frame) {
  NSScrollView::setFrame(frame);
  updateCollectionLayout();
}

void TDCollection::scrollWheel(appkit::NSEvent& event) {
  if (usesPredominantAxisScrolling()) {
    // Ties count as vertical. With deltaX 3 and deltaY 1 the event is horizontal, and with no
    // horizontal scroller (as the nib builds it) it goes to the next responder instead of being
    // swallowed here.
    bool horizontal = std::fabs(event.deltaX()) > std::fabs(event.deltaY());
    bool scrolls = horizontal ? hasHorizontalScroller() : hasVerticalScroller();
    if (!scrolls) {
      if (auto next = nextResponder()) next->scrollWheel(event);
      return;
    }
  }
  NSScrollView::scrollWheel(event);
}

}  // namespace zelto

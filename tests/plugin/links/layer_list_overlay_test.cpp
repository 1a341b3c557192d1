/*
 * Tests TPLayerListOverlay, a view laid over the host's layer list. It tracks the mouse and shows
 * a bar over the hovered row only when that row's layer is a layer of the source's artboard other
 * than the source itself. The owner supplies the source layers and counts how often it is asked,
 * which shows that validity is decided once for each row and then kept while the pointer stays on
 * it, leaves the list, or the frame changes. Clicks pass through to the rows beneath. If the host
 * has no list or no row class, nothing is attached.
 */
#include "platform/appkit/color.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/sketch/layer_list.h"
#include "platform/sketch/shapes.h"
#include "plugin/links/layer_list_overlay.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

// The link overlay's side: the layers being linked, and how often asked.
class LayerListOverlayTestOwner : public TPLayerListOverlayOwner {
 public:
  // Const, yet it counts each call, so a test can tell when the overlay judged a row again.
  std::vector<std::shared_ptr<sketch::MSLayer>> selectedLayers() const override {
    ++asked;
    return layers;
  }
  std::vector<std::shared_ptr<sketch::MSLayer>> layers;
  mutable int asked = 0;
};

// Document "A" holds Title, Box (the layer being linked) and Group with
// Inner; "B" holds Other. The window's layer list shows them all.
class LayerListOverlay : public StoredValuesTest {
 protected:
  // Title is A's first layer, and Group holds Inner; Other goes into B, the second artboard. The
  // reload gives the new layers rows. The owner reports Box as the layer being linked.
  void SetUp() override {
    StoredValuesTest::SetUp();
    title = artboard->layers().at(0);
    auto made = add<sketch::MSLayerGroup>(artboard, "Group", {20, 20, 100, 100});
    group = made;
    inner = add<sketch::MSRectangleShape>(made, "Inner");
    b = page->artboards().at(1);
    other = add<sketch::MSRectangleShape>(b, "Other");
    list = sketch::MSLayerList::inWindowOf(document);
    list->reload();
    owner = std::make_shared<LayerListOverlayTestOwner>();
    owner->layers = {box};
  }

  // The owner has to be set before setupWithDocument, because judging rows asks it.
  std::shared_ptr<TPLayerListOverlay> setUpOverlay() {
    auto made = TPLayerListOverlay::make();
    made->setOwner(owner);
    made->setupWithDocument(document);
    return made;
  }

  std::shared_ptr<appkit::NSWindow> window() const { return document->window(); }
  void send(appkit::NSEventType type, gfx::Point inWindow) {
    window()->sendEvent(*appkit::NSEvent::mouseEvent(type, inWindow, 0, 1, window()));
  }
  // Converting to a null view gives window coordinates, which is what send expects.
  gfx::Point centreOfRow(const std::shared_ptr<sketch::MSLayer>& layer) const {
    auto row = list->rowForLayer(layer);
    return row->convertPointToView(row->bounds().center(), nullptr);
  }
  void moveTo(const std::shared_ptr<sketch::MSLayer>& layer) { send(appkit::NSEventType::MouseMoved, centreOfRow(layer)); }
  // A point of the window far from the layer list (over the canvas).
  void moveAway() {
    const gfx::Rect whole = window()->contentView()->bounds();
    send(appkit::NSEventType::MouseMoved, {whole.midX(), whole.maxY() - 5});
  }
  static bool barShown(const TPLayerListOverlay& overlay) { return !overlay.rowHoverIndicator()->isHidden(); }
  // The row's bounds in the overlay's coordinates, which is where the bar is framed.
  static gfx::Rect rowInOverlay(const TPLayerListOverlay& overlay, const std::shared_ptr<appkit::NSView>& row) {
    return overlay.convertRect(row->bounds(), row.get());
  }

  std::shared_ptr<sketch::MSLayer> title, group, inner, other;
  std::shared_ptr<sketch::MSArtboardGroup> b;
  std::shared_ptr<sketch::MSLayerList> list;
  std::shared_ptr<LayerListOverlayTestOwner> owner;
};

TEST_F(LayerListOverlay, LiesOverTheWholeListWithOneFixedTrackingAreaAndAHiddenBar) {
  auto overlay = setUpOverlay();
  EXPECT_EQ(overlay->layerList(), list);
  EXPECT_EQ(overlay->relatedDocument(), document);
  ASSERT_FALSE(list->subviews().empty());
  EXPECT_EQ(list->subviews().back(), overlay);
  // It covers the whole list and sits in front of every row.
  EXPECT_EQ(overlay->frame(), list->bounds());
  EXPECT_EQ(overlay->autoresizingMask(), 18u);

  // Exactly one tracking area, and it covers the overlay's bounds.
  ASSERT_EQ(overlay->trackingAreas().size(), 1u);
  const auto& area = overlay->trackingAreas().front();
  EXPECT_EQ(area->options(), 0x83u);
  EXPECT_EQ(area->rect(), overlay->bounds());
  EXPECT_EQ(area->owner(), overlay);
  EXPECT_TRUE(area->userInfo().isNull());

  const auto& bar = overlay->rowHoverIndicator();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->superview(), overlay);
  EXPECT_TRUE(bar->isHidden());
  // Before any hover the bar sits at the origin, as wide as the overlay and 56 high.
  EXPECT_EQ(bar->frame(), (gfx::Rect{0, 0, overlay->frame().width, 56}));
  ASSERT_TRUE(bar->layer());
  // Components are given on a 0–255 scale: the fill is at 0.3 alpha and the border is opaque.
  EXPECT_EQ(bar->layer()->backgroundColor, (gfx::Color{50.0 / 255, 9.0 / 255, 232.0 / 255, 0.3}));
  EXPECT_EQ(bar->layer()->borderColor, (gfx::Color{50.0 / 255, 9.0 / 255, 232.0 / 255, 1.0}));
  EXPECT_EQ(bar->layer()->borderWidth, 3);
  EXPECT_EQ(bar->layer()->cornerRadius, 3);

  // A reload keeps the rows beneath the overlay.
  list->reload();
  EXPECT_EQ(list->subviews().back(), overlay);
}

struct LayerListOverlayHoverCase {
  const char* hovered;
  bool barShown;
};

TEST_F(LayerListOverlay, TheBarCoversOnlyRowsOfLayersOfTheSourcesArtboard) {
  const LayerListOverlayHoverCase cases[] = {
      {"Title", true},   // a sibling
      {"Group", true},   // a group beside it
      {"Inner", true},   // a layer inside that group
      {"Box", false},    // the layer being linked
      {"A", false},      // its artboard
      {"B", false},      // another artboard
      {"Other", false},  // a layer of another artboard
  };
  auto overlay = setUpOverlay();
  const std::map<std::string, std::shared_ptr<sketch::MSLayer>> layers = {
      {"Title", title}, {"Group", group}, {"Inner", inner}, {"Box", box},
      {"A", artboard},  {"B", b},         {"Other", other}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hovered);
    const auto& layer = layers.at(c.hovered);
    moveTo(layer);
    // The hovered row is tracked even for rows where the bar stays hidden.
    EXPECT_TRUE(overlay->mouseInside());
    EXPECT_EQ(overlay->hoveredRow(), list->rowForLayer(layer));
    EXPECT_EQ(overlay->hoveredRowValidForAnchor(), c.barShown);
    EXPECT_EQ(barShown(*overlay), c.barShown);
    // When shown, the bar lies exactly over the hovered row.
    if (c.barShown) EXPECT_EQ(overlay->rowHoverIndicator()->frame(), rowInOverlay(*overlay, overlay->hoveredRow()));
  }
}

TEST_F(LayerListOverlay, ValidityIsDecidedOncePerRowAndKeptWhileThePointerIsAway) {
  auto overlay = setUpOverlay();
  moveTo(title);
  const int asked = owner->asked;
  // The first row entered costs one question to the owner.
  EXPECT_EQ(asked, 1);
  // Moving inside the same row searches nothing.
  const gfx::Point centre = centreOfRow(title);
  // 30 right and 3 down of the centre is still the same row.
  send(appkit::NSEventType::MouseMoved, {centre.x + 30, centre.y + 3});
  EXPECT_EQ(owner->asked, asked);
  EXPECT_TRUE(barShown(*overlay));

  moveAway();
  EXPECT_FALSE(overlay->mouseInside());
  EXPECT_FALSE(barShown(*overlay));
  // Leaving hides the bar but keeps the row and the answer for it.
  EXPECT_EQ(overlay->hoveredRow(), list->rowForLayer(title));

  // Back over the same row: the bar is there at once, with the old answer.
  moveTo(title);
  EXPECT_TRUE(barShown(*overlay));
  EXPECT_EQ(owner->asked, asked);
}

TEST_F(LayerListOverlay, ANewFrameReplacesTheBarOverTheSameRowWithoutSearching) {
  auto overlay = setUpOverlay();
  moveTo(title);
  const int asked = owner->asked;
  auto row = list->rowForLayer(title);
  // Moves the row down by one row height. Resetting the overlay's frame must move the bar along
  // with it.
  row->setFrame(row->frame().offsetBy(0, sketch::kLayerListRowHeight));
  overlay->setFrame(list->bounds());
  EXPECT_TRUE(barShown(*overlay));
  EXPECT_EQ(overlay->rowHoverIndicator()->frame(), rowInOverlay(*overlay, row));
  EXPECT_EQ(owner->asked, asked);

  // Outside the overlay a new frame only keeps the bar hidden.
  moveAway();
  // Here the pointer is away, so the new frame must not show the bar.
  overlay->setFrame(list->bounds());
  EXPECT_FALSE(barShown(*overlay));
}

TEST_F(LayerListOverlay, ARowReusedForAnotherLayerIsJudgedAgain) {
  auto overlay = setUpOverlay();
  moveTo(title);
  // The row view is kept across the reload, which hands it a different layer.
  auto row = list->rowForLayer(title);
  ASSERT_TRUE(barShown(*overlay));
  // Title moves to B; after the reload its old row shows Box, the source.
  title->removeFromParent();
  b->addLayer(title);
  list->reload();
  // Same row object, now showing the source. The next frame change judges it again and finds it
  // invalid.
  ASSERT_EQ(row->node(), box);
  overlay->setFrame(list->bounds());
  EXPECT_EQ(overlay->hoveredRowValidForAnchor(), false);
  EXPECT_FALSE(barShown(*overlay));
}

TEST_F(LayerListOverlay, AClickOnTheOverlaySelectsTheRowBeneath) {
  auto overlay = setUpOverlay();
  const gfx::Point point = centreOfRow(inner);
  // The overlay gives no hit at the row's point, converted into its superview, so the click goes
  // to the row beneath.
  EXPECT_FALSE(overlay->hitTest(overlay->superview()->convertPoint(point, nullptr)));
  send(appkit::NSEventType::LeftMouseDown, point);
  send(appkit::NSEventType::LeftMouseUp, point);
  ASSERT_EQ(document->selectedLayers().size(), 1u);
  EXPECT_EQ(document->selectedLayers().front(), inner);
  EXPECT_EQ(overlay->superview(), list);
}

TEST_F(LayerListOverlay, AWindowWithoutRowsGetsNoOverlayAndNoBar) {
  list->removeFromSuperview();
  auto overlay = setUpOverlay();
  EXPECT_FALSE(overlay->layerList());
  EXPECT_FALSE(overlay->superview());
  // Mouse handlers called by hand on an unattached overlay find no row and show no bar.
  overlay->mouseEntered(*appkit::NSEvent::mouseEvent(appkit::NSEventType::MouseEntered, {10, 10}));
  overlay->mouseMoved(*appkit::NSEvent::mouseEvent(appkit::NSEventType::MouseMoved, {10, 10}));
  EXPECT_FALSE(overlay->hoveredRow());
  EXPECT_FALSE(barShown(*overlay));
}

TEST_F(LayerListOverlay, AHostWithoutTheRowClassGetsNoOverlay) {
  rt::setClassHidden("BCTableRowView", true);
  // load is run again after the class is hidden, and again after it is restored, so the overlay
  // sees each state and later tests find the class.
  TPLayerListOverlay::load();
  auto overlay = setUpOverlay();
  EXPECT_FALSE(overlay->layerList());
  EXPECT_FALSE(overlay->superview());
  rt::setClassHidden("BCTableRowView", false);
  TPLayerListOverlay::load();
}

}  // namespace
}  // namespace zelto::test

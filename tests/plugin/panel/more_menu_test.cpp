// The website tools' More button of the current window's panel: its menu
// per selection, and what each item does.
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/window.h"
#include "platform/sketch/export_host.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_links.h"
#include "plugin/host/link_overlay_entry.h"
#include "plugin/host/smart_layer_values.h"
#include "plugin/model/action.h"
#include "plugin/panel/panel_sheets.h"
#include "plugin/panel/starlane_more_button.h"
#include "plugin/website/web_to_image.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using Layers = std::vector<std::shared_ptr<sketch::MSLayer>>;
using Titles = std::vector<std::string>;

// Each test starts with the panel shown, its More button, a rectangle named Rect on the fixture
// artboard, and the page's second artboard as the link target; the fixture page must hold at least
// two artboards, or at(1) throws.
class MoreMenuTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    panel = shownPanel();
    // A failed ASSERT here ends SetUp early, and gtest then skips the test body, so no test runs
    // against a null panel or button.
    ASSERT_TRUE(panel);
    button = panel->outlets().moreButton;
    ASSERT_TRUE(button);
    rect = add<sketch::MSRectangleShape>(artboard, "Rect");
    other = page->artboards().at(1);
  }
  void TearDown() override {
    // Closes any menu still up before the base fixture tears down the document, so no menu
    // outlives its test.
    appkit::closeMenuUp();
    PanelTest::TearDown();
  }

  // Clicks the button as the user does; the titles of the menu that came up.
  Titles click() {
    // Closing the last menu first makes menuUp() report only the menu raised by this click, never
    // a stale one.
    appkit::closeMenuUp();
    button->performClick(nullptr);
    const appkit::MenuUp* up = appkit::menuUp();
    // The sentinel lets a missing menu fail the vector comparisons readably instead of matching an
    // expected empty list.
    if (!up) return {"<no menu>"};
    Titles titles;
    for (const auto& item : up->menu->items()) titles.push_back(item->title());
    return titles;
  }
  // Clicks, then chooses the item.
  void choose(const std::string& title) {
    click();
    // A fatal ASSERT inside a helper returns only from the helper, so callers of choose still run
    // their later checks after a failure here.
    ASSERT_TRUE(appkit::chooseFromMenuUp(title)) << title;
    // Draining the run loop lets the chosen item's deferred work, such as sheets and messages,
    // finish before the caller checks it.
    ns::RunLoop::main().runUntilIdle();
  }
  static std::string message() {
    auto popup = shownPopup();
    // A popup that exists but has left its superview counts as hidden and yields the empty
    // message.
    return popup && popup->superview() ? popup->text() : "";
  }
  // The controller of the sheet on the document window, dismissed.
  std::shared_ptr<appkit::NSViewController> takeSheet() const {
    // The controller is dismissed but still returned, so the next choose can present a new sheet
    // while the caller checks this one.
    auto sheet = document->window()->attachedSheet();
    auto controller = sheet ? sheet->contentViewController() : nullptr;
    if (controller) controller->dismissController(nullptr);
    return controller;
  }
  static void makeWidget(const std::shared_ptr<sketch::MSLayer>& layer) {
    // Storing the widget view type under kViewTypeKey is all that marks a layer as a widget for
    // the menu.
    TPHostAccess::setValue("TDModelWidget", kViewTypeKey, layer);
  }

  std::shared_ptr<TPPanelController> panel;
  std::shared_ptr<TPStarlaneMoreButton> button;
  std::shared_ptr<sketch::MSRectangleShape> rect;
  std::shared_ptr<sketch::MSArtboardGroup> other;
};

TEST_F(MoreMenuTest, TheMenuFollowsTheSelection) {
  auto second = add<sketch::MSRectangleShape>(artboard, "Second");
  auto overlayLink = add<sketch::MSRectangleShape>(artboard, "Overlay link");
  tp_addAction(overlayLink, tpScreenLink(other->objectID(), 2, true));
  auto screenLink = add<sketch::MSRectangleShape>(artboard, "Screen link");
  tp_addAction(screenLink, tpScreenLink(other->objectID(), 2));
  auto closesOverlay = add<sketch::MSRectangleShape>(artboard, "Closes overlay");
  tp_addAction(closesOverlay, tpBackLink(true));
  auto back = add<sketch::MSRectangleShape>(artboard, "Back");
  tp_addAction(back, tpBackLink(false));
  auto twoLinks = add<sketch::MSRectangleShape>(artboard, "Two links");
  tp_addAction(twoLinks, tpScreenLink(other->objectID(), 2, true));
  tp_addAction(twoLinks, tpBackLink(true));
  auto fixed = add<sketch::MSRectangleShape>(artboard, "Fixed");
  setTp_isFixedPosition(fixed, true);
  auto widgetA = add<sketch::MSRectangleShape>(artboard, "Widget A");
  auto widgetB = add<sketch::MSRectangleShape>(artboard, "Widget B");
  makeWidget(widgetA);
  makeWidget(widgetB);
  auto widgetBoard = add<sketch::MSArtboardGroup>(page, "Widget board", {0, 2000, 300, 300});
  makeWidget(widgetBoard);

  // These four items come first for any selection of plain layers, and with() appends the
  // case-specific items after them, in order.
  const Titles layerItems = {"Hover Effect", "Animation", "Set Fixed Position (Sticky)", "Widgets"};
  auto with = [&](Titles more) {
    Titles all = layerItems;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  struct Case {
    const char* name;
    Layers selection;
    Titles items;
  };
  // Titles are compared as ordered vectors. An artboard alone adds Set as Home. Mixing an artboard
  // with a layer leaves only Widgets. Show Overlay appears only for one unlinked layer. Overlay
  // and dismiss links get their own items, but screen, back or double links do not. Refresh Widget
  // needs every selected layer to be a widget.
  const Case cases[] = {
      {"nothing", {}, {"Widgets"}},
      {"one artboard", {artboard}, {"Set as Home", "Widgets"}},
      {"an artboard and a rectangle", {artboard, rect}, {"Widgets"}},
      {"an artboard and a widget, both widgets", {widgetBoard, widgetA}, {"Widgets", "Refresh Widget"}},
      {"a rectangle without links", {rect}, with({"Show Overlay"})},
      {"two rectangles", {rect, second}, layerItems},
      {"an overlay link", {overlayLink}, with({"Edit Overlay Animation", "Remove Overlay Link"})},
      {"a screen link", {screenLink}, layerItems},
      {"a link closing an overlay", {closesOverlay}, with({"Remove Dismiss-Overlay"})},
      {"a back link", {back}, layerItems},
      {"two links", {twoLinks}, layerItems},
      {"one of two layers fixed",
       {fixed, rect},
       {"Hover Effect", "Animation", "Remove Fixed Position (Sticky)", "Widgets"}},
      {"two widgets", {widgetA, widgetB}, with({"Refresh Widget"})},
      {"a widget and a rectangle", {widgetA, rect}, layerItems},
  };
  for (const auto& c : cases) {
    // The trace names the failing case, since all cases share one EXPECT line.
    SCOPED_TRACE(c.name);
    select(c.selection);
    EXPECT_EQ(click(), c.items);
  }

  // Popped up over the button, nothing preselected; every item reaches the button.
  select({overlayLink});
  click();
  const appkit::MenuUp* up = appkit::menuUp();
  ASSERT_TRUE(up);
  EXPECT_EQ(up->menu->title(), "More");
  EXPECT_FALSE(up->positioningItem);
  // The menu is anchored at half the button's height, so a 20-point-high button gives the point
  // (0, 10).
  EXPECT_EQ(up->location, (gfx::Point{0, button->frame().height / 2}));
  EXPECT_EQ(up->view.lock(), button);
  // Every item targets the button, so each choice runs one of the button's own action methods.
  for (const auto& item : up->menu->items()) EXPECT_EQ(item->target(), button) << item->title();
}

TEST_F(MoreMenuTest, EachItemShowsItsOwnImage) {
  select({rect});
  click();
  const appkit::MenuUp* up = appkit::menuUp();
  ASSERT_TRUE(up);
  // Each visible item for a plain rectangle is paired with the bundle image it must show.
  const std::pair<const char*, const char*> expected[] = {
      {"Hover Effect", "starlane_hover_popup_menu"},
      {"Animation", "starlane_animate_popup_menu"},
      {"Set Fixed Position (Sticky)", "starlane_fixed_popup_menu"},
      {"Widgets", "starlane_widget_popup_menu"},
      {"Show Overlay", "starlane_overlay_popup_menu"},
  };
  for (const auto& [title, image] : expected) {
    // Only enabled items are found, and the ASSERT stops the loop at the first missing one.
    auto item = appkit::enabledItemWithTitle(*up->menu, title);
    ASSERT_TRUE(item) << title;
    auto shown = item->image();
    auto drawing = TPHostAccess::imageWithName(image);
    ASSERT_TRUE(drawing) << image << " is in the bundle";
    EXPECT_EQ(shown, drawing) << title;
  }
}

TEST_F(MoreMenuTest, FixedPositionIsStoredAsTrueAndClearedByRemovingTheEntry) {
  auto second = add<sketch::MSRectangleShape>(artboard, "Second");
  // Only the second layer is fixed, yet the mixed selection is offered the Remove item.
  setTp_isFixedPosition(second, true);
  select({rect, second});
  // One fixed layer is enough for the item that clears them all.
  choose("Remove Fixed Position (Sticky)");
  EXPECT_EQ(message(), "Removed fixed position");
  for (const auto& layer : {std::shared_ptr<sketch::MSLayer>(rect), std::shared_ptr<sketch::MSLayer>(second)}) {
    EXPECT_FALSE(tp_isFixedPosition(layer));
    // Removed, not stored as false.
    EXPECT_FALSE(TPHostAccess::valueForKey(kModelPropertiesKey, layer).contains("isFixedPosition"));
  }

  // After the removal no selected layer is fixed, so the menu now offers Set again.
  choose("Set Fixed Position (Sticky)");
  EXPECT_EQ(message(), "Selection now has a fixed position");
  for (const auto& layer : {std::shared_ptr<sketch::MSLayer>(rect), std::shared_ptr<sketch::MSLayer>(second)})
    EXPECT_EQ(TPHostAccess::getZeltoModelProperty("isFixedPosition", layer), rt::Value(true));
  // The message goes after three seconds.
  ns::RunLoop::main().advance(2.9);
  EXPECT_EQ(message(), "Selection now has a fixed position");
  ns::RunLoop::main().advance(0.1);
  EXPECT_EQ(message(), "");
}

TEST_F(MoreMenuTest, SetAsHomeMovesTheMarkWithinThePageOnly) {
  // A Home mark on another page shows that the mark moves only within the page of the chosen
  // artboard.
  auto otherPage = document->documentData()->addPage("Other page");
  auto elsewhere = add<sketch::MSArtboardGroup>(otherPage, "Elsewhere");
  setTp_isAppRoot(elsewhere, true);

  select({artboard});
  choose("Set as Home");
  EXPECT_TRUE(tp_isAppRoot(artboard));
  // The messages expect the fixture artboards to be named A and B.
  EXPECT_EQ(message(), "A is now set as the Home page");

  select({other});
  choose("Set as Home");
  EXPECT_EQ(message(), "B is now set as the Home page");
  EXPECT_FALSE(tp_isAppRoot(artboard));
  EXPECT_TRUE(tp_isAppRoot(other));
  EXPECT_TRUE(tp_isAppRoot(elsewhere));

  // Reached otherwise than from the menu, a first layer that is no
  // artboard changes nothing.
  hidePopup();
  select({rect, artboard});
  // setAsHome is called directly because the menu offers no Set as Home item for a mixed
  // selection.
  button->setAsHome(nullptr);
  EXPECT_TRUE(tp_isAppRoot(other));
  EXPECT_FALSE(tp_isAppRoot(artboard));
  EXPECT_EQ(message(), "");
}

TEST_F(MoreMenuTest, SheetsComeFromTheStarlaneStoryboardOnThePanel) {
  select({rect});
  struct Case {
    const char* item;
    const char* sheet;
    bool overlayAnimation;
  };
  // The overlay link is added before the loop so that Edit Overlay Animation is offered along with
  // the other items.
  tp_addAction(rect, tpScreenLink(other->objectID(), 2, true));
  // Animation and Edit Overlay Animation open the same controller class and differ only by its
  // updateActionWebAnimation flag.
  for (const Case& c : {Case{"Hover Effect", "TPHoverController", false},
                        Case{"Animation", "TPAnimationController", false}, Case{"Widgets", "TPWidgetMarket", false},
                        Case{"Edit Overlay Animation", "TPAnimationController", true}}) {
    SCOPED_TRACE(c.item);
    choose(c.item);
    auto controller = takeSheet();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->objcClass().name(), c.sheet);
    auto animation = std::dynamic_pointer_cast<TPAnimationController>(controller);
    // For controllers that are not animation sheets, the cast yields null and the expression is
    // false, matching their cases.
    EXPECT_EQ(animation && animation->updateActionWebAnimation(), c.overlayAnimation);
  }
  // The button hands the sheets nothing: the selection is untouched.
  EXPECT_EQ(button->selectedLayers(), Layers{rect});
}

TEST_F(MoreMenuTest, OverlayItemsOpenTheOverlayAndRemoveOnlyLinkActions) {
  std::vector<long> opened;
  // The recording lambda replaces the opener, so each overlay-open request only logs its link
  // type.
  linkOverlayOpener().set([&](long type) { opened.push_back(type); });
  select({rect});
  choose("Show Overlay");
  EXPECT_EQ(opened, std::vector<long>{kLinkTypeOverlay});

  auto animation = rt::Value::dictOf({{"model_class", "TDModelActionScriptAnimation"}});
  // The actions list is replaced outright with one animation action, so it is the only action that
  // should survive the removal below.
  TPHostAccess::setZeltoModelProperty("actions", rt::Value::arrayOf({animation}), rect);
  tp_addAction(rect, tpScreenLink(other->objectID(), 2, true));
  EXPECT_EQ(click(), (Titles{"Hover Effect", "Animation", "Set Fixed Position (Sticky)", "Widgets",
                             "Edit Overlay Animation", "Remove Overlay Link"}));
  ASSERT_TRUE(appkit::chooseFromMenuUp("Remove Overlay Link"));
  // Only the link actions are gone, while the animation action checked next is kept.
  EXPECT_TRUE(tp_presentAndDismissActions(rect).empty());
  const rt::Value kept = TPHostAccess::getZeltoModelProperty("actions", rect);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.at(0)["model_class"], animation["model_class"]);
  EXPECT_EQ(message(), "");
  // Offered again from the start.
  EXPECT_EQ(click().back(), "Show Overlay");

  // A back link that closes an overlay brings the Remove Dismiss-Overlay item back, and removing
  // it leaves no present or dismiss action.
  tp_addAction(rect, tpBackLink(true));
  choose("Remove Dismiss-Overlay");
  EXPECT_TRUE(tp_presentAndDismissActions(rect).empty());
}

TEST_F(MoreMenuTest, RefreshWidgetRendersEverySelectedWidget) {
  auto widgetA = add<sketch::MSShapeGroup>(artboard, "Widget A");
  auto widgetB = add<sketch::MSShapeGroup>(artboard, "Widget B");
  for (const auto& widget : {widgetA, widgetB}) {
    widget->style()->addStylePartOfType(0);
    makeWidget(widget);
    // Each widget gets HTML to render, since Refresh Widget renders the stored snippet.
    TPHostAccess::setZeltoModelProperty("widgetSnippet", "<b>w</b>", widget);
  }
  select({widgetA, widgetB});
  choose("Refresh Widget");
  // Both render: half opaque until their pictures come.
  EXPECT_EQ(sketch::opacity(*widgetA), 0.5);
  EXPECT_EQ(sketch::opacity(*widgetB), 0.5);
  // One web view per selected widget is still in use while their pictures are pending.
  EXPECT_EQ(TPWebToImage::shared()->webviewsInUse().size(), 2u);
}

}  // namespace
}  // namespace zelto::test

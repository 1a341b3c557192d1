/*
 * Tests for the panel controller's smart-layer actions: entrance animation, hover effect, fixed
 * position, set as home, video, forms, widgets and link overlays. Each action runs through
 * performAction after act moves the run loop two seconds on and clears the recorded events and
 * section calls, so only that action's effects are seen. Checks read the popup message, the
 * events, any sheet attached to the document window, menus popped up, model values written on
 * layers, and whether the panel refreshes its sections exactly two seconds later. Sheets are
 * dismissed as they are read, so the next action starts without one.
 */
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/window.h"
#include "plugin/panel/starlane_more_button.h"
#include "plugin/panel/starlane_object_button.h"
#include "plugin/host/host_views.h"
#include "plugin/host/link_overlay_entry.h"
#include "plugin/host/smart_layer_values.h"
#include "plugin/panel/panel_sheets.h"
#include "plugin/website/animation_controller.h"
#include "platform/sketch/export_host.h"
#include "plugin/website/web_to_image.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using Layers = std::vector<std::shared_ptr<sketch::MSLayer>>;

class SmartLayerActionsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The cast yields null, failing the set-up, if the shown panel is not the auto-layout
    // controller.
    panel = std::dynamic_pointer_cast<TPAutoLayoutPanelController>(shownPanel());
    ASSERT_TRUE(panel);
  }
  void act(const char* action, const rt::ObjectPtr& sender = nullptr) {
    ns::RunLoop::main().advance(2.0);  // past the refreshes earlier actions asked for
    posts.clear();
    sectionCalls().clear();
    // Fails when the controller does not respond to the named action.
    ASSERT_TRUE(panel->performAction(action, sender)) << action;
  }
  static std::string message() {
    auto popup = shownPopup();
    // A popup taken out of its superview counts as gone, so this reads "" once a hint has expired.
    return popup && popup->superview() ? popup->text() : "";
  }
  // Whether the panel handed its sections the selection again 2 s on.
  static bool refreshedAfterTwoSeconds() {
    // A sheet's end gives the document window the key back, which refreshes
    // the panel at once; the delayed refresh is the one asked about.
    ns::RunLoop::main().runUntilIdle();
    sectionCalls().clear();
    // Sections handed the selection before 1.9 s are not the delayed refresh, so that answers no;
    // the last 0.1 s then reaches exactly two seconds.
    ns::RunLoop::main().advance(1.9);
    if (!sectionCalls().empty()) return false;
    ns::RunLoop::main().advance(0.1);
    return !sectionCalls().empty();
  }
  std::string sheetShown() const {
    auto sheet = document->window()->attachedSheet();
    auto controller = sheet ? sheet->contentViewController() : nullptr;
    if (!controller) return "";
    // The class name is returned for comparison, and the controller is dismissed so later checks
    // find no sheet.
    std::string name = controller->objcClass().name();
    controller->dismissController(nullptr);
    return name;
  }

  std::shared_ptr<TPAutoLayoutPanelController> panel;
};

TEST_F(SmartLayerActionsTest, WithNothingSelectedTheToolsAskForASelectionForThreeSeconds) {
  struct Case {
    const char* action;
    const char* event;  // empty: none
    const char* message;
  };
  const Case cases[] = {
      {"addAnimation:", "Prototype.Smart-layers.Entrance-animation", "Please select layers to add an entrance animation"},
      {"showHoverEffectController:", "Prototype.Smart-layers.Hover-effect", "Please select layers to add hover effect"},
      {"showFixedPositionMenu:", "", "Please select layers to set fixed position"},
      {"fixPosition:", "Prototype.Smart-layers.Fixed-position.enable", "Please select layers to set fixed position"},
      {"unfixPosition:", "Prototype.Smart-layers.Fixed-position.disable", "Please select layers to set fixed position"},
      {"clickedVideo:", "Prototype.Smart-layers.Video.Pressed", "Please select a layer to create a video"},
      {"clickedForms:", "Prototype.Smart-layers.Forms.Pressed", "Please select a layer to create a form"},
  };
  select({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    writes.clear();
    // Every case passes the video button as sender; the message depends only on the action.
    act(c.action, panel->outlets().starlaneVideoButton);
    EXPECT_EQ(message(), c.message);
    // An empty event string stands for no event at all.
    EXPECT_EQ(events(), *c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{});
    EXPECT_EQ(sheetShown(), "");
    EXPECT_FALSE(appkit::menuUp());
    EXPECT_TRUE(writes.empty());
    // A hint alone asks for no delayed refresh.
    EXPECT_FALSE(refreshedAfterTwoSeconds());
    ns::RunLoop::main().advance(1.0);  // three seconds in all
    EXPECT_EQ(message(), "");
  }
  // A widget may be made for the whole page.
  act("clickedWidgets:", panel->outlets().starlaneWidgetButton);
  EXPECT_EQ(message(), "");
  EXPECT_EQ(sheetShown(), "TPWidgetMarket");
}

TEST_F(SmartLayerActionsTest, TheFixedPositionMenuSetsOrClearsTheMarkOnTheWholeSelection) {
  auto fixed = add<sketch::MSRectangleShape>(artboard, "Fixed");
  auto loose = add<sketch::MSRectangleShape>(artboard, "Loose");
  // One marked layer and one unmarked make the mixed selection the menu is offered first.
  setTp_isFixedPosition(fixed, true);
  select({fixed, loose});
  const auto& button = panel->outlets().fixedButton;
  struct Step {
    const char* item;
    const char* message;
    bool fixedAfter;
  };
  // A mixed selection is offered the mark; then every layer holds it.
  for (const Step& s : {Step{"Set Fixed Position (Sticky)", "Selection now has a fixed position", true},
                        Step{"Remove Fixed Position (Sticky)", "Removed fixed position", false}}) {
    SCOPED_TRACE(s.item);
    act("showFixedPositionMenu:", button);
    EXPECT_EQ(events(), std::vector<std::string>{"Prototype.Smart-layers.Fixed-position.Pressed"});
    const appkit::MenuUp* up = appkit::menuUp();
    ASSERT_TRUE(up);
    EXPECT_EQ(up->menu->title(), "Fixed Position");
    ASSERT_EQ(up->menu->numberOfItems(), 1);
    EXPECT_EQ(up->menu->itemAtIndex(0)->title(), s.item);
    EXPECT_FALSE(up->positioningItem);
    // The menu pops up at the left edge, halfway up the button, with no item positioned under the
    // pointer.
    EXPECT_EQ(up->location, (gfx::Point{0, button->frame().height / 2}));
    EXPECT_EQ(up->view.lock(), button);
    posts.clear();
    ASSERT_TRUE(appkit::chooseFromMenuUp(s.item));
    EXPECT_EQ(message(), s.message);
    EXPECT_EQ(tp_isFixedPosition(fixed), s.fixedAfter);
    EXPECT_EQ(tp_isFixedPosition(loose), s.fixedAfter);
    EXPECT_TRUE(refreshedAfterTwoSeconds());
    // The button lights exactly while the selection holds the mark.
    EXPECT_EQ(button->isHighlighted(), s.fixedAfter);
  }
  // Cleared means removed, not stored as false.
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("isFixedPosition", fixed).isNull());
}

TEST_F(SmartLayerActionsTest, SetAsHomeLeavesOnlyTheChosenArtboardMarked) {
  auto b = page->artboards().at(1);
  setTp_isAppRoot(artboard, true);
  auto group = add<sketch::MSLayerGroup>(artboard, "Group");
  select({group});
  // A group is not an artboard, so the home mark stays where it was, with no message and no
  // refresh.
  act("setAsHome:");
  EXPECT_TRUE(tp_isAppRoot(artboard));
  EXPECT_EQ(message(), "");
  EXPECT_FALSE(refreshedAfterTwoSeconds());

  select({b});
  // Marking B records the event, moves the single home mark from the first artboard to B and asks
  // for a refresh.
  act("setAsHome:");
  EXPECT_EQ(events(), std::vector<std::string>{"Prototype.Flow.Set-as-home"});
  EXPECT_FALSE(tp_isAppRoot(artboard));
  EXPECT_TRUE(tp_isAppRoot(b));
  EXPECT_EQ(message(), "B is now set as the Home page");
  EXPECT_TRUE(refreshedAfterTwoSeconds());
}

TEST_F(SmartLayerActionsTest, SheetsOpenFromTheCurrentWindowsPanel) {
  select({box});
  struct Case {
    const char* action;
    const char* sheet;
    bool overlayAnimation;
  };
  // Each action opens its sheet over the current window; editOverlay reuses the animation
  // controller in overlay mode.
  for (const Case& c : {Case{"addAnimation:", "TPAnimationController", false},
                        Case{"showHoverEffectController:", "TPHoverController", false},
                        Case{"widgetMarket:", "TPWidgetMarket", false}, Case{"showWidgetMenu:", "TPWidgetMarket", false},
                        Case{"editOverlay:", "TPAnimationController", true}}) {
    SCOPED_TRACE(c.action);
    act(c.action);
    auto sheet = document->window()->attachedSheet();
    ASSERT_TRUE(sheet);
    auto animation = std::dynamic_pointer_cast<TPAnimationController>(sheet->contentViewController());
    // Only the overlay case puts the animation controller into updating a web animation, and the
    // title follows that mode.
    EXPECT_EQ(animation && animation->updateActionWebAnimation(), c.overlayAnimation);
    if (animation) EXPECT_EQ(animation->title(), c.overlayAnimation ? "Overlay Animation" : "Entrance Animation");
    EXPECT_EQ(sheetShown(), c.sheet);
    EXPECT_TRUE(refreshedAfterTwoSeconds());
  }
}

TEST_F(SmartLayerActionsTest, ObjectButtonsOverlaysAndWidgetsReachTheirTools) {
  auto video = add<sketch::MSRectangleShape>(artboard, "Video");
  auto widget = add<sketch::MSShapeGroup>(artboard, "Widget");
  widget->style()->addStylePartOfType(0);
  // The view-type key marks one layer as a video and the other as a widget.
  TPHostAccess::setValue("TDModelVideoView", kViewTypeKey, video);
  TPHostAccess::setValue("TDModelWidget", kViewTypeKey, widget);
  TPHostAccess::setZeltoModelProperty("widgetSnippet", "<b>w</b>", widget);
  const auto& videoButton = panel->outlets().starlaneVideoButton;

  select({video});
  // A lone video layer gets the Edit menu rather than a sheet.
  act("clickedVideo:", videoButton);
  ASSERT_FALSE(appkit::waitedMenus().empty());
  EXPECT_EQ(appkit::waitedMenus().back().menu->title(), "Edit");
  select({video, box});
  // Video plus another layer opens the URL entry sheet instead.
  act("clickedVideo:", videoButton);
  EXPECT_EQ(sheetShown(), "TPVideoURLEntryController");
  act("clickedForms:", panel->outlets().starlaneFormsButton);
  EXPECT_EQ(appkit::waitedMenus().back().menu->title(), "Create");

  select({widget, box});
  // The mixed selection is not all widgets, yet refreshWidget still renders the widget in it.
  EXPECT_FALSE(panel->selectionAreWidgets());
  act("refreshWidget:");
  // The widget renders: half opaque until its picture comes.
  EXPECT_EQ(sketch::opacity(*widget), 0.5);
  EXPECT_EQ(TPWebToImage::shared()->webviewsInUse().size(), 1u);
  // Rendering a widget asks for no delayed refresh.
  EXPECT_FALSE(refreshedAfterTwoSeconds());

  std::vector<long> overlayTypes;
  // Records the link type the overlay opener is called with instead of opening anything.
  linkOverlayOpener().set([&](long type) { overlayTypes.push_back(type); });
  act("createOverlay:");
  EXPECT_EQ(overlayTypes, std::vector<long>{kLinkTypeOverlay});

  // Only the link actions of the first selected layer go.
  auto present = rt::Value::dictOf({{"model_class", "TDModelActionPresentScreen"}});
  auto submit = rt::Value::dictOf({{"model_class", "TDModelSubmitAction"}});
  auto other = rt::Value::dictOf({{"model_class", "TDModelActionScriptAnimation"}});
  TPHostAccess::setZeltoModelProperty("actions", rt::Value::arrayOf({present, other, submit}), box);
  TPHostAccess::setZeltoModelProperty("actions", rt::Value::arrayOf({present}), widget);
  select({box, widget});
  // Only the box, as the first selected layer, loses its present-screen and submit actions; the
  // widget keeps its own.
  act("removeOverlay:");
  // The kept action is stored back as the model writes it.
  ASSERT_EQ(TPHostAccess::getZeltoModelProperty("actions", box).size(), 1u);
  EXPECT_EQ(TPHostAccess::getZeltoModelProperty("actions", box).at(0)["model_class"], other["model_class"]);
  EXPECT_EQ(TPHostAccess::getZeltoModelProperty("actions", widget), rt::Value::arrayOf({present}));
}

TEST_F(SmartLayerActionsTest, SelectionQueries) {
  auto group = add<sketch::MSLayerGroup>(artboard, "Group");
  struct Case {
    const char* name;
    Layers selection;
    bool containsArtboard, singleArtboard, singleGroup;
  };
  // The artboard case counts as a single group as well.
  const Case cases[] = {
      {"nothing", {}, false, false, false},
      {"one artboard", {artboard}, true, true, true},  // the host's artboards are groups
      {"an artboard and a layer", {artboard, box}, true, false, false},
      {"one group", {group}, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.selection);
    EXPECT_EQ(panel->selectionContainsArtboard(), c.containsArtboard);
    EXPECT_EQ(panel->selectionIsSingleArtboard(), c.singleArtboard);
    EXPECT_EQ(panel->selectionIsSingleGroup(), c.singleGroup);
    // None of these layers carries the fixed-position mark.
    EXPECT_FALSE(panel->selectionHasFixedPosition());
  }
}

}  // namespace
}  // namespace zelto::test

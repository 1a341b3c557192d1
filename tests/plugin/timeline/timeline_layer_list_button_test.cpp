/*
 * Tests for the timeline button that a layer list cell carries when its layer has a timeline type,
 * or, for a symbol instance, when its master has one. The fixture stores the type as a model
 * property, reloads or selects through the document, then reads the button back from the column 0
 * view of the layer's row. Placement and selection are checked at each update: a reload, or a
 * direct call to the cell's isNodeLocked hook. Menus go through the shared popup helpers, and
 * editor opens are captured in editorOpens instead of showing anything.
 */
#include "platform/appkit/image.h"
#include "platform/appkit/menu_popup.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/layer_list.h"
#include "platform/sketch/user_actions.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/panel/interactions_editor_entry.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/timeline/timeline_layer_list_button.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

class TimelineLayerListButton : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    // The host version is set before the plugin starts; 52 is in the range whose artboard rows sit
    // two points lower, as the case table further down shows.
    tp_sketchVersion = 52;
    TPSketch::start();
    list = std::make_shared<sketch::MSLayerList>(document);
    // Each open is recorded with its layer and mode, so tests can tell which menu item reached the
    // editor: 0 for Edit Animation, 1 for Edit Interaction.
    setInteractionsEditorOpener([this](const std::shared_ptr<sketch::MSLayer>& layer, long mode) {
      editorOpens.push_back({layer, mode});
    });
  }
  void TearDown() override {
    // The opener captures this fixture, so it is cleared before the base teardown, and any menu a
    // test left up is closed.
    setInteractionsEditorOpener(nullptr);
    appkit::closeMenuUp();
    StoredValuesTest::TearDown();
  }

  static void setType(const std::shared_ptr<sketch::MSLayer>& layer, const char* type) {
    // A null type stores an empty value, which is how the tests take a timeline away.
    TPHostAccess::setZeltoModelProperty("timelineType", type ? rt::Value(type) : rt::Value(), layer);
  }
  std::shared_ptr<sketch::MSLayerGroup> groupOfType(const char* type) {
    auto group = add<sketch::MSLayerGroup>(artboard, "Group");
    setType(group, type);
    return group;
  }
  std::shared_ptr<sketch::MSSymbolInstance> instanceOfType(const char* type) {
    // The type goes on the master, placed on the page away from the artboard; the instance on the
    // artboard is tied to it only by symbol ID.
    auto master = add<sketch::MSSymbolMaster>(page, "Master", {500, 500, 100, 100});
    setType(master, type);
    auto instance = add<sketch::MSSymbolInstance>(artboard, "Instance");
    instance->setSymbolID(master->symbolID());
    return instance;
  }
  void select(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
    sketch::UserActions(document).selectLayers(layers);
    // The main run loop is drained so that selection changes reach the list before the test looks
    // at its buttons.
    ns::RunLoop::main().runUntilIdle();
  }

  std::shared_ptr<sketch::MSLayerListCellView> cellOf(const std::shared_ptr<sketch::MSLayer>& layer) {
    auto row = list->rowForLayer(layer);
    // A layer with no row gives a null cell, and buttonOf passes that null on to getButtonForCell.
    return row ? row->viewAtColumn(0).as<sketch::MSLayerListCellView>() : nullptr;
  }
  std::shared_ptr<TPTimelineLayerListButton> buttonOf(const std::shared_ptr<sketch::MSLayer>& layer) {
    return TPTimelineLayerListButton::getButtonForCell(cellOf(layer));
  }
  // Buttons sitting in the cell, whether the cell holds them or not.
  static int buttonsIn(const appkit::NSView& cell) {
    int count = 0;
    // Counting subviews, rather than asking getButtonForCell, also catches a second or stale
    // button left in the cell.
    for (const auto& view : cell.subviews()) count += std::dynamic_pointer_cast<TPTimelineLayerListButton>(view) ? 1 : 0;
    return count;
  }
  static std::vector<std::string> titlesOf(const appkit::NSMenu& menu) {
    std::vector<std::string> titles;
    for (const auto& item : menu.items()) titles.push_back(item->title());
    return titles;
  }
  static std::shared_ptr<appkit::NSImage> icon(const char* name) { return TPHostAccess::imageWithName(name); }

  // One call to the interactions editor opener: the layer it was asked to edit and the mode number
  // it was given.
  struct EditorOpen {
    std::shared_ptr<sketch::MSLayer> layer;
    long mode;
  };
  std::shared_ptr<sketch::MSLayerList> list;
  std::vector<EditorOpen> editorOpens;
};

TEST_F(TimelineLayerListButton, ARowGetsAButtonAtTheRightEdgeOnceItsGroupHasATimeline) {
  auto group = groupOfType(nullptr);
  list->reload();
  EXPECT_FALSE(buttonOf(group));
  EXPECT_EQ(buttonsIn(*cellOf(group)), 0);

  setType(group, "component");
  list->reload();
  auto cell = cellOf(group);
  auto button = buttonOf(group);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->superview(), cell);
  EXPECT_EQ(buttonsIn(*cell), 1);
  // The button is 14 by 24, flush with the right end of the list width, at y 0 for a group row.
  EXPECT_EQ(button->frame(), (gfx::Rect{sketch::kLayerListWidth - 14, 0, 14, 24}));
  EXPECT_EQ(button->image(), icon("timeline_layer_list_icon"));
  EXPECT_EQ(button->timelineType(), "component");
  EXPECT_EQ(button->relatedLayer(), group);
  EXPECT_EQ(button->title(), "");
  EXPECT_FALSE(button->isBordered());

  // The same cell keeps its one button through refreshes.
  list->reload();
  EXPECT_EQ(buttonOf(group), button);
  EXPECT_EQ(buttonsIn(*cell), 1);

  // Losing the type by another path shows at the next refresh.
  setType(group, nullptr);
  EXPECT_EQ(button->superview(), cell);
  // isNodeLocked is the host hook that updates the cell; only at this call does the button leave
  // the cell and the lookup by cell fail.
  cell->isNodeLocked();
  EXPECT_FALSE(buttonOf(group));
  EXPECT_FALSE(button->superview());
}

TEST_F(TimelineLayerListButton, ArtboardRowsOnHost52AndLaterPlaceTheButtonTwoPointsLower) {
  auto group = groupOfType("animation");
  auto instance = instanceOfType("animation");
  auto master = instance->symbolMaster();
  setType(artboard, "component");
  struct Case {
    const char* name;
    float version;
    std::shared_ptr<sketch::MSLayer> layer;
    double y;
  };
  // Only artboard-like rows, the artboard itself and a symbol master, move to y 2, and only from
  // host 52 on; groups and instances stay at 0.
  const Case cases[] = {
      {"artboard, host 52", 52, artboard, 2},   {"artboard, host 60", 60, artboard, 2},
      {"artboard, host 51", 51, artboard, 0},   {"group, host 52", 52, group, 0},
      {"instance, host 52", 52, instance, 0},   {"symbol master, host 52", 52, master, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The version is changed before the reload, so that the reload lays the button out under it.
    tp_sketchVersion = c.version;
    list->reload();
    auto button = buttonOf(c.layer);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), (gfx::Rect{sketch::kLayerListWidth - 14, c.y, 14, 24}));
  }
}

TEST_F(TimelineLayerListButton, ASelectedRowShowsTheSelectedIconAndMovesOnePointLeftOnTheNextUpdate) {
  auto group = groupOfType("component");
  list->reload();
  auto cell = cellOf(group);
  auto button = buttonOf(group);
  ASSERT_TRUE(button);
  // The x of an unselected button, from the frame checked in the first test.
  const double right = sketch::kLayerListWidth - 14;
  // Each hook call is one update: the host asks the cell on its own too.
  select({group});
  // The first update after selecting switches the flag and the icon but leaves x alone; the one
  // point shift only comes at the next call.
  cell->isNodeLocked();
  EXPECT_TRUE(button->selected());
  EXPECT_EQ(button->image(), icon("timeline_layer_list_icon_selected"));
  EXPECT_EQ(button->frame().x, right);
  cell->isNodeLocked();
  EXPECT_EQ(button->frame().x, right - 1);

  select({});
  cell->isNodeLocked();
  EXPECT_FALSE(button->selected());
  EXPECT_EQ(button->image(), icon("timeline_layer_list_icon"));
  EXPECT_EQ(button->frame().x, right - 1);  // it was still selected at this update
  cell->isNodeLocked();
  EXPECT_EQ(button->frame().x, right);

  // A reload asks the row and then the cell: a selected row ends one left.
  select({group});
  // Already selected, the reload's row pass and cell pass count as two updates, so the button
  // lands at right - 1 without a separate hook call.
  list->reload();
  EXPECT_EQ(buttonOf(group), button);
  EXPECT_EQ(button->frame().x, right - 1);
}

TEST_F(TimelineLayerListButton, AnInstanceOfAnAnimatedMasterOffersItsAnimationAndRemovingClearsTheMaster) {
  auto instance = instanceOfType("animation");
  auto master = instance->symbolMaster();
  TPHostAccess::setZeltoModelProperty("states", rt::Value::arrayOf({rt::Value::dictOf()}), master);
  list->reload();
  auto button = buttonOf(instance);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->relatedLayer(), instance);  // as the list shows it

  // A click pops the Timeline Settings menu from the button itself, positioned on its first item
  // at point 0, 30.
  button->performClick(nullptr);
  const auto* up = appkit::menuUp();
  ASSERT_TRUE(up);
  EXPECT_EQ(up->menu->title(), "Timeline Settings");
  EXPECT_EQ(titlesOf(*up->menu), (std::vector<std::string>{"Edit Animation", "Remove Animation"}));
  EXPECT_EQ(up->positioningItem, up->menu->itemAtIndex(0));
  EXPECT_EQ(up->location, (gfx::Point{0, 30}));
  EXPECT_EQ(up->view.lock(), button);

  ASSERT_TRUE(appkit::chooseFromMenuUp("Edit Animation"));
  ASSERT_EQ(editorOpens.size(), 1u);
  EXPECT_EQ(editorOpens[0].layer, instance);
  EXPECT_EQ(editorOpens[0].mode, 0);

  button->performClick(nullptr);
  // Removing the animation clears the type on the master, not the instance, and the button leaves
  // its cell at once, with no hook call.
  ASSERT_TRUE(appkit::chooseFromMenuUp("Remove Animation"));
  EXPECT_FALSE(tp_timelineType(master));
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("timelineType", master).isNull());
  EXPECT_FALSE(button->superview());
  EXPECT_FALSE(buttonOf(instance));
}

TEST_F(TimelineLayerListButton, RemoveInteractionTakesTheButtonAwayAtOnceAndThePanelHeaderOffersCreate) {
  auto group = groupOfType("component");
  TPPanelController::showPanelForCurrentWindow();
  auto panel = TPPanelController::panelForCurrentWindow();
  ASSERT_TRUE(panel);
  const auto& header = panel->outlets().interactionHeader;
  select({group});
  // With a typed group selected, the panel header shows its edit button; the end of the test
  // checks that it switches to create.
  ASSERT_FALSE(header->editButton()->isHidden());
  list->reload();
  auto button = buttonOf(group);
  ASSERT_TRUE(button);
  // menuForLayer can be asked directly, without popping anything up.
  auto menu = button->menuForLayer(group);
  ASSERT_TRUE(menu);
  EXPECT_EQ(titlesOf(*menu), (std::vector<std::string>{"Edit Interaction", "Remove Interaction"}));

  button->performClick(nullptr);
  ASSERT_TRUE(appkit::chooseFromMenuUp("Edit Interaction"));
  ASSERT_EQ(editorOpens.size(), 1u);
  EXPECT_EQ(editorOpens[0].mode, 1);

  // The panel is shown again before the removal whose effect on its header is checked below.
  TPPanelController::showPanelForCurrentWindow();
  button->performClick(nullptr);
  ASSERT_TRUE(appkit::chooseFromMenuUp("Remove Interaction"));
  EXPECT_FALSE(button->superview());
  EXPECT_FALSE(buttonOf(group));
  // Unlike a type lost by another path, removing through the menu empties the cell at once, even
  // by a subview count.
  EXPECT_EQ(buttonsIn(*cellOf(group)), 0);
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("timelineType", group).isNull());
  EXPECT_TRUE(header->editButton()->isHidden());
  EXPECT_FALSE(header->createButton()->isHidden());
}

TEST_F(TimelineLayerListButton, WithoutATimelineThereIsNoMenuAndWithoutALayerRemovingStillTakesTheButtonAway) {
  auto group = groupOfType("component");
  list->reload();
  auto button = buttonOf(group);
  ASSERT_TRUE(button);
  setType(group, nullptr);
  // Once the type is gone there is no menu, and a click puts nothing up.
  EXPECT_FALSE(button->menuForLayer(group));
  button->performClick(nullptr);
  EXPECT_FALSE(appkit::menuUp());
  // Without a type a button shows no image.
  button->setTimelineType(std::nullopt);
  EXPECT_FALSE(button->imageForState());

  // A layer deleted under its button, past undoing: removing still takes
  // the button away.
  auto cell = cellOf(group);
  // Taking the layer out of its parent, clearing undo and dropping the test's own pointer together
  // leave relatedLayer empty, as the next check shows.
  group->removeFromParent();
  document->undoManager()->removeAllActions();
  group.reset();
  EXPECT_FALSE(button->relatedLayer());
  // With no related layer there is no type to clear, yet the removal still detaches the button,
  // and the cell no longer finds it.
  button->removeTimelineAnimation(nullptr);
  EXPECT_FALSE(button->superview());
  EXPECT_FALSE(TPTimelineLayerListButton::getButtonForCell(cell));
}

TEST_F(TimelineLayerListButton, AReusedCellFollowsItsNewLayer) {
  auto plain = groupOfType(nullptr);
  auto component = groupOfType("component");
  list->reload();
  auto cell = cellOf(component);
  ASSERT_TRUE(buttonOf(component));
  // The component goes; its row and cell now show the next layer down,
  // or nothing.
  component->removeFromParent();
  list->reload();
  // After the reload, the cell that held the component's button has none, and the plain group gets
  // none either.
  EXPECT_EQ(buttonsIn(*cell), 0);
  EXPECT_FALSE(TPTimelineLayerListButton::getButtonForCell(cell));
  EXPECT_FALSE(buttonOf(plain));
}

}  // namespace
}  // namespace zelto::test

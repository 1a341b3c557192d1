/*
 * Tests the panel's interaction header, whose pop-up chooses between Interaction and Animation
 * timelines for the selected layer. A layer's kind is stored in its timelineType model property,
 * on the layer itself or on the symbol master of a selected instance. Selection updates set the
 * header's mode and show either edit and trash or create. Switching to the other kind asks through
 * an alert whose answers are scripted through ScriptedResponder. The editor opener is replaced, so
 * the modes it is opened in are recorded in editorModes.
 */
#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/panel/interactions_editor_entry.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

// A link action put on every group, so tests can check that removing a timeline keeps other
// actions.
const rt::Value kPanelTimelineHeaderLink = rt::Value::dictOf({{"model_class", "TDModelActionPresentScreen"}});

class PanelTimelineHeader : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The responder is reset before and after each test, so scripted answers and recorded alerts
    // never carry from one test to the next.
    appkit::ScriptedResponder::shared().reset();
    // The editor is never opened here; each request's mode is appended to editorModes.
    setInteractionsEditorOpener(
        [this](const std::shared_ptr<sketch::MSLayer>&, long mode) { editorModes.push_back(mode); });
    panel = std::static_pointer_cast<TPAutoLayoutPanelController>(shownPanel());
    header = panel->outlets().interactionHeader;
  }
  void TearDown() override {
    // Cleared before the fixture is torn down, because the callback captures this.
    setInteractionsEditorOpener(nullptr);
    appkit::ScriptedResponder::shared().reset();
    PanelTest::TearDown();
  }

  // A group carrying a timeline type (none for a plain group) and a link.
  std::shared_ptr<sketch::MSLayerGroup> groupOfType(const char* type, const std::string& name = "Group") {
    // A null type leaves timelineType unset, which makes a plain group.
    auto group = add<sketch::MSLayerGroup>(artboard, name);
    if (type) TPHostAccess::setZeltoModelProperty("timelineType", type, group);
    TPHostAccess::setZeltoModelProperty("actions", rt::Value::arrayOf({kPanelTimelineHeaderLink}), group);
    return group;
  }
  // An instance of a new master carrying the type.
  std::shared_ptr<sketch::MSSymbolInstance> instanceOfType(const char* type) {
    // The master goes on the page, not the artboard; the instance on the artboard refers to it by
    // symbol ID.
    auto master = add<sketch::MSSymbolMaster>(page, "Master", {500, 500, 100, 100});
    TPHostAccess::setZeltoModelProperty("timelineType", type, master);
    auto instance = add<sketch::MSSymbolInstance>(artboard, "Instance");
    instance->setSymbolID(master->symbolID());
    return instance;
  }
  static rt::Value storedType(const std::shared_ptr<sketch::MSLayer>& layer) {
    return TPHostAccess::getZeltoModelProperty("timelineType", layer);
  }

  // The user picks a pop-up item; the sheet's answer comes on a later turn.
  void chooseItem(long index) {
    // Sending the action is what triggers the mode change and any alert.
    header->modeButton()->selectItemAtIndexAndSendAction(index);
    ns::RunLoop::main().runUntilIdle();
  }
  bool showsEdit() const {
    // Edit shown means edit and trash visible and create hidden.
    return !header->editButton()->isHidden() && !header->trashButton()->isHidden() &&
           header->createButton()->isHidden();
  }
  bool showsCreate() const {
    // Create shown also requires the create button to be enabled.
    return header->editButton()->isHidden() && header->trashButton()->isHidden() &&
           !header->createButton()->isHidden() && header->createButton()->isEnabled();
  }
  static std::vector<appkit::AlertRecord> alerts() { return appkit::ScriptedResponder::shared().alerts(); }

  std::shared_ptr<TPAutoLayoutPanelController> panel;
  std::shared_ptr<TPPanelAnimationHeader> header;
  std::vector<long> editorModes;
};

TEST_F(PanelTimelineHeader, ModeAndPopUpItemsMapOneWayEachWithTwoForAnyOtherMode) {
  EXPECT_EQ(header->modeButton()->itemTitles(), (std::vector<std::string>{"Interaction", "Animation"}));
  struct Case {
    long mode;
    long item;
    long readBack;
  };
  // Mode 0 maps to item 1 and mode 1 to item 0. Any other mode, such as 2 or -1, selects item 0
  // and reads back as 1. With no item selected, the mode also reads back as 1.
  for (const Case& c : {Case{0, 1, 0}, Case{1, 0, 1}, Case{2, 0, 1}, Case{-1, 0, 1}}) {
    header->setMode(c.mode);
    EXPECT_EQ(header->modeButton()->indexOfSelectedItem(), c.item) << c.mode;
    EXPECT_EQ(header->mode(), c.readBack) << c.mode;
  }
  header->modeButton()->selectItemAtIndex(-1);
  EXPECT_EQ(header->mode(), 1);
}

TEST_F(PanelTimelineHeader, EverySelectionUpdateSetsButtonsAndModeFromTheFirstLayersType) {
  auto component = groupOfType("component", "Component");
  auto animation = groupOfType("animation", "Animation");
  auto plain = groupOfType(nullptr, "Plain");
  auto animatedInstance = instanceOfType("animation");
  auto text = artboard->layers().at(0);
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<sketch::MSLayer>> selection;
    bool edit;
    long mode;
  };
  // Components read as mode 1 and animations as 0, and an instance takes its master's type. With
  // two layers the first decides the mode, and in these cases edit shows only for a single typed
  // layer.
  const Case cases[] = {
      {"a component", {component}, true, 1},
      {"an animation", {animation}, true, 0},
      {"a plain group", {plain}, false, 1},
      {"an instance of an animated master", {animatedInstance}, true, 0},
      {"an animation and another layer", {animation, plain}, false, 0},
      {"a text layer", {text}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    header->setMode(c.mode == 0 ? 1 : 0);  // the update must move it
    select(c.selection);
    EXPECT_EQ(showsEdit(), c.edit);
    EXPECT_EQ(showsCreate(), !c.edit);
    EXPECT_EQ(header->mode(), c.mode);
  }
}

TEST_F(PanelTimelineHeader, ChangingTheModeOfTwoLayersOrOfAPlainGroupAsksNothing) {
  auto component = groupOfType("component", "Component");
  auto plain = groupOfType(nullptr, "Plain");
  // With two layers selected, choosing a mode raises no alert and leaves the component's type as
  // it was.
  select({component, plain});
  chooseItem(1);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(storedType(component), rt::Value("component"));

  select({plain});
  // A plain group has no timeline to lose, so choosing item 1 just sets mode 0.
  chooseItem(1);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(header->mode(), 0);
  header->createButton()->performClick(nullptr);  // opens in the chosen mode
  // Create opens the editor in the chosen mode, 0.
  EXPECT_EQ(editorModes, std::vector<long>{0});
}

TEST_F(PanelTimelineHeader, ChoosingTheOtherKindAsksAndYesRemovesTheTimelineWhileCancelKeepsIt) {
  struct Case {
    const char* name;
    const char* type;
    bool instance;
    long chosenItem;
    const char* answer;
    const char* message;
  };
  // Choosing item 0 asks the toInteraction message, and choosing item 1 asks the toAnimation
  // message.
  const char* toInteraction = "Would you like to remove all of your Animation data, in order to start as an Interaction?";
  const char* toAnimation = "Would you like to remove all of your Interaction data, in order to start as an Animation?";
  const Case cases[] = {
      {"component, animation chosen, cancelled", "component", false, 1, "Cancel", toAnimation},
      {"component, animation chosen, yes", "component", false, 1, "Yes", toAnimation},
      {"animation, component chosen, cancelled", "animation", false, 0, "Cancel", toInteraction},
      {"instance of an animated master, component chosen, yes", "animation", true, 0, "Yes", toInteraction},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no scripted answers and no recorded alerts.
    appkit::ScriptedResponder::shared().reset();
    std::shared_ptr<sketch::MSLayer> selected, holder;
    if (c.instance) {
      auto instance = instanceOfType(c.type);
      selected = instance;
      holder = instance->symbolMaster();
    } else {
      // For a group the selected layer holds the type; for an instance the master holds it.
      selected = holder = groupOfType(c.type);
    }
    select({selected});
    const long before = header->mode();
    // The answer is queued before the choice, so the alert finds it waiting.
    appkit::ScriptedResponder::shared().pushAnswer(c.answer);
    chooseItem(c.chosenItem);
    const auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].messageText, c.message);
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Yes", "Cancel"}));
    if (std::string(c.answer) == "Yes") {
      // Yes clears the stored type and leaves the header offering create.
      EXPECT_TRUE(storedType(holder).isNull());
      EXPECT_FALSE(tp_timelineType(holder));
      EXPECT_TRUE(showsCreate());
      EXPECT_EQ(header->modeButton()->indexOfSelectedItem(), c.chosenItem);  // kept for the next creation
    } else {
      EXPECT_EQ(storedType(holder), rt::Value(c.type));
      EXPECT_EQ(header->mode(), before);
      EXPECT_TRUE(showsEdit());
    }
    // Other actions stay either way.
    EXPECT_EQ(TPHostAccess::getZeltoModelProperty("actions", holder).size(), c.instance ? 0u : 1u);
  }
}

TEST_F(PanelTimelineHeader, TrashRemovesTheSelectionsTimelinesAndTheHeaderOffersCreate) {
  auto component = groupOfType("component");
  select({component});
  ASSERT_TRUE(showsEdit());
  // Trash clears the group's stored type.
  header->trashButton()->performClick(nullptr);
  EXPECT_TRUE(storedType(component).isNull());
  EXPECT_TRUE(showsCreate());

  // An instance shows its master's timeline, so the trash removes that one.
  auto instance = instanceOfType("animation");
  select({instance});
  ASSERT_TRUE(showsEdit());
  header->trashButton()->performClick(nullptr);
  EXPECT_TRUE(storedType(instance->symbolMaster()).isNull());
  EXPECT_TRUE(showsCreate());
}

TEST_F(PanelTimelineHeader, EditOpensTheEditorInTheLayersOwnMode) {
  select({groupOfType("animation")});
  // Mode 1 is set by hand, yet edit opens in mode 0, the animation layer's own mode.
  header->setMode(1);
  header->editButton()->performClick(nullptr);
  EXPECT_EQ(editorModes, std::vector<long>{0});
}

}  // namespace
}  // namespace zelto::test

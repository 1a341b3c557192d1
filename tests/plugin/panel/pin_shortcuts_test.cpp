/*
 * Tests the pin keyboard shortcuts, which arrive as kNotificationKeyboardShortCutPressed posts
 * carrying the shortcut's identifier string. The panel of the current document's window toggles
 * the matching pin on each selected layer and shows a text message in a HUD over the window. When
 * the selection cannot take the pin, it beeps and writes nothing. Tests read the HUD label, the
 * layers' constraints, the fixture's beep count and its writes record.
 */
#include "platform/appkit/hot_keys.h"
#include "platform/appkit/responder.h"
#include "platform/appkit/window.h"
#include "platform/foundation/string_object.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/view_type.h"
#include "plugin/panel/pin_panel.h"
#include "plugin/panel/pin_shortcuts.h"
#include "plugin/panel/shortcuts.h"
#include "plugin/ui/progress_hud.h"
#include "tests/plugin/layout/layout_fixture.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using S = TDModelViewConstraints;
using Layers = std::vector<std::shared_ptr<sketch::MSLayer>>;
// These identifiers are the strings posted as the notification's object.
constexpr const char* kPinToTop = "com-zeltoapp-shortcut-pin_to_top";
constexpr const char* kCenterH = "com-zeltoapp-shortcut-center_horizontally";

class PinShortcutsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    panel = shownPanel();
  }
  // Mimics the host's shortcut notification by wrapping the identifier in a string object.
  static void post(const char* key) {
    ns::NotificationCenter::defaultCenter().post(kNotificationKeyboardShortCutPressed, ns::StringObject::make(key));
  }
  // Returns an empty string while no HUD has been shown.
  std::string message() const { return panel->outlets().hud ? panel->outlets().hud->labelText() : ""; }
  static bool isOn(const std::shared_ptr<sketch::MSLayer>& layer, S::Slot slot) {
    auto set = tp_constraintsIfExist(layer);
    return set && (*set).*slot && ((*set).*slot)->enabled;
  }
  std::shared_ptr<sketch::MSLayer> layerWith(const std::vector<Member>& members) {
    auto layer = add<sketch::MSRectangleShape>(artboard, "Layer", {40, 20, 100, 40});
    setTp_constraints(layer, setOf(members));
    return layer;
  }
  std::shared_ptr<TPPanelController> panel;
};

// Each case picks a selection and a key, presses it once per entry, and after each press checks
// the HUD message and every selected layer's pin.
TEST_F(PinShortcutsTest, PinKeysTogglePinsOfTheSelectionOrRefuseWithABeep) {
  struct Press {
    const char* message;
    bool pinnedAfter;  // the selected layers that take pins
  };
  struct Case {
    const char* name;
    std::function<Layers()> selection;
    const char* key;
    S::Slot slot;
    std::vector<Press> presses;
    // A refused case must beep exactly once and leave writes empty, and an accepted one must beep
    // zero times and write.
    bool refused;
  };
  const Case cases[] = {
      {"nothing selected", [] { return Layers{}; }, kPinToTop, &S::top, {{"No layer selected", false}}, true},
      {"one artboard", [&] { return Layers{artboard}; }, kPinToTop, &S::top,
       {{"Can't pin an artboard, only layers and groups", false}}, true},
      {"a layer, twice", [&] { return Layers{layerWith({{&S::left, 0, 40}})}; }, kPinToTop, &S::top,
       {{"Pinned to top", true}, {"Unpinned from top", false}}, false},
      {"centre, twice", [&] { return Layers{layerWith({})}; }, kCenterH, &S::centerHorizontally,
       {{"Centered horinzontally", true}, {"No longer centered horinzontally", false}}, false},
      {"mixed: pins both", [&] { return Layers{layerWith({{&S::top, 0, 20}}), layerWith({})}; }, kPinToTop,
       &S::top, {{"Pinned to top", true}}, false},
      // The artboard keeps its top off, so the pin reads mixed afterwards.
      {"an artboard with a layer", [&] { return Layers{artboard, layerWith({})}; }, kPinToTop, &S::top,
       {{"Unpinned from top", true}}, false},
      {"a stack item's disabled pin", [&] {
         // Marking the group as a stack makes its item's pins disabled in the panel, yet the
         // shortcut still unpins the item's top without a beep.
         auto stack = add<sketch::MSLayerGroup>(artboard, "Stack", {0, 0, 200, 200});
         TPHostAccess::setValue("TDModelStackView", kViewTypeKey, stack);
         auto item = add<sketch::MSRectangleShape>(stack, "Item", {0, 0, 50, 50});
         setTp_constraints(item, setOf({{&S::top, 0, 0}, {&S::left, 0, 0}}));
         return Layers{item};
       }, kPinToTop, &S::top, {{"Unpinned from top", false}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The selection is built inside the loop, so each case adds fresh layers to the same artboard.
    const Layers layers = c.selection();
    select(layers);
    // Cleared after selecting, so only writes caused by the key presses are counted.
    writes.clear();
    const int beeps = appkit::beepCount();
    for (const auto& press : c.presses) {
      post(c.key);
      EXPECT_EQ(message(), press.message);
      for (const auto& layer : layers)
        EXPECT_EQ(isOn(layer, c.slot), press.pinnedAfter && layer != artboard) << layer->name();
    }
    EXPECT_EQ(appkit::beepCount() - beeps, c.refused ? 1 : 0);
    EXPECT_EQ(writes.empty(), c.refused);
  }
}

// After restoring the default bindings, a key press with control and command goes through the
// shortcut binder, and one run-loop turn delivers it to the panel. This pins top and shows a text
// HUD in the window's content view with margin 10 and y offset 250.
TEST_F(PinShortcutsTest, ARestoredShortcutPressedInTheHostShowsItsMessageOverTheWindowForTwoSeconds) {
  auto layer = layerWith({});
  select({layer});
  appkit::NSApplication::shared().activate();
  TPSettingsPanel::sharedInstance()->restoreDefaults(nullptr);
  appkit::ShortcutBinder::shared().pressKey(126, appkit::NSEventModifierFlagControl | appkit::NSEventModifierFlagCommand);
  ns::RunLoop::main().runTurn();
  EXPECT_TRUE(isOn(layer, &S::top));
  auto first = panel->outlets().hud;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->labelText(), "Pinned to top");
  EXPECT_EQ(first->superview(), document->window()->contentView());
  EXPECT_EQ(first->mode(), ProgressHUDView::Mode::Text);
  EXPECT_EQ(first->margin(), 10);
  EXPECT_EQ(first->yOffset(), 250);

  post(kPinToTop);  // a second message replaces the first at once
  auto second = panel->outlets().hud;
  // Once the fade duration passes, the first HUD has left its superview because the second press
  // replaced it.
  ns::RunLoop::main().advance(ProgressHUDView::kFadeDuration);
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(second->labelText(), "Unpinned from top");
  // The second HUD stays for two seconds and is then removed.
  ns::RunLoop::main().advance(2.0);
  EXPECT_EQ(second->superview(), nullptr);
}

// While another document is current, the first panel ignores the key and shows no HUD. After its
// window is made key again and one second passes, the same key pins the layer.
TEST_F(PinShortcutsTest, OnlyThePanelOfTheCurrentDocumentsWindowActs) {
  auto layer = layerWith({});
  select({layer});
  openDocument();  // now the current document
  post(kPinToTop);
  EXPECT_FALSE(isOn(layer, &S::top));
  EXPECT_FALSE(panel->outlets().hud);

  sketch::UserActions(document).makeWindowKey();
  ns::RunLoop::main().advance(1);  // past the bridge's memory of the current document
  post(kPinToTop);
  EXPECT_TRUE(isOn(layer, &S::top));
}

// With an empty selection, the arrange shortcut lays out the page's artboards and moves the second
// one to x 500, without showing a pin HUD. A key that belongs to another tool also shows none.
TEST_F(PinShortcutsTest, ArrangeLaysOutTheCurrentPageWithNothingSelected) {
  auto b = page->artboards().at(1);
  b->setFrame({0, 0, 200, 100});
  select({});
  post(kArrangeArtboardsShortcutKey);
  EXPECT_EQ(b->frame().origin(), (gfx::Point{500, 0}));  // after "A", 400 wide, and a gap of 100
  EXPECT_FALSE(panel->outlets().hud);
  post("com-zeltoapp-shortcut-next_screen");  // another tool's key
  EXPECT_FALSE(panel->outlets().hud);
}

}  // namespace
}  // namespace zelto::test

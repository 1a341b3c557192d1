// Every hookable host method fires when the user action that calls it
// happens, in the order the real application calls them.
#include <gtest/gtest.h>

#include <functional>

#include "platform/appkit/event.h"
#include "platform/sketch/hook_points.h"
#include "platform/sketch/user_actions.h"
#include "tests/platform/sketch/document_builder.h"

namespace {

using namespace sketch;
using zelto::test::DocumentBuilder;

// Every hook point of the stand-in: runtime class name, selector.
const std::vector<std::pair<std::string, std::string>> kHookPoints = {
    {"MSDocument", "windowDidBecomeKey:"},
    {"MSDocument", "layerPositionPossiblyChanged"},
    {"MSDocument", "undoAction:"},
    {"MSDocument", "layerSelectionMightHaveChanged"},
    {"MSDocument", "layerSelectionDidChange"},
    {"MSDocument", "toggleInspectorVisibility:"},
    {"MSDocumentData", "changeSelectionTo:"},
    {"MSLayer", "setIsVisible:"},
    {"MSLayer", "layerDidResizeFromInspector"},
    {"MSLayer", "layerDidResizeFromInspector:"},
    {"MSTextLayer", "setTextBehaviour:"},
    {"MSTextLayer", "finishEditing"},
    {"MSPage", "setCurrentArtboard:"},
    {"MSSymbolInstance", "resizeInstanceToFitSymbol:"},
    {"MSSymbolInstance", "detachByReplacingWithGroup"},
    {"MSImmutableSymbolMaster", "modifiedMasterByApplyingInstance:inDocument:"},
    {"MSImmutableSymbolMaster", "masterWithOverrides:size:allSymbols:"},
    {"MSExportStackView", "layout"},
    {"MSTogglePresentationModeAction", "hideUIForPresentationMode"},
    {"MSTogglePresentationModeAction", "leavePresentationMode"},
    {"MSInsertArtboardEventHandler", "updateInspector"},
    {"MSCreateSymbolNamingSheet", "confirm:"},
    {"MSCreateSymbolAction", "windowDidBecomeKey"},
    {"BCTableRowView", "viewAtColumn:"},
    {"BCTableCellView", "isNodeLocked"},
    {"MSPluginCommand", "setValue:forKey:onLayer:"},
    {"MSPluginCommand", "valueForKey:onLayer:"},
};

// Builds one artboard holding a rectangle and a text layer. The document only exists once finish()
// returns, so UserActions is created last.
struct Fixture {
  DocumentBuilder builder;
  std::shared_ptr<MSDocument> doc;
  std::shared_ptr<MSArtboardGroup> artboard;
  std::shared_ptr<MSLayer> rect;
  std::shared_ptr<MSTextLayer> text;
  std::unique_ptr<UserActions> user;

  Fixture() {
    artboard = builder.artboard("Home", {0, 0, 375, 667});
    rect = builder.add<MSRectangleShape>("Box", {10, 10, 100, 50}, artboard);
    text = builder.text("Title", "Hello", {10, 100, 200, 20}, artboard);
    doc = builder.finish();
    user = std::make_unique<UserActions>(doc);
  }
};

// One scripted user action. setup runs before any hook is installed, and expected lists the
// selectors whose After-hooks fired during act, in order.
struct Case {
  const char* name;
  std::function<void(Fixture&)> setup;  // not recorded
  std::function<void(Fixture&)> act;
  std::vector<std::string> expected;
};

// gtest prints a parameter that fails through this, so a failing case is shown by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Case names become test names after the sanitizer in the instantiation below.
std::vector<Case> cases() {
  auto none = [](Fixture&) {};
  return {
      {"select", none, [](Fixture& f) { f.user->selectLayers({f.rect}); },
       {"changeSelectionTo:", "layerSelectionDidChange", "layout"}},
      {"select with inspector hidden", [](Fixture& f) { f.user->toggleInspector(); },
       [](Fixture& f) { f.user->selectLayers({f.rect, f.text}); }, {"changeSelectionTo:", "layerSelectionDidChange"}},
      {"move", none, [](Fixture& f) { f.user->moveLayer(f.rect, 5, 5); }, {"layerPositionPossiblyChanged"}},
      {"resize from inspector", none, [](Fixture& f) { f.user->resizeFromInspector(f.rect, {20, 20}); },
       {"layerDidResizeFromInspector:"}},
      {"resize on a host without the argument form",
       [](Fixture&) {
         // Takes the argument form away from the class. The hook loop then skips it, and the
         // resize has to go through the argument-less selector.
         const_cast<rt::Class&>(MSLayer::staticClass()).removeInstanceSelector("layerDidResizeFromInspector:");
       },
       [](Fixture& f) { f.user->resizeFromInspector(f.rect, {20, 20}); }, {"layerDidResizeFromInspector"}},
      {"drag",
       none,
       [](Fixture& f) {
         // Each drag step fires one position change. mouseUp fires the selection check.
         f.user->mouseDown();
         f.user->mouseDrag(f.rect, 1, 0);
         f.user->mouseDrag(f.rect, 1, 0);
         f.user->mouseUp();
       },
       {"layerPositionPossiblyChanged", "layerPositionPossiblyChanged", "layerSelectionMightHaveChanged"}},
      {"finish editing text", none, [](Fixture& f) { f.user->finishEditingText(f.text, "Bye"); }, {"finishEditing"}},
      {"text behaviour", none, [](Fixture& f) { f.user->setTextBehaviour(f.text, TextBehaviour::Fixed); },
       {"setTextBehaviour:"}},
      {"undo", [](Fixture& f) { f.user->moveLayer(f.rect, 5, 5); }, [](Fixture& f) { f.user->undo(); },
       {"undoAction:"}},
      {"undo a hide", [](Fixture& f) { f.user->setLayerVisible(f.rect, false); }, [](Fixture& f) { f.user->undo(); },
       {"setIsVisible:", "undoAction:"}},
      {"hide layer", none, [](Fixture& f) { f.user->setLayerVisible(f.rect, false); }, {"setIsVisible:"}},
      {"switch artboard", none, [](Fixture& f) { f.user->switchArtboard(f.artboard); }, {"setCurrentArtboard:"}},
      {"leave artboard", none, [](Fixture& f) { f.user->switchArtboard(nullptr); }, {"setCurrentArtboard:"}},
      {"toggle inspector twice", none,
       [](Fixture& f) {
         // Both toggles are recorded, and the single layout appears only after the second one.
         f.user->toggleInspector();
         f.user->toggleInspector();
       },
       {"toggleInspectorVisibility:", "toggleInspectorVisibility:", "layout"}},
      {"presentation mode", none,
       [](Fixture& f) {
         // Entering fires hideUIForPresentationMode and leaving fires leavePresentationMode, one
         // each.
         f.user->enterPresentationMode();
         f.user->leavePresentationMode();
       },
       {"hideUIForPresentationMode", "leavePresentationMode"}},
      {"insert artboard tool", none, [](Fixture& f) { f.user->pickInsertArtboardTool(); }, {"updateInspector"}},
      {"make window key", [](Fixture&) { sketch::DocumentController::shared().newDocument(); },
       [](Fixture& f) { f.user->makeWindowKey(); }, {"windowDidBecomeKey:"}},
      {"window already key", none, [](Fixture& f) { f.user->makeWindowKey(); }, {}},
      {"create symbol", [](Fixture& f) { f.doc->documentData()->changeSelectionTo(rt::Value(f.rect)); },
       // After-hooks run when a call returns: the selection changes inside confirm:.
       [](Fixture& f) { f.user->createSymbol("Button"); }, {"windowDidBecomeKey", "changeSelectionTo:", "confirm:"}},
      {"reload layer list", none, [](Fixture& f) { f.user->reloadLayerList(); },
       {"viewAtColumn:", "isNodeLocked", "viewAtColumn:", "isNodeLocked", "viewAtColumn:", "isNodeLocked"}},
  };
}

class UserActionHooks : public zelto::test::HostTest, public ::testing::WithParamInterface<Case> {};

// Hooks are installed after setup, so setup's own calls never show up in seen.
TEST_P(UserActionHooks, FireInOrder) {
  const Case& c = GetParam();
  Fixture f;
  c.setup(f);
  std::vector<std::string> seen;
  // Every hook point must name a class the runtime knows. An unknown one fails the test at once.
  for (const auto& [cls, sel] : kHookPoints) {
    const rt::Class* found = rt::NSClassFromString(cls);
    ASSERT_NE(found, nullptr) << cls;
    if (!found->instancesRespondToSelector(sel)) continue;  // a case may take one away
    // Only the selector is recorded, not the class, so expectations list bare selectors.
    // windowDidBecomeKey and windowDidBecomeKey: still differ by their colon.
    found->hookSelector(sel, rt::HookPosition::After, [&seen, sel = sel](rt::HookInfo&) { seen.push_back(sel); });
  }
  c.act(f);
  EXPECT_EQ(seen, c.expected);
}

// Parameter names may hold only letters, digits and underscores, so "select with inspector hidden"
// becomes "select_with_inspector_hidden". The cast to unsigned char keeps isalnum defined for
// bytes above 127.
INSTANTIATE_TEST_SUITE_P(Actions, UserActionHooks, ::testing::ValuesIn(cases()), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

class HookArguments : public zelto::test::HostTest {};

TEST_F(HookArguments, HooksSeeTheReceiverArgumentsAndNewState) {
  Fixture f;
  // A second document takes key status, so makeWindowKey below makes a real change for the
  // fixture's window.
  DocumentController::shared().newDocument();
  std::vector<std::string> seen;
  MSDocument::staticClass().hookSelector("windowDidBecomeKey:", rt::HookPosition::After, [&](rt::HookInfo& info) {
    // std::to_string of a bool gives "1" or "0". "key:1:1" means the receiver is the fixture's
    // document and the argument is its window.
    seen.push_back("key:" + std::to_string(info.instance == f.doc) + ":" +
                   std::to_string(info.arguments.at(0).object() == f.doc->window()));
  });
  MSDocument::staticClass().hookSelector("toggleInspectorVisibility:", rt::HookPosition::After, [&](rt::HookInfo& info) {
    // Reads state after the call returns: one toggle from the starting state leaves the inspector
    // hidden, hence "inspector:0".
    seen.push_back("inspector:" + std::to_string(std::static_pointer_cast<MSDocument>(info.instance)->isInspectorVisible()));
  });
  MSDocumentData::staticClass().hookSelector("changeSelectionTo:", rt::HookPosition::After, [&](rt::HookInfo& info) {
    seen.push_back("selection:" + std::to_string(info.arguments.at(0).size()));
  });
  MSDocument::staticClass().hookSelector("layerPositionPossiblyChanged", rt::HookPosition::After, [&](rt::HookInfo&) {
    // Recorded while the button is held during the single drag step, so "buttons:1". After mouseUp
    // the mask is back to 0.
    seen.push_back("buttons:" + std::to_string(appkit::NSEvent::pressedMouseButtons()));
  });
  MSPage::staticClass().hookSelector("setCurrentArtboard:", rt::HookPosition::After, [&](rt::HookInfo& info) {
    // Leaving the artboard passes a null argument, giving "artboard:1".
    seen.push_back("artboard:" + std::to_string(info.arguments.at(0).isNull()));
  });

  f.user->makeWindowKey();
  f.user->toggleInspector();
  f.user->selectLayers({f.rect, f.text});
  f.user->mouseDown();
  f.user->mouseDrag(f.rect, 2, 2);
  f.user->mouseUp();
  f.user->switchArtboard(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"key:1:1", "inspector:0", "selection:2", "buttons:1", "artboard:1"}));
  EXPECT_EQ(appkit::NSEvent::pressedMouseButtons(), 0u);
  // The drag leaves the two-layer selection made before it untouched.
  EXPECT_EQ(f.doc->selectedLayers().size(), 2u);
}

TEST_F(HookArguments, InsteadHookCanSuppressAHostMethod) {
  Fixture f;
  // An Instead hook replaces the host method. With an empty body, the layer's visibility is never
  // set.
  MSLayer::staticClass().hookSelector("setIsVisible:", rt::HookPosition::Instead, [](rt::HookInfo&) {});
  f.user->setLayerVisible(f.rect, false);
  EXPECT_TRUE(f.rect->isVisible());
}

}  // namespace

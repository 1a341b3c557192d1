#include <gtest/gtest.h>

#include "platform/appkit/alert.h"
#include "platform/foundation/notification_center.h"
#include "platform/sketch/hook_points.h"
#include "platform/sketch/user_actions.h"
#include "tests/platform/sketch/document_builder.h"

namespace {

using namespace sketch;

class DocumentTest : public zelto::test::HostTest {};

TEST_F(DocumentTest, HostClassesAreFoundByNameAndAnswerTheirSelectors) {
  struct Case {
    const char* cls;
    const char* superclass;
    const char* selector;
  };
  // Each row names a class, a superclass it must descend from, and one selector its instances must
  // answer.
  const Case cases[] = {
      {"MSLayer", "NSObject", "setIsVisible:"},
      {"MSLayerGroup", "MSLayer", "insertLayer:atIndex:"},
      {"MSArtboardGroup", "MSLayerGroup", "layers"},
      {"MSSymbolMaster", "MSArtboardGroup", "symbolID"},
      {"MSSymbolInstance", "MSLayer", "detachByReplacingWithGroup"},
      {"MSShapeGroup", "MSLayerGroup", "layers"},
      {"MSRectangleShape", "MSLayer", "frame"},
      {"MSTextLayer", "MSLayer", "finishEditing"},
      {"MSPage", "MSLayerGroup", "setCurrentArtboard:"},
      {"MSImmutableSymbolMaster", "NSObject", "masterWithOverrides:size:allSymbols:"},
      {"MSDocumentData", "NSObject", "changeSelectionTo:"},
      {"MSDocument", "NSObject", "toggleInspectorVisibility:"},
      {"NSDocumentController", "NSObject", "currentDocument"},
      {"NSUndoManager", "NSObject", "beginUndoGrouping"},
      {"MSExportStackView", "NSView", "layout"},
      {"BCTableRowView", "NSView", "viewAtColumn:"},
      {"BCTableCellView", "NSView", "isNodeLocked"},
      {"MSPluginCommand", "NSObject", "setValue:forKey:onLayer:"},
      {"MSPluginBundle", "NSObject", "identifier"},
  };
  for (const auto& c : cases) {
    // Lookup succeeds only because SetUp registered the host classes.
    const rt::Class* cls = rt::NSClassFromString(c.cls);
    ASSERT_NE(cls, nullptr) << c.cls;
    // The superclass lookup is dereferenced, so every superclass in the table must also be
    // registered.
    EXPECT_TRUE(cls->isSubclassOf(*rt::NSClassFromString(c.superclass))) << c.cls;
    EXPECT_TRUE(cls->instancesRespondToSelector(c.selector)) << c.cls << " " << c.selector;
  }
  EXPECT_TRUE(std::make_shared<MSSymbolMaster>()->isKindOfClass("MSArtboardGroup"));
}

TEST_F(DocumentTest, CurrentDocumentFollowsTheKeyWindow) {
  auto& controller = DocumentController::shared();
  // No document exists yet, because TearDown reset the host after the previous test.
  EXPECT_EQ(MSDocument::currentDocument(), nullptr);
  auto a = controller.newDocument();
  auto b = controller.newDocument();
  EXPECT_EQ(controller.documents(), (std::vector<std::shared_ptr<MSDocument>>{a, b}));
  // The newest document's window becomes key, so b is current.
  EXPECT_EQ(controller.currentDocument(), b);
  UserActions(a).makeWindowKey();
  EXPECT_EQ(controller.currentDocument(), a);
  // The class selector reached through the runtime gives the same answer as the controller.
  EXPECT_EQ(rt::NSClassFromString("MSDocument")->performClassSelector("currentDocument").object(), a);

  // With no key window, the controller keeps the document that was last current, a.
  appkit::NSApplication::shared().keyWindow()->close();  // no key window: the most recent current one
  EXPECT_EQ(appkit::NSApplication::shared().keyWindow(), nullptr);
  EXPECT_EQ(controller.currentDocument(), a);
  controller.closeDocument(a);
  // Closing the current document falls back to the one still open, b.
  EXPECT_EQ(controller.currentDocument(), b);
  controller.closeDocument(b);
  EXPECT_EQ(controller.currentDocument(), nullptr);
  // Closing every document also removes every window from the application.
  EXPECT_TRUE(appkit::NSApplication::shared().windows().empty());
}

TEST_F(DocumentTest, ClosingADocumentPostsWillCloseForItsWindow) {
  auto doc = DocumentController::shared().newDocument();
  std::vector<std::string> seen;
  // A null object means the observer hears will-close for any window; the handler compares the
  // sender itself.
  ns::NotificationCenter::defaultCenter().addObserver(appkit::NSWindowWillCloseNotification, nullptr,
                                                      [&](const ns::Notification& n) {
                                                        seen.push_back(n.object == doc->window() ? "window" : "other");
                                                        // still listed while the observers run
                                                        seen.push_back(std::to_string(doc->window()->isVisible()));
                                                      });
  EXPECT_TRUE(doc->window()->isKeyWindow());
  EXPECT_EQ(doc->window()->title(), "Untitled");
  DocumentController::shared().closeDocument(doc);
  EXPECT_EQ(seen, (std::vector<std::string>{"window", "1"}));
  EXPECT_FALSE(doc->window()->isVisible());
  EXPECT_TRUE(DocumentController::shared().documents().empty());
}

TEST_F(DocumentTest, LayersKnowTheirDocumentAndAbsolutePosition) {
  zelto::test::DocumentBuilder b;
  auto artboard = b.artboard("A", {100, 200, 300, 300});
  auto group = b.add<MSLayerGroup>("G", {10, 10, 50, 50}, artboard);
  auto rect = b.add<MSRectangleShape>("R", {1, 2, 3, 4}, group);
  EXPECT_EQ(rect->document(), b.doc());
  EXPECT_EQ(rect->parentArtboard(), artboard);
  EXPECT_EQ(artboard->parentArtboard(), artboard);
  EXPECT_EQ(group->parentArtboard(), artboard);
  EXPECT_EQ(rect->parentPage(), b.page());
  // The absolute origin adds the artboard (100,200), the group (10,10) and the rect (1,2), giving
  // (111,212); the size stays 3×4.
  EXPECT_EQ(rect->absoluteRect(), (gfx::Rect{111, 212, 3, 4}));
  EXPECT_EQ(b.page()->artboards(), (std::vector<std::shared_ptr<MSArtboardGroup>>{artboard}));

  // Adding a layer that already has a parent moves it: it leaves group and is appended after
  // group, at index 1.
  artboard->addLayer(rect);  // moves
  EXPECT_TRUE(group->layers().empty());
  EXPECT_EQ(artboard->indexOfLayer(*rect), 1);
  // Adding an ancestor into its own descendant is refused, so the artboard stays on the page.
  group->addLayer(artboard);  // an ancestor: refused
  EXPECT_EQ(artboard->parentGroup(), b.page());
  rect->removeFromParent();
  EXPECT_EQ(rect->document(), nullptr);

  // A layer outliving its group belongs to no group, and no longer to the
  // document.
  auto loose = std::make_shared<MSLayerGroup>();
  auto kept = std::make_shared<MSRectangleShape>();
  loose->addLayer(kept);
  EXPECT_EQ(kept->parentGroup(), loose);
  // The child does not keep its parent alive: once the only owner of loose lets go, kept has no
  // group, no page, and an absolute rect equal to its own frame.
  loose.reset();
  EXPECT_EQ(kept->parentGroup(), nullptr);
  EXPECT_EQ(kept->parentPage(), nullptr);
  EXPECT_EQ(kept->absoluteRect(), kept->frame());
  // Attaching the layer again ties it back to the document.
  artboard->addLayer(kept);
  EXPECT_EQ(kept->document(), b.doc());
}

TEST_F(DocumentTest, SymbolsResolveDetachAndSnapshot) {
  zelto::test::DocumentBuilder b;
  auto master = b.add<MSSymbolMaster>("Button", {500, 0, 100, 40});
  b.add<MSRectangleShape>("Bg", {0, 0, 100, 40}, master);
  auto label = b.text("Label", "OK", {10, 10, 80, 20}, master);
  auto artboard = b.artboard("Home", {0, 0, 375, 667});
  auto instance = b.instance(master, {20, 20, 200, 80}, artboard);
  auto doc = b.finish();
  EXPECT_EQ(instance->symbolMaster(), master);

  // The snapshot is immutable, so renaming the master afterwards leaves its name "Button".
  auto snapshot = master->immutableModelObject();
  EXPECT_EQ(snapshot->symbolID(), master->symbolID());
  master->setName("Changed");
  EXPECT_EQ(snapshot->name(), "Button");  // immutable

  // Applying the instance gives a master sized to the instance, 200×80.
  auto modified = snapshot->modifiedMasterByApplyingInstance(rt::Value(instance), rt::Value(doc))
                      .as<MSImmutableSymbolMaster>();
  ASSERT_NE(modified, nullptr);
  EXPECT_EQ(modified->size(), (gfx::Size{200, 80}));
  // Overrides are keyed by layer objectID. Layer 1 is the label because Bg was added first, and
  // the override does not touch the live label.
  auto overridden = snapshot->masterWithOverrides(rt::Value::dictOf({{label->objectID(), "Go"}}), {50, 20}, rt::Value())
                        .as<MSImmutableSymbolMaster>();
  ASSERT_NE(overridden, nullptr);
  EXPECT_EQ(overridden->size(), (gfx::Size{50, 20}));
  EXPECT_EQ(std::dynamic_pointer_cast<MSTextLayer>(overridden->layers().at(1))->stringValue(), "Go");
  EXPECT_EQ(label->stringValue(), "OK");

  // The instance keeps its origin (20,20) and takes the snapshot's size of 100×40.
  instance->resizeInstanceToFitSymbol(rt::Value(snapshot));
  EXPECT_EQ(instance->frame(), (gfx::Rect{20, 20, 100, 40}));

  // Detaching swaps the instance for a group with the same frame and the master's name. The
  // children are copies with new IDs, and the instance leaves the tree.
  auto group = instance->detachByReplacingWithGroup().as<MSLayerGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->isKindOfClass("MSSymbolInstance"));
  EXPECT_EQ(group->frame(), (gfx::Rect{20, 20, 100, 40}));
  EXPECT_EQ(group->name(), "Button");
  EXPECT_EQ(artboard->layers(), (std::vector<std::shared_ptr<MSLayer>>{group}));
  ASSERT_EQ(group->layers().size(), 2u);
  EXPECT_NE(group->layers()[1]->objectID(), label->objectID());
  EXPECT_EQ(instance->parentGroup(), nullptr);

  // finish emptied the undo stack, so the undo works on actions recorded after finish and puts the
  // instance back.
  doc->undoManager()->undo();
  EXPECT_EQ(artboard->layers(), (std::vector<std::shared_ptr<MSLayer>>{instance}));
  // An instance with no master detaches to a null Value.
  EXPECT_TRUE(std::make_shared<MSSymbolInstance>()->detachByReplacingWithGroup().isNull());
}

TEST_F(DocumentTest, CreateSymbolReplacesTheSelectionWithAnInstance) {
  zelto::test::DocumentBuilder b;
  auto artboard = b.artboard("Home", {0, 0, 375, 667});
  auto r1 = b.add<MSRectangleShape>("R1", {10, 10, 20, 20}, artboard);
  auto r2 = b.add<MSRectangleShape>("R2", {40, 20, 20, 20}, artboard);
  auto doc = b.finish();
  UserActions user(doc);
  user.selectLayers({r1, r2});
  // The selection's bounds become the instance frame: r1 spans x 10–30, y 10–30 and r2 spans x
  // 40–60, y 20–40, giving (10,10,50,30).
  auto instance = user.createSymbol("Pair");
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->frame(), (gfx::Rect{10, 10, 50, 30}));
  auto master = instance->symbolMaster();
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->name(), "Pair");
  // Inside the master, layers sit relative to the bounds' origin, so r2 at (40,20) moves to
  // (30,10).
  EXPECT_EQ(master->layers().at(1)->frame(), (gfx::Rect{30, 10, 20, 20}));
  EXPECT_EQ(artboard->layers(), (std::vector<std::shared_ptr<MSLayer>>{instance}));
  EXPECT_EQ(doc->selectedLayers(), (std::vector<std::shared_ptr<MSLayer>>{instance}));
}

TEST_F(DocumentTest, SelectionIsWeakAndUIStateIsKept) {
  zelto::test::DocumentBuilder b;
  auto rect = b.add<MSRectangleShape>("R", {0, 0, 1, 1});
  auto doc = b.finish();
  UserActions user(doc);
  user.selectLayers({rect});
  user.selectLayers({});
  EXPECT_TRUE(doc->selectedLayers().empty());
  // Selecting through document data shows up in the document's selection just like a user
  // selection.
  doc->documentData()->changeSelectionTo(rt::Value(rect));
  EXPECT_EQ(doc->selectedLayers().size(), 1u);
  // The selection holds layers weakly: once the layer is detached and the last owning pointer is
  // released, it drops out.
  rect->removeFromParent();
  rect.reset();
  EXPECT_TRUE(doc->selectedLayers().empty());

  EXPECT_TRUE(doc->isInspectorVisible());
  user.toggleInspector();
  EXPECT_FALSE(doc->isInspectorVisible());
  user.enterPresentationMode();
  EXPECT_TRUE(doc->presentationModeAction()->isInPresentationMode());
  user.leavePresentationMode();
  EXPECT_FALSE(doc->presentationModeAction()->isInPresentationMode());
  // Toggling the inspector lays out the export stack view exactly once more.
  int layouts = doc->exportStackView()->layoutCount();
  user.toggleInspector();
  EXPECT_EQ(doc->exportStackView()->layoutCount(), layouts + 1);
  EXPECT_EQ(doc->window()->contentView()->viewWithIdentifier("exportStackView"), doc->exportStackView());
}

}  // namespace

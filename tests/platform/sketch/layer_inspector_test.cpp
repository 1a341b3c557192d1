// The host's frame fields follow the selection, and Return in one of them
// moves or sizes the selected layers as one undo step, firing the host's
// events.
#include <gtest/gtest.h>

#include "platform/appkit/control.h"
#include "platform/appkit/key_value_observing.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/sketch/layer_inspector.h"
#include "platform/sketch/undo_manager.h"
#include "platform/sketch/user_actions.h"
#include "platform/sketch/window_views.h"
#include "tests/platform/sketch/document_builder.h"

namespace {

using namespace sketch;
using zelto::test::DocumentBuilder;

class LayerInspectorTest : public zelto::test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    artboard = builder.artboard("Screen", {0, 0, 375, 600});
    box = builder.add("Box", {16, 20, 343, 40}, artboard);
    // finish() is called before the inspector is looked up. ASSERT_TRUE ends the test here if the
    // document has none, because every test dereferences the inspector.
    builder.finish();
    inspector = layerInspector(*builder.doc());
    ASSERT_TRUE(inspector);
  }
  // Returns the text a named frame field shows, for example "16" for the box's x.
  std::string shown(const char* name) const { return inspector->field(name)->stringValue(); }
  // Types into a field and presses Return.
  void enter(const std::shared_ptr<appkit::NSTextField>& field, const std::string& text) {
    // The field becomes first responder before anything is typed, because the text goes through
    // its currentEditor(). The insertNewline: command is the Return that commits the edit.
    builder.doc()->window()->makeFirstResponder(field);
    field->currentEditor()->insertText(text);
    field->currentEditor()->doCommandBySelector("insertNewline:");
  }
  DocumentBuilder builder;
  std::shared_ptr<MSArtboardGroup> artboard;
  std::shared_ptr<MSLayer> box;
  std::shared_ptr<MSLayerInspectorViewController> inspector;
};

TEST_F(LayerInspectorTest, TheFieldsShowTheSelectionAndEveryRewriteIsAnnounced) {
  int announced = 0;
  // The token is kept in a local so that the observation lasts for the whole test.
  auto token = std::make_shared<int>();
  appkit::addObserverForKeyPath(inspector->field("X"), "stringValue", token,
                                [&](const auto&, const auto&) { ++announced; });
  UserActions(builder.doc()).selectLayers({box});
  EXPECT_EQ(shown("X"), "16");
  EXPECT_EQ(shown("W"), "343");
  // The artboard section is shown only while an artboard is selected, and the box is not one.
  EXPECT_TRUE(inspector->artboardView()->isHidden());
  inspector->updatePositionAndSizeFields();
  // There are two announcements: one from selecting the box and one from the explicit update. X
  // still reads "16" after the update, so a rewrite is announced even when the text stays the
  // same.
  EXPECT_EQ(announced, 2);
  UserActions(builder.doc()).moveLayer(box, 4, 0);
  // Moving the box by 4 in x takes the field from 16 to 20 without any manual refresh.
  EXPECT_EQ(shown("X"), "20");
  UserActions(builder.doc()).selectLayers({artboard});
  EXPECT_FALSE(inspector->artboardView()->isHidden());
  // With the artboard selected, its own W field shows the artboard's width of 375.
  EXPECT_EQ(inspector->artboardField("W")->stringValue(), "375");
}

TEST_F(LayerInspectorTest, ReturnMovesTheLayerAsOneUndoStepAndFiresTheHostEvent) {
  UserActions(builder.doc()).selectLayers({box});
  int moved = 0;
  MSDocument::staticClass().hookSelector("layerPositionPossiblyChanged", rt::HookPosition::After,
                                         [&](rt::HookInfo&) { ++moved; });
  // A move made while the event runs joins the host's own step.
  MSDocument::staticClass().hookSelector("layerPositionPossiblyChanged", rt::HookPosition::After,
                                         [&](rt::HookInfo&) { box->setHeight(50); });
  // Typing 40 into X fires the event once. The second hook sets the height to 50 while the event
  // runs.
  enter(inspector->field("X"), "40");
  EXPECT_EQ(box->frame().x, 40);
  EXPECT_EQ(moved, 1);
  // One undo returns the whole frame to {16, 20, 343, 40}, height 40 included, so the hook's
  // resize belongs to the same step as the move.
  builder.doc()->undoManager()->undo();
  EXPECT_EQ(box->frame(), (gfx::Rect{16, 20, 343, 40}));
}

TEST_F(LayerInspectorTest, ReturnInASizeFieldResizesFromTheInspector) {
  UserActions(builder.doc()).selectLayers({box});
  int resized = 0;
  MSLayer::staticClass().hookSelector("layerDidResizeFromInspector:", rt::HookPosition::After,
                                      [&](rt::HookInfo&) { ++resized; });
  enter(inspector->field("W"), "0");
  // A typed width of 0 comes out as 1.
  EXPECT_EQ(box->frame().width, 1);
  EXPECT_EQ(resized, 1);
  enter(inspector->field("W"), "wide");
  // Text that is not a number leaves the width where it was, at 1.
  EXPECT_EQ(box->frame().width, 1);
}

TEST_F(LayerInspectorTest, ReplacedSectionsLeaveTheWindow) {
  auto oldField = inspector->field("X");
  // Installing again builds a new inspector. The old one's fields are taken out of the window, and
  // the document then reports the new inspector, whose fields are in it.
  installLayerInspector(builder.doc());
  EXPECT_FALSE(oldField->window());
  EXPECT_NE(layerInspector(*builder.doc()), inspector);
  EXPECT_TRUE(layerInspector(*builder.doc())->field("X")->window());
}

// Each section lays out its own controls side by side, none over another
// and none past the column.
TEST_F(LayerInspectorTest, NoControlOfASectionCoversAnother) {
  for (const auto& section : {inspector->positionView(), inspector->artboardView()}) {
    const auto& views = section->subviews();
    for (std::size_t i = 0; i < views.size(); ++i) {
      EXPECT_LE(views[i]->frame().maxX(), section->bounds().width) << views[i]->identifier();
      // j starts after i so that each pair of controls is compared once. The identifiers name both
      // offenders when a pair overlaps.
      for (std::size_t j = i + 1; j < views.size(); ++j)
        EXPECT_FALSE(views[i]->frame().intersects(views[j]->frame()))
            << views[i]->identifier() << " and " << views[j]->identifier();
    }
  }
}

}  // namespace

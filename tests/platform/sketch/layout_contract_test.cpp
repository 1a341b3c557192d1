// What the layout engine relies on the host for: fitting groups, text
// measure, the proportion lock, frame shorthands, selection and copies.
#include <gtest/gtest.h>

#include "platform/sketch/document_file.h"
#include "platform/sketch/plugin_context.h"
#include "tests/platform/sketch/document_builder.h"

namespace {

using namespace sketch;
using zelto::test::DocumentBuilder;

// The fixture has no members; each test builds its own document.
class LayoutContractTest : public zelto::test::HostTest {};

TEST_F(LayoutContractTest, FittingAGroupKeepsItsLayersOnTheCanvas) {
  DocumentBuilder b;
  auto artboard = b.artboard("A", {100, 100, 400, 400});
  auto group = b.add<MSLayerGroup>("G", {10, 10, 200, 200}, artboard);
  auto one = b.add("one", {20, 30, 40, 50}, group);
  auto two = b.add("two", {100, 5, 10, 10}, group);
  gfx::Rect oneOnCanvas = one->absoluteRect(), twoOnCanvas = two->absoluteRect();

  group->resizeToFitChildrenWithOption(0);
  EXPECT_EQ(group->frame(), gfx::Rect(30, 15, 90, 75));
  EXPECT_EQ(one->absoluteRect(), oneOnCanvas);
  EXPECT_EQ(two->absoluteRect(), twoOnCanvas);
  // The children span x 20–110 and y 5–80 in group space. The group therefore moves by (20, 5) to
  // (30, 15) and shrinks to 90 × 75. Each child's frame shifts back by (20, 5), one to (0, 25), so
  // both stay where they were on the canvas.
  EXPECT_EQ(one->frame(), gfx::Rect(0, 25, 40, 50));

  // Artboards keep their frame when fitted by option, but fit on request.
  artboard->fixGeometryWithOptions(0);
  artboard->resizeToFitChildrenWithOption(0);
  EXPECT_EQ(artboard->frame(), gfx::Rect(100, 100, 400, 400));
  artboard->resizeToFitChildren();
  // Fitting the artboard around the group at (30, 15), 90 × 75, puts it at (100 + 30, 100 + 15) =
  // (130, 115).
  EXPECT_EQ(artboard->frame(), gfx::Rect(130, 115, 90, 75));
  EXPECT_EQ(one->absoluteRect(), oneOnCanvas);

  auto empty = b.add<MSLayerGroup>("E", {1, 2, 3, 4}, artboard);
  // A group with no layers keeps its frame when fitted.
  empty->resizeToFitChildren();
  EXPECT_EQ(empty->frame(), gfx::Rect(1, 2, 3, 4));
}

TEST_F(LayoutContractTest, TextIsMeasuredByCharactersAndLines) {
  struct Case {
    std::string text;
    double fixedWidth;
    gfx::Size size;
  } cases[] = {
      {"Hello", 0, {35, 17}},
      {"ab\ncdef", 0, {28, 34}},
      {"", 0, {1, 17}},
      {"héllo", 0, {35, 17}},      // code points, not bytes
      {"abcdefghij", 28, {28, 51}},  // 4 per line: 3 lines
      {"ab", 3, {3, 34}},            // at least one per line
  };
  // Sizes are 7 per code point across the longest line by 17 per line. For example, "ab\ncdef"
  // measures 4 × 7 = 28 by 2 × 17 = 34. An empty string still gets width 1.
  for (const auto& c : cases) EXPECT_EQ(MSTextLayer::measure(c.text, c.fixedWidth), c.size) << c.text;

  DocumentBuilder b;
  auto text = b.add<MSTextLayer>("T", {5, 6, 100, 100});
  text->setStringValue("Hi");
  EXPECT_EQ(text->frame(), gfx::Rect(5, 6, 14, 17));  // automatic width fits at once
  text->setTextBehaviour(1);
  text->setWidth(7);
  text->setStringValue("Hello");
  EXPECT_EQ(text->frame(), gfx::Rect(5, 6, 7, 17));  // fixed: nothing moves until asked
  text->adjustFrameToFit();
  // With behaviour 1 the width stays 7, so adjustFrameToFit wraps "Hello" one character per line:
  // 5 × 17 = 85 high.
  EXPECT_EQ(text->frame(), gfx::Rect(5, 6, 7, 85));
  text->setTextBehaviour(0);
  // Switching back to behaviour 0 refits the frame at once, to 35 × 17.
  EXPECT_EQ(text->frame(), gfx::Rect(5, 6, 35, 17));
}

TEST_F(LayoutContractTest, FrameShorthandsAndAbsoluteRect) {
  DocumentBuilder b;
  auto artboard = b.artboard("A", {100, 200, 400, 400});
  auto group = b.add<MSLayerGroup>("G", {10, 20, 200, 200}, artboard);
  auto layer = b.add("L", {1, 2, 3, 4}, group);
  layer->setOrigin({5, 6});
  layer->setWidth(30);
  layer->setHeight(40);
  EXPECT_EQ(layer->frame(), gfx::Rect(5, 6, 30, 40));
  layer->setSize({7, 8});
  // The artboard at (100, 200) and the group at (10, 20) add to the layer's (5, 6), giving 115 and
  // 226.
  EXPECT_EQ(layer->absoluteRect(), gfx::Rect(115, 226, 7, 8));
  layer->setAbsoluteRect({110, 220, 50, 60});
  // setAbsoluteRect subtracts the same offsets, so (110, 220) on the canvas is (0, 0) in the
  // group.
  EXPECT_EQ(layer->frame(), gfx::Rect(0, 0, 50, 60));

  b.finish();
  layer->setRect({9, 9, 9, 9});
  b.doc()->undoManager()->undo();
  // A setRect made after finish() is reversed by a single undo().
  EXPECT_EQ(layer->frame(), gfx::Rect(0, 0, 50, 60));
}

TEST_F(LayoutContractTest, LockPinsAndFillsTravelWithCopiesAndFiles) {
  DocumentBuilder b;
  auto artboard = b.artboard("A", {0, 0, 400, 400});
  auto layer = b.add<MSRectangleShape>("R", {1, 2, 3, 4}, artboard);
  layer->setConstrainProportions(true);
  layer->setHasFixedTop(true);
  layer->setHasFixedWidth(true);
  layer->style()->addStylePartOfType(0)->setColor(MSColor::colorWithRed(0.9, 0.9, 0.9, 1));
  layer->setUserInfo(rt::Value::dictOf({{"plugin", rt::Value::dictOf({{"k", 1}})}}));

  auto copy = layer->copy();
  EXPECT_NE(copy->objectID(), layer->objectID());
  EXPECT_TRUE(copy->shouldConstrainProportions());
  EXPECT_TRUE(copy->hasFixed(MSLayer::FixedTop));
  EXPECT_TRUE(copy->hasFixedWidth());
  EXPECT_FALSE(copy->hasFixedHeight());
  EXPECT_EQ(copy->userInfo(), layer->userInfo());
  ASSERT_EQ(copy->style()->fills().size(), 1u);
  // copy() gives a new objectID but keeps the proportion lock, the pins that were set (top and
  // width, not height), the userInfo and the single fill's colour.
  EXPECT_EQ(copy->style()->fills()[0]->color()->color(), (gfx::Color{0.9, 0.9, 0.9, 1}));
}

TEST_F(LayoutContractTest, SelectedMeansInTheDocumentsSelection) {
  DocumentBuilder b;
  auto artboard = b.artboard("A", {0, 0, 400, 400});
  auto layer = b.add("L", {1, 2, 3, 4}, artboard);
  EXPECT_FALSE(layer->isSelected());
  b.doc()->documentData()->changeSelectionTo(rt::Value(layer));
  EXPECT_TRUE(layer->isSelected());
  // The parent artboard is not selected, even though its child is.
  EXPECT_FALSE(artboard->isSelected());
  // A layer created on its own, in no document, reports that it is not selected.
  EXPECT_FALSE(std::make_shared<MSLayer>()->isSelected());
}

TEST_F(LayoutContractTest, TheUserInfoStampMovesWithEveryChangeWhateverThePath) {
  DocumentBuilder b;
  auto layer = b.add("Layer", {0, 0, 10, 10});
  auto other = b.add("Other", {0, 0, 10, 10});
  auto command = std::make_shared<MSPluginCommand>(
      std::make_shared<MSPluginBundle>("/nowhere", rt::Value::dictOf({{"identifier", "p"}})), "c", "C");
  EXPECT_EQ(layer->userInfoStamp(), 0u) << "never written";

  rt::Value before;
  std::uint64_t highest = 0;  // the highest stamp seen on any layer
  struct Case {
    const char* name;
    std::function<void()> act;
    bool moves;
  };
  // The cases run in order on the same layer, so each starts from what the one before left. A
  // stamp that moves must pass every stamp seen so far on either layer, not just the previous one.
  for (const auto& c : {
           Case{"the plug-in command stores a value", [&] { command->setValue(1, "k", layer); }, true},
           Case{"the same value again", [&] { command->setValue(1, "k", layer); }, false},
           Case{"removing a key that is not there", [&] { command->setValue(rt::Value(), "x", layer); }, false},
           Case{"an equal dictionary", [&] { layer->setUserInfo(layer->userInfo()); }, false},
           Case{"another layer written", [&] { command->setValue(2, "k", other); }, false},
           Case{"undone: the dictionary of before",
                [&] {
                  before = layer->userInfo();
                  command->setValue(3, "k", layer);
                  highest = std::max(highest, layer->userInfoStamp());
                  // The write of 3 gets a stamp that is counted in highest. Restoring the earlier
                  // dictionary must then get a newer stamp still, not the one that dictionary had
                  // before.
                  layer->setUserInfo(before);
                },
                true},
       }) {
    SCOPED_TRACE(c.name);
    const std::uint64_t was = layer->userInfoStamp();
    c.act();
    if (c.moves) {
      EXPECT_GT(layer->userInfoStamp(), highest) << "a stamp is never seen twice";
    } else {
      EXPECT_EQ(layer->userInfoStamp(), was);
    }
    // highest is raised after every case from both layers, so the other layer's write also raises
    // the bar.
    highest = std::max({highest, layer->userInfoStamp(), other->userInfoStamp()});
  }

  // Copies and loaded documents write the userInfo too: their layers get
  // stamps no reader has seen.
  auto copy = layer->copy();
  EXPECT_EQ(copy->userInfo(), layer->userInfo());
  EXPECT_GT(copy->userInfoStamp(), highest);
  highest = copy->userInfoStamp();
  // Encoding the document and decoding it gives a new document. Its layer with the same objectID
  // keeps the userInfo but carries a newer stamp.
  auto loaded = DocumentFile::decode(DocumentFile::encode(*b.doc()->documentData()))->layerWithID(layer->objectID());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->userInfo(), layer->userInfo());
  EXPECT_GT(loaded->userInfoStamp(), highest);
}

}  // namespace

/*
 * Tests the live label and text-input views built from text models: the font, alignment and
 * line-break tables, how the inner text field is placed, how a native frame fills in border
 * values, in-place editing of a selected label with a single write-back, and data binding. The
 * fixture hosts a label at (10, 10) and an input at (10, 200), both 200 × 100, in a 400 × 400
 * root, and makes the window key.
 */
#include "plugin/preview/text_views.h"

#include <gtest/gtest.h>

#include "live_tree_fixture.h"
#include "platform/appkit/layer.h"
#include "plugin/foundation/logging.h"

namespace zelto {

class TextViewsTest : public LiveTreeTest {
 protected:
  void SetUp() override {
    LiveTreeTest::SetUp();
    label = modelAt<TDModelLabel>("label", {10, 10, 200, 100});
    label->setText("Hello");
    input = modelAt<TDModelTextView>("input", {10, 200, 200, 100});
    r = modelAt("r", {0, 0, 400, 400}, {label, input});
    host(r);
    window->makeKeyAndOrderFront();
  }
  std::shared_ptr<TDUILabel> liveLabel() { return std::dynamic_pointer_cast<TDUILabel>(liveOf(label)); }
  std::shared_ptr<TDUITextView> liveInput() { return std::dynamic_pointer_cast<TDUITextView>(liveOf(input)); }
  std::shared_ptr<TDModelLabel> label;
  std::shared_ptr<TDModelTextView> input;
  TDModelViewPtr r;
};

TEST_F(TextViewsTest, TheBuilderMakesTextViewsAndTheTablesReadTheModel) {
  ASSERT_TRUE(liveLabel());
  ASSERT_TRUE(liveInput());
  EXPECT_FALSE(liveLabel()->canContainViews);
  EXPECT_EQ(liveInput()->textField()->maximumNumberOfLines(), 1);

  struct Size {
    const char* textSize;
    double points;
  } sizes[] = {{"0", 11}, {"", 11}, {"abc", 11}, {"24", 24}};
  // Text sizes that are zero, empty or not a number fall back to 11 points.
  for (const auto& c : sizes) {
    label->textSize = c.textSize;
    liveLabel()->updateFromModel();
    EXPECT_EQ(liveLabel()->textField()->font().pointSize, c.points) << c.textSize;
  }
  // An unknown font name falls back to the system font at the last size set, 24.
  label->font = "NoSuchFont-Regular";
  liveLabel()->updateFromModel();
  EXPECT_EQ(liveLabel()->textField()->font(), appkit::NSFont::systemFontOfSize(24));

  using A = appkit::NSTextAlignment;
  // Code 0 and any unknown code centre the text; 2 is left and 1 is right.
  std::pair<int, A> alignments[] = {{3, A::Center}, {2, A::Left}, {1, A::Right}, {0, A::Center}, {9, A::Center}};
  for (auto [code, expected] : alignments) EXPECT_EQ(TDUITextLiveView::nsAlignment(code), expected) << code;
  using L = appkit::NSLineBreakMode;
  // Both 1 and 2 wrap by character, and an unknown code such as 7 wraps by word.
  std::pair<int, L> breaks[] = {{0, L::WordWrapping},   {1, L::CharWrapping},   {2, L::CharWrapping},
                                {3, L::TruncatingHead}, {4, L::TruncatingTail}, {5, L::TruncatingMiddle},
                                {7, L::WordWrapping}};
  for (auto [code, expected] : breaks) EXPECT_EQ(TDUITextLiveView::nsLinebreak(code), expected) << code;
}

TEST_F(TextViewsTest, TheFieldIsCentredByItsMeasuredHeight) {
  label->lineHeight = 20;
  liveLabel()->updateFromModel();
  // The field is centred vertically: (100 − 20) / 2 = 40.
  EXPECT_EQ(liveLabel()->textField()->frame(), (gfx::Rect{0, 40, 200, 20}));
  label->lineHeight = 150;  // taller than the view: the whole bounds
  liveLabel()->updateFromModel();
  EXPECT_EQ(liveLabel()->textField()->frame(), (gfx::Rect{0, 0, 200, 100}));

  input->setText("x");
  input->lineHeight = 20;
  liveInput()->updateFromModel();
  EXPECT_EQ(liveInput()->textField()->frame(), (gfx::Rect{5, 40, 190, 20}));  // inset by the native frame
  input->lineHeight = 150;
  liveInput()->updateFromModel();
  // A line height taller than the view makes the field fill it, for the input too.
  EXPECT_EQ(liveInput()->textField()->frame(), (gfx::Rect{0, 0, 200, 100}));
}

TEST_F(TextViewsTest, TheNativeFrameOnlyFillsWhatTheModelLeavesAtZero) {
  // With a native background, a zero radius or border shows as 5 and 1 and nonzero model values
  // are kept; without it, zero stays zero.
  struct Case {
    bool native;
    float radius, border;
    double shownRadius, shownBorder;
  } cases[] = {{true, 0, 0, 5, 1}, {true, 8, 2, 8, 2}, {false, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    input->nativeBackground = c.native;
    input->cornersRadius = c.radius;
    input->borderWidth = c.border;
    liveInput()->updateFromModel();
    EXPECT_EQ(liveInput()->layer()->cornerRadius, c.shownRadius) << c.radius;
    EXPECT_EQ(liveInput()->layer()->borderWidth, c.shownBorder) << c.border;
  }
  auto placeholder = liveInput()->attributedPlaceHolder();
  EXPECT_EQ(placeholder->attributesAtIndex(0).foregroundColor, std::nullopt);  // empty text: no runs
  input->placeHolder = "Name";
  EXPECT_EQ(liveInput()->attributedPlaceHolder()->attributesAtIndex(0).foregroundColor,
            TDUITextView::defaultPlaceholedrColor());
}

TEST_F(TextViewsTest, AClickOnASelectedLabelEditsInPlaceAndTheEndWritesBackOnce) {
  auto view = liveLabel();
  // In the y-up window the label spans y 290 to 390 and x 10 to 210, so (100, 340) is its middle.
  const gfx::Point onLabel{100, 340};
  ASSERT_EQ(content->hitTest(onLabel), view);  // the inner field picks the label
  UpdateCounter updates(label);

  press(onLabel);  // not selected at the press: no editing
  EXPECT_FALSE(view->isFirstResponder());
  view->setSelected(true);
  ns::RunLoop::main().advance(1);
  // Once the label is selected, a press makes it first responder with an editable field, and the
  // action logger records the edit.
  press(onLabel);
  ASSERT_TRUE(view->isFirstResponder());
  EXPECT_TRUE(view->textField()->isEditable());
  auto logs = TDActionLogger::shared()->actionLogs();
  ASSERT_FALSE(logs.empty());
  EXPECT_NE(logs.back().find("-[TDUILabel editText]"), std::string::npos);

  window->makeFirstResponder(nullptr);  // an unchanged edit posts nothing
  EXPECT_EQ(updates.count, 0);
  EXPECT_FALSE(view->textField()->isEditable());

  ns::RunLoop::main().advance(1);
  press(onLabel);
  ASSERT_TRUE(view->isFirstResponder());
  // Typing goes through the window's field editor.
  auto editor = window->fieldEditor(false);
  editor->insertText("Bye");
  view->setSelected(false);  // deselecting ends the edit and commits the text
  EXPECT_FALSE(view->isFirstResponder());
  EXPECT_FALSE(view->textField()->isEditable());
  EXPECT_EQ(label->text(), "Bye");
  EXPECT_EQ(updates.count, 1);
}

TEST_F(TextViewsTest, ABoundLabelShowsTheDataAndKeepsItsModelText) {
  label->relatedDataField = "count";
  r->defaultData = rt::Value(rt::Value::Dictionary{{"count", rt::Value(3)}});
  root->updateFromModelRecursive();
  // With a data field bound, the field shows the data value while the model text stays Hello, even
  // after the view is written back.
  EXPECT_EQ(liveLabel()->textField()->stringValue(), "3");
  liveLabel()->updateModelAndPostNotification();
  EXPECT_EQ(label->text(), "Hello");

  r->defaultData = rt::Value(rt::Value::Dictionary{});
  // Without the key the data string is empty and the model text shows again.
  root->updateFromModelRecursive();
  EXPECT_EQ(liveLabel()->dataString(), std::nullopt);
  EXPECT_EQ(liveLabel()->textField()->stringValue(), "Hello");
}

}  // namespace zelto

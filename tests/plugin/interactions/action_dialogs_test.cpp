// The one-value, rotate, timing and scale sheets on the selected layers.
#include "plugin/interactions/action_dialogs.h"

#include "platform/appkit/control.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/view_controller.h"
#include "plugin/interactions/timing_dialogs.h"
#include "plugin/ui/control_utils.h"
#include "tests/plugin/interactions/sheet_fixture.h"

namespace zelto {
namespace {

// Counts model-updated posts, and separately those arriving while a sheet is still attached to the
// window. Tests expect the latter to stay 0, meaning changes are posted only after the sheet
// closes.
class SheetsTest : public SheetFixture {
 protected:
  void SetUp() override {
    SheetFixture::SetUp();
    posts = ns::NotificationCenter::defaultCenter().addObserver(
        kModelUpdatedNotification, nullptr, [this](const ns::Notification&) {
          ++postCount;
          if (window->attachedSheet()) ++postsWhileSheetUp;
        });
  }
  void TearDown() override {
    // The observer lambda captures this, so it is removed before the fixture goes away.
    ns::NotificationCenter::defaultCenter().removeObserver(posts);
    SheetFixture::TearDown();
  }
  // Types `text` into the field as the user would.
  static void type(const std::shared_ptr<appkit::NSTextField>& field, const std::string& text) {
    // Making the field first responder gives it a field editor. Selecting all before inserting
    // replaces the whole text, as typing over it would.
    field->window()->makeFirstResponder(field);
    field->currentEditor()->selectAll();
    field->currentEditor()->insertText(text);
  }
  static std::vector<std::string> texts(const std::vector<std::shared_ptr<appkit::NSTextField>>& fields) {
    std::vector<std::string> out;
    for (const auto& f : fields) out.push_back(f->stringValue());
    return out;
  }

  ns::NotificationCenter::Token posts = 0;
  int postCount = 0, postsWhileSheetUp = 0;
};

TEST_F(SheetsTest, TheRotateSheetShowsOneLayersRotationAndTakesWholeNumbers) {
  buttonIn(0)->representedModel()->rotation = 30;
  selectButtonIn(0);
  auto sheet = present<TPRotateViewController>("TPRotateViewController");
  // With one layer selected the sheet shows that layer's rotation and uses a formatter that
  // accepts only integers.
  EXPECT_EQ(sheet->textField()->stringValue(), "30");
  EXPECT_TRUE(std::dynamic_pointer_cast<OnlyIntegerValueFormatter>(sheet->textField()->formatter()));

  // The selection changes while the sheet is up, so the next sheet reads two layers and shows the
  // layout's value, 0.
  context->setSelectedViews({buttonIn(0), buttonIn(1)});
  sheet->closePressed(nullptr);
  sheet = present<TPRotateViewController>("TPRotateViewController");
  EXPECT_EQ(sheet->textField()->stringValue(), "0");  // the layout's value
  sheet->textField()->setStringValue("-45");
  sheet->performPressed(nullptr);
  for (int i : {0, 1}) {
    EXPECT_EQ(buttonIn(i)->representedModel()->rotation, -45);
    // The model keeps -45 while the view's frame rotation is 45, because the view turns with y
    // pointing up.
    EXPECT_EQ(buttonIn(i)->frameCenterRotation(), 45);  // turned as the live view shows it, y up
  }
  // Closed before the change is posted.
  EXPECT_EQ(postCount, 2);
  EXPECT_EQ(postsWhileSheetUp, 0);
}

TEST_F(SheetsTest, TimingSheetsSetEveryKeyframeOfTheActiveTransitionAfterClosing) {
  auto transition = component->addAnimationFrom(component->stateNamed("one"), component->stateNamed("two"), "click",
                                                 nullptr);
  auto keyframe = TDModel::create<TDModelAnimation>();
  auto timeline = TDModel::create<TDModelAnimationTimeline>();
  timeline->animations = {keyframe, TDModel::create<TDModelAnimation>()};
  transition->timelines = {timeline};
  context->setActiveAnimation(transition, component);
  buttonIn(0)->representedModel()->rotation = 15;
  selectButtonIn(0);

  auto duration = present<TPChangeDurationController>("TPChangeDurationController");
  // The duration sheet opens at 0.3, unrelated to the layer's rotation of 15.
  EXPECT_EQ(duration->textField()->stringValue(), "0.3");  // not the layer's rotation
  duration->textField()->setStringValue("0");
  duration->performPressed(nullptr);
  // Committing 0 leaves the keyframe at its 0.2 duration.
  EXPECT_FLOAT_EQ(keyframe->duration, 0.2f);  // 0 changes nothing
  duration = present<TPChangeDurationController>("TPChangeDurationController");
  duration->textField()->setStringValue("1.5");
  duration->performPressed(nullptr);
  auto delay = present<TPChangeDelayController>("TPChangeDelayController");
  delay->textField()->setStringValue("0.25");
  delay->performPressed(nullptr);
  // Duration and delay go to every keyframe of the active transition's timeline, not only the
  // first.
  for (const auto& k : timeline->animations) {
    EXPECT_FLOAT_EQ(k->duration, 1.5f);
    EXPECT_FLOAT_EQ(k->delay, 0.25f);
  }
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_EQ(postsWhileSheetUp, 0);
}

class ScaleSheetTest : public SheetsTest {
 protected:
  void SetUp() override {
    SheetsTest::SetUp();
    // One button framed 200 by 100 at (10, 20) is the only selection, so the sheet's numbers
    // follow from that frame.
    view = buttonIn(0);
    view->setFrame({10, 20, 200, 100});
    context->setSelectedViews({view});
    sheet = present<TPScaleViewController>("TPScaleViewController");
  }
  std::vector<std::string> fields() const {
    return texts({sheet->scaleTextField(), sheet->widthTextField(), sheet->heightTextField()});
  }
  TDUIViewPtr view;
  std::shared_ptr<TPScaleViewController> sheet;
};

TEST_F(ScaleSheetTest, OpensAtFullSizeFromTheCentre) {
  // The sheet opens at scale 100 with the layer's own size, pinned at the centre, and the preview
  // layer is at full size at its origin.
  EXPECT_EQ(fields(), (std::vector<std::string>{"100", "200", "100"}));
  EXPECT_EQ(sheet->selectedPin(), sheet->centerPin());
  EXPECT_EQ(sheet->centerPin()->state(), appkit::NSControlStateValueOn);
  EXPECT_EQ(sheet->pinDescriptionLabel()->stringValue(), "Scale from center");
  EXPECT_EQ(view->layer()->transformedFrame(), (gfx::Rect{0, 0, 200, 100}));
}

TEST_F(ScaleSheetTest, FieldsFollowTheOneTyped) {
  struct Case {
    int field;  // 0 scale, 1 width, 2 height
    const char* text;
    std::vector<std::string> shown;
    double previewWidth;
  };
  // Scale 50 gives 100 by 50. Width 151 on the 200-wide layer shows scale 76 and height 75 with a
  // 150-wide preview. Height 25 gives scale 25 and width 50. Non-numeric text zeroes both sizes
  // and the preview.
  for (const auto& c : std::vector<Case>{{0, "50", {"50", "100", "50"}, 100},
                                         {1, "151", {"76", "151", "75"}, 150},
                                         {2, "25", {"25", "50", "25"}, 50},
                                         {0, "x", {"x", "0", "0"}, 0}}) {
    auto field = std::vector{sheet->scaleTextField(), sheet->widthTextField(), sheet->heightTextField()}[c.field];
    type(field, c.text);
    EXPECT_EQ(fields(), c.shown) << c.text;
    EXPECT_DOUBLE_EQ(view->layer()->transformedFrame().width, c.previewWidth) << c.text;
    // Only the layer previews the size; the view's frame stays at its original value until commit.
    EXPECT_EQ(view->frame(), (gfx::Rect{10, 20, 200, 100})) << "only the layer is previewed";
  }
}

TEST_F(ScaleSheetTest, CancelRestoresTheFrameAndCommitScalesAboutThePin) {
  type(sheet->scaleTextField(), "50");
  // Cancel must restore both the frame and the preview layer and post nothing.
  sheet->cancelClicked(nullptr);
  EXPECT_EQ(view->frame(), (gfx::Rect{10, 20, 200, 100}));
  EXPECT_EQ(view->layer()->transformedFrame(), (gfx::Rect{0, 0, 200, 100}));
  EXPECT_EQ(postCount, 0);

  sheet = present<TPScaleViewController>("TPScaleViewController");
  auto pins = sheet->view()->subviews();
  // The bottom-right pin is the button with tag 8 that sends scaleFromPinClicked:.
  auto bottomRight = std::find_if(pins.begin(), pins.end(), [](const auto& v) {
    auto b = std::dynamic_pointer_cast<appkit::NSButton>(v);
    return b && b->tag() == 8 && b->action() == "scaleFromPinClicked:";
  });
  ASSERT_NE(bottomRight, pins.end());
  std::static_pointer_cast<appkit::NSButton>(*bottomRight)->performClick(nullptr);
  EXPECT_EQ(sheet->pinDescriptionLabel()->stringValue(), "Scale from bottom right");
  EXPECT_EQ(sheet->centerPin()->state(), appkit::NSControlStateValueOff);
  type(sheet->scaleTextField(), "50");
  sheet->performScale(nullptr);
  // Half the size, the right edge kept.
  gfx::Rect committed = view->frame();
  EXPECT_EQ(committed.width, 100);
  EXPECT_EQ(committed.height, 50);
  // The right edge stays at 10 + 200 = 210 while the width halves to 100, so x moves to 110. The
  // model width follows, and one post arrives after the sheet closes.
  EXPECT_EQ(committed.x + committed.width, 210);
  EXPECT_EQ(view->representedModel()->width, 100);
  EXPECT_EQ(postCount, 1);
  EXPECT_EQ(postsWhileSheetUp, 0);
}

TEST_F(ScaleSheetTest, AZeroSizedLayerPreviewsNothingFromItsSizeFields) {
  sheet->cancelClicked(nullptr);
  view->setFrame({10, 20, 0, 100});
  sheet = present<TPScaleViewController>("TPScaleViewController");
  // With zero width no ratio can be formed, so typing width 40 leaves scale and height at 100.
  type(sheet->widthTextField(), "40");
  EXPECT_EQ(fields(), (std::vector<std::string>{"100", "40", "100"}));
  type(sheet->heightTextField(), "50");
  // Typing height 50 then sets scale 50, and width becomes 0 × 0.5 = 0.
  EXPECT_EQ(fields(), (std::vector<std::string>{"50", "0", "50"}));
}

TEST_F(SheetsTest, NothingSelectedLeavesEverythingAsItWas) {
  auto scale = present<TPScaleViewController>("TPScaleViewController");
  // With no selection the sheet shows scale 100 and zero sizes. Performing either sheet posts
  // nothing and still closes it.
  EXPECT_EQ(texts({scale->scaleTextField(), scale->widthTextField(), scale->heightTextField()}),
            (std::vector<std::string>{"100", "0", "0"}));
  scale->performScale(nullptr);
  auto rotate = present<TPRotateViewController>("TPRotateViewController");
  rotate->performPressed(nullptr);
  EXPECT_EQ(postCount, 0);
  EXPECT_EQ(window->attachedSheet(), nullptr);
}

}  // namespace
}  // namespace zelto

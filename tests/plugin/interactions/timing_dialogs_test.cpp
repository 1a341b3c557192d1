// The duration and delay sheets: every keyframe of the transition being
// edited takes the value, each change announced in order; 0 durations,
// negative numbers and a missing transition.
#include "plugin/interactions/timing_dialogs.h"

#include "platform/appkit/text_view.h"
#include "platform/appkit/view_controller.h"
#include "plugin/model/timeline.h"
#include "tests/plugin/interactions/sheet_fixture.h"

namespace zelto {
namespace {

// Every kModelUpdatedNotification object is recorded in posted, in order of arrival. The observer
// is removed in TearDown because its callback captures this.
class TimingDialogsTest : public SheetFixture {
 protected:
  void SetUp() override {
    SheetFixture::SetUp();
    posts = ns::NotificationCenter::defaultCenter().addObserver(
        kModelUpdatedNotification, nullptr, [this](const ns::Notification& n) { posted.push_back(n.object.get()); });
  }
  void TearDown() override {
    ns::NotificationCenter::defaultCenter().removeObserver(posts);
    SheetFixture::TearDown();
  }

  // Two timelines of three keyframes each, shown in the timeline.
  void makeTransition() {
    // Timelines made by addAnimationFrom are cleared, so only the two built below exist.
    transition = component->addAnimationFrom(component->stateNamed("one"), component->stateNamed("two"), "click",
                                             nullptr);
    transition->timelines.clear();
    for (int t = 0; t < 2; ++t) {
      auto timeline = TDModel::create<TDModelAnimationTimeline>();
      for (int k = 0; k < 3; ++k) {
        auto keyframe = TDModel::create<TDModelAnimation>();
        // Delays come out as 0.1, 0.2 and 0.3 in each timeline, and every duration is 0.4, the
        // value the refusal tests expect to find untouched.
        keyframe->delay = 0.1f * float(k + 1);
        keyframe->duration = 0.4f;
        timeline->animations.push_back(keyframe);
      }
      transition->timelines.push_back(timeline);
    }
    // Made active so that the timing sheets act on this transition.
    context->setActiveAnimation(transition, component);
  }
  std::vector<std::shared_ptr<TDModelAnimation>> keyframes() const {
    std::vector<std::shared_ptr<TDModelAnimation>> out;
    for (const auto& timeline : transition->timelines)
      for (const auto& k : timeline->animations) out.push_back(k);
    return out;
  }
  // Keyframes then their timeline, timeline by timeline, the transition,
  // the component.
  std::vector<const rt::Object*> expectedPosts() const {
    std::vector<const rt::Object*> out;
    for (const auto& timeline : transition->timelines) {
      for (const auto& k : timeline->animations) out.push_back(k.get());
      out.push_back(timeline.get());
    }
    out.push_back(transition.get());
    out.push_back(component.get());
    return out;
  }
  // Confirms the sheet with `text` in its field.
  template <class T>
  void confirm(const char* identifier, const std::string& text) {
    auto sheet = present<T>(identifier);
    sheet->textField()->setStringValue(text);
    // Cleared after presenting, so posted holds only what the confirm itself announces.
    posted.clear();
    sheet->performPressed(nullptr);
    // Every confirm must close the sheet, even when the value is refused.
    EXPECT_EQ(window->attachedSheet(), nullptr) << text;
  }

  std::shared_ptr<TDModelActionScriptAnimation> transition;
  ns::NotificationCenter::Token posts = 0;
  std::vector<const rt::Object*> posted;
};

// 2.5 is written to all six keyframes, with one post per keyframe, per timeline, for the
// transition and for the component.
TEST_F(TimingDialogsTest, ADurationGoesToEveryKeyframeWithTenNotificationsInOrder) {
  makeTransition();
  confirm<TPChangeDurationController>("TPChangeDurationController", "2.5");
  for (const auto& k : keyframes()) EXPECT_FLOAT_EQ(k->duration, 2.5f);
  EXPECT_EQ(posted.size(), 10u);
  EXPECT_EQ(posted, expectedPosts());
}

// "0", an empty field, "0.0" and "abc" all leave every duration at 0.4 and post nothing, though
// the sheet still closes.
TEST_F(TimingDialogsTest, ADurationOfZeroOnlyClosesTheSheet) {
  makeTransition();
  for (const char* text : {"0", "", "0.0", "abc"}) {
    confirm<TPChangeDurationController>("TPChangeDurationController", text);
    for (const auto& k : keyframes()) EXPECT_FLOAT_EQ(k->duration, 0.4f) << text;
    EXPECT_TRUE(posted.empty()) << text;
  }
}

// A delay of 0 is written to every keyframe like 1.75 is. Durations stay 0.4, and each confirm
// posts the full ten-entry order.
TEST_F(TimingDialogsTest, ADelayOfZeroIsWrittenLikeAnyOther) {
  makeTransition();
  for (float delay : {0.0f, 1.75f}) {
    confirm<TPChangeDelayController>("TPChangeDelayController", delay == 0 ? "0" : "1.75");
    for (const auto& k : keyframes()) {
      EXPECT_FLOAT_EQ(k->delay, delay);
      EXPECT_FLOAT_EQ(k->duration, 0.4f);
    }
    EXPECT_EQ(posted, expectedPosts());
  }
}

// makeTransition is not called here, so no transition is active. Each sheet then announces the
// component alone, whatever the value.
TEST_F(TimingDialogsTest, WithoutATransitionOnlyTheComponentIsAnnounced) {
  confirm<TPChangeDurationController>("TPChangeDurationController", "1");
  EXPECT_EQ(posted, (std::vector<const rt::Object*>{component.get()}));
  confirm<TPChangeDelayController>("TPChangeDelayController", "0");
  EXPECT_EQ(posted, (std::vector<const rt::Object*>{component.get()}));
}

// A selected button's rotation of 30 shows in neither sheet. The duration sheet opens at "0.3" and
// the delay sheet at "0", each with a TPTimingValueFormatter on its field.
TEST_F(TimingDialogsTest, TheSheetsOpenWithTheirOwnValueNotASelectedViewsRotation) {
  makeTransition();
  buttonIn(0)->representedModel()->rotation = 30;
  selectButtonIn(0);
  struct Case {
    const char* identifier;
    const char* shown;
  };
  for (const auto& c : {Case{"TPChangeDurationController", "0.3"}, Case{"TPChangeDelayController", "0"}}) {
    auto sheet = present<TPTimingDialogController>(c.identifier);
    ASSERT_TRUE(sheet) << c.identifier;
    EXPECT_EQ(sheet->textField()->stringValue(), c.shown) << c.identifier;
    EXPECT_TRUE(std::dynamic_pointer_cast<TPTimingValueFormatter>(sheet->textField()->formatter())) << c.identifier;
    posted.clear();
    // Confirming both sheets as shown writes duration 0.3 and delay 0 to every keyframe, while the
    // button's rotation stays 30.
    sheet->performPressed(nullptr);  // confirmed as shown
  }
  for (const auto& k : keyframes()) {
    EXPECT_FLOAT_EQ(k->duration, 0.3f);
    EXPECT_FLOAT_EQ(k->delay, 0);
  }
  EXPECT_EQ(buttonIn(0)->representedModel()->rotation, 30);
}

// Text typed through the field editor passes the formatter. "1.25" is kept, while "-1", "1.2.3"
// and "2e3" are refused, leaving the "0" put there first.
TEST_F(TimingDialogsTest, TheFieldTakesNoNegativeNumberAndNoneReachesTheKeyframes) {
  makeTransition();
  auto sheet = present<TPChangeDelayController>("TPChangeDelayController");
  auto field = sheet->textField();
  struct Case {
    const char* typed;
    const char* shown;
  };
  for (const auto& c : {Case{"1.25", "1.25"}, Case{"-1", "0"}, Case{"1.2.3", "0"}, Case{"2e3", "0"}}) {
    // Reset for each case so a refused edit shows as "0".
    field->setStringValue("0");
    auto sheetWindow = field->window();
    ASSERT_TRUE(sheetWindow);
    ASSERT_TRUE(sheetWindow->makeFirstResponder(field));
    field->currentEditor()->selectAll();
    field->currentEditor()->insertText(c.typed);
    EXPECT_EQ(field->stringValue(), c.shown) << c.typed;
    // Giving up first responder ends the edit before the next case.
    sheetWindow->makeFirstResponder(nullptr);
  }
  // Closed without confirming, so nothing typed above reaches the keyframes.
  sheet->closePressed(nullptr);
  // Text put in around the field is refused all the same.
  for (const char* text : {"-2", "-0.5"}) {
    confirm<TPChangeDelayController>("TPChangeDelayController", text);
    confirm<TPChangeDurationController>("TPChangeDurationController", text);
    // setStringValue skips the typing path, yet -2 and -0.5 still change nothing. Delays stay at
    // their positive 0.1 to 0.3, durations stay 0.4, and nothing is posted.
    for (const auto& k : keyframes()) {
      EXPECT_GT(k->delay, 0) << text;
      EXPECT_FLOAT_EQ(k->duration, 0.4f) << text;
    }
    EXPECT_TRUE(posted.empty()) << text;
  }
}

}  // namespace
}  // namespace zelto

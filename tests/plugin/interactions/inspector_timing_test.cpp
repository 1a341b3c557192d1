// The inspector's timing and easing controls, and the loop pane.
#include "platform/appkit/event.h"
#include "plugin/model/animation_export_settings.h"
#include "tests/plugin/interactions/inspector_fixture.h"

namespace zelto {
namespace {

// Builds on InspectorFixture, whose inspector, component, context and type() are used throughout;
// the helpers here make keyframes, hand them to the inspector as its selection and read the four
// control-point fields back as text.
class InspectorTimingTest : public InspectorFixture {
 protected:
  // Keyframes that belong to the component, so their changes are the model's.
  std::vector<std::shared_ptr<TDModelAnimation>> ownKeyframes(std::vector<std::shared_ptr<TDModelAnimation>> keyframes) {
    auto transition = TDModel::create<TDModelActionScriptAnimation>();
    transition->name = "Transition";
    auto timeline = TDModel::create<TDModelAnimationTimeline>();
    timeline->setTarget("this;a");
    timeline->animations = keyframes;
    transition->timelines.push_back(timeline);
    component->actions.push_back(transition);
    // Lets queued work from the append run before the undo baseline is taken, so the baseline
    // already contains the new transition and only later edits count as undo steps.
    ns::RunLoop::main().runUntilIdle();
    context->takeUndoBaseline();
    return keyframes;
  }
  // A free-standing keyframe with the given timing and named curve; it belongs to no model unless
  // passed through ownKeyframes.
  static std::shared_ptr<TDModelAnimation> keyframe(float delay, float duration, const std::string& curve) {
    auto k = TDModel::create<TDModelAnimation>();
    k->delay = delay;
    k->duration = duration;
    k->setCurve(curve);
    return k;
  }
  // Each call wraps the keyframes in a new set object, which matters because passing the same set
  // object again is ignored (see OnlyTheSameSetObjectIsIgnored).
  void pick(std::vector<std::shared_ptr<TDModelAnimation>> keyframes) {
    inspector->setSelectedAnimations(std::make_shared<const TPAnimationSet>(std::move(keyframes)));
  }
  std::vector<std::shared_ptr<TDSuffixTextField>> points() const {
    return {inspector->animationBezierPoint1X, inspector->animationBezierPoint1Y, inspector->animationBezierPoint2X,
            inspector->animationBezierPoint2Y};
  }
  std::vector<std::string> pointTexts() const {
    std::vector<std::string> out;
    // A field in its multiple-values state reports "Multiple" instead of its string, so expected
    // vectors can mix shown numbers and mixed fields.
    for (const auto& f : points()) out.push_back(f->showMultipleValues() ? "Multiple" : f->stringValue());
    return out;
  }
  std::string curveTitle() const { return inspector->animationCurvePopupButton->titleOfSelectedItem(); }
  // Counts type-5 updates of each keyframe.
  struct Posts {
    // Registration lives from construction to destruction, so only updates posted while a Posts
    // object exists are counted; the observer captures this, so the object must stay where it was
    // made while registered.
    Posts() {
      token = ns::NotificationCenter::defaultCenter().addObserver(kModelUpdatedNotification, nullptr,
                                                                  [this](const ns::Notification& n) {
                                                                    if (std::dynamic_pointer_cast<TDModelAnimation>(n.object))
                                                                      ++count;
                                                                  });
    }
    ~Posts() { ns::NotificationCenter::defaultCenter().removeObserver(token); }
    int count = 0;
    ns::NotificationCenter::Token token;
  };
};

// Picking a keyframe first gives the fields values, so the empty pick proves they are both cleared
// and disabled; the dimmed curve view keeps showing ease-in-out control points at half opacity.
TEST_F(InspectorTimingTest, WithoutKeyframesTheGroupIsDisabledAndTheCurveDimmed) {
  pick({keyframe(0.5f, 1, "linear")});
  pick({});
  auto popup = inspector->animationCurvePopupButton;
  EXPECT_FALSE(popup->isEnabled());
  // Only the first and last control-point fields are checked here.
  for (const auto& field : {inspector->animationNameInput, inspector->animationDelayInput,
                            inspector->animationDurationInput, points()[0], points()[3]}) {
    EXPECT_FALSE(field->isEnabled()) << field->identifier();
    EXPECT_EQ(field->stringValue(), "") << field->identifier();
  }
  auto curve = inspector->bezierCurveView;
  EXPECT_FALSE(curve->enabled());
  EXPECT_DOUBLE_EQ(curve->alphaValue(), 0.5);
  EXPECT_EQ(curve->p1(), (gfx::Point{0.42, 0}));
  EXPECT_EQ(curve->p2(), (gfx::Point{0.58, 1}));
}

// Two ease-out keyframes with delays 0.1 and 0.3: only the delay field goes into multiple-values
// state, while duration and the ease-out points (0, 0, 0.58, 1) show as single values.
TEST_F(InspectorTimingTest, SharedCurveWithDifferentDelaysShowsMultipleDelayOnly) {
  pick({keyframe(0.1f, 0.5f, "ease-out"), keyframe(0.3f, 0.5f, "ease-out")});
  EXPECT_TRUE(inspector->animationCurvePopupButton->isEnabled());
  EXPECT_TRUE(inspector->animationDelayInput->showMultipleValues());
  // rfind from position 0 returning 0 means the placeholder starts with "Multiple".
  EXPECT_EQ(inspector->animationDelayInput->placeholderString().rfind("Multiple", 0), 0u);
  EXPECT_EQ(inspector->animationDurationInput->stringValue(), "0.5");
  EXPECT_EQ(curveTitle(), "ease-out");
  EXPECT_DOUBLE_EQ(inspector->bezierCurveView->alphaValue(), 1);
  EXPECT_EQ(pointTexts(), (std::vector<std::string>{"0", "0", "0.58", "1"}));
}

// ease-in, ease-out and linear differ in both x values (.42/0/0 and 1/.58/1) but agree on y1 = 0
// and y2 = 1, so only the x fields show "Multiple"; the curve title shows the "--" mark and the
// view draws the diagonal at 0.6 opacity.
TEST_F(InspectorTimingTest, MixedCurvesShowTheMarkAndTheDiagonal) {
  pick({keyframe(0, 1, "ease-in"), keyframe(0, 1, "ease-out"), keyframe(0, 1, "linear")});
  EXPECT_EQ(curveTitle(), "--");
  EXPECT_DOUBLE_EQ(inspector->bezierCurveView->alphaValue(), 0.6);
  EXPECT_EQ(inspector->bezierCurveView->p1(), (gfx::Point{0, 0}));
  EXPECT_EQ(inspector->bezierCurveView->p2(), (gfx::Point{1, 1}));
  EXPECT_EQ(pointTexts(), (std::vector<std::string>{"Multiple", "0", "Multiple", "1"}));
}

// Both stored delays are 0.24, so they count as one value even though the field rounds it to
// "0.2".
TEST_F(InspectorTimingTest, EqualStoredValuesAreOneValueWhateverTheFieldShows) {
  pick({keyframe(0.24f, 1, "linear"), keyframe(0.24f, 1, "linear")});
  EXPECT_FALSE(inspector->animationDelayInput->showMultipleValues());
  EXPECT_EQ(inspector->animationDelayInput->stringValue(), "0.2");
}

// Each case starts from a fresh ease-in keyframe; the typed points exactly matching ease-in-out
// name that curve, moving x1 by 0.01 gives "custom", and 0, 0, 1, 1 names "linear".
TEST_F(InspectorTimingTest, TypedControlPointsNameTheCurve) {
  struct Case {
    std::vector<std::string> typed;
    const char* curve;
  };
  for (const Case& c : {Case{{"0.42", "0", "0.58", "1"}, "ease-in-out"}, Case{{"0.43", "0", "0.58", "1"}, "custom"},
                        Case{{"0", "0", "1", "1"}, "linear"}}) {
    auto k = keyframe(0, 1, "ease-in");
    pick({k});
    // Each type() call ends editing of one field, so the curve is rewritten four times and the
    // last write decides its name.
    for (std::size_t i = 0; i < 4; ++i) type(points()[i], c.typed[i]);
    EXPECT_EQ(k->curve(), c.curve) << c.typed[0];
    EXPECT_EQ(curveTitle(), c.curve) << c.typed[0];
  }
}

// Typing 0.03 stores "0.03;0;1;1" while the field shows the rounded "0"; the later duration edit
// must write neither that shown 0 nor the shown "0.2" delay back, and the y2 edit replaces only
// the fourth part.
TEST_F(InspectorTimingTest, AnEditWritesOnlyTheFieldThatEndedEditing) {
  auto k = keyframe(0.24f, 1, "linear");
  pick({k});
  type(points()[0], "0.03");
  EXPECT_EQ(k->cubicBezier, "0.03;0;1;1");
  EXPECT_EQ(points()[0]->stringValue(), "0");
  type(inspector->animationDurationInput, "2");
  EXPECT_FLOAT_EQ(k->duration, 2);
  EXPECT_FLOAT_EQ(k->delay, 0.24f) << "the rounded delay is not written back";
  EXPECT_EQ(k->cubicBezier, "0.03;0;1;1") << "the rounded point is not written back";
  type(points()[3], "0.9");
  EXPECT_EQ(k->cubicBezier, "0.03;0;1;0.9");
}

// Durations 1 and 2 both become 3 while each keyframe keeps its own curve string, stored here
// without a leading zero such as ".42".
TEST_F(InspectorTimingTest, ADurationEditLeavesDifferentCurvesAlone) {
  auto in = keyframe(0, 1, "ease-in"), out = keyframe(0, 2, "ease-out");
  pick({in, out});
  type(inspector->animationDurationInput, "3");
  EXPECT_FLOAT_EQ(in->duration, 3);
  EXPECT_FLOAT_EQ(out->duration, 3);
  EXPECT_EQ(in->cubicBezier, ".42;0;1;1");
  EXPECT_EQ(out->cubicBezier, "0;0;.58;1");
  // A point typed while the others differ reaches no curve.
  type(points()[1], "0.5");
  EXPECT_EQ(in->cubicBezier, ".42;0;1;1");
}

// The keyframes are owned by the component so the popup change is a model edit; picking "linear"
// while "--" is listed must remove the mark, set both curves, retitle the popup, post one update
// per keyframe and form a single undo step.
TEST_F(InspectorTimingTest, PickingACurveAfterTheMarkRemovesIt) {
  auto own = ownKeyframes({keyframe(0, 1, "ease-in"), keyframe(0, 1, "ease-out")});
  auto in = own[0], out = own[1];
  pick({in, out});
  auto popup = inspector->animationCurvePopupButton;
  // indexOfItemWithTitle is negative when the title is absent, so this proves the mark is present
  // before the change.
  ASSERT_GE(popup->indexOfItemWithTitle("--"), 0);
  EXPECT_TRUE(test::oneEditorUndoStep(*context, [&] {
    // Made inside the step so it counts only the updates caused by the popup action.
    Posts posts;
    popup->selectItemAtIndexAndSendAction(popup->indexOfItemWithTitle("linear"));
    EXPECT_LT(popup->indexOfItemWithTitle("--"), 0);
    EXPECT_EQ(in->cubicBezier, "0;0;1;1");
    EXPECT_EQ(out->cubicBezier, "0;0;1;1");
    EXPECT_EQ(curveTitle(), "linear");
    EXPECT_EQ(posts.count, 2);
  }));
}

// Each drag callback writes point 1 (with point 2 held at 1, 1) into both keyframes right away,
// formatted with two decimals and naming the curve "custom", but nothing is posted until the drag
// ends, which then posts once per keyframe.
TEST_F(InspectorTimingTest, DraggingUpdatesContinuouslyAndPostsOnceAtTheEnd) {
  auto one = keyframe(0, 1, "linear"), two = keyframe(0.5f, 1, "linear");
  pick({one, two});
  auto curve = inspector->bezierCurveView;
  Posts posts;
  inspector->bezierCurveViewDidUpdatePoint1(*curve, {0.25, 0.1}, {1, 1});
  inspector->bezierCurveViewDidUpdatePoint1(*curve, {0.5, 0.2}, {1, 1});
  EXPECT_EQ(one->cubicBezier, "0.50;0.20;1;1");
  EXPECT_EQ(two->cubicBezier, "0.50;0.20;1;1");
  EXPECT_EQ(one->curve(), "custom");
  EXPECT_EQ(pointTexts(), (std::vector<std::string>{"0.50", "0.20", "1", "1"}));
  EXPECT_EQ(posts.count, 0);
  inspector->bezierCurveViewDidEndDragging(*curve);
  EXPECT_EQ(posts.count, 2);
  EXPECT_EQ(curve->p1(), (gfx::Point{0.5, 0.2f}));
}

// The same set object passed again is ignored even after the keyframe's delay changed to 2; a new
// set with the same keyframe refreshes the field; the vector overload also yields a set of one.
TEST_F(InspectorTimingTest, OnlyTheSameSetObjectIsIgnored) {
  auto k = keyframe(1, 1, "linear");
  auto set = std::make_shared<const TPAnimationSet>(TPAnimationSet{k});
  inspector->setSelectedAnimations(set);
  EXPECT_EQ(inspector->animationDelayInput->stringValue(), "1");
  k->delay = 2;
  inspector->setSelectedAnimations(set);
  EXPECT_EQ(inspector->animationDelayInput->stringValue(), "1");
  inspector->setSelectedAnimations(std::make_shared<const TPAnimationSet>(TPAnimationSet{k}));
  EXPECT_EQ(inspector->animationDelayInput->stringValue(), "2");
  inspector->setSelectedAnimations(std::vector<rt::ObjectPtr>{k});
  EXPECT_EQ(inspector->selectedAnimations()->size(), 1u);
}

// A stored point string of fewer than four parts is shown as the points of its named curve, with
// "custom" falling back to ease-in-out; delay and duration still refresh both when mixed and when
// alone.
TEST_F(InspectorTimingTest, ACurveOfFewerThanFourPartsShowsItsNamedCurveAndTheRestOfTheRefresh) {
  struct Case {
    const char* curve;
    const char* points;
    std::vector<std::string> shown;
  } cases[] = {
      {"linear", "0.1;0.2", {"0", "0", "1", "1"}},
      {"ease-out", "", {"0", "0", "0.58", "1"}},
      {"custom", "0.3", {"0.42", "0", "0.58", "1"}},  // no points of its own: eases in and out
  };
  for (const auto& c : cases) {
    // setCurve runs first and the point string is overwritten afterwards, so the keyframe keeps
    // its curve name while holding the short string.
    auto broken = keyframe(3, 2, c.curve);
    broken->cubicBezier = c.points;
    pick({keyframe(1, 2, "linear"), broken});
    EXPECT_TRUE(inspector->animationDelayInput->showMultipleValues()) << c.curve;
    EXPECT_EQ(inspector->animationDurationInput->stringValue(), "2") << c.curve;
    pick({broken});
    EXPECT_EQ(inspector->animationDelayInput->stringValue(), "3") << c.curve;
    EXPECT_EQ(inspector->animationDurationInput->stringValue(), "2") << c.curve;
    EXPECT_EQ(pointTexts(), c.shown) << c.curve;
    EXPECT_EQ(broken->cubicBezier, c.points) << c.curve << ": showing changes nothing";
  }
}

// Two owned keyframes both take the new delay, yet the edit must form one undo step rather than
// one per keyframe.
TEST_F(InspectorTimingTest, ATimingEditIsOneUndoStep) {
  pick(ownKeyframes({keyframe(0, 1, "linear"), keyframe(0, 2, "linear")}));
  EXPECT_TRUE(test::oneEditorUndoStep(*context, [&] { type(inspector->animationDelayInput, "0.5"); }));
}

// With no export settings, clicking the loop box creates them with fps 30, scale 100 and no
// transparency; turning it on stores loopCount 0, turning it off stores 1.
TEST_F(InspectorTimingTest, TheLoopBoxMakesSettingsWhenThereAreNone) {
  struct Case {
    bool on;
    long loopCount;
  };
  for (const Case& c : {Case{true, 0}, Case{false, 1}}) {
    component->exportSettings = nullptr;
    auto pane = inspector->generalAnimationProperties;
    pane->setContext(context);
    // The box is set to the opposite state first so the click lands on c.on.
    pane->loopWholeAnimationCheckbox->setState(c.on ? appkit::NSControlStateValueOff : appkit::NSControlStateValueOn);
    pane->loopWholeAnimationCheckbox->performClick(nullptr);
    ASSERT_TRUE(component->exportSettings);
    EXPECT_EQ(component->exportSettings->fps, 30);
    EXPECT_EQ(component->exportSettings->scale, 100);
    EXPECT_FALSE(component->exportSettings->transparency);
    EXPECT_EQ(component->exportSettings->loopCount, c.loopCount);
  }
  // A change made elsewhere shows with the next context.
  component->exportSettings->loopCount = 0;
  // The last case left loopCount 1 and the box off; the box keeps that state until setContext
  // reads the new loopCount 0.
  auto pane = inspector->generalAnimationProperties;
  EXPECT_EQ(pane->loopWholeAnimationCheckbox->state(), appkit::NSControlStateValueOff);
  pane->setContext(context);
  EXPECT_EQ(pane->loopWholeAnimationCheckbox->state(), appkit::NSControlStateValueOn);
}

}  // namespace
}  // namespace zelto

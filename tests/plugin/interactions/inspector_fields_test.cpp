// The inspector's frame, rotation and opacity fields, alignment and panes.
#include "plugin/interactions/component_actions_pane.h"
#include "tests/plugin/interactions/inspector_fixture.h"

namespace zelto {
namespace {

using InspectorFieldsTest = InspectorFixture;

// Only x is shared (10 for both), so x shows "10" and y, width and height are empty. Width 80 then
// applies to both views, keeping x 10 and each model's own y (10 and 40).
TEST_F(InspectorFieldsTest, SharedValuesShowAndAWidthKeepsEachLeftEdgeAndTop) {
  auto a = live(0, "a"), b = live(0, "b");
  select({a, b});
  EXPECT_EQ(inspector->positionXInput->stringValue(), "10");
  EXPECT_EQ(inspector->positionYInput->stringValue(), "");
  EXPECT_EQ(inspector->widthInput->stringValue(), "");
  EXPECT_EQ(inspector->heightInput->stringValue(), "");
  EXPECT_TRUE(inspector->positionXInput->isEnabled());

  type(inspector->widthInput, "80");
  for (const auto& [view, top] : {std::pair{a, 10.0}, std::pair{b, 40.0}}) {
    EXPECT_EQ(frameOf(view).x, 10);
    EXPECT_EQ(frameOf(view).width, 80);
    EXPECT_EQ(view->representedModel()->width, 80);
    EXPECT_EQ(view->representedModel()->y, top) << "no view moves vertically";
  }
  EXPECT_EQ(inspector->widthInput->stringValue(), "80");
  EXPECT_EQ(inspector->positionYInput->stringValue(), "");
}

TEST_F(InspectorFieldsTest, AHeightKeepsTheTopEdgeAndYCountsFromTheParentsTop) {
  auto a = live(0, "a");
  select({a});
  EXPECT_EQ(inspector->positionYInput->stringValue(), "10");
  // Frames count y up from the parent's bottom: a at model y 10, height 30 in a 100-high root has
  // frame y 60 and top edge 90. Height 50 moves frame y to 40, keeping the top at 90 and model y
  // at 10.
  double topEdge = frameOf(a).y + frameOf(a).height;
  type(inspector->heightInput, "50");
  EXPECT_EQ(frameOf(a).height, 50);
  EXPECT_EQ(frameOf(a).y + frameOf(a).height, topEdge);
  EXPECT_EQ(a->representedModel()->y, 10);
  EXPECT_EQ(a->representedModel()->height, 50);

  type(inspector->positionYInput, "25");
  EXPECT_EQ(a->representedModel()->y, 25);
  // Model y counts from the parent's top, so y 25 with height 50 puts the frame at 100 - 25 - 50 =
  // 25.
  EXPECT_EQ(frameOf(a).y, 100 - 25 - 50);
}

TEST_F(InspectorFieldsTest, TheShownTextIsWhatAnotherFrameFieldApplies) {
  auto a = live(0, "a");
  // A left edge of 9.97 shows as "10"; applying the width also applies that shown x text, so the
  // frame lands exactly on 10.
  setLeft(*a, 9.97);
  select({a});
  EXPECT_EQ(inspector->positionXInput->stringValue(), "10");
  type(inspector->widthInput, "50");
  EXPECT_DOUBLE_EQ(frameOf(a).x, 10);
}

TEST_F(InspectorFieldsTest, OpacityEntriesAreClampedToTheAlphaRange) {
  struct Case {
    const char* entry;
    float alpha;
  };
  // 150 clamps to 1, -20 to 0, 40 gives 0.4, and an empty entry gives full opacity rather than
  // keeping the old 0.3.
  for (const Case& c : {Case{"150", 1}, Case{"-20", 0}, Case{"40", 0.4f}, Case{"", 1}}) {
    auto a = live(0, "a");
    a->representedModel()->alpha = 0.3f;
    // live returns the same view each pass, so deselecting and reselecting makes the fields reload
    // the reset 0.3.
    select({});
    select({a});
    type(inspector->opacityInput, c.entry);
    EXPECT_FLOAT_EQ(a->representedModel()->alpha, c.alpha) << "entry \"" << c.entry << "\"";
    EXPECT_FLOAT_EQ(static_cast<float>(a->alphaValue()), c.alpha);
  }
}

TEST_F(InspectorFieldsTest, AFractionalAlphaShowsOneDecimalAndTheSliderStoresWholePercents) {
  auto a = live(0, "a");
  a->representedModel()->alpha = 0.555f;
  select({a});
  // 0.555 shows one decimal, "55.5", and the slider holds 55.5; dragging stores a whole percent,
  // so it rounds to 56, alpha 0.56.
  EXPECT_EQ(inspector->opacityInput->stringValue(), "55.5");
  EXPECT_NEAR(inspector->opacitySlider->doubleValue(), 55.5, 1e-4);
  inspector->opacitySlider->dragToValue(55.5);
  EXPECT_FLOAT_EQ(a->representedModel()->alpha, 0.56f);
  EXPECT_EQ(inspector->opacityInput->stringValue(), "56");
}

TEST_F(InspectorFieldsTest, SelectingAStateEmptiesAndDisablesButKeepsRotateXAndY) {
  auto a = live(0, "a");
  a->representedModel()->rotationX = 15;
  select({a});
  EXPECT_EQ(inspector->rotateXInput->stringValue(), "15");
  context->setSelectedViews(TDUIViewOrderedSet{});
  // With only a state selected, frame, rotation and opacity fields empty and disable and the
  // slider rests at 100, while rotate X keeps 15 and stays editable.
  context->setSelectedStateViews({states->views.at(0)});
  for (const auto& field : {inspector->positionXInput, inspector->positionYInput, inspector->widthInput,
                            inspector->heightInput, inspector->rotateInput, inspector->opacityInput}) {
    EXPECT_EQ(field->stringValue(), "") << field->identifier();
    EXPECT_FALSE(field->isEnabled()) << field->identifier();
  }
  EXPECT_EQ(inspector->opacitySlider->doubleValue(), 100);
  EXPECT_FALSE(inspector->opacitySlider->isEnabled());
  EXPECT_EQ(inspector->rotateXInput->stringValue(), "15");
  EXPECT_TRUE(inspector->rotateXInput->isEnabled());
}

TEST_F(InspectorFieldsTest, ARootOrAViewThatMayNotBeEditedDisablesTheFields) {
  // The state's root view is itself selectable but never editable here.
  select({states->views.at(0)->rootView()});
  EXPECT_FALSE(inspector->positionXInput->isEnabled());
  auto a = live(0, "a");
  a->representedModel()->selectableNotEditable = true;
  select({a});
  EXPECT_FALSE(inspector->positionXInput->isEnabled());
  a->representedModel()->selectableNotEditable = false;
  select({live(0, "b"), a});
  // With the flag cleared, a two-view selection enables the fields again.
  EXPECT_TRUE(inspector->positionXInput->isEnabled());
}

TEST_F(InspectorFieldsTest, ARotationFieldEmptyForDifferingViewsLeavesEachValue) {
  auto a = live(0, "a"), b = live(0, "b");
  a->representedModel()->rotation = 10;
  b->representedModel()->rotation = 20;
  select({a, b});
  // Differing rotations leave the field empty, and editing another field does not write that empty
  // value to either view.
  EXPECT_EQ(inspector->rotateInput->stringValue(), "");
  type(inspector->opacityInput, "50");
  EXPECT_EQ(a->representedModel()->rotation, 10);
  EXPECT_EQ(b->representedModel()->rotation, 20);
  EXPECT_FLOAT_EQ(b->representedModel()->alpha, 0.5f);

  // Emptied by the user, the shared value resets.
  a->representedModel()->rotation = 30;
  b->representedModel()->rotation = 30;
  select({b, a});
  EXPECT_EQ(inspector->rotateInput->stringValue(), "30");
  // Deleting a shared value the user sees resets both views to 0.
  type(inspector->rotateInput, "");
  EXPECT_EQ(a->representedModel()->rotation, 0);
  EXPECT_EQ(b->representedModel()->rotation, 0);
}

TEST_F(InspectorFieldsTest, AlignPutsEachViewInItsOwnParent) {
  struct Case {
    const char* action;
    gfx::Point a;  // x, and y from the parent's bottom
  };
  // a's frame is (10, 60, 50, 30) in a 200 × 100 root: right gives 200 - 50 = 150, top gives 100 -
  // 30 = 70, horizontal centre (200 - 50) / 2 = 75, vertical centre (100 - 30) / 2 = 35. Each case
  // resets the frame first.
  for (const Case& c : {Case{"alignLeft:", {0, 60}}, Case{"alignRight:", {150, 60}}, Case{"alignTop:", {10, 70}},
                        Case{"alignBottom:", {10, 0}}, Case{"alignHorizontally:", {75, 60}},
                        Case{"alignVertically:", {10, 35}}}) {
    auto a = live(0, "a");
    setFrameIgnoringRotation(*a, {10, 60, 50, 30});
    select({a});
    ASSERT_TRUE(inspector->tryToPerform(c.action, nullptr)) << c.action;
    EXPECT_EQ(frameOf(a).x, c.a.x) << c.action;
    EXPECT_EQ(frameOf(a).y, c.a.y) << c.action;
    EXPECT_EQ(a->representedModel()->x, c.a.x) << c.action;
  }
  // In state two, "c" sits inside "g", 100 wide, so aligning right puts c at 100 - 20 = 80 in g
  // and a at 150 in the root.
  auto a = live(1, "a"), inner = live(1, "g;c");
  ASSERT_TRUE(inner);
  select({a, inner});
  // Uses the button this time rather than tryToPerform, covering the button's wiring.
  inspector->alignRight->performClick(nullptr);
  EXPECT_EQ(frameOf(a).x, 150);
  EXPECT_EQ(frameOf(inner).x, 80);
  EXPECT_EQ(inner->representedModel()->x, 80);
}

// Each undo takes back one of them. (The fixture's state views are not
// rebuilt from what an undo restores: only the model is compared.)
TEST_F(InspectorFieldsTest, AnEditOrAnAlignIsOneUndoStep) {
  select({live(0, "a"), live(0, "b")});
  // Queued updates run before each snapshot so every step compares settled models.
  ns::RunLoop::main().runUntilIdle();
  const rt::Value start = test::editorModel(*context);
  type(inspector->widthInput, "70");
  ns::RunLoop::main().runUntilIdle();
  const rt::Value edited = test::editorModel(*context);
  ASSERT_NE(edited, start);
  inspector->alignBottom->performClick(nullptr);
  ns::RunLoop::main().runUntilIdle();
  ASSERT_NE(test::editorModel(*context), edited);
  // The first undo removes only the align, the second only the width edit.
  context->undoManager()->undo();
  EXPECT_EQ(test::editorModel(*context), edited);
  context->undoManager()->undo();
  EXPECT_EQ(test::editorModel(*context), start);
}

TEST_F(InspectorFieldsTest, UpdatesDuringAnUndoRestoreChangeNothing) {
  auto a = live(0, "a");
  select({a});
  a->representedModel()->alpha = 0.2f;
  // While an undo restores, the update notification is ignored and the field keeps "100" though
  // alpha is 0.2; once the flag is cleared the same notification shows "20".
  context->isApplyingUndo = true;
  a->representedModel()->postUpdateNotification();
  context->isApplyingUndo = false;
  EXPECT_EQ(inspector->opacityInput->stringValue(), "100");
  a->representedModel()->postUpdateNotification();
  EXPECT_EQ(inspector->opacityInput->stringValue(), "20");
}

TEST_F(InspectorFieldsTest, TheModesPaneShows) {
  auto pane = inspector->actionsProperties;
  ASSERT_TRUE(pane);
  EXPECT_EQ(pane->context(), context);
  EXPECT_EQ(pane->superview(), inspector->scrollView->documentView()) << "it scrolls with the rest";
  EXPECT_FALSE(pane->isHidden());
  EXPECT_TRUE(inspector->generalAnimationProperties->isHidden());

  auto keyframes = TDWindowContext::make();
  keyframes->mode = TDWindowContext::kKeyframeMode;
  // A keyframe context hides the component actions pane and shows the general animation pane; a
  // null context leaves the general pane shown.
  inspector->setContext(keyframes);
  EXPECT_EQ(pane->context(), keyframes);
  EXPECT_TRUE(pane->isHidden());
  EXPECT_FALSE(inspector->generalAnimationProperties->isHidden());
  EXPECT_EQ(inspector->generalAnimationProperties->context, keyframes);
  inspector->setContext(nullptr);
  EXPECT_FALSE(inspector->generalAnimationProperties->isHidden());
}

TEST_F(InspectorFieldsTest, HandlersLeaveBreadcrumbs) {
  select({live(0, "a")});
  inspector->distributeHorizontally->performClick(nullptr);
  type(inspector->positionXInput, "12");
  const auto& logs = TDActionLogger::shared()->actionLogs();
  // Matches any log line ending in the method name, so whatever each line begins with does not
  // matter.
  auto logged = [&](const std::string& method) {
    return std::any_of(logs.begin(), logs.end(), [&](const std::string& line) {
      return line.size() >= method.size() && line.compare(line.size() - method.size(), method.size(), method) == 0;
    });
  };
  EXPECT_TRUE(logged("-[TPInteractionsProperties distributeHorizontally:]"));
  EXPECT_TRUE(logged("-[TPInteractionsProperties frameInputUpdated]"));
}

}  // namespace
}  // namespace zelto

namespace zelto {
namespace {

TEST_F(InspectorFieldsTest, AnArrowStepWidensEverySelectedViewAtOnce) {
  auto a = live(0, "a"), b = live(0, "b");
  select({a, b});
  // The field holds 50 though b is 60 wide; an arrow step adds to the field's value and applies it
  // to every view: up gives 51, shift-up adds 10 for 61.
  inspector->widthInput->setFloatValue(50);
  ASSERT_TRUE(window->makeFirstResponder(inspector->widthInput));
  auto press = [&](appkit::NSEventModifierFlags flags) {
    window->sendEvent(*appkit::NSEvent::keyEvent(appkit::NSEventType::KeyDown, appkit::NSUpArrowFunctionKey, 0, flags));
  };
  press(0);
  EXPECT_EQ(frameOf(a).width, 51);
  EXPECT_EQ(frameOf(b).width, 51);
  press(appkit::NSEventModifierFlagShift);
  EXPECT_EQ(frameOf(a).width, 61);
  EXPECT_EQ(frameOf(b).width, 61);
  // Ends the field's editing so no field editor stays active after the test.
  window->makeFirstResponder(nullptr);
}

}  // namespace
}  // namespace zelto

namespace zelto {
namespace {

// Every label and button of the inspector is at least as wide as its text
// needs, and no two of them overlap.
TEST_F(InspectorFieldsTest, LabelsAndButtonsHaveTheRoomTheirTextNeeds) {
  ASSERT_TRUE(inspector->scrollView);
  auto content = inspector->scrollView->documentView();
  ASSERT_TRUE(content);
  std::vector<std::shared_ptr<appkit::NSControl>> texts;
  // Collects direct subviews of the document view that are buttons or non-editable text fields,
  // that is, labels.
  for (const auto& view : content->subviews()) {
    auto control = std::dynamic_pointer_cast<appkit::NSControl>(view);
    const bool label = std::dynamic_pointer_cast<appkit::NSTextField>(view) &&
                       !std::dynamic_pointer_cast<appkit::NSTextField>(view)->isEditable();
    if (control && (label || std::dynamic_pointer_cast<appkit::NSButton>(view))) texts.push_back(control);
  }
  // More than 20 guards against a collection that comes out near empty and passes trivially.
  ASSERT_GT(texts.size(), 20u);
  for (const auto& control : texts) {
    const std::string name = control->identifier() + " \"" + control->stringValue() + "\"";
    EXPECT_GE(control->frame().width, control->intrinsicContentSize().width) << name;
    EXPECT_LE(control->frame().maxX(), content->bounds().maxX()) << name;
  }
  // Checks every pair of visible direct subviews, not only the texts; the overlap test is strict,
  // so edges that merely touch pass.
  for (const auto& view : content->subviews())
    for (const auto& other : content->subviews())
      if (view != other && !view->isHidden() && !other->isHidden()) {
        const gfx::Rect a = view->frame(), b = other->frame();
        const bool overlap = a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
        EXPECT_FALSE(overlap) << view->identifier() << " and " << other->identifier();
      }
}

}  // namespace
}  // namespace zelto

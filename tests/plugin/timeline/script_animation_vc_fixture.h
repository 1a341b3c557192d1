/*
 * Shared fixture for the timeline-editor tests. SetUp builds the card on top of LiveTreeTest,
 * attaches the transition's three timelines and hosts the card, then wires the context to it and
 * the window. Only after that does it create the owner and the editor, since makeEditor hands
 * `owner` to the editor as its delegate. Tests reach the model through `timeline` and `keyframe`
 * and drive the editor through `press`, `holdShift` and its methods. They read results from the
 * owner's `heard` and `selections`, from `rowCount` and `titles`, and from `Posts` counters tied
 * to one model.
 */
#pragma once
// A timeline editor in a window over a live card (button, label, icon,
// card2) whose transition "Transition" animates the button, the label and
// card2 (icon has no timeline). The owner records what it hears and answers
// the card's live view as the preview view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/appkit/popover.h"
#include "plugin/foundation/logging.h"
#include "plugin/timeline/script_animation_vc.h"
#include "plugin/ui/td_collection.h"
#include "tests/plugin/preview/live_tree_fixture.h"

namespace zelto {
namespace {

class ScriptAnimationVCOwner : public TPScriptAnimationVCDelegate {
 public:
  // One string per callback in call order, for example "view nil YES" or "previewView NO".
  std::vector<std::string> heard;
  std::vector<TDModelAnimationSet> selections;
  TDUIViewPtr preview;

  void animationScriptVCDidSelectDone(TPScriptAnimationVC&) override { heard.push_back("done"); }
  void animationScriptVCDidSelectView(TPScriptAnimationVC&, const std::shared_ptr<appkit::NSView>& view,
                                      bool bar) override {
    heard.push_back(std::string("view ") + (view ? "some" : "nil") + (bar ? " YES" : " NO"));
  }
  void animationScriptVCDidSelectAnimations(TPScriptAnimationVC&, const std::shared_ptr<const TDModelAnimationSet>& set,
                                            bool) override {
    // A null set is stored as an empty one.
    selections.push_back(set ? *set : TDModelAnimationSet{});
  }
  void animationScriptVCTimeUpdated(TPScriptAnimationVC&) override { heard.push_back("time"); }
  void animationScriptVCPressedCode(TPScriptAnimationVC&) override { heard.push_back("code"); }
  void animationScriptVCPressedGif(TPScriptAnimationVC&) override { heard.push_back("gif"); }
  TDUIViewPtr animationScriptVCPreviewView(TPScriptAnimationVC&, bool fullScreen) override {
    heard.push_back(fullScreen ? "previewView YES" : "previewView NO");
    // Answers with whatever the test placed in `preview`, the live tree's root after SetUp.
    return preview;
  }
  void animationScriptVCPreviewFinished(TPScriptAnimationVC&) override { heard.push_back("finished"); }
};

class ScriptAnimationVCFixture : public LiveTreeTest {
 protected:
  void SetUp() override {
    LiveTreeTest::SetUp();
    card = modelAt("card", {0, 0, 300, 200},
                   {modelAt("button", {10, 10, 50, 20}), modelAt("label", {10, 40, 50, 20}),
                    modelAt("icon", {10, 70, 20, 20}), modelAt("card2", {100, 10, 50, 50})});
    transition = TDModel::create<TDModelActionScriptAnimation>();
    transition->name = "Transition";
    // Button and label run from 0 to 1 s; card2 from 0.2 s to 0.7 s, so every keyframe ends by 1 s
    // after start.
    addTimeline(transition, "this;button", {{0, 1}});
    addTimeline(transition, "this;label", {{0, 1}});
    addTimeline(transition, "this;card2", {{0.2f, 0.5f}});
    card->actions.push_back(transition);
    host(card);
    context->setModel(card);
    context->relatedWindow = window;
    owner = std::make_shared<ScriptAnimationVCOwner>();
    // Owner and fixture share the root, so tests read the previewed view's play state through
    // `preview`.
    owner->preview = root;
    preview = root;
    editor = makeEditor();
  }
  void TearDown() override {
    appkit::NSPopover::forgetShownPopovers();
    // The editor is released before the base fixture tears down the live tree.
    editor.reset();
    LiveTreeTest::TearDown();
  }

  // An editor shown in the window and bound to `shown` (the card's
  // transition by default), as the interactions editor makes one.
  std::shared_ptr<TPScriptAnimationVC> makeEditor(TDModelActionScriptAnimationPtr shown = nullptr) {
    // On a failed instantiation the test fails and the caller gets null.
    auto made = TPScriptAnimationVC::instantiate();
    EXPECT_TRUE(made);
    if (!made) return nullptr;
    made->delegate = owner;
    made->setContext(context);
    content->addSubview(made->view());
    made->viewWillAppear();
    // Binding comes last, once the view is in the window and has been told it will appear.
    made->setScriptAnimation(shown ? shown : transition);
    return made;
  }

  // A new timeline for `target` with keyframes of {delay, duration}.
  static TDModelAnimationTimelinePtr addTimeline(const TDModelActionScriptAnimationPtr& to, const std::string& target,
                                                 std::vector<std::pair<float, float>> keyframes) {
    auto timeline = TDModel::create<TDModelAnimationTimeline>();
    // Targets are paths relative to the card, such as "this;button".
    timeline->setTarget(target);
    for (auto [delay, duration] : keyframes) {
      auto keyframe = TDModel::create<TDModelAnimation>();
      keyframe->delay = delay;
      keyframe->duration = duration;
      timeline->animations.push_back(keyframe);
    }
    // Appended after any timelines the action already has.
    to->timelines.push_back(timeline);
    return timeline;
  }
  TDModelAnimationTimelinePtr timeline(const std::string& target) const {
    for (const auto& t : transition->timelines)
      if (t->target() == target) return t;
    ADD_FAILURE() << "no timeline " << target;
    return nullptr;
  }
  std::shared_ptr<TDModelAnimation> keyframe(const std::string& target) const {
    auto t = timeline(target);
    // Null when the target has no timeline or its timeline has no keyframe.
    return t && !t->animations.empty() ? t->animations.front() : nullptr;
  }
  static long rowCount(TPScriptAnimationVC& shown) {
    return shown.timelinesCollection()->collectionView()->numberOfItemsInSection(0);
  }
  void holdShift(bool held) {
    // Delivered as a flags-changed event, so the editor sees shift until holdShift(false).
    send(appkit::NSEventType::FlagsChanged, {}, held ? appkit::NSEventModifierFlagShift : 0);
  }
  // Clicks the scene's button of that action.
  void press(const std::string& action) {
    // Buttons are found by an identifier equal to their action's name, such as "previewPressed:".
    auto button = std::dynamic_pointer_cast<appkit::NSButton>(editor->view()->viewWithIdentifier(action));
    if (!button) {
      ADD_FAILURE() << "no button " << action;
      return;
    }
    button->performClick(nullptr);
  }
  std::pair<std::string, std::string> titles() const {
    // The preview button's title, then Preview All's.
    return {editor->previewButton.lock()->title(), editor->previewAllButton.lock()->title()};
  }

  // Counts the update notifications `model` posts while alive.
  struct Posts {
    explicit Posts(ModelPtr model) {
      token = ns::NotificationCenter::defaultCenter().addObserver(
          kModelUpdatedNotification, nullptr, [this, model](const ns::Notification& n) {
            if (n.object == model) ++count;
          });
    }
    ~Posts() { ns::NotificationCenter::defaultCenter().removeObserver(token); }
    int count = 0;
    ns::NotificationCenter::Token token;
  };

  TDModelViewPtr card;
  TDModelActionScriptAnimationPtr transition;
  std::shared_ptr<ScriptAnimationVCOwner> owner;
  TDUIViewPtr preview;
  std::shared_ptr<TPScriptAnimationVC> editor;
};

}  // namespace
}  // namespace zelto

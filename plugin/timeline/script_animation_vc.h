#pragma once
// The timeline editor of one transition inside the interactions editor: a
// column of animated-view names beside a horizontal time ruler over one row
// of keyframe bars per timeline. Rows are selected from the canvas
// selection or by clicking bars (Shift toggles); bars are dragged alone or
// with the first bars of the other selected rows; selected rows are
// deleted; the transition, or every transition in a loop, is previewed,
// five times slower with Shift.
//
// Contract:
// - The editor keeps nothing of the document: every change goes into the
//   transition's model objects and is announced with their update
//   notification, so the editing context's snapshot undo records it.
// - The owner makes it from the storyboard, sets `delegate` and `context`,
//   places the view, calls `viewWillAppear`, then binds a transition with
//   `setScriptAnimation`.
// - The 400 ruler labels are made once per process: a released editor
//   returns them to a shared pool, and the next one re-parents them.
// - A one-transition preview starts 0.4 s after it was asked for; a preview
//   stopped (or restarted) before then never starts, so the owner hears of
//   its end once.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/collection_view.h"
#include "platform/appkit/view_controller.h"
#include "platform/foundation/notification_center.h"
#include "plugin/model/timeline.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/timeline/keyframe_popover.h"
#include "plugin/timeline/timeline_row.h"
#include "plugin/timeline/timeline_row_parts.h"

namespace appkit {
class NSButton;
class NSScrollView;
class NSTextField;
}  // namespace appkit

namespace zelto {

class TDCollection;
class TPScriptAnimationVC;

// Keyframes by identity, distinct, in the order of the rows they head.
using TDModelAnimationSet = std::vector<std::shared_ptr<TDModelAnimation>>;
using TDModelAnimationTimelinePtr = std::shared_ptr<TDModelAnimationTimeline>;

// The owner (the interactions editor). Every message is required.
class TPScriptAnimationVCDelegate {
 public:
  virtual ~TPScriptAnimationVCDelegate() = default;
  // Done pressed, after the preview was stopped.
  virtual void animationScriptVCDidSelectDone(TPScriptAnimationVC& editor) = 0;
  // The background was pressed (null, true), or a preview started or
  // stopped (null, false): the view is always null.
  virtual void animationScriptVCDidSelectView(TPScriptAnimationVC& editor, const std::shared_ptr<appkit::NSView>& view,
                                              bool shouldShowActionsBar) = 0;
  // The selected rows changed: the first keyframe of each, a new set each
  // time.
  virtual void animationScriptVCDidSelectAnimations(TPScriptAnimationVC& editor,
                                                    const std::shared_ptr<const TDModelAnimationSet>& animations,
                                                    bool shouldShowActionsBar) = 0;
  // Never sent by this editor.
  virtual void animationScriptVCTimeUpdated(TPScriptAnimationVC& editor) = 0;
  virtual void animationScriptVCPressedCode(TPScriptAnimationVC& editor) = 0;
  virtual void animationScriptVCPressedGif(TPScriptAnimationVC& editor) = 0;
  // A preview starts: the live view to play on, its model holding the
  // component (null plays nothing). `fullScreen`: every transition loops.
  virtual TDUIViewPtr animationScriptVCPreviewView(TPScriptAnimationVC& editor, bool fullScreen) = 0;
  // A preview ended or was stopped.
  virtual void animationScriptVCPreviewFinished(TPScriptAnimationVC& editor) = 0;
};

class TPScriptAnimationVC : public appkit::NSViewController,
                            public TDWindowContextSubscriber,
                            public appkit::NSCollectionViewDataSource,
                            public appkit::NSCollectionViewDelegate,
                            public TDCollectionViewItemDelegate,
                            public TDAnimationViewTimelineCellDelegate,
                            public TDAnimationViewTitleCellDelegate {
  RT_CLASS(TPScriptAnimationVC)
 public:
  static constexpr const char* kStoryboard = "TPScriptAnimationVC";
  static constexpr const char* kTitleCellNib = "TDAnimationViewTitleCell";
  static constexpr const char* kTimelineCellNib = "TDAnimationViewTimelineCell";
  static constexpr const char* kComponentTip = "Add a Transition to edit its Timeline.";
  static constexpr int kTimeBarNoteCount = 400;
  static constexpr float kNoteSpacing = 30;
  static constexpr float kNoteStep = 0.2f;  // seconds between labels
  static constexpr float kCellHeight = 20;
  static constexpr double kPreviewStartDelay = 0.4;
  static constexpr int kSlowPlayFactor = 5;

  // The editor from its storyboard scene.
  static std::shared_ptr<TPScriptAnimationVC> instantiate();
  // Labels returned by released editors, most recent last.
  static std::vector<std::vector<std::shared_ptr<TDTimeBarNote>>>& reusableTimeBarNotes();

  TPScriptAnimationVC() = default;
  ~TPScriptAnimationVC() override;

  // ---- owner ----
  std::weak_ptr<TPScriptAnimationVCDelegate> delegate;
  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  // Stores it weakly and subscribes to it.
  void setContext(const std::shared_ptr<TDWindowContext>& context);
  const TDModelActionScriptAnimationPtr& scriptAnimation() const { return scriptAnimation_; }
  // Drops the transition's garbage timelines, shows its name, reloads both
  // lists; null only clears the field.
  void setScriptAnimation(const TDModelActionScriptAnimationPtr& animation);
  bool isPlaying() const { return isPlaying_; }
  bool isPlayingAllAnimations() const { return isPlayingAllAnimations_; }
  // 0: the last started preview played one transition, 1: all in a loop.
  int playMode() const { return playMode_; }
  float playFactor() const { return playFactor_; }
  // Starts a preview when none runs, else stops the running one.
  void togglePlayPreviewWithFactor(int factor, bool allAnimations);
  void stopAnimation();
  void resetScreenState() {}
  void removeViewFromSuperview();

  // ---- outlets (the storyboard scene sets them) ----
  std::weak_ptr<appkit::NSView> animatedViewNamesContainer;
  std::weak_ptr<appkit::NSScrollView> timelinesContainerScrollView;
  std::weak_ptr<appkit::NSView> timelinesContainer;
  std::weak_ptr<TDInteractiveView> timeBar;
  std::weak_ptr<appkit::NSTextField> actionNameLabel;
  std::weak_ptr<appkit::NSTextField> emptyAnimationTip;
  std::weak_ptr<appkit::NSButton> previewButton;
  std::weak_ptr<appkit::NSButton> previewAllButton;

  // ---- state ----
  const std::vector<std::shared_ptr<TDTimeBarNote>>& timeBarNotes() const { return timeBarNotes_; }
  const std::shared_ptr<TDCollection>& viewNamesCollection() const { return viewNamesCollection_; }
  const std::shared_ptr<TDCollection>& timelinesCollection() const { return timelinesCollection_; }
  float pixelPerSecondRatio() const { return pixelPerSecondRatio_; }
  float timeStartOffset() const { return timeStartOffset_; }
  // Null until the first selection.
  const std::optional<std::vector<TDModelAnimationTimelinePtr>>& selectedTimelines() const {
    return selectedTimelines_;
  }
  void setSelectedTimelines(const std::vector<TDModelAnimationTimelinePtr>& timelines);
  const std::shared_ptr<const TDModelAnimationSet>& selectedAnimations() const { return selectedAnimations_; }
  TDUIViewPtr animationView() const { return animationView_.lock(); }
  const std::shared_ptr<TDAnimationMenu>& animationMenu() const { return animationMenu_; }
  static std::shared_ptr<appkit::NSColor> cellBg();
  static std::shared_ptr<appkit::NSColor> cellAlternateBg();

  // ---- view life ----
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;

  // ---- buttons ----
  void previewPressed(const rt::ObjectPtr& sender);
  void previewAllPressed(const rt::ObjectPtr& sender);
  void donePressed(const rt::ObjectPtr& sender);
  void codePressed(const rt::ObjectPtr& sender);
  void gifPressed(const rt::ObjectPtr& sender);
  void actionBackgroundPressed(const rt::ObjectPtr& sender);
  void deleteButtonPressed();

  // ---- model and selection ----
  // The view a timeline target names, from the preview's model while one
  // plays, else from the context's.
  TDModelViewPtr modelWithRelativePath(const std::string& path) const;
  // Drops timelines whose view is gone or that have no keyframe; answers
  // whether any was dropped (the transition then posted its update once).
  bool removeGarbageTimelines();
  void modelUpdated(const ns::Notification& notification);
  void modelDeleted(const ns::Notification& notification);
  void updateSelectedTimelinesFromViewSelection();
  // Shows on the canvas the state each timeline holds at 0 s.
  void updateViewsForCurrentFrame();
  void timelineCollectionDidScroll(const ns::Notification& notification);
  void namesCollectionDidScroll(const ns::Notification& notification);

  // ---- context ----
  void windowContextSelectedViewsUpdated(TDWindowContext& context) override;

  // ---- lists ----
  long numberOfSections(appkit::NSCollectionView& view) override;
  long numberOfItemsInSection(appkit::NSCollectionView& view, long section) override;
  std::shared_ptr<appkit::NSCollectionViewItem> itemForRepresentedObjectAtIndexPath(
      appkit::NSCollectionView& view, const appkit::NSIndexPath& path) override;
  gfx::Size collectionViewSizeForItemAtIndexPath(appkit::NSCollectionView& view, const appkit::NSIndexPath& path);
  bool collectionViewAcceptDrop(appkit::NSCollectionView& view, const appkit::NSIndexPath& path) {
    (void)view, (void)path;
    return false;
  }
  void collectionItemSelected(TDCollectionViewItem& item) override { (void)item; }

  // ---- rows ----
  void timelineCellDidSelectAnimation(TDAnimationViewTimelineCell& cell,
                                      const std::shared_ptr<TDModelAnimation>& animation,
                                      const std::shared_ptr<TDTimelineCellDraggableAnimation>& draggable) override;
  std::optional<std::vector<std::shared_ptr<TDTimelineCellDraggableAnimation>>> timelineCellAnimationsToApplyDraggingOf(
      TDAnimationViewTimelineCell& cell, const std::shared_ptr<TDTimelineCellDraggableAnimation>& draggable) override;
  void timelineCellDidUpdateTimeline(TDAnimationViewTimelineCell& cell) override;
  void timelineCellDidSelectMenuForDraggable(TDAnimationViewTimelineCell& cell,
                                             const std::shared_ptr<TDTimelineCellDraggableAnimation>& draggable) override;
  void animationTitleDidUpdateAnimationsArray(TDAnimationViewTitleCell& cell) override;

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::shared_ptr<TPScriptAnimationVC> self();
  void setUpTimeBarNotes();
  void reloadLists();
  void applyIsPlaying();
  void updatePreviewTitles();
  void playScriptAnimationOnce(unsigned run);
  void playAnimationsInLoop(unsigned run);
  // Ends a one-transition preview whose completion came in time.
  void finishPreview();
  int getPlayFactor() const;
  std::vector<TDModelAnimationTimelinePtr> timelines() const;
  bool isSelected(const TDModelAnimationTimeline& timeline) const;

  std::weak_ptr<TDWindowContext> context_;
  TDModelActionScriptAnimationPtr scriptAnimation_;
  std::vector<std::shared_ptr<TDTimeBarNote>> timeBarNotes_;
  std::shared_ptr<TDCollection> viewNamesCollection_;
  std::shared_ptr<TDCollection> timelinesCollection_;
  float pixelPerSecondRatio_ = 150;
  float timeStartOffset_ = 17;
  std::optional<std::vector<TDModelAnimationTimelinePtr>> selectedTimelines_;
  std::shared_ptr<const TDModelAnimationSet> selectedAnimations_ = std::make_shared<TDModelAnimationSet>();
  bool isPlaying_ = false;
  bool isPlayingAllAnimations_ = false;
  int playMode_ = 0;
  float playFactor_ = 1;
  // Counts starts and stops: a delayed start of an older run stays unplayed.
  unsigned previewRun_ = 0;
  std::weak_ptr<TDUIView> animationView_;
  std::shared_ptr<TDAnimationMenu> animationMenu_;
  std::vector<ns::NotificationCenter::Token> modelObservers_;
  std::vector<ns::NotificationCenter::Token> scrollObservers_;
};

// Registers the timeline panel's scene; the plug-in's load does it, and each use again.
void registerScriptAnimationScene();

}  // namespace zelto

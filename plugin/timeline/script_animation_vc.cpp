/*
 * Drives the timeline editor of one script animation: a scene built in code with an action header,
 * a names column and a sideways-scrolling time area under a ruler. Two TDCollection lists, titles
 * on the left and timeline rows on the right, take their rows from scriptAnimation_'s timelines.
 * Bounds-change notifications keep both lists at the same vertical offset. Row selection follows
 * the window context's selected views and shift-clicks, and reaches the delegate as the first
 * animation of each selected timeline. Preview playback goes through the delegate's preview view,
 * and previewRun_ numbers each start so that delayed starts and loops of an earlier run do
 * nothing; the ruler's labels are pooled across editors.
 */
#include "plugin/timeline/script_animation_vc.h"

#include <algorithm>
#include <cstdio>

#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/ui/td_collection.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

// Registers the class with the selectors and delegate callbacks it answers.
RT_DEFINE_CLASS(TPScriptAnimationVC, appkit::NSViewController, "context", "setContext:", "scriptAnimation",
                "setScriptAnimation:", "isPlaying", "playMode", "togglePlayPreviewWithFactor:allAnimations:",
                "resetScreenState", "removeViewFromSuperview", "previewPressed:", "previewAllPressed:", "donePressed:",
                "codePressed:", "gifPressed:", "actionBackgroundPressed:", "deleteButtonPressed",
                "windowContextSelectedViewsUpdated:", "numberOfSectionsInCollectionView:",
                "collectionView:numberOfItemsInSection:", "collectionView:layout:sizeForItemAtIndexPath:",
                "collectionView:itemForRepresentedObjectAtIndexPath:", "collectionView:acceptDrop:indexPath:dropOperation:",
                "collectionItemSelected:", "timelineCell:didSelectAnimation:draggable:",
                "timelineCell:didSelectMenuForDraggable:", "timelineCell:animationsToApplyDraggingOf:",
                "timelineCellDidUpdateTimeline:", "animationTitleDidUpdateAnimationsArray:", "modelUpdated:",
                "modelDeleted:", "timelineCollectionDidScroll:", "namesCollectionDidScroll:")

namespace {

using Notes = std::vector<std::shared_ptr<TDTimeBarNote>>;

// A heap pool that reusableTimeBarNotes creates on first use; each entry is one editor's full set
// of ruler labels.
std::vector<Notes>*& notesPool() {
  static std::vector<Notes>* pool = nullptr;
  return pool;
}

// The test reset frees the pool and every label set in it, so the next editor builds fresh labels.
void resetNotesPool() {
  delete notesPool();
  notesPool() = nullptr;
}

[[maybe_unused]] const bool kNotesReset = registerTestReset(&resetNotesPool);

// `text` without any occurrence of `part`.
std::string removingAll(std::string text, const std::string& part) {
  // The search resumes at the position of the erase. Example: "this;this;Title" with "this;" gives
  // "Title".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
  return text;
}

// ---- the storyboard scene ----

constexpr double kWidth = 800;
// The scene's design size; autoresizing masks adapt it to the real frame.
constexpr double kHeight = 180;
constexpr double kHeaderHeight = 30;
constexpr double kNamesWidth = 200;
// Height of the ruler at the top of the time area; the names column stops this far below the
// header.
constexpr double kTimeBarHeight = 25;

std::shared_ptr<appkit::NSButton> sceneButton(const std::string& title, const std::string& action,
                                              const rt::ObjectPtr& target, gfx::Rect frame) {
  auto button = appkit::NSButton::buttonWithTitle(title, target, action);
  button->setFrame(frame);
  // The action string doubles as the identifier, so a button can be found by its action.
  button->setIdentifier(action);
  return button;
}

// The editor's scene: the action header (name, buttons) over the names
// column at the left and the horizontally scrolling time area (ruler over
// rows) at the right. y grows upwards.
void buildScene(TPScriptAnimationVC& editor) {
  auto self = editor.shared_from_this();
  auto root = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, kWidth, kHeight});
  root->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  // The body is everything below the header, 150 points in the design size.
  const double body = kHeight - kHeaderHeight;

  // An unbordered button covers the whole header, so clicks on empty header space send
  // actionBackgroundPressed:.
  auto background = sceneButton("", "actionBackgroundPressed:", self, {0, body, kWidth, kHeaderHeight});
  background->setBordered(false);
  background->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewMinYMargin);
  root->addSubview(background);

  struct Row {
    const char* title;
    const char* action;
    double width;
    std::weak_ptr<appkit::NSButton>* outlet;
  };
  // Listed left to right; the loop walks them backwards from the right edge. Delete's action has
  // no colon, and performAction accepts that form too.
  const Row buttons[] = {{"Delete", "deleteButtonPressed", 60, nullptr},
                         {"Preview", "previewPressed:", 70, &editor.previewButton},
                         {"Preview All", "previewAllPressed:", 90, &editor.previewAllButton},
                         {"GIF", "gifPressed:", 50, nullptr},
                         {"Code", "codePressed:", 60, nullptr},
                         {"Done", "donePressed:", 60, nullptr}};
  double right = kWidth;
  for (auto it = std::rbegin(buttons); it != std::rend(buttons); ++it) {
    // Each button takes its width plus a 6-point gap from the right: Done at 734, Code 668, GIF
    // 612, Preview All 516, Preview 440 and Delete 374, which leaves right at 374.
    right -= it->width + 6;
    auto button = sceneButton(it->title, it->action, self, {right, body + 4, it->width, 22});
    button->setAutoresizingMask(appkit::NSViewMinXMargin | appkit::NSViewMinYMargin);
    root->addSubview(button);
    // Only the two preview buttons get outlets, so updatePreviewTitles can retitle them.
    if (it->outlet) *it->outlet = button;
  }
  // The action's name has the header up to the buttons, growing with it.
  auto name = appkit::NSTextField::labelWithString("");
  // The label runs from x 10 to 8 points short of Delete, 356 points in the design size.
  name->setFrame({10, body + 7, right - 8 - 10, 16});
  name->setLineBreakMode(appkit::NSLineBreakMode::TruncatingTail);
  name->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewMinYMargin);
  name->setIdentifier("actionNameLabel");
  root->addSubview(name);
  editor.actionNameLabel = name;

  // The names column is as tall as the row area under the ruler (125 points) and stretches only in
  // height.
  auto names = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, kNamesWidth, body - kTimeBarHeight});
  names->setAutoresizingMask(appkit::NSViewHeightSizable);
  names->setIdentifier("animatedViewNamesContainer");
  root->addSubview(names);
  editor.animatedViewNamesContainer = names;

  // The scroll view takes the width to the right of the names column and the full body height.
  auto scroll = std::make_shared<appkit::NSScrollView>(gfx::Rect{kNamesWidth, 0, kWidth - kNamesWidth, body});
  scroll->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  scroll->setIdentifier("timelinesContainerScrollView");
  root->addSubview(scroll);
  editor.timelinesContainerScrollView = scroll;

  auto container = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, kWidth - kNamesWidth, body});
  container->setIdentifier("timelinesContainer");
  editor.timelinesContainer = container;
  // Held by the scroll view until the ruler labels make it the document view.
  scroll->setDocumentView(container);

  // The ruler lies along the top of the container from y 125 and stays at the top as the container
  // grows.
  auto ruler = std::make_shared<TDInteractiveView>(gfx::Rect{0, body - kTimeBarHeight, kWidth - kNamesWidth, kTimeBarHeight});
  ruler->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewMinYMargin);
  ruler->setIdentifier("timeBar");
  container->addSubview(ruler);
  editor.timeBar = ruler;

  auto tip = appkit::NSTextField::labelWithString("Add keyframes to this Animation to edit its Timeline.");
  // Centred in the width to the right of the names column and halfway up the row area.
  tip->setFrame({kNamesWidth + 20, (body - kTimeBarHeight) / 2 - 8, kWidth - kNamesWidth - 40, 16});
  tip->setAlignment(appkit::NSTextAlignment::Center);
  tip->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewMinYMargin | appkit::NSViewMaxYMargin);
  tip->setIdentifier("emptyAnimationTip");
  root->addSubview(tip);
  editor.emptyAnimationTip = tip;

  editor.setView(root);
}

}  // namespace

// ---- class-wide ----

std::vector<Notes>& TPScriptAnimationVC::reusableTimeBarNotes() {
  // Created on first use, including after a test reset has cleared it.
  if (!notesPool()) notesPool() = new std::vector<Notes>;
  return *notesPool();
}

std::shared_ptr<appkit::NSColor> TPScriptAnimationVC::cellBg() {
  // Read from the theme once, on the first call, and reused for the rest of the process.
  static const auto color = TPUITheme::sharedInstance()->animationBarBgColor();
  return color;
}

std::shared_ptr<appkit::NSColor> TPScriptAnimationVC::cellAlternateBg() {
  static const auto color = TPUITheme::sharedInstance()->animationBarAlternateColor();
  return color;
}

void registerScriptAnimationScene() {
  appkit::NSStoryboard::registerController(TPScriptAnimationVC::kStoryboard, "TPScriptAnimationVC",
                                           [] { return std::make_shared<TPScriptAnimationVC>(); });
}

std::shared_ptr<TPScriptAnimationVC> TPScriptAnimationVC::instantiate() {
  // Registered again before each use: a test that clears the registry keeps the scene.
  registerScriptAnimationScene();
  // Null when the storyboard is missing or its controller is not a TPScriptAnimationVC.
  auto storyboard = appkit::NSStoryboard::storyboardWithName(kStoryboard);
  return storyboard ? std::dynamic_pointer_cast<TPScriptAnimationVC>(
                          storyboard->instantiateControllerWithIdentifier("TPScriptAnimationVC"))
                    : nullptr;
}

TPScriptAnimationVC::~TPScriptAnimationVC() {
  auto& center = ns::NotificationCenter::defaultCenter();
  // Both token lists are removed from the default center, so no observer block outlives the
  // editor.
  for (auto token : modelObservers_) center.removeObserver(token);
  for (auto token : scrollObservers_) center.removeObserver(token);
  // An editor that built or took a label set hands it back to the pool for the next editor's
  // setUpTimeBarNotes.
  if (!timeBarNotes_.empty()) reusableTimeBarNotes().push_back(std::move(timeBarNotes_));
}

std::shared_ptr<TPScriptAnimationVC> TPScriptAnimationVC::self() {
  // Valid only while the controller is owned by a shared pointer.
  return std::static_pointer_cast<TPScriptAnimationVC>(shared_from_this());
}

bool TPScriptAnimationVC::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // The comma expression runs the handler and reports the action as handled; unknown actions go to
  // the base class.
  if (action == "previewPressed:") return previewPressed(sender), true;
  if (action == "previewAllPressed:") return previewAllPressed(sender), true;
  if (action == "donePressed:") return donePressed(sender), true;
  if (action == "codePressed:") return codePressed(sender), true;
  if (action == "gifPressed:") return gifPressed(sender), true;
  if (action == "actionBackgroundPressed:") return actionBackgroundPressed(sender), true;
  // Both spellings reach the same handler; the scene wires up the one without a colon.
  if (action == "deleteButtonPressed" || action == "deleteButtonPressed:") return deleteButtonPressed(), true;
  return NSViewController::performAction(action, sender);
}

// ---- view life ----

void TPScriptAnimationVC::loadView() { buildScene(*this); }

void TPScriptAnimationVC::viewDidLoad() {
  tpProtect("-[TPScriptAnimationVC viewDidLoad]", [&] {
    auto bg = TPUITheme::sharedInstance()->animationBarBgColor();
    auto root = view();
    root->setWantsLayer(true);
    auto names = animatedViewNamesContainer.lock();
    auto container = timelinesContainer.lock();
    auto ruler = timeBar.lock();
    auto scroll = timelinesContainerScrollView.lock();
    // The row nibs are registered before the lists are set up with them.
    registerTimelineRowNibs();
    auto setUp = [&](std::shared_ptr<TDCollection>& list, const std::shared_ptr<appkit::NSView>& in, const char* nib) {
      // A list that already exists is left alone, so a second viewDidLoad does not set it up
      // twice.
      if (list) return;
      list = TDCollection::create();
      if (!list) return;
      list->setCellHeight(kCellHeight);
      // Each list is set up in its container with the editor and its one cell nib.
      list->setupCollectionInView(in, self(), {nib});
      list->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
      list->setDrawsBackground(false);
      list->setBackgroundColor(bg);
      list->contentView()->setBackgroundColor(bg);
      if (auto collection = list->collectionView()) collection->setBackgroundColors({bg});
    };
    setUp(viewNamesCollection_, names, kTitleCellNib);
    setUp(timelinesCollection_, container, kTimelineCellNib);

    auto& center = ns::NotificationCenter::defaultCenter();
    std::weak_ptr<TPScriptAnimationVC> weak = self();
    if (timelinesCollection_ && container) {
      // Below the ruler in drawing order, and no taller than the room under it.
      container->addSubview(timelinesCollection_, appkit::NSView::Ordered::Below, ruler);
      gfx::Rect frame = timelinesCollection_->frame();
      // The list shrinks by the ruler's height, 25 points in the scene, so its rows stay clear of
      // the ruler.
      frame.height -= ruler ? ruler->frame().height : 0;
      timelinesCollection_->setFrame(frame);
      timelinesCollection_->setUsesPredominantAxisScrolling(true);
    }
    // The same observer set-up for both lists; each points at the handler that copies its offset
    // onto the other list.
    for (const auto& [list, scrolled] :
         {std::pair{timelinesCollection_, &TPScriptAnimationVC::timelineCollectionDidScroll},
          std::pair{viewNamesCollection_, &TPScriptAnimationVC::namesCollectionDidScroll}}) {
      if (!list) continue;
      auto clip = list->contentView();
      // The clip view must post bounds-change notifications before they can be observed.
      clip->postsBoundsChangedNotifications = true;
      auto handler = scrolled;
      scrollObservers_.push_back(center.addObserver(appkit::NSViewBoundsDidChangeNotification, clip,
                                                    [weak, handler](const ns::Notification& n) {
                                                      // The weak capture means the center's block never
                                                      // keeps the editor alive, and skips an editor that
                                                      // is already destroyed.
                                                      if (auto editor = weak.lock()) ((*editor).*handler)(n);
                                                    }));
    }

    // Null outlets are skipped.
    for (const auto& v : std::vector<std::shared_ptr<appkit::NSView>>{root, ruler, names, container, scroll})
      if (v) setTdBackgroundColor(*v, bg);
    // Readable on the dark bar, as the rows' titles are.
    auto text = TPUITheme::sharedInstance()->animationBarTextColor();
    for (const auto& label : {actionNameLabel.lock(), emptyAnimationTip.lock()})
      if (label) label->setTextColor(text);
    if (container) container->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
    // It scrolls sideways; the headless kit draws no scroller to hide.
    if (scroll) scroll->setHasHorizontalScroller(true);
    // The ruler is shown but does not take interaction.
    if (ruler) ruler->enabled = false;
  });
}

void TPScriptAnimationVC::viewWillAppear() {
  tpProtect("-[TPScriptAnimationVC viewWillAppear]", [&] {
    NSViewController::viewWillAppear();
    auto bg = TPUITheme::sharedInstance()->animationBarBgColor();
    for (const auto& list : {viewNamesCollection_, timelinesCollection_}) {
      if (!list) continue;
      setTdBackgroundColor(*list, bg);
      list->contentView()->drawsBackground = true;
      list->contentView()->setBackgroundColor(bg);
      if (auto collection = list->collectionView()) setTdBackgroundColor(*collection, bg);
    }
    if (auto scroll = timelinesContainerScrollView.lock()) scroll->setBackgroundColor(bg);
    // The start offset here and the 150 points-per-second scale below are both set before
    // reloadLists, which hands them to each row cell.
    timeStartOffset_ = 17.0f;
    // Observed once, however often the view appears.
    if (modelObservers_.empty()) {
      auto& center = ns::NotificationCenter::defaultCenter();
      std::weak_ptr<TPScriptAnimationVC> weak = self();
      // A null object observes posts from any sender; modelUpdated filters them down to this
      // editor's animation.
      modelObservers_.push_back(center.addObserver(kModelUpdatedNotification, nullptr, [weak](const ns::Notification& n) {
        if (auto editor = weak.lock()) editor->modelUpdated(n);
      }));
      modelObservers_.push_back(center.addObserver(kModelViewDeletedNotification, nullptr, [weak](const ns::Notification& n) {
        if (auto editor = weak.lock()) editor->modelDeleted(n);
      }));
    }
    // Places the ruler labels and widens the container before the rows are reloaded.
    setUpTimeBarNotes();
    pixelPerSecondRatio_ = 150.0f;
    reloadLists();
    auto c = context();
    // The tip's text and visibility are touched here only in component mode;
    // numberOfItemsInSection also hides it when there are rows.
    if (auto tip = emptyAnimationTip.lock(); tip && c && c->mode == TDWindowContext::kComponentMode) {
      tip->setStringValue(kComponentTip);
      // Shown while there are no rows, as every count decides.
      tip->setHidden(!timelines().empty());
    }
  });
}

void TPScriptAnimationVC::setUpTimeBarNotes() {
  auto ruler = timeBar.lock();
  auto container = timelinesContainer.lock();
  if (!ruler || !container) return;
  // An editor keeps its labels once it has them. Only an empty set is filled, from the pool when
  // the pool has one.
  if (timeBarNotes_.empty()) {
    auto& pool = reusableTimeBarNotes();
    if (!pool.empty()) {
      timeBarNotes_ = std::move(pool.back());
      pool.pop_back();
      // Pooled labels are moved onto this editor's ruler.
      for (const auto& note : timeBarNotes_) ruler->addSubview(note);
    } else {
      timeBarNotes_.reserve(kTimeBarNoteCount);
      for (int i = 0; i < kTimeBarNoteCount; ++i) {
        char text[32];
        // Label i reads i times kNoteStep with one decimal and sits at x 1 + i times kNoteSpacing.
        std::snprintf(text, sizeof text, "%0.1f", static_cast<double>(static_cast<float>(i) * kNoteStep));
        auto note = TDTimeBarNote::viewWithNoteText(text);
        setLeft(*note, 1 + kNoteSpacing * i);
        setBottom(*note, 0);
        ruler->addSubview(note);
        timeBarNotes_.push_back(note);
      }
    }
  }
  if (timeBarNotes_.empty()) return;
  // The container is made exactly as wide as the last label's right edge, which sets how far the
  // time area scrolls.
  setWidth(*container, right(*timeBarNotes_.back()));
  // The document view is set again only when something else has taken its place.
  if (auto scroll = timelinesContainerScrollView.lock(); scroll && scroll->documentView() != container)
    scroll->setDocumentView(container);
}

void TPScriptAnimationVC::removeViewFromSuperview() {
  tpProtect("-[TPScriptAnimationVC removeViewFromSuperview]", [&] {
    // Checking isViewLoaded avoids loading the view just to remove it.
    if (isViewLoaded()) view()->removeFromSuperview();
  });
}

// ---- binding ----

void TPScriptAnimationVC::setContext(const std::shared_ptr<TDWindowContext>& context) {
  tpProtect("-[TPScriptAnimationVC setContext:]", [&] {
    // A nested component's context replaces the outer one: only the shown
    // context's selection may select rows.
    if (auto previous = context_.lock(); previous && previous != context) previous->removeSubscriber(this);
    context_ = context;
    // The editor subscribes through a shared pointer to itself; a null context leaves it
    // unsubscribed.
    if (context) context->addSubscriber(self());
  });
}

void TPScriptAnimationVC::setScriptAnimation(const TDModelActionScriptAnimationPtr& animation) {
  tpProtect("-[TPScriptAnimationVC setScriptAnimation:]", [&] {
    // A null animation is stored, but the label and the lists keep what they show.
    scriptAnimation_ = animation;
    if (!animation) return;
    // Timelines that cannot be shown are pruned before the lists count them.
    removeGarbageTimelines();
    if (auto label = actionNameLabel.lock()) label->setStringValue(animation->name);
    reloadLists();
  });
}

std::vector<TDModelAnimationTimelinePtr> TPScriptAnimationVC::timelines() const {
  // Returns a copy, empty without an animation, so callers can iterate it while the animation
  // changes.
  return scriptAnimation_ ? scriptAnimation_->timelines : std::vector<TDModelAnimationTimelinePtr>{};
}

void TPScriptAnimationVC::reloadLists() {
  if (viewNamesCollection_) viewNamesCollection_->reloadData();
  if (timelinesCollection_) timelinesCollection_->reloadData();
}

TDModelViewPtr TPScriptAnimationVC::modelWithRelativePath(const std::string& path) const {
  TDModelViewPtr root;
  auto preview = animationView_.lock();
  // While a preview plays, paths are resolved in the preview's model first, with the context's
  // model as the fallback.
  if (isPlaying_ && preview) root = preview->representedModel();
  if (!root) {
    if (auto c = context()) root = c->model();
  }
  return root ? root->modelWithRelativePath(path) : nullptr;
}

bool TPScriptAnimationVC::removeGarbageTimelines() {
  return tpProtect("-[TPScriptAnimationVC removeGarbageTimelines]", false, [&] {
    if (!scriptAnimation_) return false;
    std::vector<TDModelAnimationTimelinePtr> kept;
    // A timeline is kept only if it is not null, has animations and its target path resolves to a
    // model.
    for (const auto& timeline : scriptAnimation_->timelines)
      if (timeline && !timeline->animations.empty() && modelWithRelativePath(timeline->target()))
        kept.push_back(timeline);
    // When nothing was pruned, this returns false without posting, so callers reload only after a
    // real change.
    if (kept.size() == scriptAnimation_->timelines.size()) return false;
    scriptAnimation_->timelines = std::move(kept);
    scriptAnimation_->postUpdateNotification();
    return true;
  });
}

// ---- notifications ----

void TPScriptAnimationVC::modelDeleted(const ns::Notification&) {
  tpProtect("-[TPScriptAnimationVC modelDeleted:]", [&] {
    // Deleted views can leave timelines that point at nothing; the lists reload only when some
    // were pruned.
    if (removeGarbageTimelines()) reloadLists();
  });
}

void TPScriptAnimationVC::modelUpdated(const ns::Notification& notification) {
  tpProtect("-[TPScriptAnimationVC modelUpdated:]", [&] {
    auto c = context();
    // Updates posted while an undo is being applied are ignored.
    if (!c || c->isApplyingUndo) return;
    // Only notifications whose object is this editor's own animation are handled.
    if (!scriptAnimation_ || notification.object.get() != scriptAnimation_.get()) return;
    // When the selection's size differs from the number of selected views in the context, the
    // selection is first rebuilt from those views.
    if (selectedAnimations_->size() != c->multipleSelectedViews().size()) updateSelectedTimelinesFromViewSelection();
    auto model = c->model();
    if (!model) return;
    // The animation must still be one of the model's actions; an update for a removed animation
    // does not reload.
    bool held = std::any_of(model->actions.begin(), model->actions.end(),
                            [&](const TDModelActionPtr& action) { return action.get() == scriptAnimation_.get(); });
    if (!held) return;
    if (auto label = actionNameLabel.lock()) label->setStringValue(scriptAnimation_->name);
    reloadLists();
  });
}

void TPScriptAnimationVC::timelineCollectionDidScroll(const ns::Notification&) {
  if (!timelinesCollection_ || !viewNamesCollection_) return;
  // Only the vertical offset is copied, with x at 0, so the rows stay aligned side by side.
  double y = timelinesCollection_->contentView()->bounds().y;
  viewNamesCollection_->contentView()->scrollToPoint({0, y});
}

void TPScriptAnimationVC::namesCollectionDidScroll(const ns::Notification&) {
  if (!timelinesCollection_ || !viewNamesCollection_) return;
  // The mirror of timelineCollectionDidScroll.
  double y = viewNamesCollection_->contentView()->bounds().y;
  timelinesCollection_->contentView()->scrollToPoint({0, y});
}

// ---- selection ----

void TPScriptAnimationVC::windowContextSelectedViewsUpdated(TDWindowContext&) {
  tpProtect("-[TPScriptAnimationVC windowContextSelectedViewsUpdated:]", [&] { updateSelectedTimelinesFromViewSelection(); });
}

void TPScriptAnimationVC::updateSelectedTimelinesFromViewSelection() {
  tpProtect("-[TPScriptAnimationVC updateSelectedTimelinesFromViewSelection]", [&] {
    // The selection is emptied first, so the delegate hears an empty selection even when nothing
    // below matches.
    setSelectedTimelines({});
    auto c = context();
    if (!c || !scriptAnimation_) return;
    std::vector<TDModelAnimationTimelinePtr> found;
    for (const auto& view : c->multipleSelectedViews()) {
      auto model = view ? view->representedModel() : nullptr;
      if (!model) continue;
      // Each selected view's path is compared with timeline targets that have "this;" removed; the
      // first match wins, and found keeps each timeline only once.
      const std::string path = model->viewPath();
      for (const auto& timeline : scriptAnimation_->timelines) {
        if (!timeline) continue;
        timeline->setTarget(timeline->target());
        if (removingAll(timeline->target(), "this;") != path) continue;
        if (std::find(found.begin(), found.end(), timeline) == found.end()) found.push_back(timeline);
        // At most one timeline per selected view.
        break;
      }
    }
    setSelectedTimelines(found);
  });
}

void TPScriptAnimationVC::setSelectedTimelines(const std::vector<TDModelAnimationTimelinePtr>& timelines) {
  tpProtect("-[TPScriptAnimationVC setSelectedTimelines:]", [&] {
    // The delegate gets one animation per selected timeline, its first; timelines without
    // animations add none.
    selectedTimelines_ = timelines;
    auto animations = std::make_shared<TDModelAnimationSet>();
    for (const auto& timeline : timelines)
      if (timeline && !timeline->animations.empty()) animations->push_back(timeline->animations.front());
    selectedAnimations_ = animations;
    // The flag passed with selection changes made here is false.
    if (auto d = delegate.lock()) d->animationScriptVCDidSelectAnimations(*this, selectedAnimations_, false);
    // The rows are reloaded through reloadDataStorePosition so they show the new selection.
    if (timelinesCollection_) timelinesCollection_->reloadDataStorePosition();
  });
}

bool TPScriptAnimationVC::isSelected(const TDModelAnimationTimeline& timeline) const {
  // Without selection state, nothing is selected.
  if (!selectedTimelines_) return false;
  // Timelines are compared by identity, not by content.
  return std::any_of(selectedTimelines_->begin(), selectedTimelines_->end(),
                     [&](const TDModelAnimationTimelinePtr& t) { return t.get() == &timeline; });
}

// ---- lists ----

long TPScriptAnimationVC::numberOfSections(appkit::NSCollectionView&) { return 1; }

long TPScriptAnimationVC::numberOfItemsInSection(appkit::NSCollectionView&, long) {
  long count = static_cast<long>(timelines().size());
  // The tip is hidden whenever there are rows to show.
  if (auto tip = emptyAnimationTip.lock()) tip->setHidden(count > 0);
  return count;
}

gfx::Size TPScriptAnimationVC::collectionViewSizeForItemAtIndexPath(appkit::NSCollectionView& view,
                                                                     const appkit::NSIndexPath&) {
  // Each row is as wide as its list and kCellHeight tall.
  return {view.frame().width, kCellHeight};
}

std::shared_ptr<appkit::NSCollectionViewItem> TPScriptAnimationVC::itemForRepresentedObjectAtIndexPath(
    appkit::NSCollectionView& collection, const appkit::NSIndexPath& path) {
  return tpProtect(
      "-[TPScriptAnimationVC collectionView:itemForRepresentedObjectAtIndexPath:]",
      [&]() -> std::shared_ptr<appkit::NSCollectionViewItem> {
        auto all = timelines();
        // An index past the timelines, possible after they shrank, yields no item.
        if (path.item < 0 || path.item >= static_cast<long>(all.size())) return nullptr;
        const auto& timeline = all[static_cast<std::size_t>(path.item)];
        // Which list is asking is decided by comparing the collection with the timeline list's;
        // any other collection gets a title cell.
        const bool rows = timelinesCollection_ && timelinesCollection_->collectionView().get() == &collection;
        auto item = collection.makeItemWithIdentifier(rows ? kTimelineCellNib : kTitleCellNib, path);
        if (!item) return nullptr;
        auto view = item->view();
        if (rows) {
          if (auto cell = std::dynamic_pointer_cast<TDAnimationViewTimelineCell>(view)) {
            // Row cells get the scale and the offset set in viewWillAppear, the timeline, the
            // action and whether the timeline is selected.
            cell->setPixelsPerSecondRatio(pixelPerSecondRatio_);
            cell->setTimeStartOffset(timeStartOffset_);
            cell->setTimeline(timeline);
            cell->setAction(scriptAnimation_);
            cell->delegate = self();
            cell->setSelected(timeline && isSelected(*timeline));
          }
        } else if (auto cell = std::dynamic_pointer_cast<TDAnimationViewTitleCell>(view)) {
          cell->delegate = self();
          // The title cell shows the model the timeline targets, or null if the target no longer
          // resolves.
          cell->setPresentedModel(timeline ? modelWithRelativePath(timeline->target()) : nullptr);
          cell->timeline = timeline;
          cell->action = scriptAnimation_;
          cell->setSelectedColor(timeline && isSelected(*timeline));
        }
        if (auto custom = std::dynamic_pointer_cast<TDCollectionViewItem>(item)) custom->delegate = self();
        view->setWantsLayer(true);
        // Striped whatever the selection: the bars show which rows are selected.
        setTdBackgroundColor(*view, path.item % 2 == 1 ? cellBg() : cellAlternateBg());
        return item;
      });
}

void TPScriptAnimationVC::animationTitleDidUpdateAnimationsArray(TDAnimationViewTitleCell&) {
  tpProtect("-[TPScriptAnimationVC animationTitleDidUpdateAnimationsArray:]", [&] { reloadLists(); });
}

// ---- rows ----

void TPScriptAnimationVC::timelineCellDidSelectAnimation(TDAnimationViewTimelineCell& cell,
                                                         const std::shared_ptr<TDModelAnimation>&,
                                                         const std::shared_ptr<TDTimelineCellDraggableAnimation>&) {
  tpProtect("-[TPScriptAnimationVC timelineCell:didSelectAnimation:draggable:]", [&] {
    auto timeline = cell.timeline();
    if (!timeline) return;
    // Shift is read from the current modifier state, not from the click's event.
    const bool shift = (appkit::NSEvent::modifierFlagsNow() & appkit::NSEventModifierFlagShift) != 0;
    // With shift, the timeline is toggled in or out of the selection. Without shift, or with no
    // selection state yet, it becomes the only selected timeline.
    if (shift && selectedTimelines_) {
      auto set = *selectedTimelines_;
      auto it = std::find(set.begin(), set.end(), timeline);
      if (it != set.end())
        set.erase(it);
      else
        set.push_back(timeline);
      setSelectedTimelines(set);
    } else {
      setSelectedTimelines({timeline});
    }
  });
}

void TPScriptAnimationVC::timelineCellDidSelectMenuForDraggable(
    TDAnimationViewTimelineCell& cell, const std::shared_ptr<TDTimelineCellDraggableAnimation>& draggable) {
  tpProtect("-[TPScriptAnimationVC timelineCell:didSelectMenuForDraggable:]", [&] {
    // A second request while the menu is still presented only closes it.
    if (animationMenu_ && animationMenu_->presentingViewController()) {
      dismissViewController(animationMenu_);
      animationMenu_ = nullptr;
      return;
    }
    if (!draggable) return;
    auto c = context();
    // Focus in the related window is resigned before the menu opens.
    if (auto window = c ? c->relatedWindow.lock() : nullptr) window->makeFirstResponder(nullptr);
    animationMenu_ = TDAnimationMenu::createFromNib();
    if (!animationMenu_) return;
    // The menu gets the name of the context's selected view when that view has a model, and no
    // name otherwise.
    std::optional<std::string> viewName;
    if (auto selected = c ? c->selectedView() : nullptr; selected && selected->representedModel())
      viewName = selected->representedModel()->viewName;
    animationMenu_->setAnimation(draggable->animation, cell.timeline(), viewName);
    // The popover opens from the bar's bounds at its right edge, with transient behaviour.
    presentViewController(animationMenu_, draggable->bounds(), draggable, appkit::NSRectEdge::MaxX,
                          appkit::NSPopoverBehavior::Transient);
  });
}

std::optional<std::vector<std::shared_ptr<TDTimelineCellDraggableAnimation>>>
TPScriptAnimationVC::timelineCellAnimationsToApplyDraggingOf(
    TDAnimationViewTimelineCell&, const std::shared_ptr<TDTimelineCellDraggableAnimation>& draggable) {
  using Bars = std::vector<std::shared_ptr<TDTimelineCellDraggableAnimation>>;
  return tpProtect("-[TPScriptAnimationVC timelineCell:animationsToApplyDraggingOf:]", [&]() -> std::optional<Bars> {
    // There are no partners unless more than one animation is selected and the dragged bar's
    // animation is one of them.
    if (!draggable || selectedAnimations_->size() <= 1) return std::nullopt;
    const auto& selected = *selectedAnimations_;
    if (std::find(selected.begin(), selected.end(), draggable->animation) == selected.end()) return std::nullopt;
    auto collection = timelinesCollection_ ? timelinesCollection_->collectionView() : nullptr;
    if (!collection) return std::nullopt;
    Bars partners;
    // Only visible rows are searched, so selected bars in rows scrolled out of view are not
    // returned; the result may be empty.
    for (const auto& item : collection->visibleItems()) {
      auto row = item ? std::dynamic_pointer_cast<TDAnimationViewTimelineCell>(item->view()) : nullptr;
      if (!row) continue;
      for (const auto& bar : row->selectedDraggableAnimations())
        if (bar && bar != draggable) partners.push_back(bar);
    }
    return partners;
  });
}

void TPScriptAnimationVC::timelineCellDidUpdateTimeline(TDAnimationViewTimelineCell&) {
  // A row that changed its timeline has the live views refreshed.
  tpProtect("-[TPScriptAnimationVC timelineCellDidUpdateTimeline:]", [&] { updateViewsForCurrentFrame(); });
}

void TPScriptAnimationVC::updateViewsForCurrentFrame() {
  tpProtect("-[TPScriptAnimationVC updateViewsForCurrentFrame]", [&] {
    for (const auto& timeline : timelines()) {
      if (!timeline) continue;
      auto model = modelWithRelativePath(timeline->target());
      if (!model) continue;
      // Each timeline's state at time 0 is applied to its model as overrides; a null state clears
      // them.
      rt::Value state = timeline->modelStateForTime(0);
      if (state.isNull())
        model->clearOverrides();
      else
        model->applyOverrides(state);
      // Each live view related to the model then refreshes from the changed model.
      model->allRelatedUIElements().enumerateValidObjects([](const rt::ObjectPtr& object) {
        if (auto live = std::dynamic_pointer_cast<TDUIView>(object)) live->updateFromModel();
      });
    }
  });
}

void TPScriptAnimationVC::deleteButtonPressed() {
  tpProtect("-[TPScriptAnimationVC deleteButtonPressed]", [&] {
    // Returns at once when there is no animation or the selection is empty.
    if (!scriptAnimation_ || !selectedTimelines_ || selectedTimelines_->empty()) return;
    tpLogAction("Animation VC: Deleting animation after delete pressed");
    // Walks a copy because setSelectedTimelines replaces the selection inside the loop.
    for (const auto& timeline : std::vector<TDModelAnimationTimelinePtr>(*selectedTimelines_)) {
      if (!timeline) continue;
      timeline->animations.clear();
      timeline->postUpdateNotification();
      std::erase(scriptAnimation_->timelines, timeline);
      auto remaining = *selectedTimelines_;
      std::erase(remaining, timeline);
      // The selection shrinks one timeline at a time, and the delegate hears each step.
      setSelectedTimelines(remaining);
      tpLogAction("Animation VC: Deleting timeline after delete pressed");
    }
    // Once all are removed, the animation posts its update, and the lists and live views are
    // refreshed.
    scriptAnimation_->postUpdateNotification();
    reloadLists();
    updateViewsForCurrentFrame();
  });
}

// ---- buttons ----

int TPScriptAnimationVC::getPlayFactor() const {
  // Holding shift plays at kSlowPlayFactor; otherwise the factor is 1.
  return (appkit::NSEvent::modifierFlagsNow() & appkit::NSEventModifierFlagShift) ? kSlowPlayFactor : 1;
}

void TPScriptAnimationVC::previewPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPScriptAnimationVC previewPressed:]", [&] {
    tpLogAction("-[TPScriptAnimationVC previewPressed:]");
    // Toggles a preview of this animation alone.
    togglePlayPreviewWithFactor(getPlayFactor(), false);
  });
}

void TPScriptAnimationVC::previewAllPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPScriptAnimationVC previewAllPressed:]", [&] {
    tpLogAction("-[TPScriptAnimationVC previewAllPressed:]");
    // Toggles a looping preview of all animations.
    togglePlayPreviewWithFactor(getPlayFactor(), true);
  });
}

void TPScriptAnimationVC::donePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPScriptAnimationVC donePressed:]", [&] {
    tpLogAction("-[TPScriptAnimationVC donePressed:]");
    // Playback stops before the delegate hears Done.
    stopAnimation();
    if (auto d = delegate.lock()) d->animationScriptVCDidSelectDone(*this);
  });
}

void TPScriptAnimationVC::codePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPScriptAnimationVC codePressed:]", [&] {
    if (auto d = delegate.lock()) d->animationScriptVCPressedCode(*this);
  });
}

void TPScriptAnimationVC::gifPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPScriptAnimationVC gifPressed:]", [&] {
    if (auto d = delegate.lock()) d->animationScriptVCPressedGif(*this);
  });
}

void TPScriptAnimationVC::actionBackgroundPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPScriptAnimationVC actionBackgroundPressed:]", [&] {
    // Clicks on empty header space reach the delegate with no view.
    if (auto d = delegate.lock()) d->animationScriptVCDidSelectView(*this, nullptr, true);
  });
}

// ---- preview ----

void TPScriptAnimationVC::togglePlayPreviewWithFactor(int factor, bool allAnimations) {
  tpProtect("-[TPScriptAnimationVC togglePlayPreviewWithFactor:allAnimations:]", [&] {
    // The play state flips whichever mode is playing. Pressing Preview during Preview All stops
    // playback rather than switching modes.
    isPlaying_ = !isPlaying_;
    isPlayingAllAnimations_ = allAnimations;
    playFactor_ = static_cast<float>(factor);
    applyIsPlaying();
  });
}

void TPScriptAnimationVC::stopAnimation() {
  tpProtect("-[TPScriptAnimationVC stopAnimation]", [&] {
    // Does nothing when nothing is playing.
    if (!isPlaying_) return;
    isPlaying_ = false;
    isPlayingAllAnimations_ = false;
    // The start token is cleared, so a pending completion no longer matches it.
    if (auto preview = animationView_.lock()) preview->playStartTime = nullptr;
    applyIsPlaying();
  });
}

void TPScriptAnimationVC::updatePreviewTitles() {
  // Each button reads "Stop" only while its own mode is playing.
  if (auto button = previewButton.lock()) button->setTitle(isPlaying_ && !isPlayingAllAnimations_ ? "Stop" : "Preview");
  if (auto button = previewAllButton.lock())
    button->setTitle(isPlaying_ && isPlayingAllAnimations_ ? "Stop" : "Preview All");
}

void TPScriptAnimationVC::applyIsPlaying() {
  // Each call gets a new run number, so pending starts and loops of an earlier run return without
  // effect.
  const unsigned run = ++previewRun_;
  updatePreviewTitles();
  auto d = delegate.lock();
  // The delegate's view selection is cleared both when stopping and when starting.
  if (d) d->animationScriptVCDidSelectView(*this, nullptr, false);
  auto c = context();
  if (!isPlaying_) {
    if (auto preview = animationView_.lock()) preview->playStartTime = nullptr;
    if (d) d->animationScriptVCPreviewFinished(*this);
    if (c) c->setIsPlayingAnimation(false);
    return;
  }
  // playMode_ is 1 for all animations and 0 for this one.
  playMode_ = isPlayingAllAnimations_ ? 1 : 0;
  // The delegate supplies the preview view. Without one, nothing plays, but the context still
  // reports playing.
  auto preview = d ? d->animationScriptVCPreviewView(*this, isPlayingAllAnimations_) : nullptr;
  animationView_ = preview;
  if (preview) preview->playFactor = playFactor_;
  if (c) c->setIsPlayingAnimation(true);
  if (isPlayingAllAnimations_) {
    playAnimationsInLoop(run);
    return;
  }
  std::weak_ptr<TPScriptAnimationVC> weak = self();
  // A single preview starts after kPreviewStartDelay, with the run number taken now.
  ns::RunLoop::main().after(kPreviewStartDelay, [weak, run] {
    if (auto editor = weak.lock()) editor->playScriptAnimationOnce(run);
  });
}

void TPScriptAnimationVC::playScriptAnimationOnce(unsigned run) {
  tpProtect("-[TPScriptAnimationVC playScriptAnimationOnce]", [&] {
    // Stopped or restarted during the start delay: this start is not wanted.
    if (!isPlaying_ || run != previewRun_) return;
    auto preview = animationView_.lock();
    if (!preview || !scriptAnimation_) return;
    // The token is shared with the completion and filled in only after playAnimation returns.
    auto started = std::make_shared<rt::ObjectPtr>();
    std::weak_ptr<TPScriptAnimationVC> weak = self();
    std::weak_ptr<TDUIView> weakPreview = preview;
    preview->playAnimation(scriptAnimation_, [weak, weakPreview, started] {
      auto editor = weak.lock();
      auto view = weakPreview.lock();
      // A completion of an earlier run, or one that came before the token
      // was read (nothing played), leaves the preview as it is.
      if (!editor || !view || !*started || view->playStartTime != *started) return;
      // Only a completion of this start ends the preview.
      editor->finishPreview();
    });
    *started = preview->playStartTime;
  });
}

void TPScriptAnimationVC::finishPreview() {
  tpProtect("-[TPScriptAnimationVC finishPreview]", [&] {
    isPlaying_ = false;
    isPlayingAllAnimations_ = false;
    // Bumping the run cancels any delayed start left over. Unlike applyIsPlaying, this leaves the
    // delegate's view selection alone.
    ++previewRun_;
    if (auto preview = animationView_.lock()) preview->playStartTime = nullptr;
    updatePreviewTitles();
    if (auto c = context()) c->setIsPlayingAnimation(false);
    if (auto d = delegate.lock()) d->animationScriptVCPreviewFinished(*this);
  });
}

void TPScriptAnimationVC::playAnimationsInLoop(unsigned run) {
  tpProtect("-[TPScriptAnimationVC playAnimationsInLoop]", [&] {
    // A loop of an earlier run ends even when a new one plays now.
    if (!isPlaying_ || run != previewRun_) return;
    auto preview = animationView_.lock();
    auto c = context();
    // The preview is reset to its default state while the context reports not playing; then
    // playing is reported again.
    if (c) c->setIsPlayingAnimation(false);
    if (preview) preview->applyDefaultState();
    if (c) c->setIsPlayingAnimation(true);
    if (!preview) return;
    std::weak_ptr<TPScriptAnimationVC> weak = self();
    // Set only after playAllAnimations returns, so a completion that runs inside that call sees
    // false.
    auto returned = std::make_shared<bool>(false);
    preview->playAllAnimations([weak, run, returned] {
      // A pass that ended before it began played nothing; passing again at
      // once would never give the run loop back. It stays at "Stop".
      if (!*returned) return;
      // Each finished pass starts the next one with the same run number, until the run changes or
      // playback stops.
      if (auto editor = weak.lock()) editor->playAnimationsInLoop(run);
    });
    *returned = true;
  });
}

}  // namespace zelto

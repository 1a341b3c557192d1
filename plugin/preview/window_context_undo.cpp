// Snapshot undo of the editing context: instead of an inverse per edit,
// each main-queue turn of general changes becomes one step that puts back
// the states and actions (and the selection) as they were before it.
#include <algorithm>

#include "platform/appkit/application.h"
#include "platform/appkit/scroll_view.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/decoder.h"
#include "plugin/model/timeline.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/preview/window_context.h"

namespace zelto {

namespace {

// Only model notifications whose type is this value become undo steps.
constexpr unsigned kGeneralChange = 5;
// This type is posted after an undo replaces states and actions; it differs from kGeneralChange,
// so that update schedules no step of its own.
constexpr unsigned kUndoReplacedStates = 0;

std::optional<std::string> nameOf(const TDModelActionPtr& action) {
  return action ? std::optional<std::string>(action->name) : std::nullopt;
}

}  // namespace

// The fresh snapshot is the baseline that the first change is compared against.
void TDWindowContext::setModel(const TDModelViewPtr& model) {
  model_ = model;
  itemForNextUndo_ = createStateLevelUndoItem();
}

void TDWindowContext::modelUpdated(const ns::Notification& notification) {
  if (isApplyingUndo) return;
  // Only the editor the user works in records, and not while a sheet is up.
  auto window = relatedWindow.lock();
  if (!window || appkit::NSApplication::shared().keyWindow() != window) return;
  const rt::Value& type = notification.userInfo["type"];
  if (!type.isNumber() || type.intValue() != kGeneralChange) return;
  scheduleStatesLevelUndoAction();
}

void TDWindowContext::scheduleStatesLevelUndoAction() {
  // Any number of changes in one main-loop turn schedule a single step; the flag is cleared in the
  // block before the step is recorded.
  if (didScheduleStatesLevelUndo_) return;
  didScheduleStatesLevelUndo_ = true;
  std::weak_ptr<TDWindowContext> weak = std::static_pointer_cast<TDWindowContext>(shared_from_this());
  ns::RunLoop::main().async([weak] {
    auto context = weak.lock();
    if (!context) return;
    context->didScheduleStatesLevelUndo_ = false;
    context->addStatesLevelUndoAction();
  });
}

// Captures the selected views' paths, the model's states and actions as a dictionary, and the
// names of the selected action and the active animation. With no model, the changeset keeps its
// default.
TDUndoItemPtr TDWindowContext::createStateLevelUndoItem() const {
  auto item = std::make_shared<TDUndoItem>();
  for (const auto& view : *selectedViews_)
    if (view) item->selectedViewsPaths.push_back(view->path());
  if (model_) item->changeset = model_->toDictionaryWithFields({"states", "actions"});
  item->selectedActionName = nameOf(selectedAction_);
  item->activeAnimationName = nameOf(activeAnimation_);
  return item;
}

void TDWindowContext::addStatesLevelUndoAction() {
  auto before = itemForNextUndo_;
  itemForNextUndo_ = createStateLevelUndoItem();
  // The fresh snapshot always becomes the next baseline. A step is recorded only when there was a
  // previous snapshot and the changesets differ or either one is null.
  if (!before) return;
  if (!before->changeset.isNull() && !itemForNextUndo_->changeset.isNull() &&
      before->changeset == itemForNextUndo_->changeset)
    return;
  pushUndoItem(before);
  // The list owns the snapshot: once it drops it as the oldest, the step
  // still in the undo manager does nothing.
  std::weak_ptr<TDUndoItem> weakItem = before;
  std::weak_ptr<TDWindowContext> weakContext = std::static_pointer_cast<TDWindowContext>(shared_from_this());
  undoManager_->registerUndoWithTarget(this, [weakItem, weakContext]() mutable {
    auto context = weakContext.lock();
    if (!context) return;
    context->runBlock([&] {
      auto item = weakItem.lock();
      weakItem.reset();  // a step acts once
      if (!item) return;
      // Taken before the undo, so it holds the state that the reverse step must bring back.
      context->itemForNextUndo_ = context->createStateLevelUndoItem();
      context->undo(item);
      // The undo manager files this as the opposite of the step it performs.
      context->addStatesLevelUndoAction();
    });
  });
}

void TDWindowContext::pushUndoItem(const TDUndoItemPtr& item) {
  validUndoItems_.push_back(item);
  // One push past kMaxUndoItems erases the front entry, which is the oldest snapshot.
  if (validUndoItems_.size() > kMaxUndoItems) validUndoItems_.erase(validUndoItems_.begin());
}

void TDWindowContext::runBlock(const std::function<void()>& block) {
  // Runs block under tpProtect; a null block does nothing.
  tpProtect("-[TDWindowContext runBlock:]", [&] {
    if (block) block();
  });
}

void TDWindowContext::undo(const TDUndoItemPtr& item) {
  lastSelectionWasAnimation = false;
  if (!item) return;
  // Set first, so the model notifications caused by the restore record nothing.
  isApplyingUndo = true;
  auto scroll = canvasScrollView.lock();
  auto clip = scroll ? scroll->contentView() : nullptr;
  // Without a scroll view the saved origin comes from an empty rect and the magnification is 1,
  // and nothing is put back afterwards.
  const gfx::Rect visible = clip ? clip->bounds() : gfx::Rect{};
  const double magnification = scroll ? scroll->magnification() : 1;
  if (item->type == TDUndoItem::kStatesLevel) undoStatesChange(*item);
  restoreSelectionFromItem(*item);
  // The applied snapshot leaves the list; the registered closure still holds it until it returns.
  std::erase(validUndoItems_, item);
  std::weak_ptr<TDWindowContext> weak = std::static_pointer_cast<TDWindowContext>(shared_from_this());
  // Saves and rebuilds answering the restore post changes until then.
  ns::RunLoop::main().async([weak] {
    if (auto context = weak.lock()) context->isApplyingUndo = false;
  });
  // The rebuild must not move the user's view of the canvas.
  if (scroll) {
    scroll->setMagnification(magnification);
    if (clip) clip->scrollToPoint(visible.origin());
  }
}

void TDWindowContext::undoStatesChange(const TDUndoItem& item) {
  // A changeset that does not decode to a TDModelView, or a missing model, changes nothing and
  // posts no notice. Otherwise only states and actions are replaced.
  auto decoded = std::dynamic_pointer_cast<TDModelView>(TDModelDecoder::modelObjectFromDictionary(item.changeset));
  if (!decoded || !model_) return;
  model_->states = decoded->states;
  model_->actions = decoded->actions;
  model_->postUpdateNotificationType(kUndoReplacedStates);
  notify("windowContextDidUndo:", &TDWindowContextSubscriber::windowContextDidUndo);
}

void TDWindowContext::restoreSelectionFromItem(const TDUndoItem& item) {
  auto views = std::make_shared<TDUIViewOrderedSet>();
  auto states = container();
  for (const auto& path : item.selectedViewsPaths) {
    tpProtect("-[TDWindowContext restoreSelectionFromItem:]", [&] {
      // The state name is the text before the first "->" and the model path is the text after the
      // last one, so "Main->a->b" looks up "b" in state Main. Paths with no "->", and paths that
      // no longer resolve to a live view, are skipped.
      const auto split = path.find("->");
      if (split == std::string::npos || !states) return;
      auto stateView = states->stateViewForStateWithName(path.substr(0, split));
      auto root = stateView && stateView->rootView() ? stateView->rootView()->representedModel() : nullptr;
      auto model = root ? root->modelWithRelativePath(path.substr(path.rfind("->") + 2)) : nullptr;
      auto live = model ? std::dynamic_pointer_cast<TDUIView>(model->relatedUIElement.lock()) : nullptr;
      // Duplicate views are kept once, in the order first seen.
      if (live && std::find(views->begin(), views->end(), live) == views->end()) views->push_back(live);
    });
  }
  setSelectedViews(views);
  // The action is looked up on the primary view of the selection just restored; with no saved name
  // or no primary model, the action is cleared.
  if (item.selectedActionName && selectedView_ && selectedView_->representedModel())
    setSelectedAction(selectedView_->representedModel()->actionWithName(*item.selectedActionName));
  else
    setSelectedAction(nullptr);
  // No saved name clears the active animation. A name that is not found leaves it as it is, and a
  // found action that is not a script animation clears it.
  if (!item.activeAnimationName) {
    setActiveAnimation(nullptr, nullptr);
  } else if (model_) {
    if (auto action = model_->actionWithName(*item.activeAnimationName))
      setActiveAnimation(std::dynamic_pointer_cast<TDModelActionScriptAnimation>(action), model_);
  }
}

void TDWindowContext::clearUndoActions() { undoManager_->removeAllActionsWithTarget(this); }

// Drops every registered step and snapshot and takes the current state as the new baseline.
void TDWindowContext::takeUndoBaseline() {
  clearUndoActions();
  validUndoItems_.clear();
  itemForNextUndo_ = createStateLevelUndoItem();
}

}  // namespace zelto

/*
 * Keeps undo and redo history as two stacks of action groups, and replays a group in reverse to
 * move it from one stack to the other. Each registration goes to one place, checked in this order:
 * the group being collected during a replay, the open group while the nesting level is above zero,
 * or straight onto the undo stack as a one-action group. Closing the outermost group moves the
 * open actions onto the undo stack. The observer and the change handler are told after each step.
 */
#include "platform/sketch/undo_manager.h"

#include "platform/runtime/exception.h"

namespace sketch {

RT_DEFINE_CLASS_NAMED(UndoManager, "NSUndoManager", rt::Object, "beginUndoGrouping", "endUndoGrouping",
                      "groupingLevel", "registerUndoWithTarget:selector:object:", "removeAllActionsWithTarget:",
                      "disableUndoRegistration", "enableUndoRegistration",
                      "isUndoRegistrationEnabled", "undo", "redo", "canUndo", "canRedo", "isUndoing", "isRedoing", "undoActionName",
                      "removeAllActions")

void UndoManager::Stack::push(Group&& group) {
  // Empty groups are never stored, so every group on a stack holds at least one action; pop,
  // lastGroupFront and replay rely on that.
  if (group.empty()) return;
  // The group starts at the current action count: with starts {0, 2} and 5 actions, a pushed group
  // starts at 5.
  starts_.push_back(actions_.size());
  for (auto& action : group) actions_.push_back(std::move(action));
}

void UndoManager::Stack::push(Action&& action) {
  starts_.push_back(actions_.size());
  actions_.push_back(std::move(action));
}

// Precondition: the stack is not empty. With starts {0, 2} over 5 actions, pop takes actions 2 to
// 4, leaving starts {0} and 2 actions.
UndoManager::Group UndoManager::Stack::pop() {
  const std::size_t start = starts_.back();
  starts_.pop_back();
  Group group;
  group.reserve(actions_.size() - start);
  for (std::size_t i = start; i < actions_.size(); ++i) group.push_back(std::move(actions_[i]));
  actions_.erase(actions_.begin() + static_cast<std::ptrdiff_t>(start), actions_.end());
  return group;
}

template <class Pred>
void UndoManager::Stack::eraseIf(Pred pred) {
  std::vector<Action> kept;
  std::vector<std::size_t> starts;
  for (std::size_t g = 0; g < starts_.size(); ++g) {
    // A group ends where the next one starts, and the last one ends at the list's end. With starts
    // {0, 2, 3} over 5 actions, if pred removes action 2, the middle group vanishes and the new
    // starts are {0, 2}.
    const std::size_t end = g + 1 < starts_.size() ? starts_[g + 1] : actions_.size();
    const std::size_t before = kept.size();
    for (std::size_t i = starts_[g]; i < end; ++i)
      if (!pred(actions_[i])) kept.push_back(std::move(actions_[i]));
    // A group left with no action goes with them.
    if (kept.size() > before) starts.push_back(before);
  }
  actions_ = std::move(kept);
  starts_ = std::move(starts);
}

void UndoManager::Stack::clear() {
  std::vector<Action>().swap(actions_);
  std::vector<std::size_t>().swap(starts_);
}

void UndoManager::notify(UndoEvent::Kind kind, const std::string& name) {
  // The event carries the level after the step.
  if (observer_) observer_({kind, name, level_});
}

void UndoManager::beginUndoGrouping() {
  ++level_;
  notify(UndoEvent::Kind::GroupOpened, "");
}

void UndoManager::endUndoGrouping() {
  if (level_ == 0)
    throw rt::Exception(rt::kInternalInconsistencyException, "endUndoGrouping called with no open undo group");
  --level_;
  // Only the outermost close stores a group; inner closes just lower the level, so their actions
  // stay in open_.
  if (level_ == 0 && !open_.empty()) {
    undoStack_.push(std::move(open_));
    // A moved-from vector is valid but unspecified; clearing it makes the next group start empty.
    open_.clear();
  }
  notify(UndoEvent::Kind::GroupClosed, "");
}

void UndoManager::registerUndo(std::string name, UndoBlock undo) { add({std::move(name), std::move(undo)}); }

// Target-tagged actions carry an empty name; the target is what removeAllActionsWithTarget
// matches.
void UndoManager::registerUndoWithTarget(const void* target, UndoBlock undo) { add({"", std::move(undo), target}); }

void UndoManager::enableUndoRegistration() {
  if (disabled_ == 0)
    throw rt::Exception(rt::kInternalInconsistencyException,
                        "enableUndoRegistration called without a matching disableUndoRegistration");
  --disabled_;
}

void UndoManager::add(Action action) {
  // A null block is dropped with no notification.
  if (!action.block) return;
  // While disabled, the change still counts as an edit: the change handler runs, but the observer
  // gets no event.
  if (disabled_ > 0) {
    if (changeHandler_) changeHandler_();
    return;
  }
  // The name is told only when someone listens: the copy is kept for them.
  std::string name;
  if (observer_) name = action.name;
  // During a replay the action joins the inverse group for the other stack, and the redo stack is
  // left alone; this is how undo fills the redo stack.
  if (collecting_) {
    collecting_->push_back(std::move(action));
  } else if (level_ > 0) {
    open_.push_back(std::move(action));
    if (!redoStack_.empty()) redoStack_.clear();
  } else {
    undoStack_.push(std::move(action));
    if (!redoStack_.empty()) redoStack_.clear();
  }
  notify(UndoEvent::Kind::ActionRegistered, name);
  if (changeHandler_) changeHandler_();
}

void UndoManager::removeAllActionsWithTarget(const void* target) {
  auto ofTarget = [target](const Action& a) { return a.target == target; };
  std::erase_if(open_, ofTarget);
  undoStack_.eraseIf(ofTarget);
  redoStack_.eraseIf(ofTarget);
}

std::string UndoManager::undoActionName() const {
  if (undoStack_.empty()) return "";
  return undoStack_.lastGroupFront().name;
}

void UndoManager::replay(Stack& from, Stack& to, Mode mode, UndoEvent::Kind kind) {
  if (level_ > 0)
    throw rt::Exception(rt::kInternalInconsistencyException,
                        std::string(kind == UndoEvent::Kind::Undo ? "undo" : "redo") +
                            " was called with an open undo group (level " + std::to_string(level_) + ")");
  // A replay requested from inside a block being replayed does nothing.
  if (from.empty() || mode_ != Mode::Normal) return;
  Group group = from.pop();
  Group inverse;
  mode_ = mode;
  collecting_ = &inverse;
  try {
    // Blocks run last-registered first.
    for (auto it = group.rbegin(); it != group.rend(); ++it) it->block();
  } catch (...) {
    mode_ = Mode::Normal;
    collecting_ = nullptr;
    throw;
  }
  mode_ = Mode::Normal;
  collecting_ = nullptr;
  // An empty inverse is not pushed, so a group whose blocks register nothing cannot be redone.
  to.push(std::move(inverse));
  notify(kind, group.front().name);
  if (changeHandler_) changeHandler_();
}

void UndoManager::undo() { replay(undoStack_, redoStack_, Mode::Undoing, UndoEvent::Kind::Undo); }
void UndoManager::redo() { replay(redoStack_, undoStack_, Mode::Redoing, UndoEvent::Kind::Redo); }

void UndoManager::removeAllActions() {
  undoStack_.clear();
  redoStack_.clear();
  // The level is forced to zero, so a later endUndoGrouping throws as unbalanced.
  Group().swap(open_);
  level_ = 0;
}

}  // namespace sketch

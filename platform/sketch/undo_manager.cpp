#include "platform/sketch/undo_manager.h"

#include "platform/runtime/exception.h"

namespace sketch {

RT_DEFINE_CLASS_NAMED(UndoManager, "NSUndoManager", rt::Object, "beginUndoGrouping", "endUndoGrouping",
                      "groupingLevel", "registerUndoWithTarget:selector:object:", "removeAllActionsWithTarget:",
                      "undo", "redo", "canUndo", "canRedo", "isUndoing", "isRedoing", "undoActionName",
                      "removeAllActions")

void UndoManager::notify(UndoEvent::Kind kind, const std::string& name) {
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
  if (level_ == 0 && !open_.empty()) {
    undoStack_.push_back(std::move(open_));
    open_.clear();
  }
  notify(UndoEvent::Kind::GroupClosed, "");
}

void UndoManager::registerUndo(std::string name, std::function<void()> undo) {
  add({std::move(name), std::move(undo)});
}

void UndoManager::registerUndoWithTarget(const void* target, std::function<void()> undo) {
  add({"", std::move(undo), target});
}

void UndoManager::add(Action action) {
  if (!action.block) return;
  const std::string name = action.name;
  if (collecting_) {
    collecting_->push_back(std::move(action));
  } else if (level_ > 0) {
    open_.push_back(std::move(action));
    redoStack_.clear();
  } else {
    undoStack_.push_back(Group{std::move(action)});
    redoStack_.clear();
  }
  notify(UndoEvent::Kind::ActionRegistered, name);
  if (changeHandler_) changeHandler_();
}

void UndoManager::removeAllActionsWithTarget(const void* target) {
  auto ofTarget = [target](const Action& a) { return a.target == target; };
  std::erase_if(open_, ofTarget);
  for (auto* stack : {&undoStack_, &redoStack_}) {
    for (auto& group : *stack) std::erase_if(group, ofTarget);
    std::erase_if(*stack, [](const Group& g) { return g.empty(); });
  }
}

std::string UndoManager::undoActionName() const {
  if (undoStack_.empty()) return "";
  return undoStack_.back().front().name;
}

void UndoManager::replay(std::vector<Group>& from, std::vector<Group>& to, Mode mode, UndoEvent::Kind kind) {
  if (level_ > 0)
    throw rt::Exception(rt::kInternalInconsistencyException,
                        std::string(kind == UndoEvent::Kind::Undo ? "undo" : "redo") +
                            " was called with an open undo group (level " + std::to_string(level_) + ")");
  if (from.empty() || mode_ != Mode::Normal) return;
  Group group = std::move(from.back());
  from.pop_back();
  Group inverse;
  mode_ = mode;
  collecting_ = &inverse;
  try {
    for (auto it = group.rbegin(); it != group.rend(); ++it) it->block();
  } catch (...) {
    mode_ = Mode::Normal;
    collecting_ = nullptr;
    throw;
  }
  mode_ = Mode::Normal;
  collecting_ = nullptr;
  if (!inverse.empty()) to.push_back(std::move(inverse));
  notify(kind, group.front().name);
  if (changeHandler_) changeHandler_();
}

void UndoManager::undo() { replay(undoStack_, redoStack_, Mode::Undoing, UndoEvent::Kind::Undo); }
void UndoManager::redo() { replay(redoStack_, undoStack_, Mode::Redoing, UndoEvent::Kind::Redo); }

void UndoManager::removeAllActions() {
  undoStack_.clear();
  redoStack_.clear();
  open_.clear();
  level_ = 0;
}

}  // namespace sketch

#pragma once
// The document's undo manager (runtime name "NSUndoManager").
//
// Contract:
// - Actions are registered with a name and a block that undoes them. An
//   action registered while no group is open forms a group of its own.
// - `beginUndoGrouping` / `endUndoGrouping` nest; only the outermost pair
//   makes a group (inner groups fold into it). A group with no action is
//   dropped. `endUndoGrouping` with no open group throws rt::Exception
//   (NSInternalInconsistencyException); so do `undo` and `redo` while a
//   group is open.
// - `undo` runs the last group's blocks in reverse order; what those blocks
//   register (the usual way to make an action redoable) becomes the redo
//   group. `redo` is the mirror image. A new registration outside undo and
//   redo clears the redo stack.
// - The observer sees every step (for traces); the change handler (the
//   document's edited flag) is told of every registration, undo and redo.
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/object.h"

namespace sketch {

struct UndoEvent {
  enum class Kind { GroupOpened, GroupClosed, ActionRegistered, Undo, Redo };
  Kind kind;
  std::string name;  // the action's name (registration) or the group's (undo / redo)
  int groupingLevel;  // after the step
};

class UndoManager : public rt::Object {
  RT_CLASS(UndoManager)
 public:
  using Observer = std::function<void(const UndoEvent&)>;

  void beginUndoGrouping();
  void endUndoGrouping();
  int groupingLevel() const { return level_; }

  void registerUndo(std::string name, std::function<void()> undo);
  void registerUndoWithTarget(const void* target, std::function<void()> undo);
  void removeAllActionsWithTarget(const void* target);
  void undo();
  void redo();
  bool canUndo() const { return !undoStack_.empty(); }
  // Steps an undo could take back now.
  std::size_t undoCount() const { return undoStack_.size(); }
  bool canRedo() const { return !redoStack_.empty(); }
  bool isUndoing() const { return mode_ == Mode::Undoing; }
  bool isRedoing() const { return mode_ == Mode::Redoing; }
  std::string undoActionName() const;  // the name of the group `undo` would revert, or ""
  void removeAllActions();

  void setObserver(Observer observer) { observer_ = std::move(observer); }
  void setChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }

 private:
  struct Action {
    std::string name;
    std::function<void()> block;
    const void* target = nullptr;
  };
  using Group = std::vector<Action>;
  enum class Mode { Normal, Undoing, Redoing };

  void notify(UndoEvent::Kind kind, const std::string& name);
  void add(Action action);
  void replay(std::vector<Group>& from, std::vector<Group>& to, Mode mode, UndoEvent::Kind kind);

  int level_ = 0;
  Group open_;
  std::vector<Group> undoStack_;
  std::vector<Group> redoStack_;
  Mode mode_ = Mode::Normal;
  Group* collecting_ = nullptr;  // during undo / redo: the group being built for the other stack
  Observer observer_;
  std::function<void()> changeHandler_;
};

}  // namespace sketch

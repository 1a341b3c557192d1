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
// - `disableUndoRegistration` / `enableUndoRegistration` nest; while
//   disabled, registrations are dropped (the change handler is still told,
//   as the change happened). `enableUndoRegistration` with none disabled
//   throws rt::Exception (NSInternalInconsistencyException).
// - The observer sees every step (for traces); the change handler (the
//   document's edited flag) is told of every registration, undo and redo.
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/runtime/object.h"

namespace sketch {

struct UndoEvent {
  enum class Kind { GroupOpened, GroupClosed, ActionRegistered, Undo, Redo };
  Kind kind;
  std::string name;  // the action's name (registration) or the group's (undo / redo)
  int groupingLevel;  // after the step
};

// A block that undoes one step: any callable up to a few pointers in size
// is kept inline, so a registration as small as a frame change (a weak
// layer link and the old frame) costs no allocation of its own; a larger
// one is kept on the heap. Move-only. Empty when made from an empty
// std::function or a null pointer.
class UndoBlock {
 public:
  UndoBlock() = default;
  UndoBlock(std::nullptr_t) {}
  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, UndoBlock> && std::is_invocable_v<D&>>>
  UndoBlock(F&& f) {
    if constexpr (std::is_same_v<D, std::function<void()>>)
      if (!f) return;
    if constexpr (sizeof(D) <= kInline && alignof(D) <= alignof(std::max_align_t) &&
                  std::is_nothrow_move_constructible_v<D>) {
      ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
      ops_ = &inlineOps<D>;
    } else {
      *reinterpret_cast<D**>(storage_) = new D(std::forward<F>(f));
      ops_ = &heapOps<D>;
    }
  }
  UndoBlock(UndoBlock&& other) noexcept : ops_(other.ops_) {
    if (ops_) ops_->move(other.storage_, storage_);
    other.ops_ = nullptr;
  }
  UndoBlock& operator=(UndoBlock&& other) noexcept {
    if (this != &other) {
      reset();
      ops_ = other.ops_;
      if (ops_) ops_->move(other.storage_, storage_);
      other.ops_ = nullptr;
    }
    return *this;
  }
  UndoBlock(const UndoBlock&) = delete;
  UndoBlock& operator=(const UndoBlock&) = delete;
  ~UndoBlock() { reset(); }

  explicit operator bool() const { return ops_ != nullptr; }
  void operator()() { ops_->call(storage_); }

 private:
  static constexpr std::size_t kInline = 48;
  struct Ops {
    void (*call)(void*);
    void (*move)(void* from, void* to);  // leaves `from` destroyed
    void (*destroy)(void*);
  };
  template <class D>
  static constexpr Ops inlineOps{
      [](void* p) { (*static_cast<D*>(p))(); },
      [](void* from, void* to) {
        ::new (to) D(std::move(*static_cast<D*>(from)));
        static_cast<D*>(from)->~D();
      },
      [](void* p) { static_cast<D*>(p)->~D(); }};
  template <class D>
  static constexpr Ops heapOps{[](void* p) { (**static_cast<D**>(p))(); },
                               [](void* from, void* to) { *static_cast<D**>(to) = *static_cast<D**>(from); },
                               [](void* p) { delete *static_cast<D**>(p); }};

  void reset() {
    if (ops_) ops_->destroy(storage_);
    ops_ = nullptr;
  }

  alignas(std::max_align_t) unsigned char storage_[kInline];
  const Ops* ops_ = nullptr;
};

class UndoManager : public rt::Object {
  RT_CLASS(UndoManager)
 public:
  using Observer = std::function<void(const UndoEvent&)>;

  void beginUndoGrouping();
  void endUndoGrouping();
  int groupingLevel() const { return level_; }

  void registerUndo(std::string name, UndoBlock undo);
  void registerUndoWithTarget(const void* target, UndoBlock undo);
  void removeAllActionsWithTarget(const void* target);
  void disableUndoRegistration() { ++disabled_; }
  void enableUndoRegistration();
  bool isUndoRegistrationEnabled() const { return disabled_ == 0; }
  void undo();
  void redo();
  bool canUndo() const { return !undoStack_.empty(); }
  // Steps an undo could take back now.
  std::size_t undoCount() const { return undoStack_.groups(); }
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
    UndoBlock block;
    const void* target = nullptr;
  };
  using Group = std::vector<Action>;
  // Groups one after another in one list of actions, each group starting
  // where `starts` says: a step of its own (a registration outside any
  // group, as a layout's frame changes are) adds no list of its own.
  class Stack {
   public:
    bool empty() const { return starts_.empty(); }
    std::size_t groups() const { return starts_.size(); }
    void push(Group&& group);
    void push(Action&& action);
    Group pop();
    const Action& lastGroupFront() const { return actions_[starts_.back()]; }
    template <class Pred>
    void eraseIf(Pred pred);
    // Gives back its memory: a cleared stack holds nothing.
    void clear();

   private:
    std::vector<Action> actions_;
    std::vector<std::size_t> starts_;
  };
  enum class Mode { Normal, Undoing, Redoing };

  void notify(UndoEvent::Kind kind, const std::string& name);
  void add(Action action);
  void replay(Stack& from, Stack& to, Mode mode, UndoEvent::Kind kind);

  int level_ = 0;
  int disabled_ = 0;
  Group open_;
  Stack undoStack_;
  Stack redoStack_;
  Mode mode_ = Mode::Normal;
  Group* collecting_ = nullptr;  // during undo / redo: the group being built for the other stack
  Observer observer_;
  std::function<void()> changeHandler_;
};

// Calls `Begin` on a manager for a scope and `End` as it leaves (on no
// manager, nothing).
template <void (UndoManager::*Begin)(), void (UndoManager::*End)()>
class UndoManagerScope {
 public:
  explicit UndoManagerScope(std::shared_ptr<UndoManager> manager) : manager_(std::move(manager)) {
    if (manager_) ((*manager_).*Begin)();
  }
  ~UndoManagerScope() {
    if (manager_) ((*manager_).*End)();
  }
  UndoManagerScope(const UndoManagerScope&) = delete;
  UndoManagerScope& operator=(const UndoManagerScope&) = delete;

 private:
  std::shared_ptr<UndoManager> manager_;
};

// One host operation as one undo step: a group open for the scope. Nested in
// an open group it folds into that one.
using UndoGroupScope = UndoManagerScope<&UndoManager::beginUndoGrouping, &UndoManager::endUndoGrouping>;
// Undo registration off for the scope: what the host does on its own behalf
// leaves no step.
using UndoRegistrationOff =
    UndoManagerScope<&UndoManager::disableUndoRegistration, &UndoManager::enableUndoRegistration>;

}  // namespace sketch

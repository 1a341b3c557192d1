#pragma once
// What one undo of the interactions editor restores: its states and
// actions, as its snapshots keep them.
#include <gtest/gtest.h>

#include "platform/foundation/run_loop.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/preview/window_context.h"

namespace zelto::test {

inline rt::Value editorModel(const TDWindowContext& context) { return context.createStateLevelUndoItem()->changeset; }

// Runs `action` until the run loop is idle; succeeds when it changed the
// editor's states or actions, one undo of the editor brings back exactly
// what was there, and redo makes the changed model again (left so for the
// caller).
template <class F>
::testing::AssertionResult oneEditorUndoStep(TDWindowContext& context, F&& action) {
  auto model = [&] { return editorModel(context); };
  ns::RunLoop::main().runUntilIdle();
  const rt::Value before = model();
  action();
  ns::RunLoop::main().runUntilIdle();
  const rt::Value after = model();
  if (after == before) return ::testing::AssertionFailure() << "the action changed nothing";
  auto& undo = *context.undoManager();
  undo.undo();
  ns::RunLoop::main().runUntilIdle();
  if (const rt::Value undone = model(); undone != before)
    return ::testing::AssertionFailure() << "one undo left\n" << undone.description() << "\ninstead of\n"
                                         << before.description();
  undo.redo();
  ns::RunLoop::main().runUntilIdle();
  if (const rt::Value redone = model(); redone != after)
    return ::testing::AssertionFailure() << "redo made\n" << redone.description() << "\ninstead of\n"
                                         << after.description();
  return ::testing::AssertionSuccess();
}

}  // namespace zelto::test

/*
 * Keeps the opener in a function-local static built on first use, so registering and calling work
 * whatever the order of static initialization.
 */
#include "plugin/panel/interactions_editor_entry.h"

#include "plugin/foundation/upward_call.h"

namespace zelto {

namespace {
UpwardCall<const std::shared_ptr<sketch::MSLayer>&, long>& opener() {
  static UpwardCall<const std::shared_ptr<sketch::MSLayer>&, long> call;
  return call;
}
}  // namespace

void setInteractionsEditorOpener(InteractionsEditorOpener value) { opener().set(std::move(value)); }

void openInteractionsEditor(const std::shared_ptr<sketch::MSLayer>& layer, long mode) { opener()(layer, mode); }

}  // namespace zelto

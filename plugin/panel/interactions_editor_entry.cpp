#include "plugin/panel/interactions_editor_entry.h"

#include "plugin/foundation/test_reset.h"

namespace zelto {

namespace {
InteractionsEditorOpener& opener() {
  static InteractionsEditorOpener instance;
  return instance;
}
void resetOpener() { opener() = nullptr; }
[[maybe_unused]] const bool kReset = registerTestReset(&resetOpener);
}  // namespace

void setInteractionsEditorOpener(InteractionsEditorOpener value) { opener() = std::move(value); }

void openInteractionsEditor(const std::shared_ptr<sketch::MSLayer>& layer, long mode) {
  if (opener()) opener()(layer, mode);
}

}  // namespace zelto

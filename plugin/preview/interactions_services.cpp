#include "plugin/preview/interactions_services.h"

#include <algorithm>

#include "platform/appkit/layer.h"
#include "plugin/foundation/logging.h"

namespace zelto {

RT_DEFINE_CLASS(TPInteractionsActions, rt::Object, "canAddComponentAction", "addComponentAction")

// ---- actions ----

bool TPInteractionsActions::canAddComponentAction() const {
  auto context = context_.lock();
  if (!context || context->mode != TDWindowContext::kComponentMode) return false;
  auto views = context->multipleSelectedViews();
  if (views.size() == 1) return views.front()->alphaValue() > 0;
  return views.empty() && context->selectedStateView() != nullptr;
}

void TPInteractionsActions::addComponentAction() {
  auto context = context_.lock();
  if (!context) return;
  if (auto view = context->selectedView())
    requests_.push_back(view);
  else if (auto state = context->selectedStateView())
    requests_.push_back(state);
}

}  // namespace zelto

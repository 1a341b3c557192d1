#include "plugin/interactions/interactions_properties.h"

#include "plugin/interactions/component_actions_pane.h"

namespace zelto {

RT_DEFINE_CLASS(TPInteractionsProperties, appkit::NSView, "setContext:", "selectedAnimationDraggables",
                "selectedAnimations")

std::shared_ptr<TPInteractionsProperties> TPInteractionsProperties::create() {
  auto inspector = std::make_shared<TPInteractionsProperties>();
  if (auto pane = TPComponentActionsProperties::create()) {
    inspector->addSubview(pane);
    inspector->actionsProperties = pane;
  }
  return inspector;
}

void TPInteractionsProperties::setContext(const std::shared_ptr<TDWindowContext>& context) {
  context_ = context;
  if (context) context->addSubscriber(std::dynamic_pointer_cast<TDWindowContextSubscriber>(shared_from_this()));
  if (auto pane = actionsProperties.lock()) {
    pane->setHidden(!context || context->mode != TDWindowContext::kComponentMode);
    pane->setContext(context);
  }
}

}  // namespace zelto

#include "plugin/interactions/interactions_properties.h"

namespace zelto {

RT_DEFINE_CLASS(TPInteractionsProperties, appkit::NSView, "setContext:", "selectedAnimationDraggables",
                "selectedAnimations")

std::shared_ptr<TPInteractionsProperties> TPInteractionsProperties::create() {
  return std::make_shared<TPInteractionsProperties>();
}

void TPInteractionsProperties::setContext(const std::shared_ptr<TDWindowContext>& context) {
  context_ = context;
  if (context) context->addSubscriber(std::dynamic_pointer_cast<TDWindowContextSubscriber>(shared_from_this()));
}

}  // namespace zelto

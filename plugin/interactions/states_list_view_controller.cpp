#include "plugin/interactions/states_list_view_controller.h"

#include "platform/appkit/nib.h"

namespace zelto {

RT_DEFINE_CLASS(TPStatesListViewController, appkit::NSViewController, "setContext:",
                "canvasController:shouldAllowSelectionOf:")

std::shared_ptr<TPStatesListViewController> TPStatesListViewController::instantiate() {
  if (!appkit::NSNib::nibNamed(kNibName))
    appkit::NSNib::registerNib(kNibName, [](const rt::ObjectPtr&) {
      return std::vector<rt::ObjectPtr>{std::make_shared<TPStatesListViewController>()};
    });
  return appkit::NSNib::firstObjectOfClass<TPStatesListViewController>(kNibName);
}

void TPStatesListViewController::setContext(const std::shared_ptr<TDWindowContext>& context) {
  context_ = context;
  if (context) context->addSubscriber(std::dynamic_pointer_cast<TDWindowContextSubscriber>(shared_from_this()));
}

bool TPStatesListViewController::canvasControllerShouldAllowSelectionOf(TPInteractionsCanvasController&,
                                                                          const std::shared_ptr<appkit::NSView>& view) {
  if (std::dynamic_pointer_cast<TPStateView>(view)) return true;
  auto live = std::dynamic_pointer_cast<TDUIView>(view);
  if (!live) return false;
  auto component = live->containingComponent();
  return component && component.get() == live->rootContainerView().get();
}

}  // namespace zelto

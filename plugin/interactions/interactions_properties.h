#pragma once
// The editor's inspector, in least form: it follows the current context
// and holds what the timeline panel selected.
#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/view.h"
#include "plugin/preview/interactions_services.h"

namespace zelto {

class TPComponentActionsProperties;

class TPInteractionsProperties : public appkit::NSView, public TDWindowContextSubscriber {
  RT_CLASS(TPInteractionsProperties)
 public:
  static std::shared_ptr<TPInteractionsProperties> create();

  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  // None detaches.
  void setContext(const std::shared_ptr<TDWindowContext>& context);

  // The bars picked in the timeline panel; none when nothing is picked.
  std::optional<std::vector<std::shared_ptr<appkit::NSView>>> selectedAnimationDraggables;
  std::vector<rt::ObjectPtr> selectedAnimations;
  // The component actions pane, shown in component mode only.
  std::weak_ptr<TPComponentActionsProperties> actionsProperties;

 private:
  std::weak_ptr<TDWindowContext> context_;
};

}  // namespace zelto

#pragma once
// The inspector's pane of a keyframe animation: whether the exported
// animation loops forever (loop count 0) or plays once (1).
#include <memory>

#include "platform/appkit/view.h"
#include "plugin/preview/interactions_services.h"

namespace appkit {
class NSButton;
}

namespace zelto {

class TPAnimationProperties : public appkit::NSView {
  RT_CLASS(TPAnimationProperties)
 public:
  static constexpr long kDefaultFps = 30;
  static constexpr long kDefaultScale = 100;

  using NSView::NSView;

  std::shared_ptr<TDWindowContext> context;
  std::shared_ptr<appkit::NSButton> loopWholeAnimationCheckbox;

  // The box follows the stored settings only here: a change made elsewhere
  // shows on the next context.
  void setContext(const std::shared_ptr<TDWindowContext>& context);
  void loopWholeAnimationCheckboxPressed(const rt::ObjectPtr& sender);

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;
};

}  // namespace zelto

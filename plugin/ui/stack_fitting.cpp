/*
 * Implements fitStackViewHeight by replacing only the frame's height with the stack's fitting
 * height.
 */
#include "plugin/ui/stack_fitting.h"

#include "platform/appkit/stack_view.h"

namespace zelto {

void fitStackViewHeight(appkit::NSStackView& stack) {
  const gfx::Rect frame = stack.frame();
  stack.setFrame({frame.x, frame.y, frame.width, stack.fittingSize().height});
}

}  // namespace zelto

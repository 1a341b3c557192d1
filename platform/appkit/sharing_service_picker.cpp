/*
 * Records a share picker's showing without drawing anything. A copy of the last picker shown is
 * kept in a process-wide slot that tests read and clear.
 */
#include "platform/appkit/sharing_service_picker.h"

namespace appkit {
namespace {
std::shared_ptr<NSSharingServicePicker>& last() {
  // Allocated once and never freed, so the slot stays usable during static destruction.
  static auto* shown = new std::shared_ptr<NSSharingServicePicker>;
  return *shown;
}
}  // namespace

void NSSharingServicePicker::showRelativeToRect(const gfx::Rect& rect, const std::shared_ptr<NSView>& view,
                                                NSRectEdge preferredEdge) {
  rect_ = rect;
  anchor_ = view;
  edge_ = preferredEdge;
  shown_ = true;
  // A copy is stored, so later changes to this picker do not appear in lastShown().
  last() = std::make_shared<NSSharingServicePicker>(*this);
}

std::shared_ptr<NSSharingServicePicker> NSSharingServicePicker::lastShown() { return last(); }
void NSSharingServicePicker::resetForTesting() { last().reset(); }

}  // namespace appkit

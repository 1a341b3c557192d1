#include "plugin/ui/link_layer_button.h"

#include <cmath>

#include "platform/appkit/color.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/ui/control_utils.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPLinkLayerButton, TPCreateLinkButton, "updateForScale:", "representedLayer",
                "setRepresentedLayer:", "hovered", "setHovered:")

namespace {
// Title height on screen, whatever the zoom.
constexpr double kTitleSize = 20;

// A zoom without a page, or a broken one, would give an endless or negative
// font: such a zoom is not used.
bool usableZoom(double zoom) { return std::isfinite(zoom) && zoom > 0; }

appkit::NSFont titleFont(double size) { return appkit::NSFont::systemFontOfSize(size, appkit::NSFontWeightSemibold); }
}  // namespace

void TPLinkLayerButton::updateNotHovered() {
  setTdBackgroundColor(*this, appkit::NSColor::clearColor());
  setTnBorderWidth(*this, 0);
  setTitleColor(*this, appkit::NSColor::clearColor());
  hovered_ = false;
}

void TPLinkLayerButton::updateHovered() {
  tpProtect("-[TPLinkLayerButton updateHovered]", [&] {
    auto page = TPHostAccess::currentPage();
    double zoom = page ? page->zoomValue() : 0;
    if (usableZoom(zoom)) setFont(titleFont(kTitleSize / zoom));
    setTitleColor(*this, appkit::NSColor::whiteColor());
    hovered_ = true;
  });
}

void TPLinkLayerButton::updateForScale(float scale) {
  if (usableZoom(scale)) setFont(titleFont(static_cast<float>(kTitleSize) / scale));
  setTitle(title());
  if (!hovered_) setTitleColor(*this, appkit::NSColor::clearColor());
}

}  // namespace zelto

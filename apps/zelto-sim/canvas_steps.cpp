// Scenario verbs of the canvas of the document window:
//   canvas-zoom {zoom: z, scroll: [x, y]}   sets the current page's zoom
//                                           and scroll origin (either may be
//                                           left out) as a pinch or a scroll
//                                           would, and prints both
#include "apps/zelto-sim/steps.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"

namespace zelto::sim {
namespace {

void canvasZoom(Scene& scene, const rt::Value& step) {
  auto page = scene.document()->currentPage();
  if (!page) throw rt::Exception("the document has no current page");
  if (!step["zoom"].isNull()) {
    const double zoom = step["zoom"].doubleValue();
    if (!(zoom > 0)) throw rt::Exception("canvas-zoom needs a zoom above 0");
    page->setZoomValue(zoom);
  }
  if (!step["scroll"].isNull()) {
    const auto& scroll = step["scroll"];
    if (!scroll.isArray() || scroll.size() != 2) throw rt::Exception("canvas-zoom's scroll is [x, y]");
    page->setScrollOrigin({scroll.at(0).doubleValue(), scroll.at(1).doubleValue()});
  }
  const gfx::Point origin = page->scrollOrigin();
  scene.trace().emit("canvasZoom", rt::Value::dictOf({{"zoom", page->zoomValue()},
                                                      {"scroll", rt::Value::arrayOf({origin.x, origin.y})}}));
}

[[maybe_unused]] const bool kRows = addSteps({{"canvas-zoom", canvasZoom}});

}  // namespace
}  // namespace zelto::sim

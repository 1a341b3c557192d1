// Scenario verbs of the canvas of the document window:
//   canvas-zoom {zoom: z, scroll: [x, y]}   sets the current page's zoom
//                                           and scroll origin (either may be
//                                           left out) as a pinch or a scroll
//                                           would, and prints both
//   canvas-zoom {fit: true}                 the zoom and scroll origin at
//                                           which the canvas draws the page,
//                                           so that what lies over the canvas
//                                           and the canvas's pictures agree
#include "apps/zelto-sim/steps.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/window_views.h"

namespace zelto::sim {
namespace {

void canvasZoom(Scene& scene, const rt::Value& step) {
  auto page = scene.document()->currentPage();
  if (!page) throw rt::Exception("the document has no current page");
  if (step["fit"].isBool() && step["fit"].boolValue()) {
    auto canvas = sketch::documentWindowViews(*scene.document()).contentDrawView;
    auto placement = canvas ? canvas->fittedPlacement() : std::nullopt;
    if (!placement) throw rt::Exception("the canvas shows no artboards to fit");
    page->setZoomValue(placement->zoom);
    page->setScrollOrigin(placement->origin);
  }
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

[[maybe_unused]] const bool kCanvasRows = addSteps({{"canvas-zoom", canvasZoom}});

}  // namespace
}  // namespace zelto::sim

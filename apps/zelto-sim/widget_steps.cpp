// Scenario verbs of the web-to-image renderer:
//   widget-render {snippet | layer, size?, advance?, out?}
//       "snippet": asks the renderer for a picture of it at "size" ([w, h]
//       points, 375 × 200 by default) and prints each answer (virtual time
//       since the request, final flag, error) as it comes while "advance"
//       seconds (default 40) pass; "out" gets the last picture as PNG.
//       "layer": refreshes that widget layer instead and, after the time
//       has passed, prints its first fill (type, pattern type, picture
//       size) and its opacity; "out" gets the fill's picture.
#include "apps/zelto-sim/steps.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/shapes.h"
#include "plugin/website/web_to_image.h"
#include "plugin/website/widget_refresh.h"

namespace zelto::sim {
namespace {

void widgetRender(Scene& scene, const rt::Value& step) {
  const double seconds = step.contains("advance") ? step["advance"].doubleValue() : 40;
  gfx::Size size{375, 200};
  if (step.contains("size") && step["size"].isArray() && step["size"].size() == 2)
    size = {step["size"].at(0).doubleValue(), step["size"].at(1).doubleValue()};
  const bool out = step.contains("out");

  if (step.contains("layer")) {
    auto layer = scene.layer(step["layer"]);
    tp_widgetRefreshImage(layer);
    ns::RunLoop::main().advance(seconds);
    auto fills = layer->style()->fills();
    rt::Value line = rt::Value::dictOf({{"opacity", sketch::opacity(*layer)}});
    if (!fills.empty()) {
      const auto& fill = fills.front();
      line.set("fillType", fill->fillType());
      line.set("patternFillType", fill->patternFillType());
      if (fill->image()) {
        line.set("picture", rt::Value::arrayOf({fill->image()->size().width, fill->image()->size().height}));
        if (out) gfx::writePNG(fill->image()->image(), scene.outputPath(rt::Value::dictOf({{"path", step["out"]}})));
      }
    }
    scene.trace().emit("widget", line);
    return;
  }
  if (!step.contains("snippet")) throw rt::Exception("widget-render needs a \"snippet\" or a \"layer\"");
  auto last = std::make_shared<std::optional<gfx::Bitmap>>();
  const double start = ns::Clock::now();
  Trace* trace = &scene.trace();
  TPWebToImage::shared()->generateImageFromSnippet(
      step["snippet"].string(), size,
      [trace, last, start](std::optional<gfx::Bitmap> image, std::optional<ns::Error> error, bool final) {
        rt::Value line = rt::Value::dictOf({{"at", ns::Clock::now() - start}, {"final", final}});
        if (error) line.set("error", error->domain + " " + std::to_string(error->code));
        if (image) *last = image;
        trace->emit("widget-picture", line);
      });
  ns::RunLoop::main().advance(seconds);
  if (out && *last) gfx::writePNG(**last, scene.outputPath(rt::Value::dictOf({{"path", step["out"]}})));
}

[[maybe_unused]] const bool kRows = addSteps({{"widget-render", widgetRender}});

}  // namespace
}  // namespace zelto::sim

// Scenario verbs of the web-to-image renderer:
//   widget-render {snippet | layer, size?, advance?, out?}
//       "snippet": asks the renderer for a picture of it at "size" ([w, h]
//       points, 375 × 200 by default) and prints each answer (virtual time
//       since the request, final flag, error) as it comes while "advance"
//       seconds (default 40) pass; "out" gets the last picture as PNG.
//       "layer": refreshes that widget layer instead and, after the time
//       has passed, prints its first fill (type, pattern type, picture
//       size) and its opacity; "out" gets the fill's picture.
//       "engine": "webkit" renders on the real engine from then on (it
//       needs a display; every page fetch goes to a closed loopback port).
//       The renderer's delays stay on the virtual clock: it moves half a
//       second at a time, each step waiting a little real time for the
//       engine, and the rest at once when the rendering is over.
#include <algorithm>
#include <functional>

#include "apps/zelto-sim/steps.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "platform/runtime/exception.h"
#include "platform/webkit/webkit_engine.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/shapes.h"
#include "plugin/website/web_to_image.h"
#include "plugin/website/widget_refresh.h"

namespace zelto::sim {
namespace {

bool& onRealEngine() {
  static bool real = false;
  return real;
}

void useEngine(const rt::Value& step) {
  if (!step.contains("engine")) return;
  const std::string& engine = step["engine"].string();
  if (engine != "webkit") throw rt::Exception("widget-render knows no engine \"" + engine + "\"");
  if (onRealEngine()) return;
  std::string why;
  // Port 9 of the loopback refuses: no page reaches out.
  if (!webkit::installWebKitEngine({.proxy = "http://127.0.0.1:9/"}, &why)) throw rt::Exception(why);
  onRealEngine() = true;
}

// Lets `seconds` of virtual time pass. On the real engine the pages load
// and are photographed in real time meanwhile: each half second of the
// renderer's clock waits up to a quarter of a real one for the engine,
// until `done` answers true.
void pass(double seconds, const std::function<bool()>& done) {
  if (!onRealEngine()) {
    ns::RunLoop::main().advance(seconds);
    return;
  }
  constexpr double kStep = 0.5;
  double left = seconds;
  while (left > 0 && !done()) {
    ns::RunLoop::main().runUntil(done, 0.25);
    const double step = std::min(kStep, left);
    ns::RunLoop::main().advance(step);
    left -= step;
  }
  if (left > 0) ns::RunLoop::main().advance(left);
}

bool rendererIdle() {
  auto renderer = TPWebToImage::shared();
  return renderer->tasks().empty() && renderer->tasksInProgressByWebview().empty();
}

void widgetRender(Scene& scene, const rt::Value& step) {
  useEngine(step);
  const double seconds = step.contains("advance") ? step["advance"].doubleValue() : 40;
  gfx::Size size{375, 200};
  if (step.contains("size") && step["size"].isArray() && step["size"].size() == 2)
    size = {step["size"].at(0).doubleValue(), step["size"].at(1).doubleValue()};
  const bool out = step.contains("out");

  if (step.contains("layer")) {
    auto layer = scene.layer(step["layer"]);
    tp_widgetRefreshImage(layer);
    pass(seconds, rendererIdle);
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
  auto finished = std::make_shared<bool>(false);
  const double start = ns::Clock::now();
  Trace* trace = &scene.trace();
  TPWebToImage::shared()->generateImageFromSnippet(
      step["snippet"].string(), size,
      [trace, last, start, finished](std::optional<gfx::Bitmap> image, std::optional<ns::Error> error, bool final) {
        rt::Value line = rt::Value::dictOf({{"at", ns::Clock::now() - start}, {"final", final}});
        if (error) line.set("error", error->domain + " " + std::to_string(error->code));
        if (image) *last = image;
        *finished = *finished || final;
        trace->emit("widget-picture", line);
      });
  pass(seconds, [finished] { return *finished; });
  if (out && *last) gfx::writePNG(**last, scene.outputPath(rt::Value::dictOf({{"path", step["out"]}})));
}

[[maybe_unused]] const bool kWidgetRows = addSteps({{"widget-render", widgetRender}});

}  // namespace
}  // namespace zelto::sim

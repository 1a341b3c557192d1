// Scenario verb of the widget market sheet:
//   widget-market {scope?, code?, navigate?, out?, save?}
//       opens the sheet from the current window's panel (its widget action)
//       unless it is up; "scope" clicks that segment ("element", "artboards",
//       "page" or 0-2; alerts it raises take the queued answers); "code"
//       types over the code view; "navigate" plays a link of the market page
//       the user followed; "out" writes a picture of the sheet, its page
//       drawn by the real web engine; "save" then presses Save (true) or
//       Cancel (false). Prints a "widgetMarket" line:
//       the segments (enabled, selected), the section shown, the code, the
//       web view's requests and navigation decisions, whether the sheet is
//       still up, and, after a save, each captured layer's stored snippet and
//       view type and the current page's stored snippet.
#include "apps/zelto-sim/panel_scene.h"
#include "apps/zelto-sim/steps.h"
#include "apps/zelto-sim/web_pictures.h"
#include "apps/zelto-sim/window_sheet.h"
#include "platform/appkit/control.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/window.h"
#include "platform/graphics/image_io.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/host/host_access.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/website/widget_market.h"

namespace zelto::sim {
namespace {

std::shared_ptr<TPWidgetMarket> openSheet(Scene& scene) {
  if (auto market = sheetOnWindow<TPWidgetMarket>(scene)) return market;
  // The current window's panel, made when it has none yet.
  auto panel = TPPanelController::panelForCurrentWindow();
  if (!panel) throw rt::Exception("the current window has no panel");
  panel->performAction("widgetMarket:", nullptr);
  settle();
  auto market = sheetOnWindow<TPWidgetMarket>(scene);
  if (!market) throw rt::Exception("the widget market did not open");
  return market;
}

long segmentOf(const rt::Value& scope) {
  if (scope.isNumber()) return scope.intValue();
  const std::string name = scope.isString() ? scope.string() : std::string();
  if (name == "element") return TPWidgetMarket::kSegmentElement;
  if (name == "artboards") return TPWidgetMarket::kSegmentArtboards;
  if (name == "page") return TPWidgetMarket::kSegmentPage;
  throw rt::Exception("no scope \"" + name + "\" (element, artboards or page)");
}

rt::Value describe(const TPWidgetMarket& market) {
  rt::Value::Array enabled;
  long selected = -1;
  if (const auto& control = market.widgetContextSegmented()) {
    for (long i = 0; i < control->segmentCount(); ++i) enabled.emplace_back(control->isEnabledForSegment(i));
    selected = control->selectedSegment();
  }
  rt::Value::Array requests;
  rt::Value::Array decisions;
  if (const auto& web = market.webview()) {
    for (const auto& request : web->requests()) requests.emplace_back(request.url);
    for (const auto& [url, policy] : web->decisions())
      decisions.push_back(rt::Value::dictOf(
          {{"url", url}, {"policy", policy == appkit::WKNavigationActionPolicy::Allow ? "allow" : "cancel"}}));
  }
  return rt::Value::dictOf({{"enabled", enabled},
                            {"selected", selected},
                            {"section", market.sectionOfPresentedCode()},
                            {"code", market.codeTextView() ? market.codeTextView()->string() : std::string()},
                            {"requests", requests},
                            {"decisions", decisions}});
}

void widgetMarket(Scene& scene, const rt::Value& step) {
  auto market = openSheet(scene);
  if (step.contains("scope")) {
    market->widgetContextSegmented()->clickSegment(segmentOf(step["scope"]));
    settle();
  }
  if (step.contains("code")) {
    auto view = market->codeTextView();
    market->view()->window()->makeFirstResponder(view);
    view->selectAll();
    const std::string& code = step["code"].string();
    if (code.empty())
      view->deleteBackward();
    else
      view->insertText(code);
  }
  if (step.contains("navigate")) {
    market->webview()->playNavigation(step["navigate"].string());
    settle();
  }
  if (step.contains("out")) {
    const std::string file = scene.outputPath(rt::Value::dictOf({{"path", step["out"]}}));
    if (!gfx::writePNG(snapshotWithPages(*market->view()->window()), file)) throw rt::Exception("cannot write " + file);
  }
  rt::Value line = describe(*market);
  if (step.contains("save")) {
    market->tryToPerform(step["save"].boolValue() ? "savePressed:" : "cancelPressed:", nullptr);
    settle();
  }
  line.set("open", sheetOnWindow<TPWidgetMarket>(scene) != nullptr);
  rt::Value::Array layers;
  for (const auto& layer : market->selectedLayers())
    layers.push_back(rt::Value::dictOf({{"name", layer->name()},
                                        {"widgetSnippet", TPHostAccess::getZeltoModelProperty(kWidgetSnippetKey, layer)},
                                        {"viewType", TPHostAccess::valueForKey(kViewTypeKey, layer)}}));
  line.set("layers", layers);
  line.set("pageSnippet", TPHostAccess::getZeltoModelProperty(kWidgetSnippetKey, scene.document()->currentPage()));
  scene.trace().emit("widgetMarket", line);
}

[[maybe_unused]] const bool kWidgetMarketRows = addSteps({{"widget-market", widgetMarket}});

}  // namespace
}  // namespace zelto::sim

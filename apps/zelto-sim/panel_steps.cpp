// Scenario verbs of the side panel and the breakpoints bar:
//   hostVersion {version}          the host version the plug-in reads (44, 52…)
//   panel {action}                 show, hide, toggle, dock, float, minimize,
//                                  expand, collapseLayout, collapseWebsite
//   click {outlet}                 clicks a control of the current window's
//                                  panel or bar by its outlet name (bar
//                                  segments: "segment<title>", e.g.
//                                  "segment1024", "segmentDefault")
//   bar {action}                   show or hide the current window's bar
//   printPanel, printBar           the panel's / bar's state as a trace line
#include <functional>
#include <map>

#include "apps/zelto-sim/steps.h"
#include "platform/appkit/control.h"
#include "platform/appkit/stack_view.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "plugin/host/flags.h"
#include "plugin/panel/breakpoints_bar.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/ui/view_utils.h"

namespace zelto::sim {
namespace {

std::shared_ptr<TPPanelController> panelOf(Scene& scene) {
  auto panel = TPPanelController::panelForWindow(scene.document()->window());
  if (!panel) throw rt::Exception("the current window has no panel");
  return panel;
}

void hostVersion(Scene& scene, const rt::Value& step) {
  const float version = step["version"].floatValue();
  tp_sketchVersion = version;
  tp_isSketchLessThan44 = version < 44;
  tp_isSketch44AndAbove = version >= 44;
  scene.trace().emit("hostVersion", rt::Value::dictOf({{"version", version}}));
}

void panel(Scene& scene, const rt::Value& step) {
  const std::string action = step["action"].string();
  auto p = panelOf(scene);
  static const std::map<std::string, std::function<void(TPPanelController&)>, std::less<>> kActions = {
      {"show", [](TPPanelController& c) { c.show(); }},
      {"hide", [](TPPanelController& c) { c.view()->setHidden(true); }},
      {"toggle", [](TPPanelController&) { TPPanelController::togglePanelForCurrentWindow(); }},
      {"dock", [](TPPanelController& c) { if (c.showOutsideInspector()) c.toggleShowOutsideInspector(nullptr); }},
      {"float", [](TPPanelController& c) { if (!c.showOutsideInspector()) c.toggleShowOutsideInspector(nullptr); }},
      {"minimize", [](TPPanelController& c) { c.minimize(true); }},
      {"expand", [](TPPanelController& c) { c.minimize(false); }},
      {"collapseLayout", [](TPPanelController& c) { c.togglePlugin(0); }},
      {"collapseWebsite", [](TPPanelController& c) { c.togglePlugin(1); }},
  };
  auto it = kActions.find(action);
  if (it == kActions.end()) throw rt::Exception("unknown panel action \"" + action + "\"");
  it->second(*p);
}

void bar(Scene& scene, const rt::Value& step) {
  auto b = TPBreakpointsBar::barForWindow(scene.document()->window());
  if (!b) throw rt::Exception("the current window has no canvas for a breakpoints bar");
  const std::string action = step["action"].string();
  if (action == "show")
    b->show();
  else if (action == "hide")
    b->hide();
  else
    throw rt::Exception("unknown bar action \"" + action + "\"");
}

void click(Scene& scene, const rt::Value& step) {
  const std::string outlet = step["outlet"].string();
  std::shared_ptr<appkit::NSView> view;
  if (auto p = TPPanelController::panelOfWindow(scene.document()->window())) view = p->view()->viewWithIdentifier(outlet);
  auto b = TPBreakpointsBar::existingBarForWindow(scene.document()->window());
  if (!view && b) view = b->viewWithIdentifier(outlet);
  if (auto segment = std::dynamic_pointer_cast<TPBreakpointSegment>(view)) view = segment->overlayButton();
  auto control = std::dynamic_pointer_cast<appkit::NSControl>(view);
  if (!control) throw rt::Exception("no control \"" + outlet + "\" in the panel or the bar");
  control->performClick(nullptr);
  scene.trace().emit("click", rt::Value::dictOf({{"outlet", outlet}}));
}

void printPanel(Scene& scene, const rt::Value&) {
  auto p = panelOf(scene);
  const auto& view = *p->view();
  auto where = view.superview();
  scene.trace().emit(
      "panel", rt::Value::dictOf({{"visible", p->isViewVisible()},
                                  {"floating", p->showOutsideInspector()},
                                  {"minimized", p->isMinimized()},
                                  {"frame", rt::Value::Array{view.frame().x, view.frame().y, view.frame().width,
                                                             view.frame().height}},
                                  {"in", where ? where->identifier() : ""},
                                  {"border", tnBorderWidth(view)}}));
}

void printBar(Scene& scene, const rt::Value&) {
  auto b = TPBreakpointsBar::existingBarForWindow(scene.document()->window());
  if (!b) throw rt::Exception("the current window has no breakpoints bar");
  rt::Value::Array segments;
  for (const auto& s : b->segments())
    segments.push_back(rt::Value::dictOf({{"width", static_cast<std::int64_t>(s->breakpointValue())},
                                          {"led", s->ledValue()},
                                          {"selected", s->isSelected()},
                                          {"enabled", s->isEnabled()}}));
  rt::Value pending;
  if (b->pendingBreakpoint()) pending = static_cast<std::int64_t>(*b->pendingBreakpoint());
  scene.trace().emit("bar", rt::Value::dictOf({{"visible", !b->isHidden()},
                                               {"segments", segments},
                                               {"pending", pending},
                                               {"deleteHidden", b->deleteButton->isHidden()}}));
}

[[maybe_unused]] const bool kRows = addSteps({{"hostVersion", hostVersion},
                                              {"panel", panel},
                                              {"bar", bar},
                                              {"click", click},
                                              {"printPanel", printPanel},
                                              {"printBar", printBar}});

}  // namespace
}  // namespace zelto::sim

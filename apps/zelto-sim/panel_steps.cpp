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
//   pinClick {outlet, shift?}      a user's click (with Shift held when asked)
//                                  through the window on a control of the
//                                  pin panel: "topCheckbox", "rightCheckbox",
//                                  "bottomCheckbox", "leftCheckbox",
//                                  "centerHorizontallyCheckbox",
//                                  "centerVerticallyCheckbox", "clearPinsButton"
//   samePageClick {row | outlet}   clicks the check box of the same-page row
//                                  of that artboard name, or the section's
//                                  "breakpointsAddButton" / "breakpointsTrashButton"
//   printPins, printSamePage       the pins' / same-page rows' state as a trace line
//   printStored {layer, keys}      the layer's stored model properties of those keys
#include <functional>
#include <map>

#include "apps/zelto-sim/steps.h"
#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/appkit/stack_view.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/panel/breakpoints_bar.h"
#include "plugin/panel/concrete_panel.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto::sim {
namespace {

// Uses panelForWindow, not the panelOfWindow lookup that click and panelOf use. Like panelOf, it
// raises when no panel comes back, so every step built on it fails on a window without a panel.
std::shared_ptr<TPPanelController> panelMadeFor(Scene& scene) {
  auto panel = TPPanelController::panelForWindow(scene.document()->window());
  if (!panel) throw rt::Exception("the current window has no panel");
  return panel;
}

// All three globals come from one number, so the two flags never disagree. For example, 43.5 sets
// tp_isSketchLessThan44 and clears tp_isSketch44AndAbove, while exactly 44 does the reverse.
void hostVersion(Scene& scene, const rt::Value& step) {
  const float version = step["version"].floatValue();
  tp_sketchVersion = version;
  tp_isSketchLessThan44 = version < 44;
  tp_isSketch44AndAbove = version >= 44;
  scene.trace().emit("hostVersion", rt::Value::dictOf({{"version", version}}));
}

// The table is built once, on the first call. The std::less<> comparator lets find take the string
// directly. "dock" and "float" toggle only when the panel is in the other state, so repeating them
// changes nothing, unlike "toggle". "hide" hides the view itself rather than calling the
// controller.
void panel(Scene& scene, const rt::Value& step) {
  const std::string action = step["action"].string();
  // The panel is fetched before the action name is checked, so a window without a panel raises
  // even when the action is unknown.
  auto p = panelMadeFor(scene);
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
  // An unknown action name raises here and runs nothing.
  if (it == kActions.end()) throw rt::Exception("unknown panel action \"" + action + "\"");
  it->second(*p);
}

// Gets the bar through barForWindow, while click and printBar only look up an existing one with
// existingBarForWindow. Any action other than "show" or "hide" raises after the bar has been
// fetched.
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

// The panel is searched first; its absence is not an error here. The bar is searched only if the
// panel has no view with that identifier, so an identifier present in both resolves to the panel's
// view. The click is a direct performClick, not events through the window as in pinClick.
void click(Scene& scene, const rt::Value& step) {
  const std::string outlet = step["outlet"].string();
  std::shared_ptr<appkit::NSView> view;
  if (auto p = TPPanelController::panelOfWindow(scene.document()->window())) view = p->view()->viewWithIdentifier(outlet);
  auto b = TPBreakpointsBar::existingBarForWindow(scene.document()->window());
  if (!view && b) view = b->viewWithIdentifier(outlet);
  // A matched breakpoint segment is replaced by its overlay button, and that button is what gets
  // cast and clicked below.
  if (auto segment = std::dynamic_pointer_cast<TPBreakpointSegment>(view)) view = segment->overlayButton();
  auto control = std::dynamic_pointer_cast<appkit::NSControl>(view);
  if (!control) throw rt::Exception("no control \"" + outlet + "\" in the panel or the bar");
  control->performClick(nullptr);
  // The trace line is written only after the click has run, so it never appears for a control that
  // was not found.
  scene.trace().emit("click", rt::Value::dictOf({{"outlet", outlet}}));
}

// Reports the frame as [x, y, width, height] in the superview's coordinates. "in" is the
// superview's identifier, or an empty string when the panel view has no superview.
void printPanel(Scene& scene, const rt::Value&) {
  auto p = panelMadeFor(scene);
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

// Unlike bar, this never asks for a bar to be made; it raises when none exists yet. Each segment's
// breakpoint value is written as a 64-bit integer.
void printBar(Scene& scene, const rt::Value&) {
  auto b = TPBreakpointsBar::existingBarForWindow(scene.document()->window());
  if (!b) throw rt::Exception("the current window has no breakpoints bar");
  rt::Value::Array segments;
  for (const auto& s : b->segments())
    segments.push_back(rt::Value::dictOf({{"width", static_cast<std::int64_t>(s->breakpointValue())},
                                          {"led", s->ledValue()},
                                          {"selected", s->isSelected()},
                                          {"enabled", s->isEnabled()}}));
  // "pending" stays null unless the bar has a pending breakpoint; the optional is dereferenced
  // only after that check.
  rt::Value pending;
  if (b->pendingBreakpoint()) pending = static_cast<std::int64_t>(*b->pendingBreakpoint());
  scene.trace().emit("bar", rt::Value::dictOf({{"visible", !b->isHidden()},
                                               {"segments", segments},
                                               {"pending", pending},
                                               {"deleteHidden", b->deleteButton->isHidden()}}));
}

// A click as the user makes it: down and up at the control's centre,
// delivered by the window to whatever answers there.
void clickThroughWindow(appkit::NSView& control, appkit::NSEventModifierFlags flags) {
  // Raises when the control is not in a window, since there is nobody to deliver the events.
  auto window = control.window();
  if (!window) throw rt::Exception("\"" + control.identifier() + "\" is in no window");
  const gfx::Rect b = control.bounds();
  // The centre of the bounds is converted to window coordinates (a null target view). For example,
  // bounds {0, 0, 20, 16} give the local point (10, 8) before conversion.
  const gfx::Point at = control.convertPointToView({b.x + b.width / 2, b.y + b.height / 2}, nullptr);
  // Down and then up go through the window's sendEvent with the same flags and a click count of 1.
  // Whichever view answers at that point handles them, as it would for a real click.
  for (auto type : {appkit::NSEventType::LeftMouseDown, appkit::NSEventType::LeftMouseUp})
    window->sendEvent(*appkit::NSEvent::mouseEvent(type, at, flags, 1, window));
  // The keys are let go again.
  appkit::NSEvent::mouseEvent(appkit::NSEventType::MouseMoved, at, 0, 0, window);
}

// Unlike click, the events go through the window, so the pin panel must be the tab on screen.
void pinClick(Scene& scene, const rt::Value& step) {
  const std::string outlet = step["outlet"].string();
  auto p = panelMadeFor(scene);
  // A click reaches only what is on screen: the user opens the pins' tab first.
  if (auto concrete = std::dynamic_pointer_cast<TPAutoLayoutPanelController>(p)) concrete->selectTabWithIndex(0);
  auto pins = p->outlets().pinPanel;
  auto view = pins ? pins->viewWithIdentifier(outlet) : nullptr;
  // The outlet is searched only within the pin panel view. A missing pin panel and a missing
  // control give the same error.
  if (!view) throw rt::Exception("no control \"" + outlet + "\" in the pin panel");
  // Shift is held for both events only when the step's "shift" reads true.
  const bool shift = step["shift"].boolValue();
  clickThroughWindow(*view, shift ? appkit::NSEventModifierFlagShift : 0);
  scene.trace().emit("pinClick", rt::Value::dictOf({{"outlet", outlet}, {"shift", shift}}));
}

// Every interactive view of the pin panel is treated as a TPPinButton.
void printPins(Scene& scene, const rt::Value&) {
  auto pins = panelMadeFor(scene)->outlets().pinPanel;
  if (!pins) throw rt::Exception("the panel has no pin panel");
  rt::Value::Dictionary states;
  bool enabled = false;
  for (const auto& control : pins->allInteractiveViews()) {
    auto pin = std::static_pointer_cast<TPPinButton>(control);
    std::string name = pin->identifier();
    // "Checkbox" is cut from the end of each identifier, so "topCheckbox" becomes the key "top".
    states[name.substr(0, name.size() - std::string("Checkbox").size())] = pin->pinState();
    // "enabled" is true as soon as one pin is enabled, and false when there are no pins.
    enabled = enabled || pin->isEnabled();
  }
  scene.trace().emit("pins", rt::Value::dictOf({{"states", rt::Value(states)},
                                                {"enabled", enabled},
                                                {"alpha", pins->sidePinsImage->alphaValue()}}));
}

// A step with "row" clicks that row's check box; otherwise its "outlet" names a control in the
// section.
void samePageClick(Scene& scene, const rt::Value& step) {
  auto header = panelMadeFor(scene)->outlets().breakpointsHeader;
  if (!header) throw rt::Exception("the panel has no same-page section");
  std::shared_ptr<appkit::NSControl> control;
  if (step.contains("row")) {
    const std::string name = step["row"].string();
    // Every visible row is checked and the last match overwrites control, so when names repeat,
    // the lowest matching row is clicked.
    for (const auto& row : header->visibleRows())
      if (row->artboardNameLabel()->stringValue() == name) control = row->checkbox();
    // Only visible rows are searched, so a name whose row is hidden raises like an unknown name.
    if (!control) throw rt::Exception("no same-page row \"" + name + "\"");
  } else {
    control = std::dynamic_pointer_cast<appkit::NSControl>(header->viewWithIdentifier(step["outlet"].string()));
    if (!control) throw rt::Exception("no control \"" + step["outlet"].string() + "\" in the same-page section");
  }
  control->performClick(nullptr);
  // Both "row" and "outlet" are echoed as given, so whichever one the step lacks appears as its
  // missing value.
  scene.trace().emit("samePageClick", rt::Value::dictOf({{"row", step["row"]}, {"outlet", step["outlet"]}}));
}

// A row counts as highlighted when its name label's colour equals the theme's selected icon tint.
void printSamePage(Scene& scene, const rt::Value&) {
  auto header = panelMadeFor(scene)->outlets().breakpointsHeader;
  if (!header) throw rt::Exception("the panel has no same-page section");
  const auto highlight = TPUITheme::sharedInstance()->panelSelectedIconTint();
  rt::Value::Array rows;
  for (const auto& row : header->visibleRows())
    rows.push_back(rt::Value::dictOf({{"name", row->artboardNameLabel()->stringValue()},
                                      {"width", row->artboardWidthLabel()->stringValue()},
                                      {"highlighted", row->artboardNameLabel()->textColor() == highlight},
                                      {"checked", row->checkbox()->state() == appkit::NSControlStateValueOn}}));
  scene.trace().emit("samePage", rt::Value::dictOf({{"rows", rows},
                                                    {"hasContent", header->hasContent()},
                                                    {"trashHidden", header->trashButton()->isHidden()}}));
}

// Each key in the step's array is read from the named layer. A repeated key overwrites the same
// entry, so it appears once in "values".
void printStored(Scene& scene, const rt::Value& step) {
  auto layer = scene.layer(step["layer"]);
  rt::Value::Dictionary values;
  for (const auto& key : step["keys"].array())
    values[key.string()] = TPHostAccess::getZeltoModelProperty(key.string(), layer);
  scene.trace().emit("stored", rt::Value::dictOf({{"layer", step["layer"]}, {"values", rt::Value(values)}}));
}

// The constant is initialized by handing these eleven verb names and their functions to addSteps.
// The bool itself is never read.
[[maybe_unused]] const bool kPanelRows = addSteps({{"hostVersion", hostVersion},
                                              {"panel", panel},
                                              {"bar", bar},
                                              {"click", click},
                                              {"printPanel", printPanel},
                                              {"printBar", printBar},
                                              {"pinClick", pinClick},
                                              {"printPins", printPins},
                                              {"samePageClick", samePageClick},
                                              {"printSamePage", printSamePage},
                                              {"printStored", printStored}});

}  // namespace
}  // namespace zelto::sim

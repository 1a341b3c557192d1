// Scenario verb of the interactions editor's inspector:
//   editor-inspector                 an "editor-inspector" line: the text of
//                                    every field ("" when empty), which
//                                    fields show "Multiple" and which are
//                                    enabled, the slider, the curve popup and
//                                    its items, the curve editor, the loop
//                                    box and which mode pane shows
//   editor-inspector {field, value}  sets that control as a user does, lets
//                                    the turn finish, then prints the line:
//                                    x, y, w, h, rotate, rotate-x, rotate-y,
//                                    opacity, delay, duration, x1, y1, x2, y2
//                                    (typed, then Return); slider (dragged to
//                                    the value); curve (the item titled value
//                                    picked); loop (the box clicked when it is
//                                    not already value); align (value left,
//                                    right, top, bottom, horizontally,
//                                    vertically: that button clicked)
#include <cstdio>
#include <map>

#include "apps/zelto-sim/control_driving.h"
#include "apps/zelto-sim/interactions_scene.h"
#include "platform/appkit/control.h"
#include "platform/appkit/slider.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "plugin/interactions/component_actions_pane.h"
#include "plugin/interactions/inspector_loop_pane.h"
#include "plugin/interactions/interactions_properties.h"
#include "plugin/ui/suffix_text_field.h"

namespace zelto::sim {
namespace {

using Field = std::shared_ptr<TDSuffixTextField> TPInteractionsProperties::*;

// Maps a scenario's field name to the inspector member that holds that text field. The map is
// built once, on first use. Its sorted order sets the order of the "multiple" and "disabled"
// lists, for example "delay", "duration", "h".
const std::map<std::string, Field>& inspectorFields() {
  static const std::map<std::string, Field> fields{
      {"x", &TPInteractionsProperties::positionXInput},
      {"y", &TPInteractionsProperties::positionYInput},
      {"w", &TPInteractionsProperties::widthInput},
      {"h", &TPInteractionsProperties::heightInput},
      {"rotate", &TPInteractionsProperties::rotateInput},
      {"rotate-x", &TPInteractionsProperties::rotateXInput},
      {"rotate-y", &TPInteractionsProperties::rotateYInput},
      {"opacity", &TPInteractionsProperties::opacityInput},
      {"delay", &TPInteractionsProperties::animationDelayInput},
      {"duration", &TPInteractionsProperties::animationDurationInput},
      {"x1", &TPInteractionsProperties::animationBezierPoint1X},
      {"y1", &TPInteractionsProperties::animationBezierPoint1Y},
      {"x2", &TPInteractionsProperties::animationBezierPoint2X},
      {"y2", &TPInteractionsProperties::animationBezierPoint2Y},
  };
  return fields;
}

std::shared_ptr<TPInteractionsProperties> inspectorOf(Scene& scene) {
  // Throws when the open editor has no properties bar, so callers can dereference the result.
  auto inspector = openEditor(scene)->propertiesBar;
  if (!inspector) throw rt::Exception("the editor has no inspector");
  return inspector;
}

// Builds the printed line. Each part is added only when its control exists, so a missing control
// leaves out its keys instead of printing defaults.
rt::Value inspectorLine(TPInteractionsProperties& inspector) {
  rt::Value out = rt::Value::Dictionary{};
  rt::Value fields = rt::Value::Dictionary{}, multiple = rt::Value::Array{}, disabled = rt::Value::Array{};
  for (const auto& [name, member] : inspectorFields()) {
    const auto& field = inspector.*member;
    // A missing field appears in none of the three collections.
    if (!field) continue;
    fields.set(name, field->stringValue());
    if (field->showMultipleValues()) multiple.mutableArray().push_back(name);
    if (!field->isEnabled()) disabled.mutableArray().push_back(name);
  }
  out.set("fields", fields);
  out.set("multiple", multiple);
  out.set("disabled", disabled);
  if (auto slider = inspector.opacitySlider) {
    out.set("slider", slider->doubleValue());
    out.set("sliderEnabled", slider->isEnabled());
  }
  if (auto popup = inspector.animationCurvePopupButton) {
    out.set("curve", popup->titleOfSelectedItem());
    rt::Value items = rt::Value::Array{};
    for (const auto& title : popup->itemTitles()) items.mutableArray().push_back(title);
    out.set("curveItems", items);
    out.set("timingEnabled", popup->isEnabled());
  }
  if (auto curve = inspector.bezierCurveView)
    out.set("curveView", rt::Value::dictOf({{"p1", rt::Value::arrayOf({curve->p1().x, curve->p1().y})},
                                            {"p2", rt::Value::arrayOf({curve->p2().x, curve->p2().y})},
                                            {"alpha", curve->alphaValue()},
                                            {"enabled", curve->enabled()}}));
  if (auto pane = inspector.generalAnimationProperties) {
    out.set("loopPaneShown", !pane->isHidden());
    // Only state 1 prints as looped, so any other box state prints false.
    if (pane->loopWholeAnimationCheckbox) out.set("loop", pane->loopWholeAnimationCheckbox->state() == 1);
  }
  if (inspector.actionsProperties) out.set("actionsPaneShown", !inspector.actionsProperties->isHidden());
  // When there is no selection, the count is 0.
  out.set("animations", static_cast<long>(inspector.selectedAnimations() ? inspector.selectedAnimations()->size() : 0));
  return out;
}

void setControl(TPInteractionsProperties& inspector, const std::string& name, const rt::Value& value) {
  // Strings are used as they are. Numbers are formatted with %g, for example 12.0 gives "12", 0.5
  // gives "0.5" and 1234567 gives "1.23457e+06". Any other value gives empty text.
  std::string text = value.isString() ? value.string() : std::string();
  if (value.isNumber()) {
    char number[64];
    std::snprintf(number, sizeof number, "%g", value.doubleValue());
    text = number;
  }
  // Inspector text fields are typed into and then confirmed with Return, as the verb describes.
  if (auto it = inspectorFields().find(name); it != inspectorFields().end()) {
    auto field = inspector.*(it->second);
    if (!field) throw rt::Exception("the inspector has no field " + name);
    typeInto(field, text, true);
  } else if (name == "slider") {
    if (!inspector.opacitySlider) throw rt::Exception("the inspector has no slider");
    inspector.opacitySlider->dragToValue(value.doubleValue());
  } else if (name == "curve") {
    auto popup = inspector.animationCurvePopupButton;
    // A missing popup gives index -1, and the check below fails before the popup is ever
    // dereferenced.
    long index = popup ? popup->indexOfItemWithTitle(text) : -1;
    if (index < 0 || !popup->isEnabled()) throw rt::Exception("no curve \"" + text + "\" can be picked now");
    popup->selectItemAtIndexAndSendAction(index);
  } else if (name == "loop") {
    auto pane = inspector.generalAnimationProperties;
    auto box = pane ? pane->loopWholeAnimationCheckbox : nullptr;
    if (!box || pane->isHidden()) throw rt::Exception("the loop box is not shown");
    // The box is clicked only when its state differs from the asked value, so the step can be
    // repeated without undoing itself.
    if ((box->state() == 1) != value.boolValue()) box->performClick(nullptr);
  } else if (name == "align") {
    // Align buttons are chosen by the value text, not by the field name, for example {field:
    // "align", value: "top"}.
    static const std::map<std::string, std::shared_ptr<appkit::NSButton> TPInteractionsProperties::*> buttons{
        {"left", &TPInteractionsProperties::alignLeft},         {"right", &TPInteractionsProperties::alignRight},
        {"top", &TPInteractionsProperties::alignTop},           {"bottom", &TPInteractionsProperties::alignBottom},
        {"horizontally", &TPInteractionsProperties::alignHorizontal},
        {"vertically", &TPInteractionsProperties::alignVertically}};
    auto it = buttons.find(text);
    // An unknown name and a missing button both throw the same error.
    if (it == buttons.end() || !(inspector.*(it->second))) throw rt::Exception("no align button \"" + text + "\"");
    (inspector.*(it->second))->performClick(nullptr);
  } else {
    throw rt::Exception("the inspector has no control \"" + name + "\"");
  }
}

// Sets the control when the step has a field, then runs the main loop until idle. This lets the
// actions the control sent take effect before the line is read.
void editorInspector(Scene& scene, const rt::Value& step) {
  auto inspector = inspectorOf(scene);
  if (step.contains("field")) {
    setControl(*inspector, step["field"].string(), step["value"]);
    ns::RunLoop::main().runUntilIdle();
  }
  scene.trace().emit("editor-inspector", inspectorLine(*inspector));
}

// Registers the verb during static initialization. The bool only exists to make that call run.
const bool kEditorInspectorRows = addSteps({{"editor-inspector", editorInspector}});

}  // namespace
}  // namespace zelto::sim

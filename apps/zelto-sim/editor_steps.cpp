// Scenario verbs of the constraints editor and the host's frame fields:
//   editorType {field, text}       types into an editor field by its outlet
//                                  name ("leftConstantTextField",
//                                  "widthMultiplierTextField"…) and leaves it
//   hostType {field, text}         types into the host's "X", "Y", "W" or
//                                  "H" (or "artboardW", "artboardH" beside
//                                  "Resize to Fit"), presses Return and
//                                  leaves the field
//   editorClick {outlet, shift?}   clicks a control of the current window's
//                                  panel by its outlet name, with Shift held
//                                  when asked
//   editorToggle                   shows or hides the editor in the panel
//   printEditor                    the editor's state as a trace line: per
//                                  constraint the checkbox, the texts and
//                                  the toggle's title, the host's fields,
//                                  and how much of the editor its window
//                                  shows (0 to 1)
#include <algorithm>
#include <cmath>

#include "apps/zelto-sim/control_driving.h"
#include "apps/zelto-sim/panel_scene.h"
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/event.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer_inspector.h"
#include "plugin/panel/constraints_editor.h"
#include "plugin/panel/panel_controller.h"

namespace zelto::sim {
namespace {

std::shared_ptr<TDConstraintsPropertiesCell> editorOf(Scene& scene) {
  auto editor = panelOf(scene)->outlets().constraintsView;
  if (!editor) throw rt::Exception("the panel has no constraints editor");
  return editor;
}

// Types `text` over the field's content the way a user does; `enter`
// presses Return before leaving.
void editorType(Scene& scene, const rt::Value& step) {
  const std::string name = step["field"].string();
  auto field = std::dynamic_pointer_cast<appkit::NSTextField>(editorOf(scene)->viewWithIdentifier(name));
  if (!field) throw rt::Exception("the constraints editor has no field \"" + name + "\"");
  typeInto(field, step["text"].string(), false);
  scene.trace().emit("editorType", rt::Value::dictOf({{"field", name}, {"text", step["text"].string()}}));
}

void hostType(Scene& scene, const rt::Value& step) {
  const std::string name = step["field"].string();
  auto inspector = sketch::layerInspector(*scene.document());
  if (!inspector) throw rt::Exception("the host window has no layer inspector");
  const std::string artboardPrefix = "artboard";
  auto field = name.rfind(artboardPrefix, 0) == 0 ? inspector->artboardField(name.substr(artboardPrefix.size()))
                                                   : inspector->field(name);
  if (!field) throw rt::Exception("the host inspector has no field \"" + name + "\"");
  typeInto(field, step["text"].string(), true);
  scene.trace().emit("hostType", rt::Value::dictOf({{"field", name}, {"text", step["text"].string()}}));
}

void editorClick(Scene& scene, const rt::Value& step) {
  const std::string outlet = step["outlet"].string();
  auto control = std::dynamic_pointer_cast<appkit::NSControl>(panelOf(scene)->view()->viewWithIdentifier(outlet));
  if (!control) throw rt::Exception("no control \"" + outlet + "\" in the panel");
  const bool shift = step.contains("shift") && step["shift"].boolValue();
  // The modifiers held are those of the last event; the click carries them.
  appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, {}, shift ? appkit::NSEventModifierFlagShift : 0);
  control->performClick(nullptr);
  appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseUp, {}, 0);
  scene.trace().emit("editorClick", rt::Value::dictOf({{"outlet", outlet}, {"shift", shift}}));
}

rt::Value fieldState(const appkit::NSTextField& field) {
  return rt::Value::dictOf(
      {{"text", field.stringValue()}, {"placeholder", field.placeholderString()}, {"enabled", field.isEnabled()}});
}

void editorToggle(Scene& scene, const rt::Value&) {
  panelOf(scene)->toggleAutoLayoutPanel(nullptr);
  scene.trace().emit("editorToggle", rt::Value::dictOf({{"visible", !editorOf(scene)->isHidden()}}));
}

void printEditor(Scene& scene, const rt::Value&) {
  auto editor = editorOf(scene);
  rt::Value rows = rt::Value::dictOf();
  for (const auto& r : editor->rows()) {
    rt::Value row = rt::Value::dictOf({{"constant", fieldState(*r.constantField)}});
    if (r.checkbox) row.set("checkbox", stateName(r.checkbox->state()));
    if (r.multiplierField) row.set("multiplier", fieldState(*r.multiplierField));
    if (r.toggle) row.set("toggle", r.toggle->title());
    rows.set(r.name, row);
  }
  rt::Value host = rt::Value::dictOf();
  if (auto inspector = sketch::layerInspector(*scene.document()))
    for (const char* name : {"X", "Y", "W", "H"}) host.set(name, inspector->field(name)->stringValue());
  // How much of the editor a picture of its window shows.
  double shown = 0;
  if (auto window = editor->window(); window && !editor->isHiddenOrHasHiddenAncestor()) {
    const gfx::Rect content = window->contentView()->bounds();
    const gfx::Rect r = editor->convertRectToView(editor->bounds(), window->contentView().get());
    const double w = std::min(r.maxX(), content.maxX()) - std::max(r.x, content.x);
    const double h = std::min(r.maxY(), content.maxY()) - std::max(r.y, content.y);
    if (w > 0 && h > 0 && r.width > 0 && r.height > 0) shown = std::round(w * h / (r.width * r.height) * 100) / 100;
  }
  scene.trace().emit("editor", rt::Value::dictOf({{"visible", !editor->isHidden()},
                                                  {"shownInWindow", shown},
                                                  {"rows", rows},
                                                  {"host", host},
                                                  {"watchedHostFields", static_cast<std::int64_t>(editor->observedLayerTextFields().size() +
                                                                                                  editor->observedArtboardTextFields().size())}}));
}

[[maybe_unused]] const bool kEditorRows = addSteps({{"editorType", editorType},
                                              {"hostType", hostType},
                                              {"editorClick", editorClick},
                                              {"editorToggle", editorToggle},
                                              {"printEditor", printEditor}});

}  // namespace
}  // namespace zelto::sim

// Scenario verbs that set up and show responsive layouts:
//   pin {layer, <member>: <points> | "<n>%", ...}  members: left, right, top,
//       bottom, width, height, centerHorizontally, centerVertically,
//       minWidth, maxWidth, minHeight, maxHeight, aspectRatio
//   stack {layer, direction?, spacing?, align?}
//   pad {layer, padding: [top, right, bottom, left], background?: true}
//   breakpoints {artboard, widths: [..]}
//   resizeArtboard {artboard, width}   sets the width and lays it out
//   frames {layer}                      traces the frames of its subtree
#include "apps/zelto-sim/steps.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/layer.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/model/view_constraints.h"
#include "plugin/model/view_padding.h"

namespace zelto::sim {
namespace {

// A number is points; "<n>%" a share of the parent.
void setMember(TDModelConstraint& member, const std::string& name, const rt::Value& value) {
  // A member named in the step is always turned on, and then exactly one of its two parts carries
  // the value: a multiplier for a share of the parent or a constant for points.
  member.enabled = true;
  // The empty check keeps back() off an empty string. stof reads the leading number and stops at
  // the '%', so "50%" gives a multiplier of 0.5 and a constant of 0.
  if (value.isString() && !value.string().empty() && value.string().back() == '%') {
    member.multiplier = std::stof(value.string()) / 100;
    member.constant = 0;
  } else if (value.isInt() || value.isDouble()) {
    // A zero multiplier marks a fixed size, so 12 gives multiplier 0 and constant 12.
    member.multiplier = 0;
    member.constant = static_cast<float>(value.doubleValue());
  } else {
    // Booleans, arrays and strings without a trailing '%' are rejected, and the message names the
    // member.
    throw rt::Exception("pin \"" + name + "\" needs points or a percentage, not " + value.description());
  }
}

// Builds a fresh constraints model and swaps it in for the layer's whole set. Members the step
// leaves out are not merged from the old set.
void pin(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& step) {
  auto constraints = TDModel::create<TDModelViewConstraints>();
  // checkOrder pairs each member's name with a pointer to that member. Only those names are read
  // from the step, so any other key is ignored.
  for (const auto& [name, slot] : TDModelViewConstraints::checkOrder())
    if (const rt::Value* value = step.find(name)) setMember(*((*constraints).*slot), name, *value);
  // The model is stored before the layout runs, so applying it lays the layer out with the new
  // constraints.
  setTp_constraints(layer, constraints);
  tp_applyModelConstraints(layer);
}

void stack(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& step) {
  // Non-groups are rejected before the layer is marked, so a failed step leaves it unchanged.
  if (!std::dynamic_pointer_cast<sketch::MSLayerGroup>(layer)) throw rt::Exception("only a group can be a stack");
  // Direction, spacing and align change only when given. The integer values are passed to the
  // setters as they are.
  tp_setAsStackGroup(layer);
  if (const rt::Value* direction = step.find("direction")) setTp_stackGroupType(layer, static_cast<int>(direction->intValue()));
  if (const rt::Value* spacing = step.find("spacing")) setTp_stackGroupSpacing(layer, static_cast<float>(spacing->doubleValue()));
  if (const rt::Value* align = step.find("align")) setTp_stackGroupAlign(layer, static_cast<int>(align->intValue()));
  tp_applyModelConstraints(layer);
}

// The four sides must come in order: top, right, bottom, left.
void pad(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& step) {
  const rt::Value& sides = step["padding"];
  if (!sides.isArray() || sides.size() != 4) throw rt::Exception("pad needs \"padding\": [top, right, bottom, left]");
  // A missing "background" key counts as true. Only a background that was asked for checks for a
  // group, so with false a non-group passes.
  if (!step.contains("background") || step["background"].boolValue())
    if (!tp_addBackgroundRect(layer)) throw rt::Exception("only a group can be padded");
  auto padding = TDModel::create<TDModelViewPadding>();
  padding->top = static_cast<float>(sides.at(0).doubleValue());
  padding->right = static_cast<float>(sides.at(1).doubleValue());
  padding->bottom = static_cast<float>(sides.at(2).doubleValue());
  padding->left = static_cast<float>(sides.at(3).doubleValue());
  padding->userInputs = 4;
  setTp_padding(layer, padding);
  tp_applyPadding(layer);
}

// Walks the tree depth first, each parent before its children. A "hidden" key appears only on
// layers that are not visible.
void traceFrames(const std::shared_ptr<sketch::MSLayer>& root, Trace& trace) {
  rt::Value::Array frames;
  // A std::function is used because the lambda calls itself for each child group.
  std::function<void(const std::shared_ptr<sketch::MSLayer>&)> add = [&](const auto& layer) {
    const gfx::Rect& f = layer->frame();
    rt::Value entry = rt::Value::dictOf({{"layer", layer->name()}, {"frame", rt::Value::arrayOf({f.x, f.y, f.width, f.height})}});
    if (!layer->isVisible()) entry.set("hidden", true);
    frames.push_back(std::move(entry));
    if (auto group = std::dynamic_pointer_cast<sketch::MSLayerGroup>(layer))
      for (const auto& child : group->layers()) add(child);
  };
  add(root);
  trace.emit("frames", rt::Value::dictOf({{"frames", std::move(frames)}}));
}

// Like the panel's actions: each edit is one undo step.
Step edit(void (*apply)(Scene&, const rt::Value&)) {
  // Opens an undo group before the edit runs, as the panel's actions do.
  return [apply](Scene& scene, const rt::Value& step) {
    TPHostAccess::undoGroupBegin();
    apply(scene, step);
  };
}

// Checks the host's class name and throws for any other kind of layer.
std::shared_ptr<sketch::MSLayer> artboard(Scene& scene, const rt::Value& step) {
  auto layer = scene.layer(step["artboard"]);
  if (!layer->isKindOfClass("MSArtboardGroup")) throw rt::Exception("\"" + step["artboard"].string() + "\" is no artboard");
  return layer;
}

// Registers the verbs when the program starts. "frames" only reads, so it is the one verb not
// wrapped in edit.
[[maybe_unused]] const bool kLayoutRows = addSteps({
    {"frames", [](Scene& s, const rt::Value& step) { traceFrames(s.layer(step["layer"]), s.trace()); }},
    {"pin", edit([](Scene& s, const rt::Value& step) { pin(s.layer(step["layer"]), step); })},
    {"stack", edit([](Scene& s, const rt::Value& step) { stack(s.layer(step["layer"]), step); })},
    {"pad", edit([](Scene& s, const rt::Value& step) { pad(s.layer(step["layer"]), step); })},
    {"breakpoints", edit([](Scene& s, const rt::Value& step) {
       // Widths are added in list order, each truncated to an int.
       auto screen = artboard(s, step);
       for (const auto& width : step["widths"].array()) tp_screenAddBreakpoint(screen, static_cast<int>(width.intValue()));
     })},
    {"resizeArtboard", edit([](Scene& s, const rt::Value& step) {
       auto screen = artboard(s, step);
       // Setting the width alone does not move the children. Applying the constraints afterwards
       // lays them out for the new width.
       screen->setWidth(step["width"].doubleValue());
       tp_applyModelConstraints(screen);
     })},
});

}  // namespace
}  // namespace zelto::sim

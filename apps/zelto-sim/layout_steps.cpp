#include "apps/zelto-sim/layout_steps.h"

#include "platform/runtime/exception.h"
#include "platform/sketch/layer.h"
#include "plugin/host/tp_sketch.h"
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
  member.enabled = true;
  if (value.isString() && !value.string().empty() && value.string().back() == '%') {
    member.multiplier = std::stof(value.string()) / 100;
    member.constant = 0;
  } else if (value.isInt() || value.isDouble()) {
    member.multiplier = 0;
    member.constant = static_cast<float>(value.doubleValue());
  } else {
    throw rt::Exception("pin \"" + name + "\" needs points or a percentage, not " + value.description());
  }
}

void pin(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& step) {
  auto constraints = TDModel::create<TDModelViewConstraints>();
  for (const auto& [name, slot] : TDModelViewConstraints::checkOrder())
    if (const rt::Value* value = step.find(name)) setMember(*((*constraints).*slot), name, *value);
  setTp_constraints(layer, constraints);
  tp_applyModelConstraints(layer);
}

void stack(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& step) {
  if (!std::dynamic_pointer_cast<sketch::MSLayerGroup>(layer)) throw rt::Exception("only a group can be a stack");
  tp_setAsStackGroup(layer);
  if (const rt::Value* direction = step.find("direction")) setTp_stackGroupType(layer, static_cast<int>(direction->intValue()));
  if (const rt::Value* spacing = step.find("spacing")) setTp_stackGroupSpacing(layer, static_cast<float>(spacing->doubleValue()));
  if (const rt::Value* align = step.find("align")) setTp_stackGroupAlign(layer, static_cast<int>(align->intValue()));
  tp_applyModelConstraints(layer);
}

void pad(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& step) {
  const rt::Value& sides = step["padding"];
  if (!sides.isArray() || sides.size() != 4) throw rt::Exception("pad needs \"padding\": [top, right, bottom, left]");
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

void traceFrames(const std::shared_ptr<sketch::MSLayer>& root, Trace& trace) {
  rt::Value::Array frames;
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

}  // namespace

bool runLayoutStep(const std::string& verb, const rt::Value& step, const LayerNamed& layerNamed, Trace& trace) {
  auto artboard = [&] {
    auto layer = layerNamed(step["artboard"]);
    if (!layer->isKindOfClass("MSArtboardGroup")) throw rt::Exception("\"" + step["artboard"].string() + "\" is no artboard");
    return layer;
  };
  if (verb == "frames") {
    traceFrames(layerNamed(step["layer"]), trace);
    return true;
  }
  if (verb != "pin" && verb != "stack" && verb != "pad" && verb != "breakpoints" && verb != "resizeArtboard") return false;
  // Like the panel's actions: one undo step each.
  TPSketch::undoGroupBegin();
  if (verb == "pin") {
    pin(layerNamed(step["layer"]), step);
  } else if (verb == "stack") {
    stack(layerNamed(step["layer"]), step);
  } else if (verb == "pad") {
    pad(layerNamed(step["layer"]), step);
  } else if (verb == "breakpoints") {
    auto screen = artboard();
    for (const auto& width : step["widths"].array()) tp_screenAddBreakpoint(screen, static_cast<int>(width.intValue()));
  } else {
    auto screen = artboard();
    screen->setWidth(step["width"].doubleValue());
    tp_applyModelConstraints(screen);
  }
  return true;
}

}  // namespace zelto::sim

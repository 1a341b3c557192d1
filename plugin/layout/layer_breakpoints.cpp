#include "plugin/layout/layer_breakpoints.h"

#include <algorithm>
#include <functional>

#include "platform/sketch/layer.h"
#include "plugin/host/tp_sketch.h"

namespace zelto {
namespace {

const char kSortedWidthsKey = 0;

std::vector<int> sortedWidths(const rt::Value& breakpoints) {
  std::vector<int> widths;
  for (const auto& [width, entry] : breakpoints.dict()) widths.push_back(static_cast<int>(rt::Value(width).intValue()));
  std::sort(widths.begin(), widths.end(), std::greater<>());
  return widths;
}

// Rebuilds the kept list; a layer without widths keeps none.
std::vector<int> updateSortedWidths(const std::shared_ptr<sketch::MSLayer>& layer) {
  std::vector<int> widths = sortedWidths(tp_viewBreakpoints(layer));
  if (widths.empty())
    layer->setAssociatedObject(&kSortedWidthsKey, {});
  else
    layer->setAssociatedObject(&kSortedWidthsKey, widths);
  return widths;
}

}  // namespace

const std::vector<std::string>& tp_breakpointAffectedFields() {
  static const std::vector<std::string> fields = {"frameAsArray", "hidden", "constraints"};
  return fields;
}

std::shared_ptr<sketch::MSArtboardGroup> breakpointArtboard(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (auto artboard = std::dynamic_pointer_cast<sketch::MSArtboardGroup>(layer)) return artboard;
  return layer ? layer->parentArtboard() : nullptr;
}

int tp_screenEffectiveBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto artboard = breakpointArtboard(layer);
  if (!artboard) return 0;
  float artboardWidth = static_cast<float>(artboard->frame().width);
  rt::Value enabledWidths = TPSketch::getZeltoModelProperty("enabledBreakpoints", artboard);
  for (const auto& enabled : enabledWidths.array()) {
    int width = static_cast<int>(enabled.intValue());
    if (static_cast<float>(width) <= artboardWidth) return width;
  }
  return 0;
}

bool tp_addBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer, int width, const std::string& field,
                      const rt::Value& value) {
  if (!layer) return false;
  const std::string key = std::to_string(width);
  rt::Value breakpoints = tp_viewBreakpoints(layer);
  if (!breakpoints.isDictionary()) breakpoints = rt::Value::dictOf();
  rt::Value entry = breakpoints[key];
  if (!entry.isDictionary()) entry = rt::Value::dictOf();
  if (value.isNull())
    entry.erase(field);
  else
    entry.set(field, value);
  bool stored = entry.contains(field);
  if (entry.size() == 0)
    breakpoints.erase(key);
  else
    breakpoints.set(key, std::move(entry));
  TPSketch::setZeltoModelProperty("breakpoints", breakpoints, layer);
  updateSortedWidths(layer);
  return stored;
}

rt::Value tp_viewBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer) {
  rt::Value breakpoints = TPSketch::getZeltoModelProperty("breakpoints", layer);
  return breakpoints.isDictionary() ? breakpoints : rt::Value();
}

std::vector<int> tp_viewEnabledBreakpointsSorted(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (!layer) return {};
  if (const std::any* kept = layer->associatedObject(&kSortedWidthsKey))
    if (const auto* widths = std::any_cast<std::vector<int>>(kept)) return *widths;
  return updateSortedWidths(layer);
}

void setTp_viewBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& breakpoints) {}
std::vector<int> tp_viewUpdateEnabledBreakpointsSorted(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
rt::Value tp_screenEnabledBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_screenEnabledBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& widths) {}
bool tp_screenHasBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_screenHasBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, bool has) {}
std::vector<std::string> tp_effectiveBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void tp_screenAddBreakpoint(const std::shared_ptr<sketch::MSLayer>& artboard, int width) {}
void tp_removeBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer, int width, bool recursive) {}
bool tp_screenRemoveBreakpointIfEmpty(const std::shared_ptr<sketch::MSLayer>& artboard, int width) { return {}; }
bool tp_viewHasDataForBreakpointRecursive(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& width) { return {}; }
rt::Value tp_cleanUpBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, rt::Value breakpoints, int width) { return {}; }
std::optional<gfx::Rect> tp_viewFrame(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_viewFrame(const std::shared_ptr<sketch::MSLayer>& layer, const std::optional<gfx::Rect>& frame, bool forDefaultBreakpoint) {}
rt::Value tp_viewHidden(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_viewHidden(const std::shared_ptr<sketch::MSLayer>& layer, bool hidden, bool forDefaultBreakpoint) {}
void tp_viewStoreFrameIfRequired(const std::shared_ptr<sketch::MSLayer>& layer) {}
bool tp_viewIsFrameDerivedForBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer, int width) { return {}; }
void tp_viewStoreBpPropertyIfRequired(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& field, const rt::Value& value) {}
void tp_viewStoreHiddenIfRequired(const std::shared_ptr<sketch::MSLayer>& layer) {}

}  // namespace zelto

#include "plugin/layout/layer_properties.h"

#include <algorithm>

#include "platform/sketch/layer.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/layer_breakpoints.h"

namespace zelto {
namespace {

bool isBreakpointAffected(const std::string& key) {
  const auto& fields = tp_breakpointAffectedFields();
  return std::find(fields.begin(), fields.end(), key) != fields.end();
}

}  // namespace

rt::Value tp_getProperty(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& key) {
  if (!isBreakpointAffected(key)) return TPHostAccess::getZeltoModelProperty(key, layer);
  rt::Value breakpoints = tp_viewBreakpoints(layer);
  auto artboard = breakpointArtboard(layer);
  if (breakpoints.size() > 0 && artboard) {
    float artboardWidth = static_cast<float>(artboard->frame().width);
    for (int width : tp_viewEnabledBreakpointsSorted(layer)) {
      if (static_cast<float>(width) > artboardWidth) continue;
      if (const rt::Value* value = breakpoints[std::to_string(width)].find(key)) return *value;
    }
  }
  return TPHostAccess::getZeltoModelProperty(key, layer);
}

bool tp_setProperty(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& key, const rt::Value& value) {
  if (isBreakpointAffected(key)) {
    int breakpoint = tp_screenEffectiveBreakpoint(layer);
    if (breakpoint > 0) return tp_addBreakpoint(layer, breakpoint, key, value);
  }
  TPHostAccess::setZeltoModelProperty(key, value, layer);
  return true;
}

}  // namespace zelto

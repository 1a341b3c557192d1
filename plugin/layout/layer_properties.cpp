/*
 * Sends property reads and writes by key. The breakpoint-affected fields go through the breakpoint
 * store, and every other key goes straight to the host's model properties. Both affected-field
 * paths run inside tpProtect, so a host failure ends there and is not passed to the caller.
 */
#include "plugin/layout/layer_properties.h"

#include <algorithm>

#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/layer_breakpoints.h"

namespace zelto {
namespace {

// A linear search of the affected-field list; any key not in it ignores breakpoints entirely.
bool isBreakpointAffected(const std::string& key) {
  const auto& fields = tp_breakpointAffectedFields();
  return std::find(fields.begin(), fields.end(), key) != fields.end();
}

}  // namespace

rt::Value tp_getProperty(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& key) {
  if (!isBreakpointAffected(key)) return TPHostAccess::getZeltoModelProperty(key, layer);
  return tpProtect("-[NSObject(MSLayerZelto) tp_getProperty:]", [&] { return tpBreakpointValue(layer, key).value; });
}

bool tp_setProperty(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& key, const rt::Value& value) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_setProperty:value:]", [&] {
    // At a breakpoint of 0 or below, an affected field falls through and is stored as the one base
    // value.
    if (isBreakpointAffected(key))
      if (int breakpoint = tp_screenEffectiveBreakpoint(layer); breakpoint > 0)
        return tp_addBreakpoint(layer, breakpoint, key, value);
    TPHostAccess::setZeltoModelProperty(key, value, layer);
    return true;
  });
}

}  // namespace zelto

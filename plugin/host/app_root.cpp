/*
 * Reads and writes an artboard's isAppRoot entry in the plug-in's model-properties dictionary
 * through TPHostAccess, leaving that dictionary's other entries as they are.
 */
#include "plugin/host/app_root.h"

#include "plugin/host/host_access.h"

namespace zelto {

namespace {
constexpr const char* kIsAppRootKey = "isAppRoot";
}

bool tp_isAppRoot(const std::shared_ptr<sketch::MSLayer>& artboard) {
  return TPHostAccess::getZeltoModelProperty(kIsAppRootKey, artboard).boolValue();
}

void setTp_isAppRoot(const std::shared_ptr<sketch::MSLayer>& artboard, bool isAppRoot) {
  TPHostAccess::setZeltoModelProperty(kIsAppRootKey, rt::Value(isAppRoot), artboard);
}

}  // namespace zelto

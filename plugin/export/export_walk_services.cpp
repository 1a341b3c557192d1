/*
 * Adds three TPExport helpers for the export's walk. sketchNativeLinkAction turns the host's
 * prototype link on a layer into an action dictionary. propertiesCopyFor returns the layer's
 * stored model properties with that action appended. shouldExportFidelityCheckScreens checks the
 * document's file name.
 */
#include "plugin/export/export_walk_services.h"

#include "platform/sketch/document.h"
#include "platform/sketch/export_host.h"
#include "plugin/export/tp_export.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/model/action.h"

namespace zelto {

using sketch::MSLayer;

rt::Value TPExport::sketchNativeLinkAction(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("+[TPExport sketchNativeLinkAction:]", [&]() -> rt::Value {
    // A link to an artboard is checked before a back link; a layer with neither gives a null
    // value.
    if (auto artboard = tp_sketchLinkedArtboard(layer)) return tpScreenLink(artboard->objectID(), 1)->toDictionary();
    if (tp_sketchLinkedBack(layer)) return tpBackLink(false)->toDictionary();
    return rt::Value();
  });
}

rt::Value TPExport::propertiesCopyFor(const std::shared_ptr<MSLayer>& layer) {
  // Falls back to an empty dictionary if the body throws.
  return tpProtect("+[TPExport propertiesCopyFor:]", rt::Value(rt::Value::Dictionary{}), [&] {
    rt::Value properties = TPHostAccess::valueForKey(kModelPropertiesKey, layer);
    if (!properties.isDictionary()) properties = rt::Value::Dictionary{};
    // Artboards lose "modelID" in the copy only; the stored properties are left as they are.
    if (tp_isArtboard(layer)) properties.erase("modelID");
    rt::Value link = sketchNativeLinkAction(layer);
    if (!link.isNull()) {
      // The host link goes after any stored actions, and a copy starts with an empty list when
      // none exist.
      rt::Value actions = properties["actions"].isArray() ? properties["actions"] : rt::Value(rt::Value::Array{});
      actions.mutableArray().push_back(link);
      properties.set("actions", actions);
    }
    return properties;
  });
}

bool TPExport::shouldExportFidelityCheckScreens(const std::shared_ptr<sketch::MSDocument>& document) {
  return tpProtect("+[TPExport shouldExportFidelityCheckScreens:]", [&] {
    if (!document) return false;
    std::string url = document->fileURL();
    // Takes the part after the last '/', or the whole URL when there is none. For example,
    // ".../ZeltoFidelityTest-3.sketch" matches.
    std::string last = url.substr(url.find_last_of('/') == std::string::npos ? 0 : url.find_last_of('/') + 1);
    return last.starts_with("ZeltoFidelityTest");
  });
}

}  // namespace zelto

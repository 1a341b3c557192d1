/*
 * Shared helpers for the walk: console logging, host-stored values and a layer's view type, the
 * page's persistent identifier, unique asset file names, and tracking of temporary layer copies in
 * the run state. Image names are reserved in taken_image_names for the whole run and also listed
 * per artboard. Copies stay in global_clones until removeClone or removeAllClones takes them out
 * of their parent.
 */
#include "plugin/export/script/export/utils.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/foundation/console.h"
#include "platform/foundation/uuid.h"
#include "platform/sketch/layer.h"
#include "plugin/export/tp_export.h"
#include "plugin/host/host_access.h"

namespace zelto::script {

void log(const std::string& line) { ns::logToConsole(line); }

std::string zeltoPageID(ExportScriptState&) {
  std::shared_ptr<sketch::MSLayer> page = TPExport::sharedInstance()->exportedPage();
  rt::Value stored = TPHostAccess::valueForKey(kZeltoPageIDKey, page);
  std::string id;
  // The identifier is made once and stored on the exported page, so later runs reuse it; an empty
  // stored string counts as none.
  if (stored.isString() && !stored.string().empty()) {
    id = stored.string();
  } else {
    id = ns::uuidString();
    TPHostAccess::setValue(id, kZeltoPageIDKey, page);
    log("Updated pageID");
  }
  log("pageID: " + id);
  return id;
}

rt::Value valueForKey(const std::string& key, const std::shared_ptr<sketch::MSLayer>& layer) {
  return TPHostAccess::valueForKey(key, layer);
}

std::optional<std::string> viewTypeOf(const std::shared_ptr<sketch::MSLayer>& layer) {
  rt::Value type = valueForKey(kViewTypeKey, layer);
  if (type.isString() && !type.string().empty()) return type.string();
  return std::nullopt;
}

std::string validImageName(ExportScriptState& s, const std::string& wanted) {
  std::string name;
  // Whitespace becomes a hyphen, letters are lowered, and every byte outside a–z, 0–9 and hyphen
  // is dropped: "Hero Image@2x" gives "hero-image2x".
  for (unsigned char c : wanted) {
    if (std::isspace(c)) c = '-';
    c = static_cast<unsigned char>(std::tolower(c));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') name += char(c);
  }
  std::string candidate = name;
  // Repeats gain a counter: a second "icon" becomes "icon-1", a third "icon-2".
  for (int count = 1; s.taken_image_names.contains(candidate); ++count) candidate = name + "-" + std::to_string(count);
  s.taken_image_names.insert(candidate);
  return candidate;
}

std::string takeImageName(ExportScriptState& s, const std::string& wanted) {
  std::string name = validImageName(s, wanted);
  s.artboard_taken_image_names.push_back(name);
  return name;
}

void registerClone(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& copy) {
  // Null and already-registered copies are skipped, so the list holds each copy once.
  if (copy && std::find(s.global_clones.begin(), s.global_clones.end(), copy) == s.global_clones.end())
    s.global_clones.push_back(copy);
}

void removeClone(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& copy) {
  if (!copy) return;
  copy->removeFromParent();
  std::erase(s.global_clones, copy);
}

void removeAllClones(ExportScriptState& s) {
  // The list is emptied first; each copy taken from it is then removed from its parent.
  auto clones = std::exchange(s.global_clones, {});
  for (const auto& copy : clones) copy->removeFromParent();
}

}  // namespace zelto::script

/*
 * Reads the plug-in bundle's manifest version and its folder's base name from the bundle path.
 */
#include "plugin/foundation/plugin_info.h"

#include <filesystem>

#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"

namespace zelto {

std::optional<std::string> pluginManifestVersion() {
  const std::string& bundle = ns::Bundle::pluginBundle().bundlePath();
  if (bundle.empty()) return std::nullopt;
  // The manifest lives at a fixed path inside the bundle; a missing or unreadable file gives
  // nullopt.
  std::optional<std::string> text = ns::readTextFile(bundle + "/Contents/Sketch/manifest.json");
  if (!text) return std::nullopt;
  std::optional<rt::Value> manifest = ns::parseJSON(*text);
  if (!manifest || !(*manifest)["version"].isString()) return std::nullopt;
  return (*manifest)["version"].string();
}

std::string pluginBundleBaseName() {
  std::filesystem::path bundle(ns::Bundle::pluginBundle().bundlePath());
  // A trailing slash leaves an empty last component; the folder is its parent.
  if (!bundle.has_filename()) bundle = bundle.parent_path();
  std::string name = bundle.filename().string();
  // With no ".sketchplugin" in the name, find returns npos and the whole name is kept: "Tools"
  // stays "Tools".
  return name.substr(0, name.find(".sketchplugin"));
}

}  // namespace zelto

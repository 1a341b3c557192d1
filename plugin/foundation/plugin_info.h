#pragma once
// Facts about the installed plug-in bundle, read from disk on each call.
#include <optional>
#include <string>

namespace zelto {

// "version" of the bundle's Contents/Sketch/manifest.json; nullopt when the
// manifest cannot be read or has no version text.
std::optional<std::string> pluginManifestVersion();

// The bundle folder's name up to its first ".sketchplugin" ("Zelto" for
// ".../Zelto.sketchplugin"); empty when the plug-in bundle has no path.
std::string pluginBundleBaseName();

}  // namespace zelto

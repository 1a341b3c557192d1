#pragma once
// Bundles on disk: the host application's and the plug-in's.
//
// The plug-in bundle is the folder <name>.sketchplugin with
// Contents/Sketch/manifest.json and Contents/Resources/. Its path comes from
// `setPluginBundlePath` (the host sets it when it loads the plug-in).
#include <optional>
#include <string>

#include "platform/runtime/value.h"

namespace ns {

class Bundle {
 public:
  // The host application: an info dictionary with CFBundleShortVersionString,
  // CFBundleVersion and CFBundleIdentifier, and its own path.
  static const Bundle& mainBundle();
  static void setMainBundle(std::string path, rt::Value infoDictionary);

  // The bundle that holds the plug-in's classes.
  static const Bundle& pluginBundle();
  static void setPluginBundlePath(const std::string& path);

  const std::string& bundlePath() const { return path_; }
  const rt::Value& infoDictionary() const { return info_; }
  rt::Value objectForInfoDictionaryKey(std::string_view key) const { return info_[key]; }
  // Contents/Resources/<name>[.<ext>], when the file exists.
  std::optional<std::string> pathForResource(const std::string& name, const std::string& ext = "") const;

  Bundle(std::string path, rt::Value info) : path_(std::move(path)), info_(std::move(info)) {}

 private:
  std::string path_;
  rt::Value info_;
};

}  // namespace ns

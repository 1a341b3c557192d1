#pragma once
// What a plug-in script receives: its bundle and the command being run.
//
// Contract:
// - MSPluginBundle: the bundle folder, the manifest read from
//   Contents/Sketch/manifest.json, `identifier` (the manifest's
//   "identifier"), `url` ("file://" + path).
// - MSPluginCommand's per-layer value storage keeps values in the layer's
//   userInfo under the plug-in's identifier, then the key. Setting a null
//   value removes the key (and the plug-in's dictionary when it empties);
//   setting a value equal to the stored one changes nothing (so the
//   layer's `userInfoStamp` moves only with a real change). Pages are
//   layers, so this works on pages too. A null layer is ignored (reads
//   null). Both go through dispatch: "setValue:forKey:onLayer:" and
//   "valueForKey:onLayer:"; either raises when a test asks (host_faults.h).
#include <memory>
#include <string>

#include "platform/runtime/object.h"
#include "platform/sketch/layer.h"

namespace sketch {

class MSPluginBundle : public rt::Object {
  RT_CLASS(MSPluginBundle)
 public:
  MSPluginBundle(std::string path, rt::Value manifest) : path_(std::move(path)), manifest_(std::move(manifest)) {}

  const std::string& path() const { return path_; }
  const std::string& identifier() const { return manifest_["identifier"].string(); }
  std::string name() const { return manifest_["name"].string(); }
  std::string url() const { return "file://" + path_; }
  const rt::Value& manifest() const { return manifest_; }
  // The manifest's command with this identifier, or null.
  rt::Value command(const std::string& identifier) const;

 private:
  std::string path_;
  rt::Value manifest_;
};

class MSPluginCommand : public rt::Object {
  RT_CLASS(MSPluginCommand)
 public:
  MSPluginCommand(std::shared_ptr<MSPluginBundle> bundle, std::string identifier, std::string name,
                  std::string handler = "")
      : bundle_(std::move(bundle)), identifier_(std::move(identifier)), name_(std::move(name)),
        handler_(std::move(handler)) {}

  const std::shared_ptr<MSPluginBundle>& pluginBundle() const { return bundle_; }
  const std::string& identifier() const { return identifier_; }
  const std::string& name() const { return name_; }
  const std::string& handler() const { return handler_; }

  void setValue(const rt::Value& value, const std::string& key, const std::shared_ptr<MSLayer>& layer);
  rt::Value valueForKey(const std::string& key, const std::shared_ptr<MSLayer>& layer);

 private:
  std::shared_ptr<MSPluginBundle> bundle_;
  std::string identifier_;
  std::string name_;
  std::string handler_;
};

}  // namespace sketch

/*
 * Defines the plug-in bundle and command runtime classes and the command's per-layer value
 * storage. Values live in the layer's userInfo dictionary, nested under the bundle's identifier.
 * setValue edits a copy of that dictionary and writes it back only when something changes, while
 * valueForKey reads the nested path. Both run through dispatch under their selector names.
 */
#include "platform/sketch/plugin_context.h"

#include "platform/sketch/host_faults.h"

namespace sketch {

RT_DEFINE_CLASS(MSPluginBundle, rt::Object, "path", "identifier", "name", "url", "manifest")

rt::Value MSPluginBundle::command(const std::string& identifier) const {
  // Walks the manifest's "commands" array, and the first entry with a matching identifier wins.
  for (const auto& c : manifest_["commands"].array())
    if (c["identifier"].string() == identifier) return c;
  return rt::Value();
}

namespace {

// The plug-in's identifier, which keys its values in a layer's user info.
const std::string& pluginKey(const std::shared_ptr<MSPluginBundle>& bundle) {
  // Without a bundle the key is this empty static string, so such commands share one entry in
  // userInfo.
  static const std::string none;
  return bundle ? bundle->identifier() : none;
}

}  // namespace

RT_DEFINE_CLASS(MSPluginCommand, rt::Object, "identifier", "name", "pluginBundle", "setValue:forKey:onLayer:",
                "valueForKey:onLayer:")

void MSPluginCommand::setValue(const rt::Value& value, const std::string& key, const std::shared_ptr<MSLayer>& layer) {
  dispatch("setValue:forKey:onLayer:", {value, key, rt::Value(layer)}, [this, value, key, layer] {
    raiseIfAsked("setValue:forKey:onLayer:");
    if (!layer) return rt::Value();
    const std::string& plugin = pluginKey(bundle_);
    rt::Value info = layer->userInfo();
    if (!info.isDictionary()) info = rt::Value::dictOf();
    const rt::Value* mine = info.find(plugin);
    if (value.isNull()) {
      // Returning here skips setUserInfo, so the layer's userInfo is left as it was.
      if (!mine || !mine->contains(key)) return rt::Value();
      rt::Value& slot = info.slot(plugin);
      slot.erase(key);
      if (slot.size() == 0) info.erase(plugin);
    } else {
      // An equal value returns before any write, so setUserInfo is not called.
      if (mine && mine->isDictionary() && mine->contains(key) && (*mine)[key] == value) return rt::Value();
      rt::Value& slot = info.slot(plugin);
      if (!slot.isDictionary()) slot = rt::Value::dictOf();
      slot.set(key, value);
    }
    layer->setUserInfo(std::move(info));
    return rt::Value();
  });
}

rt::Value MSPluginCommand::valueForKey(const std::string& key, const std::shared_ptr<MSLayer>& layer) {
  return dispatch("valueForKey:onLayer:", {key, rt::Value(layer)}, [this, key, layer] {
    raiseIfAsked("valueForKey:onLayer:");
    if (!layer) return rt::Value();
    return layer->userInfoAt({pluginKey(bundle_), key});
  });
}

}  // namespace sketch

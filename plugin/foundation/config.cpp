/*
 * Answers a setting from a non-empty environment variable, else from config.json in the plug-in
 * bundle, else from its fallback. The file is read once under gMutex and cached until reload.
 */
#include "plugin/foundation/config.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/foundation/bundle.h"
#include "platform/foundation/json.h"

namespace zelto::config {
namespace {

std::mutex gMutex;
bool gLoaded = false;
rt::Value gFile;

const rt::Value& fileValues() {
  if (!gLoaded) {
    // Set before reading, so a missing or unparsable file is not retried until reload.
    gLoaded = true;
    gFile = {};
    if (auto path = ns::Bundle::pluginBundle().pathForResource("config", "json")) {
      std::ifstream in(*path);
      std::stringstream ss;
      ss << in.rdbuf();
      if (auto v = ns::parseJSON(ss.str()); v && v->isDictionary()) gFile = *v;
    }
  }
  return gFile;
}

}  // namespace

std::string value(const Setting& setting) {
  // An empty variable counts as unset.
  if (const char* e = std::getenv(setting.env); e && *e) return e;
  std::lock_guard lock(gMutex);
  const rt::Value& v = fileValues()[setting.key];
  return v.isString() ? v.string() : setting.fallback;
}

void reload() {
  std::lock_guard lock(gMutex);
  gLoaded = false;
}

std::string makerSiteAddress(std::string_view path) { return value(kMakerSiteURL) + std::string(path); }

}  // namespace zelto::config

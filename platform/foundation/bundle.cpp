/*
 * Keeps the host and plug-in bundles for the whole process. Every bundle ever installed is stored
 * in a list that is never freed, and `main` and `plugin` atomically point at the current ones, so
 * a `const Bundle&` handed out earlier stays valid after a replacement. Setting the plug-in path
 * reads its manifest into the info dictionary. Resource lookup looks for regular files under a
 * bundle's Contents/Resources folder.
 */
#include "platform/foundation/bundle.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"

namespace ns {
namespace {

// Callers hold `const Bundle&` for as long as they like, so a replaced
// bundle is kept, never freed; the current one is swapped atomically.
struct Bundles {
  std::mutex mutex;
  std::deque<std::unique_ptr<Bundle>> all;
  std::atomic<const Bundle*> main{nullptr};
  std::atomic<const Bundle*> plugin{nullptr};

  // Both pointers are set here, so `mainBundle` and `pluginBundle` never dereference null. The
  // plug-in starts with an empty path, so its resource lookups answer none.
  Bundles() {
    main = keep(std::make_unique<Bundle>("/opt/zelto-host/Host.app",
                                         rt::Value::dictOf({{"CFBundleShortVersionString", "99.0"},
                                                            {"CFBundleVersion", "99000"},
                                                            {"CFBundleIdentifier", "com.zeltoapp.host"}})));
    plugin = keep(std::make_unique<Bundle>("", rt::Value::dictOf()));
  }
  // The mutex guards the list; a pointer it returns stays valid because no entry is ever removed.
  const Bundle* keep(std::unique_ptr<Bundle> bundle) {
    std::lock_guard lock(mutex);
    all.push_back(std::move(bundle));
    return all.back().get();
  }
};

Bundles& bundles() {
  // Never freed, so references outlive static destruction at exit.
  static Bundles* b = new Bundles;  // references handed out must outlive every caller
  return *b;
}

}  // namespace

const Bundle& Bundle::mainBundle() { return *bundles().main.load(); }

void Bundle::setMainBundle(std::string path, rt::Value infoDictionary) {
  Bundles& b = bundles();
  b.main = b.keep(std::make_unique<Bundle>(std::move(path), std::move(infoDictionary)));
}

const Bundle& Bundle::pluginBundle() { return *bundles().plugin.load(); }

void Bundle::setPluginBundlePath(const std::string& path) {
  rt::Value info = rt::Value::dictOf();
  // A missing, unparsable or non-dictionary manifest leaves an empty dictionary, and the bundle is
  // installed anyway.
  if (auto text = readTextFile(path + "/Contents/Sketch/manifest.json"))
    if (auto parsed = parseJSON(*text); parsed && parsed->isDictionary()) info = std::move(*parsed);
  Bundles& b = bundles();
  b.plugin = b.keep(std::make_unique<Bundle>(path, std::move(info)));
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& ext) const {
  if (path_.empty() || name.empty()) return std::nullopt;
  std::string base = path_ + "/Contents/Resources/" + name;
  std::string_view extension = ext;
  // "png" and ".png" are treated the same.
  if (extension.starts_with('.')) extension.remove_prefix(1);
  auto regularFile = [](const std::string& p) {
    bool isDirectory = false;
    return fileExists(p, &isDirectory) && !isDirectory;
  };
  // With an explicit extension, only that one file is tried.
  if (!extension.empty()) {
    std::string candidate = base + "." + std::string(extension);
    if (regularFile(candidate)) return candidate;
    return std::nullopt;
  }
  if (regularFile(base)) return base;
  // With no extension, `pathForResource("icon")` tries icon, then icon.png, icon.svg, icon.pdf and
  // icon.jpg in that order, and the first regular file wins.
  for (const char* imageExt : {".png", ".svg", ".pdf", ".jpg"})
    if (regularFile(base + imageExt)) return base + imageExt;
  return std::nullopt;
}

}  // namespace ns

/*
 * Keeps one dictionary of settings in memory, loaded once from a JSON file when the object is
 * made, and rewrites the whole file after every change. Reads and changes take one mutex. Each
 * write goes to a ".tmp" file beside the target, which then replaces it by rename, so the file
 * holds either the old or the new dictionary. Values are checked to be property-list kinds before
 * they are stored, and the result of the last write is kept for synchronize to report.
 */
#include "platform/foundation/user_defaults.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/foundation/json.h"
#include "platform/runtime/exception.h"

namespace ns {
namespace fs = std::filesystem;
namespace {

// Rejects objects and data, and checks every nested array element and dictionary value the same
// way, so one bad value at any depth fails the whole value.
bool isPropertyList(const rt::Value& v) {
  if (v.isObject() || v.isData()) return false;
  for (const auto& e : v.array())
    if (!isPropertyList(e)) return false;
  for (const auto& [k, e] : v.dict())
    if (!isPropertyList(e)) return false;
  return true;
}

// One pointer shared by standard and setStandardPath. It is made on first use and freed only when
// setStandardPath replaces it.
UserDefaults*& standardSlot() {
  static UserDefaults* d = nullptr;
  return d;
}

}  // namespace

// An empty variable counts as unset. For example, with both variables unset and HOME=/h, the name
// "defaults.json" gives "/h/.config/zelto-host/defaults.json".
std::string hostSettingsPath(const char* variable, const std::string& name) {
  if (const char* p = std::getenv(variable); p && *p) return p;
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
    base = x;
  else if (const char* h = std::getenv("HOME"); h && *h)
    base = std::string(h) + "/.config";
  else
    base = "/tmp";
  return base + "/zelto-host/" + name;
}

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) { load(); }

UserDefaults& UserDefaults::standard() {
  auto& slot = standardSlot();
  if (!slot) slot = new UserDefaults(hostSettingsPath("ZELTO_DEFAULTS", "defaults.json"));
  return *slot;
}

void UserDefaults::setStandardPath(const std::string& path) {
  auto& slot = standardSlot();
  delete slot;
  slot = new UserDefaults(path);
}

void UserDefaults::load() {
  // Starts empty, so a missing, unreadable or non-dictionary file leaves no keys rather than
  // failing.
  values_ = rt::Value::Dictionary{};
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  std::stringstream ss;
  ss << in.rdbuf();
  if (auto v = parseJSON(ss.str()); v && v->isDictionary()) values_ = *v;
}

void UserDefaults::save() {
  std::error_code ec;
  fs::create_directories(fs::path(path_).parent_path(), ec);
  auto text = toJSON(values_, true);
  std::string tmp = path_ + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    // False when the JSON could not be made, the file could not be opened, or the write or flush
    // failed. The stream closes at the end of this block, before the rename.
    lastWriteOk_ = text && out && (out << *text) && out.flush();
  }
  // The rename runs only after a good write, so a failed write leaves the previous file in place.
  if (lastWriteOk_) lastWriteOk_ = !(fs::rename(tmp, path_, ec), ec);
}

rt::Value UserDefaults::objectForKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  return std::as_const(values_)[key];
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) {
  rt::Value v = objectForKey(key);
  if (v.isString()) return v.string();
  // Numbers answer their text form; other kinds answer nothing.
  if (v.isInt() || v.isDouble()) return v.description();
  return std::nullopt;
}

bool UserDefaults::boolForKey(std::string_view key) { return objectForKey(key).boolValue(); }
std::int64_t UserDefaults::integerForKey(std::string_view key) { return objectForKey(key).intValue(); }
double UserDefaults::doubleForKey(std::string_view key) { return objectForKey(key).doubleValue(); }

void UserDefaults::setObject(std::string_view key, rt::Value value) {
  // Checked before the lock is taken, so a rejected value changes nothing and writes nothing.
  if (!isPropertyList(value))
    throw rt::Exception(rt::kInvalidArgumentException,
                        "Attempt to insert non-property list object for key " + std::string(key));
  std::lock_guard lock(mutex_);
  if (value.isNull())
    values_.erase(key);
  else
    values_.set(key, std::move(value));
  // Still under the lock, so two changes never write the file at the same time.
  save();
}

void UserDefaults::removeObject(std::string_view key) { setObject(key, rt::Value()); }

bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  return lastWriteOk_;
}

}  // namespace ns

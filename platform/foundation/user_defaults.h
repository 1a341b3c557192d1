#pragma once
// User defaults of the host's defaults domain. Values are property-list
// kinds (no objects). Every change is written through to the domain's file
// at once (write beside, then rename), so nothing is lost when the process
// ends; `synchronize` re-reads nothing and only reports whether the last
// write succeeded.
//
// The file is $ZELTO_DEFAULTS when set, else
// $XDG_CONFIG_HOME/zelto-host/defaults.json (~/.config when unset).
#include <mutex>
#include <optional>
#include <string>

#include "platform/runtime/value.h"

namespace ns {

// Where the host keeps a settings file or folder of its own: $`variable`
// when set and not empty, else $XDG_CONFIG_HOME/zelto-host/`name`
// (~/.config, or /tmp without a home, in place of an unset variable).
std::string hostSettingsPath(const char* variable, const std::string& name);

class UserDefaults {
 public:
  static UserDefaults& standard();
  // Points the standard defaults at another file and reloads (tests).
  static void setStandardPath(const std::string& path);

  rt::Value objectForKey(std::string_view key);
  std::optional<std::string> stringForKey(std::string_view key);
  bool boolForKey(std::string_view key);
  std::int64_t integerForKey(std::string_view key);
  double doubleForKey(std::string_view key);

  // A null value removes the key. Throws for a value that is no
  // property-list kind.
  void setObject(std::string_view key, rt::Value value);
  void removeObject(std::string_view key);
  bool synchronize();

  const std::string& path() const { return path_; }

 private:
  explicit UserDefaults(std::string path);
  void load();
  void save();
  std::mutex mutex_;
  std::string path_;
  rt::Value values_;
  bool lastWriteOk_ = true;
};

}  // namespace ns

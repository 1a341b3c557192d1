#include "platform/foundation/keychain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/value.h"

namespace ns {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFileName = "items.json";

std::atomic<bool> gFailReads{false};
std::atomic<bool> gFailWrites{false};

Keychain*& sharedSlot() {
  static Keychain* k = nullptr;
  return k;
}

void fail(Error* error, long code, const std::string& description) {
  if (error) *error = Error::withDescription(kKeychainErrorDomain, code, description);
}

void failNotFound(Error* error) {
  fail(error, kKeychainItemNotFound, "The specified item could not be found in the keychain.");
}

// The items as {service: {account: password}}; nullopt when the file is
// there but cannot be read as a store. A missing file is an empty store.
std::optional<rt::Value> readStore(const std::string& path) {
  if (gFailReads) return std::nullopt;
  if (!fileExists(path)) return rt::Value(rt::Value::Dictionary{});
  auto bytes = readFile(path);
  if (!bytes) return std::nullopt;
  auto items = parseJSON(*bytes);
  if (!items || !items->isDictionary()) return std::nullopt;
  return items;
}

std::optional<rt::Value> load(const std::string& path, Error* error) {
  auto items = readStore(path);
  if (!items) fail(error, kKeychainIOError, "The keychain could not be read.");
  return items;
}

bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The folder is the user's alone before anything goes in it; the file is
// created 0600 (never wider, whatever the umask) and renamed into place.
bool writeStore(const std::string& folder, const std::string& path, const rt::Value& items) {
  if (gFailWrites) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || ::chmod(folder.c_str(), 0700) != 0) return false;
  auto text = toJSON(items);
  if (!text) return false;
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, *text) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

bool save(const std::string& folder, const std::string& path, const rt::Value& items, Error* error) {
  if (writeStore(folder, path, items)) return true;
  fail(error, kKeychainIOError, "The keychain could not be written.");
  return false;
}

}  // namespace

Keychain::Keychain(std::string folder) : folder_(std::move(folder)) {}

Keychain& Keychain::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = new Keychain(hostSettingsPath("ZELTO_KEYCHAIN", "keychain"));
  return *slot;
}

void Keychain::setStoreFolder(const std::string& folder) {
  auto& slot = sharedSlot();
  delete slot;
  slot = new Keychain(folder);
}

void Keychain::setFailReads(bool fail) { gFailReads = fail; }
void Keychain::setFailWrites(bool fail) { gFailWrites = fail; }

std::string Keychain::filePath() const { return folder_ + "/" + kFileName; }

std::optional<std::string> Keychain::passwordForService(const std::string& service, const std::string& account,
                                                        Error* error) {
  std::lock_guard lock(mutex_);
  auto items = load(filePath(), error);
  if (!items) return std::nullopt;
  const rt::Value& password = (*items)[service][account];
  if (!password.isString()) {
    failNotFound(error);
    return std::nullopt;
  }
  return password.string();
}

bool Keychain::setPassword(const std::string& password, const std::string& service, const std::string& account,
                           Error* error) {
  std::lock_guard lock(mutex_);
  auto items = load(filePath(), error);
  if (!items) return false;
  rt::Value& accounts = items->slot(service);
  if (!accounts.isDictionary()) accounts = rt::Value::Dictionary{};
  accounts.set(account, password);
  return save(folder_, filePath(), *items, error);
}

bool Keychain::deletePasswordForService(const std::string& service, const std::string& account, Error* error) {
  std::lock_guard lock(mutex_);
  auto items = load(filePath(), error);
  if (!items) return false;
  rt::Value& accounts = items->slot(service);
  if (!accounts.isDictionary() || !accounts.erase(account)) {
    failNotFound(error);
    return false;
  }
  if (accounts.size() == 0) items->erase(service);
  return save(folder_, filePath(), *items, error);
}

}  // namespace ns

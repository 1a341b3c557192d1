#include "platform/foundation/keychain.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/value.h"

namespace ns {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFileName = "items.json";
constexpr const char* kLockName = "items.lock";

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

// What reading the store found.
enum class StoreState { Read, Unreadable, Damaged };

// The items as {service: {account: password}}. A missing file is an empty
// store; a file that cannot be read is Unreadable (it may be readable
// later); one that reads but is no store is Damaged.
StoreState readStore(const std::string& path, rt::Value& items) {
  if (gFailReads) return StoreState::Unreadable;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return StoreState::Unreadable;
    items = rt::Value(rt::Value::Dictionary{});
    return StoreState::Read;
  }
  if (!S_ISREG(st.st_mode)) return StoreState::Damaged;
  auto bytes = readFile(path);
  if (!bytes) return StoreState::Unreadable;
  auto parsed = parseJSON(*bytes);
  if (!parsed || !parsed->isDictionary()) return StoreState::Damaged;
  items = std::move(*parsed);
  return StoreState::Read;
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

// The folder is the user's alone before anything goes in it.
bool prepareFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  return !ec && ::chmod(folder.c_str(), 0700) == 0;
}

// A name beside the store that no other writer, in this process or
// another, picks at the same time.
std::string uniqueSibling(const std::string& path, const char* kind) {
  static std::atomic<unsigned long> counter{0};
  static const unsigned long long salt = [] {
    std::random_device device;
    return (static_cast<unsigned long long>(device()) << 32) ^ device();
  }();
  char suffix[96];
  std::snprintf(suffix, sizeof suffix, ".%s-%ld-%lu-%llx", kind, static_cast<long>(::getpid()), ++counter,
                salt ^ static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return path + suffix;
}

// The exclusive lock of the store's folder, held while it lives: every
// writer of every process takes it around its read, change and rename, so
// no change overwrites another's.
class StoreLock {
 public:
  explicit StoreLock(const std::string& folder) {
    std::string path = folder + "/" + kLockName;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    int rc;
    do rc = ::flock(fd_, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~StoreLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A damaged store is moved aside (kept for whoever wants to look at it,
// never read again) and the user starts from an empty one: the items in it
// were lost already, and keeping it would make every later read and write
// fail for good. Called with the lock held.
bool setAside(const std::string& path, std::string* setAsidePath) {
  std::string aside = uniqueSibling(path, "damaged");
  if (::rename(path.c_str(), aside.c_str()) != 0) return false;
  std::fprintf(stderr, "Keychain: the store %s was damaged; it was set aside as %s and a new one started.\n",
               path.c_str(), aside.c_str());
  if (setAsidePath) *setAsidePath = aside;
  return true;
}

// Reads the store with the lock held, setting a damaged one aside.
std::optional<rt::Value> loadLocked(const std::string& path, std::string* setAsidePath) {
  rt::Value items;
  switch (readStore(path, items)) {
    case StoreState::Read: return items;
    case StoreState::Unreadable: return std::nullopt;
    case StoreState::Damaged:
      if (!setAside(path, setAsidePath)) return std::nullopt;
      return rt::Value(rt::Value::Dictionary{});
  }
  return std::nullopt;
}

// The file is created 0600 under a name of its own (never wider, whatever
// the umask), synced and renamed into place, so a reader sees the old
// items or the new ones.
bool writeStore(const std::string& path, const rt::Value& items) {
  if (gFailWrites) return false;
  auto text = toJSON(items);
  if (!text) return false;
  std::string tmp = uniqueSibling(path, "tmp");
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, *text) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

void failIO(Error* error, bool writing) {
  fail(error, kKeychainIOError, writing ? "The keychain could not be written." : "The keychain could not be read.");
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
  const std::string path = filePath();
  rt::Value items;
  StoreState state = readStore(path, items);
  if (state == StoreState::Damaged) {
    // Looked at again under the lock: another writer may have just put a
    // good store in place, and only one may set a damaged one aside.
    if (!prepareFolder(folder_)) {
      failIO(error, false);
      return std::nullopt;
    }
    StoreLock storeLock(folder_);
    if (!storeLock.held()) {
      failIO(error, false);
      return std::nullopt;
    }
    auto loaded = loadLocked(path, &lastSetAside_);
    if (!loaded) {
      failIO(error, false);
      return std::nullopt;
    }
    items = std::move(*loaded);
  } else if (state == StoreState::Unreadable) {
    failIO(error, false);
    return std::nullopt;
  }
  const rt::Value& password = items[service][account];
  if (!password.isString()) {
    failNotFound(error);
    return std::nullopt;
  }
  return password.string();
}

template <class Change>
bool Keychain::update(Error* error, Change change) {
  std::lock_guard lock(mutex_);
  if (gFailWrites) {
    failIO(error, true);
    return false;
  }
  if (!prepareFolder(folder_)) {
    failIO(error, true);
    return false;
  }
  StoreLock storeLock(folder_);
  if (!storeLock.held()) {
    failIO(error, true);
    return false;
  }
  const std::string path = filePath();
  auto items = loadLocked(path, &lastSetAside_);
  if (!items) {
    failIO(error, false);
    return false;
  }
  bool changed = change(*items);
  if (!changed) {
    failNotFound(error);
    return false;
  }
  if (!writeStore(path, *items)) {
    failIO(error, true);
    return false;
  }
  return true;
}

bool Keychain::setPassword(const std::string& password, const std::string& service, const std::string& account,
                           Error* error) {
  return update(error, [&](rt::Value& items) {
    rt::Value& accounts = items.slot(service);
    if (!accounts.isDictionary()) accounts = rt::Value::Dictionary{};
    accounts.set(account, password);
    return true;
  });
}

bool Keychain::deletePasswordForService(const std::string& service, const std::string& account, Error* error) {
  return update(error, [&](rt::Value& items) {
    rt::Value& accounts = items.slot(service);
    if (!accounts.isDictionary() || !accounts.erase(account)) {
      if (accounts.isNull()) items.erase(service);  // slot() made it
      return false;
    }
    if (accounts.size() == 0) items.erase(service);
    return true;
  });
}

std::string Keychain::lastSetAside() {
  std::lock_guard lock(mutex_);
  return lastSetAside_;
}

}  // namespace ns

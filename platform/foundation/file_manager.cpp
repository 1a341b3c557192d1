#include "platform/foundation/file_manager.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/foundation/process_info.h"

namespace ns {
namespace fs = std::filesystem;

bool fileExists(const std::string& path, bool* isDirectory) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  bool exists = !ec && fs::exists(status);
  if (isDirectory) *isDirectory = exists && fs::is_directory(status);
  return exists;
}

namespace {

// Everything left to read from `fd`, in reads sized by what fstat tells (a
// file that has no size to tell, or grew, is read on to its end).
bool readAll(int fd, std::size_t expected, rt::Value::Bytes& bytes) {
  bytes.resize(expected + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

}  // namespace

std::optional<rt::Value::Bytes> readFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  rt::Value::Bytes bytes;
  bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && readAll(fd, static_cast<std::size_t>(st.st_size), bytes);
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

std::optional<std::string> readTextFile(const std::string& path) {
  auto bytes = readFile(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

namespace {

// Whether what is left to read from `fd` is exactly `bytes`, compared a
// block at a time as it is read, so a file that differs early costs little
// and no copy of it is kept.
bool readsAs(int fd, const rt::Value::Bytes& bytes) {
  unsigned char block[64 * 1024];
  std::size_t got = 0;
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return got == bytes.size();
    auto size = static_cast<std::size_t>(n);
    if (size > bytes.size() - got || std::memcmp(block, bytes.data() + got, size) != 0) return false;
    got += size;
  }
}

}  // namespace

bool fileHolds(const std::string& path, const rt::Value::Bytes& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == bytes.size() &&
              readsAs(fd, bytes);
  ::close(fd);
  return same;
}

namespace {

bool writeAllBytes(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Without a mode the file gets the process's usual one (0666 less the umask).
bool writeAtomically(const std::string& path, const void* data, std::size_t size, std::optional<unsigned> mode) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) return false;
  std::string temp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode ? *mode & 07777 : 0666);
  if (fd < 0) return false;
  bool ok = (!mode || ::fchmod(fd, *mode & 07777) == 0) && writeAllBytes(fd, static_cast<const unsigned char*>(data), size);
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const rt::Value::Bytes& bytes) {
  return writeAtomically(path, bytes.data(), bytes.size(), std::nullopt);
}

bool writeFileAtomically(const std::string& path, const std::string& text) {
  return writeAtomically(path, text.data(), text.size(), std::nullopt);
}

bool writeFileAtomically(const std::string& path, const rt::Value::Bytes& bytes, unsigned mode) {
  return writeAtomically(path, bytes.data(), bytes.size(), mode);
}

bool writeFileAtomically(const std::string& path, const std::string& text, unsigned mode) {
  return writeAtomically(path, text.data(), text.size(), mode);
}

bool writeFileUnlessHeld(const std::string& path, const rt::Value::Bytes& bytes) {
  return fileHolds(path, bytes) || writeFileAtomically(path, bytes);
}

bool ensurePrivateDirectory(const std::string& path, std::string* why) {
  auto refuse = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  std::error_code ec;
  fs::path folder(path);
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return refuse(std::string("cannot create: ") + std::strerror(errno));
  // Opened without following a link, then checked through that very handle.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return refuse(errno == ELOOP || errno == ENOTDIR ? "not a folder (a link or a file is in its place)"
                                                     : std::string("cannot open: ") + std::strerror(errno));
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  std::string reason;
  if (!ok) {
    reason = std::string("cannot look at it: ") + std::strerror(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    ok = false;
    reason = "not a folder";
  } else if (st.st_uid != ::geteuid()) {
    ok = false;
    reason = "owned by user " + std::to_string(st.st_uid) + ", not by this user";
  } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    ok = false;
    reason = std::string("cannot narrow its permissions: ") + std::strerror(errno);
  }
  ::close(fd);
  return ok || refuse(reason);
}

bool createExclusiveFile(const std::string& path, unsigned mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 07777);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode & 07777) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

bool createDirectory(const std::string& path, bool withIntermediates) {
  std::error_code ec;
  if (withIntermediates)
    fs::create_directories(path, ec);
  else
    fs::create_directory(path, ec);
  return !ec && fs::is_directory(path, ec);
}

bool removeItem(const std::string& path) {
  std::error_code ec;
  auto removed = fs::remove_all(path, ec);
  return !ec && removed != static_cast<std::uintmax_t>(-1) && removed > 0;
}

std::vector<std::string> contentsOfDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string expandTilde(const std::string& path) {
  if (path.empty() || path[0] != '~') return path;
  std::size_t slash = path.find('/');
  std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string rest = slash == std::string::npos ? "" : path.substr(slash);
  std::string home;
  if (user.empty()) {
    home = ProcessInfo::homeDirectory();
  } else {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwnam_r(user.c_str(), &pw, buf.data(), buf.size(), &found) != 0 || !found) return path;
    home = found->pw_dir;
  }
  if (home.empty()) return path;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home == "/" && !rest.empty()) return rest;
  return home + rest;
}

bool copyItem(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::exists(from, ec) || fs::exists(to, ec)) return false;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  return !ec;
}

bool moveItem(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(from, ec)) || fs::exists(to, ec)) return false;
  fs::rename(from, to, ec);
  if (!ec) return true;
  if (ec != std::errc::cross_device_link) return false;
  return copyItem(from, to) && removeItem(from);
}

}  // namespace ns

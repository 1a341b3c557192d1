/*
 * Checks for, downloads, verifies and installs newer versions of the plug-in, and shows the
 * windows that announce them. A check fetches the versions file and trusts only an announcement
 * whose Ed25519 signature over the update key, the version and the archive's SHA-256 matches the
 * configured public key; a newer one is posted as a notification. The update panel's Update button
 * fetches and verifies the file again, refuses anything not newer, downloads the archive, checks
 * its digest, unpacks it beside the installed bundle under size, entry-count and link limits, and
 * swaps it in by renames. State shared across calls is the last-check time, a rename hook that
 * tests can replace, and the two panel singletons, all cleared by the registered test resets.
 */
#include "plugin/cloud/plugin_updater.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/appkit/alert.h"
#include "platform/appkit/layer.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/ed25519.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/process_info.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/workspace.h"
#include "platform/sketch/document.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/assets_package.h"
#include "plugin/cloud/update_archive.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/plugin_info.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/foundation/url_utils.h"

// Declared so that posix_spawnp can hand the spawned command this process's current environment.
extern char** environ;

namespace zelto {
namespace {

namespace fs = std::filesystem;

// Seconds between unforced checks: 18000 is five hours, with the clock in seconds as kMutePeriod's
// 14 * 24 * 3600 implies.
constexpr double kCheckInterval = 18000;
constexpr double kMutePeriod = 14 * 24 * 3600;
constexpr double kVersionsTimeLimit = 60;
constexpr const char* kVersionsPath = "/sketchplugin/versions/versions.json";
constexpr const char* kDownloadPath = "/plugins/autolayout/download";
constexpr const char* kWhatsNewPath = "/autolayout/WhatsNew.html";
constexpr const char* kCommunityPath = "/community/";
constexpr const char* kDocumentationPath = "/docs/";
constexpr const char* kFullProductName = "Zelto Responsive Design";
constexpr double kDownloadTimeLimit = 600;
// 256 << 20 is 256 MiB, the most the archive download may return.
constexpr std::size_t kMaxArchiveBytes = 256u << 20;
// What an archive may expand to, counted as it comes out (a header can lie),
// and how many entries it may hold.
constexpr std::uint64_t kMaxUnpackedBytes = 256u << 20;
constexpr std::size_t kMaxArchiveEntries = 20'000;

// Read and written by the background checks.
std::atomic<std::int64_t> gLastCheckTime{0};

// Guards gRename, which a test can replace while an update's disk work runs on another queue.
std::mutex gRenameMutex;
TPPluginUpdater::Rename gRename;

bool renameItem(const std::string& from, const std::string& to) {
  TPPluginUpdater::Rename rename;
  {
    std::lock_guard lock(gRenameMutex);
    // The hook is copied under the lock and called outside it, so a slow or re-entrant hook never
    // holds the mutex.
    rename = gRename;
  }
  if (rename) return rename(from, to);
  return ::rename(from.c_str(), to.c_str()) == 0;
}

std::string versionsKey() { return "com.zeltoapp." + TPPluginUpdater::pluginBaseName(); }

std::string versionsURL() { return config::value(config::kStorageBucketURL) + kVersionsPath; }

ns::URLRequest versionsRequest() {
  ns::URLRequest request;
  request.url = versionsURL();
  request.timeoutSeconds = kVersionsTimeLimit;
  // The serial-number header is added only when the machine reports one; otherwise the request
  // goes out without it.
  if (auto serial = ns::ProcessInfo::hardwareSerialNumber()) request.setHeader("X-Mac-Serial-Number", *serial);
  return request;
}

// The versions file in an answer, or nothing when it is not one.
std::optional<rt::Value> versionsIn(const ns::URLResult& result) {
  // Anything but a 200 answer with a body, including a transport error, counts as no versions
  // file, and so does JSON whose top level is not an object.
  if (result.error || !result.response || result.response->statusCode != 200 || !result.data) return std::nullopt;
  auto parsed = ns::parseJSON(std::string(result.data->begin(), result.data->end()));
  if (!parsed || !parsed->isDictionary()) return std::nullopt;
  return parsed;
}

// What the versions file announces for this plug-in, checked against the
// update key: the version and the archive's SHA-256 (hex).
struct Announced {
  std::string version;
  std::string sha256;
};

std::optional<Announced> verifiedAnnouncement(const rt::Value& versions, std::string& why) {
  const std::string key = versionsKey();
  const rt::Value& version = versions[key];
  const rt::Value& archive = versions["archives"][key];
  if (!version.isString() || !archive["sha256"].isString() || !archive["signature"].isString()) {
    why = "the versions file announces no signed archive";
    return std::nullopt;
  }
  auto publicKey = ns::base64Decode(config::value(config::kUpdatePublicKey));
  auto signature = ns::base64Decode(archive["signature"].string());
  const std::string digest = archive["sha256"].string();
  // The signed message joins the plug-in key, the version and the digest with newlines, so a
  // signature made for one plug-in, one version or one archive fails for any other; a failed
  // base64 decode of either the key or the signature is refused the same way.
  if (!publicKey || !signature ||
      !ns::ed25519Verify(*publicKey, key + "\n" + version.string() + "\n" + digest, *signature)) {
    why = "the archive's signature does not match the update key";
    return std::nullopt;
  }
  return Announced{version.string(), digest};
}

// Closes the archive on every return path of unpack; a null handle, from a failed open, is left
// alone.
struct ZipFile {
  unzFile zip;
  ~ZipFile() {
    if (zip) unzClose(zip);
  }
};

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Splits on '/' and drops empty parts: "a//b/" gives ["a", "b"], and "" or "/" gives nothing,
// which unpack skips.
std::vector<std::string> components(const std::string& name) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= name.size();) {
    std::size_t slash = name.find('/', at);
    if (slash == std::string::npos) slash = name.size();
    if (slash > at) parts.push_back(name.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

// The folder of `parts` (all but the last) under `root`, made as needed,
// opened without following any link; -1 when a part is a link or no folder.
int openFolder(int root, const std::vector<std::string>& parts) {
  // The root descriptor is duplicated so that closing each step's folder never closes the caller's
  // root; with a single part the duplicate itself is returned.
  int fd = ::dup(root);
  for (std::size_t i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
    // An existing folder is fine; the following open with O_NOFOLLOW and O_DIRECTORY is what
    // refuses a part that is a link or a plain file.
    if (::mkdirat(fd, parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
      ::close(fd);
      return -1;
    }
    int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  return fd;
}

// Whether every link under `bundle` ends, once each link on its way is
// followed, at something inside `bundle`: links that each look harmless
// can lead out together ("a" -> "..", "b" -> "a/../.."). A link that
// leads nowhere is refused too, since what it names could appear later.
bool linksStayInside(const fs::path& bundle, std::string& why) {
  std::error_code error;
  const fs::path root = fs::canonical(bundle, error);
  if (error) {
    why = "the bundle cannot be resolved";
    return false;
  }
  // The trailing slash keeps a sibling whose name merely starts with the bundle's, such as
  // "/x/A.sketchpluginB" beside "/x/A.sketchplugin", from passing as inside.
  const std::string prefix = root.string() + "/";
  for (auto it = fs::recursive_directory_iterator(bundle, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // The directory iterator does not descend through directory links by default, so each link is
    // judged once here by where canonical finally resolves it.
    if (!it->is_symlink(error)) continue;
    const fs::path target = fs::canonical(it->path(), error);
    // A dangling link makes canonical fail, which is refused like one that resolves outside.
    if (error || (target != root && target.string().rfind(prefix, 0) != 0)) {
      why = "the link \"" + fs::relative(it->path(), bundle.parent_path()).string() + "\" leads out of the plug-in";
      return false;
    }
  }
  if (error) {
    why = "the unpacked bundle cannot be read";
    return false;
  }
  return true;
}

// Whether a link at `entry` pointing to `target` stays inside the bundle
// it belongs to (the entry's first component).
bool linkStaysInside(const std::vector<std::string>& entry, const std::string& target) {
  if (target.empty() || target[0] == '/' || target.find('\\') != std::string::npos) return false;
  // The walk starts in the entry's own folder. With entry ["P", "Contents", "l"] and target "../x"
  // it goes [P, Contents] to [P] to [P, x] and is accepted; "../../x" would have to pop P itself
  // and is refused.
  std::vector<std::string> at(entry.begin(), entry.end() - 1);
  for (const auto& part : components(target)) {
    if (part == ".") continue;
    if (part == "..") {
      if (at.size() <= 1) return false;
      at.pop_back();
    } else {
      at.push_back(part);
    }
  }
  // Only an empty path fails here, as when a top-level entry's target is ".": the link would name
  // the unpack folder rather than something in a bundle.
  return at.size() >= 1;
}

// Unpacks the whole archive under `folder`; refuses it at the first entry
// that could write anywhere else (an absolute or ".." name, a backslash, a
// link leading out, a path through a link) or that cannot be written.
bool unpack(const std::string& archive, const fs::path& folder, std::string& why) {
  ZipFile zip{unzOpen64(archive.c_str())};
  if (!zip.zip) {
    why = "not a zip archive";
    return false;
  }
  // mkdir fails on an existing folder, so unpacking never mixes with anything already there.
  if (::mkdir(folder.c_str(), 0700) != 0) {
    why = "no folder to unpack into";
    return false;
  }
  FileDescriptor root{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  // One budget covers all entries together, so many small entries cannot add up past the limit.
  std::uint64_t budget = kMaxUnpackedBytes;
  std::size_t entries = 0;
  int at = unzGoToFirstFile(zip.zip);
  for (; at == UNZ_OK; at = unzGoToNextFile(zip.zip)) {
    // Counted before the entry is read, so the 20,000th entry is still unpacked and the 20,001st
    // refuses the archive.
    if (++entries > kMaxArchiveEntries) {
      why = "the archive holds too many entries";
      return false;
    }
    char name[4096];
    unz_file_info64 info{};
    // An entry name longer than the 4096-byte buffer makes this call fail in minizip, which
    // refuses the whole archive.
    if (unzGetCurrentFileInfo64(zip.zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      why = "an entry cannot be read";
      return false;
    }
    std::string entry(name);
    // A trailing '/' marks a folder entry; it is removed so that the name check and the split see
    // "a/b" rather than "a/b/".
    const bool isFolder = !entry.empty() && entry.back() == '/';
    if (isFolder) entry.pop_back();
    if (!isSafeZipEntryName(entry)) {
      why = "the entry \"" + std::string(name) + "\" would leave the plug-in folder";
      return false;
    }
    const auto parts = components(entry);
    if (parts.empty()) continue;
    // In zip archives made on Unix, the top 16 bits of the external attributes hold the file's
    // mode, which is only trusted to mark a link when the host byte of the version says Unix.
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    const bool isLink = (info.version >> 8) == 3 /* made on Unix */ && S_ISLNK(mode);
    // Each entry's parent chain is made and reopened without following links, so an earlier entry
    // that planted a link cannot steer a later one through it.
    FileDescriptor parent{openFolder(root.fd, parts)};
    if (parent.fd < 0) {
      why = "the entry \"" + entry + "\" goes through a link or a file";
      return false;
    }
    const char* leaf = parts.back().c_str();
    if (isFolder) {
      if (::mkdirat(parent.fd, leaf, 0755) != 0 && errno != EEXIST) {
        why = "the folder \"" + entry + "\" cannot be made";
        return false;
      }
      continue;
    }
    if (unzOpenCurrentFile(zip.zip) != UNZ_OK) {
      why = "the entry \"" + entry + "\" cannot be opened";
      return false;
    }
    std::string content;
    char buffer[65536];
    int read = 0;
    while ((read = unzReadCurrentFile(zip.zip, buffer, sizeof buffer)) > 0) {
      // Checked before appending, so at most one buffer's worth is read past what has already been
      // accepted; the entry is closed before returning.
      if (static_cast<std::uint64_t>(read) > budget) {
        unzCloseCurrentFile(zip.zip);
        why = "the archive expands past " + std::to_string(kMaxUnpackedBytes >> 20) + " MiB";
        return false;
      }
      budget -= static_cast<std::uint64_t>(read);
      content.append(buffer, read);
    }
    // A negative last read means a decompression or CRC error, caught here even when closing
    // reports success.
    if (unzCloseCurrentFile(zip.zip) != UNZ_OK || read < 0) {
      why = "the entry \"" + entry + "\" cannot be unpacked";
      return false;
    }
    if (isLink) {
      // A link entry's content is its target text; it is checked against the bundle before the
      // link is made, and symlinkat fails on an existing name just as O_EXCL does for files.
      if (!linkStaysInside(parts, content) || ::symlinkat(content.c_str(), parent.fd, leaf) != 0) {
        why = "the link \"" + entry + "\" leads out of the plug-in";
        return false;
      }
      continue;
    }
    // Never set-id, never through a link, never over an earlier entry.
    const mode_t permissions = (mode & 0777) ? (mode & 0755) : 0644;
    FileDescriptor out{::openat(parent.fd, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions)};
    // A short write is refused like a failed one, so no file is left truncated without the archive
    // being refused.
    if (out.fd < 0 || ::write(out.fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
      why = "the file \"" + entry + "\" cannot be written";
      return false;
    }
  }
  // The loop also stops on a read error of the central directory; only reaching its end counts as
  // the whole archive having been unpacked.
  if (at != UNZ_END_OF_LIST_OF_FILE) {
    why = "the archive is damaged";
    return false;
  }
  return true;
}

// Removes a folder (and what it holds) when it goes out of scope.
struct RemovedAtEnd {
  fs::path path;
  ~RemovedAtEnd() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

// Where an update goes, read on the main queue before the disk work.
struct Locations {
  fs::path folder;    // holds the bundle
  std::string name;   // the bundle's
  fs::path cache;     // for the archive while it is unpacked
};

// Puts the verified archive's bundle in place of the installed one: it is
// unpacked whole beside it first and swapped in by renames, so a bad
// archive or a failed swap leaves the installed bundle as it was.
bool install(const rt::Value::Bytes& body, const Announced& announced, const Locations& at, std::string& why) {
  // The digest is compared before anything touches the disk, so an archive other than the signed
  // one is never written.
  if (ns::sha256Hex(body) != announced.sha256) {
    why = "the archive's SHA-256 is not the announced one";
    return false;
  }
  const fs::path& folder = at.folder;
  const std::string& name = at.name;
  const fs::path& cache = at.cache;
  // Declared before the staging guard, so at scope exit the staging folder, holding the old bundle
  // on success, is removed first and the cache folder after it.
  RemovedAtEnd cacheCleanUp{cache};
  std::error_code error;
  fs::create_directories(cache, error);
  const std::string archive = (cache / "plugin.zip").string();
  if (error || !ns::writeFileAtomically(archive, body, 0600)) {
    why = "the archive cannot be written";
    return false;
  }
  // The staging folder is made beside the installed bundle so the swap's renames stay on one
  // filesystem, where rename can move a folder in one step.
  std::string pattern = (folder / ".zelto-update-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    why = "no staging folder in " + folder.string();
    return false;
  }
  RemovedAtEnd staging{pattern};
  const fs::path unpacked = staging.path / "unpacked";
  if (!unpack(archive, unpacked, why)) return false;
  const fs::path staged = unpacked / name;
  // The bundle must be a real folder at the archive's top level under the installed bundle's name;
  // a link there is refused rather than followed.
  if (fs::is_symlink(staged) || !fs::is_directory(staged)) {
    why = "the archive holds no " + name;
    return false;
  }
  // A validly signed archive for another version is still refused, so the announced version and
  // the one installed always agree.
  if (TPPluginUpdater::pluginVersion(staged.string()) != announced.version) {
    why = "the archive's plug-in is not version " + announced.version;
    return false;
  }
  if (!linksStayInside(staged, why)) return false;
  const fs::path installed = folder / name;
  const fs::path backup = staging.path / "previous";
  // symlink_status sees a link at the installed path as present, so it is moved aside rather than
  // followed.
  const bool hadBundle = fs::exists(fs::symlink_status(installed));
  if (hadBundle && !renameItem(installed.string(), backup.string())) {
    why = "the installed bundle cannot be moved aside";
    return false;
  }
  // When this rename fails the old bundle is renamed back; the message says whether that also
  // failed, which leaves no bundle installed.
  if (!renameItem(staged.string(), installed.string())) {
    if (hadBundle && !renameItem(backup.string(), installed.string()))
      why = "the new bundle cannot be put in place, nor the old one back";
    else
      why = "the new bundle cannot be put in place";
    return false;
  }
  return true;
}

std::string cachesFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // An empty XDG_CACHE_HOME is treated as unset, so the home folder's .cache is used.
  if (xdg && *xdg) return xdg;
  return ns::ProcessInfo::homeDirectory() + "/.cache";
}

void centre(appkit::NSWindow& window) {
  // Centres on a fixed 1440 × 900 rectangle rather than the window's screen: a 640 × 520 window
  // lands at (400, 190).
  const gfx::Rect screen{0, 0, 1440, 900};
  const gfx::Rect f = window.frame();
  window.setFrame({(screen.width - f.width) / 2, (screen.height - f.height) / 2, f.width, f.height});
}

std::shared_ptr<appkit::WKWebView> whatsNewView(gfx::Rect frame) {
  auto view = std::make_shared<appkit::WKWebView>(frame);
  view->setWantsLayer(true);
  view->layer()->borderColor = gfx::Color::black();
  view->layer()->borderWidth = 1.0;
  return view;
}

ns::URLRequest whatsNewRequest() {
  ns::URLRequest request;
  request.url = config::makerSiteAddress(kWhatsNewPath);
  return request;
}

// Percent-encodes all but what a URL's host may hold as it is.
std::string percentEncodeForHost(const std::string& text) { return percentEncoded(text, "!$&'()*+,:;=[]"); }

}  // namespace

bool installUpdateArchive(const rt::Value::Bytes& archive, const std::string& version, const std::string& sha256,
                          const std::string& folder, const std::string& bundleName, const std::string& cacheFolder,
                          std::string& why) {
  return install(archive, Announced{version, sha256}, Locations{folder, bundleName, cacheFolder}, why);
}

// ---- versions ----

int compareSemanticVersions(const std::string& a, const std::string& b) {
  // "1.4.10-beta.2+build" -> core "1.4.10", pre-release "beta.2".
  auto split = [](const std::string& v) {
    // Build metadata after '+' is ignored, then the first '-' splits the core from the
    // pre-release: "2.0-rc-1" gives core "2.0" and pre-release "rc-1".
    std::string plain = v.substr(0, v.find('+'));
    std::size_t dash = plain.find('-');
    return std::pair{plain.substr(0, dash), dash == std::string::npos ? std::string() : plain.substr(dash + 1)};
  };
  auto fields = [](const std::string& v) {
    std::vector<std::string> out;
    // Unlike components, empty fields are kept: "1..2" gives ["1", "", "2"], and the empty field
    // sorts below any other.
    for (std::size_t at = 0; at <= v.size();) {
      std::size_t dot = std::min(v.find('.', at), v.size());
      out.push_back(v.substr(at, dot - at));
      at = dot + 1;
    }
    return out;
  };
  auto numeric = [](const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; };
  // Numeric fields compare as numbers, others as text, numbers first; a
  // missing field counts as `missing`.
  auto compareFields = [&](const std::string& x, const std::string& y, const std::string& missing) {
    auto fx = fields(x), fy = fields(y);
    for (std::size_t i = 0; i < std::max(fx.size(), fy.size()); ++i) {
      // A missing core field counts as "0", so "1.4" equals "1.4.0"; a missing pre-release field
      // counts as empty, so "beta" sorts before "beta.1".
      const std::string p = i < fx.size() ? fx[i] : missing, q = i < fy.size() ? fy[i] : missing;
      if (p == q) continue;
      if (p.empty() || q.empty()) return p.empty() ? -1 : 1;
      if (numeric(p) && numeric(q)) {
        // Leading zeros are stripped, keeping one digit, so "007" becomes "7" and "000" becomes
        // "0"; a longer stripped number is then the larger one, which compares numbers of any
        // length without overflow.
        const std::string np = p.substr(std::min(p.find_first_not_of('0'), p.size() - 1));
        const std::string nq = q.substr(std::min(q.find_first_not_of('0'), q.size() - 1));
        if (np.size() != nq.size()) return np.size() < nq.size() ? -1 : 1;
        if (np != nq) return np < nq ? -1 : 1;
        continue;
      }
      if (numeric(p) != numeric(q)) return numeric(p) ? -1 : 1;
      return p < q ? -1 : 1;
    }
    return 0;
  };
  auto [coreA, preA] = split(a);
  auto [coreB, preB] = split(b);
  if (int c = compareFields(coreA, coreB, "0")) return c;
  // Equal cores: a version without a pre-release is the newer one, so "1.0.0" beats "1.0.0-rc.1".
  if (preA.empty() != preB.empty()) return preA.empty() ? 1 : -1;
  return compareFields(preA, preB, "");
}

// ---- locations ----

std::string TPPluginUpdater::pluginBaseName() { return pluginBundleBaseName(); }

std::string TPPluginUpdater::pluginName() { return pluginBaseName() + ".sketchplugin"; }

std::string TPPluginUpdater::pluginFolder() {
  const std::string& bundle = ns::Bundle::pluginBundle().bundlePath();
  // The folder is everything before the first occurrence of the bundle name:
  // "/a/Plugins/X.sketchplugin" gives "/a/Plugins/"; a path without the name gives an empty
  // folder.
  std::size_t at = bundle.find(pluginName());
  return at == std::string::npos ? std::string() : bundle.substr(0, at);
}

std::string TPPluginUpdater::pluginPath() {
  std::string folder = pluginFolder();
  // A separator is added only when missing, so an empty folder leaves the bare bundle name.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + pluginName();
}

std::string TPPluginUpdater::manifestPath() { return ns::expandTilde(pluginPath() + "/Contents/Sketch/manifest.json"); }

std::string TPPluginUpdater::tempPluginFolder() {
  const rt::Value& build = ns::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleVersion");
  // The application's build string is appended to the cache folder's name, and nothing is appended
  // when the build is missing or not a string.
  return (fs::path(cachesFolder()) / ("sketchPlugin" + (build.isString() ? build.string() : std::string())))
      .string();
}

std::string TPPluginUpdater::tempPluginPath() { return (fs::path(tempPluginFolder()) / pluginName()).string(); }

std::optional<std::string> TPPluginUpdater::pluginVersion() { return pluginManifestVersion(); }

std::optional<std::string> TPPluginUpdater::pluginVersion(const std::string& bundlePath) {
  auto text = ns::readTextFile(ns::expandTilde(bundlePath + "/Contents/Sketch/manifest.json"));
  if (!text) return std::nullopt;
  auto manifest = ns::parseJSON(*text);
  // A missing manifest, unparsable JSON or a non-string version all answer none.
  if (!manifest || !(*manifest)["version"].isString()) return std::nullopt;
  return (*manifest)["version"].string();
}

// ---- checks ----

void TPPluginUpdater::checkForUpdate() {
  tpProtect("+[TPPluginUpdater checkForUpdate]", [] { checkForUpdateNow(false); });
}

void TPPluginUpdater::checkForUpdateAndShowIfNone() {
  tpProtect("+[TPPluginUpdater checkForUpdateAndShowIfNone]", [] { checkForUpdateNow(true); });
}

std::int64_t TPPluginUpdater::lastCheckTime() { return gLastCheckTime.load(); }

// The transfer runs on the loader's own thread and the answer is read on
// the main queue, so a check never blocks the caller and never reads the
// bundle or the settings from another thread.
void TPPluginUpdater::checkForUpdateNow(bool forced) {
  const double now = ns::Clock::now();
  const std::int64_t last = gLastCheckTime.load();
  // Unforced checks are throttled; a stored time of 0 means no check yet, so the first one always
  // runs.
  if (!forced && last != 0 && now - static_cast<double>(last) < kCheckInterval) return;
  // The time is stored before the request goes out, so a failed or unanswered check still holds
  // off the next unforced one for the full interval.
  gLastCheckTime.store(static_cast<std::int64_t>(now));
  if (!isHTTPSOrLoopback(versionsURL())) {
    TPLogging::shared()->logError("The update check was skipped: the versions file is not on an https address");
    return;
  }
  ns::URLSession::shared().dataTask(versionsRequest(), [forced](const ns::URLResult& result) {
    tpProtect("+[TPPluginUpdater _checkForUpdate:]", [&] {
      auto versions = versionsIn(result);
      if (!versions) return;
      const std::string key = versionsKey();
      auto local = pluginVersion();
      // Without a readable local version nothing can be compared, so neither the notice nor the
      // up-to-date alert appears.
      if (!local) return;
      // Only what the update key signed is announced: anyone between here
      // and the bucket could otherwise raise the notice.
      std::string why;
      auto announced = verifiedAnnouncement(*versions, why);
      if (announced && compareSemanticVersions(announced->version, *local) > 0) {
        // Only the version and digest are signed; the config object posted with the notice is
        // passed on as the versions file gives it.
        ns::NotificationCenter::defaultCenter().post(kTPPluginUpdaterUpdateAvailable, nullptr,
                                                     (*versions)["config"][key]);
      } else if (forced && announced) {
        auto alert = std::make_shared<appkit::NSAlert>();
        alert->setIcon("osx_icon_forApp");
        alert->setMessageText(pluginBaseName());
        alert->setInformativeText("You are up to date!");
        alert->setAlertStyle(appkit::NSAlertStyle::Informational);
        alert->runModal();
      }
    });
  });
}

// ---- install ----

void TPPluginUpdater::downloadPlugin(const std::string& url,
                                     std::function<void(const std::optional<rt::Value::Bytes>&,
                                                        const std::optional<ns::HTTPResponse>&,
                                                        const std::optional<ns::Error>&)> completion) {
  ns::URLRequest request;
  request.url = url;
  request.timeoutSeconds = kDownloadTimeLimit;
  // Caps the answer at 256 MiB and the transfer at 600 seconds; the completion gets data, response
  // and error exactly as the session reports them.
  request.maxResponseBytes = kMaxArchiveBytes;
  ns::URLSession::shared().dataTask(request, [completion](const ns::URLResult& result) {
    completion(result.data, result.response, result.error);
  });
}

namespace {
void reportFailedUpdate(const std::string& why) {
  TPLogging::shared()->logError("The plug-in update was not installed: " + why);
}
}  // namespace

void TPPluginUpdater::performUpdate() {
  const std::string download = TPAPIClient::apiURL(kDownloadPath);
  if (!isHTTPSOrLoopback(versionsURL()) || !isHTTPSOrLoopback(download))
    return reportFailedUpdate("the versions file and the download must be on https addresses");
  // The versions file is read afresh: what is installed is what it
  // announces and signs now, not what an earlier check saw.
  ns::URLSession::shared().dataTask(versionsRequest(), [download](const ns::URLResult& result) {
    tpProtect("+[TPPluginUpdater _performUpdate]", [&] {
      auto versions = versionsIn(result);
      if (!versions) return reportFailedUpdate("the versions file cannot be read");
      std::string why;
      auto announced = verifiedAnnouncement(*versions, why);
      if (!announced) return reportFailedUpdate(why);
      // A signed older archive is still an older one: going back would
      // bring back what a later version mended.
      if (auto local = pluginVersion(); local && compareSemanticVersions(announced->version, *local) <= 0)
        return reportFailedUpdate("version " + announced->version + " is not newer than the installed " + *local +
                                  "; the downgrade is refused");
      // The locations are read here on the main queue and captured by value, so the background
      // install never reads the bundle or settings itself.
      Locations at{ns::expandTilde(pluginFolder()), pluginName(), tempPluginFolder()};
      downloadPlugin(download, [announced = *announced, at](
                                                             const std::optional<rt::Value::Bytes>& body,
                                                             const std::optional<ns::HTTPResponse>& response,
                                                             const std::optional<ns::Error>& error) {
        if (error || !response || response->statusCode != 200 || !body)
          return reportFailedUpdate("the download failed");
        // Unpacking and swapping touch the disk: off the main queue.
        auto bytes = std::make_shared<const rt::Value::Bytes>(*body);
        ns::dispatchGlobal([bytes, announced, at] {
          std::string why;
          const bool installed = install(*bytes, announced, at, why);
          // The outcome is posted back on the main run loop, where the update panel observes the
          // notification and updates its buttons.
          ns::RunLoop::main().async([installed, why] {
            if (installed)
              ns::NotificationCenter::defaultCenter().post(kTPPluginUpdaterPerformedUpdate);
            else
              reportFailedUpdate(why);
          });
        });
      });
    });
  });
}

void TPPluginUpdater::performRestart() {
  tpProtect("+[TPPluginUpdater performRestart]", [] {
    for (const auto& document : sketch::DocumentController::shared().documents()) {
      if (!document->isDocumentEdited()) continue;
      auto alert = std::make_shared<appkit::NSAlert>();
      alert->setIcon("osx_icon_forApp");
      alert->addButtonWithTitle("OK");
      alert->setMessageText("Unsaved documents");
      alert->setInformativeText("Please save open documents before restarting.");
      alert->setAlertStyle(appkit::NSAlertStyle::Warning);
      alert->runModal();
      // The first edited document stops the restart after the alert; the application is relaunched
      // only when no open document has unsaved changes.
      return;
    }
    // An argument vector, not a shell line: the bundle path is never parsed.
    ns::Workspace::shared().relaunchApplication(ns::Bundle::mainBundle().bundlePath());
    ns::Workspace::shared().terminate(0);
  });
}

std::string TPPluginUpdater::runCommand(const std::vector<std::string>& argv) {
  // An empty vector or an empty program name answers empty output without spawning anything.
  if (argv.empty() || argv[0].empty()) return {};
  std::string line;
  for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
  std::fprintf(stderr, "run command: %s\n", line.c_str());
  int pipeFds[2];
  // Both pipe ends are close-on-exec, so in the child only the duplicated stdout holds the write
  // end; closing the parent's copy right after the spawn lets the read loop see end-of-file once
  // the child exits.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  ssize_t read = 0;
  // Reads continue through interrupted calls and stop at end-of-file or another error; when the
  // spawn failed, nothing is read and the output stays empty.
  while (spawned == 0 && ((read = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (read < 0 && errno == EINTR)))
    if (read > 0) output.append(buffer, static_cast<std::size_t>(read));
  ::close(pipeFds[0]);
  int status = 0;
  // The child is reaped, retrying when interrupted, so it does not linger as a zombie; its exit
  // status is not used.
  while (spawned == 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return output;
}

void TPPluginUpdater::setRenameForTesting(Rename rename) {
  std::lock_guard lock(gRenameMutex);
  gRename = std::move(rename);
}

void TPPluginUpdater::resetForTesting() {
  gLastCheckTime.store(0);
  setRenameForTesting(nullptr);
}

namespace {
// Registered at static initialisation so each test starts with no check time recorded and the real
// rename.
[[maybe_unused]] const bool kResetPluginUpdater = registerTestReset(&TPPluginUpdater::resetForTesting);
}  // namespace

// ---- update window ----

RT_DEFINE_CLASS(TPUpdatePanel, rt::Object, "showIfNeeded", "closePressed:", "updatePressed:", "restartPressed:",
                "openCommunity:", "muteFor2WeeksClicked:", "performedUpdate")

namespace {
std::shared_ptr<TPUpdatePanel>& sharedUpdatePanel() {
  // Heap-allocated and never freed, so the panel outlives static destruction at process exit and
  // no destructor runs then.
  static auto* panel = new std::shared_ptr<TPUpdatePanel>;
  return *panel;
}
std::shared_ptr<TPChangeLogPanel>& sharedChangeLogPanel() {
  static auto* panel = new std::shared_ptr<TPChangeLogPanel>;
  return *panel;
}
// Both windows live until the process ends; tests start without them.
void resetPanels() {
  if (auto& update = sharedUpdatePanel()) {
    if (update->window()) update->window()->close();
    update.reset();
  }
  if (auto& changeLog = sharedChangeLogPanel()) {
    if (changeLog->window()) changeLog->window()->close();
    changeLog.reset();
  }
}
[[maybe_unused]] const bool kPanelsResetRegistered = registerTestReset(&resetPanels);
}  // namespace

std::shared_ptr<TPUpdatePanel> TPUpdatePanel::sharedInstance() {
  auto& panel = sharedUpdatePanel();
  if (!panel) panel = std::make_shared<TPUpdatePanel>();
  return panel;
}

TPUpdatePanel::~TPUpdatePanel() {
  // The observer is removed with the panel, so the notification centre keeps no callback for it
  // afterwards.
  if (performedToken_) ns::NotificationCenter::defaultCenter().removeObserver(performedToken_);
}

void TPUpdatePanel::windowDidLoad() {
  window_ = appkit::NSWindow::make({0, 0, 640, 520});
  titleLabel_ = appkit::NSTextField::labelWithString(std::string("A new version of ") + kFullProductName +
                                                     " is available.");
  updateButton_ = appkit::NSButton::buttonWithTitle("Update");
  restartButton_ = appkit::NSButton::buttonWithTitle("Restart");
  infoLabel_ = appkit::NSTextField::labelWithString("The new version is installed. Restart to use it.");
  webView_ = whatsNewView({20, 80, 600, 380});
  // Restart and its explanation stay hidden until the update-performed notification arrives.
  restartButton_->setHidden(true);
  infoLabel_->setHidden(true);
  for (const auto& view : std::vector<std::shared_ptr<appkit::NSView>>{titleLabel_, updateButton_, restartButton_,
                                                                        infoLabel_, webView_})
    window_->contentView()->addSubview(view);
  window_->setTitle(std::string("Update ") + kFullProductName);
  webView_->loadRequest(whatsNewRequest());
  centre(*window_);
  // The observer holds only a weak pointer, so it never keeps the panel alive, and a notification
  // arriving after the panel is gone does nothing.
  std::weak_ptr<TPUpdatePanel> weak = std::static_pointer_cast<TPUpdatePanel>(shared_from_this());
  performedToken_ = ns::NotificationCenter::defaultCenter().addObserver(
      kTPPluginUpdaterPerformedUpdate, nullptr, [weak](const ns::Notification&) {
        if (auto self = weak.lock()) self->performedUpdate();
      });
}

void TPUpdatePanel::showIfNeeded() {
  rt::Value muted = ns::UserDefaults::standard().objectForKey(kTPMuteUpdatePanelKey);
  // The mute stores the moment it was chosen; within fourteen days of it the panel stays hidden,
  // and a stored value that is not a number is ignored.
  if (muted.isNumber() && ns::Clock::now() - muted.doubleValue() < kMutePeriod) return;
  // Set by Close and never cleared by the panel, so after Close it stays hidden for the rest of
  // the process, or until the test reset replaces the panel.
  if (userPickedLater_) return;
  // The window is built on first show, which also registers the update-performed observer.
  if (!window_) windowDidLoad();
  window_->makeKeyAndOrderFront();
}

void TPUpdatePanel::closePressed() {
  userPickedLater_ = true;
  if (window_) window_->close();
}

void TPUpdatePanel::updatePressed() {
  // Disabled at once so a second click cannot start a second update while one is running.
  if (updateButton_) updateButton_->setEnabled(false);
  TPPluginUpdater::performUpdate();
}

void TPUpdatePanel::restartPressed() { TPPluginUpdater::performRestart(); }

void TPUpdatePanel::openCommunity() { ns::Workspace::shared().openURL(config::makerSiteAddress(kCommunityPath)); }

void TPUpdatePanel::muteFor2WeeksClicked() {
  ns::UserDefaults::standard().setObject(kTPMuteUpdatePanelKey, ns::Clock::now());
  if (window_) window_->close();
}

void TPUpdatePanel::performedUpdate() {
  updateButton_->setHidden(true);
  restartButton_->setHidden(false);
  infoLabel_->setHidden(false);
}

// ---- change-log window ----

RT_DEFINE_CLASS(TPChangeLogPanel, rt::Object, "showWindow:", "closePressed:", "openCommunity:", "shareViaEmail:")

std::shared_ptr<TPChangeLogPanel> TPChangeLogPanel::sharedInstance() {
  auto& panel = sharedChangeLogPanel();
  if (!panel) panel = std::make_shared<TPChangeLogPanel>();
  return panel;
}

void TPChangeLogPanel::windowDidLoad() {
  window_ = appkit::NSWindow::make({0, 0, 640, 520});
  const std::string title = TPPluginUpdater::pluginBaseName() + " Change Log";
  mainTitle_ = appkit::NSTextField::labelWithString(title);
  // An unknown installed version shows as an empty version after the label.
  yourVersionLabel_ = appkit::NSTextField::labelWithString("Your version: " + TPPluginUpdater::pluginVersion().value_or(""));
  doneButton_ = appkit::NSButton::buttonWithTitle("Done");
  webView_ = whatsNewView({20, 60, 600, 400});
  for (const auto& view :
       std::vector<std::shared_ptr<appkit::NSView>>{mainTitle_, yourVersionLabel_, doneButton_, webView_})
    window_->contentView()->addSubview(view);
  window_->setTitle(title);
  ns::URLRequest request = whatsNewRequest();
  // The change-log page gets the same 60-second limit as the versions request; the update panel's
  // page uses the request's default.
  request.timeoutSeconds = kVersionsTimeLimit;
  webView_->loadRequest(request);
  centre(*window_);
}

void TPChangeLogPanel::showWindow() {
  if (!window_) windowDidLoad();
  window_->makeKeyAndOrderFront();
}

void TPChangeLogPanel::closePressed() {
  if (window_) window_->close();
}

void TPChangeLogPanel::openCommunity() {
  TPLogging::shared()->logMixpanelEvent("Pressed 'Community' in Change Log Panel");
  ns::Workspace::shared().openURL(config::makerSiteAddress(kCommunityPath));
}

void TPChangeLogPanel::shareViaEmail() {
  TPLogging::shared()->logMixpanelEvent("Pressed 'Share' in Change Log Panel");
  // Subject and body are encoded with the same helper, so characters such as spaces and '/' in the
  // product name and the documentation address do not break the mailto query.
  const std::string subject = "SUBJECT=" + percentEncodeForHost(kFullProductName);
  const std::string body = "BODY=" + percentEncodeForHost(config::makerSiteAddress(kDocumentationPath));
  ns::Workspace::shared().openURL("mailto:" + percentEncodeForHost("") + "?" + subject + "&" + body);
}

}  // namespace zelto

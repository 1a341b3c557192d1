#include "plugin/cloud/assets_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/url_session.h"
#include "platform/foundation/uuid.h"
#include "plugin/cloud/api_client.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/foundation/temp_lib.h"
#include "plugin/foundation/url_utils.h"
#include "plugin/model/app.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;

constexpr double kRegistryTimeout = 60;
constexpr const char* kPackMethod = "-[TPAPIClient zipAssetsToTempFile:projectId:app:error:]";

// The JSON body of a 2xx answer, else nothing: an error page is no registry.
// A request that carries the account's token follows no redirect off its
// own origin; the signed registry address carries none.
std::optional<rt::Value> getJSON(const std::string& url, const std::string& authorization) {
  ns::URLRequest request;
  request.url = url;
  request.timeoutSeconds = kRegistryTimeout;
  request.maxResponseBytes = kAssetsRegistryMaxBytes;
  request.redirects = authorization.empty() ? ns::RedirectPolicy::Follow : ns::RedirectPolicy::SameOrigin;
  if (!authorization.empty()) request.setHeader("Authorization", authorization);
  std::optional<ns::HTTPResponse> response;
  auto body = sendSynchronousRequest(request, &response);
  if (!body || body->empty() || !response || response->statusCode < 200 || response->statusCode >= 300)
    return std::nullopt;
  return ns::parseJSON(*body);
}

// The folder as a lexical base for the paths below it ("a/b/" gives "a/b").
fs::path lexicalBase(const std::string& folder) {
  fs::path base = fs::path(folder).lexically_normal();
  if (!base.has_filename() && base.has_parent_path() && base != base.root_path()) base = base.parent_path();
  return base;
}

// Every file below `folder`, as paths relative to it, in a stable order.
// Symbolic links are never followed nor listed (each is logged): what they
// point at lies outside the export, and may be anything of the user's.
std::vector<std::string> listFiles(const std::string& folder) {
  std::vector<std::string> out;
  bool isDirectory = false;
  if (!ns::fileExists(folder, &isDirectory) || !isDirectory) return out;
  const fs::path base = lexicalBase(folder);
  std::error_code ec;
  fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    fs::file_status status = it->symlink_status(typeError);
    if (typeError) continue;
    std::string relative = it->path().lexically_relative(base).generic_string();
    if (fs::is_symlink(status)) {
      tpLogWarning(kPackMethod, "Left out the symbolic link " + relative + ": links are not packed.");
      continue;
    }
    if (fs::is_directory(status)) continue;
    out.push_back(std::move(relative));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Entries keep their own name, as the cloud expects, unless two selected
// files (or a file and the registry itself) share it; those keep their path
// inside the folder, which is unique and is what the registry records.
void nameEntries(std::vector<PackedAsset>& files, const std::vector<std::string>& relativePaths) {
  std::map<std::string, int> uses{{kReleaseRegistryFileName, 1}};
  for (const auto& relative : relativePaths) ++uses[pathFileName(relative)];
  for (std::size_t i = 0; i < relativePaths.size(); ++i) {
    const std::string name = pathFileName(relativePaths[i]);
    files[i].entryName = uses[name] > 1 ? relativePaths[i] : name;
  }
}

// A regular file's bytes and its status, read through a handle that was
// opened without following a link (a file swapped for a link after the
// listing is not read through it).
std::optional<rt::Value::Bytes> readRegularFile(const std::string& path, struct stat* info = nullptr) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<rt::Value::Bytes> bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    rt::Value::Bytes data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    unsigned char buffer[1 << 16];
    while (true) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        bytes = std::move(data);
        break;
      }
      data.insert(data.end(), buffer, buffer + n);
    }
    if (info) *info = st;
  }
  ::close(fd);
  return bytes;
}

// The DOS date of a zip entry is local time.
tm_zip zipDate(std::time_t modified) {
  std::tm local{};
  localtime_r(&modified, &local);
  tm_zip date{};
  date.tm_sec = static_cast<uInt>(local.tm_sec);
  date.tm_min = static_cast<uInt>(local.tm_min);
  date.tm_hour = static_cast<uInt>(local.tm_hour);
  date.tm_mday = static_cast<uInt>(local.tm_mday);
  date.tm_mon = static_cast<uInt>(local.tm_mon);
  date.tm_year = static_cast<uInt>(local.tm_year + 1900);
  return date;
}

bool addEntry(zipFile zip, const PackedAsset& file) {
  if (!isSafeZipEntryName(file.entryName)) return false;
  struct stat info {};
  auto bytes = readRegularFile(file.path, &info);
  if (!bytes) return false;

  zip_fileinfo entryInfo{};
  entryInfo.tmz_date = zipDate(info.st_mtime);
  // Unix "made by" with the mode in the high half keeps the permissions.
  entryInfo.external_fa = static_cast<uLong>(info.st_mode & 0xFFFF) << 16;
  const uLong versionMadeBy = (3u << 8) | 20u;
  const int zip64 = bytes->size() >= 0xFFFFFFFFull ? 1 : 0;
  if (zipOpenNewFileInZip4_64(zip, file.entryName.c_str(), &entryInfo, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                              versionMadeBy, 0, zip64) != ZIP_OK)
    return false;
  bool written = true;
  std::size_t offset = 0;
  // zipWriteInFileInZip takes an unsigned count: feed large files in slices.
  constexpr std::size_t kSlice = 1u << 30;
  while (written && offset < bytes->size()) {
    std::size_t count = std::min(kSlice, bytes->size() - offset);
    written = zipWriteInFileInZip(zip, bytes->data() + offset, static_cast<unsigned>(count)) == ZIP_OK;
    offset += count;
  }
  return zipCloseFileInZip(zip) == ZIP_OK && written;
}

}  // namespace

bool isSafeZipEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  for (std::size_t at = 0; at <= name.size();) {
    std::size_t slash = name.find('/', at);
    if (slash == std::string_view::npos) slash = name.size();
    if (name.substr(at, slash - at) == "..") return false;
    at = slash + 1;
  }
  return true;
}

std::optional<rt::Value> fetchKnownAssetsRegistry(const std::string& apiBaseURL, const std::string& authorization,
                                                  const std::optional<std::string>& projectId,
                                                  const std::optional<std::string>& sketchPageID) {
  std::optional<rt::Value> registry;
  if (projectId) {
    auto answer = getJSON(apiBaseURL + "/v2/rpc/projects/" + *projectId + "/generate_assets_registry_url", authorization);
    if (!answer || !(*answer)["assets_registry_url"].isString()) return std::nullopt;
    // The registry's address carries its own authorisation.
    registry = getJSON((*answer)["assets_registry_url"].string(), "");
  } else if (sketchPageID) {
    registry = getJSON(apiBaseURL + "/registry/" + *sketchPageID + "/registry.json", authorization);
  }
  if (!registry || !registry->isDictionary()) return std::nullopt;
  return registry;
}

std::optional<AssetsSelection> selectAssets(const std::string& libPath, const std::optional<rt::Value>& registry,
                                            ns::Error* error) {
  AssetsSelection selection;
  selection.records = rt::Value(rt::Value::Dictionary{});
  std::vector<std::string> selectedPaths;
  const fs::path base = lexicalBase(libPath);
  for (const auto& relative : listFiles(libPath)) {
    // The registry of an earlier packing is replaced below, never packed.
    if (relative == kReleaseRegistryFileName) continue;
    // A name the cloud could read as a path elsewhere (a backslash is a
    // folder separator to some) is left out, and said so.
    if (!isSafeZipEntryName(relative)) {
      tpLogWarning(kPackMethod, "Left out a file whose name cannot be a package entry.");
      continue;
    }
    const std::string path = (base / relative).string();
    bool inZip = true;
    if (registry) {
      auto bytes = readRegularFile(path);
      if (!bytes) {
        if (error) *error = ns::Error(kZipErrorDomain, 0);
        return std::nullopt;
      }
      const std::string digest = md5(*bytes);
      inZip = !registry->contains(digest);
      selection.records.set(digest, rt::Value::dictOf({{"filename", relative}, {"in_zip", inZip}}));
    }
    if (inZip) {
      selection.files.push_back({path, {}});
      selectedPaths.push_back(relative);
    }
  }
  nameEntries(selection.files, selectedPaths);

  const std::string registryPath = (fs::path(libPath) / kReleaseRegistryFileName).string();
  auto text = ns::toJSON(selection.records);
  if (!text || !ns::writeFileAtomically(registryPath, *text)) {
    if (error) *error = ns::Error(kZipErrorDomain, 0);
    return std::nullopt;
  }
  selection.files.push_back({registryPath, kReleaseRegistryFileName});
  return selection;
}

bool writeZip(const std::string& zipPath, const std::vector<PackedAsset>& files) {
  for (const auto& file : files)
    if (!isSafeZipEntryName(file.entryName)) return false;
  // Made 0600 and new (never through a link) before minizip writes into it.
  if (!ns::createExclusiveFile(zipPath, 0600)) return false;
  zipFile zip = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
  if (!zip) {
    std::remove(zipPath.c_str());
    return false;
  }
  bool ok = true;
  for (const auto& file : files) {
    if (!(ok = addEntry(zip, file))) break;
  }
  ok = zipClose(zip, nullptr) == ZIP_OK && ok;
  if (!ok) std::remove(zipPath.c_str());
  return ok;
}

std::optional<ns::Error> packageSizeError(std::uint64_t bytes) {
  if (bytes < kAssetsPackageSizeLimit) return std::nullopt;
  char size[64];
  std::snprintf(size, sizeof size, "\nTotal assets size is %0.2fMB", static_cast<double>(bytes) / 1048576.0);
  return ns::Error::withDescription(kTPAPIClientErrorDomain, 0, std::string("Export is too large, over 100MB.") + size);
}

std::optional<std::string> zipAssetsToTempFile(TPAPIClient& client, const std::string& libPath,
                                               const std::optional<std::string>& projectId, const TDModelApp& app,
                                               ns::Error* error) {
  auto token = client.accessToken();
  std::string authorization = token ? "JWT " + *token : std::string();
  auto registry = fetchKnownAssetsRegistry(TPAPIClient::apiBaseURL(), authorization, projectId, app.sketchPageID);
  auto selection = selectAssets(libPath, registry, error);
  if (!selection) return std::nullopt;
  if (!ensureTempLib()) {
    if (error) *error = ns::Error(kZipErrorDomain, 0);
    return std::nullopt;
  }
  std::string packagePath = tempLib() + "/" + ns::uuidString() + ".tmp";
  if (!writeZip(packagePath, selection->files)) {
    if (error) *error = ns::Error(kZipErrorDomain, 0);
    return std::nullopt;
  }
  return packagePath;
}

std::optional<std::string> createZipFileForLibPath(TPAPIClient& client, const std::string& libPath,
                                                   const std::optional<std::string>& projectId, const TDModelApp& app,
                                                   ns::Error* error) {
  auto package = zipAssetsToTempFile(client, libPath, projectId, app, error);
  if (!package) return std::nullopt;
  std::error_code ec;
  std::uintmax_t size = fs::file_size(*package, ec);
  if (ec) size = 0;
  if (auto tooLarge = packageSizeError(size)) {
    if (error) *error = *tooLarge;
    return std::nullopt;
  }
  return package;
}

std::optional<std::string> createZipFileForLibPath(TPAPIClient& client, const std::string& libPath,
                                                   const TDModelApp& app, ns::Error* error) {
  return createZipFileForLibPath(client, libPath, std::nullopt, app, error);
}

}  // namespace zelto

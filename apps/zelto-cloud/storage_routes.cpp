// Signed storage: the upload address a client asks for, the signed PUT that
// stores the bytes, reading stored files back, and the asset registry that
// tells clients which file contents the server already holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>

#include "apps/zelto-cloud/records.h"
#include "apps/zelto-cloud/security.h"
#include "apps/zelto-cloud/server_impl.h"
#include "apps/zelto-cloud/storage_files.h"

namespace zelto::cloud {
namespace {

constexpr const char* kKey = "([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})";

// Stored files are served as one of these types or as plain bytes, so no
// upload becomes a page of this server's origin.
const std::set<std::string> kServedTypes{"text/plain",      "application/json", "application/zip", "image/png",
                                          "image/jpeg",      "image/gif",        "image/svg+xml",   "video/mp4",
                                          "video/quicktime", "font/ttf",         "font/otf",        "font/woff",
                                          "font/woff2"};

json registryOf(Database& db, const std::string& scope) {
  json out = json::object();
  auto s = db.query("SELECT md5, filename FROM registry WHERE scope = ? ORDER BY md5", scope);
  while (s.step()) out[s.text(0)] = {{"filename", s.text(1)}};
  return out;
}

// While an upload is being received its address is claimed, so a second
// PUT to it is turned away; the claim goes when the upload ends, stored or
// not (a failed upload may be tried again).
class UploadClaim {
 public:
  UploadClaim(Database& db, const std::string& key) : db_(db), key_(key) {
    Database::Transaction tx(db);
    auto row = db.query("SELECT stored FROM uploads WHERE key = ?", key);
    if (!row.step()) throw HttpError{404, "Not found"};
    if (row.integer(0) != 0) throw HttpError{403, "This upload address has already been used"};
    db.run("INSERT OR IGNORE INTO upload_claims (key) VALUES (?)", key);
    if (db.changes() == 0) throw HttpError{409, "An upload to this address is under way"};
    tx.commit();
  }
  ~UploadClaim() {
    if (released_) return;
    try {
      Database::Transaction tx(db_);
      db_.run("DELETE FROM upload_claims WHERE key = ?", key_);
      tx.commit();
    } catch (const std::exception&) {
      // The next start clears every claim.
    }
  }
  // Stored: the claim ends in the transaction that marks the upload stored.
  void release(Database& db) {
    db.run("DELETE FROM upload_claims WHERE key = ?", key_);
    released_ = true;
  }

 private:
  Database& db_;
  std::string key_;
  bool released_ = false;
};

}  // namespace

void addStorageRoutes(CloudServer::Impl& s) {
  s.on("POST", "/generate_upload_url", [&s](Call& c) {
    Account account = c.requireAccount();
    std::string filename = c.requireText("filename", "filename is required");
    if (filename.size() > 255) throw HttpError{400, "filename is too long"};
    std::string type = c.text("content_type").value_or("application/octet-stream");
    if (type.size() > 100) throw HttpError{400, "content_type is too long"};
    bool isPublic = c.flag("is_public").value_or(false);
    // The stored file's name on disk is the server's own key, never the
    // client's text.
    std::string key = randomId();
    c.db.run(
        "INSERT INTO uploads (key, filename, content_type, is_public, owner_id, created_at) VALUES (?, ?, ?, ?, ?, ?)",
        key, filename, type, isPublic, account.id, isoNow());
    c.reply(200, {{"signed_url", s.signedURL("PUT", "storage/" + key, s.options.uploadURLLifetime)},
                  {"public_url", storageURL(s, key)}});
  });

  s.on("PUT", std::string("/storage/") + kKey, [&s](Call& c) {
    std::string key = c.match(1);
    s.checkSignature(c, "PUT", "storage/" + key);
    UploadClaim claim(c.db, key);
    IncomingFile file(s.incomingFolder);
    switch (c.streamBody(s.options.maxUploadSize, [&file](std::string_view bytes) { return file.write(bytes); })) {
      case BodyRead::Done: break;
      case BodyRead::TooLarge:
        HttpFront::closeAfterAnswer();
        throw HttpError{413, "The file is too large"};
      case BodyRead::Broken: throw HttpError{400, "The file did not arrive whole"};
    }
    std::string md5 = file.md5();
    // An archive is read now, outside any transaction, so that releasing
    // it later only copies what it holds.
    std::optional<std::vector<PackageEntry>> entries;
    if (isArchive(file.path()))
      entries = s.archives->run([&] { return readPackage(file.path(), {s.options.packageExpansionLimit}); });
    if (!file.keep(s.storagePath(key))) throw std::runtime_error("cannot store " + key);
    Database::Transaction tx(c.db);
    c.db.run("UPDATE uploads SET stored = 1, size = ?, md5 = ? WHERE key = ?", static_cast<std::int64_t>(file.size()),
             md5, key);
    for (const auto& entry : entries.value_or(std::vector<PackageEntry>{}))
      c.db.run("INSERT OR REPLACE INTO package_entries (key, md5, filename) VALUES (?, ?, ?)", key, entry.md5,
               entry.filename);
    claim.release(c.db);
    tx.commit();
    c.res.set_header("ETag", "\"" + md5 + "\"");
    c.replyEmpty(200);
  }, CloudServer::Impl::Mode::Upload);

  s.on("GET", std::string("/storage/") + kKey, [&s](Call& c) {
    std::string key = c.match(1);
    auto row = c.db.query("SELECT content_type, is_public, owner_id FROM uploads WHERE key = ? AND stored = 1", key);
    if (!row.step()) throw HttpError{404, "Not found"};
    std::string type = row.text(0);
    if (row.integer(1) == 0) {
      auto account = c.account();
      if (!account || account->id != row.text(2)) s.checkSignature(c, "GET", "storage/" + key);
    }
    // Sent from the file as the client takes it, never held whole.
    int fd = open(s.storagePath(key).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
      if (fd >= 0) close(fd);
      throw HttpError{404, "Not found"};
    }
    c.res.status = 200;
    c.res.set_header("X-Content-Type-Options", "nosniff");
    c.res.set_content_provider(
        static_cast<std::size_t>(info.st_size), kServedTypes.count(type) ? type : "application/octet-stream",
        [fd](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          char buffer[65536];
          ssize_t n = pread(fd, buffer, std::min(length, sizeof buffer), static_cast<off_t>(offset));
          return n > 0 && sink.write(buffer, static_cast<std::size_t>(n));
        },
        [fd](bool) { close(fd); });
  });

  // First generation: the registry of a host page's exports.
  s.on("GET", "/registry/([^/]+)/registry.json", [](Call& c) {
    c.reply(200, registryOf(c.db, pageScope(c.requireAccount().id, c.match(1))));
  });

  // Second generation: a signed address of the project's registry.
  s.on("GET", "/v2/rpc/projects/([0-9a-f-]+)/generate_assets_registry_url", [&s](Call& c) {
    Account account = c.requireAccount();
    std::string project = c.match(1);
    requireProjectAccess(c, account, project);
    c.reply(200, {{"assets_registry_url", s.signedURL("GET", "registry/projects/" + project + "/registry.json",
                                                      s.options.uploadURLLifetime)}});
  });

  s.on("GET", "/registry/projects/([0-9a-f-]+)/registry.json", [&s](Call& c) {
    std::string project = c.match(1);
    s.checkSignature(c, "GET", "registry/projects/" + project + "/registry.json");
    c.reply(200, registryOf(c.db, projectScope(project)));
  });
}

}  // namespace zelto::cloud

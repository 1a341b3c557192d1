// Signed storage: the upload address a client asks for, the signed PUT that
// stores the bytes, reading stored files back, and the asset registry that
// tells clients which file contents the server already holds.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "apps/zelto-cloud/records.h"
#include "apps/zelto-cloud/security.h"
#include "apps/zelto-cloud/server_impl.h"
#include "platform/foundation/digest.h"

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

bool writeFile(const std::string& path, const std::string& bytes) {
  std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  return std::rename(part.c_str(), path.c_str()) == 0;
}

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
    if (!c.db.query("SELECT 1 FROM uploads WHERE key = ?", key).step()) throw HttpError{404, "Not found"};
    if (!writeFile(s.storagePath(key), c.req.body)) throw std::runtime_error("cannot store " + key);
    std::string md5 = ns::md5Hex(std::string_view(c.req.body));
    c.db.run("UPDATE uploads SET stored = 1, size = ?, md5 = ? WHERE key = ?",
             static_cast<std::int64_t>(c.req.body.size()), md5, key);
    c.res.set_header("ETag", "\"" + md5 + "\"");
    c.replyEmpty(200);
  });

  s.on("GET", std::string("/storage/") + kKey, [&s](Call& c) {
    std::string key = c.match(1);
    auto row = c.db.query("SELECT content_type, is_public, owner_id FROM uploads WHERE key = ? AND stored = 1", key);
    if (!row.step()) throw HttpError{404, "Not found"};
    std::string type = row.text(0);
    if (row.integer(1) == 0) {
      auto account = c.account();
      if (!account || account->id != row.text(2)) s.checkSignature(c, "GET", "storage/" + key);
    }
    std::ifstream in(s.storagePath(key), std::ios::binary);
    if (!in) throw HttpError{404, "Not found"};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    c.res.status = 200;
    c.res.set_header("X-Content-Type-Options", "nosniff");
    c.res.set_content(bytes.str(), kServedTypes.count(type) ? type : "application/octet-stream");
  });

  // First generation: the registry of a host page's exports.
  s.on("GET", "/registry/([^/]+)/registry.json", [](Call& c) {
    c.requireAccount();
    c.reply(200, registryOf(c.db, pageScope(c.match(1))));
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

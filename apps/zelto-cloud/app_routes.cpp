// First generation: app (site) records, their releases, the code package of a
// release, GIF share links, and the preview page a release's link opens.
#include <zip.h>

#include <fstream>
#include <sstream>

#include "apps/zelto-cloud/records.h"
#include "apps/zelto-cloud/security.h"
#include "apps/zelto-cloud/server_impl.h"

namespace zelto::cloud {
namespace {

std::string escapeHTML(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

void replyHTML(Call& c, const std::string& title, const std::string& body) {
  c.res.status = 200;
  c.res.set_content("<!doctype html><meta charset=\"utf-8\"><title>" + escapeHTML(title) + "</title>" + body,
                    "text/html; charset=utf-8");
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool zipFiles(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) return false;
  bool ok = true;
  for (const auto& [name, bytes] : entries) {
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_DEFAULT_COMPRESSION, bytes.size() >= 0xffffffffu) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zf, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    ok = zipCloseFileInZip(zf) == ZIP_OK && ok;
  }
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

std::string codePackage(Call& c, const std::string& releaseId) {
  json release = releaseRecord(c, releaseId);
  auto model = c.db.query("SELECT r.model_key, a.owner_id FROM releases r JOIN apps a ON a.id = r.app_id WHERE r.id = ?",
                          releaseId);
  model.step();
  std::string key = randomId();
  std::vector<std::pair<std::string, std::string>> entries{
      {"model.json", readFile(c.server.storagePath(model.text(0)))},
      {"release.json", release.dump(2, ' ', false, json::error_handler_t::replace)}};
  if (!zipFiles(c.server.storagePath(key), entries)) throw std::runtime_error("cannot write the code package");
  c.db.run(
      "INSERT INTO uploads (key, filename, content_type, is_public, owner_id, stored, created_at) "
      "VALUES (?, ?, 'application/zip', 1, ?, 1, ?)",
      key, "code-" + release["short_id"].get<std::string>() + ".zip", model.text(1), isoNow());
  c.db.run("UPDATE releases SET code_package_key = ? WHERE id = ?", key, releaseId);
  return key;
}

}  // namespace

void addAppRoutes(CloudServer::Impl& s) {
  auto createAppRoute = [](Call& c) {
    Account account = c.requireAccount();
    std::string id = createApp(c, account, c.body(), std::nullopt);
    c.reply(201, appRecord(c, id));
  };
  s.on("POST", "/apps/?", createAppRoute);

  s.on("GET", "/apps/?", [](Call& c) {
    Account account = c.requireAccount();
    Page page = pageOf(c);
    auto count = c.db.query("SELECT COUNT(*) FROM apps WHERE owner_id = ?", account.id);
    count.step();
    json results = recordsOf(
        c,
        c.db.query("SELECT id FROM apps WHERE owner_id = ? ORDER BY rowid DESC LIMIT ? OFFSET ?", account.id, page.size,
                   page.offset),
        appRecord);
    c.reply(200, {{"count", count.integer(0)}, {"results", results}});
  });

  s.on("GET", "/apps/([^/]+)/?", [](Call& c) {
    requireOwnApp(c, c.requireAccount(), c.match(1));
    c.reply(200, appRecord(c, c.match(1)));
  });

  auto updateAppRoute = [](Call& c) {
    requireOwnApp(c, c.requireAccount(), c.match(1));
    updateApp(c, c.match(1), c.body());
    c.reply(200, appRecord(c, c.match(1)));
  };
  s.on("PUT", "/apps/([^/]+)/?", updateAppRoute);
  s.on("PATCH", "/apps/([^/]+)/?", updateAppRoute);

  s.on("DELETE", "/apps/([^/]+)/?", [](Call& c) {
    std::string id = c.match(1);
    requireOwnApp(c, c.requireAccount(), id);
    if (c.db.query("SELECT 1 FROM apps WHERE id = ? AND project_id IS NOT NULL", id).step())
      throw HttpError{409, "The site of a project goes with its project"};
    c.db.run("DELETE FROM releases WHERE app_id = ?", id);
    c.db.run("DELETE FROM apps WHERE id = ?", id);
    c.replyEmpty(204);
  });

  s.on("GET", "/apps/([^/]+)/releases/?", [](Call& c) {
    std::string id = c.match(1);
    requireOwnApp(c, c.requireAccount(), id);
    Page page = pageOf(c);
    auto count = c.db.query("SELECT COUNT(*) FROM releases WHERE app_id = ?", id);
    count.step();
    json results = recordsOf(
        c,
        c.db.query("SELECT id FROM releases WHERE app_id = ? ORDER BY version DESC LIMIT ? OFFSET ?", id, page.size,
                   page.offset),
        releaseRecord);
    c.reply(200, {{"count", count.integer(0)}, {"results", results}});
  });

  s.on("POST", "/releases/?", [](Call& c) {
    Account account = c.requireAccount();
    auto appId = c.reference("original_app", "apps");
    if (!appId) throw HttpError{400, "original_app is required"};
    requireOwnApp(c, account, *appId);
    json app = appRecord(c, *appId);
    auto model = jsonText(app, "model_file_name");
    if (!model) throw HttpError{400, "The app has no model yet"};
    ReleaseInput input{*appId, std::nullopt, *model, jsonText(app, "assets_file_name"), c.text("homepage_var_id"),
                       c.text("sketch_plugin_version"), c.integer("platform")};
    c.reply(201, releaseRecord(c, createRelease(c, account, input)));
  });

  s.on("DELETE", "/releases/?", [](Call& c) {
    Account account = c.requireAccount();
    c.db.run(
        "DELETE FROM releases WHERE project_id IS NULL AND app_id IN (SELECT id FROM apps WHERE owner_id = ?)",
        account.id);
    c.replyEmpty(204);
  });

  s.on("POST", "/public/generate_code/web", [](Call& c) {
    std::string codeId = c.requireText("code_generation_id", "code_generation_id is required");
    auto row = c.db.query("SELECT id, code_package_key FROM releases WHERE code_generation_id = ?", codeId);
    if (!row.step()) throw HttpError{404, "Unknown code generation id"};
    std::string releaseId = row.text(0);
    std::string key = row.isNull(1) ? codePackage(c, releaseId) : row.text(1);
    c.reply(200, {{"download_url", storageURL(c.server, key)}});
  });

  s.on("POST", "/gifs/?", [&s](Call& c) {
    Account account = c.requireAccount();
    std::string url = c.requireText("gif_url", "gif_url is required");
    // Only files stored here are shared, so the page links nowhere else.
    std::string prefix = s.base() + "/storage/";
    if (url.compare(0, prefix.size(), prefix) != 0) throw HttpError{400, "Unknown GIF address"};
    std::string id = randomShortId();
    c.db.run("INSERT INTO gifs (id, owner_id, gif_url, created_at) VALUES (?, ?, ?, ?)", id, account.id, url,
             isoNow());
    c.reply(201, {{"id", id}, {"url", s.base() + "/gifs/" + id}, {"gif_url", url}});
  });

  s.on("GET", "/gifs/([a-z0-9]+)", [](Call& c) {
    auto row = c.db.query("SELECT gif_url FROM gifs WHERE id = ?", c.match(1));
    if (!row.step()) throw HttpError{404, "Not found"};
    replyHTML(c, "Shared GIF", "<img src=\"" + escapeHTML(row.text(0)) + "\" alt=\"\">");
  });

  s.on("GET", "/preview/([a-z0-9]+)", [](Call& c) {
    auto row = c.db.query("SELECT id FROM releases WHERE short_id = ?", c.match(1));
    if (!row.step()) throw HttpError{404, "Not found"};
    json release = releaseRecord(c, row.text(0));
    std::string name = jsonText(release["original_app"], "name").value_or("");
    replyHTML(c, name, "<h1>" + escapeHTML(name) + "</h1><p>Release " + std::to_string(release["version"].get<int>()) +
                           "</p>");
  });
}

}  // namespace zelto::cloud

// First generation: app (site) records, their releases, the privacy of a
// shared component, the code package and e-mail page of a release, GIF
// share links, and the preview page a release's link opens.
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "apps/zelto-cloud/records.h"
#include "apps/zelto-cloud/security.h"
#include "apps/zelto-cloud/server_impl.h"
#include "apps/zelto-cloud/storage_files.h"

namespace zelto::cloud {
namespace {

// The code package of a release: its model and its record, zipped. The
// model is copied in pieces, never held whole.
bool zipPackage(const std::string& path, const std::string& modelPath, const std::string& releaseJSON) {
  // APPEND_STATUS_CREATE starts a new archive at path; a null handle means nothing could be
  // created, so nothing else is tried.
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) return false;
  // Each entry gets zeroed file info, default deflate and a final flag of 1 for Zip64, so a model
  // past 4 GiB still fits.
  auto open = [&](const char* name) {
    zip_fileinfo info{};
    return zipOpenNewFileInZip64(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                                 1) == ZIP_OK;
  };
  bool ok = open("model.json");
  std::ifstream model(modelPath, std::ios::binary);
  char buffer[65536];
  // The model is copied in 64 KiB reads. The last read comes up short and fails the stream, but
  // gcount still holds its bytes, so the tail is written before the loop ends. For example, 150
  // KiB goes out as 64, 64 and 22 KiB. A model file that will not open leaves model.json empty.
  while (ok && model) {
    model.read(buffer, sizeof buffer);
    if (model.gcount() > 0) ok = zipWriteInFileInZip(zf, buffer, static_cast<unsigned>(model.gcount())) == ZIP_OK;
  }
  // The close comes before the && so it runs even after a failed write, leaving the archive in a
  // state zipClose can finish.
  ok = zipCloseFileInZip(zf) == ZIP_OK && ok;
  ok = ok && open("release.json");
  ok = ok && zipWriteInFileInZip(zf, releaseJSON.data(), static_cast<unsigned>(releaseJSON.size())) == ZIP_OK;
  ok = zipCloseFileInZip(zf) == ZIP_OK && ok;
  // zipClose is called whatever happened before it, so the handle is always released; success
  // needs every step to have worked.
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// The e-mail form of a release: one HTML file, laid out in a table with
// inline styles as mail readers want, naming the design and linking to it.
bool emailPage(const std::string& path, const std::string&, const json& release) {
  // The name is escaped once and then used in both the title and the heading; a release with no
  // app name gets empty ones.
  std::string name = escapeHTML(jsonText(release["original_app"], "name").value_or(""));
  std::ofstream out(path, std::ios::binary);
  out << "<!doctype html>\n<html><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>"
      << name << "</title></head>\n<body style=\"margin:0;padding:0\">"
      << "<table role=\"presentation\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr>"
         "<td align=\"center\" style=\"padding:24px;font-family:Helvetica,Arial,sans-serif\">"
      << "<h1 style=\"margin:0 0 12px;font-size:24px\">" << name << "</h1>"
      << "<p style=\"margin:0 0 16px\">Release " << release.value("version", 0) << "</p>"
      << "<a href=\"" << escapeHTML(release.value("web_url", "")) << "\" style=\"color:#0a66d8\">Open the design</a>"
      << "</td></tr></table></body></html>\n";
  // The stream's state after flush tells whether every write reached the file; generatedCode
  // treats false as a failure.
  return static_cast<bool>(out.flush());
}

bool webPackage(const std::string& path, const std::string& modelPath, const json& release) {
  // The record is indented by two spaces. Invalid UTF-8 in its strings is replaced rather than
  // thrown, so a bad name cannot stop the package.
  return zipPackage(path, modelPath, release.dump(2, ' ', false, json::error_handler_t::replace));
}

// The forms a release's code is generated in, and the column of the
// release that keeps each one's stored file.
struct CodeForm {
  const char* column;
  const char* contentType;
  const char* extension;
  // The writer takes the new file's path, the stored model's path and the release record, and
  // returns false when the file could not be written.
  bool (*write)(const std::string& path, const std::string& modelPath, const json& release);
};
// generatedCode splices column into SQL text, so it may only come from these two constants and
// never from a request.
constexpr CodeForm kWebCode{"code_package_key", "application/zip", ".zip", webPackage};
constexpr CodeForm kEmailCode{"email_page_key", "text/html", ".html", emailPage};

// Made the first time it is asked for. The file is written before the
// transaction that records it; when two requests race, the first record
// stands and the other's file goes.
std::string generatedCode(Call& c, const std::string& releaseId, const CodeForm& form) {
  json release = releaseRecord(c, releaseId);
  std::string modelKey, ownerId;
  {
    auto row = c.db.query("SELECT r.model_key, a.owner_id FROM releases r JOIN apps a ON a.id = r.app_id WHERE r.id = ?",
                          releaseId);
    row.step();
    modelKey = row.text(0);
    ownerId = row.text(1);
  }
  // The code is written under the incoming folder and moved to a fresh random storage key only
  // once it is complete.
  IncomingFile file(c.server.incomingFolder);
  if (!form.write(file.path(), c.server.storagePath(modelKey), release))
    throw std::runtime_error("cannot write the generated code");
  std::string key = randomId();
  // The file sits in storage before any record names it. If the process stops before the commit,
  // it has no stored upload and is removed as an orphan at the next start.
  if (!file.keep(c.server.storagePath(key))) throw std::runtime_error("cannot store the generated code");
  const std::string column = form.column;
  Database::Transaction tx(c.db);
  // This is checked again inside the transaction, because another request may have filled the
  // column after generateCode found it null.
  auto existing =
      c.db.query("SELECT " + column + " FROM releases WHERE id = ? AND " + column + " IS NOT NULL", releaseId);
  if (existing.step()) {
    // The request that lost the race deletes its own copy and answers with the key that was
    // recorded first.
    std::remove(c.server.storagePath(key).c_str());
    return existing.text(0);
  }
  // The upload is public and owned by the app's owner. Its filename comes from the short id, for
  // example "code-abc12.zip" for short id abc12.
  c.db.run(
      "INSERT INTO uploads (key, filename, content_type, is_public, owner_id, stored, created_at) "
      "VALUES (?, ?, ?, 1, ?, 1, ?)",
      key, "code-" + release["short_id"].get<std::string>() + form.extension, form.contentType, ownerId, isoNow());
  // The column is set in the same transaction as the uploads row, so the key never points at a
  // missing record.
  c.db.run("UPDATE releases SET " + column + " = ? WHERE id = ?", key, releaseId);
  tx.commit();
  return key;
}

// Asked with a release's code-generation id; answers where to download
// the code in `form`.
void generateCode(Call& c, const CodeForm& form) {
  std::string codeId = c.requireText("code_generation_id", "code_generation_id is required");
  std::string releaseId, appId;
  std::optional<std::string> key;
  {
    const std::string column = form.column;
    // The release is found by its code-generation id. Whether the form's column is null tells
    // whether this code was already made.
    auto row = c.db.query("SELECT id, " + column + ", app_id FROM releases WHERE code_generation_id = ?", codeId);
    if (!row.step()) throw HttpError{404, "Unknown code generation id"};
    releaseId = row.text(0);
    key = row.optionalText(1);
    appId = row.text(2);
  }
  // A private component's code is its owner's alone; to anyone else it
  // is as unknown as an id that never was.
  if (appRecord(c, appId).value("is_private", false)) {
    auto account = c.account();
    if (!account || !c.db.query("SELECT 1 FROM apps WHERE id = ? AND owner_id = ?", appId, account->id).step())
      throw HttpError{404, "Unknown code generation id"};
  }
  // Code is generated only when the column was null at the first read; otherwise the stored key is
  // reused.
  if (!key) key = generatedCode(c, releaseId, form);
  c.reply(200, {{"download_url", storageURL(c.server, *key)}});
}

}  // namespace

void addAppRoutes(CloudServer::Impl& s) {
  auto createAppRoute = [](Call& c) {
    Account account = c.requireAccount();
    std::string id = createApp(c, account, c.body(), std::nullopt);
    c.reply(201, appRecord(c, id));
  };
  // The trailing "/?" matches the path with or without a final slash.
  s.on("POST", "/apps/?", createAppRoute);

  s.on("GET", "/apps/?", [](Call& c) {
    Account account = c.requireAccount();
    Page page = pageOf(c);
    // The total is counted apart from the page, so count covers all of the account's apps while
    // results holds one page.
    auto count = c.db.query("SELECT COUNT(*) FROM apps WHERE owner_id = ?", account.id);
    count.step();
    json results = recordsOf(
        c,
        c.db.query("SELECT id FROM apps WHERE owner_id = ? ORDER BY rowid DESC LIMIT ? OFFSET ?", account.id, page.size,
                   page.offset),
        appRecord);
    c.reply(200, {{"count", count.integer(0)}, {"results", results}});
  });

  // ([^/]+) captures one path segment, which match(1) returns as the app id.
  s.on("GET", "/apps/([^/]+)/?", [](Call& c) {
    requireOwnApp(c, c.requireAccount(), c.match(1));
    c.reply(200, appRecord(c, c.match(1)));
  });

  auto updateAppRoute = [](Call& c) {
    requireOwnApp(c, c.requireAccount(), c.match(1));
    updateApp(c, c.match(1), c.body());
    c.reply(200, appRecord(c, c.match(1)));
  };
  // PUT and PATCH share one handler; both pass the body unchanged to updateApp.
  s.on("PUT", "/apps/([^/]+)/?", updateAppRoute);
  s.on("PATCH", "/apps/([^/]+)/?", updateAppRoute);

  s.on("DELETE", "/apps/([^/]+)/?", [](Call& c) {
    std::string id = c.match(1);
    requireOwnApp(c, c.requireAccount(), id);
    // A site that belongs to a project is refused with 409 and is left as it is.
    if (c.db.query("SELECT 1 FROM apps WHERE id = ? AND project_id IS NOT NULL", id).step())
      throw HttpError{409, "The site of a project goes with its project"};
    // A non-GET route without a mode runs as Write in one transaction, so the releases and the app
    // are deleted together or not at all.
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
    // original_app may be a plain id or an object {"type", "id"}; if the object names a type, it
    // must be "apps".
    auto appId = c.reference("original_app", "apps");
    if (!appId) throw HttpError{400, "original_app is required"};
    requireOwnApp(c, account, *appId);
    json app = appRecord(c, *appId);
    auto model = jsonText(app, "model_file_name");
    if (!model) throw HttpError{400, "The app has no model yet"};
    // A release takes the app's current model and assets file names; an app without a model was
    // refused above.
    ReleaseInput input{*appId, std::nullopt, *model, jsonText(app, "assets_file_name"), c.text("homepage_var_id"),
                       c.text("sketch_plugin_version"), c.integer("platform")};
    c.reply(201, releaseRecord(c, createRelease(c, account, input)));
  });

  s.on("DELETE", "/releases/?", [](Call& c) {
    Account account = c.requireAccount();
    // This deletes every release of the caller's apps that is not tied to a project; the apps
    // themselves remain.
    c.db.run(
        "DELETE FROM releases WHERE project_id IS NULL AND app_id IN (SELECT id FROM apps WHERE owner_id = ?)",
        account.id);
    c.replyEmpty(204);
  });

  // A shared component's privacy. A component link names its release's
  // code-generation id, so that id finds the app; only its owner may switch it.
  s.on("PUT", "/components/([^/]+)/?", [](Call& c) {
    Account account = c.requireAccount();
    std::optional<bool> isPrivate = c.flag("is_private");
    if (!isPrivate) throw HttpError{400, "is_private is required"};
    std::string appId;
    {
      // The path segment is a code-generation id, not an app id, so the owner check runs on the
      // app that this release leads to.
      auto row = c.db.query("SELECT app_id FROM releases WHERE code_generation_id = ?", c.match(1));
      if (!row.step()) throw HttpError{404, "Not found"};
      appId = row.text(0);
    }
    requireOwnApp(c, account, appId);
    updateApp(c, appId, {{"is_private", *isPrivate}});
    c.reply(200, {{"code_generation_id", c.match(1)}, {"is_private", *isPrivate}});
  });

  // In Own mode dispatch opens no transaction, so generatedCode opens its own only after the slow
  // file writing is done.
  s.on("POST", "/public/generate_code/web", [](Call& c) { generateCode(c, kWebCode); }, CloudServer::Impl::Mode::Own);
  s.on("POST", "/public/generate_code/email", [](Call& c) { generateCode(c, kEmailCode); },
       CloudServer::Impl::Mode::Own);

  s.on("POST", "/gifs/?", [&s](Call& c) {
    Account account = c.requireAccount();
    std::string url = c.requireText("gif_url", "gif_url is required");
    // Only files stored here are shared, so the page links nowhere else.
    std::string prefix = s.base() + "/storage/";
    // Only URLs under this server's storage prefix are accepted. For example, base()+"/storage/k1"
    // is taken and an outside address gets 400.
    if (url.compare(0, prefix.size(), prefix) != 0) throw HttpError{400, "Unknown GIF address"};
    std::string id = randomShortId();
    c.db.run("INSERT INTO gifs (id, owner_id, gif_url, created_at) VALUES (?, ?, ?, ?)", id, account.id, url,
             isoNow());
    c.reply(201, {{"id", id}, {"url", s.base() + "/gifs/" + id}, {"gif_url", url}});
  });

  s.on("GET", "/gifs/([a-z0-9]+)", [](Call& c) {
    auto row = c.db.query("SELECT gif_url FROM gifs WHERE id = ?", c.match(1));
    if (!row.step()) throw HttpError{404, "Not found"};
    // The stored URL is escaped because it goes inside an HTML attribute.
    replyHTML(c, "Shared GIF", "<img src=\"" + escapeHTML(row.text(0)) + "\" alt=\"\">");
  });

  s.on("GET", "/preview/([a-z0-9]+)", [](Call& c) {
    auto row = c.db.query("SELECT id FROM releases WHERE short_id = ?", c.match(1));
    if (!row.step()) throw HttpError{404, "Not found"};
    json release = releaseRecord(c, row.text(0));
    std::string name = jsonText(release["original_app"], "name").value_or("");
    // The app name is escaped again here, because replyHTML adds the body exactly as it is given.
    replyHTML(c, name, "<h1>" + escapeHTML(name) + "</h1><p>Release " + std::to_string(release["version"].get<int>()) +
                           "</p>");
  });
}

}  // namespace zelto::cloud

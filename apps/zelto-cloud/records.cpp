/*
 * Keeps the app (site) records, releases and the per-scope asset registry in the SQL database,
 * storing most of an app's settings as one JSON object in its `fields` column. updateApp reads
 * that column, merges the client's editable keys, then checks and applies the special keys
 * (domain, slug, sketch page, live release, model and assets uploads) and writes the column back
 * once. createApp inserts a bare row with a free slug and hands the body to updateApp.
 * createRelease numbers a release one past the app's latest, stores it and records the new files
 * in the app's fields. releaseRecord and appRecord build the JSON replies, and pageOf and
 * recordsOf serve list endpoints.
 */
#include "apps/zelto-cloud/records.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "apps/zelto-cloud/security.h"
#include "apps/zelto-cloud/storage_files.h"

namespace zelto::cloud {
namespace {

// Chooses which reader updateApp uses for the key: jsonText, jsonFlag or jsonInteger.
enum class Kind { Text, Flag, Integer };
// The key is the same in the request body and in the stored fields object.
struct Field {
  const char* key;
  Kind kind;
};
// What clients may set on an app record; the rest is the server's.
constexpr std::array kEditableFields{
    Field{"version", Kind::Text},
    Field{"name", Kind::Text},
    Field{"github_repo_owner", Kind::Text},
    Field{"github_repo_name", Kind::Text},
    Field{"domain", Kind::Text},
    Field{"meta_title", Kind::Text},
    Field{"meta_description", Kind::Text},
    Field{"meta_language", Kind::Text},
    Field{"meta_image_url", Kind::Text},
    Field{"meta_favicon_url", Kind::Text},
    Field{"analytics_snippet", Kind::Text},
    Field{"folder_path", Kind::Text},
    Field{"is_mirroring", Kind::Flag},
    Field{"is_component", Kind::Flag},
    Field{"is_private", Kind::Flag},
    Field{"is_custom_slug", Kind::Flag},
    Field{"is_white_label", Kind::Flag},
    Field{"is_portfolio", Kind::Flag},
    Field{"is_published", Kind::Flag},
    Field{"is_meta_enabled_facebook", Kind::Flag},
    Field{"is_meta_enabled_twitter", Kind::Flag},
    Field{"live_release_version", Kind::Integer},
};

// The app given as exceptAppId is skipped, so an app keeping its own slug does not clash with
// itself.
bool slugTaken(Database& db, const std::string& slug, const std::string& exceptAppId) {
  auto s = db.query("SELECT 1 FROM apps WHERE slug = ? AND id != ?", slug, exceptAppId);
  return s.step();
}

// ASCII letters and digits are lower-cased and kept, and each run of other bytes becomes one
// hyphen, never a leading one. For example, "My Café!" gives "my-caf": the space adds '-', both
// bytes of "é" are at or above 0x80 and add one '-', '!' adds nothing, and the trailing '-' is
// trimmed.
std::string slugFrom(const std::string& name) {
  std::string slug;
  for (unsigned char c : name) {
    if (std::isalnum(c) && c < 0x80) {
      slug.push_back(static_cast<char>(std::tolower(c)));
    } else if (!slug.empty() && slug.back() != '-') {
      slug.push_back('-');
    }
    // Stops at 40 characters, which keeps a slug plus uniqueSlug's 5-character suffix well inside
    // validSlug's 63.
    if (slug.size() >= 40) break;
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  // A name with no ASCII letter or digit, an empty one included, falls back to "site".
  return slug.empty() ? "site" : slug;
}

std::string uniqueSlug(Database& db, const std::string& name) {
  std::string slug = slugFrom(name);
  while (slugTaken(db, slug, "")) slug = slugFrom(name) + "-" + randomShortId(4);
  return slug;
}

// The rule for client-chosen slugs: 1 to 63 characters, lower-case ASCII letters, digits and
// hyphens, with no hyphen at either end.
bool validSlug(const std::string& slug) {
  if (slug.empty() || slug.size() > 63 || slug.front() == '-' || slug.back() == '-') return false;
  for (unsigned char c : slug)
    if (!(std::islower(c) || std::isdigit(c) || c == '-') || c >= 0x80) return false;
  return true;
}

// A host name as DNS takes it, in lower case: dot-separated labels of
// letters, digits and inner hyphens, 63 characters each, 253 in all, at
// least two labels and a top-level one that is not all digits.
std::optional<std::string> hostName(const std::string& text) {
  std::string host;
  // Lower-cases ASCII only, so the result does not depend on the locale. Other non-ASCII bytes
  // stay and fail the label check below.
  for (unsigned char c : text) host.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  // One trailing dot, as in the fully qualified "example.com.", is dropped. A second one leaves an
  // empty last label, which is refused.
  if (!host.empty() && host.back() == '.') host.pop_back();
  if (host.empty() || host.size() > 253) return std::nullopt;
  std::size_t labels = 0;
  bool numericLast = false;
  for (std::size_t at = 0; at <= host.size(); ++labels) {
    std::size_t dot = std::min(host.find('.', at), host.size());
    std::string_view label(host.data() + at, dot - at);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return std::nullopt;
    numericLast = true;
    for (char c : label) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return std::nullopt;
      if (c < '0' || c > '9') numericLast = false;
    }
    at = dot + 1;
  }
  // A single label such as "localhost" is refused.
  if (labels < 2 || numericLast) return std::nullopt;
  return host;
}

}  // namespace

// Only uploads marked stored count. rowid DESC picks the newest when the owner stored the same
// name more than once.
std::optional<Upload> findUpload(Database& db, const std::string& ownerId, const std::string& filename) {
  auto s = db.query(
      "SELECT key, filename, is_public FROM uploads WHERE owner_id = ? AND filename = ? AND stored = 1 "
      "ORDER BY rowid DESC LIMIT 1",
      ownerId, filename);
  if (!s.step()) return std::nullopt;
  return Upload{s.text(0), s.text(1), s.integer(2) != 0};
}

std::string storageURL(const CloudServer::Impl& server, const std::string& key) {
  return server.base() + "/storage/" + key;
}

// The owner id is part of the scope because page ids are chosen by clients.
std::string pageScope(const std::string& ownerId, const std::string& sketchPageId) {
  return "page:" + ownerId + ":" + sketchPageId;
}
std::string projectScope(const std::string& projectId) { return "project:" + projectId; }

// Copies every package_entries row stored under the key into the scope. With INSERT OR REPLACE, a
// row that clashes with an existing registry row under the table's uniqueness rule replaces it, so
// the later package wins. A key with no entries adds nothing.
void registerPackage(Database& db, const std::string& scope, const std::string& key) {
  db.run("INSERT OR REPLACE INTO registry (scope, md5, filename) SELECT ?, md5, filename FROM package_entries "
         "WHERE key = ?",
         scope, key);
}

// The name is checked before anything is written. A clashing row is replaced, as in
// registerPackage.
void addRegistryRow(Database& db, const std::string& scope, const std::string& md5, const std::string& filename) {
  if (!validAssetName(filename)) throw HttpError{400, "Invalid file name"};
  db.run("INSERT OR REPLACE INTO registry (scope, md5, filename) VALUES (?, ?, ?)", scope, md5, filename);
}

// The row must exist before updateApp runs, which otherwise answers 404. The slug comes from the
// body's "name", and an absent name gives "site".
std::string createApp(Call& call, const Account& owner, const json& fields, const std::optional<std::string>& projectId) {
  std::string id = randomId();
  std::string now = isoNow();
  call.db.run(
      "INSERT INTO apps (id, owner_id, project_id, slug, fields, created_at, updated_at) VALUES (?, ?, ?, ?, '{}', ?, ?)",
      id, owner.id, projectId, uniqueSlug(call.db, jsonText(fields, "name").value_or("")), now, now);
  updateApp(call, id, fields);
  return id;
}

// The slug and sketch_page_id columns are written as soon as they are checked. Everything kept in
// `fields` is written by one UPDATE at the end.
void updateApp(Call& call, const std::string& appId, const json& body) {
  auto row = call.db.query("SELECT owner_id, project_id, sketch_page_id, fields FROM apps WHERE id = ?", appId);
  if (!row.step()) throw HttpError{404, "App not found"};
  std::string ownerId = row.text(0);
  std::optional<std::string> sketchPageId = row.optionalText(2);
  // Stored text that does not parse yields a discarded value instead of an exception, and is
  // replaced by an empty object.
  json fields = json::parse(row.text(3), nullptr, false);
  if (!fields.is_object()) fields = json::object();

  // Keys absent from the body keep their stored values, as do keys whose reader yields no value.
  for (const Field& f : kEditableFields) {
    if (!body.contains(f.key)) continue;
    switch (f.kind) {
      case Kind::Text:
        if (auto v = jsonText(body, f.key)) fields[f.key] = *v;
        break;
      case Kind::Flag:
        if (auto v = jsonFlag(body, f.key)) fields[f.key] = *v;
        break;
      case Kind::Integer:
        if (auto v = jsonInteger(body, f.key)) fields[f.key] = *v;
        break;
    }
  }
  // A custom domain names one site of one account; empty: none.
  if (auto domain = jsonText(body, "domain"); domain && !domain->empty()) {
    auto host = hostName(*domain);
    if (!host) throw HttpError{400, "Invalid domain", "The domain must be a host name such as www.example.com"};
    if (call.db.query("SELECT 1 FROM apps WHERE id != ? AND json_extract(fields, '$.domain') = ?", appId, *host).step())
      throw HttpError{400, "Domain taken", "This domain is already used by another site"};
    fields["domain"] = *host;
  }
  // The slug has its own column and is not in kEditableFields. The check excludes this app, so
  // resubmitting its current slug passes.
  if (auto slug = jsonText(body, "slug")) {
    if (!validSlug(*slug)) throw HttpError{400, "The address may hold only lower-case letters, digits and hyphens"};
    if (slugTaken(call.db, *slug, appId)) throw HttpError{400, "This address is already taken"};
    call.db.run("UPDATE apps SET slug = ? WHERE id = ?", *slug, appId);
  }
  // An empty page id is ignored. The local copy is updated so that an assets package in the same
  // body is registered under the new page.
  if (auto page = jsonText(body, "sketch_page_id"); page && !page->empty()) {
    sketchPageId = *page;
    call.db.run("UPDATE apps SET sketch_page_id = ? WHERE id = ?", *page, appId);
  }
  // The release must belong to this app. Its version replaces any live_release_version the loop
  // set from the body.
  if (auto releaseId = jsonText(body, "live_release_id")) {
    auto r = call.db.query("SELECT version FROM releases WHERE id = ? AND app_id = ?", *releaseId, appId);
    if (!r.step()) throw HttpError{400, "Unknown release"};
    fields["live_release_version"] = r.integer(0);
  }
  if (auto model = jsonText(body, "model_file_name")) {
    // Uploads are looked up under the app's owner, not under the caller.
    if (!findUpload(call.db, ownerId, *model)) throw HttpError{400, "The model file was not uploaded"};
    fields["model_file_name"] = *model;
  }
  // Each accepted package raises assets_file_version by one, starting from 0 when the key is
  // absent, so the first gives 1. It is registered only when the app has a sketch page.
  if (auto assets = jsonText(body, "assets_file_name")) {
    auto upload = findUpload(call.db, ownerId, *assets);
    if (!upload) throw HttpError{400, "The assets package was not uploaded"};
    fields["assets_file_name"] = *assets;
    fields["assets_file_url"] = storageURL(call.server, upload->key);
    fields["assets_file_version"] = jsonInteger(fields, "assets_file_version").value_or(0) + 1;
    if (sketchPageId) registerPackage(call.db, pageScope(ownerId, *sketchPageId), upload->key);
  }
  // updated_at is refreshed even when the body changed nothing.
  call.db.run("UPDATE apps SET fields = ?, updated_at = ? WHERE id = ?", fields.dump(), isoNow(), appId);
}

// Another account's app gets the same 404 as an app that does not exist.
void requireOwnApp(Call& call, const Account& account, const std::string& appId) {
  auto s = call.db.query("SELECT 1 FROM apps WHERE id = ? AND owner_id = ?", appId, account.id);
  if (!s.step()) throw HttpError{404, "App not found"};
}

// Starts from defaults, lets the stored fields override them, then sets the values kept in columns
// (id, owner, slug, times), which override any stored keys of the same names.
json appRecord(Call& call, const std::string& appId) {
  auto row = call.db.query(
      "SELECT owner_id, project_id, sketch_page_id, slug, fields, created_at, updated_at FROM apps WHERE id = ?",
      appId);
  if (!row.step()) throw HttpError{404, "App not found"};
  json record = {{"name", ""},
                 {"version", ""},
                 {"live_release_version", 0},
                 {"latest_release_version", 0},
                 {"assets_file_version", 0},
                 {"is_private", false},
                 {"is_published", false}};
  json fields = json::parse(row.text(4), nullptr, false);
  if (fields.is_object()) record.update(fields);
  record["id"] = appId;
  record["owner"] = row.text(0);
  if (auto project = row.optionalText(1)) record["project"] = *project;
  if (auto page = row.optionalText(2)) record["sketch_page_id"] = *page;
  record["slug"] = row.text(3);
  record["created_at"] = row.text(5);
  record["updated_at"] = row.text(6);
  // code_generation_id comes from the highest-versioned release and is left out when the app has
  // none.
  auto latest = call.db.query("SELECT code_generation_id FROM releases WHERE app_id = ? ORDER BY version DESC LIMIT 1",
                              appId);
  if (latest.step()) record["code_generation_id"] = latest.text(0);
  return record;
}

void requireProjectAccess(Call& call, const Account& account, const std::string& projectId) {
  auto s = call.db.query(
      "SELECT 1 FROM projects p WHERE p.id = ? AND (p.owner_id = ? OR p.team_id IN "
      "(SELECT team_id FROM memberships WHERE account_id = ?))",
      projectId, account.id, account.id);
  if (!s.step()) throw HttpError{404, "Project not found"};
}

// Both uploads are checked before anything is written, so a 400 leaves no release row.
std::string createRelease(Call& call, const Account& owner, const ReleaseInput& input) {
  auto model = findUpload(call.db, owner.id, input.modelFileName);
  if (!model) throw HttpError{400, "The model file was not uploaded"};
  std::optional<Upload> assets;
  if (input.assetsFileName) {
    assets = findUpload(call.db, owner.id, *input.assetsFileName);
    if (!assets) throw HttpError{400, "The assets package was not uploaded"};
  }
  // Throws 404 for an unknown app before the insert. The new version is the latest plus one, for
  // example 0 → 1 for a first release.
  json record = appRecord(call, input.appId);
  std::int64_t version = jsonInteger(record, "latest_release_version").value_or(0) + 1;
  std::string id = randomId();
  std::string shortId = randomShortId();
  call.db.run(
      "INSERT INTO releases (id, short_id, app_id, project_id, version, model_key, assets_key, homepage, "
      "sketch_plugin_version, platform, code_generation_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      id, shortId, input.appId, input.projectId, version, model->key,
      assets ? std::optional(assets->key) : std::nullopt, input.homepage, input.sketchPluginVersion,
      input.platform, randomId(), isoNow());

  // The files may come from a team member other than the app's owner, so
  // they are set here rather than looked up again under the owner.
  auto row = call.db.query("SELECT fields FROM apps WHERE id = ?", input.appId);
  // The row is known to exist, since appRecord found it above.
  row.step();
  json fields = json::parse(row.text(0), nullptr, false);
  if (!fields.is_object()) fields = json::object();
  fields["model_file_name"] = input.modelFileName;
  // The assets version rises only when the package's file name differs from the stored one (or
  // none is stored), so releasing the same package again keeps its URL and version.
  if (assets && jsonText(fields, "assets_file_name") != assets->filename) {
    fields["assets_file_name"] = assets->filename;
    fields["assets_file_url"] = storageURL(call.server, assets->key);
    fields["assets_file_version"] = jsonInteger(fields, "assets_file_version").value_or(0) + 1;
  }
  fields["latest_release_version"] = version;
  fields["latest_release_short_id"] = shortId;
  call.db.run("UPDATE apps SET fields = ?, updated_at = ? WHERE id = ?", fields.dump(), isoNow(), input.appId);
  // Only releases with a project fill that project's registry.
  if (assets && input.projectId) registerPackage(call.db, projectScope(*input.projectId), assets->key);
  return id;
}

json releaseRecord(Call& call, const std::string& releaseId) {
  // The inner join on the model upload means a release whose model upload row is gone reads as
  // 404. Assets use a left join because they are optional.
  auto row = call.db.query(
      "SELECT r.short_id, r.app_id, r.project_id, r.version, m.filename, m.key, a.filename, a.key, r.homepage, "
      "r.sketch_plugin_version, r.platform, r.code_generation_id, r.created_at "
      "FROM releases r JOIN uploads m ON m.key = r.model_key LEFT JOIN uploads a ON a.key = r.assets_key "
      "WHERE r.id = ?",
      releaseId);
  if (!row.step()) throw HttpError{404, "Release not found"};
  json record = {{"id", releaseId},
                 {"short_id", row.text(0)},
                 {"app", row.text(1)},
                 {"version", row.integer(3)},
                 {"model_file_name", row.text(4)},
                 {"model_url", storageURL(call.server, row.text(5))},
                 {"web_url", call.server.base() + "/preview/" + row.text(0)},
                 {"code_generation_id", row.text(11)},
                 {"created_at", row.text(12)}};
  // A release with a project is treated as second generation: it also gets "project" and a
  // revision_number equal to its version, and its homepage is named "homepage_slug" instead of
  // "homepage_var_id".
  bool secondGeneration = !row.isNull(2);
  if (secondGeneration) {
    record["project"] = row.text(2);
    record["revision_number"] = row.integer(3);
  }
  if (!row.isNull(6)) {
    record["assets_file_name"] = row.text(6);
    record["assets_url"] = storageURL(call.server, row.text(7));
  }
  if (!row.isNull(8)) record[secondGeneration ? "homepage_slug" : "homepage_var_id"] = row.text(8);
  if (!row.isNull(9)) record["sketch_plugin_version"] = row.text(9);
  if (!row.isNull(10)) record["platform"] = row.integer(10);
  // Costs one more query for the app and its latest release, and throws 404 if the app is gone.
  record["original_app"] = appRecord(call, row.text(1));
  return record;
}

Page pageOf(Call& call) {
  constexpr std::int64_t kDefaultPageSize = 20;
  constexpr std::int64_t kMaxPageSize = 100;
  auto number = [&](const char* name) -> std::optional<std::int64_t> {
    auto v = call.query(name);
    // Wraps the query text in a JSON object so that jsonInteger's rules decide what counts as a
    // number. When it yields nothing, the default is used.
    return v ? jsonInteger(json{{"v", *v}}, "v") : std::nullopt;
  };
  // For example, page_size=500 becomes 100, and page=2 with the default size 20 gives offset 40. A
  // negative page counts as 0.
  std::int64_t size = std::clamp<std::int64_t>(number("page_size").value_or(kDefaultPageSize), 1, kMaxPageSize);
  std::int64_t page = std::max<std::int64_t>(number("page").value_or(0), 0);
  return {size, page * size};
}

// Each row's first column must be an id that `record` understands. Each row makes its own call,
// and so its own queries.
json recordsOf(Call& call, Statement rows, json (*record)(Call&, const std::string&)) {
  json results = json::array();
  while (rows.step()) results.push_back(record(call, rows.text(0)));
  return results;
}

}  // namespace zelto::cloud

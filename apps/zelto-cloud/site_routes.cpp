// Hosted sites: site edits with their images and publishing keys, the slug
// check, and the entries visitors send through a site's forms (kept in
// SQLite, downloaded by the site's owner as CSV).
#include <algorithm>
#include <fstream>

#include "apps/zelto-cloud/records.h"
#include "apps/zelto-cloud/security.h"
#include "apps/zelto-cloud/server_impl.h"

namespace zelto::cloud {
namespace {

constexpr const char* kFormsSchema = R"(
CREATE TABLE IF NOT EXISTS form_entries (
  app_id TEXT NOT NULL,
  fields TEXT NOT NULL,
  created_at TEXT NOT NULL
))";

// Lower-case letters, digits and inner hyphens, as site addresses take.
bool isSlugText(const std::string& slug) {
  if (slug.empty() || slug.size() > 63 || slug.front() == '-' || slug.back() == '-') return false;
  for (unsigned char c : slug)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// The image type of the bytes, when they are a PNG or a JPEG.
std::optional<std::string> imageType(const std::string& bytes) {
  if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) return "image/png";
  if (bytes.rfind("\xff\xd8\xff", 0) == 0) return "image/jpeg";
  return std::nullopt;
}

// Keeps an uploaded image as a public stored file; its served address.
std::string keepImage(Call& c, const std::string& ownerId, const std::string& part, const std::string& bytes) {
  auto type = imageType(bytes);
  if (!type) throw HttpError{400, "Unsupported image", "The " + part + " must be a PNG or JPEG image"};
  std::string key = randomId();
  {
    std::ofstream out(c.server.storagePath(key), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot store the image");
  }
  c.db.run(
      "INSERT INTO uploads (key, filename, content_type, is_public, owner_id, stored, size, created_at) "
      "VALUES (?, ?, ?, 1, ?, 1, ?, ?)",
      key, part + "-" + key, *type, ownerId, static_cast<std::int64_t>(bytes.size()), isoNow());
  return storageURL(c.server, key);
}

std::string csvCell(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

}  // namespace

void addSiteRoutes(CloudServer::Impl& s) {
  // Ahead of the plain app edit: the site sheet's keys, then that edit.
  auto editSite = [](Call& c) {
    Account account = c.requireAccount();
    const std::string id = c.match(1);
    requireOwnApp(c, account, id);
    json body = c.body();
    if (body.contains("slug") && jsonFlag(body, "isCustomSlug").value_or(false)) body["is_custom_slug"] = true;
    if (auto shortId = jsonText(body, "live_release_short_id")) {
      auto r = c.db.query("SELECT id FROM releases WHERE short_id = ? AND app_id = ?", *shortId, id);
      if (!r.step()) throw HttpError{400, "Unknown release"};
      body["live_release_id"] = r.text(0);
    }
    if (auto live = jsonText(body, "live_release_id")) {
      if (*live == "-1") {
        body.erase("live_release_id");
        body["is_published"] = false;
        body["live_release_version"] = 0;
      } else {
        body["is_published"] = true;
      }
    }
    for (const auto& [part, urlKey] : {std::pair<const char*, const char*>{"meta_image_file", "meta_image_url"},
                                       {"meta_favicon_file", "meta_favicon_url"}})
      if (auto bytes = jsonText(body, part)) {
        body[urlKey] = keepImage(c, account.id, part, *bytes);
        body.erase(part);
      }
    updateApp(c, id, body);
    c.reply(200, appRecord(c, id));
  };
  s.on("PUT", "/apps/([^/]+)/?", editSite);

  s.on("POST", "/check_slug/?", [](Call& c) {
    Account account = c.requireAccount();
    auto slug = c.text("slug");
    if (!slug || !isSlugText(*slug))
      throw HttpError{400, "Invalid slug", "The address may hold only lower-case letters, digits and hyphens"};
    auto owner = c.db.query("SELECT owner_id FROM apps WHERE slug = ?", *slug);
    if (owner.step() && owner.text(0) != account.id) throw HttpError{400, "Slug taken", "Slug taken"};
    c.reply(200, {{"slug", *slug}});
  });

  // A visitor's entry: any form fields, no account.
  s.on("POST", "/forms/([a-z0-9-]+)/?", [](Call& c) {
    auto app = c.db.query("SELECT id FROM apps WHERE slug = ?", c.match(1));
    if (!app.step()) throw HttpError{404, "Not found"};
    const std::string appId = app.text(0);
    json fields = json::object();
    for (const auto& [k, v] : c.body().items())
      if (v.is_string()) fields[k] = v;
    c.db.run(kFormsSchema);
    c.db.run("INSERT INTO form_entries (app_id, fields, created_at) VALUES (?, ?, ?)", appId,
             fields.dump(-1, ' ', false, json::error_handler_t::replace), isoNow());
    c.replyEmpty(201);
  });

  // The owner's entries: one header of every field name, one row per entry.
  s.on("GET", "/forms/([a-z0-9-]+)/csv/?", [](Call& c) {
    Account account = c.requireAccount();
    auto app = c.db.query("SELECT id FROM apps WHERE slug = ? AND owner_id = ?", c.match(1), account.id);
    if (!app.step()) throw HttpError{404, "Not found"};
    const std::string appId = app.text(0);
    c.db.run(kFormsSchema);
    std::vector<json> entries;
    std::vector<std::string> names;
    auto rows = c.db.query("SELECT fields FROM form_entries WHERE app_id = ? ORDER BY rowid", appId);
    while (rows.step()) {
      json entry = json::parse(rows.text(0), nullptr, false);
      if (!entry.is_object()) continue;
      for (const auto& [k, v] : entry.items())
        if (std::find(names.begin(), names.end(), k) == names.end()) names.push_back(k);
      entries.push_back(std::move(entry));
    }
    std::string csv;
    for (std::size_t i = 0; i < names.size(); ++i) csv += (i ? "," : "") + csvCell(names[i]);
    csv += "\r\n";
    for (const auto& entry : entries) {
      for (std::size_t i = 0; i < names.size(); ++i)
        csv += (i ? "," : "") + csvCell(entry.contains(names[i]) ? entry[names[i]].get<std::string>() : "");
      csv += "\r\n";
    }
    c.res.status = 200;
    c.res.set_header("Content-Disposition", "attachment; filename=\"" + c.match(1) + "-entries.csv\"");
    c.res.set_content(csv, "text/csv; charset=utf-8");
  });
}

}  // namespace zelto::cloud

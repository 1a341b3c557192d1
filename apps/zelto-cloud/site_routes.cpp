// Hosted sites: site edits with their images and publishing keys, the slug
// check, and the entries visitors send through a site's forms (kept in
// SQLite, downloaded by the site's owner as CSV).
#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string_view>

#include "apps/zelto-cloud/records.h"
#include "apps/zelto-cloud/security.h"
#include "apps/zelto-cloud/server_impl.h"

namespace zelto::cloud {
namespace {

// Rows read at a time while the entries download is sent.
constexpr int kCSVRows = 256;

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

// A quoted cell. Text a spreadsheet would take for a formula (it starts
// with "=", "+", "-" or "@", or a tab or carriage return before one) is
// led by an apostrophe, so a visitor's entry never runs as one.
std::string csvCell(const std::string& text) {
  std::string out = "\"";
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) out += '\'';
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

  // A visitor's entry: text fields, no account. Entries are capped in
  // size and fields, in rate per address and per site, and in number per
  // site, so nobody fills the disk or the owner's download. A client (or
  // a site) over its rate is turned away at the connection until it is
  // under it again, so repeating costs the server no worker. Nothing here
  // waits on the write lock but the entry kept.
  s.on("POST", "/forms/([a-z0-9-]+)/?", [&s](Call& c) {
    const auto& limits = s.options.forms;
    // The look-up is done before the entry's transaction begins: a read
    // left open would tie that transaction to a snapshot another entry may
    // have outdated, and SQLite then refuses it at once, lock wait or not.
    const std::string appId = [&c] {
      auto app = c.db.query("SELECT id FROM apps WHERE slug = ?", c.match(1));
      if (!app.step()) throw HttpError{404, "Not found"};
      return app.text(0);
    }();
    std::chrono::steady_clock::duration wait{};
    auto overRate = [&](const std::string& peer, const std::string& path) {
      const auto until = std::chrono::steady_clock::now() + wait;
      s.front->turnAway(peer, "POST", path, until);
      const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
      return HttpError{429, "Too many entries", "Too many entries; try again later", std::max<std::int64_t>(seconds, 1)};
    };
    if (!s.formEntriesByPeer.take(c.req.remote_addr, &wait)) throw overRate(c.req.remote_addr, "/forms/");
    if (!s.formEntriesBySite.take(appId, &wait)) throw overRate("", "/forms/" + c.match(1));
    const json& body = c.body();
    if (body.size() > limits.fields) throw HttpError{413, "Too many fields"};
    json fields = json::object();
    for (const auto& [k, v] : body.items())
      if (v.is_string()) fields[k] = v;
    const std::string stored = fields.dump(-1, ' ', false, json::error_handler_t::replace);
    if (stored.size() > limits.entryBytes) throw HttpError{413, "The entry is too large"};
    Database::Transaction tx(c.db);
    if (auto count = c.db.query("SELECT COUNT(*) FROM form_entries WHERE app_id = ?", appId);
        count.step() && static_cast<std::size_t>(count.integer(0)) >= limits.perSite)
      throw HttpError{429, "This form takes no more entries"};
    c.db.run("INSERT INTO form_entries (app_id, fields, created_at) VALUES (?, ?, ?)", appId, stored, isoNow());
    tx.commit();
    c.replyEmpty(201);
  }, CloudServer::Impl::Mode::Own);

  // The owner's entries: one header of every field name, one row per
  // entry. Rows are read and sent a few at a time, never held whole.
  s.on("GET", "/forms/([a-z0-9-]+)/csv/?", [&s](Call& c) {
    Account account = c.requireAccount();
    auto app = c.db.query("SELECT id FROM apps WHERE slug = ? AND owner_id = ?", c.match(1), account.id);
    if (!app.step()) throw HttpError{404, "Not found"};
    const std::string appId = app.text(0);
    // The names first (entries sent later than this are left out).
    auto names = std::make_shared<std::vector<std::string>>();
    std::int64_t last = 0;
    {
      std::set<std::string> seen;
      auto rows = c.db.query("SELECT rowid, fields FROM form_entries WHERE app_id = ? ORDER BY rowid", appId);
      while (rows.step()) {
        last = rows.integer(0);
        json entry = json::parse(rows.text(1), nullptr, false);
        if (!entry.is_object()) continue;
        for (const auto& [k, v] : entry.items())
          if (seen.insert(k).second) names->push_back(k);
      }
    }
    auto next = std::make_shared<std::int64_t>(-1);  // -1: the header is still to send
    c.res.status = 200;
    c.res.set_header("Content-Disposition", "attachment; filename=\"" + c.match(1) + "-entries.csv\"");
    c.res.set_chunked_content_provider(
        "text/csv; charset=utf-8", [&s, appId, names, next, last](std::size_t, httplib::DataSink& sink) {
          std::string out;
          if (*next < 0) {
            for (std::size_t i = 0; i < names->size(); ++i) out += (i ? "," : "") + csvCell((*names)[i]);
            out += "\r\n";
            *next = 0;
          } else {
            auto db = s.connection();
            auto rows = db->query(
                "SELECT rowid, fields FROM form_entries WHERE app_id = ? AND rowid > ? AND rowid <= ? ORDER BY rowid "
                "LIMIT ?",
                appId, *next, last, kCSVRows);
            int read = 0;
            while (rows.step()) {
              ++read;
              *next = rows.integer(0);
              json entry = json::parse(rows.text(1), nullptr, false);
              if (!entry.is_object()) continue;
              for (std::size_t i = 0; i < names->size(); ++i) {
                auto value = entry.find((*names)[i]);
                out += (i ? "," : "") + csvCell(value != entry.end() && value->is_string() ? value->get<std::string>() : "");
              }
              out += "\r\n";
            }
            if (read == 0) {
              sink.done();
              return true;
            }
          }
          return sink.write(out.data(), out.size());
        });
  });
}

}  // namespace zelto::cloud

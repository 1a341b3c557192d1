// Feedback from the plug-in: an authorized form (multipart when a file is
// attached) whose parts are kept in SQLite, the attached file in the
// data folder's "feedback" folder under the record's id. The control
// interface reads back what arrived.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "apps/zelto-cloud/records.h"
#include "apps/zelto-cloud/security.h"
#include "apps/zelto-cloud/server_impl.h"

namespace zelto::cloud {
namespace {

// This is a single statement, so Statement can prepare it. The table is made by these routes on
// first use, not by the shared schema.
constexpr const char* kFeedbackSchema = R"(
CREATE TABLE IF NOT EXISTS feedback (
  id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL,
  parts TEXT NOT NULL,
  email TEXT,
  link TEXT,
  feedback TEXT,
  file_size INTEGER,
  file_md5 TEXT,
  created_at TEXT NOT NULL
))";

std::filesystem::path feedbackFolder(const CloudServer::Impl& s) {
  return std::filesystem::path(s.options.dataFolder) / "feedback";
}

}  // namespace

void addFeedbackRoutes(CloudServer::Impl& s) {
  using Mode = CloudServer::Impl::Mode;
  s.on("POST", "/feedback/?", [&s](Call& c) {
    Account account = c.requireAccount();
    const json& body = c.body();
    std::string parts;
    // The body's key names are joined with commas; the control route splits them back apart.
    // nlohmann::json keeps object keys sorted, so {"file":..,"email":..} gives "email,file".
    for (const auto& [name, value] : body.items()) parts += (parts.empty() ? "" : ",") + name;
    std::string id = randomId();
    std::optional<std::int64_t> size;
    std::optional<std::string> digest;
    if (auto file = jsonText(body, "file")) {
      auto folder = feedbackFolder(s);
      std::filesystem::create_directories(folder);
      ::chmod(folder.c_str(), 0700);
      std::ofstream out(folder / id, std::ios::binary);
      out.write(file->data(), static_cast<std::streamsize>(file->size()));
      if (!out) throw std::runtime_error("cannot store the feedback file");
      StreamingMD5 md5;
      // The digest covers the same in-memory bytes that were written to the file.
      md5.add(*file);
      size = static_cast<std::int64_t>(file->size());
      digest = md5.hex();
    }
    // CREATE IF NOT EXISTS runs on every post, so the table exists before the insert whether or
    // not the control route has run.
    c.db.run(kFeedbackSchema);
    c.db.run(
        "INSERT INTO feedback (id, account_id, parts, email, link, feedback, file_size, file_md5, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        id, account.id, parts, jsonText(body, "email"), jsonText(body, "link"), jsonText(body, "feedback"), size,
        digest, isoNow());
    // The returned id is also the name of the stored file.
    c.reply(201, {{"id", id}});
  });

  if (!s.options.controlRoutes) return;
  s.on("GET", "/_control/feedback", [](Call& c) {
    json results = json::array();
    {
      // The table is made first so the SELECT below finds it even when nothing has been posted
      // yet.
      Database::Transaction tx(c.db);
      c.db.run(kFeedbackSchema);
      tx.commit();
    }
    auto rows = c.db.query(
        "SELECT f.id, a.email, f.parts, f.email, f.link, f.feedback, f.file_size, f.file_md5 FROM feedback f "
        "JOIN accounts a ON a.id = f.account_id ORDER BY f.rowid");
    while (rows.step()) {
      json parts = json::array();
      std::string names = rows.text(2);
      // An empty string gives an empty array, and "a,b" gives ["a","b"].
      for (std::size_t at = 0; at < names.size();) {
        std::size_t comma = names.find(',', at);
        if (comma == std::string::npos) comma = names.size();
        parts.push_back(names.substr(at, comma - at));
        at = comma + 1;
      }
      // NULL columns become JSON null, not empty strings.
      auto optional = [&](int i) { return rows.isNull(i) ? json(nullptr) : json(rows.text(i)); };
      results.push_back({{"id", rows.text(0)}, {"account", rows.text(1)}, {"parts", parts}, {"email", optional(3)},
                         {"link", optional(4)}, {"feedback", optional(5)},
                         {"file_size", rows.isNull(6) ? json(nullptr) : json(rows.integer(6))},
                         {"file_md5", optional(7)}});
    }
    c.reply(200, {{"results", results}});
  }, Mode::Control);
}

}  // namespace zelto::cloud

// The control routes: failure rules, the request log and set-up shortcuts
// over HTTP, for tests and demos that drive a separate server process. Only
// there when the server was started with them, and only for callers that
// present the control secret.
#include <cctype>

#include "apps/zelto-cloud/records.h"
#include "apps/zelto-cloud/server_impl.h"

namespace zelto::cloud {

// Registers seven handlers on the server's route table, each in Control mode. Two add and clear
// the shared failure rules, two read and clear the request log, and three create accounts, teams
// and registry entries in the database the ordinary routes use. The failure and log handlers keep
// nothing of their own: they only act on `s.failures` and `s.log`.
void addControlRoutes(CloudServer::Impl& s) {
  using Mode = CloudServer::Impl::Mode;
  s.on("POST", "/_control/fail", [&s](Call& c) {
    const json& b = c.body();
    FailureRule rule;
    rule.method = jsonText(b, "method").value_or("");
    // The method is upper-cased, so "post" and "POST" in the body make the same rule.
    for (char& ch : rule.method) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    rule.path = jsonText(b, "path").value_or("");
    rule.filename = jsonText(b, "filename").value_or("");
    // A missing status stays 0, which answers as usual after the delay; a missing `times` stays
    // -1, so the rule lasts until cleared.
    rule.status = static_cast<int>(jsonInteger(b, "status").value_or(0));
    // A body that is not a string, such as {"error":"x"}, is kept as its compact JSON text, with
    // invalid UTF-8 replaced; an absent or null body stays empty.
    if (auto it = b.find("body"); it != b.end() && !it->is_null())
      rule.body = it->is_string() ? it->get<std::string>() : it->dump(-1, ' ', false, json::error_handler_t::replace);
    rule.contentType = jsonText(b, "content_type").value_or("");
    // A delay given as a string, such as "2", is ignored and stays 0.
    if (auto it = b.find("delay"); it != b.end() && it->is_number()) rule.delay = it->get<double>();
    rule.times = static_cast<int>(jsonInteger(b, "times").value_or(-1));
    s.failures.add(std::move(rule));
    c.replyEmpty(204);
  }, Mode::Control);
  s.on("DELETE", "/_control/fail", [&s](Call& c) {
    s.failures.clear();
    c.replyEmpty(204);
  }, Mode::Control);
  s.on("GET", "/_control/requests", [&s](Call& c) {
    json results = json::array();
    for (const auto& r : s.log.all()) {
      json query = json::object(), headers = json::object();
      // Query and headers are multimaps, so when a name repeats, the value stored last is the one
      // the JSON object keeps.
      for (const auto& [k, v] : r.query) query[k] = v;
      for (const auto& [k, v] : r.headers) headers[k] = v;
      results.push_back({{"method", r.method}, {"path", r.path}, {"query", query}, {"headers", headers},
                         {"body", r.body}});
    }
    c.reply(200, {{"results", results}});
  }, Mode::Control);
  s.on("DELETE", "/_control/requests", [&s](Call& c) {
    s.log.clear();
    c.replyEmpty(204);
  }, Mode::Control);
  s.on("POST", "/_control/accounts", [&s](Call& c) {
    std::string email = c.requireText("email", "E-mail is required");
    c.reply(201, {{"access_token", s.signUp(c.db, email, c.text("password")).token}});
  }, Mode::Control);
  s.on("POST", "/_control/teams", [&s](Call& c) {
    std::vector<std::string> members;
    if (auto it = c.body().find("members"); it != c.body().end() && it->is_array())
      for (const auto& m : *it)
        if (m.is_string()) members.push_back(m.get<std::string>());
    // The team's rows are committed only once `addTeam` has returned.
    Database::Transaction tx(c.db);
    std::string id = s.addTeam(c.db, c.requireText("name", "Name is required"), members);
    tx.commit();
    c.reply(201, {{"id", id}});
  }, Mode::Control);
  s.on("POST", "/_control/registry", [](Call& c) {
    std::string md5 = c.requireText("md5", "md5 is required");
    // Without a file name, the MD5 itself names the entry.
    std::string filename = c.text("filename").value_or(md5);
    Database::Transaction tx(c.db);
    std::string scope;
    // A project wins when both are given; otherwise the owner's e-mail must match an account, or
    // the answer is 400.
    if (auto project = c.text("project")) {
      scope = projectScope(*project);
    } else {
      std::string page = c.requireText("sketch_page_id", "A project or a sketch_page_id is required");
      auto owner = c.db.query("SELECT id FROM accounts WHERE email = ?", c.requireText("owner", "owner is required"));
      if (!owner.step()) throw HttpError{400, "No account for the owner"};
      scope = pageScope(owner.text(0), page);
    }
    addRegistryRow(c.db, scope, md5, filename);
    tx.commit();
    c.replyEmpty(204);
  }, Mode::Control);
}

}  // namespace zelto::cloud

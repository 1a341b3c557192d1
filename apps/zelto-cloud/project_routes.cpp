// Second generation: projects (personal or of a team), their releases and
// project releases, the live release, teams and memberships, and the lookup
// of the project behind a first-generation page.
#include "apps/zelto-cloud/records.h"
#include "apps/zelto-cloud/security.h"
#include "apps/zelto-cloud/server_impl.h"

namespace zelto::cloud {
namespace {

// Reads one project by id and turns it into the JSON the clients get, throwing a 404 HttpError
// when no row has that id. Columns are read by position, so the SELECT list and the indexes below
// must change together. "project_url" joins the server's base with the short id, not the long id,
// and a NULL live_project_release_id comes out as JSON null rather than a missing key.
json projectRecord(Call& c, const std::string& id) {
  auto row = c.db.query(
      "SELECT short_id, name, owner_id, team_id, app_id, live_project_release_id, created_at, updated_at "
      "FROM projects WHERE id = ?",
      id);
  // step() is false when the query returned no row, which is the only not-found signal this
  // function has.
  if (!row.step()) throw HttpError{404, "Project not found"};
  json record = {{"id", id},
                 {"short_id", row.text(0)},
                 {"name", row.text(1)},
                 {"owner", row.text(2)},
                 {"app", row.text(4)},
                 {"project_url", c.server.base() + "/#/projects/" + row.text(0)},
                 {"live_project_release", row.isNull(5) ? json(nullptr) : json(row.text(5))},
                 {"created_at", row.text(6)},
                 {"updated_at", row.text(7)}};
  // A personal project has no "team" key at all: clients tell them apart so.
  if (!row.isNull(3)) record["team"] = row.text(3);
  return record;
}

// Same pattern as projectRecord: one row by id, or a 404 HttpError when no such project release
// exists.
json projectReleaseRecord(Call& c, const std::string& id) {
  auto row = c.db.query("SELECT project_id, release_id, created_at FROM project_releases WHERE id = ?", id);
  if (!row.step()) throw HttpError{404, "Project release not found"};
  return {{"id", id}, {"project", row.text(0)}, {"release", row.text(1)}, {"created_at", row.text(2)}};
}

// Reads the current row of a query that the caller has already stepped. The columns must come in
// the order listed below; the team_memberships route's JOIN produces exactly that.
json membershipRecord(Statement& row) {
  // id, team_id, team name, role, account_id
  return {{"id", row.text(0)}, {"team", row.text(1)}, {"team_name", row.text(2)}, {"role", row.text(3)},
          {"user", row.text(4)}};
}

// True as soon as one memberships row pairs this team with this account. The role is not checked,
// so owners and members pass alike.
bool isMember(Database& db, const std::string& teamId, const std::string& accountId) {
  return db.query("SELECT 1 FROM memberships WHERE team_id = ? AND account_id = ?", teamId, accountId).step();
}

// Creates the project's app before the project row and hands it the new project id, so the app is
// tied to the project from the start. The project gets a fresh short id, and created_at and
// updated_at share one timestamp.
std::string createProject(Call& c, const Account& owner, const std::string& name,
                          const std::optional<std::string>& teamId) {
  std::string id = randomId();
  std::string appId = createApp(c, owner, json{{"name", name}}, id);
  std::string now = isoNow();
  c.db.run(
      "INSERT INTO projects (id, short_id, name, owner_id, team_id, app_id, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      id, randomShortId(), name, owner.id, teamId, appId, now, now);
  return id;
}

// Does not check what step() returned. Both callers pass an id of a team that was just inserted or
// that the caller has already confirmed membership of.
json teamRecord(Call& c, const std::string& id) {
  auto row = c.db.query("SELECT name, created_at FROM teams WHERE id = ?", id);
  row.step();
  return {{"id", id}, {"name", row.text(0)}, {"created_at", row.text(1)}};
}

}  // namespace

// Adds the team, then one membership per email. The first email gets "owner" and every later one
// gets "member", so {a, b} makes a the owner and b a member. An email without an account throws
// 400 after the team row and any earlier memberships have been written.
std::string CloudServer::Impl::addTeam(Database& db, const std::string& name,
                                       const std::vector<std::string>& memberEmails) {
  std::string id = randomId();
  db.run("INSERT INTO teams (id, name, created_at) VALUES (?, ?, ?)", id, name, isoNow());
  bool first = true;
  for (const auto& email : memberEmails) {
    auto account = db.query("SELECT id FROM accounts WHERE email = ?", email);
    if (!account.step()) throw HttpError{400, "No account for " + email};
    db.run("INSERT OR IGNORE INTO memberships (id, team_id, account_id, role) VALUES (?, ?, ?, ?)", randomId(), id,
           account.text(0), first ? "owner" : "member");
    // Cleared even when the insert above was ignored, so only the first email in the list can be
    // the owner.
    first = false;
  }
  return id;
}

void addProjectRoutes(CloudServer::Impl& s) {
  // Lists only personal projects (team_id IS NULL) that the account owns, newest first by rowid,
  // one page at a time. "count" is the total across all pages, not the size of this page.
  s.on("GET", "/v2/users/me/projects/?", [](Call& c) {
    Account account = c.requireAccount();
    Page page = pageOf(c);
    auto count = c.db.query("SELECT COUNT(*) FROM projects WHERE owner_id = ? AND team_id IS NULL", account.id);
    count.step();
    json results = recordsOf(
        c,
        c.db.query("SELECT id FROM projects WHERE owner_id = ? AND team_id IS NULL ORDER BY rowid DESC "
                   "LIMIT ? OFFSET ?",
                   account.id, page.size, page.offset),
        projectRecord);
    c.reply(200, {{"count", count.integer(0)}, {"results", results}});
  });

  // A "team" is optional. When it is given, the caller must be a member of that team, or the
  // request gets 403; without it the project is personal.
  s.on("POST", "/v2/users/me/projects/?", [](Call& c) {
    Account account = c.requireAccount();
    std::string name = c.requireText("name", "Name is required");
    auto team = c.reference("team", "teams");
    if (team && !isMember(c.db, *team, account.id)) throw HttpError{403, "You are not a member of this team"};
    c.reply(201, projectRecord(c, createProject(c, account, name, team)));
  });

  // Lists every team the account belongs to in the order the memberships were made, with no
  // paging, so "count" equals the length of results.
  s.on("GET", "/v2/users/me/team_memberships/?", [](Call& c) {
    Account account = c.requireAccount();
    json results = json::array();
    auto rows = c.db.query(
        "SELECT m.id, m.team_id, t.name, m.role, m.account_id FROM memberships m JOIN teams t ON t.id = m.team_id "
        "WHERE m.account_id = ? ORDER BY m.rowid",
        account.id);
    while (rows.step()) results.push_back(membershipRecord(rows));
    c.reply(200, {{"count", results.size()}, {"results", results}});
  });

  // The creator's email is the only one passed to addTeam, so the creator becomes the new team's
  // owner. The lambda captures s by reference, so the Impl must outlive its routes.
  s.on("POST", "/v2/teams/?", [&s](Call& c) {
    Account account = c.requireAccount();
    std::string id = s.addTeam(c.db, c.requireText("name", "Name is required"), {account.email});
    c.reply(201, teamRecord(c, id));
  });

  // A non-member gets the same 404 as a request for a team that does not exist.
  s.on("GET", "/v2/teams/([^/]+)/?", [](Call& c) {
    Account account = c.requireAccount();
    std::string id = c.match(1);
    if (!isMember(c.db, id, account.id)) throw HttpError{404, "Team not found"};
    c.reply(200, teamRecord(c, id));
  });

  // Team projects come newest first and are not paged, so "count" is simply the length of results.
  s.on("GET", "/v2/teams/([^/]+)/projects/?", [](Call& c) {
    Account account = c.requireAccount();
    std::string id = c.match(1);
    if (!isMember(c.db, id, account.id)) throw HttpError{404, "Team not found"};
    json results =
        recordsOf(c, c.db.query("SELECT id FROM projects WHERE team_id = ? ORDER BY rowid DESC", id), projectRecord);
    c.reply(200, {{"count", results.size()}, {"results", results}});
  });

  // The access check runs before the record is read, so a project the caller cannot reach is never
  // built into JSON.
  s.on("GET", "/v2/projects/([^/]+)/?", [](Call& c) {
    requireProjectAccess(c, c.requireAccount(), c.match(1));
    c.reply(200, projectRecord(c, c.match(1)));
  });

  // Serves both PUT and PATCH as a partial update: only fields present in the body change.
  // updated_at is bumped on every call, even one that changes nothing.
  auto updateProject = [](Call& c) {
    std::string id = c.match(1);
    requireProjectAccess(c, c.requireAccount(), id);
    if (auto name = c.text("name")) {
      // A "name" that is present but empty is refused; leaving "name" out entirely leaves the name
      // as it is.
      if (name->empty()) throw HttpError{400, "Name is required"};
      c.db.run("UPDATE projects SET name = ? WHERE id = ?", *name, id);
    }
    if (auto live = c.reference("live_project_release", "project_releases")) {
      auto row = c.db.query(
          "SELECT r.version, r.app_id FROM project_releases pr JOIN releases r ON r.id = pr.release_id "
          "WHERE pr.id = ? AND pr.project_id = ?",
          *live, id);
      // The JOIN with the project_id filter ensures the project release belongs to this project;
      // one from another project gets 400, not 404.
      if (!row.step()) throw HttpError{400, "The project release is not one of this project's"};
      std::int64_t version = row.integer(0);
      std::string appId = row.text(1);
      c.db.run("UPDATE projects SET live_project_release_id = ? WHERE id = ?", *live, id);
      // Setting a live release also publishes the project's app, with its live version set to the
      // release's version.
      updateApp(c, appId, json{{"live_release_version", version}, {"is_published", true}});
    }
    c.db.run("UPDATE projects SET updated_at = ? WHERE id = ?", isoNow(), id);
    c.reply(200, projectRecord(c, id));
  };
  s.on("PUT", "/v2/projects/([^/]+)/?", updateProject);
  s.on("PATCH", "/v2/projects/([^/]+)/?", updateProject);

  // Only the owner may delete. Team members get the same 404 as for a missing project. The app id
  // is read first because the deletes below remove the project row that holds it.
  s.on("DELETE", "/v2/projects/([^/]+)/?", [](Call& c) {
    Account account = c.requireAccount();
    std::string id = c.match(1);
    auto row = c.db.query("SELECT app_id FROM projects WHERE id = ? AND owner_id = ?", id, account.id);
    if (!row.step()) throw HttpError{404, "Project not found"};
    std::string appId = row.text(0);
    // Dependent rows go first: project releases, then the project itself, then the releases and
    // the app keyed by the app id read above, then the registry entries of the project's scope.
    c.db.run("DELETE FROM project_releases WHERE project_id = ?", id);
    c.db.run("DELETE FROM projects WHERE id = ?", id);
    c.db.run("DELETE FROM releases WHERE app_id = ?", appId);
    c.db.run("DELETE FROM apps WHERE id = ?", appId);
    c.db.run("DELETE FROM registry WHERE scope = ?", projectScope(id));
    c.replyEmpty(204);
  });

  // Releases come newest version first; "count" is the length of the unpaged list.
  s.on("GET", "/v2/projects/([^/]+)/releases/?", [](Call& c) {
    std::string id = c.match(1);
    requireProjectAccess(c, c.requireAccount(), id);
    json results = recordsOf(c, c.db.query("SELECT id FROM releases WHERE project_id = ? ORDER BY version DESC", id),
                             releaseRecord);
    c.reply(200, {{"count", results.size()}, {"results", results}});
  });

  // The release is created against the project's own app. model_file_name is required; the other
  // inputs are optional and are passed on as read.
  s.on("POST", "/v2/projects/([^/]+)/releases/?", [](Call& c) {
    Account account = c.requireAccount();
    std::string id = c.match(1);
    requireProjectAccess(c, account, id);
    auto app = c.db.query("SELECT app_id FROM projects WHERE id = ?", id);
    app.step();
    ReleaseInput input{app.text(0),
                       id,
                       c.requireText("model_file_name", "model_file_name is required"),
                       c.text("assets_file_name"),
                       c.text("homepage_slug"),
                       c.text("sketch_plugin_version"),
                       c.integer("platform")};
    c.reply(201, releaseRecord(c, createRelease(c, account, input)));
  });

  s.on("GET", "/v2/projects/([^/]+)/project_releases/?", [](Call& c) {
    std::string id = c.match(1);
    requireProjectAccess(c, c.requireAccount(), id);
    json results = recordsOf(
        c, c.db.query("SELECT id FROM project_releases WHERE project_id = ? ORDER BY rowid DESC", id),
        projectReleaseRecord);
    c.reply(200, {{"count", results.size()}, {"results", results}});
  });

  // The release must already belong to this project. Each successful POST adds a new project
  // release row with a fresh id.
  s.on("POST", "/v2/projects/([^/]+)/project_releases/?", [](Call& c) {
    std::string id = c.match(1);
    requireProjectAccess(c, c.requireAccount(), id);
    auto release = c.reference("release", "releases");
    if (!release) throw HttpError{400, "release is required"};
    if (!c.db.query("SELECT 1 FROM releases WHERE id = ? AND project_id = ?", *release, id).step())
      throw HttpError{400, "The release is not one of this project's"};
    std::string prId = randomId();
    c.db.run("INSERT INTO project_releases (id, project_id, release_id, created_at) VALUES (?, ?, ?, ?)", prId, id,
             *release, isoNow());
    c.reply(201, projectReleaseRecord(c, prId));
  });

  // Only releases that are tied to a project are found here. Access is then checked on that
  // project, since a release has no owner check of its own.
  s.on("GET", "/v2/releases/([^/]+)/?", [](Call& c) {
    Account account = c.requireAccount();
    auto row = c.db.query("SELECT project_id FROM releases WHERE id = ? AND project_id IS NOT NULL", c.match(1));
    if (!row.step()) throw HttpError{404, "Release not found"};
    requireProjectAccess(c, account, row.text(0));
    c.reply(200, releaseRecord(c, c.match(1)));
  });

  // The record is read first, so a missing id gives 404. Access is then checked against the
  // project named in the record.
  s.on("GET", "/v2/project_releases/([^/]+)/?", [](Call& c) {
    Account account = c.requireAccount();
    json record = projectReleaseRecord(c, c.match(1));
    requireProjectAccess(c, account, record["project"].get<std::string>());
    c.reply(200, record);
  });

  // The project that stands for a first-generation page: the one already
  // linked to it, or one made now around the account's app of that page.
  s.on("GET", "/rpc/get_project", [](Call& c) {
    // An absent or empty sketch_page_id is refused with 400 before any lookup.
    Account account = c.requireAccount();
    auto page = c.query("sketch_page_id");
    if (!page || page->empty()) throw HttpError{400, "sketch_page_id is required"};
    auto linked = c.db.query(
        "SELECT p.id FROM projects p JOIN apps a ON a.id = p.app_id WHERE a.sketch_page_id = ? AND "
        "(p.owner_id = ? OR p.team_id IN (SELECT team_id FROM memberships WHERE account_id = ?)) "
        "ORDER BY p.rowid LIMIT 1",
        *page, account.id, account.id);
    // Returns the earliest-made project linked to this page that the account owns or can reach
    // through a team.
    if (linked.step()) return c.reply(200, projectRecord(c, linked.text(0)));
    // Without such a project, falls back to the account's newest app for this page that no project
    // has taken yet; there is none, the answer is 404.
    auto app = c.db.query(
        "SELECT id FROM apps WHERE sketch_page_id = ? AND owner_id = ? AND project_id IS NULL ORDER BY rowid DESC "
        "LIMIT 1",
        *page, account.id);
    if (!app.step()) throw HttpError{404, "No project is linked to this page"};
    std::string appId = app.text(0);
    json record = appRecord(c, appId);
    std::string name = jsonText(record, "name").value_or("");
    // The new project is named after the app, or "Untitled" when the app has no name.
    if (name.empty()) name = "Untitled";
    std::string id = randomId();
    std::string now = isoNow();
    c.db.run(
        "INSERT INTO projects (id, short_id, name, owner_id, team_id, app_id, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, NULL, ?, ?, ?)",
        id, randomShortId(), name, account.id, appId, now, now);
    // Marking the app with its project id keeps the fallback query above from picking this app
    // again for another project.
    c.db.run("UPDATE apps SET project_id = ? WHERE id = ?", id, appId);
    c.reply(200, projectRecord(c, id));
  }, CloudServer::Impl::Mode::Write);
}

}  // namespace zelto::cloud

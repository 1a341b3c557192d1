// What a stranger can do cheaply against the local cloud, and what it no
// longer gets: form entries without bounds, guessed passwords, a custom
// domain of any text or of someone else, chat routes without a token, a
// private component's code, idle connections filling the table, and tokens
// that outlive the account they were for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "tests/apps/zelto-cloud/cloud_api.h"
#include "tests/apps/zelto-cloud/raw_connection.h"

namespace zelto::test {
namespace {

// An account with two sites, "alpha" and "beta".
struct TwoSites {
  // Builds the server from the given options, signs up one account whose token is kept in owner,
  // and creates one site for each name; every creation must answer 201. The cases below address
  // these sites by the slugs alpha and beta.
  explicit TwoSites(cloud::CloudServer::Options options) : cloud(options), api(cloud) {
    owner = cloud.signUp("owner@example.com");
    for (const char* name : {"Alpha", "Beta"}) EXPECT_EQ(api.post("/apps/", {{"name", name}}, owner).status, 201);
  }
  // Posts the fields to a site's form with no token, as any visitor would, and keeps only the
  // status code.
  int entry(const std::string& slug, const json& fields) { return api.post("/forms/" + slug, fields).status; }
  // Declared before api because members are built in declaration order, and api is built from
  // cloud in the constructor's initializer list.
  LocalCloud cloud;
  CloudAPI api;
  std::string owner;
};

// A row of the form-entry tables: the limits set, then entries in order.
template <typename Step>
struct FormCase {
  const char* what;
  // Edits the form limits before the server is built; each case sets one limit and leaves the rest
  // at the test defaults.
  std::function<void(cloud::CloudServer::Options::FormLimits&)> limit;
  // Run in order against one server, so the counts from earlier steps decide the status of later
  // ones.
  std::vector<Step> steps;
};

// Each row gets a fresh server, so no count carries over from one row to the next. In the
// rate-per-address row with a limit of 2, alpha and beta each take one entry. The third entry is
// then refused with 429 on either site, so the count is kept per address across sites. In the
// per-site rows, the third entry on alpha is refused while beta still takes its first.
TEST(CloudAbuse, FormEntriesAreCappedInSizeFieldsRateAndNumber) {
  struct Step {
    const char* slug;
    json fields;
    int status;
  };
  // Serialises to 14 bytes, which fits under the 64-byte cap of the first row, while the
  // 100-character note does not.
  const json small = {{"name", "Ann"}};
  const FormCase<Step> cases[] = {
      {"entry size", [](auto& l) { l.entryBytes = 64; },
       {{"alpha", {{"note", std::string(100, 'x')}}, 413}, {"alpha", small, 201}}},
      {"field count", [](auto& l) { l.fields = 2; },
       {{"alpha", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, 413}, {"alpha", {{"a", "1"}, {"b", "2"}}, 201}}},
      {"rate per address", [](auto& l) { l.perPeerPerMinute = 2; },
       {{"alpha", small, 201}, {"beta", small, 201}, {"alpha", small, 429}, {"beta", small, 429}}},
      {"rate per site", [](auto& l) { l.perSitePerMinute = 2; },
       {{"alpha", small, 201}, {"alpha", small, 201}, {"alpha", small, 429}, {"beta", small, 201}}},
      {"entries a site keeps", [](auto& l) { l.perSite = 2; },
       {{"alpha", small, 201}, {"alpha", small, 201}, {"alpha", small, 429}, {"beta", small, 201}}},
  };
  for (const auto& c : cases) {
    // Labels any failure inside this iteration with the row's name.
    SCOPED_TRACE(c.what);
    auto options = LocalCloud::testOptions();
    c.limit(options.forms);
    TwoSites sites(options);
    // The dumped fields show which step in the row answered with the wrong status.
    for (const auto& step : c.steps) EXPECT_EQ(sites.entry(step.slug, step.fields), step.status) << step.fields.dump();
  }
}

// Once a client (or a site) is over its rate, its further entries are
// refused on their head alone, the body held back, until it is under it
// again; other clients, other sites and other routes are served as usual.
TEST(CloudAbuse, EntriesOverTheRateAreRefusedOnTheirHead) {
  struct Step {
    // Passed to RawConnection as the address the client connects from, so the two values count as
    // two different peers.
    const char* source;
    const char* slug;
    bool body;  // false: the head alone, its body never sent
    // Kept as text so it can be appended directly to "HTTP/1.1 " and compared with the status
    // line.
    const char* status;
  };
  // In each row, the fourth step sends only the head. Its Content-Length promises a body that
  // never comes, so the expected 429 shows the refusal is made without reading the body. The last
  // step checks that a different address (per-address row) or a different site (per-site row) is
  // still served.
  const FormCase<Step> cases[] = {
      {"rate per address", [](auto& l) { l.perPeerPerMinute = 2; },
       {{"127.0.0.1", "alpha", true, "201"},
        {"127.0.0.1", "beta", true, "201"},
        {"127.0.0.1", "alpha", true, "429"},
        {"127.0.0.1", "beta", false, "429"},
        {"127.0.0.2", "alpha", true, "201"}}},
      {"rate per site", [](auto& l) { l.perSitePerMinute = 2; },
       {{"127.0.0.1", "alpha", true, "201"},
        {"127.0.0.2", "alpha", true, "201"},
        {"127.0.0.1", "alpha", true, "429"},
        {"127.0.0.2", "alpha", false, "429"},
        {"127.0.0.2", "beta", true, "201"}}},
  };
  // Content-Length is always computed from this entry, even when the body is withheld.
  const std::string entry = R"({"name":"Ann"})";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto options = LocalCloud::testOptions();
    c.limit(options.forms);
    TwoSites sites(options);
    for (const auto& step : c.steps) {
      // A new connection for each step; the request asks for Connection: close, so each step is
      // one request.
      RawConnection client(sites.cloud.port(), step.source);
      ASSERT_TRUE(client.send(std::string("POST /forms/") + step.slug +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(entry.size()) + "\r\nConnection: close\r\n\r\n" + (step.body ? entry : "")));
      // If the server waited for a withheld body, nothing would arrive within these 10 seconds and
      // the status check below would fail.
      std::string answer = client.receive(std::chrono::seconds(10));
      // The first 12 characters are "HTTP/1.1 " followed by the three-digit status, for example
      // "HTTP/1.1 429".
      EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + step.status) << step.source << " " << step.slug;
      // rfind with position 0 tests for a prefix; every 429 answer must also carry a Retry-After
      // header.
      if (answer.rfind("HTTP/1.1 429", 0) == 0) EXPECT_NE(answer.find("Retry-After: "), std::string::npos) << answer;
    }
    // After the refusals, the owner's authenticated request is still answered with 200.
    EXPECT_EQ(sites.api.get("/users/me", sites.owner).status, 200) << "other routes are served";
  }
}

// Each cell that starts with =, +, @, - or a tab gets a leading apostrophe. Every cell is quoted,
// inner quotes are doubled, and rows end in CRLF. Columns follow the order in which fields first
// appear: name and phone from the first entry, then note and tab from the second. Fields an entry
// lacks become "".
TEST(CloudAbuse, TheEntriesDownloadNeutralisesFormulas) {
  TwoSites sites(LocalCloud::testOptions());
  ASSERT_EQ(sites.entry("alpha", {{"name", "=HYPERLINK(\"http://x\")"}, {"phone", "+1 555"}}), 201);
  ASSERT_EQ(sites.entry("alpha", {{"name", "@SUM(A1)"}, {"note", "-2"}, {"tab", "\t=1"}}), 201);
  // Neither a comma nor quotes gets an apostrophe; only the first character decides it.
  ASSERT_EQ(sites.entry("alpha", {{"name", "Plain, \"quoted\""}}), 201);
  Answer csv = sites.api.get("/forms/alpha/csv", sites.owner);
  ASSERT_EQ(csv.status, 200);
  EXPECT_EQ(csv.raw,
            "\"name\",\"phone\",\"note\",\"tab\"\r\n"
            "\"'=HYPERLINK(\"\"http://x\"\")\",\"'+1 555\",\"\",\"\"\r\n"
            "\"'@SUM(A1)\",\"\",\"'-2\",\"'\t=1\"\r\n"
            "\"Plain, \"\"quoted\"\"\",\"\",\"\",\"\"\r\n");
  // Without a token the download is refused with 401.
  EXPECT_EQ(sites.api.get("/forms/alpha/csv").status, 401);
  // Another account gets 404, as if the site were not there.
  EXPECT_EQ(sites.api.get("/forms/alpha/csv", sites.cloud.signUp("other@example.com")).status, 404);
}

// Allowances: 3 failures per account and 6 per address, with a 600-second wait once an allowance
// is passed.
TEST(CloudAbuse, RepeatedLogInFailuresWaitPerAccountAndPerAddress) {
  auto options = LocalCloud::testOptions();
  options.loginFailuresPerAccount = 3;
  options.loginFailuresPerPeer = 6;
  options.loginBackoff = std::chrono::seconds(600);
  LocalCloud cloud(options);
  CloudAPI api(cloud);
  api.post("/signup", {{"email", "ann@example.com"}, {"password", "right"}});
  api.post("/signup", {{"email", "bob@example.com"}, {"password", "right"}});
  auto logIn = [&](const std::string& name, const std::string& password) {
    return api.post("/auth", {{"username", name}, {"password", password}});
  };
  // All four wrong passwords still answer 401; only attempts made after the allowance is passed
  // are held back.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(logIn("ann@example.com", "wrong").status, 401) << i;
  Answer refused = logIn("ann@example.com", "right");
  EXPECT_EQ(refused.status, 429) << "even the right password waits";
  EXPECT_NE(refused.raw.find("try again"), std::string::npos);
  // At this point the address has 4 failures, under its allowance of 6, so bob is served.
  EXPECT_EQ(logIn("bob@example.com", "right").status, 200) << "another account is not held up";
  // Unknown names count for the address too: past its allowance, every
  // name waits.
  for (const char* name : {"x@example.com", "y@example.com", "z@example.com"})
    EXPECT_EQ(logIn(name, "wrong").status, 401);
  // Four failures for ann plus three for unknown names make 7 failures from this address, above 6.
  // Now bob waits even with the right password.
  EXPECT_EQ(logIn("bob@example.com", "right").status, 429);
}

TEST(CloudAbuse, UpgradingAnAnonymousAccountEndsItsTokens) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  // A sign-up with no password gives an anonymous account; its token is kept for the upgrade
  // below.
  std::string anonymous = cloud.signUp("anon-123@example.com", std::nullopt);
  // The upgrade is made with the anonymous token, and the answer carries a new access_token.
  Answer upgraded = api.put("/rpc/update_anonymous", {{"email", "ann@example.com"}, {"password", "pw"}}, anonymous);
  ASSERT_EQ(upgraded.status, 200) << upgraded.raw;
  // The token used for the upgrade no longer reads the account.
  EXPECT_EQ(api.get("/users/me", anonymous).status, 401);
  EXPECT_EQ(api.get("/users/me", upgraded.body["access_token"]).status, 200);
}

TEST(CloudAbuse, ACustomDomainIsOneHostNameOfOneSite) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string ann = cloud.signUp("ann@example.com");
  std::string bob = cloud.signUp("bob@example.com");
  std::string annSite = api.post("/apps/", {{"name", "Ann"}}, ann).body["id"];
  std::string annOther = api.post("/apps/", {{"name", "Ann 2"}}, ann).body["id"];
  std::string bobSite = api.post("/apps/", {{"name", "Bob"}}, bob).body["id"];
  // Every text is refused with 400 on ann's own site, so the refusal is about the text, not about
  // ownership. The texts are: an overlong name, a CRLF header injection, markup, a single-label
  // name, an IP address, a label starting with a hyphen, an empty label, a 64-character label, and
  // a space.
  for (const std::string& bad : {std::string(100'000, 'a') + ".com", std::string("a.com\r\nX-Evil: 1"),
                                std::string("<b>x</b>.com"), std::string("localhost"), std::string("10.0.0.1"),
                                std::string("-a.example.com"), std::string("a..example.com"),
                                std::string(64, 'a') + ".com", std::string("ex ample.com")})
    EXPECT_EQ(api.put("/apps/" + annSite, {{"domain", bad}}, ann).status, 400) << bad.substr(0, 40);
  // Upper case and a trailing dot are accepted and stored as lower case without the dot, as
  // checked next.
  Answer set = api.put("/apps/" + annSite, {{"domain", "WWW.Example.COM."}}, ann);
  ASSERT_EQ(set.status, 200) << set.raw;
  EXPECT_EQ(set.body["domain"], "www.example.com");
  EXPECT_EQ(api.put("/apps/" + bobSite, {{"domain", "www.example.com"}}, bob).status, 400);
  // Ann's other site is refused too, and a spelling that differs only in case counts as the same
  // name.
  EXPECT_EQ(api.put("/apps/" + annOther, {{"domain", "www.EXAMPLE.com"}}, ann).status, 400);
  // Setting a site's own domain again is accepted.
  EXPECT_EQ(api.put("/apps/" + annSite, {{"domain", "www.example.com"}}, ann).status, 200) << "its own again";
  // An empty domain clears the site's domain, which lets bob take the name on the next line.
  EXPECT_EQ(api.put("/apps/" + annSite, {{"domain", ""}}, ann).status, 200);
  EXPECT_EQ(api.put("/apps/" + bobSite, {{"domain", "www.example.com"}}, bob).status, 200) << "freed";
}

TEST(CloudAbuse, ChatRoutesNeedATokenAndKeepTheUnreadMarkPerAccount) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  // Writes the chat state straight into the server's data folder. The unnamed ofstream is flushed
  // and closed at the end of the statement, so the file is complete before the next request.
  auto setState = [&](const std::string& html) {
    // Creates the chat folder first, since the ofstream cannot create missing directories.
    std::filesystem::create_directories(cloud.dataFolder() + "/chat");
    std::ofstream(cloud.dataFolder() + "/chat/state.json")
        << json{{"enabled", true}, {"unread", true}, {"html", html}}.dump();
  };
  setState("<p>hello</p>");
  EXPECT_EQ(api.get("/users/me/chat/").status, 401);
  EXPECT_EQ(api.post("/users/me/chat/unread/ack", json::object()).status, 401);
  std::string ann = cloud.signUp("ann@example.com");
  std::string bob = cloud.signUp("bob@example.com");
  // Reads the unread flag from the chat route using the given account's token.
  auto unread = [&](const std::string& token) { return api.get("/users/me/chat/", token).body["unread"]; };
  EXPECT_EQ(unread(ann), true);
  EXPECT_EQ(api.post("/users/me/chat/unread/ack", json::object(), ann).status, 200);
  EXPECT_EQ(unread(ann), false);
  // Ann's acknowledgement does not change bob's flag, so the mark is kept per account.
  EXPECT_EQ(unread(bob), true) << "Ann's acknowledgement is hers alone";
  setState("<p>a new message</p>");
  // After the state file is rewritten with different html, ann's earlier acknowledgement no longer
  // hides it.
  EXPECT_EQ(unread(ann), true) << "a new state is unread again";
}

TEST(CloudAbuse, APrivateComponentsCodeGoesToItsOwnerAlone) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string ann = cloud.signUp("ann@example.com");
  std::string bob = cloud.signUp("bob@example.com");
  // The model file is uploaded first so that the app below can name it in model_file_name.
  api.upload(ann, "COMPONENT.model", "{\"components\":[]}");
  Answer app = api.post("/apps/", {{"name", "Card"}, {"model_file_name", "COMPONENT.model"}, {"is_private", true}}, ann);
  ASSERT_EQ(app.status, 201) << app.raw;
  // Releasing the private app returns the code_generation_id used by both code routes below.
  Answer release = api.post("/releases/", {{"original_app", {{"id", app.body["id"]}}}, {"platform", 1}}, ann);
  ASSERT_EQ(release.status, 201) << release.raw;
  std::string id = release.body["code_generation_id"];
  const std::string forms[] = {"/public/generate_code/web", "/public/generate_code/email"};
  auto code = [&](const std::string& form, const std::string& token) {
    return api.post(form, {{"code_generation_id", id}}, token).status;
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form);
    // No token and another account both get 404, the same answer as for an id that does not exist.
    EXPECT_EQ(code(form, ""), 404);
    EXPECT_EQ(code(form, bob), 404);
    EXPECT_EQ(code(form, ann), 200);
  }
  // Making the component public is the only change before the anonymous requests are repeated.
  ASSERT_EQ(api.put("/components/" + id, {{"is_private", false}}, ann).status, 200);
  for (const auto& form : forms) EXPECT_EQ(code(form, ""), 200) << form << ": a public component's code is anyone's";
}

// The table of connections fills up. Connections are opened in order:
// `sending` ones that have sent half a request head, `idle` ones, then
// the `fresh` one (silent until every other is open), then `later` idle
// ones. The fresh one is served, so is the oldest half-sent request, and
// room is made by closing the idle one that waited longest, once its
// grace is over.
TEST(CloudAbuse, IdleConnectionsMakeRoomForNewOnes) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    // maxConnections is the table size. idlePerPeer is how many idle connections one address may
    // hold. ceiling is the most connections accepted at once. grace is how long an idle connection
    // is kept before it can be closed.
    std::size_t maxConnections, idlePerPeer, ceiling;
    milliseconds grace;
    std::size_t sending, idle, later;
    bool oldestIdleClosed;
  } cases[] = {
      {"the table is full", 12, 100, 8192, milliseconds(0), 0, 12, 0, true},
      {"one address holds its share", 100, 8, 8192, milliseconds(0), 0, 8, 0, true},
      {"requests arriving are not idle, however many", 80, 100, 8192, milliseconds(0), 70, 10, 0, true},
      {"idle ones in their grace stay, and so does the new one", 12, 8, 8192, std::chrono::hours(1), 0, 12, 12, false},
  };
  // The head lacks its final blank line, so connections that send only this count as sending, not
  // idle. Appending "\r\n" completes it.
  const std::string head = "GET /users/me HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto options = LocalCloud::testOptions();
    options.connections.maxConnections = c.maxConnections;
    options.connections.idlePerPeer = c.idlePerPeer;
    options.connections.connectionCeiling = c.ceiling;
    options.connections.idleGrace = c.grace;
    LocalCloud cloud(options);
    // Kept behind unique_ptr so each connection stays open until its vector is destroyed at the
    // end of the iteration.
    auto open = [&](std::size_t count) {
      std::vector<std::unique_ptr<RawConnection>> out;
      for (std::size_t i = 0; i < count; ++i) out.push_back(std::make_unique<RawConnection>(cloud.port()));
      return out;
    };
    auto sending = open(c.sending);
    for (auto& connection : sending) ASSERT_TRUE(connection->send(head));
    auto idle = open(c.idle);
    RawConnection fresh(cloud.port());
    auto later = open(c.later);
    // The fresh connection stays silent until every other connection is open, and only then sends
    // a complete request.
    ASSERT_TRUE(fresh.send(head + "\r\n"));
    // 401 because the request carries no token; it shows the request was served.
    EXPECT_EQ(fresh.receive(std::chrono::seconds(10)).substr(0, 12), "HTTP/1.1 401");
    if (!sending.empty()) {
      // Completes the oldest half-sent head, which must still be served even though it was kept
      // open the longest.
      ASSERT_TRUE(sending.front()->send("\r\n"));
      EXPECT_EQ(sending.front()->receive(std::chrono::seconds(10)).substr(0, 12), "HTTP/1.1 401");
    }
    bool closed = false;
    // Waits 10 seconds when a close is expected and only 100 milliseconds when it is not, so the
    // passing cases stay short.
    idle.front()->receive(c.oldestIdleClosed ? milliseconds(10'000) : milliseconds(100), &closed);
    EXPECT_EQ(closed, c.oldestIdleClosed) << "the oldest idle connection";
    idle.back()->receive(milliseconds(100), &closed);
    EXPECT_FALSE(closed) << "the newest idle connection stays";
  }
}

// At the ceiling, with every idle connection still in its grace, a new
// one waits to be taken until a place frees; nobody is closed for it.
TEST(CloudAbuse, AtTheCeilingNewcomersWaitForAPlace) {
  // A table of 12 places, with 8 idle connections allowed per address and at most 24 connections
  // accepted at once. The grace is long enough that no idle connection may be closed during the
  // test.
  auto options = LocalCloud::testOptions();
  options.connections.maxConnections = 12;
  options.connections.idlePerPeer = 8;
  options.connections.connectionCeiling = 24;
  options.connections.idleGrace = std::chrono::hours(1);
  LocalCloud cloud(options);
  std::vector<std::unique_ptr<RawConnection>> idle;
  // These 24 connections reach the ceiling before the fresh one connects.
  for (int i = 0; i < 24; ++i) idle.push_back(std::make_unique<RawConnection>(cloud.port()));
  RawConnection fresh(cloud.port());
  ASSERT_TRUE(fresh.send("GET /users/me HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
  // Destroying the newest connection closes it and frees one of the 24 places.
  idle.pop_back();  // a place frees
  // The fresh connection is served only after the place frees, within the 10-second wait.
  EXPECT_EQ(fresh.receive(std::chrono::seconds(10)).substr(0, 12), "HTTP/1.1 401");
  bool closed = false;
  idle.front()->receive(std::chrono::milliseconds(100), &closed);
  EXPECT_FALSE(closed) << "the oldest idle connection, still in its grace, stays";
}

}  // namespace
}  // namespace zelto::test

// The first-generation road: the app record (404 means a new one), the
// release and its links; generated code and GIF share links.
#include "plugin/cloud/first_generation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/foundation/file_manager.h"
#include "plugin/cloud/assets_package.h"
#include "plugin/foundation/temp_lib.h"
#include "plugin/model/app.h"
#include "tests/plugin/cloud_publish/fake_cloud.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;
using test::Answer;

// The release answer most tests share: a short id, a web URL, code generation id 42 and an
// original app record whose id APP1 matches the record the setup creates and whose slug "comp"
// feeds the slug link checked later.
constexpr const char* kReleaseAnswer =
    R"({"short_id":"s1","web_url":"https://sites.test/w/s1","code_generation_id":42,)"
    R"("original_app":{"id":"APP1","slug":"comp","name":"Button"}})";

// The fixture builds a three-screen component app and scripts the fake cloud's default answers.
// share() drives one generateShareableLinkForApp call and copies what its completion received into
// the fields below.
class ShareableLinkTest : public test::PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    // The assets folder gets one icon, so tests that pass assets_ have a file to pack and see the
    // assets stage run.
    dir_ = test::makeTempDir("zelto-share");
    assets_ = dir_ + "/assets";
    ns::writeFileAtomically(assets_ + "/icon.png", std::string("icon"));
    app_ = TDModel::create<TDModelApp>();
    // The screens the new app may start with are cleared, so exactly these three remain, in this
    // order.
    app_->screens.clear();
    for (const char* name : {"first", "root1", "root2"}) {
      auto screen = app_->createInstanceOfModelClass<TDModelScreen>();
      screen->variableID = name;
      app_->screens.push_back(screen);
    }
    // Two screens are marked as root; the release body in the first test expects the later one,
    // "root2", as its homepage id.
    app_->screens[1]->isAppRoot = true;
    app_->screens[2]->isAppRoot = true;
    app_->name = "Button";
    app_->appVersion = "2.0";
    app_->sketchPageID = "PAGE";
    app_->sketchPluginVersion = "3.1";
    app_->isComponent = true;
    app_->isPrivate = true;
    // These are the default answers: creating a record yields APP1, updating APP1 succeeds, and
    // the release is kReleaseAnswer. A test overrides one by registering the same method and path
    // again.
    cloud.on("POST", "/apps/", Answer{201, R"({"id":"APP1"})"});
    cloud.on("PUT", "/apps/APP1", Answer{200, R"({"id":"APP1"})"});
    cloud.on("POST", "/releases/", Answer{201, kReleaseAnswer});
  }
  // The base fixture is torn down first, then the temporary folder is removed.
  void TearDown() override {
    PublishTest::TearDown();
    ns::removeItem(dir_);
  }

  // The completion counts its calls and keeps every argument, so a test can check the link, code
  // id, release and error of that one call.
  void share(const std::optional<std::string>& assetsPath, bool codeGeneration, unsigned platform) {
    generateShareableLinkForApp(*client, app_, assetsPath, codeGeneration, platform,
                                [this](const std::optional<std::string>& link, const rt::Value& codeId,
                                       const rt::Value& release, const std::optional<ns::Error>& error) {
                                  ++calls_;
                                  link_ = link;
                                  codeId_ = codeId;
                                  release_ = release;
                                  error_ = error;
                                });
    // After the first completion, the session must go idle and the main run loop drain, so a late
    // second completion would still be counted before the check that there was exactly one.
    ASSERT_TRUE(runUntil([&] { return calls_ > 0; }));
    ASSERT_TRUE(ns::URLSession::shared().waitUntilIdle(10));
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls_, 1);
  }

  std::string dir_, assets_;
  std::shared_ptr<TDModelApp> app_;
  // Loops must reset this before each share(), or the wait in share() returns at once on the
  // previous count.
  int calls_ = 0;
  std::optional<std::string> link_;
  rt::Value codeId_, release_;
  std::optional<ns::Error> error_;
};

TEST_F(ShareableLinkTest, PublishesAComponentWithItsAssetsAndCodeLinks) {
  // This collects the progress steps posted while it is alive, so each call needs its own
  // instance.
  test::UploadNotifications notes;
  // The call passes assets, code generation on and platform 1; the assets path is what adds
  // "Uploading assets..." to the steps.
  share(assets_, true, 1);
  ASSERT_FALSE(error_) << error_->localizedDescription();
  EXPECT_EQ(link_, "https://sites.test/w/s1");
  EXPECT_EQ(codeId_, rt::Value(42));
  EXPECT_EQ(release_["short_id"], rt::Value("s1"));
  EXPECT_EQ(notes.steps(), (std::vector<std::string>{"Uploading design...", "Uploading assets...", "Wrapping up...",
                                                     "Upload finished"}));

  // The registry is looked up by the page, the record created with both files.
  EXPECT_EQ(cloud.requestsTo("GET", "/registry/PAGE/registry.json").size(), 1u);
  // The record body carries the app's own fields. The model and package names it holds are then
  // checked against what the cloud stored and against tempLib.
  auto record = cloud.requestsTo("POST", "/apps/");
  ASSERT_EQ(record.size(), 1u);
  rt::Value body = record[0].json();
  EXPECT_EQ(body["version"], rt::Value("2.0"));
  EXPECT_EQ(body["name"], rt::Value("Button"));
  EXPECT_EQ(body["is_mirroring"], rt::Value(false));
  EXPECT_EQ(body["sketch_page_id"], rt::Value("PAGE"));
  EXPECT_EQ(body["is_component"], rt::Value(true));
  EXPECT_EQ(body["is_private"], rt::Value(true));
  EXPECT_FALSE(body.contains("github_repo_owner"));
  const std::string model = body["model_file_name"].string(), package = body["assets_file_name"].string();
  // The model name ends in ".model" and the package in ".tmp". Both reached the cloud's storage,
  // and neither local copy is left in tempLib after the call.
  EXPECT_TRUE(model.ends_with(".model"));
  EXPECT_TRUE(package.ends_with(".tmp"));
  EXPECT_FALSE(cloud.storedWithSuffix(model).empty());
  EXPECT_FALSE(cloud.storedWithSuffix(package).empty());
  EXPECT_FALSE(fs::exists(tempLib() + "/" + model));
  EXPECT_FALSE(fs::exists(tempLib() + "/" + package));

  // The release body has exactly these five keys; the app id comes from the record step's answer.
  auto release = cloud.requestsTo("POST", "/releases/");
  ASSERT_EQ(release.size(), 1u);
  EXPECT_EQ(release[0].json(), rt::Value::dictOf({{"original_app", rt::Value::dictOf({{"id", "APP1"}})},
                                                  {"homepage_var_id", "root2"},  // the later home screen
                                                  {"sketch_plugin_version", "3.1"},
                                                  {"enable_code_generation", true},
                                                  {"platform", 1}}));
  // The client's token is sent with the JWT scheme.
  EXPECT_EQ(release[0].headers["Authorization"], "JWT tok");

  // The links come from the release answer. The share link is built from short id "s1", the
  // release link is its web_url, and the slug link is built from slug "comp". The export id is the
  // number 42 stored as the string "42".
  const auto& links = *app_->links;
  EXPECT_EQ(links.lastReleaseShortID, "s1");
  EXPECT_EQ(links.lastShareLink, "https://maker.test/r/s1");
  EXPECT_TRUE(links.lastShareLinkValid);
  EXPECT_EQ(links.lastCodeStarlaneReleaseLink, "https://sites.test/w/s1");
  EXPECT_EQ(links.lastCodeStarlaneSlugLink, "https://sites.test/comp");
  EXPECT_EQ(links.lastCodeExportID, "42");
  EXPECT_TRUE(links.lastCodeExportLinkValid);
}

// Per these cases, the returned link is web_url only when code generation is on. The code links
// are written when code generation is on or the platform is 2. The share link is written in every
// case.
TEST_F(ShareableLinkTest, WhichLinksAreWrittenDependsOnCodeGenerationAndPlatform) {
  struct Case {
    bool codeGeneration;
    unsigned platform;
    const char* link;
    bool codeLinks;
  } cases[] = {
      {false, 1, "https://maker.test/r/s1", false},
      {true, 1, "https://sites.test/w/s1", true},
      {false, 2, "https://maker.test/r/s1", true},
  };
  for (const auto& c : cases) {
    // The call count and the links are reset, so each case starts as if nothing had been
    // published.
    calls_ = 0;
    *app_->links = TDModelAppLinks();
    test::UploadNotifications notes;
    // No assets path is given, so the steps skip the assets stage.
    share(std::nullopt, c.codeGeneration, c.platform);
    ASSERT_FALSE(error_);
    EXPECT_EQ(link_, c.link);
    EXPECT_EQ(app_->links->lastShareLink, "https://maker.test/r/s1");
    EXPECT_EQ(app_->links->lastCodeExportLinkValid, c.codeLinks);
    EXPECT_EQ(app_->links->lastCodeStarlaneReleaseLink.has_value(), c.codeLinks);
    EXPECT_EQ(app_->links->lastCodeExportID.has_value(), c.codeLinks);
    // No assets: no assets stage.
    EXPECT_EQ(notes.steps(), (std::vector<std::string>{"Uploading design...", "Wrapping up...", "Upload finished"}));
  }
  // The first call created the record; the later ones updated it, without assets keys.
  auto updates = cloud.requestsTo("PUT", "/apps/APP1");
  // Three calls were made: the first POSTs and stores APP1 on the app, and the other two take the
  // update path with PUT /apps/APP1.
  ASSERT_EQ(updates.size(), 2u);
  // Update bodies leave out the assets file name and the component and private flags, which only
  // the creating POST carried.
  EXPECT_FALSE(updates[0].json().contains("assets_file_name"));
  EXPECT_FALSE(updates[0].json().contains("is_component"));
  EXPECT_FALSE(updates[0].json().contains("is_private"));
}

// The app holds an id the server answers with 404. The flow then creates a new record and uses its
// id FRESH both in the release and on the app.
TEST_F(ShareableLinkTest, AStaleAppIdIsReplacedByANewRecord) {
  app_->appID = "STALE";
  cloud.on("PUT", "/apps/STALE", Answer{404, R"({"error":"Not found"})"});
  cloud.on("POST", "/apps/", Answer{201, R"({"id":"FRESH"})"});
  cloud.on("POST", "/releases/", Answer{201, R"({"short_id":"s9","original_app":{"id":"FRESH"}})"});
  share(std::nullopt, false, 1);
  ASSERT_FALSE(error_);
  EXPECT_EQ(cloud.requestsTo("PUT", "/apps/STALE").size(), 1u);
  EXPECT_EQ(cloud.requestsTo("POST", "/apps/").size(), 1u);
  EXPECT_EQ(cloud.requestsTo("POST", "/releases/").at(0).json()["original_app"]["id"], rt::Value("FRESH"));
  EXPECT_EQ(app_->appID, "FRESH");
}

// A new app record whose answer gives no id (or is no record at all) is
// the server's failure: "Bad Server Response", and no release is asked for.
TEST_F(ShareableLinkTest, ARecordStepThatGivesNoAppIdIsABadServerResponse) {
  // None of these gives a usable id: the key is missing, the body is an array, the id is null, the
  // id is empty, or the body is a bare number.
  for (const char* body : {R"({"name":"Button"})", R"([{"id":"APP1"}])", R"({"id":null})", R"({"id":""})", "7"}) {
    SCOPED_TRACE(body);
    calls_ = 0;
    // The app id is cleared each round, so the record step takes the create (POST) path and not an
    // update.
    app_->appID.reset();
    cloud.on("POST", "/apps/", Answer{201, body});
    share(std::nullopt, false, 1);
    ASSERT_TRUE(error_);
    EXPECT_EQ(error_->domain, ns::kURLErrorDomain);
    // The error is -1011 in the URL error domain, the same code the release step's checks use for
    // a malformed answer.
    EXPECT_EQ(error_->code, -1011);
    EXPECT_EQ(error_->localizedDescription(), "Bad Server Response");
    // On this failure the app gets no id, the completion gets no link or release, and no release
    // is requested.
    EXPECT_FALSE(app_->appID);
    EXPECT_FALSE(link_);
    EXPECT_TRUE(release_.isNull());
    EXPECT_TRUE(cloud.requestsTo("POST", "/releases/").empty());
  }
}

// A success status with a body that is no release used to post "Upload
// finished" and mark the app's links valid while every link was empty.
TEST_F(ShareableLinkTest, AReleaseSuccessWhoseBodyIsNoReleaseIsABadServerResponseAndMarksNothing) {
  // None of these is a usable release: an empty array, an empty object, a missing short_id, an
  // empty short_id, an original_app that is a string, or a bare string. Each is tried with and
  // without code generation.
  for (const char* body : {R"([])", R"({})", R"({"web_url":"https://sites.test/w/x"})", R"({"short_id":""})",
                           R"({"short_id":"s1","original_app":"APP1"})", R"("s1")"}) {
    for (bool codeGeneration : {false, true}) {
      SCOPED_TRACE(std::string(body) + (codeGeneration ? " with code" : ""));
      calls_ = 0;
      // Old link values are seeded, so the checks below can show that none is overwritten or
      // marked valid on failure.
      app_->links->lastShareLink = "https://old";
      app_->links->lastShareLinkValid = false;
      app_->links->lastCodeExportLinkValid = false;
      app_->links->lastReleaseShortID = "old";
      test::UploadNotifications notes;
      cloud.on("POST", "/releases/", Answer{201, body});
      share(std::nullopt, codeGeneration, 1);
      ASSERT_TRUE(error_);
      EXPECT_EQ(error_->code, -1011);
      EXPECT_EQ(error_->localizedDescription(), "Bad Server Response");
      EXPECT_FALSE(link_);
      EXPECT_TRUE(release_.isNull());
      auto steps = notes.steps();
      // "Upload finished" is never posted for a malformed release.
      EXPECT_EQ(std::count(steps.begin(), steps.end(), "Upload finished"), 0);
      EXPECT_FALSE(app_->links->lastShareLinkValid);
      EXPECT_FALSE(app_->links->lastCodeExportLinkValid);
      EXPECT_EQ(app_->links->lastShareLink, "https://old");
      EXPECT_EQ(app_->links->lastReleaseShortID, "old");
      EXPECT_EQ(app_->name, "Button");
    }
  }
}

TEST_F(ShareableLinkTest, NullsInTheReleasesAppRecordKeepWhatTheAppHolds) {
  // The release's original_app sends null for slug, page id, update time, name and privacy. Each
  // null must leave the app's current value, and the slug link is still built from the app's slug
  // "comp".
  app_->appServerLastUpdate = 1551675967.0;
  cloud.on("POST", "/releases/",
           Answer{201, R"({"short_id":"s1","web_url":"https://sites.test/w/s1","code_generation_id":42,)"
                       R"("original_app":{"id":"APP1","slug":null,"sketch_page_id":null,"updated_at":null,)"
                       R"("name":null,"is_private":null}})"});
  app_->slug = "comp";
  share(std::nullopt, true, 1);
  ASSERT_FALSE(error_) << error_->localizedDescription();
  EXPECT_EQ(app_->sketchPageID, "PAGE");
  EXPECT_EQ(app_->appServerLastUpdate, 1551675967.0);
  EXPECT_EQ(app_->slug, "comp");
  EXPECT_EQ(app_->name, "Button");
  EXPECT_TRUE(app_->isPrivate);
  EXPECT_EQ(app_->links->lastCodeStarlaneSlugLink, "https://sites.test/comp");
}

// Each case breaks one step. The expected code is the HTTP status for the two uploads and the
// record. It is -1011 for a release answered with 500 and "{}".
TEST_F(ShareableLinkTest, FailuresOnTheWayEndTheCallWithTheirError) {
  struct Case {
    const char* name;
    std::function<void()> script;
    long code;
  } cases[] = {
      {"model upload", [&] { cloud.putStatus = [](const std::string& n) { return n.ends_with(".model") ? 403 : 200; }; },
       403},
      {"assets upload", [&] { cloud.putStatus = [](const std::string& n) { return n.ends_with(".tmp") ? 500 : 200; }; },
       500},
      {"record", [&] { cloud.on("POST", "/apps/", Answer{400, R"({"error":"Bad app"})"}); }, 400},
      {"release", [&] { cloud.on("POST", "/releases/", Answer{500, "{}"}); }, -1011},
  };
  // Before each case the app id, link validity, upload status hook and default answers are
  // restored, so one case's script does not leak into the next. After the loop, every file name
  // PUT to /storage/ across all cases must be gone from tempLib.
  for (const auto& c : cases) {
    calls_ = 0;
    app_->appID.reset();
    app_->links->lastShareLinkValid = false;
    cloud.putStatus = nullptr;
    cloud.on("POST", "/apps/", Answer{201, R"({"id":"APP1"})"});
    cloud.on("POST", "/releases/", Answer{201, kReleaseAnswer});
    c.script();
    // Assets are passed, so the assets upload stage runs and the ".tmp" case can fail.
    share(assets_, false, 1);
    ASSERT_TRUE(error_) << c.name;
    EXPECT_EQ(error_->code, c.code) << c.name;
    EXPECT_FALSE(link_) << c.name;
    EXPECT_FALSE(app_->links->lastShareLinkValid) << c.name;
  }
  // No temporary file outlives its call.
  for (const auto& r : cloud.requestsTo("PUT", "/storage/"))
    EXPECT_FALSE(fs::exists(tempLib() + "/" + r.path.substr(std::string("/storage/").size())));
}

// Only uploads whose names end in ".png" fail, and here that is the screen thumbnail; the publish
// still succeeds and the screen gets no thumbnail URL.
TEST_F(ShareableLinkTest, FailedThumbnailsDoNotStopThePublishing) {
  ns::writeFileAtomically(dir_ + "/t.png", std::string("thumb"));
  app_->screens[0]->thumbLocalPath = dir_ + "/t.png";
  cloud.putStatus = [](const std::string& n) { return n.ends_with(".png") ? 500 : 200; };
  share(std::nullopt, false, 1);
  EXPECT_FALSE(error_);
  EXPECT_FALSE(app_->screens[0]->thumbURLString);
}

// ---- generated code and GIFs ----

class CodeAndGIFTest : public test::PublishTest {};

TEST_F(CodeAndGIFTest, GeneratedCodeAsksWithALongTimeOut) {
  double timeout = 0;
  // The request tap sees outgoing requests, which is how the test reads the generate-code
  // request's timeout of 6000 seconds.
  ns::URLSession::shared().setRequestTap([&](const ns::URLRequest& r) {
    if (r.url.find("/public/generate_code/web") != std::string::npos) timeout = r.timeoutSeconds;
  });
  cloud.on("POST", "/public/generate_code/web", Answer{200, R"({"download_url":"https://dl/code.zip"})"});
  int calls = 0;
  std::optional<std::string> url;
  generateWebCode(*client, "CG1", false, [&](const std::optional<std::string>& u, const std::optional<ns::Error>& e) {
    ++calls;
    url = u;
    EXPECT_FALSE(e);
  });
  ASSERT_TRUE(runUntil([&] { return calls > 0; }));
  ns::URLSession::shared().setRequestTap(nullptr);
  EXPECT_EQ(url, "https://dl/code.zip");
  EXPECT_EQ(timeout, 6000);
  EXPECT_EQ(cloud.requestsTo("POST", "/public/generate_code/web").at(0).json(),
            rt::Value::dictOf({{"code_generation_id", "CG1"}}));

  // A 422 answer gives an error with that status. Its "error" text becomes the description, its
  // "message" goes into userInfo, and no URL is returned.
  cloud.on("POST", "/public/generate_code/web", Answer{422, R"({"error":"Not ready","message":"Try later"})"});
  std::optional<ns::Error> error;
  generateWebCode(*client, "CG1", false, [&](const std::optional<std::string>& u, const std::optional<ns::Error>& e) {
    ++calls;
    EXPECT_FALSE(u);
    error = e;
  });
  ASSERT_TRUE(runUntil([&] { return calls > 1; }));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 422);
  EXPECT_EQ(error->localizedDescription(), "Not ready");
  EXPECT_EQ(error->userInfo["message"], rt::Value("Try later"));
}

// A GIF upload asks for a public upload URL, then posts the stored file's public URL to /gifs/ and
// returns the share URL from the answer.
TEST_F(CodeAndGIFTest, AGIFIsUploadedPubliclyThenShared) {
  std::string dir = test::makeTempDir("zelto-gif");
  ns::writeFileAtomically(dir + "/clip.gif", std::string("GIF89a"));
  cloud.on("POST", "/gifs/", Answer{201, R"({"url":"https://share/g/1"})"});
  int calls = 0;
  std::optional<std::string> url;
  generateShareGIFURLWithLocalGIFURL(*client, "file://" + dir + "/clip.gif",
                                     [&](const std::optional<std::string>& u, const std::optional<ns::Error>& e) {
                                       ++calls;
                                       url = u;
                                       EXPECT_FALSE(e);
                                     });
  ASSERT_TRUE(runUntil([&] { return calls > 0; }));
  EXPECT_EQ(url, "https://share/g/1");
  EXPECT_EQ(cloud.requestsTo("POST", "/generate_upload_url").at(0).json()["is_public"], rt::Value(true));
  EXPECT_EQ(cloud.requestsTo("POST", "/gifs/").at(0).json(),
            rt::Value::dictOf({{"gif_url", cloud.server.url("/public/clip.gif")}}));

  // A failed upload asks for no share link.
  cloud.putStatus = [](const std::string&) { return 403; };
  std::optional<ns::Error> error;
  generateShareGIFURLWithLocalGIFURL(*client, "file://" + dir + "/clip.gif",
                                     [&](const std::optional<std::string>& u, const std::optional<ns::Error>& e) {
                                       ++calls;
                                       EXPECT_FALSE(u);
                                       error = e;
                                     });
  ASSERT_TRUE(runUntil([&] { return calls > 1; }));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 403);
  EXPECT_EQ(cloud.requestsTo("POST", "/gifs/").size(), 1u);
  ns::removeItem(dir);
}

}  // namespace
}  // namespace zelto

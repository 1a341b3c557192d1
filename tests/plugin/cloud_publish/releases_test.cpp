// Publishing a release of a project: thumbnails, then the model, with the
// assets alongside; one release request once all three have succeeded; the
// first failure ends the call.
#include "plugin/cloud/releases.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/foundation/digest.h"
#include "platform/foundation/file_manager.h"
#include "plugin/cloud/assets_package.h"
#include "plugin/foundation/temp_lib.h"
#include "plugin/model/app.h"
#include "tests/plugin/cloud_publish/fake_cloud.h"
#include "tests/plugin/cloud_publish/zip_reader.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;
using test::Answer;

constexpr const char* kProjectReleaseAnswer =
    R"({"id":"R1","project":"P1","short_id":"abc","web_url":"https://sites.test/preview/abc",)"
    R"("code_generation_id":"CG1","original_app":{"id":"APP1","slug":"my-site","name":"Site"}})";

// True when s finishes with suffix. The size check comes first so the subtraction below cannot
// wrap for a short string: "a.png" against ".model" returns false before any comparison.
bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Fixture shared by the release tests. It sets up a temp dir holding two asset files and one
// thumbnail, an app with two screens of which the second is the root, and fake-cloud routes for
// the registry lookup and for release creation.
class ReleaseTest : public test::PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    dir_ = test::makeTempDir("zelto-release");
    assets_ = dir_ + "/assets";
    // Only the md5 of "known" is listed in the registry served below, so new.png is the one asset
    // the package should carry.
    ns::writeFileAtomically(assets_ + "/known.png", std::string("known"));
    ns::writeFileAtomically(assets_ + "/new.png", std::string("new"));
    ns::writeFileAtomically(dir_ + "/home.png", std::string("thumb"));

    app_ = TDModel::create<TDModelApp>();
    app_->screens.clear();
    // Both screens point at the same thumbnail file. The second is marked isAppRoot afterwards,
    // which the first test expects to appear as homepage_slug "home" in the release body.
    for (const char* name : {"intro", "home"}) {
      auto screen = app_->createInstanceOfModelClass<TDModelScreen>();
      screen->variableID = name;
      screen->thumbLocalPath = dir_ + "/home.png";
      app_->screens.push_back(screen);
    }
    app_->screens[1]->isAppRoot = true;
    app_->sketchPluginVersion = "3.1";

    // The registry address is built per request from the fake server's own URL, so the follow-up
    // registry fetch is also served by the fake.
    cloud.on("GET", "/v2/rpc/projects/P1/generate_assets_registry_url", [this](const test::RecordedRequest&) {
      return Answer{200, "{\"assets_registry_url\":\"" + cloud.server.url("/registries/P1.json") + "\"}"};
    });
    // The registry is keyed by the md5 hex of the file contents, not by the file name.
    cloud.on("GET", "/registries/P1.json", Answer{200, "{\"" + ns::md5Hex(std::string_view("known")) + "\":{}}"});
    cloud.on("POST", "/v2/projects/P1/releases/", Answer{201, kProjectReleaseAnswer});
  }
  void TearDown() override {
    PublishTest::TearDown();
    // The temp dir goes after the base teardown; it holds the thumbnail and assets that uploads
    // read from.
    ns::removeItem(dir_);
  }

  // Runs one publish of project "P1". The completion counts its calls and keeps the last release
  // and error, so tests can assert it ran exactly once.
  void publish(const std::optional<std::string>& assetsPath, const std::optional<std::string>& projectName) {
    createReleaseForApp(*client, app_, assetsPath, 1, "P1", projectName,
                        [this](const rt::Value& release, const std::optional<ns::Error>& error) {
                          ++calls_;
                          release_ = release;
                          error_ = error;
                        });
  }
  // Every transfer finished and every completion run.
  void settle() {
    // The shared session is drained first so that late uploads finish; the run loop then runs the
    // completions they queued. In the other order, a completion posted after the loop went idle
    // would be missed.
    ASSERT_TRUE(ns::URLSession::shared().waitUntilIdle(10));
    ns::RunLoop::main().runUntilIdle();
  }
  // Returns the storage key of the first PUT whose path ends with suffix, with "/storage/"
  // stripped. An empty result means no such upload reached the fake.
  std::string storedName(const std::string& suffix) {
    for (const auto& r : cloud.requestsTo("PUT", "/storage/"))
      if (endsWith(r.path, suffix)) return r.path.substr(std::string("/storage/").size());
    return {};
  }
  // The count is cumulative over the fixture's life, so looping tests compare against a value
  // taken before each round.
  std::size_t releaseRequests() { return cloud.requestsTo("POST", "/v2/projects/P1/releases/").size(); }

  std::string dir_, assets_;
  std::shared_ptr<TDModelApp> app_;
  int calls_ = 0;
  rt::Value release_;
  std::optional<ns::Error> error_;
};

TEST_F(ReleaseTest, PublishesThumbnailsModelAndAssetsThenOneReleaseWithItsLinks) {
  test::UploadNotifications notes;
  publish(assets_, std::string("Home"));
  // The first completion is awaited, then settle() lets any late work run, so a second completion
  // would still be counted.
  ASSERT_TRUE(runUntil([&] { return calls_ > 0; }));
  settle();
  ASSERT_EQ(calls_, 1);
  ASSERT_FALSE(error_) << error_->localizedDescription();
  EXPECT_EQ(release_["id"], rt::Value("R1"));
  // With a project name given, every step carries the bracketed name as a prefix.
  EXPECT_EQ(notes.steps(), (std::vector<std::string>{"[Home] Uploading design...", "[Home] Wrapping up...",
                                                     "[Home] Upload finished"}));

  // The release names the uploaded files and the home screen.
  auto requests = cloud.requestsTo("POST", "/v2/projects/P1/releases/");
  ASSERT_EQ(requests.size(), 1u);
  rt::Value body = requests[0].json();
  // The model is stored with a ".model" suffix and the assets package with ".tmp".
  std::string model = storedName(".model"), package = storedName(".tmp");
  ASSERT_FALSE(model.empty());
  ASSERT_FALSE(package.empty());
  EXPECT_EQ(body, rt::Value::dictOf({{"model_file_name", model},
                                     {"assets_file_name", package},
                                     {"homepage_slug", "home"},
                                     {"sketch_plugin_version", "3.1"}}));
  EXPECT_EQ(requests[0].headers["Authorization"], "JWT tok");

  // The model went up after the thumbnails, carrying their addresses.
  std::string modelJSON = cloud.storedWithSuffix(".model");
  // The serialized model holds the thumbnail's public address, so the thumbnails were done before
  // the model was written.
  EXPECT_NE(modelJSON.find(cloud.server.url("/public/home.png")), std::string::npos);
  EXPECT_EQ(app_->screens[0]->thumbURLString, cloud.server.url("/public/home.png"));

  // The package holds what the registry lacks.
  std::string local = dir_ + "/package.zip";
  ns::writeFileAtomically(local, cloud.storedWithSuffix(".tmp"));
  // known.png is left out because its md5 is already in the registry. The package adds a
  // release-registry.json entry of its own.
  EXPECT_EQ(test::zipNames(local), (std::vector<std::string>{"new.png", "release-registry.json"}));

  // Temporary files are gone; the links are in the app.
  EXPECT_FALSE(fs::exists(tempLib() + "/" + model));
  EXPECT_FALSE(fs::exists(tempLib() + "/" + package));
  const auto& links = *app_->links;
  EXPECT_EQ(links.lastReleaseShortID, "abc");
  EXPECT_EQ(links.lastCodeStarlaneReleaseLink, "https://sites.test/preview/abc");
  EXPECT_EQ(links.lastCodeStarlaneSlugLink, "https://sites.test/my-site");
  EXPECT_EQ(links.lastCodeExportID, "CG1");
  EXPECT_TRUE(links.lastCodeExportLinkValid);
  // The app id is taken from original_app.id in the release answer.
  EXPECT_EQ(app_->appID, "APP1");
}

// Publishing with no assets path and no project name.
TEST_F(ReleaseTest, WithoutAssetsNothingIsZippedAndTheStepsHaveNoPrefix) {
  test::UploadNotifications notes;
  publish(std::nullopt, std::nullopt);
  ASSERT_TRUE(runUntil([&] { return calls_ > 0; }));
  settle();
  ASSERT_FALSE(error_);
  EXPECT_EQ(notes.steps(), (std::vector<std::string>{"Uploading design...", "Wrapping up...", "Upload finished"}));
  EXPECT_TRUE(storedName(".tmp").empty());
  // No registry RPC is made. The release body then lacks the assets_file_name key entirely, rather
  // than holding an empty value.
  EXPECT_TRUE(cloud.requestsTo("GET", "/v2/rpc/").empty());
  EXPECT_FALSE(cloud.requestsTo("POST", "/v2/projects/P1/releases/").at(0).json().contains("assets_file_name"));
}

TEST_F(ReleaseTest, AnEmptyProjectNameStillGetsBrackets) {
  // Any present name is bracketed, even an empty one; only a missing name yields no prefix.
  EXPECT_EQ(uploadStepPrefix(std::string("")), "[] ");
  EXPECT_EQ(uploadStepPrefix(std::string("Home")), "[Home] ");
  EXPECT_EQ(uploadStepPrefix(std::nullopt), "");
}

TEST_F(ReleaseTest, AssetsFailingWhileTheModelIsSlowEndTheCallOnceWithNoRelease) {
  // The model upload is held so that the failing ".tmp" upload finishes first. The call must then
  // end at once with the 500, once, and with a null release.
  cloud.hold(".model");
  cloud.putStatus = [](const std::string& name) { return endsWith(name, ".tmp") ? 500 : 200; };
  publish(assets_, std::nullopt);
  ASSERT_TRUE(runUntil([&] { return calls_ > 0; }));
  EXPECT_EQ(calls_, 1);
  ASSERT_TRUE(error_);
  EXPECT_EQ(error_->code, 500);
  EXPECT_TRUE(release_.isNull());

  // The model upload was still running; it ends, its file goes, and that is all.
  ASSERT_TRUE(runUntil([&] { return cloud.heldCount() == 1; }));
  // The path is taken before the held upload is released, so its removal can be observed
  // afterwards.
  std::string model = tempLib() + "/" + storedName(".model");
  cloud.release(".model");
  ASSERT_TRUE(runUntil([&] { return !fs::exists(model); }));
  settle();
  // The late model success brings neither a second completion nor a release request.
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(releaseRequests(), 0u);
}

TEST_F(ReleaseTest, ModelAndAssetsFinishingTogetherMakeExactlyOneRelease) {
  // Three rounds of releasing both held uploads together, to check that exactly one release
  // request results each time.
  for (int round = 0; round < 3; ++round) {
    calls_ = 0;
    // Thumbnail addresses are cleared so each round uploads the thumbnails again; screens that
    // already have an address are skipped.
    for (auto& screen : app_->screens) screen->thumbURLString.reset();
    std::size_t before = releaseRequests();
    cloud.hold(".model");
    cloud.hold(".tmp");
    publish(assets_, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return cloud.heldCount() == 2; }));
    cloud.releaseAll();
    ASSERT_TRUE(runUntil([&] { return calls_ > 0; }));
    settle();
    EXPECT_EQ(calls_, 1);
    EXPECT_FALSE(error_);
    EXPECT_EQ(releaseRequests(), before + 1);
  }
}

TEST_F(ReleaseTest, AFailedThumbnailStopsTheModelButNotTheAssets) {
  // Every ".png" PUT gets 403, which the signed upload reports as "Invalid signature".
  cloud.putStatus = [](const std::string& name) { return endsWith(name, ".png") ? 403 : 200; };
  publish(assets_, std::nullopt);
  ASSERT_TRUE(runUntil([&] { return calls_ > 0; }));
  ASSERT_TRUE(error_);
  EXPECT_EQ(error_->userInfo["message"], rt::Value("Invalid signature"));
  // The assets upload is not stopped by the thumbnail failure. It lands after the completion has
  // already run, and its temp file is still removed.
  ASSERT_TRUE(runUntil([&] { return !storedName(".tmp").empty(); }));
  settle();
  EXPECT_EQ(calls_, 1);
  // The model is never uploaded, because it waits for the thumbnails.
  EXPECT_TRUE(storedName(".model").empty());
  EXPECT_EQ(releaseRequests(), 0u);
  EXPECT_FALSE(fs::exists(tempLib() + "/" + storedName(".tmp")));
}

TEST_F(ReleaseTest, ReleaseAnswers) {
  struct Case {
    Answer answer;
    std::optional<long> errorCode;
  } cases[] = {
      {{201, R"({"id":"R2","short_id":"s2"})"}, std::nullopt},  // no code id, no web address
      {{500, R"({"error":"Release failed"})"}, -1011},          // the client's error, unmapped
  };
  for (const auto& c : cases) {
    calls_ = 0;
    // Stale values are set first, to show which of them an answer overwrites.
    app_->links->lastCodeExportID = "old";
    app_->links->lastCodeExportLinkValid = false;
    // Each case replaces the answer served on the release route.
    cloud.on("POST", "/v2/projects/P1/releases/", c.answer);
    publish(std::nullopt, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return calls_ > 0; }));
    settle();
    EXPECT_EQ(calls_, 1);
    // A 500 on the release request is reported as -1011, "Bad Server Response", rather than as
    // 500. The old export id is kept.
    if (c.errorCode) {
      ASSERT_TRUE(error_);
      EXPECT_EQ(error_->code, *c.errorCode);
      EXPECT_EQ(error_->localizedDescription(), "Bad Server Response");
      EXPECT_EQ(app_->links->lastCodeExportID, "old");
      continue;
    }
    EXPECT_FALSE(error_);
    EXPECT_EQ(app_->links->lastReleaseShortID, "s2");
    // A success without code_generation_id clears lastCodeExportID rather than keeping "old", yet
    // the link is still marked valid.
    EXPECT_FALSE(app_->links->lastCodeExportID);
    EXPECT_FALSE(app_->links->lastCodeStarlaneReleaseLink);
    EXPECT_TRUE(app_->links->lastCodeExportLinkValid);
    EXPECT_EQ(release_["id"], rt::Value("R2"));
  }
}

// A success status with a body that is no release used to be reported as
// success: "Upload finished", and every link marked valid while empty.
TEST_F(ReleaseTest, ASuccessWhoseBodyIsNoReleaseIsABadServerResponseAndMarksNothing) {
  // Success statuses whose bodies are no usable release: arrays, objects missing id or short_id,
  // an empty short_id, a null id, a non-object original_app, and scalar JSON.
  const Answer unusable[] = {
      {201, R"([])"},
      {201, R"([{"id":"R2","short_id":"s2"}])"},
      {201, R"({})"},
      {201, R"({"ok":true})"},
      {201, R"({"id":"R2"})"},
      {201, R"({"short_id":"s2"})"},
      {201, R"({"id":"R2","short_id":""})"},
      {201, R"({"id":null,"short_id":"s2"})"},
      {201, R"({"id":"R2","short_id":"s2","original_app":["APP1"]})"},
      {200, R"("fragment")"},
      {200, R"(42)"},
  };
  // App fields that a failed release must leave untouched.
  app_->slug = "kept-slug";
  app_->sketchPageID = "PAGE";
  for (const auto& answer : unusable) {
    SCOPED_TRACE(answer.body);
    calls_ = 0;
    // Links are reset to known old values each round so that any write by the failed release would
    // show.
    app_->links->lastReleaseShortID = "old";
    app_->links->lastCodeExportID = "old";
    app_->links->lastCodeStarlaneReleaseLink = "https://old";
    app_->links->lastCodeExportLinkValid = false;
    test::UploadNotifications notes;
    cloud.on("POST", "/v2/projects/P1/releases/", answer);
    publish(std::nullopt, std::string("Home"));
    ASSERT_TRUE(runUntil([&] { return calls_ > 0; }));
    settle();
    EXPECT_EQ(calls_, 1);
    ASSERT_TRUE(error_);
    EXPECT_EQ(error_->domain, ns::kURLErrorDomain);
    EXPECT_EQ(error_->code, -1011);
    EXPECT_EQ(error_->localizedDescription(), "Bad Server Response");
    EXPECT_TRUE(release_.isNull());
    auto steps = notes.steps();
    // A failed release never posts the "Upload finished" step.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "[Home] Upload finished"), 0);
    EXPECT_FALSE(app_->links->lastCodeExportLinkValid);
    EXPECT_EQ(app_->links->lastReleaseShortID, "old");
    EXPECT_EQ(app_->links->lastCodeExportID, "old");
    EXPECT_EQ(app_->links->lastCodeStarlaneReleaseLink, "https://old");
    EXPECT_EQ(app_->slug, "kept-slug");
    EXPECT_EQ(app_->sketchPageID, "PAGE");
  }
}

// The server's app record in a release carries nulls; they wipe nothing.
TEST_F(ReleaseTest, NullsInTheReleasesAppRecordKeepWhatTheAppHolds) {
  // Values that the null fields in original_app must not overwrite. The slug is not null in the
  // answer, so it alone is replaced.
  app_->sketchPageID = "PAGE";
  app_->appServerLastUpdate = 1551675967.0;
  app_->domain = "shop.example";
  cloud.on("POST", "/v2/projects/P1/releases/",
           Answer{201, R"({"id":"R3","short_id":"s3","web_url":null,"code_generation_id":null,)"
                       R"("original_app":{"id":"APP1","slug":"site","sketch_page_id":null,"updated_at":null,)"
                       R"("domain":null,"name":null}})"});
  publish(std::nullopt, std::nullopt);
  ASSERT_TRUE(runUntil([&] { return calls_ > 0; }));
  settle();
  ASSERT_FALSE(error_) << error_->localizedDescription();
  EXPECT_EQ(app_->sketchPageID, "PAGE");
  EXPECT_EQ(app_->appServerLastUpdate, 1551675967.0);
  EXPECT_EQ(app_->domain, "shop.example");
  EXPECT_EQ(app_->slug, "site");
  EXPECT_EQ(app_->links->lastReleaseShortID, "s3");
  // The slug link is built even though web_url is null, so its address does not come from web_url.
  EXPECT_EQ(app_->links->lastCodeStarlaneSlugLink, "https://sites.test/site");
  EXPECT_TRUE(app_->links->lastCodeExportLinkValid);
}

TEST_F(ReleaseTest, TheModelFileIsTheUsersAlone) {
  // With umask 0, the mode on disk is exactly what the writer asks for, so a permissive default
  // would show. The old mask is restored right after.
  mode_t saved = ::umask(0);
  std::string path = writeModelFile(*app_);
  ::umask(saved);
  struct stat st {};
  // lstat does not follow links, so only a regular file passes the mode check.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(tempLib()));
  ns::removeItem(path);
}

}  // namespace
}  // namespace zelto

// Publishing against the local cloud server over real sockets: project,
// registry, zip, signed uploads, release, sync; and the share road with a
// record the server no longer knows.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/digest.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/keychain.h"
#include "platform/foundation/run_loop.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/first_generation.h"
#include "plugin/cloud/projects.h"
#include "plugin/cloud/releases.h"
#include "plugin/model/app.h"
#include "plugin/model/decoder.h"
#include "tests/plugin/cloud_publish/zip_reader.h"
#include "tests/support/cloud_server.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;

// The fixture runs against a local cloud server over sockets. Each test signs up a user, uses its
// token, and builds a two-screen page with an assets folder.
class LocalCloudPublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TDModel::setMapping(TDModelDecoder::sharedInstance());
    dir_ = test::makeTempDir("zelto-e2e");
    // The keychain store is placed inside the temporary folder that TearDown removes.
    ns::Keychain::setStoreFolder(dir_ + "/keychain");
    client_ = std::make_shared<TPAPIClient>();
    client_->setAccessToken(cloud_.signUp("designer@example.test"));

    // An exported page: two screens with thumbnails, an assets library with
    // a logo in two folders and a font.
    app_ = TDModel::create<TDModelApp>();
    // The created app may start with screens; they are cleared so exactly "home" and "pricing"
    // remain, each with a thumbnail file on disk.
    app_->screens.clear();
    for (const char* name : {"home", "pricing"}) {
      auto screen = app_->createInstanceOfModelClass<TDModelScreen>();
      screen->variableID = name;
      screen->thumbLocalPath = dir_ + "/" + name + ".png";
      ns::writeFileAtomically(*screen->thumbLocalPath, std::string("thumbnail of ") + name);
      app_->screens.push_back(screen);
    }
    app_->screens[0]->isAppRoot = true;
    app_->name = "Landing";
    app_->sketchPageID = "PAGE-1";
    assets_ = dir_ + "/assets";
    // The same file name sits in two folders, so the package must keep the folder paths to hold
    // both; the font is what the first test pre-registers.
    ns::writeFileAtomically(assets_ + "/light/logo.png", std::string("light logo"));
    ns::writeFileAtomically(assets_ + "/dark/logo.png", std::string("dark logo"));
    ns::writeFileAtomically(assets_ + "/fonts/Inter.ttf", std::string("font bytes"));
  }
  void TearDown() override {
    // Pending requests and callbacks finish before the folder they may read is removed.
    ns::URLSession::shared().waitUntilIdle(10);
    ns::RunLoop::main().runUntilIdle();
    ns::removeItem(dir_);
  }

  // Each wait gives up after 20 seconds and returns whether done became true.
  bool runUntil(const std::function<bool()>& done) { return ns::RunLoop::main().runUntil(done, 20); }

  rt::Value createProject(const std::string& name) {
    rt::Value project;
    bool done = false;
    createProjectWithName(*client_, name, std::nullopt, [&](const rt::Value& p, const std::optional<ns::Error>& e) {
      EXPECT_FALSE(e) << e->localizedDescription();
      project = p;
      done = true;
    });
    EXPECT_TRUE(runUntil([&] { return done; }));
    return project;
  }

  // This publishes with the fixture's assets folder and platform 1. It waits for the completion
  // and for the session and run loop to settle, then expects exactly one completion.
  rt::Value publish(const std::string& projectId, const std::string& projectName) {
    rt::Value release;
    int calls = 0;
    createReleaseForApp(*client_, app_, assets_, 1, projectId, projectName,
                        [&](const rt::Value& r, const std::optional<ns::Error>& e) {
                          ++calls;
                          EXPECT_FALSE(e) << e->localizedDescription();
                          release = r;
                        });
    EXPECT_TRUE(runUntil([&] { return calls > 0; }));
    ns::URLSession::shared().waitUntilIdle(10);
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 1);
    return release;
  }

  // The package the server stored for a release, as entry name -> contents.
  std::map<std::string, std::string> storedPackage(const std::string& name) {
    // A name the server never stored gives an empty map. Otherwise the bytes are written to a
    // local .zip and read back entry by entry.
    auto bytes = cloud_->uploadedFile(name);
    if (!bytes) return {};
    std::string local = dir_ + "/" + name + ".zip";
    ns::writeFileAtomically(local, *bytes);
    return test::zipContents(local);
  }

  // This scans every upload-URL request in order and keeps the last file name with the given
  // suffix, so after a second publish it names that publish's file; it returns empty if none
  // matched.
  std::string lastFileName(const std::string& suffix) {
    std::string name;
    for (const auto& r : cloud_->requests())
      if (r.method == "POST" && r.path == "/generate_upload_url") {
        auto body = ns::parseJSON(r.body).value_or(rt::Value());
        if (body["filename"].string().ends_with(suffix)) name = body["filename"].string();
      }
    return name;
  }

  test::LocalCloud cloud_;
  std::string dir_, assets_;
  std::shared_ptr<TPAPIClient> client_;
  std::shared_ptr<TDModelApp> app_;
};

TEST_F(LocalCloudPublishTest, PublishesAPageAsAReleaseOfItsProjectAndMakesItLive) {
  rt::Value project = createProject("Landing");
  std::string projectId = project["id"].string();
  ASSERT_FALSE(projectId.empty());
  // The cloud already holds the font.
  cloud_->addRegistryEntry(projectId, ns::md5Hex(std::string_view("font bytes")), "fonts/Inter.ttf");

  // Before this publish, the font's MD5 is registered under the project, so the server already
  // knows that file.
  rt::Value release = publish(projectId, "Landing");
  ASSERT_TRUE(release.isDictionary());
  EXPECT_EQ(release["project"], rt::Value(projectId));
  EXPECT_TRUE(release["short_id"].isString());
  EXPECT_EQ(app_->links->lastReleaseShortID, release["short_id"].string());
  EXPECT_TRUE(app_->links->lastCodeExportLinkValid);
  EXPECT_TRUE(app_->appID.has_value());

  // The package: both logos under their folders, the font left out.
  auto package = storedPackage(lastFileName(".tmp"));
  // There are three entries: the two logos under their folder paths and release-registry.json. The
  // font, known by its MD5, is listed with in_zip false and not packed.
  EXPECT_EQ(package.size(), 3u);
  EXPECT_EQ(package["light/logo.png"], "light logo");
  EXPECT_EQ(package["dark/logo.png"], "dark logo");
  rt::Value registry = ns::parseJSON(package["release-registry.json"]).value_or(rt::Value());
  EXPECT_EQ(registry[ns::md5Hex(std::string_view("font bytes"))]["in_zip"], rt::Value(false));
  EXPECT_EQ(registry[ns::md5Hex(std::string_view("dark logo"))]["in_zip"], rt::Value(true));

  // The stored model carries the thumbnails' addresses.
  auto model = cloud_->uploadedFile(lastFileName(".model"));
  ASSERT_TRUE(model);
  ASSERT_TRUE(app_->screens[0]->thumbURLString);
  // The uploaded model holds the thumbnail URL set on the first screen, so thumbnails were
  // uploaded before the model.
  EXPECT_NE(model->find(*app_->screens[0]->thumbURLString), std::string::npos);

  // A second release finds every file known and packs none of them.
  publish(projectId, "Landing");
  auto second = storedPackage(lastFileName(".tmp"));
  EXPECT_EQ(second.size(), 1u);
  EXPECT_TRUE(second.count("release-registry.json"));

  // Sync makes the release live.
  rt::Value synced;
  bool done = false;
  // Syncing the first release answers with its project, whose id is checked below.
  syncRelease(*client_, release, [&](const rt::Value& p, const std::optional<ns::Error>& e) {
    EXPECT_FALSE(e) << e->localizedDescription();
    synced = p;
    done = true;
  });
  ASSERT_TRUE(runUntil([&] { return done; }));
  EXPECT_EQ(synced["id"], rt::Value(projectId));
}

TEST_F(LocalCloudPublishTest, ShareLinkRecreatesARecordTheServerForgot) {
  // The app starts with an id the server has no record of.
  app_->appID = "00000000-0000-0000-0000-000000000000";
  int calls = 0;
  std::optional<std::string> link;
  generateShareableLinkForApp(*client_, app_, assets_, false, 1,
                              [&](const std::optional<std::string>& l, const rt::Value&, const rt::Value&,
                                  const std::optional<ns::Error>& e) {
                                ++calls;
                                EXPECT_FALSE(e) << e->localizedDescription();
                                link = l;
                              });
  ASSERT_TRUE(runUntil([&] { return calls > 0; }));
  // The update of the old record must have been tried before a new record replaced it.
  bool triedOldRecord = false;
  for (const auto& r : cloud_->requests())
    triedOldRecord = triedOldRecord || (r.method == "PUT" && r.path == "/apps/00000000-0000-0000-0000-000000000000");
  EXPECT_TRUE(triedOldRecord);
  ASSERT_TRUE(app_->appID);
  EXPECT_NE(*app_->appID, "00000000-0000-0000-0000-000000000000");
  ASSERT_TRUE(link);
  // The share link is the server's base URL plus "/r/" and the release short id that was stored on
  // the app.
  EXPECT_EQ(*link, cloud_.baseURL() + "/r/" + *app_->links->lastReleaseShortID);
}

}  // namespace
}  // namespace zelto

// Signed uploads: the upload address, the PUT and its outcomes, progress
// and quiet uploads, and the thumbnails of an app.
#include "plugin/cloud/signed_upload.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "plugin/model/app.h"
#include "tests/plugin/cloud_publish/fake_cloud.h"

namespace zelto {
namespace {

using test::Answer;

// Records how often an upload completion ran and its last arguments. The returned lambda captures
// this, so the Outcome must outlive the upload it is handed to.
struct Outcome {
  int calls = 0;
  std::optional<std::string> url;
  std::optional<ns::Error> error;
  UploadCompletion completion() {
    return [this](const std::optional<std::string>& u, const std::optional<ns::Error>& e) {
      ++calls;
      url = u;
      error = e;
    };
  }
};

rt::Value::Bytes bytesOf(const std::string& text) { return rt::Value::Bytes(text.begin(), text.end()); }

// Adds nothing to the shared fake-cloud fixture.
class SignedUploadTest : public test::PublishTest {};

TEST_F(SignedUploadTest, DataGoesToTheSignedAddressWithOnlyItsContentType) {
  Outcome outcome;
  // An upload with data and no path: the address request names the file "file.data" with content
  // type "text/plain" and is_public false.
  uploadToS3WithFilePath(*client, std::nullopt, bytesOf("hello"), outcome.completion());
  ASSERT_TRUE(runUntil([&] { return outcome.calls > 0; }));
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.error);
  // The result is the public address the fake reports for the stored file.
  EXPECT_EQ(outcome.url, cloud.server.url("/public/file.data"));

  auto address = cloud.requestsTo("POST", "/generate_upload_url");
  ASSERT_EQ(address.size(), 1u);
  EXPECT_EQ(address[0].json(),
            rt::Value::dictOf({{"filename", "file.data"}, {"is_public", false}, {"content_type", "text/plain"}}));
  EXPECT_EQ(address[0].headers["Authorization"], "JWT tok");  // the client's headers as they stand

  auto puts = cloud.requestsTo("PUT", "/storage/");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].body, "hello");
  // The PUT carries the signing query of the signed address unchanged.
  EXPECT_EQ(puts[0].query, "sig=abc");
  EXPECT_EQ(puts[0].headers["Content-Type"], "text/plain");
  // The client's own headers are not forwarded to the signed address; only Content-Type is set.
  EXPECT_EQ(puts[0].headers.count("Authorization"), 0u);
  EXPECT_EQ(puts[0].headers.count("X-Client-Id"), 0u);
}

TEST_F(SignedUploadTest, AFileIsNamedAfterItselfAndWithoutPublicAddressTheSignedOneIsTheResult) {
  // With no public address in the fake's answer, the completion gets the signed address itself,
  // query included.
  cloud.withPublicURL = false;
  std::string dir = test::makeTempDir("zelto-upload");
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/shot.png", std::string("png bytes")));
  Outcome outcome;
  // The extra true argument shows up as is_public true in the address request.
  uploadToS3WithFilePath(*client, dir + "/shot.png", std::nullopt, true, outcome.completion());
  ASSERT_TRUE(runUntil([&] { return outcome.calls > 0; }));
  EXPECT_EQ(outcome.url, cloud.server.url("/storage/shot.png?sig=abc"));
  EXPECT_EQ(cloud.requestsTo("POST", "/generate_upload_url")[0].json()["is_public"], rt::Value(true));
  // A file upload is stored under the file's own name.
  EXPECT_EQ(cloud.stored["shot.png"], "png bytes");
  ns::removeItem(dir);
}

// Three ways of having no bytes: empty data, neither data nor path, and an unreadable path. Each
// fails with code 407, "Data is empty", before anything is sent.
TEST_F(SignedUploadTest, NoBytesIsRefusedAtOnceAndNothingIsSent) {
  struct Case {
    std::optional<std::string> path;
    std::optional<rt::Value::Bytes> data;
  } cases[] = {{std::nullopt, rt::Value::Bytes{}}, {std::nullopt, std::nullopt}, {"/nonexistent/file.png", std::nullopt}};
  for (const auto& c : cases) {
    Outcome outcome;
    uploadToS3WithFilePath(*client, c.path, c.data, outcome.completion());
    ASSERT_EQ(outcome.calls, 1);  // during the call
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, "com.zeltoapp");
    EXPECT_EQ(outcome.error->code, 407);
    EXPECT_EQ(outcome.error->userInfo["message"], rt::Value("Data is empty"));
  }
  // Checked after all cases, so none of them reached the fake.
  EXPECT_TRUE(cloud.requests().empty());
}

// Only 2xx statuses count as stored. 403 gets its own message, and other statuses, 302 included,
// get a generic message naming the status.
TEST_F(SignedUploadTest, OnlyA2xxAnswerToThePutStoresTheFile) {
  struct Case {
    int status;
    std::optional<long> code;  // none: success
    const char* message;
  } cases[] = {
      {200, std::nullopt, nullptr},
      {201, std::nullopt, nullptr},
      {204, std::nullopt, nullptr},
      {403, 403, "Invalid signature"},
      {500, 500, "Upload failed with status 500"},
      {404, 404, "Upload failed with status 404"},
      {302, 302, "Upload failed with status 302"},
  };
  for (const auto& c : cases) {
    // Capturing c by reference holds because runUntil waits for this case's completion before the
    // loop moves on.
    cloud.putStatus = [&](const std::string&) { return c.status; };
    Outcome outcome;
    uploadToS3WithFilePath(*client, std::nullopt, bytesOf("x"), outcome.completion());
    ASSERT_TRUE(runUntil([&] { return outcome.calls > 0; })) << c.status;
    if (!c.code) {
      EXPECT_FALSE(outcome.error) << c.status;
      EXPECT_TRUE(outcome.url) << c.status;
      continue;
    }
    EXPECT_FALSE(outcome.url) << c.status;
    ASSERT_TRUE(outcome.error) << c.status;
    EXPECT_EQ(outcome.error->domain, "com.zeltoapp");
    EXPECT_EQ(outcome.error->code, *c.code);
    EXPECT_EQ(outcome.error->userInfo["message"], rt::Value(c.message));
  }
}

TEST_F(SignedUploadTest, TransportAndAddressFailuresReachTheCompletion) {
  // Nobody listens at the signed address.
  Outcome transport;
  // A direct upload to a signed address on a closed port fails in the URL error domain, not in
  // "com.zeltoapp".
  uploadToS3WithData(*client, bytesOf("x"), "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/s?sig=1",
                     std::nullopt, "x.bin", false, transport.completion());
  ASSERT_TRUE(runUntil([&] { return transport.calls > 0; }));
  ASSERT_TRUE(transport.error);
  EXPECT_EQ(transport.error->domain, ns::kURLErrorDomain);

  // The server refuses to sign.
  cloud.uploadURLAnswer = Answer{401, "{\"error\":\"Unauthorized\"}"};
  Outcome refused;
  uploadToS3WithFilePath(*client, std::nullopt, bytesOf("x"), refused.completion());
  ASSERT_TRUE(runUntil([&] { return refused.calls > 0; }));
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code, 401);
  EXPECT_TRUE(cloud.requestsTo("PUT", "/storage/").empty());
}

TEST_F(SignedUploadTest, AnAddressAnswerWithoutASignedAddressIsABadServerResponse) {
  // Each body lacks a string signed_url, so a 201 is still turned into -1011 and the PUT is never
  // attempted.
  for (const char* body : {R"({})", R"({"signed_url":null})", R"({"signed_url":7})", R"([])"}) {
    SCOPED_TRACE(body);
    cloud.uploadURLAnswer = Answer{201, body};
    Outcome outcome;
    uploadToS3WithFilePath(*client, std::nullopt, bytesOf("x"), outcome.completion());
    ASSERT_TRUE(runUntil([&] { return outcome.calls > 0; }));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, -1011);
    EXPECT_FALSE(outcome.url);
  }
  EXPECT_TRUE(cloud.requestsTo("PUT", "/storage/").empty());
}

TEST_F(SignedUploadTest, AQuietUploadPostsNoProgressWhileALoudOneDoesAndNeitherLeavesState) {
  test::UploadNotifications notes;
  rt::Value::Bytes big(256 * 1024, 'a');
  Outcome quiet, loud;
  // The last flag makes the upload quiet; a quiet upload alone yields no progress at all.
  uploadToS3WithFilePath(*client, std::nullopt, big, false, true, quiet.completion());
  ASSERT_TRUE(runUntil([&] { return quiet.calls > 0; }));
  EXPECT_TRUE(notes.progress().empty());

  // A loud and a quiet upload run together, so the progress recorded must come from the loud one
  // only.
  uploadToS3WithFilePath(*client, std::nullopt, big, false, false, loud.completion());
  uploadToS3WithFilePath(*client, std::nullopt, big, false, true, quiet.completion());
  ASSERT_TRUE(runUntil([&] { return loud.calls > 0 && quiet.calls > 1; }));
  auto progress = notes.progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_DOUBLE_EQ(progress.back(), 100.0);
  for (double p : progress) {
    EXPECT_GE(p, 0.0);
    EXPECT_LE(p, 100.0);
  }
  // Only the loud upload reported: its percentages climb once to 100.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_TRUE(notes.steps().empty());
  // Both uploads drop their entries in the client's progress config once they are done.
  EXPECT_EQ(client->tasksProgressConfig().size(), 0u);
}

TEST_F(SignedUploadTest, ProgressIsAPercentageUnlessTheUploadIsQuiet) {
  test::UploadNotifications notes;
  // Only the task named "quiet" is flagged, so its sent-bytes callback is ignored.
  client->setTasksProgressConfigValue("quiet", true);
  didSendBodyData(*client, "quiet", 50, 100);
  // 25 of 200 bytes gives 25 / 200 × 100 = 12.5 percent.
  didSendBodyData(*client, "loud", 25, 200);
  EXPECT_EQ(notes.progress(), (std::vector<double>{12.5}));
  // Steps are posted as given, with no prefix added here.
  postUploadStep("Uploading design...");
  EXPECT_EQ(notes.steps(), (std::vector<std::string>{"Uploading design..."}));
}

// ---- thumbnails ----

class ThumbnailUploadTest : public test::PublishTest {
 protected:
  // Three screens, each with its own thumbnail file, plus a component nested in the second screen;
  // uploads must reach nested views too.
  void SetUp() override {
    PublishTest::SetUp();
    dir_ = test::makeTempDir("zelto-thumbs");
    app_ = TDModel::create<TDModelApp>();
    app_->screens.clear();
    for (const char* name : {"home", "about", "contact"}) {
      auto screen = app_->createInstanceOfModelClass<TDModelScreen>();
      screen->variableID = name;
      screen->thumbLocalPath = thumb(std::string(name) + ".png");
      app_->screens.push_back(screen);
    }
    // A component nested in the second screen.
    component_ = app_->createInstanceOfModelClass<TDModelView>();
    component_->timelineType = "component";
    component_->thumbLocalPath = thumb("component.png");
    app_->screens[1]->subviews.push_back(component_);
  }
  void TearDown() override {
    PublishTest::TearDown();
    ns::removeItem(dir_);
  }
  // Writes "image of <name>" as the file contents and returns its path.
  std::string thumb(const std::string& name) {
    std::string path = dir_ + "/" + name;
    ns::writeFileAtomically(path, "image of " + name);
    return path;
  }

  std::string dir_;
  std::shared_ptr<TDModelApp> app_;
  TDModelViewPtr component_;
};

TEST_F(ThumbnailUploadTest, UploadsScreensAndNestedComponentsPublicAndQuiet) {
  test::UploadNotifications notes;
  // A screen that already has an address is skipped, so only three addresses are asked for.
  app_->screens[2]->thumbURLString = "https://already/there.png";
  int calls = 0;
  std::optional<ns::Error> error;
  uploadThumbsForApp(*client, app_, [&](const std::optional<ns::Error>& e) {
    ++calls;
    error = e;
  });
  ASSERT_TRUE(runUntil([&] { return calls > 0; }));
  ns::URLSession::shared().waitUntilIdle(10);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(error);
  EXPECT_EQ(app_->screens[0]->thumbURLString, cloud.server.url("/public/home.png"));
  EXPECT_EQ(app_->screens[1]->thumbURLString, cloud.server.url("/public/about.png"));
  EXPECT_EQ(app_->screens[2]->thumbURLString, "https://already/there.png");
  EXPECT_EQ(component_->thumbURLString, cloud.server.url("/public/component.png"));
  auto asked = cloud.requestsTo("POST", "/generate_upload_url");
  ASSERT_EQ(asked.size(), 3u);
  for (const auto& r : asked) EXPECT_EQ(r.json()["is_public"], rt::Value(true));
  // Thumbnail uploads are quiet, so no progress is posted.
  EXPECT_TRUE(notes.progress().empty());
}

TEST_F(ThumbnailUploadTest, TheFirstFailureIsReportedEvenWhenTheLastToFinishSucceeds) {
  // Only home.png fails; the other three are held at the fake until after the failure has been
  // handled.
  cloud.putStatus = [](const std::string& name) { return name == "home.png" ? 500 : 200; };
  // The failing upload ends first; the others are held until after it.
  cloud.hold("about.png");
  cloud.hold("contact.png");
  cloud.hold("component.png");
  int calls = 0;
  std::optional<ns::Error> error;
  uploadThumbsForApp(*client, app_, [&](const std::optional<ns::Error>& e) {
    ++calls;
    error = e;
  });
  // Quiet uploads keep a flag until their completion has run: three flags
  // left with three uploads held means the failure has been handed in.
  ASSERT_TRUE(runUntil([&] {
    return cloud.heldCount() == 3 && cloud.requestsTo("PUT", "/storage/home.png").size() == 1 &&
           client->tasksProgressConfig().size() == 3;
  }));
  // The failure alone does not end the call; the completion waits for the held uploads.
  EXPECT_EQ(calls, 0);
  cloud.releaseAll();
  ASSERT_TRUE(runUntil([&] { return calls > 0; }));
  ns::URLSession::shared().waitUntilIdle(10);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 500);
  EXPECT_FALSE(app_->screens[0]->thumbURLString);  // tried again next time
  // Uploads that succeed still record their addresses despite the earlier failure.
  EXPECT_TRUE(app_->screens[1]->thumbURLString);
  EXPECT_TRUE(component_->thumbURLString);
}

// All screens already have addresses and the component has no local file. The completion then runs
// during the call, with no error; an empty screen list behaves the same way.
TEST_F(ThumbnailUploadTest, NothingToUploadCompletesDuringTheCall) {
  for (auto& screen : app_->screens) screen->thumbURLString = "https://x/y.png";
  component_->thumbLocalPath.reset();
  int calls = 0;
  uploadThumbsForApp(*client, app_, [&](const std::optional<ns::Error>& e) {
    ++calls;
    EXPECT_FALSE(e);
  });
  EXPECT_EQ(calls, 1);
  app_->screens.clear();
  uploadThumbsForApp(*client, app_, [&](const std::optional<ns::Error>&) { ++calls; });
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(cloud.requests().empty());
}

}  // namespace
}  // namespace zelto

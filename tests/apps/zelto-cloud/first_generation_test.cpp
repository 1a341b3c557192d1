// First-generation app records and releases, code packages, GIF links and
// the preview page, against the running server.
#include <gtest/gtest.h>

#include "tests/apps/zelto-cloud/cloud_api.h"

namespace zelto::test {
namespace {

TEST(CloudApps, AppRecordReleaseAndCodePackage) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  // The model must be stored before the app that names it is created.
  api.upload(token, "FIRST.model", "{\"screens\":[]}");
  Answer created = api.post("/apps/",
                            {{"version", "1.0"},
                             {"name", "Card"},
                             {"model_file_name", "FIRST.model"},
                             {"is_mirroring", false},
                             {"sketch_page_id", "PAGE-1"},
                             {"is_private", true}},
                            token);
  ASSERT_EQ(created.status, 201) << created.raw;
  std::string app = created.body["id"];
  EXPECT_EQ(created.body["name"], "Card");
  EXPECT_EQ(created.body["is_private"], true);
  // The slug is made from the name: "Card" becomes "card".
  EXPECT_EQ(created.body["slug"], "card");

  api.upload(token, "SECOND.model", "{\"screens\":[1]}");
  // The update switches the app to a newly uploaded model file.
  Answer updated = api.put("/apps/" + app, {{"version", "1.1"}, {"model_file_name", "SECOND.model"}}, token);
  ASSERT_EQ(updated.status, 200) << updated.raw;
  EXPECT_EQ(updated.body["version"], "1.1");

  Answer release = api.post("/releases/",
                            {{"original_app", {{"id", app}}},
                             {"homepage_var_id", "home"},
                             {"enable_code_generation", true},
                             {"platform", 1}},
                            token);
  ASSERT_EQ(release.status, 201) << release.raw;
  std::string shortId = release.body["short_id"];
  EXPECT_EQ(release.body["original_app"]["id"], app);
  // The first release of the app is version 1, and the app records its short id.
  EXPECT_EQ(release.body["original_app"]["latest_release_version"], 1);
  EXPECT_EQ(release.body["original_app"]["latest_release_short_id"], shortId);
  EXPECT_EQ(release.body["web_url"], cloud.url("/preview/" + shortId));
  // The release takes the model file named at the last update, not the one given at creation.
  EXPECT_EQ(release.body["model_file_name"], "SECOND.model");
  // The preview page needs no token and shows the app's name.
  Answer preview = api.get("/preview/" + shortId);
  EXPECT_EQ(preview.status, 200);
  EXPECT_NE(preview.raw.find("Card"), std::string::npos);

  // The app is private: its code is for its owner.
  Answer code = api.post("/public/generate_code/web", {{"code_generation_id", release.body["code_generation_id"]}}, token);
  ASSERT_EQ(code.status, 200) << code.raw;
  // The download URL is a full address on this server; send strips the base so the path reaches
  // the client.
  Answer package = api.get(code.body["download_url"]);
  EXPECT_EQ(package.status, 200);
  // "PK" is how a ZIP archive starts, so the package is an archive.
  EXPECT_EQ(package.raw.substr(0, 2), "PK");
  // An unknown id gets 404 even without a token.
  EXPECT_EQ(api.post("/public/generate_code/web", {{"code_generation_id", "nope"}}).status, 404);

  // The e-mail form: one HTML page naming the design and linking to it,
  // made once.
  const json codeId = {{"code_generation_id", release.body["code_generation_id"]}};
  Answer email = api.post("/public/generate_code/email", codeId, token);
  ASSERT_EQ(email.status, 200) << email.raw;
  // The e-mail form has a download address of its own.
  EXPECT_NE(email.body["download_url"], code.body["download_url"]);
  Answer page = api.get(email.body["download_url"]);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.raw.substr(0, 15), "<!doctype html>");
  EXPECT_NE(page.raw.find("<h1 style=\"margin:0 0 12px;font-size:24px\">Card</h1>"), std::string::npos);
  EXPECT_NE(page.raw.find("href=\"" + cloud.url("/preview/" + shortId) + "\""), std::string::npos);
  // A second request returns the same address, so the page is made once and reused.
  EXPECT_EQ(api.post("/public/generate_code/email", codeId, token).body["download_url"], email.body["download_url"]);
  EXPECT_EQ(api.post("/public/generate_code/email", {{"code_generation_id", "nope"}}).status, 404);

  Answer list = api.get("/apps/?page=0", token);
  ASSERT_EQ(list.body["results"].size(), 1u);
  EXPECT_EQ(list.body["results"][0]["id"], app);
  // The app's releases can be listed too, and the first shows the short id given above.
  EXPECT_EQ(api.get("/apps/" + app + "/releases/?page=0", token).body["results"][0]["short_id"], shortId);
}

TEST(CloudApps, StaleOrForeignAppsAre404) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string ann = cloud.signUp("ann@example.com");
  std::string bob = cloud.signUp("bob@example.com");
  api.upload(ann, "M.model", "{}");
  std::string app = api.post("/apps/", {{"name", "Card"}, {"model_file_name", "M.model"}}, ann).body["id"];
  EXPECT_EQ(api.put("/apps/no-such-app", {{"name", "x"}}, ann).status, 404);
  // Another account's update, release and delete all get 404, the same as for an app that does not
  // exist.
  EXPECT_EQ(api.put("/apps/" + app, {{"name", "x"}}, bob).status, 404);
  EXPECT_EQ(api.post("/releases/", {{"original_app", {{"id", app}}}}, bob).status, 404);
  EXPECT_EQ(api.del("/apps/" + app, bob).status, 404);
  // Only the owner's delete succeeds, after which the app is gone for the owner too.
  EXPECT_EQ(api.del("/apps/" + app, ann).status, 204);
  EXPECT_EQ(api.put("/apps/" + app, {{"name", "x"}}, ann).status, 404) << "deleted";
}

TEST(CloudApps, SiteEditsArriveAsAForm) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  api.upload(token, "M.model", "{}");
  std::string app = api.post("/apps/", {{"name", "Card"}, {"model_file_name", "M.model"}}, token).body["id"];
  std::string other = api.post("/apps/", {{"name", "Other"}, {"model_file_name", "M.model"}}, token).body["id"];
  // Form values are URL-decoded: "+" becomes a space and "%21" becomes "!", as the checks below
  // expect.
  Answer edited = api.send("PUT", "/apps/" + app, "name=New+name&is_private=true&slug=my-site&meta_title=Hi%21",
                           "application/x-www-form-urlencoded", token);
  ASSERT_EQ(edited.status, 200) << edited.raw;
  EXPECT_EQ(edited.body["name"], "New name");
  EXPECT_EQ(edited.body["is_private"], true);
  EXPECT_EQ(edited.body["slug"], "my-site");
  EXPECT_EQ(edited.body["meta_title"], "Hi!");
  // The slug is now held by the first app, so giving it to a second app fails.
  Answer taken = api.send("PUT", "/apps/" + other, "slug=my-site", "application/x-www-form-urlencoded", token);
  EXPECT_EQ(taken.status, 400);
  EXPECT_EQ(taken.error(), "This address is already taken");
}

TEST(CloudApps, ReleaseNeedsAnAppWithAModel) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  // A release with no original_app is refused.
  EXPECT_EQ(api.post("/releases/", {{"platform", 1}}, token).status, 400);
  std::string app = api.post("/apps/", {{"name", "Empty"}}, token).body["id"];
  // The app exists but was created without a model, so no release can be made from it.
  Answer noModel = api.post("/releases/", {{"original_app", {{"id", app}}}}, token);
  EXPECT_EQ(noModel.status, 400);
  EXPECT_EQ(noModel.error(), "The app has no model yet");
  // An app cannot name a model file that was never uploaded.
  EXPECT_EQ(api.post("/apps/", {{"name", "Card"}, {"model_file_name", "NOT-UPLOADED.model"}}, token).status, 400);
}

TEST(CloudApps, GIFLinksPointAtFilesStoredHere) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  // The GIF is uploaded as public so that the returned public URL can be shared.
  std::string gif = api.upload(token, "clip.gif", "GIF89a", /*isPublic=*/true);
  Answer shared = api.post("/gifs/", {{"gif_url", gif}}, token);
  ASSERT_EQ(shared.status, 201) << shared.raw;
  // The returned page link is fetched and must contain the GIF's address.
  Answer page = api.get(shared.body["url"]);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.raw.find(gif), std::string::npos);
  // A GIF URL on another host is refused.
  EXPECT_EQ(api.post("/gifs/", {{"gif_url", "https://elsewhere.invalid/x.gif"}}, token).status, 400);
}

}  // namespace
}  // namespace zelto::test

// The privacy of a shared component, addressed by its release's
// code-generation id, against the running server.
#include <gtest/gtest.h>

#include "tests/apps/zelto-cloud/cloud_api.h"

namespace zelto::test {
namespace {

// A component app of `token`'s account with one release; its code-generation id.
std::string cloudComponentRelease(CloudAPI& api, const std::string& token) {
  // The model is uploaded before the app is made, because creating an app that names a file not
  // yet uploaded answers 400 (see ReleaseNeedsAnAppWithAModel).
  api.upload(token, "COMPONENT.model", "{\"components\":[]}");
  // The app starts private, which the second test relies on when it checks that nothing changed.
  Answer app = api.post("/apps/", {{"name", "Card"}, {"model_file_name", "COMPONENT.model"}, {"is_private", true}}, token);
  EXPECT_EQ(app.status, 201) << app.raw;
  // The release names its app by id, nested under original_app.
  Answer release = api.post("/releases/", {{"original_app", {{"id", app.body["id"]}}}, {"platform", 1}}, token);
  EXPECT_EQ(release.status, 201) << release.raw;
  // The code-generation id is the key the components routes take in their path.
  return release.body["code_generation_id"];
}

TEST(CloudComponents, TheOwnerSwitchesAComponentsPrivacy) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  std::string id = cloudComponentRelease(api, token);
  // Starting from the private app, each PUT in false, true, false flips the flag, so no step
  // passes just because the value was already there.
  for (bool isPrivate : {false, true, false}) {
    Answer switched = api.put("/components/" + id, {{"is_private", isPrivate}}, token);
    ASSERT_EQ(switched.status, 200) << switched.raw;
    EXPECT_EQ(switched.body["is_private"], isPrivate);
    EXPECT_EQ(switched.body["code_generation_id"], id);
    // The account has one app, so the first result on page 0 is this component's app, and the
    // switch must show there too.
    EXPECT_EQ(api.get("/apps/?page=0", token).body["results"][0]["is_private"], isPrivate);
  }
  // Other fields of the app stay as they were.
  EXPECT_EQ(api.get("/apps/?page=0", token).body["results"][0]["name"], "Card");
}

TEST(CloudComponents, OnlyTheOwnerOfAKnownComponentMaySwitchIt) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string ann = cloud.signUp("ann@example.com");
  std::string bob = cloud.signUp("bob@example.com");
  std::string id = cloudComponentRelease(api, ann);
  struct Case {
    const char* what;
    std::string path;
    json body;
    std::string token;
    int status;
  } cases[] = {
      {"no account", "/components/" + id, {{"is_private", false}}, "", 401},
      {"another account", "/components/" + id, {{"is_private", false}}, bob, 404},
      {"unknown id", "/components/nope", {{"is_private", false}}, ann, 404},
      {"no flag", "/components/" + id, json::object(), ann, 400},
  };
  // A request with no token gets 401, and another account gets 404 like an unknown id rather than
  // a refusal. A body without is_private gets 400.
  for (const auto& c : cases) EXPECT_EQ(api.put(c.path, c.body, c.token).status, c.status) << c.what;
  // Every case above tried to make the app public, so a still-private app shows that no rejected
  // request wrote anything.
  EXPECT_EQ(api.get("/apps/?page=0", ann).body["results"][0]["is_private"], true) << "nothing changed";
}

}  // namespace
}  // namespace zelto::test

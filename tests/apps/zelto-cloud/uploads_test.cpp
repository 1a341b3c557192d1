// The life of an upload: one upload per address, archives read within
// limits into registries scoped to their owner, and a crash mid-upload
// leaving nothing behind once the server starts again.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/foundation/digest.h"
#include "tests/apps/zelto-cloud/cloud_api.h"
#include "tests/apps/zelto-cloud/raw_connection.h"
#include "tests/support/cloud_process.h"

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

// Hex MD5 of the bytes, the key each registry entry is stored under.
std::string md5(std::string_view bytes) { return ns::md5Hex(bytes); }

TEST(CloudUploads, AnAddressTakesOneUpload) {
  auto options = LocalCloud::testOptions();
  // With a 1024-byte cap, the 2048-byte PUT gets 413 and must leave the address unused; the next
  // PUT succeeds, and any PUT after that is refused.
  options.maxUploadSize = 1024;
  LocalCloud cloud(options);
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  std::string address = api.post("/generate_upload_url", {{"filename", "m.model"}}, token).body["signed_url"];
  EXPECT_EQ(api.send("PUT", address, std::string(2048, 'x'), "text/plain").status, 413);
  EXPECT_EQ(api.send("PUT", address, "first", "text/plain").status, 200) << "a failed upload used nothing up";
  Answer again = api.send("PUT", address, "second", "text/plain");
  EXPECT_EQ(again.status, 403);
  EXPECT_EQ(again.error(), "This upload address has already been used");
  // The refused second PUT leaves the first upload in place.
  EXPECT_EQ(cloud->uploadedFile("m.model"), "first");
}

TEST(CloudUploads, ArchivesExpandingPastTheLimitTeachNothing) {
  auto options = LocalCloud::testOptions();
  // The 1 MiB limit (1,048,576 bytes) applies to the archive as a whole: 1 + 614,400 bytes passes,
  // one 2,097,152-byte entry fails, and two 614,400-byte entries fail together even though each
  // fits alone.
  options.packageExpansionLimit = 1 << 20;
  LocalCloud cloud(options);
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  api.upload(token, "D.model", "{}");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    bool indexed;
  } cases[] = {
      {"within the limit", {{"a.png", "a"}, {"b.png", std::string(600 << 10, 'b')}}, true},
      {"one entry past it", {{"a.png", "a"}, {"zeros.bin", std::string(2 << 20, '\0')}}, false},
      {"all entries past it", {{"a.png", std::string(600 << 10, 'a')}, {"b.png", std::string(600 << 10, 'b')}}, false},
  };
  // These archives carry no release-registry.json, yet the first case expects a.png to be indexed,
  // so the entries themselves are read.
  for (const auto& c : cases) {
    std::string project = api.post("/v2/users/me/projects", {{"name", c.what}}, token).body["id"];
    // A file name per case, so each release points at its own archive.
    std::string name = std::string(c.what) + ".tmp";
    api.upload(token, name, zipOf(cloud.dataFolder(), c.entries));
    Answer release = api.post("/v2/projects/" + project + "/releases/",
                              {{"model_file_name", "D.model"}, {"assets_file_name", name}}, token);
    // The release succeeds even when the archive is over the limit; only its registry stays
    // without the files.
    ASSERT_EQ(release.status, 201) << c.what << ": " << release.raw;
    std::string url =
        api.get("/v2/rpc/projects/" + project + "/generate_assets_registry_url", token).body["assets_registry_url"];
    json registry = api.get(url).body;
    // Only the first entry is checked: past the limit even the one-byte a.png is missing, so
    // nothing from the archive was indexed.
    EXPECT_EQ(registry.contains(md5(c.entries[0].second)), c.indexed) << c.what << ": " << registry.dump();
  }
}

TEST(CloudUploads, RegistryNamesArePlainRelativePaths) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  struct Case {
    std::string content, name;
    bool kept;
  } cases[] = {
      {"1", "img/logo.png", true},        {"2", "font.ttf", true},          {"3", "../../../etc/passwd", false},
      {"4", std::string("a\0b", 3), false}, {"5", "/absolute.png", false},    {"6", "img//double.png", false},
      {"7", "img\\back.png", false},      {"8", "img/./dot.png", false},     {"9", "line\nbreak.png", false},
  };
  json packageRegistry = json::object();
  std::vector<std::pair<std::string, std::string>> entries;
  // Contents "1" to "9" give each name its own digest, and entries are named entry-N, so only
  // release-registry.json supplies the names under test.
  for (const auto& c : cases) {
    packageRegistry[md5(c.content)] = {{"filename", c.name}};
    entries.push_back({"entry-" + c.content, c.content});
  }
  entries.push_back({"release-registry.json", packageRegistry.dump()});
  api.upload(token, "P.tmp", zipOf(cloud.dataFolder(), entries));
  api.upload(token, "D.model", "{}");
  // The app post has no version field and is still expected to succeed.
  Answer app = api.post("/apps/", {{"name", "Card"}, {"model_file_name", "D.model"}, {"sketch_page_id", "PAGE-9"},
                                   {"assets_file_name", "P.tmp"}},
                        token);
  ASSERT_EQ(app.status, 201) << app.raw;
  json registry = api.get("/registry/PAGE-9/registry.json", token).body;
  for (const auto& c : cases) {
    // Dumping the name as JSON makes the NUL and the line break readable in a failure message.
    EXPECT_EQ(registry.contains(md5(c.content)), c.kept) << json(c.name).dump();
    if (c.kept) {
      EXPECT_EQ(registry[md5(c.content)]["filename"], c.name);
    }
  }
  // The control endpoint applies the same rule: a filename starting with ../ gets 400.
  EXPECT_EQ(api.control("POST", "/_control/registry",
                        {{"project", "p"}, {"md5", md5("x")}, {"filename", "../x"}})
                .status,
            400);
}

TEST(CloudUploads, PageRegistriesBelongToTheirOwner) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string ann = cloud.signUp("ann@example.com");
  std::string bob = cloud.signUp("bob@example.com");
  api.upload(ann, "P.tmp", zipOf(cloud.dataFolder(), {{"logo.png", "logo"}}));
  api.upload(ann, "D.model", "{}");
  ASSERT_EQ(api.post("/apps/", {{"name", "Card"}, {"model_file_name", "D.model"}, {"sketch_page_id", "PAGE-9"},
                                {"assets_file_name", "P.tmp"}},
                     ann)
                .status,
            201);
  json expected = {{md5("logo"), {{"filename", "logo.png"}}}};
  EXPECT_EQ(api.get("/registry/PAGE-9/registry.json", ann).body, expected);
  // Bob asking for ann's page id gets an empty registry, and a request with no token gets 401.
  EXPECT_EQ(api.get("/registry/PAGE-9/registry.json", bob).body, json::object()) << "another account's page";
  EXPECT_EQ(api.get("/registry/PAGE-9/registry.json").status, 401);
}

TEST(CloudUploads, AStartRemovesWhatACrashLeft) {
  // A real server process on a fresh temporary folder, so it can be killed with SIGKILL and the
  // folder reused afterwards.
  std::string folder = makeTempDir("zelto-cloud-crash");
  std::string address, token;
  // 4 MiB, of which half is sent before the kill.
  const std::string bytes(4 << 20, 'm');
  {
    CloudProcess process(ZELTO_CLOUD_BINARY, folder);
    httplib::Client client("127.0.0.1", process.port());
    auto signup = client.Post("/signup", R"({"email":"anon-1@example.com"})", "application/json");
    ASSERT_TRUE(signup && signup->status == 201);
    token = json::parse(signup->body)["access_token"];
    auto url = client.Post("/generate_upload_url", {{"Authorization", "JWT " + token}},
                           R"({"filename":"crash.model"})", "application/json");
    ASSERT_TRUE(url && url->status == 200);
    address = json::parse(url->body)["signed_url"];
    std::string target = address.substr(address.find("/storage/"));

    RawConnection upload(process.port());
    // The head declares all 4 MiB, but only 2 MiB follow, so the upload is left open.
    upload.send("PUT " + target + " HTTP/1.1\r\nHost: 1\r\nContent-Length: " + std::to_string(bytes.size()) +
                "\r\n\r\n" + bytes.substr(0, bytes.size() / 2));
    // Killed once part of the file is on disk.
    fs::path incoming = fs::path(folder) / "incoming";
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The error_code overloads make a missing incoming folder or a file that has vanished count as
    // no progress instead of throwing.
    auto partial = [&] {
      std::error_code ec;
      for (const auto& f : fs::directory_iterator(incoming, ec))
        if (fs::file_size(f.path(), ec) > 0) return true;
      return false;
    };
    while (!partial() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(partial());
    // kill9 gives the server no chance to clean up the partial file.
    process.kill9();
  }
  // A file with a server-style name that the database never recorded, planted after the kill.
  std::ofstream(fs::path(folder) / "storage" / "0badf11e-0000-4000-8000-000000000000") << "never recorded";

  cloud::CloudServer::Options options = LocalCloud::testOptions();
  options.dataFolder = folder;
  // A new server over the same folder; starting it must clear both the partial upload and the
  // planted file.
  cloud::CloudServer server(options);
  server.start();
  std::vector<std::string> left;
  for (const char* where : {"storage", "incoming"})
    for (const auto& f : fs::recursive_directory_iterator(fs::path(folder) / where)) left.push_back(f.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
  // The interrupted upload does not count as stored.
  EXPECT_FALSE(server.uploadedFile("crash.model"));

  // The address was never used: the upload can be made whole now.
  httplib::Client client("127.0.0.1", server.port());
  std::string target = address.substr(address.find("/storage/"));
  // The address signed by the killed process is still accepted, and because the interrupted upload
  // never finished, it now takes the whole file.
  auto put = client.Put(target.c_str(), bytes, "text/plain");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 200);
  EXPECT_EQ(server.uploadedFile("crash.model"), bytes);
  server.stop();
  // The test made this folder itself and removes it at the end.
  fs::remove_all(folder);
}

}  // namespace
}  // namespace zelto::test

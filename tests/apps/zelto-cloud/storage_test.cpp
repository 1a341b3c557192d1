// Signed storage and the asset registry against the running server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/foundation/digest.h"
#include "tests/apps/zelto-cloud/cloud_api.h"

namespace zelto::test {
namespace {

// Asks for the address of a text/plain file; a status other than 200 is reported, but the body is
// still returned, so the caller goes on with whatever it holds.
json uploadAddress(CloudAPI& api, const std::string& token, const std::string& filename, bool isPublic = false) {
  Answer a = api.post("/generate_upload_url",
                      {{"filename", filename}, {"is_public", isPublic}, {"content_type", "text/plain"}}, token);
  EXPECT_EQ(a.status, 200) << a.raw;
  return a.body;
}

// Swaps the value after the first "name=" up to the next '&' or the end: with
// "?expires=100&signature=ab", name "expires" and value "101", start falls just after "expires=",
// end lands on the '&', and "100" becomes "101". The name must be present in the URL.
std::string replaceQueryValue(std::string url, const std::string& name, const std::string& value) {
  auto start = url.find(name + "=") + name.size() + 1;
  auto end = url.find('&', start);
  return url.replace(start, end == std::string::npos ? std::string::npos : end - start, value);
}

TEST(CloudStorage, SignedUploadRoundTrip) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  json address = uploadAddress(api, token, "thumb.png", /*isPublic=*/true);
  std::string signedURL = address["signed_url"];
  std::string publicURL = address["public_url"];
  // rfind at position 0 is a prefix check: the signed address must start with the server's
  // /storage/ URL.
  EXPECT_EQ(signedURL.rfind(cloud.url("/storage/"), 0), 0u) << signedURL;
  EXPECT_NE(signedURL.find("expires="), std::string::npos);
  EXPECT_NE(signedURL.find("signature="), std::string::npos);
  // The signed address is the public one with a query appended.
  EXPECT_EQ(signedURL.rfind(publicURL + "?", 0), 0u) << "the same object, signed";

  // The length is given so the bytes after the embedded NUL stay in the string.
  const std::string bytes("\x89PNG\r\n\x1a\n\0binary", 16);
  Answer put = api.send("PUT", signedURL, bytes, "text/plain");
  EXPECT_EQ(put.status, 200) << put.raw;
  Answer read = api.get(publicURL);
  EXPECT_EQ(read.status, 200);
  EXPECT_EQ(read.raw, bytes);
  // The stored file is looked up by the name the client gave.
  EXPECT_EQ(cloud->uploadedFile("thumb.png"), bytes);

  // A big file is written out to disk while it arrives: it is still
  // stored whole, every byte in its place.
  std::string big((19u << 20) + 12345, '\0');
  // 19 MiB plus 12345 is 19,935,289 bytes; each byte is its index times 2654435761 shifted right
  // by 13, so a chunk stored in the wrong place or stored twice no longer matches.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  json bigAddress = uploadAddress(api, token, "big.bin", /*isPublic=*/true);
  Answer bigPut = api.send("PUT", bigAddress["signed_url"], big, "text/plain");
  EXPECT_EQ(bigPut.status, 200) << bigPut.raw;
  Answer bigRead = api.get(bigAddress["public_url"]);
  EXPECT_EQ(bigRead.status, 200);
  // EXPECT_TRUE on == keeps gtest from printing two strings of nearly 20 MB on failure; the
  // message gives their sizes instead.
  EXPECT_TRUE(bigRead.raw == big) << "stored " << bigRead.raw.size() << " bytes of " << big.size();
}

TEST(CloudStorage, TamperedOrExpiredSignaturesAreRefused) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  std::string url = uploadAddress(api, token, "a.model")["signed_url"];
  std::string other = uploadAddress(api, token, "b.model")["signed_url"];
  // The signature is taken as everything after "signature=", whose ten characters are skipped; the
  // flip below changes its first character, whatever that is.
  std::string signature = url.substr(url.find("signature=") + 10);
  std::string flipped = signature;
  flipped[0] = flipped[0] == '0' ? '1' : '0';
  // Skipping eight characters passes "expires="; stol stops at the '&' after the number.
  long expires = std::stol(url.substr(url.find("expires=") + 8));
  struct Case {
    const char* what;
    std::string method;
    std::string url;
  } cases[] = {
      {"changed signature", "PUT", replaceQueryValue(url, "signature", flipped)},
      {"later expiry", "PUT", replaceQueryValue(url, "expires", std::to_string(expires + 1))},
      {"no signature", "PUT", url.substr(0, url.find("&signature="))},
      {"signature of another object", "PUT",
       other.substr(0, other.find('?')) + url.substr(url.find('?'))},
  };
  // A later expiry no longer matches its signature, cutting at "&signature=" drops the signature,
  // and the last case pairs b's path with a's query; all four must get 403.
  for (const auto& c : cases) {
    Answer a = api.send(c.method, c.url, "payload", "text/plain");
    EXPECT_EQ(a.status, 403) << c.what << ": " << a.raw;
  }
  // None of the refused PUTs stored anything, under either name.
  EXPECT_FALSE(cloud->uploadedFile("a.model")) << "nothing was stored";
  EXPECT_FALSE(cloud->uploadedFile("b.model"));

  // A signature names its method: the upload address does not read the file.
  ASSERT_EQ(api.send("PUT", url, "payload", "text/plain").status, 200);
  EXPECT_EQ(api.get(url).status, 403);

  auto options = LocalCloud::testOptions();
  // A lifetime of minus one second puts every expiry in the past as it is issued.
  options.uploadURLLifetime = std::chrono::seconds(-1);
  LocalCloud expired(options);
  CloudAPI expiredAPI(expired);
  // A separate server with its own data folder, so ann signs up again there.
  std::string expiredURL = uploadAddress(expiredAPI, expired.signUp("ann@example.com"), "c.model")["signed_url"];
  Answer late = expiredAPI.send("PUT", expiredURL, "payload", "text/plain");
  EXPECT_EQ(late.status, 403);
  EXPECT_FALSE(expired->uploadedFile("c.model"));
}

TEST(CloudStorage, PrivateFilesAreReadByTheirOwnerAlone) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string ann = cloud.signUp("ann@example.com");
  std::string bob = cloud.signUp("bob@example.com");
  std::string address = api.upload(ann, "design.model", "{\"screens\":[]}");
  // No token and another account's token both get 403; only the owner reads the file.
  EXPECT_EQ(api.get(address).status, 403);
  EXPECT_EQ(api.get(address, bob).status, 403);
  Answer own = api.get(address, ann);
  EXPECT_EQ(own.status, 200);
  EXPECT_EQ(own.raw, "{\"screens\":[]}");
}

TEST(CloudStorage, FilesLandUnderServerMadeNamesWhateverTheClientCallsThem) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  api.upload(token, "../../escape.txt", "contents");
  // Joining the client's name under the storage folder would land in the parent of the data
  // folder; nothing may appear there.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(cloud.dataFolder()).parent_path() / "escape.txt"));
  for (const auto& entry : std::filesystem::directory_iterator(cloud.dataFolder() + "/storage")) {
    std::string name = entry.path().filename().string();
    // Every stored name is 36 characters of lowercase hex and hyphens, none of it taken from the
    // client.
    EXPECT_EQ(name.size(), 36u) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef-"), std::string::npos) << name;
  }
  // The file can still be found under the name the client gave.
  EXPECT_EQ(cloud->uploadedFile("../../escape.txt"), "contents");
}

TEST(CloudStorage, SigningKeyIsPrivateAndOutlivesARestart) {
  LocalCloud cloud;
  std::string token = cloud.signUp("ann@example.com");
  std::string url;
  {
    CloudAPI api(cloud);
    url = uploadAddress(api, token, "late.model")["signed_url"];
  }
  struct stat st{};
  // The signing key file must be exactly 0600; the database only needs no group or other bits,
  // hence the 0077 mask.
  ASSERT_EQ(stat((cloud.dataFolder() + "/server-secret").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((cloud.dataFolder() + "/cloud.sqlite3").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);

  cloud.restart();
  CloudAPI api(cloud);
  // The address was handed out before the restart; after it, only the port
  // may differ.
  std::string path = url.substr(url.find("/storage/"));
  // A 200 shows that the key read back after the restart still accepts the old signature.
  EXPECT_EQ(api.send("PUT", path, "bytes", "text/plain").status, 200);
  EXPECT_EQ(cloud->uploadedFile("late.model"), "bytes");
}

TEST(CloudRegistry, PageRegistryListsKnownDigests) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  std::string md5 = ns::md5Hex(std::string_view("logo"));
  // The entry is added directly on the server, not through the API, under ann's email and page
  // PAGE-1.
  cloud->addPageRegistryEntry("ann@example.com", "PAGE-1", md5, "img/logo.png");
  Answer known = api.get("/registry/PAGE-1/registry.json", token);
  ASSERT_EQ(known.status, 200);
  EXPECT_EQ(known.body, json({{md5, {{"filename", "img/logo.png"}}}}));
  // A page with no entries gives 200 and an empty object, not an error.
  Answer unknown = api.get("/registry/PAGE-2/registry.json", token);
  EXPECT_EQ(unknown.status, 200);
  EXPECT_EQ(unknown.body, json::object());
}

TEST(CloudRegistry, ProjectRegistryIsReadThroughASignedAddress) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string ann = cloud.signUp("ann@example.com");
  std::string bob = cloud.signUp("bob@example.com");
  std::string project = api.post("/v2/users/me/projects", {{"name", "Home"}}, ann).body["id"];
  std::string md5 = ns::md5Hex(std::string_view("font"));
  cloud->addRegistryEntry(project, md5, "fonts/a.ttf");

  std::string path = "/v2/rpc/projects/" + project + "/generate_assets_registry_url";
  Answer address = api.get(path, ann);
  ASSERT_EQ(address.status, 200) << address.raw;
  std::string url = address.body["assets_registry_url"];
  Answer registry = api.get(url);  // no Authorization: the address is enough
  ASSERT_EQ(registry.status, 200) << registry.raw;
  EXPECT_EQ(registry.body, json({{md5, {{"filename", "fonts/a.ttf"}}}}));

  // Sixty-four zeros in place of the signature are refused.
  EXPECT_EQ(api.get(replaceQueryValue(url, "signature", std::string(64, '0'))).status, 403);
  // Bob learns nothing about ann's project: he gets 404, not 403.
  EXPECT_EQ(api.get(path, bob).status, 404) << "another account's project";
}

TEST(CloudRegistry, ReleasedPackagesTeachTheRegistryTheirFiles) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  std::string logo = "logo bytes", font = "font bytes";
  // The zip's own registry maps each content digest to a filename and in_zip; logo.png in the
  // archive is listed as img/logo.png, and the expected registries show that the listed name is
  // used and in_zip is dropped.
  json packageRegistry = {{ns::md5Hex(std::string_view(logo)), {{"filename", "img/logo.png"}, {"in_zip", true}}},
                          {ns::md5Hex(std::string_view(font)), {{"filename", "font.ttf"}, {"in_zip", true}}}};
  std::string package = zipOf(cloud.dataFolder(), {{"logo.png", logo},
                                                   {"font.ttf", font},
                                                   {"release-registry.json", packageRegistry.dump()}});
  api.upload(token, "PACKAGE.tmp", package);
  api.upload(token, "DESIGN.model", "{}");
  json expected = {{ns::md5Hex(std::string_view(logo)), {{"filename", "img/logo.png"}}},
                   {ns::md5Hex(std::string_view(font)), {{"filename", "font.ttf"}}}};

  // Second generation: the project's registry.
  std::string project = api.post("/v2/users/me/projects", {{"name", "Home"}}, token).body["id"];
  // A project release and an app post each fill a different registry from the same package.
  Answer release = api.post("/v2/projects/" + project + "/releases/",
                            {{"model_file_name", "DESIGN.model"}, {"assets_file_name", "PACKAGE.tmp"}}, token);
  ASSERT_EQ(release.status, 201) << release.raw;
  std::string url = api.get("/v2/rpc/projects/" + project + "/generate_assets_registry_url", token)
                        .body["assets_registry_url"];
  EXPECT_EQ(api.get(url).body, expected);

  // First generation: the registry of the app's host page.
  Answer app = api.post("/apps/",
                        {{"name", "Card"},
                         {"version", "1"},
                         {"model_file_name", "DESIGN.model"},
                         {"sketch_page_id", "PAGE-9"},
                         {"assets_file_name", "PACKAGE.tmp"}},
                        token);
  ASSERT_EQ(app.status, 201) << app.raw;
  // The app's sketch_page_id names the page registry it fills.
  EXPECT_EQ(api.get("/registry/PAGE-9/registry.json", token).body, expected);
}

}  // namespace
}  // namespace zelto::test

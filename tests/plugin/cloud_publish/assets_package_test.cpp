// The assets package: which files travel, how they are named in the zip,
// what release-registry.json says, the registry lookup and the size limit.
#include "plugin/cloud/assets_package.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <mutex>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/foundation/digest.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "plugin/foundation/temp_lib.h"
#include "tests/plugin/cloud_publish/zip_reader.h"
#include "tests/support/local_server.h"
#include "tests/support/test_env.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;
using test::LocalServer;

// Each test gets its own library folder for assets, and every package it builds sits in the shared
// temporary library under a name that keeps it apart from other tests' packages.
class AssetsPackageTest : public ::testing::Test {
 protected:
  void SetUp() override { lib_ = test::makeTempDir("zelto-assets"); }
  // Packages live outside lib_, so removing the folder does not remove them; each recorded path is
  // deleted on its own.
  void TearDown() override {
    fs::remove_all(lib_);
    for (auto& p : packages_) fs::remove(p);
  }

  void write(const std::string& relative, const std::string& contents) {
    ASSERT_TRUE(ns::writeFileAtomically(lib_ + "/" + relative, contents));
  }
  // A missing or unparsable release-registry.json yields an empty Value, so comparisons against an
  // expected dictionary fail rather than crash.
  rt::Value registryFile() {
    auto text = ns::readTextFile(lib_ + "/release-registry.json");
    return text ? ns::parseJSON(*text).value_or(rt::Value()) : rt::Value();
  }
  // Selects and zips as the packer does, answering the package path.
  std::string pack(const std::optional<rt::Value>& registry) {
    ns::Error error;
    auto selection = selectAssets(lib_, registry, &error);
    EXPECT_TRUE(selection) << error.localizedDescription();
    // An empty path makes the later zip reads in the test fail, so a selection error shows up as
    // failed expectations instead of a crash.
    if (!selection) return {};
    // The temporary library must exist before writeZip can create a file in it.
    EXPECT_TRUE(ensureTempLib());
    // The counter keeps two packs in one test apart, e.g. "test-0-…" then "test-1-…", and the
    // folder's unique name keeps tests apart.
    std::string path = tempLib() + "/test-" + std::to_string(packages_.size()) + "-" + fs::path(lib_).filename().string() + ".tmp";
    packages_.push_back(path);
    EXPECT_TRUE(writeZip(path, selection->files));
    return path;
  }

  std::string lib_;
  std::vector<std::string> packages_;
};

TEST_F(AssetsPackageTest, RegistryKnowingTwoOfThreeFilesPacksOnlyTheThirdAndRecordsAll) {
  write("a.png", "alpha");
  write("b.png", "bravo");
  write("fonts/c.ttf", "charlie");
  // Registry keys are MD5 digests of file contents, and the value under a key does not matter:
  // true and an empty dictionary both mark a file as already on the server.
  rt::Value registry = rt::Value::dictOf({{ns::md5Hex(std::string_view("alpha")), true},
                                          {ns::md5Hex(std::string_view("charlie")), rt::Value::dictOf()}});
  auto package = pack(registry);

  // Only bravo's digest is unknown, so b.png is the one asset in the zip; the registry is always
  // the last entry.
  EXPECT_EQ(test::zipNames(package), (std::vector<std::string>{"b.png", "release-registry.json"}));
  auto contents = test::zipContents(package);
  EXPECT_EQ(contents["b.png"], "bravo");

  // Every listed file gets a record under its digest, holding its path relative to the folder and
  // whether it travels in this zip.
  rt::Value expected = rt::Value::dictOf({
      {ns::md5Hex(std::string_view("alpha")), rt::Value::dictOf({{"filename", "a.png"}, {"in_zip", false}})},
      {ns::md5Hex(std::string_view("bravo")), rt::Value::dictOf({{"filename", "b.png"}, {"in_zip", true}})},
      {ns::md5Hex(std::string_view("charlie")), rt::Value::dictOf({{"filename", "fonts/c.ttf"}, {"in_zip", false}})},
  });
  EXPECT_EQ(registryFile(), expected);
  // The packed registry is the one left in the folder, written compactly.
  EXPECT_EQ(contents["release-registry.json"], *ns::readTextFile(lib_ + "/release-registry.json"));
  // No newline anywhere shows the registry is serialised without pretty-printing.
  EXPECT_EQ(contents["release-registry.json"].find('\n'), std::string::npos);
}

TEST_F(AssetsPackageTest, WithoutRegistryEverythingIsPackedAndTheRegistryIsEmpty) {
  write("a.png", "alpha");
  write("img/logo.png", "logo");
  auto package = pack(std::nullopt);
  // With no name clash, a file in a subfolder is packed under its bare name, so img/logo.png
  // becomes logo.png.
  EXPECT_EQ(test::zipNames(package), (std::vector<std::string>{"a.png", "logo.png", "release-registry.json"}));
  EXPECT_EQ(test::zipContents(package)["release-registry.json"], "{}");
}

TEST_F(AssetsPackageTest, SameNamedFilesInDifferentFoldersKeepTheirPathsAndTheRegistryNamesTheEntries) {
  write("logo.png", "top");
  write("dark/logo.png", "dark");
  write("light/logo.png", "light");
  write("img/unique.png", "unique");
  // A registry file in a subfolder is an ordinary asset; its bare name would clash with the
  // generated registry, so it keeps its path.
  write("nested/release-registry.json", "not ours");
  rt::Value registry = rt::Value::dictOf({{ns::md5Hex(std::string_view("unique")), true}});
  auto package = pack(registry);

  auto contents = test::zipContents(package);
  // Five entries: the three logo.png files, nested/release-registry.json and the generated
  // registry; unique.png is known, so it is not packed.
  EXPECT_EQ(contents.size(), 5u);
  EXPECT_EQ(contents["logo.png"], "top");
  EXPECT_EQ(contents["dark/logo.png"], "dark");
  EXPECT_EQ(contents["light/logo.png"], "light");
  EXPECT_EQ(contents["nested/release-registry.json"], "not ours");
  EXPECT_NE(contents["release-registry.json"], "not ours");

  // Every packed file's record names its entry, by path or by its own name.
  rt::Value records = registryFile();
  // Five distinct contents give five records, unique.png's included with in_zip false.
  EXPECT_EQ(records.size(), 5u);
  for (const auto& [digest, record] : records.dict()) {
    if (!record["in_zip"].boolValue()) continue;
    const std::string& filename = record["filename"].string();
    // The record holds the relative path while the entry may be flattened to the bare name, so
    // either form counts as naming the entry.
    bool named = contents.count(filename) || contents.count(fs::path(filename).filename().string());
    EXPECT_TRUE(named) << filename;
  }
}

TEST_F(AssetsPackageTest, AStaleRegistryIsReplacedNotPackedTwice) {
  write("a.png", "alpha");
  // A registry already in the folder is neither packed as an asset nor merged: its "old" record
  // must vanish.
  write("release-registry.json", "{\"old\":{\"filename\":\"gone.png\",\"in_zip\":true}}");
  auto package = pack(rt::Value::dictOf());

  auto names = test::zipNames(package);
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "release-registry.json"}));
  rt::Value records = registryFile();
  // One record, a.png's, survives; the stale one is dropped.
  EXPECT_EQ(records.size(), 1u);
  EXPECT_FALSE(records.contains("old"));
}

TEST_F(AssetsPackageTest, IdenticalContentsShareOneRecordNamingTheLaterFileAndBothArePacked) {
  write("a/one.png", "same");
  write("b/two.png", "same");
  auto package = pack(rt::Value::dictOf());
  // Equal contents share one digest, but both files are packed, each under its bare name since the
  // names differ.
  EXPECT_EQ(test::zipNames(package), (std::vector<std::string>{"one.png", "two.png", "release-registry.json"}));
  rt::Value records = registryFile();
  ASSERT_EQ(records.size(), 1u);
  // The record is overwritten as files are visited, so the later path, b/two.png, is the one that
  // stays.
  EXPECT_EQ(records[ns::md5Hex(std::string_view("same"))]["filename"], rt::Value("b/two.png"));
}

TEST_F(AssetsPackageTest, AnUnreadableFileFailsPackingWithTheZipError) {
  // A socket in the folder is listed like a file, and no one can read it.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = lib_ + "/live.sock";
  // strcpy below needs room for the path and its terminator inside the fixed-size sun_path.
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // With a registry the unreadable file already stops selection; without one, selection succeeds
  // and the failure appears only when the zip is written.
  for (bool withRegistry : {true, false}) {
    ns::Error error;
    auto selection = selectAssets(lib_, withRegistry ? std::optional(rt::Value::dictOf()) : std::nullopt, &error);
    if (withRegistry) {
      EXPECT_FALSE(selection);
      // The expected error is the user-domain error with code 0.
      EXPECT_EQ(error, ns::Error("TDUser", 0));
    } else {
      ASSERT_TRUE(selection);
      EXPECT_FALSE(writeZip(tempLib() + "/unreadable.tmp", selection->files));
      // A failed write must leave no partial package behind.
      EXPECT_FALSE(fs::exists(tempLib() + "/unreadable.tmp"));
    }
  }
  // The socket's file lies in lib_ and goes with it in TearDown.
  close(fd);
}

TEST_F(AssetsPackageTest, EntriesAreDeflatedWithTheFilesDateAndPermissions) {
  // 4000 identical bytes compress well, so the entry is deflated rather than stored.
  write("script.sh", std::string(4000, 'z'));
  const std::string path = lib_ + "/script.sh";
  chmod(path.c_str(), 0751);
  std::tm when{};
  when.tm_year = 2021 - 1900;
  when.tm_mon = 5;
  when.tm_mday = 14;
  when.tm_hour = 9;
  when.tm_min = 30;
  when.tm_sec = 12;
  // A value of -1 lets mktime settle daylight saving itself, so the local time 09:30:12 is kept as
  // written.
  when.tm_isdst = -1;
  std::time_t stamp = std::mktime(&when);
  utimbuf times{stamp, stamp};
  utime(path.c_str(), &times);

  auto entries = test::readZip(pack(std::nullopt));
  // Two entries: script.sh first, then the generated registry.
  ASSERT_EQ(entries.size(), 2u);
  const auto& entry = entries[0];
  EXPECT_EQ(entry.name, "script.sh");
  EXPECT_EQ(entry.method, 8);  // deflate
  // Under the zip format, host system 3 is Unix, which is what makes the mode in the external
  // attributes meaningful.
  EXPECT_EQ(entry.madeBySystem, 3);
  EXPECT_EQ(entry.mode & 0777, 0751u);
  EXPECT_TRUE(S_ISREG(entry.mode));
  EXPECT_EQ(entry.date.tm_year, 2021u);
  EXPECT_EQ(entry.date.tm_mon, 5u);
  EXPECT_EQ(entry.date.tm_mday, 14u);
  EXPECT_EQ(entry.date.tm_hour, 9u);
  EXPECT_EQ(entry.date.tm_min, 30u);
  // The zip timestamp stores seconds in steps of two, which is why the test uses 12: an odd value
  // would come back rounded.
  EXPECT_EQ(entry.date.tm_sec, 12u);  // DOS dates keep even seconds
  EXPECT_EQ(entry.contents, std::string(4000, 'z'));
}

// The limit is 100 × 1,048,576 = 104,857,600 bytes, and it is exclusive: one byte below passes,
// while exactly the limit fails.
TEST(AssetsPackageSize, TheLimitIsOneHundredMegabytes) {
  struct Case {
    std::uint64_t bytes;
    const char* description;  // null: accepted
  } cases[] = {
      {0, nullptr},
      {104'857'599, nullptr},
      {104'857'600, "Export is too large, over 100MB.\nTotal assets size is 100.00MB"},
      {157'286'400, "Export is too large, over 100MB.\nTotal assets size is 150.00MB"},
  };
  for (const auto& c : cases) {
    auto error = packageSizeError(c.bytes);
    if (!c.description) {
      EXPECT_FALSE(error) << c.bytes;
      continue;
    }
    ASSERT_TRUE(error) << c.bytes;
    EXPECT_EQ(error->domain, "com.zeltoapp.TPAPIClient");
    EXPECT_EQ(error->code, 0);
    EXPECT_EQ(error->localizedDescription(), c.description);
  }
}

// lstat reports a link's own mode rather than its target's; the mask keeps the permission bits
// plus setuid, setgid and sticky.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The folder used to be one for every user of the machine, 0755, with its
// packages 0644: anyone could read another's unreleased designs.
TEST(AssetsTempLib, IsTheUsersOwnPrivateFolderInTheTemporaryDirectory) {
  // The folder is named after the effective user id, so each user of the machine has a separate
  // one.
  const std::string own = "com.zeltoapp.zelto-" + std::to_string(::geteuid());
  EXPECT_EQ(fs::path(tempLib()).filename(), own);
  EXPECT_EQ(fs::path(tempLib()).parent_path(), fs::temp_directory_path());
  EXPECT_EQ(tempLibIn("/var/tmp"), "/var/tmp/" + own);
  // An empty base falls back to /tmp.
  EXPECT_EQ(tempLibIn(""), "/tmp/" + own);
  // tempLib hands out a reference to one string, so every call yields the same object.
  EXPECT_EQ(&tempLib(), &tempLib());
  ASSERT_TRUE(ensureTempLib());
  struct stat st {};
  ASSERT_EQ(::lstat(tempLib().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // Left wide by an earlier version: narrowed.
  ::chmod(tempLib().c_str(), 0755);
  // ensureTempLib also narrows an existing folder's mode, not only a newly made one's.
  ASSERT_TRUE(ensureTempLib());
  EXPECT_EQ(modeOf(tempLib()), 0700u);
}

TEST(AssetsTempLib, AFolderOfAnotherUserOrALinkInItsPlaceIsRefused) {
  std::string tmp = test::makeTempDir("zelto-shared-tmp");
  const std::string folder = tempLibIn(tmp);
  std::string elsewhere = tmp + "/elsewhere";
  fs::create_directories(elsewhere);
  // A symbolic link standing where the private folder should be must be refused, not followed.
  ASSERT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0);
  EXPECT_FALSE(ns::ensurePrivateDirectory(folder));
  fs::remove(folder);
  // Only root can give the folder to another owner, so this half of the test runs only as root.
  if (::geteuid() == 0) {
    // Made first by someone else (here: nobody), as anyone may in /tmp.
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    std::string why;
    EXPECT_FALSE(ns::ensurePrivateDirectory(folder, &why));
    // The refusal reason names the foreign owner's id.
    EXPECT_NE(why.find("65534"), std::string::npos) << why;
  }
  fs::remove_all(tmp);
}

TEST_F(AssetsPackageTest, PackagesAreReadableByTheirUserAlone) {
  write("a.png", "alpha");
  // With umask 0 a permissive default mode would show through, so 0600 proves the package's mode
  // is set explicitly; the old mask is restored right after.
  mode_t saved = ::umask(0);
  std::string package = pack(std::nullopt);
  ::umask(saved);
  EXPECT_EQ(modeOf(package), 0600u);
  EXPECT_EQ(test::zipNames(package), (std::vector<std::string>{"a.png", "release-registry.json"}));
  // A package is a new file: never written through something in its place.
  std::string target = lib_ + "/target";
  // A link in the temporary library pointing into lib_: writeZip must fail rather than create the
  // target through it.
  std::string trap = tempLib() + "/trap-" + fs::path(lib_).filename().string() + ".tmp";
  ASSERT_EQ(::symlink(target.c_str(), trap.c_str()), 0);
  ns::Error error;
  auto selection = selectAssets(lib_, std::nullopt, &error);
  ASSERT_TRUE(selection);
  EXPECT_FALSE(writeZip(trap, selection->files));
  EXPECT_FALSE(fs::exists(target));
  fs::remove(trap);
}

// ---- symbolic links and entry names ----

TEST_F(AssetsPackageTest, SymbolicLinksAreLeftOutAndNothingOutsideTheFolderIsPacked) {
  std::string outside = test::makeTempDir("zelto-elsewhere");
  ASSERT_TRUE(ns::writeFileAtomically(outside + "/x.png", std::string("private elsewhere")));
  ASSERT_TRUE(ns::writeFileAtomically(outside + "/dir/y.png", std::string("private too")));
  write("x.png", "mine");
  write("img/logo.png", "logo");
  fs::create_directories(lib_ + "/sub");
  // A link to a file whose name clashes with one of the folder's (that gave
  // the entry "../zelto-elsewhere-…/x.png"), a link to a folder, and a
  // dangling one.
  ASSERT_EQ(::symlink((outside + "/x.png").c_str(), (lib_ + "/sub/x.png").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/dir").c_str(), (lib_ + "/linked").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/x.png").c_str(), (lib_ + "/alias.png").c_str()), 0);
  ASSERT_EQ(::symlink((lib_ + "/gone.png").c_str(), (lib_ + "/dangling.png").c_str()), 0);

  for (bool withRegistry : {false, true}) {
    SCOPED_TRACE(withRegistry);
    // Both branches must give the same entries: links are never listed, whether or not a registry
    // drives selection.
    auto contents = test::zipContents(pack(withRegistry ? std::optional(rt::Value::dictOf()) : std::nullopt));
    std::vector<std::string> names;
    for (const auto& [name, body] : contents) {
      names.push_back(name);
      EXPECT_TRUE(isSafeZipEntryName(name)) << name;
      // No body may hold the outside files' contents, which all contain "private".
      EXPECT_EQ(body.find("private"), std::string::npos) << name;
    }
    // The linked sub/x.png is dropped, so the real x.png has no clash and keeps its bare name.
    EXPECT_EQ(names, (std::vector<std::string>{"logo.png", "release-registry.json", "x.png"}));
    EXPECT_EQ(contents["x.png"], "mine");
    rt::Value records = registryFile();
    // An empty registry records the two real files, while no registry records none, as shown by
    // "{}".
    EXPECT_EQ(records.size(), withRegistry ? 2u : 0u);
    for (const auto& [digest, record] : records.dict()) {
      const std::string& filename = record["filename"].string();
      EXPECT_TRUE(filename == "x.png" || filename == "img/logo.png") << filename;
    }
  }
  fs::remove_all(outside);
}

TEST_F(AssetsPackageTest, AFileSwappedForALinkAfterTheListingIsNotReadThroughIt) {
  std::string outside = test::makeTempDir("zelto-elsewhere");
  ASSERT_TRUE(ns::writeFileAtomically(outside + "/secret.png", std::string("private")));
  write("a.png", "alpha");
  ns::Error error;
  auto selection = selectAssets(lib_, std::nullopt, &error);
  ASSERT_TRUE(selection);
  // The file is replaced by a link after selection, so writeZip must open the listed path without
  // following links and then give up.
  fs::remove(lib_ + "/a.png");
  ASSERT_EQ(::symlink((outside + "/secret.png").c_str(), (lib_ + "/a.png").c_str()), 0);
  std::string path = tempLib() + "/swapped-" + fs::path(lib_).filename().string() + ".tmp";
  EXPECT_FALSE(writeZip(path, selection->files));
  // A refused source leaves no package file.
  EXPECT_FALSE(fs::exists(path));
  fs::remove_all(outside);
}

TEST(AssetsEntryNames, NamesThatCouldPointOutsideThePackageAreRefused) {
  // ".." is refused only as a whole path component; inside a name, as in "a..b.png" or "..y", it
  // is allowed.
  for (const char* good : {"a.png", "img/logo.png", "release-registry.json", "a..b.png", "..png", "x/..y/z"})
    EXPECT_TRUE(isSafeZipEntryName(good)) << good;
  for (const std::string& bad :
       std::vector<std::string>{"", "../x.png", "img/../../x.png", "img/..", "..", "/etc/passwd", "img\\logo.png",
                                "..\\x.png", std::string("a\0b.png", 7)})
    EXPECT_FALSE(isSafeZipEntryName(bad)) << bad;
}

TEST_F(AssetsPackageTest, WritingAZipRefusesAnUnsafeEntryNameAndWritesNothing) {
  write("a.png", "alpha");
  // writeZip checks each entry name itself, whatever selection did; the length 6 keeps the NUL in
  // the last name.
  for (const std::string& bad : std::vector<std::string>{"../a.png", "/a.png", "a\\b.png", std::string("a\0.png", 6)}) {
    std::string path = tempLib() + "/unsafe-" + fs::path(lib_).filename().string() + ".tmp";
    // Each file pair holds the path on disk and the name of its entry in the zip.
    EXPECT_FALSE(writeZip(path, {{lib_ + "/a.png", bad}}));
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST_F(AssetsPackageTest, AFileWhoseNameCannotBeAnEntryIsLeftOut) {
  write("a.png", "alpha");
  // A backslash is legal in a name on this system but reads as a separator elsewhere, so the file
  // is left out of both the zip and the registry.
  write("back\\slash.png", "odd");  // a legal name here, a path elsewhere
  for (bool withRegistry : {false, true}) {
    auto names = test::zipNames(pack(withRegistry ? std::optional(rt::Value::dictOf()) : std::nullopt));
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "release-registry.json"}));
    EXPECT_EQ(registryFile().size(), withRegistry ? 1u : 0u);
  }
}

// The registry as the server answers it.
class KnownAssetsRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The project route answers with a signed address on the same server, which the client must
    // then fetch.
    server_.http.Get("/v2/rpc/projects/P1/generate_assets_registry_url", [this](const auto& req, auto& res) {
      authorizations_.push_back(req.get_header_value("Authorization"));
      res.set_content("{\"assets_registry_url\":\"" + server_.url("/signed/registry.json?sig=1") + "\"}",
                      "application/json");
    });
    server_.http.Get("/signed/registry.json", [this](const auto& req, auto& res) {
      authorizations_.push_back(req.has_header("Authorization") ? req.get_header_value("Authorization") : "<none>");
      res.status = status_;
      res.set_content(body_, "application/json");
    });
    server_.http.Get("/registry/PAGE/registry.json", [this](const auto& req, auto& res) {
      authorizations_.push_back(req.get_header_value("Authorization"));
      res.status = status_;
      res.set_content(body_, "application/json");
    });
    server_.start();
  }

  LocalServer server_;
  // status_ and body_ are read by both registry routes, so each case can change the answer.
  int status_ = 200;
  std::string body_ = "{\"abc\":1}";
  std::vector<std::string> authorizations_;
};

TEST_F(KnownAssetsRegistryTest, ProjectRegistryGoesThroughItsSignedAddressWithoutAuthorization) {
  auto registry = fetchKnownAssetsRegistry(server_.url(""), "JWT tok", std::string("P1"), std::string("PAGE"));
  ASSERT_TRUE(registry);
  EXPECT_TRUE(registry->contains("abc"));
  // Two requests: the address lookup carries the token, while the signed fetch carries none.
  EXPECT_EQ(authorizations_, (std::vector<std::string>{"JWT tok", "<none>"}));
}

TEST_F(KnownAssetsRegistryTest, PageRegistryWithoutProject) {
  auto registry = fetchKnownAssetsRegistry(server_.url(""), "JWT tok", std::nullopt, std::string("PAGE"));
  ASSERT_TRUE(registry);
  EXPECT_EQ(authorizations_, (std::vector<std::string>{"JWT tok"}));
  // With neither a project nor a page there is nothing to fetch, and no request is made.
  EXPECT_FALSE(fetchKnownAssetsRegistry(server_.url(""), "JWT tok", std::nullopt, std::nullopt));
  EXPECT_EQ(authorizations_.size(), 1u);  // nothing asked without project or page
}

TEST_F(KnownAssetsRegistryTest, AnswersThatAreNoRegistry) {
  struct Case {
    int status;
    std::string body;
  } cases[] = {
      {404, "{\"abc\":1}"},               // an error answer, even as a JSON object
      {500, "{\"error\":\"down\"}"},
      {200, "<html>Forbidden</html>"},    // an error page
      {200, "[\"abc\"]"},                 // not an object
      {200, ""},
  };
  for (const auto& c : cases) {
    status_ = c.status;
    body_ = c.body;
    // Each case is tried through both routes, the signed project address and the page path.
    EXPECT_FALSE(fetchKnownAssetsRegistry(server_.url(""), "", std::string("P1"), std::nullopt)) << c.status << c.body;
    EXPECT_FALSE(fetchKnownAssetsRegistry(server_.url(""), "", std::nullopt, std::string("PAGE"))) << c.status << c.body;
  }
  // Nobody listening.
  EXPECT_FALSE(fetchKnownAssetsRegistry("http://127.0.0.1:" + std::to_string(test::closedPort()), "", std::nullopt,
                                        std::string("PAGE")));
}

TEST(KnownAssetsRegistryLimits, TheTokenStaysOnTheAPIsOriginAndARegistryHasASizeLimit) {
  // The other server's handler runs on its own threads while the test reads elsewhere, so both
  // sides take the mutex.
  std::mutex mutex;
  std::vector<std::string> elsewhere;
  LocalServer other;
  other.http.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    elsewhere.push_back(req.path + " " + req.get_header_value("Authorization"));
    res.set_content("{\"abc\":1}", "application/json");
  });
  other.start();
  // The wrapping brackets and key push the body past kAssetsRegistryMaxBytes, though the string
  // inside it is exactly that long.
  const std::string huge = "{\"abc\":\"" + std::string(kAssetsRegistryMaxBytes, 'x') + "\"}";
  LocalServer api;
  // A redirect to another origin is refused and not followed: /registry.json never shows up in
  // elsewhere.
  api.http.Get("/registry/AWAY/registry.json", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", other.url("/registry.json"));
  });
  api.http.Get("/registry/HUGE/registry.json",
               [&](const httplib::Request&, httplib::Response& res) { res.set_content(huge, "application/json"); });
  api.http.Get("/v2/rpc/projects/P1/generate_assets_registry_url",
               [&](const httplib::Request&, httplib::Response& res) {
                 // The signed address may lie anywhere: it carries its own authorisation.
                 res.set_content("{\"assets_registry_url\":\"" + other.url("/signed.json") + "\"}", "application/json");
               });
  api.start();

  EXPECT_FALSE(fetchKnownAssetsRegistry(api.url(""), "JWT tok", std::nullopt, std::string("AWAY")));
  EXPECT_FALSE(fetchKnownAssetsRegistry(api.url(""), "JWT tok", std::nullopt, std::string("HUGE")));
  // The signed address may lie on another origin and is fetched there, but without the token.
  auto signed_ = fetchKnownAssetsRegistry(api.url(""), "JWT tok", std::string("P1"), std::nullopt);
  ASSERT_TRUE(signed_);
  std::lock_guard lock(mutex);
  // The trailing space is the empty Authorization value: the only request that reached the other
  // server carried no token.
  EXPECT_EQ(elsewhere, (std::vector<std::string>{"/signed.json "}));  // no token ever went there
}

}  // namespace
}  // namespace zelto

// The app document package: asset types, names and scales, the asset index
// of a package, opening (and refusing) packages, and safe saving.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/notification_center.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/plugin_info.h"
#include "plugin/foundation/temp_lib.h"
#include "plugin/foundation/url_utils.h"
#include "plugin/model/app_document.h"
#include "plugin/model/decoder.h"
#include "tests/support/test_env.h"

namespace zelto {
namespace {
namespace fs = std::filesystem;

const std::string kShop = std::string(ZELTO_TEST_DATA) + "/packages/Shop.quillon";

class PackageDocumentTest : public ::testing::Test {
 protected:
  // TDModel's mapping is installed before every fixture test, so opening a package can turn its
  // JSON back into model objects. The plain TEST cases below touch only TDAsset and do without it.
  void SetUp() override {
    TDModel::setMapping(TDModelDecoder::sharedInstance());
    // Each test gets its own fresh directory, and TearDown removes the whole tree. Saved packages
    // and copies therefore never carry over between tests, and a test can assert the directory's
    // exact contents.
    dir = test::makeTempDir("zelto-package");
  }
  void TearDown() override { fs::remove_all(dir); }

  // A copy of the fixture package that a test may change.
  std::string shopCopy(const std::string& as = "Shop.quillon") {
    std::string path = dir + "/" + as;
    // The copy is recursive because the package is a directory. The nested assets library and
    // thumbs folder must come along, not just the top-level entries.
    fs::copy(kShop, path, fs::copy_options::recursive);
    return path;
  }
  // ASSERT_TRUE inside a void helper only returns from the helper. A failed write marks the test
  // failed, but the calling test keeps running.
  void write(const std::string& path, const std::string& text) { ASSERT_TRUE(ns::writeFileAtomically(path, text)); }

  std::string dir;
};

// Names are kept in the list's own order, so comparing with a vector also checks order. The
// expected lists put "Photo" before "logo" and "extra.css" before "page.html".
std::vector<std::string> namesOf(const std::vector<TDAssetPtr>& assets) {
  std::vector<std::string> out;
  for (const auto& a : assets) out.push_back(a->name);
  return out;
}

// Only the last path component is kept, so the expectations hold wherever the package was opened
// from.
std::vector<std::string> fileNamesOf(const TDAsset& asset) {
  std::vector<std::string> out;
  for (const auto& p : asset.filePaths) out.push_back(fs::path(p).filename().string());
  return out;
}

// Only the final suffix counts, in any letter case. "data.json.bak" is Other because its last
// suffix is bak, and "png" with no dot has no suffix at all.
TEST(AssetNames, TypeComesFromTheSuffixWhateverItsCase) {
  const std::pair<const char*, TDAssetType> cases[] = {
      {"logo.png", TDAssetType::Image},        {"/lib/Photo.JPG", TDAssetType::Image},
      {"a.jpeg", TDAssetType::Image},          {"icon.SVG", TDAssetType::Image},
      {"clip.mov", TDAssetType::Video},        {"clip.MP4", TDAssetType::Video},
      {"data.json", TDAssetType::Data},        {"table.csv", TDAssetType::Data},
      {"page.html", TDAssetType::Web},         {"site.css", TDAssetType::Web},
      {"app.js", TDAssetType::Web},            {"notes.txt", TDAssetType::Other},
      {"png", TDAssetType::Other},             {"data.json.bak", TDAssetType::Other},
  };
  // Each failure is tagged with its input, because one loop covers all fourteen cases.
  for (const auto& [name, type] : cases) EXPECT_EQ(TDAsset::typeForFilenameOrPath(name), type) << name;
}

TEST(AssetNames, ImagesLoseExtensionAndScaleOtherFilesKeepTheirWholeName) {
  const std::pair<const char*, const char*> cases[] = {
      {"logo.png", "logo"},           {"logo@2x.png", "logo"},         {"logo@3x.PNG", "logo"},
      {"@2x.png", ""},                {"a@b@3x.png", "a@b"},           {"my.logo.png", "my.logo"},
      {"Photo.JPG", "Photo"},         {"data@2x.json", "data@2x.json"}, {"clip.mov", "clip.mov"},
      {"notes.txt", "notes.txt"},
  };
  for (const auto& [file, name] : cases) EXPECT_EQ(TDAsset::assetNameForFileName(file), name) << file;
}

TEST(AssetScales, BestFileFallsBackFromThreeToOneThenToTheFirst) {
  struct Case {
    std::vector<std::string> files;
    int scale;
    std::optional<std::string> best;
  };
  const Case cases[] = {
      {{"/l/logo.png", "/l/logo@2x.png"}, 2, "/l/logo@2x.png"},
      {{"/l/logo.png", "/l/logo@2x.png"}, 1, "/l/logo@2x.png"},  // no @1x: 3, then 2
      {{"/l/logo.png", "/l/logo@2x.png"}, 3, "/l/logo@2x.png"},
      {{"/l/logo.png"}, 1, "/l/logo.png"},
      {{"/l/logo.png"}, 2, "/l/logo.png"},
      {{"/l/logo.png"}, 3, "/l/logo.png"},
      {{"/l/logo.png", "/l/logo@2x.png", "/l/logo@3x.png"}, 1, "/l/logo@3x.png"},
      {{"/l/logo.png", "/l/logo@2x.png", "/l/logo@3x.png"}, 2, "/l/logo@2x.png"},
      {{"/l/logo@1x.png", "/l/logo@2x.png"}, 1, "/l/logo@1x.png"},
      {{}, 2, std::nullopt},
  };
  for (const auto& c : cases) {
    TDAsset asset{"logo", c.files, TDAssetType::Image};
    EXPECT_EQ(asset.bestFilePathForScale(c.scale), c.best) << c.files.size() << " files, scale " << c.scale;
  }
}

TEST(AssetScales, OnlyTheFileNameCarriesTheScale) {
  TDAsset plain{"logo", {"/l/logo.png"}, TDAssetType::Image};
  // An unsuffixed file does not count as 1x. That is why logo.png alone falls through to the
  // "first file" case above.
  EXPECT_EQ(plain.filePathForScale(1), std::nullopt);
  // A folder named like a scale must not make every file in it that scale.
  TDAsset inScaledFolder{"logo", {"/lib@2x/logo.png"}, TDAssetType::Image};
  EXPECT_EQ(inScaledFolder.filePathForScale(2), std::nullopt);
}

// Assets compare by name and type only; file paths are ignored, and the name is case-sensitive
// ("Logo" differs from "logo"). The hash ignores type, so an Image and a Data asset with the same
// name hash alike while comparing unequal.
TEST(AssetEquality, NameAndTypeMakeTheAsset) {
  TDAsset a{"logo", {"/a/logo.png"}, TDAssetType::Image};
  EXPECT_EQ(a, (TDAsset{"logo", {"/b/logo@2x.png"}, TDAssetType::Image}));
  EXPECT_NE(a, (TDAsset{"logo", {}, TDAssetType::Data}));
  EXPECT_NE(a, (TDAsset{"Logo", {}, TDAssetType::Image}));
  EXPECT_EQ(a.hash(), (TDAsset{"logo", {}, TDAssetType::Data}).hash());
}

TEST_F(PackageDocumentTest, PackageIndexesItsAssetsByTypeAndName) {
  auto document = TDAppDocument::open(kShop);
  ASSERT_TRUE(document);
  struct Expected {
    TDAssetType type;
    std::vector<std::string> names;
  };
  const Expected expected[] = {
      {TDAssetType::Image, {"Photo", "logo"}},
      {TDAssetType::Video, {"clip.mov"}},
      {TDAssetType::Data, {"data.json"}},
      {TDAssetType::Web, {"page.html"}},
  };
  for (const auto& e : expected) {
    // Each populated type yields a list of shared asset pointers. Its length must match the type's
    // name map, so no name is listed twice.
    auto assets = document->availableAssetsOfType(e.type);
    ASSERT_TRUE(assets);
    EXPECT_EQ(namesOf(*assets), e.names) << static_cast<int>(e.type);
    EXPECT_EQ(document->assetsByTypeAndName.at(e.type).size(), e.names.size());
    for (const auto& asset : *assets) EXPECT_EQ(asset->type, e.type);
  }
  const TDAsset& logo = *document->assetsByTypeAndName.at(TDAssetType::Image).at("logo");
  // The three scale variants of logo form a single asset, plain file first. They sit directly
  // inside the assets library, not in a subfolder.
  EXPECT_EQ(fileNamesOf(logo), (std::vector<std::string>{"logo.png", "logo@2x.png", "logo@3x.png"}));
  EXPECT_EQ(fs::path(logo.filePaths[0]).parent_path(), fs::path(*document->pathToAssetsLibrary()));
  EXPECT_EQ(fileNamesOf(*document->assetsByTypeAndName.at(TDAssetType::Image).at("Photo")),
            std::vector<std::string>{"Photo.JPG"});
  // Other has no list at all, not an empty one; notes.txt is left out of every index. Compare the
  // empty Image list of a package with no library, below.
  EXPECT_FALSE(document->availableAssetsOfType(TDAssetType::Other));
  EXPECT_EQ(document->availableAssetsByType.size(), 4u);  // notes.txt is nowhere
}

TEST_F(PackageDocumentTest, OpeningNamesTheAppAfterThePackageAndNotesTheMove) {
  // The package is opened with a trailing slash. The stored file URL is still the normalized path
  // without it.
  auto document = TDAppDocument::open(kShop + "/");
  ASSERT_TRUE(document);
  const TDModelApp& app = *document->appModel;
  // The app is renamed after the package file name without its extension, whatever name the model
  // file held.
  EXPECT_EQ(app.name, "Shop");
  EXPECT_EQ(app.appID, "shop-1");
  EXPECT_EQ(document->fileURL(), fs::path(kShop).lexically_normal().string());
  EXPECT_EQ(app.lastKnownFilePath, safeFileURLWithPath(kShop));
  // It was last saved elsewhere: the links to the old place are dropped.
  EXPECT_EQ(app.githubRepoOwner, std::nullopt);
  EXPECT_EQ(app.githubRepoName, std::nullopt);
  // Opening stamps the app with the running plugin's manifest version.
  EXPECT_EQ(app.sketchPluginVersion, pluginManifestVersion());
  EXPECT_EQ(document->pathToAssetsLibrary(), kShop + "/app.zeltoSketchExport.assets");
  EXPECT_EQ(document->pathToThumbsLibrary(), kShop + "/thumbs");
}

TEST_F(PackageDocumentTest, OpenedAppHasItsScreensNamed) {
  auto app = TDModel::create<TDModelApp>();
  // Two screens share the view name "Home". After opening, the names are lowercased and made
  // unique by suffixing: "home", "home1".
  app->screens = {app->createInstanceOfModelClass<TDModelScreen>(), app->createInstanceOfModelClass<TDModelScreen>()};
  app->screens[0]->viewName = app->screens[1]->viewName = "Home";
  const std::string package = dir + "/Named.quillon";
  // The package holds only the model file, with no assets library or thumbs, and it still opens.
  write(package + "/app.zeltoSketchExport", *ns::toJSON(app->toDictionary()));
  auto document = TDAppDocument::open(package);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->appModel->allScreenNames(), (std::vector<std::optional<std::string>>{"home", "home1"}));
}

TEST_F(PackageDocumentTest, OpeningFailsWithoutAnAppToRead) {
  struct Case {
    const char* label;
    std::optional<std::string> modelFile;  // none: no model file
    TDAppDocumentError code;
  };
  // The error codes by case: NoModelFile when the file is absent. UnreadableModel for text that is
  // not JSON, JSON that is not an object, an object without model_class, a class name the decoder
  // does not know, and a known model class that is not an app.
  const Case cases[] = {
      {"no model file", std::nullopt, TDAppDocumentError::NoModelFile},
      {"not JSON", "{not json", TDAppDocumentError::UnreadableModel},
      {"an array", "[1, 2]", TDAppDocumentError::UnreadableModel},
      {"a bare string", "\"app\"", TDAppDocumentError::UnreadableModel},
      {"no model class", "{\"name\": \"x\"}", TDAppDocumentError::UnreadableModel},
      {"an unknown class", "{\"model_class\": \"NSTask\"}", TDAppDocumentError::UnreadableModel},
      {"another model", "{\"model_class\": \"TDModelColor\"}", TDAppDocumentError::UnreadableModel},
  };
  for (const auto& c : cases) {
    // Each case gets its own package whose name contains spaces, so no case sees another's model
    // file.
    const std::string package = dir + "/" + c.label + ".quillon";
    ASSERT_TRUE(ns::createDirectory(package, true));
    if (c.modelFile) write(package + "/app.zeltoSketchExport", *c.modelFile);
    ns::Error error;
    EXPECT_FALSE(TDAppDocument::open(package, &error)) << c.label;
    EXPECT_EQ(error.domain, kTDAppDocumentErrorDomain) << c.label;
    EXPECT_EQ(error.code, static_cast<long>(c.code)) << c.label;
    // Every failure must also carry a user-facing description, not just a code.
    EXPECT_FALSE(error.localizedDescription().empty()) << c.label;
  }
  ns::Error error;
  EXPECT_FALSE(TDAppDocument::open(dir + "/Nothing.quillon", &error));
  EXPECT_EQ(error.code, static_cast<long>(TDAppDocumentError::NoPackage));
  // A plain file with a package suffix is refused as NoPackage, the same as a path that does not
  // exist.
  write(dir + "/File.quillon", "{}");
  EXPECT_FALSE(TDAppDocument::open(dir + "/File.quillon", &error));
  EXPECT_EQ(error.code, static_cast<long>(TDAppDocumentError::NoPackage));
}

TEST_F(PackageDocumentTest, NewDocumentUsesATemporaryLibraryRemovedOnClose) {
  std::string library;
  {
    TDAppDocument document;
    library = document.tempAssetsLibPath;
    EXPECT_EQ(fs::path(library).filename(), "app.zelto.assets");
    // In the user's own folder, never one the machine's users share.
    const fs::path own = fs::path(library).parent_path().parent_path();
    EXPECT_EQ(own.string(), tempLib());
    // For an effective user ID of 501, the root would be "com.zeltoapp.zelto-501".
    EXPECT_EQ(own.filename(), "com.zeltoapp.zelto-" + std::to_string(::geteuid()));
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(document.pathToAssetsLibrary(), library);
    EXPECT_TRUE(fs::is_directory(library));
    EXPECT_TRUE(fs::is_empty(library));
    EXPECT_EQ(document.appModel->name, "Untitled");
    // An unsaved document has no file URL and no thumbs library. saveDocument has nowhere to write
    // and reports NoLocation.
    EXPECT_FALSE(document.fileURL());
    EXPECT_FALSE(document.pathToThumbsLibrary());
    ns::Error error;
    EXPECT_FALSE(document.saveDocument(&error));  // nowhere to save in place
    EXPECT_EQ(error.code, static_cast<long>(TDAppDocumentError::NoLocation));
    // A temporary document is built and destroyed within the expression. Its library path must
    // still differ from this document's.
    EXPECT_NE(TDAppDocument().tempAssetsLibPath, library);  // each document its own
  }
  // Destroying the document removes its per-document folder. Only that folder is checked, not the
  // shared root above it.
  EXPECT_FALSE(fs::exists(fs::path(library).parent_path()));
}

TEST_F(PackageDocumentTest, SavedPackageReopensWithItsModelAndAssets) {
  TDAppDocument document;
  write(document.tempAssetsLibPath + "/hero@2x.png", "png");
  document.appModel->appID = "site-9";
  int posted = 0;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      TDUIViewAssetsUpdatedNotification, document.appModel, [&](const ns::Notification&) { ++posted; });
  const std::string package = dir + "/Site.quillon";
  ASSERT_TRUE(document.saveToURL(package));
  ns::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(document.fileURL(), package);
  // Saving to a new location renames the app after the package, just as opening does.
  EXPECT_EQ(document.appModel->name, "Site");

  // The model file is compact JSON of the app; the assets came along.
  auto text = ns::readTextFile(package + "/app.zeltoSketchExport");
  ASSERT_TRUE(text);
  // No newline and no ": " separator in the model file show that the JSON is written compact
  // rather than pretty-printed.
  EXPECT_EQ(text->find('\n'), std::string::npos);
  EXPECT_EQ(text->find(": "), std::string::npos);
  EXPECT_TRUE(fs::exists(package + "/app.zeltoSketchExport.assets/hero@2x.png"));
  EXPECT_EQ(namesOf(*document.availableAssetsOfType(TDAssetType::Image)), std::vector<std::string>{"hero"});
  EXPECT_FALSE(fs::exists(package + "/thumbs"));
  // A new document has no thumbs, so the save creates neither the thumbs folder nor thumb.jpg.
  EXPECT_FALSE(fs::exists(package + "/thumb.jpg"));  // none to take along

  auto reopened = TDAppDocument::open(package);
  ASSERT_TRUE(reopened);
  EXPECT_TRUE(reopened->appModel->isEqual(*document.appModel));
  EXPECT_EQ(reopened->appModel->lastKnownFilePath, safeFileURLWithPath(package));
  EXPECT_EQ(namesOf(*reopened->availableAssetsOfType(TDAssetType::Image)), std::vector<std::string>{"hero"});
  // Nothing is left beside the package.
  EXPECT_EQ(ns::contentsOfDirectory(dir), std::vector<std::string>{"Site.quillon"});
}

TEST_F(PackageDocumentTest, SavingInPlaceKeepsThumbsAndRecordsTheSave) {
  const std::string package = shopCopy();
  auto document = TDAppDocument::open(package);
  ASSERT_TRUE(document);
  document->appModel->ownerName = "Ann";
  // This file lands in the library before the save. The index lists it afterwards, so saving
  // rescans the library.
  write(package + "/app.zeltoSketchExport.assets/extra.css", "p{}");
  // The action logger is shared by all tests, so the check is one new entry relative to the count
  // before.
  const std::size_t logged = TDActionLogger::shared()->actionLogs().size();
  ASSERT_TRUE(document->saveDocument());
  ASSERT_EQ(TDActionLogger::shared()->actionLogs().size(), logged + 1);
  EXPECT_TRUE(TDActionLogger::shared()->actionLogs().back().ends_with(" - Document Saved"));
  EXPECT_EQ(namesOf(*document->availableAssetsOfType(TDAssetType::Web)),
            (std::vector<std::string>{"extra.css", "page.html"}));
  EXPECT_EQ(ns::readTextFile(package + "/thumbs/screen_1.png"), "thumb\n");
  EXPECT_EQ(ns::readTextFile(package + "/thumb.jpg"), "jpg\n");
  auto reopened = TDAppDocument::open(package);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->appModel->ownerName, "Ann");
  // The GitHub owner was cleared when the copy was first opened. The in-place save wrote that
  // cleared value, so it stays absent after reopening.
  EXPECT_EQ(reopened->appModel->githubRepoOwner, std::nullopt);  // dropped at the first open, saved so
}

TEST_F(PackageDocumentTest, PackageWithoutLibraryGetsAnEmptyOneAfterSaving) {
  const std::string package = shopCopy();
  fs::remove_all(package + "/app.zeltoSketchExport.assets");
  auto document = TDAppDocument::open(package);
  ASSERT_TRUE(document);
  // With the library folder removed, the Image list exists but is empty. Contrast Other above,
  // which has no list at all.
  EXPECT_TRUE(document->availableAssetsOfType(TDAssetType::Image)->empty());
  ASSERT_TRUE(document->saveDocument());
  EXPECT_TRUE(fs::is_directory(package + "/app.zeltoSketchExport.assets"));
  EXPECT_TRUE(fs::is_empty(package + "/app.zeltoSketchExport.assets"));
}

TEST_F(PackageDocumentTest, MovedPackageDropsItsOldLinksOnlyWhenMoved) {
  TDAppDocument document;
  document.appModel->githubRepoOwner = "me";
  document.appModel->links->lastShareLinkValid = true;
  ASSERT_TRUE(document.saveToURL(dir + "/A.quillon"));
  // After saveToURL alone, the file would not yet record this location. The second save stores A's
  // path, so that A later counts as unmoved and B as moved.
  ASSERT_TRUE(document.saveDocument());  // the file now records where it is
  ASSERT_TRUE(ns::copyItem(dir + "/A.quillon", dir + "/B.quillon"));

  auto same = TDAppDocument::open(dir + "/A.quillon");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->appModel->githubRepoOwner, "me");
  auto moved = TDAppDocument::open(dir + "/B.quillon");
  ASSERT_TRUE(moved);
  // Opening the copy sees a recorded location other than B. It drops the links and renames the app
  // after B.
  EXPECT_EQ(moved->appModel->githubRepoOwner, std::nullopt);
  EXPECT_EQ(moved->appModel->name, "B");
}

TEST_F(PackageDocumentTest, FailedSaveLeavesTheOldPackageWhole) {
  const std::string package = shopCopy();
  auto before = ns::readTextFile(package + "/app.zeltoSketchExport");
  auto document = TDAppDocument::open(package);
  ASSERT_TRUE(document);
  // A bytes value has no JSON form, so encoding the model fails partway through the save.
  document->appModel->similarScreenIds = rt::Value(rt::Value::Bytes{1, 2});  // data has no JSON form
  ns::Error error;
  EXPECT_FALSE(document->saveDocument(&error));
  EXPECT_EQ(error.code, static_cast<long>(TDAppDocumentError::SaveFailed));
  // The model file is unchanged byte for byte, and nothing extra is left beside the package. The
  // failed save never touched the old package.
  EXPECT_EQ(ns::readTextFile(package + "/app.zeltoSketchExport"), before);
  EXPECT_EQ(ns::contentsOfDirectory(dir), std::vector<std::string>{"Shop.quillon"});
}

}  // namespace
}  // namespace zelto

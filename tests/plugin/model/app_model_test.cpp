// The app model: defaults, short IDs from the registry, unique screen and
// action names, the homepage, server metadata, equality, copies and JSON.
#include <gtest/gtest.h>

#include "platform/foundation/json.h"
#include "platform/foundation/notification_center.h"
#include "plugin/model/app.h"
#include "plugin/model/decoder.h"

namespace zelto {
namespace {

using Names = std::vector<std::string>;
using OptionalNames = std::vector<std::optional<std::string>>;

// Each test first installs the shared decoder as the model mapping, which the decoding calls below
// go through.
class AppModelTest : public ::testing::Test {
 protected:
  void SetUp() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }

  // An app whose screens carry these variable IDs (none: unnamed).
  static std::shared_ptr<TDModelApp> appWithScreens(const OptionalNames& names) {
    auto app = TDModel::create<TDModelApp>();
    // Drops the factory's default screen so that index i of screens matches names[i].
    app->screens.clear();
    for (const auto& name : names) {
      auto screen = app->createInstanceOfModelClass<TDModelScreen>();
      screen->variableID = name;
      app->screens.push_back(screen);
    }
    return app;
  }
  // Adds a present-screen action with the given name to the view and returns it. The tests use it
  // to take names that screen and action naming both look at.
  static std::shared_ptr<TDModelAction> addAction(TDModelView& view, const std::string& name) {
    auto action = TDModel::create<TDModelActionPresentScreen>();
    action->name = name;
    view.actions.push_back(action);
    return action;
  }
};

TEST_F(AppModelTest, NewAppHasOneScreenAndOneViewFromItsFactory) {
  auto app = TDModel::create<TDModelApp>();
  // The order of the field names is checked, not just which names are there.
  EXPECT_EQ(app->fieldNames(),
            (Names{"modelID", "variableID", "md5", "appVersion", "name", "ownerName", "appID", "ownerID", "screens",
                   "views", "theme", "links", "codeLanguage", "githubRepoOwner", "githubRepoName",
                   "lastKnownFilePath", "sketchPageID", "swipeScreensDisabled", "uniqueVarsPerScreen",
                   "similarScreenIds", "widgetSnippet", "fontFallbacks", "customMetaTags", "isComponent", "isPrivate",
                   "components"}));
  // For an app, the light field list is the same as the full list.
  EXPECT_EQ(app->lightFieldNames(), app->fieldNames());
  // rfind with position 0 can only match at the start, so this checks that the ID starts with
  // "app_".
  EXPECT_EQ(app->modelID.rfind("app_", 0), 0u);
  rt::Value d = app->toDictionary();
  EXPECT_EQ(d["model_class"], rt::Value("TDModelApp"));
  EXPECT_EQ(d["appVersion"], rt::Value("1.0"));
  EXPECT_EQ(d["name"], rt::Value("Untitled"));
  EXPECT_EQ(d["ownerName"], rt::Value("Unknown"));
  EXPECT_EQ(d["ownerID"], rt::Value("Unknown"));
  EXPECT_EQ(d["theme"]["name"], rt::Value("Default Theme"));
  // The factory gives a new app one screen, screen_1 titled "Screen 1", and one view, View_1
  // titled "View 1". Later numbering counts from these.
  ASSERT_EQ(d["screens"].size(), 1u);
  EXPECT_EQ(d["screens"].at(0)["model_class"], rt::Value("TDModelScreen"));
  EXPECT_EQ(d["screens"].at(0)["modelID"], rt::Value("screen_1"));
  EXPECT_EQ(d["screens"].at(0)["viewName"], rt::Value("Screen 1"));
  ASSERT_EQ(d["views"].size(), 1u);
  EXPECT_EQ(d["views"].at(0)["modelID"], rt::Value("View_1"));
  EXPECT_EQ(d["views"].at(0)["viewName"], rt::Value("View 1"));
  // A new app has no cloud ID and no components, so neither key is written.
  EXPECT_FALSE(d.contains("appID"));
  EXPECT_FALSE(d.contains("components"));
}

TEST_F(AppModelTest, GeneratedIDsStartAtTheCountAndSkipTakenOnes) {
  struct Case {
    Names recorded;
    std::string expected;
  };
  // Each search starts at the count of recorded IDs plus one and steps up until it finds a free
  // ID. With screen_2 recorded it tries screen_2, which is taken, and gives screen_3. With
  // screen_5 and screen_6 recorded the count is two, so screen_3 is free at once.
  const Case cases[] = {
      {{}, "screen_1"},
      {{"screen_1", "screen_3"}, "screen_4"},  // screen_3 is tried first, and taken
      {{"screen_2"}, "screen_3"},
      {{"screen_1", "screen_1"}, "screen_3"},  // a repeated ID counts twice
      {{"screen_5", "screen_6"}, "screen_3"},
  };
  auto app = TDModel::create<TDModelApp>();
  for (const auto& c : cases) {
    // Replaces the whole registry for each case, so no case sees IDs from the one before; only the
    // screen prefix varies.
    app->existingIDsByPrefix = {{{"screen", c.recorded}, {"View", {"View_1"}}}};
    EXPECT_EQ(app->generateUniqueIDForClass(TDModelScreen::modelClass()), c.expected) << c.expected;
    EXPECT_EQ((*app->existingIDsByPrefix)["screen"], c.recorded);  // asking records nothing
  }
}

TEST_F(AppModelTest, FactoryRecordsItsIDsAndNamesViewsAfterThem) {
  auto app = TDModel::create<TDModelApp>();
  auto screen = app->createInstanceOfModelClass<TDModelScreen>();
  // The new app already holds the factory's screen_1, so the next screen is screen_2, and its view
  // name follows the same number.
  EXPECT_EQ(screen->modelID, "screen_2");
  EXPECT_EQ(screen->viewName, "Screen 2");
  EXPECT_EQ(app->createInstanceOfModelClass<TDModelScreen>()->modelID, "screen_3");
  auto view = app->createInstanceOfModelClass<TDModelView>();
  EXPECT_EQ(view->modelID, "View_2");
  EXPECT_EQ(view->viewName, "View 2");
  auto action = app->createInstanceOfModelClass<TDModelActionPresentScreen>();
  // Actions are numbered under their own beautyIDPrefix, so the first one gets _1 however many
  // screens and views exist.
  EXPECT_EQ(action->modelID, action->beautyIDPrefix() + "_1");
}

TEST_F(AppModelTest, DecodedAppCountsTheIDsItWasDecodedWith) {
  auto app = TDModel::create<TDModelApp>();
  // With the default screen this gives four screens, screen_1 to screen_4.
  for (int i = 0; i < 3; ++i) app->screens.push_back(app->createInstanceOfModelClass<TDModelScreen>());
  // After a round trip through the dictionary, the decoded app counts the IDs it was decoded with:
  // four screens give screen_5 next, and the single view gives View_2.
  auto decoded = std::dynamic_pointer_cast<TDModelApp>(TDModelDecoder::modelObjectFromDictionary(app->toDictionary()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->generateUniqueIDForClass(TDModelScreen::modelClass()), "screen_5");
  EXPECT_EQ(decoded->generateUniqueIDForClass(TDModelView::modelClass()), "View_2");
}

TEST_F(AppModelTest, ScreenNamesAreUniqueRegardlessOfCase) {
  // The third screen has no name, so allScreenNames reports nullopt for it. That screen is also
  // the one named in the cases below.
  auto app = appWithScreens({"home", "about", std::nullopt});
  EXPECT_FALSE(app->isLegalScreenVarName("HOME"));
  EXPECT_TRUE(app->isLegalScreenVarName("contact"));
  EXPECT_EQ(app->allScreenNames(), (OptionalNames{"home", "about", std::nullopt}));
  addAction(*app->screens[1], "Screen1");  // action names are taken too, once numbering starts

  struct Case {
    std::optional<std::string> suggestion;
    std::string expected;
  };
  // "Home" lowers to "home", which is taken whatever its case, so it becomes "home1". "My Page"
  // turns into camel case "myPage". A missing, empty or symbol-only suggestion falls back to
  // "screen" plus a number, and screen1 is blocked by the action "Screen1", so it becomes screen2.
  const Case cases[] = {
      {"Home", "home1"},      {"My Page", "myPage"}, {std::nullopt, "screen2"},
      {"", "screen2"},        {"!!", "screen2"},     {"About", "about1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app->uniqueVarNameForScreen(*app->screens[2], c.suggestion), c.expected) << c.suggestion.value_or("-");
  // With no action in the way, the fallback takes screen1. The fallback always carries a number.
  EXPECT_EQ(appWithScreens({"home"})->uniqueVarNameForScreen(TDModelScreen(), std::nullopt), "screen1");
  // "Home1" blocks home1 regardless of letter case, so the next free name is home2.
  EXPECT_EQ(appWithScreens({"home", "Home1"})->uniqueVarNameForScreen(TDModelScreen(), "home"), "home2");
}

TEST_F(AppModelTest, MissingScreenNamesComeFromViewNames) {
  auto app = appWithScreens({std::nullopt, std::nullopt, std::nullopt, "kept"});
  const char* viewNames[] = {"Home", "Home", "", "Kept"};
  for (std::size_t i = 0; i < app->screens.size(); ++i) app->screens[i]->viewName = viewNames[i];
  auto child = TDModel::create<TDModelView>();
  child->viewName = "Buy Button";
  app->screens[0]->subviews.push_back(child);
  // Names come from the view names. The two "Home" screens get home and home1, the empty view name
  // falls back to screen1, and the screen that already had a name keeps it. Subviews get names as
  // well.
  app->fillMissingVarNamesRecursive();
  EXPECT_EQ(app->allScreenNames(), (OptionalNames{"home", "home1", "screen1", "kept"}));
  EXPECT_TRUE(child->variableID && !child->variableID->empty());
}

TEST_F(AppModelTest, ActionNamesCompareWithLetterCase) {
  auto app = appWithScreens({"home", "about"});
  auto subview = TDModel::create<TDModelView>();
  app->screens[1]->subviews.push_back(subview);
  addAction(*app->screens[0], "Open");
  addAction(*subview, "open");
  addAction(*app->screens[0], "");  // unnamed: adds nothing
  // Collects names from screens and their subviews, in screen order, keeping letter case; "Open"
  // and "open" are both listed.
  EXPECT_EQ(app->allActionNames(), (Names{"Open", "open"}));

  const TDModelActionPresentScreen open;
  const TDModelActionSelectTab selectTab;
  struct Case {
    const TDModelAction* action;
    std::optional<std::string> suggestion;
    std::string expected;
  };
  // "OPEN" only has its first letter lowered, and no action is named exactly "oPEN". A missing
  // suggestion uses the class's display name. An empty one falls back to "selectTab" plus a number
  // even though no action uses selectTab.
  const Case cases[] = {
      {&open, "Open", "open1"},  // legal form "open" is taken exactly
      {&open, "OPEN", "oPEN"},
      {&open, "Close", "close"},
      {&open, std::nullopt, "open1"},  // from the class's display name "Open"
      {&selectTab, "", "selectTab1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app->uniqueNameForAction(*c.action, c.suggestion), c.expected) << c.suggestion.value_or("-");
  // With no actions in the app, the legal form "open" is free and needs no number.
  EXPECT_EQ(appWithScreens({"home"})->uniqueNameForAction(open, "Open"), "open");
}

TEST_F(AppModelTest, HomepageIsTheLastHomeScreenElseTheFirst) {
  struct Case {
    std::vector<bool> home;
    std::optional<std::string> expected;
  };
  // The last screen marked isAppRoot wins, so s3 beats s1. With no marked screen the first screen
  // is used. An app with no screens has no homepage.
  const Case cases[] = {
      {{false, true, false, true}, "s3"},
      {{true, false}, "s0"},
      {{false, false}, "s0"},
      {{false, true}, "s1"},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    OptionalNames names;
    // Screen IDs follow their indexes, so each expected ID names the winning index.
    for (std::size_t i = 0; i < c.home.size(); ++i) names.push_back("s" + std::to_string(i));
    auto app = appWithScreens(names);
    for (std::size_t i = 0; i < c.home.size(); ++i) app->screens[i]->isAppRoot = c.home[i];
    EXPECT_EQ(app->homepageVarId(), c.expected) << c.home.size();
  }
}

TEST_F(AppModelTest, MetadataFillsEveryFieldFromAServerRecord) {
  auto app = TDModel::create<TDModelApp>();
  // The record carries every key fillMetadata reads. Flags arrive as true, 1, "1" and "true", and
  // numbers arrive both as numbers and as text such as "7" and "4".
  app->fillMetadata(rt::Value::dictOf({
      {"id", "a-1"}, {"assets_file_url", "https://cdn/a.zip"}, {"version", "2.0"}, {"assets_file_version", "7"},
      {"github_repo_name", "site"}, {"github_repo_owner", "ann"}, {"sketch_page_id", "page-1"}, {"slug", "shop"},
      {"is_custom_slug", true}, {"is_white_label", 1}, {"is_portfolio", "1"}, {"is_published", "true"},
      {"is_private", true}, {"name", "Shop"}, {"domain", "shop.example"}, {"meta_title", "T"},
      {"meta_description", "D"}, {"meta_language", "en"}, {"meta_image_url", "https://img"},
      {"meta_favicon_url", "https://fav"}, {"is_meta_enabled_facebook", true}, {"is_meta_enabled_twitter", 0},
      {"analytics_snippet", "<script/>"}, {"live_release_version", 3}, {"latest_release_version", "4"},
      {"latest_release_short_id", "r4"}, {"updated_at", "2019-03-04T05:06:07"},
  }));
  EXPECT_EQ(app->appID, "a-1");
  EXPECT_EQ(app->assetsZipFileUrl, "https://cdn/a.zip");
  EXPECT_EQ(app->appVersion, "2.0");
  EXPECT_EQ(app->assetsVersion, 7);
  EXPECT_EQ(app->githubRepoName, "site");
  EXPECT_EQ(app->githubRepoOwner, "ann");
  EXPECT_EQ(app->sketchPageID, "page-1");
  EXPECT_EQ(app->slug, "shop");
  // All five flags were sent in different forms, and each one must read as true.
  EXPECT_TRUE(app->isCustomSlug && app->isWhiteLabel && app->isPortfolio && app->isPublished && app->isPrivate);
  EXPECT_EQ(app->name, "Shop");
  EXPECT_EQ(app->domain, "shop.example");
  EXPECT_EQ(app->metaTitle, "T");
  EXPECT_EQ(app->metaTagDescription, "D");
  EXPECT_EQ(app->metaTagLanguage, "en");
  EXPECT_EQ(app->metaTagImageURL, "https://img");
  EXPECT_EQ(app->metaFaviconImageURL, "https://fav");
  EXPECT_TRUE(app->isEnabledMetaTagsFacebook);
  // The number 0 reads as false.
  EXPECT_FALSE(app->isEnabledMetaTagsTwitter);
  EXPECT_EQ(app->analyticsSnippet, "<script/>");
  EXPECT_EQ(app->liveReleaseVersion, 3);
  EXPECT_EQ(app->latestReleaseVersion, 4);
  EXPECT_EQ(app->latestReleaseShortId, "r4");
  // updated_at is read as UTC seconds since the epoch and stored as a double.
  EXPECT_EQ(app->appServerLastUpdate, 1551675967.0);
}

TEST_F(AppModelTest, PartialRecordKeepsWhatItDoesNotCarry) {
  auto app = TDModel::create<TDModelApp>();
  app->fillMetadata(rt::Value::dictOf({{"id", "a-1"}, {"name", "Shop"}, {"sketch_page_id", "p"}, {"slug", "s"},
                                       {"is_published", true}, {"live_release_version", 3},
                                       {"updated_at", "2019-03-04T05:06:07"}}));
  // A record with only an id leaves every field it does not carry as it was.
  app->fillMetadata(rt::Value::dictOf({{"id", "a-1"}}));
  EXPECT_EQ(app->name, "Shop");
  EXPECT_EQ(app->sketchPageID, "p");
  EXPECT_EQ(app->slug, "s");
  EXPECT_TRUE(app->isPublished);
  EXPECT_EQ(app->liveReleaseVersion, 3);
  // Only checks that the server date still has a value.
  EXPECT_TRUE(app->appServerLastUpdate);

  // A key carried as null counts as absent: server records carry nulls
  // routinely, and they used to wipe the server date and the page ID.
  app->fillMetadata(rt::Value::dictOf({{"id", nullptr},
                                       {"name", nullptr},
                                       {"slug", nullptr},
                                       {"is_published", nullptr},
                                       {"live_release_version", nullptr},
                                       {"updated_at", nullptr},
                                       {"sketch_page_id", nullptr}}));
  EXPECT_EQ(app->appID, "a-1");
  EXPECT_EQ(app->name, "Shop");
  EXPECT_EQ(app->slug, "s");
  EXPECT_TRUE(app->isPublished);
  EXPECT_EQ(app->liveReleaseVersion, 3);
  EXPECT_EQ(app->appServerLastUpdate, 1551675967.0);
  EXPECT_EQ(app->sketchPageID, "p");

  // An unusable value clears, except where only a value of the right kind
  // counts; the name and version keep a text.
  app->fillMetadata(rt::Value::dictOf({{"version", 2},
                                       {"slug", 5},
                                       {"domain", 5},
                                       {"is_published", "x"},
                                       {"live_release_version", "x"},
                                       {"updated_at", "2019-03-04"},
                                       {"sketch_page_id", 12}}));
  EXPECT_EQ(app->name, "Shop");
  // A number is not accepted as the version, so appVersion keeps its default "1.0". The name was
  // not sent, so it stays too.
  EXPECT_EQ(app->appVersion, "1.0");
  // A slug or domain of the wrong type clears the field instead of keeping the old value.
  EXPECT_EQ(app->slug, std::nullopt);
  EXPECT_EQ(app->domain, std::nullopt);
  // An unreadable flag reads as false, and an unreadable release version reads as 0.
  EXPECT_FALSE(app->isPublished);
  EXPECT_EQ(app->liveReleaseVersion, 0);
  EXPECT_EQ(app->appServerLastUpdate, std::nullopt);  // a date without a time is no date
  EXPECT_EQ(app->sketchPageID, "p");                  // only a text replaces the page ID
  // No id key was sent, so the cloud ID is kept.
  EXPECT_EQ(app->appID, "a-1");
}

TEST_F(AppModelTest, ARecordAsTheServerSendsItWithNullsWipesNothing) {
  auto app = TDModel::create<TDModelApp>();
  app->fillMetadata(rt::Value::dictOf({{"id", "a-1"},
                                       {"name", "Shop"},
                                       {"sketch_page_id", "page-1"},
                                       {"slug", "shop"},
                                       {"domain", "shop.example"},
                                       {"meta_title", "T"},
                                       {"is_private", true},
                                       {"assets_file_version", 7},
                                       {"updated_at", "2019-03-04T05:06:07"}}));
  // Every key present, most of them null, as a fresh record of the cloud's.
  rt::Value record = rt::Value::dictOf({{"id", "a-1"}, {"slug", "shop-2"}});
  // Every metadata key except id and slug is set to null, so only the slug should change.
  for (const char* key : {"assets_file_url",
                          "version",
                          "assets_file_version",
                          "github_repo_name",
                          "github_repo_owner",
                          "sketch_page_id",
                          "is_custom_slug",
                          "is_white_label",
                          "is_portfolio",
                          "is_published",
                          "is_private",
                          "name",
                          "domain",
                          "meta_title",
                          "meta_description",
                          "meta_language",
                          "meta_image_url",
                          "meta_favicon_url",
                          "is_meta_enabled_facebook",
                          "is_meta_enabled_twitter",
                          "analytics_snippet",
                          "live_release_version",
                          "latest_release_version",
                          "latest_release_short_id",
                          "updated_at"})
    record.set(key, nullptr);
  // Null keys are skipped one by one, so the non-null slug still updates while the earlier values
  // survive.
  app->fillMetadata(record);
  EXPECT_EQ(app->slug, "shop-2");
  EXPECT_EQ(app->sketchPageID, "page-1");
  EXPECT_EQ(app->appServerLastUpdate, 1551675967.0);
  EXPECT_EQ(app->name, "Shop");
  EXPECT_EQ(app->domain, "shop.example");
  EXPECT_EQ(app->metaTitle, "T");
  EXPECT_TRUE(app->isPrivate);
  EXPECT_EQ(app->assetsVersion, 7);

  // No record at all (a null or a list where the record goes) changes nothing.
  app->fillMetadata(rt::Value());
  app->fillMetadata(rt::Value::Array{rt::Value("x")});
  EXPECT_EQ(app->appID, "a-1");
  EXPECT_EQ(app->slug, "shop-2");
}

// Apps that share a cloud ID compare equal; an app without one equals only itself.
TEST_F(AppModelTest, AppsAreEqualByCloudIDAndEachEqualsItself) {
  auto a = TDModel::create<TDModelApp>();
  auto b = TDModel::create<TDModelApp>();
  EXPECT_TRUE(a->isEqual(*a));
  // Two new apps have no cloud ID, so they are never equal, even though their contents match.
  EXPECT_FALSE(a->isEqual(*b));
  // A copy is a separate object without a cloud ID, so it does not equal its source either.
  EXPECT_FALSE(a->isEqual(*a->copy()));
  a->appID = "x";
  EXPECT_FALSE(a->isEqual(*b));
  EXPECT_FALSE(b->isEqual(*a));
  b->appID = "x";
  b->name = "Other";
  b->screens.clear();
  // A shared appID makes the apps equal even though their names and screens differ, and their
  // hashes must then agree.
  EXPECT_TRUE(a->isEqual(*b));
  EXPECT_EQ(a->hash(), b->hash());
  // A model of another class is never equal to an app.
  EXPECT_FALSE(a->isEqual(*TDModel::create<TDModelScreen>()));
}

TEST_F(AppModelTest, CopyTakesOverServerValues) {
  auto app = TDModel::create<TDModelApp>();
  app->appID = "a-1";
  app->appServerLastUpdate = 100;
  app->assetsZipFileUrl = "https://cdn/a.zip";
  app->assetsVersion = 4;
  app->slug = "not-taken";
  // copyAs gives the copy already cast to TDModelApp, or null, which the ASSERT catches.
  auto copy = app->copyAs<TDModelApp>();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->appID, "a-1");
  EXPECT_EQ(copy->appServerLastUpdate, 100);
  EXPECT_EQ(copy->assetsZipFileUrl, "https://cdn/a.zip");
  EXPECT_EQ(copy->assetsVersion, 4);
  // The copy does not take the slug. Its dictionary still matches the source's because slug is not
  // among the app's field names.
  EXPECT_EQ(copy->slug, std::nullopt);
  EXPECT_EQ(copy->toDictionary(), app->toDictionary());
}

TEST_F(AppModelTest, JsonIsCompactAndWritesPermanentValues) {
  auto app = TDModel::create<TDModelApp>();
  // Applies a temporary override, x = 50, to the first view.
  app->views[0]->applyOverrides(rt::Value::dictOf({{"x", 50}}));
  auto json = app->toJson();
  ASSERT_TRUE(json);
  // Having no newline shows the JSON is written compact.
  EXPECT_EQ(json->find('\n'), std::string::npos);
  auto parsed = ns::parseJSON(*json);
  ASSERT_TRUE(parsed);
  // The JSON holds the view's permanent x of 0, not the overridden 50.
  EXPECT_EQ((*parsed)["views"].at(0)["x"], rt::Value(0));
  EXPECT_EQ(app->views[0]->x, 50);  // the state stays applied
  // Raw bytes cannot be written as JSON, so the test expects toJson to give nothing instead of
  // partial text.
  app->similarScreenIds = rt::Value(rt::Value::Bytes{1});
  EXPECT_EQ(app->toJson(), std::nullopt);
}

TEST_F(AppModelTest, MovingTheFileInvalidatesLinks) {
  auto app = TDModel::create<TDModelApp>();
  // The chained assignment sets both link flags to true.
  app->links->lastShareLinkValid = app->links->lastCodeExportLinkValid = true;
  app->githubRepoOwner = "ann";
  app->githubRepoName = "site";
  // Moving the file marks both links invalid and clears the repository owner and name.
  app->handleFileLocationChange();
  EXPECT_FALSE(app->links->lastShareLinkValid);
  EXPECT_FALSE(app->links->lastCodeExportLinkValid);
  EXPECT_EQ(app->githubRepoOwner, std::nullopt);
  EXPECT_EQ(app->githubRepoName, std::nullopt);
}

TEST_F(AppModelTest, ExportFixUpReachesScreensAndComponents) {
  auto app = TDModel::create<TDModelApp>();
  auto component = TDModel::create<TDModelView>();
  // Null entries in components and screens must be skipped without a crash.
  app->components = std::vector<TDModelViewPtr>{component, nullptr};
  app->screens.push_back(nullptr);
  app->fixModelAfterSketchExport();
  // The default screen and the component both get the border position "inside".
  EXPECT_EQ(app->screens[0]->borderPosition, "inside");
  EXPECT_EQ(component->borderPosition, "inside");
}

TEST_F(AppModelTest, ReenteringWhileBusyIsAProgrammingError) {
  auto app = TDModel::create<TDModelApp>();
  // The observer calls toDictionary while postUpdateNotification is still running, so the app is
  // re-entered while it is busy.
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      kModelUpdatedNotification, app, [&](const ns::Notification&) { app->toDictionary(); });
  // In debug builds the post must abort with a message containing "busy". In other builds gtest
  // runs it without expecting a death.
  EXPECT_DEBUG_DEATH(app->postUpdateNotification(), "busy");
  // Removing the observer keeps later tests from re-entering through it.
  ns::NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
}  // namespace zelto

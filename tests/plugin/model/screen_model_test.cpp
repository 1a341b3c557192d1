// Screens: defaults, fields, and the title naming the screen.
#include <gtest/gtest.h>

#include "plugin/model/decoder.h"
#include "plugin/model/screen.h"

namespace zelto {
namespace {

class ScreenModelTest : public ::testing::Test {
 protected:
  // Installs the decoder's shared instance as the class mapping before every test, so each test
  // starts from the same mapping that decoding a dictionary back into a model relies on.
  void SetUp() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }
};

TEST_F(ScreenModelTest, NewScreenIsAPhoneSizedViewNamedScreen) {
  auto screen = TDModel::create<TDModelScreen>();
  EXPECT_EQ(screen->x, 0);
  EXPECT_EQ(screen->y, 0);
  EXPECT_EQ(screen->width, 375);
  EXPECT_EQ(screen->height, 667);
  EXPECT_EQ(screen->viewName, "Screen");
  EXPECT_EQ(screen->title(), "");
  EXPECT_EQ(screen->navBehaviour, 2);
  EXPECT_EQ(screen->statusBarType, 0);
  EXPECT_FALSE(screen->isAppRoot);
  // rfind with a start position of 0 only looks at the very start, so it returns 0 exactly when
  // the generated ID begins with "screen_".
  EXPECT_EQ(screen->modelID.rfind("screen_", 0), 0u);
  const std::vector<std::string>& names = screen->fieldNames();
  const std::vector<std::string> own = {"title",         "isAppRoot",          "isSelectedInEditor",
                                        "statusBarType", "navBehaviour",       "selectedBreakpoint",
                                        "enabledBreakpoints", "exportCacheKey", "imageFilenames"};
  // The screen's list is the whole view list followed by its own nine names. The size check comes
  // first so that the slice below cannot start before begin().
  ASSERT_EQ(names.size(), TDModelView::modelClass().fieldNames().size() + own.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(own.size()), names.end()), own);
}

TEST_F(ScreenModelTest, DecodedTitleNamesTheScreenUnlessTheUserNamedIt) {
  struct Case {
    rt::Value title;
    bool userChangedViewName;
    std::string viewName;
  };
  // Only a non-empty string title on a screen whose name the user never changed gives "Screen:
  // <title>". An empty title, a missing key or a number leaves the stored "Home".
  const Case cases[] = {
      {"Welcome", false, "Screen: Welcome"},
      {"Welcome", true, "Home"},
      {"", false, "Home"},
      {rt::Value(), false, "Home"},
      {rt::Value(3), false, "Home"},
  };
  for (const auto& c : cases) {
    rt::Value d = TDModel::create<TDModelScreen>()->toDictionary();
    d.set("viewName", "Home");
    d.set("userChangedViewName", c.userChangedViewName);
    // A null title in a case means the key is left out of the dictionary, not stored as a null
    // value.
    if (c.title.isNull())
      d.erase("title");
    else
      d.set("title", c.title);
    auto screen = std::dynamic_pointer_cast<TDModelScreen>(TDModelDecoder::modelObjectFromDictionary(d));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->viewName, c.viewName) << c.title;
  }
}

TEST_F(ScreenModelTest, SettingATitleRenamesOnlyWhenNotEmpty) {
  auto screen = TDModel::create<TDModelScreen>();
  screen->setTitle("Cart");
  EXPECT_EQ(screen->viewName, "Screen: Cart");
  // Clearing the title empties it but keeps the name taken from the last non-empty title.
  screen->setTitle("");
  EXPECT_EQ(screen->title(), "");
  EXPECT_EQ(screen->viewName, "Screen: Cart");
  // Once the user has named the screen, setTitle still stores the title but no longer touches
  // viewName.
  screen->userChangedViewName = true;
  screen->setTitle("Checkout");
  EXPECT_EQ(screen->title(), "Checkout");
  EXPECT_EQ(screen->viewName, "Screen: Cart");
}

TEST_F(ScreenModelTest, ExportCacheFieldsSurviveACopy) {
  auto screen = TDModel::create<TDModelScreen>();
  screen->enabledBreakpoints = rt::Value::arrayOf({"768", "1280"});
  screen->exportCacheKey = "abc";
  screen->imageFilenames = rt::Value::arrayOf({"hero.png"});
  screen->isAppRoot = true;
  screen->statusBarType = 3;
  // The export cache fields and the flags must all travel through copyAs, not only the view
  // geometry.
  auto copy = screen->copyAs<TDModelScreen>();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->enabledBreakpoints, screen->enabledBreakpoints);
  EXPECT_EQ(copy->exportCacheKey, "abc");
  EXPECT_EQ(copy->imageFilenames, screen->imageFilenames);
  EXPECT_TRUE(copy->isAppRoot);
  EXPECT_EQ(copy->statusBarType, 3);
}

}  // namespace
}  // namespace zelto

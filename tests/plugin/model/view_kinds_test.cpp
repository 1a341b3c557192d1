// The small view kinds: defaults, size locks, ID prefixes and field lists;
// the image view's naming; tab bars, their items and tab-bar screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "plugin/model/app.h"
#include "plugin/model/decoder.h"
#include "plugin/model/other_views.h"
#include "plugin/model/tab_bar.h"
#include "plugin/model/tab_bar_screen.h"

namespace zelto {
namespace {

using Names = std::vector<std::string>;

// Fixture that installs the shared decoder as the model mapping, which the decoding tests below
// rely on.
class ViewKindsTest : public ::testing::Test {
 protected:
  void SetUp() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }
};

// Returns the fields a kind adds on top of the plain view. This relies on the base view's fields
// coming first in every kind's list, and on the kind's list being at least that long.
Names ownFields(const ModelClass& cls) {
  const Names& all = cls.fieldNames();
  return Names(all.begin() + static_cast<long>(TDModelView::modelClass().fieldNames().size()), all.end());
}

// Each row pins the default name, size, background color, size locks, ID prefix and the added
// fields, in order, of one kind. A false lock means that axis is fixed; the switch is fixed both
// ways, while the slider and the progress bar are fixed only in height.
TEST_F(ViewKindsTest, EachKindHasItsDefaultsSizeLocksPrefixAndFields) {
  struct Case {
    const ModelClass& cls;
    std::string viewName;
    float width, height;
    std::shared_ptr<TDModelColor> color;
    bool resizableWidth, resizableHeight;
    std::string prefix;
    Names own;
  };
  const Case cases[] = {
      {TDModelImageView::modelClass(), "Image", 100, 100, TDModelColor::clearColor(), true, true, "image",
       {"fileName", "imageName", "imageMode", "isTintOn", "tintColor"}},
      {TDModelMapView::modelClass(), "Map", 100, 100, TDModelColor::clearColor(), true, true, "map", {"address"}},
      {TDModelVideoView::modelClass(), "Video", 100, 100, TDModelColor::blackColor(), true, true, "video",
       {"videoName", "noControls", "autoplay", "allowFullScreen", "loop", "cover"}},
      {TDModelWebView::modelClass(), "WebView", 100, 100, TDModelColor::whiteColor(), true, true, "webView",
       {"url", "previewInEditor"}},
      {TDModelBlurView::modelClass(), "Blur", 100, 100, TDModelColor::clearColor(), true, true, "blurView", {"isDark"}},
      {TDModelGradientView::modelClass(), "Gradient", 100, 100, TDModelColor::clearColor(), true, true, "gradient",
       {"color1", "color2"}},
      {TDModelSwitchView::modelClass(), "Switch", 51, 31, TDModelColor::clearColor(), false, false, "switch",
       {"defaultValue"}},
      {TDModelSliderView::modelClass(), "Slider", 150, 31, TDModelColor::clearColor(), true, false, "slider", {}},
      {TDModelProgressView::modelClass(), "progressBar", 200, 2, TDModelColor::clearColor(), true, false,
       "progressBar", {}},
      {TDModelTabBar::modelClass(), "TabBar", 100, 49, TDModelColor::navBarDefaultColor(), true, true, "TabBar",
       {"tabbarButtonsColor", "tabbarItems", "firstSelectedTabIndex"}},
      {TDModelTabBarItem::modelClass(), "TabBar Item", 100, 100, TDModelColor::clearColor(), true, true,
       "TabBarItem", {"screenId", "title", "imageName", "selectedImageName"}},
      {TDModelWidget::modelClass(), "View", 100, 100, TDModelColor::clearColor(), true, true, "widget", {}},
      {TDModelCollectionView::modelClass(), "View", 100, 100, TDModelColor::clearColor(), true, true,
       "collectionView", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls.name());
    // Builds through the model class, then casts to make sure every kind really is a view.
    auto view = std::dynamic_pointer_cast<TDModelView>(c.cls.make());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->viewName, c.viewName);
    EXPECT_EQ(view->width, c.width);
    EXPECT_EQ(view->height, c.height);
    EXPECT_TRUE(view->color->isEqual(*c.color));
    EXPECT_EQ(view->resizableWidth(), c.resizableWidth);
    EXPECT_EQ(view->resizableHeight(), c.resizableHeight);
    EXPECT_EQ(view->beautyIDPrefix(), c.prefix);
    // rfind at position 0 is a starts-with check: the model ID must begin with the prefix and an
    // underscore.
    EXPECT_EQ(view->modelID.rfind(c.prefix + "_", 0), 0u);
    // No kind starts with a constraint set.
    EXPECT_FALSE(view->constraints);
    EXPECT_EQ(ownFields(c.cls), c.own);
  }
}

TEST_F(ViewKindsTest, OwnFieldDefaults) {
  auto image = TDModel::create<TDModelImageView>();
  EXPECT_FALSE(image->fileName);
  EXPECT_EQ(image->imageName(), "");
  EXPECT_EQ(image->imageMode, 2);
  EXPECT_FALSE(image->isTintOn);
  EXPECT_TRUE(image->tintColor->isEqual(*TDModelColor::blackColor()));

  auto video = TDModel::create<TDModelVideoView>();
  EXPECT_EQ(video->videoName, "");
  EXPECT_TRUE(video->allowFullScreen);
  EXPECT_FALSE(video->noControls || video->autoplay || video->loop || video->cover);

  EXPECT_FALSE(TDModel::create<TDModelWebView>()->previewInEditor);
  EXPECT_FALSE(TDModel::create<TDModelBlurView>()->isDark);
  EXPECT_TRUE(TDModel::create<TDModelSwitchView>()->defaultValue);

  auto gradient = TDModel::create<TDModelGradientView>();
  // The gradient defaults to two black colors that differ only in alpha, 0 and 0.5.
  EXPECT_TRUE(gradient->color1->isEqual(*TDModelColor::colorWithRed(0, 0, 0, 0)));
  EXPECT_TRUE(gradient->color2->isEqual(*TDModelColor::colorWithRed(0, 0, 0, 0.5f)));
}

TEST_F(ViewKindsTest, VideoDictionaryHoldsItsLinkOnce) {
  const Names& names = TDModelVideoView::modelClass().fieldNames();
  // videoURL already belongs to the plain view's fields, so the video kind must not list it a
  // second time.
  EXPECT_EQ(std::count(names.begin(), names.end(), "videoURL"), 1);
  auto video = TDModel::create<TDModelVideoView>();
  video->videoURL = "https://example.org/clip.mp4";
  video->autoplay = true;
  // Round trip through the decoder; the link and a flag must both come back.
  auto back = std::dynamic_pointer_cast<TDModelVideoView>(TDModelDecoder::modelObjectFromDictionary(video->toDictionary()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->videoURL, "https://example.org/clip.mp4");
  EXPECT_TRUE(back->autoplay);
}

TEST_F(ViewKindsTest, ImageViewIsNamedAfterItsImageName) {
  struct Case {
    bool userChangedViewName;
    std::string imageName;
    std::string named;
  };
  // An image name renames the view to "Image: <name>" unless the user renamed it. An empty image
  // name sets "Image" whatever the flag says.
  const Case cases[] = {
      {false, "logo", "Image: logo"},
      {true, "logo", "Hero"},
      {false, "", "Image"},
      {true, "", "Image"},
  };
  for (const auto& c : cases) {
    auto image = TDModel::create<TDModelImageView>();
    image->viewName = "Hero";
    image->userChangedViewName = c.userChangedViewName;
    image->setImageName(c.imageName);
    EXPECT_EQ(image->imageName(), c.imageName);
    EXPECT_EQ(image->viewName, c.named) << c.imageName;
  }
  // Decoding sets the name first, so the image name decides.
  rt::Value d = TDModel::create<TDModelImageView>()->toDictionary();
  // The dictionary holds both a view name and an image name; the decoded name shows which of them
  // wins.
  d.set("viewName", "Hero");
  d.set("imageName", "logo");
  auto decoded = std::dynamic_pointer_cast<TDModelImageView>(TDModelDecoder::modelObjectFromDictionary(d));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->viewName, "Image: logo");
  // With the user flag set, the decoded view keeps "Hero" even though an image name is present.
  d.set("userChangedViewName", 1);
  decoded = std::dynamic_pointer_cast<TDModelImageView>(TDModelDecoder::modelObjectFromDictionary(d));
  EXPECT_EQ(decoded->viewName, "Hero");
}

TEST_F(ViewKindsTest, NewTabBarHasThreeBlankItemsOfItsOwn) {
  auto bar = TDModel::create<TDModelTabBar>();
  EXPECT_TRUE(bar->tabbarButtonsColor->isEqual(*TDModelColor::navBarDefaultTintColor()));
  EXPECT_EQ(bar->firstSelectedTabIndex, 0);
  // The bar manages its own items, so the builder is told not to generate subviews for it.
  EXPECT_FALSE(bar->builderShouldGenerateSubviews());
  ASSERT_EQ(bar->tabbarItems.size(), 3u);
  std::set<std::string> ids;
  for (const auto& item : bar->tabbarItems) {
    EXPECT_EQ(item->viewName, "TabBar Item");
    EXPECT_EQ(item->screenId, "");
    EXPECT_EQ(item->title, "");
    EXPECT_EQ(item->imageName, "");
    EXPECT_EQ(item->selectedImageName, "");
    ids.insert(item->modelID);
  }
  // All three items are distinct objects with their own model IDs.
  EXPECT_EQ(ids.size(), 3u);
  // The in-memory flag is not coded.
  EXPECT_FALSE(bar->toDictionary().contains("tabbarTransparent"));
}

TEST_F(ViewKindsTest, TabBarTreeListsSubviewsThenItemsFromLast) {
  auto bar = TDModel::create<TDModelTabBar>();
  const auto& items = bar->tabbarItems;
  // The tree shows ordinary subviews first, then the tab items from last to first.
  EXPECT_EQ(bar->subviewsForTreeView(), (std::vector<TDModelViewPtr>{items[2], items[1], items[0]}));
  auto badge = TDModel::create<TDModelView>();
  bar->subviews = {badge};
  EXPECT_EQ(bar->subviewsForTreeView(), (std::vector<TDModelViewPtr>{badge, items[2], items[1], items[0]}));

  // So the naming walk names the items too, each distinctly.
  bar->fillMissingVarNamesForSubViewsRecursive();
  std::set<std::string> names;
  for (const auto& child : bar->subviewsForTreeView()) {
    ASSERT_TRUE(child->variableID);
    names.insert(*child->variableID);
  }
  // Four distinct names: the badge plus the three items.
  EXPECT_EQ(names.size(), 4u);
}

TEST_F(ViewKindsTest, TabBarScreenStartsWithOneTabBarAndGivesTheAppATabBar) {
  auto screen = TDModel::create<TDModelTabBarScreen>();
  EXPECT_EQ(screen->modelID.rfind("TabBarScreen_", 0), 0u);
  EXPECT_EQ(screen->width, 375);
  EXPECT_EQ(screen->viewName, "Screen");
  ASSERT_EQ(screen->subviews.size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<TDModelTabBar>(screen->subviews[0]));
  // A tab-bar screen adds no fields of its own to the screen's list.
  EXPECT_EQ(screen->fieldNames(), TDModelScreen::modelClass().fieldNames());

  auto app = TDModel::create<TDModelApp>();
  EXPECT_FALSE(app->hasTabBar());
  app->screens.push_back(app->createInstanceOfModelClass<TDModelTabBarScreen>());
  // The app factory numbers from 1 after the kind's prefix.
  EXPECT_EQ(app->screens.back()->modelID, "TabBarScreen_1");
  EXPECT_TRUE(app->hasTabBar());
  auto back = std::dynamic_pointer_cast<TDModelApp>(TDModelDecoder::modelObjectFromDictionary(app->toDictionary()));
  ASSERT_TRUE(back);
  // The app's tab-bar state survives encoding and decoding, because it is found from the decoded
  // screens.
  EXPECT_TRUE(back->hasTabBar());
}

TEST_F(ViewKindsTest, AppFactoryNamesKindsAfterTheirPrefixes) {
  auto app = TDModel::create<TDModelApp>();
  auto image = app->createInstanceOfModelClass<TDModelImageView>();
  EXPECT_EQ(image->modelID, "image_1");
  // The factory also numbers the view name, "Image 1", in the same sequence as the model ID.
  EXPECT_EQ(image->viewName, "Image 1");
  auto progress = app->createInstanceOfModelClass<TDModelProgressView>();
  EXPECT_EQ(progress->modelID, "progressBar_1");
  // The numbered view name reads "ProgressBar 1", unlike the kind's plain default name
  // "progressBar".
  EXPECT_EQ(progress->viewName, "ProgressBar 1");
}

}  // namespace
}  // namespace zelto

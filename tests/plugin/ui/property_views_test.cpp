/*
 * Checks the manager that hands out one property view per model class, the video and map views'
 * display and storage of layer properties, and the bordered background view. The fixture loads the
 * plugin against a host document and keeps a key window for the views. It edits fields through
 * that window's field editor and ends editing with makeFirstResponder(nullptr), which is when the
 * views store. Values are read back through TPHostAccess. A field preset to "stale" marks where a
 * view should leave its display alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/sketch/layer.h"
#include "plugin/host/host_access.h"
#include "plugin/ui/properties_border.h"
#include "plugin/ui/property_views.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto {
namespace {

using Layers = std::vector<std::shared_ptr<sketch::MSLayer>>;

// The views of "PropertiesViews" in a key window, on the host document's
// layers "Title" and "Box".
class PropertyViewsTest : public test::HostTest {
 protected:
  // Indices 0 and 1 of the current page's first artboard are the title and box layers; the window
  // is made key so the edit helper has a field editor.
  void SetUp() override {
    HostTest::SetUp();
    auto document = loadPluginWithContext();
    auto artboard = document->currentPage()->artboards().at(0);
    title = artboard->layers().at(0);
    box = artboard->layers().at(1);
    window = appkit::NSWindow::make({0, 0, 400, 300});
    window->makeKeyAndOrderFront();
  }
  // Resets the shared application before the host fixture ends, so no window state reaches the
  // next test.
  void TearDown() override {
    appkit::NSApplication::shared().reset();
    HostTest::TearDown();
  }
  // Yields null when no view exists for the class or it is not a T; only a successfully cast view
  // joins the window.
  template <class T>
  std::shared_ptr<T> viewFor(const char* modelClass) {
    auto view = std::dynamic_pointer_cast<T>(manager.dequeueViewForModelClass(modelClass));
    if (view) window->contentView()->addSubview(view);
    return view;
  }
  // Types `text` into the field and leaves it.
  void edit(const std::shared_ptr<appkit::NSTextField>& field, const std::string& text) {
    // Selecting the field starts editing in the window's field editor, and selectAll makes the
    // insert replace the old text.
    field->selectText(nullptr);
    auto editor = window->fieldEditor(false);
    editor->selectAll();
    editor->insertText(text);
    // Clearing first responder ends editing, the moment the views write their values.
    window->makeFirstResponder(nullptr);
  }
  static rt::Value stored(const char* key, const std::shared_ptr<sketch::MSLayer>& layer) {
    return TPHostAccess::getZeltoModelProperty(key, layer);
  }

  // Made fresh per test, so its cache of views starts empty.
  TPPropertiesViewsManager manager;
  std::shared_ptr<sketch::MSLayer> title, box;
  std::shared_ptr<appkit::NSWindow> window;
};

TEST_F(PropertyViewsTest, EachClassWithAViewGetsItOnceAndOthersGetNone) {
  struct Case {
    const char* modelClass;
    const rt::Class* viewClass;  // null: no view
  };
  const Case cases[] = {
      {"TDModelLabel", nullptr},
      {"TDModelVideoView", &TPPropertiesViewVideo::staticClass()},
      {"TDModelWebView", &TPPropertiesViewWebview::staticClass()},
      {"TDModelMapView", &TPPropertiesViewMap::staticClass()},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modelClass);
    // A class with a view must give that exact class, and asking twice must give the same cached
    // object.
    auto view = manager.dequeueViewForModelClass(c.modelClass);
    if (!c.viewClass) {
      EXPECT_FALSE(view);
      EXPECT_FALSE(manager.viewsByModelClass().count(c.modelClass));
      continue;
    }
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isMemberOfClass(c.viewClass));
    EXPECT_EQ(manager.dequeueViewForModelClass(c.modelClass), view);
  }
  // One cache entry for each of the three classes with a view; the others, empty name included,
  // added none.
  EXPECT_EQ(manager.viewsByModelClass().size(), 3u);
}

TEST_F(PropertyViewsTest, ANibWithoutTheViewCachesNothingAndTheNextRequestLoadsAgain) {
  int loads = 0;
  appkit::NSNib::registerNib(kPropertiesViewsNib, [&](const rt::ObjectPtr&) {
    ++loads;
    return std::vector<rt::ObjectPtr>{std::make_shared<TPPropertiesViewMap>()};
  });
  EXPECT_FALSE(manager.dequeueViewForModelClass("TDModelVideoView"));
  EXPECT_FALSE(manager.dequeueViewForModelClass("TDModelVideoView"));
  // A miss caches nothing, not even the map view the nib held, so the second request loaded the
  // nib again.
  EXPECT_EQ(loads, 2);
  EXPECT_TRUE(manager.viewsByModelClass().empty());
  appkit::NSNib::unregisterNib(kPropertiesViewsNib);
  EXPECT_TRUE(manager.dequeueViewForModelClass("TDModelVideoView"));
}

TEST_F(PropertyViewsTest, TheVideoViewShowsAndStoresAllFourKeysForOneLayer) {
  auto video = viewFor<TPPropertiesViewVideo>("TDModelVideoView");
  ASSERT_TRUE(video);
  TPHostAccess::setZeltoModelProperty("videoName", "intro.mp4", box);
  // Together with the unwritten showControls, these cover a checked box, an unchecked one and an
  // absent key.
  TPHostAccess::setZeltoModelProperty("autoplay", true, box);
  TPHostAccess::setZeltoModelProperty("loop", 0, box);
  video->setSelectedLayers({box});
  EXPECT_EQ(video->linkField()->stringValue(), "intro.mp4");
  EXPECT_EQ(video->controlsCheckbox()->state(), appkit::NSControlStateValueOff);  // absent
  EXPECT_EQ(video->autoplayCheckbox()->state(), appkit::NSControlStateValueOn);
  EXPECT_EQ(video->loopCheckbox()->state(), appkit::NSControlStateValueOff);

  // Leaving the link field writes every key, the boxes as 1/0 numbers.
  edit(video->linkField(), "outro.mp4");
  // Leaving the field wrote the unchecked controls box as 0 and the checked autoplay box as 1.
  EXPECT_EQ(stored("videoName", box), rt::Value("outro.mp4"));
  EXPECT_EQ(stored("showControls", box), rt::Value(0));
  EXPECT_EQ(stored("autoplay", box), rt::Value(1));
  EXPECT_TRUE(stored("loop", box).isNumber());
  // A check box stores as it is clicked.
  video->loopCheckbox()->performClick(nullptr);
  // The click toggled loop on and stored 1 without any field editing.
  EXPECT_EQ(stored("loop", box), rt::Value(1));
}

TEST_F(PropertyViewsTest, WithSeveralLayersTheViewsNeitherShowNorStore) {
  auto video = viewFor<TPPropertiesViewVideo>("TDModelVideoView");
  auto map = viewFor<TPPropertiesViewMap>("TDModelMapView");
  ASSERT_TRUE(video && map);
  TPHostAccess::setZeltoModelProperty("address", "1 Main St", box);
  // With two layers or none, both fields keep "stale", box keeps its first address, and the
  // autoplay click writes to neither layer.
  for (const auto& layers : {Layers{title, box}, Layers{}}) {
    video->linkField()->setStringValue("stale");
    map->addressField()->setStringValue("stale");
    video->setSelectedLayers(layers);
    map->setSelectedLayers(layers);
    EXPECT_EQ(video->linkField()->stringValue(), "stale");
    EXPECT_EQ(map->addressField()->stringValue(), "stale");
    edit(map->addressField(), "2 Side St");
    video->autoplayCheckbox()->performClick(nullptr);
    EXPECT_EQ(stored("address", box), rt::Value("1 Main St"));
    EXPECT_TRUE(stored("autoplay", box).isNull());
    EXPECT_TRUE(stored("autoplay", title).isNull());
  }
}

TEST_F(PropertyViewsTest, TheMapViewShowsAndStoresItsAddress) {
  auto map = viewFor<TPPropertiesViewMap>("TDModelMapView");
  ASSERT_TRUE(map);
  TPHostAccess::setZeltoModelProperty("address", "1 Main St", box);
  // title has no stored address, so the field shows the empty string.
  map->setSelectedLayers({title});
  EXPECT_EQ(map->addressField()->stringValue(), "");
  map->setSelectedLayers({box});
  EXPECT_EQ(map->addressField()->stringValue(), "1 Main St");
  edit(map->addressField(), "2 Side St");
  EXPECT_EQ(stored("address", box), rt::Value("2 Side St"));
}

TEST(PropertiesBorderTest, LinesAndFillFollowTheFrameAndAThinViewKeepsOnlyItsTopLine) {
  struct Case {
    const char* name;
    double height;
    bool hideBottom;
    std::size_t sublayers;
  };
  // Height 2 keeps only the top line, one sublayer; height 40 adds fill and bottom line for three.
  const Case cases[] = {{"tall", 40, false, 3}, {"bottom hidden", 40, true, 3}, {"thin", 2, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto border = std::make_shared<TPPropertiesBorder>(gfx::Rect{0, 0, 200, c.height});
    border->hideBottomBorder = c.hideBottom;
    border->setupLayers();  // no layer yet: nothing
    EXPECT_FALSE(border->topBorderLayer());
    border->awakeFromNib();
    EXPECT_EQ(border->layer()->backgroundColor, TPPropertiesBorder::fillColor());
    ASSERT_EQ(border->layer()->sublayers().size(), c.sublayers);
    // The top line is in front; fill and bottom line behind it.
    EXPECT_EQ(border->layer()->sublayers().back(), border->topBorderLayer());
    // The y axis runs upward, so the top line sits at height - 1, for example y 39 for height 40.
    EXPECT_EQ(border->topBorderLayer()->frame, (gfx::Rect{0, c.height - 1, 200, 1}));
    EXPECT_EQ(border->topBorderLayer()->startPoint, (gfx::Point{0, 0.5}));
    EXPECT_EQ(border->topBorderLayer()->endPoint, (gfx::Point{1, 0.5}));

    border->setFrame({0, 0, 300, 60});
    // Laying out after the resize moves the lines without adding layers: the count was fixed when
    // they were made.
    border->layout();  // made once: growing adds nothing
    ASSERT_EQ(border->layer()->sublayers().size(), c.sublayers);
    EXPECT_EQ(border->topBorderLayer()->frame, (gfx::Rect{0, 59, 300, 1}));
    if (c.sublayers == 1) continue;
    // The fill fills the gap between the 1-point lines: y 1 and 60 - 2 = 58 high.
    EXPECT_EQ(border->fillLayer()->frame, (gfx::Rect{0, 1, 300, 58}));
    EXPECT_EQ(border->bottomBorderLayer()->frame, (gfx::Rect{0, 0, 300, 1}));
    EXPECT_EQ(border->bottomBorderLayer()->hidden, c.hideBottom);
    EXPECT_EQ(border->fillLayer()->colors,
              (std::vector<gfx::Color>{TPPropertiesBorder::fillColor(), TPPropertiesBorder::borderColor()}));
  }
}

}  // namespace
}  // namespace zelto

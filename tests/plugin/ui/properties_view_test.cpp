/*
 * Exercises the views that show and edit per-layer model properties: a web view's panel, its base
 * class, the manager that hands out one view per model class, and the bordered background view.
 * The fixtures load the plugin against a host document and put the views in a key window. They
 * type into fields through that window's field editor. Ending editing with
 * makeFirstResponder(nullptr) is what makes a view store. A field preset to "stale" marks the
 * cases where a view should leave its display alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/sketch/layer.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/host/host_access.h"
#include "plugin/ui/properties_border.h"
#include "plugin/ui/properties_view.h"
#include "plugin/ui/property_views.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto {
namespace {

// Remembers every store and its sender.
class RecordingPropertiesView : public TPPropertiesViewBase {
 public:
  using TPPropertiesViewBase::TPPropertiesViewBase;
  // Each sender passed to storeProperties, in call order; the base test expects exactly one entry,
  // the window's field editor.
  std::vector<rt::ObjectPtr> stores;
  void storeProperties(const rt::ObjectPtr& sender) override { stores.push_back(sender); }
};

// The web view's property view in a key window, with its link field, on
// the host document's two layers "Title" and "Box".
class PropertiesViewTest : public test::HostTest {
 protected:
  // The link field's delegate is the view itself, so the end of editing reaches the view's store
  // hook. The view goes into the key window because edits run through that window's field editor.
  void SetUp() override {
    HostTest::SetUp();
    auto document = loadPluginWithContext();
    auto artboard = document->currentPage()->artboards().at(0);
    title = artboard->layers().at(0);
    box = artboard->layers().at(1);
    window = appkit::NSWindow::make({0, 0, 400, 300});
    window->makeKeyAndOrderFront();
    view = std::make_shared<TPPropertiesViewWebview>(gfx::Rect{0, 0, 300, 40});
    link = std::make_shared<appkit::NSTextField>(gfx::Rect{0, 0, 200, 22});
    view->addArrangedSubview(link);
    view->setLinkField(link);
    link->setDelegate(view->asTextFieldDelegate());
    window->contentView()->addSubview(view);
  }
  // Resets the shared application before the host fixture ends, so windows and responders from one
  // test do not carry into the next.
  void TearDown() override {
    appkit::NSApplication::shared().reset();
    HostTest::TearDown();
  }

  // Reads the layer's stored url through TPSketch; a layer with nothing stored gives a null value,
  // as the checks on title show.
  rt::Value url(const std::shared_ptr<sketch::MSLayer>& layer) { return TPSketch::getZeltoModelProperty("url", layer); }
  // Types `text` into the field (the link field unless named) and leaves it.
  void edit(const std::string& text, std::shared_ptr<appkit::NSTextField> field = nullptr) {
    (field ? field : link)->selectText(nullptr);
    // selectText above starts editing in the window's field editor; fieldEditor(false) fetches
    // that editor, and selectAll makes the insert or delete replace all of the old text.
    auto editor = window->fieldEditor(false);
    editor->selectAll();
    // An empty string is typed as a deletion of the selected text, which leaves the field empty.
    if (text.empty())
      editor->deleteBackward();
    else
      editor->insertText(text);
    // Dropping first responder ends editing; only then does the field's delegate let the view
    // store.
    window->makeFirstResponder(nullptr);
  }

  std::shared_ptr<sketch::MSLayer> title;
  std::shared_ptr<sketch::MSLayer> box;
  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<TPPropertiesViewWebview> view;
  std::shared_ptr<appkit::NSTextField> link;
};

TEST_F(PropertiesViewTest, SelectingOneLayerShowsItsStoredAddress) {
  TPSketch::setZeltoModelProperty("url", "https://a.example/page", box);
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<sketch::MSLayer>> layers;
    const char* shown;
  };
  const Case cases[] = {
      {"stored address", {box}, "https://a.example/page"},
      {"none stored", {title}, ""},
      {"two layers leave the field", {title, box}, "stale"},
      {"no layer leaves the field", {}, "stale"},
  };
  // Each case resets the field to "stale" first, so an expected "stale" proves setSelectedLayers
  // left the field untouched. Only a single selected layer replaces the text, and it shows the
  // empty string when that layer has no url.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link->setStringValue("stale");
    view->setSelectedLayers(c.layers);
    EXPECT_EQ(link->stringValue(), c.shown);
  }
}

TEST_F(PropertiesViewTest, LeavingTheFieldStoresItsTextOnTheOneSelectedLayer) {
  // With box alone selected, the edit is written to box only; title, never selected, stays null.
  view->setSelectedLayers({box});
  edit("https://b.example");
  EXPECT_EQ(url(box), rt::Value("https://b.example"));
  EXPECT_TRUE(url(title).isNull());

  // An empty field stores the empty string, not a missing value.
  edit("");
  ASSERT_TRUE(url(box).isString());
  EXPECT_EQ(url(box).string(), "");
}

TEST_F(PropertiesViewTest, WithSeveralOrNoLayersLeavingTheFieldStoresNothing) {
  // A two-layer selection and an empty one are both tried; after each edit neither layer has a
  // url, so the text went nowhere.
  for (const auto& layers : {std::vector{title, box}, std::vector<std::shared_ptr<sketch::MSLayer>>{}}) {
    view->setSelectedLayers(layers);
    edit("https://c.example");
    EXPECT_TRUE(url(title).isNull());
    EXPECT_TRUE(url(box).isNull());
  }
}

TEST_F(PropertiesViewTest, TheSelectionIsNotKeptAliveAndIsDroppedOnLeavingTheTree) {
  auto loose = std::make_shared<sketch::MSLayer>();
  // loose is owned only by this test, so resetting it leaves box as the one surviving entry: the
  // selection does not keep its layers alive.
  view->setSelectedLayers({box, loose});
  EXPECT_EQ(view->selectedLayers().size(), 2u);
  loose.reset();
  EXPECT_EQ(view->selectedLayers(), std::vector<std::shared_ptr<sketch::MSLayer>>{box});

  // Removal from the window clears the selection along with the superview.
  view->removeFromSuperview();
  EXPECT_TRUE(view->selectedLayers().empty());
  EXPECT_EQ(view->superview(), nullptr);
}

TEST_F(PropertiesViewTest, TheBaseStoresWithTheFieldEditorWheneverAFieldEnds) {
  // A recording subclass wired like the fixture's view: its field's delegate is the view, and it
  // sits in the key window so editing has a field editor.
  auto base = std::make_shared<RecordingPropertiesView>(gfx::Rect{0, 0, 300, 40});
  auto field = std::make_shared<appkit::NSTextField>(gfx::Rect{0, 0, 100, 22});
  base->addArrangedSubview(field);
  field->setDelegate(base->asTextFieldDelegate());
  window->contentView()->addSubview(base);
  field->selectText(nullptr);
  auto editor = window->fieldEditor(false);
  // Ending editing calls storeProperties once, and the sender is the field editor rather than the
  // text field.
  EXPECT_TRUE(window->makeFirstResponder(nullptr));
  ASSERT_EQ(base->stores.size(), 1u);
  EXPECT_EQ(base->stores[0], editor);
  // The hooks of the base do nothing.
  TPPropertiesViewBase plain;
  // plain has no window, field or layers; both hooks just have to return.
  plain.updateForSelectedLayers();
  plain.storeProperties(nullptr);
}

using Layers = std::vector<std::shared_ptr<sketch::MSLayer>>;

// The views of "PropertiesViews", from a panel's manager, in the same window.
class PropertyViewsTest : public PropertiesViewTest {
 protected:
  // Casts the dequeued view to T and adds it to the window only when the cast succeeds, so callers
  // can assert on null before use; the window lets field edits reach it.
  template <class T>
  std::shared_ptr<T> viewFor(const char* modelClass) {
    auto made = std::dynamic_pointer_cast<T>(manager.dequeueViewForModelClass(modelClass));
    if (made) window->contentView()->addSubview(made);
    return made;
  }
  // Reads through TPHostAccess, the same accessor the video and map tests write with.
  static rt::Value stored(const char* key, const std::shared_ptr<sketch::MSLayer>& layer) {
    return TPHostAccess::getZeltoModelProperty(key, layer);
  }

  // A fresh manager per test, so its per-class cache of views starts empty.
  TPPropertiesViewsManager manager;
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
  // A class with a view must yield an instance of exactly that class, and a second request must
  // return the same object from the cache. A class without a view, the empty name included, adds
  // no cache entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modelClass);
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
  // Three entries, one per class that has a view, so each was cached once.
  EXPECT_EQ(manager.viewsByModelClass().size(), 3u);
}

TEST_F(PropertyViewsTest, ANibWithoutTheViewCachesNothingAndTheNextRequestLoadsAgain) {
  int loads = 0;
  // The replacement nib holds only a map view, so a request for the video view finds nothing.
  appkit::NSNib::registerNib(kPropertiesViewsNib, [&](const rt::ObjectPtr&) {
    ++loads;
    return std::vector<rt::ObjectPtr>{std::make_shared<TPPropertiesViewMap>()};
  });
  EXPECT_FALSE(manager.dequeueViewForModelClass("TDModelVideoView"));
  EXPECT_FALSE(manager.dequeueViewForModelClass("TDModelVideoView"));
  // Two loads for two requests: a miss caches nothing, not even the map view the nib held, so each
  // request loads the nib again.
  EXPECT_EQ(loads, 2);
  EXPECT_TRUE(manager.viewsByModelClass().empty());
  appkit::NSNib::unregisterNib(kPropertiesViewsNib);
  EXPECT_TRUE(manager.dequeueViewForModelClass("TDModelVideoView"));
}

TEST_F(PropertyViewsTest, TheVideoViewShowsAndStoresAllFourKeysForOneLayer) {
  auto video = viewFor<TPPropertiesViewVideo>("TDModelVideoView");
  ASSERT_TRUE(video);
  // autoplay is written as a boolean, loop as the number 0, and showControls not at all, covering
  // on, off and absent.
  TPHostAccess::setZeltoModelProperty("videoName", "intro.mp4", box);
  TPHostAccess::setZeltoModelProperty("autoplay", true, box);
  TPHostAccess::setZeltoModelProperty("loop", 0, box);
  video->setSelectedLayers({box});
  EXPECT_EQ(video->linkField()->stringValue(), "intro.mp4");
  EXPECT_EQ(video->controlsCheckbox()->state(), appkit::NSControlStateValueOff);  // absent
  EXPECT_EQ(video->autoplayCheckbox()->state(), appkit::NSControlStateValueOn);
  EXPECT_EQ(video->loopCheckbox()->state(), appkit::NSControlStateValueOff);

  // Leaving the link field writes every key, the boxes as 1/0 numbers.
  edit("outro.mp4", video->linkField());
  // The unchecked controls box is written as 0 and the checked autoplay box as 1; loop is only
  // required to be a number.
  EXPECT_EQ(stored("videoName", box), rt::Value("outro.mp4"));
  EXPECT_EQ(stored("showControls", box), rt::Value(0));
  EXPECT_EQ(stored("autoplay", box), rt::Value(1));
  EXPECT_TRUE(stored("loop", box).isNumber());
  // A check box stores as it is clicked.
  video->loopCheckbox()->performClick(nullptr);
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
    edit("2 Side St", map->addressField());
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
  map->setSelectedLayers({title});
  EXPECT_EQ(map->addressField()->stringValue(), "");
  map->setSelectedLayers({box});
  EXPECT_EQ(map->addressField()->stringValue(), "1 Main St");
  edit("2 Side St", map->addressField());
  EXPECT_EQ(stored("address", box), rt::Value("2 Side St"));
}

TEST(PropertiesBorderTest, LinesAndFillFollowTheFrameAndAThinViewKeepsOnlyItsTopLine) {
  struct Case {
    const char* name;
    double height;
    bool hideBottom;
    std::size_t sublayers;
  };
  // Height 2 leaves room only for the top line, so that case has one sublayer; height 40 gets
  // fill, bottom line and top line.
  const Case cases[] = {{"tall", 40, false, 3}, {"bottom hidden", 40, true, 3}, {"thin", 2, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto border = std::make_shared<TPPropertiesBorder>(gfx::Rect{0, 0, 200, c.height});
    border->hideBottomBorder = c.hideBottom;
    // Before awakeFromNib the view has no backing layer, so setupLayers makes nothing.
    border->setupLayers();  // no layer yet: nothing
    EXPECT_FALSE(border->topBorderLayer());
    border->awakeFromNib();
    EXPECT_EQ(border->layer()->backgroundColor, TPPropertiesBorder::fillColor());
    ASSERT_EQ(border->layer()->sublayers().size(), c.sublayers);
    // The top line is in front; fill and bottom line behind it.
    EXPECT_EQ(border->layer()->sublayers().back(), border->topBorderLayer());
    // The y axis runs upward: the top line sits at height - 1, so y 39 for height 40 and y 1 for
    // height 2.
    EXPECT_EQ(border->topBorderLayer()->frame, (gfx::Rect{0, c.height - 1, 200, 1}));
    EXPECT_EQ(border->topBorderLayer()->startPoint, (gfx::Point{0, 0.5}));
    EXPECT_EQ(border->topBorderLayer()->endPoint, (gfx::Point{1, 0.5}));

    // Growing to 300 by 60 moves the lines but adds no layers; the thin case keeps its single
    // sublayer, since the count was settled when the layers were made.
    border->setFrame({0, 0, 300, 60});
    border->layout();  // made once: growing adds nothing
    ASSERT_EQ(border->layer()->sublayers().size(), c.sublayers);
    EXPECT_EQ(border->topBorderLayer()->frame, (gfx::Rect{0, 59, 300, 1}));
    if (c.sublayers == 1) continue;
    // The fill spans the gap between the two 1-point lines: y 1, height 60 - 2 = 58.
    EXPECT_EQ(border->fillLayer()->frame, (gfx::Rect{0, 1, 300, 58}));
    EXPECT_EQ(border->bottomBorderLayer()->frame, (gfx::Rect{0, 0, 300, 1}));
    // The bottom line is made either way and is only hidden when hideBottomBorder was set.
    EXPECT_EQ(border->bottomBorderLayer()->hidden, c.hideBottom);
    EXPECT_EQ(border->fillLayer()->colors,
              (std::vector<gfx::Color>{TPPropertiesBorder::fillColor(), TPPropertiesBorder::borderColor()}));
  }
}

}  // namespace
}  // namespace zelto

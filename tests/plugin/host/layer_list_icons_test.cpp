/*
 * Tests how customIconForLayer picks a plug-in icon for a layer-list row, and how the hooks
 * installed by TPSketch::start put that icon into the list's cells. The icon is chosen from the
 * layer's stored view kind, its stored actions, its padding, whether it is selected, the host
 * version and, for stacks and padding, whether the row is expanded. Every test builds group layers
 * on the fixture's artboard through layerWith. Icon state is reset around each test and again
 * after each change of host version, so no state carries over from an earlier case.
 */
#include <filesystem>

#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/sketch/layer_list.h"
#include "plugin/entry/layer_list_icons.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/ui/theme.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

// Stored values in the shape the plug-in reads: each is a dictionary whose model_class names the
// model. kSubmit is the one action that earns a submit icon, kPresent is an action that does not,
// and kPadding is what marks a layer as padded.
const rt::Value kSubmit = rt::Value::dictOf({{"model_class", "TDModelSubmitAction"}});
const rt::Value kPresent = rt::Value::dictOf({{"model_class", "TDModelActionPresentScreen"}});
const rt::Value kPadding = rt::Value::dictOf({{"model_class", "TDModelViewPadding"}, {"top", 8}});

// The image's bundle name, "" for none.
std::string nameOf(const std::shared_ptr<appkit::NSImage>& image) {
  // For example, an image loaded from ".../video_layer_list_icon_17.png" gives
  // "video_layer_list_icon_17". A null image gives "", which is how the cases below write "no
  // custom icon".
  return image ? std::filesystem::path(image->path()).stem().string() : "";
}

// Layers are added to the StoredValuesTest artboard. Selection is set on the document, so every
// test that selects a layer must clear the selection before it builds the next case.
class LayerListIconsTest : public StoredValuesTest {
 protected:
  // The reset runs after the base setup, so icon state left over from any earlier test is gone
  // before the first lookup.
  void SetUp() override {
    StoredValuesTest::SetUp();
    resetLayerListIconsForTesting();
  }
  void TearDown() override {
    resetLayerListIconsForTesting();
    StoredValuesTest::TearDown();
  }

  // The reset follows the version change, so the next lookup starts from fresh icon state under
  // the new version.
  void useHostVersion(float version) {
    tp_sketchVersion = version;
    resetLayerListIconsForTesting();
  }

  // A null kind or null actions stores nothing at all. This is different from an empty-string
  // kind, which is stored and counts as a cleared kind.
  struct Setup {
    rt::Value kind = {};     // stored view kind; null for none
    rt::Value actions = {};  // stored actions; null for none
    bool padded = false;
    bool selected = false;
  };
  // Each call adds a new group to the artboard, so the layers built for earlier cases stay in the
  // document.
  std::shared_ptr<sketch::MSLayerGroup> layerWith(const Setup& s) {
    auto layer = add<sketch::MSLayerGroup>(artboard, "Layer");
    if (!s.kind.isNull()) TPSketch::setValue(s.kind, kViewTypeKey, layer);
    if (!s.actions.isNull()) TPSketch::setZeltoModelProperty("actions", s.actions, layer);
    if (s.padded) TPSketch::setZeltoModelProperty("padding", kPadding, layer);
    if (s.selected) document->documentData()->changeSelectionTo(rt::Value(layer));
    return layer;
  }

  // A layer-list row for the layer, expanded or not.
  std::shared_ptr<sketch::MSLayerListRowView> rowFor(const std::shared_ptr<sketch::MSLayer>& layer, bool expanded) {
    // The list is kept in lists until the fixture ends, so it stays alive while the returned row
    // is in use.
    auto list = std::make_shared<sketch::MSLayerList>(document);
    lists.push_back(list);
    list->setNodeExpanded(layer, expanded);
    return list->rowForLayer(layer);
  }

  std::vector<std::shared_ptr<sketch::MSLayerList>> lists;
};

TEST_F(LayerListIconsTest, IconsByKindSelectionAndPadding) {
  struct Case {
    const char* what;
    Setup setup;
    const char* modern;  // host 52 and higher
    const char* older;   // host 51
  };
  // The submit case lists kPresent before kSubmit, so a submit action counts wherever it sits in
  // the array. Padding gets an icon only on host 52 and later. A cleared kind hides the submit
  // icon, but padding still shows on such a layer.
  const Case cases[] = {
      {"video", {.kind = "TDModelVideoView"}, "video_layer_list_icon_17", "video_layer_list_icon"},
      {"video, selected",
       {.kind = "TDModelVideoView", .selected = true},
       "video_layer_list_icon_selected_17",
       "video_layer_list_icon_selected"},
      {"text input", {.kind = "TDModelTextView"}, "input_layer_list_icon_17", "input_layer_list_icon"},
      {"text input, selected",
       {.kind = "TDModelTextView", .selected = true},
       "input_layer_list_icon_selected_17",
       "input_layer_list_icon_selected"},
      {"widget", {.kind = "TDModelWidget"}, "widget_layer_list_icon_17", "widget_layer_list_icon"},
      {"submit action",
       {.actions = rt::Value::arrayOf({kPresent, kSubmit})},
       "submit_layer_list_icon_17",
       "submit_layer_list_icon"},
      {"submit action, selected",
       {.actions = rt::Value::arrayOf({kSubmit}), .selected = true},
       "submit_layer_list_icon_selected_17",
       "submit_layer_list_icon_selected"},
      {"plain group", {}, "", ""},
      {"actions without a submit", {.actions = rt::Value::arrayOf({kPresent})}, "", ""},
      {"actions without a submit, padded",
       {.actions = rt::Value::arrayOf({kPresent}), .padded = true},
       "padding_layer_list_icon_closed_17",
       ""},
      {"padded group", {.padded = true}, "padding_layer_list_icon_closed_17", ""},
      // A cleared kind is still a kind: its submit action shows nothing.
      {"cleared kind with a submit", {.kind = "", .actions = rt::Value::arrayOf({kSubmit})}, "", ""},
      {"cleared kind, padded", {.kind = "", .padded = true}, "padding_layer_list_icon_closed_17", ""},
  };
  // All cases run on host 52 and then on host 51. No row is passed in, so only the inputs stored
  // on the layer decide.
  for (float version : {52.0f, 51.0f}) {
    useHostVersion(version);
    for (const auto& c : cases) {
      auto layer = layerWith(c.setup);
      EXPECT_EQ(nameOf(customIconForLayer(layer, nullptr)), version >= 52 ? c.modern : c.older)
          << c.what << " on host " << version;
      // The selection is cleared after each case, so the next case's layer does not inherit a
      // selection.
      document->documentData()->changeSelectionTo(rt::Value::Array{});
    }
  }
}

// Newer hosts pick the opened or closed image from the row's expansion. Host 51 picks the stack
// image from the stored direction, where 1 gives "_h" and 0 gives "_v". Host 51 shows no padding
// image.
TEST_F(LayerListIconsTest, StacksAndPaddingFollowTheRowOnNewHostsAndTheDirectionOnOld) {
  auto stack = layerWith({.kind = "TDModelStackView"});
  auto padded = layerWith({.padded = true});
  struct Case {
    float version;
    std::shared_ptr<sketch::MSLayer> layer;
    std::int32_t direction;
    bool expanded;
    const char* icon;
  };
  for (const auto& c : {
           Case{52, stack, 0, true, "stack_layer_list_icon_opened_17"},
           Case{52, stack, 0, false, "stack_layer_list_icon_closed_17"},
           Case{52, padded, 0, true, "padding_layer_list_icon_opened_17"},
           Case{52, padded, 0, false, "padding_layer_list_icon_closed_17"},
           Case{51, stack, 1, true, "stack_tree_view_h"},
           Case{51, stack, 0, true, "stack_tree_view_v"},
           Case{51, padded, 0, true, ""},
       }) {
    useHostVersion(c.version);
    // The direction is written to the stack in every case, so a row that uses the padded layer
    // leaves the stack's setting as it was.
    setTp_stackGroupType(stack, c.direction);
    EXPECT_EQ(nameOf(customIconForLayer(c.layer, rowFor(c.layer, c.expanded))), c.icon)
        << c.version << " " << c.layer->name() << " expanded " << c.expanded;
  }
  // A row that cannot tell whether it is expanded counts as closed.
  useHostVersion(52);
  auto row = rowFor(stack, true);
  // Removing the selector leaves the row unable to answer whether it is expanded, even though it
  // was built expanded.
  const_cast<rt::Class&>(sketch::MSLayerListRowView::staticClass()).removeInstanceSelector("isNodeExpanded");
  EXPECT_EQ(nameOf(customIconForLayer(stack, row)), "stack_layer_list_icon_closed_17");
}

TEST_F(LayerListIconsTest, TheHooksSetTheIconOnEveryRefreshOfTheList) {
  // Version 99 takes the same branch as 52, so the icons carry the "_17" suffix.
  useHostVersion(99);
  TPSketch::start();
  auto video = layerWith({.kind = "TDModelVideoView"});
  auto plain = add<sketch::MSLayerGroup>(artboard, "Plain");
  auto list = std::make_shared<sketch::MSLayerList>(document);
  list->reload();
  auto imageOf = [&list](const std::shared_ptr<sketch::MSLayer>& layer) {
    // The icon lives in the preview view of the cell in column 0 of the layer's row.
    return list->rowForLayer(layer)->viewAtColumn(0).as<sketch::MSLayerListCellView>()->previewView()->image();
  };
  EXPECT_EQ(nameOf(imageOf(video)), "video_layer_list_icon_17");
  // The host's own icon stays where the plug-in has none.
  EXPECT_EQ(imageOf(plain), sketch::MSLayerList::hostIconForClass("MSLayerGroup"));

  // Selecting the layer switches the icon the next time the row is asked.
  document->documentData()->changeSelectionTo(rt::Value(video));
  // There is no reload between the selection change and this lookup. Asking for the row again is
  // enough for the hook to swap in the selected image.
  EXPECT_EQ(nameOf(imageOf(video)), "video_layer_list_icon_selected_17");
  list->reload();
  EXPECT_EQ(nameOf(imageOf(video)), "video_layer_list_icon_selected_17");

  // The cell's own hook does the same work when the host asks whether the
  // node is locked.
  document->documentData()->changeSelectionTo(rt::Value::Array{});
  auto cell = list->rowForLayer(video)->viewAtColumn(0).as<sketch::MSLayerListCellView>();
  // The image is cleared first, so a non-null image afterwards can only come from the hook that
  // ran inside isNodeLocked.
  cell->previewView()->setImage(nullptr);
  cell->isNodeLocked();
  EXPECT_EQ(nameOf(cell->previewView()->image()), "video_layer_list_icon_17");
}

TEST_F(LayerListIconsTest, HostRowsWithoutPreviewViewsAndFailuresKeepTheHostsCell) {
  useHostVersion(99);
  TPSketch::start();
  auto video = layerWith({.kind = "TDModelVideoView"});
  // The host's plain rows have cells without a preview view: left alone.
  document->reloadLayerList();
  ASSERT_FALSE(document->layerListRows().empty());
  // Each row the document's own reload produces keeps its BCTableCellView in column 0.
  for (const auto& row : document->layerListRows()) EXPECT_TRUE(row->viewAtColumn(0).as<sketch::BCTableCellView>());

  // A host whose value storage raises: the plug-in keeps the host's icon
  // and the host's cell comes back.
  auto list = std::make_shared<sketch::MSLayerList>(document);
  list->reload();
  auto cell = list->rowForLayer(video)->viewAtColumn(0).as<sketch::MSLayerListCellView>();
  // The image is cleared so that the check below shows whether the failing lookup set any icon at
  // all.
  cell->previewView()->setImage(nullptr);
  // From here on, reading a stored value from a layer raises in the host. The row lookup must
  // still return the same cell, and the image stays null.
  sketch::setRaiseOnCall("valueForKey:onLayer:", true);
  EXPECT_EQ(list->rowForLayer(video)->viewAtColumn(0).as<sketch::MSLayerListCellView>(), cell);
  EXPECT_FALSE(cell->previewView()->image());
  // Host faults are reset right away, so the raising lasts only for the checks above.
  sketch::resetHostFaults();
}

TEST_F(LayerListIconsTest, TheDarkThemeTintsTheUnselectedImagesOncePerProcess) {
  auto useLook = [](const char* name) {
    appkit::NSApplication::shared().setSystemAppearance(appkit::NSAppearance::appearanceNamed(name));
  };
  struct LightAgain {
    // The destructor restores the light appearance even when an ASSERT ends the test early. This
    // keeps the rest of the process from running in the dark theme.
    ~LightAgain() {
      appkit::NSApplication::shared().setSystemAppearance(
          appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameAqua));
    }
  } lightAgain;
  auto theme = TPUITheme::sharedInstance();
  const std::pair<Setup, const char*> kinds[] = {
      {{.kind = "TDModelVideoView"}, "video"},
      {{.kind = "TDModelTextView"}, "input"},
      {{.kind = "TDModelWidget"}, "widget"},
      {{.actions = rt::Value::arrayOf({kSubmit})}, "submit"},
  };

  // Loaded while light: the bundle's own images.
  useLook(appkit::NSAppearanceNameAqua);
  useHostVersion(52);
  auto video = layerWith(kinds[0].first);
  // While the appearance is light, the icon is the very image the bundle loads, compared by
  // pointer.
  EXPECT_EQ(customIconForLayer(video, nullptr), TPSketch::imageWithName("video_layer_list_icon_17"));

  // The first call while dark tints the four unselected images with the
  // theme's content colour, keeping their alpha.
  useLook(appkit::NSAppearanceNameDarkAqua);
  ASSERT_EQ(theme->type(), TPUITheme::Dark);
  // The theme's panel content colour is the target every inked pixel is compared against.
  const gfx::Color content = theme->panelMediumContent()->CGColor();
  std::vector<std::shared_ptr<appkit::NSImage>> tinted;
  for (const auto& [setup, kind] : kinds) {
    auto layer = layerWith(setup);
    std::string bundleName = std::string(kind) + "_layer_list_icon_17";
    auto icon = customIconForLayer(layer, nullptr);
    auto bundle = TPSketch::imageWithName(bundleName);
    ASSERT_TRUE(icon && icon->bitmap() && bundle && bundle->bitmap()) << kind;
    EXPECT_NE(icon, bundle) << kind;
    EXPECT_EQ(nameOf(icon), bundleName);
    // Only pixels with alpha of at least 0.5 are checked against the content colour, on red and
    // blue within 0.02. Every pixel's alpha must stay within 0.02 of the bundle pixel's alpha.
    int inked = 0;
    for (int y = 0; y < icon->bitmap()->height(); ++y)
      for (int x = 0; x < icon->bitmap()->width(); ++x) {
        gfx::Color pixel = icon->bitmap()->pixel(x, y);
        ASSERT_NEAR(pixel.alpha, bundle->bitmap()->pixel(x, y).alpha, 0.02) << kind;
        if (pixel.alpha < 0.5) continue;
        ++inked;
        EXPECT_NEAR(pixel.red, content.red, 0.02) << kind;
        EXPECT_NEAR(pixel.blue, content.blue, 0.02) << kind;
      }
    // At least one inked pixel is required, so the colour checks cannot pass on an empty image.
    EXPECT_GT(inked, 0) << kind;
    // Once: the next call answers the same tinted image.
    EXPECT_EQ(customIconForLayer(layer, nullptr), icon) << kind;
    tinted.push_back(icon);
  }
  // Selected rows keep the bundle's images.
  document->documentData()->changeSelectionTo(rt::Value(video));
  // A selected layer still gets the bundle's own selected image, not a tinted one.
  EXPECT_EQ(customIconForLayer(video, nullptr), TPSketch::imageWithName("video_layer_list_icon_selected_17"));
  document->documentData()->changeSelectionTo(rt::Value::Array{});

  // Not undone when the theme turns light, nor tinted again when dark anew.
  useLook(appkit::NSAppearanceNameAqua);
  // The tinted image stays in use after the switch back to light, and the same pointer returns
  // when the appearance is dark again.
  EXPECT_EQ(customIconForLayer(video, nullptr), tinted[0]);
  useLook(appkit::NSAppearanceNameDarkAqua);
  EXPECT_EQ(customIconForLayer(video, nullptr), tinted[0]);
}

}  // namespace
}  // namespace zelto::test

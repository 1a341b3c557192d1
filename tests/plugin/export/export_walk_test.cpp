/*
 * Tests the export script's walk over the fixture's artboard "Home". Each test places layers under
 * the artboard and calls walk(), which runs processArtboard on the fixture's state s. It then
 * checks the screen dictionary, locating nested views by viewName through find(), which searches
 * both subviews and cells. The artboard is built once per test, so looping tests empty it at the
 * start of each case. That way a case sees only its own layers. Some tests also check that the
 * walk leaves the page's layer count and the state's clone list unchanged.
 */
#include <filesystem>

#include "platform/sketch/layer_style.h"
#include "plugin/host/layer_timeline.h"
#include "tests/plugin/export/walk_fixture.h"

namespace zelto::test {
namespace {

namespace fs = std::filesystem;
using script::Dict;

// Each case changes the one badge inside a group, then checks whether the walk keeps it as a view.
// When the badge is kept, its alpha follows its visibility: 1.0 when visible, 0.0 when hidden.
TEST_F(ExportWalkTest, WhichLayersAreLeftOut) {
  struct Case {
    const char* what;
    // Runs on the freshly built badge before the state is reset, so the run sees the arranged
    // layer.
    std::function<void(const std::shared_ptr<sketch::MSLayer>& layer)> arrange;
    // Passed to resetState, which copies it into the state's isExportForAnimation.
    bool forAnimation;
    bool kept;
  };
  // Shared by every case that starts from a hidden badge.
  auto hide = [](const std::shared_ptr<sketch::MSLayer>& l) { l->setIsVisible(false); };
  const std::vector<Case> cases = {
      {"visible", [](const auto&) {}, false, true},
      {"hidden", hide, false, false},
      {"hidden, for animation", hide, true, true},
      {"hidden inside a component",
       [&](const auto& l) {
         hide(l);
         // The badge's parent group gets the "component" timeline type, and this hidden badge is
         // expected to be kept.
         setTp_timelineType(l->parentGroup(), "component");
       },
       false, true},
      {"hidden, shown by a breakpoint",
       [&](const auto& l) {
         hide(l);
         // Stores a breakpoints dictionary on the badge whose "1024" entry has hidden 0, and the
         // hidden badge is expected to be kept.
         TPHostAccess::setZeltoModelProperty("breakpoints", rt::Value::dictOf({{"1024", rt::Value::dictOf({{"hidden", 0}})}}),
                                             l);
       },
       false, true},
      {"named -zelto", [](const auto& l) { l->setName("Badge-zelto"); }, false, false},
      {"marked not to export", [](const auto& l) { TPHostAccess::setValue(true, "kShouldIgnoreLayer", l); }, false, false},
  };
  // Cases run in order against the same fixture, so each one rebuilds its layers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Iterates over a copied vector because removeFromParent changes the artboard's child list
    // while the loop walks it.
    for (const auto& l : std::vector<std::shared_ptr<sketch::MSLayer>>(board->layers())) l->removeFromParent();
    auto group = add<sketch::MSLayerGroup>(board, "Group", {0, 0, 40, 40});
    auto badge = add<sketch::MSRectangleShape>(group, "Badge", {0, 0, 40, 40});
    c.arrange(badge);
    // The reset comes after arrange so the run starts from a fresh state built around the arranged
    // layer.
    resetState(c.forAnimation);
    auto screen = walk();
    const rt::Value* view = find(*screen, badge->name());
    EXPECT_EQ(view != nullptr, c.kept);
    // Only a kept view has an alpha to check; for example, "hidden, for animation" is kept with
    // alpha 0.0.
    if (view) EXPECT_EQ((*view)["alpha"], rt::Value(badge->isVisible() ? 1.0 : 0.0));
  }
}

// Layers named "Status Bar/White" or "Status Bar/Black" set statusBarType and never appear as
// subviews. Expected values: a visible white bar gives 3, a black bar 0, no bar 1, a hidden white
// bar 1, and white plus black 0.
TEST_F(ExportWalkTest, StatusBarsSetTheScreensTypeAndAreNotViews) {
  struct Case {
    std::vector<std::string> bars;
    bool hidden;
    int type;
  };
  for (const Case& c : {Case{{"Status Bar/White"}, false, 3}, Case{{"Status Bar/Black"}, false, 0}, Case{{}, false, 1},
                        Case{{"Status Bar/White"}, true, 1}, Case{{"Status Bar/White", "Status Bar/Black"}, false, 0}}) {
    for (const auto& l : std::vector<std::shared_ptr<sketch::MSLayer>>(board->layers())) l->removeFromParent();
    // Each bar spans the top 200 by 20 of the artboard; hidden applies to every bar in the case.
    for (const auto& name : c.bars) add<sketch::MSRectangleShape>(board, name, {0, 0, 200, 20})->setIsVisible(!c.hidden);
    auto screen = walk();
    // The bar count is printed on failure so the failing case can be told apart.
    EXPECT_EQ((*screen)["statusBarType"], rt::Value(c.type)) << c.bars.size();
    EXPECT_EQ((*screen)["subviews"].size(), 0u);
  }
}

// Three 44-high rows, 54 apart, inside a table-typed group become three cells that share each
// 10-point gap. The cells are expected at 49, 54 and 49 high. Each row sits at y 0, 5 and 5 in its
// cell, with heights 49, 49 and 44.
TEST_F(ExportWalkTest, TableRowsBecomeCellsThatShareTheGapsBetweenThem) {
  struct Case {
    double tableY;
    double height;  // cut to the room left in the artboard, at least 20
  };
  for (const Case& c : {Case{0, 100}, Case{90, 20}}) {
    for (const auto& l : std::vector<std::shared_ptr<sketch::MSLayer>>(board->layers())) l->removeFromParent();
    // Clears the state's cached metadata so the second case's table is processed anew rather than
    // read from the cache.
    s.cachedMetadata.clear();
    auto table = add<sketch::MSLayerGroup>(board, "Table", {0, c.tableY, 100, 152});
    // setViewType stores the class name under kViewTypeKey, which the walk reads to choose the
    // model class.
    setViewType(table, "TDModelTableView");
    for (int i = 0; i < 3; ++i)
      add<sketch::MSRectangleShape>(table, "Row " + std::to_string(i + 1), {0, 54.0 * i, 100, 44});
    auto screen = walk();
    // The table is the artboard's only layer, so it is the first subview.
    const rt::Value& view = (*screen)["subviews"].at(0);
    EXPECT_EQ(view["model_class"], "TDModelTableView");
    EXPECT_EQ(view["hasSeperator"], rt::Value(false));
    EXPECT_EQ(view["height"], rt::Value(c.height));
    ASSERT_EQ(view["cells"].size(), 3u);
    std::vector<double> cells, rowY, rowHeights;
    // Gathers each cell's height plus its first subview's y and height, so they can be compared as
    // whole lists below.
    for (const auto& cell : view["cells"].array()) {
      cells.push_back(cell["height"].doubleValue());
      rowY.push_back(cell["subviews"].at(0)["y"].doubleValue());
      rowHeights.push_back(cell["subviews"].at(0)["height"].doubleValue());
      EXPECT_EQ(cell["model_class"], "TDModelCellView");
    }
    EXPECT_EQ(cells, (std::vector<double>{49, 54, 49}));
    EXPECT_EQ(rowY, (std::vector<double>{0, 5, 5}));
    EXPECT_EQ(rowHeights, (std::vector<double>{49, 49, 44}));
    // A cell's viewName is its row's name with " Cell" appended.
    EXPECT_EQ(view["cells"].at(0)["viewName"], "Row 1 Cell");
  }
}

// Some typed views override the layer's size. A switch is expected at 51 by 31 whatever its frame.
// A slider gets height 31, with width 50 when its frame is 30 wide and 120 when its frame is 120
// wide. A progress view with a 1 by 9 frame becomes 2 by 2.
TEST_F(ExportWalkTest, TypedViewsKeepTheirOwnSizes) {
  struct Case {
    const char* type;
    gfx::Rect frame;
    double width, height;
  };
  for (const Case& c : {Case{"TDModelSwitchView", {0, 0, 80, 40}, 51, 31}, Case{"TDModelSliderView", {0, 0, 30, 10}, 50, 31},
                        Case{"TDModelSliderView", {0, 0, 120, 10}, 120, 31},
                        Case{"TDModelProgressView", {0, 0, 1, 9}, 2, 2}}) {
    auto layer = add<sketch::MSRectangleShape>(board, c.type, c.frame);
    setViewType(layer, c.type);
    // Processes the single layer directly, with the artboard as its parent and a fresh walk's
    // screen passed in.
    auto view = script::process_layer(s, layer, board, walk());
    ASSERT_TRUE(view);
    EXPECT_EQ((*view)["model_class"], c.type);
    EXPECT_EQ((*view)["width"], rt::Value(c.width)) << c.type;
    EXPECT_EQ((*view)["height"], rt::Value(c.height)) << c.type;
    // Removed so the next case's layer is processed on its own.
    layer->removeFromParent();
  }
}

TEST_F(ExportWalkTest, ALayerAskedForTwiceGivesOneDictionary) {
  auto layer = add<sketch::MSRectangleShape>(board, "Café", {10, 20, 30, 40});
  auto screen = walk();
  auto first = script::metadataFor(s, layer, screen);
  auto second = script::metadataFor(s, layer, screen);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ((*first)["viewName"], "Caf\\u00e9");
  EXPECT_EQ((*first)["x"], rt::Value(10.0));
  EXPECT_EQ((*first)["y"], rt::Value(20.0));
  EXPECT_EQ((*first)["originalFrame"]["width"], rt::Value(30.0));
  EXPECT_EQ(layersOnPage(), 2u);
}

// Four groups show how masks and rotation decide a group's export. A plain group stays a group
// view with its child. A bottom clipping mask with corner radius 40 makes its group clip with
// cornersRadius 15, half the mask's 30-point height. A mask above other content, or a rotated
// group, becomes an image view.
TEST_F(ExportWalkTest, GroupsAndTheirMasks) {
  auto plain = add<sketch::MSLayerGroup>(board, "Plain", {0, 0, 60, 30});
  add<sketch::MSRectangleShape>(plain, "Inside", {0, 0, 60, 30});

  auto rounded = add<sketch::MSLayerGroup>(board, "Rounded", {0, 40, 60, 30});
  auto roundMask = add<sketch::MSRectangleShape>(rounded, "Mask", {0, 0, 60, 30});
  // The mask is added first, so it lies under "Photo".
  roundMask->setHasClippingMask(true);
  sketch::setCornerRadius(*roundMask, 40);
  add<sketch::MSRectangleShape>(rounded, "Photo", {0, 0, 60, 30});

  auto high = add<sketch::MSLayerGroup>(board, "High", {0, 80, 60, 30});
  add<sketch::MSRectangleShape>(high, "Under", {0, 0, 60, 30});
  // HighMask is added after Under, so it lies above it.
  add<sketch::MSRectangleShape>(high, "HighMask", {0, 0, 60, 30})->setHasClippingMask(true);

  auto turned = add<sketch::MSLayerGroup>(board, "Turned", {100, 0, 60, 30});
  add<sketch::MSRectangleShape>(turned, "Inside", {0, 0, 60, 30});
  sketch::setRotation(*turned, 30);

  // Counting before and after shows the walk leaves the page with the same number of layers.
  std::size_t before = layersOnPage();
  auto screen = walk();
  EXPECT_EQ(layersOnPage(), before);
  const auto* p = find(*screen, "Plain");
  ASSERT_TRUE(p);
  EXPECT_EQ((*p)["model_class"], "TDModelView");
  EXPECT_EQ((*p)["isGroup"], rt::Value(true));
  EXPECT_EQ((*p)["subviews"].size(), 1u);

  const auto* r = find(*screen, "Rounded");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["maskToBounds"], rt::Value(true));
  EXPECT_EQ((*r)["cornersRadius"], rt::Value(15.0));
  // A group that clips with a rounded mask is exported as a clipping view, not as a group.
  EXPECT_EQ((*r)["isGroup"], rt::Value(false));
  ASSERT_EQ((*r)["subviews"].size(), 2u);
  EXPECT_EQ((*r)["subviews"].at(0)["viewName"], "Mask");

  const auto* h = find(*screen, "High");
  ASSERT_TRUE(h);
  EXPECT_EQ((*h)["model_class"], "TDModelImageView");
  // The image view carries no subviews key at all.
  EXPECT_FALSE((*h).contains("subviews"));

  const auto* t = find(*screen, "Turned");
  ASSERT_TRUE(t);
  EXPECT_EQ((*t)["model_class"], "TDModelImageView");
  // Rotation 30 on the host group is expected as -30 in the export.
  EXPECT_EQ((*t)["rotation"], rt::Value(-30.0));
}

// A symbol instance exports as a plain group view that holds its master's layers. It also keeps
// the instance's own model properties. After the walk, the artboard's layer count and the state's
// global clones are as they were before.
TEST_F(ExportWalkTest, ASymbolInstanceIsAGroupOfItsDetachedContents) {
  auto m = master("Card");
  add<sketch::MSRectangleShape>(m, "Dot", {5, 5, 10, 10});
  auto instance = instanceOf(board, m);
  TPHostAccess::setZeltoModelProperty("note", "kept", instance);
  // Counted before the walk, to show detaching for export leaves no layers behind.
  std::size_t before = board->allDescendants().size();
  auto screen = walk();
  const rt::Value& view = (*screen)["subviews"].at(0);
  EXPECT_EQ(view["model_class"], "TDModelView");
  EXPECT_EQ(view["note"], "kept");
  EXPECT_TRUE(find(view, "Dot"));
  EXPECT_EQ(board->allDescendants().size(), before);
  EXPECT_TRUE(s.global_clones.empty());
}

// A flow to another artboard becomes a present-screen action with that artboard's id, presentation
// type 1 and trigger 4. A back flow with an empty target becomes a dismiss action with the same
// trigger.
TEST_F(ExportWalkTest, HostLinksBecomeActions) {
  auto target = artboard("Target", 400);
  auto go = add<sketch::MSRectangleShape>(board, "Go", {0, 0, 20, 20});
  sketch::setFlow(*go, sketch::Flow{target->objectID(), false});
  auto back = add<sketch::MSRectangleShape>(board, "Back", {0, 30, 20, 20});
  // Empty destination with the back flag set.
  sketch::setFlow(*back, sketch::Flow{"", true});
  auto screen = walk();
  const rt::Value& present = (*find(*screen, "Go"))["actions"].at(0);
  EXPECT_EQ(present["model_class"], "TDModelActionPresentScreen");
  EXPECT_EQ(present["screenId"], rt::Value(target->objectID()));
  EXPECT_EQ(present["presentationType"], rt::Value(1));
  EXPECT_EQ(present["trigger"], rt::Value(4));
  const rt::Value& dismiss = (*find(*screen, "Back"))["actions"].at(0);
  EXPECT_EQ(dismiss["model_class"], "TDModelActionDismissScreen");
  EXPECT_EQ(dismiss["trigger"], rt::Value(4));
}

// The screen takes modelID from the artboard's object ID even though a stale modelID is stored. It
// keeps other stored keys and gets a non-empty cache key, the background colour and an empty image
// list.
TEST_F(ExportWalkTest, TheScreenCarriesItsArtboardsKeys) {
  TPHostAccess::setZeltoModelProperty("modelID", "stale", board);
  TPHostAccess::setZeltoModelProperty("customKey", "here", board);
  sketch::setBackgroundColor(*board, gfx::Color{1, 0, 0, 1}, true);
  auto screen = walk();
  EXPECT_EQ((*screen)["modelID"], rt::Value(board->objectID()));
  EXPECT_EQ((*screen)["model_class"], "TDModelScreen");
  EXPECT_EQ((*screen)["customKey"], "here");
  EXPECT_FALSE((*screen)["exportCacheKey"].string().empty());
  EXPECT_EQ((*screen)["color"]["red"], rt::Value(1.0));
  EXPECT_EQ((*screen)["color"]["green"], rt::Value(0.0));
  EXPECT_EQ((*screen)["imageFilenames"], rt::Value(rt::Value::Array{}));
}

// An artboard name containing slashes must still give one file directly in the assets folder.
// "../../Escape/Home" becomes the image name "fidelity 0 .._.._Escape_Home", and the JPEG is
// written there. The fidelity view's name keeps the raw artboard name.
TEST_F(ExportWalkTest, TheFidelityImageIsOneSafeFileInTheAssetsFolder) {
  board->setName("../../Escape/Home");
  auto screen = walk();
  auto fidelity = script::createFidelityArtboard(s, board, screen);
  const rt::Value& image = (*fidelity)["subviews"].at(0);
  std::string name = image["imageName"].string();
  EXPECT_EQ(name.find('/'), std::string::npos);
  EXPECT_EQ(name, "fidelity 0 .._.._Escape_Home");
  EXPECT_TRUE(fs::exists(s.assetsDirectory + "/" + name + ".jpg"));
  EXPECT_EQ((*fidelity)["viewName"], rt::Value("../../Escape/Home fidelity"));
  EXPECT_EQ((*fidelity)["sketch_id"], rt::Value(board->objectID() + "fidelity"));
  // The image view is expected with imageMode 3.
  EXPECT_EQ(image["imageMode"], rt::Value(3));
}

}  // namespace
}  // namespace zelto::test

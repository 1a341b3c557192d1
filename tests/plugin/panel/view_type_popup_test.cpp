/*
 * Tests for the panel's view-type popup. ViewTypePopupTest builds on PanelTest and works on three
 * layers: the artboard's first layer, plus a group and a shape group added in SetUp. Tests select
 * layers, pick popup titles through choose, and then check the recorded writes, the stored view
 * type, the popup's items and the controller's warning lines. Table-driven tests run every case on
 * one fixture, so each iteration clears the values it set before the next case. The free functions
 * titleForModelClass and modelClassFromTitle are also called directly, and their warnings are
 * counted from the log.
 */
#include "plugin/panel/view_type_popup.h"

#include "platform/appkit/control.h"
#include "platform/appkit/menu.h"
#include "plugin/layout/view_type.h"
#include "plugin/ui/properties_view.h"
#include "plugin/ui/property_views.h"
#include "plugin/ui/view_utils.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using Layer = std::shared_ptr<sketch::MSLayer>;
// Names one of the three fixture layers, so case tables can be written before the fixture's layers
// exist.
enum class Kind { Text, Group, ShapeGroup };

class ViewTypePopupTest : public PanelTest {
 protected:
  void SetUp() override {
    // The base SetUp must run first, because it provides the artboard and the shown panel that the
    // lines below read from.
    PanelTest::SetUp();
    panel = shownPanel();
    // Reads index 0 before the group and shape are added below.
    text = artboard->layers().at(0);
    group = add<sketch::MSLayerGroup>(artboard, "Group");
    shape = add<sketch::MSShapeGroup>(artboard, "Shape");
  }
  Layer layerOf(Kind kind) const {
    switch (kind) {
      case Kind::Text: return text;
      case Kind::Group: return group;
      case Kind::ShapeGroup: return shape;
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
  }
  const std::shared_ptr<appkit::NSPopUpButton>& popup() const { return panel->outlets().viewTypePopup; }
  // The user picks the title from the open popup.
  void choose(const std::string& title) {
    // selectItemAtIndexAndSendAction fires the popup's action just as a user pick would. Running
    // the main loop until idle lets any work queued by that action finish before the test asserts.
    popup()->selectItemAtIndexAndSendAction(popup()->indexOfItemWithTitle(title));
    ns::RunLoop::main().runUntilIdle();
  }
  std::vector<rt::Value> written(const std::string& key) const {
    std::vector<rt::Value> out;
    // Keeps the writes in the order they were recorded, so {1, 0} means a 1 was written first and
    // then a 0.
    for (const auto& w : writesOf(key)) out.push_back(w.value);
    return out;
  }
  // Warning lines holding the message.
  int warnings(const std::string& message) const {
    int count = 0;
    for (const auto& line : logLines())
      if (line.find("Warning -[TPPanelController ") != std::string::npos && line.find(message) != std::string::npos)
        ++count;
    return count;
  }
  // An empty message is found in every string, so this counts every controller warning line,
  // whatever its text.
  int allWarnings() const { return warnings(""); }

  std::shared_ptr<TPPanelController> panel;
  Layer text, group, shape;
};

// One pick sequence. An empty isPassword means no write to that key is expected at all. viewType
// is the class stored after the last pick.
struct ChoiceCase {
  const char* name;
  Kind kind;
  std::vector<const char*> titles;  // chosen in turn
  std::optional<std::string> viewType;
  std::vector<rt::Value> isPassword;
  const char* shown;  // the popup's title when the layer is selected again
};

// Picking "Password Input" stores the text view class. It writes isPassword only on the text
// layer: on a group it writes nothing, and the group then shows "Text Input". Picking "-" after
// "Table" leaves no view type at all.
TEST_F(ViewTypePopupTest, ChoosingATitleStoresItsClassAndOnTextTheFlag) {
  for (const auto& c : {
           ChoiceCase{"password on text", Kind::Text, {"Password Input"}, "TDModelTextView", {1}, "Password Input"},
           ChoiceCase{"then plain input", Kind::Text, {"Password Input", "Text Input"}, "TDModelTextView", {1, 0},
                      "Text Input"},
           ChoiceCase{"password on a group", Kind::Group, {"Password Input"}, "TDModelTextView", {}, "Text Input"},
           ChoiceCase{"image on a shape group", Kind::ShapeGroup, {"Image"}, "TDModelImageView", {}, "Image"},
           ChoiceCase{"flattened image on a group", Kind::Group, {"Image (Flatten)"}, "TDModelImageView", {},
                      "Image (Flatten)"},
           ChoiceCase{"a table, then none", Kind::Group, {"Table", "-"}, std::nullopt, {}, "-"},
       }) {
    SCOPED_TRACE(c.name);
    Layer layer = layerOf(c.kind);
    select({layer});
    // Clearing the recorders after selecting keeps anything the selection itself wrote out of the
    // expectations.
    writes.clear();
    posts.clear();
    for (const char* title : c.titles) choose(title);
    EXPECT_EQ(tp_viewType(layer), c.viewType);
    EXPECT_EQ(written("isPassword"), c.isPassword);
    EXPECT_EQ(allWarnings(), 0);
    // Deselecting and then reselecting makes the popup rebuild its title from the stored values,
    // instead of keeping the title of the last pick.
    select({});
    select({layer});
    EXPECT_EQ(popup()->titleOfSelectedItem(), c.shown);
    // Every case shares the fixture's layers, so the view type and the password flag are cleared
    // here before the next case runs.
    setTp_viewType(layer, std::nullopt);
    TPHostAccess::setValue(rt::Value(), kIsPasswordKey, layer);
  }
}

// Once a second layer joins the selection, a pick records no write of any kind.
TEST_F(ViewTypePopupTest, WithTwoLayersSelectedChoosingDoesNothing) {
  select({group});
  select({group, shape});
  writes.clear();
  choose("Container View");
  EXPECT_TRUE(writes.empty());
}

TEST_F(ViewTypePopupTest, AViewTypeThatDoesNotStickIsReportedOnce) {
  // The hook is class-wide. It replaces the store call and forwards every key except the view
  // type, so that one value never lands and the read-back does not match.
  auto drop = sketch::MSPluginCommand::staticClass().hookSelector(
      "setValue:forKey:onLayer:", rt::HookPosition::Instead, [](rt::HookInfo& info) {
        // The second argument is the key being written.
        if (info.arguments.at(1).string() != kViewTypeKey) info.originalInvocation->invoke();
      });
  select({group});
  posts.clear();
  choose("Container View");
  // Removed straight after the pick so that no later step or test runs with writes being dropped.
  rt::Class::removeHook(drop);
  EXPECT_EQ(warnings("Value Not Stored!!! 'TDModelView' != '(null)' for class MSLayerGroup"), 1);
  EXPECT_EQ(allWarnings(), 1);
}

struct TitleCase {
  const char* name;
  Kind kind;
  std::optional<std::string> viewType;
  bool password;
  std::optional<std::string> title;
};

// The flag is written before each lookup. An image class reads "Image" on a shape group but "Image
// (Flatten)" on a group or text layer. A flagged text layer with TDModelLabel reads "Password
// Input", while TDModelImageView on the same flagged layer still reads "Image (Flatten)". A
// missing or empty class gives no title and logs no warning.
TEST_F(ViewTypePopupTest, TheTitleOfAClassDependsOnTheLayer) {
  for (const auto& c : {
           TitleCase{"image, shape group", Kind::ShapeGroup, "TDModelImageView", false, "Image"},
           TitleCase{"image, group", Kind::Group, "TDModelImageView", false, "Image (Flatten)"},
           TitleCase{"image, text", Kind::Text, "TDModelImageView", true, "Image (Flatten)"},
           TitleCase{"password text, any class", Kind::Text, "TDModelLabel", true, "Password Input"},
           TitleCase{"plain text input", Kind::Text, "TDModelTextView", false, "Text Input"},
           TitleCase{"stack", Kind::Group, "TDModelStackView", false, "Stack View"},
           TitleCase{"no class", Kind::Text, std::nullopt, true, std::nullopt},
           TitleCase{"empty class", Kind::Group, "", false, std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    Layer layer = layerOf(c.kind);
    TPHostAccess::setValue(rt::Value(c.password ? 1 : 0), kIsPasswordKey, layer);
    posts.clear();
    EXPECT_EQ(titleForModelClass(c.viewType, layer), c.title);
    EXPECT_EQ(allWarnings(), 0);
  }
}

// A class with no title gives nullopt plus a warning naming both classes. A missing title gives
// nullopt. An unknown title gives an empty string rather than nullopt.
TEST_F(ViewTypePopupTest, TitlesAndClassesMissingFromTheTablesAreLogged) {
  posts.clear();
  EXPECT_EQ(titleForModelClass("TDModelPageView", group), std::nullopt);
  EXPECT_EQ(warnings("No title for model class 'TDModelPageView', Sketch class 'MSLayerGroup'"), 1);
  EXPECT_EQ(modelClassFromTitle(std::nullopt), std::nullopt);
  EXPECT_EQ(warnings("modelClassFromTitle: nil param"), 1);
  // Titles match exactly, case included.
  EXPECT_EQ(modelClassFromTitle("image"), "");
  EXPECT_EQ(warnings("modelClassFromTitle: could not find model class title for: 'image'"), 1);
}

// Each click writes once per selected layer, the artboard included. The first click appends {1, 1}
// and the second appends {0, 0}, leaving the artboard at 0.
TEST_F(ViewTypePopupTest, TheLeaveOutCheckboxMarksEverySelectedLayerArtboardsIncluded) {
  const auto& checkbox = panel->outlets().dontExportCheckbox;
  select({artboard, text});
  writes.clear();
  checkbox->performClick(nullptr);
  EXPECT_EQ(written(kShouldIgnoreLayer), (std::vector<rt::Value>{1, 1}));
  checkbox->performClick(nullptr);
  EXPECT_EQ(written(kShouldIgnoreLayer), (std::vector<rt::Value>{1, 1, 0, 0}));
  EXPECT_EQ(TPHostAccess::valueForKey(kShouldIgnoreLayer, artboard), rt::Value(0));
}

TEST_F(ViewTypePopupTest, TheEmptiedPopupComesBackForTheNextSingleLayer) {
  // With no current artboard and nothing selected, the popup is left disabled with a single item.
  page->setCurrentArtboard(nullptr);
  select({});
  ASSERT_FALSE(popup()->isEnabled());
  ASSERT_EQ(popup()->numberOfItems(), 1);

  // A new single selection restores the full title list and selects the title mapped from the
  // stored class, here "Map".
  setTp_viewType(group, std::string("TDModelMapView"));
  select({group});
  EXPECT_TRUE(popup()->isEnabled());
  EXPECT_EQ(popup()->itemTitles(), viewTypeTitles());
  EXPECT_EQ(popup()->titleOfSelectedItem(), "Map");
}

// For a layer stored as a stack, the popup carries exactly one item beyond the standard titles.
// Choosing that item writes nothing and leaves the class unchanged.
TEST_F(ViewTypePopupTest, AStackIsShownButCannotBeChosen) {
  setTp_viewType(group, std::string("TDModelStackView"));
  select({group});
  EXPECT_EQ(popup()->titleOfSelectedItem(), "Stack View");
  EXPECT_EQ(popup()->numberOfItems(), static_cast<long>(viewTypeTitles().size()) + 1);
  writes.clear();
  choose("Stack View");
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(tp_viewType(group), "TDModelStackView");

  // The next layer's popup no longer offers it.
  select({shape});
  EXPECT_EQ(popup()->itemTitles(), viewTypeTitles());
}

// Picking a title on the shown panel leaves the properties slot empty and the manager with no
// views. The qualified calls below skip virtual dispatch and run the base class's version, which
// does insert a view.
TEST_F(ViewTypePopupTest, TheBasePanelShowsOnePropertyViewUnderTheViewTypeRow) {
  const auto& o = panel->outlets();
  // The concrete panel keeps the slot switched off.
  select({group});
  choose("Web View");
  EXPECT_FALSE(o.propertiesView);
  EXPECT_TRUE(panel->propertiesManager()->viewsByModelClass().empty());

  const double original = panel->panelOriginalHeight();
  panel->TPPanelController::updatePropertiesView("TDModelWebView", group);
  auto webView = std::dynamic_pointer_cast<TPPropertiesViewWebview>(o.propertiesView);
  ASSERT_TRUE(webView);
  const double viewHeight = height(*webView);
  EXPECT_EQ(webView->superview(), o.view);
  // The panel grows by exactly the property view's height.
  EXPECT_EQ(height(*o.view), original + viewHeight);
  // The distance from the panel's top to the view's top edge equals the two header containers'
  // heights, so the view sits directly under the view-type row.
  EXPECT_EQ(height(*o.view) - webView->frame().maxY(), height(*o.titleContainer) + height(*o.viewTypeContainer));
  EXPECT_EQ(webView->selectedLayers(), std::vector<Layer>{group});

  // The same view again only takes the selection.
  select({shape});
  // The frame is set to y = 0 first; y staying 0 after the call shows the existing view is not
  // moved again, only given the new selection.
  webView->setFrame({0, 0, kPanelWidth, viewHeight});
  panel->TPPanelController::updatePropertiesView("TDModelWebView", shape);
  EXPECT_EQ(webView->frame().y, 0);
  EXPECT_EQ(webView->selectedLayers(), std::vector<Layer>{shape});

  // A class with no property view removes the current one and returns the panel to its original
  // height.
  panel->TPPanelController::updatePropertiesView("TDModelLabel", shape);
  EXPECT_FALSE(o.propertiesView);
  EXPECT_FALSE(webView->superview());
  EXPECT_EQ(height(*o.view), original);
}

}  // namespace
}  // namespace zelto::test

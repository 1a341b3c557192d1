// The page text sheets (meta tags, font fallbacks): opened from the
// plug-in's menu as a user does, and what they store on the page.
#include <gtest/gtest.h>

#include "platform/appkit/control.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/window.h"
#include "plugin/entry/host_menu.h"
#include "plugin/foundation/config.h"
#include "plugin/host/host_access.h"
#include "plugin/ui/help_controller.h"
#include "plugin/website/app_field_controller.h"
#include "plugin/website/starlane_scenes.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

// PageTextTest opens sheets through the plug-in's menu, finds the attached field sheet, presses
// buttons by view identifier, replaces the editor's text, and reads the values stored on a page.
class PageTextTest : public StoredValuesTest {
 protected:
  void TearDown() override {
    // Popovers that NSPopover has recorded are forgotten, so later tests start counting from zero.
    appkit::NSPopover::forgetShownPopovers();
    StoredValuesTest::TearDown();
  }
  // Chooses the plug-in's menu item as the user would.
  void choose(const std::string& title) {
    auto submenu = pluginSubmenu("Zelto");
    ASSERT_TRUE(submenu);
    // A negative index means the item is missing, and the assertion stops the helper there.
    const long index = submenu->indexOfItemWithTitle(title);
    ASSERT_GE(index, 0) << title;
    submenu->performActionForItemAtIndex(index);
  }
  std::shared_ptr<TPAppFieldController> sheet() const {
    // Any sheet whose content is not a TPAppFieldController, or no sheet at all, gives null.
    auto window = document->window()->attachedSheet();
    return window ? std::dynamic_pointer_cast<TPAppFieldController>(window->contentViewController()) : nullptr;
  }
  std::shared_ptr<TPAppFieldController> open(const std::string& title) {
    choose(title);
    auto shown = sheet();
    EXPECT_TRUE(shown) << title;
    return shown;
  }
  static void press(const std::shared_ptr<TPAppFieldController>& controller, const std::string& button) {
    // Buttons are looked up by identifier rather than title. A missing one, or one that is not a
    // button, fails the test.
    auto control = std::dynamic_pointer_cast<appkit::NSButton>(controller->view()->viewWithIdentifier(button));
    ASSERT_TRUE(control) << button;
    control->performClick(nullptr);
  }
  static void typeOver(const std::shared_ptr<TPAppFieldController>& controller, const std::string& text) {
    // A text view gets select-all followed by an insert, which replaces its text the way typing
    // would. Without a text view, the field's value is set directly.
    if (auto view = controller->textView()) {
      view->selectAll();
      view->insertText(text);
    } else {
      controller->textField()->setStringValue(text);
    }
  }
  rt::Value stored(const std::string& key, const std::shared_ptr<sketch::MSPage>& on = nullptr) const {
    // The key is read from the kModelPropertiesKey value of the given page, or of the fixture's
    // page when no page is given.
    return TPHostAccess::valueForKey(kModelPropertiesKey, on ? on : page)[key];
  }
  bool hasEntry(const std::string& key) const {
    // contains tells a missing entry apart from one that holds an empty or null value.
    return TPHostAccess::valueForKey(kModelPropertiesKey, page).contains(key);
  }
};

// Each menu item reports its event before opening its sheet. Meta tags edits in a text view and
// font fallbacks in a text field. Cancel removes the sheet.
TEST_F(PageTextTest, EachMenuCommandReportsItsEventThenOpensItsSheetOnTheDocumentWindow) {
  struct Case {
    const char* item;
    const char* event;
    const char* field;
    const char* title;
    bool textView;  // else a text field
  };
  const Case cases[] = {
      {"Edit Meta Tags", "Pressed 'Edit meta tags' in Sketch top menu", "customMetaTags", "Custom Meta Tags", true},
      {"Edit Font Fallbacks", "Pressed 'Edit font fallbacks' in Sketch top menu", "fontFallbacks", "Font Fallbacks",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // posts is cleared so events() lists only this item's report.
    posts.clear();
    auto controller = open(c.item);
    ASSERT_TRUE(controller);
    EXPECT_EQ(events(), std::vector<std::string>{c.event});
    EXPECT_EQ(controller->fieldName(), c.field);
    EXPECT_EQ(controller->title(), c.title);
    EXPECT_EQ(document->window()->attachedSheet()->title(), c.title);
    EXPECT_EQ(controller->textView() != nullptr, c.textView);
    EXPECT_EQ(controller->textField() != nullptr, !c.textView);
    press(controller, "cancelButton");
    EXPECT_FALSE(sheet());
  }
}

TEST_F(PageTextTest, CurlyDoubleQuotesAreStoredPlainAndShownSoWhenReopened) {
  auto controller = open("Edit Meta Tags");
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->textView()->string(), "");
  // Curly double quotes become straight ones when stored. Curly single quotes are kept.
  typeOver(controller, "<meta name=\u201CHi\u201D content=\u2018x\u2019>");
  press(controller, "saveButton");
  EXPECT_FALSE(sheet());
  EXPECT_EQ(stored("customMetaTags"), rt::Value("<meta name=\"Hi\" content=\u2018x\u2019>"));

  controller = open("Edit Meta Tags");
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->textView()->string(), "<meta name=\"Hi\" content=\u2018x\u2019>");
  // Text typed and then cancelled leaves the stored value as it was.
  typeOver(controller, "changed");
  press(controller, "cancelButton");
  EXPECT_FALSE(sheet());
  EXPECT_EQ(stored("customMetaTags"), rt::Value("<meta name=\"Hi\" content=\u2018x\u2019>"));
}

// pageTextForStoring gives nullopt for empty text, which means no entry. Every curly double quote
// becomes a straight one, even a lone one. Spaces, newlines, straight quotes and apostrophes are
// kept as typed.
TEST_F(PageTextTest, TheStoredTextIsTheTypedTextWithPlainDoubleQuotes) {
  struct Case {
    const char* typed;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"\u201CHi\u201D", "\"Hi\""},
      {"\u2018x\u2019", "\u2018x\u2019"},
      {"  a\u201D\n\u201C ", "  a\"\n\" "},
      {"\u201C", "\""},
      {"plain \"quotes\" and 'ticks'", "plain \"quotes\" and 'ticks'"},
  };
  for (const auto& c : cases) EXPECT_EQ(pageTextForStoring(c.typed), c.stored) << c.typed;
}

// Saving empty text removes the stored entry instead of writing an empty string.
TEST_F(PageTextTest, SavingAnEmptyEditorRemovesTheEntry) {
  TPHostAccess::setZeltoModelProperty("fontFallbacks", "Arial", page);
  auto controller = open("Edit Font Fallbacks");
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->textField()->stringValue(), "Arial");
  typeOver(controller, "");
  press(controller, "saveButton");
  EXPECT_FALSE(hasEntry("fontFallbacks"));
}

TEST_F(PageTextTest, EachPageKeepsItsOwnText) {
  TPHostAccess::setZeltoModelProperty("customMetaTags", "<meta first>", page);
  auto second = document->documentData()->addPage("Second");
  document->setCurrentPage(second);
  // The cached document is cleared so host access sees the second page as the current one.
  TPHostAccess::clearCachedCurrentDocument();
  auto controller = open("Edit Meta Tags");
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->textView()->string(), "");
  typeOver(controller, "<meta second>");
  press(controller, "saveButton");
  EXPECT_EQ(stored("customMetaTags", second), rt::Value("<meta second>"));
  EXPECT_EQ(stored("customMetaTags"), rt::Value("<meta first>"));
}

// A meta-tags scene is made directly, and an extra text field is attached, so it has both editors.
// Both show the stored text. When saving, the text view's text wins over the field's.
TEST_F(PageTextTest, ASceneWithBothEditorsShowsBothAndSavesTheTextViewWhenPresentedByAController) {
  TPHostAccess::setZeltoModelProperty("customMetaTags", "<meta stored>", page);
    auto controller = instantiateStarlaneScene<TPAppFieldController>(kAppFieldMetaScene);
  ASSERT_TRUE(controller);
  auto field = appkit::NSTextField::textFieldWithString("");
  controller->view()->addSubview(field);
  controller->setTextField(field);

  auto presenter = std::make_shared<appkit::NSViewController>();
  // The plain controller's view is the window's content view, so its sheet attaches to the
  // document window.
  presenter->setView(document->window()->contentView());
  presenter->presentViewControllerAsSheet(controller);
  EXPECT_EQ(controller->textView()->string(), "<meta stored>");
  EXPECT_EQ(field->stringValue(), "<meta stored>");

  field->setStringValue("from the field");
  typeOver(controller, "from the view");
  press(controller, "saveButton");
  EXPECT_EQ(stored("customMetaTags"), rt::Value("from the view"));
  // Its presenter took it down.
  EXPECT_TRUE(presenter->presentedViewControllers().empty());
  EXPECT_FALSE(document->window()->attachedSheet());
}

// Meta tags has no help text, so help opens a 480×390 transient, animated popover with the maker
// site's website tools guide. It opens to the left of the help button, at the button's frame in
// its superview. Font fallbacks has help text, and its popover shows that text instead.
TEST_F(PageTextTest, HelpShowsTheTextOrElseTheWebsiteToolsGuideLeftOfTheButton) {
  auto meta = open("Edit Meta Tags");
  ASSERT_TRUE(meta);
  ASSERT_TRUE(meta->helpText().empty());
  auto help = meta->helpButton();
  ASSERT_TRUE(help);
  press(meta, "helpButton");
  auto shown = appkit::NSPopover::shownPopovers();
  ASSERT_EQ(shown.size(), 1u);
  auto guide = std::dynamic_pointer_cast<TPHelpController>(shown[0]->contentViewController());
  ASSERT_TRUE(guide);
  EXPECT_EQ(guide->url(), config::makerSiteAddress("/docs/v1/starlane/"));
  EXPECT_EQ(guide->parent(), shown[0]);
  EXPECT_EQ(shown[0]->contentSize(), (gfx::Size{480, 390}));
  EXPECT_EQ(shown[0]->behavior(), appkit::NSPopoverBehavior::Transient);
  EXPECT_TRUE(shown[0]->animates());
  EXPECT_EQ(shown[0]->preferredEdge(), appkit::NSRectEdge::MinX);
  EXPECT_EQ(shown[0]->positioningView(), help->superview());
  EXPECT_EQ(shown[0]->positioningRect(), help->frame());
  // The recorded popovers are forgotten so the second help press is counted alone.
  appkit::NSPopover::forgetShownPopovers();
  press(meta, "cancelButton");

  auto font = open("Edit Font Fallbacks");
  ASSERT_TRUE(font);
  ASSERT_FALSE(font->helpText().empty());
  press(font, "helpButton");
  shown = appkit::NSPopover::shownPopovers();
  ASSERT_EQ(shown.size(), 1u);
  auto text = std::dynamic_pointer_cast<TDHelpController>(shown[0]->contentViewController());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->textView()->string(), font->helpText());
}

}  // namespace
}  // namespace zelto::test

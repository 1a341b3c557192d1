// The widget market sheet: its scope control, the code it shows and saves
// (bare links wrapped, quotes straightened, prompts), and the market page's
// navigation (only the maker's own site inside, web pages to the browser).
#include <gtest/gtest.h>

#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/window.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/shapes.h"
#include "platform/sketch/user_actions.h"
#include "plugin/layout/same_page_artboards.h"
#include "plugin/layout/view_type.h"
#include "plugin/ui/help_controller.h"
#include "plugin/website/web_to_image.h"
#include "plugin/website/widget_market.h"
#include "plugin/website/starlane_scenes.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

using Policy = appkit::WKNavigationActionPolicy;

constexpr const char* kWidgetMarketSite = "https://zeltoapp.com";

std::string widgetMarketIframe(const std::string& link) {
  return "<iframe style='width: 100%; height: 100%; margin:0; padding:0; border: none;' src='" + link +
         "' ></iframe>";
}

class WidgetMarketTest : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    // Every market address is built from ZELTO_SITE_URL, so the site is set before config::reload
    // and before any sheet is opened.
    setenv("ZELTO_SITE_URL", kWidgetMarketSite, 1);
    config::reload();
    appkit::ScriptedResponder::shared().reset();
    title = artboard->layers().at(0);
    other = page->artboards().at(1);
  }
  void TearDown() override {
    // A sheet and its window hold each other until the sheet is dismissed.
    if (market) market->dismissController(nullptr);
    market.reset();
    presenter.reset();
    appkit::ScriptedResponder::shared().reset();
    // Later tests then see a local address rather than the site set for this fixture.
    setenv("ZELTO_SITE_URL", "http://127.0.0.1:9", 1);
    config::reload();
    StoredValuesTest::TearDown();
  }

  // The sheet as the panel presents it, over the selection `layers`.
  std::shared_ptr<TPWidgetMarket> open(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
    // The selection is made and settled before the sheet exists, because the sheet takes its
    // selection once, when it appears.
    sketch::UserActions(document).selectLayers(layers);
    settle();
        market = instantiateStarlaneScene<TPWidgetMarket>("TPWidgetMarket");
    presenter = std::make_shared<appkit::NSViewController>();
    // The presenter's view is a small anchor inside the document window, so the sheet attaches to
    // that window, which CancelClosesWithoutAskingOrSaving checks with attachedSheet.
    auto anchor = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 10, 10});
    document->window()->contentView()->addSubview(anchor);
    presenter->setView(anchor);
    presenter->presentViewControllerAsSheet(market);
    settle();
    return market;
  }
  // Runs queued main-loop work, such as selection changes, presentation and button actions, so
  // assertions see the finished state.
  static void settle() { ns::RunLoop::main().runUntilIdle(); }
  // A sheet counts as shown only while it has a presenting controller; dismissal clears it.
  bool isShown() const { return market && market->presentingViewController() != nullptr; }

  std::string code() const { return market->codeTextView()->string(); }
  // Types over the code view's text as a user does.
  void type(const std::string& text) {
    // Making the view first responder also hides the placeholder, and selecting all makes the
    // typed text replace the shown code; an empty string deletes the selection instead.
    auto view = market->codeTextView();
    market->view()->window()->makeFirstResponder(view);
    view->selectAll();
    if (text.empty())
      view->deleteBackward();
    else
      view->insertText(text);
  }
  // Segments are 0 for the element, 1 for the artboards and 2 for the page, as the scope cases
  // show.
  long segment() const { return market->widgetContextSegmented()->selectedSegment(); }
  void choose(long segment) {
    market->widgetContextSegmented()->clickSegment(segment);
    settle();
  }
  // Sends the action through the market as its button would, then settles.
  void press(const char* action) {
    market->tryToPerform(action, nullptr);
    settle();
  }
  // Answers the next alert with the button of that title.
  static void answer(const char* button) { appkit::ScriptedResponder::shared().pushAnswer(button); }
  static std::vector<appkit::AlertRecord> alerts() { return appkit::ScriptedResponder::shared().alerts(); }

  // Null when nothing was ever stored for the layer, as opposed to an empty string after an
  // emptied save.
  static rt::Value stored(const std::shared_ptr<sketch::MSLayer>& layer) {
    return TPHostAccess::getZeltoModelProperty(kWidgetSnippetKey, layer);
  }
  static void store(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& snippet) {
    TPHostAccess::setZeltoModelProperty(kWidgetSnippetKey, snippet, layer);
  }
  // A shape group with one enabled picture fill.
  std::shared_ptr<sketch::MSShapeGroup> rectangle() {
    // The 2 by 2 bitmap is the picture that AnEmptiedWidgetStopsBeingOneAndKeepsItsLastPicture
    // expects to survive an emptied save.
    auto layer = add<sketch::MSShapeGroup>(artboard, "Rectangle", {10, 10, 120, 60});
    auto fill = layer->style()->addStylePartOfType(0);
    fill->setFillType(4);
    fill->setPatternFillType(1);
    fill->setImage(sketch::MSImageData::withBitmap(gfx::Bitmap(2, 2)));
    return layer;
  }

  // The artboard's first layer, selected together with box to make two elements of one artboard.
  std::shared_ptr<sketch::MSLayer> title;
  // The page's second artboard, which must stay without code unless it is selected.
  std::shared_ptr<sketch::MSArtboardGroup> other;
  // Owns the anchor view and presents the sheet; both are released in TearDown only after the
  // sheet is dismissed.
  std::shared_ptr<appkit::NSViewController> presenter;
  std::shared_ptr<TPWidgetMarket> market;
};

// ---- the bare link and the normalised code ----

TEST(WidgetMarketCodeTest, BareLinksAreWrappedAndCurlyDoubleQuotesStraightened) {
  // bareLink is the expected isCodeUrl answer for the raw code, and fixed is the expected
  // fixedCode output.
  struct Case {
    const char* code;
    bool bareLink;
    std::string fixed;
  };
  // Only a whole http or https link with a dotted host and a path counts as bare and is wrapped in
  // the iframe; a pipe and non-ASCII letters are allowed. Curly double quotes become straight ones
  // and curly single quotes become apostrophes, and a link inside curly quotes is straightened but
  // not wrapped.
  const Case cases[] = {
      {"https://example.org/w", true, widgetMarketIframe("https://example.org/w")},
      {"http://a-b_c|d", true, widgetMarketIframe("http://a-b_c|d")},
      {"https://caf\u00e9.example/\u00fc", true, widgetMarketIframe("https://caf\u00e9.example/\u00fc")},
      // A query, a line break or a space before or after: stored as typed.
      {"https://example.org/w?a=1", false, "https://example.org/w?a=1"},
      {"https://example.org/w\n", false, "https://example.org/w\n"},
      {" https://example.org/w", false, " https://example.org/w"},
      {"https://example", false, "https://example"},
      {"https://", false, "https://"},
      {"ftp://example.org/w", false, "ftp://example.org/w"},
      {"\u201chttps://example.org/w\u201d", false, "\"https://example.org/w\""},
      {"<div title=\u201cHi\u201d>\u2018x\u2019</div>", false, "<div title=\"Hi\">'x'</div>"},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TPWidgetMarket::isCodeUrl(c.code), c.bareLink) << c.code;
    EXPECT_EQ(TPWidgetMarket::fixedCode(c.code), c.fixed) << c.code;
  }
}

// ---- scope ----

TEST_F(WidgetMarketTest, TheSelectionChoosesTheScopeAndItsCode) {
  // Each scope gets its own code, so the shown text tells which scope was loaded.
  store(box, "<b>box</b>");
  store(artboard, "<b>artboard</b>");
  store(page, "<b>page</b>");
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<sketch::MSLayer>> layers;
    bool element;
    bool artboards;
    long selected;
    const char* code;
  };
  // Nothing selected leaves only the page; one element enables every scope and picks the element;
  // one artboard or two elements of one artboard disable the element scope and pick the artboard,
  // showing its code.
  const Case cases[] = {
      {"nothing", {}, false, false, 2, "<b>page</b>"},
      {"one element", {box}, true, true, 0, "<b>box</b>"},
      {"one artboard", {artboard}, false, true, 1, "<b>artboard</b>"},
      {"two elements of one artboard", {title, box}, false, true, 1, "<b>artboard</b>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.layers);
    auto control = market->widgetContextSegmented();
    EXPECT_EQ(control->isEnabledForSegment(0), c.element);
    EXPECT_EQ(control->isEnabledForSegment(1), c.artboards);
    // The page scope is enabled whatever is selected.
    EXPECT_TRUE(control->isEnabledForSegment(2));
    EXPECT_EQ(segment(), c.selected);
    // The code on show belongs to the chosen segment.
    EXPECT_EQ(market->sectionOfPresentedCode(), c.selected);
    EXPECT_EQ(code(), c.code);
    EXPECT_EQ(market->codeTextView()->font().fontName, "Menlo");
    // With automatic quote substitution off, the view leaves straight quotes as typed; curly ones
    // are straightened only on a plain save.
    EXPECT_FALSE(market->codeTextView()->isAutomaticQuoteSubstitutionEnabled());
    EXPECT_EQ(market->codeTextView()->textContainerInset(), (gfx::Size{10, 20}));
    // Each case opens a new sheet, so the previous one is dismissed first.
    market->dismissController(nullptr);
  }
}

TEST_F(WidgetMarketTest, TheSelectionIsCapturedOnceWhenTheSheetAppears) {
  open({box});
  // Changing the selection after the sheet appears leaves its captured layers, and so the save
  // target, unchanged.
  sketch::UserActions(document).selectLayers({artboard});
  settle();
  EXPECT_EQ(market->selectedLayers(), (std::vector<std::shared_ptr<sketch::MSLayer>>{box}));
  type("<i>w</i>");
  press("savePressed:");
  EXPECT_EQ(stored(box), rt::Value("<i>w</i>"));
  EXPECT_TRUE(stored(artboard).isNull());
}

TEST_F(WidgetMarketTest, ThePlaceholderShowsOverEmptyCodeUntilEditingBegins) {
  open({box});
  // The placeholder covers the empty code until the code view becomes first responder.
  EXPECT_FALSE(market->placeHolder()->isHidden());
  market->view()->window()->makeFirstResponder(market->codeTextView());
  EXPECT_TRUE(market->placeHolder()->isHidden());
}

// ---- saving ----

TEST_F(WidgetMarketTest, SavingABareLinkOnARectangleMakesARenderedWidget) {
  auto layer = rectangle();
  open({layer});
  // A single selected shape opens in the element scope.
  EXPECT_EQ(segment(), 0);
  type("https://example.org/w");
  press("savePressed:");
  // A save dismisses the sheet.
  EXPECT_FALSE(isShown());
  EXPECT_EQ(stored(layer), rt::Value(widgetMarketIframe("https://example.org/w")));
  EXPECT_EQ(tp_viewType(layer), std::optional<std::string>("TDModelWidget"));
  // The widget renders: its fill is reset and half opaque until the picture comes.
  EXPECT_FALSE(layer->style()->fills().at(0)->image());
  EXPECT_EQ(sketch::opacity(*layer), 0.5);
  // The rendering is found by its snippet among the renderer's tasks in progress, which shows it
  // was started with the wrapped code.
  bool rendering = false;
  for (const auto& [view, task] : TPWebToImage::shared()->tasksInProgressByWebview())
    rendering = rendering || task->snippet == widgetMarketIframe("https://example.org/w");
  EXPECT_TRUE(rendering);
}

TEST_F(WidgetMarketTest, CodeIsStoredNormalisedButOtherwiseAsTyped) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://example.org/w?a=1", "https://example.org/w?a=1"},
      {"https://example.org/w\n", "https://example.org/w\n"},
      {"<p class=\u201cx\u201d>\u2018y\u2019</p>", "<p class=\"x\">'y'</p>"},
  };
  for (const auto& [typed, kept] : cases) {
    // Each case reopens the sheet because the previous save dismissed it.
    open({box});
    type(typed);
    press("savePressed:");
    EXPECT_EQ(stored(box), rt::Value(kept)) << typed;
  }
}

TEST_F(WidgetMarketTest, AnEmptiedWidgetStopsBeingOneAndKeepsItsLastPicture) {
  auto layer = rectangle();
  setTp_viewType(layer, "TDModelWidget");
  store(layer, "<b>old</b>");
  open({layer});
  EXPECT_EQ(code(), "<b>old</b>");
  type("");
  press("savePressed:");
  // An emptied save stores an empty string rather than removing the value, and it also empties the
  // view type.
  EXPECT_EQ(stored(layer), rt::Value(""));
  EXPECT_EQ(TPHostAccess::valueForKey(kViewTypeKey, layer), rt::Value(""));
  // No new rendering starts, so the old picture stays and the opacity returns to 1.
  EXPECT_TRUE(layer->style()->fills().at(0)->image());
  EXPECT_EQ(sketch::opacity(*layer), 1.0);
}

TEST_F(WidgetMarketTest, ArtboardCodeGoesToTheSamePageArtboardsAndPageCodeToThePage) {
  // third is linked as a same-page artboard of artboard, so artboard-scope code reaches it too;
  // other is not linked and gets none.
  auto third = artboardOfWidth(320);
  tp_screenAddSimilarArtboard(artboard, third);
  // An element together with its artboard opens in the artboard scope.
  open({box, artboard});
  EXPECT_EQ(segment(), 1);
  type("<script>a()</script>");
  press("savePressed:");
  EXPECT_EQ(stored(artboard), rt::Value("<script>a()</script>"));
  EXPECT_EQ(stored(third), rt::Value("<script>a()</script>"));
  EXPECT_TRUE(stored(other).isNull());
  EXPECT_TRUE(stored(box).isNull());
  // Artboard code does not turn the artboard into a widget.
  EXPECT_FALSE(tp_viewType(artboard));

  // No selection opens the page scope, whose code goes to the page itself.
  open({});
  type("<script>site()</script>");
  press("savePressed:");
  EXPECT_EQ(stored(page), rt::Value("<script>site()</script>"));
}

// ---- several artboards ----

TEST_F(WidgetMarketTest, SeveralArtboardsAskBeforeTheirCodeIsShown) {
  struct Case {
    const char* name;
    std::optional<std::string> first;
    std::optional<std::string> second;
    const char* button;
    const char* informative;
    std::vector<std::string> buttons;
    std::string shown;
  };
  // The first text is asked when the two artboards' code differs, including code against none; the
  // second when both have none or the same code.
  const std::string differ = "Selected artboards has different snippets. Would you like them all to have same code?";
  const std::string same = "You're about to edit snippets for all selected artboards.";
  const std::vector<std::string> differButtons{"Merge all", "Clear all", "Cancel"};
  const std::vector<std::string> sameButtons{"OK", "Cancel"};
  const Case cases[] = {
      {"code then none, merged", "<b>x</b>", std::nullopt, "Merge all", differ.c_str(), differButtons, "\n\n<b>x</b>"},
      {"none then code, merged", std::nullopt, "<b>x</b>", "Merge all", differ.c_str(), differButtons, "\n\n<b>x</b>"},
      {"two codes, merged", "<b>x</b>", "<b>y</b>", "Merge all", differ.c_str(), differButtons,
       "\n\n<b>x</b>\n\n<b>y</b>"},
      {"code then none, cleared", "<b>x</b>", std::nullopt, "Clear all", differ.c_str(), differButtons, ""},
      {"no code", std::nullopt, std::nullopt, "OK", same.c_str(), sameButtons, ""},
      {"identical code", "<b>x</b>", "<b>x</b>", "OK", same.c_str(), sameButtons, "<b>x</b>"},
      {"cancelled", "<b>x</b>", std::nullopt, "Cancel", differ.c_str(), differButtons, "<b>page</b>"},
  };
  // Page code lets the cancelled case show which scope it fell back to.
  store(page, "<b>page</b>");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Alerts are cleared per case so each case counts only its own.
    appkit::ScriptedResponder::shared().reset();
    // A null value leaves that artboard without code, as opposed to an empty string.
    for (const auto& [board, value] : {std::pair{artboard, c.first}, std::pair{other, c.second}})
      TPHostAccess::setZeltoModelProperty(kWidgetSnippetKey, value ? rt::Value(*value) : rt::Value(), board);
    // The alert is raised while the sheet appears, so its answer is queued before opening.
    answer(c.button);
    open({artboard, other});
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].messageText, "Multiple artboards");
    EXPECT_EQ(alerts()[0].informativeText, c.informative);
    EXPECT_EQ(alerts()[0].buttons, c.buttons);
    EXPECT_EQ(code(), c.shown);
    EXPECT_EQ(segment(), std::string(c.button) == "Cancel" ? 2 : 1);
    market->dismissController(nullptr);
  }
}

TEST_F(WidgetMarketTest, WhileTheArtboardsAlertIsUpTheCodeViewKeepsItsText) {
  store(artboard, "<b>x</b>");
  store(page, "<b>page</b>");
  // Cancelling the first alert leaves the sheet in the page scope, showing the page code.
  answer("Cancel");
  open({artboard, other});
  EXPECT_EQ(code(), "<b>page</b>");
  std::vector<std::pair<long, std::string>> whileAsked;
  // The observer runs while the alert is up and records the section and the text shown at that
  // moment.
  appkit::ScriptedResponder::shared().setObserver(
      [&](const appkit::AlertRecord&) { whileAsked.emplace_back(market->sectionOfPresentedCode(), code()); });
  answer("Merge all");
  choose(1);
  // While the alert is up, the section is already the artboards', but the view still shows the
  // page code until the answer is given.
  EXPECT_EQ(whileAsked, (std::vector<std::pair<long, std::string>>{{1, "<b>page</b>"}}));
  EXPECT_EQ(code(), "\n\n<b>x</b>");
}

// ---- changing the scope ----

TEST_F(WidgetMarketTest, ChangingTheScopeAfterTypingAsksToSave) {
  store(artboard, "<b>artboard</b>");
  struct Case {
    const char* button;
    long segmentAfter;
    std::string codeAfter;
    rt::Value boxAfter;
  };
  // "Save" stores the code as typed: quotes and bare link left alone.
  const std::string typed = "https://example.org/\u201cw\u201d";
  const Case cases[] = {
      {"Cancel", 0, typed, rt::Value()},
      {"Delete", 1, "<b>artboard</b>", rt::Value()},
      {"Save", 1, "<b>artboard</b>", rt::Value(typed)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    appkit::ScriptedResponder::shared().reset();
    // The box's code is removed before each case so only Save can leave a value.
    TPHostAccess::setZeltoModelProperty(kWidgetSnippetKey, rt::Value(), box);
    open({box});
    type(typed);
    answer(c.button);
    choose(1);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].messageText, "You've made changes");
    EXPECT_EQ(alerts()[0].informativeText, "Would you like to save them?");
    EXPECT_EQ(alerts()[0].buttons, (std::vector<std::string>{"Save", "Delete", "Cancel"}));
    EXPECT_EQ(segment(), c.segmentAfter);
    EXPECT_EQ(code(), c.codeAfter);
    EXPECT_EQ(stored(box), c.boxAfter);
    market->dismissController(nullptr);
  }
  // Showing does not wrap either: a stored bare link is displayed exactly as stored.
  store(box, "https://example.org/w");
  open({box});
  EXPECT_EQ(code(), "https://example.org/w") << "a stored bare link shows as stored";
}

TEST_F(WidgetMarketTest, AnUnchangedScopeChangesWithoutAsking) {
  store(box, "<b>box</b>");
  store(artboard, "<b>artboard</b>");
  open({box});
  choose(1);
  // Without typing, a scope change asks nothing.
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(code(), "<b>artboard</b>");
  choose(2);
  // The page has no stored code here, so the page scope shows an empty text.
  EXPECT_EQ(code(), "");
  EXPECT_EQ(market->sectionOfPresentedCode(), 2);
}

TEST_F(WidgetMarketTest, CancelClosesWithoutAskingOrSaving) {
  open({box});
  // Typed but unsaved text still closes without a save prompt.
  type("<b>unsaved</b>");
  press("cancelPressed:");
  EXPECT_FALSE(isShown());
  // No sheet stays attached to the document window.
  EXPECT_FALSE(document->window()->attachedSheet());
  EXPECT_TRUE(alerts().empty());
  EXPECT_TRUE(stored(box).isNull());
}

TEST_F(WidgetMarketTest, HelpShowsItsTextNextToTheButton) {
  open({box});
  // The help text appears in a popover; the last one shown is the sheet's.
  market->helpButton()->performClick(nullptr);
  auto popovers = appkit::NSPopover::shownPopovers();
  ASSERT_FALSE(popovers.empty());
  auto help = std::dynamic_pointer_cast<TDHelpController>(popovers.back()->contentViewController());
  ASSERT_TRUE(help);
  EXPECT_EQ(help->textView()->string(), kWidgetMarketHelpText);
  EXPECT_NE(help->textView()->string().find("gives yuo much power"), std::string::npos);
}

// ---- the market page ----

TEST_F(WidgetMarketTest, TheMarketPageLoadsAndTheLoadingPictureFades) {
  open({});
  auto web = market->webview();
  ASSERT_TRUE(web);
  // The web view takes the loading picture's frame, so the picture covers it until it hides.
  EXPECT_EQ(web->frame(), market->loadingImage()->frame());
  ASSERT_EQ(web->requests().size(), 1u);
  // The market page is the site address plus /market with webview=1.
  EXPECT_EQ(web->requests()[0].url, "https://zeltoapp.com/market?webview=1");
  EXPECT_EQ(market->marketURL(), "https://zeltoapp.com/market?webview=1");
  EXPECT_FALSE(market->loadingImage()->isHidden());
  // Without a finished load, the picture hides somewhere between 4.9 and 5.2 seconds after
  // opening.
  ns::RunLoop::main().advance(4.9);
  EXPECT_FALSE(market->loadingImage()->isHidden());
  ns::RunLoop::main().advance(0.3);
  EXPECT_TRUE(market->loadingImage()->isHidden());
}

TEST_F(WidgetMarketTest, TheBackButtonShowsAwayFromTheMarketPageAndReturnsToIt) {
  open({});
  auto web = market->webview();
  web->playFinish();
  // The back button stays hidden on the market page itself.
  EXPECT_TRUE(market->backButton()->isHidden());
  ns::RunLoop::main().advance(0.2);
  EXPECT_TRUE(market->loadingImage()->isHidden()) << "a finished page ends the wait";

  // Any other page loaded inside shows the back button, and pressing it loads the market address
  // again.
  web->playNavigation("https://zeltoapp.com/market/chat?webview=1");
  web->playFinish();
  EXPECT_FALSE(market->backButton()->isHidden());
  market->backButton()->performClick(nullptr);
  EXPECT_EQ(web->requests().back().url, "https://zeltoapp.com/market?webview=1");
}

TEST_F(WidgetMarketTest, OnlyTheMakersOwnPagesOpenInsideAndOnlyWebPagesLeave) {
  struct Case {
    const char* url;
    Policy policy;
    const char* reloaded;  // loaded instead, inside the sheet
    bool browser;
  };
  const Case cases[] = {
      {"https://zeltoapp.com/market/chat?webview=1", Policy::Allow, nullptr, false},
      {"https://www.zeltoapp.com/market?webview=1", Policy::Allow, nullptr, false},
      {"https://ZeltoApp.com./market?webview=1", Policy::Allow, nullptr, false},
      {"https://zeltoapp.com/market/chat", Policy::Cancel, "https://zeltoapp.com/market/chat?webview=1", false},
      {"https://zeltoapp.com/snippet/chat", Policy::Cancel, nullptr, true},
      {"https://zeltoapp.com/signup?webview=1", Policy::Cancel, nullptr, true},
      {"https://zeltoapp.com/market?webview=0", Policy::Cancel, nullptr, true},
      {"https://example.org/chat/signup", Policy::Cancel, nullptr, true},
      // Lookalikes of the maker's domain are other sites.
      {"https://zeltoapp.com.evil.test/market?webview=1", Policy::Cancel, nullptr, true},
      {"https://evilzeltoapp.com/market?webview=1", Policy::Cancel, nullptr, true},
      {"https://zeltoapp.com@evil.test/market?webview=1", Policy::Cancel, nullptr, true},
      // What is no web page goes nowhere.
      {"file:///etc/passwd?webview=1", Policy::Cancel, nullptr, false},
      {"javascript:alert(1)//zeltoapp.com?webview=1", Policy::Cancel, nullptr, false},
      {"ftp://zeltoapp.com/market?webview=1", Policy::Cancel, nullptr, false},
  };
  open({});
  auto web = market->webview();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // launched is per fixture, so it is cleared to hold only this case's launch.
    launched.clear();
    // Only the reloaded case may add a request.
    const std::size_t requests = web->requests().size();
    web->playNavigation(c.url);
    ASSERT_FALSE(web->decisions().empty());
    EXPECT_EQ(web->decisions().back(), std::make_pair(std::string(c.url), c.policy));
    EXPECT_EQ(web->requests().size(), requests + (c.reloaded ? 1 : 0));
    if (c.reloaded) EXPECT_EQ(web->requests().back().url, c.reloaded);
    if (c.browser) {
      ASSERT_EQ(launched.size(), 1u);
      // The launch's last argument is the URL itself.
      EXPECT_EQ(launched[0].back(), c.url);
    } else {
      EXPECT_TRUE(launched.empty());
    }
  }
}

TEST_F(WidgetMarketTest, TheMakersSiteIsConfiguration) {
  // The site is read on reload, so this address replaces the fixture's for the rest of the test.
  setenv("ZELTO_SITE_URL", "http://127.0.0.1:8123", 1);
  config::reload();
  EXPECT_EQ(TPWidgetMarket::defaultMarketURL(), "http://127.0.0.1:8123/market?webview=1");
  EXPECT_TRUE(TPWidgetMarket::isMakerSiteAddress("http://127.0.0.1:8123/market/chat"));
  EXPECT_FALSE(TPWidgetMarket::isMakerSiteAddress("https://zeltoapp.com/market"));
  // A host that only ends in the configured host's text is not the maker's.
  EXPECT_FALSE(TPWidgetMarket::isMakerSiteAddress("http://1127.0.0.1/market"));
}

}  // namespace
}  // namespace zelto::test

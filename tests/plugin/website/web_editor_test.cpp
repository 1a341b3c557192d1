// The web animation and hover editors on the recording engine: what the
// sheets show for the selection, what their catalogue pages may do, the
// layer picture they hand the page, and what Save and Remove store.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/graphics/image_io.h"
#include "platform/sketch/shapes.h"
#include "plugin/export/tp_export.h"
#include "plugin/host/layer_links.h"
#include "plugin/model/action.h"
#include "plugin/model/animation_web.h"
#include "plugin/model/decoder.h"
#include "plugin/model/hover.h"
#include "plugin/website/animation_controller.h"
#include "plugin/website/hover_controller.h"
#include "plugin/website/starlane_scenes.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

// A complete animation pick: the escaped text before "?after=" is the before CSS and the rest is
// the after CSS. The first catalogue case shows how it decodes, with %3A as ':', %20 as ' ' and
// %3B as ';', and several sheet tests replay it as a navigation.
constexpr const char* kWebEditorZoomPick =
    "animation://opacity%3A%200%3B%20transform%3A%20scale(0.5)%3B?after=opacity%3A%201%3B";

// Each test gets its own temp folder as TPExport's base, and an 800×600 presenter view in the
// document's window for the sheets to hang from. Box, document, artboard, page, writes and
// logLines come from StoredValuesTest.
class WebEditorTest : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    tempFolder = makeTempDir("web-editor");
    // At 50 points wide, the layer's preview picture is expected to be 100 pixels wide, because it
    // is drawn at scale 2.
    box->setFrame({10, 10, 50, 40});
    TPExport::setTemporaryDirectory(tempFolder);
    presenter = std::make_shared<appkit::NSViewController>();
    presenter->setView(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 800, 600}));
    document->window()->contentView()->addSubview(presenter->view());
    // Reset so that alerts() holds only what this test's sheets showed. HoverSaveChecksTheCSSFirst
    // counts exactly one.
    appkit::ScriptedResponder::shared().reset();
  }
  void TearDown() override {
    // A sheet left open holds its window and the window it: close them.
    const auto shown = presenter->presentedViewControllers();
    // The loop walks a copy of the list because each dismissal takes its sheet out of the
    // presenter's list.
    for (const auto& editor : shown) presenter->dismissViewController(editor);
    // Clears the base so that later code does not keep exporting into this test's folder.
    TPExport::setTemporaryDirectory("");
    StoredValuesTest::TearDown();
  }

  void select(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
    sketch::UserActions(document).selectLayers(layers);
    // Runs whatever the selection change queued before a sheet is made, so the sheet reads the new
    // selection.
    ns::RunLoop::main().runUntilIdle();
  }
  // The sheet as a presenter makes it: from the storyboard, then shown.
  template <class T>
  std::shared_ptr<T> open(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers, bool overlay = false) {
    // The selection must be in place before the sheet exists, because the controls are filled from
    // the selected layers.
    select(layers);
        // Built from the storyboard scene named after the controller class, as a presenter would
        // build it.
        auto editor = instantiateStarlaneScene<T>(T::staticClass().name());
    // Only the animation sheet has an overlay mode. The flag is set before presenting, so the
    // sheet opens editing the overlay link's animation instead of the entrance animation.
    if constexpr (std::is_same_v<T, TPAnimationController>) editor->setUpdateActionWebAnimation(overlay);
    presenter->presentViewControllerAsSheet(editor);
    return editor;
  }
  // Save, Remove and Cancel close the sheet. A hover save that fails its CSS check leaves it
  // shown.
  bool isShown(const std::shared_ptr<appkit::NSViewController>& editor) const {
    const auto& shown = presenter->presentedViewControllers();
    return std::find(shown.begin(), shown.end(), editor) != shown.end();
  }
  // The path where a sheet is expected to write the named preview picture.
  std::string previewPath(const char* name) const {
    return TPExport::pluginTempFolderWithUniqueFolder(false) + "/" + name;
  }
  // The recording engine lists, in order, every script the sheet has sent to its page.
  static std::vector<std::string> scripts(const std::shared_ptr<TPWebEditorController>& editor) {
    return editor->webview()->evaluatedScripts();
  }
  // Reads the property raw from the layer. Tests read an absent one as a null value.
  static rt::Value stored(const std::shared_ptr<sketch::MSLayer>& layer, const char* key) {
    return TPHostAccess::getZeltoModelProperty(key, layer);
  }
  // Duration and delay are fixed so that the number formatting can be checked: 1.5 shows as "1.50"
  // and 0.25 as "0.25".
  static std::shared_ptr<TDModelAnimationWeb> webAnimation(const std::string& from, const std::string& to) {
    auto animation = TDModel::create<TDModelAnimationWeb>();
    animation->fromCSS = from;
    animation->toCSS = to;
    animation->curveType = "linear";
    animation->duration = 1.5f;
    animation->delay = 0.25f;
    return animation;
  }
  static std::shared_ptr<TDModelActionPresentScreen> overlayLink(const std::string& screenId,
                                                                 std::shared_ptr<TDModelAnimationWeb> animation) {
    // A present-screen link to the given artboard. A null animation leaves the link without one,
    // which is how the overlay preview test uses it.
    auto link = tpScreenLink(screenId, 2, true);
    link->webAnimation = std::move(animation);
    return link;
  }

  // A fresh folder for each test. A file written inside it can later stand where a folder is
  // needed.
  std::string tempFolder;
  // Hosts every sheet a test opens; TearDown dismisses whatever it still presents.
  std::shared_ptr<appkit::NSViewController> presenter;
};

// ---- the catalogue protocol ----

TEST(WebEditorCatalogue, PicksBecomeOneDeclarationPerLine) {
  struct Case {
    const char* url;
    // nullopt means webAnimationPick must refuse the URL.
    std::optional<std::pair<std::string, std::string>> pick;
  };
  // The third case decodes to "a: b;  c: d;" and becomes "a: b;\n c: d;". Each "; " turns into
  // ";\n", any further space is kept, and a final ";" gets no line break. The second case shows
  // that empty before and after text is still a valid pick.
  const Case cases[] = {
      {kWebEditorZoomPick, std::pair<std::string, std::string>{"opacity: 0;\ntransform: scale(0.5);", "opacity: 1;"}},
      {"animation://?after=", std::pair<std::string, std::string>{"", ""}},
      {"animation://a%3A%20b%3B%20%20c%3A%20d%3B?after=x%3A%201%3B%20y%3A%202",
       std::pair<std::string, std::string>{"a: b;\n c: d;", "x: 1;\ny: 2"}},
      {"animation://opacity%3A%200%3B", std::nullopt},          // no "?after="
      {"animation://opacity%3A%2G0%3B?after=a", std::nullopt},  // a broken escape
      {"animation://%C3?after=a", std::nullopt},                // not UTF-8
      {"hover://opacity%3A%200%3B?after=a", std::nullopt},
      {"https://x.test/a.html", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto pick = webAnimationPick(c.url);
    // Asserted, not just expected, so that a missing pick is never dereferenced below.
    ASSERT_EQ(pick.has_value(), c.pick.has_value());
    if (!pick) continue;
    EXPECT_EQ(pick->fromCSS, c.pick->first);
    EXPECT_EQ(pick->toCSS, c.pick->second);
  }
  // Hover picks decode the same way, but they have no "?after=" part to split off.
  EXPECT_EQ(webHoverPick("hover://transform%3A%20scale(1.1)%3B%20opacity%3A%200.5%3B"),
            "transform: scale(1.1);\nopacity: 0.5;");
  // %25 decodes to a literal '%'.
  EXPECT_EQ(webHoverPick("hover://filter%3A%20grayscale(100%25)%3B"), "filter: grayscale(100%);");
  EXPECT_EQ(webHoverPick("animation://a?after=b"), std::nullopt);
  // A bare '%' with no two hex digits after it is a broken escape, so the URL is refused.
  EXPECT_EQ(webHoverPick("hover://100%"), std::nullopt);
}

TEST(WebEditorCatalogue, PathsReachThePageAsEscapedStringLiterals) {
  struct Case {
    const char* path;
    const char* script;
  };
  const Case cases[] = {
      {"hover-image.png", "update_image_path('hover-image.png');"},
      {"/tmp/a'b/p.png", "update_image_path('/tmp/a\\'b/p.png');"},
      {"/tmp/');alert(1);('/p.png", "update_image_path('/tmp/\\');alert(1);(\\'/p.png');"},
      {"/t\\\"x\n</script>", "update_image_path('/t\\\\\\\"x\\n\\x3c/script>');"},
      {"/a\x01\xE2\x80\xA8\xC3\xA9", "update_image_path('/a\\x01\\u2028\xC3\xA9');"},
  };
  for (const auto& c : cases) EXPECT_EQ(updateImagePathScript(c.path), c.script) << c.path;
}

// ---- the page and its navigations ----

TEST_F(WebEditorTest, APluginFolderGivenRelativelyStillLoadsItsPageByAWholeAddress) {
  // The bundle path relative to the working directory.
  const std::string relative = std::filesystem::relative(ZELTO_BUNDLE_PATH).string();
  // If the path were still absolute, the test would prove nothing.
  ASSERT_NE(relative.front(), '/');
  ns::Bundle::setPluginBundlePath(relative);
  auto editor = open<TPAnimationController>({box});
  // Restored right after opening, so only this sheet's page load saw the relative path.
  ns::Bundle::setPluginBundlePath(ZELTO_BUNDLE_PATH);
  ASSERT_TRUE(editor->webview());
  ASSERT_EQ(editor->webview()->loadedFiles().size(), 1u);
  // The load uses the absolute bundle path even though a relative one was set.
  EXPECT_EQ(editor->webview()->loadedFiles().front(),
            "file://" + std::string(ZELTO_BUNDLE_PATH) + "/Contents/Resources/animation-enter.html");
}

TEST_F(WebEditorTest, OnlyTheSheetsOwnPageLoadsAndLinksArePicks) {
  auto editor = open<TPAnimationController>({box});
  auto web = editor->webview();
  ASSERT_TRUE(web);
  EXPECT_EQ(web->frame(), (gfx::Rect{0, 165, 680, 337}));
  EXPECT_EQ(web->autoresizingMask(), 10u);
  // Opening loads exactly one file, the sheet's own page.
  ASSERT_EQ(web->loadedFiles().size(), 1u);
  const std::string page = web->loadedFiles().front();
  EXPECT_EQ(page, editor->pageURL());
  EXPECT_EQ(page.substr(0, 7), "file://");
  // 21 is the length of "/animation-enter.html".
  EXPECT_EQ(page.substr(page.size() - 21), "/animation-enter.html");

  using Policy = appkit::WKNavigationActionPolicy;
  struct Case {
    std::string url;
    bool mainFrame;
    Policy policy;
  };
  // Same folder, different file. It is still refused, because only the exact page address may
  // load.
  const std::string elsewhere = page.substr(0, page.size() - 21) + "/hover.html";
  // Allow is expected only for the page itself in the main frame. That same page in a subframe,
  // any other file, any other scheme, about:blank and an animation link without "?after=" are all
  // cancelled.
  for (const Case& c : {Case{page, true, Policy::Allow}, Case{"https://x.test/a.html", true, Policy::Cancel},
                        Case{"file:///etc/a.html", true, Policy::Cancel}, Case{elsewhere, true, Policy::Cancel},
                        Case{page, false, Policy::Cancel}, Case{"animation://opacity%3A%200%3B", true, Policy::Cancel},
                        Case{"about:blank", true, Policy::Cancel}}) {
    SCOPED_TRACE(c.url);
    // Replays a navigation request through the sheet's policy handler. decisions() records each
    // (url, policy) pair.
    web->playNavigation(c.url, c.mainFrame);
    ASSERT_FALSE(web->decisions().empty());
    EXPECT_EQ(web->decisions().back(), std::make_pair(c.url, c.policy));
    // The page URL never changes, so no refused request replaced the page.
    EXPECT_EQ(web->URL(), page);
    EXPECT_EQ(editor->cssTextViewBefore()->string(), "");  // none of them was a pick
  }

  // A valid pick is also cancelled: it is handled in the policy decision and never loaded, yet it
  // fills both text views.
  web->playNavigation(kWebEditorZoomPick);
  EXPECT_EQ(web->decisions().back().second, Policy::Cancel);
  EXPECT_EQ(editor->cssTextViewBefore()->string(), "opacity: 0;\ntransform: scale(0.5);");
  EXPECT_EQ(editor->cssTextViewAfter()->string(), "opacity: 1;");
  EXPECT_EQ(editor->cssTextViewBefore()->font(), appkit::NSFont::fontWithName("Menlo", 11));
  EXPECT_EQ(editor->cssTextViewAfter()->font(), appkit::NSFont::fontWithName("Menlo", 11));
  // Without "?after=" the link is refused and changes nothing.
  web->playNavigation("animation://color%3A%20red%3B");
  EXPECT_EQ(web->decisions().back().second, Policy::Cancel);
  EXPECT_EQ(editor->cssTextViewBefore()->string(), "opacity: 0;\ntransform: scale(0.5);");
  // Picks only change what the sheet shows. Nothing is stored until Save.
  EXPECT_TRUE(writes.empty());
}

TEST_F(WebEditorTest, ThePageGetsTheLayersPictureOnceLoadedElseTheShippedOne) {
  auto editor = open<TPAnimationController>({box});
  const std::string picture = previewPath("animationPreviewImage.png");
  // The picture is exported as soon as the sheet opens, before the page has loaded.
  EXPECT_EQ(editor->layerPreviewFile(), picture);
  EXPECT_TRUE(ns::fileExists(picture));
  EXPECT_TRUE(scripts(editor).empty());  // the page is still loading
  editor->webview()->playFinish();
  // Only the finished load sends the path, and it is sent once.
  EXPECT_EQ(scripts(editor), std::vector<std::string>{updateImagePathScript(picture)});
  // Twice the layer's size: the box is drawn at scale 2.
  auto image = gfx::readImageFile(picture);
  ASSERT_TRUE(image);
  // With the fixture's 50-point-wide box, that is 100 pixels.
  EXPECT_EQ(image->width(), int(2 * box->frame().width));

  // A picture that cannot be written: the page shows its own.
  const std::string blocked = tempFolder + "/not-a-folder";
  // A plain file where the temp folder should be, so nothing can be created beneath it.
  ASSERT_TRUE(ns::writeFileAtomically(blocked, std::string("x")));
  TPExport::setTemporaryDirectory(blocked);
  editor->runLayerPreview();
  // With no file written, the sheet reports none and falls back to the page's own
  // "hover-image.png".
  EXPECT_FALSE(editor->layerPreviewFile());
  EXPECT_EQ(scripts(editor).back(), "update_image_path('hover-image.png');");
}

// An engine whose page has no `update_image_path`: every script fails.
class WebEditorFailingEngine : public appkit::WebEngine {
 public:
  // Loads do nothing. Every script fails, and snapshots come back empty.
  void loadHTMLString(const std::string&, const std::string&) override {}
  void loadFileURL(const std::string&, const std::string&) override {}
  void loadRequest(const ns::URLRequest&) override {}
  void stopLoading() override {}
  void evaluateJavaScript(const std::string&, appkit::JavaScriptCompletion completion) override {
    // The failure is deferred to the main run loop, so it arrives only when the test runs the
    // loop.
    ns::RunLoop::main().async([completion] {
      completion(rt::Value(), ns::Error::withDescription("WKErrorDomain", 4, "update_image_path is not defined"));
    });
  }
  void takeSnapshot(appkit::SnapshotCompletion completion) override { completion(std::nullopt); }
  void setSize(gfx::Size) override {}
};

TEST_F(WebEditorTest, AScriptErrorOfThePageIsLoggedAndTheSheetCarriesOn) {
  // The factory is installed only around open, so only this sheet's view gets the failing engine.
  // Resetting it to nullptr restores the default for later views.
  appkit::setWebEngineFactory([](appkit::WKWebView&) { return std::make_unique<WebEditorFailingEngine>(); });
  auto editor = open<TPAnimationController>({box});
  appkit::setWebEngineFactory(nullptr);
  // Signals a finished load, which makes the sheet send update_image_path.
  editor->webview()->engineDidFinish();
  posts.clear();
  // Delivers the deferred script error.
  ns::RunLoop::main().runUntilIdle();
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  // Exactly one log line: the error, tagged with the method that sent the script and carrying the
  // engine's message.
  EXPECT_EQ(lines[0].rfind("[ERROR] -[TPAnimationController runLayerPreview] ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("update_image_path is not defined"), std::string::npos);
  editor->webview()->playNavigation(kWebEditorZoomPick);
  // The sheet still handles picks after the error.
  EXPECT_EQ(editor->cssTextViewAfter()->string(), "opacity: 1;");
}

TEST_F(WebEditorTest, AQuoteInTheFolderIsPassedAsPartOfThePath) {
  // Both a single and a double quote in one folder name.
  const std::string folder = tempFolder + "/it's \"here\"";
  ASSERT_TRUE(ns::createDirectory(folder, true));
  TPExport::setTemporaryDirectory(folder);
  auto editor = open<TPHoverController>({box});
  editor->webview()->playFinish();
  const std::string picture = previewPath("hoverPreviewImage.png");
  ASSERT_EQ(editor->layerPreviewFile(), picture);
  ASSERT_EQ(scripts(editor).size(), 1u);
  // The script embeds the full path as one escaped string literal.
  EXPECT_EQ(scripts(editor).back(), "update_image_path(" + javaScriptStringLiteral(picture) + ");");
  // In the script, ' appears as \' and " as \".
  EXPECT_NE(scripts(editor).back().find("/it\\'s \\\"here\\\"/"), std::string::npos);
}

TEST_F(WebEditorTest, AnOverlayIsPreviewedOnItsTargetArtboard) {
  auto b = page->artboards().at(1);
  // 120 points wide, so a preview of this artboard is 240 pixels wide.
  b->setFrame({500, 0, 120, 90});
  setTp_actions(box, {overlayLink(b->objectID(), nullptr)});
  auto editor = open<TPAnimationController>({box}, true);
  auto image = gfx::readImageFile(*editor->layerPreviewFile());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 240);
  // Without a link the layer's own artboard is drawn.
  presenter->dismissViewController(editor);
  tp_removeTransitionActions(box);
  editor = open<TPAnimationController>({box}, true);
  image = gfx::readImageFile(*editor->layerPreviewFile());
  ASSERT_TRUE(image);
  // With the link gone, the picture is the layer's own artboard at twice its width.
  EXPECT_EQ(image->width(), int(2 * artboard->frame().width));
}

// ---- the entrance animation ----

TEST_F(WebEditorTest, TheShownAnimationIsTheFirstSelectedLayersAndSaveGivesItToAll) {
  auto title = artboard->layers().at(0);
  // Only box has an animation, yet the sheet opened with both layers shows it.
  setTp_enterAnimation(box, webAnimation("opacity: 0;", "opacity: 1;"));
  auto editor = open<TPAnimationController>({title, box});
  EXPECT_EQ(editor->controllerTitleLabel()->stringValue(), "Entrance Animation");
  EXPECT_EQ(editor->cssTextViewBefore()->string(), "opacity: 0;");
  EXPECT_EQ(editor->cssTextViewAfter()->string(), "opacity: 1;");
  EXPECT_EQ(editor->curvePopup()->titleOfSelectedItem(), "linear");
  EXPECT_EQ(editor->durationTextField()->stringValue(), "1.50");
  EXPECT_EQ(editor->delayTextField()->stringValue(), "0.25");
  // No "loadOnScroll" on the first layer: on.
  EXPECT_EQ(editor->loadOnScroll()->state(), appkit::NSControlStateValueOn);

  // "soon" is not a number. The saved duration below is 0.
  editor->durationTextField()->setStringValue("soon");
  editor->cssTextViewAfter()->setString("opacity: 1; } body { color: red");  // not checked
  editor->savePressed(nullptr);
  // A successful Save closes the sheet.
  EXPECT_FALSE(isShown(editor));
  for (const auto& layer : {title, box}) {
    auto saved = std::dynamic_pointer_cast<TDModelAnimationWeb>(tp_enterAnimation(layer));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->duration, 0.0f);
    EXPECT_EQ(saved->delay, 0.25f);
    EXPECT_EQ(saved->toCSS, "opacity: 1; } body { color: red");
    EXPECT_EQ(saved->curveType, "linear");
    EXPECT_FALSE(saved->name);
    // The checkbox was on, so true is stored on every selected layer.
    EXPECT_EQ(stored(layer, "loadOnScroll"), rt::Value(true));
  }
  // Both layers share one stored model ID, so one model is given to all.
  EXPECT_EQ(stored(title, "enterAnimation")["modelID"], stored(box, "enterAnimation")["modelID"]);
}

TEST_F(WebEditorTest, WithoutAnAnimationTheControlsShowTheDefaults) {
  // A stored false makes the checkbox open unchecked.
  TPHostAccess::setZeltoModelProperty("loadOnScroll", false, box);
  auto editor = open<TPAnimationController>({box});
  editor->delayTextField()->setStringValue("3");
  editor->cssTextViewBefore()->setString("x");
  // Re-reading a layer without an animation clears the CSS and resets the curve and duration to
  // "ease-in-out" and "0.2". The typed delay is left as it was.
  editor->setSelectedLayers({box});
  EXPECT_EQ(editor->cssTextViewBefore()->string(), "");
  EXPECT_EQ(editor->curvePopup()->titleOfSelectedItem(), "ease-in-out");
  EXPECT_EQ(editor->durationTextField()->stringValue(), "0.2");
  EXPECT_EQ(editor->delayTextField()->stringValue(), "3");  // kept
  EXPECT_EQ(editor->loadOnScroll()->state(), appkit::NSControlStateValueOff);
  editor->savePressed(nullptr);
  // Save stores the checkbox state even though no animation was set.
  EXPECT_EQ(stored(box, "loadOnScroll"), rt::Value(false));
}

TEST_F(WebEditorTest, RemoveTakesTheAnimationAndKeepsLoadOnScroll) {
  setTp_enterAnimation(box, webAnimation("a: 1;", "a: 2;"));
  TPHostAccess::setZeltoModelProperty("loadOnScroll", true, box);
  auto editor = open<TPAnimationController>({box});
  editor->removePressed(nullptr);
  EXPECT_FALSE(isShown(editor));
  EXPECT_TRUE(stored(box, "enterAnimation").isNull());
  // Remove clears only the animation, not the checkbox value.
  EXPECT_EQ(stored(box, "loadOnScroll"), rt::Value(true));
}

TEST_F(WebEditorTest, WithNothingSelectedNothingIsExportedOrStored) {
  // Both modes are tried, each with nothing selected.
  for (bool overlay : {false, true}) {
    SCOPED_TRACE(overlay);
    auto editor = open<TPAnimationController>({}, overlay);
    EXPECT_EQ(editor->durationTextField()->stringValue(), "0.2");
    EXPECT_EQ(editor->delayTextField()->stringValue(), "0");
    EXPECT_FALSE(editor->layerPreviewFile());
    EXPECT_FALSE(ns::fileExists(previewPath("animationPreviewImage.png")));
    editor->savePressed(nullptr);
    // Reopened, so that Remove is also tried on an empty selection.
    editor = open<TPAnimationController>({}, overlay);
    editor->removePressed(nullptr);
  }
  auto hover = open<TPHoverController>({});
  hover->savePressed(nullptr);
  // None of the saves or removes above wrote anything.
  EXPECT_TRUE(writes.empty());
}

TEST_F(WebEditorTest, CancelClosesWithoutStoring) {
  auto editor = open<TPAnimationController>({box});
  editor->cssTextViewBefore()->setString("opacity: 0;");
  // Goes through the responder chain; tryToPerform returns true only if a responder handled
  // "cancelPressed:".
  ASSERT_TRUE(editor->tryToPerform("cancelPressed:", nullptr));
  EXPECT_FALSE(isShown(editor));
  // The CSS typed before Cancel was never stored.
  EXPECT_TRUE(stored(box, "enterAnimation").isNull());
}

// ---- the overlay animation ----

TEST_F(WebEditorTest, OverlayModeEditsTheAnimationOfTheOverlayLink) {
  auto b = page->artboards().at(1);
  auto title = artboard->layers().at(0);
  auto close = add<sketch::MSRectangleShape>(artboard, "Close");
  // A back link, which overlay mode must leave untouched.
  setTp_actions(close, {tpBackLink(true)});
  setTp_actions(box, {overlayLink(b->objectID(), webAnimation("transform: scale(0);", "transform: scale(1);"))});
  // Of the three selected layers, only box holds an overlay link, and its animation is what the
  // sheet shows.
  auto editor = open<TPAnimationController>({close, title, box}, true);
  EXPECT_EQ(editor->title(), "Overlay Animation");
  EXPECT_EQ(editor->controllerTitleLabel()->stringValue(), "Overlay Animation");
  EXPECT_EQ(editor->cssTextViewBefore()->string(), "transform: scale(0);");

  editor->webview()->playNavigation("animation://opacity%3A%200%3B?after=opacity%3A%201%3B");
  editor->loadOnScroll()->setState(appkit::NSControlStateValueOff);
  // Cleared so that only Save's writes are counted below.
  writes.clear();
  editor->savePressed(nullptr);
  auto links = tp_presentAndDismissActions(box);
  ASSERT_EQ(links.size(), 1u);
  auto link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(links.front());
  ASSERT_TRUE(link && link->webAnimation);
  EXPECT_EQ(link->webAnimation->fromCSS, "opacity: 0;");
  EXPECT_EQ(link->webAnimation->toCSS, "opacity: 1;");
  EXPECT_TRUE(link->isOverlay);
  // The pick replaced only the CSS. The link's target and overlay flag stay as they were.
  EXPECT_EQ(link->screenId, b->objectID());
  // The back link and the layer without links are left as they were; the
  // checkbox is not stored in this mode.
  EXPECT_EQ(writesOf("kModelPropertiesKey").size(), 1u);
  // In overlay mode the checkbox is never stored, even though it was switched off.
  EXPECT_TRUE(stored(box, "loadOnScroll").isNull());
  EXPECT_FALSE(tp_presentAndDismissActions(close).front()->isKindOfClass("TDModelActionPresentScreen"));

  // Reopened, it shows what was saved; Remove takes the whole link.
  editor = open<TPAnimationController>({box}, true);
  EXPECT_EQ(editor->cssTextViewBefore()->string(), "opacity: 0;");
  editor->removePressed(nullptr);
  // Remove drops the whole overlay link, not just its animation.
  EXPECT_TRUE(tp_presentAndDismissActions(box).empty());
}

// ---- the hover effect ----

TEST(WebEditorHoverCheck, RowsMustEndInASemicolonAndHoldAColon) {
  struct Case {
    const char* css;
    std::optional<std::string> error;
  };
  // The text is trimmed before rows are numbered: "\n\ncolor red" fails at row 1. Inner blank rows
  // are not checked, but they count, which is why "color: red;\n\nopacity: 1" fails at row 3. A
  // row is checked for its ';' before its ':', and braces anywhere take precedence over both. One
  // row may hold two declarations.
  const Case cases[] = {
      {"{ color: red; }", kHoverBracesMessage},
      {"color: red;\n\nopacity: 1", "Row 3 doesn't end with ;"},
      {";", "Row 1 missing key-value seperator :"},
      {"  color: red; ", std::nullopt},
      {"", std::nullopt},
      {" \n\t ", std::nullopt},
      {"color: red; opacity: 1;", std::nullopt},
      {"color: red;\r\nopacity;", "Row 2 missing key-value seperator :"},
      {"\n\ncolor red", "Row 1 doesn't end with ;"},
      {"a: b}", kHoverBracesMessage},
  };
  for (const auto& c : cases) EXPECT_EQ(hoverCSSError(c.css), c.error) << c.css;
}

TEST_F(WebEditorTest, HoverSaveChecksTheCSSFirst) {
  auto title = artboard->layers().at(0);
  auto hover = TDModel::create<TDModelHover>();
  hover->css = "opacity: 0.5;";
  hover->curve = "ease-out";
  hover->duration = 0.75f;
  // Stored on box as a dictionary, the form the sheet reads.
  TPHostAccess::setZeltoModelProperty("hover", hover->toDictionary(), box);
  auto editor = open<TPHoverController>({title, box});
  // The hover page is taller than the animation page's 337 points.
  EXPECT_EQ(editor->webview()->frame(), (gfx::Rect{0, 142, 680, 360}));
  EXPECT_EQ(editor->cssTextView()->string(), "opacity: 0.5;");
  EXPECT_EQ(editor->curvePopup()->titleOfSelectedItem(), "ease-out");
  EXPECT_EQ(editor->durationTextField()->stringValue(), "0.75");
  EXPECT_EQ(editor->cssTextView()->font(), appkit::NSFont::fontWithName("Menlo", 11));

  editor->cssTextView()->setString("color: red;\n\nopacity: 1");
  writes.clear();
  editor->savePressed(nullptr);
  // Runs whatever Save queued before the alerts are read.
  ns::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(isShown(editor));
  // A failed check keeps the sheet open, records the message, shows one alert with an OK button,
  // writes nothing and leaves the text as typed.
  EXPECT_EQ(editor->errorMessage(), "Row 3 doesn't end with ;");
  const auto alerts = appkit::ScriptedResponder::shared().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Wrong CSS syntax");
  EXPECT_EQ(alerts[0].informativeText, "Row 3 doesn't end with ;");
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(editor->cssTextView()->string(), "color: red;\n\nopacity: 1");

  // A pick passes the check and is stored on both layers as one effect.
  editor->webview()->playNavigation("hover://transform%3A%20scale(1.1)%3B%20opacity%3A%200.8%3B");
  EXPECT_EQ(editor->cssTextView()->string(), "transform: scale(1.1);\nopacity: 0.8;");
  // "x" is not a number, so the saved duration below is 0.
  editor->durationTextField()->setStringValue("x");
  editor->savePressed(nullptr);
  // A passing Save clears the earlier error message.
  EXPECT_FALSE(editor->errorMessage());
  EXPECT_FALSE(isShown(editor));
  for (const auto& layer : {title, box}) {
    auto saved = std::dynamic_pointer_cast<TDModelHover>(
        TDModelDecoder::modelObjectFromDictionary(stored(layer, "hover")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->css, "transform: scale(1.1);\nopacity: 0.8;");
    EXPECT_EQ(saved->curve, "ease-out");
    EXPECT_EQ(saved->duration, 0.0f);
  }
  // Both layers share one stored model ID, so it is one effect.
  EXPECT_EQ(stored(title, "hover")["modelID"], stored(box, "hover")["modelID"]);
}

TEST_F(WebEditorTest, HoverCSSThatPassesIsStoredAsTypedAndRemoveClearsIt) {
  // Text that passes is stored exactly as typed, with no trimming, including empty and
  // whitespace-only text.
  for (const char* css : {"  color: red; ", "", "   "}) {
    SCOPED_TRACE(css);
    auto editor = open<TPHoverController>({box});
    editor->cssTextView()->setString(css);
    editor->savePressed(nullptr);
    EXPECT_FALSE(isShown(editor));
    EXPECT_EQ(stored(box, "hover")["css"], rt::Value(css));
  }
  auto editor = open<TPHoverController>({box});
  editor->removePressed(nullptr);
  EXPECT_TRUE(stored(box, "hover").isNull());
  // None of these saves raised an alert.
  EXPECT_TRUE(appkit::ScriptedResponder::shared().alerts().empty());
}

}  // namespace
}  // namespace zelto::test

namespace zelto::test {
namespace {

// The sheets' labels are as wide as their text and clear of the controls
// beside them.
TEST_F(WebEditorTest, LabelsHaveTheRoomTheirTextNeeds) {
  // Checks only the root's direct subviews. Each non-editable text field must be at least as wide
  // as its text, and must not overlap any visible sibling.
  auto check = [](const appkit::NSView& root) {
    for (const auto& view : root.subviews()) {
      auto label = std::dynamic_pointer_cast<appkit::NSTextField>(view);
      if (!label || label->isEditable()) continue;
      EXPECT_GE(label->frame().width, label->intrinsicContentSize().width) << label->stringValue();
      for (const auto& other : root.subviews()) {
        if (other == view || other->isHidden()) continue;
        const gfx::Rect a = label->frame(), b = other->frame();
        // Rectangles overlap only if both their x ranges and their y ranges overlap strictly. A
        // label spanning x 0–100 next to a control starting at x 100 fails 100 < 100, so touching
        // edges pass.
        EXPECT_FALSE(a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY()) << label->stringValue();
      }
    }
  };
  check(*open<TPHoverController>({box})->view());
  check(*open<TPAnimationController>({box})->view());
}

}  // namespace
}  // namespace zelto::test

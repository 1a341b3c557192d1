// Font discovery and collection over small app models, with installed
// fonts given by a scripted resolver whose files live in a temporary
// folder (the first scenario uses the DejaVu fixture font).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/foundation/file_manager.h"
#include "plugin/fonts/font_manager.h"
#include "plugin/fonts/web_font_table.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/model/label.h"
#include "plugin/model/screen.h"
#include "plugin/model/table.h"
#include "plugin/model/text_view.h"
#include "tests/support/test_env.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;

// Path to the fixture font, built from the ZELTO_TEST_DATA macro; the first scenario gives it to
// the resolver as a file and then compares its bytes and md5 with the copy made in the assets
// folder.
const std::string kFixtureFont = std::string(ZELTO_TEST_DATA) + "/fonts/DejaVuSansMono-BoldOblique.ttf";

// Names map to a PostScript name; PostScript names map to a file (or none).
class ScriptedFonts : public InstalledFonts {
 public:
  // Registers both the given name and the PostScript name, so fontWithName finds the font under
  // either; both resolve to the PostScript name. A nullopt file means the font resolves but has no
  // file. Adding the same name again overwrites the earlier entry.
  void add(const std::string& name, const std::string& postScriptName, std::optional<std::string> file) {
    names[name] = postScriptName;
    names[postScriptName] = postScriptName;
    files[postScriptName] = std::move(file);
  }
  // Every call counts in lookups, misses included, so a test can check how often the font manager
  // asks. Unknown names give nullopt; known ones give their PostScript name with the size passed
  // in.
  std::optional<InstalledFont> fontWithName(const std::string& name, double size) const override {
    ++lookups;
    auto found = names.find(name);
    if (found == names.end()) return std::nullopt;
    return InstalledFont{found->second, size};
  }
  // Fails the test if the manager asks for a file at any size but kFontLookupSize. A name absent
  // from files and a name added with nullopt both give nullopt.
  std::optional<std::string> fontFilePath(const InstalledFont& font) const override {
    EXPECT_EQ(font.pointSize, TPFontManager::kFontLookupSize);
    auto found = files.find(font.postScriptName);
    return found == files.end() ? std::nullopt : found->second;
  }
  std::map<std::string, std::string> names;
  std::map<std::string, std::optional<std::string>> files;
  // Mutable because the const fontWithName override increments it.
  mutable int lookups = 0;
};

class FontDiscovery : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary folder, and the scripted resolver is made the shared one. The
  // earlier resolver is kept in previous so that TearDown can put it back. assets lies inside
  // folder, so removing folder also removes every collected copy.
  void SetUp() override {
    folder = test::makeTempDir("zelto-fonts");
    assets = folder + "/package/assets";
    previous = InstalledFonts::setShared(fonts);
    app = TDModel::create<TDModelApp>();
    // Relies on a newly created app having at least one screen; at(0) throws otherwise.
    screen = app->screens.at(0);
  }
  // Restores the shared resolver before deleting the folder, so later tests never see the scripted
  // fonts.
  void TearDown() override {
    InstalledFonts::setShared(previous);
    fs::remove_all(folder);
  }

  // A failed write only marks the test failed and still returns the path, so the resolver can
  // point at a file that was never written.
  std::string writeFont(const std::string& relativePath, const std::string& contents) {
    std::string path = folder + "/" + relativePath;
    EXPECT_TRUE(ns::writeFileAtomically(path, contents));
    return path;
  }
  template <class T>
  std::shared_ptr<T> addView(std::optional<std::string> font, TDModelView* parent = nullptr) {
    auto view = TDModel::create<T>();
    if constexpr (std::is_base_of_v<TDModelWithTextProperties, T>) view->font = std::move(font);
    (parent ? parent : screen.get())->subviews.push_back(view);
    return view;
  }
  // Builds a text run for a label's spans; only its font matters here.
  static std::shared_ptr<TDModelSpan> span(std::optional<std::string> font) {
    auto run = TDModel::create<TDModelSpan>();
    run->font = std::move(font);
    return run;
  }
  std::vector<std::string> fontNames() const {
    std::vector<std::string> names;
    for (const auto& font : *app->theme->fonts) names.push_back(font->familyName.value_or("<none>"));
    return names;
  }
  // Uses at, so an index past the collected fonts throws instead of reading out of range.
  const TDModelFont& font(std::size_t index) const { return *app->theme->fonts->at(index); }
  std::vector<std::string> assetFiles() const { return ns::contentsOfDirectory(assets); }

  std::string folder, assets;
  std::shared_ptr<ScriptedFonts> fonts = std::make_shared<ScriptedFonts>();
  std::shared_ptr<InstalledFonts> previous;
  std::shared_ptr<TDModelApp> app;
  std::shared_ptr<TDModelScreen> screen;
};

// Walk order: top label, then the group's label spans (DejaVu, then Lato-Bold again, skipped),
// then the text view, then the last label. Lato-Bold comes only from the web table and gets weight
// 700 with no file. DejaVu resolves through the installed font, so it is copied and hashed.
// Nowhere-Regular matches neither and is dropped.
TEST_F(FontDiscovery, TableFontInstalledFontAndUnknownFont) {
  fonts->add("DejaVu Sans Mono Bold Oblique", "DejaVuSansMono-BoldOblique", kFixtureFont);
  addView<TDModelLabel>("Lato-Bold");
  auto group = addView<TDModelView>(std::nullopt);  // a plain view: its subviews are walked
  auto label = addView<TDModelLabel>(std::nullopt, group.get());
  label->spans = {{span("DejaVu Sans Mono Bold Oblique"), span("Lato-Bold")}};
  addView<TDModelTextView>("Nowhere-Regular", group.get());
  addView<TDModelLabel>("DejaVuSansMono-BoldOblique");  // the same file under its PostScript name

  TPFontManager::collectFontsForApp(*app, assets);

  ASSERT_TRUE(app->theme->fonts);
  EXPECT_EQ(fontNames(), (std::vector<std::string>{"Lato-Bold", "DejaVu Sans Mono Bold Oblique",
                                                   "DejaVuSansMono-BoldOblique"}));
  EXPECT_EQ(font(0).cssLink, WebFontTable::linkForFamily("Lato"));
  EXPECT_EQ(font(0).weight, "700");
  EXPECT_FALSE(font(0).fileName);
  EXPECT_EQ(font(1).fileName, "DejaVuSansMono-BoldOblique.ttf");
  EXPECT_EQ(font(1).md5, md5(*ns::readFile(kFixtureFont)));
  EXPECT_FALSE(font(1).cssLink);
  EXPECT_FALSE(font(1).weight);
  // A second name for a file already collected keeps its name only.
  EXPECT_FALSE(font(2).fileName);
  EXPECT_FALSE(font(2).md5);

  const rt::Value& mapping = app->theme->fontsCssMapping;
  // Only the table font adds a CSS mapping; the installed DejaVu names add none.
  ASSERT_EQ(mapping.size(), 1u);
  EXPECT_EQ(mapping["Lato-Bold"], WebFontTable::shared().lookup("Lato-Bold")->value);

  // The second name for the same file copies nothing more, so exactly one file lands in assets.
  EXPECT_EQ(assetFiles(), std::vector<std::string>{"DejaVuSansMono-BoldOblique.ttf"});
  EXPECT_EQ(ns::readFile(assets + "/DejaVuSansMono-BoldOblique.ttf"), ns::readFile(kFixtureFont));
}

// Twenty labels share one name and three text views share another. Two lookups show the resolver
// is asked once per distinct name, the table's Roboto-Regular included, not once per view.
TEST_F(FontDiscovery, EachNameIsHandledOncePerRun) {
  for (int i = 0; i < 20; ++i) addView<TDModelLabel>("Roboto-Regular");
  for (int i = 0; i < 3; ++i) addView<TDModelTextView>("Unknown Font");
  auto paths = TPFontManager::discoverFontsForApp(*app);
  EXPECT_TRUE(paths.empty());
  EXPECT_EQ(fontNames(), std::vector<std::string>{"Roboto-Regular"});
  EXPECT_EQ(font(0).cssLink, WebFontTable::linkForFamily("Roboto"));
  EXPECT_EQ(font(0).weight, "400");
  EXPECT_EQ(app->theme->fontsCssMapping.size(), 1u);
  EXPECT_EQ(fonts->lookups, 2);
}

TEST_F(FontDiscovery, NameFixesAndTableKinds) {
  // The host's hidden-font dot is fixed away; "SFUIText" becomes a name with
  // no row, which only an installed font could record.
  addView<TDModelLabel>(".SFUIText");
  addView<TDModelLabel>("SFUIText");
  addView<TDModelLabel>("ArialMT");
  addView<TDModelLabel>("Lato");
  // The resolver entry is added after the views because only discovery reads it. Even with a file
  // path registered, ArialMT ends up with no fileName.
  fonts->add("ArialMT", "ArialMT", folder + "/Arial.ttf");

  auto paths = TPFontManager::discoverFontsForApp(*app);

  EXPECT_TRUE(paths.empty());
  EXPECT_EQ(fontNames(), (std::vector<std::string>{"SFUIText", "ArialMT", "Lato"}));
  // SFUIText and ArialMT come back as system-kind rows with an empty address and weight 400. Lato
  // is a link-only row, so it has an address but no weight.
  EXPECT_EQ(font(0).cssLink, "");
  EXPECT_EQ(font(0).weight, "400");
  EXPECT_EQ(font(1).cssLink, "");
  EXPECT_EQ(font(1).weight, "400");
  EXPECT_FALSE(font(1).fileName);
  EXPECT_EQ(font(2).cssLink, WebFontTable::linkForFamily("Lato"));
  EXPECT_FALSE(font(2).weight);
  const rt::Value& mapping = app->theme->fontsCssMapping;
  // ".SFUIText" and "SFUIText" became one font, whose mapping carries the table's spacing value
  // 1.5.
  EXPECT_EQ(mapping["SFUIText"]["-zelto-spacing"], rt::Value(1.5));
  EXPECT_EQ(mapping["Lato"], rt::Value(WebFontTable::linkForFamily("Lato")));
  EXPECT_FALSE(mapping.contains("SFUIText-Regular"));
}

TEST_F(FontDiscovery, FilesLeftOutOrWithoutAddress) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    bool recorded;
  };
  // recorded mirrors the expected fontNames below: only the font without a file is kept.
  const Case cases[] = {
      {"Core-Regular", "/System/Library/Fonts/Core.ttf", false},
      {"Suitcase-Regular", "/Library/Fonts/Suitcase.dfont", false},
      {"NoFile-Regular", std::nullopt, true},
  };
  for (const Case& c : cases) {
    fonts->add(c.name, c.name, c.file);
    addView<TDModelLabel>(c.name);
  }
  auto paths = TPFontManager::discoverFontsForApp(*app);
  EXPECT_TRUE(paths.empty());
  // Both font files in the Case table leave no trace at all, while NoFile-Regular is kept by name
  // alone. None of the three has a table row, so the mapping stays empty.
  EXPECT_EQ(fontNames(), std::vector<std::string>{"NoFile-Regular"});
  EXPECT_FALSE(font(0).fileName);
  EXPECT_FALSE(font(0).md5);
  EXPECT_EQ(app->theme->fontsCssMapping.size(), 0u);
}

// Two different files named alike must not become one file in the assets
// library: the later one is collected under a name of its own, which its
// font object records.
TEST_F(FontDiscovery, SameFileNameInTwoFoldersStaysTwoFiles) {
  // Trace: a/Brand.ttf takes Brand.ttf. b/Brand.ttf collides with it and becomes Brand-2.ttf.
  // c/Brand-2.ttf then collides with that name and becomes Brand-2-2.ttf.
  std::string first = writeFont("a/Brand.ttf", "first brand font");
  std::string second = writeFont("b/Brand.ttf", "second brand font");
  std::string third = writeFont("c/Brand-2.ttf", "a file really named Brand-2");
  fonts->add("Brand-Regular", "Brand-Regular", first);
  fonts->add("Brand-Bold", "Brand-Bold", second);
  fonts->add("Other-Regular", "Other-Regular", third);
  addView<TDModelLabel>("Brand-Regular");
  addView<TDModelLabel>("Brand-Bold");
  addView<TDModelLabel>("Other-Regular");

  TPFontManager::collectFontsForApp(*app, assets);

  EXPECT_EQ(font(0).fileName, "Brand.ttf");
  EXPECT_EQ(font(1).fileName, "Brand-2.ttf");
  EXPECT_EQ(font(2).fileName, "Brand-2-2.ttf");
  EXPECT_EQ(font(1).md5, md5(std::string_view("second brand font")));
  EXPECT_EQ(ns::readTextFile(assets + "/Brand.ttf"), "first brand font");
  EXPECT_EQ(ns::readTextFile(assets + "/Brand-2.ttf"), "second brand font");
  EXPECT_EQ(ns::readTextFile(assets + "/Brand-2-2.ttf"), "a file really named Brand-2");
  // Same rule on bare paths: Brand.ttf.otf is new, so it keeps its name. The second NoExtension
  // gets "-2" appended at the end because it has no extension to insert before.
  EXPECT_EQ(TPFontManager::collectedFileNames({first, second, third, first + ".otf", "/x/NoExtension",
                                               "/y/NoExtension"}),
            (std::vector<std::string>{"Brand.ttf", "Brand-2.ttf", "Brand-2-2.ttf", "Brand.ttf.otf", "NoExtension",
                                      "NoExtension-2"}));
}

TEST_F(FontDiscovery, CollectionNeverReplacesAndSkipsUnreadableFiles) {
  std::string brand = writeFont("fonts/Brand.ttf", "brand");
  // Gone.ttf is never written, so the resolver names a path with nothing behind it.
  std::string gone = folder + "/fonts/Gone.ttf";  // listed, but no file to read
  fonts->add("Brand-Regular", "Brand-Regular", brand);
  fonts->add("Gone-Regular", "Gone-Regular", gone);
  addView<TDModelLabel>("Brand-Regular");
  addView<TDModelLabel>("Gone-Regular");

  TPFontManager::collectFontsForApp(*app, assets);
  EXPECT_EQ(assetFiles(), std::vector<std::string>{"Brand.ttf"});
  // The unreadable font still records its file name but gets no md5, and nothing is copied for it.
  EXPECT_EQ(font(1).fileName, "Gone.ttf");
  EXPECT_FALSE(font(1).md5);

  // A second run finds the destination taken and copies nothing.
  ASSERT_TRUE(ns::writeFileAtomically(assets + "/Brand.ttf", std::string("kept")));
  TPFontManager::collectFontsForApp(*app, assets);
  EXPECT_EQ(ns::readTextFile(assets + "/Brand.ttf"), "kept");
  EXPECT_EQ(assetFiles(), std::vector<std::string>{"Brand.ttf"});
}

TEST_F(FontDiscovery, WalkOrderTablesAndScreensThemselves) {
  // Table views answer header, cells (reversed when static) and footer.
  auto table = TDModel::create<TDModelTableView>();
  auto header = TDModel::create<TDModelLabel>();
  header->font = "Lato-Light";
  auto cell = TDModel::create<TDModelLabel>();
  cell->font = "Lato-Black";
  table->header = header;
  table->hasHeader = true;
  table->cells = {cell};
  // With a single cell the reversal of a static table cannot show; hasHeader makes the header come
  // first.
  table->isStatic = true;
  screen->subviews.push_back(table);
  // A label visits its spans but not its own subviews.
  auto label = addView<TDModelLabel>(std::nullopt);
  auto hidden = TDModel::create<TDModelLabel>();
  hidden->font = "Lato-Thin";
  label->subviews.push_back(hidden);

  TPFontManager::discoverFontsForApp(*app);
  // Lato-Light before Lato-Black shows header before cells; the missing Lato-Thin shows the
  // label's subviews were not walked.
  EXPECT_EQ(fontNames(), (std::vector<std::string>{"Lato-Light", "Lato-Black"}));
}

TEST_F(FontDiscovery, ThemeIsCreatedAndReplacedNotMerged) {
  app->screens.clear();
  app->theme = nullptr;
  // With no screens and no theme, discovery makes a new theme with an empty font list and an empty
  // dictionary mapping.
  EXPECT_TRUE(TPFontManager::discoverFontsForApp(*app).empty());
  ASSERT_TRUE(app->theme);
  EXPECT_EQ(app->theme->name, "Untitled Theme");
  ASSERT_TRUE(app->theme->fonts);
  EXPECT_TRUE(app->theme->fonts->empty());
  EXPECT_TRUE(app->theme->fontsCssMapping.isDictionary());
  EXPECT_EQ(app->theme->fontsCssMapping.size(), 0u);

  app->screens = {TDModel::create<TDModelScreen>()};
  // screen must point at the new screen, since addView appends to it by default and the old one is
  // no longer in the app.
  screen = app->screens[0];
  addView<TDModelLabel>("Lato-Bold");
  TPFontManager::discoverFontsForApp(*app);
  screen->subviews.clear();
  addView<TDModelLabel>("Abel");
  TPFontManager::discoverFontsForApp(*app);
  // The second run replaces the fonts and mapping of the first instead of adding to them.
  EXPECT_EQ(fontNames(), std::vector<std::string>{"Abel"});
  EXPECT_FALSE(app->theme->fontsCssMapping.contains("Lato-Bold"));
}

}  // namespace
}  // namespace zelto

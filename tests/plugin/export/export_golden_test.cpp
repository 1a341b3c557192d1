// A page holding every kind of layer the export knows, exported and held
// against checked-in golden files: the model file byte for byte, and for
// every file of the package its name and, for images, their size and a
// digest of their pixels. Two ways: the page run's work as its ticks do it
// (the model file as the script writes it) and a whole run through its
// entry (the package as the run leaves it).
//
// What differs from run to run is evened out: the UUIDs of layer copies
// and new model objects are numbered in the order they first appear, the
// package folder is written "<package>", and an SVG file's digest (its
// text numbers the renderer's surfaces process-wide) is left out; its
// pixels are compared. Set ZELTO_UPDATE_GOLDEN=1 to write the golden
// files anew from the code as it is.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "platform/foundation/file_manager.h"
#include "platform/graphics/image_io.h"
#include "platform/sketch/layer_coding.h"
#include "platform/sketch/layer_style.h"
#include "platform/sketch/shapes.h"
#include "platform/sketch/text_layer.h"
#include "plugin/export/export_keys.h"
#include "plugin/export/script/export/export.h"
#include "plugin/export/script/export/utils.h"
#include "plugin/export/script/send_to_zelto.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/model/app_document.h"
#include "tests/plugin/export/export_fixture.h"

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

const std::string kGoldenFolder = std::string(ZELTO_TEST_DATA) + "/export/golden-package";

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The model file with every UUID (of a layer copy or a new model object)
// numbered by its first appearance and the package folder named "<package>".
std::string normalisedModel(const std::string& text, const std::string& package) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(package, from)) != std::string::npos; from = at + package.size())
    out += text.substr(from, at - from) + "<package>";
  out += text.substr(from);
  static const std::regex uuid("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  std::map<std::string, std::string> numbers;
  std::string numbered;
  auto last = out.cbegin();
  for (std::sregex_iterator it(out.begin(), out.end(), uuid), end; it != end; ++it) {
    numbered.append(last, (*it)[0].first);
    auto [entry, added] = numbers.emplace(it->str(), "");
    if (added) entry->second = "copy-" + std::to_string(numbers.size());
    numbered += entry->second;
    last = (*it)[0].second;
  }
  numbered.append(last, out.cend());
  static const std::regex svgDigest("(\"fileName\": ?\"[^\"]*\\.svg\",[^}]*?\"md5\": ?\")[0-9a-f]{32}");
  return std::regex_replace(numbered, svgDigest, "$1<svg>");
}

// One line per file of the package but the model file, sorted by path:
// the path, and for an image its size and the MD5 of its pixels (SVG drawn
// at its own size).
std::string packageFiles(const std::string& package) {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(package)) {
    if (!entry.is_regular_file()) continue;
    std::string path = fs::relative(entry.path(), package).string();
    if (path == "app.zeltoSketchExport") continue;
    auto bytes = ns::readFile(entry.path().string());
    std::string line = path;
    std::optional<gfx::Bitmap> bitmap;
    if (bytes && path.ends_with(".svg")) {
      if (auto size = gfx::svgIntrinsicSize(*bytes)) bitmap = gfx::renderSVG(*bytes, *size, 1);
    } else if (bytes) {
      bitmap = gfx::readImageData(*bytes);
    }
    if (bitmap) {
      const auto* pixels = reinterpret_cast<const unsigned char*>(bitmap->data());
      rt::Value::Bytes data(pixels, pixels + static_cast<std::size_t>(bitmap->width()) * bitmap->height() * 4);
      line += " " + std::to_string(bitmap->width()) + "x" + std::to_string(bitmap->height()) + " " + md5(data);
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

class ExportGoldenTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    buildPage();
  }

  // A layer with an id of its own that is the same on every run, so the
  // model file and the artboards' cache keys read the same.
  template <class T>
  std::shared_ptr<T> layer(const std::shared_ptr<sketch::MSLayerGroup>& parent, const std::string& name,
                           gfx::Rect frame, std::optional<gfx::Color> fill = std::nullopt) {
    auto made = std::make_shared<T>();
    sketch::LayerCoding::setObjectID(*made, "L" + std::to_string(++layersMade) + "-" + name);
    made->setName(name);
    made->setFrame(frame);
    if (fill)
      made->style()->addStylePartOfType(0)->setColor(
          sketch::MSColor::colorWithRed(fill->red, fill->green, fill->blue, fill->alpha));
    parent->addLayer(made);
    return made;
  }
  static std::shared_ptr<sketch::MSImageData> imageOf(int width, int height, gfx::Color color) {
    gfx::Bitmap bitmap(width, height);
    bitmap.fill(color);
    for (int x = 0; x < width; ++x) bitmap.setPixel(x, x % height, gfx::Color{0, 0, 0, 1});
    return sketch::MSImageData::withBitmap(bitmap);
  }

  void buildPage() {
    const gfx::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 0.6, 0.2, 1}, grey{0.5, 0.5, 0.5, 1};
    TPHostAccess::setValue("PAGE-GOLDEN", script::kZeltoPageIDKey, page);

    auto symbols = document->documentData()->addPage("Symbols");
    auto card = layer<sketch::MSSymbolMaster>(symbols, "Card master", {0, 0, 100, 40});
    card->setSymbolID("SYMBOL-CARD");
    layer<sketch::MSRectangleShape>(card, "Card back", {0, 0, 100, 40}, grey);
    layer<sketch::MSOvalShape>(card, "Card dot", {5, 5, 30, 30}, red);

    // ---- Home ----
    auto home = layer<sketch::MSArtboardGroup>(page, "Home", {0, 0, 375, 812});
    layer<sketch::MSRectangleShape>(home, "Status Bar/White", {0, 0, 375, 20}, grey);
    auto header = layer<sketch::MSLayerGroup>(home, "Header", {0, 20, 375, 60});
    auto headerBack = layer<sketch::MSRectangleShape>(header, "Header back", {0, 0, 375, 60}, blue);
    sketch::addBorder(*headerBack, sketch::Border{true, 2, sketch::Border::Inside, {0, 0, 0, 1}, 0});
    sketch::setCornerRadius(*headerBack, 6);
    auto title = layer<sketch::MSTextLayer>(header, "Title", {0, 0, 0, 0});
    title->setStringValue("Golden page title");
    sketch::TextStyle style;
    style.fontName = "DejaVuSans";
    style.fontSize = 15;
    style.lineHeight = 20;
    sketch::setTextStyle(*title, style);
    sketch::TextStyle bold = style;
    bold.fontName = "DejaVuSans-Bold";
    sketch::setStyleRuns(*title, {{0, 6, bold}});
    title->setFrame({12, 10, 200, 20});
    auto fixed = layer<sketch::MSTextLayer>(header, "Subtitle", {0, 0, 0, 0});
    fixed->setTextBehaviour(1);
    fixed->setStringValue("Centred and fixed");
    style.alignment = 2;
    sketch::setTextStyle(*fixed, style);
    fixed->setFrame({220, 10, 140, 40});

    // Chains of groups, each ending in a shape view and an image.
    std::shared_ptr<sketch::MSLayerGroup> parent = home;
    for (int depth = 1; depth <= 4; ++depth)
      parent = layer<sketch::MSLayerGroup>(parent, "Level " + std::to_string(depth), {2, 2, 200, 200});
    layer<sketch::MSRectangleShape>(parent, "Deep box", {90, 100, 40, 20}, green);
    layer<sketch::MSOvalShape>(parent, "Deep dot", {140, 100, 20, 20}, red);

    // Images of the same content under different names, and a larger one.
    for (int i = 0; i < 4; ++i)
      layer<sketch::MSOvalShape>(home, "Photo " + std::to_string(i), {10 + 40.0 * i, 300, 32, 32}, blue);
    layer<sketch::MSOvalShape>(home, "Photo 0", {180, 300, 32, 32}, green);
    layer<sketch::MSOvalShape>(home, "Big round", {10, 340, 320, 120}, green);
    auto half = layer<sketch::MSOvalShape>(home, "Faded", {200, 300, 30, 30}, red);
    sketch::setOpacity(*half, 0.5);
    auto shadowed = layer<sketch::MSRectangleShape>(home, "Shadowed", {250, 300, 40, 30}, red);
    sketch::addShadow(*shadowed, sketch::Shadow{true, -6, 4, 3, 0});
    auto jpg = layer<sketch::MSOvalShape>(home, "As jpg", {300, 300, 30, 30}, blue);
    sketch::setExportFormats(*jpg, {{"jpg", 2}});
    auto svg = layer<sketch::MSOvalShape>(home, "As svg", {340, 300, 30, 30}, green);
    sketch::setExportFormats(*svg, {{"svg", 1}});
    auto flipped = layer<sketch::MSRectangleShape>(home, "Flipped", {10, 470, 30, 20}, grey);
    sketch::setFlipped(*flipped, true, false);
    auto bitmap = layer<sketch::MSBitmapLayer>(home, "Bitmap", {50, 470, 24, 12});
    bitmap->setImage(imageOf(24, 12, blue));
    auto filled = layer<sketch::MSRectangleShape>(home, "Filled", {80, 470, 40, 20});
    auto imageFill = filled->style()->addStylePartOfType(0);
    imageFill->setFillType(sketch::MSStyleFill::Image);
    imageFill->setImage(imageOf(8, 4, {1, 0, 0, 0.5}));

    // Masks: a rounded rectangle at the bottom, a hidden one, an oval, and
    // one above the bottom.
    auto rounded = layer<sketch::MSLayerGroup>(home, "Rounded", {130, 470, 60, 30});
    auto roundMask = layer<sketch::MSRectangleShape>(rounded, "Round mask", {0, 0, 60, 30}, red);
    roundMask->setHasClippingMask(true);
    sketch::setCornerRadius(*roundMask, 40);
    layer<sketch::MSOvalShape>(rounded, "Round photo", {10, 0, 40, 40}, blue);
    auto hiddenMasked = layer<sketch::MSLayerGroup>(home, "Hidden mask", {200, 470, 60, 30});
    auto hiddenMask = layer<sketch::MSRectangleShape>(hiddenMasked, "Invisible mask", {0, 0, 50, 30}, red);
    hiddenMask->setHasClippingMask(true);
    hiddenMask->setIsVisible(false);
    layer<sketch::MSRectangleShape>(hiddenMasked, "Under hidden", {5, 5, 50, 30}, blue);
    auto ovalMasked = layer<sketch::MSLayerGroup>(home, "Oval masked", {270, 470, 60, 40});
    layer<sketch::MSOvalShape>(ovalMasked, "Oval mask", {0, 0, 60, 40}, red)->setHasClippingMask(true);
    layer<sketch::MSRectangleShape>(ovalMasked, "Clipped", {0, 0, 60, 20}, green);
    auto high = layer<sketch::MSLayerGroup>(home, "High mask", {10, 520, 60, 30});
    layer<sketch::MSRectangleShape>(high, "Below", {0, 0, 60, 30}, blue);
    layer<sketch::MSRectangleShape>(high, "Above mask", {10, 5, 40, 20}, red)->setHasClippingMask(true);

    auto turned = layer<sketch::MSLayerGroup>(home, "Turned", {80, 520, 60, 30});
    layer<sketch::MSRectangleShape>(turned, "Turned box", {0, 0, 60, 30}, green);
    sketch::setRotation(*turned, 30);
    auto glow = layer<sketch::MSLayerGroup>(home, "Glow", {160, 520, 60, 30});
    layer<sketch::MSRectangleShape>(glow, "Glow box", {0, 0, 60, 30}, blue);
    sketch::addShadow(*glow, sketch::Shadow{true, 0, 3, 4, 0});

    auto instance = layer<sketch::MSSymbolInstance>(home, "Card", {230, 520, 100, 40});
    instance->setSymbolID(card->symbolID());

    auto table = layer<sketch::MSLayerGroup>(home, "Table", {0, 570, 375, 150});
    TPHostAccess::setValue("TDModelTableView", kViewTypeKey, table);
    for (int r = 0; r < 3; ++r) layer<sketch::MSRectangleShape>(table, "Row " + std::to_string(r), {0, 50.0 * r, 375, 40}, grey);
    auto toggle = layer<sketch::MSRectangleShape>(home, "Toggle", {10, 730, 40, 20}, green);
    TPHostAccess::setValue("TDModelSwitchView", kViewTypeKey, toggle);

    auto component = layer<sketch::MSLayerGroup>(home, "Component", {100, 730, 120, 40});
    layer<sketch::MSRectangleShape>(component, "Component back", {0, 0, 120, 40}, red);
    auto inside = layer<sketch::MSRectangleShape>(component, "Hidden inside", {10, 10, 20, 20}, blue);
    inside->setIsVisible(false);
    setTp_timelineType(component, "component");

    auto many = layer<sketch::MSLayerGroup>(home, "Many", {240, 730, 120, 60});
    for (int i = 0; i < 101; ++i)
      layer<sketch::MSRectangleShape>(many, "Cell " + std::to_string(i), {(i % 12) * 10.0, (i / 12) * 6.0, 8, 4}, blue);
    layer<sketch::MSRectangleShape>(home, "Hidden", {0, 0, 10, 10}, red)->setIsVisible(false);
    layer<sketch::MSRectangleShape>(home, "Left out-zelto", {0, 0, 10, 10}, red);
    auto linked = layer<sketch::MSRectangleShape>(home, "Go", {330, 780, 30, 20}, blue);

    // ---- Details ----
    auto details = layer<sketch::MSArtboardGroup>(page, "Details", {500, 0, 1440, 900});
    sketch::setBackgroundColor(*details, gfx::Color{0.9, 0.9, 1, 1}, true);
    layer<sketch::MSRectangleShape>(details, "Status Bar/Black", {0, 0, 1440, 20}, grey);
    layer<sketch::MSRectangleShape>(details, "Banner", {0, 20, 1440, 200}, blue);
    layer<sketch::MSOvalShape>(details, "Photo 0", {10, 300, 32, 32}, blue);
    auto back = layer<sketch::MSRectangleShape>(details, "Back", {20, 240, 60, 30}, red);
    sketch::setFlow(*back, sketch::Flow{"", true});
    sketch::setFlow(*linked, sketch::Flow{details->objectID(), false});

    document->undoManager()->removeAllActions();
  }

  // Compares with the golden file of that name, or writes it when asked.
  static void expectGolden(const std::string& name, const std::string& actual) {
    const std::string path = kGoldenFolder + "/" + name;
    if (std::getenv("ZELTO_UPDATE_GOLDEN")) {
      fs::create_directories(kGoldenFolder);
      std::ofstream(path, std::ios::binary) << actual;
      return;
    }
    std::string expected = readText(path);
    ASSERT_FALSE(expected.empty()) << path << " is missing";
    EXPECT_EQ(actual, expected) << "differs from " << path;
  }

  int layersMade = 0;
};

TEST_F(ExportGoldenTest, ThePageRunsWorkWritesTheGoldenModelFileAndImages) {
  TPExport::sharedInstance()->exportedDocument = document;
  TPExport::sharedInstance()->exportRectCache.emplace();
  TPExport::sharedInstance()->exportRectCacheOffset.emplace();
  script::ExportScriptState s;
  s.doc = document;
  s.currentPage = page;
  s.isExportCodePlatformWeb = s.isExportCodeForPublish = true;
  script::updatePaths(s);
  const std::size_t layersBefore = page->allDescendants().size();

  // As the run's ticks do it: from the last artboard to the first, the
  // package thumbnail from the first processed.
  rt::Value::Array items;
  const auto artboards = page->artboards();
  for (auto it = artboards.rbegin(); it != artboards.rend(); ++it) {
    items.push_back(*script::processItem(s, *it));
    if (it == artboards.rbegin()) script::generate_thumb(s, *it);
  }
  auto written = script::writeJson(s, items, {});
  ASSERT_TRUE(written);
  EXPECT_TRUE(s.global_clones.empty());
  EXPECT_EQ(page->allDescendants().size(), layersBefore);
  TPExport::sharedInstance()->exportRectCache.reset();
  TPExport::sharedInstance()->exportRectCacheOffset.reset();

  expectGolden("walk.model.json", normalisedModel(readText(*written), s.exportDirectory));
  expectGolden("walk.files.txt", packageFiles(s.exportDirectory));
}

TEST_F(ExportGoldenTest, AWholePageRunLeavesTheGoldenPackage) {
  std::shared_ptr<TDAppDocument> result;
  std::optional<ns::Error> error;
  TPExport::createPreviewWithCompletion([&](const std::shared_ptr<TDAppDocument>& d, const std::optional<ns::Error>& e) {
    result = d;
    error = e;
  });
  ASSERT_TRUE(result) << (error ? error->localizedDescription() : "no result");
  const std::string package = TPExport::exportPathForSelectedPageOf(document);
  expectGolden("run.model.json", normalisedModel(readText(package + "/app.zeltoSketchExport"), package));
  expectGolden("run.files.txt", packageFiles(package));
}

}  // namespace
}  // namespace zelto::test

/*
 * Checks how the export script turns text layers into label dictionaries: frame, font, size, line
 * height, alignment, letter spacing, case, decoration and per-run spans. ExportTextTest prepares
 * an ExportScriptState on the fixture's document, a "Home" artboard and a 200 by 100 container at
 * the origin. text builds a layer, and label measures it through metadataFor and processTextLayer.
 * Each table case builds one layer, checks only the keys it names and removes the layer again, so
 * cases do not see each other's layers. The last test walks a whole artboard.
 */
#include "platform/sketch/text_layer.h"
#include "plugin/export/script/export/export.h"
#include "plugin/export/script/export/text.h"
#include "plugin/export/script/send_to_zelto.h"
#include "plugin/host/host_access.h"
#include "plugin/model/decoder.h"
#include "plugin/model/label.h"
#include "tests/plugin/export/export_fixture.h"

namespace zelto::test {
namespace {

using script::Dict;
using sketch::TextStyle;

// Two fonts the tests expect to find installed, and one name that is not, which makes the label
// fall back to font "System".
constexpr const char* kSans = "DejaVuSans";
constexpr const char* kSerif = "DejaVuSerif";
constexpr const char* kMissing = "NoSuchFont-Regular";

// A lineHeight of 0 leaves the line height automatic, which the unknown-font cases rely on.
TextStyle style(const char* font, double size, double lineHeight = 0, gfx::Color color = gfx::Color::black()) {
  TextStyle s;
  s.fontName = font;
  s.fontSize = size;
  s.lineHeight = lineHeight;
  s.color = color;
  return s;
}

class ExportTextTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    s.doc = document;
    s.currentPage = page;
    script::updatePaths(s);
    board = artboard("Home");
    // Every label is measured against this container; its export offset is 0,0, so label x and y
    // follow the layer's frame directly.
    container = std::make_shared<rt::Value>(
        rt::Value::dictOf({{"absolute_export_x", 0}, {"absolute_export_y", 0}, {"width", 200}, {"height", 100}}));
  }

  // A text layer; its frame is set last, so an auto-width layer keeps it.
  std::shared_ptr<sketch::MSTextLayer> text(const std::string& string, const TextStyle& base, gfx::Rect frame,
                                            int behaviour = 0, std::vector<sketch::TextRun> runs = {}) {
    auto layer = add<sketch::MSTextLayer>(board, "Text", frame);
    layer->setTextBehaviour(behaviour);
    layer->setStringValue(string);
    sketch::setTextStyle(*layer, base);
    sketch::setStyleRuns(*layer, runs);
    layer->setFrame(frame);
    return layer;
  }
  rt::Value label(const std::shared_ptr<sketch::MSLayer>& layer) {
    // Cached metadata is cleared so each call reads the layer's current properties rather than an
    // earlier case's.
    s.cachedMetadata.clear();
    // processTextLayer yields nothing on failure; the test then fails and gets an empty value
    // back.
    Dict dict = script::processTextLayer(s, layer, script::metadataFor(s, layer, container));
    EXPECT_TRUE(dict);
    return dict ? *dict : rt::Value();
  }

  script::ExportScriptState s;
  std::shared_ptr<sketch::MSArtboardGroup> board;
  Dict container;
};

TEST_F(ExportTextTest, TheLabelsFrameFontAndLineHeight) {
  struct Case {
    const char* what;
    TextStyle style;
    gfx::Rect frame;
    int behaviour;
    std::function<void(const std::shared_ptr<sketch::MSTextLayer>&)> arrange;
    rt::Value::Dictionary expected;
  };
  auto none = [](const auto&) {};
  auto align = [](int a) { return [a](const auto& l) { sketch::setTextAlignment(*l, a); }; };
  auto kern = [](double k, int a) {
    return [k, a](const auto& l) {
      sketch::setKerning(*l, k);
      sketch::setTextAlignment(*l, a);
    };
  };
  // Worked numbers: a box 15 high with 17 pt text grows to 17, and its y goes from 40 to 38. A
  // text input grows from 20 to its minimum of 30, with y going from 40 to 34. A left-aligned
  // layer widens from 100 to 102; right alignment moves x the full 2 left and centring moves it by
  // half that. Letter spacing of 3 adds 3 more, giving 105.
  const std::vector<Case> cases = {
      {"15 high with 17 pt text grows and moves up", style(kSans, 17, 20), {10, 40, 100, 15}, 1, none,
       {{"y", 38.0}, {"height", 17.0}, {"textSize", "17"}, {"lineHeight", 20.0}, {"alignment", 2}}},
      {"a text input is at least 30 high", style(kSans, 12, 14), {10, 40, 100, 20}, 1,
       [](const auto& l) {
         // Marking the layer as a text view switches its class, and isPassword is copied into the
         // dictionary.
         TPHostAccess::setValue("TDModelTextView", kViewTypeKey, l);
         TPHostAccess::setValue(1, "isPassword", l);
       },
       {{"model_class", "TDModelTextView"}, {"y", 34.0}, {"height", 30.0}, {"isPassword", true},
        {"nativeBackground", false}}},
      {"an unknown font with automatic line height", style(kMissing, 16), {0, 0, 100, 20}, 1, none,
       {{"font", "System"}, {"lineHeight", 19.0}, {"textSize", "16"}}},
      {"a size past the fallback table keeps 0", style(kMissing, 30), {0, 0, 100, 40}, 1, none,
       {{"lineHeight", 0.0}}},
      {"an installed font's own line height", style(kSans, 10), {0, 0, 100, 20}, 1, none,
       {{"font", kSans}, {"lineHeight", gfx::Font::withName(kSans, 10)->defaultLineHeight()}}},
      {"a fractional size keeps two decimals", style(kSans, 13.5, 18), {0, 0, 100, 20}, 1, none,
       {{"textSize", "13.50"}}},
      {"left aligned: two wider", style(kSans, 12, 14), {10, 0, 100, 20}, 0, none,
       {{"x", 10.0}, {"width", 102.0}, {"alignment", 2}, {"isAutoWidth", true}}},
      {"right aligned moves 2 left", style(kSans, 12, 14), {10, 0, 100, 20}, 1, align(1),
       {{"x", 8.0}, {"alignment", 1}}},
      {"centred moves 1 left", style(kMissing, 12, 14), {10, 0, 100, 20}, 0, align(2),
       {{"x", 9.0}, {"width", 102.0}, {"alignment", 0}, {"isAutoWidth", true}}},
      {"auto width grows by the letter spacing", style(kMissing, 12, 14), {10, 0, 100, 20}, 0, kern(3, 0),
       {{"width", 105.0}, {"kern", 3.0}}},
      // "Hello" is 35 wide in the fixed measure: within twice the spacing of
      // the box it keeps its own width, outside it the box plus the spacing.
      {"fixed, natural width just past the box", style(kMissing, 12, 14), {10, 0, 32, 17}, 1, kern(2, 2),
       {{"width", 35.0}, {"x", 8.5}, {"isMinWidth", true}, {"isAutoWidth", false}}},
      {"fixed, natural width well past the box", style(kMissing, 12, 14), {10, 0, 30, 17}, 1, kern(2, 2),
       {{"width", 32.0}, {"x", 9.0}}},
      {"fixed, natural width inside the box", style(kMissing, 12, 14), {10, 0, 150, 34}, 1, kern(2, 2),
       {{"width", 152.0}, {"x", 9.0}, {"isMinWidth", false}}},
      {"upper case", style(kSans, 12, 14), {0, 0, 100, 20}, 1,
       [](const auto& l) {
         auto st = sketch::textStyle(*l);
         // textTransform 1 gives upper case and 2 lower case, and the change shows in the exported
         // text.
         st.textTransform = 1;
         sketch::setTextStyle(*l, st);
       },
       {{"text", "HELLO"}}},
      {"lower case, underlined, bulleted", style(kSans, 12, 14), {0, 0, 100, 20}, 1,
       [](const auto& l) {
         auto st = sketch::textStyle(*l);
         st.textTransform = 2;
         st.underline = true;
         st.listMarkerFormat = "{disc}";
         sketch::setTextStyle(*l, st);
       },
       {{"text", "hello"}, {"hasUnderline", true}, {"hasStrike", false}, {"hasBullets", true}, {"hasNumbers", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto layer = text("Hello", c.style, c.frame, c.behaviour);
    c.arrange(layer);
    // The frame is set again after arrange has changed the style, so every case is measured in the
    // frame it names.
    layer->setFrame(c.frame);
    std::size_t before = page->allDescendants().size();
    rt::Value dict = label(layer);
    EXPECT_EQ(page->allDescendants().size(), before);  // the measuring copy is gone
    // For the fixed, centred cases x moves left by half the width change: 32 to 35 gives 10 - 1.5
    // = 8.5, while 30 to 32 and 150 to 152 both give 9.
    for (const auto& [key, value] : c.expected) EXPECT_EQ(dict[key], value) << key;
    // TDModelLabel is the expected class unless the case names another.
    if (!c.expected.contains("model_class")) EXPECT_EQ(dict["model_class"], "TDModelLabel");
    // A single-style layer carries no spans.
    EXPECT_FALSE(dict.contains("spans"));
    layer->removeFromParent();
  }
}

TEST_F(ExportTextTest, SpansHoldOnlyWhatDiffersFromTheLabel) {
  // "Hello " in the layer's style, "world" in a run of its own.
  auto twoStyles = [&](const TextStyle& second) {
    TextStyle base = style(kSans, 14, 20);
    // The run {6, 5, second} covers "world", from 6 for 5 characters, leaving "Hello " in the 14
    // pt base style with line height 20.
    return text("Hello world", base, {0, 0, 200, 20}, 1, {{6, 5, second}});
  };
  // Every key a span may carry; a span keeps a key only where its value differs from the label's.
  const char* styleKeys[] = {"font", "textSize", "textColor", "alignment", "kern", "lineHeight", "hasUnderline",
                             "hasStrike", "linebreak", "pSpacing"};
  struct Case {
    const char* what;
    TextStyle second;
    rt::Value::Dictionary secondKeys;  // every other style key is absent
    rt::Value labelLineHeight;
  };
  // A colour off by less than 1/255 counts as equal, so the span gets no textColor; off by exactly
  // 1/255 it gets one. When the run changes size and line height, the label's line height becomes
  // 12.
  const std::vector<Case> cases = {
      {"another font", style(kSerif, 14, 20), {{"font", kSerif}}, 20.0},
      {"a colour off by under 1/255", style(kSans, 14, 20, {0.0015, 0, 0, 1}), {}, 20.0},
      {"a colour off by 1/255", style(kSans, 14, 20, {1.0 / 255, 0, 0, 1}),
       {{"textColor", rt::Value::dictOf({{"model_class", "TDModelColor"}})}}, 20.0},
      {"another line height and size", style(kSans, 12, 30), {{"textSize", "12"}, {"lineHeight", 30.0}}, 12.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto layer = twoStyles(c.second);
    rt::Value dict = label(layer);
    ASSERT_EQ(dict["spans"].size(), 2u);
    EXPECT_EQ(dict["lineHeight"], c.labelLineHeight);
    const rt::Value& first = dict["spans"].at(0);
    const rt::Value& second = dict["spans"].at(1);
    EXPECT_EQ(first["variableID"], "span1");
    EXPECT_EQ(first["text"], "Hello ");
    EXPECT_EQ(second["variableID"], "span2");
    EXPECT_EQ(second["text"], "world");
    for (const char* key : styleKeys) {
      // The first span's line height stays only where the label's changed.
      bool firstKeeps = std::string_view(key) == "lineHeight" && c.labelLineHeight != rt::Value(20.0);
      EXPECT_EQ(first.contains(key), firstKeeps) << key;
      auto expected = c.secondKeys.find(key);
      EXPECT_EQ(second.contains(key), expected != c.secondKeys.end()) << key;
      // Colour values are checked only for presence, since the case lists no channels.
      if (expected != c.secondKeys.end() && !expected->second.isDictionary()) EXPECT_EQ(second[key], expected->second) << key;
    }
    // The label and its spans read back as a model label.
    TDModelDecoder::sharedInstance();
    auto model = std::dynamic_pointer_cast<TDModelLabel>(TDModel::decodeModelFromDictionary(dict));
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->spans);
    EXPECT_EQ(model->spans->size(), 2u);
    EXPECT_EQ(model->lineHeight, c.labelLineHeight.floatValue());
    layer->removeFromParent();
  }
}

TEST_F(ExportTextTest, TheWalkWritesTextLayersAsLabels) {
  auto layer = text("Hello", style(kSans, 14, 20), {10, 10, 100, 20}, 1);
  // processArtboard writes each child of the board, so the one text layer becomes the first
  // subview.
  auto screen = script::processArtboard(s, board);
  const rt::Value& view = (*screen)["subviews"].at(0);
  EXPECT_EQ(view["model_class"], "TDModelLabel");
  EXPECT_EQ(view["text"], "Hello");
  EXPECT_EQ(view["textColor"], rt::Value::dictOf({{"red", 0.0}, {"green", 0.0}, {"blue", 0.0}, {"alpha", 1.0},
                                                  {"model_class", "TDModelColor"}}));
  // The label's own background colour has alpha 0, while its text colour is opaque black.
  EXPECT_EQ(view["color"]["alpha"], rt::Value(0.0));
  // For the single-style five-letter string the span starts come back as 0 and 5.
  EXPECT_EQ(TPExport::textLayerSpansStart(layer), (std::vector<std::size_t>{0, 5}));
}

}  // namespace
}  // namespace zelto::test

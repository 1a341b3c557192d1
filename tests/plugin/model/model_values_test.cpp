// Colours, frames, fonts, bar, theme, data list, app links, padding and the
// animation export settings class: field lists, defaults, value equality
// and hashes, merging fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "plugin/model/animation_export_settings.h"
#include "plugin/model/app_links.h"
#include "plugin/model/constraint.h"
#include "plugin/model/data_list.h"
#include "plugin/model/decoder.h"
#include "plugin/model/frame.h"
#include "plugin/model/theme.h"
#include "plugin/model/view_constraints.h"
#include "plugin/model/view_padding.h"

namespace zelto {
namespace {

// A font subclass of the test's own: fonts equal no object of a subclass.
class TestFontSubclass : public TDModelFont {
  ZELTO_MODEL(TestFontSubclass)
};
// Registered with default options only, so its field list is the font's.
ZELTO_DEFINE_MODEL(TestFontSubclass, TDModelFont, (ModelOptions{}))

class ModelValuesTest : public ::testing::Test {
 protected:
  // Earlier tests may leave another mapping in place, so each test here starts from the shared
  // decoder.
  void SetUp() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }
};

// Encodes, decodes through the shared decoder and casts back; the result is null if decoding fails
// or yields another class.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object) {
  return std::dynamic_pointer_cast<T>(TDModelDecoder::modelObjectFromDictionary(object->toDictionary()));
}

using Names = std::vector<std::string>;

TEST_F(ModelValuesTest, FieldListsAndPrefixes) {
  const Names base = {"modelID", "variableID", "md5"};
  // Prepends the three base fields, or only modelID and md5 for classes registered without
  // variableID.
  auto with = [&](Names own, bool keepVariableID = true) {
    Names out = keepVariableID ? base : Names{"modelID", "md5"};
    out.insert(out.end(), own.begin(), own.end());
    return out;
  };
  struct Case {
    const ModelClass* cls;
    Names fields;
    std::string prefix;
  };
  // Each row gives the expected field list and the ID prefix; the prefix is the class name with a
  // lower-case first letter, so TPAnimationExportSettings gives tPAnimationExportSettings.
  const Case cases[] = {
      {&TDModelColor::modelClass(), with({"red", "green", "blue", "alpha"}, false), "color"},
      {&TDModelFrame::modelClass(), with({"x", "y", "width", "height"}, false), "frame"},
      {&TDModelFont::modelClass(), with({"familyName", "fileName", "cssLink", "weight"}), "font"},
      {&TDModelBar::modelClass(), with({"transparent", "tint", "color", "titleColor", "titleTextSize", "titleFont"}),
       "bar"},
      {&TDModelTheme::modelClass(),
       with({"navBar", "statusbarType", "name", "recentFonts", "recentFontsFamilies", "fonts", "fontsCssMapping"}),
       "theme"},
      {&TDModelDataList::modelClass(), with({"type", "fileNameOrUrl", "jsonPathToList"}), "dataList"},
      {&TDModelAppLinks::modelClass(), base, "appLinks"},
      {&TPAnimationExportSettings::modelClass(), with({"fps", "scale", "loopCount", "transparency"}),
       "tPAnimationExportSettings"},
      {&TDModelConstraint::modelClass(), with({"enabled", "multiplier", "constant"}, false), "constraint"},
      {&TDModelViewConstraints::modelClass(),
       with({"automatic", "top", "bottom", "left", "right", "height", "width", "aspectRatio", "minWidth", "maxWidth",
             "minHeight", "maxHeight", "centerVertically", "centerHorizontally", "scaleFactor", "translated"},
            false),
       "viewConstraints"},
      {&TDModelViewPadding::modelClass(), with({"top", "right", "bottom", "left"}), "viewPadding"},
  };
  // Every class here must be among the decoder's registered classes, or decoding by name would
  // fail.
  const auto& registered = TDModelDecoder::registeredClasses();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls->name());
    EXPECT_EQ(c.cls->fieldNames(), c.fields);
    EXPECT_EQ(c.cls->beautyIDPrefix(), c.prefix);
    EXPECT_NE(std::find(registered.begin(), registered.end(), c.cls), registered.end());
  }
  // A decoded font exposes its fields by name through valueForKey.
  EXPECT_EQ(TDModelDecoder::modelObjectFromDictionary(
                rt::Value::dictOf({{"model_class", "TDModelFont"}, {"familyName", "Roboto"}}))
                ->valueForKey("familyName"),
            rt::Value("Roboto"));
}

// ---- colours ----

TEST_F(ModelValuesTest, NamedColoursAreTheNearestFloats) {
  struct Case {
    const char* name;
    // Factories that build a colour; a fresh default colour is expected to be opaque white.
    std::function<std::shared_ptr<TDModelColor>()> make;
    double r, g, b, a;  // exact values
  };
  const Case cases[] = {
      {"new", [] { return TDModel::create<TDModelColor>(); }, 1, 1, 1, 1},
      {"blackColor", TDModelColor::blackColor, 0, 0, 0, 1},
      {"whiteColor", TDModelColor::whiteColor, 1, 1, 1, 1},
      {"clearColor", TDModelColor::clearColor, 1, 1, 1, 0},
      {"navBarDefaultColor", TDModelColor::navBarDefaultColor, 250 / 255.0, 250 / 255.0, 250 / 255.0, 1},
      {"navBarDefaultTintColor", TDModelColor::navBarDefaultTintColor, 0, 107 / 255.0, 1, 1},
      {"tableSeperatorDefaultColor", TDModelColor::tableSeperatorDefaultColor, 200 / 255.0, 199 / 255.0,
       204 / 255.0, 1},
  };
  // True when the stored float is no farther from the exact value than either neighbouring float,
  // i.e. it is the closest float.
  auto nearest = [](float stored, double exact) {
    return std::fabs(stored - exact) <= std::fabs(std::nextafter(stored, 2.0f) - exact) &&
           std::fabs(stored - exact) <= std::fabs(std::nextafter(stored, -1.0f) - exact);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto color = c.make();
    EXPECT_TRUE(nearest(color->red, c.r));
    EXPECT_TRUE(nearest(color->green, c.g));
    EXPECT_TRUE(nearest(color->blue, c.b));
    EXPECT_TRUE(nearest(color->alpha, c.a));
    // Stored as floats, read back bit for bit.
    auto back = roundTrip(color);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->red, color->red);
    EXPECT_EQ(back->green, color->green);
    EXPECT_EQ(back->blue, color->blue);
    EXPECT_EQ(back->alpha, color->alpha);
  }
  // The float nearest to 250/255, written out.
  EXPECT_EQ(TDModelColor::navBarDefaultColor()->red, 0.98039216f);
  EXPECT_NE(TDModelColor::blackColor(), TDModelColor::blackColor());  // each a new object
}

TEST_F(ModelValuesTest, ColoursCompareAndHashByComponents) {
  const float nan = std::nanf("");
  struct Case {
    std::array<float, 4> a, b;
    bool equal;
  };
  // Rows cover equal and unequal components, a tiny difference, signed zero, negative values and
  // NaN.
  const Case cases[] = {
      {{1, 1, 1, 1}, {1, 1, 1, 1}, true},
      {{0.2f, 0.4f, 0.6f, 1}, {0.2f, 0.4f, 0.6f, 1}, true},
      {{1, 1, 1, 1}, {1, 1, 1, 0}, false},
      {{0, 0, 0, 1}, {0, 0, 0.0001f, 1}, false},
      {{0, 0, 0, 1}, {-0.0f, 0, 0, 1}, true},
      {{-1, 0, 0, 1}, {-1, 0, 0, 1}, true},
      {{nan, 0, 0, 1}, {nan, 0, 0, 1}, false},
  };
  for (const auto& c : cases) {
    auto a = TDModelColor::colorWithRed(c.a[0], c.a[1], c.a[2], c.a[3]);
    auto b = TDModelColor::colorWithRed(c.b[0], c.b[1], c.b[2], c.b[3]);
    // Distinct IDs ensure equality here comes from components, not from identity.
    ASSERT_NE(a->modelID, b->modelID);
    EXPECT_EQ(a->isEqual(*b), c.equal) << a->red << " " << b->red;
    EXPECT_EQ(b->isEqual(*a), c.equal);
    if (c.equal) {
      // Equal colours must hash alike.
      EXPECT_EQ(a->hash(), b->hash());
    }
    EXPECT_TRUE(a->isEqual(*a));  // even NaN components
  }
  // Each expected hash matches the component sum times 255: white gives 4 × 255 = 1020, clear 3 ×
  // 255 = 765, and (0.5, 0.5, 0, 0) gives 1 × 255 = 255.
  EXPECT_EQ(TDModelColor::whiteColor()->hash(), 1020u);
  EXPECT_EQ(TDModelColor::clearColor()->hash(), 765u);
  EXPECT_EQ(TDModelColor::colorWithRed(0.5f, 0.5f, 0, 0)->hash(), 255u);
  // Negative and huge sums have defined hashes: wrapped and saturated.
  EXPECT_EQ(TDModelColor::colorWithRed(-1, 0, 0, 0)->hash(), static_cast<std::size_t>(std::int64_t{-255}));
  EXPECT_EQ(TDModelColor::colorWithRed(1e30f, 1e30f, 0, 0)->hash(), static_cast<std::size_t>(UINT64_MAX));
  // A NaN sum hashes to 0.
  EXPECT_EQ(TDModelColor::colorWithRed(nan, 0, 0, 0)->hash(), 0u);
  // A colour never equals an object of another class, frame or plain model.
  EXPECT_FALSE(TDModelColor::whiteColor()->isEqual(*TDModel::create<TDModelFrame>()));
  EXPECT_FALSE(TDModelColor::whiteColor()->isEqual(*TDModel::create()));
}

// ---- frames ----

TEST_F(ModelValuesTest, FramesCompareByPresentNumbers) {
  using N = std::optional<double>;
  struct Case {
    std::array<N, 4> a, b;
    bool equal;
  };
  // Absent numbers; two frames that both lack a number are not equal.
  const N none;
  const Case cases[] = {
      {{0, 0, 100, 50}, {0, 0, 100, 50}, true},
      {{-10, 2.5, 100, 50}, {-10, 2.5, 100, 50}, true},
      {{0, 0, 100, 50}, {-0.0, 0, 100, 50}, true},
      {{0, 0, 100, 50}, {0, 0, 100, 51}, false},
      {{none, none, none, none}, {none, none, none, none}, false},  // absent equals nothing
      {{0, 0, 100, none}, {0, 0, 100, none}, false},
      {{0, 0, 100, 50}, {0, 0, 100, none}, false},
  };
  // Builds a frame from four optional numbers, leaving each absent one unset.
  auto make = [](const std::array<N, 4>& v) {
    auto f = TDModel::create<TDModelFrame>();
    f->x = v[0];
    f->y = v[1];
    f->width = v[2];
    f->height = v[3];
    return f;
  };
  for (const auto& c : cases) {
    auto a = make(c.a), b = make(c.b);
    EXPECT_EQ(a->isEqual(*b), c.equal);
    EXPECT_EQ(b->isEqual(*a), c.equal);
    if (c.equal) {
      EXPECT_EQ(a->hash(), b->hash());
    }
    // A frame equals itself even with absent numbers, as the next test relies on.
    EXPECT_TRUE(a->isEqual(*a));
    EXPECT_TRUE(b->isEqual(*b));
  }
  // A frame never equals a colour.
  EXPECT_FALSE(make({0, 0, 1, 1})->isEqual(*TDModelColor::whiteColor()));
}

TEST_F(ModelValuesTest, AFrameWithAbsentNumbersCanBeFoundAndRemovedFromAList) {
  auto empty = TDModel::create<TDModelFrame>();
  auto other = TDModel::create<TDModelFrame>();
  std::vector<std::shared_ptr<TDModelFrame>> list = {other, empty};
  // Finding works only because comparing the same object is true; the other all-absent frame does
  // not match.
  auto found = std::find_if(list.begin(), list.end(), [&](const auto& f) { return f->isEqual(*empty); });
  ASSERT_NE(found, list.end());
  EXPECT_EQ(*found, empty);
  // Erasing by the same comparison removes just the empty frame and keeps other.
  std::erase_if(list, [&](const auto& f) { return f->isEqual(*empty); });
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], other);
  // Absent numbers stay absent through coding.
  auto back = roundTrip(empty);
  ASSERT_TRUE(back);
  // No number is filled in by decoding.
  EXPECT_FALSE(back->x || back->y || back->width || back->height);
  EXPECT_EQ(back->toDictionary(), empty->toDictionary());
}

// ---- fonts and themes ----

std::shared_ptr<TDModelFont> font(std::optional<std::string> family, std::optional<std::string> file = std::nullopt,
                                  std::optional<std::string> css = std::nullopt,
                                  std::optional<std::string> weight = std::nullopt) {
  // Builds a font with any of its four strings absent; each call makes a new ID.
  auto f = TDModel::create<TDModelFont>();
  f->familyName = std::move(family);
  f->fileName = std::move(file);
  f->cssLink = std::move(css);
  f->weight = std::move(weight);
  return f;
}

TEST_F(ModelValuesTest, FontsCompareByTheirStrings) {
  struct Case {
    std::shared_ptr<TDModelFont> a, b;
    bool equal;
    std::optional<bool> sameHash;  // unset: not specified
  };
  // Weight takes part in equality but not in the hash, so the third and fourth rows differ yet
  // hash alike.
  const Case cases[] = {
      {font("Roboto", "r.ttf"), font("Roboto", "r.ttf"), true, true},
      {font(std::nullopt), font(std::nullopt), true, true},
      {font("Roboto", "r.ttf", "css", "400"), font("Roboto", "r.ttf", "css", "700"), false, true},
      {font("Roboto", "r.ttf", "css", "400"), font("Roboto", "r.ttf", "css"), false, true},
      {font("Roboto"), font("Roboto", ""), false, std::nullopt},  // absent is not the empty string
      {font("Roboto"), font("Inter"), false, false},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.a->modelID, c.b->modelID);
    EXPECT_EQ(c.a->isEqual(*c.b), c.equal);
    EXPECT_EQ(c.b->isEqual(*c.a), c.equal);
    // Only rows that state a hash outcome are checked.
    if (c.sameHash == true) {
      EXPECT_EQ(c.a->hash(), c.b->hash());
    }
    if (c.sameHash == false) {
      EXPECT_NE(c.a->hash(), c.b->hash());
    }
  }
  auto sub = TDModel::create<TestFontSubclass>();
  auto plain = font(std::nullopt);
  // A font is never equal to a font subclass object, in either direction, though one equals
  // itself.
  EXPECT_FALSE(plain->isEqual(*sub));
  EXPECT_FALSE(sub->isEqual(*plain));
  EXPECT_TRUE(sub->isEqual(*sub));
}

TEST_F(ModelValuesTest, MergingFontsAppendsTheMissingOnesInOrder) {
  using List = std::optional<std::vector<std::string>>;
  struct Case {
    const char* name;
    List mine, theirs, expected;
  };
  // Fonts missing from mine are appended in their order; an absent list of mine stays absent, and
  // a duplicate in theirs is added only once.
  const Case cases[] = {
      {"appends missing", Names{"F2", "F3"}, Names{"F1", "F2"}, Names{"F2", "F3", "F1"}},
      {"no list of mine", std::nullopt, Names{"F1"}, std::nullopt},
      {"empty list of mine", Names{}, Names{"F1", "F1"}, Names{"F1"}},
      {"no list of theirs", Names{"F1"}, std::nullopt, Names{"F1"}},
      {"all held", Names{"F1", "F2"}, Names{"F2", "F1"}, Names{"F1", "F2"}},
  };
  // Builds a theme whose fonts are named by family with a matching file name, or with no font list
  // at all when families is absent.
  auto theme = [](const List& families) {
    auto t = TDModel::create<TDModelTheme>();
    if (families) {
      t->fonts.emplace();
      for (const auto& f : *families) t->fonts->push_back(font(f, f + ".ttf"));  // fresh IDs each time
    }
    return t;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto mine = theme(c.mine);
    mine->mergeFonts(*theme(c.theirs));
    // Whether the list exists must match first; an absent result has no families to compare.
    ASSERT_EQ(mine->fonts.has_value(), c.expected.has_value());
    if (!c.expected) continue;
    Names got;
    for (const auto& f : *mine->fonts) got.push_back(*f->familyName);
    EXPECT_EQ(got, *c.expected);
  }
  auto self = theme(Names{"F1", "F2"});
  // Merging a theme into itself adds nothing, so it still holds two fonts.
  self->mergeFonts(*self);
  EXPECT_EQ(self->fonts->size(), 2u);
}

TEST_F(ModelValuesTest, NewThemeAndBarDefaults) {
  auto theme = TDModel::create<TDModelTheme>();
  // A new theme has statusbarType 2, an empty recent list, no fonts and a null CSS mapping.
  EXPECT_EQ(theme->statusbarType, 2);
  EXPECT_EQ(theme->name, "Untitled Theme");
  EXPECT_TRUE(theme->recentFonts.isArray());
  EXPECT_EQ(theme->recentFonts.size(), 0u);
  EXPECT_TRUE(theme->recentFontsFamilies.isArray());
  EXPECT_FALSE(theme->fonts);
  EXPECT_TRUE(theme->fontsCssMapping.isNull());
  ASSERT_TRUE(theme->navBar);
  const TDModelBar& bar = *theme->navBar;
  EXPECT_FALSE(bar.transparent);
  // Bar colours are compared by components, since each factory call gives a new ID.
  EXPECT_TRUE(bar.titleColor->isEqual(*TDModelColor::blackColor()));
  EXPECT_TRUE(bar.tint->isEqual(*TDModelColor::navBarDefaultTintColor()));
  EXPECT_TRUE(bar.color->isEqual(*TDModelColor::navBarDefaultColor()));
  EXPECT_EQ(bar.titleFont, "System");
  EXPECT_EQ(bar.titleTextSize, "16");
  rt::Value d = theme->toDictionary();
  // Absent fonts and a null CSS mapping are left out of the dictionary, while the empty recent
  // list is written as an empty array.
  EXPECT_FALSE(d.contains("fonts"));
  EXPECT_FALSE(d.contains("fontsCssMapping"));
  EXPECT_EQ(d["recentFonts"], rt::Value::arrayOf());
  // Nested colours carry their own class name.
  EXPECT_EQ(d["navBar"]["titleColor"]["model_class"], rt::Value("TDModelColor"));
}

TEST_F(ModelValuesTest, ThemeWithFontsAndDataListRoundTrip) {
  auto theme = TDModel::create<TDModelTheme>();
  theme->fonts = std::vector{font("Roboto", "Roboto-Regular.ttf", "https://fonts.example/roboto.css", "400")};
  // md5 on a nested font must survive coding.
  theme->fonts->front()->md5 = "abc";
  theme->fontsCssMapping = rt::Value::dictOf({{"Roboto", "roboto.css"}});
  theme->recentFonts = rt::Value::arrayOf({"Roboto"});
  theme->statusbarType = 1;
  auto back = roundTrip(theme);
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->fonts);
  ASSERT_EQ(back->fonts->size(), 1u);
  // The decoded font keeps its strings and its ID, and the whole theme encodes identically.
  EXPECT_TRUE(back->fonts->front()->isEqual(*theme->fonts->front()));
  EXPECT_EQ(back->fonts->front()->md5, "abc");
  EXPECT_EQ(back->toDictionary(), theme->toDictionary());
  EXPECT_EQ(back->statusbarType, 1);

  auto list = TDModel::create<TDModelDataList>();
  EXPECT_EQ(list->type, 0);
  // A new data list has type 0 and neither string set.
  EXPECT_FALSE(list->fileNameOrUrl || list->jsonPathToList);
  list->type = 2;
  list->fileNameOrUrl = "https://example.invalid/items.json";
  list->jsonPathToList = "data.items";
  auto listBack = roundTrip(list);
  ASSERT_TRUE(listBack);
  EXPECT_EQ(listBack->type, 2);
  EXPECT_EQ(listBack->fileNameOrUrl, list->fileNameOrUrl);
  EXPECT_EQ(listBack->jsonPathToList, list->jsonPathToList);
}

TEST_F(ModelValuesTest, AppLinksPersistOnlyTheirIdentity) {
  auto links = TDModel::create<TDModelAppLinks>();
  links->lastShareLink = "https://share.example/abc";
  links->lastShareLinkValid = true;
  links->lastReleaseShortID = "r1";
  links->lastCodeStarlaneReleaseLink = "rel";
  links->lastCodeStarlaneSlugLink = "slug";
  links->lastCodeExportID = "e1";
  links->lastCodeExportLinkValid = true;
  // None of the link fields reach the dictionary, only the identity.
  rt::Value d = links->toDictionary();
  EXPECT_EQ(d, rt::Value::dictOf({{"model_version", 0.1}, {"model_class", "TDModelAppLinks"}, {"modelID", links->modelID.str()}}));
  auto back = roundTrip(links);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->modelID, links->modelID);
  // After decoding, every link string is absent and both flags are false.
  EXPECT_FALSE(back->lastShareLink || back->lastReleaseShortID || back->lastCodeStarlaneReleaseLink ||
               back->lastCodeStarlaneSlugLink || back->lastCodeExportID);
  EXPECT_FALSE(back->lastShareLinkValid || back->lastCodeExportLinkValid);
}

// ---- padding ----

TEST_F(ModelValuesTest, PaddingKeepsItsSidesAndVariableIDButNotTheInputMode) {
  auto padding = TDModel::create<TDModelViewPadding>();
  // A new padding has all four sides at zero and userInputs 0.
  EXPECT_EQ(padding->top + padding->right + padding->bottom + padding->left, 0.0f);
  EXPECT_EQ(padding->userInputs, 0);
  padding->top = 8;
  padding->right = 16;
  padding->bottom = 8;
  padding->left = 16;
  padding->userInputs = 2;
  padding->variableID = "cardPadding";
  rt::Value d = padding->toDictionary();
  EXPECT_EQ(d["variableID"], rt::Value("cardPadding"));
  // variableID is encoded, but userInputs is not, so decoding restores it to 0.
  EXPECT_FALSE(d.contains("userInputs"));
  auto back = roundTrip(padding);
  ASSERT_TRUE(back);
  EXPECT_EQ((std::array{back->top, back->right, back->bottom, back->left}), (std::array{8.0f, 16.0f, 8.0f, 16.0f}));
  EXPECT_EQ(back->userInputs, 0);
  EXPECT_EQ(back->variableID, "cardPadding");
  // Padding compares by ID, like the base.
  EXPECT_TRUE(back->isEqual(*padding));
  EXPECT_FALSE(TDModel::create<TDModelViewPadding>()->isEqual(*padding));
}

TEST_F(ModelValuesTest, AnimationExportSettingsIsAPlainRegisteredModel) {
  // Decoded purely by its registered name, with no fields of its own set.
  auto settings = TDModelDecoder::modelObjectFromDictionary(
      rt::Value::dictOf({{"model_class", "TPAnimationExportSettings"}, {"modelID", "tPAnimationExportSettings_1"}}));
  ASSERT_TRUE(std::dynamic_pointer_cast<TPAnimationExportSettings>(settings));
  EXPECT_EQ(settings->modelID, "tPAnimationExportSettings_1");
  // The settings are still a kind of the base model class.
  EXPECT_TRUE(settings->isKindOfClass(&TDModel::staticClass()));
}

}  // namespace
}  // namespace zelto

namespace zelto {
namespace {

TEST(ModelColorConversionTest, RoundTripsThroughDeviceColours) {
  auto tint = TDModelColor::navBarDefaultTintColor();
  // Converts to a device colour with the same component values.
  gfx::Color device = colorFromModelColor(*tint);
  EXPECT_EQ(device, (gfx::Color{0, 107.0f / 255.0f, 1, 1}));
  auto back = modelColor(device);
  // The colour made back from the device colour is a new object with its own ID but equal
  // components.
  EXPECT_TRUE(back->isEqual(*tint));
  EXPECT_NE(back->modelID, tint->modelID);
}

}  // namespace
}  // namespace zelto

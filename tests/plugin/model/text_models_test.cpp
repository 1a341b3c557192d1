// Labels, styled runs and text inputs: defaults, field lists, the naming
// that follows their text, and font names for macOS.
#include <gtest/gtest.h>

#include "plugin/model/decoder.h"
#include "plugin/model/label.h"
#include "plugin/model/span.h"
#include "plugin/model/text_view.h"

namespace zelto {
namespace {

using Names = std::vector<std::string>;

class TextModelsTest : public ::testing::Test {
 protected:
  // Installs the shared decoder as the mapping so the decoded helper can rebuild labels, text
  // inputs and spans.
  void SetUp() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }
};

// The names that follow the base class's list.
Names ownFields(const ModelClass& cls, const ModelClass& base) {
  // Assumes the base list is a prefix of the class's list, and returns everything that follows it.
  const Names& all = cls.fieldNames();
  return Names(all.begin() + static_cast<long>(base.fieldNames().size()), all.end());
}

// Decodes a dictionary and down-casts the result. The pointer is null when the class differs.
template <class T>
std::shared_ptr<T> decoded(const rt::Value& dictionary) {
  return std::dynamic_pointer_cast<T>(TDModelDecoder::modelObjectFromDictionary(dictionary));
}

TEST_F(TextModelsTest, NewLabelHasTheTextDefaultsAndItsSeventeenFields) {
  auto label = TDModel::create<TDModelLabel>();
  EXPECT_EQ(label->text(), "Text");
  EXPECT_EQ(label->font, "System");
  EXPECT_EQ(label->textSize, "12");
  EXPECT_TRUE(label->textColor->isEqual(*TDModelColor::blackColor()));
  EXPECT_EQ(label->lines, 0);
  EXPECT_EQ(label->linebreak, 0);
  EXPECT_EQ(label->alignment, 0);
  EXPECT_EQ(label->viewName, "Label");
  EXPECT_EQ(label->width, 100);
  EXPECT_EQ(label->height, 100);
  EXPECT_FALSE(label->spans);
  EXPECT_EQ(label->modelID.rfind("Label_", 0), 0u);
  // A label adds no state-affected fields of its own: its list equals a plain view's list.
  EXPECT_EQ(label->stateAffectedFields(), TDModel::create<TDModelView>()->stateAffectedFields());
  EXPECT_EQ(ownFields(TDModelLabel::modelClass(), TDModelView::modelClass()),
            (Names{"text", "font", "textSize", "textColor", "lines", "linebreak", "alignment", "kern", "lineHeight",
                   "pSpacing", "isMinWidth", "isAutoWidth", "hasUnderline", "hasBullets", "hasNumbers", "hasStrike",
                   "spans"}));
}

TEST_F(TextModelsTest, LabelTextMapsLineSeparatorsAndNamesADefaultNamedLabel) {
  struct Case {
    std::string viewName;
    bool userChangedViewName;
    std::optional<std::string> text;
    std::optional<std::string> stored;
    std::string named;
  };
  // setText stores each U+2028 as "\n". Only the name "View" follows the text: non-empty text
  // gives "Label: " plus the text as given, separators kept, unless the user renamed the label.
  // Empty or absent text resets "View" to "Label" even after a user rename. The names "Label" and
  // "" are never changed.
  const Case cases[] = {
      {"View", false, "one\u2028two\u2028", "one\ntwo\n", "Label: one\u2028two\u2028"},
      {"Label", false, "Hello", "Hello", "Label"},
      {"", false, "Hello", "Hello", ""},
      {"View", false, "", "", "Label"},
      {"View", false, std::nullopt, std::nullopt, "Label"},
      {"View", true, "Hello", "Hello", "View"},
      {"View", true, "", "", "Label"},
  };
  for (const auto& c : cases) {
    auto label = TDModel::create<TDModelLabel>();
    label->viewName = c.viewName;
    label->userChangedViewName = c.userChangedViewName;
    label->setText(c.text);
    EXPECT_EQ(label->text(), c.stored) << c.text.value_or("(absent)");
    EXPECT_EQ(label->viewName, c.named) << c.text.value_or("(absent)");
  }
}

TEST_F(TextModelsTest, DecodedLabelKeepsItsStoredNameUnlessItIsView) {
  // Decoding keeps a stored name such as "Title". A stored "View" is replaced, using the decoded
  // text: "View" with text "Hi" becomes "Label: Hi".
  for (const auto& [stored, named] : {std::pair{"Title", "Title"}, {"View", "Label: Hi"}}) {
    rt::Value d = TDModel::create<TDModelLabel>()->toDictionary();
    d.set("viewName", stored);
    d.set("text", "Hi");
    auto label = decoded<TDModelLabel>(d);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->viewName, named);
    EXPECT_EQ(label->text(), "Hi");
  }
}

TEST_F(TextModelsTest, NewTextInputIsAWhiteLeftAlignedField) {
  auto input = TDModel::create<TDModelTextView>();
  EXPECT_EQ(input->width, 150);
  EXPECT_EQ(input->height, 30);
  EXPECT_TRUE(input->color->isEqual(*TDModelColor::whiteColor()));
  EXPECT_EQ(input->alignment, 2);
  EXPECT_TRUE(input->nativeBackground);
  EXPECT_EQ(input->placeHolder, "");
  EXPECT_FALSE(input->phColor);
  EXPECT_EQ(input->text(), "");
  EXPECT_EQ(input->font, "System");
  EXPECT_EQ(input->textSize, "12");
  EXPECT_TRUE(input->textColor->isEqual(*TDModelColor::blackColor()));
  EXPECT_EQ(input->viewName, "Text");
  EXPECT_EQ(input->modelID.rfind("Text_", 0), 0u);
  // A text input has no "lines" field, but it adds the keyboard fields, the password flag, the
  // background flag and the placeholder fields.
  EXPECT_EQ(ownFields(TDModelTextView::modelClass(), TDModelView::modelClass()),
            (Names{"text", "font", "textSize", "textColor", "linebreak", "alignment", "kern", "lineHeight", "pSpacing",
                   "keyboardType", "keyboardAppearance", "keyboardReturnType", "isPassword", "nativeBackground",
                   "placeHolder", "phColor"}));
  // The empty default placeholder is still a value, not null. The class has no "lines" field to
  // look up.
  EXPECT_FALSE(input->valueForKey("placeHolder").isNull());
  EXPECT_FALSE(TDModelTextView::modelClass().field("lines"));
}

TEST_F(TextModelsTest, TextInputIsNamedAfterItsTextWhateverItsName) {
  struct Case {
    std::string viewName;
    bool userChangedViewName;
    std::string text;
    std::string named;
  };
  // Unlike a label, a text input that the user has not renamed is named "Text: <text>" whatever
  // name it had before. A user rename is kept only while the text is non-empty. Empty text always
  // gives "Text".
  const Case cases[] = {
      {"Email", false, "you@there", "Text: you@there"},
      {"Email", true, "you@there", "Email"},
      {"Email", true, "", "Text"},
      {"Email", false, "", "Text"},
  };
  for (const auto& c : cases) {
    auto input = TDModel::create<TDModelTextView>();
    input->viewName = c.viewName;
    input->userChangedViewName = c.userChangedViewName;
    input->setText(c.text);
    EXPECT_EQ(input->text(), c.text);
    EXPECT_EQ(input->viewName, c.named) << c.text;
    // Decoding reaches the same name: the name comes before the text.
    auto back = decoded<TDModelTextView>(input->toDictionary());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->viewName, c.named) << c.text;
  }
}

TEST_F(TextModelsTest, FontNamesForMacOS) {
  // A leading dot is removed, and "." alone gives "". A bare "SFUIText" gets "-Regular". "System"
  // maps to "SF UI Text". Other names, the empty string and an absent name pass through unchanged.
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {".SFUIText", "SFUIText"},
      {".SFNSDisplay-Bold", "SFNSDisplay-Bold"},
      {".", ""},
      {"SFUIText", "SFUIText-Regular"},
      {"System", "SF UI Text"},
      {"Helvetica-Bold", "Helvetica-Bold"},
      {"", ""},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(TDModelLabel::fixFontNameForMacOS(name), expected) << name.value_or("(absent)");
}

TEST_F(TextModelsTest, NewSpanHasNothingSet) {
  auto span = TDModel::create<TDModelSpan>();
  EXPECT_EQ(span->modelID.rfind("span_", 0), 0u);
  // A span is not a view, so its twelve names follow the base model list, starting with
  // isEqualToParent.
  EXPECT_EQ(ownFields(TDModelSpan::modelClass(), TDModel::modelClass()),
            (Names{"isEqualToParent", "text", "font", "textSize", "textColor", "linebreak", "alignment", "kern",
                   "lineHeight", "pSpacing", "hasUnderline", "hasStrike"}));
  // Unset optional fields (text, font, textSize, textColor) are left out of the dictionary. Only
  // the class header, the ID and the fields with values appear.
  EXPECT_EQ(span->toDictionary(), rt::Value::dictOf({{"model_version", 0.1},
                                                     {"model_class", "TDModelSpan"},
                                                     {"modelID", span->modelID.str()},
                                                     {"isEqualToParent", false},
                                                     {"linebreak", 0},
                                                     {"alignment", 0},
                                                     {"kern", 0},
                                                     {"lineHeight", 0},
                                                     {"pSpacing", 0},
                                                     {"hasUnderline", false},
                                                     {"hasStrike", false}}));
}

TEST_F(TextModelsTest, StylingThroughTheSharedPropertiesReachesEachClassFields) {
  // All three classes share the text-property base, so one cast reaches their fields. textSize
  // stays the string "17.50", and the float kern 1.5 is written as 1.5.
  std::vector<ModelPtr> models = {TDModel::create<TDModelLabel>(), TDModel::create<TDModelTextView>(),
                                  TDModel::create<TDModelSpan>()};
  for (const auto& model : models) {
    auto& styled = dynamic_cast<TDModelWithTextProperties&>(*model);
    styled.font = "Avenir-Heavy";
    styled.textSize = "17.50";
    styled.textColor = TDModelColor::colorWithRed(1, 0, 0, 1);
    styled.kern = 1.5f;
    styled.pSpacing = 4;
    rt::Value d = model->toDictionary();
    EXPECT_EQ(d["font"], rt::Value("Avenir-Heavy")) << model->model().name();
    EXPECT_EQ(d["textSize"], rt::Value("17.50"));
    EXPECT_EQ(d["kern"], rt::Value(1.5));
    EXPECT_EQ(d["pSpacing"], rt::Value(4));
    EXPECT_EQ(d["textColor"]["red"], rt::Value(1));
  }
}

TEST_F(TextModelsTest, LabelSpansTravelWithTheirStyleAndParentFlag) {
  auto label = TDModel::create<TDModelLabel>();
  auto bold = TDModel::create<TDModelSpan>();
  bold->setText("Big\u2028");  // a run keeps its text as given
  bold->font = "Avenir-Heavy";
  bold->hasUnderline = true;
  auto plain = TDModel::create<TDModelSpan>();
  plain->setText("small");
  plain->isEqualToParent = true;
  // Spans are stored as an optional list. The decoded label must hold the same two runs in the
  // same order.
  label->spans = std::vector{bold, plain};

  auto back = decoded<TDModelLabel>(label->toDictionary());
  ASSERT_TRUE(back && back->spans);
  ASSERT_EQ(back->spans->size(), 2u);
  EXPECT_EQ((*back->spans)[0]->text(), "Big\u2028");
  EXPECT_EQ((*back->spans)[0]->font, "Avenir-Heavy");
  EXPECT_TRUE((*back->spans)[0]->hasUnderline);
  EXPECT_TRUE((*back->spans)[1]->isEqualToParent);
  // A font that was never set on the plain run decodes as absent, not as an empty string.
  EXPECT_FALSE((*back->spans)[1]->font);
  // A second encoding matches the first, so no field was lost or changed in the round trip.
  EXPECT_EQ(back->toDictionary(), label->toDictionary());
}

}  // namespace
}  // namespace zelto

#include <gtest/gtest.h>

#include <memory>

#include "platform/appkit/text_view.h"

namespace {

using appkit::NSTextView;

TEST(TextViewQuotes, TypedQuotesCurlOnlyWhenSubstitutionIsOn) {
  struct Case {
    bool substitution;
    const char* typed;
    const char* shown;
  } cases[] = {
      {false, "say \"hi\" it's", "say \"hi\" it's"},
      {true, "say \"hi\" it's", "say \u201Chi\u201D it\u2019s"},
      {true, "('x')", "(\u2018x\u2019)"},
  };
  for (const auto& c : cases) {
    auto view = std::make_shared<NSTextView>();
    view->setAutomaticQuoteSubstitutionEnabled(c.substitution);
    view->insertText(c.typed);
    EXPECT_EQ(view->string(), c.shown) << c.typed;
  }
}

TEST(TextViewQuotes, SetTextIsNeverSubstituted) {
  auto view = std::make_shared<NSTextView>();
  view->setAutomaticQuoteSubstitutionEnabled(true);
  view->setString("\"as stored\"");
  EXPECT_EQ(view->string(), "\"as stored\"");
}

}  // namespace

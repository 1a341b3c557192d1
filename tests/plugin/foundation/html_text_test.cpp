/*
 * Tests stringFromHTML, which turns a small HTML subset into an attributed string that is centred
 * and set in a given font, or in the system font when none is given. spans() cuts the result into
 * runs of text with their attributes, and centred() builds the base attributes that every expected
 * run starts from. The cases cover entity decoding, whitespace collapsing, paragraphs and line
 * breaks, unknown tags and comments, and inline styles, links and underlines.
 */
#include "plugin/foundation/html_text.h"

#include <gtest/gtest.h>

namespace {

using appkit::NSFont;
using appkit::NSTextAlignment;
using appkit::TextAttributes;

// One run of the result: its text and the attributes shared across it.
struct Span {
  std::string text;
  TextAttributes attributes;
};

// Each run's location and length are offsets into string(), taken here with substr.
std::vector<Span> spans(const appkit::NSAttributedString& s) {
  std::vector<Span> out;
  for (const auto& run : s.runs()) out.push_back({s.string().substr(run.location, run.length), run.attributes});
  return out;
}

// The attributes every run carries: the font plus centre alignment, with all style flags at their
// defaults.
TextAttributes centred(NSFont font) {
  TextAttributes a;
  a.font = std::move(font);
  a.alignment = NSTextAlignment::Center;
  return a;
}

TEST(StringFromHTMLTest, WrapsInTheFontAndCentresEverything) {
  // <b> and <i> set the bold and italic flags on top of the base attributes. Text with the same
  // attributes forms one run, which gives four runs.
  auto text = zelto::stringFromHTML("Hello <b>bold</b> and <i>slanted</i>", NSFont{"Helvetica Neue", 14.7});
  ASSERT_TRUE(text);
  EXPECT_EQ(text->string(), "Hello bold and slanted");
  TextAttributes plain = centred({"Helvetica Neue", 14});  // the size in whole pixels
  TextAttributes bold = plain;
  bold.bold = true;
  TextAttributes italic = plain;
  italic.italic = true;
  auto got = spans(*text);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].text, "Hello ");
  EXPECT_EQ(got[0].attributes, plain);
  EXPECT_EQ(got[1].text, "bold");
  EXPECT_EQ(got[1].attributes, bold);
  EXPECT_EQ(got[2].text, " and ");
  EXPECT_EQ(got[2].attributes, plain);
  EXPECT_EQ(got[3].text, "slanted");
  EXPECT_EQ(got[3].attributes, italic);
}

TEST(StringFromHTMLTest, WithoutAFontUsesTheSystemFont) {
  auto text = zelto::stringFromHTML("Sent!", std::nullopt);
  ASSERT_EQ(text->runs().size(), 1u);
  EXPECT_EQ(text->runs()[0].attributes, centred(NSFont::systemFont()));
  // Empty HTML yields a string with no runs at all.
  EXPECT_EQ(zelto::stringFromHTML("", std::nullopt)->runs().size(), 0u);
}

TEST(StringFromHTMLTest, ReadsTheHTMLSubset) {
  struct Case {
    const char* html;
    const char* text;
  };
  // Whitespace runs collapse to a single space and the ends are trimmed. <p> and <br> become
  // newlines, with the spaces around them dropped. Unknown entities and a bare & are kept as
  // written. Comments are removed, and unknown tags are removed while their text is kept.
  const Case cases[] = {
      {"a &amp; b &lt;c&gt; &quot;d&quot; &#39;e&apos; &#x41;&#66;&nbsp;f &bogus; & g", "a & b <c> \"d\" 'e' AB\u00a0f &bogus; & g"},
      {"  one\n   two  ", "one two"},
      {"<p>first\n line</p><p>second<br>third</p>", "first line\nsecond\nthird\n"},
      {"before<p>para</p>after", "before\npara\nafter"},
      {"line <br/> next", "line\nnext"},
      {"<!-- note --><unknown x=1>kept</unknown> a < b", "kept a < b"},
  };
  for (const Case& k : cases) EXPECT_EQ(zelto::stringFromHTML(k.html, std::nullopt)->string(), k.text) << k.html;
}

TEST(StringFromHTMLTest, InnerStylesLinksAndUnderlines) {
  // The &amp; inside href is decoded in the link. The span takes the first font family with its
  // quotes decoded, size 20 from 20pt, and an underline. The nested <em> adds italic on top of
  // those.
  auto text = zelto::stringFromHTML(
      "<a href=\"https://example.test/?a=1&amp;b=2\">link</a><u>under</u>"
      "<span style=\"font-family: &quot;Courier&quot;, monospace; font-size: 20pt; text-decoration: underline\">"
      "code<em>!</em></span>",
      NSFont{"Avenir", 12});
  auto got = spans(*text);
  ASSERT_EQ(got.size(), 4u);
  TextAttributes link = centred({"Avenir", 12});
  link.link = "https://example.test/?a=1&b=2";
  EXPECT_EQ(got[0].text, "link");
  EXPECT_EQ(got[0].attributes, link);
  TextAttributes under = centred({"Avenir", 12});
  under.underline = true;
  EXPECT_EQ(got[1].text, "under");
  EXPECT_EQ(got[1].attributes, under);
  TextAttributes code = centred({"Courier", 20});
  code.underline = true;
  EXPECT_EQ(got[2].text, "code");
  EXPECT_EQ(got[2].attributes, code);
  // The "!" run inherits every span attribute and adds italic.
  code.italic = true;
  EXPECT_EQ(got[3].text, "!");
  EXPECT_EQ(got[3].attributes, code);
}

}  // namespace

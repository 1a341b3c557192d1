#pragma once
// Attributed text, minimal: UTF-8 text with runs of attributes (font,
// bold, italic, underline, link, paragraph alignment), and an importer for
// the small HTML subset that the plug-in's texts use.
//
// Contract: the runs cover the text in order without gaps or overlaps,
// neighbouring runs differ, and an empty text has no runs. Locations and
// lengths count bytes of the UTF-8 text.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/runtime/object.h"

namespace appkit {

enum class NSTextAlignment { Left, Right, Center, Justified, Natural };

// A font as the text attributes carry it: family name, point size and
// weight (system fonts carry their weight here; named fonts in their name,
// as "HelveticaNeue-Bold").
struct NSFont {
  enum class Weight { Regular, Light, Medium, Semibold, Bold };
  std::string fontName;
  double pointSize = 13;
  Weight weight = Weight::Regular;

  // The system font at the default size.
  static NSFont systemFont() { return {"System", 13}; }
  static NSFont systemFontOfSize(double size, Weight weight = Weight::Regular) { return {"System", size, weight}; }
  // The system font by a numeric weight on the host's scale (the
  // NSFontWeight values below): the nearest of the weights above.
  static NSFont systemFontOfSize(double size, double weight);
  static NSFont boldSystemFontOfSize(double size) { return {"System", size, Weight::Bold}; }
  static NSFont fontWithName(std::string name, double size) { return {std::move(name), size}; }
  // The weight to draw with: the declared one, else read from the name.
  Weight effectiveWeight() const;
  bool operator==(const NSFont&) const = default;
};

// Numeric font weights: -1 thinnest, 0 regular, 1 heaviest.
inline constexpr double NSFontWeightLight = -0.4;
inline constexpr double NSFontWeightRegular = 0;
inline constexpr double NSFontWeightMedium = 0.23;
inline constexpr double NSFontWeightSemibold = 0.3;
inline constexpr double NSFontWeightBold = 0.4;

struct TextAttributes {
  NSFont font = NSFont::systemFont();
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::string link;  // empty: no link
  NSTextAlignment alignment = NSTextAlignment::Natural;
  std::optional<gfx::Color> foregroundColor;  // none: the view's text colour
  std::optional<gfx::Color> backgroundColor;
  double kern = 0;  // extra letter spacing in points
  bool truncatesTail = false;
  // Paragraph style: line heights bound each line (0: free), spacing
  // follows each paragraph.
  double minimumLineHeight = 0;
  double maximumLineHeight = 0;
  double paragraphSpacing = 0;
  bool operator==(const TextAttributes&) const = default;
};

struct AttributeRun {
  std::size_t location = 0;
  std::size_t length = 0;
  TextAttributes attributes;
};

class NSAttributedString : public rt::Object {
  RT_CLASS(NSAttributedString)
 public:
  NSAttributedString() = default;
  explicit NSAttributedString(std::string text, TextAttributes attributes = {});

  const std::string& string() const { return text_; }
  std::size_t length() const { return text_.size(); }
  const std::vector<AttributeRun>& runs() const { return runs_; }
  // The attributes of the byte at `index`; defaults past the end.
  TextAttributes attributesAtIndex(std::size_t index) const;

 protected:
  std::string text_;
  std::vector<AttributeRun> runs_;
};

class NSMutableAttributedString : public NSAttributedString {
  RT_CLASS(NSMutableAttributedString)
 public:
  using NSAttributedString::NSAttributedString;

  // Reads HTML: text with its whitespace collapsed as a browser does; span
  // (style font-family, font-size in px or pt, text-decoration), b, strong,
  // i, em, u, a href, br and p; a style attribute counts on any element,
  // other elements keep their content. Entities: &amp; &lt; &gt; &quot;
  // &#39; &apos; &nbsp; and numeric ones; an unknown one stays as written.
  // Text outside any font takes the system font.
  static std::shared_ptr<NSMutableAttributedString> fromHTML(std::string_view html);

  void append(std::string_view text, const TextAttributes& attributes);
  // The paragraph alignment of the whole text.
  void setAlignment(NSTextAlignment alignment);
  // Changes the attributes of the bytes [location, location + length)
  // (clamped to the text); runs split and merge as needed.
  void applyAttributes(std::size_t location, std::size_t length, const std::function<void(TextAttributes&)>& change);
};

}  // namespace appkit

/*
 * Keeps UTF-8 text with byte runs of attributes and edits them so runs stay ordered, gapless and
 * unequal to their neighbours. append extends or adds a run at the end, and applyAttributes
 * rebuilds every run by splitting it around the changed range and merging equal neighbours. Fonts
 * map a numeric weight to the nearest named step and can read a weight from a font name. The HTML
 * importer is a single forward scan: text and tags alternate, open elements sit on a stack whose
 * top gives the attributes for new text, and collapsed whitespace waits as one pending blank.
 */
#include "platform/appkit/attributed_string.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace appkit {

RT_DEFINE_CLASS(NSAttributedString, rt::Object, "string", "length", "attributesAtIndex:effectiveRange:")
RT_DEFINE_CLASS(NSMutableAttributedString, NSAttributedString, "appendAttributedString:",
                "addAttribute:value:range:")

NSAttributedString::NSAttributedString(std::string text, TextAttributes attributes) : text_(std::move(text)) {
  // An empty text gets no run, keeping the rule that empty text has none.
  if (!text_.empty()) runs_.push_back({0, text_.size(), std::move(attributes)});
}

TextAttributes NSAttributedString::attributesAtIndex(std::size_t index) const {
  // Linear scan for the first run ending past the index; an index at or past the end finds none
  // and answers defaults.
  for (const AttributeRun& run : runs_)
    if (index < run.location + run.length) return run.attributes;
  return {};
}

void NSMutableAttributedString::append(std::string_view text, const TextAttributes& attributes) {
  // Skipping empty text avoids a zero-length run.
  if (text.empty()) return;
  // Merging with an equal last run keeps neighbouring runs different.
  if (!runs_.empty() && runs_.back().attributes == attributes)
    runs_.back().length += text.size();
  else
    runs_.push_back({text_.size(), text.size(), attributes});
  text_ += text;
}

void NSMutableAttributedString::setAlignment(NSTextAlignment alignment) {
  applyAttributes(0, text_.size(), [&](TextAttributes& a) { a.alignment = alignment; });
}

void NSMutableAttributedString::applyAttributes(std::size_t location, std::size_t length,
                                                const std::function<void(TextAttributes&)>& change) {
  // Clamping length first keeps location + length from overflowing. Example: 10 bytes, location 4,
  // length 100 gives end 10; location 20 gives end 10 and location 10, an empty range.
  std::size_t end = std::min(text_.size(), location + std::min(length, text_.size()));
  location = std::min(location, end);
  std::vector<AttributeRun> runs;
  // Drops empty pieces and merges equal neighbours, so a change that leaves attributes as they
  // were rejoins the pieces.
  auto push = [&](AttributeRun run) {
    if (run.length == 0) return;
    if (!runs.empty() && runs.back().attributes == run.attributes)
      runs.back().length += run.length;
    else
      runs.push_back(std::move(run));
  };
  for (const AttributeRun& run : runs_) {
    std::size_t a = run.location, b = run.location + run.length;
    // Each run splits into before, inside and after the range. Example: run [0,10) with range
    // [3,6) yields [0,3), [3,6) changed, and [6,10); a run outside the range keeps one non-empty
    // piece.
    std::size_t from = std::clamp(location, a, b), to = std::clamp(end, a, b);
    push({a, from - a, run.attributes});
    AttributeRun changed{from, to - from, run.attributes};
    // change runs only on a non-empty overlap, so runs outside the range are never passed to it.
    if (changed.length) change(changed.attributes);
    push(changed);
    push({to, b - to, run.attributes});
  }
  runs_ = std::move(runs);
}

NSFont NSFont::systemFontOfSize(double size, double weight) {
  struct Step {
    double value;
    Weight weight;
  };
  static constexpr Step kSteps[] = {{NSFontWeightLight, Weight::Light},
                                    {NSFontWeightRegular, Weight::Regular},
                                    {NSFontWeightMedium, Weight::Medium},
                                    {NSFontWeightSemibold, Weight::Semibold},
                                    {NSFontWeightBold, Weight::Bold}};
  // Starts from Regular and replaces only on a strictly smaller distance. Example: 0.25 is 0.02
  // from Medium and 0.05 from Semibold, so Medium wins; 1 lands on Bold.
  const Step* nearest = &kSteps[1];
  for (const Step& step : kSteps)
    if (std::abs(step.value - weight) < std::abs(nearest->value - weight)) nearest = &step;
  return systemFontOfSize(size, nearest->weight);
}

NSFont::Weight NSFont::effectiveWeight() const {
  // A declared weight wins; only Regular falls back to reading the name.
  if (weight != Weight::Regular) return weight;
  auto has = [&](const char* part) { return fontName.find(part) != std::string::npos; };
  // Checked before Bold because "SemiBold" also contains "Bold". Example: "HelveticaNeue-Bold"
  // gives Bold.
  if (has("Semibold") || has("SemiBold")) return Weight::Semibold;
  if (has("Bold") || has("Heavy") || has("Black")) return Weight::Bold;
  if (has("Medium")) return Weight::Medium;
  if (has("Light") || has("Thin")) return Weight::Light;
  return Weight::Regular;
}

// ---- HTML ----

namespace {

bool isHTMLSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && isHTMLSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isHTMLSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Encodes one code point as UTF-8, replacing zero, surrogates and values beyond the Unicode range
// with U+FFFD. Example: 0xE9 gives two bytes, 0xC3 then 0xA9.
std::string utf8(char32_t c) {
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The entity at the start of `text` ("&...;"): its text and its length in
// the source, or nothing when it is not one we know.
std::optional<std::pair<std::string, std::size_t>> entityAt(std::string_view text) {
  // The caller has checked that text starts with '&'; the ';' must lie within the first ten bytes.
  std::size_t semicolon = text.find(';');
  if (semicolon == std::string_view::npos || semicolon > 10) return std::nullopt;
  std::string_view name = text.substr(1, semicolon - 1);
  std::size_t length = semicolon + 1;
  static const std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
  for (const auto& [entity, value] : kNamed)
    if (name == entity) return std::pair{std::string(value), length};
  // Numeric form: "#" then decimal digits, or "#x"/"#X" then hex digits. Example: "&#x41;" and
  // "&#65;" both give code 0x41.
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  bool hex = name[1] == 'x' || name[1] == 'X';
  std::string_view digits = name.substr(hex ? 2 : 1);
  std::uint32_t code = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
  // Empty digits, digits that overflow 32 bits, or trailing non-digits reject the entity, so
  // "&#x;" and "&#12a;" stay as written.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return std::pair{utf8(code), length};
}

// Used for attribute values; an unknown entity keeps its '&' as a literal byte.
std::string decodeEntities(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      if (auto entity = entityAt(text.substr(i))) {
        out += entity->first;
        i += entity->second;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// The style declarations that the importer understands, applied to `attrs`.
void applyStyle(std::string_view style, TextAttributes& attrs) {
  while (!style.empty()) {
    // A declaration without a trailing ';' runs to the end of the style.
    std::size_t end = std::min(style.find(';'), style.size());
    std::string_view declaration = style.substr(0, end);
    style.remove_prefix(std::min(end + 1, style.size()));
    std::size_t colon = declaration.find(':');
    // Declarations without a colon are ignored.
    if (colon == std::string_view::npos) continue;
    std::string property = lower(trim(declaration.substr(0, colon)));
    std::string_view value = trim(declaration.substr(colon + 1));
    if (property == "font-family") {
      // Only the first family of a comma list counts, with one pair of matching quotes stripped.
      std::string_view family = trim(value.substr(0, value.find(',')));
      if (family.size() >= 2 && (family.front() == '\'' || family.front() == '"') && family.back() == family.front())
        family = family.substr(1, family.size() - 2);
      if (!family.empty()) attrs.font.fontName = std::string(family);
    } else if (property == "font-size") {
      std::string text(value);
      char* unit = nullptr;
      // Example: "12px" and "12" set 12; "1.2em" or a size of zero is ignored.
      double size = std::strtod(text.c_str(), &unit);
      std::string suffix = lower(trim(unit));
      if (size > 0 && (suffix.empty() || suffix == "px" || suffix == "pt")) attrs.font.pointSize = size;
    } else if (property == "text-decoration") {
      // Any value containing "underline" turns it on; only exactly "none" turns it off, and other
      // values leave it as it was.
      std::string decoration = lower(value);
      if (decoration.find("underline") != std::string::npos)
        attrs.underline = true;
      else if (decoration == "none")
        attrs.underline = false;
    }
  }
}

class HTMLImporter {
 public:
  // The bottom element has an empty name and default attributes; close never removes it, so the
  // stack is never empty.
  explicit HTMLImporter(std::string_view html) : html_(html) { stack_.push_back({"", TextAttributes{}}); }

  std::shared_ptr<NSMutableAttributedString> run() {
    while (pos_ < html_.size()) {
      // A '<' that starts no tag is read as text.
      if (html_[pos_] == '<' && startsTag())
        readTag();
      else
        readText();
    }
    return result_;
  }

 private:
  struct Element {
    std::string name;
    TextAttributes attributes;
  };

  bool startsTag() const {
    if (pos_ + 1 >= html_.size()) return false;
    char next = html_[pos_ + 1];
    return std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!' || next == '?';
  }

  // Text up to the next tag. Runs of whitespace become one blank, in the
  // attributes where the run began, written only once more text follows on
  // the same line.
  void readText() {
    // Searching from pos_ + 1 consumes a '<' that starts no tag as text.
    std::size_t end = html_.find('<', pos_ + 1);
    if (end == std::string_view::npos) end = html_.size();
    std::string_view raw = html_.substr(pos_, end - pos_);
    pos_ = end;
    const TextAttributes& attributes = stack_.back().attributes;
    for (std::size_t i = 0; i < raw.size();) {
      if (isHTMLSpace(raw[i])) {
        // Only the first blank of a run is recorded, with the attributes current there, and none
        // at a line start.
        if (!pendingSpace_ && !atLineStart()) pendingSpace_ = attributes;
        ++i;
        continue;
      }
      // The pending blank persists across tags and is written only before the next visible byte.
      if (pendingSpace_) result_->append(" ", *pendingSpace_);
      pendingSpace_.reset();
      std::optional<std::pair<std::string, std::size_t>> entity;
      if (raw[i] == '&') entity = entityAt(raw.substr(i));
      if (entity) {
        result_->append(entity->first, attributes);
        i += entity->second;
      } else {
        result_->append(raw.substr(i++, 1), attributes);
      }
    }
  }

  bool atLineStart() const { return result_->string().empty() || result_->string().back() == '\n'; }

  void lineBreak() {
    // A line break drops any pending blank, so no blank ends a line.
    pendingSpace_.reset();
    result_->append("\n", stack_.back().attributes);
  }

  void readTag() {
    ++pos_;  // '<'
    // An unterminated comment swallows the rest of the input.
    if (html_.substr(pos_, 3) == "!--") {
      std::size_t end = html_.find("-->", pos_ + 3);
      pos_ = end == std::string_view::npos ? html_.size() : end + 3;
      return;
    }
    // Declarations and processing instructions are skipped up to the next '>'.
    if (html_[pos_] == '!' || html_[pos_] == '?') {
      skipPast('>');
      return;
    }
    bool closing = html_[pos_] == '/';
    if (closing) ++pos_;
    std::string name = lower(readName());
    if (closing) {
      // A closing tag's attributes are skipped unread.
      skipPast('>');
      close(name);
      return;
    }
    // A new element starts from the attributes of the element around it.
    Element element{name, stack_.back().attributes};
    bool selfClosing = readAttributes(element);
    // br is never pushed; its attributes are read and then dropped.
    if (name == "br") {
      lineBreak();
      return;
    }
    // A paragraph starts on a fresh line unless the text already ends one.
    if (name == "p" && !atLineStart()) lineBreak();
    if (name == "b" || name == "strong") element.attributes.bold = true;
    if (name == "i" || name == "em") element.attributes.italic = true;
    if (name == "u") element.attributes.underline = true;
    // A self-closing element is not pushed, so its styles reach no text.
    if (!selfClosing) stack_.push_back(std::move(element));
  }

  void close(const std::string& name) {
    // Searches from the top down, leaving out the bottom element.
    auto open = std::find_if(stack_.rbegin(), stack_.rend() - 1, [&](const Element& e) { return e.name == name; });
    if (open == stack_.rend() - 1) return;  // nothing open by that name
    // Removes the matched element and everything opened inside it. Example: stack [root, b, i]
    // with "</b>" leaves [root].
    stack_.erase(std::next(open).base(), stack_.end());
    if (name == "p") lineBreak();
  }

  std::string_view readName() {
    std::size_t start = pos_;
    while (pos_ < html_.size() && !isHTMLSpace(html_[pos_]) && html_[pos_] != '>' && html_[pos_] != '/' &&
           html_[pos_] != '=')
      ++pos_;
    return html_.substr(start, pos_ - start);
  }

  void skipSpaces() {
    while (pos_ < html_.size() && isHTMLSpace(html_[pos_])) ++pos_;
  }

  void skipPast(char c) {
    std::size_t end = html_.find(c, pos_);
    pos_ = end == std::string_view::npos ? html_.size() : end + 1;
  }

  // Reads the attributes up to the end of the tag; answers whether the tag
  // closed itself ("/>").
  bool readAttributes(Element& element) {
    while (true) {
      skipSpaces();
      // Input ending inside a tag ends the tag.
      if (pos_ >= html_.size()) return false;
      if (html_[pos_] == '>') {
        ++pos_;
        return false;
      }
      // A '/' not followed by '>' is skipped.
      if (html_[pos_] == '/') {
        ++pos_;
        if (pos_ < html_.size() && html_[pos_] == '>') {
          ++pos_;
          return true;
        }
        continue;
      }
      // An attribute without '=' gets an empty value.
      std::string name = lower(readName());
      skipSpaces();
      std::string value;
      if (pos_ < html_.size() && html_[pos_] == '=') {
        ++pos_;
        skipSpaces();
        value = decodeEntities(readValue());
      }
      // style counts on every element; href only on a.
      if (name == "style") applyStyle(value, element.attributes);
      if (name == "href" && element.name == "a") element.attributes.link = value;
    }
  }

  std::string_view readValue() {
    // A quoted value runs to the matching quote, or to the end when none follows.
    if (pos_ < html_.size() && (html_[pos_] == '"' || html_[pos_] == '\'')) {
      char quote = html_[pos_++];
      std::size_t end = std::min(html_.find(quote, pos_), html_.size());
      std::string_view value = html_.substr(pos_, end - pos_);
      pos_ = std::min(end + 1, html_.size());
      return value;
    }
    // An unquoted value runs to a blank or '>'.
    std::size_t start = pos_;
    while (pos_ < html_.size() && !isHTMLSpace(html_[pos_]) && html_[pos_] != '>') ++pos_;
    return html_.substr(start, pos_ - start);
  }

  std::string_view html_;
  std::size_t pos_ = 0;
  std::vector<Element> stack_;
  std::optional<TextAttributes> pendingSpace_;
  std::shared_ptr<NSMutableAttributedString> result_ = std::make_shared<NSMutableAttributedString>();
};

}  // namespace

std::shared_ptr<NSMutableAttributedString> NSMutableAttributedString::fromHTML(std::string_view html) {
  return HTMLImporter(html).run();
}

}  // namespace appkit

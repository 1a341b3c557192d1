#include "plugin/foundation/string_utils.h"

#include <locale.h>
#include <wctype.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <regex>

#include "platform/foundation/digest.h"
#include "platform/foundation/uuid.h"

namespace zelto {
namespace {

bool isAsciiAlpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char32_t c) { return isAsciiAlpha(c) || isAsciiDigit(c); }
bool isAsciiBlank(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
template <class C>
C asciiLower(C c) {
  return c >= 'A' && c <= 'Z' ? static_cast<C>(c - 'A' + 'a') : c;
}
char32_t asciiUpper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Letter classes and case mappings of Unicode characters, from the C
// library's tables through a locale handle of our own: the process locale
// belongs to the host and is neither read nor changed. Without the UTF-8
// locale, characters outside ASCII count as letters without case, so a
// word that starts with one still has its other letters lower-cased.
class UnicodeCType {
 public:
  static const UnicodeCType& shared() {
    static const UnicodeCType ctype;
    return ctype;
  }
  bool isLetter(char32_t c) const {
    if (c < 0x80) return isAsciiAlpha(c);
    return !locale_ || iswalpha_l(static_cast<wint_t>(c), locale_);
  }
  // Blanks, tabs and line ends.
  bool isBlank(char32_t c) const {
    if (c < 0x80) return isAsciiBlank(c);
    return locale_ && iswspace_l(static_cast<wint_t>(c), locale_);
  }
  char32_t lower(char32_t c) const {
    if (c < 0x80 || !locale_) return asciiLower(c);
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale_));
  }
  char32_t upper(char32_t c) const {
    if (c < 0x80 || !locale_) return asciiUpper(c);
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale_));
  }

 private:
  UnicodeCType() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
  locale_t locale_;
};

// The characters of UTF-8 text; a byte that starts no well-formed sequence
// reads as one replacement character, which no name keeps.
std::u32string decodeUTF8(std::string_view text) {
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    std::size_t n = 1;
    for (; n < length && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80; ++n)
      c = (c << 6) | (static_cast<unsigned char>(text[i + n]) & 0x3F);
    bool wellFormed = length && n == length && c >= kShortest[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    out.push_back(wellFormed ? c : U'\uFFFD');
    i += n;
  }
  return out;
}

// The first letter of every word upper case, every other letter lower case;
// words are separated by blanks, tabs and line ends.
std::u32string capitalized(std::u32string text) {
  const UnicodeCType& ctype = UnicodeCType::shared();
  bool wordStart = true;
  for (char32_t& c : text) {
    if (ctype.isBlank(c)) {
      wordStart = true;
    } else if (ctype.isLetter(c)) {
      c = wordStart ? ctype.upper(c) : ctype.lower(c);
      wordStart = false;
    }
  }
  return text;
}

bool isPathSpecial(char c) { return c == '\\' || c == '.' || c == '[' || c == ']'; }

// Walks a data path. `joining_` is whether the next text joins the last
// component instead of starting one.
class PathParser {
 public:
  explicit PathParser(std::string_view path) : path_(path) {}

  rt::Value::Array parse() {
    // A leading backslash escapes into an empty first key.
    if (!atEnd() && path_[pos_] == '\\') {
      components_.emplace_back("");
    } else if (!readKey()) {
      return components_;
    }
    while (!atEnd() && readSpecials()) {
      if (!readKey()) break;
    }
    return components_;
  }

 private:
  bool atEnd() const { return pos_ >= path_.size(); }

  void addText(std::string_view text) {
    if (joining_)
      components_.back() = components_.back().string() + std::string(text);
    else
      components_.emplace_back(std::string(text));
  }

  // Skips special characters, then takes the run of ordinary ones; false at
  // the end of the path.
  bool readKey() {
    while (!atEnd() && isPathSpecial(path_[pos_])) ++pos_;
    std::size_t start = pos_;
    while (!atEnd() && !isPathSpecial(path_[pos_])) ++pos_;
    if (pos_ == start) return false;
    addText(path_.substr(start, pos_ - start));
    return true;
  }

  // Handles special characters up to the next ordinary one; false when the
  // parse ends (the path is used up, or a bracket or backslash leads
  // nowhere).
  bool readSpecials() {
    joining_ = true;
    while (!atEnd()) {
      switch (path_[pos_]) {
        case '.':
          ++pos_;
          joining_ = false;
          break;
        case '[': {
          ++pos_;
          while (!atEnd() && isPathSpecial(path_[pos_])) ++pos_;
          std::optional<std::int64_t> index = readInteger();
          if (!index) return false;
          components_.emplace_back(*index);
          joining_ = false;
          break;
        }
        case ']':
          ++pos_;
          break;
        case '\\':
          if (pos_ + 1 >= path_.size()) return false;
          addText(path_.substr(pos_ + 1, 1));
          pos_ += 2;
          joining_ = true;
          break;
        default:
          return true;
      }
    }
    return false;
  }

  // A decimal integer with an optional sign.
  std::optional<std::int64_t> readInteger() {
    bool negative = !atEnd() && path_[pos_] == '-';
    if (!atEnd() && (path_[pos_] == '-' || path_[pos_] == '+')) ++pos_;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(path_.data() + pos_, path_.data() + path_.size(), magnitude);
    if (ec != std::errc() || magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    pos_ = static_cast<std::size_t>(end - path_.data());
    auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
  }

  std::string_view path_;
  std::size_t pos_ = 0;
  bool joining_ = false;
  rt::Value::Array components_;
};

}  // namespace

std::string md5(std::string_view text) { return ns::md5Hex(text); }
std::string md5(const rt::Value::Bytes& data) { return ns::md5Hex(data); }

std::string asciiLowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::size_t at = text.find(from);
  if (at == std::string::npos) return;
  // Built anew rather than replaced in place: linear however many matches.
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (; at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start);
    out.append(to);
    start = at + from.size();
  }
  out.append(text, start, std::string::npos);
  text = std::move(out);
}

std::string straightenedQuotes(std::string text, CurlyQuotes which) {
  if (which == CurlyQuotes::DoubleAndSingle) {
    replaceAll(text, "\u2018", "'");
    replaceAll(text, "\u2019", "'");
  }
  replaceAll(text, "\u201C", "\"");
  replaceAll(text, "\u201D", "\"");
  return text;
}

std::optional<std::string> stringOrNone(const rt::Value& value) {
  if (value.isString()) return value.string();
  return std::nullopt;
}

bool valueIsTrue(const rt::Value& value) { return (value.isBool() || value.isNumber()) && value.boolValue(); }

double numberOrZero(const rt::Value& value) { return value.isNumber() ? value.doubleValue() : 0; }

std::string pathFileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string uuidString() { return ns::uuidString(); }

std::string toLegalVarName(std::string_view text) {
  // Cased by character, not by byte: a word that starts with a letter
  // outside ASCII has its other letters lower-cased like any word, and the
  // first character's lower case can itself be an ASCII letter.
  std::u32string name = decodeUTF8(text);
  if (name.find(U' ') != std::u32string::npos) {
    name = capitalized(std::move(name));
    std::erase(name, U' ');
  }
  if (name.empty()) return {};
  name[0] = UnicodeCType::shared().lower(name[0]);
  std::string legal;
  for (char32_t c : name)
    if (isAsciiAlnum(c)) legal += static_cast<char>(c);
  if (!legal.empty() && isAsciiDigit(legal[0])) legal.insert(0, "a");
  return legal;
}

bool isValidEmail(const std::string& text) {
  static const std::regex pattern("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,16}");
  return std::regex_match(text, pattern);
}

rt::Value::Array jsonPathComponents(std::string_view path) { return PathParser(path).parse(); }

// UTF-8 rather than ASCII: every text with a character outside ASCII would
// otherwise share the digest of the empty text, and so one cache key.
std::string tnSha256(std::string_view text) {
  return ns::base64Encode(ns::sha256(rt::Value::Bytes(text.begin(), text.end())));
}

}  // namespace zelto

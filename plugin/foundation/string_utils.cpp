#include "plugin/foundation/string_utils.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <regex>

#include "platform/foundation/digest.h"
#include "platform/foundation/uuid.h"

namespace zelto {
namespace {

bool isAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The first letter of every word upper case, every other letter lower case;
// words are separated by blanks, tabs and line ends.
std::string capitalized(std::string_view text) {
  std::string out(text);
  bool wordStart = true;
  for (char& c : out) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      wordStart = true;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      c = wordStart ? asciiUpper(c) : asciiLower(c);
      wordStart = false;
    }
  }
  return out;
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

std::string uuidString() { return ns::uuidString(); }

std::string toLegalVarName(std::string_view text) {
  std::string name(text);
  if (name.find(' ') != std::string::npos) {
    name = capitalized(name);
    std::erase(name, ' ');
  }
  if (name.empty()) return name;
  name[0] = asciiLower(name[0]);
  std::erase_if(name, [](char c) { return !isAsciiAlnum(c); });
  if (!name.empty() && isAsciiDigit(name[0])) name.insert(0, "a");
  return name;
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

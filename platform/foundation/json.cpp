#include "platform/foundation/json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/runtime/object.h"

namespace ns {
namespace {

using nlohmann::json;

// Builds Values straight from the parser's events: no intermediate tree.
class ValueBuilder : public nlohmann::json_sax<json> {
 public:
  bool null() override { return put(rt::Value()); }
  bool boolean(bool b) override { return put(b); }
  bool number_integer(std::int64_t i) override { return put(i); }
  bool number_unsigned(std::uint64_t u) override {
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return put(static_cast<double>(u));
    return put(static_cast<std::int64_t>(u));
  }
  bool number_float(double d, const std::string&) override { return put(d); }
  bool string(std::string& s) override { return put(std::move(s)); }
  bool binary(json::binary_t&) override { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) override { return open(rt::Value::Dictionary{}); }
  bool key(std::string& k) override {
    stack_.back().key = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(rt::Value::Array{}); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    return fail(e.what());
  }

  rt::Value result;
  std::string error;

 private:
  struct Level {
    rt::Value container;
    std::string key;
  };

  bool put(rt::Value v) {
    if (stack_.empty()) {
      result = std::move(v);
    } else if (Level& top = stack_.back(); top.container.isArray()) {
      top.container.mutableArray().push_back(std::move(v));
    } else {
      top.container.mutableDict().insert_or_assign(std::move(top.key), std::move(v));
    }
    return true;
  }
  bool open(rt::Value container) {
    // Bounded, so hostile input cannot exhaust the stack of the recursive
    // coders and destructors that later walk the value.
    if (stack_.size() >= static_cast<std::size_t>(kMaxJSONDepth))
      return fail("JSON nested deeper than " + std::to_string(kMaxJSONDepth) + " levels");
    stack_.push_back({std::move(container), {}});
    return true;
  }
  bool close() {
    rt::Value done = std::move(stack_.back().container);
    stack_.pop_back();
    return put(std::move(done));
  }
  bool fail(std::string message) {
    error = std::move(message);
    return false;
  }

  std::vector<Level> stack_;
};

struct Unserialisable {
  std::string message;
};

// Writes JSON text straight from a Value, in the JSON library's own forms:
// doubles always show a fraction or exponent (1.0), so integers and doubles
// stay distinct; strings must be valid UTF-8. Text gathers in a buffer of
// its own and goes to the result in large appends: a model file has
// hundreds of thousands of short tokens.
class Writer {
 public:
  Writer(std::string& out, bool pretty) : out_(out), pretty_(pretty) {}

  void write(const rt::Value& v, int depth = 0) {
    using K = rt::Value::Kind;
    switch (v.kind()) {
      case K::Null: put("null", 4); return;
      case K::Bool:
        if (v.boolValue())
          put("true", 4);
        else
          put("false", 5);
        return;
      case K::Int: appendInt(v.intValue()); return;
      case K::Double: appendDouble(v.doubleValue()); return;
      case K::String: appendString(v.string()); return;
      case K::Array: {
        const auto& a = v.array();
        if (a.empty()) {
          put("[]", 2);
          return;
        }
        put('[');
        for (std::size_t i = 0; i < a.size(); ++i) {
          if (i) put(',');
          newline(depth + 1);
          write(a[i], depth + 1);
        }
        newline(depth);
        put(']');
        return;
      }
      case K::Dictionary: {
        const auto& d = v.dict();
        if (d.empty()) {
          put("{}", 2);
          return;
        }
        put('{');
        bool first = true;
        for (const auto& [k, e] : d) {
          if (!first) put(',');
          first = false;
          newline(depth + 1);
          appendString(k);
          if (pretty_)
            put(": ", 2);
          else
            put(':');
          write(e, depth + 1);
        }
        newline(depth);
        put('}');
        return;
      }
      case K::Data: throw Unserialisable{"Invalid type in JSON write (data)"};
      case K::Object: throw Unserialisable{"Invalid type in JSON write (" + v.object()->description() + ")"};
    }
  }

  void flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }

  // At least the length of the text for `v` unless its strings hold
  // escapes: reserved up front, the result is not copied as it grows.
  std::size_t sizeBound(const rt::Value& v, std::size_t depth = 0) const {
    using K = rt::Value::Kind;
    const std::size_t indent = pretty_ ? 2 * depth + 3 : 1;  // newline, indent and comma
    switch (v.kind()) {
      case K::Null:
      case K::Bool: return 5;
      case K::Int: return 20;
      case K::Double: return 26;
      case K::String: return v.string().size() + 2;
      case K::Array: {
        std::size_t n = 2 + indent;
        for (const auto& e : v.array()) n += indent + sizeBound(e, depth + 1);
        return n;
      }
      case K::Dictionary: {
        std::size_t n = 2 + indent;
        for (const auto& [k, e] : v.dict()) n += indent + k.size() + 4 + sizeBound(e, depth + 1);
        return n;
      }
      default: return 0;
    }
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;

  // Room for `n` more bytes at the returned place; n is at most the buffer.
  char* room(std::size_t n) {
    if (kBufferSize - used_ < n) flush();
    return buffer_ + used_;
  }
  void put(char c) {
    if (used_ == kBufferSize) flush();
    buffer_[used_++] = c;
  }
  void put(const char* text, std::size_t n) {
    if (n > kBufferSize / 4) {
      flush();
      out_.append(text, n);
      return;
    }
    std::memcpy(room(n), text, n);
    used_ += n;
  }

  void newline(int depth) {
    if (!pretty_) return;
    std::size_t n = static_cast<std::size_t>(depth) * 2 + 1;
    if (n > kBufferSize) {
      put('\n');
      flush();
      out_.append(n - 1, ' ');
      return;
    }
    char* at = room(n);
    at[0] = '\n';
    std::memset(at + 1, ' ', n - 1);
    used_ += n;
  }

  void appendInt(std::int64_t n) {
    char* at = room(24);
    used_ += static_cast<std::size_t>(std::to_chars(at, at + 24, n).ptr - at);
  }

  void appendDouble(double d) {
    if (!std::isfinite(d)) throw Unserialisable{"Invalid number value (NaN or infinity) in JSON write"};
    char* at = room(40);
    char* end = std::to_chars(at, at + 38, d).ptr;
    if (!std::memchr(at, '.', static_cast<std::size_t>(end - at)) && !std::memchr(at, 'e', static_cast<std::size_t>(end - at))) {
      *end++ = '.';
      *end++ = '0';
    }
    used_ += static_cast<std::size_t>(end - at);
  }

  // How each byte goes into a string: as it is, escaped, or as part of a
  // UTF-8 sequence to check.
  enum : unsigned char { kPlain, kEscape, kMultibyte };
  static constexpr std::array<unsigned char, 256> kByteClass = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = kEscape;
    t['"'] = t['\\'] = kEscape;
    for (int c = 0x80; c < 0x100; ++c) t[c] = kMultibyte;
    return t;
  }();

  // Runs of bytes that need no escape (well-formed UTF-8 among them) go
  // out in one append each.
  void appendString(const std::string& s) {
    put('"');
    const auto* begin = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = begin + s.size();
    const auto* run = begin;
    const auto* p = begin;
    while (p < end) {
      unsigned char c = *p;
      switch (kByteClass[c]) {
        case kPlain: ++p; continue;
        case kMultibyte: {
          std::size_t n = utf8Length(p, end);
          if (!n) throw Unserialisable{"invalid UTF-8 byte in string"};
          p += n;
          continue;
        }
        default: break;
      }
      put(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
      appendEscape(c);
      run = ++p;
    }
    put(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    put('"');
  }

  void appendEscape(unsigned char c) {
    switch (c) {
      case '"': put("\\\"", 2); return;
      case '\\': put("\\\\", 2); return;
      case '\b': put("\\b", 2); return;
      case '\f': put("\\f", 2); return;
      case '\n': put("\\n", 2); return;
      case '\r': put("\\r", 2); return;
      case '\t': put("\\t", 2); return;
      default: {
        static constexpr char kDigits[] = "0123456789abcdef";
        const char escape[6] = {'\\', 'u', '0', '0', kDigits[c >> 4], kDigits[c & 0xF]};
        put(escape, 6);
      }
    }
  }

  // The length of a well-formed UTF-8 sequence at `p`, or 0.
  static std::size_t utf8Length(const unsigned char* p, const unsigned char* end) {
    unsigned char c = *p;
    std::size_t n;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      cp = c & 0x07;
    } else {
      return 0;
    }
    if (static_cast<std::size_t>(end - p) < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return 0;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return overlong || surrogate || cp > 0x10FFFF ? 0 : n;
  }

  std::string& out_;
  bool pretty_;
  std::size_t used_ = 0;
  char buffer_[kBufferSize];
};

}  // namespace

std::optional<rt::Value> parseJSON(std::string_view text, JSONError* error) {
  ValueBuilder builder;
  bool ok = false;
  try {
    ok = json::sax_parse(text, &builder);
  } catch (const std::exception& e) {
    builder.error = e.what();
  }
  if (!ok) {
    if (error) error->message = builder.error.empty() ? "invalid JSON" : builder.error;
    return std::nullopt;
  }
  return std::move(builder.result);
}

std::optional<rt::Value> parseJSON(const rt::Value::Bytes& bytes, JSONError* error) {
  return parseJSON(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

std::optional<std::string> toJSON(const rt::Value& value, bool pretty, JSONError* error) {
  std::string out;
  try {
    Writer writer(out, pretty);
    out.reserve(writer.sizeBound(value));
    writer.write(value);
    writer.flush();
    return out;
  } catch (const Unserialisable& u) {
    if (error) error->message = u.message;
  }
  return std::nullopt;
}

}  // namespace ns

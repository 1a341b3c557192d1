#include "platform/foundation/json.h"

#include <charconv>
#include <cmath>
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
// stay distinct; strings must be valid UTF-8.
class Writer {
 public:
  Writer(std::string& out, bool pretty) : out_(out), pretty_(pretty) {}

  void write(const rt::Value& v, int depth = 0) {
    using K = rt::Value::Kind;
    switch (v.kind()) {
      case K::Null: out_ += "null"; return;
      case K::Bool: out_ += v.boolValue() ? "true" : "false"; return;
      case K::Int: appendNumber(v.intValue()); return;
      case K::Double: appendDouble(v.doubleValue()); return;
      case K::String: appendString(v.string()); return;
      case K::Array: {
        const auto& a = v.array();
        if (a.empty()) {
          out_ += "[]";
          return;
        }
        out_ += '[';
        for (std::size_t i = 0; i < a.size(); ++i) {
          if (i) out_ += ',';
          newline(depth + 1);
          write(a[i], depth + 1);
        }
        newline(depth);
        out_ += ']';
        return;
      }
      case K::Dictionary: {
        const auto& d = v.dict();
        if (d.empty()) {
          out_ += "{}";
          return;
        }
        out_ += '{';
        bool first = true;
        for (const auto& [k, e] : d) {
          if (!first) out_ += ',';
          first = false;
          newline(depth + 1);
          appendString(k);
          out_ += pretty_ ? ": " : ":";
          write(e, depth + 1);
        }
        newline(depth);
        out_ += '}';
        return;
      }
      case K::Data: throw Unserialisable{"Invalid type in JSON write (data)"};
      case K::Object: throw Unserialisable{"Invalid type in JSON write (" + v.object()->description() + ")"};
    }
  }

 private:
  void newline(int depth) {
    if (!pretty_) return;
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  template <class N>
  void appendNumber(N n) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, r.ptr);
  }

  void appendDouble(double d) {
    if (!std::isfinite(d)) throw Unserialisable{"Invalid number value (NaN or infinity) in JSON write"};
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    out_ += text;
    if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
  }

  void appendString(const std::string& s) {
    out_ += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
      unsigned char c = *p;
      if (c >= 0x80) {
        std::size_t n = utf8Length(p, end);
        if (!n) throw Unserialisable{"invalid UTF-8 byte in string"};
        out_.append(reinterpret_cast<const char*>(p), n);
        p += n;
        continue;
      }
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out_ += esc;
          } else {
            out_ += static_cast<char>(c);
          }
      }
      ++p;
    }
    out_ += '"';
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
    Writer(out, pretty).write(value);
    return out;
  } catch (const Unserialisable& u) {
    if (error) error->message = u.message;
  }
  return std::nullopt;
}

}  // namespace ns

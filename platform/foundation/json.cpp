#include "platform/foundation/json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/runtime/object.h"

namespace ns {
namespace {

using nlohmann::json;

rt::Value fromJson(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return {};
    case json::value_t::boolean: return j.get<bool>();
    case json::value_t::number_integer: return j.get<std::int64_t>();
    case json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(INT64_MAX)) return static_cast<double>(u);
      return static_cast<std::int64_t>(u);
    }
    case json::value_t::number_float: return j.get<double>();
    case json::value_t::string: return j.get<std::string>();
    case json::value_t::array: {
      rt::Value::Array a;
      a.reserve(j.size());
      for (const auto& e : j) a.push_back(fromJson(e));
      return a;
    }
    case json::value_t::object: {
      rt::Value::Dictionary d;
      for (auto it = j.begin(); it != j.end(); ++it) d.emplace(it.key(), fromJson(it.value()));
      return d;
    }
    default: return {};
  }
}

struct Unserialisable {
  std::string message;
};

json toJson(const rt::Value& v) {
  using K = rt::Value::Kind;
  switch (v.kind()) {
    case K::Null: return nullptr;
    case K::Bool: return v.boolValue();
    case K::Int: return v.intValue();
    case K::Double:
      if (!std::isfinite(v.doubleValue())) throw Unserialisable{"Invalid number value (NaN or infinity) in JSON write"};
      return v.doubleValue();
    case K::String: return v.string();
    case K::Array: {
      json a = json::array();
      for (const auto& e : v.array()) a.push_back(toJson(e));
      return a;
    }
    case K::Dictionary: {
      json o = json::object();
      for (const auto& [k, e] : v.dict()) o[k] = toJson(e);
      return o;
    }
    case K::Data: throw Unserialisable{"Invalid type in JSON write (data)"};
    case K::Object: throw Unserialisable{"Invalid type in JSON write (" + v.object()->description() + ")"};
  }
  return nullptr;
}

}  // namespace

std::optional<rt::Value> parseJSON(std::string_view text, JSONError* error) {
  // Nesting is bounded so that hostile input cannot exhaust the stack of the
  // recursive reader, coder and destructors.
  auto limitDepth = [](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxJSONDepth)
      throw std::runtime_error("JSON nested deeper than " + std::to_string(kMaxJSONDepth) + " levels");
    return true;
  };
  try {
    return fromJson(json::parse(text, limitDepth));
  } catch (const std::exception& e) {
    if (error) error->message = e.what();
    return std::nullopt;
  }
}

std::optional<rt::Value> parseJSON(const rt::Value::Bytes& bytes, JSONError* error) {
  return parseJSON(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

std::optional<std::string> toJSON(const rt::Value& value, bool pretty, JSONError* error) {
  try {
    return toJson(value).dump(pretty ? 2 : -1);
  } catch (const Unserialisable& u) {
    if (error) error->message = u.message;
  } catch (const std::exception& e) {
    if (error) error->message = e.what();
  }
  return std::nullopt;
}

}  // namespace ns

#pragma once
// The description of a model class: its name, superclass, ID prefix and its
// one table of persisted fields with their by-name accessors. Coding,
// copying, state overrides and the model walk read fields only through it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/runtime/value.h"
#include "plugin/model/optional_string.h"

namespace zelto {

class TDModel;
using ModelPtr = std::shared_ptr<TDModel>;

// A field reachable by name. `set` answers false when the field cannot take
// the value; the caller then leaves the field as it was. A field that is not
// persisted is never encoded, decoded or walked, but states may override it.
struct ModelField {
  std::string name;
  std::function<rt::Value(const TDModel&)> get;
  std::function<bool(TDModel&, const rt::Value&)> set;
  bool persisted = true;
};

struct ModelOptions {
  // The word that starts IDs and default names; empty: the class name
  // without "TDModel", first letter lowered.
  const char* prefix = nullptr;
  // Colours, frames, constraint sets, constraints and hovers have no name.
  bool withoutVariableID = false;
};

class ModelClass {
 public:
  template <class T>
  static ModelClass define(std::string name, const ModelClass* superclass, ModelOptions options,
                           std::vector<ModelField> ownFields) {
    return ModelClass(std::move(name), superclass, options, std::move(ownFields),
                      [] { return std::static_pointer_cast<TDModel>(std::make_shared<T>()); });
  }

  const std::string& name() const { return name_; }
  const ModelClass* superclass() const { return superclass_; }
  bool isSubclassOf(const ModelClass& other) const;  // inclusive
  const std::string& beautyIDPrefix() const { return prefix_; }
  const std::vector<std::string>& fieldNames() const { return fieldNames_; }
  const ModelField* field(std::string_view name) const;

  // A new object of this class with its defaults.
  ModelPtr make() const;

 private:
  ModelClass(std::string name, const ModelClass* superclass, ModelOptions options, std::vector<ModelField> ownFields,
             std::function<ModelPtr()> factory);

  std::string name_;
  const ModelClass* superclass_;
  std::string prefix_;
  std::vector<std::string> fieldNames_;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, ModelField, NameHash, std::equal_to<>> fields_;
  std::function<ModelPtr()> factory_;
};

// ---- field accessors from members ----
//
// Scalars read out as numbers and are set from numbers (a flag from a flag
// or a number); strings from strings; model objects from objects of the
// member's class; lists of model objects element by element (null elements
// stay). An `std::optional` member is absent until set; `rt::Value` members
// hold lists and maps as they are.

namespace model_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <>
struct IsOptional<OptionalString> : std::true_type {};
template <class T>
struct IsModelPtr : std::false_type {};
template <class T>
struct IsModelPtr<std::shared_ptr<T>> : std::is_base_of<TDModel, T> {};
template <class T>
struct IsModelList : std::false_type {};
template <class T>
struct IsModelList<std::vector<std::shared_ptr<T>>> : std::is_base_of<TDModel, T> {};

template <class M>
rt::Value toValue(const M& m) {
  if constexpr (std::is_same_v<M, rt::Value>) {
    return m;
  } else if constexpr (IsOptional<M>::value) {
    return m ? toValue(*m) : rt::Value();
  } else if constexpr (std::is_same_v<M, bool> || std::is_arithmetic_v<M> || std::is_same_v<M, std::string>) {
    return rt::Value(m);
  } else if constexpr (IsModelPtr<M>::value) {
    return rt::Value(m);
  } else {
    static_assert(IsModelList<M>::value, "unsupported model field type");
    rt::Value::Array out;
    out.reserve(m.size());
    for (const auto& e : m) out.emplace_back(e);
    return out;
  }
}

template <class M>
bool fromValue(const rt::Value& v, M& m) {
  if constexpr (std::is_same_v<M, rt::Value>) {
    m = v;
    return true;
  } else if constexpr (IsOptional<M>::value) {
    typename M::value_type inner{};
    if (!fromValue(v, inner)) return false;
    m = std::move(inner);
    return true;
  } else if constexpr (std::is_same_v<M, bool>) {
    if (!v.isNumber()) return false;
    m = v.boolValue();
    return true;
  } else if constexpr (std::is_floating_point_v<M>) {
    if (!v.isNumber()) return false;
    m = static_cast<M>(v.doubleValue());
    return true;
  } else if constexpr (std::is_integral_v<M>) {
    if (!v.isNumber()) return false;
    m = static_cast<M>(v.intValue());
    return true;
  } else if constexpr (std::is_same_v<M, std::string>) {
    if (!v.isString()) return false;
    m = v.string();
    return true;
  } else if constexpr (IsModelPtr<M>::value) {
    auto p = v.as<typename M::element_type>();
    if (!p) return false;
    m = std::move(p);
    return true;
  } else {
    static_assert(IsModelList<M>::value, "unsupported model field type");
    if (!v.isArray()) return false;
    M out;
    out.reserve(v.size());
    for (const auto& e : v.array()) {
      if (e.isNull()) {
        out.emplace_back();
        continue;
      }
      auto p = e.as<typename M::value_type::element_type>();
      if (!p) return false;
      out.push_back(std::move(p));
    }
    m = std::move(out);
    return true;
  }
}

}  // namespace model_detail

// A field backed by a data member of `T`.
template <class T, class M>
ModelField field(std::string name, M T::*member) {
  return {std::move(name),
          [member](const TDModel& o) { return model_detail::toValue(static_cast<const T&>(o).*member); },
          [member](TDModel& o, const rt::Value& v) { return model_detail::fromValue(v, static_cast<T&>(o).*member); }};
}

// A field backed by a data member that is reachable by name but not persisted.
template <class T, class M>
ModelField transientField(std::string name, M T::*member) {
  ModelField f = field(std::move(name), member);
  f.persisted = false;
  return f;
}

// A field with accessors of its own.
template <class T>
ModelField field(std::string name, std::function<rt::Value(const T&)> get, std::function<bool(T&, const rt::Value&)> set) {
  return {std::move(name), [get](const TDModel& o) { return get(static_cast<const T&>(o)); },
          [set](TDModel& o, const rt::Value& v) { return set(static_cast<T&>(o), v); }};
}

}  // namespace zelto

#pragma once
// The base of every object of the document model: identity, the declared
// persisted fields, the dictionary form and its JSON text, lenient
// decoding, copying by re-decoding, equality by class and ID, component
// state overrides, the model walk and the change notifications.
//
// A model class declares itself with ZELTO_MODEL in its body and defines
// its field table once with ZELTO_DEFINE_MODEL; objects are made with
// `T::create()` (defaults set) or decoded from a dictionary.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/object.h"
#include "plugin/model/model_class.h"
#include "plugin/model/model_id.h"

namespace zelto {

inline constexpr const char* kModelUpdatedNotification = "kModelUpdatedNotification";
inline constexpr const char* kModelStateUpdatedNotification = "kModelStateUpdatedNotification";
inline constexpr double kModelVersion = 0.1;

// Resolves "model_class" names to model classes.
class TDModelMapping {
 public:
  virtual ~TDModelMapping() = default;
  virtual const ModelClass* classForModelClassName(std::string_view name) const = 0;
};

class TDModel : public rt::Object {
 public:
  static const rt::Class& staticClass();
  const rt::Class& objcClass() const override { return staticClass(); }
  static const ModelClass& modelClass();
  virtual const ModelClass& model() const { return modelClass(); }

  // A new object of `T` with its defaults.
  template <class T = TDModel>
  static std::shared_ptr<T> create() {
    auto object = std::make_shared<T>();
    object->fillDefaultValues();
    return object;
  }

  // ---- fields ----
  ModelID modelID;  // made on first read for a new object
  OptionalString variableID;
  OptionalString md5;

  // Sets the defaults of every field. Subclasses call the base first.
  virtual void fillDefaultValues();
  const std::vector<std::string>& fieldNames() const { return model().fieldNames(); }
  virtual std::vector<std::string> lightFieldNames() const { return fieldNames(); }
  const std::string& beautyIDPrefix() const { return model().beautyIDPrefix(); }

  // By-name access to persisted fields; an unknown name reads as null and
  // cannot be set.
  rt::Value valueForKey(std::string_view name) const;
  bool setValueForKey(std::string_view name, const rt::Value& value);

  // ---- coding ----
  // Over `lightFieldNames`, with applied state overrides taken off.
  virtual rt::Value toDictionary();
  // Over `fieldNames`, likewise; copies use it.
  rt::Value toDictionaryWithAllFields();
  // Over the given names, values as they stand.
  rt::Value toDictionaryWithFields(const std::vector<std::string>& names) const;
  // Pretty-printed JSON of `toDictionary`; nothing when a value has no JSON form.
  virtual std::optional<std::string> toJson();

  static rt::Value encodeItem(const rt::Value& item);
  // A model object as its copy, anything else as it is: values that states
  // and keyframes hold never share a model object with their source.
  static rt::Value copiedItem(const rt::Value& item);
  void decodeFromDictionary(const rt::Value& dictionary);
  // Nothing when a nested "model_class" names no model class.
  static std::optional<rt::Value> decodeItem(const rt::Value& item);
  static ModelPtr decodeModelFromDictionary(const rt::Value& dictionary);

  // Same exact class and `modelID`, or the same object.
  bool isEqual(const rt::Object& other) const override;
  virtual std::size_t hash() const;
  // A deep copy with the same IDs, decoded from `toDictionaryWithAllFields`;
  // null without a mapping.
  virtual ModelPtr copy();
  template <class T>
  std::shared_ptr<T> copyAs() {
    return std::dynamic_pointer_cast<T>(copy());
  }

  // ---- notifications ----
  virtual void postUpdateNotification();
  void postUpdateNotificationType(unsigned type);
  virtual void postUpdateNotificationType(unsigned type, const rt::Value& userInfo);
  virtual void postStateUpdatedNotification();

  // ---- state overrides ----
  virtual std::vector<std::string> stateAffectedFields() const { return {}; }
  void applyOverrides(const rt::Value& overrides);
  void clearOverrides();
  rt::Value currentOverrides() const;
  bool hasOverrides() const { return originalStateOverrides_ != nullptr; }
  void prepareForOverrides();
  // Null while no overrides are applied.
  const rt::Value* originalStateOverrides() const { return originalStateOverrides_.get(); }

  // ---- the model walk: depth first, each object before its contents ----
  using ModelBlock = std::function<void(const ModelPtr&)>;
  void enumerateModelsWithBlock(const ModelBlock& block);
  static void enumerateModelsForItem(const rt::Value& item, const ModelBlock& block);

  // ---- class-wide ----
  static void setMapping(std::shared_ptr<TDModelMapping> mapping);
  static std::shared_ptr<TDModelMapping> mapping();
  // Registers `mapping` only when none is registered, in one step.
  static void setMappingIfNone(std::shared_ptr<TDModelMapping> mapping);
  // Server dates: "yyyy-MM-dd'T'HH:mm:ss" in UTC.
  static std::optional<double> dateFromString(const std::string& text);
  static std::string stringFromDate(double secondsSince1970);

 private:
  rt::Value encode(const std::vector<std::string>& names);
  // Behind a pointer: few objects ever have overrides applied, and every
  // constraint of every layer is a model object.
  std::unique_ptr<rt::Value> originalStateOverrides_;
};

}  // namespace zelto

// In the body of a model class.
#define ZELTO_MODEL(Name)                                           \
 public:                                                            \
  static const ::rt::Class& staticClass();                          \
  const ::rt::Class& objcClass() const override {                   \
    return staticClass();                                           \
  }                                                                 \
  static const ::zelto::ModelClass& modelClass();                   \
  const ::zelto::ModelClass& model() const override {               \
    return modelClass();                                            \
  }                                                                 \
                                                                    \
 private:

// In a source file: the class's options (a parenthesised ModelOptions) and
// its own fields, in their declared order.
#define ZELTO_DEFINE_MODEL(Name, Super, Options, ...)                                                        \
  RT_DEFINE_CLASS(Name, Super)                                                                               \
  const ::zelto::ModelClass& Name::modelClass() {                                                            \
    static const ::zelto::ModelClass cls =                                                                   \
        ::zelto::ModelClass::define<Name>(#Name, &Super::modelClass(), Options, {__VA_ARGS__});             \
    return cls;                                                                                              \
  }

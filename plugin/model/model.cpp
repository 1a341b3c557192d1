/*
 * Describes model classes by their field tables and gives every model object by-name field access,
 * dictionary coding, copying, state overrides, the walk and notifications on top of them. Each
 * class's ModelClass is built once and inherits its superclass's table; valueForKey and
 * setValueForKey go through it, so encoding, decoding, override capture and the walk all see the
 * same persisted names in the same order. Decoding needs the process-wide mapping, held under a
 * mutex, to turn a nested "model_class" name back into a class. A copy is an encoding of all
 * fields decoded into a fresh object of the same class, and applied state overrides are taken off
 * before encoding and put back after.
 */
#include "plugin/model/model.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <mutex>

#include "platform/foundation/json.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace zelto {
namespace {

std::mutex gMappingMutex;
std::shared_ptr<TDModelMapping> gMapping;

// A fixed prefix wins; otherwise every "TDModel" is cut out and the first letter lowered, so
// "TDModelLabel" gives "label".
std::string prefixFor(const std::string& className, const char* fixed) {
  if (fixed) return fixed;
  std::string out = className;
  for (std::size_t at; (at = out.find("TDModel")) != std::string::npos;) out.erase(at, 7);
  if (!out.empty()) out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  return out;
}

}  // namespace

// ---- ModelClass ----

ModelClass::ModelClass(std::string name, const ModelClass* superclass, ModelOptions options,
                       std::vector<ModelField> ownFields, std::function<ModelPtr()> factory)
    : name_(std::move(name)), superclass_(superclass), prefix_(prefixFor(name_, options.prefix)), factory_(std::move(factory)) {
  // Inherited fields come first, so a subclass's persisted names follow its superclass's in
  // encoding and decoding order.
  if (superclass_) {
    fieldNames_ = superclass_->fieldNames_;
    fields_ = superclass_->fields_;
  }
  for (auto& f : ownFields) {
    // A redeclared inherited field keeps its place in the order but takes the new accessors; a
    // transient field gets accessors but no place in fieldNames_, so it is never encoded, decoded
    // or walked.
    if (f.persisted && !fields_.count(f.name)) fieldNames_.push_back(f.name);
    fields_[f.name] = std::move(f);
  }
  // Removed from both the order and the table, so variableID is neither encoded nor reachable by
  // name.
  if (options.withoutVariableID) {
    std::erase(fieldNames_, "variableID");
    fields_.erase("variableID");
  }
}

// Inclusive: the class itself counts, then each superclass up to the root, whose superclass is
// null.
bool ModelClass::isSubclassOf(const ModelClass& other) const {
  for (const ModelClass* c = this; c; c = c->superclass_)
    if (c == &other) return true;
  return false;
}

const ModelField* ModelClass::field(std::string_view name) const {
  auto it = fields_.find(name);
  return it == fields_.end() ? nullptr : &it->second;
}

// Defaults are filled here, so every object a class makes, including those that decoding makes,
// starts with a pending ID before decoded values land on it.
ModelPtr ModelClass::make() const {
  ModelPtr object = factory_();
  object->fillDefaultValues();
  return object;
}

// ---- TDModel: class ----

RT_DEFINE_CLASS(TDModel, rt::Object)

const ModelClass& TDModel::modelClass() {
  static const ModelClass cls = ModelClass::define<TDModel>(
      "TDModel", nullptr, {}, {field<TDModel>(
                                   "modelID", [](const TDModel& m) { return rt::Value(m.modelID.str()); },
                                   [](TDModel& m, const rt::Value& v) {
                                     // Only a string is taken; it replaces the pending ID, which
                                     // is how decoded objects and copies keep their IDs.
                                     if (!v.isString()) return false;
                                     m.modelID = v.string();
                                     return true;
                                   }),
                               field("variableID", &TDModel::variableID),
                               field("md5", &TDModel::md5)});
  return cls;
}

// The prefix is the ModelClass's own string, held in a function-local static, so it outlives the
// object as ModelID requires.
void TDModel::fillDefaultValues() {
  modelID.makeOnFirstRead(beautyIDPrefix());
  variableID.reset();
}

rt::Value TDModel::valueForKey(std::string_view name) const {
  const ModelField* f = model().field(name);
  return f ? f->get(*this) : rt::Value();
}

bool TDModel::setValueForKey(std::string_view name, const rt::Value& value) {
  const ModelField* f = model().field(name);
  return f && f->set(*this, value);
}

// ---- coding ----

rt::Value TDModel::encode(const std::vector<std::string>& names) {
  std::optional<rt::Value> applied;
  // Captures the overridden values, restores the originals so the encoded form holds the
  // unoverridden state, then re-applies them; on the main thread this posts the state notification
  // twice, once on restore and once on re-apply.
  if (hasOverrides()) {
    applied = currentOverrides();
    clearOverrides();
  }
  rt::Value out = toDictionaryWithFields(names);
  if (applied) applyOverrides(*applied);
  return out;
}

rt::Value TDModel::toDictionary() { return encode(lightFieldNames()); }

rt::Value TDModel::toDictionaryWithAllFields() { return encode(fieldNames()); }

rt::Value TDModel::toDictionaryWithFields(const std::vector<std::string>& names) const {
  // Room for every field up front: entries go in by key, and a full vector
  // would move them all at each growth.
  rt::Value::Dictionary out;
  out.reserve(names.size() + 2);
  // These go in first with try_emplace, so a field of the same name would replace them through
  // insert_or_assign. Null values are left out, so absent optionals do not appear.
  out.try_emplace("model_class", model().name());
  out.try_emplace("model_version", kModelVersion);
  for (const auto& name : names) {
    rt::Value v = valueForKey(name);
    if (!v.isNull()) out.insert_or_assign(name, encodeItem(v));
  }
  return out;
}

std::optional<std::string> TDModel::toJson() { return ns::toJSON(toDictionary(), true); }

// Without a mapping copy() gives null and the item itself comes back, shared with its source.
rt::Value TDModel::copiedItem(const rt::Value& item) {
  if (auto m = item.as<TDModel>())
    if (auto c = m->copy()) return c;
  return item;
}

rt::Value TDModel::encodeItem(const rt::Value& item) {
  // Nested models encode through toDictionary, so only with their light fields, even when the
  // outer object encodes all of its fields.
  if (auto m = item.as<TDModel>()) return m->toDictionary();
  if (item.isArray()) {
    rt::Value::Array out;
    out.reserve(item.size());
    for (const auto& e : item.array()) out.push_back(encodeItem(e));
    return out;
  }
  if (item.isDictionary()) {
    rt::Value::Dictionary out;
    for (const auto& [k, v] : item.dict()) out.emplace(k, encodeItem(v));
    return out;
  }
  return item;
}

void TDModel::decodeFromDictionary(const rt::Value& dictionary) {
  // Only the class's persisted names are read; other keys are ignored, and missing or null entries
  // leave the defaults from fillDefaultValues.
  for (const auto& name : fieldNames()) {
    const rt::Value* raw = dictionary.find(name);
    if (!raw) continue;
    std::optional<rt::Value> v = decodeItem(*raw);
    if (!v || v->isNull()) continue;
    setValueForKey(name, *v);  // a value the field cannot take leaves its default
  }
}

std::optional<rt::Value> TDModel::decodeItem(const rt::Value& item) {
  // A dictionary carrying "model_class" is taken as a nested model; if it cannot be decoded the
  // item is nothing, and below, that array element or dictionary key is dropped, so an array can
  // come back shorter than it went in.
  if (item.isDictionary() && item.contains("model_class")) {
    ModelPtr m = decodeModelFromDictionary(item);
    if (!m) return std::nullopt;
    return rt::Value(m);
  }
  if (item.isArray()) {
    rt::Value::Array out;
    out.reserve(item.size());
    for (const auto& e : item.array())
      if (auto d = decodeItem(e)) out.push_back(std::move(*d));
    return rt::Value(std::move(out));
  }
  if (item.isDictionary()) {
    rt::Value::Dictionary out;
    for (const auto& [k, v] : item.dict())
      if (auto d = decodeItem(v)) out.emplace(k, std::move(*d));
    return rt::Value(std::move(out));
  }
  return item;
}

ModelPtr TDModel::decodeModelFromDictionary(const rt::Value& dictionary) {
  // Both a mapping and a string class name are needed; an unknown name gives null.
  auto map = mapping();
  const rt::Value& name = dictionary["model_class"];
  if (!map || !name.isString()) return nullptr;
  const ModelClass* cls = map->classForModelClassName(name.string());
  if (!cls) return nullptr;
  ModelPtr object = cls->make();
  object->decodeFromDictionary(dictionary);
  return object;
}

bool TDModel::isEqual(const rt::Object& other) const {
  if (this == &other) return true;
  auto* m = dynamic_cast<const TDModel*>(&other);
  // Comparing ModelClass identity makes a subclass object unequal to a base object with the same
  // ID; reading either ID makes it if it is still pending.
  return m && &m->model() == &model() && m->modelID == modelID;
}

// Hashes the ID only, so equal objects, which share an ID, hash alike.
std::size_t TDModel::hash() const { return std::hash<std::string_view>{}(modelID.view()); }

ModelPtr TDModel::copy() {
  // Checked up front because decoding nested models needs the mapping; the top-level object is
  // made from its own class, and decoding then overwrites its fresh ID with the source's.
  auto map = mapping();
  if (!map) return nullptr;
  ModelPtr object = model().make();
  object->decodeFromDictionary(toDictionaryWithAllFields());
  return object;
}

// ---- notifications ----

void TDModel::postUpdateNotification() { postUpdateNotificationType(5); }

void TDModel::postUpdateNotificationType(unsigned type) { postUpdateNotificationType(type, rt::Value()); }

void TDModel::postUpdateNotificationType(unsigned type, const rt::Value& userInfo) {
  rt::Value info = rt::Value::dictOf({{"type", type}});
  // userInfo entries are set after "type", so a "type" key in userInfo replaces the given type.
  for (const auto& [k, v] : userInfo.dict()) info.set(k, v);
  ns::NotificationCenter::defaultCenter().post(kModelUpdatedNotification, shared_from_this(), std::move(info));
}

void TDModel::postStateUpdatedNotification() {
  ns::NotificationCenter::defaultCenter().post(kModelStateUpdatedNotification, shared_from_this());
}

// ---- state overrides ----

rt::Value TDModel::currentOverrides() const {
  rt::Value out = rt::Value::Dictionary{};
  for (const auto& name : stateAffectedFields()) {
    rt::Value v = valueForKey(name);
    // Copied so that later changes to a model held in a field do not alter the saved state.
    if (!v.isNull()) out.set(name, copiedItem(v));
  }
  return out;
}

void TDModel::prepareForOverrides() {
  // Only the first application saves originals; later ones leave them as they are, so
  // clearOverrides returns to the state before the first override.
  if (!originalStateOverrides_) originalStateOverrides_ = std::make_unique<rt::Value>(currentOverrides());
}

void TDModel::applyOverrides(const rt::Value& overrides) {
  prepareForOverrides();
  for (const auto& [name, value] : overrides.dict()) setValueForKey(name, copiedItem(value));
  // Posts only on the main thread; applying from another thread changes the fields without a
  // notification.
  if (ns::isMainThread()) postStateUpdatedNotification();
}

void TDModel::clearOverrides() {
  if (!originalStateOverrides_) return;
  rt::Value saved = *originalStateOverrides_;
  // The reset comes after applying: applyOverrides calls prepareForOverrides, which with the slot
  // already empty would save the overridden values as the new originals.
  applyOverrides(saved);
  originalStateOverrides_.reset();
}

// ---- the model walk ----

void TDModel::enumerateModelsWithBlock(const ModelBlock& block) {
  // Each model goes to the block before its fields are walked; only persisted fields are followed,
  // through dictionaries and arrays at any depth.
  enumerateModelsForItem(rt::Value(std::static_pointer_cast<TDModel>(shared_from_this())), block);
}

void TDModel::enumerateModelsForItem(const rt::Value& item, const ModelBlock& block) {
  if (auto m = item.as<TDModel>()) {
    block(m);
    for (const auto& name : m->fieldNames()) enumerateModelsForItem(m->valueForKey(name), block);
  } else if (item.isDictionary()) {
    for (const auto& [k, v] : item.dict()) enumerateModelsForItem(v, block);
  } else if (item.isArray()) {
    for (const auto& e : item.array()) enumerateModelsForItem(e, block);
  }
}

// ---- class-wide ----

void TDModel::setMapping(std::shared_ptr<TDModelMapping> mapping) {
  std::lock_guard lock(gMappingMutex);
  gMapping = std::move(mapping);
}

std::shared_ptr<TDModelMapping> TDModel::mapping() {
  std::lock_guard lock(gMappingMutex);
  // A copy of the pointer is returned, so the caller keeps the mapping alive even if another
  // thread replaces it.
  return gMapping;
}

void TDModel::setMappingIfNone(std::shared_ptr<TDModelMapping> mapping) {
  std::lock_guard lock(gMappingMutex);
  if (!gMapping) gMapping = std::move(mapping);
}

std::optional<double> TDModel::dateFromString(const std::string& text) {
  std::tm tm{};
  int consumed = 0;
  // Exactly six numbers must be read, and %n with the size check rejects any trailing text.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
      consumed != static_cast<int>(text.size()))
    return std::nullopt;
  // std::tm counts years from 1900 and months from 0; timegm reads the fields as UTC and gives
  // seconds since 1970.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return static_cast<double>(timegm(&tm));
}

std::string TDModel::stringFromDate(double secondsSince1970) {
  // The cast drops any fractional seconds; gmtime_r gives UTC, matching dateFromString.
  std::time_t t = static_cast<std::time_t>(secondsSince1970);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

}  // namespace zelto

#include "plugin/model/decoder.h"

#include <unordered_map>

namespace zelto {
namespace {

// Every model class. Only these names resolve.
std::vector<const ModelClass*> makeRegistry() {
  return {
      &TDModel::modelClass(),
  };
}

}  // namespace

RT_DEFINE_CLASS(TDModelDecoder, rt::Object, "classForModelClassName:")

const std::vector<const ModelClass*>& TDModelDecoder::registeredClasses() {
  static const std::vector<const ModelClass*> classes = makeRegistry();
  return classes;
}

std::shared_ptr<TDModelDecoder> TDModelDecoder::sharedInstance() {
  static const std::shared_ptr<TDModelDecoder> decoder = [] {
    auto d = std::make_shared<TDModelDecoder>();
    TDModel::setMapping(d);
    return d;
  }();
  return decoder;
}

const ModelClass* TDModelDecoder::classForModelClassName(std::string_view name) const {
  static const std::unordered_map<std::string_view, const ModelClass*> byName = [] {
    std::unordered_map<std::string_view, const ModelClass*> map;
    for (const ModelClass* cls : registeredClasses()) map.emplace(cls->name(), cls);
    return map;
  }();
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

ModelPtr TDModelDecoder::modelObjectFromDictionary(const rt::Value& dictionary) {
  if (!TDModel::mapping()) sharedInstance();
  if (!dictionary.isDictionary()) return nullptr;
  return TDModel::decodeModelFromDictionary(dictionary);
}

std::vector<ModelPtr> TDModelDecoder::modelArrayFromDictionaryArray(const rt::Value& dictionaries) {
  std::vector<ModelPtr> out;
  for (const auto& d : dictionaries.array())
    if (auto m = modelObjectFromDictionary(d)) out.push_back(std::move(m));
  return out;
}

}  // namespace zelto

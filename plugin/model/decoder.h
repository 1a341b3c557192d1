#pragma once
// Turns dictionaries holding "model_class" into model objects. The shared
// decoder is the model's one mapping: it resolves only the registered model
// classes, never an arbitrary class named by a document.
#include <memory>
#include <vector>

#include "plugin/model/model.h"

namespace zelto {

class TDModelDecoder : public rt::Object, public TDModelMapping {
  RT_CLASS(TDModelDecoder)
 public:
  // Made once; asking for it registers it as the model's mapping whenever
  // none is registered.
  static std::shared_ptr<TDModelDecoder> sharedInstance();

  const ModelClass* classForModelClassName(std::string_view name) const override;

  static ModelPtr modelObjectFromDictionary(const rt::Value& dictionary);
  static std::vector<ModelPtr> modelArrayFromDictionaryArray(const rt::Value& dictionaries);

  // Every registered model class, in registry order.
  static const std::vector<const ModelClass*>& registeredClasses();
};

}  // namespace zelto

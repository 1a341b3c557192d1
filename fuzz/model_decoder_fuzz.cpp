// Arbitrary bytes as a stored model: parsing, decoding, encoding, copying
// and the walk must never crash, whatever a document holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/json.h"
#include "plugin/model/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto decoder = zelto::TDModelDecoder::sharedInstance();
  auto value = ns::parseJSON(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  for (const auto& model : zelto::TDModelDecoder::modelArrayFromDictionaryArray(
           value->isArray() ? *value : rt::Value::arrayOf({*value}))) {
    model->toJson();
    if (auto copy = model->copy()) copy->toDictionaryWithAllFields();
    int visited = 0;
    model->enumerateModelsWithBlock([&](const zelto::ModelPtr&) { ++visited; });
    model->applyOverrides(model->currentOverrides());
    model->clearOverrides();
  }
  return 0;
}

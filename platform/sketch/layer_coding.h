#pragma once
// The stand-in's own encoding of layers as Values (the document file and
// layer copies use it). Each layer class lists its persisted fields once,
// in one table in layer_coding.cpp; encoding, decoding and copying read
// only that table.
//
// Contract: `encode` answers a dictionary with "class" (the runtime name),
// the fields of the class and its superclasses, and "layers" for groups.
// `decode` rebuilds a layer from such a dictionary, keeping the objectIDs;
// it throws DocumentFormatError naming the offending key for anything it
// cannot read (unknown class, wrong kinds, nesting deeper than 256).
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/runtime/exception.h"
#include "platform/sketch/layer.h"

namespace sketch {

class DocumentFormatError : public rt::Exception {
 public:
  explicit DocumentFormatError(std::string reason) : rt::Exception("ZeltoDocumentFormatError", std::move(reason)) {}
};

struct LayerCoding {
  static rt::Value encode(const MSLayer& layer);
  static std::shared_ptr<MSLayer> decode(const rt::Value& dict, int depth = 0);
  // The layer's encoding entry by entry, in its order, without building it:
  // `children` stands in for the "layers" entry of a group, with its layers.
  using Entry = std::function<void(std::string_view key, const rt::Value& value)>;
  using Children = std::function<void(std::string_view key, const std::vector<std::shared_ptr<MSLayer>>& layers)>;
  static void forEachEntry(const MSLayer& layer, const Entry& entry, const Children& children);
  // Deep copy; `freshIDs` gives every copied layer a new objectID.
  static std::shared_ptr<MSLayer> copy(const MSLayer& layer, bool freshIDs);
  static void setObjectID(MSLayer& layer, std::string objectID) { layer.objectID_ = std::move(objectID); }

  struct ClassInfo;  // one entry per layer class: its name, maker and persisted fields
  static const std::vector<ClassInfo>& classTable();
};

}  // namespace sketch

#pragma once
// The breakpoint-aware layer property accessors. The breakpoint-affected
// fields ("frameAsArray", "hidden", "constraints") are kept per breakpoint
// width of the layer's artboard; every other property has one value.
#include <memory>
#include <string>

#include "platform/runtime/value.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

// The value in force (tpBreakpointValue for an affected field, else the
// base value). A host failure reads as null.
rt::Value tp_getProperty(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& key);
// Stores an affected field for the artboard's effective breakpoint only
// when that is above 0, answering whether it is stored there afterwards;
// otherwise stores the base value (null removes it) and answers true. When
// the breakpoint cannot be read nothing is stored and the answer is false.
bool tp_setProperty(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& key, const rt::Value& value);

}  // namespace zelto

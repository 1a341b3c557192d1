#pragma once
// A layer's constraint set and padding, decoded from its stored model
// dictionaries ("constraints" per breakpoint, "padding").
//
// Decoded afresh on every call, so a read always sees what is stored.
#include <memory>

namespace sketch {
class MSLayer;
}

namespace zelto {

class TDModelViewConstraints;
class TDModelViewPadding;

// The set in force at the artboard's effective breakpoint (see
// tp_getProperty), or null when none is stored or it does not decode.
std::shared_ptr<TDModelViewConstraints> tp_constraintsIfExist(const std::shared_ptr<sketch::MSLayer>& layer);
// The same, or a new empty set; never null. Nothing is stored.
std::shared_ptr<TDModelViewConstraints> tp_constraints(const std::shared_ptr<sketch::MSLayer>& layer);
// The layer's padding, or null.
std::shared_ptr<TDModelViewPadding> tp_padding(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto

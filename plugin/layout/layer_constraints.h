#pragma once
// A layer's constraint set, decoded from its stored model dictionaries
// ("constraints" per breakpoint), and the flags the apply pass keeps on a
// layer while it lays it out.
//
// Constraint sets are cached on the layer per breakpoint width (0 for the
// base layout), so every reader and editor shares one object per layer and
// width: editors change it in place and then store it, and the solver's
// aspect-ratio bookkeeping rides along. The cache never outlives what it
// mirrors: each read compares the entries with the stored dictionaries and
// decodes afresh any that changed by whatever path (undo, another writer).
// A set not stored yet lives only while the stored sets stay as they were.
#include <memory>

namespace sketch {
class MSLayer;
}

namespace zelto {

class TDModelViewConstraints;

struct ConstraintsLookup {
  // The set in force, or null when none is stored or it does not decode.
  std::shared_ptr<TDModelViewConstraints> constraints;
  // Whether that set is the one held for the artboard's effective
  // breakpoint, so an editor may change it in place; one taken from another
  // width must be copied first. True when there is no set.
  bool isCurrentBreakpoint = true;
};

// The set of the widest of the layer's override widths and the effective
// breakpoint that is not wider than its artboard and holds one, else the
// base set. Null layer: nothing.
ConstraintsLookup tp_constraintsIfExistAndIsCurrentBp(const std::shared_ptr<sketch::MSLayer>& layer);
std::shared_ptr<TDModelViewConstraints> tp_constraintsIfExist(const std::shared_ptr<sketch::MSLayer>& layer);
// The same, or a new empty set cached under the effective breakpoint, which
// later reads return until a stored set changes. Nothing is stored.
std::shared_ptr<TDModelViewConstraints> tp_constraints(const std::shared_ptr<sketch::MSLayer>& layer);

// Stores the set for the effective breakpoint (an empty or null set removes
// it) and caches it there. At a breakpoint above 0 a removed or dropped set
// leaves no entry, so the next read falls back to the stored ones; at the
// base layout an empty set stays cached.
void setTp_constraints(const std::shared_ptr<sketch::MSLayer>& layer,
                       const std::shared_ptr<TDModelViewConstraints>& constraints);
// Puts the set (null removes the entry) under the effective breakpoint,
// then drops that entry again when `removeFromCache` and the breakpoint is
// above 0.
void tp_cacheConstraints(const std::shared_ptr<sketch::MSLayer>& layer,
                         const std::shared_ptr<TDModelViewConstraints>& constraints, bool removeFromCache);
void tp_clearConstraintsCache(const std::shared_ptr<sketch::MSLayer>& layer);
// The set the cache holds under `width` (0: the base set), in line with
// what is stored; null for a layer whose cache was never built.
std::shared_ptr<TDModelViewConstraints> tp_cachedConstraintsForWidth(const std::shared_ptr<sketch::MSLayer>& layer,
                                                                     int width);
// True unless the cache holds a set under the effective breakpoint (a
// layer never read has none): the set in use then comes from another width.
bool tp_shouldCopyConstraintsOnChange(const std::shared_ptr<sketch::MSLayer>& layer);

// Set while the apply pass lays out the layer / its children (on an
// artboard: the whole artboard). Absent, so false, on a fresh layer.
bool tp_isApplyingConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_isApplyingConstraints(const std::shared_ptr<sketch::MSLayer>& layer, bool applying);
bool tp_isApplyingSublayersConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_isApplyingSublayersConstraints(const std::shared_ptr<sketch::MSLayer>& layer, bool applying);

}  // namespace zelto

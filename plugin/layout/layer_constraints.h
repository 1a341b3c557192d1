#pragma once
// A layer's constraint set, decoded from its stored model dictionaries
// ("constraints" per breakpoint), and the flags the apply pass keeps on a
// layer while it lays it out.
//
// Constraint sets are cached on the layer per breakpoint width (0 for the
// base layout), so every reader and editor shares one object per layer and
// width: editors change it in place and then store it, and the solver's
// aspect-ratio bookkeeping rides along. Layout reads the set's rules alone
// (constraint_rules.h); a stored set no caller holds is kept as its rules
// and made again from what is stored when a caller asks for it. The cache
// is a mirror of the stored sets (stored_value_mirror.h): an entry is
// decoded afresh when, and only when, its stored dictionary changed by
// whatever path. Only stored sets
// drive layout: a set not stored (a new one, or one the store dropped) is
// never the one in force at a breakpoint, so layout follows only what the
// document holds. A stored set that does not decode is logged once and
// passed over: its width inherits the set in force below it.
#include <memory>
#include <vector>

#include "plugin/model/constraint_rules.h"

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

// The set in force (tpOverrideWidthInForce among the stored sets that
// decode), else the base set. Null layer: nothing. A failure answers no set
// and "not current", so no editor changes a set in place on a guess.
ConstraintsLookup tp_constraintsIfExistAndIsCurrentBp(const std::shared_ptr<sketch::MSLayer>& layer);
std::shared_ptr<TDModelViewConstraints> tp_constraintsIfExist(const std::shared_ptr<sketch::MSLayer>& layer);
// The rules of the set tp_constraintsIfExist answers, without making the
// set; null where it answers null. They are the layer's own: read them
// before its constraints are next read or changed. `width`, when given, is
// set to the breakpoint width they are held under.
const ConstraintRules* tpConstraintRulesIfExist(const std::shared_ptr<sketch::MSLayer>& layer, int* width = nullptr);
// Writes into the set held at `width` the rules in which `after` differs
// from `before`: in memory only, as an editor changes the set in place
// before storing it. Nothing once the layer holds no set there.
void tpChangeConstraintRules(const std::shared_ptr<sketch::MSLayer>& layer, int width, const ConstraintRules& before,
                             const ConstraintRules& after);
// The same, or a new empty set of the caller's own on every call: nothing
// is stored or cached until the caller stores it.
std::shared_ptr<TDModelViewConstraints> tp_constraints(const std::shared_ptr<sketch::MSLayer>& layer);

// Stores the set for the effective breakpoint (an empty or null set removes
// it) and caches it there. At a breakpoint above 0 a removed or dropped set
// leaves no entry, so the next read falls back to the stored ones; at the
// base layout an empty set stays cached.
void setTp_constraints(const std::shared_ptr<sketch::MSLayer>& layer,
                       const std::shared_ptr<TDModelViewConstraints>& constraints);
// Puts the set (null removes the entry) under the effective breakpoint,
// then drops that entry again when `removeFromCache` and the breakpoint is
// above 0. An entry standing for a stored set is only ever that set: the
// given object takes its place when it is what is stored there.
void tp_cacheConstraints(const std::shared_ptr<sketch::MSLayer>& layer,
                         const std::shared_ptr<TDModelViewConstraints>& constraints, bool removeFromCache);
void tp_clearConstraintsCache(const std::shared_ptr<sketch::MSLayer>& layer);
// The rules of the set the cache holds under `width` (0: the base set), in
// line with what is stored; null for a layer whose cache was never built.
const ConstraintRules* tpCachedConstraintRulesForWidth(const std::shared_ptr<sketch::MSLayer>& layer, int width);
// Starts loading what laying out these sibling layers reads first (each
// one's associations, mirrors and base rules), a level at a
// time for all of them: a pass over a large document then waits for
// memory once per level, not once per layer and level. Changes nothing.
void tpPrefetchLayoutData(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers);
// True unless the cache holds a set under the effective breakpoint (a
// layer never read has none): the set in use then comes from another width.
// A failure answers true.
bool tp_shouldCopyConstraintsOnChange(const std::shared_ptr<sketch::MSLayer>& layer);

// Set while the apply pass lays out the layer / its children (on an
// artboard: the whole artboard). Absent, so false, on a fresh layer.
bool tp_isApplyingConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_isApplyingConstraints(const std::shared_ptr<sketch::MSLayer>& layer, bool applying);
bool tp_isApplyingSublayersConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_isApplyingSublayersConstraints(const std::shared_ptr<sketch::MSLayer>& layer, bool applying);

}  // namespace zelto

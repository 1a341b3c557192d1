#pragma once
// A layer's constraint set brought in line with its frame after the user
// moved or resized it, each member keeping its kind (points stay points,
// shares of the parent stay shares); and the constraints a table cell
// keeps aside while it is one.
#include <memory>

namespace sketch {
class MSLayer;
}

namespace zelto {

class TDModelViewConstraints;

// `onlyDisabled`: refresh only the members that are not enabled. Answers
// the stored set, or null when nothing was stored.
std::shared_ptr<TDModelViewConstraints> tp_updateConstraintsFromFrame(const std::shared_ptr<sketch::MSLayer>& layer,
                                                                      bool onlyDisabled);

// The stash is kept in memory on the layer object, never in the document.
// Stashing records the layer's set in force, or that it has none.
void tp_stashConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
// Stores the stashed set back (a layer that had none loses its
// constraints). Without a stash, as after the document was opened again,
// the layer keeps the constraints it has.
void tp_unstashConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
// Stash, then pin the cell by top, left, right and height taken from its
// frame.
void tp_stashConstraintsAndSetCellConstraints(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto

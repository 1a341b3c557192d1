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
void tp_stashConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
void tp_unstashConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
void tp_stashConstraintsAndSetCellConstraints(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto

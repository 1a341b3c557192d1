#include "plugin/layout/frame_constraints.h"

#include "plugin/model/view_constraints.h"

namespace zelto {

std::shared_ptr<TDModelViewConstraints> tp_updateConstraintsFromFrame(const std::shared_ptr<sketch::MSLayer>& layer, bool onlyDisabled) { return {}; }
void tp_stashConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {}
void tp_unstashConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {}
void tp_stashConstraintsAndSetCellConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {}

}  // namespace zelto

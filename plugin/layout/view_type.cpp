#include "plugin/layout/view_type.h"

#include "plugin/model/view_constraints.h"

namespace zelto {

std::optional<std::string> tp_viewType(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void setTp_viewType(const std::shared_ptr<sketch::MSLayer>& layer, const std::optional<std::string>& viewType) {}
void tp_viewTypeUpdatedFrom(const std::shared_ptr<sketch::MSLayer>& layer, const std::optional<std::string>& from, const std::optional<std::string>& to) {}
void tp_arrangeLayersWithPadding(const std::shared_ptr<sketch::MSLayer>& container, float gap, int itemsPerRow) {}
void tp_arrangeLayersInGridWithPadding(const std::shared_ptr<sketch::MSLayer>& container, float gap, int maxInRow, int minInRow) {}
bool tp_isTextLayer(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void tp_storeTextAutoWidth(const std::shared_ptr<sketch::MSLayer>& layer) {}
bool tp_isAutoWidth(const std::shared_ptr<sketch::MSLayer>& layer) { return {}; }
void tp_removeBadModelConstraints(const std::shared_ptr<sketch::MSLayer>& layer, std::shared_ptr<TDModelViewConstraints> constraints, int stackType) {}
void tp_fixBadModelConstraints(const std::shared_ptr<sketch::MSLayer>& layer, std::shared_ptr<TDModelViewConstraints> constraints, int stackType) {}

}  // namespace zelto

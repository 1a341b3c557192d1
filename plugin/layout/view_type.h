#pragma once
// Layer-side services the layout engine and its tools share: the view type
// (which model class a layer maps to) and what a table does to its
// children's constraints; arranging a container's layers in rows; a text
// layer's remembered automatic width; the repair of stack items'
// constraints around a stack layout.
#include <memory>
#include <optional>
#include <string>

namespace sketch {
class MSLayer;
}

namespace zelto {

class TDModelViewConstraints;

// The stored model class name; nullopt when none ("" counts as none).
std::optional<std::string> tp_viewType(const std::shared_ptr<sketch::MSLayer>& layer);
// Stores it ("" for nullopt), then `tp_viewTypeUpdatedFrom`.
void setTp_viewType(const std::shared_ptr<sketch::MSLayer>& layer, const std::optional<std::string>& viewType);
void tp_viewTypeUpdatedFrom(const std::shared_ptr<sketch::MSLayer>& layer, const std::optional<std::string>& from,
                            const std::optional<std::string>& to);

void tp_arrangeLayersWithPadding(const std::shared_ptr<sketch::MSLayer>& container, float gap, int itemsPerRow);
void tp_arrangeLayersInGridWithPadding(const std::shared_ptr<sketch::MSLayer>& container, float gap, int maxInRow,
                                       int minInRow);

bool tp_isTextLayer(const std::shared_ptr<sketch::MSLayer>& layer);
void tp_storeTextAutoWidth(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_isAutoWidth(const std::shared_ptr<sketch::MSLayer>& layer);

// Stack type: 0 vertical, 1 horizontal. A null set means the layer's own.
void tp_removeBadModelConstraints(const std::shared_ptr<sketch::MSLayer>& layer,
                                  std::shared_ptr<TDModelViewConstraints> constraints, int stackType);
void tp_fixBadModelConstraints(const std::shared_ptr<sketch::MSLayer>& layer,
                               std::shared_ptr<TDModelViewConstraints> constraints, int stackType);

}  // namespace zelto

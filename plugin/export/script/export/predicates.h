#pragma once
// What the walk asks of a host layer. Classes are told exactly (a subclass
// does not count) unless the name says "kind".
#include <memory>
#include <string>

namespace sketch {
class MSLayer;
}

namespace zelto::script {

struct ExportScriptState;

bool isExactly(const std::shared_ptr<sketch::MSLayer>& layer, const char* className);
bool isGroup(const std::shared_ptr<sketch::MSLayer>& layer);
bool isMask(const std::shared_ptr<sketch::MSLayer>& layer);
// An exact rectangle, or a shape group whose only path is one.
bool isRectangle(const std::shared_ptr<sketch::MSLayer>& layer);
// The shape a layer draws as: a shape group's only path, or the layer
// itself when it is no shape group; null for a shape group of several paths.
std::shared_ptr<sketch::MSLayer> shapeOf(const std::shared_ptr<sketch::MSLayer>& layer);
bool isSymbolInstance(const std::shared_ptr<sketch::MSLayer>& layer);
bool isText(const std::shared_ptr<sketch::MSLayer>& layer);
bool isSlice(const std::shared_ptr<sketch::MSLayer>& layer);
bool isHotspot(const std::shared_ptr<sketch::MSLayer>& layer);
bool isArtboardExactly(const std::shared_ptr<sketch::MSLayer>& layer);
bool isTable(const std::shared_ptr<sketch::MSLayer>& layer);
// One of the view types the walk writes as they are, without subviews.
bool isSimpleModelClass(const std::string& viewType);
bool isStatusBar(const std::shared_ptr<sketch::MSLayer>& layer);
bool isWhiteStatusBar(const std::shared_ptr<sketch::MSLayer>& layer);
// Hidden here but shown at some breakpoint's width.
bool isShownByBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer);
// Named "…-zelto" or marked not to be exported.
bool shouldIgnore(const std::shared_ptr<sketch::MSLayer>& layer);
// The flatten rules: the layer is written as one image.
bool should_flatten_layer(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto::script

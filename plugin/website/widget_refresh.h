#pragma once
// A widget layer's picture: its HTML snippet rendered into its first
// enabled fill.
//
// Contract:
// - Only a widget shape group is refreshed; other objects are untouched.
// - The first enabled fill is reset to a plain colour fill at once; with a
//   snippet, the style's opacity is 0.5 while it renders and 1.0 again on
//   every answer of the renderer.
// - A picture is applied only while the layer still carries the rendered
//   snippet, still has a parent and still has an enabled fill: then the
//   fill becomes an image fill ("fill" pattern) of that picture.
#include <memory>

namespace sketch {
class MSLayer;
}

namespace zelto {

void tp_widgetRefreshImage(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto

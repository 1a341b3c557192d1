// Scenario verbs of the layer list in the document window, as the link
// overlay's hover bar sees it:
//   layer-list {hover: layer}   moves the pointer over that layer's row and
//                               prints the hover bar over the list: shown or
//                               not, and its frame in the list
//   layer-list {click: layer}   clicks that layer's row (through whatever
//                               lies over the list) and prints the
//                               document's selection
// The window's list is filled from the current page the first time.
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/event.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer_list.h"
#include "plugin/links/layer_list_overlay.h"

namespace zelto::sim {
namespace {

std::shared_ptr<sketch::MSLayerList> windowList(Scene& scene) {
  auto list = sketch::MSLayerList::inWindowOf(scene.document());
  if (!list) throw rt::Exception("the document window has no layer list");
  if (list->rows().empty()) list->reload();
  return list;
}

std::shared_ptr<TPLayerListOverlay> overlayOver(const sketch::MSLayerList& list) {
  for (const auto& view : list.subviews())
    if (auto overlay = std::dynamic_pointer_cast<TPLayerListOverlay>(view)) return overlay;
  return nullptr;
}

void sendMouse(Scene& scene, appkit::NSEventType type, gfx::Point inWindow) {
  auto window = scene.document()->window();
  window->sendEvent(*appkit::NSEvent::mouseEvent(type, inWindow, 0, 1, window));
}

gfx::Point rowCentre(Scene& scene, const sketch::MSLayerList& list, const rt::Value& name) {
  auto row = list.rowForLayer(scene.layer(name));
  if (!row) throw rt::Exception("the layer list shows no row for \"" + name.string() + "\"");
  return row->convertPointToView(row->bounds().center(), nullptr);
}

void layerListPointer(Scene& scene, const rt::Value& step) {
  auto list = windowList(scene);
  if (step["hover"].isString()) {
    sendMouse(scene, appkit::NSEventType::MouseMoved, rowCentre(scene, *list, step["hover"]));
    auto overlay = overlayOver(*list);
    const auto& bar = overlay ? overlay->rowHoverIndicator() : nullptr;
    rt::Value frame;
    if (bar && !bar->isHidden()) {
      const gfx::Rect f = list->convertRect(bar->bounds(), bar.get());
      frame = rt::Value::arrayOf({f.x, f.y, f.width, f.height});
    }
    scene.trace().emit("layerListHover", rt::Value::dictOf({{"layer", step["hover"]},
                                                            {"overlay", overlay != nullptr},
                                                            {"bar", frame}}));
    return;
  }
  if (step["click"].isString()) {
    const gfx::Point point = rowCentre(scene, *list, step["click"]);
    sendMouse(scene, appkit::NSEventType::LeftMouseDown, point);
    sendMouse(scene, appkit::NSEventType::LeftMouseUp, point);
    rt::Value::Array selection;
    for (const auto& layer : scene.document()->selectedLayers()) selection.push_back(layer->name());
    scene.trace().emit("layerListClick",
                       rt::Value::dictOf({{"layer", step["click"]}, {"selection", rt::Value(selection)}}));
    return;
  }
  throw rt::Exception("layer-list needs \"hover\" or \"click\" with a layer name");
}

[[maybe_unused]] const bool kLayerListOverlayRows = addSteps({{"layer-list", layerListPointer}});

}  // namespace
}  // namespace zelto::sim

/*
 * Turns the host document's selection, which may come as an array or as a layer-array object, into
 * layer lists. On top of that list it builds the selected artboards, the selection's common parent
 * group, and a new group that wraps the selection. tp_selectedLayers normalises the form, and
 * every other function starts from tp_selectedLayerList.
 */
#include "plugin/host/document_selection.h"

#include <algorithm>

#include "platform/sketch/document.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_tree.h"

namespace zelto {
namespace {

// Used only to name an unknown selection form in the log; kinds without a case of their own are
// named NSNumber.
std::string hostClassName(const rt::Value& value) {
  switch (value.kind()) {
    case rt::Value::Kind::Object: return value.object()->objcClass().name();
    case rt::Value::Kind::String: return "NSString";
    case rt::Value::Kind::Data: return "NSData";
    case rt::Value::Kind::Dictionary: return "NSDictionary";
    default: return "NSNumber";
  }
}

}  // namespace

std::vector<std::shared_ptr<sketch::MSLayer>> tp_selectedLayerList(const std::shared_ptr<sketch::MSDocument>& document) {
  std::vector<std::shared_ptr<sketch::MSLayer>> layers;
  const rt::Value selection = tp_selectedLayers(document);
  if (!selection.isArray()) return layers;
  for (const auto& item : selection.array())
    if (auto layer = item.as<sketch::MSLayer>()) layers.push_back(std::move(layer));
  return layers;
}

rt::Value tp_selectedLayers(const std::shared_ptr<sketch::MSDocument>& document) {
  rt::Value selection = document ? document->selectedLayersValue() : rt::Value();
  // Null and plain arrays pass through unchanged; the items of an array are not checked here.
  if (selection.isNull() || selection.isArray()) return selection;
  if (selection.isObject() && selection.object()->isKindOfClass("MSLayerArray")) {
    rt::Value::Array layers;
    if (auto array = selection.as<sketch::MSLayerArray>())
      for (const auto& layer : array->layers()) layers.emplace_back(layer);
    return layers;
  }
  tpLogErrorLine("-[NSDocument(MSDocumentZelto) tp_selectedLayers]",
                 "Unknown selectedLayer class " + hostClassName(selection));
  return rt::Value();
}

std::vector<std::shared_ptr<sketch::MSArtboardGroup>> tp_selectedArtboards(
    const std::shared_ptr<sketch::MSDocument>& document) {
  std::vector<std::shared_ptr<sketch::MSArtboardGroup>> artboards;
  for (const auto& layer : tp_selectedLayerList(document)) {
    auto artboard = layer->parentArtboard();
    // The linear find keeps each artboard once, by pointer.
    if (tp_isArtboard(artboard) && std::find(artboards.begin(), artboards.end(), artboard) == artboards.end())
      artboards.push_back(std::move(artboard));
  }
  return artboards;
}

std::shared_ptr<sketch::MSLayerGroup> tp_groupSelection(const std::shared_ptr<sketch::MSDocument>& document) {
  auto layers = tp_selectedLayerList(document);
  auto parent = tp_commonParent(document, layers);
  // Within one page the page itself is always a common parent; layers from
  // several pages or outside any page cannot be grouped.
  if (!parent) return nullptr;
  auto group = std::make_shared<sketch::MSLayerGroup>();
  // The group joins the parent before any layer moves, so its origin below is read where it sits.
  parent->addLayer(group);
  std::vector<gfx::Rect> placed;
  for (const auto& layer : layers) {
    // Every absolute rect is recorded before any layer leaves its parent, so all positions come
    // from the unchanged tree.
    placed.push_back(layer->absoluteRect());
    layer->removeFromParent();
  }
  gfx::Point origin = group->absoluteRect().origin();
  for (std::size_t i = 0; i < layers.size(); ++i) {
    group->addLayer(layers[i]);
    // Each frame is the saved absolute rect shifted by the group's origin: a layer at (120, 80) in
    // a group at (100, 50) gets (20, 30).
    layers[i]->setFrame(placed[i].offsetBy(-origin.x, -origin.y));
  }
  // The group started empty, so it is fitted only after every child is in place.
  tpGroupResizeToFitChildren(group);
  return group;
}

std::shared_ptr<sketch::MSLayerGroup> tp_commonParent(const std::shared_ptr<sketch::MSDocument>&,
                                                      const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
  if (layers.empty()) return nullptr;
  // The search starts from the first layer's parent and moves to the two-argument tp_commonParent
  // whenever tp_isParent rejects a layer.
  auto candidate = layers.front()->parentGroup();
  for (const auto& layer : layers)
    if (!tp_isParent(layer, candidate)) candidate = tp_commonParent(candidate, layer);
  return candidate;
}

}  // namespace zelto

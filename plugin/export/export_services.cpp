/*
 * Looks up artboards on a page by reading stored Zelto properties through tp_getProperty and the
 * host's prototype flows. tp_pageHome scans the page's artboards in order. tp_linkedArtboards
 * walks a layer tree recursively and maps every link id it finds to an artboard on the same page
 * by objectID.
 */
#include "plugin/export/export_services.h"

#include <functional>
#include <set>
#include <string>
#include <unordered_set>

#include "platform/sketch/export_host.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/layer_properties.h"

namespace zelto {
namespace {
using sketch::MSArtboardGroup;
using sketch::MSLayer;
}  // namespace

std::shared_ptr<MSArtboardGroup> tp_pageHome(const std::shared_ptr<sketch::MSPage>& page) {
  // An artboard counts as home only if "isAppRoot" is a number that is true; any other type is
  // ignored.
  if (!page) return nullptr;
  for (const auto& artboard : page->artboards())
    if (tp_getProperty(artboard, "isAppRoot").isNumber() && tp_getProperty(artboard, "isAppRoot").boolValue())
      return artboard;
  return nullptr;
}

std::vector<std::shared_ptr<MSArtboardGroup>> tp_linkedArtboards(const std::shared_ptr<MSLayer>& layer) {
  std::vector<std::shared_ptr<MSArtboardGroup>> result;
  auto page = layer ? layer->parentPage() : nullptr;
  if (!page) return result;
  auto candidates = page->artboards();
  // Keyed by artboard address, so an artboard linked many times appears once, at its first link.
  std::unordered_set<const MSLayer*> seen;
  // Only artboards on the layer's own page can match, so ids that point elsewhere add nothing.
  auto add = [&](const std::string& id) {
    for (const auto& artboard : candidates)
      if (artboard->objectID() == id && seen.insert(artboard.get()).second) result.push_back(artboard);
  };
  // Each master is walked once, which stops endless recursion when a master holds an instance of
  // itself and avoids repeat walks of shared masters.
  std::set<const MSLayer*> mastersWalked;
  std::function<void(const std::shared_ptr<MSLayer>&)> walk = [&](const std::shared_ptr<MSLayer>& l) {
    rt::Value actions = tp_getProperty(l, "actions");
    if (actions.isArray())
      for (const auto& action : actions.array())
        if (action["screenId"].isString()) add(action["screenId"].string());
    // Back links name no destination artboard, so they are skipped.
    if (auto flow = sketch::flow(*l); flow && !flow->isBack) add(flow->destination);
    if (auto children = tp_layers(l))
      for (const auto& child : *children) walk(child);
    if (auto instance = std::dynamic_pointer_cast<sketch::MSSymbolInstance>(l))
      if (auto master = instance->symbolMaster(); master && mastersWalked.insert(master.get()).second) walk(master);
  };
  walk(layer);
  return result;
}

}  // namespace zelto

/*
 * Builds and queries the link-like actions stored on layers: present, dismiss and submit actions,
 * the page's home artboard, anchor targets and overlay flags, all kept as plug-in values on host
 * layers. It also reads the host's own prototyping flow links and gathers the artboards a layer
 * tree links to. tp_collectLinkedArtboards walks a layer, its sublayers and its symbol masters. It
 * resolves screen IDs through a LinkedArtboardsWalk whose ID index is built on the first lookup
 * and then shared across the whole walk.
 */
#include "plugin/host/layer_links.h"

#include "platform/sketch/export_host.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/symbol.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/model/action.h"
#include "plugin/model/animation_web.h"
#include "plugin/model/decoder.h"

namespace zelto {
namespace {

using sketch::MSArtboardGroup;
using sketch::MSLayer;

constexpr const char* kEnterAnimationKey = "enterAnimation";
constexpr const char* kAppRootKey = "isAppRoot";
constexpr const char* kAnchorTargetKey = "isAnchorTarget";
constexpr const char* kModelIDKey = "modelID";
constexpr const char* kOverlayKey = "isOverlay";

// Present and dismiss actions, subclasses included. These are the ones tp_presentAndDismissActions
// answers.
bool isLinkAction(const ModelPtr& action) {
  const ModelClass& cls = action->model();
  return cls.isSubclassOf(TDModelActionPresentScreen::modelClass()) ||
         cls.isSubclassOf(TDModelActionDismissScreen::modelClass());
}

// Link actions plus submit actions: the ones tp_removeTransitionActions strips.
bool isTransitionAction(const ModelPtr& action) {
  return isLinkAction(action) || action->model().isSubclassOf(TDModelSubmitAction::modelClass());
}

// The trigger value every link made here gets.
constexpr std::int32_t kTapTrigger = 4;

}  // namespace

std::shared_ptr<TDModelActionPresentScreen> tpScreenLink(const std::string& screenId, int presentationType,
                                                         bool isOverlay) {
  auto link = TDModel::create<TDModelActionPresentScreen>();
  link->screenId = screenId;
  link->presentationType = presentationType;
  link->trigger = kTapTrigger;
  link->isOverlay = isOverlay;
  return link;
}

// The link targets a layer by its ID rather than a screen, so screenId is not set here.
std::shared_ptr<TDModelActionPresentScreen> tpAnchorLink(const std::string& targetLayerID) {
  auto link = TDModel::create<TDModelActionPresentScreen>();
  link->anchorTargetId = targetLayerID;
  link->presentationType = 2;
  link->trigger = kTapTrigger;
  return link;
}

std::shared_ptr<TDModelActionPresentScreen> tpURLLink(const std::string& url, bool inNewTab) {
  auto link = TDModel::create<TDModelActionPresentScreen>();
  link->customURL = url;
  // Without inNewTab, customURLOpenIn is left as it was created.
  if (inNewTab) link->customURLOpenIn = "_blank";
  link->presentationType = 2;
  link->trigger = kTapTrigger;
  return link;
}

std::shared_ptr<TDModelActionDismissScreen> tpBackLink(bool isOverlay) {
  auto link = TDModel::create<TDModelActionDismissScreen>();
  link->trigger = kTapTrigger;
  link->isOverlay = isOverlay;
  return link;
}

std::vector<ModelPtr> tp_presentAndDismissActions(const std::shared_ptr<MSLayer>& layer) {
  std::vector<ModelPtr> links;
  if (auto actions = tp_actions(layer))
    for (const auto& action : *actions)
      if (isLinkAction(action)) links.push_back(action);
  return links;
}

// A layer without actions is left untouched. Otherwise the remaining list is stored, which removes
// "actions" when nothing remains.
void tp_removeTransitionActions(const std::shared_ptr<MSLayer>& layer) {
  auto actions = tp_actions(layer);
  if (!actions) return;
  std::vector<ModelPtr> kept;
  for (const auto& action : *actions)
    if (!isTransitionAction(action)) kept.push_back(action);
  setTp_actions(layer, kept);
}

// A layer without actions starts an empty list, and the new action goes last.
void tp_addAction(const std::shared_ptr<MSLayer>& layer, const ModelPtr& action) {
  if (!action) return;
  auto actions = tp_actions(layer).value_or(std::vector<ModelPtr>{});
  actions.push_back(action);
  setTp_actions(layer, actions);
}

ModelPtr tp_enterAnimation(const std::shared_ptr<MSLayer>& layer) {
  return TDModelDecoder::modelObjectFromDictionary(TPHostAccess::getZeltoModelProperty(kEnterAnimationKey, layer));
}

void setTp_enterAnimation(const std::shared_ptr<MSLayer>& layer, const std::shared_ptr<TDModelAnimationWeb>& animation) {
  TPHostAccess::setZeltoModelProperty(kEnterAnimationKey, animation ? animation->toDictionary() : rt::Value(), layer);
}

bool tp_isAppRoot(const std::shared_ptr<MSLayer>& artboard) {
  return valueIsTrue(TPHostAccess::getZeltoModelProperty(kAppRootKey, artboard));
}

void setTp_isAppRoot(const std::shared_ptr<MSLayer>& artboard, bool isRoot) {
  TPHostAccess::setZeltoModelProperty(kAppRootKey, rt::Value(isRoot), artboard);
}

// When the artboard has a page, the flag is first cleared on every artboard of that page, so
// afterwards this one is the page's only flagged home.
void tp_makePageHome(const std::shared_ptr<MSLayer>& artboard) {
  if (auto page = artboard->parentPage())
    for (const auto& other : page->artboards()) setTp_isAppRoot(other, false);
  setTp_isAppRoot(artboard, true);
}

std::shared_ptr<MSArtboardGroup> tp_pageArtboardWithID(const std::shared_ptr<sketch::MSPage>& page,
                                                       const std::string& screenId) {
  if (!page) return nullptr;
  for (const auto& artboard : page->artboards())
    if (artboard->objectID() == screenId) return artboard;
  return nullptr;
}

// The first artboard in page order that is flagged as home; null when none is.
std::shared_ptr<MSArtboardGroup> tp_pageHome(const std::shared_ptr<sketch::MSPage>& page) {
  if (!page) return nullptr;
  for (const auto& artboard : page->artboards())
    if (tp_isAppRoot(artboard)) return artboard;
  return nullptr;
}

void setTp_isAnchorTarget(const std::shared_ptr<MSLayer>& layer, bool isTarget) {
  TPHostAccess::setZeltoModelProperty(kAnchorTargetKey, rt::Value(isTarget), layer);
}

// The flag and the layer's current object ID are written as two separate properties.
void tp_makeAnchorTarget(const std::shared_ptr<MSLayer>& layer) {
  if (!layer) return;
  setTp_isAnchorTarget(layer, true);
  TPHostAccess::setZeltoModelProperty(kModelIDKey, layer->objectID(), layer);
}

// The flag is stored as the artboard's own object ID in a string, not as a boolean. A stored
// string that names any other ID reads as false.
bool tp_isOverlay(const std::shared_ptr<MSLayer>& artboard) {
  if (!artboard) return false;
  const rt::Value stored = TPHostAccess::valueForKey(kOverlayKey, artboard);
  return stored.isString() && stored.string() == artboard->objectID();
}

void setTp_isOverlay(const std::shared_ptr<MSLayer>& artboard, bool isOverlay) {
  if (!artboard) return;
  // Clearing writes std::string() in place of the ID instead of removing the key.
  TPHostAccess::setValue(isOverlay ? artboard->objectID() : std::string(), kOverlayKey, artboard);
}

std::shared_ptr<MSArtboardGroup> tp_sketchLinkedArtboard(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_sketchLinkedArtboard]", [&]() -> std::shared_ptr<MSArtboardGroup> {
    // Only layers that answer flow can carry a host prototyping link; other layers answer null
    // without being asked.
    if (!layer || !layer->respondsToSelector("flow")) return nullptr;
    auto flow = sketch::flowConnection(*layer);
    // A back link has no destination here; tp_sketchLinkedBack reports it instead.
    if (!flow || flow->isBackAction()) return nullptr;
    auto destination = flow->destinationArtboard();
    // A destination that is not an artboard answers null.
    return tp_isArtboard(destination) ? std::dynamic_pointer_cast<MSArtboardGroup>(destination) : nullptr;
  });
}

bool tp_sketchLinkedBack(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_sketchLinkedBack]", [&] {
    if (!layer || !layer->respondsToSelector("flow")) return false;
    auto flow = sketch::flowConnection(*layer);
    return flow && flow->isBackAction();
  });
}

LinkedArtboardsWalk::LinkedArtboardsWalk(Artboards candidates) : candidates_(std::move(candidates)) {
  // Null candidates are dropped so the index can call objectID on each one.
  std::erase(candidates_, nullptr);
}

void LinkedArtboardsWalk::appendCandidatesWithID(const std::string& id, Artboards& to) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  if (id.empty()) return;  // anchor and external links name no screen
  // The index is built lazily on the first lookup, because nextWithSameID_ only reaches the
  // candidate count once it has been built. With no candidates the sizes already match, nothing is
  // built, and lookups find nothing.
  if (nextWithSameID_.size() != candidates_.size()) {
    firstWithID_.reserve(candidates_.size());
    nextWithSameID_.assign(candidates_.size(), kNone);
    // Walks backwards so each ID's entry ends at its lowest index and each chain runs upward. IDs
    // [A, B, A] give firstWithID_ A→0 and B→1, and nextWithSameID_ [2, none, none], so a lookup of
    // A appends candidates 0 and then 2, in candidate order.
    for (std::size_t i = candidates_.size(); i-- > 0;) {
      auto [entry, added] = firstWithID_.try_emplace(candidates_[i]->objectID(), i);
      if (!added) {
        nextWithSameID_[i] = entry->second;
        entry->second = i;
      }
    }
  }
  auto found = firstWithID_.find(id);
  // An ID that no candidate has appends nothing.
  for (std::size_t i = found == firstWithID_.end() ? kNone : found->second; i != kNone; i = nextWithSameID_[i])
    to.push_back(candidates_[i]);
}

// Appends the artboards named by the layer's stored actions and its host flow destination, then
// recurses into its sublayers and into symbol masters. Nothing is deduplicated: an artboard linked
// from several places appears once per link.
void tp_collectLinkedArtboards(const std::shared_ptr<MSLayer>& layer, std::vector<std::shared_ptr<MSArtboardGroup>>& linked,
                               LinkedArtboardsWalk& walk) {
  tpProtect("-[NSObject(MSLayerZelto) tp_collectLinkedArtboards:allArtboards:]", [&] {
    if (!layer) return;
    if (auto actions = tp_actions(layer))
      for (const auto& model : *actions) {
        auto action = std::dynamic_pointer_cast<TDModelAction>(model);
        // Models that are not a TDModelAction, or that name no screens, add nothing.
        auto ids = action ? action->linkedScreenIDs() : std::nullopt;
        if (!ids) continue;
        for (const auto& id : *ids) walk.appendCandidatesWithID(id, linked);
      }
    if (auto destination = tp_sketchLinkedArtboard(layer)) linked.push_back(destination);
    if (auto sublayers = tp_layers(layer))
      for (const auto& sublayer : *sublayers) tp_collectLinkedArtboards(sublayer, linked, walk);
    // A symbol master is walked only when walk.firstVisitOf answers true for it.
    if (tp_isSymbolInstance(layer))
      if (auto master = std::static_pointer_cast<sketch::MSSymbolInstance>(layer)->symbolMaster();
          master && walk.firstVisitOf(*master))
        tp_collectLinkedArtboards(master, linked, walk);
  });
}

}  // namespace zelto

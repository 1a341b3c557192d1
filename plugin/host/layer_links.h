#pragma once
// Links and page roles on host layers: a layer's link actions (kept in its
// stored actions, layer_actions.h), its website entrance animation, the
// home and overlay marks of an artboard, the anchor-target mark of a layer,
// the host's own prototype link, and the walk that finds the artboards a
// layer tree links to.
//
// Link records: every link is one present-screen or dismiss-screen action
// with trigger 4. A layer holds at most one of them (or one submit action):
// writers call tp_removeTransitionActions, then tp_addAction, so the other
// actions stay, in order, ahead of the new link.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "plugin/host/layer_actions.h"

namespace sketch {
class MSArtboardGroup;
class MSLayer;
class MSPage;
}  // namespace sketch

namespace zelto {

class TDModelActionDismissScreen;
class TDModelActionPresentScreen;
class TDModelAnimationWeb;

// ---- link records, as every writer makes them (trigger 4, "Tap") ----
// To an artboard: presentationType 2 from the canvas, 1 from the Flow
// section and for the host's converted links.
std::shared_ptr<TDModelActionPresentScreen> tpScreenLink(const std::string& screenId, int presentationType,
                                                         bool isOverlay = false);
// To a layer of the same artboard (screenId stays empty).
std::shared_ptr<TDModelActionPresentScreen> tpAnchorLink(const std::string& targetLayerID);
// To an address, kept as typed; a new tab stores customURLOpenIn "_blank".
std::shared_ptr<TDModelActionPresentScreen> tpURLLink(const std::string& url, bool inNewTab);
// Back (NO) or dismiss an overlay (YES).
std::shared_ptr<TDModelActionDismissScreen> tpBackLink(bool isOverlay);

// ---- actions that make links ----
// The present-screen and dismiss-screen actions, in stored order (empty
// when there are none).
std::vector<ModelPtr> tp_presentAndDismissActions(const std::shared_ptr<sketch::MSLayer>& layer);
// Stores the actions that are neither present-screen, dismiss-screen nor
// submit actions, in order. Entries that do not decode are dropped with
// them; a layer without actions is left untouched.
void tp_removeTransitionActions(const std::shared_ptr<sketch::MSLayer>& layer);
// Appends the action after the stored ones (none stored counts as an empty
// list) and stores the list; it replaces nothing.
void tp_addAction(const std::shared_ptr<sketch::MSLayer>& layer, const ModelPtr& action);

// ---- website entrance animation ("enterAnimation") ----
// Whatever model the stored dictionary decodes to; null when absent.
ModelPtr tp_enterAnimation(const std::shared_ptr<sketch::MSLayer>& layer);
// Null removes the value.
void setTp_enterAnimation(const std::shared_ptr<sketch::MSLayer>& layer,
                          const std::shared_ptr<TDModelAnimationWeb>& animation);

// ---- page roles ----
// "isAppRoot" read as a boolean; absent reads NO.
bool tp_isAppRoot(const std::shared_ptr<sketch::MSLayer>& artboard);
// NO is stored as false, not removed.
void setTp_isAppRoot(const std::shared_ptr<sketch::MSLayer>& artboard, bool isRoot);
// Makes the artboard its page's one home: every artboard of that page loses
// the mark first; other pages are not touched.
void tp_makePageHome(const std::shared_ptr<sketch::MSLayer>& artboard);
// The first artboard in page order whose tp_isAppRoot is YES; several may
// carry the mark, only the first is home.
std::shared_ptr<sketch::MSArtboardGroup> tp_pageHome(const std::shared_ptr<sketch::MSPage>& page);
// The first artboard of the page whose objectID is `screenId` (a link's
// target); none without a page or such an artboard.
std::shared_ptr<sketch::MSArtboardGroup> tp_pageArtboardWithID(const std::shared_ptr<sketch::MSPage>& page,
                                                               const std::string& screenId);

// Writes "isAnchorTarget" as a boolean.
void setTp_isAnchorTarget(const std::shared_ptr<sketch::MSLayer>& layer, bool isTarget);
// What an anchor link's target is given: the anchor-target mark, and
// "modelID" set to its objectID, which anchor links store as
// anchorTargetId, so the exported view carries the id the link names.
void tp_makeAnchorTarget(const std::shared_ptr<sketch::MSLayer>& layer);

// The direct layer value "isOverlay" (outside the property dictionary)
// holds the artboard's own objectID while it is an overlay, so a copy that
// took the value over from its source is not one.
bool tp_isOverlay(const std::shared_ptr<sketch::MSLayer>& artboard);
// YES stores the artboard's objectID, NO the empty string.
void setTp_isOverlay(const std::shared_ptr<sketch::MSLayer>& artboard, bool isOverlay);

// ---- the host's own prototype link ----
// Its destination when the link is not a back link and leads to an
// artboard (on any page); null otherwise, and when the host fails (logged).
std::shared_ptr<sketch::MSArtboardGroup> tp_sketchLinkedArtboard(const std::shared_ptr<sketch::MSLayer>& layer);
// The layer's own link is a back link; NO when the host fails (logged).
bool tp_sketchLinkedBack(const std::shared_ptr<sketch::MSLayer>& layer);

// ---- the linked-artboard walk ----
// One walk over layer trees: the candidate artboards by objectID, and the
// symbol masters already walked. A master is walked once per walk however
// many instances use it (it adds the same artboards each time), which also
// ends the walk of a master that holds an instance of itself.
class LinkedArtboardsWalk {
 public:
  using Artboards = std::vector<std::shared_ptr<sketch::MSArtboardGroup>>;
  explicit LinkedArtboardsWalk(Artboards candidates);

  // Appends the candidates whose objectID is `id`, in candidate order.
  void appendCandidatesWithID(const std::string& id, Artboards& to);
  // True the first time this master is met in the walk.
  bool firstVisitOf(const sketch::MSLayer& master) { return walkedMasters_.insert(&master).second; }

 private:
  Artboards candidates_;
  // objectID → the first candidate holding it, and from each candidate the
  // next one holding the same id (ids repeat only in broken documents).
  // Made on the first look-up; the keys view the candidates' own ids.
  std::unordered_map<std::string_view, std::size_t> firstWithID_;
  std::vector<std::size_t> nextWithSameID_;
  std::unordered_set<const sketch::MSLayer*> walkedMasters_;
};

// Appends, for the layer and everything below it (sublayers in order, then
// a symbol instance's master): the candidates named by every action's
// linked screen ids, and the host link's destination (not checked against
// the candidates). Repeats are left in. Each layer is one protected unit: a
// failure ends that layer's walk (logged), what was appended stays.
void tp_collectLinkedArtboards(const std::shared_ptr<sketch::MSLayer>& layer,
                               std::vector<std::shared_ptr<sketch::MSArtboardGroup>>& linked,
                               LinkedArtboardsWalk& walk);

}  // namespace zelto

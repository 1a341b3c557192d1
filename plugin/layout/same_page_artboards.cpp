/*
 * Same-page groups are kept in one page property that every change reads whole, edits as a copy
 * and writes back. readGroups parses that property and tolerates any shape. writeGroups stores the
 * list, or an empty value once no group is left. Lookups scan the groups from the back, so the
 * last group holding an id decides. The overlay opener sits in a function-local static that upper
 * layers fill. addSimilarForSelectedArtboard only checks the selection before calling it.
 */
#include "plugin/layout/same_page_artboards.h"

#include <algorithm>

#include "platform/sketch/layer.h"
#include "platform/sketch/document.h"
#include "plugin/foundation/collections.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/upward_call.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_predicates.h"

namespace zelto {
namespace {

constexpr const char* kSimilarScreenIdsKey = "similarScreenIds";

using Groups = std::vector<SimilarArtboardIds>;

// A stored value that is not an array yields no groups. Inner entries that are not arrays are
// skipped and non-string ids are dropped, so a group can come back with fewer than two ids, or
// empty.
Groups readGroups(const std::shared_ptr<sketch::MSPage>& page) {
  Groups groups;
  if (!page) return groups;
  rt::Value stored = TPHostAccess::getZeltoModelProperty(kSimilarScreenIdsKey, page);
  if (!stored.isArray()) return groups;
  for (const auto& group : stored.array()) {
    if (!group.isArray()) continue;
    SimilarArtboardIds ids;
    for (const auto& id : group.array())
      if (id.isString()) ids.push_back(id.string());
    groups.push_back(std::move(ids));
  }
  return groups;
}

void writeGroups(const std::shared_ptr<sketch::MSPage>& page, const Groups& groups) {
  if (groups.empty()) {
    // With no group left, an empty value is stored in place of an empty list.
    TPHostAccess::setZeltoModelProperty(kSimilarScreenIdsKey, rt::Value(), page);
    return;
  }
  rt::Value::Array value;
  for (const auto& group : groups) value.push_back(rt::Value(rt::Value::Array(group.begin(), group.end())));
  TPHostAccess::setZeltoModelProperty(kSimilarScreenIdsKey, rt::Value(std::move(value)), page);
}

using Opener = std::function<void(const std::shared_ptr<sketch::MSArtboardGroup>&)>;
// Function-local static: it is created on first use and shared by every caller, and it holds
// whatever setSimilarArtboardsOverlayOpener last set.
UpwardCall<const std::shared_ptr<sketch::MSArtboardGroup>&>& overlayOpener() {
  static UpwardCall<const std::shared_ptr<sketch::MSArtboardGroup>&> call;
  return call;
}

}  // namespace

void setSimilarArtboardsOverlayOpener(Opener opener) { overlayOpener().set(std::move(opener)); }

void addSimilarForSelectedArtboard() {
  tpProtect("+[TPSketch addSimilarForSelectedArtboard]", [] {
    auto document = TPHostAccess::currentDocument();
    const auto selection = document ? document->selectedLayers() : std::vector<std::shared_ptr<sketch::MSLayer>>{};
    // Only a selection of exactly one layer that passes tp_isArtboard is cast. Two artboards, a
    // non-artboard, no selection or no document all end at the popup.
    auto artboard = selection.size() == 1 && tp_isArtboard(selection[0])
                        ? std::dynamic_pointer_cast<sketch::MSArtboardGroup>(selection[0])
                        : nullptr;
    if (!artboard) {
      showPopupWithText("Please Select an Artboard to Add Breakpoints");
      return;
    }
    overlayOpener()(artboard);
  });
}

std::optional<SimilarArtboardIds> tp_screenSimilarArtboardsIds(const std::shared_ptr<sketch::MSArtboardGroup>& artboard) {
  if (!artboard) return std::nullopt;
  const Groups groups = readGroups(artboard->parentPage());
  // Scanning from the back makes the last group win when an id repeats across groups. The returned
  // copy includes the artboard's own id.
  for (auto it = groups.rbegin(); it != groups.rend(); ++it)
    if (listContains(*it, artboard->objectID())) return *it;
  return std::nullopt;
}

std::optional<std::vector<std::shared_ptr<sketch::MSArtboardGroup>>> tp_screenSimilarArtboards(
    const std::shared_ptr<sketch::MSArtboardGroup>& artboard) {
  auto group = tp_screenSimilarArtboardsIds(artboard);
  if (!group) return std::nullopt;
  std::vector<std::shared_ptr<sketch::MSArtboardGroup>> out;
  // The result follows the page's artboard order, not join order. Ids matching no artboard on the
  // page are skipped, so a group whose other members are gone answers an empty vector rather than
  // nullopt.
  for (const auto& other : artboard->parentPage()->artboards())
    if (other != artboard && listContains(*group, other->objectID())) out.push_back(other);
  return out;
}

void tp_screenAddSimilarArtboard(const std::shared_ptr<sketch::MSArtboardGroup>& artboard,
                                 const std::shared_ptr<sketch::MSArtboardGroup>& other) {
  if (!artboard || !other) return;
  auto page = artboard->parentPage();
  if (!page) return;
  auto group = tp_screenSimilarArtboardsIds(artboard);
  // Already a member of the artboard's group, so nothing is written.
  if (group && listContains(*group, other->objectID())) return;
  Groups groups = readGroups(page);
  if (group) {
    // The group was read from this same list, so find meets an equal entry. Appending keeps the
    // join order.
    auto at = std::find(groups.begin(), groups.end(), *group);
    at->push_back(other->objectID());
  } else {
    // No group yet: a new pair is stored with the artboard first, e.g. [A, B].
    groups.push_back({artboard->objectID(), other->objectID()});
  }
  writeGroups(page, groups);
}

void tp_screenDetachSimilarsArtboards(const std::shared_ptr<sketch::MSArtboardGroup>& artboard) {
  auto group = tp_screenSimilarArtboardsIds(artboard);
  // An empty group can come from dropped non-string ids, and there is nothing to remove from it.
  if (!group || group->empty()) return;
  auto page = artboard->parentPage();
  Groups groups = readGroups(page);
  auto at = std::find(groups.begin(), groups.end(), *group);
  SimilarArtboardIds rest;
  for (const auto& id : *group)
    if (id != artboard->objectID()) rest.push_back(id);
  // Example: detaching B from [A, B, C] leaves [A, C]. Detaching A from [A, B] leaves only [B], so
  // the whole group is erased.
  if (rest.size() < 2)
    groups.erase(at);
  else
    *at = rest;
  writeGroups(page, groups);
}

}  // namespace zelto

/*
 * Collects an artboard's linked artboards in two passes: first the link walk, then its same-page
 * group. It then removes duplicates by object identity.
 */
#include "plugin/layout/linked_artboards.h"

#include <unordered_set>

#include "platform/sketch/layer.h"
#include "plugin/layout/same_page_artboards.h"

namespace zelto {

std::vector<std::shared_ptr<sketch::MSArtboardGroup>> tp_linkedArtboards(
    const std::shared_ptr<sketch::MSArtboardGroup>& artboard) {
  std::vector<std::shared_ptr<sketch::MSArtboardGroup>> linked;
  if (!artboard) return linked;
  auto page = artboard->parentPage();
  // An artboard with no page walks with an empty candidate list.
  LinkedArtboardsWalk walk(page ? page->artboards() : std::vector<std::shared_ptr<sketch::MSArtboardGroup>>{});
  tp_collectLinkedArtboards(artboard, linked, walk);
  if (auto similar = tp_screenSimilarArtboards(artboard)) linked.insert(linked.end(), similar->begin(), similar->end());
  std::unordered_set<const sketch::MSArtboardGroup*> seen;
  // The first occurrence of each artboard, compared by pointer, stays; any later copy, such as one
  // the same-page group adds again, is erased.
  std::erase_if(linked, [&](const auto& found) { return !seen.insert(found.get()).second; });
  return linked;
}

}  // namespace zelto

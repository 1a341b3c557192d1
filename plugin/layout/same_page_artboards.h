#pragma once
// Same-page groups: artboards of one page that show one web page at several
// widths. The page keeps them as "similarScreenIds", a list of groups, each
// a list of at least two artboard objectIDs in the order they joined; the
// value is removed with its last group. When an id stands in several groups
// the last one holding it is the artboard's group.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sketch {
class MSArtboardGroup;
}

namespace zelto {

// Posted (object: the overlay's selected artboard, no user info) by the
// same-page canvas overlay after it joined or detached an artboard.
inline constexpr const char* kTPSimilarArtboardsContentOverlayViewSimilars =
    "kTPSimilarArtboardsContentOverlayViewSimilars";

using SimilarArtboardIds = std::vector<std::string>;

// The artboard's group; none without one (or without a page).
std::optional<SimilarArtboardIds> tp_screenSimilarArtboardsIds(const std::shared_ptr<sketch::MSArtboardGroup>& artboard);
// The other artboards of its page whose ids stand in its group, in page
// order; none when it has no group.
std::optional<std::vector<std::shared_ptr<sketch::MSArtboardGroup>>> tp_screenSimilarArtboards(
    const std::shared_ptr<sketch::MSArtboardGroup>& artboard);
// Appends `other` to the artboard's group, or stores the pair as a new
// group. `other`'s own group is not looked at: callers detach it first.
void tp_screenAddSimilarArtboard(const std::shared_ptr<sketch::MSArtboardGroup>& artboard,
                                 const std::shared_ptr<sketch::MSArtboardGroup>& other);
// Takes the artboard out of its group; a group left with one id goes.
void tp_screenDetachSimilarsArtboards(const std::shared_ptr<sketch::MSArtboardGroup>& artboard);


// With exactly one artboard selected in the current document, opens the
// same-page canvas overlay for it; otherwise shows the popup "Please Select
// an Artboard to Add Breakpoints". The overlay lives with the links tools,
// above this library: they register its opener (none: nothing opens).
void addSimilarForSelectedArtboard();
void setSimilarArtboardsOverlayOpener(std::function<void(const std::shared_ptr<sketch::MSArtboardGroup>&)> opener);

}  // namespace zelto

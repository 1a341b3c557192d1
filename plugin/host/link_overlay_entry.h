#pragma once
// The way into the canvas link overlay, which lives with the links tools
// above every library that opens it: they register its opener when the
// plug-in loads (none: nothing opens).
#include "plugin/foundation/upward_call.h"

namespace zelto {

// Posted after links are stored or removed (object: the first layer whose
// link changed, no user info); link views refresh on it from any object.
inline constexpr const char* kTPLinksContentOverlayViewUpdatedActions = "kTPLinksContentOverlayViewUpdatedActions";

// Link types of the overlay.
inline constexpr long kLinkTypePlain = 0;
inline constexpr long kLinkTypeOverlay = 1;

// Opens the overlay over the current document's window in the given link
// type; the overlay's own opening decides whether anything opens.
UpwardCall<long>& linkOverlayOpener();
// The create-link command: the overlay in plain-link mode; an exception is
// logged.
void createLinkForSelectedLayer();

}  // namespace zelto

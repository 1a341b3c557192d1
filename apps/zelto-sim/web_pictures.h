#pragma once
// Pictures of windows whose web views show their pages as the real web
// engine draws them. A scenario plays its pages on the recording engine
// (nothing loads there, so a plain snapshot leaves the web areas blank);
// for a picture, each web view's last page is loaded again, at the view's
// size, in a view of the real engine, and photographed into its place.
// Without a display the web areas stay as the snapshot has them.
#include "platform/appkit/window.h"
#include "platform/graphics/bitmap.h"

namespace zelto::sim {

gfx::Bitmap snapshotWithPages(appkit::NSWindow& window);

}  // namespace zelto::sim

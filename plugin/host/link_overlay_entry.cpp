/*
 * Holds the process-wide link-overlay opener and invokes it in plain-link mode for the create-link
 * command.
 */
#include "plugin/host/link_overlay_entry.h"

#include "plugin/foundation/logging.h"

namespace zelto {

UpwardCall<long>& linkOverlayOpener() {
  static UpwardCall<long> call;
  return call;
}

void createLinkForSelectedLayer() {
  tpProtect("+[TPSketch createLinkForSelectedLayer]", [] { linkOverlayOpener()(kLinkTypePlain); });
}

}  // namespace zelto

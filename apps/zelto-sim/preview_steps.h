#pragma once
// The preview a scenario opened last (preview-open), for the verbs of
// other files; it lives until the next one.
#include <memory>

#include "plugin/preview/interactions_services.h"

namespace appkit {
class NSWindow;
}

namespace zelto::sim {

struct Preview {
  std::shared_ptr<TDWindowContext> context;
  std::shared_ptr<TPInteractionsCanvasController> canvas;
  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<TPStateView> host;
  TDUIViewPtr root;
};

// Throws when no preview is open.
Preview& openPreview();

}  // namespace zelto::sim

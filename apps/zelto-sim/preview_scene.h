#pragma once
// The live preview a scenario opened (preview-open), shared by the files
// whose verbs act on it.
#include <functional>
#include <memory>
#include <string>

#include "apps/zelto-sim/steps.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/preview/ui_view.h"

namespace appkit {
class NSWindow;
}

namespace zelto::sim {

// The preview the scenario opened last; it lives until the next one.
struct Preview {
  std::shared_ptr<TDWindowContext> context;
  std::shared_ptr<TPInteractionsCanvasController> canvas;
  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<TPStateView> host;
  TDUIViewPtr root;
};

// Throws when no preview is open.
Preview& openPreview();
// While the open preview runs as a component, one "preview-component" line:
// its state, each listening view's path and interaction bits, whether a
// timer waits and whether a heat map shows.
void emitComponent(Scene& scene);
// One "preview-view" line per live view: path, frame, rotation, alpha.
void emitPreviewTree(Scene& scene, const TDUIViewPtr& view);
// Writes a PNG of the preview's window every 1/30 virtual second while
// advancing the clock, from time 0 up to `seconds` or until `done`
// answers true after the first: <base>-000.png, -001.png … (a ".png" on
// `base` is dropped). Answers how many it wrote.
int writePreviewFrames(Scene& scene, const std::string& base, double seconds, const std::function<bool()>& done);

}  // namespace zelto::sim

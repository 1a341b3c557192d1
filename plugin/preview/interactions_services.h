#pragma once
// The least of the interactions editor that the live views stand on
// besides the editing context (window_context.h): the action hub, the
// canvas that owns the trees as their delegate, and the state view that
// hosts one state's tree. The editor itself builds on these.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/model/action.h"
#include "plugin/model/assets_library.h"
#include "plugin/model/view.h"
#include "plugin/model/view_state.h"
#include "plugin/preview/ui_view.h"
#include "plugin/preview/window_context.h"

namespace appkit {
class NSScrollView;
class NSWindow;
}  // namespace appkit

namespace zelto {

class TPStateView;
class TPStatesContainer;

// The action hub: only the component-action overlay is needed here.
class TPInteractionsActions : public rt::Object {
  RT_CLASS(TPInteractionsActions)
 public:
  explicit TPInteractionsActions(const std::shared_ptr<TDWindowContext>& context) : context_(context) {}
  // In component mode, with exactly one visible live view selected, or
  // none and a state view selected.
  bool canAddComponentAction() const;
  // Opens the overlay for the selected live view, else the selected state
  // view; the overlay is the editor's, so here the request is recorded.
  void addComponentAction();
  const std::vector<rt::ObjectPtr>& componentActionRequests() const { return requests_; }

  // Zoom of the context's canvas (interactions_zoom.cpp). Setting it
  // applies no bounds of its own: the scroll view's limits decide.
  float zoom() const;
  void setZoom(float zoom, bool animated);
  void zoomIn();
  void zoomOut();
  void zoomOriginalSize(bool animated);
  // Every state in view, never above 1; while recording the screen, a
  // power of one half so that recorded pixels stay whole.
  void zoomFitToScreenOr1(bool animated);

 private:
  std::weak_ptr<TDWindowContext> context_;
  std::vector<rt::ObjectPtr> requests_;
};

}  // namespace zelto

// The canvas and the state views stand on the context.
#include "plugin/preview/interactions_canvas_controller.h"  // IWYU pragma: export

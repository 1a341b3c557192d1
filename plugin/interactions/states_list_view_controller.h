#pragma once
// The editor's left pane, in least form: the states and their layers for
// the current context, under a header ("States" or "Keyframes"). It
// already decides what the canvas may select.
#include <memory>
#include <string>

#include "platform/appkit/view_controller.h"
#include "plugin/preview/interactions_services.h"

namespace zelto {

class TPStatesListViewController : public appkit::NSViewController,
                                   public TDWindowContextSubscriber,
                                   public TPInteractionsCanvasSelectionDelegate {
  RT_CLASS(TPStatesListViewController)
 public:
  static constexpr const char* kNibName = "TPStatesListViewController";
  // From its nib in the plug-in's bundle.
  static std::shared_ptr<TPStatesListViewController> instantiate();

  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  // Subscribes to each context it is given and keeps the last.
  void setContext(const std::shared_ptr<TDWindowContext>& context);
  const std::string& headerText() const { return headerText_; }
  void setHeaderText(std::string text) { headerText_ = std::move(text); }

  // A state view, or a live view that is not inside a nested component.
  bool canvasControllerShouldAllowSelectionOf(TPInteractionsCanvasController& canvas,
                                              const std::shared_ptr<appkit::NSView>& view) override;
  // No rows yet to light up.
  void canvasControllerShowHoverSelectionIndicatorForView(TPInteractionsCanvasController&,
                                                          const std::shared_ptr<appkit::NSView>&) override {}
  void canvasControllerHideHoverSelectionIndicator(TPInteractionsCanvasController&) override {}

 private:
  std::weak_ptr<TDWindowContext> context_;
  std::string headerText_;
};

}  // namespace zelto

#pragma once
// The editor's window toolbar, in least form: installed over the host's
// once a context exists, given back on close; its back button names where
// it leads and its add-transition item follows the selection.
#include <memory>
#include <string>

#include "plugin/preview/interactions_services.h"

namespace zelto {

class TPInteractionsController;

class TPInteractionsToolbar : public rt::Object {
  RT_CLASS(TPInteractionsToolbar)
 public:
  std::weak_ptr<TPInteractionsController> interactionsController;
  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  void setContext(const std::shared_ptr<TDWindowContext>& context) { context_ = context; }

  // Nothing while there is no context.
  void setupToolbar();
  void restoreToolbar() { installed_ = false; }
  bool isInstalled() const { return installed_; }
  // "Back" inside a nested component, "Back to Sketch" at the outermost level.
  void updateBackButton();
  const std::string& backButtonTitle() const { return backButtonTitle_; }
  bool addTransitionEnabled = false;
  void showHelpOnFirstUse() {}
  // Item actions; the editor menu calls these too.
  void exportGifPressed(const rt::ObjectPtr& sender) {}
  void exportVideoPressed(const rt::ObjectPtr& sender) {}

 private:
  std::weak_ptr<TDWindowContext> context_;
  bool installed_ = false;
  std::string backButtonTitle_ = "Back to Sketch";
};

}  // namespace zelto

#pragma once
// The editor's replacement main menu, in least form: set up while the
// editor is shown in the key window, torn down otherwise, so the host's
// menu comes back.
#include <memory>

#include "plugin/preview/interactions_services.h"

namespace zelto {

class TPInteractionsController;
class TPInteractionsToolbar;

class TPInteractionsMenuManager : public rt::Object {
  RT_CLASS(TPInteractionsMenuManager)
 public:
  std::weak_ptr<TPInteractionsController> interactionsController;
  std::weak_ptr<TPInteractionsToolbar> toolbar;
  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  void setContext(const std::shared_ptr<TDWindowContext>& context) { context_ = context; }

  void setup() { isSetUp_ = true; }
  void tearDown() { isSetUp_ = false; }
  bool isSetUp() const { return isSetUp_; }

 private:
  std::weak_ptr<TDWindowContext> context_;
  bool isSetUp_ = false;
};

}  // namespace zelto

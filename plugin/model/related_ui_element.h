#pragma once
// TDModelViewRelatedUIElement: what a live preview view offers the view
// model it shows. A view model keeps no parent pointer; its parent and root
// are answered here. Every operation is optional: the defaults answer as
// an element that does not implement it would (nothing, no model).
#include <memory>

namespace zelto {

class TDModelApp;
class TDModelView;

class TDModelViewRelatedUIElement {
 public:
  virtual ~TDModelViewRelatedUIElement() = default;

  // Re-stack the live subviews after `model` moved in its container.
  virtual void modelViewUpdatedSubviewsOrder(const std::shared_ptr<TDModelView>& model) { (void)model; }
  // The model of the live container; none at the top of the live tree.
  virtual std::shared_ptr<TDModelView> modelViewOfSuperView(const std::shared_ptr<TDModelView>& model) {
    (void)model;
    return nullptr;
  }
  // The model of the outermost live container (this element's own model
  // when it has no container).
  virtual std::shared_ptr<TDModelView> modelViewOfRootView(const std::shared_ptr<TDModelView>& model) {
    (void)model;
    return nullptr;
  }
  // The app model the live view belongs to, when the preview knows it.
  virtual std::shared_ptr<TDModelApp> ownerAppModelViewOfView(const std::shared_ptr<TDModelView>& model) {
    (void)model;
    return nullptr;
  }
};

}  // namespace zelto

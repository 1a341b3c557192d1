#pragma once
// TPStateView: one state of a component on the canvas. It shows its own
// copy of the component model with the state applied, through a root live
// view, and records edits of that copy into the state's overrides. The
// recorder builds state views the same way to render a component off
// screen.
#include <memory>
#include <optional>
#include <string>

#include "plugin/model/view.h"
#include "plugin/model/view_state.h"
#include "plugin/preview/ui_view.h"

namespace zelto {

class TPStateView;
class TPStatesContainer;

// The owner of a state view's trees (the canvas).
class TPStateViewDelegate : public TDUIViewDelegate {
 public:
  virtual void stateViewDidUpdateState(TPStateView& stateView) = 0;
  // The component changed in a way that belongs to no one state.
  virtual void nonStateModelDidUpdate(const rt::ObjectPtr& object) = 0;
};

// The owner of the states container (the canvas).
class TPStatesContainerDelegate : public TPStateViewDelegate {
 public:
  // After every rebuild.
  virtual void statesContainerDidUpdate(TPStatesContainer& container) = 0;
};

// Whether the view is a state view (none is not).
bool isStateView(const std::shared_ptr<appkit::NSView>& view);

class TPStateView : public TDDraggableView {
  RT_CLASS(TPStateView)
 public:
  // `state` none: the model as it is, selectable but not editable. The
  // delegate owns the live views; a TPStateViewDelegate also hears edits.
  static std::shared_ptr<TPStateView> stateViewForModel(const TDModelViewPtr& model, const TDModelViewStatePtr& state,
                                                        const std::shared_ptr<TDUIViewDelegate>& delegate);
  ~TPStateView() override;

  const TDModelViewPtr& originalModel() const { return originalModel_; }
  const TDModelViewPtr& modelWithState() const { return modelWithState_; }
  const TDModelViewStatePtr& state() const { return state_; }
  const TDUIViewPtr& rootView() const { return rootView_; }
  const TDModelViewPtr& representedModel() const { return originalModel_; }
  bool isResizable() const override { return false; }
  std::string description() const override;

  // Nothing in it can be edited: previews and recordings.
  void setAnimationPreviewStyle();
  // Refreshes the tree; the root sits at the origin and sets the size.
  void updateFromModel();

 private:
  void modelUpdated(const rt::ObjectPtr& object);
  TDModelViewPtr originalModel_;
  TDModelViewPtr modelWithState_;
  TDModelViewStatePtr state_;
  TDUIViewPtr rootView_;
  std::uint64_t observer_ = 0;
};

}  // namespace zelto

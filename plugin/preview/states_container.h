#pragma once
// TPStatesContainer: the canvas's document view. One state view per state
// of the context's component, side by side in the order of `states`, the
// add-state button in the next slot, and the transitions as labels packed
// into rows above them. Not flipped: y grows upwards.
//
// A rebuild with reuse keeps a state view only for the very same state
// object; labels never survive a reload.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/foundation/notification_center.h"
#include "plugin/preview/canvas_animation_view.h"
#include "plugin/preview/window_context.h"
#include "plugin/preview/state_view.h"

namespace zelto {

class TPAddStateButton : public appkit::NSButton {
  RT_CLASS(TPAddStateButton)
 public:
  static std::shared_ptr<TPAddStateButton> create();
  std::shared_ptr<appkit::NSColor> lineColor;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
};

// Where things go, for n states of (w, h) and the given label rows.
struct TPStatesGeometry {
  static constexpr double kMargin = 50;
  static constexpr double kRowHeight = 30;
  double w = 0, h = 0;
  double step() const { return w + kMargin; }
  gfx::Rect slot(std::size_t i) const { return {kMargin + i * step(), kMargin, w, h}; }
  gfx::Size containerSize(std::size_t states, std::size_t rows) const;
  double rowY(std::size_t row) const { return h + 65 + kRowHeight * row; }
  // Between the centres of the states at positions a < b (from 1).
  double labelX(std::size_t a) const;
  double labelWidth(std::size_t a, std::size_t b) const;
};

class TPStatesContainer : public appkit::NSView,
                          public TPStatesContainerProtocol,
                          public TDWindowContextSubscriber,
                          public TPCanvasAnimationViewDelegate {
  RT_CLASS(TPStatesContainer)
 public:
  static std::shared_ptr<TPStatesContainer> createWithDelegate(
      const std::shared_ptr<TPStatesContainerDelegate>& delegate);
  explicit TPStatesContainer(gfx::Rect frame = {});
  ~TPStatesContainer() override;

  std::shared_ptr<TPStatesContainerDelegate> delegate() const { return delegate_.lock(); }
  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  void setContext(const std::shared_ptr<TDWindowContext>& context);
  const std::vector<std::shared_ptr<TPStateView>>& stateViews() const override { return stateViews_; }
  const std::vector<std::shared_ptr<TPCanvasAnimationView>>& animationViews() const { return animationViews_; }
  const std::shared_ptr<TPAddStateButton>& addStateButton() const { return addStateButton_; }
  const std::shared_ptr<TPStateView>& animationPreview() const { return animationPreview_; }

  void updateFromModel(bool reuse);
  gfx::Size stateViewSize() const;
  std::shared_ptr<TPStateView> stateViewForStateWithName(const std::string& name) const override;
  // A state view without a state matches an empty or missing name.
  std::shared_ptr<TPStateView> stateViewForState(const std::optional<std::string>& name) const;

  void addStatePressed();
  // A preview state view over the active transition's target, showing its
  // origin; answers its root live view, or none.
  TDUIViewPtr prepareViewForAnimationPreview();
  void hideAnimationPreview();
  void updateSelectedAnimation();

  void mouseDown(appkit::NSEvent& event) override;
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

  void windowContextActiveAnimationUpdated(TDWindowContext& context) override;
  void windowContextDidUndo(TDWindowContext& context) override;

  void canvasAnimationViewPressed(TPCanvasAnimationView& label) override;
  void canvasAnimationViewRemovePressed(TPCanvasAnimationView& label) override;
  bool canvasAnimationViewShouldAllowDeletion(TPCanvasAnimationView& label) override;

  // The labels' data in rows: sorted by their lower index, each row packed
  // left to right so that no two labels of a row overlap (they may touch).
  // Transitions naming a missing state, or no state at one end, get none.
  std::vector<std::shared_ptr<TPCanvasAnimationViewData>> animationViewsData() const;
  static std::vector<std::vector<std::shared_ptr<TPCanvasAnimationViewData>>> animationViewsDataByRow(
      std::vector<std::shared_ptr<TPCanvasAnimationViewData>> data);

 private:
  void reloadStateViews(bool reuse);
  void reloadAnimationViews();
  void updateAddStateButtonFrame(const std::shared_ptr<TPStateView>& last);
  void modelUpdated(const ns::Notification& notification);
  void animateStateAdded(const rt::ObjectPtr& object);

  std::vector<std::shared_ptr<TPStateView>> stateViews_;
  std::weak_ptr<TPStatesContainerDelegate> delegate_;
  std::weak_ptr<TDWindowContext> context_;
  std::vector<std::shared_ptr<TPCanvasAnimationView>> animationViews_;
  std::shared_ptr<TPAddStateButton> addStateButton_;
  std::shared_ptr<TPStateView> animationPreview_;
  std::vector<std::uint64_t> observers_;
};

}  // namespace zelto

#pragma once
// The editor's inspector, in the right bar: the frame, rotation and opacity
// of the views selected on the canvas, their alignment inside their
// parents, the timing and easing of the keyframes selected in the timeline
// panel, and the pane of the editor's mode (the loop setting of a keyframe
// animation, the actions of a component).
//
// It works on the live views and their models only. An edit changes them
// and posts the model's update; saving, undo and the refresh of every pane,
// this one included, follow from that notification.
//
// Numbers shown are what the fields display (a value within 0.06 of a
// whole number shows as that number); timing values are compared as stored,
// so equal values never read as "Multiple". An edit writes only the value
// of the field whose editing ended, so a value the field rounded for show
// is not written back unasked.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/view.h"
#include "platform/foundation/notification_center.h"
#include "plugin/model/timeline.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/timeline/bezier_curve_view.h"

namespace appkit {
class NSButton;
class NSPopUpButton;
class NSScrollView;
class NSSlider;
}  // namespace appkit

namespace zelto {

class TDSuffixTextField;
class TPComponentActionsProperties;
class TPAnimationProperties;

// Held by identity: handing the inspector the set it holds changes nothing,
// any other set (even with the same members) refreshes it.
using TPAnimationSet = std::vector<std::shared_ptr<TDModelAnimation>>;

class TPInteractionsProperties : public appkit::NSView,
                                 public TDWindowContextSubscriber,
                                 public TPBezierCurveViewDelegate {
  RT_CLASS(TPInteractionsProperties)
 public:
  static constexpr const char* kNibName = "TPInteractionsProperties";
  static constexpr const char* kMixedCurveTitle = "--";
  static constexpr double kMixedCurveAlpha = 0.6;
  // The named curves, as the popup lists them.
  static const std::vector<std::string>& curveNames();

  // From the view resource; null when it cannot be made.
  static std::shared_ptr<TPInteractionsProperties> create();
  explicit TPInteractionsProperties(gfx::Rect frame = {});
  ~TPInteractionsProperties() override;

  // ---- state ----
  std::shared_ptr<TDWindowContext> context() const { return context_; }
  // Shows the mode's pane; the fields refill on the next selection or model change.
  void setContext(const std::shared_ptr<TDWindowContext>& context);
  const std::shared_ptr<const TPAnimationSet>& selectedAnimations() const { return selectedAnimations_; }
  void setSelectedAnimations(const std::shared_ptr<const TPAnimationSet>& animations);
  // A new set of those of `animations` that are keyframes.
  void setSelectedAnimations(const std::vector<rt::ObjectPtr>& animations);
  // The bar picked in the timeline panel, kept for the owner; none when nothing is picked.
  std::optional<std::vector<std::shared_ptr<appkit::NSView>>> selectedAnimationDraggables;
  void setSelectedAnimationDraggables(std::optional<std::vector<std::shared_ptr<appkit::NSView>>> draggables) {
    selectedAnimationDraggables = std::move(draggables);
  }

  // ---- outlets (the view resource sets them) ----
  // Fills the inspector; every control below sits in its document view.
  std::shared_ptr<appkit::NSScrollView> scrollView;
  std::shared_ptr<TDSuffixTextField> positionXInput, positionYInput, widthInput, heightInput;
  std::shared_ptr<TDSuffixTextField> rotateInput, rotateXInput, rotateYInput, opacityInput;
  std::shared_ptr<appkit::NSSlider> opacitySlider;
  std::shared_ptr<appkit::NSButton> alignBottom, alignVertically, alignTop, alignRight, alignHorizontal, alignLeft,
      distributeVertically, distributeHorizontally;
  std::shared_ptr<TDSuffixTextField> animationNameInput, animationDelayInput, animationDurationInput;
  std::shared_ptr<TDSuffixTextField> animationBezierPoint1X, animationBezierPoint1Y, animationBezierPoint2X,
      animationBezierPoint2Y;
  std::shared_ptr<appkit::NSPopUpButton> animationCurvePopupButton;
  std::shared_ptr<TPBezierCurveView> bezierCurveView;
  std::shared_ptr<TPAnimationProperties> generalAnimationProperties;
  // The component's actions pane, shown in component mode.
  std::shared_ptr<TPComponentActionsProperties> actionsProperties;

  void awakeFromNib() override;

  // ---- frame, rotation, opacity and alignment ----
  // The align and distribute actions travel as "alignLeft:" and so on; in
  // C++ their methods carry "Pressed", as the buttons hold those names.
  void windowContextSelectedViewsUpdated(TDWindowContext& context) override;
  void modelUpdated(const ns::Notification& notification);
  void updateForSelection();
  void setEnabled(bool enabled);
  void frameInputUpdated();
  void layerInputUpdated(const rt::ObjectPtr& sender);
  void opacitySliderChanged(const rt::ObjectPtr& sender);
  void radiusSliderChanged(const rt::ObjectPtr& sender);
  void alignLeftPressed(const rt::ObjectPtr& sender);
  void alignRightPressed(const rt::ObjectPtr& sender);
  void alignTopPressed(const rt::ObjectPtr& sender);
  void alignBottomPressed(const rt::ObjectPtr& sender);
  void alignHorizontallyPressed(const rt::ObjectPtr& sender);
  void alignVerticallyPressed(const rt::ObjectPtr& sender);
  void distributeHorizontallyPressed(const rt::ObjectPtr& sender);
  void distributeVerticallyPressed(const rt::ObjectPtr& sender);

  // ---- timing and easing ----
  void updateUIForSelectedAnimations();
  void enableAnimtionsProperties(bool enabled);
  void setFloatValueOrEmptyIfMultipleValues(float value, TDSuffixTextField& textField, bool isFirstValue);
  void animationInputUpdated(const ns::Notification& notification);
  // Writes the field's text as the value of `keyPath` ("delay" or
  // "duration"); an empty field writes nothing.
  void setValueFromInput(const TDSuffixTextField& input, TDModelAnimation& object, const std::string& keyPath);
  void curvePopupChanged(const rt::ObjectPtr& sender);
  void bezierCurveViewDidUpdatePoint1(TPBezierCurveView& view, gfx::Point point1, gfx::Point point2) override;
  void bezierCurveViewDidEndDragging(TPBezierCurveView& view) override;

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::vector<TDUIViewPtr> selectedViews() const;
  std::vector<std::shared_ptr<TDSuffixTextField>> frameFields() const;
  std::vector<std::shared_ptr<TDSuffixTextField>> controlPointFields() const;
  // Moves each selected view by `move` and writes it back.
  void align(const char* method, const std::function<void(appkit::NSView&)>& move);
  // The mode's pane shows, the other hides.
  void showModePane();
  void observeFields();
  void stopObserving();

  std::shared_ptr<TDWindowContext> context_;
  std::shared_ptr<const TPAnimationSet> selectedAnimations_;
  // The stored value each timing field shows in this refresh pass.
  std::map<const TDSuffixTextField*, float> shownValues_;
  // The text each timing field got from the last refresh, and the fields
  // typed into since: ending the editing of an untouched field writes nothing.
  std::map<const TDSuffixTextField*, std::string> shownTexts_;
  std::set<const TDSuffixTextField*> typedInto_;
  std::vector<std::shared_ptr<TDSuffixTextField>> timingFields() const;
  bool fieldChanged(const TDSuffixTextField& field) const;
  std::vector<ns::NotificationCenter::Token> observers_;
  bool observingFields_ = false;
  // Shown empty because the selected views differ in that value.
  bool mixedRotation_ = false, mixedRotationX_ = false, mixedRotationY_ = false, mixedAlpha_ = false;
};

}  // namespace zelto

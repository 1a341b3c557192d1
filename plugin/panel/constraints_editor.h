#pragma once
// The constraints editor, a section of the side panel: per constraint of
// the selected layers' sets an on/off checkbox, a constant in points and,
// for the four sides and the two sizes, a share of the parent shown as a
// percentage with a px/% toggle; min/max width and height are plain fields.
//
// The refresh flag of `updateForSelectedLayers` is true when the refresh
// follows a frame change made in the host (constraints are recomputed from
// the frame), false for a new selection, a breakpoint change or the
// editor's own edits.
//
// Editing writes into every selected layer only the values the user
// changed: a field counts as changed when its text differs from what the
// layer's stored value shows in it, so a value kept finer than shown (a
// constant of 12.6 shown "13") survives edits of other fields. With
// several layers an empty field or a mixed checkbox changes nothing.
//
// The editor follows the host's own X, Y, W, H fields (and an artboard's
// fields beside "Resize to Fit") once the panel hands it the host's
// inspector stack: a new text in one of them refreshes it from the frames
// and posts kTPNotificationInspectorValueUpdated. Its own redisplay of
// those fields (`refreshSketchFrameProperties`) is not taken for an edit.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/collection_view.h"
#include "platform/appkit/control.h"
#include "platform/appkit/key_value_observing.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/notification_center.h"
#include "plugin/model/view_constraints.h"
#include "plugin/ui/properties_view.h"

namespace sketch {
class MSLayerInspectorViewController;
}

namespace zelto {

class TDModelConstraint;

// Items of the editor's collection views; each only does what its base does.
class TDConstraintsPinsView : public appkit::NSCollectionViewItem {
  RT_CLASS(TDConstraintsPinsView)
};
class TDConstraintsSizeView : public appkit::NSCollectionViewItem {
  RT_CLASS(TDConstraintsSizeView)
};
class TDConstraintsFooterItem : public appkit::NSCollectionViewItem {
  RT_CLASS(TDConstraintsFooterItem)
};
class TDConstraintsCenterView : public appkit::NSCollectionViewItem {
  RT_CLASS(TDConstraintsCenterView)
};

class TDConstraintsPropertiesCell : public TPPropertiesViewBase {
  RT_CLASS(TDConstraintsPropertiesCell)
 public:
  using Slot = TDModelViewConstraints::Slot;
  // One constraint's controls; absent ones are null.
  struct Row {
    const char* name;
    Slot slot;
    std::shared_ptr<appkit::NSButton> checkbox;
    std::shared_ptr<appkit::NSTextField> constantField;
    std::shared_ptr<appkit::NSTextField> multiplierField;
    std::shared_ptr<appkit::NSButton> toggle;
  };

  explicit TDConstraintsPropertiesCell(gfx::Rect frame = {});
  ~TDConstraintsPropertiesCell() override;
  // The editor with its controls, as its nib makes it.
  static std::shared_ptr<TDConstraintsPropertiesCell> make(gfx::Rect frame);
  void awakeFromNib() override;

  void setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) override;
  void updateForSelectedLayers() override { updateForSelectedLayers(true); }
  void updateForSelectedLayers(bool updateConstraintsFromFrame);
  virtual void updateForLayer(const std::shared_ptr<sketch::MSLayer>& layer, bool updateConstraintsFromFrame);
  void updateForMultipleSelectedLayers(bool updateConstraintsFromFrame);
  void setHidden(bool hidden);
  virtual void enableAll(bool enable);
  virtual void updateCheckbox(appkit::NSButton& checkbox, bool isOn);
  virtual void updateCheckbox(appkit::NSButton& checkbox, std::size_t count);
  void updateTextFieldsForMultipleConstraints(const std::vector<std::shared_ptr<TDModelViewConstraints>>& sets);
  void updateToggleButtons();
  void adjustForStackItemOfType(long type);
  std::size_t selectedLayersInStacksOfSameType(bool* sameType);
  void disableForMultipleSelectionInsideStacks();
  virtual void recoverFromStackLayout() {}
  void collectContainingGroupsSizesForLayer(const std::shared_ptr<sketch::MSLayer>& layer);
  void updateContainingGroupsAndSublayersForLayer(const std::shared_ptr<sketch::MSLayer>& layer);

  // Field writers.
  static void processTextFieldWithConstant(appkit::NSTextField& field, double constant, bool enabled,
                                           const std::string& stringForZero = "0");
  static void processTextFieldWithMultiplier(appkit::NSTextField& field, double multiplier, bool enabled);
  static void processTextFieldSharedConstant(appkit::NSTextField& field, double constant);
  static void processTextFieldSharedMultiplier(appkit::NSTextField& field, double multiplier);

  // ---- editing ----
  // Writes the controls into every selected layer, then refreshes.
  void storeProperties(const rt::ObjectPtr& sender) override;
  void storePropertiesForLayer(const std::shared_ptr<sketch::MSLayer>& layer);
  // Writers of a multiple selection; each changes nothing for an empty
  // field, a mixed checkbox or a text that shows the constraint's own value.
  void processConstraintConstant(TDModelConstraint& constraint, const appkit::NSTextField& field);
  void processConstraintMultiplier(TDModelConstraint& constraint, const appkit::NSTextField& field);
  void processConstraintState(TDModelConstraint& constraint, const appkit::NSButton& checkbox);
  void checkboxPressed(const rt::ObjectPtr& sender);
  void togglePixelsAndPercentsPressed(const rt::ObjectPtr& sender);
  // Switches the toggle's side of the layer between points and a share of
  // the parent. A layer that takes no constraints is left alone.
  void togglePixlesAndPercentsForLayer(const std::shared_ptr<sketch::MSLayer>& layer, const appkit::NSButton& toggle);
  void pinsUpdatedNotification(const ns::Notification& notification);
  void breakpointUpdatedNotification(const ns::Notification& notification);
  virtual void notifyInspectorUpdate();

  // ---- the host's frame fields ----
  void setPropertiesContentView(const std::shared_ptr<appkit::NSView>& view);
  void fillFramePropertiesController();
  void fillArtboardObserverIfRequired();
  void addLayerFramePropertiesObservers();
  void addArtboardFramePropertiesObservers();
  void removePropertiesObserversForLayer();
  void removePropertiesObserversForArtboard();
  // Stops watching the host's fields and every notification, and forgets
  // the host's inspector so nothing is watched again. A retired panel's
  // editors may still be held; silenced, they answer no host edit.
  void stopWatching();
  // A watched field got a new text.
  void observeValueForKeyPath(const std::string& keyPath, const rt::ObjectPtr& object);
  // The user ended editing in a watched field: refreshes on the next turn.
  void sketchPropertyChanged(const ns::Notification& notification);
  void refreshSketchFrameProperties();
  std::shared_ptr<appkit::NSView> propertiesContentView() const { return propertiesContentView_.lock(); }
  std::shared_ptr<appkit::NSView> propertiesRootView() const { return propertiesRootView_.lock(); }
  std::shared_ptr<sketch::MSLayerInspectorViewController> layerFramePropertiesController() const {
    return layerFramePropertiesController_.lock();
  }
  std::shared_ptr<appkit::NSView> artboardFramePropertiesView() const { return artboardFramePropertiesView_.lock(); }
  std::vector<std::shared_ptr<appkit::NSTextField>> observedLayerTextFields() const;
  std::vector<std::shared_ptr<appkit::NSTextField>> observedArtboardTextFields() const;

  // The controls, in the table's order: top, right, bottom, left, width,
  // height, centre horizontally, centre vertically, min/max width, height.
  const std::vector<Row>& rows() const { return rows_; }
  const Row& row(const std::string& name) const;
  const std::vector<std::shared_ptr<appkit::NSControl>>& allInteractiveViews() const { return allInteractiveViews_; }
  const std::vector<std::shared_ptr<appkit::NSTextField>>& textFields() const { return textFields_; }
  const std::vector<std::shared_ptr<appkit::NSButton>>& checkboxes() const { return checkboxes_; }
  bool isRefreshingInspector() const { return isRefreshingInspector_; }
  // Containers of the rows, for the layout alone.
  const std::shared_ptr<appkit::NSView>& sidesPinsContainerView() const { return sidesPinsContainerView_; }
  const std::shared_ptr<appkit::NSView>& centerPinsContainerView() const { return centerPinsContainerView_; }
  std::shared_ptr<appkit::NSView> minMaxView() const { return minMaxView_.lock(); }
  // Recorded group sizes by the group's objectID.
  const std::map<std::string, gfx::Size>& containingGroupsFrames() const { return containingGroupsFrames_; }

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;
  void buildControls();
  bool isCurrentWindow() const;

  struct WatchedField {
    std::shared_ptr<appkit::NSTextField> field;
    appkit::KVOToken valueToken = 0;
    ns::NotificationCenter::Token endEditingToken = 0;
  };
  std::vector<WatchedField> watch(const std::shared_ptr<appkit::NSView>& container, const std::vector<WatchedField>& skip);
  static void unwatch(std::vector<WatchedField>& fields);

  std::vector<Row> rows_;
  std::vector<std::shared_ptr<appkit::NSControl>> allInteractiveViews_;
  std::vector<std::shared_ptr<appkit::NSTextField>> textFields_;
  std::vector<std::shared_ptr<appkit::NSButton>> checkboxes_;
  bool isRefreshingInspector_ = false;
  // Keyed by the group's objectID: an address could be taken again by a
  // group made after the old one went.
  std::map<std::string, gfx::Size> containingGroupsFrames_;
  std::shared_ptr<appkit::NSView> sidesPinsContainerView_, centerPinsContainerView_;
  std::weak_ptr<appkit::NSView> minMaxView_;
  std::vector<ns::NotificationCenter::Token> observers_;
  std::weak_ptr<appkit::NSView> propertiesContentView_, propertiesRootView_, artboardFramePropertiesView_;
  std::weak_ptr<sketch::MSLayerInspectorViewController> layerFramePropertiesController_;
  std::vector<WatchedField> observedLayerTextFields_, observedArtboardTextFields_;
};

}  // namespace zelto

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
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/appkit/text_field.h"
#include "plugin/model/view_constraints.h"
#include "plugin/ui/properties_view.h"

namespace zelto {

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

  // The controls, in the table's order: top, right, bottom, left, width,
  // height, centre horizontally, centre vertically, min/max width, height.
  const std::vector<Row>& rows() const { return rows_; }
  const Row& row(const std::string& name) const;
  const std::vector<std::shared_ptr<appkit::NSControl>>& allInteractiveViews() const { return allInteractiveViews_; }
  const std::vector<std::shared_ptr<appkit::NSTextField>>& textFields() const { return textFields_; }
  const std::vector<std::shared_ptr<appkit::NSButton>>& checkboxes() const { return checkboxes_; }
  bool isRefreshingInspector() const { return isRefreshingInspector_; }
  // Recorded group sizes by the group's objectID.
  const std::map<std::string, gfx::Size>& containingGroupsFrames() const { return containingGroupsFrames_; }

 protected:
  void buildControls();
  std::vector<Row> rows_;
  std::vector<std::shared_ptr<appkit::NSControl>> allInteractiveViews_;
  std::vector<std::shared_ptr<appkit::NSTextField>> textFields_;
  std::vector<std::shared_ptr<appkit::NSButton>> checkboxes_;
  bool isRefreshingInspector_ = false;
  // Keyed by the group's objectID: an address could be taken again by a
  // group made after the old one went.
  std::map<std::string, gfx::Size> containingGroupsFrames_;
};

}  // namespace zelto

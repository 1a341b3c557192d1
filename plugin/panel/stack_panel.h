#pragma once
// The stack editor: shows the settings of the selected stack groups, writes
// each change to all of them and lays them out again, makes a stack of the
// selection and removes stacks. Children's sizes are stashed per direction
// when a stack flips and remembered while it is spread, so switching back
// gives them back. It sits in the side panel and in the stack button's
// popover; only the side panel's instance answers the shortcuts.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/foundation/notification_center.h"
#include "plugin/layout/stack_sizes.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/ui/panel_controls.h"
#include "plugin/ui/panel_header.h"
#include "plugin/ui/suffix_text_field.h"

namespace sketch {
class MSLayerGroup;
}

namespace zelto {

inline constexpr const char* kStackPopoverNib = "TPStackGroupPopoverView";

class TPStackPanel : public TPSelectionSectionView, public TPPanelHeaderDelegate {
  RT_CLASS(TPStackPanel)
 public:
  using TPSelectionSectionView::TPSelectionSectionView;
  ~TPStackPanel() override;
  // The panel with its header and controls, as its nib makes it.
  static std::shared_ptr<TPStackPanel> make(gfx::Rect frame);
  void awakeFromNib() override;

  void setSelectedLayers(const SectionLayers& layers) override;

  // Actions.
  void typeSegmentedPressed(const rt::ObjectPtr& sender);
  void alignSegmentedPressed(const rt::ObjectPtr& sender);
  void collapsingPressed(const rt::ObjectPtr& sender);
  void resizeSymbolPressed(const rt::ObjectPtr& sender);
  void breakStackPressed(const rt::ObjectPtr& sender);
  void headerAddPressed(TPPanelHeader& header) override;
  void headerTrashPressed(TPPanelHeader& header) override;
  bool controlTextShouldEndEditing(appkit::NSControl& control, appkit::NSTextView& fieldEditor) override;

  void storeSettings();
  void createStackFromSelection();
  void unstackSelection();

  void updateForLayers();
  void updateForSingleStack();
  void updateForMultipleStacks();
  void updateType(const std::shared_ptr<sketch::MSLayer>& stack);
  void updateAlign(const std::shared_ptr<sketch::MSLayer>& stack);
  static long segmentForAlignment(long alignment);
  static long alignmentForSegment(long segment, const std::shared_ptr<sketch::MSLayer>& stack);
  bool selectedOnlyStackGroups() const;
  bool selectionIsSingleGroupThatCanTurnToStack() const;
  void setEnabled(bool enabled);

  // The stack's children swap their size constraints for the ones stashed
  // under its new direction, the stack's direction being the new one.
  static void stashAndUnstashSizeValuesForFlipping(const std::shared_ptr<sketch::MSLayer>& stack);
  void storeSizesBeforeSpread();
  void restoreSizes();
  void storeAndRestoreSizeForOldAlign(long oldAlign, long newAlign);
  const StackSizes& sizesBeforeStretchByID() const { return sizesBeforeStretch_; }

  // Wraps the current document's selection in a new group, selected alone
  // and named as the next stack of its parent; null without a selection.
  static std::shared_ptr<sketch::MSLayerGroup> groupSelection();
  static void turnGroupToStack(const std::shared_ptr<sketch::MSLayer>& group);
  // "Stacked Group" when the parent has no stack, else the first free
  // "Stacked Group <n>" from the number of stacks plus one.
  static void chooseNameForStackGroup(const std::shared_ptr<sketch::MSLayer>& group);
  void setInputFirstResporder();

  // Outlets.
  std::shared_ptr<TPSolidSegmented> typeSegmented, alignmentSegmented;
  std::shared_ptr<TDSuffixTextField> spacingTextField;
  std::shared_ptr<appkit::NSButton> collapsingCheckbox, resizeSymbolCheckbox, breakStackButton;
  std::shared_ptr<appkit::NSTextField> resizeSymbolLabel;
  std::shared_ptr<TPPanelHeader> header;

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  void setSegmentImages(const std::shared_ptr<sketch::MSLayer>& stack);
  void shortcutPressed(const ns::Notification& notification);
  bool windowIsCurrent() const;

  StackSizes sizesBeforeStretch_;
  std::vector<ns::NotificationCenter::Token> observers_;
};

// The stack button's popover: one stack editor.
void registerStackPopoverNibIfNeeded();

}  // namespace zelto

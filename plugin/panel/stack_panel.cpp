/*
 * Implements the stack editor section. make builds the header and controls in code, and the
 * popover nib's builder calls it. Each selection change goes through setSelectedLayers to
 * updateForLayers, which shows one stack's values, merges several stacks into mixed states, or
 * disables and collapses the section. Control actions write back through storeSettings, which sets
 * every selected layer's alignment, direction and spacing and reapplies model constraints,
 * stashing child sizes when the direction flips. sizesBeforeStretch_ caches child sizes on
 * entering spread alignment and is cleared on each selection change. The section also listens for
 * the stack and unstack shortcuts but acts only when its window is the current document's.
 */
#include "plugin/panel/stack_panel.h"

#include <cmath>
#include <set>

#include "platform/appkit/nib.h"
#include "platform/appkit/window.h"
#include "platform/foundation/string_object.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/layer_selection.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_tree.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/stack_pass.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/constraint.h"
#include "plugin/model/view_constraints.h"
#include "plugin/panel/group_names.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/shortcuts.h"
#include "plugin/ui/control_utils.h"
#include "plugin/ui/theme.h"

namespace zelto {

RT_DEFINE_CLASS(TPStackPanel, TPSelectionSectionView, "typeSegmentedPressed:", "alignSegmentedPressed:",
                "collapsingPressed:", "resizeSymbolPressed:", "breakStackPressed:", "storeSettings",
                "createStackFromSelection", "unstackSelection")

namespace {

// Selector names matched in performAction and set as the controls' actions; the two shortcut keys
// are compared with a notification's string object.
constexpr const char* kTypePressed = "typeSegmentedPressed:";
constexpr const char* kAlignPressed = "alignSegmentedPressed:";
constexpr const char* kCollapsingPressed = "collapsingPressed:";
constexpr const char* kResizePressed = "resizeSymbolPressed:";
constexpr const char* kBreakPressed = "breakStackPressed:";
constexpr const char* kStackShortcut = "com-zeltoapp-shortcut-stack";
constexpr const char* kUnstackShortcut = "com-zeltoapp-shortcut-unstack";

// Stored alignment per segment, for a vertical and a horizontal stack.
constexpr long kVerticalAlign[] = {2, 0, 1, 3};
// Segment 2 maps to code 1, spread, in both tables. Segment 3 maps to 3 for vertical and 4 for
// horizontal.
constexpr long kHorizontalAlign[] = {5, 0, 1, 4};
// The stored code for spread alignment: segment 2 in both tables.
constexpr long kSpread = 1;

// Image names in segment order, matching the two alignment tables and the two type segments.
const char* const kVerticalAlignImages[] = {"stack_v_left", "stack_v_center", "stack_v_spread", "stack_v_right"};
const char* const kHorizontalAlignImages[] = {"stack_h_top", "stack_h_center", "stack_h_spread", "stack_h_bottom"};
const char* const kTypeImages[] = {"panel_layout_stack_vertical", "panel_layout_stack_horizontal"};

// light selects the "_w" variant; otherwise "_b".
std::shared_ptr<appkit::NSImage> segmentImage(const std::string& base, bool light) {
  return TPHostAccess::imageWithName(base + (light ? "_w" : "_b"));
}

// Disabled, at the child's current length: what a weighted length becomes
// when its axis turns.
std::shared_ptr<TDModelConstraint> fixedLength(double length) {
  // Multiplier 0 and disabled, with the length as constant. For example, a child 120 wide gets
  // constant 120.
  auto c = TDModel::create<TDModelConstraint>();
  c->enabled = false;
  c->multiplier = 0;
  c->constant = static_cast<float>(length);
  return c;
}

void takeStashOrFix(std::shared_ptr<TDModelConstraint>& slot, const std::shared_ptr<TDModelConstraint>& stashed,
                    double length) {
  // An enabled stash wins. Otherwise an enabled weighted slot (multiplier not 0) becomes a fixed
  // length; for example, width at multiplier 0.5 on a child 120 wide becomes disabled, multiplier
  // 0, constant 120. Anything else is left as is.
  if (stashed && stashed->enabled)
    slot = stashed;
  else if (slot && slot->enabled && slot->multiplier != 0)
    slot = fixedLength(length);
}

std::shared_ptr<TPSolidSegmented> segmented(long count, const std::shared_ptr<TPStackPanel>& panel, const char* action,
                                            const char* identifier, gfx::Rect frame) {
  // The panel is the target, so presses arrive through performAction with the given action.
  auto control = appkit::NSView::make<TPSolidSegmented>(frame);
  control->setSegmentCount(count);
  control->setIdentifier(identifier);
  control->setTarget(panel);
  control->setAction(action);
  return control;
}

}  // namespace

TPStackPanel::~TPStackPanel() {
  // Removes each token added in awakeFromNib; the observer's weak capture already keeps it from
  // reaching a destroyed panel.
  for (auto token : observers_) ns::NotificationCenter::defaultCenter().removeObserver(token);
}

// Builds the full view tree in code; the popover nib's builder calls this with a 260 by 108 frame.
std::shared_ptr<TPStackPanel> TPStackPanel::make(gfx::Rect frame) {
  auto panel = appkit::NSView::make<TPStackPanel>(frame);
  panel->setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
  panel->setSpacing(0);
  const double w = frame.width;
  auto head = appkit::NSView::make<TPPanelHeader>(gfx::Rect{0, 0, w, 24});
  head->setIdentifier("stackHeader");
  auto add = appkit::NSButton::buttonWithTitle("+", nullptr, "");
  auto addWithGroup = appkit::NSButton::buttonWithTitle("+", nullptr, "");
  auto trash = appkit::NSButton::buttonWithTitle("-", nullptr, "");
  auto expand = appkit::NSView::make<TPPanelExpandButton>(gfx::Rect{w - 24, 2, 20, 20});
  add->setFrame({w - 72, 2, 20, 20});
  // Add and add-with-group share one frame; updateForLayers shows one and hides the other.
  addWithGroup->setFrame({w - 72, 2, 20, 20});
  trash->setFrame({w - 48, 2, 20, 20});
  for (const auto& b : {add, addWithGroup, trash, std::static_pointer_cast<appkit::NSButton>(expand)})
    head->addSubview(b);
  auto title = appkit::NSTextField::labelWithString("Stack");
  title->setFrame({12, 4, 100, 16});
  head->addSubview(title);
  head->setTitleLabel(title);
  head->setAddButton(add);
  head->setAddButtonWithGroup(addWithGroup);
  head->setTrashButton(trash);
  head->setExpandButton(expand);
  panel->header = head;

  // Content height 84 plus header height 24 gives the 108 of the popover frame.
  auto content = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, w, 84});
  content->setIdentifier("stackPanelContent");
  expand->setExpantionView(content);
  panel->typeSegmented = segmented(2, panel, kTypePressed, "typeSegmented", {12, 56, 64, 22});
  // The spacing field ends at the panel's right margin; the alignment
  // segments take what is left between it and the type segments.
  const double spacingX = w - 12 - 48;
  panel->alignmentSegmented = segmented(4, panel, kAlignPressed, "alignmentSegmented", {84, 56, spacingX - 8 - 84, 22});
  panel->spacingTextField = appkit::NSView::make<TDSuffixTextField>(gfx::Rect{spacingX, 56, 48, 22});
  panel->spacingTextField->setIdentifier("spacingTextField");
  panel->collapsingCheckbox = appkit::NSButton::checkboxWithTitle("Collapse hidden layers", panel, kCollapsingPressed);
  // As wide as its title needs: the panel has the room, so nothing is cut.
  panel->collapsingCheckbox->sizeToFit();
  panel->collapsingCheckbox->setFrameOrigin({12, 30});
  panel->resizeSymbolCheckbox = appkit::NSButton::checkboxWithTitle("", panel, kResizePressed);
  panel->resizeSymbolCheckbox->setFrame({12, 6, 18, 18});
  panel->resizeSymbolLabel = appkit::NSTextField::labelWithString("Resize symbol");
  panel->resizeSymbolLabel->setFrame({34, 6, 140, 16});
  panel->breakStackButton = appkit::NSButton::buttonWithTitle("Unstack", panel, kBreakPressed);
  panel->breakStackButton->sizeToFit();
  // Right-aligned after sizing: x = w - 12 - its width.
  panel->breakStackButton->setFrameOrigin({w - 12 - panel->breakStackButton->frame().width, 4});
  // Mixed state lets a multiple selection show that stacks disagree.
  for (const auto& button : {panel->collapsingCheckbox, panel->resizeSymbolCheckbox})
    button->setAllowsMixedState(true);
  for (const auto& view : std::vector<std::shared_ptr<appkit::NSView>>{
           panel->typeSegmented, panel->alignmentSegmented, panel->spacingTextField, panel->collapsingCheckbox,
           panel->resizeSymbolCheckbox, panel->resizeSymbolLabel, panel->breakStackButton})
    content->addSubview(view);
  panel->addArrangedSubview(head);
  panel->addArrangedSubview(content);
  return panel;
}

void TPStackPanel::awakeFromNib() {
  TPSelectionSectionView::awakeFromNib();
  tpProtect("-[TPStackPanel awakeFromNib]", [&] {
    auto self = std::static_pointer_cast<TPStackPanel>(shared_from_this());
    // Makes this panel the field's delegate, so ending an edit reaches
    // controlTextShouldEndEditing.
    if (spacingTextField) spacingTextField->setDelegate(asTextFieldDelegate());
    if (header) header->setDelegate(std::weak_ptr<TPPanelHeaderDelegate>(self));
    const auto tint = TPUITheme::sharedInstance()->panelSelectedIconTint();
    for (const auto& control : {typeSegmented, alignmentSegmented})
      if (control) control->setSelectedSegmentBezelColor(tint);
    // Captured weakly, so the notification centre never keeps the panel alive.
    std::weak_ptr<TPStackPanel> weak = self;
    observers_.push_back(ns::NotificationCenter::defaultCenter().addObserver(
        kNotificationKeyboardShortCutPressed, nullptr, [weak](const ns::Notification& n) {
          if (auto panel = weak.lock()) panel->shortcutPressed(n);
        }));
  });
}

bool TPStackPanel::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // Each known selector runs its method and returns true; anything else goes to the base class.
  if (action == kTypePressed) typeSegmentedPressed(sender);
  else if (action == kAlignPressed) alignSegmentedPressed(sender);
  else if (action == kCollapsingPressed) collapsingPressed(sender);
  else if (action == kResizePressed) resizeSymbolPressed(sender);
  else if (action == kBreakPressed) breakStackPressed(sender);
  else if (action == "storeSettings") storeSettings();
  else if (action == "createStackFromSelection") createStackFromSelection();
  else if (action == "unstackSelection") unstackSelection();
  else return TPSelectionSectionView::performAction(action, sender);
  return true;
}

void TPStackPanel::setSelectedLayers(const SectionLayers& layers) {
  TPSelectionSectionView::setSelectedLayers(layers);
  tpProtect("-[TPStackPanel setSelectedLayers:]", [&] { updateForLayers(); });
  // Runs after the update, even if tpProtect caught an error, so cached spread sizes never carry
  // over to a new selection.
  sizesBeforeStretch_.clear();
}

// ---- showing the selection ----

bool TPStackPanel::selectedOnlyStackGroups() const {
  const auto layers = selectedLayers();
  // An empty selection does not count as "only stacks".
  if (layers.empty()) return false;
  for (const auto& layer : layers)
    if (!tp_isStackGroup(layer)) return false;
  return true;
}

bool TPStackPanel::selectionIsSingleGroupThatCanTurnToStack() const {
  const auto layers = selectedLayers();
  // A padded group is excluded, so stack creation wraps it in a new group instead.
  return layers.size() == 1 && tp_isGroup(layers[0]) && !tp_padding(layers[0]);
}

// Leaves the resize-symbol checkbox and the Unstack button enabled as they are.
void TPStackPanel::setEnabled(bool enabled) {
  for (const auto& control : std::vector<std::shared_ptr<appkit::NSControl>>{
           alignmentSegmented, typeSegmented, spacingTextField, collapsingCheckbox})
    if (control) control->setEnabled(enabled);
}

void TPStackPanel::updateForLayers() {
  const auto layers = selectedLayers();
  auto expand = header ? header->expandButton() : nullptr;
  // All selected layers are stacks: expand, show the header actions, hide plain add, then display
  // one stack or a merged view.
  if (selectedOnlyStackGroups()) {
    if (expand) expand->expandIfUserAllows();
    if (header) header->hideAllActions(false);
    if (auto add = header ? header->addButton() : nullptr) add->setHidden(true);
    setEnabled(true);
    if (layers.size() == 1) {
      updateForSingleStack();
      return;
    }
    updateForMultipleStacks();
    if (auto withGroup = header ? header->addButtonWithGroup() : nullptr) withGroup->setHidden(false);
    return;
  }
  // Otherwise the controls are disabled, the header offers plain add when nothing is selected or
  // for a convertible group and add-with-group for anything else, and the section collapses.
  setEnabled(false);
  if (header) {
    if (layers.empty() || selectionIsSingleGroupThatCanTurnToStack())
      header->showAddOnly();
    else
      header->showAddWithGroupOnly();
  }
  if (expand) expand->collapse();
}

void TPStackPanel::updateForSingleStack() {
  const auto layers = selectedLayers();
  if (layers.empty()) return;
  const auto& stack = layers[0];
  if (spacingTextField) {
    spacingTextField->setFloatValue(tp_stackGroupSpacing(stack));
    spacingTextField->setPlaceholderString("0");
  }
  updateAlign(stack);
  updateType(stack);
  if (collapsingCheckbox) collapsingCheckbox->setState(tp_stackGroupIsCollapsing(stack) ? 1 : 0);
  if (resizeSymbolCheckbox) {
    resizeSymbolCheckbox->setState(tp_stackGroupResizesContainer(stack) ? 1 : 0);
    // The checkbox and its label show only when the stack may resize its artboard.
    const bool hidden = !tp_stackGroupMayResizeArtboard(stack);
    resizeSymbolCheckbox->setHidden(hidden);
    if (resizeSymbolLabel) resizeSymbolLabel->setHidden(hidden);
  }
}

void TPStackPanel::updateForMultipleStacks() {
  const auto layers = selectedLayers();
  if (layers.empty()) return;
  const auto& first = layers[0];
  // Each flag compares every other layer with the first; a single stack leaves them all true.
  bool sameSpacing = true, sameType = true, sameAlign = true, sameCollapsing = true, sameResizing = true;
  for (std::size_t i = 1; i < layers.size(); ++i) {
    const auto& other = layers[i];
    sameSpacing = sameSpacing && tp_stackGroupSpacing(other) == tp_stackGroupSpacing(first);
    sameType = sameType && tp_stackGroupType(other) == tp_stackGroupType(first);
    sameAlign = sameAlign && tp_stackGroupAlign(other) == tp_stackGroupAlign(first);
    sameCollapsing = sameCollapsing && tp_stackGroupIsCollapsing(other) == tp_stackGroupIsCollapsing(first);
    sameResizing = sameResizing && tp_stackGroupResizesContainer(other) == tp_stackGroupResizesContainer(first);
  }
  if (spacingTextField) {
    if (sameSpacing) {
      spacingTextField->setFloatValue(tp_stackGroupSpacing(first));
      spacingTextField->setPlaceholderString("0");
    } else {
      spacingTextField->setStringValue("");
      spacingTextField->setPlaceholderString("Multi");
    }
  }
  // A null stack makes the control select no segment. Alignment shows only when the types also
  // agree, because its images depend on the type.
  updateType(sameType ? first : nullptr);
  updateAlign(sameType && sameAlign ? first : nullptr);
  // Agreeing layers give 1 or 0 from the first layer; disagreeing ones give the mixed state.
  auto mixedOr = [](bool same, bool on) { return same ? (on ? 1 : 0) : appkit::NSControlStateValueMixed; };
  if (collapsingCheckbox) collapsingCheckbox->setState(mixedOr(sameCollapsing, tp_stackGroupIsCollapsing(first)));
  if (resizeSymbolCheckbox) {
    resizeSymbolCheckbox->setState(mixedOr(sameResizing, tp_stackGroupResizesContainer(first)));
    // For several stacks the resize controls are always hidden, whatever the merged state.
    resizeSymbolCheckbox->setHidden(true);
  }
  if (resizeSymbolLabel) resizeSymbolLabel->setHidden(true);
}

void TPStackPanel::updateType(const std::shared_ptr<sketch::MSLayer>& stack) {
  if (!typeSegmented) return;
  if (stack) {
    typeSegmented->setSelectNone(false);
    typeSegmented->setSelectedSegment(tp_stackGroupType(stack));
  } else {
    typeSegmented->setSelectNone(true);
  }
  const bool dark = TPUITheme::sharedInstance()->type() == TPUITheme::Dark;
  for (long i = 0; i < 2; ++i)
    typeSegmented->setImage(segmentImage(kTypeImages[i], !stack || dark || typeSegmented->selectedSegment() == i), i);
}

void TPStackPanel::updateAlign(const std::shared_ptr<sketch::MSLayer>& stack) {
  if (!alignmentSegmented) return;
  if (stack) {
    alignmentSegmented->setSelectNone(false);
    alignmentSegmented->setSelectedSegment(segmentForAlignment(tp_stackGroupAlign(stack)));
  } else {
    alignmentSegmented->setSelectNone(true);
  }
  setSegmentImages(stack);
}

void TPStackPanel::setSegmentImages(const std::shared_ptr<sketch::MSLayer>& stack) {
  // Horizontal images only for a given stack of type 1; a null stack gets the vertical set.
  const bool horizontal = stack && tp_stackGroupType(stack) == 1;
  const auto& names = horizontal ? kHorizontalAlignImages : kVerticalAlignImages;
  const bool dark = TPUITheme::sharedInstance()->type() == TPUITheme::Dark;
  for (long i = 0; i < 4; ++i)
    alignmentSegmented->setImage(segmentImage(names[i], dark || alignmentSegmented->selectedSegment() == i), i);
}

// Inverse of the alignment tables. For example, code 0 gives segment 1, code 1 gives 2, codes 3
// and 4 give 3, and codes 2 and 5 give 0.
long TPStackPanel::segmentForAlignment(long alignment) {
  switch (alignment) {
    case 0: return 1;
    case 1: return 2;
    case 3:
    case 4: return 3;
    default: return 0;  // 2 and 5, and codes nobody stores
  }
}

long TPStackPanel::alignmentForSegment(long segment, const std::shared_ptr<sketch::MSLayer>& stack) {
  // Out-of-range segments store 0. Type 0 uses the vertical table and any other type the
  // horizontal one; for example, segment 3 on a horizontal stack stores 4, which
  // segmentForAlignment maps back to 3.
  if (segment < 0 || segment > 3) return 0;
  return tp_stackGroupType(stack) == 0 ? kVerticalAlign[segment] : kHorizontalAlign[segment];
}

// ---- writing the settings ----

void TPStackPanel::storeSettings() {
  tpProtect("-[TPStackPanel storeSettings]", [&] {
    const auto layers = selectedLayers();
    // -1 marks a missing control, and that setting is then not written.
    const long alignSegment = alignmentSegmented ? alignmentSegmented->selectedSegment() : -1;
    const long typeSegment = typeSegmented ? typeSegmented->selectedSegment() : -1;
    // Empty text, as in the "Multi" state, leaves every layer's spacing unchanged.
    const std::string spacingText = spacingTextField ? spacingTextField->stringValue() : "";
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const auto& layer = layers[i];
      if (alignSegment != -1) {
        const long oldAlign = tp_stackGroupAlign(layer);
        const long newAlign = alignmentForSegment(alignSegment, layer);
        setTp_stackGroupAlign(layer, static_cast<std::int32_t>(newAlign));
        // Spread bookkeeping runs once, using the first layer's old code, while the sizes it
        // stores or restores cover every selected layer's children.
        if (i == 0) storeAndRestoreSizeForOldAlign(oldAlign, newAlign);
      }
      bool flipped = false;
      // Only layers whose direction actually differs are flipped.
      if (typeSegment != -1 && typeSegment != tp_stackGroupType(layer)) {
        // Both flags stay set only around the apply call below and are cleared right after it.
        setTp_stackGroupIsFlippingDirection(layer, true);
        setTp_stackGroupForceToFlowOnDirection(layer, true);
        setTp_stackGroupType(layer, static_cast<std::int32_t>(typeSegment));
        stashAndUnstashSizeValuesForFlipping(layer);
        flipped = true;
      }
      if (!spacingText.empty()) {
        const float old = tp_stackGroupSpacing(layer);
        setTp_stackGroupSpacing(layer, spacingTextField->floatValue());
        // Re-flowing is forced only when the stored spacing really changed.
        if (tp_stackGroupSpacing(layer) != old) setTp_stackGroupForceToFlowOnDirection(layer, true);
      }
      tp_applyModelConstraints(layer);
      setTp_stackGroupIsFlippingDirection(layer, false);
      setTp_stackGroupForceToFlowOnDirection(layer, false);
      if (flipped) {
        // The first pass re-flows along the new axis; this one sizes by weight.
        setTp_stackGroupWeightDirtyFlag(layer, true);
        tp_applyModelConstraints(layer);
        setTp_stackGroupWeightDirtyFlag(layer, false);
      }
    }
  });
}

void TPStackPanel::stashAndUnstashSizeValuesForFlipping(const std::shared_ptr<sketch::MSLayer>& stack) {
  // Called after the new type is stored, so this is the direction being turned to.
  const bool toHorizontal = tp_stackGroupType(stack) == 1;
  for (const auto& child : tpChildren(stack)) {
    auto c = tp_constraints(child);
    if (!c) continue;
    const std::vector<std::shared_ptr<TDModelConstraint>> current{c->width, c->height};
    // The child's current width and height are saved under the axis being left: going horizontal
    // saves them as the vertical stash.
    if (toHorizontal)
      setTp_stashedVerticalStackSize(child, current);
    else
      setTp_stashedHorizontalStackSize(child, current);
    // Then the stash for the new axis is read; only a two-entry stash is used.
    const auto stash = toHorizontal ? tp_stashedHorizontalStackSize(child) : tp_stashedVerticalStackSize(child);
    const bool hasStash = stash.size() == 2;
    const gfx::Rect frame = child->frame();
    takeStashOrFix(c->width, hasStash ? stash[0] : nullptr, frame.width);
    takeStashOrFix(c->height, hasStash ? stash[1] : nullptr, frame.height);
    setTp_constraints(child, c);
  }
}

void TPStackPanel::storeAndRestoreSizeForOldAlign(long oldAlign, long newAlign) {
  // Entering spread saves sizes, and leaving spread restores them only if some were saved. Spread
  // to spread, or two non-spread codes, does nothing.
  if (newAlign == kSpread && oldAlign != kSpread)
    storeSizesBeforeSpread();
  else if (newAlign != kSpread && oldAlign == kSpread && !sizesBeforeStretch_.empty())
    restoreSizes();
}

void TPStackPanel::storeSizesBeforeSpread() {
  StackSizes sizes;
  for (const auto& layer : selectedLayers())
    for (const auto& child : tpChildren(layer)) sizes[child->objectID()] = child->frame().size();
  sizesBeforeStretch_ = std::move(sizes);
}

void TPStackPanel::restoreSizes() {
  for (const auto& layer : selectedLayers())
    for (const auto& child : tpChildren(layer))
      if (auto it = sizesBeforeStretch_.find(child->objectID()); it != sizesBeforeStretch_.end())
        child->setSize(it->second);
}

// ---- actions ----

void TPStackPanel::typeSegmentedPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPStackPanel typeSegmentedPressed:]", [&] {
    tpLogEvent("Layout.Stack.Type-selected");
    // Clearing select-none first makes the chosen segment visible to storeSettings.
    if (typeSegmented) typeSegmented->setSelectNone(false);
    storeSettings();
    const auto layers = selectedLayers();
    const auto first = layers.empty() ? nullptr : layers[0];
    updateType(first);
    // Alignment is redrawn too, because its images follow the direction.
    updateAlign(first);
  });
}

void TPStackPanel::alignSegmentedPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPStackPanel alignSegmentedPressed:]", [&] {
    tpLogEvent("Layout.Stack.Align-selected");
    if (alignmentSegmented) alignmentSegmented->setSelectNone(false);
    storeSettings();
    const auto layers = selectedLayers();
    updateAlign(layers.empty() ? nullptr : layers[0]);
  });
}

void TPStackPanel::collapsingPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPStackPanel collapsingPressed:]", [&] {
    tpLogEvent("Layout.Stack.Collapse-pressed");
    const bool on = checkboxIsOn(collapsingCheckbox);
    // The flag is written to every selected layer first; storeSettings then reapplies the
    // constraints, along with the other controls' values.
    for (const auto& layer : selectedLayers()) setTp_stackGroupIsCollapsing(layer, on);
    storeSettings();
  });
}

void TPStackPanel::resizeSymbolPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPStackPanel resizeSymbolPressed:]", [&] {
    tpLogEvent("Layout.Stack.Resizes-symbol-pressed");
    const bool on = checkboxIsOn(resizeSymbolCheckbox);
    for (const auto& layer : selectedLayers()) setTp_stackGroupResizesContainer(layer, on);
    storeSettings();
  });
}

bool TPStackPanel::controlTextShouldEndEditing(appkit::NSControl&, appkit::NSTextView&) {
  tpProtect("-[TPStackPanel control:textShouldEndEditing:]", [&] {
    storeSettings();
    // Once a value is typed, the "Multi" placeholder returns to "0".
    if (spacingTextField && !spacingTextField->stringValue().empty()) spacingTextField->setPlaceholderString("0");
  });
  // Always lets editing end; the value has already been stored.
  return true;
}

void TPStackPanel::headerAddPressed(TPPanelHeader&) {
  tpProtect("-[TPStackPanel headerAddPressed:]", [&] {
    if (selectedLayers().empty())
      showPopupWithText("Select a layer to create a Stack", 3);
    else
      createStackFromSelection();
  });
}

void TPStackPanel::headerTrashPressed(TPPanelHeader&) { unstackSelection(); }
void TPStackPanel::breakStackPressed(const rt::ObjectPtr&) { unstackSelection(); }

// ---- making and removing stacks ----

void TPStackPanel::createStackFromSelection() {
  tpProtect("-[TPStackPanel createStackFromSelection]", [&] {
    // Begun before any text-width storing or grouping, so the whole creation forms one undo group.
    TPHostAccess::undoGroupBegin();
    const auto layers = selectedLayers();
    for (const auto& layer : layers)
      if (tp_isTextLayer(layer)) tp_storeTextAutoWidth(layer);
    if (selectionIsSingleGroupThatCanTurnToStack()) {
      tpLogEvent("Layout.Stack.Create-Stack.From-group");
      turnGroupToStack(layers[0]);
    } else {
      // With nothing selected there is nothing to group, so nothing else happens.
      if (layers.empty()) return;
      tpLogEvent("Layout.Stack.Create-Stack.From-layers");
      turnGroupToStack(groupSelection());
    }
    // Then refresh the controls, expand the section and put focus in the spacing field.
    updateForLayers();
    if (auto expand = header ? header->expandButton() : nullptr) expand->expand();
    setInputFirstResporder();
  });
}

std::shared_ptr<sketch::MSLayerGroup> TPStackPanel::groupSelection() {
  auto group = tp_groupSelection(TPHostAccess::currentDocument());
  if (!group) return nullptr;
  // The new group is selected and named before it becomes a stack.
  sketch::selectLayer(group, true, false);
  chooseNameForStackGroup(group);
  return group;
}

void TPStackPanel::turnGroupToStack(const std::shared_ptr<sketch::MSLayer>& group) {
  // A null group, as when grouping fails, is ignored.
  if (group) tp_setAsStackGroup(group);
}

void TPStackPanel::chooseNameForStackGroup(const std::shared_ptr<sketch::MSLayer>& group) {
  tpProtect("-[TPStackPanel chooseNameForStackGroup:]", [&] {
    auto parent = group ? group->parentGroup() : nullptr;
    std::set<std::string> names;
    if (parent)
      for (const auto& sibling : parent->layers())
        if (tp_isStackGroup(sibling)) names.insert(sibling->name());
    // With no stacked siblings the name is plain "Stacked Group". Otherwise numbering starts from
    // the count plus one, for example 3 with two stacked siblings, and takes a test for names
    // already in use.
    if (names.empty()) {
      group->setName("Stacked Group");
      return;
    }
    group->setName(tp_numberedGroupName("Stacked Group", names.size() + 1,
                                        [&](const std::string& name) { return names.count(name) > 0; }));
  });
}

void TPStackPanel::setInputFirstResporder() {
  if (spacingTextField) spacingTextField->becomeFirstResponder();
}

void TPStackPanel::unstackSelection() {
  tpProtect("-[TPStackPanel unstackSelection]", [&] {
    tpLogEvent("Layout.Stack.Remove");
    for (const auto& layer : selectedLayers()) {
      // Non-stack layers in the selection are skipped.
      if (!tp_isStackGroup(layer)) continue;
      tp_unsetAsStackGroup(layer);
      // Each unstacked layer is deselected and then selected again, so it ends up selected.
      sketch::selectLayer(layer, false, true);
      sketch::selectLayer(layer, true, true);
    }
    // The panel of the current window is refreshed after all layers are unstacked.
    if (auto panel = TPPanelController::panelForCurrentWindow()) panel->updateForSelection();
  });
}

// ---- shortcuts ----

bool TPStackPanel::windowIsCurrent() const {
  auto document = TPHostAccess::currentDocument();
  auto own = window();
  // Every panel gets each shortcut notification; only the one whose window is the current
  // document's window acts.
  return own && document && document->window() == own;
}

void TPStackPanel::shortcutPressed(const ns::Notification& n) {
  tpProtect("-[TPStackPanel notificationKeyboardShortCutPressed:]", [&] {
    if (!windowIsCurrent()) return;
    // The object must be a string object holding a defaults key; anything else is ignored.
    auto key = std::dynamic_pointer_cast<ns::StringObject>(n.object);
    if (!key) return;
    if (key->value() == kStackShortcut)
      createStackFromSelection();
    else if (key->value() == kUnstackShortcut)
      unstackSelection();
  });
}

void registerStackPopoverNibIfNeeded() {
  // Registered once; later calls find the nib and return.
  if (appkit::NSNib::nibNamed(kStackPopoverNib)) return;
  appkit::NSNib::registerNib(kStackPopoverNib, [](const rt::ObjectPtr&) -> std::vector<rt::ObjectPtr> {
    // 260 by 108 fits the 24-point header plus the 84-point content built by make.
    return {TPStackPanel::make({0, 0, 260, 108})};
  });
}

}  // namespace zelto

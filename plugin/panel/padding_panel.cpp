/*
 * Builds and drives the padding editor: make() lays out a header and three rows of inputs (one,
 * two or four fields) and fills the panel's weak outlets, and awakeFromNib wires the fields,
 * labels and header back to the panel. setSelectedLayers stores the layers and calls
 * updateForLayers, which merges each layer's padding into the fields, leaving a side blank where
 * layers differ, and picks which header buttons show. Text edits go through applyUpdates, which
 * writes the fields into every layer by the current input mode, applies the padding, posts
 * kTPPaddingChangedNotification and refreshes. addPadding either fills a selected plain group or
 * first groups loose sibling layers.
 */
#include "plugin/panel/padding_panel.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/appkit/nib.h"
#include "platform/appkit/stack_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/layer_selection.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/notifications.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/view_padding.h"
#include "plugin/panel/group_names.h"
#include "plugin/panel/panel_controller.h"

namespace zelto {

RT_DEFINE_CLASS(TPPaddingPanelHeader, TPPanelHeader)
RT_DEFINE_CLASS(TPPaddingPanel, TPSelectionSectionView, "updateForLayers", "toggleInputFieldsPressed:",
                "removePressed:", "applyUpdates", "addPadding", "removePadding")

namespace {

// performAction compares incoming actions against these exact strings, so the toggle's action set
// in awakeFromNib must use the same text.
constexpr const char* kToggleInputFields = "toggleInputFieldsPressed:";
constexpr const char* kRemovePressed = "removePressed:";

// One end-of-editing apply at a time, across every panel.
bool applyingFromEndEditing = false;

}  // namespace

// An empty selection fails the size test, so layers[0] is only read when one layer is present.
bool selectionIsSinglePlainGroup(const SectionLayers& layers) {
  return layers.size() == 1 && tp_isPlainGroup(layers[0]);
}

// An empty selection counts as sharing a parent, so callers that need layers check for emptiness
// themselves. Layers whose parentGroup() is null all compare equal to one another.
bool selectionSharesParent(const SectionLayers& layers) {
  if (layers.empty()) return true;
  const auto parent = layers[0]->parentGroup();
  return std::all_of(layers.begin(), layers.end(), [&](const auto& layer) { return layer->parentGroup() == parent; });
}

void chooseNameForPaddingGroup(const std::shared_ptr<sketch::MSLayer>& group) {
  tpProtect("-[TPPaddingPanel chooseNameForPaddingGroup:]", [&] {
    // Every group beside the new one is collected, and because the new group already sits in that
    // parent, its own current name can be in this list.
    std::vector<std::string> names;
    if (auto parent = group->parentGroup())
      for (const auto& sibling : parent->layers())
        if (tp_isGroup(sibling)) names.push_back(sibling->name());
    // There is no parent, or no group beside it, so no number is needed.
    if (names.empty()) {
      group->setName("Padding Group");
      return;
    }
    // The count plus one is passed as the first number to try, with a predicate reporting names
    // already taken. For example, with three groups in the parent the numbering starts at 4.
    group->setName(tp_numberedGroupName("Padding Group", names.size() + 1, [&](const std::string& name) {
      return std::find(names.begin(), names.end(), name) != names.end();
    }));
  });
}

std::shared_ptr<sketch::MSLayerGroup> groupSelectionForPadding() {
  auto group = tp_groupSelection(TPHostAccess::currentDocument());
  if (!group) return nullptr;
  // The new group becomes the selection before it is renamed.
  sketch::selectLayer(group, true, false);
  chooseNameForPaddingGroup(group);
  return group;
}

// ---- header ----

void TPPaddingPanelHeader::setToggleHidden(bool hidden) {
  // setHidden is only called when the state actually changes.
  if (auto toggle = toggleInputsButton(); toggle && toggle->isHidden() != hidden) toggle->setHidden(hidden);
}

void TPPaddingPanelHeader::hideAllActions(bool hide) {
  TPPanelHeader::hideAllActions(hide);
  setToggleHidden(hide);
}

void TPPaddingPanelHeader::showAddOnly() {
  TPPanelHeader::showAddOnly();
  setToggleHidden(true);
}

void TPPaddingPanelHeader::showAddWithGroupOnly() {
  TPPanelHeader::showAddWithGroupOnly();
  setToggleHidden(true);
}

void TPPaddingPanelHeader::showTrashOnly() {
  TPPanelHeader::showTrashOnly();
  setToggleHidden(true);
}

// ---- panel ----

std::shared_ptr<TPPaddingPanel> TPPaddingPanel::make(gfx::Rect frame) {
  auto panel = std::make_shared<TPPaddingPanel>(frame);
  panel->setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
  panel->setSpacing(0);
  // kField caps a field's width and kLabel is a label's minimum width; the margins and gap are in
  // the same units as frame.
  constexpr double kHeader = 24, kRow = 24, kField = 44, kLabel = 12, kMargin = 12, kRightMargin = 8, kGap = 6;
  auto header = std::make_shared<TPPaddingPanelHeader>(gfx::Rect{0, 0, frame.width, kHeader});
  header->setIdentifier("paddingPanelHeader");
  auto title = appkit::NSTextField::labelWithString("Padding");
  title->setFrame({12, 4, 120, 16});
  header->addSubview(title);
  header->setTitleLabel(title);
  auto headerButton = [&](const char* identifier, const char* text, double x) {
    auto b = appkit::NSButton::buttonWithTitle(text);
    b->setIdentifier(identifier);
    b->setFrame({x, 2, 20, 20});
    header->addSubview(b);
    return b;
  };
  // add and addWithGroup share one x position, so at most one of them should be visible at a time.
  // For a width of 240: toggle sits at 140, add at 164, trash at 188 and expand at 212.
  auto toggle = headerButton("toggleInputsButton", "", frame.width - 100);
  auto add = headerButton("addButton", "+", frame.width - 76);
  auto addWithGroup = headerButton("addButtonWithGroup", "+", frame.width - 76);
  auto trash = headerButton("trashButton", "-", frame.width - 52);
  auto expand = std::make_shared<TPPanelExpandButton>(gfx::Rect{frame.width - 28, 2, 20, 20});
  expand->setIdentifier("expandButton");
  header->addSubview(expand);
  header->setToggleInputsButton(toggle);
  header->setAddButton(add);
  header->setAddButtonWithGroup(addWithGroup);
  header->setTrashButton(trash);
  header->setExpandButton(expand);
  panel->header = header;

  auto body = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, frame.width, kRow});
  body->setIdentifier("paddingPanelBody");
  // The expand button shows or hides the whole body, which holds all three rows.
  expand->setExpantionView(body);
  struct Input {
    // These are pointers to members, so one loop can fill whichever outlet a row belongs to.
    std::weak_ptr<TDSuffixTextField> TPPaddingPanel::*outlet;
    const char* identifier;
    const char* label;
  };
  struct Mode {
    std::weak_ptr<appkit::NSView> TPPaddingPanel::*container;
    const char* identifier;
    std::vector<Input> inputs;
  };
  const Mode modes[] = {
      {&TPPaddingPanel::modeContainerSingle, "modeContainerSingle", {{&TPPaddingPanel::allInput, "allInput", "All"}}},
      {&TPPaddingPanel::modeContainerDouble,
       "modeContainerDouble",
       {{&TPPaddingPanel::horizontalInput, "horizontalInput", "H"}, {&TPPaddingPanel::verticalInput, "verticalInput", "V"}}},
      {&TPPaddingPanel::modeContainerFour,
       "modeContainerFour",
       {{&TPPaddingPanel::topInput, "topInput", "T"},
        {&TPPaddingPanel::rightInput, "rightInput", "R"},
        {&TPPaddingPanel::bottomInput, "bottomInput", "B"},
        {&TPPaddingPanel::leftInput, "leftInput", "L"}}},
  };
  for (const auto& mode : modes) {
    auto container = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, frame.width, kRow});
    container->setIdentifier(mode.identifier);
    // Each label as wide as its text; the fields share what is left of
    // the row, none wider than kField.
    std::vector<std::shared_ptr<TPPropertyLabel>> rowLabels;
    // Every row has at least one input, so the unsigned size minus one cannot wrap. For the
    // four-input row at width 240: 240 - 12 - 8 - 6*3 = 202. If each of the T/R/B/L labels takes
    // the 12-point minimum, 202 - 48 = 154 is left, and 154 / 4 = 38.5 is below 44, so each field
    // is 38.5 wide.
    double room = frame.width - kMargin - kRightMargin - kGap * static_cast<double>(mode.inputs.size() - 1);
    for (const auto& input : mode.inputs) {
      auto label = std::make_shared<TPPropertyLabel>();
      label->setStringValue(input.label);
      label->setEditable(false);
      label->setSelectable(false);
      label->setBezeled(false);
      label->setBordered(false);
      label->setDrawsBackground(false);
      // A label is at least kLabel wide, or wider if its text needs it.
      label->setFrameSize({std::max(kLabel, label->intrinsicContentSize().width), 16});
      room -= label->frame().width;
      rowLabels.push_back(label);
    }
    const double fieldWidth = std::min(kField, room / static_cast<double>(mode.inputs.size()));
    double x = kMargin;
    for (std::size_t i = 0; i < mode.inputs.size(); ++i) {
      const auto& input = mode.inputs[i];
      const auto& label = rowLabels[i];
      // Each field starts right where its label ends, and the next label starts kGap after the
      // field.
      label->setFrameOrigin({x, 4});
      x += label->frame().width;
      auto field = std::make_shared<TDSuffixTextField>(gfx::Rect{x, 2, fieldWidth, 20});
      field->setIdentifier(input.identifier);
      field->setAllowUpDownArrows(true);
      label->setRelatedTextField(field);
      // Dragging on the label changes the related field's value, and negative values are allowed.
      label->setDragToChangeValue(true);
      label->setAllowsNegative(true);
      container->addSubview(label);
      container->addSubview(field);
      (*panel).*input.outlet = field;
      panel->labels.push_back(label);
      x += fieldWidth + kGap;
    }
    body->addSubview(container);
    (*panel).*mode.container = container;
  }
  panel->addArrangedSubview(header);
  panel->addArrangedSubview(body);
  return panel;
}

void TPPaddingPanel::awakeFromNib() {
  TPSelectionSectionView::awakeFromNib();
  // make() does not call this itself, so the delegates and the toggle action exist only after
  // awakeFromNib has run.
  auto self = std::static_pointer_cast<TPPaddingPanel>(shared_from_this());
  // Every existing input reports its edits to this panel, which is how controlTextDidChange and
  // controlTextShouldEndEditing get called.
  for (const auto& field : inputs()) field->setDelegate(asTextFieldDelegate());
  for (const auto& weak : labels)
    if (auto label = weak.lock()) label->setClickDelegate(std::weak_ptr<TPPropertyClickLabelDelegate>(self));
  if (auto h = header.lock()) {
    h->setDelegate(std::weak_ptr<TPPanelHeaderDelegate>(self));
    if (auto toggle = h->toggleInputsButton()) {
      toggle->setTarget(self);
      toggle->setAction(kToggleInputFields);
    }
  }
  // The panel starts in the two-input (H/V) mode until updateForLayers picks a mode from the
  // layers.
  setUserInput(2);
}

bool TPPaddingPanel::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == kToggleInputFields) {
    toggleInputFieldsPressed(sender);
    return true;
  }
  if (action == kRemovePressed) {
    removePressed(sender);
    return true;
  }
  // Every other action is handled by the base section view.
  return TPSelectionSectionView::performAction(action, sender);
}

std::vector<std::shared_ptr<TDSuffixTextField>> TPPaddingPanel::inputs() const {
  std::vector<std::shared_ptr<TDSuffixTextField>> out;
  // Outlets that are gone are skipped, so the result can have fewer than seven fields.
  for (const auto* weak : {&allInput, &horizontalInput, &verticalInput, &topInput, &rightInput, &bottomInput, &leftInput})
    if (auto field = weak->lock()) out.push_back(field);
  return out;
}

void TPPaddingPanel::setSelectedLayers(const SectionLayers& layers) {
  TPSelectionSectionView::setSelectedLayers(layers);
  layers_ = layers;
  updateForLayers();
}

void TPPaddingPanel::updateForLayers() {
  tpProtect("-[TPPaddingPanel updateForLayers]", [&] {
    auto h = header.lock();
    // Only the first layer decides whether the panel shows values or offers to add padding.
    const auto first = layers_.empty() ? nullptr : tp_padding(layers_[0]);
    if (!first) {
      if (h) {
        // The plain add button is for nothing selected or one plain group; any other selection
        // gets the add-with-group button.
        if (layers_.empty() || selectionIsSinglePlainGroup(layers_))
          h->showAddOnly();
        else
          h->showAddWithGroupOnly();
        if (auto expand = h->expandButton()) expand->collapse();
      }
      return;
    }
    if (h) {
      h->hideAllActions(false);
      // When padding exists, add-with-group stays visible only if canAddPadding allows it, and
      // plain add is always hidden.
      if (auto withGroup = h->addButtonWithGroup()) withGroup->setHidden(!canAddPadding());
      if (auto add = h->addButton()) add->setHidden(true);
      if (auto expand = h->expandButton()) expand->expandIfUserAllows();
    }
    std::optional<float> top = first->top, right = first->right, bottom = first->bottom, left = first->left;
    // A stored mode of 0 is shown as the four-input mode, and the widest mode among the layers
    // wins; for example, layers with 1 and 2 give 2.
    int mode = first->userInputs == 0 ? 4 : first->userInputs;
    for (std::size_t i = 1; i < layers_.size(); ++i) {
      const auto other = tp_padding(layers_[i]);
      // One layer without padding blanks every side, but the mode keeps what the earlier layers
      // gave.
      if (!other) {
        top = right = bottom = left = std::nullopt;
        break;
      }
      for (auto [side, value] : {std::pair{&top, other->top}, {&right, other->right}, {&bottom, other->bottom},
                                 {&left, other->left}})
        if (*side && **side != value) side->reset();
      mode = std::max(mode, other->userInputs);
    }
    auto show = [](const std::weak_ptr<TDSuffixTextField>& weak, std::optional<float> value) {
      if (auto field = weak.lock()) field->setNumberValue(value ? std::optional<double>(*value) : std::nullopt);
    };
    // The H field shows the left side, and the V and All fields show the top, so a right or bottom
    // that differs from these is only visible in the four-input row.
    show(leftInput, left);
    show(horizontalInput, left);
    show(rightInput, right);
    show(topInput, top);
    show(verticalInput, top);
    show(allInput, top);
    show(bottomInput, bottom);
    setUserInput(mode);
  });
}

void TPPaddingPanel::setUserInput(int mode) {
  userInput_ = mode;
  // Only the row matching the mode is shown; any other value, such as 0 or 3, hides all three
  // rows.
  const std::pair<const std::weak_ptr<appkit::NSView>*, int> containers[] = {
      {&modeContainerSingle, 1}, {&modeContainerDouble, 2}, {&modeContainerFour, 4}};
  for (const auto& [weak, shownFor] : containers)
    if (auto container = weak->lock()) container->setHidden(mode != shownFor);
}

void TPPaddingPanel::toggleInputMode() {
  tpLogEvent("Layout.Padding.Toggle-input-fields");
  // The mode cycles 1 → 2 → 4 → 1, and any other value becomes 0.
  switch (userInput_) {
    case 1: setUserInput(2); break;
    case 2: setUserInput(4); break;
    case 4: setUserInput(1); break;
    default: setUserInput(0); break;
  }
}

void TPPaddingPanel::toggleInputFieldsPressed(const rt::ObjectPtr&) { toggleInputMode(); }

void TPPaddingPanel::propertyLabelClicked(TPPropertyLabel&) { toggleInputMode(); }

void TPPaddingPanel::controlTextDidChange(const ns::Notification&) {
  // Every keystroke is applied to the layers immediately.
  tpProtect("-[TPPaddingPanel controlTextDidChange:]", [&] { applyUpdates(); });
}

bool TPPaddingPanel::controlTextShouldEndEditing(appkit::NSControl&, appkit::NSTextView&) {
  tpProtect("-[TPPaddingPanel control:textShouldEndEditing:]", [&] {
    // The flag blocks a nested apply while one is running. Clear's destructor resets the flag even
    // if applyUpdates leaves by an exception caught by tpProtect.
    if (applyingFromEndEditing) return;
    applyingFromEndEditing = true;
    struct Clear {
      ~Clear() { applyingFromEndEditing = false; }
    } clear;
    applyUpdates();
  });
  // The method always answers true, so editing is always allowed to end.
  return true;
}

void TPPaddingPanel::applyUpdates() {
  tpProtect("-[TPPaddingPanel applyUpdates]", [&] {
    for (const auto& layer : layers_) {
      auto padding = tp_padding(layer);
      // A layer without padding gets a fresh model, so applying values also adds padding to it.
      if (!padding) padding = TDModel::create<TDModelViewPadding>();
      applyValuesForPadding(*padding);
      setTp_padding(layer, padding);
      tp_applyPadding(layer);
    }
    // The notification is posted with this view's window as its object, once after all layers are
    // updated.
    ns::NotificationCenter::defaultCenter().post(kTPPaddingChangedNotification, window());
    // The fields are merged again from the layers just written.
    updateForLayers();
  });
}

void TPPaddingPanel::applyValuesForPadding(TDModelViewPadding& padding) const {
  auto read = [](const std::weak_ptr<TDSuffixTextField>& weak, std::initializer_list<float*> sides) {
    auto field = weak.lock();
    // An empty field leaves the existing values alone, which is how a blank (mixed) side keeps
    // each layer's own value.
    if (!field || field->stringValue().empty()) return;
    for (float* side : sides) *side = field->floatValue();
  };
  switch (userInput_) {
    case 4:
      read(leftInput, {&padding.left});
      read(rightInput, {&padding.right});
      read(topInput, {&padding.top});
      read(bottomInput, {&padding.bottom});
      break;
    case 2:
      // In two-input mode, H sets both left and right, and V sets both top and bottom.
      read(horizontalInput, {&padding.left, &padding.right});
      read(verticalInput, {&padding.top, &padding.bottom});
      break;
    case 1: read(allInput, {&padding.left, &padding.right, &padding.top, &padding.bottom}); break;
    default: break;
  }
  // The mode is stored even when nothing was read, for example in mode 0.
  padding.userInputs = userInput_;
}

void TPPaddingPanel::headerAddPressed(TPPanelHeader&) {
  if (canAddPadding())
    addPadding();
  else
    showPopupWithText("Select a layer to add Padding", kPopupShortDelay);
}

void TPPaddingPanel::headerTrashPressed(TPPanelHeader&) { removePadding(); }

void TPPaddingPanel::removePressed(const rt::ObjectPtr&) {
  tpLogEvent("Layout.Padding.Remove");
  removePadding();
}

bool TPPaddingPanel::canAddPadding() const {
  // One plain group qualifies only while it has no padding. Any other non-empty selection
  // qualifies when all its layers share a parent, including a single non-group layer.
  if (selectionIsSinglePlainGroup(layers_)) return !tp_padding(layers_[0]);
  return !layers_.empty() && selectionSharesParent(layers_);
}

void TPPaddingPanel::addPadding() {
  tpProtect("-[TPPaddingPanel addPadding]", [&] {
    TPHostAccess::undoGroupBegin();
    if (selectionIsSinglePlainGroup(layers_)) {
      // A group that already has padding is left as it is.
      if (tp_padding(layers_[0])) return;
      tpLogEvent("Layout.Padding.Create.From-group");
      autofillPaddingIfRequired(layers_[0]);
    } else if (!layers_.empty() && selectionSharesParent(layers_)) {
      tpLogEvent("Layout.Padding.Create.From-layers");
      auto group = groupSelectionForPadding();
      if (!group) return;
      // A grey background rectangle is added only when the group lacks one that covers it.
      if (!groupHasBackground(group)) tp_addBackgroundRect(group);
      autofillPaddingIfRequired(group);
    } else {
      return;
    }
    // The header is refreshed, the editor expanded, and the first visible field focused.
    updateForLayers();
    if (auto h = header.lock())
      if (auto expand = h->expandButton()) expand->expand();
    setInputFirstResporder();
  });
}

void TPPaddingPanel::removePadding() {
  for (const auto& layer : layers_) setTp_padding(layer, nullptr);
  // The whole panel for the current window is refreshed, not just this section.
  if (auto panel = TPPanelController::panelForCurrentWindow()) panel->updateForSelection();
}

void TPPaddingPanel::setInputFirstResporder() {
  if (isHidden()) return;
  auto focus = [&](const std::weak_ptr<appkit::NSView>& container, const std::weak_ptr<TDSuffixTextField>& input) {
    auto shown = container.lock();
    auto field = input.lock();
    if (!shown || shown->isHidden() || !field) return false;
    if (auto w = window()) w->makeFirstResponder(field);
    return true;
  };
  // The first visible row wins (All, then V, then Top), and the short-circuit stops as soon as one
  // field takes focus.
  focus(modeContainerSingle, allInput) || focus(modeContainerDouble, verticalInput) ||
      focus(modeContainerFour, topInput);
}

void TPPaddingPanel::setHidden(bool hidden) {
  TPSelectionSectionView::setHidden(hidden);
  if (auto h = header.lock())
    if (auto toggle = h->toggleInputsButton()) toggle->setHidden(hidden);
}

bool TPPaddingPanel::groupHasBackground(const std::shared_ptr<sketch::MSLayer>& group) {
  auto g = std::dynamic_pointer_cast<sketch::MSLayerGroup>(group);
  // A group with only one child fails here even if that child covers the group.
  return g && g->layers().size() >= 2 && backgroundFillsGroup(*g);
}

bool TPPaddingPanel::backgroundFillsGroup(const sketch::MSLayerGroup& group) {
  if (group.layers().empty()) return false;
  const auto& back = group.layers()[0];
  if (tp_isTextLayer(back)) return false;
  const auto b = back->frame();
  const auto f = group.frame();
  // The tolerance is one point: for a group of 100×40, a back layer at (0.5, 0) sized 99.2×40
  // passes, while one at (2, 0) fails. A negative origin also passes.
  return b.x < 1 && b.y < 1 && b.width >= f.width - 1 && b.height >= f.height - 1;
}

void TPPaddingPanel::autofillPaddingIfRequired(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (!tp_isGroup(layer) || tp_padding(layer)) return;
  tp_autofillPadding(layer);
  // If the group's geometry gives no padding, an empty model is still stored, so the group counts
  // as padded afterwards.
  if (!tp_padding(layer)) setTp_padding(layer, TDModel::create<TDModelViewPadding>());
}

void registerPaddingPopoverNibIfNeeded() {
  // An existing builder is kept; the new one ignores its owner argument and returns a 240×60
  // panel.
  if (appkit::NSNib::nibNamed(kTPPaddingPopoverNib)) return;
  appkit::NSNib::registerNib(kTPPaddingPopoverNib, [](const rt::ObjectPtr&) -> std::vector<rt::ObjectPtr> {
    return {TPPaddingPanel::make({0, 0, 240, 60})};
  });
}

}  // namespace zelto

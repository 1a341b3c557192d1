/*
 * Builds and drives the constraint editor: a vertical stack of three containers (side and size
 * pins, centre pins, min/max bounds) whose rows each hold an optional checkbox, a constant field
 * and, for the six side and size rows, a multiplier field with a Px/% toggle. `make()` must build
 * the rows before `awakeFromNib` wires targets, delegates and notification observers over them.
 * `updateForSelectedLayers` reads each selected layer's constraint set into the controls, with
 * separate paths for one layer, several layers or none. Edits go back through `storeProperties`,
 * which writes only values whose shown text changed and then reapplies the constraints. The editor
 * also watches the host's frame text fields and the pins-updated and breakpoint notifications,
 * using `isRefreshingInspector_` to ignore the field changes its own refresh causes.
 */
#include "plugin/panel/constraints_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/appkit/event.h"
#include "platform/appkit/stack_view.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/layer_inspector.h"
#include "platform/sketch/window_views.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/frame_constraints.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/notifications.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/layout/stack_sizes.h"
#include "plugin/panel/breakpoints_bar.h"

namespace zelto {

// Registers the editor with the runtime under its base, together with the listed selector names;
// `performAction` below handles two of them itself and passes the rest to the base.
RT_DEFINE_CLASS(TDConstraintsPropertiesCell, TPPropertiesViewBase, "setSelectedLayers:", "updateForSelectedLayers:",
                "enableAll:", "updateToggleButtons", "storeProperties:", "checkboxPressed:",
                "togglePixelsAndPercentsPressed:", "setPropertiesContentView:", "refreshSketchFrameProperties",
                "notifyInspectorUpdate", "observeValueForKeyPath:ofObject:change:context:")
RT_DEFINE_CLASS(TDConstraintsPinsView, appkit::NSCollectionViewItem)
RT_DEFINE_CLASS(TDConstraintsSizeView, appkit::NSCollectionViewItem)
RT_DEFINE_CLASS(TDConstraintsFooterItem, appkit::NSCollectionViewItem)
RT_DEFINE_CLASS(TDConstraintsCenterView, appkit::NSCollectionViewItem)

namespace {

// Height of each constraint line and of each container's initial frame.
constexpr double kConstraintRowHeight = 24;
// The host's artboard frame fields are found as siblings of the button with this title.
constexpr const char* kResizeToFitTitle = "Resize to Fit";

// Formats one double with a printf pattern; `snprintf` truncates output longer than the 64-byte
// buffer rather than overrunning it.
std::string format(const char* pattern, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, value);
  return buf;
}

// What each field shows for a value: one layer, or the shared value of
// several. Edits compare against these to tell what the user changed.
std::string shownConstant(double constant, const std::string& stringForZero) {
  // Zero shows as the caller's text, e.g. 12.4 gives "12", while 0 gives "" for a bound row.
  return constant != 0 ? format("%.0f", constant) : stringForZero;
}
std::string shownMultiplier(double multiplier) {
  // Rounds to five decimals before scaling to percent, so 0.5 shows "50" and 0.3333333 becomes
  // 33.333 and shows "33.33".
  const double p = std::round(multiplier * 100000) / 100000 * 100;
  return format(std::abs(p - std::round(p)) < 1e-9 ? "%.0f" : "%.2f", p);
}
// Forms used when several layers agree; the multiplier always has two decimals, so 0.5 shows
// "50.00", and the multi-selection store compares field text against these.
std::string sharedConstant(double constant) { return format("%.0f", constant); }
std::string sharedMultiplier(double multiplier) { return format("%.2f", multiplier * 100); }

// The host classes the editor tells apart, looked up by name once.
struct HostClasses {
  const rt::Class* artboard = nullptr;
  const rt::Class* page = nullptr;
  const rt::Class* symbolMaster = nullptr;
  const rt::Class* layerInspector = nullptr;
};
// Function-local static, filled by `hostClasses` on first use and emptied by the test reset.
std::optional<HostClasses>& hostClassesSlot() {
  static std::optional<HostClasses> classes;
  return classes;
}
// Each name is resolved once and cached until the test reset clears the slot.
const HostClasses& hostClasses() {
  auto& slot = hostClassesSlot();
  if (!slot)
    slot = HostClasses{rt::NSClassFromString("MSArtboardGroup"), rt::NSClassFromString("MSPage"),
                       rt::NSClassFromString("MSSymbolMaster"),
                       rt::NSClassFromString("MSLayerInspectorViewController")};
  return *slot;
}
// Clearing the slot makes the next `hostClasses` call look the classes up again.
void resetHostClasses() { hostClassesSlot().reset(); }
// The bool only exists so that `registerTestReset` runs during static initialisation.
[[maybe_unused]] const bool kResetHostClasses = registerTestReset(&resetHostClasses);

// A null object or a null class gives false.
bool isKind(const rt::ObjectPtr& object, const rt::Class* cls) { return object && cls && object->isKindOfClass(cls); }

// Null when there is no current document; `isCurrentWindow` compares the editor's own window
// against this.
std::shared_ptr<appkit::NSWindow> currentDocumentWindow() {
  auto document = TPHostAccess::currentDocument();
  return document ? document->window() : nullptr;
}

// The set an edit of the layer goes into: its own, or a copy when the set
// in force belongs to another breakpoint.
std::shared_ptr<TDModelViewConstraints> setToEdit(const std::shared_ptr<sketch::MSLayer>& layer) {
  // A set to be copied is replaced by its copy, but if `copyAs` yields nothing the original set is
  // edited; a null set stays null and the caller then stores nothing.
  auto set = tp_constraints(layer);
  if (set && tp_shouldCopyConstraintsOnChange(layer))
    if (auto copy = set->copyAs<TDModelViewConstraints>()) set = copy;
  return set;
}

// Uses a pointer-to-member slot and creates an absent member, so any row can be written; storing
// for a single layer therefore fills every member of the set.
TDModelConstraint& memberToEdit(TDModelViewConstraints& set, TDConstraintsPropertiesCell::Slot slot) {
  auto& member = set.*slot;
  if (!member) member = TDModel::create<TDModelConstraint>();
  return *member;
}

// The stack's main dimension for an item: width in a horizontal stack.
TDConstraintsPropertiesCell::Slot mainDimension(const std::shared_ptr<sketch::MSLayerGroup>& stack) {
  // Stack type 1 maps to width; every other type maps to height.
  return tp_stackGroupType(stack) == 1 ? &TDModelViewConstraints::width : &TDModelViewConstraints::height;
}

// True while any mouse button is held, which defers applying constraints during a drag.
bool mouseIsDown() { return appkit::NSEvent::pressedMouseButtons() != 0; }

// An absent member reads as off, with constant 0 and multiplier 0, in the three readers below.
const TDModelConstraint* member(const TDModelViewConstraints& set, TDConstraintsPropertiesCell::Slot slot) {
  return (set.*slot).get();
}
bool isOn(const TDModelViewConstraints& set, TDConstraintsPropertiesCell::Slot slot) {
  auto m = member(set, slot);
  return m && m->enabled;
}
double constantOf(const TDModelViewConstraints& set, TDConstraintsPropertiesCell::Slot slot) {
  auto m = member(set, slot);
  return m ? m->constant : 0;
}
double multiplierOf(const TDModelViewConstraints& set, TDConstraintsPropertiesCell::Slot slot) {
  auto m = member(set, slot);
  return m ? m->multiplier : 0;
}

// The four rows whose names start with "min" or "max" have no checkbox; their enabled state comes
// from their constant instead.
bool isBound(const std::string& name) { return name.rfind("min", 0) == 0 || name.rfind("max", 0) == 0; }

// An empty 48×20 field; callers place it and set its delegate later.
std::shared_ptr<appkit::NSTextField> numberField(const std::string& identifier) {
  auto field = appkit::NSTextField::textFieldWithString("");
  field->setIdentifier(identifier);
  field->setFrame({0, 0, 48, 20});
  return field;
}

}  // namespace

// Creates no controls; use `make()` so the rows exist before `awakeFromNib`.
TDConstraintsPropertiesCell::TDConstraintsPropertiesCell(gfx::Rect frame) : TPPropertiesViewBase(frame) {}

std::shared_ptr<TDConstraintsPropertiesCell> TDConstraintsPropertiesCell::make(gfx::Rect frame) {
  // The editor must be owned by a `shared_ptr`, because `awakeFromNib`, `watch` and the
  // notification code all call `shared_from_this`.
  auto editor = std::make_shared<TDConstraintsPropertiesCell>(frame);
  editor->buildControls();
  return editor;
}

// Lays out twelve rows in the order of `kRows`, which is also the order of `rows_`, so later loops
// fill, read and store controls in this order.
void TDConstraintsPropertiesCell::buildControls() {
  using S = TDModelViewConstraints;
  const gfx::Rect frame = this->frame();
  setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
  setSpacing(0);
  // Bound rows get neither a checkbox nor a multiplier; the centre rows get a checkbox but no
  // multiplier.
  const struct {
    const char* name;
    Slot slot;
    bool checkbox, multiplier;
  } kRows[] = {
      {"top", &S::top, true, true},
      {"right", &S::right, true, true},
      {"bottom", &S::bottom, true, true},
      {"left", &S::left, true, true},
      {"width", &S::width, true, true},
      {"height", &S::height, true, true},
      {"centerHorizontally", &S::centerHorizontally, true, false},
      {"centerVertically", &S::centerVertically, true, false},
      {"minWidth", &S::minWidth, false, false},
      {"maxWidth", &S::maxWidth, false, false},
      {"minHeight", &S::minHeight, false, false},
      {"maxHeight", &S::maxHeight, false, false},
  };
  // Each container is a vertical stack added to this view, so the containers appear in the order
  // they are created.
  auto container = [&](const char* identifier) {
    auto view = appkit::NSView::make<appkit::NSStackView>(gfx::Rect{0, 0, frame.width, kConstraintRowHeight});
    view->setIdentifier(identifier);
    view->setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
    view->setSpacing(0);
    addArrangedSubview(view);
    return view;
  };
  auto sides = container("sidesPinsContainerView");
  auto centreRows = container("centerPinsContainerView");
  auto minMax = container("minMaxView");
  // The containers are kept so other code can reach them; the rows themselves are reached through
  // `rows_`.
  sidesPinsContainerView_ = sides;
  centerPinsContainerView_ = centreRows;
  minMaxView_ = minMax;
  for (const auto& r : kRows) {
    const std::string name = r.name;
    // The controls start null and are filled below according to the row's flags.
    Row row{r.name, r.slot, nullptr, nullptr, nullptr, nullptr};
    auto line = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, frame.width, kConstraintRowHeight});
    if (r.checkbox) {
      row.checkbox = appkit::NSButton::checkboxWithTitle(name);
      row.checkbox->setIdentifier(name + "Checkbox");
      // A checkbox is at least 120 wide, or wider if its title needs more room.
      row.checkbox->setFrame({4, 2, std::max(120.0, row.checkbox->intrinsicContentSize().width), 20});
      line->addSubview(row.checkbox);
    }
    // The "center" prefix picks the centre container and a "TextField" identifier suffix, e.g.
    // "centerVerticallyTextField" versus "topConstantTextField".
    const bool centre = name.rfind("center", 0) == 0;
    row.constantField = numberField(name + (centre ? "TextField" : "ConstantTextField"));
    // The value field follows a checkbox title longer than the column.
    row.constantField->setFrameOrigin({row.checkbox ? std::max(128.0, row.checkbox->frame().maxX() + 4) : 128, 2});
    // Bound rows show their name as a label, because they have no checkbox title.
    if (!r.checkbox) {
      auto label = appkit::NSTextField::labelWithString(name);
      label->setFrameOrigin({24, 4});
      line->addSubview(label);
    }
    line->addSubview(row.constantField);
    // The multiplier field sits at x 180 with width 32 and the toggle at x 214; the later
    // `setFrame` keeps the same origin and adds the size.
    if (r.multiplier) {
      row.multiplierField = numberField(name + "MultiplierTextField");
      row.toggle = appkit::NSButton::buttonWithTitle("Px");
      row.toggle->setIdentifier(name + "ToggleButton");
      row.multiplierField->setFrameOrigin({180, 2});
      row.toggle->setFrame({214, 2, 24, 20});
      row.multiplierField->setFrame({180, 2, 32, 20});
      line->addSubview(row.multiplierField);
      line->addSubview(row.toggle);
    }
    (isBound(name) ? minMax : centre ? centreRows : sides)->addArrangedSubview(line);
    // `row()` and every loop over `rows_` depend on this push order.
    rows_.push_back(row);
  }
}

// Linear search by name; an unknown name throws `out_of_range`, and every caller passes a fixed
// row name.
const TDConstraintsPropertiesCell::Row& TDConstraintsPropertiesCell::row(const std::string& name) const {
  for (const auto& r : rows_)
    if (name == r.name) return r;
  throw std::out_of_range("no constraint row " + name);
}

// Rebuilds the derived lists and observers from `rows_`, so a second call does not duplicate them;
// the flag stays set while the wiring runs.
void TDConstraintsPropertiesCell::awakeFromNib() {
  isRefreshingInspector_ = true;
  containingGroupsFrames_.clear();
  allInteractiveViews_.clear();
  textFields_.clear();
  checkboxes_.clear();
  for (const auto& r : rows_) {
    // Per row, `allInteractiveViews_` holds checkbox, constant field, multiplier field and toggle
    // in that order; `enableAll` walks this list.
    if (r.checkbox) allInteractiveViews_.push_back(r.checkbox);
    for (const auto& field : {r.constantField, r.multiplierField})
      if (field) {
        field->setDelegate(asTextFieldDelegate());
        textFields_.push_back(field);
        allInteractiveViews_.push_back(field);
      }
    if (r.toggle) allInteractiveViews_.push_back(r.toggle);
  }
  // `checkboxes_` holds only these six checkboxes; the multi-selection update resets them first,
  // while the centre checkboxes are set only by their counts.
  for (const char* name : {"width", "height", "top", "right", "bottom", "left"}) checkboxes_.push_back(row(name).checkbox);
  for (const auto& checkbox : checkboxes_) {
    // Starts each of the six as a two-state checkbox that is off; `updateCheckbox` turns mixed
    // state back on where needed.
    checkbox->setAllowsMixedState(false);
    checkbox->setState(appkit::NSControlStateValueOff);
  }
  // Throws `bad_weak_ptr` unless the editor is owned by a `shared_ptr`, as `make()` ensures.
  auto self = std::static_pointer_cast<TDConstraintsPropertiesCell>(shared_from_this());
  for (const auto& r : rows_) {
    if (r.checkbox) {
      r.checkbox->setTarget(self);
      r.checkbox->setAction("checkboxPressed:");
    }
    if (r.toggle) {
      r.toggle->setTarget(self);
      r.toggle->setAction("togglePixelsAndPercentsPressed:");
    }
  }
  auto& center = ns::NotificationCenter::defaultCenter();
  // Removes the observers from an earlier call before registering new ones.
  for (auto token : observers_) center.removeObserver(token);
  observers_.clear();
  // Observers hold only a weak reference, so they do not keep the editor alive; the destructor
  // removes them.
  std::weak_ptr<TDConstraintsPropertiesCell> weak = self;
  observers_.push_back(center.addObserver(kTDConstraintsPinsUpdatedNotification, nullptr, [weak](const auto& n) {
    if (auto editor = weak.lock()) editor->pinsUpdatedNotification(n);
  }));
  observers_.push_back(center.addObserver(kTPBreakpointUpdatedNotification, nullptr, [weak](const auto& n) {
    if (auto editor = weak.lock()) editor->breakpointUpdatedNotification(n);
  }));
  isRefreshingInspector_ = false;
}

// Removes every notification and key-value observer and drops the host views, so no callback
// reaches a destroyed editor.
TDConstraintsPropertiesCell::~TDConstraintsPropertiesCell() { stopWatching(); }

// Handles the two actions the rows' controls send, and passes anything else to the base.
bool TDConstraintsPropertiesCell::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == "checkboxPressed:") {
    checkboxPressed(sender);
    return true;
  }
  if (action == "togglePixelsAndPercentsPressed:") {
    togglePixelsAndPercentsPressed(sender);
    return true;
  }
  return TPPropertiesViewBase::performAction(action, sender);
}

// False when the editor has no window or when another document's window is current; notification
// handlers use this to ignore changes made elsewhere.
bool TDConstraintsPropertiesCell::isCurrentWindow() const {
  auto own = window();
  return own && own == currentDocumentWindow();
}

// The comparison runs before the base setter replaces the selection, so re-setting the same layers
// takes the refresh path with its flag true, and a new selection takes it with the flag false.
void TDConstraintsPropertiesCell::setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
  tpProtect("-[TDConstraintsPropertiesCell setSelectedLayers:]", [&] {
    const bool same = selectedLayers() == layers;
    TPPropertiesViewBase::setSelectedLayers(layers);
    updateForSelectedLayers(same);
  });
}

// Refreshes when the editor becomes visible, because `enableAll`, the multi-selection text fill
// and the toggle titles all skip work while it is hidden.
void TDConstraintsPropertiesCell::setHidden(bool hidden) {
  NSView::setHidden(hidden);
  if (!hidden) updateForSelectedLayers(false);
}

// Handles three cases: exactly one layer, several layers, or none.
void TDConstraintsPropertiesCell::updateForSelectedLayers(bool u) {
  tpProtect("-[TDConstraintsPropertiesCell updateForSelectedLayers:]", [&] {
    // Runs first, so the artboard's frame fields are watched before the controls are refreshed.
    fillArtboardObserverIfRequired();
    const auto layers = selectedLayers();
    if (layers.size() == 1) {
      const auto& layer = layers[0];
      // `enableAll` runs before `updateForLayer` refills the fields; for a layer without
      // constraints `updateForLayer` returns early, leaving the controls cleared.
      const bool allows = tp_allowsConstraints(layer);
      auto parent = layer->parentGroup();
      const bool inStack = parent && tp_isStackGroup(parent);
      enableAll(allows);
      updateForLayer(layer, u);
      // A layer inside a stack has its side and centre rows disabled after the fill.
      if (allows && inStack)
        adjustForStackItemOfType(tp_stackGroupType(parent));
      else
        recoverFromStackLayout();
    } else if (layers.size() > 1) {
      // Enables everything, fills the shared values, then narrows the controls for layers that sit
      // in stacks.
      enableAll(true);
      updateForMultipleSelectedLayers(u);
      disableForMultipleSelectionInsideStacks();
    } else {
      // With nothing selected, every control is disabled and cleared.
      recoverFromStackLayout();
      enableAll(false);
    }
  });
}

void TDConstraintsPropertiesCell::updateForLayer(const std::shared_ptr<sketch::MSLayer>& layer, bool u) {
  if (!layer) return;
  // A layer that allows no constraints leaves the controls alone; with the flag set, only its
  // sublayers' constraints are reapplied.
  if (!tp_allowsConstraints(layer)) {
    if (u) tp_applyModelConstraintsForSublayers(layer);
    return;
  }
  // With the flag set, changes are propagated through the containing groups; with it clear and no
  // mouse button down, the stored constraints are applied instead. In both cases the ancestors'
  // sizes are then recorded for the next comparison.
  if (u) updateContainingGroupsAndSublayersForLayer(layer);
  collectContainingGroupsSizesForLayer(layer);
  if (!u && !mouseIsDown()) tp_applyModelConstraints(layer);
  // No set reads as every constraint off at 0.
  auto found = tp_updateConstraintsFromFrame(layer, !u);
  // An empty set stands in when nothing is found, so every row reads as off at 0.
  const TDModelViewConstraints none;
  const TDModelViewConstraints& set = found ? *found : none;
  // Bound rows stay enabled and show 0 as blank; other rows are enabled only while their
  // constraint is on.
  for (const auto& r : rows_) {
    const bool on = isOn(set, r.slot);
    if (isBound(r.name))
      processTextFieldWithConstant(*r.constantField, constantOf(set, r.slot), true, "");
    else
      processTextFieldWithConstant(*r.constantField, constantOf(set, r.slot), on);
    if (r.multiplierField) processTextFieldWithMultiplier(*r.multiplierField, multiplierOf(set, r.slot), on);
  }
  // Restores the "0" placeholder that a multiple selection replaced with "Multiple".
  for (const auto& field : textFields_) field->setPlaceholderString("0");
  for (const auto& r : rows_)
    if (r.checkbox) updateCheckbox(*r.checkbox, isOn(set, r.slot));
  // Toggle titles are derived from the field values set just above.
  if (!isHidden()) updateToggleButtons();
}

// Records each ancestor's width and height by object ID, overwriting earlier entries;
// `updateContainingGroupsAndSublayersForLayer` compares against these.
void TDConstraintsPropertiesCell::collectContainingGroupsSizesForLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  for (auto group = layer->parentGroup(); group; group = group->parentGroup())
    containingGroupsFrames_[group->objectID()] = {group->frame().width, group->frame().height};
}

// Collects the ancestors below the first artboard, symbol master or page, which itself is
// excluded, with the outermost group first.
void TDConstraintsPropertiesCell::updateContainingGroupsAndSublayersForLayer(
    const std::shared_ptr<sketch::MSLayer>& layer) {
  auto parent = layer->parentGroup();
  if (!parent) return;
  std::vector<std::shared_ptr<sketch::MSLayerGroup>> chain;
  for (auto group = parent; group; group = group->parentGroup()) {
    const auto& classes = hostClasses();
    if (isKind(group, classes.artboard) || isKind(group, classes.symbolMaster) || isKind(group, classes.page)) break;
    chain.insert(chain.begin(), group);
  }
  // `kept` latches: once one group's size matches its recorded size, that group and every inner
  // group are processed. With chain [A, B, C] where A was resized and B matches, B and C are
  // processed but A is not.
  bool kept = false;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const auto& group = chain[i];
    // Stack groups are never processed here.
    if (tp_isStackGroup(group)) continue;
    auto recorded = containingGroupsFrames_.find(group->objectID());
    const bool equal = recorded != containingGroupsFrames_.end() && recorded->second.width == group->frame().width &&
                       recorded->second.height == group->frame().height;
    kept = equal || kept;
    if (!kept) continue;
    // The innermost group's `next` is the layer itself.
    std::shared_ptr<sketch::MSLayer> next = i + 1 < chain.size() ? std::shared_ptr<sketch::MSLayer>(chain[i + 1]) : layer;
    if (tp_isStackGroup(next)) continue;
    // Re-reads `next`'s constraints from its frame, then reapplies the stored constraints of its
    // non-stack siblings.
    tp_updateConstraintsFromFrame(next, false);
    for (const auto& sibling : group->layers())
      if (sibling != next && !tp_isStackGroup(sibling)) tp_applyModelConstraints(sibling);
  }
  // The recorded sizes are cleared here; the caller records fresh ones right after.
  containingGroupsFrames_.clear();
  // While the mouse is down, sublayers are not reapplied for a stack or padded layer that sits
  // inside a stack.
  const bool skip = (tp_isStackGroup(layer) || tp_padding(layer)) && mouseIsDown() && tp_isStackGroup(parent);
  if (!skip) tp_applyModelConstraintsForSublayers(layer);
}

// Sets the text and the enabled state together; the constant is shown as `shownConstant` renders
// it.
void TDConstraintsPropertiesCell::processTextFieldWithConstant(appkit::NSTextField& field, double constant,
                                                               bool enabled, const std::string& stringForZero) {
  field.setStringValue(shownConstant(constant, stringForZero));
  field.setEnabled(enabled);
}

// The multiplier is shown as a percentage through `shownMultiplier`.
void TDConstraintsPropertiesCell::processTextFieldWithMultiplier(appkit::NSTextField& field, double multiplier,
                                                                 bool enabled) {
  field.setStringValue(shownMultiplier(multiplier));
  field.setEnabled(enabled);
}

// Used only when every selected layer shares the value.
void TDConstraintsPropertiesCell::processTextFieldSharedConstant(appkit::NSTextField& field, double constant) {
  field.setStringValue(sharedConstant(constant));
}

void TDConstraintsPropertiesCell::processTextFieldSharedMultiplier(appkit::NSTextField& field, double multiplier) {
  field.setStringValue(sharedMultiplier(multiplier));
}

// A row shows "%" when its constant field reads 0 and its multiplier field reads above 0, e.g. "0"
// and "50"; otherwise it shows "Px".
void TDConstraintsPropertiesCell::updateToggleButtons() {
  for (const auto& r : rows_) {
    if (!r.toggle) continue;
    // An empty field also reads as 0 through `doubleValue`.
    const bool percent = r.constantField->doubleValue() == 0 && r.multiplierField->doubleValue() > 0;
    r.toggle->setTitle(percent ? "%" : "Px");
  }
}

// Two-state form used for a single layer.
void TDConstraintsPropertiesCell::updateCheckbox(appkit::NSButton& checkbox, bool on) {
  checkbox.setState(on ? appkit::NSControlStateValueOn : appkit::NSControlStateValueOff);
}

// The count is the number of selected layers with this pin on: all of them gives on, none gives
// off, and anything else gives mixed. For example, three layers with two pinned at the top show
// mixed.
void TDConstraintsPropertiesCell::updateCheckbox(appkit::NSButton& checkbox, std::size_t count) {
  const std::size_t n = selectedLayers().size();
  if (count == n) {
    checkbox.setState(appkit::NSControlStateValueOn);
  } else if (count == 0) {
    checkbox.setState(appkit::NSControlStateValueOff);
  } else {
    checkbox.setAllowsMixedState(true);
    checkbox.setState(appkit::NSControlStateValueMixed);
  }
}

// Fields start empty with a "Multiple" placeholder; a field left empty stays unchanged on store,
// because `processConstraintConstant` skips empty text.
void TDConstraintsPropertiesCell::updateForMultipleSelectedLayers(bool u) {
  for (const auto& field : textFields_) {
    field->setStringValue("");
    field->setPlaceholderString("Multiple");
  }
  for (const auto& checkbox : checkboxes_) {
    checkbox->setAllowsMixedState(false);
    checkbox->setState(appkit::NSControlStateValueOff);
  }
  std::vector<std::shared_ptr<TDModelViewConstraints>> sets;
  // Keyed by checkbox; a row no layer has on reads 0 through `operator[]`.
  std::map<const appkit::NSButton*, std::size_t> counts;
  for (const auto& layer : selectedLayers()) {
    // A set is read for each selected layer, with the same flag handling as the single-layer path.
    auto set = tp_updateConstraintsFromFrame(layer, !u);
    // A layer without a set takes part as every constraint off at 0.
    if (!set) set = std::make_shared<TDModelViewConstraints>();
    sets.push_back(set);
    for (const auto& r : rows_)
      if (r.checkbox && isOn(*set, r.slot)) ++counts[r.checkbox.get()];
  }
  for (const auto& r : rows_)
    if (r.checkbox) updateCheckbox(*r.checkbox, counts[r.checkbox.get()]);
  // While hidden, only the checkboxes are updated.
  if (!isHidden()) {
    updateTextFieldsForMultipleConstraints(sets);
    updateToggleButtons();
  }
}

// Values are compared as floats against the first set; a field whose values differ keeps its empty
// text and "Multiple" placeholder.
void TDConstraintsPropertiesCell::updateTextFieldsForMultipleConstraints(
    const std::vector<std::shared_ptr<TDModelViewConstraints>>& sets) {
  if (sets.empty()) return;
  auto shared = [&](Slot slot, bool constant) {
    const auto value = [&](const TDModelViewConstraints& s) {
      return static_cast<float>(constant ? constantOf(s, slot) : multiplierOf(s, slot));
    };
    for (std::size_t i = 1; i < sets.size(); ++i)
      if (value(*sets[i]) != value(*sets[0])) return false;
    return true;
  };
  for (const auto& r : rows_) {
    if (!r.constantField) continue;
    // Bound rows are filled here too, so a shared zero bound shows "0" rather than blank.
    if (shared(r.slot, true)) processTextFieldSharedConstant(*r.constantField, constantOf(*sets[0], r.slot));
    if (r.multiplierField && shared(r.slot, false))
      processTextFieldSharedMultiplier(*r.multiplierField, multiplierOf(*sets[0], r.slot));
  }
}

// The stack type is ignored: the four side rows and both centre rows are disabled, leaving the
// size and bound rows usable.
void TDConstraintsPropertiesCell::adjustForStackItemOfType(long) {
  for (const char* name : {"top", "right", "bottom", "left", "centerHorizontally", "centerVertically"}) {
    const auto& r = row(name);
    for (const auto& control : std::vector<std::shared_ptr<appkit::NSControl>>{r.checkbox, r.constantField,
                                                                                 r.multiplierField, r.toggle})
      if (control) control->setEnabled(false);
  }
}

// Counts the selected layers whose parent is a stack and reports through `sameType` whether all
// those stacks share a type. When the editor is hidden it returns 0 and leaves `sameType`
// untouched.
std::size_t TDConstraintsPropertiesCell::selectedLayersInStacksOfSameType(bool* sameType) {
  if (isHidden()) return 0;
  std::size_t count = 0;
  std::optional<long> first;
  bool same = true;
  for (const auto& layer : selectedLayers()) {
    auto parent = layer->parentGroup();
    if (!parent || !tp_isStackGroup(parent)) continue;
    ++count;
    const long type = tp_stackGroupType(parent);
    if (!first) first = type;
    else if (*first != type) same = false;
  }
  if (sameType) *sameType = same;
  return count;
}

// If no selected layer is in a stack, nothing changes. If all are in stacks of one type, they are
// treated like a single stack item; any other mix disables everything, e.g. two of three layers in
// stacks.
void TDConstraintsPropertiesCell::disableForMultipleSelectionInsideStacks() {
  bool same = true;
  const std::size_t inStacks = selectedLayersInStacksOfSameType(&same);
  const auto layers = selectedLayers();
  if (inStacks == 0) return;
  if (inStacks == layers.size() && same) {
    adjustForStackItemOfType(tp_stackGroupType(layers[0]->parentGroup()));
  } else {
    recoverFromStackLayout();
    enableAll(false);
  }
}

// Does nothing while hidden. Disabling also clears values: switch checkboxes turn off, other
// buttons such as the toggles lose their title, and fields lose their text. Enabling leaves the
// values as they are.
void TDConstraintsPropertiesCell::enableAll(bool enable) {
  if (isHidden()) return;
  for (const auto& control : allInteractiveViews_) {
    control->setEnabled(enable);
    if (enable) continue;
    auto button = std::dynamic_pointer_cast<appkit::NSButton>(control);
    if (button && button->buttonType() == appkit::NSButtonType::Switch) {
      button->setState(appkit::NSControlStateValueOff);
    } else if (button) {
      button->setTitle("");
    } else {
      control->setStringValue("");
    }
  }
}

// ---- editing ----

void TDConstraintsPropertiesCell::storeProperties(const rt::ObjectPtr&) {
  // Stores each selected layer in turn, then refreshes the controls from what was stored.
  tpProtect("-[TDConstraintsPropertiesCell storeProperties:]", [&] {
    for (const auto& layer : selectedLayers()) storePropertiesForLayer(layer);
    updateForSelectedLayers(false);
  });
}

void TDConstraintsPropertiesCell::storePropertiesForLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("-[TDConstraintsPropertiesCell storePropertiesForLayer:]", [&] {
    if (!layer || !tp_allowsConstraints(layer)) return;
    // The edit goes into the layer's own set or into a copy, and the result is written back below
    // with `setTp_constraints`.
    auto set = setToEdit(layer);
    if (!set) return;
    auto parent = layer->parentGroup();
    const bool inStack = parent && tp_isStackGroup(parent);
    // For a stack item, `w0` keeps the integer part of the main dimension's multiplier from before
    // the edit; it is compared after the edit.
    const Slot main = inStack ? mainDimension(parent) : nullptr;
    const double w0 = inStack ? std::trunc(multiplierOf(*set, main)) : 0;
    // A single selection compares fields against `shownConstant` and `shownMultiplier`; a multiple
    // selection compares them against the shared forms.
    const bool single = selectedLayers().size() == 1;
    if (single) {
      // Every control, but only where its text differs from what the stored
      // value shows: a value kept finer than shown stays as it is.
      for (const auto& r : rows_) {
        auto& member = memberToEdit(*set, r.slot);
        const bool bound = isBound(r.name);
        const std::string constantText = r.constantField->stringValue();
        // Bound rows compare against blank zero text. A stored 12.4 shows "12": an unchanged "12"
        // keeps 12.4, while "13" stores 13. A bound is on only while its constant is above 0.
        if (constantText != shownConstant(member.constant, bound ? "" : "0")) {
          member.constant = static_cast<float>(r.constantField->doubleValue());
          if (bound) member.enabled = member.constant > 0;
        }
        // Field text is a percentage, so "50" stores 0.5.
        if (r.multiplierField && r.multiplierField->stringValue() != shownMultiplier(member.multiplier))
          member.multiplier = static_cast<float>(r.multiplierField->doubleValue() / 100);
        // Rows with a checkbox always take their enabled state from it.
        if (r.checkbox) member.enabled = r.checkbox->state() == appkit::NSControlStateValueOn;
      }
    } else {
      // Bounds are not stored for several layers; a mixed checkbox or an empty field leaves that
      // member as it was.
      for (const auto& r : rows_) {
        if (isBound(r.name)) continue;
        auto& member = memberToEdit(*set, r.slot);
        if (r.checkbox) processConstraintState(member, *r.checkbox);
        processConstraintConstant(member, *r.constantField);
        if (r.multiplierField) processConstraintMultiplier(member, *r.multiplierField);
      }
    }
    // The stack's weight is marked dirty when the main multiplier differs from `w0`, and a
    // positive main multiplier zeroes its constant.
    if (inStack) {
      auto& member = memberToEdit(*set, main);
      if (member.multiplier != w0) setTp_stackGroupWeightDirtyFlag(parent, true);
      if (member.multiplier > 0) member.constant = 0;
    }
    // Writes back the set that was edited, which may be a copy, then applies it to the layer.
    setTp_constraints(layer, set);
    tp_applyModelConstraints(layer, set);
    // The host's frame fields are refreshed only when a single layer is selected.
    if (single) refreshSketchFrameProperties();
  });
}

// Empty text, or text equal to the shared form of the current value, leaves the constant
// unchanged.
void TDConstraintsPropertiesCell::processConstraintConstant(TDModelConstraint& constraint,
                                                            const appkit::NSTextField& field) {
  const std::string text = field.stringValue();
  if (text.empty() || text == sharedConstant(constraint.constant)) return;
  constraint.constant = static_cast<float>(field.doubleValue());
}

void TDConstraintsPropertiesCell::processConstraintMultiplier(TDModelConstraint& constraint,
                                                              const appkit::NSTextField& field) {
  const std::string text = field.stringValue();
  // For example, "50.00" against a multiplier of 0.5 changes nothing, while "40" stores 0.4.
  if (text.empty() || text == sharedMultiplier(constraint.multiplier)) return;
  constraint.multiplier = static_cast<float>(field.doubleValue() / 100);
}

void TDConstraintsPropertiesCell::processConstraintState(TDModelConstraint& constraint,
                                                         const appkit::NSButton& checkbox) {
  // A mixed checkbox leaves each layer's enabled state untouched.
  if (checkbox.state() == appkit::NSControlStateValueMixed) return;
  constraint.enabled = checkbox.state() == appkit::NSControlStateValueOn;
}

void TDConstraintsPropertiesCell::checkboxPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TDConstraintsPropertiesCell checkboxPressed:]", [&] {
    // An undo group is opened before any change, and the pending breakpoint is added only when the
    // window already has a bar.
    TPHostAccess::undoGroupBegin();
    // Only a bar that exists can hold a pending breakpoint.
    if (auto bar = TPBreakpointsBar::existingBarForWindow(window())) bar->addPendingBreakpoint();
    // Clicking a mixed checkbox makes it two-state and on, so the press turns the pin on for every
    // selected layer.
    if (auto checkbox = std::dynamic_pointer_cast<appkit::NSButton>(sender); checkbox && checkbox->allowsMixedState()) {
      checkbox->setAllowsMixedState(false);
      checkbox->setState(appkit::NSControlStateValueOn);
    }
    storeProperties(sender);
    // The editor names itself as sender, so its own observer skips this post while editors in
    // other windows refresh.
    ns::NotificationCenter::defaultCenter().post(kTDConstraintsPinsUpdatedNotification, nullptr,
                                                 rt::Value::dictOf({{kTDNotificationsSenderKey, rt::Value(shared_from_this())}}));
    updateForSelectedLayers(false);
    TPLogging::shared()->logMixpanelEvent("Layout.Pins.Toggle-pin");
  });
}

void TDConstraintsPropertiesCell::togglePixelsAndPercentsPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TDConstraintsPropertiesCell togglePixelsAndPercentsPressed:]", [&] {
    // Adds a pending breakpoint and logs the event before checking the selection, so both still
    // happen when the check below returns early.
    if (auto bar = TPBreakpointsBar::existingBarForWindow(window())) bar->addPendingBreakpoint();
    TPLogging::shared()->logMixpanelEvent("Layout.Pins.Toggle-percent");
    const auto layers = selectedLayers();
    auto toggle = std::dynamic_pointer_cast<appkit::NSButton>(sender);
    // An empty selection or a sender that is not a button stops here.
    if (layers.empty() || !toggle) return;
    for (const auto& layer : layers) togglePixlesAndPercentsForLayer(layer, *toggle);
    updateForSelectedLayers(false);
    ns::NotificationCenter::defaultCenter().post(kTDConstraintsPinsUpdatedNotification, nullptr,
                                                 rt::Value::dictOf({{kTDNotificationsSenderKey, rt::Value(shared_from_this())}}));
  });
}

// Switches one row of one layer between points and a share of its parent.
void TDConstraintsPropertiesCell::togglePixlesAndPercentsForLayer(const std::shared_ptr<sketch::MSLayer>& layer,
                                                                 const appkit::NSButton& toggle) {
  tpProtect("-[TDConstraintsPropertiesCell togglePixlesAndPercentsForLayer:toggleButton:]", [&] {
    // Artboards and table cells of a multiple selection keep their sets,
    // as every other store leaves them.
    if (!layer || !tp_allowsConstraints(layer)) return;
    // Finds the row that owns this toggle; a toggle that belongs to no row changes nothing.
    const Row* r = nullptr;
    for (const auto& candidate : rows_)
      if (candidate.toggle.get() == &toggle) r = &candidate;
    if (!r) return;
    // Edits the set in force directly, not through `setToEdit`; a layer with no set is skipped.
    auto set = tp_constraints(layer);
    if (!set) return;
    auto parent = layer->parentGroup();
    // Without a parent, the parent rect is all zero, so the share falls back to 0.
    const gfx::Rect P = parent ? parent->frame() : gfx::Rect{};
    const gfx::Rect F = layer->frame();
    const std::string name = r->name;
    // The side's distance in points and the parent length it is a share of.
    const std::map<std::string, std::pair<double, double>> kDistances = {
        {"top", {F.y, P.height}},
        {"bottom", {P.height - F.height - F.y, P.height}},
        {"left", {F.x, P.width}},
        {"right", {P.width - F.width - F.x, P.width}},
        {"width", {F.width, P.width}},
        {"height", {F.height, P.height}},
    };
    // The toggle rows are exactly the six keys here, so `at` finds every row that reaches this
    // line.
    const auto [v, D] = kDistances.at(name);
    auto& member = memberToEdit(*set, r->slot);
    // A non-zero constant switches to a share: left 30 in a parent 200 wide gives multiplier 0.15,
    // shown as "15". Otherwise it switches back to points: a distance of 29.6 becomes 30 with
    // multiplier 0.
    const bool toPercent = member.constant != 0;
    if (toPercent) {
      member.constant = 0;
      member.multiplier = static_cast<float>(D != 0 ? v / D : 0);
    } else {
      member.multiplier = 0;
      member.constant = static_cast<float>(std::round(v));
    }
    // The constraint is turned on in both directions.
    member.enabled = true;
    // A share on a stack's main dimension starts at multiplier 1 and is then reset from the
    // stack's weights.
    if (toPercent && parent && tp_isStackGroup(parent)) {
      const bool horizontal = tp_stackGroupType(parent) == 1;
      if ((name == "width" && horizontal) || (name == "height" && !horizontal)) {
        member.multiplier = 1;
        tp_stackSublayerUpdateMultiplierByWeight(layer, *set, horizontal);
      }
    }
    setTp_constraints(layer, set);
  });
}

// Skips the editor's own posts and posts seen in another window, then refreshes with the flag set
// and updates the host's frame fields.
void TDConstraintsPropertiesCell::pinsUpdatedNotification(const ns::Notification& notification) {
  tpProtect("-[TDConstraintsPropertiesCell pinsUpdatedNotification:]", [&] {
    if (notification.userInfo[kTDNotificationsSenderKey].object().get() == this) return;
    if (!isCurrentWindow()) return;
    updateForSelectedLayers(true);
    refreshSketchFrameProperties();
  });
}

// A breakpoint change re-reads and applies the stored constraints in the current window only.
void TDConstraintsPropertiesCell::breakpointUpdatedNotification(const ns::Notification&) {
  tpProtect("-[TDConstraintsPropertiesCell breakpointUpdatedNotification:]", [&] {
    if (isCurrentWindow()) updateForSelectedLayers(false);
  });
}

// Posts with no sender or user info.
void TDConstraintsPropertiesCell::notifyInspectorUpdate() {
  ns::NotificationCenter::defaultCenter().post(kTPNotificationInspectorValueUpdated);
}

// ---- the host's frame fields ----

void TDConstraintsPropertiesCell::setPropertiesContentView(const std::shared_ptr<appkit::NSView>& view) {
  // The root is the fifth superview up; if the chain is shorter the root ends up null, and the
  // artboard fields are then not watched.
  tpProtect("-[TDConstraintsPropertiesCell setPropertiesContentView:]", [&] {
    propertiesContentView_ = view;
    std::shared_ptr<appkit::NSView> root = view;
    for (int level = 0; level < 5 && root; ++level) root = root->superview();
    propertiesRootView_ = root;
    fillFramePropertiesController();
  });
}

void TDConstraintsPropertiesCell::fillFramePropertiesController() {
  tpProtect("-[TDConstraintsPropertiesCell fillFramePropertiesController]", [&] {
    // Nothing happens while the first watched field is still in a window; only that first field is
    // checked.
    if (!observedLayerTextFields_.empty() && observedLayerTextFields_.front().field->window()) return;
    // Takes the first inspector section whose controller is of the layer inspector class.
    if (auto stack = std::dynamic_pointer_cast<sketch::MSInspectorStackView>(propertiesContentView()))
      for (const auto& controller : stack->sectionViewControllers())
        if (isKind(controller, hostClasses().layerInspector)) {
          layerFramePropertiesController_ = std::static_pointer_cast<sketch::MSLayerInspectorViewController>(controller);
          break;
        }
    if (layerFramePropertiesController()) addLayerFramePropertiesObservers();
  });
}

void TDConstraintsPropertiesCell::fillArtboardObserverIfRequired() {
  tpProtect("-[TDConstraintsPropertiesCell fillArtboardObserverIfRequired]", [&] {
    // Runs only when no mouse button is down, the first selected layer is an artboard, and its
    // fields are not already watched in a window.
    if (appkit::NSEvent::pressedMouseButtons() != 0) return;
    const auto layers = selectedLayers();
    if (layers.empty() || !isKind(layers.front(), hostClasses().artboard)) return;
    if (!observedArtboardTextFields_.empty() && observedArtboardTextFields_.front().field->window()) return;
    if (propertiesRootView()) addArtboardFramePropertiesObservers();
  });
}

// Watches only the direct text-field subviews of the container, skipping any field already in
// `skip`, so a field in both containers gets one set of observers. Each field is observed for
// end-of-editing and for `stringValue` changes.
std::vector<TDConstraintsPropertiesCell::WatchedField> TDConstraintsPropertiesCell::watch(
    const std::shared_ptr<appkit::NSView>& container, const std::vector<WatchedField>& skip) {
  std::vector<WatchedField> watched;
  if (!container) return watched;
  std::weak_ptr<TDConstraintsPropertiesCell> weak =
      std::static_pointer_cast<TDConstraintsPropertiesCell>(shared_from_this());
  for (const auto& view : container->subviews()) {
    auto field = std::dynamic_pointer_cast<appkit::NSTextField>(view);
    if (!field) continue;
    if (std::any_of(skip.begin(), skip.end(), [&](const WatchedField& w) { return w.field == field; })) continue;
    WatchedField w{field};
    w.endEditingToken = ns::NotificationCenter::defaultCenter().addObserver(
        appkit::NSControlTextDidEndEditingNotification, field, [weak](const ns::Notification& n) {
          if (auto editor = weak.lock()) editor->sketchPropertyChanged(n);
        });
    w.valueToken = appkit::addObserverForKeyPath(field, "stringValue", weak,
                                                 [weak](const rt::ObjectPtr& object, const std::string& key) {
                                                   if (auto editor = weak.lock()) editor->observeValueForKeyPath(key, object);
                                                 });
    watched.push_back(std::move(w));
  }
  return watched;
}

// Removes both observers for each field and empties the list.
void TDConstraintsPropertiesCell::unwatch(std::vector<WatchedField>& fields) {
  for (const auto& w : fields) {
    appkit::removeObserverForKeyPath(w.valueToken);
    ns::NotificationCenter::defaultCenter().removeObserver(w.endEditingToken);
  }
  fields.clear();
}

void TDConstraintsPropertiesCell::addLayerFramePropertiesObservers() {
  tpProtect("-[TDConstraintsPropertiesCell addLayerFramePropertiesObservers]", [&] {
    // Drops the old observers first, so repeated calls never observe a field twice.
    removePropertiesObserversForLayer();
    auto controller = layerFramePropertiesController();
    if (controller) observedLayerTextFields_ = watch(controller->positionView(), observedArtboardTextFields_);
  });
}

void TDConstraintsPropertiesCell::addArtboardFramePropertiesObservers() {
  tpProtect("-[TDConstraintsPropertiesCell addArtboardFramePropertiesObservers]", [&] {
    removePropertiesObserversForArtboard();
    // Without the "Resize to Fit" button the view is null, `watch` returns nothing, and no
    // artboard field is observed.
    auto button = findButtonWithTitle(kResizeToFitTitle, propertiesRootView());
    auto view = button ? button->superview() : nullptr;
    artboardFramePropertiesView_ = view;
    observedArtboardTextFields_ = watch(view, observedLayerTextFields_);
  });
}

void TDConstraintsPropertiesCell::removePropertiesObserversForLayer() { unwatch(observedLayerTextFields_); }

void TDConstraintsPropertiesCell::removePropertiesObserversForArtboard() { unwatch(observedArtboardTextFields_); }

// Called by the destructor: removes every observer and releases the host views.
void TDConstraintsPropertiesCell::stopWatching() {
  unwatch(observedLayerTextFields_);
  unwatch(observedArtboardTextFields_);
  for (auto token : observers_) ns::NotificationCenter::defaultCenter().removeObserver(token);
  observers_.clear();
  propertiesContentView_.reset();
  propertiesRootView_.reset();
  layerFramePropertiesController_.reset();
  artboardFramePropertiesView_.reset();
}

// Returns the watched fields alone, without their observer tokens.
std::vector<std::shared_ptr<appkit::NSTextField>> TDConstraintsPropertiesCell::observedLayerTextFields() const {
  std::vector<std::shared_ptr<appkit::NSTextField>> out;
  for (const auto& w : observedLayerTextFields_) out.push_back(w.field);
  return out;
}

std::vector<std::shared_ptr<appkit::NSTextField>> TDConstraintsPropertiesCell::observedArtboardTextFields() const {
  std::vector<std::shared_ptr<appkit::NSTextField>> out;
  for (const auto& w : observedArtboardTextFields_) out.push_back(w.field);
  return out;
}

// Ignores changes made during `refreshSketchFrameProperties`, so refreshing the host's fields does
// not loop back into the editor; other field changes trigger a refresh with the flag set and a
// post.
void TDConstraintsPropertiesCell::observeValueForKeyPath(const std::string&, const rt::ObjectPtr& object) {
  tpProtect("-[TDConstraintsPropertiesCell observeValueForKeyPath:ofObject:change:context:]", [&] {
    if (isRefreshingInspector_ || !std::dynamic_pointer_cast<appkit::NSTextField>(object)) return;
    updateForSelectedLayers(true);
    notifyInspectorUpdate();
  });
}

// The refresh runs in a later main run-loop turn; an editor destroyed by then is skipped through
// the weak reference.
void TDConstraintsPropertiesCell::sketchPropertyChanged(const ns::Notification&) {
  std::weak_ptr<TDConstraintsPropertiesCell> weak =
      std::static_pointer_cast<TDConstraintsPropertiesCell>(shared_from_this());
  ns::RunLoop::main().async([weak] {
    if (auto editor = weak.lock()) editor->updateForSelectedLayers(true);
  });
}

void TDConstraintsPropertiesCell::refreshSketchFrameProperties() {
  tpProtect("-[TDConstraintsPropertiesCell refreshSketchFrameProperties]", [&] {
    // The guard clears the flag when the scope ends, even if a call below throws; the initialiser
    // sets the flag and binds to it in one step.
    struct Refreshing {
      bool& flag;
      ~Refreshing() { flag = false; }
    } refreshing{isRefreshingInspector_ = true};
    fillFramePropertiesController();
    // The host rewrites its position and size fields here, and the flag makes the editor ignore
    // the resulting value changes.
    if (auto controller = layerFramePropertiesController()) controller->updatePositionAndSizeFields();
  });
}

}  // namespace zelto

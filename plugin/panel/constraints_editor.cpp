#include "plugin/panel/constraints_editor.h"

#include <cmath>
#include <cstdio>

#include "platform/appkit/event.h"
#include "platform/foundation/notification_center.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/frame_constraints.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/layout/padding.h"

namespace zelto {

RT_DEFINE_CLASS(TDConstraintsPropertiesCell, TPPropertiesViewBase, "setSelectedLayers:", "updateForSelectedLayers:",
                "enableAll:", "updateToggleButtons")

namespace {

constexpr double kRowHeight = 24;

std::string format(const char* pattern, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, value);
  return buf;
}

bool mouseIsDown() { return appkit::NSEvent::pressedMouseButtons() != 0; }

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

bool isBound(const std::string& name) { return name.rfind("min", 0) == 0 || name.rfind("max", 0) == 0; }

std::shared_ptr<appkit::NSTextField> numberField(const std::string& identifier) {
  auto field = appkit::NSTextField::textFieldWithString("");
  field->setIdentifier(identifier);
  field->setFrame({0, 0, 48, 20});
  return field;
}

}  // namespace

TDConstraintsPropertiesCell::TDConstraintsPropertiesCell(gfx::Rect frame) : TPPropertiesViewBase(frame) {}

std::shared_ptr<TDConstraintsPropertiesCell> TDConstraintsPropertiesCell::make(gfx::Rect frame) {
  auto editor = std::make_shared<TDConstraintsPropertiesCell>(frame);
  editor->buildControls();
  return editor;
}

void TDConstraintsPropertiesCell::buildControls() {
  using S = TDModelViewConstraints;
  const gfx::Rect frame = this->frame();
  setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
  setSpacing(0);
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
  for (const auto& r : kRows) {
    const std::string name = r.name;
    Row row{r.name, r.slot, nullptr, nullptr, nullptr, nullptr};
    auto line = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, frame.width, kRowHeight});
    if (r.checkbox) {
      row.checkbox = appkit::NSButton::checkboxWithTitle(name);
      row.checkbox->setIdentifier(name + "Checkbox");
      line->addSubview(row.checkbox);
    }
    const bool centre = name.rfind("center", 0) == 0;
    row.constantField = numberField(name + (centre ? "TextField" : "ConstantTextField"));
    line->addSubview(row.constantField);
    if (r.multiplier) {
      row.multiplierField = numberField(name + "MultiplierTextField");
      row.toggle = appkit::NSButton::buttonWithTitle("Px");
      row.toggle->setIdentifier(name + "ToggleButton");
      line->addSubview(row.multiplierField);
      line->addSubview(row.toggle);
    }
    addArrangedSubview(line);
    rows_.push_back(row);
  }
}

const TDConstraintsPropertiesCell::Row& TDConstraintsPropertiesCell::row(const std::string& name) const {
  for (const auto& r : rows_)
    if (name == r.name) return r;
  throw std::out_of_range("no constraint row " + name);
}

void TDConstraintsPropertiesCell::awakeFromNib() {
  isRefreshingInspector_ = true;
  containingGroupsFrames_.clear();
  allInteractiveViews_.clear();
  textFields_.clear();
  checkboxes_.clear();
  for (const auto& r : rows_) {
    if (r.checkbox) allInteractiveViews_.push_back(r.checkbox);
    for (const auto& field : {r.constantField, r.multiplierField})
      if (field) {
        field->setDelegate(asTextFieldDelegate());
        textFields_.push_back(field);
        allInteractiveViews_.push_back(field);
      }
    if (r.toggle) allInteractiveViews_.push_back(r.toggle);
  }
  for (const char* name : {"width", "height", "top", "right", "bottom", "left"}) checkboxes_.push_back(row(name).checkbox);
  for (const auto& checkbox : checkboxes_) {
    checkbox->setAllowsMixedState(false);
    checkbox->setState(appkit::NSControlStateValueOff);
  }
  isRefreshingInspector_ = false;
}

void TDConstraintsPropertiesCell::setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
  tpProtect("-[TDConstraintsPropertiesCell setSelectedLayers:]", [&] {
    const bool same = selectedLayers() == layers;
    TPPropertiesViewBase::setSelectedLayers(layers);
    updateForSelectedLayers(same);
  });
}

void TDConstraintsPropertiesCell::setHidden(bool hidden) {
  NSView::setHidden(hidden);
  if (!hidden) updateForSelectedLayers(false);
}

void TDConstraintsPropertiesCell::updateForSelectedLayers(bool u) {
  tpProtect("-[TDConstraintsPropertiesCell updateForSelectedLayers:]", [&] {
    const auto layers = selectedLayers();
    if (layers.size() == 1) {
      const auto& layer = layers[0];
      const bool allows = tp_allowsConstraints(layer);
      auto parent = layer->parentGroup();
      const bool inStack = parent && tp_isStackGroup(parent);
      enableAll(allows);
      updateForLayer(layer, u);
      if (allows && inStack)
        adjustForStackItemOfType(tp_stackGroupType(parent));
      else
        recoverFromStackLayout();
    } else if (layers.size() > 1) {
      enableAll(true);
      updateForMultipleSelectedLayers(u);
      disableForMultipleSelectionInsideStacks();
    } else {
      recoverFromStackLayout();
      enableAll(false);
    }
  });
}

void TDConstraintsPropertiesCell::updateForLayer(const std::shared_ptr<sketch::MSLayer>& layer, bool u) {
  if (!layer) return;
  if (!tp_allowsConstraints(layer)) {
    if (u) tp_applyModelConstraintsForSublayers(layer);
    return;
  }
  if (u) updateContainingGroupsAndSublayersForLayer(layer);
  collectContainingGroupsSizesForLayer(layer);
  if (!u && !mouseIsDown()) tp_applyModelConstraints(layer);
  auto set = tp_updateConstraintsFromFrame(layer, !u);
  if (set) {
    for (const auto& r : rows_) {
      const bool on = isOn(*set, r.slot);
      if (isBound(r.name))
        processTextFieldWithConstant(*r.constantField, constantOf(*set, r.slot), true, "");
      else
        processTextFieldWithConstant(*r.constantField, constantOf(*set, r.slot), on);
      if (r.multiplierField) processTextFieldWithMultiplier(*r.multiplierField, multiplierOf(*set, r.slot), on);
    }
  }
  for (const auto& field : textFields_) field->setPlaceholderString("0");
  if (set)
    for (const auto& r : rows_)
      if (r.checkbox) updateCheckbox(*r.checkbox, isOn(*set, r.slot));
  if (!isHidden()) updateToggleButtons();
}

void TDConstraintsPropertiesCell::collectContainingGroupsSizesForLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  for (auto group = layer->parentGroup(); group; group = group->parentGroup())
    containingGroupsFrames_[group->objectID()] = {group->frame().width, group->frame().height};
}

void TDConstraintsPropertiesCell::updateContainingGroupsAndSublayersForLayer(
    const std::shared_ptr<sketch::MSLayer>& layer) {
  auto parent = layer->parentGroup();
  if (!parent) return;
  std::vector<std::shared_ptr<sketch::MSLayerGroup>> chain;
  for (auto group = parent; group; group = group->parentGroup()) {
    if (tp_isArtboard(group) || group->isKindOfClass("MSSymbolMaster") || group->isKindOfClass("MSPage")) break;
    chain.insert(chain.begin(), group);
  }
  bool kept = false;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const auto& group = chain[i];
    if (tp_isStackGroup(group)) continue;
    auto recorded = containingGroupsFrames_.find(group->objectID());
    const bool equal = recorded != containingGroupsFrames_.end() && recorded->second.width == group->frame().width &&
                       recorded->second.height == group->frame().height;
    kept = equal || kept;
    if (!kept) continue;
    std::shared_ptr<sketch::MSLayer> next = i + 1 < chain.size() ? std::shared_ptr<sketch::MSLayer>(chain[i + 1]) : layer;
    if (tp_isStackGroup(next)) continue;
    tp_updateConstraintsFromFrame(next, false);
    for (const auto& sibling : group->layers())
      if (sibling != next && !tp_isStackGroup(sibling)) tp_applyModelConstraints(sibling);
  }
  containingGroupsFrames_.clear();
  const bool skip = (tp_isStackGroup(layer) || tp_padding(layer)) && mouseIsDown() && tp_isStackGroup(parent);
  if (!skip) tp_applyModelConstraintsForSublayers(layer);
}

void TDConstraintsPropertiesCell::processTextFieldWithConstant(appkit::NSTextField& field, double constant,
                                                               bool enabled, const std::string& stringForZero) {
  field.setStringValue(constant != 0 ? format("%.0f", constant) : stringForZero);
  field.setEnabled(enabled);
}

void TDConstraintsPropertiesCell::processTextFieldWithMultiplier(appkit::NSTextField& field, double multiplier,
                                                                 bool enabled) {
  const double p = std::round(multiplier * 100000) / 100000 * 100;
  field.setStringValue(format(std::abs(p - std::round(p)) < 1e-9 ? "%.0f" : "%.2f", p));
  field.setEnabled(enabled);
}

void TDConstraintsPropertiesCell::processTextFieldSharedConstant(appkit::NSTextField& field, double constant) {
  field.setStringValue(format("%.0f", constant));
}

void TDConstraintsPropertiesCell::processTextFieldSharedMultiplier(appkit::NSTextField& field, double multiplier) {
  field.setStringValue(format("%.2f", multiplier * 100));
}

void TDConstraintsPropertiesCell::updateToggleButtons() {
  for (const auto& r : rows_) {
    if (!r.toggle) continue;
    const bool percent = r.constantField->doubleValue() == 0 && r.multiplierField->doubleValue() > 0;
    r.toggle->setTitle(percent ? "%" : "Px");
  }
}

void TDConstraintsPropertiesCell::updateCheckbox(appkit::NSButton& checkbox, bool on) {
  checkbox.setState(on ? appkit::NSControlStateValueOn : appkit::NSControlStateValueOff);
}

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
  std::map<const appkit::NSButton*, std::size_t> counts;
  for (const auto& layer : selectedLayers()) {
    auto set = tp_updateConstraintsFromFrame(layer, !u);
    if (!set) continue;
    sets.push_back(set);
    for (const auto& r : rows_)
      if (r.checkbox && isOn(*set, r.slot)) ++counts[r.checkbox.get()];
  }
  for (const auto& r : rows_)
    if (r.checkbox) updateCheckbox(*r.checkbox, counts[r.checkbox.get()]);
  if (!isHidden()) {
    updateTextFieldsForMultipleConstraints(sets);
    updateToggleButtons();
  }
}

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
    if (shared(r.slot, true)) processTextFieldSharedConstant(*r.constantField, constantOf(*sets[0], r.slot));
    if (r.multiplierField && shared(r.slot, false))
      processTextFieldSharedMultiplier(*r.multiplierField, multiplierOf(*sets[0], r.slot));
  }
}

void TDConstraintsPropertiesCell::adjustForStackItemOfType(long) {
  for (const char* name : {"top", "right", "bottom", "left", "centerHorizontally", "centerVertically"}) {
    const auto& r = row(name);
    for (const auto& control : std::vector<std::shared_ptr<appkit::NSControl>>{r.checkbox, r.constantField,
                                                                                 r.multiplierField, r.toggle})
      if (control) control->setEnabled(false);
  }
}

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

}  // namespace zelto

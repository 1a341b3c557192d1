// The inspector's timing and easing controls for the keyframes selected in
// the timeline panel.
#include <algorithm>

#include "platform/appkit/control.h"
#include "platform/appkit/drawing.h"
#include "platform/runtime/exception.h"
#include "plugin/foundation/logging.h"
#include "plugin/interactions/interactions_properties.h"
#include "plugin/ui/suffix_text_field.h"

namespace zelto {

namespace {

// Splits on ';' and keeps empty parts: "a;;b" gives three parts, "" gives one empty part, and a
// trailing ';' gives an empty last part.
std::vector<std::string> splitCurve(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(';', start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The inverse of splitCurve: {"0.25", "0.1", "0.25", "1"} becomes "0.25;0.1;0.25;1".
std::string joinCurve(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ";" : "") + parts[i];
  return out;
}

float number(const std::string& text) { return static_cast<float>(appkit::leadingNumber(text)); }

}  // namespace

void TPInteractionsProperties::setSelectedAnimations(const std::shared_ptr<const TPAnimationSet>& animations) {
  tpProtect("-[TPInteractionsProperties setSelectedAnimations:]", [&] {
    // Compared by pointer: passing the same set object does nothing, while a new set with equal
    // contents still refreshes.
    if (animations == selectedAnimations_) return;
    selectedAnimations_ = animations;
    updateUIForSelectedAnimations();
  });
}

// Keeps only TDModelAnimation objects, dropping others; an empty result disables the timing
// controls on refresh.
void TPInteractionsProperties::setSelectedAnimations(const std::vector<rt::ObjectPtr>& animations) {
  auto set = std::make_shared<TPAnimationSet>();
  for (const auto& object : animations)
    if (auto animation = std::dynamic_pointer_cast<TDModelAnimation>(object)) set->push_back(animation);
  setSelectedAnimations(std::shared_ptr<const TPAnimationSet>(std::move(set)));
}

std::vector<std::shared_ptr<TDSuffixTextField>> TPInteractionsProperties::timingFields() const {
  return {animationDelayInput,    animationDurationInput, animationBezierPoint1X,
          animationBezierPoint1Y, animationBezierPoint2X, animationBezierPoint2Y};
}

// A field counts as changed when typed into since the last refresh, when it has no recorded text,
// or when its text differs from the text the refresh left in it.
bool TPInteractionsProperties::fieldChanged(const TDSuffixTextField& field) const {
  if (typedInto_.count(&field)) return true;
  auto it = shownTexts_.find(&field);
  return it == shownTexts_.end() || it->second != field.stringValue();
}

std::vector<std::shared_ptr<TDSuffixTextField>> TPInteractionsProperties::controlPointFields() const {
  return {animationBezierPoint1X, animationBezierPoint1Y, animationBezierPoint2X, animationBezierPoint2Y};
}

void TPInteractionsProperties::enableAnimtionsProperties(bool enabled) {
  tpProtect("-[TPInteractionsProperties enableAnimtionsProperties:]", [&] {
    // The popup stands for the whole group.
    if (!animationCurvePopupButton || animationCurvePopupButton->isEnabled() == enabled) return;
    animationCurvePopupButton->setEnabled(enabled);
    std::vector<std::shared_ptr<TDSuffixTextField>> fields{animationNameInput, animationDelayInput,
                                                           animationDurationInput};
    for (const auto& field : controlPointFields()) fields.push_back(field);
    for (const auto& field : fields) {
      if (!field) continue;
      field->setEnabled(enabled);
      // Disabling also clears each field's text and multiple-values mark; enabling leaves the text
      // for the refresh to fill.
      if (enabled) continue;
      field->setShowMultipleValues(false);
      field->setStringValue("");
    }
    if (bezierCurveView) bezierCurveView->setEnabled(enabled);
  });
}

void TPInteractionsProperties::setFloatValueOrEmptyIfMultipleValues(float value, TDSuffixTextField& textField,
                                                                     bool isFirstValue) {
  tpProtect("-[TPInteractionsProperties setFloatValueOrEmptyIfMultipleValues:textField:isFirstValue:]", [&] {
    // The first animation sets the field and records its exact value, which later animations are
    // compared against.
    if (isFirstValue) {
      textField.setShowMultipleValues(false);
      textField.setFloatValue(value);
      shownValues_[&textField] = value;
      return;
    }
    // Once a field is marked mixed it stays mixed for the rest of this refresh.
    if (textField.showMultipleValues()) return;
    // The stored value of the first animation, not the rounded number the
    // field shows: equal values stay one value.
    auto it = shownValues_.find(&textField);
    float shown = it != shownValues_.end() ? it->second : textField.floatValue();
    if (value != shown) textField.setShowMultipleValues(true);
  });
}

void TPInteractionsProperties::updateUIForSelectedAnimations() {
  tpProtect("-[TPInteractionsProperties updateUIForSelectedAnimations]", [&] {
    // A null or empty selection disables the group and returns before any recorded values or texts
    // are reset.
    if (!selectedAnimations_ || selectedAnimations_->empty()) {
      enableAnimtionsProperties(false);
      return;
    }
    enableAnimtionsProperties(true);
    // The name field is cleared on each refresh and is not filled from the animations.
    if (animationNameInput) animationNameInput->setStringValue("");
    shownValues_.clear();
    auto popup = animationCurvePopupButton;
    // first marks the first non-null animation; mixed becomes true once any curve's four points
    // differ from the first's, and stays true.
    bool first = true, mixed = false;
    std::vector<float> firstPoints;
    for (const auto& animation : *selectedAnimations_) {
      if (!animation) continue;
      // A curve of fewer than four parts shows as its named curve.
      std::vector<std::string> parts = splitCurve(animation->shownCubicBezier());
      std::vector<float> points;
      for (std::size_t i = 0; i < 4; ++i) points.push_back(number(parts[i]));
      if (first) {
        firstPoints = points;
        if (bezierCurveView) {
          bezierCurveView->setAlphaValue(1);
          bezierCurveView->setCubicBezierPoint1({points[0], points[1]}, {points[2], points[3]});
        }
        if (popup) popup->selectItemWithTitle(animation->curve());
      } else if (!mixed && points == firstPoints) {
        if (popup) popup->selectItemWithTitle(animation->curve());
      } else if (!mixed) {
        mixed = true;
        if (popup) {
          // The mixed title is added only once; curvePopupChanged removes it again when a real
          // curve is picked.
          if (popup->indexOfItemWithTitle(kMixedCurveTitle) < 0) popup->addItemWithTitle(kMixedCurveTitle);
          popup->selectItemWithTitle(kMixedCurveTitle);
        }
        if (bezierCurveView) {
          bezierCurveView->setAlphaValue(kMixedCurveAlpha);
          // Mixed curves are shown as a faded straight line from (0, 0) to (1, 1).
          bezierCurveView->setCubicBezierPoint1({0, 0}, {1, 1});
        }
      }
      // Each field gets its value through setFloatValueOrEmptyIfMultipleValues, so a value that
      // differs between animations marks that field as mixed.
      std::pair<float, std::shared_ptr<TDSuffixTextField>> values[] = {
          {animation->delay, animationDelayInput}, {animation->duration, animationDurationInput},
          {points[0], animationBezierPoint1X},     {points[1], animationBezierPoint1Y},
          {points[2], animationBezierPoint2X},     {points[3], animationBezierPoint2Y}};
      for (const auto& [value, field] : values)
        if (field) setFloatValueOrEmptyIfMultipleValues(value, *field, first);
      first = false;
    }
    // After the refresh the typed marks are dropped and the current texts are recorded;
    // fieldChanged compares against these.
    typedInto_.clear();
    for (const auto& field : timingFields())
      if (field) shownTexts_[field.get()] = field->stringValue();
  });
}

void TPInteractionsProperties::setValueFromInput(const TDSuffixTextField& input, TDModelAnimation& object,
                                                 const std::string& keyPath) {
  tpProtect("-[TPInteractionsProperties setValueFromInput:toObject:keyPath:]", [&] {
    std::string text = input.stringValue();
    // An empty field writes nothing and leaves every animation's value as it was.
    if (text.empty()) return;
    float value = number(text);
    if (keyPath == "delay")
      object.delay = value;
    else if (keyPath == "duration")
      object.duration = value;
    else
      throw rt::Exception("a keyframe has no value for the key " + keyPath);
  });
}

void TPInteractionsProperties::animationInputUpdated(const ns::Notification& notification) {
  tpProtect("-[TPInteractionsProperties animationInputUpdated:]", [&] {
    if (!selectedAnimations_) return;
    // Only what ended editing is written: the other fields may show a
    // rounded or shared form of values that differ underneath.
    auto field = std::dynamic_pointer_cast<TDSuffixTextField>(notification.object);
    // Ending an edit without changing the text writes nothing.
    if (!field || !fieldChanged(*field)) return;
    typedInto_.erase(field.get());
    auto points = controlPointFields();
    long coordinate = -1;
    // coordinate is the edited control point's index 0–3, or −1 when delay or duration was edited.
    for (std::size_t i = 0; i < points.size(); ++i)
      if (points[i] == field) coordinate = static_cast<long>(i);
    // A curve is written only when all four point fields exist and hold text.
    bool allPoints = std::all_of(points.begin(), points.end(), [](const auto& f) { return f && !f->stringValue().empty(); });
    auto animations = *selectedAnimations_;  // the refresh below may not change what is edited
    for (const auto& animation : animations) {
      if (!animation) continue;
      if (field == animationDelayInput) setValueFromInput(*field, *animation, "delay");
      if (field == animationDurationInput) setValueFromInput(*field, *animation, "duration");
      if (coordinate >= 0 && allPoints) {
        // resize pads a short stored curve with empty parts. Example: editing y1 to 0.4 turns a
        // stored "0.25;0.1;0.25;1" into "0.25;0.4;0.25;1"; the other coordinates keep each
        // animation's own values, and only empty stored parts take the field's text.
        std::vector<std::string> parts = splitCurve(animation->cubicBezier);
        parts.resize(4);
        for (std::size_t i = 0; i < 4; ++i)
          if (static_cast<long>(i) == coordinate || parts[i].empty()) parts[i] = points[i]->stringValue();
        animation->cubicBezier = joinCurve(parts);
        animation->updateCurveFromCubic();
      }
    }
    // Notifications are posted only after every animation is written, on the same copy of the
    // selection.
    for (const auto& animation : animations)
      if (animation) animation->postUpdateNotification();
  });
}

void TPInteractionsProperties::curvePopupChanged(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsProperties curvePopupChanged:]", [&] {
    auto popup = animationCurvePopupButton;
    if (!popup) return;
    std::string title = popup->titleOfSelectedItem();
    // The mixed mark names no curve.
    if (title == kMixedCurveTitle) return;
    // Picking a real curve removes the mixed mark; removing an item can change the selection, so
    // the picked title is selected again.
    if (long mark = popup->indexOfItemWithTitle(kMixedCurveTitle); mark >= 0) {
      popup->removeItemAtIndex(mark);
      popup->selectItemWithTitle(title);
    }
    // A copy of the selection, so the refresh below cannot change which animations receive the
    // notifications.
    auto animations = selectedAnimations_ ? *selectedAnimations_ : TPAnimationSet{};
    for (const auto& animation : animations)
      if (animation) animation->setCurve(title);
    // The refresh runs before the notifications, so the fields and curve view already show the new
    // curve's points.
    updateUIForSelectedAnimations();
    for (const auto& animation : animations)
      if (animation) animation->postUpdateNotification();
  });
}

void TPInteractionsProperties::bezierCurveViewDidUpdatePoint1(TPBezierCurveView& view, gfx::Point point1,
                                                              gfx::Point point2) {
  tpProtect("-[TPInteractionsProperties bezierCurveView:didUpdatePoint1:point2:]", [&] {
    // Dragging makes the curve view opaque again, ending the faded look of a mixed selection.
    view.setAlphaValue(1);
    auto points = controlPointFields();
    float values[] = {static_cast<float>(point1.x), static_cast<float>(point1.y), static_cast<float>(point2.x),
                      static_cast<float>(point2.y)};
    // The fields follow the drag even when nothing is selected.
    for (std::size_t i = 0; i < 4; ++i)
      if (points[i]) points[i]->setFloatValue(values[i]);
    if (!std::all_of(points.begin(), points.end(), [](const auto& f) { return f != nullptr; })) return;
    std::vector<std::string> parts;
    for (const auto& field : points) parts.push_back(field->stringValue());
    // The curve is built from the fields' texts, so the stored curve takes the form the fields
    // display.
    std::string curve = joinCurve(parts);
    if (!selectedAnimations_ || selectedAnimations_->empty()) return;
    std::shared_ptr<TDModelAnimation> any;
    for (const auto& animation : *selectedAnimations_) {
      if (!animation) continue;
      // Every selected animation gets the same curve; the popup then shows the name derived for
      // the last of them.
      animation->cubicBezier = curve;
      animation->updateCurveFromCubic();
      any = animation;
    }
    if (any && animationCurvePopupButton) animationCurvePopupButton->selectItemWithTitle(any->curve());
  });
}

// bezierCurveViewDidUpdatePoint1 writes curves without notifying; model notifications for the drag
// are posted only here, once it ends.
void TPInteractionsProperties::bezierCurveViewDidEndDragging(TPBezierCurveView&) {
  tpProtect("-[TPInteractionsProperties bezierCurveViewDidEndDragging:]", [&] {
    if (!selectedAnimations_) return;
    auto animations = *selectedAnimations_;
    for (const auto& animation : animations)
      if (animation) animation->postUpdateNotification();
  });
}

}  // namespace zelto

#pragma once
// The labels next to the numeric fields of the panels: dragging one left or
// right scrubs the related field's value, as in the host's own inspector;
// a press that was no drag counts as a click.
//
// Contract: a press becomes a drag once the pointer has moved more than 2
// points from where it began, or at the first movement after being held
// for more than a second. From then on each whole point of horizontal
// movement changes the value by `dragValueStep` (never below 0 unless
// `allowsNegative`), and every drag event announces the value to the
// field's listeners. While any label is pressed, layouts run although a
// mouse button is down, so the drag shows its effect live.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/appkit/text_field.h"

namespace zelto {

class TDSuffixTextField;
class TPPropertyLabel;

class TPPropertyClickLabelDelegate {
 public:
  virtual ~TPPropertyClickLabelDelegate() = default;
  virtual void propertyLabelClicked(TPPropertyLabel& label) = 0;
};

class TPPropertyLabel : public appkit::NSTextField {
  RT_CLASS(TPPropertyLabel)
 public:
  explicit TPPropertyLabel(gfx::Rect frame = {});

  // From a mouse-down on any property label to the next mouse-up on one.
  static bool isDraggingPropertyValue();
  static void setDraggingPropertyValue(bool dragging);

  bool dragToChangeValue() const { return dragToChangeValue_; }
  void setDragToChangeValue(bool on) { dragToChangeValue_ = on; }
  // Value change per point dragged; a nib's 0 becomes 1 on waking.
  std::int8_t dragValueStep() const { return dragValueStep_; }
  void setDragValueStep(std::int8_t step) { dragValueStep_ = step; }
  bool allowsNegative() const { return allowsNegative_; }
  void setAllowsNegative(bool on) { allowsNegative_ = on; }
  std::shared_ptr<TDSuffixTextField> relatedTextField() const { return relatedTextField_.lock(); }
  void setRelatedTextField(const std::shared_ptr<TDSuffixTextField>& field) { relatedTextField_ = field; }
  std::shared_ptr<TPPropertyClickLabelDelegate> clickDelegate() const { return clickDelegate_.lock(); }
  void setClickDelegate(std::weak_ptr<TPPropertyClickLabelDelegate> delegate) { clickDelegate_ = std::move(delegate); }

  // The press in progress: when it began (clock seconds), where, where the
  // value was last applied, and whether it counts as a drag.
  const std::optional<double>& mouseDownTime() const { return mouseDownTime_; }
  gfx::Point mouseDownLocation() const { return mouseDownLocation_; }
  gfx::Point lastDragLocation() const { return lastDragLocation_; }
  bool didDrag() const { return didDrag_; }

  void awakeFromNib() override;
  void resetCursorRects() override;
  bool acceptsFirstMouse(const appkit::NSEvent* event) const override;
  void mouseDown(appkit::NSEvent& event) override;
  void mouseDragged(appkit::NSEvent& event) override;
  void mouseUp(appkit::NSEvent& event) override;

 private:
  bool dragToChangeValue_ = false;
  std::int8_t dragValueStep_ = 0;
  bool allowsNegative_ = false;
  std::weak_ptr<TDSuffixTextField> relatedTextField_;
  std::weak_ptr<TPPropertyClickLabelDelegate> clickDelegate_;
  std::optional<double> mouseDownTime_;
  gfx::Point mouseDownLocation_;
  gfx::Point lastDragLocation_;
  bool didDrag_ = false;
};

}  // namespace zelto

#pragma once
// Sliders: a value between a minimum and a maximum, set by the program or
// dragged along the track by the user.
//
// Contract: the value is always clamped to [minValue, maxValue] (a later
// change of the range clamps it again). A user's drag (`mouseDown` /
// `mouseDragged` / `mouseUp`, or `dragToValue`) sets the value from the
// position along the track and sends the action on every move when the
// slider is continuous, else once when the mouse goes up. Disabled
// sliders ignore the mouse.
#include "platform/appkit/control.h"

namespace appkit {

class NSSlider : public NSControl {
  RT_CLASS(NSSlider)
 public:
  explicit NSSlider(gfx::Rect frame = {});

  double minValue() const { return min_; }
  void setMinValue(double value);
  double maxValue() const { return max_; }
  void setMaxValue(double value);

  void setDoubleValue(double value) override;
  void setStringValue(const std::string& value) override;

  // The user drags the knob to `value` and lets go.
  void dragToValue(double value);

  void mouseDown(NSEvent& event) override;
  void mouseDragged(NSEvent& event) override;
  void mouseUp(NSEvent& event) override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  double valueAtWindowPoint(gfx::Point point) const;
  void track(NSEvent& event, bool last);

  double min_ = 0;
  double max_ = 1;
  bool tracking_ = false;
};

}  // namespace appkit

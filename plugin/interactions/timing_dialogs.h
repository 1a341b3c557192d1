#pragma once
// The duration and delay sheets: one number of seconds given to every
// keyframe of the transition the timeline shows. The value is written as
// typed, neither rounded to the timeline's tenths nor bounded above; the
// field takes no negative number, and a value that is none (negative, not
// finite) only closes the sheet.
#include <string>

#include "plugin/interactions/action_dialogs.h"

namespace zelto {

// Lets only a non-negative decimal number be typed: digits with at most one
// point, no sign. Anything else beeps and is refused.
class TPTimingValueFormatter : public appkit::NSNumberFormatter {
  RT_CLASS(TPTimingValueFormatter)
 public:
  TPTimingValueFormatter();
  bool isPartialStringValid(const std::string& partial, std::string* newString, std::string* error) const override;
};

class TPTimingDialogController : public TPActionDialogController {
  RT_CLASS(TPTimingDialogController)
 public:
  void viewDidLoad() override;
};

class TPChangeDurationController : public TPTimingDialogController {
  RT_CLASS(TPChangeDurationController)
 public:
  // A duration of 0 (an empty field too) only closes the sheet.
  void performPressed(const rt::ObjectPtr& sender) override;

 protected:
  std::string initialText() const override { return "0.3"; }
};

class TPChangeDelayController : public TPTimingDialogController {
  RT_CLASS(TPChangeDelayController)
 public:
  // 0 is written like any other delay.
  void performPressed(const rt::ObjectPtr& sender) override;
};

}  // namespace zelto

#pragma once
// The duration and delay sheets: one value set on every keyframe of the
// active transition.
#include "plugin/interactions/action_dialogs.h"

namespace zelto {

class TPChangeDurationController : public TPActionDialogController {
  RT_CLASS(TPChangeDurationController)
 public:
  // A duration of 0 changes nothing.
  void performPressed(const rt::ObjectPtr& sender) override;

 protected:
  std::string initialText() const override { return "0.3"; }
};

class TPChangeDelayController : public TPActionDialogController {
  RT_CLASS(TPChangeDelayController)
 public:
  void performPressed(const rt::ObjectPtr& sender) override;
};

}  // namespace zelto

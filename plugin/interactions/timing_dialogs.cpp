#include "plugin/interactions/timing_dialogs.h"

#include <functional>

#include "plugin/foundation/logging.h"
#include "plugin/model/timeline.h"

namespace zelto {

RT_DEFINE_CLASS(TPChangeDurationController, TPActionDialogController)
RT_DEFINE_CLASS(TPChangeDelayController, TPActionDialogController)

namespace {

// Closes the sheet first, so the change is recorded once the editor window
// is key again, then sets every keyframe of the active transition and
// posts the change so that it is saved.
void applyToKeyframes(TPActionDialogController& sheet, const std::function<void(TDModelAnimation&, float)>& set,
                      bool skipZero) {
  auto field = sheet.textField();
  auto context = sheet.context();
  float value = field ? field->floatValue() : 0;
  sheet.dismissController(nullptr);
  auto transition = context ? context->activeAnimation() : nullptr;
  if (!transition || (skipZero && value == 0)) return;
  for (const auto& timeline : transition->timelines)
    for (const auto& keyframe : timeline->animations) set(*keyframe, value);
  if (auto model = context->model()) model->postUpdateNotification();
}

}  // namespace

void TPChangeDurationController::performPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPChangeDurationController performPressed:]", [&] {
    applyToKeyframes(*this, [](TDModelAnimation& k, float v) { k.duration = v; }, true);
  });
}

void TPChangeDelayController::performPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPChangeDelayController performPressed:]", [&] {
    applyToKeyframes(*this, [](TDModelAnimation& k, float v) { k.delay = v; }, false);
  });
}

}  // namespace zelto

#include "plugin/interactions/timing_dialogs.h"

#include <cctype>
#include <cmath>
#include <functional>

#include "platform/appkit/responder.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/timeline.h"

namespace zelto {

RT_DEFINE_CLASS(TPTimingValueFormatter, appkit::NSNumberFormatter)
RT_DEFINE_CLASS(TPTimingDialogController, TPActionDialogController)
RT_DEFINE_CLASS(TPChangeDurationController, TPTimingDialogController)
RT_DEFINE_CLASS(TPChangeDelayController, TPTimingDialogController)

// ---- the field ----

TPTimingValueFormatter::TPTimingValueFormatter() {
  setNumberStyle(Style::Decimal);
  minimum = 0;
}

bool TPTimingValueFormatter::isPartialStringValid(const std::string& partial, std::string*, std::string*) const {
  bool point = false;
  for (char ch : partial) {
    if (std::isdigit(static_cast<unsigned char>(ch))) continue;
    if (ch == '.' && !point) {
      point = true;
      continue;
    }
    appkit::NSBeep();
    return false;
  }
  return true;
}

void TPTimingDialogController::viewDidLoad() {
  tpProtect("-[TPTimingDialogController viewDidLoad]", [&] {
    TPActionDialogController::viewDidLoad();
    if (auto field = textField()) field->setFormatter(std::make_shared<TPTimingValueFormatter>());
  });
}

// ---- writing ----

namespace {

// Closes the sheet first, so the change is recorded once the editor window
// is key again; then sets every keyframe of the active transition, each
// keyframe, timeline and the transition announcing its change, and last
// the component, whose change is what gets saved.
void applyToKeyframes(TPActionDialogController& sheet, const std::function<void(TDModelAnimation&, float)>& set,
                      bool zeroChangesNothing) {
  auto field = sheet.textField();
  auto context = sheet.context();
  float value = field ? field->floatValue() : 0;
  sheet.dismissController(nullptr);
  // The field refuses these; text set around it must not reach the
  // keyframes either.
  if (!std::isfinite(value) || value < 0) return;
  if (zeroChangesNothing && value == 0) return;
  if (!context) return;
  if (auto transition = context->activeAnimation()) {
    for (const auto& timeline : transition->timelines) {
      if (!timeline) continue;
      for (const auto& keyframe : timeline->animations) {
        if (!keyframe) continue;
        set(*keyframe, value);
        keyframe->postUpdateNotification();
      }
      timeline->postUpdateNotification();
    }
    transition->postUpdateNotification();
  }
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

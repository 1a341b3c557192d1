/*
 * Keeps the loop checkbox and the model's export loop count in step, each entry point running
 * inside tpProtect under its method's name. setContext reads the count into the box: on only when
 * export settings exist and loop 0. A press writes the box back as 0 (loop forever) or 1 (play
 * once), creating default export settings first when the model has none, then posts a model
 * update. performAction routes the checkbox's action string to its handler and passes every other
 * action to the base view.
 */
#include "plugin/interactions/inspector_loop_pane.h"

#include "platform/appkit/control.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/animation_export_settings.h"
#include "plugin/preview/window_context.h"

namespace zelto {

RT_DEFINE_CLASS(TPAnimationProperties, appkit::NSView, "setContext:", "loopWholeAnimationCheckboxPressed:")

void TPAnimationProperties::setContext(const std::shared_ptr<TDWindowContext>& newContext) {
  tpProtect("-[TPAnimationProperties setContext:]", [&] {
    context = newContext;
    auto model = context ? context->model() : nullptr;
    bool loops = model && model->exportSettings && model->exportSettings->loopCount == 0;
    if (loopWholeAnimationCheckbox)
      loopWholeAnimationCheckbox->setState(loops ? appkit::NSControlStateValueOn : appkit::NSControlStateValueOff);
  });
}

void TPAnimationProperties::loopWholeAnimationCheckboxPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPAnimationProperties loopWholeAnimationCheckboxPressed:]", [&] {
    auto model = context ? context->model() : nullptr;
    if (!model || !loopWholeAnimationCheckbox) return;
    // Settings are created only on the first press, taking fps and scale from the class constants
    // and no transparency.
    if (!model->exportSettings) {
      auto settings = TDModel::create<TPAnimationExportSettings>();
      settings->fps = kDefaultFps;
      settings->scale = kDefaultScale;
      settings->transparency = false;
      model->exportSettings = settings;
    }
    model->exportSettings->loopCount = loopWholeAnimationCheckbox->state() == appkit::NSControlStateValueOn ? 0 : 1;
    // setContext is not rerun here, so the box keeps exactly what the user clicked.
    model->postUpdateNotification();
  });
}

bool TPAnimationProperties::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == "loopWholeAnimationCheckboxPressed:") {
    loopWholeAnimationCheckboxPressed(sender);
    return true;
  }
  return NSView::performAction(action, sender);
}

}  // namespace zelto

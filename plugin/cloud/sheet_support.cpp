/*
 * Null-tolerant helpers that put a sheet's outlets into result, failure, busy or hidden states,
 * build the labels and buttons of the sheets' code-made layouts, run steps later on the main run
 * loop, and form web app addresses. Each outlet helper returns at once on a null pointer, so a
 * sheet can call it whether or not that outlet exists.
 */
#include "plugin/cloud/sheet_support.h"

#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/config.h"
#include "plugin/ui/image_utils.h"

namespace zelto {

void showResultImage(const std::shared_ptr<appkit::NSImageView>& view, const char* imageName) {
  if (!view) return;
  view->setImage(tdImageNamed(imageName));
  view->setHidden(false);
}

void showFailureText(const std::shared_ptr<appkit::NSTextField>& label, const std::string& text) {
  if (!label) return;
  label->setStringValue(text);
  label->setTextColor(appkit::redColor());
  label->setHidden(false);
}

void setShown(const std::shared_ptr<appkit::NSView>& view, bool shown) {
  if (view) view->setHidden(!shown);
}

void setUsable(const std::shared_ptr<appkit::NSControl>& control, bool enabled, bool shown) {
  if (!control) return;
  control->setEnabled(enabled);
  control->setHidden(!shown);
}

void spin(const std::shared_ptr<appkit::NSProgressIndicator>& progress, bool on) {
  if (!progress) return;
  progress->setHidden(!on);
  // Showing and animating go together: turning on unhides the spinner before it starts, and
  // turning off stops it and hides it.
  if (on)
    progress->startAnimation(nullptr);
  else
    progress->stopAnimation(nullptr);
}

std::shared_ptr<appkit::NSTextField> addSheetLabel(appkit::NSView& root, gfx::Rect frame) {
  // The label starts with no text; the sheet fills it in later.
  auto field = appkit::NSTextField::labelWithString("");
  field->setFrame(frame);
  root.addSubview(field);
  return field;
}

std::shared_ptr<appkit::NSButton> addSheetButton(appkit::NSView& root, const std::string& title,
                                                 const rt::ObjectPtr& target, const std::string& action,
                                                 gfx::Rect frame) {
  auto button = appkit::NSButton::buttonWithTitle(title, target, action);
  button->setFrame(frame);
  root.addSubview(button);
  return button;
}

void afterDelay(double seconds, std::function<void()> step) { ns::RunLoop::main().after(seconds, std::move(step)); }

std::string webAppAddress(std::string_view path) {
  // Trailing slashes are stripped so that a path beginning with "/" joins with exactly one slash;
  // a configured base "B//" with path "/#/p" gives "B/#/p", and an empty base gives the path
  // alone.
  std::string base = config::value(config::kWebAppURL);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + std::string(path);
}

}  // namespace zelto

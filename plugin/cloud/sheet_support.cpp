#include "plugin/cloud/sheet_support.h"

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

void afterDelay(double seconds, std::function<void()> step) { ns::RunLoop::main().after(seconds, std::move(step)); }

std::string webAppAddress(std::string_view path) {
  std::string base = config::value(config::kWebAppURL);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + std::string(path);
}

}  // namespace zelto

#include "plugin/panel/panel_sheets.h"

#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/alert.h"

namespace zelto {

RT_DEFINE_CLASS(TDMyExportsController, appkit::NSViewController)
RT_DEFINE_CLASS(TPMySitesController, appkit::NSViewController)

namespace {

std::shared_ptr<appkit::NSView> titledSheetView(appkit::NSViewController& controller, const std::string& title) {
  controller.setTitle(title);
  auto view = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 480, 320});
  auto label = appkit::NSTextField::labelWithString(title);
  label->setFrame({20, 280, 440, 20});
  auto done = appkit::NSButton::buttonWithTitle("Done", controller.shared_from_this(), "dismissController:");
  done->setFrame({380, 12, 88, 28});
  view->addSubview(label);
  view->addSubview(done);
  return view;
}

bool hasScene(const std::string& identifier) {
  auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
  if (!storyboard) return false;
  try {
    return storyboard->instantiateControllerWithIdentifier(identifier) != nullptr;
  } catch (...) {
    return false;
  }
}

}  // namespace

void TDMyExportsController::loadView() { setView(titledSheetView(*this, "My Exports")); }

void TPMySitesController::loadView() { setView(titledSheetView(*this, "My Sites")); }

rt::ObjectPtr instantiatePanelScene(const std::string& identifier) {
  return tpProtect("instantiatePanelScene", rt::ObjectPtr(), [&]() -> rt::ObjectPtr {
    if (!hasScene(identifier)) {
      if (identifier == "TDMyExportsController")
        appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, identifier,
                                                 [] { return std::make_shared<TDMyExportsController>(); });
      else if (identifier == "TPMySitesController")
        appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, identifier,
                                                 [] { return std::make_shared<TPMySitesController>(); });
    }
    auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
    return storyboard ? storyboard->instantiateControllerWithIdentifier(identifier) : nullptr;
  });
}

}  // namespace zelto

// The "Enable Padding and Stacks for Nested Symbols" switch in the plug-in's
// submenu.
#include "platform/appkit/menu.h"
#include "platform/foundation/user_defaults.h"
#include "plugin/entry/host_menu.h"
#include "plugin/entry/internal.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/flags.h"

namespace zelto {
namespace {

constexpr const char* kNestedToggleTitle = "Enable Padding and Stacks for Nested Symbols";
// Held weakly, so the item lives only as long as the submenu keeps it. Once it is gone, the next
// update builds and inserts a fresh one.
std::weak_ptr<appkit::NSMenuItem> gNestedToggleItem;

}  // namespace

void TPSketch::updateNestedToggle() {
  tpProtect("+[TPSketch updateNestedToggle]", [] {
    auto item = gNestedToggleItem.lock();
    if (!item) {
      auto title = pluginMenuTitle();
      auto submenu = title ? pluginSubmenu(*title) : nullptr;
      // With no menu title or no submenu, nothing is built and no state is set. A later call tries
      // again.
      if (!submenu) return;
      item = std::make_shared<appkit::NSMenuItem>(kNestedToggleTitle);
      item->setKeyEquivalent("");
      item->setTarget(shared());
      item->setAction([](appkit::NSMenuItem&) {
        if (auto sketch = shared()) sketch->toggleNestedSymbolsRendering();
      });
      // Inserted two places above the end of the submenu: with 5 items it lands at index 3, and
      // with 1 item max(0, -1) puts it at 0.
      submenu->insertItem(item, std::max<std::int64_t>(0, submenu->numberOfItems() - 2));
      gNestedToggleItem = item;
    }
    // Runs for new and existing items alike, so the check mark always follows the current flag.
    item->setState(tp_renderingNestedSymbolsAllowed ? appkit::NSControlStateValueOn : appkit::NSControlStateValueOff);
  });
}

void setRenderingNestedSymbolsAllowed(bool allowed) {
  tp_renderingNestedSymbolsAllowed = allowed;
  auto& defaults = ns::UserDefaults::standard();
  // Same key that TPSketch::load reads at start-up. synchronize writes it out at once.
  defaults.setObject("com.zeltoapp.render-nested-symbols", allowed);
  defaults.synchronize();
  TPLogging::shared()->logMixpanelEvent(allowed ? "design.padding.render-nested-symbols.enabled"
                                                : "design.padding.render-nested-symbols.disabled");
}

void TPSketch::toggleNestedSymbolsRendering() {
  tpProtect("-[TPSketch toggleNestedSymbolsRendering]", [] {
    // The flag must flip before updateNestedToggle reads it to set the check mark.
    setRenderingNestedSymbolsAllowed(!tp_renderingNestedSymbolsAllowed);
    updateNestedToggle();
    updateZeplinItem();
  });
}

namespace {

// Dropping the weak reference makes the next update build the item again, as a fresh process
// would.
void resetNestedToggle() { gNestedToggleItem.reset(); }

[[maybe_unused]] const bool kResetNestedToggle = registerTestReset(&resetNestedToggle);

}  // namespace

}  // namespace zelto

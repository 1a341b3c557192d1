#pragma once
// The side panel's layout tools (screen size, orientation, arrange and the
// More menu that holds them) over artboards made to measure.
#include <ostream>

#include "platform/appkit/attributed_string.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/menu.h"
#include "platform/foundation/string_object.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/screen_presets.h"
#include "plugin/panel/layout_more_button.h"
#include "plugin/panel/orientation_button.h"
#include "plugin/panel/screen_size_button.h"
#include "plugin/panel/shortcuts.h"
#include "plugin/ui/progress_hud.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace gfx {
inline void PrintTo(const Size& size, std::ostream* os) { *os << size.width << " x " << size.height; }
}  // namespace gfx

namespace zelto::test {

class ScreenToolsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    panel = shownPanel();
    ASSERT_TRUE(panel);
    more = panel->outlets().autoLayoutMoreButton;
    tool = panel->outlets().screenSizeButton;
    ASSERT_TRUE(more && tool);
  }

  // A selected artboard with a 100-point-high box at its top.
  std::shared_ptr<sketch::MSArtboardGroup> screen(gfx::Size size, gfx::Point at = {0, 2000}) {
    auto a = add<sketch::MSArtboardGroup>(page, "Screen", {at.x, at.y, size.width, size.height});
    add<sketch::MSRectangleShape>(a, "Content", {0, 0, size.width, 100});
    select({a});
    return a;
  }
  static gfx::Size sizeOf(const std::shared_ptr<sketch::MSLayer>& layer) { return layer->frame().size(); }
  static void press(const char* key) {
    ns::NotificationCenter::defaultCenter().post(kNotificationKeyboardShortCutPressed, ns::StringObject::make(key));
  }
  // Pops the More menu up, as a click on the button does, and answers it.
  std::shared_ptr<appkit::NSMenu> openMoreMenu() {
    more->performClick(nullptr);
    const auto* shown = appkit::menuUp();
    return shown ? shown->menu : nullptr;
  }
  // Chooses the item at the end of a path of titles in a menu.
  static void choose(const std::shared_ptr<appkit::NSMenu>& menu, const std::vector<std::string>& path) {
    auto current = menu;
    for (std::size_t i = 0; i < path.size(); ++i) {
      ASSERT_TRUE(current) << path[i];
      auto item = current->itemWithTitle(path[i]);
      ASSERT_TRUE(item) << path[i];
      if (i + 1 == path.size()) item->performAction();
      current = item->submenu();
    }
  }
  static std::vector<std::string> titles(const appkit::NSMenu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items()) out.push_back(item->isSeparatorItem() ? "-" : item->title());
    return out;
  }

  std::shared_ptr<TPPanelController> panel;
  std::shared_ptr<TPAutoLayoutMoreButton> more;
  std::shared_ptr<TPScreenSizeButton> tool;
};

}  // namespace zelto::test

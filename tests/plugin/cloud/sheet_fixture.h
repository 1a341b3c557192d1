/*
 * Extends CloudTest into a fixture for the plug-in's sheets. SetUp resets plug-in and host state,
 * gives user defaults a fresh temporary file, launches the simulated host, loads the plug-in,
 * opens one document, installs the plug-in's context and builds an 800 by 600 presenter. Two hooks
 * on shared services feed the fixture's vectors: a request tap records events sent to
 * /log/mixpanel, and the workspace launcher records what would be opened. TearDown dismisses the
 * presenter's sheets and removes both hooks.
 */
#pragma once
// The cloud client's sheets under test: the scripted cloud of CloudTest,
// the simulated host with the plug-in's context and one document open, a
// presenting controller, and the analytics events and opened addresses
// recorded as they leave.
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/workspace.h"
#include "platform/sketch/application.h"
#include "platform/sketch/document.h"
#include "platform/sketch/register_classes.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/ui/image_utils.h"
#include "tests/plugin/cloud/cloud_fixture.h"

namespace zelto::test {

class SheetTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    setenv("ZELTO_WEBAPP_URL", "http://127.0.0.1:9/app", 1);
    // The variable takes effect only once the configuration is reloaded; TearDown unsets it and
    // reloads again.
    config::reload();
    resetPluginStateForTesting();
    sketch::resetHostForTesting();
    ns::UserDefaults::setStandardPath(makeTempDir("sheets") + "/defaults.json");
    ns::URLSession::shared().setRequestTap([this](const ns::URLRequest& r) {
      if (r.url.ends_with("/log/mixpanel")) {
        std::string body(r.body.begin(), r.body.end());
        // A body that is not JSON parses to a null value, and a missing or non-string event is
        // recorded as an empty name, so events and eventBodies stay aligned index for index.
        rt::Value json = ns::parseJSON(body).value_or(rt::Value());
        events.push_back(json["event"].isString() ? json["event"].string() : "");
        eventBodies.push_back(json);
      }
    });
    ns::Workspace::shared().setLauncher([this](const std::vector<std::string>& argv) {
      // Only the last argument is kept, which for an address launch is the address; an empty
      // vector records nothing, and the launch is still reported as successful.
      if (!argv.empty()) opened.push_back(argv.back());
      return true;
    });
    sketch::Application::shared().launch("99.0");
    auto plugin = sketch::Application::shared().loadPlugin(ZELTO_BUNDLE_PATH);
    document = sketch::MSDocument::make();
    page = document->currentPage();
    sketch::DocumentController::shared().addDocument(document, true);
    TPHostAccess::setPluginContextDictionary(sketch::Application::shared().makeContext(plugin, "sheets"));
    presenter = std::make_shared<appkit::NSViewController>();
    presenter->setView(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 800, 600}));
  }

  void TearDown() override {
    CloudTest::TearDown();
    // A sheet and its window hold each other until it is dismissed.
    dismissAll(presenter);
    ns::URLSession::shared().setRequestTap(nullptr);
    ns::Workspace::shared().setLauncher(nullptr);
    unsetenv("ZELTO_WEBAPP_URL");
    config::reload();
  }

  // Signs in `email` on the scripted cloud and fetches the user record.
  void signIn(const std::string& email) {
    cloud.addAccount(email, "pw");
    client()->setAccessToken(cloud.issueToken(email));
    Outcome fetched;
    client()->fetchUserInfoWithCompletion(fetched.completion());
    // Waits only for the completion; a failed fetch is not reported, so callers that need the
    // record must check it themselves.
    settle([&] { return fetched.called; });
  }

  static void dismissAll(const std::shared_ptr<appkit::NSViewController>& controller) {
    if (!controller) return;
    // Loops over a local copy so dismissing children does not disturb it; each child's own sheets
    // are dismissed before the child itself.
    auto presented = controller->presentedViewControllers();
    for (const auto& child : presented) {
      dismissAll(child);
      controller->dismissViewController(child);
    }
  }

  static std::vector<std::string> titlesOf(const appkit::NSPopUpButton& popUp) {
    std::vector<std::string> titles;
    // Separators become "-", so a menu of A, a separator and B reads {"A", "-", "B"}.
    for (const auto& item : popUp.itemArray()) titles.push_back(item->isSeparatorItem() ? "-" : item->title());
    return titles;
  }

  int eventCount(const std::string& name) const {
    return static_cast<int>(std::count(events.begin(), events.end(), name));
  }

  // Whether the image view shows the bundle image of that name.
  static bool showsImage(const std::shared_ptr<appkit::NSImageView>& view, const char* name) {
    return view && !view->isHidden() && view->image() && view->image() == tdImageNamed(name);
  }

  std::shared_ptr<sketch::MSDocument> document;
  std::shared_ptr<sketch::MSPage> page;
  std::shared_ptr<appkit::NSViewController> presenter;
  std::vector<std::string> events;
  std::vector<rt::Value> eventBodies;
  std::vector<std::string> opened;
};

}  // namespace zelto::test

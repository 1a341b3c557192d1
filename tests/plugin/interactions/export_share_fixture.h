#pragma once
// The hub of the three-state component, presenting its sheets from a view
// controller in the key window, with the local cloud serving the API and
// an account signed in; opened addresses are recorded, not launched.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/keychain.h"
#include "platform/foundation/url_session.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/workspace.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/share_controller.h"
#include "plugin/foundation/config.h"
#include "plugin/interactions/interactions_actions.h"
#include "tests/plugin/interactions/hub_fixture.h"
#include "tests/support/cloud_server.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/test_env.h"

namespace zelto {
namespace {

class ExportShareDelegate : public TDWindowContextDelegate {
 public:
  bool windowContextRequiresImageSize(TDWindowContext&, gfx::Size, const std::string&, const std::string&) override {
    return false;
  }
  std::string windowContextAppUniqueID(TDWindowContext&) override { return "COMPONENT-1"; }
};

class ExportShareFixture : public HubFixture {
 protected:
  void SetUp() override {
    HubFixture::SetUp();
    // Analytics posts go nowhere: port 9 refuses.
    setenv("ZELTO_LOG_URL", "http://127.0.0.1:9", 1);
    ns::Keychain::setStoreFolder(test::makeTempDir("export-share-keychain") + "/keychain");
    ns::UserDefaults::setStandardPath(test::makeTempDir("export-share") + "/defaults.json");
    TPAPIClient::resetSharedClientForTesting();
    appkit::ScriptedResponder::shared().reset();
    cloud = std::make_unique<test::LocalCloud>();
    ns::Workspace::shared().setLauncher([this](const std::vector<std::string>& argv) {
      if (!argv.empty()) opened.push_back(argv.back());
      return true;
    });
    presenter = std::make_shared<appkit::NSViewController>();
    presenter->setView(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 1200, 800}));
    window->contentView()->addSubview(presenter->view());
    context->mainVC = presenter;
    // The component's exported images, as the editor always has them.
    context->assetsPath = test::makeTempDir("export-share-assets");
    std::ofstream(*context->assetsPath + "/button.png", std::ios::binary) << "not really a png";
    delegate = std::make_shared<ExportShareDelegate>();
    context->delegate = delegate;
    hub = std::make_shared<TPInteractionsActions>();
    hub->setContext(context);
    context->setActions(hub);
    signIn("ann@example.com");
  }

  void TearDown() override {
    ns::URLSession::shared().waitUntilIdle(10);
    ns::RunLoop::main().runUntilIdle();
    // Sheets still shown hold their windows, and those their sheets.
    dismissAll(presenter);
    ns::RunLoop::main().advance(2);
    cloud.reset();
    unsetenv("ZELTO_LOG_URL");
    config::reload();
    ns::Workspace::shared().setLauncher(nullptr);
    appkit::ScriptedResponder::shared().reset();
    HubFixture::TearDown();
  }

  void signIn(const std::string& email) { TPAPIClient::sharedClient()->setAccessToken(cloud->signUp(email)); }

  static bool waitFor(const std::function<bool()>& done) { return test::runMainLoopUntil(done); }
  static void settle() { test::settleMainLoop(); }

  // A request of the signed-in account, answered synchronously.
  rt::Value fetch(const std::string& method, const std::string& path, const rt::Value& body = {}) {
    rt::Value answer;
    bool done = false;
    TPAPIClient::sharedClient()->request(
        method, TPAPIClient::apiURL(path), body,
        [&](const rt::Value& a, const std::optional<ns::HTTPResponse>&, const std::optional<ns::Error>&) {
          answer = a;
          done = true;
        },
        TPRequestOptions{TPBodyEncoding::JSON, true});
    waitFor([&] { return done; });
    return answer;
  }

  // The component apps of the signed-in account, newest first.
  rt::Value apps() { return fetch("GET", "/apps/?page=0")["results"]; }

  // The link sheet the presenter shows now, if any.
  std::shared_ptr<TDPresentLinkController> shownLinkSheet() const {
    for (const auto& presented : presenter->presentedViewControllers())
      if (auto sheet = std::dynamic_pointer_cast<TDPresentLinkController>(presented)) return sheet;
    return nullptr;
  }

  // A link sheet already shown, as a finished recording presents one.
  std::shared_ptr<TDPresentLinkController> linkSheetForRecording() {
    auto sheet = std::dynamic_pointer_cast<TDPresentLinkController>(instantiateShareScene("TDPresentLinkController"));
    presenter->presentViewControllerAsSheet(sheet);
    return sheet;
  }

  static void dismissAll(const std::shared_ptr<appkit::NSViewController>& controller) {
    if (!controller) return;
    auto presented = controller->presentedViewControllers();
    for (const auto& child : presented) {
      dismissAll(child);
      controller->dismissViewController(child);
    }
  }

  static bool shown(const std::shared_ptr<appkit::NSView>& view) { return view && !view->isHidden(); }

  std::unique_ptr<test::LocalCloud> cloud;
  std::vector<std::string> opened;
  std::shared_ptr<appkit::NSViewController> presenter;
  std::shared_ptr<ExportShareDelegate> delegate;
  std::shared_ptr<TPInteractionsActions> hub;
};

}  // namespace
}  // namespace zelto

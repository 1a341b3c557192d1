#pragma once
// A simulated host with the plug-in loaded and one document open, its log
// and analytics posts captured at the URL session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/json.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/workspace.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/application.h"
#include "platform/sketch/document.h"
#include "platform/sketch/hook_points.h"
#include "platform/sketch/register_classes.h"
#include "platform/sketch/user_actions.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "tests/support/test_env.h"

namespace zelto::test {

// What loading the plug-in means in this test program. A program that
// links the plug-in's entry links tests/support/entry_under_test.cpp, which
// sets these to the bundle's class-load steps and its scripts; one that
// stops below the entry (layout) loads a bundle with no class-load steps.
struct PluginUnderTest {
  std::function<void()> loadBundle = [] {};
  std::function<void()> registerScripts = [] {};
};
inline PluginUnderTest& pluginUnderTest() {
  static PluginUnderTest plugin;
  return plugin;
}

// Records every listener call as its name.
class RecordingListener : public SketchNotificationsListener {
 public:
  std::vector<std::string> calls;
  std::function<void(const std::string&)> onCall;
  void currentArtboardDidChange() override { note("currentArtboardDidChange"); }
  void currentArtboardUnselected() override { note("currentArtboardUnselected"); }
  void currentDocumentUpdated() override { note("currentDocumentUpdated"); }
  void currentSelectionUpdated() override { note("currentSelectionUpdated"); }
  void layerVisabillityUpdated(const rt::ObjectPtr&) override { note("layerVisabillityUpdated:"); }
  void exportFrameUpdated() override { note("exportFrameUpdated"); }
  int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

 private:
  void note(const std::string& call) {
    calls.push_back(call);
    if (onCall) onCall(call);
  }
};

// The same, answering the optional "exportFrameUpdated".
class ExportFrameListener : public RecordingListener {
  RT_CLASS(ExportFrameListener)
};

struct Post {
  std::string path;
  rt::Value body;
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Posts go nowhere: port 9 refuses; the tap sees each one as it leaves.
    setenv("ZELTO_LOG_URL", "http://127.0.0.1:9", 1);
    config::reload();
    resetPluginStateForTesting();
    rt::resetRuntimeForTesting();
    ns::RunLoop::main().reset();
    // Throttled analytics events are remembered for the whole process: each
    // test starts past any throttle window an earlier one opened.
    ns::RunLoop::main().advance(6 * 60 * 60);
    sketch::resetHostForTesting();
    ns::UserDefaults::setStandardPath(makeTempDir("host") + "/defaults.json");
    ns::URLSession::shared().setRequestTap([this](const ns::URLRequest& r) {
      std::string body(r.body.begin(), r.body.end());
      // Requests to the closed local port are kept by path; others whole.
      const std::string closed = "http://127.0.0.1:9";
      std::string path = r.url.rfind(closed, 0) == 0 ? r.url.substr(closed.size()) : r.url;
      posts.push_back({path, ns::parseJSON(body).value_or(body)});
    });
    ns::Workspace::shared().setLauncher([this](const std::vector<std::string>& argv) {
      launched.push_back(argv);
      return true;
    });
    ns::Workspace::shared().setTerminator([this](int status) { terminated.push_back(status); });
    sketch::Application::shared().launch("99.0");
    pluginUnderTest().registerScripts();
  }

  void TearDown() override {
    ns::URLSession::shared().setRequestTap(nullptr);
    ns::RunLoop::main().reset();
  }

  void loadPlugin() { sketch::Application::shared().loadPlugin(ZELTO_BUNDLE_PATH, pluginUnderTest().loadBundle); }

  // The plug-in loaded, a document open and the context its scripts hand
  // over set, as after running one of its commands.
  std::shared_ptr<sketch::MSDocument> loadPluginWithContext() {
    loadPlugin();
    auto document = openDocument();
    const auto& plugin = sketch::Application::shared().plugins().at(0);
    TPHostAccess::setPluginContextDictionary(sketch::Application::shared().makeContext(plugin, "togglePanel"));
    return document;
  }

  // A document with artboards "A" (holding "Title" and "Box") and "B";
  // it is the current document, its window key when `display`, and "A" is
  // the current artboard.
  std::shared_ptr<sketch::MSDocument> openDocument(bool display = true) {
    auto document = sketch::MSDocument::make();
    auto page = document->currentPage();
    auto a = std::make_shared<sketch::MSArtboardGroup>();
    a->setName("A");
    a->setFrame({0, 0, 400, 300});
    auto title = std::make_shared<sketch::MSTextLayer>();
    title->setName("Title");
    auto box = std::make_shared<sketch::MSRectangleShape>();
    box->setName("Box");
    a->addLayer(title);
    a->addLayer(box);
    auto b = std::make_shared<sketch::MSArtboardGroup>();
    b->setName("B");
    page->addLayer(a);
    page->addLayer(b);
    page->setCurrentArtboard(a);
    sketch::DocumentController::shared().addDocument(document, display);
    return document;
  }

  std::vector<std::string> logLines() const {
    std::vector<std::string> out;
    for (const auto& p : posts)
      if (p.path == "/events/") out.push_back(p.body["text"].string());
    return out;
  }
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& p : posts)
      if (p.path == "/mixpanel") out.push_back(p.body["event"].string());
    return out;
  }

  std::vector<Post> posts;
  std::vector<std::vector<std::string>> launched;
  std::vector<int> terminated;
};

}  // namespace zelto::test

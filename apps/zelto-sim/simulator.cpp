#include "apps/zelto-sim/simulator.h"

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "apps/zelto-cloud/cloud_server.h"
#include "apps/zelto-sim/layout_steps.h"
#include "apps/zelto-sim/trace.h"
#include "apps/zelto-sim/ui_steps.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/popover.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/foundation_classes.h"
#include "platform/foundation/json.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/process_info.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/workspace.h"
#include "platform/graphics/image_io.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/application.h"
#include "platform/sketch/document.h"
#include "platform/sketch/user_actions.h"
#include "plugin/foundation/config.h"
#include "plugin/host/bundle_load.h"
#include "plugin/host/tp_sketch.h"

namespace zelto::sim {
namespace fs = std::filesystem;
namespace {

// 2026-12-14 00:00:00 UTC: every run starts at the same moment.
constexpr double kScenarioStart = 1797206400.0;

// Sees every listener call the event pump makes.
class TraceListener : public SketchNotificationsListener {
  RT_CLASS(TraceListener)
 public:
  explicit TraceListener(Trace& trace) : trace_(trace) {}
  void currentArtboardDidChange() override { note("currentArtboardDidChange"); }
  void currentArtboardUnselected() override { note("currentArtboardUnselected"); }
  void currentDocumentUpdated() override { note("currentDocumentUpdated"); }
  void currentSelectionUpdated() override { note("currentSelectionUpdated"); }
  void layerVisabillityUpdated(const rt::ObjectPtr& layer) override {
    auto l = std::dynamic_pointer_cast<sketch::MSLayer>(layer);
    trace_.emit("listener", rt::Value::dictOf({{"call", "layerVisabillityUpdated:"}, {"layer", l ? l->name() : ""}}));
  }
  void exportFrameUpdated() override { note("exportFrameUpdated"); }

 private:
  void note(const char* call) { trace_.emit("listener", rt::Value::dictOf({{"call", call}})); }
  Trace& trace_;
};
RT_DEFINE_CLASS(TraceListener, SketchNotificationsListener, "exportFrameUpdated")

const char* undoKind(sketch::UndoEvent::Kind kind) {
  switch (kind) {
    case sketch::UndoEvent::Kind::GroupOpened: return "groupOpened";
    case sketch::UndoEvent::Kind::GroupClosed: return "groupClosed";
    case sketch::UndoEvent::Kind::ActionRegistered: return "actionRegistered";
    case sketch::UndoEvent::Kind::Undo: return "undo";
    case sketch::UndoEvent::Kind::Redo: return "redo";
  }
  return "";
}

std::shared_ptr<sketch::MSLayer> findLayer(const std::shared_ptr<sketch::MSLayerGroup>& group, const std::string& name) {
  for (const auto& layer : group->layers()) {
    if (layer->name() == name) return layer;
    if (auto sub = std::dynamic_pointer_cast<sketch::MSLayerGroup>(layer))
      if (auto found = findLayer(sub, name)) return found;
  }
  return nullptr;
}

}  // namespace

struct Simulator::Impl {
  Options options;
  Trace trace;
  fs::path scenarioFolder;
  httplib::Server collector;
  std::thread collectorThread;
  std::string collectorURL;
  std::unique_ptr<cloud::CloudServer> cloud;
  std::atomic<int> postsSent{0};
  std::atomic<int> postsReceived{0};
  std::shared_ptr<TraceListener> listener;
  std::string tempFolder;

  Impl(Options o, std::ostream& out) : options(std::move(o)), trace(out) {}

  ~Impl() {
    ns::URLSession::shared().waitUntilIdle(10);
    if (cloud) cloud->stop();
    collector.stop();
    if (collectorThread.joinable()) collectorThread.join();
    if (!tempFolder.empty()) ns::removeItem(tempFolder);
  }

  std::string path(const rt::Value& step) const {
    fs::path p = step["path"].string();
    return (p.is_absolute() ? p : scenarioFolder / p).string();
  }

  std::string outputPath(const rt::Value& step) const {
    if (options.outputFolder.empty()) return path(step);
    fs::path p = step["path"].string();
    return (p.is_absolute() ? p : fs::path(options.outputFolder) / p).string();
  }

  std::shared_ptr<sketch::MSDocument> document() const {
    auto document = sketch::DocumentController::shared().currentDocument();
    if (!document) throw rt::Exception("no document is open");
    return document;
  }

  std::shared_ptr<sketch::MSLayer> layer(const rt::Value& name) const {
    for (const auto& page : document()->pages())
      if (auto found = findLayer(page, name.string())) return found;
    throw rt::Exception("no layer named \"" + name.string() + "\"");
  }

  void startCollector() {
    collector.Post(".*", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content("{}", "application/json");
      ++postsReceived;
    });
    int port = collector.bind_to_any_port("127.0.0.1");
    collectorThread = std::thread([this] { collector.listen_after_bind(); });
    collectorURL = "http://127.0.0.1:" + std::to_string(port);
    setenv("ZELTO_LOG_URL", collectorURL.c_str(), 1);
    config::reload();
  }

  // The plug-in's cloud: a local one, its data in the run's temporary folder.
  void startCloud(const std::string& folder) {
    cloud::CloudServer::Options options;
    options.dataFolder = folder + "/cloud";
    options.controlRoutes = false;
    cloud = std::make_unique<cloud::CloudServer>(options);
    cloud->start();
    for (const char* setting : {"ZELTO_API_URL", "ZELTO_CHAT_URL", "ZELTO_SITES_URL", "ZELTO_WEBAPP_URL", "ZELTO_SITE_URL"})
      setenv(setting, cloud->baseURL().c_str(), 1);
    config::reload();
  }

  void watch() {
    ns::URLSession::shared().setRequestTap([this](const ns::URLRequest& request) {
      if (request.url.rfind(collectorURL, 0) != 0) return;  // the cloud's calls are not traced
      ++postsSent;
      std::string body(request.body.begin(), request.body.end());
      auto url = request.url.substr(request.url.find('/', request.url.find("//") + 2));
      trace.emit("post", rt::Value::dictOf({{"path", url}, {"body", ns::parseJSON(body).value_or(body)}}));
    });
    ns::NotificationCenter::defaultCenter().addObserver("", nullptr, [this](const ns::Notification& n) {
      trace.emit("notification", rt::Value::dictOf({{"name", n.name}}));
    });
    appkit::ScriptedResponder::shared().setObserver([this](const appkit::AlertRecord& alert) {
      rt::Value::Array buttons(alert.buttons.begin(), alert.buttons.end());
      trace.emit("alert", rt::Value::dictOf({{"message", alert.messageText}, {"buttons", buttons}, {"answer", alert.answerTitle()}}));
    });
    ns::Workspace::shared().setLauncher([this](const std::vector<std::string>& argv) {
      trace.emit("launch", rt::Value::dictOf({{"argv", rt::Value::Array(argv.begin(), argv.end())}}));
      return true;
    });
    ns::Workspace::shared().setTerminator([this](int status) {
      trace.emit("terminate", rt::Value::dictOf({{"status", status}}));
    });
  }

  void watchUndo(const std::shared_ptr<sketch::MSDocument>& document) {
    document->undoManager()->setObserver([this](const sketch::UndoEvent& e) {
      if (e.kind == sketch::UndoEvent::Kind::ActionRegistered) return;
      trace.emit("undo", rt::Value::dictOf({{"event", undoKind(e.kind)}, {"level", e.groupingLevel}}));
    });
  }

  // The trace listener joins once the plug-in has made its shared instance,
  // so that tracing never changes when the hooks are installed.
  void attachListener() {
    if (listener) return;
    auto sketch = TPSketch::existingShared();
    if (!sketch) return;
    listener = std::make_shared<TraceListener>(trace);
    sketch->addListener(listener);
  }

  // Lets the run loop settle and every post reach the collector.
  void settle() {
    ns::RunLoop::main().runUntil([this] {
      attachListener();
      return postsReceived.load() >= postsSent.load();
    }, 10);
  }

  // The named window (a title among the application's windows, their sheets
  // and the shown popovers), else the current document's, as pixels in a PNG.
  void screenshot(const rt::Value& step) {
    std::shared_ptr<appkit::NSWindow> window;
    if (step.contains("window")) {
      const std::string& title = step["window"].string();
      std::vector<std::shared_ptr<appkit::NSWindow>> candidates;
      for (const auto& w : appkit::NSApplication::shared().windows()) {
        candidates.push_back(w);
        candidates.insert(candidates.end(), w->sheets().begin(), w->sheets().end());
      }
      for (const auto& p : appkit::NSPopover::shownPopovers()) candidates.push_back(p->popoverWindow());
      for (const auto& w : candidates)
        if (w && w->title() == title) window = w;
      if (!window) throw rt::Exception("no window titled \"" + title + "\"");
    } else {
      window = document()->window();
    }
    std::string file = outputPath(step);
    gfx::Bitmap pixels = window->snapshot();
    if (!gfx::writePNG(pixels, file)) throw rt::Exception("cannot write " + file);
    trace.emit("screenshot", rt::Value::dictOf({{"path", step["path"]}, {"width", pixels.width()}, {"height", pixels.height()}}));
  }

  void runStep(const rt::Value& step) {
    const std::string verb = step["do"].string();
    trace.emit("step", step);
    auto actions = [&] { return sketch::UserActions(document()); };
    auto by = [&](const char* key) { return std::pair(step[key].at(0).doubleValue(), step[key].at(1).doubleValue()); };
    auto& documents = sketch::DocumentController::shared();

    if (verb == "open") {
      ns::Error error;
      auto document = documents.openDocument(path(step), &error);
      if (!document) throw rt::Exception(error.localizedDescription());
      watchUndo(document);
      sketch::UserActions(document).makeWindowKey();
    } else if (verb == "new") {
      auto document = documents.newDocument();
      watchUndo(document);
      sketch::UserActions(document).makeWindowKey();
    } else if (verb == "makeKey") {
      actions().makeWindowKey();
    } else if (verb == "select") {
      std::vector<std::shared_ptr<sketch::MSLayer>> layers;
      for (const auto& name : step["layers"].array()) layers.push_back(layer(name));
      actions().selectLayers(layers);
    } else if (verb == "move") {
      auto [dx, dy] = by("by");
      actions().moveLayer(layer(step["layer"]), dx, dy);
    } else if (verb == "resize") {
      auto [w, h] = by("size");
      actions().resizeFromInspector(layer(step["layer"]), {w, h});
    } else if (verb == "mouseDown") {
      actions().mouseDown();
    } else if (verb == "drag") {
      auto [dx, dy] = by("by");
      actions().mouseDrag(layer(step["layer"]), dx, dy);
    } else if (verb == "mouseUp") {
      actions().mouseUp();
    } else if (verb == "editText") {
      auto text = std::dynamic_pointer_cast<sketch::MSTextLayer>(layer(step["layer"]));
      if (!text) throw rt::Exception("\"" + step["layer"].string() + "\" is no text layer");
      actions().finishEditingText(text, step["text"].string());
    } else if (verb == "setVisible") {
      actions().setLayerVisible(layer(step["layer"]), step["visible"].boolValue());
    } else if (verb == "switchArtboard") {
      auto artboard = std::dynamic_pointer_cast<sketch::MSArtboardGroup>(layer(step["artboard"]));
      if (!artboard) throw rt::Exception("\"" + step["artboard"].string() + "\" is no artboard");
      actions().switchArtboard(artboard);
    } else if (verb == "toggleInspector") {
      actions().toggleInspector();
    } else if (verb == "enterPresentation") {
      actions().enterPresentationMode();
    } else if (verb == "leavePresentation") {
      actions().leavePresentationMode();
    } else if (verb == "insertArtboardTool") {
      actions().pickInsertArtboardTool();
    } else if (verb == "undo") {
      actions().undo();
    } else if (verb == "menu") {
      runMenuItem(step["title"].string());
    } else if (verb == "answer") {
      appkit::ScriptedResponder::shared().pushAnswer(step["button"].string());
    } else if (verb == "advance") {
      ns::RunLoop::main().advance(step["seconds"].doubleValue());
    } else if (verb == "activateApp") {
      appkit::NSApplication::shared().activate();
    } else if (verb == "save") {
      ns::Error error;
      if (!document()->saveToPath(outputPath(step), &error)) throw rt::Exception(error.localizedDescription());
    } else if (verb == "close") {
      documents.closeDocument(document());
    } else if (verb == "screenshot") {
      screenshot(step);
    } else if (!runLayoutStep(verb, step, [this](const rt::Value& name) { return layer(name); }, trace) &&
               !runUiStep(verb, step, trace)) {
      throw rt::Exception("unknown step \"" + verb + "\"");
    }
  }

  // Finds an item by title anywhere below the Plugins menu and chooses it.
  void runMenuItem(const std::string& title) {
    std::function<bool(const std::shared_ptr<appkit::NSMenu>&)> choose = [&](const auto& menu) {
      if (!menu) return false;
      for (long i = 0; i < menu->numberOfItems(); ++i) {
        auto item = menu->itemAtIndex(i);
        if (item->title() == title && !item->hasSubmenu()) {
          menu->performActionForItemAtIndex(i);
          return true;
        }
        if (choose(item->submenu())) return true;
      }
      return false;
    };
    if (!choose(sketch::Application::shared().pluginsMenu()))
      throw rt::Exception("no menu item titled \"" + title + "\"");
  }
};

Simulator::Simulator(Options options, std::ostream& out) : impl_(std::make_unique<Impl>(std::move(options), out)) {}

Simulator::~Simulator() = default;

int Simulator::run() {
  Impl& s = *impl_;
  auto text = ns::readTextFile(s.options.scenarioPath);
  auto scenario = text ? ns::parseJSON(*text) : std::nullopt;
  if (!scenario || !scenario->isDictionary()) {
    s.trace.emit("error", rt::Value::dictOf({{"message", "cannot read scenario " + s.options.scenarioPath}}));
    return 1;
  }
  s.scenarioFolder = fs::path(s.options.scenarioPath).parent_path();

  ns::Clock::useVirtual(kScenarioStart);
  s.trace.setStart(kScenarioStart);
  std::string pattern = (fs::temp_directory_path() / "zelto-sim-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  s.tempFolder = pattern;
  std::string defaultsPath = s.options.defaultsPath.empty() ? pattern + "/defaults.json" : s.options.defaultsPath;
  // The run's own keychain: a demo never touches the user's account.
  setenv("ZELTO_KEYCHAIN", (pattern + "/keychain").c_str(), 1);
  ns::UserDefaults::setStandardPath(defaultsPath);
  for (const auto& [key, value] : (*scenario)["defaults"].dict()) ns::UserDefaults::standard().setObject(key, value);
  if ((*scenario)["serialNumber"].isString())
    ns::ProcessInfo::setHardwareSerialNumber((*scenario)["serialNumber"].string());

  try {
    s.startCollector();
    s.startCloud(s.tempFolder);
    s.watch();
    std::string hostVersion = (*scenario)["hostVersion"].isString() ? (*scenario)["hostVersion"].string() : "99.0";
    sketch::Application::shared().launch(hostVersion);
    ns::registerFoundationClasses();
    registerPluginScripts();
    s.trace.emit("load", rt::Value::dictOf({{"hostVersion", hostVersion}}));
    sketch::Application::shared().loadPlugin(s.options.pluginsFolder + "/Zelto.sketchplugin", loadBundle);
    s.settle();
    for (const auto& step : (*scenario)["steps"].array()) {
      s.runStep(step);
      s.settle();
    }
  } catch (...) {
    s.trace.emit("error", rt::Value::dictOf({{"message", rt::describeCurrentException()}}));
    return 1;
  }
  s.trace.emit("end");
  return 0;
}

}  // namespace zelto::sim

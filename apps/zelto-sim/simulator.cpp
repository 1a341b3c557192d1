/*
 * Runs one scenario file against the host and the plug-in and writes what happens as trace lines.
 * `run` starts a virtual clock, makes a temporary folder for defaults, keychain and cloud data,
 * and starts a local log collector and a local cloud, pointing the plug-in's settings at both. It
 * then installs taps that trace posts, notifications, alerts, launches and terminations. Next it
 * launches the host, loads the plug-in, and runs each step through the step table, settling after
 * each. `Impl` is the `Scene` every step receives. The last line, "end" or "error", lists the
 * files the run wrote to the output folder.
 */
#include "apps/zelto-sim/simulator.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/zelto-cloud/cloud_server.h"
#include "apps/zelto-sim/steps.h"
#include "apps/zelto-sim/trace.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/foundation/console.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/foundation_classes.h"
#include "platform/foundation/json.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/process_info.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/workspace.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/application.h"
#include "platform/sketch/document.h"
#include "plugin/entry/bundle_load.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/export/tp_export.h"
#include "plugin/foundation/config.h"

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
  // The layer's name is traced only when it is an `MSLayer`; otherwise the name is an empty
  // string.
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
  // Reached only for a value outside the five listed kinds.
  return "";
}

// Depth-first and in layer order: a group's own name is checked before its children, so the first
// layer with that name wins when names repeat.
std::shared_ptr<sketch::MSLayer> findLayer(const std::shared_ptr<sketch::MSLayerGroup>& group, const std::string& name) {
  for (const auto& layer : group->layers()) {
    if (layer->name() == name) return layer;
    if (auto sub = std::dynamic_pointer_cast<sketch::MSLayerGroup>(layer))
      if (auto found = findLayer(sub, name)) return found;
  }
  return nullptr;
}

// The regular files below `folder` with their last write times, but for
// what `skip` names (the plug-in's temporary folder, the console's log).
std::map<fs::path, fs::file_time_type> filesBelow(const fs::path& folder, std::vector<std::string> skip) {
  std::map<fs::path, fs::file_time_type> files;
  std::error_code ec;
  // A folder that is unset or not a directory yields an empty map, so every file found later
  // counts as written.
  if (folder.empty() || !fs::is_directory(folder, ec)) return files;
  // Makes paths comparable. For example, "out/tmp/" normalizes with an empty filename, so its
  // parent "…/out/tmp" is used, the same string the walk produces for that directory.
  auto normal = [](const fs::path& p) {
    fs::path n = fs::absolute(p).lexically_normal();
    return (n.has_filename() ? n : n.parent_path()).string();
  };
  // Unset options are dropped before normalizing, so they cannot match any entry.
  std::erase(skip, std::string());
  for (auto& path : skip) path = normal(path);
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // A skipped directory is not descended into, and a skipped file such as the log is not
    // recorded.
    if (std::find(skip.begin(), skip.end(), normal(it->path())) != skip.end()) {
      it.disable_recursion_pending();
      continue;
    }
    // Keys are relative to `folder`, so `writtenFiles` can match them against the snapshot taken
    // before the run. Any error code set here also ends the loop.
    if (it->is_regular_file(ec)) files[it->path().lexically_relative(folder)] = it->last_write_time(ec);
  }
  return files;
}

// Tells a person watching the terminal that a step taking more than a
// second is still at work; the trace on standard output stays JSON alone.
// One watcher serves the whole run, following the step at work.
class StepProgress {
 public:
  // The watcher thread starts at once and sleeps until the first `begin`.
  StepProgress() : thread_([this] { watch(); }) {}
  // `stopped_` is set under the lock and the watcher is woken before the join, so the join cannot
  // wait on a sleeping thread.
  ~StepProgress() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  // Incrementing `step_` breaks the watcher's timed wait, so a new step starts its count from zero
  // under its own verb.
  void begin(std::string scenario, std::string verb) {
    {
      std::lock_guard lock(mutex_);
      scenario_ = std::move(scenario);
      verb_ = std::move(verb);
      seconds_ = 0;
      ++step_;
      active_ = true;
    }
    wake_.notify_one();
  }
  void end() {
    std::lock_guard lock(mutex_);
    active_ = false;
    // The "done" line appears only if at least one progress line was printed, that is, for steps
    // of one second or more.
    if (seconds_ > 0) std::cerr << scenario_ << ": " << verb_ << " done after " << seconds_ << " s" << std::endl;
    wake_.notify_one();
  }

 private:
  // While idle it waits without a timeout. While a step is active it waits up to one second, and a
  // timeout with the same step still active prints the next second. A 2.5-second step prints "(1
  // s)", then "(2 s)", then "done after 2 s".
  void watch() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
      if (!active_) {
        wake_.wait(lock, [this] { return stopped_ || active_; });
        continue;
      }
      // Snapshot of the step, so a `begin` during the wait counts as a change and prints nothing
      // for the old step.
      const std::uint64_t step = step_;
      if (!wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopped_ || !active_ || step_ != step; }))
        std::cerr << scenario_ << ": " << verb_ << " (" << ++seconds_ << " s)" << std::endl;
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string scenario_, verb_;
  std::uint64_t step_ = 0;
  int seconds_ = 0;
  bool active_ = false, stopped_ = false;
  std::thread thread_;  // last: starts once the state above is made
};

}  // namespace

// The `Scene` given to every step, also holding the run's servers, taps and counters.
struct Simulator::Impl final : Scene {
  Options options;
  std::string name;  // the scenario file's name without its folder and ending
  Trace trace_;
  fs::path scenarioFolder;
  httplib::Server collector;
  std::thread collectorThread;
  std::string collectorURL;
  std::unique_ptr<cloud::CloudServer> cloud;
  // Counts requests to the collector as the tap sees them leave. `postsReceived` is bumped on the
  // collector's thread, so both counters are atomic; `settle` waits until the received count
  // catches up.
  std::atomic<int> postsSent{0};
  std::atomic<int> postsReceived{0};
  std::shared_ptr<TraceListener> listener;
  std::string tempFolder;
  ns::NotificationCenter::Token notificationToken{};
  StepProgress progress;

  Impl(Options o, std::ostream& out) : options(std::move(o)), trace_(out) {}

  ~Impl() {
    // The taps capture this simulator; a later one in the same process must not reach it.
    ns::NotificationCenter::defaultCenter().removeObserver(notificationToken);
    ns::URLSession::shared().setRequestTap(nullptr);
    appkit::ScriptedResponder::shared().setObserver(nullptr);
    ns::Workspace::shared().setLauncher(nullptr);
    ns::Workspace::shared().setTerminator(nullptr);
    // Runs after the taps are cleared and before the cloud and collector stop, so requests still
    // in flight have servers to reach.
    ns::URLSession::shared().waitUntilIdle(10);
    // Undone only when `run` set a log file.
    if (!options.logPath.empty()) ns::setConsoleFile("");
    if (cloud) cloud->stop();
    collector.stop();
    if (collectorThread.joinable()) collectorThread.join();
    // Removes the defaults, keychain and cloud data the run kept there.
    if (!tempFolder.empty()) ns::removeItem(tempFolder);
  }

  Trace& trace() override { return trace_; }

  // A relative path resolves against the scenario's folder: "shots/a.png" in a scenario under /s
  // becomes /s/shots/a.png.
  std::string inputPath(const rt::Value& step) const override {
    fs::path p = step["path"].string();
    return (p.is_absolute() ? p : scenarioFolder / p).string();
  }

  std::string outputPath(const rt::Value& step) const override {
    // With no output folder, outputs land where inputs would resolve.
    if (options.outputFolder.empty()) return inputPath(step);
    fs::path p = step["path"].string();
    return (p.is_absolute() ? p : fs::path(options.outputFolder) / p).string();
  }

  std::shared_ptr<sketch::MSDocument> document() const override {
    auto document = sketch::DocumentController::shared().currentDocument();
    if (!document) throw rt::Exception("no document is open");
    return document;
  }

  // Searches every page in order and returns the first match that `findLayer` finds.
  std::shared_ptr<sketch::MSLayer> layer(const rt::Value& name) const override {
    for (const auto& page : document()->pages())
      if (auto found = findLayer(page, name.string())) return found;
    throw rt::Exception("no layer named \"" + name.string() + "\"");
  }

  void startCollector() {
    // Every POST, whatever its path, gets "{}" and is counted.
    collector.Post(".*", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content("{}", "application/json");
      ++postsReceived;
    });
    // Binds to a free loopback port first, so `collectorURL` is known before the server thread
    // starts listening.
    int port = collector.bind_to_any_port("127.0.0.1");
    collectorThread = std::thread([this] { collector.listen_after_bind(); });
    collectorURL = "http://127.0.0.1:" + std::to_string(port);
    // The setting is reloaded after the variable is set, so the plug-in reads the new log URL.
    setenv("ZELTO_LOG_URL", collectorURL.c_str(), 1);
    config::reload();
  }

  // The plug-in's cloud: a local one, its data in the run's temporary folder.
  void startCloud(const std::string& folder) {
    // Local options for the cloud server; this shadows the member `options`.
    cloud::CloudServer::Options options;
    options.dataFolder = folder + "/cloud";
    options.controlRoutes = false;
    cloud = std::make_unique<cloud::CloudServer>(options);
    cloud->start();
    // Every service URL points at the same local cloud.
    for (const char* setting : {"ZELTO_API_URL", "ZELTO_CHAT_URL", "ZELTO_SITES_URL", "ZELTO_WEBAPP_URL", "ZELTO_SITE_URL",
                              "ZELTO_STORAGE_URL", "ZELTO_HANDOFF_URL"})
      setenv(setting, cloud->baseURL().c_str(), 1);
    config::reload();
  }

  void watch() {
    ns::URLSession::shared().setRequestTap([this](const ns::URLRequest& request) {
      // A prefix test: only requests whose URL starts with the collector's address are counted and
      // traced.
      if (request.url.rfind(collectorURL, 0) != 0) return;  // the cloud's calls are not traced
      ++postsSent;
      std::string body(request.body.begin(), request.body.end());
      auto url = request.url.substr(request.url.find('/', request.url.find("//") + 2));
      // The body is traced as JSON when it parses, and otherwise as the raw string.
      trace_.emit("post", rt::Value::dictOf({{"path", url}, {"body", ns::parseJSON(body).value_or(body)}}));
    });
    notificationToken = ns::NotificationCenter::defaultCenter().addObserver("", nullptr, [this](const ns::Notification& n) {
      trace_.emit("notification", rt::Value::dictOf({{"name", n.name}}));
    });
    appkit::ScriptedResponder::shared().setObserver([this](const appkit::AlertRecord& alert) {
      rt::Value::Array buttons(alert.buttons.begin(), alert.buttons.end());
      trace_.emit("alert", rt::Value::dictOf({{"message", alert.messageText}, {"buttons", buttons}, {"answer", alert.answerTitle()}}));
    });
    // Nothing is launched; the argv is traced and the launch reports success.
    ns::Workspace::shared().setLauncher([this](const std::vector<std::string>& argv) {
      trace_.emit("launch", rt::Value::dictOf({{"argv", rt::Value::Array(argv.begin(), argv.end())}}));
      return true;
    });
    ns::Workspace::shared().setTerminator([this](int status) {
      trace_.emit("terminate", rt::Value::dictOf({{"status", status}}));
    });
  }

  void watchUndo(const std::shared_ptr<sketch::MSDocument>& document) override {
    document->undoManager()->setObserver([this](const sketch::UndoEvent& e) {
      // Registrations are not traced; only group openings, group closings, undos and redos are,
      // each with its grouping level.
      if (e.kind == sketch::UndoEvent::Kind::ActionRegistered) return;
      trace_.emit("undo", rt::Value::dictOf({{"event", undoKind(e.kind)}, {"level", e.groupingLevel}}));
    });
  }

  // The trace listener joins once the plug-in has made its shared instance,
  // so that tracing never changes when the hooks are installed.
  void attachListener() {
    // The listener is attached once per run.
    if (listener) return;
    auto sketch = TPSketch::existingShared();
    // Until the plug-in has made its shared instance, this does nothing. `settle` calls it on
    // every check, so the listener joins at the first check after the instance exists.
    if (!sketch) return;
    listener = std::make_shared<TraceListener>(trace_);
    sketch->addListener(listener);
  }

  // Lets the run loop settle and every post reach the collector.
  void settle() {
    // Polls until every traced post has been received, with a bound of 10 passed to `runUntil`.
    ns::RunLoop::main().runUntil([this] {
      attachListener();
      return postsReceived.load() >= postsSent.load();
    }, 10);
  }

  void runStep(const rt::Value& step) {
    const std::string verb = step["do"].string();
    // The step is traced before its verb is looked up, so an unknown verb still shows in the trace
    // ahead of the error.
    trace_.emit("step", step);
    const Step* run = stepFor(verb);
    if (!run) throw rt::Exception("unknown step \"" + verb + "\"");
    progress.begin(name, verb);
    // `end` runs even when the step throws, so the watcher goes idle and the "done" line still
    // prints.
    struct Ended {
      StepProgress& progress;
      ~Ended() { progress.end(); }
    } ended{progress};
    (*run)(*this, step);
  }

  // What the run wrote to the output folder, as paths relative to it.
  rt::Value writtenFiles(const std::map<fs::path, fs::file_time_type>& before) const {
    rt::Value::Array written;
    for (const auto& [path, time] : filesBelow(options.outputFolder, {options.temporaryFolder, options.logPath})) {
      auto old = before.find(path);
      // A file counts as written when it is new or its write time changed. Files that were deleted
      // are not listed.
      if (old == before.end() || old->second != time) written.push_back(path.generic_string());
    }
    return written;
  }
};

Simulator::Simulator(Options options, std::ostream& out) : impl_(std::make_unique<Impl>(std::move(options), out)) {}

// Defined here, where `Impl` is complete, as `unique_ptr` requires.
Simulator::~Simulator() = default;

// Returns 0 when every step ran, and 1 after an "error" line or a failed temporary folder.
int Simulator::run() {
  Impl& s = *impl_;
  s.name = fs::path(s.options.scenarioPath).stem().string();
  ns::Clock::useVirtual(kScenarioStart);
  s.trace_.setStart(kScenarioStart);
  if (!s.options.outputFolder.empty())
    s.trace_.setFolder(fs::absolute(s.options.outputFolder).lexically_normal().string());
  s.trace_.emit("scenario", rt::Value::dictOf({{"name", s.name}}));
  // A log that cannot be opened stops the run before any setup, with an empty files list.
  if (!s.options.logPath.empty() && !ns::setConsoleFile(s.options.logPath)) {
    s.trace_.emit("error", rt::Value::dictOf({{"message", "cannot open the log " + s.options.logPath}, {"files", rt::Value::Array{}}}));
    return 1;
  }
  // Snapshot of the output folder, taken before anything of the run can write there.
  const auto filesBefore = filesBelow(s.options.outputFolder, {s.options.temporaryFolder, s.options.logPath});
  auto text = ns::readTextFile(s.options.scenarioPath);
  auto scenario = text ? ns::parseJSON(*text) : std::nullopt;
  // A missing file, bad JSON or a top-level value that is not a dictionary all end the run here.
  if (!scenario || !scenario->isDictionary()) {
    s.trace_.emit("error", rt::Value::dictOf({{"message", "cannot read scenario " + s.name}, {"files", rt::Value::Array{}}}));
    return 1;
  }
  s.scenarioFolder = fs::path(s.options.scenarioPath).parent_path();

  std::string pattern = (fs::temp_directory_path() / "zelto-sim-XXXXXX").string();
  // `mkdtemp` fills in the XXXXXX of `pattern` in place. On failure the run returns 1 without a
  // trace line.
  if (!mkdtemp(pattern.data())) return 1;
  s.tempFolder = pattern;
  // Without a given path, defaults live in the run's own folder, so separate runs do not share
  // them.
  std::string defaultsPath = s.options.defaultsPath.empty() ? pattern + "/defaults.json" : s.options.defaultsPath;
  // The run's own keychain: a demo never touches the user's account.
  setenv("ZELTO_KEYCHAIN", (pattern + "/keychain").c_str(), 1);
  ns::UserDefaults::setStandardPath(defaultsPath);
  // Set on every run, so one run's folder never outlives it in this process.
  TPExport::setTemporaryDirectory(
      s.options.temporaryFolder.empty() ? "" : fs::absolute(s.options.temporaryFolder).lexically_normal().string());
  // The scenario's defaults are written before the host launches, so the plug-in sees them when it
  // loads.
  for (const auto& [key, value] : (*scenario)["defaults"].dict()) ns::UserDefaults::standard().setObject(key, value);
  if ((*scenario)["serialNumber"].isString())
    ns::ProcessInfo::setHardwareSerialNumber((*scenario)["serialNumber"].string());

  try {
    // The collector, cloud and taps come first: the tap compares against `collectorURL`, and the
    // environment must be set before the plug-in loads.
    s.startCollector();
    s.startCloud(s.tempFolder);
    s.watch();
    std::string hostVersion = (*scenario)["hostVersion"].isString() ? (*scenario)["hostVersion"].string() : "99.0";
    sketch::Application::shared().launch(hostVersion);
    ns::registerFoundationClasses();
    registerPluginScripts();
    s.trace_.emit("load", rt::Value::dictOf({{"hostVersion", hostVersion}}));
    sketch::Application::shared().loadPlugin(s.options.pluginsFolder + "/Zelto.sketchplugin", loadBundle);
    // Lets load-time work and posts finish before the first step.
    s.settle();
    for (const auto& step : (*scenario)["steps"].array()) {
      s.runStep(step);
      // Settling after each step keeps its posts and notifications ahead of the next "step" line.
      s.settle();
    }
  } catch (...) {
    // Any exception, from setup or a step, ends the run with its description and the files written
    // so far.
    s.trace_.emit("error", rt::Value::dictOf({{"message", rt::describeCurrentException()},
                                              {"files", s.writtenFiles(filesBefore)}}));
    return 1;
  }
  s.trace_.emit("end", rt::Value::dictOf({{"files", s.writtenFiles(filesBefore)}}));
  return 0;
}

}  // namespace zelto::sim

#pragma once
// What the export benchmarks share: the plug-in loaded once per process
// into the simulated host with its temporary folder and posts going nowhere
// shared, a new current document to build a page in, and a stopwatch.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/foundation/foundation_classes.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/sketch/application.h"
#include "platform/sketch/document.h"
#include "plugin/foundation/config.h"
#include "plugin/host/host_access.h"

namespace zelto::bench {

// The first call loads the plug-in; a program that runs the export script
// passes the bundle's load steps and its script registration.
inline const std::string& benchFolder(void (*loadBundle)() = nullptr, void (*registerScripts)() = nullptr) {
  static const std::string folder = [&] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelto-bench-export-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    setenv("TMPDIR", pattern.c_str(), 1);
    setenv("ZELTO_LOG_URL", "http://127.0.0.1:9", 1);
    config::reload();
    ns::UserDefaults::setStandardPath(pattern + "/defaults.json");
    ns::UserDefaults::standard().setObject("com.zeltoapp.last-zelto-version", "0.9.0");
    sketch::Application::shared().launch("99.0");
    ns::registerFoundationClasses();
    if (registerScripts) registerScripts();
    sketch::Application::shared().loadPlugin(ZELTO_BUNDLE_PATH, [&] {
      if (loadBundle) loadBundle();
    });
    ns::RunLoop::main().advance(3);
    return pattern;
  }();
  return folder;
}

// A new document, current and the plug-in's context's, its page emptied.
inline std::shared_ptr<sketch::MSDocument> newBenchDocument() {
  benchFolder();
  auto document = sketch::DocumentController::shared().newDocument();
  TPHostAccess::clearCachedCurrentDocument();
  TPHostAccess::setPluginContextDictionary(
      sketch::Application::shared().makeContext(sketch::Application::shared().plugins().at(0), "togglePanel"));
  auto page = document->currentPage();
  for (const auto& layer : std::vector<std::shared_ptr<sketch::MSLayer>>(page->layers())) layer->removeFromParent();
  return document;
}

// Times one iteration's work for a counter.
class Stopwatch {
 public:
  template <class Work>
  void time(Work&& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    total_ += std::chrono::steady_clock::now() - start;
  }
  double microseconds() const { return std::chrono::duration<double, std::micro>(total_).count(); }

 private:
  std::chrono::steady_clock::duration total_{};
};

}  // namespace zelto::bench

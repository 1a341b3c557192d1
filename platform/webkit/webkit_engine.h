#pragma once
// The real web engine behind `appkit::WKWebView`: WebKitGTK in off-screen
// windows, its GLib events pumped from every turn of the main run loop.
// It needs a display (an X server; Xvfb in the tests and the demo) and
// renders in software.
//
// Contract:
// - `installWebKitEngine` starts the toolkit once and makes every web view
//   made afterwards a real one; false, with the reason, when it cannot
//   start (no display). `uninstallWebKitEngine` brings back the recording
//   engine for later views.
// - Navigations are decided once each, before their request leaves when
//   their frame is known then: the load the view was asked for, and any
//   navigation while the page has no frames (it can only be the main
//   frame's). Any other navigation is decided when its first answer
//   arrives, whose frame is then known (so its request has been sent,
//   though a refused page is never shown); a navigation that gets no
//   answer (an in-page document) is allowed. A navigation to a scheme the
//   engine does not fetch (an application's own, such as "app://pick") is
//   decided when it starts, as a main-frame one: it would get no answer.
//   New windows go to the UI delegate and send nothing unless it gives a
//   view.
// - Thumbnail snapshots are supported: a picture of the whole document.
// - Every page is fetched through `proxy` when one is set (an address such
//   as "http://127.0.0.1:8123/"): tests point it at a loopback port so
//   nothing leaves the machine. The hosts of `directHosts` (such as
//   "127.0.0.1", a test's own server) are fetched without it.
#include <optional>
#include <string>
#include <vector>

namespace webkit {

struct EngineOptions {
  std::optional<std::string> proxy;
  std::vector<std::string> directHosts;
};

bool installWebKitEngine(const EngineOptions& options = {}, std::string* why = nullptr);
void uninstallWebKitEngine();

}  // namespace webkit

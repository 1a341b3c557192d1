#include "apps/zelto-sim/web_pictures.h"

#include <functional>
#include <optional>
#include <vector>

#include "platform/appkit/wk_web_view.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/webkit/webkit_engine.h"

namespace zelto::sim {
namespace {

// Real time a page may take to load and to be photographed.
constexpr double kPageSeconds = 15;

void collectWebViews(appkit::NSView& view, std::vector<std::shared_ptr<appkit::WKWebView>>& out) {
  if (view.isHidden()) return;
  if (auto web = std::dynamic_pointer_cast<appkit::WKWebView>(view.shared_from_this())) out.push_back(web);
  for (const auto& sub : view.subviews()) collectWebViews(*sub, out);
}

// The pages `view` was asked to show, newest first, each as a load into
// the real engine's view.
std::vector<std::function<void(appkit::WKWebView&)>> pagesOf(const appkit::WKWebView& view) {
  std::vector<std::function<void(appkit::WKWebView&)>> pages;
  for (auto it = view.loadedHTML().rbegin(); it != view.loadedHTML().rend(); ++it)
    pages.push_back([page = *it](appkit::WKWebView& real) { real.loadHTMLString(page.html, page.baseURL); });
  for (auto it = view.loadedFiles().rbegin(); it != view.loadedFiles().rend(); ++it)
    pages.push_back([file = *it](appkit::WKWebView& real) {
      real.loadFileURL(file, file.substr(0, file.find_last_of('/') + 1));
    });
  for (auto it = view.requests().rbegin(); it != view.requests().rend(); ++it)
    pages.push_back([request = *it](appkit::WKWebView& real) { real.loadRequest(request); });
  return pages;
}

// Hears whether a load failed before it showed anything.
struct LoadWatch : appkit::WKNavigationDelegate {
  bool failed = false;
  void didFailProvisionalNavigation(appkit::WKWebView&, const ns::Error&) override { failed = true; }
};

// The real engine's picture of the page `view` shows, at its size. A load
// that fails leaves the page before it on screen, as the engine does.
std::optional<gfx::Bitmap> photographPage(const appkit::WKWebView& view) {
  std::string why;
  // Pages fetch only from this machine: the local cloud directly, the rest
  // through a closed loopback port.
  if (!webkit::installWebKitEngine({.proxy = "http://127.0.0.1:9/", .directHosts = {"127.0.0.1", "localhost"}}, &why))
    return std::nullopt;
  auto real = std::make_shared<appkit::WKWebView>(gfx::Rect{{0, 0}, view.frame().size()});
  webkit::uninstallWebKitEngine();  // later views of the scenario keep recording
  real->setFrame({{0, 0}, view.frame().size()});  // the engine's page takes the size
  if (!real->hasRealEngine()) return std::nullopt;
  auto watch = std::make_shared<LoadWatch>();
  real->setNavigationDelegate(watch);
  auto& loop = ns::RunLoop::main();
  bool shown = false;
  for (const auto& load : pagesOf(view)) {
    watch->failed = false;
    load(*real);
    loop.runUntil([&] { return !real->isLoading(); }, kPageSeconds);
    if ((shown = !watch->failed)) break;
  }
  if (!shown) return std::nullopt;
  std::optional<gfx::Bitmap> picture;
  bool answered = false;
  real->takeSnapshot([&](std::optional<gfx::Bitmap> bitmap) {
    picture = std::move(bitmap);
    answered = true;
  });
  loop.runUntil([&] { return answered; }, kPageSeconds);
  return picture;
}

}  // namespace

gfx::Bitmap snapshotWithPages(appkit::NSWindow& window) {
  gfx::Bitmap bitmap = window.snapshot();
  if (!window.contentView()) return bitmap;
  std::vector<std::shared_ptr<appkit::WKWebView>> views;
  collectWebViews(*window.contentView(), views);
  for (const auto& view : views) {
    if (view->hasRealEngine()) continue;  // drawn by its own engine already
    auto page = photographPage(*view);
    if (!page) continue;
    // The window's space has y up, the picture's rows run down.
    const gfx::Rect r = view->convertRectToView(view->bounds(), nullptr);
    gfx::Context context(bitmap);
    context.drawImage(*page, {r.x, window.frame().height - r.maxY(), r.width, r.height});
  }
  return bitmap;
}

}  // namespace zelto::sim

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

// The page `view` was last asked to show, loaded into `real`; false when
// it was asked for none.
bool loadSamePage(const appkit::WKWebView& view, appkit::WKWebView& real) {
  if (!view.loadedHTML().empty()) {
    const auto& page = view.loadedHTML().back();
    real.loadHTMLString(page.html, page.baseURL);
  } else if (!view.loadedFiles().empty()) {
    const std::string& file = view.loadedFiles().back();
    real.loadFileURL(file, file.substr(0, file.find_last_of('/') + 1));
  } else if (!view.requests().empty()) {
    real.loadRequest(view.requests().back());
  } else {
    return false;
  }
  return true;
}

// The real engine's picture of the page `view` shows, at its size.
std::optional<gfx::Bitmap> photographPage(const appkit::WKWebView& view) {
  std::string why;
  // Pages fetch only from this machine: the local cloud directly, the rest
  // through a closed loopback port.
  if (!webkit::installWebKitEngine({.proxy = "http://127.0.0.1:9/", .directHosts = {"127.0.0.1", "localhost"}}, &why))
    return std::nullopt;
  auto real = std::make_shared<appkit::WKWebView>(gfx::Rect{{0, 0}, view.frame().size()});
  webkit::uninstallWebKitEngine();  // later views of the scenario keep recording
  real->setFrame({{0, 0}, view.frame().size()});  // the engine's page takes the size
  if (!real->hasRealEngine() || !loadSamePage(view, *real)) return std::nullopt;
  auto& loop = ns::RunLoop::main();
  loop.runUntil([&] { return !real->isLoading(); }, kPageSeconds);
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

// The renderer over the real engine: snippets become pictures, the page
// stays in its view, and the quiet-period waits follow its requests.
//
// The engine works in processes of its own: every wait for it is bounded
// real time, while the renderer's own delays pass on the virtual clock.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/foundation/process_info.h"
#include "platform/graphics/image_io.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/shapes.h"
#include "platform/webkit/webkit_engine.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/website/widget_refresh.h"
#include "tests/plugin/website/web_to_image_fixture.h"
#include "tests/support/local_server.h"
#include "tests/support/web_engine_env.h"

namespace zelto::test {
namespace {

constexpr std::uint32_t kWebToImageRed = 0xffff0000u;

class WebToImageEngineTest : public WebToImageTest {
 protected:
  void SetUp() override {
    WebToImageTest::SetUp();
    server.http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard lock(mutex);
      requested.push_back(request.path);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server.http.Get("/red.png", [](const httplib::Request&, httplib::Response& res) {
      gfx::Bitmap red(40, 30);
      red.fill(gfx::Color{1, 0, 0, 1});
      const auto png = gfx::encodePNG(red);
      res.set_content(std::string(png.begin(), png.end()), "image/png");
    });
    server.http.Get(R"(/data/.*)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{}", "application/json");
    });
    server.start();
    std::string why;
    // Everything the page would fetch goes to a closed local port, but for
    // the test's own server.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    ASSERT_TRUE(webkit::installWebKitEngine({.proxy = proxy, .directHosts = {"127.0.0.1"}}, &why)) << why;
  }
  void TearDown() override {
    // The real views go while the toolkit and its display are still there.
    resetPluginStateForTesting();
    webkit::uninstallWebKitEngine();
    unsetenv(config::kWidgetPageBaseURL.env);
    config::reload();
    ns::ProcessInfo::resetOperatingSystemVersion();
    WebToImageTest::TearDown();
  }

  // Pages come from the test's server, so what they fetch is theirs.
  void serveThePages() {
    setenv(config::kWidgetPageBaseURL.env, server.url("/").c_str(), 1);
    config::reload();
  }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex);
    return requested;
  }
  // Lets the renderer's clock run half a second at a time, each step
  // waiting for the engine a little, until `done` or about 40 s of it.
  static bool runUntil(const std::function<bool()>& done) {
    for (int step = 0; step < 80 && !done(); ++step) {
      ns::RunLoop::main().runUntil(done, 0.5);
      if (!done()) advance(0.5);
    }
    return done();
  }
  static bool finished(const std::shared_ptr<std::vector<WebToImageAnswer>>& answers) {
    return !answers->empty() && answers->back().final;
  }

  LocalServer server;
  std::mutex mutex;
  std::vector<std::string> requested;
};

TEST_F(WebToImageEngineTest, ASnippetBecomesAPictureOfItsColoursWithJQueryAtHand) {
  std::optional<gfx::Bitmap> image;
  std::optional<ns::Error> error;
  TPWebToImage::shared()->generateImageFromSnippet(
      // Red unless the bundle's jQuery ran the snippet's script.
      "<div id=\"box\" style=\"width:160px;height:100px;background:#ff0000\"></div>"
      "<script>jQuery('#box').css('background-color', '#00ff00')</script>",
      {160, 100}, [&](std::optional<gfx::Bitmap> picture, std::optional<ns::Error> e, bool) {
        if (picture && !image) image = std::move(picture);
        if (e) error = e;
      });
  ASSERT_TRUE(runUntil([&] { return image || error; }));
  ASSERT_FALSE(error) << error->localizedDescription();
  ASSERT_EQ(image->width(), 160);
  ASSERT_EQ(image->height(), 100);
  EXPECT_EQ(image->rawPixel(80, 50), 0xff00ff00u);
}

TEST_F(WebToImageEngineTest, ARedBoxFillsTheWidgetLayerOnEverySystem) {
  // 10.12 takes its pictures through the thumbnail view.
  for (const char* system : {"14.2", "10.12"}) {
    ns::ProcessInfo::setOperatingSystemVersion(system);
    auto layer = std::make_shared<sketch::MSShapeGroup>();
    layer->setFrame({0, 0, 40, 30});
    artboard->addLayer(layer);
    TPHostAccess::setValue("TDModelWidget", kViewTypeKey, layer);
    TPHostAccess::setZeltoModelProperty("widgetSnippet", "<div style=\"background:#f00;width:100%;height:100%\"></div>",
                                        layer);
    layer->style()->addStylePartOfType(0);
    tp_widgetRefreshImage(layer);
    ASSERT_TRUE(runUntil([&] { return renderer()->tasksInProgressByWebview().empty(); })) << system;
    auto fill = layer->style()->fills().at(0);
    ASSERT_TRUE(fill->image()) << system;
    EXPECT_EQ(fill->fillType(), 4) << system;
    const gfx::Bitmap& picture = fill->image()->image();
    ASSERT_EQ(picture.width(), 40) << system;
    ASSERT_EQ(picture.height(), 30) << system;
    for (auto [x, y] : {std::pair{1, 1}, {20, 15}, {38, 28}})
      EXPECT_EQ(picture.rawPixel(x, y), kWebToImageRed) << system;
    EXPECT_EQ(sketch::opacity(*layer), 1.0);
  }
}

TEST_F(WebToImageEngineTest, AnImageFromTheLocalServerLoads) {
  serveThePages();
  std::optional<gfx::Bitmap> picture;
  std::optional<ns::Error> error;
  bool done = false;
  renderer()->generateImageFromSnippet(
      "<img src=\"/red.png\" style=\"display:block;width:40px;height:30px\">", {40, 30},
      [&](std::optional<gfx::Bitmap> image, std::optional<ns::Error> e, bool final) {
        if (!final) return;
        picture = std::move(image);
        error = std::move(e);
        done = true;
      });
  ASSERT_TRUE(runUntil([&] { return done; }));
  ASSERT_FALSE(error) << error->localizedDescription();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->rawPixel(20, 15), kWebToImageRed);
  const auto seen = requests();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "/red.png"), 1);
}

TEST_F(WebToImageEngineTest, TheNextRequestsAfterTheFirstTwoWaitTwoSeconds) {
  serveThePages();
  const std::string snippet =
      "<p>data</p><script>addEventListener('load', function () {"
      "  fetch('/data/a').then(function () { return fetch('/data/b'); });"
      "});</script>";
  const double start = now();
  auto answers = render(snippet);
  // The clock stands still until the page's two requests have been told.
  ASSERT_TRUE(ns::RunLoop::main().runUntil(
      [&] {
        auto task = renderer()->tasksInProgressByWebview().empty()
                        ? nullptr
                        : renderer()->tasksInProgressByWebview().begin()->second;
        return task && task->ajaxCount == 2 && task->timersCount >= 2;
      },
      30));
  const double second = now() - start;
  ASSERT_TRUE(runUntil([&] { return finished(answers); }));
  EXPECT_NEAR(answers->back().at - second, 2.5, 1e-6);
  EXPECT_TRUE(answers->back().image);
  const auto seen = requests();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "/data/a"), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "/data/b"), 1);
}

TEST_F(WebToImageEngineTest, ThePageCannotLeaveItsViewNorOpenWindows) {
  serveThePages();
  struct Case {
    std::string snippet;
    std::string target;
  };
  const std::vector<Case> cases = {
      {"<script>location.href = '/elsewhere';</script>", "/elsewhere"},
      {"<script>window.open('/popup');</script>", "/popup"},
  };
  for (const auto& c : cases) {
    auto answers = render(c.snippet, {40, 30});
    auto view = viewOf(c.snippet);
    ASSERT_TRUE(view);
    ASSERT_TRUE(runUntil([&] { return finished(answers); })) << c.target;
    EXPECT_TRUE(answers->back().image) << c.target;
    EXPECT_EQ(view->URL(), server.url("/")) << c.target;
    for (const auto& [url, policy] : view->decisions())
      if (url == server.url(c.target)) EXPECT_EQ(policy, appkit::WKNavigationActionPolicy::Cancel) << c.target;
    const auto seen = requests();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), c.target), 0) << c.target;
  }
}

}  // namespace
}  // namespace zelto::test

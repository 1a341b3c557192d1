// What the user waits on between an export and its link, on 127.0.0.1:
//   UploadFlow   the upload sheet's road from `generateLink` to the shown
//                link: a package of N screens with 10 assets each (2,000 at
//                200) and a thumbnail per screen is uploaded as a release of
//                a project and the result shown. The fixed 2 s wait before
//                the result runs on the virtual clock, so it is not
//                measured. Counter: ms_per_release, one whole release.
//   ThumbsStrip  200 thumbnails listed and decoded off the main thread,
//                then laid out in one row on it. Counters: decode_ms (from
//                the load call until the decoded images reach the main
//                thread, less the layout) and layout_ms (the main thread's
//                layout of the 200 images).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "platform/appkit/image_view.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/view_controller.h"
#include "platform/appkit/window.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/keychain.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_io.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/projects.h"
#include "plugin/export/export_code_controller.h"
#include "plugin/model/app.h"
#include "plugin/model/app_document.h"
#include "plugin/model/decoder.h"
#include "plugin/model/screen.h"
#include "plugin/ui/panel_sheet_host.h"
#include "plugin/ui/thumbs_preview_view.h"
#include "apps/zelto-cloud/cloud_server.h"
#include "plugin/foundation/config.h"

namespace {

using namespace zelto;

constexpr int kAssetsPerScreen = 10;

std::string makeTempDir(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
}

// zelto-cloud on a free loopback port, every cloud address pointed at it.
std::unique_ptr<cloud::CloudServer> startCloud(const std::string& folder) {
  cloud::CloudServer::Options options;
  options.dataFolder = folder;
  options.passwordIterations = 1000;
  auto server = std::make_unique<cloud::CloudServer>(options);
  server->start();
  for (const config::Setting* setting : {&config::kAPIBaseURL, &config::kHostedSitesURL, &config::kWebAppURL,
                                         &config::kStorageBucketURL, &config::kLogCollectorURL})
    setenv(setting->env, server->baseURL().c_str(), 1);
  config::reload();
  return server;
}

// A small PNG whose pixels, and so whose digest, depend on `seed`.
void writeImage(const std::string& path, int seed, int width, int height) {
  gfx::Bitmap bitmap(width, height);
  bitmap.fill({(seed % 251) / 251.0, (seed / 251 % 251) / 251.0, 0.5, 1});
  bitmap.setPixel(seed % width, 0, gfx::Color::black());
  gfx::writePNG(bitmap, path);
}

std::shared_ptr<TDAppDocument> makePackage(const std::string& folder, int screens) {
  auto doc = std::make_shared<TDAppDocument>();
  doc->saveToURL(folder + "/Bench.quillon");
  doc->appModel->screens.clear();
  const std::string assets = *doc->pathToAssetsLibrary();
  for (int i = 0; i < screens; ++i) {
    auto screen = doc->appModel->createInstanceOfModelClass<TDModelScreen>();
    screen->variableID = "screen" + std::to_string(i);
    screen->thumbLocalPath = *doc->pathToThumbsLibrary() + "/" + *screen->variableID + ".png";
    ns::writeFileAtomically(*screen->thumbLocalPath, "thumbnail " + std::to_string(i));
    for (int a = 0; a < kAssetsPerScreen; ++a)
      ns::writeFileAtomically(assets + "/img" + std::to_string(i) + "_" + std::to_string(a) + ".png",
                              std::string(2048, static_cast<char>('a' + (i + a) % 26)));
    doc->appModel->screens.push_back(screen);
  }
  doc->appModel->screens[0]->isAppRoot = true;
  return doc;
}

void UploadFlow(benchmark::State& state) {
  const int screens = static_cast<int>(state.range(0));
  ns::Clock::useVirtual(1'800'000'000.0);
  TDModel::setMapping(TDModelDecoder::sharedInstance());
  const std::string folder = makeTempDir("bench-upload");
  auto cloud = startCloud(folder + "/cloud");
  ns::Keychain::setStoreFolder(folder + "/keychain");
  auto client = TPAPIClient::sharedClient();
  client->setAccessToken(cloud->signUp("bench@example.com", "secret"));
  rt::Value project;
  createProjectWithName(*client, "Bench", std::nullopt,
                        [&](const rt::Value& p, const std::optional<ns::Error>&) { project = p; });
  ns::RunLoop::main().runUntil([&] { return !project.isNull(); }, 30);
  auto window = appkit::NSWindow::make({0, 0, 1000, 700});
  auto presenter = std::make_shared<appkit::NSViewController>();
  presenter->setView(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 1000, 700}));
  window->contentView()->addSubview(presenter->view());
  setPanelSheetHost({[&](const auto&) { return window; }, [&](const auto&) { return presenter; }});

  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto package = makePackage(makeTempDir("bench-package"), screens);
    auto sheet = instantiateExportCodeController();
    sheet->setDocument(package);
    sheet->setProjectId(*objectIdText(project["id"]));
    sheet->setProjectName("Bench");
    int calls = 0;
    sheet->setEnableUploadButtons([&](bool) { ++calls; });
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    sheet->generateLink();
    ns::RunLoop::main().runUntil([&] { return calls >= 2; }, 600);
    ns::RunLoop::main().advance(2);  // the fixed wait, on the virtual clock
    auto link = sheet->textField() ? sheet->textField()->stringValue() : std::string();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (link.empty()) state.SkipWithError("no link was shown");
    state.PauseTiming();
    presenter->dismissViewController(sheet);
    state.ResumeTiming();
  }
  state.counters["ms_per_release"] = total / static_cast<double>(state.iterations());
  ns::URLSession::shared().waitUntilIdle(30);
  cloud->stop();
}
BENCHMARK(UploadFlow)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void ThumbsStrip(benchmark::State& state) {
  const std::string folder = makeTempDir("bench-thumbs");
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    names.push_back("screen" + std::to_string(i) + ".png");
    writeImage(folder + "/" + names.back(), i, 375, 667);
  }
  double decodeMs = 0, layoutMs = 0;
  for (auto _ : state) {
    auto scroll = std::make_shared<appkit::NSScrollView>(gfx::Rect{0, 0, 500, 120});
    auto strip = std::make_shared<TPThumbsPreviewView>(gfx::Rect{0, 0, 500, 100});
    strip->setContainingScrollView(scroll);
    const auto start = std::chrono::steady_clock::now();
    strip->loadImagesInPath(folder, names);
    ns::RunLoop::main().runUntil([&] { return strip->imageViews().size() == names.size(); }, 60);
    const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    std::vector<std::shared_ptr<appkit::NSImage>> images;
    for (const auto& view : strip->imageViews()) images.push_back(view->image());
    const auto layoutStart = std::chrono::steady_clock::now();
    strip->layoutImages(images);
    strip->updateContainingScrollView();
    const double layout = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - layoutStart).count();
    decodeMs += total - layout;
    layoutMs += layout;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["decode_ms"] = benchmark::Counter(decodeMs / n);
  state.counters["layout_ms"] = benchmark::Counter(layoutMs / n);
}
BENCHMARK(ThumbsStrip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

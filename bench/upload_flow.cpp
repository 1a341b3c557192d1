// What the user waits on between an export and its link, on 127.0.0.1:
//   UploadToLink   a package of 200 screens (a thumbnail each) and 2,000
//                  distinct image assets, from the upload sheet's
//                  `generateLink` to the link shown in its field, against an
//                  in-process zelto-cloud. The sheet's fixed 2 s wait before
//                  showing the result passes on the virtual clock, so it
//                  costs nothing here. Counter: link_s, real seconds.
//   ThumbsStrip    200 thumbnails listed and decoded off the main thread,
//                  then laid out in one row on it. Counters: decode_ms (from
//                  the load call until the decoded images reach the main
//                  thread, less the layout) and layout_ms (the main
//                  thread's layout of the 200 images).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "apps/zelto-cloud/cloud_server.h"
#include "bench/export_host.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/scroll_view.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_io.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/projects.h"
#include "plugin/export/export_code_controller.h"
#include "plugin/model/app.h"
#include "plugin/model/app_document.h"
#include "plugin/model/screen.h"
#include "plugin/ui/text_fields.h"
#include "plugin/ui/thumbs_preview_view.h"

namespace {

using namespace zelto;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kScreens = 200;
constexpr int kAssets = 2000;

// A small PNG whose pixels, and so whose digest, depend on `seed`.
void writeImage(const std::string& path, int seed, int width, int height) {
  gfx::Bitmap bitmap(width, height);
  bitmap.fill({(seed % 251) / 251.0, (seed / 251 % 251) / 251.0, 0.5, 1});
  bitmap.setPixel(seed % width, 0, gfx::Color::black());
  gfx::writePNG(bitmap, path);
}

std::string makeFolder(const std::string& name) {
  std::string path = bench::benchFolder() + "/" + name;
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

// The cloud and an account signed in on it, once per process.
cloud::CloudServer& signedInCloud() {
  static cloud::CloudServer* server = [] {
    bench::benchFolder();
    cloud::CloudServer::Options options;
    options.dataFolder = makeFolder("cloud");
    auto* s = new cloud::CloudServer(options);
    s->start();
    for (const char* setting : {"ZELTO_API_URL", "ZELTO_SITES_URL", "ZELTO_WEBAPP_URL", "ZELTO_STORAGE_URL"})
      setenv(setting, s->baseURL().c_str(), 1);
    config::reload();
    TPAPIClient::sharedClient()->setAccessToken(s->signUp("bench@example.com", "secret"));
    return s;
  }();
  return *server;
}

// A saved package of kScreens screens, each with its thumbnail, and kAssets
// image assets.
std::shared_ptr<TDAppDocument> makePackage(int round) {
  const std::string path = makeFolder("packages") + "/Bench.quillon";
  auto document = std::make_shared<TDAppDocument>();
  document->saveToURL(path);
  const std::string assets = *document->pathToAssetsLibrary();
  const std::string thumbs = *document->pathToThumbsLibrary();
  fs::create_directories(assets);
  fs::create_directories(thumbs);
  for (int i = 0; i < kAssets; ++i) writeImage(assets + "/image" + std::to_string(i) + ".png", round * kAssets + i, 32, 32);
  document->appModel->screens.clear();
  for (int i = 0; i < kScreens; ++i) {
    auto screen = TDModel::create<TDModelScreen>();
    screen->thumbLocalPath = thumbs + "/screen" + std::to_string(i) + ".png";
    writeImage(*screen->thumbLocalPath, round * kScreens + i, 75, 133);
    document->appModel->screens.push_back(screen);
  }
  document->saveDocument();
  return document;
}

std::string makeProject() {
  std::optional<std::string> id;
  createProjectWithName(*TPAPIClient::sharedClient(), "Bench", std::nullopt,
                        [&](const rt::Value& project, const std::optional<ns::Error>&) {
                          id = objectIdText(project["id"]).value_or("");
                        });
  ns::RunLoop::main().runUntil([&] { return id.has_value(); }, 30);
  return id.value_or("");
}

void UploadToLink(benchmark::State& state) {
  signedInCloud();
  const std::string projectId = makeProject();
  int round = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto document = makePackage(++round);
    auto sheet = instantiateExportCodeController();
    sheet->setDocument(document);
    sheet->setProjectId(projectId);
    sheet->setProjectName(std::string("Bench"));
    state.ResumeTiming();

    const auto start = Clock::now();
    sheet->generateLink();
    auto shown = [&] { return sheet->textField() && !sheet->textField()->stringValue().empty(); };
    // The sheet's own waits pass on the virtual clock; the upload in real time.
    while (!shown() && Clock::now() - start < std::chrono::seconds(60)) {
      ns::RunLoop::main().runUntil(shown, 0.05);
      ns::RunLoop::main().advance(0.5);
    }
    if (!shown()) {
      state.SkipWithError("no link was shown");
      break;
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["link_s"] = benchmark::Counter(seconds / static_cast<double>(std::max<int>(round, 1)));
}
BENCHMARK(UploadToLink)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void ThumbsStrip(benchmark::State& state) {
  const std::string folder = makeFolder("thumbs");
  std::vector<std::string> names;
  for (int i = 0; i < kScreens; ++i) {
    names.push_back("screen" + std::to_string(i) + ".png");
    writeImage(folder + "/" + names.back(), i, 375, 667);
  }
  double decodeMs = 0, layoutMs = 0;
  for (auto _ : state) {
    auto scroll = std::make_shared<appkit::NSScrollView>(gfx::Rect{0, 0, 500, 120});
    auto strip = std::make_shared<TPThumbsPreviewView>(gfx::Rect{0, 0, 500, 100});
    strip->setContainingScrollView(scroll);
    const auto start = Clock::now();
    strip->loadImagesInPath(folder, names);
    ns::RunLoop::main().runUntil([&] { return strip->imageViews().size() == names.size(); }, 60);
    const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    std::vector<std::shared_ptr<appkit::NSImage>> images;
    for (const auto& view : strip->imageViews()) images.push_back(view->image());
    const auto layoutStart = Clock::now();
    strip->layoutImages(images);
    strip->updateContainingScrollView();
    const double layout = std::chrono::duration<double, std::milli>(Clock::now() - layoutStart).count();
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

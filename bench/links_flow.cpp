// The panel's Flow section in the simulated host with the plug-in loaded.
//   FlowRefresh/N    one refresh of the section (`updateForLayers`) for N
//                    selected layers on 20 artboards, each layer holding a
//                    transition and a link (every fourth an overlay, every
//                    tenth a back link), as after a selection update. The
//                    layers' actions were stored as dictionaries, so the
//                    first refresh decodes them; the timed ones find them
//                    decoded.
// Counters: us_per_refresh; cold_decodes, the model objects the first
// refresh decoded; warm_decodes, those the timed refreshes decoded (0 when
// the decoded actions are reused).
#include <benchmark/benchmark.h>

#include "bench/export_host.h"
#include "platform/sketch/document.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/host/host_access.h"
#include "plugin/model/decoder.h"
#include "plugin/panel/links_panel.h"

namespace {

using namespace zelto;

constexpr int kFlowArtboards = 20;

// Counts every model object decoded from a dictionary while it is the
// model's mapping.
class FlowCountingMapping : public TDModelMapping {
 public:
  const ModelClass* classForModelClassName(std::string_view name) const override {
    ++decodes;
    return TDModelDecoder::sharedInstance()->classForModelClassName(name);
  }
  mutable long decodes = 0;
};

struct FlowSite {
  std::shared_ptr<sketch::MSDocument> document;
  std::vector<std::shared_ptr<sketch::MSLayer>> layers;
};

FlowSite buildFlowSite(int count) {
  FlowSite s;
  s.document = bench::newBenchDocument();
  auto page = s.document->currentPage();
  std::vector<std::shared_ptr<sketch::MSArtboardGroup>> artboards;
  for (int a = 0; a < kFlowArtboards; ++a) {
    auto artboard = std::make_shared<sketch::MSArtboardGroup>();
    artboard->setName("Screen " + std::to_string(a));
    artboard->setFrame({static_cast<double>(a * 400), 0, 375, 812});
    page->addLayer(artboard);
    artboards.push_back(artboard);
  }
  const rt::Value transition = rt::Value::dictOf({{"model_class", "TDModelActionScriptAnimation"}});
  for (int i = 0; i < count; ++i) {
    auto layer = std::make_shared<sketch::MSRectangleShape>();
    layer->setName("Button " + std::to_string(i));
    layer->setFrame({0, static_cast<double>(i % 40) * 20, 100, 16});
    artboards[static_cast<std::size_t>(i % kFlowArtboards)]->addLayer(layer);
    const auto& target = artboards[static_cast<std::size_t>((i + 1) % kFlowArtboards)];
    rt::Value link = i % 10 == 9
                         ? rt::Value::dictOf({{"model_class", "TDModelActionDismissScreen"}, {"trigger", 4}})
                         : rt::Value::dictOf({{"model_class", "TDModelActionPresentScreen"},
                                              {"screenId", target->objectID()},
                                              {"presentationType", 2},
                                              {"trigger", 4},
                                              {"isOverlay", i % 4 == 0}});
    TPHostAccess::setZeltoModelProperty("actions", rt::Value::arrayOf({transition, link}), layer);
    s.layers.push_back(layer);
  }
  s.document->undoManager()->removeAllActions();
  return s;
}

void FlowRefresh(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  FlowSite s = buildFlowSite(count);
  auto section = TPLinksPanel::make({0, 0, 240, 58});
  auto counting = std::make_shared<FlowCountingMapping>();
  auto previous = TDModel::mapping();
  TDModel::setMapping(counting);
  section->setSelectedLayers(s.layers);
  const long cold = counting->decodes;
  counting->decodes = 0;
  bench::Stopwatch watch;
  for (auto _ : state) {
    watch.time([&] { section->updateForLayers(); });
    if (!section->hasContent()) state.SkipWithError("the section found no links");
  }
  if (state.iterations() > 0) {
    state.counters["us_per_refresh"] = watch.microseconds() / static_cast<double>(state.iterations());
    state.counters["cold_decodes"] = static_cast<double>(cold);
    state.counters["warm_decodes"] = static_cast<double>(counting->decodes);
  }
  TDModel::setMapping(previous);
  sketch::DocumentController::shared().closeDocument(s.document);
}
BENCHMARK(FlowRefresh)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

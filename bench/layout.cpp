// The layout engine on the layout anchor's synthetic tree of N nodes (the
// same construction and seed, so the figures compare with the anchor's),
// in the simulated host with the plug-in loaded:
//   Memory/100000          resident memory per layer: the host's layers
//                          alone, then with the plug-in's data attached
//                          (heap only), then after a full layout (runs
//                          first, on a fresh heap);
//   FullLayout/N           every artboard's width toggled, every artboard
//                          laid out;
//   DeepLeafResize/N       a probe leaf resized by 10 points and moved by
//   DeepLeafMove/N         one, each with the document observer's reaction,
//                          as after the user's edit: chosen as the anchor
//                          chooses its probe, among the leaves with a stack
//                          within two levels (where the observer looks), so
//                          the reaction lays a stack out at every size;
//   StackItemResize/N      the same resize of the deepest stack item nearest
//                          the middle.
// Counters: ns_per_layer and reaction_us are medians of the iterations (as
// the anchor reports), cpu_ns_per_layer and reaction_cpu_us the same in
// this thread's processor time (steadier on a shared machine). Each
// iteration's timed step is the layout (for the reaction cases the
// observer's reaction alone: the user's edit comes before it, untimed);
// layers_touched counts the step's frame writes (each one undo action;
// the host drops writes that change nothing) and stack_passes its stack
// passes, both per iteration; frame_writes and frames_changed, over the
// first iterations only (the comparison reads every frame), the step's
// frame writes and the layers whose frame differs after the step from
// before it. Undo clean-up and the comparison are outside the timed
// region.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

#include "platform/foundation/foundation_classes.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/sketch/application.h"
#include "platform/sketch/document.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/foundation/config.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/document_observer.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/stack_pass.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/view_constraints.h"
#include "tests/support/splitmix.h"

namespace {

using namespace zelto;
using Layer = std::shared_ptr<sketch::MSLayer>;
using Group = std::shared_ptr<sketch::MSLayerGroup>;

// ---- the anchor's tree, drawn exactly as its generator draws it ----

using Rng = test::SplitMix;

enum class Kind : std::uint8_t { Root, Screen, Stack, Group, Leaf };
constexpr int kUnset = -1;

struct Node {
  Kind kind = Kind::Leaf;
  int parent = -1;
  int depth = 0;
  bool absolute = false;
  bool insets = false;
  int left = kUnset, right = kUnset, top = kUnset, width = kUnset, height = kUnset;
  bool widthPercent = false;
  bool alignSelfStretch = false;
  bool row = false;
  int gap = 0, padding = 0;
  bool alignStretch = false;
  std::vector<int> children;
};

int intRoot(int x, int levels) {
  auto fits = [&](int g) {
    std::int64_t p = 1;
    for (int i = 0; i < levels; ++i)
      if ((p *= g) > x) return false;
    return true;
  };
  int g = 1;
  while (fits(g + 1)) ++g;
  return g;
}

class Tree {
 public:
  std::vector<Node> nodes;  // pre-order, the root first
  int probe = -1;      // the anchor's probe
  int reactionProbe = -1;  // the same choice among leaves with a stack within two levels
  int stackItem = -1;  // the same choice among leaves whose parent is a stack

  explicit Tree(int n, std::uint64_t seed = 1) : rng_{seed} {
    nodes.reserve(static_cast<std::size_t>(n));
    Node root;
    root.kind = Kind::Root;
    root.width = 1440;
    root.gap = root.padding = 40;
    root.alignStretch = true;
    nodes.push_back(root);
    const int screens = std::max(1, (n + 250) / 500);
    const int below = n - 1 - screens;
    for (int i = 0; i < screens; ++i) {
      const int budget = below / screens + (i < below % screens ? 1 : 0);
      Node s;
      s.kind = Kind::Screen;
      s.depth = 1;
      s.height = rng_.uni(800, 3000);
      const int levels = rng_.uni(5, 10);
      fill(add(0, s), budget, levels - 1);
    }
    probe = deepestNearMiddle([](const Node& d) { return !d.insets && !d.widthPercent; });
    // The observer lays out the nearest stack among the edited layer, its
    // parent and its grandparent: the probe it reacts to has one there.
    reactionProbe = deepestNearMiddle([this](const Node& d) {
      return !d.insets && !d.widthPercent && ((*this)[d.parent].kind == Kind::Stack ||
                                              (*this)[(*this)[d.parent].parent].kind == Kind::Stack);
    });
    stackItem = deepestNearMiddle([this](const Node& d) { return (*this)[d.parent].kind == Kind::Stack; });
  }

  const Node& operator[](int id) const { return nodes[static_cast<std::size_t>(id)]; }
  int count(Kind kind) const {
    return static_cast<int>(std::count_if(nodes.begin(), nodes.end(), [kind](const Node& d) { return d.kind == kind; }));
  }
  int maxDepth() const {
    return std::max_element(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.depth < b.depth; })->depth;
  }

 private:
  int add(int parent, Node d) {
    const int id = static_cast<int>(nodes.size());
    d.parent = parent;
    nodes[static_cast<std::size_t>(parent)].children.push_back(id);
    nodes.push_back(std::move(d));
    return id;
  }

  void place(Node& c, const Node& parent) {
    if (parent.kind == Kind::Screen || parent.kind == Kind::Group) {
      c.absolute = true;
      c.insets = rng_.chance(33);
      if (c.insets) {
        c.left = rng_.uni(0, 40);
        c.right = rng_.uni(0, 40);
        c.top = rng_.uni(0, 600);
        if (c.kind == Kind::Leaf) c.height = rng_.uni(8, 120);
        if (c.kind == Kind::Group) c.height = rng_.uni(80, 600);
      } else {
        c.left = rng_.uni(0, 600);
        c.top = rng_.uni(0, 600);
        if (c.kind == Kind::Leaf) {
          c.widthPercent = rng_.chance(10);
          c.width = c.widthPercent ? rng_.uni(10, 90) : rng_.uni(8, 320);
          c.height = rng_.uni(8, 120);
        } else if (c.kind == Kind::Group) {
          c.width = rng_.uni(120, 800);
          c.height = rng_.uni(80, 600);
        }
      }
    } else if (c.kind == Kind::Leaf) {
      c.width = rng_.uni(8, 320);
      c.height = rng_.uni(8, 120);
    } else if (c.kind == Kind::Group) {
      c.width = rng_.uni(120, 800);
      c.height = rng_.uni(80, 600);
    } else {
      c.alignSelfStretch = rng_.chance(20);
    }
  }

  void addLeaf(int parent) {
    Node c;
    c.depth = (*this)[parent].depth + 1;
    place(c, (*this)[parent]);
    add(parent, std::move(c));
  }

  void fill(int id, int budget, int levelsLeft) {
    if (budget <= 0) return;
    if (levelsLeft == 0 || budget <= 4) {
      for (int i = 0; i < budget; ++i) addLeaf(id);
      return;
    }
    const int leaves = std::min(rng_.uni(1, 4), budget - 2);
    const int rem = budget - leaves;
    const int groups = std::clamp(intRoot(std::max(1, rem / 3), levelsLeft), 1, rem / 2);
    for (int i = 0; i < leaves; ++i) addLeaf(id);
    for (int i = 0; i < groups; ++i) {
      const int share = rem / groups + (i < rem % groups ? 1 : 0);
      Node c;
      c.kind = rng_.chance(33) ? Kind::Stack : Kind::Group;
      c.depth = (*this)[id].depth + 1;
      if (c.kind == Kind::Stack) {
        c.row = rng_.chance(50);
        c.gap = rng_.uni(4, 24);
        c.padding = rng_.uni(0, 16);
        c.alignStretch = !rng_.chance(80);
      }
      place(c, (*this)[id]);
      fill(add(id, std::move(c)), share - 1, levelsLeft - 1);
    }
  }

  // A leaf that `fits` at the greatest depth that has one, the one closest
  // to the middle id.
  template <class Fits>
  int deepestNearMiddle(Fits fits) const {
    const int n = static_cast<int>(nodes.size());
    int found = -1;
    for (int depth = maxDepth(); depth > 0 && found < 0; --depth)
      for (int i = 0; i < n; ++i) {
        const Node& d = (*this)[i];
        if (d.kind != Kind::Leaf || d.depth != depth || !fits(d)) continue;
        if (found < 0 || std::abs(i - n / 2) < std::abs(found - n / 2)) found = i;
      }
    return found;
  }

  Rng rng_;
};

const Tree& tree(int n) {
  static std::map<int, Tree> trees;
  return trees.try_emplace(n, n).first->second;
}

// ---- the tree as host layers ----

// The plug-in's bundle loaded once per process, its context set, posts
// going nowhere.
const std::shared_ptr<sketch::MSPluginBundle>& plugin() {
  static const std::shared_ptr<sketch::MSPluginBundle> loaded = [] {
    setenv("ZELTO_LOG_URL", "http://127.0.0.1:9", 1);
    config::reload();
    std::string folder = (std::filesystem::temp_directory_path() / "zelto-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    ns::UserDefaults::setStandardPath(folder + "/defaults.json");
    ns::UserDefaults::standard().setObject("com.zeltoapp.last-zelto-version", "0.9.0");
    sketch::Application::shared().launch("99.0");
    ns::registerFoundationClasses();
    // The layout engine needs none of the bundle's class-load steps.
    sketch::Application::shared().loadPlugin(ZELTO_BUNDLE_PATH, [] {});
    ns::RunLoop::main().advance(3);
    return sketch::Application::shared().plugins().at(0);
  }();
  return loaded;
}

// Frame writes that changed a frame: each registers its own undo action.
std::uint64_t frameWrites = 0;

constexpr double kScreenWidth = 1360;  // the root's 1440 less its padding

struct Document {
  std::shared_ptr<sketch::MSDocument> document;
  std::vector<Group> artboards;
  std::shared_ptr<TPDocumentObserver> observer;
  Layer probe;
  Layer stackItem;
  int nodes = 0;
  bool sameTreeAsAnchor = false;

  void clearUndo() const { document->undoManager()->removeAllActions(); }
  void close() {
    if (document) sketch::DocumentController::shared().closeDocument(document);
    document = nullptr;
  }
};

// Initial frames only have to keep each stack's children in creation order
// along its axis; the first layout sets the rest.
void addLayers(const Tree& t, const Node& node, const Group& group, Document& d) {
  double along = 0;
  for (int id : node.children) {
    const Node& c = t[id];
    Layer layer;
    if (c.kind == Kind::Leaf) layer = std::make_shared<sketch::MSRectangleShape>();
    else layer = std::make_shared<sketch::MSLayerGroup>();
    gfx::Rect frame(std::max(c.left, 0), std::max(c.top, 0), c.width > 0 ? c.width : 100, c.height > 0 ? c.height : 100);
    if (node.kind == Kind::Stack) {
      (node.row ? frame.x : frame.y) = along;
      along += (node.row ? frame.width : frame.height) + node.gap;
    }
    layer->setFrame(frame);
    group->addLayer(layer);
    if (id == t.reactionProbe) d.probe = layer;
    if (id == t.stackItem) d.stackItem = layer;
    if (c.kind != Kind::Leaf) addLayers(t, c, std::static_pointer_cast<sketch::MSLayerGroup>(layer), d);
  }
}

// The host's layers alone: the page stands for the root column, the screens
// are artboards placed as that column places them.
Document buildLayers(const Tree& t) {
  plugin();
  Document d;
  d.nodes = static_cast<int>(t.nodes.size());
  d.document = sketch::DocumentController::shared().newDocument();
  TPHostAccess::setPluginContextDictionary(sketch::Application::shared().makeContext(plugin(), "togglePanel"));
  double y = t[0].padding;
  for (int id : t[0].children) {
    const Node& screen = t[id];
    auto artboard = std::make_shared<sketch::MSArtboardGroup>();
    artboard->setFrame({static_cast<double>(t[0].padding), y, kScreenWidth, static_cast<double>(screen.height)});
    d.document->currentPage()->addLayer(artboard);
    addLayers(t, screen, artboard, d);
    d.artboards.push_back(artboard);
    y += screen.height + t[0].gap;
  }
  d.clearUndo();
  return d;
}

using Set = TDModelViewConstraints;

void pin(Set& set, Set::Slot slot, float constant, float multiplier = 0) {
  (set.*slot)->enabled = true;
  (set.*slot)->constant = constant;
  (set.*slot)->multiplier = multiplier;
}

// Absolute children become pins; percentage widths width multipliers; stack
// items their fixed sizes. Stacks get the anchor's direction, gap and
// cross-axis alignment. Not expressible here, so left out: a stack's
// padding and an item's own stretch.
void attachData(const Tree& t, const Node& node, const Layer& layer) {
  if (node.kind == Kind::Stack) {
    setTp_viewType(layer, std::string("TDModelStackView"));
    setTp_stackGroupType(layer, node.row ? 1 : 0);
    setTp_stackGroupSpacing(layer, static_cast<float>(node.gap));
    setTp_stackGroupAlign(layer, node.alignStretch ? 1 : node.row ? 5 : 2);
    setTp_stackGroupIsCollapsing(layer, true);
    setTp_stackGroupResizesContainer(layer, true);
  }
  if (node.kind != Kind::Screen) {
    auto set = TDModel::create<Set>();
    if (node.left != kUnset) pin(*set, &Set::left, static_cast<float>(node.left));
    if (node.right != kUnset) pin(*set, &Set::right, static_cast<float>(node.right));
    if (node.top != kUnset) pin(*set, &Set::top, static_cast<float>(node.top));
    if (node.width != kUnset) {
      if (node.widthPercent) pin(*set, &Set::width, 0, static_cast<float>(node.width) / 100);
      else pin(*set, &Set::width, static_cast<float>(node.width));
    }
    if (node.height != kUnset) pin(*set, &Set::height, static_cast<float>(node.height));
    if (!set->isEmpty()) setTp_constraints(layer, set);
  }
  if (node.children.empty()) return;
  const auto& layers = std::static_pointer_cast<sketch::MSLayerGroup>(layer)->layers();
  for (std::size_t i = 0; i < node.children.size(); ++i) attachData(t, t[node.children[i]], layers[i]);
}

void layoutAll(const Document& d) {
  for (const auto& artboard : d.artboards) tp_applyModelConstraints(artboard);
}

void attachAll(const Tree& t, Document& d) {
  for (std::size_t i = 0; i < d.artboards.size(); ++i) attachData(t, t[t[0].children[i]], d.artboards[i]);
  d.clearUndo();
}

void attachAndLayout(const Tree& t, Document& d) {
  attachAll(t, d);
  layoutAll(d);
  d.clearUndo();
}

// Sum of every node's x + y + width + height, the anchor's checksum; the
// page counts as the root column.
double checksum(const Document& d) {
  double sum = 0, height = 0;
  auto add = [&](const Layer& layer) {
    const gfx::Rect& f = layer->frame();
    sum += f.x + f.y + f.width + f.height;
  };
  for (const auto& artboard : d.artboards) {
    add(artboard);
    for (const auto& layer : artboard->allDescendants()) add(layer);
    height = std::max(height, artboard->frame().maxY());
  }
  return sum + 1440 + height + 40;
}

// Our counts next to the anchor's, which bench/data keeps for each size.
bool reportTree(const Tree& t, const Document& d) {
  nlohmann::json ours = {{"bench", "layout"},
                         {"nodes", t.nodes.size()},
                         {"stats", "tree"},
                         {"leaves", t.count(Kind::Leaf)},
                         {"stacks", t.count(Kind::Stack)},
                         {"absolute_groups", t.count(Kind::Group) + t.count(Kind::Screen)},
                         {"screens", t.count(Kind::Screen)},
                         {"max_depth", t.maxDepth()},
                         {"probe", t.probe},
                         {"probe_depth", t[t.probe].depth},
                         {"reaction_probe", t.reactionProbe},
                         {"reaction_probe_depth", t[t.reactionProbe].depth},
                         {"stack_item", t.stackItem},
                         {"stack_item_depth", t[t.stackItem].depth},
                         {"checksum", checksum(d)}};
  bool same = false;
  std::ifstream in(ZELTO_BENCH_DATA "/anchor_tree.jsonl");
  for (std::string line; std::getline(in, line);) {
    auto anchor = nlohmann::json::parse(line);
    if (anchor["nodes"] != ours["nodes"]) continue;
    same = true;
    for (const char* key : {"leaves", "stacks", "absolute_groups", "screens", "max_depth", "probe", "probe_depth"})
      same = same && anchor[key] == ours[key];
    ours["anchor_checksum"] = anchor["checksum_rounded"];
  }
  ours["same_tree_as_anchor"] = same;
  std::printf("%s\n", ours.dump().c_str());
  std::fflush(stdout);
  return same;
}

// One document per size, built when first asked for and kept for the
// cases of that size.
Document& document(int n) {
  static Document d;
  if (d.nodes != n) {
    d.close();
    const Tree& t = tree(n);
    d = buildLayers(t);
    attachAndLayout(t, d);
    d.observer = TPDocumentObserver::make();
    d.observer->setDocument(d.document);
    d.document->undoManager()->setObserver([](const sketch::UndoEvent& e) {
      if (e.kind == sketch::UndoEvent::Kind::ActionRegistered && e.name == "Change Frame") ++frameWrites;
    });
    d.sameTreeAsAnchor = reportTree(t, d);
  }
  return d;
}

// Every layer's frame, artboards first, in one fixed order.
std::vector<gfx::Rect> frames(const Document& d) {
  std::vector<gfx::Rect> all;
  all.reserve(static_cast<std::size_t>(d.nodes));
  for (const auto& artboard : d.artboards) {
    all.push_back(artboard->frame());
    for (const auto& layer : artboard->allDescendants()) all.push_back(layer->frame());
  }
  return all;
}

std::size_t framesChanged(const std::vector<gfx::Rect>& before, const std::vector<gfx::Rect>& after) {
  std::size_t changed = 0;
  for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) changed += before[i] != after[i];
  return changed;
}

// ---- timing ----

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// This thread's processor time: on a shared machine, where the pinned core
// is not ours alone, it leaves out the time other programs held the core.
double threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Runs `prepare(i)`, then times `step(i)` alone per iteration, then clears
// the undo stack both filled. Answers the median nanoseconds, wall clock
// and (in `cpuNs`) processor time.
template <class Prepare, class Step>
double timeSteps(benchmark::State& state, const Document& d, Prepare prepare, Step step, double* cpuNs = nullptr) {
  using Clock = std::chrono::steady_clock;
  if (!d.sameTreeAsAnchor) state.SkipWithError("the tree differs from the anchor's");
  const auto passes = tp_stackPassCount();
  std::vector<double> ns, cpu;
  constexpr int kCompared = 16;
  std::uint64_t comparedWrites = 0, changed = 0;
  std::uint64_t stepWrites = 0;
  int i = 0;
  for (auto _ : state) {
    prepare(i);
    const bool compare = i < kCompared;
    std::vector<gfx::Rect> before;
    if (compare) before = frames(d);
    const auto writesBefore = frameWrites;
    const double cpuStart = threadCpuNs();
    const auto start = Clock::now();
    step(i++);
    const double elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    cpu.push_back(threadCpuNs() - cpuStart);
    state.SetIterationTime(elapsed / 1e9);
    ns.push_back(elapsed);
    stepWrites += frameWrites - writesBefore;
    if (compare) {
      comparedWrites += frameWrites - writesBefore;
      changed += framesChanged(before, frames(d));
    }
    d.clearUndo();
  }
  const double compared = std::min(i, kCompared);
  state.counters["layers_touched"] = benchmark::Counter(static_cast<double>(stepWrites), benchmark::Counter::kAvgIterations);
  if (compared > 0) {
    state.counters["frame_writes"] = static_cast<double>(comparedWrites) / compared;
    state.counters["frames_changed"] = static_cast<double>(changed) / compared;
  }
  state.counters["stack_passes"] = benchmark::Counter(static_cast<double>(tp_stackPassCount() - passes), benchmark::Counter::kAvgIterations);
  if (cpuNs) *cpuNs = median(cpu);
  return median(ns);
}

void FullLayout(benchmark::State& state) {
  Document& d = document(static_cast<int>(state.range(0)));
  auto widthFor = [](int i) { return i % 2 == 0 ? kScreenWidth + 10 : kScreenWidth; };
  double cpu = 0;
  const double ns = timeSteps(
      state, d, [](int) {},
      [&](int i) {
        for (const auto& artboard : d.artboards) {
          artboard->setWidth(widthFor(i));
          tp_applyModelConstraints(artboard);
        }
      },
      &cpu);
  state.counters["ns_per_layer"] = ns / d.nodes;
  state.counters["cpu_ns_per_layer"] = cpu / d.nodes;
  if (d.artboards.front()->frame().width != kScreenWidth) {
    for (const auto& artboard : d.artboards) artboard->setWidth(kScreenWidth);
    layoutAll(d);
    d.clearUndo();
  }
}

// The leaf changed by `edit` as the user would (selected first), then the
// observer's reaction, which alone is timed; the leaf's frame is put back
// afterwards.
template <class Edit>
void reaction(benchmark::State& state, Layer Document::*leaf, Edit edit) {
  Document& d = document(static_cast<int>(state.range(0)));
  const Layer& layer = d.*leaf;
  const gfx::Rect original = layer->frame();
  auto data = d.document->documentData();
  data->changeSelectionTo(rt::Value::arrayOf({rt::Value(layer)}));
  d.observer->currentSelectionUpdated();
  d.clearUndo();
  double cpu = 0;
  const double ns = timeSteps(
      state, d, [&](int i) { edit(*layer, original, i % 2 == 0); },
      [&](int) { d.observer->currentDocumentUpdated(); }, &cpu);
  state.counters["reaction_us"] = ns / 1e3;
  state.counters["reaction_cpu_us"] = cpu / 1e3;
  layer->setFrame(original);
  d.observer->currentDocumentUpdated();
  data->changeSelectionTo(rt::Value::arrayOf());
  d.observer->currentSelectionUpdated();
  d.clearUndo();
}

void resize(sketch::MSLayer& leaf, const gfx::Rect& original, bool out) {
  leaf.setWidth(original.width + (out ? 10 : 0));
}

void DeepLeafResize(benchmark::State& state) { reaction(state, &Document::probe, resize); }

void DeepLeafMove(benchmark::State& state) {
  reaction(state, &Document::probe, [](sketch::MSLayer& leaf, const gfx::Rect& original, bool out) {
    leaf.setOrigin({original.x, original.y + (out ? 1 : 0)});
  });
}

// The anchor's probe may sit where the observer finds no stack to lay out
// again; a stack's own item always makes it do so.
void StackItemResize(benchmark::State& state) { reaction(state, &Document::stackItem, resize); }

// ---- memory ----

// Resident after the allocator gave back what it holds free, so transient
// work (undo actions cleared since) does not count as the tree's.
std::int64_t residentBytes() {
  malloc_trim(0);
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<std::int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

std::int64_t peakResidentBytes() {
  std::int64_t kb = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) kb = std::atoll(line.c_str() + 6);
  return kb * 1024;
}

// Bytes the allocator has handed out and not taken back.
std::int64_t heapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Memory(benchmark::State& state) {
  const Tree& t = tree(static_cast<int>(state.range(0)));
  plugin();
  const double n = static_cast<double>(t.nodes.size());
  for (auto _ : state) {
    resetPeak();
    const std::int64_t before = residentBytes(), heapBefore = heapBytes();
    Document d = buildLayers(t);
    state.counters["host_bytes_per_layer"] = static_cast<double>(residentBytes() - before) / n;
    state.counters["host_heap_per_layer"] = static_cast<double>(heapBytes() - heapBefore) / n;
    attachAll(t, d);
    state.counters["attached_heap_per_layer"] = static_cast<double>(heapBytes() - heapBefore) / n;
    layoutAll(d);
    d.clearUndo();
    state.counters["plugin_bytes_per_layer"] = static_cast<double>(residentBytes() - before) / n;
    state.counters["plugin_heap_per_layer"] = static_cast<double>(heapBytes() - heapBefore) / n;
    state.counters["peak_bytes_per_layer"] = static_cast<double>(peakResidentBytes() - before) / n;
    d.close();
  }
}

// Memory first, while the heap is fresh; then each size's cases together,
// so its document is built once.
const bool registered = [] {
  benchmark::RegisterBenchmark("Memory", Memory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
  for (int n : {1000, 10000, 100000}) {
    benchmark::RegisterBenchmark("FullLayout", FullLayout)->Arg(n)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DeepLeafResize", DeepLeafResize)->Arg(n)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DeepLeafMove", DeepLeafMove)->Arg(n)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("StackItemResize", StackItemResize)->Arg(n)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();

#include "plugin/layout/frame_overlay.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/sketch/layer.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/flags.h"
#include "plugin/host/layer_tree.h"
#include "plugin/layout/layout_shortcuts.h"

namespace zelto {
namespace {

// Layer to entry: open addressing on the address, as the table is looked
// up on every frame read of a layout. Entries are never removed one by one.
class LayerIndex {
 public:
  static constexpr std::size_t kAbsent = SIZE_MAX;
  std::size_t find(const sketch::MSLayer* key) const {
    if (size_ == 0) return kAbsent;
    for (std::size_t i = home(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].key == key) return slots_[i].entry;
      if (!slots_[i].key) return kAbsent;
    }
  }
  // `key` must be absent.
  void insert(const sketch::MSLayer* key, std::size_t entry) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    place(key, entry);
    ++size_;
  }
  void clear() {
    if (size_ == 0) return;
    std::fill(slots_.begin(), slots_.end(), Slot{});
    size_ = 0;
  }

 private:
  struct Slot {
    const sketch::MSLayer* key = nullptr;
    std::size_t entry = 0;
  };
  std::size_t home(const sketch::MSLayer* key) const {
    return (reinterpret_cast<std::uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull >> (64 - shift_);
  }
  void place(const sketch::MSLayer* key, std::size_t entry) {
    std::size_t i = home(key);
    while (slots_[i].key) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {key, entry};
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    shift_ = old.empty() ? 6 : shift_ + 1;
    slots_.assign(std::size_t{1} << shift_, Slot{});
    for (const Slot& slot : old)
      if (slot.key) place(slot.key, slot.entry);
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  int shift_ = 0;
};

// The frames written by the layouts in progress on this thread, in the
// order first written; a flushed entry keeps its place with a null layer
// until the layer is written again.
struct FrameTable {
  int depth = 0;
  bool active = false;
  std::vector<std::pair<std::shared_ptr<sketch::MSLayer>, gfx::Rect>> entries;
  LayerIndex index;
};

// Per thread: the host renders symbols, and lays their copies out, on
// whatever thread it likes.
thread_local FrameTable table;

void resetTable() { table = FrameTable(); }
[[maybe_unused]] const bool kResetTable = registerTestReset(&resetTable);

bool hostOnly() { return tp_isRenderingSymbol > 0 || tp_isDetachingOrCreatingSymbol; }

// The host takes a new size as given with the proportion lock off.
void writeToHost(sketch::MSLayer& layer, const gfx::Rect& frame) {
  if (frame == layer.frame()) return;
  if (!layer.shouldConstrainProportions()) return layer.setFrame(frame);
  layer.setConstrainProportions(false);
  layer.setFrame(frame);
  layer.setConstrainProportions(true);
}

void flushAll() {
  // Taken out first: a write may lead the host to read frames again.
  auto entries = std::move(table.entries);
  table.entries.clear();
  table.index.clear();
  for (auto& [layer, frame] : entries)
    if (layer) writeToHost(*layer, frame);
}

// Whether the table is in use now. Code that works on the host's frames
// finds every pending frame written there first.
bool inUse() {
  if (!table.active) return false;
  if (!hostOnly()) return true;
  if (!table.entries.empty()) flushAll();
  return false;
}

const gfx::Rect* pending(const sketch::MSLayer& layer) {
  const std::size_t found = table.index.find(&layer);
  if (found == LayerIndex::kAbsent) return nullptr;
  const auto& entry = table.entries[found];
  return entry.first ? &entry.second : nullptr;
}

gfx::Point parentOrigin(const sketch::MSLayer& layer) {
  gfx::Point origin;
  for (const sketch::MSLayerGroup* p = layer.parentGroupPointer(); p && !p->isKindOfClass(&sketch::MSPage::staticClass());
       p = p->parentGroupPointer())
    origin = origin + tpFrame(*p).origin();
  return origin;
}

}  // namespace

gfx::Rect tpFrame(const sketch::MSLayer& layer) {
  // Most reads are of layers the layout has not written: no more asked.
  if (table.entries.empty()) return layer.frame();
  const gfx::Rect* frame = pending(layer);
  if (!frame || !inUse()) return layer.frame();
  return *frame;
}

void tpSetFrame(const std::shared_ptr<sketch::MSLayer>& layer, const gfx::Rect& frame) {
  if (!inUse()) return layer->setFrame(frame);
  const std::size_t found = table.index.find(layer.get());
  if (found != LayerIndex::kAbsent) {
    auto& entry = table.entries[found];
    if (entry.first || frame != layer->frame()) entry = {layer, frame};
  } else if (frame != layer->frame()) {
    table.index.insert(layer.get(), table.entries.size());
    table.entries.emplace_back(layer, frame);
  }
}

gfx::Rect tpAbsoluteRect(const sketch::MSLayer& layer) {
  if (!inUse()) return layer.absoluteRect();
  const gfx::Point origin = parentOrigin(layer);
  return tpFrame(layer).offsetBy(origin.x, origin.y);
}

void tpSetAbsoluteRect(const std::shared_ptr<sketch::MSLayer>& layer, const gfx::Rect& rect) {
  if (!inUse()) return layer->setAbsoluteRect(rect);
  const gfx::Point origin = parentOrigin(*layer);
  tpSetFrame(layer, rect.offsetBy(-origin.x, -origin.y));
}

void tpFitGroupToLayers(const std::shared_ptr<sketch::MSLayer>& layer, bool anyGroup) {
  auto group = std::dynamic_pointer_cast<sketch::MSLayerGroup>(layer);
  if (!group) return;
  if (!inUse()) {
    if (anyGroup) group->resizeToFitChildren();
    else tpGroupResizeToFitChildren(group);
    return;
  }
  if (!anyGroup && (group->isKindOfClass(&sketch::MSArtboardGroup::staticClass()) ||
                    group->isKindOfClass(&sketch::MSPage::staticClass())))
    return;
  // As the host fits: the union of the layers' frames becomes the group's,
  // the layers keep their place on the canvas.
  const auto& layers = group->layers();
  if (layers.empty()) return;
  gfx::Rect bounds = tpFrame(*layers.front()).standardized();
  for (const auto& sublayer : layers) bounds = bounds.unionWith(tpFrame(*sublayer));
  for (const auto& sublayer : layers) tpSetFrame(sublayer, tpFrame(*sublayer).offsetBy(-bounds.x, -bounds.y));
  const gfx::Rect frame = tpFrame(*group);
  tpSetFrame(group, bounds.offsetBy(frame.x, frame.y));
}

void tpFlushFrame(const sketch::MSLayer& layer) {
  const std::size_t found = table.index.find(&layer);
  if (found == LayerIndex::kAbsent || !table.entries[found].first) return;
  std::shared_ptr<sketch::MSLayer> held = std::move(table.entries[found].first);
  const gfx::Rect frame = table.entries[found].second;
  writeToHost(*held, frame);
}

void tpFlushFrames() { flushAll(); }

LayoutFrames::LayoutFrames() : outermost_(table.depth++ == 0) {
  if (outermost_) table.active = tpLayoutShortcuts() && !hostOnly();
}

LayoutFrames::~LayoutFrames() {
  --table.depth;
  if (!outermost_) return;
  table.active = false;
  flushAll();
}

}  // namespace zelto

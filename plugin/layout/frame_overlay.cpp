#include "plugin/layout/frame_overlay.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sketch/layer.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/flags.h"
#include "plugin/host/layer_tree.h"
#include "plugin/layout/layout_shortcuts.h"

namespace zelto {
namespace {

// The frames written by the layouts in progress on this thread, in the
// order first written; a flushed entry keeps its place with a null layer.
struct FrameTable {
  int depth = 0;
  bool active = false;
  std::vector<std::pair<std::shared_ptr<sketch::MSLayer>, gfx::Rect>> entries;
  std::unordered_map<const sketch::MSLayer*, std::size_t> index;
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
  auto found = table.index.find(&layer);
  return found == table.index.end() ? nullptr : &table.entries[found->second].second;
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
  if (!inUse()) return layer.frame();
  const gfx::Rect* frame = pending(layer);
  return frame ? *frame : layer.frame();
}

void tpSetFrame(const std::shared_ptr<sketch::MSLayer>& layer, const gfx::Rect& frame) {
  if (!inUse()) return layer->setFrame(frame);
  auto found = table.index.find(layer.get());
  if (found != table.index.end()) {
    table.entries[found->second].second = frame;
  } else if (frame != layer->frame()) {
    table.index.emplace(layer.get(), table.entries.size());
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
  auto found = table.index.find(&layer);
  if (found == table.index.end()) return;
  auto& entry = table.entries[found->second];
  std::shared_ptr<sketch::MSLayer> held = std::move(entry.first);
  const gfx::Rect frame = entry.second;
  table.index.erase(found);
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

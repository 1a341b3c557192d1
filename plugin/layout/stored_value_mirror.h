#pragma once
// A per-layer mirror of a stored value: what a topic decodes from the
// layer's stored plug-in data, kept on the layer object so that every
// reader shares one decoded value.
//
// Coherence, the one rule every mirror keeps: the decoded value is re-made
// when, and only when, the stored value it mirrors changed, by whatever
// path (the plug-in, undo, another writer, a document load). A use first
// compares the layer's stored-values stamp with the one the mirror was
// made at: the same, and the decoded value is answered with no host call
// and no copy; different, and the stored value is read through the host,
// whose hooks and injected faults see the read, then compared, and decoded
// afresh only when it differs (with the engine's shortcuts off, every use
// reads and compares). A read that raises passes through and leaves
// the mirror as it was, so a host failure is never kept as "nothing
// stored". In-memory state of the decoded value (in-place edits, the
// solver's bookkeeping) lives until the stored value changes.
//
// What the mirror keeps of the stored value, to compare, is `Kept`: the
// value itself by default, or a smaller form made from it (`Kept(stored)`,
// a digest) where readers never need the stored value back.
#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/sketch/layer.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/layout_shortcuts.h"

namespace zelto {

template <class Stored, class Decoded, class Kept = Stored>
class StoredValueMirror {
  static constexpr bool keepsStored = std::is_same_v<Kept, Stored>;


 public:
  // `read()` answers the stored value. `decode(stored)` makes the decoded
  // value; a `decode(stored, previous)` may take over parts of the previous
  // one. The reference is the mirror's own: use it before the next call.
  template <class Read, class Decode>
  Decoded& value(const std::shared_ptr<sketch::MSLayer>& layer, Read&& read, Decode&& decode) {
    const TPHostAccess::StoredValuesStamp stamp = TPHostAccess::storedValuesStamp(layer);
    if (stamp_ == stamp && tpLayoutShortcuts()) return decoded_;
    Stored stored = read();
    std::optional<Kept> made;
    const Kept* now;
    if constexpr (keepsStored) now = &stored;
    else now = &made.emplace(stored);
    if (!stored_ || !(*stored_ == *now)) {
      if constexpr (std::is_invocable_v<Decode, const Stored&, Decoded&&>)
        decoded_ = decode(stored, std::move(decoded_));
      else
        decoded_ = decode(stored);
      if constexpr (keepsStored) stored_ = std::move(stored);
      else stored_ = std::move(*made);
    }
    stamp_ = stamp;
    return decoded_;
  }

  // The owner wrote `stored` itself and hands out `decoded` for it. The
  // next use still reads once: a write the host skipped or lost is seen.
  void keep(Stored stored, Decoded decoded) {
    if constexpr (keepsStored) stored_ = std::move(stored);
    else stored_.emplace(stored);
    decoded_ = std::move(decoded);
    stamp_.reset();
  }

  // What is kept of the stored value the decoded one stands for; null
  // before the first use.
  const Kept* stored() const { return stored_ ? &*stored_ : nullptr; }
  // The decoded value as it stands, not brought in line: for hints only.
  const Decoded& held() const { return decoded_; }
  // The same, for a change that keeps it a decoding of the stored value.
  Decoded& held() { return decoded_; }

 private:
  std::optional<TPHostAccess::StoredValuesStamp> stamp_;
  std::optional<Kept> stored_;
  Decoded decoded_{};
};

// A counted reference to a layer's mirror, one word wide so the layer's
// association holds it in place: a look-up takes one step less and no
// block of its own per mirror. Layers live on the main thread, so the count
// is a plain one.
template <class Mirror>
class LayerMirrorRef {
  struct Held {
    Mirror mirror;
    std::uint32_t refs = 1;
  };

 public:
  LayerMirrorRef() = default;
  LayerMirrorRef(std::nullptr_t) {}
  static LayerMirrorRef make() { return LayerMirrorRef(new Held); }
  LayerMirrorRef(const LayerMirrorRef& other) noexcept : held_(other.held_) {
    if (held_) ++held_->refs;
  }
  LayerMirrorRef(LayerMirrorRef&& other) noexcept : held_(std::exchange(other.held_, nullptr)) {}
  LayerMirrorRef& operator=(LayerMirrorRef other) noexcept {
    std::swap(held_, other.held_);
    return *this;
  }
  ~LayerMirrorRef() {
    if (held_ && --held_->refs == 0) delete held_;
  }

  Mirror* get() const { return held_ ? &held_->mirror : nullptr; }
  Mirror* operator->() const { return get(); }
  Mirror& operator*() const { return *get(); }
  explicit operator bool() const { return held_ != nullptr; }

 private:
  explicit LayerMirrorRef(Held* held) : held_(held) {}
  Held* held_ = nullptr;
};

// The layer's own reference to its mirror under `key`: null when it has
// none. It holds until the layer's associations change.
template <class Mirror>
const LayerMirrorRef<Mirror>* tpLayerMirrorRef(const sketch::MSLayer& layer, const char* key) {
  const std::any* found = layer.associatedObject(key);
  return found ? std::any_cast<LayerMirrorRef<Mirror>>(found) : nullptr;
}

// The layer's mirror under `key`, not counted and not made: null when it
// has none.
template <class Mirror>
Mirror* tpFindLayerMirror(const sketch::MSLayer& layer, const char* key) {
  const auto* ref = tpLayerMirrorRef<Mirror>(layer, key);
  return ref ? ref->get() : nullptr;
}

template <class Mirror>
void tpMakeEmptyLayerMirror(sketch::MSLayer& layer, const char* key) {
  if (!layer.associatedObject(key)) layer.setAssociatedObject(key, LayerMirrorRef<Mirror>::make());
}

// Topics every layer laid out reads on each pass (its constraints, stack
// settings, padding) register here: the first time a layer needs any of
// them, all are made empty together, so they lie side by side in memory
// and a pass over a layer waits for one region, not one per topic. Each
// still reads its stored value on first use.
struct LayerMirrorTopic {
  const char* key;
  void (*make)(sketch::MSLayer& layer, const char* key);
  const void* (*find)(const sketch::MSLayer& layer, const char* key);
  std::size_t size;
};
bool tpRegisterLayerMirrorTopic(const LayerMirrorTopic& topic);
template <class Mirror>
bool tpRegisterLayerMirrorTopic(const char* key) {
  return tpRegisterLayerMirrorTopic(LayerMirrorTopic{
      key, &tpMakeEmptyLayerMirror<Mirror>,
      [](const sketch::MSLayer& layer, const char* k) -> const void* { return tpFindLayerMirror<Mirror>(layer, k); },
      sizeof(Mirror)});
}
void tpMakeLayerMirrorTopics(sketch::MSLayer& layer);
// Starts loading the layers' associations, then every topic's mirror, one
// level for all of them at a time: a pass over many layers then waits for
// memory once per level rather than once per layer and level.
void tpPrefetchLayerMirrors(const std::shared_ptr<sketch::MSLayer>* layers, std::size_t count);

// The layer's mirror under `key` (the address of a constant of the
// caller's own), made empty on first use; null when the layer has none and
// `make` is false. Counted, so a caller keeps it while the layer drops it.
template <class Mirror>
LayerMirrorRef<Mirror> tpLayerMirror(const std::shared_ptr<sketch::MSLayer>& layer, const char* key,
                                     bool make = true) {
  if (const auto* mirror = tpLayerMirrorRef<Mirror>(*layer, key)) return *mirror;
  if (!make) return nullptr;
  tpMakeLayerMirrorTopics(*layer);
  if (const auto* mirror = tpLayerMirrorRef<Mirror>(*layer, key)) return *mirror;
  auto mirror = LayerMirrorRef<Mirror>::make();
  layer->setAssociatedObject(key, mirror);
  return mirror;
}

}  // namespace zelto

// Nested-symbol rendering: the hooks that lay the host's master copies out
// again, the nested resize and the write-back of content sizes.
#include "plugin/layout/symbol_rendering.h"

#include <cmath>

#include "platform/appkit/event.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/document.h"
#include "platform/sketch/symbol.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/layout/padding.h"
#include "plugin/model/view_constraints.h"

namespace zelto {
namespace {

using sketch::MSImmutableSymbolMaster;
using sketch::MSLayer;
using sketch::MSSymbolInstance;
using sketch::MSSymbolMaster;

// After a write-back an instance is left alone for this long. If it was stamped at 10.0, a request
// at 10.3 finds it TooSoon and one at 10.6 finds it Qualifies.
constexpr double kResizeQuietSeconds = 0.5;
constexpr const char* kSizeUpdateKey = "size.update";

// The key a rendered master carries its content size under.
const char immutableMasterResizeAssociationKey = 0;

// Sets a flag for a scope; cleared however the scope ends.
struct ScopedFlag {
  explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = false; }
  bool& flag_;
};

// Takes either document data or a document; any other argument gives null.
std::shared_ptr<sketch::MSDocumentData> documentDataOf(const rt::Value& argument) {
  if (auto data = argument.as<sketch::MSDocumentData>()) return data;
  if (auto document = argument.as<sketch::MSDocument>()) return document->documentData();
  return nullptr;
}

// Only the data with that very id: an unknown id must not reach whatever
// document happens to be current.
std::shared_ptr<sketch::MSDocumentData> knownDocumentData(const std::string& objectID) {
  auto data = TPHostAccess::documentDataWithID(objectID);
  return data && data->objectID() == objectID ? data : nullptr;
}

bool hasEntries(const rt::Value& overrides) { return overrides.size() > 0; }

// Lays out a nested instance inside a master being rendered: renders it
// through the same hook one level deeper and takes its content size.
struct NestedVisit {
  // A reference to the hook's own argument, so the visit must not outlive the
  // tp_renderMasterForInstance call that made it.
  const rt::Value& documentArgument;
  std::shared_ptr<sketch::MSDocumentData> data;  // found on first need
  // Set after the first look-up even when it found nothing, so a failed look-up is not repeated
  // for every layer.
  bool lookedUp = false;
  // Set once any nested instance's master sizes to its content, even if that render then fails.
  // The cache decision after the layout reads it.
  bool nestedMasterResizes = false;

  void operator()(const std::shared_ptr<MSLayer>& layer) {
    auto nested = std::dynamic_pointer_cast<MSSymbolInstance>(layer);
    if (!nested || !tp_isSymbolInstance(layer)) return;
    if (!lookedUp) {
      data = documentDataOf(documentArgument);
      lookedUp = true;
    }
    auto master = data ? data->symbolWithID(nested->symbolID()) : nullptr;
    if (!master || !tp_symbolMasterResizes(master)) return;
    nestedMasterResizes = true;
    // The result carries a content size only when the deeper render found its own master resizing.
    auto rendered = master->immutableModelObject()
                        ->modifiedMasterByApplyingInstance(rt::Value(nested->immutableModelObject()), documentArgument)
                        .as<MSImmutableSymbolMaster>();
    auto size = rendered ? tp_renderedContentSize(*rendered) : std::nullopt;
    // No size, a width of zero or less, or an unchanged frame leaves the nested instance as it is.
    if (size && size->width > 0 && nested->frame().size() != *size) resizeNestedLayer(nested, *size);
  }
};

void visitNestedInstances(const std::shared_ptr<MSSymbolMaster>& copy, bool resizes, NestedVisit& visit) {
  auto each = [&visit](const std::shared_ptr<MSLayer>& layer) { visit(layer); };
  // A resizing copy is walked whole when it has padding, and otherwise only inside its first
  // layer. Any other copy gets the depth-limited walk: instances with constraint rules are
  // visited, groups with rules are walked whole, and instances sitting directly in a stack are
  // visited too.
  if (resizes) {
    if (tp_padding(copy))
      tp_enumerateSublayersRecursively(copy, each);
    else if (!copy->layers().empty())
      tp_enumerateSublayersRecursively(copy->layers().front(), each);
    return;
  }
  tp_enumerateSublayersRecursiveLevel(copy, 2, [&](const std::shared_ptr<MSLayer>& layer) {
    if (tpConstraintRulesIfExist(layer)) {
      if (tp_isSymbolInstance(layer)) visit(layer);
      if (tp_isGroup(layer)) tp_enumerateSublayersRecursively(layer, each);
    } else if (tp_isSymbolInstance(layer) && tp_isStackGroup(layer->parentGroup())) {
      visit(layer);
    }
  });
}

// An instance qualifies for a write-back when it is the one asked for, its
// size differs, its overrides are the same and it was not resized lately.
enum class Fit { Qualifies, TooSoon, No };

Fit fitsUpdate(const MSSymbolInstance& instance, const std::string& instanceID, gfx::Size size,
               const rt::Value& overrides, double now, const std::shared_ptr<MSLayer>& layer) {
  // A different ID, an unchanged size or different overrides gives No. Only after these checks
  // does the quiet period decide between Qualifies and TooSoon.
  if (instance.objectID() != instanceID || instance.frame().size() == size || !(instance.overrides() == overrides))
    return Fit::No;
  double stamp = tp_getProperty(layer, kSizeUpdateKey).doubleValue();
  return now - stamp > kResizeQuietSeconds ? Fit::Qualifies : Fit::TooSoon;
}

void resizeAndStamp(const std::shared_ptr<MSSymbolInstance>& instance, gfx::Size size, double now) {
  // The size is set and the layout run before the stamp, which starts the next quiet period.
  instance->setSize(size);
  tp_applyModelConstraints(instance);
  tp_setProperty(instance, kSizeUpdateKey, now);
}

}  // namespace

// Nullopt when the rendered master carries no size, as for one whose master does not resize.
std::optional<gfx::Size> tp_renderedContentSize(const MSImmutableSymbolMaster& master) {
  auto size = master.associated<std::optional<gfx::Size>>(&immutableMasterResizeAssociationKey);
  return size;
}

// ---- the rendering hooks ----

void tp_renderMasterForInstance(rt::HookInfo& info) {
  // The host's method runs first, and its result stands unless the protected block reaches its
  // end. A failure leaves the host's master as the answer.
  info.originalInvocation->invoke();
  tpProtect("-[MSImmutableSymbolMaster(Zelto) tp_modifiedMasterByApplyingInstance:inDocument:]", [&] {
    auto hostResult = info.originalInvocation->returnValue().as<MSImmutableSymbolMaster>();
    if (!hostResult) return;
    const rt::Value& instanceArgument = info.arguments.size() > 0 ? info.arguments[0] : rt::nullValue();
    const rt::Value& documentArgument = info.arguments.size() > 1 ? info.arguments[1] : rt::nullValue();
    auto instance = instanceArgument.as<MSSymbolInstance>();
    rt::Value overrides = instance ? instance->overrides() : rt::Value();

    SymbolRenderScope scope(overrides);
    auto data = documentDataOf(documentArgument);
    // Kept as an ID because the write-back runs later on the main thread and looks the data up
    // again through knownDocumentData.
    std::string documentDataID = data ? data->objectID() : std::string();

    // The layout works on a mutable copy, so the host's immutable master is not changed.
    auto copy = hostResult->newMutableCounterpart();
    bool resizes = tp_symbolMasterResizes(copy);
    NestedVisit visit{documentArgument, nullptr};
    // Nested instances are resized before the copy's own layout, so that layout works with their
    // new sizes. With nested rendering off, nestedMasterResizes stays false.
    if (tp_renderingNestedSymbolsAllowed) visitNestedInstances(copy, resizes, visit);

    {
      ScopedFlag constraints(tp_renderingSymbolConstraints);
      tp_applyModelConstraints(copy);
    }

    std::shared_ptr<MSLayer> first = copy->layers().empty() ? nullptr : copy->layers().front();
    // Moves every member by the first layer's offset. With the first layer at (4, 6), all members
    // move 4 left and 6 up, which puts the first one at (0, 0).
    if (resizes && first && first->frame().origin() != gfx::Point{0, 0}) {
      gfx::Point origin = first->frame().origin();
      for (const auto& member : copy->layers()) member->setFrame(member->frame().offsetBy(-origin.x, -origin.y));
    }

    auto result = copy->immutableModelObject();
    if (resizes) {
      gfx::Size content = first ? first->frame().size() : copy->frame().size();
      // Only plain values are captured, no layers. The instance and master are found again by ID
      // when the main thread runs the block.
      if (copy->frame().size() != content && instance) {
        // The document belongs to the main thread; the new size waits for it.
        ns::RunLoop::main().async([instanceID = instance->objectID(), symbolID = hostResult->symbolID(), content,
                                   overrides, documentDataID] {
          updateInstanceWithID(instanceID, symbolID, content, overrides, documentDataID);
        });
      }
      // Attached whether or not the size changed. The NestedVisit of an enclosing render reads it
      // through tp_renderedContentSize.
      result->setAssociatedObject(&immutableMasterResizeAssociationKey, std::optional<gfx::Size>(content));
    }

    // Invalidation happens only on the main thread. With the mouse up, any resizing, here or
    // nested, invalidates. With a button down, only a fixed master with a resizing nested one
    // invalidates, and not while a master is selected.
    if (ns::isMainThread() && instance) {
      bool pressed = appkit::NSEvent::pressedMouseButtons() != 0;
      bool invalidate = pressed ? (!resizes && visit.nestedMasterResizes && !tp_isSymbolMasterSelected)
                                : (resizes || visit.nestedMasterResizes);
      if (invalidate)
        if (auto known = knownDocumentData(documentDataID))
          if (auto symbol = known->symbolWithID(instance->symbolID())) symbol->invalidateModifiedSymbolCache();
    }

    info.originalInvocation->setReturnValue(rt::Value(result));
  });
}

// The same wrapping without nested visits, origin shift or content size: the copy is laid out
// under the overrides of the first argument.
void tp_renderMasterWithOverrides(rt::HookInfo& info) {
  info.originalInvocation->invoke();
  tpProtect("-[MSImmutableSymbolMaster(Zelto) tp_masterWithOverrides:size:allSymbols:]", [&] {
    auto hostResult = info.originalInvocation->returnValue().as<MSImmutableSymbolMaster>();
    if (!hostResult) return;
    SymbolRenderScope scope(info.arguments.empty() ? rt::Value() : info.arguments[0]);
    auto copy = hostResult->newMutableCounterpart();
    tp_applyModelConstraints(copy);
    info.originalInvocation->setReturnValue(rt::Value(copy->immutableModelObject()));
  });
}

void tp_relayoutInstanceResizedToFit(rt::HookInfo& info) {
  info.originalInvocation->invoke();
  tpProtect("-[MSSymbolInstance(Zelto) tp_resizeInstanceToFitSymbol:]", [&] {
    auto instance = std::dynamic_pointer_cast<MSSymbolInstance>(info.instance);
    // An instance with overrides is left alone. Otherwise the walk stops below the page at the
    // nearest ancestor that has padding or is a stack, lays that ancestor out and goes no higher.
    if (!instance || hasEntries(instance->overrides())) return;
    for (std::shared_ptr<MSLayer> ancestor = instance->parentGroup(); ancestor && !tp_isPage(ancestor);
         ancestor = ancestor->parentGroup()) {
      if (tp_padding(ancestor) || tp_isStackGroup(ancestor)) {
        tp_applyModelConstraints(ancestor);
        return;
      }
    }
  });
}

// ---- bridge methods ----

void resizeNestedLayer(const std::shared_ptr<MSLayer>& layer, gfx::Size size) {
  if (!layer) return;
  tpProtect("+[TPSketch resizeNestedLayer:toSize:]", [&] {
    gfx::Size old = layer->frame().size();
    layer->setSize(size);
    auto constraints = tp_constraintsIfExist(layer);
    gfx::Point origin = layer->frame().origin();
    // Growth keeps the pinned edge or the centre where it was.
    auto shift = [&](double delta, const std::shared_ptr<TDModelConstraint>& farEdge, bool hostFixedFar,
                     const std::shared_ptr<TDModelConstraint>& centre) -> double {
      // Only growth shifts the origin. An enabled far-edge constraint moves it back by the whole
      // growth: width 100 to 120 at x 50 gives x 30, and the right edge stays at 150. Without
      // plug-in constraints, the host's fixed edge does the same. A centre constraint moves half,
      // so a growth of 5 gives round(2.5) = 3.
      if (delta <= 0) return 0;
      if (constraints && tpIsEnabled(farEdge)) return delta;
      if (!constraints && hostFixedFar) return delta;
      if (constraints && tpIsEnabled(centre)) return std::round(static_cast<float>(delta * 0.5));
      return 0;
    };
    double dx = shift(size.width - old.width, constraints ? constraints->right : nullptr,
                      layer->hasFixed(MSLayer::FixedRight), constraints ? constraints->centerHorizontally : nullptr);
    double dy = shift(size.height - old.height, constraints ? constraints->bottom : nullptr,
                      layer->hasFixed(MSLayer::FixedBottom), constraints ? constraints->centerVertically : nullptr);
    gfx::Point moved{origin.x - dx, origin.y - dy};
    if (moved != layer->frame().origin()) layer->setOrigin(moved);
  });
}

void updateInstanceWithID(const std::string& instanceID, const std::string& symbolID, gfx::Size size,
                          const rt::Value& overrides, const std::string& documentDataID) {
  tpProtect("-[TPSketch updateInstanceWithID:symbolID:toSize:overrides:documentDataID:]", [&] {
    double now = ns::Clock::now();
    std::vector<std::shared_ptr<MSSymbolInstance>> candidates;
    std::shared_ptr<MSSymbolInstance> updated;

    // The pass stops at the first instance that qualifies. Instances that fail for any reason
    // other than timing become candidates, so one resized within the quiet period is neither
    // resized nor made to follow.
    auto pass = [&](const std::vector<std::shared_ptr<MSLayer>>& layers) {
      for (const auto& layer : layers) {
        auto instance = std::dynamic_pointer_cast<MSSymbolInstance>(layer);
        if (!instance || !tp_isSymbolInstance(layer)) continue;
        Fit fit = fitsUpdate(*instance, instanceID, size, overrides, now, layer);
        if (fit == Fit::Qualifies) {
          resizeAndStamp(instance, size, now);
          updated = instance;
          return;
        }
        if (fit == Fit::No) candidates.push_back(instance);
      }
    };

    auto document = TPHostAccess::currentDocument();
    // The selection is tried first. Without a hit, all instances of the master are tried, found in
    // the document data named by the ID and otherwise in the current document's data.
    if (document) pass(document->selectedLayers());
    if (!updated) {
      auto data = knownDocumentData(documentDataID);
      auto master = data ? data->symbolWithID(symbolID) : nullptr;
      if (!master && document) master = document->documentData()->symbolWithID(symbolID);
      if (master) {
        auto instances = master->allInstances();
        pass(std::vector<std::shared_ptr<MSLayer>>(instances.begin(), instances.end()));
      }
    }
    // If nothing was resized, the candidates are dropped.
    if (!updated) return;

    // Like instances follow the one that was resized, without the pause.
    auto master = updated->symbolMaster();
    for (const auto& candidate : candidates) {
      if (candidate == updated || !master || candidate->symbolMaster() != master) continue;
      // A follower needs the same master and overrides, and as many available overrides as the
      // override value has entries.
      if (!(candidate->overrides() == overrides) || candidate->availableOverrides().size() != overrides.size()) continue;
      resizeAndStamp(candidate, size, now);
    }
  });
}

// Only layers directly on a page are taken, keyed by symbol ID, with a later master replacing an
// earlier one of the same ID. The first page that yields any master ends the search.
std::map<std::string, std::shared_ptr<MSSymbolMaster>> symbolsMasters() {
  return tpProtect("+[TPSketch symbolsMasters]", [] {
    std::map<std::string, std::shared_ptr<MSSymbolMaster>> out;
    auto document = TPHostAccess::currentDocument();
    if (!document) return out;
    for (const auto& page : document->pages()) {
      for (const auto& layer : page->layers())
        if (auto master = std::dynamic_pointer_cast<MSSymbolMaster>(layer)) out[master->symbolID()] = master;
      if (!out.empty()) break;
    }
    return out;
  });
}

}  // namespace zelto

// Symbol detach and creation keeping the plug-in's data, and the detach
// commands of the plug-in menu.
#include "plugin/layout/symbol_detach.h"

#include "platform/sketch/document.h"
#include "platform/sketch/symbol.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_tree.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/view_constraints.h"

namespace zelto {
namespace {

using sketch::MSLayer;
using sketch::MSLayerGroup;
using sketch::MSSymbolInstance;
using sketch::MSSymbolMaster;

// The label under which each protected step of the detach hook reports a failure.
constexpr const char* kDetachMethod = "-[MSSymbolInstance(Zelto) tp_detachByReplacingWithGroup]";
constexpr const char* kCreateMethod = "-[MSCreateSymbolNamingSheet(Zelto) tp_confirm:]";

// Sets tp_isDetachingOrCreatingSymbol for a scope; cleared however it ends.
struct DetachingOrCreating {
  // The destructor writes false, not the value found on entry, so the end of an inner scope lowers
  // the flag for an enclosing one too.
  DetachingOrCreating() { tp_isDetachingOrCreatingSymbol = true; }
  ~DetachingOrCreating() { tp_isDetachingOrCreatingSymbol = false; }
};

// Made on first use and shared by setManualSymbolDetach and detachSelection. Until the export
// registers one, its members are empty.
ManualSymbolDetach& manualDetach() {
  static ManualSymbolDetach detach;
  return detach;
}

// Groups up from the layer's parent, below the artboard, fitted to their
// layers so a detached group that changed size does not leave them stale.
void fitAncestors(const std::shared_ptr<MSLayer>& layer) {
  // Walks outward from the innermost group and stops at the first parent that is missing, is not a
  // group, or is an artboard. Each group is fitted after the one inside it has its new frame.
  for (std::shared_ptr<MSLayer> p = layer->parentGroup(); p && tp_isGroup(p) && !tp_isArtboard(p); p = p->parentGroup())
    tpGroupResizeToFitChildren(p);
}

// Two writes, x first and then y, with the rect read again between them. The second write starts
// from whatever the host made of the first, not from the old rect.
void setAbsoluteOrigin(const std::shared_ptr<MSLayer>& layer, gfx::Point origin) {
  gfx::Rect rect = layer->absoluteRect();
  layer->setAbsoluteRect({origin.x, rect.y, rect.width, rect.height});
  rect = layer->absoluteRect();
  layer->setAbsoluteRect({rect.x, origin.y, rect.width, rect.height});
}

// The master the host made from the selection: the selected master, or the
// master of the selected instance that replaced the layers.
std::shared_ptr<MSSymbolMaster> createdMaster(const std::vector<std::shared_ptr<MSLayer>>& selection) {
  // Only the first selected layer counts. An empty selection, or a first layer of any other kind,
  // gives null.
  if (selection.empty()) return nullptr;
  if (auto master = std::dynamic_pointer_cast<MSSymbolMaster>(selection.front())) return master;
  if (auto instance = std::dynamic_pointer_cast<MSSymbolInstance>(selection.front())) return instance->symbolMaster();
  return nullptr;
}

// The outer tpProtect covers the event, the setup and the restore; the inner one covers the loop.
// A layer that raises ends the loop there, and Restore's destructor still runs as the outer lambda
// returns, early return included.
void detachSelection(const char* method, const char* event, bool recursive) {
  tpProtect(method, [&] {
    TPLogging::shared()->logMixpanelEvent(event);
    const ManualSymbolDetach& detach = manualDetach();
    if (!detach.detach) return;
    if (detach.startCollecting) detach.startCollecting();
    // However the loop ends, the generated backgrounds go again.
    struct Restore {
      const char* method;
      const ManualSymbolDetach& detach;
      ~Restore() {
        // Its own tpProtect keeps a failing restore from leaving the destructor.
        if (detach.restoreCollected) tpProtect(method, [this] { detach.restoreCollected(); });
      }
    } restore{method, detach};
    auto document = TPHostAccess::currentDocument();
    if (!document) return;
    tpProtect(method, [&] {
      for (const auto& layer : document->selectedLayers()) detach.detach(layer, recursive, true);
    });
  });
}

}  // namespace

// ---- text widths and caches ----

void tp_storeTextAutoWidthRecursive(const std::shared_ptr<MSLayer>& layer) {
  tp_enumerateSublayersRecursively(layer, [](const std::shared_ptr<MSLayer>& sublayer) {
    tp_storeTextAutoWidth(sublayer);
  });
}

void tp_restoreTextAutoWidthRecursive(const std::shared_ptr<MSLayer>& layer) {
  tp_enumerateSublayersRecursively(layer, [](const std::shared_ptr<MSLayer>& sublayer) {
    auto text = std::dynamic_pointer_cast<sketch::MSTextLayer>(sublayer);
    // Text whose isAutoWidth model property was never stored is skipped, so a layer the store pass
    // never recorded keeps its behaviour.
    if (!text || !tp_isTextLayer(sublayer) || TPHostAccess::getZeltoModelProperty("isAutoWidth", sublayer).isNull())
      return;
    // Only auto width is given back; a fixed text keeps whatever it has now.
    if (tp_isAutoWidth(sublayer) && text->textBehaviour() != static_cast<int>(sketch::TextBehaviour::AutoWidth))
      text->setTextBehaviour(static_cast<int>(sketch::TextBehaviour::AutoWidth));
  });
}

void tp_clearCacheOfNestedRezisingSymbols(const std::shared_ptr<MSLayer>& layer, int depth) {
  // Depth counts sublayer levels. With 3 on a master, its sublayers are examined at 3, theirs at 2
  // and theirs at 1, and the call at 0 returns at once.
  if (depth < 1 || !layer) return;
  auto sublayers = tp_layers(layer);
  if (!sublayers) return;
  for (const auto& sublayer : *sublayers) {
    // An instance's own layers are its master's: the walk goes on there.
    std::shared_ptr<MSLayer> next = sublayer;
    if (auto instance = std::dynamic_pointer_cast<MSSymbolInstance>(sublayer);
        instance && tp_isSymbolInstance(sublayer)) {
      auto master = instance->symbolMaster();
      // Only content-sized masters lose their cached renders, but the walk goes on inside any
      // master. A null master ends that branch at the next call.
      if (master && tp_symbolMasterResizes(master)) master->invalidateModifiedSymbolCache();
      next = master;
    }
    tp_clearCacheOfNestedRezisingSymbols(next, depth - 1);
  }
}

// ---- hooks ----

const char* tp_symbolDetachSelector() {
  const rt::Class* cls = rt::NSClassFromString("MSSymbolInstance");
  // The first selector the instances answer wins. If the class is not found, or neither selector
  // is answered, the three-argument selector is returned unchecked.
  for (const char* selector : {"detachByReplacingWithGroup", "detachByReplacingWithGroupRecursively:"})
    if (cls && cls->instancesRespondToSelector(selector)) return selector;
  return "detachByReplacingWithGroupRecursively:withDocument:visitedSymbols:";
}

void tp_detachKeepingLayout(rt::HookInfo& info) {
  auto instance = std::dynamic_pointer_cast<MSSymbolInstance>(info.instance);
  gfx::Point origin;
  std::shared_ptr<TDModelViewConstraints> constraints;
  std::shared_ptr<MSSymbolMaster> master;
  std::shared_ptr<MSLayerGroup> group;
  bool masterResizes = false;
  {
    DetachingOrCreating detaching;
    tpProtect(kDetachMethod, [&] {
      if (!instance) return;
      // Read before the host's detach replaces the instance with its group.
      origin = instance->absoluteRect().origin();
      constraints = tp_constraintsIfExist(instance);
      master = instance->symbolMaster();
    });
    tpProtect(kDetachMethod, [&] {
      if (!master) return;
      masterResizes = tp_symbolMasterResizes(master);
      tp_storeTextAutoWidthRecursive(master);
      if (!tp_isDetachingForThirdParty) tp_clearCacheOfNestedRezisingSymbols(master, 3);
    });
    tpProtect(kDetachMethod, [&] {
      info.originalInvocation->invoke();
      group = info.originalInvocation->returnValue().as<MSLayerGroup>();
    });
    if (!group) return;
    tpProtect(kDetachMethod, [&] {
      // Only a master whose single layer is a group hands its properties and view type on to the
      // new group. With no properties stored, neither is copied.
      if (!master || master->layers().size() != 1) return;
      const auto& member = master->layers().front();
      if (!tp_isGroup(member)) return;
      rt::Value properties = TPHostAccess::valueForKey(kModelPropertiesKey, member);
      if (properties.isNull()) return;
      TPHostAccess::setValue(properties, kModelPropertiesKey, group);
      setTp_viewType(group, tp_viewType(member));
    });
    tpProtect(kDetachMethod, [&] {
      tp_restoreTextAutoWidthRecursive(group);
      setTp_constraints(group, constraints);
    });
  }
  // The layout runs with the flag down: the engine skips its work while it is up.
  tpProtect(kDetachMethod, [&] {
    tp_enumerateSublayersRecursiveLevel(group, 3, [](const std::shared_ptr<MSLayer>& layer) {
      // Stacks and padded layers are laid out again. A nested instance that has overrides and a
      // content-sized master goes back to its master's size.
      if (tp_isStackGroup(layer) || tp_padding(layer)) {
        tp_applyModelConstraints(layer);
      } else if (auto nested = std::dynamic_pointer_cast<MSSymbolInstance>(layer);
                 nested && tp_isSymbolInstance(layer) && !nested->overrides().isNull()) {
        if (auto nestedMaster = nested->symbolMaster(); nestedMaster && tp_symbolMasterResizes(nestedMaster))
          nested->resetSizeToMaster();
      }
    });
  });
  tpProtect(kDetachMethod, [&] {
    // For a resizing master, the group is put at the instance's old origin and its ancestors are
    // fitted, both before the layout and again after it. What the constraints produce then ends at
    // that origin, with the ancestors fitting its final frame.
    if (!masterResizes) {
      tp_applyModelConstraints(group, constraints);
      return;
    }
    setAbsoluteOrigin(group, origin);
    fitAncestors(group);
    tp_applyModelConstraints(group, constraints);
    setAbsoluteOrigin(group, origin);
    fitAncestors(group);
  });
}

void tp_confirmSymbolCreation(rt::HookInfo& info) {
  std::vector<rt::Value> recorded;
  tpProtect(kCreateMethod, [&] {
    auto document = TPHostAccess::currentDocument();
    if (!document) return;
    for (const auto& layer : document->selectedLayers()) {
      rt::Value properties = TPHostAccess::valueForKey(kModelPropertiesKey, layer);
      // An empty dictionary stands for a layer with no properties, so the list keeps one entry per
      // selected layer, in selection order.
      recorded.push_back(properties.isNull() ? rt::Value(rt::Value::Dictionary{}) : properties);
    }
  });
  {
    // Only the host's method runs with the flag up. It is unprotected, so a raise leaves the hook
    // after the destructor lowers the flag.
    DetachingOrCreating creating;
    info.originalInvocation->invoke();
  }
  tpProtect(kCreateMethod, [&] {
    // The selection is read again, because it now holds the new master or the instance that
    // replaced the layers.
    auto document = TPHostAccess::currentDocument();
    auto master = document ? createdMaster(document->selectedLayers()) : nullptr;
    // Entry i goes to the master's layer i, and only when the two counts match; otherwise no layer
    // gets anything.
    if (!master || recorded.empty() || master->layers().size() != recorded.size()) return;
    for (std::size_t i = 0; i < recorded.size(); ++i)
      TPHostAccess::setValue(recorded[i], kModelPropertiesKey, master->layers()[i]);
  });
}

void tp_noteTextBehaviour(rt::HookInfo& info) {
  auto layer = std::dynamic_pointer_cast<MSLayer>(info.instance);
  if (layer && layer->isKindOfClass("MSTextLayer")) tp_storeTextAutoWidth(layer);
}

// ---- commands ----

void setManualSymbolDetach(ManualSymbolDetach detach) { manualDetach() = std::move(detach); }

void detachSymbolPreservingOverridesNonRecursive() {
  detachSelection("+[TPSketch detachSymbolPreservingOverridesNonRecursive]",
                  "Pressed 'detachSymbolPreservingOverridesNonRecursive' in Sketch top menu", false);
}

void detachSymbolPreservingOverridesRecursive() {
  detachSelection("+[TPSketch detachSymbolPreservingOverridesRecursive]",
                  "Pressed 'detachSymbolPreservingOverridesRecursive' in Sketch top menu", true);
}

}  // namespace zelto

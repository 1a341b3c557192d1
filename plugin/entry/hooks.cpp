// The host hooks and the event pump: host events become listener calls.
#include <functional>

#include "platform/foundation/run_loop.h"
#include "platform/sketch/document.h"
#include "plugin/cloud/plugin_updater.h"
#include "plugin/entry/layer_list_icons.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/flags.h"
#include "plugin/layout/symbol_detach.h"
#include "plugin/layout/symbol_rendering.h"
#include "plugin/panel/panel_controller.h"

namespace zelto {
namespace {

// The label passed to tpProtect for every hook effect and every block a hook defers.
constexpr const char* kHookBlock = "-[TPSketch injectIntoMSDocument]_block_invoke";

// YES while a merged selection delivery is queued.
bool gSelectionMergePending = false;
// YES while currentDocumentUpdated is being delivered.
bool gPreventRecurse = false;

using ListenerCall = std::function<void(SketchNotificationsListener&)>;

// Walks a snapshot, so listeners added or removed by a call do not disturb
// the pass. An exception ends the pass (the hook block's protection logs it).
void forEachListener(const ListenerCall& call) {
  auto sketch = TPSketch::shared();
  if (!sketch) return;
  for (const auto& listener : sketch->listeners().allObjects()) call(*listener);
}

// Null when the object is not an MSDocument, has no current page, or the page has no current
// artboard.
std::shared_ptr<sketch::MSArtboardGroup> currentArtboardOf(const rt::ObjectPtr& document) {
  auto doc = std::dynamic_pointer_cast<sketch::MSDocument>(document);
  auto page = doc ? doc->currentPage() : nullptr;
  return page ? page->currentArtboard() : nullptr;
}

// Events of another document, or of a page whose current artboard is not
// the current page's, are dropped early: these hooks fire many times a second.
bool isSameArtboard(const rt::ObjectPtr& hookedDocument) {
  // Two null artboards compare equal, so a document with no current artboard passes when TPSketch
  // has none either.
  return currentArtboardOf(hookedDocument) == TPSketch::currentArtboard();
}

void documentPump() {
  // The undo group is begun before the checks, so even ignored or re-entrant updates open one.
  TPSketch::undoGroupBegin();
  if (tp_ignoreUpdates || gPreventRecurse) return;
  // A listener whose work changes layers fires these hooks again; the flag turns those nested
  // calls away, and Clear lowers it when the pass ends, also when a listener throws.
  gPreventRecurse = true;
  struct Clear {
    ~Clear() { gPreventRecurse = false; }
  } clear;
  forEachListener([](SketchNotificationsListener& l) { l.currentDocumentUpdated(); });
}

void deliverSelection() {
  // Cleared before delivery, so a selection change made by a listener queues a fresh delivery
  // instead of being lost; each listener runs under its own tpProtect, so one failing listener
  // does not stop the rest.
  gSelectionMergePending = false;
  forEachListener([](SketchNotificationsListener& l) {
    tpProtect("-[TPSketch injectIntoMSDocument]_block_invoke_2", [&l] { l.currentSelectionUpdated(); });
  });
}

void selectionPump() {
  // Hooks that fire together collapse into one delivery: layerSelectionMightHaveChanged then
  // layerSelectionDidChange in one turn queue a single async call, and the second returns here
  // before beginning another undo group.
  if (gSelectionMergePending) return;
  gSelectionMergePending = true;
  ns::RunLoop::main().async(deliverSelection);
  TPSketch::undoGroupBegin();
}

bool hasCurrentDocument() { return sketch::DocumentController::shared().currentDocument() != nullptr; }

void windowBecameKey() {
  // The cached document is cleared first, so the checks below see the newly key window's document.
  TPSketch::clearCachedCurrentDocument();
  TPPluginUpdater::checkForUpdate();
  TPLogging::shared()->logMixpanelEvent("Window switch while plugin installed", {}, true);
  if (hasCurrentDocument() && !TPPanelController::currentWindowHasPanel()) {
    TPPanelController::showPanelForCurrentWindow();
    TPLogging::shared()->logMixpanelEvent("Presenting panel in a new window");
  } else if (!hasCurrentDocument()) {
    // With no document yet, the panel check is tried once more after a second.
    ns::RunLoop::main().after(1, [] {
      tpProtect(kHookBlock, [] {
        if (hasCurrentDocument() && !TPPanelController::currentWindowHasPanel())
          TPPanelController::showPanelForCurrentWindow();
      });
    });
  }
  // Listeners hear of the artboard change on a later pass of the main loop, after this hook has
  // returned.
  ns::RunLoop::main().async([] {
    tpProtect(kHookBlock, [] {
      forEachListener([](SketchNotificationsListener& l) { l.currentArtboardDidChange(); });
      TPSketch::updateNestedToggle();
    });
  });
}

void artboardInsertionTool() {
  auto panel = TPPanelController::panelForCurrentWindow();
  if (!panel) return;
  // Remembers whether the panel should come back: true when it is showing or was already set to
  // return; the flag is written after hiding, from the value taken before.
  bool showAgain = panel->isViewVisible() || panel->showOnLocationChange();
  TPPanelController::hidePanelForCurrentWindow();
  panel->setShowOnLocationChange(showAgain);
}

// A host class and method by name, whether the effect runs after the method or instead of it, and
// the effect itself.
struct HookRow {
  const char* className;
  const char* selector;
  rt::HookPosition position;
  std::function<void(rt::HookInfo&)> effect;
};

// The order of the rows is the order of installation.
std::vector<HookRow> hookTable() {
  using P = rt::HookPosition;
  // Wraps a pump so it runs only for the hooked document's current artboard.
  auto ifSameArtboard = [](void (*pump)()) {
    return [pump](rt::HookInfo& info) {
      if (isSameArtboard(info.instance)) pump();
    };
  };
  auto always = [](void (*pump)()) { return [pump](rt::HookInfo&) { pump(); }; };
  return {
      {"MSDocument", "windowDidBecomeKey:", P::After, always(windowBecameKey)},
      {"MSPage", "setCurrentArtboard:", P::After,
       [](rt::HookInfo& info) {
         TPSketch::undoGroupBegin();
         // A nil or non-object argument means the page no longer has a current artboard, so
         // listeners hear currentArtboardUnselected.
         bool present = !info.arguments.empty() && info.arguments[0].isObject();
         forEachListener([present](SketchNotificationsListener& l) {
           present ? l.currentArtboardDidChange() : l.currentArtboardUnselected();
         });
       }},
      {"MSExportStackView", "layout", P::After,
       [](rt::HookInfo&) {
         forEachListener([](SketchNotificationsListener& l) {
           // exportFrameUpdated is optional, so only listeners that answer it are called.
           if (l.respondsToSelector("exportFrameUpdated")) l.exportFrameUpdated();
         });
       }},
      {"MSDocumentData", "changeSelectionTo:", P::After,
       [](rt::HookInfo& info) {
         TPSketch::undoGroupBegin();
         // Only a non-empty array counts; an emptied selection notifies nobody.
         if (!info.arguments.empty() && info.arguments[0].isArray() && info.arguments[0].size() > 0)
           forEachListener([](SketchNotificationsListener& l) { l.currentArtboardDidChange(); });
       }},
      {"MSDocument", "layerPositionPossiblyChanged", P::After, ifSameArtboard(documentPump)},
      {"MSDocument", "undoAction:", P::After, ifSameArtboard(documentPump)},
      {"MSDocument", "layerSelectionMightHaveChanged", P::After, ifSameArtboard(selectionPump)},
      {"MSDocument", "layerSelectionDidChange", P::After, ifSameArtboard(selectionPump)},
      {"MSLayer", "layerDidResizeFromInspector", P::After, always(selectionPump)},
      {"MSLayer", "layerDidResizeFromInspector:", P::After, always(selectionPump)},
      {"MSTogglePresentationModeAction", "hideUIForPresentationMode", P::After,
       always([] { TPPanelController::hidePanelForCurrentWindow(); })},
      {"MSTogglePresentationModeAction", "leavePresentationMode", P::After,
       always([] { TPPanelController::showPanelForCurrentWindow(); })},
      {"MSInsertArtboardEventHandler", "updateInspector", P::After, always(artboardInsertionTool)},
      {"MSDocument", "toggleInspectorVisibility:", P::After,
       always([] {
         auto document = TPSketch::currentDocument();
         // The panel follows the inspector: shown when it became visible, hidden otherwise, also
         // when there is no current document.
         if (document && document->isInspectorVisible())
           TPPanelController::showPanelForCurrentWindow();
         else
           TPPanelController::hidePanelForCurrentWindow();
       })},
      {"MSLayer", "setIsVisible:", P::After,
       [](rt::HookInfo& info) {
         TPSketch::undoGroupBegin();
         // As in documentPump, the undo group is begun before tp_ignoreUpdates is checked.
         if (tp_ignoreUpdates) return;
         forEachListener([&](SketchNotificationsListener& l) { l.layerVisabillityUpdated(info.instance); });
       }},
      {"MSTextLayer", "finishEditing", P::After, always(documentPump)},
      {"MSImmutableSymbolMaster", "modifiedMasterByApplyingInstance:inDocument:", P::Instead,
       tp_renderMasterForInstance},
      {"MSSymbolInstance", "resizeInstanceToFitSymbol:", P::Instead, tp_relayoutInstanceResizedToFit},
      {"MSImmutableSymbolMaster", "masterWithOverrides:size:allSymbols:", P::Instead, tp_renderMasterWithOverrides},
      {"MSSymbolInstance", tp_symbolDetachSelector(), P::Instead, tp_detachKeepingLayout},
      // The sheet's confirmation is the call that turns the selection into
      // a symbol, so it both marks the creation and keeps the layers' data.
      {"MSCreateSymbolNamingSheet", "confirm:", P::Instead, tp_confirmSymbolCreation},
      {"BCTableRowView", "viewAtColumn:", P::Instead, layerListRowViewAtColumn},
      {"BCTableCellView", "isNodeLocked", P::After, layerListCellIsNodeLocked},
      {"MSTextLayer", "setTextBehaviour:", P::After, tp_noteTextBehaviour},
  };
}

void observeWindowClose() {
  // Only the window of the document current at injection is observed.
  auto document = sketch::DocumentController::shared().currentDocument();
  if (!document) return;
  ns::NotificationCenter::defaultCenter().addObserver("NSWindowWillCloseNotification", document->window(),
                                                      [](const ns::Notification&) {
                                                        tpProtect(kHookBlock, [] {
                                                          TPSketch::undoGroupBegin();
                                                          forEachListener([](SketchNotificationsListener& l) {
                                                            l.currentArtboardUnselected();
                                                          });
                                                        });
                                                      });
}

}  // namespace

void TPSketch::injectIntoMSDocument() {
  // Two separate protected steps, so a failure while observing the window does not keep the hooks
  // from being installed.
  tpProtect("-[TPSketch injectIntoMSDocument]", observeWindowClose);
  tpProtect("-[TPSketch injectIntoMSDocument]", [] {
    for (auto& row : hookTable()) {
      const rt::Class* cls = rt::NSClassFromString(row.className);
      // A host without this class or method simply loses that one hook.
      if (!cls || !cls->instancesRespondToSelector(row.selector)) continue;
      cls->hookSelector(
          row.selector, row.position, [effect = std::move(row.effect)](rt::HookInfo& info) {
            // Each effect runs under tpProtect, so a throw inside it is handled there instead of
            // passing into the host's method.
            tpProtect(kHookBlock, [&] { effect(info); });
          });
    }
  });
}

namespace {

void resetPumpState() {
  // Lets each test start with no merge queued and no pass in progress.
  gSelectionMergePending = false;
  gPreventRecurse = false;
}

// Registered during static initialization; the bool itself is never read.
[[maybe_unused]] const bool kResetPumpState = registerTestReset(&resetPumpState);

}  // namespace

}  // namespace zelto

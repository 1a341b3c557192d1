/*
 * Makes a copy of a document with symbols detached and Zelto layout baked into plain layers, for
 * other exporters. run duplicates the current document through the host and continues in
 * runAfterDuplicate, ending with an alert. runWithPath works on a copy of a file it opens.
 * prepareForExportWithInputDocument duplicates, saves to outputPath and reports to a completion.
 * Each route ends in detachAllSymbols, which handles every chosen top layer in a fixed order:
 * detach, fit text containers, apply stacks and padding, remove the stacks, then clear the Zelto
 * properties.
 */
#include "plugin/export/prepare_third_party.h"

#include <algorithm>

#include "platform/appkit/alert.h"
#include "platform/sketch/export_host.h"
#include "plugin/export/export_detach.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_tree.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/layout/view_type.h"

namespace zelto {

RT_DEFINE_CLASS(TPPrepareForThirdPartyExport, appkit::NSView)

namespace {

using sketch::MSLayer;

// Blocks until the user dismisses the alert.
void showAlert(const std::string& message, const std::string& informative) {
  auto alert = std::make_shared<appkit::NSAlert>();
  alert->setMessageText(message);
  alert->setInformativeText(informative);
  alert->runModal();
}

}  // namespace

void TPPrepareForThirdPartyExport::prepareForThirdPartyExport() {
  // The object outlives this call only through the callback that run registers.
  std::make_shared<TPPrepareForThirdPartyExport>()->run();
}

void TPPrepareForThirdPartyExport::detachAllSymbols(const std::shared_ptr<sketch::MSDocument>& document, bool mask,
                                                    const std::optional<std::vector<std::string>>& artboardIDs) {
  // Lowered and cleared however the preparation ends.
  struct Scope {
    explicit Scope(const std::shared_ptr<sketch::MSDocument>& document) {
      tp_isDetachingForThirdParty = true;
      TPHostAccess::setDocumentForSymbolDetach(document);
    }
    ~Scope() {
      TPHostAccess::setDocumentForSymbolDetach(nullptr);
      tp_isDetachingForThirdParty = false;
    }
  } scope(document);
  tpProtect("+[TPPrepareForThirdPartyExport detachAllSymbols:mask:artboardIDs:]", [&] {
    auto page = document->currentPage();
    if (!page) return;
    auto layers = page->layers();
    for (const auto& top : layers) {
      // With artboardIDs set, only top layers whose objectID is listed are processed; nullopt
      // means all of them.
      if (artboardIDs && std::find(artboardIDs->begin(), artboardIDs->end(), top->objectID()) == artboardIDs->end())
        continue;
      // Stacks and padding are applied while the stack settings and properties they read still
      // exist, and only afterwards are those removed.
      auto standing = tp_detachForThirdPartiesAndForceSymbolBg(top, mask);
      tp_adjustTextContainerFramesRecursive(standing);
      tp_applyStacksAndPaddingRecursive(standing);
      tp_removeAllStacksRecursive(standing);
      tp_removeZeltoPropertiesRecursive(standing);
    }
    // The page's own model properties are cleared as well.
    TPHostAccess::setValue(rt::Value(), kModelPropertiesKey, page);
  });
}

void TPPrepareForThirdPartyExport::prepareForExportWithInputDocument(
    const std::shared_ptr<sketch::MSDocument>& input, const std::string& outputPath,
    const std::optional<std::vector<std::string>>& artboardIDs, bool closeDoc, bool saveAs, Completion completion) {
  constexpr const char* method =
      "+[TPPrepareForThirdPartyExport prepareForExportWithInputDocument:outputPath:artboardIDs:closeDoc:saveAs:"
      "completionBlock:]";
  try {
    TPHostAccess::undoGroupBegin();
    ns::Error error;
    // All work is done on the duplicate, so the input document is never changed.
    auto copy = sketch::duplicateAndReturnError(input, &error);
    if (!copy) {
      // If duplication fails, completion gets no document and the duplication error, and nothing
      // is saved.
      if (completion) completion(nullptr, error);
      return;
    }
    detachAllSymbols(copy, true, artboardIDs);
    // saveAs chooses a SaveAs operation; otherwise SaveTo is used.
    sketch::saveToURL(copy, outputPath, saveAs ? sketch::SaveOperation::SaveAs : sketch::SaveOperation::SaveTo,
                      [copy, closeDoc, completion](const std::optional<ns::Error>& saveError) {
                        // Closed only now: closing first would lose the save.
                        if (closeDoc) sketch::close(copy);
                        if (completion) completion(copy, saveError);
                      });
  } catch (...) {
    std::string description = rt::describeCurrentException();
    std::string reason;
    try {
      // Rethrown only to read what() when the exception is a std::exception; otherwise the reason
      // stays "Unknown error".
      throw;
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
    }
    TPRaven::captureException(description, method, SourceLine::current());
    tpLogException(method, description);
    if (completion)
      completion(nullptr, ns::Error::withDescription(kPrepareErrorDomain, -5, reason.empty() ? "Unknown error" : reason));
  }
}

void TPPrepareForThirdPartyExport::prepareForExportWithInputDocument(const std::shared_ptr<sketch::MSDocument>& input,
                                                                     const std::string& outputPath,
                                                                     Completion completion) {
  // Defaults: every artboard, the copy closed after saving, and a SaveTo operation.
  prepareForExportWithInputDocument(input, outputPath, std::nullopt, true, false, std::move(completion));
}

void TPPrepareForThirdPartyExport::run() {
  tpProtect("-[TPPrepareForThirdPartyExport run]", [this] {
    TPHostAccess::undoGroupBegin();
    // Remembered so runAfterDuplicate can tell whether the current document actually changed.
    immutableDocument = sketch::DocumentController::shared().currentDocument();
    // The flow keeps itself alive until the host's callback.
    auto self = std::static_pointer_cast<TPPrepareForThirdPartyExport>(shared_from_this());
    sketch::duplicateDocumentWithDelegate(immutableDocument,
                                          [self](const std::shared_ptr<sketch::MSDocument>& duplicate) {
                                            self->runAfterDuplicate(duplicate);
                                          });
  });
}

void TPPrepareForThirdPartyExport::runAfterDuplicate(const std::shared_ptr<sketch::MSDocument>&) {
  tpProtect("-[TPPrepareForThirdPartyExport runAfterDuplicate:]", [this] {
    document = sketch::DocumentController::shared().currentDocument();
    // If the current document is still the original, no duplicate was made, and nothing is
    // detached.
    if (document == immutableDocument) {
      tpLogErrorLine("-[TPPrepareForThirdPartyExport runAfterDuplicate:]", "Failed to get duplicated doc");
      showAlert("Something went wrong :\\", "Failed to duplicate the doc and prepare for export.");
      return;
    }
    detachAllSymbols(document, true, std::nullopt);
    showAlert("Ready for export!",
              "We've duplicated your document and detached all symbols with Zelto layout on current page.\n"
              "It's now export friendly with other plugins \xF0\x9F\x91\xAC");
  });
}

void TPPrepareForThirdPartyExport::runWithPath(const std::string& path) {
  tpProtect("-[TPPrepareForThirdPartyExport runWithPath:]", [&] {
    TPHostAccess::undoGroupBegin();
    auto original = sketch::DocumentController::shared().openDocument(path);
    if (!original) return;
    // A copy without a file of its own: the file at `path` stays as it is.
    auto copy = sketch::duplicateAndReturnError(original, nullptr);
    // The original is closed once the copy exists, so only the copy stays open.
    sketch::close(original);
    if (!copy) return;
    detachAllSymbols(copy, true, std::nullopt);
    ns::Error error;
    // A failed save is only logged; the copy is closed either way.
    if (!copy->save(&error)) tpLogErrorLine("-[TPPrepareForThirdPartyExport runWithPath:]", error.localizedDescription());
    sketch::close(copy);
  });
}

// ---- layer steps ----

void tp_adjustTextContainerFramesRecursive(const std::shared_ptr<MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_adjustTextContainerFramesRecursive]", [&] {
    if (tp_isTextLayer(layer)) tp_updateParentStacksAfterHeightChange(layer);
    if (auto children = tp_layers(layer))
      for (const auto& child : *children) tp_adjustTextContainerFramesRecursive(child);
  });
}

void tp_updateParentStacksAfterHeightChange(const std::shared_ptr<MSLayer>& layer) {
  // Walks up the ancestors, refitting each one. It stops at the first ancestor whose height did
  // not change, since nothing above it can change either.
  for (std::shared_ptr<MSLayer> parent = layer->parentGroup(); parent; parent = parent->parentGroup()) {
    double before = parent->frame().height;
    if (tp_isStackGroup(parent))
      tp_applyModelConstraints(parent);
    else if (tp_isGroup(parent))
      tpGroupResizeToFitChildren(parent);
    if (parent->frame().height == before) break;
  }
}

bool tp_applyStacksAndPaddingRecursive(const std::shared_ptr<MSLayer>& layer) {
  if (!tp_isGroup(layer)) return false;
  bool applied = false;
  if (auto children = tp_layers(layer))
    for (const auto& child : *children) applied = tp_applyStacksAndPaddingRecursive(child) || applied;
  // Returns true if this layer or any group below it had layout applied.
  if (tp_isStackGroup(layer) || tp_padding(layer)) {
    tp_applyModelConstraints(layer);
    return true;
  }
  return applied;
}

void tp_removeAllStacksRecursive(const std::shared_ptr<MSLayer>& layer) {
  // Unsets stacks from the top down, across the whole subtree.
  if (tp_isStackGroup(layer)) tp_unsetAsStackGroup(layer);
  if (auto children = tp_layers(layer))
    for (const auto& child : *children) tp_removeAllStacksRecursive(child);
}

void tp_removeZeltoPropertiesRecursive(const std::shared_ptr<MSLayer>& layer) {
  // Clears both keys on every layer in the subtree.
  TPHostAccess::setValue(rt::Value(), kModelPropertiesKey, layer);
  TPHostAccess::setValue(rt::Value(), kViewTypeKey, layer);
  if (auto children = tp_layers(layer))
    for (const auto& child : *children) tp_removeZeltoPropertiesRecursive(child);
}

}  // namespace zelto

/*
 * Keeps a document's model and the objects around it. MSDocumentData owns the pages, a weak
 * selection and a symbol index; MSDocument pairs one data object with its window, undo manager,
 * inspector state and file path; DocumentController tracks open documents and decides which one is
 * current. Pages point back at their data, and the current-page, selection and symbol lookups
 * check that back pointer, so a page moved or removed elsewhere stops counting. Several methods go
 * through `dispatch` under their selector name, so they can be hooked by that name.
 */
#include "platform/sketch/document.h"

#include <algorithm>

#include "platform/appkit/application.h"
#include "platform/foundation/uuid.h"
#include "platform/sketch/document_file.h"
#include "platform/sketch/hook_points.h"
#include "platform/sketch/layer_inspector.h"
#include "platform/sketch/layer_list.h"
#include "platform/sketch/symbol.h"
#include "platform/sketch/window_views.h"

namespace sketch {

// ---- MSDocumentData ----

RT_DEFINE_CLASS(MSDocumentData, rt::Object, "objectID", "pages", "addPage", "removePage:", "currentPage",
                "setCurrentPage:", "changeSelectionTo:", "selectedLayers", "layerWithID:", "allSymbols",
                "symbolWithID:")

MSDocumentData::MSDocumentData() : objectID_(ns::uuidString()) {}

std::shared_ptr<MSPage> MSDocumentData::addPage(std::string name) {
  auto page = std::make_shared<MSPage>();
  // Unnamed pages are numbered from the current count: with two pages, the new one is "Page 3".
  page->setName(name.empty() ? "Page " + std::to_string(pages_.size() + 1) : std::move(name));
  addPage(page);
  return page;
}

void MSDocumentData::addPage(const std::shared_ptr<MSPage>& page) {
  // Null or already-present pages are ignored; a page from another document is removed there
  // first, so a page belongs to one document at a time.
  if (!page || std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
  if (auto old = page->documentData()) old->removePage(page);
  pages_.push_back(page);
  page->documentData_ = std::static_pointer_cast<MSDocumentData>(shared_from_this());
  // Counts a change only once the data belongs to a document; the first page that make adds comes
  // before that link exists.
  if (auto doc = document()) doc->updateChangeCount();
}

void MSDocumentData::removePage(const std::shared_ptr<MSPage>& page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  pages_.erase(it);
  // Clearing the back pointer is what makes currentPage, selectedLayers and symbolWithID stop
  // treating this page and its layers as part of this document.
  page->documentData_.reset();
  if (auto doc = document()) doc->updateChangeCount();
}

std::shared_ptr<MSPage> MSDocumentData::currentPage() const {
  auto page = currentPage_.lock();
  // Falls back to the first page when the remembered page has been freed or moved to another
  // document, and returns null when there are no pages.
  if (page && page->documentData().get() == this) return page;
  return pages_.empty() ? nullptr : pages_.front();
}

void MSDocumentData::setCurrentPage(const std::shared_ptr<MSPage>& page) {
  // A page not in this document is ignored, and the current page stays as it was.
  if (page && std::find(pages_.begin(), pages_.end(), page) != pages_.end()) currentPage_ = page;
}

void MSDocumentData::changeSelectionTo(const rt::Value& layers) {
  // Accepts an array of layers or a single layer. Non-layer items are skipped, any other value
  // empties the selection, and the layers are kept weakly.
  dispatch("changeSelectionTo:", {layers}, [this, layers] {
    selection_.clear();
    if (layers.isArray()) {
      for (const auto& item : layers.array())
        if (auto layer = item.as<MSLayer>()) selection_.push_back(layer);
    } else if (auto layer = layers.as<MSLayer>()) {
      selection_.push_back(layer);
    }
    return rt::Value();
  });
}

std::vector<std::shared_ptr<MSLayer>> MSDocumentData::selectedLayers() const {
  std::vector<std::shared_ptr<MSLayer>> out;
  // A layer taken out of the document is no longer selected, though an
  // undo step may still hold it.
  for (const auto& weak : selection_)
    if (auto layer = weak.lock()) {
      auto page = layer->parentPage();
      if (page && page->documentData().get() == this) out.push_back(std::move(layer));
    }
  return out;
}

std::shared_ptr<MSLayer> MSDocumentData::layerWithID(const std::string& objectID) const {
  for (const auto& page : pages_) {
    // A page itself can match; pages are searched in order and the first match wins.
    if (page->objectID() == objectID) return page;
    if (auto layer = page->layerWithID(objectID)) return layer;
  }
  return nullptr;
}

std::vector<std::shared_ptr<MSSymbolMaster>> MSDocumentData::allSymbols() const {
  std::vector<std::shared_ptr<MSSymbolMaster>> out;
  for (const auto& page : pages_)
    for (const auto& layer : page->allDescendants())
      if (auto master = std::dynamic_pointer_cast<MSSymbolMaster>(layer)) out.push_back(master);
  return out;
}

std::shared_ptr<MSSymbolMaster> MSDocumentData::symbolWithID(const std::string& symbolID) const {
  // Every instance asks on every read: a walk of the whole document each
  // time made reading a large page quadratic.
  if (auto found = symbolIndex_.find(symbolID); found != symbolIndex_.end())
    if (auto master = found->second.lock(); master && master->symbolID() == symbolID)
      if (auto page = master->parentPage(); page && page->documentData().get() == this) return master;
  symbolIndex_.clear();
  // emplace keeps the first master for each symbolID, so with duplicates the earliest in page
  // order is returned. An ID that no master has rebuilds the index on every call.
  for (const auto& master : allSymbols()) symbolIndex_.emplace(master->symbolID(), master);
  auto found = symbolIndex_.find(symbolID);
  return found == symbolIndex_.end() ? nullptr : found->second.lock();
}

// ---- MSDocument ----

const rt::Class& MSDocument::staticClass() {
  static const rt::Class& cls = []() -> const rt::Class& {
    auto& c = rt::Class::define(
        "MSDocument", &rt::Object::staticClass(),
        {"documentData", "window", "pages", "currentPage", "setCurrentPage:", "selectedLayers", "undoManager",
         "fileURL", "displayName", "isDraft", "isDocumentEdited", "updateChangeCount:", "saveDocument:",
         "isInspectorVisible", "isLayerListVisible", "windowDidBecomeKey:", "layerPositionPossiblyChanged",
         "undoAction:", "layerSelectionMightHaveChanged", "layerSelectionDidChange", "toggleInspectorVisibility:",
         "reloadInspector"});
    // Lets scripts reach the controller's current document through the class name.
    c.addClassMethod("currentDocument", [](const std::vector<rt::Value>&) { return rt::Value(currentDocument()); });
    return c;
  }();
  return cls;
}

std::shared_ptr<MSDocument> MSDocument::make(std::shared_ptr<MSDocumentData> data) {
  auto doc = std::make_shared<MSDocument>();
  if (!data) {
    data = std::make_shared<MSDocumentData>();
    // A new empty document gets one page named "Page 1"; data that is passed in is used as it is.
    data->addPage("Page 1");
  }
  doc->data_ = std::move(data);
  doc->data_->document_ = doc;
  doc->undoManager_ = std::make_shared<UndoManager>();
  std::weak_ptr<MSDocument> weak = doc;
  // The handler holds the document weakly: the document owns the undo manager, so a strong capture
  // would keep both alive for good.
  doc->undoManager_->setChangeHandler([weak] {
    if (auto d = weak.lock()) d->updateChangeCount();
  });
  // No path is set yet, so the window is titled "Untitled"; openDocument retitles it after setting
  // the path.
  doc->window_ = appkit::NSWindow::make({0, 0, 1280, 800}, doc->displayName());
  doc->window_->setDelegate(doc);
  doc->exportStackView_ = installDocumentWindowViews(*doc->window_);
  installLayerInspector(doc);
  MSLayerList::inWindowOf(doc);
  // Resets whatever the setup steps counted, so a new document starts unedited.
  doc->changeCount_ = 0;
  return doc;
}

std::shared_ptr<MSDocument> MSDocument::currentDocument() { return DocumentController::shared().currentDocument(); }

std::string MSDocument::fileURL() const { return path_.empty() ? "" : "file://" + path_; }

std::string MSDocument::displayName() const {
  if (path_.empty()) return "Untitled";
  // For a path without "/", find_last_of returns npos and npos + 1 wraps to 0, so the whole path
  // becomes the name.
  std::string name = path_.substr(path_.find_last_of('/') + 1);
  auto dot = name.find_last_of('.');
  // Only the last extension is removed: "/tmp/Plan.v2.doc" gives "Plan.v2", while ".hidden" stays
  // whole because its only dot comes first.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool MSDocument::saveToPath(const std::string& path, ns::Error* error) {
  // After a failed write, the path, change count and window title stay as they were.
  if (!DocumentFile::write(*data_, path, error)) return false;
  path_ = path;
  changeCount_ = 0;
  window_->setTitle(displayName());
  return true;
}

bool MSDocument::save(ns::Error* error) {
  // A draft has no path to save to, so save fails with an NSCocoaErrorDomain error instead of
  // writing anything.
  if (isDraft()) {
    if (error)
      *error = ns::Error::withDescription("NSCocoaErrorDomain", kFileWriteUnknownError,
                                          "The document “" + displayName() + "” has no file to save to.");
    return false;
  }
  return saveToPath(path_, error);
}

void MSDocument::windowDidBecomeKey(const rt::Value& window) {
  dispatch("windowDidBecomeKey:", {window}, [this] {
    // By default this marks the document as the most recent one, which
    // DocumentController::currentDocument falls back on when no document window is key.
    DocumentController::shared().noteCurrent(*this);
    return rt::Value();
  });
}

// Wraps the window in a value so that the native call goes through the same hookable path.
void MSDocument::windowDidBecomeKey(appkit::NSWindow& window) { windowDidBecomeKey(rt::Value(window.shared_from_this())); }

void MSDocument::layerPositionPossiblyChanged() {
  dispatch("layerPositionPossiblyChanged", {}, [this] {
    refreshLayerInspector(*this);
    return rt::Value();
  });
}

void MSDocument::undoAction(const rt::Value& sender) {
  // This method and the next two do nothing by default and return null; they exist as named points
  // that dispatch can hook.
  dispatch("undoAction:", {sender}, [] { return rt::Value(); });
}

void MSDocument::layerSelectionMightHaveChanged() {
  dispatch("layerSelectionMightHaveChanged", {}, [] { return rt::Value(); });
}

void MSDocument::layerSelectionDidChange() {
  dispatch("layerSelectionDidChange", {}, [] { return rt::Value(); });
}

rt::Value MSDocument::selectedLayersValue() {
  // By default returns the current selectedLayers wrapped in an MSLayerArray.
  return dispatch("selectedLayers", {}, [this] { return rt::Value(std::make_shared<MSLayerArray>(selectedLayers())); });
}

void MSDocument::toggleInspectorVisibility(const rt::Value& sender) {
  dispatch("toggleInspectorVisibility:", {sender}, [this] {
    // Only the flag flips; reloadInspector reads it and skips its work while the inspector is
    // hidden.
    inspectorVisible_ = !inspectorVisible_;
    return rt::Value();
  });
}

std::shared_ptr<MSExportStackView> MSDocument::exportStackView() {
  if (!exportStackView_) {
    exportStackView_ = std::make_shared<MSExportStackView>();
    exportStackView_->setIdentifier("exportStackView");
    window_->contentView()->addSubview(exportStackView_);  // a document whose window was replaced
  }
  return exportStackView_;
}

std::shared_ptr<MSTogglePresentationModeAction> MSDocument::presentationModeAction() {
  // Created on the first request and kept for the document's lifetime, as is the event handler
  // below.
  if (!presentationModeAction_) presentationModeAction_ = std::make_shared<MSTogglePresentationModeAction>();
  return presentationModeAction_;
}

std::shared_ptr<MSInsertArtboardEventHandler> MSDocument::insertArtboardEventHandler() {
  if (!insertArtboardEventHandler_) insertArtboardEventHandler_ = std::make_shared<MSInsertArtboardEventHandler>();
  return insertArtboardEventHandler_;
}

void MSDocument::reloadInspector() {
  if (!inspectorVisible_) return;
  refreshLayerInspector(*this);
  exportStackView()->layout();
}

void MSDocument::reloadLayerList() {
  // Rows are cleared first, so a hidden list or a document without pages ends up with no rows.
  layerListRows_.clear();
  auto page = currentPage();
  if (!layerListVisible_ || !page) return;
  // One row per descendant of the current page, in allDescendants order.
  for (const auto& layer : page->allDescendants()) {
    auto row = std::make_shared<BCTableRowView>();
    row->setNode(layer);
    layerListRows_.push_back(row);
    if (auto cell = row->viewAtColumn(0).as<BCTableCellView>()) cell->isNodeLocked();
  }
}

// ---- DocumentController ----

RT_DEFINE_CLASS_NAMED(DocumentController, "NSDocumentController", rt::Object, "documents", "currentDocument",
                      "newDocument:", "openDocumentWithContentsOfURL:display:error:", "closeAllDocuments")

DocumentController& DocumentController::shared() {
  // Kept in a heap-allocated shared_ptr that is never deleted, so the controller lasts for the
  // whole process.
  static auto* controller = new std::shared_ptr<DocumentController>(std::make_shared<DocumentController>());
  return **controller;
}

std::shared_ptr<MSDocument> DocumentController::currentDocument() const {
  // A key window belonging to an open document wins over the recorded order.
  if (auto key = appkit::NSApplication::shared().keyWindow())
    for (const auto& doc : documents_)
      if (doc->window() == key) return doc;
  // Otherwise the answer is the most recently noted document that is still open. For example,
  // after noting A and then B with no key document window, B is current; after closing B, A is.
  for (auto it = recent_.rbegin(); it != recent_.rend(); ++it)
    if (auto doc = it->lock(); doc && std::find(documents_.begin(), documents_.end(), doc) != documents_.end())
      return doc;
  return nullptr;
}

void DocumentController::noteCurrent(const MSDocument& document) {
  // Drops freed entries and any earlier entry for this document, so each document appears at most
  // once, at the end when it is the most recent.
  std::erase_if(recent_, [&](const std::weak_ptr<MSDocument>& w) {
    auto d = w.lock();
    return !d || d.get() == &document;
  });
  // A document not in documents_ is only removed from the list and is never re-added.
  for (const auto& doc : documents_)
    if (doc.get() == &document) recent_.push_back(doc);
}

void DocumentController::addDocument(const std::shared_ptr<MSDocument>& document, bool display) {
  if (!document) return;
  // A document already present is not added twice, but it is still noted as current.
  if (std::find(documents_.begin(), documents_.end(), document) == documents_.end()) documents_.push_back(document);
  noteCurrent(*document);
  if (display) document->window()->makeKeyAndOrderFront();
}

std::shared_ptr<MSDocument> DocumentController::newDocument() {
  auto doc = MSDocument::make();
  addDocument(doc);
  return doc;
}

std::shared_ptr<MSDocument> DocumentController::openDocument(const std::string& path, ns::Error* error) {
  // Paths are compared as exact strings; a document already open at that path is brought forward
  // and returned without being read again.
  for (const auto& doc : documents_)
    if (!doc->isDraft() && doc->path() == path) {
      doc->window()->makeKeyAndOrderFront();
      return doc;
    }
  auto data = DocumentFile::read(path, error);
  // A failed read returns null, leaving any error report to DocumentFile::read.
  if (!data) return nullptr;
  auto doc = MSDocument::make(data);
  // The path is set after make, so the title is refreshed and the change count zeroed again for
  // the loaded file.
  doc->path_ = path;
  doc->window_->setTitle(doc->displayName());
  doc->changeCount_ = 0;
  addDocument(doc);
  return doc;
}

void DocumentController::closeDocument(const std::shared_ptr<MSDocument>& document) {
  if (!document) return;
  // Closes the window and drops the document from both lists; the object itself lives on while
  // anything else still holds it.
  document->window()->close();
  std::erase(documents_, document);
  std::erase_if(recent_, [&](const std::weak_ptr<MSDocument>& w) { return w.lock() == document; });
}

void DocumentController::reset() {
  // Forgets every document without closing its window.
  documents_.clear();
  recent_.clear();
}

}  // namespace sketch

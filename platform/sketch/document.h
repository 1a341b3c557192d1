#pragma once
// Documents: the document data (pages, selection), the document (window,
// undo manager, UI state, file) and the document controller.
//
// Contract:
// - MSDocumentData owns its pages; a page's `documentData` and the data's
//   `document` are weak back links. The selection is weak: a layer that
//   goes away drops out of it. There is always a current page while the
//   data has pages. A layer no longer in the data is not selected.
// - MSDocument is made with `MSDocument::make`; it owns its data, its undo
//   manager and its window (an appkit::NSWindow whose delegate is the
//   document). `isDocumentEdited` is true after any change since the last
//   save or open; `isDraft` while it has no file path.
// - Hookable MSDocument methods (dispatch, whoever calls them):
//   "windowDidBecomeKey:" (argument: the window; called when the window
//   becomes key), "layerPositionPossiblyChanged", "undoAction:",
//   "layerSelectionMightHaveChanged", "layerSelectionDidChange",
//   "toggleInspectorVisibility:" (flips the flag first, so hooks see the
//   new state), "selectedLayers" (`selectedLayersValue`). MSDocumentData:
//   "changeSelectionTo:" (an array Value of layer objects, a single layer,
//   or anything else for no selection).
// - `MSDocument::currentDocument()` is also the class method
//   "currentDocument" of the runtime class.
// - DocumentController (runtime name "NSDocumentController"):
//   `documents()` in the order they were added; `currentDocument()` is the
//   document whose window is key, else the open document most recently
//   made current (added or key), else null. `closeDocument` closes the
//   window (which posts NSWindowWillCloseNotification) and forgets it.
// - Saving and opening use the stand-in's JSON format (document_file.h).
//   Failures answer false / null with an ns::Error (NSCocoaErrorDomain)
//   whose description names the file and the reason; nothing throws.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/appkit/view.h"
#include "platform/foundation/error.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/undo_manager.h"

namespace sketch {

class BCTableRowView;
class MSExportStackView;
class MSInsertArtboardEventHandler;
class MSSymbolMaster;
class MSTogglePresentationModeAction;

class MSDocumentData : public rt::Object {
  RT_CLASS(MSDocumentData)
 public:
  MSDocumentData();

  const std::string& objectID() const { return objectID_; }
  std::shared_ptr<MSDocument> document() const { return document_.lock(); }

  const std::vector<std::shared_ptr<MSPage>>& pages() const { return pages_; }
  // Answers the new page, named "Page <n>" when `name` is empty.
  std::shared_ptr<MSPage> addPage(std::string name = "");
  void addPage(const std::shared_ptr<MSPage>& page);
  void removePage(const std::shared_ptr<MSPage>& page);
  std::shared_ptr<MSPage> currentPage() const;
  void setCurrentPage(const std::shared_ptr<MSPage>& page);

  void changeSelectionTo(const rt::Value& layers);  // hookable "changeSelectionTo:"
  std::vector<std::shared_ptr<MSLayer>> selectedLayers() const;

  std::shared_ptr<MSLayer> layerWithID(const std::string& objectID) const;
  std::vector<std::shared_ptr<MSSymbolMaster>> allSymbols() const;
  std::shared_ptr<MSSymbolMaster> symbolWithID(const std::string& symbolID) const;

 private:
  friend class MSDocument;
  friend class DocumentFile;
  std::string objectID_;
  std::vector<std::shared_ptr<MSPage>> pages_;
  std::weak_ptr<MSPage> currentPage_;
  std::vector<std::weak_ptr<MSLayer>> selection_;
  std::weak_ptr<MSDocument> document_;
  // Masters by symbol id as the last full walk met them first; an entry is
  // trusted only while its master still has that id and is in this data.
  mutable std::unordered_map<std::string, std::weak_ptr<MSSymbolMaster>> symbolIndex_;
};

class MSDocument : public rt::Object, public appkit::NSWindowDelegate {
  RT_CLASS(MSDocument)
 public:
  // A document with `data`, or with a new data holding one page "Page 1".
  static std::shared_ptr<MSDocument> make(std::shared_ptr<MSDocumentData> data = nullptr);
  static std::shared_ptr<MSDocument> currentDocument();

  const std::shared_ptr<MSDocumentData>& documentData() const { return data_; }
  const std::shared_ptr<appkit::NSWindow>& window() const { return window_; }
  const std::shared_ptr<UndoManager>& undoManager() const { return undoManager_; }

  const std::vector<std::shared_ptr<MSPage>>& pages() const { return data_->pages(); }
  std::shared_ptr<MSPage> currentPage() const { return data_->currentPage(); }
  void setCurrentPage(const std::shared_ptr<MSPage>& page) { data_->setCurrentPage(page); }
  std::vector<std::shared_ptr<MSLayer>> selectedLayers() const { return data_->selectedLayers(); }
  // Hookable "selectedLayers": the selection as the host hands it to
  // plug-ins, an MSLayerArray (an instead-hook can answer what other host
  // versions answer).
  rt::Value selectedLayersValue();

  // File state.
  const std::string& path() const { return path_; }
  std::string fileURL() const;  // "file://<path>", "" for a draft
  std::string displayName() const;  // file name without extension, or "Untitled"
  bool isDraft() const { return path_.empty(); }
  bool isDocumentEdited() const { return changeCount_ != 0; }
  void updateChangeCount() { ++changeCount_; }
  void clearChangeCount() { changeCount_ = 0; }  // as after a save
  bool saveToPath(const std::string& path, ns::Error* error = nullptr);
  bool save(ns::Error* error = nullptr);  // to its path; a draft cannot be saved this way

  // UI state.
  bool isInspectorVisible() const { return inspectorVisible_; }
  bool isLayerListVisible() const { return layerListVisible_; }
  void setLayerListVisible(bool visible) { layerListVisible_ = visible; }

  // Hookable.
  void windowDidBecomeKey(const rt::Value& window);  // "windowDidBecomeKey:"
  void layerPositionPossiblyChanged();
  void undoAction(const rt::Value& sender);         // "undoAction:"
  void layerSelectionMightHaveChanged();
  void layerSelectionDidChange();
  void toggleInspectorVisibility(const rt::Value& sender);  // "toggleInspectorVisibility:"

  // The document's UI parts that carry host hook points (made on first use).
  std::shared_ptr<MSExportStackView> exportStackView();
  std::shared_ptr<MSTogglePresentationModeAction> presentationModeAction();
  std::shared_ptr<MSInsertArtboardEventHandler> insertArtboardEventHandler();
  // The inspector refreshes (lays out its export stack) when it is visible.
  void reloadInspector();
  // The layer list rebuilds one row per layer of the current page (depth
  // first) when it is visible: each row makes its cell ("viewAtColumn:")
  // and the cell asks "isNodeLocked".
  void reloadLayerList();
  const std::vector<std::shared_ptr<BCTableRowView>>& layerListRows() const { return layerListRows_; }

  // appkit::NSWindowDelegate
  void windowDidBecomeKey(appkit::NSWindow& window) override;

  MSDocument() = default;

 private:
  friend class DocumentController;
  std::shared_ptr<MSDocumentData> data_;
  std::shared_ptr<UndoManager> undoManager_;
  std::shared_ptr<appkit::NSWindow> window_;
  std::string path_;
  long changeCount_ = 0;
  bool inspectorVisible_ = true;
  bool layerListVisible_ = true;
  std::shared_ptr<MSExportStackView> exportStackView_;
  std::shared_ptr<MSTogglePresentationModeAction> presentationModeAction_;
  std::shared_ptr<MSInsertArtboardEventHandler> insertArtboardEventHandler_;
  std::vector<std::shared_ptr<BCTableRowView>> layerListRows_;
};

class DocumentController : public rt::Object {
  RT_CLASS(DocumentController)
 public:
  static DocumentController& shared();

  const std::vector<std::shared_ptr<MSDocument>>& documents() const { return documents_; }
  std::shared_ptr<MSDocument> currentDocument() const;

  // Adds a document made elsewhere (tests' builders); `display` makes its window key.
  void addDocument(const std::shared_ptr<MSDocument>& document, bool display = true);
  std::shared_ptr<MSDocument> newDocument();
  // Null (with `error` set) when the file cannot be read or is not a document.
  std::shared_ptr<MSDocument> openDocument(const std::string& path, ns::Error* error = nullptr);
  void closeDocument(const std::shared_ptr<MSDocument>& document);

  void reset();  // tests: forgets every document without closing windows

  DocumentController() = default;

 private:
  friend class MSDocument;
  void noteCurrent(const MSDocument& document);
  std::vector<std::shared_ptr<MSDocument>> documents_;
  std::vector<std::weak_ptr<MSDocument>> recent_;  // most recently made current last
};

}  // namespace sketch

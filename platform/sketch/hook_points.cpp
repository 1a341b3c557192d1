/*
 * Defines the hookable host UI classes. Each method hands `dispatch` its selector, its arguments
 * and a body holding the default work: bumping a counter, setting a flag, running the naming
 * sheet's completion or building a row's cell. The counters and flags are what the header's
 * accessors report.
 */
#include "platform/sketch/hook_points.h"

namespace sketch {

RT_DEFINE_CLASS(MSExportStackView, appkit::NSView, "layout")

void MSExportStackView::layout() {
  dispatch("layout", {}, [this] {
    ++layoutCount_;
    return rt::Value();
  });
}

RT_DEFINE_CLASS(MSTogglePresentationModeAction, rt::Object, "hideUIForPresentationMode", "leavePresentationMode")

void MSTogglePresentationModeAction::hideUIForPresentationMode() {
  dispatch("hideUIForPresentationMode", {}, [this] {
    inPresentationMode_ = true;
    return rt::Value();
  });
}

void MSTogglePresentationModeAction::leavePresentationMode() {
  dispatch("leavePresentationMode", {}, [this] {
    inPresentationMode_ = false;
    return rt::Value();
  });
}

RT_DEFINE_CLASS(MSInsertArtboardEventHandler, rt::Object, "updateInspector")

void MSInsertArtboardEventHandler::updateInspector() {
  dispatch("updateInspector", {}, [this] {
    ++updateCount_;
    return rt::Value();
  });
}

RT_DEFINE_CLASS(MSCreateSymbolNamingSheet, rt::Object, "confirm:", "symbolName")

void MSCreateSymbolNamingSheet::confirm(const rt::Value& sender) {
  dispatch("confirm:", {sender}, [this] {
    if (completion_) {
      // The completion is moved out and the member cleared before it is called, so a second
      // confirm, even one made from inside the completion, finds nothing to run.
      auto completion = std::move(completion_);  // a sheet confirms once
      completion_ = nullptr;
      completion(symbolName_);
    }
    return rt::Value();
  });
}

RT_DEFINE_CLASS(MSCreateSymbolAction, rt::Object, "windowDidBecomeKey", "namingSheet")

void MSCreateSymbolAction::windowDidBecomeKey() {
  // The default body does nothing and answers null.
  dispatch("windowDidBecomeKey", {}, [] { return rt::Value(); });
}

RT_DEFINE_CLASS(BCTableCellView, appkit::NSView, "isNodeLocked", "node")

bool BCTableCellView::isNodeLocked() {
  return dispatch("isNodeLocked", {}, [this] {
           // The cell holds its layer weakly, so a layer that is gone reads as not locked.
           auto layer = node();
           return rt::Value(layer && layer->isLocked());
         })
      .boolValue();
}

RT_DEFINE_CLASS(BCTableRowView, appkit::NSView, "viewAtColumn:", "node")

rt::Value BCTableRowView::viewAtColumn(long column) {
  return dispatch("viewAtColumn:", {column}, [this, column] {
    // Any column other than 0 answers a null Value and makes no cell.
    if (column != 0) return rt::Value();
    // The cell is made on the first request for column 0 and reused after that; it takes the row's
    // layer at that moment, so a later setNode on the row does not reach an existing cell.
    if (!cell_) {
      cell_ = std::make_shared<BCTableCellView>();
      cell_->setNode(node());
      addSubview(cell_);
    }
    return rt::Value(cell_);
  });
}

}  // namespace sketch

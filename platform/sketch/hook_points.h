#pragma once
// Host UI classes that exist here for their hook points: each has the
// hookable method the plug-in hooks, and the stand-in calls it at the
// moment the real application would.
//
// - MSExportStackView "layout": when the inspector refreshes while visible
//   (after a selection change, after the inspector is shown).
// - MSTogglePresentationModeAction "hideUIForPresentationMode" /
//   "leavePresentationMode": entering / leaving presentation mode.
// - MSInsertArtboardEventHandler "updateInspector": the insert-artboard
//   tool is picked.
// - MSCreateSymbolAction "windowDidBecomeKey": the create-symbol naming
//   sheet comes up; MSCreateSymbolNamingSheet "confirm:": its OK button
//   (runs the sheet's completion with the entered name).
// - BCTableRowView "viewAtColumn:" (answers the row's cell) and
//   BCTableCellView "isNodeLocked": the layer list reloads.
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/view.h"
#include "platform/sketch/layer.h"

namespace sketch {

class MSExportStackView : public appkit::NSView {
  RT_CLASS(MSExportStackView)
 public:
  void layout() override;  // hookable "layout"
  int layoutCount() const { return layoutCount_; }

 private:
  int layoutCount_ = 0;
};

class MSTogglePresentationModeAction : public rt::Object {
  RT_CLASS(MSTogglePresentationModeAction)
 public:
  void hideUIForPresentationMode();  // hookable
  void leavePresentationMode();      // hookable
  bool isInPresentationMode() const { return inPresentationMode_; }

 private:
  bool inPresentationMode_ = false;
};

class MSInsertArtboardEventHandler : public rt::Object {
  RT_CLASS(MSInsertArtboardEventHandler)
 public:
  void updateInspector();  // hookable
  int updateCount() const { return updateCount_; }

 private:
  int updateCount_ = 0;
};

class MSCreateSymbolNamingSheet : public rt::Object {
  RT_CLASS(MSCreateSymbolNamingSheet)
 public:
  using Completion = std::function<void(const std::string& name)>;
  const std::string& symbolName() const { return symbolName_; }
  void setSymbolName(std::string name) { symbolName_ = std::move(name); }
  void setCompletion(Completion completion) { completion_ = std::move(completion); }
  void confirm(const rt::Value& sender);  // hookable "confirm:"

 private:
  std::string symbolName_;
  Completion completion_;
};

class MSCreateSymbolAction : public rt::Object {
  RT_CLASS(MSCreateSymbolAction)
 public:
  MSCreateSymbolAction() : sheet_(std::make_shared<MSCreateSymbolNamingSheet>()) {}
  const std::shared_ptr<MSCreateSymbolNamingSheet>& namingSheet() const { return sheet_; }
  void windowDidBecomeKey();  // hookable: the naming sheet's window became key

 private:
  std::shared_ptr<MSCreateSymbolNamingSheet> sheet_;
};

class BCTableCellView : public appkit::NSView {
  RT_CLASS(BCTableCellView)
 public:
  std::shared_ptr<MSLayer> node() const { return node_.lock(); }
  void setNode(const std::shared_ptr<MSLayer>& node) { node_ = node; }
  bool isNodeLocked();  // hookable

 private:
  std::weak_ptr<MSLayer> node_;
};

class BCTableRowView : public appkit::NSView {
  RT_CLASS(BCTableRowView)
 public:
  std::shared_ptr<MSLayer> node() const { return node_.lock(); }
  void setNode(const std::shared_ptr<MSLayer>& node) { node_ = node; }
  // Hookable "viewAtColumn:"; answers the row's cell (an object Value),
  // made on first use, for column 0, and null for other columns.
  rt::Value viewAtColumn(long column);

 private:
  std::weak_ptr<MSLayer> node_;
  std::shared_ptr<BCTableCellView> cell_;
};

}  // namespace sketch

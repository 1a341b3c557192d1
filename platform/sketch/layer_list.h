#pragma once
// The layer list of a document window: one row per layer of the current
// page, each row with one cell whose preview view shows the layer's icon.
//
// Contract:
// - `MSLayerList::reload()` rebuilds the rows for the document's current
//   page (depth first, as the host lists them); for each row the host asks
//   the row for its cell ("viewAtColumn:" with column 0) and then the cell
//   whether its node is locked ("isNodeLocked"), so hooks on either see every
//   visible row on every refresh.
// - A fresh cell's preview view shows the host's own icon for the layer's
//   class: one image object per class, so a caller can tell the host's icon
//   from its own by identity.
// - Expanded state is kept per layer objectID across reloads; a row answers
//   "isNodeExpanded" with it. Rows are made by the list only.
// - The list is `kLayerListWidth` wide unless given a frame; every row is
//   `kLayerListRowHeight` high and as wide as the list (the first row at
//   the top), its cell filling it.
// - A row answers "isNodeSelected": its layer is in the document's
//   selection, read when asked.
// - A reload reuses the rows (and their cells) it made before, in order, as
//   the host's outline view reuses its views: a row may show another layer
//   after a reload. The host sets a reused cell's node, frame and icon
//   again before anybody asks for the cell. Views others laid over the
//   list (not its rows) stay above the rows across reloads.
// - A row draws its layer's name after its icon, indented one step per
//   group it sits in, on the selection colour while its layer is selected.
// - The list in a document window (`inWindowOf`, made with the window)
//   reloads itself, as the host's does after document changes, whenever
//   the window lays out (before it handles an event or draws) and the
//   current page's layers, their names or their nesting changed since its
//   last reload.
// - A mouse-down on a row (or its cell) selects the row's layer alone, as
//   the user's selecting it (UserActions::selectLayers).
// - Rows and cells here are subclasses of the host's BCTableRowView /
//   BCTableCellView, so hooks installed on those classes see them. Call
//   `viewAtColumn` through an MSLayerListRowView: the base class's own
//   version makes a cell without a preview view.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sketch/hook_points.h"

namespace appkit {
class NSImage;
class NSImageView;
}  // namespace appkit

namespace sketch {

class MSDocument;
class MSLayerListRowView;

inline constexpr double kLayerListWidth = 240;
inline constexpr double kLayerListRowHeight = 24;

class MSLayerListCellView : public BCTableCellView {
  RT_CLASS(MSLayerListCellView)
 public:
  MSLayerListCellView();
  const std::shared_ptr<appkit::NSImageView>& previewView() const { return previewView_; }
  std::shared_ptr<MSLayerListRowView> rowView() const { return rowView_.lock(); }

 private:
  friend class MSLayerListRowView;
  std::shared_ptr<appkit::NSImageView> previewView_;
  std::weak_ptr<MSLayerListRowView> rowView_;
};

class MSLayerListRowView : public BCTableRowView {
  RT_CLASS(MSLayerListRowView)
 public:
  // Hookable "viewAtColumn:": the row's cell for column 0 (made on first
  // use, its preview showing the host's icon), null for other columns.
  rt::Value viewAtColumn(long column);
  bool isNodeExpanded() const { return expanded_; }
  bool isNodeSelected() const;
  void mouseDown(appkit::NSEvent& event) override;
  bool isFlipped() const override { return true; }
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
  // How many groups (artboards included) hold the row's layer.
  int indentLevel() const;

 private:
  friend class MSLayerList;
  void configureCell();
  void reuseForLayer(const std::shared_ptr<MSLayer>& layer, gfx::Rect frame);
  std::shared_ptr<MSLayerListCellView> cell_;
  bool expanded_ = false;
};

class MSLayerList : public appkit::NSView {
  RT_CLASS(MSLayerList)
 public:
  explicit MSLayerList(std::weak_ptr<MSDocument> document)
      : NSView({0, 0, kLayerListWidth, 0}), document_(std::move(document)) {}

  // Rows run top down, as in the host's outline view.
  bool isFlipped() const override { return true; }
  void reload();
  // The window's layout pass: reloads when the page's layers changed.
  void layout() override;
  const std::vector<std::shared_ptr<MSLayerListRowView>>& rows() const { return rows_; }
  // The row showing `layer` after the last reload, or null.
  std::shared_ptr<MSLayerListRowView> rowForLayer(const std::shared_ptr<MSLayer>& layer) const;
  // The user opening or closing a group's disclosure triangle; the list
  // reloads.
  void setNodeExpanded(const std::shared_ptr<MSLayer>& layer, bool expanded);

  // The list shown in the document window's layer-list column (the host
  // makes it with the window, see MSDocument::make); made and put there if
  // missing; null without a column.
  static std::shared_ptr<MSLayerList> inWindowOf(const std::shared_ptr<MSDocument>& document);

  // The host's own icon for layers of `className`.
  static std::shared_ptr<appkit::NSImage> hostIconForClass(const std::string& className);
  std::shared_ptr<MSDocument> document() const { return document_.lock(); }

 private:
  std::weak_ptr<MSDocument> document_;
  std::vector<std::shared_ptr<MSLayerListRowView>> rows_;
  // What the last reload showed: each layer with its name and parent.
  struct Shown {
    const MSLayer* layer;
    std::string name;
    const void* parent;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shownLayers() const;
  std::vector<Shown> shown_;
  bool automatic_ = false;
  std::map<std::string, bool> expanded_;
};

}  // namespace sketch

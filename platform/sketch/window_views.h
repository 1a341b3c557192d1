#pragma once
// The views of a document window as the plug-in searches them by class:
//
//   content view
//   └ MSSplitView (the whole window)
//     ├ layer list column (from x 0) └ MSLayerList
//     ├ canvas holder └ canvas container └ MSContentDrawView
//     └ inspector column (the right-most 240 points)
//       └ NSStackView, the inspector content stack (fills the column)
//         └ inspector container, its bottom held to the stack's bottom by
//           a layout constraint installed on the stack (constant 0; a
//           larger one ends the container that much higher)
//           ├ MSAlignmentBackgroundView (the top 30 points)
//           ├ MSStackViewScrollView └ MSInspectorStackView
//           │                         └ MSLayerInspectorViewController's view
//           └ MSExportStackView (the bottom 40 points)
//
// Every host version has this tree; what each version's plug-in reads of it
// is the plug-in's affair. The document makes it with its window.
#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/stack_view.h"
#include "platform/appkit/view.h"
#include "platform/appkit/view_controller.h"
#include "platform/sketch/hook_points.h"

namespace sketch {

class MSDocument;

class MSSplitView : public appkit::NSView {
  RT_CLASS(MSSplitView)
 public:
  using NSView::NSView;
};
// The canvas: draws the current page of its window's document, every
// artboard zoomed (never above 100%) to fit the view, with its name above
// it, and the visible layers inside as their frames filled with their first
// fill (text layers as their text).
class MSContentDrawView : public appkit::NSView {
  RT_CLASS(MSContentDrawView)
 public:
  using NSView::NSView;
  bool isFlipped() const override { return true; }
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

  // Where it draws the page: canvas point (X, Y) at view point
  // (origin.x + X zoom, origin.y + Y zoom). None without artboards.
  struct Placement {
    double zoom = 1;
    gfx::Point origin;
  };
  std::optional<Placement> fittedPlacement() const;
};
class MSInspectorStackView : public appkit::NSView {
  RT_CLASS(MSInspectorStackView)
 public:
  using NSView::NSView;
  // The sections shown, top first (layer_inspector.h); setting them takes
  // the old sections' views out of the window.
  const std::vector<std::shared_ptr<appkit::NSViewController>>& sectionViewControllers() const { return sections_; }
  void setSectionViewControllers(std::vector<std::shared_ptr<appkit::NSViewController>> sections);
  // Puts the sections one under the other from the top.
  void placeSections();

 private:
  std::vector<std::shared_ptr<appkit::NSViewController>> sections_;
};
// The inspector content stack: its content ends where a bottom constraint
// installed on it says (stack.bottom = content.bottom + constant), so a
// docked plug-in panel below it leaves the content whole above it.
class MSInspectorContentStackView : public appkit::NSStackView {
  RT_CLASS(MSInspectorContentStackView)
 public:
  using NSStackView::NSStackView;
  void layout() override;
};
// The host's side columns (layer list, inspector): their own background,
// with a separator line on the edge toward the canvas.
class MSSidebarColumnView : public appkit::NSView {
  RT_CLASS(MSSidebarColumnView)
 public:
  MSSidebarColumnView(gfx::Rect frame, bool separatorOnLeft) : NSView(frame), separatorOnLeft_(separatorOnLeft) {}
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  bool separatorOnLeft_;
};
class MSAlignmentBackgroundView : public appkit::NSView {
  RT_CLASS(MSAlignmentBackgroundView)
 public:
  using NSView::NSView;
};
class MSStackViewScrollView : public appkit::NSView {
  RT_CLASS(MSStackViewScrollView)
 public:
  using NSView::NSView;
};

// The views of one window, found again by identifier.
struct DocumentWindowViews {
  std::shared_ptr<MSSplitView> splitView;
  std::shared_ptr<appkit::NSView> canvasContainer;
  std::shared_ptr<MSContentDrawView> contentDrawView;
  std::shared_ptr<appkit::NSView> inspectorColumn;
  std::shared_ptr<appkit::NSStackView> inspectorContentStack;
  std::shared_ptr<appkit::NSView> inspectorContainer;
  std::shared_ptr<MSInspectorStackView> inspectorStackView;
  std::shared_ptr<MSExportStackView> exportStackView;
};

inline constexpr double kInspectorColumnWidth = 240;

// Builds the tree in the window's content view; answers its export stack.
std::shared_ptr<MSExportStackView> installDocumentWindowViews(appkit::NSWindow& window);
// The views of the document's window (members null where the tree lacks them).
DocumentWindowViews documentWindowViews(const MSDocument& document);
// The host moves its inspector column into a new holder view of the split
// view (its superview changes; its frame stays).
void moveInspectorColumn(const MSDocument& document);

}  // namespace sketch

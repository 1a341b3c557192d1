#pragma once
// The host inspector's sections that show frames, in the window's
// MSInspectorStackView (window_views.h):
//
// - MSLayerInspectorViewController: its `positionView` holds the text
//   fields "X", "Y", "W" and "H" of the selection (positions in the parent
//   group, as `frame`). `updatePositionAndSizeFields` rewrites them, every
//   field set even when its text stays (so observers of "stringValue" hear
//   each rewrite): the shared value of the selected layers, else empty.
//   The host calls it when its inspector reloads (selection changes) and
//   after layers moved on the canvas (`layerPositionPossiblyChanged`).
// - The artboard section: a "Resize to Fit" button beside the fields "W"
//   and "H" of the selected artboard, shown only while the first selected
//   layer is an artboard.
//
// Return in a field (its action) sets that coordinate or length on every
// selected layer (the artboard for the artboard section), inside one undo
// group, then fires the host's events: "layerPositionPossiblyChanged" for
// X and Y, "layerDidResizeFromInspector:" for W and H, and rewrites the
// fields. A text that is no number changes nothing; lengths stay at least
// 1.
#include <memory>
#include <string>

#include "platform/appkit/view_controller.h"

namespace appkit {
class NSButton;
class NSTextField;
}  // namespace appkit

namespace sketch {

class MSDocument;
class MSInspectorStackView;

class MSLayerInspectorViewController : public appkit::NSViewController {
  RT_CLASS(MSLayerInspectorViewController)
 public:
  static std::shared_ptr<MSLayerInspectorViewController> make(const std::shared_ptr<MSDocument>& document);

  const std::shared_ptr<appkit::NSView>& positionView() const { return positionView_; }
  // "X", "Y", "W" or "H"; null for another name.
  std::shared_ptr<appkit::NSTextField> field(const std::string& name) const;
  void updatePositionAndSizeFields();

  // The artboard section beside "Resize to Fit" (its own view).
  const std::shared_ptr<appkit::NSView>& artboardView() const { return artboardView_; }
  // "W" or "H" of the artboard section; null for another name.
  std::shared_ptr<appkit::NSTextField> artboardField(const std::string& name) const;

  void loadView() override;

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  void fieldEntered(const std::shared_ptr<appkit::NSTextField>& field, bool artboardSection);
  std::weak_ptr<MSDocument> document_;
  std::shared_ptr<appkit::NSView> positionView_;
  std::shared_ptr<appkit::NSView> artboardView_;
};

// Gives the document's inspector stack a fresh layer section (and artboard
// section): what the host does when it first shows a window and whenever
// it rebuilds its inspector. The old sections leave the window.
void installLayerInspector(const std::shared_ptr<MSDocument>& document);
// The document's layer section, or null.
std::shared_ptr<MSLayerInspectorViewController> layerInspector(const MSDocument& document);
// The host's own redisplay of its frame fields.
void refreshLayerInspector(const MSDocument& document);

}  // namespace sketch

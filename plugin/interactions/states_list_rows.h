#pragma once
// The rows of the states and layers list. A row view holds its item (a
// state view or a layer's live view) and the editing context; on every
// layout it fills its single cell from the item, and it turns the cell's
// hover into the canvas's hover notifications. The cell's one button is
// the hide / lock toggle on a layer row and the default-state (home)
// button on a state row; the cell keeps it in step with the model by
// observing the model's change notification.
#include <cstdint>
#include <memory>

#include "platform/appkit/control.h"
#include "platform/appkit/outline_view.h"
#include "platform/foundation/notification_center.h"
#include "plugin/preview/window_context.h"

namespace appkit {
class NSImage;
class NSEvent;
}  // namespace appkit

namespace zelto {

class TPLayerCellView;
class TPStateView;

// The row view that owns a cell.
class TPLayerCellViewDelegate {
 public:
  virtual ~TPLayerCellViewDelegate() = default;
  virtual void layerCellViewHoverBegan(TPLayerCellView& cell) = 0;
  virtual void layerCellViewHoverEnded(TPLayerCellView& cell) = 0;
  virtual std::shared_ptr<TDWindowContext> contextForLayerCell(TPLayerCellView& cell) = 0;
};

class TPLayerCellView : public appkit::NSTableCellView {
  RT_CLASS(TPLayerCellView)
 public:
  explicit TPLayerCellView(gfx::Rect frame = {});
  ~TPLayerCellView() override;
  // Hover tracking needs the cell held by a shared_ptr: made here.
  static std::shared_ptr<TPLayerCellView> make(gfx::Rect frame = {});

  bool didSetupHover = false;
  bool disableChangeDefaultState = false;  // keyframe mode
  std::weak_ptr<TPLayerCellViewDelegate> delegate;
  // Outlets (the cell's subviews own them).
  std::weak_ptr<appkit::NSTextField> label;
  std::weak_ptr<appkit::NSImageView> iconImageView;
  std::weak_ptr<appkit::NSButton> hideLockButton;
  std::weak_ptr<appkit::NSImageView> componentIndicatorImageView;

  const TDUIViewPtr& representedView() const { return representedView_; }
  // Shows a layer: clears the state, observes the layer's model.
  void setRepresentedView(const TDUIViewPtr& view);
  const std::shared_ptr<TPStateView>& representedStateView() const { return representedStateView_; }
  // Shows a state: clears the layer, observes the context's model.
  void setRepresentedStateView(const std::shared_ptr<TPStateView>& stateView);
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  appkit::NSBackgroundStyle backgroundStyle() const { return backgroundStyle_; }
  void setBackgroundStyle(appkit::NSBackgroundStyle style);

  void awakeFromNib() override;
  void updateHideLockButton();
  void updateDefaultStateButton();
  void toggleHideLockClicked(const rt::ObjectPtr& sender);
  void setupHover();
  void mouseEntered(appkit::NSEvent& event) override;
  void mouseExited(appkit::NSEvent& event) override;
  void updateHovered();
  void updateNotHovered();
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::shared_ptr<TDWindowContext> context();
  bool isDefaultState();
  void observeModel(const rt::ObjectPtr& model);
  void dropObservation();
  TDUIViewPtr representedView_;
  std::shared_ptr<TPStateView> representedStateView_;
  bool selected_ = false;
  appkit::NSBackgroundStyle backgroundStyle_ = appkit::NSBackgroundStyle::Normal;
  ns::NotificationCenter::Token observer_ = 0;
};

class TPTableRowView : public appkit::NSTableRowView, public TPLayerCellViewDelegate {
  RT_CLASS(TPTableRowView)
 public:
  using appkit::NSTableRowView::NSTableRowView;
  // The row's item: a layer's live view, or the state view on a state row.
  std::shared_ptr<appkit::NSView> representedView;
  std::weak_ptr<TDWindowContext> context;

  // The twelve icons every row shares, loaded on first use.
  struct Icons {
    std::shared_ptr<appkit::NSImage> animationsImage, animationsImageSelected;
    std::shared_ptr<appkit::NSImage> componentsImage, componentsImageSelected;
    std::shared_ptr<appkit::NSImage> textImage, textImageSelected;
    std::shared_ptr<appkit::NSImage> bitmapImage, bitmapImageSelected;
    std::shared_ptr<appkit::NSImage> folderImage, folderImageSelected;
    std::shared_ptr<appkit::NSImage> rectImage, rectImageSelected;
  };
  static const Icons& icons();

  void layout() override;
  void drawSelectionInRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
  void layerCellViewHoverBegan(TPLayerCellView& cell) override;
  void layerCellViewHoverEnded(TPLayerCellView& cell) override;
  std::shared_ptr<TDWindowContext> contextForLayerCell(TPLayerCellView& cell) override;

  bool isStateRow() const;
};

}  // namespace zelto

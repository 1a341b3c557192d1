#pragma once
// A transition drawn on the canvas: an arrow from the column of one state to
// the column of another, titled by what starts it. Labels are throw-away
// views: the states container makes new ones on every reload.
#include <cstddef>
#include <memory>

#include "platform/appkit/image_view.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/text_field.h"
#include "plugin/preview/window_context.h"

namespace zelto {

class TPCanvasAnimationView;

class TPCanvasAnimationViewDelegate {
 public:
  virtual ~TPCanvasAnimationViewDelegate() = default;
  virtual void canvasAnimationViewPressed(TPCanvasAnimationView& label) = 0;
  virtual void canvasAnimationViewRemovePressed(TPCanvasAnimationView& label) = 0;
  virtual bool canvasAnimationViewShouldAllowDeletion(TPCanvasAnimationView& label) = 0;
};

// Indexes count states from 1; 0 stands for no state.
struct TPCanvasAnimationViewData {
  TDModelActionScriptAnimationPtr animation;
  std::size_t originIndex = 0;
  std::size_t targetIndex = 0;
  std::weak_ptr<TDWindowContext> context;
  std::size_t minIndex() const { return originIndex < targetIndex ? originIndex : targetIndex; }
  std::size_t maxIndex() const { return originIndex < targetIndex ? targetIndex : originIndex; }
};

class TPCanvasAnimationView : public appkit::NSView {
  RT_CLASS(TPCanvasAnimationView)
 public:
  static constexpr const char* kNibName = "TPCanvasAnimationView";
  static constexpr int kForward = 1;
  static constexpr int kBackward = 0;
  // From the "TPCanvasAnimationView" layout resource.
  static std::shared_ptr<TPCanvasAnimationView> create();
  ~TPCanvasAnimationView() override;

  std::shared_ptr<appkit::NSImageView> arrowImage() const { return arrowImage_.lock(); }
  std::shared_ptr<appkit::NSTextField> titleLabel() const { return titleLabel_.lock(); }
  void setArrowImage(const std::shared_ptr<appkit::NSImageView>& view) { arrowImage_ = view; }
  void setTitleLabel(const std::shared_ptr<appkit::NSTextField>& label) { titleLabel_ = label; }

  std::shared_ptr<TPCanvasAnimationViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TPCanvasAnimationViewDelegate>& d) { delegate_ = d; }
  const std::shared_ptr<TPCanvasAnimationViewData>& data() const { return data_; }
  void setData(const std::shared_ptr<TPCanvasAnimationViewData>& data);
  int direction() const { return direction_; }
  void setDirection(int direction);
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  bool shouldShowName() const { return shouldShowName_; }
  // Read by the next `updateTitle`: set it before the data.
  void setShouldShowName(bool on) { shouldShowName_ = on; }

  void pressed();
  void remove();
  // Selects the transition first, so the menu acts on the one shown.
  std::shared_ptr<appkit::NSMenu> menu();
  void rightMouseUp(appkit::NSEvent& event) override;
  void mouseUp(appkit::NSEvent& event) override;
  // The label takes every click inside it, over its arrow and title too.
  std::shared_ptr<appkit::NSView> hitTest(gfx::Point point) override;
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

  void updateArrow();
  void updateTitle();

  // Shared by every label.
  static const std::shared_ptr<appkit::NSColor>& selectedColor();
  static const std::shared_ptr<appkit::NSColor>& unselectedColor();

 private:
  void stopObserving();
  std::weak_ptr<appkit::NSImageView> arrowImage_;
  std::weak_ptr<appkit::NSTextField> titleLabel_;
  std::weak_ptr<TPCanvasAnimationViewDelegate> delegate_;
  std::shared_ptr<TPCanvasAnimationViewData> data_;
  int direction_ = kForward;
  bool selected_ = false;
  bool shouldShowName_ = false;
  std::uint64_t observer_ = 0;
};

// Registers the label's nib; the plug-in's load does it, and each use again.
void registerCanvasAnimationNib();

}  // namespace zelto

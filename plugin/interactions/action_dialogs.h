#pragma once
// The small sheets that edit the selected layers on the canvas: one value
// (rotation, and the timing sheets built on it) and scale about an anchor
// with a live preview. Each is made from the "Interactions" storyboard,
// given its context before its view loads, and presented as a sheet.
#include <memory>
#include <string>

#include "platform/appkit/text_field.h"
#include "platform/appkit/view_controller.h"
#include "plugin/preview/interactions_services.h"

namespace appkit {
class NSButton;
}

namespace zelto {

inline constexpr const char* kInteractionsStoryboard = "Interactions";

// Makes sure the sheets' scenes are in the "Interactions" storyboard (a
// registry cleared by tests or the host must not lose them).
void registerActionSheetScenes();

class TPActionDialogController : public appkit::NSViewController {
  RT_CLASS(TPActionDialogController)
 public:
  TPActionDialogController();

  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  void setContext(const std::shared_ptr<TDWindowContext>& context) { context_ = context; }
  std::shared_ptr<appkit::NSTextField> textField() const { return textField_.lock(); }

  void loadView() override;
  virtual void performPressed(const rt::ObjectPtr& sender);
  void closePressed(const rt::ObjectPtr& sender);

 protected:
  // The field's text as the layout gives it.
  virtual std::string initialText() const { return "0"; }

 private:
  std::weak_ptr<TDWindowContext> context_;
  std::weak_ptr<appkit::NSTextField> textField_;
};

// One whole-number rotation for every selected layer.
class TPRotateViewController : public TPActionDialogController {
  RT_CLASS(TPRotateViewController)
 public:
  // Shows the rotation of a single selected layer; only whole numbers may
  // be typed.
  void viewDidLoad() override;
  // Closes first, so the change is recorded as its own step once the
  // editor window is key again.
  void performPressed(const rt::ObjectPtr& sender) override;
};

// Scales the selected layer by a percentage about one of nine anchors,
// previewing on the layer until committed or cancelled.
class TPScaleViewController : public appkit::NSViewController, public appkit::NSTextFieldDelegate {
  RT_CLASS(TPScaleViewController)
 public:
  TPScaleViewController();

  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  void setContext(const std::shared_ptr<TDWindowContext>& context) { context_ = context; }

  void loadView() override;
  void viewDidLoad() override;
  void scaleFromPinClicked(const rt::ObjectPtr& sender);
  void scaleView(const TDUIViewPtr& view, long scale, int scaleFrom);
  void setAnchorPoint(gfx::Point anchor, appkit::NSView& view);
  void controlTextDidChange(const ns::Notification& notification) override;
  // Closes first, then writes the previewed frame back and posts it.
  void performScale(const rt::ObjectPtr& sender);
  void cancelClicked(const rt::ObjectPtr& sender);

  int scaleFrom() const { return scaleFrom_; }
  const gfx::Rect& originalRect() const { return originalRect_; }
  std::shared_ptr<appkit::NSTextField> pinDescriptionLabel() const { return pinDescriptionLabel_.lock(); }
  std::shared_ptr<appkit::NSTextField> scaleTextField() const { return scaleTextField_.lock(); }
  std::shared_ptr<appkit::NSTextField> widthTextField() const { return widthTextField_.lock(); }
  std::shared_ptr<appkit::NSTextField> heightTextField() const { return heightTextField_.lock(); }
  std::shared_ptr<appkit::NSButton> centerPin() const { return centerPin_.lock(); }
  std::shared_ptr<appkit::NSButton> selectedPin() const { return selectedPin_.lock(); }

 private:
  // Back to the frame the sheet opened with, preview undone.
  void restoreOriginal(TDUIView& view);
  int scaleFrom_ = 0;
  std::weak_ptr<TDWindowContext> context_;
  std::weak_ptr<appkit::NSTextField> pinDescriptionLabel_;
  std::weak_ptr<appkit::NSTextField> scaleTextField_;
  std::weak_ptr<appkit::NSTextField> widthTextField_;
  std::weak_ptr<appkit::NSTextField> heightTextField_;
  std::weak_ptr<appkit::NSButton> centerPin_;
  std::weak_ptr<appkit::NSButton> selectedPin_;
  gfx::Rect originalRect_;
};

}  // namespace zelto

#pragma once
// The thin bar laid over the top of a document window's canvas while an
// export is uploaded or a code package prepared: the current step, a
// percentage and a cancel button. One bar per window, attached to it; the
// bar follows the upload progress notification by itself.
#include <memory>

#include "platform/appkit/view.h"
#include "platform/foundation/notification_center.h"

namespace appkit {
class NSWindow;
class NSTextField;
class NSProgressIndicator;
}  // namespace appkit

namespace zelto {

class TPExportProgressBar;

class TPExportProgressBarDelegate {
 public:
  virtual ~TPExportProgressBarDelegate() = default;
  virtual void progressBarUserDidPressCancel(TPExportProgressBar& bar, const rt::ObjectPtr& sender) = 0;
};

class TPExportProgressBar : public appkit::NSView {
  RT_CLASS(TPExportProgressBar)
 public:
  explicit TPExportProgressBar(gfx::Rect frame = {});
  ~TPExportProgressBar() override;

  // A fresh bar from the bundle's nib; null when the nib holds none.
  static std::shared_ptr<TPExportProgressBar> instantiate();
  // The window's shown bar, else a new one placed over its canvas and
  // attached to it. Null for no window.
  static std::shared_ptr<TPExportProgressBar> barForWindow(const std::shared_ptr<appkit::NSWindow>& window);

  // "Preparing..." and following the upload progress notification.
  void setup();
  // Applies the step, else the progress, on a later main turn.
  void update(const ns::Notification& notification);
  // In front of the canvas's siblings.
  void show();
  void hide();
  // The cancel button's action: hides, then tells the delegate.
  void hidePressed(const rt::ObjectPtr& sender);
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

  std::shared_ptr<TPExportProgressBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TPExportProgressBarDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<appkit::NSView> contentDrawView() const { return contentDrawView_.lock(); }
  void setContentDrawView(const std::shared_ptr<appkit::NSView>& view) { contentDrawView_ = view; }
  std::shared_ptr<appkit::NSTextField> label() const { return label_.lock(); }
  void setLabel(const std::shared_ptr<appkit::NSTextField>& label) { label_ = label; }
  std::shared_ptr<appkit::NSProgressIndicator> progressIndicator() const { return progressIndicator_.lock(); }
  void setProgressIndicator(const std::shared_ptr<appkit::NSProgressIndicator>& indicator) {
    progressIndicator_ = indicator;
  }

 private:
  std::weak_ptr<TPExportProgressBarDelegate> delegate_;
  std::weak_ptr<appkit::NSView> contentDrawView_;
  std::weak_ptr<appkit::NSTextField> label_;
  std::weak_ptr<appkit::NSProgressIndicator> progressIndicator_;
  ns::NotificationCenter::Token observer_ = 0;
};

// Registers the bar's nib; the plug-in's load does it, and each use again.
void registerExportProgressBarNib();

}  // namespace zelto

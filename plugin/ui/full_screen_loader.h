#pragma once
// A loading overlay over the whole content of one window: logo, title and
// spinner, faded in and out.
//
// A window holds at most one registered loader, attached to the window
// object. Adding a loader while one shows does nothing (the first title
// stays). A loader leaves the window's registration, and gives up its tag,
// as soon as its fade-out starts: a loader added during another's fade-out
// shows, while the old one finishes fading and removes itself.
#include <memory>
#include <string>

#include "platform/appkit/view.h"

namespace appkit {
class NSImageView;
class NSProgressIndicator;
class NSTextField;
}  // namespace appkit

namespace zelto {

class TPFullScreenLoader : public appkit::NSView {
  RT_CLASS(TPFullScreenLoader)
 public:
  // The tag every showing loader carries.
  static constexpr long kLoaderTag = 32987362;
  static constexpr double kFadeInDuration = 0.5;
  static constexpr double kFadeOutDuration = 0.3;

  static void addLoaderToWindow(const std::shared_ptr<appkit::NSWindow>& window, const std::string& title);
  // The same; callers use it when the loader covers a recording or a component load.
  static void addTimelineLoaderToWindow(const std::shared_ptr<appkit::NSWindow>& window, const std::string& title);
  // Fades out and removes the window's loader, if any.
  static void removeLoaderForWindow(const std::shared_ptr<appkit::NSWindow>& window);
  static std::shared_ptr<TPFullScreenLoader> loaderForWindow(const std::shared_ptr<appkit::NSWindow>& window);
  // Null detaches.
  static void setLoader(const std::shared_ptr<TPFullScreenLoader>& loader,
                        const std::shared_ptr<appkit::NSWindow>& window);

  explicit TPFullScreenLoader(gfx::Rect frame = {});

  // Weak outlets: the loader's view tree holds them.
  std::shared_ptr<appkit::NSImageView> logoImage() const { return logoImage_.lock(); }
  void setLogoImage(const std::shared_ptr<appkit::NSImageView>& view) { logoImage_ = view; }
  std::shared_ptr<appkit::NSTextField> titleLabel() const { return titleLabel_.lock(); }
  void setTitleLabel(const std::shared_ptr<appkit::NSTextField>& label) { titleLabel_ = label; }
  std::shared_ptr<appkit::NSProgressIndicator> progressIndicator() const { return progressIndicator_.lock(); }
  void setProgressIndicator(const std::shared_ptr<appkit::NSProgressIndicator>& view) { progressIndicator_ = view; }

  // Alpha 0 → 1 over half a second; starts the spinner.
  void fadeIn();
  // Fades the loader, its title and logo out, then removes it. Once.
  void dismiss();
  bool isDismissing() const { return dismissing_; }

  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  std::weak_ptr<appkit::NSImageView> logoImage_;
  std::weak_ptr<appkit::NSTextField> titleLabel_;
  std::weak_ptr<appkit::NSProgressIndicator> progressIndicator_;
  bool dismissing_ = false;
};

// Registers the loader's nib; the plug-in's load does it, and each use again.
void registerFullScreenLoaderNib();

}  // namespace zelto

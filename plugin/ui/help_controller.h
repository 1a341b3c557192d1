#pragma once
// Help popovers next to the control that asked for help.
//
// - `TDHelpController`: a short plain text in a transient popover
//   (`MyNSPopover`, which closes on Return).
// - `TPHelpController`: a page of the maker's help site, or a picture,
//   with a guide button and a community button. Callers load it from the
//   nib "TPHelpController" (`fromNib`), set its properties, then show it
//   (usually with `showInPopover`). The machine's serial number goes out only with
//   requests to the maker's own help site, and follows no redirect off it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/popover.h"
#include "platform/appkit/view_controller.h"

namespace appkit {
class NSButton;
class NSImage;
class NSImageView;
class NSTextView;
class WebView;
}  // namespace appkit

namespace zelto {

inline constexpr const char* kSerialNumberHeader = "X-Mac-Serial-Number";
inline constexpr gfx::Size kHelpPopoverSize{480, 390};
inline constexpr gfx::Size kTimelineHelpPopoverSize{480, 294};

// Closes on Return; every other key is swallowed.
class MyNSPopover : public appkit::NSPopover {
  RT_CLASS(MyNSPopover)
 public:
  void keyDown(appkit::NSEvent& event) override;
};

class TDHelpController : public appkit::NSViewController {
  RT_CLASS(TDHelpController)
 public:
  // Shows `text` in a popover below the sender (its maximum-Y edge).
  static void showWithText(const std::string& text, const std::shared_ptr<appkit::NSView>& sender);

  const std::shared_ptr<appkit::NSTextView>& textView() const { return textView_; }
  void setTextView(std::shared_ptr<appkit::NSTextView> view) { textView_ = std::move(view); }
  std::shared_ptr<appkit::NSPopover> parent() const { return parent_.lock(); }
  void setParent(const std::shared_ptr<appkit::NSPopover>& popover) { parent_ = popover; }

  // Closes the parent popover.
  void dismissController(const rt::ObjectPtr& sender) override;
  void loadView() override;

 private:
  std::shared_ptr<appkit::NSTextView> textView_;
  std::weak_ptr<appkit::NSPopover> parent_;
};

class TPHelpController : public appkit::NSViewController {
  RT_CLASS(TPHelpController)
 public:
  using Block = std::function<void()>;

  TPHelpController();
  // A controller loaded from the nib "TPHelpController".
  static std::shared_ptr<TPHelpController> fromNib();

  // Puts the controller into a new transient, animated popover of `size`
  // next to the sender (preferring its left edge), makes that popover its
  // parent and answers it.
  std::shared_ptr<appkit::NSPopover> showInPopover(const std::shared_ptr<appkit::NSView>& sender);
  // The same, pointing at `rect` in `ofView`'s coordinates.
  std::shared_ptr<appkit::NSPopover> showInPopover(const gfx::Rect& rect, const std::shared_ptr<appkit::NSView>& ofView);

  // Outlets.
  const std::shared_ptr<appkit::WebView>& webview() const { return webview_; }
  const std::shared_ptr<appkit::NSButton>& guideButton() const { return guideButton_; }
  const std::shared_ptr<appkit::NSButton>& communityButton() const { return communityButton_; }
  std::shared_ptr<appkit::NSImageView> imageView() const { return imageView_.lock(); }

  std::shared_ptr<appkit::NSPopover> parent() const { return parent_.lock(); }
  void setParent(const std::shared_ptr<appkit::NSPopover>& popover) { parent_ = popover; }
  // The page shown; none = the help site's popover page (set when the view loads).
  const std::optional<std::string>& url() const { return url_; }
  void setUrl(std::optional<std::string> url) { url_ = std::move(url); }
  // When set, the picture is shown instead of a page.
  const std::shared_ptr<appkit::NSImage>& image() const { return image_; }
  void setImage(std::shared_ptr<appkit::NSImage> image) { image_ = std::move(image); }
  bool shouldShowGuideButton() const { return shouldShowGuideButton_; }
  void setShouldShowGuideButton(bool on) { shouldShowGuideButton_ = on; }
  bool shouldHideCommunityButton() const { return shouldHideCommunityButton_; }
  void setShouldHideCommunityButton(bool on) { shouldHideCommunityButton_ = on; }
  const std::optional<std::string>& customGuideLink() const { return customGuideLink_; }
  void setCustomGuideLink(std::optional<std::string> link) { customGuideLink_ = std::move(link); }
  const std::optional<std::string>& customGuideTitle() const { return customGuideTitle_; }
  void setCustomGuideTitle(std::optional<std::string> title) { customGuideTitle_ = std::move(title); }
  const Block& customGuideBlock() const { return customGuideBlock_; }
  void setCustomGuideBlock(Block block) { customGuideBlock_ = std::move(block); }

  // Button actions; the popover stays open after either.
  void guidePressed(const rt::ObjectPtr& sender);
  void openCommunity(const rt::ObjectPtr& sender);
  // Closes the parent popover.
  void dismissController(const rt::ObjectPtr& sender) override;

  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<appkit::WebView> webview_;
  std::shared_ptr<appkit::NSButton> guideButton_;
  std::shared_ptr<appkit::NSButton> communityButton_;
  std::weak_ptr<appkit::NSImageView> imageView_;
  std::weak_ptr<appkit::NSPopover> parent_;
  std::optional<std::string> url_;
  std::shared_ptr<appkit::NSImage> image_;
  bool shouldShowGuideButton_ = false;
  bool shouldHideCommunityButton_ = false;
  std::optional<std::string> customGuideLink_;
  std::optional<std::string> customGuideTitle_;
  Block customGuideBlock_;
};

// Registers the help popovers' nibs; the plug-in's load does it, and each use again.
void registerHelpNibs();

}  // namespace zelto

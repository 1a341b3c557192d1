#pragma once
// The video settings sheet: the link of a video layer and its four player
// options (autoplay, loop, no controls, cover). It refuses only an empty
// link (a beep, the sheet stays up); the link is handed on exactly as typed.
//
// While the user types, the options follow the kind of link: a GIF plays
// like a silent looping clip, so its first three boxes are on and locked; a
// YouTube or Vimeo page has its own player, which knows only autoplay. The
// tests are plain substrings of the lower-cased text, GIF first. The rules
// apply from the first change of the text, not to the values an edited
// layer shows when the sheet opens.
//
// The opener (the website video tool) makes the sheet from the storyboard
// "Starlane" under "TPVideoURLEntryController", sets `delegate` (and, to
// edit, `selectedLayer`), then presents it as a sheet of the current
// window's side panel. Cancel hands nothing on.
//
// The stock-video button opens "/getvideos" on the maker's configured site,
// with "t=" and the machine's serial number. The serial goes to that site
// only, and only over https or to this machine, never to an address from
// anywhere else.
#include <memory>
#include <string>

#include "platform/foundation/notification_center.h"
#include "plugin/cloud/share_controller.h"

namespace appkit {
class NSButton;
}
namespace sketch {
class MSLayer;
}

namespace zelto {

class TPVideoURLEntryController;

inline constexpr const char* kVideoURLEntryControllerIdentifier = "TPVideoURLEntryController";
inline constexpr const char* kVideoURLEntryHelpText =
    "A layer can embed a video player. Starlane supports YouTube and Vimeo";

class TPVideoURLEntryControllerDelegate {
 public:
  virtual ~TPVideoURLEntryControllerDelegate() = default;
  // The link as typed, then whether each box is on (a locked box counts
  // with its state).
  virtual void controllerDidEnterURLAsString(TPVideoURLEntryController& controller, const std::string& url,
                                             bool autoPlay, bool loop, bool noControls, bool cover) = 0;
};


// The address the stock-video button opens: "/getvideos?t=" on the maker's
// configured site, followed by the serial number when that site is https
// or this machine (percent-encoded; nothing after "t=" without one).
std::string stockVideosAddress();

class TPVideoURLEntryController : public TDShareController {
  RT_CLASS(TPVideoURLEntryController)
 public:
  TPVideoURLEntryController();
  ~TPVideoURLEntryController() override;

  std::shared_ptr<TPVideoURLEntryControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TPVideoURLEntryControllerDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<sketch::MSLayer> selectedLayer() const { return selectedLayer_.lock(); }
  void setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer) { selectedLayer_ = layer; }

  // Weak outlets: the sheet's view holds them.
  std::shared_ptr<appkit::NSButton> checkboxAutoPlay() const { return checkboxAutoPlay_.lock(); }
  std::shared_ptr<appkit::NSButton> checkboxLoop() const { return checkboxLoop_.lock(); }
  std::shared_ptr<appkit::NSButton> checkboxNoControls() const { return checkboxNoControls_.lock(); }
  std::shared_ptr<appkit::NSButton> checkboxCover() const { return checkboxCover_.lock(); }
  std::shared_ptr<appkit::NSButton> coverrButton() const { return coverrButton_.lock(); }

  // Fills the field and the boxes from the selected layer's stored values
  // (a missing flag reads off); the link rules are not applied.
  void updateForLayer();
  // Applies the link rules to the boxes.
  void showRelevantButtons();
  bool isGifLink() const;
  bool isYoutubeLink() const;
  bool isVimeoLink() const;

  void performPressed(const rt::ObjectPtr& sender);
  void coverrPressed(const rt::ObjectPtr& sender);
  void helpPressed(const rt::ObjectPtr& sender) override;
  // The link field is for typing a link, not for sharing one: focusing it
  // leaves the pasteboard alone.
  void textFieldDidBecomeFirstResponder(TDTextField& field) override;

  void viewDidLoad() override;
  void viewWillAppear() override;

 protected:
  void addControls(appkit::NSView& root) override;

 private:
  std::string lowercasedLink() const;

  std::weak_ptr<TPVideoURLEntryControllerDelegate> delegate_;
  std::weak_ptr<sketch::MSLayer> selectedLayer_;
  std::weak_ptr<appkit::NSButton> checkboxAutoPlay_;
  std::weak_ptr<appkit::NSButton> checkboxLoop_;
  std::weak_ptr<appkit::NSButton> checkboxNoControls_;
  std::weak_ptr<appkit::NSButton> checkboxCover_;
  std::weak_ptr<appkit::NSButton> coverrButton_;
  ns::NotificationCenter::Token textObserver_ = 0;
};

}  // namespace zelto

#pragma once
// The help popup of the editor's toolbar: a small popover with three ways to
// learn the editor (a tutorial video, a tutorial document that ships with
// the plug-in, the documentation page). The help item opens it at any time;
// the toolbar's first-use tip opens it by itself on the first openings.
//
// Contract: every `showPopupForView` makes a new popover and view that live
// while shown; the link actions leave the popover open; a click outside
// closes it (transient), as does `dismiss`.
#include <memory>
#include <string>

#include "platform/appkit/view.h"

namespace appkit {
class NSPopover;
}

namespace zelto {

class TPToolbarHelpPopup : public appkit::NSView {
  RT_CLASS(TPToolbarHelpPopup)
 public:
  static constexpr const char* kNibName = "TPToolbarHelpPopup";
  static constexpr const char* kTutorialName = "TimelineTutorial2.0";
  static constexpr const char* kTutorialType = "sketch";
  static constexpr const char* kHostApplication = "Sketch";

  explicit TPToolbarHelpPopup(gfx::Rect frame = {});

  // The popover that shows the view.
  std::weak_ptr<appkit::NSPopover> parent;

  // Shown below the view; answers the popover (null when there is no view
  // to point at or no layout to show).
  static std::shared_ptr<appkit::NSPopover> showPopupForView(const std::shared_ptr<appkit::NSView>& view);

  void youtubePressed(const rt::ObjectPtr& sender);
  void sketchPressed(const rt::ObjectPtr& sender);
  void docsPressed(const rt::ObjectPtr& sender);
  void dismiss();

  // The tutorial video's page ("/watch" with the video, its playlist and
  // index 1) and the editor's documentation page: both are settings.
  static std::string tutorialVideoAddress();
  static std::string documentationAddress();
};

// Registers the popup's nib; the plug-in's load does it, and each use again.
void registerToolbarHelpNib();

}  // namespace zelto

/*
 * Builds and shows the help popover for the interactions toolbar. A builder registered under the
 * popup's nib name lays out a heading, three link buttons and a close button on a
 * TPToolbarHelpPopup, whose constructor binds each button's action string to a member function.
 * showPopupForView registers that builder again, takes the popup it makes, wraps it in a view
 * controller inside a transient popover anchored to the given view, and then stores the popover as
 * the popup's parent so that dismiss can close it. Each link logs an event and then opens either a
 * web address built from configurable settings or a tutorial file from the plugin bundle.
 */
#include "plugin/foundation/url_utils.h"
#include "plugin/interactions/toolbar_help.h"


#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/workspace.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"

namespace zelto {

// These names match the popup's parent field and the four action strings that the buttons and the
// constructor use.
RT_DEFINE_CLASS(TPToolbarHelpPopup, appkit::NSView, "parent", "youtubePressed:", "sketchPressed:", "docsPressed:",
                "dismiss")

namespace {

// Where the tutorial video lives; only the page's path and query keys are fixed.
constexpr config::Setting kHelpVideoSiteURL{"ZELTO_HELP_VIDEO_SITE_URL", "helpVideoSiteURL", "https://www.youtube.com"};
constexpr config::Setting kHelpVideoID{"ZELTO_HELP_VIDEO_ID", "helpVideoID", "zeltoTimeline"};
constexpr config::Setting kHelpVideoPlaylistID{"ZELTO_HELP_VIDEO_PLAYLIST", "helpVideoPlaylistID", "zeltoTutorials"};

// The layout is placed inside this 300 by 168 box: the heading sits at y 132 and the close button
// at x 268.
constexpr gfx::Size kPopupSize{300, 168};

// The popup's layout: a heading, the three links, a close button.
std::vector<rt::ObjectPtr> buildHelpPopup(const rt::ObjectPtr&) {
  auto popup = std::make_shared<TPToolbarHelpPopup>(gfx::Rect{{0, 0}, kPopupSize});
  auto heading = appkit::NSTextField::labelWithString("New to interactions? Start here:");
  heading->setFrame({16, 132, 240, 20});
  popup->addSubview(heading);
  struct Link {
    const char* title;
    const char* action;
  };
  const Link links[] = {{"Watch the tutorial video", "youtubePressed:"},
                        {"Open the tutorial document", "sketchPressed:"},
                        {"Read the documentation", "docsPressed:"}};
  // The buttons stack downward in 36-point steps at y 92, 56 and 20. The last 28-high button
  // therefore ends at 48, above the popup's bottom edge.
  double y = 92;
  for (const auto& link : links) {
    auto button = appkit::NSButton::buttonWithTitle(link.title, popup, link.action);
    button->setFrame({16, y, 268, 28});
    popup->addSubview(button);
    y -= 36;
  }
  auto close = appkit::NSButton::buttonWithTitle("x", popup, "dismiss");
  close->setFrame({268, 136, 24, 24});
  close->setBordered(false);
  popup->addSubview(close);
  return {popup};
}

}  // namespace

// Each handler captures this, so the binding only works while this popup exists.
TPToolbarHelpPopup::TPToolbarHelpPopup(gfx::Rect frame) : NSView(frame) {
  setActionHandler("youtubePressed:", [this](const rt::ObjectPtr& sender) { youtubePressed(sender); });
  setActionHandler("sketchPressed:", [this](const rt::ObjectPtr& sender) { sketchPressed(sender); });
  setActionHandler("docsPressed:", [this](const rt::ObjectPtr& sender) { docsPressed(sender); });
  setActionHandler("dismiss", [this](const rt::ObjectPtr&) { dismiss(); });
}

// The site value goes in exactly as configured. Only the video and playlist identifiers are
// percent-encoded, and each is placed after its own query key; the index is fixed at 1.
std::string TPToolbarHelpPopup::tutorialVideoAddress() {
  return config::value(kHelpVideoSiteURL) + "/watch?v=" + percentEncoded(config::value(kHelpVideoID)) +
         "&list=" + percentEncoded(config::value(kHelpVideoPlaylistID)) + "&index=1";
}

std::string TPToolbarHelpPopup::documentationAddress() { return config::makerSiteAddress("/docs/latest/timeline"); }

void registerToolbarHelpNib() { appkit::NSNib::registerNib(TPToolbarHelpPopup::kNibName, &buildHelpPopup); }

std::shared_ptr<appkit::NSPopover> TPToolbarHelpPopup::showPopupForView(const std::shared_ptr<appkit::NSView>& view) {
  return tpProtect("+[TPToolbarHelpPopup showPopupForView:]", std::shared_ptr<appkit::NSPopover>(), [&] {
    std::shared_ptr<appkit::NSPopover> popover;
    // Registered again before each use: a test that clears the registry keeps the popup.
    registerToolbarHelpNib();
    auto popup = appkit::NSNib::firstObjectOfClass<TPToolbarHelpPopup>(kNibName);
    // A variant without a help item has nothing to point at.
    if (!popup || !view) return popover;
    auto controller = std::make_shared<appkit::NSViewController>();
    controller->setView(popup);
    popover = std::make_shared<appkit::NSPopover>();
    popover->setContentSize(popup->frame().size());
    // A transient popover closes on its own when the user clicks outside it, so the close button
    // is not the only way out.
    popover->setBehavior(appkit::NSPopoverBehavior::Transient);
    popover->setAnimates(true);
    popover->setContentViewController(controller);
    popover->showRelativeToRect(view->bounds(), view, appkit::NSRectEdge::MaxY);
    // This is set only after the popover is shown. dismiss reaches the popover only through this
    // link and does nothing once the link is gone.
    popup->parent = popover;
    return popover;
  });
}

void TPToolbarHelpPopup::youtubePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPToolbarHelpPopup youtubePressed:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Prototype.Interaction.Help-Tip.Youtube");
    ns::Workspace::shared().openURL(tutorialVideoAddress());
  });
}

void TPToolbarHelpPopup::sketchPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPToolbarHelpPopup sketchPressed:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Prototype.Interaction.Help-Tip.Tutorial");
    auto path = ns::Bundle::pluginBundle().pathForResource(kTutorialName, kTutorialType);
    // If the tutorial is missing from the bundle, the error is logged and no file is opened; the
    // event above has already been logged.
    if (!path) return TPLogging::shared()->logError("The timeline tutorial is missing from the bundle");
    ns::Workspace::shared().openFile(*path, kHostApplication);
  });
}

void TPToolbarHelpPopup::docsPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPToolbarHelpPopup docsPressed:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Prototype.Interaction.Help-Tip.Docs");
    ns::Workspace::shared().openURL(documentationAddress());
  });
}

void TPToolbarHelpPopup::dismiss() {
  tpProtect("-[TPToolbarHelpPopup dismiss]", [&] {
    if (auto popover = parent.lock()) popover->close();
  });
}

}  // namespace zelto

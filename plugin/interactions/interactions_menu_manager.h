#pragma once
// The editor's own main menu bar. While the editor is shown in the key
// window, `setup` replaces the application's top-level menu items: the
// host's application and File menus, then the editor's Edit, View, Layer,
// Transition, Plugin, Learn and Back to Sketch menus, Login for a user
// without a named account, then the host's Window and Help menus. A host
// menu the bar lacks is left out. `tearDown` puts back the items the main
// menu held at the first `setup` of the process.
//
// Every item's target is the manager, a responder so that the items'
// actions reach it by name; the actions act on whatever the current
// context holds and report nothing. No item is validated against
// the editor's state: an item with an action is always enabled.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/appkit/responder.h"
#include "plugin/foundation/config.h"
#include "plugin/preview/interactions_services.h"

namespace appkit {
class NSMenuItem;
}

namespace zelto {

class TPInteractionsController;
class TPInteractionsToolbar;

// The Learn menu's pages. Empty: the page on the maker's site.
inline constexpr config::Setting kEditorIntroVideoURL{"ZELTO_EDITOR_VIDEO_URL", "editorIntroVideoURL", ""};
inline constexpr config::Setting kEditorTutorialURL{"ZELTO_EDITOR_TUTORIAL_URL", "editorTutorialURL", ""};
inline constexpr config::Setting kEditorDocsURL{"ZELTO_EDITOR_DOCS_URL", "editorDocsURL", ""};

class TPInteractionsMenuManager : public appkit::NSResponder {
  RT_CLASS(TPInteractionsMenuManager)
 public:
  using Items = std::vector<std::shared_ptr<appkit::NSMenuItem>>;

  std::weak_ptr<TPInteractionsController> interactionsController;
  std::weak_ptr<TPInteractionsToolbar> toolbar;
  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  void setContext(const std::shared_ptr<TDWindowContext>& context) { context_ = context; }

  // Builds the bar afresh; nothing without a main menu.
  void setup();
  // Nothing before the first `setup`: there is no host bar to give back.
  void tearDown();
  // Whether the editor's bar is up (set up and not torn down since).
  bool isSetUp() const { return isSetUp_; }
  // The main menu's items at the first `setup` of the process.
  static const Items& originalItems();

  // ---- item actions ----
  void undo();
  void redo();
  void zoomIn();
  void zoomOut();
  void zoomToActual();
  void zoomToFit();
  // Each selected layer toggles on its own: visible ones hide, hidden ones
  // show; then each posts its change, so the whole is one undo step.
  void showHideSelectedLayer();
  void rotateSelectedLayers();
  void scaleSelectedLayer();
  void animationPlay();
  void animationPlayAll();
  void animationKeyframeDuplicateFirst();
  void animationKeyframeDuplicateLast();
  void animationKeyframeDelete();
  void animationChangeDuration();
  void animationChangeDelay();
  void timelineExportGif();
  void timelineExportVideo();
  void timelineShareLink();
  void closeTimeline();
  void learnOpenVideo();
  void learnOpenTutorial();
  void learnOpenDocs();
  void login();

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::weak_ptr<TDWindowContext> context_;
  bool isSetUp_ = false;
};

}  // namespace zelto

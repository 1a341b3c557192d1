// The two toolbar variants of the storyboard "Interactions", each carried by
// a window controller of its own: items, their images (with the dark-theme
// image names), labels, tool tips, actions and the toolbar's outlets.
#include <memory>

#include "platform/appkit/control.h"
#include "platform/appkit/image.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/window.h"
#include "plugin/interactions/interactions_toolbar.h"
#include "plugin/ui/control_utils.h"

namespace zelto {

namespace {

// Each zoom button is 32 by 24, so the zoom view is 3 × 32 = 96 wide; the help button reuses the
// height for a 24 by 24 square.
constexpr double kZoomButtonWidth = 32, kZoomButtonHeight = 24;

// One laid-out item: its image is "toolbar_<art>", "toolbar_dark_<art>" in the dark theme.
struct ToolbarItemLayout {
  const char* identifier;
  const char* label;
  const char* art;
  const char* toolTip;
  // The selector sent to the toolbar. Names ending in a colon take the sender, matching the
  // toolbar's `...Pressed(sender)` methods.
  const char* action;
};

// `Item` defaults to the plain toolbar item. The play outlets pass `NSToolbarPlayItem` so that
// their items can later swap to a stop image. The art name builds both images: art "play_all"
// gives "toolbar_play_all", and "toolbar_dark_play_all" in the dark theme.
template <class Item = appkit::NSToolbarItem>
std::shared_ptr<Item> addToolbarItem(TPInteractionsToolbar& toolbar, const ToolbarItemLayout& layout) {
  auto item = std::make_shared<Item>(layout.identifier);
  item->setLabel(layout.label);
  item->setToolTip(layout.toolTip);
  item->setImage(toolbarImageNamed(std::string("toolbar_") + layout.art));
  setTnDarkImageName(*item, std::string("toolbar_dark_") + layout.art);
  // `shared_from_this` needs the toolbar to be owned by a `shared_ptr` already, so the layouts
  // create it with `make_shared` before adding any item.
  item->setTarget(toolbar.shared_from_this());
  item->setAction(layout.action);
  // From here the toolbar's item list holds the item. The returned pointer usually lands in a weak
  // outlet, which keeps it alive no longer.
  toolbar.addItem(item);
  return item;
}

void addBackItem(TPInteractionsToolbar& toolbar) {
  toolbar.backToSketchItem =
      addToolbarItem(toolbar, {"back", "Back to Sketch", "back", "Leave the editor", "backToSketchPressed:"});
}

// Built by hand rather than through `addToolbarItem`: the item has no image or action of its own.
// Its view carries three buttons, and no target is set here.
void addZoomItem(TPInteractionsToolbar& toolbar) {
  auto item = std::make_shared<TPToolbarZoomItem>("zoom");
  // Shown until the toolbar writes the context's magnification as the label.
  item->setLabel("100%");
  item->setToolTip("Zoom the canvas");
  auto view = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 3 * kZoomButtonWidth, kZoomButtonHeight});
  const char* titles[] = {"-", "1:1", "+"};
  std::shared_ptr<appkit::NSButton> buttons[3];
  for (int i = 0; i < 3; ++i) {
    buttons[i] = appkit::NSButton::buttonWithTitle(titles[i]);
    // Laid out left to right at x 0, 32 and 64, in the order "-", "1:1", "+".
    buttons[i]->setFrame({i * kZoomButtonWidth, 0, kZoomButtonWidth, kZoomButtonHeight});
    view->addSubview(buttons[i]);
  }
  item->zoomOutButton = buttons[0];
  item->zoomButton = buttons[1];
  item->zoomInButton = buttons[2];
  item->setView(view);
  // No outlet is assigned, unlike the other items.
  toolbar.addItem(item);
  // Left for `bindZoomButtons` to find, as a storyboard that does not connect it.
}

void addHelpItem(TPInteractionsToolbar& toolbar) {
  // The item keeps its image and action, and also gets a borderless image-only button as its view,
  // aimed at the same `helpPressed:`.
  auto item = addToolbarItem(toolbar, {"help", "Help", "help", "Learn the editor", "helpPressed:"});
  // The help popup points at the item's view.
  auto button = appkit::NSButton::buttonWithTitle("", toolbar.shared_from_this(), "helpPressed:");
  button->setFrame({0, 0, kZoomButtonHeight, kZoomButtonHeight});
  button->setImage(item->image());
  button->setBordered(false);
  item->setView(button);
  toolbar.helpItem = item;
}

void addExportItems(TPInteractionsToolbar& toolbar) {
  // Both variants share these five items, in this order. Settings and feedback get no outlet, so
  // the toolbar cannot reach them by name.
  toolbar.exportGIFItem = addToolbarItem(toolbar, {"gif", "GIF", "gif", "Export a GIF", "exportGifPressed:"});
  toolbar.exportVideoItem =
      addToolbarItem(toolbar, {"video", "Video", "video", "Export a video", "exportVideoPressed:"});
  toolbar.shareItem = addToolbarItem(toolbar, {"share", "Share", "share", "Share a link", "sharePressed:"});
  addToolbarItem(toolbar, {"settings", "Settings", "settings", "Export settings", "settingsPressed:"});
  addToolbarItem(toolbar, {"feedback", "Feedback", "feedback", "Send us feedback", "feedbackPressed:"});
}

// Items in order: back, zoom, play once, play all, the five export items, help. The toolbar's own
// identifier differs from the storyboard identifier it is registered under.
std::shared_ptr<TPInteractionsToolbar> animationsToolbarLayout() {
  auto toolbar = std::make_shared<TPInteractionsToolbar>("TPAnimationsToolbar");
  addBackItem(*toolbar);
  addZoomItem(*toolbar);
  toolbar->playOnceItem = addToolbarItem<NSToolbarPlayItem>(
      *toolbar, {"playOne", "Play", "play", "Play the transition", "playOnePressed:"});
  toolbar->playAllItem = addToolbarItem<NSToolbarPlayItem>(
      *toolbar, {"playAll", "Play All", "play_all", "Play every keyframe", "playAllPressed:"});
  addExportItems(*toolbar);
  addHelpItem(*toolbar);
  return toolbar;
}

// Same frame as the animations variant, but with add action, play transition and run (all play
// items), record and code export in place of the two play items.
std::shared_ptr<TPInteractionsToolbar> componentsToolbarLayout() {
  auto toolbar = std::make_shared<TPInteractionsToolbar>("TPComponentsToolbar");
  addBackItem(*toolbar);
  addZoomItem(*toolbar);
  toolbar->addTransitionItem = addToolbarItem<NSToolbarPlayItem>(
      *toolbar, {"addAction", "Add Action", "add_action", "Add an action to the selection", "addActionPressed:"});
  toolbar->playOnceItem = addToolbarItem<NSToolbarPlayItem>(
      *toolbar, {"playTransition", "Play", "play", "Play the transition", "playTransitionPressed:"});
  toolbar->runComponentItem = addToolbarItem<NSToolbarPlayItem>(
      *toolbar, {"run", "Run", "run", "Run the component", "runComponentPressed:"});
  toolbar->recordItem = addToolbarItem(*toolbar, {"record", "Record", "record", "Record the screen", "recordPressed:"});
  toolbar->exportCodeItem =
      addToolbarItem(*toolbar, {"exportCode", "Code", "code", "Export the code", "exportCodePressed:"});
  addExportItems(*toolbar);
  addHelpItem(*toolbar);
  return toolbar;
}

// The registered closure captures only the layout function. Each time the storyboard instantiates
// the identifier, it builds a fresh 1280 by 800 window with a newly laid-out toolbar, so no two
// uses share items.
void registerToolbarScene(const char* identifier, std::shared_ptr<TPInteractionsToolbar> (*layout)()) {
  appkit::NSStoryboard::registerController(TPInteractionsToolbar::kStoryboard, identifier, [layout] {
    auto window = appkit::NSWindow::make({0, 0, 1280, 800});
    window->setToolbar(layout());
    return std::make_shared<appkit::NSWindowController>(window);
  });
}

}  // namespace

// Registered again before each use: a test that clears the registry keeps the toolbars.
void registerToolbarScenes() {
  registerToolbarScene(TPInteractionsToolbar::kAnimationsIdentifier, &animationsToolbarLayout);
  registerToolbarScene(TPInteractionsToolbar::kComponentsIdentifier, &componentsToolbarLayout);
}

}  // namespace zelto

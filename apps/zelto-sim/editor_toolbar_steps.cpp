// Scenario verbs of the interactions editor's toolbar:
//   editor-toolbar {press}         with "press" (an item's identifier, such
//                                  as "run", "back", "help", "zoom-in",
//                                  "zoom-out" or "zoom" for the zoom item's
//                                  buttons) presses it as a click would and
//                                  lets the editor settle; then an
//                                  "editor-toolbar" line: the items in order
//                                  (identifier, label, enabled, image name),
//                                  the zoom label, the back title and the
//                                  size mode
#include "apps/zelto-sim/interactions_scene.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "plugin/interactions/interactions_toolbar.h"

namespace zelto::sim {

namespace {

std::shared_ptr<TPInteractionsToolbar> editorToolbarOf(const TPInteractionsController& editor) {
  if (!editor.toolbar) throw rt::Exception("the interactions editor shows no toolbar");
  return editor.toolbar;
}

void pressToolbarItem(TPInteractionsToolbar& toolbar, const std::string& name) {
  auto zoom = toolbar.zoomItem.lock();
  const std::pair<const char*, std::shared_ptr<appkit::NSButton>> zoomButtons[] = {
      {"zoom-in", zoom ? zoom->zoomInButton : nullptr},
      {"zoom-out", zoom ? zoom->zoomOutButton : nullptr},
      {"zoom", zoom ? zoom->zoomButton : nullptr}};
  for (const auto& [buttonName, button] : zoomButtons)
    if (name == buttonName) {
      if (!button) throw rt::Exception("the toolbar has no zoom buttons");
      button->performClick(nullptr);
      return;
    }
  auto item = toolbar.itemWithIdentifier(name);
  if (!item) throw rt::Exception("the toolbar has no item \"" + name + "\"");
  item->sendAction();
}

void editorToolbar(Scene& scene, const rt::Value& step) {
  auto editor = openEditor(scene);
  auto toolbar = editorToolbarOf(*editor);
  if (step["press"].isString()) {
    pressToolbarItem(*toolbar, step["press"].string());
    ns::RunLoop::main().runUntilIdle();
    toolbar = editorToolbarOf(*editor);
  }
  rt::Value::Array items;
  for (const auto& item : toolbar->items())
    items.push_back(rt::Value::dictOf({{"identifier", item->itemIdentifier()},
                                       {"label", item->label()},
                                       {"enabled", item->isEnabled()},
                                       {"image", item->image() ? rt::Value(item->image()->name()) : rt::Value()}}));
  auto zoom = toolbar->zoomItem.lock();
  scene.trace().emit("editor-toolbar",
                     rt::Value::dictOf({{"items", rt::Value(items)},
                                        {"zoom", zoom ? rt::Value(zoom->label()) : rt::Value()},
                                        {"back", toolbar->backButtonTitle()},
                                        {"installed", toolbar->isInstalled()},
                                        {"sizeMode", static_cast<long>(toolbar->sizeMode())}}));
}

const bool kEditorToolbarRows = addSteps({{"editor-toolbar", editorToolbar}});

}  // namespace

}  // namespace zelto::sim

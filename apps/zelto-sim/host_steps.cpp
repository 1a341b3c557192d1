// Scenario verbs of the stand-in host: what a user does in the host.
//   open {path}, new, makeKey, select {layers: [names]},
//   move {layer, by: [dx, dy]}, resize {layer, size: [w, h]}, mouseDown,
//   drag {layer, by}, mouseUp, editText {layer, text},
//   setVisible {layer, visible}, switchArtboard {artboard}, toggleInspector,
//   enterPresentation, leavePresentation, insertArtboardTool, undo,
//   menu {title}, advance {seconds}, activateApp,
//   save {path}, close,
//   screenshot {path, window?}   a PNG of the current document's window, or
//                                of the window with that title
#include <functional>
#include <vector>

#include "apps/zelto-sim/steps.h"
#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/popover.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/application.h"
#include "platform/sketch/document.h"
#include "platform/sketch/user_actions.h"

namespace zelto::sim {
namespace {

// Built fresh on each call, so after open or new every later verb acts on whatever
// scene.document() returns at that moment.
sketch::UserActions actions(Scene& scene) { return sketch::UserActions(scene.document()); }

// Reads a two-number array, e.g. "by": [10, -5] gives {10, -5}. Entries that are not numbers yield
// whatever doubleValue returns.
std::pair<double, double> pair(const rt::Value& step, const char* key) {
  return {step[key].at(0).doubleValue(), step[key].at(1).doubleValue()};
}

// On failure, the controller's error text becomes the exception. On success the document is put
// under undo watching and its window made key, so later verbs find it as the current one.
void open(Scene& scene, const rt::Value& step) {
  ns::Error error;
  auto document = sketch::DocumentController::shared().openDocument(scene.inputPath(step), &error);
  if (!document) throw rt::Exception(error.localizedDescription());
  scene.watchUndo(document);
  sketch::UserActions(document).makeWindowKey();
}

// Mirrors open: watched for undo and made key, but it has no file.
void newDocument(Scene& scene, const rt::Value&) {
  auto document = sketch::DocumentController::shared().newDocument();
  scene.watchUndo(document);
  sketch::UserActions(document).makeWindowKey();
}

// Layers are resolved by name in the order given and selected together in one action.
void select(Scene& scene, const rt::Value& step) {
  std::vector<std::shared_ptr<sketch::MSLayer>> layers;
  for (const auto& name : step["layers"].array()) layers.push_back(scene.layer(name));
  actions(scene).selectLayers(layers);
}

// The cast yields null for any layer that is not a text layer, which is reported by name instead
// of being edited.
void editText(Scene& scene, const rt::Value& step) {
  auto text = std::dynamic_pointer_cast<sketch::MSTextLayer>(scene.layer(step["layer"]));
  if (!text) throw rt::Exception("\"" + step["layer"].string() + "\" is no text layer");
  actions(scene).finishEditingText(text, step["text"].string());
}

// Only an artboard group is accepted. Any other layer type throws with its name.
void switchArtboard(Scene& scene, const rt::Value& step) {
  auto artboard = std::dynamic_pointer_cast<sketch::MSArtboardGroup>(scene.layer(step["artboard"]));
  if (!artboard) throw rt::Exception("\"" + step["artboard"].string() + "\" is no artboard");
  actions(scene).switchArtboard(artboard);
}

// Finds an item by title anywhere below the Plugins menu and chooses it.
void menu(Scene&, const rt::Value& step) {
  const std::string& title = step["title"].string();
  // A depth-first search in menu order. An item with a submenu is never chosen, even if its title
  // matches; it is searched instead. The first leaf with that title wins.
  std::function<bool(const std::shared_ptr<appkit::NSMenu>&)> choose = [&](const auto& menu) {
    if (!menu) return false;
    for (long i = 0; i < menu->numberOfItems(); ++i) {
      auto item = menu->itemAtIndex(i);
      if (item->title() == title && !item->hasSubmenu()) {
        menu->performActionForItemAtIndex(i);
        return true;
      }
      // For a leaf item the submenu is empty, which the null check at the top turns into false.
      if (choose(item->submenu())) return true;
    }
    return false;
  };
  // Only the Plugins menu is searched, so host menu items with the same title are never reached.
  if (!choose(sketch::Application::shared().pluginsMenu()))
    throw rt::Exception("no menu item titled \"" + title + "\"");
}

// The step's path is resolved by scene.outputPath. A failed save throws the host's error text.
void save(Scene& scene, const rt::Value& step) {
  ns::Error error;
  if (!scene.document()->saveToPath(scene.outputPath(step), &error)) throw rt::Exception(error.localizedDescription());
}

// The named window (a title among the application's windows, their sheets
// and the shown popovers), else the current document's, as pixels in a PNG.
void screenshot(Scene& scene, const rt::Value& step) {
  // Without "window", the current document's window is used.
  std::shared_ptr<appkit::NSWindow> window;
  if (step.contains("window")) {
    const std::string& title = step["window"].string();
    std::vector<std::shared_ptr<appkit::NSWindow>> candidates;
    // Each application window comes first, followed by its sheets. Windows of shown popovers are
    // added after all of them.
    for (const auto& w : appkit::NSApplication::shared().windows()) {
      candidates.push_back(w);
      candidates.insert(candidates.end(), w->sheets().begin(), w->sheets().end());
    }
    for (const auto& p : appkit::NSPopover::shownPopovers()) candidates.push_back(p->popoverWindow());
    // The loop does not stop at the first hit, so with duplicate titles the last candidate wins.
    // That means a popover beats a sheet, and a sheet beats its window.
    for (const auto& w : candidates)
      if (w && w->title() == title) window = w;
    if (!window) throw rt::Exception("no window titled \"" + title + "\"");
  } else {
    window = scene.document()->window();
  }
  std::string file = scene.outputPath(step);
  // The snapshot's pixel size is what gets traced, so a window on a scaled display may report more
  // pixels than its size in points.
  gfx::Bitmap pixels = window->snapshot();
  if (!gfx::writePNG(pixels, file)) throw rt::Exception("cannot write " + file);
  // The path is traced as the step gave it, not as resolved, keeping the trace independent of the
  // output directory.
  scene.trace().emit("screenshot", rt::Value::dictOf({{"path", step["path"]}, {"width", pixels.width()}, {"height", pixels.height()}}));
}

// Verbs small enough to need no helper are inline lambdas. Each lambda builds its UserActions for
// the current document.
[[maybe_unused]] const bool kHostRows = addSteps({
    {"open", open},
    {"new", newDocument},
    {"makeKey", [](Scene& s, const rt::Value&) { actions(s).makeWindowKey(); }},
    {"select", select},
    {"move", [](Scene& s, const rt::Value& step) {
       // "by" is an offset [dx, dy] applied to the layer.
       auto [dx, dy] = pair(step, "by");
       actions(s).moveLayer(s.layer(step["layer"]), dx, dy);
     }},
    {"resize", [](Scene& s, const rt::Value& step) {
       auto [w, h] = pair(step, "size");
       // Passes the new [w, h] as the inspector's size fields would.
       actions(s).resizeFromInspector(s.layer(step["layer"]), {w, h});
     }},
    {"mouseDown", [](Scene& s, const rt::Value&) { actions(s).mouseDown(); }},
    {"drag", [](Scene& s, const rt::Value& step) {
       auto [dx, dy] = pair(step, "by");
       // Meant to run between mouseDown and mouseUp, which are separate verbs so a scenario can
       // check state mid-drag.
       actions(s).mouseDrag(s.layer(step["layer"]), dx, dy);
     }},
    {"mouseUp", [](Scene& s, const rt::Value&) { actions(s).mouseUp(); }},
    {"editText", editText},
    {"setVisible", [](Scene& s, const rt::Value& step) {
       // A missing "visible" key gives whatever boolValue returns for a null Value.
       actions(s).setLayerVisible(s.layer(step["layer"]), step["visible"].boolValue());
     }},
    {"switchArtboard", switchArtboard},
    {"toggleInspector", [](Scene& s, const rt::Value&) { actions(s).toggleInspector(); }},
    {"enterPresentation", [](Scene& s, const rt::Value&) { actions(s).enterPresentationMode(); }},
    {"leavePresentation", [](Scene& s, const rt::Value&) { actions(s).leavePresentationMode(); }},
    {"insertArtboardTool", [](Scene& s, const rt::Value&) { actions(s).pickInsertArtboardTool(); }},
    {"undo", [](Scene& s, const rt::Value&) { actions(s).undo(); }},
    {"menu", menu},
    {"advance", [](Scene&, const rt::Value& step) { ns::RunLoop::main().advance(step["seconds"].doubleValue()); }},
    {"activateApp", [](Scene&, const rt::Value&) { appkit::NSApplication::shared().activate(); }},
    {"save", save},
    {"close", [](Scene& s, const rt::Value&) { sketch::DocumentController::shared().closeDocument(s.document()); }},
    {"screenshot", screenshot},
});

}  // namespace
}  // namespace zelto::sim

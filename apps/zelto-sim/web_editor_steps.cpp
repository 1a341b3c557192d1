// Scenario verb of the website editors (the web animation and hover
// effect sheets on the current window's panel):
//   web-editor {kind: "animation" | "hover", overlay?, pick?, css?,
//               duration?, path?, save? | remove?}
//       Opens the sheet through the panel's tool ("Entrance animation",
//       "Hover effect", or the overlay animation with "overlay") unless one
//       of that kind is open, and lets its page finish loading. "pick"
//       (a catalogue link, "animation://…" or "hover://…") is what a click
//       on the page asks for; "css" is typed into the CSS box (for an
//       animation: [from, to]); "duration" into its field. "path" takes a
//       picture of the sheet, its page drawn by the real web engine. Then Save or Remove is pressed. Prints a
//       "webEditor" line: the editor's kind, its title and controls, the
//       page's answer to the pick, whether the sheet is still open, and
//       what the selected layers store ("enterAnimation", "loadOnScroll",
//       "hover", their first link and its animation).
#include "apps/zelto-sim/panel_scene.h"
#include "apps/zelto-sim/steps.h"
#include "apps/zelto-sim/web_pictures.h"
#include "platform/appkit/control.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_links.h"
#include "plugin/model/action.h"
#include "plugin/model/animation_web.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/website/animation_controller.h"
#include "plugin/website/hover_controller.h"

namespace zelto::sim {
namespace {

// The open sheet of that kind on the panel, if any.
std::shared_ptr<TPWebEditorController> openEditor(Scene& scene, bool hover) {
  auto presenter = panelOf(scene)->sheetPresenter();
  if (!presenter) return nullptr;
  for (const auto& shown : presenter->presentedViewControllers()) {
    if (hover && std::dynamic_pointer_cast<TPHoverController>(shown))
      return std::static_pointer_cast<TPWebEditorController>(shown);
    if (!hover && std::dynamic_pointer_cast<TPAnimationController>(shown))
      return std::static_pointer_cast<TPWebEditorController>(shown);
  }
  return nullptr;
}

bool isOpen(Scene& scene, const std::shared_ptr<TPWebEditorController>& editor) {
  auto presenter = panelOf(scene)->sheetPresenter();
  if (!presenter) return false;
  const auto& shown = presenter->presentedViewControllers();
  return std::find(shown.begin(), shown.end(), editor) != shown.end();
}

rt::Value textOf(const std::shared_ptr<appkit::NSTextView>& view) { return view ? rt::Value(view->string()) : rt::Value(); }
rt::Value textOf(const std::shared_ptr<appkit::NSTextField>& field) {
  return field ? rt::Value(field->stringValue()) : rt::Value();
}
rt::Value curveOf(const std::shared_ptr<appkit::NSPopUpButton>& popup) {
  return popup ? rt::Value(popup->titleOfSelectedItem()) : rt::Value();
}

// A stored model dictionary without its generated identifiers.
rt::Value withoutIDs(const rt::Value& stored) {
  if (!stored.isDictionary()) return stored;
  rt::Value::Dictionary out;
  for (const auto& [key, value] : stored.dict())
    if (key != "modelID" && key != "model_version" && key != "variableID") out[key] = value;
  return rt::Value(out);
}

rt::Value storedOf(const std::shared_ptr<sketch::MSLayer>& layer) {
  rt::Value::Dictionary out{{"layer", layer->name()}};
  for (const char* key : {"enterAnimation", "loadOnScroll", "hover"}) {
    const rt::Value value = TPHostAccess::getZeltoModelProperty(key, layer);
    if (!value.isNull()) out[key] = withoutIDs(value);
  }
  const auto links = tp_presentAndDismissActions(layer);
  if (!links.empty()) {
    auto link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(links.front());
    out["link"] = link ? rt::Value::dictOf({{"isOverlay", link->isOverlay},
                                            {"webAnimation", link->webAnimation
                                                                 ? withoutIDs(link->webAnimation->toDictionary())
                                                                 : rt::Value()}})
                       : rt::Value(links.front()->objcClass().name());
  }
  return rt::Value(out);
}

std::shared_ptr<TPWebEditorController> showEditor(Scene& scene, bool hover, bool overlay) {
  if (auto editor = openEditor(scene, hover)) return editor;
  const char* action = hover ? "showHoverEffectController:" : overlay ? "editOverlay:" : "addAnimation:";
  if (!panelOf(scene)->performAction(action, nullptr)) throw rt::Exception(std::string("the panel has no ") + action);
  settle();
  auto editor = openEditor(scene, hover);
  if (!editor) throw rt::Exception("the panel showed no editor");
  // The recording engine loads nothing: the page is taken as loaded.
  if (auto web = editor->webview(); web && web->isLoading() && !web->hasRealEngine()) web->playFinish();
  settle();
  return editor;
}

void webEditor(Scene& scene, const rt::Value& step) {
  const std::string kind = step["kind"].isString() ? step["kind"].string() : "";
  if (kind != "animation" && kind != "hover") throw rt::Exception("web-editor needs a \"kind\": animation or hover");
  const bool hover = kind == "hover";
  const bool overlay = step.contains("overlay") && step["overlay"].boolValue();
  auto editor = showEditor(scene, hover, overlay);
  auto animation = std::dynamic_pointer_cast<TPAnimationController>(editor);
  auto hoverEditor = std::dynamic_pointer_cast<TPHoverController>(editor);

  rt::Value pickAnswer;
  if (step["pick"].isString()) {
    auto web = editor->webview();
    const std::size_t before = web->decisions().size();
    web->playNavigation(step["pick"].string());
    settle();
    if (web->decisions().size() > before)
      pickAnswer = web->decisions().back().second == appkit::WKNavigationActionPolicy::Allow ? "allow" : "cancel";
  }
  if (step.contains("css")) {
    if (hoverEditor && step["css"].isString()) hoverEditor->cssTextView()->setString(step["css"].string());
    if (animation && step["css"].isArray() && step["css"].size() == 2) {
      animation->cssTextViewBefore()->setString(step["css"].at(0).string());
      animation->cssTextViewAfter()->setString(step["css"].at(1).string());
    }
  }
  if (step.contains("duration")) {
    auto field = hoverEditor ? hoverEditor->durationTextField() : animation->durationTextField();
    field->setStringValue(step["duration"].isString() ? step["duration"].string() : step["duration"].description());
  }
  if (step["path"].isString()) {
    auto window = editor->view()->window();
    if (!window || !gfx::writePNG(snapshotWithPages(*window), scene.outputPath(step)))
      throw rt::Exception("cannot take the editor's picture");
  }

  rt::Value::Dictionary line{{"editor", kind}, {"pick", pickAnswer}};
  if (animation) {
    line["overlay"] = animation->updateActionWebAnimation();
    line["title"] = textOf(animation->controllerTitleLabel());
    line["from"] = textOf(animation->cssTextViewBefore());
    line["to"] = textOf(animation->cssTextViewAfter());
    line["curve"] = curveOf(animation->curvePopup());
    line["duration"] = textOf(animation->durationTextField());
    line["delay"] = textOf(animation->delayTextField());
    line["loadOnScroll"] = animation->loadOnScroll()->state() == appkit::NSControlStateValueOn;
  } else {
    line["css"] = textOf(hoverEditor->cssTextView());
    line["curve"] = curveOf(hoverEditor->curvePopup());
    line["duration"] = textOf(hoverEditor->durationTextField());
  }
  line["picture"] = editor->layerPreviewFile() ? rt::Value(true) : rt::Value(false);

  const auto layers = editor->selectedLayers();
  if (step.contains("save") && step["save"].boolValue()) {
    editor->tryToPerform("savePressed:", nullptr);
    line["pressed"] = "save";
  } else if (step.contains("remove") && step["remove"].boolValue()) {
    editor->tryToPerform("removePressed:", nullptr);
    line["pressed"] = "remove";
  }
  settle();
  if (hoverEditor) line["error"] = hoverEditor->errorMessage() ? rt::Value(*hoverEditor->errorMessage()) : rt::Value();
  line["open"] = isOpen(scene, editor);
  rt::Value::Array stored;
  for (const auto& layer : layers) stored.push_back(storedOf(layer));
  line["stored"] = rt::Value(stored);
  scene.trace().emit("webEditor", rt::Value(line));
}

[[maybe_unused]] const bool kWebEditorRows = addSteps({{"web-editor", webEditor}});

}  // namespace
}  // namespace zelto::sim

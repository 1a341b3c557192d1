// Scenario verbs for picking, indicators and editing in the open preview:
//   preview-tap {view? | at?, modifiers?}   presses and releases on the view
//       at that view path (its centre) or at window point `at`; prints the
//       view the press picked as a "preview-tap" line (none: "").
//   preview-hover {view? | at?}   moves the pointer there; the hover outline
//       follows the view under it; prints a "preview-hover" line.
//   preview-select {views, zoom?, path?}   selects the views at those view
//       paths at the zoom (1); prints the selection box, border, squares and
//       margin in document points as a "preview-selection" line, and writes
//       the window as a PNG to `path` when given.
//   preview-type {view, text}   edits the label or text input at that view
//       path in place: selects it, clicks it, types the text, ends the edit;
//       prints the model's text as a "preview-typed" line.
#include <memory>

#include "apps/zelto-sim/preview_scene.h"
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "platform/runtime/exception.h"
#include "plugin/preview/indicator_controller.h"
#include "plugin/preview/text_views.h"
#include "plugin/ui/view_utils.h"

namespace zelto::sim {
namespace {

// The canvas around the open preview: a scroll view whose document holds
// the preview's host, with the indicators above it.
struct Canvas {
  std::weak_ptr<TPStateView> host;
  std::shared_ptr<appkit::NSScrollView> scroll;
  std::shared_ptr<TDSelectionIndicatorController> controller;
};

Canvas& canvasFor(Preview& p) {
  static auto* canvas = new Canvas;
  if (canvas->host.lock() == p.host && canvas->controller) return *canvas;
  *canvas = {};
  canvas->host = p.host;
  auto content = p.window->contentView();
  gfx::Rect area = content->bounds();
  canvas->scroll = std::make_shared<appkit::NSScrollView>(area);
  auto document = std::make_shared<appkit::NSView>(area);
  canvas->scroll->setDocumentView(document);
  content->addSubview(canvas->scroll);
  document->addSubview(p.host);  // same place: the document lies at the window's origin
  canvas->controller = std::make_shared<TDSelectionIndicatorController>();
  canvas->controller->setContainerScrollView(canvas->scroll);
  canvas->controller->setContext(p.context);
  return *canvas;
}

TDUIViewPtr viewAt(Preview& p, const std::string& path) {
  auto model = p.root->representedModel()->modelWithRelativePath("this;" + path);
  auto view = model ? std::dynamic_pointer_cast<TDUIView>(model->relatedUIElement.lock()) : nullptr;
  if (!view) throw rt::Exception("no live view at \"" + path + "\"");
  return view;
}

// The step's window point: `at`, else the centre of the view at `view`
// (the root without one).
gfx::Point pointOf(Preview& p, const rt::Value& step) {
  if (step.contains("at")) return {step["at"].array().at(0).doubleValue(), step["at"].array().at(1).doubleValue()};
  auto view = step.contains("view") ? viewAt(p, step["view"].string()) : p.root;
  gfx::Rect r = view->convertRectToView(view->bounds(), nullptr);
  return {r.midX(), r.midY()};
}

std::string pathOf(const std::shared_ptr<appkit::NSView>& view) {
  auto live = std::dynamic_pointer_cast<TDUIView>(view);
  return live ? live->path() : std::string();
}


void tap(Scene& scene, const rt::Value& step) {
  auto& p = openPreview();
  gfx::Point at = pointOf(p, step);
  appkit::NSEventModifierFlags flags = 0;
  if (step.contains("modifiers"))
    for (const auto& m : step["modifiers"].array())
      if (m.string() == "command") flags |= appkit::NSEventModifierFlagCommand;
  auto down = appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, at, flags);  // the modifiers now held
  auto picked = p.window->contentView()->hitTest(at);
  p.window->sendEvent(*down);
  p.window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseUp, at, flags));
  ns::RunLoop::main().runUntilIdle();
  scene.trace().emit("preview-tap",
                     rt::Value::dictOf({{"at", rt::Value::Array{at.x, at.y}}, {"picked", pathOf(picked)}}));
  if (p.root->componentRun) emitComponent(scene);
}

void hover(Scene& scene, const rt::Value& step) {
  auto& p = openPreview();
  auto& canvas = canvasFor(p);
  gfx::Point at = pointOf(p, step);
  p.window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::MouseMoved, at));
  auto hovered = std::dynamic_pointer_cast<TDUIView>(p.window->contentView()->hitTest(at));
  canvas.controller->setHoverView(hovered);
  auto outline = canvas.controller->hoverIndicator();
  scene.trace().emit("preview-hover", rt::Value::dictOf({{"view", pathOf(hovered)},
                                                         {"shown", !outline->isHidden()},
                                                         {"frame", rectValue(outline->frame())}}));
  if (p.root->componentRun) emitComponent(scene);
}

void previewSelect(Scene& scene, const rt::Value& step) {
  auto& p = openPreview();
  auto& canvas = canvasFor(p);
  std::vector<TDUIViewPtr> views;
  if (step.contains("views"))
    for (const auto& path : step["views"].array()) views.push_back(viewAt(p, path.string()));
  double zoom = step.contains("zoom") ? step["zoom"].doubleValue() : 1;
  canvas.scroll->setMagnification(zoom);
  p.context->setSelectedViews(views);
  p.context->notifyZoomUpdated();
  auto indicator = canvas.controller->selectionIndicator();
  const auto& pins = indicator->resizingPins();
  scene.trace().emit("preview-selection",
                     rt::Value::dictOf({{"shown", !indicator->isHidden()},
                                        {"box", rectValue(indicator->selectionFrame())},
                                        {"rotation", indicator->frameCenterRotation()},
                                        {"border", indicator->borderView()->layer()->borderWidth},
                                        {"square", pins.empty() ? 0.0 : pins.front()->frame().width},
                                        {"margin", -indicator->frameInset}}));
  if (step.contains("path")) {
    std::string file = scene.outputPath(step);
    if (!gfx::writePNG(p.window->snapshot(), file)) throw rt::Exception("cannot write " + file);
  }
}

void previewType(Scene& scene, const rt::Value& step) {
  auto& p = openPreview();
  auto view = std::dynamic_pointer_cast<TDUITextLiveView>(viewAt(p, step["view"].string()));
  if (!view) throw rt::Exception("no label or text input at \"" + step["view"].string() + "\"");
  p.window->makeKeyAndOrderFront();
  view->setSelected(true);
  gfx::Rect r = view->convertRectToView(view->bounds(), nullptr);
  gfx::Point at{r.midX(), r.midY()};
  ns::RunLoop::main().advance(1);  // not a double press
  p.window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, at));
  p.window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseUp, at));
  auto editor = p.window->fieldEditor(false);
  if (!view->isFirstResponder() || !editor) throw rt::Exception("the text did not start editing");
  editor->insertText(step["text"].string());
  p.window->makeFirstResponder(nullptr);
  ns::RunLoop::main().runUntilIdle();
  auto* model = dynamic_cast<TDModelWithTextProperties*>(view->representedModel().get());
  scene.trace().emit("preview-typed", rt::Value::dictOf({{"view", view->path()},
                                                         {"text", model && model->text() ? *model->text() : ""}}));
}

[[maybe_unused]] const bool kPreviewViewRows = addSteps({
    {"preview-tap", tap},
    {"preview-hover", hover},
    {"preview-select", previewSelect},
    {"preview-type", previewType},
});

}  // namespace
}  // namespace zelto::sim

/*
 * Builds the frame inspector: a controller whose root view stacks a position section (fields X, Y,
 * W, H) and a hidden artboard section (a "Resize to Fit" button plus W and H fields). make holds
 * the document weakly and forces loadView, which lays out the fields and points their actions at
 * the controller. updatePositionAndSizeFields reads the document's selected layers and writes each
 * field's shared value or empty text, showing the artboard section only for an artboard first in
 * the selection. Return in a field reaches performAction and then fieldEntered, which parses the
 * text and moves or resizes the target layers through UserActions inside one undo group.
 */
#include "platform/sketch/layer_inspector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

#include "platform/appkit/control.h"
#include "platform/appkit/text_field.h"
#include "platform/sketch/document.h"
#include "platform/sketch/undo_manager.h"
#include "platform/sketch/user_actions.h"
#include "platform/sketch/window_views.h"

namespace sketch {

RT_DEFINE_CLASS(MSLayerInspectorViewController, appkit::NSViewController, "positionView",
                "updatePositionAndSizeFields")

namespace {

// Each section is this tall; loadView puts the position section at y 30 and the artboard section
// at y 0 in a root 60 high.
constexpr double kSectionHeight = 30;
// Fields step by this width plus 4, so X, Y, W and H start at 4, 60, 116 and 172.
constexpr double kFieldWidth = 52;
// Artboard fields are named "artboardW" and "artboardH"; fieldEntered strips this prefix to get
// back "W" or "H".
constexpr const char* kArtboardPrefix = "artboard";

// Up to ten significant digits with trailing zeros dropped: 12.5 gives "12.5", 100.0 gives "100",
// 1.0/3 gives "0.3333333333".
std::string formatNumber(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", value);
  return buf;
}

// strtod takes the longest numeric prefix after leading spaces, so "12px" gives 12; "" and "abc"
// leave end at begin and give nullopt, and "inf" or "nan" fail isfinite.
std::optional<double> parseNumber(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end == begin || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The identifier is what field() and artboardField() look up; the target is set later, in
// loadView.
std::shared_ptr<appkit::NSTextField> makeField(const std::string& identifier, double x) {
  auto field = appkit::NSTextField::textFieldWithString("");
  field->setIdentifier(identifier);
  field->setFrame({x, 4, kFieldWidth, 22});
  field->setAction("fieldEntered:");
  return field;
}

// The value every layer shares, as the host writes it; empty otherwise.
std::string sharedValue(const std::vector<std::shared_ptr<MSLayer>>& layers,
                        const std::function<double(const gfx::Rect&)>& get) {
  // No selection gives empty text; values are compared exactly, so 10 and 10.0000001 leave the
  // field empty.
  if (layers.empty()) return "";
  const double first = get(layers.front()->frame());
  for (const auto& layer : layers)
    if (get(layer->frame()) != first) return "";
  return formatNumber(first);
}

const std::function<double(const gfx::Rect&)>& getter(const std::string& name) {
  static const std::map<std::string, std::function<double(const gfx::Rect&)>> kGetters = {
      {"X", [](const gfx::Rect& r) { return r.x; }},
      {"Y", [](const gfx::Rect& r) { return r.y; }},
      {"W", [](const gfx::Rect& r) { return r.width; }},
      {"H", [](const gfx::Rect& r) { return r.height; }},
  };
  // at() throws for any name other than X, Y, W or H.
  return kGetters.at(name);
}

std::shared_ptr<MSArtboardGroup> firstArtboard(const std::vector<std::shared_ptr<MSLayer>>& layers) {
  // Only the first selected layer counts: a selection of a rectangle then an artboard gives null.
  return layers.empty() ? nullptr : std::dynamic_pointer_cast<MSArtboardGroup>(layers.front());
}

}  // namespace

std::shared_ptr<MSLayerInspectorViewController> MSLayerInspectorViewController::make(
    const std::shared_ptr<MSDocument>& document) {
  auto controller = std::make_shared<MSLayerInspectorViewController>();
  controller->document_ = document;
  // Asking for the view builds it through loadView now, so the field lookups answer from the
  // start.
  controller->view();
  return controller;
}

void MSLayerInspectorViewController::loadView() {
  auto root = appkit::NSView::make(gfx::Rect{0, 0, kInspectorColumnWidth, 2 * kSectionHeight});
  root->setIdentifier("layerInspector");
  positionView_ = appkit::NSView::make(gfx::Rect{0, kSectionHeight, kInspectorColumnWidth, kSectionHeight});
  positionView_->setIdentifier("positionView");
  artboardView_ = appkit::NSView::make(gfx::Rect{0, 0, kInspectorColumnWidth, kSectionHeight});
  artboardView_->setIdentifier("artboardFrameView");
  artboardView_->setHidden(true);
  double x = 4;
  for (const char* name : {"X", "Y", "W", "H"}) {
    positionView_->addSubview(makeField(name, x));
    x += kFieldWidth + 4;
  }
  // The button takes the width its title needs; the size fields follow it.
  auto resize = appkit::NSButton::buttonWithTitle("Resize to Fit");
  resize->sizeToFit();
  resize->setFrameOrigin({4, 4});
  artboardView_->addSubview(resize);
  // Size fields start at the later of the position W slot (4 + 2 * 56 = 116) and 4 past the
  // button: a button ending at 90 gives 116, one ending at 150 gives 154.
  x = std::max(4 + 2 * (kFieldWidth + 4), resize->frame().maxX() + 4);
  // Two fields must fit in what remains of the column: with x 116 and a column 260 wide, (260 - 4
  // - 116) / 2 - 4 = 66, capped to 52.
  const double width = std::min(kFieldWidth, (kInspectorColumnWidth - 4 - x) / 2 - 4);
  for (const char* name : {"W", "H"}) {
    auto field = makeField(std::string(kArtboardPrefix) + name, x);
    field->setFrameSize({width, field->frame().height});
    artboardView_->addSubview(field);
    x += width + 4;
  }
  root->addSubview(positionView_);
  root->addSubview(artboardView_);
  setView(root);
  // Actions go to the controller itself, whatever the key window is.
  for (const auto& section : {positionView_, artboardView_})
    for (const auto& view : section->subviews())
      if (auto field = std::dynamic_pointer_cast<appkit::NSTextField>(view))
        field->setTarget(std::static_pointer_cast<appkit::NSResponder>(shared_from_this()));
}

std::shared_ptr<appkit::NSTextField> MSLayerInspectorViewController::field(const std::string& name) const {
  // Only one-letter names pass, so "artboardW" is never found here; null before the view is built.
  if (name.size() != 1 || !positionView_) return nullptr;
  return std::dynamic_pointer_cast<appkit::NSTextField>(positionView_->viewWithIdentifier(name));
}

std::shared_ptr<appkit::NSTextField> MSLayerInspectorViewController::artboardField(const std::string& name) const {
  if (name.size() != 1 || !artboardView_) return nullptr;
  return std::dynamic_pointer_cast<appkit::NSTextField>(artboardView_->viewWithIdentifier(kArtboardPrefix + name));
}

void MSLayerInspectorViewController::updatePositionAndSizeFields() {
  // With the document gone the layer list is empty, so every field is cleared and the artboard
  // section hidden.
  dispatch("updatePositionAndSizeFields", {}, [this] {
    auto document = document_.lock();
    const auto layers = document ? document->selectedLayers() : std::vector<std::shared_ptr<MSLayer>>{};
    for (const char* name : {"X", "Y", "W", "H"})
      if (auto f = field(name)) f->setStringValue(sharedValue(layers, getter(name)));
    // The artboard fields always show that one artboard's own size, not a value shared across the
    // selection.
    auto artboard = firstArtboard(layers);
    artboardView_->setHidden(!artboard);
    if (artboard)
      for (const char* name : {"W", "H"})
        if (auto f = artboardField(name)) f->setStringValue(sharedValue({artboard}, getter(name)));
    return rt::Value();
  });
}

bool MSLayerInspectorViewController::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // Any sender that is not a text field is still reported as handled; the section comes from which
  // view holds the field.
  if (action != "fieldEntered:") return NSViewController::performAction(action, sender);
  auto field = std::dynamic_pointer_cast<appkit::NSTextField>(sender);
  if (field) fieldEntered(field, field->superview() == artboardView_);
  return true;
}

void MSLayerInspectorViewController::fieldEntered(const std::shared_ptr<appkit::NSTextField>& field,
                                                  bool artboardSection) {
  auto document = document_.lock();
  const auto value = parseNumber(field->stringValue());
  // A non-number or a closed document changes nothing and leaves the typed text in place.
  if (!document || !value) return;
  std::vector<std::shared_ptr<MSLayer>> layers = document->selectedLayers();
  if (artboardSection) {
    auto artboard = firstArtboard(layers);
    layers = artboard ? std::vector<std::shared_ptr<MSLayer>>{artboard} : std::vector<std::shared_ptr<MSLayer>>{};
  }
  // Returning here opens no undo group, so nothing is left unbalanced.
  if (layers.empty()) return;
  // "artboardW" becomes "W"; position names are used whole.
  const std::string name = field->identifier().substr(artboardSection ? std::string(kArtboardPrefix).size() : 0);
  const auto& undo = document->undoManager();
  undo->beginUndoGrouping();
  // The destructor ends the grouping on every way out, including an exception from UserActions,
  // keeping begin and end paired.
  struct CloseGroup {
    const std::shared_ptr<UndoManager>& undo;
    ~CloseGroup() { undo->endUndoGrouping(); }
  } close{undo};
  UserActions user(document);
  bool moved = false;  // a move has the host rewrite its fields already
  for (const auto& layer : layers) {
    const gfx::Rect frame = layer->frame();
    if (name == "X" || name == "Y") {
      // Typing sets an absolute coordinate: a layer at x 10 and 40 with 25 typed moves by 15 and
      // by -15, so both end at 25.
      const double dx = name == "X" ? *value - frame.x : 0;
      const double dy = name == "Y" ? *value - frame.y : 0;
      if (dx != 0 || dy != 0) {
        user.moveLayer(layer, dx, dy);
        moved = true;
      }
    } else {
      // Lengths below 1 are raised to 1: typing 0 or -5 gives 1.
      const double length = std::max(1.0, *value);
      gfx::Size size = frame.size();
      (name == "W" ? size.width : size.height) = length;
      user.resizeFromInspector(layer, size);
    }
  }
  // After a move the host rewrites the fields itself; a resize or a selection already at the value
  // needs this refresh.
  if (!moved) updatePositionAndSizeFields();
}

void installLayerInspector(const std::shared_ptr<MSDocument>& document) {
  // A window without an inspector stack gets nothing.
  auto stack = documentWindowViews(*document).inspectorStackView;
  if (!stack) return;
  // The stack's sections are replaced by the one fresh controller.
  stack->setSectionViewControllers({MSLayerInspectorViewController::make(document)});
}

std::shared_ptr<MSLayerInspectorViewController> layerInspector(const MSDocument& document) {
  auto stack = documentWindowViews(document).inspectorStackView;
  if (!stack) return nullptr;
  // The first section of this controller's class is answered.
  for (const auto& controller : stack->sectionViewControllers())
    if (auto layer = std::dynamic_pointer_cast<MSLayerInspectorViewController>(controller)) return layer;
  return nullptr;
}

void refreshLayerInspector(const MSDocument& document) {
  if (auto inspector = layerInspector(document)) inspector->updatePositionAndSizeFields();
}

}  // namespace sketch

/*
 * Builds the canvas editing sheets in code and wires their buttons to handlers bound in each
 * constructor. The one-value sheet lays out a field with OK and Cancel; subclasses supply the
 * field's starting text and override performPressed to apply it. The scale sheet keeps the
 * selected view's frame from when it opened, previews each edit on the view's layer by transform
 * and anchor, and either writes the previewed frame back to the view and its model or restores the
 * original. Each edit first restores the original frame, so previews never compound.
 */
#include "plugin/interactions/action_dialogs.h"

#include <array>
#include <cmath>

#include "platform/appkit/control.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nib.h"
#include "plugin/foundation/logging.h"
#include "plugin/interactions/timing_dialogs.h"
#include "plugin/ui/control_utils.h"

namespace zelto {

// Each class is declared to the runtime with the names it exposes; every action string used below
// appears in its class's list, and the rotate sheet adds none of its own.
RT_DEFINE_CLASS(TPActionDialogController, appkit::NSViewController, "context", "setContext:", "textField",
                "performPressed:", "closePressed:")
RT_DEFINE_CLASS(TPRotateViewController, TPActionDialogController)
RT_DEFINE_CLASS(TPScaleViewController, appkit::NSViewController, "context", "setContext:", "scaleFromPinClicked:",
                "scaleView:scale:scaleFrom:", "setAnchorPoint:forView:", "controlTextDidChange:", "performScale:",
                "cancelClicked:")

namespace {

// One scale pin: the label it shows and the point of the layer it scales about.
struct Anchor {
  const char* description;
  gfx::Point point;  // unit coordinates of the layer, y up
};
// Ordered row by row from the top left, so a pin's index is its row times three plus its column;
// the index is also the pin button's tag.
constexpr std::array<Anchor, 9> kAnchors{{{"Scale from top left", {0.0, 1.0}},
                                          {"Scale from top", {0.5, 1.0}},
                                          {"Scale from top right", {1.0, 1.0}},
                                          {"Scale from left", {0.0, 0.5}},
                                          {"Scale from center", {0.5, 0.5}},
                                          {"Scale from right", {1.0, 0.5}},
                                          {"Scale from bottom left", {0.0, 0.0}},
                                          {"Scale from bottom", {0.5, 0.0}},
                                          {"Scale from bottom right", {1.0, 0.0}}}};
// Index of the pin selected when the scale sheet opens.
constexpr int kCenterPin = 4;

// Null for any code outside 0 to 8; callers pick their own fallback.
const Anchor* anchorFor(int code) {
  return code >= 0 && code < static_cast<int>(kAnchors.size()) ? &kAnchors[static_cast<std::size_t>(code)] : nullptr;
}

// Tells the storyboard how to make the scene with this identifier: each request gets a new
// controller of type T.
template <class T>
void registerScene(const char* identifier) {
  appkit::NSStoryboard::registerController(kInteractionsStoryboard, identifier, [] { return std::make_shared<T>(); });
}

// The view keeps the field as a subview; the controllers hold only weak pointers to what these
// helpers return.
std::shared_ptr<appkit::NSTextField> addField(appkit::NSView& view, gfx::Rect frame, const std::string& text) {
  auto field = appkit::NSTextField::textFieldWithString(text);
  field->setFrame(frame);
  view.addSubview(field);
  return field;
}

std::shared_ptr<appkit::NSButton> addButton(appkit::NSView& view, gfx::Rect frame, const std::string& title,
                                            const rt::ObjectPtr& target, const std::string& action) {
  auto button = appkit::NSButton::buttonWithTitle(title, target, action);
  button->setFrame(frame);
  view.addSubview(button);
  return button;
}

}  // namespace

// The two timing controllers come from timing_dialogs and are made from the same storyboard.
void registerActionSheetScenes() {
  registerScene<TPScaleViewController>("TPScaleViewController");
  registerScene<TPRotateViewController>("TPRotateViewController");
  registerScene<TPChangeDurationController>("TPChangeDurationController");
  registerScene<TPChangeDelayController>("TPChangeDelayController");
}

// ---- one value ----

TPActionDialogController::TPActionDialogController() {
  // The lambda calls performPressed virtually, so a subclass override such as the rotate sheet's
  // is the one that runs.
  setActionHandler("performPressed:", [this](const rt::ObjectPtr& s) { performPressed(s); });
  setActionHandler("closePressed:", [this](const rt::ObjectPtr& s) { closePressed(s); });
}

void TPActionDialogController::loadView() {
  auto view = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 260, 100});
  // initialText is virtual and is called here rather than in the constructor, so a subclass's text
  // is used.
  textField_ = addField(*view, {20, 56, 220, 24}, initialText());
  addButton(*view, {150, 12, 90, 28}, "OK", shared_from_this(), "performPressed:");
  addButton(*view, {50, 12, 90, 28}, "Cancel", shared_from_this(), "closePressed:");
  setView(view);
}

// Does nothing; subclasses override it to apply the typed value.
void TPActionDialogController::performPressed(const rt::ObjectPtr&) {}

void TPActionDialogController::closePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPActionDialogController closePressed:]", [&] { dismissController(nullptr); });
}

// ---- rotate ----

void TPRotateViewController::viewDidLoad() {
  tpProtect("-[TPRotateViewController viewDidLoad]", [&] {
    TPActionDialogController::viewDidLoad();
    auto field = textField();
    auto c = context();
    if (!field) return;
    // A value is shown only for exactly one selected view; otherwise the field keeps its initial
    // text.
    if (c && c->multipleSelectedViews().size() == 1) {
      auto model = c->selectedView()->representedModel();
      if (model) field->setDoubleValue(model->rotation);
    }
    field->setFormatter(std::make_shared<OnlyIntegerValueFormatter>());
  });
}

void TPRotateViewController::performPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPRotateViewController performPressed:]", [&] {
    auto field = textField();
    auto c = context();
    // The value and the selection are read before the sheet is dismissed, since the field is held
    // only weakly; with no field the rotation is 0.
    float rotation = field ? field->floatValue() : 0;
    auto views = c ? c->multipleSelectedViews() : std::vector<TDUIViewPtr>{};
    dismissController(nullptr);
    for (const auto& view : views) {
      auto model = view->representedModel();
      // Views without a model are skipped; the rest each get the same rotation, a notification and
      // a refresh.
      if (!model) continue;
      model->rotation = rotation;
      model->postUpdateNotification();
      view->updateFromModel();
    }
  });
}

// ---- scale ----

TPScaleViewController::TPScaleViewController() {
  setActionHandler("scaleFromPinClicked:", [this](const rt::ObjectPtr& s) { scaleFromPinClicked(s); });
  setActionHandler("performScale:", [this](const rt::ObjectPtr& s) { performScale(s); });
  setActionHandler("cancelClicked:", [this](const rt::ObjectPtr& s) { cancelClicked(s); });
}

void TPScaleViewController::loadView() {
  auto view = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 320, 200});
  auto self = shared_from_this();
  for (int code = 0; code < static_cast<int>(kAnchors.size()); ++code) {
    // A 3 by 3 grid with 24-point steps, row 0 at the highest y; code 5 gives row 1, column 2, so
    // x 68, y 126.
    auto pin = addButton(*view, {20.0 + (code % 3) * 24, 150.0 - (code / 3) * 24, 20, 20}, "", self,
                         "scaleFromPinClicked:");
    pin->setButtonType(appkit::NSButtonType::PushOnPushOff);
    pin->setTag(code);
    // Kept so viewDidLoad can select it as the starting anchor.
    if (code == kCenterPin) centerPin_ = pin;
  }
  auto label = appkit::NSTextField::labelWithString("");
  label->setFrame({100, 150, 200, 20});
  view->addSubview(label);
  pinDescriptionLabel_ = label;
  // Starting texts only; viewDidLoad overwrites all three.
  scaleTextField_ = addField(*view, {100, 110, 80, 24}, "100");
  widthTextField_ = addField(*view, {100, 80, 80, 24}, "0");
  heightTextField_ = addField(*view, {200, 80, 80, 24}, "0");
  addButton(*view, {210, 12, 90, 28}, "Scale", self, "performScale:");
  addButton(*view, {110, 12, 90, 28}, "Cancel", self, "cancelClicked:");
  setView(view);
}

void TPScaleViewController::viewDidLoad() {
  tpProtect("-[TPScaleViewController viewDidLoad]", [&] {
    appkit::NSViewController::viewDidLoad();
    // Registering as delegate of all three fields is what routes their edits to
    // controlTextDidChange.
    auto self = std::dynamic_pointer_cast<appkit::NSTextFieldDelegate>(shared_from_this());
    for (const auto& field : {scaleTextField(), widthTextField(), heightTextField()})
      if (field) field->setDelegate(self);
    auto c = context();
    auto selected = c ? c->selectedView() : nullptr;
    // An empty rect when nothing is selected; width and height then show 0 and width or height
    // edits are ignored.
    originalRect_ = selected ? selected->frame() : gfx::Rect{};
    if (auto f = scaleTextField()) f->setIntegerValue(100);
    if (auto f = widthTextField()) f->setIntegerValue(static_cast<long>(originalRect_.width));
    if (auto f = heightTextField()) f->setIntegerValue(static_cast<long>(originalRect_.height));
    // Selects the centre pin and shows the first preview at 100 percent; a missing pin fails the
    // cast and leaves nothing selected.
    scaleFromPinClicked(centerPin());
  });
}

void TPScaleViewController::scaleFromPinClicked(const rt::ObjectPtr& sender) {
  tpProtect("-[TPScaleViewController scaleFromPinClicked:]", [&] {
    auto pin = std::dynamic_pointer_cast<appkit::NSButton>(sender);
    if (!pin) return;
    // Only one pin is on at a time: the previous one is switched off before the new one.
    if (auto old = selectedPin()) old->setState(appkit::NSControlStateValueOff);
    selectedPin_ = pin;
    pin->setState(appkit::NSControlStateValueOn);
    scaleFrom_ = static_cast<int>(pin->tag());
    if (const Anchor* anchor = anchorFor(scaleFrom_); anchor && pinDescriptionLabel())
      pinDescriptionLabel()->setStringValue(anchor->description);
    auto c = context();
    auto field = scaleTextField();
    // Re-previews at the current percentage so the new anchor shows at once; a missing field gives
    // scale 0.
    scaleView(c ? c->selectedView() : nullptr, field ? field->integerValue() : 0, scaleFrom_);
  });
}

void TPScaleViewController::scaleView(const TDUIViewPtr& view, long scale, int scaleFrom) {
  tpProtect("-[TPScaleViewController scaleView:scale:scaleFrom:]", [&] {
    if (!view) return;
    view->setWantsLayer(true);
    auto& layer = *view->layer();
    // The layer is refitted to the view's bounds before the new transform is set.
    layer.frame = view->bounds();
    // The percentage becomes a factor, so 150 gives 1.5 on x and y.
    double s = static_cast<double>(scale) / 100;
    layer.transform = appkit::CATransform3D::makeScale(s, s, 0);
    const Anchor* anchor = anchorFor(scaleFrom);
    // An unknown anchor code falls back to the top-left point, not the centre.
    setAnchorPoint(anchor ? anchor->point : gfx::Point{0.0, 1.0}, *view);
  });
}

void TPScaleViewController::setAnchorPoint(gfx::Point anchor, appkit::NSView& view) {
  tpProtect("-[TPScaleViewController setAnchorPoint:forView:]", [&] {
    view.setWantsLayer(true);
    auto& layer = *view.layer();
    double w = view.bounds().width, h = view.bounds().height;
    // The anchor's offset inside the bounds after the current transform, for the new and the old
    // anchor.
    gfx::Point next = layer.transform.apply({w * anchor.x, h * anchor.y});
    gfx::Point old = layer.transform.apply({w * layer.anchorPoint.x, h * layer.anchorPoint.y});
    gfx::Point position = layer.position();
    // Moves the position by the difference so the layer stays where it is drawn when its anchor
    // changes; with bounds 100 by 50, scale 2, moving from the centre to the top left shifts it by
    // minus 100 in x and plus 50 in y.
    layer.setPosition({position.x - old.x + next.x, position.y - old.y + next.y});
    layer.anchorPoint = anchor;
  });
}

void TPScaleViewController::restoreOriginal(TDUIView& view) {
  // The chosen anchor stays: it governs the next preview.
  if (auto layer = view.layer()) {
    // Saved across resetGeometry and put back afterwards.
    gfx::Point anchor = layer->anchorPoint;
    layer->resetGeometry();
    layer->anchorPoint = anchor;
  }
  view.setFrame(originalRect_);
}

void TPScaleViewController::controlTextDidChange(const ns::Notification& notification) {
  tpProtect("-[TPScaleViewController controlTextDidChange:]", [&] {
    auto c = context();
    auto view = c ? c->selectedView() : nullptr;
    auto field = std::dynamic_pointer_cast<appkit::NSTextField>(notification.object);
    auto scaleField = scaleTextField(), widthField = widthTextField(), heightField = heightTextField();
    // Any missing piece leaves the preview untouched.
    if (!view || !field || !scaleField || !widthField || !heightField) return;
    // Each edit previews from the original frame, not from the previous preview.
    restoreOriginal(*view);
    // Read after scaleView, so it gives the frame the preview draws.
    auto shown = [&] { return view->layer()->transformedFrame(); };
    if (field == scaleField) {
      scaleView(view, field->integerValue(), scaleFrom_);
      widthField->setIntegerValue(static_cast<long>(shown().width));
      heightField->setIntegerValue(static_cast<long>(shown().height));
      return;
    }
    bool byWidth = field == widthField;
    double base = byWidth ? originalRect_.width : originalRect_.height;
    if (base == 0) return;  // no size to take a percentage of
    // With an original width of 200, typing 150 gives 75 percent.
    double percent = field->doubleValue() / base * 100;
    scaleView(view, static_cast<long>(percent), scaleFrom_);
    // The scale field rounds up while scaleView was given the truncated value: 133.33 shows 134
    // but previews 133.
    scaleField->setIntegerValue(static_cast<long>(std::ceil(percent)));
    auto& other = byWidth ? heightField : widthField;
    other->setIntegerValue(static_cast<long>(byWidth ? shown().height : shown().width));
  });
}

void TPScaleViewController::performScale(const rt::ObjectPtr&) {
  tpProtect("-[TPScaleViewController performScale:]", [&] {
    auto c = context();
    auto view = c ? c->selectedView() : nullptr;
    auto field = scaleTextField();
    // Reapplies the scale field's value, so a size typed in width or height is committed at that
    // field's rounded-up percentage.
    if (view) scaleView(view, field ? field->integerValue() : 0, scaleFrom_);
    dismissController(nullptr);
    if (!view) return;
    // The preview moved only the layer: the frame it shows becomes the
    // view's frame, counted in the parent's own direction of y.
    gfx::Rect shown = view->layer()->transformedFrame();
    auto parent = view->superview();
    // With the original frame at y 20 and a preview frame at y minus 25, an unflipped parent gives
    // y minus 5; a flipped parent measures from the original frame's top edge instead.
    double y = parent && parent->isFlipped() ? originalRect_.y + originalRect_.height - shown.y - shown.height
                                             : originalRect_.y + shown.y;
    // The transform is cleared first so it is not drawn on top of the new frame.
    view->layer()->resetGeometry();
    view->setFrame({originalRect_.x + shown.x, y, shown.width, shown.height});
    view->updateModelFrameAndPostNotification(true);
  });
}

void TPScaleViewController::cancelClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPScaleViewController cancelClicked:]", [&] {
    auto c = context();
    // Only the view's frame and layer are restored; the model is never touched.
    if (auto view = c ? c->selectedView() : nullptr) restoreOriginal(*view);
    dismissController(nullptr);
  });
}

}  // namespace zelto

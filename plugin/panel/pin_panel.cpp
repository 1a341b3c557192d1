/*
 * Builds and runs the pin section: six round pins over three pictures, plus a Clear button, laid
 * out by make. awakeFromNib places the pins in the rows_ of the inherited constraints editor, so
 * its refresh reaches them through updateForLayer and updateCheckbox. Pressing a pin toggles it,
 * then storeProperties writes every non-mixed pin into each selected layer's constraints and
 * notifies other panels. Panels refresh on those notifications, skipping their own, and on
 * breakpoint changes, but only in the current document's window.
 */
#include "plugin/panel/pin_panel.h"

#include <cmath>

#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/notifications.h"
#include "plugin/panel/breakpoints_bar.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/theme.h"

namespace zelto {

// These selector names let the runtime reach the methods by name.
RT_DEFINE_CLASS(TPPinButton, appkit::NSButton, "pinState", "setPinState:")
RT_DEFINE_CLASS(TPPinPanel, TDConstraintsPropertiesCell, "pinPressed:", "clearPinsPressed:",
                "zeroConstraintForPinIfDisabled:", "storePropertiesForLayer:", "notifyInspectorUpdate")

namespace {

constexpr const char* kPinPressed = "pinPressed:";
constexpr const char* kClearPinsPressed = "clearPinsPressed:";
constexpr double kPinSize = 20;
constexpr double kDimmedAlpha = 0.3;

// The two marks every pin shares, tinted once with the theme of the moment.
struct PinImages {
  std::shared_ptr<appkit::NSImage> pinned, mixed;
};
// A function-local static builds the cache on first use. resetPinImages empties it for tests, so
// the next pinImages retints with the theme of that moment.
std::optional<PinImages>& pinImagesSlot() {
  static std::optional<PinImages> images;
  return images;
}
void resetPinImages() { pinImagesSlot().reset(); }
[[maybe_unused]] const bool kResetPinImages = registerTestReset(&resetPinImages);

const PinImages& pinImages() {
  auto& slot = pinImagesSlot();
  if (!slot) {
    const auto tint = TPUITheme::sharedInstance()->panelMediumContent();
    auto tinted = [&](const char* name) -> std::shared_ptr<appkit::NSImage> {
      auto image = TPHostAccess::imageWithName(name);
      // A missing image stays null rather than being tinted.
      return image ? imageTintedWithColor(*image, tint) : nullptr;
    };
    slot = PinImages{tinted("Pin_Selected"), tinted("Pin_Selected_Multiple")};
  }
  return *slot;
}

std::shared_ptr<appkit::NSImageView> picture(const char* name, const char* identifier, gfx::Rect frame) {
  auto view = std::make_shared<appkit::NSImageView>(frame);
  view->setIdentifier(identifier);
  view->setImage(TPHostAccess::imageWithName(name));
  return view;
}

}  // namespace

// ---- TPPinButton ----

TPPinButton::TPPinButton(gfx::Rect frame) : NSButton(frame) {
  setBordered(false);
  setImagePosition(appkit::NSCellImagePosition::ImageOnly);
}

void TPPinButton::setPinState(int state) {
  if (state == pinState_) return;
  pinState_ = state;
  const auto& images = pinImages();
  // Pinned shows the pinned mark, Mixed the mixed mark, and any other state no image. The early
  // return skips resetting an unchanged state.
  setImage(state == Pinned ? images.pinned : state == Mixed ? images.mixed : nullptr);
}

std::shared_ptr<appkit::NSView> TPPinButton::hitTest(gfx::Point point) {
  const gfx::Rect f = frame();
  if (!f.contains(point)) return nullptr;
  auto parent = superview();
  // Without a superview, the point is made local by subtracting the frame origin.
  const gfx::Point local = parent ? convertPoint(point, parent.get()) : gfx::Point{point.x - f.x, point.y - f.y};
  const double r = std::floor(f.width / 2);
  // Only a circle answers clicks. For a 20-point pin the radius is floor(20/2) = 10, so a point 11
  // from the centre misses and reaches the views behind the corners.
  if (std::hypot(local.x - f.width / 2, local.y - f.height / 2) > r) return nullptr;
  return NSButton::hitTest(point);
}

// ---- TPPinPanel ----

TPPinPanel::TPPinPanel(gfx::Rect frame) : TDConstraintsPropertiesCell(frame) {}

std::shared_ptr<TPPinPanel> TPPinPanel::make(gfx::Rect frame) {
  auto panel = std::make_shared<TPPinPanel>(frame);
  panel->setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
  panel->setSpacing(0);
  // y runs up inside the content: the side pins' picture on the left, the
  // centre pins and the clear button on the right.
  auto content = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, frame.width, frame.height});
  content->setIdentifier("pinPanelContent");
  // mid centres a 20-point pin vertically and sidesY centres the 84-point picture. For height 120:
  // mid = 60 − 10 = 50 and sidesY = 60 − 42 = 18, so the top pin sits at 82 and the bottom pin at
  // 18.
  const double mid = std::round(frame.height / 2) - kPinSize / 2;
  const double sidesY = std::round(frame.height / 2) - 42;
  panel->sidePinsImage = picture("pin_panel_sides", "sidePinsImage", {20, sidesY, 84, 84});
  panel->hCenterPinImage = picture("pin_panel_center_h", "hCenterPinImage", {124, mid, 60, 20});
  panel->vCenterPinImage = picture("pin_panel_center_v", "vCenterPinImage", {196, sidesY, 20, 84});
  for (const auto& view : {panel->sidePinsImage, panel->hCenterPinImage, panel->vCenterPinImage})
    content->addSubview(view);
  struct Place {
    // A pointer to member lets one loop create each pin and store it in its outlet.
    std::shared_ptr<TPPinButton> TPPinPanel::*outlet;
    const char* identifier;
    gfx::Point origin;
  };
  const Place places[] = {
      {&TPPinPanel::topCheckbox, "topCheckbox", {52, sidesY + 64}},
      {&TPPinPanel::rightCheckbox, "rightCheckbox", {84, mid}},
      {&TPPinPanel::bottomCheckbox, "bottomCheckbox", {52, sidesY}},
      {&TPPinPanel::leftCheckbox, "leftCheckbox", {20, mid}},
      {&TPPinPanel::centerHorizontallyCheckbox, "centerHorizontallyCheckbox", {144, mid}},
      {&TPPinPanel::centerVerticallyCheckbox, "centerVerticallyCheckbox", {196, mid}},
  };
  for (const auto& p : places) {
    auto pin = std::make_shared<TPPinButton>(gfx::Rect{p.origin.x, p.origin.y, kPinSize, kPinSize});
    pin->setIdentifier(p.identifier);
    // Each pin targets the panel with pinPressed:, which performAction turns into pinPressed with
    // that pin.
    pin->setTarget(panel);
    pin->setAction(kPinPressed);
    content->addSubview(pin);
    (*panel).*p.outlet = pin;
  }
  panel->clearButton = appkit::NSButton::buttonWithTitle("Clear", panel, kClearPinsPressed);
  panel->clearButton->setIdentifier("clearPinsButton");
  panel->clearButton->setFrame({124, sidesY + 64, 60, 20});
  content->addSubview(panel->clearButton);
  panel->addArrangedSubview(content);
  return panel;
}

// enableAll walks the pins in this order, which differs from the order of rows_.
std::vector<std::shared_ptr<TPPinButton>> TPPinPanel::pins() const {
  return {centerHorizontallyCheckbox, centerVerticallyCheckbox, topCheckbox, leftCheckbox, bottomCheckbox,
          rightCheckbox};
}

void TPPinPanel::awakeFromNib() {
  using S = TDModelViewConstraints;
  // The editor's own set-up is not run: the pins stand in the rows of the
  // constraints they pin, with no fields, so the inherited refresh and stack
  // rules reach them and every field step has nothing to touch.
  rows_ = {{"top", &S::top, topCheckbox, nullptr, nullptr, nullptr},
           {"right", &S::right, rightCheckbox, nullptr, nullptr, nullptr},
           {"bottom", &S::bottom, bottomCheckbox, nullptr, nullptr, nullptr},
           {"left", &S::left, leftCheckbox, nullptr, nullptr, nullptr},
           {"centerHorizontally", &S::centerHorizontally, centerHorizontallyCheckbox, nullptr, nullptr, nullptr},
           {"centerVertically", &S::centerVertically, centerVerticallyCheckbox, nullptr, nullptr, nullptr}};
  const auto all = pins();
  allInteractiveViews_.assign(all.begin(), all.end());
  // The observers capture a weak pointer, so notifications arriving after the panel is gone do
  // nothing.
  std::weak_ptr<TPPinPanel> weak = std::static_pointer_cast<TPPinPanel>(shared_from_this());
  auto& center = ns::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(kTDConstraintsPinsUpdatedNotification, nullptr,
                                          [weak](const ns::Notification& n) {
                                            if (auto self = weak.lock()) self->pinsUpdatedNotification(n);
                                          }));
  observers_.push_back(center.addObserver(kTPBreakpointUpdatedNotification, nullptr,
                                          [weak](const ns::Notification& n) {
                                            if (auto self = weak.lock()) self->breakpointUpdatedNotification(n);
                                          }));
}

bool TPPinPanel::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == kPinPressed) {
    // A sender that is not a TPPinButton is still reported as handled, with nothing done.
    if (auto pin = std::dynamic_pointer_cast<TPPinButton>(sender)) pinPressed(*pin);
    return true;
  }
  if (action == kClearPinsPressed) {
    clearPinsPressed(sender);
    return true;
  }
  return TDConstraintsPropertiesCell::performAction(action, sender);
}

void TPPinPanel::setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
  TDConstraintsPropertiesCell::setSelectedLayers(layers);
  // The note "setSelectedLayers:<count>" is recorded after the base class has taken the layers.
  noteSectionCall(*this, "setSelectedLayers:" + std::to_string(layers.size()));
}

void TPPinPanel::updateForLayer(const std::shared_ptr<sketch::MSLayer>& layer, bool) {
  // A null layer, or one without a constraint set, shows every pin unpinned. A pin shows pinned
  // only when its constraint exists and is enabled.
  auto set = layer ? tp_constraintsIfExist(layer) : nullptr;
  for (const auto& r : rows_) {
    const auto& member = set ? (*set).*r.slot : nullptr;
    updateCheckbox(*r.checkbox, member && member->enabled);
  }
}

void TPPinPanel::updateCheckbox(appkit::NSButton& checkbox, bool on) {
  if (auto pin = dynamic_cast<TPPinButton*>(&checkbox)) pin->setPinState(on ? TPPinButton::Pinned : TPPinButton::NotPinned);
}

void TPPinPanel::updateCheckbox(appkit::NSButton& checkbox, std::size_t count) {
  auto pin = dynamic_cast<TPPinButton*>(&checkbox);
  if (!pin) return;
  const std::size_t n = selectedLayers().size();
  // The count is compared with the selection size. All layers give Pinned, none NotPinned and any
  // other count Mixed; for example, 2 of 3 gives Mixed.
  pin->setPinState(count == n ? TPPinButton::Pinned : count == 0 ? TPPinButton::NotPinned : TPPinButton::Mixed);
}

void TPPinPanel::enableAll(bool enable) {
  // A stack item leaves the pins disabled without dimming them, so "already
  // disabled" does not mean "already cleared": disabling always clears and
  // dims, or an empty selection would keep showing the item's pins.
  if (enable && topCheckbox->isEnabled()) return;
  for (const auto& pin : pins()) pin->setEnabled(enable);
  if (!enable) {
    for (const auto& pin : pins()) pin->setState(appkit::NSControlStateValueOff);
    // Disabling also turns every pin off and, through updateForLayer(nullptr), shows them all
    // unpinned.
    updateForLayer(nullptr, false);
  }
  for (const auto& image : {sidePinsImage, hCenterPinImage, vCenterPinImage})
    image->setAlphaValue(enable ? 1.0 : kDimmedAlpha);
}

void TPPinPanel::pinPressed(TPPinButton& pin) {
  tpProtect("-[TPPinPanel pinPressed:]", [&] {
    TPHostAccess::undoGroupBegin();
    // The current window's breakpoints bar gets a pending breakpoint before the constraints
    // change.
    if (auto bar = TPBreakpointsBar::barForWindow(window())) bar->addPendingBreakpoint();
    // Pinned becomes NotPinned; NotPinned and Mixed both become Pinned.
    pin.setPinState(pin.pinState() == TPPinButton::Pinned ? TPPinButton::NotPinned : TPPinButton::Pinned);
    if (appkit::NSEvent::modifierFlagsNow() & appkit::NSEventModifierFlagShift) zeroConstraintForPinIfDisabled(pin);
    storeProperties(pin.shared_from_this());
    auto self = shared_from_this();
    // One notification goes out per selected layer, with the layer as object and this panel as
    // sender so the panel ignores it.
    for (const auto& layer : selectedLayers())
      ns::NotificationCenter::defaultCenter().post(kTDConstraintsPinsUpdatedNotification, layer,
                                                   rt::Value::dictOf({{kTDNotificationsSenderKey, self}}));
    TPLogging::shared()->logMixpanelEvent("Layout.Pins.Toggle-pin");
  });
}

void TPPinPanel::zeroConstraintForPinIfDisabled(TPPinButton& pin) {
  tpProtect("-[TPPinPanel zeroConstraintForPinIfDisabled:]", [&] {
    for (const auto& r : rows_) {
      // Only the pressed pin's row is handled. The model still holds the state from before the
      // press, so a missing or disabled constraint gets constant and multiplier 0, while enabled
      // ones and layers without a set are left alone.
      if (r.checkbox.get() != &pin) continue;
      for (const auto& layer : selectedLayers()) {
        auto set = tp_constraintsIfExist(layer);
        if (!set) continue;
        auto& member = (*set).*r.slot;
        if (member && member->enabled) continue;
        if (!member) member = TDModel::create<TDModelConstraint>();
        member->constant = 0;
        member->multiplier = 0;
      }
    }
  });
}

void TPPinPanel::storeProperties(const rt::ObjectPtr&) {
  tpProtect("-[TPPinPanel storeProperties:]", [&] {
    for (const auto& layer : selectedLayers()) storePropertiesForLayer(layer);
    updateForSelectedLayers(false);
  });
}

void TPPinPanel::storePropertiesForLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("-[TPPinPanel storePropertiesForLayer:]", [&] {
    if (!tp_allowsConstraints(layer)) return;
    auto set = tp_constraints(layer);
    // When tp_shouldCopyConstraintsOnChange holds, edits go into a copy that is then stored back
    // in place of the original.
    if (tp_shouldCopyConstraintsOnChange(layer)) set = set->copyAs<TDModelViewConstraints>();
    for (const auto& r : rows_) {
      // The static_cast relies on every row's checkbox being a TPPinButton, as awakeFromNib
      // arranges. Mixed pins leave the layer's constraint untouched.
      const int state = static_cast<TPPinButton&>(*r.checkbox).pinState();
      if (state == TPPinButton::Mixed) continue;
      auto& member = (*set).*r.slot;
      if (!member) member = TDModel::create<TDModelConstraint>();
      member->enabled = state == TPPinButton::Pinned;
    }
    // The set is stored on the layer first, then applied to its frame.
    setTp_constraints(layer, set);
    tp_applyModelConstraints(layer, set);
  });
}

void TPPinPanel::clearPinsPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPPinPanel clearPinsPressed:]", [&] {
    for (const auto& layer : selectedLayers()) tp_removeModelConstraints(layer);
    updateForSelectedLayers(true);
    // Unlike pinPressed, this posts a single notification with no object.
    ns::NotificationCenter::defaultCenter().post(kTDConstraintsPinsUpdatedNotification, nullptr,
                                                 rt::Value::dictOf({{kTDNotificationsSenderKey, shared_from_this()}}));
    TPLogging::shared()->logMixpanelEvent("Layout.Pins.Remove");
  });
}

bool TPPinPanel::windowIsCurrent() const {
  auto document = TPHostAccess::currentDocument();
  auto own = window();
  // Current only when this panel is in a window and that window is the current document's window.
  return own && document && document->window() == own;
}

void TPPinPanel::pinsUpdatedNotification(const ns::Notification& n) {
  tpProtect("-[TPPinPanel pinsUpdatedNotification:]", [&] {
    // Notifications sent by this very panel are skipped by comparing the sender with this.
    if (n.userInfo[kTDNotificationsSenderKey].object().get() == this || !windowIsCurrent()) return;
    updateForSelectedLayers(true);
  });
}

void TPPinPanel::breakpointUpdatedNotification(const ns::Notification&) {
  tpProtect("-[TPPinPanel breakpointUpdatedNotification:]", [&] {
    if (windowIsCurrent()) updateForSelectedLayers(false);
  });
}

}  // namespace zelto

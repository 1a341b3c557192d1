/*
 * Keeps one timeline icon button in each host layer-list cell whose layer has a timeline type, and
 * runs that button's menu. `updateButtonForCell` reads the type from the layer, or from the master
 * of a symbol instance, then reuses the button associated with the cell or makes a new one, lays
 * it at the cell's right edge, stores its type, selection and layer, refreshes its image and
 * attaches it. Pressing pops up a menu whose items target the button, and `performAction` routes
 * their selectors to `showTimeline` or `removeTimelineAnimation`. Both icons are loaded once into
 * a process-wide slot that the test reset empties.
 */
#include "plugin/timeline/timeline_layer_list_button.h"

#include "platform/appkit/image.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_popup.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/layer_list.h"
#include "platform/sketch/symbol.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/panel/concrete_panel.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/ui/menu_utils.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPTimelineLayerListButton, appkit::NSButton, "relatedLayer", "timelineType", "selected",
                "updateImage", "imageForState", "pressed:", "menuForLayer:", "showTimeline:",
                "removeTimelineAnimation:")

namespace {

// The point, in the button's own coordinates, where the pop-up menu puts its first item.
constexpr gfx::Point kMenuLocation{0, 30};
// From host 52 on artboard rows are taller; the button sits lower in them.
constexpr double kArtboardRowOffset52 = 2;
// Only the address of this variable is used, as the association key on a cell; its value plays no
// part.
const char kButtonKey = 0;

// The two icons every button shows, loaded on first use and kept for the
// process: the hooks ask for every visible row on every refresh.
struct Icons {
  std::shared_ptr<appkit::NSImage> normal, selected;
};
// A function-local static, so the slot exists from the first call and `resetIcons` can empty it
// again.
std::optional<Icons>& iconsSlot() {
  static std::optional<Icons> icons;
  return icons;
}
// The first call loads both images; later calls return the same pair until a test reset clears the
// slot.
const Icons& icons() {
  auto& slot = iconsSlot();
  if (!slot)
    slot = Icons{TPHostAccess::imageWithName("timeline_layer_list_icon"),
                 TPHostAccess::imageWithName("timeline_layer_list_icon_selected")};
  return *slot;
}
void resetIcons() { iconsSlot().reset(); }
// The flag only exists to run the registration during static initialization, so each test reset
// drops the cached icons.
[[maybe_unused]] const bool kResetIcons = registerTestReset(&resetIcons);

// Where the timeline of a row's layer lives: a symbol instance's is its
// master's.
std::shared_ptr<sketch::MSLayer> timelineHolder(const std::shared_ptr<sketch::MSLayer>& layer) {
  // An instance whose master is null falls back to the instance itself.
  if (auto instance = std::dynamic_pointer_cast<sketch::MSSymbolInstance>(layer))
    if (auto master = instance->symbolMaster()) return master;
  return layer;
}

std::optional<std::string> timelineTypeOf(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto holder = timelineHolder(layer);
  // A null layer yields no type without asking the host.
  return holder ? tp_timelineType(holder) : std::nullopt;
}

bool isRowSelected(const rt::ObjectPtr& row) {
  // A row that does not answer the selector counts as unselected; the row is never null here, as
  // `updateButtonForCell` checks it first.
  if (!row->respondsToSelector("isNodeSelected")) return false;
  auto listRow = std::dynamic_pointer_cast<sketch::MSLayerListRowView>(row);
  return listRow && listRow->isNodeSelected();
}

}  // namespace

// The target is not set here; `dequeueButtonWithFrame` makes the button its own target, so a
// button built directly sends `pressed:` nowhere.
TPTimelineLayerListButton::TPTimelineLayerListButton(gfx::Rect frame) : NSButton(frame) {
  setTitle("");
  setImagePosition(appkit::NSCellImagePosition::ImageOnly);
  setBordered(false);
  setImage(icons().normal);
  setAction("pressed:");
}

std::shared_ptr<TPTimelineLayerListButton> TPTimelineLayerListButton::dequeueButtonWithFrame(gfx::Rect frame) {
  auto button = std::make_shared<TPTimelineLayerListButton>(frame);
  button->setTarget(button);  // held weakly: no cycle
  return button;
}

std::shared_ptr<TPTimelineLayerListButton> TPTimelineLayerListButton::getButtonForCell(const rt::ObjectPtr& cell) {
  if (!cell) return nullptr;
  // A null cell yields null; otherwise the result is whatever button was stored under
  // `kButtonKey`.
  return cell->associated<std::shared_ptr<TPTimelineLayerListButton>>(&kButtonKey);
}

void TPTimelineLayerListButton::setButton(const std::shared_ptr<TPTimelineLayerListButton>& button,
                                          const rt::ObjectPtr& cell) {
  if (!cell) return;
  // An empty `std::any` drops the cell's strong reference, which may be the button's last one.
  cell->setAssociatedObject(&kButtonKey, button ? std::any(button) : std::any());
}

void TPTimelineLayerListButton::updateButtonForCell(const rt::ObjectPtr& cell, const rt::ObjectPtr& row,
                                                    const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("+[TPTimelineLayerListButton updateButtonForCell:row:layer:]", [&] {
    auto cellView = std::dynamic_pointer_cast<appkit::NSView>(cell);
    // Without a row, or when the cell is not a view, the cell and any button it holds are left as
    // they were.
    if (!row || !cellView) return;
    const auto type = timelineTypeOf(layer);
    auto button = getButtonForCell(cell);
    // A layer with no type, or a null layer, loses its button both from the view tree and from the
    // association, so the cell shows no stale icon.
    if (!type) {
      if (button) button->removeFromSuperview();
      setButton(nullptr, cell);
      return;
    }
    // The button hugs the cell's right edge: for a cell 200 wide the frame is x 186, y 0, 14 by
    // 24.
    gfx::Rect frame{cellView->bounds().width - kTimelineLayerListButtonWidth, 0, kTimelineLayerListButtonWidth,
                    kTimelineLayerListButtonHeight};
    // Only artboards that are not symbol instances, on host 52 or later, move down: y becomes 2
    // instead of 0.
    if (tp_isArtboard(layer) && !tp_isSymbolInstance(layer) && tp_sketchVersion >= 52) frame.y = kArtboardRowOffset52;
    // This reads the selection stored at the previous update, since the new one is only set below;
    // a button stored as selected is framed at x 185 in a 200-wide cell.
    if (button && button->selected()) frame.x -= 1;
    if (button)
      button->setFrame(frame);
    else
      button = dequeueButtonWithFrame(frame);
    // Type and selection must be stored before `updateImage`, which reads both through
    // `imageForState`.
    button->setTimelineType(type);
    button->setSelected(isRowSelected(row));
    button->setRelatedLayer(layer);
    fixTopRight(*button);
    button->setTranslatesAutoresizingMaskIntoConstraints(true);
    button->setWantsLayer(true);
    button->updateImage();
    // The cell takes its strong reference before the button is added, and `addSubview` runs only
    // when the button is not already in this cell, so repeated refreshes do not add it twice.
    setButton(button, cell);
    if (button->superview() != cellView) cellView->addSubview(button);
  });
}

void TPTimelineLayerListButton::updateImage() {
  auto wanted = imageForState();
  // Comparing the image pointers skips a redundant set on the frequent refreshes that change
  // nothing.
  if (image() != wanted) setImage(wanted);
}

std::shared_ptr<appkit::NSImage> TPTimelineLayerListButton::imageForState() const {
  if (!timelineType_) return nullptr;
  return selected_ ? icons().selected : icons().normal;
}

// Maps each of the three action selectors to its member function by exact string match; any other
// action goes to `NSButton`.
bool TPTimelineLayerListButton::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  using Method = void (TPTimelineLayerListButton::*)(const rt::ObjectPtr&);
  // The table is built once, on the first action, and shared by every button.
  static const std::pair<std::string_view, Method> kActions[] = {
      {"pressed:", &TPTimelineLayerListButton::pressed},
      {"showTimeline:", &TPTimelineLayerListButton::showTimeline},
      {"removeTimelineAnimation:", &TPTimelineLayerListButton::removeTimelineAnimation},
  };
  for (const auto& [name, method] : kActions) {
    if (name != action) continue;
    (this->*method)(sender);
    return true;
  }
  return NSButton::performAction(action, sender);
}

void TPTimelineLayerListButton::pressed(const rt::ObjectPtr&) {
  tpProtect("-[TPTimelineLayerListButton pressed:]", [&] {
    auto menu = menuForLayer(relatedLayer());
    // A layer with no type gives a null menu, so pressing shows nothing.
    if (!menu || menu->numberOfItems() == 0) return;
    appkit::popUpMenu(menu, menu->itemAtIndex(0), kMenuLocation,
                      std::static_pointer_cast<appkit::NSView>(shared_from_this()));
  });
}

// The type is read from the layer passed in, not from the stored one: "animation" gives the
// animation wording, any other type the interaction wording.
std::shared_ptr<appkit::NSMenu> TPTimelineLayerListButton::menuForLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpProtect("-[TPTimelineLayerListButton menuForLayer:]", [&]() -> std::shared_ptr<appkit::NSMenu> {
    const auto type = timelineTypeOf(layer);
    if (!type) return nullptr;
    const bool isAnimation = *type == "animation";
    auto menu = appkit::NSMenu::make("Timeline Settings");
    auto self = shared_from_this();
    auto edit = addItemWithTitle(*menu, isAnimation ? "Edit Animation" : "Edit Interaction", "", std::nullopt,
                                 "showTimeline:", rt::Value());
    auto remove = addItemWithTitle(*menu, isAnimation ? "Remove Animation" : "Remove Interaction", "", std::nullopt,
                                   "removeTimelineAnimation:", rt::Value());
    // Both items target the button, so choosing one comes back through `performAction`.
    edit->setTarget(self);
    remove->setTarget(self);
    return menu;
  });
}

void TPTimelineLayerListButton::showTimeline(const rt::ObjectPtr&) {
  tpProtect("-[TPTimelineLayerListButton showTimeline:]", [&] {
    // Nothing opens when the current window's panel is not an auto-layout panel.
    auto panel = std::dynamic_pointer_cast<TPAutoLayoutPanelController>(TPPanelController::panelForCurrentWindow());
    if (!panel) return;
    // Uses the type stored at the last update: "animation" opens animation mode, any other value
    // or none opens component mode.
    panel->showTimelineForLayer(relatedLayer(),
                                timelineType_ == "animation" ? kTimelineModeAnimation : kTimelineModeComponent);
  });
}

void TPTimelineLayerListButton::removeTimelineAnimation(const rt::ObjectPtr&) {
  tpProtect("-[TPTimelineLayerListButton removeTimelineAnimation:]", [&] {
    // The cell's association may hold the last reference.
    auto self = shared_from_this();
    // For a symbol instance the master's timeline data is removed, not the instance's.
    if (auto holder = timelineHolder(relatedLayer())) tp_removeTimelineData(holder);
    // The association is cleared before the panel refresh and the removal; `self` keeps the button
    // alive until this block returns.
    if (auto cell = superview()) setButton(nullptr, cell);
    if (auto panel = TPPanelController::panelForCurrentWindow()) panel->updateTimelineButtonForSelection();
    removeFromSuperview();
  });
}

}  // namespace zelto

/*
 * Wires the panel header's add, add-with-group and trash buttons and the expand toggle to
 * selectors, and routes those selectors through performAction to handlers that forward to weakly
 * held delegates. It also sets which header buttons are visible. Every visibility preset goes
 * through applyVisibility, with hidden flags in the order add, addWithGroup, trash, expand. The
 * expand button records in collapsedByUser_ whether the user closed its section. Each of its state
 * changes ends in update, which shows or hides the expansion view, refits an enclosing stack view
 * and tells the delegate. Each public entry point runs inside tpProtect under a selector-style
 * name.
 */
#include "plugin/ui/panel_header.h"

#include "platform/appkit/stack_view.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/stack_fitting.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPPanelHeader, appkit::NSView, "addPressed:", "trashPressed:", "hideAllActions:", "showAddOnly",
                "showAddWithGroupOnly", "showTrashOnly")
RT_DEFINE_CLASS(TPPanelExpandButton, appkit::NSButton, "pressedToggle:", "collapse", "expand",
                "expandIfUserAllows", "updateFromButtonState")

namespace {

// The same strings are set as actions in awakeFromNib and matched in performAction, so a click
// comes back through performAction to its handler.
constexpr const char* kAddPressed = "addPressed:";
constexpr const char* kTrashPressed = "trashPressed:";
constexpr const char* kPressedToggle = "pressedToggle:";

// Touches the hidden state only when it changes, so stack views holding the
// button do not lay out for nothing.

}  // namespace

// ---- TPPanelHeader ----

void TPPanelHeader::awakeFromNib() {
  tpProtect("-[TPPanelHeader awakeFromNib]", [&] {
    // The header becomes the target of all three of its buttons; a button whose outlet is unset is
    // skipped.
    auto self = shared_from_this();
    for (const auto& button : {addButton(), addButtonWithGroup()})
      if (button) {
        button->setTarget(self);
        button->setAction(kAddPressed);
      }
    if (auto trash = trashButton()) {
      trash->setTarget(self);
      trash->setAction(kTrashPressed);
    }
  });
}

// Returns true when the header handled the action itself; any other selector goes on to NSView.
bool TPPanelHeader::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == kAddPressed) {
    addPressed(sender);
    return true;
  }
  if (action == kTrashPressed) {
    trashPressed(sender);
    return true;
  }
  return NSView::performAction(action, sender);
}

void TPPanelHeader::addPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelHeader addPressed:]", [&] {
    // The sender is ignored: the delegate learns which header was pressed, not which of its two
    // add buttons.
    if (auto d = delegate()) d->headerAddPressed(*this);
  });
}

void TPPanelHeader::trashPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelHeader trashPressed:]", [&] {
    if (auto d = delegate()) d->headerTrashPressed(*this);
  });
}

// Shared by the four presets; `method` is the name under which tpProtect reports them.
void TPPanelHeader::applyVisibility(const char* method, Visibility hidden) {
  tpProtect(method, [&] {
    setHiddenIfChanged(addButton(), hidden.add);
    setHiddenIfChanged(addButtonWithGroup(), hidden.addWithGroup);
    setHiddenIfChanged(trashButton(), hidden.trash);
    setHiddenIfChanged(expandButton(), hidden.expand);
  });
}

void TPPanelHeader::hideAllActions(bool hide) {
  // With hide=false the flags are {false, true, false, false}, so add, trash and expand show.
  applyVisibility("-[TPPanelHeader hideAllActions:]", {hide, true, hide, hide});
}

// Each of the three show presets leaves exactly one action button visible and hides the expand
// button.
void TPPanelHeader::showAddOnly() { applyVisibility("-[TPPanelHeader showAddOnly]", {false, true, true, true}); }

void TPPanelHeader::showAddWithGroupOnly() {
  applyVisibility("-[TPPanelHeader showAddWithGroupOnly]", {true, false, true, true});
}

void TPPanelHeader::showTrashOnly() { applyVisibility("-[TPPanelHeader showTrashOnly]", {true, true, false, true}); }

// ---- TPPanelExpandButton ----

void TPPanelExpandButton::awakeFromNib() {
  tpProtect("-[TPPanelExpandButton awakeFromNib]", [&] {
    setTarget(shared_from_this());
    setAction(kPressedToggle);
  });
}

bool TPPanelExpandButton::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == kPressedToggle) {
    pressedToggle(sender);
    return true;
  }
  return NSButton::performAction(action, sender);
}

void TPPanelExpandButton::pressedToggle(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelExpandButton pressedToggle:]", [&] {
    // Recorded on every click: Off sets the flag and On clears it, so a single reopening click
    // undoes an earlier close.
    collapsedByUser_ = state() == appkit::NSControlStateValueOff;
    update();
    // Logged after the layout update, and only when an event name was set.
    if (!mixpanelEvent_.empty()) TPLogging::shared()->logMixpanelEvent(mixpanelEvent_);
  });
}

void TPPanelExpandButton::collapse() {
  tpProtect("-[TPPanelExpandButton collapse]", [&] {
    // A state that is already Off (or mixed) returns early, so no update and no delegate call
    // happen.
    if (state() != appkit::NSControlStateValueOn) return;
    setState(appkit::NSControlStateValueOff);
    update();
  });
}

void TPPanelExpandButton::expand() {
  tpProtect("-[TPPanelExpandButton expand]", [&] {
    // Any state other than Off, including mixed, returns early without an update.
    if (state() != appkit::NSControlStateValueOff) return;
    setState(appkit::NSControlStateValueOn);
    update();
  });
}

void TPPanelExpandButton::expandIfUserAllows() {
  tpProtect("-[TPPanelExpandButton expandIfUserAllows]", [&] {
    // Only this request is filtered by the user's choice; a direct call to expand ignores the
    // flag.
    if (!collapsedByUser_) expand();
  });
}

void TPPanelExpandButton::updateFromButtonState() {
  tpProtect("-[TPPanelExpandButton updateFromButtonState]", [&] { update(); });
}

void TPPanelExpandButton::update() {
  // Without an expansion view nothing happens, not even the delegate call.
  auto section = expantionView();
  if (!section) return;
  // Only Off hides the section; the mixed state counts as shown.
  section->setHidden(state() == appkit::NSControlStateValueOff);
  auto stack = std::dynamic_pointer_cast<appkit::NSStackView>(section->superview());
  if (!stack) return;
  // The stack view is refitted after the hidden change, so it grows or shrinks with the section
  // before the delegate hears of the toggle.
  fitStackViewHeight(*stack);
  if (auto d = delegate()) d->expandButtonDidToggle(*this);
}

}  // namespace zelto

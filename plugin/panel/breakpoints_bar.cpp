/*
 * Shows a row of breakpoint segments above a document window's canvas, mirroring and changing the
 * breakpoints of the selected artboards. Each window gets at most one bar: barForWindow builds it
 * from a registered nib, attaches it to the window and starts it hidden. updateForArtboards turns
 * each artboard's effective and enabled breakpoints into segment selection and LED state. Choosing
 * a segment resizes the artboards into that breakpoint's width range and leaves the breakpoint
 * pending until addPendingBreakpoint enables it. Edits run inside IgnoreUpdatesScope and post
 * kTPBreakpointUpdatedNotification with the bar as sender; each bar's observer ignores its own
 * posts and refreshes only in the current window.
 */
#include "plugin/panel/breakpoints_bar.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/appkit/alert.h"
#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/stack_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_view.h"
#include "platform/foundation/notification_center.h"
#include "platform/sketch/document.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/notifications.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPBreakpointSegment, appkit::NSView, "setSelected:", "setEnabled:", "setLedValue:",
                "setBreakpointValue:", "selected:")
RT_DEFINE_CLASS(TPBreakpointsBar, appkit::NSView, "show", "hide", "hidePressed:", "updateForSelection",
                "segmentSelected:", "addPendingBreakpoint", "deletePressed:", "selectedBreakpoint")

namespace {

// Only the address of this constant is used, as the key of the window association.
const char barAssociationKey = 0;
// Layout is derived from this width. With four segments the stack is 360 wide, the delete button
// starts at 368 and the hide button at 436.
constexpr double kSegmentWidth = 90;
// The width an artboard wider than the default layout's range falls back to.
constexpr double kDefaultLayoutWidth = 375;

// The plug-in's own artboard edits are not user edits: the host's events
// they cause are ignored until the scope ends, however it ends.
struct IgnoreUpdatesScope {
  IgnoreUpdatesScope() { tp_ignoreUpdates = true; }
  ~IgnoreUpdatesScope() { tp_ignoreUpdates = false; }
};

std::vector<std::shared_ptr<sketch::MSArtboardGroup>> selectedArtboards() {
  auto document = TPHostAccess::currentDocument();
  return document ? tp_selectedArtboards(document) : std::vector<std::shared_ptr<sketch::MSArtboardGroup>>{};
}

// Enabled-breakpoint entries may be strings or numbers; a number is compared through the decimal
// text of its int value. So 768 and "768" both match "768". A non-array list matches nothing.
bool enabledOn(const std::shared_ptr<sketch::MSArtboardGroup>& artboard, const std::string& width) {
  rt::Value list = tp_screenEnabledBreakpoints(artboard);
  if (!list.isArray()) return false;
  for (const auto& entry : list.array())
    if ((entry.isString() && entry.string() == width) || (entry.isNumber() && std::to_string(entry.intValue()) == width))
      return true;
  return false;
}

std::shared_ptr<appkit::NSWindow> currentWindow() {
  auto document = TPHostAccess::currentDocument();
  return document ? document->window() : nullptr;
}

}  // namespace

// ---- segments ----

TPBreakpointSegment::TPBreakpointSegment(gfx::Rect frame)
    : NSView(frame),
      overlayButton_(std::make_shared<appkit::NSButton>(bounds())),
      nameLabel_(appkit::NSTextField::labelWithString("")),
      selectionBackground_(std::make_shared<appkit::NSView>(bounds())),
      enabledLed_(std::make_shared<appkit::NSImageView>(gfx::Rect{frame.width - 10, frame.height / 2 - 3, 6, 6})) {}

// Subviews are stacked from bottom to top: selection background, label, LED, then the borderless,
// untitled overlay button over the rest.
std::shared_ptr<TPBreakpointSegment> TPBreakpointSegment::make(gfx::Rect frame, unsigned long width,
                                                               const std::string& title) {
  auto segment = std::make_shared<TPBreakpointSegment>(frame);
  segment->addSubview(segment->selectionBackground_);
  segment->nameLabel_->setFrame({6, 6, frame.width - 20, frame.height - 12});
  segment->setTitle(title);
  segment->addSubview(segment->nameLabel_);
  segment->addSubview(segment->enabledLed_);
  segment->overlayButton_->setBordered(false);
  segment->overlayButton_->setTitle("");
  segment->addSubview(segment->overlayButton_);
  segment->setBreakpointValue(width);
  return segment;
}

// The rounded grey background stays hidden until the segment is selected. The overlay button sends
// "selected:" to the segment.
void TPBreakpointSegment::awakeFromNib() {
  selectionBackground_->setWantsLayer(true);
  setTnCornerRadius(*selectionBackground_, 4);
  setTnBgColor(*selectionBackground_, appkit::NSColor::colorWithWhite(90.0 / 255.0, 1));
  selectionBackground_->setClipsToBounds(true);
  selectionBackground_->setHidden(true);
  overlayButton_->setTarget(shared_from_this());
  overlayButton_->setAction("selected:");
  setActionHandler("selected:", [this](const rt::ObjectPtr& sender) { selected(sender); });
  enabled_ = true;
  updateLed();
}

// Width 0 is the Default layout segment; every other width gets a tooltip with its pixel value.
void TPBreakpointSegment::setBreakpointValue(unsigned long width) {
  breakpointValue_ = width;
  if (width == 0) {
    setToolTip(
        "Default layout, affecting small screen size up to the next enabled breakpoint.\nIf no other breakpoint, this "
        "is the layout for all screens.");
  } else {
    // snprintf cuts the text to fit the 200-byte buffer.
    char tip[200];
    std::snprintf(tip, sizeof tip,
                  "When enabled, it affects layers poisition & visibility for screens width larger or equal to %lulpx",
                  width);
    setToolTip(tip);
  }
}

// The Default segment's LED is forced to 1. updateForArtboards passes 1 for all, 2 for some and 0
// for none; updateLed hides the LED only for 0, so 1 and 2 look alike here.
void TPBreakpointSegment::setLedValue(int value) {
  ledValue_ = breakpointValue_ == 0 ? 1 : value;
  updateLed();
}

void TPBreakpointSegment::updateLed() { enabledLed_->setHidden(ledValue_ == 0); }

void TPBreakpointSegment::setSelected(bool selected) {
  selected_ = selected;
  selectionBackground_->setHidden(!selected);
  nameLabel_->setTextColor(selected ? appkit::NSColor::whiteColor()
                                    : appkit::NSColor::colorWithWhite(64.0 / 255.0, 1));
  updateLed();
}

// Unchanged values return early. Disabling also deselects, so a disabled segment never shows as
// selected.
void TPBreakpointSegment::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  overlayButton_->setEnabled(enabled);
  if (!enabled) setSelected(false);
}

void TPBreakpointSegment::setTitle(const std::string& title) { nameLabel_->setStringValue(title); }
std::string TPBreakpointSegment::title() const { return nameLabel_->stringValue(); }

// The segment marks itself selected before the bar, if still alive, handles the choice.
void TPBreakpointSegment::selected(const rt::ObjectPtr&) {
  setSelected(true);
  if (auto bar = delegate_.lock()) bar->segmentSelected(*this);
}

// ---- the bar of a window ----

TPBreakpointsBar::TPBreakpointsBar(gfx::Rect frame) : NSView(frame) {}

// Drops the observer added in awakeFromNib.
TPBreakpointsBar::~TPBreakpointsBar() {
  if (observer_) ns::NotificationCenter::defaultCenter().removeObserver(observer_);
}

std::shared_ptr<TPBreakpointsBar> TPBreakpointsBar::instantiate() {
  registerBreakpointsBarNibIfNeeded();
  return instantiateFromNib<TPBreakpointsBar>(kBreakpointsBarNibName);
}

// Looks up only; it never creates a bar.
std::shared_ptr<TPBreakpointsBar> TPBreakpointsBar::existingBarForWindow(
    const std::shared_ptr<appkit::NSWindow>& window) {
  return window ? window->associated<std::shared_ptr<TPBreakpointsBar>>(&barAssociationKey) : nullptr;
}

// The canvas is the window's MSContentDrawView. The bar is placed at the top of the canvas
// container's superview and given that view's full width. If that view is missing, the bar is
// still associated with the window but never added to a view.
std::shared_ptr<TPBreakpointsBar> TPBreakpointsBar::barForWindow(const std::shared_ptr<appkit::NSWindow>& window) {
  return tpProtect("+[TPBreakpointsBar barForWindow:]", [&]() -> std::shared_ptr<TPBreakpointsBar> {
    if (!window) return nullptr;
    if (auto bar = existingBarForWindow(window)) return bar;
    auto bar = instantiate();
    if (!bar) return nullptr;
    bar->contentDrawView_ = findViewOfClass(rt::NSClassFromString("MSContentDrawView"), window->contentView());
    bar->setHidden(true);
    auto canvas = bar->contentDrawView();
    auto container = canvas ? canvas->superview() : nullptr;
    if (auto holder = container ? container->superview() : nullptr) {
      holder->addSubview(bar);
      setTop(*bar, 0);
      setWidth(*bar, holder->frame().width);
      fixTop(*bar);
    }
    // The bar is hidden at this point, so updateForSelection returns at once.
    bar->updateForSelection();
    window->setAssociatedObject(&barAssociationKey, bar);
    return bar;
  });
}

std::shared_ptr<TPBreakpointsBar> TPBreakpointsBar::barForCurrentWindow() { return barForWindow(currentWindow()); }

bool TPBreakpointsBar::currentWindowHasBar() { return existingBarForWindow(currentWindow()) != nullptr; }

// Creates the bar on first use; since it starts hidden, the first toggle shows it.
void TPBreakpointsBar::toggleBarForCurrentWindow() {
  tpProtect("+[TPBreakpointsBar toggleBarForCurrentWindow]", [] {
    if (auto bar = barForCurrentWindow()) bar->setHidden(!bar->isHidden());
  });
}

// Refreshes only a bar that already exists.
void TPBreakpointsBar::refreshBarOfWindow(const std::shared_ptr<appkit::NSWindow>& window) {
  if (auto bar = existingBarForWindow(window)) bar->updateForSelection();
}

// The observer holds the bar weakly, so it does not keep the bar alive. It ignores notifications
// whose sender is this bar, and refreshes only when the bar's window is the current document's
// window.
void TPBreakpointsBar::awakeFromNib() {
  setWantsLayer(true);
  enabled_ = true;
  std::weak_ptr<TPBreakpointsBar> weak = std::static_pointer_cast<TPBreakpointsBar>(shared_from_this());
  for (const auto& segment : segments()) segment->setDelegate(std::static_pointer_cast<TPBreakpointsBar>(shared_from_this()));
  observer_ = ns::NotificationCenter::defaultCenter().addObserver(
      kTPBreakpointUpdatedNotification, nullptr, [weak](const ns::Notification& n) {
        auto bar = weak.lock();
        if (!bar) return;
        tpProtect("-[TPBreakpointsBar breakpointsUpdated:]", [&] {
          if (n.userInfo[kTDNotificationsSenderKey].object().get() == bar.get()) return;
          if (bar->window() && bar->window() == currentWindow()) bar->updateForSelection();
        });
      });
}

// Routes the hide and delete button actions; everything else goes to NSView.
bool TPBreakpointsBar::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == "hidePressed:") {
    hidePressed(sender);
    return true;
  }
  if (action == "deletePressed:") {
    deletePressed(sender);
    return true;
  }
  return NSView::performAction(action, sender);
}

// Arranged subviews of the stack that are segments, in stack order; empty when there is no stack.
std::vector<std::shared_ptr<TPBreakpointSegment>> TPBreakpointsBar::segments() const {
  std::vector<std::shared_ptr<TPBreakpointSegment>> out;
  if (segmentsStack)
    for (const auto& view : segmentsStack->arrangedSubviews())
      if (auto segment = std::dynamic_pointer_cast<TPBreakpointSegment>(view)) out.push_back(segment);
  return out;
}

// The first segment with that breakpoint width, or null.
std::shared_ptr<TPBreakpointSegment> TPBreakpointsBar::segmentOfWidth(unsigned long width) const {
  for (const auto& segment : segments())
    if (segment->breakpointValue() == width) return segment;
  return nullptr;
}

// Showing shrinks the canvas container by the bar's height, and hiding gives that height back.
// Example: with a 30-high bar, an 800-high container becomes 770 when shown. Hiding does not grow
// a container that already matches its holder's height.
void TPBreakpointsBar::setHidden(bool hidden) {
  const bool wasHidden = isHidden();
  NSView::setHidden(hidden);
  auto canvas = contentDrawView();
  auto container = canvas ? canvas->superview() : nullptr;
  auto holder = container ? container->superview() : nullptr;
  if (container && holder) {
    // The container's frame is first set to its bounds rectangle, and the height change is applied
    // to that.
    container->setFrame(container->bounds());
    gfx::Rect frame = container->frame();
    if (hidden && !wasHidden && frame.height != holder->frame().height) {
      frame.height += this->frame().height;
      container->setFrame(frame);
    } else if (!hidden && wasHidden) {
      frame.height -= this->frame().height;
      container->setFrame(frame);
    }
  }
  // A bar being shown is brought up to date, since updates are skipped while it is hidden.
  if (!hidden) updateForSelection();
}

// Does nothing while hidden.
void TPBreakpointsBar::updateForSelection() {
  tpProtect("-[TPBreakpointsBar updateForSelection]", [&] {
    if (isHidden()) return;
    updateForArtboards(selectedArtboards());
  });
}

void TPBreakpointsBar::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  for (const auto& segment : segments()) segment->setEnabled(enabled);
}

// With no artboards the bar is disabled, which also deselects every segment. The LED is 1 when the
// breakpoint is enabled on every artboard, 2 when on some, 0 when on none. A segment is selected
// only when every artboard's effective breakpoint equals its width. For example, artboards at 768
// and 1024 leave no segment selected and selectedSegment_ null.
void TPBreakpointsBar::updateForArtboards(const std::vector<std::shared_ptr<sketch::MSArtboardGroup>>& artboards) {
  tpProtect("-[TPBreakpointsBar updateForArtboards:]", [&] {
    if (artboards.empty()) {
      setEnabled(false);
      return;
    }
    setEnabled(true);
    const std::size_t n = artboards.size();
    std::map<std::string, std::size_t> at;
    // Counts artboards per effective breakpoint, keyed by its decimal text to match the segment
    // keys.
    for (const auto& artboard : artboards) ++at[std::to_string(tp_screenEffectiveBreakpoint(artboard))];
    std::vector<std::shared_ptr<TPBreakpointSegment>> candidates;
    for (const auto& segment : segments()) {
      const std::string k = std::to_string(segment->breakpointValue());
      std::size_t enabledCount = 0;
      for (const auto& artboard : artboards) enabledCount += enabledOn(artboard, k) ? 1 : 0;
      int led = enabledCount == n ? 1 : enabledCount > 0 ? 2 : 0;
      segment->setLedValue(led);
      if (at[k] == n) candidates.push_back(segment);
      segment->setSelected(false);
    }
    if (candidates.size() == 1) {
      candidates[0]->setSelected(true);
      selectedSegment_ = candidates[0];
      // The delete button is hidden for the Default segment, which cannot be removed.
      if (deleteButton) deleteButton->setHidden(candidates[0]->breakpointValue() == 0);
    } else {
      selectedSegment_ = nullptr;
    }
  });
}

// X becomes the smallest segment width above N, the next breakpoint. Each artboard is then resized
// into the range from N up to X. With N = 768 and X = 1024: width 700 becomes 768, 1200 becomes
// 768, and 900 is unchanged. With N = 0, any width of 768 or more becomes 375. The widest segment
// has no upper bound, so it only grows narrower artboards.
void TPBreakpointsBar::segmentSelected(TPBreakpointSegment& chosen) {
  tpProtect("-[TPBreakpointsBar segmentSelected:]", [&] {
    TPHostAccess::undoGroupBegin();
    resignFirstResponderIfRequired();
    const auto previous = selectedSegment_;
    const unsigned long N = chosen.breakpointValue();
    unsigned long X = N;
    bool wider = false;
    for (const auto& segment : segments()) {
      const bool isChosen = segment.get() == &chosen;
      segment->setSelected(isChosen);
      if (isChosen) {
        if (deleteButton) deleteButton->setHidden(N == 0);
        selectedSegment_ = segment;
      }
      if (segment->breakpointValue() > N && (!wider || segment->breakpointValue() < X)) {
        X = segment->breakpointValue();
        wider = true;
      }
    }
    const auto artboards = selectedArtboards();
    const std::string key = std::to_string(N);
    bool enabledOnAll = true;
    std::size_t removedFrom = 0;
    {
      IgnoreUpdatesScope ignoring;
      for (const auto& artboard : artboards) {
        if (!enabledOn(artboard, key)) enabledOnAll = false;
        gfx::Rect frame = artboard->frame();
        const double w = frame.width;
        if (w < N)
          frame.width = N;
        else if (wider && w >= X)
          frame.width = N == 0 ? kDefaultLayoutWidth : N;
        if (frame.width != w) artboard->setFrame(frame);
        // The previously selected breakpoint, unless it is Default, is removed from each artboard
        // where it is empty. If it is removed from all of them, its LED goes out.
        if (previous && previous->breakpointValue() != 0 &&
            tp_screenRemoveBreakpointIfEmpty(artboard, static_cast<int>(previous->breakpointValue())))
          ++removedFrom;
        tp_applyModelConstraints(artboard);
      }
      if (previous && previous->breakpointValue() != 0 && removedFrom == artboards.size()) previous->setLedValue(0);
      // Posted with this bar as sender, so its own observer skips it while other bars refresh.
      ns::NotificationCenter::defaultCenter().post(kTPBreakpointUpdatedNotification, nullptr,
                                                   rt::Value::dictOf({{kTDNotificationsSenderKey, shared_from_this()}}));
    }
    // The default layout needs no enabling: it is never pending.
    if (enabledOnAll || N == 0)
      pendingBreakpoint_.reset();
    else
      pendingBreakpoint_ = N;
    // Refreshes the host's inspector after the artboard frames have changed.
    updateInspector();
  });
}

// Enables the pending breakpoint on every selected artboard, clears it and refreshes. With no
// selection the pending value is kept.
void TPBreakpointsBar::addPendingBreakpoint() {
  tpProtect("-[TPBreakpointsBar addPendingBreakpoint]", [&] {
    if (!pendingBreakpoint_ || *pendingBreakpoint_ == 0) return;
    const auto artboards = selectedArtboards();
    if (artboards.empty()) return;
    for (const auto& artboard : artboards) tp_screenAddBreakpoint(artboard, static_cast<int>(*pendingBreakpoint_));
    pendingBreakpoint_.reset();
    updateForArtboards(artboards);
  });
}

// Acts on the segment flagged as selected, not on selectedSegment_. Default is never removed. The
// closure captures the artboards and width as they are now, and holds the bar weakly.
void TPBreakpointsBar::deletePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPBreakpointsBar deletePressed:]", [&] {
    const auto artboards = selectedArtboards();
    if (artboards.empty()) return;
    std::shared_ptr<TPBreakpointSegment> selected;
    for (const auto& segment : segments())
      if (segment->isSelected()) selected = segment;
    if (!selected || selected->breakpointValue() == 0) return;
    const unsigned long N = selected->breakpointValue();
    auto alert = std::make_shared<appkit::NSAlert>();
    alert->setIcon("osx_icon_forApp");
    alert->setMessageText("Remove '" + selected->title() + "' Breakpoint for " + std::to_string(artboards.size()) +
                          " selected artboards?");
    alert->setInformativeText("This means all the breakpoint views will have the behavior of the previous breakpoint.");
    alert->addButtonWithTitle("Cancel");
    alert->addButtonWithTitle("Remove");
    std::weak_ptr<TPBreakpointsBar> weak = std::static_pointer_cast<TPBreakpointsBar>(shared_from_this());
    alert->beginSheetModalForWindow(window(), [weak, artboards, N](long response) {
      auto bar = weak.lock();
      // Cancel is the first button and Remove the second, so only the response one past the first
      // button removes.
      if (!bar || response != appkit::NSAlertFirstButtonReturn + 1) return;
      tpProtect("-[TPBreakpointsBar deletePressed:]", [&] {
        TPHostAccess::undoGroupBegin();
        IgnoreUpdatesScope ignoring;
        for (const auto& artboard : artboards) {
          tp_removeBreakpoint(artboard, static_cast<int>(N), true);
          tp_applyModelConstraints(artboard);
        }
        bar->updateForArtboards(artboards);
      });
    });
  });
}

// Removes the segment's breakpoint from every selected artboard straight away, with no
// confirmation, then refreshes.
void TPBreakpointsBar::segmentRemoved(TPBreakpointSegment& segment) {
  tpProtect("-[TPBreakpointsBar segmentRemoved:]", [&] {
    const auto artboards = selectedArtboards();
    for (const auto& artboard : artboards)
      tp_removeBreakpoint(artboard, static_cast<int>(segment.breakpointValue()), true);
    updateForArtboards(artboards);
  });
}

// 0 means the Default segment is selected; nullopt means no segment is selected.
std::optional<unsigned long> TPBreakpointsBar::selectedBreakpoint() const {
  if (!selectedSegment_) return std::nullopt;
  return selectedSegment_->breakpointValue();
}

void TPBreakpointsBar::resignFirstResponderIfRequired() {
  auto w = window();
  // Only a text view acting as first responder is made to give up that role.
  if (w && std::dynamic_pointer_cast<appkit::NSTextView>(w->firstResponder())) w->makeFirstResponder(nullptr);
}

// The host refreshes its inspector from the selection's new frames.
void TPBreakpointsBar::updateInspector() {
  auto document = TPHostAccess::currentDocument();
  if (document && !document->selectedLayers().empty()) document->reloadInspector();
}

// ---- the nib ----

namespace {

// Builds the bar's content in code for the nib: four segments identified "segmentDefault",
// "segment768" and so on, followed by the Delete and Hide buttons.
std::vector<rt::ObjectPtr> buildBar(const rt::ObjectPtr&) {
  const std::vector<std::pair<unsigned long, const char*>> kSegments = {
      {0, "Default"}, {768, "768"}, {1024, "1024"}, {1440, "1440"}};
  auto bar = std::make_shared<TPBreakpointsBar>(gfx::Rect{0, 0, 800, kBreakpointsBarHeight});
  bar->setIdentifier("TPBreakpointsBar");
  bar->segmentsStack = std::make_shared<appkit::NSStackView>(
      gfx::Rect{0, 0, kSegmentWidth * kSegments.size(), kBreakpointsBarHeight});
  bar->segmentsStack->setSpacing(0);
  bar->addSubview(bar->segmentsStack);
  for (const auto& [width, title] : kSegments) {
    auto segment = TPBreakpointSegment::make(gfx::Rect{0, 0, kSegmentWidth, kBreakpointsBarHeight}, width, title);
    segment->setIdentifier(std::string("segment") + title);
    bar->segmentsStack->addArrangedSubview(segment);
  }
  bar->deleteButton = appkit::NSButton::buttonWithTitle("Delete", bar, "deletePressed:");
  bar->deleteButton->setIdentifier("deleteButton");
  bar->deleteButton->setFrame({kSegmentWidth * kSegments.size() + 8, 4, 60, 24});
  bar->addSubview(bar->deleteButton);
  bar->hideButton = appkit::NSButton::buttonWithTitle("Hide", bar, "hidePressed:");
  bar->hideButton->setIdentifier("hideButton");
  bar->hideButton->setFrame({kSegmentWidth * kSegments.size() + 76, 4, 50, 24});
  bar->addSubview(bar->hideButton);
  return {bar};
}

}  // namespace

// Registers the nib only the first time it is needed.
void registerBreakpointsBarNibIfNeeded() {
  if (!appkit::NSNib::nibNamed(kBreakpointsBarNibName)) appkit::NSNib::registerNib(kBreakpointsBarNibName, buildBar);
}

}  // namespace zelto

/*
 * A canvas overlay for grouping artboards as one "same page": with exactly one artboard selected,
 * it lays one button over every other artboard of the current page, either to join that artboard
 * to the selection's group or to detach it. `load` registers the nib builder and the opener, and
 * `createOverlayForCurrentDocument` opens the overlay under this file's window key, with
 * `setupWithDocument` deciding whether it opens. A press on a button goes through `performAction`
 * to `addScreenLinkPressed` or `removeScreenLinkPressed`. Both run through `changeGroup`, which
 * changes the group, posts the similars notification, shows a popup and always closes the overlay.
 * Buttons restyle themselves on hover and on zoom so their borders and titles keep one size on
 * screen.
 */
#include "plugin/links/similar_artboards_overlay.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/appkit/color.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/notification_center.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/same_page_artboards.h"
#include "plugin/ui/control_utils.h"
#include "plugin/ui/link_line_view.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPSimilarArtboardButton, TPCreateLinkButton, "updateForScale:", "isAddAction",
                "setIsAddAction:", "isMemberOfDifferentGroup", "setIsMemberOfDifferentGroup:", "representedArtboard",
                "setRepresentedArtboard:", "hovered")
RT_DEFINE_CLASS(TPSimilarArtboardsContentOverlayView, TPCanvasOverlayView, "setupWithDocument:", "updateLayer",
                "setupArtboardsButtons", "setupMouseLinkLine", "addScreenLinkPressed:", "removeScreenLinkPressed:",
                "addSimilarArtboard:", "removeSimilarArtboard:", "cancelPressed:", "selectedArtboard")

namespace {

// The window's same-page overlay is kept under this key's address.
constexpr char kSimilarWindowKey = 0;

// Sizes on screen, whatever the zoom.
constexpr double kSimilarTitleSize = 20;
// The border width and corner radius on screen. The code divides it by the zoom: at zoom 0.5 the
// button gets 4, which shows as 2.
constexpr double kBorder = 2;
// The system font's weight on the host's scale (semibold).
constexpr double kTitleWeight = 0.3;

// Takes components from 0 to 255 and an alpha from 0 to 1; orange, grey and red below are the
// overlay's whole palette.
std::shared_ptr<appkit::NSColor> rgb(int r, int g, int b, double alpha) {
  return appkit::NSColor::withColor(gfx::Color::fromRGB255(r, g, b, alpha));
}
std::shared_ptr<appkit::NSColor> orange(double alpha) { return rgb(255, 180, 27, alpha); }
std::shared_ptr<appkit::NSColor> grey(double alpha) { return rgb(80, 80, 80, alpha); }
std::shared_ptr<appkit::NSColor> red(double alpha) { return rgb(255, 0, 0, alpha); }

// A zoom that is not above 0 would give endless sizes: 1 stands in.
double usable(double zoom) { return std::isfinite(zoom) && zoom > 0 ? zoom : 1; }

// Without a current page the zoom is 1; a zero, negative or non-finite page zoom also becomes 1
// through `usable`.
double currentZoom() {
  auto page = TPHostAccess::currentPage();
  return usable(page ? page->zoomValue() : 1);
}

// The size is divided by the zoom so titles show at 20 points: at zoom 2 the font is 10.
appkit::NSFont titleFont(double zoom) { return appkit::NSFont::systemFontOfSize(kSimilarTitleSize / zoom, kTitleWeight); }

void styleFilled(TPSimilarArtboardButton& button, const std::shared_ptr<appkit::NSColor>& fill,
                 const std::shared_ptr<appkit::NSColor>& border, double width) {
  setTdBackgroundColor(button, fill);
  setTnBorderColor(button, border);
  setTnBorderWidth(button, width);
  // The corner radius is set equal to the border width, so both scale together with the zoom.
  setTnCornerRadius(button, width);
  setTitleColor(button, appkit::NSColor::whiteColor());
}

// The nib: the dimmed container and the line over the whole overlay, the
// bar with its title and cancel button along the top.
std::vector<rt::ObjectPtr> buildSimilarOverlayNib(const rt::ObjectPtr&) {
  // A fixed 1000 by 700 frame; the autoresizing masks below let it follow whatever size it is laid
  // over.
  const gfx::Rect whole{0, 0, 1000, 700};
  constexpr double kBarHeight = 44;
  auto overlay = std::make_shared<TPSimilarArtboardsContentOverlayView>(whole);
  auto container = appkit::NSView::make(whole);
  container->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  auto line = std::make_shared<TPLinkLineView>(whole);
  line->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  // The bar sits at the top because y is the height minus 44, and the flexible bottom margin keeps
  // it there on resize.
  auto bar = appkit::NSView::make(gfx::Rect{0, whole.height - kBarHeight, whole.width, kBarHeight});
  bar->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewMinYMargin);
  setTdBackgroundColor(*bar, appkit::NSColor::colorWithWhite(0.1, 0.9));
  auto title = appkit::NSTextField::labelWithString("Connect Artboards as Same Page");
  title->setFrame({16, 12, 400, 20});
  title->setTextColor(appkit::NSColor::whiteColor());
  auto cancel = std::make_shared<TPCreateLinkButton>(gfx::Rect{whole.width - 96, 8, 80, 28});
  // A flexible left margin pins the cancel button to the right edge.
  cancel->setAutoresizingMask(appkit::NSViewMinXMargin);
  cancel->setBordered(false);
  cancel->setTitle("Cancel");
  cancel->setHoveredColored(rgb(255, 170, 0, 1.0));
  cancel->setNonHoveredColored(rgb(255, 200, 89, 1.0));
  cancel->setTarget(overlay);
  cancel->setAction("cancelPressed:");
  bar->addSubview(title);
  bar->addSubview(cancel);
  // The order of subviews sets the stacking: the artboard buttons are below the link line, and the
  // bar is above both.
  overlay->addSubview(container);
  overlay->addSubview(line);
  overlay->addSubview(bar);
  overlay->setArtboardButtonsContainer(container);
  overlay->setLineView(line);
  overlay->setTopBarView(bar);
  overlay->setCancelButton(cancel);
  return {overlay};
}

}  // namespace

// ---- the button ----

void TPSimilarArtboardButton::applySizes(double zoom, bool bordered) {
  // A button with no border, such as an add button that is not hovered, stays borderless; the
  // radius and font always follow the zoom.
  if (bordered) setTnBorderWidth(*this, kBorder / zoom);
  setTnCornerRadius(*this, kBorder / zoom);
  setFont(titleFont(zoom));
}

void TPSimilarArtboardButton::updateNotHovered() {
  tpProtect("-[TPSimilarArtboardButton updateNotHovered]", [&] {
    hovered_ = false;
    const double z = currentZoom();
    const double b = kBorder / z;
    // A button for an artboard in another group is checked first, so it shows grey even though it
    // is also an add action.
    if (isMemberOfDifferentGroup_) {
      styleFilled(*this, grey(0.3), grey(1.0), b);
    } else if (isAddAction_) {
      // Invisible until hovered.
      setTdBackgroundColor(*this, appkit::NSColor::clearColor());
      setTnBorderWidth(*this, 0);
      setTitleColor(*this, appkit::NSColor::clearColor());
    } else {
      styleFilled(*this, orange(0.3), orange(1.0), b);
      setTitle("Connected");
    }
    setFont(titleFont(z));
  });
}

void TPSimilarArtboardButton::updateHovered() {
  tpProtect("-[TPSimilarArtboardButton updateHovered]", [&] {
    hovered_ = true;
    const double z = currentZoom();
    const double b = kBorder / z;
    // When hovered, every add button shows orange, including one for an artboard in another group;
    // a member button turns red and reads "Detach".
    if (isAddAction_) {
      styleFilled(*this, orange(0.3), orange(1.0), b);
    } else {
      styleFilled(*this, red(0.3), red(1.0), b);
      setTitle("Detach");
    }
    setFont(titleFont(z));
  });
}

void TPSimilarArtboardButton::updateForScale(float scale) {
  const double z = usable(scale);
  // A border width above 0 marks a visible border, so only those buttons get the border rescaled.
  applySizes(z, tnBorderWidth(*this) > 0);
  setTitle(title());
  // An add button that is not hovered has a clear background, and its title is kept clear after
  // the title is set again.
  if (!hovered_ && tdBackgroundColor(*this)->alphaComponent() == 0) setTitleColor(*this, appkit::NSColor::clearColor());
}

// ---- the overlay: opening ----

void TPSimilarArtboardsContentOverlayView::load() {
  // The nib is registered only once, even if `load` runs again.
  if (!appkit::NSNib::nibNamed(kNibName)) appkit::NSNib::registerNib(kNibName, buildSimilarOverlayNib);
  // The opener ignores the artboard it is given.
  setSimilarArtboardsOverlayOpener([](const std::shared_ptr<sketch::MSArtboardGroup>&) {
    // The overlay reads the selection itself when it sets up.
    createOverlayForCurrentDocument();
  });
}

std::shared_ptr<TPSimilarArtboardsContentOverlayView>
TPSimilarArtboardsContentOverlayView::createOverlayForCurrentDocument() {
  return tpProtect("+[TPSimilarArtboardsContentOverlayView createOverlayForCurrentDocument]", [] {
    // The window key's address is the identity: `overlayOfWindow` finds the same overlay by it.
    // Setup fails if the nib's overlay is not of this class.
    auto opened = openForCurrentDocument(&kSimilarWindowKey, kNibName, [](TPCanvasOverlayView& overlay, const auto& document) {
      auto* similar = dynamic_cast<TPSimilarArtboardsContentOverlayView*>(&overlay);
      return similar && similar->setupWithDocument(document);
    });
    // This is null when nothing opened or the opened overlay is of another class.
    return std::dynamic_pointer_cast<TPSimilarArtboardsContentOverlayView>(opened);
  });
}

std::shared_ptr<TPSimilarArtboardsContentOverlayView> TPSimilarArtboardsContentOverlayView::overlayOfWindow(
    const std::shared_ptr<appkit::NSWindow>& window) {
  return std::dynamic_pointer_cast<TPSimilarArtboardsContentOverlayView>(
      TPCanvasOverlayView::overlayOfWindow(window, &kSimilarWindowKey));
}

// At a non-positive or non-finite zoom, `usable` treats the zoom as 1.
std::string TPSimilarArtboardsContentOverlayView::buttonTitle(bool member, bool memberOfDifferentGroup,
                                                              double artboardWidth, double zoom) {
  if (memberOfDifferentGroup) {
    const std::string oneLine = "Connect\n\n( Connected to Another )";
    // The note's size on screen is the same at every zoom: at a small zoom
    // a wide artboard is still too narrow for it on one line.
    auto probe = appkit::NSButton::buttonWithTitle(oneLine);
    probe->setBordered(false);
    probe->setFont(titleFont(1));
    // Both widths are in screen points: the probe uses the zoom-1 font, and the artboard width is
    // multiplied by the zoom. For example, a 400-wide artboard at zoom 0.5 gives 200, so a note
    // measuring 230 wraps onto two lines.
    const bool fits = probe->intrinsicContentSize().width <= artboardWidth * usable(zoom);
    // The note stays on one line only if the artboard is wider than `kOneLineNoteWidth` and the
    // note also fits.
    return artboardWidth > kOneLineNoteWidth && fits ? oneLine : "Connect\n\n( Connected\nto Another )";
  }
  return member ? "Connected" : "Connect";
}

bool TPSimilarArtboardsContentOverlayView::setupWithDocument(const std::shared_ptr<sketch::MSDocument>& document) {
  return tpProtect("-[TPSimilarArtboardsContentOverlayView setupWithDocument:]", [&] {
    // This must come first: `updateLayer` reads the selection from the related document.
    setRelatedDocument(document);
    updateLayer();
    // Returns NO unless the selection is exactly one artboard; the canvas views are looked up only
    // after that.
    if (!selectedArtboard()) return false;
    findContentDrawView();
    layOverCanvas();
    return true;
  });
}

void TPSimilarArtboardsContentOverlayView::updateLayer() {
  const rt::Value selection = tp_selectedLayers(relatedDocument());
  std::shared_ptr<sketch::MSArtboardGroup> artboard;
  // Two artboards, or one layer that is not an artboard, leave `selectedArtboard_` null.
  if (selection.size() == 1 && tp_isArtboard(selection.at(0).object()))
    artboard = selection.at(0).as<sketch::MSArtboardGroup>();
  selectedArtboard_ = artboard;
}

void TPSimilarArtboardsContentOverlayView::setupArtboardsButtons() {
  auto page = currentPage();
  auto selected = selectedArtboard();
  auto container = artboardButtonsContainer();
  // Without a page, a selected artboard or a button container, no buttons are made.
  if (!page || !selected || !container) return;
  const double z = zoom();
  const gfx::Point origin = scrollOrigin();
  const auto similars =
      tp_screenSimilarArtboards(selected).value_or(std::vector<std::shared_ptr<sketch::MSArtboardGroup>>{});
  const auto self = std::static_pointer_cast<TPSimilarArtboardsContentOverlayView>(shared_from_this());
  // Only the artboard that `parentArtboard()` returns for the selection is skipped.
  const auto excluded = selected->parentArtboard();
  for (const auto& artboard : page->artboards()) {
    if (artboard == excluded) continue;
    const bool member = std::find(similars.begin(), similars.end(), artboard) != similars.end();
    const auto ownGroup = tp_screenSimilarArtboardsIds(artboard);
    // An artboard in another group is one outside the selection's group whose own id list is
    // present and not empty.
    const bool otherGroup = !member && ownGroup && !ownGroup->empty();
    auto button = TPCreateLinkButton::initWithFrame<TPSimilarArtboardButton>(rectForLayer(artboard, z, origin));
    button->setIsAddAction(!member);
    button->setIsMemberOfDifferentGroup(otherGroup);
    button->setDelegate(self);
    button->setRepresentedArtboard(artboard);
    button->setBordered(false);
    button->setFont(titleFont(z));
    button->setTitle(buttonTitle(member, otherGroup, artboard->frame().width, z));
    // This applies the resting style once the flags are set, since the style depends on them.
    button->updateNotHovered();
    button->setTarget(self);
    // A member's button detaches the artboard, and any other button joins it.
    button->setAction(member ? "removeScreenLinkPressed:" : "addScreenLinkPressed:");
    container->addSubview(button);
    artboardButtons_.push_back(button);
  }
}

void TPSimilarArtboardsContentOverlayView::setupMouseLinkLine() {
  TPCanvasOverlayView::setupMouseLinkLine();
  if (auto line = lineView()) {
    line->setRoundedFillColor(orange(0.3));
    line->setRoundedBorderColor(orange(1.0));
  }
}

void TPSimilarArtboardsContentOverlayView::updateLayersButtonsLayout() {
  const double z = zoom();
  const gfx::Point origin = scrollOrigin();
  for (const auto& button : artboardButtons_) {
    // Each button is moved to its artboard's rect for the current zoom and scroll, then resized
    // for that zoom.
    button->setFrame(rectForLayer(button->representedArtboard(), z, origin));
    button->updateForScale(static_cast<float>(z));
  }
  updateScale();
}

std::shared_ptr<sketch::MSLayer> TPSimilarArtboardsContentOverlayView::lineSourceLayer() const {
  return selectedArtboard();
}

// ---- joining and detaching ----

bool TPSimilarArtboardsContentOverlayView::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // Every action may close the overlay: it stays alive until the action ends.
  auto self = shared_from_this();
  // The add and remove actions need a `TPSimilarArtboardButton` as the sender; any other sender
  // falls through to the base class.
  auto* button = dynamic_cast<TPSimilarArtboardButton*>(sender.get());
  if (action == "addScreenLinkPressed:" && button) {
    addScreenLinkPressed(*button);
    return true;
  }
  if (action == "removeScreenLinkPressed:" && button) {
    removeScreenLinkPressed(*button);
    return true;
  }
  if (action == "cancelPressed:") {
    cancelPressed(sender);
    return true;
  }
  return TPCanvasOverlayView::performAction(action, sender);
}

void TPSimilarArtboardsContentOverlayView::addScreenLinkPressed(TPSimilarArtboardButton& button) {
  // The pressed artboard is kept as the link target before the group changes.
  linkTargetArtboard_ = button.representedArtboard();
  addSimilarArtboard(linkTargetArtboard_);
}

void TPSimilarArtboardsContentOverlayView::removeScreenLinkPressed(TPSimilarArtboardButton& button) {
  linkTargetArtboard_ = button.representedArtboard();
  removeSimilarArtboard(linkTargetArtboard_);
}

void TPSimilarArtboardsContentOverlayView::changeGroup(const char* method, const std::string& popup,
                                                       const std::function<void()>& change) {
  // Holds the overlay alive: `cancel()` closes it while this method still runs.
  auto self = shared_from_this();
  tpProtect(method, [&] {
    // A throw in `change` skips the notification and the popup; `cancel()` sits outside the
    // protected block, so the overlay closes either way.
    change();
    // The notification carries the selected artboard as its object.
    ns::NotificationCenter::defaultCenter().post(kTPSimilarArtboardsContentOverlayViewSimilars, selectedArtboard());
    showPopupWithText(popup, 3);
  });
  cancel();
}

void TPSimilarArtboardsContentOverlayView::addSimilarArtboard(const std::shared_ptr<sketch::MSArtboardGroup>& target) {
  changeGroup("-[TPSimilarArtboardsContentOverlayView addSimilarArtboard:]", "Artboards Connected as Same Page", [&] {
    auto selected = selectedArtboard();
    if (!selected || !target) throw std::runtime_error("the artboard to join is gone");
    // The target is detached from any group first, so an artboard in another group moves into the
    // selection's group.
    tp_screenDetachSimilarsArtboards(target);
    tp_screenAddSimilarArtboard(selected, target);
  });
}

void TPSimilarArtboardsContentOverlayView::removeSimilarArtboard(
    const std::shared_ptr<sketch::MSArtboardGroup>& target) {
  changeGroup("-[TPSimilarArtboardsContentOverlayView removeSimilarArtboard:]", "Artboard Detached as Same Page", [&] {
    if (!target) throw std::runtime_error("the artboard to detach is gone");
    // Only the target leaves; the selected artboard keeps the rest of the group.
    tp_screenDetachSimilarsArtboards(target);
  });
}

void TPSimilarArtboardsContentOverlayView::cancelPressed(const rt::ObjectPtr&) {
  // Any sender closes the overlay without changing a group.
  tpProtect("-[TPSimilarArtboardsContentOverlayView cancelPressed:]", [&] { cancel(); });
}

}  // namespace zelto

/*
 * Builds the states list's view hierarchy in code and registers it as the nib named by the list
 * controller. The root is 240 by 600, holding a header bar (a title label and a two-segment mode
 * selector) and an outline that covers the whole pane, header included. The outline's single
 * column asks `makeCell` for each cell, a layer cell with a disclosure image, a type icon, a name
 * label, a hidden component indicator and a toggle button. When the nib's owner is the list
 * controller, its header, title, selector and outline outlets are filled.
 */
#include "plugin/interactions/states_list_nib.h"

#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "plugin/interactions/states_list_rows.h"
#include "plugin/interactions/states_list_view_controller.h"

namespace zelto {
namespace {

// All horizontal positions below derive from this width, so the trailing controls follow it.
constexpr double kStatesListWidth = 240;
constexpr double kHeight = 600;
constexpr double kHeaderHeight = 30;

// The cell prototype: type icon, name, and the hide / lock / home button
// at the trailing edge.
std::shared_ptr<appkit::NSView> makeCell() {
  constexpr double w = kStatesListWidth, h = TPStatesListViewController::kRowHeight;
  auto cell = std::make_shared<TPLayerCellView>(gfx::Rect{0, 0, w, h});
  cell->setIdentifier(TPStatesListViewController::kCellIdentifier);
  cell->setAutoresizingMask(appkit::NSViewWidthSizable);
  // The disclosure image sits at the leading edge and is also set as the cell's standard image
  // view.
  auto disclosure = std::make_shared<appkit::NSImageView>(gfx::Rect{0, 8, 12, 12});
  cell->addSubview(disclosure);
  cell->setImageView(disclosure);
  auto icon = std::make_shared<appkit::NSImageView>(gfx::Rect{14, 6, 16, 16});
  icon->setIdentifier("iconImageView");
  cell->addSubview(icon);
  cell->iconImageView = icon;
  auto label = appkit::NSTextField::labelWithString("");
  // Starts after the icon and stops 34 points short of the trailing edge: 240 − 36 − 34 = 170
  // wide. It grows with the cell.
  label->setFrame({36, 6, w - 36 - 34, 16});
  label->setAutoresizingMask(appkit::NSViewWidthSizable);
  label->setIdentifier("label");
  cell->addSubview(label);
  cell->label = label;
  cell->setTextField(label);
  // Both trailing controls keep their distance from the right edge because only their left margin
  // is flexible: the indicator sits at x 192 and the button at x 212 for the 240 width.
  auto indicator = std::make_shared<appkit::NSImageView>(gfx::Rect{w - 48, 6, 16, 16});
  indicator->setAutoresizingMask(appkit::NSViewMinXMargin);
  indicator->setHidden(true);
  cell->addSubview(indicator);
  cell->componentIndicatorImageView = indicator;
  auto button = std::make_shared<appkit::NSButton>(gfx::Rect{w - 28, 4, 20, 20});
  button->setAutoresizingMask(appkit::NSViewMinXMargin);
  button->setBordered(false);
  // Toggle type makes the button keep an on/off state between clicks.
  button->setButtonType(appkit::NSButtonType::Toggle);
  button->setImagePosition(appkit::NSCellImagePosition::ImageOnly);
  button->setIdentifier("hideLockButton");
  // Clicks go to the cell itself rather than up the responder chain.
  button->setTarget(cell);
  button->setAction("toggleHideLockClicked:");
  cell->addSubview(button);
  cell->hideLockButton = button;
  // Runs after all the cell's outlets are connected, as loading a nib would.
  appkit::awakeBuiltObjects({cell});
  return cell;
}

std::vector<rt::ObjectPtr> buildStatesList(const rt::ObjectPtr& owner) {
  // Null when the owner is not a states list controller. The views are still built, but no outlets
  // are set.
  auto list = std::dynamic_pointer_cast<TPStatesListViewController>(owner);
  auto root = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, kStatesListWidth, kHeight});
  root->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);

  // With y = 600 − 30 = 570 and a flexible bottom margin, the header stays pinned to the top edge
  // as the root grows.
  auto header = std::make_shared<appkit::NSView>(gfx::Rect{0, kHeight - kHeaderHeight, kStatesListWidth, kHeaderHeight});
  header->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewMinYMargin);
  header->setIdentifier("headerView");
  root->addSubview(header);
  auto title = appkit::NSTextField::labelWithString("");
  title->setFrame({10, 7, 120, 16});
  title->setIdentifier("headerText");
  header->addSubview(title);
  auto modes = std::make_shared<appkit::NSSegmentedControl>(gfx::Rect{kStatesListWidth - 90, 4, 80, 22});
  modes->setAutoresizingMask(appkit::NSViewMinXMargin);
  modes->setSegmentCount(2);
  modes->setIdentifier("modeSelector");
  header->addSubview(modes);

  // The header stays hidden: the outline takes the whole pane.
  auto outline = std::make_shared<TPStatesOutlineView>(gfx::Rect{0, 0, kStatesListWidth, kHeight});
  outline->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  outline->setIdentifier("outlineView");
  outline->setTableColumns({TPStatesListViewController::kCellIdentifier});
  // The row's object is ignored; every request gets a new cell from `makeCell`.
  outline->registerViewMaker(TPStatesListViewController::kCellIdentifier, [](const rt::ObjectPtr&) { return makeCell(); });
  root->addSubview(outline);

  if (list) {
    list->headerView = header;
    list->headerTextField = title;
    list->modeSelector = modes;
    list->outlineView = outline;
  }
  // The root is the nib's single top-level object.
  return {root};
}

}  // namespace

// Registers only when no nib of that name exists, so repeated calls keep the first registration,
// and a reset registry gets it back.
void registerStatesListNib() {
  if (!appkit::NSNib::nibNamed(TPStatesListViewController::kNibName))
    appkit::NSNib::registerNib(TPStatesListViewController::kNibName, buildStatesList);
}

}  // namespace zelto

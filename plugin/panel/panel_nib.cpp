/*
 * Builds the panel's whole view tree in code and registers that builder as the panel nib, so
 * loading the nib yields a TPAutoLayoutPanelController with every outlet filled. buildPanel makes
 * each control, sets its identifier and action selector, and targets most actions at the root
 * view. lineUp sizes rows by wrapping their controls into lines. Sections go into three tab
 * stacks; the header, tab bar and footer go into the root's vertical stack. The three tab views
 * are returned as top-level objects beside the panel and root; registerPanelNibsIfNeeded installs
 * the builder once.
 */
#include "plugin/panel/panel_nib.h"

#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/stack_view.h"
#include "platform/appkit/text_field.h"
#include "plugin/host/host_access.h"
#include "plugin/panel/concrete_panel.h"
#include "plugin/panel/constraints_editor.h"
#include "plugin/panel/layout_more_button.h"
#include "plugin/panel/links_panel.h"
#include "plugin/panel/padding_button.h"
#include "plugin/panel/padding_panel.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/panel/starlane_more_button.h"
#include "plugin/panel/starlane_object_button.h"
#include "plugin/panel/section_headers.h"
#include "plugin/panel/stack_group_button.h"
#include "plugin/panel/stack_panel.h"
#include "plugin/panel/transitions_button.h"
#include "plugin/ui/properties_border.h"
#include "plugin/ui/view_utils.h"

namespace zelto {
namespace {

// Default height of views made by named, for rows that give no height of their own.
constexpr double kPanelRowHeight = 28;

// Makes a view at the origin, as wide as the panel and of the given height, with its identifier
// set. lineUp or a later setFrame may resize it.
template <class T>
std::shared_ptr<T> named(const char* identifier, double height = kPanelRowHeight) {
  auto view = std::make_shared<T>(gfx::Rect{0, 0, kPanelWidth, height});
  view->setIdentifier(identifier);
  return view;
}

// The action is a selector string sent to target. An empty string, as for the logo and links
// buttons, gives the button no action here.
std::shared_ptr<appkit::NSButton> button(const char* identifier, const char* title, const char* action,
                                         const std::shared_ptr<appkit::NSView>& target) {
  auto b = appkit::NSButton::buttonWithTitle(title, target, action);
  b->setIdentifier(identifier);
  return b;
}

// Places the views left to right at their natural sizes, wrapping to a new
// line below when the row is full, and makes the row as tall as its lines.
void lineUp(appkit::NSView& row, const std::vector<std::shared_ptr<appkit::NSView>>& views) {
  constexpr double kInset = 8, kGap = 6, kLine = 26;
  std::vector<std::pair<std::shared_ptr<appkit::NSView>, gfx::Rect>> placed;
  double x = kInset, line = 0;
  for (const auto& view : views) {
    gfx::Size size = view->intrinsicContentSize();
    // Views without an intrinsic size keep the size their frame already had.
    if (size.width <= 0 || size.height <= 0) size = view->frame().size();
    // The x > kInset test keeps a view wider than the row on the current line, rather than
    // wrapping it and leaving an empty line above it.
    if (x > kInset && x + size.width > row.frame().width - kInset) {
      x = kInset;
      ++line;
    }
    placed.push_back({view, {x, line * kLine + (kLine - size.height) / 2, size.width, size.height}});
    x += size.width + kGap;
  }
  // The frame is set once, after every view is measured, so the height counts all lines. The extra
  // 2 adds room to the row's height.
  const double height = (line + 1) * kLine + 2;
  row.setFrame({row.frame().x, row.frame().y, row.frame().width, height});
  // y runs up in the row: the first line is the top one.
  for (auto& [view, frame] : placed) {
    view->setFrame({frame.x, height - 1 - frame.y - frame.height, frame.width, frame.height});
    row.addSubview(view);
  }
}

std::shared_ptr<appkit::NSTextField> sectionTitle(const char* text) {
  auto title = appkit::NSTextField::labelWithString(text);
  // Inset 12 from each side and 6 from the bottom of its title row.
  title->setFrame({12, 6, kPanelWidth - 24, 16});
  return title;
}

// The panel menu, in the nib's order; the log-in item is the panel's outlet.
void addPanelMenuItems(appkit::NSMenu& menu, const std::shared_ptr<appkit::NSMenuItem>& loginItem,
                       const std::shared_ptr<appkit::NSView>& target) {
  // An empty title marks the log-in item. Its title is set and changed elsewhere, so the panel's
  // own item is used in its place.
  static const std::pair<const char*, const char*> kItems[] = {
      {"Website", "openWebsite:"},
      {"Community", "openZeltoWebsite:"},
      {"Layout Documentation", "openAutoLayoutWebsite:"},
      {"Timeline Documentation", "openTimelineDocsWebsite:"},
      {"Introducing Timeline", "showIntroducingTimeline:"},
      {"What's New", "showChangeLog:"},
      {"Check for Update", "checkForUpdate:"},
      {"Share via Email", "shareViaEmail:"},
      {"Report a Bug", "sendBugReport:"},
      {"Open Project", "openProjectPressed:"},
      {"Open Last Draft", "openLastDraftPressed:"},
      {"My Account", "myAccountPressed:"},
      {"", "loginPressed:"},
  };
  for (const auto& [title, action] : kItems) {
    // Every other entry gets a fresh item. Each item's action selector is resolved against the
    // root view given as target.
    auto item = *title ? appkit::NSMenuItem::make(title) : loginItem;
    item->setActionSelector(action);
    item->setTarget(target);
    menu.addItem(item);
  }
}

std::vector<rt::ObjectPtr> buildPanel(const rt::ObjectPtr&) {
  // Concrete panel controller that owns every outlet below. The nib returns it as its first
  // top-level object.
  auto panel = std::make_shared<TPAutoLayoutPanelController>();
  auto& o = panel->mutableOutlets();
  auto root = std::make_shared<TPPanelView>(gfx::Rect{0, 0, kPanelWidth, 600});
  root->setIdentifier("TPPanelView");
  root->setWantsLayer(true);
  setTnThemeColorName(*root, "panelBackground");
  o.view = root;
  // The root's stack holds the header, tab bar and footer, and resizes with the root in both
  // directions.
  o.stackView = named<appkit::NSStackView>("stackView", 600);
  o.stackView->setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
  o.stackView->setSpacing(0);
  o.stackView->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  root->addSubview(o.stackView);

  auto header = named<appkit::NSView>("panelHeader");
  o.logoImageView = named<appkit::NSImageView>("logoImageView", 20);
  o.menuPopupButton = named<appkit::NSPopUpButton>("menuPopupButton", 20);
  o.loginMenuItemLogo = appkit::NSMenuItem::make("Signup or Login");
  o.loginMenuItemCog = appkit::NSMenuItem::make("Signup or Login");
  // Only loginMenuItemLogo goes into the menu. loginMenuItemCog is made alongside it because
  // loginPressed retitles both.
  addPanelMenuItems(*o.menuPopupButton->menu(), o.loginMenuItemLogo, root);
  o.updateIndicator = named<appkit::NSImageView>("updateIndicator", 8);
  o.updateIndicator->setHidden(true);
  o.showOutsideInspectorButton = button("showOutsideInspectorButton", "", "toggleShowOutsideInspector:", root);
  o.updateButton = button("updateButton", "Update", "performUpdated:", root);
  o.updateButton->setHidden(true);
  o.restartButton = button("restartButton", "Restart", "performRestart:", root);
  o.logoButton = button("logoButton", "", "", root);
  o.helpButton = button("helpButton", "?", "helpClicked:", root);
  o.panelTitleLabel = appkit::NSTextField::labelWithString("Zelto");
  o.logoImageView->setFrame({0, 0, 20, 20});
  o.menuPopupButton->setFrame({0, 0, 44, 20});
  o.updateIndicator->setFrame({0, 0, 8, 8});
  o.showOutsideInspectorButton->setFrame({0, 0, 22, 20});
  auto& t = panel->mutableTabOutlets();
  t.minimizeButton = button("minimizeButton", "_", "minimizePressed:", root);
  t.chatButton = button("chatButton", "", "chatPressed:", root);
  t.chatButton->setFrame({0, 0, 22, 20});
  t.toggleChatButton = appkit::NSMenuItem::make("Hide Chat Support");
  t.toggleChatButton->setTarget(root);
  t.toggleChatButton->setActionSelector("toggleChatSupportButton:");
  // The chat toggle is added after the shared menu items, so it comes last in the menu.
  o.menuPopupButton->menu()->addItem(t.toggleChatButton);
  // The header's controls in left-to-right order. Those that are hidden still take their place in
  // the row.
  lineUp(*header, {o.logoImageView, o.logoButton, o.panelTitleLabel, o.menuPopupButton, o.updateIndicator,
                   o.showOutsideInspectorButton, o.updateButton, o.restartButton, o.helpButton, t.chatButton,
                   t.minimizeButton});

  // The body is the tab bar; the concrete panel appends the tabs below it.
  o.subpanel = named<appkit::NSView>("subpanel");
  // All three tab buttons send selectTab:. Their tags 0, 1 and 2 match the tags of the three tab
  // views made below.
  t.tabButtonLayout = button("tabButtonLayout", "Layout", "selectTab:", root);
  t.tabButtonPrototype = button("tabButtonPrototype", "Prototype", "selectTab:", root);
  t.tabButtonExport = button("tabButtonExport", "Export", "selectTab:", root);
  lineUp(*o.subpanel, {t.tabButtonLayout, t.tabButtonPrototype, t.tabButtonExport});
  // Each tab is an outer vertical stack tagged with its index, holding one inner stack. The inner
  // stack is handed back through the reference, and the tab's sections are added to it.
  auto tab = [](const char* identifier, long tag, std::shared_ptr<appkit::NSStackView>& inner) {
    auto view = named<appkit::NSStackView>(identifier, 0);
    view->setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
    view->setTag(tag);
    inner = named<appkit::NSStackView>("stackViewTab", 0);
    inner->setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
    inner->setSpacing(0);
    view->addArrangedSubview(inner);
    return view;
  };
  t.panelTabLayout = tab("panelTabLayout", 0, t.stackViewTabLayout);
  t.panelTabPrototype = tab("panelTabPrototype", 1, t.stackViewTabPrototype);
  t.panelTabExport = tab("panelTabExport", 2, t.stackViewTabExport);
  t.tabButtonLayout->setTag(0);
  t.tabButtonPrototype->setTag(1);
  t.tabButtonExport->setTag(2);
  o.titleAutolayout = named<appkit::NSView>("titleAutolayout");
  o.buttonsAutoLayout = named<appkit::NSView>("buttonsAutoLayout");
  o.unstackGroupButton = button("unstackGroupButton", "Unstack", "unstackPressed:", root);
  o.breakpointsButton = button("breakpointsButton", "Breakpoints", "breakpointsClicked:", root);
  o.keyboardShortcutsButton = button("keyboardShortcutsButton", "Shortcuts", "showKeyboardShortcuts:", root);
  // Made directly rather than through named, so it keeps its default frame until lineUp places it.
  auto paddingButton = std::make_shared<TPPaddingButton>();
  paddingButton->setTitle("Padding");
  paddingButton->setIdentifier("paddingButton");
  o.paddingButton = paddingButton;
  o.stackGroupButton = named<TPStackGroupButton>("stackGroupButton", 22);
  o.stackGroupButton->setTitle("Stack");
  o.autoLayoutMoreButton = named<TPAutoLayoutMoreButton>("autoLayoutMoreButton", 22);
  o.autoLayoutMoreButton->setTitle("More");
  o.moreConstraintsButton = button("moreConstraintsButton", "", "toggleAutoLayoutPanel:", root);
  o.titleAutolayout->addSubview(sectionTitle("Layout"));
  lineUp(*o.buttonsAutoLayout, {o.paddingButton, o.stackGroupButton, o.unstackGroupButton, o.breakpointsButton,
                                o.keyboardShortcutsButton, o.autoLayoutMoreButton,
                                o.moreConstraintsButton});
  o.pinTitleLabel = appkit::NSTextField::labelWithString("Pins");
  o.advancedAutoLayout = named<appkit::NSView>("advancedAutoLayout");
  // Fixed heights at panel width for the layout tab's sub-panels.
  o.pinPanel = TPPinPanel::make({0, 0, kPanelWidth, 96});
  o.pinPanel->setIdentifier("pinPanel");
  o.constraintsView = TDConstraintsPropertiesCell::make({0, 0, kPanelWidth, 300});
  o.constraintsView->setIdentifier("constraintsView");
  o.stackPanel = TPStackPanel::make({0, 0, kPanelWidth, 108});
  o.stackPanel->setIdentifier("stackPanel");
  o.paddingPanel = TPPaddingPanel::make({0, 0, kPanelWidth, 48});
  o.paddingPanel->setIdentifier("paddingPanel");
  o.viewTypeContainer = named<appkit::NSView>("viewTypeContainer");
  o.viewTypeLabel = appkit::NSTextField::labelWithString("View Type");
  o.viewTypePopup = named<appkit::NSPopUpButton>("viewTypePopup", 22);
  o.viewTypePopup->addItemsWithTitles(viewTypeTitles());
  // View-type choices are sent to the root as layerTypeSelected:.
  o.viewTypePopup->setTarget(root);
  o.viewTypePopup->setAction("layerTypeSelected:");
  o.titleContainer = named<appkit::NSView>("titleContainer");
  o.dontExportCheckbox = appkit::NSButton::checkboxWithTitle("Don't export", root, "dontExportChanged:");
  o.dontExportCheckbox->setIdentifier("dontExportCheckbox");
  o.viewTypeContainer->addSubview(o.viewTypeLabel);
  o.viewTypeContainer->addSubview(o.viewTypePopup);
  o.titleContainer->addSubview(o.dontExportCheckbox);
  o.borderForProperties = named<TPPropertiesBorder>("borderForProperties", 1);
  o.titleStarlane = named<appkit::NSView>("titleStarlane");
  o.buttonsStarlane = named<appkit::NSView>("buttonsStarlane");
  o.moreButton = named<TPStarlaneMoreButton>("moreButton", 22);
  o.starlaneFormsButton = named<TPStarlaneObjectButton>("starlaneFormsButton", 22);
  o.starlaneVideoButton = named<TPStarlaneObjectButton>("starlaneVideoButton", 22);
  o.starlaneWidgetButton = named<TPStarlaneObjectButton>("starlaneWidgetButton", 22);
  o.animationsButton = button("animationsButton", "Animation", "addAnimation:", root);
  o.hoverButton = button("hoverButton", "Hover", "showHoverEffectController:", root);
  o.fixedButton = button("fixedButton", "Fixed", "showFixedPositionMenu:", root);
  // Each object button targets the root view with its own insert action.
  for (const auto& [objectButton, action] :
       {std::pair{o.starlaneFormsButton, "clickedForms:"}, std::pair{o.starlaneVideoButton, "clickedVideo:"},
        std::pair{o.starlaneWidgetButton, "clickedWidgets:"}}) {
    objectButton->setTarget(root);
    objectButton->setAction(action);
  }
  o.titleStarlane->addSubview(sectionTitle("Website"));
  o.moreButton->setTitle("More");
  o.starlaneFormsButton->setTitle("Form");
  o.starlaneVideoButton->setTitle("Video");
  o.starlaneWidgetButton->setTitle("Embed Code");
  lineUp(*o.buttonsStarlane, {o.moreButton, o.starlaneFormsButton, o.starlaneVideoButton, o.starlaneWidgetButton,
                              o.animationsButton, o.hoverButton, o.fixedButton});
  o.flowHeader = named<TPFlowPanelHeader>("flowHeader");
  o.linksPanel = TPLinksPanel::make({0, 0, kPanelWidth, 58});
  o.linksPanel->setIdentifier("linksPanel");
  o.breakpointsHeader = TPBreakpointsHeader::make({0, 0, kPanelWidth, 0});
  o.breakpointsHeader->setIdentifier("breakpointsHeader");
  // Re-fits the panel frame when a section grows or shrinks. It holds the panel weakly, so views
  // that keep this callback do not keep the panel alive.
  auto refit = [weak = std::weak_ptr<TPPanelController>(panel)] {
    if (auto p = weak.lock()) p->adjustFrameToContent();
  };
  o.breakpointsHeader->setExpantionDelegate(refit);
  o.setHomeRow = named<TPPanelSetHomeRow>("setHomeRow");
  o.addSimilarScreenButton = named<TPSimilarArtboardsButton>("addSimilarScreenButton", 22);
  o.smartLayersHeader = named<TPSmartLayersPanelHeader>("smartLayersHeader");
  // The Flow and smart-layers sections, each under a header that opens it
  // while there is something to show.
  auto flowSection = named<appkit::NSStackView>("flowSection", 0);
  auto smartLayersSection = named<appkit::NSStackView>("smartLayersSection", 0);
  // Each section body starts hidden. The header's push-on push-off button shows or hides it and
  // reports to the panel as delegate.
  auto sectionHeader = [&](TPPanelHeader& header, const char* title, const std::shared_ptr<appkit::NSStackView>& body) {
    body->setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
    body->setSpacing(0);
    auto label = appkit::NSTextField::labelWithString(title);
    auto expand = named<TPPanelExpandButton>("expandButton", 20);
    expand->setFrame({0, 0, 20, 20});
    expand->setButtonType(appkit::NSButtonType::PushOnPushOff);
    expand->setExpantionView(body);
    expand->setDelegate(std::weak_ptr<TPAutoLayoutPanelController>(panel));
    body->setHidden(true);
    header.setTitleLabel(label);
    header.setExpandButton(expand);
    lineUp(header, {label, expand});
  };
  sectionHeader(*o.flowHeader, "Flow", flowSection);
  // The link button stands at the right end of the Flow header row.
  o.transitionsButton = named<TPTransitionsButton>("transitionsButton", 20);
  o.transitionsButton->setTitle("Link");
  o.transitionsButton->setImage(TPHostAccess::imageWithName(kTransitionsLinkMenuImage));
  // Right-aligned with an 8-point margin and centred vertically: a 28-high header gives y = 4.
  // This runs after sectionHeader, so the header's height is already final.
  o.transitionsButton->setFrame({kPanelWidth - 8 - 56, (o.flowHeader->frame().height - 20) / 2, 56, 20});
  o.flowHeader->addSubview(o.transitionsButton);
  sectionHeader(*o.smartLayersHeader, "Smart Layers", smartLayersSection);
  auto homeTitle = appkit::NSTextField::labelWithString("Home Page");
  auto homeCheckbox = appkit::NSButton::checkboxWithTitle("Set as Home Page", o.setHomeRow, "checkboxPressed:");
  auto homeBorder = named<appkit::NSView>("setHomeBorder", 1);
  lineUp(*o.setHomeRow, {homeTitle, homeCheckbox});
  // The home row is given its title, checkbox, border and the Flow section that holds it.
  o.setHomeRow->setOutlets(homeTitle, homeCheckbox, homeBorder, flowSection);
  o.setHomeRow->setExpantionDelegate(refit);
  // The Flow header is given the rows it manages: links, breakpoints and home page.
  o.flowHeader->setRows(o.linksPanel, o.breakpointsHeader, o.setHomeRow);
  // The link row's own header: add opens the canvas overlay, trash removes.
  auto linksHeader = named<TPPanelHeader>("linksHeader");
  auto linksAdd = button("linksAddButton", "+", "", root);
  auto linksTrash = button("linksTrashButton", "Remove", "", root);
  lineUp(*linksHeader, {appkit::NSTextField::labelWithString("Link"), linksAdd, linksTrash});
  linksHeader->setAddButton(linksAdd);
  linksHeader->setTrashButton(linksTrash);
  o.linksPanel->setHeader(linksHeader);
  o.linksPanel->setExpantionDelegate(refit);
  flowSection->addArrangedSubview(linksHeader);  // first in the section, above the row
  // The smart-layers header is given the six Website-section buttons.
  o.smartLayersHeader->setButtons({o.animationsButton, o.hoverButton, o.fixedButton, o.starlaneVideoButton,
                                   o.starlaneFormsButton, o.starlaneWidgetButton});
  o.interactionHeader = named<TPPanelAnimationHeader>("interactionHeader");
  {
    // Create and edit both open the editor; the header's own pop-up asks
    // before a change of kind.
    auto modeButton = named<appkit::NSPopUpButton>("timelineModeButton", 20);
    modeButton->setFrame({0, 0, 96, 20});
    modeButton->addItemsWithTitles({"Interaction", "Animation"});
    // The mode pop-up targets the interaction header rather than the root.
    modeButton->setTarget(o.interactionHeader);
    modeButton->setAction("modeChanged:");
    auto create = button("timelineCreateButton", "Create", "timelineComponentsPressed:", root);
    auto edit = button("timelineEditButton", "Edit", "timelineComponentsPressed:", root);
    auto trash = button("timelineTrashButton", "Delete", "removeTimelineAnimationForSelectedLayer:", root);
    o.interactionHeader->setOutlets(modeButton, create, edit, trash);
    // The header's controls in left-to-right order: create, edit, delete, then the mode pop-up.
    lineUp(*o.interactionHeader, {create, edit, trash, modeButton});
    // The header starts showing its create control.
    o.interactionHeader->showCreate();
  }
  // The interaction and animation outlets point to the same header object.
  o.animationHeader = o.interactionHeader;
  // The publish button gets no action here.
  o.publishButton = button("publishButton", "Publish", "", root);
  using Views = std::vector<std::shared_ptr<appkit::NSView>>;
  // The Layout tab's sections, top to bottom.
  for (const auto& v : Views{o.titleAutolayout, o.buttonsAutoLayout, o.pinPanel, o.advancedAutoLayout,
                             o.constraintsView, o.stackPanel, o.paddingPanel, o.viewTypeContainer, o.titleContainer,
                             o.borderForProperties})
    t.stackViewTabLayout->addArrangedSubview(v);
  // These rows go into the Flow section below the links header added earlier.
  for (const auto& v : Views{o.linksPanel, o.breakpointsHeader, homeBorder, o.setHomeRow, o.addSimilarScreenButton})
    flowSection->addArrangedSubview(v);
  // The Prototype tab: the Flow header, its hidden section, then the interaction header.
  for (const auto& v : Views{o.flowHeader, flowSection, o.interactionHeader})
    t.stackViewTabPrototype->addArrangedSubview(v);
  // The Website buttons row lives inside the collapsible smart-layers section.
  smartLayersSection->addArrangedSubview(o.buttonsStarlane);
  for (const auto& v : Views{o.titleStarlane, o.smartLayersHeader, smartLayersSection})
    t.stackViewTabExport->addArrangedSubview(v);

  // Footer row; its buttons send the export actions to the root.
  o.panelPreviewFooter = named<appkit::NSView>("panelPreviewFooter", 36);
  o.previewInBrowserButton = button("previewInBrowserButton", "Preview", "previewInBrowser:", root);
  o.syncSpecsButton = button("syncSpecsButton", "Sync", "shareHandoff:", root);
  o.exportCodeButton = button("exportCodeButton", "Export", "downloadWebCode:", root);
  lineUp(*o.panelPreviewFooter, {o.previewInBrowserButton, o.syncSpecsButton, o.exportCodeButton, o.publishButton});

  // The root stack's order, top to bottom: header, tab bar, footer.
  for (const auto& v : {header, o.subpanel, o.panelPreviewFooter}) o.stackView->addArrangedSubview(v);
  // The tabs are top-level objects: the panel puts them in place as it wakes.
  return {panel, root, t.panelTabLayout, t.panelTabPrototype, t.panelTabExport};
}

}  // namespace

void registerPanelNibsIfNeeded() {
  // Registers only if no nib of that name exists yet, so repeated calls keep the first builder.
  // buildPanel runs each time the nib is instantiated.
  if (!appkit::NSNib::nibNamed(kPanelNibName)) appkit::NSNib::registerNib(kPanelNibName, buildPanel);
}

}  // namespace zelto

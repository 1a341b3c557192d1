// Scenario verb of the panel's Flow section (the link of the selection):
//   flow {choose: title}       chooses that item of the link drop-down (an
//                              artboard, "External Link", "Edit Link",
//                              "Back Link", "Dismiss Overlay")
//   flow {overlay: true|false} clicks the overlay check box until it says so
//   flow {open: true}          clicks the open-target button
//   flow {expand: true}        opens the panel's Flow group when it is closed
//                              (a click on its header's expand button)
//   flow {add: true}           clicks the section header's add button
//   flow {trash: true}         clicks the section header's trash button
// Several keys run in that order. Each step then prints a "flow" line: the
// section shown or not, the drop-down's title and items ("-" for a
// separator), the check box (enabled, "on" / "off" / "mixed") and which
// buttons show. A step with no key only prints.
#include "apps/zelto-sim/panel_scene.h"
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/control.h"
#include "platform/appkit/menu.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "plugin/panel/links_panel.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/section_headers.h"

namespace zelto::sim {
namespace {

std::shared_ptr<TPLinksPanel> flowSection(Scene& scene) {
  auto section = panelOf(scene)->outlets().linksPanel;
  if (!section) throw rt::Exception("the current window has no panel with a Flow section");
  return section;
}

bool shows(const std::shared_ptr<appkit::NSView>& view) { return view && !view->isHiddenOrHasHiddenAncestor(); }

// A click as the user's: only on a control that shows and is enabled.
void click(const std::shared_ptr<appkit::NSButton>& button, const char* what) {
  if (!shows(button) || !button->isEnabled())
    throw rt::Exception(std::string("the Flow section's ") + what + " cannot be clicked now");
  button->performClick(nullptr);
  settle();
}

void choose(TPLinksPanel& section, const std::string& title) {
  auto dropDown = section.artboardsDropDown();
  if (!shows(dropDown)) throw rt::Exception("the Flow section's drop-down does not show");
  // Item 0 is the link's own title, never a choice.
  for (long i = 1; i < dropDown->numberOfItems(); ++i) {
    auto item = dropDown->itemAtIndex(i);
    if (item->title() == title && !item->representedObject().isNull()) {
      dropDown->selectItemAtIndexAndSendAction(i);
      settle();
      return;
    }
  }
  throw rt::Exception("the Flow drop-down offers no \"" + title + "\"");
}

void setOverlay(TPLinksPanel& section, bool on) {
  auto checkbox = section.overlayCheckbox();
  for (int clicks = 0; clicks < 3; ++clicks) {
    if (checkbox && (checkbox->state() == appkit::NSControlStateValueOn) == on) return;
    click(checkbox, "overlay check box");
  }
  throw rt::Exception("the overlay check box never turned " + std::string(on ? "on" : "off"));
}

rt::Value describe(const TPLinksPanel& section) {
  rt::Value::Array items;
  auto dropDown = section.artboardsDropDown();
  if (dropDown)
    for (long i = 1; i < dropDown->numberOfItems(); ++i) {
      auto item = dropDown->itemAtIndex(i);
      items.push_back(item->isSeparatorItem() ? std::string("-") : item->title());
    }
  auto checkbox = section.overlayCheckbox();
  auto header = section.header();
  return rt::Value::dictOf({
      {"shown", !section.isHidden()},
      {"hasContent", section.hasContent()},
      {"title", dropDown ? rt::Value(dropDown->title()) : rt::Value()},
      {"items", rt::Value(std::move(items))},
      {"checkbox", rt::Value::dictOf({{"enabled", checkbox && checkbox->isEnabled()},
                                      {"state", checkbox ? stateName(checkbox->state()) : "off"}})},
      {"editTransition", shows(section.editTransitionButton())},
      {"openTarget", shows(section.openTargetButton())},
      {"add", shows(header ? header->addButton() : nullptr)},
      {"trash", shows(header ? header->trashButton() : nullptr)},
  });
}

void flow(Scene& scene, const rt::Value& step) {
  auto section = flowSection(scene);
  if (step["choose"].isString()) choose(*section, step["choose"].string());
  if (step["overlay"].isBool()) setOverlay(*section, step["overlay"].boolValue());
  if (step["open"].boolValue()) click(section->openTargetButton(), "open-target button");
  if (step["expand"].boolValue()) {
    auto header = panelOf(scene)->outlets().flowHeader;
    auto expand = header ? header->expandButton() : nullptr;
    if (expand && expand->state() != appkit::NSControlStateValueOn) click(expand, "group's expand button");
  }
  auto header = section->header();
  if (step["add"].boolValue()) click(header ? header->addButton() : nullptr, "add button");
  if (step["trash"].boolValue()) click(header ? header->trashButton() : nullptr, "trash button");
  scene.trace().emit("flow", describe(*section));
}

[[maybe_unused]] const bool kFlowRows = addSteps({{"flow", flow}});

}  // namespace
}  // namespace zelto::sim

// Scenario verbs that show the plug-in's own controls:
//   controls {title?, look?}   opens a window (titled "Controls" unless
//       given) with a section header, a segmented control and a numeric
//       field with its scrubbing label, in the "light" (default) or "dark"
//       look of the host; a screenshot step can then take its picture.
#include "apps/zelto-sim/steps.h"
#include <memory>
#include <vector>

#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/runtime/exception.h"
#include "plugin/ui/control_utils.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/panel_controls.h"
#include "plugin/ui/panel_header.h"
#include "plugin/ui/property_label.h"
#include "plugin/ui/suffix_text_field.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto::sim {
namespace {

using appkit::NSView;

std::shared_ptr<appkit::NSTextField> label(const std::string& text, gfx::Rect frame, const char* colorName) {
  auto field = std::make_shared<appkit::NSTextField>(frame);
  field->setStringValue(text);
  field->setEditable(false);
  field->setBezeled(false);
  field->setBordered(false);
  field->setDrawsBackground(false);
  setThemeTextColorName(*field, colorName);
  return field;
}

// What a panel section's nib would hold: the header, a direction control
// and a spacing field with its label. The window keeps the views alive.
std::shared_ptr<appkit::NSWindow> controlsWindow(const std::string& title) {
  auto window = appkit::NSWindow::make({40, 40, 260, 140}, title);
  auto content = window->contentView();
  setTnThemeColorName(*content, "panelBackground");

  auto header = std::make_shared<TPPanelHeader>(gfx::Rect{0, 104, 260, 28});
  header->addSubview(label("Stack", {12, 6, 120, 16}, "panelMainHeader"));
  auto add = std::make_shared<appkit::NSButton>(gfx::Rect{200, 4, 20, 20});
  add->setTitle("+");
  auto trash = std::make_shared<appkit::NSButton>(gfx::Rect{200, 4, 20, 20});
  trash->setTitle("-");
  auto expand = std::make_shared<TPPanelExpandButton>(gfx::Rect{230, 4, 20, 20});
  expand->setButtonType(appkit::NSButtonType::PushOnPushOff);
  expand->setTitle("v");
  for (const auto& v : std::vector<std::shared_ptr<NSView>>{add, trash, expand}) header->addSubview(v);
  header->setAddButton(add);
  header->setTrashButton(trash);
  header->setExpandButton(expand);
  addBorder(*header, kTDBorderBottom, TPUITheme::sharedInstance()->panelBorder());
  content->addSubview(header);
  header->awakeFromNib();
  header->showAddOnly();

  auto direction = std::make_shared<TPSolidSegmented>(gfx::Rect{12, 64, 120, 24});
  direction->setSegmentCount(3);
  const char* images[] = {"stack_tree_view_h", "stack_tree_view_v", "widget_layer_list_icon"};
  for (long i = 0; i < 3; ++i) direction->setImage(tdImageNamed(images[i]), i);
  direction->awakeFromNib();
  direction->setSelectedSegment(0);
  content->addSubview(direction);

  auto spacing = std::make_shared<TDSuffixTextField>(gfx::Rect{80, 20, 64, 22});
  spacing->setSuffix("px");
  spacing->setAllowUpDownArrows(true);
  spacing->setFollowDarkMode(true);
  spacing->setNumberValue(12);
  auto scrub = std::make_shared<TPPropertyLabel>(gfx::Rect{12, 23, 64, 16});
  scrub->setStringValue("Spacing");
  scrub->setEditable(false);
  scrub->setBezeled(false);
  scrub->setBordered(false);
  scrub->setDrawsBackground(false);
  setThemeTextColorName(*scrub, "panelLabel");
  scrub->setDragToChangeValue(true);
  scrub->setRelatedTextField(spacing);
  content->addSubview(scrub);
  content->addSubview(spacing);
  scrub->awakeFromNib();

  window->orderFront();
  return window;
}

void controls(Scene& scene, const rt::Value& step) {
  std::string look = step.contains("look") ? step["look"].string() : "light";
  if (look != "light" && look != "dark") throw rt::Exception("look must be \"light\" or \"dark\"");
  // The host's look: the theme follows it.
  appkit::NSApplication::shared().setAppearance(appkit::NSAppearance::appearanceNamed(
      look == "dark" ? appkit::NSAppearanceNameDarkAqua : appkit::NSAppearanceNameAqua));
  std::string title = step.contains("title") ? step["title"].string() : "Controls";
  auto window = controlsWindow(title);
  scene.trace().emit("controls", rt::Value::dictOf({{"window", title}, {"look", look},
                                            {"theme", TPUITheme::sharedInstance()->type()}}));
}

[[maybe_unused]] const bool kUiRows = addSteps({{"controls", controls}});

}  // namespace

}  // namespace zelto::sim

// Scenario verb of the page text sheets (the current page's meta tags and
// font fallbacks):
//   page-text {kind, text?, save? | cancel?}
//       "kind" is "meta" or "font". Unless that sheet is already on the
//       current document's window, it is opened from the plug-in's menu.
//       "text" is typed over the editor's text; "save" or "cancel" (true)
//       presses that button; without either the sheet stays open. Prints a
//       "pageText" line: the text the editor showed, the text it holds,
//       whether the sheet is still open and the page's stored value
#include "apps/zelto-sim/control_driving.h"
#include "apps/zelto-sim/panel_scene.h"
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/control.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "plugin/entry/host_menu.h"
#include "plugin/host/host_access.h"
#include "plugin/website/app_field_controller.h"
#include "plugin/website/starlane_scenes.h"

namespace zelto::sim {
namespace {

struct Kind {
  const char* name;
  const char* scene;
  const char* menuTitle;
};
constexpr Kind kKinds[] = {
    {"meta", kAppFieldMetaScene, "Edit Meta Tags"},
    {"font", kAppFieldFontScene, "Edit Font Fallbacks"},
};

const Kind& kindOf(const rt::Value& step) {
  for (const auto& kind : kKinds)
    if (step["kind"] == rt::Value(kind.name)) return kind;
  throw rt::Exception("page-text needs a \"kind\": \"meta\" or \"font\"");
}

// The page text sheet of that field on the window, if one is up.
std::shared_ptr<TPAppFieldController> sheetOn(const appkit::NSWindow& window, const std::string& field) {
  for (const auto& sheet : window.sheets())
    if (auto controller = std::dynamic_pointer_cast<TPAppFieldController>(sheet->contentViewController()))
      if (controller->fieldName() == field) return controller;
  return nullptr;
}

std::string fieldOf(const Kind& kind) {
  auto controller = instantiateStarlaneScene<TPAppFieldController>(kind.scene);
  return controller ? controller->fieldName() : "";
}

void chooseFromPluginMenu(const std::string& title) {
  auto menuTitle = pluginMenuTitle();
  auto submenu = menuTitle ? pluginSubmenu(*menuTitle) : nullptr;
  const long index = submenu ? submenu->indexOfItemWithTitle(title) : -1;
  if (index < 0) throw rt::Exception("the plug-in's menu has no item \"" + title + "\"");
  submenu->performActionForItemAtIndex(index);
}

std::string editorText(const TPAppFieldController& sheet) {
  if (auto view = sheet.textView()) return view->string();
  if (auto field = sheet.textField()) return field->stringValue();
  return "";
}

void pageText(Scene& scene, const rt::Value& step) {
  const Kind& kind = kindOf(step);
  auto window = scene.document()->window();
  if (!window) throw rt::Exception("the current document has no window");
  const std::string field = fieldOf(kind);
  auto sheet = sheetOn(*window, field);
  if (!sheet) {
    chooseFromPluginMenu(kind.menuTitle);
    settle();
    sheet = sheetOn(*window, field);
    if (!sheet) throw rt::Exception(std::string("\"") + kind.menuTitle + "\" opened no sheet");
  }
  const std::string shown = editorText(*sheet);
  if (step["text"].isString()) {
    const std::string& text = step["text"].string();
    if (auto view = sheet->textView()) {
      view->selectAll();
      view->insertText(text);
    } else if (auto input = sheet->textField()) {
      typeInto(input, text, false);
    }
  }
  const std::string typed = editorText(*sheet);
  rt::Value action;
  for (const char* button : {"save", "cancel"})
    if (step.contains(button) && step[button].boolValue()) {
      action = button;
      auto pressed = sheet->view()->viewWithIdentifier(std::string(button) + "Button");
      auto control = std::dynamic_pointer_cast<appkit::NSButton>(pressed);
      if (!control) throw rt::Exception(std::string("the sheet has no ") + button + " button");
      control->performClick(nullptr);
      settle();
    }
  scene.trace().emit("pageText",
                     rt::Value::dictOf({{"kind", kind.name},
                                        {"shown", shown},
                                        {"typed", typed},
                                        {"action", action},
                                        {"open", sheetOn(*window, field) != nullptr},
                                        {"stored", TPHostAccess::getZeltoModelProperty(field, TPHostAccess::currentPage())}}));
}

[[maybe_unused]] const bool kPageTextRows = addSteps({{"page-text", pageText}});

}  // namespace
}  // namespace zelto::sim

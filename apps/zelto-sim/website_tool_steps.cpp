// Scenario verb of the panel's website object tools (the current window's
// panel, which hands them the selection):
//   website-tool {button, choose?}   clicks the "video", "form" or "widget"
//       button as a user does. "choose" is one answer or a list of them, in
//       order: a text answers the next menu the click pops up (by item
//       title); an object answers the sheet the click opened:
//         video sheet  {url?, autoplay?, loop?, noControls?, cover?,
//                       cancel?}: types the link, clicks each named box
//                       that is free and not yet as asked, then OK (or
//                       Cancel)
//         submit sheet {email?, list?, success?, failure?, cancel?}: turns
//                       on and fills the e-mail and list parts given,
//                       chooses the artboards by name, then Save (or Cancel)
//       Then prints a "websiteTool" line: the menus shown (title, items
//       with a disabled one in brackets), the sheet opened and what it
//       showed, the sheet's error and whether it is still up after the
//       answer, the host message, the button's look, and for each selected
//       layer its view type, video values and action classes.
#include <optional>

#include "apps/zelto-sim/control_driving.h"
#include "apps/zelto-sim/panel_scene.h"
#include "apps/zelto-sim/steps.h"
#include "apps/zelto-sim/stored_values.h"
#include "apps/zelto-sim/window_sheet.h"
#include "platform/appkit/control.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/view_controller.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_actions.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/starlane_object_button.h"
#include "plugin/website/add_submit_controller.h"
#include "plugin/website/video_url_entry_controller.h"

namespace zelto::sim {
namespace {

std::shared_ptr<TPStarlaneObjectButton> toolButton(Scene& scene, const std::string& kind) {
  auto panel = panelOf(scene);
  const auto& o = panel->outlets();
  auto button = kind == "video"    ? o.starlaneVideoButton
                : kind == "form"   ? o.starlaneFormsButton
                : kind == "widget" ? o.starlaneWidgetButton
                                   : nullptr;
  if (!button) throw rt::Exception("no website tool \"" + kind + "\" (video, form or widget)");
  return button;
}

rt::Value menuSummary(const appkit::NSMenu& menu) {
  rt::Value::Array items;
  for (const auto& item : menu.items())
    items.push_back(item->showsEnabled() ? item->title() : "[" + item->title() + "]");
  return rt::Value::dictOf({{"title", menu.title()}, {"items", rt::Value(items)}});
}

bool isOn(const std::shared_ptr<appkit::NSButton>& box) { return box && box->state() == appkit::NSControlStateValueOn; }

rt::Value boxSummary(const std::shared_ptr<appkit::NSButton>& box) {
  return rt::Value::dictOf({{"on", isOn(box)}, {"enabled", box && box->isEnabled()}});
}

rt::Value popupSummary(const std::shared_ptr<appkit::NSPopUpButton>& popup) {
  rt::Value::Array titles;
  for (const auto& title : popup->itemTitles()) titles.push_back(title);
  auto chosen = selectedArtboard(*popup);
  return rt::Value::dictOf(
      {{"items", rt::Value(titles)}, {"chosen", chosen ? rt::Value(chosen->name()) : rt::Value()}});
}

// What the sheet shows now.
rt::Value sheetSummary(const std::shared_ptr<appkit::NSViewController>& sheet) {
  if (!sheet) return {};
  rt::Value out = rt::Value::dictOf({{"class", sheet->objcClass().name()}});
  if (auto video = std::dynamic_pointer_cast<TPVideoURLEntryController>(sheet)) {
    out.set("url", video->textField()->stringValue());
    out.set("autoplay", boxSummary(video->checkboxAutoPlay()));
    out.set("loop", boxSummary(video->checkboxLoop()));
    out.set("noControls", boxSummary(video->checkboxNoControls()));
    out.set("cover", boxSummary(video->checkboxCover()));
  } else if (auto submit = std::dynamic_pointer_cast<TPAddSubmitController>(sheet)) {
    out.set("email", submit->emailTextField()->stringValue());
    out.set("emailOn", isOn(submit->emailCheckbox()));
    out.set("listOn", isOn(submit->addToListCheckbox()));
    out.set("success", popupSummary(submit->successArtboardPopup()));
    out.set("failure", popupSummary(submit->failureArtboardPopup()));
  }
  return out;
}

void setBox(const std::shared_ptr<appkit::NSButton>& box, const rt::Value& wanted) {
  if (!wanted.isBool() || !box || !box->isEnabled() || isOn(box) == wanted.boolValue()) return;
  box->performClick(nullptr);
}

void chooseArtboard(const std::shared_ptr<appkit::NSPopUpButton>& popup, const rt::Value& name) {
  if (!name.isString()) return;
  const long index = popup->indexOfItemWithTitle(name.string());
  if (index < 0) throw rt::Exception("no artboard \"" + name.string() + "\" to choose in the submit sheet");
  popup->selectItemAtIndexAndSendAction(index);
}

// Answers the sheet as the user would; throws when none is up.
void answerSheet(const std::shared_ptr<appkit::NSViewController>& sheet, const rt::Value& answer) {
  const bool cancel = answer.contains("cancel") && answer["cancel"].boolValue();
  if (auto video = std::dynamic_pointer_cast<TPVideoURLEntryController>(sheet)) {
    if (answer["url"].isString()) typeInto(video->textField(), answer["url"].string(), false);
    setBox(video->checkboxAutoPlay(), answer["autoplay"]);
    setBox(video->checkboxLoop(), answer["loop"]);
    setBox(video->checkboxNoControls(), answer["noControls"]);
    setBox(video->checkboxCover(), answer["cover"]);
    (cancel ? video->cancelButton() : video->performButton())->performClick(nullptr);
  } else if (auto submit = std::dynamic_pointer_cast<TPAddSubmitController>(sheet)) {
    if (answer["email"].isString()) {
      setBox(submit->emailCheckbox(), true);
      typeInto(submit->emailTextField(), answer["email"].string(), false);
    }
    if (answer["list"].isString()) {
      setBox(submit->addToListCheckbox(), true);
      typeInto(submit->spreadsheetNameTextField(), answer["list"].string(), false);
    }
    chooseArtboard(submit->successArtboardPopup(), answer["success"]);
    chooseArtboard(submit->failureArtboardPopup(), answer["failure"]);
    (cancel ? submit->cancelButton() : submit->performButton())->performClick(nullptr);
  } else {
    throw rt::Exception("no website sheet is up to answer");
  }
}

rt::Value layerSummary(const std::shared_ptr<sketch::MSLayer>& layer) {
  rt::Value out =
      rt::Value::dictOf({{"name", layer->name()}, {"viewType", TPHostAccess::valueForKey(kViewTypeKey, layer)}});
  for (const char* key : {"videoURL", "autoplay", "loop", "noControls", "cover"}) {
    const rt::Value value = TPHostAccess::getZeltoModelProperty(key, layer);
    if (!value.isNull()) out.set(key, value);
  }
  rt::Value::Array actions;
  for (const auto& action : tp_actions(layer).value_or(std::vector<ModelPtr>{})) {
    actions.push_back(storedKeys(action->toDictionary(), {"model_class", "email", "spreadsheet", "successScreenID",
                                                          "failureScreenID", "screenId"}));
  }
  out.set("actions", rt::Value(actions));
  return out;
}

void websiteTool(Scene& scene, const rt::Value& step) {
  const std::string kind = step["button"].string();
  auto button = toolButton(scene, kind);
  rt::Value::Array answers;
  if (step["choose"].isArray())
    answers = step["choose"].array();
  else if (!step["choose"].isNull())
    answers.push_back(step["choose"]);
  std::optional<rt::Value> sheetAnswer;
  for (const auto& answer : answers) {
    if (answer.isString())
      appkit::pushMenuAnswer(answer.string());
    else if (!sheetAnswer)
      sheetAnswer = answer;
  }
  const std::size_t menusBefore = appkit::waitedMenus().size();
  button->performClick(nullptr);
  settle();
  rt::Value::Array menus;
  const auto& shown = appkit::waitedMenus();
  for (std::size_t i = menusBefore; i < shown.size(); ++i) menus.push_back(menuSummary(*shown[i].menu));
  auto sheet = sheetOnWindow(scene);
  rt::Value line = rt::Value::dictOf({{"button", kind}, {"menus", rt::Value(menus)}, {"sheet", sheetSummary(sheet)}});
  if (sheetAnswer) {
    answerSheet(sheet, *sheetAnswer);
    settle();
    auto submit = std::dynamic_pointer_cast<TPAddSubmitController>(sheet);
    line.set("error", submit && !submit->errorMessage().empty() ? rt::Value(submit->errorMessage()) : rt::Value());
    // A refused sheet stays up; "press" {"button": "cancelButton"} closes it.
    line.set("sheetUp", sheet->presentingViewController() != nullptr);
  }
  auto popup = shownPopup();
  line.set("message", popup && popup->superview() ? rt::Value(popup->text()) : rt::Value());
  line.set("highlighted", button->isHighlighted());
  rt::Value::Array layers;
  for (const auto& layer : scene.document()->selectedLayers()) layers.push_back(layerSummary(layer));
  line.set("layers", rt::Value(layers));
  scene.trace().emit("websiteTool", line);
}

[[maybe_unused]] const bool kWebsiteToolRows = addSteps({{"website-tool", websiteTool}});

}  // namespace
}  // namespace zelto::sim

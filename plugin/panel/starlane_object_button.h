#pragma once
// The panel's video, form and embed-code (widget) tools. One class serves
// the three: the words of its lower-cased title ("video", "form",
// "embed code") say which kinds it stands for, and a title holding several
// stands for each of them.
//
// The button is highlighted while every selected layer already is an
// object of its kind (an artboard first in the selection leaves the look
// alone). A click turns the selection into such objects, through a small
// "Create" menu or a settings sheet, or offers to edit or remove what it
// is ("Edit" menu). The video, text-input and submit conversions and the
// removal of all of them are written here; a widget is made by the widget
// market sheet, which the button only opens.
//
// What is written: the view type (the direct value kViewTypeKey) and, in
// the property dictionary, the video's link and four flags (false stored,
// not removed) or the layer's one submit action (any link the layer had
// goes with it). Removal takes out the video, text-input and widget
// entries, every submit action and the view type, and keeps the layer's
// other actions and its "isPassword".
//
// Each changed layer is deselected and selected again, keeping the rest of
// the selection, so the host's inspector shows what changed. The sheets
// come new from the storyboard "Starlane" for each use and are presented
// from the current window's side panel (none: nothing happens); their
// result goes to the layers selected when they report back. Menus pop up
// below the button and wait for the user's choice. Every message stays 3 s.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plugin/panel/panel_sections.h"
#include "plugin/website/add_submit_controller.h"
#include "plugin/website/video_url_entry_controller.h"

namespace appkit {
class NSMenu;
}

namespace zelto {

inline constexpr const char* kVideoPopupMenuImage = "starlane_video_popup_menu";
inline constexpr const char* kWidgetPopupMenuImage = "starlane_widget_popup_menu";
inline constexpr const char* kInputPopupMenuImage = "starlane_input_popup_menu";
inline constexpr const char* kActionPopupMenuImage = "starlane_action_popup_menu";

class TPStarlaneObjectButton : public TPSelectionButton,
                               public TPVideoURLEntryControllerDelegate,
                               public TPAddSubmitControllerDelegate {
  RT_CLASS(TPStarlaneObjectButton)
 public:
  using TPSelectionButton::TPSelectionButton;

  // Keeps the selection (weakly: a layer deleted meanwhile is not written
  // to), then `updateForLayers`.
  void setSelectedLayers(const SectionLayers& layers);
  void updateForLayers();

  // Every selected layer, in order, is an object of a kind of the button;
  // false for an empty selection.
  bool isSelectedAnObject() const;
  // `isSelectedAnObject`, and the first layer has a settings sheet (a
  // submit button, a video or a widget).
  bool canEdit() const;
  // What the edit menu calls the layer: the name of its stored view type,
  // else "Submit Button" for a layer with a submit action, else "Object".
  static std::string nameForObjectType(const std::shared_ptr<sketch::MSLayer>& layer);
  static bool isVideo(const std::shared_ptr<sketch::MSLayer>& layer);
  static bool isTextInput(const std::shared_ptr<sketch::MSLayer>& layer);
  static bool isWidget(const std::shared_ptr<sketch::MSLayer>& layer);
  static bool isSubmit(const std::shared_ptr<sketch::MSLayer>& layer);

  // The button's own clicks: the edit menu for objects of its kind, else
  // its create menu (video and form ask for a selection first).
  void clickedVideo(const rt::ObjectPtr& sender);
  void clickedForms(const rt::ObjectPtr& sender);
  void clickedWidgets(const rt::ObjectPtr& sender);

  void showMenuForCreateVideo();
  void showMenuForCreateFormElement();
  void showMenuForCreateWidget();
  void showMenuForRemove();
  // The menus' actions.
  void createVideo();
  void createWidget();
  void createSubmit();
  void createInput();
  void menuEditObjectSettings(const rt::ObjectPtr& sender);
  void menuRemoveObjectSettings(const rt::ObjectPtr& sender);
  void menuCancel(const rt::ObjectPtr& sender);

  // The sheets' results, applied to every selected layer.
  void controllerDidEnterURLAsString(TPVideoURLEntryController& controller, const std::string& url, bool autoPlay,
                                     bool loop, bool noControls, bool cover) override;
  void controllerDidSave(TPAddSubmitController& controller) override;

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  bool titleHas(std::string_view word) const;
  bool matchesKind(const std::shared_ptr<sketch::MSLayer>& layer) const;
  std::shared_ptr<appkit::NSMenu> createMenu();
  void addCreateItem(appkit::NSMenu& menu, const char* title, const char* image, const char* action, bool targeted);
  void popUp(const std::shared_ptr<appkit::NSMenu>& menu);
  // Presents the scene from the current window's panel; false without one.
  void openVideoSheet(const std::shared_ptr<sketch::MSLayer>& layer);
  void openSubmitSheet(const std::shared_ptr<sketch::MSLayer>& layer);
  void openWidgetMarket();
};

}  // namespace zelto

#pragma once
#include "plugin/panel/panel_sections.h"

namespace zelto {

// The video, form and widget tools; the words of its title ("video",
// "form", "widget") say which. What each click leads to is only noted.
class TPStarlaneObjectButton : public TPSelectionButton {
  RT_CLASS(TPStarlaneObjectButton)
 public:
  using TPSelectionButton::TPSelectionButton;
  // Every selected layer already is an object of the button's kind.
  bool isSelectedAnObject() const;
  void showMenuForRemove();
  void showMenuForCreateFormElement();
  void createVideo();
  void createWidget();
};

}  // namespace zelto

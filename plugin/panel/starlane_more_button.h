#pragma once
// The "More" button of the panel's website tools.
#include "plugin/panel/panel_sections.h"

namespace zelto {

class TPStarlaneMoreButton : public TPSelectionButton {
  RT_CLASS(TPStarlaneMoreButton)
 public:
  using TPSelectionButton::TPSelectionButton;
};

}  // namespace zelto

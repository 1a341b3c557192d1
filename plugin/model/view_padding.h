#pragma once
// TDModelViewPadding: a container group's padding, four distances in points
// between its background layer and its content.
#include "plugin/model/model.h"

namespace zelto {

class TDModelViewPadding : public TDModel {
  ZELTO_MODEL(TDModelViewPadding)
 public:
  float top = 0;
  float right = 0;
  float bottom = 0;
  float left = 0;
  // Not persisted: the padding editor's input mode, 1 (all sides), 2
  // (vertical and horizontal) or 4 (each side); 0 when read back.
  int userInputs = 0;

  void fillDefaultValues() override;
};

}  // namespace zelto

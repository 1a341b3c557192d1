#pragma once
// TDModelHover: a website element's hover effect (a view's `hover`): the CSS
// applied while the pointer is over the element. It has no variable ID.
#include <optional>
#include <string>

#include "plugin/model/model.h"

namespace zelto {

class TDModelHover : public TDModel {
  ZELTO_MODEL(TDModelHover)
 public:
  std::optional<std::string> curve;
  float duration = 0;  // seconds
  std::optional<std::string> css;

  void fillDefaultValues() override;
};

}  // namespace zelto

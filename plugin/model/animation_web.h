#pragma once
// TDModelAnimationWeb: a website element's entrance animation (a view's
// `enterAnimation`), also the transition of a present-screen link
// (`webAnimation`): from one CSS to another over a duration.
#include <optional>
#include <string>

#include "plugin/model/model.h"

namespace zelto {

class TDModelAnimationWeb : public TDModel {
  ZELTO_MODEL(TDModelAnimationWeb)
 public:
  float delay = 0;     // seconds
  float duration = 0;  // seconds
  std::optional<std::string> curveType;
  std::optional<std::string> fromCSS;  // the CSS the element starts from
  std::optional<std::string> toCSS;    // the CSS it ends with
  std::optional<std::string> name;

  void fillDefaultValues() override;
};

}  // namespace zelto

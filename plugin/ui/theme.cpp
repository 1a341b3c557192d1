#include "plugin/ui/theme.h"

namespace zelto {

RT_DEFINE_CLASS(TPUITheme, rt::Object)

std::shared_ptr<TPUITheme> TPUITheme::sharedInstance() {
  static auto theme = std::make_shared<TPUITheme>();
  return theme;
}

}  // namespace zelto

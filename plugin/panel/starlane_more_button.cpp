#include "plugin/panel/starlane_more_button.h"

namespace zelto {

RT_DEFINE_CLASS(TPStarlaneMoreButton, TPSelectionButton)

}  // namespace zelto

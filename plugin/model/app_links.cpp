#include "plugin/model/app_links.h"

namespace zelto {

// No persisted fields of its own.
ZELTO_DEFINE_MODEL(TDModelAppLinks, TDModel, (ModelOptions{}))

}  // namespace zelto

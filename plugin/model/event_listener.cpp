#include "plugin/model/event_listener.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelEventListener, TDModel, (ModelOptions{}))

}  // namespace zelto

#include "plugin/interactions/interactions_controller.h"

namespace zelto {

void TPInteractionsController::showLogin() {}

}  // namespace zelto

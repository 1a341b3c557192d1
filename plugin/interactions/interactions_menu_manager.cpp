#include "plugin/interactions/interactions_menu_manager.h"

namespace zelto {

RT_DEFINE_CLASS(TPInteractionsMenuManager, rt::Object, "setContext:", "setup", "tearDown")

}  // namespace zelto

#pragma once
// The sheets the panel opens from the storyboard "ZeltoPlugin": the user's
// exports and the user's hosted sites (their lists live with the cloud
// client); a scene that another part of the plug-in registered first is
// used as it is.
#include <string>

#include "platform/runtime/object.h"

namespace zelto {

// The scene of that identifier; null (logged) when there is none.
rt::ObjectPtr instantiatePanelScene(const std::string& identifier);

}  // namespace zelto

#pragma once
// The sheets the panel opens from the storyboard "ZeltoPlugin": the user's
// exports and the user's hosted sites. Until their own subsystems give
// them content, each is a titled sheet with a Done button; a scene that
// another part of the plug-in registered first is used as it is.
#include <string>

#include "platform/appkit/view_controller.h"

namespace zelto {

class TDMyExportsController : public appkit::NSViewController {
  RT_CLASS(TDMyExportsController)
 public:
  void loadView() override;
};

class TPMySitesController : public appkit::NSViewController {
  RT_CLASS(TPMySitesController)
 public:
  void loadView() override;
};

// The scene of that identifier; null (logged) when there is none.
rt::ObjectPtr instantiatePanelScene(const std::string& identifier);

}  // namespace zelto

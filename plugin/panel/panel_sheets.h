#pragma once
// The sheets the panel opens from the plug-in's storyboards: the user's
// exports and hosted sites ("ZeltoPlugin", their lists live with the cloud
// client), and the website tools' sheets ("Starlane": the animation and
// hover editors live in plugin/website). Until its own subsystem gives it
// content, the widget market is a titled sheet with a Done button; a scene
// that another part of the plug-in registered first is used as it is.
#include <string>

#include "platform/appkit/view_controller.h"

namespace zelto {

inline constexpr const char* kStarlaneStoryboard = "Starlane";

// A titled sheet with a Done button.
class TPTitledSheetController : public appkit::NSViewController {
  RT_CLASS(TPTitledSheetController)
 public:
  explicit TPTitledSheetController(std::string title = "") : sheetTitle_(std::move(title)) {}
  void loadView() override;

 protected:
  std::string sheetTitle_;
};

class TPWidgetMarket : public TPTitledSheetController {
  RT_CLASS(TPWidgetMarket)
 public:
  TPWidgetMarket() : TPTitledSheetController("Widget Market") {}
};

// The scene of that identifier in that storyboard; null (logged) when
// there is none.
rt::ObjectPtr instantiatePanelScene(const std::string& storyboard, const std::string& identifier);
// The same in "ZeltoPlugin".
rt::ObjectPtr instantiatePanelScene(const std::string& identifier);

}  // namespace zelto

#pragma once
// The editor's one-field sheets presented over the hub fixture's window.
#include <memory>
#include <vector>

#include "platform/appkit/view_controller.h"
#include "plugin/interactions/action_dialogs.h"
#include "tests/plugin/interactions/hub_fixture.h"

namespace zelto {

class SheetFixture : public HubFixture {
 protected:
  void SetUp() override {
    HubFixture::SetUp();
    presenter = std::make_shared<appkit::NSViewController>();
    presenter->setView(window->contentView());
  }
  void TearDown() override {
    // A sheet left up holds its window and the window it.
    for (const auto& sheet : std::vector(presenter->presentedViewControllers())) sheet->dismissController(nullptr);
    HubFixture::TearDown();
  }
  // The sheet of the "Interactions" storyboard with that identifier, given
  // the context and presented.
  template <class T>
  std::shared_ptr<T> present(const char* identifier) {
    registerActionSheetScenes();
    auto storyboard = appkit::NSStoryboard::storyboardWithName(kInteractionsStoryboard);
    auto sheet = std::dynamic_pointer_cast<T>(storyboard->instantiateControllerWithIdentifier(identifier));
    if (!sheet) return nullptr;
    sheet->setContext(context);
    presenter->presentViewControllerAsSheet(sheet);
    return sheet;
  }

  std::shared_ptr<appkit::NSViewController> presenter;
};

}  // namespace zelto

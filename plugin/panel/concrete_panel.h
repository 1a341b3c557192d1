#pragma once
// The side panel that runs in every document window (the panel nib makes
// this class, never its base). Over the base panel it adds three tabs
// (Layout, Prototype, Export) of which at most one is shown, minimising
// that also hides the shown tab, both remembered across launches; the
// support-chat button; the entry into the interactions editor; and
// "Connect a Domain" for the page's cloud project. It shows no per-class
// property views.
//
// The first appearance restores the remembered tab 0.9 s later and the
// minimised state then and again at 2.0 s, once per panel.
#include <memory>
#include <optional>
#include <string>

#include "plugin/panel/panel_controller.h"
#include "plugin/ui/panel_header.h"

namespace appkit {
class NSMenuItem;
class NSStackView;
}  // namespace appkit
namespace ns {
struct Error;
}

namespace zelto {

class TPAlert;

inline constexpr const char* kLastPanelIndexKey = "com.zeltoapp.last-panel-index";
inline constexpr const char* kPanelMinimizedKey = "com.zeltoapp.panel-minimized";
inline constexpr const char* kHideChatSupportKey = "com.zeltoapp.hide.chat.support";
inline constexpr double kRestoreTabDelay = 0.9;
inline constexpr double kRestoreMinimizedDelay = 2.0;

// The concrete panel's own views, as its nib connects them.
struct TPTabOutlets {
  // Each tab view carries its index as its tag: 0 Layout, 1 Prototype, 2 Export.
  std::shared_ptr<appkit::NSView> panelTabLayout, panelTabPrototype, panelTabExport;
  std::shared_ptr<appkit::NSStackView> stackViewTabLayout, stackViewTabPrototype, stackViewTabExport;
  std::shared_ptr<appkit::NSButton> tabButtonLayout, tabButtonPrototype, tabButtonExport;
  std::shared_ptr<appkit::NSButton> minimizeButton, chatButton;
  std::shared_ptr<appkit::NSMenuItem> toggleChatButton;
};

class TPAutoLayoutPanelController : public TPPanelController, public TPPanelExpandButtonDelegate {
  RT_CLASS(TPAutoLayoutPanelController)
 public:
  void awakeFromNib() override;
  void viewWillAppear() override;
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;
  bool answersAction(std::string_view action) const override;

  // ---- tabs and minimising ----
  // An index outside 0-2 selects nothing and stores nothing.
  void selectTabWithIndex(long index);
  void selectTab(const rt::ObjectPtr& sender);
  void expandButtonDidToggle(TPPanelExpandButton& button) override;
  void minimizePressed(const rt::ObjectPtr& sender);
  void minimize(bool flag) override;
  std::shared_ptr<appkit::NSView> currentTabView() const { return currentTabView_; }

  // This panel shows no property views.
  void updatePropertiesView(const std::optional<std::string>&, const std::shared_ptr<sketch::MSLayer>&) override {}
  void updateForLayer(const std::shared_ptr<sketch::MSLayer>&) {}

  // ---- timeline entry ----
  void timelineAnimationPressed(const rt::ObjectPtr& sender);
  void timelineComponentsPressed(const rt::ObjectPtr& sender);
  void removeTimelineAnimationForSelectedLayer(const rt::ObjectPtr& sender);
  // Mode 0 animation, 1 interactive component.
  void showTimelineForLayer(const std::shared_ptr<sketch::MSLayer>& layer, long mode);
  void showError(const std::string& message);

  // ---- chat ----
  void toggleChatSupportButton(const rt::ObjectPtr& sender);
  void chatUpdated();
  void chatPressed(const rt::ObjectPtr& sender);

  // ---- hosting ----
  void manageHostingPressed(const rt::ObjectPtr& sender);
  void manageHostingError(const ns::Error& error);
  void manageHostingForProject(const rt::Value& project);

  // ---- website smart-layer actions (smart_layer_actions.cpp) ----
  // Each works on the current document's selection, read afresh.
  void addAnimation(const rt::ObjectPtr& sender);
  void showHoverEffectController(const rt::ObjectPtr& sender);
  void showFixedPositionMenu(const rt::ObjectPtr& sender);
  void fixPosition(const rt::ObjectPtr& sender);
  void unfixPosition(const rt::ObjectPtr& sender);
  void clickedVideo(const rt::ObjectPtr& sender);
  void clickedForms(const rt::ObjectPtr& sender);
  void clickedWidgets(const rt::ObjectPtr& sender);
  void widgetMarket(const rt::ObjectPtr& sender);
  void showWidgetMenu(const rt::ObjectPtr& sender);
  void refreshWidget(const rt::ObjectPtr& sender);
  void setAsHome(const rt::ObjectPtr& sender);
  void createOverlay(const rt::ObjectPtr& sender);
  void removeOverlay(const rt::ObjectPtr& sender);
  void editOverlay(const rt::ObjectPtr& sender);
  bool selectionContainsArtboard() const;
  bool selectionIsSingleArtboard() const;
  bool selectionIsSingleGroup() const;
  bool selectionAreWidgets() const;
  bool selectionHasFixedPosition() const;
  // Sheets of the website tools hang from the current window's panel.

  // ---- menu actions of this panel (panel_menu.cpp) ----
  void openZeltoWebsite(const rt::ObjectPtr& sender);
  void openAutoLayoutWebsite(const rt::ObjectPtr& sender);
  void openTimelineDocsWebsite(const rt::ObjectPtr& sender);
  void sendBugReport(const rt::ObjectPtr& sender);
  void openProjectPressed(const rt::ObjectPtr& sender);
  void openLastDraftPressed(const rt::ObjectPtr& sender);
  void showIntroducingTimeline(const rt::ObjectPtr& sender);
  bool performMenuAction(std::string_view action, const rt::ObjectPtr& sender) override;
  static PanelActionRows<TPAutoLayoutPanelController> autoLayoutActionRows();
  static PanelActionRows<TPAutoLayoutPanelController> autoLayoutMenuActionRows();

  const TPTabOutlets& tabOutlets() const { return tabs_; }
  TPTabOutlets& mutableTabOutlets() { return tabs_; }

 private:
  void offerPreview();

  TPTabOutlets tabs_;
  std::shared_ptr<appkit::NSView> currentTabView_;
  bool viewWillAppearDidRun_ = false;
};

}  // namespace zelto

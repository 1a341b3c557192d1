#pragma once
// The side panel of a document window. Every window has at most one,
// attached to the window (which owns it) and made from the nib
// "TPAutoLayoutPanelController" the first time anybody asks for it. It
// places itself in the host's inspector column or floats over the window
// (panel_placement.cpp), hands the selection to its sections and forwards
// every host event to its document observer (panel_selection.cpp), and
// carries the core actions of its buttons (panel_actions.cpp).
//
// A theme change replaces the panel with a fresh one in the same window;
// the old one is retired at once: from then on it answers no event, no
// notification and no pending block, whoever still holds it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "plugin/cloud/export_progress_bar.h"
#include "plugin/panel/panel_action_table.h"
#include "plugin/host/listener.h"
#include "plugin/panel/view_type_popup.h"
#include "plugin/ui/properties_view.h"

namespace appkit {
class NSButton;
class NSImageView;
class NSMenuItem;
class NSPopUpButton;
class NSStackView;
class NSTextField;
class NSView;
class NSViewController;
class NSWindow;
}  // namespace appkit
namespace sketch {
class MSDocument;
class MSLayer;
}  // namespace sketch

namespace zelto {

class TDAppDocument;
class TDExportCodeController;
class TPDocumentObserver;
class TDConstraintsPropertiesCell;
class TPPinPanel;
class TPBreakpointsHeader;
class TPStackPanel;
class TPPaddingPanel;
class TPPaddingButton;
class TPStackGroupButton;
class TPAutoLayoutMoreButton;
class TPScreenSizeButton;
class TPStarlaneMoreButton;
class TPLinksPanel;
class TPStarlaneObjectButton;
class TPPanelSetHomeRow;
class TPSimilarArtboardsButton;
class TPTransitionsButton;
class TPSmartLayersPanelHeader;
class TPFlowPanelHeader;
class TPPanelAnimationHeader;
class TPProgressHUD;
class TPPropertiesViewsManager;

inline constexpr const char* kHideAutoLayoutKey = "com.zeltoapp.hideAutoLayout";
inline constexpr const char* kHideStarlaneKey = "com.zeltoapp.hideStarlane";
inline constexpr const char* kShowOutsideInspectorKey = "com.zeltoapp.showOutsideInspector";
inline constexpr const char* kDidShowUpdateIndicatorKey = "com.zeltoapp.did_show_update_indicator.0.3.18";
inline constexpr const char* kPanelNibName = "TPAutoLayoutPanelController";
inline constexpr double kPanelWidth = 240;
inline constexpr double kPanelSectionAnimation = 0.12;

// The panel's views, as its nib connects them.
struct TPPanelOutlets {
  std::shared_ptr<appkit::NSView> view;
  std::shared_ptr<appkit::NSStackView> stackView;
  std::shared_ptr<appkit::NSView> subpanel, panelPreviewFooter;
  std::shared_ptr<appkit::NSView> titleAutolayout, buttonsAutoLayout, advancedAutoLayout;
  std::shared_ptr<appkit::NSView> titleStarlane, buttonsStarlane;
  std::shared_ptr<TDConstraintsPropertiesCell> constraintsView;
  std::shared_ptr<TPPinPanel> pinPanel;
  std::shared_ptr<TPStackPanel> stackPanel;
  std::shared_ptr<TPPaddingPanel> paddingPanel;
  std::shared_ptr<TPBreakpointsHeader> breakpointsHeader;
  std::shared_ptr<TPPanelSetHomeRow> setHomeRow;
  std::shared_ptr<TPFlowPanelHeader> flowHeader;
  std::shared_ptr<TPSmartLayersPanelHeader> smartLayersHeader;
  std::shared_ptr<TPLinksPanel> linksPanel;
  std::shared_ptr<TPSimilarArtboardsButton> addSimilarScreenButton;
  std::shared_ptr<TPTransitionsButton> transitionsButton;
  std::shared_ptr<TPStarlaneMoreButton> moreButton;
  std::shared_ptr<TPStarlaneObjectButton> starlaneVideoButton, starlaneFormsButton, starlaneWidgetButton;
  std::shared_ptr<appkit::NSButton> unstackGroupButton, animationsButton, hoverButton, fixedButton;
  std::shared_ptr<TPPanelAnimationHeader> interactionHeader;
  std::shared_ptr<appkit::NSPopUpButton> viewTypePopup;
  std::shared_ptr<appkit::NSButton> showOutsideInspectorButton;
  std::shared_ptr<appkit::NSButton> previewInBrowserButton, syncSpecsButton, exportCodeButton;
  std::shared_ptr<appkit::NSImageView> logoImageView, updateIndicator;
  std::shared_ptr<appkit::NSPopUpButton> menuPopupButton;
  std::shared_ptr<appkit::NSMenuItem> loginMenuItemLogo, loginMenuItemCog;
  std::shared_ptr<appkit::NSButton> updateButton, restartButton, breakpointsButton, keyboardShortcutsButton;
  // Tools of the Layout rows; plain buttons until their own classes land.
  std::shared_ptr<TPPaddingButton> paddingButton;
  std::shared_ptr<TPStackGroupButton> stackGroupButton;
  std::shared_ptr<TPAutoLayoutMoreButton> autoLayoutMoreButton;
  // The More button's screen-size tool, adopted when the panel is made.
  std::shared_ptr<TPScreenSizeButton> screenSizeButton;
  std::shared_ptr<appkit::NSView> viewTypeContainer, titleContainer, borderForProperties;
  std::shared_ptr<appkit::NSTextField> viewTypeLabel, panelTitleLabel, pinTitleLabel;
  std::shared_ptr<appkit::NSButton> dontExportCheckbox;
  std::shared_ptr<TPPropertiesViewBase> propertiesView;
  std::shared_ptr<TPProgressHUD> hud;
  // Connected by the nib; no operation of the panel reads them.
  std::shared_ptr<appkit::NSButton> publishButton, moreConstraintsButton, logoButton, helpButton;
  std::shared_ptr<TPPanelAnimationHeader> animationHeader;
};

// Lets the sheets opened from a panel reach its window and presenter
// (plugin/ui/panel_sheet_host.h).
void installPanelSheetHost();

class TPPanelController : public SketchNotificationsListener,
                          public TPPropertiesViewBaseDelegate,
                          public TPExportProgressBarDelegate {
  RT_CLASS(TPPanelController)
 public:
  // ---- finding and making the panel of a window ----
  static std::shared_ptr<TPPanelController> panelForWindow(const std::shared_ptr<appkit::NSWindow>& window);
  static std::shared_ptr<TPPanelController> panelForCurrentWindow();
  // Never makes a panel.
  static bool currentWindowHasPanel();
  static std::shared_ptr<TPPanelController> panelOfWindow(const std::shared_ptr<appkit::NSWindow>& window);
  static void showPanelForCurrentWindow();
  static void hidePanelForCurrentWindow();
  static void togglePanelForCurrentWindow();
  static std::shared_ptr<TPPanelController> instantiate();
  static std::shared_ptr<TPPanelController> instantiateFromNib(const std::string& nibName);

  // ---- lifecycle (panel_controller.cpp) ----
  virtual void awakeFromNib();
  // Sent by `show` and by the toggle before the view appears.
  virtual void viewWillAppear() {}
  void show();
  virtual void minimize(bool flag);
  void adjustFrameToContent();
  void hidePanelsByUserSelection();
  void togglePlugin(long section);
  void toggleAutoLayoutPanel(const rt::ObjectPtr& sender);
  void reloadPanelForThemeUpdate();
  void propertiesViewDidResize(TPPropertiesViewBase& view) override;
  void propertiesViewShouldHide(TPPropertiesViewBase& view) override;
  // Whether the panel was replaced (a theme change) and answers nothing.
  bool isRetired() const { return retired_; }

  // ---- placement in the host window (panel_placement.cpp) ----
  void updateFrame();
  void updateFrameWithNoSelection();
  void updatePropertiesTableFrame();
  void updatePropertiesTableFrameLessThan44();
  void toggleShowOutsideInspector(const rt::ObjectPtr& sender);
  void updateShowInInspectorButton();
  void setNeedsBringToFront(bool needs);
  void observeInspectorSuperview();

  // ---- host events and the selection (panel_selection.cpp) ----
  void currentArtboardDidChange() override;
  void currentArtboardUnselected() override;
  void currentDocumentUpdated() override;
  void currentSelectionUpdated() override;
  void layerVisabillityUpdated(const rt::ObjectPtr& layer) override;
  void exportFrameUpdated() override;
  void updateForSelection();
  void updateForSelectionWithDelay();
  void updateTimelineButtonForSelection();
  void setupConstraintsView();
  std::vector<std::shared_ptr<sketch::MSLayer>> selectedLayers() const;

  // ---- view type and layer options (view_type_popup.cpp) ----
  void layerTypeSelected(const rt::ObjectPtr& sender);
  void dontExportChanged(const rt::ObjectPtr& sender);
  // Shows the property view of the class under the view-type row.
  virtual void updatePropertiesView(const std::optional<std::string>& modelClass,
                                    const std::shared_ptr<sketch::MSLayer>& layer);
  // Where the base panel finds the property view of a model class.
  const std::shared_ptr<TPPropertiesViewsManager>& propertiesManager() const { return propertiesManager_; }

  // ---- actions and notifications (panel_actions.cpp) ----
  void applicationDidBecomeActive();
  void userDidLogin();
  void updateAvailable();
  void performedUpdate();
  void refreshUser();
  void menuWillOpen();
  void enablePreviewAndSync(bool flag);
  void unstackPressed(const rt::ObjectPtr& sender);
  void breakpointsClicked(const rt::ObjectPtr& sender);
  void showKeyboardShortcuts(const rt::ObjectPtr& sender);
  // The sender anchors the help popover.
  void helpClicked(const rt::ObjectPtr& sender);
  // Both only in the current document's panel.
  void myExportsClicked(const rt::ObjectPtr& sender);
  void manageHostedWebsites(const rt::ObjectPtr& sender);
  void performUpdated(const rt::ObjectPtr& sender);
  void performRestart(const rt::ObjectPtr& sender);
  void askIfRestart();
  static void enableExportButtonsOfCurrentWindow();  // panel_export_buttons.cpp
  void notificationKeyboardShortCutPressed(const ns::Notification& notification);  // pin_shortcuts.cpp

  // ---- export flows (panel_export_flows.cpp) ----
  // Each finds or asks for the page's cloud project, runs the export and
  // hands the package to a fresh upload sheet. The footer buttons are off
  // while the flow waits for the server or the export.
  using ProjectIdCompletion = std::function<void(const std::optional<std::string>& projectId)>;
  void previewInBrowser(const rt::ObjectPtr& sender);
  void downloadWebCode(const rt::ObjectPtr& sender);
  void exportHTMLPressed(const rt::ObjectPtr& sender);
  void exportCode();
  void shareHandoff(const rt::ObjectPtr& sender);
  void shareHandoff();
  void progressBarUserDidPressCancel(TPExportProgressBar& bar, const rt::ObjectPtr& sender) override;
  // A stored project that is not cached is read from the server: a 4xx
  // answer forgets it (the completion gets none), any other failure alerts
  // under `fatalAlert` and ends the flow without calling the completion.
  void fetchPageProjectIdCompletion(ProjectIdCompletion completion, const std::string& fatalAlert);
  void previewInBrowserInternal();
  void selectProjectToExport(bool);
  void exportCodeForProjectId(const std::optional<std::string>& projectId);
  void exportCompletedForPublishWithDoc(const std::shared_ptr<TDAppDocument>& doc,
                                        const std::optional<std::string>& projectId);
  void exportCompletedForHandoffWithDoc(const std::shared_ptr<TDAppDocument>& doc,
                                        const std::optional<std::string>& projectId);
  void exportCompletedForDownloadWithDoc(const std::shared_ptr<TDAppDocument>& doc,
                                         const std::optional<std::string>& projectId);
  void exportCompletedForEmailWithDoc(const std::shared_ptr<TDAppDocument>& doc,
                                      const std::optional<std::string>& projectId);
  // A null document (a cancelled, failed or unreported run) ends the flow.
  void exportFromZeltoDoc(const std::shared_ptr<TDAppDocument>& doc, bool downloadCode, bool email,
                          const std::optional<std::string>& projectId, bool isHandoff);
  // The upload sheet of the latest flow that reached the upload.
  const std::shared_ptr<TDExportCodeController>& exportController() const { return exportController_; }

  // ---- menu, help and account actions, overlay message (panel_menu.cpp) ----
  // A short message over the current document's window, gone after 2 s; a
  // new one replaces it at once. Clicks pass through it.
  void showBlackOverlayWithText(const std::optional<std::string>& text);
  void showMenu(const rt::ObjectPtr& sender);
  void openWebsite(const rt::ObjectPtr& sender);
  void openCommunity(const rt::ObjectPtr& sender);
  void checkForUpdate(const rt::ObjectPtr& sender);
  void showChangeLog(const rt::ObjectPtr& sender);
  void shareViaEmail(const rt::ObjectPtr& sender);
  void loginPressed(const rt::ObjectPtr& sender);
  void myAccountPressed(const rt::ObjectPtr& sender);
  void toggleAutolayout(const rt::ObjectPtr& sender);
  void toggleStarlane(const rt::ObjectPtr& sender);
  void openTutorialFile(const rt::ObjectPtr& sender);
  // Runs the menu action of that selector; answers whether there was one.
  virtual bool performMenuAction(std::string_view action, const rt::ObjectPtr& sender);
  // The nib's controls send their actions here by selector name.
  virtual bool performAction(std::string_view action, const rt::ObjectPtr& sender);
  // Whether `performAction` has a row for that selector (what menus validate).
  virtual bool answersAction(std::string_view action) const;
  static PanelActionRows<TPPanelController> actionRows();
  static PanelActionRows<TPPanelController> menuActionRows();

  // ---- state ----
  const TPPanelOutlets& outlets() const { return outlets_; }
  TPPanelOutlets& mutableOutlets() { return outlets_; }
  const std::shared_ptr<appkit::NSView>& view() const { return outlets_.view; }
  bool isViewVisible() const;
  std::shared_ptr<sketch::MSDocument> relatedDocument() const { return relatedDocument_.lock(); }
  void setRelatedDocument(const std::shared_ptr<sketch::MSDocument>& document) { relatedDocument_ = document; }
  const std::shared_ptr<TPDocumentObserver>& docObserver() const { return docObserver_; }
  const std::shared_ptr<TPDocumentObserver>& documentObserver() const { return docObserver_; }
  bool isMinimized() const { return isMinimized_; }
  bool showOutsideInspector() const { return showOutsideInspector_; }
  bool showOnLocationChange() const { return showOnLocationChange_; }
  void setShowOnLocationChange(bool show) { showOnLocationChange_ = show; }
  bool needsBringToFront() const { return needsBringToFront_; }
  bool didFixExportableFrame() const { return didFixExportableFrame_; }
  double panelOriginalHeight() const { return panelOriginalHeight_; }
  std::shared_ptr<appkit::NSView> inspectorView() const { return inspectorView_; }
  std::shared_ptr<appkit::NSView> exportStackView() const { return exportStackView_.lock(); }
  std::shared_ptr<appkit::NSView> propertiesContentView() const { return propertiesContentView_.lock(); }

  TPPanelController() = default;
  ~TPPanelController() override;

  // The panel's sheets (the editor's too) hang from its view, through this
  // controller.
  std::shared_ptr<appkit::NSViewController> sheetPresenter();
  void presentSheet(const rt::ObjectPtr& scene);

 protected:
  std::shared_ptr<TPPanelController> self();
  std::shared_ptr<appkit::NSWindow> viewWindow() const;
  // Follows a notification (any object) until the panel ends or retires.
  void observe(const char* name, std::function<void(TPPanelController&, const ns::Notification&)> handler);
  friend void installPanelSheetHost();

 private:
  bool documentIsCurrent() const;
  void observeNotifications();
  void stopObserving();
  void resizeToFitAnimated();
  void clearSections(bool secondStackCall);

  // panel_export_flows.cpp
  void startUpload(const std::shared_ptr<TDAppDocument>& doc, bool downloadCode, bool email, bool isHandoff,
                   const std::optional<std::string>& exportedPageId, const std::optional<std::string>& projectId);
  void findOrCreateProject(const std::shared_ptr<TDAppDocument>& doc, ProjectIdCompletion then);
  // The sheet cancelled, the buttons back and "Canceled preview" shown.
  void cancelUpload(bool hideBar);

  TPPanelOutlets outlets_;
  std::shared_ptr<TDExportCodeController> exportController_;
  std::weak_ptr<sketch::MSDocument> relatedDocument_;
  std::shared_ptr<TPDocumentObserver> docObserver_;
  std::shared_ptr<appkit::NSViewController> sheetPresenter_;
  std::shared_ptr<appkit::NSView> inspectorView_;
  std::weak_ptr<appkit::NSView> exportStackView_;
  std::weak_ptr<appkit::NSView> propertiesContentView_;
  std::vector<ns::NotificationCenter::Token> observers_;
  std::shared_ptr<TPPropertiesViewsManager> propertiesManager_;
  std::uint64_t inspectorObservation_ = 0;
  double panelOriginalHeight_ = 0;
  bool isMinimized_ = false;
  bool showOutsideInspector_ = false;
  bool showOnLocationChange_ = false;
  bool needsBringToFront_ = false;
  bool isUpdatingPropertiesFrame_ = false;
  bool didFixExportableFrame_ = false;
  bool retired_ = false;
};

// The root view of the panel's nib: the target of the panel's controls,
// passing their actions to its controller (held weakly).
class TPPanelView : public appkit::NSView {
  RT_CLASS(TPPanelView)
 public:
  using NSView::NSView;
  void setController(const std::shared_ptr<TPPanelController>& controller) { controller_ = controller; }
  std::shared_ptr<TPPanelController> controller() const { return controller_.lock(); }

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;
  bool respondsToAction(std::string_view action) const override;

 private:
  std::weak_ptr<TPPanelController> controller_;
};

}  // namespace zelto

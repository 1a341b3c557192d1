#pragma once
// The interactions editor of one document window: laid over the window's
// content for one group, artboard or symbol, it edits that layer as a
// component (mode 1, named states) or a keyframe animation (mode 0) in an
// editing context, enters and leaves nested components, writes every
// change back onto the layer and gives the window back on Done.
//
// The window owns its one controller; the controller is its own delegate,
// so the host side (opening, saving, dismissing, sharper images, the
// application id) runs on it too.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/view_controller.h"
#include "platform/foundation/notification_center.h"
#include "plugin/interactions/interactions_actions.h"
#include "plugin/interactions/interactions_toolbar.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/timeline/script_animation_vc.h"

namespace appkit {
class NSScrollView;
class NSStackView;
class NSWindow;
}  // namespace appkit
namespace sketch {
class MSLayer;
}

namespace zelto {

class TPInteractionsController;
class TPInteractionsKeyboardListener;
class TPInteractionsMenuManager;
class TPInteractionsProperties;
class TPStatesListViewController;

// Posted by the editor menu's Close item, the context as object.
inline constexpr const char* kTimelineCloseRequested = "kTimelineCloseRequested";

class TPInteractionsControllerDelegate : public TDWindowContextDelegate {
 public:
  virtual void interactionsControllerShouldDismiss(TPInteractionsController& controller) = 0;
  virtual void interactionsControllerShouldSave(TPInteractionsController& controller) = 0;
  virtual void interactionsControllerWillExportCode(TPInteractionsController& controller) = 0;
  virtual std::shared_ptr<sketch::MSLayer> interactionsController(TPInteractionsController& controller,
                                                                  const std::string& path) = 0;
};

class TPInteractionsController : public appkit::NSViewController,
                                 public TPInteractionsControllerDelegate,
                                 public TDWindowContextSubscriber,
                                 public TPInteractionsCanvasControllerDelegate,
                                 public TPInteractionsActionsDelegate,
                                 public TPScriptAnimationVCDelegate,
                                 public TPInteractionsToolbarDelegate {
  RT_CLASS(TPInteractionsController)
 public:
  static constexpr const char* kStoryboard = "Interactions";
  static constexpr const char* kPackageModelFile = "app.zeltoSketchExport";
  static constexpr const char* kLoaderTitle = "Loading your design to Zelto editor";
  // Seconds between covering the window and starting the export.
  static constexpr double kExportDelay = 0.3;

  // Class load: the storyboard scene and the panel's way in.
  static void load();

  // ---- host side ----
  // The current document window's controller, made on first use; none
  // without a window (or when making it failed: the user is told).
  static std::shared_ptr<TPInteractionsController> controllerForCurrentWindow();
  // The controller a window carries, if any.
  static std::shared_ptr<TPInteractionsController> controllerOfWindow(const std::shared_ptr<appkit::NSWindow>& window);
  // Returns at once; the export and the load finish on later turns.
  void loadModelOfGroup(const std::shared_ptr<sketch::MSLayer>& group, long mode, bool show);
  // Presents the log-in sheet (the editor menu's "Login to Zelto").
  void showLogin();
  std::shared_ptr<appkit::NSView> targetSuperview() const;
  TDModelViewPtr componentModelForPath(const std::string& folder);
  static std::string assetsPathForPath(const std::string& folder);
  void fillAndStoreVarNamesForModel(const TDModelViewPtr& model, const std::shared_ptr<sketch::MSLayer>& layer);
  void storeVarNamesRecursive(const TDModelViewPtr& model, const std::shared_ptr<sketch::MSLayer>& layer);

  void interactionsControllerShouldDismiss(TPInteractionsController& controller) override;
  void interactionsControllerShouldSave(TPInteractionsController& controller) override;
  void interactionsControllerWillExportCode(TPInteractionsController& controller) override;
  std::shared_ptr<sketch::MSLayer> interactionsController(TPInteractionsController& controller,
                                                          const std::string& path) override;
  bool windowContextRequiresImageSize(TDWindowContext& context, gfx::Size size, const std::string& path,
                                      const std::string& existingImage) override;
  std::string windowContextAppUniqueID(TDWindowContext& context) override;

  // ---- the editor ----
  bool isExportingCode = false;
  bool isExportingGIF = false;
  bool isPresented = false;
  std::weak_ptr<TPInteractionsControllerDelegate> delegate;
  std::shared_ptr<TDWindowContext> context;
  std::shared_ptr<TPStatesListViewController> statesListController;
  std::weak_ptr<appkit::NSView> rightBar;
  std::weak_ptr<appkit::NSView> leftBar;
  std::weak_ptr<appkit::NSStackView> rightBarStackView;
  std::shared_ptr<TPInteractionsToolbar> toolbar;
  std::weak_ptr<appkit::NSView> timelineContainer;
  std::weak_ptr<appkit::NSScrollView> canvas;
  std::vector<std::shared_ptr<TDWindowContext>> contextStack;  // outermost first
  std::shared_ptr<TPInteractionsCanvasController> canvasController;
  std::shared_ptr<TPScriptAnimationVC> animationVC;
  std::shared_ptr<TPInteractionsProperties> propertiesBar;
  std::shared_ptr<TPInteractionsKeyboardListener> keyboardListener;
  std::shared_ptr<TPInteractionsMenuManager> menuManager;
  std::shared_ptr<appkit::NSToolbar> oldToolbar;  // the host's, while the editor shows its own

  TPInteractionsController();
  ~TPInteractionsController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;
  void viewWillDisappear() override;

  void loadModel(const TDModelViewPtr& model, const std::string& assetsPath, int mode,
                 const std::shared_ptr<sketch::MSLayer>& contextObject);
  // `returning`: back from a nested component, whose outer history stays.
  void loadContext(const std::shared_ptr<TDWindowContext>& context, bool returning = false);
  void pushContextForNested(const TDModelViewPtr& model, const std::string& path);
  void popContext();
  void addKeyframeIfRequired(const TDModelViewPtr& model);
  void migrateToComponents();
  void donePressed(const rt::ObjectPtr& sender);
  void close() { donePressed(nullptr); }
  void prepareForReuse();

  // ---- the toolbar (interactions_controller_toolbar.cpp) ----
  // Puts a new toolbar of the opening mode's variant on the window; nothing without a context window.
  void setupToolbar();
  // Gives the host's toolbar back; a window that had none is left without one.
  void restoreToolbar();
  // The help tip, 5 s from now while the editor is still shown.
  void showHelpOnFirstUse();
  std::string toolbarBackTitle(TPInteractionsToolbar& toolbar) override;
  void toolbarBackPressed(TPInteractionsToolbar& toolbar) override;
  void toolbarFeedbackPressed(TPInteractionsToolbar& toolbar) override;
  void toolbarSettingsPressed(TPInteractionsToolbar& toolbar) override;
  void toolbarExportGifPressed(TPInteractionsToolbar& toolbar) override;
  void toolbarExportVideoPressed(TPInteractionsToolbar& toolbar) override;
  void toolbarExportCodePressed(TPInteractionsToolbar& toolbar) override;
  void toolbarRecordPressed(TPInteractionsToolbar& toolbar) override;
  void toolbarShareGifLinkPressed(TPInteractionsToolbar& toolbar) override;

  void canvasControllerShouldSave(TPInteractionsCanvasController& canvasController) override;
  // The canvas asks to open a nested component.
  void canvasControllerDidSelectToEditComponent(TPInteractionsCanvasController& canvasController,
                                                const TDModelViewPtr& model, const std::string& path) override;

  // The add-transition item follows the selection: a view or a state view.
  void windowContextSelectedViewsUpdated(TDWindowContext& context) override;
  void windowContextActiveAnimationUpdated(TDWindowContext& context) override;
  void windowContextSelectedStateViewsUpdated(TDWindowContext& context) override;

  // ---- the timeline panel ----
  void showAnimationVCForScriptAnimation(const TDModelActionScriptAnimationPtr& animation);
  void dismissAnimationVCAnimated(bool animated, std::function<void()> completion);
  void animationScriptVCDidSelectView(TPScriptAnimationVC& panel, const std::shared_ptr<appkit::NSView>& view,
                                      bool showActionsBar) override;
  void animationScriptVCDidSelectAnimations(TPScriptAnimationVC& panel,
                                            const std::shared_ptr<const TDModelAnimationSet>& animations,
                                            bool showActionsBar) override;
  void animationScriptVCDidSelectDone(TPScriptAnimationVC& panel) override;
  void animationScriptVCTimeUpdated(TPScriptAnimationVC& panel) override;
  void animationScriptVCPressedCode(TPScriptAnimationVC& panel) override;
  void animationScriptVCPressedGif(TPScriptAnimationVC& panel) override;
  TDUIViewPtr animationScriptVCPreviewView(TPScriptAnimationVC& panel, bool fullScreen) override;
  void animationScriptVCPreviewFinished(TPScriptAnimationVC& panel) override;

  // ---- exports the editor starts itself (interactions_controller_timeline.cpp) ----
  // A GIF of the component, offered to save; one at a time.
  void gifPressed(const rt::ObjectPtr& sender);
  void codePressed(const rt::ObjectPtr& sender);
  // A GIF of the component, uploaded; its share link in a link sheet.
  void exportCode();
  // The component uploaded with code generation; its hand-off page in the browser.
  void exportHandoff();

  // ---- the action hub's requests ----
  TDUIViewPtr actionsViewForRunningComponent(TPInteractionsActions& hub) override;
  void actionsDidFinishRunningComponent(TPInteractionsActions& hub) override;
  void actionsEventSpaceKeyUp(TPInteractionsActions& hub) override;
  void actionsEventSpaceKeyDown(TPInteractionsActions& hub) override;
  void actionsEventLeftMouseDown(TPInteractionsActions& hub, appkit::NSEvent& event) override;
  void actionsEventLeftMouseUp(TPInteractionsActions& hub) override;
  // Zooming would move the component out of the captured rectangle.
  void actionsDidStartScreenRecording(TPInteractionsActions& hub) override;

 private:
  // Opening, after the covering: the export and what follows it.
  void startExport(const std::shared_ptr<appkit::NSWindow>& keyWindow, const std::shared_ptr<sketch::MSLayer>& layer,
                   const std::shared_ptr<appkit::NSView>& contentView, long mode);
  void exportCompleted(const std::string& folder, const std::shared_ptr<appkit::NSWindow>& keyWindow,
                       const std::shared_ptr<sketch::MSLayer>& layer, const std::shared_ptr<appkit::NSView>& contentView,
                       long mode);
  // Alerts 478–481.
  static void showOpeningFailure(int code, const std::string& description);
  std::shared_ptr<sketch::MSLayer> contextLayer() const;
  void observeWindow(const std::shared_ptr<appkit::NSWindow>& window);
  void updateAddTransitionItem(const TDWindowContext& changed);
  void stopObserving();

  std::vector<ns::NotificationCenter::Token> observers_;
  std::weak_ptr<appkit::NSWindow> observedWindow_;
};

// Registers the editor's scene; the plug-in's load does it, and each use again.
void registerInteractionsControllerScene();

}  // namespace zelto

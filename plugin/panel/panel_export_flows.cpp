// The footer's export flows: the page's cloud project found, chosen or
// made, the export run, and the package handed to a fresh upload sheet.
#include "platform/foundation/user_defaults.h"
#include "platform/sketch/document.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/new_project_controller.h"
#include "plugin/cloud/page_project.h"
#include "plugin/cloud/projects.h"
#include "plugin/cloud/select_project_controller.h"
#include "plugin/cloud/user.h"
#include "plugin/export/export_code_controller.h"
#include "plugin/export/tp_export.h"
#include "plugin/fonts/font_manager.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/model/app.h"
#include "plugin/model/app_document.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/panel_sheets.h"
#include "plugin/ui/alert.h"

namespace zelto {
namespace {

// Key in the standard user defaults. While it is unset and the chooser's project cache is empty,
// preview skips the chooser and exports with no project, so exportFromZeltoDoc finds or creates
// one.
constexpr const char* kCreatedProjectOnceKey = "com.zeltoapp.createdProjectOnce";
constexpr const char* kNoConnection = "Please check you internet connection";
constexpr const char* kCanceledPreview = "Canceled preview";
// How long, in seconds, cancelUpload keeps the "Canceled preview" popup on screen.
constexpr double kCanceledPreviewSeconds = 3;

// Called by every preview export before it starts, whether or not a project id is known. Once it
// has run, later previews with an empty project cache show the chooser instead of taking the
// first-time shortcut.
void rememberProjectCreated() { ns::UserDefaults::standard().setObject(kCreatedProjectOnceKey, rt::Value(true)); }

// The range is inclusive: 404 and 499 count, 500 and 399 do not. fetchPageProjectIdCompletion
// treats a client error as a stale project id on the page, and any other error as a connection
// problem.
bool isClientError(const ns::Error& error) { return error.code >= 400 && error.code <= 499; }

// The chooser is dismissed by whoever it answers; its completion runs from
// inside it, so it is reached through a slot filled once it is shown.
using ChooserSlot = std::shared_ptr<std::weak_ptr<TPSelectProjectController>>;

// An empty or expired slot does nothing. Otherwise the chooser is dismissed before the caller's
// next step runs, so the chooser is gone before the export starts.
void dismissChooser(const ChooserSlot& slot) {
  if (auto chooser = slot->lock()) chooser->dismissController(nullptr);
}

}  // namespace

// ---- actions ----

void TPPanelController::previewInBrowser(const rt::ObjectPtr&) {
  // The sender is ignored. The analytics event is logged before the shared preview flow starts.
  tpProtect("-[TPPanelController previewInBrowser:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Export.Draft.Preview-in-browser");
    previewInBrowserInternal();
  });
}

// Both footer export actions run the same code-export flow and ignore their sender.
void TPPanelController::downloadWebCode(const rt::ObjectPtr&) { exportCode(); }

void TPPanelController::exportHTMLPressed(const rt::ObjectPtr&) { exportCode(); }

// The sender is dropped and the parameterless overload runs the hand-off flow.
void TPPanelController::shareHandoff(const rt::ObjectPtr&) { shareHandoff(); }

// ---- project look-up ----

void TPPanelController::fetchPageProjectIdCompletion(ProjectIdCompletion completion, const std::string& fatalAlert) {
  // Resolves the current page's stored project id and hands it to completion. Completion gets
  // nullopt when there is no usable id, and is never called when the check fails for a non-client
  // reason.
  tpProtect("-[TPPanelController fetchPageProjectIdCompletion:fatalAlert:]", [&] {
    auto page = TPHostAccess::currentPage();
    auto projectId = tp_pageProjectId(page);
    // A page with no id, or an id that isValidProjectId accepts, answers at once with no network
    // call. Only other ids are checked with the server.
    if (!projectId || TPSelectProjectController::isValidProjectId(projectId)) {
      completion(projectId);
      return;
    }
    // The buttons stay off while the server is asked. The callback turns them back on first,
    // whatever the outcome.
    enablePreviewAndSync(false);
    // The callback holds the panel weakly. If the panel is gone when the answer arrives, neither
    // the buttons nor completion are touched.
    std::weak_ptr<TPPanelController> weak = self();
    getObject(*TPAPIClient::sharedClient(), *projectId, "projects",
              [weak, page, projectId, completion, fatalAlert](const rt::Value& project,
                                                              const std::optional<ns::Error>& error) {
                auto panel = weak.lock();
                if (!panel) return;
                tpProtect("-[TPPanelController fetchPageProjectIdCompletion:fatalAlert:]_block", [&] {
                  panel->enablePreviewAndSync(true);
                  // On a 4xx the id is erased from the page and completion gets nullopt, so
                  // callers fall back to choosing or creating a project. Other errors show the
                  // caller's fatalAlert title with a connection message and end the flow.
                  if (error && isClientError(*error)) {
                    setTp_pageProjectId(page, std::nullopt);
                    completion(std::nullopt);
                  } else if (error) {
                    TPAlert::showErrorInVC(panel->sheetPresenter(), std::string(kNoConnection), fatalAlert);
                  } else {
                    // The fetched project is cached so later checks and nameOfProjectWithId know
                    // it. The original id is then passed on unchanged.
                    TPSelectProjectController::cacheProject(project);
                    completion(projectId);
                  }
                });
              });
  });
}

// ---- preview ----

void TPPanelController::previewInBrowserInternal() {
  tpProtect("-[TPPanelController previewInBrowserInternal]", [&] {
    // An empty completion is passed, so the user-info refresh runs alongside the export and
    // nothing here waits for it.
    TDUser::sharedInstance()->fetchUserInfoWithCompletion(TDUser::Completion());
    std::weak_ptr<TPPanelController> weak = self();
    // Given a project id, which may be empty, this turns the buttons off, runs the preview export,
    // then turns them back on and hands the document to the publish path. The export's error
    // argument is ignored; a null document stops in exportFromZeltoDoc.
    auto exportFor = [weak](const std::optional<std::string>& projectId) {
      auto panel = weak.lock();
      if (!panel) return;
      rememberProjectCreated();
      panel->enablePreviewAndSync(false);
      TPExport::createPreviewWithCompletion(
          [weak, projectId](const std::shared_ptr<TDAppDocument>& doc, const std::optional<ns::Error>&) {
            if (auto p = weak.lock()) {
              p->enablePreviewAndSync(true);
              p->exportCompletedForPublishWithDoc(doc, projectId);
            }
          });
    };
    fetchPageProjectIdCompletion(
        [weak, exportFor](const std::optional<std::string>& projectId) {
          auto panel = weak.lock();
          if (!panel) return;
          // A user who never made a project gets one made for them after
          // the export, rather than an empty chooser.
          const bool firstTime = TPSelectProjectController::cachedProjectsEmpty() &&
                                 !ns::UserDefaults::standard().boolForKey(kCreatedProjectOnceKey);
          // A known id, or a first-time user, exports straight away. An empty id is later resolved
          // by findOrCreateProject.
          if (projectId || firstTime) {
            exportFor(projectId);
            return;
          }
          // The buttons are given back while the chooser waits, because the user may cancel it and
          // never reach exportFor.
          panel->enablePreviewAndSync(true);
          // The slot is filled with the chooser once showWithActionName returns. This lets the
          // chooser's completion dismiss it before exporting to the chosen id.
          auto slot = std::make_shared<std::weak_ptr<TPSelectProjectController>>();
          *slot = TPSelectProjectController::showWithActionName(
              "Preview", "Select Project for Prototype", panel->sheetPresenter(),
              [slot, exportFor](std::int32_t, const std::string& chosen) {
                dismissChooser(slot);
                exportFor(chosen);
              });
        },
        "Preview Failed");
  });
}

// ---- code ----

void TPPanelController::exportCode() {
  tpProtect("-[TPPanelController exportCode]", [&] {
    // Unlike preview, code export never takes the first-time shortcut. Without a stored id it
    // always shows the chooser.
    TPLogging::shared()->logMixpanelEvent("Export.Code.Pressed");
    std::weak_ptr<TPPanelController> weak = self();
    fetchPageProjectIdCompletion(
        [weak](const std::optional<std::string>& projectId) {
          auto panel = weak.lock();
          if (!panel) return;
          // A resolved id exports at once. Nullopt, whether the page had no id or a 4xx cleared
          // it, sends the user to the chooser.
          if (projectId)
            panel->exportCodeForProjectId(projectId);
          else
            panel->selectProjectToExport(false);
        },
        "Export Code Failed");
  });
}

// Shows the project chooser for code export. Its completion dismisses the chooser, then exports
// for the chosen id if the panel still exists.
void TPPanelController::selectProjectToExport(bool) {
  tpProtect("-[TPPanelController selectProjectToExport:]", [&] {
    std::weak_ptr<TPPanelController> weak = self();
    auto slot = std::make_shared<std::weak_ptr<TPSelectProjectController>>();
    *slot = TPSelectProjectController::showWithActionName("Export Code", "Select Project for Code Export",
                                                          sheetPresenter(),
                                                          [weak, slot](std::int32_t, const std::string& chosen) {
                                                            dismissChooser(slot);
                                                            if (auto panel = weak.lock())
                                                              panel->exportCodeForProjectId(chosen);
                                                          });
  });
}

// Runs the HTML export and sends its document down the download path. With no id it returns before
// touching the buttons.
void TPPanelController::exportCodeForProjectId(const std::optional<std::string>& projectId) {
  tpProtect("-[TPPanelController exportCodeForProjectId:]", [&] {
    if (!projectId) return;
    // The buttons stay off for the whole export and come back in the completion just before the
    // download hand-off.
    enablePreviewAndSync(false);
    std::weak_ptr<TPPanelController> weak = self();
    TPExport::exportHTMLForEmail(
        false, [weak, projectId](const std::shared_ptr<TDAppDocument>& doc, const std::optional<ns::Error>&) {
          if (auto panel = weak.lock()) {
            panel->enablePreviewAndSync(true);
            panel->exportCompletedForDownloadWithDoc(doc, projectId);
          }
        });
  });
}

// ---- hand-off ----

void TPPanelController::shareHandoff() {
  // Hand-off always asks through the chooser and never reads the page's stored project id, unlike
  // preview and code export.
  tpProtect("-[TPPanelController shareHandoff]", [&] {
    TPLogging::shared()->logMixpanelEvent("Export.Specs.Pressed");
    std::weak_ptr<TPPanelController> weak = self();
    auto slot = std::make_shared<std::weak_ptr<TPSelectProjectController>>();
    *slot = TPSelectProjectController::showWithActionName(
        "Sync", "Select Project to Sync", sheetPresenter(), [weak, slot](std::int32_t, const std::string& chosen) {
          dismissChooser(slot);
          auto panel = weak.lock();
          if (!panel) return;
          panel->enablePreviewAndSync(false);
          // The chosen id is wrapped so exportCompletedForHandoffWithDoc receives it as a known
          // project. exportFromZeltoDoc then skips findOrCreateProject.
          std::optional<std::string> projectId = chosen;
          TPExport::exportSpecsWithCompletion(
              [weak, projectId](const std::shared_ptr<TDAppDocument>& doc, const std::optional<ns::Error>&) {
                if (auto p = weak.lock()) {
                  p->enablePreviewAndSync(true);
                  p->exportCompletedForHandoffWithDoc(doc, projectId);
                }
              });
        });
  });
}

// ---- after the export ----

void TPPanelController::exportCompletedForPublishWithDoc(const std::shared_ptr<TDAppDocument>& doc,
                                                         const std::optional<std::string>& projectId) {
  // The four completion paths differ only in the flags passed on: publish sets none, hand-off sets
  // isHandoff, download sets downloadCode, and email sets downloadCode and email.
  exportFromZeltoDoc(doc, false, false, projectId, false);
}

void TPPanelController::exportCompletedForHandoffWithDoc(const std::shared_ptr<TDAppDocument>& doc,
                                                         const std::optional<std::string>& projectId) {
  exportFromZeltoDoc(doc, false, false, projectId, true);
}

void TPPanelController::exportCompletedForDownloadWithDoc(const std::shared_ptr<TDAppDocument>& doc,
                                                          const std::optional<std::string>& projectId) {
  exportFromZeltoDoc(doc, true, false, projectId, false);
}

void TPPanelController::exportCompletedForEmailWithDoc(const std::shared_ptr<TDAppDocument>& doc,
                                                       const std::optional<std::string>& projectId) {
  exportFromZeltoDoc(doc, true, true, projectId, false);
}

// Runs in order: collect fonts, show the window's progress bar, turn the buttons off, resolve a
// project id (given, or found or created), then open the upload sheet through startUpload.
void TPPanelController::exportFromZeltoDoc(const std::shared_ptr<TDAppDocument>& doc, bool downloadCode, bool email,
                                           const std::optional<std::string>& projectId, bool isHandoff) {
  tpProtect("-[TPPanelController exportFromZeltoDoc:downloadCode:email:projectId:isHandoff:]", [&] {
    // The run's handler has already given the buttons back.
    if (!doc) return;
    // A font that cannot be collected must not cost the user the upload.
    tpProtect("+[TPFontManager collectFontsForApp:assetLibPath:]", [&] {
      // The asset library path falls back to an empty string when the document has none.
      TPFontManager::collectFontsForApp(*doc->appModel, doc->pathToAssetsLibrary().value_or(""));
    });
    if (auto bar = TPExportProgressBar::barForWindow(viewWindow())) {
      // The panel becomes the bar's delegate, so the bar's cancel button reaches
      // progressBarUserDidPressCancel.
      bar->setDelegate(std::dynamic_pointer_cast<TPExportProgressBarDelegate>(self()));
      bar->show();
    }
    // The page id is captured now because resolving the project is asynchronous. startUpload
    // compares it with whatever page is current when the id arrives.
    const std::optional<std::string> exportedPageId = doc->appModel->sketchPageID;
    // The buttons come back in startUpload, or in cancelUpload if the new-project sheet is
    // cancelled.
    enablePreviewAndSync(false);
    std::weak_ptr<TPPanelController> weak = self();
    auto then = [weak, doc, downloadCode, email, isHandoff, exportedPageId](const std::optional<std::string>& found) {
      if (auto panel = weak.lock()) panel->startUpload(doc, downloadCode, email, isHandoff, exportedPageId, found);
    };
    // A known id goes straight on without a server call. Otherwise the page's legacy project is
    // looked up, or a new project is made.
    if (projectId)
      then(projectId);
    else
      findOrCreateProject(doc, then);
  });
}

// Tries three sources in turn: the project linked to the page's legacy id, then a newly created
// project, then the new-project sheet. The first id found goes to then.
void TPPanelController::findOrCreateProject(const std::shared_ptr<TDAppDocument>& doc, ProjectIdCompletion then) {
  auto client = TPAPIClient::sharedClient();
  rt::Value pageId = TPHostAccess::valueForKey(kLegacyPageIdKey, TPHostAccess::currentPage());
  std::string name = doc->appModel->name;
  // Name fallback: an empty app name takes the current document's display name, and if that is
  // empty too the project is called "My Project".
  if (name.empty())
    if (auto document = TPHostAccess::currentDocument()) name = document->displayName();
  if (name.empty()) name = "My Project";
  std::weak_ptr<TPPanelController> weak = self();
  legacyProjectForPageId(
      *client, stringOrNone(pageId),
      [weak, client, name, then](const rt::Value& legacy, const std::optional<ns::Error>& legacyError) {
        // An error, or an answer whose "id" yields no text, moves on to creating a project rather
        // than failing.
        if (auto id = legacyError ? std::nullopt : objectIdText(legacy["id"])) {
          then(id);
          return;
        }
        createProjectWithName(
            *client, name, std::nullopt,
            [weak, then](const rt::Value& created, const std::optional<ns::Error>& createError) {
              // If creation fails, the user gets the new-project sheet. Cancelling it calls
              // cancelUpload(true), which hides the bar. A chosen project without an id text never
              // calls then.
              if (auto id = createError ? std::nullopt : objectIdText(created["id"])) {
                then(id);
                return;
              }
              auto panel = weak.lock();
              if (!panel) return;
              TPNewProjectController::showInVC(
                  panel->sheetPresenter(),
                  [weak] {
                    if (auto p = weak.lock()) p->cancelUpload(true);
                  },
                  [then](const rt::Value& project) {
                    if (auto id = objectIdText(project["id"])) then(id);
                  });
            });
      });
}

void TPPanelController::startUpload(const std::shared_ptr<TDAppDocument>& doc, bool downloadCode, bool email,
                                    bool isHandoff, const std::optional<std::string>& exportedPageId,
                                    const std::optional<std::string>& projectId) {
  tpProtect("-[TPPanelController exportFromZeltoDoc:downloadCode:email:projectId:isHandoff:]_block", [&] {
    // The buttons come back first. From here the sheet drives them through the
    // setEnableUploadButtons callback.
    enablePreviewAndSync(true);
    auto page = TPHostAccess::currentPage();
    // The resolved id is only stored when a project, a current page and the exported page's id all
    // exist.
    if (projectId && page && exportedPageId) {
      // The user may have switched pages while the project was resolved:
      // the id belongs to the exported page only.
      rt::Value pageExportId = TPHostAccess::valueForKey(kLegacyPageIdKey, page);
      // The current page matches if either its object id or its legacy page id string equals the
      // exported page's id. If the user has moved to another page, that page keeps its own
      // project.
      if (*exportedPageId == page->objectID() || (pageExportId.isString() && pageExportId.string() == *exportedPageId))
        setTp_pageProjectId(page, projectId);
    }
    // The sheet comes from the panel's scene first, with direct instantiation as a fallback. If
    // both fail, nothing is uploaded.
    auto sheet = std::dynamic_pointer_cast<TDExportCodeController>(instantiatePanelScene(kExportCodeControllerIdentifier));
    if (!sheet) sheet = instantiateExportCodeController();
    if (!sheet) return;
    // Kept so cancelUpload can cancel the sheet's work later.
    exportController_ = sheet;
    std::weak_ptr<TPPanelController> weak = self();
    sheet->setPresentingPanelController(self());
    sheet->setDocument(doc);
    sheet->setPlatform(TPExport::sharedInstance()->platform);
    sheet->setIsHandoff(isHandoff);
    sheet->setProjectId(projectId);
    sheet->setProjectName(TPSelectProjectController::nameOfProjectWithId(projectId));
    sheet->setDownloadCodeAction(downloadCode);
    sheet->setEmailCode(email);
    sheet->setEnableUploadButtons([weak](bool flag) {
      if (auto panel = weak.lock()) panel->enablePreviewAndSync(flag);
    });
    // Called last, after every setting above is in place on the sheet.
    sheet->generateLink();
  });
}

// ---- cancelling ----

void TPPanelController::cancelUpload(bool hideBar) {
  // Cancels the sheet if one exists. The buttons are then given back and the popup is shown even
  // when there was no sheet to cancel.
  if (exportController_) exportController_->cancel();
  enablePreviewAndSync(true);
  if (hideBar)
    if (auto bar = TPExportProgressBar::barForWindow(viewWindow())) bar->hide();
  showPopupWithText(kCanceledPreview, kCanceledPreviewSeconds);
}

// hideBar is false because the bar hides itself after a cancel press.
void TPPanelController::progressBarUserDidPressCancel(TPExportProgressBar&, const rt::ObjectPtr&) {
  // The bar has hidden itself already.
  tpProtect("-[TPPanelController progressBar:userDidPressCancel:]", [&] { cancelUpload(false); });
}

}  // namespace zelto

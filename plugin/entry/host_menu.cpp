/*
 * Implements the plug-in's top-menu commands and the export item added to another plug-in's
 * submenu, and registers the commands as class methods of TPSketch's runtime class when the bundle
 * loads. Each command wraps its body in tpProtect, logs an analytics event where it has one, then
 * hands the work to a panel, a notification, a subsystem or an export flow. The export flow
 * collects the selected artboard IDs, makes a private temporary folder, asks prepareCopy for a
 * copy of the document there, then selects those artboards in the copy, runs the other plug-in's
 * command on it, closes it and schedules deletion of the copy and folder. prepareCopy first
 * consults a replaceable preparer kept in a process-wide slot, so tests can swap the preparation.
 */
#include "plugin/entry/host_menu.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/view_controller.h"
#include "platform/appkit/window.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/process_info.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/uuid.h"
#include "platform/foundation/workspace.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/installed_plugins.h"
#include "plugin/cloud/plugin_updater.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/export/prepare_third_party.h"
#include "plugin/export/tp_export.h"
#include "plugin/export/zelto_api.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/link_overlay_entry.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/same_page_artboards.h"
#include "plugin/layout/symbol_detach.h"
#include "plugin/layout/view_type.h"
#include "plugin/panel/breakpoints_bar.h"
#include "plugin/panel/create_screen_sizes_doc.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/shortcuts.h"
#include "plugin/ui/menu_utils.h"
#include "plugin/website/app_field_controller.h"
#include "plugin/website/starlane_scenes.h"

namespace zelto {
namespace {

// Heap-allocated and never deleted here, so the slot outlives static destruction; an empty
// function means the built-in preparation is used.
ThirdPartyPreparer& preparerSlot() {
  static auto* preparer = new ThirdPartyPreparer;
  return *preparer;
}

void prepareCopy(const std::shared_ptr<sketch::MSDocument>& document, const std::string& outputPath,
                 const rt::Value& artboardIDs,
                 std::function<void(const std::shared_ptr<sketch::MSDocument>&, const std::optional<ns::Error>&)>
                     completion,
                 bool keepOpen = false) {
  // A set preparer takes precedence over both built-in paths and never sees the keepOpen flag.
  if (preparerSlot()) return preparerSlot()(document, outputPath, artboardIDs, std::move(completion));
  // Without keepOpen the ZeltoAPI preparation gets the artboard value unchanged;
  // prepareForExportIfNeeded takes this path with a null value.
  if (!keepOpen) return ZeltoAPI::prepareForExportWithInputDocument(document, outputPath, artboardIDs, completion);
  // The other plug-in's exporter works on the copy: it becomes the file at
  // the path and stays open.
  std::vector<std::string> ids;
  // Only string entries are kept; a non-array value such as null yields an empty ID list.
  for (const auto& id : artboardIDs.isArray() ? artboardIDs.array() : rt::Value::Array{})
    if (id.isString()) ids.push_back(id.string());
  TPPrepareForThirdPartyExport::prepareForExportWithInputDocument(document, outputPath, ids, false, true,
                                                                  std::move(completion));
}

// A new folder only this process can reach, under the temporary directory:
// a fixed name there could be made in advance by another user, pointing
// the copy of the user's document wherever they like.
std::string makePrivateExportFolder() {
  // The folder name is appended directly, so the temporary directory path is expected to end in a
  // separator; mkdtemp requires the trailing six X characters.
  std::string pattern = ns::ProcessInfo::temporaryDirectory() + "com.zeltoapp.export-XXXXXX";
  // mkdtemp rewrites the template in place, so it needs a writable, NUL-terminated buffer rather
  // than the string's own storage.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp creates the directory with owner-only permissions and fails if the name exists;
  // failure becomes an rt::Exception carrying errno's text, which the calling command's tpProtect
  // logs.
  if (!mkdtemp(buffer.data()))
    throw rt::Exception("ZeltoExportFolder", "Cannot create a private export folder: " + std::string(std::strerror(errno)));
  // The buffer now holds the path with the X characters replaced.
  return buffer.data();
}

// "Zelto-" and three characters of a new unique string, then the document
// file's name, e.g. Zelto-1a2-Landing.sketch.
std::string preparedCopyName(const std::shared_ptr<sketch::MSDocument>& document) {
  // Only the last path component is kept; an empty file name falls back to Untitled.sketch.
  std::string file = std::filesystem::path(document->path()).filename().string();
  if (file.empty()) file = "Untitled.sketch";
  // The unique string is lowercased before the first three characters are taken.
  return "Zelto-" + asciiLowercase(ns::uuidString()).substr(0, 3) + "-" + file;
}

// Modal: blocks until OK is pressed, and the export command then ends without having made a
// folder.
void showNoArtboardAlert() {
  auto alert = std::make_shared<appkit::NSAlert>();
  alert->setMessageText("No artboard selected");
  alert->setInformativeText(
      "Please select the artboards you want to export to Zeplin.\n\n"
      "\u261D\uFE0F Selecting a layer inside the artboard should be enough.");
  alert->addButtonWithTitle("OK");
  alert->runModal();
}

// The copy's artboards with these IDs, in the order of the IDs.
std::vector<std::shared_ptr<sketch::MSLayer>> artboardsWithIDs(const std::shared_ptr<sketch::MSDocument>& copy,
                                                               const std::vector<std::string>& ids) {
  // The ID loop is outermost, so results follow the ID order, and a repeated ID adds its artboard
  // twice.
  std::vector<std::shared_ptr<sketch::MSLayer>> found;
  auto page = copy->currentPage();
  // Only the copy's current page and its top-level layers are searched; without a current page
  // nothing is found.
  if (!page) return found;
  for (const auto& id : ids)
    for (const auto& layer : page->layers())
      if (layer->objectID() == id && layer->isKindOfClass("MSArtboardGroup")) found.push_back(layer);
  return found;
}

void runExporterOnCopy(const rt::Value& context, const std::shared_ptr<sketch::MSDocument>& copy,
                       const std::vector<std::string>& ids) {
  auto artboards = artboardsWithIDs(copy, ids);
  rt::Value selection = rt::Value::Array{};
  for (const auto& artboard : artboards) selection.mutableArray().push_back(rt::Value(artboard));
  // The copy's selection becomes exactly these artboards; an empty list clears it.
  copy->documentData()->changeSelectionTo(selection);
  // The caller's context is copied so its other keys pass through while document and selection are
  // replaced by the copy's.
  rt::Value exportContext = context;
  exportContext.set("document", rt::Value(copy));
  exportContext.set("selection", selection);
  // Runs the command named by kZeplinCommand from the bundle at zeplinBundleURL with the edited
  // context.
  sketch::AppController::shared()->runPluginCommandWithIdentifier(kZeplinCommand, zeplinBundleURL(), exportContext);
}

// Removes the copy and the folder made for it; anything else that has
// appeared in that folder meanwhile stays, and so does the folder then.
void scheduleCleanUp(const std::string& folder, const std::string& copyPath) {
  // Deletion waits kZeplinCopyLifetime seconds (30) on the main run loop; folder and path are
  // captured by value because the caller's locals are gone by then.
  ns::RunLoop::main().after(kZeplinCopyLifetime, [folder, copyPath] {
    tpProtect("+[TPSketch runZeplinExport:]_block_invoke", [&] {
      // The copy goes first so the folder can be empty for the next step.
      ns::removeItem(copyPath);
      std::error_code ignored;
      // The error_code overload reports a non-empty or missing folder instead of throwing.
      std::filesystem::remove(folder, ignored);  // only when empty
    });
  });
}

}  // namespace

std::optional<std::string> pluginMenuTitle() {
  // Reads the manifest at the updater's path afresh on every call; an unreadable or unparsable
  // file gives nullopt.
  auto text = ns::readTextFile(TPPluginUpdater::manifestPath());
  if (!text) return std::nullopt;
  auto manifest = ns::parseJSON(*text);
  if (!manifest) return std::nullopt;
  return (*manifest)["menu"]["title"].string();
}

std::shared_ptr<appkit::NSMenu> pluginSubmenu(const std::string& title) {
  auto mainMenu = appkit::NSApplication::shared().mainMenu();
  // Titles are matched exactly here, unlike updateZeplinItem's substring search.
  auto plugins = mainMenu ? mainMenu->itemWithTitle("Plugins") : nullptr;
  auto pluginsMenu = plugins ? plugins->submenu() : nullptr;
  auto item = pluginsMenu ? pluginsMenu->itemWithTitle(title) : nullptr;
  return item ? item->submenu() : nullptr;
}

// ---- menu commands ----

void checkForUpdateAndShowIfNone() {
  // An exception from the updater is logged by tpProtect and ends only this command.
  tpProtect("+[TPSketch checkForUpdateAndShowIfNone]", [] {
    tpLogEvent("Pressed 'Check for Update' in Sketch top menu");
    TPPluginUpdater::checkForUpdateAndShowIfNone();
  });
}

void presentKeyboardShortcuts() {
  tpProtect("+[TPSketch presentKeyboardShortcuts]", [] {
    tpLogEvent("Pressed 'Keyboard Shortcuts' in Sketch top menu");
    TPSettingsPanel::sharedInstance()->showWindow(nullptr);
  });
}

void presentChangeLog() {
  tpProtect("+[TPSketch presentChangeLog]", [] {
    tpLogEvent("Pressed 'Change Log' in Sketch top menu");
    TPChangeLogPanel::sharedInstance()->showWindow();
  });
}

void openCommunity() {
  tpProtect("+[TPSketch openCommunity]", [] {
    tpLogEvent("Pressed 'Community' in Sketch top menu");
    ns::Workspace::shared().openURL(config::makerSiteAddress("/community/"));
  });
}

void openDocs() {
  tpProtect("+[TPSketch openDocs]", [] {
    tpLogEvent("Pressed 'Docs' in Sketch top menu");
    ns::Workspace::shared().openURL(config::makerSiteAddress("/docs/"));
  });
}

void showMyExports() {
  tpProtect("+[TPSketch showMyExports]", [] {
    tpLogEvent("Pressed 'My Exports' in Sketch top menu");
    // Only posts the notification; nothing is shown unless something observes it.
    ns::NotificationCenter::defaultCenter().post("ShowMyExports");
  });
}

void myAccount() {
  tpProtect("+[TPSketch myAccount]", [] {
    tpLogEvent("Pressed 'My Account' in Sketch top menu");
    ns::NotificationCenter::defaultCenter().post("ShowMyAccount");
  });
}

// The page text sheets: the scene in a window of its own, begun as a sheet
// on the current document's window (nothing without one).
void beginPageTextSheet(const char* identifier) {
  // The scene is instantiated before the document check, so it is built even when no sheet can be
  // shown.
  auto controller = instantiateStarlaneScene<appkit::NSViewController>(identifier);
  auto document = TPSketch::currentDocument();
  auto parent = document ? document->window() : nullptr;
  if (!controller || !parent) return;
  auto sheet = std::make_shared<appkit::NSWindow>();
  sheet->setContentViewController(controller);
  sheet->setTitle(controller->title());
  // The completion ignores the response, so closing the sheet needs nothing further here.
  parent->beginSheet(sheet, [](appkit::NSModalResponse) {});
}

void editMataTags() {
  tpProtect("+[TPSketch editMataTags]", [] {
    tpLogEvent("Pressed 'Edit meta tags' in Sketch top menu");
    beginPageTextSheet(kAppFieldMetaScene);
  });
}

void editFontsFallbacks() {
  tpProtect("+[TPSketch editFontsFallbacks]", [] {
    tpLogEvent("Pressed 'Edit font fallbacks' in Sketch top menu");
    beginPageTextSheet(kAppFieldFontScene);
  });
}

void removeAutolayoutData() {
  tpProtect("+[TPSketch removeAutolayoutData]", [] {
    auto document = TPSketch::currentDocument();
    // No open document: nothing happens.
    if (!document) return;
    // Every page, not only the current one, is cleared: first its layers recursively, then the
    // page's in-use mark.
    for (const auto& page : document->pages()) {
      tp_removeAutoLayoutRecursive(page);
      TPSketch::removePageUsesAutolayout(page);
    }
  });
}

void arrangeArtboards() {
  tpProtect("+[TPSketch arrangeArtboards]", [] {
    // Only the current page is arranged, with 100-point padding.
    if (auto page = TPSketch::currentPage()) tp_arrangeLayersWithPadding(page, 100.0f, 0);
  });
}

void clearExportCache() {
  tpProtect("+[TPSketch clearExportCache]", [] {
    TPExport::clearExportCache();
    // Re-enables the current window's export buttons once the cache is gone.
    TPPanelController::enableExportButtonsOfCurrentWindow();
  });
}

// The export commands act as the current window's panel footer does.
void previewInBrowser() {
  tpProtect("+[TPSketch previewInBrowser]", [] {
    // Without a panel for the current window the command does nothing; the null argument stands
    // for no sender.
    if (auto panel = TPPanelController::panelForCurrentWindow()) panel->previewInBrowser(nullptr);
  });
}

void downloadWebCode() {
  tpProtect("+[TPSketch downloadWebCode]", [] {
    if (auto panel = TPPanelController::panelForCurrentWindow()) panel->downloadWebCode(nullptr);
  });
}

void shareHandoff() {
  tpProtect("+[TPSketch shareHandoff]", [] {
    if (auto panel = TPPanelController::panelForCurrentWindow()) panel->shareHandoff();
  });
}

void prepareForExportIfNeeded() {
  tpProtect("+[TPSketch prepareForExportIfNeeded:]", [] {
    // The preparation is skipped entirely when no ZeltoAPI class is registered at runtime.
    if (!rt::NSClassFromString("ZeltoAPI")) return;
    auto document = sketch::DocumentController::shared().currentDocument();
    // Only documents carrying ZeltoAPI's properties are prepared, so no folder is made for others.
    if (!document || !ZeltoAPI::doesDocumentHaveZeltoProperties(document)) return;
    // An exception from folder creation ends the command before any copy is attempted.
    std::string folder = makePrivateExportFolder();
    // The folder goes again when the preparation made no copy in it.
    prepareCopy(document, folder + "/1.sketch", rt::Value(),
                [folder](const std::shared_ptr<sketch::MSDocument>&, const std::optional<ns::Error>& error) {
                  if (error) tpLogErrorLine("+[TPSketch prepareForExportIfNeeded:]", error->localizedDescription());
                  std::error_code ec;
                  // is_empty with an error code returns false on error, so only a failure or a
                  // truly empty folder removes it; a written 1.sketch keeps it.
                  if (error || std::filesystem::is_empty(folder, ec)) ns::removeItem(folder);
                });
  });
}

// ---- the Zeplin plug-in's menu ----

std::string zeplinBundleURL() { return "file://" + ns::expandTilde(kZeplinBundlePath); }

void updateZeplinItem() {
  tpProtect("+[TPSketch updateZeplinItem]", [] {
    // Each link of the menu chain may be missing; any null ends the command silently.
    auto mainMenu = appkit::NSApplication::shared().mainMenu();
    auto plugins = mainMenu ? mainMenu->itemWithTitle("Plugins") : nullptr;
    auto pluginsMenu = plugins ? plugins->submenu() : nullptr;
    // Matches by substring, so any item whose title contains the word counts.
    auto zeplin = pluginsMenu ? itemWithTitleContains(*pluginsMenu, "Zeplin") : nullptr;
    auto submenu = zeplin ? zeplin->submenu() : nullptr;
    if (!submenu) return;
    // An existing item whose title contains "zelto", as itemWithTitleContains compares, stops the
    // insertion, so such a call adds nothing.
    if (itemWithTitleContains(*submenu, "zelto")) return;
    // The item's action calls the no-argument runZeplinExport, which builds its own context.
    auto item = appkit::NSMenuItem::make(kZeplinItemTitle, [](appkit::NSMenuItem&) { runZeplinExport(); });
    item->setKeyEquivalent("");
    item->setTarget(TPSketch::shared());
    // Index 1 places the item right after the submenu's first item.
    submenu->insertItem(item, 1);
  });
}

void runZeplinExport() {
  tpProtect("-[TPSketch runZeplinExport]", [] {
    rt::Value context = TPSketch::staticJSContext();
    // The stored script context is reused only when it is a dictionary; otherwise an empty one
    // starts.
    if (!context.isDictionary()) context = rt::Value::dictOf();
    // The document key is overwritten with the current document, or removed so a document left
    // from an earlier call is not exported.
    if (auto document = TPSketch::currentDocument())
      context.set("document", rt::Value(document));
    else
      context.erase("document");
    runZeplinExport(context);
  });
}

void runZeplinExport(const rt::Value& context) {
  tpProtect("+[TPSketch runZeplinExport:]", [&] {
    auto document = context["document"].as<sketch::MSDocument>();
    // No document selects no artboard either: the user gets the alert.
    std::vector<std::string> ids;
    // IDs are collected in the order tp_selectedArtboards returns them.
    if (document)
      for (const auto& artboard : tp_selectedArtboards(document)) ids.push_back(artboard->objectID());
    // Returns before any folder is made, so an empty selection leaves nothing on disk.
    if (ids.empty()) return showNoArtboardAlert();

    std::string folder = makePrivateExportFolder();
    // For example folder/Zelto-1a2-Landing.sketch, inside the folder made for this run alone.
    std::string outputPath = folder + "/" + preparedCopyName(document);
    // The same IDs go to the preparer as a runtime array of strings and later reselect the
    // artboards in the copy.
    rt::Value artboardIDs = rt::Value::Array{};
    for (const auto& id : ids) artboardIDs.mutableArray().push_back(id);
    prepareCopy(document, outputPath, artboardIDs,
                [context, ids, folder, outputPath](const std::shared_ptr<sketch::MSDocument>& copy,
                                                  const std::optional<ns::Error>& error) {
                  tpProtect("+[TPSketch runZeplinExport:]_block_invoke", [&] {
                    // No copy: the failure is logged with the error's text or "no document", and
                    // the folder is still scheduled for cleanup.
                    if (!copy) {
                      tpLogErrorLine("+[TPSketch runZeplinExport:]",
                                     "Preparing the copy failed: " +
                                         (error ? error->localizedDescription() : std::string("no document")));
                      scheduleCleanUp(folder, outputPath);
                      return;
                    }
                    // The copy is closed and its file removed even when the
                    // exporter fails.
                    struct Close {
                      std::shared_ptr<sketch::MSDocument> copy;
                      ~Close() { sketch::DocumentController::shared().closeDocument(copy); }
                    } close{copy};
                    // The 30-second timer starts here, before the exporter is run, so cleanup is
                    // scheduled even if the exporter throws.
                    scheduleCleanUp(folder, outputPath);
                    runExporterOnCopy(context, copy, ids);
                  });
                },
                true);
  });
}

// Assigning an empty function restores the built-in preparation, since prepareCopy only calls a
// non-empty slot.
void setThirdPartyPreparerForTesting(ThirdPartyPreparer preparer) { preparerSlot() = std::move(preparer); }

// ---- registration ----

void showBreakpointsBar() {
  tpProtect("+[TPSketch showBreakpointsBar]", [] { TPBreakpointsBar::toggleBarForCurrentWindow(); });
}

void registerMenuCommands() {
  // staticClass is exposed as const, but methods are added to it in place.
  auto& cls = const_cast<rt::Class&>(TPSketch::staticClass());
  // Adapts a no-argument command to the class-method signature, ignoring the arguments and
  // returning a null value.
  auto entry = [&cls](const char* selector, void (*command)()) {
    cls.addClassMethod(selector, [command](const std::vector<rt::Value>&) {
      command();
      return rt::Value();
    });
  };
  entry("checkForUpdateAndShowIfNone", checkForUpdateAndShowIfNone);
  entry("presentChangeLog", presentChangeLog);
  entry("presentKeyboardShortcuts", presentKeyboardShortcuts);
  entry("openCommunity", openCommunity);
  entry("openDocs", openDocs);
  entry("showMyExports", showMyExports);
  entry("myAccount", myAccount);
  entry("editMataTags", editMataTags);
  entry("editFontsFallbacks", editFontsFallbacks);
  entry("detachSymbolPreservingOverridesNonRecursive", detachSymbolPreservingOverridesNonRecursive);
  entry("detachSymbolPreservingOverridesRecursive", detachSymbolPreservingOverridesRecursive);
  entry("removeAutolayoutData", removeAutolayoutData);
  entry("arrangeArtboards", arrangeArtboards);
  // Selectors ending in a colon take an argument from the scripts, but entry discards it.
  entry("createScreenSizesDoc:", TPCreateScreenSizesDoc::createScreenSizesDocFromCommand);
  entry("showBreakpointsBar", showBreakpointsBar);
  entry("createLinkForSelectedLayer", createLinkForSelectedLayer);
  entry("addSimilarForSelectedArtboard", addSimilarForSelectedArtboard);
  entry("prepareForExportIfNeeded:", prepareForExportIfNeeded);
  entry("clearExportCache", clearExportCache);
  entry("previewInBrowser", previewInBrowser);
  entry("downloadWebCode", downloadWebCode);
  entry("shareHandoff", shareHandoff);
  entry("updateZeplinItem", updateZeplinItem);
  // The only entry that forwards an argument: the first one becomes the context, and no argument
  // passes a null value.
  cls.addClassMethod("runZeplinExport:", [](const std::vector<rt::Value>& args) {
    runZeplinExport(args.empty() ? rt::Value() : args[0]);
    return rt::Value();
  });
}

namespace {
// The scripts and other plug-ins find the commands by name from the moment
// the bundle is in, like the classes themselves.
[[maybe_unused]] const bool gMenuCommandsRegistered = (registerMenuCommands(), true);
}  // namespace

}  // namespace zelto

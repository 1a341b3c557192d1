#pragma once
// The plug-in's submenu inside the host's Plugins menu, the commands its
// items run, and the item the plug-in adds to the Zeplin plug-in's menu.
//
// Each command reports its analytics event (when it has one) before its
// work, and runs as one protected body: an exception is logged and ends the
// command. The scripts reach the commands by name as class methods of
// TPSketch (registered with the bridge's other entries).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/runtime/value.h"

namespace appkit {
class NSMenu;
}
namespace sketch {
class MSDocument;
}

namespace zelto {

// The menu title from the plug-in's manifest, when the manifest reads.
std::optional<std::string> pluginMenuTitle();
// Main menu → "Plugins" → the item titled `title` → its submenu; null at
// any missing link.
std::shared_ptr<appkit::NSMenu> pluginSubmenu(const std::string& title);

// ---- menu commands ----
void checkForUpdateAndShowIfNone();
void presentChangeLog();
// Shows the keyboard-shortcut settings window.
void presentKeyboardShortcuts();
void openCommunity();
void openDocs();
// Post "ShowMyExports" / "ShowMyAccount" whether or not a panel listens.
void showMyExports();
void myAccount();
// The current page's meta tags / font fallbacks in a sheet on the current
// document's window.
void editMataTags();
void editFontsFallbacks();
// Every page of the current document loses the plug-in's layout data and
// its in-use mark.
void removeAutolayoutData();
// The current page's artboards in rows 100 points apart.
void arrangeArtboards();
// Shows the current window's breakpoints bar when hidden, hides it when shown.
void showBreakpointsBar();
// When the current document holds plug-in layout data, saves a prepared
// copy of it for other plug-ins, into a folder of its own. A preparation
// that fails or saves nothing is logged and leaves no folder behind.
void prepareForExportIfNeeded();
// Deletes the current page's export package.
void clearExportCache();
// The panel footer's export flows, for the current window.
void previewInBrowser();
void downloadWebCode();
void shareHandoff();

// The class methods above, by selector, on TPSketch's runtime class.
void registerMenuCommands();

// ---- the Zeplin plug-in's menu ----
inline constexpr const char* kZeplinItemTitle = "Export with Zelto Features Support";
inline constexpr const char* kZeplinBundlePath =
    "~/Library/Application Support/com.bohemiancoding.sketch3/Plugins/Zeplin.sketchplugin";
inline constexpr const char* kZeplinCommand = "export";
// Seconds the prepared copy is kept after the exporter ran.
inline constexpr double kZeplinCopyLifetime = 30;

// The Zeplin bundle's location as a file URL, tilde expanded.
std::string zeplinBundleURL();
// Inserts the item at index 1 of the Zeplin plug-in's submenu unless an
// item mentioning the plug-in is there already; nothing without that menu.
void updateZeplinItem();
// The item's action: the context the scripts last handed over, with the
// current document.
void runZeplinExport();
// Prepares a copy of the context's "document" for the selected artboards
// and runs the Zeplin exporter on it. The copy goes into a folder made for
// this run alone; 30 s after the exporter ran, the copy and that folder are
// deleted, nothing else. Nothing selected: an alert, and nothing changes.
// A failed preparation is logged and runs nothing.
void runZeplinExport(const rt::Value& context);

// Saves a prepared copy of `document` (only the artboards with these
// objectIDs; all for null) at `outputPath`, keeping it open, and calls
// `completion` with the copy or an error.
using ThirdPartyPreparer =
    std::function<void(const std::shared_ptr<sketch::MSDocument>& document, const std::string& outputPath,
                       const rt::Value& artboardIDs,
                       std::function<void(const std::shared_ptr<sketch::MSDocument>&, const std::optional<ns::Error>&)>
                           completion)>;
// Tests: replace the preparation (empty restores the plug-in's own).
void setThirdPartyPreparerForTesting(ThirdPartyPreparer preparer);

}  // namespace zelto

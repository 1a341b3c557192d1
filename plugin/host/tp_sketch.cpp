/*
 * Implements the host façade. Start-up reads the host version and user defaults, schedules menu
 * updates and the first-run prompt, and creates the one shared instance, whose creation installs
 * the document hooks and the application observers. Class-wide state lives in one State record
 * reached through state() and is used on the main thread only. The current document and edited
 * flag are cached briefly and cleared by run-loop timers, while the page and artboard are derived
 * from the document on each call.
 */
#include "plugin/host/tp_sketch.h"

#include <map>
#include <mutex>

#include "platform/appkit/alert.h"
#include "platform/appkit/image.h"
#include "platform/appkit/menu.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/sketch/document.h"
#include "platform/sketch/plugin_context.h"
#include "plugin/cloud/chat_manager.h"
#include "plugin/cloud/plugin_updater.h"
#include "plugin/cloud/select_project_controller.h"
#include "plugin/cloud/user.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_menu.h"
#include "plugin/host/host_views.h"
#include "plugin/host/internal.h"
#include "plugin/host/layer_list_icons.h"
#include "plugin/model/decoder.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/ui/property_label.h"
#include "plugin/ui/theme.h"

namespace zelto {
namespace {

// Only the presence of this key matters: together with the last-version key, it tells an upgrade
// from a fresh installation.
constexpr const char* kLastPanelIndexKey = "com.zeltoapp.last-panel-index";
constexpr const char* kLastVersionKey = "com.zeltoapp.last-zelto-version";
// A fresh installation stores false here; firstRunAfterUpdate shows its prompt only while the key
// is absent.
constexpr const char* kRenderNestedSymbolsKey = "com.zeltoapp.render-nested-symbols";
// How long currentDocument and isCurrentDocumentEdited reuse their answer before a timer clears
// it.
constexpr double kDocumentCacheSeconds = 0.5;

// Class-wide state of TPSketch: main thread only.
struct State {
  std::shared_ptr<TPSketch> shared;
  // Set on the first call to shared(), so a failed creation is not retried.
  bool sharedTried = false;
  bool started = false;
  std::shared_ptr<sketch::MSDocument> cachedCurrentDocument;
  std::optional<bool> cachedEdited;
  std::shared_ptr<sketch::MSDocument> documentForDetach;
  std::shared_ptr<STSketchPluginContext> staticContext;
  rt::Value staticJSContext;
  std::map<std::string, std::shared_ptr<appkit::NSImage>> bundleImages;
  // Kept so resetForTesting can remove the observers that shared() added.
  std::vector<ns::NotificationCenter::Token> observers;
};

State& state() {
  // Allocated once and never deleted, so the state stays valid for code that runs during static
  // destruction.
  static State* s = new State;
  return *s;
}

}  // namespace

RT_DEFINE_CLASS(STSketchPluginContext, rt::Object, "pluginBundle", "document", "command")
RT_DEFINE_CLASS(TPSketch, rt::Object, "addListener:", "removeListener:", "injectIntoMSDocument",
                "toggleNestedSymbolsRendering", "symbolsOverridesStack")

STSketchPluginContext::STSketchPluginContext(const rt::Value& data)
    : pluginBundle_(data["plugin"].object()), document_(data["document"].object()), command_(data["command"].object()) {}

// document() and command() answer null when the stored object is of another type.
std::shared_ptr<sketch::MSDocument> STSketchPluginContext::document() const {
  return std::dynamic_pointer_cast<sketch::MSDocument>(document_);
}

std::shared_ptr<sketch::MSPluginCommand> STSketchPluginContext::command() const {
  return std::dynamic_pointer_cast<sketch::MSPluginCommand>(command_);
}

TPSketch::TPSketch() = default;

// ---- start-up ----

void TPSketch::load() {
  tpProtect("+[TPSketch load]", [] {
    auto& defaults = ns::UserDefaults::standard();
    rt::Value hostVersion = ns::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleShortVersionString");
    rt::Value earlierInstallation = defaults.objectForKey(kLastPanelIndexKey);
    rt::Value lastVersion = defaults.objectForKey(kLastVersionKey);

    // Worked example: a version read as 43.5 sets tp_isSketchLessThan44 and leaves
    // tp_isSketch44AndAbove false; 44 sets the reverse.
    float version = hostVersion.floatValue();
    tp_isSketchLessThan44 = version < 44;
    tp_isSketch44AndAbove = version >= 44;
    tp_sketchVersion = version;

    // Once the user info arrives, the user-updated notification is posted; five seconds later the
    // chat manager is created and the cached projects are refreshed.
    TDUser::sharedInstance()->fetchUserInfoWithCompletion([] {
      ns::NotificationCenter::defaultCenter().post(kTDUserUpdatedInNotification);
      ns::RunLoop::main().after(5, [] {
        TPChatManager::sharedInstance();
        TPSelectProjectController::refreshCachedProjects(nullptr);
      });
    });

    TPUITheme::sharedInstance();

    std::optional<std::string> running = TPPluginUpdater::pluginVersion();
    // Either key means the plug-in ran before, and a stored version that is missing, not a string,
    // or different from the running one counts as an update. With neither key, a fresh install
    // turns nested-symbol rendering off.
    if (!earlierInstallation.isNull() || !lastVersion.isNull()) {
      if (!lastVersion.isString() || !running || lastVersion.string() != *running) firstRunAfterUpdate();
    } else {
      defaults.setObject(kRenderNestedSymbolsKey, false);
    }
    // Read after the fresh-install write above, so a first run starts with the flag off.
    tp_renderingNestedSymbolsAllowed = defaults.boolForKey(kRenderNestedSymbolsKey);

    ns::RunLoop::main().after(2, [] {
      updateNestedToggle();
      updateZeplinItem();
    });

    // Stored after the comparison above, so the next launch compares against this run's version;
    // an unknown running version is stored as "Unknown".
    defaults.setObject(kLastVersionKey, running.value_or("Unknown"));
    defaults.synchronize();
  });
}

void TPSketch::firstRunAfterUpdate() {
  tpProtect("+[TPSketch firstRunAfterUpdate]", [] {
    // The key is checked at once, and the prompt follows two seconds later only when the key is
    // absent.
    if (!ns::UserDefaults::standard().objectForKey(kRenderNestedSymbolsKey).isNull()) return;
    ns::RunLoop::main().after(2, [] {
      tpProtect("+[TPSketch firstRunAfterUpdate]_block_invoke", [] {
        auto alert = std::make_shared<appkit::NSAlert>();
        alert->setMessageText("Zelto Padding - Nested Symbols");
        alert->setInformativeText(
            "Padding and Stacks support for Nested Symbols is currently experimental.\n"
            "Enabling it might cause issues with Sketch.\n\n"
            "You can always change your selection via the Plugin menu.\n");
        alert->setIcon("osx_icon_forApp");
        alert->addButtonWithTitle("Disable");
        alert->addButtonWithTitle("Enable & Restart Sketch");
        alert->setAlertStyle(appkit::NSAlertStyle::Informational);
        // Only the second button, "Enable & Restart Sketch", enables rendering; any other answer
        // disables it.
        bool enabled = alert->runModal() == appkit::NSAlertSecondButtonReturn;
        setRenderingNestedSymbolsAllowed(enabled);
        if (enabled) ns::RunLoop::main().after(2, [] { TPPluginUpdater::performRestart(); });
      });
    });
  });
}

std::shared_ptr<TPSketch> TPSketch::shared() {
  State& s = state();
  // After the first call, whether it succeeded or not, the stored answer is returned as it is.
  if (s.sharedTried) return s.shared;
  s.sharedTried = true;
  // Published only when every step succeeded: after a failure the process
  // has no shared instance, though what was installed stays installed.
  s.shared = tpProtect(
      "+[TPSketch shared]",
      [&s] {
        auto instance = std::make_shared<TPSketch>();
        instance->injectIntoMSDocument();
        auto& center = ns::NotificationCenter::defaultCenter();
        s.observers.push_back(center.addObserver("NSApplicationDidBecomeActiveNotification", nullptr,
                                                 [](const ns::Notification&) { applicationDidBecomeActive(); }));
        s.observers.push_back(center.addObserver(kTPPluginUpdaterUpdateAvailable, nullptr, &TPSketch::updateAvailable));
        s.observers.push_back(center.addObserver(kTDUserLoggedInNotification, nullptr, &TPSketch::userDidLogin));
        return instance;
      },
      CrashReport::Yes);
  return s.shared;
}

std::shared_ptr<TPSketch> TPSketch::existingShared() { return state().shared; }

void TPSketch::start() {
  State& s = state();
  // The flag is raised before the work, so a start that throws is not tried again.
  if (s.started) return;
  s.started = true;
  tpProtect("+[TPSketch start]", [] {
    // The model decoder is created before the shared instance and its hooks.
    TDModelDecoder::sharedInstance();
    shared();
  });
}

void TPSketch::setPluginContextDictionary(const rt::Value& context) {
  tpProtect("+[TPSketch setPluginContextDictionary:]", [&] {
    state().staticContext = std::make_shared<STSketchPluginContext>(context);
    state().staticJSContext = context;
  });
}

std::shared_ptr<STSketchPluginContext> TPSketch::pluginContext() {
  return tpProtect("+[TPSketch pluginContext]", [] {
    // Without a stored context, this logs a warning and answers null.
    if (!state().staticContext) tpLogWarning("+[TPSketch pluginContext]", "Failed to get context");
    return state().staticContext;
  });
}

rt::Value TPSketch::staticJSContext() { return state().staticJSContext; }

rt::Value TPSketch::staticJSContextWithCurrentDoc() {
  return tpProtect("+[TPSketch staticJSContextWithCurrentDoc]", [] {
    rt::Value context = state().staticJSContext;
    // Without a stored context, the answer is null, with no document or selection added.
    if (context.isNull()) return context;
    auto document = currentDocument();
    // The entries are set or erased on each call, so the result never carries a document or
    // selection that is no longer current.
    if (document)
      context.set("document", document);
    else
      context.erase("document");
    // The selection is read only from a document; a null selection removes the entry.
    rt::Value selection = document ? tp_selectedLayers(document) : rt::Value();
    if (selection.isNull())
      context.erase("selection");
    else
      context.set("selection", selection);
    return context;
  });
}

void TPSketch::performMenuItemAtIndex(std::int64_t index) {
  tpProtect("+[TPSketch performMenuItemAtIndex:]", [index] {
    auto title = pluginMenuTitle();
    // Without a menu title, this returns silently; a title without a submenu is logged.
    if (!title) return;
    if (auto submenu = pluginSubmenu(*title))
      submenu->performActionForItemAtIndex(index);
    else
      tpLogWarning("+[TPSketch performMenuItemAtIndex:]", "Failed to find plugin menu (" + *title + ")");
  });
}

void TPSketch::togglePanel() {
  tpProtect("+[TPSketch togglePanel]", [] {
    // Makes sure the model decoder exists before the panel opens or closes.
    TDModelDecoder::sharedInstance();
    TPAutoLayoutPanelController::togglePanelForCurrentWindow();
  });
}

std::shared_ptr<appkit::NSImage> TPSketch::imageWithName(const std::string& name) {
  return tpProtect("+[TPSketch imageWithName:]", [&] {
    auto& images = state().bundleImages;
    if (auto it = images.find(name); it != images.end()) return it->second;
    auto image = appkit::NSImage::fromBundle(ns::Bundle::pluginBundle(), name);
    // Only found images are cached, so a missing name is looked up again on every call.
    if (image) images[name] = image;
    return image;
  });
}

// ---- the current document ----

std::shared_ptr<sketch::MSDocument> TPSketch::currentDocument() {
  return tpProtect("+[TPSketch currentDocument]", [] {
    State& s = state();
    // A null host answer is not cached, so every call made without a document asks the host again
    // and schedules another clearing timer.
    if (!s.cachedCurrentDocument) {
      s.cachedCurrentDocument = sketch::MSDocument::currentDocument();
      // Hosts call this on every event of a drag; keep the answer briefly.
      ns::RunLoop::main().after(kDocumentCacheSeconds, [] { state().cachedCurrentDocument.reset(); });
    }
    return s.cachedCurrentDocument;
  });
}

// A timer scheduled earlier still fires and clears whatever is cached at that moment, so the next
// cached answer may last less than half a second.
void TPSketch::clearCachedCurrentDocument() { state().cachedCurrentDocument.reset(); }

bool TPSketch::isCurrentDocumentEdited() {
  return tpProtect("+[TPSketch isCurrentDocumentEdited]", [] {
    State& s = state();
    if (!s.cachedEdited) {
      auto document = currentDocument();
      // Draft documents count as edited; with no document, the answer false is cached for the same
      // half second.
      s.cachedEdited = document && (document->isDocumentEdited() || document->isDraft());
      ns::RunLoop::main().after(kDocumentCacheSeconds, [] { state().cachedEdited.reset(); });
    }
    return *s.cachedEdited;
  });
}

std::shared_ptr<sketch::MSPage> TPSketch::currentPage() {
  return tpProtect("+[TPSketch currentPage]", [] {
    auto document = currentDocument();
    return document ? document->currentPage() : nullptr;
  });
}

std::shared_ptr<sketch::MSArtboardGroup> TPSketch::currentArtboard() {
  return tpProtect("+[TPSketch currentArtboard]", [] {
    auto page = currentPage();
    return page ? page->currentArtboard() : nullptr;
  });
}

std::shared_ptr<sketch::MSDocumentData> TPSketch::documentDataWithID(const std::string& objectID) {
  return tpProtect("+[TPSketch documentDataWithID:]", [&] {
    // Checks the open documents in order and answers the first whose data has the id.
    for (const auto& document : sketch::DocumentController::shared().documents()) {
      auto data = document->documentData();
      if (data && data->objectID() == objectID) return data;
    }
    // An unknown id names no document: answering the current one would
    // hand a caller another document's symbols.
    return std::shared_ptr<sketch::MSDocumentData>();
  });
}

std::shared_ptr<sketch::MSDocument> TPSketch::documentForSymbolDetach() {
  // Passing null to the setter returns to the current document.
  return state().documentForDetach ? state().documentForDetach : currentDocument();
}

void TPSketch::setDocumentForSymbolDetach(std::shared_ptr<sketch::MSDocument> document) {
  state().documentForDetach = std::move(document);
}

// ---- listeners ----

void TPSketch::addListener(const std::shared_ptr<SketchNotificationsListener>& listener) { listeners_.add(listener); }

void TPSketch::removeListener(const std::shared_ptr<SketchNotificationsListener>& listener) {
  listeners_.remove(listener);
}

// ---- application notifications ----

void TPSketch::applicationDidBecomeActive() {
  tpProtect("+[TPSketch applicationDidBecomeActive]", [] {
    // Runs on every activation of the application: an update check and an analytics event each
    // time.
    TPPluginUpdater::checkForUpdate();
    TPLogging::shared()->logMixpanelEvent("Plugin started with Sketch", {}, true);
  });
}

void TPSketch::updateAvailable(const ns::Notification& notification) {
  tpProtect("+[TPSketch updateAvailable:]", [&] {
    const rt::Value& record = notification.userInfo;
    // The update panel is shown only when the notification's record asks for What's New.
    if (record["shouldShowWhatsNew"].boolValue()) TPUpdatePanel::sharedInstance()->showIfNeeded();
  });
}

void TPSketch::userDidLogin(const ns::Notification&) {
  tpProtect("+[TPSketch userDidLogin:]", [] {
    // The cache is emptied before the refresh, so the refresh after a login starts from nothing.
    TPSelectProjectController::clearCache();
    TPSelectProjectController::refreshCachedProjects(nullptr);
  });
}

void TPSketch::resetForTesting() {
  State& s = state();
  // The observers are removed first, because their tokens are lost once the State is replaced.
  for (auto token : s.observers) ns::NotificationCenter::defaultCenter().removeObserver(token);
  // Resets every cached value, including the shared instance and the one-shot started and
  // sharedTried flags.
  s = State{};
  resetUndoStateForTesting();
  resetPumpStateForTesting();
  resetNestedToggleForTesting();
  resetLayerListIconsForTesting();
  hidePopup();
  rt::resetRuntimeForTesting();
  resetFlagsForTesting();
  TPPropertyLabel::setDraggingPropertyValue(false);
}

}  // namespace zelto

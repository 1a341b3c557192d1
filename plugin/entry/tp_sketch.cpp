/*
 * Starts the plug-in inside the host and answers its menu commands. `load` reads the host version
 * and the stored defaults, sets the process-wide version and nested-symbols flags, and schedules
 * user, chat, project and menu work on the main run loop. `start` makes the model decoder and then
 * the shared instance, at most once per process. The shared instance comes from a maker registered
 * with TPHostAccess during static initialisation, so whoever first asks TPHostAccess for it gets a
 * TPSketch whose creation injects the document hooks and adds three notification observers. Their
 * tokens live in a main-thread State, which the test reset empties after removing each observer.
 */
#include "plugin/entry/tp_sketch.h"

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
#include "plugin/entry/host_menu.h"
#include "plugin/entry/internal.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_views.h"
#include "plugin/layout/page_mark.h"
#include "plugin/model/decoder.h"
#include "plugin/panel/concrete_panel.h"
#include "plugin/ui/theme.h"

namespace zelto {
namespace {

constexpr const char* kLastVersionKey = "com.zeltoapp.last-zelto-version";
// The same string that setRenderingNestedSymbolsAllowed writes; the two must stay equal or `load`
// and the menu switch would read and write different settings.
constexpr const char* kRenderNestedSymbolsKey = "com.zeltoapp.render-nested-symbols";

// Class-wide state of TPSketch: main thread only.
struct State {
  bool started = false;
  std::vector<ns::NotificationCenter::Token> observers;
};

State& state() {
  // Allocated once and never freed, so the reference stays valid while other statics are torn
  // down.
  static State* s = new State;
  return *s;
}

// Published only when every step succeeded: after a failure the process
// has no shared instance, though what was installed stays installed.
std::shared_ptr<TPHostAccess> makeShared() {
  return tpProtect(
      "+[TPSketch shared]",
      [] {
        auto instance = std::make_shared<TPSketch>();
        instance->injectIntoMSDocument();
        auto& center = ns::NotificationCenter::defaultCenter();
        auto& observers = state().observers;
        // Each token is kept in State so that resetState can remove exactly these observers later.
        observers.push_back(center.addObserver("NSApplicationDidBecomeActiveNotification", nullptr,
                                               [](const ns::Notification&) { TPSketch::applicationDidBecomeActive(); }));
        observers.push_back(center.addObserver(kTPPluginUpdaterUpdateAvailable, nullptr, &TPSketch::updateAvailable));
        observers.push_back(center.addObserver(kTDUserLoggedInNotification, nullptr, &TPSketch::userDidLogin));
        return std::shared_ptr<TPHostAccess>(instance);
      },
      CrashReport::Yes);
}

void resetState() {
  // Observers are removed before State is cleared; if they were not, the old handlers would keep
  // firing after a reset.
  for (auto token : state().observers) ns::NotificationCenter::defaultCenter().removeObserver(token);
  state() = State{};
}
[[maybe_unused]] const bool kResetState = registerTestReset(&resetState);

// Whoever asks for the shared host access first, the panel included, gets
// the entry's instance and so the hooks.
[[maybe_unused]] const bool kMakerInstalled = (TPHostAccess::setSharedMaker(&makeShared), true);

}  // namespace

RT_DEFINE_CLASS(TPSketch, TPHostAccess, "addListener:", "removeListener:", "injectIntoMSDocument",
                "toggleNestedSymbolsRendering", "symbolsOverridesStack")

TPSketch::TPSketch() = default;

// ---- start-up ----

void TPSketch::load() {
  tpProtect("+[TPSketch load]", [] {
    auto& defaults = ns::UserDefaults::standard();
    rt::Value hostVersion = ns::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleShortVersionString");
    rt::Value earlierInstallation = defaults.objectForKey(kLastPanelIndexKey);
    rt::Value lastVersion = defaults.objectForKey(kLastVersionKey);

    // The short version string is read as a float, e.g. "52.6" gives 52.6, so
    // tp_isSketch44AndAbove is true and tp_isSketchLessThan44 is false.
    float version = hostVersion.floatValue();
    tp_isSketchLessThan44 = version < 44;
    tp_isSketch44AndAbove = version >= 44;
    tp_sketchVersion = version;

    TDUser::sharedInstance()->fetchUserInfoWithCompletion([] {
      ns::NotificationCenter::defaultCenter().post(kTDUserUpdatedInNotification);
      ns::RunLoop::main().after(5, [] {
        TPChatManager::sharedInstance();
        TPSelectProjectController::refreshCachedProjects(nullptr);
      });
    });

    TPUITheme::sharedInstance();

    std::optional<std::string> running = TPPluginUpdater::pluginVersion();
    // Either stored key marks an earlier install. The prompt path runs only when the stored
    // version is missing, is not a string or differs from the running one: stored "2.3" with
    // running "2.4" calls firstRunAfterUpdate. On a fresh install, false is stored instead, so
    // firstRunAfterUpdate, which returns when the key exists, never prompts later.
    if (!earlierInstallation.isNull() || !lastVersion.isNull()) {
      if (!lastVersion.isString() || !running || lastVersion.string() != *running) firstRunAfterUpdate();
    } else {
      defaults.setObject(kRenderNestedSymbolsKey, false);
    }
    // Read after the possible write above. On the update path with no stored key, the setting
    // stays off until the alert's answer stores it.
    tp_renderingNestedSymbolsAllowed = defaults.boolForKey(kRenderNestedSymbolsKey);

    // Runs two seconds later on the main run loop. updateNestedToggle does nothing if the plug-in
    // submenu is not there yet.
    ns::RunLoop::main().after(2, [] {
      updateNestedToggle();
      updateZeplinItem();
    });

    // The next launch compares against this value. "Unknown" is stored when the running version
    // cannot be read.
    defaults.setObject(kLastVersionKey, running.value_or("Unknown"));
    defaults.synchronize();
  });
}

void TPSketch::firstRunAfterUpdate() {
  tpProtect("+[TPSketch firstRunAfterUpdate]", [] {
    // Any stored value ends the prompt. The answer below stores the key, so the alert shows at
    // most once per setting.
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
        // Only the second button, "Enable & Restart Sketch", enables the setting. Every other
        // return stores false.
        bool enabled = alert->runModal() == appkit::NSAlertSecondButtonReturn;
        setRenderingNestedSymbolsAllowed(enabled);
        // The restart is queued only after the choice has been stored and synchronised.
        if (enabled) ns::RunLoop::main().after(2, [] { TPPluginUpdater::performRestart(); });
      });
    });
  });
}

std::shared_ptr<TPSketch> TPSketch::shared() { return std::static_pointer_cast<TPSketch>(TPHostAccess::shared()); }

std::shared_ptr<TPSketch> TPSketch::existingShared() {
  return std::static_pointer_cast<TPSketch>(TPHostAccess::existingShared());
}

void TPSketch::start() {
  State& s = state();
  // The flag is set before the protected work, so a start that throws is not retried.
  if (s.started) return;
  s.started = true;
  tpProtect("+[TPSketch start]", [] {
    TDModelDecoder::sharedInstance();
    // Called for its side effect: the first call creates the instance and so installs the hooks.
    shared();
  });
}

void TPSketch::performMenuItemAtIndex(std::int64_t index) {
  tpProtect("+[TPSketch performMenuItemAtIndex:]", [index] {
    auto title = pluginMenuTitle();
    if (!title) return;
    if (auto submenu = pluginSubmenu(*title))
      submenu->performActionForItemAtIndex(index);
    else
      tpLogWarning("+[TPSketch performMenuItemAtIndex:]", "Failed to find plugin menu (" + *title + ")");
  });
}

void TPSketch::setZeltoModelProperty(const std::string& key, const rt::Value& value,
                                     const std::shared_ptr<sketch::MSLayer>& layer) {
  TPHostAccess::setZeltoModelProperty(key, value, layer);
  // Runs after the floor's write, so the page is marked using the layer's updated data.
  tp_markPageIfLayoutData(layer);
}

void TPSketch::togglePanel() {
  tpProtect("+[TPSketch togglePanel]", [] {
    // The decoder is made before the panel opens, as `start` does.
    TDModelDecoder::sharedInstance();
    TPAutoLayoutPanelController::togglePanelForCurrentWindow();
  });
}

// ---- application notifications ----

void TPSketch::applicationDidBecomeActive() {
  tpProtect("+[TPSketch applicationDidBecomeActive]", [] {
    TPPluginUpdater::checkForUpdate();
    TPLogging::shared()->logMixpanelEvent("Plugin started with Sketch", {}, true);
  });
}

void TPSketch::updateAvailable(const ns::Notification& notification) {
  tpProtect("+[TPSketch updateAvailable:]", [&] {
    const rt::Value& record = notification.userInfo;
    if (record["shouldShowWhatsNew"].boolValue()) TPUpdatePanel::sharedInstance()->showIfNeeded();
  });
}

void TPSketch::userDidLogin(const ns::Notification&) {
  tpProtect("+[TPSketch userDidLogin:]", [] {
    // The cache is cleared before the refresh, so the projects that show are the new user's.
    TPSelectProjectController::clearCache();
    TPSelectProjectController::refreshCachedProjects(nullptr);
  });
}

void TPSketch::resetForTesting() {
  // Plug-in state is reset first, then the runtime underneath it.
  resetPluginStateForTesting();
  rt::resetRuntimeForTesting();
}

}  // namespace zelto

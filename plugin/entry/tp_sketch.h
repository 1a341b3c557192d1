#pragma once
// The plug-in's entry: the class methods the host and the plug-in's
// scripts call (start-up, `start`, the panel toggle, the menu commands), the
// shared instance whose creation installs the host hooks, and the
// application notifications it observes. Everything else it answers comes
// from `TPHostAccess`, the floor it stands on.
#include <memory>

#include "platform/foundation/notification_center.h"
#include "plugin/host/host_access.h"

namespace zelto {

class TPSketch : public TPHostAccess {
  RT_CLASS(TPSketch)
 public:
  TPSketch();

  // ---- start-up and entry points ----
  static void load();
  static void firstRunAfterUpdate();
  // Created on first call; creation installs the hooks. Null for the rest
  // of the process when its creation failed.
  static std::shared_ptr<TPSketch> shared();
  // The shared instance if it was made already; never makes it.
  static std::shared_ptr<TPSketch> existingShared();
  static void start();
  static void performMenuItemAtIndex(std::int64_t index);
  static void togglePanel();

  // ---- values stored on layers ----
  // The floor's write, and a write that leaves the layer with layout data
  // (constraints, padding, a stack) marks its page: callers from outside
  // the plug-in's own layout code write through here.
  static void setZeltoModelProperty(const std::string& key, const rt::Value& value,
                                    const std::shared_ptr<sketch::MSLayer>& layer);

  // ---- hooks ----
  void injectIntoMSDocument();

  // ---- the nested-symbols menu switch ----
  static void updateNestedToggle();
  void toggleNestedSymbolsRendering();

  // ---- application notifications ----
  static void applicationDidBecomeActive();
  static void updateAvailable(const ns::Notification& notification);
  static void userDidLogin(const ns::Notification& notification);

  // Tests: drop the shared instance, its hooks and every process-wide
  // state of the plug-in, so the next call starts as a fresh process would.
  static void resetForTesting();
};

}  // namespace zelto

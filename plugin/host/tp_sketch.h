#pragma once
// The plug-in's façade to the host: its entry points for the plug-in's
// scripts, the current document, page and artboard, the plug-in context,
// the listener table fed by the host hooks, and undo grouping.
//
// Class methods are static members; the one shared instance owns the
// listener table and the symbol-overrides stack, and its creation installs
// the host hooks.
#include <memory>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/runtime/object.h"
#include "platform/runtime/weak_table.h"
#include "plugin/host/listener.h"

namespace appkit {
class NSImage;
}
namespace sketch {
class MSDocument;
class MSDocumentData;
class MSLayer;
class MSPage;
class MSArtboardGroup;
class MSPluginCommand;
}  // namespace sketch

namespace zelto {

inline constexpr const char* kTPNotificationEventTypeLeftMouseUp = "kTPNotificationEventTypeLeftMouseUp";
inline constexpr const char* kTDUserUpdatedInNotification = "kTDUserUpdatedInNotification";

// Keys of the values the plug-in keeps on host layers and pages.
inline constexpr const char* kViewTypeKey = "kViewTypeKey";
inline constexpr const char* kModelPropertiesKey = "kModelPropertiesKey";
inline constexpr const char* kPageUsesZeltoKey = "com.zeltoapp.uses.zelto";

// The host plug-in context the scripts hand over.
class STSketchPluginContext : public rt::Object {
  RT_CLASS(STSketchPluginContext)
 public:
  // Copies the entries "plugin", "document" and "command"; a missing key
  // leaves the property empty.
  explicit STSketchPluginContext(const rt::Value& data);
  const rt::ObjectPtr& pluginBundle() const { return pluginBundle_; }
  std::shared_ptr<sketch::MSDocument> document() const;
  std::shared_ptr<sketch::MSPluginCommand> command() const;

 private:
  rt::ObjectPtr pluginBundle_;
  rt::ObjectPtr document_;
  rt::ObjectPtr command_;
};

class TPSketch : public rt::Object {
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
  static void setPluginContextDictionary(const rt::Value& context);
  static std::shared_ptr<STSketchPluginContext> pluginContext();
  static rt::Value staticJSContext();
  static rt::Value staticJSContextWithCurrentDoc();
  static void performMenuItemAtIndex(std::int64_t index);
  static void togglePanel();
  static std::shared_ptr<appkit::NSImage> imageWithName(const std::string& name);

  // ---- the current document ----
  static std::shared_ptr<sketch::MSDocument> currentDocument();
  static void clearCachedCurrentDocument();
  static bool isCurrentDocumentEdited();
  static std::shared_ptr<sketch::MSPage> currentPage();
  static std::shared_ptr<sketch::MSArtboardGroup> currentArtboard();
  static std::shared_ptr<sketch::MSDocumentData> documentDataWithID(const std::string& objectID);
  static std::shared_ptr<sketch::MSDocument> documentForSymbolDetach();
  static void setDocumentForSymbolDetach(std::shared_ptr<sketch::MSDocument> document);

  // ---- values stored on layers and pages ----
  // Through the plug-in context's command. A write is skipped when the
  // layer is null, when the stored value equals the new one, and for an
  // empty first property dictionary. Without a plug-in context reads answer
  // null and writes do nothing; a host exception is logged and the read
  // answers null (the write is lost).
  static void setValue(const rt::Value& value, const std::string& key, const std::shared_ptr<sketch::MSLayer>& layer);
  static rt::Value valueForKey(const std::string& key, const std::shared_ptr<sketch::MSLayer>& layer);
  // One entry of the layer's property dictionary (kModelPropertiesKey);
  // null removes it. A write that leaves the layer with layout data
  // (constraints, padding, a stack) marks its page.
  static void setZeltoModelProperty(const std::string& key, const rt::Value& value,
                                    const std::shared_ptr<sketch::MSLayer>& layer);
  static rt::Value getZeltoModelProperty(const std::string& key, const std::shared_ptr<sketch::MSLayer>& layer);
  static void setPageUsesAutolayout(const std::shared_ptr<sketch::MSPage>& page);
  static void removePageUsesAutolayout(const std::shared_ptr<sketch::MSPage>& page);
  static bool isPageUsingAutolayout(const std::shared_ptr<sketch::MSPage>& page);

  // ---- listeners and hooks ----
  void addListener(const std::shared_ptr<SketchNotificationsListener>& listener);
  void removeListener(const std::shared_ptr<SketchNotificationsListener>& listener);
  const rt::WeakTable<SketchNotificationsListener>& listeners() const { return listeners_; }
  void injectIntoMSDocument();
  rt::Value& symbolsOverridesStack() { return symbolsOverridesStack_; }

  // ---- undo grouping and the mouse-up watchdog ----
  static void undoGroupBegin();
  static void undoGroupBeginInternal();
  static void undoGroupEndInternal();
  static void notifyMouseUp();
  static void fireMouseUpIfRequired();
  static void checkTimer();

  // ---- the nested-symbols menu switch ----
  static void updateNestedToggle();
  void toggleNestedSymbolsRendering();

  // ---- application notifications ----
  static void applicationDidBecomeActive();
  static void updateAvailable(const ns::Notification& notification);
  static void userDidLogin(const ns::Notification& notification);

  // Tests: drop the shared instance, its hooks and every class-wide cache,
  // so the next call starts as a fresh process would.
  static void resetForTesting();

 private:
  rt::WeakTable<SketchNotificationsListener> listeners_;
  rt::Value symbolsOverridesStack_ = rt::Value::Array{};
};

}  // namespace zelto

#pragma once
// The floor of the plug-in's access to the host: the current document,
// page and artboard, the plug-in context, values stored on layers and pages,
// the listener table the host hooks feed, and undo grouping.
//
// Every subsystem may use it; it uses none of them. The entry point class
// `TPSketch` (plugin/entry) derives from it, so its class methods are also
// reached as `TPHostAccess::…`; code below the entry names `TPHostAccess`.
// The one shared instance owns the listener table; the entry makes it, and
// making it installs the host hooks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

class TPHostAccess : public rt::Object {
  RT_CLASS(TPHostAccess)
 public:
  // ---- the shared instance ----
  // Made on first call by the maker the entry installs (null while none is
  // installed, and for the rest of the process when making it failed).
  static std::shared_ptr<TPHostAccess> shared();
  // The shared instance if it was made already; never makes it.
  static std::shared_ptr<TPHostAccess> existingShared();
  using SharedMaker = std::function<std::shared_ptr<TPHostAccess>()>;
  static void setSharedMaker(SharedMaker maker);

  // ---- the plug-in context ----
  static void setPluginContextDictionary(const rt::Value& context);
  static std::shared_ptr<STSketchPluginContext> pluginContext();
  static rt::Value staticJSContext();
  static rt::Value staticJSContextWithCurrentDoc();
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
  // The same read with a host exception passed to the caller, unlogged: for
  // a reader that must not take a failed read for "nothing stored".
  static rt::Value valueForKeyUnprotected(const std::string& key, const std::shared_ptr<sketch::MSLayer>& layer);
  // What the reads above answer for the layer can have changed only when
  // this did: it moves with every write of the layer's stored plug-in data
  // (the host's userInfo stamp, whatever path wrote it) and with every new
  // plug-in context. Costs no host call and copies nothing, so a mirror of a
  // stored value checks it before it reads. Null layer: always the same.
  struct StoredValuesStamp {
    std::uint64_t userInfo = 0;
    std::uint64_t context = 0;
    bool operator==(const StoredValuesStamp&) const = default;
  };
  static StoredValuesStamp storedValuesStamp(const std::shared_ptr<sketch::MSLayer>& layer);
  // One entry of the layer's property dictionary (kModelPropertiesKey);
  // null removes it. When the host cannot read the dictionary nothing is
  // written (the failure is logged). Storage knows nothing of what an entry
  // means: the writers of layout data mark the page themselves.
  static void setZeltoModelProperty(const std::string& key, const rt::Value& value,
                                    const std::shared_ptr<sketch::MSLayer>& layer);
  static rt::Value getZeltoModelProperty(const std::string& key, const std::shared_ptr<sketch::MSLayer>& layer);
  static void setPageUsesAutolayout(const std::shared_ptr<sketch::MSPage>& page);
  static void removePageUsesAutolayout(const std::shared_ptr<sketch::MSPage>& page);
  static bool isPageUsingAutolayout(const std::shared_ptr<sketch::MSPage>& page);

  // ---- listeners ----
  void addListener(const std::shared_ptr<SketchNotificationsListener>& listener);
  void removeListener(const std::shared_ptr<SketchNotificationsListener>& listener);
  const rt::WeakTable<SketchNotificationsListener>& listeners() const { return listeners_; }
  // The overrides of the symbol instances this thread is rendering,
  // outermost first.
  rt::Value& symbolsOverridesStack();

  // ---- undo grouping and the mouse-up watchdog ----
  static void undoGroupBegin();
  static void undoGroupBeginInternal();
  static void undoGroupEndInternal();
  static void notifyMouseUp();
  static void fireMouseUpIfRequired();
  static void checkTimer();

 private:
  rt::WeakTable<SketchNotificationsListener> listeners_;
};

}  // namespace zelto

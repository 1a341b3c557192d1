#include "plugin/host/host_access.h"

#include <map>

#include "platform/appkit/image.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/plugin_context.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/symbol_render_scope.h"

namespace zelto {
namespace {

constexpr double kDocumentCacheSeconds = 0.5;

// Process-wide host access state: main thread only.
struct State {
  std::shared_ptr<TPHostAccess> shared;
  bool sharedTried = false;
  TPHostAccess::SharedMaker maker;
  std::shared_ptr<sketch::MSDocument> cachedCurrentDocument;
  std::optional<bool> cachedEdited;
  std::shared_ptr<sketch::MSDocument> documentForDetach;
  std::shared_ptr<STSketchPluginContext> staticContext;
  // The context's command, found once: every stored value is read through it.
  std::shared_ptr<sketch::MSPluginCommand> staticCommand;
  rt::Value staticJSContext;
  std::map<std::string, std::shared_ptr<appkit::NSImage>> bundleImages;
};

State& state() {
  static State* s = new State;
  return *s;
}

// Moves with every change of the plug-in context and never goes back, test
// resets included, so a stamp taken under one context never matches under
// another.
std::uint64_t contextGeneration = 0;

// The maker stays: the entry installs it once, at load.
void resetState() {
  TPHostAccess::SharedMaker maker = std::move(state().maker);
  state() = State{};
  state().maker = std::move(maker);
  ++contextGeneration;
}
[[maybe_unused]] const bool kResetState = registerTestReset(&resetState);

// Without a context the lookup still warns, as reading the context does. A
// caller holds its own reference: a host call may change the context.
std::shared_ptr<sketch::MSPluginCommand> command() {
  State& s = state();
  if (!s.staticContext) {
    TPHostAccess::pluginContext();
    return nullptr;
  }
  return s.staticCommand;
}

}  // namespace

RT_DEFINE_CLASS(STSketchPluginContext, rt::Object, "pluginBundle", "document", "command")
RT_DEFINE_CLASS(TPHostAccess, rt::Object)

STSketchPluginContext::STSketchPluginContext(const rt::Value& data)
    : pluginBundle_(data["plugin"].object()), document_(data["document"].object()), command_(data["command"].object()) {}

std::shared_ptr<sketch::MSDocument> STSketchPluginContext::document() const {
  return std::dynamic_pointer_cast<sketch::MSDocument>(document_);
}

std::shared_ptr<sketch::MSPluginCommand> STSketchPluginContext::command() const {
  return std::dynamic_pointer_cast<sketch::MSPluginCommand>(command_);
}

// ---- the shared instance ----

std::shared_ptr<TPHostAccess> TPHostAccess::shared() {
  State& s = state();
  if (s.sharedTried || !s.maker) return s.shared;
  s.sharedTried = true;
  s.shared = s.maker();
  return s.shared;
}

std::shared_ptr<TPHostAccess> TPHostAccess::existingShared() { return state().shared; }

void TPHostAccess::setSharedMaker(SharedMaker maker) { state().maker = std::move(maker); }

rt::Value& TPHostAccess::symbolsOverridesStack() { return tp_symbolOverridesOfThisThread(); }

void TPHostAccess::addListener(const std::shared_ptr<SketchNotificationsListener>& listener) {
  listeners_.add(listener);
}

void TPHostAccess::removeListener(const std::shared_ptr<SketchNotificationsListener>& listener) {
  listeners_.remove(listener);
}

// ---- the plug-in context ----

void TPHostAccess::setPluginContextDictionary(const rt::Value& context) {
  tpProtect("+[TPSketch setPluginContextDictionary:]", [&] {
    state().staticContext = std::make_shared<STSketchPluginContext>(context);
    state().staticCommand = state().staticContext->command();
    state().staticJSContext = context;
    ++contextGeneration;
  });
}

std::shared_ptr<STSketchPluginContext> TPHostAccess::pluginContext() {
  return tpProtect("+[TPSketch pluginContext]", [] {
    if (!state().staticContext) tpLogWarning("+[TPSketch pluginContext]", "Failed to get context");
    return state().staticContext;
  });
}

rt::Value TPHostAccess::staticJSContext() { return state().staticJSContext; }

rt::Value TPHostAccess::staticJSContextWithCurrentDoc() {
  return tpProtect("+[TPSketch staticJSContextWithCurrentDoc]", [] {
    rt::Value context = state().staticJSContext;
    if (context.isNull()) return context;
    auto document = currentDocument();
    if (document)
      context.set("document", document);
    else
      context.erase("document");
    rt::Value selection = document ? tp_selectedLayers(document) : rt::Value();
    if (selection.isNull())
      context.erase("selection");
    else
      context.set("selection", selection);
    return context;
  });
}

std::shared_ptr<appkit::NSImage> TPHostAccess::imageWithName(const std::string& name) {
  return tpProtect("+[TPSketch imageWithName:]", [&] {
    auto& images = state().bundleImages;
    if (auto it = images.find(name); it != images.end()) return it->second;
    auto image = appkit::NSImage::fromBundle(ns::Bundle::pluginBundle(), name);
    if (image) images[name] = image;
    return image;
  });
}

// ---- the current document ----

std::shared_ptr<sketch::MSDocument> TPHostAccess::currentDocument() {
  return tpProtect("+[TPSketch currentDocument]", [] {
    State& s = state();
    if (!s.cachedCurrentDocument) {
      s.cachedCurrentDocument = sketch::MSDocument::currentDocument();
      // Hosts call this on every event of a drag; keep the answer briefly.
      ns::RunLoop::main().after(kDocumentCacheSeconds, [] { state().cachedCurrentDocument.reset(); });
    }
    return s.cachedCurrentDocument;
  });
}

void TPHostAccess::clearCachedCurrentDocument() { state().cachedCurrentDocument.reset(); }

bool TPHostAccess::isCurrentDocumentEdited() {
  return tpProtect("+[TPSketch isCurrentDocumentEdited]", [] {
    State& s = state();
    if (!s.cachedEdited) {
      auto document = currentDocument();
      s.cachedEdited = document && (document->isDocumentEdited() || document->isDraft());
      ns::RunLoop::main().after(kDocumentCacheSeconds, [] { state().cachedEdited.reset(); });
    }
    return *s.cachedEdited;
  });
}

std::shared_ptr<sketch::MSPage> TPHostAccess::currentPage() {
  return tpProtect("+[TPSketch currentPage]", [] {
    auto document = currentDocument();
    return document ? document->currentPage() : nullptr;
  });
}

std::shared_ptr<sketch::MSArtboardGroup> TPHostAccess::currentArtboard() {
  return tpProtect("+[TPSketch currentArtboard]", [] {
    auto page = currentPage();
    return page ? page->currentArtboard() : nullptr;
  });
}

std::shared_ptr<sketch::MSDocumentData> TPHostAccess::documentDataWithID(const std::string& objectID) {
  return tpProtect("+[TPSketch documentDataWithID:]", [&] {
    for (const auto& document : sketch::DocumentController::shared().documents()) {
      auto data = document->documentData();
      if (data && data->objectID() == objectID) return data;
    }
    // An unknown id names no document: answering the current one would
    // hand a caller another document's symbols.
    return std::shared_ptr<sketch::MSDocumentData>();
  });
}

std::shared_ptr<sketch::MSDocument> TPHostAccess::documentForSymbolDetach() {
  return state().documentForDetach ? state().documentForDetach : currentDocument();
}

void TPHostAccess::setDocumentForSymbolDetach(std::shared_ptr<sketch::MSDocument> document) {
  state().documentForDetach = std::move(document);
}

// ---- values stored on layers and pages ----

void TPHostAccess::setValue(const rt::Value& value, const std::string& key,
                            const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("+[TPSketch setValue:forKey:onLayer:]", [&] {
    rt::Value stored = valueForKey(key, layer);
    if (!layer) return;
    // Unchanged values never reach the host: layouts re-store the same
    // values after every event.
    if (!stored.isNull() && stored == value) return;
    bool noEntries = value.isNull() || (value.isDictionary() && value.size() == 0);
    if (stored.isNull() && key == kModelPropertiesKey && noEntries) return;
    if (auto c = command()) c->setValue(value, key, layer);
  });
}

rt::Value TPHostAccess::valueForKey(const std::string& key, const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpProtect("+[TPSketch valueForKey:onLayer:]", [&] { return valueForKeyUnprotected(key, layer); });
}

rt::Value TPHostAccess::valueForKeyUnprotected(const std::string& key, const std::shared_ptr<sketch::MSLayer>& layer) {
  auto c = command();
  return c ? c->valueForKey(key, layer) : rt::Value();
}

TPHostAccess::StoredValuesStamp TPHostAccess::storedValuesStamp(const std::shared_ptr<sketch::MSLayer>& layer) {
  return {layer ? layer->userInfoStamp() : 0, contextGeneration};
}

void TPHostAccess::setZeltoModelProperty(const std::string& key, const rt::Value& value,
                                         const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("+[TPSketch setZeltoModelProperty:value:layer:]", [&] {
    // A dictionary the host cannot read is not written: read as empty, the
    // write would drop every other entry.
    rt::Value properties = valueForKeyUnprotected(kModelPropertiesKey, layer);
    if (!layer) return;
    // Compared and written from this one read, as `setValue` would: a
    // dictionary is unchanged exactly when the entry is, and a missing one
    // is not written empty.
    if (properties.isDictionary()) {
      if (value.isNull() ? !properties.erase(key) : properties[key] == value) return;
      if (!value.isNull()) properties.set(key, value);
    } else {
      if (value.isNull() && properties.isNull()) return;
      properties = value.isNull() ? rt::Value::dictOf() : rt::Value::dictOf({{key, value}});
    }
    tpProtect("+[TPSketch setValue:forKey:onLayer:]", [&] {
      if (auto c = command()) c->setValue(properties, kModelPropertiesKey, layer);
    });
  });
}

rt::Value TPHostAccess::getZeltoModelProperty(const std::string& key, const std::shared_ptr<sketch::MSLayer>& layer) {
  return valueForKey(kModelPropertiesKey, layer)[key];
}

void TPHostAccess::setPageUsesAutolayout(const std::shared_ptr<sketch::MSPage>& page) {
  setValue(true, kPageUsesZeltoKey, page);
}

void TPHostAccess::removePageUsesAutolayout(const std::shared_ptr<sketch::MSPage>& page) {
  setValue(rt::Value(), kPageUsesZeltoKey, page);
}

bool TPHostAccess::isPageUsingAutolayout(const std::shared_ptr<sketch::MSPage>& page) {
  return valueForKey(kPageUsesZeltoKey, page).boolValue();
}

}  // namespace zelto

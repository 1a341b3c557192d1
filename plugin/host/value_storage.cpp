// Values the plug-in keeps on host layers and pages, through the host
// plug-in command's per-object storage.
#include "platform/sketch/layer.h"
#include "platform/sketch/plugin_context.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/tp_sketch.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/padding.h"
#include "plugin/model/view_constraints.h"

namespace zelto {
namespace {

std::shared_ptr<sketch::MSPluginCommand> command() {
  auto context = TPSketch::pluginContext();
  return context ? context->command() : nullptr;
}

// Constraints that are not empty, padding or a stack: the page then holds
// layout that a plain export must know about.
bool hasLayoutData(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto constraints = tp_constraintsIfExist(layer);
  return (constraints && !constraints->isEmpty()) || tp_padding(layer) || tp_isStackGroup(layer);
}

}  // namespace

void TPSketch::setValue(const rt::Value& value, const std::string& key, const std::shared_ptr<sketch::MSLayer>& layer) {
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

rt::Value TPSketch::valueForKey(const std::string& key, const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpProtect("+[TPSketch valueForKey:onLayer:]", [&] {
    auto c = command();
    return c ? c->valueForKey(key, layer) : rt::Value();
  });
}

void TPSketch::setZeltoModelProperty(const std::string& key, const rt::Value& value,
                                     const std::shared_ptr<sketch::MSLayer>& layer) {
  rt::Value properties = valueForKey(kModelPropertiesKey, layer);
  if (!properties.isDictionary()) properties = rt::Value::dictOf();
  if (value.isNull())
    properties.erase(key);
  else
    properties.set(key, value);
  setValue(properties, kModelPropertiesKey, layer);
  // Only ever marked here; removing layout data leaves the mark.
  if (layer && hasLayoutData(layer)) setPageUsesAutolayout(layer->parentPage());
}

rt::Value TPSketch::getZeltoModelProperty(const std::string& key, const std::shared_ptr<sketch::MSLayer>& layer) {
  return valueForKey(kModelPropertiesKey, layer)[key];
}

void TPSketch::setPageUsesAutolayout(const std::shared_ptr<sketch::MSPage>& page) {
  setValue(true, kPageUsesZeltoKey, page);
}

void TPSketch::removePageUsesAutolayout(const std::shared_ptr<sketch::MSPage>& page) {
  setValue(rt::Value(), kPageUsesZeltoKey, page);
}

bool TPSketch::isPageUsingAutolayout(const std::shared_ptr<sketch::MSPage>& page) {
  return valueForKey(kPageUsesZeltoKey, page).boolValue();
}

}  // namespace zelto

/*
 * Keeps one export-settings record in the user defaults. load reads it back through unarchive or
 * builds the editor defaults, and save writes archive() and flushes.
 */
#include "plugin/model/animation_export_settings.h"

#include <cstdint>

#include "platform/foundation/user_defaults.h"
#include "plugin/foundation/string_utils.h"

namespace zelto {

// Its name holds no "TDModel", so its ID prefix is "tPAnimationExportSettings".
ZELTO_DEFINE_MODEL(TPAnimationExportSettings, TDModel, (ModelOptions{}), field("fps", &TPAnimationExportSettings::fps),
                   field("scale", &TPAnimationExportSettings::scale),
                   field("loopCount", &TPAnimationExportSettings::loopCount),
                   field("transparency", &TPAnimationExportSettings::transparency))

namespace {

constexpr const char* kArchiveClassKey = "$class";

long int32Of(const rt::Value& archive, const char* key) {
  const rt::Value& v = archive[key];
  // A number is cut to 32 bits before it is widened to long; a text or a missing key gives 0.
  return v.isNumber() ? long(static_cast<std::int32_t>(v.intValue())) : 0;
}

}  // namespace

rt::Value TPAnimationExportSettings::archive() const {
  return rt::Value::dictOf({{kArchiveClassKey, "TPAnimationExportSettings"},
                            {"fps", std::int64_t(fps)},
                            {"scale", std::int64_t(scale)},
                            {"loopCount", std::int64_t(loopCount)},
                            {"transparency", transparency}});
}

std::shared_ptr<TPAnimationExportSettings> TPAnimationExportSettings::unarchive(const rt::Value& archive) {
  auto settings = create<TPAnimationExportSettings>();
  // A non-dictionary gives the all-zero record from create, not the defaults of load.
  if (!archive.isDictionary()) return settings;
  settings->fps = int32Of(archive, "fps");
  settings->loopCount = int32Of(archive, "loopCount");
  settings->scale = int32Of(archive, "scale");
  settings->transparency = valueIsTrue(archive["transparency"]);
  return settings;
}

std::shared_ptr<TPAnimationExportSettings> TPAnimationExportSettings::load() {
  rt::Value stored = ns::UserDefaults::standard().objectForKey(kUserDefaultsKey);
  // A stored dictionary is taken as it is: a key missing from it reads as 0, with no fallback to
  // 30 or 100.
  if (stored.isDictionary()) return unarchive(stored);
  auto settings = create<TPAnimationExportSettings>();
  settings->fps = 30;
  settings->scale = 100;
  settings->loopCount = 0;
  settings->transparency = false;
  return settings;
}

void TPAnimationExportSettings::save() const {
  ns::UserDefaults::standard().setObject(kUserDefaultsKey, archive());
  // Flushes the defaults straight after the write.
  ns::UserDefaults::standard().synchronize();
}

}  // namespace zelto

#pragma once
// TPAnimationExportSettings: how a component is recorded to a GIF or MP4.
// A plain record: `create` leaves every field 0 / NO; the defaults the
// editor uses (fps 30, scale 100, loop forever, opaque) come from `load` or
// from whoever makes a record for the component.
#include <memory>

#include "platform/runtime/value.h"
#include "plugin/model/model.h"

namespace zelto {

class TPAnimationExportSettings : public TDModel {
  ZELTO_MODEL(TPAnimationExportSettings)
 public:
  static constexpr const char* kUserDefaultsKey = "com.zeltoapp.animation.export.settings";

  long fps = 0;
  long scale = 0;      // percent; 0 is taken as 100
  long loopCount = 0;  // 0 loops forever, any other value plays once
  bool transparency = false;

  // The user's stored default settings, else fps 30, scale 100, looping,
  // opaque. A new object on every call.
  static std::shared_ptr<TPAnimationExportSettings> load();
  // Stores this record as the user's default settings.
  void save() const;

  // The keyed-archive form kept in the user defaults: the class name and
  // the four fields under their own names.
  rt::Value archive() const;
  // A fresh record with the archive's fields; a missing or unreadable
  // field reads as 0 / NO.
  static std::shared_ptr<TPAnimationExportSettings> unarchive(const rt::Value& archive);
};

}  // namespace zelto

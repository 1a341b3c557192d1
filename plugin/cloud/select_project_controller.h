#pragma once
// The user's projects and teams, cached for the whole class.
#include <functional>

#include "platform/runtime/object.h"

namespace zelto {

class TPSelectProjectController : public rt::Object {
  RT_CLASS(TPSelectProjectController)
 public:
  // Reloads the cache, then calls `completion` (may be empty) on the main
  // run loop.
  static void refreshCachedProjects(std::function<void()> completion);
  static void clearCache();
  static const rt::Value& cachedProjects();
};

}  // namespace zelto

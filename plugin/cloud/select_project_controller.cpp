#include "plugin/cloud/select_project_controller.h"

#include "platform/foundation/run_loop.h"

namespace zelto {
namespace {
rt::Value gCachedProjects;
}

RT_DEFINE_CLASS(TPSelectProjectController, rt::Object)

void TPSelectProjectController::refreshCachedProjects(std::function<void()> completion) {
  if (completion) ns::RunLoop::main().async(std::move(completion));
}

void TPSelectProjectController::clearCache() { gCachedProjects = {}; }

const rt::Value& TPSelectProjectController::cachedProjects() { return gCachedProjects; }

}  // namespace zelto

/*
 * Keeps a mutex-guarded registry of named nib builders and storyboard controller builders.
 * Instantiation runs a builder, then sends awakeFromNib to everything built only once the whole
 * set exists. collect gathers the recipients without duplicates: controllers before their loaded
 * views, and subviews before their container.
 */
#include "platform/appkit/nib.h"

#include <map>
#include <mutex>
#include <unordered_set>

#include "platform/appkit/view_controller.h"
#include "platform/runtime/exception.h"

namespace appkit {

RT_DEFINE_CLASS(NSNib, rt::Object, "instantiateWithOwner:topLevelObjects:")
RT_DEFINE_CLASS(NSStoryboard, rt::Object, "instantiateControllerWithIdentifier:", "instantiateInitialController")

namespace {
struct Registry {
  std::mutex mutex;
  std::map<std::string, NSNib::Builder> nibs;
  std::map<std::string, std::map<std::string, NSStoryboard::Builder>> storyboards;
};
Registry& registry() {
  // Allocated once and never deleted, so it is still usable from other static destructors at exit.
  static auto* r = new Registry;
  return *r;
}

void collect(const rt::ObjectPtr& object, std::vector<NSResponder*>& out, std::unordered_set<const void*>& seen) {
  // The seen set keys on addresses, so an object reached twice, listed twice or shared between
  // views is woken once.
  if (!object || !seen.insert(object.get()).second) return;
  if (auto controller = std::dynamic_pointer_cast<NSViewController>(object)) {
    out.push_back(controller.get());
    // A controller whose view is not loaded contributes only itself; its view is not forced to
    // load here.
    if (controller->isViewLoaded()) collect(controller->view(), out, seen);
    return;
  }
  if (auto view = std::dynamic_pointer_cast<NSView>(object)) {
    for (const auto& v : view->subviews()) collect(v, out, seen);
    out.push_back(view.get());  // subviews wake before their container
    return;
  }
  if (auto responder = std::dynamic_pointer_cast<NSResponder>(object)) out.push_back(responder.get());
}
}  // namespace

void awakeBuiltObjects(const std::vector<rt::ObjectPtr>& objects) {
  std::vector<NSResponder*> all;
  std::unordered_set<const void*> seen;
  for (const auto& o : objects) collect(o, all, seen);
  // Nothing is woken until collection has finished, so each awakeFromNib sees the complete object
  // set.
  for (auto* r : all) r->awakeFromNib();
}

void NSNib::registerNib(const std::string& name, Builder builder) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.nibs[name] = std::move(builder);
}

void NSNib::unregisterNib(const std::string& name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.nibs.erase(name);
}

std::shared_ptr<NSNib> NSNib::nibNamed(const std::string& name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.nibs.find(name);
  // The NSNib takes its own copy of the builder, so a later registerNib under the same name does
  // not change nibs already looked up.
  return it == r.nibs.end() ? nullptr : std::make_shared<NSNib>(name, it->second);
}

std::vector<rt::ObjectPtr> NSNib::instantiateWithOwner(const rt::ObjectPtr& owner) const {
  auto objects = builder_ ? builder_(owner) : std::vector<rt::ObjectPtr>{};
  awakeBuiltObjects(objects);
  return objects;
}

void NSNib::resetRegistry() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.nibs.clear();
  r.storyboards.clear();
}

void NSStoryboard::registerController(const std::string& storyboard, const std::string& identifier, Builder builder) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.storyboards[storyboard][identifier] = std::move(builder);
}

std::shared_ptr<NSStoryboard> NSStoryboard::storyboardWithName(const std::string& name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // A storyboard name exists only once at least one controller is registered under it.
  return r.storyboards.contains(name) ? std::make_shared<NSStoryboard>(name) : nullptr;
}

rt::ObjectPtr NSStoryboard::instantiateControllerWithIdentifier(const std::string& identifier) {
  // The builder is copied out under the lock and run after it is released, so a builder that looks
  // up other nibs or storyboards does not block on this non-recursive mutex.
  Builder builder;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto board = r.storyboards.find(name_);
    if (board != r.storyboards.end()) {
      auto it = board->second.find(identifier);
      if (it != board->second.end()) builder = it->second;
    }
  }
  if (!builder)
    throw rt::Exception(rt::kInvalidArgumentException,
                        "Storyboard " + name_ + " doesn't contain a controller with identifier '" + identifier + "'");
  auto object = builder();
  if (auto controller = std::dynamic_pointer_cast<NSViewController>(object))
    controller->setStoryboard(std::static_pointer_cast<NSStoryboard>(shared_from_this()));
  awakeBuiltObjects({object});
  return object;
}

}  // namespace appkit

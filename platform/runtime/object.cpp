#include "platform/runtime/object.h"

#include <cstdio>
#include <mutex>

#include "platform/runtime/exception.h"

namespace rt {
namespace {

struct Hook {
  HookToken token;
  const Class* cls;
  std::string selector;
  HookPosition position;
  std::shared_ptr<HookBlock> block;
};

// Classes and hooks are process-wide. Host methods can be called off the
// main thread (rendering), so both tables are guarded.
struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<Class>> classes;
  std::unordered_set<std::string> hidden;
  std::vector<Hook> hooks;
  HookToken nextToken = 1;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: classes outlive static objects
  return *r;
}

}  // namespace

std::string describeCurrentException() {
  try {
    throw;
  } catch (const Exception& e) {
    return e.description();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

// ---- Class ----

Class::Class(std::string name, const Class* superclass) : name_(std::move(name)), superclass_(superclass) {}

Class& Class::define(std::string name, const Class* superclass, std::initializer_list<std::string_view> selectors) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto& slot = r.classes[name];
  if (!slot) slot.reset(new Class(name, superclass));
  for (auto s : selectors) slot->selectors_.emplace(s);
  return *slot;
}

bool Class::isSubclassOf(const Class& other) const {
  for (const Class* c = this; c; c = c->superclass_)
    if (c == &other) return true;
  return false;
}

bool Class::instancesRespondToSelector(std::string_view selector) const {
  std::string sel(selector);
  for (const Class* c = this; c; c = c->superclass_) {
    if (c->removedSelectors_.count(sel)) return false;
    if (c->selectors_.count(sel)) return true;
  }
  return false;
}

void Class::addInstanceSelector(std::string_view selector) {
  removedSelectors_.erase(std::string(selector));
  selectors_.emplace(selector);
}

void Class::removeInstanceSelector(std::string_view selector) {
  selectors_.erase(std::string(selector));
  removedSelectors_.emplace(selector);
}

void Class::addClassMethod(std::string_view selector, ClassMethod method) {
  classMethods_[std::string(selector)] = std::move(method);
}

bool Class::respondsToClassSelector(std::string_view selector) const {
  for (const Class* c = this; c; c = c->superclass_)
    if (c->classMethods_.count(std::string(selector))) return true;
  return false;
}

Value Class::performClassSelector(std::string_view selector, const std::vector<Value>& arguments) const {
  for (const Class* c = this; c; c = c->superclass_) {
    auto it = c->classMethods_.find(std::string(selector));
    if (it != c->classMethods_.end()) return it->second(arguments);
  }
  throw Exception(kInvalidArgumentException,
                  "+[" + name_ + " " + std::string(selector) + "]: unrecognized selector sent to class");
}

HookToken Class::hookSelector(std::string_view selector, HookPosition position, HookBlock block) const {
  if (!instancesRespondToSelector(selector))
    throw Exception(kInvalidArgumentException,
                    "Unable to find selector -[" + name_ + " " + std::string(selector) + "]");
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  HookToken token = r.nextToken++;
  r.hooks.push_back({token, this, std::string(selector), position, std::make_shared<HookBlock>(std::move(block))});
  return token;
}

void Class::removeHook(HookToken token) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.hooks, [&](const Hook& h) { return h.token == token; });
}

const Class* NSClassFromString(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::string key(name);
  if (r.hidden.count(key)) return nullptr;
  auto it = r.classes.find(key);
  return it == r.classes.end() ? nullptr : it->second.get();
}

void setClassHidden(std::string_view name, bool hidden) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (hidden)
    r.hidden.emplace(name);
  else
    r.hidden.erase(std::string(name));
}

void resetRuntimeForTesting() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.hooks.clear();
  r.hidden.clear();
  for (auto& [name, cls] : r.classes)
    for (const auto& s : cls->removedSelectors_) cls->selectors_.insert(s);
  for (auto& [name, cls] : r.classes) cls->removedSelectors_.clear();
}

// ---- Object ----

const Class& Object::staticClass() {
  static const Class& cls = Class::define("NSObject", nullptr, {"description", "isEqual:", "respondsToSelector:"});
  return cls;
}

bool Object::isKindOfClass(const Class* cls) const { return cls && objcClass().isSubclassOf(*cls); }

bool Object::isMemberOfClass(const Class* cls) const { return cls && &objcClass() == cls; }

bool Object::isKindOfClass(std::string_view className) const { return isKindOfClass(NSClassFromString(className)); }

bool Object::respondsToSelector(std::string_view selector) const {
  return objcClass().instancesRespondToSelector(selector);
}

std::string Object::description() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, ": %p>", static_cast<const void*>(this));
  return "<" + objcClass().name() + buf;
}

Object::Object(const Object& other)
    : std::enable_shared_from_this<Object>(other),
      associated_(other.associated_ ? std::make_unique<Associations>(*other.associated_) : nullptr) {}

Object& Object::operator=(const Object& other) {
  if (this != &other)
    associated_ = other.associated_ ? std::make_unique<Associations>(*other.associated_) : nullptr;
  return *this;
}

void Object::setAssociatedObject(const void* key, std::any value) {
  if (value.has_value()) {
    if (!associated_) associated_ = std::make_unique<Associations>();
    (*associated_)[key] = std::move(value);
  } else if (associated_) {
    associated_->erase(key);
  }
}

const std::any* Object::associatedObject(const void* key) const {
  if (!associated_) return nullptr;
  auto it = associated_->find(key);
  return it == associated_->end() ? nullptr : &it->second;
}

Value Object::dispatch(std::string_view selector, std::vector<Value> arguments, std::function<Value()> implementation) {
  std::vector<Hook> before;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const Hook& h : r.hooks)
      if (h.selector == selector && objcClass().isSubclassOf(*h.cls)) before.push_back(h);
  }
  if (before.empty()) return implementation();

  ObjectPtr self = shared_from_this();
  auto invocation = std::make_shared<Invocation>(self, std::string(selector), arguments, std::move(implementation));
  HookInfo info{self, std::move(arguments), invocation};
  bool replaced = false;
  for (const Hook& h : before) {
    if (h.position != HookPosition::Instead) continue;
    replaced = true;
    (*h.block)(info);
  }
  if (!replaced) invocation->invoke();
  for (const Hook& h : before)
    if (h.position == HookPosition::After) (*h.block)(info);
  return invocation->returnValue();
}

// ---- Invocation ----

const Class& Invocation::staticClass() {
  static const Class& cls = Class::define("NSInvocation", &Object::staticClass(), {"invoke", "setReturnValue:"});
  return cls;
}

Invocation::Invocation(ObjectPtr target, std::string selector, std::vector<Value> arguments,
                       std::function<Value()> implementation)
    : target_(std::move(target)),
      selector_(std::move(selector)),
      arguments_(std::move(arguments)),
      implementation_(std::move(implementation)) {}

void Invocation::invoke() { returnValue_ = implementation_(); }

}  // namespace rt

/*
 * Keeps a registry of named classes, their instance selectors and class methods, and hooks on
 * instance selectors. It also holds the base object's associated values and the invocation handed
 * to hooks. Classes and hooks live in one process-wide registry behind a mutex. A per-thread cache
 * in front of NSClassFromString is made stale by a generation counter, which every change in what
 * a name finds bumps. Calls on hooked objects go through dispatchHooked, which copies the matching
 * hooks out under the lock, wraps the real body in an Invocation, runs Instead hooks in its place
 * and then runs After hooks.
 */
#include "platform/runtime/object.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <mutex>

#include "platform/runtime/exception.h"

namespace rt {
namespace {

// One registration holds the token used to remove it, the class it covers (subclasses included),
// the selector, the position and the block. The block is shared, so a copy taken for a call keeps
// it alive after removal.
struct Hook {
  HookToken token;
  const Class* cls;
  std::string selector;
  HookPosition position;
  std::shared_ptr<HookBlock> block;
};

// Classes and hooks are process-wide. Host methods can be called off the
// main thread (rendering), so both tables are guarded.
struct TextHash {
  using is_transparent = void;
  // With equal_to<> below, lookups by string_view hash the same as std::string keys and need no
  // temporary string.
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct Registry {
  std::mutex mutex;
  // Each Class sits behind a unique_ptr, so its address stays fixed across rehashes while callers
  // hold references to it.
  std::unordered_map<std::string, std::unique_ptr<Class>, TextHash, std::equal_to<>> classes;
  // Names that lookups report as absent, while their classes stay defined.
  std::unordered_set<std::string, TextHash, std::equal_to<>> hidden;
  std::vector<Hook> hooks;
  // Read without the lock: a call with no hook anywhere skips the table.
  std::atomic<std::size_t> hookCount{0};
  // Bumped by every change to what a class name finds.
  std::atomic<std::uint64_t> generation{1};
  // Tokens start at 1 and only ever increase, even across resetRuntimeForTesting.
  HookToken nextToken = 1;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: classes outlive static objects
  return *r;
}

}  // namespace

// Must run inside a catch block, because it rethrows the current exception to sort it by type;
// outside a handler, the bare throw terminates the program.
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

// The first call for a name creates the class and bumps the generation. Later calls keep the first
// superclass and only add selectors, and the returned reference lasts for the life of the process.
Class& Class::define(std::string name, const Class* superclass, std::initializer_list<std::string_view> selectors) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // operator[] inserts an empty slot for a new name, which is filled just below.
  auto& slot = r.classes[name];
  if (!slot) {
    slot.reset(new Class(name, superclass));
    ++r.generation;
  }
  for (auto s : selectors) slot->selectors_.emplace(s);
  return *slot;
}

bool Class::isSubclassOf(const Class& other) const {
  for (const Class* c = this; c; c = c->superclass_)
    if (c == &other) return true;
  return false;
}

// A selector removed at one level hides any definition of it higher up, because the removal is
// checked first at each level. A subclass that still defines it answers true before reaching the
// superclass's removal.
bool Class::instancesRespondToSelector(std::string_view selector) const {
  for (const Class* c = this; c; c = c->superclass_) {
    // Checking empty() first skips the hash lookup for classes with nothing removed.
    if (!c->removedSelectors_.empty() && c->removedSelectors_.contains(selector)) return false;
    if (c->selectors_.contains(selector)) return true;
  }
  return false;
}

void Class::addInstanceSelector(std::string_view selector) {
  // Re-adding a selector clears its removal mark at this level.
  if (auto at = removedSelectors_.find(selector); at != removedSelectors_.end()) removedSelectors_.erase(at);
  selectors_.emplace(selector);
}

void Class::removeInstanceSelector(std::string_view selector) {
  if (auto at = selectors_.find(selector); at != selectors_.end()) selectors_.erase(at);
  // The removal is recorded even when only a superclass defines the selector, which hides the
  // inherited one for this class and its subclasses.
  removedSelectors_.emplace(selector);
}

void Class::addClassMethod(std::string_view selector, ClassMethod method) {
  classMethods_[std::string(selector)] = std::move(method);
}

bool Class::respondsToClassSelector(std::string_view selector) const {
  for (const Class* c = this; c; c = c->superclass_)
    if (c->classMethods_.contains(selector)) return true;
  return false;
}

Value Class::performClassSelector(std::string_view selector, const std::vector<Value>& arguments) const {
  for (const Class* c = this; c; c = c->superclass_) {
    auto it = c->classMethods_.find(selector);
    // The nearest class that has the method wins, so a subclass overrides its superclass.
    if (it != c->classMethods_.end()) return it->second(arguments);
  }
  throw Exception(kInvalidArgumentException,
                  "+[" + name_ + " " + std::string(selector) + "]: unrecognized selector sent to class");
}

HookToken Class::hookSelector(std::string_view selector, HookPosition position, HookBlock block) const {
  // A selector that instances cannot answer right now is refused. An accepted hook covers this
  // class and every subclass, matched per call by isHooked.
  if (!instancesRespondToSelector(selector))
    throw Exception(kInvalidArgumentException,
                    "Unable to find selector -[" + name_ + " " + std::string(selector) + "]");
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  HookToken token = r.nextToken++;
  r.hooks.push_back({token, this, std::string(selector), position, std::make_shared<HookBlock>(std::move(block))});
  // Kept equal to hooks.size() for the lock-free early check in isHooked.
  r.hookCount.store(r.hooks.size());
  return token;
}

void Class::removeHook(HookToken token) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // An unknown or already removed token is a no-op.
  std::erase_if(r.hooks, [&](const Hook& h) { return h.token == token; });
  r.hookCount.store(r.hooks.size());
}

namespace {

// The last classes found by name on this thread; the layout engine asks for
// the same few names many times a pass.
struct FoundClass {
  std::string name;
  const Class* cls = nullptr;
  std::uint64_t generation = 0;
};
// Each thread has 16 slots chosen by a cheap hash, and two names that share a slot evict each
// other.
thread_local std::array<FoundClass, 16> foundClasses;

// The hash mixes the length with the first, last and middle bytes. For "NSView": 6 * 31 + 'N' * 7
// + 'w' = 851, then 851 * 31 + 'V' = 26467, and 26467 % 16 selects slot 3.
FoundClass& foundClassSlot(std::string_view name) {
  std::size_t h = name.size();
  if (!name.empty()) h = h * 31 + static_cast<unsigned char>(name.front()) * 7 + static_cast<unsigned char>(name.back());
  if (name.size() > 2) h = h * 31 + static_cast<unsigned char>(name[name.size() / 2]);
  return foundClasses[h % foundClasses.size()];
}

const Class* lookUpClass(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // A hidden name is reported as absent before the class table is consulted.
  if (!r.hidden.empty() && r.hidden.contains(name)) return nullptr;
  auto it = r.classes.find(name);
  return it == r.classes.end() ? nullptr : it->second.get();
}

}  // namespace

const Class* NSClassFromString(std::string_view name) {
  // Read before the look-up: a change meanwhile leaves the entry stale.
  const std::uint64_t generation = registry().generation.load();
  FoundClass& found = foundClassSlot(name);
  // The entry counts only if the registry has not changed since it was cached. Null results are
  // cached too, so an unknown name is not looked up again until the generation moves.
  if (found.generation == generation && found.name == name) return found.cls;
  const Class* cls = lookUpClass(name);
  found.name.assign(name);
  found.cls = cls;
  // Stores the generation read before the lookup, so a change made during the lookup already makes
  // this entry stale.
  found.generation = generation;
  return cls;
}

void setClassHidden(std::string_view name, bool hidden) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Bumped even when the name's state does not change, which only costs cache misses.
  ++r.generation;
  if (hidden)
    r.hidden.emplace(name);
  else if (auto at = r.hidden.find(name); at != r.hidden.end())
    r.hidden.erase(at);
}

// Clears the hooks and hidden names and restores every removed selector; classes, class methods
// and added selectors remain.
void resetRuntimeForTesting() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.hooks.clear();
  r.hookCount.store(0);
  ++r.generation;
  r.hidden.clear();
  for (auto& [name, cls] : r.classes)
    for (const auto& s : cls->removedSelectors_) cls->selectors_.insert(s);
  for (auto& [name, cls] : r.classes) cls->removedSelectors_.clear();
}

// ---- Object ----

const Class& Object::staticClass() {
  // Defined once on first use; the reference stays valid because the registry never frees classes.
  static const Class& cls = Class::define("NSObject", nullptr, {"description", "isEqual:", "respondsToSelector:"});
  return cls;
}

// A null class answers false instead of being dereferenced.
bool Object::isKindOfClass(const Class* cls) const { return cls && objcClass().isSubclassOf(*cls); }

bool Object::isMemberOfClass(const Class* cls) const { return cls && &objcClass() == cls; }

bool Object::isKindOfClass(std::string_view className) const { return isKindOfClass(NSClassFromString(className)); }

bool Object::respondsToSelector(std::string_view selector) const {
  return objcClass().instancesRespondToSelector(selector);
}

std::string Object::description() const {
  char buf[64];
  // Gives the class name and this object's address between angle brackets.
  std::snprintf(buf, sizeof buf, ": %p>", static_cast<const void*>(this));
  return "<" + objcClass().name() + buf;
}

// A header followed, in the same allocation, by `capacity` key/value slots, of which only the
// first `count` are constructed.
struct Object::Associations {
  using Entry = std::pair<const void*, std::any>;
  std::uint32_t count = 0;
  std::uint32_t capacity = 0;

  Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
  const Entry* entries() const { return reinterpret_cast<const Entry*>(this + 1); }

  static Associations* make(std::uint32_t capacity) {
    static_assert(sizeof(Associations) % alignof(Entry) == 0, "the entries follow the header");
    // One allocation holds the header and the slots; no entry is constructed until it is added.
    void* memory = ::operator new(sizeof(Associations) + capacity * sizeof(Entry));
    auto* block = new (memory) Associations;
    block->capacity = capacity;
    return block;
  }
  static void destroy(Associations* block) {
    // Only the first count slots were constructed, so only those are destroyed.
    for (std::uint32_t i = 0; i < block->count; ++i) block->entries()[i].~Entry();
    block->~Associations();
    ::operator delete(block);
  }
  // A block of `capacity` with copies (or the moved entries) of `from`.
  template <class Source>
  static Associations* take(Source& from, std::uint32_t capacity) {
    // Copies when Source is const and moves otherwise. Because count grows with each constructed
    // entry, a throw lets destroy free exactly what was built; the source keeps its count, and its
    // moved-from entries are destroyed with it.
    Associations* block = make(capacity);
    try {
      for (std::uint32_t i = 0; i < from.count; ++i, ++block->count) {
        if constexpr (std::is_const_v<Source>)
          new (&block->entries()[i]) Entry(from.entries()[i]);
        else
          new (&block->entries()[i]) Entry(std::move(from.entries()[i]));
      }
    } catch (...) {
      destroy(block);
      throw;
    }
    return block;
  }
  // A linear search keyed by address, suited to the few entries an object carries.
  Entry* find(const void* key) {
    for (std::uint32_t i = 0; i < count; ++i)
      if (entries()[i].first == key) return &entries()[i];
    return nullptr;
  }
};

void Object::AssociationsDeleter::operator()(Associations* block) const { Associations::destroy(block); }

// The copy gets its own block sized exactly to the count, and an object without values gets none.
// Copying the enable_shared_from_this base does not carry ownership over.
Object::Object(const Object& other)
    : std::enable_shared_from_this<Object>(other),
      associated_(other.associated_ && other.associated_->count
                      ? Associations::take(std::as_const(*other.associated_), other.associated_->count)
                      : nullptr) {}

Object& Object::operator=(const Object& other) {
  if (this != &other)
    associated_.reset(other.associated_ && other.associated_->count
                          ? Associations::take(std::as_const(*other.associated_), other.associated_->count)
                          : nullptr);
  return *this;
}

void Object::setAssociatedObject(const void* key, std::any value) {
  Associations* block = associated_.get();
  Associations::Entry* entry = block ? block->find(key) : nullptr;
  // An empty std::any removes the key, and removing an absent key does nothing.
  if (!value.has_value()) {
    if (!entry) return;
    // The last entry takes the freed place: the order means nothing.
    Associations::Entry* last = &block->entries()[block->count - 1];
    // The last entry moves into the freed place before its own slot is destroyed, so the
    // constructed entries stay contiguous.
    if (entry != last) *entry = std::move(*last);
    std::destroy_at(last);
    --block->count;
    return;
  }
  if (entry) {
    entry->second = std::move(value);
    return;
  }
  // Grows by doubling from 2 (2, 4, 8…); the entries move into the new block, and reset frees the
  // old one after take has finished.
  if (!block || block->count == block->capacity) {
    const std::uint32_t capacity = block ? block->capacity * 2 : 2;
    associated_.reset(block ? Associations::take(*block, capacity) : Associations::make(capacity));
    block = associated_.get();
  }
  new (&block->entries()[block->count]) Associations::Entry(key, std::move(value));
  ++block->count;
}

const std::any* Object::associatedObject(const void* key) const {
  if (!associated_) return nullptr;
  Associations::Entry* entry = associated_->find(key);
  // The pointer is into the block, so a later set that grows the block or removes an entry can
  // leave it dangling.
  return entry ? &entry->second : nullptr;
}

bool Object::isHooked(std::string_view selector) const {
  Registry& r = registry();
  // Lock-free fast path for when no hook exists anywhere.
  if (r.hookCount.load() == 0) return false;
  std::lock_guard lock(r.mutex);
  return std::any_of(r.hooks.begin(), r.hooks.end(), [&](const Hook& h) {
    // A hook on a superclass matches instances of its subclasses.
    return h.selector == selector && objcClass().isSubclassOf(*h.cls);
  });
}

Value Object::dispatchHooked(std::string_view selector, std::vector<Value> arguments,
                             std::function<Value()> implementation) {
  std::vector<Hook> before;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // The matching hooks are copied under the lock and run after it is released, so a block can
    // add or remove hooks without deadlocking.
    for (const Hook& h : r.hooks)
      if (h.selector == selector && objcClass().isSubclassOf(*h.cls)) before.push_back(h);
  }
  // A hook removed since the check leaves the call to the body alone.
  if (before.empty()) return implementation();

  // The object must be owned by a shared_ptr; otherwise shared_from_this throws std::bad_weak_ptr.
  ObjectPtr self = shared_from_this();
  // The invocation holds the body, so an Instead hook decides whether to run it and what value to
  // leave.
  auto invocation = std::make_shared<Invocation>(self, std::string(selector), arguments, std::move(implementation));
  HookInfo info{self, std::move(arguments), invocation};
  bool replaced = false;
  // Every Instead hook runs, in registration order, and any one of them stops the automatic body
  // call.
  for (const Hook& h : before) {
    if (h.position != HookPosition::Instead) continue;
    replaced = true;
    (*h.block)(info);
  }
  if (!replaced) invocation->invoke();
  for (const Hook& h : before)
    if (h.position == HookPosition::After) (*h.block)(info);
  // Returns what the invocation holds last: the body's result, or whatever an Instead hook left
  // there.
  return invocation->returnValue();
}

// ---- Invocation ----

const Class& Invocation::staticClass() {
  // Defined once, under NSObject; the reference stays valid because classes are never freed.
  static const Class& cls = Class::define("NSInvocation", &Object::staticClass(), {"invoke", "setReturnValue:"});
  return cls;
}

Invocation::Invocation(ObjectPtr target, std::string selector, std::vector<Value> arguments,
                       std::function<Value()> implementation)
    : target_(std::move(target)),
      selector_(std::move(selector)),
      arguments_(std::move(arguments)),
      implementation_(std::move(implementation)) {}

// Each call runs the body again and keeps only the latest result.
void Invocation::invoke() { returnValue_ = implementation_(); }

}  // namespace rt

#pragma once
// Objects and classes found by name.
//
// Every runtime object has a class: a named node in the class tree with the
// selectors its instances answer. Classes are found by name (the role of
// NSClassFromString), so kind-of tests and "does it answer this selector"
// work on objects the caller never linked against. A test can hide a class
// or take a selector away to reach the callers' fallback paths.
#include <any>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/runtime/value.h"

namespace rt {

class Class;
class Invocation;
struct HookInfo;

enum class HookPosition { After = 0, Instead = 1 };
using HookBlock = std::function<void(HookInfo&)>;
using HookToken = std::uint64_t;

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  // A copy has copies of the associated objects.
  Object(const Object& other);
  Object& operator=(const Object& other);
  virtual ~Object() = default;

  static const Class& staticClass();
  virtual const Class& objcClass() const { return staticClass(); }

  // NO for a null class: a class the host lacks makes kind-of tests fail.
  bool isKindOfClass(const Class* cls) const;
  bool isMemberOfClass(const Class* cls) const;
  bool isKindOfClass(std::string_view className) const;
  // What the class answers; a forwarding proxy answers for what it wraps.
  virtual bool respondsToSelector(std::string_view selector) const;

  // Identity unless a class defines its own equality.
  virtual bool isEqual(const Object& other) const { return this == &other; }
  virtual std::string description() const;

  // Associated objects: strong references kept with the instance; an empty
  // value removes the entry. The pointer `associatedObject` answers holds
  // until the next change to this object's associations.
  void setAssociatedObject(const void* key, std::any value);
  const std::any* associatedObject(const void* key) const;
  template <class T>
  T associated(const void* key, T fallback = T{}) const {
    const std::any* a = associatedObject(key);
    if (!a) return fallback;
    const T* t = std::any_cast<T>(a);
    return t ? *t : fallback;
  }
  // Starts loading the associations into the processor's cache, so a walk
  // over many objects waits for several at once rather than each in turn.
  void prefetchAssociations() const { __builtin_prefetch(associated_.get()); }

 protected:
  // Runs a hookable method: the hooks installed on the receiver's class or
  // its superclasses for `selector` see the call, whoever made it.
  // `implementation` is the method's own body; its result is the call's.
  // The arguments and the body's function object are only built when a
  // hook is to see the call.
  template <class Implementation>
  Value dispatch(std::string_view selector, std::initializer_list<Value> arguments, Implementation&& implementation) {
    if (!isHooked(selector)) return implementation();
    return dispatchHooked(selector, std::vector<Value>(arguments),
                          std::function<Value()>(std::forward<Implementation>(implementation)));
  }

 private:
  bool isHooked(std::string_view selector) const;
  Value dispatchHooked(std::string_view selector, std::vector<Value> arguments, std::function<Value()> implementation);

  // A few entries per object at most: one block holding a count and the
  // entries, searched in order, costs less time and room than a hash table
  // (a look-up is one step away from the object). Null on most objects
  // (every model object) which never have any.
  struct Associations;
  struct AssociationsDeleter {
    void operator()(Associations* block) const;
  };
  std::unique_ptr<Associations, AssociationsDeleter> associated_;
};

class Class {
 public:
  using ClassMethod = std::function<Value(const std::vector<Value>&)>;

  // Registers a class once; later calls with the same name return it.
  static Class& define(std::string name, const Class* superclass, std::initializer_list<std::string_view> selectors = {});

  const std::string& name() const { return name_; }
  const Class* superclass() const { return superclass_; }
  bool isSubclassOf(const Class& other) const;  // inclusive

  bool instancesRespondToSelector(std::string_view selector) const;
  void addInstanceSelector(std::string_view selector);
  // Tests: make the stand-in lack a selector (inherited ones included).
  void removeInstanceSelector(std::string_view selector);

  // Class methods reachable by name (scripts and other plug-ins call the
  // plug-in's class methods this way).
  void addClassMethod(std::string_view selector, ClassMethod method);
  bool respondsToClassSelector(std::string_view selector) const;
  Value performClassSelector(std::string_view selector, const std::vector<Value>& arguments = {}) const;

  // Runs `block` after or instead of `selector` for every instance of this
  // class and its subclasses. Throws when instances do not answer it.
  HookToken hookSelector(std::string_view selector, HookPosition position, HookBlock block) const;
  static void removeHook(HookToken token);

 private:
  Class(std::string name, const Class* superclass);
  friend class Object;
  friend void resetRuntimeForTesting();

  // Looked up by any text without making a string of it.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

  std::string name_;
  const Class* superclass_;
  TextSet selectors_;
  TextSet removedSelectors_;
  std::unordered_map<std::string, ClassMethod, TextHash, std::equal_to<>> classMethods_;
};

// The class registered under `name`, or null when there is none or a test
// hid it.
const Class* NSClassFromString(std::string_view name);
void setClassHidden(std::string_view name, bool hidden);

// Tests: forget every installed hook and unhide every class.
void resetRuntimeForTesting();

// The call handed to hooks. An instead-hook may `invoke` the original
// implementation and read or replace the return value.
class Invocation : public Object {
 public:
  static const Class& staticClass();
  const Class& objcClass() const override { return staticClass(); }

  Invocation(ObjectPtr target, std::string selector, std::vector<Value> arguments, std::function<Value()> implementation);

  const ObjectPtr& target() const { return target_; }
  const std::string& selector() const { return selector_; }
  const std::vector<Value>& arguments() const { return arguments_; }
  void invoke();
  const Value& returnValue() const { return returnValue_; }
  void setReturnValue(Value value) { returnValue_ = std::move(value); }
  // The slot an instead-hook writes the call's result into.
  Value* returnValueSlot() { return &returnValue_; }

 private:
  ObjectPtr target_;
  std::string selector_;
  std::vector<Value> arguments_;
  std::function<Value()> implementation_;
  Value returnValue_;
};

// What a hook block receives. An absent object argument is a null Value,
// the facility's null placeholder.
struct HookInfo {
  ObjectPtr instance;
  std::vector<Value> arguments;
  std::shared_ptr<Invocation> originalInvocation;
};

}  // namespace rt

// Declares the runtime class of a C++ class. Put in the class body.
#define RT_CLASS(Name)                              \
 public:                                            \
  static const ::rt::Class& staticClass();          \
  const ::rt::Class& objcClass() const override {   \
    return staticClass();                           \
  }                                                 \
                                                    \
 private:

// Defines it in a source file, with its superclass and answered selectors.
// The class registers at start-up, so it is found by name before first use.
#define RT_DEFINE_CLASS(Name, Super, ...) RT_DEFINE_CLASS_NAMED(Name, #Name, Super, __VA_ARGS__)

// The same for a C++ class whose runtime name differs from its C++ name.
#define RT_DEFINE_CLASS_NAMED(Name, RuntimeName, Super, ...)                                                \
  const ::rt::Class& Name::staticClass() {                                                                  \
    static const ::rt::Class& cls = ::rt::Class::define(RuntimeName, &Super::staticClass(), {__VA_ARGS__}); \
    return cls;                                                                                             \
  }                                                                                                         \
  namespace {                                                                                               \
  [[maybe_unused]] const ::rt::Class& rtRegistered##Name = Name::staticClass();                             \
  }

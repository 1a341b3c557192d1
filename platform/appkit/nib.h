#pragma once
// Builders registered under a nib or storyboard identifier make the views
// and controllers that the plug-in loads by name.
//
// Contract: a nib builder makes fresh top-level objects on every
// instantiation; each object built (top-level objects, the subviews of
// top-level views and the views of top-level controllers) is sent
// `awakeFromNib` once, after the whole nib is built. `nibNamed` answers
// null for an unregistered name. A storyboard answers null for an
// unregistered storyboard name and throws NSInvalidArgumentException for
// an unknown controller identifier, as the host does.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/object.h"

namespace appkit {

class NSNib : public rt::Object {
  RT_CLASS(NSNib)
 public:
  using Builder = std::function<std::vector<rt::ObjectPtr>(const rt::ObjectPtr& owner)>;

  static void registerNib(const std::string& name, Builder builder);
  static void unregisterNib(const std::string& name);
  static std::shared_ptr<NSNib> nibNamed(const std::string& name);

  explicit NSNib(std::string name, Builder builder) : name_(std::move(name)), builder_(std::move(builder)) {}
  const std::string& name() const { return name_; }
  std::vector<rt::ObjectPtr> instantiateWithOwner(const rt::ObjectPtr& owner) const;

  // The first top-level object of nib `name` that is a T; null when none.
  template <class T>
  static std::shared_ptr<T> firstObjectOfClass(const std::string& name, const rt::ObjectPtr& owner = nullptr) {
    auto nib = nibNamed(name);
    if (!nib) return nullptr;
    for (const auto& o : nib->instantiateWithOwner(owner))
      if (auto t = std::dynamic_pointer_cast<T>(o)) return t;
    return nullptr;
  }

  // Tests: forget every registered nib and storyboard.
  static void resetRegistry();

 private:
  std::string name_;
  Builder builder_;
};

class NSStoryboard : public rt::Object {
  RT_CLASS(NSStoryboard)
 public:
  using Builder = std::function<rt::ObjectPtr()>;

  static void registerController(const std::string& storyboard, const std::string& identifier, Builder builder);
  static std::shared_ptr<NSStoryboard> storyboardWithName(const std::string& name);

  explicit NSStoryboard(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  rt::ObjectPtr instantiateControllerWithIdentifier(const std::string& identifier);

 private:
  std::string name_;
};

// Sends awakeFromNib once to `objects` and everything built under them.
void awakeBuiltObjects(const std::vector<rt::ObjectPtr>& objects);

}  // namespace appkit

#pragma once
// An object of a class made at run time under a unique name, whose
// selectors call the script's own functions: what a timer or a control
// needs as its target.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/runtime/object.h"

namespace zelto::script {

class MochaJSDelegate : public rt::Object {
 public:
  using Handler = std::function<void(const rt::Value& argument)>;
  // `handlers` maps each selector the class answers to its handler.
  static std::shared_ptr<MochaJSDelegate> make(std::map<std::string, Handler> handlers);

  const rt::Class& objcClass() const override { return *class_; }
  // Calls the handler of `selector`; nothing for a selector it lacks.
  void perform(const std::string& selector, const rt::Value& argument);

  MochaJSDelegate(const rt::Class& cls, std::map<std::string, Handler> handlers)
      : class_(&cls), handlers_(std::move(handlers)) {}

 private:
  const rt::Class* class_;
  std::map<std::string, Handler> handlers_;
};

}  // namespace zelto::script

/*
 * Builds delegate objects whose class is defined at run time with one instance selector per
 * handler. `perform` then routes a selector to the handler stored for it.
 */
#include "plugin/export/script/lib/mocha_js_delegate.h"

#include <atomic>

namespace zelto::script {

std::shared_ptr<MochaJSDelegate> MochaJSDelegate::make(std::map<std::string, Handler> handlers) {
  // Classes live as long as the process, as the host's runtime keeps them.
  static std::atomic<unsigned> counter{0};
  // Each call takes the next counter value, so the third delegate made gets the class
  // MochaJSDelegate_DynamicClass_3.
  std::string name = "MochaJSDelegate_DynamicClass_" + std::to_string(++counter);
  auto& cls = rt::Class::define(name, &rt::Object::staticClass());
  for (const auto& [selector, handler] : handlers) cls.addInstanceSelector(selector);
  return std::make_shared<MochaJSDelegate>(cls, std::move(handlers));
}

void MochaJSDelegate::perform(const std::string& selector, const rt::Value& argument) {
  auto found = handlers_.find(selector);
  if (found != handlers_.end() && found->second) found->second(argument);
}

}  // namespace zelto::script

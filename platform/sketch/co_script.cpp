/*
 * Evaluates script text against a process-wide table of named native functions. `executeString`
 * goes through the hookable `dispatch` to `evaluate`, which reads only the last line, resolves an
 * optional class-message argument, and calls the named function with that argument and the
 * engine's own ScriptState. Every failure is routed to `report`. The function table is shared by
 * all engines, while the state and the error controller belong to each engine.
 */
#include "platform/sketch/co_script.h"

#include <algorithm>
#include <map>
#include <regex>

#include "platform/foundation/console.h"

namespace sketch {
namespace {

std::map<std::string, COScript::Function, std::less<>>& functions() {
  // Built on first use and never deleted, so it exists whatever the order of static initialisation
  // and is never destroyed.
  static auto* table = new std::map<std::string, COScript::Function, std::less<>>;
  return *table;
}

std::string trimmed(const std::string& s) {
  const char* space = " \t\r";
  std::size_t first = s.find_first_not_of(space);
  if (first == std::string::npos) return "";
  // Only spaces, tabs and carriage returns are stripped, so " \tfoo();\r" becomes "foo();", while
  // a newline is never trimmed here.
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

}  // namespace

RT_DEFINE_CLASS(ScriptBlock, rt::Object, "call:")

const rt::Class& COScript::staticClass() {
  static const rt::Class& cls = []() -> const rt::Class& {
    auto& c = rt::Class::define("COScript", &rt::Object::staticClass(), {"setErrorController:", "executeString:"});
    c.addClassMethod("new", [](const std::vector<rt::Value>&) { return rt::Value(std::make_shared<COScript>()); });
    return c;
  }();
  return cls;
}

void COScript::registerFunction(const std::string& name, Function function) { functions()[name] = std::move(function); }

void COScript::removeFunction(const std::string& name) { functions().erase(name); }

void COScript::setErrorController(std::weak_ptr<COScriptErrorController> controller) {
  errorController_ = std::move(controller);
}

rt::Value COScript::executeString(const std::string& text) {
  return dispatch("executeString:", {text}, [this, &text] { return evaluate(text); });
}

rt::Value COScript::evaluate(const std::string& text) {
  // The source is stored even when the last line turns out blank and nothing is called.
  state_.source = text;
  std::size_t start = text.rfind('\n');
  const std::string line = trimmed(start == std::string::npos ? text : text.substr(start + 1));
  const std::int64_t lineNumber = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (line.empty() || line.starts_with("//")) return rt::Value();

  // A name may contain $. The argument is everything between the first "(" and the last ")", so
  // "run([Doc make]);" gives the name "run" and the argument "[Doc make]".
  static const std::regex callLine(R"(^([A-Za-z_$][\w$]*)\((.*)\);?$)");
  // Allows one class name and one selector with no colon, so the class method is always called
  // without arguments.
  static const std::regex message(R"(^\[\s*([A-Za-z_]\w*)\s+([A-Za-z_]\w*)\s*\]$)");
  std::smatch call;
  if (!std::regex_match(line, call, callLine)) {
    report("SyntaxError: cannot evaluate '" + line + "'", lineNumber);
    return rt::Value();
  }
  const std::string name = call[1];
  const std::string argumentText = trimmed(call[2]);

  rt::Value argument;
  if (!argumentText.empty()) {
    std::smatch send;
    if (!std::regex_match(argumentText, send, message)) {
      report("SyntaxError: cannot evaluate '" + argumentText + "'", lineNumber);
      return rt::Value();
    }
    const rt::Class* cls = rt::NSClassFromString(send[1].str());
    if (!cls) {
      report("ReferenceError: Can't find variable: " + send[1].str(), lineNumber);
      return rt::Value();
    }
    if (!cls->respondsToClassSelector(send[2].str())) {
      report("TypeError: " + send[1].str() + " does not answer " + send[2].str(), lineNumber);
      return rt::Value();
    }
    try {
      // An exception from the class method is reported at the call line, and the named function is
      // then not called.
      argument = cls->performClassSelector(send[2].str());
    } catch (...) {
      report(rt::describeCurrentException(), lineNumber);
      return rt::Value();
    }
  }

  auto function = functions().find(name);
  if (function == functions().end()) {
    report("ReferenceError: Can't find variable: " + name, lineNumber);
    return rt::Value();
  }
  // A copy: the function may register or remove functions while it runs.
  Function body = function->second;
  try {
    return body(argument, state_);
  } catch (const ScriptError& error) {
    report(error.description(), error.line());
  } catch (...) {
    report(rt::describeCurrentException(), lineNumber);
  }
  return rt::Value();
}

void COScript::report(const std::string& message, std::int64_t line) {
  // The controller is held weakly; once it has been freed, errors fall back to the console.
  if (auto controller = errorController_.lock())
    controller->coscript(*this, message, line, "");
  else
    ns::logToConsole("COScript: line " + std::to_string(line) + ": " + message);
}

}  // namespace sketch

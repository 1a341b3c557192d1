#pragma once
// The host's scripting bridge: an engine that executes a script text.
//
// There is no script language here. The functions a script defines are
// native entries registered by name; executing a text runs its last line,
// which must be a call of one such function.
//
// Contract:
// - "COScript" is found by name; its class method "new" makes an engine.
//   Each engine has its own ScriptState, so nothing of one engine's runs
//   reaches another engine; runs on the same engine share the globals.
// - `executeString(text)` (hookable as "executeString:") evaluates the
//   text's last line. A blank line or a "//" comment calls nothing. A call
//   line has the form `name(argument);` where the argument is empty (the
//   function gets null) or a message to a class found by name,
//   `[ClassName selector]`, whose result the function gets. The result of
//   the call is the result of `executeString`; null after an error.
// - Every error of a run goes to the error controller as
//   (engine, message, line number, source URL ""), then the run ends:
//   an unknown function or class ("ReferenceError: Can't find variable:
//   <name>"), a class that does not answer the selector ("TypeError:
//   <ClassName> does not answer <selector>"), any other last line
//   ("SyntaxError: ..."), and anything the function throws (its
//   description; the line is the call line's unless it is a ScriptError
//   that names its own). Without an error controller the error is printed
//   on the host's console (standard error).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/exception.h"
#include "platform/runtime/object.h"

namespace sketch {

class COScript;

// What a running script keeps: the text being executed and the script-wide
// variables, which live as long as the engine.
struct ScriptState {
  std::string source;
  rt::Value globals = rt::Value::Dictionary{};
};

// An error a script function raises at a line of its own.
class ScriptError : public rt::Exception {
 public:
  ScriptError(std::string message, std::int64_t line) : rt::Exception("Error", std::move(message)), line_(line) {}
  std::int64_t line() const { return line_; }

 private:
  std::int64_t line_;
};

// A function handed across the bridge as a block, such as the completion a
// script passes to a class method it calls by name.
class ScriptBlock : public rt::Object {
  RT_CLASS(ScriptBlock)
 public:
  using Body = std::function<rt::Value(const std::vector<rt::Value>& arguments)>;
  explicit ScriptBlock(Body body) : body_(std::move(body)) {}
  rt::Value call(const std::vector<rt::Value>& arguments) const { return body_ ? body_(arguments) : rt::Value(); }

 private:
  Body body_;
};

class COScriptErrorController {
 public:
  virtual ~COScriptErrorController() = default;
  virtual void coscript(COScript& engine, const std::string& error, std::int64_t lineNumber,
                        const std::string& sourceURL) = 0;
};

class COScript : public rt::Object {
  RT_CLASS(COScript)
 public:
  using Function = std::function<rt::Value(const rt::Value& argument, ScriptState& state)>;

  // The functions scripts define. A later registration replaces an earlier
  // one of the same name.
  static void registerFunction(const std::string& name, Function function);
  static void removeFunction(const std::string& name);

  // Held weakly, as a delegate.
  void setErrorController(std::weak_ptr<COScriptErrorController> controller);
  rt::Value executeString(const std::string& text);

 private:
  rt::Value evaluate(const std::string& text);
  void report(const std::string& message, std::int64_t line);

  std::weak_ptr<COScriptErrorController> errorController_;
  ScriptState state_;
};

}  // namespace sketch

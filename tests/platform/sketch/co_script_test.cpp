/*
 * Drives the COScript engine through registered functions. A script's last line must be a call to
 * a function registered by name, and its argument may be the result of a bracketed class message.
 * Failures go to the error controller with a message and line, and executeString returns null. The
 * fixture defines COScriptTestSource with the class methods context and failing, and records each
 * function it registers so TearDown can remove it. Engines are made through the runtime's "new"
 * class selector with a RecordingController attached.
 */
#include "platform/sketch/co_script.h"

#include "tests/platform/sketch/document_builder.h"

namespace zelto::test {
namespace {

struct ReportedError {
  std::string message;
  std::int64_t line;
};

class RecordingController : public sketch::COScriptErrorController {
 public:
  std::vector<ReportedError> errors;
  // Only the message and line are kept; the engine and the last string are ignored.
  void coscript(sketch::COScript&, const std::string& error, std::int64_t lineNumber, const std::string&) override {
    errors.push_back({error, lineNumber});
  }
};

class COScriptTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    auto& cls = const_cast<rt::Class&>(rt::Class::define("COScriptTestSource", &rt::Object::staticClass()));
    cls.addClassMethod("context", [](const std::vector<rt::Value>&) { return rt::Value::dictOf({{"answer", 42}}); });
    cls.addClassMethod("failing", [](const std::vector<rt::Value>&) -> rt::Value {
      throw rt::Exception("no context");
    });
  }
  void TearDown() override {
    // Functions are registered through a static call, so they are removed here; otherwise they
    // would leak into later tests.
    for (const auto& name : registered) sketch::COScript::removeFunction(name);
    HostTest::TearDown();
  }

  void define(const std::string& name, sketch::COScript::Function function) {
    sketch::COScript::registerFunction(name, std::move(function));
    registered.push_back(name);
  }

  std::shared_ptr<sketch::COScript> engine() {
    auto made = rt::NSClassFromString("COScript")->performClassSelector("new").as<sketch::COScript>();
    made->setErrorController(controller);
    return made;
  }

  std::shared_ptr<RecordingController> controller = std::make_shared<RecordingController>();
  std::vector<std::string> registered;
};

TEST_F(COScriptTest, TheLastLineCallsTheFunctionWithTheClassMessagesResult) {
  rt::Value seen;
  std::string source;
  define("entry", [&](const rt::Value& argument, sketch::ScriptState& state) {
    seen = argument;
    source = state.source;
    return rt::Value("done");
  });
  auto script = engine();
  EXPECT_TRUE(script->respondsToSelector("setErrorController:"));
  // Only the last line is evaluated, so "var x = 1;" has no effect. The bracketed class message
  // yields {answer: 42}, and state.source receives the whole text.
  const std::string text = "// JS File: main\nvar x = 1;\nentry([COScriptTestSource context]);";
  EXPECT_EQ(script->executeString(text), rt::Value("done"));
  EXPECT_EQ(seen, rt::Value::dictOf({{"answer", 42}}));
  EXPECT_EQ(source, text);

  // Empty parentheses pass a null argument.
  EXPECT_EQ(script->executeString("entry();"), rt::Value("done"));
  EXPECT_TRUE(seen.isNull());
  EXPECT_TRUE(controller->errors.empty());
}

TEST_F(COScriptTest, GlobalsLastAsLongAsTheEngine) {
  define("count", [](const rt::Value&, sketch::ScriptState& state) {
    // A missing "runs" reads as null, and null converts to 0, so the first run stores 1.
    state.globals.set("runs", state.globals["runs"].intValue() + 1);
    return state.globals["runs"];
  });
  auto first = engine();
  EXPECT_EQ(first->executeString("count();"), rt::Value(1));
  EXPECT_EQ(first->executeString("count();"), rt::Value(2));
  // A new engine starts with empty globals, so its count restarts at 1 while the first engine had
  // reached 2.
  EXPECT_EQ(engine()->executeString("count();"), rt::Value(1));
}

TEST_F(COScriptTest, TextsWithoutACallLineCallNothing) {
  int calls = 0;
  define("entry", [&](const rt::Value&, sketch::ScriptState&) { return rt::Value(++calls); });
  // Here the last line is empty, a comment, or only spaces, so no function is called and no error
  // is reported.
  for (const char* text : {"", "entry();\n", "entry();\n// the end", "   "})
    EXPECT_TRUE(engine()->executeString(text).isNull()) << text;
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(controller->errors.empty());
}

TEST_F(COScriptTest, ErrorsGoToTheErrorControllerWithTheirLine) {
  define("throws", [](const rt::Value&, sketch::ScriptState&) -> rt::Value { throw rt::Exception("boom"); });
  define("raises", [](const rt::Value&, sketch::ScriptState&) -> rt::Value {
    throw sketch::ScriptError("TypeError: undefined is not an object", 7);
  });
  struct Case {
    const char* lastLine;
    const char* message;
    std::int64_t line;
  };
  for (const auto& c : {
           Case{"missing();", "ReferenceError: Can't find variable: missing", 3},
           Case{"throws([NoSuchClass context]);", "ReferenceError: Can't find variable: NoSuchClass", 3},
           Case{"throws([COScriptTestSource nothing]);", "TypeError: COScriptTestSource does not answer nothing", 3},
           Case{"throws([COScriptTestSource failing]);", "no context", 3},
           Case{"throws(context);", "SyntaxError: cannot evaluate 'context'", 3},
           Case{"var y = 2;", "SyntaxError: cannot evaluate 'var y = 2;'", 3},
           Case{"throws();", "boom", 3},
           Case{"raises();", "TypeError: undefined is not an object", 7},
       }) {
    controller->errors.clear();
    EXPECT_TRUE(engine()->executeString(std::string("// one\n// two\n") + c.lastLine).isNull());
    ASSERT_EQ(controller->errors.size(), 1u) << c.lastLine;
    EXPECT_EQ(controller->errors[0].message, c.message);
    EXPECT_EQ(controller->errors[0].line, c.line) << c.lastLine;
  }
}

TEST_F(COScriptTest, AScriptBlockCallsItsBody) {
  std::vector<rt::Value> received;
  auto block = std::make_shared<sketch::ScriptBlock>([&](const std::vector<rt::Value>& arguments) {
    received = arguments;
    return rt::Value(true);
  });
  EXPECT_EQ(block->call({1, "two"}), rt::Value(true));
  EXPECT_EQ(received, (std::vector<rt::Value>{1, "two"}));
  // ScriptBlock is registered with the runtime, so it can be found by name.
  EXPECT_TRUE(rt::NSClassFromString("ScriptBlock"));
}

}  // namespace
}  // namespace zelto::test

// The trace names paths inside the output folder relative to it, and leaves
// every other text of a line as it is.
#include <gtest/gtest.h>

#include <sstream>

#include "apps/zelto-sim/trace.h"
#include "platform/foundation/json.h"

namespace trace_test {

using rt::Value;

// Each case sets the trace's folder, emits one "step" line and parses it as JSON. Only values
// under "path" or in the "files" list are rewritten, and only when they start with the folder and
// a separator. Messages, bodies, look-alike prefixes and an empty folder are left untouched.
TEST(TraceTest, OnlyPathFieldsInsideTheFolderAreWrittenRelativeToIt) {
  struct Case {
    const char* label;
    const char* folder;
    Value fields;
    Value written;
  };
  const Value body = Value::dictOf({{"file", "/out/shot.png"}});
  for (const auto& c : {
           Case{"a path field", "/out", Value::dictOf({{"path", "/out/shots/a.png"}}),
                Value::dictOf({{"path", "shots/a.png"}})},
           Case{"a folder given with its slash", "/out/", Value::dictOf({{"path", "/out/a.png"}}),
                Value::dictOf({{"path", "a.png"}})},
           Case{"paths in a list", "/out", Value::dictOf({{"files", Value::arrayOf({"/out/a", "/else/b", "c"})}}),
                Value::dictOf({{"files", Value::arrayOf({"a", "/else/b", "c"})}})},
           Case{"a message naming a path", "/out", Value::dictOf({{"message", "cannot open the log /out/run.log"}}),
                Value::dictOf({{"message", "cannot open the log /out/run.log"}})},
           Case{"a folder that only shares the start", "/out", Value::dictOf({{"path", "/outside/a.png"}}),
                Value::dictOf({{"path", "/outside/a.png"}})},
           Case{"a request's body", "/out", Value::dictOf({{"body", body}}), Value::dictOf({{"body", body}})},
           Case{"no folder", "", Value::dictOf({{"path", "/out/a.png"}}), Value::dictOf({{"path", "/out/a.png"}})},
       }) {
    std::ostringstream out;
    zelto::sim::Trace trace(out);
    // An empty folder, as in the "no folder" case, leaves every path as given.
    trace.setFolder(c.folder);
    trace.emit("step", c.fields);
    auto line = ns::parseJSON(out.str());
    // If the output is not one JSON value, the assertion stops the whole loop at that case's
    // label.
    ASSERT_TRUE(line) << c.label;
    EXPECT_EQ((*line)["kind"], Value("step")) << c.label;
    // "t" and "kind" are removed so the comparison covers only the fields passed to `emit`.
    line->erase("t");
    line->erase("kind");
    EXPECT_EQ(*line, c.written) << c.label << ": " << out.str();
  }
}

}  // namespace trace_test

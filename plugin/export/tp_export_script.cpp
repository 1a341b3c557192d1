#include "plugin/export/tp_export_script.h"

#include "plugin/export/script/send_to_zelto.h"
#include "plugin/host/flags.h"

namespace zelto {
namespace {

// The script's files in the order they are joined, the main file first;
// their functions are registered with the host's scripting bridge under
// the same names when the script is loaded.
constexpr const char* kExportScript =
    "// JS File: send_to_zelto\n"
    "// JS File: lib/MochaJSDelegate\n"
    "// JS File: export/ScreenTemplate\n"
    "// JS File: export/predicates\n"
    "// JS File: export/dialog\n"
    "// JS File: export/utils\n"
    "// JS File: export/export\n"
    "// JS File: export/color\n"
    "// JS File: export/text\n"
    "// JS File: export/fonts\n";

}  // namespace

void TPExportScript::loadScript() {
  tp_exportScript = kExportScript;
  script::registerScriptEntries();
}

}  // namespace zelto

#include "plugin/export/tp_co_script.h"

#include "platform/sketch/document.h"
#include "plugin/export/tp_export_script.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"

namespace zelto {

RT_DEFINE_CLASS(TPCOScript, rt::Object, "call:", "coscript:hadError:onLineNumber:atSourceURL:", "previewStarlane",
                "exportWebCode", "exportEmailCode", "exportHandoffCode", "exportSelectedLayer")

void TPCOScript::load() {
  tpProtect("+[TPCOScript load]", [] { TPExportScript::loadScript(); });
}

std::shared_ptr<TPCOScript> TPCOScript::sharedInstance() {
  // Never destroyed: engines hold the runner as their error controller.
  static const auto* instance = new std::shared_ptr<TPCOScript>(std::make_shared<TPCOScript>());
  return *instance;
}

void TPCOScript::call(const std::string& entry) {
  tpProtect("-[TPCOScript call:]", [&] {
    const rt::Class* cls = rt::NSClassFromString("COScript");
    if (!cls) return;
    // A new engine per run, so no script-wide variable survives a run.
    auto engine = cls->performClassSelector("new").as<sketch::COScript>();
    if (!engine) return;
    tpProtect("-[TPCOScript call:]", [&] {
      if (engine->respondsToSelector("setErrorController:"))
        engine->setErrorController(std::static_pointer_cast<TPCOScript>(shared_from_this()));
    });
    engine->executeString(tp_exportScript + "\n" + entry + "([TPSketch staticJSContextWithCurrentDoc]);");
  });
}

void TPCOScript::coscript(sketch::COScript&, const std::string& error, std::int64_t lineNumber, const std::string&) {
  tpLogErrorLine("-[TPCOScript coscript:hadError:onLineNumber:atSourceURL:]",
                 "JS Exception: " + error + " (script line " + std::to_string(lineNumber) + ")");
}

void TPCOScript::callExporting(const std::string& entry) {
  // Lowered however the run ends: layout keeps skipping work while it is up.
  struct Lower {
    ~Lower() { tp_isExporting = false; }
  } lower;
  tp_isExporting = true;
  // The run's copies and the changes it takes back leave no undo step.
  auto document = TPHostAccess::currentDocument();
  sketch::UndoRegistrationOff quiet(document ? document->undoManager() : nullptr);
  call(entry);
}

void TPCOScript::previewStarlane() { callExporting("previewInBrowser"); }
void TPCOScript::exportWebCode() { callExporting("exportWebCode"); }
void TPCOScript::exportEmailCode() { callExporting("exportEmailCode"); }
void TPCOScript::exportHandoffCode() { callExporting("exportHandoffCode"); }
void TPCOScript::exportSelectedLayer() { callExporting("exportSelectedLayer"); }

}  // namespace zelto

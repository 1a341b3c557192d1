#pragma once
// Runs the embedded export script through the host's scripting bridge: the
// whole script text followed by one call of a named entry function, which
// receives the plug-in context with the current document and selection.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime/object.h"
#include "platform/sketch/co_script.h"

namespace zelto {

class TPCOScript : public rt::Object, public sketch::COScriptErrorController {
  RT_CLASS(TPCOScript)
 public:
  // Class-load step: puts the export script's text in `tp_exportScript`.
  static void load();
  static std::shared_ptr<TPCOScript> sharedInstance();

  // Runs the script with one call of `entry` in a fresh engine and returns
  // when the entry returns. Nothing runs when the host has no "COScript".
  void call(const std::string& entry);

  // The engine's error callback: the script's uncaught errors are logged.
  void coscript(sketch::COScript& engine, const std::string& error, std::int64_t lineNumber,
                const std::string& sourceURL) override;

  // Export entries: `tp_isExporting` is YES exactly while each runs.
  void previewStarlane();
  void exportWebCode();
  void exportEmailCode();
  void exportHandoffCode();
  void exportSelectedLayer();

 private:
  void callExporting(const std::string& entry);
};

}  // namespace zelto

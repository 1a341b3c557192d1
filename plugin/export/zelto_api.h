#pragma once
// Services for other plug-ins, which reach them by class name ("ZeltoAPI")
// at run time and so need nothing of the plug-in at build time.
//
// By name, "doesDocumentHaveZeltoProperties:" takes the document and
// answers a bool; "prepareForExportWithInputDocument:outputPath:
// artboardIDs:completionBlock:" takes the document, the output path, an
// array of artboard object IDs or null, and a sketch::ScriptBlock called
// with (prepared document or null, error or null); the error is a
// dictionary with "domain", "code" and "localizedDescription".
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/runtime/object.h"

namespace sketch {
class MSDocument;
}

namespace zelto {

class ZeltoAPI : public rt::Object {
  RT_CLASS(ZeltoAPI)
 public:
  using Completion =
      std::function<void(const std::shared_ptr<sketch::MSDocument>& document, const std::optional<ns::Error>& error)>;

  // YES when a page is marked as using the plug-in's layout, or a layer
  // inside an artboard has a stored kind or property dictionary; that
  // layer's page is then marked. Layers directly on a page are not
  // examined.
  static bool doesDocumentHaveZeltoProperties(const std::shared_ptr<sketch::MSDocument>& document);
  // Not available yet: answers the error "not available" at once.
  static void prepareForExportWithInputDocument(const std::shared_ptr<sketch::MSDocument>& document,
                                                const std::string& outputPath, const rt::Value& artboardIDs,
                                                const Completion& completion);
};

}  // namespace zelto

#pragma once
// Copies of documents for other export tools: the plug-in's layout on the
// copy's current page is turned into plain layers (symbols with layout
// detached, texts fitted, stacks and padding applied a last time, then
// every plug-in value removed). The input document is never changed.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/view.h"
#include "platform/foundation/error.h"

namespace sketch {
class MSDocument;
class MSLayer;
}  // namespace sketch

namespace zelto {

inline constexpr const char* kPrepareErrorDomain = "com.zeltoapp";

class TPPrepareForThirdPartyExport : public appkit::NSView {
  RT_CLASS(TPPrepareForThirdPartyExport)
 public:
  using Completion =
      std::function<void(const std::shared_ptr<sketch::MSDocument>& document, const std::optional<ns::Error>& error)>;

  // Menu flow: duplicates the current document, prepares the copy, leaves
  // it open and tells the user.
  static void prepareForThirdPartyExport();
  // Duplicates `input`, prepares the copy (only the top-level layers with
  // these ids; all for none) and saves it to `outputPath` (save-as: the
  // copy becomes that file; else it keeps no file). With `closeDoc` the
  // copy is closed once its save has ended. `completion` runs once.
  static void prepareForExportWithInputDocument(const std::shared_ptr<sketch::MSDocument>& input,
                                                const std::string& outputPath,
                                                const std::optional<std::vector<std::string>>& artboardIDs,
                                                bool closeDoc, bool saveAs, Completion completion);
  static void prepareForExportWithInputDocument(const std::shared_ptr<sketch::MSDocument>& input,
                                                const std::string& outputPath, Completion completion);
  // The preparation of the document's current page. The detach flag and
  // the detach document are set only while it runs, however it ends.
  static void detachAllSymbols(const std::shared_ptr<sketch::MSDocument>& document, bool mask,
                               const std::optional<std::vector<std::string>>& artboardIDs);

  void run();
  void runAfterDuplicate(const std::shared_ptr<sketch::MSDocument>& duplicate);
  void runWithPath(const std::string& path);

  std::shared_ptr<sketch::MSDocument> immutableDocument;
  std::shared_ptr<sketch::MSDocument> document;
};

void tp_adjustTextContainerFramesRecursive(const std::shared_ptr<sketch::MSLayer>& layer);
void tp_updateParentStacksAfterHeightChange(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_applyStacksAndPaddingRecursive(const std::shared_ptr<sketch::MSLayer>& layer);
void tp_removeAllStacksRecursive(const std::shared_ptr<sketch::MSLayer>& layer);
void tp_removeZeltoPropertiesRecursive(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto

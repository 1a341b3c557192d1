#pragma once
// The export façade: its entry points start an export run of the embedded
// script through the script runner and keep the caller's completion for
// the run's result.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/runtime/object.h"

namespace zelto {

class TPExport : public rt::Object {
  RT_CLASS(TPExport)
 public:
  // A page run's result: the export package document, or an error.
  using DocCompletion = std::function<void(const rt::ObjectPtr& appDocument, const std::optional<ns::Error>& error)>;
  // A single-layer run's result: the package folder, or an error.
  using FileCompletion = std::function<void(const std::string& path, const std::optional<ns::Error>& error)>;

  static std::shared_ptr<TPExport> sharedInstance();

  // Each returns when the script's run has ended.
  static void createPreviewWithCompletion(DocCompletion completion);
  static void exportHTMLForEmail(bool email, DocCompletion completion);
  static void exportSpecsWithCompletion(DocCompletion completion);
  static void exportSelectionForInteractionsWithCompletion(FileCompletion completion);

  const DocCompletion& docCompletionBlock() const { return docCompletionBlock_; }
  const FileCompletion& fileCompletionBlock() const { return fileCompletionBlock_; }

 private:
  DocCompletion docCompletionBlock_;
  FileCompletion fileCompletionBlock_;
};

}  // namespace zelto

#include "plugin/export/tp_export.h"

#include "plugin/export/tp_co_script.h"

namespace zelto {

RT_DEFINE_CLASS(TPExport, rt::Object)

std::shared_ptr<TPExport> TPExport::sharedInstance() {
  static const auto* instance = new std::shared_ptr<TPExport>(std::make_shared<TPExport>());
  return *instance;
}

void TPExport::createPreviewWithCompletion(DocCompletion completion) {
  sharedInstance()->docCompletionBlock_ = std::move(completion);
  TPCOScript::sharedInstance()->previewStarlane();
}

void TPExport::exportHTMLForEmail(bool email, DocCompletion completion) {
  sharedInstance()->docCompletionBlock_ = std::move(completion);
  if (email)
    TPCOScript::sharedInstance()->exportEmailCode();
  else
    TPCOScript::sharedInstance()->exportWebCode();
}

void TPExport::exportSpecsWithCompletion(DocCompletion completion) {
  sharedInstance()->docCompletionBlock_ = std::move(completion);
  TPCOScript::sharedInstance()->exportHandoffCode();
}

void TPExport::exportSelectionForInteractionsWithCompletion(FileCompletion completion) {
  sharedInstance()->fileCompletionBlock_ = std::move(completion);
  TPCOScript::sharedInstance()->exportSelectedLayer();
}

}  // namespace zelto

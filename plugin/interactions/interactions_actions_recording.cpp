#include "plugin/interactions/interactions_actions.h"

namespace zelto {

void TPInteractionsActions::startRecording() {}
void TPInteractionsActions::recordViewDidPressClose(TPScreenRecordView&, const std::shared_ptr<appkit::NSButton>&) {}
void TPInteractionsActions::recordViewDidPressStart(TPScreenRecordView&, const std::shared_ptr<appkit::NSButton>&) {}
void TPInteractionsActions::recordViewDidPressFinish(TPScreenRecordView&, const std::shared_ptr<appkit::NSButton>&) {}
void TPInteractionsActions::recordViewDidPressRestartComponent(TPScreenRecordView&,
                                                               const std::shared_ptr<appkit::NSButton>&) {}

}  // namespace zelto

#include "plugin/interactions/interactions_actions.h"

namespace zelto {

void TPInteractionsActions::exportGifWithSettings(const std::shared_ptr<TPAnimationExportSettings>&,
                                                  TPAnimationExport::Completion) {}
void TPInteractionsActions::exportVideoAndSave(TPAnimationExport::Completion) {}
void TPInteractionsActions::exportCode(std::function<void()> completion) { exportCode(std::move(completion), false); }
void TPInteractionsActions::exportCode(std::function<void()> completion, bool isShareLink) {
  exportCode(std::move(completion), isShareLink, false);
}
void TPInteractionsActions::exportCode(std::function<void()>, bool, bool) {}
void TPInteractionsActions::exportCode(std::function<void()>, bool, bool,
                                       const std::shared_ptr<TDPresentLinkController>&) {}
void TPInteractionsActions::shareGIF(std::function<void()>) {}

}  // namespace zelto

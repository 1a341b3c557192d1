#include "plugin/panel/starlane_object_button.h"

#include <algorithm>
#include <cctype>

#include "platform/sketch/layer.h"
#include "plugin/host/host_access.h"

namespace zelto {

RT_DEFINE_CLASS(TPStarlaneObjectButton, TPSelectionButton, "isSelectedAnObject", "showMenuForRemove",
                "showMenuForCreateFormElement", "createVideo", "createWidget")

bool TPStarlaneObjectButton::isSelectedAnObject() const {
  std::string words = title();
  std::transform(words.begin(), words.end(), words.begin(), [](unsigned char c) { return std::tolower(c); });
  std::vector<std::string> kinds;
  if (words.find("video") != std::string::npos) kinds.push_back("TDModelVideoView");
  if (words.find("form") != std::string::npos) kinds.push_back("TDModelTextView");
  if (words.find("widget") != std::string::npos) kinds.push_back("TDModelWidget");
  const auto layers = selectedLayers();
  if (layers.empty() || kinds.empty()) return false;
  return std::all_of(layers.begin(), layers.end(), [&](const std::shared_ptr<sketch::MSLayer>& layer) {
    const rt::Value stored = TPHostAccess::valueForKey(kViewTypeKey, layer);
    return stored.isString() && std::find(kinds.begin(), kinds.end(), stored.string()) != kinds.end();
  });
}

void TPStarlaneObjectButton::showMenuForRemove() { noteSectionCall(*this, "showMenuForRemove"); }
void TPStarlaneObjectButton::showMenuForCreateFormElement() { noteSectionCall(*this, "showMenuForCreateFormElement"); }
void TPStarlaneObjectButton::createVideo() { noteSectionCall(*this, "createVideo"); }
void TPStarlaneObjectButton::createWidget() { noteSectionCall(*this, "createWidget"); }

}  // namespace zelto

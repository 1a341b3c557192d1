#pragma once
// The two values by which a host page remembers its cloud project: the
// project link ("pid") and, per user, the address of the last draft
// published from it ("draft:<MD5 of the user's e-mail>"). Both live in the
// page's stored plug-in values, so they are saved with the document.
#include <memory>
#include <optional>
#include <string>

namespace sketch {
class MSPage;
}

namespace zelto {

inline constexpr const char* kPageProjectIdKey = "pid";

std::optional<std::string> tp_pageProjectId(const std::shared_ptr<sketch::MSPage>& page);
// None clears the link.
void setTp_pageProjectId(const std::shared_ptr<sketch::MSPage>& page, const std::optional<std::string>& projectId);

// The draft key of the user last fetched; none while no fetched user has an
// e-mail, so no key is ever shared by every user.
std::optional<std::string> pageProjectLastDraftKey();
// Both do nothing (and the getter answers none) without a draft key.
std::optional<std::string> tp_pageProjectLastDraft(const std::shared_ptr<sketch::MSPage>& page);
void setTp_pageProjectLastDraft(const std::shared_ptr<sketch::MSPage>& page, const std::optional<std::string>& link);

}  // namespace zelto

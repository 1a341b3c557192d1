/*
 * Reads and writes a page's stored project link and per-user last-draft link through the host's
 * key-value access on the page; a null page makes both reads answer none and both writes do
 * nothing.
 */
#include "plugin/cloud/page_project.h"

#include "platform/sketch/document.h"
#include "plugin/cloud/api_client.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/host_access.h"

namespace zelto {
namespace {

std::optional<std::string> storedText(const std::string& key, const std::shared_ptr<sketch::MSPage>& page) {
  if (!page) return std::nullopt;
  return stringOrNone(TPHostAccess::valueForKey(key, page));
}

void storeText(const std::string& key, const std::shared_ptr<sketch::MSPage>& page,
               const std::optional<std::string>& text) {
  if (!page) return;
  // An empty value is what gets stored for none, so clearing the link goes through the same setter
  // as writing it.
  TPHostAccess::setValue(text ? rt::Value(*text) : rt::Value(), key, page);
}

}  // namespace

std::optional<std::string> tp_pageProjectId(const std::shared_ptr<sketch::MSPage>& page) {
  return storedText(kPageProjectIdKey, page);
}

void setTp_pageProjectId(const std::shared_ptr<sketch::MSPage>& page, const std::optional<std::string>& projectId) {
  storeText(kPageProjectIdKey, page, projectId);
}

std::optional<std::string> pageProjectLastDraftKey() {
  rt::Value email = TPAPIClient::sharedClient()->lastFetchedUser()["email"];
  // A missing or empty e-mail gives no key at all rather than the hash of an empty string, so
  // drafts are never filed under a key every e-mail-less user would share.
  if (!email.isString() || email.string().empty()) return std::nullopt;
  return "draft:" + md5(email.string());
}

std::optional<std::string> tp_pageProjectLastDraft(const std::shared_ptr<sketch::MSPage>& page) {
  auto key = pageProjectLastDraftKey();
  return key ? storedText(*key, page) : std::nullopt;
}

void setTp_pageProjectLastDraft(const std::shared_ptr<sketch::MSPage>& page, const std::optional<std::string>& link) {
  if (auto key = pageProjectLastDraftKey()) storeText(*key, page, link);
}

}  // namespace zelto

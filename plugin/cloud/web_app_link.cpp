#include "plugin/cloud/web_app_link.h"

#include "platform/foundation/workspace.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/foundation/url_utils.h"

namespace zelto {

bool isWebAppLink(const std::string& link) {
  auto origin = urlOrigin(link);
  return origin && origin == urlOrigin(webAppAddress("/"));
}

void openLinkWithTokenIfWebApp(const std::string& link) {
  if (isWebAppLink(link))
    TPAPIClient::sharedClient()->openLinkWithToken(link);
  else if (urlOrigin(link))
    ns::Workspace::shared().openURL(link);
}

}  // namespace zelto

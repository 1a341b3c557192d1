/*
 * Routes an address to the API client with the token, to the workspace plainly, or nowhere.
 */
#include "plugin/cloud/web_app_link.h"

#include "platform/foundation/workspace.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/foundation/url_utils.h"

namespace zelto {

bool openLinkWithTokenIfWebApp(const std::string& link) {
  const auto origin = urlOrigin(link);
  if (!origin) return false;
  // An address on the web app's origin over plain http to another host falls through to the plain
  // open below.
  if (origin == urlOrigin(webAppAddress("/")) && isHTTPSOrLoopback(link)) {
    TPAPIClient::sharedClient()->openLinkWithToken(link);
    return true;
  }
  if (origin->rfind("http://", 0) != 0 && origin->rfind("https://", 0) != 0) return false;
  ns::Workspace::shared().openURL(link);
  return true;
}

}  // namespace zelto

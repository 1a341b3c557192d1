#pragma once
// Opening an address that came from a document or from the server. The
// user's token goes along (as `openLinkWithToken` adds it) only when the
// address is on the configured web app's origin: any other site would
// receive the user's credentials.
#include <string>

namespace zelto {

// Same scheme, host and port as the configured web-app address.
bool isWebAppLink(const std::string& link);
// The web app's addresses with the token; any other address that parses
// as a URL plainly; nothing else.
void openLinkWithTokenIfWebApp(const std::string& link);

}  // namespace zelto

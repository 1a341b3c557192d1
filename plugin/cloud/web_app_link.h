#pragma once
// Opening an address that came from a document or from the server. The
// user's token goes along (as `openLinkWithToken` adds it) only when the
// address is on the configured web app's origin and travels over https
// (plain http only to the loopback): any other site, or anyone on the
// network path, would receive the user's credentials.
#include <string>

namespace zelto {

// The web app's addresses with the token; any other web page (http or
// https) plainly; nothing else. Answers whether it opened something.
bool openLinkWithTokenIfWebApp(const std::string& link);

}  // namespace zelto

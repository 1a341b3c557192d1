// Arbitrary text as an address from a document, a web page or the server,
// through every check that decides where a link may go: the chat's link
// policy, the market's own-site test and its code links, the web app's
// origin, and the https-or-loopback rule of downloads. What the checks let
// through must hold for the address the transfer would really use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/foundation/url_session.h"
#include "plugin/cloud/chat_manager.h"
#include "plugin/foundation/url_utils.h"
#include "plugin/website/widget_market.h"

namespace {

using namespace zelto;

void require(bool holds) {
  if (!holds) std::abort();
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zelto::fuzz::prepareEnvironment();
  setenv("ZELTO_SITE_URL", "https://zeltoapp.com", 1);
  setenv("ZELTO_SITES_URL", "https://zelto.site", 1);
  setenv("ZELTO_WEBAPP_URL", "https://app.zeltoapp.com", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  const std::string scheme = urlScheme(url);
  const auto host = urlHost(url);
  const auto origin = urlOrigin(url);

  // Downloads: https, or plain http to this machine alone, as the transfer
  // reads the address.
  if (isHTTPSOrLoopback(url)) {
    require(scheme == "https" || scheme == "http");
    if (origin)
      require(startsWith(*origin, "https://") || startsWith(*origin, "http://127.0.0.1:") ||
              startsWith(*origin, "http://localhost:") || startsWith(*origin, "http://[::1]:"));
  }

  // The chat: its own page stays in it, web and mail addresses go outside,
  // nothing else is opened anywhere.
  for (bool popup : {false, true}) {
    switch (chatLinkDecision(url, popup)) {
      case TPChatLinkDecision::OpenOutside: require(isWebPageURL(url) || scheme == "mailto"); break;
      case TPChatLinkDecision::Allow:
      case TPChatLinkDecision::LoadInChat: require(shouldOpenInChat(url)); break;
      case TPChatLinkDecision::Dismiss: require(scheme == "hook"); break;
      default: break;
    }
  }

  // The market: the maker's site and its subdomains alone.
  if (TPWidgetMarket::isMakerSiteAddress(url)) {
    require(isWebPageURL(url) && host.has_value());
    std::string name = *host;
    if (!name.empty() && name.back() == '.') name.pop_back();
    require(name == "zeltoapp.com" ||
            (name.size() > 13 && name.compare(name.size() - 13, 13, ".zeltoapp.com") == 0));
  }
  TPWidgetMarket::isCodeUrl(url);
  TPWidgetMarket::fixedCode(url);

  // The user's token goes along to the web app's origin over https alone.
  if (origin && *origin == urlOrigin("https://app.zeltoapp.com/") && isHTTPSOrLoopback(url))
    require(host == std::optional<std::string>("app.zeltoapp.com") && scheme == "https");
  percentEncoded(url);
  return 0;
}

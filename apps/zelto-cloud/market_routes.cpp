// The widget market the plug-in's widget sheet shows: a list of services
// under "/market", a page per service with its snippet to copy, and the
// bare snippet under "/snippet/<name>". The pages link the way the sheet
// expects: market pages without "webview=1" (the sheet adds it), snippet
// and sign-up pages and other sites for the user's browser.
#include <array>

#include "apps/zelto-cloud/server_impl.h"

namespace zelto::cloud {
namespace {

struct MarketEntry {
  const char* slug;
  const char* name;
  const char* summary;
  const char* snippet;
  const char* signup;  // the service's own sign-up page
};

constexpr std::array<MarketEntry, 3> kMarketEntries{{
    {"chat", "Chat Bubble", "A chat button in the corner of every page.",
     "<script src='https://widgets.example.org/chat.js' async></script>", "https://example.org/chat/signup"},
    {"analytics", "Visitor Analytics", "Counts visits; shows nothing on the page.",
     "<script>window.visits = (window.visits || 0) + 1;</script>", "https://example.org/analytics/signup"},
    {"map", "Embedded Map", "A map of your place; its link is enough.", "https://example.org/w",
     "https://example.org/map/signup"},
}};

constexpr const char* kMarketStyle =
    "<style>body{font:13px sans-serif;margin:16px}li{margin:8px 0}"
    "pre{background:#f4f4f4;padding:8px;white-space:pre-wrap}</style>";

const MarketEntry& entryNamed(const std::string& slug) {
  for (const auto& entry : kMarketEntries)
    if (slug == entry.slug) return entry;
  throw HttpError{404, "Not found", "No widget named " + slug};
}

}  // namespace

void addMarketRoutes(CloudServer::Impl& s) {
  s.on("GET", "/market/?", [](Call& c) {
    std::string list = "<h1>Widgets</h1><ul>";
    for (const auto& entry : kMarketEntries)
      list += "<li><a class=\"widget\" href=\"/market/" + std::string(entry.slug) + "\">" +
              escapeHTML(entry.name) + "</a> " + escapeHTML(entry.summary) + "</li>";
    list += "</ul><p><a class=\"signup\" href=\"/signup\">Sign up</a></p>";
    replyHTML(c, "Widget Market", kMarketStyle + list);
  });
  s.on("GET", R"(/market/([a-z0-9-]+)/?)", [](Call& c) {
    const MarketEntry& entry = entryNamed(c.match(1));
    replyHTML(c, entry.name,
              std::string(kMarketStyle) + "<h1>" + escapeHTML(entry.name) + "</h1><p>" + escapeHTML(entry.summary) +
                        "</p><pre class=\"snippet\">" + escapeHTML(entry.snippet) +
                        "</pre><p><a class=\"copy\" href=\"/snippet/" + entry.slug +
                        "\">Open the snippet</a> · <a class=\"signup\" href=\"" + entry.signup +
                        "\">Sign up</a> · <a class=\"back\" href=\"/market\">All widgets</a></p>");
  });
  s.on("GET", R"(/snippet/([a-z0-9-]+))", [](Call& c) {
    const MarketEntry& entry = entryNamed(c.match(1));
    c.res.status = 200;
    c.res.set_content(entry.snippet, "text/plain; charset=utf-8");
  });
}

}  // namespace zelto::cloud

#pragma once
// The plug-in's outside addresses and keys. Each is a setting: the
// environment variable wins, then the bundle's resource "config.json",
// then the built-in default. Tests and the demo point them at 127.0.0.1.
#include <string>
#include <string_view>

namespace zelto::config {

// Environment variable, config.json key, default.
struct Setting {
  const char* env;
  const char* key;
  const char* fallback;
};

inline constexpr Setting kLogCollectorURL{"ZELTO_LOG_URL", "logCollectorURL", "https://log.zeltoapp.com"};
inline constexpr Setting kCrashReportDSN{"ZELTO_CRASH_DSN", "crashReportDSN", ""};
inline constexpr Setting kMakerSiteURL{"ZELTO_SITE_URL", "makerSiteURL", "https://zeltoapp.com"};
// Base addresses of the cloud's endpoint roles, without a trailing slash.
inline constexpr Setting kAPIBaseURL{"ZELTO_API_URL", "apiBaseURL", "https://api.zeltoapp.com"};
inline constexpr Setting kChatServerURL{"ZELTO_CHAT_URL", "chatServerURL", "https://chat.zeltoapp.com"};
inline constexpr Setting kHostedSitesURL{"ZELTO_SITES_URL", "hostedSitesURL", "https://zelto.site"};
// The domain portfolio sites live under ("<slug>.<domain>"), no scheme.
inline constexpr Setting kPortfolioDomain{"ZELTO_PORTFOLIO_DOMAIN", "portfolioDomain", "portfolio.zeltoapp.com"};
// The hand-off web viewer: shared component links and hand-off pages.
inline constexpr Setting kHandoffViewerURL{"ZELTO_HANDOFF_URL", "handoffViewerURL", "https://handoff.zeltoapp.com"};
inline constexpr Setting kWebAppURL{"ZELTO_WEBAPP_URL", "webAppURL", "https://app.zeltoapp.com"};
inline constexpr Setting kStorageBucketURL{"ZELTO_STORAGE_URL", "storageBucketURL", "https://storage.zeltoapp.com"};
// The Ed25519 public key (Base64 of its 32 bytes) that signs the plug-in's
// update archives. The default holds the place of the maker's key, which a
// release build puts there; a local cloud's key is set through the
// setting (its data folder's "plugin-release/signing.pub").
inline constexpr const char* kMakerUpdatePublicKey = "WkVMVE8tTUFLRVItVVBEQVRFLUtFWS1HT0VTLUhFUkU=";
inline constexpr Setting kUpdatePublicKey{"ZELTO_UPDATE_KEY", "updatePublicKey", kMakerUpdatePublicKey};
// The https root a widget's rendered page is loaded under (its base address).
inline constexpr Setting kWidgetPageBaseURL{"ZELTO_WIDGET_BASE_URL", "widgetPageBaseURL", "https://zeltoapp.com/"};
// The support mailbox: the feedback sheet's address and e-mail previews.
inline constexpr Setting kSupportEmail{"ZELTO_SUPPORT_EMAIL", "supportEmail", "support@zeltoapp.com"};

std::string value(const Setting& setting);
// An address on the maker's site, which serves the help pages, the
// documentation and the community page; `path` starts with "/" (empty: the
// site itself).
std::string makerSiteAddress(std::string_view path);
// Forgets what was read from config.json (tests change the bundle).
void reload();

}  // namespace zelto::config

#pragma once
// Where the account's tokens are kept and how anonymous accounts look.
#include <string>
#include <string_view>

namespace zelto {

// Password-store items: the access token, and the token of the anonymous
// account the last silent sign-up made (kept across logouts so the user
// returns to that same account).
inline constexpr const char* kAccessTokenService = "Zelto-Sketch-Plugin";
inline constexpr const char* kAnonymousTokenService = "Zelto-Sketch-Plugin.Temp-User";
inline constexpr const char* kTokenAccount = "user";

// Error codes of kTPAPIClientErrorDomain raised by the account calls.
inline constexpr long kTPAPIClientLoginInProgress = 1;       // "Login in progress"
inline constexpr long kTPAPIClientMissingCredentials = 2;    // a login without user name or password
inline constexpr long kTPAPIClientMissingAccessToken = 3;    // an account answer without "access_token"
inline constexpr long kTPAPIClientAccountLoaded = 4;        // a sign-up answered while a real account is loaded

// Whether `token` can go into a header and a link as it is: one or more of
// [0-9A-Za-z._~+/=-] (the characters of JWTs and of base64 and URL-safe
// base64 texts) and nothing else, so no line break, blank or separator.
// Every token taken from the server or the password store passes this
// first; one that does not is a bad answer and is never stored or sent.
bool isWellFormedToken(std::string_view token);

// "anon-", 10 to 14 lower-case hexadecimal digits, "@zeltoapp.com".
inline constexpr const char* kAnonymousEmailPrefix = "anon-";
inline constexpr const char* kAnonymousEmailDomain = "zeltoapp.com";
std::string anonymousEmail();
// Whether the address starts with the prefix.
bool isAnonymousEmail(std::string_view email);
// The prefix and an address ending in the maker's domain: one that merely
// starts like it and ends otherwise is a real person's.
bool isAnonymousAccountEmail(std::string_view email);

// Whether a silent sign-up is waiting for its answer.
bool silentSignupInProgress();
// Tests: forget a silent sign-up that a test abandoned.
void resetSilentSignupForTesting();

}  // namespace zelto

#pragma once
// A blocking request, a server's error body as an error, and file URLs.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/url_session.h"
#include "platform/runtime/value.h"

namespace zelto {

// Runs the request on the shared session and waits for it, at most the
// request's own time-out. Answers the body, or nullopt on failure; the
// response and error, when asked for, are set either way (nullopt when
// there is none). The wait never needs the main run loop, so the main
// thread may call it.
std::optional<rt::Value::Bytes> sendSynchronousRequest(const ns::URLRequest& request,
                                                       std::optional<ns::HTTPResponse>* response = nullptr,
                                                       std::optional<ns::Error>* error = nullptr);

// The error of a failed request, carrying the server's message: with a
// decoded body {"error": ..., "message": ...} a new error of the same domain
// and code whose user info holds exactly the localized description (the
// body's "error") and "message" (the body's "message", else its "error").
// Any other body gives `error` unchanged.
ns::Error errorWithResponse(const ns::Error& error, const rt::Value& body);

// "file://" and the absolute path; nullopt for a missing or empty path.
std::optional<std::string> safeFileURLWithPath(const std::optional<std::string>& path);

// "scheme://host:port" in lower case, the scheme's default port filled in;
// nullopt when `url` does not parse. Two addresses of one site answer alike.
std::optional<std::string> urlOrigin(const std::string& url);

// The host of an absolute address as curl's URL parser reads it, in lower
// case, for any scheme ("onhide" for "hook://onHide"): no user name or
// port; an IPv6 address keeps its brackets, a trailing dot stays. nullopt
// when the text does not parse or has no host.
std::optional<std::string> urlHost(const std::string& url);

// The scheme of an absolute address, lower-cased ("https" for
// "HTTPS://x.test"); empty when the text starts with no scheme.
std::string urlScheme(const std::string& url);
// Whether the address is a web page (http or https), the only kind the
// plug-in hands to the user's browser from a document or a web page.
bool isWebPageURL(const std::string& url);

// Every byte as %XX but ASCII letters, digits, "-._~" and those of
// `alsoKept`: a query value or path segment that cannot end or split.
std::string percentEncoded(std::string_view text, std::string_view alsoKept = "");

// Whether what travels to `url` is safe from the network: https, or plain
// http to this machine's loopback (the local test cloud).
bool isHTTPSOrLoopback(const std::string& url);

}  // namespace zelto

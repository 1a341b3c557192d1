#pragma once
// An in-process protocol for the URL session, as a registered URL protocol
// class is on the platform: it answers the requests it claims, on the
// thread the transfer would run on, and nothing goes out for them. The
// request's answer limit holds for its answers too.
#include <functional>
#include <optional>

#include "platform/foundation/url_session.h"

namespace ns {

// nullopt: not claimed, the transfer goes out as usual.
using URLProtocol = std::function<std::optional<URLResult>(const URLRequest&)>;
// Replaces the protocol; null removes it.
void setURLProtocol(URLProtocol protocol);

}  // namespace ns
